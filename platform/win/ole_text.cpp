// BSTRs from and to UTF-8 text, and the matching of names against them. Ill-formed input turns
// into U+FFFD rather than failing: a name that cannot be shown exactly must still reach the caller
// as something.
#include "win/ole_ptr.h"

namespace winplat {

BSTR bstr_from_utf8(std::string_view text) {
    std::u16string wide = Utf8ToUtf16(text);
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

std::string utf8_from_bstr(const OLECHAR* text) {
    if (!text) return {};
    return Utf16ToUtf8(std::u16string_view(text, SysStringLen(const_cast<BSTR>(text))));
}

namespace {

char32_t fold_ascii(char32_t c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

bool same_folded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold_ascii(static_cast<unsigned char>(a[i])) !=
            fold_ascii(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

bool same_member_name(std::u16string_view name, std::string_view utf8) {
    // Names are ASCII nearly always: those compare unit by unit, with nothing converted.
    bool ascii = name.size() == utf8.size();
    for (std::size_t i = 0; ascii && i < name.size(); ++i) {
        if (name[i] > 0x7F || static_cast<unsigned char>(utf8[i]) > 0x7F) {
            ascii = false;
        } else if (fold_ascii(name[i]) != fold_ascii(static_cast<unsigned char>(utf8[i]))) {
            return false;
        }
    }
    if (ascii) return true;
    return same_folded(Utf16ToUtf8(name), utf8);
}

}  // namespace winplat
