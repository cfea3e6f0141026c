// Text-valued registry access for the COM layer.
#include "ole_registry.h"

namespace winplat::com_registry {
namespace {

// Owns one open key and closes it on scope exit, so the early returns below release the handle
// too. Copying is deleted because two owners would close the same handle twice.
class Key {
public:
    Key() = default;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key() {
        if (h_) RegCloseKey(h_);
    }
    HKEY* put() { return &h_; }
    HKEY get() const { return h_; }

private:
    HKEY h_ = nullptr;
};

}  // namespace

bool read_string(HKEY root, const std::string& key, const char* value, std::string* out) {
    Key k;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_QUERY_VALUE, k.put()) != ERROR_SUCCESS)
        return false;
    DWORD type = 0;
    // The first query asks only for the type and the size in bytes; the second fills a buffer of
    // that size. A value of size 0 skips the second call and reads as empty text.
    DWORD size = 0;
    if (RegQueryValueExA(k.get(), value, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return false;
    // REG_EXPAND_SZ text is handed out as stored, with its %NAME% references unexpanded.
    if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
    std::string data(size, '\0');
    if (size > 0 &&
        RegQueryValueExA(k.get(), value, nullptr, &type, reinterpret_cast<LPBYTE>(data.data()),
                         &size) != ERROR_SUCCESS)
        return false;
    // The stored size usually counts the terminator, but may count several or none: "abc" stored
    // with its null is 4 bytes and comes out as 3 characters.
    data.resize(size);
    while (!data.empty() && data.back() == '\0') data.pop_back();
    *out = std::move(data);
    return true;
}

bool write_string(HKEY root, const std::string& key, const char* value, const std::string& data) {
    Key k;
    if (RegCreateKeyExA(root, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                        nullptr, k.put(), nullptr) != ERROR_SUCCESS)
        return false;
    // The size + 1 stores the terminator along with the text, as REG_SZ expects.
    return RegSetValueExA(k.get(), value, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                          static_cast<DWORD>(data.size() + 1)) == ERROR_SUCCESS;
}

bool key_exists(HKEY root, const std::string& key) {
    Key k;
    return RegOpenKeyExA(root, key.c_str(), 0, KEY_QUERY_VALUE, k.put()) == ERROR_SUCCESS;
}

std::vector<std::string> subkeys(HKEY root, const std::string& key) {
    std::vector<std::string> names;
    Key k;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_ENUMERATE_SUB_KEYS, k.put()) != ERROR_SUCCESS)
        return names;
    for (DWORD i = 0;; ++i) {
        char name[256];
        // Set again on each pass, because the call takes the capacity here and leaves the name's
        // length without its terminator. Key names have at most 255 characters, so 256 is enough.
        DWORD len = sizeof name;
        LSTATUS st = RegEnumKeyExA(k.get(), i, name, &len, nullptr, nullptr, nullptr, nullptr);
        if (st != ERROR_SUCCESS) break;
        names.emplace_back(name, len);
    }
    return names;
}

bool delete_tree(HKEY root, const std::string& key) {
    LSTATUS st = RegDeleteTreeA(root, key.c_str());
    if (st == ERROR_FILE_NOT_FOUND) return true;
    if (st != ERROR_SUCCESS) return false;
    // RegDeleteTree empties the key; the key itself goes with RegDeleteKey.
    st = RegDeleteKeyA(root, key.c_str());
    return st == ERROR_SUCCESS || st == ERROR_FILE_NOT_FOUND;
}

}  // namespace winplat::com_registry
