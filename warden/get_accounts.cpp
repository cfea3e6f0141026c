/*
 * Runs the account dialog in its three modes: adding accounts with rights, choosing a single
 * account, and picking accounts for deletion. Account rows are fetched into the hidden
 * lbxNetCallStore, which owns their records, and RefreshNameList shows the kinds ticked by
 * pointing lbxNameList at the same records. A new domain empties this cache, while a display
 * option just fetches what is lacking. FormCreate must run before the first FormShow, since it
 * sets the images, the layout measures, the permission boxes and the starting domain. The result
 * is left in FRights, FSingleName and the selected list.
 */
#include "warden/get_accounts.h"

#include <QPainter>

#include "domlist/domlist.h"
#include "engine/node_info.h"
#include "roster/roster.h"
#include "rtl/sysutils.h"
#include "warden/account_choice.h"
#include "warden/busy_cursor.h"
#include "warden/warden_link.h"

TfrmGetAccounts* frmGetAccounts = nullptr;

namespace {

constexpr int kWidth = 428;

TNodeInfo* RecordOf(const TListBox* box, int index) {
    return static_cast<TNodeInfo*>(box->Objects(index));
}

// Roster answers into a caller buffer of 256 bytes, allocated for the call and freed after it.
bool DomainServer(const std::string& domain, std::string& server) {
    std::string buffer(256, '\0');
    LPSTR p = buffer.data();
    if (GetDomainServer("", domain.c_str(), &p) != 0) return false;
    // Assigning through c_str stops at the first zero byte; the buffer itself would bring all 256
    // characters. On failure server is left untouched.
    server = buffer.c_str();
    return true;
}

bool DomainName(const std::string& server, std::string& domain) {
    std::string buffer(256, '\0');
    LPSTR p = buffer.data();
    if (GetDomainName(server.c_str(), &p) != 0) return false;
    domain = buffer.c_str();
    return true;
}

TButton* Button(QWidget* parent, const char* name, const char* caption, int x, int y, int w) {
    auto* button = new TButton(parent);
    button->setObjectName(name);
    button->SetCaption(caption);
    button->setGeometry(x, y, w, 25);
    return button;
}

TCheckBox* Box(QWidget* parent, const char* name, const char* caption, int x, int y, int w) {
    auto* box = new TCheckBox(parent);
    box->setObjectName(name);
    box->SetCaption(caption);
    box->setGeometry(x, y, w, 17);
    return box;
}

TLabel* Label(QWidget* parent, const char* name, const char* caption, int x, int y) {
    auto* label = new TLabel(parent);
    label->setObjectName(name);
    label->SetCaption(caption);
    label->move(x, y);
    return label;
}

TPanel* Panel(QWidget* parent, const char* name, int top, int height) {
    auto* panel = new TPanel(parent);
    panel->setObjectName(name);
    panel->SetBevelOuter(bvNone);
    panel->setGeometry(0, top, kWidth, height);
    return panel;
}

}  // namespace

// Builds the controls without asking the system for anything. The boxes are ticked before their
// OnClick is assigned, so no handler runs on a half-built form.
TfrmGetAccounts::TfrmGetAccounts() {
    setObjectName("frmGetAccounts");
    SetCaption("Select Accounts");
    SetPosition(poScreenCenter);
    QWidget* client = Client();

    lblDomain = Label(client, "lblDomain", "&Trusted Domains :", 8, 8);
    cboDomain = new TComboBox(client);
    cboDomain->setObjectName("cboDomain");
    cboDomain->SetStyle(csDropDownList);
    cboDomain->setGeometry(8, 24, 254, 21);
    cboDomain->OnChange = [this] { cboDomainChange(); };
    lblNames = Label(client, "lblNames", "&Names:", 8, 52);
    lbxNameList = new TListBoxTabs(client);
    lbxNameList->setObjectName("lbxNameList");
    lbxNameList->setGeometry(8, 68, 412, 150);
    lbxNameList->SetMultiSelect(true);
    lbxNameList->SetStyle(lbOwnerDrawFixed);
    lbxNameList->SetItemHeight(16);
    lbxNameList->OnDrawItem = [this](int index, const QRect& rect, TOwnerDrawState state) {
        lbxNameListDrawItem(index, rect, state);
    };
    // This box is never shown: it caches the fetched rows so that ticking a display option need
    // not ask the server again.
    lbxNetCallStore = new TListBox(client);
    lbxNetCallStore->setObjectName("lbxNetCallStore");
    lbxNetCallStore->hide();

    grpViewOpts = new TGroupBox(client);
    grpViewOpts->setObjectName("grpViewOpts");
    grpViewOpts->SetCaption("Display Options");
    grpViewOpts->setGeometry(270, 2, 150, 62);
    chkBuiltins = Box(grpViewOpts, "chkBuiltins", "Show Builtins", 8, 14, 130);
    chkBuiltins->SetChecked(true);
    chkGroups = Box(grpViewOpts, "chkGroups", "Show Groups", 8, 29, 130);
    chkGroups->SetChecked(true);
    // Users are not ticked at the start, so their list is not fetched until someone asks for it.
    chkUsers = Box(grpViewOpts, "chkUsers", "Show Users", 8, 44, 130);
    for (TCheckBox* box : {chkBuiltins, chkGroups, chkUsers})
        box->OnClick = [this] { DisplayOptsClick(); };

    pnlNames = Panel(client, "pnlNames", 222, 132);
    btnAdd = Button(pnlNames, "btnAdd", "&Add Names", 8, 4, 100);
    btnAdd->OnClick = [this] { btnAddClick(); };
    btnRemove = Button(pnlNames, "btnRemove", "&Remove Names", 114, 4, 100);
    btnRemove->OnClick = [this] { btnRemoveClick(); };
    lvwSelectList = new TListView(pnlNames);
    lvwSelectList->setObjectName("lvwSelectList");
    lvwSelectList->setGeometry(8, 34, 412, 94);
    lvwSelectList->AddColumn("Selected Names", 200);
    lvwSelectList->AddColumn("NT Domain", 180);
    lvwSelectList->SetViewStyle(vsReport);
    lvwSelectList->SetReadOnly(true);
    lvwSelectList->SetMultiSelect(true);
    lvwSelectList->SetRowSelect(true);
    lvwSelectList->OnCompare = [this](TListItem* a, TListItem* b, int data, int& compare) {
        lvwSelectListCompare(a, b, data, compare);
    };
    lvwSelectList->OnColumnClick = [this](int column) { lvwSelectListColumnClick(column); };
    lvwSelectList->SetSortType(stBoth);

    pnlPerms = Panel(client, "pnlPerms", 354, 118);
    lblTypeAccess = Label(pnlPerms, "lblTypeAccess", "&Type Of Access :", 8, 6);
    cboTypeAccess = new TComboBox(pnlPerms);
    cboTypeAccess->setObjectName("cboTypeAccess");
    cboTypeAccess->SetStyle(csDropDownList);
    for (const char* name : TypeOfAccessNames) cboTypeAccess->Add(name);
    cboTypeAccess->setGeometry(110, 2, 152, 21);
    cboTypeAccess->OnChange = [this] { cboTypeAccessChange(); };
    grpPerms = new TGroupBox(pnlPerms);
    grpPerms->setObjectName("grpPerms");
    grpPerms->SetCaption("Permissions Set");
    grpPerms->setGeometry(8, 28, 412, 86);
    bvlPerms = new TBevel(grpPerms);
    bvlPerms->setObjectName("bvlPerms");
    bvlPerms->setGeometry(8, 16, 276, 62);
    chkRead = Box(grpPerms, "chkRead", "Read", 14, 20, 120);
    chkWrite = Box(grpPerms, "chkWrite", "Write", 14, 38, 120);
    chkExecute = Box(grpPerms, "chkExecute", "Execute", 14, 56, 120);
    chkDelete = Box(grpPerms, "chkDelete", "Delete", 140, 20, 140);
    chkChange = Box(grpPerms, "chkChange", "Change Permission", 140, 38, 140);
    chkTakeOwner = Box(grpPerms, "chkTakeOwner", "Take Ownership", 140, 56, 140);
    chkAll = Box(grpPerms, "chkAll", "All", 292, 20, 50);
    chkNone = Box(grpPerms, "chkNone", "None", 348, 20, 56);
    chkRead->SetChecked(true);
    chkExecute->SetChecked(true);
    // The order is that of the bits in the rights code, so chkExecute at index 2 is bit 2, value
    // 4. Moving an entry changes the rights that a tick grants.
    const std::array<TCheckBox*, 8> boxes{chkRead,   chkWrite,     chkExecute, chkDelete,
                                          chkChange, chkTakeOwner, chkAll,     chkNone};
    for (int i = 0; i < 8; ++i) {
        // Tags start at 1, which lets FormCreate tell these boxes from others in the group.
        boxes[static_cast<std::size_t>(i)]->SetTag(i + 1);
        boxes[static_cast<std::size_t>(i)]->OnClick = [this, i] { PermsCheckClick(i + 1); };
    }
    // The box has no caption because its text needs to wrap; a separate label shows it and passes
    // its clicks on.
    chkOverwritePerm = new TCheckBox(grpPerms);
    chkOverwritePerm->setObjectName("chkOverwritePerm");
    chkOverwritePerm->setGeometry(292, 44, 17, 17);
    lblOverwritePerm =
        Label(grpPerms, "lblOverwritePerm", "Overwrite Existing Permissions", 310, 42);
    lblOverwritePerm->SetAutoSize(false);
    lblOverwritePerm->SetWordWrap(true);
    lblOverwritePerm->setGeometry(310, 38, 98, 46);
    lblOverwritePerm->OnClick = [this] { lblOverwritePermClick(); };

    pnlButtons = Panel(client, "pnlButtons", 472, 37);
    btnOk = Button(pnlButtons, "btnOk", "&OK", 182, 6, 75);
    btnOk->SetDefault(true);
    // The button asks to close the dialog with mrOk; btnOkClick can take that back when there is
    // nothing to return.
    btnOk->SetModalResult(mrOk);
    btnOk->OnClick = [this] { btnOkClick(); };
    btnCancel = Button(pnlButtons, "btnCancel", "&Cancel", 263, 6, 75);
    btnCancel->SetCancel(true);
    btnCancel->SetModalResult(mrCancel);
    btnCancel->OnClick = [this] { btnCancelClick(); };
    btnHelp = Button(pnlButtons, "btnHelp", "&Help", 344, 6, 75);
    btnHelp->OnClick = [this] { btnHelpClick(); };

    OnShow = [this] { FormShow(); };
    SetBorderStyle(bsSingle);
    SetClientWidth(kWidth);
    SetClientHeight(509);
}

TfrmGetAccounts::~TfrmGetAccounts() {
    // The images come from the link and are detached from the view before it goes.
    lvwSelectList->SetSmallImages(nullptr);
    // The records hang on the rows as plain pointers, so they are released here while both list
    // boxes still exist.
    ClearCache();
}

void TfrmGetAccounts::FormCreate() {
    IWardenLink& link = WardenLink();
    FImages = link.ItemIcons();
    lvwSelectList->SetSmallImages(FImages);
    FSortColumn = 0;
    // FormShow moves the buttons and shrinks the form for the smaller modes, so the full layout is
    // remembered here while it is intact.
    FButtonsTop = pnlButtons->y();
    FFullHeight = ClientHeight();
    // The boxes by their Tags, as they sit in the permissions group.
    for (TCheckBox* box : grpPerms->findChildren<TCheckBox*>(QString(), Qt::FindDirectChildrenOnly))
        if (box->Tag() >= 1 && box->Tag() <= 8)
            FPermBoxes[static_cast<std::size_t>(box->Tag() - 1)] = box;
    cboTypeAccess->SetItemIndex(atRead);
    // Called directly so that the boxes agree with the type just set. It writes through
    // FPermBoxes, so it must come after the loop that fills them.
    cboTypeAccessChange();
    const std::string local = link.ServerName();
    // With no server found, both fields fall back to the local server; with a server but no domain
    // name, just FDomain does. That name is also the entry PlaceLocalServer puts into the list, so
    // FormShow can select it.
    if (!DomainServer("", FServer)) {
        FServer = local;
        FDomain = local;
    } else if (!DomainName(FServer, FDomain)) {
        FDomain = local;
    }
}

void TfrmGetAccounts::ClearCache() {
    // Each record is released once, through the store. lbxNameList holds the same pointers and
    // must not release them too.
    for (int i = 0; i < lbxNetCallStore->Count(); ++i)
        if (TNodeInfo* record = RecordOf(lbxNetCallStore, i)) record->Release();
    lbxNameList->Clear();  // it shows the cache's records
    lbxNetCallStore->Clear();
}

void TfrmGetAccounts::FormShow() {
    IWardenLink& link = WardenLink();
    // Clears the rights of an earlier showing, so single mode, which never sets them, ends with 0.
    FRights = 0;
    lvwSelectList->Items().Clear();
    if (AddMode) {
        SetCaption("Select Accounts for Adding");
        lbxNameList->SetMultiSelect(true);
        pnlPerms->show();
        pnlNames->show();
        pnlButtons->move(0, FButtonsTop);
        SetClientHeight(FFullHeight);
    } else if (SingleMode) {
        SetCaption("Select Single Account");
        lbxNameList->SetMultiSelect(false);
        pnlPerms->hide();
        pnlNames->hide();
        // The buttons move up into the gap of the hidden panels. In the built layout that is y
        // 222, and the height becomes 509 - 118 - 132 = 259, just the end of the 37 pixel button
        // panel.
        pnlButtons->move(0, pnlNames->y());
        SetClientHeight(FFullHeight - pnlPerms->height() - pnlNames->height());
    } else {
        SetCaption("Select Accounts for Deleting");
        lbxNameList->SetMultiSelect(true);
        pnlPerms->hide();
        pnlNames->show();
        // Only the permissions panel is hidden here, so the buttons go to y 354 and the height to
        // 509 - 118 = 391.
        pnlButtons->move(0, pnlPerms->y());
        SetClientHeight(FFullHeight - pnlPerms->height());
    }
    {
        TBusyCursor busy;
        cboDomain->Clear();
        GetTrustedDomains("", 0, cboDomain->Handle());
        // GetTrustedDomains writes straight into the combo box by its handle, so the names are
        // read back, the local server is put in its place, and the box is filled again.
        std::vector<std::string> domains = cboDomain->Items();
        PlaceLocalServer(domains, link.ComputerName(), link.ServerName());
        cboDomain->Clear();
        for (const std::string& d : domains) cboDomain->Add(d);
        // A domain no longer in the list gives -1, which leaves the box without a selection.
        cboDomain->SetItemIndex(FindDomain(domains, FDomain));
    }
    ReloadNames();
}

void TfrmGetAccounts::cboDomainChange() {
    const std::string text = cboDomain->Text();
    // Choosing the current domain again keeps the cache and saves the calls to the server.
    if (text == FDomain) return;
    {
        TBusyCursor busy;
        FDomain = text;
        const std::string local = WardenLink().ServerName();
        if (FDomain != local) {
            // If no server answers for the domain, the accounts of the local server are listed,
            // while FDomain keeps the domain chosen.
            if (!DomainServer(FDomain, FServer)) FServer = local;
        } else {
            FServer = local;
        }
    }
    ReloadNames();
}

void TfrmGetAccounts::ReloadNames() {
    // The flags must fall together with the cache: a flag left true would keep LoadKinds from
    // filling the emptied store.
    FBuiltinsLoaded = FGroupsLoaded = FUsersLoaded = false;
    ClearCache();
    RefreshNameList();
}

void TfrmGetAccounts::DisplayOptsClick() { RefreshNameList(); }

void TfrmGetAccounts::LoadKinds() {
    IWardenLink& link = WardenLink();
    if (chkBuiltins->Checked() && !FBuiltinsLoaded) {
        // The flag is set before the fetch, so each kind is asked for once per reload, whether or
        // not the call succeeds.
        FBuiltinsLoaded = true;
        TStringList list;
        // The records go on from this temporary list into the store, and ClearCache releases them
        // there.
        link.AddBuiltins(list);
        for (int i = 0; i < list.Count(); ++i)
            lbxNetCallStore->AddObject(list.Strings(i), list.Objects(i));
    }
    if (chkGroups->Checked() && !FGroupsLoaded) {
        FGroupsLoaded = true;
        link.FillAccountList(lbxNetCallStore, FServer, true);
    }
    if (chkUsers->Checked() && !FUsersLoaded) {
        FUsersLoaded = true;
        link.FillAccountList(lbxNetCallStore, FServer, false);
    }
    // Runs after the fills, so that rows added just now are described as well.
    link.AddDescriptions(lbxNetCallStore, FServer);
    std::vector<std::string> names;
    for (int i = 0; i < lbxNetCallStore->Count(); ++i)
        names.push_back(LineName(lbxNetCallStore->Item(i)));
    // The description column starts 24 pixels after the longest name: a name 100 pixels wide puts
    // it at 124. Longest goes by byte count, and one text is measured instead of all. An empty
    // store gives -1 and leaves the old tab stop.
    const int longest = LongestIndex(names);
    if (longest >= 0)
        lbxNameList->SetTabsPix(
            {lbxNameList->TextExtent(names[static_cast<std::size_t>(longest)]) + 24});
}

void TfrmGetAccounts::RefreshNameList() {
    TBusyCursor busy;
    // The visible rows are rebuilt from the store each time; clearing them releases nothing, as
    // the store owns the records.
    lbxNameList->Clear();
    LoadKinds();
    const bool builtins = chkBuiltins->Checked();
    const bool groups = chkGroups->Checked();
    const bool users = chkUsers->Checked();
    std::vector<std::string> lines;
    for (int i = 0; i < lbxNetCallStore->Count(); ++i) {
        TNodeInfo* record = RecordOf(lbxNetCallStore, i);
        const std::string line = lbxNetCallStore->Item(i);
        // Lines of kinds not shown are counted too, so the scroll width fits everything cached.
        lines.push_back(line);
        if (record && KindShown(record->Kind, builtins, groups, users))
            lbxNameList->AddObject(line, record);
    }
    const int longest = LongestIndex(lines);
    lbxNameList->SetScrollWidth(
        longest < 0 ? 24 : lbxNameList->TextExtent(lines[static_cast<std::size_t>(longest)]) + 24);
}

void TfrmGetAccounts::lbxNameListDrawItem(int Index, const QRect& Rect, TOwnerDrawState State) {
    TNodeInfo* record = RecordOf(lbxNameList, Index);
    QPainter* canvas = lbxNameList->Canvas();
    if (!record || !canvas) return;
    const std::string line = lbxNameList->Item(Index);
    const auto tab = line.find('\t');
    // Without a tab this takes the whole line, and the description stays empty.
    const std::string name = line.substr(0, tab);
    const std::string description = tab == std::string::npos ? std::string() : line.substr(tab + 1);
    int x = Rect.left();
    int image_width = 0;
    if (FImages) {
        image_width = FImages->Width();
        canvas->drawPixmap(Rect.left() + 2, Rect.top(), FImages->Bitmap(record->Kind));
    }
    canvas->save();
    canvas->setPen(ColorToQColor((State & odSelected) ? clHighlightText : clWindowText));
    x = Rect.left() + image_width + 2;
    // Centres the text by its font measures: with height 16, ascent 11 and descent 3 the baseline
    // lies (16 + 11 - 3) / 2 = 12 below the top.
    const int baseline =
        Rect.top() +
        (Rect.height() + canvas->fontMetrics().ascent() - canvas->fontMetrics().descent()) / 2;
    // QRect's right edge is its last pixel, hence the + 1: from x 18 to right 399 there are 382
    // pixels.
    canvas->setClipRect(QRect(x, Rect.top(), Rect.right() - x + 1, Rect.height()));
    canvas->drawText(x + 2, baseline, QString::fromStdString(name));
    // Moves to the tab stop that LoadKinds derived from the longest name, so the descriptions line
    // up in one column.
    x += lbxNameList->TabStopPix(0);
    // The column can begin beyond the right edge in a narrow list, and the width is then held at
    // 0.
    canvas->setClipRect(QRect(x, Rect.top(), std::max(0, Rect.right() - x + 1), Rect.height()));
    canvas->drawText(x + 2, baseline, QString::fromStdString(description));
    // Takes back the pen and the clip, which would otherwise carry over to the next row.
    canvas->restore();
}

void TfrmGetAccounts::btnAddClick() {
    // Sorting is off while rows are added, since a new row has no caption or domain yet and would
    // be placed by empty texts.
    lvwSelectList->SetSortType(stNone);
    // The rows themselves are the record of what was chosen, so the list is read back from them.
    // AddChosen also appends to it, which catches duplicates within this same click.
    std::vector<TChosenAccount> chosen;
    for (int i = 0; i < lvwSelectList->Items().Count(); ++i) {
        TListItem* item = lvwSelectList->Items().Item(i);
        const auto& subs = item->SubItems();
        chosen.push_back(
            {item->Caption(), subs.empty() ? std::string() : subs[0], item->ImageIndex()});
    }
    const std::string domain_text = cboDomain->Text();
    for (int i = 0; i < lbxNameList->Count(); ++i) {
        if (!lbxNameList->Selected(i)) continue;
        TNodeInfo* record = RecordOf(lbxNameList, i);
        // A row without a record is treated as well-known and so gets no domain.
        const int kind = record ? record->Kind : nkWellKnown;
        if (!AddChosen(chosen, LineName(lbxNameList->Item(i)), kind, domain_text)) continue;
        // The reference holds until the next push_back moves the vector's items, so it must not be
        // kept beyond this pass.
        const TChosenAccount& added = chosen.back();
        TListItem* item = lvwSelectList->Items().Add();
        item->SetCaption(added.Name);
        item->SetSubItems({added.Domain});
        // The image index doubles as the account's kind, and the code above and the comparison
        // read it back from there.
        item->SetImageIndex(added.Kind);
    }
    lvwSelectList->SetSortType(stBoth);
}

void TfrmGetAccounts::lvwSelectListCompare(TListItem* Item1, TListItem* Item2, int /*Data*/,
                                           int& Compare) {
    auto chosen = [](TListItem* item) {
        const auto& subs = item->SubItems();
        return TChosenAccount{item->Caption(), subs.empty() ? std::string() : subs[0],
                              item->ImageIndex()};
    };
    // Column 0 sorts by name alone; the other column sorts by domain, then by name within a
    // domain.
    Compare = CompareChosen(chosen(Item1), chosen(Item2), FSortColumn != 0);
}

void TfrmGetAccounts::lvwSelectListColumnClick(int Column) {
    // Must be set before AlphaSort, whose comparisons read it.
    FSortColumn = Column;
    lvwSelectList->AlphaSort();
}

void TfrmGetAccounts::btnRemoveClick() {
    // Rows are deleted through their items, not by index, so one deletion does not shift the
    // target of the next.
    for (TListItem* item : lvwSelectList->SelectedItems()) item->Delete();
}

void TfrmGetAccounts::cboTypeAccessChange() {
    // SetChecked can fire a box's OnClick. The flag makes PermsCheckClick ignore that, as it would
    // otherwise take the change for a user's click and set the type to special.
    FUpdating = true;
    const TPermBoxes boxes = BoxesOfAccessType(cboTypeAccess->ItemIndex());
    for (std::size_t i = 0; i < 8; ++i) FPermBoxes[i]->SetChecked(boxes[i]);
    FUpdating = false;
}

void TfrmGetAccounts::PermsCheckClick(int Tag) {
    // Besides the guard against its own changes, this waits for FormCreate, before which there are
    // no boxes to read.
    if (FUpdating || !FPermBoxes[0]) return;
    FUpdating = true;
    TPermBoxes boxes{};
    for (std::size_t i = 0; i < 8; ++i) boxes[i] = FPermBoxes[i]->Checked();
    // If full control is ticked and the user ticks Read, Tag 1, boxes 0 and 6 arrive set;
    // FollowPermClick clears box 6 and the type becomes special.
    const int shown = FollowPermClick(Tag, boxes);
    for (std::size_t i = 0; i < 8; ++i) FPermBoxes[i]->SetChecked(boxes[i]);
    cboTypeAccess->SetItemIndex(shown);
    FUpdating = false;
}

void TfrmGetAccounts::lblOverwritePermClick() {
    chkOverwritePerm->SetChecked(!chkOverwritePerm->Checked());
}

void TfrmGetAccounts::btnOkClick() {
    // AddMode wins when both flags are set, the same order as in FormShow.
    if (!AddMode && SingleMode) {
        const int i = lbxNameList->ItemIndex();
        if (i < 0 || i >= lbxNameList->Count()) {
            // No account to hand back: the dialog stays open until one is chosen or it is
            // cancelled.
            SetModalResult(mrNone);
            return;
        }
        TNodeInfo* record = RecordOf(lbxNameList, i);
        // A domain account comes back as DOMAIN\name, a well-known one as the bare name. A row
        // without a record counts as well-known.
        FSingleName = SingleAccountName(lbxNameList->Item(i), record ? record->Kind : nkWellKnown,
                                        cboDomain->Text());
        return;
    }
    TPermBoxes boxes{};
    // The boxes are read straight from the form, so the type shown in the combo box plays no part
    // in the result.
    for (std::size_t i = 0; i < 8; ++i) boxes[i] = FPermBoxes[i]->Checked();
    FRights = RightsOfBoxes(boxes);
}

// Cancelling leaves 0 in FRights, whatever the boxes show.
void TfrmGetAccounts::btnCancelClick() { FRights = 0; }

void TfrmGetAccounts::btnHelpClick() {
    Application->SetHelpFile("Brackdoc.HLP");
    Application->HelpContext(300);
}
