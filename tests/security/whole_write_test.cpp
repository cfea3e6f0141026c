// Writes that give owner, group and DACL and state the protection: they replace the stored
// descriptor whole, without reading it first, and must reach the object, and fail, exactly as
// every other write does.
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <fstream>

#include "nt_vectors.h"
#include "support/temp_machine.h"

using namespace sectest;

namespace {

// Leaves out the protection, which the test adds as exactly one of two flags per write. The read
// uses this value unchanged.
constexpr SECURITY_INFORMATION kAll =
    OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
const char* kAdmins = "S-1-5-32-544";
const char* kEveryone = "S-1-1-0";

class WholeWrite : public ::testing::Test {
  protected:
    // MapDrive gives the Linux directory behind T:. Linux() and Nt() both build on it, so one
    // relative name can be reached from either side.
    void SetUp() override { drive_ = machine_.MapDrive('T'); }
    std::string Linux(const std::string& relative) const { return drive_ + "/" + relative; }
    static std::string Nt(const std::string& relative) { return "T:\\" + relative; }
    void MakeFile(const std::string& relative) const { std::ofstream(Linux(relative)) << "x"; }
    void MakeDir(const std::string& relative) const {
        ASSERT_EQ(mkdir(Linux(relative).c_str(), 0755), 0);
    }
    // Reads the stored descriptor straight from the extended attribute, bypassing the security
    // functions under test. The buffer is larger than the 65536 bytes Linux allows for one value,
    // so a long descriptor is not mistaken for a missing one. A failed read gives nullopt.
    std::optional<Bytes> Attribute(const std::string& relative) const {
        Bytes bytes(70000);
        const ssize_t got =
            getxattr(Linux(relative).c_str(), "user.ntsd", bytes.data(), bytes.size());
        if (got < 0) return std::nullopt;
        bytes.resize(static_cast<std::size_t>(got));
        return bytes;
    }

    TempMachine machine_;
    std::string drive_;
};

}  // namespace

// A write that gives owner, group and DACL and states the protection replaces the descriptor
// without reading it first; it must still reach the object, and fail, as every other write does.
TEST_F(WholeWrite, ReachesWhatTheResolutionPicksAndFailsAsItFails) {
    MakeDir("Data");
    MakeFile("Data/Report.TXT");
    MakeFile("plain.txt");
    ASSERT_EQ(symlink("plain.txt", Linux("link.txt").c_str()), 0);
    ASSERT_EQ(symlink("/proc", Linux("proc").c_str()), 0);
    ASSERT_EQ(mkfifo(Linux("pipe").c_str(), 0644), 0);
    MakeFile("damaged");
    // Two bytes are far short of the 20-byte header of a self-relative descriptor. The write is
    // still expected to succeed, since it replaces the value.
    ASSERT_EQ(setxattr(Linux("damaged").c_str(), "user.ntsd", "hi", 2, 0), 0);
    // A null stored_at marks a write that must fail with the given error. Otherwise it names the
    // real file: other letter case, a ".." step and a symbolic link must all end at the same
    // descriptor as the plain path.
    struct Case {
        const char* path;
        DWORD error;
        const char* stored_at;  // the Linux file that carries the descriptor afterwards
    } cases[] = {
        {"T:\\Data\\Report.TXT", ERROR_SUCCESS, "Data/Report.TXT"},
        {"T:\\data\\REPORT.txt", ERROR_SUCCESS, "Data/Report.TXT"},
        {"T:\\Data\\..\\plain.txt", ERROR_SUCCESS, "plain.txt"},
        {"T:\\link.txt", ERROR_SUCCESS, "plain.txt"},
        {"T:\\Data", ERROR_SUCCESS, "Data"},
        {"T:\\damaged", ERROR_SUCCESS, "damaged"},
        {"T:\\nope.txt", ERROR_FILE_NOT_FOUND, nullptr},
        {"T:\\nodir\\x.txt", ERROR_PATH_NOT_FOUND, nullptr},
        {"T:\\plain.txt\\x", ERROR_PATH_NOT_FOUND, nullptr},
        {"T:\\plain.txt\\", ERROR_INVALID_NAME, nullptr},
        {"Q:\\x.txt", ERROR_PATH_NOT_FOUND, nullptr},
        {"T:\\proc", ERROR_NOT_SUPPORTED, nullptr},
        {"T:\\pipe", ERROR_NOT_SUPPORTED, nullptr},
    };
    Bytes owner = Sid(kAdmins), group = Sid("S-1-5-18");
    // Raised before each write so that no two write the same ACL. Report.TXT gets 1 and 2 through
    // its own spelling, then 3 and 4 through the other, so a leftover from an earlier write cannot
    // pass the check.
    DWORD mask = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        for (const SECURITY_INFORMATION protection :
             {PROTECTED_DACL_SECURITY_INFORMATION, UNPROTECTED_DACL_SECURITY_INFORMATION}) {
            Bytes acl = MakeAcl({{0, 0, ++mask, kEveryone}});
            // The function takes a non-const string, so the literal is copied into a buffer that
            // may be written to.
            std::string path = c.path;
            ASSERT_EQ(
                SetNamedSecurityInfoA(path.data(), SE_FILE_OBJECT, kAll | protection, owner.data(),
                                      group.data(), reinterpret_cast<PACL>(acl.data()), nullptr),
                c.error);
            if (c.stored_at == nullptr) continue;
            std::optional<Bytes> stored = Attribute(c.stored_at);
            ASSERT_TRUE(stored);
            // Another spelling reads back the parts written, and nothing else is stored.
            PSID read_owner = nullptr, read_group = nullptr;
            PACL read_dacl = nullptr;
            PSECURITY_DESCRIPTOR sd = nullptr;
            // The owner, group and DACL pointers point into the block returned in sd, so they are
            // good for as long as that block is.
            ASSERT_EQ(GetNamedSecurityInfoA(Nt(c.stored_at).c_str(), SE_FILE_OBJECT, kAll,
                                            &read_owner, &read_group, &read_dacl, nullptr, &sd),
                      0u);
            LocalBlock owned(sd);
            const BYTE* read = static_cast<const BYTE*>(sd);
            // The returned descriptor is self-relative, one block with its parts inside, so its
            // length covers everything and it can be compared byte for byte with the attribute.
            EXPECT_EQ(Bytes(read, read + GetSecurityDescriptorLength(sd)), *stored);
            EXPECT_EQ(SidText(read_owner), kAdmins);
            EXPECT_EQ(SidText(read_group), "S-1-5-18");
            EXPECT_EQ(ReadAcl(read_dacl), (std::vector<Ace>{{0, 0, mask, kEveryone}}));
            SECURITY_DESCRIPTOR_CONTROL control = 0;
            DWORD revision = 0;
            // The protection is a bit in the control word, not part of the ACL, so it is taken
            // from the stored bytes. Writing both settings in turn shows that the bit is cleared
            // as well as set.
            ASSERT_TRUE(GetSecurityDescriptorControl(stored->data(), &control, &revision));
            EXPECT_EQ((control & SE_DACL_PROTECTED) != 0,
                      protection == PROTECTED_DACL_SECURITY_INFORMATION);
        }
    }
    // Linux does not take user attributes on a FIFO, and the refused writes must leave nothing
    // behind.
    EXPECT_FALSE(Attribute("pipe"));
}
