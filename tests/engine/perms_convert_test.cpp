#include <gtest/gtest.h>

#include "engine/perms_convert.h"

namespace {

TEST(PermissionString, BothWays) {
    struct Case {
        TPermCode code;
        const char* letters;
        TPermCode reads_back;
    };
    const Case cases[] = {
        {0, "N-------", 0},
        {0x40, "-------A", 0x40},
        {0x80, "--------", 0x80},
        {0x01, "-R------", 0x01},
        {0x03, "-RW-----", 0x03},
        {0x0F, "-RWXD---", 0x0F},
        {0x3F, "-RWXDPO-", 0x3F},
        {0x20, "------O-", 0x20},
        {0x41, "-R-----A", 0x40},   // All with other bits reads back as All alone
        {0x7F, "-RWXDPOA", 0x40},
        {0x81, "-R------", 0x01},   // No Access has no letter
        {0xC0, "-------A", 0x40},
        {0x100, "--------", 0x80},  // bits beyond No Access have none either
    };
    for (const Case& c : cases) {
        std::string s = "stale";
        CodeToLetters(c.code, s);
        EXPECT_EQ(s, c.letters) << "code " << c.code;
        EXPECT_EQ(LettersToCode(s), c.reads_back) << s;
    }
}

TEST(PermissionString, ReadingStrings) {
    struct Case {
        const char* s;
        TPermCode code;
    };
    const Case cases[] = {
        {"NRWXDPOA", 0},       // N first wins whatever follows
        {"N-------", 0},
        {"-RWXDPOA", 0x40},    // then A wins
        {"xxxxxxxA", 0x40},
        {"-rwxdpo-", 0x80},    // letters are upper case, compared exactly
        {"--W-D---", 0x0A},
        {"-WR-----", 0x80},    // a letter counts only in its own place
        {"--------", 0x80},
        {"        ", 0x80},
        {"-R------|-R------", 0x01},  // only the first eight are read
    };
    for (const Case& c : cases) EXPECT_EQ(LettersToCode(c.s), c.code) << c.s;
}

TEST(PermissionString, ShorterThanEightIsMalformed) {
    for (const char* s : {"", "N", "-R-----", "-------"}) {
        EXPECT_THROW(LettersToCode(s), EConvertError) << s;
    }
}

std::string Marks(const std::string& row) {
    // Key, then nine one-character marks, each followed by CR.
    std::string marks;
    const std::size_t first = row.find('\r');
    for (std::size_t i = first + 1; i < row.size(); i += 2) {
        EXPECT_EQ(row[i + 1], '\r');
        marks += row[i];
    }
    return marks;
}

TEST(GridRow, BothWays) {
    struct Case {
        TPermCode code;
        bool dir;
        const char* marks;  // None Specified, 1, 2, 4, 8, 16, 32, 64, 128
        TPermCode reads_back;
    };
    const Case cases[] = {
        {0, false, "X        ", 0},
        {0, true, "         ", 0x80},  // a directory part never marks None Specified
        {0x80, false, "        X", 0x80},
        {0x80, true, "        X", 0x80},
        {0x40, false, "       X ", 0x40},
        {0x01, true, " X       ", 0x01},
        {0x0F, false, " XXXX    ", 0x0F},
        {0x3F, true, " XXXXXX  ", 0x3F},
        {0x41, false, " X     X ", 0x40},
    };
    for (const Case& c : cases) {
        std::string row;
        BuildRow(c.code, "DOM\\ann", c.dir, row);
        EXPECT_EQ(row.substr(0, 8), "DOM\\ann\r");
        EXPECT_EQ(Marks(row), c.marks) << "code " << c.code << " dir " << c.dir;
        EXPECT_EQ(std::count(row.begin(), row.end(), '\r'), 10);
        TStringList cells;
        cells.SetText(row);
        ASSERT_EQ(cells.Count(), 10);
        EXPECT_EQ(RowToCode(cells), c.reads_back) << "code " << c.code << " dir " << c.dir;
    }
}

TEST(GridRow, ReadingCells) {
    struct Case {
        std::vector<std::string> cells;
        TPermCode code;
    };
    const Case cases[] = {
        {{"k", "X", "X", "X", "", "", "", "", "X"}, 0},  // None Specified first
        {{"k", " ", "X", "", "", "", "", "", "X"}, 0x40},
        {{"k", " ", " ", "X", " ", "X", " ", " ", " "}, 0x0A},
        {{"k", " ", " ", " ", " ", " ", " ", " ", " "}, 0x80},
        {{"k", "x", "x"}, 0x80},  // lower case is no mark
        {{"k", " ", "X"}, 0x01},  // cells the row lacks count as unmarked
        {{}, 0x80},
    };
    for (const Case& c : cases) {
        TStringList cells;
        for (const auto& s : c.cells) cells.Add(s);
        EXPECT_EQ(RowToCode(cells), c.code) << testing::PrintToString(c.cells);
    }
}

}  // namespace
