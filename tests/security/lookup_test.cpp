/*
 * Tests the lookup of accounts by name and by SID against a machine directory filled for each
 * test. The fixture creates a domain, users and a group and records their SIDs; two helpers wrap
 * the Win32 calls, so the tables compare plain strings. Other tests cover unknown accounts, buffer
 * sizes, and changes made during the test by this process or another one. Trustee names in
 * SetEntriesInAclA are checked too, since they need the same resolution. The last test works
 * without the fixture because it needs a damaged database in place before the first lookup.
 */
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "machine/accounts.h"
#include "security_values.h"
#include "support/temp_machine.h"

using namespace sectest;

namespace {

// Result of a lookup by name. The domain is empty for accounts such as Everyone that belong to
// none.
struct Found {
    std::string sid;
    std::string domain;
    SID_NAME_USE use;
};

// Looks a name up with buffers large enough for the tests. On failure it returns nullopt and
// stores the error code if the caller asked for it.
std::optional<Found> ByName(const std::string& name, DWORD* error = nullptr) {
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sid_size = sizeof sid;
    char domain[256];
    DWORD domain_size = sizeof domain;
    SID_NAME_USE use = SidTypeInvalid;
    if (!LookupAccountNameA(nullptr, name.c_str(), sid, &sid_size, domain, &domain_size, &use)) {
        if (error) *error = GetLastError();
        return std::nullopt;
    }
    // The sizes are in-out: capacity going in, length used coming out, and for the domain that
    // length leaves out the terminator. These are EXPECT checks because ASSERT cannot be used in a
    // function that returns a value.
    EXPECT_EQ(sid_size, GetLengthSid(sid));
    EXPECT_EQ(domain_size, std::strlen(domain));
    return Found{SidText(sid), domain, use};
}

struct Named {
    std::string name;
    std::string domain;
    SID_NAME_USE use;
};

// The reverse of ByName: converts the SID text to binary, then fetches name, domain and kind.
std::optional<Named> BySid(const std::string& sid_text, DWORD* error = nullptr) {
    Bytes sid = Sid(sid_text);
    char name[256];
    DWORD name_size = sizeof name;
    char domain[256];
    DWORD domain_size = sizeof domain;
    SID_NAME_USE use = SidTypeInvalid;
    if (!LookupAccountSidA(nullptr, sid.data(), name, &name_size, domain, &domain_size, &use)) {
        if (error) *error = GetLastError();
        return std::nullopt;
    }
    EXPECT_EQ(name_size, std::strlen(name));
    return Named{name, domain, use};
}

// The local computer, a domain CORP whose controller is DC1, and accounts that test the order of
// resolution: "bob" exists locally and in CORP, "alice" and "Domain Users" only in CORP.
class Lookup : public ::testing::Test {
  protected:
    void SetUp() override {
        local_ = machine::LocalComputer();
        machine::RealmId local_realm = machine::AccountRealm(local_);
        machine::Domain corp;
        ASSERT_EQ(machine::CreateDomain("CORP", "DC1", &corp), machine::Status::ok);
        corp_sid_ = corp.sid;
        machine::User user;
        machine::User made;
        user.name = "bob";
        ASSERT_EQ(machine::AddUser(local_realm, user, std::nullopt, &made), machine::Status::ok);
        // An account's SID is the SID of its realm followed by its RID, which is known only once
        // the account has been added.
        local_bob_ = local_.sid + "-" + std::to_string(made.rid);
        ASSERT_EQ(machine::AddUser(corp.id, user, std::nullopt, &made), machine::Status::ok);
        corp_bob_ = corp.sid + "-" + std::to_string(made.rid);
        user.name = "alice";
        ASSERT_EQ(machine::AddUser(corp.id, user, std::nullopt, &made), machine::Status::ok);
        corp_alice_ = corp.sid + "-" + std::to_string(made.rid);
        machine::Group group;
        ASSERT_EQ(machine::AddGroup(local_realm, machine::GroupKind::local, "Auditors", "", &group),
                  machine::Status::ok);
        local_auditors_ = group.sid;
    }

    // Declared first, so it is built before the other members and destroyed after them. SetUp
    // already relies on it.
    TempMachine machine_;
    machine::Computer local_;
    std::string corp_sid_, local_bob_, corp_bob_, corp_alice_, local_auditors_;
};

}  // namespace

// Each row gives a spelling and the account it must reach. Bare names show the search order, names
// with a prefix show that the search stays in the stated domain, and the odd capitals show that
// case is ignored. The computer's own name is read from the fixture, so the table does not depend
// on it.
TEST_F(Lookup, NamesResolveInTheNtOrder) {
    const std::string pc = local_.name;
    struct Case {
        std::string name;
        std::string sid;
        std::string domain;
        SID_NAME_USE use;
    } cases[] = {
        {"Everyone", "S-1-1-0", "", SidTypeWellKnownGroup},
        {"everyone", "S-1-1-0", "", SidTypeWellKnownGroup},
        {"CREATOR OWNER", "S-1-3-0", "", SidTypeWellKnownGroup},
        {"NETWORK", "S-1-5-2", "NT AUTHORITY", SidTypeWellKnownGroup},
        {"NT AUTHORITY\\INTERACTIVE", "S-1-5-4", "NT AUTHORITY", SidTypeWellKnownGroup},
        {"SYSTEM", "S-1-5-18", "NT AUTHORITY", SidTypeWellKnownGroup},
        {"nt authority\\system", "S-1-5-18", "NT AUTHORITY", SidTypeWellKnownGroup},
        {"Administrators", "S-1-5-32-544", "BUILTIN", SidTypeAlias},
        {"BUILTIN\\Users", "S-1-5-32-545", "BUILTIN", SidTypeAlias},
        {"builtin\\power users", "S-1-5-32-547", "BUILTIN", SidTypeAlias},
        {"Backup Operators", "S-1-5-32-551", "BUILTIN", SidTypeAlias},
        {"BUILTIN", "S-1-5-32", "BUILTIN", SidTypeDomain},
        {"Administrator", local_.sid + "-500", pc, SidTypeUser},
        {pc + "\\Guest", local_.sid + "-501", pc, SidTypeUser},
        {"Auditors", local_auditors_, pc, SidTypeAlias},
        {pc, local_.sid, pc, SidTypeDomain},
        {"bob", local_bob_, pc, SidTypeUser},  // bare: the local computer first
        {"CORP\\bob", corp_bob_, "CORP", SidTypeUser},
        {"alice", corp_alice_, "CORP", SidTypeUser},  // bare: then the domains
        {"corp\\ALICE", corp_alice_, "CORP", SidTypeUser},
        {"CORP\\Administrator", corp_sid_ + "-500", "CORP", SidTypeUser},
        {"Domain Users", corp_sid_ + "-513", "CORP", SidTypeGroup},
        {"CORP", corp_sid_, "CORP", SidTypeDomain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<Found> found = ByName(c.name);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->sid, c.sid);
        EXPECT_EQ(found->domain, c.domain);
        EXPECT_EQ(found->use, c.use);
    }
}

// Covers the opposite direction: the name must come back in its stored spelling, with the domain
// in a separate string.
TEST_F(Lookup, SidsResolveToTheirNames) {
    const std::string pc = local_.name;
    struct Case {
        std::string sid;
        std::string name;
        std::string domain;
        SID_NAME_USE use;
    } cases[] = {
        {"S-1-1-0", "Everyone", "", SidTypeWellKnownGroup},
        {"S-1-3-0", "CREATOR OWNER", "", SidTypeWellKnownGroup},
        {"S-1-5-2", "NETWORK", "NT AUTHORITY", SidTypeWellKnownGroup},
        {"S-1-5-4", "INTERACTIVE", "NT AUTHORITY", SidTypeWellKnownGroup},
        {"S-1-5-18", "SYSTEM", "NT AUTHORITY", SidTypeWellKnownGroup},
        {"S-1-5-32-544", "Administrators", "BUILTIN", SidTypeAlias},
        {"S-1-5-32-546", "Guests", "BUILTIN", SidTypeAlias},
        {"S-1-5-32-552", "Replicator", "BUILTIN", SidTypeAlias},
        {local_.sid + "-500", "Administrator", pc, SidTypeUser},
        {local_bob_, "bob", pc, SidTypeUser},
        {local_auditors_, "Auditors", pc, SidTypeAlias},
        {corp_bob_, "bob", "CORP", SidTypeUser},
        {corp_sid_ + "-512", "Domain Admins", "CORP", SidTypeGroup},
        {corp_sid_, "CORP", "CORP", SidTypeDomain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sid);
        std::optional<Named> found = BySid(c.sid);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->name, c.name);
        EXPECT_EQ(found->domain, c.domain);
        EXPECT_EQ(found->use, c.use);
    }
}

TEST_F(Lookup, UnknownAccountsAreNoneMapped) {
    // A prefix limits the search: bob exists on the local computer and in CORP, yet BUILTIN\bob is
    // unknown. Everyone has an empty domain, so it is not found under NT AUTHORITY either.
    for (std::string name : {"nobody-here", "CORP\\nobody", "NOSUCH\\Administrator", "BUILTIN\\bob",
                             "NT AUTHORITY\\Everyone", ""}) {
        SCOPED_TRACE(name);
        DWORD error = 0;
        EXPECT_FALSE(ByName(name, &error));
        EXPECT_EQ(error, ERROR_NONE_MAPPED);
    }
    // The three SIDs fail in different ways: a domain that does not exist, an unused RID in the
    // local one, and an unknown BUILTIN alias. The explicit std::string gives the list a single
    // element type, which the range loop needs.
    for (std::string sid :
         {std::string("S-1-5-21-1-2-3-1000"), local_.sid + "-4242", std::string("S-1-5-32-999")}) {
        SCOPED_TRACE(sid);
        DWORD error = 0;
        EXPECT_FALSE(BySid(sid, &error));
        EXPECT_EQ(error, ERROR_NONE_MAPPED);
    }
}

TEST_F(Lookup, BuffersTooSmallReportTheSizesNeeded) {
    DWORD sid_size = 0, domain_size = 0;
    SID_NAME_USE use;
    EXPECT_FALSE(LookupAccountNameA(nullptr, "BUILTIN\\Administrators", nullptr, &sid_size, nullptr,
                                    &domain_size, &use));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // S-1-5-32-544 has two sub-authorities: 8 + 2 * 4 = 16 bytes.
    EXPECT_EQ(sid_size, 16u);
    EXPECT_EQ(domain_size, 8u);  // "BUILTIN" and its terminator

    Bytes sid(sid_size);
    // Filled with 'x' so that the string compared below ends correctly only if the call writes the
    // terminator.
    std::string domain(domain_size, 'x');
    ASSERT_TRUE(LookupAccountNameA(nullptr, "BUILTIN\\Administrators", sid.data(), &sid_size,
                                   domain.data(), &domain_size, &use));
    // On success the count leaves out the terminator, so the same variable goes from 8 to 7.
    EXPECT_EQ(domain_size, 7u);
    EXPECT_STREQ(domain.c_str(), "BUILTIN");

    // A domain buffer that is one short fails whole: nothing is written.
    char name[32] = "untouched";
    // The name buffer is large enough here; the domain buffer alone makes the call fail. Both
    // needed sizes are still reported.
    DWORD name_size = sizeof name;
    char short_domain[7] = "";
    domain_size = sizeof short_domain;
    EXPECT_FALSE(
        LookupAccountSidA(nullptr, sid.data(), name, &name_size, short_domain, &domain_size, &use));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(name_size, 15u);  // "Administrators" and its terminator
    EXPECT_EQ(domain_size, 8u);
    EXPECT_STREQ(name, "untouched");

    // Everyone has an empty domain, which needs room for the terminator alone.
    Bytes everyone = Sid("S-1-1-0");
    // The failed call left 15 here, so the capacity has to be set again before the next one.
    name_size = sizeof name;
    domain_size = 0;
    EXPECT_FALSE(
        LookupAccountSidA(nullptr, everyone.data(), name, &name_size, nullptr, &domain_size, &use));
    EXPECT_EQ(domain_size, 1u);
}

TEST_F(Lookup, ChangesOfTheDirectoryAreSeen) {
    machine::RealmId realm = machine::AccountRealm(local_);
    machine::User user;
    user.name = "carol";
    // This miss comes first on purpose: an implementation that remembered it would fail the lookup
    // after the user is added.
    EXPECT_FALSE(ByName("carol"));
    machine::User made;
    ASSERT_EQ(machine::AddUser(realm, user, std::nullopt, &made), machine::Status::ok);
    std::string sid = local_.sid + "-" + std::to_string(made.rid);
    std::optional<Found> found = ByName("carol");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->sid, sid);

    // A deleted account's SID has no name any more.
    ASSERT_EQ(machine::DeleteUser(realm, "carol"), machine::Status::ok);
    DWORD error = 0;
    EXPECT_FALSE(BySid(sid, &error));
    EXPECT_EQ(error, ERROR_NONE_MAPPED);
}

TEST_F(Lookup, ChangesMadeByAnotherProcessAreSeen) {
    // As with carol, the miss is provoked first, but this time the change comes from outside, so
    // the parent cannot learn of it from its own calls.
    EXPECT_FALSE(ByName("dave"));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A new program on the same machine directory, as ntmachine would be.
        std::string helper = BRACKWELL_BIN_DIR "/security_test_helper";
        // The child does nothing between fork and exec, so it never works with state inherited
        // from the parent. The cast is needed because the list of arguments is variadic and must
        // end in a null of pointer type.
        execl(helper.c_str(), helper.c_str(), "adduser", "dave", static_cast<char*>(nullptr));
        // Reached only if exec fails. _exit skips the exit handlers and stream buffers copied from
        // the test process, and 127 then fails the status check in the parent.
        _exit(127);
    }
    int status = 0;
    // Waiting for the child ensures that the account has been written before the parent looks for
    // it.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    std::optional<Found> found = ByName("dave");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->domain, local_.name);
}

TEST_F(Lookup, SetEntriesInAclResolvesTrusteesByName) {
    // Writable arrays, because the entry takes a non-const char pointer. It keeps that pointer, so
    // the arrays must live until the list is built.
    char bob[] = "CORP\\bob";
    char stranger[] = "nobody-here";
    EXPLICIT_ACCESS_A entry;
    BuildExplicitAccessWithNameA(&entry, bob, 0x1200A9, SET_ACCESS, NO_INHERITANCE);
    PACL acl = nullptr;
    ASSERT_EQ(SetEntriesInAclA(1, &entry, nullptr, &acl), ERROR_SUCCESS);
    // With no old list the result is exactly one allow ACE. It carries the SID of CORP's bob, not
    // that of the local account with the same name.
    EXPECT_EQ(ReadAcl(acl), (std::vector<Ace>{{0, 0, 0x1200A9, corp_bob_}}));
    LocalFree(acl);

    BuildExplicitAccessWithNameA(&entry, stranger, 0x1200A9, SET_ACCESS, NO_INHERITANCE);
    acl = nullptr;
    EXPECT_EQ(SetEntriesInAclA(1, &entry, nullptr, &acl), ERROR_NONE_MAPPED);
    EXPECT_EQ(acl, nullptr);
}

// A database that cannot be read must give ERROR_BADDB. ERROR_NONE_MAPPED would tell the caller
// that the account does not exist, which nobody can know here.
TEST(LookupStore, ADamagedDirectoryIsNotReportedAsAnUnknownAccount) {
    TempMachine machine;
    // mkdir fails if the directory exists, so nothing before this line may have created it.
    ASSERT_EQ(mkdir(machine.dir().c_str(), 0700), 0);
    {
        // The inner scope closes the stream, so the 8192 bytes are on disk before the first
        // lookup.
        std::ofstream db(machine.database(), std::ios::binary);
        db << std::string(8192, 'x');
    }
    Bytes sid = Sid("S-1-5-21-1-2-3-1000");
    char name[256], domain[256];
    DWORD name_size = sizeof name, domain_size = sizeof domain;
    SID_NAME_USE use;
    EXPECT_FALSE(
        LookupAccountSidA(nullptr, sid.data(), name, &name_size, domain, &domain_size, &use));
    EXPECT_EQ(GetLastError(), ERROR_BADDB);
    BYTE out[SECURITY_MAX_SID_SIZE];
    DWORD out_size = sizeof out;
    // The call above may have changed the size, so it is set back to the full capacity.
    domain_size = sizeof domain;
    // Even Everyone, whose SID is the same on each machine, must report the damage instead of
    // being answered from a fixed list.
    EXPECT_FALSE(
        LookupAccountNameA(nullptr, "Everyone", out, &out_size, domain, &domain_size, &use));
    EXPECT_EQ(GetLastError(), ERROR_BADDB);
    // A trustee named in an entry goes through the same lookup.
    EXPLICIT_ACCESS_A entry{};
    char everyone[] = "Everyone";
    BuildExplicitAccessWithNameA(&entry, everyone, 0x1200A9, SET_ACCESS, NO_INHERITANCE);
    PACL acl = nullptr;
    EXPECT_EQ(SetEntriesInAclA(1, &entry, nullptr, &acl), ERROR_BADDB);
    EXPECT_EQ(acl, nullptr);
}
