// The program's own windows through a whole run in this process, on a fresh machine with the
// control registered: start-up, the first show activating the permission manager, the close box
// ending the loop, and every window destroyed when the application goes.
#include <gtest/gtest.h>

#include <QTimer>
#include <cstdlib>
#include <memory>

#include "gatehouse/main_form.h"
#include "gatehouse/program_forms.h"
#include "gatehouse/start_up.h"
#include "gui_test_support.h"
#include "support/temp_machine.h"
#include "vcl/dialogs.h"
#include "vcl/forms.h"
#include "vcl/menus.h"
#include "worker_fixture.h"

TEST(ProgramForms, StartUpShowsTheShellWithThePermissionManagerActive) {
#ifndef GATEHOUSE_WITH_WARDEN
    GTEST_SKIP() << "built without the permission manager";
#else
    TempMachine machine;
    const workertest::ToolRun reg = testsupport::RegisterAclControl();
    ASSERT_EQ(reg.exit_code, 0) << reg.out << reg.err;
    int argc = 1;
    char name[] = "gatehouse";
    char* argv[] = {name, nullptr};
    auto application = std::make_unique<TApplication>(argc, argv);
    TDialogHook::Install();

    const std::vector<TFormStep> forms = GatehouseForms();
    StartUp(forms);
    EXPECT_EQ(Application->FormCount(), static_cast<int>(forms.size()));
    EXPECT_EQ(Application->MainForm(), frmMain);
    EXPECT_EQ(Application->Title(), "Harrow");

    std::vector<std::string> bar;
    QTimer::singleShot(0, [&] {
        for (const TMenuItem* item : frmMain->mnuMain->BarItems())
            if (item->Visible()) bar.push_back(item->Caption());
        Settle();
        SaveScreenshot(frmMain, "gatehouse");
        frmMain->close();  // the close box ends the program like Exit
    });
    Application->Run();
    EXPECT_TRUE(Application->Terminated());
    EXPECT_EQ(frmMain->Caption(), "Brackwell");
    EXPECT_EQ(Application->Title(), "Brackwell");
    ASSERT_FALSE(bar.empty());
    EXPECT_EQ(bar.front(), "&File");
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
