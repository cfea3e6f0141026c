// Files, drives and volumes on NT paths ("C:\dir\file", "C:/dir", "\\SERVER\share\x"), mapped to
// Linux folders through the drive table as win/nt_path.h describes.
//
// Attributes are made from the Linux object: DIRECTORY; HIDDEN for a name starting with ".";
// READONLY when the mode has no write bit; ARCHIVE on regular files; never SYSTEM (an object
// with none of these is NORMAL). A symbolic link is reported as what it points to, with
// REPARSE_POINT added, as NT marks a link: a caller that must not act through links can tell them.
//
// Listings (FindFirstFileA/FindNextFileA) give "." and ".." first (except at a drive or share
// root, which has neither on NTFS), then the entries in case-insensitive order, leaving out names
// NT cannot carry (win/nt_path.h IsNtName). A directory walk never follows a link to a directory: a
// symbolic link that points to a directory is left out of listings (the link stays reachable by
// its own path, where it reads as the directory it points to), and so is a link that points
// nowhere. A walk that descends into what it lists therefore never leaves the tree and never
// loops. The find handle owns a snapshot of the listing taken at FindFirstFileA and is released
// with FindClose. FindFirstFileExA with FIND_FIRST_EX_EVERY_LINK lists every link instead, as NT
// lists them, for a caller that must account for each one without following it.
//
// Drives: GetLogicalDrives and GetLogicalDriveStringsA ("c:\" entries, lower case) list the
// mapped letters; the kind and the volume facts come from the Linux file system of the mapped
// folder. GetVolumeInformationA names the file system "NTFS" when the volume can keep security
// descriptors (the extended attribute user.ntsd can be read and written there; tested once per
// mounted file system and process), else "FAT" for vfat/msdos, else the Linux type in capitals.
//
// Failure: the NT result (FALSE, INVALID_HANDLE_VALUE, INVALID_FILE_ATTRIBUTES, 0) and the
// thread's last error set to the Win32 number (2 missing file, 3 missing path, 5 access denied,
// 123 bad name, 183 target exists, ...).
#pragma once

#include "win/nt_path.h"
#include "win/types.h"

// Win32 error numbers of the file and volume calls that win/types.h does not carry.
constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr DWORD ERROR_NOT_SAME_DEVICE = 17;
constexpr DWORD ERROR_WRITE_PROTECT = 19;
constexpr DWORD ERROR_GEN_FAILURE = 31;
constexpr DWORD ERROR_DIR_NOT_ROOT = 144;
constexpr DWORD ERROR_DIRECTORY = 267;
constexpr DWORD ERROR_IO_DEVICE = 1117;

// ---- Attributes ----
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x00000002;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x00000004;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x00000400;
// dwReserved0 of a listed entry that has FILE_ATTRIBUTE_REPARSE_POINT.
constexpr DWORD IO_REPARSE_TAG_SYMLINK = 0xA000000C;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

WINPLAT_EXTERN_C WINPLAT_API DWORD WINAPI GetFileAttributesA(LPCSTR path);

// ---- Listings ----
struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
};
using LPWIN32_FIND_DATAA = WIN32_FIND_DATAA*;
using PWIN32_FIND_DATAA = WIN32_FIND_DATAA*;
static_assert(sizeof(WIN32_FIND_DATAA) == 320);

// The last component of `pattern` may hold the wildcards * and ? (matched without regard to
// case; "*.*" matches every name, as "*" does). Without a match: INVALID_HANDLE_VALUE with 2, or 3
// when the folder is missing. cAlternateFileName is always empty (no short names).
WINPLAT_EXTERN_C WINPLAT_API HANDLE WINAPI FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data);
// FALSE with ERROR_NO_MORE_FILES after the last entry.
WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data);
WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI FindClose(HANDLE find);

enum FINDEX_INFO_LEVELS { FindExInfoStandard = 0, FindExInfoBasic = 1 };
enum FINDEX_SEARCH_OPS { FindExSearchNameMatch = 0 };
// The layer's own flag: the listing also holds the links FindFirstFileA leaves out, each with
// FILE_ATTRIBUTE_REPARSE_POINT: a link to a directory with the directory's attributes, a link
// that points nowhere with REPARSE_POINT alone (HIDDEN added by its name). The caller must not
// descend into them.
constexpr DWORD FIND_FIRST_EX_EVERY_LINK = 0x00010000;
// FindFirstFileA with the options above; other levels, search operations, a filter or other
// flags are ERROR_INVALID_PARAMETER. The handle goes on with FindNextFileA and FindClose.
WINPLAT_EXTERN_C WINPLAT_API HANDLE WINAPI
FindFirstFileExA(LPCSTR pattern, FINDEX_INFO_LEVELS info_level, LPVOID data,
                 FINDEX_SEARCH_OPS search_op, LPVOID search_filter, DWORD additional_flags);

// ---- Changing files ----
constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x00000001;
constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x00000002;
constexpr DWORD MOVEFILE_DELAY_UNTIL_REBOOT = 0x00000004;
constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x00000008;

// Refuses directories and read-only files with ERROR_ACCESS_DENIED, as NT does.
WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI DeleteFileA(LPCSTR path);
// Renames a file or directory in one step. Without MOVEFILE_REPLACE_EXISTING an existing target
// (in any letter case; renaming a file to another case of its own name is allowed) is
// ERROR_ALREADY_EXISTS; a directory or a read-only file is never replaced (ERROR_ACCESS_DENIED),
// and a replaced target keeps its name as it is on disk. Between file systems a file moves only
// with MOVEFILE_COPY_ALLOWED, else ERROR_NOT_SAME_DEVICE: it is copied (data, mode, times) to a
// temporary name beside the target, renamed into place, then the source is removed; as on NT the
// copy takes the security of its new place. MOVEFILE_WRITE_THROUGH returns once the move is on
// disk.
// MOVEFILE_DELAY_UNTIL_REBOOT is ERROR_NOT_SUPPORTED: there is no reboot to wait for.
WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI MoveFileExA(LPCSTR existing, LPCSTR target, DWORD flags);

// ---- Current directory ----
// The process's working directory, named through the drive table (the drive mapped closest to
// it gives the letter): "T:\Data", "T:\" for a root. Paths that name no drive and no server are
// taken from it, as on NT: "log.txt" and "..\x" below it, "\x" below its drive's root. A working
// directory under no mapped drive, or below a name NT cannot carry, has no NT name: then
// GetCurrentDirectoryA fails with ERROR_PATH_NOT_FOUND and so does every relative path.
// Returns the characters written without the NUL, or, when the buffer is too small, the size
// needed with it; 0 on failure.
WINPLAT_EXTERN_C WINPLAT_API DWORD WINAPI GetCurrentDirectoryA(DWORD buffer_length, LPSTR buffer);
// Makes an existing directory current; a file is ERROR_DIRECTORY, a missing path 2 or 3.
WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI SetCurrentDirectoryA(LPCSTR path);
// The absolute form of a path, made without looking at the disk: a relative path is joined to
// the current directory, "/" becomes "\", repeated separators, "." and ".." are folded (never
// above the drive root or the share), a trailing separator stays; "X:" alone is "X:\". Letters
// stay as given. *file_part (when not NULL) points to the last name in the buffer, NULL when
// the result ends with a separator. Returns as GetCurrentDirectoryA; an empty path is
// ERROR_INVALID_NAME.
WINPLAT_EXTERN_C WINPLAT_API DWORD WINAPI GetFullPathNameA(LPCSTR path, DWORD buffer_length,
                                                           LPSTR buffer, LPSTR* file_part);

// ---- Drives and volumes ----
constexpr UINT DRIVE_UNKNOWN = 0;
constexpr UINT DRIVE_NO_ROOT_DIR = 1;
constexpr UINT DRIVE_REMOVABLE = 2;
constexpr UINT DRIVE_FIXED = 3;
constexpr UINT DRIVE_REMOTE = 4;
constexpr UINT DRIVE_CDROM = 5;
constexpr UINT DRIVE_RAMDISK = 6;

constexpr DWORD FILE_CASE_SENSITIVE_SEARCH = 0x00000001;
constexpr DWORD FILE_CASE_PRESERVED_NAMES = 0x00000002;
constexpr DWORD FILE_UNICODE_ON_DISK = 0x00000004;
constexpr DWORD FILE_PERSISTENT_ACLS = 0x00000008;
constexpr DWORD FS_CASE_SENSITIVE = FILE_CASE_SENSITIVE_SEARCH;
constexpr DWORD FS_CASE_IS_PRESERVED = FILE_CASE_PRESERVED_NAMES;
constexpr DWORD FS_UNICODE_STORED_ON_DISK = FILE_UNICODE_ON_DISK;
constexpr DWORD FS_PERSISTENT_ACLS = FILE_PERSISTENT_ACLS;

// Bit n set when the letter 'A' + n is mapped (0 with the registry's error when it cannot be read).
WINPLAT_EXTERN_C WINPLAT_API DWORD WINAPI GetLogicalDrives();
// "a:\", "c:\", ... each NUL-terminated, then one more NUL. Returns the characters written
// without the final NUL, or, when the buffer is too small, the size needed with it.
WINPLAT_EXTERN_C WINPLAT_API DWORD WINAPI GetLogicalDriveStringsA(DWORD buffer_length,
                                                                  LPSTR buffer);
// Of a root ("C:\", "C:", "\\SERVER\share\"; NULL is drive C:): DRIVE_FIXED, DRIVE_REMOTE for
// network file systems, DRIVE_CDROM for iso9660/udf, DRIVE_REMOVABLE for vfat/msdos on removable
// media, DRIVE_NO_ROOT_DIR for an unmapped letter, a missing folder or a path that is no root.
WINPLAT_EXTERN_C WINPLAT_API UINT WINAPI GetDriveTypeA(LPCSTR root);
// Of a root with its trailing backslash ("C:\", "\\SERVER\share\"; NULL is drive C:): a name
// without it ("C:") is ERROR_INVALID_NAME, a deeper path ERROR_DIR_NOT_ROOT, an unmapped letter
// ERROR_PATH_NOT_FOUND. The volume name is empty (Linux folders carry no label); the serial
// number is the file system's id. A name buffer too small is ERROR_INSUFFICIENT_BUFFER.
WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI
GetVolumeInformationA(LPCSTR root, LPSTR volume_name, DWORD volume_name_size, LPDWORD serial_number,
                      LPDWORD max_component_length, LPDWORD file_system_flags,
                      LPSTR file_system_name, DWORD file_system_name_size);
// Over the mapped folder's file system: 512-byte sectors, the file system's block as the
// cluster (doubled as often as needed for the counts to fit 32 bits), the free clusters being
// those this user may fill.
WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI GetDiskFreeSpaceA(LPCSTR root, LPDWORD sectors_per_cluster,
                                                           LPDWORD bytes_per_sector,
                                                           LPDWORD free_clusters,
                                                           LPDWORD total_clusters);
