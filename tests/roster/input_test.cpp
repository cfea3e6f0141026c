// What the library refuses before it asks anything: strings over 255 bytes and null pointers.
// Refused calls change nothing; results are cut to fit their buffers.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "machine/accounts.h"
#include "roster/roster.h"
#include "support/account_world.h"
#include "support/list_box.h"
#include "win/netapi.h"

namespace {

const std::string kLong(256, 'n');    // one byte too many
const std::string kLongest(255, 'n');  // just fits

TEST(RosterInput, OverlongStringsAreRefusedBeforeAnyCall) {
    AccountWorld world;
    ListBox box;
    const char* dc = world.dc.c_str();
    const char* l = kLong.c_str();
    char result[256] = "untouched";
    LPSTR ptr = result;
    struct Case {
        const char* what;
        NET_API_STATUS status;
    };
    // The calls run while this array is being built, from top to bottom, so they are over before
    // the loop compares a status. Each row has one overlong string and otherwise usable arguments,
    // which ties the refusal to that string.
    const Case cases[] = {
        {"GetAllUsers", GetAllUsers(l, 1, box.hwnd())},
        {"GetUserGroups", GetUserGroups(1, dc, l, 1, box.hwnd())},
        {"GetAllGroups", GetAllGroups(0, l, 1, box.hwnd())},
        {"GetGroupUsers", GetGroupUsers(dc, l, 1, box.hwnd())},
        {"GetLocalGroupMembers2", GetLocalGroupMembers2("", l, 1, box.hwnd())},
        {"GetUserLogons", GetUserLogons(l, 1, box.hwnd())},
        {"CreateGroup", CreateGroup(0, "", "Fine", l)},
        {"DeleteGroup", DeleteGroup(1, dc, l)},
        {"GroupAdjustUsers", GroupAdjustUsers(1, dc, "Staff", l)},
        {"LocalGroupAdjustMembers", LocalGroupAdjustMembers(1, "", "Auditors", l)},
        {"DeleteUser", DeleteUser(dc, l)},
        {"GetDomainServer", GetDomainServer("", l, &ptr)},
        {"GetDomainName", GetDomainName(l, &ptr)},
        {"CreateShare", CreateShare(dc, l, "fine")},
        {"DeleteShare", DeleteShare(dc, l)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.status, 87u) << c.what;
    EXPECT_TRUE(box.items.empty());
    // Both domain calls were given a pointer to this buffer, so a refusal must come before the
    // result is written.
    EXPECT_STREQ(result, "untouched");
    // Only the comment was too long here and the name would have been accepted. This lookup has to
    // come before the successful CreateGroup at the end, which uses the same name.
    EXPECT_FALSE(machine::FindGroup(world.local.id, machine::GroupKind::local, "Fine"));
    EXPECT_FALSE(machine::FindShare(machine::FindComputer("CORPDC")->id, "fine"));

    // A record with one overlong member is refused whole.
    std::string comment = kLong;
    char name[] = "gina";
    AnsiUserInfo info{};
    info.name = name;
    info.comment = comment.data();
    // The name fits and the comment does not. Creating gina without a comment, or changing some of
    // alice's fields, would be a partial result, which the lookups below rule out.
    EXPECT_EQ(CreateUser(dc, &info), 87u);
    EXPECT_EQ(SetUserInfo(dc, "alice", &info), 87u);
    EXPECT_FALSE(machine::FindUser(world.corp.id, "gina"));
    EXPECT_EQ(machine::FindUser(world.corp.id, "alice")->comment, "");
    std::string group_comment = kLong;
    const AnsiGroupInfo group{nullptr, group_comment.data()};
    EXPECT_EQ(SetGroupInfo(1, dc, "Staff", &group), 87u);
    EXPECT_EQ(machine::FindGroup(world.corp.id, machine::GroupKind::global, "Staff")->comment,
              "The staff");

    // 255 bytes are within the limit and reach the directory.
    EXPECT_EQ(CreateGroup(0, "", "Fine", kLongest.c_str()), 0u);
    // The comment is compared in full, so a 255-byte string must arrive uncut as well as be
    // accepted.
    EXPECT_EQ(machine::FindGroup(world.local.id, machine::GroupKind::local, "Fine")->comment,
              kLongest);
}

TEST(RosterInput, NullPointersAreRefused) {
    AccountWorld world;
    ListBox box;
    char result[256] = "untouched";
    LPSTR ptr = result;
    LPSTR null_target = nullptr;
    char name[256] = "";
    // Value initialisation leaves logonHours null while name points at a real buffer. The refusal
    // therefore comes from a null inside the record, and the check of name at the end shows
    // nothing was copied out first.
    AnsiUserInfo no_hours{};
    no_hours.name = name;
    struct Case {
        const char* what;
        NET_API_STATUS status;
    };
    // Two depths of null are covered: a missing pointer, as in "GetDomainServer", and a valid
    // pointer to a null one, as in "GetDomainServer target".
    const Case cases[] = {
        {"GetAllUsers", GetAllUsers(nullptr, 1, box.hwnd())},
        {"GetLocalGroupUsers", GetLocalGroupUsers("", nullptr, 1, box.hwnd())},
        {"GetAllGroups window", GetAllGroups(0, "", 1, nullptr)},
        {"CreateUser", CreateUser("", nullptr)},
        {"GetUserInfo record", GetUserInfo("", "Guest", nullptr)},
        {"GetUserInfo hours", GetUserInfo("", "Guest", &no_hours)},
        {"SetUserInfo", SetUserInfo("", "Guest", nullptr)},
        {"GetGroupInfo", GetGroupInfo(0, "", "Users", nullptr)},
        {"SetGroupInfo", SetGroupInfo(0, "", "Users", nullptr)},
        {"SetGroupInfo comment", [] {
             const AnsiGroupInfo no_comment{nullptr, nullptr};
             return SetGroupInfo(0, "", "Users", &no_comment);
         }()},
        {"CreateGroup", CreateGroup(0, "", nullptr, "comment")},
        {"GetDomainServer", GetDomainServer("", "", nullptr)},
        {"GetDomainServer target", GetDomainServer("", "", &null_target)},
        {"GetDomainName", GetDomainName(nullptr, &ptr)},
        {"CreateShare", CreateShare("", nullptr, "x")},
    };
    for (const Case& c : cases) EXPECT_EQ(c.status, 87u) << c.what;
    EXPECT_STREQ(name, "");
    EXPECT_TRUE(box.items.empty());
}

TEST(RosterInput, ResultsAreCutAtACharacterBoundary) {
    AccountWorld world;
    // 254 ASCII bytes and a two-byte character: 256 bytes, which a 256-byte buffer cannot hold
    // with its terminator.
    machine::User user = *machine::FindUser(world.corp.id, "alice");
    user.full_name = std::string(254, 'a') + "\xC3\xA9";
    // The long name is stored directly in the directory, so the cut seen below happens when
    // GetUserInfo copies the result out.
    ASSERT_EQ(machine::UpdateUser(world.corp.id, "alice", user, std::nullopt),
              machine::Status::ok);
    char full[256];
    // With no zero byte in the buffer beforehand, the terminator that ends the string below must
    // come from the call.
    std::memset(full, 'x', sizeof full);
    BYTE hours[21];
    // The remaining text pointers, name and comment among them, stay null and the call still
    // succeeds. Null hours are refused, as the test above shows, so that buffer is supplied
    // although its content is not checked.
    AnsiUserInfo info{};
    info.fullName = full;
    info.logonHours = hours;
    ASSERT_EQ(GetUserInfo(world.dc.c_str(), "alice", &info), 0u);
    // One more byte would fit beside the terminator, but it would be half of the two-byte
    // character, so the whole character is dropped: 254 bytes remain, not 255.
    EXPECT_EQ(std::string(full), std::string(254, 'a'));
}

}  // namespace
