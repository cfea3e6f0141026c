#include "win/kernel.h"

namespace {
// Per thread, as on NT: the worker's failures never overwrite what the main thread reads.
thread_local DWORD t_last_error = 0;
}  // namespace

WINPLAT_EXTERN_C WINPLAT_API DWORD WINAPI GetLastError() { return t_last_error; }
WINPLAT_EXTERN_C WINPLAT_API void WINAPI SetLastError(DWORD code) { t_last_error = code; }
