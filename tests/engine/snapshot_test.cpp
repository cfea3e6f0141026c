#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "engine/snapshot.h"
#include "support/file_bytes.h"
#include "support/temp_machine.h"

namespace {

namespace fs = std::filesystem;

class SnapshotFiles : public testing::Test {
protected:
    // The order matters: the descriptors are counted last, so what the first engine call opens for
    // good is already in the baseline. The warm-up file is removed again because several tests
    // compare the complete directory listing.
    void SetUp() override {
        dir_ = machine_.MapDrive('S');
        CreateLibraryFile("S:\\warm.slb", "");  // the machine database opens once, up front
        fs::remove(dir_ / "warm.slb");
        fds_before_ = OpenDescriptorCount();
    }
    void TearDown() override {
        // Every routine closes its file on every path, the failing ones included.
        EXPECT_EQ(OpenDescriptorCount(), fds_before_);
    }
    // Gives the engine's name for a file in dir_. Slashes are turned into backslashes in the
    // by-value copy, so "none/lib.slb" becomes "S:\none\lib.slb".
    static std::string Path(std::string name) {
        std::replace(name.begin(), name.end(), '/', '\\');
        return "S:\\" + name;
    }
    // Goes through the host path and not through the engine's writers, so a test can also plant
    // content those writers would refuse.
    void Put(const std::string& name, const std::string& bytes) const {
        WriteBytes(dir_ / name, bytes);
    }
    std::string Get(const std::string& name) const { return ReadBytes(dir_ / name); }
    // Comparing the complete listing, not just asking whether one file exists, is what reveals a
    // temporary file left behind by a write.
    std::vector<std::string> Names() const { return SortedNames(dir_); }
    // Copies the list into a vector so that one EXPECT_EQ checks number, order and spelling of the
    // entries together.
    static std::vector<std::string> Lines(const TStringList& list) {
        std::vector<std::string> out;
        for (int i = 0; i < list.Count(); ++i) out.push_back(list.Strings(i));
        return out;
    }

    // Declared first and therefore destroyed last; dir_ is a directory of this machine and is only
    // set once SetUp has mapped the drive.
    TempMachine machine_;
    fs::path dir_;
    int fds_before_ = 0;
};

TEST_F(SnapshotFiles, HeaderForms) {
    struct Case {
        std::string bytes;
        // A third marker, -2, stands for a count that raises EConvertError.
        std::int32_t entries;  // -1: no header
        std::int32_t params;   // -7: left as it was
    };
    // The fields are what lies between the bars behind the count's own bar. In "I|5|anything|||"
    // the rest is "anything|||", which three bars split into four fields; in "I|5|" the rest is
    // empty and gives none.
    const Case cases[] = {
        {"I|5\r\n", 5, 0},
        {"I|5|\r\n", 5, 0},
        {"I|5|$0=Owner\r\n", 5, 1},
        {"I|5|$0=Owner|$1=Reader\r\nD|\r\n", 5, 2},
        {"I|5|anything|||\r\n", 5, 4},  // every field behind the count counts
        {"I|0\r\n", 0, 0},
        {"I|12", 12, 0},               // no line end
        {"I|3\x1A|$0=x\r\n", 3, 0},     // 0x1A ends the file inside the header
        {"I|3\n|$0=x\r\n", -2, -7},    // LF alone ends no line: "3\n" is no count
        {"i|5\r\n", -1, -7},
        {"I |5\r\n", -1, -7},
        {"\r\nI|5\r\n", -1, -7},
        {"", -1, -7},
        {"D|\r\n", -1, -7},
        {"I|-1\r\n", -1, -7},           // a negative count is no header
        {"I|-5|$0=x\r\n", -1, -7},
    };
    for (const Case& c : cases) {
        Put("s.snp", c.bytes);
        // Neither start value is a plausible result: 99 must be overwritten even when there is no
        // header, where entries becomes -1, while params must still be -7 then.
        std::int32_t entries = 99;
        std::int32_t params = -7;
        if (c.entries == -2) {
            EXPECT_THROW(GetSnapshotInfo(Path("s.snp"), entries, params), EConvertError);
            continue;
        }
        const bool ok = GetSnapshotInfo(Path("s.snp"), entries, params);
        EXPECT_EQ(ok, c.entries != -1) << testing::PrintToString(c.bytes);
        EXPECT_EQ(entries, c.entries) << testing::PrintToString(c.bytes);
        EXPECT_EQ(params, c.params) << testing::PrintToString(c.bytes);
    }
}

// The one count of parameter fields that the reader, the parameters dialog and its rewrite share.
TEST_F(SnapshotFiles, ParameterFieldsAreTheOnesTheReaderCounts) {
    struct Case {
        std::string header;
        std::vector<std::string> fields;
    };
    // An empty rest and a rest of empty fields differ: "I|5|" has nothing behind the bar and
    // yields no field, while "I|5||" leaves "|", which splits into two empty ones.
    const Case cases[] = {
        {"I|5", {}},
        {"I|5|", {}},
        {"I|5||", {"", ""}},
        {"I|5||$0=Name", {"", "$0=Name"}},
        {"I|5|$0=Owner|$1=Reader", {"$0=Owner", "$1=Reader"}},
        {"I|5|$0=Owner|", {"$0=Owner", ""}},
        {"I|5|anything|||", {"anything", "", "", ""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SnapshotParamFields(c.header), c.fields) << c.header;
        // The splitter gets the bare header line, the reader the same line from a file with its
        // line end; both must arrive at the same number.
        Put("s.snp", c.header + "\r\n");
        std::int32_t entries = 0;
        std::int32_t params = -1;
        ASSERT_TRUE(GetSnapshotInfo(Path("s.snp"), entries, params)) << c.header;
        EXPECT_EQ(params, static_cast<std::int32_t>(c.fields.size())) << c.header;
    }
}

// Once the line's first field is "I", a bad count is an error and not a missing header, even with
// no bar at all as in "I". 99999999999 consists of digits only but does not fit 32 bits. A
// negative count, by contrast, converts and is answered with false.
TEST_F(SnapshotFiles, CountThatIsNoIntegerRaises) {
    for (const char* bytes : {"I|x\r\n", "I|\r\n", "I\r\n", "I|5a|$0=x\r\n", "I|99999999999\r\n"}) {
        Put("s.snp", bytes);
        std::int32_t entries = 0;
        std::int32_t params = 0;
        EXPECT_THROW(GetSnapshotInfo(Path("s.snp"), entries, params), EConvertError) << bytes;
    }
}

TEST_F(SnapshotFiles, MissingSnapshotRaisesInOutError) {
    std::int32_t entries = 0;
    std::int32_t params = 0;
    // Caught by hand because the error code is checked too; 2 is the runtime's code for a file not
    // found. FAIL returns from the test and throws nothing the handler could swallow.
    try {
        GetSnapshotInfo(Path("none.snp"), entries, params);
        FAIL() << "nothing raised";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode, 2);
    }
}

// The caller goes on reading from the same TextFile, so the header reader must consume exactly one
// line and leave the file open. It returns the count itself, or -1 for no header.
TEST_F(SnapshotFiles, HeaderReaderLeavesTheFileAtTheSecondLine) {
    Put("s.snp", "I|2|$0=Owner\r\nD|\r\nA|$0|-R------|-R------\r\nE|\r\n");
    TextFile f(Path("s.snp"));
    std::int32_t params = 0;
    EXPECT_EQ(ReadSnapshotHeader(f, params), 2);
    EXPECT_EQ(params, 1);
    ASSERT_TRUE(f.IsOpen());
    EXPECT_EQ(f.ReadLn(), "D|");
    f.Close();

    Put("bad.snp", "X|2\r\nD|\r\n");
    TextFile g(Path("bad.snp"));
    params = 42;
    EXPECT_EQ(ReadSnapshotHeader(g, params), -1);
    EXPECT_EQ(params, 42);
    ASSERT_TRUE(g.IsOpen());  // open for the caller on this path too
    // The rejected line "X|2" is used up all the same, so a caller cannot read it again from here.
    EXPECT_EQ(g.ReadLn(), "D|");
}

TEST_F(SnapshotFiles, NewLibraryIsItsHeaderAlone) {
    EXPECT_TRUE(CreateLibraryFile(Path("lib.slb"), ""));
    EXPECT_EQ(Get("lib.slb"), "I|0|\r\n");
    std::string desc = "stale";
    TStringList list;
    // The stale entry and description show that reading replaces what the caller passed in and
    // does not add to it.
    list.Add("stale=entry");
    EXPECT_TRUE(ReadLibraryFile(Path("lib.slb"), desc, list));
    EXPECT_EQ(desc, "");
    EXPECT_EQ(list.Count(), 0);

    // Creating over an existing library replaces it; the listing then shows that no helper file
    // remains.
    EXPECT_TRUE(CreateLibraryFile(Path("lib.slb"), "Server builds"));
    EXPECT_EQ(Get("lib.slb"), "I|0|Server builds\r\n");
    EXPECT_EQ(Names(), (std::vector<std::string>{"lib.slb"}));
}

TEST_F(SnapshotFiles, LibraryWrittenByteForByteAndReadBack) {
    TStringList list;
    list.Add("base.snp=Base permissions");
    // On reading back, only the first bar behind the name separates, so a comment may hold bars
    // although a description may not.
    list.Add("Web.snp=Web | with bar");  // the comment is the rest of the line
    EXPECT_TRUE(WriteLibraryFile(Path("lib.slb"), "Build server", list));
    EXPECT_EQ(Get("lib.slb"),
              "I|2|Build server\r\nF|base.snp|Base permissions\r\nF|Web.snp|Web | with bar\r\n");
    std::string desc;
    TStringList back;
    EXPECT_TRUE(ReadLibraryFile(Path("lib.slb"), desc, back));
    EXPECT_EQ(desc, "Build server");
    EXPECT_EQ(Lines(back), Lines(list));

    // The count in the header comes from the list: no entries give 0, and the two old F lines must
    // be gone.
    TStringList empty;
    EXPECT_TRUE(WriteLibraryFile(Path("lib.slb"), "Build server", empty));
    EXPECT_EQ(Get("lib.slb"), "I|0|Build server\r\n");
}

TEST_F(SnapshotFiles, LibraryValidity) {
    struct Case {
        const char* what;
        std::string bytes;
        bool valid;
        const char* desc;
        std::vector<std::string> entries;
    };
    // A library is valid when no line is refused and the entries left at the end number what the
    // header says. Two spellings of a.snp leave one entry, so the file fails with count 2 and
    // passes with count 1. An empty comment removes the name: a, b, then an empty A leave only b,
    // and a.SNP is appended behind it, which makes two.
    const Case cases[] = {
        {"plain", "I|1|d\r\nF|a.snp|c\r\n", true, "d", {"a.snp=c"}},
        {"no line end at the end", "I|1|d\r\nF|a.snp|c", true, "d", {"a.snp=c"}},
        {"description cut at a bar", "I|0|one|two\r\n", true, "one", {}},
        {"0x1A ends it", "I|1|d\r\nF|a.snp|c\r\n\x1A" "F|b.snp|c\r\n", true, "d", {"a.snp=c"}},
        {"empty comment", "I|2|d\r\nF|a.snp|c\r\nF|b.snp|\r\n", false, "d", {"a.snp=c"}},
        {"name twice", "I|2|d\r\nF|A.SNP|one\r\nF|a.snp|two\r\n", false, "d", {"a.snp=two"}},
        {"name twice, counted once", "I|1|d\r\nF|A.SNP|one\r\nF|a.snp|two\r\n", true, "d",
         {"a.snp=two"}},
        {"empty comment of a new name adds nothing", "I|0|d\r\nF|a.snp|\r\n", true, "d", {}},
        {"count too high", "I|2|d\r\nF|a.snp|c\r\n", false, "d", {"a.snp=c"}},
        {"count too low", "I|0|d\r\nF|a.snp|c\r\n", false, "d", {"a.snp=c"}},
        {"blank last line", "I|1|d\r\nF|a.snp|c\r\n\r\n", false, "d", {"a.snp=c"}},
        {"other line", "I|1|d\r\nA|a.snp|c\r\n", false, "d", {}},
        {"lower-case f", "I|1|d\r\nf|a.snp|c\r\n", false, "d", {}},
        {"lower-case i", "i|0|d\r\n", false, "<kept>", {}},
        {"empty file", "", false, "<kept>", {}},
        {"negative count", "I|-1|d\r\n", false, "<kept>", {}},
        {"backslash in name", "I|1|d\r\nF|..\\x.snp|c\r\n", false, "d", {}},
        {"slash in name", "I|1|d\r\nF|sub/x.snp|c\r\n", false, "d", {}},
        {"drive in name", "I|1|d\r\nF|c:x.snp|c\r\n", false, "d", {}},
        {"dots in name", "I|1|d\r\nF|..|c\r\n", false, "d", {}},
        {"equals in name", "I|1|d\r\nF|a=b.snp|c\r\n", false, "d", {}},
        {"empty name", "I|1|d\r\nF||c\r\n", false, "d", {}},
        {"wildcard in name", "I|1|d\r\nF|*.snp|c\r\n", false, "d", {}},
        {"a lone dot as name", "I|1|d\r\nF|.|c\r\n", false, "d", {}},
        {"control character in name", "I|1|d\r\nF|a\x01.snp|c\r\n", false, "d", {}},
        {"question mark in name", "I|1|d\r\nF|a?.snp|c\r\n", false, "d", {}},
        {"angle bracket in name", "I|1|d\r\nF|a>b.snp|c\r\n", false, "d", {}},
        {"dots inside names are plain names",
         "I|3|d\r\nF|s1..snp|c\r\nF|v1..2.snp|c\r\nF|..x|c\r\n", true, "d",
         {"s1..snp=c", "v1..2.snp=c", "..x=c"}},
        {"a LF alone is part of the description and the comment", "I|1|d\ne\r\nF|a.snp|c\nd\r\n",
         true, "d\ne", {"a.snp=c\nd"}},
        // Names are compared as file names are: U+00FF and U+0178 are one letter, and an overlong
        // sequence is no letter at all.
        {"small and capital y with diaeresis are one name",
         "I|2|d\r\nF|\xC3\xBF.snp|one\r\nF|\xC5\xB8.snp|two\r\n", false, "d",
         {"\xC5\xB8.snp=two"}},
        {"an overlong A is another name than A",
         "I|2|d\r\nF|A.snp|one\r\nF|\xE0\x81\x81.snp|two\r\n", true, "d",
         {"A.snp=one", "\xE0\x81\x81.snp=two"}},
        {"the name/value rule: a removed name comes back at the end",
         "I|2|d\r\nF|a.snp|x\r\nF|b.snp|y\r\nF|A.snp|\r\nF|a.SNP|z\r\n", true, "d",
         {"b.snp=y", "a.SNP=z"}},
        {"entries kept up to a bad line",
         "I|3|d\r\nF|a.snp|c\r\nF|b.snp|c\r\nX\r\nF|c.snp|c\r\n", false, "d",
         {"a.snp=c", "b.snp=c"}},
    };
    for (const Case& c : cases) {
        Put("lib.slb", c.bytes);
        // Shows when each output is touched: the description is assigned only after the header is
        // accepted, so "<kept>" survives a bad header, while the list is emptied in either case.
        std::string desc = "<kept>";
        TStringList list;
        list.Add("stale=entry");
        EXPECT_EQ(ReadLibraryFile(Path("lib.slb"), desc, list), c.valid) << c.what;
        EXPECT_EQ(desc, c.desc) << c.what;
        EXPECT_EQ(Lines(list), c.entries) << c.what;
    }
}

// These two failures leave the reader as exceptions, so a caller that only tests the result for
// false does not handle them.
TEST_F(SnapshotFiles, LibraryCountThatIsNoIntegerRaises) {
    Put("lib.slb", "I|two|d\r\n");
    std::string desc;
    TStringList list;
    EXPECT_THROW(ReadLibraryFile(Path("lib.slb"), desc, list), EConvertError);
    EXPECT_THROW(ReadLibraryFile(Path("none.slb"), desc, list), EInOutError);
}

TEST_F(SnapshotFiles, WritersRefuseWhatTheFormatCannotCarry) {
    struct Case {
        const char* what;
        std::string desc;
        std::vector<std::string> entries;
    };
    // Each row would read back differently or not at all: a bar cuts the description, CR can end
    // the line, 0x1A ends the file, and a doubled name collapses into one entry and breaks the
    // count. LF is missing here because it survives a round trip.
    const Case cases[] = {
        {"bar in description", "a|b", {}},
        {"CR in description", "a\rb", {}},
        {"0x1A in description", "a\x1A", {}},
        {"bar in name", "d", {"a|b.snp=c"}},
        {"no name", "d", {"=c"}},
        {"line without pair", "d", {"a.snp"}},
        {"backslash in name", "d", {"x\\a.snp=c"}},
        {"dots in name", "d", {"..=c"}},
        {"CR in comment", "d", {"a.snp=c\rd"}},
        {"dot as name", "d", {".=c"}},
        {"control character in name", "d", {"a\x7F.snp=c"}},
        {"name twice in two spellings of one letter", "d",
         {"\xC3\xBF.snp=one", "\xC5\xB8.snp=two"}},
        {"0x1A in comment", "d", {"a.snp=\x1A"}},
        {"name twice", "d", {"a.snp=one", "A.SNP=two"}},
    };
    // The old library is there before each attempt, so a refusal that came after truncating or
    // replacing it would show in the bytes.
    Put("lib.slb", "I|0|old\r\n");
    for (const Case& c : cases) {
        TStringList list;
        for (const auto& e : c.entries) list.Add(e);
        EXPECT_THROW(WriteLibraryFile(Path("lib.slb"), c.desc, list), ESnapshotFormatError)
            << c.what;
        EXPECT_EQ(Get("lib.slb"), "I|0|old\r\n") << c.what;
        EXPECT_EQ(Names(), (std::vector<std::string>{"lib.slb"})) << c.what;
    }
    EXPECT_THROW(CreateLibraryFile(Path("new.slb"), "x|y"), ESnapshotFormatError);
    EXPECT_FALSE(fs::exists(dir_ / "new.slb"));
    TextFile f;
    WriteHeaderLine(Path("new.slb"), 1, "d", f);
    // With list entries of the form name=comment, an equals sign in the name would move the split:
    // "a=b.snp" would read as name "a".
    EXPECT_THROW(WriteLibraryEntry("a=b.snp", "c", f), ESnapshotFormatError);
    // The reader takes an empty comment as the removal of the name, so such a line could never
    // come back as an entry.
    EXPECT_THROW(WriteLibraryEntry("a.snp", "", f), ESnapshotFormatError);
    EXPECT_THROW(WriteHeaderLine(Path("new.slb"), -1, "d", f), ESnapshotFormatError);
}

// Whatever the reader takes as a valid library, the writer writes back as it was: an edit in the
// library window rewrites the whole file from what was read.
TEST_F(SnapshotFiles, AValidLibraryRewritesUnchanged) {
    // Covers the odd content the reader accepts: LF inside descriptions and comments, even at both
    // ends of a comment, dots within names, an overlong sequence, and control characters, which
    // are allowed in comments but not in names.
    const std::string cases[] = {
        "I|0|\r\n",
        "I|2|Build\nserver\r\nF|a.snp|first\nsecond\r\nF|b.snp|\nx\n\r\n",
        "I|2|d\r\nF|s1..snp|c\r\nF|v1..2.snp|c | with bar\r\n",
        "I|2|d\r\nF|\xC3\xBF.snp|c\r\nF|\xE0\x81\x81.snp|\x01\x7F\r\n",
    };
    for (const std::string& bytes : cases) {
        Put("lib.slb", bytes);
        std::string desc;
        TStringList list;
        ASSERT_TRUE(ReadLibraryFile(Path("lib.slb"), desc, list)) << testing::PrintToString(bytes);
        EXPECT_NO_THROW(WriteLibraryFile(Path("lib.slb"), desc, list))
            << testing::PrintToString(bytes);
        EXPECT_EQ(Get("lib.slb"), bytes);
    }
}

TEST_F(SnapshotFiles, EntryNamesAreLookedUpAsFileNames) {
    TStringList list;
    for (const char* line : {"a.snp=x", "\xC3\xBF.snp=y", "\xE0\x81\x81.snp=z"}) list.Add(line);
    EXPECT_EQ(IndexOfLibraryEntry(list, "A.SNP"), 0);
    EXPECT_EQ(IndexOfLibraryEntry(list, "\xC5\xB8.SNP"), 1);
    EXPECT_EQ(IndexOfLibraryEntry(list, "\xE0\x81\x81.SNP"), 2);
    // Without a.snp the overlong name is the only one left that could be mistaken for A.snp, so -1
    // proves the two are kept apart.
    list.Delete(0);
    EXPECT_EQ(IndexOfLibraryEntry(list, "A.snp"), -1);  // an overlong A is no A
}

TEST_F(SnapshotFiles, WriteAbandonedHalfwayLeavesTheOldLibrary) {
    Put("lib.slb", "I|1|old\r\nF|a.snp|kept\r\n");
    try {
        // Declared inside the try block so that unwinding destroys it before the directory is
        // examined; a file dropped unfinished must leave neither a changed library nor a leftover.
        TextFile f;
        WriteHeaderLine(Path("lib.slb"), 2, "new", f);
        WriteLibraryEntry("b.snp", "fine", f);
        WriteLibraryEntry("c|d.snp", "refused", f);
        FAIL() << "the bad entry was written";
    } catch (const ESnapshotFormatError&) {
    }
    EXPECT_EQ(Get("lib.slb"), "I|1|old\r\nF|a.snp|kept\r\n");
    EXPECT_EQ(Names(), (std::vector<std::string>{"lib.slb"}));
}

TEST_F(SnapshotFiles, WriteFailingOnDiskLeavesTheOldLibrary) {
    const std::string old = "I|1|old\r\nF|a.snp|kept\r\n";
    Put("lib.slb", old);
    TStringList list;
    // Each line takes at least 18 bytes, as in "F|s0.snp|comment" plus CR LF, so 2000 of them
    // exceed 36000 bytes and run well past the 4096-byte limit set below.
    for (int i = 0; i < 2000; ++i) list.Add("s" + std::to_string(i) + ".snp=comment");
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding the file size limit sends SIGXFSZ, which ends the process by default. Ignored, it
    // lets the write fail with an error that the engine can turn into EInOutError.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered; the hard limit stays, so the process may raise it again
    // afterwards.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The outcome is only noted here and checked after limit and signal handler are restored, so
    // the assertions and their output do not run under the small limit.
    bool raised = false;
    try {
        WriteLibraryFile(Path("lib.slb"), "new", list);
    } catch (const EInOutError&) {
        raised = true;
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(raised);
    EXPECT_EQ(Get("lib.slb"), old);
    EXPECT_EQ(Names(), (std::vector<std::string>{"lib.slb"}));
}

TEST_F(SnapshotFiles, WriteIntoAMissingFolderRaises) {
    TStringList list;
    EXPECT_THROW(WriteLibraryFile(Path("none/lib.slb"), "d", list), EInOutError);
    EXPECT_THROW(CreateLibraryFile(Path("none/lib.slb"), "d"), EInOutError);
}

}  // namespace
