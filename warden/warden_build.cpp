// The Warden window built in code: its toolbars and their glyphs, the splitter with the directory
// tree, the item tree and the permissions grid, the accounts mode's panel, the menus and the
// popup menus, each control tied to the handler it calls.
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <algorithm>
#include <functional>
#include <utility>

#include "vcl/com_ctrls.h"
#include "vcl/menus.h"
#include "warden/warden.h"

namespace {

constexpr int kGlyph = 16;
// A grid row of the default height 15 with its line below it.
constexpr int kGridPitch = 16;

// A toolbar glyph: a small framed picture with a short sign, so that every button can be told
// apart at a glance.
QPixmap MakeGlyph(const char* sign, QColor colour) {
    // The pixmap starts out transparent, so whatever lies outside the frame lets the toolbar show
    // through.
    QPixmap pixmap(kGlyph, kGlyph);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(64, 64, 64));
    p.setBrush(colour);
    // The outline adds a pixel to the given size, so 13 covers pixels 1 to 14 and leaves a margin
    // of one pixel on each side of the 16.
    p.drawRect(1, 1, kGlyph - 3, kGlyph - 3);
    QFont font = p.font();
    // Sized in pixels and not points, so the sign fits its frame at any screen resolution.
    font.setPixelSize(9);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRect(1, 1, kGlyph - 2, kGlyph - 2), Qt::AlignCenter, QString::fromUtf8(sign));
    return pixmap;
}

// A greyed copy, the second glyph of a button that has one for its disabled state.
QPixmap Greyed(const QPixmap& glyph) {
    // This format keeps colour and alpha apart, so each pixel can be read and written without
    // scaling by its alpha.
    QImage image = glyph.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            QColor c = image.pixelColor(x, y);
            // Squeezes the grey into the lighter half of the range: black becomes 128 and white
            // 128 + 127 = 255. The alpha is kept, so the transparent margin stays transparent.
            const int g = 128 + qGray(c.rgb()) / 2;
            image.setPixelColor(x, y, QColor(g, g, g, c.alpha()));
        }
    return QPixmap::fromImage(image);
}

// Item-tree lines as tall as grid rows with their line, so that each row stands beside its line.
class GridPitchDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // The width is still the base class's; just the height is fixed, whatever the font or icon
        // would ask for.
        size.setHeight(kGridPitch);
        return size;
    }
};

// Calls its function at every mouse press on the watched widget, before the widget handles it.
class PressWatch final : public QObject {
  public:
    // The parent owns the watch, so it goes when the watched tree goes.
    PressWatch(QObject* parent, std::function<void()> on_press)
        : QObject(parent), on_press_(std::move(on_press)) {}
    // Returning false passes the event on, so the widget handles the press as usual. The second
    // press of a double click arrives as a different event type and does not trigger the call.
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
    // The folder is painted first so that the shield, drawn last, covers part of it.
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

// Makes a button with a drawn glyph and a visible hint and puts it on the bar. The caller ties the
// click handler later, so a button made here does nothing until then.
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

// No pointer is returned or kept; the form is passed as the separator's owner.
void AddSeparator(TfrmAppWarden* form, TToolbar97* bar) {
    auto* sep = new TToolbarSep97(form);
    sep->SetToolbar(bar);
}

// Makes a title strip along the top of parent. Its height has to equal the grid's title row, or
// each tree line would stand beside the wrong part of its grid row.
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

// Builds the controls and their handlers; FormCreate does the loading. The order matters:
// BuildLayout takes pictures from both image lists, so they are made first, and BuildMenus
// attaches popup menus to the grid and the trees, so it follows BuildLayout.
TfrmAppWarden::TfrmAppWarden() {
    // Comes first so that the pictures are registered before anything looks one up by name.
    InitWardenResources();
    setObjectName("frmAppWarden");
    SetCaption("frmAppWarden");
    // The control comes first: without it the window has no purpose, and an unregistered control
    // must stop the window's creation before anything else is made.
    accPermsCtrl = std::make_unique<TAccessList>();
    // Kept as a member because BuildLayout uses the same picture again for imgApp.
    app_icon_ = ModuleIcon();
    setWindowIcon(QIcon(app_icon_));
    imgItemIcons = std::make_unique<TImageList>(16, 16);
    imgTipsState = std::make_unique<TImageList>(18, 18);
    // Picture 0 is the coloured one for tips switched on and picture 1 the greyed one. They are
    // added in this order because the list is read by index.
    imgTipsState->Add(MakeGlyph("?", QColor(255, 255, 160)).scaled(18, 18));
    imgTipsState->Add(Greyed(MakeGlyph("?", QColor(255, 255, 160))).scaled(18, 18));
    BuildLayout();
    BuildMenus();
    // 777 is the sum of the two pane sizes set in BuildLayout, 308 + 469; changing one of them
    // means changing this too.
    resize(777 + 8, 520);
}

// Creates containers before their contents: the dock before the toolbars, the splitter before its
// panes, the panes before the trees and the grid.
void TfrmAppWarden::BuildLayout() {
    dckAppWarden = new TDock97(this, dpTop);
    imgApp = new TImage(Client());
    imgApp->setObjectName("imgApp");
    imgApp->resize(32, 32);
    imgApp->SetIcon(QIcon(app_icon_));
    // Not meant to be seen in the window: it holds the picture that GetAppBitmap hands out.
    imgApp->hide();

    tbrAppWarden = new TToolbar97(this, this);
    tbrAppWarden->setObjectName("tbrAppWarden");
    tbrAppWarden->SetCaption("BKW Views");
    tbrAppWarden->SetDockedTo(dckAppWarden);
    btnAcctView = AddButton(this, tbrAppWarden, "btnAcctView", "Account View", "U", Qt::cyan);
    // Both view buttons are made and tied to handlers but start hidden, like the View menu in
    // BuildMenus.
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
    // Replaces the glyph AddButton drew with picture 0 of the tips list, which agrees with the
    // menu item that BuildMenus checks at the start.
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
        // The strip is 32 by 16; the count of 2 set below tells the button to cut it into two
        // pictures of 16, the second for the disabled state.
        both.fill(Qt::transparent);
        QPainter p(&both);
        const QPixmap on = MakeGlyph("<", Qt::white);
        p.drawPixmap(0, 0, on);
        p.drawPixmap(kGlyph, 0, Greyed(on));
        // Painting has to end before the pixmap is handed over, since a pixmap must not be copied
        // while a painter is still active on it.
        p.end();
        btnUndo->SetGlyph(both);
        btnUndo->SetNumGlyphs(2);
    }
    // A new window has no change to take back yet.
    btnUndo->setEnabled(false);
    AddSeparator(this, tbrPermsCtrl);
    btnDelPerm = AddButton(this, tbrPermsCtrl, "btnDelPerm", "Delete Permission", "-",
                           QColor(255, 160, 160));
    btnAddPerm =
        AddButton(this, tbrPermsCtrl, "btnAddPerm", "Add Permission", "+", QColor(160, 255, 160));
    AddSeparator(this, tbrPermsCtrl);

    btnAcctView->OnClick = [this] { AcctViewClick(); };
    btnFileView->OnClick = [this] { ChangeViewClick(); };
    // The two sort buttons share a handler, which learns from the button passed in which order was
    // asked for.
    btnExtSort->OnClick = [this] { btnSortClick(btnExtSort); };
    btnAlphaSort->OnClick = [this] { btnSortClick(btnAlphaSort); };
    btnRefresh->OnClick = [this] { btnRefreshClick(); };
    // The same handler as the Tools menu item, so the button and the menu switch one setting.
    btnTipsToggle->OnClick = [this] { mnuToolsTipsClick(); };
    btnSnapApply->OnClick = [this] { ApplySnapshot(); };
    btnLibraryCreate->OnClick = [this] { btnLibraryCreateClick(); };
    btnLibraryOpen->OnClick = [this] { btnLibraryOpenClick(); };
    btnSnapCreate->OnClick = [this] { CreateSnapshot(); };
    btnSnapPara->OnClick = [this] { btnSnapParaClick(); };
    // Set and unset run through one method and differ by the button passed; the grid's popup menu
    // calls it in the same way.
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
    // The starting size only: AttachApp sets this pane to 200 once the splitter sits in the main
    // form.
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
    // Keeps the chosen directory marked while the focus is in the item tree or the grid.
    treShell->SetHideSelection(false);
    treShell->setFrameShape(QFrame::NoFrame);
    SetAlign(treShell, alClient);
    // The flag is passed by reference, so the handler decides whether a path enters the tree. It
    // has to be tied before FormCreate makes the tree's window, because that is when the drives
    // are read.
    treShell->OnAddDir = [this](const std::string& path, bool& add) { treShellAddDir(path, add); };
    treShell->OnChange = [this](TTreeNode* node) { treShellChange(node); };

    pnlApplyMode = new TPanel(panInfo);
    pnlApplyMode->setObjectName("pnlApplyMode");
    pnlApplyMode->SetBevelOuter(bvNone);
    // This panel and the spacer sit at the right, and pnlItems takes the rest: at the starting
    // pane size, 469 - 193 - 4 = 272.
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
    // Stands level with the grid's title row, so the first tree line below it meets the grid's
    // first data row.
    pnlItemsHeading = Heading(pnlItems, "pnlItemsHeading", "Items");
    treItems = new TScrollTreeView(pnlItems);
    treItems->setObjectName("treItems");
    treItems->SetReadOnly(true);
    treItems->SetIndent(19);
    // The tree borrows the list; the form's unique_ptr stays the owner, so the list must outlive
    // the tree's use of it.
    treItems->SetImages(imgItemIcons.get());
    treItems->setFrameShape(QFrame::NoFrame);
    // A Qt view does not take ownership of its delegate, so the tree is made its parent to have it
    // deleted along with the tree.
    treItems->setItemDelegate(new GridPitchDelegate(treItems));
    SetAlign(treItems, alClient);
    // The flag is a reference through which the handler can stop the expansion.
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
    // One hidden key column, which FormCreate sets to width 0, and eight visible ones. Eight times
    // 23 plus a line of one pixel is 192, which just fits the panel's 193.
    stgPerms->SetColCount(9);
    stgPerms->SetDefaultColWidth(23);
    // With the line below it this makes the 16 of kGridPitch. Change both together, or the grid
    // rows drift away from the tree lines.
    stgPerms->SetDefaultRowHeight(15);
    // A title row and one data row. The counts are set before the fixed ones because a grid needs
    // at least one row and one column that are not fixed.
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
    // Begins where the name list ends, 40 + 100 = 140, and has the same width of 193.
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
    // The right edge is meant to be 182, where the Help button ends (98 + 84). A label 70 wide
    // puts the left edge at 6 + 70 + 4 = 80 and makes the edit 102 wide; one of 100 gives 110 and
    // 72. The minimum of 40 takes over once the left edge passes 142, and the edit then reaches
    // beyond 182.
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
    // The accounts mode's controls start hidden, leaving the panel to the grid. The permissions
    // label, its edit and both buttons need no entry here because they lie in pnlModeButtons. The
    // casts give the list a single element type, which the loop needs.
    for (QWidget* w : {static_cast<QWidget*>(lblNames), static_cast<QWidget*>(imgMode),
                       static_cast<QWidget*>(lbxNames), static_cast<QWidget*>(pnlModeButtons)})
        w->hide();
    // Tied last, so the resizing done while building calls neither handler before the controls
    // exist.
    pnlApplyMode->OnResize = [this] { pnlApplyModeResize(); };
    pnlItems->OnResize = [this] { pnlItemsResize(); };
}

// Needs the grid and both trees from BuildLayout, to which the popup menus are attached near the
// end.
void TfrmAppWarden::BuildMenus() {
    // Adds the new item to its parent at once, so the order of the calls is the order in the menu.
    // A null click leaves the item without a handler, as for submenus and separators.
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
    // The group index decides where a top-level menu lands when MergeAppMenu merges this menu into
    // the main form's. Keep the numbers rising from left to right: 1, 3, 4, 9.
    mnuView->SetGroupIndex(1);
    mnuView->SetVisible(false);
    item(mnuView, "mnuViewFile", "File", [this](TMenuItem*) { ChangeViewClick(); });
    item(mnuView, "mnuViewUser", "User", [this](TMenuItem*) { AcctViewClick(); });
    mnuSnapshots = item(root, "mnuSnapshots", "&Snapshots", nullptr);
    mnuSnapshots->SetGroupIndex(3);
    item(mnuSnapshots, "mnuSnapCreate", "&Create Snapshot",
         [this](TMenuItem*) { CreateSnapshot(); });
    item(mnuSnapshots, "mnuSnapApply", "&Apply Snapshot", [this](TMenuItem*) { ApplySnapshot(); });
    // A caption of a single dash makes a separator line.
    item(mnuSnapshots, "mnuSnapSep", "-", nullptr);
    item(mnuSnapshots, "mnuLibraryCreate", "Create &Library",
         [this](TMenuItem*) { btnLibraryCreateClick(); });
    item(mnuSnapshots, "mnuLibraryOpen", "&Open Library",
         [this](TMenuItem*) { btnLibraryOpenClick(); });
    mnuTools = item(root, "mnuTools", "&Tools", nullptr);
    mnuTools->SetGroupIndex(4);
    // Kept as a member because TipsOn reads the setting from this item's check mark; there is no
    // separate flag for it.
    mnuToolsTips = item(mnuTools, "mnuToolsTips", "&Tips in Permission View",
                        [this](TMenuItem*) { mnuToolsTipsClick(); });
    mnuToolsTips->SetChecked(true);
    mnuHelp = item(root, "mnuHelp", "&Help", nullptr);
    mnuHelp->SetGroupIndex(9);
    item(mnuHelp, "mnuHelpContents", "&Contents", [this](TMenuItem*) { mnuHelpContentsClick(); });
    mnuHelpKeyword = item(mnuHelp, "mnuHelpKeyword", "Keyword Search",
                          [this](TMenuItem*) { mnuHelpKeywordClick(); });
    // Hidden from the start although its handler is tied, as is the search item below.
    mnuHelpKeyword->SetVisible(false);
    mnuHelpSearch = item(mnuHelp, "mnuHelpSearch", "&Search for Help On..",
                         [this](TMenuItem*) { mnuHelpSearchClick(); });
    mnuHelpSearch->SetVisible(false);
    item(mnuHelp, "mnuHelpSep", "-", nullptr);
    item(mnuHelp, "mnuHelpAbout", "&About...", [this](TMenuItem*) { mnuHelpAboutClick(); });

    popGrid = new TPopupMenu(this);
    popGrid->setObjectName("popGrid");
    TMenuItem* set_item = item(popGrid->Items(), "mnuPopSet", "Set Permissions...", nullptr);
    // The item itself is passed on, since AdjustPermsSetting tells setting from unsetting by its
    // sender.
    set_item->OnClick = [this](TMenuItem* s) { AdjustPermsSetting(s); };
    TMenuItem* unset_item = item(popGrid->Items(), "mnuPopUnset", "Unset Permissions...", nullptr);
    unset_item->OnClick = [this](TMenuItem* s) { AdjustPermsSetting(s); };
    popShell = new TPopupMenu(this);
    popShell->setObjectName("popShell");
    // Both entries call the same methods as the Snapshots menu and the toolbar, so a change there
    // takes effect in all three places.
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
    // The dialog itself asks before an existing file is replaced, so code that uses its result
    // does not have to ask again.
    dlgSave->SetOptions(ofOverwritePrompt | ofHideReadOnly);
}
