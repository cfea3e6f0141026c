// The progress window under real snapshot passes: the worker walks a generated tree through the
// registered control and reports through the windowed reporter, while the window's modal loop
// serves its synchronised calls. What the window shows is read right after each report.
#include "engine/progress_reporter.h"

#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <QTest>
#include <QTimer>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/snap_thread.h"
#include "gui_test_support.h"
#include "vcl/dialogs.h"
#include "worker_fixture.h"

namespace workertest {
namespace {

// What the window shows after one report.
struct Seen {
    std::string step;
    std::string caption, task, current;
    bool visible = false;
    bool working = false;   // gauge panel and Cancel, no list and no OK
    bool finished = false;  // list panel and OK (the default button), no gauge and no Cancel
    bool gauge_shown = false;
    TTextStyle text_style = tsPercent;
    int max = 0, cur = 0;
    std::string gauge_text;
    std::vector<std::string> failed;
};

Seen Look(const std::string& step, TfrmProgress& f) {
    Seen s;
    s.step = step;
    s.caption = f.Caption();
    s.task = f.lblTaskName->Caption();
    s.current = f.lblCurrentFile->Caption();
    s.visible = f.isVisible();
    const bool gauge_panel = f.pnlGauge->isVisibleTo(&f), list_panel = f.pnlList->isVisibleTo(&f);
    const bool cancel = f.btnCancel->isVisibleTo(&f), ok = f.btnOk->isVisibleTo(&f);
    s.working = gauge_panel && !list_panel && cancel && !ok && f.DefaultButton() == f.btnCancel;
    s.finished = !gauge_panel && list_panel && !cancel && ok && f.DefaultButton() == f.btnOk;
    s.gauge_shown = f.gauWorking->isVisibleTo(&f);
    s.text_style = f.gauWorking->TextStyle();
    s.max = f.gauWorking->MaxValue();
    s.cur = f.gauWorking->CurValue();
    s.gauge_text = f.gauWorking->Text();
    s.failed = f.lbxErrors->Items();
    return s;
}

// The real reporter, with the window looked at after each of its steps. The user's part: OnItem
// may act once an item is shown (press Cancel, say), and once the summary is up OnFinished runs
// and OK is pressed.
class WatchedReporter final : public TSnapReporter {
  public:
    explicit WatchedReporter(TfrmProgress& form) : form_(form), reporter_(form) {}

    bool Console() const override { return reporter_.Console(); }
    void ShowCreateStart() override {
        reporter_.ShowCreateStart();
        Note("create start");
    }
    void ShowProcessStart(std::uint8_t mode, std::int32_t total) override {
        reporter_.ShowProcessStart(mode, total);
        Note("process start");
    }
    void UpdateProgress(const std::string& item, std::int32_t processed,
                        std::int32_t total) override {
        reporter_.UpdateProgress(item, processed, total);
        Note("item");
        if (OnItem) OnItem(processed);
    }
    void ShowFailedItem(const std::string& text) override {
        reporter_.ShowFailedItem(text);
        Note("failed");
    }
    void ShowInvalidFormat() override {
        Note("before box");
        reporter_.ShowInvalidFormat();
        Note("invalid format");
    }
    void ShowSummary(const std::string& first, const std::string& second) override {
        reporter_.ShowSummary(first, second);
        Note("summary");
        QTimer::singleShot(0, &form_, [this] {
            Settle();
            if (OnFinished) OnFinished();
            QTest::mouseClick(form_.btnOk, Qt::LeftButton);
        });
    }
    void RunModal(const std::function<void()>& cancel) override { reporter_.RunModal(cancel); }

    std::vector<Seen> seen;
    std::function<void(int processed)> OnItem;
    std::function<void()> OnFinished;

    std::vector<Seen> Steps(const std::string& step) const {
        std::vector<Seen> out;
        for (const Seen& s : seen)
            if (s.step == step) out.push_back(s);
        return out;
    }
    const Seen& First(const std::string& step) const {
        for (const Seen& s : seen)
            if (s.step == step) return s;
        ADD_FAILURE() << "no step " << step;
        return seen.front();
    }

  private:
    void Note(const std::string& step) { seen.push_back(Look(step, form_)); }

    TfrmProgress& form_;
    TProgressReporter reporter_;
};

const char* const kEveryoneDir = "A|Everyone|-------A|-------A\r\n";
const char* const kEveryoneFile = "A|Everyone|-------A\r\n";

// A generated tree T:\tree: five directories of six files each, then three files of its own (39
// items). One file has its own entry for alice, one a damaged stored descriptor, which fails to
// load. Snapshots go to drive S:, outside the tree. The window is the program's one instance,
// reused by every pass.
class ReporterPasses : public WorkerMachine {
  protected:
    static void SetUpTestSuite() { frmProgress = new TfrmProgress(); }
    static void TearDownTestSuite() {
        delete frmProgress;
        frmProgress = nullptr;
    }

    void SetUp() override {
        WorkerMachine::SetUp();
        snaps_ = machine_.MapDrive('S');
        ASSERT_EQ(WriteDacl("T:\\", {{0, 3, kFullControl, kEveryone}}), 0u);
        MakeDir("tree");
        Add(true, "");
        for (int d = 0; d < 5; ++d) {
            const std::string dir = "\\d0" + std::to_string(d);
            MakeDir("tree" + Slashed(dir));
            Add(true, dir);
            for (int f = 0; f < 6; ++f) {
                const std::string file = dir + "\\f0" + std::to_string(f) + ".txt";
                MakeFile("tree" + Slashed(file), "x");
                Add(false, file);
            }
        }
        for (int r = 0; r < 3; ++r) {
            const std::string file = "\\r" + std::to_string(r) + ".txt";
            MakeFile("tree" + Slashed(file), "x");
            Add(false, file);
        }
        ASSERT_EQ(WriteDacl(Nt("tree\\d00\\f01.txt"), {{0, 0, 0x120089, Sid("alice")}}), 0u);
        groups_[3] = "F|\\d00\\f01.txt\r\nA|" + Account("alice") + "|-R------\r\nE|\r\n";
        ASSERT_EQ(setxattr(Linux("tree/d00/f02.txt").c_str(), "user.ntsd", "junk", 4, 0), 0);
        groups_[4] = "F|\\d00\\f02.txt\r\n";
        TDialogHook::ClearShown();
    }

    static std::string Slashed(std::string path) {
        for (char& c : path)
            if (c == '\\') c = '/';
        return path;
    }
    void Add(bool dir, const std::string& rel) {
        paths_.push_back("T:\\tree" + rel);
        groups_.push_back((dir ? "D|" : "F|") + rel + "\r\n" +
                          (dir ? kEveryoneDir : kEveryoneFile) + "E|\r\n");
    }
    std::string Snap(const std::string& name) const { return ReadBytes(snaps_ + "/" + name); }
    void WriteSnap(const std::string& name, const std::vector<std::string>& lines) const {
        std::ofstream out(snaps_ + "/" + name, std::ios::binary);
        for (const std::string& line : lines) out << line << "\r\n";
    }

    std::string snaps_;
    std::vector<std::string> paths_;   // item paths in walk order
    std::vector<std::string> groups_;  // each item's lines in the snapshot
};

TEST_F(ReporterPasses, ACreatePassCancelledPartwayShowsEachStepAndWritesTheItemsDoneWhole) {
    TfrmProgress& form = *frmProgress;
    const int items = static_cast<int>(paths_.size());
    ASSERT_EQ(items, 39);
    const std::vector<std::string> failed = {"T:\\tree\\d00\\f02.txt"};
    struct Case {
        const char* how;
        std::function<void()> cancel;  // pressed once the eighth item is shown
    };
    const std::vector<Case> cases = {
        {"Cancel button", [&] { QTest::mouseClick(form.btnCancel, Qt::LeftButton); }},
        // While the worker runs, the close box and Enter ask it to stop and the window stays.
        {"close box", [&] { form.close(); }},
        {"Enter", [&] { QTest::keyClick(&form, Qt::Key_Return); }},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        TAccessList acl;
        WatchedReporter watched(form);
        watched.OnItem = [&](int processed) {
            if (processed != 8) return;
            if (first) SaveScreenshot(&form, "progress_reporter_working");
            c.cancel();
        };
        watched.OnFinished = [&] {
            if (first) SaveScreenshot(&form, "progress_reporter_finished");
        };
        ASSERT_TRUE(StartSnapshotCreate(acl, true, "S:\\snap.snp", "T:\\tree", watched));
        first = false;

        const Seen& start = watched.First("create start");
        EXPECT_EQ(start.caption, "Snapshot Creation Progress");
        EXPECT_EQ(start.task, "Adding Files to Process List...");
        EXPECT_TRUE(start.working);
        EXPECT_FALSE(start.gauge_shown);
        EXPECT_EQ(start.text_style, tsNone);
        EXPECT_EQ(start.gauge_text, "");

        // The counting walk shows each directory it enters; the gauge stays hidden.
        const std::vector<Seen> shown = watched.Steps("item");
        ASSERT_EQ(shown.size(), 6u + 8u);
        std::vector<std::string> counted, written;
        for (int i = 0; i < 6; ++i) {
            counted.push_back(shown[i].current);
            EXPECT_EQ(shown[i].task, "Adding Files to Process List...");
            EXPECT_FALSE(shown[i].gauge_shown);
            EXPECT_EQ(shown[i].cur, 0);
        }
        EXPECT_EQ(counted,
                  (std::vector<std::string>{"T:\\tree", "T:\\tree\\d00", "T:\\tree\\d01",
                                            "T:\\tree\\d02", "T:\\tree\\d03", "T:\\tree\\d04"}));

        const Seen& process = watched.First("process start");
        EXPECT_EQ(process.caption, "Snapshot Creation Progress");
        EXPECT_EQ(process.task, "Processing Permissions for :-");
        EXPECT_EQ(process.current, "");
        EXPECT_TRUE(process.gauge_shown);
        EXPECT_EQ(process.text_style, tsNumbers);
        EXPECT_EQ(process.max, items);
        EXPECT_EQ(process.gauge_text, "0 of 39");

        // The writing walk: each item's path and the gauge at the items started so far; nothing
        // after the eighth, where Cancel was pressed.
        for (int i = 0; i < 8; ++i) {
            const Seen& s = shown[6 + i];
            written.push_back(s.current);
            EXPECT_EQ(s.task, "Processing Permissions for :-");
            EXPECT_EQ(s.cur, i + 1);
            EXPECT_EQ(s.gauge_text, std::to_string(i + 1) + " of 39");
            EXPECT_TRUE(s.working);
        }
        EXPECT_EQ(written, std::vector<std::string>(paths_.begin(), paths_.begin() + 8));
        ASSERT_EQ(watched.Steps("failed").size(), 1u);
        EXPECT_EQ(watched.First("failed").failed, failed);

        for (const Seen& s : watched.seen) EXPECT_TRUE(s.visible) << s.step;
        const Seen& summary = watched.seen.back();
        EXPECT_EQ(summary.step, "summary");
        EXPECT_TRUE(summary.finished);
        EXPECT_EQ(summary.task, "Created snapshot for T:\\tree.");
        EXPECT_EQ(summary.current, "7 files successfully processed out of 39.");
        EXPECT_EQ(summary.failed, failed);
        EXPECT_FALSE(form.isVisible());

        // The header counts the whole tree; the items done before the cancel are whole, the one
        // that failed keeps its item line only.
        std::string expected = "I|39\r\n";
        for (int i = 0; i < 8; ++i) expected += groups_[i];
        EXPECT_EQ(Snap("snap.snp"), expected);
    }
}

TEST_F(ReporterPasses, AnApplyPassShowsItsItemsAndFailuresAndChangesTheFiles) {
    TfrmProgress& form = *frmProgress;
    // What an earlier pass left in the window.
    form.ItemFailed("T:\\earlier");
    form.PassEnded("Created snapshot for T:\\.", "1 files successfully processed out of 2.");
    ASSERT_TRUE(form.btnOk->isVisibleTo(&form));

    WriteSnap("apply.snp", {"I|3", "D|", "A|" + Account("alice") + "|-R------|-R------", "E|",
                            "F|\\missing.txt", "A|" + Account("bob") + "|-R------", "E|",
                            "F|\\r0.txt", "A|" + Account("bob") + "|-RW-----", "E|"});
    TAccessList acl;
    WatchedReporter watched(form);
    watched.OnFinished = [&] { SaveScreenshot(&form, "progress_reporter_applied"); };
    ASSERT_TRUE(StartSnapshotApply("S:\\apply.snp", "T:\\tree", 1, acl, nullptr, false, &watched));

    // The earlier pass's OK and failures never show during this one.
    for (const Seen& s : watched.seen) {
        if (s.step == "summary") continue;
        EXPECT_TRUE(s.working) << s.step;
        EXPECT_TRUE(s.visible) << s.step;
    }
    const Seen& process = watched.First("process start");
    EXPECT_EQ(process.caption, "Snapshot Application Progress");
    EXPECT_EQ(process.task, "Applying Permissions for :-");
    EXPECT_EQ(process.current, "");
    EXPECT_TRUE(process.gauge_shown);
    EXPECT_EQ(process.text_style, tsNumbers);
    EXPECT_EQ(process.gauge_text, "0 of 3");
    EXPECT_TRUE(process.failed.empty());

    std::vector<std::string> currents, gauges;
    for (const Seen& s : watched.Steps("item")) {
        currents.push_back(s.current);
        gauges.push_back(s.gauge_text);
    }
    EXPECT_EQ(currents,
              (std::vector<std::string>{"T:\\tree", "T:\\tree\\missing.txt", "T:\\tree\\r0.txt"}));
    EXPECT_EQ(gauges, (std::vector<std::string>{"1 of 3", "2 of 3", "3 of 3"}));

    const Seen& summary = watched.seen.back();
    EXPECT_EQ(summary.step, "summary");
    EXPECT_TRUE(summary.finished);
    EXPECT_EQ(summary.caption, "Snapshot Application Progress");
    EXPECT_EQ(summary.task, "Applied snapshot S:\\apply.snp");
    EXPECT_EQ(summary.current, "2 files successfully processed out of 3.");
    EXPECT_EQ(summary.failed, std::vector<std::string>{"T:\\tree\\missing.txt"});
    EXPECT_TRUE(TDialogHook::Shown().empty());

    // Replace: each item holds exactly the snapshot's accounts.
    EXPECT_EQ(ReadDacl(Nt("tree")),
              (std::vector<Ace>{{0, 9, 0x80000000, Sid("alice")}, {0, 2, 0x120089, Sid("alice")}}));
    EXPECT_EQ(ReadDacl(Nt("tree\\r0.txt")), (std::vector<Ace>{{0, 0, 0x12019F, Sid("bob")}}));
}

TEST_F(ReporterPasses, AnInvalidSnapshotShowsTheErrorBoxOverTheWindowThenTheSummary) {
    TfrmProgress& form = *frmProgress;
    WriteSnap("bad.snp", {"X|1", "F|\\r0.txt", "A|" + Account("bob") + "|-RW-----", "E|"});
    const std::string before = StoredDescriptor(Linux("tree/r0.txt"));
    TDialogHook::PushAnswer(mrOk);
    TAccessList acl;
    WatchedReporter watched(form);
    ASSERT_TRUE(StartSnapshotApply("S:\\bad.snp", "T:\\tree", 2, acl, nullptr, false, &watched));

    const std::vector<TShownDialog> boxes = TDialogHook::Shown();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Snapshot has invalid format.");
    EXPECT_EQ(boxes[0].type, mtError);
    EXPECT_EQ(boxes[0].buttons, (TMsgDlgButtons{mbOK}));
    EXPECT_EQ(boxes[0].answer, mrOk);
    // The box comes up while the window shows the running pass.
    const Seen& box = watched.First("before box");
    EXPECT_TRUE(box.visible);
    EXPECT_TRUE(box.working);

    std::vector<std::string> steps;
    for (const Seen& s : watched.seen) steps.push_back(s.step);
    EXPECT_EQ(steps, (std::vector<std::string>{"before box", "invalid format", "summary"}));
    const Seen& summary = watched.seen.back();
    EXPECT_TRUE(summary.finished);
    EXPECT_EQ(summary.task, "Applied snapshot S:\\bad.snp");
    EXPECT_EQ(summary.current, "0 files successfully processed out of 0.");
    EXPECT_TRUE(summary.failed.empty());
    EXPECT_EQ(StoredDescriptor(Linux("tree/r0.txt")), before);
}

// A create pass that cannot write its snapshot: the finished window says the snapshot was not
// created, with the reason in the list, and never that it was.
TEST_F(ReporterPasses, ACreatePassThatCannotWriteShowsTheFailureInTheFinishedWindow) {
    TfrmProgress& form = *frmProgress;
    TAccessList acl;
    WatchedReporter watched(form);
    watched.OnFinished = [&] { SaveScreenshot(&form, "progress_reporter_create_failed"); };
    EXPECT_FALSE(StartSnapshotCreate(acl, true, "S:\\none\\snap.snp", "T:\\tree", watched));

    const Seen& summary = watched.seen.back();
    EXPECT_EQ(summary.step, "summary");
    EXPECT_TRUE(summary.finished);
    EXPECT_EQ(summary.task, "Could not create snapshot for T:\\tree.");
    EXPECT_EQ(summary.current, "S:\\none\\snap.snp was not written.");
    EXPECT_EQ(summary.failed,
              std::vector<std::string>{"Cannot create file \"S:\\none\\snap.snp\": The system "
                                       "cannot find the path specified."});
    EXPECT_TRUE(TDialogHook::Shown().empty());
}

}  // namespace
}  // namespace workertest
