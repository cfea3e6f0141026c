// The create pass on real trees: the control registered and created through COM, descriptors in
// the files' attributes, the snapshot written to a real file.
#include <dirent.h>
#include <sys/xattr.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "engine/snap_thread.h"
#include "machine/accounts.h"
#include "rtl/thread.h"
#include "worker_fixture.h"

namespace workertest {
namespace {

// Records what the worker reports. Console: called on the worker, as log lines would be.
// Windowed: RunModal serves the synchronised calls as the progress window's loop does, and every
// call is checked to run on the main thread.
class Recorder final : public TSnapReporter {
  public:
    explicit Recorder(bool console) : console_(console) {}

    bool Console() const override { return console_; }
    void ShowCreateStart() override { Note("create start"); }
    void ShowProcessStart(std::uint8_t mode, std::int32_t total) override {
        Note("process start " + std::to_string(mode) + " " + std::to_string(total));
    }
    void UpdateProgress(const std::string& item, std::int32_t processed, std::int32_t) override {
        CheckThread();
        progress.push_back(item);
        if (on_progress) on_progress(processed);
    }
    void ShowFailedItem(const std::string& text) override {
        CheckThread();
        failed.push_back(text);
    }
    void ShowInvalidFormat() override { Note("invalid format"); }
    void ShowSummary(const std::string& first, const std::string& second) override {
        CheckThread();
        summary = {first, second};
    }
    void RunModal(const std::function<void()>& cancel) override {
        cancel_ = cancel;
        while (summary.empty()) {
            if (!CheckSynchronize()) std::this_thread::yield();
        }
    }
    void Cancel() {
        if (cancel_) cancel_();
    }

    std::vector<std::string> events, progress, failed, summary;
    std::function<void(int)> on_progress;
    bool off_main_thread = false;

  private:
    void Note(const std::string& what) {
        CheckThread();
        events.push_back(what);
    }
    void CheckThread() {
        if (!console_ && std::this_thread::get_id() != MainThreadID()) off_main_thread = true;
    }
    bool console_;
    std::function<void()> cancel_;
};

// A tree with a hidden directory, a hidden file, a file of its own rights and the rest inheriting
// from the root. Snapshots go to drive S:, outside the tree.
class CreatePass : public WorkerMachine {
  protected:
    void SetUp() override {
        WorkerMachine::SetUp();
        snaps_ = machine_.MapDrive('S');
        ASSERT_EQ(WriteDacl("T:\\", {{0, 3, kFullControl, kEveryone}}), 0u);
        MakeDir("Docs");
        MakeDir("Docs/Deep");
        MakeDir(".hidden");
        MakeFile(".hidden/in.txt");
        MakeFile(".secret");
        MakeFile("Docs/Deep/x.bin");
        MakeFile("Docs/b.txt");
        MakeFile("Docs/A.txt");
        MakeFile("plan.doc");
        ASSERT_EQ(WriteDacl(Nt("Docs\\A.txt"), {{0, 0, 0x120089, Sid("alice")}}), 0u);
    }
    std::string Snap() const { return ReadBytes(snaps_ + "/snap.snp"); }
    std::vector<std::string> SnapFolder() const {
        std::vector<std::string> names;
        DIR* d = opendir(snaps_.c_str());
        while (dirent* e = readdir(d)) {
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        }
        closedir(d);
        return names;
    }

    std::string snaps_;
};

const char* const kEveryoneDir = "A|Everyone|-------A|-------A\r\n";
const char* const kEveryoneFile = "A|Everyone|-------A\r\n";

TEST_F(CreatePass, WritesTheTreeDepthFirstWithoutHiddenEntries) {
    const std::string alice = "A|" + Account("alice") + "|-R------\r\n";
    struct Case {
        bool recurse;
        std::string snapshot;
        std::vector<std::string> progress;  // counting walk, then writing walk
    };
    const std::vector<Case> cases = {
        {true,
         std::string("I|7\r\n") + "D|\r\n" + kEveryoneDir + "E|\r\n" + "D|\\Docs\r\n" +
             kEveryoneDir + "E|\r\n" + "D|\\Docs\\Deep\r\n" + kEveryoneDir + "E|\r\n" +
             "F|\\Docs\\Deep\\x.bin\r\n" + kEveryoneFile + "E|\r\n" + "F|\\Docs\\A.txt\r\n" +
             alice + "E|\r\n" + "F|\\Docs\\b.txt\r\n" + kEveryoneFile + "E|\r\n" +
             "F|\\plan.doc\r\n" + kEveryoneFile + "E|\r\n",
         {"T:\\", "T:\\Docs", "T:\\Docs\\Deep", "T:\\", "T:\\Docs", "T:\\Docs\\Deep",
          "T:\\Docs\\Deep\\x.bin", "T:\\Docs\\A.txt", "T:\\Docs\\b.txt", "T:\\plan.doc"}},
        // Without recursion a subdirectory is an item of its own; its contents are not walked.
        {false,
         std::string("I|3\r\n") + "D|\r\n" + kEveryoneDir + "E|\r\n" + "D|\\Docs\r\n" +
             kEveryoneDir + "E|\r\n" + "F|\\plan.doc\r\n" + kEveryoneFile + "E|\r\n",
         {"T:\\", "T:\\Docs", "T:\\", "T:\\Docs", "T:\\plan.doc"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recurse ? "recursive" : "first level");
        TAccessList acl;
        Recorder rec(true);
        // "T:" is the root of T:, like "T:\".
        ASSERT_TRUE(StartSnapshotCreate(acl, c.recurse, "S:\\snap.snp", "T:", rec));
        EXPECT_EQ(Snap(), c.snapshot);
        EXPECT_EQ(rec.progress, c.progress);
        EXPECT_TRUE(rec.failed.empty());
        const std::string n = c.recurse ? "7" : "3";
        EXPECT_EQ(rec.summary, (std::vector<std::string>{
                                   "Created snapshot for T:\\.",
                                   n + " files successfully processed out of " + n + "."}));
    }
}

// A start directory with nothing in it is one item. An account name is written whole up to the
// 255 characters a snapshot field holds; a longer one would have to be cut, and the cut name would
// name another account (here one that exists), so its item fails instead. The names are made from
// the computer name's length, so the case holds on every computer.
TEST_F(CreatePass, AnEmptyDirectoryAndAccountNamesAtTheLimit) {
    MakeDir("Empty");
    MakeDir("Long");
    MakeFile("Long/fits.txt");
    MakeFile("Long/x.txt");
    const std::size_t room = 255 - pc_.size() - 1;  // "PC\" + room characters: 255 in all
    const std::string fits(room, 'f');
    const std::string longer(room + 1, 'g');
    const std::string namesake(room, 'g');  // what cutting the longer name would give
    for (const std::string& group : {fits, longer, namesake}) {
        ASSERT_EQ(machine::AddGroup(machine::AccountRealm(machine::LocalComputer()),
                                    machine::GroupKind::local, group, ""),
                  machine::Status::ok);
    }
    ASSERT_EQ(Account(fits).size(), 255u);
    ASSERT_EQ(WriteDacl(Nt("Long\\fits.txt"), {{0, 0, 0x120089, Sid(fits)}}), 0u);
    ASSERT_EQ(WriteDacl(Nt("Long\\x.txt"),
                        {{0, 0, 0x120089, Sid("alice")}, {0, 0, 0x120089, Sid(longer)}}),
              0u);
    struct Case {
        std::string base;
        std::string snapshot;
        std::vector<std::string> failed;
        std::string second;
    };
    const std::vector<Case> cases = {
        {"T:\\Empty",
         std::string("I|1\r\nD|\r\n") + kEveryoneDir + "E|\r\n",
         {},
         "1 files successfully processed out of 1."},
        {"T:\\Long",
         std::string("I|3\r\nD|\r\n") + kEveryoneDir + "E|\r\nF|\\fits.txt\r\nA|" + Account(fits) +
             "|-R------\r\nE|\r\nF|\\x.txt\r\n",
         {"T:\\Long\\x.txt"},
         "2 files successfully processed out of 3."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        TAccessList acl;
        Recorder rec(true);
        ASSERT_TRUE(StartSnapshotCreate(acl, true, "S:\\snap.snp", c.base, rec));
        EXPECT_EQ(Snap(), c.snapshot);
        EXPECT_EQ(rec.failed, c.failed);
        EXPECT_EQ(rec.summary, (std::vector<std::string>{"Created snapshot for " + c.base + ".",
                                                         c.second}));
    }
}

TEST_F(CreatePass, AnItemThatFailsToLoadKeepsItsItemLineOnly) {
    // A damaged stored descriptor cannot be read; the walk goes on past it.
    ASSERT_EQ(setxattr(Linux("Docs/b.txt").c_str(), "user.ntsd", "junk", 4, 0), 0);
    TAccessList acl;
    Recorder rec(true);
    ASSERT_TRUE(StartSnapshotCreate(acl, true, "S:\\snap.snp", "T:\\Docs\\", rec));
    EXPECT_EQ(Snap(), std::string("I|5\r\n") + "D|\r\n" + kEveryoneDir + "E|\r\n" + "D|\\Deep\r\n" +
                          kEveryoneDir + "E|\r\n" + "F|\\Deep\\x.bin\r\n" + kEveryoneFile +
                          "E|\r\n" + "F|\\A.txt\r\n" + "A|" + Account("alice") + "|-R------\r\n" +
                          "E|\r\n" + "F|\\b.txt\r\n");
    EXPECT_EQ(rec.failed, std::vector<std::string>{"T:\\Docs\\b.txt"});
    EXPECT_EQ(rec.summary[0], "Created snapshot for T:\\Docs.");
    EXPECT_EQ(rec.summary[1], "4 files successfully processed out of 5.");
}

// Windowed: every report runs on the main thread while its loop serves the worker. The old
// snapshot stays until the pass ends; a cancel still ends it with a complete file.
TEST_F(CreatePass, CancelInTheWindowKeepsTheItemsWrittenAndTheOldFileUntilTheEnd) {
    MakeFile("../drive-S/snap.snp", "old");
    ASSERT_EQ(ReadFile("../drive-S/snap.snp"), "old");
    TAccessList acl;
    Recorder rec(false);
    std::string during;
    std::vector<std::string> folder_during;
    rec.on_progress = [&](int processed) {
        if (processed == 2) {
            during = Snap();
            folder_during = SnapFolder();
            rec.Cancel();
        }
    };
    ASSERT_TRUE(StartSnapshotCreate(acl, true, "S:\\snap.snp", "T:\\", rec));

    EXPECT_EQ(during, "old");
    ASSERT_EQ(folder_during.size(), 2u) << "the target and its temporary file";
    EXPECT_EQ(Snap(), std::string("I|7\r\n") + "D|\r\n" + kEveryoneDir + "E|\r\n" + "D|\\Docs\r\n" +
                          kEveryoneDir + "E|\r\n");
    EXPECT_EQ(SnapFolder(), std::vector<std::string>{"snap.snp"});
    EXPECT_EQ(rec.events, (std::vector<std::string>{"create start", "process start 0 7"}));
    EXPECT_EQ(rec.summary[1], "2 files successfully processed out of 7.");
    EXPECT_FALSE(rec.off_main_thread);
}

// A cancel during the counting walk: the walk still counts everything, and the file holds the
// header with the full count and nothing else.
TEST_F(CreatePass, CancelWhileCountingLeavesTheHeaderOnly) {
    TAccessList acl;
    Recorder rec(false);
    rec.on_progress = [&](int) { rec.Cancel(); };
    ASSERT_TRUE(StartSnapshotCreate(acl, true, "S:\\snap.snp", "T:\\", rec));
    EXPECT_EQ(Snap(), "I|7\r\n");
    EXPECT_EQ(rec.progress, std::vector<std::string>{"T:\\"});
    EXPECT_EQ(rec.events, std::vector<std::string>{"create start"});
    EXPECT_EQ(rec.summary, (std::vector<std::string>{"Created snapshot for T:\\.",
                                                     "0 files successfully processed out of 7."}));
    EXPECT_FALSE(rec.off_main_thread);
}

// A pass that fails halfway through the writing walk (the reporter fails here, as a full disk
// would) leaves the old snapshot as it was and no temporary file behind.
TEST_F(CreatePass, APassThatFailsKeepsTheOldSnapshot) {
    MakeFile("../drive-S/snap.snp", "old");
    TAccessList acl;
    Recorder rec(true);
    rec.on_progress = [](int processed) {
        if (processed == 2) throw EInOutError(112, "There is not enough space on the disk.");
    };
    EXPECT_FALSE(StartSnapshotCreate(acl, true, "S:\\snap.snp", "T:\\", rec));
    EXPECT_EQ(Snap(), "old");
    EXPECT_EQ(SnapFolder(), std::vector<std::string>{"snap.snp"});
    EXPECT_EQ(rec.failed, std::vector<std::string>{"There is not enough space on the disk."});
    EXPECT_EQ(rec.summary, (std::vector<std::string>{"Could not create snapshot for T:\\.",
                                                     "S:\\snap.snp was not written."}));
}

TEST_F(CreatePass, ASnapshotThatCannotBeWrittenEndsThePassAndIsReported) {
    TAccessList acl;
    Recorder rec(true);
    EXPECT_FALSE(StartSnapshotCreate(acl, true, "S:\\no such folder\\snap.snp", "T:\\", rec));
    ASSERT_EQ(rec.failed.size(), 1u);
    EXPECT_NE(rec.failed[0].find("S:\\no such folder\\snap.snp"), std::string::npos)
        << rec.failed[0];
    EXPECT_EQ(rec.summary,
              (std::vector<std::string>{"Could not create snapshot for T:\\.",
                                        "S:\\no such folder\\snap.snp was not written."}));
    EXPECT_TRUE(SnapFolder().empty());
}

}  // namespace
}  // namespace workertest
