// GetAccounts: the account picker, the modal dialog in which the user chooses accounts (several
// with a permission for adding, several for deleting, or a single one for a parameter).
//
// It lists the accounts of one domain or computer at a time (well-known accounts, groups and
// users, shown or hidden by three boxes) and keeps every account line it has fetched for the
// current server in an invisible cache (lbxNetCallStore), which owns the lines' TNodeInfo records,
// so toggling a display box makes no new network call; only a change of domain or a new showing
// drops the cache. It is created once, after the Warden window (whose item images, computer names
// and account-list routines it takes through WardenLink), and reused: the domain, the access type,
// the permission, display and overwrite boxes keep their state from one showing to the next.
//
// Callers set AddMode and SingleMode, show it modally, then read iRights (0: cancelled), the
// items of lvwSelectList (name, domain column, node kind as image), chkOverwritePerm, or in
// single mode the modal result and sSingleName.
#pragma once

#include <array>
#include <string>

#include "components/list_box_tabs.h"
#include "vcl/buttons.h"
#include "vcl/com_ctrls.h"
#include "vcl/ext_ctrls.h"
#include "vcl/forms.h"
#include "vcl/img_list.h"
#include "vcl/std_ctrls.h"

class TfrmGetAccounts final : public TForm {
  public:
    TfrmGetAccounts();
    ~TfrmGetAccounts() override;

    TLabel* lblDomain;
    TComboBox* cboDomain;
    TLabel* lblNames;
    TListBoxTabs* lbxNameList;
    TListBox* lbxNetCallStore;
    TGroupBox* grpViewOpts;
    TCheckBox* chkBuiltins;
    TCheckBox* chkGroups;
    TCheckBox* chkUsers;
    TPanel* pnlNames;
    TButton* btnAdd;
    TButton* btnRemove;
    TListView* lvwSelectList;
    TPanel* pnlPerms;
    TLabel* lblTypeAccess;
    TComboBox* cboTypeAccess;
    TGroupBox* grpPerms;
    TBevel* bvlPerms;
    TCheckBox* chkRead;
    TCheckBox* chkWrite;
    TCheckBox* chkExecute;
    TCheckBox* chkDelete;
    TCheckBox* chkChange;
    TCheckBox* chkTakeOwner;
    TCheckBox* chkAll;
    TCheckBox* chkNone;
    TCheckBox* chkOverwritePerm;
    TLabel* lblOverwritePerm;
    TPanel* pnlButtons;
    TButton* btnOk;
    TButton* btnCancel;
    TButton* btnHelp;

    bool AddMode = false;
    bool SingleMode = false;

    int iRights() const { return FRights; }
    std::string sSingleName() const { return FSingleName; }

    void cboDomainChange();
    void DisplayOptsClick();
    void lbxNameListDrawItem(int Index, const QRect& Rect, TOwnerDrawState State);
    void btnAddClick();
    void btnRemoveClick();
    void lvwSelectListCompare(TListItem* Item1, TListItem* Item2, int Data, int& Compare);
    void lvwSelectListColumnClick(int Column);
    void cboTypeAccessChange();
    void PermsCheckClick(int Tag);
    void lblOverwritePermClick();
    void btnOkClick();
    void btnCancelClick();
    void btnHelpClick();

    // The server whose accounts are listed and its domain text, for the Warden window and tests.
    const std::string& Server() const { return FServer; }
    const std::string& Domain() const { return FDomain; }

  protected:
    void FormCreate() override;

  private:
    void FormShow();
    void ReloadNames();
    void RefreshNameList();
    void LoadKinds();
    void ClearCache();

    std::array<TCheckBox*, 8> FPermBoxes{};
    bool FUpdating = false;
    TImageList* FImages = nullptr;
    std::string FServer;
    std::string FDomain;
    bool FBuiltinsLoaded = false;
    bool FGroupsLoaded = false;
    bool FUsersLoaded = false;
    int FSortColumn = 0;
    int FButtonsTop = 0;
    int FFullHeight = 0;
    int FRights = 0;
    std::string FSingleName;
};

extern TfrmGetAccounts* frmGetAccounts;
