// The users of a realm: finding, listing, adding, changing and removing them, and their passwords.
#include <ctime>

#include "accounts_rows.h"
#include "machine/accounts.h"
#include "machine/fold.h"
#include "password_hash.h"

namespace machine {

using namespace detail;

// --- users ---

std::optional<User> FindUser(RealmId realm, std::string_view name) {
    // UserRow yields the user paired with its database row id; the id is dropped here because
    // callers address users by realm and name.
    detail::Session s;
    auto row = UserRow(s.db(), realm, name);
    if (!row) return std::nullopt;
    return row->first;
}

// Sorting on the folded name makes the order ignore letter case and keeps successive pages
// consistent as long as the users do not change between calls. The 2 given to BindPage is the
// first of two adjacent parameters, ?2 for the limit and ?3 for the offset.
std::vector<User> ListUsers(RealmId realm, std::size_t offset, std::size_t limit) {
    detail::Session s;
    Stmt q(s.db(), USER_SELECT("WHERE realm = ?1 ORDER BY fold LIMIT ?2 OFFSET ?3"));
    BindPage(q.bind(1, realm), 2, offset, limit);
    return AllRows(q, ReadUser);
}

std::size_t CountUsers(RealmId realm) {
    detail::Session s;
    Stmt q(s.db(), "SELECT count(*) FROM users WHERE realm = ?1");
    q.bind(1, realm);
    return CountOf(q);
}

Status AddUser(RealmId realm, const User& user, const std::optional<std::string>& password,
               User* created) {
    if (!ValidName(user.name)) return Status::invalid_name;
    // The transaction takes the write lock before the name check, so no other process can claim
    // the name or the RID between the check and the insert. Each early return below leaves through
    // its destructor, which rolls back. The session then locks the same recursive mutex a second
    // time, which one thread may do.
    Transaction tx;
    detail::Session s;
    sqlite3* db = s.db();
    auto info = Realm(db, realm);
    if (!info) return Status::no_such_computer;
    if (Status taken = NameTaken(db, realm, user.name); taken != Status::ok) return taken;
    DWORD rid = AllocRid(db, realm);
    std::int64_t id = InsertUser(db, realm, user, rid, password);
    if (info->domain) {
        // Every domain account is a member of its primary group, Domain Users.
        Stmt q(db, "SELECT id FROM groups WHERE realm = ?1 AND kind = 'global' AND rid = ?2");
        q.bind(1, realm).bind(2, I(user.primary_group_id));
        if (q.step()) InsertGroupMember(db, q.i64(0), id);
    }
    // Read back inside the transaction, so the caller gets the row as stored, including the RID
    // allocated above.
    if (created) *created = UserRow(db, realm, user.name)->first;
    tx.commit();
    return Status::ok;
}

Status UpdateUser(RealmId realm, std::string_view name, const User& u,
                  const std::optional<std::string>& password) {
    if (!ValidName(u.name)) return Status::invalid_name;
    Transaction tx;
    detail::Session s;
    sqlite3* db = s.db();
    auto row = UserRow(db, realm, name);
    if (!row) return Status::no_such_user;
    // The row's own id goes along so that the check can tell the user being changed from other
    // holders of the name.
    if (Status taken = NameTaken(db, realm, u.name, row->second); taken != Status::ok) return taken;
    Stmt q(db,
           "UPDATE users SET name = ?2, fold = ?3, full_name = ?4, comment = ?5, usr_comment = ?6, "
           "home_dir = ?7, home_dir_drive = ?8, script_path = ?9, profile = ?10, "
           "workstations = ?11, logon_hours = ?12, flags = ?13, priv = ?14, acct_expires = ?15, "
           "primary_group_id = ?16, password_expired = ?17 WHERE id = ?1");
    // The numbers match ?1 to ?17 in the text above. The folded name is written together with the
    // name, since lookups such as CheckPassword search by it. The RID is not among the columns, so
    // a different one in `u` has no effect.
    q.bind(1, row->second).bind(2, u.name).bind(3, FoldCase(u.name)).bind(4, u.full_name);
    q.bind(5, u.comment).bind(6, u.usr_comment).bind(7, u.home_dir).bind(8, u.home_dir_drive);
    q.bind(9, u.script_path).bind(10, u.profile).bind(11, u.workstations);
    q.bind_blob(12, LogonHours(u.logon_hours)).bind(13, I(u.flags)).bind(14, I(u.priv));
    q.bind(15, I(u.acct_expires)).bind(16, I(u.primary_group_id)).bind(17, I(u.password_expired));
    q.run();
    // Without a password the stored hash and the time it was set stay as they are.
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
    // RIDs below 1000 are refused: 500 fails with special_account, 1000 can be deleted.
    if (row->first.rid < 1000) return Status::special_account;
    auto info = Realm(db, realm);
    Stmt q(db, "DELETE FROM users WHERE id = ?1");
    q.bind(1, row->second).run();
    // The SID is built from the realm's SID and the user's RID, and its uses are dropped in the
    // same transaction, so a failure brings back both the user and those references.
    DropSidEverywhere(db, SidOf(info->sid, row->first.rid));
    tx.commit();
    return Status::ok;
}

bool CheckPassword(RealmId realm, std::string_view name, std::string_view password) {
    std::string stored;
    bool has = false;
    {
        // The inner block ends the session, and with it the store's lock, before the hash is
        // verified, so other threads need not wait for that work.
        detail::Session s;
        Stmt q(s.db(), "SELECT password_hash FROM users WHERE realm = ?1 AND fold = ?2");
        q.bind(1, realm).bind(2, FoldCase(name));
        if (!q.step()) return false;
        // text() returns an empty string for NULL as well, so the NULL test has to be kept
        // separately. A user with a NULL hash matches only the empty password.
        has = !q.is_null(0);
        stored = q.text(0);
    }
    if (!has) return password.empty();
    return VerifyPassword(password, stored);
}

}  // namespace machine
