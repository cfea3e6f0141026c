// Printers of the account directory through the dispatch interface: the four levels round trip,
// and a code that names no level changes nothing.
#include <gtest/gtest.h>

#include "acl_fixture.h"
#include "acl_ids.h"
#include "machine/accounts.h"
#include "win/kernel.h"

using namespace acltest;

namespace {

// Drives the control's printer side through dispatch calls and checks two views against each
// other: the entries the control reports and the ACEs stored for the printer. SetUp adds a printer
// with a known list to the machine the base fixture prepares, and LoadPrinter makes it the
// control's current object, on which later adds, deletes and rights changes act. Failures are
// checked through the exception a call returns, whose scode is 0x800A0000 plus the control's own
// error number.
class AclPrinter : public AclControlTest {
  protected:
    void SetUp() override {
        AclControlTest::SetUp();
        // A new printer has the directory's default: Administrators full control, Everyone print.
        ASSERT_EQ(machine::AddPrinter("LaserJet", ""), machine::Status::ok);
    }
    void LoadPrinter(const std::string& name) {
        const Outcome o = Invoke(dispidSetPrinterName, DISPATCH_METHOD, {Arg::Text(name)});
        ASSERT_EQ(o.hr, S_OK) << o.description;
        EXPECT_EQ(o.vt, VT_I4);
        EXPECT_EQ(o.number, 0);
    }
};

TEST_F(AclPrinter, LoadsTheLevelsOfTheDefaultList) {
    LoadPrinter("LaserJet");
    // The stored list has three ACEs but yields two entries, because the two ACEs of
    // Administrators, one for documents and one for the printer, are combined into one level.
    EXPECT_EQ(Entries(), (std::vector<Entry>{{"BUILTIN\\Administrators", 4, "Full Control"},
                                             {"Everyone", 1, "Print"}}));
}

TEST_F(AclPrinter, TheFourLevelsRoundTrip) {
    struct Level {
        LONG code;
        const char* name;
        std::vector<Ace> aces;  // alice's ACEs as stored, where they stand
        bool atTop;
    } levels[] = {
        {4, "Full Control", {{0, 9, 0x10000000, ""}, {0, 2, 0xF000C, ""}}, false},
        {1, "Print", {{0, 2, 0x20008, ""}}, false},
        {2, "Manage Documents", {{0, 9, 0x10000000, ""}, {0, 2, 0x20000, ""}}, false},
        {0, "No Access", {{1, 2, 0xF000C, ""}, {1, 9, 0x10000000, ""}}, true},
    };
    // Alice's entry exists before the loop, so each row replaces the ACEs of the row before it and
    // nothing may be left over from them.
    LoadPrinter("LaserJet");
    AddItem("alice", 4);
    // The index stays good for every SetRights call because No Access, the one row whose ACEs go
    // to the top of the list, comes last.
    const SHORT alice = IndexOf(pc_ + "\\alice");
    for (const Level& level : levels) {
        SCOPED_TRACE(level.name);
        SetRights(alice, level.code);
        EXPECT_EQ(Entries()[alice], (Entry{pc_ + "\\alice", level.code, level.name}));

        const std::vector<Ace> stored = ReadPrinterDacl("LaserJet");
        // Three ACEs belong to the default list, so Full Control must give 3 + 2 = 5 and Print 3 +
        // 1 = 4. The assertion also keeps stored[at] below within bounds.
        ASSERT_EQ(stored.size(), 3 + level.aces.size());
        for (std::size_t i = 0; i < level.aces.size(); ++i) {
            Ace expected = level.aces[i];
            expected.sid = alice_;
            // Allow ACEs follow the three defaults, so the second one of Full Control is at 3 + 1
            // = 4. The deny ACEs of No Access stand in front, at 0 and 1, since an access check
            // takes ACEs in order.
            const std::size_t at = level.atTop ? i : 3 + i;
            EXPECT_EQ(stored[at], expected) << "ACE " << at;
        }

        // A fresh load decodes the level from the stored ACEs alone. The entry is looked up by
        // name again because its place in the list may differ after the load.
        LoadPrinter("LaserJet");
        EXPECT_EQ(Entries()[IndexOf(pc_ + "\\alice")],
                  (Entry{pc_ + "\\alice", level.code, level.name}));
    }
}

TEST_F(AclPrinter, ACodeThatNamesNoLevelChangesNothing) {
    LoadPrinter("LaserJet");
    const std::vector<Ace> stored = ReadPrinterDacl("LaserJet");
    const std::vector<Entry> before = Entries();
    // Some of these codes are valid for a path, such as 5 for read on a file and 0x00400040 for
    // full control on a directory, yet a printer must refuse them.
    for (LONG code : {3, 5, 8, -1, 0x00400040}) {
        SCOPED_TRACE(code);
        const Outcome put = Put(dispidRights, {Arg::Short(1)}, Arg::Long(code));
        EXPECT_EQ(put.hr, DISP_E_EXCEPTION);
        // 0x3EA is 1002, the number lastError gives; the refused add below ends in 0x3E9, which is
        // 1001.
        EXPECT_EQ(static_cast<DWORD>(put.scode), 0x800A03EAu);
        EXPECT_EQ(put.lastError, 1002u);
        const Outcome add =
            Invoke(dispidAddItem, DISPATCH_METHOD, {Arg::Text("alice"), Arg::Long(code)});
        EXPECT_EQ(add.hr, DISP_E_EXCEPTION);
        EXPECT_EQ(static_cast<DWORD>(add.scode), 0x800A03E9u);
        EXPECT_EQ(ReadPrinterDacl("LaserJet"), stored);
        EXPECT_EQ(Entries(), before);
    }
}

TEST_F(AclPrinter, ChangesReloadThePrinterUntilAPathIsLoaded) {
    LoadPrinter("LaserJet");
    DeleteItem(0);  // Administrators
    EXPECT_EQ(Entries(), (std::vector<Entry>{{"Everyone", 1, "Print"}}));
    // Deleting one entry takes both ACEs of Administrators with it.
    EXPECT_EQ(ReadPrinterDacl("LaserJet"), (std::vector<Ace>{{0, 2, 0x20008, kEveryone}}));

    const std::string file = MakeFile("after.txt");
    ASSERT_EQ(WriteDacl(file, {{0, 0, 0x1200A9, alice_}}), ERROR_SUCCESS);
    Load(file, false);
    AddItem("bob", 0x40);
    EXPECT_EQ(ReadDacl(file), (std::vector<Ace>{{0, 0, 0x1200A9, alice_}, {0, 0, 0x1F01FF, bob_}}));
    // The unchanged printer list shows that bob's ACE went to the file alone.
    EXPECT_EQ(ReadPrinterDacl("LaserJet"), (std::vector<Ace>{{0, 2, 0x20008, kEveryone}}));
}

TEST_F(AclPrinter, APrinterWithoutAListKeepsEveryoneWhenAnAccountIsAdded) {
    char printer[] = "LaserJet";
    ASSERT_EQ(SetNamedSecurityInfoA(printer, SE_PRINTER, DACL_SECURITY_INFORMATION, nullptr,
                                    nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    LoadPrinter("LaserJet");
    EXPECT_EQ(Count(), 0);
    AddItem("alice", 1);
    // A missing list grants everyone full access, while a list with only alice's ACE would shut
    // all others out. Everyone's full control is therefore written first, as an explicit pair of
    // ACEs.
    EXPECT_EQ(ReadPrinterDacl("LaserJet"), (std::vector<Ace>{{0, 9, 0x10000000, kEveryone},
                                                             {0, 2, 0xF000C, kEveryone},
                                                             {0, 2, 0x20008, alice_}}));
    EXPECT_EQ(Entries(),
              (std::vector<Entry>{{"Everyone", 4, "Full Control"}, {pc_ + "\\alice", 1, "Print"}}));
}

TEST_F(AclPrinter, AnUnknownPrinterIs2003) {
    const Outcome o = Invoke(dispidSetPrinterName, DISPATCH_METHOD, {Arg::Text("NoSuchPrinter")});
    EXPECT_EQ(o.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(static_cast<DWORD>(o.scode), 0x800A07D3u);
    // The text carries the system's error, 1801 for an invalid printer name, while scode and
    // lastError carry the control's own 2003 (0x7D3).
    EXPECT_EQ(o.description, "Failed to Set Printer (Failed to Read Security Info) Error = 1801");
    EXPECT_EQ(o.lastError, 2003u);
    EXPECT_EQ(Count(), 0);
}

TEST_F(AclPrinter, ASidWhoseNameCannotBeReadIs2005) {
    machine::User user;
    user.name = std::string(256, 'p');
    machine::User made;
    const machine::Computer local = machine::LocalComputer();
    ASSERT_EQ(machine::AddUser(machine::AccountRealm(local), user, std::nullopt, &made),
              machine::Status::ok);
    LoadPrinter("LaserJet");
    AddItem("alice", 1);
    // Give the long-named account a printer ACE through the stored descriptor itself.
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    ASSERT_EQ(GetNamedSecurityInfoA("LaserJet", SE_PRINTER, DACL_SECURITY_INFORMATION, nullptr,
                                    nullptr, &dacl, nullptr, &sd),
              ERROR_SUCCESS);
    PSID sid = nullptr;
    ASSERT_TRUE(ConvertStringSidToSidA((local.sid + "-" + std::to_string(made.rid)).c_str(), &sid));
    // The 64 spare bytes hold the extra ACE: a SID with five subauthorities takes 8 + 5 * 4 = 28
    // bytes, and the ACE's header and mask add 8, which makes 36.
    std::vector<BYTE> grown(dacl->AclSize + 64);
    ASSERT_TRUE(InitializeAcl(reinterpret_cast<PACL>(grown.data()), grown.size(), ACL_REVISION));
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        ASSERT_TRUE(GetAce(dacl, i, &ace));
        // MAXDWORD appends, so the copied ACEs keep their order.
        ASSERT_TRUE(AddAce(reinterpret_cast<PACL>(grown.data()), ACL_REVISION, MAXDWORD, ace,
                           static_cast<ACE_HEADER*>(ace)->AceSize));
    }
    ASSERT_TRUE(
        AddAccessAllowedAceEx(reinterpret_cast<PACL>(grown.data()), ACL_REVISION, 2, 0x20008, sid));
    LocalFree(sid);
    // The dacl pointer points into this descriptor, so it is freed only after the last ACE has
    // been copied.
    LocalFree(sd);
    char printer[] = "LaserJet";
    ASSERT_EQ(SetNamedSecurityInfoA(printer, SE_PRINTER, DACL_SECURITY_INFORMATION, nullptr,
                                    nullptr, reinterpret_cast<PACL>(grown.data()), nullptr),
              ERROR_SUCCESS);

    const Outcome o = Invoke(dispidSetPrinterName, DISPATCH_METHOD, {Arg::Text("LaserJet")});
    EXPECT_EQ(o.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(static_cast<DWORD>(o.scode), 0x800A07D5u);
    EXPECT_EQ(o.description, "Failed to Set Printer (Exception thrown during Decode)");
    EXPECT_EQ(o.lastError, 2005u);
}

}  // namespace
