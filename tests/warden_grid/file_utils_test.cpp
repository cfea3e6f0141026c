// Item kinds, directory listings, account kinds and lists, and the accounts mode's write, over real
// files of drive T:, the real account database and the registered control.
#include "warden/file_utils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "machine/accounts.h"
#include "rtl/sysutils.h"
#include "support/account_world.h"
#include "vcl/dialogs.h"
#include "vcl/std_ctrls.h"
#include "worker_fixture.h"

namespace {

using workertest::WorkerMachine;

struct Entry {
    std::string text;
    int kind;
    int image;
    TRightsCode rights;
    friend bool operator==(const Entry&, const Entry&) = default;
};
std::ostream& operator<<(std::ostream& out, const Entry& e) {
    return out << "{" << e.text << ", " << e.kind << ", " << e.image << ", 0x" << std::hex
               << e.rights << std::dec << "}";
}

// The entries of a list of records, which are released.
std::vector<Entry> Take(TStringList& list) {
    std::vector<Entry> entries;
    for (int i = 0; i < list.Count(); ++i) {
        auto* record = static_cast<TNodeInfo*>(list.Objects(i));
        entries.push_back({list.Strings(i), record->Kind, record->Image, record->NodeRights});
        EXPECT_EQ(record->RefCount, 0);
        record->Release();
    }
    list.Clear();
    return entries;
}

class FileUtilsTest : public WorkerMachine {
  protected:
    void SetUp() override {
        WorkerMachine::SetUp();
        TDialogHook::ClearShown();
    }
    // The entries of an object as a fresh control reads them back from its descriptor.
    std::vector<Entry> Stored(const std::string& path, bool dir) {
        TAccessList control;
        TStringList list;
        ReadAcl(list, control, path, dir);
        return Take(list);
    }
    std::vector<std::string> Shown() {
        std::vector<std::string> texts;
        for (const TShownDialog& box : TDialogHook::Shown()) texts.push_back(box.text);
        return texts;
    }
};

TEST_F(FileUtilsTest, ListsOneLevelWithKinds) {
    MakeDir("data");
    MakeDir("data/tools.exe");
    MakeDir("data/Sub");
    MakeFile("data/REPORT.EXE");
    MakeFile("data/a.Dll");
    MakeFile("data/.hidden");
    MakeFile("data/notes");
    MakeFile("data/Sub/deeper.txt");
    MakeDir("empty");
    TStringList dirs, files;
    dirs.SetSorted(true);
    files.SetSorted(true);
    ListDirItems(dirs, files, Nt("data"));
    EXPECT_EQ(Take(dirs), (std::vector<Entry>{{"Sub", 3, 2, 0}, {"tools.exe", 3, 2, 0}}));
    EXPECT_EQ(Take(files), (std::vector<Entry>{{".hidden", 6, 6, 0},
                                               {"a.Dll", 5, 5, 0},
                                               {"notes", 6, 6, 0},
                                               {"REPORT.EXE", 4, 4, 0}}));
    ListDirItems(dirs, files, Nt("empty"));
    EXPECT_EQ(dirs.Count() + files.Count(), 0);
    ListDirItems(dirs, files, Nt("missing"));
    EXPECT_EQ(dirs.Count() + files.Count(), 0);
    EXPECT_EQ(ItemKind(Nt("data/gone.exe"), true), 4);  // removed items go by extension
}

TEST_F(FileUtilsTest, AccountKindsFromTheDatabase) {
    struct Case {
        std::string name;
        int kind;
    } cases[] = {
        {"Everyone", 10},
        {"X\\Everyone", 14},
        {Account("alice"), 13},
        {"alice", 13},
        {"BUILTIN\\Administrators", 12},
        {"CREATOR OWNER", 14},
        {"NT AUTHORITY\\SYSTEM", 14},
        {"nobody", 14},
    };
    for (const Case& c : cases) EXPECT_EQ(AccountKind(c.name), c.kind) << c.name;
}

TEST_F(FileUtilsTest, WellKnownAccountsWithDescriptions) {
    TStringList list;
    AddBuiltins(list);
    EXPECT_EQ(Take(list), (std::vector<Entry>{
                              {"Everyone\tAll Users", 10, 10, 0},
                              {"CREATOR OWNER\tThe user who creates this object", 14, 14, 0},
                              {"NETWORK\tUsers accessing this object remotely", 14, 14, 0},
                              {"INTERACTIVE\tUsers accessing this object locally", 14, 14, 0},
                              {"SYSTEM\tThe operating system", 14, 14, 0},
                          }));
}

TEST_F(FileUtilsTest, ReadsEntriesOfAnObject) {
    MakeFile("f.txt");
    ASSERT_EQ(workertest::WriteDacl(Nt("f.txt"), {{0, 0, workertest::kFullControl, Sid("bob")},
                                                  {0, 0, workertest::kFullControl, "S-1-1-0"}}),
              0u);
    const std::vector<Entry> entries = Stored(Nt("f.txt"), false);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].text, Account("bob"));
    EXPECT_EQ(entries[0].kind, 13);
    EXPECT_EQ(entries[1].text, "Everyone");
    EXPECT_EQ(entries[1].kind, 10);
    EXPECT_EQ(entries[1].rights, 0x40u);

    TAccessList control;
    TStringList list;
    ReadAcl(list, control, Nt("nothing-here"), false);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"This file system does not support security."}));
    Take(list);
}

TEST_F(FileUtilsTest, ModeAddsChangesAndDeletes) {
    MakeDir("d");
    MakeFile("f.txt");
    TAccessList control;
    TAccessListEntries entries(control);
    TModeChoice choice;
    choice.Rights = 0x01;
    choice.Names = {Account("alice")};
    // Read on a directory goes into both halves; on a file into the file half only.
    EXPECT_EQ(ApplyModeToPath(true, entries, Nt("d"), true, choice), 1);
    EXPECT_EQ(ApplyModeToPath(true, entries, Nt("f.txt"), false, choice), 1);
    auto rights_of = [&](const std::string& path, bool dir, const std::string& name) {
        for (const Entry& e : Stored(path, dir))
            if (e.text == name) return std::optional<TRightsCode>(e.rights);
        return std::optional<TRightsCode>();
    };
    EXPECT_EQ(rights_of(Nt("d"), true, Account("alice")), 0x00010001u);
    EXPECT_EQ(rights_of(Nt("f.txt"), false, Account("alice")), 0x00000001u);

    // Without overwrite an account that has an entry is neither changed nor counted; the names
    // compare without regard to case.
    choice.Rights = 0x40;
    choice.Names = {UpperCase(Account("alice"))};
    EXPECT_EQ(ApplyModeToPath(true, entries, Nt("f.txt"), false, choice), 0);
    EXPECT_EQ(rights_of(Nt("f.txt"), false, Account("alice")), 0x01u);
    choice.Overwrite = true;
    EXPECT_EQ(ApplyModeToPath(true, entries, Nt("f.txt"), false, choice), 1);
    EXPECT_EQ(rights_of(Nt("f.txt"), false, Account("alice")), 0x40u);

    // Deleting: the chosen accounts that have entries lose them; others change nothing.
    choice.Names = {Account("alice"), Account("carol")};
    EXPECT_EQ(ApplyModeToPath(false, entries, Nt("f.txt"), false, choice), 1);
    EXPECT_EQ(rights_of(Nt("f.txt"), false, Account("alice")), std::nullopt);
    EXPECT_TRUE(Shown().empty());

    // Every delete makes the control read the object again: the names after it are searched
    // among the entries that are left. A domain form matches only the name as the control gives
    // it, so Builtin\Everyone leaves the entry of Everyone alone.
    MakeFile("g.txt");
    ASSERT_EQ(workertest::WriteDacl(Nt("g.txt"), {{0, 0, workertest::kFullControl, Sid("alice")},
                                                  {0, 0, workertest::kFullControl, Sid("bob")},
                                                  {0, 0, workertest::kFullControl, "S-1-1-0"}}),
              0u);
    choice.Names = {Account("bob"), "Builtin\\Everyone", Account("alice")};
    EXPECT_EQ(ApplyModeToPath(false, entries, Nt("g.txt"), false, choice), 2);
    std::vector<std::string> left;
    for (const Entry& e : Stored(Nt("g.txt"), false)) left.push_back(e.text);
    EXPECT_EQ(left, (std::vector<std::string>{"Everyone"}));
    EXPECT_TRUE(Shown().empty());
}

TEST_F(FileUtilsTest, ModeStopsAtTheFirstControlFailureAndKeepsWhatItDid) {
    MakeFile("f.txt");
    TAccessList control;
    TAccessListEntries entries(control);
    TModeChoice choice;
    choice.Rights = 0x05;
    choice.Names = {Account("alice"), Account("bob"), "NOSUCH\\nobody", Account("carol")};
    EXPECT_EQ(ApplyModeToPath(true, entries, Nt("f.txt"), false, choice), 2);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Unable to change access list."}));
    std::vector<std::string> names;
    for (const Entry& e : Stored(Nt("f.txt"), false)) names.push_back(e.text);
    EXPECT_EQ(std::count(names.begin(), names.end(), Account("alice")), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), Account("bob")), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), Account("carol")), 0);
}

// Lists of a server's accounts, with the kinds by server and the comments, in a small domain.
TEST(AccountLists, KindsByServerAndComments) {
    AccountWorld world;
    machine::User builder;
    builder.name = "builder";
    builder.comment = "Runs the builds";
    builder.usr_comment = "not this one";
    ASSERT_EQ(machine::AddUser(world.corp.id, builder, std::nullopt), machine::Status::ok);
    TListBox box(nullptr);
    FillAccountList(box, world.dc, false, world.local_server());
    FillAccountList(box, world.dc, true, world.local_server());
    FillAccountList(box, world.local_server(), true, world.local_server());
    std::vector<std::pair<std::string, int>> got;
    for (int i = 0; i < box.Count(); ++i)
        got.emplace_back(box.Item(i), static_cast<TNodeInfo*>(box.Objects(i))->Kind);
    auto kind_of = [&](const std::string& name) {
        for (auto& [n, k] : got)
            if (n == name) return k;
        return -1;
    };
    EXPECT_EQ(kind_of("alice"), 13);
    EXPECT_EQ(kind_of("Staff"), 11);
    EXPECT_EQ(kind_of("Auditors"), 12);

    AddDescriptions(box, world.dc);
    const std::vector<std::string> once = box.Items();
    AddDescriptions(box, world.dc);
    EXPECT_EQ(box.Items(), once);  // a second run changes nothing
    EXPECT_NE(std::find(once.begin(), once.end(), "Staff\tThe staff"), once.end());
    EXPECT_NE(std::find(once.begin(), once.end(), "alice\t"), once.end());
    EXPECT_NE(std::find(once.begin(), once.end(), "builder\tRuns the builds"), once.end());
    // The computer's local group is no account of the controller: no buffer, the entry stays.
    EXPECT_NE(std::find(once.begin(), once.end(), "Auditors"), once.end());
    for (int i = 0; i < box.Count(); ++i) static_cast<TNodeInfo*>(box.Objects(i))->Release();

    TDialogHook::ClearShown();
    TListBox failed(nullptr);
    FillAccountList(failed, "\\\\NOWHERE", false, world.local_server());
    ASSERT_EQ(TDialogHook::Shown().size(), 1u);
    EXPECT_EQ(TDialogHook::Shown()[0].text, "Unable to get information from SAM on :- \\\\NOWHERE");
    EXPECT_EQ(failed.Count(), 0);
}

// The same server in another letter case is another server: its groups are global groups.
TEST(AccountLists, LocalServerComparesExactly) {
    AccountWorld world;
    std::string lower = world.local_server();
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    TListBox box(nullptr);
    TDialogHook::ClearShown();
    FillAccountList(box, lower, true, world.local_server());
    // Asked as global groups, the computer's local group Auditors is not among them.
    for (int i = 0; i < box.Count(); ++i) {
        EXPECT_NE(box.Item(i), "Auditors");
        EXPECT_EQ(static_cast<TNodeInfo*>(box.Objects(i))->Kind, 11);
        static_cast<TNodeInfo*>(box.Objects(i))->Release();
    }
    TListBox exact(nullptr);
    FillAccountList(exact, world.local_server(), true, world.local_server());
    const std::vector<std::string> items = exact.Items();
    EXPECT_NE(std::find(items.begin(), items.end(), "Auditors"), items.end());
    for (int i = 0; i < exact.Count(); ++i) {
        EXPECT_EQ(static_cast<TNodeInfo*>(exact.Objects(i))->Kind, 12);
        static_cast<TNodeInfo*>(exact.Objects(i))->Release();
    }
}

}  // namespace
