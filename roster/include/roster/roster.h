// Roster: the account directory for programs that speak 8-bit strings.
//
// Each export converts its ANSI (UTF-8) arguments to UTF-16, makes one network-management call
// (or a short series of them), converts what comes back and returns the call's status: 0 for
// success, else the system's or network-management error number. Nothing is shown and no state is
// kept, so any thread may call any export that takes no window; a list export must be called on
// the thread that owns the window it fills (see below).
//
// Strings: every string argument and string field is at most 255 bytes; a longer one, or a null
// pointer where a string is required, is refused with 87 (ERROR_INVALID_PARAMETER) before
// anything is asked, because a name cut short could name another account. Single string results
// go into caller buffers of 256 bytes, cut at a character boundary and always terminated. The
// library never hands out memory for the caller to free.
//
// Lists are delivered as window messages: each name is sent with LB_ADDSTRING to a list box
// (bListBox non-zero) or CB_ADDSTRING to a combo box (bListBox 0), appended to what the window
// already holds. A null window handle is refused with 87 like any null pointer. When a later
// round of a list fails, the names of earlier rounds stay. A window serves its messages only on
// the thread that created it: sent from any other thread, or to a window that is gone, a name
// cannot arrive, and the list ends with the window's error (1444 for another thread's window,
// 1400 for a handle that names no window) in place of success; names that did arrive stay. A
// name is cut to 255 bytes at a character boundary; GetLocalGroupMembers2 shortens the name so
// that its kind mark is always whole.
#pragma once

#include "win/types.h"

#define ROSTER_API WINPLAT_EXTERN_C __attribute__((visibility("default")))

// A user account as the caller sees it. For CreateUser and SetUserInfo the strings (null allowed),
// flags, acctExpires and logonHours (null allowed, else 21 bytes: one bit per hour of the week)
// are read. For GetUserInfo each string is null (not wanted) or a buffer of 256 bytes,
// logonHours a buffer of 21 bytes, and every number is written; the password buffer is never
// written, since no password is ever returned.
struct AnsiUserInfo {
    char* name;
    char* password;
    DWORD passwordAge;
    char* homeDir;
    char* comment;
    DWORD flags;
    char* scriptPath;
    char* fullName;
    char* userComment;
    char* workstations;
    DWORD lastLogon;
    DWORD lastLogoff;
    DWORD acctExpires;
    BYTE* logonHours;
    DWORD badPwCount;
    char* profile;
    char* homeDirDrive;
    DWORD passwordExpired;
};

// A group as the caller sees it. GetGroupInfo fills the buffers that are not null (256 bytes
// each); SetGroupInfo reads only the comment, which must not be null.
struct AnsiGroupInfo {
    char* name;
    char* comment;
};

// ---- Users and groups ----
ROSTER_API NET_API_STATUS WINAPI CreateUser(LPCSTR server, const AnsiUserInfo* info);
ROSTER_API NET_API_STATUS WINAPI DeleteUser(LPCSTR server, LPCSTR user);
ROSTER_API NET_API_STATUS WINAPI GetUserInfo(LPCSTR server, LPCSTR user, AnsiUserInfo* info);
// Changes the account named by `user`; the record's name is not a rename. The password is marked
// expired, the primary group set to 513 and the storage to unlimited on every call.
ROSTER_API NET_API_STATUS WINAPI SetUserInfo(LPCSTR server, LPCSTR user, const AnsiUserInfo* info);
ROSTER_API NET_API_STATUS WINAPI CreateGroup(BOOL bGlobal, LPCSTR server, LPCSTR group,
                                             LPCSTR comment);
ROSTER_API NET_API_STATUS WINAPI DeleteGroup(BOOL bGlobal, LPCSTR server, LPCSTR group);
ROSTER_API NET_API_STATUS WINAPI GroupAdjustUsers(BOOL bAdd, LPCSTR server, LPCSTR group,
                                                  LPCSTR user);
// member: "DOMAIN\name" or a bare name.
ROSTER_API NET_API_STATUS WINAPI LocalGroupAdjustMembers(BOOL bAdd, LPCSTR server, LPCSTR group,
                                                         LPCSTR member);
ROSTER_API NET_API_STATUS WINAPI GetGroupInfo(BOOL bGlobal, LPCSTR server, LPCSTR group,
                                              AnsiGroupInfo* info);
ROSTER_API NET_API_STATUS WINAPI SetGroupInfo(BOOL bGlobal, LPCSTR server, LPCSTR group,
                                              const AnsiGroupInfo* info);

// ---- Lists ----
ROSTER_API NET_API_STATUS WINAPI GetAllUsers(LPCSTR server, BOOL bListBox, HWND hwndList);
// The user's global groups (bGlobal non-zero) or its local groups, direct and indirect. When the
// groups do not fit into one round the status is 234 and nothing is added.
ROSTER_API NET_API_STATUS WINAPI GetUserGroups(BOOL bGlobal, LPCSTR server, LPCSTR user,
                                               BOOL bListBox, HWND hwndList);
ROSTER_API NET_API_STATUS WINAPI GetAllGroups(BOOL bGlobal, LPCSTR server, BOOL bListBox,
                                              HWND hwndList);
ROSTER_API NET_API_STATUS WINAPI GetGroupUsers(LPCSTR server, LPCSTR group, BOOL bListBox,
                                               HWND hwndList);
ROSTER_API NET_API_STATUS WINAPI GetLocalGroupMembers(LPCSTR server, LPCSTR group, BOOL bListBox,
                                                      HWND hwndList);
// Each member as "DOMAIN\name" followed by "\u" (user), "\g" (group) or "\x" (any other kind).
ROSTER_API NET_API_STATUS WINAPI GetLocalGroupMembers2(LPCSTR server, LPCSTR group, BOOL bListBox,
                                                       HWND hwndList);
ROSTER_API NET_API_STATUS WINAPI GetLocalGroupUsers(LPCSTR server, LPCSTR group, BOOL bListBox,
                                                    HWND hwndList);
// One name per logon at the workstation.
ROSTER_API NET_API_STATUS WINAPI GetUserLogons(LPCSTR server, BOOL bListBox, HWND hwndList);

// ---- Domains and shares ----
// *result points at a caller buffer of 256 bytes. On 0 it holds "\\" and the name of the
// domain's primary controller (domain "": the server's own domain); otherwise it is untouched.
ROSTER_API NET_API_STATUS WINAPI GetDomainServer(LPCSTR server, LPCSTR domain, LPSTR* result);
// On 0 the buffer holds the domain (or workgroup) of the computer, without backslashes.
ROSTER_API NET_API_STATUS WINAPI GetDomainName(LPCSTR server, LPSTR* result);
// Shares `path` on `server` as `share`. A UNC path "\\COMPUTER\SHARE\rest" is first turned into
// the local path of that share on that computer followed by the rest; when that share cannot be
// looked up, its status is returned and nothing is shared.
ROSTER_API NET_API_STATUS WINAPI CreateShare(LPCSTR server, LPCSTR path, LPCSTR share);
ROSTER_API NET_API_STATUS WINAPI DeleteShare(LPCSTR server, LPCSTR share);
