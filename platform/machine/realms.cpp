// The realms of the account directory: computers and domains, their creation and seeding,
// joins and trusts; and the texts of the directory's statuses.
#include <map>

#include "accounts_rows.h"
#include "accounts_store.h"
#include "machine/accounts.h"
#include "machine/fold.h"

namespace machine {

using namespace detail;

namespace detail {

// Adds just the realms row. The caller still has to insert the matching row in computers or
// domains, as CreateDomain and Seed do. The SID is the NT prefix for account domains followed by
// three random 32-bit numbers; the sid column is UNIQUE, so a repeated SID would make the insert
// fail instead of giving two realms one identity.
RealmId NewRealm(sqlite3* db, RealmKind kind, std::string_view name) {
    std::string sid = "S-1-5-21-" + std::to_string(Random32()) + "-" + std::to_string(Random32()) +
                      "-" + std::to_string(Random32());
    // next_rid is left to its column default of 1000, which lies above the fixed rids 500 to 552
    // that SeedRealmAccounts hands out.
    Stmt q(db, "INSERT INTO realms(kind, name, fold, sid) VALUES(?1, ?2, ?3, ?4)");
    q.bind(1, kind == RealmKind::domain ? "domain" : "computer").bind(2, name);
    q.bind(3, FoldCase(name)).bind(4, sid).run();
    // The id column is an INTEGER PRIMARY KEY and so is the rowid itself. It has to be read before
    // another insert on this connection replaces it.
    return sqlite3_last_insert_rowid(db);
}

// Fills a fresh realm with its built-in accounts and groups. The realm row must exist already,
// because its SID is read back to build the members' SIDs. Run it once per realm: the schema
// allows a user name or rid a single time in a realm. With domain set, the three global groups are
// added and nested in the local ones.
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
    // 514 is the Domain Guests group made further down for a domain. A computer realm gets no
    // global groups here, so there 513 is a bare number without a group row of this realm behind
    // it.
    guest.primary_group_id = domain ? 514 : 513;
    std::int64_t guest_id = InsertUser(db, realm, guest, 501, std::nullopt);

    struct Builtin {
        DWORD rid;
        const char* name;
        const char* comment;
    };
    // These rids are the well-known ones of NT's built-in local groups, the same on each machine,
    // so they are fixed here and not drawn from next_rid.
    static constexpr Builtin builtins[] = {
        {544, "Administrators", "Members can fully administer the computer/domain"},
        {545, "Users", "Ordinary users"},
        {546, "Guests", "Users granted guest access to the computer/domain"},
        {547, "Power Users", "Members can share directories and printers"},
        {551, "Backup Operators", "Members can bypass file security to back up files"},
        {552, "Replicator", "Supports file replication in a domain"},
    };
    // Maps a rid to the row id of its group, since memberships refer to the row and not to the
    // rid. Looking up a rid that is missing from the table above would quietly yield row id 0.
    std::map<DWORD, std::int64_t> ids;
    for (const auto& b : builtins)
        ids[b.rid] = InsertGroup(db, realm, GroupKind::local, b.name, b.comment, b.rid, true);
    // Local groups hold their members as SIDs and not as user rows, which lets them name global
    // groups and accounts of other realms as well.
    InsertLocalMember(db, ids[544], SidOf(realm_sid, 500));
    InsertLocalMember(db, ids[546], SidOf(realm_sid, 501));

    if (domain) {
        std::int64_t admins = InsertGroup(db, realm, GroupKind::global, "Domain Admins",
                                          "Designated administrators of the domain", 512, false);
        std::int64_t users = InsertGroup(db, realm, GroupKind::global, "Domain Users",
                                         "All domain users", 513, false);
        std::int64_t guests = InsertGroup(db, realm, GroupKind::global, "Domain Guests",
                                          "All domain guests", 514, false);
        // Global groups pair row ids of groups and users, so the ids kept from the inserts above
        // are used here, not SIDs.
        InsertGroupMember(db, admins, admin_id);
        InsertGroupMember(db, users, admin_id);
        InsertGroupMember(db, guests, guest_id);
        // Nesting the global groups gives domain accounts their local rights: a user added to
        // Domain Admins (512) counts among the Administrators (544) without an entry of his own
        // there.
        InsertLocalMember(db, ids[544], SidOf(realm_sid, 512));
        InsertLocalMember(db, ids[545], SidOf(realm_sid, 513));
        InsertLocalMember(db, ids[546], SidOf(realm_sid, 514));
    }
}

}  // namespace detail

// Returns string literals, which the caller must not free. The switch has no default, so a
// compiler can warn about a status added without a text; a value outside the enumeration falls
// through to the last return.
const char* StatusText(Status status) {
    switch (status) {
        case Status::ok:
            return "done";
        case Status::invalid_name:
            return "the name is not valid";
        case Status::no_such_computer:
            return "no such computer";
        case Status::no_such_domain:
            return "no such domain";
        case Status::no_such_user:
            return "no such user";
        case Status::no_such_group:
            return "no such group";
        case Status::no_such_alias:
            return "no such local group";
        case Status::no_such_account:
            return "no such account";
        case Status::user_exists:
            return "a user of that name exists";
        case Status::group_exists:
            return "a group of that name exists";
        case Status::alias_exists:
            return "a local group of that name exists";
        case Status::domain_exists:
            return "a domain of that name exists";
        case Status::computer_exists:
            return "a computer of that name exists";
        case Status::member_exists:
            return "the account is already a member";
        case Status::not_member:
            return "the account is not a member";
        case Status::not_controller:
            return "global groups exist only on domain controllers";
        case Status::is_controller:
            return "the computer is a domain controller";
        case Status::special_account:
            return "built-in accounts and groups cannot be removed";
        case Status::share_exists:
            return "a share of that name exists";
        case Status::no_such_share:
            return "no such share";
        case Status::printer_exists:
            return "a printer of that name exists";
        case Status::no_such_printer:
            return "no such printer";
        case Status::trust_exists:
            return "the trust exists";
        case Status::no_such_trust:
            return "no such trust";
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
    Stmt q(s.db(), COMPUTER_SELECT("ORDER BY r.fold"));
    return AllRows(q, ReadComputer);
}

RealmId AccountRealm(const Computer& computer) { return AccountRealmOf(computer); }

std::optional<Domain> FindDomain(std::string_view name) {
    detail::Session s;
    return DomainByName(s.db(), name);
}

std::optional<Domain> DomainById(RealmId id) {
    detail::Session s;
    return DomainOf(s.db(), id);
}

std::vector<Domain> Domains() {
    detail::Session s;
    Stmt q(s.db(), DOMAIN_SELECT("ORDER BY r.fold"));
    return AllRows(q, ReadDomain);
}

// Makes a domain and turns its controller into one, whether that computer is already known or has
// to be created. The refusals all come before the first write. Example: for domain CORP and
// unknown computer DC1, the realm and computers row of DC1 are made first, then the realm and
// domains row of CORP, then DC1 is marked as controller and member of CORP, and last CORP gets its
// accounts.
Status CreateDomain(std::string_view name, std::string_view controller, Domain* created) {
    // 15 characters is the limit of NetBIOS computer and domain names.
    if (!ValidName(name, 15) || !ValidName(StripServer(controller), 15))
        return Status::invalid_name;
    Transaction tx;
    detail::Session s;
    sqlite3* db = s.db();
    if (DomainByName(db, name)) return Status::domain_exists;
    // The table's UNIQUE(kind, fold) catches duplicates within one kind only, so a clash between a
    // new domain and an existing computer has to be looked for here, and the reverse clash for the
    // controller's name below.
    if (ComputerByName(db, name)) return Status::computer_exists;
    if (DomainByName(db, StripServer(controller))) return Status::domain_exists;
    auto dc = ComputerByName(db, controller);
    // A computer controls at most one domain, as its computers row has room for a single one.
    if (dc && dc->is_controller) return Status::is_controller;
    RealmId dc_id;
    if (dc) {
        dc_id = dc->id;
    } else {
        // A controller created here gets no accounts of its own; only the domain's realm is seeded
        // below.
        dc_id = detail::NewRealm(db, detail::RealmKind::computer, StripServer(controller));
        Stmt q(db, "INSERT INTO computers(realm) VALUES(?1)");
        q.bind(1, dc_id).run();
    }
    RealmId domain = detail::NewRealm(db, detail::RealmKind::domain, name);
    {
        // The two rows refer to each other. domains.controller may not be null, so the computer
        // must exist first; computers.domain may be null and is filled in afterwards.
        Stmt q(db, "INSERT INTO domains(realm, controller) VALUES(?1, ?2)");
        q.bind(1, domain).bind(2, dc_id).run();
    }
    {
        Stmt q(db, "UPDATE computers SET is_controller = 1, domain = ?2 WHERE realm = ?1");
        q.bind(1, dc_id).bind(2, domain).run();
    }
    detail::SeedRealmAccounts(db, domain, true);
    // Read back before the commit, which works because a connection sees its own uncommitted rows.
    // On a refusal *created keeps its old content.
    if (created) *created = *DomainOf(db, domain);
    tx.commit();
    return Status::ok;
}

// Sets the computer's single domain link, so a computer that belonged to another domain is moved.
// A controller is refused, since it has to stay in the domain it controls.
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
    // A computer without such a group is passed over and the join still succeeds. 513 under the
    // domain's SID is the Domain Users group that SeedRealmAccounts made for the domain.
    if (auto users = GroupRow(db, computer, GroupKind::local, "Users"))
        InsertLocalMember(db, users->second, SidOf(d->sid, 513));
    tx.commit();
    return Status::ok;
}

namespace {

// One change of the trust of `domain` in `other` in a transaction of its own, by `sql` on the two
// realm ids (?1, ?2); `unchanged` when it touched no row.
Status ChangeTrust(std::string_view domain, std::string_view other, const char* sql,
                   Status unchanged, bool refuse_itself) {
    Transaction tx;
    detail::Session s;
    auto a = DomainByName(s.db(), domain);
    auto b = DomainByName(s.db(), other);
    if (!a || !b) return Status::no_such_domain;
    // Compares the ids found and not the texts given, so two spellings that lead to the same
    // domain are recognised as one.
    if (refuse_itself && a->id == b->id) return Status::invalid_name;
    Stmt q(s.db(), sql);
    q.bind(1, a->id).bind(2, b->id).run();
    return CommitIfChanged(s.db(), tx, unchanged);
}

}  // namespace

// A trust has a direction: this adds the single row (domain, other), and the reverse needs a call
// of its own. The pair is the table's primary key, so a repeated insert is ignored, changes no row
// and is reported as trust_exists.
Status AddTrust(std::string_view domain, std::string_view other) {
    return ChangeTrust(domain, other, "INSERT OR IGNORE INTO trusts(domain, other) VALUES(?1, ?2)",
                       Status::trust_exists, true);
}

// A domain paired with itself is not refused here; AddTrust stores no such row, so the delete
// finds nothing and the answer is no_such_trust.
Status RemoveTrust(std::string_view domain, std::string_view other) {
    return ChangeTrust(domain, other, "DELETE FROM trusts WHERE domain = ?1 AND other = ?2",
                       Status::no_such_trust, false);
}

// Lists the far ends of the rows in which this domain stands first. An unknown domain gives the
// same empty list as one without trusts.
std::vector<std::string> TrustedDomains(std::string_view domain) {
    detail::Session s;
    auto a = DomainByName(s.db(), domain);
    if (!a) return {};
    Stmt q(s.db(),
           "SELECT r.name FROM trusts t JOIN realms r ON r.id = t.other "
           "WHERE t.domain = ?1 ORDER BY r.fold");
    q.bind(1, a->id);
    return AllRows(q, FirstText);
}

}  // namespace machine
