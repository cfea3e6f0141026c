// The ANSI code page is UTF-8: Linux names are UTF-8 and an 8-bit code page would lose them.
#include <climits>
#include <cstring>

#include "utf8_codec.h"
#include "win/kernel.h"

namespace {

bool IsUtf8Page(UINT code_page) {
    return code_page == CP_ACP || code_page == CP_OEMCP || code_page == CP_THREAD_ACP ||
           code_page == CP_UTF8;
}

// Decodes UTF-8 to UTF-16; false when `strict` and a sequence is ill-formed.
bool Widen(std::string_view in, bool strict, std::u16string& out) {
    out.clear();
    out.reserve(in.size());
    for (std::size_t pos = 0; pos < in.size();) {
        char32_t cp = winplat::utf8::Decode(in, pos);
        if (cp == winplat::utf8::kInvalid) {
            if (strict) return false;
            cp = winplat::utf8::kReplacement;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return true;
}

// Encodes UTF-16 to UTF-8; false when `strict` and a surrogate stands alone.
bool Narrow(std::u16string_view in, bool strict, std::string& out) {
    out.clear();
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        char32_t cp = in[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 &&
            in[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            if (strict) return false;
            cp = winplat::utf8::kReplacement;
        }
        winplat::utf8::Append(out, cp);
    }
    return true;
}

}  // namespace

WINPLAT_EXTERN_C WINPLAT_API UINT WINAPI GetACP() { return CP_UTF8; }

WINPLAT_EXTERN_C WINPLAT_API int WINAPI MultiByteToWideChar(UINT code_page, DWORD flags,
                                                            LPCSTR multi_byte, int multi_byte_len,
                                                            LPWSTR wide, int wide_len) {
    if (!IsUtf8Page(code_page) || multi_byte == nullptr || multi_byte_len == 0 ||
        multi_byte_len < -1 || wide_len < 0 || (wide_len > 0 && wide == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if ((flags & ~MB_ERR_INVALID_CHARS) != 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    const std::size_t length = multi_byte_len == -1 ? std::strlen(multi_byte) + 1
                                                    : static_cast<std::size_t>(multi_byte_len);
    std::u16string out;
    if (!Widen(std::string_view(multi_byte, length), (flags & MB_ERR_INVALID_CHARS) != 0, out)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    if (out.size() > static_cast<std::size_t>(INT_MAX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const int needed = static_cast<int>(out.size());
    if (wide_len == 0) return needed;
    if (needed > wide_len) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(wide, out.data(), out.size() * sizeof(WCHAR));
    return needed;
}

WINPLAT_EXTERN_C WINPLAT_API int WINAPI WideCharToMultiByte(UINT code_page, DWORD flags,
                                                            LPCWSTR wide, int wide_len,
                                                            LPSTR multi_byte, int multi_byte_len,
                                                            LPCSTR default_char,
                                                            LPBOOL used_default_char) {
    if (!IsUtf8Page(code_page) || wide == nullptr || wide_len == 0 || wide_len < -1 ||
        multi_byte_len < 0 || (multi_byte_len > 0 && multi_byte == nullptr) ||
        default_char != nullptr || used_default_char != nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if ((flags & ~WC_ERR_INVALID_CHARS) != 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    std::size_t length = 0;
    if (wide_len == -1) {
        while (wide[length] != 0) ++length;
        ++length;
    } else {
        length = static_cast<std::size_t>(wide_len);
    }
    std::string out;
    if (!Narrow(std::u16string_view(wide, length), (flags & WC_ERR_INVALID_CHARS) != 0, out)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    if (out.size() > static_cast<std::size_t>(INT_MAX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const int needed = static_cast<int>(out.size());
    if (multi_byte_len == 0) return needed;
    if (needed > multi_byte_len) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(multi_byte, out.data(), out.size());
    return needed;
}

namespace winplat {

std::size_t AnsiPrefixLength(std::string_view text, std::size_t max_bytes) {
    if (text.size() <= max_bytes) return text.size();
    // Step back over continuation bytes so the cut lands in front of a lead byte. A malformed
    // run of more than three continuation bytes is not one character; cut it anywhere.
    std::size_t cut = max_bytes;
    for (int back = 0; back < 3 && cut > 0; ++back) {
        if ((static_cast<unsigned char>(text[cut]) & 0xC0) != 0x80) break;
        --cut;
    }
    if ((static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) return max_bytes;
    // The character starting at `cut` would not fit; everything in front of it does.
    return cut;
}

std::size_t CopyAnsi(char* buffer, std::size_t buffer_size, std::string_view text) {
    if (buffer == nullptr || buffer_size == 0) return 0;
    const std::size_t n = AnsiPrefixLength(text, buffer_size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return n;
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    Widen(text, false, out);
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    Narrow(text, false, out);
    return out;
}

}  // namespace winplat
