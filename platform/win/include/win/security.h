// Security: SIDs, access lists (ACLs), access entries (ACEs), security descriptors, the security of
// named objects (files, directories, printers) and the account lookups.
//
// Every structure has the standard NT binary layout, little-endian, because callers read ACE
// headers, masks and SIDs byte by byte. A SID, ACL or descriptor handed in is only read; one handed
// out by the layer (ConvertStringSidToSidA, ConvertSidToStringSidA, SetEntriesInAclA,
// GetNamedSecurityInfoA) is a LocalAlloc block that the caller owns and releases with LocalFree;
// AllocateAndInitializeSid's result goes to FreeSid. The owner, group and DACL pointers that
// GetNamedSecurityInfoA returns point into the descriptor it returns and go with it.
//
// Functions returning BOOL give FALSE on failure and set the thread's last error; those returning
// DWORD give the Win32 error number (0 = success) and leave the last error alone, as on NT.
//
// Files and directories keep their descriptor in the extended attribute "user.ntsd" as a
// self-relative descriptor (owner, group, DACL); an object without one has the descriptor it would
// have inherited at creation. Lookups with no system name resolve the well-known accounts, BUILTIN,
// the local computer's accounts and then every domain of the account directory; they are answered
// from a per-process cache that follows the directory's changes.
#pragma once

#include "win/types.h"

// ---- Constants of the binary layout ----
constexpr BYTE SID_REVISION = 1;
constexpr BYTE SID_MAX_SUB_AUTHORITIES = 15;
constexpr DWORD SECURITY_MAX_SID_SIZE = 68;

constexpr BYTE ACL_REVISION = 2;
constexpr BYTE ACL_REVISION_DS = 4;
constexpr DWORD MAXDWORD = 0xFFFFFFFF;

constexpr BYTE ACCESS_ALLOWED_ACE_TYPE = 0;
constexpr BYTE ACCESS_DENIED_ACE_TYPE = 1;
constexpr BYTE SYSTEM_AUDIT_ACE_TYPE = 2;
constexpr BYTE SYSTEM_ALARM_ACE_TYPE = 3;

constexpr BYTE OBJECT_INHERIT_ACE = 0x01;
constexpr BYTE CONTAINER_INHERIT_ACE = 0x02;
constexpr BYTE NO_PROPAGATE_INHERIT_ACE = 0x04;
constexpr BYTE INHERIT_ONLY_ACE = 0x08;
constexpr BYTE INHERITED_ACE = 0x10;
constexpr BYTE VALID_INHERIT_FLAGS = 0x1F;
constexpr BYTE SUCCESSFUL_ACCESS_ACE_FLAG = 0x40;
constexpr BYTE FAILED_ACCESS_ACE_FLAG = 0x80;

constexpr DWORD SECURITY_DESCRIPTOR_REVISION = 1;

using SECURITY_DESCRIPTOR_CONTROL = WORD;
constexpr WORD SE_OWNER_DEFAULTED = 0x0001;
constexpr WORD SE_GROUP_DEFAULTED = 0x0002;
constexpr WORD SE_DACL_PRESENT = 0x0004;
constexpr WORD SE_DACL_DEFAULTED = 0x0008;
constexpr WORD SE_SACL_PRESENT = 0x0010;
constexpr WORD SE_SACL_DEFAULTED = 0x0020;
constexpr WORD SE_DACL_AUTO_INHERIT_REQ = 0x0100;
constexpr WORD SE_SACL_AUTO_INHERIT_REQ = 0x0200;
constexpr WORD SE_DACL_AUTO_INHERITED = 0x0400;
constexpr WORD SE_SACL_AUTO_INHERITED = 0x0800;
constexpr WORD SE_DACL_PROTECTED = 0x1000;
constexpr WORD SE_SACL_PROTECTED = 0x2000;
constexpr WORD SE_RM_CONTROL_VALID = 0x4000;
constexpr WORD SE_SELF_RELATIVE = 0x8000;

constexpr SECURITY_INFORMATION OWNER_SECURITY_INFORMATION = 0x00000001;
constexpr SECURITY_INFORMATION GROUP_SECURITY_INFORMATION = 0x00000002;
constexpr SECURITY_INFORMATION DACL_SECURITY_INFORMATION = 0x00000004;
constexpr SECURITY_INFORMATION SACL_SECURITY_INFORMATION = 0x00000008;
constexpr SECURITY_INFORMATION UNPROTECTED_SACL_SECURITY_INFORMATION = 0x10000000;
constexpr SECURITY_INFORMATION UNPROTECTED_DACL_SECURITY_INFORMATION = 0x20000000;
constexpr SECURITY_INFORMATION PROTECTED_SACL_SECURITY_INFORMATION = 0x40000000;
constexpr SECURITY_INFORMATION PROTECTED_DACL_SECURITY_INFORMATION = 0x80000000;

// ---- Access masks ----
constexpr ACCESS_MASK DELETE = 0x00010000;
constexpr ACCESS_MASK READ_CONTROL = 0x00020000;
constexpr ACCESS_MASK WRITE_DAC = 0x00040000;
constexpr ACCESS_MASK WRITE_OWNER = 0x00080000;
constexpr ACCESS_MASK SYNCHRONIZE = 0x00100000;
constexpr ACCESS_MASK STANDARD_RIGHTS_REQUIRED = 0x000F0000;
constexpr ACCESS_MASK STANDARD_RIGHTS_ALL = 0x001F0000;
constexpr ACCESS_MASK ACCESS_SYSTEM_SECURITY = 0x01000000;
constexpr ACCESS_MASK MAXIMUM_ALLOWED = 0x02000000;
constexpr ACCESS_MASK GENERIC_ALL = 0x10000000;
constexpr ACCESS_MASK GENERIC_EXECUTE = 0x20000000;
constexpr ACCESS_MASK GENERIC_WRITE = 0x40000000;
constexpr ACCESS_MASK GENERIC_READ = 0x80000000;
constexpr ACCESS_MASK FILE_GENERIC_READ = 0x00120089;
constexpr ACCESS_MASK FILE_GENERIC_WRITE = 0x00120116;
constexpr ACCESS_MASK FILE_GENERIC_EXECUTE = 0x001200A0;
constexpr ACCESS_MASK FILE_ALL_ACCESS = 0x001F01FF;

// ---- SIDs ----
struct SID_IDENTIFIER_AUTHORITY {
    BYTE Value[6];  // big-endian, as NT stores it
};
using PSID_IDENTIFIER_AUTHORITY = SID_IDENTIFIER_AUTHORITY*;

struct SID {
    BYTE Revision;
    BYTE SubAuthorityCount;
    SID_IDENTIFIER_AUTHORITY IdentifierAuthority;
    DWORD SubAuthority[1];  // SubAuthorityCount entries follow
};
using PSID = void*;
using PISID = SID*;

#define SECURITY_NULL_SID_AUTHORITY \
    {                               \
        { 0, 0, 0, 0, 0, 0 }        \
    }
#define SECURITY_WORLD_SID_AUTHORITY \
    {                                \
        { 0, 0, 0, 0, 0, 1 }         \
    }
#define SECURITY_LOCAL_SID_AUTHORITY \
    {                                \
        { 0, 0, 0, 0, 0, 2 }         \
    }
#define SECURITY_CREATOR_SID_AUTHORITY \
    {                                  \
        { 0, 0, 0, 0, 0, 3 }           \
    }
#define SECURITY_NT_AUTHORITY \
    {                         \
        { 0, 0, 0, 0, 0, 5 }  \
    }

constexpr DWORD SECURITY_NULL_RID = 0;
constexpr DWORD SECURITY_WORLD_RID = 0;
constexpr DWORD SECURITY_LOCAL_RID = 0;
constexpr DWORD SECURITY_CREATOR_OWNER_RID = 0;
constexpr DWORD SECURITY_CREATOR_GROUP_RID = 1;
constexpr DWORD SECURITY_DIALUP_RID = 1;
constexpr DWORD SECURITY_NETWORK_RID = 2;
constexpr DWORD SECURITY_BATCH_RID = 3;
constexpr DWORD SECURITY_INTERACTIVE_RID = 4;
constexpr DWORD SECURITY_SERVICE_RID = 6;
constexpr DWORD SECURITY_ANONYMOUS_LOGON_RID = 7;
constexpr DWORD SECURITY_AUTHENTICATED_USER_RID = 11;
constexpr DWORD SECURITY_LOCAL_SYSTEM_RID = 18;
constexpr DWORD SECURITY_NT_NON_UNIQUE = 21;
constexpr DWORD SECURITY_BUILTIN_DOMAIN_RID = 32;

constexpr DWORD DOMAIN_USER_RID_ADMIN = 500;
constexpr DWORD DOMAIN_USER_RID_GUEST = 501;
constexpr DWORD DOMAIN_GROUP_RID_ADMINS = 512;
constexpr DWORD DOMAIN_GROUP_RID_USERS = 513;
constexpr DWORD DOMAIN_GROUP_RID_GUESTS = 514;
constexpr DWORD DOMAIN_ALIAS_RID_ADMINS = 544;
constexpr DWORD DOMAIN_ALIAS_RID_USERS = 545;
constexpr DWORD DOMAIN_ALIAS_RID_GUESTS = 546;
constexpr DWORD DOMAIN_ALIAS_RID_POWER_USERS = 547;
constexpr DWORD DOMAIN_ALIAS_RID_ACCOUNT_OPS = 548;
constexpr DWORD DOMAIN_ALIAS_RID_SYSTEM_OPS = 549;
constexpr DWORD DOMAIN_ALIAS_RID_PRINT_OPS = 550;
constexpr DWORD DOMAIN_ALIAS_RID_BACKUP_OPS = 551;
constexpr DWORD DOMAIN_ALIAS_RID_REPLICATOR = 552;

enum WELL_KNOWN_SID_TYPE {
    WinNullSid = 0,
    WinWorldSid = 1,
    WinLocalSid = 2,
    WinCreatorOwnerSid = 3,
    WinCreatorGroupSid = 4,
    WinNtAuthoritySid = 7,
    WinDialupSid = 8,
    WinNetworkSid = 9,
    WinBatchSid = 10,
    WinInteractiveSid = 11,
    WinServiceSid = 12,
    WinAnonymousSid = 13,
    WinAuthenticatedUserSid = 17,
    WinLocalSystemSid = 22,
    WinBuiltinDomainSid = 25,
    WinBuiltinAdministratorsSid = 26,
    WinBuiltinUsersSid = 27,
    WinBuiltinGuestsSid = 28,
    WinBuiltinPowerUsersSid = 29,
    WinBuiltinAccountOperatorsSid = 30,
    WinBuiltinSystemOperatorsSid = 31,
    WinBuiltinPrintOperatorsSid = 32,
    WinBuiltinBackupOperatorsSid = 33,
    WinBuiltinReplicatorSid = 34,
    WinAccountAdministratorSid = 38,
    WinAccountGuestSid = 39,
    WinAccountDomainAdminsSid = 41,
    WinAccountDomainUsersSid = 42,
    WinAccountDomainGuestsSid = 43,
};

enum SID_NAME_USE {
    SidTypeUser = 1,
    SidTypeGroup,
    SidTypeDomain,
    SidTypeAlias,
    SidTypeWellKnownGroup,
    SidTypeDeletedAccount,
    SidTypeInvalid,
    SidTypeUnknown,
    SidTypeComputer,
};
using PSID_NAME_USE = SID_NAME_USE*;

// ---- ACLs and ACEs ----
struct ACL {
    BYTE AclRevision;
    BYTE Sbz1;
    WORD AclSize;  // bytes of the whole buffer, used and free
    WORD AceCount;
    WORD Sbz2;
};
using PACL = ACL*;

struct ACE_HEADER {
    BYTE AceType;
    BYTE AceFlags;
    WORD AceSize;  // the whole ACE, header included
};
using PACE_HEADER = ACE_HEADER*;

struct ACCESS_ALLOWED_ACE {
    ACE_HEADER Header;
    ACCESS_MASK Mask;
    DWORD SidStart;  // the SID begins here
};
using PACCESS_ALLOWED_ACE = ACCESS_ALLOWED_ACE*;

struct ACCESS_DENIED_ACE {
    ACE_HEADER Header;
    ACCESS_MASK Mask;
    DWORD SidStart;
};
using PACCESS_DENIED_ACE = ACCESS_DENIED_ACE*;

enum ACL_INFORMATION_CLASS {
    AclRevisionInformation = 1,
    AclSizeInformation = 2,
};

struct ACL_REVISION_INFORMATION {
    DWORD AclRevision;
};

struct ACL_SIZE_INFORMATION {
    DWORD AceCount;
    DWORD AclBytesInUse;
    DWORD AclBytesFree;
};

// ---- Security descriptors ----
// The absolute form holds pointers; the self-relative form (SE_SELF_RELATIVE) holds offsets from
// its own start, 0 for an absent part. Stored and returned descriptors are self-relative.
struct SECURITY_DESCRIPTOR {
    BYTE Revision;
    BYTE Sbz1;
    SECURITY_DESCRIPTOR_CONTROL Control;
    PSID Owner;
    PSID Group;
    PACL Sacl;
    PACL Dacl;
};
struct SECURITY_DESCRIPTOR_RELATIVE {
    BYTE Revision;
    BYTE Sbz1;
    SECURITY_DESCRIPTOR_CONTROL Control;
    DWORD Owner;
    DWORD Group;
    DWORD Sacl;
    DWORD Dacl;
};
using PSECURITY_DESCRIPTOR = void*;
using PISECURITY_DESCRIPTOR = SECURITY_DESCRIPTOR*;
constexpr DWORD SECURITY_DESCRIPTOR_MIN_LENGTH = sizeof(SECURITY_DESCRIPTOR);

// ---- Explicit access entries ----
enum ACCESS_MODE {
    NOT_USED_ACCESS = 0,
    GRANT_ACCESS,
    SET_ACCESS,
    DENY_ACCESS,
    REVOKE_ACCESS,
    SET_AUDIT_SUCCESS,
    SET_AUDIT_FAILURE,
};

enum MULTIPLE_TRUSTEE_OPERATION {
    NO_MULTIPLE_TRUSTEE,
    TRUSTEE_IS_IMPERSONATE,
};

enum TRUSTEE_FORM {
    TRUSTEE_IS_SID,
    TRUSTEE_IS_NAME,
    TRUSTEE_BAD_FORM,
    TRUSTEE_IS_OBJECTS_AND_SID,
    TRUSTEE_IS_OBJECTS_AND_NAME,
};

enum TRUSTEE_TYPE {
    TRUSTEE_IS_UNKNOWN,
    TRUSTEE_IS_USER,
    TRUSTEE_IS_GROUP,
    TRUSTEE_IS_DOMAIN,
    TRUSTEE_IS_ALIAS,
    TRUSTEE_IS_WELL_KNOWN_GROUP,
    TRUSTEE_IS_DELETED,
    TRUSTEE_IS_INVALID,
    TRUSTEE_IS_COMPUTER,
};

struct TRUSTEE_A {
    TRUSTEE_A* pMultipleTrustee;
    MULTIPLE_TRUSTEE_OPERATION MultipleTrusteeOperation;
    TRUSTEE_FORM TrusteeForm;
    TRUSTEE_TYPE TrusteeType;
    LPSTR ptstrName;  // the name, or for TRUSTEE_IS_SID the SID's address
};
using PTRUSTEE_A = TRUSTEE_A*;

struct EXPLICIT_ACCESS_A {
    DWORD grfAccessPermissions;
    ACCESS_MODE grfAccessMode;
    DWORD grfInheritance;
    TRUSTEE_A Trustee;
};
using PEXPLICIT_ACCESS_A = EXPLICIT_ACCESS_A*;

constexpr DWORD NO_INHERITANCE = 0x0;
constexpr DWORD SUB_OBJECTS_ONLY_INHERIT = 0x1;
constexpr DWORD SUB_CONTAINERS_ONLY_INHERIT = 0x2;
constexpr DWORD SUB_CONTAINERS_AND_OBJECTS_INHERIT = 0x3;
constexpr DWORD INHERIT_NO_PROPAGATE = 0x4;
constexpr DWORD INHERIT_ONLY = 0x8;

enum SE_OBJECT_TYPE {
    SE_UNKNOWN_OBJECT_TYPE = 0,
    SE_FILE_OBJECT,
    SE_SERVICE,
    SE_PRINTER,
    SE_REGISTRY_KEY,
    SE_LMSHARE,
    SE_KERNEL_OBJECT,
    SE_WINDOW_OBJECT,
};

// ---- SIDs ----
WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI IsValidSid(PSID sid);
WINPLAT_EXTERN_C WINPLAT_API DWORD WINAPI GetLengthSid(PSID sid);
// FALSE with last error 0 when both are valid and differ.
WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI EqualSid(PSID sid1, PSID sid2);
WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI CopySid(DWORD destination_length, PSID destination,
                                                 PSID source);
// Up to 8 sub-authorities; the SID is released with FreeSid.
WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI AllocateAndInitializeSid(
    PSID_IDENTIFIER_AUTHORITY authority, BYTE sub_authority_count, DWORD sub0, DWORD sub1,
    DWORD sub2, DWORD sub3, DWORD sub4, DWORD sub5, DWORD sub6, DWORD sub7, PSID* sid);
// Returns NULL.
WINPLAT_EXTERN_C WINPLAT_API PVOID WINAPI FreeSid(PSID sid);
// The account-domain kinds (WinAccount...) need the domain's SID; *sid_size receives the size
// needed when it is too small (ERROR_INSUFFICIENT_BUFFER).
WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI CreateWellKnownSid(WELL_KNOWN_SID_TYPE type,
                                                            PSID domain_sid, PSID sid,
                                                            DWORD* sid_size);
WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI ConvertSidToStringSidA(PSID sid, LPSTR* string_sid);
// Accepts "S-1-..." and the two-letter aliases of the well-known and BUILTIN SIDs ("WD", "BA").
WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI ConvertStringSidToSidA(LPCSTR string_sid, PSID* sid);

// ---- ACLs and ACEs ----
WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI InitializeAcl(PACL acl, DWORD acl_length,
                                                       DWORD acl_revision);
WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI IsValidAcl(PACL acl);
WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI GetAclInformation(PACL acl, LPVOID information,
                                                           DWORD information_length,
                                                           ACL_INFORMATION_CLASS information_class);
// *ace points into the ACL.
WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI GetAce(PACL acl, DWORD ace_index, LPVOID* ace);
// Inserts the ACEs of the list before index `starting_ace_index`; MAXDWORD or any index past the
// end appends. ERROR_INSUFFICIENT_BUFFER when they do not fit in AclSize.
WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI AddAce(PACL acl, DWORD ace_revision,
                                                DWORD starting_ace_index, LPVOID ace_list,
                                                DWORD ace_list_length);
WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI DeleteAce(PACL acl, DWORD ace_index);
// These append at the end of the list; ERROR_ALLOTTED_SPACE_EXCEEDED when the ACE does not fit.
WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI AddAccessAllowedAce(PACL acl, DWORD ace_revision,
                                                             DWORD access_mask, PSID sid);
WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI AddAccessAllowedAceEx(PACL acl, DWORD ace_revision,
                                                               DWORD ace_flags, DWORD access_mask,
                                                               PSID sid);
WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI AddAccessDeniedAce(PACL acl, DWORD ace_revision,
                                                            DWORD access_mask, PSID sid);
WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI AddAccessDeniedAceEx(PACL acl, DWORD ace_revision,
                                                              DWORD ace_flags, DWORD access_mask,
                                                              PSID sid);

// ---- Explicit access entries ----
WINPLAT_EXTERN_C WINPLAT_API void WINAPI
BuildExplicitAccessWithNameA(PEXPLICIT_ACCESS_A explicit_access, LPSTR trustee_name,
                             DWORD access_permissions, ACCESS_MODE access_mode, DWORD inheritance);
WINPLAT_EXTERN_C WINPLAT_API void WINAPI BuildTrusteeWithSidA(PTRUSTEE_A trustee, PSID sid);
// Applies the entries in order to a copy of `old_acl` (NULL: an empty list) and returns the result
// in *new_acl (LocalFree). Only explicit ACEs (without INHERITED_ACE) of the trustee are touched:
//   SET_ACCESS     drops the trustee's allow and deny ACEs, then adds an allow ACE;
//   GRANT_ACCESS   ORs the rights into the trustee's allow ACE of the same inheritance, else adds
//   one; DENY_ACCESS    puts a deny ACE in front of every other ACE (joining the rights of the
//                  trustee's deny ACE of the same inheritance, which it replaces);
//   REVOKE_ACCESS  drops the trustee's allow and deny ACEs.
// New allow ACEs go behind the explicit ACEs and before inherited ones. A name that does not
// resolve is ERROR_NONE_MAPPED; nothing is returned on failure.
WINPLAT_EXTERN_C WINPLAT_API DWORD WINAPI SetEntriesInAclA(ULONG count, PEXPLICIT_ACCESS_A entries,
                                                           PACL old_acl, PACL* new_acl);

// ---- Security descriptors ----
WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR sd,
                                                                      DWORD revision);
WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI IsValidSecurityDescriptor(PSECURITY_DESCRIPTOR sd);
// Absolute descriptors: the sum of the parts; self-relative: the bytes it occupies.
WINPLAT_EXTERN_C WINPLAT_API DWORD WINAPI GetSecurityDescriptorLength(PSECURITY_DESCRIPTOR sd);
WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI GetSecurityDescriptorControl(
    PSECURITY_DESCRIPTOR sd, SECURITY_DESCRIPTOR_CONTROL* control, LPDWORD revision);
WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR sd,
                                                                   LPBOOL dacl_present, PACL* dacl,
                                                                   LPBOOL dacl_defaulted);
WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI GetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR sd,
                                                                    PSID* owner,
                                                                    LPBOOL owner_defaulted);
WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI GetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR sd,
                                                                    PSID* group,
                                                                    LPBOOL group_defaulted);
// The setters work on absolute descriptors and keep the caller's pointers (nothing is copied).
WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR sd,
                                                                   BOOL dacl_present, PACL dacl,
                                                                   BOOL dacl_defaulted);
WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI SetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR sd,
                                                                    PSID owner,
                                                                    BOOL owner_defaulted);
WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI SetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR sd,
                                                                    PSID group,
                                                                    BOOL group_defaulted);
// Lays the parts out as NT does (SACL, DACL, owner, group). *buffer_length receives the size
// needed when it is too small (ERROR_INSUFFICIENT_BUFFER).
WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI MakeSelfRelativeSD(PSECURITY_DESCRIPTOR absolute_sd,
                                                            PSECURITY_DESCRIPTOR self_relative_sd,
                                                            LPDWORD buffer_length);

// ---- Named objects ----
// SE_FILE_OBJECT takes an NT path ("C:\dir\file"); SE_PRINTER a printer of the local computer.
// The result is one self-relative descriptor holding the parts asked for (owner, group, DACL; a
// SACL is not kept and comes back NULL). Errors: 2/3 missing path, 5 access denied, 1338 damaged
// stored descriptor, 1801 unknown printer, 87 bad arguments.
WINPLAT_EXTERN_C WINPLAT_API DWORD WINAPI GetNamedSecurityInfoA(
    LPCSTR object_name, SE_OBJECT_TYPE object_type, SECURITY_INFORMATION security_info, PSID* owner,
    PSID* group, PACL* dacl, PACL* sacl, PSECURITY_DESCRIPTOR* security_descriptor);
// Replaces the parts named by `security_info` and writes the whole descriptor at once. A NULL DACL
// with DACL_SECURITY_INFORMATION means "no access list" (everyone, full control), as on NT.
// Errors as above, plus 1344 when the file system cannot hold the descriptor and 50 for a folder
// that cannot keep one. A file or directory whose own stored descriptor already is, byte for
// byte, the one the call would store is left untouched (success, nothing written).
WINPLAT_EXTERN_C WINPLAT_API DWORD WINAPI SetNamedSecurityInfoA(LPSTR object_name,
                                                                SE_OBJECT_TYPE object_type,
                                                                SECURITY_INFORMATION security_info,
                                                                PSID owner, PSID group, PACL dacl,
                                                                PACL sacl);

// ---- Account lookups ----
// The system name is NULL, "" or the local computer's name. Sizes are in bytes for the SID and in
// characters for names; when a buffer is too small the call fails with ERROR_INSUFFICIENT_BUFFER
// and every size receives what is needed (terminator included); on success the name sizes receive
// the characters written (terminator excluded). An unknown account or SID is ERROR_NONE_MAPPED.
WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI LookupAccountNameA(LPCSTR system_name, LPCSTR account_name,
                                                            PSID sid, LPDWORD sid_size,
                                                            LPSTR referenced_domain,
                                                            LPDWORD referenced_domain_size,
                                                            PSID_NAME_USE use);
WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI LookupAccountSidA(LPCSTR system_name, PSID sid, LPSTR name,
                                                           LPDWORD name_size,
                                                           LPSTR referenced_domain,
                                                           LPDWORD referenced_domain_size,
                                                           PSID_NAME_USE use);
