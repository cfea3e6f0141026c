// What the named-security calls say when a path, a file or a descriptor is not as it should be.
#include "named_security_fixture.h"

using namespace namedsec;

TEST_F(NamedSecurity, MissingPathsAreTwoOrThree) {
    MakeDir(Linux("d"));
    Bytes acl = MakeAcl({{0, 0, 1, kEveryone}});
    struct Case {
        std::string path;
        DWORD error;
    } cases[] = {{"T:\\nope.txt", ERROR_FILE_NOT_FOUND},
                 {"T:\\d\\nope.txt", ERROR_FILE_NOT_FOUND},
                 {"T:\\nodir\\x.txt", ERROR_PATH_NOT_FOUND},
                 {"Q:\\x.txt", ERROR_PATH_NOT_FOUND}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Get(c.path).error, c.error);
        EXPECT_EQ(SetNamedSecurityInfoA(const_cast<char*>(c.path.c_str()), SE_FILE_OBJECT,
                                        DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                        reinterpret_cast<PACL>(acl.data()), nullptr),
                  c.error);
    }
    EXPECT_FALSE(Attribute(Linux("d")));
}

// Objects spelled as on disk are read and written at that path at once; every other spelling must
// still find what the case-insensitive resolution finds, and fail as it fails.
TEST_F(NamedSecurity, EverySpellingReachesTheObjectTheResolutionPicks) {
    MakeDir(Linux("Data"));
    MakeFile(Linux("Data/Report.TXT"));
    MakeFile(Linux("Data/report.txt"));
    MakeFile(Linux("plain.txt"));
    ASSERT_EQ(symlink("plain.txt", Linux("link.txt").c_str()), 0);
    ASSERT_EQ(symlink("missing.txt", Linux("dangling.txt").c_str()), 0);
    const std::pair<const char*, DWORD> own[] = {
        {"Data", 1}, {"Data\\Report.TXT", 2}, {"Data\\report.txt", 3}, {"plain.txt", 4}};
    for (const auto& [name, mask] : own)
        ASSERT_EQ(SetDacl(Nt(name), {{0, 0, mask, kEveryone}}), 0u);

    struct Case {
        const char* path;
        DWORD error;
        DWORD mask;  // of the object reached
    } cases[] = {
        {"T:\\Data\\Report.TXT", ERROR_SUCCESS, 2},
        {"T:\\Data\\report.txt", ERROR_SUCCESS, 3},  // the exact name wins over its twin
        {"T:\\data\\REPORT.txt", ERROR_SUCCESS, 2},  // else the first twin in listing order
        {"T:/DATA/Report.TXT", ERROR_SUCCESS, 2},
        {"T:\\Data\\..\\plain.txt", ERROR_SUCCESS, 4},
        {"T:\\link.txt", ERROR_SUCCESS, 4},
        {"T:\\plain.txt\\", ERROR_INVALID_NAME, 0},
        {"T:\\Data\\", ERROR_SUCCESS, 1},
        {"T:\\dangling.txt", ERROR_FILE_NOT_FOUND, 0},
        {"T:\\plain.txt\\x", ERROR_PATH_NOT_FOUND, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Read r = Get(c.path);
        ASSERT_EQ(r.error, c.error);
        if (c.error == ERROR_SUCCESS) {
            ASSERT_EQ(r.dacl.size(), 1u);
            EXPECT_EQ(r.dacl[0].mask, c.mask);
        }
    }

    // A write by another spelling lands on the object the resolution picks, and only there.
    ASSERT_EQ(SetDacl("T:\\DATA\\REPORT.TXT", {{0, 0, 20, kEveryone}}), 0u);
    EXPECT_EQ(Get(Nt("Data\\Report.TXT")).dacl, (std::vector<Ace>{{0, 0, 20, kEveryone}}));
    EXPECT_EQ(Get(Nt("Data\\report.txt")).dacl, (std::vector<Ace>{{0, 0, 3, kEveryone}}));
    EXPECT_EQ(SetDacl("T:\\plain.txt\\", {{0, 0, 30, kEveryone}}), ERROR_INVALID_NAME);
    EXPECT_EQ(Get(Nt("plain.txt")).dacl, (std::vector<Ace>{{0, 0, 4, kEveryone}}));

    // An object without a descriptor of its own inherits the same under every spelling, and a
    // write by any spelling gives it one.
    MakeDir(Linux("Inh"));
    MakeFile(Linux("Inh/Child.txt"));
    ASSERT_EQ(SetDacl(Nt("Inh"), {{0, 3, 7, kEveryone}}), 0u);
    for (const char* spelling : {"T:\\Inh\\Child.txt", "T:\\inh\\CHILD.TXT"}) {
        SCOPED_TRACE(spelling);
        const Read r = Get(spelling);
        ASSERT_EQ(r.error, ERROR_SUCCESS);
        EXPECT_EQ(r.dacl, (std::vector<Ace>{{0, 0, 7, kEveryone}}));
    }
    EXPECT_FALSE(Attribute(Linux("Inh/Child.txt")));
    ASSERT_EQ(SetDacl("T:\\INH\\child.txt", {{0, 0, 9, kEveryone}}), 0u);
    EXPECT_TRUE(Attribute(Linux("Inh/Child.txt")));
    EXPECT_EQ(Get(Nt("Inh\\Child.txt")).dacl, (std::vector<Ace>{{0, 0, 9, kEveryone}}));
    ASSERT_EQ(unlink(Linux("Inh/Child.txt").c_str()), 0);
    MakeFile(Linux("Inh/Other.txt"));
    ASSERT_EQ(SetDacl(Nt("Inh\\Other.txt"), {{0, 0, 11, kEveryone}}), 0u);
    EXPECT_EQ(Get(Nt("Inh\\Other.txt")).dacl, (std::vector<Ace>{{0, 0, 11, kEveryone}}));
    EXPECT_EQ(Get(Nt("Inh\\Child.txt")).error, ERROR_FILE_NOT_FOUND);

    // Once the exact twin is gone, its spelling reaches the other one.
    ASSERT_EQ(unlink(Linux("Data/report.txt").c_str()), 0);
    const Read after = Get("T:\\Data\\report.txt");
    ASSERT_EQ(after.error, ERROR_SUCCESS);
    EXPECT_EQ(after.dacl, (std::vector<Ace>{{0, 0, 20, kEveryone}}));
}

TEST_F(NamedSecurity, AnUnprivilegedWriteIsRefusedByTheKernel) {
    MakeFile(Linux("f.txt"));
    ASSERT_EQ(chmod(Linux("f.txt").c_str(), 0644), 0);
    ASSERT_EQ(SetDacl(Nt("f.txt"), {{0, 0, 0x1F01FF, kAdmins}}), ERROR_SUCCESS);
    Bytes before = *Attribute(Linux("f.txt"));

    Read read;
    DWORD write = ERROR_SUCCESS;
    if (geteuid() == 0) {
        // Act as "nobody" for the two calls, keeping root as the saved user to come back to.
        ASSERT_EQ(setresgid(65534, 65534, 0), 0);
        ASSERT_EQ(setresuid(65534, 65534, 0), 0);
        read = Get(Nt("f.txt"));
        write = SetDacl(Nt("f.txt"), {{0, 0, 0x1F01FF, kEveryone}});
        ASSERT_EQ(setresuid(0, 0, 0), 0);
        ASSERT_EQ(setresgid(0, 0, 0), 0);
    } else {
        // Already unprivileged: the owner's own file without a write bit is refused alike.
        ASSERT_EQ(chmod(Linux("f.txt").c_str(), 0444), 0);
        read = Get(Nt("f.txt"));
        write = SetDacl(Nt("f.txt"), {{0, 0, 0x1F01FF, kEveryone}});
    }

    EXPECT_EQ(read.error, ERROR_SUCCESS);  // the file is readable by all
    EXPECT_EQ(write, ERROR_ACCESS_DENIED);
    EXPECT_EQ(Attribute(Linux("f.txt")), before);
}

TEST_F(NamedSecurity, AnUnreadableFileIsAccessDenied) {
    MakeFile(Linux("secret.txt"));
    ASSERT_EQ(SetDacl(Nt("secret.txt"), {{0, 0, 0x1F01FF, kAdmins}}), ERROR_SUCCESS);
    Read read;
    if (geteuid() == 0) {
        ASSERT_EQ(chmod(Linux("secret.txt").c_str(), 0600), 0);
        ASSERT_EQ(setresuid(65534, 65534, 0), 0);
        read = Get(Nt("secret.txt"));
        ASSERT_EQ(setresuid(0, 0, 0), 0);
    } else {
        // Already unprivileged: the owner's own file without a read bit is refused alike.
        ASSERT_EQ(chmod(Linux("secret.txt").c_str(), 0), 0);
        read = Get(Nt("secret.txt"));
    }
    EXPECT_EQ(read.error, ERROR_ACCESS_DENIED);
}

TEST_F(NamedSecurity, DamagedDescriptorsAreReportedAndKept) {
    Bytes good = LoadNtVectors().at(2).bytes;  // owner 0x5c, group 0x6c, DACL 0x14
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases = {
        {"not a descriptor", {'h', 'e', 'l', 'l', 'o'}},
        {"empty", {}},
        {"cut short", Bytes(good.begin(), good.end() - 4)},
    };
    auto patched = [&](std::size_t offset, BYTE value) {
        Bytes b = good;
        b[offset] = value;
        return b;
    };
    cases.push_back({"owner past the end", patched(4, 0xF0)});
    cases.push_back({"DACL past the end", patched(16, 0x7C)});
    cases.push_back({"group with more sub-authorities than bytes", patched(0x6c + 1, 15)});
    cases.push_back({"ACE larger than its list", patched(0x14 + 8 + 2, 0x80)});
    cases.push_back({"absolute form stored", patched(3, 0x00)});

    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string name = "damaged" + std::to_string(n++);
        MakeFile(Linux(name));
        SetAttribute(Linux(name), c.bytes);
        EXPECT_EQ(Get(Nt(name)).error, ERROR_INVALID_SECURITY_DESCR);
        EXPECT_EQ(SetDacl(Nt(name), {{0, 0, 0x1F01FF, kEveryone}}), ERROR_INVALID_SECURITY_DESCR);
        EXPECT_EQ(Attribute(Linux(name)), c.bytes);
        // A child without a descriptor of its own cannot know what it inherits either.
        MakeDir(Linux(name + ".d"));
        SetAttribute(Linux(name + ".d"), c.bytes);
        MakeFile(Linux(name + ".d/child.txt"));
        EXPECT_EQ(Get(Nt(name + ".d\\child.txt")).error, ERROR_INVALID_SECURITY_DESCR);
    }

    // A write that gives every part replaces the damaged descriptor.
    Bytes owner = Sid(kAdmins), group = Sid("S-1-5-18");
    Bytes acl = MakeAcl({{0, 0, 0x1F01FF, kEveryone}});
    ASSERT_EQ(SetNamedSecurityInfoA(Nt("damaged0").data(), SE_FILE_OBJECT, kAll, owner.data(),
                                    group.data(), reinterpret_cast<PACL>(acl.data()), nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(Get(Nt("damaged0")).dacl, (std::vector<Ace>{{0, 0, 0x1F01FF, kEveryone}}));
}

TEST_F(NamedSecurity, ADescriptorTooLargeForTheFileSystemIsRefused) {
    MakeFile(Linux("f.txt"));
    ASSERT_EQ(SetDacl(Nt("f.txt"), {{0, 0, 0x1F01FF, kAdmins}}), ERROR_SUCCESS);
    Bytes before = *Attribute(Linux("f.txt"));
    // 1820 ACEs of 36 bytes: a list of 65528 bytes, beyond what any file system keeps with the
    // owner and group beside it.
    std::vector<Ace> many;
    for (int k = 0; k < 1820; ++k) many.push_back({0, 0, 1, "S-1-5-21-1-2-3-" + std::to_string(k)});
    EXPECT_EQ(SetDacl(Nt("f.txt"), many), ERROR_ALLOTTED_SPACE_EXCEEDED);
    EXPECT_EQ(Attribute(Linux("f.txt")), before);
}

TEST_F(NamedSecurity, AFolderThatCannotKeepDescriptorsReadsTheDefaultAndRefusesWrites) {
    ASSERT_EQ(symlink("/proc", Linux("proc").c_str()), 0);
    Read r = Get(Nt("proc"));
    ASSERT_EQ(r.error, ERROR_SUCCESS);
    EXPECT_EQ(r.dacl, (std::vector<Ace>{{0, 3, 0x1F01FF, kEveryone}}));
    EXPECT_EQ(SetDacl(Nt("proc"), {{0, 0, 0x1F01FF, kAdmins}}), ERROR_NOT_SUPPORTED);
}

TEST_F(NamedSecurity, APipeCannotKeepADescriptor) {
    ASSERT_EQ(mkfifo(Linux("pipe").c_str(), 0644), 0);
    Read r = Get(Nt("pipe"));
    ASSERT_EQ(r.error, ERROR_SUCCESS);
    EXPECT_EQ(r.dacl, (std::vector<Ace>{{0, 0, 0x1F01FF, kEveryone}}));
    EXPECT_EQ(SetDacl(Nt("pipe"), {{0, 0, 0x1F01FF, kAdmins}}), ERROR_NOT_SUPPORTED);
}

TEST_F(NamedSecurity, BadArgumentsAreRefused) {
    MakeFile(Linux("f.txt"));
    PACL dacl = nullptr;
    EXPECT_EQ(GetNamedSecurityInfoA(Nt("f.txt").c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                    nullptr, nullptr, &dacl, nullptr, nullptr),
              ERROR_INVALID_PARAMETER);
    Bytes broken = MakeAcl({{0, 0, 1, kEveryone}});
    broken[0] = 9;
    EXPECT_EQ(
        SetNamedSecurityInfoA(Nt("f.txt").data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, reinterpret_cast<PACL>(broken.data()), nullptr),
        ERROR_INVALID_ACL);
    EXPECT_FALSE(Attribute(Linux("f.txt")));
}
