// The splash screen and the about box in both layouts, on a fresh machine, headless.
#include "shell/splash.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "components/sys_info.h"
#include "gui_test_support.h"
#include "support/temp_machine.h"
#include "vcl/dialogs.h"
#include "vcl/ext_ctrls.h"
#include "vcl/std_ctrls.h"
#include "win/sysinfo.h"

namespace {
// Runs each test with a new form inside its own TempMachine. The machine is a member, so it exists
// before SetUp creates the form and goes away after TearDown has deleted it. The form is reached
// through frmSplash, which is declared outside the fixture and is valid between those two calls.
class Splash : public ::testing::Test {
  protected:
    void SetUp() override {
        // Cleared before the form is made, so a dialog raised by its constructor would be counted
        // too.
        TDialogHook::ClearShown();
        frmSplash = new TfrmSplash();
    }
    void TearDown() override { delete frmSplash; }
    TempMachine machine_;
};
}  // namespace

TEST_F(Splash, SplashLayoutIsABorderlessPictureWithTheLoadingMessage) {
    frmSplash->FormView(false, "Version 1.0.1");
    // Qt's isVisible is true for a child only when its window is shown, so this has to come before
    // the visibility checks.
    frmSplash->show();
    Settle();
    EXPECT_EQ(frmSplash->BorderStyle(), bsNone);
    EXPECT_TRUE(frmSplash->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(frmSplash->ClientHeight(), 281);
    EXPECT_EQ(frmSplash->ClientWidth(), 308);
    EXPECT_TRUE(frmSplash->pnlMesg->isVisible());
    EXPECT_FALSE(frmSplash->pnlSysInfo->isVisible());
    EXPECT_FALSE(frmSplash->pnlButt->isVisible());
    EXPECT_EQ(frmSplash->pnlMesg->Caption(), " Harrow is Loading. Please Wait...");
    EXPECT_EQ(frmSplash->lblAppInfo->Caption(), "Version 1.0.1");
    const int panel = frmSplash->pnlInfo->width();
    // The picture is centred as if 300 wide and then shifted by 3. In a panel 308 wide, x would be
    // 4 + 3 = 7.
    EXPECT_EQ(frmSplash->imgProgram->x(), (panel - 300) / 2 + 3);
    EXPECT_EQ(frmSplash->lblAppInfo->x(), (panel - frmSplash->lblAppInfo->width()) / 2);
    EXPECT_TRUE(TDialogHook::Shown().empty()) << "the splash asks nothing of the system";
    SaveScreenshot(frmSplash, "splash");
}

TEST_F(Splash, AboutLayoutShowsUserSystemAndHardwareUnderACaption) {
    frmSplash->FormView(true, "Brackwell. Version 1.0.1");
    frmSplash->show();
    Settle();
    EXPECT_EQ(frmSplash->BorderStyle(), bsSingle);
    EXPECT_FALSE(frmSplash->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(frmSplash->Caption(), "About Harrow");
    EXPECT_FALSE(frmSplash->Icon().isNull()) << "the caption bar shows the program's icon";
    EXPECT_EQ(frmSplash->ClientHeight(), 399);
    EXPECT_FALSE(frmSplash->pnlMesg->isVisible());
    EXPECT_TRUE(frmSplash->pnlSysInfo->isVisible());
    EXPECT_TRUE(frmSplash->pnlButt->isVisible());

    char user[64] = {};
    // Holds the buffer size on entry and the length of the name, with its terminating zero, on
    // return.
    DWORD size = sizeof user;
    ASSERT_TRUE(GetUserNameA(user, &size));
    // The expected texts depend on the machine, so they are put together from the same facts at
    // run time. The form's part in this is the joining text: " - ", "0." and " with ".
    TSysInfo facts;
    EXPECT_EQ(frmSplash->lblNameInfo->Caption(), user);
    EXPECT_EQ(frmSplash->lblOperSysInfo->Caption(),
              facts.OperatingSystem() + " - " + facts.WinVersion() + "0." + facts.Build());
    EXPECT_EQ(frmSplash->lblHardwareInfo->Caption(), facts.CPU() + " with " + facts.TotalMemory());
    // Without this the hardware check would also pass with the memory text missing on both sides.
    EXPECT_NE(facts.TotalMemory(), "");
    EXPECT_TRUE(TDialogHook::Shown().empty());
    SaveScreenshot(frmSplash, "about_box");
}

TEST_F(Splash, OkClosesTheAboutBoxWithOk) {
    frmSplash->FormView(true, "Brackwell. Version 1.0.1");
    frmSplash->show();
    Settle();
    frmSplash->btnOk->click();
    // The form was opened with show, not as a modal dialog, so the outcome is read from the
    // property instead of a return value.
    EXPECT_EQ(frmSplash->ModalResult(), mrOk);
}

TEST_F(Splash, VersionTextStaysCentredAndAWideOneStartsLeftOfThePanel) {
    // A label wider than the panel gets a negative x. With a panel of 300 and a label of 500, (300
    // - 500) / 2 is -100, so the text is cut equally at both ends.
    struct Case {
        std::string text;
        bool wider_than_panel;
    } cases[] = {
        {"V", false},
        {"Brackwell. Version 1.0.1", false},
        {std::string(80, 'W'), true},
    };
    for (const Case& c : cases) {
        // The same form is filled again without being shown, so the label has to take its new
        // width and position within this call.
        frmSplash->FormView(true, c.text);
        const int panel = frmSplash->pnlInfo->width();
        const int width = frmSplash->lblAppInfo->width();
        EXPECT_EQ(frmSplash->lblAppInfo->x(), (panel - width) / 2) << c.text;
        EXPECT_EQ(frmSplash->lblAppInfo->x() < 0, c.wider_than_panel) << c.text;
    }
}

// The user name comes from the account the process runs as; an account without an entry in the
// password database goes by $USER. Run as such an account (root may switch its effective id and
// back) to try names of each length. The size passed counts the terminating zero, so 20
// characters no longer fit.
TEST_F(Splash, AUserNameOfTwentyCharactersDoesNotFitAndIsReportedFirst) {
    if (geteuid() != 0) GTEST_SKIP() << "needs to run as an account without a password entry";
    constexpr uid_t kNoEntry = 54321;
    // If the account had an entry, its name would be used and $USER would not matter.
    ASSERT_EQ(getpwuid(kNoEntry), nullptr);
    const char* previous = std::getenv("USER");
    // Copied because the later setenv may invalidate the pointer from getenv. After that, previous
    // serves just to tell whether the variable was set.
    const std::string saved = previous ? previous : "";
    struct Case {
        std::string name;
        bool fits;
    } cases[] = {
        {std::string(19, 'u'), true},
        {std::string(20, 'u'), false},
        {std::string(40, 'u'), false},
    };
    for (const Case& c : cases) {
        // Empties the record so that a message from the previous name is not counted again.
        TDialogHook::ClearShown();
        setenv("USER", c.name.c_str(), 1);
        // Switched just around the call that looks up the name. The real id stays root, which is
        // what allows the switch back on the line after it.
        ASSERT_EQ(seteuid(kNoEntry), 0);
        frmSplash->FormView(true, "Brackwell. Version 1.0.1");
        ASSERT_EQ(seteuid(0), 0);
        const auto shown = TDialogHook::Shown();
        if (c.fits) {
            EXPECT_TRUE(shown.empty()) << c.name.size();
            EXPECT_EQ(frmSplash->lblNameInfo->Caption(), c.name);
        } else {
            // An ASSERT, because shown[0] is read next. It also fixes the number of messages: a
            // name that does not fit is reported once.
            ASSERT_EQ(shown.size(), 1u) << c.name.size();
            EXPECT_EQ(shown[0].text, "Get User failed");
            EXPECT_EQ(frmSplash->lblNameInfo->Caption(), "") << "a failed call leaves no name";
        }
        // The box still opens in its about layout.
        EXPECT_EQ(frmSplash->ClientHeight(), 399);
        // The form is not shown in this test, so isVisible would be false. isVisibleTo asks
        // whether the panel would appear if the form did.
        EXPECT_TRUE(frmSplash->pnlButt->isVisibleTo(frmSplash));
    }
    // An unset variable and an empty one both give an empty saved text, so the pointer decides
    // between restoring and removing.
    if (previous)
        setenv("USER", saved.c_str(), 1);
    else
        unsetenv("USER");
}
