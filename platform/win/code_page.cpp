// The ANSI code page is UTF-8: Linux names are UTF-8 and an 8-bit code page would lose them.
#include <climits>
#include <cstring>
#include <string>
#include <string_view>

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

// What both conversions do once their arguments are sound: `in_len` units of `in` (all of it and
// its terminator for -1) converted, then handed out as both calls hand out a result: its length
// for a size query (out_len 0), else the result copied into `out` and its length, or 0 with
// ERROR_INSUFFICIENT_BUFFER when it does not fit. `strict_flag` is the one flag each call takes.
template <typename In, typename Out>
int Convert(const In* in, int in_len, DWORD flags, DWORD strict_flag,
            bool (*convert)(std::basic_string_view<In>, bool, std::basic_string<Out>&), Out* out,
            int out_len) {
    if ((flags & ~strict_flag) != 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    const std::size_t length = in_len == -1 ? std::char_traits<In>::length(in) + 1
                                            : static_cast<std::size_t>(in_len);
    std::basic_string<Out> result;
    if (!convert(std::basic_string_view<In>(in, length), (flags & strict_flag) != 0, result)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    if (result.size() > static_cast<std::size_t>(INT_MAX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const int needed = static_cast<int>(result.size());
    if (out_len == 0) return needed;
    if (needed > out_len) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(out, result.data(), result.size() * sizeof(Out));
    return needed;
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
    return Convert(multi_byte, multi_byte_len, flags, MB_ERR_INVALID_CHARS, Widen, wide, wide_len);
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
    return Convert(wide, wide_len, flags, WC_ERR_INVALID_CHARS, Narrow, multi_byte,
                   multi_byte_len);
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

bool StrictUtf8ToUtf16(std::string_view text, std::u16string& out) {
    if (Widen(text, true, out)) return true;
    out.clear();
    return false;
}

bool StrictUtf16ToUtf8(std::u16string_view text, std::string& out) {
    if (Narrow(text, true, out)) return true;
    out.clear();
    return false;
}

}  // namespace winplat
