// The rules of the dialogs over real files on a mapped drive: parameter rewrites byte for byte,
// library edits, the snapshot dialog's decisions and the account picker's choices.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "engine/snapshot.h"
#include "rtl/sysutils.h"
#include "support/temp_machine.h"
#include "warden/account_choice.h"
#include "warden/library_edit.h"
#include "warden/snap_mode_rules.h"
#include "warden/snap_params.h"

namespace {

namespace fs = std::filesystem;

// Maps drive S: to a real folder for each test. The code under test gets "S:\..." paths from Path,
// while Put, Get and Names work on the folder directly and so see what is really on disk.
class DriveFiles : public testing::Test {
  protected:
    void SetUp() override { dir_ = machine_.MapDrive('S'); }
    // Lets tests write one name for both sides: "lib/a.snp" becomes "S:\lib\a.snp".
    static std::string Path(std::string name) {
        std::replace(name.begin(), name.end(), '/', '\\');
        return "S:\\" + name;
    }
    // Creates the folders on the way and replaces an existing file. Binary mode keeps "\r\n" as
    // given, and the temporary stream is closed by the end of the statement, so the bytes are
    // there for the next call.
    void Put(const std::string& name, const std::string& bytes) const {
        fs::create_directories((dir_ / name).parent_path());
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    // A file that cannot be opened reads as empty, the same as an empty file.
    std::string Get(const std::string& name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Sorted because a directory is iterated in no fixed order. Tests use the full list to show
    // that no temporary file was left behind.
    std::vector<std::string> Names(const std::string& sub = "") const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_ / sub)) out.push_back(e.path().filename());
        std::sort(out.begin(), out.end());
        return out;
    }

    TempMachine machine_;
    fs::path dir_;
};

// ---- parameters --------------------------------------------------------------------------------

const std::string kSnap =
    "I|2\r\n"
    "D|\\data\r\n"
    "A|CORP\\alice|--R-----|--R-----\r\n"
    "A|Everyone|-------A|-------A\r\n"
    "E|\r\n"
    "F|\\data\\a.txt\r\n"
    "A|corp\\ALICE|--RW----\r\n"
    "A|CORP\\bob|--R-----\r\n"
    "E|\r\n";

using Params = std::map<std::string, std::string>;  // account -> parameter name

// Adds the round trip most rewrite tests share: list the accounts, name some of them, write, and
// read the bytes back.
class ParamRewrite : public DriveFiles {
  protected:
    std::string Rewrite(const std::string& file, const Params& names) {
        TSnapParamList list;
        // ListAccounts returns the number the next new parameter gets, and WriteParameters needs
        // it to carry on from the parameters already declared.
        const int first = list.ListAccounts(Path(file));
        for (const auto& [account, name] : names) {
            // Items are found by account name, since the map's order need not be the list's.
            std::string err;
            EXPECT_TRUE(list.SetValue(list.IndexOf(account), name, true, err)) << err;
        }
        list.WriteParameters(Path(file), first);
        return Get(file);
    }
};

TEST_F(ParamRewrite, AccountsListedOnceSortedWhateverTheirCase) {
    Put("s.snp", kSnap);
    TSnapParamList list;
    // The header of kSnap declares no parameters, so new ones start at 0. Its four account lines
    // give three items: "corp\ALICE" falls together with "CORP\alice", and the first spelling is
    // kept.
    EXPECT_EQ(list.ListAccounts(Path("s.snp")), 0);
    std::vector<std::string> items;
    for (int i = 0; i < list.Count(); ++i) items.push_back(list.Item(i));
    EXPECT_EQ(items, (std::vector<std::string>{"CORP\\alice", "CORP\\bob", "Everyone"}));
}

TEST_F(ParamRewrite, Table) {
    struct Case {
        const char* what;
        std::string in;
        Params names;
        std::string out;
    };
    // Numbers follow the sorted accounts and not the parameter names: alice gets $0 although her
    // "Zeta" sorts after "Alpha". Both spellings of alice become $0. With "$0=Owner" declared,
    // counting goes on at $1. "I|5||" already counts as two parameters and goes on at $2, while
    // "I|5|" counts as none.
    const Case cases[] = {
        {"nothing named: line for line unchanged", kSnap, {}, kSnap},
        {"two named: the alphabetically first account gets 0 whatever its name",
         kSnap,
         {{"CORP\\alice", "Zeta"}, {"CORP\\bob", "Alpha"}},
         "I|2|$0=Zeta|$1=Alpha\r\n"
         "D|\\data\r\n"
         "A|$0|--R-----|--R-----\r\n"
         "A|Everyone|-------A|-------A\r\n"
         "E|\r\n"
         "F|\\data\\a.txt\r\n"
         "A|$0|--RW----\r\n"
         "A|$1|--R-----\r\n"
         "E|\r\n"},
        {"a snapshot that has parameters numbers on from them",
         "I|1|$0=Owner\r\nF|\\x\r\nA|$0|--R-----\r\nA|Guest|---W----\r\nE|\r\n",
         {{"Guest", "Visitor"}},
         "I|1|$0=Owner|$1=Visitor\r\nF|\\x\r\nA|$0|--R-----\r\nA|$1|---W----\r\nE|\r\n"},
        {"a bar behind the count with nothing after it is no parameter: one new one declared",
         "I|5|\r\nF|\\x\r\nA|Guest|--R-----\r\nE|\r\n",
         {{"Guest", "G"}},
         "I|5|$0=G\r\nF|\\x\r\nA|$0|--R-----\r\nE|\r\n"},
        {"nothing named: a bar behind the count stays",
         "I|5|\r\nF|\\x\r\nA|Guest|--R-----\r\nE|\r\n",
         {},
         "I|5|\r\nF|\\x\r\nA|Guest|--R-----\r\nE|\r\n"},
        {"two empty fields are two parameters, as the header reader counts them",
         "I|5||\r\nF|\\x\r\nA|Guest|--R-----\r\nE|\r\n",
         {{"Guest", "G"}},
         "I|5|||$2=G\r\nF|\\x\r\nA|$2|--R-----\r\nE|\r\n"},
        {"lines of no known kind and a failed item go out as they came",
         "I|2\r\n\r\nX|odd|line\r\nF|\\broken\r\nF|\\y\r\nA|Guest|--R-----\r\nE|\r\n",
         {{"Guest", "G"}},
         "I|2|$0=G\r\n\r\nX|odd|line\r\nF|\\broken\r\nF|\\y\r\nA|$0|--R-----\r\nE|\r\n"},
    };
    for (const Case& c : cases) {
        Put("s.snp", c.in);
        EXPECT_EQ(Rewrite("s.snp", c.names), c.out) << c.what;
        // The snapshot must be the folder's sole file afterwards, so the temporary file has to be
        // gone.
        EXPECT_EQ(Names(), (std::vector<std::string>{"s.snp"})) << c.what;
    }
}

TEST_F(ParamRewrite, TemporaryFileInTheSnapshotsOwnFolderNamedUpToTheFirstDot) {
    // Only dots in the file name count, not the one in "v1.2": "base.2024.snp" is cut at its first
    // dot and gives "base.tmp".
    EXPECT_EQ(TSnapParamList::TempFileName("S:\\v1.2\\base.2024.snp"), "S:\\v1.2\\base.tmp");
    EXPECT_EQ(TSnapParamList::TempFileName("S:\\v1.2\\plain"), "S:\\v1.2\\plain.tmp");

    // A file of the user's that carries the temporary name is left alone.
    Put("v1.2/base.2024.snp", kSnap);
    Put("v1.2/base.tmp", "mine");
    Rewrite("v1.2/base.2024.snp", {{"Everyone", "World"}});
    EXPECT_EQ(Get("v1.2/base.tmp"), "mine");
    EXPECT_EQ(Names("v1.2"), (std::vector<std::string>{"base.2024.snp", "base.tmp"}));
    // The first 17 bytes are 12 for the new header, 2 for its line end and 3 for the start of the
    // next line.
    EXPECT_EQ(Get("v1.2/base.2024.snp").substr(0, 17), "I|2|$0=World\r\nD|\\");
}

TEST_F(ParamRewrite, FailedRewriteLeavesTheSnapshotAsItWas) {
    struct Case {
        const char* what;
        std::string in;
        Params names;
        std::function<void()> before;
        std::function<void()> after;
    };
    // Kept so that the file size limit, which holds for the whole process, can be put back.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
    // the write fail with an error the code can report.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    // Every item takes at least 29 bytes, so 4000 of them come to more than 116000, far above the
    // 16384 allowed below. The write thus fails partway.
    std::string big = "I|4000\r\n";
    for (int i = 0; i < 4000; ++i)
        big += "F|\\f" + std::to_string(i) + "\r\nA|Guest|--R-----\r\nE|\r\n";
    const std::string snap_path = (dir_ / "s.snp").string();
    const Case cases[] = {
        {"a read-only snapshot cannot be replaced",
         kSnap,
         {{"Everyone", "W"}},
         [&] { chmod(snap_path.c_str(), 0444); },
         [&] { chmod(snap_path.c_str(), 0644); }},
        {"the disk fills up halfway",
         big,
         {{"Guest", "G"}},
         [&] {
             struct rlimit small = saved;
             // Lowers the soft limit and leaves the hard one, so the process may raise it again
             // afterwards.
             small.rlim_cur = 16384;
             setrlimit(RLIMIT_FSIZE, &small);
         },
         [&] { setrlimit(RLIMIT_FSIZE, &saved); }},
        {"not a snapshot", "F|\\x\r\nA|Guest|--R-----\r\nE|\r\n", {{"Guest", "G"}}, [] {}, [] {}},
    };
    for (const Case& c : cases) {
        Put("s.snp", c.in);
        TSnapParamList list;
        const int first = list.ListAccounts(Path("s.snp"));
        for (const auto& [account, name] : c.names) {
            std::string err;
            ASSERT_TRUE(list.SetValue(list.IndexOf(account), name, true, err)) << c.what;
        }
        // Comes after the file has been written and listed, so the obstacle affects the rewrite
        // alone.
        c.before();
        bool raised = false;
        // The exception is caught here so that the obstacle is removed before the results are
        // checked and the next file is put.
        try {
            list.WriteParameters(Path("s.snp"), first);
        } catch (const Exception&) {
            raised = true;
        }
        c.after();
        EXPECT_TRUE(raised) << c.what;
        // A failure may neither change a byte of the snapshot nor leave a temporary file.
        EXPECT_EQ(Get("s.snp"), c.in) << c.what;
        EXPECT_EQ(Names(), (std::vector<std::string>{"s.snp"})) << c.what;
    }
    std::signal(SIGXFSZ, previous);
}

TEST_F(ParamRewrite, SetValueRefusesWhatIsAlreadyUsed) {
    Put("s.snp", kSnap);
    struct Step {
        int item;
        std::string text;
        bool adding;
        std::string error;  // empty: accepted
    };
    // The steps build on one another over a single list, where 0 is alice, 1 is bob and 2 is
    // Everyone. Names are compared without regard to case, against all items including the one
    // being set. The flag also picks the word in the message: "Parameter" when true, "Account"
    // when false.
    const Step steps[] = {
        {1, "", true, "Parameter  already used."},  // unset items hold the empty text
        // The header cannot carry it: refused when it is entered, not when the file is written.
        {0, "a|b", true, "The parameter name \"a|b\" cannot be stored in a snapshot file."},
        {0, "a\rb", true, "The parameter name \"a\rb\" cannot be stored in a snapshot file."},
        {0, "Owner", true, ""},
        {1, "OWNER", true, "Parameter OWNER already used."},
        {0, "owner", true, "Parameter owner already used."},  // its own value counts too
        {1, "Other", false, ""},
        {2, "other", false, "Account other already used."},
        {2, "Third", true, ""},
        {0, "", true, ""},  // every item has a value: the empty text is free, and unchecks
    };
    TSnapParamList list;
    list.ListAccounts(Path("s.snp"));
    for (const Step& s : steps) {
        std::string err;
        EXPECT_EQ(list.SetValue(s.item, s.text, s.adding, err), s.error.empty()) << s.text;
        EXPECT_EQ(err, s.error) << s.text;
    }
    // The last step cleared item 0, and an item with an empty value is unchecked. One such item is
    // enough to make AllChecked false.
    EXPECT_FALSE(list.Checked(0));
    EXPECT_TRUE(list.Checked(1));
    EXPECT_FALSE(list.AllChecked());
    std::string err;
    EXPECT_TRUE(list.SetValue(-1, "x", true, err));  // nothing selected: nothing set
}

TEST_F(ParamRewrite, GetModeNumbersByTheHeaderOfEachSnapshot) {
    Put("a.snp", "I|0|$0=Owner|$1=Backup\r\n");
    Put("b.snp", "I|0|$0=Backup|$1=Owner\r\n");
    // Both headers hold the same two names with the numbers swapped. The sorted list looks alike
    // for both, so a value numbered by its list position would be wrong for a.snp.
    for (const char* file : {"a.snp", "b.snp"}) {
        TSnapParamList list;
        TStringList names;
        list.ListParameters(Path(file), names);
        ASSERT_EQ(list.Count(), 2);
        EXPECT_EQ(list.Item(0), "Backup");
        EXPECT_EQ(list.Item(1), "Owner");
        std::string err;
        ASSERT_TRUE(list.SetValue(0, "CORP\\ops", false, err));
        ASSERT_TRUE(list.SetValue(1, "CORP\\boss", false, err));
        EXPECT_TRUE(list.AllChecked());
        TStringList params;
        // An entry from an earlier run has to be replaced and not joined by a second "$0"; the
        // count of 2 below shows it.
        params.Add("$0=stale");
        // Turns list positions back into header numbers. In a.snp "Owner" is $0, so $0 gets
        // "CORP\boss"; in b.snp "Backup" is $0 and gets "CORP\ops".
        list.GetValues(names, params);
        const bool owner_first = std::string(file) == "a.snp";
        EXPECT_EQ(params.Values("$0"), owner_first ? "CORP\\boss" : "CORP\\ops") << file;
        EXPECT_EQ(params.Values("$1"), owner_first ? "CORP\\ops" : "CORP\\boss") << file;
        EXPECT_EQ(params.Count(), 2);
    }
}

TEST_F(ParamRewrite, GetModeGivesParametersNamedAlikeTheirOwnNumbers) {
    struct Case {
        const char* header;
        std::vector<std::string> values;  // for the items in list order
        std::vector<std::string> params;  // "$k=value", k ascending
    };
    // These names are equal but for case, so a search by name would find the same number each
    // time. Items named alike must take their numbers in ascending order, one apiece.
    const Case cases[] = {
        {"I|0|$0=owner|$1=Owner", {"CORP\\a", "CORP\\b"}, {"$0=CORP\\a", "$1=CORP\\b"}},
        {"I|0|$0=X|$1=X|$2=x", {"CORP\\a", "CORP\\b", "CORP\\c"},
         {"$0=CORP\\a", "$1=CORP\\b", "$2=CORP\\c"}},
    };
    for (const Case& c : cases) {
        Put("p.snp", std::string(c.header) + "\r\n");
        TSnapParamList list;
        TStringList names;
        list.ListParameters(Path("p.snp"), names);
        ASSERT_EQ(list.Count(), static_cast<int>(c.values.size())) << c.header;
        std::string err;
        for (int i = 0; i < list.Count(); ++i)
            ASSERT_TRUE(list.SetValue(i, c.values[static_cast<std::size_t>(i)], false, err));
        TStringList params;
        list.GetValues(names, params);
        std::vector<std::string> got;
        for (int k = 0; k < params.Count(); ++k)
            got.push_back(params.Names(k) + "=" + params.ValueFromIndex(k));
        // Sorted because the order of the entries is not what is tested. With one-digit numbers,
        // text order equals number order.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.params) << c.header;
    }
}

// ---- library -----------------------------------------------------------------------------------

class LibraryFiles : public DriveFiles {
  protected:
    void SetUp() override {
        // Must come first: it sets the folder that Put writes to.
        DriveFiles::SetUp();
        Put("lib/c.snp", "I|3\r\n");
        Put("lib/a.snp", "I|5|$0=Owner\r\n");
        Put("lib/b.snp", "I|1\r\n");
        // The entries are deliberately out of alphabetical order, which shows whether rows and
        // rewrites keep the order of the library file.
        Put("lib/lib.slb", "I|3|Servers\r\nF|c.snp|third\r\nF|a.snp|first\r\nF|b.snp|second\r\n");
    }
};

TEST_F(LibraryFiles, RowsAndStatus) {
    TLibraryEdit lib;
    ASSERT_TRUE(lib.Load(Path("lib/lib.slb")));
    EXPECT_EQ(lib.Description(), "Servers");
    const auto rows = lib.Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].Name, "a.snp");
    // Parameters and entries come from the snapshot's own header, "I|5|$0=Owner", and the comment
    // from the library. Image 1 goes with a snapshot that has parameters, 0 with one that has
    // none.
    EXPECT_EQ(rows[1].Params, "1");
    EXPECT_EQ(rows[1].Entries, "5");
    EXPECT_EQ(rows[1].Comment, "first");
    EXPECT_EQ(rows[1].Image, 1);
    EXPECT_EQ(rows[0].Image, 0);

    struct Case {
        std::vector<bool> selected;
        const char* panel0;
        const char* panel1;
    };
    const std::vector<int> images{0, 1, 0};
    // With nothing selected, or an empty selection list, all rows are counted; otherwise the
    // selected ones. Selecting rows 0 and 2 picks the images 0 and 0, hence 2 normal and 0 with
    // parameters.
    const Case cases[] = {
        {{false, false, false}, "3 snapshot(s).", "2 normal, 1 with parameters."},
        {{false, true, false}, "1 snapshot(s) selected", "0 normal, 1 with parameters."},
        {{true, false, true}, "2 snapshot(s) selected", "2 normal, 0 with parameters."},
        {{}, "3 snapshot(s).", "2 normal, 1 with parameters."},
    };
    for (const Case& c : cases) {
        std::string p0, p1;
        TLibraryEdit::StatusTexts(images, c.selected, p0, p1);
        EXPECT_EQ(p0, c.panel0);
        EXPECT_EQ(p1, c.panel1);
    }
    std::string p0, p1;
    TLibraryEdit::StatusTexts({}, {}, p0, p1);
    EXPECT_EQ(p0, "0 snapshot(s).");
}

TEST_F(LibraryFiles, EditsAreWrittenAtOnce) {
    TLibraryEdit lib;
    ASSERT_TRUE(lib.Load(Path("lib/lib.slb")));
    std::string err;
    const std::string before = Get("lib/lib.slb");
    // "A.SNP" counts as the a.snp already entered, because names are compared without regard to
    // case. The refusal must leave the file unwritten.
    EXPECT_FALSE(lib.AddSnapshot(Path("lib/A.SNP"), err));
    EXPECT_EQ(err, "Snapshot already added.");
    EXPECT_EQ(Get("lib/lib.slb"), before);

    Put("lib/d.snp", "I|0\r\n");
    // A new entry goes to the end, takes its file name as comment and raises the header's count
    // from 3 to 4.
    EXPECT_TRUE(lib.AddSnapshot(Path("lib/d.snp"), err));
    EXPECT_EQ(
        Get("lib/lib.slb"),
        "I|4|Servers\r\nF|c.snp|third\r\nF|a.snp|first\r\nF|b.snp|second\r\nF|d.snp|d.snp\r\n");

    // Removes the entries and lowers the count from 4 to 2. The snapshot files themselves stay in
    // the folder.
    lib.DeleteSnapshots({"C.SNP", "a.snp"});
    EXPECT_EQ(Get("lib/lib.slb"), "I|2|Servers\r\nF|b.snp|second\r\nF|d.snp|d.snp\r\n");
    EXPECT_EQ(Names("lib"),
              (std::vector<std::string>{"a.snp", "b.snp", "c.snp", "d.snp", "lib.slb"}));

    lib.SetDescription("Web farm");
    EXPECT_TRUE(lib.SetComment("b.snp", "renamed"));
    EXPECT_FALSE(lib.SetComment("b.snp", ""));  // no entry without a comment: kept
    EXPECT_EQ(lib.Comment("b.snp"), "renamed");
    EXPECT_EQ(Get("lib/lib.slb"), "I|2|Web farm\r\nF|b.snp|renamed\r\nF|d.snp|d.snp\r\n");
}

TEST_F(LibraryFiles, FailedEditLeavesFileAndWindowAsTheyWere) {
    TLibraryEdit lib;
    ASSERT_TRUE(lib.Load(Path("lib/lib.slb")));
    const std::string before = Get("lib/lib.slb");
    std::string err;
    // A snapshot from another folder would be entered as a name the library's folder lacks.
    Put("other/x.snp", "I|0\r\n");
    EXPECT_FALSE(lib.AddSnapshot(Path("other/x.snp"), err));
    EXPECT_EQ(err,
              "The snapshot S:\\other\\x.snp cannot be added: snapshots must lie in the "
              "library's folder S:\\lib\\.");
    // The bar separates fields in the file, so a description holding one cannot be stored. The
    // edit must then be undone in memory too, not just kept from the disk.
    EXPECT_THROW(lib.SetDescription("a|b"), ESnapshotFormatError);
    EXPECT_EQ(Get("lib/lib.slb"), before);
    EXPECT_EQ(lib.Description(), "Servers");
    EXPECT_EQ(lib.Entries().Count(), 3);

    // The header promises two entries and one follows, so loading fails.
    Put("bad.slb", "I|2|x\r\nF|a.snp|one\r\n");
    EXPECT_FALSE(lib.Load(Path("bad.slb")));
}

// ---- snapshot dialog ---------------------------------------------------------------------------

TEST(SnapModeRules, FileTypeFromTheExtensionCaseIncluded) {
    // Just a final ".snp" in lower case makes a snapshot; everything else here is a library. In
    // "S:\v.snp\noext" the ending belongs to the folder and does not count.
    const std::pair<const char*, TSnapFileType> cases[] = {
        {"S:\\a.snp", sftSnapshot},       {"S:\\a.SNP", sftLibrary},
        {"S:\\a.snp.slb", sftLibrary},    {"S:\\a.slb.snp", sftSnapshot},
        {"S:\\v.snp\\noext", sftLibrary}, {"a.snp", sftSnapshot},
    };
    for (const auto& [loc, type] : cases) EXPECT_EQ(SnapFileTypeOf(loc), type) << loc;
}

TEST(SnapModeRules, ApplyPath) {
    struct Case {
        const char* loc;
        TSnapFileType type;
        const char* line;
        const char* path;
    };
    // For a snapshot the location itself is the path and the line is ignored. Otherwise the line
    // is cut at its first " - ", or taken whole without one, and joined to the library's folder. A
    // location without a folder gives the bare name.
    const Case cases[] = {
        {"S:\\x\\a.snp", sftSnapshot, "b.snp - c", "S:\\x\\a.snp"},
        {"S:\\x\\lib.slb", sftLibrary, "base.snp - Base", "S:\\x\\base.snp"},
        {"S:\\x\\lib.slb", sftNone, "my - file.snp - note", "S:\\x\\my"},
        {"S:\\x\\lib.slb", sftLibrary, "plain.snp", "S:\\x\\plain.snp"},
        {"lib.slb", sftLibrary, "p.snp - c", "p.snp"},
    };
    for (const Case& c : cases) EXPECT_EQ(ApplySnapshotPath(c.loc, c.type, c.line), c.path);
}

TEST_F(DriveFiles, LibraryEntryLinesSortedByText) {
    // Written in reverse, so a list left in file order would fail.
    Put("rev.slb", "I|3|d\r\nF|c.snp|zz\r\nF|b.snp|yy\r\nF|A.snp|xx\r\n");
    Put("empty.slb", "I|0|d\r\n");
    Put("bad.slb", "not a library\r\n");
    std::vector<std::string> lines;
    std::string err;
    EXPECT_TRUE(LibraryEntryLines(Path("rev.slb"), lines, err));
    EXPECT_EQ(lines, (std::vector<std::string>{"A.snp - xx", "b.snp - yy", "c.snp - zz"}));
    // The vector still holds three lines here and must come back empty, not added to.
    EXPECT_TRUE(LibraryEntryLines(Path("empty.slb"), lines, err));
    EXPECT_TRUE(lines.empty());
    EXPECT_FALSE(LibraryEntryLines(Path("bad.slb"), lines, err));
    EXPECT_EQ(err, "Could not open Library.");
    EXPECT_FALSE(SnapLocationExists(Path("gone.snp"), err));
    EXPECT_EQ(err, "File does not exist.");
    EXPECT_TRUE(SnapLocationExists(Path("rev.slb"), err));
}

// ---- account picker ----------------------------------------------------------------------------

TEST(AccountChoice, PermissionBoxesFollowEachOther) {
    struct Case {
        int access_type;  // start
        int tag;          // clicked box
        bool now;         // its new state
        TPermCode boxes;  // bits of the boxes afterwards
        int shown;        // access type shown afterwards
    };
    // Box n is bit n - 1. Read starts as boxes 1 and 3, 0x05, and ticking box 2 makes 0x07, which
    // fits no standard type and shows as special. From full control, 0x40, ticking box 1 clears
    // All and leaves 0x01. Special starts with all six, 0x3F, and unticking box 1 leaves 0x3E.
    const Case cases[] = {
        {atRead, 2, true, 0x07, atSpecial},        // Read + Write + Execute
        {atRead, 7, true, 0x40, atFullControl},    // All clears the six
        {atChange, 8, true, 0x80, atNoAccess},     // None clears the rest
        {atNoAccess, 8, false, 0x00, atNoAccess},  // unticking None still shows No Access
        {atFullControl, 1, true, 0x01, atSpecial}, {atSpecial, 1, false, 0x3E, atSpecial},
    };
    for (const Case& c : cases) {
        TPermBoxes boxes = BoxesOfAccessType(c.access_type);
        // The clicked box gets its new state first, as a check box has by the time its handler
        // runs. FollowPermClick then adjusts the other boxes in place.
        boxes[c.tag - 1] = c.now;
        EXPECT_EQ(FollowPermClick(c.tag, boxes), c.shown);
        TPermCode bits = 0;
        for (int i = 0; i < 8; ++i) bits |= boxes[i] ? (1u << i) : 0;
        EXPECT_EQ(bits, c.boxes) << c.tag;
    }
    EXPECT_EQ(BoxesOfAccessType(atRead),
              (TPermBoxes{true, false, true, false, false, false, false, false}));
}

TEST(AccountChoice, RightsOfTheBoxes) {
    // None outranks everything and gives 0x80 alone; All outranks the first six and gives 0x40.
    // Otherwise the ticked boxes add up, so all six give 0x3F and not the code of All.
    const std::pair<TPermBoxes, TPermCode> cases[] = {
        {{false, false, false, false, false, true, false, false}, 0x20},
        {{false, false, false, false, true, false, false, false}, 0x10},
        {{true, true, false, false, false, false, true, true}, 0x80},
        {{true, true, false, false, false, false, true, false}, 0x40},
        {{}, 0},
        {{true, true, true, true, true, true, false, false}, 0x3F},
    };
    for (const auto& [boxes, code] : cases) EXPECT_EQ(RightsOfBoxes(boxes), code);
}

TEST(AccountChoice, ChosenAccountsOncePerDomainColumn) {
    std::vector<TChosenAccount> chosen;
    EXPECT_TRUE(AddChosen(chosen, "Everyone", nkEveryone, "CORP"));
    // Everyone belongs to no domain, so it is a duplicate whichever domain is being browsed, and
    // its domain is stored empty.
    EXPECT_FALSE(AddChosen(chosen, "Everyone", nkEveryone, "\\\\PC1"));
    EXPECT_TRUE(AddChosen(chosen, "Administrators", nkGlobalGroup, "CORP"));
    // The same name in another domain is another account. The computer's leading backslashes are
    // dropped when it is stored.
    EXPECT_TRUE(AddChosen(chosen, "Administrators", nkLocalGroup, "\\\\PC1"));
    EXPECT_FALSE(AddChosen(chosen, "ADMINISTRATORS", nkGlobalGroup, "CORP"));
    // The computer's Administrators is behind the domain's: it is found all the same.
    EXPECT_FALSE(AddChosen(chosen, "administrators", nkLocalGroup, "\\\\PC1"));
    ASSERT_EQ(chosen.size(), 3u);
    EXPECT_EQ(chosen[0].Domain, "");
    EXPECT_EQ(chosen[2].Domain, "PC1");

    std::vector<TChosenAccount> list{{"bob", "CORP", 13},
                                     {"Everyone", "", 10},
                                     {"alice", "corp", 13},
                                     {"Zed", "", 14},
                                     {"ann", "PC1", 13}};
    // Accounts without a domain come first, then domain by domain and by name within each, all
    // without regard to case: "corp" and "CORP" are one group, so alice precedes bob. Testing for
    // less than 0 gives the strict order the sort requires.
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return CompareChosen(a, b, true) < 0; });
    std::vector<std::string> names;
    for (const auto& a : list) names.push_back(a.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"Everyone", "Zed", "alice", "bob", "ann"}));
}

TEST(AccountChoice, DomainListAndSingleName) {
    std::vector<std::string> domains{"CORP", "pc1", "PARTNER"};
    // The computer's own entry is found without regard to case and replaced where it stands; if
    // the list lacks it, it is added at the end.
    PlaceLocalServer(domains, "PC1", "\\\\PC1");
    EXPECT_EQ(domains, (std::vector<std::string>{"CORP", "\\\\PC1", "PARTNER"}));
    std::vector<std::string> without{"CORP", "PARTNER"};
    PlaceLocalServer(without, "PC1", "\\\\PC1");
    EXPECT_EQ(without.back(), "\\\\PC1");
    EXPECT_EQ(FindDomain(domains, "partner"), 2);
    EXPECT_EQ(FindDomain(domains, "ELSE"), -1);

    // The text up to the tab is the account name. The domain goes in front without its leading
    // backslashes, except for Everyone, which stands alone.
    EXPECT_EQ(SingleAccountName("alice\tAlice A.", nkUser, "\\\\PC1"), "PC1\\alice");
    EXPECT_EQ(SingleAccountName("Staff\t", nkGlobalGroup, "CORP"), "CORP\\Staff");
    EXPECT_EQ(SingleAccountName("Everyone\tAll Users", nkEveryone, "CORP"), "Everyone");
    // "abc" and "xyz" are equally long, and the first of them wins. An empty list has no index to
    // give, hence -1.
    EXPECT_EQ(LongestIndex({"ab", "abc", "xyz", "a"}), 1);
    EXPECT_EQ(LongestIndex({}), -1);
}

}  // namespace
