// Accounts by name and by SID across every realm of the directory, and the snapshot of them all
// that the platform's lookup cache keeps.
#include <map>

#include "accounts_rows.h"
#include "machine/accounts.h"
#include "machine/fold.h"

namespace machine {

using namespace detail;

// --- name <-> SID ---

AccountSnapshot LoadAccounts() {
    detail::Session s;
    sqlite3* db = s.db();
    // One read transaction, so that the generation belongs to exactly what was read (unless the
    // caller's transaction already holds everything still).
    const bool own = sqlite3_get_autocommit(db) != 0;
    // SQLite refuses a BEGIN inside an open transaction, so one is started here, and ended below,
    // only when the connection was in autocommit mode.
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
                // Kept for the loops below, whose rows carry the realm's id but not its name.
                realm_names[q.i64(0)] = q.text(1);
                snap.accounts.push_back(
                    {q.text(2), "", q.text(1), AccountKind::domain, q.i64(0), q.i64(0) == local});
            }
        }
        // BUILTIN is added by hand, since its SID is a constant and not that of a realm.
        snap.accounts.push_back(BuiltinDomain(local));
        {
            Stmt q(db,
                   "SELECT u.realm, u.rid, u.name, r.sid FROM users u "
                   "JOIN realms r ON r.id = u.realm ORDER BY u.realm, u.fold");
            while (q.step()) {
                RealmId realm = q.i64(0);
                snap.accounts.push_back({SidOf(q.text(3), D(q.i64(1))), realm_names[realm],
                                         q.text(2), AccountKind::user, realm, realm == local});
            }
        }
        {
            // Built-in groups are not filtered out. Each realm can have its own row for one, so
            // S-1-5-32-544 may occur several times, told apart by the realm and local fields.
            Stmt q(db, GROUP_SELECT("ORDER BY g.realm, g.fold"));
            while (q.step()) {
                const Group g = ReadGroup(q);
                snap.accounts.push_back(GroupAccount(g, realm_names[g.realm], g.realm == local));
            }
        }
    } catch (...) {
        // The result is ignored on purpose: a failed rollback must not replace the exception being
        // passed on.
        if (own) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    if (own) detail::Exec(db, "COMMIT");
    return snap;
}

namespace {

// Looks in one realm, users before groups. Built-in groups are left out, so a realm name with
// Administrators finds nothing here; that group answers under BUILTIN.
std::optional<Account> AccountInRealm(sqlite3* db, RealmId realm, const std::string& realm_name,
                                      const std::string& realm_sid, bool local,
                                      std::string_view name) {
    if (auto u = UserRow(db, realm, name))
        return Account{SidOf(realm_sid, u->first.rid),
                       realm_name,
                       u->first.name,
                       AccountKind::user,
                       realm,
                       local};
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

// Tries the SID as a whole before splitting it, because a realm's own SID splits too:
// S-1-5-21-1-2-3 would read as RID 3 under S-1-5-21-1-2. After that the prefix picks the realm,
// and the RID the user or group in it.
std::optional<Account> FindAccountBySid(std::string_view sid) {
    detail::Session s;
    sqlite3* db = s.db();
    const RealmId local = AccountRealmOf(LocalComputerOf(db));
    if (sid == kBuiltinSid) return BuiltinDomain(local);
    {
        Stmt q(db, "SELECT id, name FROM realms WHERE sid = ?1");
        q.bind(1, sid);
        if (q.step())
            return Account{std::string(sid),    "",       q.text(1),
                           AccountKind::domain, q.i64(0), q.i64(0) == local};
    }
    std::string_view prefix;
    DWORD rid = 0;
    if (!SplitSid(sid, prefix, rid)) return std::nullopt;
    // The built-in prefix is the same in every realm, so these RIDs are resolved against the local
    // account realm.
    if (prefix == kBuiltinSid) {
        Stmt q(db, GROUP_SELECT("WHERE g.realm = ?1 AND g.builtin = 1 AND g.rid = ?2"));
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
            return Account{std::string(sid),  realm_name, q.text(0),
                           AccountKind::user, realm,      realm == local};
    }
    // Reached only when no user has the RID; built-in groups are excluded because their SIDs do
    // not start with the realm's.
    Stmt q(db, "SELECT name, kind FROM groups WHERE realm = ?1 AND rid = ?2 AND builtin = 0");
    q.bind(1, realm).bind(2, I(rid));
    if (q.step())
        return Account{std::string(sid),
                       realm_name,
                       q.text(0),
                       q.text(1) == "global" ? AccountKind::group : AccountKind::alias,
                       realm,
                       realm == local};
    return std::nullopt;
}

// With an empty domain the search runs through built-in groups, the local realm, realm names,
// BUILTIN itself, the computer's own domain and then the other domains, and the first match wins.
// A given domain confines the search to it.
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
        // Computers are asked before domains. For a controller AccountRealmOf gives its domain, so
        // the controller's name and the domain's name lead to the same accounts.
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
        // The comparison yields 1 for a domain and 0 for a computer, so with DESC a domain wins
        // over a computer of the same name.
        Stmt q(db,
               "SELECT id, name, sid FROM realms WHERE fold = ?1 ORDER BY kind = 'domain' DESC");
        q.bind(1, FoldCase(name));
        if (q.step())
            return Account{q.text(2),           "",       q.text(1),
                           AccountKind::domain, q.i64(0), q.i64(0) == local};
    }
    if (EqualNoCase(name, kBuiltinName)) return BuiltinDomain(local);
    // The local computer's domain before any other, as NT asks its primary domain first.
    std::vector<Domain> order;
    {
        Stmt q(db, DOMAIN_SELECT("ORDER BY r.id"));
        while (q.step()) {
            Domain d = ReadDomain(q);
            if (local_computer.domain && d.id == *local_computer.domain) {
                order.insert(order.begin(), d);
            } else {
                order.push_back(d);
            }
        }
    }
    for (const auto& d : order) {
        // Already searched above; on a controller the local realm is itself one of these domains.
        if (d.id == local) continue;
        if (auto a = AccountInRealm(db, d.id, d.name, d.sid, false, name)) return a;
    }
    return std::nullopt;
}

}  // namespace machine
