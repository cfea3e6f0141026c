// Computer and user names. The computer name is the value "ComputerName" of
// HKLM\SYSTEM\CurrentControlSet\Control\ComputerName\ComputerName in the machine store; the user
// name is the login name of the process's effective user.
//
// Buffer sizes count characters (bytes of the UTF-8 ANSI code page) as NT does:
// GetComputerNameA: in, the buffer size; out, the length without the terminator on success, or the
// size needed with it and ERROR_BUFFER_OVERFLOW. GetUserNameA: out, the length with the
// terminator on success, or the size needed and ERROR_INSUFFICIENT_BUFFER. Both return FALSE on
// failure with the thread's last error set.
#pragma once

#include "win/types.h"

constexpr DWORD MAX_COMPUTERNAME_LENGTH = 15;
constexpr DWORD UNLEN = 256;

WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI GetComputerNameA(LPSTR lpBuffer, LPDWORD nSize);
WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI GetUserNameA(LPSTR lpBuffer, LPDWORD pcbBuffer);
