// TfrmMain: the main window of Gatehouse, a frame with a dock on each side, a status bar and a
// menu bar ("&File", "&Display") that hosts application modules.
//
// The window keeps the list of registered modules (name -> TAppObj, in registration order; the
// window owns the records), makes one button per module on its hidden module-button toolbar, and
// on activation takes the module's work area, menu and toolbars through the module interface
// (TAppModule). The module is handed over with SetAppModule before the window is first shown;
// the first show registers the shell and the module and activates the module. Without a module
// the window stands alone as the shell. The Toolbars menu and the dock popup tick each toolbar
// by its visibility when they open and show or hide it when picked. "E&xit" and the close box
// end the application's message loop. Main thread only.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <memory>
#include <string>
#include <vector>

#include "rtl/string_list.h"
#include "shell/app_module.h"
#include "shell/form_utils.h"
#include "vcl/forms.h"

class TDock97;
class TImage;
class TMainMenu;
class TMenuItem;
class TPopupMenu;
class TStatusBar;
class TToolbar97;

class TfrmMain final : public TForm {
  public:
    TfrmMain();
    ~TfrmMain() override;

    // The module that the first show registers and activates (not owned; may stay null).
    void SetAppModule(TAppModule* module) { module_ = module; }
    TAppModule* AppModule() const { return module_; }
    const TStringList& AppList() const { return FAppList; }
    // True once the first show has registered and activated the module. Activation reads the
    // drives, which serves pending messages meanwhile: whatever must run after it waits for this.
    bool Started() const { return started_; }

    TImage* imgAppMain;
    TDock97* dckTop;
    TDock97* dckLeft;
    TDock97* dckRight;
    TDock97* dckBottom;
    TToolbar97* tbrHarrowApps;
    TStatusBar* stbMainStatus;
    TPopupMenu* popToolBars;
    TMainMenu* mnuMain;
    TMenuItem* mnuFile;
    TMenuItem* mnuFileExit;
    TMenuItem* mnuDisplay;
    TMenuItem* mnuDisplayToolbars;
    TMenuItem* mnuDisplayStatusBar;

    void FormShow();
    void mnuFileExitClick(TMenuItem* Sender);
    // Sender is "&Toolbars" (its sub-items are ticked) or the popup (its items are).
    void mnuToolBarClick(QObject* Sender);
    void mnuDisplayToolBarsSubClick(TMenuItem* Sender);
    void mnuDisplayStatusBarClick(TMenuItem* Sender);
    void ActivateApp(QObject* Sender);
    void DeactivateApp(QObject* Sender);

  protected:
    void FormCreate() override;
    void FormDestroy() override;

  private:
    void RebuildToolbarMenus();

    TStringList FAppList;
    std::vector<std::unique_ptr<TAppObj>> records_;
    TAppModule* module_ = nullptr;
    QIcon shell_icon_;
    bool shown_ = false;
    bool started_ = false;
};

extern TfrmMain* frmMain;

// The shell's own pictures: its 22 x 22 button bitmap and its window icon.
QPixmap ShellButtonBitmap();
QIcon ShellIcon();
