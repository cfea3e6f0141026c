// BSTR allocation. The 32-bit byte length sits right before the characters and two zero bytes
// follow them, so a BSTR reads as a terminated string and knows its length even with embedded
// zeros.
#include <cstdlib>
#include <cstring>
#include <limits>

#include "win/oleauto.h"

namespace {

constexpr std::size_t kPrefix = sizeof(DWORD);

BSTR allocate_bytes(const void* data, UINT bytes) {
    if (bytes > std::numeric_limits<UINT>::max() - kPrefix - sizeof(OLECHAR) - 1) return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(kPrefix + bytes + 2 + 1));
    if (!block) return nullptr;
    DWORD len = bytes;
    std::memcpy(block, &len, kPrefix);
    if (data)
        std::memcpy(block + kPrefix, data, bytes);
    else
        std::memset(block + kPrefix, 0, bytes);
    // Two terminating zero bytes (one OLECHAR), plus one so an odd byte length still ends in a
    // whole zero character.
    std::memset(block + kPrefix + bytes, 0, 3);
    return reinterpret_cast<BSTR>(block + kPrefix);
}

unsigned char* block_of(BSTR s) { return reinterpret_cast<unsigned char*>(s) - kPrefix; }

}  // namespace

WINPLAT_EXTERN_C WINPLAT_API BSTR WINAPI SysAllocStringLen(const OLECHAR* text, UINT len) {
    if (len > std::numeric_limits<UINT>::max() / sizeof(OLECHAR)) return nullptr;
    return allocate_bytes(text, static_cast<UINT>(len * sizeof(OLECHAR)));
}

WINPLAT_EXTERN_C WINPLAT_API BSTR WINAPI SysAllocString(const OLECHAR* text) {
    if (!text) return nullptr;
    UINT len = 0;
    while (text[len]) ++len;
    return SysAllocStringLen(text, len);
}

WINPLAT_EXTERN_C WINPLAT_API BSTR WINAPI SysAllocStringByteLen(LPCSTR text, UINT bytes) {
    return allocate_bytes(text, bytes);
}

WINPLAT_EXTERN_C WINPLAT_API void WINAPI SysFreeString(BSTR text) {
    if (text) std::free(block_of(text));
}

WINPLAT_EXTERN_C WINPLAT_API UINT WINAPI SysStringByteLen(BSTR text) {
    if (!text) return 0;
    DWORD len;
    std::memcpy(&len, block_of(text), kPrefix);
    return len;
}

WINPLAT_EXTERN_C WINPLAT_API UINT WINAPI SysStringLen(BSTR text) {
    return SysStringByteLen(text) / sizeof(OLECHAR);
}

WINPLAT_EXTERN_C WINPLAT_API INT WINAPI SysReAllocStringLen(BSTR* target, const OLECHAR* text,
                                                            UINT len) {
    if (!target) return FALSE;
    // The new text may point into the old string: copy before freeing.
    BSTR fresh = SysAllocStringLen(text, len);
    if (!fresh) return FALSE;
    SysFreeString(*target);
    *target = fresh;
    return TRUE;
}

WINPLAT_EXTERN_C WINPLAT_API INT WINAPI SysReAllocString(BSTR* target, const OLECHAR* text) {
    if (!target) return FALSE;
    UINT len = 0;
    if (text)
        while (text[len]) ++len;
    return SysReAllocStringLen(target, text, len);
}
