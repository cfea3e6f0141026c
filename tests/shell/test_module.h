// A small module for the shell's tests: a window with its own dock, three toolbars of buttons
// ("Views", "Tools", "Control"), a work area and a main menu, hosted through TAppModule the way
// the permission manager is. Every call it receives is recorded in order.
#pragma once

#include <string>
#include <vector>

#include "shell/app_module.h"
#include "shell/form_utils.h"
#include "vcl/forms.h"

class TDock97;
class TMenuItem;
class TPanel;
class TStatusBar;
class TToolbar97;
class TToolbarButton97;

class TTestModule final : public TForm, public TAppModule {
  public:
    TTestModule();
    ~TTestModule() override;

    TForm* AppForm() override { return this; }
    void GetAppTitle(std::string& Title) override;
    QPixmap GetAppBitmap() override;
    QIcon GetAppIcon() override;
    void AttachApp(TForm* MainForm, TStatusBar* StatusBar) override;
    void MergeAppMenu(TMainMenu* Menu) override;
    void DockAppToolbars(TForm* MainForm, TDock97* Dock) override;
    void DetachApp(TMainMenu* Menu) override;

    // The hints of the buttons on toolbar, in order.
    static std::vector<std::string> Hints(const TToolbar97* toolbar);

    TDock97* dckTest;
    TToolbar97* tbrViews;
    TToolbar97* tbrTools;
    TToolbar97* tbrControl;
    TPanel* panWork;
    TMainMenu* mnuTest;
    TMenuItem* mnuSnapshots;
    TMenuItem* mnuHelp;
    TStatusBar* ShellStatusBar = nullptr;
    TStringList MovedToolbars;
    std::vector<std::string> calls;
    std::vector<std::string> clicks;  // the hints of the buttons clicked

  protected:
    // As the permission manager does: whatever is still lent to a shell comes back.
    void FormDestroy() override;
};
