// Global groups: they exist only in a domain, so only a domain controller serves them. Any other
// computer has none: enumerations are empty, lookups find nothing and creation is refused with
// NERR_NotPrimary.
#include "machine/accounts.h"
#include "netapi_group_calls.h"
#include "netapi_lists.h"
#include "netapi_support.h"
#include "win/netapi.h"

using namespace winplat::net;

namespace {

using machine::GroupKind;

// A user joins or leaves a global group by `change`.
NET_API_STATUS ChangeGroupUser(LPCWSTR servername, LPCWSTR groupname, LPCWSTR username,
                               machine::Status (*change)(machine::RealmId, std::string_view,
                                                         std::string_view)) {
    // Null must be refused here because ToUtf8 would turn it into an empty name, and the caller
    // would then get a lookup failure instead of a parameter error.
    if (groupname == nullptr || username == nullptr) return ERROR_INVALID_PARAMETER;
    return OnServer(servername, [&](const Server& server) -> NET_API_STATUS {
        // The two converted strings are temporaries that live until `change` returns, which is
        // long enough for the string views it takes. Subject::group makes a repeated join
        // NERR_UserInGroup and a missing member NERR_UserNotInGroup rather than the alias codes.
        return StatusOf(change(server.realm, ToUtf8(groupname), ToUtf8(username)), Subject::group);
    });
}

}  // namespace

WINPLAT_EXTERN_C WINPLAT_API NET_API_STATUS WINAPI NetGroupEnum(LPCWSTR servername, DWORD level,
                                                                LPBYTE* bufptr, DWORD prefmaxlen,
                                                                LPDWORD entriesread,
                                                                LPDWORD totalentries,
                                                                PDWORD_PTR resume_handle) {
    // Success is 0, so only a failure leaves here. This runs before the level check so that a
    // wrong level still hands back a null buffer and zero counts.
    if (const NET_API_STATUS s = StartEnumeration(bufptr, entriesread, totalentries)) return s;
    if (level != 0) return ERROR_INVALID_LEVEL;
    // The member pointer tells the shared code which field of the record receives each name; the
    // record type is deduced from it.
    return EnumGroupsOfKind(servername, GroupKind::global, &GROUP_INFO_0::grpi0_name, prefmaxlen,
                            bufptr, entriesread, totalentries, resume_handle);
}

WINPLAT_EXTERN_C WINPLAT_API NET_API_STATUS WINAPI NetGroupAdd(LPCWSTR servername, DWORD level,
                                                               LPBYTE buf, LPDWORD parm_err) {
    // The level and the buffer are checked in AddGroupRecord before the buffer is read as a
    // GROUP_INFO_1, so this must stay the only record type passed for level 1.
    return AddGroupRecord(servername, GroupKind::global, level, buf, &GROUP_INFO_1::grpi1_name,
                          &GROUP_INFO_1::grpi1_comment, parm_err);
}

WINPLAT_EXTERN_C WINPLAT_API NET_API_STATUS WINAPI NetGroupDel(LPCWSTR servername,
                                                               LPCWSTR groupname) {
    return DeleteGroupOfKind(servername, GroupKind::global, groupname);
}

WINPLAT_EXTERN_C WINPLAT_API NET_API_STATUS WINAPI NetGroupGetInfo(LPCWSTR servername,
                                                                   LPCWSTR groupname, DWORD level,
                                                                   LPBYTE* bufptr) {
    // Both member pointers must belong to the same record type, as one Rec is deduced for the
    // whole buffer.
    return GroupOfKindInfo(servername, GroupKind::global, groupname, level,
                           &GROUP_INFO_1::grpi1_name, &GROUP_INFO_1::grpi1_comment, bufptr);
}

WINPLAT_EXTERN_C WINPLAT_API NET_API_STATUS WINAPI NetGroupSetInfo(LPCWSTR servername,
                                                                   LPCWSTR groupname, DWORD level,
                                                                   LPBYTE buf, LPDWORD parm_err) {
    // Only the comment field is handed on, so whatever the record holds in grpi1_name has no
    // effect.
    return SetGroupRecord(servername, GroupKind::global, groupname, level, buf,
                          &GROUP_INFO_1::grpi1_comment, parm_err);
}

WINPLAT_EXTERN_C WINPLAT_API NET_API_STATUS WINAPI NetGroupAddUser(LPCWSTR servername,
                                                                   LPCWSTR groupname,
                                                                   LPCWSTR username) {
    return ChangeGroupUser(servername, groupname, username, machine::AddGroupMember);
}

WINPLAT_EXTERN_C WINPLAT_API NET_API_STATUS WINAPI NetGroupDelUser(LPCWSTR servername,
                                                                   LPCWSTR groupname,
                                                                   LPCWSTR username) {
    return ChangeGroupUser(servername, groupname, username, machine::RemoveGroupMember);
}

WINPLAT_EXTERN_C WINPLAT_API NET_API_STATUS WINAPI NetGroupGetUsers(
    LPCWSTR servername, LPCWSTR groupname, DWORD level, LPBYTE* bufptr, DWORD prefmaxlen,
    LPDWORD entriesread, LPDWORD totalentries, PDWORD_PTR resume_handle) {
    // This comes before the outputs are cleared: with a null group name the caller's buffer
    // pointer and counts stay as they were.
    if (groupname == nullptr) return ERROR_INVALID_PARAMETER;
    if (const NET_API_STATUS s = StartEnumeration(bufptr, entriesread, totalentries)) return s;
    if (level != 0) return ERROR_INVALID_LEVEL;
    return OnServer(servername, [&](const Server& server) -> NET_API_STATUS {
        // The name is converted once and shared by the list key and the read, so both speak of the
        // same group. EnumerationList folds its case for the key, so a later round may spell the
        // group differently and still reach the kept copy.
        const std::string group = ToUtf8(groupname);
        // The read runs only for a round at position 0 or when no current copy is kept. The result
        // shares ownership of the list, so it stays valid for this round even if another thread
        // pushes it out of the kept lists.
        const auto members = EnumerationList(
            ListKind::group_members, server.realm, group, ResumeOffset(resume_handle) == 0,
            [&] { return machine::GroupMembers(server.realm, group); });
        // Null means that the group was not found. A group without members gives a list that is
        // empty but not null, and goes on to a normal round.
        if (!members) return NERR_GroupNotFound;
        return NameListRound(*members, &GROUP_USERS_INFO_0::grui0_name, prefmaxlen, bufptr,
                             entriesread, totalentries, resume_handle);
    });
}
