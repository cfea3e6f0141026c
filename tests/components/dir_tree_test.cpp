/*
 * Runs TDirTree against temporary mapped drives and checks what it reads, shows and selects. In
 * the fixture tests the tree is empty until show() or CreateWnd() makes it read the drives;
 * expanding a node or calling GoToPath() then reads further down. The tests follow this through
 * the node texts, the current path, the nodes reported to OnChange and the entries in Paths(),
 * where a leading u marks a directory whose children are still unread and i one that has been
 * read. Filter, drive and fallback rules are checked by tables without touching a disk.
 */
#include "components/dir_tree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <QTest>
#include <stdexcept>

#include "gui_test_support.h"
#include "machine/drives.h"
#include "support/temp_machine.h"
#include "win/files.h"
#include "win/shell.h"

namespace fs = std::filesystem;

namespace {

// Three mapped drives: C: with a few directories, D: with only a file, E: with one directory.
class DirTreeTest : public ::testing::Test {
  protected:
    // The drives are mapped and filled before the tree exists, because reading them probes each
    // for directories. D: gets only a file, so it can show that files earn no expand button.
    void SetUp() override {
        c_ = machine_.MapDrive('C');
        d_ = machine_.MapDrive('D');
        e_ = machine_.MapDrive('E');
        for (const char* dir : {"WINNT/SYSTEM32", "Data/Reports", "Data/.hidden", "Empty", "apps"})
            fs::create_directories(fs::path(c_) / dir);
        std::ofstream(fs::path(c_) / "boot.ini") << "x";
        std::ofstream(fs::path(d_) / "notes.txt") << "x";
        fs::create_directories(fs::path(e_) / "Music");
        tree_ = std::make_unique<TDirTree>(nullptr);
        tree_->setObjectName("treShell");
        // This has to be set before the window is created, as that is the moment when the drives
        // are read.
        tree_->ReadOnStart = true;
        tree_->resize(260, 300);
        // Nodes are recorded as bare pointers. A rebuild replaces the nodes, so a test that
        // compares them clears the list first and looks only at what came after.
        tree_->OnChange = [this](TTreeNode* node) { changes_.push_back(node); };
    }

    // Takes the first node of a level and follows its siblings. A null start, as with a node
    // without children, gives an empty list.
    std::vector<std::string> Texts(TTreeNode* first) const {
        std::vector<std::string> texts;
        for (TTreeNode* n = first; n; n = n->GetNextSibling()) texts.push_back(n->Text());
        return texts;
    }
    // Counts the drives from 0 and gives null when the tree is empty or has fewer. Call it again
    // after a rebuild, since earlier node pointers no longer apply.
    TTreeNode* Root(int i) const {
        return tree_->Items().GetFirstNode() ? Nth(tree_->Items().GetFirstNode(), i) : nullptr;
    }
    static TTreeNode* Nth(TTreeNode* first, int i) {
        while (first && i-- > 0) first = first->GetNextSibling();
        return first;
    }
    // The node must be a real drive or directory. A placeholder has the index -1, which the cast
    // would turn into a huge subscript.
    std::string Entry(TTreeNode* node) const {
        return tree_->Paths()[static_cast<std::size_t>(tree_->EntryIndex(node))];
    }

    // Declared before the tree because members are destroyed in reverse order: the mapped drives
    // outlast the tree that reads them.
    TempMachine machine_;
    std::string c_, d_, e_;
    std::unique_ptr<TDirTree> tree_;
    std::vector<TTreeNode*> changes_;
};

}  // namespace

TEST_F(DirTreeTest, CreatingTheWindowReadsEveryDriveWithItsNameIconAndPlaceholder) {
    EXPECT_EQ(tree_->Items().Count(), 0);
    tree_->show();
    ASSERT_TRUE(tree_->Ready());
    EXPECT_EQ(Texts(Root(0)), (std::vector<std::string>{"(C:)", "(D:)", "(E:)"}));
    EXPECT_EQ(tree_->Paths(), (std::vector<std::string>{"uC:\\", "uD:\\", "uE:\\"}));
    ASSERT_EQ(Root(0)->Count(), 1);
    EXPECT_EQ(Root(0)->Item(0)->Text(), " ");  // probed: there is a directory to show
    EXPECT_EQ(tree_->EntryIndex(Root(0)->Item(0)), -1);
    EXPECT_EQ(Root(1)->Count(), 0);  // only a file on D:
    EXPECT_EQ(Root(2)->Count(), 1);
    // The type of a mapped drive depends on where the temporary directory lies, so the expected
    // icon is derived from what Windows reports for it.
    UINT type = GetDriveTypeA("C:\\");
    EXPECT_EQ(Root(0)->ImageIndex(), type == DRIVE_RAMDISK ? siDriveRAM : siDriveFixed);
    // A question mark stands for no selection. Reading the drives selects nothing and therefore
    // reports no change either.
    EXPECT_EQ(tree_->CurrentPath(), "?");
    EXPECT_TRUE(changes_.empty());
}

TEST_F(DirTreeTest, ExpandingReadsTheChildrenSortedAndOneLevelBelowThem) {
    tree_->show();
    TTreeNode* c = Root(0);
    // Reading C: also reads each child once, to learn whether it needs an expand button. That is
    // why Data is marked i afterwards while Reports, one level lower, is still u.
    c->Expand(false);
    EXPECT_TRUE(c->Expanded());
    // The order ignores case: by character code "apps" would come after "WINNT".
    EXPECT_EQ(Texts(c->GetFirstChild()),
              (std::vector<std::string>{"apps", "Data", "Empty", "WINNT"}));
    TTreeNode* data = c->Item(1);
    EXPECT_EQ(Entry(c), "iC:\\");
    EXPECT_EQ(Entry(data), "iC:\\Data\\");
    EXPECT_EQ(Texts(data->GetFirstChild()), (std::vector<std::string>{".hidden", "Reports"}));
    EXPECT_EQ(Entry(data->Item(1)), "uC:\\Data\\Reports\\");
    EXPECT_EQ(c->Item(2)->Count(), 0);  // Empty: no expand button
    EXPECT_FALSE(c->Item(2)->HasChildren());
    EXPECT_EQ(data->ImageIndex(), siFolder);
    EXPECT_EQ(data->SelectedIndex(), siFolderOpen);

    // The handler can refuse the opening but not the reading. SYSTEM32 turns to i below although
    // WINNT stays closed.
    tree_->OnExpanding = [](TTreeNode*, bool& allow) { allow = false; };
    TTreeNode* winnt = c->Item(3);
    winnt->Expand(false);
    EXPECT_FALSE(winnt->Expanded());
    EXPECT_EQ(Entry(winnt->Item(0)), "iC:\\WINNT\\SYSTEM32\\");  // read whatever the answer
}

TEST(DirTreeFilter, AttributesAgainstTheDirectoryTypes) {
    const DWORD plain = FILE_ATTRIBUTE_DIRECTORY, hidden = plain | FILE_ATTRIBUTE_HIDDEN,
                system = plain | FILE_ATTRIBUTE_SYSTEM, archive = plain | FILE_ATTRIBUTE_ARCHIVE,
                hidden_system = hidden | FILE_ATTRIBUTE_SYSTEM,
                read_only = plain | FILE_ATTRIBUTE_READONLY;
    // Hidden, system and archive must each be allowed by their own type when set, so hidden with
    // system fails for {dtHidden} and passes once dtSystem is added. dtNormal passes directories
    // with none of these three, read-only ones included, while dtReadonly alone passes nothing
    // here. dtAll overrides the rest, and an empty set admits nothing.
    struct Case {
        tDirType type;
        DWORD attributes;
        bool passes;
    } cases[] = {
        {{dtNormal}, plain, true},
        {{dtNormal}, hidden, false},
        {{dtNormal}, archive, false},
        {{dtNormal}, read_only, true},
        {{dtHidden}, hidden, true},
        {{dtHidden}, plain, false},
        {{dtHidden}, hidden_system, false},
        {{dtHidden, dtSystem}, hidden_system, true},
        {{dtSystem}, system, true},
        {{dtArchive}, archive, true},
        {{dtNormal, dtAll}, hidden_system, true},
        {{dtAll}, archive, true},
        {{dtReadonly}, read_only, false},
        {{}, plain, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TDirTree::PassesFilter(c.attributes, c.type), c.passes)
            << std::hex << c.attributes;
}

TEST(DirTreePlaceholders, MediaThatMayBeAbsentAreNotTouched) {
    struct Case {
        UINT type;
        bool untouched;
    } cases[] = {{DRIVE_UNKNOWN, true}, {DRIVE_NO_ROOT_DIR, true}, {DRIVE_REMOVABLE, true},
                 {DRIVE_CDROM, true},   {DRIVE_FIXED, false},      {DRIVE_REMOTE, false},
                 {DRIVE_RAMDISK, false}};
    for (const Case& c : cases)
        EXPECT_EQ(TDirTree::MediaMayBeAbsent(c.type), c.untouched) << c.type;
    // The last argument is the permission for network drives. It matters only for a remote drive,
    // and a drive without an icon stays hidden even when it is true.
    EXPECT_TRUE(TDirTree::DriveShown(siDriveRemote, DRIVE_REMOTE, true));
    EXPECT_FALSE(TDirTree::DriveShown(siDriveRemote, DRIVE_REMOTE, false));
    EXPECT_TRUE(TDirTree::DriveShown(siDriveFixed, DRIVE_FIXED, false));
    EXPECT_FALSE(TDirTree::DriveShown(siNone, DRIVE_FIXED, true));
}

TEST(DirTreeFallback, ARebuildTakesTheFirstDriveWhoseMediaMayBeReadOrTheLast) {
    // Each root as its first child stands: "u**" for media that may be absent, " " for a probed
    // drive, "" for a drive without children.
    struct Case {
        std::vector<std::string> roots;
        int chosen;  // -1: none
    } cases[] = {
        {{"u**", " "}, 1},  // a floppy A: before the fixed C:
        {{"u**", "u**"}, 1},
        {{"u**", "u**", " "}, 2},
        {{"", "u**"}, 0},
        {{" ", "u**"}, 0},
        {{"u**"}, 0},
        {{}, -1},
    };
    for (const Case& c : cases) {
        TTreeView tree(nullptr);
        std::vector<TTreeNode*> roots;
        for (const std::string& child : c.roots) {
            TTreeNode* root = tree.Items().Add(nullptr, "drive");
            // A root without a child is a drive that was probed and has no directories. It still
            // counts as readable, so {"", "u**"} chooses index 0. If every root carries the "u**"
            // mark, the last is taken.
            if (!child.empty()) tree.Items().AddChild(root, child);
            roots.push_back(root);
        }
        TTreeNode* expected = c.chosen < 0 ? nullptr : roots[static_cast<std::size_t>(c.chosen)];
        EXPECT_EQ(TDirTree::FirstReadableDrive(tree.Items().GetFirstNode()), expected)
            << testing::PrintToString(c.roots);
    }
}

// OnAddDir runs in the middle of a read, while painting is off and the tree is locked against a
// second read. An exception has to undo both on its way out, or the tree would stay frozen or
// ignore later rebuilds.
TEST_F(DirTreeTest, AHandlerThatFailsLeavesTheTreeDrawingAndReadableAgain) {
    bool fail = true;
    tree_->OnAddDir = [&](const std::string& path, bool&) {
        if (fail && (path == "D:\\" || path == "C:\\Data\\Reports\\"))
            throw std::runtime_error("cannot load " + path);
    };
    EXPECT_THROW(tree_->CreateWnd(), std::runtime_error);
    EXPECT_TRUE(tree_->updatesEnabled());
    fail = false;
    tree_->RebuildTree();  // not locked out by the read that failed
    EXPECT_EQ(Texts(Root(0)), (std::vector<std::string>{"(C:)", "(D:)", "(E:)"}));
    EXPECT_TRUE(tree_->Ready());
    EXPECT_EQ(tree_->CurrentPath(), "C:\\");  // nothing was selected: the first readable drive

    fail = true;
    // Going to Data reads its children, and the handler throws at Reports. The selection moves
    // only after the way has been read, so the path stays at C:\.
    EXPECT_THROW(tree_->GoToPath("C:\\DATA"), std::runtime_error);
    EXPECT_TRUE(tree_->updatesEnabled());
    EXPECT_EQ(tree_->CurrentPath(), "C:\\");
    fail = false;
    tree_->GoToPath("C:\\Empty");
    EXPECT_EQ(tree_->CurrentPath(), "C:\\Empty\\");
}

TEST_F(DirTreeTest, TheFilterAndOnAddDirDecideWhatIsShown) {
    std::vector<std::string> asked;
    tree_->OnAddDir = [&](const std::string& path, bool& add) {
        asked.push_back(path);
        if (path == "C:\\WINNT\\") add = false;
    };
    tree_->show();
    // Changing the types reads the tree again, so the node for C: is fetched after the call and
    // not before.
    tree_->SetDirType({dtNormal});
    TTreeNode* c = Root(0);
    c->Expand(false);
    EXPECT_EQ(Texts(c->GetFirstChild()), (std::vector<std::string>{"apps", "Data", "Empty"}));
    EXPECT_EQ(Texts(c->Item(1)->GetFirstChild()), std::vector<std::string>{"Reports"});
    // Asked before the filter, with the path spelt as the disk has it.
    EXPECT_NE(std::find(asked.begin(), asked.end(), "C:\\Data\\.hidden\\"), asked.end());
    EXPECT_NE(std::find(asked.begin(), asked.end(), "E:\\"), asked.end());

    tree_->SetDirType({dtHidden});
    Root(0)->Expand(false);
    EXPECT_EQ(Root(0)->Count(), 0);  // no hidden directory at C:'s top
    tree_->GoToPath("C:\\Data\\.hidden");
    EXPECT_EQ(tree_->CurrentPath(), "C:\\");  // Data itself is not hidden, so the way is cut

    // The handler is asked about drive roots as well, and a refusal removes the whole drive from
    // the tree.
    tree_->OnAddDir = [](const std::string& path, bool& add) { add = path != "C:\\"; };
    tree_->RebuildTree();
    EXPECT_EQ(Texts(Root(0)), (std::vector<std::string>{"(D:)", "(E:)"}));
}

TEST_F(DirTreeTest, GoToPathSelectsReadingTheWayOrChangesNothing) {
    tree_->show();
    // The rows run in order and each starts from the selection the last one left. That is how a
    // path that cannot be found shows itself: "C:\NOPE" keeps C:\, and the file boot.ini and the
    // empty path keep E:\Music\.
    struct Case {
        const char* path;
        const char* current;
    } cases[] = {
        {"c:", "C:\\"},
        {"C:\\NOPE", "C:\\"},
        {"c:\\data\\reports", "C:\\Data\\Reports\\"},
        {"C:\\DATA\\REPORTS\\", "C:\\Data\\Reports\\"},
        {"E:\\Music", "E:\\Music\\"},
        {"C:\\boot.ini", "E:\\Music\\"},
        {"", "E:\\Music\\"},
    };
    for (const Case& c : cases) {
        tree_->GoToPath(c.path);
        EXPECT_EQ(tree_->CurrentPath(), c.current) << c.path;
    }
    // Seven calls make three changes: C:\, Reports and Music. Going to Reports a second time, in
    // other spelling, selects the same node and reports nothing.
    EXPECT_EQ(changes_.size(), 3u);
    EXPECT_EQ(tree_->LastPath('C'), "C:\\Data\\Reports\\");
    EXPECT_EQ(tree_->LastPath('E'), "E:\\Music\\");
    // D: was never visited, so its last path is the drive's root.
    EXPECT_EQ(tree_->LastPath('D'), "D:\\");
    tree_->GoToPath("C:\\DATA\\REPORTS");
    SaveScreenshot(tree_.get(), "dir_tree");
}

TEST_F(DirTreeTest, RebuildFallsBackToTheDriveRootThenToAReadableDrive) {
    tree_->show();
    tree_->GoToPath("C:\\DATA\\REPORTS");
    fs::remove(fs::path(c_) / "Data" / "Reports");
    // The rebuild first tries the path that was selected. As Reports is gone from the disk, it
    // settles for the root of the same drive and not for Data, the nearest parent left.
    tree_->RebuildTree();
    EXPECT_EQ(tree_->CurrentPath(), "C:\\");
    EXPECT_EQ(Root(0)->Count(), 4);
    EXPECT_EQ(Entry(Root(0)->Item(1)), "uC:\\Data\\");  // what was read before went with the read

    fs::create_directories(fs::path(d_) / "Sub");
    tree_->RebuildTree();
    // Visiting D:\Sub and then C:\Data gives D: a last path of its own while C: holds the
    // selection. Both are then taken away, which forces the rebuild through its whole chain of
    // fallbacks.
    tree_->GoToPath("D:\\SUB");
    tree_->GoToPath("C:\\DATA");
    fs::remove(fs::path(d_) / "Sub");
    ASSERT_TRUE(machine::UnmapDrive('C'));
    changes_.clear();
    tree_->RebuildTree();  // C: is gone; D: is first, and its last path is gone too
    EXPECT_EQ(tree_->CurrentPath(), "D:\\");
    ASSERT_EQ(changes_.size(), 2u);  // the selection, and the change run once more
    EXPECT_EQ(changes_[0], Root(0));
    EXPECT_EQ(changes_[1], Root(0));
}

TEST_F(DirTreeTest, NetworkDrivesFollowAllowNetworkAndTheSelectionStays) {
    tree_->show();
    tree_->GoToPath("C:\\DATA");
    tree_->SetAllowNetwork(false);
    EXPECT_EQ(tree_->CurrentPath(), "C:\\Data\\");
    EXPECT_EQ(Texts(Root(0)),
              (std::vector<std::string>{"(C:)", "(D:)", "(E:)"}));  // none is remote
}

TEST_F(DirTreeTest, ADriveReadNeverReentersItself) {
    int nested = 0;
    tree_->OnAddDir = [&](const std::string& path, bool&) {
        if (path == "D:\\") {
            ++nested;
            tree_->RebuildTree();
            tree_->ReadDrives();
        }
    };
    // An event waiting when the read begins, that asks for another read.
    QMetaObject::invokeMethod(
        tree_.get(), [this] { tree_->RebuildTree(); }, Qt::QueuedConnection);
    // The queued rebuild is still waiting when this read starts. If the read let events run, it
    // would begin a second read in the middle of the first and could leave drives listed twice.
    tree_->CreateWnd();
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(tree_->Paths(), (std::vector<std::string>{"uC:\\", "uD:\\", "uE:\\"}));
    EXPECT_EQ(Texts(Root(0)), (std::vector<std::string>{"(C:)", "(D:)", "(E:)"}));
}

TEST_F(DirTreeTest, ADirectoryThatCannotBeListedLosesItsExpandButton) {
    tree_->show();
    TTreeNode* e = Root(2);
    ASSERT_TRUE(e->HasChildren());  // probed while it could be read
    fs::remove_all(e_);             // the media went away: the listing fails
    // The placeholder is removed before the children are listed. When the listing fails nothing
    // takes its place, so the node ends up without children and cannot open.
    e->Expand(false);
    EXPECT_EQ(e->Count(), 0);
    EXPECT_FALSE(e->HasChildren());
    EXPECT_FALSE(e->Expanded());
    EXPECT_EQ(Entry(e), "iE:\\");  // not read again until the drives are
}

TEST_F(DirTreeTest, RecreatingTheWindowReadsTheDrivesAgainAndKeepsTheLastPaths) {
    tree_->show();
    tree_->GoToPath("C:\\DATA\\REPORTS");
    tree_->GoToPath("E:\\MUSIC");
    changes_.clear();
    tree_->CreateWnd();  // the program moved the tree to another parent
    // The directories read so far are forgotten and the drives are back at u, but the last path of
    // each drive is kept outside the nodes and survives.
    EXPECT_EQ(tree_->Paths(), (std::vector<std::string>{"uC:\\", "uD:\\", "uE:\\"}));
    EXPECT_EQ(tree_->CurrentPath(), "?");
    EXPECT_TRUE(changes_.empty());  // the lost selection is not reported
    EXPECT_EQ(tree_->LastPath('C'), "C:\\Data\\Reports\\");
    EXPECT_EQ(tree_->LastPath('E'), "E:\\Music\\");

    // With ReadOnStart off, creating the window must not touch the nodes, so the selection made by
    // the next call has to outlive it.
    tree_->ReadOnStart = false;
    tree_->GoToPath("C:\\DATA");
    tree_->CreateWnd();  // without ReadOnStart the nodes stay as they were
    EXPECT_EQ(tree_->CurrentPath(), "C:\\Data\\");
}

TEST_F(DirTreeTest, TheUserExpandsDrivesWithTheKeyboardAndTheExpandButton) {
    tree_->show();
    tree_->setFocus();
    // The key acts on the current item, so C: has to be selected and the tree focused before it is
    // pressed.
    tree_->SetSelected(Root(0));
    QTest::keyClick(tree_.get(), Qt::Key_Right);
    Settle();
    TTreeNode* c = Root(0);
    EXPECT_TRUE(c->Expanded());
    EXPECT_EQ(Texts(c->GetFirstChild()),
              (std::vector<std::string>{"apps", "Data", "Empty", "WINNT"}));
    EXPECT_EQ(Entry(c->Item(1)), "iC:\\Data\\");  // one level below is read too

    TTreeNode* e = Root(2);
    // The rectangle is in the coordinates of the viewport, which is why the click below goes to
    // the viewport and not to the tree itself.
    QRect row = tree_->visualItemRect(e);
    // The expand button stands in the indentation left of the drive's text.
    QTest::mouseClick(tree_->viewport(), Qt::LeftButton, {},
                      QPoint(row.left() - tree_->indentation() / 2, row.center().y()));
    Settle();
    EXPECT_TRUE(e->Expanded());
    EXPECT_EQ(Texts(e->GetFirstChild()), std::vector<std::string>{"Music"});
    EXPECT_EQ(Entry(e), "iE:\\");
}

