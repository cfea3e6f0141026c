// The Warden window's commands and events: views, sorting, refresh, set, unset and undo, the
// directory tree, item tree and grid events, and the snapshot, library and help commands.
#include <QPainter>
#include <QToolTip>
#include <QWidget>
#include <cctype>
#include <cstring>

#include "engine/misc_utils.h"
#include "vcl/dialogs.h"
#include "warden/warden.h"
#include "warden/warden_parts.h"
#include "shell/form_utils.h"
#include "shell/splash.h"
#include "win/files.h"

#include "vcl/com_ctrls.h"
#include "vcl/menus.h"

namespace {

constexpr const char* kHelpFile = "Brackdoc.HLP";

std::string UpperAscii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// The path of a directory-tree node: a drive gives its letter and colon (the text inside the last
// pair of parentheses of its caption), every deeper node its parent's path, "\" and its text.
std::string DirNodePath(TTreeNode* node) {
    if (!node) return {};
    if (TTreeNode* parent = node->Parent()) return DirNodePath(parent) + "\\" + node->Text();
    std::string drive;
    InParens(node->Text(), drive);
    return drive;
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
    pnlModeButtons->move(pnlModeButtons->x(), pnlApplyMode->height() - pnlModeButtons->height());
    pnlModeButtons->resize(pnlApplyMode->width(), pnlModeButtons->height());
    lbxNames->setGeometry(lbxNames->x(), lbxNames->y(), pnlApplyMode->width(),
                          std::max(0, pnlModeButtons->y() - lbxNames->y()));
}

void TfrmAppWarden::btnEndModeClick() {
    // The accounts mode belongs to the accounts-mode unit, which this build does not hold yet.
}

void TfrmAppWarden::AccntsChangeClick(QObject* /*Sender*/) {
    // Needs the account picker and the accounts mode, not part of this build yet.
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
    const bool set = text == "Set Permission" || text == "Set Permissions...";
    (void)set;
    const TGridRect sel = stgPerms->Selection();
    if ((sel.Left <= 1 || sel.Right >= 8) && sel.Left != sel.Right) {
        MessageDlg("None Specified and All permissions, can only be set on their own.",
                   mtInformation, {mbOK}, 0);
        return;
    }
    SetBusyCursor(true);
    FUndoSelection = sel;
    // The grid's writer is not part of this build yet: nothing is written.
    SetBusyCursor(false);
}

void TfrmAppWarden::btnUndoClick() {
    SetBusyCursor(true);
    btnUndo->setEnabled(false);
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
    // Needs the account picker and the accounts mode, not part of this build yet.
}

void TfrmAppWarden::mnuPopDeleteClick() {
    // Needs the item tree's account nodes, not part of this build yet.
}

void TfrmAppWarden::DeleteNodeAccount(QObject* /*Sender*/) {
    // Needs the accounts mode, not part of this build yet.
}

// ---- tree and grid events ----------------------------------------------------------------------

void TfrmAppWarden::treShellChange(TTreeNode* Node) {
    if (FDestroying) return;
    SetBusyCursor(true);
    btnUndo->setEnabled(false);
    FCurrentDir = DirNodePath(treShell->Selected());
    (void)Node;
    SetStatus(std::to_string(treItems->Items().Count()) + " Items(s).");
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

void TfrmAppWarden::treItemsExpanding(TTreeNode* /*Node*/, bool& AllowExpansion) {
    SetBusyCursor(true);
    FTreeEventPending = true;
    SetBusyCursor(false);
    AllowExpansion = true;
}

void TfrmAppWarden::treItemsExpanded(TTreeNode* /*Node*/) {
    SetBusyCursor(true);
    FTreeEventPending = true;
    SetBusyCursor(false);
}

void TfrmAppWarden::treItemsCollapsed(TTreeNode* /*Node*/) {
    SetBusyCursor(true);
    FTreeEventPending = true;
    SetBusyCursor(false);
}

void TfrmAppWarden::treItemsScroll() {}

void TfrmAppWarden::pnlItemsResize() {}

void TfrmAppWarden::treItemsKeyUp(int& /*Key*/, TShiftState /*Shift*/) {}

void TfrmAppWarden::treItemsMouseDown(TMouseButton Button, TShiftState /*Shift*/, int X, int Y) {
    if (Button != mbLeft) return;
    if (TTreeNode* node = treItems->GetNodeAt(X, Y)) {
        if (node != FLastClickedNode) FMarkGroup = 0;
        FLastClickedNode = node;
    }
    SetBusyCursor(false);
    FTreeEventPending = false;
}

void TfrmAppWarden::AdjustNodeAccounts(TTreeNode* /*Node*/) {}

void TfrmAppWarden::stgPermsDrawCell(int /*ACol*/, int /*ARow*/, const QRect& /*Rect*/,
                                     TGridDrawState /*State*/) {}

void TfrmAppWarden::stgPermsDblClick() {
    const TGridRect sel = stgPerms->Selection();
    AdjustPermsSetting(stgPerms->Cells(sel.Left, sel.Top) == "X" ? btnUnset : btnSet);
}

void TfrmAppWarden::stgPermsMouseDown(TMouseButton Button, TShiftState /*Shift*/, int X, int Y) {
    if (Button == mbRight || Y > stgPerms->DefaultRowHeight()) return;
    int col = -1, row = -1;
    stgPerms->MouseToCell(X, Y, col, row);
    if (row == 0 && col >= 0)
        stgPerms->SetSelection(TGridRect{col, 1, col, stgPerms->RowCount() - 1});
}

void TfrmAppWarden::stgPermsMouseMove(TShiftState /*Shift*/, int X, int Y) {
    int col = -1, row = -1;
    stgPerms->MouseToCell(X, Y, col, row);
    if (!TipsOn() || col < 0 || row < 0) {
        stgPerms->setToolTip(QString());
        return;
    }
    std::string hint;
    if (row == 0) hint = kGridColumnNames[col];
    stgPerms->setToolTip(QString::fromStdString(hint));
}

// ---- snapshot, library and help commands -------------------------------------------------------

void TfrmAppWarden::CreateSnapshot() {
    // Needs the snapshot dialog, not part of this build yet.
}

void TfrmAppWarden::ApplySnapshot() {
    // Needs the snapshot dialog, not part of this build yet.
}

void TfrmAppWarden::btnSnapParaClick() {
    // Needs the parameters dialog, not part of this build yet.
}

void TfrmAppWarden::btnLibraryCreateClick() {
    // Needs the question dialog and the library window, not part of this build yet.
}

void TfrmAppWarden::btnLibraryOpenClick() {
    // Needs the library window, not part of this build yet.
}

void TfrmAppWarden::mnuHelpContentsClick() {
    Application->SetHelpFile(kHelpFile);
    Application->HelpCommand(HELP_FINDER, 0);
}

void TfrmAppWarden::mnuHelpKeywordClick() {
    Application->SetHelpFile(kHelpFile);
    static const char kMacro[] = "Search()";
    Application->HelpCommand(HELP_COMMAND, reinterpret_cast<std::uintptr_t>(kMacro));
}

void TfrmAppWarden::mnuHelpSearchClick() {
    Application->SetHelpFile(kHelpFile);
    static const char kMacro[] = "Find()";
    Application->HelpCommand(HELP_COMMAND, reinterpret_cast<std::uintptr_t>(kMacro));
}

void TfrmAppWarden::btnHelpClick() {
    Application->SetHelpFile(kHelpFile);
    Application->HelpContext(310);
}

void TfrmAppWarden::mnuHelpAboutClick() {
    frmSplash = new TfrmSplash(nullptr);
    try {
        frmSplash->FormView(true, "Brackwell. Version 1.0.1");
        frmSplash->repaint();
        frmSplash->ShowModal();
    } catch (...) {
        delete frmSplash;
        frmSplash = nullptr;
        throw;
    }
    delete frmSplash;
    frmSplash = nullptr;
}
