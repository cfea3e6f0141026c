// Type-library registration in HKCR, laid out as NT lays it out:
//   TypeLib\{libid}\<major>.<minor>            = the library's help string (else its name)
//   TypeLib\{libid}\<major>.<minor>\FLAGS       = library flags, decimal
//   TypeLib\{libid}\<major>.<minor>\HELPDIR     = help folder
//   TypeLib\{libid}\<major>.<minor>\<lcid>\win32 = the module's file
//   Interface\{iid}                             = interface name, for each dispatch interface
//   Interface\{iid}\ProxyStubClsid[32]          = the dispatch proxy class
//   Interface\{iid}\TypeLib                     = {libid}, value Version = <major>.<minor>
// Version and locale are hex, as NT writes them.
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "ole_registry.h"
#include "win/ole_ptr.h"
#include "win/oleauto.h"

namespace reg = winplat::com_registry;

namespace {

// The proxy class NT registers for interfaces that are described only by a type library.
constexpr CLSID kPSOAInterface{0x00020424, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// Lowercase, with no prefix or padding: 1033 gives "409" and 10 gives "a". The buffer has ample
// room for the 8 digits of a 32-bit value.
std::string hex(unsigned v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%x", v);
    return buf;
}

// Both halves are hex, so major 1 with minor 16 becomes "1.10".
std::string version_text(WORD major, WORD minor) { return hex(major) + "." + hex(minor); }

std::string lib_key(REFGUID libid) { return "TypeLib\\" + winplat::guid_to_string(libid); }

const char* platform_name(SYSKIND syskind) {
    switch (syskind) {
    case SYS_WIN16: return "win16";
    case SYS_WIN64: return "win64";
    case SYS_MAC: return "mac";
    default: return "win32";
    }
}

bool parse_version(const std::string& text, unsigned* major, unsigned* minor) {
    char tail;
    // The extra %c catches trailing text. "1.a" converts two items and passes; "1.0x" converts
    // three and "1" only one, so both are refused.
    return std::sscanf(text.c_str(), "%x.%x%c", major, minor, &tail) == 2;
}

bool is_locale_key(const std::string& name) {
    // A locale is a 32-bit number, so it has at most 8 hex digits. The digit test keeps out the
    // keys beside the locales: FLAGS fails at its L and HELPDIR at its H.
    if (name.empty() || name.size() > 8) return false;
    for (char c : name)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// The registered version key that LoadRegTypeLib takes: same major, highest minor >= asked.
bool find_version(REFGUID libid, WORD major, WORD minor, std::string* key) {
    bool found = false;
    unsigned best = 0;
    std::string base = lib_key(libid);
    for (const std::string& name : reg::subkeys(HKEY_CLASSES_ROOT, base)) {
        unsigned ma, mi;
        if (!parse_version(name, &ma, &mi) || ma != major || mi < minor) continue;
        // Minors compare as numbers, not as text. Asked for 1.2 with 1.1, 1.3, 1.10 and 2.0
        // present, the loop skips 1.1 and 2.0, and 1.10 (minor 16) beats 1.3. The key keeps the
        // name as listed, because rebuilding it from the numbers would lose leading zeros.
        if (!found || mi > best) {
            best = mi;
            found = true;
            *key = base + "\\" + name;
        }
    }
    return found;
}

HRESULT registered_path(REFGUID libid, WORD major, WORD minor, LCID lcid, std::string* path) {
    std::string version;
    if (!find_version(libid, major, minor, &version)) return TYPE_E_LIBNOTREGISTERED;
    // Tried from the most specific to the least: the exact locale, its primary language, the
    // neutral locale, then whichever locales are registered. For 0x409 the first three are "409",
    // "9" and "0". A locale that appears twice costs only a repeated lookup.
    std::vector<std::string> tries = {hex(lcid), hex(lcid & 0x3FF), "0"};
    for (const std::string& name : reg::subkeys(HKEY_CLASSES_ROOT, version))
        if (is_locale_key(name)) tries.push_back(name);
    for (const std::string& locale : tries)
        if (reg::read_string(HKEY_CLASSES_ROOT, version + "\\" + locale + "\\win32", nullptr,
                             path))
            return S_OK;
    return TYPE_E_LIBNOTREGISTERED;
}

// Decides which types get a key under Interface. A dispatch interface does whatever its flags; a
// plain interface needs at least one of the two flags. Registration and removal both use this
// test, so they agree on the set of interfaces.
bool described_interface(const TYPEATTR& attr) {
    return attr.typekind == TKIND_DISPATCH ||
           (attr.typekind == TKIND_INTERFACE &&
            (attr.wTypeFlags & (TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDUAL)));
}

// The interfaces of lib that registration writes under HKCR\Interface.
std::vector<GUID> registered_interfaces(ITypeLib* lib) {
    std::vector<GUID> out;
    for (UINT i = 0; i < lib->GetTypeInfoCount(); ++i) {
        winplat::ComRef<ITypeInfo> info;
        if (FAILED(lib->GetTypeInfo(i, info.put()))) continue;
        TYPEATTR* attr = nullptr;
        if (FAILED(info->GetTypeAttr(&attr))) continue;
        if (described_interface(*attr)) out.push_back(attr->guid);
        info->ReleaseTypeAttr(attr);
    }
    return out;
}

std::string folder_of(const std::string& path) {
    std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos) return ".";
    // Keeps the slash of the root: "/a.so" gives "/", while "/lib/a.so" gives "/lib".
    if (slash == 0) return path.substr(0, 1);
    return path.substr(0, slash);
}

}  // namespace

WINPLAT_EXTERN_C WINPLAT_API HRESULT WINAPI QueryPathOfRegTypeLib(REFGUID libid, WORD major,
                                                                  WORD minor, LCID lcid,
                                                                  BSTR* path) {
    if (!path) return E_INVALIDARG;
    *path = nullptr;
    std::string text;
    HRESULT hr = registered_path(libid, major, minor, lcid, &text);
    if (FAILED(hr)) return hr;
    *path = winplat::bstr_from_utf8(text);
    return *path ? S_OK : E_OUTOFMEMORY;
}

WINPLAT_EXTERN_C WINPLAT_API HRESULT WINAPI LoadRegTypeLib(REFGUID libid, WORD major, WORD minor,
                                                           LCID lcid, ITypeLib** lib) {
    if (!lib) return E_INVALIDARG;
    *lib = nullptr;
    std::string path;
    HRESULT hr = registered_path(libid, major, minor, lcid, &path);
    if (FAILED(hr)) return hr;
    std::u16string wide = winplat::Utf8ToUtf16(path);
    // The registry supplies only the path. If the file is registered but cannot be loaded, the
    // caller sees LoadTypeLib's own error, not TYPE_E_LIBNOTREGISTERED.
    return LoadTypeLib(wide.c_str(), lib);
}

WINPLAT_EXTERN_C WINPLAT_API HRESULT WINAPI RegisterTypeLib(ITypeLib* lib, LPCOLESTR full_path,
                                                            LPCOLESTR help_dir) {
    if (!lib || !full_path) return E_INVALIDARG;
    TLIBATTR* attr = nullptr;
    HRESULT hr = lib->GetLibAttr(&attr);
    if (FAILED(hr)) return hr;
    // Copied so that the library's allocation can be given back at once and none of the later
    // returns has to release it.
    TLIBATTR a = *attr;
    lib->ReleaseTLibAttr(attr);

    winplat::OleStr name, doc;
    hr = lib->GetDocumentation(-1, name.put(), doc.put(), nullptr, nullptr);
    if (FAILED(hr)) return hr;
    std::string path = winplat::Utf16ToUtf8(full_path);
    // Only a null help_dir selects the folder of the module.
    std::string help = help_dir ? winplat::Utf16ToUtf8(help_dir) : folder_of(path);
    std::string version = version_text(a.wMajorVerNum, a.wMinorVerNum);
    std::string key = lib_key(a.guid) + "\\" + version;
    std::string title = doc.length() ? doc.utf8() : name.utf8();

    // The chain stops at the first write that fails, and ok then keeps the interface loop from
    // starting. Keys written before the failure stay in place.
    bool ok = reg::write_string(HKEY_CLASSES_ROOT, key, nullptr, title) &&
              reg::write_string(HKEY_CLASSES_ROOT, key + "\\FLAGS", nullptr,
                                std::to_string(a.wLibFlags)) &&
              reg::write_string(HKEY_CLASSES_ROOT, key + "\\HELPDIR", nullptr, help) &&
              reg::write_string(HKEY_CLASSES_ROOT,
                                key + "\\" + hex(a.lcid) + "\\" + platform_name(a.syskind),
                                nullptr, path);
    for (UINT i = 0; ok && i < lib->GetTypeInfoCount(); ++i) {
        winplat::ComRef<ITypeInfo> info;
        if (FAILED(lib->GetTypeInfo(i, info.put()))) return TYPE_E_REGISTRYACCESS;
        TYPEATTR* ta = nullptr;
        if (FAILED(info->GetTypeAttr(&ta))) return TYPE_E_REGISTRYACCESS;
        TYPEATTR t = *ta;
        info->ReleaseTypeAttr(ta);
        if (!described_interface(t)) continue;
        winplat::OleStr type_name;
        if (FAILED(info->GetDocumentation(MEMBERID_NIL, type_name.put(), nullptr, nullptr,
                                          nullptr)))
            return TYPE_E_REGISTRYACCESS;
        std::string ikey = "Interface\\" + winplat::guid_to_string(t.guid);
        // Calls on a dispatch interface are marshalled by the IDispatch proxy; the other described
        // interfaces use the one that works from the type library.
        std::string proxy = winplat::guid_to_string(
            t.typekind == TKIND_DISPATCH ? CLSID_PSDispatch : kPSOAInterface);
        // The libid and Version written under TypeLib mark the key's owner, and UnRegisterTypeLib
        // compares both before it deletes the key. Registering another version that has the same
        // interface overwrites them.
        ok = reg::write_string(HKEY_CLASSES_ROOT, ikey, nullptr, type_name.utf8()) &&
             reg::write_string(HKEY_CLASSES_ROOT, ikey + "\\ProxyStubClsid", nullptr, proxy) &&
             reg::write_string(HKEY_CLASSES_ROOT, ikey + "\\ProxyStubClsid32", nullptr, proxy) &&
             reg::write_string(HKEY_CLASSES_ROOT, ikey + "\\TypeLib", nullptr,
                               winplat::guid_to_string(a.guid)) &&
             reg::write_string(HKEY_CLASSES_ROOT, ikey + "\\TypeLib", "Version", version);
    }
    return ok ? S_OK : TYPE_E_REGISTRYACCESS;
}

WINPLAT_EXTERN_C WINPLAT_API HRESULT WINAPI UnRegisterTypeLib(REFGUID libid, WORD major,
                                                              WORD minor, LCID lcid,
                                                              SYSKIND syskind) {
    std::string base = lib_key(libid);
    std::string version_name = version_text(major, minor);
    std::string key = base + "\\" + version_name;
    std::string locale_key = key + "\\" + hex(lcid);
    std::string platform_key = locale_key + "\\" + platform_name(syskind);
    std::string path;
    // The path is read now because its key is deleted next, and it is needed further down to find
    // the interfaces. A key without a text value still counts as registered; path then stays
    // empty.
    if (!reg::read_string(HKEY_CLASSES_ROOT, platform_key, nullptr, &path) &&
        !reg::key_exists(HKEY_CLASSES_ROOT, platform_key))
        return TYPE_E_LIBNOTREGISTERED;

    if (!reg::delete_tree(HKEY_CLASSES_ROOT, platform_key)) return TYPE_E_REGISTRYACCESS;
    // The locale key stays while another platform is registered under it.
    if (reg::subkeys(HKEY_CLASSES_ROOT, locale_key).empty() &&
        !reg::delete_tree(HKEY_CLASSES_ROOT, locale_key))
        return TYPE_E_REGISTRYACCESS;
    // FLAGS and HELPDIR sit under the same key, so the names must be tested; a plain count of
    // subkeys would not show whether a locale is left.
    for (const std::string& name : reg::subkeys(HKEY_CLASSES_ROOT, key))
        if (is_locale_key(name)) return S_OK;  // another locale still uses this version

    // The version is gone: so are the interface keys that point at it.
    std::string libid_text = winplat::guid_to_string(libid);
    // Collected in full before any key is deleted, since removing keys during an enumeration by
    // index would shift the ones that follow.
    std::vector<std::string> interfaces;
    winplat::ComRef<ITypeLib> lib;
    std::u16string wide = winplat::Utf8ToUtf16(path);
    if (!path.empty() && SUCCEEDED(LoadTypeLib(wide.c_str(), lib.put()))) {
        for (const GUID& iid : registered_interfaces(lib.get()))
            interfaces.push_back("Interface\\" + winplat::guid_to_string(iid));
    } else {
        // The module is gone or changed: find the keys by what they point at.
        for (const std::string& name : reg::subkeys(HKEY_CLASSES_ROOT, "Interface"))
            interfaces.push_back("Interface\\" + name);
    }
    for (const std::string& ikey : interfaces) {
        std::string owner, owner_version;
        if (!reg::read_string(HKEY_CLASSES_ROOT, ikey + "\\TypeLib", nullptr, &owner)) continue;
        GUID owner_id;
        // Another library may have registered the interface since, so only keys that still name
        // this libid are removed. GUIDs are compared as values, not as text.
        if (!winplat::guid_from_string(owner, &owner_id) || !(owner_id == libid)) continue;
        // Keys of another version stay: removing 1.0 leaves a key whose Version is "1.1". A key
        // without a Version value counts as a match and is deleted.
        if (reg::read_string(HKEY_CLASSES_ROOT, ikey + "\\TypeLib", "Version", &owner_version) &&
            owner_version != version_name)
            continue;
        if (!reg::delete_tree(HKEY_CLASSES_ROOT, ikey)) return TYPE_E_REGISTRYACCESS;
    }
    if (!reg::delete_tree(HKEY_CLASSES_ROOT, key)) return TYPE_E_REGISTRYACCESS;
    // The libid key goes only with its last version.
    if (reg::subkeys(HKEY_CLASSES_ROOT, base).empty() &&
        !reg::delete_tree(HKEY_CLASSES_ROOT, base))
        return TYPE_E_REGISTRYACCESS;
    return S_OK;
}
