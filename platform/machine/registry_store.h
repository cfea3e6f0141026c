// Internal: the registry operations on an open connection, for the public calls and the seeding.
#pragma once

#include <sqlite3.h>

#include <optional>
#include <string_view>

#include "machine/registry.h"

namespace machine::detail {

KeyId RegHive(sqlite3* db, Hive hive);
std::optional<KeyId> RegFind(sqlite3* db, KeyId base, std::string_view path);
KeyId RegCreate(sqlite3* db, KeyId base, std::string_view path, bool* created);
void RegSet(sqlite3* db, KeyId key, std::string_view name, DWORD type, std::string_view data);
void RegSetString(sqlite3* db, Hive hive, std::string_view path, std::string_view name,
                  std::string_view value);

}  // namespace machine::detail
