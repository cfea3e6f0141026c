// The Warden window's directory tree, item tree and permissions grid: choosing a directory, the
// lines and marks they show, and the set, unset, undo and delete commands written through the
// control and read back from the descriptors.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "vcl/menus.h"
#include "warden_fixture.h"

namespace workertest {
namespace {

TEST_F(WardenWindow, ChoosingADirectorySetsTheCurrentDirectoryAndDisablesUndo) {
    MakeDir("data/new.zip");
    MakeDir("data/old.bak");
    w_->btnUndo->setEnabled(true);
    w_->treShell->GoToPath("T:\\data");
    ASSERT_NE(w_->treShell->Selected(), nullptr);
    EXPECT_EQ(w_->CurrentDir(), "T:\\data");
    EXPECT_FALSE(w_->btnUndo->isEnabled());
    EXPECT_FALSE(w_->TreeEventPending());
    // Sorting shows the same directory again in the new order, directories first: by extension
    // "bak" comes before "zip" and "exe" before "txt", by name "new" before "old" and "report"
    // before "setup".
    QTest::mouseClick(w_->btnExtSort, Qt::LeftButton);
    EXPECT_TRUE(w_->SortByExt());
    EXPECT_EQ(w_->CurrentDir(), "T:\\data");
    EXPECT_EQ(ItemLines(), (std::vector<std::string>{"T:\\data", "old.bak", "new.zip", "setup.exe",
                                                     "report.txt"}));
    QTest::mouseClick(w_->btnAlphaSort, Qt::LeftButton);
    EXPECT_FALSE(w_->SortByExt());
    EXPECT_EQ(ItemLines(), (std::vector<std::string>{"T:\\data", "new.zip", "old.bak", "report.txt",
                                                     "setup.exe"}));
}

TEST_F(WardenWindow, ADirectoryFillsTheItemTreeAndTheGridAndExpandingAnItemShowsItsAccounts) {
    Attach();
    w_->treShell->GoToPath("T:\\data");
    Settle();
    EXPECT_EQ(ItemLines(), (std::vector<std::string>{"T:\\data", "report.txt", "setup.exe"}));
    EXPECT_EQ(status_->SimpleText(), "3 Items(s).");
    ASSERT_EQ(w_->stgPerms->RowCount(), 4);
    EXPECT_EQ(Row(1).first, "T:\\data");
    EXPECT_EQ(Row(2).first, "T:\\data\\report.txt");
    EXPECT_EQ(Row(3).first, "T:\\data\\setup.exe");

    // Expanding the file loads its one account from its descriptor; the grid follows.
    ItemNode("report.txt")->Expand(false);
    Settle();
    const std::string alice = Account("alice");
    EXPECT_EQ(ItemLines(),
              (std::vector<std::string>{"T:\\data", "report.txt", alice, "setup.exe"}));
    ASSERT_EQ(RowOf(alice), 3);
    EXPECT_EQ(Row(3).second, " X X    ");  // 0x1200A9: read and execute
    EXPECT_TRUE(w_->TreeEventPending());
}

TEST_F(WardenWindow, SetUnsetAndUndoWriteThroughTheControlAndReadBackFromTheDescriptor) {
    Attach();
    w_->treShell->GoToPath("T:\\data");
    ItemNode("report.txt")->Expand(false);
    Settle();
    const int row = RowOf(Account("alice"));
    ASSERT_GT(row, 0);
    const std::string file = Nt("data\\report.txt");
    const DWORD before = ReadDacl(file).at(0).mask;

    // Write (column 3) set: the stored mask gains write access, and Undo becomes possible.
    w_->stgPerms->SetSelection(TGridRect{3, row, 3, row});
    w_->AdjustPermsSetting(w_->btnSet);
    EXPECT_EQ(Row(row).second, " XXX    ");
    const DWORD written = ReadDacl(file).at(0).mask;
    EXPECT_NE(written, before);
    EXPECT_TRUE(w_->btnUndo->isEnabled());

    // Undo writes the rights from before the set back.
    w_->btnUndoClick();
    EXPECT_EQ(ReadDacl(file).at(0).mask, before);
    EXPECT_EQ(Row(row).second, " X X    ");
    EXPECT_FALSE(w_->btnUndo->isEnabled());

    // Unset read: the stored mask loses it; a double click on the cleared cell sets it again.
    w_->stgPerms->SetSelection(TGridRect{2, row, 2, row});
    w_->AdjustPermsSetting(w_->btnUnset);
    EXPECT_EQ(Row(row).second, "   X    ");
    EXPECT_NE(ReadDacl(file).at(0).mask, before);
    w_->stgPermsDblClick();
    EXPECT_EQ(Row(row).second, " X X    ");
    EXPECT_EQ(ReadDacl(file).at(0).mask, before);
    EXPECT_TRUE(TDialogHook::Shown().empty());
}

// A set whose write fails is put back and leaves Undo as it was: disabled after a change of
// directory, enabled after an earlier set that was written.
TEST_F(WardenWindow, ASetWithAFailedWriteIsPutBackAndLeavesUndoAsItWas) {
    // v.txt lies on a file system that keeps no descriptors; it shows the folder's bob.
    ASSERT_EQ(::symlink("/proc/version", Linux("data/v.txt").c_str()), 0);
    ASSERT_EQ(WriteDacl(Nt("data"), {{0, 3, kFullControl, Sid("bob")}}), 0u);
    Attach();
    w_->treShell->GoToPath("T:\\data");
    ItemNode("report.txt")->Expand(false);
    ItemNode("v.txt")->Expand(false);
    Settle();
    int v_row = -1;
    for (int r = RowOf("T:\\data\\v.txt"); r > 0 && r < w_->stgPerms->RowCount(); ++r)
        if (w_->stgPerms->Cells(0, r) == Account("bob")) {
            v_row = r;
            break;
        }
    ASSERT_GT(v_row, 0);
    const std::string v_marks = Row(v_row).second;
    auto failing_set = [&] {
        TDialogHook::ClearShown();
        TDialogHook::PushAnswer(mrYes);
        w_->stgPerms->SetSelection(TGridRect{3, v_row, 3, v_row});
        w_->AdjustPermsSetting(w_->btnSet);
        ASSERT_EQ(TDialogHook::Shown().size(), 1u);
        EXPECT_EQ(TDialogHook::Shown()[0].type, mtError);
        EXPECT_EQ(Row(v_row).second, v_marks) << "the failed row is put back";
    };
    ASSERT_FALSE(w_->btnUndo->isEnabled());
    failing_set();
    EXPECT_FALSE(w_->btnUndo->isEnabled());

    const int row = RowOf(Account("alice"));
    ASSERT_GT(row, 0);
    w_->stgPerms->SetSelection(TGridRect{3, row, 3, row});
    w_->AdjustPermsSetting(w_->btnSet);
    ASSERT_TRUE(w_->btnUndo->isEnabled());
    failing_set();
    EXPECT_TRUE(w_->btnUndo->isEnabled());
}

TEST_F(WardenWindow, ClicksOnALineStepThroughItsMarkGroupsAndTheTitleRowSelectsAColumn) {
    MakeDir("data/sub");
    Attach();
    w_->treShell->GoToPath("T:\\data");
    ItemNode("report.txt")->Expand(false);
    ItemNode("sub")->Expand(false);
    Settle();
    ASSERT_NE(ItemNode("Directory Access"), nullptr);
    const int row = RowOf(Account("alice"));
    ASSERT_GT(row, 0);
    QWidget* viewport = w_->treItems->viewport();
    auto click = [&](const std::string& text, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(viewport, button, {}, ItemNode(text)->DisplayRect(true).center());
        return w_->stgPerms->Selection();
    };
    // NS, then R to TO, then ALL, then NS again; another line starts again at NS.
    EXPECT_EQ(click(Account("alice")), (TGridRect{1, row, 1, row}));
    EXPECT_EQ(click(Account("alice")), (TGridRect{2, row, 7, row}));
    EXPECT_EQ(click(Account("alice")), (TGridRect{8, row, 8, row}));
    EXPECT_EQ(click(Account("alice")), (TGridRect{1, row, 1, row}));
    EXPECT_EQ(click(Account("alice")), (TGridRect{2, row, 7, row}));
    // An item line selects nothing; a right click neither.
    const TGridRect before = w_->stgPerms->Selection();
    EXPECT_EQ(click("report.txt"), before);
    EXPECT_EQ(click("Directory Access"), before);
    EXPECT_EQ(click("File Access"), before);
    EXPECT_EQ(click(Account("alice"), Qt::RightButton), before);
    EXPECT_EQ(click(Account("alice")), (TGridRect{1, row, 1, row}));
    // A press in the title row selects that column over every row.
    const QRect title = w_->stgPerms->CellRect(4, 0);
    QTest::mouseClick(w_->stgPerms, Qt::LeftButton, {}, title.center());
    EXPECT_EQ(w_->stgPerms->Selection(), (TGridRect{4, 1, 4, w_->stgPerms->RowCount() - 1}));

    // Tips: a title names its column, an account row its item and itself.
    w_->stgPermsMouseMove(0, title.center().x(), title.center().y());
    EXPECT_EQ(w_->stgPerms->toolTip().toStdString(), "Execute");
    const QRect mark = w_->stgPerms->CellRect(2, row);
    w_->stgPermsMouseMove(0, mark.center().x(), mark.center().y());
    EXPECT_EQ(w_->stgPerms->toolTip().toStdString(),
              "T:\\data\\report.txt\r\n - " + Account("alice"));
    w_->mnuToolsTipsClick();
    w_->stgPermsMouseMove(0, mark.center().x(), mark.center().y());
    EXPECT_TRUE(w_->stgPerms->toolTip().isEmpty());
}

TEST_F(WardenWindow, TheDeleteKeyOnAFilesAccountRemovesItsEntryFromTheDescriptor) {
    ASSERT_EQ(WriteDacl(Nt("data\\report.txt"),
                        {{0, 0, 0x1200A9, Sid("alice")}, {0, 0, 0x1F01FF, Sid("bob")}}),
              0u);
    Attach();
    w_->treShell->GoToPath("T:\\data");
    ItemNode("report.txt")->Expand(false);
    Settle();
    ASSERT_NE(ItemNode(Account("bob")), nullptr);
    // The user clicks the account line, then presses Delete.
    QTest::mouseClick(w_->treItems->viewport(), Qt::LeftButton, {},
                      ItemNode(Account("alice"))->DisplayRect(true).center());
    ASSERT_EQ(w_->treItems->Selected(), ItemNode(Account("alice")));
    QTest::keyClick(w_->treItems, Qt::Key_Delete);
    Settle();
    const std::vector<Ace> left = ReadDacl(Nt("data\\report.txt"));
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].sid, Sid("bob"));
    EXPECT_EQ(status_->SimpleText(), "1 account permission(s) deleted from T:\\data\\report.txt");
    EXPECT_EQ(ItemNode(Account("alice")), nullptr) << "the file's accounts are read anew";
    EXPECT_NE(ItemNode(Account("bob")), nullptr);
    EXPECT_FALSE(w_->PermsApply.ModeActive());
    EXPECT_EQ(w_->lbxNames->Count(), 0);
    EXPECT_TRUE(TDialogHook::Shown().empty()) << TDialogHook::Shown()[0].text;
}

// While a mode runs, only a left click on an item's text applies it: the expand button only
// expands, a right click does nothing, an account line selects grid marks.
TEST_F(WardenWindow, InTheAccountsModeOnlyALeftClickOnAnItemsTextAppliesIt) {
    Attach();
    w_->treShell->GoToPath("T:\\data");
    Settle();
    const std::string file = Nt("data\\report.txt");
    const std::vector<Ace> before = ReadDacl(file);
    ASSERT_EQ(before.size(), 1u);
    w_->PermsApply.SetModeFlags(true, false);
    w_->lbxNames->Add(Account("alice"));
    QWidget* viewport = w_->treItems->viewport();

    TTreeNode* report = ItemNode("report.txt");
    const QRect line = report->DisplayRect(false);
    QTest::mouseClick(viewport, Qt::LeftButton, {},
                      QPoint(line.left() - w_->treItems->indentation() / 2, line.center().y()));
    Settle();
    EXPECT_TRUE(ItemNode("report.txt")->Expanded());
    EXPECT_EQ(ReadDacl(file), before);
    ASSERT_NE(ItemNode(Account("alice")), nullptr);

    QTest::mouseClick(viewport, Qt::RightButton, {},
                      ItemNode("report.txt")->DisplayRect(true).center());
    EXPECT_EQ(ReadDacl(file), before);

    const int row = RowOf(Account("alice"));
    QTest::mouseClick(viewport, Qt::LeftButton, {},
                      ItemNode(Account("alice"))->DisplayRect(true).center());
    EXPECT_EQ(ReadDacl(file), before);
    EXPECT_EQ(w_->stgPerms->Selection(), (TGridRect{1, row, 1, row}));

    QTest::mouseClick(viewport, Qt::LeftButton, {},
                      ItemNode("report.txt")->DisplayRect(true).center());
    EXPECT_TRUE(ReadDacl(file).empty());
    EXPECT_EQ(status_->SimpleText(), "1 account permission(s) deleted from T:\\data\\report.txt");
    EXPECT_TRUE(TDialogHook::Shown().empty()) << TDialogHook::Shown()[0].text;
    w_->PermsApply.EndMode();
}

TEST_F(WardenWindow, SetAndUnsetRefuseSelectionsMixingNoneSpecifiedOrAllWithOtherMarks) {
    struct Case {
        TGridRect sel;
        bool refused;
    };
    const std::vector<Case> cases = {
        {{1, 1, 2, 1}, true},   // NS to R
        {{7, 1, 8, 3}, true},   // TO to ALL
        {{1, 1, 8, 1}, true},   // everything
        {{1, 1, 1, 3}, false},  // NS alone over rows
        {{8, 1, 8, 3}, false},  // ALL alone over rows
        {{2, 1, 7, 1}, false},  // R to TO
    };
    w_->stgPerms->SetRowCount(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sel.Left) + "-" + std::to_string(c.sel.Right));
        for (TToolbarButton97* sender : {w_->btnSet, w_->btnUnset}) {
            TDialogHook::ClearShown();
            w_->stgPerms->SetSelection(c.sel);
            w_->AdjustPermsSetting(sender);
            const std::vector<TShownDialog> shown = TDialogHook::Shown();
            if (c.refused) {
                ASSERT_EQ(shown.size(), 1u);
                EXPECT_EQ(shown[0].text,
                          "None Specified and All permissions, can only be set on their own.");
                EXPECT_EQ(shown[0].type, mtInformation);
                EXPECT_EQ(shown[0].buttons, (TMsgDlgButtons{mbOK}));
            } else {
                EXPECT_TRUE(shown.empty());
                EXPECT_EQ(w_->UndoSelection(), c.sel);
            }
        }
    }
}

// Two folders whose names differ only in letter case (NTFS cannot hold them, this disk can):
// each shows its own sub-folders in the directory tree, and a click on either fills the item
// tree with its own items and accounts. Two files that differ only in case keep theirs too.
TEST_F(WardenWindow, FoldersAndFilesThatDifferOnlyInCaseEachShowTheirOwnContent) {
    for (const char* dir : {"data/Twin", "data/Twin/Upper", "data/twin", "data/twin/lower"})
        MakeDir(dir);
    MakeFile("data/Twin/upper.txt", "x");
    MakeFile("data/twin/lower.txt", "x");
    MakeFile("data/Report.txt", "x");
    ASSERT_EQ(WriteDacl(Nt("data\\Report.txt"), {{0, 0, kFullControl, Sid("bob")}}), 0u);
    Attach();
    w_->treShell->GoToPath("T:\\data");
    TTreeNode* data = w_->treShell->Selected();
    ASSERT_NE(data, nullptr);
    data->Expand(false);
    Settle();
    auto child = [](TTreeNode* parent, const std::string& text) -> TTreeNode* {
        for (TTreeNode* n = parent->GetFirstChild(); n; n = n->GetNextSibling())
            if (n->Text() == text) return n;
        return nullptr;
    };
    auto texts = [](TTreeNode* parent) {
        std::vector<std::string> lines;
        for (TTreeNode* n = parent->GetFirstChild(); n; n = n->GetNextSibling())
            lines.push_back(n->Text());
        return lines;
    };
    struct Case {
        const char* folder;
        std::vector<std::string> sub_folders;
        std::vector<std::string> items;
    };
    const Case cases[] = {
        {"twin", {"lower"}, {"T:\\data\\twin", "lower", "lower.txt"}},
        {"Twin", {"Upper"}, {"T:\\data\\Twin", "Upper", "upper.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        TTreeNode* folder = child(data, c.folder);
        ASSERT_NE(folder, nullptr) << testing::PrintToString(texts(data));
        folder->Expand(false);
        Settle();
        EXPECT_EQ(texts(folder), c.sub_folders);
        QTest::mouseClick(w_->treShell->viewport(), Qt::LeftButton, {},
                          folder->DisplayRect(true).center());
        Settle();
        ASSERT_EQ(w_->treShell->Selected(), folder);
        EXPECT_EQ(w_->CurrentDir(), std::string("T:\\data\\") + c.folder);
        EXPECT_EQ(ItemLines(), c.items);
    }
    // The spelling asked for wins where it exists exactly.
    w_->treShell->GoToPath("T:\\data\\twin");
    EXPECT_EQ(w_->CurrentDir(), "T:\\data\\twin");
    w_->treShell->GoToPath("T:\\data\\Twin");
    EXPECT_EQ(w_->CurrentDir(), "T:\\data\\Twin");

    // report.txt and Report.txt: each line reads the accounts of its own file.
    w_->treShell->GoToPath("T:\\data");
    Settle();
    for (auto [file, user] : {std::pair{"Report.txt", "bob"}, std::pair{"report.txt", "alice"}}) {
        TTreeNode* line = ItemNode(file);
        ASSERT_NE(line, nullptr) << file;
        line->Expand(false);
        Settle();
        EXPECT_EQ(texts(line), std::vector<std::string>{Account(user)}) << file;
    }
    EXPECT_TRUE(TDialogHook::Shown().empty());
}

// What the grid paints, read back from its pixels: account cells on the window colour with their
// marks, a selection in the highlight colour with its marks in the highlight text, the button
// face only on the lines that can hold no mark and on None Specified of a directory's part, and
// a selection of such a cell still visible.
TEST_F(WardenWindow, TheGridShowsItsMarksItsSelectionAndTheCellsThatHoldNoMark) {
    MakeDir("data/sub");
    // On sub's files alice has None Specified (an allowed entry without rights), bob No Access,
    // carol Full Control.
    ASSERT_EQ(WriteDacl(Nt("data\\sub"), {{0, 3, kFullControl, Sid("carol")},
                                          {0, 3, 0, Sid("alice")},
                                          {1, 3, kFullControl, Sid("bob")}}),
              0u);
    Attach();
    TDock97 dock(shell_.get(), dpTop);
    DockAppToolbars(shell_.get(), &dock);
    w_->treShell->GoToPath("T:\\data");
    for (const char* line : {"report.txt", "sub", "Directory Access", "File Access"})
        ItemNode(line)->Expand(false);
    Settle();
    // The account line of an item (or of a header) by its text.
    auto account_line = [&](const std::string& parent, const std::string& user) -> TTreeNode* {
        TTreeNode* p = ItemNode(parent);
        for (TTreeNode* n = p ? p->GetFirstChild() : nullptr; n; n = n->GetNextSibling())
            if (n->Text() == Account(user)) return n;
        return nullptr;
    };
    // The grid row beside a line: the page starts at the tree's first line.
    auto row_of = [&](TTreeNode* line) {
        int r = 1;
        for (TTreeNode* n = w_->treItems->Items().GetFirstNode(); n; n = n->GetNext()) {
            if (!n->IsVisible()) continue;
            if (n == line) return r < w_->stgPerms->RowCount() ? r : -1;
            ++r;
        }
        return -1;
    };
    const int read_row = row_of(account_line("report.txt", "alice"));
    const int dir_row = row_of(account_line("Directory Access", "carol"));
    const int ns_row = row_of(account_line("File Access", "alice"));
    const int none_row = row_of(account_line("File Access", "bob"));
    const int all_row = row_of(account_line("File Access", "carol"));
    const int item_row = RowOf("T:\\data\\sub");
    const int header_row = RowOf("T:\\data\\Directory Access");
    for (int r : {read_row, dir_row, ns_row, none_row, all_row, item_row, header_row})
        ASSERT_GT(r, 0) << testing::PrintToString(ItemLines());
    // The texts as the marks are kept: None Specified is the NS mark, No Access no mark at all.
    EXPECT_EQ(Row(read_row).second, " X X    ");
    EXPECT_EQ(Row(ns_row).second, "X       ");
    EXPECT_EQ(Row(none_row).second, "        ");
    EXPECT_EQ(Row(all_row).second, "       X");

    // Two clicks on alice's line of report.txt select her Read to Take Ownership.
    auto click = [&](TTreeNode* line) {
        QTest::mouseClick(w_->treItems->viewport(), Qt::LeftButton, {},
                          line->DisplayRect(true).center());
    };
    click(account_line("report.txt", "alice"));
    click(account_line("report.txt", "alice"));
    ASSERT_EQ(w_->stgPerms->Selection(), (TGridRect{2, read_row, 7, read_row}));
    SaveScreenshot(shell_.get(), "warden_window");
    const QImage grid = SaveScreenshot(w_->stgPerms, "warden_grid_selection");

    const int window = ColorToRGB(clWindow), face = ColorToRGB(clBtnFace),
              highlight = ColorToRGB(clHighlight), highlight_text = ColorToRGB(clHighlightText),
              text = ColorToRGB(clWindowText);
    ASSERT_NE(window, face);
    ASSERT_NE(highlight, face);
    // The colour a cell is filled with (a corner, away from the mark), and whether any of its
    // pixels has a colour.
    auto fill = [&](int col, int row) {
        const QRect r = w_->stgPerms->CellRect(col, row);
        return PixelColor(grid, r.left() + 1, r.top() + 1);
    };
    // Text is smoothed: a mark shows as pixels near its colour, not all of them exactly it.
    auto shows = [&](int col, int row, int colour) {
        const QRect r = w_->stgPerms->CellRect(col, row);
        auto near = [colour](int pixel) {
            for (int shift : {0, 8, 16})
                if (std::abs(((pixel >> shift) & 0xFF) - ((colour >> shift) & 0xFF)) > 48)
                    return false;
            return true;
        };
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (near(PixelColor(grid, x, y))) return true;
        return false;
    };
    for (int col = 1; col <= 8; ++col) {
        SCOPED_TRACE("column " + std::to_string(col));
        // A file's own accounts and a directory's part have no None Specified: grey there.
        if (col == 1) {
            EXPECT_EQ(fill(col, read_row), face);
            EXPECT_EQ(fill(col, dir_row), face);
        } else {
            const bool selected = col <= 7;
            // Read and Execute are marked: in the highlight text while selected.
            const bool marked = col == 2 || col == 4;
            EXPECT_EQ(fill(col, read_row), selected ? highlight : window);
            EXPECT_EQ(shows(col, read_row, selected ? highlight_text : text), marked);
            EXPECT_EQ(fill(col, dir_row), window);
        }
        // Under "File Access" every column holds a mark or none, on the window colour.
        for (int row : {ns_row, none_row, all_row}) EXPECT_EQ(fill(col, row), window) << row;
        EXPECT_EQ(shows(col, ns_row, text), col == 1) << "None Specified is the NS mark";
        EXPECT_FALSE(shows(col, none_row, text)) << "No Access shows no mark";
        EXPECT_EQ(shows(col, all_row, text), col == 8);
        // Lines that hold no marks are grey from end to end.
        EXPECT_EQ(fill(col, item_row), face);
        EXPECT_EQ(fill(col, header_row), face);
        EXPECT_FALSE(shows(col, item_row, text));
    }

    // One click on carol's line of the directory's part selects its NS cell, which can hold no
    // mark: it stays grey, framed in the highlight colour.
    click(account_line("Directory Access", "carol"));
    ASSERT_EQ(w_->stgPerms->Selection(), (TGridRect{1, dir_row, 1, dir_row}));
    const QImage framed = SaveScreenshot(w_->stgPerms, "warden_grid_grey_selection");
    const QRect cell = w_->stgPerms->CellRect(1, dir_row);
    EXPECT_EQ(PixelColor(framed, cell.left() + 1, cell.top() + 1), highlight);
    EXPECT_EQ(PixelColor(framed, cell.right() - 1, cell.bottom() - 1), highlight);
    EXPECT_EQ(PixelColor(framed, cell.center().x(), cell.center().y()), face);
    EXPECT_TRUE(TDialogHook::Shown().empty());
    DetachApp(nullptr);
}

}  // namespace
}  // namespace workertest
