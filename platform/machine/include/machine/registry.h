// The registry hives in the machine store, as typed C++ calls; win/registry.h builds the NT
// functions on them.
//
// A key is named by its id (KeyId) and a path below another key: components separated by "\",
// compared without regard to case, stored with the case they were created with. HKCR is the key
// HKLM\SOFTWARE\Classes, as on NT. Subkeys enumerate in case-insensitive name order, values in the
// order they were first set. Value data are the raw bytes as stored (a string value set through
// SetString carries its terminating NUL, like one set by RegSetValueExA). A key id stays valid
// until the key is deleted; KeyExists tells whether it still is.
//
// Failure: paths that are not valid (empty component, component over 255 bytes) are
// std::invalid_argument; store failures are machine::Error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win/types.h"

namespace machine {

using KeyId = std::int64_t;

enum class Hive { local_machine, classes_root, current_user };

struct RegValue {
    std::string name;
    DWORD type = 0;
    std::string data;  // bytes
};

enum class DeleteKeyResult { deleted, not_found, has_subkeys, is_root };

WINPLAT_API KeyId HiveKey(Hive hive);
// True when the path is a well-formed key path ("" names the key itself; a trailing "\" is
// tolerated; no leading "\", no empty component, no component over 255 bytes).
WINPLAT_API bool IsValidKeyPath(std::string_view path);

WINPLAT_API std::optional<KeyId> FindKey(KeyId base, std::string_view path);
// Creates the missing keys of the path in one transaction; *created tells whether the last one is new.
WINPLAT_API KeyId CreateKey(KeyId base, std::string_view path, bool* created = nullptr);
WINPLAT_API bool KeyExists(KeyId key);
WINPLAT_API std::string KeyName(KeyId key);

WINPLAT_API std::vector<std::string> SubKeyNames(KeyId key);
WINPLAT_API std::optional<std::string> SubKeyAt(KeyId key, std::size_t index);
WINPLAT_API std::size_t SubKeyCount(KeyId key);

WINPLAT_API std::optional<RegValue> GetValue(KeyId key, std::string_view name);
WINPLAT_API std::vector<RegValue> Values(KeyId key);
WINPLAT_API std::optional<RegValue> ValueAt(KeyId key, std::size_t index);
// Sets (or replaces, keeping its place in the enumeration) the value; "" is the default value.
WINPLAT_API void SetValue(KeyId key, std::string_view name, DWORD type, std::string_view data);
WINPLAT_API bool DeleteValue(KeyId key, std::string_view name);

// Deletes the key at path below base, when it has no subkeys (NT refuses otherwise).
WINPLAT_API DeleteKeyResult DeleteKey(KeyId base, std::string_view path);
// Deletes the key at path with its whole subtree; with an empty path, the subkeys and values of
// base are deleted and base stays. False when the key does not exist.
WINPLAT_API bool DeleteTree(KeyId base, std::string_view path);

// Convenience for string values (REG_SZ written; REG_SZ or REG_EXPAND_SZ read, without the NUL).
WINPLAT_API std::optional<std::string> GetString(Hive hive, std::string_view path,
                                                 std::string_view name);
WINPLAT_API void SetString(Hive hive, std::string_view path, std::string_view name,
                           std::string_view value);

}  // namespace machine
