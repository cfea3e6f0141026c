// GUID text forms as the registry keys carry them.
#include <gtest/gtest.h>

#include "win/ole.h"

namespace {

// Checks the conversion between GUID structures and their braced text in both directions, with one
// constant as the expected value. Printing is tried through the std::string helper and the
// fixed-buffer call, then parsing runs over a table of good and malformed texts.
constexpr GUID kAcl{0x4A9E04B8, 0xF1E3, 0x11D0, {0xB4, 0xB6, 0x00, 0x00, 0x4B, 0x40, 0x51, 0x07}};

TEST(Guid, PrintsBracedUpperCase) {
    EXPECT_EQ(winplat::guid_to_string(kAcl), "{4A9E04B8-F1E3-11D0-B4B6-00004B405107}");
    OLECHAR buf[39];
    EXPECT_EQ(StringFromGUID2(kAcl, buf, 39), 39);
    EXPECT_EQ(std::u16string(buf), u"{4A9E04B8-F1E3-11D0-B4B6-00004B405107}");
    // The text is 38 characters and the terminator makes 39, so a buffer of 38 gives 0 instead of
    // a shortened text.
    EXPECT_EQ(StringFromGUID2(kAcl, buf, 38), 0);
}

TEST(Guid, ParsesEitherCaseAndRefusesAnythingElse) {
    struct Case {
        const char16_t* text;
        bool ok;
    } cases[] = {
        {u"{4A9E04B8-F1E3-11D0-B4B6-00004B405107}", true},
        {u"{4a9e04b8-f1e3-11d0-b4b6-00004b405107}", true},
        {u"4A9E04B8-F1E3-11D0-B4B6-00004B405107", false},
        {u"{4A9E04B8-F1E3-11D0-B4B6-00004B40510}", false},
        {u"{4A9E04B8-F1E3-11D0-B4B600-004B405107}", false},
        {u"{4A9E04B8-F1E3-11D0-B4B6-00004B40510G}", false},
        {u"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(winplat::Utf16ToUtf8(c.text));
        // Starts as neither kAcl nor GUID_NULL, so the check below proves that a refused text
        // overwrites the output with GUID_NULL.
        CLSID id{1, 2, 3, {4}};
        EXPECT_EQ(CLSIDFromString(c.text, &id), c.ok ? S_OK : CO_E_CLASSSTRING);
        EXPECT_EQ(id, c.ok ? kAcl : GUID_NULL);
        IID iid;
        EXPECT_EQ(IIDFromString(c.text, &iid), c.ok ? S_OK : CO_E_IIDSTRING);
    }
}

}  // namespace
