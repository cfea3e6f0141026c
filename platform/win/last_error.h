// Internal: how the NT functions of this layer fail. A function that returns BOOL returns FALSE
// and leaves the reason as the calling thread's last error (GetLastError).
#pragma once

#include "win/kernel.h"

namespace winplat {

// FALSE, with `error` as the thread's last error.
inline BOOL fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

}  // namespace winplat
