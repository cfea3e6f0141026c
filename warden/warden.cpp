// The Warden window: its components, creation and destruction, and the module interface.
#include "warden/warden.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <algorithm>
#include <functional>
#include <utility>

#include "shell/form_utils.h"
#include "vcl/com_ctrls.h"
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

constexpr int kGlyph = 16;
// A grid row of the default height 15 with its line below it.
constexpr int kGridPitch = 16;

// A toolbar glyph: a small framed picture with a short sign, so that every button can be told
// apart at a glance.
QPixmap MakeGlyph(const char* sign, QColor colour) {
    QPixmap pixmap(kGlyph, kGlyph);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(64, 64, 64));
    p.setBrush(colour);
    p.drawRect(1, 1, kGlyph - 3, kGlyph - 3);
    QFont font = p.font();
    font.setPixelSize(9);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRect(1, 1, kGlyph - 2, kGlyph - 2), Qt::AlignCenter, QString::fromUtf8(sign));
    return pixmap;
}

// A greyed copy, the second glyph of a button that has one for its disabled state.
QPixmap Greyed(const QPixmap& glyph) {
    QImage image = glyph.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            QColor c = image.pixelColor(x, y);
            const int g = 128 + qGray(c.rgb()) / 2;
            image.setPixelColor(x, y, QColor(g, g, g, c.alpha()));
        }
    return QPixmap::fromImage(image);
}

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

// Item-tree lines as tall as grid rows with their line, so that each row stands beside its line.
class GridPitchDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(kGridPitch);
        return size;
    }
};

// Calls its function at every mouse press on the watched widget, before the widget handles it.
class PressWatch final : public QObject {
  public:
    PressWatch(QObject* parent, std::function<void()> on_press)
        : QObject(parent), on_press_(std::move(on_press)) {}
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) on_press_();
        return false;
    }

  private:
    std::function<void()> on_press_;
};

// The module's 32 x 32 icon: a shield over a folder.
QPixmap ModuleIcon() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(255, 224, 96));
    p.drawRect(2, 10, 24, 18);
    p.drawRect(2, 6, 10, 4);
    QPainterPath shield;
    shield.moveTo(20, 4);
    shield.lineTo(30, 8);
    shield.lineTo(29, 20);
    shield.lineTo(20, 30);
    shield.lineTo(11, 20);
    shield.lineTo(10, 8);
    shield.closeSubpath();
    p.setBrush(QColor(0, 64, 160));
    p.drawPath(shield);
    return pixmap;
}

TToolbarButton97* AddButton(TfrmAppWarden* form, TToolbar97* bar, const char* name,
                            const char* hint, const char* sign, QColor colour) {
    auto* button = new TToolbarButton97(form);
    button->setObjectName(name);
    button->SetGlyph(MakeGlyph(sign, colour));
    button->SetHint(hint);
    button->SetShowHint(true);
    button->SetToolbar(bar);
    return button;
}

void AddSeparator(TfrmAppWarden* form, TToolbar97* bar) {
    auto* sep = new TToolbarSep97(form);
    sep->SetToolbar(bar);
}

TPanel* Heading(QWidget* parent, const char* name, const char* caption) {
    auto* panel = new TPanel(parent);
    panel->setObjectName(name);
    panel->SetCaption(caption);
    // As high as the grid's title row, so that the lines below it stand beside the grid's rows.
    panel->resize(panel->width(), kGridPitch);
    SetAlign(panel, alTop);
    return panel;
}

}  // namespace

// The module's pictures are compiled into its static library, which needs them registered by name.
static void InitWardenResources() { Q_INIT_RESOURCE(warden_resources); }

TfrmAppWarden::TfrmAppWarden() {
    InitWardenResources();
    setObjectName("frmAppWarden");
    SetCaption("frmAppWarden");
    // The control comes first: without it the window has no purpose, and an unregistered control
    // must stop the window's creation before anything else is made.
    accPermsCtrl = std::make_unique<TAccessList>();
    app_icon_ = ModuleIcon();
    setWindowIcon(QIcon(app_icon_));
    imgItemIcons = std::make_unique<TImageList>(16, 16);
    imgTipsState = std::make_unique<TImageList>(18, 18);
    imgTipsState->Add(MakeGlyph("?", QColor(255, 255, 160)).scaled(18, 18));
    imgTipsState->Add(Greyed(MakeGlyph("?", QColor(255, 255, 160))).scaled(18, 18));
    BuildLayout();
    BuildMenus();
    resize(777 + 8, 520);
}

TfrmAppWarden::~TfrmAppWarden() {
    FormDestroy();
    if (frmAppWarden == this) frmAppWarden = nullptr;
}

void TfrmAppWarden::BuildLayout() {
    dckAppWarden = new TDock97(this, dpTop);
    imgApp = new TImage(Client());
    imgApp->setObjectName("imgApp");
    imgApp->resize(32, 32);
    imgApp->SetIcon(QIcon(app_icon_));
    imgApp->hide();

    tbrAppWarden = new TToolbar97(this, this);
    tbrAppWarden->setObjectName("tbrAppWarden");
    tbrAppWarden->SetCaption("BKW Views");
    tbrAppWarden->SetDockedTo(dckAppWarden);
    btnAcctView = AddButton(this, tbrAppWarden, "btnAcctView", "Account View", "U", Qt::cyan);
    btnAcctView->SetVisible(false);
    btnFileView = AddButton(this, tbrAppWarden, "btnFileView", "File View", "F", Qt::cyan);
    btnFileView->SetVisible(false);
    btnExtSort = AddButton(this, tbrAppWarden, "btnExtSort", "Sort By Extension", ".x",
                           QColor(224, 224, 255));
    btnAlphaSort =
        AddButton(this, tbrAppWarden, "btnAlphaSort", "Sort By Name", "az", QColor(224, 224, 255));
    AddSeparator(this, tbrAppWarden);
    btnRefresh = AddButton(this, tbrAppWarden, "btnRefresh", "Refresh", "R", QColor(192, 255, 192));
    btnTipsToggle = AddButton(this, tbrAppWarden, "btnTipsToggle", "Tips in Permissions View", "?",
                              QColor(255, 255, 160));
    btnTipsToggle->SetGlyph(imgTipsState->Bitmap(0));

    tbrSnapTools = new TToolbar97(this, this);
    tbrSnapTools->setObjectName("tbrSnapTools");
    tbrSnapTools->SetCaption("Snapshot Tools");
    tbrSnapTools->SetDockedTo(dckAppWarden);
    btnSnapApply =
        AddButton(this, tbrSnapTools, "btnSnapApply", "Apply Snapshot", "A", QColor(255, 208, 160));
    btnLibraryCreate = AddButton(this, tbrSnapTools, "btnLibraryCreate", "Create Library", "L+",
                                 QColor(208, 208, 208));
    btnLibraryOpen =
        AddButton(this, tbrSnapTools, "btnLibraryOpen", "Open Library", "L", QColor(208, 208, 208));
    AddSeparator(this, tbrSnapTools);
    btnSnapCreate = AddButton(this, tbrSnapTools, "btnSnapCreate", "Create Snapshot", "C",
                              QColor(255, 208, 160));
    btnSnapPara = AddButton(this, tbrSnapTools, "btnSnapPara", "Add Parameters to Snapshot", "$",
                            QColor(255, 208, 160));

    tbrPermsCtrl = new TToolbar97(this, this);
    tbrPermsCtrl->setObjectName("tbrPermsCtrl");
    tbrPermsCtrl->SetCaption("Permissions Control");
    tbrPermsCtrl->SetDockedTo(dckAppWarden);
    btnSet = AddButton(this, tbrPermsCtrl, "btnSet", "Set Permission", "X", Qt::white);
    btnUnset = AddButton(this, tbrPermsCtrl, "btnUnset", "Unset Permission", " ", Qt::white);
    btnUndo = AddButton(this, tbrPermsCtrl, "btnUndo", "Undo", "<", QColor(255, 255, 255));
    {
        // Two glyphs side by side: enabled, then disabled.
        QPixmap both(2 * kGlyph, kGlyph);
        both.fill(Qt::transparent);
        QPainter p(&both);
        const QPixmap on = MakeGlyph("<", Qt::white);
        p.drawPixmap(0, 0, on);
        p.drawPixmap(kGlyph, 0, Greyed(on));
        p.end();
        btnUndo->SetGlyph(both);
        btnUndo->SetNumGlyphs(2);
    }
    btnUndo->setEnabled(false);
    AddSeparator(this, tbrPermsCtrl);
    btnDelPerm = AddButton(this, tbrPermsCtrl, "btnDelPerm", "Delete Permission", "-",
                           QColor(255, 160, 160));
    btnAddPerm =
        AddButton(this, tbrPermsCtrl, "btnAddPerm", "Add Permission", "+", QColor(160, 255, 160));
    AddSeparator(this, tbrPermsCtrl);

    btnAcctView->OnClick = [this] { AcctViewClick(); };
    btnFileView->OnClick = [this] { ChangeViewClick(); };
    btnExtSort->OnClick = [this] { btnSortClick(btnExtSort); };
    btnAlphaSort->OnClick = [this] { btnSortClick(btnAlphaSort); };
    btnRefresh->OnClick = [this] { btnRefreshClick(); };
    btnTipsToggle->OnClick = [this] { mnuToolsTipsClick(); };
    btnSnapApply->OnClick = [this] { ApplySnapshot(); };
    btnLibraryCreate->OnClick = [this] { btnLibraryCreateClick(); };
    btnLibraryOpen->OnClick = [this] { btnLibraryOpenClick(); };
    btnSnapCreate->OnClick = [this] { CreateSnapshot(); };
    btnSnapPara->OnClick = [this] { btnSnapParaClick(); };
    btnSet->OnClick = [this] { AdjustPermsSetting(btnSet); };
    btnUnset->OnClick = [this] { AdjustPermsSetting(btnUnset); };
    btnUndo->OnClick = [this] { btnUndoClick(); };
    btnDelPerm->OnClick = [this] { AccntsChangeClick(btnDelPerm); };
    btnAddPerm->OnClick = [this] { AccntsChangeClick(btnAddPerm); };

    // The splitter window and its two panes.
    swdAppWarden = new TSplitterWnd(Client());
    swdAppWarden->setObjectName("swdAppWarden");
    swdAppWarden->SetThickness(3);
    swdAppWarden->SetBarStyle(sbCheckered);
    swdAppWarden->SetBevelOuter(bvNone);
    swdAppWarden->SetOrientation(swVertical);
    swdAppWarden->SetCursorHorz(crVSplit);
    swdAppWarden->SetCursorVert(crHSplit);
    // The splitter's own cursor is what its bar shows; the panes keep theirs.
    swdAppWarden->SetControlCursor(crHSplit);
    SetAlign(swdAppWarden, alClient);
    panShell = new TPane(Client());
    panShell->setObjectName("panShell");
    panShell->SetPaneSize(308);
    panInfo = new TPane(Client());
    panInfo->setObjectName("panInfo");
    panInfo->SetPaneSize(469);
    panShell->SetSplitterWnd(swdAppWarden);
    panInfo->SetSplitterWnd(swdAppWarden);

    pnlShellHeading = Heading(panShell, "pnlShellHeading", "NTFS File Systems");
    treShell = new TDirTree(panShell);
    treShell->setObjectName("treShell");
    treShell->ReadOnStart = true;
    treShell->SetDirType(tDirType{dtAll});
    treShell->SetAllowNetwork(true);
    treShell->SetHideSelection(false);
    treShell->setFrameShape(QFrame::NoFrame);
    SetAlign(treShell, alClient);
    treShell->OnAddDir = [this](const std::string& path, bool& add) { treShellAddDir(path, add); };
    treShell->OnChange = [this](TTreeNode* node) { treShellChange(node); };

    pnlApplyMode = new TPanel(panInfo);
    pnlApplyMode->setObjectName("pnlApplyMode");
    pnlApplyMode->SetBevelOuter(bvNone);
    pnlApplyMode->resize(193, pnlApplyMode->height());
    SetAlign(pnlApplyMode, alRight);
    pnlSpacer = new TPanel(panInfo);
    pnlSpacer->setObjectName("pnlSpacer");
    pnlSpacer->SetBevelOuter(bvNone);
    pnlSpacer->resize(4, pnlSpacer->height());
    SetAlign(pnlSpacer, alRight);
    pnlItems = new TPanel(panInfo);
    pnlItems->setObjectName("pnlItems");
    pnlItems->SetBevelOuter(bvNone);
    SetAlign(pnlItems, alClient);
    pnlItemsHeading = Heading(pnlItems, "pnlItemsHeading", "Items");
    treItems = new TScrollTreeView(pnlItems);
    treItems->setObjectName("treItems");
    treItems->SetReadOnly(true);
    treItems->SetIndent(19);
    treItems->SetImages(imgItemIcons.get());
    treItems->setFrameShape(QFrame::NoFrame);
    treItems->setItemDelegate(new GridPitchDelegate(treItems));
    SetAlign(treItems, alClient);
    treItems->OnExpanding = [this](TTreeNode* node, bool& allow) {
        treItemsExpanding(node, allow);
    };
    treItems->OnExpanded = [this](TTreeNode* node) { treItemsExpanded(node); };
    treItems->OnCollapsed = [this](TTreeNode* node) { treItemsCollapsed(node); };
    treItems->OnMouseDown = [this](TMouseButton b, TShiftState s, int x, int y) {
        treItemsMouseDown(b, s, x, y);
    };
    treItems->OnKeyUp = [this](int& key, TShiftState s) { treItemsKeyUp(key, s); };
    treItems->OnScroll = [this](TScrollTreeView*, int, int&) { treItemsScroll(); };
    // A press starts with no expansion pending: the tree's own handling of this press sets it
    // when the press lands on an expand button, so only such a press is kept from applying the
    // mode, and no earlier expansion by keys or by a double click holds the next click back.
    treItems->viewport()->installEventFilter(
        new PressWatch(treItems, [this] { FTreeEventPending = false; }));

    stgPerms = new TStringGridBlk(pnlApplyMode);
    stgPerms->setObjectName("stgPerms");
    stgPerms->SetColCount(9);
    stgPerms->SetDefaultColWidth(23);
    stgPerms->SetDefaultRowHeight(15);
    stgPerms->SetRowCount(2);
    stgPerms->SetFixedRows(1);
    stgPerms->SetFixedCols(1);
    stgPerms->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine |
                         goRangeSelect | goDrawFocusSelected);
    SetAlign(stgPerms, alClient);
    stgPerms->OnDrawCell = [this](int c, int r, const QRect& rect, TGridDrawState st) {
        stgPermsDrawCell(c, r, rect, st);
    };
    stgPerms->OnDblClick = [this] { stgPermsDblClick(); };
    stgPerms->OnMouseDown = [this](TMouseButton b, TShiftState s, int x, int y) {
        stgPermsMouseDown(b, s, x, y);
    };
    stgPerms->OnMouseMove = [this](TShiftState s, int x, int y) { stgPermsMouseMove(s, x, y); };

    lblNames = new TLabel(pnlApplyMode);
    lblNames->setObjectName("lblNames");
    lblNames->SetCaption("Accounts being ");
    lblNames->move(40, 8);
    imgMode = new TImage(pnlApplyMode);
    imgMode->setObjectName("imgMode");
    imgMode->setGeometry(4, 4, 32, 32);
    lbxNames = new TListBoxTabs(pnlApplyMode);
    lbxNames->setObjectName("lbxNames");
    lbxNames->SetSorted(true);
    lbxNames->setGeometry(0, 40, 193, 100);
    pnlModeButtons = new TPanel(pnlApplyMode);
    pnlModeButtons->setObjectName("pnlModeButtons");
    pnlModeButtons->SetBevelOuter(bvNone);
    pnlModeButtons->setGeometry(0, 140, 193, 84);
    lblPerms = new TLabel(pnlModeButtons);
    lblPerms->setObjectName("lblPerms");
    lblPerms->SetCaption("Permissions :");
    lblPerms->move(6, 8);
    edtPerms = new TEdit(pnlModeButtons);
    edtPerms->setObjectName("edtPerms");
    edtPerms->SetReadOnly(true);
    // The edit starts where the label's text ends, whatever the font makes of it, and keeps
    // its right edge in line with the Help button.
    const int perms_left = std::max(80, lblPerms->x() + lblPerms->width() + 4);
    edtPerms->setGeometry(perms_left, 4, std::max(40, 182 - perms_left), 22);
    btnEndMode = new TButton(pnlModeButtons);
    btnEndMode->setObjectName("btnEndMode");
    btnEndMode->SetCaption("End ");
    btnEndMode->setGeometry(6, 34, 84, 25);
    btnEndMode->OnClick = [this] { btnEndModeClick(); };
    btnHelp = new TButton(pnlModeButtons);
    btnHelp->setObjectName("btnHelp");
    btnHelp->SetCaption("Help");
    btnHelp->setGeometry(98, 34, 84, 25);
    btnHelp->OnClick = [this] { btnHelpClick(); };
    for (QWidget* w : {static_cast<QWidget*>(lblNames), static_cast<QWidget*>(imgMode),
                       static_cast<QWidget*>(lbxNames), static_cast<QWidget*>(pnlModeButtons)})
        w->hide();
    pnlApplyMode->OnResize = [this] { pnlApplyModeResize(); };
    pnlItems->OnResize = [this] { pnlItemsResize(); };
}

void TfrmAppWarden::BuildMenus() {
    auto item = [this](TMenuItem* parent, const char* name, const char* caption,
                       std::function<void(TMenuItem*)> click) {
        auto* it = new TMenuItem(this);
        it->SetName(name);
        it->SetCaption(caption);
        if (click) it->OnClick = std::move(click);
        parent->Add(it);
        return it;
    };
    mnuAppWarden = new TMainMenu(this);
    TMenuItem* root = mnuAppWarden->Items();
    mnuView = item(root, "mnuView", "&View", nullptr);
    mnuView->SetGroupIndex(1);
    mnuView->SetVisible(false);
    item(mnuView, "mnuViewFile", "File", [this](TMenuItem*) { ChangeViewClick(); });
    item(mnuView, "mnuViewUser", "User", [this](TMenuItem*) { AcctViewClick(); });
    mnuSnapshots = item(root, "mnuSnapshots", "&Snapshots", nullptr);
    mnuSnapshots->SetGroupIndex(3);
    item(mnuSnapshots, "mnuSnapCreate", "&Create Snapshot",
         [this](TMenuItem*) { CreateSnapshot(); });
    item(mnuSnapshots, "mnuSnapApply", "&Apply Snapshot", [this](TMenuItem*) { ApplySnapshot(); });
    item(mnuSnapshots, "mnuSnapSep", "-", nullptr);
    item(mnuSnapshots, "mnuLibraryCreate", "Create &Library",
         [this](TMenuItem*) { btnLibraryCreateClick(); });
    item(mnuSnapshots, "mnuLibraryOpen", "&Open Library",
         [this](TMenuItem*) { btnLibraryOpenClick(); });
    mnuTools = item(root, "mnuTools", "&Tools", nullptr);
    mnuTools->SetGroupIndex(4);
    mnuToolsTips = item(mnuTools, "mnuToolsTips", "&Tips in Permission View",
                        [this](TMenuItem*) { mnuToolsTipsClick(); });
    mnuToolsTips->SetChecked(true);
    mnuHelp = item(root, "mnuHelp", "&Help", nullptr);
    mnuHelp->SetGroupIndex(9);
    item(mnuHelp, "mnuHelpContents", "&Contents", [this](TMenuItem*) { mnuHelpContentsClick(); });
    mnuHelpKeyword = item(mnuHelp, "mnuHelpKeyword", "Keyword Search",
                          [this](TMenuItem*) { mnuHelpKeywordClick(); });
    mnuHelpKeyword->SetVisible(false);
    mnuHelpSearch = item(mnuHelp, "mnuHelpSearch", "&Search for Help On..",
                         [this](TMenuItem*) { mnuHelpSearchClick(); });
    mnuHelpSearch->SetVisible(false);
    item(mnuHelp, "mnuHelpSep", "-", nullptr);
    item(mnuHelp, "mnuHelpAbout", "&About...", [this](TMenuItem*) { mnuHelpAboutClick(); });

    popGrid = new TPopupMenu(this);
    popGrid->setObjectName("popGrid");
    TMenuItem* set_item = item(popGrid->Items(), "mnuPopSet", "Set Permissions...", nullptr);
    set_item->OnClick = [this](TMenuItem* s) { AdjustPermsSetting(s); };
    TMenuItem* unset_item = item(popGrid->Items(), "mnuPopUnset", "Unset Permissions...", nullptr);
    unset_item->OnClick = [this](TMenuItem* s) { AdjustPermsSetting(s); };
    popShell = new TPopupMenu(this);
    popShell->setObjectName("popShell");
    item(popShell->Items(), "mnuPopSnapCreate", "&Create Snapshot",
         [this](TMenuItem*) { CreateSnapshot(); });
    item(popShell->Items(), "mnuPopSnapApply", "&Apply Snapshot",
         [this](TMenuItem*) { ApplySnapshot(); });
    popItems = new TPopupMenu(this);
    popItems->setObjectName("popItems");
    item(popItems->Items(), "mnuPopAdd", "&Add Accounts", [this](TMenuItem*) { mnuPopAddClick(); });
    item(popItems->Items(), "mnuPopDelete", "&Delete Account",
         [this](TMenuItem*) { mnuPopDeleteClick(); });
    SetControlPopupMenu(stgPerms, popGrid);
    SetControlPopupMenu(treShell, popShell);
    SetControlPopupMenu(treItems, popItems);

    dlgOpen = new TOpenDialog(this);
    dlgSave = new TSaveDialog(this);
    dlgSave->SetOptions(ofOverwritePrompt | ofHideReadOnly);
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
