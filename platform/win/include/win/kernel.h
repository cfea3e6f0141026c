// Base services: last error, local memory, code pages and the system facts (processor, version,
// memory). Files, drives and volumes are in win/files.h.
//
// Last error is per thread. LocalAlloc hands out fixed blocks that the caller owns until it gives
// them to LocalFree; every buffer the layer returns for LocalFree comes from here. The ANSI code
// page is UTF-8 (GetACP is 65001), so the conversions are between UTF-8 and UTF-16 with the NT
// buffer rules: a size of 0 asks for the size needed, a buffer too small fails with
// ERROR_INSUFFICIENT_BUFFER. Functions return what NT returns on failure (NULL, 0, FALSE) and set
// the thread's last error.
#pragma once

#include <string>
#include <string_view>

#include "win/types.h"

WINPLAT_EXTERN_C WINPLAT_API DWORD WINAPI GetLastError();
WINPLAT_EXTERN_C WINPLAT_API void WINAPI SetLastError(DWORD code);

// ---- Local memory ----
constexpr UINT LMEM_FIXED = 0x0000;
constexpr UINT LMEM_MOVEABLE = 0x0002;
constexpr UINT LMEM_ZEROINIT = 0x0040;
constexpr UINT LPTR = LMEM_FIXED | LMEM_ZEROINIT;

// Only fixed blocks exist (LMEM_MOVEABLE is refused with ERROR_INVALID_PARAMETER): the handle is
// the block's address. A block of 0 bytes is a valid, distinct block. LocalFree returns NULL on
// success; LocalFree(NULL) does nothing.
WINPLAT_EXTERN_C WINPLAT_API HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes);
WINPLAT_EXTERN_C WINPLAT_API HLOCAL WINAPI LocalFree(HLOCAL mem);

// ---- Code pages ----
constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;
constexpr UINT CP_THREAD_ACP = 3;
constexpr UINT CP_UTF8 = 65001;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;
constexpr DWORD WC_ERR_INVALID_CHARS = 0x00000080;
constexpr DWORD ERROR_NO_UNICODE_TRANSLATION = 1113;

// 65001: every ANSI string of the system is UTF-8.
WINPLAT_EXTERN_C WINPLAT_API UINT WINAPI GetACP();

// CP_ACP, CP_OEMCP, CP_THREAD_ACP and CP_UTF8 all mean UTF-8; any other code page is
// ERROR_INVALID_PARAMETER. A length of -1 means "up to and with the terminating NUL". Invalid
// sequences (bad UTF-8, lone surrogates) become U+FFFD, or fail with ERROR_NO_UNICODE_TRANSLATION
// under MB_ERR_INVALID_CHARS / WC_ERR_INVALID_CHARS. For UTF-8 the default-character arguments
// must be NULL (ERROR_INVALID_PARAMETER otherwise), as on NT.
WINPLAT_EXTERN_C WINPLAT_API int WINAPI MultiByteToWideChar(UINT code_page, DWORD flags,
                                                            LPCSTR multi_byte, int multi_byte_len,
                                                            LPWSTR wide, int wide_len);
WINPLAT_EXTERN_C WINPLAT_API int WINAPI WideCharToMultiByte(UINT code_page, DWORD flags,
                                                            LPCWSTR wide, int wide_len,
                                                            LPSTR multi_byte, int multi_byte_len,
                                                            LPCSTR default_char,
                                                            LPBOOL used_default_char);

// ---- System facts ----
constexpr WORD PROCESSOR_ARCHITECTURE_INTEL = 0;
constexpr WORD PROCESSOR_ARCHITECTURE_ARM = 5;
constexpr WORD PROCESSOR_ARCHITECTURE_AMD64 = 9;
constexpr WORD PROCESSOR_ARCHITECTURE_ARM64 = 12;
constexpr WORD PROCESSOR_ARCHITECTURE_UNKNOWN = 0xFFFF;
constexpr DWORD PROCESSOR_INTEL_386 = 386;
constexpr DWORD PROCESSOR_INTEL_486 = 486;
constexpr DWORD PROCESSOR_INTEL_PENTIUM = 586;
constexpr DWORD PROCESSOR_AMD_X8664 = 8664;

// The members of the leading union are reached directly, as in NT code (si.wProcessorArchitecture).
struct SYSTEM_INFO {
    union {
        DWORD dwOemId;
        struct {
            WORD wProcessorArchitecture;
            WORD wReserved;
        };
    };
    DWORD dwPageSize;
    LPVOID lpMinimumApplicationAddress;
    LPVOID lpMaximumApplicationAddress;
    DWORD_PTR dwActiveProcessorMask;
    DWORD dwNumberOfProcessors;
    DWORD dwProcessorType;
    DWORD dwAllocationGranularity;
    WORD wProcessorLevel;
    WORD wProcessorRevision;
};
using LPSYSTEM_INFO = SYSTEM_INFO*;
static_assert(sizeof(SYSTEM_INFO) == 48);

constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};
using LPOSVERSIONINFOA = OSVERSIONINFOA*;
static_assert(sizeof(OSVERSIONINFOA) == 148);

struct MEMORYSTATUS {
    DWORD dwLength;
    DWORD dwMemoryLoad;
    SIZE_T dwTotalPhys;
    SIZE_T dwAvailPhys;
    SIZE_T dwTotalPageFile;
    SIZE_T dwAvailPageFile;
    SIZE_T dwTotalVirtual;
    SIZE_T dwAvailVirtual;
};
using LPMEMORYSTATUS = MEMORYSTATUS*;
static_assert(sizeof(MEMORYSTATUS) == 56);

// Processor from the machine (x86-64: architecture AMD64, type 8664; level and revision from the
// processor's family, model and stepping).
WINPLAT_EXTERN_C WINPLAT_API void WINAPI GetSystemInfo(LPSYSTEM_INFO info);
// Platform NT; major and minor are the Linux kernel's, the build is its patch level. The caller
// sets dwOSVersionInfoSize to 148, else ERROR_INSUFFICIENT_BUFFER.
WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info);
// Physical memory as the kernel reports it (available = what can be had without swapping).
WINPLAT_EXTERN_C WINPLAT_API void WINAPI GlobalMemoryStatus(LPMEMORYSTATUS status);

namespace winplat {

// Length of the longest prefix of `text` that fits in `max_bytes` bytes and ends on a character
// boundary of UTF-8 (a cut never leaves half a character behind).
WINPLAT_API std::size_t AnsiPrefixLength(std::string_view text, std::size_t max_bytes);

// Copies `text` into a caller buffer of `buffer_size` bytes (terminator included), cut at a
// character boundary, and always terminates it. Returns the bytes copied without the terminator;
// a buffer of 0 bytes receives nothing.
WINPLAT_API std::size_t CopyAnsi(char* buffer, std::size_t buffer_size, std::string_view text);

// UTF-8 <-> UTF-16 for the layer's own code; invalid sequences become U+FFFD.
WINPLAT_API std::u16string Utf8ToUtf16(std::string_view text);
WINPLAT_API std::string Utf16ToUtf8(std::u16string_view text);
// The same without replacement, for text that names an object or an account: false (and `out`
// empty) when `text` is not well-formed, since U+FFFD in its place would name something else.
WINPLAT_API bool StrictUtf8ToUtf16(std::string_view text, std::u16string& out);
WINPLAT_API bool StrictUtf16ToUtf8(std::u16string_view text, std::string& out);

}  // namespace winplat
