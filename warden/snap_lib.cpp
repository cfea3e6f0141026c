/*
 * Runs a modal window over one snapshot library: it lists the snapshots, adds and deletes them,
 * and edits the comment of the library or of single snapshots. Execute loads the file into
 * library_, which holds the data, while the list view is a copy of its rows that FillList rebuilds
 * after an addition or deletion. Menu items, popup items and toolbar buttons lead to the same few
 * handlers. The handlers find a snapshot by its caption, and filling_ keeps change events during a
 * rebuild from recomputing the status bar.
 */
#include "warden/snap_lib.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

#include "rtl/sysutils.h"
#include "toolbar97/toolbar97.h"
#include "warden/ask.h"

TfrmLibrary* frmLibrary = nullptr;

namespace {

// Room beside a column heading's text for the header's own padding.
constexpr int kHeadingMargin = 16;

// A page with a folded corner; a snapshot with parameters carries a mark in its corner.
QPixmap SnapshotPicture(int size, bool with_params) {
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    const int m = size / 8;
    const int fold = size / 4;
    QPolygon page;
    page << QPoint(m, 0) << QPoint(size - m - fold, 0) << QPoint(size - m - 1, fold)
         << QPoint(size - m - 1, size - 1) << QPoint(m, size - 1);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawPolygon(page);
    p.setPen(QColor(0, 0, 128));
    // The step is size / 6 but at least 2: below size 6 the division gives 0, and the loop would
    // not end. Size 16 draws lines at y = 6, 8, 10 and 12; size 32 at 12, 17, 22 and 27.
    for (int y = fold + m; y < size - m; y += std::max(2, size / 6))
        p.drawLine(2 * m, y, size - 3 * m, y);
    if (with_params) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(192, 0, 0));
        p.drawEllipse(QRect(size / 2, size / 2, size / 2 - 1, size / 2 - 1));
    }
    return picture;
}

TMenuItem* Item(QObject* owner, TMenuItem* parent, const char* name, const char* caption) {
    auto* item = new TMenuItem(owner);
    item->SetName(name);
    item->SetCaption(caption);
    parent->Add(item);
    return item;
}

TToolbarButton97* ToolButton(QObject* owner, TToolbar97* bar, const char* name, const char* hint,
                             const QPixmap& glyph) {
    auto* button = new TToolbarButton97(owner);
    button->setObjectName(name);
    button->SetHint(hint);
    button->SetShowHint(true);
    button->SetGlyph(glyph);
    button->SetToolbar(bar);
    return button;
}

QPixmap Glyph(const char* text) {
    QPixmap glyph(16, 16);
    glyph.fill(Qt::transparent);
    QPainter p(&glyph);
    QFont font = p.font();
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, text);
    return glyph;
}

}  // namespace

TfrmLibrary::TfrmLibrary() {
    setObjectName("frmLibrary");
    SetCaption("Library");
    SetPosition(poScreenCenter);
    SetBorderIcons(biSystemMenu);
    QWidget* client = Client();

    // Both lists must hold the pictures in the same order, plain at index 0 and marked at index 1,
    // because FillList gives each item a single index that serves the small and the large list
    // alike.
    imgSmall = std::make_unique<TImageList>(16, 16);
    imgSmall->Add(SnapshotPicture(16, false));
    imgSmall->Add(SnapshotPicture(16, true));
    imgLarge = std::make_unique<TImageList>(32, 32);
    imgLarge->Add(SnapshotPicture(32, false));
    imgLarge->Add(SnapshotPicture(32, true));

    mnuLibrary = new TMainMenu(this);
    mnuLibrary->setObjectName("mnuLibrary");
    TMenuItem* root = mnuLibrary->Items();
    mnuFile = Item(this, root, "mnuFile", "&File");
    mnuFileAdd = Item(this, mnuFile, "mnuFileAdd", "&Add Snapshot");
    mnuFileDelete = Item(this, mnuFile, "mnuFileDelete", "&Delete Snapshot");
    mnuFileSep = Item(this, mnuFile, "mnuFileSep", "-");
    mnuFileExit = Item(this, mnuFile, "mnuFileExit", "&Exit");
    mnuEdit = Item(this, root, "mnuEdit", "&Edit");
    mnuEditLib = Item(this, mnuEdit, "mnuEditLib", "&Library Comment");
    mnuEditSnap = Item(this, mnuEdit, "mnuEditSnap", "&Snapshot Comment");
    mnuView = Item(this, root, "mnuView", "&View");
    mnuViewIcons = Item(this, mnuView, "mnuViewIcons", "&Icons");
    mnuViewDetails = Item(this, mnuView, "mnuViewDetails", "&Details");
    for (TMenuItem* item : {mnuViewIcons, mnuViewDetails}) {
        item->SetRadioItem(true);
        item->SetGroupIndex(1);
    }
    // The initial view is set in three places that must agree: this check mark, the pressed
    // btnIcons and the vsIcon style of the list.
    mnuViewIcons->SetChecked(true);
    mnuHelp = Item(this, root, "mnuHelp", "&Help");
    mnuHelpLib = Item(this, mnuHelp, "mnuHelpLib", "&Help on Libraries");

    popLibrary = new TPopupMenu(this);
    popLibrary->setObjectName("popLibrary");
    popAdd = Item(this, popLibrary->Items(), "popAdd", "&Add Snapshot");
    popDelete = Item(this, popLibrary->Items(), "popDelete", "&Delete Snapshot");
    popSep = Item(this, popLibrary->Items(), "popSep", "-");
    popComment = Item(this, popLibrary->Items(), "popComment", "&Snapshot Comment");

    dckTop = new TDock97(this, dpTop);
    dckTop->setObjectName("dckTop");
    dckTop->SetBoundLines(true);
    Dock971 = new TDock97(this, dpLeft);
    Dock971->setObjectName("Dock971");
    Dock972 = new TDock97(this, dpRight);
    Dock972->setObjectName("Dock972");
    Dock973 = new TDock97(this, dpBottom);
    Dock973->setObjectName("Dock973");
    tbrLibrary = new TToolbar97(this, this);
    tbrLibrary->SetName("tbrLibrary");
    tbrLibrary->SetCaption("Library Tools");
    tbrLibrary->SetCloseButton(false);
    tbrLibrary->SetDockedTo(dckTop);
    btnSnapAdd = ToolButton(this, tbrLibrary, "btnSnapAdd", "Add Snapshot to Library", Glyph("+"));
    btnSnapDel =
        ToolButton(this, tbrLibrary, "btnSnapDel", "Delete Snapshot to Library", Glyph("-"));
    tbsLib1 = new TToolbarSep97(this);
    tbsLib1->setObjectName("tbsLib1");
    tbsLib1->SetToolbar(tbrLibrary);
    btnCommLib = ToolButton(this, tbrLibrary, "btnCommLib", "Library Comment", Glyph("L"));
    btnCommSnap = ToolButton(this, tbrLibrary, "btnCommSnap", "Snapshot Comment", Glyph("S"));
    tbsLib2 = new TToolbarSep97(this);
    tbsLib2->setObjectName("tbsLib2");
    tbsLib2->SetToolbar(tbrLibrary);
    // The button borrows the plain picture from imgSmall, which therefore has to be filled before
    // the toolbar is built.
    btnIcons = ToolButton(this, tbrLibrary, "btnIcons", "Large Icons", imgSmall->Bitmap(0));
    btnReport = ToolButton(this, tbrLibrary, "btnReport", "Details", Glyph("="));
    btnIcons->SetGroupIndex(1);
    btnReport->SetGroupIndex(1);
    btnIcons->SetDown(true);

    pnlComment = new TPanel(client);
    pnlComment->setObjectName("pnlComment");
    pnlComment->SetBevelOuter(bvNone);
    pnlComment->resize(400, 29);
    SetAlign(pnlComment, alTop);
    lblLibComment = new TLabel(pnlComment);
    lblLibComment->setObjectName("lblLibComment");
    lblLibComment->SetCaption("Description:");
    lblLibComment->move(6, 7);
    edtLibComment = new TEdit(pnlComment);
    edtLibComment->setObjectName("edtLibComment");
    edtLibComment->setGeometry(84, 4, 320, 21);
    edtLibComment->SetReadOnly(true);
    edtLibComment->SetColor(clBtnFace);

    lvwLibrary = new TListView(client);
    lvwLibrary->setObjectName("lvwLibrary");
    SetAlign(lvwLibrary, alClient);
    // The widths are the least a column gets; a caption wider than that in the screen's font
    // widens its column, so that no heading is cut off.
    const QFontMetrics metrics(lvwLibrary->font());
    // For a heading given 65 whose text measures 70 pixels, the column becomes max(65, 70 + 16) =
    // 86 wide; a text of 40 pixels leaves it at 65.
    auto column = [&](const char* caption, int width, TAlignment alignment = taLeftJustify) {
        lvwLibrary->AddColumn(
            caption, std::max(width, metrics.horizontalAdvance(caption) + kHeadingMargin),
            alignment);
    };
    column("Snapshot File", 100);
    column("Parameters", 65, taRightJustify);
    column("Entries", 60, taRightJustify);
    column("Comment", 170);
    lvwLibrary->SetMultiSelect(true);
    // Sorting by caption means an item's position need not match its place in library_.Rows(), so
    // handlers must go by caption and not by index.
    lvwLibrary->SetSortType(stText);
    lvwLibrary->SetHideSelection(false);
    lvwLibrary->SetLargeImages(imgLarge.get());
    lvwLibrary->SetSmallImages(imgSmall.get());
    lvwLibrary->SetViewStyle(vsIcon);
    // The handler ends in UpdateStatus, which writes to sbrLibrary; that bar is created further
    // down, so no item may be put into the list before then.
    lvwLibrary->OnChange = [this](TListItem*, TItemChange) { lvwLibraryChange(); };
    SetControlPopupMenu(lvwLibrary, popLibrary);

    sbrLibrary = new TStatusBar(this);
    sbrLibrary->setObjectName("sbrLibrary");
    sbrLibrary->AddPanel(150);
    sbrLibrary->AddPanel(50);

    dlgOpen = new TOpenDialog(this);
    dlgOpen->setObjectName("dlgOpen");
    dlgOpen->SetOptions(ofPathMustExist | ofFileMustExist | ofHideReadOnly);

    for (TMenuItem* item : {mnuFileAdd, popAdd})
        item->OnClick = [this](TMenuItem*) { AddSnapshot(); };
    btnSnapAdd->OnClick = [this] { AddSnapshot(); };
    for (TMenuItem* item : {mnuFileDelete, popDelete})
        item->OnClick = [this](TMenuItem*) { DeleteSnapshot(); };
    btnSnapDel->OnClick = [this] { DeleteSnapshot(); };
    mnuFileExit->OnClick = [this](TMenuItem*) { mnuFileExitClick(); };
    mnuEditLib->OnClick = [this](TMenuItem*) { SetLibComment(); };
    btnCommLib->OnClick = [this] { SetLibComment(); };
    for (TMenuItem* item : {mnuEditSnap, popComment})
        item->OnClick = [this](TMenuItem*) { SetSnapComment(); };
    btnCommSnap->OnClick = [this] { SetSnapComment(); };
    mnuViewIcons->OnClick = [this](TMenuItem*) { ViewChange(true); };
    btnIcons->OnClick = [this] { ViewChange(true); };
    mnuViewDetails->OnClick = [this](TMenuItem*) { ViewChange(false); };
    btnReport->OnClick = [this] { ViewChange(false); };
    mnuHelpLib->OnClick = [this](TMenuItem*) { mnuHelpLibClick(); };

    resize(420, 300);
}

// The image lists belong to this form and are destroyed as its members, before the base class
// takes down the child widgets. Without this detaching the view would be left with pointers to
// freed lists.
TfrmLibrary::~TfrmLibrary() {
    // The list view draws from the image lists until it goes.
    lvwLibrary->SetLargeImages(nullptr);
    lvwLibrary->SetSmallImages(nullptr);
}

// Returns false without showing the window when the file cannot be loaded; true says only that the
// window was shown and closed again, not that anything was changed. The fields are filled before
// ShowModal, which does not return until the user is done.
bool TfrmLibrary::Execute(const std::string& FileName) {
    SetCaption("Snapshot Library - " + ExtractFileName(FileName));
    if (!library_.Load(FileName)) return false;
    edtLibComment->SetText(library_.Description());
    FillList();
    ShowModal();
    return true;
}

// Rebuilds the whole list from library_, so any selection is lost. Clearing and adding raise
// change events; filling_ mutes them, and one UpdateStatus at the end does the work of what would
// otherwise be a scan of all items per event.
void TfrmLibrary::FillList() {
    const std::vector<TLibraryRow> rows = library_.Rows();
    filling_ = true;
    lvwLibrary->Items().BeginUpdate();
    lvwLibrary->Items().Clear();
    for (const TLibraryRow& row : rows) {
        TListItem* item = lvwLibrary->Items().Add();
        item->SetCaption(row.Name);
        // The subitems follow the columns after the first: Parameters, Entries, Comment.
        // SetSnapComment relies on Comment being subitem 2.
        item->SetSubItems({row.Params, row.Entries, row.Comment});
        item->SetImageIndex(row.Image);
    }
    lvwLibrary->Items().EndUpdate();
    filling_ = false;
    UpdateStatus();
}

void TfrmLibrary::UpdateStatus() {
    std::vector<int> images;
    std::vector<bool> selected;
    for (int i = 0; i < lvwLibrary->Items().Count(); ++i) {
        TListItem* item = lvwLibrary->Items().Item(i);
        images.push_back(item->ImageIndex());
        selected.push_back(item->Selected());
    }
    std::string p0, p1;
    TLibraryEdit::StatusTexts(images, selected, p0, p1);
    sbrLibrary->Panels(0)->SetText(p0);
    sbrLibrary->Panels(1)->SetText(p1);
}

void TfrmLibrary::lvwLibraryChange() {
    if (!filling_) UpdateStatus();
}

// Does nothing when the dialog is cancelled. When library_ refuses the file, its reason is shown
// and the list stays as it is; a refill is needed only after success.
void TfrmLibrary::AddSnapshot() {
    dlgOpen->SetFilter("Snapshot Files (*.snp)|*.snp");
    dlgOpen->SetTitle("Open Snapshot ");
    if (!dlgOpen->Execute()) return;
    std::string err;
    if (!library_.AddSnapshot(dlgOpen->FileName(), err)) {
        MessageDlg(err, mtError, {mbOK}, 0);
        return;
    }
    FillList();
}

void TfrmLibrary::DeleteSnapshot() {
    const std::vector<TListItem*> selected = lvwLibrary->SelectedItems();
    if (selected.empty()) return;
    // The captions are copied out first, since FillList destroys the items that selected points
    // to.
    std::vector<std::string> names;
    for (TListItem* item : selected) names.push_back(item->Caption());
    library_.DeleteSnapshots(names);
    FillList();
}

void TfrmLibrary::mnuFileExitClick() { Close(); }

// The answer stays in frmAsk's edtQuestion, to be read right after Execute returns true. The field
// is then set from library_ and not from the answer, so it shows what the library holds.
void TfrmLibrary::SetLibComment() {
    if (!frmAsk->Execute("Setting User Details", "Enter description for library ", library_.Path(),
                         library_.Description()))
        return;
    library_.SetDescription(frmAsk->edtQuestion->Text());
    edtLibComment->SetText(library_.Description());
}

// Asks once for each selected snapshot. Cancelling skips just that one: with three selected and
// the second cancelled, the first and third can still get their comment. Only the one cell is
// rewritten, so the items and the selection survive the loop.
void TfrmLibrary::SetSnapComment() {
    for (TListItem* item : lvwLibrary->SelectedItems()) {
        const std::string name = item->Caption();
        if (!frmAsk->Execute("Setting User Details", "Enter comment for snapshot ", name,
                             library_.Comment(name)))
            continue;
        if (library_.SetComment(name, frmAsk->edtQuestion->Text()))
            item->SetSubItem(2, library_.Comment(name));
    }
}

// Called from both menu and toolbar, so it sets the button and the menu item itself; whichever was
// not clicked would otherwise show the old view.
void TfrmLibrary::ViewChange(bool Icons) {
    lvwLibrary->SetViewStyle(Icons ? vsIcon : vsReport);
    (Icons ? btnIcons : btnReport)->SetDown(true);
    (Icons ? mnuViewIcons : mnuViewDetails)->SetChecked(true);
}

void TfrmLibrary::mnuHelpLibClick() {
    Application->SetHelpFile("Brackdoc.HLP");
    Application->HelpContext(700);
}
