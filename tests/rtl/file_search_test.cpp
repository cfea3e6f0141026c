/*
 * Checks DOS-style file searches against a real directory tree mapped as drive T:. The fixture
 * builds the tree before each test, and List drives one search from FindFirst through FindNext to
 * FindClose and collects the names. The tests compare those names, the fields of a single record
 * and the status codes that tell one kind of empty result from another.
 */
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "rtl/file_search.h"
#include "support/temp_machine.h"

namespace {

namespace fs = std::filesystem;

class FileSearchTest : public testing::Test {
protected:
    void SetUp() override {
        const fs::path dir = fs::path(machine_.MapDrive('T')) / "dir";
        fs::create_directories(dir / "sub");
        fs::create_directories(dir / ".hdir");
        std::ofstream(dir / "b.txt") << "12345";
        std::ofstream(dir / "A.doc") << "";
        std::ofstream(dir / ".hidden") << "";
        std::ofstream(dir / "ro.txt") << "";
        // Taking away the write permission is what makes the file report faReadOnly.
        chmod((dir / "ro.txt").c_str(), 0444);
    }

    static std::vector<std::string> List(const char* pattern, std::int32_t attr,
                                         std::int32_t* first = nullptr) {
        std::vector<std::string> names;
        TSearchRec f;
        std::int32_t rc = FindFirst(pattern, attr, f);
        if (first) *first = rc;
        while (rc == 0) {
            names.push_back(f.Name);
            rc = FindNext(f);
        }
        // Once a name has been found, the search may end only with 18, no more files. If none was
        // found, the status is left to the caller through first.
        EXPECT_TRUE(rc == 18 || names.empty()) << rc;
        FindClose(f);
        return names;
    }

    TempMachine machine_;
};

TEST_F(FileSearchTest, AttributesDecideWhatIsListed) {
    struct Case {
        const char* pattern;
        std::int32_t attr;
        std::vector<std::string> names;
    };
    // The attributes add to the ordinary files and do not filter them: ro.txt appears even with 0.
    // Hidden directories need both bits, so .hdir is missing under faDirectory alone and under
    // faHidden alone. The pattern *.* also matches sub, which has no dot.
    const Case cases[] = {
        {"T:\\dir\\*.*", faDirectory, {".", "..", "A.doc", "b.txt", "ro.txt", "sub"}},
        {"T:\\dir\\*.*", 0, {"A.doc", "b.txt", "ro.txt"}},
        {"T:\\dir\\*.*", faAnyFile,
         {".", "..", ".hdir", ".hidden", "A.doc", "b.txt", "ro.txt", "sub"}},
        {"T:\\dir\\*.*", faHidden, {".hidden", "A.doc", "b.txt", "ro.txt"}},
        {"t:\\DIR\\*.TXT", 0, {"b.txt", "ro.txt"}},
        {"T:\\dir\\?.*", 0, {"A.doc", "b.txt"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(List(c.pattern, c.attr), c.names) << c.pattern << " " << c.attr;
    }
}

TEST_F(FileSearchTest, EntriesCarryAttributesAndSize) {
    TSearchRec f;
    ASSERT_EQ(FindFirst("T:\\dir\\b.txt", 0, f), 0);
    EXPECT_EQ(f.Name, "b.txt");
    EXPECT_EQ(f.Size, 5);
    EXPECT_EQ(f.Attr & faDirectory, 0);
    ASSERT_EQ(FindFirst("T:\\dir\\ro.txt", 0, f), 0);  // a second search replaces the first
    EXPECT_NE(f.Attr & faReadOnly, 0);
    ASSERT_EQ(FindFirst("T:\\dir\\sub", faDirectory, f), 0);
    EXPECT_NE(f.Attr & faDirectory, 0);
}

TEST_F(FileSearchTest, NothingFound) {
    // Three empty results differ by status: 2 when no name matches, 3 when the directory is
    // missing, 18 when a name matches but its attributes were not asked for.
    std::int32_t rc = 0;
    EXPECT_TRUE(List("T:\\dir\\*.xls", faAnyFile, &rc).empty());
    EXPECT_EQ(rc, 2);
    EXPECT_TRUE(List("T:\\none\\*.*", faAnyFile, &rc).empty());
    EXPECT_EQ(rc, 3);
    EXPECT_TRUE(List("T:\\dir\\sub", 0, &rc).empty());  // a directory not asked for
    EXPECT_EQ(rc, 18);
}

}  // namespace
