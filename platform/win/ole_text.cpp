// BSTRs from and to UTF-8 text. Ill-formed input turns into U+FFFD rather than failing: a name
// that cannot be shown exactly must still reach the caller as something.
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

}  // namespace winplat
