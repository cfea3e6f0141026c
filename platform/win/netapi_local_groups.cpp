// Local groups: every computer has them (its BUILTIN ones included); a domain controller serves
// its domain's. Members are SIDs of accounts anywhere in the directory, well-known ones included.
#include "machine/accounts.h"
#include "machine/store.h"
#include "netapi_group_calls.h"
#include "netapi_lists.h"
#include "netapi_support.h"
#include "win/netapi.h"

using namespace winplat::net;

namespace {

using machine::GroupKind;

// Adds or removes every member of a level-3 list, or none of them.
NET_API_STATUS AdjustMembers(LPCWSTR servername, LPCWSTR groupname, DWORD level, LPBYTE buf,
                             DWORD totalentries, bool add) {
    // A null buffer is accepted only with a count of 0. Such a call still has to name an existing
    // group, then commits no changes and succeeds.
    if (groupname == nullptr || (buf == nullptr && totalentries != 0))
        return ERROR_INVALID_PARAMETER;
    // The buffer may be read as level-3 records only once this has passed.
    if (level != 3) return ERROR_INVALID_LEVEL;
    const auto* members = reinterpret_cast<const LOCALGROUP_MEMBERS_INFO_3*>(buf);
    return OnServer(servername, [&](const Server& server) -> NET_API_STATUS {
        const std::string group = ToUtf8(groupname);
        // The group is looked up before any entry, so a missing group is reported as such even
        // when the list is empty or its names are bad as well.
        if (!machine::FindGroup(server.realm, GroupKind::local, group)) return NERR_GroupNotFound;
        // Every return inside the loop leaves this transaction uncommitted, which is what makes
        // the call all or nothing. With three entries of which the third cannot be resolved, the
        // first two additions are not kept.
        machine::Transaction transaction;
        for (DWORD i = 0; i < totalentries; ++i) {
            if (members[i].lgrmi3_domainandname == nullptr) return ERROR_INVALID_PARAMETER;
            std::string sid;
            SID_NAME_USE use = SidTypeUnknown;
            // The machine layer stores members by SID, so each name is resolved first. A bare name
            // is tried as an account of this server before the general lookup.
            if (!ResolveName(server, ToUtf8(members[i].lgrmi3_domainandname), sid, use))
                return ERROR_NO_SUCH_MEMBER;
            // Local groups hold users, global groups and well-known groups, not other local
            // groups or whole domains.
            if (add && use != SidTypeUser && use != SidTypeGroup && use != SidTypeWellKnownGroup)
                return ERROR_INVALID_MEMBER;
            // The kind of account is tested for additions only; a removal goes ahead with whatever
            // SID the name gave.
            const machine::Status status =
                add ? machine::AddLocalMember(server.realm, group, sid)
                    : machine::RemoveLocalMember(server.realm, group, sid);
            // The first refusal ends the call and decides its status. Subject::local_group selects
            // the alias codes, such as ERROR_MEMBER_IN_ALIAS for an account that is already a
            // member.
            if (status != machine::Status::ok) return StatusOf(status, Subject::local_group);
        }
        // Reached only after every entry has succeeded; a new early return placed above this line
        // drops the changes made so far.
        transaction.commit();
        return NERR_Success;
    });
}

}  // namespace

WINPLAT_EXTERN_C WINPLAT_API NET_API_STATUS WINAPI
NetLocalGroupEnum(LPCWSTR servername, DWORD level, LPBYTE* bufptr, DWORD prefmaxlen,
                  LPDWORD entriesread, LPDWORD totalentries, PDWORD_PTR resume_handle) {
    // The outputs are cleared before the level is judged, so a refused level leaves no stale
    // pointer for the caller to free.
    if (const NET_API_STATUS s = StartEnumeration(bufptr, entriesread, totalentries)) return s;
    if (level != 0) return ERROR_INVALID_LEVEL;
    return EnumGroupsOfKind(servername, GroupKind::local, &LOCALGROUP_INFO_0::lgrpi0_name,
                            prefmaxlen, bufptr, entriesread, totalentries, resume_handle);
}

WINPLAT_EXTERN_C WINPLAT_API NET_API_STATUS WINAPI NetLocalGroupAdd(LPCWSTR servername, DWORD level,
                                                                    LPBYTE buf, LPDWORD parm_err) {
    return AddGroupRecord(servername, GroupKind::local, level, buf, &LOCALGROUP_INFO_1::lgrpi1_name,
                          &LOCALGROUP_INFO_1::lgrpi1_comment, parm_err);
}

WINPLAT_EXTERN_C WINPLAT_API NET_API_STATUS WINAPI NetLocalGroupDel(LPCWSTR servername,
                                                                    LPCWSTR groupname) {
    return DeleteGroupOfKind(servername, GroupKind::local, groupname);
}

WINPLAT_EXTERN_C WINPLAT_API NET_API_STATUS WINAPI NetLocalGroupGetInfo(LPCWSTR servername,
                                                                        LPCWSTR groupname,
                                                                        DWORD level,
                                                                        LPBYTE* bufptr) {
    return GroupOfKindInfo(servername, GroupKind::local, groupname, level,
                           &LOCALGROUP_INFO_1::lgrpi1_name, &LOCALGROUP_INFO_1::lgrpi1_comment,
                           bufptr);
}

WINPLAT_EXTERN_C WINPLAT_API NET_API_STATUS WINAPI NetLocalGroupSetInfo(LPCWSTR servername,
                                                                        LPCWSTR groupname,
                                                                        DWORD level, LPBYTE buf,
                                                                        LPDWORD parm_err) {
    return SetGroupRecord(servername, GroupKind::local, groupname, level, buf,
                          &LOCALGROUP_INFO_1::lgrpi1_comment, parm_err);
}

WINPLAT_EXTERN_C WINPLAT_API NET_API_STATUS WINAPI NetLocalGroupAddMembers(LPCWSTR servername,
                                                                           LPCWSTR groupname,
                                                                           DWORD level, LPBYTE buf,
                                                                           DWORD totalentries) {
    // The last argument chooses the direction: true adds, false removes. All other checks are
    // shared, apart from the test of the account's kind.
    return AdjustMembers(servername, groupname, level, buf, totalentries, true);
}

WINPLAT_EXTERN_C WINPLAT_API NET_API_STATUS WINAPI NetLocalGroupDelMembers(LPCWSTR servername,
                                                                           LPCWSTR groupname,
                                                                           DWORD level, LPBYTE buf,
                                                                           DWORD totalentries) {
    return AdjustMembers(servername, groupname, level, buf, totalentries, false);
}

WINPLAT_EXTERN_C WINPLAT_API NET_API_STATUS WINAPI NetLocalGroupGetMembers(
    LPCWSTR servername, LPCWSTR localgroupname, DWORD level, LPBYTE* bufptr, DWORD prefmaxlen,
    LPDWORD entriesread, LPDWORD totalentries, PDWORD_PTR resumehandle) {
    // Tested ahead of StartEnumeration, so a null group name leaves the output parameters
    // untouched.
    if (localgroupname == nullptr) return ERROR_INVALID_PARAMETER;
    if (const NET_API_STATUS s = StartEnumeration(bufptr, entriesread, totalentries)) return s;
    // Both levels give the SID, its use and a name; level 1 has the bare name and level 2 puts the
    // domain in front.
    if (level != 1 && level != 2) return ERROR_INVALID_LEVEL;
    return OnServer(servername, [&](const Server& server) -> NET_API_STATUS {
        // Read once, as the same position decides whether the list is read afresh and where this
        // round begins.
        const std::size_t offset = ResumeOffset(resumehandle);
        const std::string group = ToUtf8(localgroupname);
        const auto sids =
            EnumerationList(ListKind::local_members, server.realm, group, offset == 0,
                            [&] { return machine::LocalMembers(server.realm, group); });
        // A group with no members is a list of size 0, not null, and still gets a round of its own
        // with nothing in it.
        if (!sids) return NERR_GroupNotFound;
        // Names come from the lookups' cache, not one query per member; only the members a round
        // can hold at most are looked up.
        const std::size_t start = std::min<std::size_t>(offset, sids->size());
        // The offset comes from the caller and the list may have shrunk, so start is held to the
        // list's size and the subtractions below cannot wrap. The division counts bare records
        // without their strings, plus one. With 24-byte records, prefmaxlen 100 gives 100 / 24 + 1
        // = 5; with 10 members and offset 7, only the 3 that remain are taken. Level 2 records
        // have the same three-field layout, so the level 1 size serves both.
        const std::size_t most = prefmaxlen == MAX_PREFERRED_LENGTH
                                     ? sids->size() - start
                                     : std::min(sids->size() - start,
                                                prefmaxlen / sizeof(LOCALGROUP_MEMBERS_INFO_1) + 1);
        std::vector<ResolvedSid> members;
        members.reserve(most);
        // ResolveSid gives a result even for an account that is gone, so no entry is skipped and
        // members[i] always belongs to the SID at start + i. Skipping one would put the resume
        // position out of step.
        for (std::size_t i = 0; i < most; ++i) members.push_back(ResolveSid((*sids)[start + i]));
        // True when members lie beyond this batch: with 10 members, start 2 and most 5, 7 < 10.
        // PackRound sees only the batch and has to be told.
        const bool more = start + most < sids->size();
        std::size_t taken = 0;
        NET_API_STATUS status = 0;
        if (level == 1) {
            const std::function<void(Packer&, LOCALGROUP_MEMBERS_INFO_1&, std::size_t)> fill =
                [&](Packer& p, LOCALGROUP_MEMBERS_INFO_1& r, std::size_t i) {
                    // The index counts from the start of this round, not of the whole list. SID
                    // and name are copied into the caller's block, because `members` is gone when
                    // the call returns.
                    r.lgrmi1_sid = p.bytes(members[i].binary.data(), members[i].binary.size());
                    r.lgrmi1_sidusage = members[i].use;
                    r.lgrmi1_name = p.str(members[i].name);
                };
            status = PackRound<LOCALGROUP_MEMBERS_INFO_1>(most, more, prefmaxlen, fill, bufptr,
                                                          entriesread, taken);
        } else {
            // Differs from level 1 only in its record type and in the form of the name.
            const std::function<void(Packer&, LOCALGROUP_MEMBERS_INFO_2&, std::size_t)> fill =
                [&](Packer& p, LOCALGROUP_MEMBERS_INFO_2& r, std::size_t i) {
                    const ResolvedSid& m = members[i];
                    r.lgrmi2_sid = p.bytes(m.binary.data(), m.binary.size());
                    r.lgrmi2_sidusage = m.use;
                    // An account without a domain (Everyone) is its bare name.
                    r.lgrmi2_domainandname =
                        p.str(m.domain.empty() ? m.name : m.domain + "\\" + m.name);
                };
            status = PackRound<LOCALGROUP_MEMBERS_INFO_2>(most, more, prefmaxlen, fill, bufptr,
                                                          entriesread, taken);
        }
        *totalentries = static_cast<DWORD>(sids->size() - start);
        // An unfinished round stores the absolute position of the next member: start 2 with 4
        // taken gives 6. Any other outcome stores 0, which makes the next call begin a new
        // enumeration. The total set above counts from start, so it shrinks from round to round.
        if (resumehandle != nullptr) *resumehandle = status == ERROR_MORE_DATA ? start + taken : 0;
        return status;
    });
}
