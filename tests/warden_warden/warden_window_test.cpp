// The Warden window as a whole: its creation over a fresh machine, its toolbars and menus, its
// help and about commands, the splitter, and its attaching to the shell window and back.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include "machine/accounts.h"
#include "shell/splash.h"
#include "vcl/menus.h"
#include "warden_fixture.h"

namespace workertest {
namespace {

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

}  // namespace
}  // namespace workertest
