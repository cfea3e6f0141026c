/*
 * Adds, deletes and re-comments groups of either kind; the kind picks the member number for a
 * refusal and the subject that words a failed status. Text that can be refused by itself is
 * checked first, then OnServer finds the computer and its account realm, and the body converts the
 * names to UTF-8 and calls the machine layer in that realm. Nothing is kept here between calls.
 */
#include "netapi_group_calls.h"

namespace winplat::net {
namespace {

using machine::GroupKind;

Subject SubjectOf(GroupKind kind) {
    return kind == GroupKind::global ? Subject::group : Subject::local_group;
}

DWORD NameParm(GroupKind kind) {
    return kind == GroupKind::global ? GROUP_NAME_PARMNUM : LOCALGROUP_NAME_PARMNUM;
}

DWORD CommentParm(GroupKind kind) {
    return kind == GroupKind::global ? GROUP_COMMENT_PARMNUM : LOCALGROUP_COMMENT_PARMNUM;
}

}  // namespace

NET_API_STATUS AddGroupOfKind(LPCWSTR servername, GroupKind kind, LPCWSTR name, LPCWSTR comment,
                              LPDWORD parm_err) {
    if (IsEmpty(name) || TooLong(name)) return RefuseMember(parm_err, NameParm(kind));
    // A null comment passes this test, since TooLong is false for null, and is stored as an empty
    // comment.
    if (TooLong(comment)) return RefuseMember(parm_err, CommentParm(kind));
    return OnServer(servername, [&](const Server& server) -> NET_API_STATUS {
        return StatusOf(machine::AddGroup(server.realm, kind, ToUtf8(name), ToUtf8(comment)),
                        SubjectOf(kind));
    });
}

NET_API_STATUS DeleteGroupOfKind(LPCWSTR servername, GroupKind kind, LPCWSTR groupname) {
    if (groupname == nullptr) return ERROR_INVALID_PARAMETER;
    return OnServer(servername, [&](const Server& server) -> NET_API_STATUS {
        return StatusOf(machine::DeleteGroup(server.realm, kind, ToUtf8(groupname)),
                        SubjectOf(kind));
    });
}

NET_API_STATUS SetGroupCommentOfKind(LPCWSTR servername, GroupKind kind, LPCWSTR groupname,
                                     LPCWSTR comment, LPDWORD parm_err) {
    if (TooLong(comment)) return RefuseMember(parm_err, CommentParm(kind));
    return OnServer(servername, [&](const Server& server) -> NET_API_STATUS {
        const std::string name = ToUtf8(groupname);
        // Null has to be told apart before ToUtf8 makes it an empty string: an empty comment
        // replaces the old one, a null one leaves it and only reports whether the group exists.
        if (comment == nullptr)
            return machine::FindGroup(server.realm, kind, name) ? NERR_Success : NERR_GroupNotFound;
        return StatusOf(machine::SetGroupComment(server.realm, kind, name, ToUtf8(comment)),
                        SubjectOf(kind));
    });
}

}  // namespace winplat::net
