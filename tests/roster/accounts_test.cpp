// The user and group exports against a real directory: what they change, what they read back, and
// that a password is only ever kept as a hash.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "machine/accounts.h"
#include "roster/roster.h"
#include "support/account_world.h"
#include "support/list_box.h"
#include "win/netapi.h"

namespace {

// Drives the exported user and group calls against the accounts of an AccountWorld and checks
// their numeric results, what they read back and, where needed, the account store itself. The
// records hold only pointers, so a test places a buffer behind each text field it wants; a null
// field is skipped when reading but clears the stored text when writing, except for the password.
// The fill text "untouched" reveals whether a call wrote to a buffer. Each test builds its own
// world and does not depend on the others.
struct Buffers {
    char name[256] = "untouched";
    char password[256] = "untouched";
    char homeDir[256] = "untouched";
    char comment[256] = "untouched";
    char fullName[256] = "untouched";
    BYTE hours[21] = {};
};

// The record borrows both pointers, so the arrays must outlive it. Members not set here are null
// or zero, and a null password is allowed.
AnsiUserInfo NewUser(char* name, char* password) {
    AnsiUserInfo info{};
    info.name = name;
    info.password = password;
    info.flags = UF_SCRIPT | UF_NORMAL_ACCOUNT;
    info.acctExpires = TIMEQ_FOREVER;
    return info;
}

// Binary mode and stream-buffer iterators keep each byte, zeros and white space included, so a
// search sees the raw contents. A file that cannot be opened gives an empty string.
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The server may be a domain name or a machine name with leading backslashes. It is widened byte
// by byte, which is right for ASCII names only.
bool PasswordWorks(const char* server, const char16_t* user, const char16_t* password) {
    // Changing a password to itself checks it without changing anything else that matters here.
    std::u16string wide(server, server + std::char_traits<char>::length(server));
    return NetUserChangePassword(wide.c_str(), user, password, password) == NERR_Success;
}

TEST(RosterUsers, CreateReadChangeAndDelete) {
    AccountWorld world;
    char name[] = "carol";
    char comment[] = "Accounts";
    char full[] = "Carol Cole";
    AnsiUserInfo info = NewUser(name, nullptr);
    info.comment = comment;
    info.fullName = full;
    ASSERT_EQ(CreateUser(world.dc.c_str(), &info), 0u);
    // A second account of the same name is refused with 2224, the code for an existing user.
    EXPECT_EQ(CreateUser(world.dc.c_str(), &info), 2224u);

    // Only the buffers given are written; numbers and the 21 hour bytes always are.
    Buffers out;
    AnsiUserInfo read{};
    read.name = out.name;
    read.fullName = out.fullName;
    read.password = out.password;
    read.logonHours = out.hours;
    // Set to zero beforehand so that the nonzero check below proves the call wrote the number.
    read.passwordExpired = 0;
    // The lookup ignores case, and the name comes back in its stored spelling, "carol".
    ASSERT_EQ(GetUserInfo(world.dc.c_str(), "CAROL", &read), 0u);
    EXPECT_STREQ(out.name, "carol");
    EXPECT_STREQ(out.fullName, "Carol Cole");
    // A buffer was supplied, yet it keeps its fill text: reading an account does not hand out a
    // password.
    EXPECT_STREQ(out.password, "untouched");
    EXPECT_EQ(read.comment, nullptr);
    EXPECT_NE(read.passwordExpired, 0u);
    EXPECT_EQ(read.acctExpires, TIMEQ_FOREVER);
    EXPECT_EQ(read.flags & UF_NORMAL_ACCOUNT, UF_NORMAL_ACCOUNT);
    // No hours were given at creation, which reads back as all allowed: 21 bytes are 168 bits, one
    // for each hour of the week.
    for (BYTE b : out.hours) EXPECT_EQ(b, 0xFF);

    // A change names the account by its argument; the record's name renames nothing.
    char other[] = "dave";
    char changed[] = "Payroll";
    BYTE weekdays[21] = {};
    // Each day takes three bytes with one bit an hour, and the middle byte covers hours 8 to 15.
    // Day 1 therefore sets byte 4 and day 5 sets byte 16.
    for (int day = 1; day <= 5; ++day) weekdays[day * 3 + 1] = 0xFF;  // 08:00 to 16:00
    AnsiUserInfo change = NewUser(other, nullptr);
    change.comment = changed;
    change.logonHours = weekdays;
    ASSERT_EQ(SetUserInfo(world.dc.c_str(), "carol", &change), 0u);
    Buffers after;
    AnsiUserInfo again{};
    again.name = after.name;
    again.comment = after.comment;
    again.fullName = after.fullName;
    again.logonHours = after.hours;
    ASSERT_EQ(GetUserInfo(world.dc.c_str(), "carol", &again), 0u);
    EXPECT_STREQ(after.name, "carol");
    EXPECT_STREQ(after.comment, "Payroll");
    EXPECT_STREQ(after.fullName, "");  // a null string member clears the field
    // The hour bytes contain zeros, so they are compared with an explicit length of 21 and not as
    // C strings.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(after.hours), 21),
              std::string(reinterpret_cast<char*>(weekdays), 21));
    // Asks the store directly whether the name in the record created or renamed an account.
    EXPECT_FALSE(machine::FindUser(world.corp.id, "dave"));

    EXPECT_EQ(DeleteUser(world.dc.c_str(), "carol"), 0u);
    EXPECT_EQ(DeleteUser(world.dc.c_str(), "carol"), 2221u);
    EXPECT_EQ(GetUserInfo(world.dc.c_str(), "carol", &again), 2221u);
    EXPECT_STREQ(after.comment, "Payroll");  // a failed read leaves the record as it was
}

TEST(RosterUsers, NamesBeyondAsciiSurviveTheRoundTrip) {
    AccountWorld world;
    char name[] = "J\xC3\xBCrgen";  // Jürgen in the ANSI code page, UTF-8
    char full[] = "J\xC3\xBCrgen \xC3\x98stergaard \xE2\x82\xAC";
    AnsiUserInfo info = NewUser(name, nullptr);
    info.fullName = full;
    ASSERT_EQ(CreateUser(world.dc.c_str(), &info), 0u);
    ListBox box;
    ASSERT_EQ(GetAllUsers(world.dc.c_str(), 1, box.hwnd()), 0u);
    // The entry must equal the original bytes, so the trip through wide text and back has lost
    // nothing.
    EXPECT_NE(std::find(box.items.begin(), box.items.end(), std::string(name)), box.items.end());
    Buffers out;
    AnsiUserInfo read{};
    read.fullName = out.fullName;
    // The hour bytes are written on each successful read, so a buffer is supplied although this
    // test does not look at them.
    read.logonHours = out.hours;
    // Found without regard to case, Latin-1 letters included.
    ASSERT_EQ(GetUserInfo(world.dc.c_str(), "J\xC3\x9CRGEN", &read), 0u);
    EXPECT_STREQ(out.fullName, full);
}

TEST(RosterUsers, ChangingTheAdministratorKeepsItsLevel) {
    AccountWorld world;
    char name[] = "Administrator";
    char comment[] = "Built-in, renamed nothing";
    AnsiUserInfo change = NewUser(name, nullptr);
    change.comment = comment;
    // An empty server name means the local machine, which is why the result is looked up in
    // world.local.
    ASSERT_EQ(SetUserInfo("", "Administrator", &change), 0u);
    const auto admin = machine::FindUser(world.local.id, "Administrator");
    ASSERT_TRUE(admin);
    // NewUser sets no privilege level, so the level found here has to come from the stored account
    // and not from the record.
    EXPECT_EQ(admin->priv, USER_PRIV_ADMIN);
    EXPECT_EQ(admin->comment, "Built-in, renamed nothing");
}

TEST(RosterUsers, APasswordCanBeCheckedAndIsStoredNowhereInTheClear) {
    AccountWorld world;
    const std::string secret = "Quartz-Owl-7731";
    // Widening character by character is correct because the password is plain ASCII.
    const std::u16string wide_secret(secret.begin(), secret.end());
    char name[] = "erin";
    std::string password = secret;
    AnsiUserInfo info = NewUser(name, password.data());
    // Both streams are captured while the account is created and its password checked, so printed
    // output can be searched as well.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ASSERT_EQ(CreateUser(world.dc.c_str(), &info), 0u);
    EXPECT_TRUE(PasswordWorks("CORP", u"erin", wide_secret.c_str()));
    // Differs from the real password only in its last digit, so a comparison that stopped early
    // would let it through.
    EXPECT_EQ(NetUserChangePassword(u"\\\\CORPDC", u"erin", u"Quartz-Owl-7732", u"x"),
              ERROR_INVALID_PASSWORD);
    const std::string printed = testing::internal::GetCapturedStdout() +
                                testing::internal::GetCapturedStderr();

    // A change without a password keeps the password.
    AnsiUserInfo change = NewUser(name, nullptr);
    ASSERT_EQ(SetUserInfo(world.dc.c_str(), "erin", &change), 0u);
    EXPECT_TRUE(PasswordWorks("\\\\CORPDC", u"erin", wide_secret.c_str()));

    // The same password as raw UTF-16 bytes, two for each character, since a search for the narrow
    // text would not find it in that form.
    const std::string utf16(reinterpret_cast<const char*>(wide_secret.data()),
                            wide_secret.size() * 2);
    // Recent changes may still sit in the write-ahead log and not yet in the database file, so
    // both are searched.
    for (const std::string& file : {world.temp.database(), world.temp.database() + "-wal"}) {
        const std::string bytes = FileBytes(file);
        EXPECT_EQ(bytes.find(secret), std::string::npos) << file;
        EXPECT_EQ(bytes.find(utf16), std::string::npos) << file;
    }
    EXPECT_EQ(printed.find(secret), std::string::npos);
}

TEST(RosterGroups, CreateReadChangeAndDeleteBothKinds) {
    AccountWorld world;
    struct Case {
        BOOL global;
        const char* server;
    };
    // The same steps run for a global group on the domain controller and for a local group on this
    // machine, named by an empty server.
    for (const Case c : {Case{1, "\\\\CORPDC"}, Case{0, ""}}) {
        SCOPED_TRACE(c.global ? "global" : "local");
        // The null comment must read back as an empty string, which overwrites the fill text
        // below.
        ASSERT_EQ(CreateGroup(c.global, c.server, "Printers Team", nullptr), 0u);
        char name[256] = "untouched";
        char comment[256] = "untouched";
        AnsiGroupInfo info{name, comment};
        ASSERT_EQ(GetGroupInfo(c.global, c.server, "printers team", &info), 0u);
        EXPECT_STREQ(name, "Printers Team");
        EXPECT_STREQ(comment, "");

        // The record's name is not read: only the comment changes.
        char other[] = "Renamed";
        char text[] = "Looks after the printers";
        const AnsiGroupInfo change{other, text};
        ASSERT_EQ(SetGroupInfo(c.global, c.server, "Printers Team", &change), 0u);
        char comment_only[256] = "";
        // The null name is skipped on reading, so only the comment is fetched.
        AnsiGroupInfo partial{nullptr, comment_only};
        ASSERT_EQ(GetGroupInfo(c.global, c.server, "Printers Team", &partial), 0u);
        EXPECT_STREQ(comment_only, "Looks after the printers");
        // Not found under the record's name, so the change did not rename the group.
        EXPECT_EQ(GetGroupInfo(c.global, c.server, "Renamed", &partial), 2220u);

        // The code for a duplicate depends on the kind: 2223 for a global group, 1379 for a local
        // one.
        EXPECT_EQ(CreateGroup(c.global, c.server, "Printers Team", "again"),
                  c.global ? 2223u : 1379u);
        EXPECT_EQ(DeleteGroup(c.global, c.server, "Printers Team"), 0u);
        EXPECT_EQ(DeleteGroup(c.global, c.server, "Printers Team"), 2220u);
    }
    // Global groups need a domain controller.
    EXPECT_EQ(CreateGroup(1, "", "Nowhere", "x"), 2226u);
}

TEST(RosterGroups, MembershipChanges) {
    AccountWorld world;
    AccountWorld::AddUser(world.corp.id, "frank");
    // A first argument of 1 adds and 0 removes. Repeating an add gives 2236 and repeating a
    // removal 2237, so neither passes silently.
    EXPECT_EQ(GroupAdjustUsers(1, world.dc.c_str(), "Staff", "frank"), 0u);
    EXPECT_EQ(GroupAdjustUsers(1, world.dc.c_str(), "Staff", "frank"), 2236u);
    EXPECT_EQ(GroupAdjustUsers(1, world.dc.c_str(), "Staff", "nobody"), 2221u);
    EXPECT_EQ(GroupAdjustUsers(1, "", "Auditors", "frank"), 2220u);  // a local group
    EXPECT_EQ(GroupAdjustUsers(0, world.dc.c_str(), "Staff", "frank"), 0u);
    EXPECT_EQ(GroupAdjustUsers(0, world.dc.c_str(), "Staff", "frank"), 2237u);

    // Local groups take members as domain and name together, and use their own codes: 1378 when
    // already a member, 1377 when not one.
    EXPECT_EQ(LocalGroupAdjustMembers(1, "", "Auditors", "CORP\\frank"), 0u);
    EXPECT_EQ(LocalGroupAdjustMembers(1, "", "Auditors", "CORP\\alice"), 1378u);
    EXPECT_EQ(LocalGroupAdjustMembers(1, "", "Auditors", "CORP\\nobody"), 1387u);
    EXPECT_EQ(LocalGroupAdjustMembers(1, "", "Nobody's", "CORP\\frank"), 2220u);
    EXPECT_EQ(LocalGroupAdjustMembers(0, "", "Auditors", "CORP\\frank"), 0u);
    EXPECT_EQ(LocalGroupAdjustMembers(0, "", "Auditors", "CORP\\frank"), 1377u);
    const auto members = machine::LocalMembers(world.local.id, "Auditors");
    ASSERT_TRUE(members);
    // Adding and removing frank cancel out and the refused calls change nothing, so the three
    // members present at the start remain.
    EXPECT_EQ(members->size(), 3u);
}

}  // namespace
