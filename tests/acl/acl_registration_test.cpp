// Self-registration of ACL.OCX from a fresh process, with only the registry to go by: regsvr
// writes the same keys however often it runs, a host creates the control by its class identifier
// and uses every member by dispatch identifier, and regsvr /u takes every key away again.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "acl_fixture.h"
#include "acl_ids.h"
#include "machine/accounts.h"
#include "support/temp_machine.h"
#include "support/variants.h"
#include "win/ole.h"
#include "win/registry.h"

using namespace acltest;

namespace {

// Every key and value of a hive as sorted lines "key" and "key\[value]=type:data".
void DumpKey(HKEY key, const std::string& path, std::vector<std::string>& out) {
    // The key gets a line of its own before its values, so an empty key left behind still makes
    // two dumps differ.
    out.push_back(path);
    for (DWORD i = 0;; ++i) {
        char name[512];
        // RegEnumValueA overwrites both sizes with the lengths it found, so they are set to the
        // full buffer sizes again for each value.
        DWORD nameSize = sizeof name;
        BYTE data[4096];
        DWORD dataSize = sizeof data;
        DWORD type = 0;
        if (RegEnumValueA(key, i, name, &nameSize, nullptr, &type, data, &dataSize) !=
            ERROR_SUCCESS)
            break;
        // The data is taken by length, not up to the first zero byte, so binary values and the
        // terminators of strings are compared too.
        out.push_back(path + "\\[" + name + "]=" + std::to_string(type) + ":" +
                      std::string(reinterpret_cast<char*>(data), dataSize));
    }
    for (DWORD i = 0;; ++i) {
        char name[512];
        DWORD nameSize = sizeof name;
        if (RegEnumKeyExA(key, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        HKEY sub = nullptr;
        if (RegOpenKeyExA(key, name, 0, KEY_READ, &sub) != ERROR_SUCCESS) continue;
        // The recursion extends the path, so each line names its key in full and stays unambiguous
        // after sorting.
        DumpKey(sub, path + "\\" + name, out);
        RegCloseKey(sub);
    }
}

// Takes a snapshot of both hives that can be compared with ==. HKEY_CLASSES_ROOT is a view merged
// from the Classes keys of these two, so class registrations show up in whichever hive they were
// written to. Sorting makes the result independent of the order of enumeration.
std::vector<std::string> Registry() {
    std::vector<std::string> lines;
    DumpKey(HKEY_LOCAL_MACHINE, "HKLM", lines);
    DumpKey(HKEY_CURRENT_USER, "HKCU", lines);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Reads one value below HKEY_CLASSES_ROOT, where an empty name means the key's default value. A
// missing key and a missing value return marker texts of their own, so a test can tell both from a
// value that is present but empty.
std::string Value(const std::string& subkey, const char* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "<no key>";
    char data[1024];
    DWORD size = sizeof data;
    DWORD type = 0;
    const LSTATUS rc =
        RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) return "<no value>";
    // The stored size of a string normally counts its terminator: "Apartment" comes back as 10
    // bytes and is cut to 9. The check on size comes first so that empty data does not index
    // data[-1].
    return std::string(data, size && data[size - 1] == '\0' ? size - 1 : size);
}

const std::string kCtrl = "CLSID\\{4A9E04B8-F1E3-11D0-B4B6-00004B405107}";
const std::string kPage = "CLSID\\{4A9E04B9-F1E3-11D0-B4B6-00004B405107}";
// Kept without a key prefix, unlike the two above, because it is compared as the data of TypeLib
// values and also used as part of a key path.
const std::string kLib = "{4A9E04B5-F1E3-11D0-B4B6-00004B405107}";

// Makes one dispatch call and cleans up after it. The arguments are cleared here, so callers hand
// over fresh variants and must not keep using them. The result is initialised without being
// cleared first, so a caller that received a string must call VariantClear before passing the same
// variant again.
HRESULT Call(IDispatch* acl, DISPID id, WORD flags, std::vector<VARIANT> args, VARIANT* result) {
    EXCEPINFO excep{};
    UINT argErr = 0;
    if (result) VariantInit(result);
    const HRESULT hr = InvokeInOrder(acl, id, flags, args, result, &excep, &argErr);
    // A failing call may hand back these three strings, which the caller then owns. SysFreeString
    // accepts null, so the successful case needs no check.
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrSource);
    SysFreeString(excep.bstrHelpFile);
    for (VARIANT& v : args) VariantClear(&v);
    return hr;
}

// Walks through the whole life of a registration and compares registry snapshots taken at each
// stage: clean, registered, registered again, and unregistered. The control is created and used
// only between the second registration and the removal.
TEST(AclRegistration, RegistersCreatesServesAndUnregisters) {
    TempMachine machine;
    const std::string folder = machine.MapDrive('T');
    ASSERT_EQ(machine::AddPrinter("LaserJet", ""), machine::Status::ok);
    // A fresh machine has the shared folders of classes, as every installed system has; what
    // registration writes goes below them, and unregistration leaves them standing.
    for (const char* shared : {"CLSID", "Interface", "TypeLib"}) {
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, shared, 0, KEY_READ, &key), ERROR_SUCCESS)
            << shared;
        RegCloseKey(key);
    }
    // This snapshot is the reference for both checks after unregistration, so it has to be taken
    // before regsvr runs for the first time.
    const std::vector<std::string> clean = Registry();

    std::string output;
    ASSERT_EQ(RunTool({BRACKWELL_BIN_DIR "/regsvr", ModulePath()}, &output), 0) << output;
    const std::vector<std::string> registered = Registry();
    ASSERT_EQ(RunTool({BRACKWELL_BIN_DIR "/regsvr", ModulePath()}, &output), 0) << output;
    EXPECT_EQ(Registry(), registered) << "a second registration writes the same entries";
    // Without this check, a regsvr that wrote nothing would pass the comparison above and the ones
    // after removal.
    EXPECT_NE(registered, clean);

    EXPECT_EQ(Value(kCtrl, ""), "Acl Control");
    EXPECT_EQ(Value(kCtrl + "\\InprocServer32", ""), ModulePath());
    EXPECT_EQ(Value(kCtrl + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(Value(kCtrl + "\\ProgID", ""), "ACL.AclCtrl.2");
    // The empty string is a real expectation here: an absent key would give "<no key>" and an
    // unset default value "<no value>".
    EXPECT_EQ(Value(kCtrl + "\\Control", ""), "");
    // The number is stored as decimal text; 132241 is 0x20491, a set of OLEMISC bits. The subkey 1
    // is the content aspect to which they apply.
    EXPECT_EQ(Value(kCtrl + "\\MiscStatus\\1", ""), "132241");
    EXPECT_EQ(Value(kCtrl + "\\ToolboxBitmap32", ""), ModulePath() + ", 1");
    EXPECT_EQ(Value(kCtrl + "\\TypeLib", ""), kLib);
    EXPECT_EQ(Value(kCtrl + "\\Version", ""), "1.0");
    EXPECT_EQ(Value(kCtrl + "\\Insertable", ""), "<no key>");
    EXPECT_EQ(Value("ACL.AclCtrl.2", ""), "Acl Control");
    EXPECT_EQ(Value("ACL.AclCtrl.2\\CLSID", ""), "{4A9E04B8-F1E3-11D0-B4B6-00004B405107}");
    EXPECT_EQ(Value(kPage, ""), "Acl Property Page");
    EXPECT_EQ(Value(kPage + "\\InprocServer32", ""), ModulePath());
    EXPECT_EQ(Value("ACL.AclPropPage.1", ""), "<no key>");
    EXPECT_EQ(Value("TypeLib\\" + kLib + "\\1.0", ""), "Acl ActiveX Control module");
    // The 409 in the path is the locale in hexadecimal, the same 0x409 that the library's
    // attributes give as lcid.
    EXPECT_EQ(Value("TypeLib\\" + kLib + "\\1.0\\409\\win32", ""), ModulePath());
    for (const auto& [iid, name] :
         {std::pair{DIID__DAcl, "_DAcl"}, std::pair{DIID__DAclEvents, "_DAclEvents"}}) {
        const std::string key = "Interface\\" + winplat::guid_to_string(iid);
        EXPECT_EQ(Value(key, ""), name);
        EXPECT_EQ(Value(key + "\\TypeLib", ""), kLib);
        EXPECT_EQ(Value(key + "\\TypeLib", "Version"), "1.0");
    }

    {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        winplat::ComRef<IDispatch> acl;
        // COM finds the module through the InprocServer32 value checked above, so this call fails
        // if the registration cannot actually be used.
        ASSERT_EQ(CoCreateInstance(CLSID_Acl, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                   acl.put_void()),
                  S_OK);
        ASSERT_TRUE(acl);

        // Names resolve from the control itself; type information comes from the registry.
        winplat::OleStr name{std::string_view("SetPathName")};
        LPOLESTR names[] = {name.get()};
        DISPID id = 0;
        EXPECT_EQ(acl->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
        EXPECT_EQ(id, dispidSetPathName);
        UINT infos = 0;
        EXPECT_EQ(acl->GetTypeInfoCount(&infos), S_OK);
        EXPECT_EQ(infos, 1u);
        winplat::ComRef<ITypeInfo> info;
        EXPECT_EQ(acl->GetTypeInfo(0, 0x409, info.put()), S_OK);

        VARIANT r;
        EXPECT_EQ(Call(acl.get(), dispidCount, DISPATCH_PROPERTYGET, {}, &r), S_OK);
        EXPECT_EQ(r.vt, VT_I2);
        EXPECT_EQ(r.iVal, 0);
        EXPECT_EQ(
            Call(acl.get(), dispidSetPathName, DISPATCH_METHOD, {Text("T:\\"), Bool(true)}, &r),
            S_OK);
        EXPECT_EQ(r.vt, VT_I4);
        EXPECT_EQ(Call(acl.get(), dispidAddItem, DISPATCH_METHOD,
                       {Text("BUILTIN\\Administrators"), I4(0x00050005)}, &r),
                  S_OK);
        EXPECT_EQ(r.vt, VT_I2);
        EXPECT_EQ(Call(acl.get(), dispidCount, DISPATCH_PROPERTYGET, {}, &r), S_OK);
        // One entry comes from the root's own list and one from the add. Administrators is
        // therefore at index 1, which the calls below rely on.
        EXPECT_EQ(r.iVal, 2);
        EXPECT_EQ(Call(acl.get(), dispidNames, DISPATCH_PROPERTYGET, {I2(1)}, &r), S_OK);
        ASSERT_EQ(r.vt, VT_BSTR);
        EXPECT_EQ(winplat::utf8_from_bstr(r.bstrVal), "BUILTIN\\Administrators");
        VariantClear(&r);
        // A property put takes the index first and the new value last, and it returns nothing,
        // hence the null result.
        EXPECT_EQ(
            Call(acl.get(), dispidRights, DISPATCH_PROPERTYPUT, {I2(1), I4(0x00400040)}, nullptr),
            S_OK);
        EXPECT_EQ(Call(acl.get(), dispidRights, DISPATCH_PROPERTYGET, {I2(1)}, &r), S_OK);
        EXPECT_EQ(r.vt, VT_I4);
        EXPECT_EQ(r.lVal, 0x00400040);
        EXPECT_EQ(Call(acl.get(), dispidDetails, DISPATCH_PROPERTYGET, {I2(1)}, &r), S_OK);
        ASSERT_EQ(r.vt, VT_BSTR);
        // The high word of 0x00400040 and the low word each hold 0x0040, full control, and the
        // text names one part for each.
        EXPECT_EQ(winplat::utf8_from_bstr(r.bstrVal), "Full Control(All) (All)");
        VariantClear(&r);
        EXPECT_EQ(Call(acl.get(), dispidDeleteItem, DISPATCH_METHOD, {I2(1)}, &r), S_OK);
        EXPECT_EQ(r.vt, VT_I2);
        EXPECT_EQ(Call(acl.get(), dispidCount, DISPATCH_PROPERTYGET, {}, &r), S_OK);
        EXPECT_EQ(r.iVal, 1);
        EXPECT_EQ(Call(acl.get(), dispidSetPrinterName, DISPATCH_METHOD, {Text("LaserJet")}, &r),
                  S_OK);
        EXPECT_EQ(r.vt, VT_I4);
        EXPECT_EQ(Call(acl.get(), dispidCount, DISPATCH_PROPERTYGET, {}, &r), S_OK);
        // The printer's two default entries replace the one left from the directory; had they been
        // added to it, the count would be 3.
        EXPECT_EQ(r.iVal, 2);
        // The control has to be released while COM is still initialised, since CoUninitialize may
        // unload the module that holds its code.
        acl.reset();
        CoUninitialize();
    }

    ASSERT_EQ(RunTool({BRACKWELL_BIN_DIR "/regsvr", "/u", ModulePath()}, &output), 0) << output;
    // Equality with the first snapshot covers both directions: no key of the control is left over,
    // and none of the shared folders was removed along with them.
    EXPECT_EQ(Registry(), clean) << "unregistration removes every key registration wrote";
    // Nothing is left to remove: the first step, the type library, fails and says so.
    EXPECT_EQ(RunTool({BRACKWELL_BIN_DIR "/regsvr", "/u", ModulePath()}, &output), 1);
    // 0x80040200 is SELFREG_E_TYPELIB, the standard code for a type library that could not be
    // registered or unregistered.
    EXPECT_NE(output.find("returned 0x80040200"), std::string::npos) << output;
    EXPECT_EQ(Registry(), clean);

    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    winplat::ComRef<IDispatch> again;
    // With the class key gone, COM can no longer map the identifier to a module, even though the
    // file itself is still there.
    EXPECT_EQ(
        CoCreateInstance(CLSID_Acl, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, again.put_void()),
        REGDB_E_CLASSNOTREG);
    CoUninitialize();
}

// Reads the type library straight from the module file; regsvr is not run on this machine. The
// expected identifiers, names, flags and signatures are what existing clients bind to, so a
// difference here means a changed interface.
TEST(AclRegistration, TheTypeLibraryDescribesTheInterface) {
    TempMachine machine;
    winplat::ComRef<ITypeLib> lib;
    const std::u16string path = winplat::Utf8ToUtf16(ModulePath());
    ASSERT_EQ(LoadTypeLib(path.c_str(), lib.put()), S_OK);
    TLIBATTR* attr = nullptr;
    ASSERT_EQ(lib->GetLibAttr(&attr), S_OK);
    EXPECT_EQ(attr->guid, LIBID_ACLLib);
    EXPECT_EQ(attr->wMajorVerNum, 1);
    EXPECT_EQ(attr->wMinorVerNum, 0);
    EXPECT_EQ(attr->lcid, 0x409u);
    EXPECT_TRUE(attr->wLibFlags & LIBFLAG_FCONTROL);
    // Attribute structures belong to the object that handed them out and go back to that same
    // object, whereas the strings below are freed by the caller.
    lib->ReleaseTLibAttr(attr);
    BSTR name = nullptr, doc = nullptr, help = nullptr;
    // The index -1 asks for the documentation of the library itself rather than of one of its
    // types.
    ASSERT_EQ(lib->GetDocumentation(-1, &name, &doc, nullptr, &help), S_OK);
    EXPECT_EQ(winplat::utf8_from_bstr(name), "ACLLib");
    EXPECT_EQ(winplat::utf8_from_bstr(doc), "Acl ActiveX Control module");
    EXPECT_EQ(winplat::utf8_from_bstr(help), "Acl.hlp");
    SysFreeString(name);
    SysFreeString(doc);
    SysFreeString(help);
    ASSERT_EQ(lib->GetTypeInfoCount(), 3u);

    winplat::ComRef<ITypeInfo> dacl;
    ASSERT_EQ(lib->GetTypeInfoOfGuid(DIID__DAcl, dacl.put()), S_OK);
    TYPEATTR* type = nullptr;
    ASSERT_EQ(dacl->GetTypeAttr(&type), S_OK);
    EXPECT_EQ(type->typekind, TKIND_DISPATCH);
    EXPECT_TRUE(type->wTypeFlags & TYPEFLAG_FHIDDEN);
    // Seven of the eight names below are functions or indexed properties, and Rights counts twice,
    // once for get and once for put, which makes 8. Count is the single variable.
    EXPECT_EQ(type->cFuncs, 8);
    EXPECT_EQ(type->cVars, 1);
    dacl->ReleaseTypeAttr(type);
    const std::pair<const char*, DISPID> members[] = {
        {"Count", 1},          {"AddItem", 2}, {"DeleteItem", 3}, {"SetPathName", 4},
        {"SetPrinterName", 5}, {"Rights", 6},  {"Names", 7},      {"Details", 8}};
    for (const auto& [member, dispid] : members) {
        SCOPED_TRACE(member);
        winplat::OleStr text{std::string_view(member)};
        LPOLESTR names[] = {text.get()};
        MEMBERID id = 0;
        EXPECT_EQ(dacl->GetIDsOfNames(names, 1, &id), S_OK);
        EXPECT_EQ(id, dispid);
    }
    BSTR params[3] = {};
    UINT count = 0;
    ASSERT_EQ(dacl->GetNames(dispidSetPathName, params, 3, &count), S_OK);
    // GetNames puts the method's own name first, so two parameters give three names and the
    // parameters start at index 1.
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(winplat::utf8_from_bstr(params[1]), "pathName");
    EXPECT_EQ(winplat::utf8_from_bstr(params[2]), "IsDir");
    for (UINT i = 0; i < count; ++i) SysFreeString(params[i]);

    // Each type with its name, help string, kind, flags and member counts.
    struct TypeCase {
        GUID guid;
        const char* name;
        const char* doc;
        TYPEKIND kind;
        WORD flags;
        WORD funcs;
        WORD vars;
    } types[] = {
        {DIID__DAcl, "_DAcl", "Dispatch interface for Acl Control", TKIND_DISPATCH,
         TYPEFLAG_FHIDDEN, 8, 1},
        {DIID__DAclEvents, "_DAclEvents", "Event interface for Acl Control", TKIND_DISPATCH, 0, 0,
         0},
        {CLSID_Acl, "Acl", "Acl Control", TKIND_COCLASS, TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL, 0,
         0},
    };
    for (const TypeCase& t : types) {
        SCOPED_TRACE(t.name);
        winplat::ComRef<ITypeInfo> info;
        ASSERT_EQ(lib->GetTypeInfoOfGuid(t.guid, info.put()), S_OK);
        BSTR typeName = nullptr, typeDoc = nullptr;
        ASSERT_EQ(info->GetDocumentation(MEMBERID_NIL, &typeName, &typeDoc, nullptr, nullptr),
                  S_OK);
        EXPECT_EQ(winplat::utf8_from_bstr(typeName), t.name);
        EXPECT_EQ(winplat::utf8_from_bstr(typeDoc), t.doc);
        SysFreeString(typeName);
        SysFreeString(typeDoc);
        ASSERT_EQ(info->GetTypeAttr(&type), S_OK);
        EXPECT_EQ(type->typekind, t.kind);
        EXPECT_EQ(type->wTypeFlags, t.flags);
        EXPECT_EQ(type->cFuncs, t.funcs);
        EXPECT_EQ(type->cVars, t.vars);
        // The pointer in type is reused by the next round and by the coclass check further down,
        // so each attribute structure is released before it is overwritten.
        info->ReleaseTypeAttr(type);
    }

    // The members of _DAcl in library order, with their parameters; the value of the Rights put
    // has no name.
    struct FuncCase {
        const char* name;
        MEMBERID memid;
        INVOKEKIND kind;
        VARTYPE result;
        // Type and name of each parameter in declared order. The null name of the put is never
        // compared, because the loop skips the name check for puts.
        std::vector<std::pair<VARTYPE, const char*>> params;
    } funcs[] = {
        {"Rights", 6, INVOKE_PROPERTYGET, VT_I4, {{VT_I2, "index"}}},
        {"Rights", 6, INVOKE_PROPERTYPUT, VT_VOID, {{VT_I2, "index"}, {VT_I4, nullptr}}},
        {"AddItem", 2, INVOKE_FUNC, VT_I2, {{VT_BSTR, "name"}, {VT_I4, "Rights"}}},
        {"DeleteItem", 3, INVOKE_FUNC, VT_I2, {{VT_I2, "index"}}},
        {"Names", 7, INVOKE_PROPERTYGET, VT_BSTR, {{VT_I2, "index"}}},
        {"SetPathName", 4, INVOKE_FUNC, VT_I4, {{VT_BSTR, "pathName"}, {VT_BOOL, "IsDir"}}},
        {"Details", 8, INVOKE_PROPERTYGET, VT_BSTR, {{VT_I2, "index"}}},
        {"SetPrinterName", 5, INVOKE_FUNC, VT_I4, {{VT_BSTR, "name"}}},
    };
    // The index selects both the table row and the function in the library, so the rows must stay
    // in library order.
    for (UINT i = 0; i < std::size(funcs); ++i) {
        const FuncCase& f = funcs[i];
        SCOPED_TRACE(testing::Message() << "function " << i << " " << f.name);
        FUNCDESC* desc = nullptr;
        ASSERT_EQ(dacl->GetFuncDesc(i, &desc), S_OK);
        EXPECT_EQ(desc->memid, f.memid);
        EXPECT_EQ(desc->invkind, f.kind);
        EXPECT_EQ(desc->elemdescFunc.tdesc.vt, f.result);
        // This has to stop the test on a mismatch, because the loop below indexes the descriptor's
        // parameter array by the size of the expected list.
        ASSERT_EQ(desc->cParams, static_cast<SHORT>(f.params.size()));
        for (std::size_t k = 0; k < f.params.size(); ++k)
            EXPECT_EQ(desc->lprgelemdescParam[k].tdesc.vt, f.params[k].first) << "parameter " << k;
        // Released before the continue below, so the put does not leak its descriptor.
        dacl->ReleaseFuncDesc(desc);
        if (f.kind == INVOKE_PROPERTYPUT) continue;  // GetNames answers for the get
        BSTR names[4] = {};
        UINT count = 0;
        ASSERT_EQ(dacl->GetNames(f.memid, names, 4, &count), S_OK);
        ASSERT_EQ(count, 1 + f.params.size());
        EXPECT_EQ(winplat::utf8_from_bstr(names[0]), f.name);
        for (std::size_t k = 0; k < f.params.size(); ++k)
            EXPECT_EQ(winplat::utf8_from_bstr(names[k + 1]), f.params[k].second);
        for (UINT k = 0; k < count; ++k) SysFreeString(names[k]);
    }
    // Count is declared as a property without parameters, so it is described by a VARDESC and does
    // not appear among the functions above.
    VARDESC* countVar = nullptr;
    ASSERT_EQ(dacl->GetVarDesc(0, &countVar), S_OK);
    EXPECT_EQ(countVar->memid, dispidCount);
    EXPECT_EQ(countVar->elemdescVar.tdesc.vt, VT_I2);
    dacl->ReleaseVarDesc(countVar);

    winplat::ComRef<ITypeInfo> coclass;
    ASSERT_EQ(lib->GetTypeInfoOfGuid(CLSID_Acl, coclass.put()), S_OK);
    ASSERT_EQ(coclass->GetTypeAttr(&type), S_OK);
    EXPECT_EQ(type->typekind, TKIND_COCLASS);
    EXPECT_EQ(type->cImplTypes, 2);
    coclass->ReleaseTypeAttr(type);
    INT flags = 0;
    EXPECT_EQ(coclass->GetImplTypeFlags(1, &flags), S_OK);
    // The source flag marks an interface that the control calls and its host implements, here as
    // the default one for events.
    EXPECT_EQ(flags, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE);
}

// Adds nothing to the fixture; the separate name puts the test in a suite of its own.
class AclServesWithoutTheRegistry : public AclControlTest {};

TEST_F(AclServesWithoutTheRegistry, NamesAndCallsNeedNoRegistryButTypeInformationDoes) {
    winplat::ComRef<ITypeInfo> info;
    // Success while the library is registered is the baseline that ties the failure at the end to
    // the removal.
    ASSERT_EQ(acl_->GetTypeInfo(0, 0x409, info.put()), S_OK);
    info.reset();
    // A control that lives while its module is unregistered keeps answering by name and by
    // dispatch identifier; only type information follows the registry.
    std::string output;
    // The removal runs in another process, so the module and the control loaded in this one stay
    // alive.
    ASSERT_EQ(RunTool({BRACKWELL_BIN_DIR "/regsvr", "/u", "/s", ModulePath()}, &output), 0)
        << output;
    winplat::OleStr name{std::string_view("Count")};
    LPOLESTR names[] = {name.get()};
    DISPID id = 0;
    EXPECT_EQ(acl_->GetIDsOfNames(IID_NULL, names, 1, 0x409, &id), S_OK);
    EXPECT_EQ(id, dispidCount);
    Load(MakeFile("still.txt"), false);
    // Calls that reach a real file still work: the new file has no list written by the test, so
    // any entry must come from what it inherits.
    EXPECT_GT(Count(), 0);
    EXPECT_EQ(acl_->GetTypeInfo(0, 0x409, info.put()), TYPE_E_LIBNOTREGISTERED);
}

}  // namespace
