/*
 * Turns rows of the account database into plain structs and back, and holds the lookups and text
 * checks that go with them. The Read functions take columns by position, so each is tied to the
 * column order of its SELECT macro. Names are matched through a folded copy stored beside the
 * name, which lookups and inserts both make with FoldCase. The inserts do no checks of their own:
 * NameTaken and AllocRid have to run first, inside the same transaction, for names and RIDs to
 * stay unique.
 */
#include "accounts_rows.h"

#include <ctime>

#include "machine/fold.h"
#include "password_hash.h"

namespace machine::detail {

namespace {

// SQLite reads a negative LIMIT as no limit, so a size past INT64_MAX, such as SIZE_MAX, becomes
// -1.
std::int64_t Limit(std::size_t limit) {
    return limit > static_cast<std::size_t>(INT64_MAX) ? -1 : static_cast<std::int64_t>(limit);
}
// An oversized offset is clamped instead of turned negative, because SQLite treats a negative
// OFFSET as 0 and would return the first page where an empty one is due.
std::int64_t Offset(std::size_t offset) {
    return offset > static_cast<std::size_t>(INT64_MAX) ? INT64_MAX
                                                        : static_cast<std::int64_t>(offset);
}

}  // namespace

// An aggregate without GROUP BY yields one row even over an empty table, so the result of step
// needs no test.
std::size_t CountOf(Stmt& q) {
    q.step();
    return static_cast<std::size_t>(q.i64(0));
}

Stmt& BindPage(Stmt& q, int at, std::size_t offset, std::size_t limit) {
    return q.bind(at, Limit(limit)).bind(at + 1, Offset(offset));
}

// NT refuses these in user, group and domain names.
bool ValidName(std::string_view name, std::size_t max) {
    // The length is in bytes, so a non-ASCII character in UTF-8 uses up two or more of `max`.
    if (name.empty() || name.size() > max) return false;
    bool only_dots_spaces = true;
    for (char c : name) {
        auto u = static_cast<unsigned char>(c);
        // The unsigned copy keeps bytes from 0x80 up, as in UTF-8 text, from comparing as negative
        // and being refused as control characters.
        if (u < 0x20 || std::string_view("\"/\\[]:;|=,+*?<>").find(c) != std::string_view::npos)
            return false;
        if (c != '.' && c != ' ') only_dots_spaces = false;
    }
    // A name made up of dots and spaces alone is refused: ".. ." fails, while "a.b" passes.
    return !only_dots_spaces;
}

// Share names have their own limit of 80 bytes, and the test for names of only dots and spaces is
// not applied to them.
bool ValidShareName(std::string_view name) {
    if (name.empty() || name.size() > 80) return false;
    for (char c : name) {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || std::string_view("\"/\\[]:|<>+=;,*?").find(c) != std::string_view::npos)
            return false;
    }
    return true;
}

// Takes off leading backslashes only, so "\\HOST" and "HOST" both give "HOST"; a name of nothing
// but backslashes gives an empty string.
std::string StripServer(std::string_view name) {
    while (!name.empty() && name.front() == '\\') name.remove_prefix(1);
    return std::string(name);
}

// The end of a call that changes one row: `unchanged` when its statement touched none (the
// transaction then rolls back), else the change is committed.
Status CommitIfChanged(sqlite3* db, Transaction& tx, Status unchanged) {
    // sqlite3_changes reports on the latest INSERT, UPDATE or DELETE of the connection, so the
    // change to be judged must be the last write before this call. An INSERT OR IGNORE that was
    // ignored counts as 0.
    if (sqlite3_changes(db) == 0) return unchanged;
    tx.commit();
    return Status::ok;
}

// ---- realms ----

Computer ReadComputer(const Stmt& q) {
    Computer c;
    c.id = q.i64(0);
    c.name = q.text(1);
    c.sid = q.text(2);
    c.is_local = q.i64(3) != 0;
    c.is_controller = q.i64(4) != 0;
    // A NULL column leaves the domain unset, which AccountRealmOf relies on to tell a computer
    // without a domain.
    if (!q.is_null(5)) c.domain = q.i64(5);
    return c;
}

Domain ReadDomain(const Stmt& q) { return Domain{q.i64(0), q.text(1), q.text(2), q.i64(3)}; }

Computer LocalComputerOf(sqlite3* db) {
    Stmt q(db, COMPUTER_SELECT("WHERE c.is_local = 1"));
    // Fail does not return, so the row is read only when there is one.
    if (!q.step()) Fail(db, "the machine database has no local computer");
    return ReadComputer(q);
}

std::optional<Computer> ComputerByName(sqlite3* db, std::string_view name) {
    Stmt q(db, COMPUTER_SELECT("WHERE r.kind = 'computer' AND r.fold = ?1"));
    // Accepts the name with or without leading backslashes, in any letter case that FoldCase
    // covers.
    q.bind(1, FoldCase(StripServer(name)));
    return FirstRow(q, ReadComputer);
}

// The join with computers means that the id of a realm without a row there gives none.
std::optional<Computer> ComputerOf(sqlite3* db, RealmId id) {
    Stmt q(db, COMPUTER_SELECT("WHERE r.id = ?1"));
    q.bind(1, id);
    return FirstRow(q, ReadComputer);
}

std::optional<Domain> DomainByName(sqlite3* db, std::string_view name) {
    Stmt q(db, DOMAIN_SELECT("WHERE r.kind = 'domain' AND r.fold = ?1"));
    q.bind(1, FoldCase(name));
    return FirstRow(q, ReadDomain);
}

std::optional<Domain> DomainOf(sqlite3* db, RealmId id) {
    Stmt q(db, DOMAIN_SELECT("WHERE r.id = ?1"));
    q.bind(1, id);
    return FirstRow(q, ReadDomain);
}

// A controller that has a domain uses the domain's account database, any other computer its own:
// with id 1 and domain 2 the result is 2 for a controller and 1 otherwise.
RealmId AccountRealmOf(const Computer& c) { return c.is_controller && c.domain ? *c.domain : c.id; }

std::optional<RealmInfo> Realm(sqlite3* db, RealmId realm) {
    Stmt q(db, "SELECT name, sid, kind FROM realms WHERE id = ?1");
    q.bind(1, realm);
    if (!q.step()) return std::nullopt;
    return RealmInfo{q.text(0), q.text(1), q.text(2) == "domain"};
}

// Hands out the next free RID of the realm and moves the counter past it. Call it inside a
// transaction, so that the read and the update belong together and a rollback gives the number
// back.
DWORD AllocRid(sqlite3* db, RealmId realm) {
    for (;;) {
        std::int64_t rid;
        {
            Stmt q(db, "SELECT next_rid FROM realms WHERE id = ?1");
            q.bind(1, realm);
            if (!q.step()) Fail(db, "no such realm");
            rid = q.i64(0);
        }
        // The counter moves on before the number is tested, so each turn of the loop tries a new
        // one. With next_rid 1000 and 1000 already in use, the first turn leaves 1001 and the
        // second returns 1001 and leaves 1002.
        Stmt upd(db, "UPDATE realms SET next_rid = next_rid + 1 WHERE id = ?1");
        upd.bind(1, realm).run();
        // Users and groups share one number space, since both build their SID from the realm's.
        // Built-in groups are left out because ReadGroup puts theirs under kBuiltinSid, where the
        // same RID gives a different SID.
        Stmt used(db,
                  "SELECT 1 FROM users WHERE realm = ?1 AND rid = ?2 UNION ALL "
                  "SELECT 1 FROM groups WHERE realm = ?1 AND rid = ?2 AND builtin = 0");
        used.bind(1, realm).bind(2, rid);
        if (!used.step()) return D(rid);
    }
}

// The status for a name already taken in the realm, or ok.
Status NameTaken(sqlite3* db, RealmId realm, std::string_view name,
                 std::optional<std::int64_t> except_user) {
    std::string fold = FoldCase(name);
    {
        Stmt q(db, "SELECT id FROM users WHERE realm = ?1 AND fold = ?2");
        q.bind(1, realm).bind(2, fold);
        // The row id in except_user lets a user keep its own name, for instance when only the
        // letter case changes; the groups are still checked after that.
        if (q.step() && (!except_user || q.i64(0) != *except_user)) return Status::user_exists;
    }
    // Kind is not part of the condition, so a global and a local group of one realm cannot share a
    // name; it only selects the status.
    Stmt q(db, "SELECT kind FROM groups WHERE realm = ?1 AND fold = ?2");
    q.bind(1, realm).bind(2, fold);
    if (q.step()) return q.text(0) == "global" ? Status::group_exists : Status::alias_exists;
    return Status::ok;
}

// ---- users ----

User ReadUser(const Stmt& q) {
    User u;
    u.realm = q.i64(0);
    u.rid = D(q.i64(1));
    u.name = q.text(2);
    u.full_name = q.text(3);
    u.comment = q.text(4);
    u.usr_comment = q.text(5);
    u.home_dir = q.text(6);
    u.home_dir_drive = q.text(7);
    u.script_path = q.text(8);
    u.profile = q.text(9);
    u.workstations = q.text(10);
    // Read as a blob, as InsertUser writes it, because the bytes may include zeros.
    u.logon_hours = q.blob(11);
    u.flags = D(q.i64(12));
    u.priv = D(q.i64(13));
    u.acct_expires = D(q.i64(14));
    u.primary_group_id = D(q.i64(15));
    u.password_expired = D(q.i64(16));
    u.last_logon = D(q.i64(17));
    u.last_logoff = D(q.i64(18));
    u.bad_pw_count = D(q.i64(19));
    u.password_set = q.i64(20);
    // The query yields only whether a hash exists, so the hash itself does not reach User.
    u.has_password = q.i64(21) != 0;
    return u;
}

std::optional<std::pair<User, std::int64_t>> UserRow(sqlite3* db, RealmId realm,
                                                     std::string_view name) {
    Stmt q(db, USER_SELECT("WHERE realm = ?1 AND fold = ?2"));
    q.bind(1, realm).bind(2, FoldCase(name));
    if (!q.step()) return std::nullopt;
    // Column 22 is the row id, which USER_SELECT puts after the columns that ReadUser takes.
    return std::make_pair(ReadUser(q), q.i64(22));
}

// Brings the value to exactly 21 bytes: an empty one becomes 21 bytes of 0xff, one of 3 bytes gets
// 18 more, and a longer one is cut.
std::string LogonHours(const std::string& hours) {
    std::string h = hours;
    h.resize(21, '\xff');
    return h;
}

// A password as the users table keeps it: a blank one (or none) as no hash, any other hashed.
void BindPassword(Stmt& q, int i, const std::optional<std::string>& password) {
    if (password && !password->empty()) {
        q.bind(i, HashPassword(*password));
    } else {
        // NULL is what has_password is derived from, so a blank password reads back as no
        // password.
        q.bind_null(i);
    }
}

// Realm and RID come from the parameters, not from the fields of `u`. Columns missing from the
// list, such as last_logon and bad_pw_count, take the table's defaults.
std::int64_t InsertUser(sqlite3* db, RealmId realm, const User& u, DWORD rid,
                        const std::optional<std::string>& password) {
    Stmt q(db,
           "INSERT INTO users(realm, rid, name, fold, full_name, comment, usr_comment, home_dir, "
           "home_dir_drive, script_path, profile, workstations, logon_hours, flags, priv, "
           "acct_expires, primary_group_id, password_expired, password_set, password_hash) "
           "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, "
           "?18, ?19, ?20)");
    q.bind(1, realm).bind(2, I(rid)).bind(3, u.name).bind(4, FoldCase(u.name));
    q.bind(5, u.full_name).bind(6, u.comment).bind(7, u.usr_comment).bind(8, u.home_dir);
    q.bind(9, u.home_dir_drive).bind(10, u.script_path).bind(11, u.profile);
    q.bind(12, u.workstations).bind_blob(13, LogonHours(u.logon_hours)).bind(14, I(u.flags));
    q.bind(15, I(u.priv)).bind(16, I(u.acct_expires)).bind(17, I(u.primary_group_id));
    q.bind(18, I(u.password_expired));
    // The time the password was set is the time of the insert, even when no password is given.
    q.bind(19, static_cast<std::int64_t>(std::time(nullptr)));
    BindPassword(q, 20, password);
    q.run();
    // Has to be read before another insert on this connection replaces it.
    return sqlite3_last_insert_rowid(db);
}

// ---- groups ----

Group ReadGroup(const Stmt& q) {
    Group g;
    g.realm = q.i64(0);
    g.kind = q.text(1) == "global" ? GroupKind::global : GroupKind::local;
    g.rid = D(q.i64(2));
    g.builtin = q.i64(3) != 0;
    g.name = q.text(4);
    g.comment = q.text(5);
    // The SID is not stored but put together here: RID 544 gives "S-1-5-32-544" for a built-in
    // group, and the realm's SID followed by "-544" for any other.
    g.sid = (g.builtin ? std::string(kBuiltinSid) : q.text(6)) + "-" + std::to_string(g.rid);
    return g;
}

// These words are stored in the kind column and compared by the queries, so changing one would cut
// off existing rows.
const char* KindText(GroupKind kind) { return kind == GroupKind::global ? "global" : "local"; }

// A group as lookups see it: BUILTIN's groups under that name, any other under its realm's.
Account GroupAccount(const Group& g, const std::string& realm_name, bool local) {
    return Account{g.sid,   g.builtin ? std::string(kBuiltinName) : realm_name,
                   g.name,  g.kind == GroupKind::global ? AccountKind::group : AccountKind::alias,
                   g.realm, local};
}

// The group a GROUP_SELECT query finds first, as an account.
std::optional<Account> FirstGroupAccount(Stmt& q, const std::string& realm_name, bool local) {
    if (!q.step()) return std::nullopt;
    return GroupAccount(ReadGroup(q), realm_name, local);
}

// BUILTIN itself, the domain of the built-in groups, counted with the local realm.
Account BuiltinDomain(RealmId local) {
    return Account{std::string(kBuiltinSid), "",    std::string(kBuiltinName),
                   AccountKind::domain,      local, true};
}

// The kind is part of the match, so a local group is not found when a global one is asked for.
// Column 7 is the row id, which ReadGroup leaves alone.
std::optional<std::pair<Group, std::int64_t>> GroupRow(sqlite3* db, RealmId realm, GroupKind kind,
                                                       std::string_view name) {
    Stmt q(db, GROUP_SELECT("WHERE g.realm = ?1 AND g.kind = ?2 AND g.fold = ?3"));
    q.bind(1, realm).bind(2, KindText(kind)).bind(3, FoldCase(name));
    if (!q.step()) return std::nullopt;
    return std::make_pair(ReadGroup(q), q.i64(7));
}

std::int64_t InsertGroup(sqlite3* db, RealmId realm, GroupKind kind, std::string_view name,
                         std::string_view comment, DWORD rid, bool builtin) {
    Stmt q(db,
           "INSERT INTO groups(realm, kind, rid, builtin, name, fold, comment) "
           "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    q.bind(1, realm).bind(2, KindText(kind)).bind(3, I(rid)).bind(4, builtin ? 1 : 0);
    q.bind(5, name).bind(6, FoldCase(name)).bind(7, comment).run();
    return sqlite3_last_insert_rowid(db);
}

// A duplicate that the table's constraints reject is dropped without an error and leaves
// sqlite3_changes at 0, which CommitIfChanged turns into the caller's status.
void InsertLocalMember(sqlite3* db, std::int64_t group_id, std::string_view sid) {
    Stmt q(db, "INSERT OR IGNORE INTO local_members(grp, sid) VALUES(?1, ?2)");
    q.bind(1, group_id).bind(2, sid).run();
}

void InsertGroupMember(sqlite3* db, std::int64_t group_id, std::int64_t user_id) {
    Stmt q(db, "INSERT OR IGNORE INTO group_members(grp, user) VALUES(?1, ?2)");
    q.bind(1, group_id).bind(2, user_id).run();
}

// Local members are kept as SID text, so the SID of a deleted account is removed by value, from
// the groups of every realm.
void DropSidEverywhere(sqlite3* db, const std::string& sid) {
    Stmt q(db, "DELETE FROM local_members WHERE sid = ?1");
    q.bind(1, sid).run();
}

std::string SidOf(const std::string& realm_sid, DWORD rid) {
    return realm_sid + "-" + std::to_string(rid);
}

// Parses "S-1-..." into its prefix and last sub-authority.
bool SplitSid(std::string_view sid, std::string_view& prefix, DWORD& rid) {
    // Splits at the last dash: "S-1-5-32-544" gives "S-1-5-32" and 544. The text before that dash
    // is not checked here.
    auto dash = sid.rfind('-');
    if (dash == std::string_view::npos || dash + 1 >= sid.size()) return false;
    std::uint64_t v = 0;
    for (char c : sid.substr(dash + 1)) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<unsigned>(c - '0');
        // Testing after each digit keeps the 64-bit sum from overflowing however long the text is;
        // 4294967295 passes and 4294967296 fails.
        if (v > 0xFFFFFFFFull) return false;
    }
    // The prefix is a view into the caller's text and lives no longer than it. Both outputs are
    // set only on success.
    prefix = sid.substr(0, dash);
    rid = static_cast<DWORD>(v);
    return true;
}

bool ValidSidText(std::string_view sid) {
    if (sid.substr(0, 4) != "S-1-") return false;
    int parts = 0;
    std::size_t digits = 0;
    for (char c : sid.substr(4)) {
        if (c == '-') {
            // No digits before a dash means an empty part, as in "S-1--5".
            if (digits == 0) return false;
            ++parts;
            digits = 0;
        } else if (c >= '0' && c <= '9') {
            ++digits;
        } else {
            return false;
        }
    }
    // Each dash after the "S-1-" closes one number, so `parts` equals the count of
    // sub-authorities: "S-1-5-32-544" has 2. The digits test refuses a trailing dash and a bare
    // "S-1-".
    return digits > 0 && parts <= 15;
}

}  // namespace machine::detail
