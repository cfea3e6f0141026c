/*
 * Puts raw bytes into a Linux folder, works on them through NT paths of the drive mapped to it,
 * and reads the outcome back from the Linux side, so reader and writer are each checked against
 * plain bytes. The early tests settle how bytes split into lines and how lines are ended, and a
 * table pins the error number of each failure. The largest group covers replacing writes, which
 * gather new content in a temporary file beside the target and put it in place at Close. Those
 * tests also list the folder, because a leftover temporary file would show up there.
 */
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

#include "rtl/text_file.h"
#include "support/file_bytes.h"
#include "support/temp_machine.h"

namespace {

namespace fs = std::filesystem;

// Files live on drive T:, a fresh folder of a fresh machine; the tests name them by NT path and
// look at their bytes through the Linux folder.
class TextFileTest : public testing::Test {
protected:
    void SetUp() override { dir_ = machine_.MapDrive('T'); }

    // Lets the tests write forward slashes: "nodir/x.txt" becomes the path of x.txt in folder
    // nodir on drive T, with backslashes throughout.
    static std::string Path(std::string name) {
        std::replace(name.begin(), name.end(), '/', '\\');
        return "T:\\" + name;
    }
    void Put(const std::string& name, const std::string& bytes) const {
        WriteBytes(dir_ / name, bytes);
    }
    std::string Get(const std::string& name) const { return ReadBytes(dir_ / name); }
    std::vector<std::string> Names() const { return SortedNames(dir_); }
    // Eof is asked before each read because ReadLn at the end returns an empty line instead of
    // raising. An empty file therefore gives no lines at all.
    std::vector<std::string> ReadAll(const std::string& name) const {
        TextFile f(Path(name));
        f.Reset();
        std::vector<std::string> lines;
        while (!f.Eof()) lines.push_back(f.ReadLn());
        f.Close();
        return lines;
    }

    // googletest builds a new fixture for each test, so the folder listings never contain files of
    // an earlier test.
    TempMachine machine_;
    fs::path dir_;
};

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
    // The first line is 65535 bytes long, which makes its CR byte 65536, the last of a 64 KiB
    // block, and its LF the first of the next. The second line is longer than several such blocks
    // and must be pieced together from more than one read.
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
    // Write leaves the line open, so "A|" and the "x" that follows end up as one line.
    f.Write("A|");
    f.WriteLn("x");
    f.WriteLn("");
    f.Close();
    EXPECT_EQ(Get("out.txt"), "I|1\r\nA|x\r\n\r\n");

    // The object keeps its file name through Close and can be opened again without another Assign.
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
        // Each action receives a file object without a name and has to assign one itself before
        // opening it.
        std::function<void(TextFile&)> act;
        std::int32_t code;
    };
    Put("exists.txt", "x");
    const Case cases[] = {
        {"read missing", [&](TextFile& f) { f.Assign(Path("none.txt")); f.Reset(); }, 2},
        {"read in missing folder",
         [&](TextFile& f) { f.Assign(Path("nodir/x/none.txt")); f.Reset(); }, 3},
        {"create in missing folder",
         [&](TextFile& f) { f.Assign(Path("nodir/x.txt")); f.Rewrite(); }, 3},
        {"unmapped drive", [&](TextFile& f) { f.Assign("Q:\\x.txt"); f.Reset(); }, 3},
        {"bad name", [&](TextFile& f) { f.Assign(Path("a?b.txt")); f.Rewrite(); }, 123},
        {"directory read as a file",
         [&](TextFile& f) { fs::create_directory(dir_ / "d"); f.Assign(Path("d")); f.Reset(); },
         5},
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
        // A failure closes the file even where opening had succeeded, as in the cases that read or
        // write in the wrong direction.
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
    // Taken before the file is opened, so that a descriptor left open by the abandoned temporary
    // file makes the later count differ.
    const int before = OpenDescriptorCount();
    try {
        TextFile f(Path("lib.slb"));
        f.RewriteReplacing();
        f.WriteLn(std::string(100000, 'x'));  // partly written out already
        // Close is never reached. Unwinding destroys the file object before the handler runs, so
        // the destructor must drop the temporary file without touching the target.
        throw std::runtime_error("caller gave up");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(Get("lib.slb"), "old\r\n");
    EXPECT_EQ(Names(), (std::vector<std::string>{"lib.slb"}));
    EXPECT_EQ(OpenDescriptorCount(), before);
}

TEST_F(TextFileTest, ReplacingWriteThatFailsOnDiskLeavesTheTargetAlone) {
    Put("lib.slb", "old\r\n");
    // A file size limit makes the kernel refuse the write halfway, as a full disk would.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The default action of this signal ends the process. Ignoring it turns the refused write into
    // an ordinary error, and it has to be ignored before the limit takes effect.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered; the hard one stays, so the process may raise the limit again
    // afterwards.
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::int32_t code = 0;
    {
        TextFile f(Path("lib.slb"));
        try {
            f.RewriteReplacing();
            // A thousand lines of 102 bytes make 102000 bytes, far over the limit of 1000.
            // Buffering decides whether a WriteLn or the Close reports it, so both stand inside
            // the try block.
            for (int i = 0; i < 1000; ++i) f.WriteLn(std::string(100, 'x'));
            f.Close();
        } catch (const EInOutError& e) {
            code = e.ErrorCode;
        }
        EXPECT_FALSE(f.IsOpen());
    }
    // The limit applies to the whole process, so it is lifted before the expectations. It goes
    // first and the signal handler second, since the default action must not return while the
    // limit is still small.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(code, 112);  // as a full disk reports it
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
    // Twenty temporary files plus the target; two writers sharing one would lower the count.
    EXPECT_EQ(Names().size(), 21u);
    // Each Close replaces the target again, so the last one closed, number 19, decides the
    // content.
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

TEST_F(TextFileTest, NamesMatchWithoutRegardToCase) {
    Put("Lib.Slb", "I|0|x\r\n");
    EXPECT_EQ(ReadAll("LIB.SLB"), (std::vector<std::string>{"I|0|x"}));
    EXPECT_TRUE(FileExists("t:\\lib.slb"));
    TextFile f(Path("lib.slb"));
    f.RewriteReplacing();
    f.WriteLn("I|0|y");
    f.Close();
    // The replaced file keeps its name as it is on disk.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Lib.Slb"}));
    EXPECT_EQ(Get("Lib.Slb"), "I|0|y\r\n");
}

TEST_F(TextFileTest, ReplacingWriteKeepsTheSecurityOfTheFileItReplaces) {
    Put("lib.slb", "old\r\n");
    const std::string target = (dir_ / "lib.slb").string();
    // The value contains zero bytes, so its length is passed explicitly wherever it is stored or
    // compared; as a C string it would end after the first byte.
    const char descriptor[] = {1, 0, 4, static_cast<char>(0x80), 0, 0, 0, 0};
    ASSERT_EQ(setxattr(target.c_str(), "user.ntsd", descriptor, sizeof descriptor, 0), 0);
    // The attribute and the mode belong to the old file. A separately written file does not have
    // them by itself, so they have to be carried over.
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    TextFile f(Path("lib.slb"));
    f.RewriteReplacing();
    f.WriteLn("new");
    f.Close();
    char back[16] = {};
    // The buffer is larger than the value, so the returned length also shows that nothing was
    // added to it.
    ASSERT_EQ(getxattr(target.c_str(), "user.ntsd", back, sizeof back),
              static_cast<ssize_t>(sizeof descriptor));
    EXPECT_EQ(std::string(back, sizeof descriptor), std::string(descriptor, sizeof descriptor));
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(Get("lib.slb"), "new\r\n");
}

TEST_F(TextFileTest, ReplacingAReadOnlyFileFailsAndKeepsIt) {
    Put("lib.slb", "old\r\n");
    ASSERT_EQ(chmod((dir_ / "lib.slb").c_str(), 0444), 0);
    TextFile f(Path("lib.slb"));
    // Opening and writing stay outside the try block because the refusal is expected at Close,
    // when the target would be replaced; an exception here would fail the test.
    f.RewriteReplacing();
    f.WriteLn("new");
    try {
        f.Close();
        FAIL() << "a read-only file was replaced";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode, 5);
    }
    EXPECT_EQ(Get("lib.slb"), "old\r\n");
    EXPECT_EQ(Names(), (std::vector<std::string>{"lib.slb"}));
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
    // A file that is already gone is reported through the result, not by an exception.
    EXPECT_FALSE(DeleteFile(Path("file.txt")));
}

}  // namespace
