// The user and group exports: create, read, change and delete accounts and group memberships.
#include <cstring>

#include "conversions.h"
#include "roster/roster.h"
#include "win/netapi.h"

namespace roster {
namespace {

// Goes through the ten strings of the record and stops at the first one that is refused. A null
// string passes here, unlike in the required arguments. logonHours is not looked at, because its
// length cannot be told from the pointer; a caller of CreateUser or SetUserInfo has to give null
// or the full 21 bytes.
bool UserInfoStringsOk(const AnsiUserInfo& info) {
    for (LPCSTR s : {info.name, info.password, info.homeDir, info.comment, info.scriptPath,
                     info.fullName, info.userComment, info.workstations, info.profile,
                     info.homeDirDrive}) {
        if (!AnsiOptionalOk(s)) return false;
    }
    return true;
}

// The level-3 record handed to the system on a create or a change; every member not set here is
// 0 or null. The fixed values expire the password, make the primary group the domain's Users
// group and lift the storage limit.
USER_INFO_3 BuildUserInfo3(const AnsiUserInfo& info, DWORD priv, WideAllocs& allocs) {
    // The record is returned by value, but its string pointers lead to memory held by allocs. The
    // caller must therefore keep allocs until the system call is over, and ask allocs.ok() before
    // using the record.
    USER_INFO_3 ui{};
    ui.usri3_name = allocs.AnsiToWideAlloc(info.name);
    ui.usri3_password = allocs.AnsiToWideAlloc(info.password);
    ui.usri3_home_dir = allocs.AnsiToWideAlloc(info.homeDir);
    ui.usri3_comment = allocs.AnsiToWideAlloc(info.comment);
    ui.usri3_script_path = allocs.AnsiToWideAlloc(info.scriptPath);
    ui.usri3_full_name = allocs.AnsiToWideAlloc(info.fullName);
    ui.usri3_usr_comment = allocs.AnsiToWideAlloc(info.userComment);
    ui.usri3_workstations = allocs.AnsiToWideAlloc(info.workstations);
    ui.usri3_profile = allocs.AnsiToWideAlloc(info.profile);
    ui.usri3_home_dir_drive = allocs.AnsiToWideAlloc(info.homeDirDrive);
    ui.usri3_password_age = 0;
    // The privilege level comes from the caller: CreateUser passes USER_PRIV_USER, SetUserInfo the
    // level it has just read from the account.
    ui.usri3_priv = priv;
    ui.usri3_flags = info.flags;
    ui.usri3_acct_expires = info.acctExpires;
    ui.usri3_max_storage = USER_MAXSTORAGE_UNLIMITED;
    // The unit is one hour: 7 x 24 = 168 units, which at one bit each fill the 21 bytes (21 x 8 =
    // 168) that logon_hours points to.
    ui.usri3_units_per_week = UNITS_PER_WEEK;
    // Only the pointer is stored, so the system reads the caller's own bytes during the call.
    ui.usri3_logon_hours = info.logonHours;
    ui.usri3_primary_group_id = DOMAIN_GROUP_RID_USERS;
    ui.usri3_password_expired = 0xFFFFFFFF;
    return ui;
}

}  // namespace
}  // namespace roster

using namespace roster;

ROSTER_API NET_API_STATUS WINAPI CreateUser(LPCSTR server, const AnsiUserInfo* info) {
    // The order matters: info is tested for null before UserInfoStringsOk dereferences it.
    if (!AnsiArgOk(server) || info == nullptr || !UserInfoStringsOk(*info))
        return ERROR_INVALID_PARAMETER;
    WideBuffer wserver;
    AnsiToWide(wserver, server);
    WideAllocs allocs;
    USER_INFO_3 ui = BuildUserInfo3(*info, USER_PRIV_USER, allocs);
    // One check covers all ten conversions, so no record with a missing string reaches the system.
    if (!allocs.ok()) return ERROR_NOT_ENOUGH_MEMORY;
    // The system reports here which member it objected to. The value is dropped, and the caller
    // learns only the status.
    DWORD parm_err = 0;
    const NET_API_STATUS status =
        NetUserAdd(wserver.data(), 3, reinterpret_cast<LPBYTE>(&ui), &parm_err);
    // The strings are released only now, since ui points at them until NetUserAdd has returned.
    allocs.FreeAllocs();
    return status;
}

// Both converted names are needed at the same moment, hence two buffers. The compiler may convert
// the arguments in either order, which does no harm as each conversion writes to its own buffer.
ROSTER_API NET_API_STATUS WINAPI DeleteUser(LPCSTR server, LPCSTR user) {
    if (!AnsiArgOk(server) || !AnsiArgOk(user)) return ERROR_INVALID_PARAMETER;
    WideBuffer wserver;
    WideBuffer wuser;
    return NetUserDel(AnsiToWide(wserver, server), AnsiToWide(wuser, user));
}

ROSTER_API NET_API_STATUS WINAPI GetUserInfo(LPCSTR server, LPCSTR user, AnsiUserInfo* info) {
    // logonHours is the one buffer that may not be null; a null string pointer just means that the
    // string is not wanted.
    if (!AnsiArgOk(server) || !AnsiArgOk(user) || info == nullptr || info->logonHours == nullptr)
        return ERROR_INVALID_PARAMETER;
    WideBuffer wserver;
    WideBuffer wuser;
    NetBuffer buffer;
    const NET_API_STATUS status =
        NetUserGetInfo(AnsiToWide(wserver, server), AnsiToWide(wuser, user), 3, buffer.out());
    // Nothing in the caller's record has been written up to here, so a failed call leaves it as it
    // was.
    if (status != NERR_Success || !buffer) return status;
    // ui is a view into buffer, not a copy, so buffer has to stay in scope until the last member
    // is copied out.
    const USER_INFO_3& ui = *buffer.as<USER_INFO_3>();
    // Pairs a caller's buffer with the system string that belongs in it. A further string needs
    // only one more entry in the list below.
    struct Field {
        char* dst;
        LPCWSTR src;
    };
    // The password is never returned, so its buffer keeps what it held.
    for (const Field& f : {Field{info->name, ui.usri3_name}, Field{info->homeDir, ui.usri3_home_dir},
                           Field{info->comment, ui.usri3_comment},
                           Field{info->scriptPath, ui.usri3_script_path},
                           Field{info->fullName, ui.usri3_full_name},
                           Field{info->userComment, ui.usri3_usr_comment},
                           Field{info->workstations, ui.usri3_workstations},
                           Field{info->profile, ui.usri3_profile},
                           Field{info->homeDirDrive, ui.usri3_home_dir_drive}}) {
        if (f.dst != nullptr) WideToAnsi(f.src, f.dst);
    }
    info->passwordAge = ui.usri3_password_age;
    info->flags = ui.usri3_flags;
    info->lastLogon = ui.usri3_last_logon;
    info->lastLogoff = ui.usri3_last_logoff;
    info->acctExpires = ui.usri3_acct_expires;
    info->badPwCount = ui.usri3_bad_pw_count;
    info->passwordExpired = ui.usri3_password_expired;
    // When the system gives no hours, the caller's 21 bytes keep their former content; a caller
    // who must tell the cases apart should preset them.
    if (ui.usri3_logon_hours != nullptr)
        std::memcpy(info->logonHours, ui.usri3_logon_hours, kLogonHoursBytes);
    return status;
}

// Makes two system calls, a read and then a change, which are not one atomic step. A record filled
// by GetUserInfo and handed on to this call also sends whatever its password buffer held, as
// GetUserInfo does not write that buffer.
ROSTER_API NET_API_STATUS WINAPI SetUserInfo(LPCSTR server, LPCSTR user, const AnsiUserInfo* info) {
    if (!AnsiArgOk(server) || !AnsiArgOk(user) || info == nullptr || !UserInfoStringsOk(*info))
        return ERROR_INVALID_PARAMETER;
    WideBuffer wserver;
    WideBuffer wuser;
    AnsiToWide(wserver, server);
    AnsiToWide(wuser, user);
    // The system wants the account's present privilege level on a change; the caller's record
    // carries none, so it is read first.
    DWORD priv = USER_PRIV_USER;
    {
        // Only priv is carried out of this block; the record read here is not merged with the
        // caller's.
        NetBuffer current;
        const NET_API_STATUS status = NetUserGetInfo(wserver.data(), wuser.data(), 3, current.out());
        // An account that cannot be read, such as an unknown user, ends the call here with nothing
        // changed.
        if (status != NERR_Success) return status;
        // An account read with level 2 (USER_PRIV_ADMIN) is thus sent back with 2. The constant
        // level 1 that CreateUser uses would ask for a different privilege.
        if (current) priv = current.as<USER_INFO_3>()->usri3_priv;
    }
    WideAllocs allocs;
    USER_INFO_3 ui = BuildUserInfo3(*info, priv, allocs);
    if (!allocs.ok()) return ERROR_NOT_ENOUGH_MEMORY;
    DWORD parm_err = 0;
    const NET_API_STATUS status = NetUserSetInfo(wserver.data(), wuser.data(), 3,
                                                 reinterpret_cast<LPBYTE>(&ui), &parm_err);
    allocs.FreeAllocs();
    return status;
}

ROSTER_API NET_API_STATUS WINAPI CreateGroup(BOOL bGlobal, LPCSTR server, LPCSTR group,
                                             LPCSTR comment) {
    // The comment may be null here, whereas SetGroupInfo requires one. A null comment is sent as
    // an empty string.
    if (!AnsiArgOk(server) || !AnsiArgOk(group) || !AnsiOptionalOk(comment))
        return ERROR_INVALID_PARAMETER;
    WideBuffer wserver;
    WideBuffer wgroup;
    WideBuffer wcomment;
    AnsiToWide(wserver, server);
    // The global and the local record have the same two members.
    GROUP_INFO_1 record{AnsiToWide(wgroup, group), AnsiToWide(wcomment, comment ? comment : "")};
    DWORD parm_err = 0;
    if (bGlobal != 0)
        return NetGroupAdd(wserver.data(), 1, reinterpret_cast<LPBYTE>(&record), &parm_err);
    // The local record borrows the two pointers of the global one. Both lead into wgroup and
    // wcomment, which live until the return.
    LOCALGROUP_INFO_1 local{record.grpi1_name, record.grpi1_comment};
    return NetLocalGroupAdd(wserver.data(), 1, reinterpret_cast<LPBYTE>(&local), &parm_err);
}

ROSTER_API NET_API_STATUS WINAPI DeleteGroup(BOOL bGlobal, LPCSTR server, LPCSTR group) {
    if (!AnsiArgOk(server) || !AnsiArgOk(group)) return ERROR_INVALID_PARAMETER;
    WideBuffer wserver;
    WideBuffer wgroup;
    AnsiToWide(wserver, server);
    AnsiToWide(wgroup, group);
    // The flag must match the kind of group: each function looks for the name only among groups of
    // its own kind.
    return bGlobal != 0 ? NetGroupDel(wserver.data(), wgroup.data())
                        : NetLocalGroupDel(wserver.data(), wgroup.data());
}

// Serves global groups only, one user per call; members of local groups go through
// LocalGroupAdjustMembers.
ROSTER_API NET_API_STATUS WINAPI GroupAdjustUsers(BOOL bAdd, LPCSTR server, LPCSTR group,
                                                  LPCSTR user) {
    if (!AnsiArgOk(server) || !AnsiArgOk(group) || !AnsiArgOk(user))
        return ERROR_INVALID_PARAMETER;
    WideBuffer wserver;
    WideBuffer wgroup;
    WideBuffer wuser;
    AnsiToWide(wserver, server);
    AnsiToWide(wgroup, group);
    AnsiToWide(wuser, user);
    return bAdd != 0 ? NetGroupAddUser(wserver.data(), wgroup.data(), wuser.data())
                     : NetGroupDelUser(wserver.data(), wgroup.data(), wuser.data());
}

ROSTER_API NET_API_STATUS WINAPI LocalGroupAdjustMembers(BOOL bAdd, LPCSTR server, LPCSTR group,
                                                         LPCSTR member) {
    if (!AnsiArgOk(server) || !AnsiArgOk(group) || !AnsiArgOk(member))
        return ERROR_INVALID_PARAMETER;
    WideBuffer wserver;
    WideBuffer wgroup;
    WideBuffer wmember;
    AnsiToWide(wserver, server);
    AnsiToWide(wgroup, group);
    // A level-3 record consists of the member's name alone, so no SID has to be looked up first.
    LOCALGROUP_MEMBERS_INFO_3 record{AnsiToWide(wmember, member)};
    // Adding and removing take the same arguments: level 3 and an array of one record, hence the
    // count of 1 in both calls.
    auto* buf = reinterpret_cast<LPBYTE>(&record);
    return bAdd != 0 ? NetLocalGroupAddMembers(wserver.data(), wgroup.data(), 3, buf, 1)
                     : NetLocalGroupDelMembers(wserver.data(), wgroup.data(), 3, buf, 1);
}

ROSTER_API NET_API_STATUS WINAPI GetGroupInfo(BOOL bGlobal, LPCSTR server, LPCSTR group,
                                              AnsiGroupInfo* info) {
    if (!AnsiArgOk(server) || !AnsiArgOk(group) || info == nullptr)
        return ERROR_INVALID_PARAMETER;
    WideBuffer wserver;
    WideBuffer wgroup;
    AnsiToWide(wserver, server);
    AnsiToWide(wgroup, group);
    NetBuffer buffer;
    // Both calls must ask for the same level. The shared reading of the result below holds for
    // level 1 only.
    const NET_API_STATUS status =
        bGlobal != 0 ? NetGroupGetInfo(wserver.data(), wgroup.data(), 1, buffer.out())
                     : NetLocalGroupGetInfo(wserver.data(), wgroup.data(), 1, buffer.out());
    if (status != NERR_Success || !buffer) return status;
    // Both level-1 records are a name and a comment.
    const GROUP_INFO_1& record = *buffer.as<GROUP_INFO_1>();
    // Each buffer is optional by itself. With both null the call still tells by its status whether
    // the group could be read.
    if (info->name != nullptr) WideToAnsi(record.grpi1_name, info->name);
    if (info->comment != nullptr) WideToAnsi(record.grpi1_comment, info->comment);
    return status;
}

ROSTER_API NET_API_STATUS WINAPI SetGroupInfo(BOOL bGlobal, LPCSTR server, LPCSTR group,
                                              const AnsiGroupInfo* info) {
    if (!AnsiArgOk(server) || !AnsiArgOk(group) || info == nullptr || !AnsiArgOk(info->comment))
        return ERROR_INVALID_PARAMETER;
    WideBuffer wserver;
    WideBuffer wgroup;
    WideBuffer wcomment;
    AnsiToWide(wserver, server);
    // The record's name is the group argument itself, so the call cannot rename the group;
    // info->name is not read.
    GROUP_INFO_1 record{AnsiToWide(wgroup, group), AnsiToWide(wcomment, info->comment)};
    DWORD parm_err = 0;
    if (bGlobal != 0)
        return NetGroupSetInfo(wserver.data(), wgroup.data(), 1, reinterpret_cast<LPBYTE>(&record),
                               &parm_err);
    // As in CreateGroup, the local record reuses the converted strings, which must outlast the
    // call.
    LOCALGROUP_INFO_1 local{record.grpi1_name, record.grpi1_comment};
    return NetLocalGroupSetInfo(wserver.data(), wgroup.data(), 1, reinterpret_cast<LPBYTE>(&local),
                                &parm_err);
}
