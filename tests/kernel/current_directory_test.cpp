// The current directory: the working directory named through the drive table, and the paths
// without drive or server that are taken from it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "drive_fixture.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/nt_path.h"

namespace {

// The working directory belongs to the whole process, so it is saved before each test and put back
// after it. The names below Data mix upper and lower case, so that a lookup can be seen to return
// the spelling on disk.
class CurrentDirectory : public DriveTest {
  protected:
    void SetUp() override {
        DriveTest::SetUp();
        char cwd[PATH_MAX];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        saved_ = cwd;
        Dir("Data/Sub");
        Dir("bad:dir");  // NT cannot name it
        File("Data/Report.txt");
        File("Data/Sub/deep.txt");
    }
    void TearDown() override {
        // Must come before the base clean-up: a test can leave the process inside the folders of
        // the machine that is reset there.
        ASSERT_EQ(chdir(saved_.c_str()), 0);
        DriveTest::TearDown();
    }
    // GetCurrentDirectoryA's answer, or "error N".
    static std::string Current() {
        char buffer[MAX_PATH];
        const DWORD n = GetCurrentDirectoryA(sizeof buffer, buffer);
        if (n == 0) return "error " + std::to_string(GetLastError());
        return std::string(buffer, n);
    }

    std::string saved_;
};

TEST_F(CurrentDirectory, IsTheWorkingDirectoryNamedThroughTheDriveTable) {
    // Data now lies under two drives: Data/Sub is T:\Data\Sub as well as U:\Sub, and the mapping
    // with the longer Linux path has to win.
    machine::MapDrive('U', Linux("Data"));
    struct Case {
        std::string linux_dir;
        std::string nt;
    };
    const std::vector<Case> cases = {
        {Linux(""), "T:\\"},
        {Linux("Data/Sub"), "U:\\Sub"},  // the drive mapped closest to it names it
        {Linux("Data"), "U:\\"},
        {"/", "C:\\"},
        {Linux("bad:dir"), "error 3"},  // no NT name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.linux_dir);
        ASSERT_EQ(chdir(c.linux_dir.c_str()), 0);
        EXPECT_EQ(Current(), c.nt);
    }
    // Under no mapped drive at all, there is no current directory, and no relative path.
    ASSERT_TRUE(machine::UnmapDrive('C'));
    ASSERT_EQ(chdir(machine_->root().c_str()), 0);
    EXPECT_EQ(Current(), "error 3");
    // A path that starts with a backslash still needs the current drive, so it fails just like a
    // plain name.
    EXPECT_EQ(winplat::ResolveNtPath("x.txt").error, ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(winplat::ResolveNtPath("\\x.txt").error, ERROR_PATH_NOT_FOUND);
}

TEST_F(CurrentDirectory, RelativePathsAreTakenFromIt) {
    ASSERT_EQ(chdir(Linux("Data").c_str()), 0);
    struct Case {
        std::string path;
        DWORD error;
        std::string nt;  // set with 0 and 2
    };
    // A missing last name still gives the full path, which a caller needs to create the file; a
    // missing folder before it gives none. From T:\Data the first .. reaches T:\, the next two
    // stay there, and Data is then entered again.
    const std::vector<Case> cases = {
        {"Report.txt", 0, "T:\\Data\\Report.txt"},
        {"sub\\DEEP.txt", 0, "T:\\Data\\Sub\\deep.txt"},
        {"./Sub/deep.txt", 0, "T:\\Data\\Sub\\deep.txt"},
        {".", 0, "T:\\Data"},
        {"..\\Data\\report.txt", 0, "T:\\Data\\Report.txt"},
        {"..\\..\\..\\Data", 0, "T:\\Data"},  // never above the drive root
        {"\\Data\\Sub", 0, "T:\\Data\\Sub"},  // below the current drive's root
        {"new.log", ERROR_FILE_NOT_FOUND, "T:\\Data\\new.log"},
        {"nowhere\\new.log", ERROR_PATH_NOT_FOUND, ""},
        {"bad*name", ERROR_INVALID_NAME, ""},
        {"", ERROR_INVALID_NAME, ""},
        // A drive keeps no current directory of its own: "T:name" is below T:'s root.
        {"T:Report.txt", ERROR_FILE_NOT_FOUND, "T:\\Report.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const winplat::NtPathResolution r = winplat::ResolveNtPath(c.path);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.nt_path, c.nt);
    }
    EXPECT_EQ(GetFileAttributesA("Sub"), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_TRUE(DeleteFileA("sub\\deep.txt"));
    EXPECT_FALSE(std::filesystem::exists(Linux("Data/Sub/deep.txt")));
}

TEST_F(CurrentDirectory, FullPathNamesAreMadeWithoutTheDisk) {
    ASSERT_EQ(chdir(Linux("Data").c_str()), 0);
    struct Case {
        std::string path;
        std::string full;  // "" for a failure
        std::string file_part;
    };
    // The result comes from the text of the path, so nowhere need not exist and t: keeps its small
    // letter. In t:/a//b/./../c the doubled slash and the dot drop out, .. removes b, and t:\a\c
    // is left. In a server path the share is the root that .. cannot pass.
    const std::vector<Case> cases = {
        {"log.txt", "T:\\Data\\log.txt", "log.txt"},
        {".", "T:\\Data", "Data"},
        {"..", "T:\\", ""},
        {"..\\..\\..\\x", "T:\\x", "x"},
        {"nowhere\\new.txt", "T:\\Data\\nowhere\\new.txt", "new.txt"},
        {"\\x\\y\\", "T:\\x\\y\\", ""},
        {"t:/a//b/./../c", "t:\\a\\c", "c"},
        {"t:", "t:\\", ""},
        {"\\\\pc\\share\\a\\..\\..\\b", "\\\\pc\\share\\b", "b"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        char buffer[MAX_PATH];
        // Starts at the buffer, not at null: if the call left it alone, the whole path would be
        // compared and the cases without a file part would fail.
        LPSTR file_part = buffer;
        SetLastError(0);
        const DWORD n = GetFullPathNameA(c.path.c_str(), sizeof buffer, buffer, &file_part);
        if (c.full.empty()) {
            EXPECT_EQ(n, 0u);
            EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
            continue;
        }
        ASSERT_EQ(n, c.full.size());
        EXPECT_EQ(std::string(buffer, n), c.full);
        EXPECT_EQ(file_part ? std::string(file_part) : "", c.file_part);
    }
    char small[4];
    // T:\Data\log.txt has 15 characters. A buffer too small gets that plus the NUL, while a
    // success above returns the length without it.
    EXPECT_EQ(GetFullPathNameA("log.txt", sizeof small, small, nullptr), 16u);
}

TEST_F(CurrentDirectory, SetCurrentDirectoryMovesItToAnExistingDirectory) {
    struct Case {
        std::string path;
        BOOL ok;
        DWORD error;
        std::string current;  // afterwards
    };
    // The order matters, since each case starts where the last one ended: sub works only from
    // T:\Data, and .. leads back to it. A refused call must leave the directory as it was, so
    // Report.txt and the failures after it all end in T:\Data.
    const std::vector<Case> cases = {
        {"T:\\DATA", TRUE, 0, "T:\\Data"},
        {"sub", TRUE, 0, "T:\\Data\\Sub"},
        {"..", TRUE, 0, "T:\\Data"},
        {"Report.txt", FALSE, ERROR_DIRECTORY, "T:\\Data"},
        {"T:\\nope", FALSE, ERROR_FILE_NOT_FOUND, "T:\\Data"},
        {"T:\\nope\\deeper", FALSE, ERROR_PATH_NOT_FOUND, "T:\\Data"},
        {"Q:\\", FALSE, ERROR_PATH_NOT_FOUND, "T:\\Data"},
        {"\\", TRUE, 0, "T:\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        SetLastError(0);
        EXPECT_EQ(SetCurrentDirectoryA(c.path.c_str()), c.ok);
        if (!c.ok) {
            EXPECT_EQ(GetLastError(), c.error);
        }
        EXPECT_EQ(Current(), c.current);
    }
    // A buffer too small gets the size needed, with the NUL.
    ASSERT_TRUE(SetCurrentDirectoryA("T:\\Data\\Sub"));
    char small[4] = "abc";
    // T:\Data\Sub has 11 characters, so 12 with the NUL. The old text must stay in the buffer, and
    // size 0 without a buffer asks for the same number.
    EXPECT_EQ(GetCurrentDirectoryA(sizeof small, small), 12u);
    EXPECT_STREQ(small, "abc");
    EXPECT_EQ(GetCurrentDirectoryA(0, nullptr), 12u);
}

}  // namespace
