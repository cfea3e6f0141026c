// Base services: last error, local memory, code pages, computer and user names, files, drives
// and volumes. Paths are NT paths over the drive table of the machine directory.
#pragma once

#include "win/types.h"

WINPLAT_EXTERN_C WINPLAT_API DWORD WINAPI GetLastError();
WINPLAT_EXTERN_C WINPLAT_API void WINAPI SetLastError(DWORD code);
