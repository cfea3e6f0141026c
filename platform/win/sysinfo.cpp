/*
 * Answers the Win32 queries for the computer's name and the user's name. Each call first finds its
 * string, one in the machine registry, the other in the passwd database or the environment, then
 * hands it to a shared helper that does the size check and the copy. The two differ in the
 * overflow error and in whether the returned length counts the terminator.
 */
#include "win/sysinfo.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "last_error.h"
#include "machine/registry.h"
#include "win/kernel.h"

namespace {

using winplat::fail;

// Copies text into a caller buffer of *size bytes; sets the needed size (with the terminator) and
// the overflow error when it does not fit.
BOOL Deliver(const std::string& text, LPSTR buf, LPDWORD size, DWORD overflow_error,
             bool length_includes_terminator) {
    if (!size) return fail(ERROR_INVALID_PARAMETER);
    const auto needed = static_cast<DWORD>(text.size() + 1);
    // A null buffer works as a size query: it fails like a short one, but *size then tells how
    // much to allocate.
    if (!buf || *size < needed) {
        *size = needed;
        return fail(overflow_error);
    }
    // A four-character name needs 5 bytes; GetComputerNameA then reports 4 and GetUserNameA 5.
    std::memcpy(buf, text.c_str(), needed);
    *size = length_includes_terminator ? needed : needed - 1;
    return TRUE;
}

}  // namespace

WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI GetComputerNameA(LPSTR lpBuffer, LPDWORD nSize) {
    std::optional<std::string> name;
    try {
        name = machine::GetString(machine::Hive::local_machine,
                                  "SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ComputerName",
                                  "ComputerName");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return fail(ERROR_REGISTRY_CORRUPT);
    }
    if (!name) return fail(ERROR_FILE_NOT_FOUND);
    return Deliver(*name, lpBuffer, nSize, ERROR_BUFFER_OVERFLOW, false);
}

WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI GetUserNameA(LPSTR lpBuffer, LPDWORD pcbBuffer) {
    std::string name;
    std::string storage(4096, '\0');
    passwd pw{};
    passwd* found = nullptr;
    // The effective user counts, not the real one; USER is consulted only when the lookup yields
    // no name.
    if (getpwuid_r(geteuid(), &pw, storage.data(), storage.size(), &found) == 0 && found &&
        found->pw_name) {
        name = found->pw_name;
    } else if (const char* user = std::getenv("USER"); user && *user) {
        name = user;
    } else {
        return fail(ERROR_NO_SUCH_USER);
    }
    return Deliver(name, lpBuffer, pcbBuffer, ERROR_INSUFFICIENT_BUFFER, true);
}
