#include <string>

#include <gtest/gtest.h>

#include "drive_fixture.h"
#include "win/files.h"
#include "win/nt_path.h"

namespace {

class NtPathTest : public DriveTest {
protected:
    void SetUp() override {
        DriveTest::SetUp();
        Dir("Data/Sub");
        File("Data/Report.txt");
        File("Data/Sub/deep.txt");
        Dir("Caf\xC3\xA9");          // "Café"
        File("abc");
        File("ABC");                  // "Abc" folds onto both; ABC is first in listing order
        File("only_lower.txt");
        File("bad:name");             // NT cannot name it
        Link("to_data", "Data");
    }
};

struct Resolution {
    const char* name;
    std::string path;
    DWORD error;
    std::string linux_relative;  // below the drive folder; "" for the root
    std::string nt_path;
};

class NtPathResolve : public NtPathTest, public testing::WithParamInterface<Resolution> {};

TEST_P(NtPathResolve, MapsLikeNtfs) {
    const Resolution& c = GetParam();
    const winplat::NtPathResolution r = winplat::ResolveNtPath(c.path);
    EXPECT_EQ(r.error, c.error);
    if (c.error == ERROR_SUCCESS || c.error == ERROR_FILE_NOT_FOUND) {
        EXPECT_EQ(r.linux_path, c.linux_relative.empty() ? folder_ : Linux(c.linux_relative));
        EXPECT_EQ(r.nt_path, c.nt_path);
        EXPECT_EQ(r.root, folder_);
        EXPECT_EQ(r.is_root, c.linux_relative.empty());
    } else {
        EXPECT_EQ(r.linux_path, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NtPathResolve,
    testing::Values(
        Resolution{"exact", "T:\\Data\\Report.txt", 0, "Data/Report.txt", "T:\\Data\\Report.txt"},
        Resolution{"folded_components", "T:\\DATA\\report.TXT", 0, "Data/Report.txt",
                   "T:\\Data\\Report.txt"},
        Resolution{"lower_drive_and_slashes", "t:/data/sub/DEEP.txt", 0, "Data/Sub/deep.txt",
                   "T:\\Data\\Sub\\deep.txt"},
        Resolution{"dots_and_doubled_separators", "T:\\Data\\\\Sub\\.\\..\\Report.txt", 0,
                   "Data/Report.txt", "T:\\Data\\Report.txt"},
        Resolution{"dotdot_stays_on_the_drive", "T:\\..\\..\\Data", 0, "Data", "T:\\Data"},
        Resolution{"latin1_folding", "T:\\CAF\xC3\x89", 0, "Caf\xC3\xA9", "T:\\Caf\xC3\xA9"},
        Resolution{"exact_match_wins", "T:\\abc", 0, "abc", "T:\\abc"},
        Resolution{"first_folded_match", "T:\\Abc", 0, "ABC", "T:\\ABC"},
        Resolution{"through_a_link", "T:\\TO_DATA\\report.txt", 0, "to_data/Report.txt",
                   "T:\\to_data\\Report.txt"},
        Resolution{"root", "T:\\", 0, "", "T:\\"},
        Resolution{"root_without_separator", "t:", 0, "", "T:\\"},
        Resolution{"trailing_separator_on_directory", "T:\\data\\", 0, "Data", "T:\\Data"},
        Resolution{"missing_file", "T:\\Data\\NEW.txt", ERROR_FILE_NOT_FOUND, "Data/NEW.txt",
                   "T:\\Data\\NEW.txt"},
        Resolution{"missing_directory", "T:\\Nope\\x.txt", ERROR_PATH_NOT_FOUND, "", ""},
        Resolution{"file_used_as_directory", "T:\\Data\\Report.txt\\x", ERROR_PATH_NOT_FOUND, "", ""},
        Resolution{"trailing_separator_on_file", "T:\\Data\\Report.txt\\", ERROR_INVALID_NAME, "", ""},
        Resolution{"name_nt_cannot_carry", "T:\\bad:name", ERROR_INVALID_NAME, "", ""},
        Resolution{"wildcard", "T:\\Data\\*.txt", ERROR_INVALID_NAME, "", ""},
        Resolution{"control_character", "T:\\a\x01" "b", ERROR_INVALID_NAME, "", ""},
        Resolution{"invalid_utf8", "T:\\\xC3", ERROR_INVALID_NAME, "", ""},
        Resolution{"unmapped_drive", "Q:\\Data", ERROR_PATH_NOT_FOUND, "", ""},
        Resolution{"relative", "Data\\Report.txt", ERROR_PATH_NOT_FOUND, "", ""},
        Resolution{"empty", "", ERROR_INVALID_NAME, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NtPathTest, MappedFolderThatIsGoneIsAMissingPath) {
    machine::MapDrive('G', folder_ + "/gone");
    EXPECT_EQ(winplat::ResolveNtPath("G:\\").error, ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(winplat::ResolveNtPath("G:\\x").error, ERROR_PATH_NOT_FOUND);
}

TEST_F(NtPathTest, RemappedDriveIsSeenAtOnce) {
    // The table is cached; a change of the registry must not leave a stale mapping behind.
    ASSERT_EQ(winplat::ResolveNtPath("T:\\Data").error, ERROR_SUCCESS);
    machine::MapDrive('T', Linux("Data"));
    const auto r = winplat::ResolveNtPath("T:\\Sub");
    EXPECT_EQ(r.error, ERROR_SUCCESS);
    EXPECT_EQ(r.linux_path, Linux("Data/Sub"));
    machine::UnmapDrive('T');
    EXPECT_EQ(winplat::ResolveNtPath("T:\\Sub").error, ERROR_PATH_NOT_FOUND);
}

struct NameCase {
    const char* name;
    std::string text;
    bool carried;
};

class NtNames : public testing::TestWithParam<NameCase> {};

TEST_P(NtNames, LeavesOutWhatNtCannotCarry) {
    EXPECT_EQ(winplat::IsNtName(GetParam().text), GetParam().carried);
}

INSTANTIATE_TEST_SUITE_P(
    Names, NtNames,
    testing::Values(NameCase{"plain", "Report.txt", true}, NameCase{"hidden", ".profile", true},
                    NameCase{"utf8", "\xE6\x96\x87", true}, NameCase{"spaces", "a b ", true},
                    NameCase{"dot", ".", false}, NameCase{"dotdot", "..", false},
                    NameCase{"backslash", "a\\b", false}, NameCase{"colon", "a:b", false},
                    NameCase{"star", "a*", false}, NameCase{"question", "a?", false},
                    NameCase{"quote", "a\"", false}, NameCase{"less", "a<", false},
                    NameCase{"greater", "a>", false}, NameCase{"pipe", "a|b", false},
                    NameCase{"tab", "a\tb", false}, NameCase{"delete", "a\x7f", false},
                    NameCase{"bad_utf8", "a\xFF", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
