// BSTR allocation: lengths, embedded zeros, termination and reallocation from the string itself.
#include <gtest/gtest.h>

#include <string>

#include "win/ole.h"

namespace {

TEST(Bstr, LengthsAndTermination) {
    const std::u16string with_zero(u"a\0b", 3);
    struct Case {
        const char* what;
        BSTR s;
        UINT chars;
        UINT bytes;
    } cases[] = {
        {"terminated text", SysAllocString(u"Hello"), 5, 10},
        {"empty text", SysAllocString(u""), 0, 0},
        {"embedded zero kept", SysAllocStringLen(with_zero.data(), 3), 3, 6},
        {"no source gives zeros", SysAllocStringLen(nullptr, 4), 4, 8},
        {"odd byte length", SysAllocStringByteLen("abc", 3), 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.s, nullptr);
        EXPECT_EQ(SysStringLen(c.s), c.chars);
        EXPECT_EQ(SysStringByteLen(c.s), c.bytes);
        // A whole zero character follows the bytes, so it reads as a terminated string.
        EXPECT_EQ(c.s[(c.bytes + 1) / 2], 0);
        SysFreeString(c.s);
    }
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
}

TEST(Bstr, ReallocationMayReadFromTheOldString) {
    BSTR s = SysAllocString(u"permissions");
    ASSERT_TRUE(SysReAllocStringLen(&s, s + 4, 3));  // "iss" from itself
    EXPECT_EQ(std::u16string(s, SysStringLen(s)), u"iss");
    ASSERT_TRUE(SysReAllocString(&s, u"longer than before"));
    EXPECT_EQ(std::u16string(s), u"longer than before");
    SysFreeString(s);
}

TEST(Bstr, Utf8RoundTrip) {
    const char* texts[] = {"", "plain", "J\u00f6rg", "\u65e5\u672c", "emoji \U0001F600"};
    for (const char* t : texts) {
        winplat::OleStr s(std::string_view{t});
        EXPECT_EQ(s.utf8(), t);
    }
    // A lone surrogate and a broken sequence still come through, as U+FFFD.
    const char16_t lone[] = {u'a', 0xD800, u'b', 0};
    EXPECT_EQ(winplat::Utf16ToUtf8(lone), "a\uFFFDb");
    EXPECT_EQ(winplat::Utf8ToUtf16("x\xC3"), u"x\uFFFD");
}

// Dispatch tables, type information and the text-to-boolean conversion all match names by this.
TEST(Bstr, MemberNamesMatchWithoutRegardToAsciiCaseOnly) {
    struct Case {
        const char16_t* name;
        const char* member;
        bool same;
    };
    const Case cases[] = {
        {u"SetPathName", "setpathname", true},
        {u"COUNT", "Count", true},
        {u"Count", "Counts", false},
        {u"Counts", "Count", false},
        {u"", "", true},
        {u"J\u00f6rg", "j\u00f6RG", true},   // non-ASCII compared exactly, the rest folded
        {u"J\u00d6rg", "j\u00f6rg", false},  // only ASCII letters fold
        {u"\u00f6x", "\u00f6y", false},
        {u"[", "{", false},                   // 0x5B and 0x7B differ by the case bit only
    };
    for (const Case& c : cases)
        EXPECT_EQ(winplat::same_member_name(c.name, c.member), c.same)
            << winplat::Utf16ToUtf8(c.name) << " ~ " << c.member;
}

}  // namespace
