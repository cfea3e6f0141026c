/*
 * Drives the open and save dialogs without a person at the screen: a test queues replies on
 * TDialogHook, calls Execute and reads back the log of what was shown. Queue and log are static,
 * so replies have to be pushed before Execute and in the order the dialog will use them up. The
 * fixture maps drive C onto a temporary machine holding one snapshot, which gives the existence
 * checks real files to meet.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/temp_machine.h"
#include "vcl/dialogs.h"

namespace fs = std::filesystem;

namespace {
class FileDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        c_ = machine_.MapDrive('C');
        fs::create_directories(fs::path(c_) / "Snaps");
        std::ofstream(fs::path(c_) / "Snaps" / "old.snp") << "I|0\r\n";
        // The log outlives a test, so without this the size checks would also count dialogs shown
        // by earlier tests.
        TDialogHook::ClearShown();
    }
    TempMachine machine_;
    std::string c_;
};
}  // namespace

TEST_F(FileDialogTest, TheHookChoosesCancelsAndRecordsTheDialog) {
    TOpenDialog open(nullptr);
    open.SetFilter("Snapshot Files (*.snp)|*.snp");
    open.SetTitle("Open Snapshot ");
    open.SetFileName("C:\\Snaps\\last.slb");
    TDialogHook::PushFileName("C:\\Snaps\\old.snp");
    ASSERT_TRUE(open.Execute());
    EXPECT_EQ(open.FileName(), "C:\\Snaps\\old.snp");
    EXPECT_FALSE(open.Execute());  // nothing queued: cancelled, the name stays
    EXPECT_EQ(open.FileName(), "C:\\Snaps\\old.snp");
    // An empty name counts as a cancel, but the dialog is still logged, which makes three entries
    // with the two calls above.
    TDialogHook::PushFileName("");
    EXPECT_FALSE(open.Execute());

    auto shown = TDialogHook::Shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].caption, "Open Snapshot ");
    EXPECT_EQ(shown[0].file_name, "C:\\Snaps\\last.slb");
    EXPECT_EQ(shown[0].filter, "Snapshot Files (*.snp)|*.snp");
    EXPECT_EQ(shown[0].answer, mrOk);
    EXPECT_EQ(shown[1].answer, mrCancel);
    // Semicolons between patterns become spaces and pairs are joined by ";;". The patterns are
    // appended in brackets even where the caption already names them, so they appear twice in the
    // first entry.
    EXPECT_EQ(FilterToQt("Snapshot Files and Libraries (*.snp;*.slb)|*.snp;*.slb|All|*.*"),
              "Snapshot Files and Libraries (*.snp;*.slb) (*.snp *.slb);;All (*.*)");
}

TEST_F(FileDialogTest, SaveAddsTheExtensionAndAsksBeforeReplacingAFile) {
    TSaveDialog save(nullptr);
    save.SetDefaultExt("snp");
    save.SetOptions(ofOverwritePrompt | ofHideReadOnly);
    TDialogHook::PushFileName("C:\\Snaps\\old");  // becomes old.snp, which exists
    TDialogHook::PushAnswer(mrNo);                // not replaced: choose again
    TDialogHook::PushFileName("C:\\Snaps\\new.v2");
    ASSERT_TRUE(save.Execute());
    EXPECT_EQ(save.FileName(), "C:\\Snaps\\new.v2");
    auto shown = TDialogHook::Shown();
    // The entries are file dialog, question, file dialog. The second name already has an
    // extension, so "snp" is not added, and no such file exists, so no second question follows.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[1].text, "C:\\Snaps\\old.snp already exists.\nDo you want to replace it?");
    EXPECT_EQ(shown[1].buttons, (TMsgDlgButtons{mbYes, mbNo}));

    TDialogHook::PushFileName("C:\\Snaps\\old.snp");
    TDialogHook::PushAnswer(mrYes);
    ASSERT_TRUE(save.Execute());
    EXPECT_EQ(save.FileName(), "C:\\Snaps\\old.snp");
}

TEST_F(FileDialogTest, OpenRefusesMissingFilesAndFoldersWhenTheyMustExist) {
    TOpenDialog open(nullptr);
    open.SetOptions(ofFileMustExist | ofPathMustExist | ofHideReadOnly);
    TDialogHook::PushFileName("C:\\Snaps\\gone.snp");
    TDialogHook::PushFileName("C:\\Nowhere\\x.snp");
    TDialogHook::PushFileName("c:\\snaps\\OLD.snp");
    ASSERT_TRUE(open.Execute());
    EXPECT_EQ(open.FileName(), "c:\\snaps\\OLD.snp");
    auto shown = TDialogHook::Shown();
    // Each refusal logs a message and reopens the dialog: entries 0, 2 and 4 are file dialogs, 1
    // and 3 the messages. The last name matches old.snp despite its case and is returned as typed.
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_NE(shown[1].text.find("File not found."), std::string::npos);
    EXPECT_NE(shown[3].text.find("C:\\Nowhere\\x.snp"), std::string::npos);
}
