// Globally unique identifiers: class, interface and library identifiers.
//
// A GUID is a plain 16-byte value with NT's field layout. Its registry and text form is
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper-case hex, the form under which classes and type
// libraries are keyed in HKCR. Parsing accepts either letter case and refuses anything else with
// CO_E_CLASSSTRING (CO_E_IIDSTRING for IIDFromString), leaving the output zeroed.
#pragma once

#include <string>
#include <string_view>

#include "win/hresult.h"
#include "win/types.h"

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];

    friend constexpr bool operator==(const GUID& a, const GUID& b) {
        if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
        for (int i = 0; i < 8; ++i)
            if (a.Data4[i] != b.Data4[i]) return false;
        return true;
    }
    friend constexpr bool operator<(const GUID& a, const GUID& b) {
        if (a.Data1 != b.Data1) return a.Data1 < b.Data1;
        if (a.Data2 != b.Data2) return a.Data2 < b.Data2;
        if (a.Data3 != b.Data3) return a.Data3 < b.Data3;
        for (int i = 0; i < 8; ++i)
            if (a.Data4[i] != b.Data4[i]) return a.Data4[i] < b.Data4[i];
        return false;
    }
};

using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using LPGUID = GUID*;
using LPCLSID = CLSID*;

using OLECHAR = WCHAR;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;

inline constexpr GUID GUID_NULL{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr IID IID_NULL = GUID_NULL;
inline constexpr CLSID CLSID_NULL = GUID_NULL;

constexpr bool IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }
constexpr bool IsEqualIID(REFIID a, REFIID b) { return a == b; }
constexpr bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return a == b; }

// Writes the braced form and a terminating zero into buf; returns the characters written including
// the zero (39), or 0 when cchMax is below 39.
WINPLAT_EXTERN_C WINPLAT_API int WINAPI StringFromGUID2(REFGUID guid, LPOLESTR buf, int cchMax);
WINPLAT_EXTERN_C WINPLAT_API HRESULT WINAPI CLSIDFromString(LPCOLESTR text, LPCLSID clsid);
WINPLAT_EXTERN_C WINPLAT_API HRESULT WINAPI IIDFromString(LPCOLESTR text, IID* iid);

namespace winplat {
// The braced upper-case text form, as the registry keys use it.
WINPLAT_API std::string guid_to_string(REFGUID guid);
// Parses the braced form (either case). Returns false, leaving *out untouched, on anything else.
WINPLAT_API bool guid_from_string(std::string_view text, GUID* out);
}  // namespace winplat
