// The rules of the permission manager that need no window, control or machine: item and account
// kinds, the sort orders, the marks of one grid row, the page arithmetic and the mode's names.
#include <gtest/gtest.h>

#include "engine/node_info.h"
#include "warden/file_utils.h"
#include "warden/perms_apply.h"
#include "warden/perms_ctrl.h"
#include "warden/tree_utils.h"

namespace {

// Attributes outrank the name: T:\tools.exe with the directory attributes gives 3, not the 4 its
// extension would give. For files the extension decides, without regard to case, and it has to
// match in full, so the trailing space in "a.exe " makes it 6.
TEST(ItemKind, FromAttributesAndExtension) {
    const std::optional<std::uint32_t> file = 0x20u;
    const std::optional<std::uint32_t> dir = 0x10u;
    // Left empty to mean that no attributes are known. Such a path is still classed by its
    // extension, as a file would be, so vanished.dll gives 5.
    const std::optional<std::uint32_t> gone;
    struct Case {
        std::optional<std::uint32_t> attributes;
        const char* path;
        int kind;
        int image;
    } cases[] = {
        {file, "T:\\REPORT.EXE", 4, 4},     {file, "T:\\setup.Exe", 4, 4},
        {file, "T:\\a.Dll", 5, 5},          {file, "T:\\archive.tar.exe", 4, 4},
        {file, "T:\\readme", 6, 6},         {file, "T:\\x.exe.txt", 6, 6},
        {dir, "T:\\tools.exe", 3, 2},       {gone, "T:\\vanished.dll", 5, 5},
        {gone, "T:\\dir.exe\\noext", 6, 6}, {file, "T:.exe", 4, 4},
        {file, "T:\\a.exe ", 6, 6},
    };
    for (const Case& c : cases) {
        // The last argument chooses between the item's kind (true) and its image (false). The two
        // differ only for the directory row, 3 against 2.
        EXPECT_EQ(ItemKindOf(c.attributes, c.path, true), c.kind) << c.path;
        EXPECT_EQ(ItemKindOf(c.attributes, c.path, false), c.image) << c.path;
    }
    // A dot in a directory name must not count, and only the last dot of the file name does. The
    // extension keeps its case, so matching has to ignore case elsewhere.
    EXPECT_EQ(ItemExtension("C:\\dir.d\\file"), "");
    EXPECT_EQ(ItemExtension("C:\\dir\\file.tar.GZ"), ".GZ");
}

// A failed lookup gives 14 whatever the type says, as the last row shows with SidTypeUser. Among
// well-known groups only the exact name "Everyone" gives 10; a prefix or another case drops it to
// 14.
TEST(AccountKind, FromTheTypeOfTheIdentifier) {
    struct Case {
        bool found;
        SID_NAME_USE use;
        const char* name;
        int kind;
    } cases[] = {
        {true, SidTypeUser, "PC\\alice", 13},
        {true, SidTypeGroup, "CORP\\Staff", 11},
        {true, SidTypeAlias, "BUILTIN\\Administrators", 12},
        {true, SidTypeWellKnownGroup, "Everyone", 10},
        {true, SidTypeWellKnownGroup, "X\\Everyone", 14},
        {true, SidTypeWellKnownGroup, "everyone", 14},
        {true, SidTypeWellKnownGroup, "SYSTEM", 14},
        {true, SidTypeDomain, "CORP", 14},
        {true, SidTypeDeletedAccount, "gone", 14},
        {true, SidTypeInvalid, "x", 14},
        {true, SidTypeUnknown, "x", 14},
        {true, SidTypeComputer, "PC$", 14},
        {false, SidTypeUser, "nobody", 14},
    };
    for (const Case& c : cases) EXPECT_EQ(AccountKindOf(c.found, c.use, c.name), c.kind) << c.name;
}

TEST(SortOrder, ByExtension) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"a.TXT", "b.txt", 0},    // extensions differ in case only: names are not compared
        {"a.txt", "B.txt", -1},   // equal extensions: names without case
        {"readme", "a.txt", -1},  // no extension first
        {"z.bat", "a.exe", -1},  {"Same.doc", "Same.doc", 0}, {"same.doc", "SAME.doc", 0},
    };
    for (const Case& c : cases) {
        const int r = CompareByExt(c.a, c.b);
        // Only the sign of the comparison is checked, so its size may change freely.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " " << c.b;
    }
    TStringList files;
    for (const char* name : {"b.txt", "setup.exe", "Makefile", "a.TXT", "c.bat", "README"})
        files.Add(name);
    // CompareByExt gives 0 for a.TXT and b.txt, and b.txt is added first, yet a.TXT is expected
    // ahead of it. The comparison alone does not settle that pair, so a change in how SortList
    // treats ties can show up here.
    SortList(files, true);
    std::vector<std::string> order;
    for (int i = 0; i < files.Count(); ++i) order.push_back(files.Strings(i));
    EXPECT_EQ(order, (std::vector<std::string>{"Makefile", "README", "c.bat", "setup.exe", "a.TXT",
                                               "b.txt"}));
}

// Kinds sort upwards from 10 to 14, and names within a kind ignore case. A plain byte comparison
// would put BUILTIN\Users before BUILTIN\administrators, since 'U' is less than 'a'.
TEST(SortOrder, AccountsByKindThenName) {
    TStringList list;
    struct Entry {
        const char* name;
        int kind;
    } entries[] = {
        {"PC\\zed", 13},  {"CREATOR OWNER", 14}, {"BUILTIN\\Users", 12},         {"PC\\Alice", 13},
        {"Everyone", 10}, {"CORP\\Staff", 11},   {"BUILTIN\\administrators", 12}};
    for (const Entry& e : entries) list.AddObject(e.name, new TNodeInfo(e.kind, e.kind, 0));
    SortList(list, false);
    std::vector<std::string> order;
    for (int i = 0; i < list.Count(); ++i) {
        order.push_back(list.Strings(i));
        // The test made these records with new and gives up its hold on each one here, after the
        // sort has finished reading them.
        static_cast<TNodeInfo*>(list.Objects(i))->Release();
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Everyone", "CORP\\Staff", "BUILTIN\\administrators",
                                               "BUILTIN\\Users", "PC\\Alice", "PC\\zed",
                                               "CREATOR OWNER"}));
}

TEST(GridMarks, SelectionRule) {
    struct Case {
        int left;
        int right;
        bool allowed;
    } cases[] = {{1, 1, true},  {8, 8, true},  {2, 7, true},  {3, 3, true}, {4, 6, true},
                 {1, 2, false}, {7, 8, false}, {1, 8, false}, {2, 8, false}};
    for (const Case& c : cases)
        EXPECT_EQ(MarkSelectionAllowed(c.left, c.right), c.allowed) << c.left << ".." << c.right;
}

TEST(GridMarks, OneRowUnderSetAndUnset) {
    // Marks are columns NS R W X D CP TO ALL.
    struct Case {
        const char* before;
        int left;
        int right;
        char mark;
        bool file_part;
        // Tells whether the row accepted the mark, not whether it changed: setting Read over Read
        // still gives true. It is false where column 1 is set on a row outside the file part.
        bool touched;
        const char* after;
        TPermCode code;
    } cases[] = {
        {"       X", 2, 2, 'X', false, true, " X      ", 0x01},   // Read clears All
        {"X       ", 2, 2, 'X', true, true, " X      ", 0x01},    // and None Specified
        {" XX     ", 8, 8, 'X', false, true, "       X", 0x40},   // All clears the rest
        {"       X", 8, 8, ' ', false, true, "        ", 0x80},   // unset All: No Access
        {"X       ", 1, 1, ' ', true, true, "        ", 0x80},    // unset NS: No Access
        {"   X    ", 1, 1, 'X', true, true, "X       ", 0x00},    // NS set reads as 0
        {"   X    ", 1, 1, 'X', false, false, "   X    ", 0x04},  // no NS outside File Access
        {" X      ", 2, 2, 'X', false, true, " X      ", 0x01},   // already set: unchanged
        {" XXXXXX ", 3, 4, ' ', false, true, " X  XXX ", 0x39},
        {" X      ", 2, 2, ' ', false, true, "        ", 0x80},
        {"       X", 2, 7, 'X', false, true, " XXXXXX ", 0x3F},
    };
    // Columns 2 to 7 add the bits 0x01 to 0x20. Clearing 3..4 from a full set leaves columns 2, 5,
    // 6 and 7, so the code is 0x01 + 0x08 + 0x10 + 0x20 = 0x39.
    for (const Case& c : cases) {
        std::string marks = c.before;
        EXPECT_EQ(SetRowMarks(marks, c.left, c.right, c.mark, c.file_part), c.touched)
            << c.before << " " << c.left << ".." << c.right;
        EXPECT_EQ(marks, c.after) << c.before << " " << c.left << ".." << c.right;
        TStringList row;
        // RowToCode expects a whole grid row, whose cell 0 holds the key. Without this entry every
        // mark would be read one column off.
        row.Add("key");
        for (char m : marks) row.Add(m == 'X' ? "X" : " ");
        EXPECT_EQ(RowToCode(row), c.code) << c.before << " " << c.left << ".." << c.right;
    }
}

TEST(GridMarks, ClicksStepThroughTheGroups) {
    // The caller keeps the step between clicks. Each call picks a group and moves the step on, and
    // the fourth call wraps round to column 1.
    int step = 0;
    std::vector<std::pair<int, int>> picked;
    for (int i = 0; i < 4; ++i) {
        int left = 0, right = 0;
        MarkGroupColumns(step, left, right);
        picked.emplace_back(left, right);
    }
    EXPECT_EQ(picked, (std::vector<std::pair<int, int>>{{1, 1}, {2, 7}, {8, 8}, {1, 1}}));
}

TEST(Page, LinesAndRange) {
    int lines = -1;
    // The result counts whole rows and lines also counts a partly visible one: 100 / 16 gives 6
    // whole rows and 7 lines, while 96 gives 6 for both. A row height of 0 must give 0 for both
    // instead of dividing.
    EXPECT_EQ(PageRowsOf(100, 16, lines), 6);
    EXPECT_EQ(lines, 7);
    EXPECT_EQ(PageRowsOf(96, 16, lines), 6);
    EXPECT_EQ(lines, 6);
    EXPECT_EQ(PageRowsOf(100, 0, lines), 0);
    EXPECT_EQ(lines, 0);

    // Ten nodes; 3 and 4 lie in a collapsed branch.
    auto visible = [](int i) { return i != 3 && i != 4; };
    // From top 0 with a page of 4, the nodes taken are 0, 1, 2 and 5, so last is 5 and count is 4.
    // An empty tree gives last 0, not top - 1.
    struct Case {
        int top;
        int nodes;
        int page;
        int last;
        int count;
    } cases[] = {
        {0, 10, 4, 5, 4},  // passes over the hidden ones
        {5, 10, 0, 4, 0},  // no page: last = top - 1
        {7, 10, 5, 9, 3},  // stops at the last node
        {0, 0, 5, 0, 0},   // empty tree
    };
    for (const Case& c : cases) {
        // Starts at a value no case expects, so an output left unwritten fails the test.
        int last = -7, count = -7;
        PageRangeOf(c.top, c.nodes, visible, c.page, last, count);
        EXPECT_EQ(last, c.last) << c.top;
        EXPECT_EQ(count, c.count) << c.top;
    }
}

TEST(AccountsMode, NameLinesAndCaptions) {
    const std::optional<std::string> unknown;
    struct Case {
        const char* name;
        const char* domain;
        // Used when the account's domain is empty or exactly the machine name; CORP\Staff keeps
        // its own domain and ignores X. No value at all gives the prefix "Builtin", whereas a
        // present but empty string gives the bare name.
        std::optional<std::string> local_domain;
        const char* line;
    } cases[] = {
        {"Everyone", "", std::string(), "Everyone"},
        {"SYSTEM", "", std::string("NT AUTHORITY"), "NT AUTHORITY\\SYSTEM"},
        {"alice", "PC", std::string("PC"), "PC\\alice"},
        {"Administrators", "PC", std::string("BUILTIN"), "BUILTIN\\Administrators"},
        {"gone", "PC", unknown, "Builtin\\gone"},
        {"ghost", "", unknown, "Builtin\\ghost"},
        {"alice", "pc", std::string("PC"), "pc\\alice"},  // another case: another domain
        {"Staff", "CORP", std::string("X"), "CORP\\Staff"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ModeNameLine(c.name, c.domain, "PC", c.local_domain), c.line) << c.name;
    EXPECT_EQ(ModeNamesCaption(true), "Accounts being Added:");
    EXPECT_EQ(ModeNamesCaption(false), "Accounts being Deleted:");
    EXPECT_EQ(ModeEndCaption(true), "Stop Adding");
    EXPECT_EQ(ModeEndCaption(false), "Stop Deleting");
}

}  // namespace
