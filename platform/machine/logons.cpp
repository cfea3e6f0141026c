/*
 * Serves the logon list of a computer from two sources, chosen by a directory lookup at the start
 * of each call. The local computer's list is read live from the login records and cannot be
 * changed here; another computer's list is rows of the logons table. Adding and removing run
 * inside a write transaction, so a return before commit rolls back. Row ids give the order of
 * recording, which both removal and paging rely on.
 */
#include "machine/logons.h"

#include <utmpx.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "db.h"
#include "machine/fold.h"
#include "machine/store.h"

namespace machine {
namespace {

// The table is created with the first recorded logon; a database without it has none.
constexpr const char* kCreate =
    "CREATE TABLE IF NOT EXISTS logons("
    " id INTEGER PRIMARY KEY,"
    " computer INTEGER NOT NULL REFERENCES realms(id) ON DELETE CASCADE,"
    " user TEXT NOT NULL)";

// Callers that only read or delete ask this first, since SQLite cannot prepare a statement that
// names a missing table.
bool HasTable(sqlite3* db) {
    detail::Stmt st(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'logons'");
    return st.step();
}

// Distinguishes the local computer, an other computer and none.
enum class Target { none, local, other };

Target Classify(RealmId computer) {
    const auto found = ComputerById(computer);
    if (!found) return Target::none;
    return found->is_local ? Target::local : Target::other;
}

// Names come back in record order, and a user with two sessions appears twice.
std::vector<std::string> SystemSessions() {
    // The login-record reader keeps a cursor per process; one reader at a time.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::vector<std::string> users;
    setutxent();
    while (const utmpx* entry = getutxent()) {
        if (entry->ut_type != USER_PROCESS) continue;
        // The field is fixed-size and has no terminating NUL when the name fills it, so the length
        // is bounded by the field.
        const std::size_t length = strnlen(entry->ut_user, sizeof entry->ut_user);
        if (length > 0) users.emplace_back(entry->ut_user, length);
    }
    endutxent();
    return users;
}

}  // namespace

LogonStatus AddLogon(RealmId computer, std::string_view user) {
    const Target target = Classify(computer);
    if (target == Target::none) return LogonStatus::no_such_computer;
    if (target == Target::local) return LogonStatus::is_local;
    // The limit counts bytes, not characters. The name is not looked up among the directory's
    // accounts.
    if (user.empty() || user.size() > 256 || user.find('\0') != std::string_view::npos)
        return LogonStatus::invalid_name;
    detail::Session session;
    Transaction transaction;
    detail::Exec(session.db(), kCreate);
    detail::Stmt(session.db(), "INSERT INTO logons(computer, user) VALUES(?, ?)")
        .bind(1, computer)
        .bind(2, user)
        .run();
    transaction.commit();
    return LogonStatus::ok;
}

LogonStatus RemoveLogon(RealmId computer, std::string_view user) {
    const Target target = Classify(computer);
    if (target == Target::none) return LogonStatus::no_such_computer;
    if (target == Target::local) return LogonStatus::is_local;
    detail::Session session;
    Transaction transaction;
    if (!HasTable(session.db())) return LogonStatus::not_logged_on;
    // Matching is done here because names are equal by their folded forms. With rows 4 "Anna" and
    // 7 "ANNA", removing "anna" deletes row 4 and leaves row 7.
    const std::string fold = FoldCase(user);
    detail::Stmt find(session.db(), "SELECT id, user FROM logons WHERE computer = ? ORDER BY id");
    find.bind(1, computer);
    while (find.step()) {
        if (FoldCase(find.text(1)) != fold) continue;
        detail::Stmt(session.db(), "DELETE FROM logons WHERE id = ?").bind(1, find.i64(0)).run();
        transaction.commit();
        return LogonStatus::ok;
    }
    return LogonStatus::not_logged_on;
}

std::vector<std::string> Logons(RealmId computer, std::size_t offset, std::size_t limit) {
    const Target target = Classify(computer);
    if (target == Target::none || limit == 0) return {};
    if (target == Target::local) {
        std::vector<std::string> all = SystemSessions();
        if (offset >= all.size()) return {};
        // Subtracting first avoids the wrap that offset + limit would have with kAll: 5 sessions
        // from offset 3 give a count of 2.
        const std::size_t count = std::min(limit, all.size() - offset);
        return {all.begin() + static_cast<std::ptrdiff_t>(offset),
                all.begin() + static_cast<std::ptrdiff_t>(offset + count)};
    }
    detail::Session session;
    if (!HasTable(session.db())) return {};
    detail::Stmt st(session.db(),
                    "SELECT user FROM logons WHERE computer = ? ORDER BY id LIMIT ? OFFSET ?");
    // SQLite takes a negative LIMIT as no limit, which is how kAll is passed.
    st.bind(1, computer)
        .bind(2, limit == kAll ? std::int64_t{-1} : static_cast<std::int64_t>(limit))
        .bind(3, static_cast<std::int64_t>(offset));
    std::vector<std::string> users;
    while (st.step()) users.push_back(st.text(0));
    return users;
}

}  // namespace machine
