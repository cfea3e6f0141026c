// NT paths over the drive table: how "C:\Data\Report.TXT" or "\\SERVER\share\x" becomes a Linux
// path, for the layer's own file, volume and security calls.
//
// A drive letter stands for the Linux folder that HKLM\SYSTEM\DosDevices maps it to; a UNC path
// \\server\share\... stands for the folder of a share of the local computer. "\" and "/" both
// separate components; repeated separators, "." and ".." are folded lexically (".." never climbs
// above the drive root), so a resolved path always lies below its root. "X:" alone and
// "X:name" mean the drive's root (a drive keeps no current directory of its own); a path with
// neither drive nor server is taken from the process's current directory (win/files.h,
// GetCurrentDirectoryA): "name" below it, "\name" below its drive's root. Each component is then
// looked up as NTFS does: an exact match first, else the first case-insensitive match (ASCII and
// Latin-1 folding; "first" in case-insensitive listing order, so the choice never depends on
// the order of the directory on disk). Names that NT cannot carry (see IsNtName) are never
// matched. The drive table is read through the registry and cached per process until the
// registry changes, so a tree walk costs no database query per path.
//
// Nothing here allocates handles or owns anything: results are plain values.
#pragma once

#include <string>
#include <string_view>

#include "win/types.h"

namespace winplat {

struct NtPathResolution {
    // ERROR_SUCCESS: the object exists (a symbolic link counts, whatever it points to).
    // ERROR_FILE_NOT_FOUND (2): every directory on the way exists, the last component does not;
    //     linux_path is where it would be (the parent's real path + the name as given), so
    //     creators and renames can use it.
    // ERROR_PATH_NOT_FOUND (3): a component before the last is missing or not a directory, the
    //     drive letter is not mapped, its folder is missing, or the path is relative while the
//     current directory has no NT name.
    // ERROR_INVALID_NAME (123): empty path, a component holding : * ? " < > | or a control
    //     character or invalid UTF-8, or a trailing separator after something not a directory.
    // ERROR_BAD_NETPATH (53) / ERROR_BAD_NET_NAME (67): a UNC path whose server is not this
    //     computer / whose share does not exist.
    // ERROR_ACCESS_DENIED (5): a directory on the way cannot be searched.
    // Other values: the registry could not be read (its own error number).
    DWORD error = ERROR_SUCCESS;
    // Absolute Linux path (no trailing "/" except for "/" itself). Empty for errors other than 2.
    std::string linux_path;
    // The Linux folder of the drive or share the path lies on; set with 0 and 2.
    std::string root;
    // The same path in NT form with the names as they are on disk and "\" separators:
    // "C:\Data\report.txt", "C:\" for a root, "\\SERVER\share\x". Set with 0 and 2.
    std::string nt_path;
    // The path names the drive root (or share folder) itself.
    bool is_root = false;
    // For a root: the device its folder lies on (st_dev), as looked at during the resolution.
    unsigned long long root_device = 0;
};

// Maps an NT path to the Linux file system; never throws.
WINPLAT_API NtPathResolution ResolveNtPath(std::string_view nt_path);

// The Linux path a drive path names when every name in it is spelled as on disk: the drive's
// folder joined with the lexically folded components, without looking at the disk. Empty for a
// path that is not below a mapped drive's root (UNC, the root itself, relative, invalid names, a
// trailing separator). For callers that try one access there first and, on any failure, resolve
// with ResolveNtPath, which alone decides errors and case-insensitive matches. `root`, when
// given, receives the drive's folder. Not exported.
std::string DirectLinuxPath(std::string_view nt_path, std::string* root = nullptr);

// False for a Linux name that NT cannot carry: empty, ".", "..", holding \ / : * ? " < > | or a
// control character (0x01-0x1F, 0x7F), or not valid UTF-8. Such names are left out of listings
// and never matched by a lookup.
WINPLAT_API bool IsNtName(std::string_view name);

// Win32 error number for an errno of a file operation (ENOENT 2, ENOTDIR 3, EACCES/EPERM 5,
// EEXIST 80, ENOSPC 112, ENAMETOOLONG 206, ENOTEMPTY 145, EXDEV 17, EROFS 19, ...).
WINPLAT_API DWORD Win32ErrorFromErrno(int err);

}  // namespace winplat
