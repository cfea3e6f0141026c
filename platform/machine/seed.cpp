// The schema of machine.db and what a new machine holds before anyone changed it.
#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "accounts_store.h"
#include "db.h"
#include "registry_store.h"

namespace machine::detail {

namespace {

// Runs once, on an empty database, as the tables are created without IF NOT EXISTS. Names are
// unique by their fold column, within a parent key, realm or computer. Global and local groups
// share one set of names in a realm, and a rid may occur twice among groups if just one is
// builtin. SQLite acts on the cascades only where foreign keys are switched on for the connection.
// Deleting a domain's realm sets its members' domain to NULL, while a controller's realm cannot go
// as long as a domains row refers to it.
constexpr const char* kSchema = R"sql(
CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE generation(area TEXT PRIMARY KEY, value INTEGER NOT NULL);
INSERT INTO generation VALUES('accounts', 1), ('registry', 1);

CREATE TABLE reg_keys(
  id INTEGER PRIMARY KEY,
  parent INTEGER REFERENCES reg_keys(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  fold TEXT NOT NULL);
CREATE UNIQUE INDEX reg_keys_child ON reg_keys(parent, fold);
CREATE TABLE reg_values(
  id INTEGER PRIMARY KEY,
  key INTEGER NOT NULL REFERENCES reg_keys(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  fold TEXT NOT NULL,
  type INTEGER NOT NULL,
  data BLOB NOT NULL);
CREATE UNIQUE INDEX reg_values_name ON reg_values(key, fold);

CREATE TABLE realms(
  id INTEGER PRIMARY KEY,
  kind TEXT NOT NULL CHECK(kind IN ('computer', 'domain')),
  name TEXT NOT NULL,
  fold TEXT NOT NULL,
  sid TEXT NOT NULL UNIQUE,
  next_rid INTEGER NOT NULL DEFAULT 1000,
  UNIQUE(kind, fold));
CREATE TABLE computers(
  realm INTEGER PRIMARY KEY REFERENCES realms(id) ON DELETE CASCADE,
  is_local INTEGER NOT NULL DEFAULT 0,
  is_controller INTEGER NOT NULL DEFAULT 0,
  domain INTEGER REFERENCES realms(id) ON DELETE SET NULL);
CREATE TABLE domains(
  realm INTEGER PRIMARY KEY REFERENCES realms(id) ON DELETE CASCADE,
  controller INTEGER NOT NULL REFERENCES realms(id));
CREATE TABLE users(
  id INTEGER PRIMARY KEY,
  realm INTEGER NOT NULL REFERENCES realms(id) ON DELETE CASCADE,
  rid INTEGER NOT NULL,
  name TEXT NOT NULL,
  fold TEXT NOT NULL,
  full_name TEXT NOT NULL DEFAULT '',
  comment TEXT NOT NULL DEFAULT '',
  usr_comment TEXT NOT NULL DEFAULT '',
  home_dir TEXT NOT NULL DEFAULT '',
  home_dir_drive TEXT NOT NULL DEFAULT '',
  script_path TEXT NOT NULL DEFAULT '',
  profile TEXT NOT NULL DEFAULT '',
  workstations TEXT NOT NULL DEFAULT '',
  logon_hours BLOB NOT NULL,
  flags INTEGER NOT NULL,
  priv INTEGER NOT NULL,
  acct_expires INTEGER NOT NULL,
  primary_group_id INTEGER NOT NULL,
  password_expired INTEGER NOT NULL DEFAULT 0,
  last_logon INTEGER NOT NULL DEFAULT 0,
  last_logoff INTEGER NOT NULL DEFAULT 0,
  bad_pw_count INTEGER NOT NULL DEFAULT 0,
  password_set INTEGER NOT NULL DEFAULT 0,
  password_hash TEXT,
  UNIQUE(realm, fold),
  UNIQUE(realm, rid));
CREATE TABLE groups(
  id INTEGER PRIMARY KEY,
  realm INTEGER NOT NULL REFERENCES realms(id) ON DELETE CASCADE,
  kind TEXT NOT NULL CHECK(kind IN ('global', 'local')),
  rid INTEGER NOT NULL,
  builtin INTEGER NOT NULL DEFAULT 0,
  name TEXT NOT NULL,
  fold TEXT NOT NULL,
  comment TEXT NOT NULL DEFAULT '',
  UNIQUE(realm, fold),
  UNIQUE(realm, builtin, rid));
CREATE TABLE group_members(
  grp INTEGER NOT NULL REFERENCES groups(id) ON DELETE CASCADE,
  user INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  PRIMARY KEY(grp, user));
CREATE INDEX group_members_user ON group_members(user);
CREATE TABLE local_members(
  id INTEGER PRIMARY KEY,
  grp INTEGER NOT NULL REFERENCES groups(id) ON DELETE CASCADE,
  sid TEXT NOT NULL,
  UNIQUE(grp, sid));
CREATE INDEX local_members_sid ON local_members(sid);
CREATE TABLE shares(
  id INTEGER PRIMARY KEY,
  computer INTEGER NOT NULL REFERENCES realms(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  fold TEXT NOT NULL,
  path TEXT NOT NULL,
  remark TEXT NOT NULL DEFAULT '',
  type INTEGER NOT NULL DEFAULT 0,
  permissions INTEGER NOT NULL DEFAULT 0,
  max_uses INTEGER NOT NULL DEFAULT 4294967295,
  UNIQUE(computer, fold));
CREATE TABLE trusts(
  domain INTEGER NOT NULL REFERENCES realms(id) ON DELETE CASCADE,
  other INTEGER NOT NULL REFERENCES realms(id) ON DELETE CASCADE,
  PRIMARY KEY(domain, other));
CREATE TABLE printers(
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  fold TEXT NOT NULL UNIQUE,
  descriptor BLOB NOT NULL);
)sql";

// Gives each listed table three triggers that raise the counter of its area, so a reader can tell
// that something changed by comparing numbers. SQLite fires them per row: deleting three shares in
// one statement adds 3, so the counter shows that there was a change and not how many calls were
// made. A new table must be listed here or its changes go uncounted.
void CreateGenerationTriggers(sqlite3* db) {
    struct Table {
        const char* name;
        const char* area;
    };
    static constexpr Table tables[] = {
        {"reg_keys", "registry"},      {"reg_values", "registry"}, {"realms", "accounts"},
        {"computers", "accounts"},     {"domains", "accounts"},    {"users", "accounts"},
        {"groups", "accounts"},        {"group_members", "accounts"},
        {"local_members", "accounts"}, {"shares", "accounts"},     {"trusts", "accounts"},
        {"printers", "accounts"},
    };
    for (const auto& t : tables) {
        for (const char* op : {"INSERT", "UPDATE", "DELETE"}) {
            // Names in DDL cannot be bound as parameters, so the text is put together from the
            // constants above. The first one reads CREATE TRIGGER reg_keys_INSERT AFTER INSERT ON
            // reg_keys, followed by the update of the registry counter.
            std::string sql = std::string("CREATE TRIGGER ") + t.name + "_" + op + " AFTER " + op +
                              " ON " + t.name +
                              " BEGIN UPDATE generation SET value = value + 1 WHERE area = '" +
                              t.area + "'; END;";
            Exec(db, sql.c_str());
        }
    }
}

// Derives a NetBIOS-style name from the host name: cut at the first dot, raise ASCII letters, drop
// refused characters, then keep 15 bytes. build_box.lan becomes BUILD_BOX. The cut to 15 comes
// last, so dropped characters do not use up room.
std::string ComputerNameFromHost() {
    // The array is zeroed and its last byte kept out of the call, so the text is terminated even
    // if gethostname cuts a long name without ending it.
    char host[HOST_NAME_MAX + 1] = {};
    std::string name;
    if (gethostname(host, sizeof host - 1) == 0) name = host;
    // Without a dot find returns npos and substr keeps the whole name.
    name = name.substr(0, name.find('.'));
    std::string out;
    for (char c : name) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        // NT computer names hold no spaces or the characters account names refuse.
        if (static_cast<unsigned char>(c) < 0x20 || std::string_view("\\/:*?\"<>|,;=+[] ").find(c) != std::string_view::npos)
            continue;
        out.push_back(c);
    }
    if (out.size() > 15) out.resize(15);
    // Reached when the host name could not be read or nothing of it was left, for instance if it
    // begins with a dot; the realm and the registry value need some name.
    return out.empty() ? "BRACKWELL" : out;
}

// Prefers the password database entry of the effective user and turns to USER only if there is
// none, so a changed environment does not alter the usual answer. The text is copied into the
// string because getpwuid reuses its storage.
std::string LoginName() {
    if (passwd* pw = getpwuid(geteuid()); pw && pw->pw_name) return pw->pw_name;
    if (const char* user = std::getenv("USER"); user && *user) return user;
    return "";
}

// Makes a key directly, which Seed needs for the roots, since RegCreate can only add below an
// existing key. Parent 0 stands for no parent and is stored as NULL; automatically assigned rowids
// start at 1, so 0 does not collide with a key.
std::int64_t Insert(sqlite3* db, KeyId parent, const char* name) {
    // Both texts call the name ?2, so the same bind serves either; ?1 occurs only in the first and
    // is bound only then. upper() changes ASCII letters alone, which is enough for the root names
    // passed here.
    Stmt q(db, parent ? "INSERT INTO reg_keys(parent, name, fold) VALUES(?1, ?2, upper(?2))"
                      : "INSERT INTO reg_keys(parent, name, fold) VALUES(NULL, ?2, upper(?2))");
    if (parent) q.bind(1, parent);
    q.bind(2, name).run();
    return sqlite3_last_insert_rowid(db);
}

// The key is the primary key of meta, so setting it again replaces the old value.
void SetMeta(sqlite3* db, const char* key, const std::string& value) {
    Stmt q(db, "INSERT OR REPLACE INTO meta(key, value) VALUES(?1, ?2)");
    q.bind(1, key).bind(2, value).run();
}

}  // namespace

// Builds a new database from nothing, and the order matters: tables before triggers, the roots and
// their meta rows before RegSetString, which finds its hive through them, and the realm before its
// accounts. It begins no transaction itself. The triggers are already in place during the seeding,
// so both generation counters have moved past 1 when it ends.
void Seed(sqlite3* db) {
    Exec(db, kSchema);
    CreateGenerationTriggers(db);
    SetMeta(db, "schema", "1");

    KeyId hklm = Insert(db, 0, "HKEY_LOCAL_MACHINE");
    KeyId hkcu = Insert(db, 0, "HKEY_CURRENT_USER");
    SetMeta(db, "hklm", std::to_string(hklm));
    SetMeta(db, "hkcu", std::to_string(hkcu));
    // The classes root is no third root but the key SOFTWARE\Classes of the local machine. What is
    // written through one of the two ways is seen through the other, as both lead to the same row.
    KeyId classes = RegCreate(db, hklm, "SOFTWARE\\Classes", nullptr);
    SetMeta(db, "hkcr", std::to_string(classes));
    // Every installed system has these folders of classes; registrations go below them and leave
    // them standing when they are undone.
    for (const char* shared : {"CLSID", "Interface", "TypeLib"})
        RegCreate(db, classes, shared, nullptr);

    // The one name goes both into the registry and into the directory's realm below, so that the
    // two agree on what this computer is called.
    const std::string computer = ComputerNameFromHost();
    RegSetString(db, Hive::local_machine,
                 "SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ComputerName", "ComputerName",
                 computer);
    RegSetString(db, Hive::local_machine, "SYSTEM\\DosDevices", "C:", "/");
    RegSetString(db, Hive::local_machine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                 "RegisteredOwner", LoginName());
    RegSetString(db, Hive::local_machine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                 "RegisteredOrganization", "");

    RealmId local = NewRealm(db, RealmKind::computer, computer);
    {
        // Marks the row as the local computer. The computers that CreateDomain adds leave is_local
        // at its default of 0.
        Stmt q(db, "INSERT INTO computers(realm, is_local) VALUES(?1, 1)");
        q.bind(1, local).run();
    }
    // Comes after the realm row, whose SID it reads. False leaves out the global groups, which
    // exist only in domains.
    SeedRealmAccounts(db, local, false);
}

}  // namespace machine::detail
