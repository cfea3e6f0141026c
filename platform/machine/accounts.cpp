/*
 * Keeps the account directory in a SQLite database: computers and domains as realms, their users
 * and groups, trusts, shares and printers, with lookups between names and SIDs both ways. The
 * public functions open a session, work through the row helpers in the unnamed namespace and
 * return copies or a Status. A change opens its transaction before it reads what it checks, and an
 * early return leaves it uncommitted, so a refused change leaves nothing behind. Names are stored
 * beside a folded form, which is what lookups compare. Rows refer to one another by row id, except
 * local group members, which are held as SID text.
 */
#include "machine/accounts.h"

#include <ctime>
#include <map>

#include "accounts_store.h"
#include "db.h"
#include "machine/fold.h"
#include "machine/store.h"
#include "password_hash.h"

namespace machine {

using detail::Stmt;

namespace {

// The prefix of every built-in group's SID, in whichever realm its row lives; ReadGroup appends
// the RID, so Administrators (544) becomes S-1-5-32-544.
constexpr std::string_view kBuiltinSid = "S-1-5-32";
constexpr std::string_view kBuiltinName = "BUILTIN";

// SQLite integers are signed and 64 bits wide, so a DWORD widens without loss: 0xFFFFFFFF is
// stored as 4294967295, not as -1, and D gives the same value back.
std::int64_t I(DWORD v) { return static_cast<std::int64_t>(v); }
DWORD D(std::int64_t v) { return static_cast<DWORD>(v); }
// A limit above INT64_MAX, such as the largest size_t on a 64-bit platform, becomes -1, which
// SQLite reads as no limit at all.
std::int64_t Limit(std::size_t limit) {
    return limit > static_cast<std::size_t>(INT64_MAX) ? -1 : static_cast<std::int64_t>(limit);
}
// Clamped rather than made negative as in Limit: SQLite treats a negative OFFSET as 0, which would
// return the first page where an empty one is due.
std::int64_t Offset(std::size_t offset) {
    return offset > static_cast<std::size_t>(INT64_MAX) ? INT64_MAX
                                                        : static_cast<std::int64_t>(offset);
}

// NT refuses these in user, group and domain names.
bool ValidName(std::string_view name, std::size_t max = 256) {
    // The length is counted in bytes. CreateDomain passes 15 for domain and controller names;
    // users and groups use the default of 256.
    if (name.empty() || name.size() > max) return false;
    bool only_dots_spaces = true;
    for (char c : name) {
        // With a signed char, bytes of 0x80 and above would be negative and fail the
        // control-character test below.
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || std::string_view("\"/\\[]:;|=,+*?<>").find(c) != std::string_view::npos)
            return false;
        // One character other than a dot or space is enough: "a.b" passes, while ". ." is refused
        // at the end.
        if (c != '.' && c != ' ') only_dots_spaces = false;
    }
    return !only_dots_spaces;
}

// Share names have a limit of their own, 80 bytes. The dollar sign is not among the refused
// characters, so a name such as C$ passes.
bool ValidShareName(std::string_view name) {
    if (name.empty() || name.size() > 80) return false;
    for (char c : name) {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || std::string_view("\"/\\[]:|<>+=;,*?").find(c) != std::string_view::npos)
            return false;
    }
    return true;
}

std::string StripServer(std::string_view name) {
    while (!name.empty() && name.front() == '\\') name.remove_prefix(1);
    // Every leading backslash is gone by now, so \\SRV and SRV come out the same, and a name of
    // backslashes alone comes out empty.
    return std::string(name);
}

// The end of a call that changes one row: `unchanged` when its statement touched none (the
// transaction then rolls back), else the change is committed.
Status CommitIfChanged(sqlite3* db, Transaction& tx, Status unchanged) {
    // sqlite3_changes speaks of the last INSERT, UPDATE or DELETE completed on this connection, so
    // no other write may come between the caller's statement and this call. An UPDATE counts the
    // rows it matched, even where the new value equals the old.
    if (sqlite3_changes(db) == 0) return unchanged;
    tx.commit();
    return Status::ok;
}

// --- realms ---

#define COMPUTER_SELECT(where)                                                             \
    "SELECT r.id, r.name, r.sid, c.is_local, c.is_controller, c.domain FROM realms r " \
    "JOIN computers c ON c.realm = r.id " where

// The argument is joined on as an adjacent string literal, so it must be a literal itself.
// ReadDomain takes the columns by position; a change of order here has to be made there too.
#define DOMAIN_SELECT(where) \
    "SELECT r.id, r.name, r.sid, d.controller FROM realms r JOIN domains d ON d.realm = r.id " where

// Takes the columns in COMPUTER_SELECT's order. A NULL in the last one leaves domain unset, the
// mark of a computer that belongs to no domain, which AccountRealmOf and FindAccountByName test
// for.
Computer ReadComputer(const Stmt& q) {
    Computer c;
    c.id = q.i64(0);
    c.name = q.text(1);
    c.sid = q.text(2);
    c.is_local = q.i64(3) != 0;
    c.is_controller = q.i64(4) != 0;
    if (!q.is_null(5)) c.domain = q.i64(5);
    return c;
}

Domain ReadDomain(const Stmt& q) { return Domain{q.i64(0), q.text(1), q.text(2), q.i64(3)}; }

// Lookups by name and by SID start from this row to learn which realm is local, so a database
// without it is an error, not an empty result.
Computer LocalComputerOf(sqlite3* db) {
    Stmt q(db, COMPUTER_SELECT("WHERE c.is_local = 1"));
    if (!q.step()) detail::Fail(db, "the machine database has no local computer");
    return ReadComputer(q);
}

// Accepts the name with or without leading backslashes. DomainByName does not strip them, which is
// why CreateDomain does so before asking it for a controller's name.
std::optional<Computer> ComputerByName(sqlite3* db, std::string_view name) {
    Stmt q(db, COMPUTER_SELECT("WHERE r.kind = 'computer' AND r.fold = ?1"));
    q.bind(1, FoldCase(StripServer(name)));
    if (q.step()) return ReadComputer(q);
    return std::nullopt;
}

// The join filters as well: CreateDomain gives a domain a row in domains but none in computers, so
// a domain's id yields nullopt here.
std::optional<Computer> ComputerOf(sqlite3* db, RealmId id) {
    Stmt q(db, COMPUTER_SELECT("WHERE r.id = ?1"));
    q.bind(1, id);
    if (q.step()) return ReadComputer(q);
    return std::nullopt;
}

std::optional<Domain> DomainByName(sqlite3* db, std::string_view name) {
    Stmt q(db, DOMAIN_SELECT("WHERE r.kind = 'domain' AND r.fold = ?1"));
    q.bind(1, FoldCase(name));
    if (q.step()) return ReadDomain(q);
    return std::nullopt;
}

std::optional<Domain> DomainOf(sqlite3* db, RealmId id) {
    Stmt q(db, DOMAIN_SELECT("WHERE r.id = ?1"));
    q.bind(1, id);
    if (q.step()) return ReadDomain(q);
    return std::nullopt;
}

// Picks the realm whose users and groups a computer answers with. A controller with id 3 and
// domain 4 gives 4; a mere member of domain 4 with id 3 gives its own 3.
RealmId AccountRealmOf(const Computer& c) {
    return c.is_controller && c.domain ? *c.domain : c.id;
}

// What the account functions must know of a realm before they work in it. The domain flag decides
// whether global groups may be added and whether a new user joins a primary group.
struct RealmInfo {
    std::string name;
    std::string sid;
    bool domain = false;
};

std::optional<RealmInfo> Realm(sqlite3* db, RealmId realm) {
    Stmt q(db, "SELECT name, sid, kind FROM realms WHERE id = ?1");
    q.bind(1, realm);
    if (!q.step()) return std::nullopt;
    return RealmInfo{q.text(0), q.text(1), q.text(2) == "domain"};
}

// Hands out the realm's next free RID. The counter is raised before the candidate is tested, so
// each turn tries a new number: with next_rid 1000 and RID 1000 taken, the first turn leaves 1001,
// and the second returns 1001 and leaves 1002. Callers hold a transaction, so when a later step
// fails the counter goes back too.
DWORD AllocRid(sqlite3* db, RealmId realm) {
    for (;;) {
        std::int64_t rid;
        {
            Stmt q(db, "SELECT next_rid FROM realms WHERE id = ?1");
            q.bind(1, realm);
            if (!q.step()) detail::Fail(db, "no such realm");
            rid = q.i64(0);
        }
        Stmt upd(db, "UPDATE realms SET next_rid = next_rid + 1 WHERE id = ?1");
        upd.bind(1, realm).run();
        // Users and groups draw on one set of RIDs, since both form their SIDs under the realm's
        // SID. Built-in groups do not count, as theirs are formed under S-1-5-32.
        Stmt used(db, "SELECT 1 FROM users WHERE realm = ?1 AND rid = ?2 UNION ALL "
                      "SELECT 1 FROM groups WHERE realm = ?1 AND rid = ?2 AND builtin = 0");
        used.bind(1, realm).bind(2, rid);
        if (!used.step()) return D(rid);
    }
}

// The status for a name already taken in the realm, or ok.
Status NameTaken(sqlite3* db, RealmId realm, std::string_view name,
                 std::optional<std::int64_t> except_user = std::nullopt) {
    // A user and a group of one realm may not share a name, so both tables are searched, built-in
    // groups included.
    std::string fold = FoldCase(name);
    {
        Stmt q(db, "SELECT id FROM users WHERE realm = ?1 AND fold = ?2");
        q.bind(1, realm).bind(2, fold);
        // except_user is the row id of a user being updated. Its own row is no clash, so keeping
        // the name or changing only its letter case goes through.
        if (q.step() && (!except_user || q.i64(0) != *except_user)) return Status::user_exists;
    }
    Stmt q(db, "SELECT kind FROM groups WHERE realm = ?1 AND fold = ?2");
    q.bind(1, realm).bind(2, fold);
    if (q.step()) return q.text(0) == "global" ? Status::group_exists : Status::alias_exists;
    return Status::ok;
}

// --- users ---

User ReadUser(const Stmt& q) {
    // The column numbers follow USER_SELECT. Column 21 tells only whether a hash exists; the hash
    // itself is not read here, and CheckPassword fetches it separately.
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
    u.has_password = q.i64(21) != 0;
    return u;
}

// The row id stands last, behind the columns that make up a User, so UserRow can take it from
// column 22. A column added before it moves that number.
#define USER_SELECT(where) \
    "SELECT realm, rid, name, full_name, comment, usr_comment, home_dir, home_dir_drive, " \
    "script_path, profile, workstations, logon_hours, flags, priv, acct_expires, "         \
    "primary_group_id, password_expired, last_logon, last_logoff, bad_pw_count, "          \
    "password_set, password_hash IS NOT NULL, id FROM users " where

// Returns the user together with its row id. The id is what group_members, updates and deletions
// go by; the RID is another number, and the same RID, such as 500, occurs in many realms.
std::optional<std::pair<User, std::int64_t>> UserRow(sqlite3* db, RealmId realm,
                                                     std::string_view name) {
    Stmt q(db, USER_SELECT("WHERE realm = ?1 AND fold = ?2"));
    q.bind(1, realm).bind(2, FoldCase(name));
    if (!q.step()) return std::nullopt;
    return std::make_pair(ReadUser(q), q.i64(22));
}

// Brings the hours to 21 bytes, one bit for each of the 168 hours of a week. An empty value
// becomes all ones, which permits every hour; a longer one is cut and a shorter one filled up with
// ones.
std::string LogonHours(const std::string& hours) {
    std::string h = hours;
    h.resize(21, '\xff');
    return h;
}

// A password as the users table keeps it: a blank one (or none) as no hash, any other hashed.
void BindPassword(Stmt& q, int i, const std::optional<std::string>& password) {
    // AddUser therefore stores the same for no password and for an empty one. UpdateUser tells
    // them apart and calls this only when a password was given.
    if (password && !password->empty()) {
        q.bind(i, detail::HashPassword(*password));
    } else {
        q.bind_null(i);
    }
}

// Adds the row and leaves the checks to the caller: realm, name and RID must be settled before.
// The realm, RID, logon times and bad password count inside u are not used.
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
    // The password counts as set now, whatever password_set in u says.
    q.bind(19, static_cast<std::int64_t>(std::time(nullptr)));
    BindPassword(q, 20, password);
    q.run();
    // To be read before another insert on this connection replaces it.
    return sqlite3_last_insert_rowid(db);
}

// --- groups ---

#define GROUP_SELECT(where) \
    "SELECT g.realm, g.kind, g.rid, g.builtin, g.name, g.comment, r.sid, g.id FROM groups g " \
    "JOIN realms r ON r.id = g.realm " where

// Works the SID out from the row: a built-in group gets the prefix S-1-5-32, any other its realm's
// SID, so RID 1005 under S-1-5-21-1-2-3 gives S-1-5-21-1-2-3-1005.
Group ReadGroup(const Stmt& q) {
    Group g;
    g.realm = q.i64(0);
    g.kind = q.text(1) == "global" ? GroupKind::global : GroupKind::local;
    g.rid = D(q.i64(2));
    g.builtin = q.i64(3) != 0;
    g.name = q.text(4);
    g.comment = q.text(5);
    g.sid = (g.builtin ? std::string(kBuiltinSid) : q.text(6)) + "-" + std::to_string(g.rid);
    return g;
}

// The text stored in the kind column. ReadGroup takes anything other than "global" for local, so
// the two must be changed together.
const char* KindText(GroupKind kind) { return kind == GroupKind::global ? "global" : "local"; }

// A group as lookups see it: BUILTIN's groups under that name, any other under its realm's.
Account GroupAccount(const Group& g, const std::string& realm_name, bool local) {
    return Account{g.sid,
                   g.builtin ? std::string(kBuiltinName) : realm_name,
                   g.name,
                   g.kind == GroupKind::global ? AccountKind::group : AccountKind::alias,
                   g.realm,
                   local};
}

// The group a GROUP_SELECT query finds first, as an account.
std::optional<Account> FirstGroupAccount(Stmt& q, const std::string& realm_name, bool local) {
    // realm_name matters for ordinary groups only; searches for built-in ones pass an empty
    // string, and GroupAccount fills in BUILTIN.
    if (!q.step()) return std::nullopt;
    return GroupAccount(ReadGroup(q), realm_name, local);
}

// BUILTIN itself, the domain of the built-in groups, counted with the local realm.
Account BuiltinDomain(RealmId local) {
    // The empty second field is the domain part: an entry that is a domain itself stands under no
    // other.
    return Account{std::string(kBuiltinSid), "", std::string(kBuiltinName), AccountKind::domain,
                   local, true};
}

// Kind and name must both match, so a local group is not found as a global one. Built-in groups
// are found as local groups of the realm; a caller that must spare them tests the builtin flag.
std::optional<std::pair<Group, std::int64_t>> GroupRow(sqlite3* db, RealmId realm, GroupKind kind,
                                                       std::string_view name) {
    Stmt q(db, GROUP_SELECT("WHERE g.realm = ?1 AND g.kind = ?2 AND g.fold = ?3"));
    q.bind(1, realm).bind(2, KindText(kind)).bind(3, FoldCase(name));
    if (!q.step()) return std::nullopt;
    return std::make_pair(ReadGroup(q), q.i64(7));
}

// Name and RID are the caller's to settle. The row id returned is what both member tables refer
// to.
std::int64_t InsertGroup(sqlite3* db, RealmId realm, GroupKind kind, std::string_view name,
                         std::string_view comment, DWORD rid, bool builtin) {
    Stmt q(db, "INSERT INTO groups(realm, kind, rid, builtin, name, fold, comment) "
               "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    q.bind(1, realm).bind(2, KindText(kind)).bind(3, I(rid)).bind(4, builtin ? 1 : 0);
    q.bind(5, name).bind(6, FoldCase(name)).bind(7, comment).run();
    return sqlite3_last_insert_rowid(db);
}

// Members are kept as SID text, which lets a local group hold accounts and groups of other realms.
// OR IGNORE turns a repeated member into a statement that changes nothing: AddLocalMember reports
// that as member_exists, while JoinDomain and the seeding pass over it.
void InsertLocalMember(sqlite3* db, std::int64_t group_id, std::string_view sid) {
    Stmt q(db, "INSERT OR IGNORE INTO local_members(grp, sid) VALUES(?1, ?2)");
    q.bind(1, group_id).bind(2, sid).run();
}

// Members are kept as user row ids here, so a global group cannot hold a group or a bare SID.
void InsertGroupMember(sqlite3* db, std::int64_t group_id, std::int64_t user_id) {
    Stmt q(db, "INSERT OR IGNORE INTO group_members(grp, user) VALUES(?1, ?2)");
    q.bind(1, group_id).bind(2, user_id).run();
}

// A local membership is plain text with no tie to the account's row, so deleting a user or group
// has to clear it here, in the local groups of every realm.
void DropSidEverywhere(sqlite3* db, const std::string& sid) {
    Stmt q(db, "DELETE FROM local_members WHERE sid = ?1");
    q.bind(1, sid).run();
}

std::string SidOf(const std::string& realm_sid, DWORD rid) {
    return realm_sid + "-" + std::to_string(rid);
}

// Parses "S-1-..." into its prefix and last sub-authority.
bool SplitSid(std::string_view sid, std::string_view& prefix, DWORD& rid) {
    // S-1-5-32-544 gives the prefix S-1-5-32 and the RID 544; a text that ends in a dash is
    // refused. The prefix is a view into sid and lives no longer than that text. On failure
    // neither output is written.
    auto dash = sid.rfind('-');
    if (dash == std::string_view::npos || dash + 1 >= sid.size()) return false;
    std::uint64_t v = 0;
    for (char c : sid.substr(dash + 1)) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<unsigned>(c - '0');
        // Tested after each digit, so v is below 2^32 before the next multiplication and cannot
        // overflow 64 bits however many digits follow.
        if (v > 0xFFFFFFFFull) return false;
    }
    prefix = sid.substr(0, dash);
    rid = static_cast<DWORD>(v);
    return true;
}

// Checks the form only, not whether an account has the SID. For S-1-5-32-544 the loop sees
// 5-32-544: two dashes make parts 2, and three digits remain at the end, so it passes. S-1-5--1
// fails at its second dash, S-1-5- after the loop for want of digits.
bool ValidSidText(std::string_view sid) {
    if (sid.substr(0, 4) != "S-1-") return false;
    int parts = 0;
    std::size_t digits = 0;
    for (char c : sid.substr(4)) {
        if (c == '-') {
            if (digits == 0) return false;
            ++parts;
            digits = 0;
        } else if (c >= '0' && c <= '9') {
            ++digits;
        } else {
            return false;
        }
    }
    // Each dash counted introduces one sub-authority, and a SID has room for at most 15 of them.
    return digits > 0 && parts <= 15;
}

}  // namespace

namespace detail {

// Gives the realm a random SID under which its accounts will stand. Only the realms row is made:
// the caller must add the row in computers or domains, without which the joined selects do not see
// the realm.
RealmId NewRealm(sqlite3* db, RealmKind kind, std::string_view name) {
    std::string sid = "S-1-5-21-" + std::to_string(Random32()) + "-" + std::to_string(Random32()) +
                      "-" + std::to_string(Random32());
    Stmt q(db, "INSERT INTO realms(kind, name, fold, sid) VALUES(?1, ?2, ?3, ?4)");
    q.bind(1, kind == RealmKind::domain ? "domain" : "computer").bind(2, name);
    q.bind(3, FoldCase(name)).bind(4, sid).run();
    return sqlite3_last_insert_rowid(db);
}

// Puts the standard accounts into a new realm, whose row must exist because its SID is read first.
// The RIDs are fixed and given without AllocRid. All are below 1000, the bound under which
// DeleteUser and DeleteGroup refuse.
void SeedRealmAccounts(sqlite3* db, RealmId realm, bool domain) {
    const std::string realm_sid = Realm(db, realm)->sid;
    User admin;
    admin.name = "Administrator";
    admin.comment = "Built-in account for administering the computer/domain";
    admin.flags = 0x10201;  // UF_SCRIPT | UF_NORMAL_ACCOUNT | UF_DONT_EXPIRE_PASSWD
    admin.priv = 2;         // USER_PRIV_ADMIN
    std::int64_t admin_id = InsertUser(db, realm, admin, 500, std::nullopt);

    User guest;
    guest.name = "Guest";
    guest.comment = "Built-in account for guest access to the computer/domain";
    guest.flags = 0x10223;  // ... | UF_ACCOUNTDISABLE | UF_PASSWD_NOTREQD
    guest.priv = 0;         // USER_PRIV_GUEST
    // Domain Guests (514) is made below for a domain only, so in a computer's realm the guest gets
    // 513.
    guest.primary_group_id = domain ? 514 : 513;
    std::int64_t guest_id = InsertUser(db, realm, guest, 501, std::nullopt);

    struct Builtin {
        DWORD rid;
        const char* name;
        const char* comment;
    };
    static constexpr Builtin builtins[] = {
        {544, "Administrators", "Members can fully administer the computer/domain"},
        {545, "Users", "Ordinary users"},
        {546, "Guests", "Users granted guest access to the computer/domain"},
        {547, "Power Users", "Members can share directories and printers"},
        {551, "Backup Operators", "Members can bypass file security to back up files"},
        {552, "Replicator", "Supports file replication in a domain"},
    };
    // Maps RID to row id, which the memberships below need and which is not known before the
    // insert.
    std::map<DWORD, std::int64_t> ids;
    for (const auto& b : builtins)
        ids[b.rid] = InsertGroup(db, realm, GroupKind::local, b.name, b.comment, b.rid, true);
    // Administrator and Guest are direct members in every realm, while Users starts out empty
    // unless the realm is a domain.
    InsertLocalMember(db, ids[544], SidOf(realm_sid, 500));
    InsertLocalMember(db, ids[546], SidOf(realm_sid, 501));

    if (domain) {
        std::int64_t admins = InsertGroup(db, realm, GroupKind::global, "Domain Admins",
                                          "Designated administrators of the domain", 512, false);
        std::int64_t users = InsertGroup(db, realm, GroupKind::global, "Domain Users",
                                         "All domain users", 513, false);
        std::int64_t guests = InsertGroup(db, realm, GroupKind::global, "Domain Guests",
                                          "All domain guests", 514, false);
        // The users must be in by now, as their row ids are used. Administrator joins Domain
        // Admins and Domain Users, Guest only Domain Guests.
        InsertGroupMember(db, admins, admin_id);
        InsertGroupMember(db, users, admin_id);
        InsertGroupMember(db, guests, guest_id);
        // The global groups enter the local ones by SID, which makes a chain: a user in Domain
        // Admins counts as an administrator through RID 512 in Administrators.
        InsertLocalMember(db, ids[544], SidOf(realm_sid, 512));
        InsertLocalMember(db, ids[545], SidOf(realm_sid, 513));
        InsertLocalMember(db, ids[546], SidOf(realm_sid, 514));
    }
}

}  // namespace detail

// With no default label, a compiler that checks switches over enums can point out a status without
// a text. The line after the switch covers values outside the enum.
const char* StatusText(Status status) {
    switch (status) {
        case Status::ok: return "done";
        case Status::invalid_name: return "the name is not valid";
        case Status::no_such_computer: return "no such computer";
        case Status::no_such_domain: return "no such domain";
        case Status::no_such_user: return "no such user";
        case Status::no_such_group: return "no such group";
        case Status::no_such_alias: return "no such local group";
        case Status::no_such_account: return "no such account";
        case Status::user_exists: return "a user of that name exists";
        case Status::group_exists: return "a group of that name exists";
        case Status::alias_exists: return "a local group of that name exists";
        case Status::domain_exists: return "a domain of that name exists";
        case Status::computer_exists: return "a computer of that name exists";
        case Status::member_exists: return "the account is already a member";
        case Status::not_member: return "the account is not a member";
        case Status::not_controller: return "global groups exist only on domain controllers";
        case Status::is_controller: return "the computer is a domain controller";
        case Status::special_account: return "built-in accounts and groups cannot be removed";
        case Status::share_exists: return "a share of that name exists";
        case Status::no_such_share: return "no such share";
        case Status::printer_exists: return "a printer of that name exists";
        case Status::no_such_printer: return "no such printer";
        case Status::trust_exists: return "the trust exists";
        case Status::no_such_trust: return "no such trust";
    }
    return "unknown status";
}

// --- computers and domains ---

Computer LocalComputer() {
    detail::Session s;
    return LocalComputerOf(s.db());
}

std::optional<Computer> FindComputer(std::string_view name) {
    detail::Session s;
    return ComputerByName(s.db(), name);
}

std::optional<Computer> ComputerById(RealmId id) {
    detail::Session s;
    return ComputerOf(s.db(), id);
}

std::vector<Computer> Computers() {
    detail::Session s;
    // Ordered by the folded name, so letter case does not affect the order.
    Stmt q(s.db(), COMPUTER_SELECT("ORDER BY r.fold"));
    std::vector<Computer> out;
    while (q.step()) out.push_back(ReadComputer(q));
    return out;
}

RealmId AccountRealm(const Computer& computer) { return AccountRealmOf(computer); }

std::optional<Domain> FindDomain(std::string_view name) {
    detail::Session s;
    return DomainByName(s.db(), name);
}

// As with ComputerOf, the id of a computer's realm gives nullopt, since it has no row in domains.
std::optional<Domain> DomainById(RealmId id) {
    detail::Session s;
    return DomainOf(s.db(), id);
}

std::vector<Domain> Domains() {
    detail::Session s;
    Stmt q(s.db(), DOMAIN_SELECT("ORDER BY r.fold"));
    std::vector<Domain> out;
    while (q.step()) out.push_back(ReadDomain(q));
    return out;
}

// Makes a domain and its controller in one transaction: an existing computer is promoted or a new
// one added, then come the domain's realm, the link in both directions and the standard accounts.
// A new controller gets no accounts seeded in its own realm, as AccountRealmOf sends its lookups
// to the domain.
Status CreateDomain(std::string_view name, std::string_view controller, Domain* created) {
    if (!ValidName(name, 15) || !ValidName(StripServer(controller), 15)) return Status::invalid_name;
    Transaction tx;
    detail::Session s;
    sqlite3* db = s.db();
    // The new domain's name is looked for among domains and computers, and the controller's among
    // the domains, so that a name given to FindAccountByName does not become ambiguous.
    if (DomainByName(db, name)) return Status::domain_exists;
    if (ComputerByName(db, name)) return Status::computer_exists;
    if (DomainByName(db, StripServer(controller))) return Status::domain_exists;
    auto dc = ComputerByName(db, controller);
    // A computer has a single domain column, so it can control one domain at most.
    if (dc && dc->is_controller) return Status::is_controller;
    RealmId dc_id;
    if (dc) {
        dc_id = dc->id;
    } else {
        dc_id = detail::NewRealm(db, detail::RealmKind::computer, StripServer(controller));
        Stmt q(db, "INSERT INTO computers(realm) VALUES(?1)");
        q.bind(1, dc_id).run();
    }
    RealmId domain = detail::NewRealm(db, detail::RealmKind::domain, name);
    {
        Stmt q(db, "INSERT INTO domains(realm, controller) VALUES(?1, ?2)");
        q.bind(1, domain).bind(2, dc_id).run();
    }
    {
        // AccountRealmOf needs both columns; from here on the computer answers with the new
        // domain's accounts.
        Stmt q(db, "UPDATE computers SET is_controller = 1, domain = ?2 WHERE realm = ?1");
        q.bind(1, dc_id).bind(2, domain).run();
    }
    detail::SeedRealmAccounts(db, domain, true);
    // Filled in before the commit, so the caller should rely on it only when the status is ok.
    if (created) *created = *DomainOf(db, domain);
    tx.commit();
    return Status::ok;
}

// Sets or replaces the computer's domain. A controller is refused, because its domain column names
// the domain it controls.
Status JoinDomain(RealmId computer, std::string_view domain_name) {
    Transaction tx;
    detail::Session s;
    sqlite3* db = s.db();
    auto c = ComputerOf(db, computer);
    if (!c) return Status::no_such_computer;
    auto d = DomainByName(db, domain_name);
    if (!d) return Status::no_such_domain;
    if (c->is_controller) return Status::is_controller;
    {
        Stmt q(db, "UPDATE computers SET domain = ?2 WHERE realm = ?1");
        q.bind(1, computer).bind(2, d->id).run();
    }
    // As on NT, the domain's administrators and users become the member's too.
    if (auto admins = GroupRow(db, computer, GroupKind::local, "Administrators"))
        InsertLocalMember(db, admins->second, SidOf(d->sid, 512));
    // A group that cannot be found is passed over, and a SID that is already a member is ignored,
    // so joining the same domain again succeeds.
    if (auto users = GroupRow(db, computer, GroupKind::local, "Users"))
        InsertLocalMember(db, users->second, SidOf(d->sid, 513));
    tx.commit();
    return Status::ok;
}

// A trust runs one way: the row says that domain trusts other, and TrustedDomains reads it in that
// direction. A mutual trust takes two calls with the names exchanged.
Status AddTrust(std::string_view domain, std::string_view other) {
    Transaction tx;
    detail::Session s;
    auto a = DomainByName(s.db(), domain);
    auto b = DomainByName(s.db(), other);
    if (!a || !b) return Status::no_such_domain;
    if (a->id == b->id) return Status::invalid_name;
    Stmt q(s.db(), "INSERT OR IGNORE INTO trusts(domain, other) VALUES(?1, ?2)");
    q.bind(1, a->id).bind(2, b->id).run();
    return CommitIfChanged(s.db(), tx, Status::trust_exists);
}

// Takes away this direction only; a trust the other way round is a row of its own and stays.
Status RemoveTrust(std::string_view domain, std::string_view other) {
    Transaction tx;
    detail::Session s;
    auto a = DomainByName(s.db(), domain);
    auto b = DomainByName(s.db(), other);
    if (!a || !b) return Status::no_such_domain;
    Stmt q(s.db(), "DELETE FROM trusts WHERE domain = ?1 AND other = ?2");
    q.bind(1, a->id).bind(2, b->id).run();
    return CommitIfChanged(s.db(), tx, Status::no_such_trust);
}

// An unknown domain gives an empty list, the same as a domain without trusts.
std::vector<std::string> TrustedDomains(std::string_view domain) {
    detail::Session s;
    std::vector<std::string> out;
    auto a = DomainByName(s.db(), domain);
    if (!a) return out;
    Stmt q(s.db(), "SELECT r.name FROM trusts t JOIN realms r ON r.id = t.other "
                   "WHERE t.domain = ?1 ORDER BY r.fold");
    q.bind(1, a->id);
    while (q.step()) out.push_back(q.text(0));
    return out;
}

// --- users ---

std::optional<User> FindUser(RealmId realm, std::string_view name) {
    detail::Session s;
    auto row = UserRow(s.db(), realm, name);
    if (!row) return std::nullopt;
    return row->first;
}

// Pages by folded name: with limit 50, offsets 0 and 50 give adjoining pages as long as no user is
// added, renamed or removed between the calls.
std::vector<User> ListUsers(RealmId realm, std::size_t offset, std::size_t limit) {
    detail::Session s;
    Stmt q(s.db(), USER_SELECT("WHERE realm = ?1 ORDER BY fold LIMIT ?2 OFFSET ?3"));
    q.bind(1, realm).bind(2, Limit(limit)).bind(3, Offset(offset));
    std::vector<User> out;
    while (q.step()) out.push_back(ReadUser(q));
    return out;
}

std::size_t CountUsers(RealmId realm) {
    detail::Session s;
    Stmt q(s.db(), "SELECT count(*) FROM users WHERE realm = ?1");
    q.bind(1, realm);
    // count(*) without GROUP BY yields one row even for an empty realm, so the result of step
    // needs no test.
    q.step();
    return static_cast<std::size_t>(q.i64(0));
}

// Checks the name's form, the realm and the name's use, then takes a RID and adds the row. The
// realm and RID inside user are ignored in favour of the parameter and AllocRid.
Status AddUser(RealmId realm, const User& user, const std::optional<std::string>& password,
               User* created) {
    if (!ValidName(user.name)) return Status::invalid_name;
    Transaction tx;
    detail::Session s;
    sqlite3* db = s.db();
    auto info = Realm(db, realm);
    // This status stands for any realm id that is not found, a domain's included.
    if (!info) return Status::no_such_computer;
    if (Status taken = NameTaken(db, realm, user.name); taken != Status::ok) return taken;
    DWORD rid = AllocRid(db, realm);
    std::int64_t id = InsertUser(db, realm, user, rid, password);
    if (info->domain) {
        // Every domain account is a member of its primary group, Domain Users.
        Stmt q(db, "SELECT id FROM groups WHERE realm = ?1 AND kind = 'global' AND rid = ?2");
        q.bind(1, realm).bind(2, I(user.primary_group_id));
        // Reads user.primary_group_id as given, so 512 would make the user a domain administrator.
        // An ID that matches no global group of the realm adds no membership.
        if (q.step()) InsertGroupMember(db, q.i64(0), id);
    }
    // Read back instead of copied from user, so the caller sees the new RID and the logon hours as
    // stored.
    if (created) *created = UserRow(db, realm, user.name)->first;
    tx.commit();
    return Status::ok;
}

// name finds the user and u.name is the name it gets, so a rename is part of the update. The RID
// is not written, so the SID and the local memberships that rest on it outlive a rename.
Status UpdateUser(RealmId realm, std::string_view name, const User& u,
                  const std::optional<std::string>& password) {
    if (!ValidName(u.name)) return Status::invalid_name;
    Transaction tx;
    detail::Session s;
    sqlite3* db = s.db();
    auto row = UserRow(db, realm, name);
    if (!row) return Status::no_such_user;
    if (Status taken = NameTaken(db, realm, u.name, row->second); taken != Status::ok) return taken;
    Stmt q(db,
           "UPDATE users SET name = ?2, fold = ?3, full_name = ?4, comment = ?5, usr_comment = ?6, "
           "home_dir = ?7, home_dir_drive = ?8, script_path = ?9, profile = ?10, "
           "workstations = ?11, logon_hours = ?12, flags = ?13, priv = ?14, acct_expires = ?15, "
           "primary_group_id = ?16, password_expired = ?17 WHERE id = ?1");
    q.bind(1, row->second).bind(2, u.name).bind(3, FoldCase(u.name)).bind(4, u.full_name);
    q.bind(5, u.comment).bind(6, u.usr_comment).bind(7, u.home_dir).bind(8, u.home_dir_drive);
    q.bind(9, u.script_path).bind(10, u.profile).bind(11, u.workstations);
    q.bind_blob(12, LogonHours(u.logon_hours)).bind(13, I(u.flags)).bind(14, I(u.priv));
    q.bind(15, I(u.acct_expires)).bind(16, I(u.primary_group_id)).bind(17, I(u.password_expired));
    q.run();
    // No value keeps the old password. An empty one clears the hash, and either kind of change
    // restarts password_set.
    if (password) {
        Stmt p(db, "UPDATE users SET password_hash = ?2, password_set = ?3 WHERE id = ?1");
        p.bind(1, row->second);
        BindPassword(p, 2, password);
        p.bind(3, static_cast<std::int64_t>(std::time(nullptr))).run();
    }
    tx.commit();
    return Status::ok;
}

Status DeleteUser(RealmId realm, std::string_view name) {
    Transaction tx;
    detail::Session s;
    sqlite3* db = s.db();
    auto row = UserRow(db, realm, name);
    if (!row) return Status::no_such_user;
    // The standard accounts, Administrator (500) and Guest (501), lie below this bound.
    if (row->first.rid < 1000) return Status::special_account;
    auto info = Realm(db, realm);
    Stmt q(db, "DELETE FROM users WHERE id = ?1");
    q.bind(1, row->second).run();
    // The SID is put together from the row read before the deletion, as the RID cannot be looked
    // up any more.
    DropSidEverywhere(db, SidOf(info->sid, row->first.rid));
    tx.commit();
    return Status::ok;
}

// An unknown user gives false, the same answer as a wrong password, so the caller cannot tell the
// two apart.
bool CheckPassword(RealmId realm, std::string_view name, std::string_view password) {
    std::string stored;
    bool has = false;
    {
        // The hash is copied out in a scope of its own, so the session has ended before the
        // password is verified.
        detail::Session s;
        Stmt q(s.db(), "SELECT password_hash FROM users WHERE realm = ?1 AND fold = ?2");
        q.bind(1, realm).bind(2, FoldCase(name));
        if (!q.step()) return false;
        has = !q.is_null(0);
        stored = q.text(0);
    }
    // No stored hash means a blank password: the empty string matches and nothing else does.
    if (!has) return password.empty();
    return detail::VerifyPassword(password, stored);
}

// --- groups ---

std::optional<Group> FindGroup(RealmId realm, GroupKind kind, std::string_view name) {
    detail::Session s;
    auto row = GroupRow(s.db(), realm, kind, name);
    if (!row) return std::nullopt;
    return row->first;
}

// Lists one kind at a time; for local groups that includes the built-in ones, which stand in the
// same table.
std::vector<Group> ListGroups(RealmId realm, GroupKind kind, std::size_t offset,
                              std::size_t limit) {
    detail::Session s;
    Stmt q(s.db(), GROUP_SELECT("WHERE g.realm = ?1 AND g.kind = ?2 ORDER BY g.fold LIMIT ?3 OFFSET ?4"));
    q.bind(1, realm).bind(2, KindText(kind)).bind(3, Limit(limit)).bind(4, Offset(offset));
    std::vector<Group> out;
    while (q.step()) out.push_back(ReadGroup(q));
    return out;
}

// Counts by the same condition that ListGroups selects by, so it gives the total to page through.
std::size_t CountGroups(RealmId realm, GroupKind kind) {
    detail::Session s;
    Stmt q(s.db(), "SELECT count(*) FROM groups WHERE realm = ?1 AND kind = ?2");
    q.bind(1, realm).bind(2, KindText(kind));
    q.step();
    return static_cast<std::size_t>(q.i64(0));
}

Status AddGroup(RealmId realm, GroupKind kind, std::string_view name, std::string_view comment,
                Group* created) {
    if (!ValidName(name)) return Status::invalid_name;
    Transaction tx;
    detail::Session s;
    sqlite3* db = s.db();
    auto info = Realm(db, realm);
    if (!info) return Status::no_such_computer;
    // Global groups exist only in a domain's realm, so a computer's own realm is turned away even
    // when the computer is a member of a domain.
    if (kind == GroupKind::global && !info->domain) return Status::not_controller;
    if (Status taken = NameTaken(db, realm, name); taken != Status::ok) return taken;
    // AllocRid runs first, as an argument, so the counter has moved before the insert; a rollback
    // takes back both.
    InsertGroup(db, realm, kind, name, comment, AllocRid(db, realm), false);
    if (created) *created = GroupRow(db, realm, kind, name)->first;
    tx.commit();
    return Status::ok;
}

namespace {
// The same failure has two statuses, because NT calls a local group an alias.
Status MissingGroup(GroupKind kind) {
    return kind == GroupKind::global ? Status::no_such_group : Status::no_such_alias;
}
}  // namespace

// Built-in groups are accepted here; DeleteGroup is where they are turned away.
Status SetGroupComment(RealmId realm, GroupKind kind, std::string_view name,
                       std::string_view comment) {
    Transaction tx;
    detail::Session s;
    auto row = GroupRow(s.db(), realm, kind, name);
    if (!row) return MissingGroup(kind);
    Stmt q(s.db(), "UPDATE groups SET comment = ?2 WHERE id = ?1");
    q.bind(1, row->second).bind(2, comment).run();
    tx.commit();
    return Status::ok;
}

Status DeleteGroup(RealmId realm, GroupKind kind, std::string_view name) {
    Transaction tx;
    detail::Session s;
    auto row = GroupRow(s.db(), realm, kind, name);
    if (!row) return MissingGroup(kind);
    // The flag catches the built-in local groups, and the bound catches a domain's standard global
    // groups, 512 to 514, which do not carry the flag.
    if (row->first.builtin || row->first.rid < 1000) return Status::special_account;
    Stmt q(s.db(), "DELETE FROM groups WHERE id = ?1");
    q.bind(1, row->second).run();
    // A global group can be a member of local groups, as Domain Admins is of Administrators, so
    // its SID has to go as well.
    DropSidEverywhere(s.db(), row->first.sid);
    tx.commit();
    return Status::ok;
}

// Group and user are looked up in the same realm, so a global group takes only users of its own
// domain.
Status AddGroupMember(RealmId realm, std::string_view group, std::string_view user) {
    Transaction tx;
    detail::Session s;
    auto g = GroupRow(s.db(), realm, GroupKind::global, group);
    if (!g) return Status::no_such_group;
    auto u = UserRow(s.db(), realm, user);
    if (!u) return Status::no_such_user;
    InsertGroupMember(s.db(), g->second, u->second);
    return CommitIfChanged(s.db(), tx, Status::member_exists);
}

Status RemoveGroupMember(RealmId realm, std::string_view group, std::string_view user) {
    Transaction tx;
    detail::Session s;
    auto g = GroupRow(s.db(), realm, GroupKind::global, group);
    if (!g) return Status::no_such_group;
    auto u = UserRow(s.db(), realm, user);
    if (!u) return Status::no_such_user;
    Stmt q(s.db(), "DELETE FROM group_members WHERE grp = ?1 AND user = ?2");
    q.bind(1, g->second).bind(2, u->second).run();
    return CommitIfChanged(s.db(), tx, Status::not_member);
}

// nullopt means that there is no such global group. An empty list means a group without members or
// an offset past the end.
std::optional<std::vector<std::string>> GroupMembers(RealmId realm, std::string_view group,
                                                     std::size_t offset, std::size_t limit) {
    detail::Session s;
    auto g = GroupRow(s.db(), realm, GroupKind::global, group);
    if (!g) return std::nullopt;
    Stmt q(s.db(), "SELECT u.name FROM group_members m JOIN users u ON u.id = m.user "
                   "WHERE m.grp = ?1 ORDER BY u.fold LIMIT ?2 OFFSET ?3");
    q.bind(1, g->second).bind(2, Limit(limit)).bind(3, Offset(offset));
    std::vector<std::string> out;
    while (q.step()) out.push_back(q.text(0));
    return out;
}

// Covers global groups only, through their row ids. Local groups hold SIDs and are found by
// LocalGroupsWithMembers.
std::optional<std::vector<Group>> GroupsOfUser(RealmId realm, std::string_view user) {
    detail::Session s;
    auto u = UserRow(s.db(), realm, user);
    if (!u) return std::nullopt;
    // A further join can be passed in because the macro's argument follows directly on its own
    // FROM and JOIN text.
    Stmt q(s.db(), GROUP_SELECT("JOIN group_members m ON m.grp = g.id WHERE m.user = ?1 "
                                "ORDER BY g.fold"));
    q.bind(1, u->second);
    std::vector<Group> out;
    while (q.step()) out.push_back(ReadGroup(q));
    return out;
}

// Accepts any well-formed SID, including one the directory does not know. A malformed one is
// refused before a transaction is opened.
Status AddLocalMember(RealmId realm, std::string_view group, std::string_view sid) {
    if (!ValidSidText(sid)) return Status::no_such_account;
    Transaction tx;
    detail::Session s;
    auto g = GroupRow(s.db(), realm, GroupKind::local, group);
    if (!g) return Status::no_such_alias;
    InsertLocalMember(s.db(), g->second, sid);
    return CommitIfChanged(s.db(), tx, Status::member_exists);
}

// The form is not checked here: text that matches no member, malformed or not, ends in not_member.
Status RemoveLocalMember(RealmId realm, std::string_view group, std::string_view sid) {
    Transaction tx;
    detail::Session s;
    auto g = GroupRow(s.db(), realm, GroupKind::local, group);
    if (!g) return Status::no_such_alias;
    Stmt q(s.db(), "DELETE FROM local_members WHERE grp = ?1 AND sid = ?2");
    q.bind(1, g->second).bind(2, sid).run();
    return CommitIfChanged(s.db(), tx, Status::not_member);
}

std::optional<std::vector<std::string>> LocalMembers(RealmId realm, std::string_view group,
                                                     std::size_t offset, std::size_t limit) {
    detail::Session s;
    auto g = GroupRow(s.db(), realm, GroupKind::local, group);
    if (!g) return std::nullopt;
    // The members are SIDs without a name to sort by, so the row id supplies the fixed order that
    // paging needs.
    Stmt q(s.db(), "SELECT sid FROM local_members WHERE grp = ?1 ORDER BY id LIMIT ?2 OFFSET ?3");
    q.bind(1, g->second).bind(2, Limit(limit)).bind(3, Offset(offset));
    std::vector<std::string> out;
    while (q.step()) out.push_back(q.text(0));
    return out;
}

// Finds the local groups of the realm that hold one of the given SIDs directly; chains are not
// followed. To reach Administrators through Domain Admins, the caller has to pass the SID of
// Domain Admins along with the user's own.
std::vector<Group> LocalGroupsWithMembers(RealmId realm, const std::vector<std::string>& sids) {
    detail::Session s;
    std::map<std::string, Group> found;
    for (const auto& sid : sids) {
        Stmt q(s.db(), GROUP_SELECT("JOIN local_members m ON m.grp = g.id "
                                    "WHERE g.realm = ?1 AND g.kind = 'local' AND m.sid = ?2"));
        q.bind(1, realm).bind(2, sid);
        while (q.step()) {
            Group g = ReadGroup(q);
            // Keyed by folded name, so a group reached through two SIDs appears once and the
            // result comes out in name order. std::move is only a cast here: FoldCase has read the
            // name before emplace moves g into the map.
            found.emplace(FoldCase(g.name), std::move(g));
        }
    }
    std::vector<Group> out;
    for (auto& [fold, g] : found) out.push_back(std::move(g));
    return out;
}

// --- name <-> SID ---

AccountSnapshot LoadAccounts() {
    detail::Session s;
    sqlite3* db = s.db();
    // One read transaction, so that the generation belongs to exactly what was read (unless the
    // caller's transaction already holds everything still).
    const bool own = sqlite3_get_autocommit(db) != 0;
    // Only a transaction begun here is ended here; inside a caller's transaction SQLite would
    // refuse a second BEGIN.
    if (own) detail::Exec(db, "BEGIN");
    AccountSnapshot snap;
    try {
        snap.generation = Generation(Area::accounts);
        snap.local_computer = LocalComputerOf(db);
        const RealmId local = AccountRealmOf(snap.local_computer);
        std::map<RealmId, std::string> realm_names;
        {
            Stmt q(db, "SELECT id, name, sid FROM realms ORDER BY id");
            while (q.step()) {
                // The user and group loops below take their realm names from this map, so the
                // realms have to be read first.
                realm_names[q.i64(0)] = q.text(1);
                snap.accounts.push_back(
                    {q.text(2), "", q.text(1), AccountKind::domain, q.i64(0), q.i64(0) == local});
            }
        }
        snap.accounts.push_back(BuiltinDomain(local));
        {
            Stmt q(db, "SELECT u.realm, u.rid, u.name, r.sid FROM users u "
                       "JOIN realms r ON r.id = u.realm ORDER BY u.realm, u.fold");
            while (q.step()) {
                RealmId realm = q.i64(0);
                snap.accounts.push_back({SidOf(q.text(3), D(q.i64(1))), realm_names[realm],
                                         q.text(2), AccountKind::user, realm, realm == local});
            }
        }
        {
            // Built-in rows of every realm are included, so one built-in SID can appear several
            // times with different realm and local values.
            Stmt q(db, GROUP_SELECT("ORDER BY g.realm, g.fold"));
            while (q.step()) {
                const Group g = ReadGroup(q);
                snap.accounts.push_back(GroupAccount(g, realm_names[g.realm], g.realm == local));
            }
        }
    } catch (...) {
        // Called without a check, so that a failing rollback does not hide the exception that is
        // passed on.
        if (own) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    if (own) detail::Exec(db, "COMMIT");
    return snap;
}

namespace {

// Finds a user or an ordinary group of one realm. Built-in groups are left to BuiltinByName,
// because they answer under BUILTIN and not under the realm's name.
std::optional<Account> AccountInRealm(sqlite3* db, RealmId realm, const std::string& realm_name,
                                      const std::string& realm_sid, bool local,
                                      std::string_view name) {
    if (auto u = UserRow(db, realm, name))
        return Account{SidOf(realm_sid, u->first.rid), realm_name, u->first.name,
                       AccountKind::user, realm, local};
    Stmt q(db, GROUP_SELECT("WHERE g.realm = ?1 AND g.fold = ?2 AND g.builtin = 0"));
    q.bind(1, realm).bind(2, FoldCase(name));
    return FirstGroupAccount(q, realm_name, local);
}

std::optional<Account> BuiltinByName(sqlite3* db, RealmId local, std::string_view name) {
    Stmt q(db, GROUP_SELECT("WHERE g.realm = ?1 AND g.fold = ?2 AND g.builtin = 1"));
    q.bind(1, local).bind(2, FoldCase(name));
    return FirstGroupAccount(q, "", true);
}

}  // namespace

// A realm's own SID also has the shape of a prefix and a RID, so the whole text is compared with
// BUILTIN and the realms before it is split. S-1-5-32 would otherwise be taken for RID 32 under
// S-1-5.
std::optional<Account> FindAccountBySid(std::string_view sid) {
    detail::Session s;
    sqlite3* db = s.db();
    const RealmId local = AccountRealmOf(LocalComputerOf(db));
    if (sid == kBuiltinSid) return BuiltinDomain(local);
    {
        Stmt q(db, "SELECT id, name FROM realms WHERE sid = ?1");
        q.bind(1, sid);
        if (q.step())
            return Account{std::string(sid), "", q.text(1), AccountKind::domain, q.i64(0),
                           q.i64(0) == local};
    }
    std::string_view prefix;
    DWORD rid = 0;
    if (!SplitSid(sid, prefix, rid)) return std::nullopt;
    if (prefix == kBuiltinSid) {
        Stmt q(db, GROUP_SELECT("WHERE g.realm = ?1 AND g.builtin = 1 AND g.rid = ?2"));
        // Built-in SIDs do not say which realm they mean; they are taken as those of the local
        // account realm.
        q.bind(1, local).bind(2, I(rid));
        return FirstGroupAccount(q, "", true);
    }
    RealmId realm;
    std::string realm_name;
    {
        Stmt q(db, "SELECT id, name FROM realms WHERE sid = ?1");
        q.bind(1, prefix);
        if (!q.step()) return std::nullopt;
        realm = q.i64(0);
        realm_name = q.text(1);
    }
    {
        Stmt q(db, "SELECT name FROM users WHERE realm = ?1 AND rid = ?2");
        q.bind(1, realm).bind(2, I(rid));
        if (q.step())
            return Account{std::string(sid), realm_name, q.text(0), AccountKind::user, realm,
                           realm == local};
    }
    Stmt q(db, "SELECT name, kind FROM groups WHERE realm = ?1 AND rid = ?2 AND builtin = 0");
    q.bind(1, realm).bind(2, I(rid));
    if (q.step())
        return Account{std::string(sid), realm_name, q.text(0),
                       q.text(1) == "global" ? AccountKind::group : AccountKind::alias, realm,
                       realm == local};
    return std::nullopt;
}

// A given domain limits the search to that realm. Without one, nearer names win: built-in groups,
// then the local realm, then names of realms, and last the accounts of the domains.
std::optional<Account> FindAccountByName(std::string_view domain, std::string_view name) {
    detail::Session s;
    sqlite3* db = s.db();
    const Computer local_computer = LocalComputerOf(db);
    const RealmId local = AccountRealmOf(local_computer);
    auto local_info = Realm(db, local);
    if (name.empty()) return std::nullopt;

    if (EqualNoCase(domain, kBuiltinName)) return BuiltinByName(db, local, name);
    if (!domain.empty()) {
        // A computer name stands for the account database it serves.
        RealmId realm = 0;
        // On a controller's name AccountRealmOf leads to the domain, so the accounts come back
        // under the domain's name and not under the computer's.
        if (auto c = ComputerByName(db, domain)) {
            realm = AccountRealmOf(*c);
        } else if (auto d = DomainByName(db, domain)) {
            realm = d->id;
        } else {
            return std::nullopt;
        }
        auto info = Realm(db, realm);
        return AccountInRealm(db, realm, info->name, info->sid, realm == local, name);
    }

    if (auto a = BuiltinByName(db, local, name)) return a;
    if (auto a = AccountInRealm(db, local, local_info->name, local_info->sid, true, name)) return a;
    {
        // kind = 'domain' is 1 or 0, so descending order puts a domain ahead of a computer of that
        // name.
        Stmt q(db, "SELECT id, name, sid FROM realms WHERE fold = ?1 ORDER BY kind = 'domain' DESC");
        q.bind(1, FoldCase(name));
        if (q.step())
            return Account{q.text(2), "", q.text(1), AccountKind::domain, q.i64(0),
                           q.i64(0) == local};
    }
    if (EqualNoCase(name, kBuiltinName)) return BuiltinDomain(local);
    // The local computer's domain before any other, as NT asks its primary domain first.
    std::vector<Domain> order;
    {
        Stmt q(db, DOMAIN_SELECT("ORDER BY r.id"));
        while (q.step()) {
            Domain d = ReadDomain(q);
            if (local_computer.domain && d.id == *local_computer.domain) {
                // Put in front wherever it stands in id order: with domains 4, 7 and 9 and the
                // computer in 7, the order becomes 7, 4, 9.
                order.insert(order.begin(), d);
            } else {
                order.push_back(d);
            }
        }
    }
    for (const auto& d : order) {
        // On a controller the local realm is a domain too and was searched before this loop.
        if (d.id == local) continue;
        if (auto a = AccountInRealm(db, d.id, d.name, d.sid, false, name)) return a;
    }
    return std::nullopt;
}

// --- shares ---

namespace {

// ReadShare goes by this column order, so the two have to change together.
#define SHARE_SELECT(where) \
    "SELECT computer, name, path, remark, type, permissions, max_uses FROM shares " where

Share ReadShare(const Stmt& q) {
    Share sh;
    sh.computer = q.i64(0);
    sh.name = q.text(1);
    sh.path = q.text(2);
    sh.remark = q.text(3);
    sh.type = D(q.i64(4));
    sh.permissions = D(q.i64(5));
    sh.max_uses = D(q.i64(6));
    return sh;
}
}  // namespace

// computer is the realm id of the computer itself, not its account realm: a controller's shares
// stand under its own id.
std::optional<Share> FindShare(RealmId computer, std::string_view name) {
    detail::Session s;
    Stmt q(s.db(), SHARE_SELECT("WHERE computer = ?1 AND fold = ?2"));
    q.bind(1, computer).bind(2, FoldCase(name));
    if (q.step()) return ReadShare(q);
    return std::nullopt;
}

std::vector<Share> ListShares(RealmId computer) {
    detail::Session s;
    Stmt q(s.db(), SHARE_SELECT("WHERE computer = ?1 ORDER BY fold"));
    q.bind(1, computer);
    std::vector<Share> out;
    while (q.step()) out.push_back(ReadShare(q));
    return out;
}

// An insert that the table's constraints turn away changes no row and is reported as share_exists,
// so no lookup is made beforehand.
Status AddShare(const Share& share) {
    if (!ValidShareName(share.name)) return Status::invalid_name;
    Transaction tx;
    detail::Session s;
    if (!ComputerOf(s.db(), share.computer)) return Status::no_such_computer;
    Stmt q(s.db(), "INSERT OR IGNORE INTO shares(computer, name, fold, path, remark, type, "
                   "permissions, max_uses) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    q.bind(1, share.computer).bind(2, share.name).bind(3, FoldCase(share.name)).bind(4, share.path);
    q.bind(5, share.remark).bind(6, I(share.type)).bind(7, I(share.permissions));
    q.bind(8, I(share.max_uses)).run();
    return CommitIfChanged(s.db(), tx, Status::share_exists);
}

Status DeleteShare(RealmId computer, std::string_view name) {
    Transaction tx;
    detail::Session s;
    Stmt q(s.db(), "DELETE FROM shares WHERE computer = ?1 AND fold = ?2");
    q.bind(1, computer).bind(2, FoldCase(name)).run();
    return CommitIfChanged(s.db(), tx, Status::no_such_share);
}

// --- printers ---

std::optional<Printer> FindPrinter(std::string_view name) {
    detail::Session s;
    Stmt q(s.db(), "SELECT name, descriptor FROM printers WHERE fold = ?1");
    q.bind(1, FoldCase(name));
    if (q.step()) return Printer{q.text(0), q.blob(1)};
    return std::nullopt;
}

std::vector<std::string> PrinterNames() {
    detail::Session s;
    Stmt q(s.db(), "SELECT name FROM printers ORDER BY fold");
    std::vector<std::string> out;
    while (q.step()) out.push_back(q.text(0));
    return out;
}

// Backslashes and commas are refused in printer names, and the length is limited to 256 bytes. The
// descriptor is stored as it comes, without a check.
Status AddPrinter(std::string_view name, std::string_view descriptor) {
    if (name.empty() || name.size() > 256 || name.find('\\') != std::string_view::npos ||
        name.find(',') != std::string_view::npos)
        return Status::invalid_name;
    Transaction tx;
    detail::Session s;
    Stmt q(s.db(), "INSERT OR IGNORE INTO printers(name, fold, descriptor) VALUES(?1, ?2, ?3)");
    q.bind(1, name).bind(2, FoldCase(name)).bind_blob(3, descriptor).run();
    return CommitIfChanged(s.db(), tx, Status::printer_exists);
}

Status SetPrinterDescriptor(std::string_view name, std::string_view descriptor) {
    Transaction tx;
    detail::Session s;
    // The update counts a matched row even if the descriptor is the same as before, so
    // no_such_printer is returned only when the name is not found.
    Stmt q(s.db(), "UPDATE printers SET descriptor = ?2 WHERE fold = ?1");
    q.bind(1, FoldCase(name)).bind_blob(2, descriptor).run();
    return CommitIfChanged(s.db(), tx, Status::no_such_printer);
}

Status DeletePrinter(std::string_view name) {
    Transaction tx;
    detail::Session s;
    Stmt q(s.db(), "DELETE FROM printers WHERE fold = ?1");
    q.bind(1, FoldCase(name)).run();
    return CommitIfChanged(s.db(), tx, Status::no_such_printer);
}

}  // namespace machine
