/*
 * Runs the dialog in which a snapshot's accounts are turned into parameters, or its parameters are
 * given values. Execute stores the mode and the file, then shows the form; FormShow loads list_
 * from the file, and btnParaSetClick changes one entry at a time. The boxes on screen are copies
 * that ShowList redraws from list_, so a change belongs in list_ first. Nothing is written or
 * handed back until the user closes with OK.
 */
#include "warden/snap_paras.h"

#include "engine/perms_convert.h"
#include "rtl/sysutils.h"
#include "vcl/dialogs.h"
#include "warden/busy_cursor.h"
#include "warden/get_accounts.h"
#include "warden/warden_link.h"

TfrmSnapParas* frmSnapParas = nullptr;

TfrmSnapParas::TfrmSnapParas() {
    setObjectName("frmSnapParas");
    SetCaption("Snapshot Parameters");
    SetPosition(poScreenCenter);
    SetBorderIcons(biSystemMenu);
    QWidget* client = Client();

    lblParaList = new TLabel(client);
    lblParaList->setObjectName("lblParaList");
    lblParaList->SetCaption("Snapshot Parameters");
    lblParaList->move(8, 8);
    clbParaList = new TCheckListBox(client);
    clbParaList->setObjectName("clbParaList");
    // A sorted box picks the place of each added row itself, so row i matches entry i of list_
    // just as long as both use the same order.
    clbParaList->SetSorted(true);
    clbParaList->setGeometry(8, 26, 233, 150);
    clbParaList->OnClick = [this] { clbParaListClick(); };
    clbParaList->OnClickCheck = [this] { clbParaListClickCheck(); };
    lbxDatStore = new TListBox(client);
    lbxDatStore->setObjectName("lbxDatStore");
    lbxDatStore->hide();
    lblParaData = new TLabel(client);
    lblParaData->setObjectName("lblParaData");
    lblParaData->SetCaption("Parameter Name:");
    lblParaData->move(8, 184);
    edtParaData = new TEdit(client);
    edtParaData->setObjectName("edtParaData");
    edtParaData->setGeometry(8, 200, 173, 21);
    edtParaData->OnKeyPress = [this](char& key) { edtParaDataKeyPress(key); };
    btnAccts = new TSpeedButton(client);
    btnAccts->setObjectName("btnAccts");
    btnAccts->SetCaption("...");
    btnAccts->SetFlat(true);
    btnAccts->setGeometry(184, 199, 33, 23);
    // Both buttons share one handler: true goes through the account picker first, false takes the
    // text as typed.
    btnAccts->OnClick = [this] { btnParaSetClick(true); };
    btnParaSet = new TSpeedButton(client);
    btnParaSet->setObjectName("btnParaSet");
    btnParaSet->SetCaption("&Set");
    btnParaSet->SetFlat(true);
    btnParaSet->setGeometry(219, 199, 41, 23);
    // Starts disabled; a key press in the edit enables it, and a completed set disables it again.
    btnParaSet->setEnabled(false);
    btnParaSet->OnClick = [this] { btnParaSetClick(false); };

    btnOk = new TButton(client);
    btnOk->setObjectName("btnOk");
    btnOk->SetCaption("&OK");
    btnOk->setGeometry(266, 26, 75, 25);
    btnOk->SetDefault(true);
    btnOk->SetModalResult(mrOk);
    btnCancel = new TButton(client);
    btnCancel->setObjectName("btnCancel");
    btnCancel->SetCaption("&Cancel");
    btnCancel->setGeometry(266, 58, 75, 25);
    btnCancel->SetCancel(true);
    btnCancel->SetModalResult(mrCancel);
    btnHelp = new TBitBtn(client);
    btnHelp->setObjectName("btnHelp");
    btnHelp->SetCaption("&Help");
    btnHelp->setGeometry(266, 90, 75, 25);
    btnHelp->OnClick = [this] { btnHelpClick(); };

    OnShow = [this] { FormShow(); };
    SetBorderStyle(bsSingle);
    SetClientWidth(349);
    SetClientHeight(232);
}

void TfrmSnapParas::FormCreate() { ParamNames_.Clear(); }

// Returns true only after OK. Adding mode then writes the parameters to the snapshot, starting
// from the number FormShow obtained; the other mode fills Params with the values, and a null
// Params simply receives nothing.
bool TfrmSnapParas::Execute(bool Adding, const std::string& SnapFile, TStringList* Params) {
    SnapFileName = SnapFile;
    IsAdding = Adding;
    edtParaData->SetText("");
    const std::string name = ExtractFileName(SnapFileName);
    if (IsAdding) {
        SetCaption("Adding Parameters");
        lblParaList->SetCaption("Snapshot " + name + " contains accounts:");
        lblParaData->SetCaption("Account will have parameter:");
        btnOk->setEnabled(true);
        // With the accounts button hidden the edit takes over its space: 8 + 209 ends at 217, just
        // before the Set button at 219. The other mode's 173 ends at 181, before the accounts
        // button at 184.
        edtParaData->resize(209, edtParaData->height());
        btnAccts->hide();
    } else {
        SetCaption("Getting Parameters");
        lblParaList->SetCaption("Snapshot " + name + " contains parameters:");
        lblParaData->SetCaption("Parameter will have value:");
        // Stays off until CheckAllSet finds an entry checked for every parameter.
        btnOk->setEnabled(false);
        edtParaData->resize(173, edtParaData->height());
        btnAccts->show();
    }
    lblParaList->adjustSize();
    lblParaData->adjustSize();
    if (ShowModal() != mrOk) return false;
    TBusyCursor busy;
    if (IsAdding)
        list_.WriteParameters(SnapFileName, first_number_);
    else if (Params)
        list_.GetValues(ParamNames_, *Params);
    return true;
}

// Loads list_ afresh at each showing, so entries set in an earlier, cancelled run are read again
// from the file. first_number_ is kept for WriteParameters and stays 0 when values are being
// collected.
void TfrmSnapParas::FormShow() {
    TBusyCursor busy;
    first_number_ = 0;
    if (IsAdding)
        first_number_ = list_.ListAccounts(SnapFileName);
    else
        list_.ListParameters(SnapFileName, ParamNames_);
    ShowList();
    // Selecting in code leaves the edit as it is.
    if (clbParaList->Count() > 0) clbParaList->SetItemIndex(0);
    if (!IsAdding) CheckAllSet();
}

void TfrmSnapParas::ShowList() {
    // Clearing the box loses its selection, so the row is remembered here and restored at the end
    // if it still exists.
    const int selected = clbParaList->ItemIndex();
    clbParaList->Clear();
    lbxDatStore->Clear();
    // The list is already in the box's sorted order; appending keeps values aligned by index.
    for (int i = 0; i < list_.Count(); ++i) {
        clbParaList->Add(list_.Item(i));
        lbxDatStore->Add(list_.Value(i));
    }
    // The marks are set in a second pass, once all rows have their final positions.
    for (int i = 0; i < list_.Count(); ++i) clbParaList->SetChecked(i, list_.Checked(i));
    if (selected >= 0 && selected < clbParaList->Count()) clbParaList->SetItemIndex(selected);
}

// An unchecked entry, or no selection at all, shows an empty edit; a value appears only for an
// entry already set.
void TfrmSnapParas::clbParaListClick() {
    const int i = clbParaList->ItemIndex();
    if (i >= 0 && i < list_.Count() && list_.Checked(i))
        edtParaData->SetText(list_.Value(i));
    else
        edtParaData->SetText("");
}

// Undoes the user's own click on a check mark by copying the marks back from list_. A mark
// therefore reports that an entry has been set and cannot be changed by hand.
void TfrmSnapParas::clbParaListClickCheck() {
    for (int i = 0; i < list_.Count() && i < clbParaList->Count(); ++i)
        clbParaList->SetChecked(i, list_.Checked(i));
}

void TfrmSnapParas::edtParaDataKeyPress(char& /*Key*/) { btnParaSet->setEnabled(true); }

void TfrmSnapParas::btnParaSetClick(bool FromAccts) {
    if (!IsAdding) {
        if (FromAccts) {
            // The picker is a shared form, so both of its flags are set before it is shown.
            frmGetAccounts->AddMode = false;
            frmGetAccounts->SingleMode = true;
            if (frmGetAccounts->ShowModal() == mrOk)
                edtParaData->SetText(frmGetAccounts->sSingleName());
            // A parameter never stands for nothing: with no account picked and none typed there
            // is nothing to store.
            if (edtParaData->Text().empty()) {
                btnParaSet->setEnabled(false);
                return;
            }
        } else {
            std::string err;
            // A name that fails the check leaves the Set button enabled and list_ untouched, so
            // the user can correct the text and try again.
            if (!VerifyAccount(edtParaData->Text(), WardenLink().ComputerName(), err)) {
                MessageDlg(err, mtError, {mbOK}, 0);
                return;
            }
        }
    }
    const int selected = clbParaList->ItemIndex();
    std::string err;
    if (!list_.SetValue(selected, edtParaData->Text(), IsAdding, err))
        MessageDlg(err, mtError, {mbOK}, 0);
    // Redrawn after a failure too, which keeps the box equal to list_ either way.
    ShowList();
    if (!IsAdding) CheckAllSet();
    btnParaSet->setEnabled(false);
}

void TfrmSnapParas::CheckAllSet() { btnOk->setEnabled(list_.AllChecked()); }

void TfrmSnapParas::btnHelpClick() {
    Application->SetHelpFile("Brackdoc.HLP");
    Application->HelpContext(600);
}
