/*
 * Runs one progress window through scripted passes and checks its layouts, texts, gauge and
 * failure list, and what closing it, Esc and Enter do. The window is created once for the suite,
 * so a test meets whatever the one before it left, and BeginPass or ShowPass has to bring back the
 * working layout. PassEnded then switches to the finished one. Tests that need no user input call
 * the window straight from the test body; the others queue their steps on timers and enter
 * ShowPass, which blocks until the window closes. In the last test a thread reports through
 * Synchronize while that modal loop runs.
 */
#include "engine/progress.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "gui_test_support.h"
#include "rtl/thread.h"

namespace {

// The window as the program has it: one instance, reused by every pass.
class ProgressTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { form_ = new TfrmProgress(); }
    // Clearing the pointer keeps it from dangling if the suite is set up again in the same
    // process.
    static void TearDownTestSuite() {
        delete form_;
        form_ = nullptr;
    }
    void SetUp() override { cancels_ = 0; }

    // The callback captures the fixture, which GoogleTest destroys after each test while the
    // window lives on. Each test therefore hands over its own through BeginPass or ShowPass before
    // a cancel can be pressed.
    std::function<void()> Cancel() {
        return [this] { ++cancels_; };
    }
    // One apply pass over items, each named in failed failing, as the worker reports it.
    void ScriptedApply(const std::vector<std::string>& items,
                       const std::vector<std::string>& failed) {
        // BeginPass is left to the caller, which lets a test also end a pass on a window that was
        // not prepared first.
        form_->StartApplyPass(static_cast<int>(items.size()));
        int visited = 0;
        for (const std::string& item : items) {
            // The count goes up before the outcome is known, so failed items move the gauge too:
            // three items with two failures still end at "3 of 3".
            form_->ItemVisited(item, ++visited);
            if (std::find(failed.begin(), failed.end(), item) != failed.end())
                form_->ItemFailed(item);
        }
        // The subtraction is unsigned, so failed must name entries of items, each once. Three
        // items with two failures give "1 out of 3"; more failures than items would wrap to a huge
        // number.
        form_->PassEnded("Snapshot applied to C:\\DATA",
                         std::to_string(items.size() - failed.size()) + " out of " +
                             std::to_string(items.size()) + " items succeeded.");
    }

    static TfrmProgress* form_;
    int cancels_ = 0;
};

TfrmProgress* ProgressTest::form_ = nullptr;

}  // namespace

TEST_F(ProgressTest, TheTwoLayoutsHaveTheirPanelsButtonsAndHeights) {
    form_->BeginPass(Cancel());
    Settle();
    EXPECT_EQ(form_->ClientHeight(), 125);
    EXPECT_EQ(form_->Client()->height(), 125);
    // isVisible also needs the window itself to be on screen, so this shows that BeginPass opens
    // it without a modal loop.
    EXPECT_TRUE(form_->pnlGauge->isVisible());
    EXPECT_FALSE(form_->pnlList->isVisible());
    EXPECT_TRUE(form_->btnCancel->isVisible());
    EXPECT_FALSE(form_->btnOk->isVisible());
    EXPECT_EQ(form_->DefaultButton(), form_->btnCancel);
    // The button row sticks to the bottom edge: 90 + 35 is the client height of 125. In the
    // finished layout below, 186 + 35 gives 221.
    EXPECT_EQ(form_->pnlButtons->geometry(), QRect(0, 90, 305, 35));

    // Nothing fails here, yet the list panel must still replace the gauge: the layout depends on
    // the pass having ended, not on there being failures.
    ScriptedApply({"C:\\DATA\\a", "C:\\DATA\\b"}, {});
    Settle();
    EXPECT_EQ(form_->ClientHeight(), 221);
    EXPECT_EQ(form_->Client()->height(), 221);
    EXPECT_FALSE(form_->pnlGauge->isVisible());
    EXPECT_TRUE(form_->pnlList->isVisible());
    EXPECT_FALSE(form_->btnCancel->isVisible());
    EXPECT_TRUE(form_->btnOk->isVisible());
    EXPECT_EQ(form_->DefaultButton(), form_->btnOk);
    EXPECT_EQ(form_->pnlButtons->geometry(), QRect(0, 186, 305, 35));
    form_->hide();
}

TEST_F(ProgressTest, AScriptedPassFillsTheWindowAndASecondOneStartsAfresh) {
    form_->BeginPass(Cancel());
    form_->StartCreatePass();
    EXPECT_EQ(form_->Caption(), "Snapshot Creation Progress");
    EXPECT_EQ(form_->lblTaskName->Caption(), "Adding Files to Process List...");
    // No total is known while files are being counted, so the gauge stays hidden until
    // StartWritingWalk supplies one.
    EXPECT_FALSE(form_->gauWorking->isVisible());
    form_->StartWritingWalk(3);
    EXPECT_EQ(form_->lblTaskName->Caption(), "Processing Permissions for :-");
    EXPECT_TRUE(form_->gauWorking->isVisible());
    form_->ItemVisited("C:\\DATA\\REPORTS", 1);
    form_->ItemVisited("C:\\DATA\\REPORTS\\Q1.XLS", 2);
    form_->ItemFailed("C:\\DATA\\REPORTS\\Q1.XLS");
    // ItemFailed adds to the list but leaves the gauge and the current path as the last
    // ItemVisited set them.
    EXPECT_EQ(form_->gauWorking->Text(), "2 of 3");
    EXPECT_EQ(form_->lblCurrentFile->Caption(), "C:\\DATA\\REPORTS\\Q1.XLS");
    SaveScreenshot(form_, "progress_working");
    form_->ItemVisited("C:\\DATA\\REPORTS\\Q2.XLS", 3);
    form_->PassEnded("Snapshot created in C:\\SNAPS\\DATA.SNP", "2 out of 3 items succeeded.");
    EXPECT_EQ(form_->lbxErrors->Items(), std::vector<std::string>{"C:\\DATA\\REPORTS\\Q1.XLS"});
    // The finished layout reuses the two working labels: the task line takes the first summary
    // text and the path line the second.
    EXPECT_EQ(form_->lblTaskName->Caption(), "Snapshot created in C:\\SNAPS\\DATA.SNP");
    EXPECT_EQ(form_->lblCurrentFile->Caption(), "2 out of 3 items succeeded.");
    SaveScreenshot(form_, "progress_finished");

    // The window was not closed in between, so BeginPass alone has to clear the gauge and the old
    // failure.
    form_->BeginPass(Cancel());
    EXPECT_EQ(form_->gauWorking->CurValue(), 0);
    EXPECT_EQ(form_->lbxErrors->Count(), 0);
    ScriptedApply({"C:\\X", "C:\\Y", "C:\\Z"}, {"C:\\Y", "C:\\Z"});
    EXPECT_EQ(form_->Caption(), "Snapshot Application Progress");
    EXPECT_EQ(form_->lbxErrors->Items(), (std::vector<std::string>{"C:\\Y", "C:\\Z"}));
    EXPECT_EQ(form_->gauWorking->Text(), "3 of 3");
    form_->hide();
}

TEST_F(ProgressTest, ALongPathIsClippedAndTheWindowDoesNotGrow) {
    form_->BeginPass(Cancel());
    form_->StartApplyPass(1);
    // Measured once the pass has started, so that a change of layout cannot be mistaken for growth
    // caused by the path.
    QSize before = form_->size();
    // 113 characters in all (3 + 40 + 1 + 60 + 9), far more than a label 277 pixels wide can show.
    std::string long_path =
        "C:\\" + std::string(40, 'D') + "\\" + std::string(60, 'E') + "\\FILE.TXT";
    form_->ItemVisited(long_path, 1);
    Settle();
    EXPECT_EQ(form_->lblCurrentFile->width(), 277);
    EXPECT_EQ(form_->size(), before);
    SaveScreenshot(form_, "progress_long_path");
    form_->PassEnded("done", "1 out of 1 items succeeded.");
    form_->hide();
}

TEST_F(ProgressTest, DuringAPassTheWindowCannotCloseAndEnterCancelsEscDoesNothing) {
    // Starts at -1 so that a timer step that did not run can be told from a window that was hidden
    // (0).
    int after_close_visible = -1;
    bool running_after_close = false;
    // Queued before ShowPass because that call does not return until the window closes; the timer
    // fires once the modal loop is running.
    QTimer::singleShot(0, form_, [&] {
        form_->StartApplyPass(2);
        form_->ItemVisited("C:\\A", 1);
        form_->close();  // the close box
        after_close_visible = form_->isVisible();
        running_after_close = form_->PassRunning();
        QTest::keyClick(form_, Qt::Key_Escape);
        QTest::keyClick(form_, Qt::Key_Return);           // presses Cancel
        QTest::mouseClick(form_->btnOk, Qt::LeftButton);  // hidden, and the pass runs: nothing
        // A second timer ends the pass on a later turn of the loop, as a worker would answer a
        // stop request some time after it was made.
        QTimer::singleShot(0, form_, [&] {
            form_->ItemVisited("C:\\B", 2);
            form_->PassEnded("cancelled", "1 out of 2 items succeeded.");
            QTest::keyClick(form_, Qt::Key_Escape);
            EXPECT_TRUE(form_->isVisible());         // Esc does nothing in the finished layout too
            QTest::keyClick(form_, Qt::Key_Return);  // presses OK
        });
    });
    // mrCancel comes back even though OK is what finally closes the window.
    EXPECT_EQ(form_->ShowPass(Cancel()), mrCancel);
    EXPECT_EQ(after_close_visible, 1);
    EXPECT_TRUE(running_after_close);
    EXPECT_EQ(cancels_, 2);  // the close box and Enter
    EXPECT_FALSE(form_->isVisible());
    EXPECT_FALSE(form_->PassRunning());
}

TEST_F(ProgressTest, AnEarlierPassesOkButtonNeverShowsBeforeTheFirstUpdate) {
    ScriptedApply({"C:\\A"}, {});  // an earlier pass ended with OK showing
    ASSERT_TRUE(form_->btnOk->isVisibleTo(form_));
    // Both flags start at the value that fails the checks, so a timer that did not fire cannot
    // pass the test.
    bool ok_visible = true;
    bool cancel_visible = false;
    // Looks on the modal loop's first turns, before any item is reported, when a leftover OK
    // button would still be showing.
    QTimer::singleShot(0, form_, [&] {
        ok_visible = form_->btnOk->isVisible();
        cancel_visible = form_->btnCancel->isVisible();
        form_->PassEnded("done", "0 out of 0 items succeeded.");
        QTest::mouseClick(form_->btnOk, Qt::LeftButton);
    });
    form_->ShowPass(Cancel());
    EXPECT_FALSE(ok_visible);
    EXPECT_TRUE(cancel_visible);
}

namespace {

// A pass like the snapshot worker's: every update is a synchronised call into the window, the
// stop request is read before each item, and the summary comes from the termination handler.
class ScriptedWorker final : public TThread {
  public:
    explicit ScriptedWorker(TfrmProgress* form) : form_(form) {}
    // Atomic because the worker writes it while the window's thread reads it for the summary.
    std::atomic<int> visited{0};

  protected:
    // Runs on the worker thread. Synchronize blocks until the window's thread has run the lambda,
    // so no widget is touched from here and updates arrive in order.
    void Execute() override {
        Synchronize([this] { form_->StartApplyPass(200); });
        // Terminated is read between items, so an item already begun is still shown and counted
        // before the loop ends.
        for (int i = 1; i <= 200 && !Terminated(); ++i) {
            Synchronize([this, i] { form_->ItemVisited("C:\\DATA\\item" + std::to_string(i), i); });
            visited = i;
            // At 2 ms an item the 200 items take at least 400 ms, which leaves the close at 60 ms
            // well inside the pass.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

  private:
    TfrmProgress* form_;
};

}  // namespace

TEST_F(ProgressTest, AWorkerDrivesTheWindowAndTheCloseBoxOnlyStopsItAtTheNextItem) {
    ScriptedWorker worker(form_);
    bool visible_after_close = false;
    worker.OnTerminate = [&](TObject*) {
        form_->PassEnded("Snapshot application cancelled",
                         std::to_string(worker.visited.load()) + " out of 200 items succeeded.");
    };
    // When the worker stops is not known in advance, so OK is polled every 5 ms and clicked once
    // the pass has ended. Without that click ShowPass would not return.
    QTimer ok_poll;
    QObject::connect(&ok_poll, &QTimer::timeout, form_, [&] {
        if (!form_->PassRunning() && form_->btnOk->isVisible())
            QTest::mouseClick(form_->btnOk, Qt::LeftButton);
    });
    QTimer::singleShot(60, form_, [&] {
        form_->close();
        visible_after_close = form_->isVisible();
        ok_poll.start(5);
    });
    // Starting ahead of ShowPass is fine: the first Synchronize waits until this thread's loop
    // serves it.
    worker.Start();
    int result = form_->ShowPass([&] { worker.Terminate(); });
    // The thread must be finished before its counter is compared and before the local worker
    // object is destroyed.
    worker.WaitFor();
    EXPECT_EQ(result, mrCancel);
    EXPECT_TRUE(visible_after_close);
    EXPECT_LT(worker.visited.load(), 200);
    EXPECT_GT(worker.visited.load(), 0);
    // The counter is set after each synchronised update returns, so with the thread finished it
    // must equal the gauge.
    EXPECT_EQ(form_->gauWorking->CurValue(), worker.visited.load());
    EXPECT_EQ(form_->lblTaskName->Caption(), "Snapshot application cancelled");
}
