// The program's own windows through a whole run in this process, on a fresh machine with the
// control registered: start-up, the first show activating the permission manager, the close box
// ending the loop, and every window destroyed when the application goes.
#include "gatehouse/program_forms.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <memory>

#include "engine/progress.h"
#include "gatehouse/main_form.h"
#include "gatehouse/start_up.h"
#include "gui_test_support.h"
#include "support/temp_machine.h"
#include "toolbar97/toolbar97.h"
#include "vcl/com_ctrls.h"
#include "vcl/dialogs.h"
#include "vcl/forms.h"
#include "vcl/menus.h"
#include "worker_fixture.h"
#ifdef GATEHOUSE_WITH_WARDEN
#include "components/dir_tree.h"
#include "warden/ask.h"
#include "warden/get_accounts.h"
#include "warden/snap_lib.h"
#include "warden/snap_mode.h"
#include "warden/snap_paras.h"
#include "warden/warden.h"
#endif

namespace {
using Strings = std::vector<std::string>;

Strings Captions(const TMenuItem* items) {
    Strings captions;
    for (int i = 0; i < items->Count(); ++i) captions.push_back(items->Items(i)->Caption());
    return captions;
}

// What the user sees of the main window once the loop has shown it.
struct TShellState {
    Strings bar;
    Strings toolbars_listed;
    Strings popup_listed;
    std::vector<bool> ticks;
    Strings docked;  // captions of the visible toolbars on the top dock
    bool harrow_apps_visible = true;
    std::string caption;
    int width = 0, height = 0;
    bool tree_has_nodes = false;
    bool directory_chosen = true;
    int item_lines = -1;
};

// Runs fn from the loop once the first show has activated the module; activation reads the
// drives and serves pending messages meanwhile, so a plain zero timer could fire half-way.
void WhenStarted(const std::function<void()>& fn) {
    QTimer::singleShot(10, [fn] {
        if (!frmMain->Started()) return WhenStarted(fn);
        fn();
    });
}
}  // namespace

TEST(ProgramForms, StartUpShowsTheShellWithThePermissionManagerActive) {
#ifndef GATEHOUSE_WITH_WARDEN
    GTEST_SKIP() << "built without the permission manager";
#else
    TempMachine machine;
    machine.MapDrive('C');
    const workertest::ToolRun reg = testsupport::RegisterAclControl();
    ASSERT_EQ(reg.exit_code, 0) << reg.out << reg.err;
    int argc = 1;
    char name[] = "gatehouse";
    char* argv[] = {name, nullptr};
    auto application = std::make_unique<TApplication>(argc, argv);
    TDialogHook::Install();

    const std::vector<TFormStep> forms = GatehouseForms();
    StartUp(forms);
    // The eight windows, in the order start-up makes them (the account picker after the Warden
    // window whose image list and server name it takes), each the one its global names.
    Strings steps;
    for (const TFormStep& step : forms) steps.push_back(step.name);
    EXPECT_EQ(steps, (Strings{"frmMain", "frmAppWarden", "frmGetAccounts", "frmProgress",
                              "frmSnapMode", "frmSnapParas", "frmLibrary", "frmAsk"}));
    const std::vector<TForm*> made = {frmMain,     frmAppWarden, frmGetAccounts, frmProgress,
                                      frmSnapMode, frmSnapParas, frmLibrary,     frmAsk};
    ASSERT_EQ(Application->FormCount(), static_cast<int>(made.size()));
    for (int i = 0; i < Application->FormCount(); ++i) {
        EXPECT_NE(made[static_cast<std::size_t>(i)], nullptr) << steps[static_cast<std::size_t>(i)];
        EXPECT_EQ(Application->Forms(i), made[static_cast<std::size_t>(i)]) << i;
    }
    EXPECT_EQ(Application->MainForm(), frmMain);
    EXPECT_EQ(Application->Title(), "Harrow");

    std::vector<std::string> bar;
    TShellState seen;
    WhenStarted([&] {
        for (const TMenuItem* item : frmMain->mnuMain->BarItems())
            if (item->Visible()) bar.push_back(item->Caption());
        Settle();
        seen.bar = bar;
        frmMain->mnuDisplayToolbars->Click();  // opening the menu ticks its items
        seen.toolbars_listed = Captions(frmMain->mnuDisplayToolbars);
        seen.popup_listed = Captions(frmMain->popToolBars->Items());
        for (int i = 0; i < frmMain->mnuDisplayToolbars->Count(); ++i)
            seen.ticks.push_back(frmMain->mnuDisplayToolbars->Items(i)->Checked());
        for (TToolbar97* toolbar : TToolbar97::ToolbarsOf(frmMain))
            if (toolbar->Visible() && toolbar->DockedTo() == frmMain->dckTop)
                seen.docked.push_back(toolbar->Caption());
        seen.harrow_apps_visible = frmMain->tbrHarrowApps->Visible();
        seen.caption = frmMain->Caption();
        seen.width = frmMain->width();
        seen.height = frmMain->height();
        seen.tree_has_nodes = frmAppWarden->treShell->Items().Count() > 0;
        seen.directory_chosen = frmAppWarden->treShell->Selected() != nullptr;
        seen.item_lines = frmAppWarden->treItems->Items().Count();

        SaveScreenshot(frmMain, "gatehouse");
        frmMain->close();  // the close box ends the program like Exit
    });
    Application->Run();
    EXPECT_TRUE(Application->Terminated());
    EXPECT_EQ(frmMain->Caption(), "Brackwell");
    EXPECT_EQ(Application->Title(), "Brackwell");
    ASSERT_FALSE(bar.empty());
    EXPECT_EQ(bar.front(), "&File");
    // The permission manager is active: its menus merged between the shell's, its toolbars on
    // the top dock, listed and ticked; the shell's module-button toolbar neither listed nor seen.
    EXPECT_EQ(seen.bar, (Strings{"&File", "&Snapshots", "&Tools", "&Display", "&Help"}));
    const Strings module_toolbars{"BKW Views", "Snapshot Tools", "Permissions Control"};
    EXPECT_EQ(seen.toolbars_listed, module_toolbars);
    EXPECT_EQ(seen.popup_listed, module_toolbars);
    EXPECT_EQ(seen.ticks, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(seen.docked, module_toolbars);
    EXPECT_FALSE(seen.harrow_apps_visible);
    EXPECT_EQ(seen.caption, "Brackwell");
    EXPECT_EQ(seen.width, 741);
    EXPECT_EQ(seen.height, 560);
    EXPECT_TRUE(seen.tree_has_nodes) << "the drives are read while the module is activated";
    // Nothing is chosen until the user chooses: no directory, so no items.
    EXPECT_FALSE(seen.directory_chosen);
    EXPECT_EQ(seen.item_lines, 0);
    ASSERT_EQ(frmMain->AppList().Count(), 2);
    EXPECT_EQ(frmMain->AppList().Strings(1), "Brackwell");
    for (const TShownDialog& box : TDialogHook::Shown())
        ADD_FAILURE() << "start-up showed \"" << box.caption << "\": " << box.text;

    TDialogHook::Remove();
    application.reset();
    EXPECT_EQ(frmMain, nullptr) << "the main window went with the application";
#endif
}

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
