// Registry entries of control classes, property pages and type libraries.
#include "mfc/registration.h"

#include <cstdio>
#include <string>

#include "mfc/module.h"
#include "win/registry.h"

namespace {

// Creates the key under HKEY_CLASSES_ROOT, with any missing parents, or opens it if it exists,
// then sets one string value. A null value name sets the key's default value, and an existing
// value is overwritten, so repeated registration gives the same result.
bool write(const std::string& key, const char* value, const std::string& data) {
    HKEY k = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_WRITE, nullptr, &k, nullptr) != ERROR_SUCCESS)
        return false;
    // The size of a REG_SZ value includes its terminating null, so "0" is stored as two bytes.
    bool ok = RegSetValueExA(k, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                             static_cast<DWORD>(data.size() + 1)) == ERROR_SUCCESS;
    RegCloseKey(k);
    return ok;
}

// A missing key counts as removed, at either step, so unregistering twice succeeds. The second
// call covers the key itself in case deleting the tree left it behind.
bool remove_tree(const std::string& key) {
    LSTATUS st = RegDeleteTreeA(HKEY_CLASSES_ROOT, key.c_str());
    if (st == ERROR_FILE_NOT_FOUND) return true;
    if (st != ERROR_SUCCESS) return false;
    st = RegDeleteKeyA(HKEY_CLASSES_ROOT, key.c_str());
    return st == ERROR_SUCCESS || st == ERROR_FILE_NOT_FOUND;
}

// Free wins when both flags are set. With neither, the null result makes write_server leave
// ThreadingModel unwritten.
const char* threading_model(int reg_flags) {
    if (reg_flags & afxRegFreeThreading) return "Free";
    if (reg_flags & afxRegApartmentThreading) return "Apartment";
    return nullptr;
}

bool write_server(const std::string& clsid_key, HINSTANCE instance, int reg_flags) {
    std::string server = clsid_key + "\\InprocServer32";
    if (!write(server, nullptr, AfxGetModuleFileName(instance))) return false;
    if (const char* model = threading_model(reg_flags))
        return write(server, "ThreadingModel", model);
    return true;
}

// "/opt/acl/ACL.OCX" gives "/opt/acl", "/ACL.OCX" gives "/", and a bare file name gives ".".
std::string folder_of(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

BOOL AfxOleRegisterControlClass(HINSTANCE instance, REFCLSID clsid, LPCSTR progid,
                                UINT idTypeName, UINT idBitmap, int reg_flags, DWORD misc_status,
                                REFGUID libid, WORD major, WORD minor) {
    std::string id = winplat::guid_to_string(clsid);
    std::string key = "CLSID\\" + id;
    std::string name = AfxLoadString(idTypeName);
    std::string module = AfxGetModuleFileName(instance);
    char version[32];
    // Versions are written in decimal: major 1 and minor 10 give "1.10". The longest result,
    // "65535.65535", fits the buffer easily.
    std::snprintf(version, sizeof version, "%u.%u", static_cast<unsigned>(major),
                  static_cast<unsigned>(minor));
    // The chain stops at the first failed write. Entries already written stay in place; nothing is
    // rolled back.
    bool ok = write(key, nullptr, name) && write_server(key, instance, reg_flags) &&
              write(key + "\\Control", nullptr, "") && write(key + "\\MiscStatus", nullptr, "0") &&
              write(key + "\\MiscStatus\\1", nullptr, std::to_string(misc_status)) &&
              write(key + "\\ToolboxBitmap32", nullptr,
                    module + ", " + std::to_string(idBitmap)) &&
              write(key + "\\TypeLib", nullptr, winplat::guid_to_string(libid)) &&
              write(key + "\\Version", nullptr, version);
    // A null or empty progid skips these keys. Otherwise the two names point at each other, so a
    // client can go from class to program identifier and back.
    if (ok && progid && *progid) {
        ok = write(key + "\\ProgID", nullptr, progid) && write(progid, nullptr, name) &&
             write(std::string(progid) + "\\CLSID", nullptr, id);
    }
    if (ok && (reg_flags & afxRegInsertable)) {
        // The class key is marked even without a progid; the second mark is needed only when there
        // is one.
        ok = write(key + "\\Insertable", nullptr, "") &&
             (!progid || !*progid || write(std::string(progid) + "\\Insertable", nullptr, ""));
    }
    return ok ? TRUE : FALSE;
}

BOOL AfxOleRegisterPropertyPageClass(HINSTANCE instance, REFCLSID clsid, UINT idTypeName,
                                     int reg_flags) {
    std::string key = "CLSID\\" + winplat::guid_to_string(clsid);
    return write(key, nullptr, AfxLoadString(idTypeName)) && write_server(key, instance, reg_flags)
               ? TRUE
               : FALSE;
}

BOOL AfxOleUnregisterClass(REFCLSID clsid, LPCSTR progid) {
    bool ok = remove_tree("CLSID\\" + winplat::guid_to_string(clsid));
    // The empty test matters: an empty name would address HKEY_CLASSES_ROOT itself instead of one
    // key below it. remove_tree stands before ok so that it runs even when removing the class key
    // failed.
    if (progid && *progid) ok = remove_tree(progid) && ok;
    return ok ? TRUE : FALSE;
}

BOOL AfxOleRegisterTypeLib(HINSTANCE instance, REFGUID libid, LPCSTR file, LPCSTR help_dir) {
    std::string path = file ? std::string(file) : AfxGetModuleFileName(instance);
    std::u16string wide_path = winplat::Utf8ToUtf16(path);
    winplat::ComRef<ITypeLib> lib;
    // Loading only reads the library here; it is registered further down, once its identifier has
    // been checked.
    if (FAILED(LoadTypeLib(wide_path.c_str(), lib.put()))) return FALSE;
    TLIBATTR* attr = nullptr;
    if (FAILED(lib->GetLibAttr(&attr))) return FALSE;
    // Compared before the attributes are released, because attr is invalid afterwards. Releasing
    // before the test covers both outcomes.
    bool same = attr->guid == libid;
    lib->ReleaseTLibAttr(attr);
    if (!same) return FALSE;
    // The default help folder comes from the path in use, so a given file yields that file's
    // folder, not the module's.
    std::u16string wide_help = winplat::Utf8ToUtf16(help_dir ? help_dir : folder_of(path));
    return SUCCEEDED(RegisterTypeLib(lib.get(), wide_path.c_str(), wide_help.c_str())) ? TRUE
                                                                                        : FALSE;
}

BOOL AfxOleUnregisterTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid) {
    return SUCCEEDED(UnRegisterTypeLib(libid, major, minor, lcid, SYS_WIN32)) ? TRUE : FALSE;
}
