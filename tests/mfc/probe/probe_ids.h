// Identifiers of the probe control, the small in-process control module that the COM and class
// library tests register, create and call.
#pragma once

#include "win/oleauto.h"

inline constexpr GUID kProbeLibId{0xB7A10001, 0x0000, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};
inline constexpr IID kProbeDispatchIID{0xB7A10001, 0x0000, 0x4000,
                                       {0x80, 0, 0, 0, 0, 0, 0, 0x02}};
inline constexpr IID kProbeEventsIID{0xB7A10001, 0x0000, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x03}};
inline constexpr CLSID kProbeClsid{0xB7A10001, 0x0000, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x04}};
inline constexpr CLSID kProbePageClsid{0xB7A10001, 0x0000, 0x4000,
                                       {0x80, 0, 0, 0, 0, 0, 0, 0x05}};
inline constexpr const char* kProbeProgId = "Probe.ProbeCtrl.1";
inline constexpr LCID kProbeLcid = 0x409;

// Dispatch identifiers.
enum ProbeDispId : DISPID {
    kProbeCount = 1,   // short, read-only
    kProbeAdd = 2,     // Add(BSTR name, long value) -> short new count
    kProbeFail = 3,    // Fail(short number, long last_error): sets last error, raises number
    kProbeFlag = 4,    // Flag(BSTR text, VARIANT_BOOL flag) -> long: flag ? length : -length
    kProbeValue = 5,   // Value(short index) get/put long
    kProbeName = 6,    // Name(short index) -> BSTR, read-only
    kProbeKind = 7,    // Kind(VARIANT v) -> short: the argument's type as passed
};
