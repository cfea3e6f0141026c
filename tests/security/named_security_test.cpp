/*
 * Checks which owner, group and access list the named-security calls return for files, directories
 * and printers, and what a write leaves stored. File tests create objects by their Linux path, put
 * a descriptor on them either raw through SetAttribute or through the NT call, and compare what
 * Get returns with literal values. Looking at the raw attribute beside that tells a stored
 * descriptor from one worked out at read time. gtest builds a new fixture for each test, so the
 * tests do not depend on one another's files.
 */
#include "named_security_fixture.h"
#include "win/descriptor_journal.h"

using namespace namedsec;

TEST_F(NamedSecurity, StoredNtDescriptorsReadBackAsDecoded) {
    int n = 0;
    for (const NtVector& v : LoadNtVectors()) {
        SCOPED_TRACE(v.sddl);
        std::string name = "vector" + std::to_string(n++) + ".txt";
        MakeFile(Linux(name));
        // Stored raw, so that the write path has no part in the result and a failure points at
        // reading alone.
        SetAttribute(Linux(name), v.bytes);
        Read r = Get(Nt(name));
        ASSERT_EQ(r.error, ERROR_SUCCESS);
        EXPECT_EQ(r.owner, v.owner);
        EXPECT_EQ(r.group, v.group);
        EXPECT_EQ(r.dacl, v.dacl);
        // Reading has to hand back the stored bytes unchanged, not a re-encoded descriptor that
        // merely decodes the same.
        EXPECT_EQ(r.bytes, v.bytes);
    }
}

TEST_F(NamedSecurity, ASharedFolderIsTheSameObjectByItsUncPath) {
    MakeDir(Linux("data"));
    MakeFile(Linux("data/f.txt"));
    machine::Computer local = machine::LocalComputer();
    machine::Share share;
    share.computer = local.id;
    share.name = "Data";
    share.path = "T:\\data";
    ASSERT_EQ(machine::AddShare(share), machine::Status::ok);
    // The share is named "Data" and the path says "data", so this also needs share names to match
    // without regard to case.
    std::string unc = "\\\\" + local.name + "\\data\\f.txt";
    // Written by the UNC path and read by the drive path below: both names have to lead to the
    // same stored descriptor.
    ASSERT_EQ(SetDacl(unc, {{1, 0, 0x1F01FF, kEveryone}}), ERROR_SUCCESS);
    EXPECT_EQ(Get(Nt("data\\f.txt")).dacl, (std::vector<Ace>{{1, 0, 0x1F01FF, kEveryone}}));
    // The file on disk is f.txt; F.TXT must find it although Linux names are case-sensitive.
    EXPECT_EQ(Get(unc).bytes, Get(Nt("data\\F.TXT")).bytes);
}

TEST_F(NamedSecurity, OnlyThePartsAskedForAreReturned) {
    MakeFile(Linux("f.txt"));
    // The checks below rely on the vector at index 2 having three ACEs and the administrators as
    // owner, so the order of entries in the data file matters.
    SetAttribute(Linux("f.txt"), LoadNtVectors().at(2).bytes);
    Read dacl_only = Get(Nt("f.txt"), DACL_SECURITY_INFORMATION);
    ASSERT_EQ(dacl_only.error, ERROR_SUCCESS);
    EXPECT_FALSE(dacl_only.owner);
    EXPECT_FALSE(dacl_only.group);
    EXPECT_EQ(dacl_only.dacl.size(), 3u);
    Read owner_only = Get(Nt("f.txt"), OWNER_SECURITY_INFORMATION);
    EXPECT_EQ(owner_only.owner, kAdmins);
    // The stored descriptor does have a DACL; the null here means only that it was not asked for.
    EXPECT_TRUE(owner_only.dacl_null);
}

TEST_F(NamedSecurity, WrittenDescriptorsReadBackTheSameInANewProcess) {
    Bytes owner = Sid("S-1-5-21-11-22-33-1000");
    // The list holds inherit-only entries (flag 8) and generic masks such as 0x10000000. The same
    // list goes on a file and on a directory, and both must return it as written: nothing dropped
    // because a file has no children, no generic bit mapped to specific rights, no entry
    // reordered.
    std::vector<Ace> aces = {
        {1, 0, 0x1F01FF, "S-1-5-21-11-22-33-1001"},
        {1, 9, 0x10000000, "S-1-5-21-11-22-33-1001"},
        {0, 2, 0x1200A9, "S-1-5-21-11-22-33-1000"},
        {0, 9, 0xA0000000, "S-1-5-21-11-22-33-1000"},
        {0, 3, 0x1F01FF, kAdmins},
        {0, 0, 0x1301BF, kEveryone},
    };
    MakeFile(Linux("file.txt"));
    MakeDir(Linux("Dir"));
    for (std::string name : {"file.txt", "Dir"}) {
        SCOPED_TRACE(name);
        Bytes acl = MakeAcl(aces);
        Bytes group = Sid("S-1-5-32-545");
        // SetNamedSecurityInfoA takes a non-const name, hence data() on the temporary string,
        // which lives until the whole statement ends.
        ASSERT_EQ(SetNamedSecurityInfoA(Nt(name).data(), SE_FILE_OBJECT, kAll, owner.data(),
                                        group.data(), reinterpret_cast<PACL>(acl.data()), nullptr),
                  ERROR_SUCCESS);
        Read here = Get(Nt(name));
        ASSERT_EQ(here.error, ERROR_SUCCESS);
        EXPECT_EQ(here.owner, "S-1-5-21-11-22-33-1000");
        EXPECT_EQ(here.group, "S-1-5-32-545");
        EXPECT_EQ(here.dacl, aces);
        // The attribute is the descriptor itself, and another program reads the same bytes.
        EXPECT_EQ(Attribute(Linux(name)), here.bytes);
        // The lower-case drive letter checks in passing that "t:" and "T:" name the same drive.
        EXPECT_EQ(ReadInNewProcess("t:\\" + name), Hex(here.bytes));
    }
}

TEST_F(NamedSecurity, ADaclWriteKeepsOwnerAndGroup) {
    MakeFile(Linux("f.txt"));
    // Index 3 is chosen for an owner and group that differ from the defaults, so a write that
    // rebuilt the descriptor from defaults would show up in the checks below.
    SetAttribute(Linux("f.txt"), LoadNtVectors().at(3).bytes);
    ASSERT_EQ(SetDacl(Nt("f.txt"), {{0, 0, 0x1200A9, kEveryone}}), ERROR_SUCCESS);
    Read r = Get(Nt("f.txt"));
    EXPECT_EQ(r.owner, "S-1-5-21-3984653172-1380167674-707033525-1000");
    EXPECT_EQ(r.group, "S-1-22-2-50133");
    EXPECT_EQ(r.dacl, (std::vector<Ace>{{0, 0, 0x1200A9, kEveryone}}));
}

TEST_F(NamedSecurity, ANullDaclIsKeptAsNoList) {
    MakeFile(Linux("f.txt"));
    // The DACL flag with a null pointer asks for no list at all, which grants everyone access. An
    // empty list would grant nobody any, so the two must not be confused when stored.
    ASSERT_EQ(SetNamedSecurityInfoA(Nt("f.txt").data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                    nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    Read r = Get(Nt("f.txt"));
    ASSERT_EQ(r.error, ERROR_SUCCESS);
    EXPECT_TRUE(r.dacl_null);
    // The write named no owner, yet the descriptor returned has one.
    EXPECT_EQ(r.owner, kAdmins);
}

TEST_F(NamedSecurity, WithoutAnyDescriptorEverythingHasTheDriveDefault) {
    MakeDir(Linux("d"));
    MakeDir(Linux("d/e"));
    MakeFile(Linux("d/e/f.txt"));
    // The empty path is the root of the drive. Directories show flags 3, so that the entry passes
    // to files (1) and folders (2); the file has nothing to pass on and shows 0.
    struct Case {
        std::string path;
        int flags;
    } cases[] = {{"", 3}, {"d", 3}, {"d\\e", 3}, {"d\\e\\f.txt", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Read r = Get(Nt(c.path));
        ASSERT_EQ(r.error, ERROR_SUCCESS);
        EXPECT_EQ(r.dacl, (std::vector<Ace>{{0, c.flags, 0x1F01FF, kEveryone}}));
        EXPECT_EQ(r.owner, kAdmins);             // root's files
        EXPECT_FALSE(Attribute(Linux(c.path)));  // reading writes nothing
    }
}

TEST_F(NamedSecurity, ObjectsInheritFromTheNearestAncestorByTheNtRules) {
    // One SID for each ACE put on "top", so that an entry in a result can be traced back to the
    // ACE it came from.
    const char* a = "S-1-5-21-5-5-5-1001";
    const char* b = "S-1-5-21-5-5-5-1002";
    const char* c = "S-1-5-21-5-5-5-1003";
    const char* d = "S-1-5-21-5-5-5-1004";
    const char* e = "S-1-5-21-5-5-5-1005";
    const char* f = "S-1-5-21-5-5-5-1006";
    const char* g = "S-1-5-21-5-5-5-1007";
    const char* h = "S-1-5-21-5-5-5-1008";
    const char* i = "S-1-5-21-5-5-5-1009";
    MakeDir(Linux("top"));
    MakeDir(Linux("top/dir"));
    MakeDir(Linux("top/dir/sub"));
    MakeFile(Linux("top/file.txt"));
    MakeFile(Linux("top/dir/file.txt"));
    MakeFile(Linux("top/dir/sub/file.txt"));
    MakeDir(Linux("top/own"));
    MakeFile(Linux("top/own/file.txt"));
    // The flags add up from 1 (files inherit), 2 (folders inherit), 4 (do not pass on further), 8
    // (inherit only, not in force here) and 0x10 (was itself inherited). For example 11 is 1+2+8
    // and 7 is 1+2+4.
    ASSERT_EQ(SetDacl(Nt("top"), {{1, 11, 0x10000000, g},    // deny, files and folders below only
                                  {0, 3, 0x1200A9, a},       // folders and files
                                  {0, 1, 0x1200A9, b},       // files only
                                  {0, 2, 0x1200A9, c},       // folders only
                                  {0, 7, 0x1200A9, d},       // one level only
                                  {0, 9, 0xA0000000, e},     // files only, not the folder itself
                                  {0, 10, 0x1200A9, f},      // folders only, not the folder itself
                                  {0, 0, 0x1F01FF, h},       // this folder only
                                  {0, 0x13, 0x1200A9, i}}),  // an inherited ACE passes on too
              ERROR_SUCCESS);
    // A descriptor of its own cuts this folder off from "top": its file gets only this entry, with
    // flags 1 turned into 0, and none of the nine above.
    ASSERT_EQ(SetDacl(Nt("top\\own"), {{0, 1, 0x1301BF, h}}), ERROR_SUCCESS);

    // Files end up with flags 0. In "top\\dir", b goes from 1 to 9: it is not in force on the
    // folder but still travels to files below. g goes from 11 to 3 and f from 10 to 2, since the
    // inherit-only bit falls away where the entry takes effect. d goes from 7 to 0 and so is
    // missing one level deeper. i loses 0x10, going from 0x13 to 3. h has no inherit flag and
    // reaches nothing. Order and masks stay as written.
    struct Case {
        std::string path;
        std::vector<Ace> dacl;
    } cases[] = {
        {"top\\file.txt",
         {{1, 0, 0x10000000, g},
          {0, 0, 0x1200A9, a},
          {0, 0, 0x1200A9, b},
          {0, 0, 0x1200A9, d},
          {0, 0, 0xA0000000, e},
          {0, 0, 0x1200A9, i}}},
        {"top\\dir",
         {{1, 3, 0x10000000, g},
          {0, 3, 0x1200A9, a},
          {0, 9, 0x1200A9, b},
          {0, 2, 0x1200A9, c},
          {0, 0, 0x1200A9, d},
          {0, 9, 0xA0000000, e},
          {0, 2, 0x1200A9, f},
          {0, 3, 0x1200A9, i}}},
        {"top\\dir\\sub",
         {{1, 3, 0x10000000, g},
          {0, 3, 0x1200A9, a},
          {0, 9, 0x1200A9, b},
          {0, 2, 0x1200A9, c},
          {0, 9, 0xA0000000, e},
          {0, 2, 0x1200A9, f},
          {0, 3, 0x1200A9, i}}},
        {"top\\dir\\file.txt",
         {{1, 0, 0x10000000, g},
          {0, 0, 0x1200A9, a},
          {0, 0, 0x1200A9, b},
          {0, 0, 0xA0000000, e},
          {0, 0, 0x1200A9, i}}},
        {"top\\dir\\sub\\file.txt",
         {{1, 0, 0x10000000, g},
          {0, 0, 0x1200A9, a},
          {0, 0, 0x1200A9, b},
          {0, 0, 0xA0000000, e},
          {0, 0, 0x1200A9, i}}},
        {"top\\own\\file.txt", {{0, 0, 0x1301BF, h}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.path);
        // None of these objects has had a descriptor written to it, so each list is worked out
        // from the nearest ancestor that has one.
        Read r = Get(Nt(k.path));
        ASSERT_EQ(r.error, ERROR_SUCCESS);
        EXPECT_EQ(r.dacl, k.dacl);
    }
}

TEST_F(NamedSecurity, OwnersOfObjectsWithoutADescriptorFollowTheLinuxOwner) {
    machine::Computer local = machine::LocalComputer();
    if (geteuid() != 0) {
        // Without root no file can be given away: the rule is shown on the test's own files,
        // first without an account of the user's name, then with one.
        const passwd* me = getpwuid(geteuid());
        ASSERT_NE(me, nullptr);
        MakeFile(Linux("mine.txt"));
        EXPECT_EQ(Get(Nt("mine.txt")).owner, kAdmins);
        machine::User user;
        user.name = me->pw_name;
        machine::User made;
        ASSERT_EQ(machine::AddUser(machine::AccountRealm(local), user, std::nullopt, &made),
                  machine::Status::ok);
        // The file was not touched between the two reads: the owner is looked up at read time, so
        // adding the account is enough to change it. The SID is the computer's SID followed by the
        // new user's RID.
        EXPECT_EQ(Get(Nt("mine.txt")).owner, local.sid + "-" + std::to_string(made.rid));
        return;
    }
    machine::User user;
    user.name = "Nobody";  // the Linux user "nobody", in NT's letter case
    machine::User made;
    ASSERT_EQ(machine::AddUser(machine::AccountRealm(local), user, std::nullopt, &made),
              machine::Status::ok);
    MakeFile(Linux("root.txt"));
    MakeFile(Linux("nobody.txt"));
    MakeFile(Linux("daemon.txt"));
    // Changing the owner needs root, which is why the branch above returns early. 65534 is the
    // usual id of "nobody" and 1 that of "daemon".
    ASSERT_EQ(chown(Linux("nobody.txt").c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown(Linux("daemon.txt").c_str(), 1, 1), 0);  // no local account of that name
    EXPECT_EQ(Get(Nt("root.txt")).owner, kAdmins);
    EXPECT_EQ(Get(Nt("nobody.txt")).owner, local.sid + "-" + std::to_string(made.rid));
    // An owner without a matching account falls back to the administrators, the same answer as for
    // root's file.
    EXPECT_EQ(Get(Nt("daemon.txt")).owner, kAdmins);
}

TEST_F(NamedSecurity, PrintersKeepTheirDescriptorInTheDirectory) {
    ASSERT_EQ(machine::AddPrinter("LaserJet", ""), machine::Status::ok);
    PSECURITY_DESCRIPTOR sd = nullptr;
    PACL dacl = nullptr;
    ASSERT_EQ(GetNamedSecurityInfoA("LaserJet", SE_PRINTER, DACL_SECURITY_INFORMATION, nullptr,
                                    nullptr, &dacl, nullptr, &sd),
              ERROR_SUCCESS);
    // A printer just added already has a list, before anyone has set one.
    EXPECT_FALSE(ReadAcl(dacl).empty());
    // dacl points into the block of sd, so the list has to be read before this call. The same
    // order is kept after each successful read below.
    LocalFree(sd);

    std::vector<Ace> aces = {{1, 2, 0xF000C, "S-1-5-21-1-2-3-1000"},
                             {1, 9, 0x10000000, "S-1-5-21-1-2-3-1000"},
                             {0, 2, 0x20008, kEveryone}};
    Bytes acl = MakeAcl(aces);
    char name[] = "LaserJet";
    ASSERT_EQ(SetNamedSecurityInfoA(name, SE_PRINTER, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                    reinterpret_cast<PACL>(acl.data()), nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(GetNamedSecurityInfoA("LaserJet", SE_PRINTER, DACL_SECURITY_INFORMATION, nullptr,
                                    nullptr, &dacl, nullptr, &sd),
              ERROR_SUCCESS);
    EXPECT_EQ(ReadAcl(dacl), aces);
    LocalFree(sd);

    // The same printer by the local computer's name.
    std::string by_server = "\\\\" + machine::LocalComputer().name + "\\LaserJet";
    ASSERT_EQ(GetNamedSecurityInfoA(by_server.c_str(), SE_PRINTER, DACL_SECURITY_INFORMATION,
                                    nullptr, nullptr, &dacl, nullptr, &sd),
              ERROR_SUCCESS);
    EXPECT_EQ(ReadAcl(dacl), aces);
    LocalFree(sd);
    // A printer of this name exists locally, but the server part names another computer and must
    // not be ignored. The failed call returns no block, so nothing is freed here.
    EXPECT_EQ(
        GetNamedSecurityInfoA("\\\\ELSEWHERE\\LaserJet", SE_PRINTER, DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, &dacl, nullptr, &sd),
        ERROR_INVALID_PRINTER_NAME);

    char unknown[] = "NoSuchPrinter";
    EXPECT_EQ(GetNamedSecurityInfoA(unknown, SE_PRINTER, DACL_SECURITY_INFORMATION, nullptr,
                                    nullptr, &dacl, nullptr, &sd),
              ERROR_INVALID_PRINTER_NAME);
    // Writing to an unknown printer must fail with the same error as reading, not create an entry
    // for it.
    EXPECT_EQ(SetNamedSecurityInfoA(unknown, SE_PRINTER, DACL_SECURITY_INFORMATION, nullptr,
                                    nullptr, reinterpret_cast<PACL>(acl.data()), nullptr),
              ERROR_INVALID_PRINTER_NAME);
}

// A write of the very descriptor an object already stores leaves the object alone, spelled as on
// disk or not, so it succeeds even where nothing may be changed; an object that stores none is
// written even when what it inherits is the same list.
TEST_F(NamedSecurity, AWriteOfWhatIsStoredLeavesTheObjectAlone) {
    MakeDir(Linux("Data"));
    MakeFile(Linux("Data/own.txt"));
    MakeFile(Linux("Data/inherits.txt"));
    // OBJECT_INHERIT_ACE makes inherits.txt receive this very entry with flags 0, the list that is
    // written to it explicitly at the end.
    ASSERT_EQ(SetDacl(Nt("Data"), {{0, OBJECT_INHERIT_ACE, 0x120089, kEveryone}}), 0u);
    ASSERT_EQ(SetDacl(Nt("Data\\own.txt"), {{0, 0, 0x120089, kEveryone}}), 0u);
    const auto stored = Attribute(Linux("Data/own.txt"));
    // Setting the immutable flag takes privileges and a file system that supports it. Where it
    // fails, the rest of the test is skipped, including the inherits.txt part.
    if (!SetImmutable(Linux("Data/own.txt"), true)) GTEST_SKIP() << "no immutable files here";
    for (const char* spelling : {"Data\\own.txt", "DATA\\OWN.TXT"}) {
        SCOPED_TRACE(spelling);
        EXPECT_EQ(SetDacl(Nt(spelling), {{0, 0, 0x120089, kEveryone}}), 0u);
    }
    // The control: a different list is refused, which proves that the file really cannot be
    // written and that the successes above came without a write.
    EXPECT_EQ(SetDacl(Nt("Data\\own.txt"), {{0, 0, 0x1200A9, kEveryone}}),
              static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // Lifted before the checks that follow, because an immutable file cannot be deleted when the
    // test's directory is cleaned up.
    ASSERT_TRUE(SetImmutable(Linux("Data/own.txt"), false));
    EXPECT_EQ(Attribute(Linux("Data/own.txt")), stored);

    ASSERT_FALSE(Attribute(Linux("Data/inherits.txt")));
    // Shows that the list written next equals the inherited one, so comparing effective lists
    // alone would wrongly skip the write.
    EXPECT_EQ(Get(Nt("Data\\inherits.txt")).dacl, (std::vector<Ace>{{0, 0, 0x120089, kEveryone}}));
    EXPECT_EQ(SetDacl(Nt("Data\\inherits.txt"), {{0, 0, 0x120089, kEveryone}}), 0u);
    // The explicit write gives the file a descriptor of its own, so later changes to the folder's
    // list no longer reach it.
    EXPECT_TRUE(Attribute(Linux("Data/inherits.txt")));
}

// The apply skips the write call when DaclWriteKeepsStored says the write would keep the stored
// bytes: it must say so exactly when SetNamedSecurityInfoA, given that list, leaves them alone.
TEST_F(NamedSecurity, TheCheckOfAWriteThatKeepsTheStoredBytesAgreesWithTheWrite) {
    const std::vector<Ace> list = {{0, 0, 0x120089, kEveryone}};
    const std::vector<Ace> other = {{0, 0, 0x1200A9, kEveryone}};
    MakeFile(Linux("probe.txt"));
    ASSERT_EQ(SetDacl(Nt("probe.txt"), list), 0u);
    // Taken from a real write, so these are the bytes the write call itself produces for this
    // list. The other cases are altered copies of them.
    const Bytes canonical = *Attribute(Linux("probe.txt"));
    Bytes trailing = canonical;  // decodes the same, but a write stores it without the tail
    trailing.insert(trailing.end(), 4, 0);
    Bytes is_protected = canonical;
    // The control word is 16 bits, little-endian, at offset 2, so its high byte is byte 3.
    // SE_DACL_PROTECTED is 0x1000, which shifted right by 8 gives 0x10 for that byte.
    is_protected[3] |= SE_DACL_PROTECTED >> 8;
    // Ten bytes are less than the 20-byte header of a self-relative descriptor, so this cannot
    // decode.
    const Bytes damaged(canonical.begin(), canonical.begin() + 10);
    struct Case {
        const char* name;
        Bytes stored;
        std::vector<Ace> dacl;
        bool keeps;
    };
    const Case cases[] = {
        {"the same list", canonical, list, true},
        {"a protected list, the same", is_protected, list, true},
        {"another list", canonical, other, false},
        {"bytes after the descriptor", trailing, list, false},
        {"a damaged descriptor", damaged, list, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stored anew for each case, since the write of the case before may have changed the
        // attribute.
        SetAttribute(Linux("probe.txt"), c.stored);
        const Bytes acl = MakeAcl(c.dacl);
        const std::string stored(c.stored.begin(), c.stored.end());
        EXPECT_EQ(winplat::DaclWriteKeepsStored(stored, reinterpret_cast<const ACL*>(acl.data())),
                  c.keeps);
        const DWORD error = SetDacl(Nt("probe.txt"), c.dacl);
        // Keeping means that the write succeeded and the bytes are the same. A write that fails
        // counts as not keeping, even if it left the attribute alone.
        EXPECT_EQ(error == ERROR_SUCCESS && Attribute(Linux("probe.txt")) == c.stored, c.keeps);
    }
    std::vector<BYTE> dacl;
    EXPECT_TRUE(winplat::StoredDacl(std::string(canonical.begin(), canonical.end()), dacl));
    // The list comes out as the bytes of an ACL, exactly as large as its entries need, so it can
    // be compared with a freshly built one.
    EXPECT_EQ(dacl, MakeAcl(list));
    EXPECT_FALSE(winplat::StoredDacl(std::string(damaged.begin(), damaged.end()), dacl));
}
