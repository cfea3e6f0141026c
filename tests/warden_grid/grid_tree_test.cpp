// The item tree and the permissions grid beside it, driven headless over real files of drive T:,
// the registered control and the real account database. Every write is checked by reading the
// object's entries back through a fresh control.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QHBoxLayout>
#include <QWidget>

#include "components/scroll_tree_view.h"
#include "components/string_grid_blk.h"
#include "gui_test_support.h"
#include "vcl/dialogs.h"
#include "vcl/ext_ctrls.h"
#include "vcl/img_list.h"
#include "vcl/resources.h"
#include "vcl/std_ctrls.h"
#include "warden/file_utils.h"
#include "warden/perms_apply.h"
#include "warden/perms_ctrl.h"
#include "warden/tree_utils.h"
#include "worker_fixture.h"

// The accounts mode's icons live in the warden library's resources, which the window registers
// when it is made; these tests make no window.
static void RegisterWardenResources() { Q_INIT_RESOURCE(warden_resources); }

namespace {

// The same picture, compared by its pixels.
bool SameIcon(const QIcon& a, const QIcon& b) {
    return !a.isNull() && !b.isNull() &&
           a.pixmap(16, 16).toImage() == b.pixmap(16, 16).toImage();
}

using workertest::Ace;
using workertest::kEveryone;
using workertest::kFullControl;
using workertest::WorkerMachine;

constexpr BYTE kInherit = 0x03;  // object and container inherit

class GridTreeTest : public WorkerMachine {
  protected:
    void SetUp() override {
        WorkerMachine::SetUp();
        TDialogHook::ClearShown();
        MakeDir("data");
        MakeDir("data/sub");
        MakeFile("data/a.txt", "a");
        MakeFile("data/b.exe", "b");
        // sub: alice may read; the directory's own part and what new files get differ.
        ASSERT_EQ(workertest::WriteDacl(Nt("data/sub"), {{0, 0x02 | 0x08, 0x1200A9, Sid("alice")},
                                                         {0, 0x01 | 0x08, 0x1F01FF, Sid("alice")},
                                                         {0, 0, 0x1200A9, Sid("alice")},
                                                         {0, kInherit, kFullControl, kEveryone}}),
                  0u);
        ASSERT_EQ(workertest::WriteDacl(Nt("data/a.txt"), {{0, 0, kFullControl, Sid("bob")}}), 0u);

        window_ = std::make_unique<QWidget>();
        auto* layout = new QHBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        dirs_ = new TTreeView(window_.get());
        dirs_->hide();
        drive_ = dirs_->Items().Add(nullptr, "Data (T:)");
        data_node_ = dirs_->Items().AddChild(drive_, "data");
        // The item panel: a heading as high as the grid's title row, then the tree, so that each
        // grid row stands beside its tree line as in the window.
        auto* items = new QWidget(window_.get());
        auto* column = new QVBoxLayout(items);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* heading = new TPanel(items);
        heading->SetCaption("Items");
        heading->setFixedHeight(16);
        column->addWidget(heading);
        tree_ = new TScrollTreeView(items);
        column->addWidget(tree_);
        tree_->setObjectName("treItems");
        // Item images of the grid's row height, so that tree lines and grid rows line up.
        for (int kind = 0; kind <= 14; ++kind) {
            QPixmap image(16, 16);
            image.fill(QColor::fromHsv(kind * 24, 160, 200));
            images_.Add(image);
        }
        tree_->SetImages(&images_);
        tree_->SetIndent(19);
        tree_->setStyleSheet("QTreeView::item { height: 16px; margin: 0px; padding: 0px; }");
        grid_ = new TStringGridBlk(window_.get());
        grid_->setObjectName("stgPerms");
        grid_->SetColCount(9);
        grid_->SetDefaultColWidth(23);
        grid_->SetDefaultRowHeight(15);
        grid_->SetColWidths(0, 0);
        grid_->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine |
                          goRangeSelect | goDrawFocusSelected);
        for (int c = 0; c < 9; ++c) grid_->SetCells(c, 0, GridHeaders[static_cast<std::size_t>(c)]);
        grid_->setFixedWidth(9 * 24);
        layout->addWidget(items, 1);
        layout->addWidget(grid_);
        window_->resize(460, 420);
        window_->show();
        Settle();
        PageRows(*tree_);
        control_ = std::make_unique<TAccessList>();
        entries_ = std::make_unique<TAccessListEntries>(*control_);
    }
    void TearDown() override {
        if (tree_) FreeAllData(*tree_);
        entries_.reset();
        control_.reset();
        window_.reset();
        WorkerMachine::TearDown();
    }

    TTreeNode* Child(TTreeNode* parent, const std::string& text) {
        for (int i = 0; i < parent->Count(); ++i)
            if (parent->Item(i)->Text() == text) return parent->Item(i);
        ADD_FAILURE() << "no line " << text << " under " << parent->Text();
        return nullptr;
    }
    TTreeNode* Root() { return tree_->Items().GetFirstNode(); }
    void Fill() {
        FillItemTree(data_node_, *tree_, false);
        Settle();
    }
    void Expand(TTreeNode* item) {
        LoadAccounts(item, *tree_, *entries_);
        item->Expand(true);
        Settle();
    }
    void Refill() { FillGrid(*tree_, *grid_, "T:\\data"); }
    int RowOf(const std::string& key, int from = 1) {
        for (int r = from; r < grid_->RowCount(); ++r)
            if (grid_->Cells(0, r) == key) return r;
        ADD_FAILURE() << "no row " << key;
        return -1;
    }
    std::string Marks(int row) {
        std::string m;
        for (int c = 1; c <= 8; ++c) m += grid_->Cells(c, row) == "X" ? 'X' : ' ';
        return m;
    }
    // The rights of one account on an object, as stored.
    std::optional<TRightsCode> Stored(const std::string& path, bool dir, const std::string& name) {
        TAccessList fresh;
        TAccessListEntries e(fresh);
        e.SetPathName(path, dir);
        for (int i = 0; i < e.Count(); ++i)
            if (e.Names(i) == name) return e.Rights(i);
        return std::nullopt;
    }

    TImageList images_;
    std::unique_ptr<QWidget> window_;
    TTreeView* dirs_ = nullptr;
    TTreeNode* drive_ = nullptr;
    TTreeNode* data_node_ = nullptr;
    TScrollTreeView* tree_ = nullptr;
    TStringGridBlk* grid_ = nullptr;
    std::unique_ptr<TAccessList> control_;
    std::unique_ptr<TAccessListEntries> entries_;
};

TEST_F(GridTreeTest, PathsOfDirectoryTreeNodes) {
    std::string path = "unchanged";
    EXPECT_EQ(NodePath(nullptr, path), "unchanged");
    path.clear();
    EXPECT_EQ(NodePath(drive_, path), "T:");
    path.clear();
    EXPECT_EQ(NodePath(data_node_, path), "T:\\data");
}

TEST_F(GridTreeTest, TreeLinesRecordsAndGridKeys) {
    Fill();
    TTreeNode* root = Root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Text(), "T:\\data");
    EXPECT_TRUE(root->Expanded());
    std::vector<std::string> lines;
    for (int i = 0; i < root->Count(); ++i) {
        TTreeNode* n = root->Item(i);
        lines.push_back(n->Text() + ":" + std::to_string(n->ImageIndex()) + "/" +
                        std::to_string(n->SelectedIndex()) + (n->HasChildren() ? "+" : ""));
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"sub:2/3+", "a.txt:6/6+", "b.exe:4/4+"}));

    TTreeNode* sub = Child(root, "sub");
    Expand(sub);
    ASSERT_EQ(sub->Count(), 2);
    EXPECT_EQ(sub->Item(0)->Text(), "Directory Access");
    EXPECT_EQ(sub->Item(1)->Text(), "File Access");
    // One record per account under both headers, in the same order.
    ASSERT_EQ(sub->Item(0)->Count(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(sub->Item(0)->Item(i)->Text(), sub->Item(1)->Item(i)->Text());
        EXPECT_EQ(sub->Item(0)->Item(i)->Data(), sub->Item(1)->Item(i)->Data());
        EXPECT_EQ(static_cast<TNodeInfo*>(sub->Item(0)->Item(i)->Data())->RefCount, 2);
    }
    EXPECT_EQ(sub->Item(0)->Item(0)->Text(), "Everyone");
    EXPECT_EQ(sub->Item(0)->Item(1)->Text(), Account("alice"));
    Expand(Child(root, "a.txt"));
    // Every other line is the one holder of its record: the root, the items, the headers and
    // the accounts of a file.
    TTreeNode* file = Child(root, "a.txt");
    ASSERT_EQ(file->Count(), 1);
    for (TTreeNode* n : {root, sub, file, Child(root, "b.exe"), sub->Item(0), sub->Item(1),
                         file->Item(0)}) {
        ASSERT_NE(n->Data(), nullptr) << n->Text();
        EXPECT_EQ(static_cast<TNodeInfo*>(n->Data())->RefCount, 1) << n->Text();
    }

    Refill();
    EXPECT_EQ(grid_->RowCount(), 1 + 1 + 1 + 3 + 3 + 1 + 1 + 1);
    EXPECT_EQ(grid_->Cells(0, 1), "T:\\data");
    EXPECT_EQ(grid_->Cells(0, 2), "T:\\data\\sub");
    EXPECT_EQ(grid_->Cells(0, 3), "T:\\data\\Directory Access");
    const int dir_alice = RowOf(Account("alice"));
    const int file_alice = RowOf(Account("alice"), dir_alice + 1);
    EXPECT_EQ(grid_->Cells(0, RowOf("T:\\data\\File Access")), "T:\\data\\File Access");
    EXPECT_EQ(grid_->Cells(0, RowOf("T:\\data\\a.txt")), "T:\\data\\a.txt");
    // The directory part under "Directory Access", the file part under "File Access".
    EXPECT_EQ(Marks(dir_alice), " X X    ");
    EXPECT_EQ(Marks(file_alice), "       X");
    EXPECT_FALSE(IsFilePartRow(*grid_, dir_alice));
    EXPECT_TRUE(IsFilePartRow(*grid_, file_alice));
    EXPECT_TRUE(IsDirItem(*grid_, file_alice));
    const int bob = RowOf(Account("bob"));
    EXPECT_EQ(Marks(bob), "       X");
    EXPECT_FALSE(IsDirItem(*grid_, bob));
    EXPECT_EQ(RowItemKey(*grid_, FindParentRow(*grid_, bob, 7)), "T:\\data\\a.txt");

    // Tree lines and grid rows are one height, so each row stands beside its line.
    EXPECT_EQ(Root()->DisplayRect(false).height(), grid_->DefaultRowHeight() + 1);
    SaveScreenshot(window_.get(), "warden_grid_item_tree");
}

TEST_F(GridTreeTest, SetWritesTheChangedAccountsAndUndoWritesThemBack) {
    Fill();
    Expand(Child(Root(), "sub"));
    Refill();
    const int dir_alice = RowOf(Account("alice"));
    const int file_alice = RowOf(Account("alice"), dir_alice + 1);
    const TRightsCode before = *Stored(Nt("data\\sub"), true, Account("alice"));
    EXPECT_EQ(before, 0x00050040u);

    // Write on the directory part of alice; Read stays.
    grid_->SetSelection({3, dir_alice, 3, dir_alice});
    ASSERT_TRUE(CheckMarkSelection(*grid_));
    EXPECT_TRUE(ApplySelection(*grid_, *entries_, "X"));
    EXPECT_EQ(Stored(Nt("data\\sub"), true, Account("alice")), 0x00070040u);
    // The same record stands under "File Access": its row shows the same code after a refill.
    Refill();
    EXPECT_EQ(Marks(dir_alice), " XXX    ");
    EXPECT_EQ(Marks(file_alice), "       X");

    // Undo writes the rights from before the last set.
    RevertSelection(*grid_, *entries_, {3, dir_alice, 3, dir_alice}, false);
    EXPECT_EQ(Stored(Nt("data\\sub"), true, Account("alice")), before);
    EXPECT_EQ(Marks(dir_alice), " X X    ");

    // None Specified over both headers changes and writes only the rows under "File Access".
    grid_->SetSelection({1, 3, 1, grid_->RowCount() - 1});
    EXPECT_TRUE(ApplySelection(*grid_, *entries_, "X"));
    EXPECT_EQ(Stored(Nt("data\\sub"), true, Account("alice")), 0x00050000u);
    EXPECT_EQ(Stored(Nt("data\\sub"), true, "Everyone"), 0x00400000u);
    EXPECT_EQ(Marks(file_alice), "X       ");

    // Unset All on the directory part leaves no mark: No Access.
    const int dir_everyone = RowOf("Everyone");
    grid_->SetSelection({8, dir_everyone, 8, dir_everyone});
    EXPECT_TRUE(ApplySelection(*grid_, *entries_, " "));
    EXPECT_EQ(Stored(Nt("data\\sub"), true, "Everyone"), 0x00800000u);
    EXPECT_TRUE(TDialogHook::Shown().empty());

    // Two columns with All are refused.
    grid_->SetSelection({7, dir_everyone, 8, dir_everyone});
    EXPECT_FALSE(CheckMarkSelection(*grid_));
    ASSERT_EQ(TDialogHook::Shown().size(), 1u);
    EXPECT_EQ(TDialogHook::Shown()[0].text, NoneAllAloneText);
    EXPECT_EQ(TDialogHook::Shown()[0].type, mtInformation);
}

// Undo over a selection of several items writes every account row back to its own object.
TEST_F(GridTreeTest, UndoOverSeveralItemsWritesEachObjectBack) {
    Fill();
    Expand(Child(Root(), "sub"));
    Expand(Child(Root(), "a.txt"));
    Refill();
    struct Held {
        std::string path;
        bool dir;
        std::string name;
    } held[] = {
        {Nt("data\\sub"), true, Account("alice")},
        {Nt("data\\sub"), true, "Everyone"},
        {Nt("data\\a.txt"), false, Account("bob")},
    };
    std::vector<std::optional<TRightsCode>> before;
    for (const Held& h : held) before.push_back(Stored(h.path, h.dir, h.name));
    std::vector<std::string> marks_before;
    for (int r = 1; r < grid_->RowCount(); ++r) marks_before.push_back(Marks(r));

    const TGridRect all{3, 1, 3, grid_->RowCount() - 1};  // Write on every row
    grid_->SetSelection(all);
    EXPECT_TRUE(ApplySelection(*grid_, *entries_, "X"));
    for (std::size_t i = 0; i < std::size(held); ++i)
        EXPECT_NE(Stored(held[i].path, held[i].dir, held[i].name), before[i]) << held[i].name;

    RevertSelection(*grid_, *entries_, all, false);
    for (std::size_t i = 0; i < std::size(held); ++i)
        EXPECT_EQ(Stored(held[i].path, held[i].dir, held[i].name), before[i]) << held[i].name;
    std::vector<std::string> marks_after;
    for (int r = 1; r < grid_->RowCount(); ++r) marks_after.push_back(Marks(r));
    EXPECT_EQ(marks_after, marks_before);
    EXPECT_TRUE(TDialogHook::Shown().empty());
}

// An item that cannot be loaded any more ends the pass with the control's exception, which the
// window's command handler reports; the rows of the items before it stay written.
TEST_F(GridTreeTest, AnItemThatCannotBeLoadedEndsThePass) {
    Fill();
    Expand(Child(Root(), "sub"));
    Expand(Child(Root(), "a.txt"));
    Refill();
    const TRightsCode before = *Stored(Nt("data\\sub"), true, Account("alice"));
    ASSERT_EQ(::unlink(Linux("data/a.txt").c_str()), 0);
    grid_->SetSelection({3, 1, 3, grid_->RowCount() - 1});
    EXPECT_THROW(ApplySelection(*grid_, *entries_, "X"), std::exception);
    EXPECT_NE(Stored(Nt("data\\sub"), true, Account("alice")), before);
    EXPECT_TRUE(RowRecord(*grid_, RowOf(Account("bob")))->Modified);  // never written
    EXPECT_TRUE(TDialogHook::Shown().empty());
}

// Rows of an object whose write fails: a link into a file system that keeps no descriptors.
class GridFailureTest : public GridTreeTest {
  protected:
    void SetUp() override {
        GridTreeTest::SetUp();
        ASSERT_EQ(::symlink("/proc/version", Linux("data/v.txt").c_str()), 0);
        // v.txt takes its entries from the folder: bob and Everyone.
        ASSERT_EQ(workertest::WriteDacl(Nt("data"), {{0, kInherit, kFullControl, Sid("bob")},
                                                     {0, kInherit, kFullControl, kEveryone}}),
                  0u);
        MakeFile("data/w.txt", "w");
        ASSERT_EQ(workertest::WriteDacl(Nt("data/w.txt"), {{0, 0, kFullControl, Sid("carol")}}),
                  0u);
        Fill();
        for (const char* item : {"a.txt", "v.txt", "w.txt"}) Expand(Child(Root(), item));
        Refill();
        grid_->SetSelection({2, 1, 2, grid_->RowCount() - 1});
    }
    int VRow(const std::string& name) { return RowOf(name, RowOf("T:\\data\\v.txt")); }
};

TEST_F(GridFailureTest, YesSkipsTheRestOfTheItemAndGoesOn) {
    TDialogHook::PushAnswer(mrYes);
    EXPECT_FALSE(ApplySelection(*grid_, *entries_, "X"));
    ASSERT_EQ(TDialogHook::Shown().size(), 1u);
    const TShownDialog box = TDialogHook::Shown()[0];
    EXPECT_EQ(box.text,
              "Unable to set rights on object :-\n\rT:\\data\\v.txt - Everyone\n\r"
              "Continue with next file ?");
    EXPECT_EQ(box.type, mtError);
    EXPECT_EQ(box.buttons, (TMsgDlgButtons{mbYes, mbNo}));
    // a.txt came before and was written; both rows of v.txt failed, the second one unwritten.
    EXPECT_EQ(Stored(Nt("data\\a.txt"), false, Account("bob")), 0x01u);
    auto* everyone = RowRecord(*grid_, VRow("Everyone"));
    auto* bob = RowRecord(*grid_, VRow(Account("bob")));
    EXPECT_TRUE(everyone->Failed);
    EXPECT_TRUE(bob->Failed);
    EXPECT_FALSE(everyone->Modified);
    EXPECT_TRUE(bob->Modified);

    RevertSelection(*grid_, *entries_, grid_->Selection(), true);
    EXPECT_EQ(Marks(VRow("Everyone")), "       X");
    EXPECT_EQ(Marks(VRow(Account("bob"))), "       X");
    EXPECT_FALSE(everyone->Failed);
    EXPECT_FALSE(bob->Failed);
    EXPECT_EQ(Marks(RowOf(Account("bob"))), " X      ");  // a.txt keeps its new rights
    EXPECT_EQ(Stored(Nt("data\\w.txt"), false, Account("carol")), 0x01u);  // a later item
}

TEST_F(GridFailureTest, NoEndsThePass) {
    TDialogHook::PushAnswer(mrNo);
    EXPECT_FALSE(ApplySelection(*grid_, *entries_, "X"));
    EXPECT_EQ(TDialogHook::Shown().size(), 1u);
    EXPECT_EQ(Stored(Nt("data\\a.txt"), false, Account("bob")), 0x01u);
    // The pass stopped at the failed row: the rows after it are unwritten and still modified.
    EXPECT_EQ(Stored(Nt("data\\w.txt"), false, Account("carol")), 0x40u);
    EXPECT_TRUE(RowRecord(*grid_, VRow(Account("bob")))->Modified);
    EXPECT_FALSE(RowRecord(*grid_, VRow(Account("bob")))->Failed);
    EXPECT_TRUE(RowRecord(*grid_, RowOf(Account("carol")))->Modified);
    EXPECT_TRUE(RowRecord(*grid_, VRow("Everyone"))->Modified);  // the failed row itself too
    RevertSelection(*grid_, *entries_, grid_->Selection(), true);
    EXPECT_EQ(Marks(VRow("Everyone")), "       X");
    EXPECT_EQ(Marks(RowOf(Account("carol"))), " X      ");  // keeps its new mark for the next set
}

TEST_F(GridTreeTest, APageThatStartsBelowItsItemWritesToThatItem) {
    Fill();
    Expand(Child(Root(), "sub"));
    TTreeNode* sub = Child(Root(), "sub");
    TTreeNode* dir_alice_line = sub->Item(0)->Item(1);
    window_->resize(460, 60);  // short enough to scroll
    Settle();
    PageRows(*tree_);
    tree_->SetTopItem(dir_alice_line);
    Settle();
    ASSERT_EQ(tree_->TopItem(), dir_alice_line);
    Refill();
    ASSERT_EQ(grid_->Cells(0, 1), Account("alice"));
    EXPECT_EQ(FindParentRow(*grid_, 1, 9), 0);
    ASSERT_NE(RowHeaderRecord(*grid_, 1), nullptr);
    EXPECT_EQ(RowHeaderRecord(*grid_, 1)->Kind, 8);
    EXPECT_EQ(RowItemKey(*grid_, 0), "T:\\data\\sub");
    EXPECT_TRUE(IsDirItem(*grid_, 1));
    EXPECT_EQ(Marks(1), " X X    ");  // the directory part, as under its header
    grid_->SetSelection({5, 1, 5, 1});
    EXPECT_TRUE(ApplySelection(*grid_, *entries_, "X"));
    EXPECT_EQ(Stored(Nt("data\\sub"), true, Account("alice")), 0x000D0040u);
    SaveScreenshot(window_.get(), "warden_grid_scrolled_page");
}

TEST_F(GridTreeTest, AnAccountWithoutAnEntryAnyMoreIsNotWritten) {
    Fill();
    Expand(Child(Root(), "a.txt"));
    Refill();
    const int bob = RowOf(Account("bob"));
    ASSERT_EQ(workertest::WriteDacl(Nt("data/a.txt"), {{0, 0, kFullControl, Sid("carol")}}), 0u);
    grid_->SetSelection({2, bob, 2, bob});
    EXPECT_TRUE(ApplySelection(*grid_, *entries_, "X"));
    EXPECT_EQ(Stored(Nt("data\\a.txt"), false, Account("carol")), 0x40u);
    EXPECT_EQ(Stored(Nt("data\\a.txt"), false, Account("bob")), std::nullopt);
    EXPECT_TRUE(TDialogHook::Shown().empty());
}

TEST_F(GridTreeTest, AVanishedDirectoryStillGetsItsHeaders) {
    Fill();
    TTreeNode* sub = Child(Root(), "sub");
    ASSERT_EQ(::rmdir(Linux("data/sub").c_str()), 0);
    Expand(sub);
    ASSERT_EQ(TDialogHook::Shown().size(), 1u);
    EXPECT_EQ(TDialogHook::Shown()[0].text, "This file system does not support security.");
    ASSERT_EQ(sub->Count(), 2);
    EXPECT_EQ(sub->Item(0)->Text(), "Directory Access");
    EXPECT_EQ(sub->Item(1)->Text(), "File Access");
    EXPECT_EQ(sub->Item(0)->Count(), 0);
}

// A Set of a mark that the row already shows still writes the row: whatever the object holds by
// then is replaced by the rights the grid shows.
TEST_F(GridTreeTest, SettingAMarkAlreadySetStillWritesTheRow) {
    Fill();
    Expand(Child(Root(), "a.txt"));
    Refill();
    const int bob = RowOf(Account("bob"));
    struct Case {
        int column;           // the one column selected
        std::string mark;     // Set ("X") or Unset (" ")
        std::string before;   // the row's marks before
        TRightsCode written;  // what the object holds after
    } cases[] = {
        {8, "X", "       X", 0x40},  // All over All
        {8, " ", "       X", 0x80},  // (takes All away: No Access, no marks)
        {2, "X", "        ", 0x01},  // Read
        {2, "X", " X      ", 0x01},  // Read over Read
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Marks(bob), c.before) << c.column << c.mark;
        // Changed behind the grid's back in the meantime: bob may read and execute.
        ASSERT_EQ(workertest::WriteDacl(Nt("data/a.txt"), {{0, 0, 0x1200A9, Sid("bob")}}), 0u);
        ASSERT_EQ(Stored(Nt("data\\a.txt"), false, Account("bob")), 0x05u);
        grid_->SetSelection({c.column, bob, c.column, bob});
        ASSERT_TRUE(CheckMarkSelection(*grid_));
        EXPECT_TRUE(ApplySelection(*grid_, *entries_, c.mark));
        EXPECT_EQ(Stored(Nt("data\\a.txt"), false, Account("bob")), c.written)
            << c.column << c.mark;
        EXPECT_FALSE(RowRecord(*grid_, bob)->Modified);
    }
    EXPECT_EQ(Marks(bob), " X      ");
    EXPECT_TRUE(TDialogHook::Shown().empty());
}

TEST_F(GridTreeTest, ClicksSelectMarkGroupsAndTitlesSelectColumns) {
    Fill();
    Expand(Child(Root(), "a.txt"));
    Refill();
    const int bob = RowOf(Account("bob"));
    const int y = grid_->CellRect(0, bob).top() + 3;
    int step = 0;
    std::vector<TGridRect> picked;
    for (int i = 0; i < 4; ++i) {
        SelectMarkGroup(*grid_, 0, y, step);
        picked.push_back(grid_->Selection());
    }
    EXPECT_EQ(picked, (std::vector<TGridRect>{
                          {1, bob, 1, bob}, {2, bob, 7, bob}, {8, bob, 8, bob}, {1, bob, 1, bob}}));
    // An item line selects nothing.
    const int item = RowOf("T:\\data\\a.txt");
    SelectMarkGroup(*grid_, 0, grid_->CellRect(0, item).top() + 3, step);
    EXPECT_EQ(grid_->Selection(), (TGridRect{1, bob, 1, bob}));
    SelectColumn(*grid_, grid_->CellRect(3, 0).left() + 2, 3);
    EXPECT_EQ(grid_->Selection(), (TGridRect{3, 1, 3, grid_->RowCount() - 1}));
}

TEST_F(GridTreeTest, ReleasingAnItemFreesItsAccountsAndKeepsItsOwnRecord) {
    Fill();
    TTreeNode* sub = Child(Root(), "sub");
    Expand(sub);
    auto* own = static_cast<TNodeInfo*>(sub->Data());
    ReleaseChildren(*tree_, sub);
    EXPECT_EQ(sub->Count(), 0);
    EXPECT_EQ(own->RefCount, 1);
    // Reloaded after a change, the item shows the new entries.
    MakeFile("data/unused");
    ASSERT_EQ(workertest::WriteDacl(Nt("data/sub"), {{0, 0, kFullControl, Sid("carol")}}), 0u);
    Expand(sub);
    ASSERT_EQ(sub->Count(), 2);
    ASSERT_EQ(sub->Item(0)->Count(), 1);
    EXPECT_EQ(sub->Item(0)->Item(0)->Text(), Account("carol"));
}

// Directories come before files; by name both ignore case, by extension the names without one
// come first. Directories and files alike stand in another order under each sort.
TEST_F(GridTreeTest, ItemLinesInNameAndExtensionOrder) {
    MakeDir("data/gamma");
    MakeDir("data/alpha.old");
    MakeDir("data/Beta");
    MakeDir("data/zeta.BAK");
    MakeFile("data/notes");
    MakeFile("data/C.txt");
    struct Case {
        bool by_ext;
        std::vector<std::string> lines;
    } cases[] = {
        {false,
         {"alpha.old", "Beta", "gamma", "sub", "zeta.BAK", "a.txt", "b.exe", "C.txt", "notes"}},
        {true,
         {"Beta", "gamma", "sub", "zeta.BAK", "alpha.old", "notes", "b.exe", "a.txt", "C.txt"}},
    };
    for (const Case& c : cases) {
        FillItemTree(data_node_, *tree_, c.by_ext);
        std::vector<std::string> lines;
        for (int i = 0; i < Root()->Count(); ++i) lines.push_back(Root()->Item(i)->Text());
        EXPECT_EQ(lines, c.lines) << c.by_ext;
    }
}

TEST_F(GridTreeTest, EmptyAndMissingDirectoriesGiveTheRootAlone) {
    MakeDir("data/sub/empty");
    TTreeNode* sub_node = dirs_->Items().AddChild(data_node_, "sub");
    TTreeNode* empty = dirs_->Items().AddChild(sub_node, "empty");
    FillItemTree(empty, *tree_, true);
    ASSERT_NE(Root(), nullptr);
    EXPECT_EQ(Root()->Text(), "T:\\data\\sub\\empty");
    EXPECT_EQ(Root()->Count(), 0);
    EXPECT_EQ(tree_->Items().Count(), 1);
    FillItemTree(nullptr, *tree_, false);
    EXPECT_EQ(tree_->Items().Count(), 0);
}

// The accounts mode over the real control, with a list view standing for the picker's choice.
TEST_F(GridTreeTest, AccountsModeShowsItsPanelAndAppliesToClickedItems) {
    TPanel panel(nullptr);
    auto* grid = new TStringGridBlk(&panel);
    auto* names_label = new TLabel(&panel);
    auto* image = new TImage(&panel);
    auto* names = new TListBox(&panel);
    auto* buttons = new TPanel(&panel);
    auto* perms = new TEdit(buttons);
    auto* end = new TButton(buttons);
    TListView choice(nullptr);
    choice.SetViewStyle(vsReport);
    for (auto [name, domain] : {std::pair{"alice", pc_}, std::pair{"Staff", std::string("CORP")},
                                std::pair{"Everyone", std::string()}}) {
        TListItem* item = choice.Items().Add();
        item->SetCaption(name);
        item->AddSubItem(domain);
    }
    int rights = 0x05;
    bool overwrite = false;
    bool cleared = false;
    TPermsApply mode;
    mode.Bind({&panel, perms, image, names_label, end, tree_, names, [&] { cleared = true; }},
              {[&] { return rights; }, [&] { return overwrite; }, &choice}, pc_);
    panel.show();
    RegisterWardenResources();
    const QIcon plus = LoadIconResource("Plus");
    const QIcon minus = LoadIconResource("Minus");
    ASSERT_FALSE(plus.isNull());
    ASSERT_FALSE(minus.isNull());
    ASSERT_FALSE(SameIcon(plus, minus));
    mode.EnterMode(true);
    EXPECT_TRUE(mode.ModeActive());
    EXPECT_TRUE(mode.ModeAdd());
    EXPECT_TRUE(SameIcon(image->Icon(), plus));
    EXPECT_FALSE(grid->isVisibleTo(&panel));
    EXPECT_TRUE(names->isVisibleTo(&panel));
    EXPECT_EQ(perms->Text(), "-R-X----");
    EXPECT_EQ(names_label->Caption(), "Accounts being Added:");
    EXPECT_EQ(end->Caption(), "Stop Adding");
    EXPECT_EQ(ControlCursor(tree_), 1);
    // Local and well-known accounts are named as the control names their entries.
    EXPECT_EQ(mode.Names(),
              (std::vector<std::string>{Account("alice"), "CORP\\Staff", "Everyone"}));
    EXPECT_EQ(mode.ModeRights(), 0x05u);
    names->Delete(1);  // no domain CORP on this machine
    // b.exe has Everyone from its folder: found by its name, kept without overwrite.
    EXPECT_EQ(mode.ApplyModeToPath(true, *entries_, Nt("data\\b.exe"), false), 1);
    EXPECT_EQ(Stored(Nt("data\\b.exe"), false, Account("alice")), 0x05u);
    EXPECT_EQ(Stored(Nt("data\\b.exe"), false, "Everyone"), 0x40u);
    EXPECT_EQ(mode.ApplyModeToPath(false, *entries_, Nt("data\\b.exe"), false), 2);
    EXPECT_EQ(Stored(Nt("data\\b.exe"), false, "Everyone"), std::nullopt);

    // The names as the control knows them apply; the others fail the change with its message.
    names->Clear();
    names->Add(Account("alice"));
    EXPECT_EQ(mode.ApplyModeToPath(true, *entries_, Nt("data\\a.txt"), false), 1);
    EXPECT_EQ(Stored(Nt("data\\a.txt"), false, Account("alice")), 0x05u);
    EXPECT_EQ(mode.ApplyModeToPath(true, *entries_, Nt("data\\sub"), true), 0);
    EXPECT_EQ(Stored(Nt("data\\sub"), true, Account("alice")), 0x00050040u);  // kept: no overwrite
    overwrite = true;
    EXPECT_EQ(mode.ApplyModeToPath(true, *entries_, Nt("data\\sub"), true), 1);
    EXPECT_EQ(Stored(Nt("data\\sub"), true, Account("alice")), 0x00050005u);

    mode.EndMode();
    EXPECT_FALSE(mode.ModeActive());
    EXPECT_TRUE(grid->isVisibleTo(&panel));
    EXPECT_FALSE(names->isVisibleTo(&panel));
    EXPECT_EQ(ControlCursor(tree_), crDefault);
    EXPECT_TRUE(cleared);
    EXPECT_EQ(names->Count(), 1);  // kept until the next start

    // Deleting shows N/A; SetModeFlags for deleting leaves the names alone, for adding appends.
    rights = 0x20;
    mode.EnterMode(false);
    EXPECT_EQ(perms->Text(), "N/A");
    EXPECT_EQ(perms->Color(), clBtnFace);
    EXPECT_TRUE(SameIcon(image->Icon(), minus));
    EXPECT_EQ(names_label->Caption(), "Accounts being Deleted:");
    EXPECT_EQ(end->Caption(), "Stop Deleting");
    EXPECT_EQ(ControlCursor(tree_), 2);
    names->Clear();
    names->Add(Account("alice"));
    EXPECT_EQ(mode.ApplyModeToPath(false, *entries_, Nt("data\\a.txt"), false), 1);
    EXPECT_EQ(Stored(Nt("data\\a.txt"), false, Account("alice")), std::nullopt);
    mode.EndMode();
    mode.SetModeFlags(true, false);
    EXPECT_EQ(names->Count(), 1);
    mode.SetModeFlags(true, true);
    EXPECT_EQ(names->Count(), 4);
    mode.SetModeFlags(false, true);

    // A later add mode shows its own permission, on the window colour again, and starts its names
    // afresh.
    rights = 0x01;
    mode.EnterMode(true);
    EXPECT_EQ(perms->Text(), "-R------");
    EXPECT_EQ(perms->Color(), clWindow);
    EXPECT_EQ(mode.ModeRights(), 0x01u);
    EXPECT_EQ(names->Count(), 3);
    EXPECT_EQ(ControlCursor(tree_), 1);
    mode.EndMode();

    // An empty choice starts nothing.
    choice.Items().Clear();
    mode.EnterMode(true);
    EXPECT_FALSE(mode.ModeActive());
}

}  // namespace
