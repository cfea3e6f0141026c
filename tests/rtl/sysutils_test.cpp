/*
 * Runs the number, case, comparison and path helpers over literal inputs. Accepted numbers are
 * compared by value and refused ones by the full message of the exception, which quotes the input.
 */
#include <gtest/gtest.h>

#include "rtl/sysutils.h"

namespace {

TEST(StrToInt, AcceptsStrictDecimalOnly) {
    struct Case {
        const char* text;
        bool ok;
        std::int32_t value;
    };
    // Both ends of the 32-bit range are tried with their outer neighbours: 2147483647 passes and
    // 2147483648 does not. The twenty-digit number exceeds 64 bits as well, so a wider sum that
    // wraps round would not escape notice.
    const Case cases[] = {
        {"0", true, 0},
        {"5", true, 5},
        {"-12", true, -12},
        {"+7", true, 7},
        {"007", true, 7},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"99999999999999999999", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {" 5", false, 0},
        {"5 ", false, 0},
        {"$1F", false, 0},
        {"0x10", false, 0},
        {"1e3", false, 0},
        {"12a", false, 0},
    };
    for (const Case& c : cases) {
        if (c.ok) {
            EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
        } else {
            try {
                StrToInt(c.text);
                ADD_FAILURE() << "accepted '" << c.text << "'";
            } catch (const EConvertError& e) {
                EXPECT_EQ(e.Message(), "'" + std::string(c.text) + "' is not a valid integer value");
            }
        }
    }
}

TEST(SysUtils, CaseOfAsciiLettersOnly) {
    // The two bytes of the accented letter pass unchanged here, whereas AnsiSameText below does
    // fold such letters.
    EXPECT_EQ(UpperCase("dom\\Ann-\xC3\xA9"), "DOM\\ANN-\xC3\xA9");
    EXPECT_EQ(LowerCase("C:\\SNAPS\\Lib.SLB"), "c:\\snaps\\lib.slb");
}

TEST(SysUtils, CompareTextIgnoresCase) {
    EXPECT_EQ(AnsiCompareText("Everyone", "EVERYONE"), 0);
    EXPECT_LT(AnsiCompareText("abc", "ABD"), 0);
    EXPECT_GT(AnsiCompareText("abcd", "ABC"), 0);
    EXPECT_TRUE(AnsiSameText("\xC3\x85sa", "\xC3\xA5SA"));  // Åsa
    EXPECT_NE(CompareStr("a", "A"), 0);
}

TEST(SysUtils, PathParts) {
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
        const char* ext;
    };
    // The folder keeps its final separator or drive colon, so folder plus name gives the path
    // back. The extension starts at the last dot of the name alone: "a.b.snp" gives ".snp", and
    // the dot in "dir.d" does not count.
    const Case cases[] = {
        {"c:\\snaps\\lib.slb", "c:\\snaps\\", "lib.slb", ".slb"},
        {"c:lib.slb", "c:", "lib.slb", ".slb"},
        {"lib.slb", "", "lib.slb", ".slb"},
        {"c:\\snaps\\", "c:\\snaps\\", "", ""},
        {"c:/snaps/a.b.snp", "c:/snaps/", "a.b.snp", ".snp"},
        {"c:\\dir.d\\noext", "c:\\dir.d\\", "noext", ""},
        {"\\\\server\\share\\x.snp", "\\\\server\\share\\", "x.snp", ".snp"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtractFilePath(c.path), c.folder) << c.path;
        EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
        EXPECT_EQ(ExtractFileExt(c.path), c.ext) << c.path;
    }
}

}  // namespace
