// The apply pass on real files, checked by reading the stored descriptors back.
#include <unistd.h>

#include <climits>
#include <functional>
#include <map>
#include <thread>

#include "engine/snap_thread.h"
#include "machine/accounts.h"
#include "rtl/sysutils.h"
#include "rtl/thread.h"
#include "win/files.h"
#include "win/registry.h"
#include "worker_fixture.h"

namespace workertest {
namespace {

// Records what a pass reports (called on the worker while the test's thread waits).
class Recorder : public TSnapReporter {
  public:
    void ShowCreateStart() override {}
    void ShowProcessStart(std::uint8_t, std::int32_t) override {}
    void UpdateProgress(const std::string& item, std::int32_t processed, std::int32_t) override {
        progress.push_back(item);
        if (on_progress) on_progress(processed);
    }
    void ShowFailedItem(const std::string& text) override { failed.push_back(text); }
    void ShowInvalidFormat() override { invalid = true; }
    void ShowSummary(const std::string& first, const std::string& second) override {
        summary = {first, second};
    }
    std::vector<std::string> progress, failed, summary;
    std::function<void(int)> on_progress;
    bool invalid = false;
};

// A console's reporter.
class Collect final : public Recorder {
  public:
    bool Console() const override { return true; }
};

// A window's reporter: RunModal serves the worker's synchronised calls as the progress window's
// loop does, and Cancel is its Cancel button.
class Windowed final : public Recorder {
  public:
    bool Console() const override { return false; }
    void RunModal(const std::function<void()>& cancel) override {
        cancel_ = cancel;
        while (summary.empty()) {
            if (!CheckSynchronize()) std::this_thread::yield();
        }
    }
    void Cancel() { cancel_(); }

  private:
    std::function<void()> cancel_;
};

// Masks the control writes, as NT defines them.
constexpr DWORD kFileRead = 0x120089;
constexpr DWORD kFileReadWrite = 0x12019F;
constexpr DWORD kDirRead = 0x1200A9;        // read and traverse, as a test's own entry
constexpr DWORD kGenericRead = 0x80000000;  // on the file-inherit entry of a directory
constexpr DWORD kGenericAll = 0x10000000;
constexpr BYTE kInheritAll = 3;   // object and container inherit
constexpr BYTE kFileInherit = 9;  // object inherit, inherit only
constexpr BYTE kDirEntry = 2;     // container inherit

class ApplyPass : public WorkerMachine {
  protected:
    void SetUp() override {
        WorkerMachine::SetUp();
        MakeDir("Proj");
        MakeFile("Proj/f.txt", "x");
        ASSERT_EQ(WriteDacl(Nt("Proj"), ProjDacl()), 0u);
        ASSERT_EQ(WriteDacl(Nt("Proj\\f.txt"), FileDacl()), 0u);
    }
    std::vector<Ace> ProjDacl() {
        return {{0, kInheritAll, kFullControl, kEveryone}, {0, kInheritAll, kDirRead, Sid("bob")}};
    }
    std::vector<Ace> FileDacl() {
        return {{0, 0, kFullControl, kEveryone}, {0, 0, kFileRead, Sid("bob")}};
    }

    void WriteSnapshot(const std::vector<std::string>& lines) const {
        std::string text;
        for (const auto& l : lines) text += l + "\r\n";
        MakeFile("snap.snp", text);
    }
    // Runs the apply pass on the main thread's waiting console starter.
    bool Apply(std::uint8_t mode, const std::string& base = "T:\\Proj",
               const TStringList* params = nullptr) {
        TAccessList acl;
        return StartSnapshotApply("T:\\snap.snp", base, mode, acl, params, true, nullptr);
    }
    // The console starter reports through its own logger; these tests look at descriptors, and
    // at the reports through a reporter of their own where they matter.
    bool ApplyReporting(std::uint8_t mode, Collect& collect, const std::string& base = "T:\\Proj",
                        const TStringList* params = nullptr) {
        TAccessList acl;
        return StartSnapshotApply("T:\\snap.snp", base, mode, acl, params, false, &collect);
    }
};

TEST_F(ApplyPass, ReplaceAddAndDeleteChangeTheStoredDescriptors) {
    WriteSnapshot({"I|2", "D|", "A|" + Account("alice") + "|-R------|-R------", "E|", "F|\\f.txt",
                   "A|" + Account("bob") + "|-RW-----", "A|" + Account("alice") + "|-------A",
                   "E|"});
    const std::string alice = Sid("alice"), bob = Sid("bob");
    struct Case {
        std::uint8_t mode;
        std::vector<Ace> proj;
        std::vector<Ace> file;
    };
    const std::vector<Case> cases = {
        // Replace: exactly the snapshot's accounts, in its order.
        {1,
         {{0, kFileInherit, kGenericRead, alice}, {0, kDirEntry, kFileRead, alice}},
         {{0, 0, kFileReadWrite, bob}, {0, 0, kFullControl, alice}}},
        // Add: bob's entry changes, alice is added, Everyone stays.
        {2,
         {{0, kInheritAll, kFullControl, kEveryone},
          {0, kInheritAll, kDirRead, bob},
          {0, kFileInherit, kGenericRead, alice},
          {0, kDirEntry, kFileRead, alice}},
         {{0, 0, kFullControl, kEveryone},
          {0, 0, kFileReadWrite, bob},
          {0, 0, kFullControl, alice}}},
        // Delete: bob's entries go; alice, who is not on the items, changes nothing.
        {3,
         {{0, kInheritAll, kFullControl, kEveryone}, {0, kInheritAll, kDirRead, bob}},
         {{0, 0, kFullControl, kEveryone}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        ASSERT_EQ(WriteDacl(Nt("Proj"), ProjDacl()), 0u);
        ASSERT_EQ(WriteDacl(Nt("Proj\\f.txt"), FileDacl()), 0u);
        Collect collect;
        EXPECT_TRUE(ApplyReporting(c.mode, collect));
        EXPECT_EQ(ReadDacl(Nt("Proj")), c.proj);
        EXPECT_EQ(ReadDacl(Nt("Proj\\f.txt")), c.file);
        EXPECT_TRUE(collect.failed.empty());
        EXPECT_EQ(collect.summary,
                  (std::vector<std::string>{"Applied snapshot T:\\snap.snp",
                                            "2 files successfully processed out of 2."}));
        EXPECT_EQ(collect.progress, (std::vector<std::string>{"T:\\Proj", "T:\\Proj\\f.txt"}));
    }
}

// Cancel, in the window or for a console pass (as Imprint's signals do), stops the pass at the
// next item: the item being changed is finished, the later ones are left as they were, and the
// summary counts the items done.
TEST_F(ApplyPass, ACancelledPassFinishesTheItemInProgressAndLeavesTheRest) {
    std::vector<std::string> lines = {"I|6"};
    for (int i = 0; i < 6; ++i) {
        lines.insert(lines.end(),
                     {"F|\\n" + std::to_string(i) + ".txt", "A|" + Account("alice") + "|-R------",
                      "A|" + Account("carol") + "|-RW-----", "E|"});
    }
    WriteSnapshot(lines);
    const std::vector<Ace> applied = {{0, 0, kFileRead, Sid("alice")},
                                      {0, 0, kFileReadWrite, Sid("carol")}};
    for (const bool window : {true, false}) {
        SCOPED_TRACE(window ? "window" : "console");
        for (int i = 0; i < 6; ++i) {
            MakeFile("Proj/n" + std::to_string(i) + ".txt", "x");
            ASSERT_EQ(WriteDacl(Nt("Proj\\n" + std::to_string(i) + ".txt"), FileDacl()), 0u);
        }
        Windowed windowed;
        Collect console;
        windowed.on_progress = [&](int processed) {
            if (processed == 3) windowed.Cancel();
        };
        console.on_progress = [](int processed) {
            if (processed == 3) CancelSnapshotPass();
        };
        TAccessList acl;
        TSnapReporter& reporter =
            window ? static_cast<TSnapReporter&>(windowed) : static_cast<TSnapReporter&>(console);
        EXPECT_TRUE(
            StartSnapshotApply("T:\\snap.snp", "T:\\Proj", 1, acl, nullptr, false, &reporter));
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(ReadDacl(Nt("Proj\\n" + std::to_string(i) + ".txt")),
                      i < 3 ? applied : FileDacl());
        }
        const auto& progress = window ? windowed.progress : console.progress;
        const auto& summary = window ? windowed.summary : console.summary;
        EXPECT_EQ(progress, (std::vector<std::string>{"T:\\Proj\\n0.txt", "T:\\Proj\\n1.txt",
                                                      "T:\\Proj\\n2.txt"}));
        EXPECT_EQ(summary, (std::vector<std::string>{"Applied snapshot T:\\snap.snp",
                                                     "3 files successfully processed out of 6."}));
    }
    // Once no pass runs, a cancel has nothing to stop.
    CancelSnapshotPass();
    Collect after;
    EXPECT_TRUE(ApplyReporting(1, after));
    EXPECT_EQ(after.summary[1], "6 files successfully processed out of 6.");
}

TEST_F(ApplyPass, PlaceholdersTakeTheParameterValues) {
    WriteSnapshot({"I|1|$0=Owner", "F|\\f.txt", "A|$0|-R------", "E|"});
    TStringList params;
    params.Add("$0=" + Account("carol"));
    EXPECT_TRUE(Apply(2, "T:\\Proj", &params));
    EXPECT_EQ(ReadDacl(Nt("Proj\\f.txt")), (std::vector<Ace>{{0, 0, kFullControl, kEveryone},
                                                             {0, 0, kFileRead, Sid("bob")},
                                                             {0, 0, kFileRead, Sid("carol")}}));
}

// "T:" is the root of T:, and so is "T:\": the start directory's own item lands on T:\.
TEST_F(ApplyPass, ADriveAloneMeansItsRoot) {
    WriteSnapshot({"I|1", "D|", "A|" + Account("carol") + "|-------A|-------A", "E|"});
    for (const std::string base : {"T:", "T:\\"}) {
        SCOPED_TRACE(base);
        ASSERT_EQ(WriteDacl("T:\\", {{0, kInheritAll, kFullControl, kEveryone}}), 0u);
        EXPECT_TRUE(Apply(1, base));
        EXPECT_EQ(ReadDacl("T:\\"), (std::vector<Ace>{{0, kFileInherit, kGenericAll, Sid("carol")},
                                                      {0, kDirEntry, kFullControl, Sid("carol")}}));
    }
}

// The reader acts on the first letter of a line as written; other lines are ignored, an item
// line without its end line (it failed when the snapshot was made) is dropped with its accounts,
// and accounts are matched without regard to letter case.
TEST_F(ApplyPass, IgnoredLinesDroppedItemsAndNamesInAnotherCase) {
    MakeFile("Proj/noend.txt");
    WriteSnapshot({"I|3|$0=Owner", "", "|F|\\f.txt", "X|\\f.txt", "f|\\f.txt",
                   "F|\\noend.txt", "A|" + Account("alice") + "|-------A",  // item line only
                   "Frame|\\f.txt", "A|" + UpperCase(Account("bob")) + "|-RW-----",
                   "d|\\Other", "e|", "End|"});
    struct Case {
        std::uint8_t mode;
        std::vector<Ace> file;
    };
    const std::vector<Case> cases = {
        // Add: bob's entry takes the new rights, no second entry; alice is not added.
        {2, {{0, 0, kFullControl, kEveryone}, {0, 0, kFileReadWrite, Sid("bob")}}},
        // Delete: bob's entry goes.
        {3, {{0, 0, kFullControl, kEveryone}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        ASSERT_EQ(WriteDacl(Nt("Proj\\f.txt"), FileDacl()), 0u);
        ASSERT_EQ(WriteDacl(Nt("Proj\\noend.txt"), FileDacl()), 0u);
        Collect collect;
        EXPECT_TRUE(ApplyReporting(c.mode, collect));
        EXPECT_EQ(ReadDacl(Nt("Proj\\f.txt")), c.file);
        EXPECT_EQ(ReadDacl(Nt("Proj\\noend.txt")), FileDacl());
        EXPECT_TRUE(collect.failed.empty());
        EXPECT_EQ(collect.progress, std::vector<std::string>{"T:\\Proj\\f.txt"});
        EXPECT_EQ(collect.summary[1], "1 files successfully processed out of 3.");
    }
}

// The paths an item line may carry: each name is one NT name below the start directory. "/" is
// a separator of NT paths too, so "\\a/..\\.." would climb out if it were let through.
TEST(ItemPaths, StayBelowTheStartDirectory) {
    for (const char* ok : {"", "\\a", "\\Docs\\Deep\\x y.txt", "\\caf\xC3\xA9", "\\.a", "\\a..b"})
        EXPECT_TRUE(IsValidItemPath(ok)) << ok;
    for (const char* bad :
         {"a", "\\", "\\a\\", "\\\\srv", "\\.", "\\..", "\\a\\..\\..\\b", "\\a/../..",
          "\\c:x", "\\a*", "\\a?", "\\a\"b", "\\a<b", "\\a>b", "\\a|b", "\\a\x01", "\\a\x7F",
          // Not well-formed UTF-8: a lone byte, a cut sequence, an overlong "/", a surrogate.
          "\\\xFF", "\\Sub\\\xFFx", "\\caf\xC3", "\\a\xC0\xAF", "\\\xED\xA0\x80"})
        EXPECT_FALSE(IsValidItemPath(bad)) << bad;
}

// A start directory and a snapshot named without a drive are taken from the current directory;
// the items are loaded by their full paths.
TEST_F(ApplyPass, RelativePathsAreTakenFromTheCurrentDirectory) {
    WriteSnapshot({"I|1", "F|\\f.txt", "A|" + Account("carol") + "|-R------", "E|"});
    char saved[PATH_MAX];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    ASSERT_TRUE(SetCurrentDirectoryA("T:\\Proj"));
    Collect collect;
    bool ok = false;
    {
        TAccessList acl;
        ok = StartSnapshotApply("..\\snap.snp", ".", 2, acl, nullptr, false, &collect);
    }
    ASSERT_EQ(chdir(saved), 0);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(collect.failed.empty());
    EXPECT_EQ(collect.progress, std::vector<std::string>{"T:\\Proj\\f.txt"});
    EXPECT_EQ(collect.summary, (std::vector<std::string>{"Applied snapshot ..\\snap.snp",
                                                         "1 files successfully processed out of 1."}));
    EXPECT_EQ(ReadDacl(Nt("Proj\\f.txt")), (std::vector<Ace>{{0, 0, kFullControl, kEveryone},
                                                             {0, 0, kFileRead, Sid("bob")},
                                                             {0, 0, kFileRead, Sid("carol")}}));
}

// Every bad item is reported and left exactly as it was, in every mode; the good one is applied.
// Delete mode reads only the account field: permission strings, a placeholder without a value
// and an account that does not resolve change nothing there, and those items succeed.
TEST_F(ApplyPass, BadItemsAreReportedAndNothingElseIsTouched) {
    MakeDir("outside");
    ASSERT_EQ(WriteDacl(Nt("outside"), {{0, kInheritAll, kFullControl, kEveryone}}), 0u);
    const std::vector<std::string> dirs = {"ok", "short", "param", "unknown", "fields", "dir"};
    for (const auto& d : dirs) MakeDir("Proj/" + d);
    MakeFile("Proj/file.txt");
    MakeFile("Proj/noend.txt");
    const std::string alice = Account("alice");
    // clang-format off
    WriteSnapshot({
        "I|10",
        "D|\\..\\outside", "A|" + alice + "|-------A|-------A", "E|",   // leaves the start
        "D|\\ok", "A|" + alice + "|-------A|-------A", "E|",             // the good one
        "F|\\noend.txt", "A|" + alice + "|-------A",                     // failed at create
        "D|\\short", "A|" + alice + "|-R---|-R------", "E|",             // 5 letters
        "D|\\param", "A|$1|-R------|-R------", "E|",                     // $1 has no value
        "D|\\unknown", "A|" + pc_ + "\\nobody|-R------|-R------", "E|",  // no such account
        "D|\\fields", "A|" + alice + "|-R------", "E|",                  // directory part missing
        "D|\\file.txt", "A|" + alice + "|-------A|-------A", "E|",       // a file on disk
        "F|\\dir", "A|" + alice + "|-------A", "E|",                     // a directory on disk
        "D|\\ok\\", "A|" + alice + "|-------A|-------A", "E|",           // empty name
    });
    // clang-format on
    std::vector<std::string> untouched = {"outside", "Proj/noend.txt", "Proj/file.txt"};
    for (const auto& d : dirs) {
        if (d != "ok") untouched.push_back("Proj/" + d);
    }
    for (std::uint8_t mode : {1, 2, 3}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        // Every item gets a descriptor of its own first, so "untouched" means the same bytes.
        for (const auto& path : untouched)
            ASSERT_EQ(WriteDacl(Nt(path), {{0, 0, kFullControl, Sid("bob")}}), 0u);
        ASSERT_EQ(WriteDacl(Nt("Proj\\ok"), {{0, kInheritAll, kFullControl, Sid("bob")}}), 0u);
        std::map<std::string, std::string> before;
        for (const auto& path : untouched) before[path] = StoredDescriptor(Linux(path));

        Collect collect;
        EXPECT_TRUE(ApplyReporting(mode, collect));

        for (const auto& path : untouched)
            EXPECT_EQ(StoredDescriptor(Linux(path)), before[path]) << path;
        if (mode == 3) {
            EXPECT_EQ(collect.failed,
                      (std::vector<std::string>{"T:\\Proj\\..\\outside", "T:\\Proj\\fields",
                                                "T:\\Proj\\file.txt", "T:\\Proj\\dir",
                                                "T:\\Proj\\ok\\"}));
            EXPECT_EQ(collect.summary[1], "4 files successfully processed out of 10.");
        } else {
            EXPECT_EQ(collect.failed,
                      (std::vector<std::string>{"T:\\Proj\\..\\outside", "T:\\Proj\\short",
                                                "T:\\Proj\\param", "T:\\Proj\\unknown",
                                                "T:\\Proj\\fields", "T:\\Proj\\file.txt",
                                                "T:\\Proj\\dir", "T:\\Proj\\ok\\"}));
            EXPECT_EQ(collect.summary[1], "1 files successfully processed out of 10.");
        }
        const std::vector<Ace> ok = ReadDacl(Nt("Proj\\ok"));
        if (mode == 3) {
            EXPECT_EQ(ok, (std::vector<Ace>{{0, kInheritAll, kFullControl, Sid("bob")}}));
        } else {
            EXPECT_NE(ok, (std::vector<Ace>{{0, kInheritAll, kFullControl, Sid("bob")}}));
        }
    }
}

// A replace that fails partway (here the file system refuses a descriptor that large) puts the
// item back as it was, byte for byte: its own list, or none at all for an item that inherited
// its list (writing what it inherited would cut it off from its folder's later changes).
TEST_F(ApplyPass, AReplaceThatFailsPartwayRestoresTheItem) {
    MakeFile("Proj/g.txt", "y");
    const std::vector<std::string> many = AddUsers("member", 200);
    std::vector<std::string> lines = {"I|2", "F|\\f.txt"};
    for (const auto& account : many) lines.push_back("A|" + account + "|-R------");
    lines.push_back("E|");
    lines.push_back("F|\\g.txt");
    for (const auto& account : many) lines.push_back("A|" + account + "|-R------");
    lines.push_back("E|");
    WriteSnapshot(lines);
    const std::string stored = StoredDescriptor(Linux("Proj/f.txt"));
    const std::vector<Ace> inherited = ReadDacl(Nt("Proj\\g.txt"));
    ASSERT_EQ(StoredDescriptor(Linux("Proj/g.txt")), "");

    Collect collect;
    EXPECT_TRUE(ApplyReporting(1, collect));
    if (collect.failed.empty())
        GTEST_SKIP() << "this file system holds a descriptor of 200 entries";
    EXPECT_EQ(collect.failed, (std::vector<std::string>{"T:\\Proj\\f.txt", "T:\\Proj\\g.txt"}));
    EXPECT_EQ(ReadDacl(Nt("Proj\\f.txt")), FileDacl());
    EXPECT_EQ(StoredDescriptor(Linux("Proj/f.txt")), stored);
    EXPECT_EQ(StoredDescriptor(Linux("Proj/g.txt")), "");
    EXPECT_EQ(ReadDacl(Nt("Proj\\g.txt")), inherited);
    EXPECT_EQ(collect.summary[1], "0 files successfully processed out of 2.");
}

// A load that reads the object but cannot name one of its entries (here an account whose name is
// longer than a lookup holds) fails with 1005, and the item goes on with what the control holds,
// which is nothing: an add is written and reported, since the control cannot read the result
// back; a delete of an account not found changes nothing and succeeds; a replace clears what the
// control could not list as well, so the item ends holding exactly the snapshot's entry.
TEST_F(ApplyPass, ALoadThatCannotNameAnEntryGoesOnWithWhatTheControlHolds) {
    machine::User user;
    user.name = std::string(256, 'n');
    machine::User made;
    const machine::Computer local = machine::LocalComputer();
    ASSERT_EQ(machine::AddUser(machine::AccountRealm(local), user, std::nullopt, &made),
              machine::Status::ok);
    const std::string unnamed = local.sid + "-" + std::to_string(made.rid);
    const std::vector<Ace> before = {{0, 0, kFullControl, kEveryone}, {0, 0, kFileRead, unnamed}};
    struct Case {
        std::uint8_t mode;
        std::vector<Ace> after;
        bool succeeds;
    };
    const std::vector<Case> cases = {
        {1, {{0, 0, kFileReadWrite, Sid("carol")}}, true},
        {2,
         {{0, 0, kFullControl, kEveryone},
          {0, 0, kFileRead, unnamed},
          {0, 0, kFileReadWrite, Sid("carol")}},
         false},
        {3, before, true},
    };
    // carol is on the item, among entries the control could not list: the delete cannot tell
    // whether it removed her, so the item is reported and left as it was.
    {
        const std::vector<Ace> with_carol = {{0, 0, kFileRead, unnamed},
                                             {0, 0, kFileRead, Sid("carol")}};
        WriteSnapshot({"I|1", "F|\\f.txt", "A|" + Account("carol") + "|-RW-----", "E|"});
        ASSERT_EQ(WriteDacl(Nt("Proj\\f.txt"), with_carol), 0u);
        const std::string stored = StoredDescriptor(Linux("Proj/f.txt"));
        Collect collect;
        EXPECT_TRUE(ApplyReporting(3, collect));
        EXPECT_EQ(StoredDescriptor(Linux("Proj/f.txt")), stored);
        EXPECT_EQ(collect.failed, std::vector<std::string>{"T:\\Proj\\f.txt"});
        EXPECT_EQ(collect.summary[1], "0 files successfully processed out of 1.");
    }
    WriteSnapshot({"I|1", "F|\\f.txt", "A|" + Account("carol") + "|-RW-----", "E|"});
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        ASSERT_EQ(WriteDacl(Nt("Proj\\f.txt"), before), 0u);
        const std::string stored = StoredDescriptor(Linux("Proj/f.txt"));
        Collect collect;
        EXPECT_TRUE(ApplyReporting(c.mode, collect));
        EXPECT_EQ(ReadDacl(Nt("Proj\\f.txt")), c.after);
        if (c.after == before) {
            EXPECT_EQ(StoredDescriptor(Linux("Proj/f.txt")), stored);
        }
        EXPECT_EQ(collect.failed, c.succeeds ? std::vector<std::string>{}
                                             : std::vector<std::string>{"T:\\Proj\\f.txt"});
        EXPECT_EQ(collect.summary[1],
                  std::string(c.succeeds ? "1" : "0") + " files successfully processed out of 1.");
    }
}

// The replace's removal loop with a control whose DeleteItem fails to decode the object again
// (1005), which the real control cannot be made to do: when the entry went all the same, the
// loop reads Count anew and the replace completes; when Count does not fall, the loop gives up
// instead of running for ever, and the item is put back and reported.
TEST_F(ApplyPass, TheRemovalLoopToleratesADecodeFailureAndEndsWhenNothingIsRemoved) {
    const std::string module = BRACKWELL_DECODE_FAULT_ACL;
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_CLASSES_ROOT,
                        "CLSID\\{4A9E04B8-F1E3-11D0-B4B6-00004B405107}\\InprocServer32", 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(module.c_str()),
                             static_cast<DWORD>(module.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
    setenv("BRACKWELL_REAL_ACL", Tool("ACL.OCX").c_str(), 1);
    WriteSnapshot({"I|1", "F|\\f.txt", "A|" + Account("alice") + "|-R------", "E|"});
    struct Case {
        const char* fault;
        std::vector<Ace> after;
        std::vector<std::string> failed;
    };
    const std::vector<Case> cases = {
        {"removes", {{0, 0, kFileRead, Sid("alice")}}, {}},
        {"stuck", FileDacl(), {"T:\\Proj\\f.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        setenv("BRACKWELL_DELETE_FAULT", c.fault, 1);
        ASSERT_EQ(WriteDacl(Nt("Proj\\f.txt"), FileDacl()), 0u);
        const std::string stored = StoredDescriptor(Linux("Proj/f.txt"));
        Collect collect;
        EXPECT_TRUE(ApplyReporting(1, collect));
        EXPECT_EQ(ReadDacl(Nt("Proj\\f.txt")), c.after);
        if (!c.failed.empty()) {
            EXPECT_EQ(StoredDescriptor(Linux("Proj/f.txt")), stored);
        }
        EXPECT_EQ(collect.failed, c.failed);
        EXPECT_EQ(collect.summary[1],
                  std::to_string(1 - c.failed.size()) + " files successfully processed out of 1.");
    }
    unsetenv("BRACKWELL_DELETE_FAULT");
    unsetenv("BRACKWELL_REAL_ACL");
}

TEST_F(ApplyPass, AnInvalidHeaderAppliesNothingAndCountsNothing) {
    WriteSnapshot({"i|1", "F|\\f.txt", "A|" + Account("alice") + "|-------A", "E|"});
    Collect collect;
    EXPECT_TRUE(ApplyReporting(1, collect));
    EXPECT_TRUE(collect.invalid);
    EXPECT_EQ(collect.summary,
              (std::vector<std::string>{"Applied snapshot T:\\snap.snp",
                                        "0 files successfully processed out of 0."}));
    EXPECT_EQ(ReadDacl(Nt("Proj\\f.txt")), FileDacl());
}

TEST_F(ApplyPass, OnlyTheThreeModesAreAccepted) {
    WriteSnapshot({"I|1", "F|\\f.txt", "E|"});
    const std::string stored = ReadFile("snap.snp");
    for (std::uint8_t mode : {0, 4}) {
        TAccessList acl;
        EXPECT_THROW(StartSnapshotApply("T:\\snap.snp", "T:\\Proj", mode, acl, nullptr, true),
                     ESnapThreadError);
    }
    EXPECT_EQ(ReadFile("snap.snp"), stored);
    EXPECT_EQ(ReadDacl(Nt("Proj\\f.txt")), FileDacl());
}

// A snapshot that cannot be read ends the pass: reported, summarised, and the starter says so.
TEST_F(ApplyPass, ASnapshotThatCannotBeReadFailsThePass) {
    Collect collect;
    TAccessList acl;
    EXPECT_FALSE(
        StartSnapshotApply("T:\\missing.snp", "T:\\Proj", 1, acl, nullptr, false, &collect));
    ASSERT_EQ(collect.failed.size(), 1u);
    EXPECT_NE(collect.failed[0].find("T:\\missing.snp"), std::string::npos) << collect.failed[0];
    EXPECT_EQ(collect.summary,
              (std::vector<std::string>{"Applied snapshot T:\\missing.snp",
                                        "0 files successfully processed out of 0."}));
}

}  // namespace
}  // namespace workertest
