// Loading files and directories through the dispatch interface: the test writes each descriptor
// to a real file first, then reads the control's entries by dispatch identifier.
#include <gtest/gtest.h>

#include "acl_fixture.h"
#include "acl_ids.h"
#include "machine/accounts.h"

using namespace acltest;

namespace {

struct ReadCase {
    const char* what;
    bool isDir;
    std::vector<Ace> aces;       // SIDs "alice", "bob", "corp" stand for the fixture's accounts
    std::vector<Entry> entries;  // "PC" in a name stands for the local computer's name
};

class AclRead : public AclControlTest {
  protected:
    std::string Sid(const std::string& who) const {
        if (who == "alice") return alice_;
        if (who == "bob") return bob_;
        if (who == "corp") return corpBob_;
        if (who == "gone") return "S-1-5-21-1-2-3-999";  // an account that no longer exists
        return who;
    }
    std::string Name(const std::string& name) const {
        return name.rfind("PC\\", 0) == 0 ? pc_ + name.substr(2) : name;
    }
};

TEST_F(AclRead, DecodesStoredDescriptors) {
    const ReadCase cases[] = {
        {"an empty list has no entries", false, {}, {}},
        {"an account's ACEs are combined wherever they stand",
         true,
         {{0, 9, 0xA0000000, "alice"}, {0, 2, 0x1F01FF, "bob"}, {0, 2, 0x1200A9, "alice"}},
         {{"PC\\alice", 0x00050005, "Read(RX) (RX)"},
          {"PC\\bob", 0x00400000, "Full Control(All) (Not Specified)"}}},
        {"a deny in front and an allow further down make one entry at the deny",
         false,
         {{1, 0, 0x1F01FF, "bob"},
          {0, 0, 0x1200A9, "alice"},
          {0, 0, 0x1F01FF, kEveryone},
          {0, 0, 0x1200A9, "bob"}},
         {{"PC\\bob", 0x85, "Read(RX)"},
          {"PC\\alice", 5, "Read(RX)"},
          {"Everyone", 0x40, "Full Control(All)"}}},
        {"a deleted account makes no entry and gives its rights to no one",
         false,
         {{0, 0, 0x1200A9, "alice"}, {0, 0, 0x1F01FF, "gone"}, {0, 0, 0x12019F, "bob"}},
         {{"PC\\alice", 5, "Read(RX)"}, {"PC\\bob", 3, "(RW)"}}},
        {"flags the directory ignores still give an entry",
         true,
         {{0, 1, 0x1F01FF, "alice"}, {0, 0x12, 0x1F01FF, "bob"}},
         {{"PC\\alice", 0, ""}, {"PC\\bob", 0, ""}}},
        {"a file counts every ACE whatever its flags",
         false,
         {{0, 1, 0x1F01FF, "alice"}},
         {{"PC\\alice", 0x40, "Full Control(All)"}}},
        {"names carry the domain the lookup gives, well-known groups stand bare",
         true,
         {{0, 3, 0x1F01FF, "corp"},
          {0, 3, 0x1200A9, "bob"},
          {0, 3, 0x1F01FF, kAdmins},
          {0, 3, 0x1F01FF, "S-1-5-18"},
          {0, 3, 0x1200A9, kEveryone}},
         {{"CORP\\bob", 0x00400040, "Full Control(All) (All)"},
          {"PC\\bob", 0x00050005, "Read(RX) (RX)"},
          {"BUILTIN\\Administrators", 0x00400040, "Full Control(All) (All)"},
          {"NT AUTHORITY\\SYSTEM", 0x00400040, "Full Control(All) (All)"},
          {"Everyone", 0x00050005, "Read(RX) (RX)"}}},
    };
    int n = 0;
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path =
            c.isDir ? MakeDir("d" + std::to_string(n)) : MakeFile("f" + std::to_string(n));
        ++n;
        std::vector<Ace> aces = c.aces;
        for (Ace& a : aces) a.sid = Sid(a.sid);
        ASSERT_EQ(WriteDacl(path, aces), ERROR_SUCCESS);
        Load(path, c.isDir);
        std::vector<Entry> expected = c.entries;
        for (Entry& e : expected) e.name = Name(e.name);
        EXPECT_EQ(Entries(), expected);
    }
    EXPECT_TRUE(boxes_.requests().empty());
}

TEST_F(AclRead, AnObjectWithoutAListHasNoEntries) {
    const std::string path = MakeFile("open.txt");
    ASSERT_EQ(WriteNullDacl(path), ERROR_SUCCESS);
    Load(path, false);
    EXPECT_EQ(Count(), 0);
}

TEST_F(AclRead, AnObjectWithoutADescriptorShowsWhatItInherits) {
    // The drive root's default reaches a new folder: Everyone, full control for it and its files.
    const std::string path = MakeDir("fresh");
    Load(path, true);
    EXPECT_EQ(Entries(), (std::vector<Entry>{{"Everyone", 0x00400040, "Full Control(All) (All)"}}));
}

TEST_F(AclRead, ASidWhoseNameCannotBeReadFailsTheLoad) {
    // A name longer than the lookup's buffer is not "no name": dropping the account would lose
    // its rights from a snapshot without a word.
    machine::User user;
    user.name = std::string(256, 'n');
    machine::User made;
    const machine::Computer local = machine::LocalComputer();
    ASSERT_EQ(machine::AddUser(machine::AccountRealm(local), user, std::nullopt, &made),
              machine::Status::ok);
    const std::string path = MakeFile("long.txt");
    ASSERT_EQ(WriteDacl(path, {{0, 0, 0x1200A9, alice_},
                               {0, 0, 0x1F01FF, local.sid + "-" + std::to_string(made.rid)}}),
              ERROR_SUCCESS);
    const Outcome o =
        Invoke(dispidSetPathName, DISPATCH_METHOD, {Arg::Text(path), Arg::Bool(false)});
    EXPECT_EQ(o.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(static_cast<DWORD>(o.scode), 0x800A03EDu);
    EXPECT_EQ(o.description, "Failed to Set Path (Exception thrown during Decode)");
    EXPECT_EQ(o.lastError, 1005u);
    // Names are settled before any entry is composed, so no entry went in before the failure;
    // the file stays the loaded object. A change is written, and its reload fails the same way.
    EXPECT_EQ(Count(), 0);
    const Outcome add = Invoke(dispidAddItem, DISPATCH_METHOD, {Arg::Text("bob"), Arg::Long(5)});
    EXPECT_EQ(static_cast<DWORD>(add.scode), 0x800A03EDu);
    EXPECT_EQ(add.lastError, 1005u);
    EXPECT_EQ(ReadDacl(path).back(), (Ace{0, 0, 0x1200A9, bob_}));
}

}  // namespace
