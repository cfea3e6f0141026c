// Imprint and snapshot-create on crafted trees, as an administrator runs them: links into and out
// of the tree, entries written raw so that the listing cannot show them, names the control cannot
// take. Every stored descriptor of the machine's drive, inside the tree and outside it, is read
// before and after each run, so a test sees everything a run changed.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <tuple>

#include "rtl/sysutils.h"
#include "support/file_bytes.h"
#include "worker_fixture.h"

namespace workertest {
namespace {

constexpr DWORD kFileRead = 0x120089;
constexpr DWORD kFileWriteData = 0x2;      // a deny of this alone: the listing shows nothing
constexpr DWORD kGenericAll = 0x10000000;  // on the file-inherit entry of a directory
constexpr BYTE kFileInherit = 9;           // object inherit, inherit only
constexpr BYTE kDirEntry = 2;              // container inherit
constexpr BYTE kInheritAll = 3;
const char* const kNoName = "S-1-5-21-7-7-7-4242";  // a SID no account has

const std::string kHeader = "Snapshot    : snap.snp\n\rFile Entries: ";

class TreeSafety : public WorkerMachine {
  protected:
    void SetUp() override {
        WorkerMachine::SetUp();
        // The tree t:\data, and beside it what no run on the tree may touch.
        MakeDir("Data");
        MakeDir("Data/Sub");
        MakeFile("Data/f.txt", "x");
        MakeDir("Outside");
        MakeDir("Outside/sub");
        MakeFile("Outside/o.txt", "o");
        MakeFile("Outside/sub/inner.txt", "i");
        ASSERT_EQ(::symlink(Linux("Outside/o.txt").c_str(), Linux("Data/flink").c_str()), 0);
        ASSERT_EQ(::symlink(Linux("Outside/sub").c_str(), Linux("Data/dlink").c_str()), 0);
        ASSERT_EQ(::symlink(Linux("Outside/missing").c_str(), Linux("Data/dangling").c_str()), 0);
        ASSERT_EQ(::symlink("Data", Linux("datalink").c_str()), 0);
        // Every object holds a descriptor of its own, so that "unchanged" means the same bytes.
        for (const char* dir : {"Data", "Data\\Sub", "Outside", "Outside\\sub"})
            ASSERT_EQ(WriteDacl(Nt(dir), {{0, kInheritAll, kFullControl, Sid("bob")}}), 0u);
        for (const char* file : {"Data\\f.txt", "Outside\\o.txt", "Outside\\sub\\inner.txt"})
            ASSERT_EQ(WriteDacl(Nt(file), {{0, 0, kFullControl, Sid("bob")}}), 0u);
    }

    void Put(const std::vector<std::string>& lines) const {
        std::string text;
        for (const auto& l : lines) text += l + "\r\n";
        MakeFile("snap.snp", text);
    }
    ToolRun Imprint(const std::string& mode, const std::string& dir = "t:\\data",
                    const std::string& level = "errors") const {
        return RunTool({Tool("imprint"), "/S", "t:\\snap.snp", "/D", dir, "/M", mode, "/T", level});
    }
    // The stored descriptor of every file and directory of the drive, by path; links are names,
    // not objects, and have none of their own.
    std::map<std::string, std::string> Descriptors() const {
        std::map<std::string, std::string> all;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_)) {
            if (entry.is_symlink()) continue;
            all[entry.path().string().substr(folder_.size() + 1)] =
                StoredDescriptor(entry.path().string());
        }
        return all;
    }
    // The paths whose descriptors differ between two readings.
    static std::vector<std::string> Changed(const std::map<std::string, std::string>& before,
                                            const std::map<std::string, std::string>& after) {
        std::vector<std::string> changed;
        for (const auto& [path, bytes] : after) {
            const auto it = before.find(path);
            if (it == before.end() || it->second != bytes) changed.push_back(path);
        }
        return changed;
    }
};

// Links are no part of a tree: an item reached through one is reported and nothing behind it is
// read or changed, in every mode; the start directory itself may be a link.
TEST_F(TreeSafety, ImprintNeverActsThroughALink) {
    const std::string alice = "A|" + Account("alice");
    Put({"I|6", "F|\\flink", alice + "|-R------", "E|",      // a file outside
         "D|\\dlink", alice + "|-R------|-R------", "E|",    // a folder outside
         "F|\\dlink\\inner.txt", alice + "|-R------", "E|",  // through that folder
         "F|\\DLINK\\Inner.txt", alice + "|-R------", "E|",  // in other letters
         "F|\\dangling", alice + "|-R------", "E|",          // a link to nothing
         "F|\\f.txt", alice + "|-R------", "E|"});
    const std::string errors =
        "Error :t:\\data\\flink\r\nError :t:\\data\\dlink\r\n"
        "Error :t:\\data\\dlink\\inner.txt\r\n"
        "Error :t:\\data\\DLINK\\Inner.txt\r\nError :t:\\data\\dangling\r\n";
    for (const char* mode : {"replace", "add", "delete"}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(WriteDacl(Nt("Data\\f.txt"), {{0, 0, kFullControl, Sid("bob")}}), 0u);
        ASSERT_EQ(WriteDacl(Nt("Outside\\o.txt"), {{0, 0, kFullControl, Sid("alice")}}), 0u);
        const auto before = Descriptors();
        const ToolRun run = Imprint(mode, "t:\\data", "status");
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.out, kHeader + "6\n\rDirectory   : t:\\data\n\rApply Mode  : " + mode +
                               "\n\r\r\n" + errors + "Applied snapshot t:\\snap.snp\r\n" +
                               "1 files successfully processed out of 6.\r\n");
        const auto after = Descriptors();
        // Delete finds no alice on f.txt and changes nothing at all.
        EXPECT_EQ(Changed(before, after), std::string(mode) == "delete"
                                              ? std::vector<std::string>{}
                                              : std::vector<std::string>{"Data/f.txt"});
        EXPECT_FALSE(std::filesystem::exists(Linux("Outside/missing")));
    }
    // Through a start directory that is a link, the items are applied as below the tree itself.
    Put({"I|1", "F|\\f.txt", alice + "|-R------", "E|"});
    const auto before = Descriptors();
    const ToolRun run = Imprint("replace", "t:\\datalink");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Changed(before, Descriptors()), std::vector<std::string>{"Data/f.txt"});
    EXPECT_EQ(ReadDacl(Nt("Data\\f.txt")), (std::vector<Ace>{{0, 0, kFileRead, Sid("alice")}}));
}

// The create pass leaves every link out: each keeps its item line only, is reported with its
// path and counts in the summary; nothing behind a link is walked.
TEST_F(TreeSafety, SnapshotCreateReportsEveryLinkAndFollowsNone) {
    const ToolRun run = RunTool({Tool("snapshot-create"), "T:\\snap.snp", "T:\\Data", "/R"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out,
              "Error :T:\\Data\\dlink\r\nError :T:\\Data\\dangling\r\nError :T:\\Data\\flink\r\n"
              "Created snapshot for T:\\Data.\r\n3 files successfully processed out of 6.\r\n");
    const std::string bob = "A|" + Account("bob");
    EXPECT_EQ(ReadFile("snap.snp"),
              "I|6\r\nD|\r\n" + bob +
                  "|-------A|-------A\r\nE|\r\n"
                  "D|\\dlink\r\nD|\\Sub\r\n" +
                  bob + "|-------A|-------A\r\nE|\r\nF|\\dangling\r\nF|\\f.txt\r\n" + bob +
                  "|-------A\r\nE|\r\nF|\\flink\r\n");
}

// Replace leaves exactly the snapshot's entries in the form the control writes, also where the
// listing already shows them and the stored list holds more: a deny of write only, an entry
// without inheritance, an entry of a SID without a name. Add leaves the account with exactly the
// snapshot's code. A write of what is already stored is no write at all.
TEST_F(TreeSafety, ReplaceAndAddLeaveExactlyTheSnapshotsEntries) {
    const std::string bob = Sid("bob"), carol = Sid("carol");
    const std::vector<Ace> file_hidden = {{1, 0, kFileWriteData, bob},
                                          {0, 0, kFullControl, kEveryone},
                                          {0, 0, kFileRead, bob},
                                          {0, 0, kFileRead, kNoName}};
    const std::vector<Ace> dir_hidden = {{0, kFileInherit, kGenericAll, kEveryone},
                                         {0, kDirEntry, kFullControl, kEveryone},
                                         {0, 0, kFileRead, carol},
                                         {0, kInheritAll, kFileRead, kNoName}};
    Put({"I|2", "D|\\Sub", "A|Everyone|-------A|-------A", "E|", "F|\\f.txt", "A|Everyone|-------A",
         "A|" + Account("bob") + "|-R------", "E|"});
    struct Case {
        const char* mode;
        std::vector<Ace> dir, file;
    };
    const std::vector<Case> cases = {
        {"replace",
         {{0, kFileInherit, kGenericAll, kEveryone}, {0, kDirEntry, kFullControl, kEveryone}},
         {{0, 0, kFullControl, kEveryone}, {0, 0, kFileRead, bob}}},
        // Add rewrites the snapshot's accounts only, each at the end of the list as the control
        // writes an account: bob's deny goes, the others stay.
        {"add",
         {{0, 0, kFileRead, carol},
          {0, kInheritAll, kFileRead, kNoName},
          {0, kFileInherit, kGenericAll, kEveryone},
          {0, kDirEntry, kFullControl, kEveryone}},
         {{0, 0, kFileRead, kNoName}, {0, 0, kFullControl, kEveryone}, {0, 0, kFileRead, bob}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(WriteDacl(Nt("Data\\Sub"), dir_hidden), 0u);
        ASSERT_EQ(WriteDacl(Nt("Data\\f.txt"), file_hidden), 0u);
        const ToolRun run = Imprint(c.mode);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(ReadDacl(Nt("Data\\Sub")), c.dir);
        EXPECT_EQ(ReadDacl(Nt("Data\\f.txt")), c.file);

        // Added again, the items would end exactly as they are: nothing is written at all, so
        // they may even be immutable (the file's accounts would each move to the end of its list
        // and back, which is no change).
        const auto before = Descriptors();
        if (!SetImmutable(Linux("Data/Sub"), true)) GTEST_SKIP() << "no immutable files here";
        const bool immutable = SetImmutable(Linux("Data/f.txt"), true);
        const ToolRun again = Imprint("add");
        ASSERT_TRUE(SetImmutable(Linux("Data/Sub"), false));
        ASSERT_TRUE(SetImmutable(Linux("Data/f.txt"), false));
        ASSERT_TRUE(immutable);
        EXPECT_EQ(again.out, "");
        EXPECT_EQ(Changed(before, Descriptors()), std::vector<std::string>{});
    }
}

// An item that already holds, byte for byte, what a replace would leave is not written at all
// (it may even be immutable); one that holds no descriptor of its own but inherits that very list
// is given it, as any replace gives its items theirs.
TEST_F(TreeSafety, AReplaceOfWhatIsAlreadyThereWritesNothing) {
    const std::string bob = Sid("bob");
    MakeFile("Data/inherits.txt");
    Put({"I|3", "D|\\Sub", "A|" + Account("bob") + "|-------A|-R------", "E|", "F|\\f.txt",
         "A|" + Account("bob") + "|-------A", "E|", "F|\\inherits.txt",
         "A|" + Account("bob") + "|-------A", "E|"});
    ASSERT_EQ(WriteDacl(Nt("Data\\Sub"),
                        {{0, kFileInherit, kGenericAll, bob}, {0, kDirEntry, kFileRead, bob}}),
              0u);
    ASSERT_EQ(StoredDescriptor(Linux("Data/inherits.txt")), "");
    const auto before = Descriptors();
    if (!SetImmutable(Linux("Data/Sub"), true)) GTEST_SKIP() << "no immutable files here";
    const bool immutable = SetImmutable(Linux("Data/f.txt"), true);
    const ToolRun run = Imprint("replace");
    SetImmutable(Linux("Data/Sub"), false);
    SetImmutable(Linux("Data/f.txt"), false);
    ASSERT_TRUE(immutable);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Changed(before, Descriptors()), std::vector<std::string>{"Data/inherits.txt"});
    EXPECT_EQ(ReadDacl(Nt("Data\\inherits.txt")), (std::vector<Ace>{{0, 0, kFullControl, bob}}));
}

// Delete needs the account field only: an account that does not resolve is on no item and
// changes nothing, and the item succeeds once its other accounts are gone. A line without its
// permission field still fails the item, untouched.
TEST_F(TreeSafety, DeleteNeedsOnlyTheAccountField) {
    const std::string bob = Sid("bob"), carol = Sid("carol");
    MakeFile("Data/g.txt");
    Put({"I|3", "F|\\f.txt", "A|" + pc_ + "\\nobody|-R------", "A|" + Account("bob") + "|?", "E|",
         "D|\\Sub", "A|$3|-R------|", "A|" + Account("carol") + "|x|y", "E|", "F|\\g.txt",
         "A|" + Account("carol"), "E|"});
    ASSERT_EQ(
        WriteDacl(Nt("Data\\f.txt"), {{0, 0, kFullControl, kEveryone}, {0, 0, kFileRead, bob}}),
        0u);
    ASSERT_EQ(WriteDacl(Nt("Data\\Sub"), {{0, kInheritAll, kFileRead, carol},
                                          {0, kInheritAll, kFullControl, kEveryone}}),
              0u);
    ASSERT_EQ(WriteDacl(Nt("Data\\g.txt"), {{0, 0, kFileRead, carol}}), 0u);
    const auto before = Descriptors();
    const ToolRun run = Imprint("delete", "t:\\data", "status");
    EXPECT_EQ(run.out, kHeader + "3\n\rDirectory   : t:\\data\n\rApply Mode  : delete\n\r\r\n" +
                           "Error :t:\\data\\g.txt\r\nApplied snapshot t:\\snap.snp\r\n" +
                           "2 files successfully processed out of 3.\r\n");
    EXPECT_EQ(ReadDacl(Nt("Data\\f.txt")), (std::vector<Ace>{{0, 0, kFullControl, kEveryone}}));
    EXPECT_EQ(ReadDacl(Nt("Data\\Sub")),
              (std::vector<Ace>{{0, kInheritAll, kFullControl, kEveryone}}));
    EXPECT_EQ(Changed(before, Descriptors()), (std::vector<std::string>{"Data/Sub", "Data/f.txt"}));
}

// Text the control would read as another name fails its item, untouched: an account field
// holding a NUL, an item path that is not well-formed UTF-8 (converted with U+FFFD it would name
// the file called U+FFFD). A stray end line applies nothing twice.
TEST_F(TreeSafety, NamesTheControlWouldReadAsOthersFailTheirItem) {
    const std::string fffd = "\xEF\xBF\xBD";
    MakeFile("Data/" + fffd, "r");
    MakeFile("Data/Sub/" + fffd + "x", "r");
    ASSERT_EQ(WriteDacl(Nt("Data\\" + fffd), {{0, 0, kFullControl, Sid("bob")}}), 0u);
    ASSERT_EQ(WriteDacl(Nt("Data\\Sub\\" + fffd + "x"), {{0, 0, kFullControl, Sid("bob")}}), 0u);
    const std::string alice = "A|" + Account("alice");
    Put({"I|4", "E|", "F|\\\xFF", alice + "|-RW-----", "E|", "D|\\Sub\\\xFFx",
         alice + "|-RW-----|-RW-----", "E|", "F|\\f.txt",
         alice + std::string("\0junk", 5) + "|-RW-----", "E|", "D|\\Sub",
         "A|" + Account("bob") + "|-R------|-R------", "E|", "E|"});
    const Ace alice_all{0, kInheritAll, kFullControl, Sid("alice")};
    const std::vector<Ace> bob_read = {{0, kFileInherit, 0x80000000, Sid("bob")},
                                       {0, kDirEntry, kFileRead, Sid("bob")}};
    const std::tuple<const char*, std::vector<Ace>> modes[] = {
        {"replace", bob_read},
        {"add", {alice_all, bob_read[0], bob_read[1]}},
        {"delete", {alice_all}},
    };
    for (const auto& mode : modes) {
        SCOPED_TRACE(std::get<0>(mode));
        ASSERT_EQ(WriteDacl(Nt("Data\\Sub"), {{0, kInheritAll, kFullControl, Sid("alice")},
                                              {0, kInheritAll, kFullControl, Sid("bob")}}),
                  0u);
        ASSERT_EQ(WriteDacl(Nt("Data\\f.txt"), {{0, 0, kFullControl, Sid("alice")}}), 0u);
        const auto before = Descriptors();
        const ToolRun run = Imprint(std::get<0>(mode), "t:\\data", "status");
        EXPECT_EQ(run.out, kHeader +
                               "4\n\rDirectory   : t:\\data\n\rApply Mode  : " + std::get<0>(mode) +
                               "\n\r\r\nError :t:\\data\\\xFF\r\nError :t:\\data\\Sub\\\xFFx\r\n" +
                               "Error :t:\\data\\f.txt\r\nApplied snapshot t:\\snap.snp\r\n" +
                               "1 files successfully processed out of 4.\r\n");
        EXPECT_EQ(Changed(before, Descriptors()), std::vector<std::string>{"Data/Sub"});
        EXPECT_EQ(ReadDacl(Nt("Data\\Sub")), std::get<1>(mode));
    }
}

// A directory entry's two halves are kept apart both ways: the file part is the first permission
// field, the directory part the second.
TEST_F(TreeSafety, TheHalvesOfADirectoryEntryStayApart) {
    const std::string alice = Sid("alice");
    const std::vector<Ace> unequal = {{0, kFileInherit, kGenericAll, alice},
                                      {0, kDirEntry, kFileRead, alice}};
    ASSERT_EQ(WriteDacl(Nt("Data\\Sub"), unequal), 0u);
    const ToolRun create = RunTool({Tool("snapshot-create"), "T:\\snap.snp", "T:\\Data\\Sub"});
    EXPECT_EQ(create.exit_code, 0) << create.err;
    EXPECT_EQ(ReadFile("snap.snp"),
              "I|1\r\nD|\r\nA|" + Account("alice") + "|-------A|-R------\r\nE|\r\n");

    ASSERT_EQ(WriteDacl(Nt("Data\\Sub"), {{0, kInheritAll, kFullControl, Sid("bob")}}), 0u);
    const ToolRun apply = Imprint("replace", "t:\\data\\sub");
    EXPECT_EQ(apply.out, "");
    EXPECT_EQ(ReadDacl(Nt("Data\\Sub")), unequal);

    // Add changes an existing entry to the unequal halves the same way.
    Put({"I|1", "D|", "A|" + Account("bob") + "|-R------|-------A", "E|"});
    EXPECT_EQ(Imprint("add", "t:\\data\\sub").out, "");
    EXPECT_EQ(ReadDacl(Nt("Data\\Sub")),
              (std::vector<Ace>{{0, kFileInherit, kGenericAll, alice},
                                {0, kDirEntry, kFileRead, alice},
                                {0, kFileInherit, 0x80000000, Sid("bob")},
                                {0, kDirEntry, kFullControl, Sid("bob")}}));
}

}  // namespace
}  // namespace workertest
