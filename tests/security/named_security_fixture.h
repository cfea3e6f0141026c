// What the named-security tests share: a machine with drive T:, reads of the whole descriptor
// through GetNamedSecurityInfoA, and the raw attribute beside it.
#pragma once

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

namespace namedsec {

using namespace sectest;

// Leaves out the SACL, which is why Get passes null for that output.
inline constexpr SECURITY_INFORMATION kAll =
    OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
inline constexpr const char* kAdmins = "S-1-5-32-544";
inline constexpr const char* kEveryone = "S-1-1-0";

// After a failed read the fields other than error keep their defaults, so check error before the
// rest.
struct Read {
    DWORD error = ERROR_SUCCESS;
    std::optional<std::string> owner;
    std::optional<std::string> group;
    // True when no DACL pointer came back: either the descriptor holds a null DACL or the caller
    // did not ask for the DACL. An empty list leaves it false.
    bool dacl_null = false;
    std::vector<Ace> dacl;
    Bytes bytes;  // the whole descriptor returned
};

inline Read Get(const std::string& path, SECURITY_INFORMATION info = kAll) {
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
    // The owner, group and dacl pointers point into this block, so they are turned into text and
    // values before it is freed on return.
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

// Hands back the error code instead of asserting, so that tests can also expect a refusal. The ACL
// buffer has to live until the call returns.
inline DWORD SetDacl(const std::string& path, const std::vector<Ace>& aces) {
    Bytes acl = MakeAcl(aces);
    return SetNamedSecurityInfoA(const_cast<char*>(path.c_str()), SE_FILE_OBJECT,
                                 DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                 reinterpret_cast<PACL>(acl.data()), nullptr);
}

inline std::optional<Bytes> Attribute(const std::string& linux_path) {
    // Linux caps an attribute value at 65536 bytes, so 70000 holds whatever is stored. A missing
    // file gives nullopt just as a missing attribute does.
    Bytes bytes(70000);
    ssize_t got = getxattr(linux_path.c_str(), "user.ntsd", bytes.data(), bytes.size());
    if (got < 0) return std::nullopt;
    bytes.resize(static_cast<std::size_t>(got));
    return bytes;
}

// Bypasses the NT calls, so a test can store bytes that they would not write, even damaged ones.
// Flags of 0 create the attribute or replace it.
inline void SetAttribute(const std::string& linux_path, const Bytes& bytes) {
    ASSERT_EQ(setxattr(linux_path.c_str(), "user.ntsd", bytes.data(), bytes.size(), 0), 0);
}

inline void MakeFile(const std::string& linux_path) { std::ofstream(linux_path) << "x"; }
inline void MakeDir(const std::string& linux_path) {
    ASSERT_EQ(mkdir(linux_path.c_str(), 0755), 0);
}

// What another program reads: the descriptor's bytes in hex, or "error N".
inline std::string ReadInNewProcess(const std::string& nt_path) {
    // The single quotes keep the shell from treating the backslashes as escapes; the path itself
    // must hold no single quote.
    std::string command =
        std::string(BRACKWELL_BIN_DIR "/security_test_helper readsd '") + nt_path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return "popen failed";
    // Two digits per byte: even a 65536-byte descriptor needs only 131072 characters, so one fgets
    // takes the whole line.
    char line[300000];
    std::string out = std::fgets(line, sizeof line, pipe) ? line : "";
    pclose(pipe);
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// Lower-case digits without separators, the format the helper program prints, so the two strings
// compare directly.
inline std::string Hex(const Bytes& bytes) {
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

}  // namespace namedsec
