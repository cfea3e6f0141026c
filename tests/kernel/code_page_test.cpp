/*
 * Checks that the ANSI code page behaves as UTF-8 in both directions, and that text cut to a byte
 * limit keeps whole characters. The conversion tests size a buffer with one call, fill it with a
 * second and compare the result with known text. Damaged input is run twice, once to see the
 * replacement characters and once under the strict flag to see the refusal. A failing call returns
 * 0 and sets the last error, so that error is cleared just before a call that should fail.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "win/kernel.h"

namespace {

struct RoundTrip {
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

// A failure and the test list name the case, not the bytes of the record.
void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.name; }

class CodePageRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(CodePageRoundTrip, ConvertsBothWaysWithSizeQuery) {
    const RoundTrip& c = GetParam();
    // The size query names CP_ACP and the conversion below names CP_UTF8, so the case passes only
    // if both agree on the length. The length counts UTF-16 units, not characters: the four bytes
    // of astral_pair need 2, a surrogate pair.
    const int wide_needed =
        MultiByteToWideChar(CP_ACP, 0, c.utf8.data(), static_cast<int>(c.utf8.size()), nullptr, 0);
    ASSERT_EQ(wide_needed, static_cast<int>(c.utf16.size()));
    std::u16string wide(static_cast<std::size_t>(wide_needed), u'\0');
    ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, c.utf8.data(), static_cast<int>(c.utf8.size()),
                                  wide.data(), wide_needed),
              wide_needed);
    EXPECT_EQ(wide, c.utf16);

    const int narrow_needed = WideCharToMultiByte(
        CP_ACP, 0, c.utf16.data(), static_cast<int>(c.utf16.size()), nullptr, 0, nullptr, nullptr);
    ASSERT_EQ(narrow_needed, static_cast<int>(c.utf8.size()));
    std::string narrow(static_cast<std::size_t>(narrow_needed), '\0');
    ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, c.utf16.data(), static_cast<int>(c.utf16.size()),
                                  narrow.data(), narrow_needed, nullptr, nullptr),
              narrow_needed);
    EXPECT_EQ(narrow, c.utf8);
}

// The latin1 literal is split because a hex escape takes in all hex digits after it, so the e
// would join \x9F. embedded_nul passes its length of 3, as a constructor without one would stop at
// the NUL and keep just the a.
INSTANTIATE_TEST_SUITE_P(
    Texts, CodePageRoundTrip,
    testing::Values(RoundTrip{"ascii", "Report.TXT", u"Report.TXT"},
                    RoundTrip{"latin1",
                              "Gr\xC3\xBC\xC3\x9F"
                              "e",
                              u"Gr\u00FC\u00DFe"},
                    RoundTrip{"cjk", "\xE6\x96\x87\xE6\x9B\xB8", u"\u6587\u66F8"},
                    RoundTrip{"astral_pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
                    RoundTrip{"embedded_nul", std::string("a\0b", 3), std::u16string(u"a\0b", 3)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CodePage, AnsiIsUtf8) { EXPECT_EQ(GetACP(), 65001u); }

TEST(CodePage, MinusOneCountsTheTerminator) {
    // Length -1 makes the call find the end itself and count the NUL: three letters give 4, and
    // U+00E9, two bytes in UTF-8, gives 3 below.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0), 4);
    WCHAR out[4];
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, out, 4), 4);
    EXPECT_EQ(out[3], u'\0');
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\u00E9", -1, nullptr, 0, nullptr, nullptr), 3);
}

TEST(CodePage, BufferTooSmallFailsAndSaysSo) {
    WCHAR wide[2];
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 3, wide, 2), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    char narrow[3];
    SetLastError(0);
    // U+6587 takes three bytes. The array has room for them, but the size passed is 2, and that is
    // what counts.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\u6587", 1, narrow, 2, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

struct BadInput {
    const char* name;
    std::string utf8;
    std::u16string replaced;
};

// A failure and the test list name the case, not the bytes of the record.
void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name; }

class CodePageInvalidUtf8 : public testing::TestWithParam<BadInput> {};

TEST_P(CodePageInvalidUtf8, ReplacedOrRefusedUnderStrictFlag) {
    const BadInput& c = GetParam();
    WCHAR out[16];
    const int n =
        MultiByteToWideChar(CP_ACP, 0, c.utf8.data(), static_cast<int>(c.utf8.size()), out, 16);
    EXPECT_EQ(std::u16string(out, static_cast<std::size_t>(n)), c.replaced);
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, c.utf8.data(),
                                  static_cast<int>(c.utf8.size()), out, 16),
              0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
}

// The number of U+FFFD shows how far a bad sequence reaches. E6 96 is a valid start cut short and
// gives one. A0 cannot follow ED, nor 90 follow F4, so there each byte is replaced by itself,
// which gives three and four.
INSTANTIATE_TEST_SUITE_P(
    Sequences, CodePageInvalidUtf8,
    testing::Values(BadInput{"stray_continuation", "a\x80z", u"a\uFFFDz"},
                    BadInput{"overlong_slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
                    BadInput{"encoded_surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
                    BadInput{"cut_short", "x\xE6\x96", u"x\uFFFD"},
                    BadInput{"beyond_unicode", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CodePage, LoneSurrogateReplacedOrRefused) {
    const char16_t lone[] = {u'a', 0xD800, u'b'};
    char out[8];
    const int n = WideCharToMultiByte(CP_ACP, 0, lone, 3, out, 8, nullptr, nullptr);
    EXPECT_EQ(std::string(out, static_cast<std::size_t>(n)),
              "a\xEF\xBF\xBD"
              "b");
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, WC_ERR_INVALID_CHARS, lone, 3, out, 8, nullptr, nullptr),
              0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
}

TEST(CodePage, RefusesWhatUtf8CannotTake) {
    BOOL used = FALSE;
    char out[8];
    // The calls are stored and run later, so that the loop can clear the last error right before
    // each one. A source length of 0 is an error here, not an empty result, so a caller with an
    // empty string cannot simply pass its size on.
    struct {
        const char* what;
        std::function<int()> call;
        DWORD error;
    } cases[] = {
        {"other code page", [] { return MultiByteToWideChar(1252, 0, "a", 1, nullptr, 0); },
         ERROR_INVALID_PARAMETER},
        {"zero length", [] { return MultiByteToWideChar(CP_ACP, 0, "a", 0, nullptr, 0); },
         ERROR_INVALID_PARAMETER},
        {"null source", [] { return MultiByteToWideChar(CP_ACP, 0, nullptr, 1, nullptr, 0); },
         ERROR_INVALID_PARAMETER},
        {"unknown flag", [] { return MultiByteToWideChar(CP_ACP, 0x1, "a", 1, nullptr, 0); },
         ERROR_INVALID_FLAGS},
        {"default char",
         [&] { return WideCharToMultiByte(CP_ACP, 0, u"a", 1, out, 8, "?", nullptr); },
         ERROR_INVALID_PARAMETER},
        {"used default flag",
         [&] { return WideCharToMultiByte(CP_ACP, 0, u"a", 1, out, 8, nullptr, &used); },
         ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetLastError(0);
        EXPECT_EQ(c.call(), 0);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

struct Cut {
    const char* name;
    std::string text;
    std::size_t limit;
    std::string kept;
};

// A failure and the test list name the case, not the bytes of the record.
void PrintTo(const Cut& c, std::ostream* os) { *os << c.name; }

class AnsiCut : public testing::TestWithParam<Cut> {};

TEST_P(AnsiCut, NeverSplitsACharacter) {
    const Cut& c = GetParam();
    EXPECT_EQ(c.text.substr(0, winplat::AnsiPrefixLength(c.text, c.limit)), c.kept);
    char buffer[16];
    // CopyAnsi takes the buffer size with the NUL, so limit + 1 must fit in the 16 bytes.
    ASSERT_LT(c.limit, sizeof(buffer));
    const std::size_t copied = winplat::CopyAnsi(buffer, c.limit + 1, c.text);
    EXPECT_EQ(std::string(buffer), c.kept);
    EXPECT_EQ(copied, c.kept.size());
}

// A limit inside a character moves back to its start: 3 in before_two_byte would keep C3 alone, so
// 2 bytes stay, and 4 in inside_four_byte falls back to 1. Limit 0 still gives a one-byte buffer
// its NUL.
INSTANTIATE_TEST_SUITE_P(Limits, AnsiCut,
                         testing::Values(Cut{"fits", "abc", 5, "abc"},
                                         Cut{"exact", "abc", 3, "abc"},
                                         Cut{"ascii_cut", "abcdef", 4, "abcd"},
                                         Cut{"before_two_byte", "ab\xC3\xA9", 3, "ab"},
                                         Cut{"after_two_byte", "ab\xC3\xA9z", 4, "ab\xC3\xA9"},
                                         Cut{"inside_four_byte", "a\xF0\x9F\x98\x80", 4, "a"},
                                         Cut{"zero", "\xC3\xA9", 0, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// With size 0 there is no room even for the NUL, so the marker x must survive.
TEST(AnsiCut, EmptyBufferReceivesNothing) {
    char buffer[1] = {'x'};
    EXPECT_EQ(winplat::CopyAnsi(buffer, 0, "abc"), 0u);
    EXPECT_EQ(buffer[0], 'x');
}

}  // namespace
