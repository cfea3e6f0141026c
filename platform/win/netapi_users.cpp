// Users: enumeration, information, creation, change, deletion, group memberships, passwords.
#include <ctime>

#include "machine/accounts.h"
#include "machine/store.h"
#include "netapi_lists.h"
#include "netapi_support.h"
#include "win/netapi.h"

using namespace winplat::net;

namespace {

// The mask covers the bits that say which kind of account this is. NormaliseFlags tests them as a
// group, apart from ordinary flags such as UF_PASSWD_CANT_CHANGE, which pass through it untouched.
constexpr DWORD kAccountTypeMask = 0x3B00;  // temp duplicate, normal, interdomain, workstation, server

// Copies exactly 21 bytes, one bit for each of the 168 hours of a week. The explicit length
// matters because the bitmap may hold zero bytes, which would end a C string early. Callers must
// have ruled out a null pointer and checked that units_per_week is UNITS_PER_WEEK, since nothing
// here can tell how long the caller's array is.
std::string LogonHoursBytes(PBYTE hours) {
    return std::string(reinterpret_cast<const char*>(hours), 21);
}

// The flags as the directory keeps them: a normal account, with the script bit NT always sets.
// Other account types (trust accounts) are not kept by this directory.
bool NormaliseFlags(DWORD flags, DWORD& out) {
    // Flags with no type bit count as a normal account: 0x0001 gives type 0 and comes out as
    // 0x0201. A workstation trust, 0x1000, is refused, and so is 0x0300, because two type bits
    // together do not equal UF_NORMAL_ACCOUNT. On refusal `out` keeps its old value.
    const DWORD type = flags & kAccountTypeMask;
    if (type != 0 && type != UF_NORMAL_ACCOUNT) return false;
    out = flags | UF_NORMAL_ACCOUNT | UF_SCRIPT;
    return true;
}

// Copies the string members of a level-3 record into the directory's fields; false with the
// refused member's number when one is too long.
bool TakeStrings(const USER_INFO_3& ui, machine::User& user, DWORD& parm) {
    // Ties each string of the record to its directory field and to the number reported in
    // parm_err. A new string member needs only a row here to get both the length check and the
    // copy.
    struct Member {
        LPCWSTR value;
        std::string* field;
        DWORD parmnum;
    };
    const Member members[] = {
        {ui.usri3_home_dir, &user.home_dir, 6},        {ui.usri3_comment, &user.comment, 7},
        {ui.usri3_script_path, &user.script_path, 9},  {ui.usri3_full_name, &user.full_name, 11},
        {ui.usri3_usr_comment, &user.usr_comment, 12}, {ui.usri3_workstations, &user.workstations, 14},
        {ui.usri3_profile, &user.profile, 52},         {ui.usri3_home_dir_drive, &user.home_dir_drive, 53},
    };
    // All lengths are checked before anything is copied, so a refusal leaves `user` as it was.
    // With several members too long, the first in table order is the one reported.
    for (const Member& m : members) {
        if (TooLong(m.value)) {
            parm = m.parmnum;
            return false;
        }
    }
    // A null member clears the field; it does not mean "leave unchanged". For NetUserSetInfo,
    // which passes a copy of the stored user, a null comment therefore erases the stored comment.
    for (const Member& m : members) {
        if (m.value != nullptr) *m.field = ToUtf8(m.value);
        else m.field->clear();
    }
    return true;
}

// Gives the age in seconds: a password set at 1000 and asked about at 1600 is 600 old. A time of
// zero or less counts as no recorded time and gives 0. A time in the future, as after the clock
// was set back, also gives 0, where a plain cast of the negative difference would yield a huge
// DWORD.
DWORD PasswordAge(const machine::User& user) {
    if (user.password_set <= 0) return 0;
    const std::int64_t age = static_cast<std::int64_t>(std::time(nullptr)) - user.password_set;
    return age > 0 ? static_cast<DWORD>(age) : 0;
}

}  // namespace

WINPLAT_EXTERN_C WINPLAT_API NET_API_STATUS WINAPI NetUserEnum(LPCWSTR servername, DWORD level,
                                                               DWORD filter, LPBYTE* bufptr,
                                                               DWORD prefmaxlen,
                                                               LPDWORD entriesread,
                                                               LPDWORD totalentries,
                                                               LPDWORD resume_handle) {
    // The out-arguments are cleared before the level and filter are judged, so those refusals also
    // leave a null buffer and zero counts.
    if (const NET_API_STATUS s = StartEnumeration(bufptr, entriesread, totalentries)) return s;
    if (level != 0) return ERROR_INVALID_LEVEL;
    if (filter != 0 && filter != FILTER_NORMAL_ACCOUNT) return ERROR_INVALID_PARAMETER;
    return OnServer(servername, [&](const Server& server) -> NET_API_STATUS {
        // A resume position of 0, or no handle at all, marks the first round. Later rounds page
        // through a list of names kept between calls, because the handle is just an index into
        // that list and would point at other users if the list changed underneath it.
        const auto users =
            EnumerationList(ListKind::users, server.realm, "", ResumeOffset(resume_handle) == 0,
                            [&] { return NamesOf(machine::ListUsers(server.realm)); });
        // With five names, a handle of 2 and room for two of them, this returns names 2 and 3,
        // reports three remaining in totalentries, moves the handle to 4 and gives
        // ERROR_MORE_DATA. The round that reaches the end sets the handle back to 0.
        return NameListRound(*users, &USER_INFO_0::usri0_name, prefmaxlen, bufptr, entriesread,
                             totalentries, resume_handle);
    });
}

WINPLAT_EXTERN_C WINPLAT_API NET_API_STATUS WINAPI NetUserGetInfo(LPCWSTR servername,
                                                                  LPCWSTR username, DWORD level,
                                                                  LPBYTE* bufptr) {
    if (bufptr == nullptr || username == nullptr) return ERROR_INVALID_PARAMETER;
    *bufptr = nullptr;
    // Level 3 is the full record that NetUserAdd and NetUserSetInfo accept; level 10 carries just
    // the name, the two comments and the full name.
    if (level != 3 && level != 10) return ERROR_INVALID_LEVEL;
    return OnServer(servername, [&](const Server& server) -> NET_API_STATUS {
        // The user is read once, before packing. PackRecord runs its fill function twice, first to
        // measure and then to write, and both runs must ask for the same amount of space, so the
        // strings have to come from this one copy.
        const auto user = machine::FindUser(server.realm, ToUtf8(username));
        if (!user) return NERR_UserNotFound;
        if (level == 10) {
            return PackRecord<USER_INFO_10>(bufptr, [&](Packer& p, USER_INFO_10& r) {
                r.usri10_name = p.str(user->name);
                r.usri10_comment = p.str(user->comment);
                r.usri10_usr_comment = p.str(user->usr_comment);
                r.usri10_full_name = p.str(user->full_name);
            });
        }
        return PackRecord<USER_INFO_3>(bufptr, [&](Packer& p, USER_INFO_3& r) {
            r.usri3_name = p.str(user->name);
            r.usri3_password = nullptr;  // never handed out
            // The clock may tick between the measuring and the writing run. That does no harm,
            // since the age is a fixed-size member and does not affect the space measured.
            r.usri3_password_age = PasswordAge(*user);
            r.usri3_priv = user->priv;
            r.usri3_home_dir = p.str(user->home_dir);
            r.usri3_comment = p.str(user->comment);
            r.usri3_flags = user->flags;
            r.usri3_script_path = p.str(user->script_path);
            r.usri3_auth_flags = 0;
            r.usri3_full_name = p.str(user->full_name);
            r.usri3_usr_comment = p.str(user->usr_comment);
            r.usri3_parms = p.str(std::u16string_view());
            r.usri3_workstations = p.str(user->workstations);
            r.usri3_last_logon = user->last_logon;
            r.usri3_last_logoff = user->last_logoff;
            r.usri3_acct_expires = user->acct_expires;
            r.usri3_max_storage = USER_MAXSTORAGE_UNLIMITED;
            r.usri3_units_per_week = UNITS_PER_WEEK;
            // Works on a copy so that the stored value stays as it is. Whatever its length, the
            // result is brought to 21 bytes, short values being filled up with zeros, because a
            // reader of the record will take 21 bytes to match the units_per_week given above.
            std::string hours = user->logon_hours;
            hours.resize(21, '\0');
            // The bytes have to go into the packer's block: `hours` is gone when the fill function
            // returns, while the record lives until the caller frees the buffer.
            r.usri3_logon_hours = static_cast<PBYTE>(p.bytes(hours.data(), hours.size()));
            r.usri3_bad_pw_count = user->bad_pw_count;
            r.usri3_num_logons = 0;
            // The text is \\*, which in this member means that any logon server may handle the
            // request.
            r.usri3_logon_server = p.str(std::u16string_view(u"\\\\*"));
            r.usri3_country_code = 0;
            r.usri3_code_page = 0;
            r.usri3_user_id = user->rid;
            r.usri3_primary_group_id = user->primary_group_id;
            r.usri3_profile = p.str(user->profile);
            r.usri3_home_dir_drive = p.str(user->home_dir_drive);
            r.usri3_password_expired = user->password_expired;
        });
    });
}

WINPLAT_EXTERN_C WINPLAT_API NET_API_STATUS WINAPI NetUserAdd(LPCWSTR servername, DWORD level,
                                                              LPBYTE buf, LPDWORD parm_err) {
    if (level != 3) return ERROR_INVALID_LEVEL;
    if (buf == nullptr) return ERROR_INVALID_PARAMETER;
    // The level is the caller's promise about the layout of buf, so it has to be checked before
    // this cast.
    const auto& ui = *reinterpret_cast<const USER_INFO_3*>(buf);
    // The checks from here to TakeStrings need no directory, so a malformed record is refused
    // before the server is even resolved. Their order decides which member parm_err names when
    // several are wrong.
    if (IsEmpty(ui.usri3_name) || TooLong(ui.usri3_name)) return RefuseMember(parm_err, USER_NAME_PARMNUM);
    if (TooLong(ui.usri3_password)) return RefuseMember(parm_err, USER_PASSWORD_PARMNUM);
    if (ui.usri3_priv != USER_PRIV_USER) return RefuseMember(parm_err, USER_PRIV_PARMNUM);
    // A new account has no memberships yet that could justify another primary group. A different
    // one can be chosen later through NetUserSetInfo, once the user belongs to that group.
    if (ui.usri3_primary_group_id != DOMAIN_GROUP_RID_USERS)
        return RefuseMember(parm_err, USER_PRIMARY_GROUP_PARMNUM);
    // The unit count matters only when there is a bitmap to read. With null hours it is ignored
    // and the new user keeps the default hours of machine::User.
    if (ui.usri3_logon_hours != nullptr && ui.usri3_units_per_week != UNITS_PER_WEEK)
        return RefuseMember(parm_err, USER_UNITS_PER_WEEK_PARMNUM);
    machine::User user;
    if (!NormaliseFlags(ui.usri3_flags, user.flags)) return RefuseMember(parm_err, USER_FLAGS_PARMNUM);
    DWORD parm = 0;
    if (!TakeStrings(ui, user, parm)) return RefuseMember(parm_err, parm);
    return OnServer(servername, [&](const Server& server) -> NET_API_STATUS {
        user.name = ToUtf8(ui.usri3_name);
        user.priv = USER_PRIV_USER;
        user.acct_expires = ui.usri3_acct_expires;
        user.primary_group_id = DOMAIN_GROUP_RID_USERS;
        user.password_expired = ui.usri3_password_expired != 0 ? 1 : 0;
        if (ui.usri3_logon_hours != nullptr) user.logon_hours = LogonHoursBytes(ui.usri3_logon_hours);
        // No password is a blank one, as NT takes a null password member.
        const SecretString password(ui.usri3_password != nullptr ? ui.usri3_password : u"");
        // Passing password.get() directly keeps the plain text inside SecretString, which wipes it
        // when the body ends.
        const machine::Status status = machine::AddUser(server.realm, user, password.get());
        // The directory has its own rules for names beyond the empty and length checks made above.
        // StatusOf yields just a status, so the member number has to be filled in here.
        if (status == machine::Status::invalid_name && parm_err != nullptr)
            *parm_err = USER_NAME_PARMNUM;
        return StatusOf(status, Subject::user);
    });
}

WINPLAT_EXTERN_C WINPLAT_API NET_API_STATUS WINAPI NetUserDel(LPCWSTR servername,
                                                              LPCWSTR username) {
    if (username == nullptr) return ERROR_INVALID_PARAMETER;
    return OnServer(servername, [&](const Server& server) -> NET_API_STATUS {
        return StatusOf(machine::DeleteUser(server.realm, ToUtf8(username)), Subject::user);
    });
}

// The record replaces the stored settings as a whole, so a caller who wants to change one member
// should fetch level 3 with NetUserGetInfo, alter it and send it back. The usri3_name member is
// not read: `username` selects the account, and this call does not rename it.
WINPLAT_EXTERN_C WINPLAT_API NET_API_STATUS WINAPI NetUserSetInfo(LPCWSTR servername,
                                                                  LPCWSTR username, DWORD level,
                                                                  LPBYTE buf, LPDWORD parm_err) {
    if (level != 3) return ERROR_INVALID_LEVEL;
    if (buf == nullptr || username == nullptr) return ERROR_INVALID_PARAMETER;
    const auto& ui = *reinterpret_cast<const USER_INFO_3*>(buf);
    if (TooLong(ui.usri3_password)) return RefuseMember(parm_err, USER_PASSWORD_PARMNUM);
    if (ui.usri3_logon_hours != nullptr && ui.usri3_units_per_week != UNITS_PER_WEEK)
        return RefuseMember(parm_err, USER_UNITS_PER_WEEK_PARMNUM);
    return OnServer(servername, [&](const Server& server) -> NET_API_STATUS {
        // Opened before the user is read, so that the checks on level and group membership and the
        // update itself belong to one transaction. Each early return below leaves without a
        // commit.
        machine::Transaction transaction;
        const auto current = machine::FindUser(server.realm, ToUtf8(username));
        if (!current) return NERR_UserNotFound;
        // The level follows from group membership; a change cannot set it.
        if (ui.usri3_priv != current->priv) return RefuseMember(parm_err, USER_PRIV_PARMNUM);
        // The users group and the present primary group are accepted without a lookup. Any other
        // must be a group the user is already in: moving from 513 to 1105 works only if
        // GroupsOfUser lists a group with rid 1105. When no group list comes back, `member` stays
        // false and the change is refused.
        if (ui.usri3_primary_group_id != DOMAIN_GROUP_RID_USERS &&
            ui.usri3_primary_group_id != current->primary_group_id) {
            bool member = false;
            if (const auto groups = machine::GroupsOfUser(server.realm, current->name)) {
                for (const auto& g : *groups) member = member || g.rid == ui.usri3_primary_group_id;
            }
            if (!member) return RefuseMember(parm_err, USER_PRIMARY_GROUP_PARMNUM);
        }
        // Starting from the stored user keeps everything the record does not carry or that is not
        // taken from it, such as the name.
        machine::User fields = *current;
        if (!NormaliseFlags(ui.usri3_flags, fields.flags)) return RefuseMember(parm_err, USER_FLAGS_PARMNUM);
        DWORD parm = 0;
        if (!TakeStrings(ui, fields, parm)) return RefuseMember(parm_err, parm);
        fields.acct_expires = ui.usri3_acct_expires;
        fields.primary_group_id = ui.usri3_primary_group_id;
        fields.password_expired = ui.usri3_password_expired != 0 ? 1 : 0;
        // Null hours keep the stored ones, unlike null strings, which TakeStrings clears.
        if (ui.usri3_logon_hours != nullptr)
            fields.logon_hours = LogonHoursBytes(ui.usri3_logon_hours);
        // A null password stays "none" here and reaches UpdateUser as an empty optional, while
        // NetUserAdd turns null into a blank password. The difference matters because
        // NetUserGetInfo returns null in this member, so a record read and sent back must not
        // blank the password.
        const SecretString password(ui.usri3_password);
        const machine::Status status =
            machine::UpdateUser(server.realm, current->name, fields, password.get());
        if (status == machine::Status::ok) transaction.commit();
        return StatusOf(status, Subject::user);
    });
}

WINPLAT_EXTERN_C WINPLAT_API NET_API_STATUS WINAPI NetUserGetGroups(LPCWSTR servername,
                                                                    LPCWSTR username, DWORD level,
                                                                    LPBYTE* bufptr,
                                                                    DWORD prefmaxlen,
                                                                    LPDWORD entriesread,
                                                                    LPDWORD totalentries) {
    if (username == nullptr) return ERROR_INVALID_PARAMETER;
    if (const NET_API_STATUS s = StartEnumeration(bufptr, entriesread, totalentries)) return s;
    if (level != 0) return ERROR_INVALID_LEVEL;
    return OnServer(servername, [&](const Server& server) -> NET_API_STATUS {
        // No result means there is no such user. A user without groups is a success with zero
        // entries and a null buffer.
        const auto groups = machine::GroupsOfUser(server.realm, ToUtf8(username));
        if (!groups) return NERR_UserNotFound;
        // There is no resume handle, so after ERROR_MORE_DATA the caller has to ask again with a
        // larger prefmaxlen; totalentries tells how many groups there are.
        return GroupNamesRound(*groups, &GROUP_USERS_INFO_0::grui0_name, prefmaxlen, bufptr,
                               entriesread, totalentries);
    });
}

WINPLAT_EXTERN_C WINPLAT_API NET_API_STATUS WINAPI NetUserGetLocalGroups(
    LPCWSTR servername, LPCWSTR username, DWORD level, DWORD flags, LPBYTE* bufptr,
    DWORD prefmaxlen, LPDWORD entriesread, LPDWORD totalentries) {
    if (username == nullptr) return ERROR_INVALID_PARAMETER;
    if (const NET_API_STATUS s = StartEnumeration(bufptr, entriesread, totalentries)) return s;
    if (level != 0) return ERROR_INVALID_LEVEL;
    if ((flags & ~LG_INCLUDE_INDIRECT) != 0) return ERROR_INVALID_PARAMETER;
    return OnServer(servername, [&](const Server& server) -> NET_API_STATUS {
        // The user is an account of the server's realm or, named "DOMAIN\user", of any domain.
        std::string sid;
        SID_NAME_USE use = SidTypeUnknown;
        // A name that resolves to something other than a user, such as a group, is reported as an
        // unknown user.
        if (!ResolveName(server, ToUtf8(username), sid, use) || use != SidTypeUser)
            return NERR_UserNotFound;
        // Local groups list their members by SID, so the search takes a set of SIDs: the user's
        // own, plus those of its global groups when indirect membership is wanted.
        std::vector<std::string> sids{sid};
        if ((flags & LG_INCLUDE_INDIRECT) != 0) {
            // Indirect membership runs through the user's global groups in its own realm.
            const auto account = machine::FindAccountBySid(sid);
            // The account's own realm is used for its groups, since it may differ from the realm
            // of the server whose local groups are searched.
            if (account) {
                if (const auto groups = machine::GroupsOfUser(account->realm, account->name)) {
                    for (const auto& g : *groups) sids.push_back(g.sid);
                }
            }
        }
        // If a user belongs to the global group Staff and Staff is a member of the local group
        // Editors, Editors is found only with LG_INCLUDE_INDIRECT, because only then is the SID of
        // Staff in the set.
        const std::vector<machine::Group> groups = machine::LocalGroupsWithMembers(server.realm, sids);
        return GroupNamesRound(groups, &LOCALGROUP_USERS_INFO_0::lgrui0_name, prefmaxlen, bufptr,
                               entriesread, totalentries);
    });
}

WINPLAT_EXTERN_C WINPLAT_API NET_API_STATUS WINAPI NetUserChangePassword(LPCWSTR domainname,
                                                                         LPCWSTR username,
                                                                         LPCWSTR oldpassword,
                                                                         LPCWSTR newpassword) {
    // The later code dereferences the optional inside SecretString, which is empty for null, so
    // null passwords must be stopped here. A blank password is passed as "".
    if (username == nullptr || oldpassword == nullptr || newpassword == nullptr)
        return ERROR_INVALID_PARAMETER;
    if (TooLong(newpassword)) return ERROR_INVALID_PARAMETER;
    // OnServer does not fit here because the first argument may name a domain, so the body runs
    // under Guarded and resolves the target itself.
    return Guarded([&]() -> NET_API_STATUS {
        // A domain name means that domain's accounts; anything else is a server.
        Server server;
        const std::string target = ToUtf8(domainname);
        const auto domain = target.starts_with("\\\\") || target.empty()
                                ? std::nullopt
                                : machine::FindDomain(target);
        if (domain) {
            // Only the realm is set for a domain; the other members of `server` stay empty and
            // must not be used below.
            server.realm = domain->id;
        } else if (const NET_API_STATUS s = ResolveServer(domainname, server)) {
            return s;
        }
        // The check of the old password and the storing of the new one share this transaction.
        machine::Transaction transaction;
        const auto user = machine::FindUser(server.realm, ToUtf8(username));
        if (!user) return NERR_UserNotFound;
        const SecretString old_value(oldpassword);
        // The old password is checked before the flag, so a wrong one gives ERROR_INVALID_PASSWORD
        // even for an account that may not change its password.
        if (!machine::CheckPassword(server.realm, user->name, *old_value.get()))
            return ERROR_INVALID_PASSWORD;
        if ((user->flags & UF_PASSWD_CANT_CHANGE) != 0) return ERROR_ACCESS_DENIED;
        machine::User fields = *user;
        // Choosing a new password fulfils a demand to change it at the next logon, so the mark is
        // cleared in the same update.
        fields.password_expired = 0;
        const SecretString new_value(newpassword);
        const machine::Status status =
            machine::UpdateUser(server.realm, user->name, fields, new_value.get());
        if (status == machine::Status::ok) transaction.commit();
        return StatusOf(status, Subject::user);
    });
}
