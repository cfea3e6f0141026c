/*
 * Checks how NT-style paths become Linux paths, using a real directory tree mapped as drive T:.
 * The fixtures build on one another: NtPathTest fills the drive folder with names that collide
 * when case is folded or that NT cannot carry, and UncTest then offers parts of that tree as
 * shares of the local computer. Two tables cover path resolution and single names. The remaining
 * tests mostly change the drive table, the directory or the share list between two lookups and
 * expect the second lookup to follow, so a cache that outlives its source fails here.
 */
#include "win/nt_path.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <string>
#include <thread>

#include "drive_fixture.h"
#include "machine/accounts.h"
#include "win/files.h"

namespace {

// The tree every path test resolves against. Adding an entry here can change results elsewhere: a
// second .txt file in Data, for instance, could become the first match of the wildcard search in
// UncTest.
class NtPathTest : public DriveTest {
  protected:
    void SetUp() override {
        DriveTest::SetUp();
        Dir("Data/Sub");
        File("Data/Report.txt");
        File("Data/Sub/deep.txt");
        Dir("Caf\xC3\xA9");  // "Café"
        File("abc");
        File("ABC");  // "Abc" folds onto both; ABC is first in listing order
        File("only_lower.txt");
        File("bad:name");  // NT cannot name it
        // A second way to Data, which lets a result show that the link's own name is kept and not
        // replaced by its target.
        Link("to_data", "Data");
    }
};

// One path and what resolving it must yield. For errors other than a missing last component the
// two expected paths stay empty, because there is no place to report.
struct Resolution {
    const char* name;
    std::string path;
    // The table writes 0 for success, which is the value of ERROR_SUCCESS.
    DWORD error;
    std::string linux_relative;  // below the drive folder; "" for the root
    // The path respelled with the names found on disk. A last component that does not exist keeps
    // the caller's spelling, as NEW.txt does in missing_file.
    std::string nt_path;
};

// A failure and the test list name the case, not the bytes of the record.
void PrintTo(const Resolution& c, std::ostream* os) { *os << c.name; }

// Takes WithParamInterface and not TestWithParam, because NtPathTest already brings in
// testing::Test and a second copy of that base would be ambiguous.
class NtPathResolve : public NtPathTest, public testing::WithParamInterface<Resolution> {};

TEST_P(NtPathResolve, MapsLikeNtfs) {
    const Resolution& c = GetParam();
    const winplat::NtPathResolution r = winplat::ResolveNtPath(c.path);
    EXPECT_EQ(r.error, c.error);
    // A missing last component still has a usable answer: its directory exists, so the result says
    // where the file would be. T:\Data\NEW.txt gives Data/NEW.txt below the drive folder together
    // with ERROR_FILE_NOT_FOUND.
    if (c.error == ERROR_SUCCESS || c.error == ERROR_FILE_NOT_FOUND) {
        // An empty relative path stands for the drive root, which must come back as the folder
        // itself.
        EXPECT_EQ(r.linux_path, c.linux_relative.empty() ? folder_ : Linux(c.linux_relative));
        EXPECT_EQ(r.nt_path, c.nt_path);
        EXPECT_EQ(r.root, folder_);
        EXPECT_EQ(r.is_root, c.linux_relative.empty());
    } else {
        // With the other errors no Linux path may leak out that a caller could open by mistake.
        // The remaining fields are not checked in this case.
        EXPECT_EQ(r.linux_path, "");
    }
}

// The error depends on where resolution stops: a missing last name is ERROR_FILE_NOT_FOUND, a
// missing or non-directory name before it is ERROR_PATH_NOT_FOUND, and a malformed name is
// ERROR_INVALID_NAME. In T:\Data\\Sub\.\..\Report.txt the empty and "." parts drop out and ".."
// removes Sub, leaving Data\Report.txt. The control_character literal is split because "\x01b"
// would be read as the single byte 0x1B.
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
        Resolution{"file_used_as_directory", "T:\\Data\\Report.txt\\x", ERROR_PATH_NOT_FOUND, "",
                   ""},
        Resolution{"trailing_separator_on_file", "T:\\Data\\Report.txt\\", ERROR_INVALID_NAME, "",
                   ""},
        Resolution{"name_nt_cannot_carry", "T:\\bad:name", ERROR_INVALID_NAME, "", ""},
        Resolution{"wildcard", "T:\\Data\\*.txt", ERROR_INVALID_NAME, "", ""},
        Resolution{"control_character",
                   "T:\\a\x01"
                   "b",
                   ERROR_INVALID_NAME, "", ""},
        Resolution{"invalid_utf8", "T:\\\xC3", ERROR_INVALID_NAME, "", ""},
        Resolution{"unmapped_drive", "Q:\\Data", ERROR_PATH_NOT_FOUND, "", ""},
        Resolution{"relative", "Data\\Report.txt", ERROR_PATH_NOT_FOUND, "", ""},
        Resolution{"empty", "", ERROR_INVALID_NAME, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The letter is mapped but its folder does not exist. Even the bare root is then a missing path
// and not a missing file, as is a name below it.
TEST_F(NtPathTest, MappedFolderThatIsGoneIsAMissingPath) {
    machine::MapDrive('G', folder_ + "/gone");
    EXPECT_EQ(winplat::ResolveNtPath("G:\\").error, ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(winplat::ResolveNtPath("G:\\x").error, ERROR_PATH_NOT_FOUND);
}

// The first lookup gives the resolver a chance to cache the table, so the later ones would expose
// an outdated copy.
TEST_F(NtPathTest, RemappedDriveIsSeenAtOnce) {
    // The table is cached; a change of the registry must not leave a stale mapping behind.
    ASSERT_EQ(winplat::ResolveNtPath("T:\\Data").error, ERROR_SUCCESS);
    // T: now starts at Data, so T:\Sub means Data/Sub. Under the old mapping the same path would
    // name a missing entry of the drive folder.
    machine::MapDrive('T', Linux("Data"));
    const auto r = winplat::ResolveNtPath("T:\\Sub");
    EXPECT_EQ(r.error, ERROR_SUCCESS);
    EXPECT_EQ(r.linux_path, Linux("Data/Sub"));
    // With the letter gone the error must be the one for a path, not the one for a file missing
    // from a known directory.
    machine::UnmapDrive('T');
    EXPECT_EQ(winplat::ResolveNtPath("T:\\Sub").error, ERROR_PATH_NOT_FOUND);
}

TEST_F(NtPathTest, FoldedLookupsSeeEveryChangeOfTheDirectory) {
    // Let the directory age first, so that its listing may be trusted for misses.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    // This miss makes the resolver look through Data. If it kept that listing without noticing
    // changes, the file created next would stay invisible.
    EXPECT_EQ(winplat::ResolveNtPath("T:\\DATA\\NEW.txt").error, ERROR_FILE_NOT_FOUND);
    File("Data/new.TXT");
    EXPECT_EQ(winplat::ResolveNtPath("T:\\DATA\\NEW.txt").linux_path, Linux("Data/new.TXT"));

    // The opposite direction: a folded name that was just found must stop resolving once its file
    // is removed.
    EXPECT_EQ(winplat::ResolveNtPath("T:\\DATA\\REPORT.TXT").linux_path, Linux("Data/Report.txt"));
    std::filesystem::remove(Linux("Data/Report.txt"));
    EXPECT_EQ(winplat::ResolveNtPath("T:\\DATA\\REPORT.TXT").error, ERROR_FILE_NOT_FOUND);

    // Another directory under the same name.
    std::filesystem::rename(Linux("Data"), Linux("Old"));
    // Data is now a different directory at the same path. Finding REPORT.txt shows that a listing
    // of the renamed one is not used for it.
    Dir("Data");
    File("Data/REPORT.txt");
    EXPECT_EQ(winplat::ResolveNtPath("T:\\DATA\\report.txt").linux_path, Linux("Data/REPORT.txt"));
}

// A single path component and whether NT can carry it as a name.
struct NameCase {
    const char* name;
    std::string text;
    bool carried;
};

// A failure and the test list name the case, not the bytes of the record.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

// Needs no drive, since the check looks at the text of the name alone.
class NtNames : public testing::TestWithParam<NameCase> {};

TEST_P(NtNames, LeavesOutWhatNtCannotCarry) {
    EXPECT_EQ(winplat::IsNtName(GetParam().text), GetParam().carried);
}

// "." and ".." are refused because they are directory references and not names, while a leading
// dot as in .profile is fine. Tab and 0x7F count as control characters. The byte 0xFF cannot occur
// in UTF-8, whereas E6 96 87 is one well-formed three-byte character. A trailing space is
// accepted.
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

namespace {

// Adds two shares to the tree: Docs, which leads to Data, and Gone, whose folder does not exist.
class UncTest : public NtPathTest {
  protected:
    void SetUp() override {
        NtPathTest::SetUp();
        const machine::Computer local = machine::LocalComputer();
        // The name is read from the machine and not written out, so the tests build their UNC
        // paths from whatever the computer is called.
        computer_ = local.name;
        machine::Share docs;
        docs.computer = local.id;
        docs.name = "Docs";
        // A share stores an NT path, here in the wrong case, so resolving a share also goes
        // through the drive mapping and case folding.
        docs.path = "t:\\data";
        ASSERT_EQ(machine::AddShare(docs), machine::Status::ok);
        machine::Share gone = docs;
        gone.name = "Gone";
        // Adding a share does not require its folder to exist; the missing folder shows up when a
        // path through the share is resolved.
        gone.path = "T:\\nothing\\here";
        ASSERT_EQ(machine::AddShare(gone), machine::Status::ok);
    }
    std::string Unc(const std::string& rest) const { return "\\\\" + computer_ + "\\" + rest; }
    std::string computer_;
};

TEST_F(UncTest, SharesOfTheLocalComputerResolveToTheirFolders) {
    std::string lower = computer_;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Server, share and file names are all in another case and the separators are slashes, yet the
    // result carries the registered and on-disk spellings.
    const auto r = winplat::ResolveNtPath("//" + lower + "/DOCS/sub/Deep.TXT");
    ASSERT_EQ(r.error, ERROR_SUCCESS);
    EXPECT_EQ(r.linux_path, Linux("Data/Sub/deep.txt"));
    // The root is the folder of the share, not that of drive T: on which it lies.
    EXPECT_EQ(r.root, Linux("Data"));
    EXPECT_EQ(r.nt_path, Unc("Docs\\Sub\\deep.txt"));

    const auto root = winplat::ResolveNtPath(Unc("docs\\"));
    EXPECT_EQ(root.error, ERROR_SUCCESS);
    EXPECT_TRUE(root.is_root);
    EXPECT_EQ(root.nt_path, Unc("Docs\\"));
    // ".." stops at the share: nothing above it is reachable through it.
    EXPECT_EQ(winplat::ResolveNtPath(Unc("docs\\..\\..\\Report.txt")).linux_path,
              Linux("Data/Report.txt"));

    // A UNC root counts as remote even though its files are on this computer.
    EXPECT_EQ(GetDriveTypeA(Unc("Docs\\").c_str()), DRIVE_REMOTE);
    WIN32_FIND_DATAA data;
    // Data holds just Report.txt and the directory Sub, so the first match does not depend on
    // listing order.
    HANDLE find = FindFirstFileA(Unc("Docs\\*.txt").c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(data.cFileName, "Report.txt");
    FindClose(find);
}

TEST_F(UncTest, UnknownServersAndSharesAreNetworkErrors) {
    // Registers OTHERBOX as a domain controller, which makes it a known computer other than the
    // local one.
    ASSERT_EQ(machine::CreateDomain("WORK", "OTHERBOX"), machine::Status::ok);
    // The error tells how far resolution got: server not reachable, share unknown on the local
    // computer, share known but its folder missing. A server without any share name is a malformed
    // path.
    struct {
        std::string path;
        DWORD error;
    } cases[] = {
        {"\\\\NOSUCHBOX\\Docs\\x", ERROR_BAD_NETPATH},
        {"\\\\OTHERBOX\\Docs\\x", ERROR_BAD_NETPATH},  // in the directory, but no storage here
        {Unc("Nope\\x"), ERROR_BAD_NET_NAME},
        {Unc("Gone\\x"), ERROR_PATH_NOT_FOUND},
        {"\\\\" + computer_, ERROR_BAD_PATHNAME},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(winplat::ResolveNtPath(c.path).error, c.error);
    }
}

TEST_F(UncTest, NewShareIsSeenAtOnce) {
    // This lookup fails before the share exists, so a remembered share list without it would make
    // the second lookup fail too.
    EXPECT_EQ(winplat::ResolveNtPath(Unc("Later")).error, ERROR_BAD_NET_NAME);
    machine::Share later;
    later.computer = machine::LocalComputer().id;
    later.name = "Later";
    // The share starts at the drive root, so Later\Data leads to the Data directory.
    later.path = "T:\\";
    ASSERT_EQ(machine::AddShare(later), machine::Status::ok);
    EXPECT_EQ(winplat::ResolveNtPath(Unc("Later\\Data")).linux_path, Linux("Data"));
}

}  // namespace
