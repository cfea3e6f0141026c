// The Warden window's commands and events: views, sorting, refresh, set, unset and undo, adding
// and deleting accounts, and the directory tree, item tree and grid events.
#include <QPainter>
#include <algorithm>
#include <cctype>
#include <cstring>

#include "shell/form_utils.h"
#include "vcl/com_ctrls.h"
#include "vcl/dialogs.h"
#include "vcl/menus.h"
#include "vcl/virtual_keys.h"
#include "warden/get_accounts.h"
#include "warden/perms_apply.h"
#include "warden/perms_ctrl.h"
#include "warden/tree_utils.h"
#include "warden/warden.h"
#include "win/files.h"

namespace {

std::string UpperAscii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// The file or directory line that a command on Node means: the line itself, the file of a file's
// account, the directory of an access-type header or of an account under one. Null for the
// current directory's line and for no line.
TTreeNode* ItemLineOf(TTreeNode* Node) {
    while (Node && Node->ImageIndex() >= 7) Node = Node->Parent();
    return Node;
}

// The caption of the command that sent an event: a button's hint or a menu item's caption.
std::string SenderText(QObject* sender) {
    if (auto* button = dynamic_cast<TToolbarButton97*>(sender)) return button->Hint();
    if (auto* item = dynamic_cast<TMenuItem*>(sender)) return item->Caption();
    return {};
}

}  // namespace

// ---- views and commands ------------------------------------------------------------------------

void TfrmAppWarden::pnlApplyModeResize() {
    pnlModeButtons->setGeometry(0, pnlApplyMode->height() - pnlModeButtons->height(),
                                pnlApplyMode->width(), pnlModeButtons->height());
    lbxNames->setGeometry(lbxNames->x(), lbxNames->y(), pnlApplyMode->width(),
                          std::max(0, pnlModeButtons->y() - lbxNames->y()));
}

void TfrmAppWarden::btnEndModeClick() { PermsApply.EndMode(); }

// Shows the account picker for adding or deleting several accounts; true unless cancelled.
// Adding needs a permission, so no permission ticked counts as cancelled. Deleting shows no
// permission boxes: its rights come from boxes the user cannot see, as some earlier use left them,
// so only the button that closed the picker tells OK from Cancel there.
bool TfrmAppWarden::PickAccounts(bool add) {
    PermsApply.BindPicker(TPickerLink{[] { return frmGetAccounts->iRights(); },
                                      [] { return frmGetAccounts->chkOverwritePerm->Checked(); },
                                      frmGetAccounts->lvwSelectList});
    frmGetAccounts->AddMode = add;
    frmGetAccounts->SingleMode = false;
    const int result = frmGetAccounts->ShowModal();
    if (!add) return result == mrOk;
    return frmGetAccounts->iRights() != 0;
}

void TfrmAppWarden::AccntsChangeClick(QObject* Sender) {
    if (PermsApply.ModeActive()) return;
    const bool add = SenderText(Sender) == "Add Permission";
    if (PickAccounts(add)) PermsApply.EnterMode(add);
}

void TfrmAppWarden::btnSortClick(QObject* Sender) {
    FSortByExt = SenderText(Sender) == "Sort By Extension";
    treShellChange(treShell->Selected());
}

void TfrmAppWarden::ChangeViewClick() { treShellChange(treShell->Selected()); }

void TfrmAppWarden::AcctViewClick() {
    MessageDlg("Account View currently not implemented.", mtInformation, {mbOK}, 0);
}

void TfrmAppWarden::AdjustPermsSetting(QObject* Sender) {
    const std::string text = SenderText(Sender);
    const std::string mark = text == "Set Permission" || text == "Set Permissions..." ? "X" : " ";
    if (!CheckMarkSelection(*stgPerms)) return;
    SetBusyCursor(true);
    FUndoSelection = stgPerms->Selection();
    TUndoList written;
    bool all = false;
    try {
        all = ApplySelection(*stgPerms, *accPermsCtrl, mark, &written);
    } catch (...) {
        KeepUndo(written, false);
        throw;
    }
    KeepUndo(written, all);
    if (!all) RevertSelection(*stgPerms, *accPermsCtrl, FUndoSelection, true);
    stgPerms->update();
    SetBusyCursor(false);
}

// Undo undoes the last Set or Unset whose writes all succeeded. One that wrote nothing leaves it
// as it was; one with a failed write keeps it only while it wrote none of the entries that Undo
// would write back, since undoing would then also undo part of the failed one.
void TfrmAppWarden::KeepUndo(TUndoList& Written, bool AllWritten) {
    if (AllWritten) {
        if (!Written.Empty()) FUndo.TakeFrom(Written);
    } else if (FUndo.Shares(Written)) {
        FUndo.Clear();
    }
    btnUndo->setEnabled(!FUndo.Empty());
}

void TfrmAppWarden::DropUndo() {
    FUndo.Clear();
    btnUndo->setEnabled(false);
}

void TfrmAppWarden::btnUndoClick() {
    SetBusyCursor(true);
    btnUndo->setEnabled(false);
    UndoWrites(FUndo, *accPermsCtrl);
    // Entries that could not be written back stay, and Undo with them.
    btnUndo->setEnabled(!FUndo.Empty());
    FillGrid(*treItems, *stgPerms, FCurrentDir);
    SetBusyCursor(false);
}

void TfrmAppWarden::btnRefreshClick() {
    treShell->RebuildTree();
    treShellChange(treShell->Selected());
}

void TfrmAppWarden::mnuToolsTipsClick() {
    const bool on = !mnuToolsTips->Checked();
    mnuToolsTips->SetChecked(on);
    QPixmap glyph(imgTipsState->Width(), imgTipsState->Height());
    glyph.fill(Qt::transparent);
    {
        QPainter p(&glyph);
        p.drawPixmap(0, 0, imgTipsState->Bitmap(on ? 0 : 1));
    }
    btnTipsToggle->SetGlyph(glyph);
}

void TfrmAppWarden::mnuPopAddClick() {
    if (PermsApply.ModeActive()) {
        MessageDlg("Already in accounts adjust mode.", mtInformation, {mbOK}, 0);
        return;
    }
    // Asked before the picker, so that nobody chooses accounts for a line that takes none.
    TTreeNode* item = ItemLineOf(treItems->Selected());
    if (!item) {
        MessageDlg("Select a file or directory to add accounts to.", mtInformation, {mbOK}, 0);
        return;
    }
    if (!PickAccounts(true)) return;
    // Only the accounts chosen now: the names list may still hold an ended mode's accounts.
    lbxNames->Clear();
    PermsApply.SetModeFlags(true, true);
    if (lbxNames->Count() > 0) ClickNode(item, treItems);
    lbxNames->Clear();
    PermsApply.SetModeFlags(false, true);
}

void TfrmAppWarden::mnuPopDeleteClick() {
    if (IsAccountNode(treItems->Selected()))
        DeleteNodeAccount(treItems);
    else
        MessageDlg("Select an account to delete.", mtInformation, {mbOK}, 0);
}

// Applies the running mode to the file or directory line node, as a left click on its text does.
// A command is no click on an expand button: no expansion before it holds it back, and the line
// need not be in view.
void TfrmAppWarden::ClickNode(TTreeNode* node, QObject* /*Sender*/) {
    if (!node) return;
    treItems->SetSelected(node);
    FTreeEventPending = false;
    if (PermsApply.ModeActive() && node->ImageIndex() < 7) AdjustNodeAccounts(node);
    SetBusyCursor(false);
    FTreeEventPending = false;
}

void TfrmAppWarden::DeleteNodeAccount(QObject* Sender) {
    if (PermsApply.ModeActive()) {
        MessageDlg("Already in accounts adjust mode.", mtInformation, {mbOK}, 0);
        return;
    }
    TTreeNode* account = treItems->Selected();
    if (!IsAccountNode(account)) return;
    // The object the account's entries lie on: the file, or the directory above the header.
    TTreeNode* item = ItemLineOf(account);
    PermsApply.SetModeFlags(true, false);
    lbxNames->Clear();
    lbxNames->Add(account->Text());
    ClickNode(item, Sender);
    lbxNames->Clear();
    PermsApply.SetModeFlags(false, false);
}

// ---- tree and grid events ----------------------------------------------------------------------

void TfrmAppWarden::treShellChange(TTreeNode* Node) {
    if (FDestroying) return;
    SetBusyCursor(true);
    // The records go with the old tree.
    DropUndo();
    FCurrentDir.clear();
    NodePath(treShell->Selected(), FCurrentDir);
    FillItemTree(Node, *treItems, FSortByExt);
    FillGrid(*treItems, *stgPerms, FCurrentDir);
    if (FShellStatusBar) SetStatus(std::to_string(treItems->Items().Count()) + " Items(s).");
    FTreeEventPending = false;
    SetBusyCursor(false);
}

void TfrmAppWarden::treShellAddDir(const std::string& Path, bool& DoAdd) {
    char drives[500] = {};
    GetLogicalDriveStringsA(sizeof drives, drives);
    DoAdd = false;
    if (Path.empty()) return;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(Path[0])));
    for (const char* entry = drives; *entry; entry += std::strlen(entry) + 1) {
        if (static_cast<char>(std::toupper(static_cast<unsigned char>(entry[0]))) != letter)
            continue;
        DoAdd = true;
        // The drive strings come in lower case and the tree's roots in upper case: a root is
        // recognised whatever the case of its letter, else no drive would ever be tested.
        if (UpperAscii(Path) == UpperAscii(entry)) {
            std::u16string root(Path.begin(), Path.end());
            try {
                accPermsCtrl->SetPathName(root, true);
            } catch (const EOleSysError& e) {
                const std::int32_t error = AclErrorNumber(e);
                if (error == 1003 || error == 1008) DoAdd = false;
            }
        }
        break;
    }
}

void TfrmAppWarden::treItemsExpanding(TTreeNode* Node, bool& AllowExpansion) {
    SetBusyCursor(true);
    FTreeEventPending = true;
    // Only a file or directory line stands for an object: an account or header line is never
    // read as a path, whatever its text names.
    if (Node->Count() == 0 && Node != treItems->Items().GetFirstNode() && Node->ImageIndex() < 7)
        LoadAccounts(Node, *treItems, *accPermsCtrl);
    SetBusyCursor(false);
    AllowExpansion = true;
}

// Expanded and collapsed: the grid's rows follow the lines now visible.
void TfrmAppWarden::treItemsEntryChanged(TTreeNode* Node) {
    SetBusyCursor(true);
    FTreeEventPending = true;
    if (Node->Data()) FillGrid(*treItems, *stgPerms, FCurrentDir);
    SetBusyCursor(false);
}

void TfrmAppWarden::treItemsExpanded(TTreeNode* Node) { treItemsEntryChanged(Node); }

void TfrmAppWarden::treItemsCollapsed(TTreeNode* Node) { treItemsEntryChanged(Node); }

void TfrmAppWarden::treItemsScroll() { FillGrid(*treItems, *stgPerms, FCurrentDir); }

void TfrmAppWarden::pnlItemsResize() {
    PageRows(*treItems);
    FillGrid(*treItems, *stgPerms, FCurrentDir);
}

void TfrmAppWarden::treItemsKeyUp(int& Key, TShiftState /*Shift*/) {
    if (Key == VK_DELETE && IsAccountNode(treItems->Selected())) DeleteNodeAccount(treItems);
}

void TfrmAppWarden::treItemsMouseDown(TMouseButton Button, TShiftState /*Shift*/, int X, int Y) {
    if (Button != mbLeft) return;
    if (TTreeNode* node = treItems->GetNodeAt(X, Y)) {
        if (PermsApply.ModeActive() && node->ImageIndex() < 7 && !FTreeEventPending) {
            AdjustNodeAccounts(node);
        } else {
            if (node != FLastClickedNode) FMarkGroup = 0;
            FLastClickedNode = node;
            SelectMarkGroup(*stgPerms, 0, Y + imgItemIcons->Height(), FMarkGroup);
        }
    }
    SetBusyCursor(false);
    FTreeEventPending = false;
}

void TfrmAppWarden::AdjustNodeAccounts(TTreeNode* Node) {
    SetBusyCursor(true);
    const bool is_dir = Node->ImageIndex() < 3;
    std::string path;
    NodePath(treShell->Selected(), path);
    path += "\\" + Node->Text();
    const bool add = PermsApply.ModeAdd();
    const int count = PermsApply.ApplyModeToPath(add, *accPermsCtrl, path, is_dir);
    // The item's accounts are read anew below and the mode may have changed the very entries that
    // Undo would write back.
    if (FUndo.OnItem(path)) DropUndo();
    treItems->Items().BeginUpdate();
    const bool expanded = Node->Expanded();
    if (expanded) Node->Collapse(false);
    ReleaseChildren(*treItems, Node);
    Node->SetHasChildren(true);
    if (expanded) Node->Expand(true);
    treItems->Items().EndUpdate();
    FillGrid(*treItems, *stgPerms, FCurrentDir);
    SetStatus(std::to_string(count) +
              (add ? " account permission(s) added/amended to "
                   : " account permission(s) deleted from ") +
              path);
    SetBusyCursor(false);
}

void TfrmAppWarden::stgPermsDrawCell(int ACol, int ARow, const QRect& Rect, TGridDrawState State) {
    TNodeInfo* record = RowRecord(*stgPerms, ARow);
    if (!record || ACol == 0) return;
    const TNodeInfo* header = RowHeaderRecord(*stgPerms, ARow);
    const bool file_part = header && header->Kind == 9;
    QPainter* canvas = stgPerms->Canvas();
    if (!canvas) return;
    canvas->save();
    canvas->setClipRect(Rect);
    if (record->Kind > 9 && (ACol >= 2 || file_part)) {
        // A mark cell keeps the background the grid gave it (the window colour, or the
        // highlight while selected), so the user sees what Set and Unset will act on.
        QFont font = canvas->font();
        font.setBold(true);
        canvas->setFont(font);
        canvas->fillRect(Rect, canvas->brush());
        canvas->drawText(QRect(Rect.left(), Rect.top() + 2, Rect.width(), Rect.height() - 2),
                         Qt::AlignHCenter | Qt::AlignTop,
                         QString::fromStdString(stgPerms->Cells(ACol, ARow)));
    } else {
        // No mark can stand here. A selected one still shows, as a frame in the highlight
        // colour, so a selection that holds only such cells is not invisible.
        canvas->fillRect(Rect, ColorToQColor(clBtnFace));
        if (State & gdSelected) {
            QPen frame(ColorToQColor(clHighlight));
            frame.setWidth(2);
            frame.setJoinStyle(Qt::MiterJoin);
            canvas->setPen(frame);
            canvas->setBrush(Qt::NoBrush);
            canvas->drawRect(QRectF(Rect).adjusted(1, 1, -1, -1));
        }
    }
    canvas->restore();
}

void TfrmAppWarden::stgPermsDblClick() {
    const TGridRect sel = stgPerms->Selection();
    AdjustPermsSetting(stgPerms->Cells(sel.Left, sel.Top) == "X" ? btnUnset : btnSet);
}

void TfrmAppWarden::stgPermsMouseDown(TMouseButton Button, TShiftState /*Shift*/, int X, int Y) {
    if (Button != mbRight && Y <= stgPerms->DefaultRowHeight()) SelectColumn(*stgPerms, X, Y);
}

void TfrmAppWarden::stgPermsMouseMove(TShiftState /*Shift*/, int X, int Y) {
    int col = -1, row = -1;
    stgPerms->MouseToCell(X, Y, col, row);
    if (!TipsOn() || col < 0 || row < 0) {
        stgPerms->setToolTip(QString());
        return;
    }
    std::string hint;
    if (row == 0) {
        hint = GridColumnNames[static_cast<std::size_t>(col)];
    } else {
        const int item_row = FindParentRow(*stgPerms, row, 7);
        hint = RowItemKey(*stgPerms, item_row);
        if (item_row != row) hint += "\r\n - " + stgPerms->Cells(0, row);
    }
    stgPerms->setToolTip(QString::fromStdString(hint));
}
