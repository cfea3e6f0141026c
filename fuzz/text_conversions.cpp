// The text conversions between the system's UTF-8 strings and UTF-16 (the code-page calls and the
// layer's own). The strict conversions accept exactly well-formed text (UTF-8 without overlong
// forms, surrogates or values beyond U+10FFFF; UTF-16 without lone surrogates), refuse the rest
// with nothing in hand, and round-trip what they accept unchanged; the lenient ones agree with
// them on well-formed text and otherwise give well-formed text; a size query gives the length a
// conversion needs, and a buffer one unit short is refused.
#include "fuzz_machine.h"
#include "win/kernel.h"

namespace {

// Decodes each sequence by hand rather than through the conversions under test, so its verdict can
// be held against theirs. The lead byte gives the length n and the first bits of cp, and the value
// is judged once all its bits are in. Empty text counts as well formed.
bool WellFormedUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t n;
        char32_t cp;
        if (b < 0x80) {
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            n = 2, cp = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            n = 3, cp = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            n = 4, cp = b & 0x07;
        } else {
            // Reached by a continuation byte with no lead (0x80 to 0xBF) and by 0xF8 and above,
            // which start no sequence.
            return false;
        }
        // A sequence cut off by the end of the text is refused here, which also keeps s[i + k]
        // below inside the text.
        if (i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // least[n] is the smallest value that needs n bytes; n is 2 to 4 here, so the first two
        // entries only fill the index. C0 80 decodes to 0 with n = 2, and 0 < 0x80 refuses it as
        // overlong. ED A0 80 passes that test but decodes to 0xD800, a surrogate.
        const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n;
    }
    return true;
}

bool WellFormedUtf16(std::u16string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] >= 0xD800 && s[i] <= 0xDBFF) {
            if (i + 1 >= s.size() || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF) return false;
            // Steps over the low half of the pair, which would otherwise be taken for a lone one
            // on the next turn. D83D DE00 passes; DE00 D83D fails at its first unit.
            ++i;
        } else if (s[i] >= 0xDC00 && s[i] <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

// MultiByteToWideChar with a size query first; nullopt when it refuses.
std::optional<std::u16string> Widen(const std::string& s, DWORD flags) {
    // s must not be empty: a length of 0 is itself an invalid argument, and its error would fail
    // the check below.
    const int n =
        MultiByteToWideChar(CP_UTF8, flags, s.data(), static_cast<int>(s.size()), nullptr, 0);
    if (n == 0) {
        FUZZ_CHECK(GetLastError() == ERROR_NO_UNICODE_TRANSLATION, "an unexplained refusal");
        return std::nullopt;
    }
    std::u16string out(static_cast<std::size_t>(n), u'\0');
    // With n = 1 the short buffer would have length 0, which asks for the size again instead of
    // being refused. The last error is cleared first so that the code checked comes from this
    // call.
    if (n > 1) {
        SetLastError(0);
        FUZZ_CHECK(MultiByteToWideChar(CP_UTF8, flags, s.data(), static_cast<int>(s.size()),
                                       reinterpret_cast<LPWSTR>(out.data()), n - 1) == 0 &&
                       GetLastError() == ERROR_INSUFFICIENT_BUFFER,
                   "a buffer one unit short was filled");
    }
    FUZZ_CHECK(MultiByteToWideChar(CP_UTF8, flags, s.data(), static_cast<int>(s.size()),
                                   reinterpret_cast<LPWSTR>(out.data()), n) == n,
               "the conversion needs another length than the query said");
    return out;
}

// The counterpart of Widen, with the same three calls: query, one unit short, exact. The
// default-character arguments stay null because CP_UTF8 does not accept them.
std::optional<std::string> Narrow(const std::u16string& s, DWORD flags) {
    const auto* in = reinterpret_cast<LPCWSTR>(s.data());
    const int n = WideCharToMultiByte(CP_UTF8, flags, in, static_cast<int>(s.size()), nullptr, 0,
                                      nullptr, nullptr);
    if (n == 0) {
        FUZZ_CHECK(GetLastError() == ERROR_NO_UNICODE_TRANSLATION, "an unexplained refusal");
        return std::nullopt;
    }
    std::string out(static_cast<std::size_t>(n), '\0');
    // For U+00E9 n is 2, and a buffer of one byte must be refused, not left holding half a
    // character.
    if (n > 1) {
        SetLastError(0);
        FUZZ_CHECK(WideCharToMultiByte(CP_UTF8, flags, in, static_cast<int>(s.size()), out.data(),
                                       n - 1, nullptr, nullptr) == 0 &&
                       GetLastError() == ERROR_INSUFFICIENT_BUFFER,
                   "a buffer one unit short was filled");
    }
    FUZZ_CHECK(WideCharToMultiByte(CP_UTF8, flags, in, static_cast<int>(s.size()), out.data(), n,
                                   nullptr, nullptr) == n,
               "the conversion needs another length than the query said");
    return out;
}

}  // namespace

// The low bit of the first byte picks the direction and the remaining bytes are the text, so one
// corpus exercises both.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Machine();
    if (size < 2) return 0;
    const std::string text = fuzz::Text(data + 1, size - 1);
    if (data[0] & 1) {
        // UTF-8 in.
        const bool well_formed = WellFormedUtf8(text);
        const auto strict = Widen(text, MB_ERR_INVALID_CHARS);
        const auto lenient = Widen(text, 0);
        FUZZ_CHECK(strict.has_value() == well_formed, "the strict conversion misjudged the text");
        FUZZ_CHECK(lenient.has_value(), "the lenient conversion refused");
        FUZZ_CHECK(WellFormedUtf16(*lenient), "the lenient conversion made lone surrogates");
        FUZZ_CHECK(winplat::Utf8ToUtf16(text) == *lenient, "Utf8ToUtf16 differs");
        // Filled beforehand so that a refusal that leaves the old content in place is caught:
        // ill-formed text must come back with an empty result.
        std::u16string exact = u"left over";
        FUZZ_CHECK(winplat::StrictUtf8ToUtf16(text, exact) == well_formed,
                   "StrictUtf8ToUtf16 misjudged the text");
        FUZZ_CHECK(well_formed ? exact == *lenient : exact.empty(),
                   "StrictUtf8ToUtf16 gave another text");
        if (strict) {
            FUZZ_CHECK(*strict == *lenient, "strict and lenient differ on well-formed text");
            // A refusal fails this check too, since an empty optional equals no string.
            FUZZ_CHECK(Narrow(*strict, WC_ERR_INVALID_CHARS) == text, "no round trip");
            FUZZ_CHECK(winplat::Utf16ToUtf8(*strict) == text, "Utf16ToUtf8 gives no round trip");
        }
    } else {
        // UTF-16 in.
        std::u16string wide((size - 1) / 2, u'\0');
        // An odd last byte is dropped: 6 bytes of input give 5 / 2 = 2 units, and 2 bytes give
        // none, which Narrow could not take.
        if (wide.empty()) return 0;
        // Copied rather than cast, because data + 1 need not be aligned for 16-bit units.
        std::memcpy(wide.data(), data + 1, wide.size() * 2);
        const bool well_formed = WellFormedUtf16(wide);
        const auto strict = Narrow(wide, WC_ERR_INVALID_CHARS);
        const auto lenient = Narrow(wide, 0);
        FUZZ_CHECK(strict.has_value() == well_formed, "the strict conversion misjudged the text");
        // The lenient result has to be well formed even when wide holds lone surrogates, so it is
        // judged by the same decoder as the input of the other branch.
        FUZZ_CHECK(lenient.has_value() && WellFormedUtf8(*lenient),
                   "the lenient conversion made ill-formed UTF-8");
        FUZZ_CHECK(winplat::Utf16ToUtf8(wide) == *lenient, "Utf16ToUtf8 differs");
        std::string exact = "left over";
        FUZZ_CHECK(winplat::StrictUtf16ToUtf8(wide, exact) == well_formed,
                   "StrictUtf16ToUtf8 misjudged the text");
        FUZZ_CHECK(well_formed ? exact == *lenient : exact.empty(),
                   "StrictUtf16ToUtf8 gave another text");
        if (strict) {
            FUZZ_CHECK(*strict == *lenient, "strict and lenient differ on well-formed text");
            FUZZ_CHECK(Widen(*strict, MB_ERR_INVALID_CHARS) == wide, "no round trip");
        }
    }
    return 0;
}
