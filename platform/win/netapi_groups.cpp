// Global groups: they exist only in a domain, so only a domain controller serves them. Any other
// computer has none: enumerations are empty, lookups find nothing and creation is refused with
// NERR_NotPrimary.
#include "machine/accounts.h"
#include "netapi_lists.h"
#include "netapi_support.h"
#include "win/netapi.h"

using namespace winplat::net;

namespace {

using machine::GroupKind;

NET_API_STATUS GroupArgs(LPCWSTR name, LPBYTE* bufptr) {
    if (name == nullptr || bufptr == nullptr) return ERROR_INVALID_PARAMETER;
    *bufptr = nullptr;
    return NERR_Success;
}

}  // namespace

WINPLAT_EXTERN_C WINPLAT_API NET_API_STATUS WINAPI NetGroupEnum(LPCWSTR servername, DWORD level,
                                                                LPBYTE* bufptr, DWORD prefmaxlen,
                                                                LPDWORD entriesread,
                                                                LPDWORD totalentries,
                                                                PDWORD_PTR resume_handle) {
    if (bufptr == nullptr || entriesread == nullptr || totalentries == nullptr)
        return ERROR_INVALID_PARAMETER;
    *bufptr = nullptr;
    *entriesread = 0;
    *totalentries = 0;
    if (level != 0) return ERROR_INVALID_LEVEL;
    return Guarded([&]() -> NET_API_STATUS {
        Server server;
        if (const NET_API_STATUS s = ResolveServer(servername, server)) return s;
        const std::size_t offset = resume_handle != nullptr ? *resume_handle : 0;
        const auto groups =
            EnumerationList(ListKind::global_groups, server.realm, "", offset == 0, [&] {
                NameList names;
                for (const auto& g : machine::ListGroups(server.realm, GroupKind::global))
                    names.push_back(g.name);
                return std::optional<NameList>(std::move(names));
            });
        const std::function<void(Packer&, GROUP_INFO_0&, const std::string&)> fill =
            [](Packer& p, GROUP_INFO_0& r, const std::string& name) { r.grpi0_name = p.str(name); };
        std::size_t next = 0;
        const NET_API_STATUS status = ListRound<GROUP_INFO_0>(*groups, offset, prefmaxlen, fill,
                                                              bufptr, entriesread, totalentries, next);
        if (resume_handle != nullptr) *resume_handle = next;
        return status;
    });
}

WINPLAT_EXTERN_C WINPLAT_API NET_API_STATUS WINAPI NetGroupAdd(LPCWSTR servername, DWORD level,
                                                               LPBYTE buf, LPDWORD parm_err) {
    if (level != 1) return ERROR_INVALID_LEVEL;
    if (buf == nullptr) return ERROR_INVALID_PARAMETER;
    const auto& record = *reinterpret_cast<const GROUP_INFO_1*>(buf);
    if (IsEmpty(record.grpi1_name) || TooLong(record.grpi1_name)) {
        if (parm_err != nullptr) *parm_err = GROUP_NAME_PARMNUM;
        return ERROR_INVALID_PARAMETER;
    }
    if (TooLong(record.grpi1_comment)) {
        if (parm_err != nullptr) *parm_err = GROUP_COMMENT_PARMNUM;
        return ERROR_INVALID_PARAMETER;
    }
    return Guarded([&]() -> NET_API_STATUS {
        Server server;
        if (const NET_API_STATUS s = ResolveServer(servername, server)) return s;
        return StatusOf(machine::AddGroup(server.realm, GroupKind::global,
                                          ToUtf8(record.grpi1_name), ToUtf8(record.grpi1_comment)),
                        Subject::group);
    });
}

WINPLAT_EXTERN_C WINPLAT_API NET_API_STATUS WINAPI NetGroupDel(LPCWSTR servername,
                                                               LPCWSTR groupname) {
    if (groupname == nullptr) return ERROR_INVALID_PARAMETER;
    return Guarded([&]() -> NET_API_STATUS {
        Server server;
        if (const NET_API_STATUS s = ResolveServer(servername, server)) return s;
        return StatusOf(machine::DeleteGroup(server.realm, GroupKind::global, ToUtf8(groupname)),
                        Subject::group);
    });
}

WINPLAT_EXTERN_C WINPLAT_API NET_API_STATUS WINAPI NetGroupGetInfo(LPCWSTR servername,
                                                                   LPCWSTR groupname, DWORD level,
                                                                   LPBYTE* bufptr) {
    if (const NET_API_STATUS s = GroupArgs(groupname, bufptr)) return s;
    if (level != 1) return ERROR_INVALID_LEVEL;
    return Guarded([&]() -> NET_API_STATUS {
        Server server;
        if (const NET_API_STATUS s = ResolveServer(servername, server)) return s;
        const auto group = machine::FindGroup(server.realm, GroupKind::global, ToUtf8(groupname));
        if (!group) return NERR_GroupNotFound;
        const std::function<void(Packer&, GROUP_INFO_1&, std::size_t)> fill =
            [&](Packer& p, GROUP_INFO_1& r, std::size_t) {
                r.grpi1_name = p.str(group->name);
                r.grpi1_comment = p.str(group->comment);
            };
        *bufptr = PackRecords<GROUP_INFO_1>(1, fill);
        return *bufptr != nullptr ? NERR_Success : ERROR_NOT_ENOUGH_MEMORY;
    });
}

WINPLAT_EXTERN_C WINPLAT_API NET_API_STATUS WINAPI NetGroupSetInfo(LPCWSTR servername,
                                                                   LPCWSTR groupname, DWORD level,
                                                                   LPBYTE buf, LPDWORD parm_err) {
    if (level != 1) return ERROR_INVALID_LEVEL;
    if (groupname == nullptr || buf == nullptr) return ERROR_INVALID_PARAMETER;
    const auto& record = *reinterpret_cast<const GROUP_INFO_1*>(buf);
    if (TooLong(record.grpi1_comment)) {
        if (parm_err != nullptr) *parm_err = GROUP_COMMENT_PARMNUM;
        return ERROR_INVALID_PARAMETER;
    }
    return Guarded([&]() -> NET_API_STATUS {
        Server server;
        if (const NET_API_STATUS s = ResolveServer(servername, server)) return s;
        const std::string name = ToUtf8(groupname);
        // The name member is not a rename; a null comment leaves the comment as it is.
        if (record.grpi1_comment == nullptr) {
            return machine::FindGroup(server.realm, GroupKind::global, name) ? NERR_Success
                                                                             : NERR_GroupNotFound;
        }
        return StatusOf(machine::SetGroupComment(server.realm, GroupKind::global, name,
                                                 ToUtf8(record.grpi1_comment)),
                        Subject::group);
    });
}

WINPLAT_EXTERN_C WINPLAT_API NET_API_STATUS WINAPI NetGroupAddUser(LPCWSTR servername,
                                                                   LPCWSTR groupname,
                                                                   LPCWSTR username) {
    if (groupname == nullptr || username == nullptr) return ERROR_INVALID_PARAMETER;
    return Guarded([&]() -> NET_API_STATUS {
        Server server;
        if (const NET_API_STATUS s = ResolveServer(servername, server)) return s;
        return StatusOf(
            machine::AddGroupMember(server.realm, ToUtf8(groupname), ToUtf8(username)),
            Subject::group);
    });
}

WINPLAT_EXTERN_C WINPLAT_API NET_API_STATUS WINAPI NetGroupDelUser(LPCWSTR servername,
                                                                   LPCWSTR groupname,
                                                                   LPCWSTR username) {
    if (groupname == nullptr || username == nullptr) return ERROR_INVALID_PARAMETER;
    return Guarded([&]() -> NET_API_STATUS {
        Server server;
        if (const NET_API_STATUS s = ResolveServer(servername, server)) return s;
        return StatusOf(
            machine::RemoveGroupMember(server.realm, ToUtf8(groupname), ToUtf8(username)),
            Subject::group);
    });
}

WINPLAT_EXTERN_C WINPLAT_API NET_API_STATUS WINAPI NetGroupGetUsers(
    LPCWSTR servername, LPCWSTR groupname, DWORD level, LPBYTE* bufptr, DWORD prefmaxlen,
    LPDWORD entriesread, LPDWORD totalentries, PDWORD_PTR resume_handle) {
    if (groupname == nullptr || bufptr == nullptr || entriesread == nullptr ||
        totalentries == nullptr)
        return ERROR_INVALID_PARAMETER;
    *bufptr = nullptr;
    *entriesread = 0;
    *totalentries = 0;
    if (level != 0) return ERROR_INVALID_LEVEL;
    return Guarded([&]() -> NET_API_STATUS {
        Server server;
        if (const NET_API_STATUS s = ResolveServer(servername, server)) return s;
        const std::size_t offset = resume_handle != nullptr ? *resume_handle : 0;
        const std::string group = ToUtf8(groupname);
        const auto members =
            EnumerationList(ListKind::group_members, server.realm, group, offset == 0,
                            [&] { return machine::GroupMembers(server.realm, group); });
        if (!members) return NERR_GroupNotFound;
        const std::function<void(Packer&, GROUP_USERS_INFO_0&, const std::string&)> fill =
            [](Packer& p, GROUP_USERS_INFO_0& r, const std::string& name) {
                r.grui0_name = p.str(name);
            };
        std::size_t next = 0;
        const NET_API_STATUS status = ListRound<GROUP_USERS_INFO_0>(
            *members, offset, prefmaxlen, fill, bufptr, entriesread, totalentries, next);
        if (resume_handle != nullptr) *resume_handle = next;
        return status;
    });
}
