// The item tree and the permissions grid beside it, driven headless over real files of drive T:,
// the registered control and the real account database: the tree's lines, records and order, the
// grid's keys and its selections.
#include <gtest/gtest.h>
#include <unistd.h>

#include "grid_tree_fixture.h"

namespace gridtest {
namespace {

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
    for (TTreeNode* n :
         {root, sub, file, Child(root, "b.exe"), sub->Item(0), sub->Item(1), file->Item(0)}) {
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

}  // namespace
}  // namespace gridtest
