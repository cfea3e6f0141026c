// Internal: the account directory operations that the seeding of a new database needs.
#pragma once

#include <sqlite3.h>

#include <string_view>

#include "machine/accounts.h"

namespace machine::detail {

enum class RealmKind { computer, domain };

// A new realm with a fresh random SID "S-1-5-21-a-b-c".
RealmId NewRealm(sqlite3* db, RealmKind kind, std::string_view name);
// The built-in accounts of a new account database (computer or domain).
void SeedRealmAccounts(sqlite3* db, RealmId realm, bool domain);

}  // namespace machine::detail
