// Fixed local blocks on the C heap: every module of a process shares libwinplat's allocator, so a
// descriptor allocated by the layer can be freed by ACL.OCX or a program with LocalFree.
#include <cstdlib>
#include <cstring>

#include "win/kernel.h"

WINPLAT_EXTERN_C WINPLAT_API HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes) {
    if ((flags & ~LMEM_ZEROINIT) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // malloc(0) may return NULL; a block of 0 bytes must still be a valid handle.
    void* block = (flags & LMEM_ZEROINIT) ? std::calloc(bytes == 0 ? 1 : bytes, 1)
                                          : std::malloc(bytes == 0 ? 1 : bytes);
    if (block == nullptr) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return block;
}

WINPLAT_EXTERN_C WINPLAT_API HLOCAL WINAPI LocalFree(HLOCAL mem) {
    std::free(mem);
    return nullptr;
}
