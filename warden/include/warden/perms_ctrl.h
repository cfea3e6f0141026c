// PermsCtrl: the permissions grid beside the item tree. One row per visible line of the item
// tree's current page; column 0 holds the row's key (an item's full path, an account's name as the
// control gives it) and the line's TNodeInfo as its object; columns 1 to 8 hold the marks NS, R,
// W, X, D, CP, TO and ALL of an account row as "X" or " ".
//
// The grid never counts as a holder of a record: the records belong to the item tree and outlast
// every refill, so modified and failed flags and the rights at the last commit survive scrolling.
// Set and Unset commit the selected records, change their marks, and write every modified row
// through the control, asking "Continue with next file ?" after a failed write; Undo puts the
// committed rights back and writes them.
//
// A page may start below its rows' header or item (the tree scrolled so that an account or a
// header is its top line). The lines above the page that the first rows belong to are kept with
// the grid as its page context, taken from the tree line's own ancestors, so such rows show the
// right half and are written to the right object: RowHeaderRecord and RowItemKey answer for any
// row. The plain rules (marks of one row, mark groups, the selection rule) are separate functions
// so that they are checked without a grid. Main thread only.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "engine/node_info.h"
#include "vcl/grids.h"

class TAclEntries;
class TAccessList;
class TTreeView;
class TTreeNode;

inline constexpr std::array<const char*, 9> GridHeaders = {"Name", "NS", " R", " W", " X",
                                                           " D",   "CP", "TO", "ALL"};
inline constexpr std::array<const char*, 9> GridColumnNames = {
    "Item Name", "None Specified",    "Read",           "Write",          "Execute",
    "Delete",    "Change Permission", "Take Ownership", "All Permissions"};
inline constexpr char NoneAllAloneText[] =
    "None Specified and All permissions, can only be set on their own.";

// ---- plain rules ---------------------------------------------------------------------------

// True when a selection of columns Left to Right may be set or unset: one column, or columns
// within 2 to 7. None Specified (1) and All (8) only go alone.
bool MarkSelectionAllowed(int Left, int Right);
// One account row's marks under Set (Mark 'X') or Unset (' ') of the selected columns. Marks holds
// columns 1 to 8 as 'X' or ' '. FilePart: the row is the file part of a directory (under "File
// Access"), the only place where None Specified exists. False when the row is passed over (None
// Specified selected on a row that has none); the marks are then unchanged.
bool SetRowMarks(std::string& Marks, int Left, int Right, char Mark, bool FilePart);
// The columns that the next click on an account line selects, and the step after it: 0 gives
// None Specified (1..1), 1 gives Read to Take Ownership (2..7), 2 gives All (8..8).
void MarkGroupColumns(int& Step, int& Left, int& Right);

// ---- the page context ----------------------------------------------------------------------

struct TPageContext {
    TNodeInfo* Header = nullptr;  // nearest ancestor-or-self of the top line with kind <= 9
    TNodeInfo* Item = nullptr;    // nearest ancestor-or-self of the top line with kind <= 7
    std::string ItemKey;          // that item's key
};
void SetPageContext(TStringGrid& Grid, const TPageContext& Context);
TPageContext PageContext(const TStringGrid& Grid);

// ---- the grid ------------------------------------------------------------------------------

TNodeInfo* RowRecord(const TStringGrid& Grid, int Row);
// The row whose record has a kind of at most HighestKind, from Row up to row 1; 0 when none.
int FindParentRow(const TStringGrid& Grid, int Row, int HighestKind);
// The record of the row's header (FindParentRow with 9), or the page context's header.
TNodeInfo* RowHeaderRecord(const TStringGrid& Grid, int Row);
// The record and key of the row's item (FindParentRow with 7), or the page context's item.
TNodeInfo* RowItemRecord(const TStringGrid& Grid, int Row);
std::string RowItemKey(const TStringGrid& Grid, int ItemRow);
// True when the account row is the file part of a directory (its header is "File Access").
bool IsFilePartRow(const TStringGrid& Grid, int Row);
bool IsDirItem(const TStringGrid& Grid, int Row);
bool IsAccountRow(const TStringGrid& Grid, int Row);

// Writes the page of the item tree that starts at its top line into the grid. Prefix of item
// keys: CurrentDir + "\". Nothing happens while the tree is hidden.
void FillGrid(TTreeView& Tree, TStringGrid& Grid, const std::string& CurrentDir);
void AddNodeRow(TTreeNode* Node, TStringGrid& Grid, int Row, const std::string& Prefix);
void ShowAccountRow(TStringGrid& Grid, TNodeInfo* Record, const TNodeInfo* HeaderRecord, int Row,
                    const std::string& Key);
void SetExclusiveMark(TStringGrid& Grid, int Row, int Column, const std::string& Mark);
void SelectMarkGroup(TStringGrid& Grid, int X, int Y, int& Step);
void SelectColumn(TStringGrid& Grid, int X, int Y);
void SetMarks(TStringGrid& Grid, const std::string& Mark);

// Shows NoneAllAloneText and returns false when the grid's selection may not be set or unset.
bool CheckMarkSelection(const TStringGrid& Grid);
bool ApplySelection(TStringGrid& Grid, TAclEntries& Control, const std::string& Mark);
bool ApplySelection(TStringGrid& Grid, TAccessList& Control, const std::string& Mark);
bool ApplyChangedRows(TStringGrid& Grid, TAclEntries& Control);
void RevertSelection(TStringGrid& Grid, TAclEntries& Control, const TGridRect& Selection,
                     bool OnlyFailed);
void RevertSelection(TStringGrid& Grid, TAccessList& Control, const TGridRect& Selection,
                     bool OnlyFailed);
