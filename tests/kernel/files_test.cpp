/*
 * Checks listing, attributes, deletion and moving of files through NT names, against real Linux
 * files that the fixtures create on drive T:. List runs a whole search, from the first entry to
 * closing the handle, and checks what must hold for each entry; the find tests then compare names,
 * order and attributes. The delete and move tests look at the Linux side afterwards, as the return
 * value alone does not show which file changed. Clearing the last error before a call makes the
 * value read later come from that call.
 */
#include "win/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "drive_fixture.h"
#include "win/kernel.h"

namespace {

struct Listed {
    std::string name;
    DWORD attributes;
    std::uint64_t size;
};

// Everything a pattern lists, in order; the error when it lists nothing. `flags` asks
// FindFirstFileExA for more than FindFirstFileA lists.
std::vector<Listed> List(const std::string& pattern, DWORD* error = nullptr, DWORD flags = 0) {
    std::vector<Listed> out;
    WIN32_FIND_DATAA data;
    SetLastError(0);
    HANDLE find = flags == 0 ? FindFirstFileA(pattern.c_str(), &data)
                             : FindFirstFileExA(pattern.c_str(), FindExInfoStandard, &data,
                                                FindExSearchNameMatch, nullptr, flags);
    if (find == INVALID_HANDLE_VALUE) {
        if (error) *error = GetLastError();
        return out;
    }
    // The first call has already filled in an entry, so it is stored before the next is asked for.
    // The size comes in two halves: high 1 and low 0 make 4294967296.
    do {
        out.push_back({data.cFileName, data.dwFileAttributes,
                       (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow});
        EXPECT_STREQ(data.cAlternateFileName, "");
        const bool link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        // The tag has a meaning only for a reparse point; for other entries the field has to be 0.
        EXPECT_EQ(data.dwReserved0, link ? IO_REPARSE_TAG_SYMLINK : 0u) << data.cFileName;
    } while (FindNextFileA(find, &data));
    // The loop would also end if FindNextFileA failed midway. This error tells a full listing from
    // a broken one, and it is read before FindClose can change it.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(find));
    if (error) *error = 0;
    return out;
}

std::vector<std::string> Names(const std::vector<Listed>& listed) {
    std::vector<std::string> names;
    for (const auto& l : listed) names.push_back(l.name);
    return names;
}

// Holds entries of the kinds a listing treats in different ways. A colon, a backslash, a control
// character and a byte that is not UTF-8 can stand in Linux names but not in the NT names listed
// here. Link targets are relative to Dir, where the links are.
class FindTest : public DriveTest {
  protected:
    void SetUp() override {
        DriveTest::SetUp();
        Dir("Dir/A");
        // File writes the content before it sets the mode, so a read-only file can still hold
        // three bytes.
        File("Dir/b", "bbb", 0444);
        File("Dir/C.txt", "ccccc");
        File("Dir/_x");
        File("Dir/.hidden");
        File("Dir/bad:name");
        File("Dir/back\\slash");
        File("Dir/ctl\x01");
        File(
            "Dir/bad\xFF"
            "utf8");
        Link("Dir/link_to_file", "C.txt");
        Link("Dir/link_to_dir", "A");
        Link("Dir/link_to_nothing", "missing");
    }
};

TEST_F(FindTest, DotsFirstThenCaseInsensitiveOrderWithoutNamesNtCannotCarry) {
    // Upper-case folding puts "_" (0x5F) after the letters, as NTFS orders it.
    EXPECT_EQ(Names(List("T:\\Dir\\*")), (std::vector<std::string>{".", "..", ".hidden", "A", "b",
                                                                   "C.txt", "link_to_file", "_x"}));
    // The pattern *.* also has to match names without a dot, such as A and b.
    EXPECT_EQ(Names(List("t:/dir/*.*")), Names(List("T:\\Dir\\*")));
}

TEST_F(FindTest, AttributesFollowTheLinuxObject) {
    const auto listed = List("T:\\Dir\\*");
    // A missing write permission gives READONLY, a leading dot gives HIDDEN, and plain files get
    // ARCHIVE. Folders report size 0.
    struct Expect {
        const char* name;
        DWORD attributes;
        std::uint64_t size;
    } expected[] = {
        {".hidden", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE, 1},
        {"A", FILE_ATTRIBUTE_DIRECTORY, 0},
        {"b", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE, 3},
        {"C.txt", FILE_ATTRIBUTE_ARCHIVE, 5},
        // What it points to, marked as a link.
        {"link_to_file", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT, 5},
        {".", FILE_ATTRIBUTE_DIRECTORY, 0},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        const auto it = std::find_if(listed.begin(), listed.end(),
                                     [&](const Listed& l) { return l.name == e.name; });
        ASSERT_NE(it, listed.end());
        EXPECT_EQ(it->attributes, e.attributes);
        EXPECT_EQ(it->size, e.size);
    }
    // Asking for one path must give the same attributes as the listing. The listing has the
    // spelling on disk and the path may not, so both names are folded: LINK_TO_FILE finds
    // link_to_file.
    for (const auto& path :
         {"T:\\Dir\\b", "T:\\DIR\\LINK_TO_FILE", "T:\\Dir\\.hidden", "T:\\Dir\\A"}) {
        SCOPED_TRACE(path);
        const std::string name = std::string(path).substr(std::string(path).find_last_of('\\') + 1);
        const auto it = std::find_if(listed.begin(), listed.end(), [&](const Listed& l) {
            return machine::FoldCase(l.name) == machine::FoldCase(name);
        });
        ASSERT_NE(it, listed.end());
        EXPECT_EQ(GetFileAttributesA(path), it->attributes);
    }
}

TEST_F(FindTest, LinkToDirectoryIsNeverListedButReadsAsItsTarget) {
    const auto names = Names(List("T:\\Dir\\*"));
    EXPECT_EQ(std::count(names.begin(), names.end(), "link_to_dir"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "link_to_nothing"), 0);
    // The link can be used by name even though the plain listing leaves it out. A caller that
    // walks folders by listing them therefore does not descend through directory links and cannot
    // go round in circles.
    EXPECT_EQ(GetFileAttributesA("T:\\Dir\\link_to_dir"),
              FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
    SetLastError(0);
    EXPECT_EQ(GetFileAttributesA("T:\\Dir\\link_to_nothing"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // Only the named object's own kind counts: a plain file below a linked folder is no link.
    Dir("Dir/A/in");
    EXPECT_EQ(GetFileAttributesA("T:\\Dir\\link_to_dir\\in"), FILE_ATTRIBUTE_DIRECTORY);
}

// Asked for every link, a listing holds each one, marked, and follows none.
TEST_F(FindTest, EveryLinkIsListedWhenAskedFor) {
    const auto listed = List("T:\\Dir\\*", nullptr, FIND_FIRST_EX_EVERY_LINK);
    EXPECT_EQ(Names(listed),
              (std::vector<std::string>{".", "..", ".hidden", "A", "b", "C.txt", "link_to_dir",
                                        "link_to_file", "link_to_nothing", "_x"}));
    // The link without a target has neither DIRECTORY nor ARCHIVE, as there is no object to take a
    // kind from.
    const std::pair<const char*, DWORD> links[] = {
        {"link_to_dir", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT},
        {"link_to_file", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT},
        {"link_to_nothing", FILE_ATTRIBUTE_REPARSE_POINT},
    };
    for (const auto& link : links) {
        // Plain variables: clang 14 cannot capture a structured binding in a lambda.
        const char* const name = link.first;
        const DWORD attributes = link.second;
        SCOPED_TRACE(name);
        const auto it = std::find_if(listed.begin(), listed.end(),
                                     [&](const Listed& l) { return l.name == name; });
        ASSERT_NE(it, listed.end());
        EXPECT_EQ(it->attributes, attributes);
    }
    // The flag also counts for a pattern without wildcards; the same name without it is reported
    // as not found.
    EXPECT_EQ(Names(List("T:\\Dir\\link_to_nothing", nullptr, FIND_FIRST_EX_EVERY_LINK)),
              std::vector<std::string>{"link_to_nothing"});
    DWORD error = 0;
    EXPECT_TRUE(List("T:\\Dir\\link_to_nothing", &error).empty());
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    WIN32_FIND_DATAA data;
    SetLastError(0);
    EXPECT_EQ(FindFirstFileExA("T:\\Dir\\*", FindExInfoStandard, &data, FindExSearchNameMatch,
                               nullptr, 0x2),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(FindTest, RootHasNoDotEntries) {
    EXPECT_EQ(Names(List("T:\\*")), (std::vector<std::string>{"Dir"}));
    // Without a backslash the pattern is still taken from the root of the drive.
    EXPECT_EQ(Names(List("T:*.*")), (std::vector<std::string>{"Dir"}));
}

struct PatternCase {
    const char* name;
    std::string pattern;
    std::vector<std::string> listed;
    DWORD error;
};

// A failure and the test list name the case, not the bytes of the record.
void PrintTo(const PatternCase& c, std::ostream* os) { *os << c.name; }

// FindTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class FindPatterns : public FindTest, public testing::WithParamInterface<PatternCase> {};

TEST_P(FindPatterns, ListOrFail) {
    const PatternCase& c = GetParam();
    // A value no case expects, so that List is seen to write the error, including the 0 of a
    // success.
    DWORD error = 12345;
    EXPECT_EQ(Names(List(c.pattern, &error)), c.listed);
    EXPECT_EQ(error, c.error);
}

// A missing last name gives ERROR_FILE_NOT_FOUND; a missing folder, or a file in a folder's place,
// gives ERROR_PATH_NOT_FOUND. A single ? takes names of one character, so . is listed and .. is
// not. LINK* finds one of the three links, as the other two are left out of a plain listing.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindPatterns,
    testing::Values(PatternCase{"extension_any_case", "T:\\Dir\\*.TXT", {"C.txt"}, 0},
                    PatternCase{"question_mark", "T:\\Dir\\?", {".", "A", "b"}, 0},
                    PatternCase{"prefix_star", "T:\\dir\\LINK*", {"link_to_file"}, 0},
                    PatternCase{"name_dot_star_without_extension", "T:\\Dir\\b.*", {"b"}, 0},
                    PatternCase{"no_wildcard_names_one_entry", "T:\\dir\\c.TXT", {"C.txt"}, 0},
                    PatternCase{"no_match", "T:\\Dir\\*.doc", {}, ERROR_FILE_NOT_FOUND},
                    PatternCase{"missing_entry", "T:\\Dir\\nope", {}, ERROR_FILE_NOT_FOUND},
                    PatternCase{"missing_directory", "T:\\Nope\\*", {}, ERROR_PATH_NOT_FOUND},
                    PatternCase{"file_as_directory", "T:\\Dir\\b\\*", {}, ERROR_PATH_NOT_FOUND},
                    PatternCase{"unmapped_drive", "Q:\\*", {}, ERROR_PATH_NOT_FOUND},
                    PatternCase{"trailing_separator", "T:\\Dir\\", {}, ERROR_FILE_NOT_FOUND}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FindTest, ListingIsASnapshotAndHandlesAreChecked) {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA("T:\\Dir\\*.txt", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    // Matches *.txt too, so it would turn up next if the search read the folder again.
    File("Dir/new.txt");  // after the listing was taken
    SetLastError(0);
    EXPECT_FALSE(FindNextFileA(find, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(find));
    SetLastError(0);
    EXPECT_FALSE(FindClose(find));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(FindNextFileA(find, &data));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(FindTest, AttributesOfMissingThings) {
    // The entry bad:name is on the disk, yet the error is about the name, not about a missing
    // file.
    struct {
        const char* path;
        DWORD error;
    } cases[] = {
        {"T:\\Dir\\nope", ERROR_FILE_NOT_FOUND},
        {"T:\\Nope\\x", ERROR_PATH_NOT_FOUND},
        {"Q:\\", ERROR_PATH_NOT_FOUND},
        {"T:\\Dir\\bad:name", ERROR_INVALID_NAME},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        SetLastError(0);
        EXPECT_EQ(GetFileAttributesA(c.path), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(GetFileAttributesA("T:\\"), FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(DriveTest, DeleteFileRefusesWhatNtRefuses) {
    Dir("d/sub");
    File("d/plain");
    File("d/locked", "x", 0444);
    // The order matters: the second case asks for the file the first has deleted. The locked file
    // is refused for its missing write permission, although Linux itself goes by the permissions
    // of the folder when it unlinks a file.
    struct {
        const char* path;
        BOOL ok;
        DWORD error;
    } cases[] = {
        {"T:\\D\\PLAIN", TRUE, 0},
        {"T:\\d\\plain", FALSE, ERROR_FILE_NOT_FOUND},
        {"T:\\d\\nope\\x", FALSE, ERROR_PATH_NOT_FOUND},
        {"T:\\d\\sub", FALSE, ERROR_ACCESS_DENIED},
        {"T:\\d\\locked", FALSE, ERROR_ACCESS_DENIED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        SetLastError(0);
        EXPECT_EQ(DeleteFileA(c.path), c.ok);
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_FALSE(std::filesystem::exists(Linux("d/plain")));
    EXPECT_TRUE(std::filesystem::exists(Linux("d/locked")));
}

// The contents tell the files apart after a move: "new" is in the one that moves, "old" in the one
// that may be in the way.
class MoveTest : public DriveTest {
  protected:
    void SetUp() override {
        DriveTest::SetUp();
        Dir("m/dir");
        File("m/source.txt", "new");
        File("m/Target.txt", "old");
        File("m/locked.txt", "keep", 0444);
    }
};

struct MoveCase {
    const char* name;
    std::string from, to;
    DWORD flags;
    DWORD error;           // 0: moved
    std::string moved_to;  // Linux name below m/ that holds "new" afterwards
};

// A failure and the test list name the case, not the bytes of the record.
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class MoveCases : public MoveTest, public testing::WithParamInterface<MoveCase> {};

TEST_P(MoveCases, RenamesOrRefusesLeavingBothIntact) {
    const MoveCase& c = GetParam();
    SetLastError(0);
    EXPECT_EQ(MoveFileExA(c.from.c_str(), c.to.c_str(), c.flags), c.error == 0 ? TRUE : FALSE);
    EXPECT_EQ(GetLastError(), c.error);
    if (c.error == 0) {
        EXPECT_EQ(Read("m/" + c.moved_to), "new");
        // Linux keeps source.txt and SOURCE.TXT apart, so after the case-only rename the old
        // spelling must be gone too.
        EXPECT_FALSE(std::filesystem::exists(Linux("m/source.txt")) && c.moved_to != "source.txt");
    } else {
        EXPECT_EQ(Read("m/source.txt"), "new");
        EXPECT_EQ(Read("m/Target.txt"), "old");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MoveCases,
    testing::Values(
        MoveCase{"to_a_new_name", "T:\\m\\source.txt", "T:\\M\\Fresh.TXT", 0, 0, "Fresh.TXT"},
        MoveCase{"into_a_directory", "T:\\m\\SOURCE.txt", "T:\\m\\dir\\s.txt", 0, 0, "dir/s.txt"},
        MoveCase{"existing_in_other_case_refused", "T:\\m\\source.txt", "T:\\m\\target.TXT", 0,
                 ERROR_ALREADY_EXISTS, ""},
        MoveCase{"replace_keeps_the_name_on_disk", "T:\\m\\source.txt", "T:\\m\\TARGET.txt",
                 MOVEFILE_REPLACE_EXISTING, 0, "Target.txt"},
        MoveCase{"case_only_rename", "T:\\m\\source.txt", "T:\\m\\SOURCE.TXT", 0, 0, "SOURCE.TXT"},
        MoveCase{"directory_never_replaced", "T:\\m\\source.txt", "T:\\m\\dir",
                 MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED, ""},
        MoveCase{"read_only_never_replaced", "T:\\m\\source.txt", "T:\\m\\locked.txt",
                 MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED, ""},
        MoveCase{"missing_source", "T:\\m\\nope.txt", "T:\\m\\x.txt", 0, ERROR_FILE_NOT_FOUND, ""},
        MoveCase{"missing_target_directory", "T:\\m\\source.txt", "T:\\m\\nope\\x.txt", 0,
                 ERROR_PATH_NOT_FOUND, ""},
        MoveCase{"after_reboot", "T:\\m\\source.txt", "T:\\m\\x.txt", MOVEFILE_DELAY_UNTIL_REBOOT,
                 ERROR_NOT_SUPPORTED, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MoveTest, DirectoryMovesWhole) {
    File("m/dir/inner.txt", "in");
    ASSERT_TRUE(MoveFileExA("T:\\M\\DIR", "T:\\m\\moved", 0));
    EXPECT_EQ(Read("m/moved/inner.txt"), "in");
}

// /dev/shm is another file system than the temporary folder on this machine; a move between
// them needs the copy.
TEST_F(MoveTest, BetweenFileSystemsOnlyWithCopyAllowed) {
    struct stat here, there;
    ASSERT_EQ(stat(folder_.c_str(), &here), 0);
    // With equal device numbers a plain rename would do, and the refusal below could not be seen.
    if (stat("/dev/shm", &there) != 0 || there.st_dev == here.st_dev)
        GTEST_SKIP() << "no second file system to move to";
    // An array, since mkdtemp writes the chosen name over the X characters.
    char shm[] = "/dev/shm/kernel-move-XXXXXX";
    ASSERT_NE(mkdtemp(shm), nullptr);
    machine::MapDrive('S', shm);
    SetLastError(0);
    EXPECT_FALSE(MoveFileExA("T:\\m\\source.txt", "S:\\moved.txt", 0));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SAME_DEVICE);
    // 0640 differs from the 0644 that File set, so the check below shows that the copy carries the
    // mode over.
    ASSERT_TRUE(chmod(Linux("m/source.txt").c_str(), 0640) == 0);
    EXPECT_TRUE(MoveFileExA("T:\\m\\source.txt", "S:\\moved.txt",
                            MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH));
    EXPECT_FALSE(std::filesystem::exists(Linux("m/source.txt")));
    std::ifstream in(std::string(shm) + "/moved.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new");
    struct stat moved;
    ASSERT_EQ(stat((std::string(shm) + "/moved.txt").c_str(), &moved), 0);
    EXPECT_EQ(moved.st_mode & 0777, 0640u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(shm), {}), 1);  // no temporary left
    // This folder lies outside folder_, so the clean-up in the fixture does not walk it.
    std::filesystem::remove_all(shm);
}

}  // namespace
