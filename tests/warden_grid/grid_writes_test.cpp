// The permissions grid's set and undo written through the control over real files of drive T:,
// every write checked by reading the object's entries back through a fresh control, and the
// writes that fail.
#include <gtest/gtest.h>
#include <unistd.h>

#include "grid_tree_fixture.h"

namespace gridtest {
namespace {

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

}  // namespace
}  // namespace gridtest
