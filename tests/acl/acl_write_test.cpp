// Changes through the dispatch interface on real files and directories, read back from the stored
// descriptor: each write is one edit of the whole list, denies lead, an account's other ACEs go.
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "acl_fixture.h"
#include "acl_ids.h"
#include "win/kernel.h"

using namespace acltest;

namespace {

// Writes a known list to a fresh file or directory, loads the object, makes one change and
// compares two results: the ACEs then stored on disk and the entries the control then holds. An
// index passed to SetRights or DeleteItem counts entries, one per account, not ACEs, so it is
// valid only for the entries of the current load and the changes made since. Tables name accounts
// by placeholders that each test swaps for the fixture's SIDs before comparing. AddAlice,
// ChangeAlice and DeleteAlice take no arguments, which lets a table pick a write by member
// pointer. Where decoded ACEs would hide a difference, the raw descriptor or RawAces is compared
// instead.
class AclWrite : public AclControlTest {
  public:  // named by the tables of cases
    void AddAlice() { AddItem(pc_ + "\\alice", 0x000F000F); }
    void ChangeAlice() { SetRights(IndexOf(pc_ + "\\alice"), 0x000F000F); }
    void DeleteAlice() { DeleteItem(IndexOf(pc_ + "\\alice")); }
};

// One rights code written for alice on a directory, with the list and the two entry texts it must
// give. The two texts differ where the code as written is worded differently from the same ACEs
// read back.
struct DirCase {
    const char* what;
    // The high half holds the directory's rights and the low half those of files inside it:
    // 0x00800005 is no access on the directory and RX on files.
    LONG code;
    std::vector<Ace> stored;  // "alice" stands for her SID
    const char* details;      // the entry right after the write
    const char* reread;       // the entry after loading the directory again
};

TEST_F(AclWrite, DirectoryWritesStoreTheTwoAcesInPlace) {
    // Each nonzero half becomes one ACE: flags 2 for the directory and its subdirectories, flags 9
    // (object inherit, inherit only) for files inside. A half of 0x80 becomes a deny at the front,
    // any other an allow at the end. So 0x00800005 puts {1, 2, 0x1F01FF} first and {0, 9,
    // 0xA0000000} last. Zero in the file half writes no file ACE, while zero in both still writes
    // a directory ACE with an empty mask.
    const DirCase cases[] = {
        {"no access on both halves leads the list, file ACE first",
         0x00800080,
         {{1, 9, 0x10000000, "alice"},
          {1, 2, 0x1F01FF, "alice"},
          {0, 3, 0x1F01FF, kEveryone},
          {0, 3, 0x1200A9, "bob"}},
         "No Access(None) (None)",
         "No Access(None) (None)"},
        {"no access on the directory half only still leads",
         0x00800005,
         {{1, 2, 0x1F01FF, "alice"},
          {0, 3, 0x1F01FF, kEveryone},
          {0, 3, 0x1200A9, "bob"},
          {0, 9, 0xA0000000, "alice"}},
         "No Access(None) (RX)",
         "No Access(None) (RX)"},
        {"no access on the file half only leads",
         0x00050080,
         {{1, 9, 0x10000000, "alice"},
          {0, 3, 0x1F01FF, kEveryone},
          {0, 3, 0x1200A9, "bob"},
          {0, 2, 0x1200A9, "alice"}},
         "Special Access(RX) (None)",
         "Special Access(RX) (None)"},
        {"full control appends the file ACE, then the directory ACE",
         0x00400040,
         {{0, 3, 0x1F01FF, kEveryone},
          {0, 3, 0x1200A9, "bob"},
          {0, 9, 0x10000000, "alice"},
          {0, 2, 0x1F01FF, "alice"}},
         "Full Control(All) (All)",
         "Full Control(All) (All)"},
        {"list without a file part writes the directory ACE alone",
         0x00050000,
         {{0, 3, 0x1F01FF, kEveryone}, {0, 3, 0x1200A9, "bob"}, {0, 2, 0x1200A9, "alice"}},
         "Special Access(RX) (Not Specified)",
         "List(RX) (Not Specified)"},
        {"add without a file part",
         0x00060000,
         {{0, 3, 0x1F01FF, kEveryone}, {0, 3, 0x1200A9, "bob"}, {0, 2, 0x1201B6, "alice"}},
         "Add(WX) (Not Specified)",
         "Add(WX) (Not Specified)"},
        {"zero writes a zero directory ACE",
         0,
         {{0, 3, 0x1F01FF, kEveryone}, {0, 3, 0x1200A9, "bob"}, {0, 2, 0, "alice"}},
         "No Access(None) (Not Specified)",
         "Special Access() (Not Specified)"},
        {"read pair",
         0x00050005,
         {{0, 3, 0x1F01FF, kEveryone},
          {0, 3, 0x1200A9, "bob"},
          {0, 9, 0xA0000000, "alice"},
          {0, 2, 0x1200A9, "alice"}},
         "Read(RX) (RX)",
         "Read(RX) (RX)"},
    };
    int n = 0;
    for (const DirCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = MakeDir("d" + std::to_string(n++));
        // Alice's two ACEs stand apart, an allow second and a deny last, so a write that replaced
        // only one of them, or edited in place, would leave a list no case expects.
        ASSERT_EQ(WriteDacl(dir, {{0, 3, 0x1F01FF, kEveryone},
                                  {0, 2, 0x1F01FF, alice_},
                                  {0, 3, 0x1200A9, bob_},
                                  {1, 9, 0x10000000, alice_}}),
                  ERROR_SUCCESS);
        Load(dir, true);
        const std::vector<Entry> before = Entries();
        // Four ACEs make three entries, because alice's allow and deny share one. It stands where
        // her first ACE stood, at index 1.
        ASSERT_EQ(before.size(), 3u);
        ASSERT_EQ(before[1].name, pc_ + "\\alice");

        SetRights(1, c.code);
        std::vector<Ace> stored = c.stored;
        for (Ace& a : stored) {
            if (a.sid == "alice") a.sid = alice_;
            if (a.sid == "bob") a.sid = bob_;
        }
        EXPECT_EQ(ReadDacl(dir), stored);
        // Her ACEs have moved to the front or the end of the list, yet her entry must stay at
        // index 1, so a host may go on using the indexes it holds.
        std::vector<Entry> after = before;
        after[1] = Entry{pc_ + "\\alice", c.code, c.details};
        EXPECT_EQ(Entries(), after) << "the other entries keep their index";

        Load(dir, true);
        // A fresh load orders entries by the stored list, so her index has to be looked up again:
        // a leading deny puts her at 0, appended allows behind bob at 2.
        EXPECT_EQ(Entries()[IndexOf(pc_ + "\\alice")], (Entry{pc_ + "\\alice", c.code, c.reread}));
    }
}

// A file has no inheritance halves to store, so each write leaves alice a single ACE with flags 0.
// Her earlier allow and her deny at the end must both be gone.
TEST_F(AclWrite, FileWritesLeaveOneAceForTheAccount) {
    struct FileCase {
        const char* what;
        LONG code;
        std::vector<Ace> stored;
        Entry entry;
    } cases[] = {
        {"no access replaces the account's allows with one deny in front",
         0x80,
         {{1, 0, 0x1F01FF, "alice"}, {0, 0, 0x1F01FF, kEveryone}, {0, 0, 0x1200A9, "bob"}},
         {"alice", 0x80, "No Access(None)"}},
        {"a code with both halves keeps the file half",
         0x00400005,
         {{0, 0, 0x1F01FF, kEveryone}, {0, 0, 0x1200A9, "bob"}, {0, 0, 0x1200A9, "alice"}},
         {"alice", 5, "Read(RX)"}},
        {"change",
         0x0F,
         {{0, 0, 0x1F01FF, kEveryone}, {0, 0, 0x1200A9, "bob"}, {0, 0, 0x1301BF, "alice"}},
         {"alice", 0x0F, "Change(RWXD)"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = MakeFile("f" + std::to_string(n++));
        ASSERT_EQ(WriteDacl(file, {{0, 0, 0x1F01FF, kEveryone},
                                   {0, 0, 0x1200A9, alice_},
                                   {0, 0, 0x1200A9, bob_},
                                   {1, 0, 0x10000, alice_}}),
                  ERROR_SUCCESS);
        Load(file, false);
        const std::vector<Entry> before = Entries();
        // Kept from before the write, since the entry is expected at this same index afterwards.
        const SHORT alice = IndexOf(pc_ + "\\alice");
        SetRights(alice, c.code);
        std::vector<Ace> stored = c.stored;
        for (Ace& a : stored) {
            if (a.sid == "alice") a.sid = alice_;
            if (a.sid == "bob") a.sid = bob_;
        }
        EXPECT_EQ(ReadDacl(file), stored);
        // The rights are those of the file half alone: writing 0x00400005 must leave 5 in the
        // entry, not the code that was passed in.
        const Entry expected{pc_ + "\\alice", c.entry.rights, c.entry.details};
        std::vector<Entry> after = before;
        after[alice] = expected;
        EXPECT_EQ(Entries(), after)
            << "the rights get the file half; the other entries keep theirs";
        Load(file, false);
        EXPECT_EQ(Entries()[IndexOf(pc_ + "\\alice")], expected) << "reads back as written";
    }
}

TEST_F(AclWrite, AccountsAreMatchedBySidNotByName) {
    // Local bob and CORP\bob share a name; each keeps his own rights.
    const std::string dir = MakeDir("shared");
    // Both SIDs end up in one list here, so a match on the bare name "bob" would drop or change
    // the wrong account's ACEs.
    ASSERT_EQ(WriteDacl(dir, {{0, 3, 0x1200A9, bob_}, {0, 3, 0x1F01FF, kEveryone}}), ERROR_SUCCESS);
    Load(dir, true);
    AddItem("CORP\\bob", 0x00400040);
    // Local bob's ACE must survive the add; CORP\bob's pair goes behind the existing ACEs because
    // both halves are allows.
    EXPECT_EQ(ReadDacl(dir), (std::vector<Ace>{{0, 3, 0x1200A9, bob_},
                                               {0, 3, 0x1F01FF, kEveryone},
                                               {0, 9, 0x10000000, corpBob_},
                                               {0, 2, 0x1F01FF, corpBob_}}));
    EXPECT_EQ(Entries(),
              (std::vector<Entry>{{pc_ + "\\bob", 0x00050005, "Read(RX) (RX)"},
                                  {"Everyone", 0x00400040, "Full Control(All) (All)"},
                                  {"CORP\\bob", 0x00400040, "Full Control(All) (All)"}}));

    DeleteItem(0);  // the local bob
    // Only the ACE with the local SID goes, and CORP\bob's two stay in their order.
    EXPECT_EQ(ReadDacl(dir), (std::vector<Ace>{{0, 3, 0x1F01FF, kEveryone},
                                               {0, 9, 0x10000000, corpBob_},
                                               {0, 2, 0x1F01FF, corpBob_}}));
    EXPECT_EQ(Entries(),
              (std::vector<Entry>{{"Everyone", 0x00400040, "Full Control(All) (All)"},
                                  {"CORP\\bob", 0x00400040, "Full Control(All) (All)"}}));

    // A bare name is looked up on the local computer first.
    AddItem("bob", 0x00010001);
    // Allows are appended, so the last ACE belongs to the account just added. CORP\bob is still in
    // the list, and his SID here would mean the bare name had gone to the domain.
    EXPECT_EQ(ReadDacl(dir).back().sid, bob_);
}

TEST_F(AclWrite, AddingAnAccountThatHasAnEntryKeepsOneEntry) {
    // However the host spells the account, it is the same account: its old ACEs go.
    std::string lowerPc = pc_;
    // The cast to unsigned char comes first because tolower is undefined for negative values,
    // which a plain char can hold.
    for (char& c : lowerPc) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    int n = 0;
    for (const std::string& name :
         {pc_ + "\\alice", std::string("alice"), std::string("ALICE"), lowerPc + "\\Alice"}) {
        SCOPED_TRACE(name);
        const std::string dir = MakeDir("again" + std::to_string(n++));
        ASSERT_EQ(WriteDacl(dir, {{0, 3, 0x1200A9, alice_}, {0, 3, 0x1F01FF, kEveryone}}),
                  ERROR_SUCCESS);
        Load(dir, true);
        AddItem(name, 0x000F000F);
        // Alice stood first and now stands last: unlike SetRights, AddItem takes the order of the
        // new list. The entry shows the full name with the account's own spelling, whatever
        // spelling was passed in.
        EXPECT_EQ(Entries(),
                  (std::vector<Entry>{{"Everyone", 0x00400040, "Full Control(All) (All)"},
                                      {pc_ + "\\alice", 0x000F000F, "Change(RWXD) (RWXD)"}}));
        EXPECT_EQ(ReadDacl(dir), (std::vector<Ace>{{0, 3, 0x1F01FF, kEveryone},
                                                   {0, 9, 0xE0010000, alice_},
                                                   {0, 2, 0x1301BF, alice_}}));
    }
}

TEST_F(AclWrite, DeletingAnEntryMovesTheOnesBehindItUp) {
    const std::string file = MakeFile("three.txt");
    // Bob has a deny at 1 and an allow at 3, which form one entry. Deleting that entry has to
    // remove both ACEs, although they are not neighbours.
    ASSERT_EQ(WriteDacl(file, {{0, 0, 0x1200A9, alice_},
                               {1, 0, 0x10000, bob_},
                               {0, 0, 0x1F01FF, kEveryone},
                               {0, 0, 0x1200A9, bob_}}),
              ERROR_SUCCESS);
    Load(file, false);
    DeleteItem(1);
    EXPECT_EQ(ReadDacl(file),
              (std::vector<Ace>{{0, 0, 0x1200A9, alice_}, {0, 0, 0x1F01FF, kEveryone}}));
    // Everyone moves from index 2 to 1, so a host that deletes several entries has to allow for
    // the shift.
    EXPECT_EQ(Entries(), (std::vector<Entry>{{pc_ + "\\alice", 5, "Read(RX)"},
                                             {"Everyone", 0x40, "Full Control(All)"}}));
}

TEST_F(AclWrite, NamesThatHoldNoRightsAreRefusedBeforeAnythingChanges) {
    const std::string dir = MakeDir("refused");
    ASSERT_EQ(WriteDacl(dir, {{0, 3, 0x1200A9, alice_}}), ERROR_SUCCESS);
    // The whole descriptor is kept as bytes, so even a rewrite that left an equal list but altered
    // something else would show.
    const std::string stored = StoredDescriptor(Linux("refused"));
    Load(dir, true);
    // A domain, an unknown name, a computer name without an account, an empty text, and an account
    // the domain lacks. The last one matters because a local alice exists: falling back to the
    // bare name would grant rights to her.
    for (const std::string& name : {std::string("CORP"), std::string("nosuch"), pc_ + "\\",
                                    std::string(""), std::string("CORP\\alice")}) {
        SCOPED_TRACE(name);
        // Invoked directly, because the error itself is under test: result, code, text and last
        // error.
        const Outcome o =
            Invoke(dispidAddItem, DISPATCH_METHOD, {Arg::Text(name), Arg::Long(0x00050005)});
        EXPECT_EQ(o.hr, DISP_E_EXCEPTION);
        // The low word carries the same number as the last error: 0x3E9 is 1001.
        EXPECT_EQ(static_cast<DWORD>(o.scode), 0x800A03E9u);
        EXPECT_EQ(o.description, "Failed to Account Permission.");
        EXPECT_EQ(o.lastError, 1001u);
        EXPECT_EQ(StoredDescriptor(Linux("refused")), stored);
    }
    EXPECT_EQ(Count(), 1);
}

TEST_F(AclWrite, EntriesOfADomainCanBeRemovedButNotGivenRights) {
    // A domain SID holds no rights of its own, but an entry of one is listed like any account,
    // so it must be possible to take it off again; granting it rights stays refused.
    const std::string corp = corpBob_.substr(0, corpBob_.rfind('-'));
    // Cutting the last sub-authority off an account's SID leaves the SID of its domain. For a
    // local account that is the computer itself, which is why the expected name repeats the
    // computer's name on both sides.
    const std::string local = alice_.substr(0, alice_.rfind('-'));
    const struct {
        std::string sid;
        std::string name;
    } domains[] = {
        {"S-1-5-32", "BUILTIN\\BUILTIN"},
        {"S-1-5", "NT AUTHORITY\\NT AUTHORITY"},
        {local, pc_ + "\\" + pc_},
        {corp, "CORP\\CORP"},
    };
    int n = 0;
    for (const auto& domain : domains) {
        SCOPED_TRACE(domain.name);
        for (const bool isDir : {true, false}) {
            const std::string name = "dom" + std::to_string(n++);
            const std::string path = isDir ? MakeDir(name) : MakeFile(name);
            const BYTE flags = isDir ? 3 : 0;
            // The domain gets an allow and a deny, so the count of 2 below shows them folded into
            // one entry, and the delete has to take both away.
            ASSERT_EQ(WriteDacl(path, {{0, flags, 0x1200A9, bob_},
                                       {0, flags, 0x1200A9, domain.sid},
                                       {1, 0, 0x10000, domain.sid}}),
                      ERROR_SUCCESS);
            const std::string stored = StoredDescriptor(Linux(name));
            Load(path, isDir);
            ASSERT_EQ(Count(), 2);
            ASSERT_EQ(Entries()[1].name, domain.name);

            const Outcome put = Put(dispidRights, {Arg::Short(1)}, Arg::Long(0x00050005));
            EXPECT_EQ(put.hr, DISP_E_EXCEPTION);
            // The two writers fail with different numbers: 1002 for putting rights on an entry,
            // 1001 for adding one.
            EXPECT_EQ(put.lastError, 1002u);
            const Outcome add =
                Invoke(dispidAddItem, DISPATCH_METHOD, {Arg::Text(domain.name), Arg::Long(5)});
            EXPECT_EQ(add.hr, DISP_E_EXCEPTION);
            EXPECT_EQ(add.lastError, 1001u);
            // Compared after both refused calls, so neither may have touched the descriptor.
            EXPECT_EQ(StoredDescriptor(Linux(name)), stored);

            // The same entry that refused rights a moment ago must still go, by its index.
            DeleteItem(1);
            EXPECT_EQ(ReadDacl(path), (std::vector<Ace>{{0, flags, 0x1200A9, bob_}}));
            EXPECT_EQ(Entries(), (std::vector<Entry>{{pc_ + "\\bob", isDir ? 0x00050005 : 5,
                                                      isDir ? "Read(RX) (RX)" : "Read(RX)"}}));
        }
    }
}

TEST_F(AclWrite, ADenyOfSomeRightsIsShownAsNothingAndGoesWithAnyChange) {
    // A deny of write only is no deny the rights code can hold: the entry shows what the allows
    // give, and any change of the account's rights replaces it with the ACEs of the new code.
    const struct {
        const char* what;
        bool isDir;
        std::vector<Ace> stored;  // "alice" stands for her SID
        Entry shown;              // "PC" stands for the computer's name
        // Lets one loop run both ways of changing rights, through the entry's index or by the
        // account's name, which must store the same list.
        void (AclWrite::*write)();
        std::vector<Ace> after;
    } cases[] = {
        {"file, Rights put",
         false,
         {{1, 0, 0x116, "alice"}, {0, 0, 0x1200A9, "alice"}},
         {"PC\\alice", 5, "Read(RX)"},
         &AclWrite::ChangeAlice,
         {{0, 0, 0x1301BF, "alice"}}},
        {"file, AddItem",
         false,
         {{1, 0, 0x116, "alice"}, {0, 0, 0x1200A9, "alice"}},
         {"PC\\alice", 5, "Read(RX)"},
         &AclWrite::AddAlice,
         {{0, 0, 0x1301BF, "alice"}}},
        {"directory, Rights put",
         true,
         {{1, 3, 0x116, "alice"}, {0, 3, 0x1200A9, "alice"}},
         {"PC\\alice", 0x00050005, "Read(RX) (RX)"},
         &AclWrite::ChangeAlice,
         {{0, 9, 0xE0010000, "alice"}, {0, 2, 0x1301BF, "alice"}}},
        {"directory, deny alone",
         true,
         {{0, 3, 0x1200A9, "bob"}, {1, 3, 0x116, "alice"}},
         {"PC\\alice", 0, ""},
         &AclWrite::ChangeAlice,
         {{0, 3, 0x1200A9, "bob"}, {0, 9, 0xE0010000, "alice"}, {0, 2, 0x1301BF, "alice"}}},
    };
    // Takes its argument by value, so the placeholders in the table stay as they are and only the
    // copy gets real SIDs.
    auto sids = [&](std::vector<Ace> aces) {
        for (Ace& a : aces) {
            if (a.sid == "alice") a.sid = alice_;
            if (a.sid == "bob") a.sid = bob_;
        }
        return aces;
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "partial" + std::to_string(n++);
        const std::string path = c.isDir ? MakeDir(name) : MakeFile(name);
        ASSERT_EQ(WriteDacl(path, sids(c.stored)), ERROR_SUCCESS);
        Load(path, c.isDir);
        // Dropping the two letters "PC" keeps the backslash: "PC\\alice" becomes the computer's
        // name followed by "\\alice".
        const Entry shown{pc_ + c.shown.name.substr(2), c.shown.rights, c.shown.details};
        // Looked up by name because her position varies: she is first in three cases and behind
        // bob in the one with the deny alone.
        EXPECT_EQ(Entries()[IndexOf(shown.name)], shown);
        (this->*c.write)();
        EXPECT_EQ(ReadDacl(path), sids(c.after));
    }
}

// An object without a list is open to everyone, while a list grants only what its ACEs say.
// Storing alice's ACE alone would therefore shut everybody else out, so the first add must also
// write a full allow for Everyone, ahead of hers.
TEST_F(AclWrite, AnObjectWithoutAListKeepsEveryoneWhenAnAccountIsAdded) {
    const std::string file = MakeFile("open.txt");
    const std::string dir = MakeDir("open");
    ASSERT_EQ(WriteNullDacl(file), ERROR_SUCCESS);
    ASSERT_EQ(WriteNullDacl(dir), ERROR_SUCCESS);

    Load(file, false);
    AddItem("alice", 5);
    EXPECT_EQ(ReadDacl(file),
              (std::vector<Ace>{{0, 0, 0x1F01FF, kEveryone}, {0, 0, 0x1200A9, alice_}}));

    Load(dir, true);
    AddItem("alice", 0x00050005);
    // On a directory the ACE for Everyone carries flags 3, so files and folders created inside
    // stay open as well.
    EXPECT_EQ(ReadDacl(dir), (std::vector<Ace>{{0, 3, 0x1F01FF, kEveryone},
                                               {0, 9, 0xA0000000, alice_},
                                               {0, 2, 0x1200A9, alice_}}));
    EXPECT_EQ(Entries(), (std::vector<Entry>{{"Everyone", 0x00400040, "Full Control(All) (All)"},
                                             {pc_ + "\\alice", 0x00050005, "Read(RX) (RX)"}}));
}

TEST_F(AclWrite, AFullListGrowsAndKeepsItsAces) {
    // The stored list has not a byte to spare; the two new ACEs still go in, behind the old ones.
    const std::string dir = MakeDir("full");
    std::vector<Ace> aces;
    // Even places hold bob with 0x1200A9, odd ones Everyone with 0x1300A9. The repeats are
    // deliberate: merging or dropping equal ACEs of other accounts would change the list and fail
    // the comparison.
    for (int i = 0; i < 40; ++i)
        aces.push_back(
            Ace{0, 3, static_cast<DWORD>(0x1200A9 + (i % 2) * 0x10000), i % 2 ? kEveryone : bob_});
    ASSERT_EQ(WriteDacl(dir, aces), ERROR_SUCCESS);
    Load(dir, true);
    AddItem("alice", 0x000F000F);
    // None of the 40 ACEs is alice's, so nothing is removed and the result is those 40 in order
    // plus her two, 42 in all.
    std::vector<Ace> expected = aces;
    expected.push_back(Ace{0, 9, 0xE0010000, alice_});
    expected.push_back(Ace{0, 2, 0x1301BF, alice_});
    EXPECT_EQ(ReadDacl(dir), expected);
}

TEST_F(AclWrite, AWriteThatFailsChangesNothing) {
    // A list so large that the volume cannot hold one more ACE: the write must leave the stored
    // descriptor as it was, the account's old ACE included, and the entry as it was.
    const std::string dir = MakeDir("big");
    // Alice's ACE comes first and has flags 2 only, a directory part without a file part, so
    // giving her both parts later needs one ACE more than the list holds.
    auto listWith = [&](int fillers) {
        std::vector<Ace> aces{{0, 2, 0x1200A9, alice_}};
        for (int i = 0; i < fillers; ++i)
            aces.push_back(Ace{0, 3, 0x1200A9, "S-1-5-21-7-7-7-" + std::to_string(1000 + i)});
        return aces;
    };
    // The most fillers a stored list can take beside alice's ACE, found by trying.
    int lo = 0, hi = 1819;
    // A filler ACE takes 36 bytes: 8 for header and mask, 28 for a SID of five sub-authorities.
    // With alice's ACE at the same size, 1819 fillers make 8 + 36 * 1820 = 65528 bytes, and one
    // more ACE would pass the 65535 that the 16-bit list size can express. The search runs only if
    // the volume takes less than that.
    if (WriteDacl(dir, listWith(hi)) != ERROR_SUCCESS) {
        // Throughout the loop hi is a count that failed and lo one that fitted, or the untried 0.
        // While they are more than 1 apart, mid lies strictly between them, so the range shrinks
        // each time; the first try is 909.
        while (hi - lo > 1) {
            const int mid = (lo + hi) / 2;
            (WriteDacl(dir, listWith(mid)) == ERROR_SUCCESS ? lo : hi) = mid;
        }
        // Written once more because the last try may have been one that failed, and 0 is never
        // tried in the loop.
        ASSERT_EQ(WriteDacl(dir, listWith(lo)), ERROR_SUCCESS);
    }
    const std::string stored = StoredDescriptor(Linux("big"));
    Load(dir, true);
    const std::vector<Entry> before = Entries();
    // The fillers' SIDs belong to no known account and give no entries, which leaves alice alone
    // at index 0.
    ASSERT_EQ(before,
              (std::vector<Entry>{{pc_ + "\\alice", 0x00050000, "List(RX) (Not Specified)"}}));

    // From 0x00050000 to 0x00050005 her one ACE becomes two, and the list has no room for the
    // second.
    const Outcome o = Put(dispidRights, {Arg::Short(0)}, Arg::Long(0x00050005));
    EXPECT_EQ(o.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(static_cast<DWORD>(o.scode), 0x800A03EAu);
    EXPECT_EQ(o.description, "Failed to SetRights");
    EXPECT_EQ(o.lastError, 1002u);
    EXPECT_EQ(StoredDescriptor(Linux("big")), stored);
    // The entry may take the new code only once the write has succeeded; otherwise the control
    // would show rights the directory does not have.
    EXPECT_EQ(Entries(), before);
}

TEST_F(AclWrite, EveryNameTheControlShowsCanBeWrittenAndRemoved) {
    // Whatever the list shows, a host can hand back to the writers: well-known groups without a
    // domain, NT AUTHORITY's accounts, BUILTIN groups, local and domain accounts.
    const struct {
        const char* sid;   // "alice" and "corp" stand for the fixture's accounts
        const char* name;  // "PC" stands for the local computer's name
    } accounts[] = {
        {kEveryone, "Everyone"},
        {"S-1-3-0", "CREATOR OWNER"},
        {"S-1-5-18", "NT AUTHORITY\\SYSTEM"},
        {"S-1-5-2", "NT AUTHORITY\\NETWORK"},
        {"S-1-5-4", "NT AUTHORITY\\INTERACTIVE"},
        {kAdmins, "BUILTIN\\Administrators"},
        {"alice", "PC\\alice"},
        {"corp", "CORP\\bob"},
    };
    int n = 0;
    for (const auto& account : accounts) {
        SCOPED_TRACE(account.name);
        // Compared as strings, since comparing the char pointers would test addresses and not
        // text.
        const std::string sid = std::string(account.sid) == "alice"  ? alice_
                                : std::string(account.sid) == "corp" ? corpBob_
                                                                     : account.sid;
        std::string name = account.name;
        // With a start position of 0, rfind can match only at the beginning, so this tests for the
        // prefix "PC\\" without searching the rest of the name.
        if (name.rfind("PC\\", 0) == 0) name = pc_ + name.substr(2);
        const std::string dir = MakeDir("n" + std::to_string(n++));
        // Bob stands first so that the account under test is at index 1 through all three writes,
        // and so that each of them can be seen to leave him alone.
        ASSERT_EQ(WriteDacl(dir, {{0, 3, 0x1200A9, bob_}, {0, 3, 0x1200A9, sid}}), ERROR_SUCCESS);
        Load(dir, true);
        ASSERT_EQ(Entries()[1].name, name);
        SetRights(1, 0x000F000F);
        EXPECT_EQ(ReadDacl(dir),
                  (std::vector<Ace>{
                      {0, 3, 0x1200A9, bob_}, {0, 9, 0xE0010000, sid}, {0, 2, 0x1301BF, sid}}));
        DeleteItem(1);
        EXPECT_EQ(ReadDacl(dir), (std::vector<Ace>{{0, 3, 0x1200A9, bob_}}));
        // The name goes back in exactly as the control showed it, so it has to resolve to an
        // account again, domain prefix or not.
        AddItem(name, 0x00050005);
        EXPECT_EQ(Entries()[1], (Entry{name, 0x00050005, "Read(RX) (RX)"}));
    }
}

// The ACEs of a stored list as raw bytes, and its revision.
std::vector<std::vector<BYTE>> RawAces(const std::string& path, BYTE* revision) {
    // The list pointer points into the descriptor, so the ACEs are copied out before the
    // descriptor is freed, and the list is not freed by itself. If the read fails, the result is
    // empty and the revision keeps the caller's value.
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    std::vector<std::vector<BYTE>> aces;
    if (GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &dacl, nullptr, &sd) != ERROR_SUCCESS)
        return aces;
    *revision = dacl->AclRevision;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(dacl, i, &ace)) break;
        const auto* bytes = static_cast<const BYTE*>(ace);
        // AceSize counts the header too, so the copy is the complete ACE whatever its type,
        // including types whose body this code does not know.
        aces.emplace_back(bytes, bytes + static_cast<ACE_HEADER*>(ace)->AceSize);
    }
    LocalFree(sd);
    return aces;
}

TEST_F(AclWrite, AcesTheControlCannotReadAreKeptAsTheyStand) {
    // An object ACE (type 5: mask, flags, object type, then the SID) for bob: the control shows
    // no entry for it, and a write for another account keeps it byte for byte, where it stood.
    std::vector<BYTE> object = {5, 2, 0, 0, 0x00, 0x01, 0, 0, 1, 0, 0, 0};  // ADS_RIGHT read
    // Sixteen distinct bytes for the object type, so that a shifted or cut copy would not compare
    // equal.
    for (BYTE b = 0; b < 16; ++b) object.push_back(static_cast<BYTE>(0xA0 + b));
    const std::vector<BYTE> bob = testsupport::SidBytes(bob_);
    ASSERT_FALSE(bob.empty());
    object.insert(object.end(), bob.begin(), bob.end());
    // The size is known only once the SID is in place. One byte is enough: 28 bytes precede the
    // SID, and a SID has at most 68.
    object[2] = static_cast<BYTE>(object.size());

    const std::string dir = MakeDir("mixed");
    ASSERT_EQ(WriteDacl(dir, {{0, 3, 0x1F01FF, kEveryone}, {0, 3, 0x1200A9, alice_}}),
              ERROR_SUCCESS);
    {
        BYTE revision = 0;
        std::vector<std::vector<BYTE>> aces = RawAces(dir, &revision);
        ASSERT_EQ(aces.size(), 2u);
        // Placed between Everyone and alice, so a write that moved it to either end would be
        // noticed.
        aces.insert(aces.begin() + 1, object);
        std::size_t size = sizeof(ACL);
        for (const auto& a : aces) size += a.size();
        std::vector<BYTE> acl(size);
        // Object ACEs are allowed only in a list of the DS revision, so the list is built anew
        // with it instead of adding to the stored one.
        ASSERT_TRUE(InitializeAcl(reinterpret_cast<PACL>(acl.data()), size, ACL_REVISION_DS));
        // MAXDWORD as the index appends, which keeps the order of the vector. The buffer was sized
        // to the exact sum, so each ACE has its room and nothing is left over.
        for (const auto& a : aces)
            ASSERT_TRUE(AddAce(reinterpret_cast<PACL>(acl.data()), ACL_REVISION_DS, MAXDWORD,
                               const_cast<BYTE*>(a.data()), static_cast<DWORD>(a.size())));
        char path[64];
        // The call takes a writable path, hence the copy into a local buffer.
        std::snprintf(path, sizeof path, "%s", dir.c_str());
        ASSERT_EQ(SetNamedSecurityInfoA(path, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                        nullptr, reinterpret_cast<PACL>(acl.data()), nullptr),
                  ERROR_SUCCESS);
    }
    Load(dir, true);
    EXPECT_EQ(Entries(), (std::vector<Entry>{{"Everyone", 0x00400040, "Full Control(All) (All)"},
                                             {pc_ + "\\alice", 0x00050005, "Read(RX) (RX)"}}));

    // Index 1 is alice's entry although her ACE is the third, because the object ACE in between
    // has no entry.
    SetRights(1, 0x00800080);
    BYTE revision = 0;
    const std::vector<std::vector<BYTE>> after = RawAces(dir, &revision);
    // Going back to the plain revision would leave an object ACE in a list that may not hold one.
    EXPECT_EQ(revision, ACL_REVISION_DS);
    // Alice's two denies, Everyone and the object ACE; her old allow is gone.
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[3], object) << "behind Everyone, as before; alice's denies lead";
    EXPECT_EQ(ReadDacl(dir)[0], (Ace{1, 9, 0x10000000, alice_}));
    EXPECT_EQ(ReadDacl(dir)[1], (Ace{1, 2, 0x1F01FF, alice_}));
}

TEST_F(AclWrite, AHeaderOnlyAceIsWrittenBackAsItsFourBytes) {
    // An ACE of an unknown type that is a header without a body: the platform keeps it, so the
    // control must not make a mask up for it on any write, whichever account the write is for.
    const std::vector<BYTE> headerOnly = {0x11, 0, 4, 0};
    // Bytes 2 and 3 are the size, filled in below once the SID is appended. The mask follows with
    // its low byte first: A9 00 12 00 is 0x001200A9.
    std::vector<BYTE> aliceRead = {0, 0, 0, 0, 0xA9, 0x00, 0x12, 0x00};
    const std::vector<BYTE> aliceSid = testsupport::SidBytes(alice_);
    aliceRead.insert(aliceRead.end(), aliceSid.begin(), aliceSid.end());
    aliceRead[2] = static_cast<BYTE>(aliceRead.size());
    // Self-relative, DACL present, no owner or group; the list at byte 20.
    auto descriptor = [](const std::vector<std::vector<BYTE>>& aces) {
        std::vector<BYTE> sd = {1, 0, 4, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 20, 0, 0, 0};
        // Starts at 8 for the list's own header. With the four-byte ACE and alice's of 36 bytes
        // the size is 48, stored low byte first.
        std::size_t size = 8;
        for (const auto& a : aces) size += a.size();
        const BYTE low = static_cast<BYTE>(size), high = static_cast<BYTE>(size >> 8);
        const std::vector<BYTE> acl = {2, 0, low, high, static_cast<BYTE>(aces.size()), 0, 0, 0};
        sd.insert(sd.end(), acl.begin(), acl.end());
        for (const auto& a : aces) sd.insert(sd.end(), a.begin(), a.end());
        return std::string(sd.begin(), sd.end());
    };
    const struct {
        const char* what;
        std::vector<std::vector<BYTE>> stored;
        void (AclWrite::*write)();
    } cases[] = {
        {"AddItem", {headerOnly}, &AclWrite::AddAlice},
        {"Rights put", {headerOnly, aliceRead}, &AclWrite::ChangeAlice},
        {"DeleteItem", {aliceRead, headerOnly}, &AclWrite::DeleteAlice},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "short" + std::to_string(n++);
        const std::string file = MakeFile(name);
        const std::string bytes = descriptor(c.stored);
        // Set as a raw attribute, so the short ACE reaches the disk exactly as built, without
        // passing through the calls that build or store a list.
        ASSERT_EQ(::setxattr(Linux(name).c_str(), "user.ntsd", bytes.data(), bytes.size(), 0), 0);
        Load(file, false);
        (this->*c.write)();
        BYTE revision = 0;
        const std::vector<std::vector<BYTE>> after = RawAces(file, &revision);
        ASSERT_FALSE(after.empty());
        // Counted by full content, so an ACE that was dropped, doubled or lengthened by a mask
        // fails here.
        EXPECT_EQ(std::count(after.begin(), after.end(), headerOnly), 1) << "kept, as it was";
        // Catches a second, altered copy next to the intact one, which the count alone would let
        // through.
        for (const auto& ace : after)
            EXPECT_TRUE(ace == headerOnly || ace.at(0) != 0x11) << "no other form of it";
    }
}

}  // namespace

// AddItem and DeleteItem leave the entries a fresh load of the object gives, also where the
// entry composed at the write reads differently from the stored ACEs (a directory part without
// a file part, a zero code).
TEST_F(AclWrite, AfterAddAndDeleteTheEntriesAreThoseOfAFreshLoad) {
    const struct {
        bool isDir;
        LONG code;
    } cases[] = {{true, 0x00050000}, {true, 0},          {true, 0x00800080},
                 {true, 0x00400040}, {false, 0x80},      {false, 0x00400005},
                 {false, 0x0F}};
    int n = 0;
    for (const auto& c : cases) {
        // The code is printed in hex, so a failure names its case as the table does, such as
        // "directory 50000".
        SCOPED_TRACE(testing::Message() << (c.isDir ? "directory " : "file ") << std::hex << c.code);
        const std::string name = "fresh" + std::to_string(n++);
        const std::string path = c.isDir ? MakeDir(name) : MakeFile(name);
        const BYTE flags = c.isDir ? 3 : 0;
        ASSERT_EQ(WriteDacl(path, {{0, flags, 0x1F01FF, kEveryone}, {0, flags, 0x1200A9, bob_}}),
                  ERROR_SUCCESS);
        Load(path, c.isDir);
        AddItem(pc_ + "\\alice", c.code);
        // Taken before the second load, as that load replaces the entries AddItem left. For
        // 0x00050000 they must already say what the stored ACE reads as, where SetRights keeps the
        // wording of the code it was given.
        const std::vector<Entry> added = Entries();
        Load(path, c.isDir);
        EXPECT_EQ(added, Entries()) << "after AddItem";

        // Starts from the entries just loaded, so a difference found after this can only come from
        // the delete.
        DeleteItem(IndexOf(pc_ + "\\bob"));
        const std::vector<Entry> deleted = Entries();
        Load(path, c.isDir);
        EXPECT_EQ(deleted, Entries()) << "after DeleteItem";
        // Two equal lists could both still hold bob if the delete had done nothing, so his absence
        // is checked separately.
        for (const Entry& e : deleted) EXPECT_NE(e.name, pc_ + "\\bob");
    }
}
