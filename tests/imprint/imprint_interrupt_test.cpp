// Imprint stopped while it applies: a signal as the terminal or the system sends it, and a kill
// that no program can catch. The real program runs in a child process on a tree large enough to
// be caught halfway; the stored descriptors are decoded before and after.
#include <signal.h>
#include <sys/xattr.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "worker_fixture.h"

namespace workertest {
namespace {

using testsupport::RunningTool;

class ImprintInterrupted : public WorkerMachine {
  protected:
    // Items f0000.txt ... in T:\Many, each holding Everyone and carol: the even ones in a
    // descriptor of their own, the odd ones by inheritance from T:\Many, with none of their own.
    // The snapshot replaces that by alice and bob, two removals and two additions per item.
    void MakeTree(int items) {
        items_ = items;
        MakeDir("Many");
        ASSERT_EQ(WriteDacl(Nt("Many"),
                            {{0, 3, kFullControl, kEveryone}, {0, 3, 0x120089, Sid("carol")}}),
                  0u);
        MakeDir("Other");
        MakeFile("Other/o.txt", "o");
        std::string snap = "I|" + std::to_string(items) + "\r\n";
        for (int i = 0; i < items; ++i) {
            MakeFile("Many/" + Name(i), "x");
            snap += "F|\\" + Name(i) + "\r\nA|" + Account("alice") + "|-R------\r\nA|" +
                    Account("bob") + "|-RW-----\r\nE|\r\n";
        }
        MakeFile("many.snp", snap);
        Reset();
        old_bytes_ = StoredDescriptor(Linux("Many/" + Name(0)));
        ASSERT_FALSE(old_bytes_.empty());
        ASSERT_EQ(StoredDescriptor(Linux("Many/" + Name(1))), "");
        ASSERT_EQ(ReadDacl(Nt("Many\\" + Name(1))), OldDacl());
    }
    void Reset() {
        for (int i = 0; i < items_; ++i) {
            if (i % 2 == 0) {
                ASSERT_EQ(WriteDacl(Nt("Many\\" + Name(i)), OldDacl()), 0u) << i;
            } else {
                removexattr(Linux("Many/" + Name(i)).c_str(), "user.ntsd");
            }
        }
    }
    // What an item stores before the pass: its own descriptor, or nothing.
    std::string OldBytes(int i) const { return i % 2 == 0 ? old_bytes_ : ""; }
    static std::string Name(int i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%04d.txt", i);
        return name;
    }
    std::vector<Ace> OldDacl() const {
        return {{0, 0, kFullControl, kEveryone}, {0, 0, 0x120089, Sid("carol")}};
    }
    std::vector<Ace> NewDacl() const {
        return {{0, 0, 0x120089, Sid("alice")}, {0, 0, 0x12019F, Sid("bob")}};
    }
    std::vector<std::string> ApplyArgs() const {
        return {Tool("imprint"), "/S", "t:\\many.snp", "/D", "t:\\many", "/M", "replace"};
    }
    // Each item's state: 'o' as before, 'n' as the snapshot says, 'h' anything else.
    std::string States() const {
        std::string states;
        for (int i = 0; i < items_; ++i) {
            const std::vector<Ace> dacl = ReadDacl(Nt("Many\\" + Name(i)));
            states += dacl == OldDacl() ? 'o' : dacl == NewDacl() ? 'n' : 'h';
        }
        return states;
    }
    static std::string RestoredLine(const std::string& path) {
        return "Restored " + path + " as it was before an interrupted apply.\r\n";
    }

    int items_ = 0;
    std::string old_bytes_;
};

// Ctrl+C, a kill and a closed terminal act as Cancel: the item being changed is finished, the
// rest is left as it was, the summary says how far the pass came, and the exit code is 1.
TEST_F(ImprintInterrupted, ASignalStopsThePassAtTheNextItem) {
    MakeTree(1500);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        Reset();
        RunningTool imprint(ApplyArgs());
        ASSERT_TRUE(imprint.started());
        ASSERT_TRUE(imprint.WaitForOutput("File 40 of 1500 - "));
        imprint.Signal(sig);
        const ToolRun run = imprint.Finish();
        EXPECT_EQ(imprint.term_signal(), 0);
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.err, "");

        // The items done form the front of the tree; none is half done.
        const std::string states = States();
        const auto done = static_cast<int>(std::count(states.begin(), states.end(), 'n'));
        EXPECT_EQ(states, std::string(done, 'n') + std::string(1500 - done, 'o'));
        ASSERT_GE(done, 40);
        ASSERT_LT(done, 1500) << "the pass ended before the signal came";
        // The last item shown is the last one changed, and the summary counts exactly those.
        const std::string last =
            "File " + std::to_string(done) + " of 1500 - t:\\many\\" + Name(done - 1) + "\r\n";
        const std::string tail = "Applied snapshot t:\\many.snp\r\n" + std::to_string(done) +
                                 " files successfully processed out of 1500.\r\n";
        ASSERT_GE(run.out.size(), last.size() + tail.size());
        EXPECT_EQ(run.out.substr(run.out.size() - last.size() - tail.size()), last + tail);
    }
}

// A kill that cannot be caught may land halfway through an item. The next apply or create pass
// puts that item back byte for byte, says so in one line, and the journal is gone after it; a
// pass that starts while the killed program still lives leaves its journal alone.
TEST_F(ImprintInterrupted, AKilledRunsItemIsPutBackByTheNextPass) {
    MakeTree(300);
    struct Case {
        const char* next;
        std::vector<std::string> args;
        std::string out_after;  // what the next pass writes besides the restored line
    };
    const std::vector<Case> cases = {
        {"apply",
         {Tool("imprint"), "/S", "t:\\other.snp", "/D", "t:\\other", "/M", "add", "/T", "errors"},
         ""},
        {"create",
         {Tool("snapshot-create"), "T:\\other.snp", "T:\\Other"},
         "Created snapshot for T:\\Other.\r\n2 files successfully processed out of 2.\r\n"},
    };
    MakeFile("other.snp", "I|1\r\nF|\\o.txt\r\nA|Everyone|-------A\r\nE|\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.next);
        // A kill between two items leaves nothing to put back; try until kills have landed
        // halfway through the change of an item with a descriptor of its own and of one without.
        bool caught[2] = {false, false};
        for (int attempt = 0; attempt < 80 && !(caught[0] && caught[1]); ++attempt) {
            Reset();
            RunningTool imprint(ApplyArgs());
            // Items of both kinds take turns at being the one in progress.
            ASSERT_TRUE(
                imprint.WaitForOutput("File " + std::to_string(20 + attempt % 2) + " of 300 - "));
            // Each attempt stops it a little later into the item.
            std::this_thread::sleep_for(std::chrono::microseconds(attempt * 53 % 800));
            imprint.Stop();
            const std::string stopped = States();
            ASSERT_LE(std::count(stopped.begin(), stopped.end(), 'h'), 1) << stopped;

            // The stopped program is alive: its journal is not touched.
            const ToolRun meanwhile = RunTool({Tool("snapshot-create"), "T:\\x.snp", "T:\\Other"});
            EXPECT_EQ(meanwhile.out.find("Restored"), std::string::npos) << meanwhile.out;
            EXPECT_EQ(States(), stopped);

            imprint.Signal(SIGKILL);
            imprint.Finish();
            ASSERT_EQ(imprint.term_signal(), SIGKILL);

            const ToolRun next = RunTool(c.args);
            if (next.out == c.out_after) {
                // Killed between items: nothing half done, nothing to put back.
                EXPECT_EQ(stopped.find('h'), std::string::npos) << stopped;
                continue;
            }
            // The item named is the one the kill cut into: the first not done, or the last done
            // when the kill came after its change but before the journal was cleared.
            const std::size_t at = stopped.find_first_not_of('n');
            ASSERT_NE(at, std::string::npos);
            EXPECT_EQ(stopped.substr(at + 1), std::string(299 - at, 'o')) << stopped;
            const std::string prefix = "Restored t:\\many\\";
            ASSERT_EQ(next.out.rfind(prefix, 0), 0u) << next.out;
            const int item = std::stoi(next.out.substr(prefix.size() + 1, 4));
            EXPECT_TRUE(item == static_cast<int>(at) || item + 1 == static_cast<int>(at)) << item;
            EXPECT_EQ(next.out, RestoredLine("t:\\many\\" + Name(item)) + c.out_after);
            EXPECT_EQ(next.exit_code, 0);
            EXPECT_EQ(StoredDescriptor(Linux("Many/" + Name(item))), OldBytes(item));
            EXPECT_EQ(ReadDacl(Nt("Many\\" + Name(item))), OldDacl());
            EXPECT_EQ(States(), std::string(item, 'n') + std::string(300 - item, 'o'));

            // Once put back, it is not put back again.
            const ToolRun again = RunTool(c.args);
            EXPECT_EQ(again.out, c.out_after);
            // Counted once a kill has left an item with part of its change.
            if (stopped.find('h') != std::string::npos) caught[item % 2] = true;
        }
        EXPECT_TRUE(caught[0]) << "no kill landed halfway through an item with a descriptor";
        EXPECT_TRUE(caught[1]) << "no kill landed halfway through an item without one";
    }
}

}  // namespace
}  // namespace workertest
