// GUID text forms. The braced, upper-case form is what NT writes into the registry, so keys that
// this layer writes compare equal to keys written elsewhere by text.
#include <cstdio>

#include "win/guid.h"
#include "win/ole_ptr.h"

namespace winplat {
namespace {

// Accepts both cases and returns -1 for other characters, since 0 is a valid digit.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Does not check the length: the caller must ensure that pos + digits lies within the text. Each
// digit shifts the value by four bits, so "1F" gives 1 * 16 + 15 = 31.
bool read_hex(std::string_view text, std::size_t pos, int digits, std::uint64_t* out) {
    std::uint64_t v = 0;
    for (int i = 0; i < digits; ++i) {
        int d = hex_digit(text[pos + i]);
        if (d < 0) return false;
        v = (v << 4) | static_cast<unsigned>(d);
    }
    *out = v;
    return true;
}

}  // namespace

std::string guid_to_string(REFGUID g) {
    // The text has 38 characters, 39 with the terminator.
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1],
                  g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}

// Fills a local GUID first, so `out` is untouched when a digit is wrong. The length test comes
// first and makes the fixed offsets valid.
bool guid_from_string(std::string_view text, GUID* out) {
    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
    if (text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' ||
        text[14] != '-' || text[19] != '-' || text[24] != '-')
        return false;
    std::uint64_t d1, d2, d3, b;
    GUID g{};
    if (!read_hex(text, 1, 8, &d1) || !read_hex(text, 10, 4, &d2) || !read_hex(text, 15, 4, &d3))
        return false;
    g.Data1 = static_cast<DWORD>(d1);
    g.Data2 = static_cast<WORD>(d2);
    g.Data3 = static_cast<WORD>(d3);
    // Offsets of the last eight bytes; the step from 22 to 25 skips the dash at 24.
    static constexpr std::size_t pos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        if (!read_hex(text, pos[i], 2, &b)) return false;
        g.Data4[i] = static_cast<BYTE>(b);
    }
    *out = g;
    return true;
}

}  // namespace winplat

namespace {

bool parse_wide(LPCOLESTR text, GUID* out) {
    if (!text) return false;
    std::string narrow;
    for (const OLECHAR* p = text; *p; ++p) {
        // Without the ASCII test the cast would turn U+0141 into 'A'. The size test stops an
        // overlong text early; one of 39 characters still fails in guid_from_string.
        if (*p > 0x7F || narrow.size() > 38) return false;
        narrow.push_back(static_cast<char>(*p));
    }
    return winplat::guid_from_string(narrow, out);
}

}  // namespace

WINPLAT_EXTERN_C WINPLAT_API int WINAPI StringFromGUID2(REFGUID guid, LPOLESTR buf, int cchMax) {
    // cchMax counts characters, including the terminator. A buffer that is too small is left
    // untouched.
    if (!buf || cchMax < 39) return 0;
    std::string text = winplat::guid_to_string(guid);
    for (std::size_t i = 0; i < text.size(); ++i) buf[i] = static_cast<OLECHAR>(text[i]);
    buf[text.size()] = 0;
    return 39;
}

WINPLAT_EXTERN_C WINPLAT_API HRESULT WINAPI CLSIDFromString(LPCOLESTR text, LPCLSID clsid) {
    if (!clsid) return E_INVALIDARG;
    *clsid = GUID_NULL;
    // A null text fails like a malformed one and leaves GUID_NULL. Only the braced form is
    // accepted.
    return parse_wide(text, clsid) ? S_OK : CO_E_CLASSSTRING;
}

WINPLAT_EXTERN_C WINPLAT_API HRESULT WINAPI IIDFromString(LPCOLESTR text, IID* iid) {
    if (!iid) return E_INVALIDARG;
    *iid = GUID_NULL;
    return parse_wide(text, iid) ? S_OK : CO_E_IIDSTRING;
}
