// HRESULT values of the COM and automation layer.
//
// An HRESULT is a 32-bit status: bit 31 set means failure, the facility sits in bits 16-26 and the
// code in the low 16 bits. The values are NT's own, because hosts test them by number (the low 16
// bits of a control's error, REGDB_E_CLASSNOTREG for a class that is not registered) and because
// regsvr prints them.
#pragma once

#include "win/types.h"

using SCODE = HRESULT;

// Tests only the sign, so S_FALSE and any other positive status count as success too.
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
// The cast to DWORD makes the masking work on unsigned bits: E_ACCESSDENIED, 0x80070005, gives 5.
constexpr WORD HRESULT_CODE(HRESULT hr) { return static_cast<WORD>(static_cast<DWORD>(hr) & 0xFFFF); }
constexpr WORD HRESULT_FACILITY(HRESULT hr) {
    // The mask drops the severity bit that the shift brings down to bit 15: 0x800A0005 becomes
    // 0x800A, then 10.
    return static_cast<WORD>((static_cast<DWORD>(hr) >> 16) & 0x1FFF);
}
// Nothing is masked: a facility or code wider than its field spills into the bits above it.
// Severity is 1 for failure and 0 for success, so (1, 4, 0x200) gives 0x80040200.
constexpr HRESULT MAKE_HRESULT(DWORD severity, DWORD facility, DWORD code) {
    return static_cast<HRESULT>((severity << 31) | (facility << 16) | code);
}

// Unshifted numbers, as HRESULT_FACILITY returns them; they must move up 16 bits to take their
// place in a status.
constexpr DWORD FACILITY_NULL = 0;
constexpr DWORD FACILITY_DISPATCH = 2;
constexpr DWORD FACILITY_ITF = 4;
constexpr DWORD FACILITY_WIN32 = 7;
constexpr DWORD FACILITY_CONTROL = 10;

// A Win32 error number as an HRESULT (0 stays S_OK).
constexpr HRESULT HRESULT_FROM_WIN32(DWORD error) {
    // A value with bit 31 set is already a failure status and passes unchanged, so converting
    // twice does no harm. Otherwise 5 becomes 0x80070005, and only the low 16 bits of the error
    // survive.
    return static_cast<HRESULT>(error) <= 0
               ? static_cast<HRESULT>(error)
               : static_cast<HRESULT>((error & 0xFFFF) | (FACILITY_WIN32 << 16) | 0x80000000u);
}

// Lets the constants below be written in their usual hex form, which exceeds the positive range of
// a signed 32-bit value.
constexpr HRESULT hresult_of(DWORD value) { return static_cast<HRESULT>(value); }

constexpr HRESULT S_OK = 0;
// Passes SUCCEEDED, so a caller that must tell it from S_OK has to compare the value itself.
constexpr HRESULT S_FALSE = 1;

constexpr HRESULT E_NOTIMPL = hresult_of(0x80004001);
constexpr HRESULT E_NOINTERFACE = hresult_of(0x80004002);
constexpr HRESULT E_POINTER = hresult_of(0x80004003);
constexpr HRESULT E_ABORT = hresult_of(0x80004004);
constexpr HRESULT E_FAIL = hresult_of(0x80004005);
constexpr HRESULT E_UNEXPECTED = hresult_of(0x8000FFFF);
// This value and the next three equal HRESULT_FROM_WIN32 of 5, 6, 14 and 87.
constexpr HRESULT E_ACCESSDENIED = hresult_of(0x80070005);
constexpr HRESULT E_HANDLE = hresult_of(0x80070006);
constexpr HRESULT E_OUTOFMEMORY = hresult_of(0x8007000E);
constexpr HRESULT E_INVALIDARG = hresult_of(0x80070057);

constexpr HRESULT RPC_E_CHANGED_MODE = hresult_of(0x80010106);

constexpr HRESULT CO_E_NOTINITIALIZED = hresult_of(0x800401F0);
constexpr HRESULT CO_E_CLASSSTRING = hresult_of(0x800401F3);
constexpr HRESULT CO_E_IIDSTRING = hresult_of(0x800401F4);
constexpr HRESULT CO_E_DLLNOTFOUND = hresult_of(0x800401F8);
constexpr HRESULT CO_E_ERRORINDLL = hresult_of(0x800401F9);

constexpr HRESULT CLASS_E_NOAGGREGATION = hresult_of(0x80040110);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = hresult_of(0x80040111);

constexpr HRESULT REGDB_E_READREGDB = hresult_of(0x80040150);
constexpr HRESULT REGDB_E_WRITEREGDB = hresult_of(0x80040151);
constexpr HRESULT REGDB_E_KEYMISSING = hresult_of(0x80040152);
constexpr HRESULT REGDB_E_INVALIDVALUE = hresult_of(0x80040153);
constexpr HRESULT REGDB_E_CLASSNOTREG = hresult_of(0x80040154);
constexpr HRESULT REGDB_E_IIDNOTREG = hresult_of(0x80040155);

// Facility 4 (FACILITY_ITF) codes take their meaning from the interface or function that returned
// them, so the number alone does not identify the error.
constexpr HRESULT SELFREG_E_TYPELIB = hresult_of(0x80040200);
constexpr HRESULT SELFREG_E_CLASS = hresult_of(0x80040201);

constexpr HRESULT DISP_E_UNKNOWNINTERFACE = hresult_of(0x80020001);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = hresult_of(0x80020003);
// Automation callers also pass this value in a VT_ERROR variant to mark an optional argument as
// omitted.
constexpr HRESULT DISP_E_PARAMNOTFOUND = hresult_of(0x80020004);
constexpr HRESULT DISP_E_TYPEMISMATCH = hresult_of(0x80020005);
constexpr HRESULT DISP_E_UNKNOWNNAME = hresult_of(0x80020006);
constexpr HRESULT DISP_E_NONAMEDARGS = hresult_of(0x80020007);
constexpr HRESULT DISP_E_BADVARTYPE = hresult_of(0x80020008);
constexpr HRESULT DISP_E_EXCEPTION = hresult_of(0x80020009);
constexpr HRESULT DISP_E_OVERFLOW = hresult_of(0x8002000A);
constexpr HRESULT DISP_E_BADINDEX = hresult_of(0x8002000B);
constexpr HRESULT DISP_E_UNKNOWNLCID = hresult_of(0x8002000C);
constexpr HRESULT DISP_E_BADPARAMCOUNT = hresult_of(0x8002000E);
constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = hresult_of(0x8002000F);

// These share facility 2 with the DISP_E values; codes from 0x8000 up keep them apart.
constexpr HRESULT TYPE_E_REGISTRYACCESS = hresult_of(0x8002801C);
constexpr HRESULT TYPE_E_LIBNOTREGISTERED = hresult_of(0x8002801D);
constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = hresult_of(0x8002802B);
constexpr HRESULT TYPE_E_INVDATAREAD = hresult_of(0x80028018);
constexpr HRESULT TYPE_E_UNSUPFORMAT = hresult_of(0x80028019);
constexpr HRESULT TYPE_E_INVALIDSTATE = hresult_of(0x80028029);
constexpr HRESULT TYPE_E_CANTLOADLIBRARY = hresult_of(0x80029C4A);

// Errors of the control error space (FACILITY_CONTROL), raised by controls for standard faults.
constexpr HRESULT CTL_E_OUTOFMEMORY = hresult_of(0x800A0007);
// The low 16 bits are the control's error number: 5 here, then 381, 383 and 394.
constexpr HRESULT CTL_E_ILLEGALFUNCTIONCALL = hresult_of(0x800A0005);
constexpr HRESULT CTL_E_INVALIDPROPERTYARRAYINDEX = hresult_of(0x800A017D);
constexpr HRESULT CTL_E_SETNOTSUPPORTED = hresult_of(0x800A017F);
constexpr HRESULT CTL_E_GETNOTSUPPORTED = hresult_of(0x800A018A);
