/*
 * Keeps the registry as a tree of rows in reg_keys, with the values of a key in reg_values. A path
 * is split at its backslashes and walked one level at a time from a base key, comparing folded
 * names while the stored spelling is what callers get back. The functions in detail work on a
 * connection handed to them and neither open a session nor commit; the public ones open the
 * session, and those that write wrap it in a transaction that must be committed explicitly. Hive
 * roots are found through ids that the seeding left in the meta table.
 */
#include "registry_store.h"

#include <stdexcept>
#include <vector>

#include "db.h"
#include "machine/fold.h"
#include "machine/store.h"

namespace machine {

namespace {

constexpr DWORD kRegSz = 1;
constexpr DWORD kRegExpandSz = 2;

// Returns views into the caller's text, which must outlive them. SOFTWARE\Classes gives two parts
// and an empty path none, which callers take as the base key itself. An empty part, as in A\\B or
// \A, throws; one trailing backslash passes, because the loop ends once nothing follows it. A part
// may have up to 255 bytes.
std::vector<std::string_view> SplitPath(std::string_view path) {
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        auto cut = path.find('\\');
        std::string_view part = path.substr(0, cut);
        if (part.empty() || part.size() > 255) throw std::invalid_argument("bad registry key path");
        parts.push_back(part);
        // Needed to end the loop: with npos, cut + 1 wraps to 0, nothing would be removed and the
        // last part would repeat forever.
        if (cut == std::string_view::npos) break;
        path.remove_prefix(cut + 1);
    }
    return parts;
}

// The unique index on parent and fold means at most one row matches. Root keys have a NULL parent,
// which equals no id, so they cannot be reached this way but only through RegHive.
std::optional<KeyId> Child(sqlite3* db, KeyId parent, std::string_view name) {
    detail::Stmt q(db, "SELECT id FROM reg_keys WHERE parent=?1 AND fold=?2");
    q.bind(1, parent).bind(2, FoldCase(name));
    if (q.step()) return q.i64(0);
    return std::nullopt;
}

}  // namespace

namespace detail {

// Reads the root's id from meta, where Seed stored it as text. A missing row means a store that
// was not seeded, so it goes to Fail and is not reported as a key not found.
KeyId RegHive(sqlite3* db, Hive hive) {
    const char* key = hive == Hive::local_machine ? "hklm"
                      : hive == Hive::current_user ? "hkcu"
                                                   : "hkcr";
    Stmt q(db, "SELECT value FROM meta WHERE key=?1");
    q.bind(1, key);
    if (!q.step()) Fail(db, "the registry has no root key");
    return std::stoll(q.text(0));
}

// An empty path returns base without checking that such a key exists. A malformed path throws from
// SplitPath, which is different from the empty result for a missing key.
std::optional<KeyId> RegFind(sqlite3* db, KeyId base, std::string_view path) {
    KeyId at = base;
    for (auto part : SplitPath(path)) {
        auto next = Child(db, at, part);
        if (!next) return std::nullopt;
        at = *next;
    }
    return at;
}

// Makes the missing levels on the way down. *created tells about the last part: with A present,
// A\B\C makes B and C and reports true, and a second call reports false. Keys that exist keep
// their spelling. Several inserts may be needed, so the caller should hold a transaction.
KeyId RegCreate(sqlite3* db, KeyId base, std::string_view path, bool* created) {
    KeyId at = base;
    bool made = false;
    for (auto part : SplitPath(path)) {
        auto next = Child(db, at, part);
        if (next) {
            at = *next;
            made = false;
        } else {
            Stmt ins(db, "INSERT INTO reg_keys(parent, name, fold) VALUES(?1, ?2, ?3)");
            ins.bind(1, at).bind(2, part).bind(3, FoldCase(part)).run();
            at = sqlite3_last_insert_rowid(db);
            made = true;
        }
    }
    if (created) *created = made;
    return at;
}

// Updates first and inserts only if no row matched. The existing row thus keeps its id, and with
// it its place in Values and ValueAt, and also its first spelling: setting PATH over Path leaves
// the name Path.
void RegSet(sqlite3* db, KeyId key, std::string_view name, DWORD type, std::string_view data) {
    std::string fold = FoldCase(name);
    Stmt upd(db, "UPDATE reg_values SET type=?3, data=?4 WHERE key=?1 AND fold=?2");
    upd.bind(1, key).bind(2, fold).bind(3, static_cast<std::int64_t>(type)).bind_blob(4, data).run();
    // This counts rows the UPDATE matched, even if the data stayed the same, and leaves out the
    // changes made by the generation triggers.
    if (sqlite3_changes(db) == 0) {
        Stmt ins(db,
                 "INSERT INTO reg_values(key, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5)");
        ins.bind(1, key).bind(2, name).bind(3, fold).bind(4, static_cast<std::int64_t>(type));
        ins.bind_blob(5, data).run();
    }
}

void RegSetString(sqlite3* db, Hive hive, std::string_view path, std::string_view name,
                  std::string_view value) {
    KeyId key = RegCreate(db, RegHive(db, hive), path, nullptr);
    // The terminating NUL is part of the stored data, as usual for REG_SZ: the text / becomes two
    // bytes. GetString takes it off again.
    std::string data(value);
    data.push_back('\0');
    RegSet(db, key, name, kRegSz, data);
}

}  // namespace detail

KeyId HiveKey(Hive hive) {
    detail::Session s;
    return detail::RegHive(s.db(), hive);
}

// Checks the form only, not whether the key exists. An empty path or a lone backslash is valid and
// means the base key.
bool IsValidKeyPath(std::string_view path) {
    if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
    try {
        SplitPath(path);
        return true;
    } catch (const std::invalid_argument&) {
        return false;
    }
}

namespace {
// Takes off a single backslash. Without it a lone backslash would be an empty first part and make
// SplitPath throw, where it now stands for the base key.
std::string_view Trim(std::string_view path) {
    if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
    return path;
}
}  // namespace

std::optional<KeyId> FindKey(KeyId base, std::string_view path) {
    detail::Session s;
    return detail::RegFind(s.db(), base, Trim(path));
}

// One transaction covers the whole path, so a failure halfway does not reach the commit with only
// some levels made.
KeyId CreateKey(KeyId base, std::string_view path, bool* created) {
    Transaction tx;
    detail::Session s;
    KeyId id = detail::RegCreate(s.db(), base, Trim(path), created);
    tx.commit();
    return id;
}

bool KeyExists(KeyId key) {
    detail::Session s;
    detail::Stmt q(s.db(), "SELECT 1 FROM reg_keys WHERE id=?1");
    q.bind(1, key);
    return q.step();
}

// An empty result means there is no such key, since key names are not empty.
std::string KeyName(KeyId key) {
    detail::Session s;
    detail::Stmt q(s.db(), "SELECT name FROM reg_keys WHERE id=?1");
    q.bind(1, key);
    return q.step() ? q.text(0) : std::string();
}

std::vector<std::string> SubKeyNames(KeyId key) {
    detail::Session s;
    detail::Stmt q(s.db(), "SELECT name FROM reg_keys WHERE parent=?1 ORDER BY fold");
    q.bind(1, key);
    std::vector<std::string> names;
    while (q.step()) names.push_back(q.text(0));
    return names;
}

// Uses the same order as SubKeyNames. The index is a position and not an identity: with A, B and
// C, deleting A moves B to index 0, so a caller that deletes while counting upwards would skip
// keys.
std::optional<std::string> SubKeyAt(KeyId key, std::size_t index) {
    detail::Session s;
    detail::Stmt q(s.db(), "SELECT name FROM reg_keys WHERE parent=?1 ORDER BY fold LIMIT 1 OFFSET ?2");
    q.bind(1, key).bind(2, static_cast<std::int64_t>(index));
    if (q.step()) return q.text(0);
    return std::nullopt;
}

std::size_t SubKeyCount(KeyId key) {
    detail::Session s;
    detail::Stmt q(s.db(), "SELECT count(*) FROM reg_keys WHERE parent=?1");
    q.bind(1, key);
    // An aggregate without GROUP BY gives exactly one row, so the result of step needs no check;
    // an unknown key counts 0.
    q.step();
    return static_cast<std::size_t>(q.i64(0));
}

std::optional<RegValue> GetValue(KeyId key, std::string_view name) {
    detail::Session s;
    detail::Stmt q(s.db(), "SELECT name, type, data FROM reg_values WHERE key=?1 AND fold=?2");
    q.bind(1, key).bind(2, FoldCase(name));
    if (!q.step()) return std::nullopt;
    return RegValue{q.text(0), static_cast<DWORD>(q.i64(1)), q.blob(2)};
}

// Values come in the order of their ids, that is as they were first set, unlike subkeys, which are
// sorted by name. ValueAt must keep the same order for its indexes to agree.
std::vector<RegValue> Values(KeyId key) {
    detail::Session s;
    detail::Stmt q(s.db(), "SELECT name, type, data FROM reg_values WHERE key=?1 ORDER BY id");
    q.bind(1, key);
    std::vector<RegValue> values;
    while (q.step()) values.push_back({q.text(0), static_cast<DWORD>(q.i64(1)), q.blob(2)});
    return values;
}

std::optional<RegValue> ValueAt(KeyId key, std::size_t index) {
    detail::Session s;
    detail::Stmt q(s.db(),
                   "SELECT name, type, data FROM reg_values WHERE key=?1 ORDER BY id LIMIT 1 OFFSET ?2");
    q.bind(1, key).bind(2, static_cast<std::int64_t>(index));
    if (!q.step()) return std::nullopt;
    return RegValue{q.text(0), static_cast<DWORD>(q.i64(1)), q.blob(2)};
}

void SetValue(KeyId key, std::string_view name, DWORD type, std::string_view data) {
    Transaction tx;
    detail::Session s;
    detail::RegSet(s.db(), key, name, type, data);
    tx.commit();
}

bool DeleteValue(KeyId key, std::string_view name) {
    Transaction tx;
    detail::Session s;
    detail::Stmt q(s.db(), "DELETE FROM reg_values WHERE key=?1 AND fold=?2");
    q.bind(1, key).bind(2, FoldCase(name)).run();
    bool deleted = sqlite3_changes(s.db()) > 0;
    tx.commit();
    return deleted;
}

namespace {
bool IsRoot(sqlite3* db, KeyId key) {
    detail::Stmt q(db, "SELECT parent IS NULL FROM reg_keys WHERE id=?1");
    q.bind(1, key);
    return q.step() && q.i64(0) != 0;
}
// The classes root is an ordinary key below HKEY_LOCAL_MACHINE with a parent, so IsRoot alone
// would not recognise it.
bool IsHive(sqlite3* db, KeyId key) {
    return IsRoot(db, key) || key == detail::RegHive(db, Hive::classes_root);
}
}  // namespace

// Removes one key with its values, which follow by cascade. Subkeys would follow too, so they are
// looked for first and make the call refuse. An empty path means base itself.
DeleteKeyResult DeleteKey(KeyId base, std::string_view path) {
    Transaction tx;
    detail::Session s;
    auto key = detail::RegFind(s.db(), base, Trim(path));
    if (!key) return DeleteKeyResult::not_found;
    if (IsHive(s.db(), *key)) return DeleteKeyResult::is_root;
    {
        detail::Stmt q(s.db(), "SELECT 1 FROM reg_keys WHERE parent=?1 LIMIT 1");
        q.bind(1, *key);
        if (q.step()) return DeleteKeyResult::has_subkeys;
    }
    detail::Stmt del(s.db(), "DELETE FROM reg_keys WHERE id=?1");
    del.bind(1, *key).run();
    tx.commit();
    return DeleteKeyResult::deleted;
}

// A key named by a path disappears with all below it. With an empty path, or when the key is a
// hive, it is only emptied and its row stays, so its id remains usable. The result is false only
// if the key is not found.
bool DeleteTree(KeyId base, std::string_view path) {
    Transaction tx;
    detail::Session s;
    auto key = detail::RegFind(s.db(), base, Trim(path));
    if (!key) return false;
    // Subkeys and values go by the cascade of the foreign keys.
    if (Trim(path).empty() || IsHive(s.db(), *key)) {
        detail::Stmt subs(s.db(), "DELETE FROM reg_keys WHERE parent=?1");
        subs.bind(1, *key).run();
        // The cascade starts from deleted rows, and the key itself is kept, so its own values need
        // a delete of their own.
        detail::Stmt vals(s.db(), "DELETE FROM reg_values WHERE key=?1");
        vals.bind(1, *key).run();
    } else {
        detail::Stmt del(s.db(), "DELETE FROM reg_keys WHERE id=?1");
        del.bind(1, *key).run();
    }
    tx.commit();
    return true;
}

// Gives no result for a missing key or value and for types other than the two string types. An
// expandable string comes back as stored, its variables not replaced. GetValue opens a session of
// its own while this one is still open.
std::optional<std::string> GetString(Hive hive, std::string_view path, std::string_view name) {
    detail::Session s;
    auto key = detail::RegFind(s.db(), detail::RegHive(s.db(), hive), Trim(path));
    if (!key) return std::nullopt;
    auto v = GetValue(*key, name);
    if (!v || (v->type != kRegSz && v->type != kRegExpandSz)) return std::nullopt;
    std::string text = v->data;
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

void SetString(Hive hive, std::string_view path, std::string_view name, std::string_view value) {
    Transaction tx;
    detail::Session s;
    detail::RegSetString(s.db(), hive, Trim(path), name, value);
    tx.commit();
}

}  // namespace machine
