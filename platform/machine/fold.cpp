#include "machine/fold.h"

namespace machine {

std::string FoldCase(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c >= 'a' && c <= 'z') {
            out.push_back(static_cast<char>(c - 'a' + 'A'));
        } else if ((c == 0xC3) && i + 1 < text.size()) {
            // U+00C0..U+00FF are C3 80..C3 BF; the small letters U+00E0..U+00FE (but U+00F7, the
            // division sign) fold onto U+00C0..U+00DE by clearing 0x20 of the second byte.
            auto d = static_cast<unsigned char>(text[i + 1]);
            if (d >= 0xA0 && d <= 0xBE && d != 0xB7) d = static_cast<unsigned char>(d - 0x20);
            if (d == 0xBF) {  // U+00FF folds onto U+0178
                out += "\xC5\xB8";
            } else {
                out.push_back(static_cast<char>(c));
                out.push_back(static_cast<char>(d));
            }
            ++i;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a == b) return true;
    return FoldCase(a) == FoldCase(b);
}

}  // namespace machine
