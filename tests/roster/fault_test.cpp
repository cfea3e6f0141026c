// What the real layer cannot show: a later round of a list that fails, a "more data" round that
// brings nothing, and what a block holds at the moment it goes back to the heap. This executable
// defines NetUserEnum, NetLocalGroupGetMembers, LocalAlloc and LocalFree itself; the dynamic
// linker binds the library's calls to these definitions, which pass every call on to the real
// layer, except the round a test spoils.
#include <dlfcn.h>

#include <map>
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

// Blocks taken while a test watches, with their sizes, and what the watched ones held when they
// were freed.
struct BlockWatch {
    bool on = false;
    std::map<void*, std::size_t> blocks;
    std::vector<std::string> freed;
};
BlockWatch g_watch;

}  // namespace

extern "C" __attribute__((visibility("default"))) HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) {
    static const auto real = Real<decltype(&LocalAlloc)>("LocalAlloc");
    HLOCAL block = real(flags, bytes);
    if (g_watch.on && block != nullptr) g_watch.blocks[block] = bytes;
    return block;
}

extern "C" __attribute__((visibility("default"))) HLOCAL LocalFree(HLOCAL mem) {
    static const auto real = Real<decltype(&LocalFree)>("LocalFree");
    const auto found = g_watch.blocks.find(mem);
    if (found != g_watch.blocks.end()) {
        g_watch.freed.emplace_back(static_cast<const char*>(mem), found->second);
        g_watch.blocks.erase(found);
    }
    return real(mem);
}

namespace {

TEST(RosterPasswords, NoBlockGoesBackToTheHeapHoldingAPassword) {
    AccountWorld world;
    const std::string first = "Quartz-Owl-7731";
    const std::string second = "Basalt-Fox-2208";
    auto utf16 = [](const std::string& text) {
        const std::u16string wide(text.begin(), text.end());
        return std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
    };
    std::string name = "erin";
    std::string password = first;
    AnsiUserInfo info{};
    info.name = name.data();
    info.password = password.data();
    info.flags = UF_SCRIPT | UF_NORMAL_ACCOUNT;
    info.acctExpires = TIMEQ_FOREVER;

    g_watch = {};
    g_watch.on = true;
    const NET_API_STATUS created = CreateUser(world.dc.c_str(), &info);
    password = second;
    const NET_API_STATUS changed = SetUserInfo(world.dc.c_str(), "erin", &info);
    g_watch.on = false;
    ASSERT_EQ(created, 0u);
    ASSERT_EQ(changed, 0u);

    // The conversion blocks of both calls came back, and none of them with a password in it.
    EXPECT_GE(g_watch.freed.size(), 4u);
    for (const std::string& block : g_watch.freed) {
        EXPECT_EQ(block.find(utf16(first)), std::string::npos);
        EXPECT_EQ(block.find(utf16(second)), std::string::npos);
    }
    g_watch = {};
}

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
