// Registry access of the COM layer (internal): text values under HKCR by key path, and the few
// tree operations that activation and type-library registration need. Paths use "\" and are
// relative to the root given.
#pragma once

#include <string>
#include <vector>

#include "win/registry.h"

namespace winplat::com_registry {

// The value (null or "" name: the default value) as text; false when the key or value is
// missing or not a string.
bool read_string(HKEY root, const std::string& key, const char* value, std::string* out);
// Creates the key as needed and sets the string value; false on failure.
bool write_string(HKEY root, const std::string& key, const char* value, const std::string& data);
bool key_exists(HKEY root, const std::string& key);
// Names of the key's direct subkeys (empty when the key is missing).
std::vector<std::string> subkeys(HKEY root, const std::string& key);
// Removes the key and everything below it; a missing key is success.
bool delete_tree(HKEY root, const std::string& key);

}  // namespace winplat::com_registry
