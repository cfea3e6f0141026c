/*
 * Keeps the permissions grid, the account records behind it and the access lists in step. FillGrid
 * lays the tree's current page into rows and remembers the lines above it, so that lookups from an
 * account to its part and item work even when those have scrolled off. A change runs from
 * ApplySelection through SetMarks, which alters cells and records, to ApplyChangedRows, which
 * writes them and notes the old rights for undo. RevertSelection and UndoWrites take rights back.
 * The grid stores plain record pointers, while TUndoList holds a reference for each entry.
 */
#include "warden/perms_ctrl.h"

#include <QObject>
#include <optional>
#include <vector>

#include "engine/perms_convert.h"
#include "rtl/string_list.h"
#include "shell/form_utils.h"
#include "vcl/com_ctrls.h"
#include "vcl/dialogs.h"
#include "warden/file_utils.h"
#include "warden/tree_utils.h"

namespace {

constexpr char kContextName[] = "PermsPageContext";

// The page context lives with the grid as a child object, so it goes when the grid goes.
class PageContextHolder final : public QObject {
  public:
    explicit PageContextHolder(QObject* parent) : QObject(parent) { setObjectName(kContextName); }
    TPageContext context;
};

// Null until SetPageContext has run on this grid. The holder class declares no meta-object of its
// own, so the object name is what singles it out; no other direct child of the grid may use that
// name.
PageContextHolder* Holder(const TStringGrid& grid) {
    return grid.findChild<PageContextHolder*>(kContextName, Qt::FindDirectChildrenOnly);
}

// Column c becomes character c-1, and a cell that is not exactly "X" reads as blank: X in columns
// 2 and 3 gives " XX     ".
std::string MarksOf(const TStringGrid& grid, int row) {
    std::string marks(8, ' ');
    for (int c = 1; c <= 8; ++c) {
        if (grid.Cells(c, row) == "X") marks[static_cast<std::size_t>(c - 1)] = 'X';
    }
    return marks;
}

void WriteMarks(TStringGrid& grid, int row, const std::string& marks) {
    for (int c = 1; c <= 8; ++c)
        grid.SetCells(c, row, std::string(1, marks[static_cast<std::size_t>(c - 1)]));
}

TPermCode CodeOfRow(const TStringGrid& grid, int row) {
    TStringList cells;
    // The key in column 0 goes along so that the marks keep positions 1 to 8 in the list.
    for (int c = 0; c <= 8; ++c) cells.Add(grid.Cells(c, row));
    return RowToCode(cells);
}

// The rows of a selection that exist now (a saved selection may outlive a smaller refill).
int LastRow(const TStringGrid& grid, int bottom) { return std::min(bottom, grid.RowCount() - 1); }

}  // namespace

// ---- plain rules ---------------------------------------------------------------------------

bool MarkSelectionAllowed(int Left, int Right) {
    // Columns 1 and 8 exclude all others, so a selection touching either must be that single
    // column: 1 to 1 and 2 to 7 pass, 1 to 3 and 5 to 8 are refused.
    return !((Left <= 1 || Right >= 8) && Left != Right);
}

// Edits the eight marks in place. False means column 1 was chosen outside a directory's file part;
// the marks are then untouched and the caller leaves the row alone.
bool SetRowMarks(std::string& Marks, int Left, int Right, char Mark, bool FilePart) {
    auto at = [&Marks](int column) -> char& { return Marks[static_cast<std::size_t>(column - 1)]; };
    // With a blank Mark this empties the whole row.
    auto exclusive = [&](int column) {
        Marks.assign(8, ' ');
        at(column) = Mark;
    };
    if (Left == 1) {
        if (!FilePart) return false;
        exclusive(1);
        return true;
    }
    if (Right == 8) {
        exclusive(8);
        return true;
    }
    bool changed = false;
    for (int c = Left; c <= Right; ++c) {
        if (at(c) != Mark) {
            at(c) = Mark;
            changed = true;
        }
    }
    // A real change in columns 2 to 7 ends an exclusive state: "       X" with X set in columns 2
    // to 3 becomes " XX     ". Blanking column 3 of that same row changes nothing, so its mark in
    // column 8 stays.
    if (changed) {
        at(1) = ' ';
        at(8) = ' ';
    }
    return true;
}

// Step names the group to hand out next and is kept by the caller between clicks. Starting at 0,
// successive calls give 1 to 1, 2 to 7, 8 to 8, then 1 to 1 again.
void MarkGroupColumns(int& Step, int& Left, int& Right) {
    switch (Step) {
        case 0:
            Left = Right = 1;
            Step = 1;
            break;
        case 1:
            Left = 2;
            Right = 7;
            Step = 2;
            break;
        default:
            Left = Right = 8;
            Step = 0;
            break;
    }
}

// ---- the page context ----------------------------------------------------------------------

void SetPageContext(TStringGrid& Grid, const TPageContext& Context) {
    PageContextHolder* holder = Holder(Grid);
    if (!holder) holder = new PageContextHolder(&Grid);
    holder->context = Context;
}

TPageContext PageContext(const TStringGrid& Grid) {
    const PageContextHolder* holder = Holder(Grid);
    return holder ? holder->context : TPageContext{};
}

// ---- the grid ------------------------------------------------------------------------------

TNodeInfo* RowRecord(const TStringGrid& Grid, int Row) {
    // Row 0 holds the titles. The range check also lets callers pass the -1 they start with before
    // asking for the cell under the mouse.
    if (Row < 1 || Row >= Grid.RowCount()) return nullptr;
    return static_cast<TNodeInfo*>(Grid.Objects(0, Row));
}

// Climbs from Row, itself included, to the nearest record of at most HighestKind: 7 finds the
// item, 9 finds the item or one of its parts. With an item of kind 3 in row 1, a part of kind 8 in
// row 2 and an account in row 3, row 3 gives 1 for 7 and 2 for 9. The result 0 means that the line
// lies above the page, and callers turn to the page context.
int FindParentRow(const TStringGrid& Grid, int Row, int HighestKind) {
    for (int r = std::min(Row, Grid.RowCount() - 1); r >= 1; --r) {
        const TNodeInfo* record = RowRecord(Grid, r);
        if (record && record->Kind <= HighestKind) return r;
    }
    return 0;
}

// When an item has no part lines, its accounts get the item itself as header, so tests for kind 8
// or 9 both fail.
TNodeInfo* RowHeaderRecord(const TStringGrid& Grid, int Row) {
    const int header = FindParentRow(Grid, Row, 9);
    return header > 0 ? RowRecord(Grid, header) : PageContext(Grid).Header;
}

TNodeInfo* RowItemRecord(const TStringGrid& Grid, int Row) {
    const int item = FindParentRow(Grid, Row, 7);
    return item > 0 ? RowRecord(Grid, item) : PageContext(Grid).Item;
}

std::string RowItemKey(const TStringGrid& Grid, int ItemRow) {
    return ItemRow > 0 ? Grid.Cells(0, ItemRow) : PageContext(Grid).ItemKey;
}

bool IsFilePartRow(const TStringGrid& Grid, int Row) {
    const TNodeInfo* header = RowHeaderRecord(Grid, Row);
    return header && header->Kind == 9;
}

bool IsDirItem(const TStringGrid& Grid, int Row) {
    const TNodeInfo* item = RowItemRecord(Grid, Row);
    return item && item->Kind == 3;
}

bool IsAccountRow(const TStringGrid& Grid, int Row) {
    const TNodeInfo* record = RowRecord(Grid, Row);
    return record && record->Kind >= 10;
}

// NodeRights packs two codes: the upper 16 bits serve the directory part (header kind 8), the
// lower 16 everything else. For 0x00120003 an account under a kind 8 header shows 0x0012, any
// other account 0x0003. Records below kind 10 are left undrawn.
void ShowAccountRow(TStringGrid& Grid, TNodeInfo* Record, const TNodeInfo* HeaderRecord, int Row,
                    const std::string& Key) {
    if (!Record || Record->Kind < 10) return;
    const bool dir_part = HeaderRecord && HeaderRecord->Kind == 8;
    const TPermCode code = static_cast<TPermCode>(dir_part ? (Record->NodeRights >> 16)
                                                           : (Record->NodeRights & 0xFFFFu));
    std::string text;
    BuildRow(code, Key, dir_part, text);
    // The row's text is its cells separated by CR; the grid has the key and eight marks.
    std::vector<std::string> cells;
    std::string cell;
    for (char c : text) {
        if (c == '\r') {
            cells.push_back(cell);
            cell.clear();
        } else {
            cell += c;
        }
    }
    for (int c = 0; c < Grid.ColCount(); ++c) {
        Grid.SetCells(c, Row,
                      c < static_cast<int>(cells.size()) ? cells[static_cast<std::size_t>(c)]
                                                         : std::string());
        Grid.SetObjects(c, Row, nullptr);
    }
    // The loop cleared the object of each cell, so the record must be put back last; RowRecord
    // finds it in column 0 alone.
    Grid.SetObjects(0, Row, Record);
}

// Rows have to be added from the top down, because the header lookup climbs through rows already
// filled. An account keeps its plain name as key, while other nodes get the prefix.
void AddNodeRow(TTreeNode* Node, TStringGrid& Grid, int Row, const std::string& Prefix) {
    auto* record = static_cast<TNodeInfo*>(Node->Data());
    const bool account = Node->ImageIndex() >= 10 || (record && record->Kind >= 10);
    const std::string key = account ? Node->Text() : Prefix + Node->Text();
    Grid.SetCells(0, Row, key);
    Grid.SetObjects(0, Row, record);
    ShowAccountRow(Grid, record, RowHeaderRecord(Grid, Row), Row, key);
}

void FillGrid(TTreeView& Tree, TStringGrid& Grid, const std::string& CurrentDir) {
    // A hidden tree leaves the grid and its page context as they were.
    if (Tree.isHidden()) return;
    SetBusyCursor(true);
    const std::vector<TTreeNode*> page = PageNodes(Tree);
    const int count = static_cast<int>(page.size());
    Grid.SetRowCount(count + 1);
    if (count + 1 > 1) Grid.SetFixedRows(1);
    // Clear what an earlier page left in the rows.
    for (int r = 1; r <= count; ++r) {
        for (int c = 0; c < Grid.ColCount(); ++c) {
            Grid.SetCells(c, r, std::string());
            Grid.SetObjects(c, r, nullptr);
        }
    }
    // The lines above the page that its first rows belong to, from the top line's ancestors.
    TPageContext context;
    if (!page.empty()) {
        // The climb starts at the first node itself. If the page begins with an account, Header
        // becomes the part above it and Item the line above that; if it begins with an item, both
        // are that item. The first record of kind 7 or less ends the climb.
        for (TTreeNode* n = page.front(); n; n = n->Parent()) {
            auto* record = static_cast<TNodeInfo*>(n->Data());
            if (!record) continue;
            if (!context.Header && record->Kind <= 9) context.Header = record;
            if (!context.Item && record->Kind <= 7) {
                context.Item = record;
                // A root's text is taken as the whole path; a child is joined to the directory, so
                // "a.txt" under "C:\data" gives "C:\data\a.txt", the same key AddNodeRow writes
                // for a visible item.
                context.ItemKey = n->Parent() ? CurrentDir + "\\" + n->Text() : n->Text();
                break;
            }
        }
    }
    // Must precede the loop below: AddNodeRow asks for each row's header, and accounts at the top
    // of the page find theirs only in this context. An old context would show them with the wrong
    // half of the rights.
    SetPageContext(Grid, context);
    for (int i = 0; i < count; ++i) {
        TTreeNode* node = page[static_cast<std::size_t>(i)];
        const bool root = !node->Parent();
        AddNodeRow(node, Grid, i + 1, root ? std::string() : CurrentDir + "\\");
    }
    Grid.update();
    SetBusyCursor(false);
}

void SetExclusiveMark(TStringGrid& Grid, int Row, int Column, const std::string& Mark) {
    for (int c = 1; c <= 8; ++c) Grid.SetCells(c, Row, " ");
    Grid.SetCells(Column, Row, Mark);
}

void SelectMarkGroup(TStringGrid& Grid, int X, int Y, int& Step) {
    int col = -1;
    int row = -1;
    Grid.MouseToCell(X, Y, col, row);
    // Clicks elsewhere return before Step advances, so they do not disturb the cycle.
    if (col != 0 || !IsAccountRow(Grid, row)) return;
    int left = 1;
    int right = 1;
    MarkGroupColumns(Step, left, right);
    Grid.SetSelection({left, row, right, row});
}

void SelectColumn(TStringGrid& Grid, int X, int Y) {
    int col = -1;
    int row = -1;
    Grid.MouseToCell(X, Y, col, row);
    if (row != 0 || col < 1 || Grid.RowCount() < 2) return;
    Grid.SetSelection({col, 1, col, Grid.RowCount() - 1});
}

// Changes cells and records but writes no access list. Only the first character of Mark counts,
// and an empty Mark means blank. Rows that are not accounts, or that SetRowMarks refuses, are
// passed over.
void SetMarks(TStringGrid& Grid, const std::string& Mark) {
    const TGridRect sel = Grid.Selection();
    const char mark = Mark.empty() ? ' ' : Mark[0];
    for (int row = sel.Top; row <= LastRow(Grid, sel.Bottom); ++row) {
        if (!IsAccountRow(Grid, row)) continue;
        const TNodeInfo* header = RowHeaderRecord(Grid, row);
        const bool dir_part = header && header->Kind == 8;
        const bool file_part_of_dir = header && header->Kind == 9;
        std::string marks = MarksOf(Grid, row);
        if (!SetRowMarks(marks, sel.Left, sel.Right, mark, file_part_of_dir)) continue;
        WriteMarks(Grid, row, marks);
        // The code is read back from the cells, so WriteMarks has to come first. The flag tells
        // UpdateRights which half of the rights the code belongs to.
        RowRecord(Grid, row)->UpdateRights(CodeOfRow(Grid, row), dir_part);
    }
}

// ApplySelection does not repeat this check, so it belongs before that call.
bool CheckMarkSelection(const TStringGrid& Grid) {
    const TGridRect sel = Grid.Selection();
    if (MarkSelectionAllowed(sel.Left, sel.Right)) return true;
    MessageDlg(NoneAllAloneText, mtInformation, {mbOK}, 0);
    return false;
}

bool ApplySelection(TStringGrid& Grid, TAclEntries& Control, const std::string& Mark,
                    TUndoList* Written) {
    const TGridRect sel = Grid.Selection();
    // Committing first makes the present rights the starting point; OriginalRights then still
    // holds them after SetMarks, which is what the undo list records.
    for (int row = sel.Top; row <= LastRow(Grid, sel.Bottom); ++row) {
        if (TNodeInfo* record = RowRecord(Grid, row)) record->Commit();
    }
    SetMarks(Grid, Mark);
    return ApplyChangedRows(Grid, Control, Written);
}

bool ApplySelection(TStringGrid& Grid, TAccessList& Control, const std::string& Mark,
                    TUndoList* Written) {
    TAccessListEntries entries(Control);
    return ApplySelection(Grid, entries, Mark, Written);
}

// True when no attempted write failed, also when no row was modified. Answering No to the error
// returns at once, and the rows below are neither written nor flagged. Written receives successful
// rows only.
bool ApplyChangedRows(TStringGrid& Grid, TAclEntries& Control, TUndoList* Written) {
    bool failed = false;
    bool skipping = false;
    int last_item_row = -1;
    const TGridRect sel = Grid.Selection();
    for (int row = sel.Top; row <= LastRow(Grid, sel.Bottom); ++row) {
        TNodeInfo* record = RowRecord(Grid, row);
        if (!record || !record->Modified) continue;
        int item_row = FindParentRow(Grid, row, 7);
        // After a failure answered with Yes, the remaining changed rows of the same item are
        // flagged without another attempt, and a row of the next item ends the skipping. This
        // relies on WriteRow keeping the item's row in last_item_row.
        if (skipping && item_row == last_item_row) {
            record->SetFailed(true);
            continue;
        }
        skipping = false;
        if (!WriteRow(Grid, Control, row, item_row, last_item_row, IsDirItem(Grid, row))) {
            failed = true;
            record->SetFailed(true);
            const std::string text = "Unable to set rights on object :-\n\r" +
                                     RowItemKey(Grid, item_row) + " - " + Grid.Cells(0, row) +
                                     "\n\rContinue with next file ?";
            if (MessageDlg(text, mtError, {mbYes, mbNo}, 0) != mrYes) return false;
            skipping = true;
        } else if (Written) {
            // The rights committed before the marks changed are those the entry had.
            Written->Add(record, RowItemKey(Grid, item_row), IsDirItem(Grid, row),
                         Grid.Cells(0, row), record->OriginalRights);
        }
        record->SetModified(false);
    }
    return !failed;
}

// With OnlyFailed, rows whose write failed get their record and display back and no access list is
// touched. Otherwise every account row in the selection is also written back.
void RevertSelection(TStringGrid& Grid, TAclEntries& Control, const TGridRect& Selection,
                     bool OnlyFailed) {
    int last_item_row = -1;
    const int last = LastRow(Grid, Selection.Bottom);
    for (int row = Selection.Top; row <= last; ++row) {
        TNodeInfo* record = RowRecord(Grid, row);
        if (!record) continue;
        if (OnlyFailed ? !record->Failed : !IsAccountRow(Grid, row)) continue;
        // Has to precede both the write and ShowAccountRow, which draws from the record's rights.
        record->Revert();
        if (!OnlyFailed) {
            int item_row = FindParentRow(Grid, row, 7);
            WriteRow(Grid, Control, row, item_row, last_item_row, IsDirItem(Grid, row));
        }
        ShowAccountRow(Grid, record, RowHeaderRecord(Grid, row), row, Grid.Cells(0, row));
    }
    if (OnlyFailed) {
        for (int row = Selection.Top; row <= last; ++row) {
            if (IsAccountRow(Grid, row)) RowRecord(Grid, row)->SetFailed(false);
        }
    }
}

void RevertSelection(TStringGrid& Grid, TAccessList& Control, const TGridRect& Selection,
                     bool OnlyFailed) {
    TAccessListEntries entries(Control);
    RevertSelection(Grid, entries, Selection, OnlyFailed);
}

// ---- undo ----------------------------------------------------------------------------------

void TUndoList::Add(TNodeInfo* Record, std::string ItemKey, bool IsDir, std::string Account,
                    TRightsCode Before) {
    if (!Record) return;
    // A record already listed keeps its first Before and takes no second reference.
    for (const TUndoEntry& entry : entries_)
        if (entry.Record == Record) return;
    // One reference for each entry keeps the record alive after the tree lets go of it; Clear and
    // Remove give it back.
    Record->AddRef();
    entries_.push_back({Record, std::move(ItemKey), IsDir, std::move(Account), Before});
}

void TUndoList::Clear() {
    std::vector<TUndoEntry> entries;
    // The list is already empty while the releases run.
    entries.swap(entries_);
    for (TUndoEntry& entry : entries) entry.Record->Release();
}

bool TUndoList::Shares(const TUndoList& Other) const {
    for (const TUndoEntry& mine : entries_)
        for (const TUndoEntry& theirs : Other.entries_)
            if (mine.Record == theirs.Record) return true;
    return false;
}

bool TUndoList::OnItem(const std::string& ItemKey) const {
    for (const TUndoEntry& entry : entries_)
        if (entry.ItemKey == ItemKey) return true;
    return false;
}

// The references move along with the entries, so no counts change for them and Other ends up
// empty. Without the self check, Clear would drop the very entries to be taken.
void TUndoList::TakeFrom(TUndoList& Other) {
    if (&Other == this) return;
    Clear();
    entries_.swap(Other.entries_);
}

void TUndoList::Remove(std::size_t Index) {
    if (Index >= entries_.size()) return;
    // Saved before the erase, which destroys the entry that holds the pointer.
    TNodeInfo* record = entries_[Index].Record;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(Index));
    record->Release();
}

// Restored entries leave the list; failed and skipped ones stay, so the undo can be run again.
// Take entries on A, A and B with the first failing: Yes skips the second A and tries B, No stops
// with all three kept. An empty list gives true.
bool UndoWrites(TUndoList& List, TAclEntries& Control) {
    bool all = true;
    std::optional<std::string> loaded;    // the object now in the control
    std::optional<std::string> skipping;  // the object whose failure the user chose to pass
    std::size_t i = 0;
    while (i < List.Entries().size()) {
        // A copy, so that it stays valid when Remove erases the element.
        const TUndoEntry entry = List.Entries()[i];
        if (skipping == entry.ItemKey) {
            ++i;
            continue;
        }
        skipping.reset();
        bool written = false;
        try {
            // Neighbouring entries of one object share a single load. The reset before SetPathName
            // means that a throw leaves nothing counted as loaded, and the next entry sets its
            // path afresh.
            if (loaded != entry.ItemKey) {
                loaded.reset();
                Control.SetPathName(entry.ItemKey, entry.IsDir);
                loaded = entry.ItemKey;
            }
            // An entry removed since the Set cannot get its rights back: that is reported too.
            const int count = Control.Count();
            for (int k = 0; k < count && !written; ++k) {
                // The entry is found by account name because its index may have shifted since the
                // write; the first match is the one restored.
                if (Control.Names(k) != entry.Account) continue;
                Control.SetRights(k, entry.Before);
                written = true;
            }
        } catch (const std::exception&) {
        }
        // A thrown error and an account no longer in the list both arrive here with written still
        // false and share one message.
        if (written) {
            entry.Record->NodeRights = entry.Before;
            entry.Record->Commit();
            entry.Record->SetModified(false);
            // The index stays put, since Remove moves the next entry into this place.
            List.Remove(i);
            continue;
        }
        all = false;
        const std::string text = "Unable to set rights on object :-\n\r" + entry.ItemKey + " - " +
                                 entry.Account + "\n\rContinue with next file ?";
        if (MessageDlg(text, mtError, {mbYes, mbNo}, 0) != mrYes) break;
        skipping = entry.ItemKey;
        ++i;
    }
    return all;
}

bool UndoWrites(TUndoList& List, TAccessList& Control) {
    TAccessListEntries entries(Control);
    return UndoWrites(List, entries);
}
