/*
 * Drives a folder chooser in two ways. The table test runs it against a scripted dialog hook, with
 * answers queued before Execute and the shown dialogs read back afterwards. The other test removes
 * the hook and operates the real modal browser from a timer. Both use a temporary directory mapped
 * as drive C, holding Data\Reports.
 */
#include "components/folder_browse.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>

#include "gui_test_support.h"
#include "support/temp_machine.h"
#include "vcl/dialogs.h"

namespace fs = std::filesystem;

namespace {
class FolderBrowseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        c_ = machine_.MapDrive('C');
        fs::create_directories(fs::path(c_) / "Data" / "Reports");
        TDialogHook::ClearShown();
    }
    TempMachine machine_;
    std::string c_;
};
}  // namespace

// Directory is both input and output: it names the preselected folder, and it changes only when
// Execute returns true. Picking the computer itself counts as a failure, because it has no path to
// return.
TEST_F(FolderBrowseTest, ChoosingAFolderSetsDirectoryAndFailuresLeaveIt) {
    struct Case {
        const char* preset;
        const char* answer;  // "" cancels, "*" picks the computer
        bool result;
        const char* directory;
    } cases[] = {
        {"C:\\Data", "C:\\Data\\Reports", true, "C:\\Data\\Reports"},
        {"", "C:\\", true, "C:\\"},
        {"C:\\Data", "", false, "C:\\Data"},
        {"C:\\Data", "*", false, "C:\\Data"},
    };
    for (const Case& c : cases) {
        TDialogHook::ClearShown();
        TFolderBrowse browse;
        browse.Title = "Start Directory";
        browse.Directory = c.preset;
        TDialogHook::PushFolder(c.answer);
        EXPECT_EQ(browse.Execute(nullptr), c.result) << c.answer;
        EXPECT_EQ(browse.Directory, c.directory) << c.answer;
        auto shown = TDialogHook::Shown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, "Start Directory");
        EXPECT_EQ(shown[0].folder, c.preset);  // preselected through the browser's message
    }
}

TEST_F(FolderBrowseTest, TheRealBrowserOpensAtThePresetFolderAndReturnsTheChoice) {
    TDialogHook::Remove();
    bool ok_enabled_on_computer = true;
    QString preselected;
    // Execute blocks in the dialog's own event loop, so the zero timer must be queued before that
    // call. It then fires once the dialog is up, and its click on OK lets Execute return.
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        auto* tree = dialog->findChild<QTreeWidget*>("Folders");
        auto* ok = dialog->findChild<QPushButton*>("OK");
        preselected = tree->currentItem()->text(0);
        SaveScreenshot(dialog, "folder_browser");
        tree->setCurrentItem(tree->topLevelItem(0));
        ok_enabled_on_computer = ok->isEnabled();
        tree->setCurrentItem(tree->topLevelItem(0)->child(0));  // (C:)
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    TFolderBrowse browse;
    browse.Title = "Choose the start directory";
    // The preset is in upper case while the folder on disk is "Reports", so preselecting it
    // requires a match that ignores case.
    browse.Directory = "C:\\DATA\\REPORTS";
    bool chosen = browse.Execute(nullptr);
    TDialogHook::Install();
    EXPECT_EQ(preselected, "Reports");
    EXPECT_FALSE(ok_enabled_on_computer);
    EXPECT_TRUE(chosen);
    EXPECT_EQ(browse.Directory, "C:\\");
}
