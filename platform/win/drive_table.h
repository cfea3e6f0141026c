// The drive table as the file calls see it: a per-process copy of HKLM\SYSTEM\DosDevices, read
// through the registry functions and refreshed when the registry's change counter moves (or the
// process switches to another machine directory). Private to libwinplat.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "win/types.h"

namespace winplat::drives {

struct Table {
    // ERROR_SUCCESS, or the registry's error when the table could not be read (then no drive).
    DWORD error = ERROR_SUCCESS;
    // Linux folder per letter A..Z; empty when the letter is not mapped.
    std::array<std::string, 26> folders;
};

// The current table; the pointer stays valid (and unchanged) for as long as the caller holds it.
std::shared_ptr<const Table> Current();

// Index 0..25 of a drive letter in either case, or -1.
inline int LetterIndex(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a';
    return -1;
}

}  // namespace winplat::drives
