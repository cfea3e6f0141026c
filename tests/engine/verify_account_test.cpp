// VerifyAccount against a real account directory: a local computer with its accounts and a
// domain with its controller. The network-management calls are watched on their way to the real
// layer (the test program puts itself in front of them and passes every call on), so the order of
// the lookups and the release of their buffers can be seen.
#include <dlfcn.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/api_declares.h"
#include "engine/perms_convert.h"
#include "machine/accounts.h"
#include "rtl/sysutils.h"
#include "support/temp_machine.h"
#include "win/kernel.h"

namespace {

std::vector<std::string> g_calls;
// Calls that Roster makes on its own while it names a controller are not the account check's.
bool g_inside_roster = false;

void Record(std::string call) {
    if (!g_inside_roster) g_calls.push_back(std::move(call));
}

std::string Narrow(LPCWSTR text) { return text ? winplat::Utf16ToUtf8(text) : "(null)"; }

template <class F>
F Next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) NET_API_STATUS NetGroupGetInfo(LPCWSTR server,
                                                                      LPCWSTR name, DWORD level,
                                                                      LPBYTE* buf) {
    Record("group " + Narrow(server) + " " + Narrow(name) + " " +
                      std::to_string(level));
    static auto next = Next<decltype(&NetGroupGetInfo)>("NetGroupGetInfo");
    return next(server, name, level, buf);
}

__attribute__((visibility("default"))) NET_API_STATUS NetLocalGroupGetInfo(LPCWSTR server,
                                                                           LPCWSTR name,
                                                                           DWORD level,
                                                                           LPBYTE* buf) {
    Record("local " + Narrow(server) + " " + Narrow(name) + " " +
                      std::to_string(level));
    static auto next = Next<decltype(&NetLocalGroupGetInfo)>("NetLocalGroupGetInfo");
    return next(server, name, level, buf);
}

__attribute__((visibility("default"))) NET_API_STATUS NetUserGetInfo(LPCWSTR server,
                                                                     LPCWSTR name, DWORD level,
                                                                     LPBYTE* buf) {
    Record("user " + Narrow(server) + " " + Narrow(name) + " " +
                      std::to_string(level));
    static auto next = Next<decltype(&NetUserGetInfo)>("NetUserGetInfo");
    return next(server, name, level, buf);
}

__attribute__((visibility("default"))) NET_API_STATUS NetApiBufferFree(LPVOID buffer) {
    Record(buffer ? "free" : "free null");
    static auto next = Next<decltype(&NetApiBufferFree)>("NetApiBufferFree");
    return next(buffer);
}

__attribute__((visibility("default"))) NET_API_STATUS GetDomainServer(LPCSTR server,
                                                                      LPCSTR domain,
                                                                      LPSTR* result) {
    g_calls.push_back(std::string("controller of ") + (domain ? domain : "(null)"));
    static auto next = Next<decltype(&GetDomainServer)>("GetDomainServer");
    g_inside_roster = true;
    const NET_API_STATUS status = next(server, domain, result);
    g_inside_roster = false;
    return status;
}

}  // extern "C"

namespace {

constexpr char kNoDomain[] = "No domain supplied or could not contact PDC.";
constexpr char kNotVerified[] = "Account could not be verified";

class VerifyAccountTest : public testing::Test {
protected:
    void SetUp() override {
        local_ = machine::LocalComputer();
        const machine::RealmId here = machine::AccountRealm(local_);
        machine::User ann;
        ann.name = "ann";
        ASSERT_EQ(machine::AddUser(here, ann, std::nullopt), machine::Status::ok);
        ASSERT_EQ(machine::AddGroup(here, machine::GroupKind::local, "Auditors", ""),
                  machine::Status::ok);

        machine::Domain corp;
        ASSERT_EQ(machine::CreateDomain("CORP", "DC1", &corp), machine::Status::ok);
        machine::User bob;
        bob.name = "Bob";
        ASSERT_EQ(machine::AddUser(corp.id, bob, std::nullopt), machine::Status::ok);
        ASSERT_EQ(machine::AddGroup(corp.id, machine::GroupKind::global, "Engineers", ""),
                  machine::Status::ok);
        ASSERT_EQ(machine::AddGroup(corp.id, machine::GroupKind::local, "Printing", ""),
                  machine::Status::ok);
        g_calls.clear();
    }

    TempMachine machine_;
    machine::Computer local_;
};

TEST_F(VerifyAccountTest, Cases) {
    const std::string here = local_.name;
    const std::string lower_here = LowerCase(here);
    struct Case {
        std::string spec;
        bool ok;
        const char* err;
    };
    const Case cases[] = {
        {here + "\\ann", true, ""},
        {lower_here + "\\ANN", true, ""},          // the domain part is upper-cased first
        {here + "\\Auditors", true, ""},            // a local group
        {here + "\\Administrators", true, ""},      // BUILTIN groups of the computer
        {here + "\\nobody", false, kNotVerified},
        {"CORP\\Bob", true, ""},
        {"corp\\bob", true, ""},
        {"CORP\\Engineers", true, ""},              // a global group on the controller
        {"CORP\\Printing", true, ""},
        {"CORP\\Domain Users", true, ""},
        {"CORP\\ann", false, kNotVerified},         // ann is the computer's, not the domain's
        {here + "\\Bob", false, kNotVerified},
        {"NOWHERE\\Bob", false, kNoDomain},         // no controller to ask
        {"Bob", false, kNoDomain},                  // no domain part
        {"Everyone", false, kNoDomain},
        {"CORP\\", false, kNoDomain},
        {"\\Bob", false, kNoDomain},              // a workstation without a domain
        {"", false, kNoDomain},
        {"CORP\\" + std::string(300, 'x'), false, kNotVerified},  // never cut to another name
    };
    for (const Case& c : cases) {
        std::string err = "stale";
        EXPECT_EQ(VerifyAccount(c.spec, here, err), c.ok) << c.spec;
        EXPECT_EQ(err, c.err) << c.spec;
    }
}

TEST_F(VerifyAccountTest, LookupsComeInOrderAndStopAtTheFirstSuccess) {
    struct Case {
        std::string spec;
        std::vector<std::string> calls;
    };
    const std::string here = local_.name;
    const std::string at_here = " \\\\" + here + " ";
    const Case cases[] = {
        {"CORP\\Engineers",
         {"controller of CORP", "group \\\\DC1 Engineers 1", "free"}},
        {"CORP\\Printing",
         {"controller of CORP", "group \\\\DC1 Printing 1", "local \\\\DC1 Printing 1", "free"}},
        {"corp\\Bob",
         {"controller of CORP", "group \\\\DC1 Bob 1", "local \\\\DC1 Bob 1",
          "user \\\\DC1 Bob 10", "free"}},
        {"CORP\\nobody",
         {"controller of CORP", "group \\\\DC1 nobody 1", "local \\\\DC1 nobody 1",
          "user \\\\DC1 nobody 10"}},
        // The local computer is checked on itself, without asking for a controller.
        {here + "\\ann",
         {"group" + at_here + "ann 1", "local" + at_here + "ann 1", "user" + at_here + "ann 10",
          "free"}},
        {"Bob", {}},
        {"NOWHERE\\Bob", {"controller of NOWHERE"}},
    };
    for (const Case& c : cases) {
        g_calls.clear();
        std::string err;
        VerifyAccount(c.spec, here, err);
        EXPECT_EQ(g_calls, c.calls) << c.spec;
    }
}

TEST_F(VerifyAccountTest, ANameWithAnEmptyDomainIsCheckedOnTheWorkstationsController) {
    // Joined to CORP, "\\name" is a name of CORP: asked for on its controller, never on the
    // computer itself.
    ASSERT_EQ(machine::JoinDomain(local_.id, "CORP"), machine::Status::ok);
    const std::string here = local_.name;
    const struct {
        std::string spec;
        bool ok;
        const char* err;
        std::vector<std::string> calls;
    } cases[] = {
        {"\\Bob",
         true,
         "",
         {"controller of ", "group \\\\DC1 Bob 1", "local \\\\DC1 Bob 1", "user \\\\DC1 Bob 10",
          "free"}},
        {"\\Engineers", true, "", {"controller of ", "group \\\\DC1 Engineers 1", "free"}},
        {"\\ann",
         false,
         kNotVerified,
         {"controller of ", "group \\\\DC1 ann 1", "local \\\\DC1 ann 1", "user \\\\DC1 ann 10"}},
        {"\\", false, kNoDomain, {}},
        {here + "\\ann",
         true,
         "",
         {"group \\\\" + here + " ann 1", "local \\\\" + here + " ann 1",
          "user \\\\" + here + " ann 10", "free"}},
    };
    for (const auto& c : cases) {
        g_calls.clear();
        std::string err = "stale";
        EXPECT_EQ(VerifyAccount(c.spec, here, err), c.ok) << c.spec;
        EXPECT_EQ(err, c.err) << c.spec;
        EXPECT_EQ(g_calls, c.calls) << c.spec;
    }
}

TEST_F(VerifyAccountTest, ComputerNameIsComparedAsGiven) {
    // The caller gives the computer name as the system reports it, in upper case; a name in
    // another case is no match, and the domain part is then looked for as a domain.
    const std::string lower_here = LowerCase(local_.name);
    std::string err;
    EXPECT_FALSE(VerifyAccount(local_.name + "\\ann", lower_here, err));
    EXPECT_EQ(err, kNoDomain);
}

}  // namespace
