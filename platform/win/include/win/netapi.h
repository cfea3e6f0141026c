// Network management over the account directory: users, global groups, local groups and their
// members, domain controllers, workstations and shares.
//
// Every function takes a server: NULL or "" for the local computer, or "\\NAME" (also "NAME")
// for a computer of the directory; a name that the directory does not know is 2351
// (NERR_InvalidComputer). A domain controller serves its domain's accounts, any other computer
// its own; global groups exist only on domain controllers. Names compare without regard to case.
//
// Results are the NT status values. Functions that return data allocate one buffer holding the
// records and their strings; on success (and on ERROR_MORE_DATA) *bufptr owns it and the caller
// gives it to NetApiBufferFree; on any other status *bufptr is NULL. Enumerations honour the
// preferred size: a round returns the entries that fit (at least one) and 234 (ERROR_MORE_DATA)
// while more remain; passing the resume handle back continues after the last entry returned.
// Users, groups and global-group members come by name, local-group members in the order they
// were added, logons in the order they began. A round that starts an enumeration (resume handle
// 0) reads the list whole; later rounds page through that copy while the directory is unchanged,
// so a long enumeration costs one read of the directory.
//
// Passwords are kept only as salted, iterated hashes; no call returns them and nothing logs them.
// NetUserChangePassword is the way to check one: it fails with 86 (ERROR_INVALID_PASSWORD) when
// the old password does not match, and changes nothing then.
#pragma once

#include "win/security.h"
#include "win/types.h"

// ---- Status values ----
constexpr NET_API_STATUS NERR_Success = 0;
constexpr NET_API_STATUS NERR_UnknownDevDir = 2116;
constexpr NET_API_STATUS NERR_DuplicateShare = 2118;
constexpr NET_API_STATUS NERR_BufTooSmall = 2123;
constexpr NET_API_STATUS NERR_BadUsername = 2202;
constexpr NET_API_STATUS NERR_GroupNotFound = 2220;
constexpr NET_API_STATUS NERR_UserNotFound = 2221;
constexpr NET_API_STATUS NERR_GroupExists = 2223;
constexpr NET_API_STATUS NERR_UserExists = 2224;
constexpr NET_API_STATUS NERR_NotPrimary = 2226;
constexpr NET_API_STATUS NERR_SpeGroupOp = 2234;
constexpr NET_API_STATUS NERR_UserInGroup = 2236;
constexpr NET_API_STATUS NERR_UserNotInGroup = 2237;
constexpr NET_API_STATUS NERR_NetNameNotFound = 2310;
constexpr NET_API_STATUS NERR_InvalidComputer = 2351;
constexpr NET_API_STATUS NERR_DCNotFound = 2453;
constexpr DWORD ERROR_INVALID_ACCOUNT_NAME = 1315;
constexpr DWORD ERROR_INTERNAL_DB_CORRUPTION = 1358;
constexpr DWORD ERROR_INTERNAL_ERROR = 1359;
constexpr DWORD ERROR_SPECIAL_ACCOUNT = 1371;
constexpr DWORD ERROR_ALIAS_EXISTS = 1379;
constexpr DWORD ERROR_NO_SUCH_MEMBER = 1387;
constexpr DWORD ERROR_INVALID_MEMBER = 1388;

// ---- Constants ----
constexpr DWORD MAX_PREFERRED_LENGTH = 0xFFFFFFFF;
constexpr DWORD FILTER_NORMAL_ACCOUNT = 0x0002;
constexpr DWORD LG_INCLUDE_INDIRECT = 0x0001;
constexpr DWORD USER_PRIV_GUEST = 0;
constexpr DWORD USER_PRIV_USER = 1;
constexpr DWORD USER_PRIV_ADMIN = 2;
constexpr DWORD USER_MAXSTORAGE_UNLIMITED = 0xFFFFFFFF;
constexpr DWORD TIMEQ_FOREVER = 0xFFFFFFFF;
constexpr DWORD UNITS_PER_WEEK = 168;
constexpr DWORD UF_SCRIPT = 0x0001;
constexpr DWORD UF_ACCOUNTDISABLE = 0x0002;
constexpr DWORD UF_PASSWD_NOTREQD = 0x0020;
constexpr DWORD UF_PASSWD_CANT_CHANGE = 0x0040;
constexpr DWORD UF_NORMAL_ACCOUNT = 0x0200;
constexpr DWORD UF_DONT_EXPIRE_PASSWD = 0x10000;
constexpr DWORD STYPE_DISKTREE = 0;
constexpr DWORD SHI_USES_UNLIMITED = 0xFFFFFFFF;
constexpr DWORD PLATFORM_ID_NT = 500;
// parm_err values naming the member that was refused.
constexpr DWORD PARM_ERROR_NONE = 0;
constexpr DWORD USER_NAME_PARMNUM = 1;
constexpr DWORD USER_PASSWORD_PARMNUM = 3;
constexpr DWORD USER_PRIV_PARMNUM = 5;
constexpr DWORD USER_FLAGS_PARMNUM = 8;
constexpr DWORD USER_UNITS_PER_WEEK_PARMNUM = 18;
constexpr DWORD USER_PRIMARY_GROUP_PARMNUM = 51;
constexpr DWORD GROUP_NAME_PARMNUM = 1;
constexpr DWORD GROUP_COMMENT_PARMNUM = 2;
constexpr DWORD LOCALGROUP_NAME_PARMNUM = 1;
constexpr DWORD LOCALGROUP_COMMENT_PARMNUM = 2;
constexpr DWORD SHARE_NETNAME_PARMNUM = 1;
constexpr DWORD SHARE_TYPE_PARMNUM = 3;
constexpr DWORD SHARE_PATH_PARMNUM = 9;

// ---- Records ----
struct USER_INFO_0 {
    LPWSTR usri0_name;
};
struct USER_INFO_3 {
    LPWSTR usri3_name;
    LPWSTR usri3_password;
    DWORD usri3_password_age;
    DWORD usri3_priv;
    LPWSTR usri3_home_dir;
    LPWSTR usri3_comment;
    DWORD usri3_flags;
    LPWSTR usri3_script_path;
    DWORD usri3_auth_flags;
    LPWSTR usri3_full_name;
    LPWSTR usri3_usr_comment;
    LPWSTR usri3_parms;
    LPWSTR usri3_workstations;
    DWORD usri3_last_logon;
    DWORD usri3_last_logoff;
    DWORD usri3_acct_expires;
    DWORD usri3_max_storage;
    DWORD usri3_units_per_week;
    PBYTE usri3_logon_hours;
    DWORD usri3_bad_pw_count;
    DWORD usri3_num_logons;
    LPWSTR usri3_logon_server;
    DWORD usri3_country_code;
    DWORD usri3_code_page;
    DWORD usri3_user_id;
    DWORD usri3_primary_group_id;
    LPWSTR usri3_profile;
    LPWSTR usri3_home_dir_drive;
    DWORD usri3_password_expired;
};
struct USER_INFO_10 {
    LPWSTR usri10_name;
    LPWSTR usri10_comment;
    LPWSTR usri10_usr_comment;
    LPWSTR usri10_full_name;
};
struct GROUP_INFO_0 {
    LPWSTR grpi0_name;
};
struct GROUP_INFO_1 {
    LPWSTR grpi1_name;
    LPWSTR grpi1_comment;
};
struct GROUP_USERS_INFO_0 {
    LPWSTR grui0_name;
};
struct LOCALGROUP_INFO_0 {
    LPWSTR lgrpi0_name;
};
struct LOCALGROUP_INFO_1 {
    LPWSTR lgrpi1_name;
    LPWSTR lgrpi1_comment;
};
struct LOCALGROUP_USERS_INFO_0 {
    LPWSTR lgrui0_name;
};
struct LOCALGROUP_MEMBERS_INFO_1 {
    PSID lgrmi1_sid;
    SID_NAME_USE lgrmi1_sidusage;
    LPWSTR lgrmi1_name;
};
struct LOCALGROUP_MEMBERS_INFO_2 {
    PSID lgrmi2_sid;
    SID_NAME_USE lgrmi2_sidusage;
    LPWSTR lgrmi2_domainandname;
};
struct LOCALGROUP_MEMBERS_INFO_3 {
    LPWSTR lgrmi3_domainandname;
};
struct WKSTA_INFO_100 {
    DWORD wki100_platform_id;
    LPWSTR wki100_computername;
    LPWSTR wki100_langroup;
    DWORD wki100_ver_major;
    DWORD wki100_ver_minor;
};
struct WKSTA_USER_INFO_0 {
    LPWSTR wkui0_username;
};
struct SHARE_INFO_2 {
    LPWSTR shi2_netname;
    DWORD shi2_type;
    LPWSTR shi2_remark;
    DWORD shi2_permissions;
    DWORD shi2_max_uses;
    DWORD shi2_current_uses;
    LPWSTR shi2_path;
    LPWSTR shi2_passwd;
};

#define NETAPI_FN WINPLAT_EXTERN_C WINPLAT_API NET_API_STATUS WINAPI

NETAPI_FN NetApiBufferFree(LPVOID buffer);

// ---- Users ----
// Level 0. filter 0 or FILTER_NORMAL_ACCOUNT (the directory holds normal accounts only).
NETAPI_FN NetUserEnum(LPCWSTR servername, DWORD level, DWORD filter, LPBYTE* bufptr,
                      DWORD prefmaxlen, LPDWORD entriesread, LPDWORD totalentries,
                      LPDWORD resume_handle);
// Levels 3 and 10. The password member is always NULL.
NETAPI_FN NetUserGetInfo(LPCWSTR servername, LPCWSTR username, DWORD level, LPBYTE* bufptr);
// Level 3. usri3_priv must be USER_PRIV_USER, usri3_primary_group_id 513, and
// usri3_units_per_week 168 when logon hours are given; a NULL password is an empty one.
NETAPI_FN NetUserAdd(LPCWSTR servername, DWORD level, LPBYTE buf, LPDWORD parm_err);
NETAPI_FN NetUserDel(LPCWSTR servername, LPCWSTR username);
// Level 3. The name member is ignored; a NULL password or logon-hours map keeps the old one;
// usri3_priv must equal the account's current level. The account is written whole or not at all.
NETAPI_FN NetUserSetInfo(LPCWSTR servername, LPCWSTR username, DWORD level, LPBYTE buf,
                         LPDWORD parm_err);
// Level 0: the global groups of the user on a domain controller (none elsewhere).
NETAPI_FN NetUserGetGroups(LPCWSTR servername, LPCWSTR username, DWORD level, LPBYTE* bufptr,
                           DWORD prefmaxlen, LPDWORD entriesread, LPDWORD totalentries);
// Level 0: the local groups of the server that hold the user, with LG_INCLUDE_INDIRECT also
// those that hold one of the user's global groups.
NETAPI_FN NetUserGetLocalGroups(LPCWSTR servername, LPCWSTR username, DWORD level, DWORD flags,
                                LPBYTE* bufptr, DWORD prefmaxlen, LPDWORD entriesread,
                                LPDWORD totalentries);
// The old password must match (86 otherwise); domainname is a server as above or a domain name.
NETAPI_FN NetUserChangePassword(LPCWSTR domainname, LPCWSTR username, LPCWSTR oldpassword,
                                LPCWSTR newpassword);

// ---- Global groups (domain controllers only) ----
NETAPI_FN NetGroupEnum(LPCWSTR servername, DWORD level, LPBYTE* bufptr, DWORD prefmaxlen,
                       LPDWORD entriesread, LPDWORD totalentries, PDWORD_PTR resume_handle);
NETAPI_FN NetGroupAdd(LPCWSTR servername, DWORD level, LPBYTE buf, LPDWORD parm_err);
NETAPI_FN NetGroupDel(LPCWSTR servername, LPCWSTR groupname);
NETAPI_FN NetGroupGetInfo(LPCWSTR servername, LPCWSTR groupname, DWORD level, LPBYTE* bufptr);
// Level 1: the comment changes; the name member is ignored.
NETAPI_FN NetGroupSetInfo(LPCWSTR servername, LPCWSTR groupname, DWORD level, LPBYTE buf,
                          LPDWORD parm_err);
NETAPI_FN NetGroupAddUser(LPCWSTR servername, LPCWSTR groupname, LPCWSTR username);
NETAPI_FN NetGroupDelUser(LPCWSTR servername, LPCWSTR groupname, LPCWSTR username);
NETAPI_FN NetGroupGetUsers(LPCWSTR servername, LPCWSTR groupname, DWORD level, LPBYTE* bufptr,
                           DWORD prefmaxlen, LPDWORD entriesread, LPDWORD totalentries,
                           PDWORD_PTR resume_handle);

// ---- Local groups ----
NETAPI_FN NetLocalGroupEnum(LPCWSTR servername, DWORD level, LPBYTE* bufptr, DWORD prefmaxlen,
                            LPDWORD entriesread, LPDWORD totalentries,
                            PDWORD_PTR resume_handle);
NETAPI_FN NetLocalGroupAdd(LPCWSTR servername, DWORD level, LPBYTE buf, LPDWORD parm_err);
NETAPI_FN NetLocalGroupDel(LPCWSTR servername, LPCWSTR groupname);
NETAPI_FN NetLocalGroupGetInfo(LPCWSTR servername, LPCWSTR groupname, DWORD level,
                               LPBYTE* bufptr);
NETAPI_FN NetLocalGroupSetInfo(LPCWSTR servername, LPCWSTR groupname, DWORD level, LPBYTE buf,
                               LPDWORD parm_err);
// Level 3: members named "DOMAIN\name" (or a bare name, looked up as LookupAccountName does).
// All of them are added (removed) or none.
NETAPI_FN NetLocalGroupAddMembers(LPCWSTR servername, LPCWSTR groupname, DWORD level,
                                  LPBYTE buf, DWORD totalentries);
NETAPI_FN NetLocalGroupDelMembers(LPCWSTR servername, LPCWSTR groupname, DWORD level,
                                  LPBYTE buf, DWORD totalentries);
// Levels 1 and 2.
NETAPI_FN NetLocalGroupGetMembers(LPCWSTR servername, LPCWSTR localgroupname, DWORD level,
                                  LPBYTE* bufptr, DWORD prefmaxlen, LPDWORD entriesread,
                                  LPDWORD totalentries, PDWORD_PTR resumehandle);

// ---- Domain controllers and workstations ----
// The primary controller of `domainname` (NULL or "": the server's own domain) as "\\NAME";
// 2453 (NERR_DCNotFound) when there is none.
NETAPI_FN NetGetDCName(LPCWSTR servername, LPCWSTR domainname, LPBYTE* bufptr);
// Level 100: langroup is the computer's domain, or its workgroup when it is in none.
NETAPI_FN NetWkstaGetInfo(LPCWSTR servername, DWORD level, LPBYTE* bufptr);
// Level 0: one record per logon of a user at the computer.
NETAPI_FN NetWkstaUserEnum(LPCWSTR servername, DWORD level, LPBYTE* bufptr, DWORD prefmaxlen,
                           LPDWORD entriesread, LPDWORD totalentries, LPDWORD resumehandle);

// ---- Shares ----
// Level 2, disk shares. On the local computer the path must name an existing directory
// (2116 NERR_UnknownDevDir otherwise).
NETAPI_FN NetShareAdd(LPCWSTR servername, DWORD level, LPBYTE buf, LPDWORD parm_err);
NETAPI_FN NetShareDel(LPCWSTR servername, LPCWSTR netname, DWORD reserved);
NETAPI_FN NetShareGetInfo(LPCWSTR servername, LPCWSTR netname, DWORD level, LPBYTE* bufptr);

#undef NETAPI_FN
