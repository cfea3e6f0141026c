// The registry entries a control module writes through the class library's helpers, compared
// as whole trees so that a stray or missing key shows.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "mfc/registration.h"
#include "probe_host.h"
#include "win/registry.h"

namespace {

using Tree = std::map<std::string, std::string>;  // "key|value name" -> data

// Walks a key depth first into out. A key that cannot be opened returns before anything is
// recorded, so an absent tree adds nothing and compares equal to an empty Tree. An existing key
// gets an entry under its own path plus one "key|name" entry for each value; the default value has
// an empty name, so its entry ends in a bare "|".
void Collect(const std::string& key, Tree* out) {
    HKEY k = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return;
    for (DWORD i = 0;; ++i) {
        char name[256], data[1024];
        // Both lengths go in as capacities and come back as actual sizes, so they are set afresh
        // for each value.
        DWORD name_len = sizeof name, data_len = sizeof data, type = 0;
        // The size of string data counts the terminating zero, which is cut off below, while the
        // name's length does not. Any status but success ends the loop, so names and data have to
        // fit these buffers.
        if (RegEnumValueA(k, i, name, &name_len, nullptr, &type, reinterpret_cast<BYTE*>(data),
                          &data_len) != ERROR_SUCCESS)
            break;
        (*out)[key + "|" + std::string(name, name_len)] =
            std::string(data, data_len ? data_len - 1 : 0);
    }
    // Subkey names are gathered before descending, so this key can be closed first and only one
    // handle is open at a time, however deep the tree.
    std::vector<std::string> subkeys;
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD len = sizeof name;
        if (RegEnumKeyExA(k, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        subkeys.emplace_back(name, len);
    }
    RegCloseKey(k);
    (*out)[key] = "";  // the key itself, values or not
    for (const std::string& s : subkeys) Collect(key + "\\" + s, out);
}

// Resolves links and relative parts so that the path can be compared with the one the module
// writes into the registry. A path that cannot be resolved comes back unchanged.
std::string RealPath(const char* p) {
    char buf[4096];
    return realpath(p, buf) ? buf : p;
}

const std::string kCtrl = "CLSID\\" + winplat::guid_to_string(kProbeClsid);
const std::string kPage = "CLSID\\" + winplat::guid_to_string(kProbePageClsid);
const std::string kLib = "TypeLib\\" + winplat::guid_to_string(kProbeLibId);
const std::string kProgId = kProbeProgId;

// Takes every root the module may write to. Roots that do not exist contribute nothing, so a fully
// unregistered module yields Tree{}.
Tree Everything() {
    Tree t;
    for (const std::string& root : {kCtrl, kPage, kLib, kProgId,
                                    "Interface\\" + winplat::guid_to_string(kProbeDispatchIID),
                                    "Interface\\" + winplat::guid_to_string(kProbeEventsIID)})
        Collect(root, &t);
    return t;
}

// Registers nothing up front, unlike ProbeHost, so each test decides when the entries appear.
class Registration : public ::testing::Test {
protected:
    TempMachine machine;
};

TEST_F(Registration, ControlAndPageGetTheEntriesOfAnInProcessControl) {
    ASSERT_EQ(CallModuleEntry(PROBE_MODULE, "DllRegisterServer"), S_OK);
    const std::string module = RealPath(PROBE_MODULE);
    const std::string folder = module.substr(0, module.rfind('/'));
    // A key and its default value are separate entries: "Control" is listed both as a key and as
    // an empty default value, so dropping either one fails the comparison. The page has only a
    // name and a server path, with no program identifier.
    const Tree expected = {
        {kCtrl, ""},
        {kCtrl + "|", "Probe Control"},
        {kCtrl + "\\ProgID", ""},
        {kCtrl + "\\ProgID|", "Probe.ProbeCtrl.1"},
        {kCtrl + "\\InprocServer32", ""},
        {kCtrl + "\\InprocServer32|", module},
        {kCtrl + "\\InprocServer32|ThreadingModel", "Apartment"},
        {kCtrl + "\\Control", ""},
        {kCtrl + "\\Control|", ""},
        {kCtrl + "\\MiscStatus", ""},
        {kCtrl + "\\MiscStatus|", "0"},
        {kCtrl + "\\MiscStatus\\1", ""},
        {kCtrl + "\\MiscStatus\\1|", "132096"},  // 0x20400
        {kCtrl + "\\ToolboxBitmap32", ""},
        {kCtrl + "\\ToolboxBitmap32|", module + ", 1"},
        {kCtrl + "\\TypeLib", ""},
        {kCtrl + "\\TypeLib|", winplat::guid_to_string(kProbeLibId)},
        {kCtrl + "\\Version", ""},
        {kCtrl + "\\Version|", "1.0"},
        {kProgId, ""},
        {kProgId + "|", "Probe Control"},
        {kProgId + "\\CLSID", ""},
        {kProgId + "\\CLSID|", winplat::guid_to_string(kProbeClsid)},
        {kPage, ""},
        {kPage + "|", "Probe Property Page"},
        {kPage + "\\InprocServer32", ""},
        {kPage + "\\InprocServer32|", module},
        {kPage + "\\InprocServer32|ThreadingModel", "Apartment"},
    };
    Tree written;
    Collect(kCtrl, &written);
    Collect(kProgId, &written);
    Collect(kPage, &written);
    EXPECT_EQ(written, expected);

    // The type library is registered from the module itself, its help folder beside it.
    Tree lib;
    Collect(kLib, &lib);
    // A missing entry is created empty by the lookup and then differs from the expected path, so
    // absence fails the test as well.
    EXPECT_EQ(lib[kLib + "\\1.0\\409\\win32|"], module);
    EXPECT_EQ(lib[kLib + "\\1.0\\HELPDIR|"], folder);
}

TEST_F(Registration, RegisteringTwiceLeavesTheSameEntries) {
    ASSERT_EQ(CallModuleEntry(PROBE_MODULE, "DllRegisterServer"), S_OK);
    Tree once = Everything();
    ASSERT_EQ(CallModuleEntry(PROBE_MODULE, "DllRegisterServer"), S_OK);
    EXPECT_EQ(Everything(), once);
}

TEST_F(Registration, UnregisteringRemovesEveryEntry) {
    ASSERT_EQ(CallModuleEntry(PROBE_MODULE, "DllRegisterServer"), S_OK);
    ASSERT_EQ(CallModuleEntry(PROBE_MODULE, "DllUnregisterServer"), S_OK);
    // This includes the two Interface keys, which the first test does not look at.
    EXPECT_EQ(Everything(), Tree{});
    // The library is gone, so a second unregistration fails at its first step.
    EXPECT_EQ(CallModuleEntry(PROBE_MODULE, "DllUnregisterServer"), SELFREG_E_TYPELIB);
    // The failed second call must not have written anything back.
    EXPECT_EQ(Everything(), Tree{});
}

TEST_F(Registration, ClassHelpersWorkAloneAndToleratePartsAlreadyGone) {
    // A class whose program identifier key was removed by hand still unregisters cleanly.
    ASSERT_EQ(CallModuleEntry(PROBE_MODULE, "DllRegisterServer"), S_OK);
    ASSERT_EQ(RegDeleteTreeA(HKEY_CLASSES_ROOT, kProgId.c_str()), ERROR_SUCCESS);
    // The result is ignored because the key may already have gone with its tree; this line only
    // makes sure that it has.
    RegDeleteKeyA(HKEY_CLASSES_ROOT, kProgId.c_str());
    EXPECT_TRUE(AfxOleUnregisterClass(kProbeClsid, kProbeProgId));
    // The page was registered without a program identifier, hence the null.
    EXPECT_TRUE(AfxOleUnregisterClass(kProbePageClsid, nullptr));
    Tree left;
    Collect(kCtrl, &left);
    Collect(kPage, &left);
    Collect(kProgId, &left);
    EXPECT_EQ(left, Tree{});
}

TEST_F(Registration, ATypeLibraryIsRegisteredOnlyUnderItsOwnIdentifier) {
    const GUID other{0xB7A1EEEE, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};
    // The identifier differs from the one inside the module's library, so the call is refused and,
    // as the next line checks, writes no key.
    EXPECT_FALSE(AfxOleRegisterTypeLib(nullptr, other, PROBE_MODULE));
    EXPECT_EQ(Everything(), Tree{});
    // An explicit help folder takes the place of the module's own folder, which is what the first
    // test finds under HELPDIR.
    EXPECT_TRUE(AfxOleRegisterTypeLib(nullptr, kProbeLibId, PROBE_MODULE, "/srv/help"));
    Tree lib;
    Collect(kLib, &lib);
    EXPECT_EQ(lib[kLib + "\\1.0\\HELPDIR|"], "/srv/help");
    // Version 1, 0 selects the "1.0" key that was just written.
    EXPECT_TRUE(AfxOleUnregisterTypeLib(kProbeLibId, 1, 0, kProbeLcid));
    EXPECT_EQ(Everything(), Tree{});
}

}  // namespace
