// SnapParas: the snapshot parameters dialog.
//
// Add mode lists every account that a snapshot's account lines name; the user gives some of them
// a parameter name, and OK rewrites the snapshot so that its header declares the parameters and
// those accounts' lines carry their placeholders (the rules and the safe rewrite: TSnapParamList).
// Get mode lists the parameter names of a snapshot's header; the user gives each an account,
// typed and verified with VerifyAccount or picked with the account picker frmGetAccounts, and OK
// fills the caller's parameter list with "$k=account".
//
// TfrmSnapParas is created once and reused; it owns ParamNames and its list. Refusals are error
// boxes through the message-box layer ("Parameter <v> already used.", "Account <v> already
// used.", VerifyAccount's text). A file that cannot be read or rewritten raises to the caller
// (EInOutError), leaving the snapshot as it was.
#pragma once

#include <string>

#include "rtl/string_list.h"
#include "vcl/buttons.h"
#include "vcl/check_lst.h"
#include "vcl/forms.h"
#include "vcl/std_ctrls.h"
#include "warden/snap_params.h"

class TfrmSnapParas final : public TForm {
  public:
    TfrmSnapParas();

    TLabel* lblParaList;
    TCheckListBox* clbParaList;
    TListBox* lbxDatStore;
    TLabel* lblParaData;
    TEdit* edtParaData;
    TSpeedButton* btnAccts;
    TSpeedButton* btnParaSet;
    TButton* btnOk;
    TButton* btnCancel;
    TBitBtn* btnHelp;

    // Adding: add mode, SnapFile rewritten on OK (Params unused). Otherwise get mode: on OK the
    // entries "$k=account" are set in Params. False when closed other than with OK.
    bool Execute(bool Adding, const std::string& SnapFile, TStringList* Params);

    void clbParaListClick();
    void clbParaListClickCheck();
    void edtParaDataKeyPress(char& Key);
    // FromAccts: the "..." button, which asks the account picker first.
    void btnParaSetClick(bool FromAccts);
    void btnHelpClick();

    const TSnapParamList& List() const { return list_; }
    const TStringList& ParamNames() const { return ParamNames_; }

  protected:
    void FormCreate() override;

  private:
    void FormShow();
    void ShowList();
    void CheckAllSet();

    std::string SnapFileName;
    bool IsAdding = false;
    TStringList ParamNames_;
    TSnapParamList list_;
    int first_number_ = 0;
};

extern TfrmSnapParas* frmSnapParas;
