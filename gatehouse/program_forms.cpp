/*
 * Turns the build's choice of windows into a list of creation steps, and fits the Warden unit's
 * free functions to the TAppModule interface. GATEHOUSE_WITH_WARDEN decides on the warden windows
 * as a group, and each of its dialogs also needs its header to be found. GatehouseForms creates no
 * window itself: each step does so when the caller runs it, filling that window's global.
 */
#include "gatehouse/program_forms.h"

#include <memory>
#include <vector>

#include "engine/progress.h"
#include "gatehouse/main_form.h"
#include "vcl/forms.h"
#ifdef GATEHOUSE_WITH_WARDEN
#include "warden/warden.h"
#if __has_include("warden/get_accounts.h")
#include "warden/get_accounts.h"
// Defined only along with the include, so a missing header drops the dialog's step as well.
#define GATEHOUSE_GET_ACCOUNTS 1
#endif
#if __has_include("warden/snap_mode.h")
#include "warden/snap_mode.h"
#define GATEHOUSE_SNAP_MODE 1
#endif
#if __has_include("warden/snap_paras.h")
#include "warden/snap_paras.h"
#define GATEHOUSE_SNAP_PARAS 1
#endif
#if __has_include("warden/snap_lib.h")
#include "warden/snap_lib.h"
#define GATEHOUSE_LIBRARY 1
#endif
#if __has_include("warden/ask.h")
#include "warden/ask.h"
#define GATEHOUSE_ASK 1
#endif

namespace {
// The Warden unit's module procedures, as the shell window calls them.
class TWardenModule final : public TAppModule {
  public:
    // Reads the global at each call, so the adapter may exist before the window does.
    TForm* AppForm() override { return frmAppWarden; }
    // The leading :: reaches the unit's function; without it the name would find this method,
    // which would call itself without end.
    void GetAppTitle(std::string& Title) override { ::GetAppTitle(Title); }
    QPixmap GetAppBitmap() override { return ::GetAppBitmap(); }
    QIcon GetAppIcon() override { return ::GetAppIcon(); }
    void AttachApp(TForm* MainForm, TStatusBar* StatusBar) override {
        ::AttachApp(MainForm, StatusBar);
    }
    void MergeAppMenu(TMainMenu* Menu) override { ::MergeAppMenu(Menu); }
    void DockAppToolbars(TForm* MainForm, TDock97* Dock) override {
        ::DockAppToolbars(MainForm, Dock);
    }
    void DetachApp(TMainMenu* Menu) override { ::DetachApp(Menu); }
};
}  // namespace
#endif


std::vector<TFormStep> GatehouseForms() {
#ifdef GATEHOUSE_WITH_WARDEN
    // Static because the shell keeps a bare pointer to it long after this function returns; the
    // step's lambda can also use it without a capture.
    static TWardenModule warden;
#endif
    std::vector<TFormStep> forms;
    forms.push_back({"frmMain", [] { Application->CreateForm(frmMain); }});
#ifdef GATEHOUSE_WITH_WARDEN
    forms.push_back({"frmAppWarden", [] {
                         Application->CreateForm(frmAppWarden);
                         // Needs frmMain from the step before. FormShow looks for the module only
                         // on the first show, so a later hand-over would not register it.
                         frmMain->SetAppModule(&warden);
                     }});
#ifdef GATEHOUSE_GET_ACCOUNTS
    forms.push_back({"frmGetAccounts", [] { Application->CreateForm(frmGetAccounts); }});
#endif
#endif
    forms.push_back({"frmProgress", [] { Application->CreateForm(frmProgress); }});
#ifdef GATEHOUSE_SNAP_MODE
    forms.push_back({"frmSnapMode", [] { Application->CreateForm(frmSnapMode); }});
#endif
#ifdef GATEHOUSE_SNAP_PARAS
    forms.push_back({"frmSnapParas", [] { Application->CreateForm(frmSnapParas); }});
#endif
#ifdef GATEHOUSE_LIBRARY
    forms.push_back({"frmLibrary", [] { Application->CreateForm(frmLibrary); }});
#endif
#ifdef GATEHOUSE_ASK
    forms.push_back({"frmAsk", [] { Application->CreateForm(frmAsk); }});
#endif

    return forms;
}
