/*
 * Tests the small text helpers and the log writer. GetToken, FirstToken, CountOf and InParens are
 * driven mostly by tables of input and expected output, with output strings preset to a marker so
 * that a result left unwritten can be told from an empty one. The log tests share a fixture,
 * because the level and the target file are set through free functions and outlive a single test.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "engine/misc_utils.h"
#include "rtl/sysutils.h"
#include "support/file_bytes.h"
#include "support/temp_machine.h"

namespace {

namespace fs = std::filesystem;

TEST(GetToken, TakesFieldsFromTheLeft) {
    struct Case {
        const char* delim;
        const char* s;
        const char* token;
        const char* rest;
    };
    const Case cases[] = {
        {"|", "A|DOM\\ann|-R------", "A", "DOM\\ann|-R------"},
        {"|", "|x", "", "x"},                // a leading delimiter gives an empty field
        {"|", "last", "last", ""},           // no delimiter: all of it
        {"|", "", "", ""},
        {"|", "x|", "x", ""},
        {" - ", "Local Disk - C: - x", "Local Disk", "C: - x"},  // longer delimiters
        {" - ", "a -b", "a -b", ""},
        {"\\", "DOM\\ann\\x", "DOM", "ann\\x"},
        {"a", "xAya", "xAy", ""},            // found case-sensitively
        {"", "abc", "abc", ""},              // an empty delimiter is never found
    };
    for (const Case& c : cases) {
        std::string s = c.s;
        std::string token = "stale";
        GetToken(c.delim, s, token);
        EXPECT_EQ(token, c.token) << c.delim << " in " << c.s;
        EXPECT_EQ(s, c.rest) << c.delim << " in " << c.s;
    }
}

TEST(GetToken, ThreeFieldsThenNothing) {
    std::string s = "A|Everyone|RWXDPOA-";
    std::vector<std::string> tokens;
    for (int i = 0; i < 4; ++i) {
        // The fourth call finds s already empty and must still overwrite the token with an empty
        // string, not leave the preset text.
        std::string token = "stale";
        GetToken("|", s, token);
        tokens.push_back(token);
    }
    EXPECT_EQ(tokens, (std::vector<std::string>{"A", "Everyone", "RWXDPOA-", ""}));
    EXPECT_EQ(s, "");
}

TEST(FirstToken, LeavesItsArgumentAlone) {
    const std::string s = "D|\\Projects";
    std::string token;
    FirstToken("|", s, token);
    EXPECT_EQ(token, "D");
    EXPECT_EQ(s, "D|\\Projects");
}

TEST(CountOf, RepeatedlyFindsAndDeletes) {
    struct Case {
        const char* sub;
        const char* s;
        std::int32_t count;
    };
    // Each match is deleted and the search goes on in the joined text, so this is not a plain
    // count of occurrences. With "abc", "aaabcbcbc" shrinks to "aabcbc", then "abc", then nothing,
    // which makes 3. With "aa", "aaa" leaves a single "a" and counts 1.
    const Case cases[] = {
        {"|", "5|$0=Owner|$1=Reader", 2},
        {"|", "I|5|$0=Owner|$1=Reader", 3},
        {"|", "", 0},
        {"|", "no bars", 0},
        {"|", "||||", 4},
        {"", "abc", 0},
        {"ab", "aabb", 2},      // deleting the inner "ab" joins a new one
        {"ab", "ababab", 3},
        {"aa", "aaa", 1},        // occurrences do not overlap
        {"aa", "aaaa", 2},
        {"abc", "aaabcbcbc", 3},  // nested three deep
        {"xyz", "xy", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CountOf(c.sub, c.s), c.count) << c.sub << " in " << c.s;
    }
}

// Really deleting each match from the front of a string would shift the remaining tail every time,
// about 2 * 10^12 byte moves for this input. No time limit is asserted, so such a slowdown would
// show only as a very long run.
TEST(CountOf, LongTextIsNotQuadratic) {
    const std::string s(2'000'000, '|');
    EXPECT_EQ(CountOf("|", s), 2'000'000);
    EXPECT_EQ(CountOf("||", s), 1'000'000);
}

TEST(InParens, TakesTheLastPair) {
    struct Case {
        const char* s;
        const char* out;  // "<kept>" when Out stays as it was
    };
    // The text runs from the last "(" to the first ")" after it, which is why "(a(b)c)" gives "b"
    // and not "b)c". A parenthesis without its partner clears the output, while an empty pair or
    // no parentheses at all leaves it untouched.
    const Case cases[] = {
        {"Local Disk (C:)", "C:"},
        {"(D:)", "D:"},
        {"a (x) b (y)", "y"},
        {"a (x) b (y", ""},      // "(" with no ")" behind it
        {"a (x", ""},
        {"x) y", ""},            // ")" with no "(" before it
        {"a)(b", ""},            // the ")" before the last "(" does not count
        {"((a))", "a"},
        {"(a(b)c)", "b"},
        {"()", "<kept>"},        // the pair encloses nothing
        {"no parens", "<kept>"},
        {"", "<kept>"},
    };
    for (const Case& c : cases) {
        std::string out = "<kept>";
        InParens(c.s, out);
        EXPECT_EQ(out, c.out) << c.s;
    }
}

class LogTest : public testing::Test {
protected:
    void SetUp() override { dir_ = machine_.MapDrive('L'); }
    // Puts the level and file name back so that the next test does not inherit them; the standard
    // output test names no file and relies on this.
    void TearDown() override {
        SetLogLevel(0);
        SetLogFile("");
    }
    std::string Get(const fs::path& p) { return ReadBytes(p); }
    TempMachine machine_;
    fs::path dir_;
};

TEST_F(LogTest, LevelDecidesAndEachLineIsOnDisk) {
    const fs::path file = dir_ / "Imprint.log";
    SetLogLevel(2);
    SetLogFile("L:\\Imprint.log");
    Log(5, "File 1 of 3 - c:\\x");
    EXPECT_FALSE(fs::exists(file));  // nothing written, nothing created
    // A message is written when its number is not above the level, so 2 passes at level 2 where 5
    // did not. Reading the file straight after the call shows that the line is not held back in a
    // buffer.
    Log(2, "Applied snapshot c:\\s.snp");
    EXPECT_EQ(Get(file), "Applied snapshot c:\\s.snp\r\n");
    Log(0, "Switch: /S\n\rline");  // breaks inside the text are written as they are
    // CR LF is added even when the text brings its own break, so this line ends in LF CR CR LF.
    Log(1, "imprint: Invalid Mode.\n\r");
    EXPECT_EQ(Get(file),
              "Applied snapshot c:\\s.snp\r\nSwitch: /S\n\rline\r\nimprint: Invalid Mode.\n\r\r\n");
}

TEST_F(LogTest, NoneStillWritesLevelZero) {
    const fs::path file = dir_ / "none.log";
    SetLogLevel(0);
    SetLogFile("L:\\none.log");
    Log(1, "error");
    Log(0, "help");
    EXPECT_EQ(Get(file), "help\r\n");
}

TEST_F(LogTest, StandardOutputGetsCrLf) {
    SetLogLevel(5);
    testing::internal::CaptureStdout();
    Log(5, "File 3 of 10 - c:\\a");
    Log(6, "never");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "File 3 of 10 - c:\\a\r\n");
}

TEST_F(LogTest, UnwritableLogFileRaises) {
    SetLogLevel(5);
    // Naming a file in a missing directory does not raise here; the error comes from the first Log
    // call that has something to write.
    SetLogFile("L:\\missing\\x.log");
    EXPECT_THROW(Log(1, "lost"), EInOutError);
}

}  // namespace
