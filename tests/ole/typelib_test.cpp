// Type libraries read from a module and registered in HKCR as NT lays them out.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "probe_host.h"
#include "win/registry.h"

namespace {

// Loads the type library out of the probe module, reads it through ITypeLib and ITypeInfo, then
// registers and unregisters it while inspecting the keys under HKEY_CLASSES_ROOT. The fixture
// gives each test a temporary machine and a freshly loaded library, and the helpers reduce a key
// to a string or a yes or no. Registration has to come before lookup and removal, because both
// work from what it wrote.
std::u16string Wide(const std::string& s) { return winplat::Utf8ToUtf16(s); }

// The default value (or the named one) of a key under HKCR; "<missing>" when absent.
std::string Value(const std::string& key, const char* name = nullptr) {
    HKEY k = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
        return "<missing>";
    char buf[1024];
    DWORD size = sizeof buf, type = 0;
    LSTATUS st = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(k);
    if (st != ERROR_SUCCESS) return "<missing>";
    // The size of a string value counts its terminator, which is dropped here; a size of 0 gives
    // an empty string instead of wrapping below zero.
    return std::string(buf, size ? size - 1 : 0);
}

// Looks at the key alone, so a key without a default value still counts, whereas Value() would
// report it as missing.
bool Exists(const std::string& key) {
    HKEY k = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
        return false;
    RegCloseKey(k);
    return true;
}

// Registered paths are compared as text, so links and relative parts are resolved first; a path
// that cannot be resolved is used as given.
std::string RealPath(const char* p) {
    char buf[4096];
    return realpath(p, buf) ? buf : p;
}

const std::string kLib = "TypeLib\\" + winplat::guid_to_string(kProbeLibId);
const std::string kDispatchKey = "Interface\\" + winplat::guid_to_string(kProbeDispatchIID);
const std::string kEventsKey = "Interface\\" + winplat::guid_to_string(kProbeEventsIID);

class TypeLibTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::u16string path = Wide(RealPath(PROBE_MODULE));
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use lib
        // without checking it.
        ASSERT_EQ(LoadTypeLib(path.c_str(), lib.put()), S_OK);
    }
    // Declared before lib and therefore destroyed after it, so the library is released while the
    // machine still exists.
    TempMachine machine;
    winplat::ComRef<ITypeLib> lib;
};

TEST_F(TypeLibTest, TheModulesLibraryIsRead) {
    TLIBATTR* attr = nullptr;
    ASSERT_EQ(lib->GetLibAttr(&attr), S_OK);
    EXPECT_EQ(attr->guid, kProbeLibId);
    EXPECT_EQ(attr->wMajorVerNum, 1);
    EXPECT_EQ(attr->wMinorVerNum, 0);
    EXPECT_EQ(attr->lcid, 0x409u);
    EXPECT_EQ(attr->wLibFlags, LIBFLAG_FCONTROL);
    // The attribute block belongs to the library and goes back through the matching release call,
    // as do the TYPEATTR and FUNCDESC below.
    lib->ReleaseTLibAttr(attr);
    winplat::OleStr name, doc, help;
    // Index -1 asks for the library itself instead of one of its types. The null pointer leaves
    // out the help context.
    ASSERT_EQ(lib->GetDocumentation(-1, name.put(), doc.put(), nullptr, help.put()), S_OK);
    EXPECT_EQ(name.utf8(), "ProbeLib");
    EXPECT_EQ(doc.utf8(), "Probe ActiveX Control module");
    EXPECT_EQ(help.utf8(), "Probe.hlp");
    EXPECT_EQ(lib->GetTypeInfoCount(), 3u);

    // The coclass leads to its default interface and its event source.
    winplat::ComRef<ITypeInfo> coclass, dispatch;
    ASSERT_EQ(lib->GetTypeInfoOfGuid(kProbeClsid, coclass.put()), S_OK);
    HREFTYPE ref = 0;
    // Implementation 0 is the default interface and 1 the event source. This call yields only a
    // reference handle, which GetRefTypeInfo resolves into type information.
    ASSERT_EQ(coclass->GetRefTypeOfImplType(0, &ref), S_OK);
    ASSERT_EQ(coclass->GetRefTypeInfo(ref, dispatch.put()), S_OK);
    TYPEATTR* ta = nullptr;
    ASSERT_EQ(dispatch->GetTypeAttr(&ta), S_OK);
    EXPECT_EQ(ta->guid, kProbeDispatchIID);
    dispatch->ReleaseTypeAttr(ta);
    INT flags = 0;
    ASSERT_EQ(coclass->GetImplTypeFlags(1, &flags), S_OK);
    EXPECT_EQ(flags, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE);

    // Member descriptions: a put whose value has no name, and names resolved to ids.
    FUNCDESC* fd = nullptr;
    ASSERT_EQ(dispatch->GetFuncDesc(1, &fd), S_OK);
    EXPECT_EQ(fd->invkind, INVOKE_PROPERTYPUT);
    // The count includes the value being assigned: one argument plus the new value makes 2, so the
    // value is described at index 1.
    EXPECT_EQ(fd->cParams, 2);
    EXPECT_EQ(fd->lprgelemdescParam[1].tdesc.vt, VT_I4);
    dispatch->ReleaseFuncDesc(fd);
    winplat::OleStr flag(std::string_view{"FLAG"}), text(std::string_view{"flag"});
    LPOLESTR names[] = {flag.get(), text.get()};
    MEMBERID ids[2];
    // The first name is the member and the rest are its parameters. "FLAG" matches regardless of
    // case and gives the member id, while "flag" gives 1, a parameter position counted from 0.
    ASSERT_EQ(dispatch->GetIDsOfNames(names, 2, ids), S_OK);
    EXPECT_EQ(ids[0], kProbeFlag);
    EXPECT_EQ(ids[1], 1);
    EXPECT_EQ(lib->GetTypeInfoOfGuid(kProbePageClsid, coclass.put()), TYPE_E_ELEMENTNOTFOUND);
}

TEST_F(TypeLibTest, FilesWithoutALibraryAreRefused) {
    std::string text = machine.root() + "/notes.txt";
    std::ofstream(text) << "not a module";
    // The three different causes must all end in the same error code and leave the output
    // reference empty.
    const std::string paths[] = {text, WINPLAT_MODULE, machine.root() + "/missing.ocx"};
    for (const std::string& p : paths) {
        SCOPED_TRACE(p);
        winplat::ComRef<ITypeLib> other;
        std::u16string w = Wide(p);
        EXPECT_EQ(LoadTypeLib(w.c_str(), other.put()), TYPE_E_CANTLOADLIBRARY);
        EXPECT_FALSE(other);
    }
}

TEST_F(TypeLibTest, RegistrationWritesTheKeysAsNtDoes) {
    std::string path = RealPath(PROBE_MODULE);
    std::u16string wide = Wide(path), help = u"/opt/help";
    ASSERT_EQ(RegisterTypeLib(lib.get(), wide.c_str(), help.c_str()), S_OK);
    const std::string dispatch_proxy = winplat::guid_to_string(CLSID_PSDispatch);
    // The locale appears in the key path as hexadecimal without a prefix, so 0x409 becomes 409.
    // FLAGS holds the LIBFLAG_FCONTROL bit as the text "2".
    const std::map<std::string, std::string> expected = {
        {kLib + "\\1.0", "Probe ActiveX Control module"},
        {kLib + "\\1.0\\FLAGS", "2"},
        {kLib + "\\1.0\\HELPDIR", "/opt/help"},
        {kLib + "\\1.0\\409\\win32", path},
        {kDispatchKey, "_DProbe"},
        {kDispatchKey + "\\ProxyStubClsid", dispatch_proxy},
        {kDispatchKey + "\\ProxyStubClsid32", dispatch_proxy},
        {kDispatchKey + "\\TypeLib", winplat::guid_to_string(kProbeLibId)},
        {kEventsKey, "_DProbeEvents"},
    };
    for (const auto& [key, value] : expected) EXPECT_EQ(Value(key), value) << key;
    EXPECT_EQ(Value(kDispatchKey + "\\TypeLib", "Version"), "1.0");
    // The coclass is no interface.
    EXPECT_FALSE(Exists("Interface\\" + winplat::guid_to_string(kProbeClsid)));

    // The path comes back as a BSTR that the caller owns and has to free.
    BSTR found = nullptr;
    ASSERT_EQ(QueryPathOfRegTypeLib(kProbeLibId, 1, 0, 0x409, &found), S_OK);
    EXPECT_EQ(winplat::utf8_from_bstr(found), path);
    SysFreeString(found);
}

TEST_F(TypeLibTest, RegisteredLibraryIsFoundByVersionAndLocale) {
    std::u16string wide = Wide(RealPath(PROBE_MODULE));
    winplat::ComRef<ITypeLib> found;
    // Fails before registration, which shows that the later successes come from the keys and not
    // from the library already loaded in lib.
    EXPECT_EQ(LoadRegTypeLib(kProbeLibId, 1, 0, 0x409, found.put()), TYPE_E_LIBNOTREGISTERED);
    ASSERT_EQ(RegisterTypeLib(lib.get(), wide.c_str(), nullptr), S_OK);
    // With no help directory given, the module's own directory is written: the path up to its last
    // slash.
    EXPECT_EQ(Value(kLib + "\\1.0\\HELPDIR"), RealPath(PROBE_MODULE).substr(
                                                  0, RealPath(PROBE_MODULE).rfind('/')));
    // Only the version makes a case fail: 1.1 and 2.0 do not match the registered 1.0, while
    // locales 0x809 and 0 both reach the 0x409 entry.
    struct Case {
        WORD major, minor;
        LCID lcid;
        HRESULT hr;
    } cases[] = {
        {1, 0, 0x409, S_OK},  {1, 0, 0x809, S_OK},  // another English: falls back
        {1, 0, 0, S_OK},      {1, 1, 0x409, TYPE_E_LIBNOTREGISTERED},
        {2, 0, 0x409, TYPE_E_LIBNOTREGISTERED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor) + " " +
                     std::to_string(c.lcid));
        EXPECT_EQ(LoadRegTypeLib(kProbeLibId, c.major, c.minor, c.lcid, found.put()), c.hr);
        // The failing cases run after three successes with the same variable, so an empty
        // reference shows that the old one was dropped.
        EXPECT_EQ(static_cast<bool>(found), c.hr == S_OK);
    }
}

TEST_F(TypeLibTest, UnregisteringLeavesNoKeyBehind) {
    std::u16string wide = Wide(RealPath(PROBE_MODULE));
    ASSERT_EQ(RegisterTypeLib(lib.get(), wide.c_str(), nullptr), S_OK);
    // Another locale's registration keeps the version until it goes too.
    HKEY k = nullptr;
    std::string other = RealPath(PROBE_MODULE);
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, (kLib + "\\1.0\\0\\win32").c_str(), 0, nullptr, 0,
                              KEY_WRITE, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    // The byte count includes the terminator, as REG_SZ data requires.
    ASSERT_EQ(RegSetValueExA(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(other.c_str()),
                             static_cast<DWORD>(other.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(k);

    // A locale that was never registered changes nothing.
    EXPECT_EQ(UnRegisterTypeLib(kProbeLibId, 1, 0, 0x407, SYS_WIN32), TYPE_E_LIBNOTREGISTERED);
    EXPECT_TRUE(Exists(kLib + "\\1.0\\409\\win32"));

    // Removes the 409 branch only. Locale 0 still holds version 1.0, so the interface keys have to
    // stay.
    ASSERT_EQ(UnRegisterTypeLib(kProbeLibId, 1, 0, 0x409, SYS_WIN32), S_OK);
    EXPECT_FALSE(Exists(kLib + "\\1.0\\409"));
    EXPECT_TRUE(Exists(kLib + "\\1.0\\0\\win32"));
    EXPECT_TRUE(Exists(kDispatchKey));

    // The last locale takes the version, the library key and the interface keys with it, so a
    // repeated removal finds nothing.
    ASSERT_EQ(UnRegisterTypeLib(kProbeLibId, 1, 0, 0, SYS_WIN32), S_OK);
    EXPECT_FALSE(Exists(kLib));
    EXPECT_FALSE(Exists(kDispatchKey));
    EXPECT_FALSE(Exists(kEventsKey));
    EXPECT_EQ(UnRegisterTypeLib(kProbeLibId, 1, 0, 0, SYS_WIN32), TYPE_E_LIBNOTREGISTERED);
}

TEST_F(TypeLibTest, InterfaceKeysOfAMissingModuleAreFoundByTheirLibrary) {
    // The module moved away after registering: its interface keys still go.
    std::string copy = machine.root() + "/MOVED.OCX";
    {
        // The enclosing block closes both streams, so the copy is completely written before its
        // path is registered.
        std::ifstream in(RealPath(PROBE_MODULE), std::ios::binary);
        std::ofstream out(copy, std::ios::binary);
        out << in.rdbuf();
    }
    std::u16string wide = Wide(copy);
    // lib was read from the original module; only the path written to the registry names the copy,
    // which is why the copy can be deleted next.
    ASSERT_EQ(RegisterTypeLib(lib.get(), wide.c_str(), nullptr), S_OK);
    std::remove(copy.c_str());
    // The library can no longer be loaded to list its interfaces, so their keys have to be
    // recognised by the library id stored beneath them.
    ASSERT_EQ(UnRegisterTypeLib(kProbeLibId, 1, 0, 0x409, SYS_WIN32), S_OK);
    EXPECT_FALSE(Exists(kLib));
    EXPECT_FALSE(Exists(kDispatchKey));
    EXPECT_FALSE(Exists(kEventsKey));
}

}  // namespace
