/*
 * Checks that help requests open the right page in the viewer window, or report an error and
 * return false. Each fixture test gets a help "file" that is really a folder of HTML pages, sets
 * it on the shared Application object and asks for a context or command. The viewer is then looked
 * up among the top-level widgets and its page inspected.
 */
#include "win/winhelp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTextBrowser>
#include <filesystem>
#include <fstream>

#include "gui_test_support.h"
#include "vcl/dialogs.h"
#include "vcl/forms.h"

namespace fs = std::filesystem;

namespace {

class WinHelpTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's folders.
        dir_ = fs::temp_directory_path() / ("winhelp_test_" + std::to_string(::getpid()));
        // A context number names its page, so 300 is 300.html; the contents are index.html.
        fs::create_directories(dir_ / "Brackdoc.HLP");
        std::ofstream(dir_ / "Brackdoc.HLP" / "index.html") << "<h1>Contents</h1>";
        std::ofstream(dir_ / "Brackdoc.HLP" / "300.html") << "<h1>Account picker</h1>";
        Application->SetTitle("Brackwell");
        Application->SetHelpFile((dir_ / "Brackdoc.HLP").string());
        TDialogHook::ClearShown();
    }
    void TearDown() override {
        // Help is told to quit before its pages are deleted, so no viewer is carried into the next
        // test.
        WinHelpA(nullptr, nullptr, HELP_QUIT, 0);
        fs::remove_all(dir_);
    }
    // Gives null while no top-level widget bears the viewer's name.
    static QTextBrowser* Browser() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "HelpViewer") return w->findChild<QTextBrowser*>("HelpBrowser");
        return nullptr;
    }
    fs::path dir_;
};

}  // namespace

TEST_F(WinHelpTest, ContextsOpenTheirPageAndTheContentsOpenTheIndex) {
    ASSERT_TRUE(Application->HelpContext(300));
    QTextBrowser* browser = Browser();
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->window()->isVisible());
    EXPECT_TRUE(browser->source().path().endsWith("/300.html"));
    EXPECT_TRUE(browser->toPlainText().contains("Account picker"));
    EXPECT_EQ(browser->window()->windowTitle(), "Brackdoc Help");
    SaveScreenshot(browser->window(), "help_viewer");

    ASSERT_TRUE(Application->HelpCommand(HELP_CONTENTS, 0));
    EXPECT_TRUE(browser->source().path().endsWith("/index.html"));
    ASSERT_TRUE(
        Application->HelpCommand(HELP_COMMAND, reinterpret_cast<std::uintptr_t>("Search()")));
    EXPECT_TRUE(TDialogHook::Shown().empty());
}

TEST_F(WinHelpTest, AMissingTopicOrFileIsSaidAndFails) {
    EXPECT_FALSE(Application->HelpContext(999));
    Application->SetHelpFile((dir_ / "Missing.HLP").string());
    EXPECT_FALSE(Application->HelpContext(300));
    auto shown = TDialogHook::Shown();
    // One message for each failure, in order: context 999 has no page, then the file itself is
    // absent.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].caption, "Brackwell");
    EXPECT_NE(shown[0].text.find("999"), std::string::npos);
    EXPECT_NE(shown[1].text.find("Missing.HLP"), std::string::npos);
}

TEST(WinHelpResolve, BareNamesAreFoundBesideTheProgramWithoutRegardToCase) {
    fs::path app_dir = QCoreApplication::applicationDirPath().toStdString();
    fs::path help = app_dir / "Casetest.HLP";
    fs::create_directories(help);
    EXPECT_EQ(fs::path(WinHelpResolve("CASETEST.hlp")).filename(), "Casetest.HLP");
    // With the folder gone the same name must resolve to the empty string.
    fs::remove_all(help);
    EXPECT_EQ(WinHelpResolve("CASETEST.hlp"), "");
}
