// A fresh machine for the snapshot worker and Imprint: ACL.OCX registered with the real regsvr,
// drive T: mapped to a fresh folder, and the local users alice, bob and carol (plus more on
// request) in the real account database.
//
// Paths: Nt("a\\b") is "T:\a\b", Linux("a/b") the same file in the mapped folder. Descriptors
// are written and read with the platform's Get/SetNamedSecurityInfoA, so tests see exactly what
// is stored in the file's user.ntsd attribute.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_machine.h"
#include "win/security.h"

namespace workertest {

// One ACE in readable form.
struct Ace {
    BYTE type;   // 0 allow, 1 deny
    BYTE flags;  // inheritance flags
    DWORD mask;
    std::string sid;
    friend bool operator==(const Ace&, const Ace&) = default;
};
std::ostream& operator<<(std::ostream& out, const Ace& ace);

inline const char* const kEveryone = "S-1-1-0";
inline constexpr DWORD kFullControl = 0x1F01FF;

DWORD WriteDacl(const std::string& ntPath, const std::vector<Ace>& aces);
std::vector<Ace> ReadDacl(const std::string& ntPath, DWORD* error = nullptr);
// The stored attribute's bytes (empty when the file has none).
std::string StoredDescriptor(const std::string& linuxPath);

// Runs a program of the build folder; stdin is `input` (end of file after it); the working
// directory is `cwd` when one is given (a Linux folder), else the test's own.
struct ToolRun {
    int exit_code = -1;
    std::string out;
    std::string err;
};
ToolRun RunTool(const std::vector<std::string>& argv, const std::string& input = "",
                const std::string& cwd = "");
inline std::string Tool(const std::string& name) {
    return std::string(BRACKWELL_BIN_DIR "/") + name;
}

class WorkerMachine : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    std::string Nt(const std::string& relative) const;
    std::string Linux(const std::string& relative) const { return folder_ + "/" + relative; }
    void MakeDir(const std::string& relative) const;
    void MakeFile(const std::string& relative, const std::string& bytes = "") const;
    std::string ReadFile(const std::string& relative) const;
    // Adds local users name0 ... name(n-1); returns their account names.
    std::vector<std::string> AddUsers(const std::string& name, int n);

    // "PC\alice" and the SIDs of the three users.
    std::string Account(const std::string& user) const { return pc_ + "\\" + user; }
    std::string Sid(const std::string& user) const;

    TempMachine machine_;
    std::string folder_;
    std::string pc_;
    bool com_ = false;
};

}  // namespace workertest
