/*
 * Turns plain C++ values into VARIANTs, calls the control through IDispatch and hands back
 * everything a host could observe: result, exception and last error. The typed helpers all pass
 * through Invoke, directly or by way of Put, and record a test failure when the call does not
 * succeed. SetUp prepares the drive, the accounts and the registration before it creates the
 * control, and TearDown releases the control before it closes COM. WriteNullDacl bypasses the
 * control and writes to the object directly.
 */
#include "acl_fixture.h"

#include <sys/stat.h>

#include <fstream>
#include <ostream>

#include "acl_ids.h"
#include "machine/accounts.h"
#include "support/tool_run.h"
#include "support/variants.h"
#include "win/kernel.h"

namespace acltest {

namespace {

void ClearVariant(VARIANT& v) { VariantClear(&v); }

}  // namespace

// The stream is set back to decimal because std::hex would otherwise stay in force for whatever is
// printed next.
std::ostream& operator<<(std::ostream& out, const Entry& entry) {
    return out << "{\"" << entry.name << "\", 0x" << std::hex << entry.rights << std::dec << ", \""
               << entry.details << "\"}";
}

Arg Arg::Short(SHORT v) { return Arg{VT_I2, v, {}}; }
Arg Arg::Long(LONG v) { return Arg{VT_I4, v, {}}; }
Arg Arg::Text(const std::string& v) { return Arg{VT_BSTR, 0, v}; }
// The flag is kept as 1 or 0 and becomes VARIANT_TRUE, which is -1, only when Invoke builds the
// VARIANT.
Arg Arg::Bool(bool v) { return Arg{VT_BOOL, v ? 1 : 0, {}}; }

int RunTool(const std::vector<std::string>& argv, std::string* output) {
    const testsupport::ToolRun run = testsupport::RunTool(argv);
    // Standard error follows standard output as a block, so the text does not show how the two
    // were interleaved.
    if (output) *output = run.out + run.err;
    return run.exit_code;
}

std::string ModulePath() { return BRACKWELL_BIN_DIR "/ACL.OCX"; }

// Naming the DACL in the flags while passing a null list stores a null DACL, which grants everyone
// full access. That is not an empty list, which grants nobody access. The cast is there because
// the function takes a non-const string.
DWORD WriteNullDacl(const std::string& ntPath) {
    return SetNamedSecurityInfoA(const_cast<char*>(ntPath.c_str()), SE_FILE_OBJECT,
                                 DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr, nullptr);
}

// A failed ASSERT leaves this method early, yet the test framework still calls TearDown, which
// therefore has to cope with a half-finished setup.
void AclControlTest::SetUp() {
    folder_ = machine_.MapDrive('T');
    const machine::Computer local = machine::LocalComputer();
    pc_ = local.name;
    const machine::RealmId realm = machine::AccountRealm(local);
    machine::Domain corp;
    ASSERT_EQ(machine::CreateDomain("CORP", "DC1", &corp), machine::Status::ok);
    machine::User user;
    machine::User made;
    user.name = "alice";
    ASSERT_EQ(machine::AddUser(realm, user, std::nullopt, &made), machine::Status::ok);
    // A user's SID is the SID of its computer or domain followed by the relative identifier
    // assigned on creation.
    alice_ = local.sid + "-" + std::to_string(made.rid);
    user.name = "bob";
    ASSERT_EQ(machine::AddUser(realm, user, std::nullopt, &made), machine::Status::ok);
    bob_ = local.sid + "-" + std::to_string(made.rid);
    // The same name is added to the domain, so only the SID tells this bob from the local one.
    ASSERT_EQ(machine::AddUser(corp.id, user, std::nullopt, &made), machine::Status::ok);
    corpBob_ = corp.sid + "-" + std::to_string(made.rid);

    // Registration comes before CoCreateInstance, which finds the module through its registered
    // class.
    const testsupport::ToolRun reg = testsupport::RegisterAclControl();
    ASSERT_EQ(reg.exit_code, 0) << reg.out << reg.err;
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    // Set only after CoInitialize succeeded, so that TearDown balances exactly the call that took
    // effect.
    comStarted_ = true;
    ASSERT_EQ(
        CoCreateInstance(CLSID_Acl, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, acl_.put_void()),
        S_OK);
}

void AclControlTest::TearDown() {
    // The control must be released first, because CoUninitialize unloads the modules and a later
    // release would call into code that is gone.
    acl_.reset();
    if (comStarted_) CoUninitialize();
}

std::string AclControlTest::Linux(const std::string& relative) const {
    std::string path = folder_ + "/" + relative;
    // Turns NT separators into Linux ones, so "a\b" names the file b in the folder a below the
    // mapped folder.
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

std::string AclControlTest::MakeFile(const std::string& relative) {
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is returned.
    std::ofstream(Linux(relative)) << "x";
    return Ntfs(relative);
}

std::string AclControlTest::MakeDir(const std::string& relative) {
    ::mkdir(Linux(relative).c_str(), 0755);
    return Ntfs(relative);
}

// The VARIANTs are built in the caller's order and owned here, strings included, until they are
// cleared at the end.
Outcome AclControlTest::Invoke(DISPID dispid, WORD flags, const std::vector<Arg>& args) {
    std::vector<VARIANT> argv(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
        VARIANT& v = argv[i];
        VariantInit(&v);
        v.vt = args[i].vt;
        switch (args[i].vt) {
            case VT_I2:
                v.iVal = static_cast<SHORT>(args[i].number);
                break;
            case VT_I4:
                v.lVal = args[i].number;
                break;
            case VT_BOOL:
                v.boolVal = args[i].number ? VARIANT_TRUE : VARIANT_FALSE;
                break;
            case VT_BSTR:
                v.bstrVal = winplat::bstr_from_utf8(args[i].text);
                break;
            default:
                break;
        }
    }
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO excep{};
    UINT argErr = 0;
    // Clears what earlier calls left behind, so a nonzero value afterwards comes from this call.
    SetLastError(0);
    Outcome out;
    out.hr = InvokeInOrder(acl_.get(), dispid, flags, argv,
                           (flags & DISPATCH_PROPERTYPUT) ? nullptr : &result, &excep, &argErr);
    // Read before anything else runs, since the conversions and frees below could change it.
    out.lastError = GetLastError();
    if (out.hr == DISP_E_EXCEPTION) {
        out.scode = excep.scode;
        out.description = winplat::utf8_from_bstr(excep.bstrDescription);
        // The caller owns the exception's strings, so they are freed after the description is
        // copied; SysFreeString accepts null for those not filled in.
        SysFreeString(excep.bstrDescription);
        SysFreeString(excep.bstrSource);
        SysFreeString(excep.bstrHelpFile);
    }
    out.vt = result.vt;
    // Only the three result types below are copied out; for others the type alone is reported. A
    // property put passes no result and stays VT_EMPTY.
    if (result.vt == VT_I2) out.number = result.iVal;
    if (result.vt == VT_I4) out.number = result.lVal;
    if (result.vt == VT_BSTR) out.text = winplat::utf8_from_bstr(result.bstrVal);
    ClearVariant(result);
    for (VARIANT& v : argv) ClearVariant(v);
    return out;
}

// The new value travels as the last argument after the indexes: setting Rights(2) to 5 sends {2,
// 5}.
Outcome AclControlTest::Put(DISPID dispid, const std::vector<Arg>& indexes, const Arg& value) {
    std::vector<Arg> args = indexes;
    args.push_back(value);
    return Invoke(dispid, DISPATCH_PROPERTYPUT, args);
}

void AclControlTest::Load(const std::string& ntPath, bool isDir) {
    const Outcome o =
        Invoke(dispidSetPathName, DISPATCH_METHOD, {Arg::Text(ntPath), Arg::Bool(isDir)});
    // ASSERT returns from this helper only, so the calling test goes on after a failed load unless
    // it checks for that itself.
    ASSERT_EQ(o.hr, S_OK) << ntPath << ": " << o.description;
    EXPECT_EQ(o.vt, VT_I4);
    EXPECT_EQ(o.number, 0);
}

SHORT AclControlTest::Count() {
    const Outcome o = Invoke(dispidCount, DISPATCH_PROPERTYGET, {});
    EXPECT_EQ(o.hr, S_OK);
    EXPECT_EQ(o.vt, VT_I2);
    return static_cast<SHORT>(o.number);
}

// Takes a snapshot with three calls per index, so a later change to the control does not alter a
// list already returned.
std::vector<Entry> AclControlTest::Entries() {
    std::vector<Entry> entries;
    const SHORT count = Count();
    for (SHORT i = 0; i < count; ++i) {
        const Outcome name = Invoke(dispidNames, DISPATCH_PROPERTYGET, {Arg::Short(i)});
        const Outcome rights = Invoke(dispidRights, DISPATCH_PROPERTYGET, {Arg::Short(i)});
        const Outcome details = Invoke(dispidDetails, DISPATCH_PROPERTYGET, {Arg::Short(i)});
        EXPECT_EQ(name.hr, S_OK);
        EXPECT_EQ(rights.hr, S_OK);
        EXPECT_EQ(details.hr, S_OK);
        entries.push_back(Entry{name.text, rights.number, details.text});
    }
    return entries;
}

void AclControlTest::SetRights(SHORT index, LONG value) {
    const Outcome o = Put(dispidRights, {Arg::Short(index)}, Arg::Long(value));
    ASSERT_EQ(o.hr, S_OK) << o.description;
}

void AclControlTest::AddItem(const std::string& name, LONG rights) {
    const Outcome o = Invoke(dispidAddItem, DISPATCH_METHOD, {Arg::Text(name), Arg::Long(rights)});
    ASSERT_EQ(o.hr, S_OK) << name << ": " << o.description;
    EXPECT_EQ(o.vt, VT_I2);
    EXPECT_EQ(o.number, 0);
}

void AclControlTest::DeleteItem(SHORT index) {
    const Outcome o = Invoke(dispidDeleteItem, DISPATCH_METHOD, {Arg::Short(index)});
    ASSERT_EQ(o.hr, S_OK) << o.description;
    EXPECT_EQ(o.number, 0);
}

// Names are compared as the control reports them, so a local account needs its computer's name in
// front, as in pc_ + "\\alice". The first match wins. When nothing matches the failure is recorded
// and -1 is returned, an index the control refuses.
SHORT AclControlTest::IndexOf(const std::string& name) {
    const std::vector<Entry> entries = Entries();
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].name == name) return static_cast<SHORT>(i);
    ADD_FAILURE() << "no entry " << name;
    return -1;
}

}  // namespace acltest
