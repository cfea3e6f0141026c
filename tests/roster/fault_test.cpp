// Failures the real directory cannot be made to produce in the middle of a list: a later round
// that fails, and a "more data" round that brings nothing. This executable defines NetUserEnum
// and NetLocalGroupGetMembers itself; the dynamic linker binds the library's calls to these
// definitions, which pass every round to the real layer except the one a test spoils.
#include <dlfcn.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "roster/roster.h"
#include "support/account_world.h"
#include "support/list_box.h"
#include "win/netapi.h"

namespace {

enum class Spoil { none, fail, empty_more_data };

struct Injection {
    Spoil spoil = Spoil::none;
    int round = 0;    // the round (1-based) that is spoiled
    int calls = 0;
};
Injection g_injection;

// Round `calls` is spoiled: true when the caller must not go on to the real layer.
bool Spoiled(LPBYTE* bufptr, LPDWORD entriesread, NET_API_STATUS& status) {
    ++g_injection.calls;
    if (g_injection.spoil == Spoil::none || g_injection.calls != g_injection.round) return false;
    *bufptr = nullptr;
    *entriesread = 0;
    status = g_injection.spoil == Spoil::fail ? ERROR_ACCESS_DENIED : ERROR_MORE_DATA;
    return true;
}

template <typename Fn>
Fn Real(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" __attribute__((visibility("default"))) NET_API_STATUS NetUserEnum(
    LPCWSTR servername, DWORD level, DWORD filter, LPBYTE* bufptr, DWORD prefmaxlen,
    LPDWORD entriesread, LPDWORD totalentries, LPDWORD resume_handle) {
    NET_API_STATUS status = 0;
    if (Spoiled(bufptr, entriesread, status)) return status;
    static const auto real = Real<decltype(&NetUserEnum)>("NetUserEnum");
    return real(servername, level, filter, bufptr, prefmaxlen, entriesread, totalentries,
                resume_handle);
}

extern "C" __attribute__((visibility("default"))) NET_API_STATUS NetLocalGroupGetMembers(
    LPCWSTR servername, LPCWSTR localgroupname, DWORD level, LPBYTE* bufptr, DWORD prefmaxlen,
    LPDWORD entriesread, LPDWORD totalentries, PDWORD_PTR resumehandle) {
    NET_API_STATUS status = 0;
    if (Spoiled(bufptr, entriesread, status)) return status;
    static const auto real = Real<decltype(&NetLocalGroupGetMembers)>("NetLocalGroupGetMembers");
    return real(servername, localgroupname, level, bufptr, prefmaxlen, entriesread, totalentries,
                resumehandle);
}

namespace {

class RosterRounds : public ::testing::Test {
protected:
    void SetUp() override {
        // Enough accounts for three rounds of users and of local-group members.
        for (int i = 0; i < 120; ++i) {
            const std::string name = "user" + std::to_string(1000 + i);
            AccountWorld::AddUser(world.corp.id, name);
            const auto account = machine::FindAccountByName("CORP", name);
            AccountWorld::Check(machine::AddLocalMember(world.local.id, "Auditors", account->sid),
                                "member");
        }
        g_injection = {};
    }
    void TearDown() override { g_injection = {}; }

    // Runs the list once unspoiled and returns what it delivered.
    template <typename List>
    std::vector<std::string> Whole(List list) {
        ListBox box;
        EXPECT_EQ(list(box.hwnd()), 0u);
        EXPECT_GE(g_injection.calls, 3) << "the list should take several rounds";
        g_injection = {};
        return box.items;
    }

    AccountWorld world;
};

TEST_F(RosterRounds, ALaterFailureKeepsTheEarlierNamesAndIsReturned) {
    const auto users = [&](HWND hwnd) { return GetAllUsers(world.dc.c_str(), 1, hwnd); };
    const auto members = [&](HWND hwnd) { return GetLocalGroupMembers2("", "Auditors", 1, hwnd); };
    for (const auto& list : {std::function<NET_API_STATUS(HWND)>(users),
                             std::function<NET_API_STATUS(HWND)>(members)}) {
        const std::vector<std::string> whole = Whole(list);
        ListBox first;
        g_injection = {Spoil::fail, 1, 0};
        EXPECT_EQ(list(first.hwnd()), ERROR_ACCESS_DENIED);
        EXPECT_TRUE(first.items.empty());

        // Round 2 fails: round 1's names stay, in order, and nothing after them.
        g_injection = {Spoil::none, 0, 0};
        ListBox one_round;
        g_injection = {Spoil::fail, 2, 0};
        EXPECT_EQ(list(one_round.hwnd()), ERROR_ACCESS_DENIED);
        ASSERT_FALSE(one_round.items.empty());
        ASSERT_LT(one_round.items.size(), whole.size());
        EXPECT_TRUE(std::equal(one_round.items.begin(), one_round.items.end(), whole.begin()));
        EXPECT_EQ(g_injection.calls, 2);
    }
}

TEST_F(RosterRounds, AMoreDataRoundWithNothingInItEndsTheList) {
    ListBox box;
    g_injection = {Spoil::empty_more_data, 2, 0};
    EXPECT_EQ(GetAllUsers(world.dc.c_str(), 1, box.hwnd()), ERROR_MORE_DATA);
    EXPECT_EQ(g_injection.calls, 2);
    EXPECT_FALSE(box.items.empty());
}

}  // namespace
