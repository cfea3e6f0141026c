/*
 * Asks for everything needed to create a snapshot or to apply one, in a single window whose middle
 * panel Execute swaps by the incoming Mode. When applying, the location drives the rest: editing
 * it clears the file type and the entry list, choosing a type checks the file and loads a
 * library's entries, and only then is OK enabled. When creating, these steps are skipped and OK is
 * open from the start. The caller's variables are written only after OK with a location filled in.
 */
#include "warden/snap_mode.h"

#include <QLayout>

#include "warden/snap_mode_rules.h"

TfrmSnapMode* frmSnapMode = nullptr;

namespace {
constexpr int kWidth = 369;

TPanel* Strip(QWidget* parent, const char* name, int top, int height) {
    auto* panel = new TPanel(parent);
    panel->setObjectName(name);
    panel->SetBevelOuter(bvNone);
    panel->setGeometry(0, top, kWidth, height);
    return panel;
}

TButton* Button(QWidget* parent, const char* name, const char* caption, int x, int y) {
    auto* button = new TButton(parent);
    button->setObjectName(name);
    button->SetCaption(caption);
    button->setGeometry(x, y, 75, 25);
    return button;
}
}  // namespace

TfrmSnapMode::TfrmSnapMode() {
    setObjectName("frmSnapMode");
    SetCaption("Snapshot Application");
    SetPosition(poScreenCenter);
    SetBorderIcons(biSystemMenu);
    QWidget* client = Client();

    pnlLoc = Strip(client, "pnlLoc", 0, 49);
    lblSnapLoc = new TLabel(pnlLoc);
    lblSnapLoc->setObjectName("lblSnapLoc");
    lblSnapLoc->SetCaption("Snapshot Location:");
    lblSnapLoc->move(8, 4);
    edtSnapLoc = new TEdit(pnlLoc);
    edtSnapLoc->setObjectName("edtSnapLoc");
    edtSnapLoc->setGeometry(8, 20, 270, 21);
    edtSnapLoc->OnKeyPress = [this](char& key) { edtSnapLocKeyPress(key); };
    edtSnapLoc->OnChange = [this] { edtSnapLocChange(); };
    btnSnapLocBrowse = Button(pnlLoc, "btnSnapLocBrowse", "&Browse", 286, 18);
    btnSnapLocBrowse->OnClick = [this] { btnSnapLocBrowseClick(); };

    pnlApply = Strip(client, "pnlApply", 49, 125);
    rgpType = new TRadioGroup(pnlApply);
    rgpType->setObjectName("rgpType");
    rgpType->SetCaption("File Type");
    rgpType->SetItems({"Snapshot", "Library"});
    rgpType->setGeometry(8, 2, 110, 72);
    rgpType->OnClick = [this] { rgpTypeClick(); };
    rgpApplyMode = new TRadioGroup(pnlApply);
    rgpApplyMode->setObjectName("rgpApplyMode");
    rgpApplyMode->SetCaption("Apply Mode");
    rgpApplyMode->SetItems(
        {"&Replace All Accounts", "&Add to Existing Accounts", "&Delete Accounts"});
    rgpApplyMode->setGeometry(126, 2, 235, 72);
    // Execute hands back the index plus 1, giving 1 to 3, so that 0 keeps its meaning of creating;
    // the order of the items above is therefore part of the result.
    rgpApplyMode->SetItemIndex(0);
    // Three items in the group's height: no spacing beyond the buttons' own.
    for (TRadioGroup* group : {rgpType, rgpApplyMode}) {
        group->layout()->setSpacing(0);
        group->layout()->setContentsMargins(8, 2, 8, 2);
    }
    lblSnapSelect = new TLabel(pnlApply);
    lblSnapSelect->setObjectName("lblSnapSelect");
    lblSnapSelect->SetCaption("Select Snapshot:");
    lblSnapSelect->move(8, 80);
    cboSnapSelect = new TComboBox(pnlApply);
    cboSnapSelect->setObjectName("cboSnapSelect");
    cboSnapSelect->SetStyle(csDropDownList);
    cboSnapSelect->SetSorted(true);
    cboSnapSelect->setGeometry(8, 96, 353, 21);
    cboSnapSelect->setEnabled(false);

    // Lies at the same top, 49, as pnlApply; Execute shows one of the two and moves pnlDirBtns up
    // or down to close the gap.
    pnlCreate = Strip(client, "pnlCreate", 49, 21);
    chkRecurse = new TCheckBox(pnlCreate);
    chkRecurse->setObjectName("chkRecurse");
    chkRecurse->SetCaption("Snapshot Subdirectories");
    chkRecurse->setGeometry(8, 2, 200, 17);
    chkRecurse->SetChecked(true);

    pnlDirBtns = Strip(client, "pnlDirBtns", 174, 85);
    lblFileName = new TLabel(pnlDirBtns);
    lblFileName->setObjectName("lblFileName");
    lblFileName->SetCaption("Snapshot Start Directory:");
    lblFileName->move(8, 4);
    edtStartDir = new TEdit(pnlDirBtns);
    edtStartDir->setObjectName("edtStartDir");
    edtStartDir->setGeometry(8, 20, 270, 21);
    btnStartDirBrowse = Button(pnlDirBtns, "btnStartDirBrowse", "&Browse", 286, 18);
    btnStartDirBrowse->OnClick = [this] { btnStartDirBrowseClick(); };
    btnOK = Button(pnlDirBtns, "btnOK", "&OK", 124, 54);
    btnOK->SetDefault(true);
    btnOK->SetModalResult(mrOk);
    btnOK->setEnabled(false);
    btnCancel = Button(pnlDirBtns, "btnCancel", "&Cancel", 205, 54);
    btnCancel->SetCancel(true);
    btnCancel->SetModalResult(mrCancel);
    btnHelp = new TBitBtn(pnlDirBtns);
    btnHelp->setObjectName("btnHelp");
    btnHelp->SetCaption("&Help");
    btnHelp->setGeometry(286, 54, 75, 25);
    btnHelp->OnClick = [this] { btnHelpClick(); };

    dlgOpenSnap = new TOpenDialog(this);
    dlgOpenSnap->setObjectName("dlgOpenSnap");
    dlgSaveSnap = new TSaveDialog(this);
    dlgSaveSnap->setObjectName("dlgSaveSnap");
    dlgSaveSnap->SetOptions(ofOverwritePrompt | ofHideReadOnly);

    SetBorderStyle(bsSingle);
    SetClientWidth(kWidth);
    SetClientHeight(pnlLoc->height() + pnlApply->height() + pnlDirBtns->height());
}

void TfrmSnapMode::FormCreate() { edtSnapLoc->SetText(""); }

// Empties the entry list and switches OK and the list together by Enable. ClearType also drops the
// file type; callers that are answering a choice of type pass false, so as not to undo it.
void TfrmSnapMode::ResetSelection(bool Enable, bool ClearType) {
    cboSnapSelect->Clear();
    btnOK->setEnabled(Enable);
    cboSnapSelect->setEnabled(Enable);
    cboSnapSelect->SetColor(Enable ? clWindow : clBtnFace);
    if (ClearType) rgpType->SetItemIndex(-1);
}

// Leaves one explanatory line in the disabled list. That line also makes Count() nonzero, which
// Execute uses to tell a list already dealt with from one emptied by a create.
void TfrmSnapMode::ShowNoSelection() {
    ResetSelection(false, false);
    cboSnapSelect->Add(rgpType->ItemIndex() == sftLibrary ? "No Snapshots found."
                                                          : "Not Applicable.");
    cboSnapSelect->SetItemIndex(0);
}

void TfrmSnapMode::LoadLibraryEntries(const std::string& FileName) {
    // The disabled state comes first, so an unreadable library and an empty one both end with OK
    // off. Only when there are entries does ResetSelection(true, false) remove the explanatory
    // line and open the list.
    ShowNoSelection();
    std::vector<std::string> lines;
    std::string err;
    if (!LibraryEntryLines(FileName, lines, err)) {
        MessageDlg(err, mtError, {mbOK}, 0);
        return;
    }
    if (lines.empty()) return;
    ResetSelection(true, false);
    for (const std::string& line : lines) cboSnapSelect->Add(line);
    cboSnapSelect->SetItemIndex(0);
}

void TfrmSnapMode::rgpTypeClick() {
    std::string err;
    if (!SnapLocationExists(edtSnapLoc->Text(), err)) {
        MessageDlg(err, mtError, {mbOK}, 0);
        // Clearing the type lets a later pick of the same type count as a change, so that this
        // check runs anew.
        rgpType->SetItemIndex(-1);
        return;
    }
    if (rgpType->ItemIndex() == sftLibrary) {
        LoadLibraryEntries(edtSnapLoc->Text());
    } else if (rgpType->ItemIndex() == sftSnapshot) {
        ShowNoSelection();
        // Has to follow ShowNoSelection, which turns OK off. A plain snapshot needs no entry from
        // the list, so OK alone is enabled again.
        btnOK->setEnabled(true);
    }
}

void TfrmSnapMode::SetTypeFromLocation() {
    // Setting the choice runs the file-type handling when it changes the choice.
    rgpType->SetItemIndex(SnapFileTypeOf(edtSnapLoc->Text()));
}

void TfrmSnapMode::edtSnapLocKeyPress(char& /*Key*/) {
    if (!IsCreate_) ResetSelection(false, true);
}

void TfrmSnapMode::edtSnapLocChange() {
    if (!IsCreate_) ResetSelection(false, true);
}

void TfrmSnapMode::btnSnapLocBrowseClick() {
    if (IsCreate_) {
        dlgSaveSnap->SetFilter("Snapshot Files (*.snp)|*.snp");
        dlgSaveSnap->SetTitle("Save Snapshot as");
        if (dlgSaveSnap->Execute()) edtSnapLoc->SetText(dlgSaveSnap->FileName());
        return;
    }
    dlgOpenSnap->SetFilter("Snapshot Files and Libraries (*.snp;*.slb)|*.snp;*.slb");
    dlgOpenSnap->SetTitle("Open Snapshot ");
    if (!dlgOpenSnap->Execute()) return;
    // A changed text runs edtSnapLocChange, which clears the type, so the SetTypeFromLocation
    // below then counts as a new choice and loads the list.
    edtSnapLoc->SetText(dlgOpenSnap->FileName());
    // A file chosen by name is always read afresh, also when its type is the one already set
    // (the same name chosen again leaves the text, and so the type, as it was): the list must
    // never show the entries of another library than the location names.
    const int before = rgpType->ItemIndex();
    SetTypeFromLocation();
    // The test against sftNone avoids a second message: with no type before and a missing file,
    // rgpTypeClick has already complained and put the choice back to none, so it looks unchanged.
    if (rgpType->ItemIndex() == before && before != sftNone) rgpTypeClick();
}

void TfrmSnapMode::btnStartDirBrowseClick() {
    fbrBrowse.Title = lblFileName->Caption();
    fbrBrowse.Directory = edtStartDir->Text();
    if (fbrBrowse.Execute(this)) edtStartDir->SetText(fbrBrowse.Directory);
}

void TfrmSnapMode::btnHelpClick() {
    Application->SetHelpFile("Brackdoc.HLP");
    Application->HelpContext(IsCreate_ ? 400 : 500);
}

// StartDir goes in and comes out; SnapFile is only written. Mode 0 selects creating, and any other
// value applying, without preselecting an apply mode. Recurse is written only when creating, Mode
// only when applying. A false return, from cancelling or from an empty location, leaves all four
// as they were.
bool TfrmSnapMode::Execute(std::string& SnapFile, std::string& StartDir, bool& Recurse,
                           std::uint8_t& Mode) {
    edtStartDir->SetText(StartDir);
    if (Mode == 0) {
        IsCreate_ = true;
        SetCaption("Snapshot Creation");
        pnlCreate->show();
        pnlApply->hide();
        pnlDirBtns->move(0, pnlLoc->height() + pnlCreate->height());
        // Creating gives 49 + 21 + 85 = 155, applying 49 + 125 + 85 = 259.
        SetClientHeight(pnlLoc->height() + pnlCreate->height() + pnlDirBtns->height());
        // No file type is needed here, so OK is enabled at once; an empty location is caught after
        // ShowModal.
        ResetSelection(true, false);
    } else {
        IsCreate_ = false;
        SetCaption("Snapshot Application");
        pnlCreate->hide();
        pnlApply->show();
        pnlDirBtns->move(0, pnlLoc->height() + pnlApply->height());
        SetClientHeight(pnlLoc->height() + pnlApply->height() + pnlDirBtns->height());
        // The form keeps the location of its last use, so the type and entries are brought in line
        // with it before the window appears.
        if (!edtSnapLoc->Text().empty()) {
            const int before = rgpType->ItemIndex();
            SetTypeFromLocation();
            // A create in between empties the entry list but leaves the file type; read the
            // location again then, or OK would hand back the library's folder as the snapshot.
            if (rgpType->ItemIndex() == before && before != sftNone && cboSnapSelect->Count() == 0)
                rgpTypeClick();
        } else {
            ResetSelection(false, true);
        }
    }
    const bool ok = ShowModal() == mrOk && !edtSnapLoc->Text().empty();
    if (!ok) return false;
    StartDir = edtStartDir->Text();
    if (IsCreate_) {
        SnapFile = edtSnapLoc->Text();
        Recurse = chkRecurse->Checked();
    } else {
        const auto type = static_cast<TSnapFileType>(rgpType->ItemIndex());
        SnapFile = ApplySnapshotPath(edtSnapLoc->Text(), type, cboSnapSelect->Text());
        Mode = static_cast<std::uint8_t>(rgpApplyMode->ItemIndex() + 1);
    }
    return true;
}
