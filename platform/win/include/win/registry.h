// Registry: the NT registry functions over the hives in the machine store (machine/registry.h).
//
// Keys are opened as HKEY handles that the caller owns and closes with RegCloseKey; the predefined
// handles HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT (HKLM\SOFTWARE\Classes, as on NT) and
// HKEY_CURRENT_USER need no opening or closing. Key and value names compare without regard to
// case and keep the case they were created with. Every function returns ERROR_SUCCESS or a Win32
// error number as NT does (ERROR_FILE_NOT_FOUND, ERROR_MORE_DATA with the needed size,
// ERROR_ACCESS_DENIED for a handle opened without the right or a key that has subkeys,
// ERROR_KEY_DELETED for a handle whose key was deleted, ERROR_INVALID_HANDLE, ...). A machine
// store that cannot be used gives ERROR_REGISTRY_CORRUPT and its message once on standard error.
#pragma once

#include "win/types.h"

using REGSAM = ACCESS_MASK;
using LSTATUS = LONG;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000002u)))

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_DWORD_LITTLE_ENDIAN = 4;
constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
constexpr DWORD REG_LINK = 6;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_EXECUTE = 0x20019;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_OPTION_VOLATILE = 1;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

WINPLAT_EXTERN_C WINPLAT_API LSTATUS WINAPI RegCreateKeyExA(
    HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions, REGSAM samDesired,
    const LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult, LPDWORD lpdwDisposition);
WINPLAT_EXTERN_C WINPLAT_API LSTATUS WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey,
                                                          DWORD ulOptions, REGSAM samDesired,
                                                          PHKEY phkResult);
WINPLAT_EXTERN_C WINPLAT_API LSTATUS WINAPI RegCloseKey(HKEY hKey);
WINPLAT_EXTERN_C WINPLAT_API LSTATUS WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName,
                                                           DWORD Reserved, DWORD dwType,
                                                           const BYTE* lpData, DWORD cbData);
WINPLAT_EXTERN_C WINPLAT_API LSTATUS WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName,
                                                             LPDWORD lpReserved, LPDWORD lpType,
                                                             LPBYTE lpData, LPDWORD lpcbData);
WINPLAT_EXTERN_C WINPLAT_API LSTATUS WINAPI RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName,
                                                          LPDWORD lpcchName, LPDWORD lpReserved,
                                                          LPSTR lpClass, LPDWORD lpcchClass,
                                                          PFILETIME lpftLastWriteTime);
WINPLAT_EXTERN_C WINPLAT_API LSTATUS WINAPI RegEnumValueA(HKEY hKey, DWORD dwIndex,
                                                          LPSTR lpValueName,
                                                          LPDWORD lpcchValueName,
                                                          LPDWORD lpReserved, LPDWORD lpType,
                                                          LPBYTE lpData, LPDWORD lpcbData);
WINPLAT_EXTERN_C WINPLAT_API LSTATUS WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey);
WINPLAT_EXTERN_C WINPLAT_API LSTATUS WINAPI RegDeleteTreeA(HKEY hKey, LPCSTR lpSubKey);
WINPLAT_EXTERN_C WINPLAT_API LSTATUS WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName);
