// The network-management calls over a real account directory: paging, servers, status values,
// and what a refused call leaves behind.
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "machine/accounts.h"
#include "machine/logons.h"
#include "support/account_world.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/netapi.h"

namespace {

std::string Narrow(LPCWSTR text) { return winplat::Utf16ToUtf8(text); }

// Calls one round of an enumeration and returns its status; the names go to `names`.
using Round = std::function<NET_API_STATUS(LPBYTE*, DWORD, LPDWORD, LPDWORD, DWORD_PTR*)>;

// The outcome of a whole enumeration: the names of all rounds joined in order, the record count of
// each round, and the status that ended the loop.
struct Paged {
    std::vector<std::string> names;
    std::vector<DWORD> per_round;
    NET_API_STATUS last = 0;
};

// Runs rounds of at most `prefmaxlen` bytes until the status is no longer ERROR_MORE_DATA.
template <typename Rec>
Paged Collect(const Round& round, DWORD prefmaxlen, LPWSTR Rec::*name) {
    // The record type is deduced from the member pointer, so the same loop reads any record that
    // holds its name in an LPWSTR field.
    Paged out;
    DWORD_PTR resume = 0;
    // The guard bounds an enumeration that never advances. It then ends with last still at
    // ERROR_MORE_DATA, which fails the caller's check instead of hanging the test.
    for (int guard = 0; guard < 10000; ++guard) {
        LPBYTE buf = nullptr;
        DWORD read = 0;
        DWORD total = 0;
        // The resume value written by one round is handed unchanged to the next; it is the only
        // state that links them.
        out.last = round(&buf, prefmaxlen, &read, &total, &resume);
        // After a real error the buffer is neither read nor freed, and the round is not counted.
        if (out.last != 0 && out.last != ERROR_MORE_DATA) break;
        const auto* recs = reinterpret_cast<const Rec*>(buf);
        // Narrow copies each name into a std::string, which has to happen before the buffer
        // holding the records is freed.
        for (DWORD i = 0; i < read; ++i) out.names.push_back(Narrow(recs[i].*name));
        out.per_round.push_back(read);
        NetApiBufferFree(buf);
        if (out.last != ERROR_MORE_DATA) break;
    }
    return out;
}

class NetApiWorld : public ::testing::Test {
protected:
    // The zero-padded numbers make text order equal creation order: u0002 sorts before u0010.
    void AddUsers(int count) {
        for (int i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "u%04d", i);
            AccountWorld::AddUser(world.corp.id, name);
        }
    }
    AccountWorld world;
};

// Reads everything in one round as a reference, then repeats the enumeration with small sizes and
// expects the same names in the same order.
TEST_F(NetApiWorld, EnumerationsPageBySizeAndResumeWhereTheyStopped) {
    AddUsers(200);
    const Round users = [](LPBYTE* buf, DWORD pref, LPDWORD read, LPDWORD total, DWORD_PTR* r) {
        // NetUserEnum keeps its resume handle in a DWORD while Round carries a DWORD_PTR, so the
        // value is copied in before the call and back out after it.
        DWORD resume = static_cast<DWORD>(*r);
        const NET_API_STATUS s =
            NetUserEnum(u"\\\\CORPDC", 0, FILTER_NORMAL_ACCOUNT, buf, pref, read, total, &resume);
        *r = resume;
        return s;
    };
    const Paged whole = Collect(users, MAX_PREFERRED_LENGTH, &USER_INFO_0::usri0_name);
    ASSERT_EQ(whole.last, 0u);
    // 200 added users plus the four that the domain holds from the start.
    ASSERT_EQ(whole.names.size(), 204u);
    EXPECT_EQ(whole.per_round.size(), 1u);

    // With 8-byte pointers, a record for "u0000" takes 8 + 6 * 2 = 20 bytes, so 64 bytes hold at
    // most three of them and 1024 at most 51. One byte is too small for any record and forces
    // rounds of a single one.
    for (DWORD pref : {1u, 64u, 1024u}) {
        SCOPED_TRACE(pref);
        const Paged paged = Collect(users, pref, &USER_INFO_0::usri0_name);
        EXPECT_EQ(paged.last, 0u);
        EXPECT_EQ(paged.names, whole.names);
        EXPECT_GT(paged.per_round.size(), 1u);
        // A round holds what fits into the preferred size (records and names), at least one.
        std::size_t at = 0;
        // Recomputes the size of each round from the names it returned; at is the index of the
        // round's first name in the joined list.
        for (const DWORD count : paged.per_round) {
            std::size_t bytes = 0;
            for (DWORD i = 0; i < count; ++i)
                bytes += sizeof(USER_INFO_0) + (paged.names[at + i].size() + 1) * sizeof(WCHAR);
            // A single record may exceed the preferred size, since a round that returned nothing
            // could never advance.
            if (count > 1) {
                EXPECT_LE(bytes, pref);
            }
            at += count;
        }
    }

    // This call takes a DWORD_PTR resume handle, so r is passed straight through.
    const Round members = [](LPBYTE* buf, DWORD pref, LPDWORD read, LPDWORD total, DWORD_PTR* r) {
        return NetGroupGetUsers(u"\\\\CORPDC", u"Domain Users", 0, buf, pref, read, total, r);
    };
    const Paged domain_users = Collect(members, 200, &GROUP_USERS_INFO_0::grui0_name);
    EXPECT_EQ(domain_users.last, 0u);
    EXPECT_EQ(domain_users.names.size(), 203u);  // every user but the guest
    // The set is as large as the list only if no member was delivered twice across rounds.
    EXPECT_EQ(std::set<std::string>(domain_users.names.begin(), domain_users.names.end()).size(),
              203u);
}

// The resume handle marks a position, not a snapshot: an account added after the first round, with
// a name that sorts last, still turns up before the enumeration ends.
TEST_F(NetApiWorld, AChangeBetweenRoundsIsSeenByTheNextRound) {
    AddUsers(50);
    DWORD resume = 0;
    std::vector<std::string> names;
    for (int round = 0;; ++round) {
        LPBYTE buf = nullptr;
        DWORD read = 0;
        DWORD total = 0;
        const NET_API_STATUS status =
            NetUserEnum(u"\\\\CORPDC", 0, 0, &buf, 100, &read, &total, &resume);
        ASSERT_TRUE(status == 0 || status == ERROR_MORE_DATA) << status;
        for (DWORD i = 0; i < read; ++i)
            names.push_back(Narrow(reinterpret_cast<USER_INFO_0*>(buf)[i].usri0_name));
        NetApiBufferFree(buf);
        if (round == 0) AccountWorld::AddUser(world.corp.id, "zz-late");
        if (status == 0) break;
    }
    // 50 added users, the four initial ones and the late one.
    EXPECT_EQ(names.size(), 55u);
    EXPECT_EQ(names.back(), "zz-late");
}

TEST_F(NetApiWorld, LocalGroupMembersCarryTheirSidAndKind) {
    LPBYTE buf = nullptr;
    DWORD read = 0;
    DWORD total = 0;
    DWORD_PTR resume = 0;
    ASSERT_EQ(NetLocalGroupGetMembers(nullptr, u"auditors", 2, &buf, MAX_PREFERRED_LENGTH, &read,
                                      &total, &resume),
              0u);
    ASSERT_EQ(read, 3u);
    // The names and SIDs are pointers into buf, so it is freed only after the last check.
    const auto* members = reinterpret_cast<LOCALGROUP_MEMBERS_INFO_2*>(buf);
    const SID_NAME_USE kinds[] = {SidTypeUser, SidTypeGroup, SidTypeWellKnownGroup};
    // The well-known group belongs to no domain and so appears without a "CORP\" prefix.
    const char* names[] = {"CORP\\alice", "CORP\\Staff", "Everyone"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(members[i].lgrmi2_sidusage, kinds[i]);
        EXPECT_EQ(Narrow(members[i].lgrmi2_domainandname), names[i]);
        EXPECT_TRUE(IsValidSid(members[i].lgrmi2_sid));
    }
    LPSTR text = nullptr;
    ASSERT_TRUE(ConvertSidToStringSidA(members[2].lgrmi2_sid, &text));
    EXPECT_STREQ(text, "S-1-1-0");
    // The text was allocated by the SID conversion and is released with LocalFree, unlike the
    // member buffer.
    LocalFree(text);
    NetApiBufferFree(buf);
}

TEST_F(NetApiWorld, AnUnknownServerIs2351Everywhere) {
    LPBYTE buf = nullptr;
    DWORD read = 0;
    DWORD total = 0;
    DWORD resume = 0;
    DWORD_PTR resume_ptr = 0;
    // A well-formed record, so that the server name is the only thing left to refuse.
    GROUP_INFO_1 group{const_cast<LPWSTR>(u"G"), const_cast<LPWSTR>(u"")};
    // An unknown name with and without backslashes, a prefix with no name behind it, and a known
    // server followed by a further path part.
    for (const char16_t* server : {u"\\\\NOSUCH", u"NOSUCH", u"\\\\", u"\\\\CORPDC\\x"}) {
        SCOPED_TRACE(Narrow(server));
        EXPECT_EQ(NetUserEnum(server, 0, 0, &buf, 1024, &read, &total, &resume), 2351u);
        EXPECT_EQ(NetUserGetInfo(server, u"alice", 3, &buf), 2351u);
        EXPECT_EQ(NetGroupAdd(server, 1, reinterpret_cast<LPBYTE>(&group), nullptr), 2351u);
        EXPECT_EQ(NetLocalGroupEnum(server, 0, &buf, 1024, &read, &total, &resume_ptr), 2351u);
        EXPECT_EQ(NetGetDCName(server, nullptr, &buf), 2351u);
        EXPECT_EQ(NetWkstaGetInfo(server, 100, &buf), 2351u);
        EXPECT_EQ(NetShareDel(server, u"x", 0), 2351u);
        // buf starts out null and is shared by all calls, so any refused call that left a pointer
        // behind would show here.
        EXPECT_EQ(buf, nullptr);
    }
}

TEST_F(NetApiWorld, GlobalGroupsExistOnlyOnDomainControllers) {
    LPBYTE buf = nullptr;
    // Started at a value other than zero, so that the zero checked below must have been written by
    // the call.
    DWORD read = 7;
    DWORD total = 7;
    DWORD_PTR resume = 0;
    // On a machine that is no domain controller, listing global groups succeeds with no records
    // and no buffer, while adding one is refused.
    EXPECT_EQ(NetGroupEnum(nullptr, 0, &buf, MAX_PREFERRED_LENGTH, &read, &total, &resume), 0u);
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(buf, nullptr);
    GROUP_INFO_1 group{const_cast<LPWSTR>(u"Team"), nullptr};
    EXPECT_EQ(NetGroupAdd(nullptr, 1, reinterpret_cast<LPBYTE>(&group), nullptr), NERR_NotPrimary);
    EXPECT_EQ(NetGroupGetInfo(nullptr, u"Domain Users", 1, &buf), NERR_GroupNotFound);
    // The same record is accepted once it is sent to the controller, so the earlier refusal was
    // about the machine and not the data.
    EXPECT_EQ(NetGroupAdd(u"\\\\CORPDC", 1, reinterpret_cast<LPBYTE>(&group), nullptr), 0u);
    // Names match without regard to case, and the server may be given without its backslashes.
    EXPECT_EQ(NetGroupAddUser(u"CORPDC", u"team", u"ALICE"), 0u);
}

// Each case takes a record that would be accepted, spoils one aspect of it and expects a status
// together with the number of the field at fault. A name that is already in use reports field 0,
// as the field itself is well formed.
TEST_F(NetApiWorld, RefusedRecordsChangeNothing) {
    struct Case {
        const char* what;
        std::function<void(USER_INFO_3&)> spoil;
        NET_API_STATUS status;
        DWORD parm;
    };
    // 21 bytes give 168 bits, one for each hour of a week, which 7 units per week does not match.
    // The array is static so that the lambda can use it without a capture.
    static BYTE hours[21] = {};
    const Case cases[] = {
        {"privilege", [](USER_INFO_3& u) { u.usri3_priv = USER_PRIV_ADMIN; }, 87, USER_PRIV_PARMNUM},
        {"primary group", [](USER_INFO_3& u) { u.usri3_primary_group_id = 512; }, 87,
         USER_PRIMARY_GROUP_PARMNUM},
        {"hours", [](USER_INFO_3& u) { u.usri3_logon_hours = hours; u.usri3_units_per_week = 7; },
         87, USER_UNITS_PER_WEEK_PARMNUM},
        {"trust account", [](USER_INFO_3& u) { u.usri3_flags = 0x1000; }, 87, USER_FLAGS_PARMNUM},
        {"no name", [](USER_INFO_3& u) { u.usri3_name = nullptr; }, 87, USER_NAME_PARMNUM},
        {"bad name", [](USER_INFO_3& u) { u.usri3_name = const_cast<LPWSTR>(u"a/b"); }, 2202,
         USER_NAME_PARMNUM},
        {"taken", [](USER_INFO_3& u) { u.usri3_name = const_cast<LPWSTR>(u"Alice"); }, 2224, 0},
        {"taken by a group", [](USER_INFO_3& u) { u.usri3_name = const_cast<LPWSTR>(u"staff"); },
         2223, 0},
    };
    const std::size_t before = machine::CountUsers(world.corp.id);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so that one spoiled field does not carry over into the next.
        USER_INFO_3 ui{};
        ui.usri3_name = const_cast<LPWSTR>(u"newcomer");
        ui.usri3_priv = USER_PRIV_USER;
        ui.usri3_primary_group_id = DOMAIN_GROUP_RID_USERS;
        ui.usri3_flags = UF_SCRIPT | UF_NORMAL_ACCOUNT;
        c.spoil(ui);
        DWORD parm = 0;
        EXPECT_EQ(NetUserAdd(u"\\\\CORPDC", 3, reinterpret_cast<LPBYTE>(&ui), &parm), c.status);
        EXPECT_EQ(parm, c.parm);
    }
    // Compared once after all cases: a single record that slipped in would change the count.
    EXPECT_EQ(machine::CountUsers(world.corp.id), before);
}

// Each attempt builds on the one before: a wrong old password changes nothing, the first password
// stops working once replaced, and the second is then the only one accepted.
TEST_F(NetApiWorld, AChangedPasswordReplacesTheOldOne) {
    USER_INFO_3 ui{};
    ui.usri3_name = const_cast<LPWSTR>(u"harry");
    ui.usri3_password = const_cast<LPWSTR>(u"first-Secret");
    ui.usri3_priv = USER_PRIV_USER;
    ui.usri3_primary_group_id = DOMAIN_GROUP_RID_USERS;
    ASSERT_EQ(NetUserAdd(nullptr, 3, reinterpret_cast<LPBYTE>(&ui), nullptr), 0u);
    EXPECT_EQ(NetUserChangePassword(nullptr, u"harry", u"wrong", u"second"), ERROR_INVALID_PASSWORD);
    EXPECT_EQ(NetUserChangePassword(nullptr, u"harry", u"first-Secret", u"second"), 0u);
    EXPECT_EQ(NetUserChangePassword(nullptr, u"harry", u"first-Secret", u"third"),
              ERROR_INVALID_PASSWORD);
    EXPECT_EQ(NetUserChangePassword(nullptr, u"harry", u"second", u"third"), 0u);
    EXPECT_EQ(NetUserChangePassword(nullptr, u"nobody", u"x", u"y"), NERR_UserNotFound);
    // The first argument is resolved before the account, so an unknown domain gives the server
    // error even with the right password.
    EXPECT_EQ(NetUserChangePassword(u"NOSUCHDOMAIN", u"harry", u"third", u"x"), 2351u);

    LPBYTE buf = nullptr;
    ASSERT_EQ(NetUserGetInfo(nullptr, u"harry", 3, &buf), 0u);
    // The password is never handed back; the field is null even at the level that was used to set
    // it.
    EXPECT_EQ(reinterpret_cast<USER_INFO_3*>(buf)->usri3_password, nullptr);
    // Changing the password lifts the "must change" mark.
    EXPECT_EQ(reinterpret_cast<USER_INFO_3*>(buf)->usri3_password_expired, 0u);
    NetApiBufferFree(buf);
}

TEST_F(NetApiWorld, WorkstationFactsAndControllers) {
    LPBYTE buf = nullptr;
    ASSERT_EQ(NetWkstaGetInfo(u"\\\\CORPDC", 100, &buf), 0u);
    const auto* info = reinterpret_cast<WKSTA_INFO_100*>(buf);
    EXPECT_EQ(info->wki100_platform_id, PLATFORM_ID_NT);
    EXPECT_EQ(Narrow(info->wki100_computername), "CORPDC");
    EXPECT_EQ(Narrow(info->wki100_langroup), "CORP");
    NetApiBufferFree(buf);
    // Without a domain name the answer is the controller of the asked server's own domain.
    ASSERT_EQ(NetGetDCName(u"\\\\PARTDC", nullptr, &buf), 0u);
    EXPECT_EQ(Narrow(reinterpret_cast<LPWSTR>(buf)), "\\\\PARTDC");
    NetApiBufferFree(buf);
    // A domain name is matched without regard to case. The buffer holds a single string, already
    // prefixed with backslashes.
    ASSERT_EQ(NetGetDCName(nullptr, u"corp", &buf), 0u);
    EXPECT_EQ(Narrow(reinterpret_cast<LPWSTR>(buf)), "\\\\CORPDC");
    NetApiBufferFree(buf);
    EXPECT_EQ(NetWkstaGetInfo(nullptr, 101, &buf), ERROR_INVALID_LEVEL);
}

TEST_F(NetApiWorld, LogonsAreRecordedForOtherComputersOnly) {
    const auto dc = machine::FindComputer("CORPDC");
    ASSERT_TRUE(dc);
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(machine::AddLogon(dc->id, "user" + std::to_string(i)), machine::LogonStatus::ok);
    // Logons are recorded only for other computers; the local one is refused with a status of its
    // own.
    EXPECT_EQ(machine::AddLogon(world.local.id, "x"), machine::LogonStatus::is_local);
    // The resume handle is a DWORD here as well and needs the same copying in and out.
    const Round logons = [](LPBYTE* buf, DWORD pref, LPDWORD read, LPDWORD total, DWORD_PTR* r) {
        DWORD resume = static_cast<DWORD>(*r);
        const NET_API_STATUS s = NetWkstaUserEnum(u"\\\\CORPDC", 0, buf, pref, read, total, &resume);
        *r = resume;
        return s;
    };
    const Paged paged = Collect(logons, 100, &WKSTA_USER_INFO_0::wkui0_username);
    EXPECT_EQ(paged.last, 0u);
    ASSERT_EQ(paged.names.size(), 40u);
    EXPECT_EQ(paged.names.front(), "user0");
    // Logons come back in the order they were added. Sorted as text, "user9" would be last instead
    // of "user39".
    EXPECT_EQ(paged.names.back(), "user39");
    // The name is found despite its case, and removing it again reports that nobody is logged on.
    EXPECT_EQ(machine::RemoveLogon(dc->id, "USER0"), machine::LogonStatus::ok);
    EXPECT_EQ(machine::RemoveLogon(dc->id, "user0"), machine::LogonStatus::not_logged_on);
    EXPECT_EQ(machine::Logons(dc->id).size(), 39u);
}

TEST_F(NetApiWorld, ALocalShareNamesAnExistingDirectoryAndServesUncPaths) {
    // Drive T: is backed by a real folder, so a file written there directly is visible through the
    // share.
    const std::string folder = world.temp.MapDrive('T');
    std::ofstream(folder + "/report.txt") << "numbers";
    SHARE_INFO_2 share{};
    share.shi2_netname = const_cast<LPWSTR>(u"reports");
    share.shi2_type = STYPE_DISKTREE;
    share.shi2_remark = const_cast<LPWSTR>(u"reports");
    share.shi2_max_uses = SHI_USES_UNLIMITED;
    // A missing directory and, further down, a plain file are refused with the same status; only
    // an existing directory can be shared.
    share.shi2_path = const_cast<LPWSTR>(u"T:\\missing");
    EXPECT_EQ(NetShareAdd(nullptr, 2, reinterpret_cast<LPBYTE>(&share), nullptr), NERR_UnknownDevDir);
    share.shi2_path = const_cast<LPWSTR>(u"T:\\report.txt");
    EXPECT_EQ(NetShareAdd(nullptr, 2, reinterpret_cast<LPBYTE>(&share), nullptr), NERR_UnknownDevDir);
    share.shi2_path = const_cast<LPWSTR>(u"T:\\");
    ASSERT_EQ(NetShareAdd(nullptr, 2, reinterpret_cast<LPBYTE>(&share), nullptr), 0u);

    // Upper case on purpose: the file was written as report.txt and must be found through the
    // share all the same.
    const std::string unc = world.local_server() + "\\reports\\REPORT.TXT";
    const DWORD attributes = GetFileAttributesA(unc.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << GetLastError();
    EXPECT_EQ(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);

    EXPECT_EQ(NetShareDel(nullptr, u"REPORTS", 0), 0u);
    // The file is still on disk, so the failure shows that the path was served by the share alone.
    EXPECT_EQ(GetFileAttributesA(unc.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
