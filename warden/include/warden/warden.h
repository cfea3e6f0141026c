// The Warden window: the permission manager's window and the module interface through which a
// shell window hosts it.
//
// TfrmAppWarden holds the directory tree, the item tree of the selected directory, the permissions
// grid beside it, the add/delete-accounts panel, the module's menu and toolbars, and the one
// access-list control (accPermsCtrl) through which the module reads and writes every access list.
// The window is never shown itself: AttachApp moves its splitter window into a shell window,
// MergeAppMenu and DockAppToolbars lend the shell its menu and toolbars, and DetachApp takes all
// of it back. The single instance is the global frmAppWarden; the window owns every component.
//
// Creating the window creates the control through the registry: an unregistered control makes the
// constructor throw (EOleSysError), and nothing is left. Everything else runs on the main thread
// from the message loop; a handler that fails reaches the application's default handler.
#pragma once

#include <QPixmap>
#include <memory>
#include <string>

#include "components/dir_tree.h"
#include "components/list_box_tabs.h"
#include "components/scroll_tree_view.h"
#include "components/splitter_wnd.h"
#include "components/string_grid_blk.h"
#include "engine/acl_lib_tlb.h"
#include "rtl/string_list.h"
#include "toolbar97/toolbar97.h"
#include "vcl/ext_ctrls.h"
#include "vcl/forms.h"
#include "vcl/grids.h"
#include "vcl/img_list.h"
#include "vcl/std_ctrls.h"
#include "warden/perms_apply.h"
#include "warden/perms_ctrl.h"

class TMainMenu;
class TMenuItem;
class TPopupMenu;
class TStatusBar;
class TOpenDialog;
class TSaveDialog;

// The computer name (at most 20 characters and a terminating zero) and "\\" + that name: the
// local server of the account picker, the account lists and the parameters dialog.
extern char LocalComputerName[21];
extern std::string LocalServerName;
// The module toolbars now standing on a shell's dock, by the component name of the module toolbar.
extern TStringList* MovedToolbars;

class TfrmAppWarden final : public TForm {
  public:
    TfrmAppWarden();
    ~TfrmAppWarden() override;

    // Dock, toolbars and their buttons.
    TDock97* dckAppWarden;
    TImage* imgApp;
    TToolbar97* tbrAppWarden;
    TToolbarButton97* btnAcctView;
    TToolbarButton97* btnFileView;
    TToolbarButton97* btnExtSort;
    TToolbarButton97* btnAlphaSort;
    TToolbarButton97* btnRefresh;
    TToolbarButton97* btnTipsToggle;
    TToolbar97* tbrSnapTools;
    TToolbarButton97* btnSnapApply;
    TToolbarButton97* btnLibraryCreate;
    TToolbarButton97* btnLibraryOpen;
    TToolbarButton97* btnSnapCreate;
    TToolbarButton97* btnSnapPara;
    TToolbar97* tbrPermsCtrl;
    TToolbarButton97* btnSet;
    TToolbarButton97* btnUnset;
    TToolbarButton97* btnUndo;
    TToolbarButton97* btnDelPerm;
    TToolbarButton97* btnAddPerm;

    // The access-list control.
    std::unique_ptr<TAccessList> accPermsCtrl;

    // The work area.
    TSplitterWnd* swdAppWarden;
    TPane* panShell;
    TPanel* pnlShellHeading;
    TDirTree* treShell;
    TPane* panInfo;
    TPanel* pnlItems;
    TPanel* pnlItemsHeading;
    TScrollTreeView* treItems;
    TPanel* pnlSpacer;
    TPanel* pnlApplyMode;
    TStringGridBlk* stgPerms;
    TLabel* lblNames;
    TImage* imgMode;
    TListBoxTabs* lbxNames;
    TPanel* pnlModeButtons;
    TLabel* lblPerms;
    TEdit* edtPerms;
    TButton* btnEndMode;
    TButton* btnHelp;

    // Menus.
    TMainMenu* mnuAppWarden = nullptr;
    TMenuItem* mnuView = nullptr;
    TMenuItem* mnuSnapshots = nullptr;
    TMenuItem* mnuTools = nullptr;
    TMenuItem* mnuToolsTips = nullptr;
    TMenuItem* mnuHelp = nullptr;
    TMenuItem* mnuHelpKeyword = nullptr;
    TMenuItem* mnuHelpSearch = nullptr;
    TPopupMenu* popGrid = nullptr;
    TPopupMenu* popShell = nullptr;
    TPopupMenu* popItems = nullptr;

    // The add/delete-accounts mode.
    TPermsApply PermsApply;

    // Images and file dialogs.
    std::unique_ptr<TImageList> imgItemIcons;
    std::unique_ptr<TImageList> imgTipsState;
    TOpenDialog* dlgOpen = nullptr;
    TSaveDialog* dlgSave = nullptr;

    // Life cycle.
    void FormCreate() override;
    void FormDestroy() override;
    void ClearStatus();
    void DeleteNodeAccount(QObject* Sender);

    // Views and commands. Sender is the button or menu item that ran the command.
    void pnlApplyModeResize();
    void btnEndModeClick();
    void AccntsChangeClick(QObject* Sender);
    void btnSortClick(QObject* Sender);
    void ChangeViewClick();
    void AcctViewClick();
    void AdjustPermsSetting(QObject* Sender);
    void btnUndoClick();
    void btnRefreshClick();
    void mnuToolsTipsClick();
    void mnuPopAddClick();
    void mnuPopDeleteClick();

    // Tree and grid events.
    void treShellChange(TTreeNode* Node);
    void treShellAddDir(const std::string& Path, bool& DoAdd);
    void treItemsExpanding(TTreeNode* Node, bool& AllowExpansion);
    void treItemsExpanded(TTreeNode* Node);
    void treItemsCollapsed(TTreeNode* Node);
    void treItemsScroll();
    void pnlItemsResize();
    void treItemsKeyUp(int& Key, TShiftState Shift);
    void treItemsMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    void treItemsEntryChanged(TTreeNode* Node);
    void AdjustNodeAccounts(TTreeNode* Node);
    void stgPermsDrawCell(int ACol, int ARow, const QRect& Rect, TGridDrawState State);
    void stgPermsDblClick();
    void stgPermsMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    void stgPermsMouseMove(TShiftState Shift, int X, int Y);

    // Snapshot, library and help commands.
    void CreateSnapshot();
    void ApplySnapshot();
    void btnSnapParaClick();
    void btnLibraryCreateClick();
    void btnLibraryOpenClick();
    void mnuHelpContentsClick();
    void mnuHelpKeywordClick();
    void mnuHelpSearchClick();
    void btnHelpClick();
    void mnuHelpAboutClick();

    // State, for the module interface and for tests.
    const std::string& CurrentDir() const { return FCurrentDir; }
    bool SortByExt() const { return FSortByExt; }
    bool TreeEventPending() const { return FTreeEventPending; }
    TGridRect UndoSelection() const { return FUndoSelection; }
    // The entries that Undo writes back: those the last Set or Unset wrote.
    const TUndoList& UndoList() const { return FUndo; }
    TStatusBar* ShellStatusBar() const { return FShellStatusBar; }
    void SetShellStatusBar(TStatusBar* bar) { FShellStatusBar = bar; }
    // True while "Tips in Permission View" is ticked.
    bool TipsOn() const;

  private:
    void BuildLayout();
    void BuildMenus();
    void SetStatus(const std::string& text);
    void ClickNode(TTreeNode* node, QObject* Sender);
    bool PickAccounts(bool add);
    void KeepUndo(TUndoList& Written, bool AllWritten);
    void DropUndo();

    std::string FCurrentDir;
    bool FDestroying = false;
    bool FSortByExt = false;
    bool FTreeEventPending = false;
    TGridRect FUndoSelection;
    TUndoList FUndo;
    int FMarkGroup = 0;
    TTreeNode* FLastClickedNode = nullptr;
    TStatusBar* FShellStatusBar = nullptr;

    QPixmap app_icon_;
};

extern TfrmAppWarden* frmAppWarden;

// The module interface. Each acts on frmAppWarden.
void GetAppTitle(std::string& Title);
QPixmap GetAppBitmap();
QIcon GetAppIcon();
void AttachApp(TForm* MainForm, TStatusBar* StatusBar);
void MergeAppMenu(TMainMenu* Menu);
void DockAppToolbars(TForm* MainForm, TDock97* Dock);
void DetachApp(TMainMenu* Menu);
