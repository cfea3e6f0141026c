// The account directory of the machine store: computers, domains, their accounts, shares, trusts
// and the printers of the local computer.
//
// Accounts live in a realm: the account database of one computer or of one domain. Each realm has a
// SID "S-1-5-21-a-b-c"; an account's SID is the realm's SID followed by its RID. A domain
// controller keeps no accounts of its own: its accounts are its domain's (AccountRealm). Global
// groups exist only in domain realms; local groups exist in every realm, the BUILTIN ones
// (S-1-5-32-RID) included. Members of a global group are users of its realm; members of a local
// group are SIDs of any account anywhere (a member can outlive its account, as on NT).
//
// Names are compared without regard to case and keep the case they were created with; in one
// realm a name belongs to one user, group or local group. Lists are ordered by folded name, and
// offset/limit give stable pages for resumed enumerations. Passwords are kept only as salted
// hashes; nothing here returns one.
//
// Results: lookups return std::nullopt for "no such"; changes return a Status. Each change is one
// transaction (join a machine::Transaction to make several changes land together). Store failures
// raise machine::Error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win/types.h"

namespace machine {

using RealmId = std::int64_t;

enum class Status {
    ok,
    invalid_name,     // empty, too long or holding a character NT refuses in account names
    no_such_computer,
    no_such_domain,
    no_such_user,
    no_such_group,    // global group
    no_such_alias,    // local group
    no_such_account,  // a SID or name that resolves to no account
    user_exists,      // the name is taken by a user
    group_exists,     // ... by a global group
    alias_exists,     // ... by a local group
    domain_exists,
    computer_exists,
    member_exists,
    not_member,
    not_controller,   // global groups need a domain realm
    is_controller,    // the computer already controls a domain
    special_account,  // built-in accounts and groups cannot be deleted
    share_exists,
    no_such_share,
    printer_exists,
    no_such_printer,
    trust_exists,
    no_such_trust,
};

// A short English text for a status (for messages of tools; APIs map statuses to NT numbers).
WINPLAT_API const char* StatusText(Status status);

struct Computer {
    RealmId id = 0;
    std::string name;
    std::string sid;       // the computer's own account realm
    bool is_local = false;
    bool is_controller = false;
    std::optional<RealmId> domain;  // the domain it controls or is a member of
};

struct Domain {
    RealmId id = 0;
    std::string name;
    std::string sid;
    RealmId controller = 0;  // a Computer id
};

struct User {
    RealmId realm = 0;
    DWORD rid = 0;
    std::string name;
    std::string full_name;
    std::string comment;
    std::string usr_comment;
    std::string home_dir;
    std::string home_dir_drive;
    std::string script_path;
    std::string profile;
    std::string workstations;
    std::string logon_hours = std::string(21, '\xff');  // one bit per hour of the week
    DWORD flags = 0x0201;        // UF_SCRIPT | UF_NORMAL_ACCOUNT
    DWORD priv = 1;              // USER_PRIV_USER
    DWORD acct_expires = 0xFFFFFFFF;  // TIMEQ_FOREVER
    DWORD primary_group_id = 513;
    DWORD password_expired = 0;
    DWORD last_logon = 0;
    DWORD last_logoff = 0;
    DWORD bad_pw_count = 0;
    std::int64_t password_set = 0;   // seconds since 1970 of the last password change
    bool has_password = false;
};

enum class GroupKind { global, local };

struct Group {
    RealmId realm = 0;
    GroupKind kind = GroupKind::local;
    DWORD rid = 0;
    bool builtin = false;  // a BUILTIN local group (SID S-1-5-32-RID)
    std::string name;
    std::string comment;
    std::string sid;
};

// The kind of a SID's account, with the numbers of SID_NAME_USE.
enum class AccountKind { user = 1, group = 2, domain = 3, alias = 4 };

// One name<->SID pair of the directory. domain is the realm's name, "BUILTIN" for BUILTIN groups;
// for a realm itself (kind domain) name is the realm's name and domain is empty.
struct Account {
    std::string sid;
    std::string domain;
    std::string name;
    AccountKind kind = AccountKind::user;
    RealmId realm = 0;
    bool local = false;  // belongs to the local computer's account realm (BUILTIN included)
};

// Everything a lookup cache needs, read in one transaction: the generation it is valid for, the
// local computer, and every account of every realm (users, global groups, local groups, the
// realms themselves). BUILTIN groups appear once per realm; those of the local computer have
// local = true.
struct AccountSnapshot {
    std::uint64_t generation = 0;
    Computer local_computer;
    std::vector<Account> accounts;
};

struct Share {
    RealmId computer = 0;
    std::string name;
    std::string path;     // as given (an NT path such as "D:\data")
    std::string remark;
    DWORD type = 0;       // STYPE_DISKTREE
    DWORD permissions = 0;
    DWORD max_uses = 0xFFFFFFFF;
};

struct Printer {
    std::string name;
    std::string descriptor;  // self-relative security descriptor, bytes
};

constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();

// --- computers and domains ---
WINPLAT_API Computer LocalComputer();
WINPLAT_API std::optional<Computer> FindComputer(std::string_view name);
WINPLAT_API std::optional<Computer> ComputerById(RealmId id);
WINPLAT_API std::vector<Computer> Computers();
// The realm whose accounts a computer serves: its domain for a controller, else its own.
WINPLAT_API RealmId AccountRealm(const Computer& computer);

WINPLAT_API std::optional<Domain> FindDomain(std::string_view name);
WINPLAT_API std::optional<Domain> DomainById(RealmId id);
WINPLAT_API std::vector<Domain> Domains();
// Creates the domain (new SID; Administrator 500, Guest 501, Domain Admins 512, Domain Users 513,
// Domain Guests 514 and the BUILTIN local groups) and makes the computer its controller, creating
// the computer when it is not in the directory.
WINPLAT_API Status CreateDomain(std::string_view name, std::string_view controller,
                                Domain* created = nullptr);
// Makes the computer a member of the domain (its Administrators get Domain Admins, its Users
// Domain Users). A controller cannot join a domain (is_controller).
WINPLAT_API Status JoinDomain(RealmId computer, std::string_view domain);

// --- trusts: "domain trusts other" ---
WINPLAT_API Status AddTrust(std::string_view domain, std::string_view other);
WINPLAT_API Status RemoveTrust(std::string_view domain, std::string_view other);
// Names of the domains the given domain trusts, ordered by name.
WINPLAT_API std::vector<std::string> TrustedDomains(std::string_view domain);

// --- users ---
WINPLAT_API std::optional<User> FindUser(RealmId realm, std::string_view name);
WINPLAT_API std::vector<User> ListUsers(RealmId realm, std::size_t offset = 0,
                                        std::size_t limit = kAll);
WINPLAT_API std::size_t CountUsers(RealmId realm);
// Adds a user with the fields of `user` (realm and rid are ignored: a new RID is given).
// A password, when given, is stored as a salted hash.
WINPLAT_API Status AddUser(RealmId realm, const User& user,
                           const std::optional<std::string>& password, User* created = nullptr);
// Replaces the changeable fields of the user `name` with those of `fields` (its name renames the
// user). A password, when given, replaces the stored one.
WINPLAT_API Status UpdateUser(RealmId realm, std::string_view name, const User& fields,
                              const std::optional<std::string>& password);
WINPLAT_API Status DeleteUser(RealmId realm, std::string_view name);
WINPLAT_API bool CheckPassword(RealmId realm, std::string_view name, std::string_view password);

// --- global and local groups ---
WINPLAT_API std::optional<Group> FindGroup(RealmId realm, GroupKind kind, std::string_view name);
WINPLAT_API std::vector<Group> ListGroups(RealmId realm, GroupKind kind, std::size_t offset = 0,
                                          std::size_t limit = kAll);
WINPLAT_API std::size_t CountGroups(RealmId realm, GroupKind kind);
WINPLAT_API Status AddGroup(RealmId realm, GroupKind kind, std::string_view name,
                            std::string_view comment, Group* created = nullptr);
WINPLAT_API Status SetGroupComment(RealmId realm, GroupKind kind, std::string_view name,
                                   std::string_view comment);
WINPLAT_API Status DeleteGroup(RealmId realm, GroupKind kind, std::string_view name);

// Members of a global group: users of the same realm.
WINPLAT_API Status AddGroupMember(RealmId realm, std::string_view group, std::string_view user);
WINPLAT_API Status RemoveGroupMember(RealmId realm, std::string_view group,
                                     std::string_view user);
// Member user names ordered by name; nullopt when the group does not exist.
WINPLAT_API std::optional<std::vector<std::string>> GroupMembers(RealmId realm,
                                                                 std::string_view group,
                                                                 std::size_t offset = 0,
                                                                 std::size_t limit = kAll);
// Global groups the user belongs to, ordered by name; nullopt when the user does not exist.
WINPLAT_API std::optional<std::vector<Group>> GroupsOfUser(RealmId realm, std::string_view user);

// Members of a local group: SIDs ("S-1-5-21-...").
WINPLAT_API Status AddLocalMember(RealmId realm, std::string_view group, std::string_view sid);
WINPLAT_API Status RemoveLocalMember(RealmId realm, std::string_view group,
                                     std::string_view sid);
// Member SIDs in the order they were added; nullopt when the group does not exist.
WINPLAT_API std::optional<std::vector<std::string>> LocalMembers(RealmId realm,
                                                                 std::string_view group,
                                                                 std::size_t offset = 0,
                                                                 std::size_t limit = kAll);
// Local groups of the realm that hold any of the SIDs, ordered by name.
WINPLAT_API std::vector<Group> LocalGroupsWithMembers(RealmId realm,
                                                      const std::vector<std::string>& sids);

// --- name <-> SID ---
WINPLAT_API AccountSnapshot LoadAccounts();
WINPLAT_API std::optional<Account> FindAccountBySid(std::string_view sid);
// domain: a realm name or "BUILTIN"; empty looks the name up in BUILTIN, the local computer's
// account realm and then the domains, as NT does for a bare name.
WINPLAT_API std::optional<Account> FindAccountByName(std::string_view domain,
                                                     std::string_view name);

// --- shares (per computer) ---
WINPLAT_API std::optional<Share> FindShare(RealmId computer, std::string_view name);
WINPLAT_API std::vector<Share> ListShares(RealmId computer);
WINPLAT_API Status AddShare(const Share& share);
WINPLAT_API Status DeleteShare(RealmId computer, std::string_view name);

// --- printers of the local computer ---
WINPLAT_API std::optional<Printer> FindPrinter(std::string_view name);
WINPLAT_API std::vector<std::string> PrinterNames();
WINPLAT_API Status AddPrinter(std::string_view name, std::string_view descriptor);
WINPLAT_API Status SetPrinterDescriptor(std::string_view name, std::string_view descriptor);
WINPLAT_API Status DeletePrinter(std::string_view name);

}  // namespace machine
