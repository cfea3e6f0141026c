// SnapMode: the snapshot dialog, where the user says where a snapshot is written and from which
// directory (create layout), or which snapshot is applied, to which directory and how (apply
// layout, with a snapshot picked from a library if the location names one).
//
// TfrmSnapMode is created once and reused: the location, the file type, the entry list, the
// apply mode and the subdirectory choice stay from one use to the next; the start directory is
// the caller's on every use. It reads only a library's entry list; it opens no snapshot and checks
// no start directory. Messages go through the message-box layer: "File does not exist." for a
// missing file once a file type is chosen, "Could not open Library." for a library that the reader
// rejects.
#pragma once

#include <cstdint>
#include <string>

#include "components/folder_browse.h"
#include "vcl/buttons.h"
#include "vcl/dialogs.h"
#include "vcl/ext_ctrls.h"
#include "vcl/forms.h"
#include "vcl/std_ctrls.h"

class TfrmSnapMode final : public TForm {
  public:
    TfrmSnapMode();

    TPanel* pnlLoc;
    TLabel* lblSnapLoc;
    TEdit* edtSnapLoc;
    TButton* btnSnapLocBrowse;
    TPanel* pnlApply;
    TRadioGroup* rgpType;
    TRadioGroup* rgpApplyMode;
    TLabel* lblSnapSelect;
    TComboBox* cboSnapSelect;
    TPanel* pnlCreate;
    TCheckBox* chkRecurse;
    TPanel* pnlDirBtns;
    TLabel* lblFileName;
    TEdit* edtStartDir;
    TButton* btnStartDirBrowse;
    TButton* btnOK;
    TButton* btnCancel;
    TBitBtn* btnHelp;
    TFolderBrowse fbrBrowse;
    TOpenDialog* dlgOpenSnap;
    TSaveDialog* dlgSaveSnap;

    // Mode 0 asks for the create layout, any other value for the apply layout. True when closed
    // with OK and a location; then StartDir, SnapFile and Recurse (create) or Mode 1 to 3 (apply).
    bool Execute(std::string& SnapFile, std::string& StartDir, bool& Recurse, std::uint8_t& Mode);

    void edtSnapLocKeyPress(char& Key);
    // Any change of the location's text (typing, pasting, cutting, deleting, or the dialog's own
    // Browse) drops the file type, the entry list and OK in the apply layout, as a typed
    // character does: what was chosen for the old text never stands for the new one.
    void edtSnapLocChange();
    void btnSnapLocBrowseClick();
    void rgpTypeClick();
    void btnStartDirBrowseClick();
    void btnHelpClick();

    bool IsCreate() const { return IsCreate_; }

  protected:
    void FormCreate() override;

  private:
    void ResetSelection(bool Enable, bool ClearType);
    void ShowNoSelection();
    void LoadLibraryEntries(const std::string& FileName);
    void SetTypeFromLocation();

    bool IsCreate_ = false;
};

extern TfrmSnapMode* frmSnapMode;
