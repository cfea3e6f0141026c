// SnapLib: the library window, which shows one snapshot library (its description, and its
// snapshots with their parameter and item counts and comments) and edits it.
//
// TfrmLibrary is created once and reused; Execute loads a library and shows the window modally.
// Every change (add or delete snapshots, the description, a snapshot's comment) is written to the
// library file at once through TLibraryEdit, which changes the window's data only once the file
// is written. Refusals are error boxes ("Snapshot already added."); a snapshot or library file
// that cannot be read or written raises to the application's default handler and leaves file and
// window as they were. The question dialog frmAsk asks for descriptions and comments.
#pragma once

#include <memory>
#include <string>

#include "vcl/com_ctrls.h"
#include "vcl/dialogs.h"
#include "vcl/ext_ctrls.h"
#include "vcl/forms.h"
#include "vcl/img_list.h"
#include "vcl/menus.h"
#include "vcl/std_ctrls.h"
#include "warden/library_edit.h"

// The toolbar header is included by the source only: it is read once per file.
class TDock97;
class TToolbar97;
class TToolbarButton97;
class TToolbarSep97;

class TfrmLibrary final : public TForm {
  public:
    TfrmLibrary();
    ~TfrmLibrary() override;

    TMainMenu* mnuLibrary;
    TMenuItem* mnuFile;
    TMenuItem* mnuFileAdd;
    TMenuItem* mnuFileDelete;
    TMenuItem* mnuFileSep;
    TMenuItem* mnuFileExit;
    TMenuItem* mnuEdit;
    TMenuItem* mnuEditLib;
    TMenuItem* mnuEditSnap;
    TMenuItem* mnuView;
    TMenuItem* mnuViewIcons;
    TMenuItem* mnuViewDetails;
    TMenuItem* mnuHelp;
    TMenuItem* mnuHelpLib;
    TPopupMenu* popLibrary;
    TMenuItem* popAdd;
    TMenuItem* popDelete;
    TMenuItem* popSep;
    TMenuItem* popComment;

    TDock97* dckTop;
    TDock97* Dock971;
    TDock97* Dock972;
    TDock97* Dock973;
    TToolbar97* tbrLibrary;
    TToolbarButton97* btnSnapAdd;
    TToolbarButton97* btnSnapDel;
    TToolbarSep97* tbsLib1;
    TToolbarButton97* btnCommLib;
    TToolbarButton97* btnCommSnap;
    TToolbarSep97* tbsLib2;
    TToolbarButton97* btnIcons;
    TToolbarButton97* btnReport;

    TPanel* pnlComment;
    TLabel* lblLibComment;
    TEdit* edtLibComment;
    TListView* lvwLibrary;
    std::unique_ptr<TImageList> imgSmall;
    std::unique_ptr<TImageList> imgLarge;
    TStatusBar* sbrLibrary;
    TOpenDialog* dlgOpen;

    // False, without a message, when the library is rejected; true once the window was shown
    // and closed.
    bool Execute(const std::string& FileName);

    void AddSnapshot();
    void DeleteSnapshot();
    void mnuFileExitClick();
    void SetLibComment();
    void SetSnapComment();
    // Icons: the large-icon view (from btnIcons or mnuViewIcons); otherwise the report view.
    void ViewChange(bool Icons);
    void mnuHelpLibClick();
    void lvwLibraryChange();

    const TLibraryEdit& Library() const { return library_; }

  private:
    void FillList();
    void UpdateStatus();

    TLibraryEdit library_;
    bool filling_ = false;
};

extern TfrmLibrary* frmLibrary;
