// The shell main window hosting the test module, headless: registration and activation on the
// first show, the Toolbars menu and the dock popup, the status bar, and deactivation.
#include "gatehouse/main_form.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "gui_test_support.h"
#include "test_module.h"
#include "toolbar97/toolbar97.h"
#include "vcl/com_ctrls.h"
#include "vcl/dialogs.h"
#include "vcl/ext_ctrls.h"
#include "vcl/menus.h"

namespace {

using Strings = std::vector<std::string>;

// Lists the items in menu order, hidden ones included, so positions match the indexes the tests
// pass to Items().
Strings Captions(const TMenuItem* items) {
    Strings captions;
    for (int i = 0; i < items->Count(); ++i) captions.push_back(items->Items(i)->Caption());
    return captions;
}

// Reads the ticks as they stand. They are brought up to date when a menu opens, so tests click the
// parent item or call mnuToolBarClick before comparing.
std::vector<bool> Ticks(const TMenuItem* items) {
    std::vector<bool> ticks;
    for (int i = 0; i < items->Count(); ++i) ticks.push_back(items->Items(i)->Checked());
    return ticks;
}

// Goes through BarItems, so menus merged in from the module count as well: "&File, &Display"
// becomes "&File, &Snapshots, &Display, &Help" while it is active. Invisible items are left out.
Strings BarCaptions(const TMainMenu* menu) {
    Strings captions;
    for (const TMenuItem* item : menu->BarItems())
        if (item->Visible()) captions.push_back(item->Caption());
    return captions;
}

class MainForm : public ::testing::Test {
  protected:
    // Stops short of showing the window, since registration and activation happen on the first
    // show and some checks need the state before it. The window gets a plain pointer; the fixture
    // keeps ownership of the module.
    void SetUp() override {
        module = std::make_unique<TTestModule>();
        frmMain = new TfrmMain();
        frmMain->SetAppModule(module.get());
        frmMain->DoCreate();
    }
    void TearDown() override {
        // The module goes first and takes back what it lent, as at the program's exit.
        module.reset();
        // Deleting the window also sets the global frmMain back to null, as the last test checks,
        // so the next test starts without one.
        delete frmMain;
    }
    // Settle gives the work set off by the show time to finish before anything is checked.
    void Show() {
        frmMain->show();
        Settle();
    }
    std::unique_ptr<TTestModule> module;
};

}  // namespace

TEST_F(MainForm, BeforeTheFirstShowOnlyTheShellStands) {
    EXPECT_EQ(frmMain->Caption(), "Morvane Harrow");
    EXPECT_EQ(frmMain->AppList().Count(), 0);
    EXPECT_TRUE(frmMain->mnuDisplayStatusBar->Checked());
    EXPECT_EQ(frmMain->mnuDisplayToolbars->Count(), 0);
    EXPECT_EQ(frmMain->popToolBars->Items()->Count(), 0);
    EXPECT_FALSE(frmMain->tbrHarrowApps->Visible());
    EXPECT_EQ(BarCaptions(frmMain->mnuMain), (Strings{"&File", "&Display"}));
    // Creating the window asks nothing of the module, not even its title.
    EXPECT_TRUE(module->calls.empty());
}

TEST_F(MainForm, FirstShowRegistersAndActivatesTheModule) {
    Show();
    const TStringList& list = frmMain->AppList();
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Strings(0), "Harrow");
    EXPECT_EQ(list.Strings(1), "Testbed");
    // Entry 0 is the shell itself. It has no OnActivate handler, unlike a module's entry, which is
    // there to be switched to.
    EXPECT_EQ(AppObjOf(list, 0)->Form, frmMain);
    EXPECT_FALSE(AppObjOf(list, 0)->OnActivate);
    EXPECT_EQ(AppObjOf(list, 1)->Form, module.get());
    // The order matters as much as the calls. AttachApp comes before the menu and toolbars, and
    // the title is asked for a second time, with the icon, after them; a module whose AttachApp
    // throws therefore leaves the window's caption as it was.
    EXPECT_EQ(module->calls, (Strings{"GetAppTitle", "GetAppBitmap", "AttachApp", "MergeAppMenu",
                                      "DockAppToolbars", "GetAppTitle", "GetAppIcon"}));

    EXPECT_EQ(frmMain->Caption(), "Testbed");
    EXPECT_EQ(Application->Title(), "Testbed");
    EXPECT_EQ(BarCaptions(frmMain->mnuMain),
              (Strings{"&File", "&Snapshots", "&Display", "&Help"}));
    // The module's own work panel is moved into the shell's client area, not copied, which is why
    // it has to be given back later.
    EXPECT_EQ(module->panWork->parentWidget(), frmMain->Client());
    EXPECT_EQ(module->ShellStatusBar, frmMain->stbMainStatus);

    // One module button, on the toolbar that is never shown.
    ASSERT_EQ(frmMain->tbrHarrowApps->ControlCount(), 1);
    // The cast is unchecked and relies on the shell putting nothing but module buttons on this
    // toolbar.
    auto* button = static_cast<TToolbarButton97*>(frmMain->tbrHarrowApps->Controls(0));
    EXPECT_EQ(button->Hint(), "Testbed");
    EXPECT_FALSE(frmMain->tbrHarrowApps->Visible());

    // The module's toolbars sit on the top dock and are listed, the shell's own is not.
    EXPECT_EQ(Captions(frmMain->mnuDisplayToolbars), (Strings{"Views", "Tools", "Control"}));
    EXPECT_EQ(Captions(frmMain->popToolBars->Items()), (Strings{"Views", "Tools", "Control"}));
    for (TToolbar97* bar : TToolbar97::ToolbarsOf(frmMain))
        if (bar != frmMain->tbrHarrowApps) {
            EXPECT_EQ(bar->DockedTo(), frmMain->dckTop);
        }
    // Clicking the parent item stands for opening the menu, which is when the ticks are refreshed.
    frmMain->mnuDisplayToolbars->Click();
    EXPECT_EQ(Ticks(frmMain->mnuDisplayToolbars), (std::vector<bool>{true, true, true}));
    SaveScreenshot(frmMain, "main_window");
}

TEST_F(MainForm, ShowingAgainRegistersAndActivatesNothingMore) {
    Show();
    // A copy, not a reference, so that calls made during the second show would make the two lists
    // differ.
    const std::vector<std::string> calls = module->calls;
    frmMain->hide();
    Show();
    EXPECT_EQ(frmMain->AppList().Count(), 2);
    EXPECT_EQ(frmMain->tbrHarrowApps->ControlCount(), 1);
    EXPECT_EQ(module->calls, calls);
}

TEST_F(MainForm, ToolbarItemsShowAndHideToolbarsAndAreTickedWhenTheMenuOpens) {
    Show();
    TToolbar97* tools = FindToolbar("Tools", frmMain->AppList());
    ASSERT_NE(tools, nullptr);
    // The menu items act on the shell's toolbar, so the Visible checks below would look at the
    // wrong object if the module's were found.
    EXPECT_EQ(tools->Owner(), frmMain) << "the shell's copy is found first";

    frmMain->popToolBars->Items()->Items(1)->Click();  // hide "Tools" through the popup
    EXPECT_FALSE(tools->Visible());
    frmMain->mnuDisplayToolbars->Click();
    EXPECT_EQ(Ticks(frmMain->mnuDisplayToolbars), (std::vector<bool>{true, false, true}));

    // Hidden some other way (closed by the user): ticked by what it is when the popup opens.
    FindToolbar("Control", frmMain->AppList())->SetVisible(false);
    // A popup has no parent item to click, so the handler that runs on opening is called directly
    // with the popup as its sender.
    frmMain->mnuToolBarClick(frmMain->popToolBars);
    EXPECT_EQ(Ticks(frmMain->popToolBars->Items()), (std::vector<bool>{true, false, false}));

    // Hidden through the popup, shown again through the main menu: both lists switch the same
    // toolbar.
    frmMain->mnuDisplayToolbars->Items(1)->Click();  // and back
    EXPECT_TRUE(tools->Visible());
}

TEST_F(MainForm, ToolbarsClosedOrFloatedByTheUserAreTickedByWhatTheyAreWhenTheMenuOpens) {
    Show();
    TToolbar97* views = FindToolbar("Views", frmMain->AppList());
    TToolbar97* control = FindToolbar("Control", frmMain->AppList());
    ASSERT_NE(views, nullptr);
    ASSERT_NE(control, nullptr);
    // Goes through the widget's own hide and not the menu, so the tick has to be worked out from
    // the toolbar's state and not from a remembered choice.
    views->hide();                  // closed by its close button
    control->SetDockedTo(nullptr);  // dragged off the dock: floating, still shown
    Settle();
    ASSERT_TRUE(control->Floating());
    frmMain->mnuDisplayToolbars->Click();
    // A floating toolbar still counts as shown, so Control keeps its tick although it has left the
    // dock.
    EXPECT_EQ(Ticks(frmMain->mnuDisplayToolbars), (std::vector<bool>{false, true, true}));
    frmMain->mnuToolBarClick(frmMain->popToolBars);
    EXPECT_EQ(Ticks(frmMain->popToolBars->Items()), (std::vector<bool>{false, true, true}));

    // Picking the closed one brings it back, picking the floating one hides it.
    frmMain->mnuDisplayToolbars->Items(0)->Click();
    frmMain->mnuDisplayToolbars->Items(2)->Click();
    EXPECT_TRUE(views->Visible());
    EXPECT_FALSE(control->Visible());
    frmMain->mnuDisplayToolbars->Click();
    // Each pick flips what the toolbar is at that moment: Views goes from hidden to shown, Control
    // from floating to hidden, and Tools is untouched.
    EXPECT_EQ(Ticks(frmMain->mnuDisplayToolbars), (std::vector<bool>{true, true, false}));
}

TEST_F(MainForm, StatusBarItemTogglesTheBarAndItsTick) {
    Show();
    // The bar starts out shown, so three clicks hide, show and hide it. The check after the loop
    // needs it hidden; the fourth click brings it back.
    for (bool visible : {false, true, false}) {
        frmMain->mnuDisplayStatusBar->Click();
        EXPECT_EQ(frmMain->stbMainStatus->isVisible(), visible);
        EXPECT_EQ(frmMain->mnuDisplayStatusBar->Checked(), visible);
    }
    // A hidden bar still takes the module's texts and shows them when it comes back.
    module->ShellStatusBar->SetSimpleText("later");
    frmMain->mnuDisplayStatusBar->Click();
    EXPECT_EQ(frmMain->stbMainStatus->SimpleText(), "later");
}

TEST_F(MainForm, DeactivationGivesTheModuleItsPartsBack) {
    Show();
    frmMain->DeactivateApp(frmMain);
    EXPECT_EQ(module->calls.back(), "DetachApp");
    EXPECT_EQ(module->MovedToolbars.Count(), 0);
    EXPECT_EQ(TTestModule::Hints(module->tbrViews), (Strings{"Tree", "-", "Grid", "Both"}));
    // The toolbars must leave the shell altogether, not just be hidden, because ToolbarsOf still
    // counts the module-button toolbar, which is not visible.
    EXPECT_EQ(TToolbar97::ToolbarsOf(frmMain).size(), 1u) << "only the module-button toolbar";
    EXPECT_EQ(BarCaptions(frmMain->mnuMain), (Strings{"&File", "&Display"}));
    // Entries merged inside an existing menu have to go too, not just the menus added to the bar.
    EXPECT_EQ(Captions(frmMain->mnuFile), (Strings{"E&xit"}));
    EXPECT_EQ(frmMain->mnuDisplayToolbars->Count(), 0);
    // The caption is now the shell's title from the application list, "Harrow", and not the
    // "Morvane Harrow" it had before the first activation.
    EXPECT_EQ(frmMain->Caption(), "Harrow");

    // The module button activates it again.
    static_cast<TToolbarButton97*>(frmMain->tbrHarrowApps->Controls(0))->click();
    EXPECT_EQ(frmMain->Caption(), "Testbed");
    EXPECT_EQ(Captions(frmMain->mnuDisplayToolbars), (Strings{"Views", "Tools", "Control"}));
}

// The test module, but its work area cannot be lent.
class TFailingModule final : public TAppModule {
  public:
    // Everything except AttachApp is passed on to an inner TTestModule, so registration works as
    // usual and activation breaks at the point where the work area would be lent.
    TForm* AppForm() override { return &module; }
    void GetAppTitle(std::string& Title) override { module.GetAppTitle(Title); }
    QPixmap GetAppBitmap() override { return module.GetAppBitmap(); }
    QIcon GetAppIcon() override { return module.GetAppIcon(); }
    void AttachApp(TForm*, TStatusBar*) override { throw std::runtime_error("Attach failed"); }
    void MergeAppMenu(TMainMenu* Menu) override { module.MergeAppMenu(Menu); }
    void DockAppToolbars(TForm* MainForm, TDock97* Dock) override {
        module.DockAppToolbars(MainForm, Dock);
    }
    void DetachApp(TMainMenu* Menu) override { module.DetachApp(Menu); }
    TTestModule module;
};

TEST(MainFormAlone, AFailedActivationIsShownAndTheWindowCountsAsStarted) {
    // The list of shown dialogs is shared between tests, so leftovers would spoil the count of one
    // below.
    TDialogHook::ClearShown();
    TFailingModule failing;
    frmMain = new TfrmMain();
    frmMain->SetAppModule(&failing);
    frmMain->DoCreate();
    EXPECT_FALSE(frmMain->Started());
    frmMain->show();
    Settle();
    // A failed activation must not hold back the rest of the start: the error is shown in a box
    // and the window still reports itself as started.
    EXPECT_TRUE(frmMain->Started()) << "what waits for the first show goes on";
    const auto shown = TDialogHook::Shown();
    ASSERT_EQ(shown.size(), 1u);
    // Looks for the exception's text inside the message, which leaves room for other words around
    // it.
    EXPECT_NE(shown[0].text.find("Attach failed"), std::string::npos) << shown[0].text;
    EXPECT_EQ(frmMain->Caption(), "Morvane Harrow");
    // The window goes before the module here, the reverse of the fixture: failing is a local and
    // lives until the end of the test, so the window's pointer to it stays valid throughout.
    delete frmMain;
}

TEST(MainFormAlone, WithoutAModuleTheShellRegistersOnlyItself) {
    frmMain = new TfrmMain();
    frmMain->DoCreate();
    frmMain->show();
    Settle();
    // With no SetAppModule call the list holds the shell's own entry alone, no module button is
    // made and the caption stays as created.
    EXPECT_EQ(frmMain->AppList().Count(), 1);
    EXPECT_EQ(frmMain->tbrHarrowApps->ControlCount(), 0);
    EXPECT_EQ(frmMain->Caption(), "Morvane Harrow");
    delete frmMain;
    // Code that tests the global for null can tell that the window is gone, and the next test can
    // assign a new one.
    EXPECT_EQ(frmMain, nullptr);
}
