// Internal: the calls that global and local groups share. A global group and a local group are
// created, deleted, described, renamed in comment and listed in the same way; they differ only in
// the kind of group, the records the caller passes and the status values a refusal gives. Each
// function here is the whole body of one call after its level and records have been checked.
#pragma once

#include "machine/accounts.h"
#include "netapi_lists.h"
#include "netapi_support.h"
#include "win/netapi.h"

namespace winplat::net {

// Creates a group of `kind` on the server; a missing or too long name, or a too long comment, is
// refused with that member's number in *parm_err.
NET_API_STATUS AddGroupOfKind(LPCWSTR servername, machine::GroupKind kind, LPCWSTR name,
                              LPCWSTR comment, LPDWORD parm_err);

NET_API_STATUS DeleteGroupOfKind(LPCWSTR servername, machine::GroupKind kind, LPCWSTR groupname);

// Changes a group's comment; a null comment changes nothing (the group must still exist), and the
// name member of a record is never a rename.
NET_API_STATUS SetGroupCommentOfKind(LPCWSTR servername, machine::GroupKind kind, LPCWSTR groupname,
                                     LPCWSTR comment, LPDWORD parm_err);

// The add call at level 1: the record of type Rec at `buf` gives the name and the comment.
template <typename Rec>
NET_API_STATUS AddGroupRecord(LPCWSTR servername, machine::GroupKind kind, DWORD level, LPBYTE buf,
                              LPWSTR Rec::*name, LPWSTR Rec::*comment, LPDWORD parm_err) {
    if (level != 1) return ERROR_INVALID_LEVEL;
    if (buf == nullptr) return ERROR_INVALID_PARAMETER;
    const auto& record = *reinterpret_cast<const Rec*>(buf);
    return AddGroupOfKind(servername, kind, record.*name, record.*comment, parm_err);
}

// The set-info call at level 1: the record of type Rec at `buf` gives the new comment.
template <typename Rec>
NET_API_STATUS SetGroupRecord(LPCWSTR servername, machine::GroupKind kind, LPCWSTR groupname,
                              DWORD level, LPBYTE buf, LPWSTR Rec::*comment, LPDWORD parm_err) {
    if (level != 1) return ERROR_INVALID_LEVEL;
    if (groupname == nullptr || buf == nullptr) return ERROR_INVALID_PARAMETER;
    const auto& record = *reinterpret_cast<const Rec*>(buf);
    return SetGroupCommentOfKind(servername, kind, groupname, record.*comment, parm_err);
}

// The get-info call at level 1: a group's name and comment into one record of type Rec at
// *bufptr.
template <typename Rec>
NET_API_STATUS GroupOfKindInfo(LPCWSTR servername, machine::GroupKind kind, LPCWSTR groupname,
                               DWORD level, LPWSTR Rec::*name, LPWSTR Rec::*comment,
                               LPBYTE* bufptr) {
    if (groupname == nullptr || bufptr == nullptr) return ERROR_INVALID_PARAMETER;
    *bufptr = nullptr;
    if (level != 1) return ERROR_INVALID_LEVEL;
    return OnServer(servername, [&](const Server& server) -> NET_API_STATUS {
        const auto group = machine::FindGroup(server.realm, kind, ToUtf8(groupname));
        if (!group) return NERR_GroupNotFound;
        return PackRecord<Rec>(bufptr, [&](Packer& p, Rec& r) {
            r.*name = p.str(group->name);
            r.*comment = p.str(group->comment);
        });
    });
}

// One round of the names of the server's groups of `kind`.
template <typename Rec, typename Handle>
NET_API_STATUS EnumGroupsOfKind(LPCWSTR servername, machine::GroupKind kind, LPWSTR Rec::*name,
                                DWORD prefmaxlen, LPBYTE* bufptr, LPDWORD entriesread,
                                LPDWORD totalentries, Handle* resume) {
    const ListKind list =
        kind == machine::GroupKind::global ? ListKind::global_groups : ListKind::local_groups;
    return OnServer(servername, [&](const Server& server) -> NET_API_STATUS {
        const auto groups = EnumerationList(list, server.realm, "", ResumeOffset(resume) == 0, [&] {
            return NamesOf(machine::ListGroups(server.realm, kind));
        });
        return NameListRound(*groups, name, prefmaxlen, bufptr, entriesread, totalentries, resume);
    });
}

}  // namespace winplat::net
