// The Warden window: its creation and destruction, the status line, and the module interface.
#include "warden/warden.h"

#include <QImage>
#include <QPainter>

#include "shell/form_utils.h"
#include "vcl/menus.h"
#include "vcl/resources.h"
#include "warden/perms_ctrl.h"
#include "warden/tree_utils.h"
#include "win/sysinfo.h"

char LocalComputerName[21] = {};
std::string LocalServerName;
TStringList* MovedToolbars = nullptr;
TfrmAppWarden* frmAppWarden = nullptr;

namespace {

// The item images, indexed by node kind: 0 and 1 unused, 2 directory, 3 directory selected (open),
// 4 program, 5 library, 6 other file, 7 the current directory, 8 "Directory Access", 9 "File
// Access", 10 Everyone, 11 global group, 12 local group, 13 user, 14 other account. Drawn on the
// olive that the list takes as transparent.
QImage SmallItemsStrip() {
    const QColor olive(128, 128, 0);
    QImage strip(16 * 15, 16, QImage::Format_RGB32);
    strip.fill(olive);
    QPainter p(&strip);
    auto folder = [&](int i, QColor fill, bool open) {
        const int x = i * 16;
        p.setPen(Qt::black);
        p.setBrush(fill);
        p.drawRect(x + 1, 3, 6, 2);
        p.drawRect(x + 1, 5, 13, 9);
        if (open) {
            const QPoint flap[4] = {{x + 3, 8}, {x + 15, 8}, {x + 13, 14}, {x + 1, 14}};
            p.setBrush(fill.lighter(120));
            p.drawPolygon(flap, 4);
        }
    };
    auto page = [&](int i, QColor mark) {
        const int x = i * 16;
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        p.drawRect(x + 3, 1, 10, 13);
        p.fillRect(x + 5, 4, 6, 2, mark);
        p.fillRect(x + 5, 8, 6, 2, mark);
    };
    auto key = [&](int i) {
        const int x = i * 16;
        p.setPen(QColor(128, 96, 0));
        p.setBrush(QColor(255, 208, 0));
        p.drawEllipse(x + 8, 8, 5, 5);
        p.drawLine(x + 8, 10, x + 3, 15);
    };
    auto person = [&](int i, QColor fill, bool two) {
        const int x = i * 16;
        p.setPen(Qt::black);
        p.setBrush(fill);
        if (two) {
            p.drawEllipse(x + 9, 2, 5, 5);
            p.drawRect(x + 8, 8, 7, 6);
        }
        p.drawEllipse(x + 3, 2, 5, 5);
        p.drawRect(x + 2, 8, 7, 6);
    };
    folder(2, QColor(255, 255, 128), false);
    folder(3, QColor(255, 255, 128), true);
    page(4, QColor(0, 0, 160));
    page(5, QColor(0, 128, 0));
    page(6, QColor(128, 128, 128));
    folder(7, QColor(255, 192, 64), true);
    folder(8, QColor(192, 192, 192), false);
    key(8);
    page(9, QColor(192, 192, 192));
    key(9);
    person(10, QColor(0, 160, 160), true);
    person(11, QColor(64, 64, 255), true);
    person(12, QColor(255, 128, 0), true);
    person(13, QColor(0, 192, 0), false);
    person(14, QColor(160, 160, 160), false);
    return strip;
}
}  // namespace

TfrmAppWarden::~TfrmAppWarden() {
    FormDestroy();
    if (frmAppWarden == this) frmAppWarden = nullptr;
}

bool TfrmAppWarden::TipsOn() const { return mnuToolsTips->Checked(); }

void TfrmAppWarden::SetStatus(const std::string& text) {
    if (FShellStatusBar) FShellStatusBar->SetSimpleText(text);
}

void TfrmAppWarden::FormCreate() {
    // 1. The computer name; the buffer stays empty when the call fails.
    DWORD size = 20;
    LocalComputerName[0] = '\0';
    GetComputerNameA(LocalComputerName, &size);
    LocalComputerName[20] = '\0';
    LocalServerName = std::string("\\\\") + LocalComputerName;
    PermsApply.Bind(TModePanel{pnlApplyMode, edtPerms, imgMode, lblNames, btnEndMode, treItems,
                               lbxNames, [this] { ClearStatus(); }},
                    TPickerLink{}, LocalComputerName);
    // 2.
    FDestroying = false;
    FSortByExt = false;
    FTreeEventPending = false;
    // 3. The tree has no window yet: the rebuild finds nothing, and making its window reads the
    // drives, each drive root tested through treShellAddDir. The selection stays empty.
    treShell->RebuildTree();
    treShell->SetSelected(treShell->TopItem());
    if (!treShell->HandleAllocated()) treShell->CreateWnd();
    // 4. The accounts mode's cursors.
    QCursor cursor;
    if (LoadCursorResource("Adding", cursor)) Screen->SetCursors(1, cursor);
    if (LoadCursorResource("Deleting", cursor)) Screen->SetCursors(2, cursor);
    // 5. The key column is hidden; the titles go into row 0.
    stgPerms->SetColWidths(0, 0);
    for (int col = 0; col < 9; ++col)
        stgPerms->SetCells(col, 0, GridHeaders[static_cast<std::size_t>(col)]);
    // 6.
    if (!MovedToolbars) MovedToolbars = new TStringList();
    // 7. The item images, olive transparent.
    imgItemIcons->Clear();
    QImage strip = LoadBitmapResource("SmallItems");
    if (strip.isNull()) strip = SmallItemsStrip();
    imgItemIcons->AddMasked(strip, 0x008080);
    // 8. A first load, whose failure means nothing here.
    accPermsCtrl->Count();
    try {
        accPermsCtrl->SetPathName(u"c:\\", true);
    } catch (...) {
    }
}

void TfrmAppWarden::FormDestroy() {
    if (FDestroying) return;
    FDestroying = true;
    if (frmAppWarden == this) DetachApp(nullptr);
    // The item tree's records are counted by its nodes: give them back before the nodes go.
    FUndo.Clear();
    FreeAllData(*treItems);
    delete MovedToolbars;
    MovedToolbars = nullptr;
}

void TfrmAppWarden::ClearStatus() { SetStatus(""); }

// ---- module interface --------------------------------------------------------------------------

void GetAppTitle(std::string& Title) { Title = "Brackwell"; }

QPixmap GetAppBitmap() {
    // The icon's own picture, at its own size: the glyph shows the icon rather than nothing.
    return frmAppWarden->imgApp->Picture();
}

QIcon GetAppIcon() { return frmAppWarden->windowIcon(); }

void AttachApp(TForm* MainForm, TStatusBar* StatusBar) {
    TfrmAppWarden* w = frmAppWarden;
    w->swdAppWarden->setParent(MainForm->Client());
    SetAlign(w->swdAppWarden, alClient);
    w->swdAppWarden->show();
    // Laid out in the new parent first, so that the pane size below is not scaled afterwards.
    AlignControls(MainForm->Client());
    w->swdAppWarden->CreateWnd();
    w->panShell->SetPaneSize(200);
    w->SetShellStatusBar(StatusBar);
    // The directory tree's window is made again inside the new parent: it reads its drives again.
    w->treShell->CreateWnd();
}

void MergeAppMenu(TMainMenu* Menu) {
    if (Menu) Menu->Merge(frmAppWarden->mnuAppWarden);
}

void DockAppToolbars(TForm* MainForm, TDock97* Dock) {
    MoveToolbars(frmAppWarden, MainForm, Dock, *MovedToolbars);
}

void DetachApp(TMainMenu* Menu) {
    TfrmAppWarden* w = frmAppWarden;
    if (!w) return;
    if (w->swdAppWarden->parentWidget() != w->Client()) {
        w->swdAppWarden->setParent(w->Client());
        SetAlign(w->swdAppWarden, alClient);
        w->swdAppWarden->show();
    }
    if (Menu) Menu->Unmerge(w->mnuAppWarden);
    if (MovedToolbars) RestoreToolbars(w, *MovedToolbars);
}
