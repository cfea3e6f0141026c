// The list exports: names of users, groups, members and logons, delivered into a caller's window.
#include <string>

#include "conversions.h"
#include "roster/roster.h"
#include "win/netapi.h"

namespace roster {
namespace {

// Preferred answer sizes in bytes for one call. They bound a round and not the list, so a longer
// list arrives over several rounds.
constexpr DWORD kEnumPreferred = 1024;
constexpr DWORD kMembersPreferred = 3072;
constexpr DWORD kLogonsPreferred = 65536;

// Selects the system call in EnumNamesToList, and with it whether a second name is converted and
// whether the call can be resumed.
enum class EnumKind { Users, UserGlobalGroups, UserLocalGroups, GlobalGroups, LocalGroups,
                      GroupUsers };

// Pages through an enumeration: round(buffer, read) makes one call, add(buffer, read) takes what
// an answered round brought and returns 0, or the status of a name that did not reach the
// window, which ends the list. Rounds repeat while the answer is "more data"; a call without a
// resume handle (`resumable` false) cannot complete a partial answer, so that one adds nothing.
template <typename Round, typename Add>
NET_API_STATUS EachRound(bool resumable, const Round& round, const Add& add) {
    // With 40 names and "more data" in the first round, then 10 names and success in the second,
    // add runs twice and the result is 0. The round callable must keep its resume handle outside
    // itself, because nothing here carries it from one round to the next.
    for (;;) {
        // Declared inside the loop so that each answer is released before the next one is
        // requested, and on every return as well.
        NetBuffer buffer;
        DWORD read = 0;
        const NET_API_STATUS status = round(buffer, read);
        // An error ends the list before add is called, but names from earlier rounds stay in the
        // window.
        if (status != NERR_Success && (!resumable || status != ERROR_MORE_DATA)) return status;
        // An answer without a buffer counts as empty, so add never indexes a null pointer whatever
        // count came with it.
        if (!buffer) read = 0;
        const NET_API_STATUS added = add(buffer, read);
        if (added != NERR_Success) return added;
        // A "more data" round that brought nothing would repeat forever.
        if (status != ERROR_MORE_DATA || read == 0) return status;
    }
}

// Users, groups of a server, groups of a user and users of a group: one system call per round,
// repeated with the resume handle while the answer is "more data".
NET_API_STATUS EnumNamesToList(EnumKind kind, LPCSTR server, LPCSTR name, BOOL bListBox,
                               HWND hwndList) {
    WideBuffer wserver;
    WideBuffer wname;
    AnsiToWide(wserver, server);
    // The other kinds are called with a null name, which AnsiToWide does not accept. For them
    // wname stays unset, and their calls below do not read it.
    const bool has_name = kind == EnumKind::UserGlobalGroups ||
                          kind == EnumKind::UserLocalGroups || kind == EnumKind::GroupUsers;
    if (has_name) AnsiToWide(wname, name);

    // The two calls that list a user's groups take no resume argument, so a repeated call would
    // start again at the first group.
    const bool resumable =
        kind != EnumKind::UserGlobalGroups && kind != EnumKind::UserLocalGroups;
    // Zero starts an enumeration at its beginning. Both handles live outside the lambda so that
    // they survive between rounds; there are two because NetUserEnum takes a DWORD and the group
    // calls take a DWORD_PTR. A single run uses at most one of them.
    DWORD resume = 0;
    DWORD_PTR resume_ptr = 0;
    const auto round = [&](NetBuffer& buffer, DWORD& read) -> NET_API_STATUS {
        DWORD total = 0;
        switch (kind) {
            case EnumKind::Users:
                // The filter keeps ordinary user accounts and leaves out computer and trust
                // accounts.
                return NetUserEnum(wserver.data(), 0, FILTER_NORMAL_ACCOUNT, buffer.out(),
                                   kEnumPreferred, &read, &total, &resume);
            case EnumKind::UserGlobalGroups:
                return NetUserGetGroups(wserver.data(), wname.data(), 0, buffer.out(),
                                        kEnumPreferred, &read, &total);
            case EnumKind::UserLocalGroups:
                // The flag also brings local groups that the user belongs to only through
                // membership of a global group.
                return NetUserGetLocalGroups(wserver.data(), wname.data(), 0, LG_INCLUDE_INDIRECT,
                                             buffer.out(), kEnumPreferred, &read, &total);
            case EnumKind::GlobalGroups:
                return NetGroupEnum(wserver.data(), 0, buffer.out(), kEnumPreferred, &read, &total,
                                    &resume_ptr);
            case EnumKind::LocalGroups:
                return NetLocalGroupEnum(wserver.data(), 0, buffer.out(), kEnumPreferred, &read,
                                         &total, &resume_ptr);
            case EnumKind::GroupUsers:
                return NetGroupGetUsers(wserver.data(), wname.data(), 0, buffer.out(),
                                        kEnumPreferred, &read, &total, &resume_ptr);
        }
        return ERROR_INVALID_PARAMETER;
    };
    return EachRound(resumable, round, [&](const NetBuffer& buffer, DWORD read) {
        // Every level-0 record of these calls is a single name pointer.
        const auto* names = buffer.as<LPWSTR>();
        for (DWORD i = 0; i < read; ++i) {
            // The first name that cannot be delivered stops the list, and its status passes
            // through EachRound to the caller. Names already added are not taken back.
            const NET_API_STATUS status = AddNameToList(names[i], bListBox, hwndList);
            if (status != NERR_Success) return status;
        }
        return NERR_Success;
    });
}

// Decides both the record level requested and the treatment of each member in LocalMembersToList.
enum class MemberView { Names, DomainAndNameMarked, UsersOnly };

NET_API_STATUS LocalMembersToList(MemberView view, LPCSTR server, LPCSTR group, BOOL bListBox,
                                  HWND hwndList) {
    WideBuffer wserver;
    WideBuffer wgroup;
    AnsiToWide(wserver, server);
    AnsiToWide(wgroup, group);
    // Level 2 records carry the domain together with the name, level 1 records the bare name. Both
    // carry the account type, which the marks and the users-only filter depend on. The cast in the
    // loop below must match this level, since the buffer itself has no type.
    const DWORD level = view == MemberView::DomainAndNameMarked ? 2 : 1;
    DWORD_PTR resume = 0;
    const auto round = [&](NetBuffer& buffer, DWORD& read) {
        DWORD total = 0;
        return NetLocalGroupGetMembers(wserver.data(), wgroup.data(), level, buffer.out(),
                                       kMembersPreferred, &read, &total, &resume);
    };
    return EachRound(true, round, [&](const NetBuffer& buffer, DWORD read) {
        for (DWORD i = 0; i < read; ++i) {
            NET_API_STATUS status = NERR_Success;
            if (level == 2) {
                const auto& member = buffer.as<LOCALGROUP_MEMBERS_INFO_2>()[i];
                const char* mark = member.lgrmi2_sidusage == SidTypeUser    ? "\\u"
                                   : member.lgrmi2_sidusage == SidTypeGroup ? "\\g"
                                                                            : "\\x";
                status = AddMarkedNameToList(member.lgrmi2_domainandname, mark, bListBox, hwndList);
            } else {
                const auto& member = buffer.as<LOCALGROUP_MEMBERS_INFO_1>()[i];
                // Groups inside the group are skipped, not expanded into their users. Skipped
                // members still count in read, so a round that held only groups does not end the
                // paging early.
                if (view == MemberView::UsersOnly && member.lgrmi1_sidusage != SidTypeUser)
                    continue;
                status = AddNameToList(member.lgrmi1_name, bListBox, hwndList);
            }
            if (status != NERR_Success) return status;
        }
        return NERR_Success;
    });
}

}  // namespace
}  // namespace roster

using namespace roster;

ROSTER_API NET_API_STATUS WINAPI GetAllUsers(LPCSTR server, BOOL bListBox, HWND hwndList) {
    // The check must come first, because the conversion further down relies on a non-null string
    // that fits its buffer.
    if (!AnsiArgOk(server) || hwndList == nullptr) return ERROR_INVALID_PARAMETER;
    return EnumNamesToList(EnumKind::Users, server, nullptr, bListBox, hwndList);
}

ROSTER_API NET_API_STATUS WINAPI GetUserGroups(BOOL bGlobal, LPCSTR server, LPCSTR user,
                                               BOOL bListBox, HWND hwndList) {
    if (!AnsiArgOk(server) || !AnsiArgOk(user) || hwndList == nullptr)
        return ERROR_INVALID_PARAMETER;
    // Any non-zero bGlobal selects global groups, not just TRUE.
    return EnumNamesToList(bGlobal != 0 ? EnumKind::UserGlobalGroups : EnumKind::UserLocalGroups,
                           server, user, bListBox, hwndList);
}

ROSTER_API NET_API_STATUS WINAPI GetAllGroups(BOOL bGlobal, LPCSTR server, BOOL bListBox,
                                              HWND hwndList) {
    if (!AnsiArgOk(server) || hwndList == nullptr) return ERROR_INVALID_PARAMETER;
    return EnumNamesToList(bGlobal != 0 ? EnumKind::GlobalGroups : EnumKind::LocalGroups, server,
                           nullptr, bListBox, hwndList);
}

ROSTER_API NET_API_STATUS WINAPI GetGroupUsers(LPCSTR server, LPCSTR group, BOOL bListBox,
                                               HWND hwndList) {
    if (!AnsiArgOk(server) || !AnsiArgOk(group) || hwndList == nullptr)
        return ERROR_INVALID_PARAMETER;
    return EnumNamesToList(EnumKind::GroupUsers, server, group, bListBox, hwndList);
}

ROSTER_API NET_API_STATUS WINAPI GetLocalGroupMembers(LPCSTR server, LPCSTR group, BOOL bListBox,
                                                      HWND hwndList) {
    if (!AnsiArgOk(server) || !AnsiArgOk(group) || hwndList == nullptr)
        return ERROR_INVALID_PARAMETER;
    // Names come without their domain, so members of the same name from two domains look alike in
    // this list; GetLocalGroupMembers2 tells them apart.
    return LocalMembersToList(MemberView::Names, server, group, bListBox, hwndList);
}

ROSTER_API NET_API_STATUS WINAPI GetLocalGroupMembers2(LPCSTR server, LPCSTR group, BOOL bListBox,
                                                       HWND hwndList) {
    if (!AnsiArgOk(server) || !AnsiArgOk(group) || hwndList == nullptr)
        return ERROR_INVALID_PARAMETER;
    return LocalMembersToList(MemberView::DomainAndNameMarked, server, group, bListBox, hwndList);
}

ROSTER_API NET_API_STATUS WINAPI GetLocalGroupUsers(LPCSTR server, LPCSTR group, BOOL bListBox,
                                                    HWND hwndList) {
    if (!AnsiArgOk(server) || !AnsiArgOk(group) || hwndList == nullptr)
        return ERROR_INVALID_PARAMETER;
    return LocalMembersToList(MemberView::UsersOnly, server, group, bListBox, hwndList);
}

ROSTER_API NET_API_STATUS WINAPI GetUserLogons(LPCSTR server, BOOL bListBox, HWND hwndList) {
    if (!AnsiArgOk(server) || hwndList == nullptr) return ERROR_INVALID_PARAMETER;
    WideBuffer wserver;
    AnsiToWide(wserver, server);
    // Kept outside the lambda, as each round continues from the position the previous one stored
    // here.
    DWORD resume = 0;
    const auto round = [&](NetBuffer& buffer, DWORD& read) {
        DWORD total = 0;
        return NetWkstaUserEnum(wserver.data(), 0, buffer.out(), kLogonsPreferred, &read, &total,
                                &resume);
    };
    return EachRound(true, round, [&](const NetBuffer& buffer, DWORD read) {
        const auto* logons = buffer.as<WKSTA_USER_INFO_0>();
        for (DWORD i = 0; i < read; ++i) {
            // Records are added as they come, with no check for duplicates, so a user reported for
            // several logons is listed several times.
            const NET_API_STATUS status =
                AddNameToList(logons[i].wkui0_username, bListBox, hwndList);
            if (status != NERR_Success) return status;
        }
        return NERR_Success;
    });
}
