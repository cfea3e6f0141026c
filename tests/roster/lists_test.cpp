// The list exports against a real directory: what arrives in the caller's window, in which
// order, and what a failed or partial list leaves there.
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "machine/accounts.h"
#include "machine/fold.h"
#include "machine/logons.h"
#include "roster/roster.h"
#include "support/account_world.h"
#include "support/list_box.h"

namespace {

using Items = std::vector<std::string>;
using winplat::WindowClass;

TEST(RosterExports, AllTwentyTwoAreExportedByName) {
    // RTLD_NOW resolves the library's undefined functions at load time, so a missing one fails
    // here and not at a later call. The lookups use plain names, which a C++-mangled export would
    // not match.
    void* module = dlopen(BRACKWELL_BIN_DIR "/libroster.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    for (const char* name :
         {"CreateUser", "DeleteUser", "GetUserInfo", "SetUserInfo", "GetAllUsers",
          "GetUserGroups", "CreateGroup", "DeleteGroup", "GroupAdjustUsers",
          "LocalGroupAdjustMembers", "GetGroupInfo", "SetGroupInfo", "GetAllGroups",
          "GetGroupUsers", "GetLocalGroupMembers", "GetLocalGroupMembers2", "GetLocalGroupUsers",
          "GetDomainServer", "CreateShare", "DeleteShare", "GetUserLogons", "GetDomainName"}) {
        EXPECT_NE(dlsym(module, name), nullptr) << name;
    }
    // The conversion helpers stay inside the library.
    EXPECT_EQ(dlsym(module, "AnsiToWide"), nullptr);
    dlclose(module);
}

TEST(RosterLists, UsersArriveInOrderAndAreAppendedNotReplaced) {
    AccountWorld world;
    ListBox box;
    // The seeded entry would vanish if a call cleared the window first, and the second call shows
    // that a repeated list is added again in full.
    box.items = {"kept"};
    EXPECT_EQ(GetAllUsers(world.dc.c_str(), 1, box.hwnd()), 0u);
    EXPECT_EQ(GetAllUsers(world.dc.c_str(), 1, box.hwnd()), 0u);
    // The order ignores case: byte order would put Guest before alice.
    const Items once = {"Administrator", "alice", "bob", "Guest"};
    Items expected = {"kept"};
    expected.insert(expected.end(), once.begin(), once.end());
    expected.insert(expected.end(), once.begin(), once.end());
    EXPECT_EQ(box.items, expected);
}

TEST(RosterLists, TheFlagChoosesBetweenListBoxAndComboBoxMessages) {
    AccountWorld world;
    ListBox combo(WindowClass::ComboBox);
    ListBox list;
    EXPECT_EQ(GetAllUsers(world.dc.c_str(), 0, combo.hwnd()), 0u);
    EXPECT_EQ(combo.items, (Items{"Administrator", "alice", "bob", "Guest"}));
    // A list box ignores combo-box messages, and the other way round.
    EXPECT_EQ(GetAllUsers(world.dc.c_str(), 0, list.hwnd()), 0u);
    // Both mismatched calls return 0 even though the window takes in nothing, so a wrong flag does
    // not show in the status. The combo box keeps the four names from its first list.
    EXPECT_EQ(GetAllUsers(world.dc.c_str(), 1, combo.hwnd()), 0u);
    EXPECT_TRUE(list.items.empty());
    EXPECT_EQ(combo.items.size(), 4u);
}

TEST(RosterLists, MoreUsersThanOneRoundHoldsArriveOnceEach) {
    AccountWorld world;
    Items expected = {"Administrator", "alice", "bob", "Guest"};
    for (int i = 0; i < 300; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "member%03d", i);
        AccountWorld::AddUser(world.corp.id, name);
        expected.push_back(name);
    }
    // The expected names are sorted by the same case folding as the directory's order. Comparing
    // the full sequence of 304 names then catches one that is lost, repeated or misplaced where
    // two rounds meet.
    std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
        return machine::FoldCase(a) < machine::FoldCase(b);
    });
    ListBox box;
    EXPECT_EQ(GetAllUsers(world.dc.c_str(), 1, box.hwnd()), 0u);
    EXPECT_EQ(box.items, expected);
}

TEST(RosterLists, GlobalAndLocalGroupsComeFromDifferentPlaces) {
    AccountWorld world;
    ListBox local;
    // The first argument picks the kind of group: 0 for local, 1 for global. An empty server name
    // means the local computer.
    EXPECT_EQ(GetAllGroups(0, "", 1, local.hwnd()), 0u);
    EXPECT_EQ(local.items, (Items{"Administrators", "Auditors", "Backup Operators", "Guests",
                                  "Power Users", "Replicator", "Users"}));
    ListBox global;
    EXPECT_EQ(GetAllGroups(1, world.dc.c_str(), 1, global.hwnd()), 0u);
    EXPECT_EQ(global.items, (Items{"Domain Admins", "Domain Guests", "Domain Users", "Staff"}));
    // A workstation has no global groups.
    ListBox none;
    // Having no global groups counts as success with an empty list, not as an error.
    EXPECT_EQ(GetAllGroups(1, "", 1, none.hwnd()), 0u);
    EXPECT_TRUE(none.items.empty());
}

TEST(RosterLists, GroupsOfAUser) {
    AccountWorld world;
    ListBox global;
    EXPECT_EQ(GetUserGroups(1, world.dc.c_str(), "alice", 1, global.hwnd()), 0u);
    EXPECT_EQ(global.items, (Items{"Domain Users", "Staff"}));
    // Locally: Auditors directly, Users through Domain Users.
    ListBox local;
    // The local computer is asked about a domain account, so the name carries its domain. On the
    // controller, plain "alice" is enough.
    EXPECT_EQ(GetUserGroups(0, "", "CORP\\alice", 1, local.hwnd()), 0u);
    EXPECT_EQ(local.items, (Items{"Auditors", "Users"}));
    ListBox unknown;
    EXPECT_EQ(GetUserGroups(1, world.dc.c_str(), "nobody", 1, unknown.hwnd()), 2221u);
    EXPECT_EQ(GetUserGroups(0, "", "CORP\\nobody", 1, unknown.hwnd()), 2221u);
    EXPECT_TRUE(unknown.items.empty());
}

TEST(RosterLists, GroupsThatDoNotFitOneRoundAddNothing) {
    AccountWorld world;
    for (int i = 0; i < 80; ++i) {
        const std::string name = "Project group " + std::to_string(i);
        AccountWorld::Check(machine::AddGroup(world.corp.id, machine::GroupKind::global, name, ""),
                            "group");
        AccountWorld::Check(machine::AddGroupMember(world.corp.id, name, "bob"), "member");
    }
    ListBox box;
    // 234 is ERROR_MORE_DATA. Unlike GetAllUsers, which goes on to further rounds, this list is
    // fetched in one piece, and an incomplete one is not shown at all. Bob's 80 added groups are
    // enough to overflow it.
    EXPECT_EQ(GetUserGroups(1, world.dc.c_str(), "bob", 1, box.hwnd()), 234u);
    EXPECT_TRUE(box.items.empty());
}

TEST(RosterLists, MembersOfGroups) {
    AccountWorld world;
    ListBox staff;
    EXPECT_EQ(GetGroupUsers(world.dc.c_str(), "Staff", 1, staff.hwnd()), 0u);
    EXPECT_EQ(staff.items, (Items{"alice", "bob"}));

    ListBox marked;
    EXPECT_EQ(GetLocalGroupMembers2("", "Auditors", 1, marked.hwnd()), 0u);
    // The mark after the last backslash gives the kind of member: u for a user, g for a group, and
    // x here for Everyone, which has no domain in front.
    EXPECT_EQ(marked.items, (Items{"CORP\\alice\\u", "CORP\\Staff\\g", "Everyone\\x"}));
    ListBox names(WindowClass::ComboBox);
    EXPECT_EQ(GetLocalGroupMembers("", "Auditors", 0, names.hwnd()), 0u);
    // The unmarked list drops the domain as well as the mark.
    EXPECT_EQ(names.items, (Items{"alice", "Staff", "Everyone"}));
    ListBox users;
    EXPECT_EQ(GetLocalGroupUsers("", "Auditors", 1, users.hwnd()), 0u);
    // Groups are left out and not expanded: bob belongs to Staff, which is a member here, yet he
    // is not listed.
    EXPECT_EQ(users.items, Items{"alice"});

    // A local group is no global group, and the other way round.
    ListBox none;
    // Auditors exists on this computer, but only as a local group, so a global lookup answers
    // 2220. The next line shows the reverse with Staff.
    EXPECT_EQ(GetGroupUsers("", "Auditors", 1, none.hwnd()), 2220u);
    EXPECT_EQ(GetLocalGroupMembers(world.dc.c_str(), "Staff", 1, none.hwnd()), 2220u);
    EXPECT_TRUE(none.items.empty());
}

TEST(RosterLists, ManyLocalMembersArriveOnceEachInTheOrderAdded) {
    AccountWorld world;
    // Auditors starts with these three members, and the new ones follow in the order they are
    // added. Unlike the user list, nothing is sorted, so worker10 comes after worker9 and not
    // after worker1.
    Items expected = {"CORP\\alice\\u", "CORP\\Staff\\g", "Everyone\\x"};
    for (int i = 0; i < 150; ++i) {
        const std::string name = "worker" + std::to_string(i);
        AccountWorld::AddUser(world.corp.id, name);
        const auto account = machine::FindAccountByName("CORP", name);
        ASSERT_TRUE(account);
        // Local members are added by SID, which is why each new user is looked up first.
        AccountWorld::Check(machine::AddLocalMember(world.local.id, "Auditors", account->sid), "m");
        expected.push_back("CORP\\" + name + "\\u");
    }
    ListBox box;
    EXPECT_EQ(GetLocalGroupMembers2("", "Auditors", 1, box.hwnd()), 0u);
    EXPECT_EQ(box.items, expected);
}

TEST(RosterLists, AMarkedMemberNameTooLongForTheBufferIsShortenedAndKeepsItsMark) {
    AccountWorld world;
    // "CORP\\x" and 125 two-byte letters: 256 bytes before the mark, 255 fit with it.
    std::string name = "x";
    for (int i = 0; i < 125; ++i) name += "\u00e9";
    AccountWorld::AddUser(world.corp.id, name);
    const auto account = machine::FindAccountByName("CORP", name);
    ASSERT_TRUE(account);
    AccountWorld::Check(machine::AddLocalMember(world.local.id, "Auditors", account->sid), "m");
    ListBox box;
    EXPECT_EQ(GetLocalGroupMembers2("", "Auditors", 1, box.hwnd()), 0u);
    ASSERT_EQ(box.items.size(), 4u);
    // Cut at a character boundary: 123 letters, then the mark.
    std::string expected = "CORP\\x";
    // The mark takes 2 of the 255 bytes and leaves 253. After the 6 bytes of "CORP\x" there are
    // 247, room for 123 two-byte letters and one spare byte. The result is 6 + 246 + 2 = 254 bytes
    // long.
    for (int i = 0; i < 123; ++i) expected += "\u00e9";
    EXPECT_EQ(box.items[3], expected + "\\u");
    EXPECT_LE(box.items[3].size(), 255u);
}

TEST(RosterLists, NamesThatCannotReachTheWindowFailTheCall) {
    // A window belongs to the thread that made it; a list sent to it from another thread, or to
    // a window that is gone, reaches nobody, and the caller must learn so.
    AccountWorld world;
    const auto dc = machine::FindComputer("CORPDC");
    ASSERT_TRUE(dc);
    // Without a logon the "logons" list would be empty. It would then have nothing to send, and
    // the check that the first delivery brought names would fail.
    ASSERT_EQ(machine::AddLogon(dc->id, "alice"), machine::LogonStatus::ok);
    std::string server = world.dc;
    const struct {
        const char* what;
        std::function<NET_API_STATUS(HWND)> list;
    } lists[] = {
        {"users", [&](HWND h) { return GetAllUsers(server.c_str(), 1, h); }},
        {"groups", [&](HWND h) { return GetAllGroups(1, server.c_str(), 1, h); }},
        {"user's groups", [&](HWND h) { return GetUserGroups(1, server.c_str(), "alice", 1, h); }},
        {"group users", [&](HWND h) { return GetGroupUsers(server.c_str(), "Staff", 1, h); }},
        {"members", [&](HWND h) { return GetLocalGroupMembers("", "Auditors", 1, h); }},
        {"marked members", [&](HWND h) { return GetLocalGroupMembers2("", "Auditors", 1, h); }},
        {"member users", [&](HWND h) { return GetLocalGroupUsers("", "Auditors", 1, h); }},
        {"logons", [&](HWND h) { return GetUserLogons(server.c_str(), 1, h); }},
    };
    for (const auto& l : lists) {
        SCOPED_TRACE(l.what);
        // Kept outside the block so that the handle outlives its window, which goes away with the
        // ListBox. The successful delivery inside shows that the same list works, so the later
        // failure is due to the window.
        HWND stale = nullptr;
        {
            ListBox mine;
            stale = mine.hwnd();
            ASSERT_EQ(l.list(mine.hwnd()), 0u);
            ASSERT_FALSE(mine.items.empty());
        }
        EXPECT_EQ(l.list(stale), static_cast<NET_API_STATUS>(ERROR_INVALID_WINDOW_HANDLE));

        // Two promises set the order: made hands the window's handle to this thread, and done
        // keeps the owner, and so the window, alive until the list call has returned.
        std::promise<HWND> made;
        std::promise<void> done;
        std::vector<std::string> received;
        std::thread owner([&] {
            ListBox theirs;
            made.set_value(theirs.hwnd());
            done.get_future().wait();
            // The items are copied out while the ListBox still exists; it is destroyed when this
            // thread function ends.
            received = theirs.items;
        });
        // The status is stored and checked only after the join. A failing ASSERT before it would
        // leave the test with the thread still joinable, and destroying such a thread ends the
        // program.
        const NET_API_STATUS status = l.list(made.get_future().get());
        // Must come before the join: the owner waits for this signal, so the other order would
        // hang.
        done.set_value();
        owner.join();
        EXPECT_EQ(status, static_cast<NET_API_STATUS>(ERROR_INVALID_THREAD_ID));
        EXPECT_TRUE(received.empty());
    }
}

TEST(RosterLists, LogonsAreListedOncePerLogon) {
    AccountWorld world;
    const auto dc = machine::FindComputer("CORPDC");
    ASSERT_TRUE(dc);
    // The second logon of alice must appear as its own entry, in the order of logging on, with no
    // merging by name.
    for (const char* user : {"alice", "bob", "alice"})
        ASSERT_EQ(machine::AddLogon(dc->id, user), machine::LogonStatus::ok);
    ListBox box;
    EXPECT_EQ(GetUserLogons(world.dc.c_str(), 1, box.hwnd()), 0u);
    EXPECT_EQ(box.items, (Items{"alice", "bob", "alice"}));
}

TEST(RosterLists, AnUnknownServerAddsNothing) {
    AccountWorld world;
    ListBox box;
    // One box serves the four calls, so the last check covers them together: none may add a name
    // before reporting 2351.
    EXPECT_EQ(GetAllUsers("\\\\NOSUCH", 1, box.hwnd()), 2351u);
    EXPECT_EQ(GetAllGroups(0, "\\\\NOSUCH", 1, box.hwnd()), 2351u);
    EXPECT_EQ(GetLocalGroupMembers2("\\\\NOSUCH", "Users", 1, box.hwnd()), 2351u);
    EXPECT_EQ(GetUserLogons("\\\\NOSUCH", 1, box.hwnd()), 2351u);
    EXPECT_TRUE(box.items.empty());
}

}  // namespace
