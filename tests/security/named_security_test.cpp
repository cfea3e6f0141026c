#include <fcntl.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "machine/accounts.h"
#include "nt_vectors.h"
#include "support/file_bytes.h"
#include "support/temp_machine.h"

using namespace sectest;

namespace {

constexpr SECURITY_INFORMATION kAll =
    OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
const char* kAdmins = "S-1-5-32-544";
const char* kEveryone = "S-1-1-0";

struct Read {
    DWORD error = ERROR_SUCCESS;
    std::optional<std::string> owner;
    std::optional<std::string> group;
    bool dacl_null = false;
    std::vector<Ace> dacl;
    Bytes bytes;  // the whole descriptor returned
};

Read Get(const std::string& path, SECURITY_INFORMATION info = kAll) {
    Read r;
    PSID owner = nullptr, group = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    r.error = GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, info, &owner, &group, &dacl,
                                    nullptr, &sd);
    if (r.error != ERROR_SUCCESS) {
        EXPECT_EQ(sd, nullptr);
        return r;
    }
    LocalBlock owned(sd);
    EXPECT_TRUE(IsValidSecurityDescriptor(sd));
    const BYTE* b = static_cast<const BYTE*>(sd);
    r.bytes.assign(b, b + GetSecurityDescriptorLength(sd));
    if (owner) r.owner = SidText(owner);
    if (group) r.group = SidText(group);
    if (dacl) {
        r.dacl = ReadAcl(dacl);
    } else {
        r.dacl_null = true;
    }
    return r;
}

DWORD SetDacl(const std::string& path, const std::vector<Ace>& aces) {
    Bytes acl = MakeAcl(aces);
    return SetNamedSecurityInfoA(const_cast<char*>(path.c_str()), SE_FILE_OBJECT,
                                 DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                 reinterpret_cast<PACL>(acl.data()), nullptr);
}

std::optional<Bytes> Attribute(const std::string& linux_path) {
    Bytes bytes(70000);
    ssize_t got = getxattr(linux_path.c_str(), "user.ntsd", bytes.data(), bytes.size());
    if (got < 0) return std::nullopt;
    bytes.resize(static_cast<std::size_t>(got));
    return bytes;
}

void SetAttribute(const std::string& linux_path, const Bytes& bytes) {
    ASSERT_EQ(setxattr(linux_path.c_str(), "user.ntsd", bytes.data(), bytes.size(), 0), 0);
}

void MakeFile(const std::string& linux_path) { std::ofstream(linux_path) << "x"; }
void MakeDir(const std::string& linux_path) { ASSERT_EQ(mkdir(linux_path.c_str(), 0755), 0); }

// What another program reads: the descriptor's bytes in hex, or "error N".
std::string ReadInNewProcess(const std::string& nt_path) {
    std::string command =
        std::string(BRACKWELL_BIN_DIR "/security_test_helper readsd '") + nt_path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return "popen failed";
    char line[300000];
    std::string out = std::fgets(line, sizeof line, pipe) ? line : "";
    pclose(pipe);
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

std::string Hex(const Bytes& bytes) {
    std::string out;
    char two[3];
    for (BYTE b : bytes) {
        std::snprintf(two, sizeof two, "%02x", b);
        out += two;
    }
    return out;
}

class NamedSecurity : public ::testing::Test {
  protected:
    void SetUp() override {
        drive_ = machine_.MapDrive('T');
        // Let an unprivileged user reach the drive, so that its own refusals are the kernel's.
        chmod(machine_.root().c_str(), 0755);
        chmod(drive_.c_str(), 0755);
    }
    std::string Linux(const std::string& relative) const { return drive_ + "/" + relative; }
    static std::string Nt(const std::string& relative) { return "T:\\" + relative; }

    TempMachine machine_;
    std::string drive_;
};

}  // namespace

TEST_F(NamedSecurity, StoredNtDescriptorsReadBackAsDecoded) {
    int n = 0;
    for (const NtVector& v : LoadNtVectors()) {
        SCOPED_TRACE(v.sddl);
        std::string name = "vector" + std::to_string(n++) + ".txt";
        MakeFile(Linux(name));
        SetAttribute(Linux(name), v.bytes);
        Read r = Get(Nt(name));
        ASSERT_EQ(r.error, ERROR_SUCCESS);
        EXPECT_EQ(r.owner, v.owner);
        EXPECT_EQ(r.group, v.group);
        EXPECT_EQ(r.dacl, v.dacl);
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
    std::string unc = "\\\\" + local.name + "\\data\\f.txt";
    ASSERT_EQ(SetDacl(unc, {{1, 0, 0x1F01FF, kEveryone}}), ERROR_SUCCESS);
    EXPECT_EQ(Get(Nt("data\\f.txt")).dacl, (std::vector<Ace>{{1, 0, 0x1F01FF, kEveryone}}));
    EXPECT_EQ(Get(unc).bytes, Get(Nt("data\\F.TXT")).bytes);
}

TEST_F(NamedSecurity, OnlyThePartsAskedForAreReturned) {
    MakeFile(Linux("f.txt"));
    SetAttribute(Linux("f.txt"), LoadNtVectors().at(2).bytes);
    Read dacl_only = Get(Nt("f.txt"), DACL_SECURITY_INFORMATION);
    ASSERT_EQ(dacl_only.error, ERROR_SUCCESS);
    EXPECT_FALSE(dacl_only.owner);
    EXPECT_FALSE(dacl_only.group);
    EXPECT_EQ(dacl_only.dacl.size(), 3u);
    Read owner_only = Get(Nt("f.txt"), OWNER_SECURITY_INFORMATION);
    EXPECT_EQ(owner_only.owner, kAdmins);
    EXPECT_TRUE(owner_only.dacl_null);
}

TEST_F(NamedSecurity, WrittenDescriptorsReadBackTheSameInANewProcess) {
    Bytes owner = Sid("S-1-5-21-11-22-33-1000");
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
        EXPECT_EQ(ReadInNewProcess("t:\\" + name), Hex(here.bytes));
    }
}

TEST_F(NamedSecurity, ADaclWriteKeepsOwnerAndGroup) {
    MakeFile(Linux("f.txt"));
    SetAttribute(Linux("f.txt"), LoadNtVectors().at(3).bytes);
    ASSERT_EQ(SetDacl(Nt("f.txt"), {{0, 0, 0x1200A9, kEveryone}}), ERROR_SUCCESS);
    Read r = Get(Nt("f.txt"));
    EXPECT_EQ(r.owner, "S-1-5-21-3984653172-1380167674-707033525-1000");
    EXPECT_EQ(r.group, "S-1-22-2-50133");
    EXPECT_EQ(r.dacl, (std::vector<Ace>{{0, 0, 0x1200A9, kEveryone}}));
}

TEST_F(NamedSecurity, ANullDaclIsKeptAsNoList) {
    MakeFile(Linux("f.txt"));
    ASSERT_EQ(SetNamedSecurityInfoA(Nt("f.txt").data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                    nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    Read r = Get(Nt("f.txt"));
    ASSERT_EQ(r.error, ERROR_SUCCESS);
    EXPECT_TRUE(r.dacl_null);
    EXPECT_EQ(r.owner, kAdmins);
}

TEST_F(NamedSecurity, WithoutAnyDescriptorEverythingHasTheDriveDefault) {
    MakeDir(Linux("d"));
    MakeDir(Linux("d/e"));
    MakeFile(Linux("d/e/f.txt"));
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
    ASSERT_EQ(SetDacl(Nt("top\\own"), {{0, 1, 0x1301BF, h}}), ERROR_SUCCESS);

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
    ASSERT_EQ(chown(Linux("nobody.txt").c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown(Linux("daemon.txt").c_str(), 1, 1), 0);  // no local account of that name
    EXPECT_EQ(Get(Nt("root.txt")).owner, kAdmins);
    EXPECT_EQ(Get(Nt("nobody.txt")).owner, local.sid + "-" + std::to_string(made.rid));
    EXPECT_EQ(Get(Nt("daemon.txt")).owner, kAdmins);
}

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

TEST_F(NamedSecurity, PrintersKeepTheirDescriptorInTheDirectory) {
    ASSERT_EQ(machine::AddPrinter("LaserJet", ""), machine::Status::ok);
    PSECURITY_DESCRIPTOR sd = nullptr;
    PACL dacl = nullptr;
    ASSERT_EQ(GetNamedSecurityInfoA("LaserJet", SE_PRINTER, DACL_SECURITY_INFORMATION, nullptr,
                                    nullptr, &dacl, nullptr, &sd),
              ERROR_SUCCESS);
    EXPECT_FALSE(ReadAcl(dacl).empty());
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
    EXPECT_EQ(
        GetNamedSecurityInfoA("\\\\ELSEWHERE\\LaserJet", SE_PRINTER, DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, &dacl, nullptr, &sd),
        ERROR_INVALID_PRINTER_NAME);

    char unknown[] = "NoSuchPrinter";
    EXPECT_EQ(GetNamedSecurityInfoA(unknown, SE_PRINTER, DACL_SECURITY_INFORMATION, nullptr,
                                    nullptr, &dacl, nullptr, &sd),
              ERROR_INVALID_PRINTER_NAME);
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
    ASSERT_EQ(SetDacl(Nt("Data"), {{0, OBJECT_INHERIT_ACE, 0x120089, kEveryone}}), 0u);
    ASSERT_EQ(SetDacl(Nt("Data\\own.txt"), {{0, 0, 0x120089, kEveryone}}), 0u);
    const auto stored = Attribute(Linux("Data/own.txt"));
    if (!SetImmutable(Linux("Data/own.txt"), true)) GTEST_SKIP() << "no immutable files here";
    for (const char* spelling : {"Data\\own.txt", "DATA\\OWN.TXT"}) {
        SCOPED_TRACE(spelling);
        EXPECT_EQ(SetDacl(Nt(spelling), {{0, 0, 0x120089, kEveryone}}), 0u);
    }
    EXPECT_EQ(SetDacl(Nt("Data\\own.txt"), {{0, 0, 0x1200A9, kEveryone}}),
              static_cast<DWORD>(ERROR_ACCESS_DENIED));
    ASSERT_TRUE(SetImmutable(Linux("Data/own.txt"), false));
    EXPECT_EQ(Attribute(Linux("Data/own.txt")), stored);

    ASSERT_FALSE(Attribute(Linux("Data/inherits.txt")));
    EXPECT_EQ(Get(Nt("Data\\inherits.txt")).dacl, (std::vector<Ace>{{0, 0, 0x120089, kEveryone}}));
    EXPECT_EQ(SetDacl(Nt("Data\\inherits.txt"), {{0, 0, 0x120089, kEveryone}}), 0u);
    EXPECT_TRUE(Attribute(Linux("Data/inherits.txt")));
}
