// TreeUtils: the item tree of the permission manager. Its root is the current directory (kind 7),
// below it every subdirectory and then every file, each with an expand button; expanding an item
// the first time hangs its accounts under it, for a directory under the two headers "Directory
// Access" (8) and "File Access" (9). Every node carries a TNodeInfo as its data and holds one
// reference to it: an account of a directory is one record under both headers (count 2), so
// its directory part and its file part are one rights code. ReleaseChildren and FreeAllData give
// the references back; a record frees itself with its last holder.
//
// The sort rules (by name, by extension, accounts by kind then name) and the page arithmetic are
// plain functions. PageLines is the number of lines of one page, set by PageRows on every resize
// of the item panel (0 until then). Walks over the tree go child by child, never by absolute
// index, so a page costs the page and a fill costs the directory. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "rtl/string_list.h"

class TAclEntries;
class TAccessList;
class TTreeNode;
class TTreeView;

// Lines of the item tree that fit its client area, a partly visible last line included.
extern int PageLines;

// ---- plain rules ---------------------------------------------------------------------------

// Compares ignoring the case of the letters A to Z only.
int CompareTextAscii(std::string_view A, std::string_view B);
// Names by extension ("" first), equal extensions by name; equal names give 0.
int CompareByExt(std::string_view A, std::string_view B);
// Entries of a list of records: by kind, equal kinds by name.
int CompareByKind(const TStringList& List, int I, int J);
void SwapItems(TStringList& List, int I, int J);
// The exchange sort of the list in place (texts and records move together).
void SortList(TStringList& List, bool ByExt);

// PageRows's arithmetic: whole lines per page; PageLinesOut gets those plus a partly visible one.
int PageRowsOf(int ClientHeight, int LineHeight, int& PageLinesOut);
// PageRange's walk over absolute indexes from Top: Visible(i) tells whether node i shows.
void PageRangeOf(int Top, int NodeCount, const std::function<bool(int)>& Visible, int Lines,
                 int& Last, int& Count);

// ---- the tree ------------------------------------------------------------------------------

// The path of a directory-tree node: the drive ("C:", from inside the last parentheses of a
// top-level node's text) and the names below it joined with "\". No node: Path is left as it is.
std::string& NodePath(const TTreeNode* Node, std::string& Path);
// Rebuilds the item tree for a directory-tree node. No node: the tree stays empty.
void FillItemTree(const TTreeNode* DirNode, TTreeView& Tree, bool SortByExt);
// Hangs the accounts of an item under it (sorted by kind, then name).
void LoadAccounts(TTreeNode* Item, TTreeView& Tree, TAclEntries& Control);
void LoadAccounts(TTreeNode* Item, TTreeView& Tree, TAccessList& Control);
void AddChildren(TTreeView& Tree, TTreeNode* Parent, const TStringList& List, bool HasChildren);
void ReleaseChildren(TTreeView& Tree, TTreeNode* Node);
void FreeAllData(TTreeView& Tree);
bool IsAccountNode(const TTreeNode* Node);
int LastDescendantIndex(const TTreeNode* Node);
int PageRows(TTreeView& Tree);
void PageRange(TTreeView& Tree, int Top, int& Last, int& Count);
// The visible lines of one page from the tree's top line: at most PageLines of them, in order.
std::vector<TTreeNode*> PageNodes(TTreeView& Tree);
