/*
 * Exercises the account store of a machine: users, groups, domains, trusts, computers, shares and
 * printers. The fixture gives every test its own temporary machine and remembers the local
 * computer, whose id also serves as the realm of its local accounts. Tests that need a domain
 * create one through MakeDomain, which joins the local computer to it, so there are two realms to
 * tell apart. Most tests follow a change with a lookup in another case, and then repeat or misuse
 * the call to pin down the exact status returned.
 */
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "machine/accounts.h"
#include "machine/store.h"
#include "support/temp_machine.h"

namespace {

using machine::GroupKind;
using machine::Status;

class Accounts : public ::testing::Test {
protected:
    // Runs after m_ is constructed, so LocalComputer already reads the temporary machine. local_
    // is a copy taken before any domain is joined, and tests that need the current membership ask
    // for the computer again.
    void SetUp() override {
        local_ = machine::LocalComputer();
        realm_ = local_.id;
    }

    // A domain ACME with controller DC1, the local computer a member of it.
    machine::Domain MakeDomain() {
        machine::Domain d;
        // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
        // function that returns a Domain.
        EXPECT_EQ(machine::CreateDomain("ACME", "DC1", &d), Status::ok);
        EXPECT_EQ(machine::JoinDomain(local_.id, "acme"), Status::ok);
        return d;
    }

    static machine::User NewUser(const std::string& name) {
        machine::User u;
        u.name = name;
        return u;
    }

    // Declared first among the members, so the temporary machine outlives the others on
    // destruction.
    TempMachine m_;
    machine::Computer local_;
    // The realm whose accounts most calls address. For the local computer this is its own id; for
    // a domain it is the id of the domain.
    machine::RealmId realm_ = 0;
};

TEST_F(Accounts, UserLifeCycleAndStatuses) {
    machine::User u = NewUser("Alice");
    u.full_name = "Alice Example";
    u.comment = "first";
    u.flags = 0x0201;
    machine::User created;
    ASSERT_EQ(machine::AddUser(realm_, u, std::string("s3cret"), &created), Status::ok);
    // Created accounts are numbered from 1000, which keeps them clear of the low numbers of the
    // predefined ones, such as 500 for Administrator.
    EXPECT_GE(created.rid, 1000u);
    EXPECT_TRUE(created.has_password);
    // One bit for each hour of the week: 7 * 24 = 168 bits, or 21 bytes. The test set none, so the
    // store or the type supplies them.
    EXPECT_EQ(created.logon_hours.size(), 21u);

    // Users and groups share one set of names, compared without case. The status tells what
    // already holds the name: a group called "alice" meets a user, a user called "Users" meets a
    // local group.
    EXPECT_EQ(machine::AddUser(realm_, NewUser("ALICE"), std::nullopt), Status::user_exists);
    EXPECT_EQ(machine::AddGroup(realm_, GroupKind::local, "alice", ""), Status::user_exists);
    EXPECT_EQ(machine::AddUser(realm_, NewUser("Users"), std::nullopt), Status::alias_exists);
    // A name must not be empty, blank or dots alone, nor contain separators or wildcards.
    for (const char* bad : {"", "a/b", "a\\b", "x:y", "..", "  ", "a*"})
        EXPECT_EQ(machine::AddUser(realm_, NewUser(bad), std::nullopt), Status::invalid_name) << bad;

    auto found = machine::FindUser(realm_, "aLiCe");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, "Alice");
    EXPECT_EQ(found->full_name, "Alice Example");
    EXPECT_TRUE(machine::CheckPassword(realm_, "alice", "s3cret"));
    // Names ignore case, passwords do not.
    EXPECT_FALSE(machine::CheckPassword(realm_, "alice", "S3cret"));

    // Starts from the stored record, so fields the test leaves alone are written back unchanged.
    machine::User change = *found;
    change.name = "Alicia";
    change.comment = "second";
    // Passing no password keeps the present one, which is why the old password is still accepted
    // after the rename. The rid stays as well, so SIDs that refer to the account remain valid.
    ASSERT_EQ(machine::UpdateUser(realm_, "alice", change, std::nullopt), Status::ok);
    EXPECT_FALSE(machine::FindUser(realm_, "Alice"));
    EXPECT_EQ(machine::FindUser(realm_, "alicia")->comment, "second");
    EXPECT_EQ(machine::FindUser(realm_, "alicia")->rid, created.rid);
    EXPECT_TRUE(machine::CheckPassword(realm_, "alicia", "s3cret"));
    // Renaming is subject to the same check for taken names as adding.
    change.name = "Guest";
    EXPECT_EQ(machine::UpdateUser(realm_, "alicia", change, std::nullopt), Status::user_exists);
    EXPECT_EQ(machine::UpdateUser(realm_, "nobody", change, std::nullopt), Status::no_such_user);

    // Predefined accounts cannot be deleted, whatever the state of the store.
    EXPECT_EQ(machine::DeleteUser(realm_, "Administrator"), Status::special_account);
    EXPECT_EQ(machine::DeleteUser(realm_, "alicia"), Status::ok);
    EXPECT_EQ(machine::DeleteUser(realm_, "alicia"), Status::no_such_user);
}

TEST_F(Accounts, PasswordsAreNeverStoredInTheClear) {
    const std::string password = "Very-Distinct-Password-4711";
    ASSERT_EQ(machine::AddUser(realm_, NewUser("bob"), password), Status::ok);
    // Changing the password as well covers both ways a password enters the store, and means that
    // neither the old nor the new text may be found.
    ASSERT_EQ(machine::UpdateUser(realm_, "bob", *machine::FindUser(realm_, "bob"),
                                  std::string("Other-Distinct-Password-0815")),
              Status::ok);
    machine::Reset();  // checkpoint and close, so every byte is in the files
    // The write-ahead log may hold pages that are not yet in the main file, so it is searched too.
    // If it does not exist the stream yields no bytes and the search finds nothing.
    for (const char* suffix : {"", "-wal"}) {
        std::ifstream in(m_.database() + suffix, std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(bytes.find(password), std::string::npos);
        EXPECT_EQ(bytes.find("Other-Distinct-Password-0815"), std::string::npos);
    }
    // The check runs against the reopened store, so it proves that the new password was saved and
    // not just remembered.
    EXPECT_TRUE(machine::CheckPassword(machine::LocalComputer().id, "bob",
                                       "Other-Distinct-Password-0815"));
    EXPECT_FALSE(machine::CheckPassword(machine::LocalComputer().id, "bob", password));
}

TEST_F(Accounts, PagedListsAreOrderedAndComplete) {
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(machine::AddUser(realm_, NewUser((i % 2 ? "user" : "USER") + std::to_string(100 + i)),
                                   std::nullopt),
                  Status::ok);
    const auto all = machine::ListUsers(realm_);
    // The 50 added users plus the predefined Administrator and Guest.
    ASSERT_EQ(all.size(), 52u);
    EXPECT_EQ(machine::CountUsers(realm_), 52u);
    std::vector<std::string> paged;
    // Pages are read until a short one arrives. 52 users make seven pages of 7 and one of 3, which
    // ends the loop; with an exact multiple of 7 an empty page would end it.
    for (std::size_t off = 0;; off += 7) {
        auto page = machine::ListUsers(realm_, off, 7);
        for (auto& u : page) paged.push_back(u.name);
        if (page.size() < 7) break;
    }
    std::vector<std::string> names;
    for (auto& u : all) names.push_back(u.name);
    // Paging must neither skip nor repeat a user at a page boundary, so both ways of listing have
    // to agree in order too.
    EXPECT_EQ(paged, names);
    EXPECT_EQ(names.front(), "Administrator");
    EXPECT_EQ(names[1], "Guest");
    EXPECT_EQ(names[2], "USER100");
    EXPECT_EQ(names[3], "user101");
}

TEST_F(Accounts, GlobalGroupsOnlyOnDomainsWithTheirMembers) {
    // Global groups belong to a domain, so the realm of an ordinary computer refuses them.
    EXPECT_EQ(machine::AddGroup(realm_, GroupKind::global, "Staff", ""), Status::not_controller);
    const machine::Domain d = MakeDomain();
    // A computer is found with its leading backslashes and in any case.
    auto dc = machine::FindComputer("\\\\dc1");
    ASSERT_TRUE(dc);
    EXPECT_TRUE(dc->is_controller);
    // A controller has no accounts of its own: its account realm is that of the domain it
    // controls.
    EXPECT_EQ(machine::AccountRealm(*dc), d.id);

    auto defaults = machine::ListGroups(d.id, GroupKind::global);
    ASSERT_EQ(defaults.size(), 3u);
    EXPECT_EQ(defaults[0].name, "Domain Admins");
    // The SID of a domain group is that of the domain followed by the group's relative id, 512 for
    // Domain Admins.
    EXPECT_EQ(defaults[0].sid, d.sid + "-512");

    ASSERT_EQ(machine::AddGroup(d.id, GroupKind::global, "Staff", "people"), Status::ok);
    EXPECT_EQ(machine::AddGroup(d.id, GroupKind::global, "STAFF", ""), Status::group_exists);
    ASSERT_EQ(machine::AddUser(d.id, NewUser("carol"), std::nullopt), Status::ok);
    EXPECT_EQ(machine::AddGroupMember(d.id, "staff", "CAROL"), Status::ok);
    EXPECT_EQ(machine::AddGroupMember(d.id, "staff", "carol"), Status::member_exists);
    EXPECT_EQ(machine::AddGroupMember(d.id, "staff", "nobody"), Status::no_such_user);
    EXPECT_EQ(machine::AddGroupMember(d.id, "nogroup", "carol"), Status::no_such_group);
    // The member was added as "CAROL" but is listed under the name it was created with.
    EXPECT_EQ(*machine::GroupMembers(d.id, "Staff"), std::vector<std::string>{"carol"});

    std::vector<std::string> groups;
    const auto carols = machine::GroupsOfUser(d.id, "carol");
    ASSERT_TRUE(carols);
    for (auto& g : *carols) groups.push_back(g.name);
    // Domain Users appears although the test never added carol to it, so membership comes with
    // creating a domain user.
    EXPECT_EQ(groups, (std::vector<std::string>{"Domain Users", "Staff"}));
    // An unknown user gives no list at all, which callers can tell from a user who is in no group.
    EXPECT_FALSE(machine::GroupsOfUser(d.id, "nobody"));

    EXPECT_EQ(machine::RemoveGroupMember(d.id, "staff", "carol"), Status::ok);
    EXPECT_EQ(machine::RemoveGroupMember(d.id, "staff", "carol"), Status::not_member);
    EXPECT_EQ(machine::SetGroupComment(d.id, GroupKind::global, "staff", "new"), Status::ok);
    EXPECT_EQ(machine::FindGroup(d.id, GroupKind::global, "Staff")->comment, "new");
    EXPECT_EQ(machine::DeleteGroup(d.id, GroupKind::global, "Domain Users"), Status::special_account);
    EXPECT_EQ(machine::DeleteGroup(d.id, GroupKind::global, "Staff"), Status::ok);
    EXPECT_EQ(machine::DeleteGroup(d.id, GroupKind::global, "Staff"), Status::no_such_group);
}

TEST_F(Accounts, LocalGroupsHoldSidsFromAnywhere) {
    const machine::Domain d = MakeDomain();
    ASSERT_EQ(machine::AddUser(d.id, NewUser("dave"), std::nullopt), Status::ok);
    // Local groups take members by SID and not by name, so an account of the domain can be in a
    // group of this computer.
    const std::string dave = machine::FindAccountByName("ACME", "dave")->sid;
    const std::string admins = d.sid + "-512";

    // Joining gave the local Administrators the domain's administrators.
    auto members = *machine::LocalMembers(realm_, "administrators");
    EXPECT_EQ(members, (std::vector<std::string>{local_.sid + "-500", admins}));

    ASSERT_EQ(machine::AddLocalMember(realm_, "Power Users", dave), Status::ok);
    // The well-known SID of Everyone belongs to neither realm but is accepted as a member. Text
    // that does not parse as a SID is not.
    ASSERT_EQ(machine::AddLocalMember(realm_, "Power Users", "S-1-1-0"), Status::ok);
    EXPECT_EQ(machine::AddLocalMember(realm_, "power users", dave), Status::member_exists);
    EXPECT_EQ(machine::AddLocalMember(realm_, "No Such", dave), Status::no_such_alias);
    EXPECT_EQ(machine::AddLocalMember(realm_, "Power Users", "not-a-sid"), Status::no_such_account);

    std::vector<std::string> names;
    // Asks for the groups that contain any of the given SIDs. Dave's own SID leads to Power Users,
    // and Domain Users, relative id 513, leads to Users, where joining the domain put it.
    for (auto& g : machine::LocalGroupsWithMembers(realm_, {dave, d.sid + "-513"}))
        names.push_back(g.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Power Users", "Users"}));

    // Deleting the account takes it out of every local group.
    ASSERT_EQ(machine::DeleteUser(d.id, "dave"), Status::ok);
    EXPECT_EQ(*machine::LocalMembers(realm_, "Power Users"), std::vector<std::string>{"S-1-1-0"});
    EXPECT_EQ(machine::RemoveLocalMember(realm_, "Power Users", "S-1-1-0"), Status::ok);
    EXPECT_EQ(machine::RemoveLocalMember(realm_, "Power Users", "S-1-1-0"), Status::not_member);

    ASSERT_EQ(machine::AddGroup(realm_, GroupKind::local, "Editors", "edit"), Status::ok);
    const auto editors = *machine::FindGroup(realm_, GroupKind::local, "editors");
    EXPECT_FALSE(editors.builtin);
    // A created group is numbered under the computer's SID, while the built-in ones have SIDs
    // under S-1-5-32.
    EXPECT_EQ(editors.sid, local_.sid + "-" + std::to_string(editors.rid));
    EXPECT_EQ(machine::DeleteGroup(realm_, GroupKind::local, "Administrators"), Status::special_account);
}

TEST_F(Accounts, NamesAndSidsResolveInNtOrder) {
    const machine::Domain d = MakeDomain();
    ASSERT_EQ(machine::AddUser(d.id, NewUser("erin"), std::nullopt), Status::ok);
    // The same name exists in both realms, so an unqualified lookup has to choose one.
    ASSERT_EQ(machine::AddUser(realm_, NewUser("shared"), std::nullopt), Status::ok);
    ASSERT_EQ(machine::AddUser(d.id, NewUser("shared"), std::nullopt), Status::ok);

    // A lookup and what it must find. The SID is a prefix: relative ids of created users are not
    // known in advance, so those cases give the realm's SID and a dash, or nothing.
    struct Case {
        const char* domain;
        const char* name;
        std::string sid;
        std::string want_domain;
        machine::AccountKind kind;
    };
    // A domain part may be the domain, the name of its controller or BUILTIN. DC1 still answers
    // with ACME, because a controller's accounts are the domain's. The domain itself can be looked
    // up as a name and has no domain part of its own.
    const Case cases[] = {
        {"", "erin", "", "ACME", machine::AccountKind::user},
        {"acme", "ERIN", "", "ACME", machine::AccountKind::user},
        {"", "shared", local_.sid + "-", local_.name, machine::AccountKind::user},  // local first
        {"ACME", "shared", d.sid + "-", "ACME", machine::AccountKind::user},
        {"BUILTIN", "users", "S-1-5-32-545", "BUILTIN", machine::AccountKind::alias},
        {"", "Domain Admins", d.sid + "-512", "ACME", machine::AccountKind::group},
        {"DC1", "Domain Guests", d.sid + "-514", "ACME", machine::AccountKind::group},
        {"", "acme", d.sid, "", machine::AccountKind::domain},
    };
    for (const auto& c : cases) {
        auto a = machine::FindAccountByName(c.domain, c.name);
        ASSERT_TRUE(a) << c.domain << "\\" << c.name;
        EXPECT_EQ(a->domain, c.want_domain) << c.name;
        EXPECT_EQ(a->kind, c.kind) << c.name;
        EXPECT_EQ(a->sid.rfind(c.sid, 0), 0u) << c.name << " " << a->sid;
        // Looking the SID up again must lead back to the same account, so names and SIDs stay in
        // step in both directions.
        auto back = machine::FindAccountBySid(a->sid);
        ASSERT_TRUE(back) << a->sid;
        EXPECT_EQ(back->name, a->name);
        EXPECT_EQ(back->domain, a->domain);
    }
    EXPECT_FALSE(machine::FindAccountByName("", "nobody"));
    EXPECT_FALSE(machine::FindAccountByName("NOWHERE", "erin"));
    // Three ways to fail: a known domain with an unused relative id, a realm this machine does not
    // know, and text that is no SID.
    EXPECT_FALSE(machine::FindAccountBySid(d.sid + "-4242"));
    EXPECT_FALSE(machine::FindAccountBySid("S-1-5-21-1-2-3-500"));
    EXPECT_FALSE(machine::FindAccountBySid("garbage"));
}

TEST_F(Accounts, SnapshotHoldsEveryAccountOnceAndItsGeneration) {
    const machine::Domain d = MakeDomain();
    ASSERT_EQ(machine::AddUser(d.id, NewUser("frank"), std::nullopt), Status::ok);
    const auto snap = machine::LoadAccounts();
    // The snapshot carries the generation it was read at, so a holder can compare the two numbers
    // to learn whether it is out of date.
    EXPECT_EQ(snap.generation, machine::Generation(machine::Area::accounts));
    EXPECT_EQ(snap.local_computer.sid, local_.sid);
    // The key includes the realm because built-in SIDs such as S-1-5-32-544 are the same in every
    // account database.
    std::set<std::pair<std::string, machine::RealmId>> seen;
    bool frank = false, builtin_local = false;
    for (const auto& a : snap.accounts) {
        EXPECT_TRUE(seen.insert({a.sid, a.realm}).second) << a.sid;
        // Frank must be reported with the domain's name, not as local, and with a SID under that
        // of the domain.
        if (a.name == "frank") frank = a.domain == "ACME" && !a.local && a.sid.rfind(d.sid, 0) == 0;
        if (a.sid == "S-1-5-32-544" && a.local) builtin_local = true;
    }
    EXPECT_TRUE(frank);
    EXPECT_TRUE(builtin_local);
    // Users, groups and realms of both account databases.
    EXPECT_GE(snap.accounts.size(), 2u + 6u + 2u + 6u + 3u + 3u + 1u);

    // One more user is enough to move the generation on, which marks the snapshot above as stale.
    ASSERT_EQ(machine::AddUser(d.id, NewUser("gina"), std::nullopt), Status::ok);
    EXPECT_NE(machine::Generation(machine::Area::accounts), snap.generation);
}

TEST_F(Accounts, DomainsTrustsAndJoins) {
    // Nothing can be joined before the domain exists; MakeDomain creates it right after.
    EXPECT_EQ(machine::JoinDomain(local_.id, "ACME"), Status::no_such_domain);
    const machine::Domain d = MakeDomain();
    EXPECT_EQ(machine::CreateDomain("acme", "DC9"), Status::domain_exists);
    // A computer controls one domain at most, and DC1 already has ACME.
    EXPECT_EQ(machine::CreateDomain("OTHER", "dc1"), Status::is_controller);
    // Domains and computers share one set of names, so a domain cannot take that of a computer.
    EXPECT_EQ(machine::CreateDomain("dc1", "DC9"), Status::computer_exists);
    EXPECT_EQ(machine::CreateDomain("BAD/NAME", "DC9"), Status::invalid_name);
    // The name has 20 characters, more than the 15 of a NetBIOS name.
    EXPECT_EQ(machine::CreateDomain("WAYTOOLONGDOMAINNAME", "DC9"), Status::invalid_name);
    ASSERT_EQ(machine::CreateDomain("OTHER", "DC2"), Status::ok);
    // A controller is tied to its own domain and cannot become a member of another.
    EXPECT_EQ(machine::JoinDomain(machine::FindComputer("DC2")->id, "ACME"), Status::is_controller);

    EXPECT_EQ(machine::LocalComputer().domain, d.id);
    EXPECT_EQ(machine::AddTrust("ACME", "other"), Status::ok);
    EXPECT_EQ(machine::AddTrust("ACME", "OTHER"), Status::trust_exists);
    EXPECT_EQ(machine::AddTrust("ACME", "NONE"), Status::no_such_domain);
    EXPECT_EQ(machine::TrustedDomains("acme"), std::vector<std::string>{"OTHER"});
    // Trust runs one way: ACME trusting OTHER gives OTHER no trusted domain.
    EXPECT_TRUE(machine::TrustedDomains("OTHER").empty());
    EXPECT_EQ(machine::RemoveTrust("ACME", "OTHER"), Status::ok);
    EXPECT_EQ(machine::RemoveTrust("ACME", "OTHER"), Status::no_such_trust);
    EXPECT_EQ(machine::Domains().size(), 2u);
    // The local computer, DC1 and DC2. DC9 appeared only in refused calls, so they must not have
    // left it behind.
    EXPECT_EQ(machine::Computers().size(), 3u);
}

TEST_F(Accounts, SharesPerComputer) {
    machine::Share s;
    s.computer = realm_;
    s.name = "Data";
    // The path is stored as given; this test maps no drive D:.
    s.path = "D:\\data";
    s.remark = "Data";
    ASSERT_EQ(machine::AddShare(s), Status::ok);
    EXPECT_EQ(machine::AddShare(s), Status::share_exists);
    s.name = "bad\\name";
    EXPECT_EQ(machine::AddShare(s), Status::invalid_name);
    auto found = machine::FindShare(realm_, "DATA");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->path, "D:\\data");
    // The test never sets a limit, so this is the default that is stored.
    EXPECT_EQ(found->max_uses, 0xFFFFFFFFu);
    // The refused duplicate and the badly named share were not added.
    EXPECT_EQ(machine::ListShares(realm_).size(), 1u);
    EXPECT_EQ(machine::DeleteShare(realm_, "data"), Status::ok);
    EXPECT_EQ(machine::DeleteShare(realm_, "data"), Status::no_such_share);
}

TEST_F(Accounts, PrintersKeepTheirDescriptorBytes) {
    // The length is passed because the bytes include zeros, at which a plain C string would end.
    // The 0xFF is not valid UTF-8, so the value survives only if it is stored as bytes and not as
    // text.
    const std::string sd("\x01\x00\x04\x80\x00\x00\xff", 7);
    ASSERT_EQ(machine::AddPrinter("LaserJet", sd), Status::ok);
    EXPECT_EQ(machine::AddPrinter("laserjet", sd), Status::printer_exists);
    EXPECT_EQ(machine::FindPrinter("LASERJET")->descriptor, sd);
    EXPECT_EQ(machine::SetPrinterDescriptor("laserjet", "x"), Status::ok);
    EXPECT_EQ(machine::FindPrinter("LaserJet")->descriptor, "x");
    EXPECT_EQ(machine::SetPrinterDescriptor("none", "x"), Status::no_such_printer);
    // The list shows the name as first added, although later calls used other cases.
    EXPECT_EQ(machine::PrinterNames(), std::vector<std::string>{"LaserJet"});
    EXPECT_EQ(machine::DeletePrinter("laserjet"), Status::ok);
    EXPECT_FALSE(machine::FindPrinter("LaserJet"));
}

}  // namespace
