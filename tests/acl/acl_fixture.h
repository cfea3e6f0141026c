// A fresh machine with ACL.OCX registered by regsvr and one control created through COM, plus
// the means to talk to it by dispatch identifier and to write and read real descriptors.
//
// Accounts: the local computer's user "alice", a local "bob", and a domain CORP (controller DC1)
// with its own "bob". Drive T: is a fresh folder; Ntfs("a\\b") is "T:\a\b".
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/dacl_text.h"
#include "support/temp_machine.h"
#include "win/msgbox.h"
#include "win/ole.h"
#include "win/security.h"

namespace acltest {

// One ACE in text form: type, flags, mask and the SID as "S-1-...".
using testsupport::Ace;

// One entry of the control as its dispatch members give it.
struct Entry {
    std::string name;
    LONG rights;
    std::string details;
    friend bool operator==(const Entry&, const Entry&) = default;
};
std::ostream& operator<<(std::ostream& out, const Entry& entry);

// The outcome of one Invoke.
struct Outcome {
    HRESULT hr = S_OK;
    SCODE scode = 0;          // from the EXCEPINFO when hr is DISP_E_EXCEPTION
    std::string description;  // likewise
    DWORD lastError = 0;      // the thread's last error right after Invoke returned
    VARTYPE vt = VT_EMPTY;
    LONG number = 0;   // an integer result
    std::string text;  // a BSTR result
};

// An argument of Invoke, left to right.
struct Arg {
    static Arg Short(SHORT v);
    static Arg Long(LONG v);
    static Arg Text(const std::string& v);
    static Arg Bool(bool v);
    VARTYPE vt;
    LONG number = 0;
    std::string text;
};

// Runs tools of the build folder (regsvr) in a child process; returns the exit status.
int RunTool(const std::vector<std::string>& argv, std::string* output = nullptr);
std::string ModulePath();  // the build's ACL.OCX

inline const char* const kEveryone = "S-1-1-0";
inline const char* const kAdmins = "S-1-5-32-544";

// Descriptors of real files.
using testsupport::ReadDacl;
using testsupport::StoredDescriptor;  // the raw attribute
using testsupport::WriteDacl;
DWORD WriteNullDacl(const std::string& ntPath);
inline std::vector<Ace> ReadPrinterDacl(const std::string& printer) {
    return ReadDacl(printer, nullptr, nullptr, SE_PRINTER);
}

class AclControlTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    std::string Ntfs(const std::string& relative) const { return "T:\\" + relative; }
    std::string Linux(const std::string& relative) const;
    std::string MakeFile(const std::string& relative);  // returns the NT path
    std::string MakeDir(const std::string& relative);

    Outcome Invoke(DISPID dispid, WORD flags, const std::vector<Arg>& args);
    Outcome Put(DISPID dispid, const std::vector<Arg>& indexes, const Arg& value);

    // Members by dispid; these expect success.
    void Load(const std::string& ntPath, bool isDir);
    SHORT Count();
    std::vector<Entry> Entries();
    void SetRights(SHORT index, LONG value);
    void AddItem(const std::string& name, LONG rights);
    void DeleteItem(SHORT index);
    SHORT IndexOf(const std::string& name);

    TempMachine machine_;
    std::string folder_;
    MessageBoxRecorder boxes_;
    winplat::ComRef<IDispatch> acl_;
    std::string pc_;                     // the local computer's name
    std::string alice_, bob_, corpBob_;  // SIDs
    bool comStarted_ = false;
};

}  // namespace acltest
