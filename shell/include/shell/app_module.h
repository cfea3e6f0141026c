// TAppModule: how a shell window talks to a module it hosts.
//
// A module is a window that is created but never shown itself; the shell takes its visible parts
// over. Through this interface the shell asks for the module's title, button glyph and icon,
// lends it the shell window (its work area then fills the shell's client area and its status
// texts go to the shell's status bar), merges the module's menu into the shell's, moves its
// visible toolbars onto a dock of the shell, and takes everything back with DetachApp. The module
// owns whatever it hands over; the shell owns nothing of it. Attaching twice without detaching is
// not done. Main thread only.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <string>

class TDock97;
class TForm;
class TMainMenu;
class TStatusBar;

class TAppModule {
  public:
    virtual ~TAppModule() = default;

    virtual TForm* AppForm() = 0;  // the module's window
    virtual void GetAppTitle(std::string& Title) = 0;
    virtual QPixmap GetAppBitmap() = 0;
    virtual QIcon GetAppIcon() = 0;
    virtual void AttachApp(TForm* MainForm, TStatusBar* StatusBar) = 0;
    virtual void MergeAppMenu(TMainMenu* Menu) = 0;
    virtual void DockAppToolbars(TForm* MainForm, TDock97* Dock) = 0;
    // Menu null leaves the shell's menu bar as it is.
    virtual void DetachApp(TMainMenu* Menu) = 0;
};
