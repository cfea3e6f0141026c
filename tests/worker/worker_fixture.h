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

#include "support/dacl_text.h"
#include "support/file_bytes.h"
#include "support/temp_machine.h"
#include "support/tool_run.h"
#include "win/security.h"

namespace workertest {

// The readable ACEs and the tools of the build folder, as every suite on the control has them.
using testsupport::Ace;
using testsupport::ReadDacl;
using testsupport::RunTool;
using testsupport::StoredDescriptor;
using testsupport::Tool;
using testsupport::ToolRun;
using testsupport::WriteDacl;

inline const char* const kEveryone = "S-1-1-0";
inline constexpr DWORD kFullControl = 0x1F01FF;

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
