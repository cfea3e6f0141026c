// Internal: the process's current directory in NT form, and the relative paths taken from it.
//
// The current directory is the Linux working directory, named through the drive table: the drive
// whose folder holds it most closely gives the letter, and the folders below become the names.
// A working directory that lies under no mapped drive, or below a name NT cannot carry, has no NT
// name; relative paths then fail with ERROR_PATH_NOT_FOUND, as they did before the layer had one.
#pragma once

#include <string>
#include <string_view>

#include "win/types.h"

namespace winplat {

// "\\" and "/", the separators of NT paths.
bool IsSeparator(char c);
// True for a path that names neither a drive nor a server: "name\x" (below the current
// directory) and "\x" (below the root of the current directory's drive).
bool IsCurrentDirectoryRelative(std::string_view path);
// The current directory: "T:\Data\Sub", or "T:\" for a drive root. ERROR_SUCCESS or the reason.
DWORD CurrentNtDirectory(std::string& out);
// An absolute NT path for a path of IsCurrentDirectoryRelative; "." and ".." are left for the
// resolver to fold.
DWORD AbsoluteFromCurrentDirectory(std::string_view path, std::string& out);

}  // namespace winplat
