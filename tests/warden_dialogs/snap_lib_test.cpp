// The library window driven headless: a real library file shown, changed and written back at
// once, with the snapshots it names.
#include "warden/snap_lib.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <filesystem>
#include <functional>

#include "dialogs_fixture.h"
#include "toolbar97/toolbar97.h"
#include "vcl/forms.h"
#include "warden/ask.h"

namespace dialogtest {
namespace {

// ---- library window ----------------------------------------------------------------------------

class LibraryWindow : public Dialogs {
  protected:
    // The window is created after the base set-up and deleted before the base tear-down, so it
    // lives wholly within the life of the fixture.
    void SetUp() override {
        Dialogs::SetUp();
        dlg_ = new TfrmLibrary();
        dlg_->DoCreate();
        Put("lib/c.snp", "I|3\r\n");
        // Five items and one parameter, $0. It is the one snapshot here that counts as having
        // parameters.
        Put("lib/a.snp", "I|5|$0=Owner\r\n");
        Put("lib/b.snp", "I|1\r\n");
        Put("lib/d.snp", "I|0\r\n");
        // Same name as lib/b.snp apart from case, but in another folder, for the add that must be
        // refused because of its place.
        Put("elsewhere/B.SNP", "I|0\r\n");
        // The header holds the number of entries and the description; each F line holds a file and
        // its comment. The entries are out of order on purpose, so that the sorting in the window
        // can be seen.
        Put("lib/web.slb", "I|3|Servers\r\nF|c.snp|third\r\nF|a.snp|first\r\nF|b.snp|second\r\n");
    }
    void TearDown() override {
        delete dlg_;
        Dialogs::TearDown();
    }
    // Joins both status panels, so one comparison covers the total and its split into normal and
    // with parameters.
    std::string Panels() const {
        return dlg_->sbrLibrary->Panels(0)->Text() + " / " + dlg_->sbrLibrary->Panels(1)->Text();
    }
    // Finds the row by its caption afresh at each call, so a test need not keep a pointer across
    // adds and deletes. Gives nullptr when the name is not listed.
    TListItem* Item(const std::string& name) const {
        for (int i = 0; i < dlg_->lvwLibrary->Items().Count(); ++i)
            if (dlg_->lvwLibrary->Items().Item(i)->Caption() == name)
                return dlg_->lvwLibrary->Items().Item(i);
        return nullptr;
    }
    TfrmLibrary* dlg_ = nullptr;
};

TEST_F(LibraryWindow, ShowsTheLibraryAndWritesEveryChangeAtOnce) {
    // Queued before Execute at the end of the test, which does not return until mnuFileExit closes
    // the window.
    Then([&] {
        EXPECT_EQ(dlg_->Caption(), "Snapshot Library - web.slb");
        EXPECT_EQ(dlg_->edtLibComment->Text(), "Servers");
        ASSERT_EQ(dlg_->lvwLibrary->Items().Count(), 3);
        EXPECT_EQ(dlg_->lvwLibrary->Items().Item(0)->Caption(), "a.snp");  // sorted by caption
        // The columns are parameter count, item count and comment: 1 for $0, 5 from the header of
        // a.snp, and the text from the library.
        EXPECT_EQ(Item("a.snp")->SubItems(), (std::vector<std::string>{"1", "5", "first"}));
        EXPECT_EQ(Item("a.snp")->ImageIndex(), 1);
        EXPECT_EQ(Panels(), "3 snapshot(s). / 2 normal, 1 with parameters.");
        Item("a.snp")->SetSelected(true);
        // With a selection, the panels count the selected rows instead of the whole library.
        EXPECT_EQ(Panels(), "1 snapshot(s) selected / 0 normal, 1 with parameters.");
        SaveScreenshot(dlg_, "library_icons");
        ExpectOneBackground(dlg_);

        // The answer for the file dialog has to be queued before the click that opens it.
        TDialogHook::PushFileName("S:\\elsewhere\\B.SNP");
        Click(dlg_->btnSnapAdd);
        // lib/B.SNP lies in the right folder but matches b.snp without regard to case, so it is
        // refused as already added.
        TDialogHook::PushFileName(Path("lib/B.SNP"));
        Click(dlg_->btnSnapAdd);
        TDialogHook::PushFileName(Path("lib/d.snp"));
        dlg_->popAdd->Click();
        // No comment is asked for when adding, so the file name stands in for it.
        EXPECT_EQ(Item("d.snp")->SubItems()[2], "d.snp");

        // The change of view must also reach both buttons and both menu items, which are checked
        // below.
        dlg_->ViewChange(false);
        EXPECT_EQ(dlg_->lvwLibrary->ViewStyle(), vsReport);
        // Every heading fits its column in the screen's font ("Parameters" was cut off).
        const QFontMetrics metrics(dlg_->lvwLibrary->font());
        for (const TListColumn& column : dlg_->lvwLibrary->Columns())
            EXPECT_GE(column.Width,
                      metrics.horizontalAdvance(QString::fromStdString(column.Caption)) + 12)
                << column.Caption;
        EXPECT_TRUE(dlg_->btnReport->Down());
        EXPECT_FALSE(dlg_->btnIcons->Down());
        EXPECT_TRUE(dlg_->mnuViewDetails->Checked());
        EXPECT_FALSE(dlg_->mnuViewIcons->Checked());

        // Three comments asked in list order; the second is cancelled.
        for (const char* name : {"a.snp", "b.snp", "c.snp"}) Item(name)->SetSelected(true);
        int asked = 0;
        // One click on btnCommSnap opens three prompts in turn. Each call therefore queues answer
        // again before it closes its own prompt, or the next prompt would find nobody to answer
        // it. It is a std::function so that the lambda can refer to itself.
        std::function<void()> answer = [&] {
            ++asked;
            EXPECT_EQ(frmAsk->Caption(), "Setting User Details");
            // Cancelling skips b.snp but does not end the round: the prompt for c.snp still
            // follows, so answer has to be queued here as well.
            if (asked == 2) {
                EXPECT_EQ(frmAsk->lblQuestion->Caption(), "Enter comment for snapshot b.snp:");
                EXPECT_EQ(frmAsk->edtQuestion->Text(), "second");
                Then(answer);
                Click(frmAsk->CancelBtn);
                return;
            }
            frmAsk->edtQuestion->SetText("note " + std::to_string(asked));
            // The third prompt is the last. Queuing once more would leave a step behind to run in
            // the next prompt, the one for the library's description.
            if (asked < 3) Then(answer);
            Click(frmAsk->OKBtn);
        };
        Then(answer);
        Click(dlg_->btnCommSnap);
        EXPECT_EQ(asked, 3);
        SaveScreenshot(dlg_, "library_details");

        Then([] {
            EXPECT_EQ(frmAsk->lblQuestion->Caption(), "Enter description for library web.slb:");
            frmAsk->edtQuestion->SetText("Web farm");
            Click(frmAsk->OKBtn);
        });
        dlg_->mnuEditLib->Click();
        EXPECT_EQ(dlg_->edtLibComment->Text(), "Web farm");

        // The rows a, b and c are still selected from the comments, and a.snp has to survive the
        // delete.
        dlg_->lvwLibrary->ClearSelection();
        Item("c.snp")->SetSelected(true);
        Item("b.snp")->SetSelected(true);
        Click(dlg_->btnSnapDel);
        // Three rows at the start plus d.snp makes four; deleting b and c leaves two.
        EXPECT_EQ(dlg_->lvwLibrary->Items().Count(), 2);
        dlg_->mnuHelpLib->Click();
        dlg_->mnuFileExit->Click();
    });
    EXPECT_TRUE(dlg_->Execute(Path("lib/web.slb")));
    // Two messages for three adds: d.snp went in without a word.
    EXPECT_EQ(Texts(), (std::vector<std::string>{
                           "The snapshot S:\\elsewhere\\B.SNP cannot be added: snapshots must lie "
                           "in the library's folder S:\\lib\\.",
                           "Snapshot already added."}));
    EXPECT_EQ(HelpPage(), "700.html");
    // There is no save step, so the file already holds the result: the count in the header has
    // followed the changes and a.snp carries the first note.
    EXPECT_EQ(Get("lib/web.slb"), "I|2|Web farm\r\nF|a.snp|note 1\r\nF|d.snp|d.snp\r\n");
    // Deleting takes the entry out of the library but leaves the snapshot file on disk.
    EXPECT_TRUE(fs::exists(dir_ / "lib/b.snp"));
    EXPECT_TRUE(fs::exists(dir_ / "lib/c.snp"));
}

TEST_F(LibraryWindow, RejectedLibraryIsNotShown) {
    // The header promises five entries and one follows, so the library is refused.
    Put("lib/bad.slb", "I|5|x\r\nF|a.snp|one\r\n");
    EXPECT_FALSE(dlg_->Execute(Path("lib/bad.slb")));
    EXPECT_FALSE(dlg_->isVisible());
    EXPECT_TRUE(TDialogHook::Shown().empty());
}

// A snapshot the library names but its folder lacks (or one that cannot be read) shows without a
// parameter count and with -1 items, and the rest of the library stays usable: the entry can be
// deleted.
TEST_F(LibraryWindow, AMissingSnapshotShowsAsSuchAndCanBeDeleted) {
    // The item count is not a number, so this file exists but cannot be read as a snapshot.
    Put("lib/garbled.snp", "I|many\r\n");
    Put("lib/holes.slb", "I|3|x\r\nF|a.snp|one\r\nF|gone.snp|two\r\nF|garbled.snp|three\r\n");
    // The checks sit in a queued step. Without this flag they could be skipped unnoticed if the
    // window never opened.
    bool shown = false;
    Then([&] {
        shown = true;
        ASSERT_EQ(dlg_->lvwLibrary->Items().Count(), 3);
        EXPECT_EQ(Item("a.snp")->SubItems(), (std::vector<std::string>{"1", "5", "one"}));
        EXPECT_EQ(Item("gone.snp")->SubItems(), (std::vector<std::string>{"", "-1", "two"}));
        EXPECT_EQ(Item("garbled.snp")->SubItems(), (std::vector<std::string>{"", "-1", "three"}));
        // No parameter count means the plain picture, 0, where a.snp with its parameter has 1.
        EXPECT_EQ(Item("gone.snp")->ImageIndex(), 0);
        dlg_->ViewChange(false);
        SaveScreenshot(dlg_, "library_missing_snapshot");
        Item("gone.snp")->SetSelected(true);
        Item("garbled.snp")->SetSelected(true);
        dlg_->mnuFileDelete->Click();
        EXPECT_EQ(dlg_->lvwLibrary->Items().Count(), 1);
        dlg_->mnuFileExit->Click();
    });
    EXPECT_TRUE(dlg_->Execute(Path("lib/holes.slb")));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(Texts().empty());
    // Both broken entries are gone and the header count has dropped from 3 to 1, though neither
    // file could be read.
    EXPECT_EQ(Get("lib/holes.slb"), "I|1|x\r\nF|a.snp|one\r\n");
}

// Adding takes what a library can hold and nothing else, told with the file the user chose.
TEST_F(LibraryWindow, AddingRefusesNamesALibraryCannotHoldAndTakesDottedOnes) {
    Put("lib/a=b.snp", "I|0\r\n");
    Put("lib/a", "I|9\r\n");  // what the name was cut to
    // Two dots inside a name are allowed; it is the bare name ".." that a library cannot hold.
    Put("lib/v1..2.snp", "I|2\r\n");
    Put("lib/\xC3\xBF.snp", "I|0\r\n");
    Put("lib/y.slb", "I|1|d\r\nF|\xC3\xBF.snp|small y\r\n");
    Then([&] {
        TDialogHook::PushFileName(Path("lib/a=b.snp"));
        Click(dlg_->btnSnapAdd);
        // U+0178 is the capital of U+00FF: the same file, already in the library.
        TDialogHook::PushFileName(Path("lib/\xC5\xB8.SNP"));
        Click(dlg_->btnSnapAdd);
        TDialogHook::PushFileName(Path("lib/v1..2.snp"));
        Click(dlg_->btnSnapAdd);
        // EXPECT_NE lets the test go on, so the lookup is repeated in the if to keep a missing row
        // from being dereferenced.
        EXPECT_NE(Item("v1..2.snp"), nullptr);
        if (Item("v1..2.snp")) {
            EXPECT_EQ(Item("v1..2.snp")->SubItems(),
                      (std::vector<std::string>{"0", "2", "v1..2.snp"}));
        }
        // One entry from the file plus v1..2.snp; the two refused names added nothing.
        EXPECT_EQ(dlg_->lvwLibrary->Items().Count(), 2);
        dlg_->mnuFileExit->Click();
    });
    EXPECT_TRUE(dlg_->Execute(Path("lib/y.slb")));
    EXPECT_EQ(Texts(), (std::vector<std::string>{
                           "The snapshot S:\\lib\\a=b.snp cannot be added. A snapshot in a library "
                           "must have a plain file name, not \".\" or \"..\", without \\ / : * ? "
                           "\" < > | = or control characters.",
                           "Snapshot already added."}));
    EXPECT_EQ(Get("lib/y.slb"), "I|2|d\r\nF|\xC3\xBF.snp|small y\r\nF|v1..2.snp|v1..2.snp\r\n");
}

// A library that reads as valid can be changed: a LF alone in a comment or the description is
// part of the text and is written back as it was.
TEST_F(LibraryWindow, ALibraryWithALineFeedInItsTextsCanBeChanged) {
    // Records end in CR LF, so the single LF in the description and in the comment of a.snp must
    // not split them.
    Put("lib/lf.slb", "I|2|first\nsecond\r\nF|a.snp|one\ntwo\r\nF|b.snp|b\r\n");
    Then([&] {
        // Deleting b.snp forces the file to be written again, which is what puts the line feeds to
        // the test.
        Item("b.snp")->SetSelected(true);
        Click(dlg_->btnSnapDel);
        EXPECT_EQ(dlg_->lvwLibrary->Items().Count(), 1);
        dlg_->mnuFileExit->Click();
    });
    EXPECT_TRUE(dlg_->Execute(Path("lib/lf.slb")));
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(Get("lib/lf.slb"), "I|1|first\nsecond\r\nF|a.snp|one\ntwo\r\n");
}

}  // namespace
}  // namespace dialogtest
