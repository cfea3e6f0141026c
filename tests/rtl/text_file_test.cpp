#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

#include "rtl/text_file.h"

namespace {

namespace fs = std::filesystem;

class TextFileTest : public testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/rtl-text-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    void Put(const std::string& name, const std::string& bytes) const {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    std::string Get(const std::string& name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename());
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<std::string> ReadAll(const std::string& name) const {
        TextFile f(Path(name));
        f.Reset();
        std::vector<std::string> lines;
        while (!f.Eof()) lines.push_back(f.ReadLn());
        f.Close();
        return lines;
    }

    fs::path dir_;
};

int OpenDescriptors() {
    int n = 0;
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
        (void)e;
        ++n;
    }
    return n;
}

TEST_F(TextFileTest, ReaderLineRules) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"I|2\r\nD|\r\nE|\r\n", {"I|2", "D|", "E|"}},
        {"a\rb\r", {"a", "b"}},                         // CR alone ends a line
        {"a\nb\r\n", {"a\nb"}},                        // LF alone ends none
        {"a\r\n\r\nb", {"a", "", "b"}},                // blank line, last line without end
        {"a\r\r\n", {"a", ""}},                        // only the LF right behind a CR is skipped
        {"a\n\rb", {"a\n", "b"}},                      // LF CR: the LF belongs to the line
        {"a\r\n\x1A" "b\r\n", {"a"}},                  // 0x1A ends the file
        {"a\x1A\r\nb", {"a"}},                         // also inside a line
        {"\x1A", {}},
        {"", {}},
        {"\r\n", {""}},
        {"x|\xC3\xA9\r\n", {"x|\xC3\xA9"}},            // bytes pass unchanged
    };
    for (const Case& c : cases) {
        Put("f.txt", c.bytes);
        EXPECT_EQ(ReadAll("f.txt"), c.lines) << testing::PrintToString(c.bytes);
    }
}

TEST_F(TextFileTest, LinesLongerThanTheBufferAndCrLfSplitAcrossIt) {
    // A CR at the very end of one read and its LF at the start of the next still make one line end.
    const std::string first(64 * 1024 - 1, 'a');
    const std::string second(200000, 'b');
    Put("long.txt", first + "\r\n" + second + "\r\nend");
    EXPECT_EQ(ReadAll("long.txt"), (std::vector<std::string>{first, second, "end"}));
}

TEST_F(TextFileTest, ReadingAtTheEndGivesEmptyLines) {
    Put("one.txt", "only\r\n");
    TextFile f(Path("one.txt"));
    f.Reset();
    EXPECT_EQ(f.ReadLn(), "only");
    EXPECT_TRUE(f.Eof());
    EXPECT_EQ(f.ReadLn(), "");
    EXPECT_TRUE(f.Eof());
}

TEST_F(TextFileTest, WriterEndsEveryLineWithCrLf) {
    TextFile f(Path("out.txt"));
    f.Rewrite();
    f.WriteLn("I|1");
    f.Write("A|");
    f.WriteLn("x");
    f.WriteLn("");
    f.Close();
    EXPECT_EQ(Get("out.txt"), "I|1\r\nA|x\r\n\r\n");

    f.Append();
    f.WriteLn("more");
    f.Close();
    EXPECT_EQ(Get("out.txt"), "I|1\r\nA|x\r\n\r\nmore\r\n");

    f.Rewrite();  // an existing file is emptied
    f.Close();
    EXPECT_EQ(Get("out.txt"), "");
}

TEST_F(TextFileTest, FailuresRaiseWithTheSystemErrorNumber) {
    struct Case {
        const char* what;
        std::function<void(TextFile&)> act;
        std::int32_t code;
    };
    Put("exists.txt", "x");
    const Case cases[] = {
        {"read missing", [&](TextFile& f) { f.Assign(Path("none.txt")); f.Reset(); }, 2},
        {"read in missing folder",
         [&](TextFile& f) { f.Assign(Path("nodir/x/none.txt")); f.Reset(); }, 2},
        {"create in missing folder",
         [&](TextFile& f) { f.Assign(Path("nodir/x.txt")); f.Rewrite(); }, 2},
        {"append missing", [&](TextFile& f) { f.Assign(Path("none.txt")); f.Append(); }, 2},
        {"read closed", [&](TextFile& f) { f.Assign(Path("exists.txt")); f.ReadLn(); }, 103},
        {"write while reading",
         [&](TextFile& f) { f.Assign(Path("exists.txt")); f.Reset(); f.WriteLn("x"); }, 105},
        {"read while writing",
         [&](TextFile& f) { f.Assign(Path("w.txt")); f.Rewrite(); f.ReadLn(); }, 104},
    };
    for (const Case& c : cases) {
        TextFile f;
        try {
            c.act(f);
            ADD_FAILURE() << c.what << ": nothing raised";
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.ErrorCode, c.code) << c.what;
            EXPECT_NE(e.Message().find('"'), std::string::npos) << c.what << ": names the file";
        }
        EXPECT_FALSE(f.IsOpen()) << c.what;
    }
}

TEST_F(TextFileTest, ReplacingWriteShowsNothingUntilClosed) {
    Put("lib.slb", "old\r\n");
    {
        TextFile f(Path("lib.slb"));
        f.RewriteReplacing();
        f.WriteLn("new");
        EXPECT_EQ(Get("lib.slb"), "old\r\n");
        EXPECT_EQ(Names().size(), 2u);  // the temporary file lies beside the target
        f.Close();
    }
    EXPECT_EQ(Get("lib.slb"), "new\r\n");
    EXPECT_EQ(Names(), (std::vector<std::string>{"lib.slb"}));
}

TEST_F(TextFileTest, ReplacingWriteAbandonedByAnExceptionLeavesTheTargetAlone) {
    Put("lib.slb", "old\r\n");
    const int before = OpenDescriptors();
    try {
        TextFile f(Path("lib.slb"));
        f.RewriteReplacing();
        f.WriteLn(std::string(100000, 'x'));  // partly written out already
        throw std::runtime_error("caller gave up");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(Get("lib.slb"), "old\r\n");
    EXPECT_EQ(Names(), (std::vector<std::string>{"lib.slb"}));
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(TextFileTest, ReplacingWriteThatFailsOnDiskLeavesTheTargetAlone) {
    Put("lib.slb", "old\r\n");
    // A file size limit makes the kernel refuse the write halfway, as a full disk would.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::int32_t code = 0;
    {
        TextFile f(Path("lib.slb"));
        try {
            f.RewriteReplacing();
            for (int i = 0; i < 1000; ++i) f.WriteLn(std::string(100, 'x'));
            f.Close();
        } catch (const EInOutError& e) {
            code = e.ErrorCode;
        }
        EXPECT_FALSE(f.IsOpen());
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_NE(code, 0);
    EXPECT_EQ(Get("lib.slb"), "old\r\n");
    EXPECT_EQ(Names(), (std::vector<std::string>{"lib.slb"}));
}

TEST_F(TextFileTest, ConcurrentReplacingWritersNeverShareATemporaryFile) {
    Put("lib.slb", "old\r\n");
    std::vector<std::unique_ptr<TextFile>> writers;
    for (int i = 0; i < 20; ++i) {
        writers.push_back(std::make_unique<TextFile>(Path("lib.slb")));
        writers.back()->RewriteReplacing();
        writers.back()->WriteLn("writer " + std::to_string(i));
    }
    EXPECT_EQ(Names().size(), 21u);
    for (auto& w : writers) w->Close();
    EXPECT_EQ(Get("lib.slb"), "writer 19\r\n");
    EXPECT_EQ(Names(), (std::vector<std::string>{"lib.slb"}));
}

TEST_F(TextFileTest, ReplacingWriteCreatesAMissingTarget) {
    TextFile f(Path("new.slb"));
    f.RewriteReplacing();
    f.WriteLn("I|0|");
    f.Close();
    EXPECT_EQ(Get("new.slb"), "I|0|\r\n");
}

TEST_F(TextFileTest, ExistenceTests) {
    Put("file.txt", "");
    fs::create_directory(dir_ / "sub");
    EXPECT_TRUE(FileExists(Path("file.txt")));
    EXPECT_FALSE(DirectoryExists(Path("file.txt")));
    EXPECT_TRUE(DirectoryExists(Path("sub")));
    EXPECT_FALSE(FileExists(Path("sub")));
    EXPECT_FALSE(FileExists(Path("none")));
    EXPECT_FALSE(DirectoryExists(Path("none")));
    EXPECT_TRUE(DeleteFile(Path("file.txt")));
    EXPECT_FALSE(DeleteFile(Path("file.txt")));
}

}  // namespace
