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
#include <vector>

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

// ---- undo ----------------------------------------------------------------------------------

// What Undo writes back: the account entries that a Set or Unset wrote, each with the object it
// lies on and its rights from before. The grid's rows stand for other lines after a scroll, an
// expansion or a refill, so an entry names its object and account itself and holds its record
// (one reference each) for as long as it is kept.
struct TUndoEntry {
    TNodeInfo* Record = nullptr;
    std::string ItemKey;  // the object's path
    bool IsDir = false;
    std::string Account;  // the entry's name as the control gives it
    TRightsCode Before = 0;
};

class TUndoList {
  public:
    TUndoList() = default;
    TUndoList(const TUndoList&) = delete;
    TUndoList& operator=(const TUndoList&) = delete;
    ~TUndoList() { Clear(); }

    // Keeps the record once: a directory's account shows under both headers with one record.
    void Add(TNodeInfo* Record, std::string ItemKey, bool IsDir, std::string Account,
             TRightsCode Before);
    void Clear();
    bool Empty() const { return entries_.empty(); }
    const std::vector<TUndoEntry>& Entries() const { return entries_; }
    // True when a record is in both lists.
    bool Shares(const TUndoList& Other) const;
    // True when an entry lies on the object ItemKey.
    bool OnItem(const std::string& ItemKey) const;
    // Drops this list's entries and takes Other's; Other is left empty.
    void TakeFrom(TUndoList& Other);
    // Drops the entry at Index.
    void Remove(std::size_t Index);

  private:
    std::vector<TUndoEntry> entries_;
};

// Writes each entry's earlier rights back to its object and puts them into its record. An entry
// whose object cannot be loaded, whose account has no entry there any more, or whose rights
// cannot be set, is reported with the question of
// a failed Set (Yes goes on with the next object, No stops) and stays in the list, its record
// unchanged, so the grid shows what is stored. Entries written leave the list. True when every
// entry was written.
bool UndoWrites(TUndoList& List, TAclEntries& Control);
bool UndoWrites(TUndoList& List, TAccessList& Control);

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
// Written, when given, receives every account entry that was written, with its rights from
// before the Set or Unset, also when a later write fails or a load throws.
bool ApplySelection(TStringGrid& Grid, TAclEntries& Control, const std::string& Mark,
                    TUndoList* Written = nullptr);
bool ApplySelection(TStringGrid& Grid, TAccessList& Control, const std::string& Mark,
                    TUndoList* Written = nullptr);
bool ApplyChangedRows(TStringGrid& Grid, TAclEntries& Control, TUndoList* Written = nullptr);
void RevertSelection(TStringGrid& Grid, TAclEntries& Control, const TGridRect& Selection,
                     bool OnlyFailed);
void RevertSelection(TStringGrid& Grid, TAccessList& Control, const TGridRect& Selection,
                     bool OnlyFailed);
