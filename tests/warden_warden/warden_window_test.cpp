// The Warden window over a fresh machine: ACL.OCX registered with the real regsvr, drive T:
// mapped to a folder of real files and descriptors, a drive on a file system that keeps no
// descriptors and a drive whose root descriptor cannot be read, local users in the account
// database. The window is created as the program creates it and driven headless.
#include <gtest/gtest.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/misc_utils.h"
#include "engine/progress.h"
#include "gui_test_support.h"
#include "machine/accounts.h"
#include "machine/drives.h"
#include "shell/splash.h"
#include "vcl/com_ctrls.h"
#include "vcl/dialogs.h"
#include "vcl/menus.h"
#include "vcl/std_ctrls.h"
#include "warden/ask.h"
#include "warden/get_accounts.h"
#include "warden/snap_lib.h"
#include "warden/snap_mode.h"
#include "warden/snap_mode_rules.h"
#include "warden/snap_paras.h"
#include "warden/warden.h"
#include "win/winhelp.h"
#include "worker_fixture.h"

namespace workertest {
namespace {

class WardenWindow : public WorkerMachine {
  protected:
    void SetUp() override {
        WorkerMachine::SetUp();
        ASSERT_EQ(WriteDacl("T:\\", {{0, 3, kFullControl, kEveryone}}), 0u);
        MakeDir("data");
        MakeFile("data/report.txt", "x");
        MakeFile("data/setup.exe", "x");
        ASSERT_EQ(WriteDacl(Nt("data\\report.txt"), {{0, 0, 0x1200A9, Sid("alice")}}), 0u);
        // P: lies on a file system that keeps no descriptors (the control refuses it with 1008);
        // the root of J: carries a descriptor that cannot be read (1003).
        machine::MapDrive('P', "/proc");
        const std::string damaged = machine_.MapDrive('J');
        ASSERT_EQ(setxattr(damaged.c_str(), "user.ntsd", "junk", 4, 0), 0);
        TDialogHook::ClearShown();
        frmAppWarden = new TfrmAppWarden();
        frmAppWarden->DoCreate();
        w_ = frmAppWarden;
    }
    void TearDown() override {
        delete w_;
        shell_.reset();
        frmAppWarden = nullptr;
        WinHelpA(nullptr, nullptr, HELP_QUIT, 0);
        TDialogHook::ClearShown();
        WorkerMachine::TearDown();
    }

    // The drive letters the directory tree lists ("T:", ...).
    std::set<std::string> ListedDrives() const {
        std::set<std::string> drives;
        for (TTreeNode* n = w_->treShell->Items().GetFirstNode(); n; n = n->GetNextSibling()) {
            std::string drive;
            InParens(n->Text(), drive);
            drives.insert(drive);
        }
        return drives;
    }

    // Hosts the module in a shell window with a status bar, as the program does.
    void Attach() {
        shell_ = std::make_unique<TForm>();
        shell_->resize(900, 560);
        status_ = new TStatusBar(shell_.get());
        status_->SetSimplePanel(true);
        shell_->show();
        AttachApp(shell_.get(), status_);
        Settle();
    }
    // The texts of the item tree's visible lines, depth first.
    std::vector<std::string> ItemLines() const {
        std::vector<std::string> lines;
        for (TTreeNode* n = w_->treItems->Items().GetFirstNode(); n; n = n->GetNext())
            if (n->IsVisible()) lines.push_back(n->Text());
        return lines;
    }
    // Row r of the grid: its key and its eight marks as one string ("X" or " " each).
    std::pair<std::string, std::string> Row(int r) const {
        std::string marks;
        for (int c = 1; c <= 8; ++c) {
            const std::string cell = w_->stgPerms->Cells(c, r);
            marks += cell.empty() ? "." : cell;
        }
        return {w_->stgPerms->Cells(0, r), marks};
    }
    int RowOf(const std::string& key) const {
        for (int r = 1; r < w_->stgPerms->RowCount(); ++r)
            if (w_->stgPerms->Cells(0, r) == key) return r;
        return -1;
    }
    TTreeNode* ItemNode(const std::string& text) const {
        for (TTreeNode* n = w_->treItems->Items().GetFirstNode(); n; n = n->GetNext())
            if (n->Text() == text) return n;
        return nullptr;
    }

    TfrmAppWarden* w_ = nullptr;
    std::unique_ptr<TForm> shell_;
    TStatusBar* status_ = nullptr;
};

TEST_F(WardenWindow, CreationReadsTheComputerNameAndLeavesOutDrivesTheControlCannotLoad) {
    const std::string name = machine::LocalComputer().name;
    EXPECT_EQ(std::string(LocalComputerName), name);
    EXPECT_EQ(LocalServerName, "\\\\" + name);
    const std::set<std::string> drives = ListedDrives();
    EXPECT_TRUE(drives.count("T:")) << "an NTFS drive whose root loads is listed";
    EXPECT_FALSE(drives.count("P:")) << "a volume that is not NTFS (1008) is left out";
    EXPECT_FALSE(drives.count("J:")) << "a root whose security cannot be read (1003) is left out";
    // Nothing is selected, so nothing is shown yet, and no box was raised for the drives.
    EXPECT_EQ(w_->treShell->Selected(), nullptr);
    EXPECT_TRUE(w_->CurrentDir().empty());
    EXPECT_TRUE(TDialogHook::Shown().empty());

    // The grid's titles, its hidden key column, and Undo disabled until a set succeeds.
    const std::vector<std::string> titles = {"Name", "NS", " R", " W", " X",
                                             " D",   "CP", "TO", "ALL"};
    for (int col = 0; col < 9; ++col) EXPECT_EQ(w_->stgPerms->Cells(col, 0), titles[col]);
    EXPECT_EQ(w_->stgPerms->ColWidths(0), 0);
    EXPECT_FALSE(w_->btnUndo->isEnabled());
    ASSERT_NE(MovedToolbars, nullptr);
    EXPECT_EQ(MovedToolbars->Count(), 0);
    EXPECT_EQ(w_->imgItemIcons->Count(), 15);

    // Refresh reads the drives again and tests every root once more: still the same drives.
    w_->btnRefreshClick();
    EXPECT_EQ(ListedDrives(), drives);
}

TEST_F(WardenWindow, ToolbarsCarryTheirButtonsInOrderWithTheirHints) {
    struct Bar {
        TToolbar97* bar;
        std::string caption;
        std::vector<std::string> hints;  // "-" for a separator
    };
    const std::vector<Bar> bars = {
        {w_->tbrAppWarden,
         "BKW Views",
         {"Account View", "File View", "Sort By Extension", "Sort By Name", "-", "Refresh",
          "Tips in Permissions View"}},
        {w_->tbrSnapTools,
         "Snapshot Tools",
         {"Apply Snapshot", "Create Library", "Open Library", "-", "Create Snapshot",
          "Add Parameters to Snapshot"}},
        {w_->tbrPermsCtrl,
         "Permissions Control",
         {"Set Permission", "Unset Permission", "Undo", "-", "Delete Permission", "Add Permission",
          "-"}},
    };
    for (const Bar& b : bars) {
        SCOPED_TRACE(b.caption);
        EXPECT_EQ(b.bar->Caption(), b.caption);
        EXPECT_EQ(b.bar->DockedTo(), w_->dckAppWarden);
        std::vector<std::string> hints;
        for (int i = 0; i < b.bar->ControlCount(); ++i) {
            auto* button = dynamic_cast<TToolbarButton97*>(b.bar->Controls(i));
            hints.push_back(button ? button->Hint() : "-");
            if (button) {
                EXPECT_TRUE(button->ShowHint());
            }
        }
        EXPECT_EQ(hints, b.hints);
    }
    std::string title;
    GetAppTitle(title);
    EXPECT_EQ(title, "Brackwell");
    EXPECT_EQ(GetAppBitmap().size(), QSize(32, 32));
    EXPECT_FALSE(GetAppIcon().isNull());
}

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

TEST_F(WardenWindow, TipsToggleChangesTheTickAndTheGlyphTogether) {
    ASSERT_TRUE(w_->TipsOn());
    const QImage on = w_->imgTipsState->Bitmap(0).toImage();
    const QImage off = w_->imgTipsState->Bitmap(1).toImage();
    ASSERT_NE(on, off);
    w_->mnuToolsTipsClick();
    EXPECT_FALSE(w_->TipsOn());
    EXPECT_EQ(w_->btnTipsToggle->Glyph().toImage().convertToFormat(off.format()), off);
    w_->btnTipsToggle->click();
    EXPECT_TRUE(w_->TipsOn());
    EXPECT_EQ(w_->btnTipsToggle->Glyph().toImage().convertToFormat(on.format()), on);
}

TEST_F(WardenWindow, AccountViewSaysItIsNotImplemented) {
    w_->AcctViewClick();
    const std::vector<TShownDialog> shown = TDialogHook::Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Account View currently not implemented.");
    EXPECT_EQ(shown[0].type, mtInformation);
}

TEST_F(WardenWindow, HelpCommandsOpenTheHelpFileWhateverFileWasSetBefore) {
    struct Case {
        const char* what;
        std::function<void()> command;
    };
    TfrmAppWarden* w = w_;
    const std::vector<Case> cases = {
        {"contents", [w] { w->mnuHelpContentsClick(); }},
        {"keyword", [w] { w->mnuHelpKeywordClick(); }},
        {"search", [w] { w->mnuHelpSearchClick(); }},
        {"accounts panel", [w] { w->btnHelpClick(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Application->SetHelpFile("Other.HLP");
        TDialogHook::ClearShown();
        c.command();
        EXPECT_EQ(Application->HelpFile(), "Brackdoc.HLP");
        // A help file or topic that cannot be shown would raise an error box.
        EXPECT_TRUE(TDialogHook::Shown().empty()) << TDialogHook::Shown()[0].text;
    }
    // Every context the module's dialogs open has its page.
    const std::string folder = WinHelpResolve("Brackdoc.HLP");
    ASSERT_FALSE(folder.empty());
    for (int context : {300, 310, 400, 500, 600, 700})
        EXPECT_TRUE(WinHelpA(nullptr, "Brackdoc.HLP", HELP_CONTEXT, context)) << context;
}

TEST_F(WardenWindow, AttachingMovesTheWorkAreaIntoTheShellAndDetachingTakesItBack) {
    TForm shell;
    shell.resize(800, 560);
    TMainMenu menu(&shell);
    for (auto [caption, group] : {std::pair{"&File", 0}, std::pair{"&Display", 5}}) {
        auto* top = new TMenuItem(&shell);
        top->SetCaption(caption);
        top->SetGroupIndex(group);
        menu.Items()->Add(top);
    }
    auto* status = new TStatusBar(&shell);
    status->SetSimplePanel(true);
    TDock97 dock(&shell, dpTop);
    shell.show();
    AttachApp(&shell, status);
    MergeAppMenu(&menu);
    DockAppToolbars(&shell, &dock);
    Settle();
    // All three toolbars stand on the shell's dock, in their order, with the module's buttons.
    std::vector<std::string> captions;
    for (TToolbar97* bar : dock.Toolbars()) captions.push_back(bar->Caption());
    EXPECT_EQ(captions,
              (std::vector<std::string>{"BKW Views", "Snapshot Tools", "Permissions Control"}));
    EXPECT_EQ(MovedToolbars->Count(), 3);
    EXPECT_NE(w_->btnUndo->Toolbar(), w_->tbrPermsCtrl);
    EXPECT_EQ(w_->btnUndo->Toolbar()->Caption(), "Permissions Control");
    EXPECT_EQ(w_->swdAppWarden->parentWidget(), shell.Client());
    EXPECT_EQ(w_->panShell->PaneSize(), 200);
    EXPECT_EQ(w_->ShellStatusBar(), status);
    std::vector<std::string> bar;
    for (TMenuItem* item : menu.BarItems())
        bar.push_back(item->Caption() + (item->Visible() ? "" : " (hidden)"));
    EXPECT_EQ(bar, (std::vector<std::string>{"&File", "&View (hidden)", "&Snapshots", "&Tools",
                                             "&Display", "&Help"}));
    // The tree read its drives again in its new home: the same drives.
    EXPECT_TRUE(ListedDrives().count("T:"));
    EXPECT_FALSE(ListedDrives().count("P:"));
    // A chosen directory reports its item count in the shell's status bar.
    w_->treShell->GoToPath("T:\\data");
    Settle();
    EXPECT_EQ(status->SimpleText(), std::to_string(w_->treItems->Items().Count()) + " Items(s).");
    SaveScreenshot(&shell, "warden_attached");
    w_->ClearStatus();
    EXPECT_EQ(status->SimpleText(), "");

    DetachApp(&menu);
    EXPECT_EQ(w_->swdAppWarden->parentWidget(), w_->Client());
    EXPECT_EQ(MovedToolbars->Count(), 0);
    EXPECT_TRUE(dock.Toolbars().empty());
    EXPECT_EQ(w_->btnUndo->Toolbar(), w_->tbrPermsCtrl);
    bar.clear();
    for (TMenuItem* item : menu.BarItems()) bar.push_back(item->Caption());
    EXPECT_EQ(bar, (std::vector<std::string>{"&File", "&Display"}));

    // Detaching without a menu, as the window's destruction does, takes back the work area and
    // the toolbars and leaves the shell's menu bar as it is.
    AttachApp(&shell, status);
    MergeAppMenu(&menu);
    DockAppToolbars(&shell, &dock);
    Settle();
    ASSERT_EQ(dock.Toolbars().size(), 3u);
    DetachApp(nullptr);
    EXPECT_EQ(w_->swdAppWarden->parentWidget(), w_->Client());
    EXPECT_EQ(MovedToolbars->Count(), 0);
    EXPECT_TRUE(dock.Toolbars().empty());
    bar.clear();
    for (TMenuItem* item : menu.BarItems()) bar.push_back(item->Caption());
    EXPECT_EQ(bar, (std::vector<std::string>{"&File", "&View", "&Snapshots", "&Tools", "&Display",
                                             "&Help"}));
    menu.Unmerge(w_->mnuAppWarden);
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

// The menus draw a separator as the style draws its own: a bare line, with no "-" before it.
TEST_F(WardenWindow, MenuSeparatorsAreBareLines) {
    for (TMenuItem* top : {w_->mnuSnapshots, w_->mnuHelp}) {
        SCOPED_TRACE(top->Caption());
        QMenu* menu = top->SubMenu();
        ASSERT_NE(menu, nullptr);
        // The same lines as the style's own actions and separators.
        QMenu reference;
        for (QAction* action : menu->actions()) {
            if (!action->isVisible()) continue;
            if (action->isSeparator())
                reference.addSeparator();
            else
                reference.addAction(action->text());
        }
        menu->popup(QPoint(40, 40));
        reference.popup(QPoint(40, 40));
        Settle();
        const QImage shown = SaveScreenshot(menu, "warden_menu_" + top->Name());
        const QImage expected = reference.grab().toImage();
        int separators = 0;
        for (int i = 0, j = 0; i < static_cast<int>(menu->actions().size()); ++i) {
            QAction* action = menu->actions()[i];
            if (!action->isVisible()) continue;
            QAction* plain = reference.actions()[j++];
            if (!action->isSeparator()) continue;
            ++separators;
            const QRect line = menu->actionGeometry(action);
            ASSERT_EQ(line, reference.actionGeometry(plain));
            EXPECT_EQ(shown.copy(line), expected.copy(line)) << "the separator's picture";
        }
        EXPECT_EQ(separators, 1);
        menu->hide();
        reference.hide();
    }
}

// The bar between the panes shows the split cursor; the panes keep their own.
TEST_F(WardenWindow, TheSplitterBarShowsTheSplitCursor) {
    Attach();
    TSplitterWnd* splitter = w_->swdAppWarden;
    EXPECT_EQ(splitter->CursorVert(), crHSplit);
    EXPECT_EQ(splitter->CursorHorz(), crVSplit);
    // The cursor shown at a point: that of the widget under it, or of its nearest parent that
    // has one.
    auto shape_at = [&](QPoint p) {
        QWidget* widget = splitter->childAt(p);
        if (!widget) widget = splitter;
        while (widget && widget != shell_.get() && !widget->testAttribute(Qt::WA_SetCursor))
            widget = widget->parentWidget();
        return widget && widget != shell_.get() ? widget->cursor().shape() : Qt::ArrowCursor;
    };
    const QRect left = w_->panShell->geometry();
    const QRect right = w_->panInfo->geometry();
    ASSERT_LT(left.right() + 1, right.left());
    const int y = splitter->height() / 2;
    for (int x = left.right() + 1; x < right.left(); ++x)
        EXPECT_EQ(shape_at(QPoint(x, y)), Qt::SplitHCursor) << x;
    EXPECT_NE(shape_at(QPoint(left.center().x(), y)), Qt::SplitHCursor);
    EXPECT_NE(shape_at(QPoint(right.center().x(), y)), Qt::SplitHCursor);
}

TEST_F(WardenWindow, AboutShowsTheAboutLayoutModallyAndFreesIt) {
    std::string caption, info;
    bool modal = false;
    QTimer::singleShot(0, [&] {
        ASSERT_NE(frmSplash, nullptr);
        modal = frmSplash->Modal();
        caption = frmSplash->Caption();
        info = frmSplash->lblAppInfo->Caption();
        SaveScreenshot(frmSplash, "warden_about");
        QTest::mouseClick(frmSplash->btnOk, Qt::LeftButton);
    });
    w_->mnuHelpAboutClick();
    EXPECT_TRUE(modal);
    EXPECT_EQ(info, "Brackwell. Version 1.0.1");
    EXPECT_EQ(frmSplash, nullptr);
}

TEST(WardenWindowStart, WithoutTheRegisteredControlTheWindowIsNotMade) {
    TempMachine machine;
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    try {
        TfrmAppWarden window;
        ADD_FAILURE() << "made without the control";
    } catch (const EOleSysError& e) {
        EXPECT_EQ(e.ErrorCode, REGDB_E_CLASSNOTREG);
    }
    CoUninitialize();
}

// The snapshot and library commands with the program's dialogs and progress window, each answered
// the way a person would: the snapshot dialog filled in and confirmed, the progress window's OK
// pressed once the pass has ended.
class WardenSnapshots : public WardenWindow {
  protected:
    void SetUp() override {
        WardenWindow::SetUp();
        snaps_ = machine_.MapDrive('S');
        frmProgress = new TfrmProgress();
        Create(frmSnapMode);
        Create(frmSnapParas);
        Create(frmAsk);
        Create(frmLibrary);
        Create(frmGetAccounts);
        Attach();
        w_->treShell->GoToPath("T:\\data");
        Settle();
        // Presses OK of the progress window whenever a pass has ended there.
        QObject::connect(&progress_poll_, &QTimer::timeout, [this] {
            if (!frmProgress->isVisible()) return;
            progress_seen_ = true;
            if (!frmProgress->PassRunning() && frmProgress->btnOk->isVisibleTo(frmProgress)) {
                failed_ = frmProgress->lbxErrors->Items();
                QTest::mouseClick(frmProgress->btnOk, Qt::LeftButton);
            }
        });
        progress_poll_.start(10);
    }
    void TearDown() override {
        progress_poll_.stop();
        WardenWindow::TearDown();
        for (TForm** form :
             {reinterpret_cast<TForm**>(&frmSnapMode), reinterpret_cast<TForm**>(&frmSnapParas),
              reinterpret_cast<TForm**>(&frmAsk), reinterpret_cast<TForm**>(&frmLibrary),
              reinterpret_cast<TForm**>(&frmGetAccounts)}) {
            delete *form;
            *form = nullptr;
        }
        delete frmProgress;
        frmProgress = nullptr;
    }
    // As the program creates its dialogs, but owned by the test.
    template <class T>
    static void Create(T*& form) {
        form = new T();
        form->DoCreate();
    }
    // Runs answer once form shows, as the person in front of it would.
    static void WhenShown(QWidget* form, std::function<void()> answer) {
        auto* poll = new QTimer();
        QObject::connect(poll, &QTimer::timeout, [poll, form, answer] {
            if (!form->isVisible()) return;
            poll->stop();
            poll->deleteLater();
            answer();
        });
        poll->start(5);
    }
    // Answers the snapshot dialog once it shows: the location, then OK.
    void AnswerSnapMode(const std::string& location, std::function<void()> more = nullptr) {
        WhenShown(frmSnapMode, [=] {
            frmSnapMode->edtSnapLoc->SetText(location);
            // Applying, the person also says whether the location is a snapshot or a library.
            if (!frmSnapMode->IsCreate()) frmSnapMode->rgpType->SetItemIndex(sftSnapshot);
            if (more) more();
            QTest::mouseClick(frmSnapMode->btnOK, Qt::LeftButton);
        });
    }
    std::string Snap(const std::string& name) const {
        std::ifstream in(snaps_ + "/" + name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    std::string snaps_;
    QTimer progress_poll_;
    bool progress_seen_ = false;
    std::vector<std::string> failed_;
};

TEST_F(WardenSnapshots, ASnapshotCreatedAndAppliedThroughTheMenuPutsTheRightsBack) {
    // Create from the selected directory, sub-directories included.
    AnswerSnapMode("S:\\data.snp", [] { frmSnapMode->chkRecurse->SetChecked(true); });
    w_->mnuSnapshots->Items(0)->Click();  // "&Create Snapshot"
    EXPECT_TRUE(progress_seen_);
    EXPECT_TRUE(failed_.empty());
    const std::string snap = Snap("data.snp");
    EXPECT_NE(snap.find("F|\\report.txt\r\nA|" + Account("alice") + "|"), std::string::npos)
        << snap;

    // The file's entries are replaced behind the window's back; applying the snapshot in the
    // replace mode puts alice back alone.
    const std::string file = Nt("data\\report.txt");
    const std::vector<Ace> before = ReadDacl(file);
    ASSERT_EQ(WriteDacl(file, {{0, 0, 0x1F01FF, Sid("bob")}}), 0u);
    progress_seen_ = false;
    AnswerSnapMode("S:\\data.snp", [] { frmSnapMode->rgpApplyMode->SetItemIndex(0); });
    w_->mnuSnapshots->Items(1)->Click();  // "&Apply Snapshot"
    EXPECT_TRUE(progress_seen_);
    EXPECT_TRUE(failed_.empty());
    EXPECT_EQ(ReadDacl(file), before);
    // The trees were read again: the directory is still chosen and its items are listed.
    EXPECT_EQ(w_->CurrentDir(), "T:\\data");
    EXPECT_EQ(ItemLines(), (std::vector<std::string>{"T:\\data", "report.txt", "setup.exe"}));
    EXPECT_TRUE(TDialogHook::Shown().empty());
}

TEST_F(WardenSnapshots, ASnapshotWithParametersAsksForThemAndCancellingStartsNothing) {
    {
        std::ofstream out(snaps_ + "/param.snp", std::ios::binary);
        out << "I|1|$0\r\nD|\r\nA|$0|-------A|-------A\r\nE|\r\n";
    }
    const std::vector<Ace> before = ReadDacl(Nt("data"));
    bool asked = false;
    AnswerSnapMode("S:\\param.snp", [] { frmSnapMode->rgpApplyMode->SetItemIndex(1); });
    WhenShown(frmSnapParas, [&] {
        asked = true;
        QTest::mouseClick(frmSnapParas->btnCancel, Qt::LeftButton);
    });
    w_->ApplySnapshot();
    EXPECT_TRUE(asked);
    EXPECT_FALSE(progress_seen_);
    EXPECT_EQ(ReadDacl(Nt("data")), before);
}

// A bar behind the item count with nothing after it is no parameter: the apply starts at once,
// as Imprint applies it without /P, instead of asking in a dialog that has nothing to ask.
TEST_F(WardenSnapshots, AHeaderEndingInABarHasNoParametersAndAppliesAtOnce) {
    { std::ofstream(snaps_ + "/bar.snp", std::ios::binary) << "I|1|\r\nD|\r\nE|\r\n"; }
    bool asked = false;
    QTimer poll;  // the dialog is not expected: a poll of this test's own, gone with it
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!frmSnapParas->isVisible()) return;
        asked = true;
        QTest::mouseClick(frmSnapParas->btnCancel, Qt::LeftButton);
    });
    poll.start(5);
    AnswerSnapMode("S:\\bar.snp", [] { frmSnapMode->rgpApplyMode->SetItemIndex(1); });
    w_->mnuSnapshots->Items(1)->Click();  // "&Apply Snapshot"
    EXPECT_FALSE(asked);
    EXPECT_TRUE(progress_seen_);
    EXPECT_TRUE(failed_.empty());
    EXPECT_TRUE(TDialogHook::Shown().empty());
}

// Adding parameters asks for the snapshot first and opens the parameters dialog in its add mode
// on the file picked; a cancelled open dialog opens nothing.
TEST_F(WardenSnapshots, AddingParametersOpensTheParametersDialogOnThePickedSnapshot) {
    { std::ofstream(snaps_ + "/data.snp", std::ios::binary) << "I|1\r\nD|\r\nE|\r\n"; }
    for (const bool pick : {true, false}) {
        SCOPED_TRACE(pick ? "picked" : "cancelled");
        bool asked = false;
        QTimer poll(frmSnapParas);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!frmSnapParas->isVisible()) return;
            asked = true;
            QTest::mouseClick(frmSnapParas->btnCancel, Qt::LeftButton);
        });
        poll.start(5);
        TDialogHook::ClearShown();
        TDialogHook::PushFileName(pick ? "S:\\data.snp" : "");
        w_->btnSnapPara->click();
        poll.stop();
        const std::vector<TShownDialog> shown = TDialogHook::Shown();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown[0].caption, "Open Snapshot ");
        EXPECT_EQ(shown[0].filter, "Snapshot Files (*.snp)|*.snp");
        EXPECT_EQ(asked, pick);
    }
}

TEST_F(WardenSnapshots, CreatingALibraryKeepsTheTypedDescriptionEvenWhenTheQuestionIsCancelled) {
    TDialogHook::PushFileName("S:\\staff");
    bool library_shown = false;
    WhenShown(frmAsk, [&] {
        EXPECT_EQ(frmAsk->Caption(), "Setting User Details");
        frmAsk->edtQuestion->SetText("Staff rights");
        QTest::mouseClick(frmAsk->CancelBtn, Qt::LeftButton);
    });
    WhenShown(frmLibrary, [&] {
        library_shown = true;
        frmLibrary->Close();
    });
    w_->btnLibraryCreateClick();
    EXPECT_TRUE(library_shown);
    EXPECT_EQ(Snap("staff.slb"), "I|0|Staff rights\r\n");
    const std::vector<TShownDialog> shown = TDialogHook::Shown();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[0].caption, "Open Snapshot Library");
    EXPECT_EQ(shown[0].filter, "Snapshot Libraries (*.slb)|*.slb");

    // Opening a library after a snapshot was picked in the open dialog starts without a name;
    // a file that is no library is refused with the message.
    w_->dlgOpen->SetFileName("S:\\data.snp");
    { std::ofstream(snaps_ + "/broken.slb", std::ios::binary) << "not a library\r\n"; }
    TDialogHook::ClearShown();
    TDialogHook::PushFileName("S:\\broken.slb");
    w_->btnLibraryOpenClick();
    const std::vector<TShownDialog> opened = TDialogHook::Shown();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].file_name, "");
    EXPECT_EQ(opened[1].text, "Could not open Library.");
    EXPECT_EQ(opened[1].type, mtError);
}

// A library that cannot be written is reported with the program's own message, and no library
// window opens.
TEST_F(WardenSnapshots, ALibraryThatCannotBeCreatedSaysSo) {
    bool library_shown = false;
    QTimer poll;  // the window is not expected: a poll of this test's own, gone with it
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!frmLibrary->isVisible()) return;
        library_shown = true;
        frmLibrary->Close();
    });
    poll.start(5);
    struct Case {
        const char* what;
        std::string file;
        std::string description;
        std::string message;
    };
    const Case cases[] = {
        {"a folder that does not exist", "S:\\none\\staff.slb", "Staff",
         "Could not create Library."},
        {"a description the library cannot hold", "S:\\staff.slb", "Staff|rights",
         "Could not create Library. The library description cannot hold \"|\", a carriage "
         "return or the character 0x1A."},
    };
    for (const Case& c : cases) {
        TDialogHook::ClearShown();
        TDialogHook::PushFileName(c.file);
        WhenShown(frmAsk, [&] {
            frmAsk->edtQuestion->SetText(c.description);
            QTest::mouseClick(frmAsk->OKBtn, Qt::LeftButton);
        });
        w_->btnLibraryCreate->click();
        std::vector<std::string> texts;
        for (const TShownDialog& d : TDialogHook::Shown())
            if (!d.text.empty()) texts.push_back(d.text);
        EXPECT_EQ(texts, (std::vector<std::string>{c.message})) << c.what;
        EXPECT_EQ(TDialogHook::Shown().back().type, mtError) << c.what;
    }
    EXPECT_FALSE(library_shown);
    EXPECT_EQ(Snap("staff.slb"), "");
}

TEST_F(WardenSnapshots, TheAddModeAddsTheChosenAccountToEachClickedItem) {
    // The picker: bob of the local computer, with Read, then OK.
    std::string picked;
    WhenShown(frmGetAccounts, [&] {
        frmGetAccounts->chkUsers->SetChecked(true);
        TListBoxTabs* names = frmGetAccounts->lbxNameList;
        for (int i = 0; i < names->Count(); ++i)
            if (names->Item(i).rfind("bob", 0) == 0) names->SetSelected(i, true);
        frmGetAccounts->btnAddClick();
        ASSERT_EQ(frmGetAccounts->lvwSelectList->Items().Count(), 1);
        picked = frmGetAccounts->lvwSelectList->Items().Item(0)->Caption();
        frmGetAccounts->chkRead->SetChecked(true);
        QTest::mouseClick(frmGetAccounts->btnOk, Qt::LeftButton);
    });
    w_->btnAddPerm->click();
    EXPECT_EQ(picked, "bob");
    ASSERT_TRUE(w_->PermsApply.ModeActive());
    EXPECT_TRUE(w_->lbxNames->isVisibleTo(w_->pnlApplyMode));
    EXPECT_FALSE(w_->stgPerms->isVisibleTo(w_->pnlApplyMode));
    EXPECT_EQ(w_->lblNames->Caption(), "Accounts being Added:");
    EXPECT_FALSE(w_->imgMode->Icon().isNull()) << "the Plus icon travels with the module";
    EXPECT_EQ(ControlCursor(w_->treItems), 1);
    EXPECT_EQ(CursorToQCursor(1).shape(), Qt::BitmapCursor) << "the Adding cursor is registered";
    ASSERT_EQ(w_->lbxNames->Count(), 1);
    SaveScreenshot(shell_.get(), "warden_add_mode");

    // A click on a file's text applies the mode to the file.
    const std::string file = Nt("data\\setup.exe");
    const std::size_t before = ReadDacl(file).size();
    QTest::mouseClick(w_->treItems->viewport(), Qt::LeftButton, {},
                      ItemNode("setup.exe")->DisplayRect(true).center());
    EXPECT_EQ(status_->SimpleText(), "1 account permission(s) added/amended to T:\\data\\setup.exe")
        << (TDialogHook::Shown().empty() ? "" : TDialogHook::Shown()[0].text);
    const std::vector<Ace> after = ReadDacl(file);
    ASSERT_EQ(after.size(), before + 1);
    bool has_bob = false;
    for (const Ace& ace : after) has_bob = has_bob || ace.sid == Sid("bob");
    EXPECT_TRUE(has_bob);
    EXPECT_TRUE(TDialogHook::Shown().empty()) << TDialogHook::Shown()[0].text;

    // Ending the mode brings the grid back.
    QTest::mouseClick(w_->btnEndMode, Qt::LeftButton);
    EXPECT_FALSE(w_->PermsApply.ModeActive());
    EXPECT_TRUE(w_->stgPerms->isVisibleTo(w_->pnlApplyMode));
    EXPECT_EQ(status_->SimpleText(), "");
}

// The accounts mode's panel shows its label "Permissions :" whole beside its edit.
TEST_F(WardenSnapshots, TheModePanelShowsItsPermissionsLabelWhole) {
    WhenShown(frmGetAccounts, [&] {
        frmGetAccounts->chkUsers->SetChecked(true);
        TListBoxTabs* names = frmGetAccounts->lbxNameList;
        for (int i = 0; i < names->Count(); ++i)
            if (names->Item(i).rfind("bob", 0) == 0) names->SetSelected(i, true);
        frmGetAccounts->btnAddClick();
        frmGetAccounts->chkRead->SetChecked(true);
        QTest::mouseClick(frmGetAccounts->btnOk, Qt::LeftButton);
    });
    w_->btnAddPerm->click();
    ASSERT_TRUE(w_->PermsApply.ModeActive());
    Settle();
    ASSERT_TRUE(w_->lblPerms->isVisible());
    ASSERT_TRUE(w_->edtPerms->isVisible());
    SaveScreenshot(w_->pnlModeButtons, "warden_mode_buttons");
    // Where the label's text ends on the panel, and where the edit begins.
    const QRect text = w_->lblPerms->contentsRect();
    const int text_end = w_->lblPerms->x() + text.left() +
                         w_->lblPerms->fontMetrics().horizontalAdvance(w_->lblPerms->text());
    EXPECT_LE(w_->lblPerms->geometry().right() + 1, w_->edtPerms->x());
    EXPECT_LT(text_end, w_->edtPerms->x()) << "the edit covers the label's text";
    EXPECT_LE(w_->edtPerms->geometry().right(), w_->pnlModeButtons->width());
    EXPECT_GE(w_->edtPerms->width(), w_->fontMetrics().horizontalAdvance("RWXDPO") + 8)
        << "the edit still shows a whole permission string";
    QTest::mouseClick(w_->btnEndMode, Qt::LeftButton);
}

TEST_F(WardenSnapshots, TheOneShotAddPutsTheChosenAccountOnTheSelectedItemOnly) {
    WhenShown(frmGetAccounts, [&] {
        frmGetAccounts->chkUsers->SetChecked(true);
        TListBoxTabs* names = frmGetAccounts->lbxNameList;
        for (int i = 0; i < names->Count(); ++i)
            if (names->Item(i).rfind("carol", 0) == 0) names->SetSelected(i, true);
        frmGetAccounts->btnAddClick();
        frmGetAccounts->chkRead->SetChecked(true);
        QTest::mouseClick(frmGetAccounts->btnOk, Qt::LeftButton);
    });
    // The user clicks the file's line, then picks "Add Accounts" of its popup.
    QTest::mouseClick(w_->treItems->viewport(), Qt::LeftButton, {},
                      ItemNode("report.txt")->DisplayRect(true).center());
    const std::size_t others = ReadDacl(Nt("data\\setup.exe")).size();
    w_->popItems->Items()->Items(0)->Click();
    bool has_carol = false;
    for (const Ace& ace : ReadDacl(Nt("data\\report.txt")))
        has_carol = has_carol || ace.sid == Sid("carol");
    EXPECT_TRUE(has_carol);
    EXPECT_EQ(ReadDacl(Nt("data\\setup.exe")).size(), others);
    EXPECT_EQ(status_->SimpleText(),
              "1 account permission(s) added/amended to T:\\data\\report.txt");
    EXPECT_FALSE(w_->PermsApply.ModeActive());
    EXPECT_EQ(w_->lbxNames->Count(), 0);
    EXPECT_TRUE(w_->stgPerms->isVisibleTo(w_->pnlApplyMode)) << "no mode panel for a one-shot";
    EXPECT_TRUE(TDialogHook::Shown().empty()) << TDialogHook::Shown()[0].text;

    // While a mode runs, the one-shot commands refuse with the message.
    w_->PermsApply.SetModeFlags(true, false);
    TDialogHook::ClearShown();
    w_->mnuPopAddClick();
    ASSERT_EQ(TDialogHook::Shown().size(), 1u);
    EXPECT_EQ(TDialogHook::Shown()[0].text, "Already in accounts adjust mode.");
    w_->PermsApply.SetModeFlags(false, false);
}

// Deleting shows no permission boxes, so what some earlier use left in them (here: nothing
// ticked) must not turn the user's OK into a cancel; Cancel still starts nothing.
TEST_F(WardenSnapshots, DeletingAccountsStartsOnOkWhateverTheHiddenPermissionBoxesHold) {
    const struct {
        bool ok;
        bool mode_runs;
    } cases[] = {{true, true}, {false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ok ? "OK" : "Cancel");
        WhenShown(frmGetAccounts, [&] {
            for (TCheckBox* box :
                 {frmGetAccounts->chkRead, frmGetAccounts->chkWrite, frmGetAccounts->chkExecute,
                  frmGetAccounts->chkDelete, frmGetAccounts->chkChange,
                  frmGetAccounts->chkTakeOwner, frmGetAccounts->chkAll, frmGetAccounts->chkNone})
                box->SetChecked(false);
            frmGetAccounts->chkUsers->SetChecked(true);
            TListBoxTabs* names = frmGetAccounts->lbxNameList;
            for (int i = 0; i < names->Count(); ++i)
                if (names->Item(i).rfind("alice", 0) == 0) names->SetSelected(i, true);
            frmGetAccounts->btnAddClick();
            QTest::mouseClick(c.ok ? frmGetAccounts->btnOk : frmGetAccounts->btnCancel,
                              Qt::LeftButton);
        });
        w_->btnDelPerm->click();
        EXPECT_EQ(frmGetAccounts->iRights(), 0);
        ASSERT_EQ(w_->PermsApply.ModeActive(), c.mode_runs);
        if (!c.mode_runs) continue;
        EXPECT_FALSE(w_->PermsApply.ModeAdd());
        ASSERT_EQ(w_->lbxNames->Count(), 1);
        // A click on the file's text deletes alice's entry from it.
        QTest::mouseClick(w_->treItems->viewport(), Qt::LeftButton, {},
                          ItemNode("report.txt")->DisplayRect(true).center());
        EXPECT_TRUE(ReadDacl(Nt("data\\report.txt")).empty());
        EXPECT_EQ(status_->SimpleText(),
                  "1 account permission(s) deleted from T:\\data\\report.txt");
        QTest::mouseClick(w_->btnEndMode, Qt::LeftButton);
    }
}

// The accounts of items as an administrator changes them: the picker answered as a person would,
// the item tree driven by clicks, keys and its popup menu, every stored descriptor decoded before
// and after, and every message box recorded. T:\data holds a file and a folder with alice and
// bob, and a folder named like this computer holding a file alice, as home folders are: the
// account line PC\alice names that file when it is read as a path below T:\data.
class WardenAccounts : public WardenSnapshots {
  protected:
    void SetUp() override {
        WardenSnapshots::SetUp();
        MakeDir("data/sub");
        MakeDir("data/" + pc_);
        MakeFile("data/" + pc_ + "/alice", "x");
        ASSERT_EQ(WriteDacl(Nt("data\\" + pc_ + "\\alice"), {{0, 0, 0x1200A9, Sid("carol")}}), 0u);
        ASSERT_EQ(WriteDacl(Nt("data\\report.txt"),
                            {{0, 0, 0x1200A9, Sid("alice")}, {0, 0, kFullControl, Sid("bob")}}),
                  0u);
        ASSERT_EQ(WriteDacl(Nt("data\\setup.exe"), {{0, 0, 0x1200A9, Sid("bob")}}), 0u);
        ASSERT_EQ(WriteDacl(Nt("data\\sub"),
                            {{0, 3, 0x1200A9, Sid("alice")}, {0, 3, kFullControl, Sid("bob")}}),
                  0u);
        Refill();
    }
    // The user picks the directory again, so the item tree shows what is stored now.
    void Refill() {
        w_->treShell->GoToPath("T:\\");
        w_->treShell->GoToPath("T:\\data");
        Settle();
        TDialogHook::ClearShown();
    }

    // Answers the account picker once it shows: these users, Read when adding, then OK.
    void PickOnShow(std::vector<std::string> users) {
        WhenShown(frmGetAccounts, [users] {
            frmGetAccounts->chkUsers->SetChecked(true);
            TListBoxTabs* names = frmGetAccounts->lbxNameList;
            for (const std::string& user : users)
                for (int i = 0; i < names->Count(); ++i)
                    if (names->Item(i).rfind(user + "\t", 0) == 0 || names->Item(i) == user)
                        names->SetSelected(i, true);
            if (!users.empty()) frmGetAccounts->btnAddClick();
            if (frmGetAccounts->AddMode) frmGetAccounts->chkRead->SetChecked(true);
            QTest::mouseClick(frmGetAccounts->btnOk, Qt::LeftButton);
        });
    }
    // Starts the add (Add Permission) or delete (Delete Permission) mode with these users.
    void StartMode(bool add, std::vector<std::string> users) {
        PickOnShow(std::move(users));
        (add ? w_->btnAddPerm : w_->btnDelPerm)->click();
        ASSERT_TRUE(w_->PermsApply.ModeActive());
    }

    // The line of the item tree with this text below parent (any line when parent is null).
    TTreeNode* Line(const std::string& text, TTreeNode* parent = nullptr) const {
        for (TTreeNode* n = parent ? parent->GetFirstChild() : w_->treItems->Items().GetFirstNode();
             n; n = parent ? n->GetNextSibling() : n->GetNext())
            if (n->Text() == text) return n;
        return nullptr;
    }
    // The account line under a file, or under one of a directory's two headers.
    TTreeNode* AccountLine(const std::string& item, const std::string& user,
                           const std::string& header = "") const {
        TTreeNode* parent = Line(item);
        if (parent && !header.empty()) parent = Line(header, parent);
        return parent ? Line(Account(user), parent) : nullptr;
    }
    void ClickText(TTreeNode* node, Qt::MouseButton button = Qt::LeftButton) {
        ASSERT_NE(node, nullptr);
        QTest::mouseClick(w_->treItems->viewport(), button, {}, node->DisplayRect(true).center());
        Settle();
    }
    void ClickExpandButton(TTreeNode* node) {
        ASSERT_NE(node, nullptr);
        const QRect line = node->DisplayRect(false);
        QTest::mouseClick(w_->treItems->viewport(), Qt::LeftButton, {},
                          QPoint(line.left() - w_->treItems->indentation() / 2, line.center().y()));
        Settle();
    }
    void Key(Qt::Key key) {
        QTest::keyClick(w_->treItems, key);
        Settle();
    }
    // The user right-clicks the line and picks the command of the item tree's popup menu.
    void Popup(TTreeNode* node, const std::string& caption) {
        ASSERT_NE(node, nullptr);
        QWidget* viewport = w_->treItems->viewport();
        const QPoint at = node->DisplayRect(true).center();
        QTest::mouseClick(viewport, Qt::RightButton, {}, at);
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &request);
        QMenu* menu = w_->popItems->Menu();
        ASSERT_TRUE(menu->isVisible());
        for (QAction* action : menu->actions()) {
            if (action->text().toStdString() != caption) continue;
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            Settle();
            return;
        }
        FAIL() << "no command " << caption;
    }

    // The lines below an item, depth first, two blanks deeper per level.
    std::vector<std::string> LinesUnder(const std::string& item) const {
        std::vector<std::string> lines;
        std::function<void(TTreeNode*, const std::string&)> walk = [&](TTreeNode* n,
                                                                       const std::string& indent) {
            for (TTreeNode* c = n->GetFirstChild(); c; c = c->GetNextSibling()) {
                lines.push_back(indent + c->Text());
                walk(c, indent + "  ");
            }
        };
        if (TTreeNode* n = Line(item)) walk(n, "");
        return lines;
    }
    // What an expanded file or directory shows for these users, in the tree's order.
    std::vector<std::string> AccountLines(bool dir, const std::vector<std::string>& users) const {
        std::vector<std::string> lines;
        for (const char* header : {"Directory Access", "File Access"}) {
            if (dir) lines.push_back(header);
            for (const std::string& user : users)
                lines.push_back((dir ? "  " : "") + Account(user));
            if (!dir) break;
        }
        return lines;
    }
    // The stored ACEs without those of one user.
    std::vector<Ace> Without(std::vector<Ace> aces, const std::string& user) const {
        std::erase_if(aces, [&](const Ace& ace) { return ace.sid == Sid(user); });
        return aces;
    }
    // The stored ACEs in a fixed order: a file's write may move an allowing ACE to the end of the
    // list, and the order of allowing ACEs means nothing.
    static std::vector<Ace> AsSet(std::vector<Ace> aces) {
        std::sort(aces.begin(), aces.end(), [](const Ace& a, const Ace& b) {
            return std::tie(a.sid, a.type, a.flags, a.mask) <
                   std::tie(b.sid, b.type, b.flags, b.mask);
        });
        return aces;
    }
    bool Has(const std::vector<Ace>& aces, const std::string& user) const {
        return Without(aces, user).size() != aces.size();
    }
    std::string Boxes() const {
        std::string texts;
        for (const TShownDialog& box : TDialogHook::Shown()) texts += "[" + box.text + "] ";
        return texts;
    }
};

// After an accounts mode has ended, its accounts are still in the names list; a one-shot Add
// Accounts applies the accounts chosen in the picker now and nothing else, and an OK with no
// account chosen applies nothing.
TEST_F(WardenAccounts, TheOneShotAddAppliesOnlyTheAccountsChosenNow) {
    const struct {
        const char* what;
        bool earlier_add;
        std::vector<std::string> earlier;
        std::vector<std::string> now;
    } cases[] = {
        {"after an add mode", true, {"alice", "carol"}, {"carol"}},
        {"after a delete mode", false, {"alice"}, {"carol"}},
        {"none chosen", true, {"alice", "carol"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(WriteDacl(Nt("data\\setup.exe"), {{0, 0, 0x1200A9, Sid("bob")}}), 0u);
        Refill();
        // The earlier mode, applied to the folder's file and ended.
        StartMode(c.earlier_add, c.earlier);
        ClickText(Line("report.txt"));
        QTest::mouseClick(w_->btnEndMode, Qt::LeftButton);
        ASSERT_FALSE(w_->PermsApply.ModeActive());
        const std::vector<Ace> before = ReadDacl(Nt("data\\setup.exe"));
        TDialogHook::ClearShown();
        status_->SetSimpleText("");

        ClickText(Line("setup.exe"));
        PickOnShow(c.now);
        Popup(Line("setup.exe"), "&Add Accounts");
        const std::vector<Ace> after = ReadDacl(Nt("data\\setup.exe"));
        EXPECT_EQ(AsSet(Without(after, "carol")), AsSet(before))
            << "no account of the earlier mode is added";
        EXPECT_EQ(Has(after, "carol"), !c.now.empty());
        EXPECT_FALSE(Has(after, "alice"));
        EXPECT_EQ(
            status_->SimpleText(),
            c.now.empty() ? "" : "1 account permission(s) added/amended to T:\\data\\setup.exe");
        EXPECT_TRUE(TDialogHook::Shown().empty()) << Boxes();
        EXPECT_FALSE(w_->PermsApply.ModeActive());
        EXPECT_EQ(w_->lbxNames->Count(), 0);
    }
}

// Every way of changing the accounts of an expanded item reads its accounts anew and shows them
// again, and only the item is read: its account lines are never loaded as objects, so no false
// "does not support security" box, no rows of the home folder's file PC\alice below an account,
// and nothing written anywhere but on the item.
TEST_F(WardenAccounts, ChangingAnExpandedItemReadsOnlyTheItemsOwnAccounts) {
    enum How { kModeClick, kDeleteKey, kPopupDelete, kPopupAdd };
    const char* const names[] = {"the delete mode's click", "the Delete key", "Delete Account",
                                 "Add Accounts"};
    const std::string home = Nt("data\\" + pc_ + "\\alice");
    for (const bool dir : {false, true}) {
        for (const How how : {kModeClick, kDeleteKey, kPopupDelete, kPopupAdd}) {
            const std::string item = dir ? "sub" : "report.txt";
            SCOPED_TRACE(item + ", " + names[how]);
            ASSERT_EQ(WriteDacl(Nt("data\\report.txt"),
                                {{0, 0, 0x1200A9, Sid("alice")}, {0, 0, kFullControl, Sid("bob")}}),
                      0u);
            ASSERT_EQ(WriteDacl(Nt("data\\sub"),
                                {{0, 3, 0x1200A9, Sid("alice")}, {0, 3, kFullControl, Sid("bob")}}),
                      0u);
            Refill();
            const std::vector<Ace> before = ReadDacl(Nt("data\\" + item));
            const std::vector<Ace> home_before = ReadDacl(home);
            // The user opens the item, and a directory's two headers.
            ClickExpandButton(Line(item));
            if (dir) {
                ClickExpandButton(Line("Directory Access", Line(item)));
                ClickExpandButton(Line("File Access", Line(item)));
            }
            ASSERT_EQ(LinesUnder(item), AccountLines(dir, {"alice", "bob"}));
            TTreeNode* bob = AccountLine(item, "bob", dir ? "Directory Access" : "");
            ASSERT_NE(bob, nullptr);
            std::string status;
            switch (how) {
                case kModeClick:
                    StartMode(false, {"bob"});
                    ClickText(Line(item));
                    status = status_->SimpleText();  // ending the mode clears it
                    QTest::mouseClick(w_->btnEndMode, Qt::LeftButton);
                    break;
                case kDeleteKey:
                    ClickText(bob);
                    Key(Qt::Key_Delete);
                    break;
                case kPopupDelete:
                    Popup(bob, "&Delete Account");
                    break;
                case kPopupAdd:
                    PickOnShow({"carol"});
                    Popup(Line(item), "&Add Accounts");
                    break;
            }
            if (how != kModeClick) status = status_->SimpleText();
            const std::vector<Ace> after = ReadDacl(Nt("data\\" + item));
            if (how == kPopupAdd) {
                EXPECT_EQ(AsSet(Without(after, "carol")), AsSet(before));
                EXPECT_TRUE(Has(after, "carol"));
                EXPECT_EQ(LinesUnder(item), AccountLines(dir, {"alice", "bob", "carol"}));
            } else {
                EXPECT_EQ(AsSet(after), AsSet(Without(before, "bob")));
                EXPECT_EQ(LinesUnder(item), AccountLines(dir, {"alice"}));
            }
            EXPECT_TRUE(Line(item)->Expanded()) << "the item shows its accounts again";
            if (dir && how == kPopupAdd) SaveScreenshot(shell_.get(), "warden_accounts_added");
            EXPECT_EQ(ReadDacl(home), home_before);
            EXPECT_TRUE(TDialogHook::Shown().empty()) << Boxes();
            EXPECT_EQ(status,
                      std::string(how == kPopupAdd ? "1 account permission(s) added/amended to "
                                                   : "1 account permission(s) deleted from ") +
                          "T:\\data\\" + item);
        }
    }
}

// The home folder's file carries an entry of the account it is named after: read as a path, each
// account line would hold itself again, level after level.
TEST_F(WardenAccounts, AnAccountNamedLikeAFileThatHoldsItIsNotReadLevelAfterLevel) {
    const std::string home = Nt("data\\" + pc_ + "\\alice");
    ASSERT_EQ(WriteDacl(home, {{0, 0, 0x1200A9, Sid("alice")}}), 0u);
    ClickExpandButton(Line("report.txt"));
    ClickText(AccountLine("report.txt", "bob"));
    Key(Qt::Key_Delete);
    EXPECT_EQ(ReadDacl(Nt("data\\report.txt")), (std::vector<Ace>{{0, 0, 0x1200A9, Sid("alice")}}));
    EXPECT_EQ(LinesUnder("report.txt"), AccountLines(false, {"alice"}));
    EXPECT_EQ(ReadDacl(home), (std::vector<Ace>{{0, 0, 0x1200A9, Sid("alice")}}));
    EXPECT_TRUE(TDialogHook::Shown().empty()) << Boxes();
}

// Undo writes back exactly what the last Set or Unset whose writes all succeeded changed, on the
// object and account it changed, whatever the grid's rows show by then; when the accounts it
// changed have been read anew it is no longer offered.
TEST_F(WardenAccounts, UndoUndoesExactlyTheLastWrittenSetOrUnset) {
    // v.txt lies on a file system that keeps no descriptors: a set on it fails. Many files below
    // report.txt let the tree scroll.
    ASSERT_EQ(::symlink("/proc/version", Linux("data/v.txt").c_str()), 0);
    for (int i = 0; i < 40; ++i) MakeFile("data/w" + std::to_string(100 + i) + ".txt", "x");
    const std::string report = Nt("data\\report.txt");
    const std::string setup = Nt("data\\setup.exe");
    TfrmAppWarden* w = w_;
    const struct {
        const char* what;
        std::function<void()> between;
        bool undo_stays;
    } cases[] = {
        {"the set's lines collapsed and others expanded",
         [&] {
             ClickExpandButton(Line("report.txt"));
             ClickExpandButton(Line("setup.exe"));
         },
         true},
        {"the tree scrolled",
         [&] {
             QWidget* viewport = w->treItems->viewport();
             const QPoint at = viewport->rect().center();
             QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -240),
                               Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(viewport, &wheel);
             Settle();
             ASSERT_NE(w->treItems->TopItem(), w->treItems->Items().GetFirstNode());
             ASSERT_LT(RowOf(Account("alice")), 0) << "the set's row went off the page";
         },
         true},
        {"a later set failed",
         [&] {
             ClickExpandButton(Line("v.txt"));
             TTreeNode* v = nullptr;
             for (TTreeNode* n = Line("v.txt")->GetFirstChild(); n; n = n->GetNextSibling()) v = n;
             ASSERT_NE(v, nullptr);
             ClickText(v);  // None Specified of its row
             TDialogHook::PushAnswer(mrYes);
             const int row = RowOf(v->Text());
             w->stgPerms->SetSelection(TGridRect{3, row, 3, row});
             w->btnSet->click();
             ASSERT_EQ(TDialogHook::Shown().size(), 1u) << "the failed write is reported";
             TDialogHook::ClearShown();
         },
         true},
        {"the set's file changed by Delete",
         [&] {
             ClickText(AccountLine("report.txt", "bob"));
             Key(Qt::Key_Delete);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(
            WriteDacl(report, {{0, 0, 0x1200A9, Sid("alice")}, {0, 0, kFullControl, Sid("bob")}}),
            0u);
        Refill();
        const std::vector<Ace> report_before = ReadDacl(report);
        const std::vector<Ace> setup_before = ReadDacl(setup);
        ClickExpandButton(Line("report.txt"));
        const int row = RowOf(Account("alice"));
        ASSERT_GT(row, 0);
        // Write (column 3) for alice: selected as the user drags over the cell, then Set.
        w_->stgPerms->SetSelection(TGridRect{3, row, 3, row});
        w_->btnSet->click();
        const std::vector<Ace> report_set = ReadDacl(report);
        ASSERT_NE(report_set, report_before);
        ASSERT_TRUE(w_->btnUndo->isEnabled());

        c.between();
        const std::vector<Ace> report_between = ReadDacl(report);
        EXPECT_EQ(w_->btnUndo->isEnabled(), c.undo_stays);
        if (c.undo_stays) {
            w_->btnUndo->click();
            EXPECT_EQ(AsSet(ReadDacl(report)), AsSet(report_before)) << "the set is undone";
            EXPECT_FALSE(w_->btnUndo->isEnabled());
            // The window shows the rights as they are stored again.
            Refill();
            ClickExpandButton(Line("report.txt"));
            EXPECT_EQ(Row(RowOf(Account("alice"))).second, " X X    ");
        } else {
            EXPECT_EQ(AsSet(ReadDacl(report)), AsSet(Without(report_set, "bob")));
            w_->btnUndo->click();  // disabled: nothing happens
            EXPECT_EQ(ReadDacl(report), report_between);
        }
        EXPECT_EQ(ReadDacl(setup), setup_before) << "no other object is written";
        EXPECT_TRUE(TDialogHook::Shown().empty()) << Boxes();
    }
}

// An Undo whose write fails says so, keeps showing what is stored, and can be tried again.
TEST_F(WardenAccounts, AFailedUndoIsReportedAndNotShownAsWritten) {
    const std::string report = Nt("data\\report.txt");
    ASSERT_EQ(WriteDacl(Nt("data"), {{0, 3, 0x1200A9, Sid("alice")}}), 0u);
    ClickExpandButton(Line("report.txt"));
    const std::vector<Ace> before = ReadDacl(report);
    const int row = RowOf(Account("alice"));
    ASSERT_GT(row, 0);
    w_->stgPerms->SetSelection(TGridRect{3, row, 3, row});
    w_->btnSet->click();
    const std::string set_marks = Row(row).second;
    ASSERT_EQ(set_marks, " XXX    ");
    ASSERT_TRUE(w_->btnUndo->isEnabled());

    // The file is moved aside and its name now leads to a file system that keeps no
    // descriptors, where it shows the folder's alice.
    ASSERT_EQ(::rename(Linux("data/report.txt").c_str(), Linux("data/report.keep").c_str()), 0);
    ASSERT_EQ(::symlink("/proc/version", Linux("data/report.txt").c_str()), 0);
    TDialogHook::PushAnswer(mrNo);
    w_->btnUndo->click();
    const std::vector<TShownDialog> shown = TDialogHook::Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].type, mtError);
    EXPECT_EQ(shown[0].buttons, (TMsgDlgButtons{mbYes, mbNo}));
    EXPECT_EQ(shown[0].text, "Unable to set rights on object :-\n\rT:\\data\\report.txt - " +
                                 Account("alice") + "\n\rContinue with next file ?");
    EXPECT_EQ(Row(RowOf(Account("alice"))).second, set_marks) << "shown as stored, not undone";
    EXPECT_TRUE(w_->btnUndo->isEnabled());

    // Back in place, the same Undo goes through.
    ASSERT_EQ(::unlink(Linux("data/report.txt").c_str()), 0);
    ASSERT_EQ(::rename(Linux("data/report.keep").c_str(), Linux("data/report.txt").c_str()), 0);
    TDialogHook::ClearShown();
    w_->btnUndo->click();
    EXPECT_EQ(AsSet(ReadDacl(report)), AsSet(before));
    EXPECT_EQ(Row(RowOf(Account("alice"))).second, " X X    ");
    EXPECT_FALSE(w_->btnUndo->isEnabled());
    EXPECT_TRUE(TDialogHook::Shown().empty()) << Boxes();
}

// An item opened with the keyboard: the next Delete key or Delete Account acts at once.
TEST_F(WardenAccounts, AfterAKeyboardExpandTheNextDeleteOrClickActs) {
    enum How { kDeleteKey, kPopupDelete, kModeClick };
    const char* const names[] = {"the Delete key", "Delete Account", "the delete mode's click"};
    for (const How how : {kDeleteKey, kPopupDelete, kModeClick}) {
        SCOPED_TRACE(names[how]);
        ASSERT_EQ(WriteDacl(Nt("data\\report.txt"),
                            {{0, 0, 0x1200A9, Sid("alice")}, {0, 0, kFullControl, Sid("bob")}}),
                  0u);
        Refill();
        ClickText(Line("report.txt"));
        if (how == kModeClick) StartMode(false, {"alice"});
        Key(Qt::Key_Right);  // opens the file
        ASSERT_TRUE(Line("report.txt")->Expanded());
        std::string status;
        switch (how) {
            case kDeleteKey:
                Key(Qt::Key_Down);  // onto its first account
                ASSERT_EQ(w_->treItems->Selected(), AccountLine("report.txt", "alice"));
                Key(Qt::Key_Delete);
                break;
            case kPopupDelete:
                Key(Qt::Key_Down);
                Popup(AccountLine("report.txt", "alice"), "&Delete Account");
                break;
            case kModeClick:
                ClickText(Line("report.txt"));
                status = status_->SimpleText();
                QTest::mouseClick(w_->btnEndMode, Qt::LeftButton);
                break;
        }
        if (how != kModeClick) status = status_->SimpleText();
        EXPECT_EQ(ReadDacl(Nt("data\\report.txt")),
                  (std::vector<Ace>{{0, 0, kFullControl, Sid("bob")}}));
        EXPECT_EQ(status, "1 account permission(s) deleted from T:\\data\\report.txt");
        EXPECT_EQ(LinesUnder("report.txt"), AccountLines(false, {"bob"}));
        EXPECT_TRUE(TDialogHook::Shown().empty()) << Boxes();
    }
}

// Delete and Add on an account under "Directory Access" or "File Access", or on a header, act on
// the directory the lines belong to; on a line that names no object they say why not.
TEST_F(WardenAccounts, DeleteOrAddOnADirectorysLinesActOnTheDirectory) {
    enum How { kDeleteKey, kPopupDelete, kPopupAdd };
    const struct {
        How how;
        const char* header;
        bool on_header;
    } cases[] = {
        {kDeleteKey, "Directory Access", false},
        {kPopupDelete, "File Access", false},
        {kPopupAdd, "Directory Access", false},
        {kPopupAdd, "File Access", true},
    };
    const std::string sub = Nt("data\\sub");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.header) + (c.on_header ? "" : ", bob") + " " +
                     std::to_string(c.how));
        ASSERT_EQ(
            WriteDacl(sub, {{0, 3, 0x1200A9, Sid("alice")}, {0, 3, kFullControl, Sid("bob")}}), 0u);
        Refill();
        const std::vector<Ace> before = ReadDacl(sub);
        ClickExpandButton(Line("sub"));
        ClickExpandButton(Line(c.header, Line("sub")));
        TTreeNode* target =
            c.on_header ? Line(c.header, Line("sub")) : AccountLine("sub", "bob", c.header);
        ASSERT_NE(target, nullptr);
        switch (c.how) {
            case kDeleteKey:
                ClickText(target);
                Key(Qt::Key_Delete);
                break;
            case kPopupDelete:
                Popup(target, "&Delete Account");
                break;
            case kPopupAdd:
                PickOnShow({"carol"});
                Popup(target, "&Add Accounts");
                break;
        }
        const std::vector<Ace> after = ReadDacl(sub);
        if (c.how == kPopupAdd) {
            EXPECT_EQ(AsSet(Without(after, "carol")), AsSet(before));
            EXPECT_TRUE(Has(after, "carol"));
            EXPECT_EQ(status_->SimpleText(),
                      "1 account permission(s) added/amended to T:\\data\\sub");
        } else {
            EXPECT_EQ(AsSet(after), AsSet(Without(before, "bob")));
            EXPECT_EQ(status_->SimpleText(), "1 account permission(s) deleted from T:\\data\\sub");
        }
        EXPECT_TRUE(TDialogHook::Shown().empty()) << Boxes();
    }

    // The current directory's line and an item's line name nothing to add to or delete.
    const std::vector<Ace> before = ReadDacl(Nt("data"));
    bool picker_shown = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!frmGetAccounts->isVisible()) return;
        picker_shown = true;
        QTest::mouseClick(frmGetAccounts->btnCancel, Qt::LeftButton);
    });
    poll.start(5);
    TDialogHook::ClearShown();
    Popup(Line("T:\\data"), "&Add Accounts");
    Popup(Line("report.txt"), "&Delete Account");
    EXPECT_FALSE(picker_shown) << "no accounts are chosen for a line that takes none";
    const std::vector<TShownDialog> shown = TDialogHook::Shown();
    ASSERT_EQ(shown.size(), 2u) << Boxes();
    EXPECT_EQ(shown[0].text, "Select a file or directory to add accounts to.");
    EXPECT_EQ(shown[0].type, mtInformation);
    EXPECT_EQ(shown[1].text, "Select an account to delete.");
    EXPECT_EQ(shown[1].type, mtInformation);
    EXPECT_EQ(ReadDacl(Nt("data")), before);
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
