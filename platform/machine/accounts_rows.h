// Internal: the rows of the account directory as the account calls read and write them (realms,
// users, groups, members, SIDs), shared by the files of those calls (realms.cpp, users.cpp,
// groups.cpp, account_names.cpp, shares.cpp). Every function takes the open database of the
// caller's Session; none opens a transaction of its own.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db.h"
#include "machine/accounts.h"
#include "machine/store.h"

namespace machine::detail {

inline constexpr std::string_view kBuiltinSid = "S-1-5-32";
inline constexpr std::string_view kBuiltinName = "BUILTIN";

inline std::int64_t I(DWORD v) { return static_cast<std::int64_t>(v); }
inline DWORD D(std::int64_t v) { return static_cast<DWORD>(v); }

// ---- reading rows ----

// Every row the query yields, each read by `read`.
template <typename Read>
auto AllRows(Stmt& q, Read read) -> std::vector<decltype(read(q))> {
    std::vector<decltype(read(q))> out;
    while (q.step()) out.push_back(read(q));
    return out;
}

// The first row the query yields, or none.
template <typename Read>
auto FirstRow(Stmt& q, Read read) -> std::optional<decltype(read(q))> {
    if (!q.step()) return std::nullopt;
    return read(q);
}

// The first column as text: the reader of the name lists.
inline std::string FirstText(const Stmt& q) { return q.text(0); }

// The number a "SELECT count(*) ..." query yields.
std::size_t CountOf(Stmt& q);

// Binds a page of a listing to the query's parameters `at` (LIMIT) and `at + 1` (OFFSET); a
// limit past what SQLite takes means no limit.
Stmt& BindPage(Stmt& q, int at, std::size_t offset, std::size_t limit);

// NT refuses these in user, group and domain names.
bool ValidName(std::string_view name, std::size_t max = 256);
bool ValidShareName(std::string_view name);
std::string StripServer(std::string_view name);

// The end of a call that changes one row: `unchanged` when its statement touched none (the
// transaction then rolls back), else the change is committed.
Status CommitIfChanged(sqlite3* db, Transaction& tx, Status unchanged);

// ---- realms ----

#define COMPUTER_SELECT(where)                                                         \
    "SELECT r.id, r.name, r.sid, c.is_local, c.is_controller, c.domain FROM realms r " \
    "JOIN computers c ON c.realm = r.id " where

#define DOMAIN_SELECT(where)                                                              \
    "SELECT r.id, r.name, r.sid, d.controller FROM realms r JOIN domains d ON d.realm = " \
    "r.id " where

Computer ReadComputer(const Stmt& q);
Domain ReadDomain(const Stmt& q);
Computer LocalComputerOf(sqlite3* db);
std::optional<Computer> ComputerByName(sqlite3* db, std::string_view name);
std::optional<Computer> ComputerOf(sqlite3* db, RealmId id);
std::optional<Domain> DomainByName(sqlite3* db, std::string_view name);
std::optional<Domain> DomainOf(sqlite3* db, RealmId id);
RealmId AccountRealmOf(const Computer& c);

struct RealmInfo {
    std::string name;
    std::string sid;
    bool domain = false;
};

std::optional<RealmInfo> Realm(sqlite3* db, RealmId realm);
DWORD AllocRid(sqlite3* db, RealmId realm);
// The status for a name already taken in the realm, or ok.
Status NameTaken(sqlite3* db, RealmId realm, std::string_view name,
                 std::optional<std::int64_t> except_user = std::nullopt);

// ---- users ----

#define USER_SELECT(where)                                                                 \
    "SELECT realm, rid, name, full_name, comment, usr_comment, home_dir, home_dir_drive, " \
    "script_path, profile, workstations, logon_hours, flags, priv, acct_expires, "         \
    "primary_group_id, password_expired, last_logon, last_logoff, bad_pw_count, "          \
    "password_set, password_hash IS NOT NULL, id FROM users " where

User ReadUser(const Stmt& q);
// The user and its row id.
std::optional<std::pair<User, std::int64_t>> UserRow(sqlite3* db, RealmId realm,
                                                     std::string_view name);
std::string LogonHours(const std::string& hours);
// A password as the users table keeps it: a blank one (or none) as no hash, any other hashed.
void BindPassword(Stmt& q, int i, const std::optional<std::string>& password);
std::int64_t InsertUser(sqlite3* db, RealmId realm, const User& u, DWORD rid,
                        const std::optional<std::string>& password);

// ---- groups ----

#define GROUP_SELECT(where)                                                                   \
    "SELECT g.realm, g.kind, g.rid, g.builtin, g.name, g.comment, r.sid, g.id FROM groups g " \
    "JOIN realms r ON r.id = g.realm " where

Group ReadGroup(const Stmt& q);
const char* KindText(GroupKind kind);
// A group as lookups see it: BUILTIN's groups under that name, any other under its realm's.
Account GroupAccount(const Group& g, const std::string& realm_name, bool local);
// The group a GROUP_SELECT query finds first, as an account.
std::optional<Account> FirstGroupAccount(Stmt& q, const std::string& realm_name, bool local);
// BUILTIN itself, the domain of the built-in groups, counted with the local realm.
Account BuiltinDomain(RealmId local);
// The group and its row id.
std::optional<std::pair<Group, std::int64_t>> GroupRow(sqlite3* db, RealmId realm, GroupKind kind,
                                                       std::string_view name);
std::int64_t InsertGroup(sqlite3* db, RealmId realm, GroupKind kind, std::string_view name,
                         std::string_view comment, DWORD rid, bool builtin);
void InsertLocalMember(sqlite3* db, std::int64_t group_id, std::string_view sid);
void InsertGroupMember(sqlite3* db, std::int64_t group_id, std::int64_t user_id);
void DropSidEverywhere(sqlite3* db, const std::string& sid);

// ---- SIDs ----

std::string SidOf(const std::string& realm_sid, DWORD rid);
// Parses "S-1-..." into its prefix and last sub-authority.
bool SplitSid(std::string_view sid, std::string_view& prefix, DWORD& rid);
bool ValidSidText(std::string_view sid);

}  // namespace machine::detail
