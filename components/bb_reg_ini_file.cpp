/*
 * Wraps one registry key opened at construction and reads string values from its subkeys, opening
 * and closing the subkey within each read. The root handle stays null when opening fails, and
 * reads then fall back to the caller's default.
 */
#include "components/bb_reg_ini_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

TBBRegIniFile::TBBRegIniFile(const std::string& key, HKEY root_key) {
    std::string path = key;
    while (!path.empty() && path.front() == '\\') path.erase(0, 1);
    HKEY opened = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExA(root_key, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ,
                        nullptr, &opened, &disposition) == ERROR_SUCCESS)
        key_ = opened;
}

TBBRegIniFile::~TBBRegIniFile() {
    if (key_) RegCloseKey(key_);
}

std::string TBBRegIniFile::ReadString(const std::string& section, const std::string& ident,
                                      const std::string& default_value) const {
    if (!key_) return default_value;
    HKEY sub = nullptr;
    if (RegOpenKeyExA(key_, section.c_str(), 0, KEY_READ, &sub) != ERROR_SUCCESS)
        return default_value;
    std::string result = default_value;
    DWORD type = 0;
    DWORD size = 0;
    // The first query only gets type and size. Other types keep the default, and REG_EXPAND_SZ
    // text comes back with its variables unexpanded.
    if (RegQueryValueExA(sub, ident.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
        // Registry strings may be stored without a terminator, so the extra zero byte guarantees
        // strlen an end.
        std::vector<BYTE> data(size + 1, 0);
        if (RegQueryValueExA(sub, ident.c_str(), nullptr, &type, data.data(), &size) ==
            ERROR_SUCCESS)
            result.assign(reinterpret_cast<const char*>(data.data()),
                          std::min<std::size_t>(
                              size, std::strlen(reinterpret_cast<const char*>(data.data()))));
    }
    RegCloseKey(sub);
    return result;
}
