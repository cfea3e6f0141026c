// The shell procedures over real forms, toolbars and menus, headless.
#include "shell/form_utils.h"

#include <gtest/gtest.h>

#include <memory>

#include "test_module.h"
#include "toolbar97/toolbar97.h"
#include "vcl/forms.h"
#include "vcl/menus.h"

namespace {

// A shell-like window: a top dock, the Toolbars item and the dock popup.
struct Shell {
    // The dock, menus and items are handed to the form when they are made, and Shell itself
    // deletes none of them. The form is the one member held by an owning pointer.
    Shell() {
        form = std::make_unique<TForm>();
        dock = new TDock97(form.get(), dpTop);
        menu = new TMainMenu(form.get());
        toolbars = new TMenuItem(form.get());
        toolbars->SetCaption("&Toolbars");
        menu->Items()->Add(toolbars);
        popup = new TPopupMenu(form.get());
    }
    // The tag decides how the toolbar is treated later: the tests use 0 for one that belongs in
    // the menus and 1 for one that must stay hidden and unlisted.
    TToolbar97* AddToolbar(const std::string& name, const std::string& caption, int tag) {
        auto* toolbar = new TToolbar97(form.get(), form.get());
        toolbar->SetName(name);
        toolbar->SetCaption(caption);
        toolbar->SetTag(tag);
        toolbar->SetDockedTo(dock);
        return toolbar;
    }
    // Reads one level of items in menu order, so comparing the result checks order and number as
    // well as text.
    std::vector<std::string> Captions(const TMenuItem* items) const {
        std::vector<std::string> captions;
        for (int i = 0; i < items->Count(); ++i) captions.push_back(items->Items(i)->Caption());
        return captions;
    }
    std::unique_ptr<TForm> form;
    TDock97* dock;
    TMainMenu* menu;
    TMenuItem* toolbars;
    TPopupMenu* popup;
};

std::vector<std::string> CaptionsOf(const std::vector<TToolbar97*>& bars) {
    std::vector<std::string> captions;
    for (TToolbar97* bar : bars) captions.push_back(bar->Caption());
    return captions;
}

using Strings = std::vector<std::string>;

}  // namespace

TEST(ToolbarMenus, ListOneItemPerUntaggedToolbarInCreationOrderInBothMenus) {
    Shell shell;
    // The tagged toolbar is made first, so Views at position 0 of the menus shows that skipping it
    // leaves no gap.
    TToolbar97* apps = shell.AddToolbar("tbrApps", "Applications", 1);
    TToolbar97* views = shell.AddToolbar("tbrViews", "Views", 0);
    TToolbar97* tools = shell.AddToolbar("tbrTools", "Tools", 0);
    std::vector<std::string> clicked;
    // One handler serves both menus. It records the caption of the sender, which shows that the
    // clicked item passes itself along.
    auto on_click = [&](TMenuItem* sender) { clicked.push_back(sender->Caption()); };

    BuildToolbarMenus(shell.form.get(), shell.toolbars, shell.popup, on_click);

    EXPECT_EQ(shell.Captions(shell.toolbars), (Strings{"Views", "Tools"}));
    EXPECT_EQ(shell.Captions(shell.popup->Items()), (Strings{"Views", "Tools"}));
    for (const TMenuItem* items : {shell.toolbars, shell.popup->Items()})
        for (int i = 0; i < items->Count(); ++i)
            EXPECT_FALSE(items->Items(i)->Checked()) << "ticked only when the menu opens";
    EXPECT_FALSE(apps->Visible()) << "a tagged toolbar stays hidden";
    EXPECT_TRUE(views->Visible());
    EXPECT_TRUE(tools->Visible());

    // Position 1 of the main menu is Tools and position 0 of the popup is Views. Using different
    // positions shows that the items of both menus are connected.
    shell.toolbars->Items(1)->Click();
    shell.popup->Items()->Items(0)->Click();
    EXPECT_EQ(clicked, (Strings{"Tools", "Views"}));

    // Rebuilding after a clear gives the same menus, not doubled ones.
    ClearToolbarMenus(shell.toolbars, shell.popup);
    // Both menus must be empty before the rebuild, or Views and Tools would appear twice.
    EXPECT_EQ(shell.toolbars->Count(), 0);
    EXPECT_EQ(shell.popup->Items()->Count(), 0);
    BuildToolbarMenus(shell.form.get(), shell.toolbars, shell.popup, on_click);
    EXPECT_EQ(shell.Captions(shell.toolbars), (Strings{"Views", "Tools"}));
    EXPECT_EQ(shell.Captions(shell.popup->Items()), (Strings{"Views", "Tools"}));
}

TEST(ToolbarMenus, AWindowWithOnlyATaggedToolbarGetsNoItems) {
    Shell shell;
    TToolbar97* apps = shell.AddToolbar("tbrApps", "Applications", 1);
    // No item is expected, so there is nothing for a handler to do. Hiding the tagged toolbar must
    // happen even when the menus stay empty.
    BuildToolbarMenus(shell.form.get(), shell.toolbars, shell.popup, nullptr);
    EXPECT_EQ(shell.toolbars->Count(), 0);
    EXPECT_EQ(shell.popup->Items()->Count(), 0);
    EXPECT_FALSE(apps->Visible());
}

TEST(ModuleList, FindToolbarSearchesWindowsInListOrderAndCaptionsExactly) {
    Shell first;
    Shell second;
    TToolbar97* first_views = first.AddToolbar("a", "Views", 0);
    TToolbar97* second_views = second.AddToolbar("b", "Views", 0);
    TToolbar97* second_tools = second.AddToolbar("c", "Tools", 0);
    // The lists refer to these records by address, so the records are declared first and outlive
    // them.
    TAppObj one(QPixmap(), first.form.get(), nullptr, nullptr);
    TAppObj two(QPixmap(), second.form.get(), nullptr, nullptr);
    TStringList list;
    list.AddObject("One", &one);
    list.AddObject("Two", &two);
    TStringList reversed;
    reversed.AddObject("Two", &two);
    reversed.AddObject("One", &one);

    // Both windows have a Views toolbar, so the list order alone decides which one is found. Tools
    // exists in the second window, so the search has to go on after a window without a match. A
    // different case or a trailing space gives null.
    struct Case {
        const TStringList* list;
        std::string caption;
        TToolbar97* found;
    } cases[] = {
        {&list, "Views", first_views},
        {&reversed, "Views", second_views},
        {&list, "Tools", second_tools},
        {&list, "views", nullptr},
        {&list, "Views ", nullptr},
        {&list, "Permissions", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindToolbar(c.caption, *c.list), c.found) << "\"" << c.caption << "\"";
}

TEST(MoveToolbars, MovesVisibleToolbarsToTheDockAndRestoreGivesEveryButtonBack) {
    Shell shell;
    TTestModule module;
    // With the middle toolbar hidden, Control must land at index 1 of the moved list, directly
    // after Views.
    module.tbrTools->SetVisible(false);
    TStringList moved;

    MoveToolbars(&module, shell.form.get(), shell.dock, moved);

    // An ASSERT, because the lines below index both entries.
    ASSERT_EQ(moved.Count(), 2);
    EXPECT_EQ(moved.Strings(0), "tbrViews");
    EXPECT_EQ(moved.Strings(1), "tbrControl");
    EXPECT_EQ(CaptionsOf(TToolbar97::ToolbarsOf(shell.form.get())), (Strings{"Views", "Control"}));
    // The list holds the names of the module's toolbars, while MovedToolbarOf gives the toolbar in
    // the shell window that now carries the buttons.
    EXPECT_EQ(MovedToolbarOf(moved, 0)->DockedTo(), shell.dock);
    EXPECT_EQ(MovedToolbarOf(moved, 1)->DockedTo(), shell.dock);
    // Separators show up as "-", so this also proves that they moved along and kept their places.
    EXPECT_EQ(TTestModule::Hints(MovedToolbarOf(moved, 0)), (Strings{"Tree", "-", "Grid", "Both"}));
    EXPECT_EQ(TTestModule::Hints(MovedToolbarOf(moved, 1)), (Strings{"Set", "Unset", "-", "Undo"}));
    EXPECT_EQ(module.tbrViews->ControlCount(), 0) << "the module's toolbar stays, empty";
    EXPECT_EQ(TTestModule::Hints(module.tbrTools), (Strings{"Create", "Apply"}))
        << "a hidden toolbar is not moved";
    // The moved buttons still act as the module's own.
    static_cast<TToolbarButton97*>(MovedToolbarOf(moved, 1)->Controls(3))->click();
    // Control 3 is Undo because the separator counts as well: Set 0, Unset 1, separator 2, Undo 3.
    EXPECT_EQ(module.clicks, (Strings{"Undo"}));

    // Needs the same list that the move filled. It gives the controls back in their old order,
    // removes the shell's toolbars and empties the list.
    RestoreToolbars(&module, moved);

    EXPECT_EQ(moved.Count(), 0);
    EXPECT_TRUE(TToolbar97::ToolbarsOf(shell.form.get()).empty());
    EXPECT_EQ(TTestModule::Hints(module.tbrViews), (Strings{"Tree", "-", "Grid", "Both"}));
    EXPECT_EQ(TTestModule::Hints(module.tbrTools), (Strings{"Create", "Apply"}));
    EXPECT_EQ(TTestModule::Hints(module.tbrControl), (Strings{"Set", "Unset", "-", "Undo"}));
    EXPECT_EQ(module.tbrViews->DockedTo(), module.dckTest);
    // Position 0 is Tree again. The click log is not cleared in between, so Undo from before the
    // restore stays in front.
    static_cast<TToolbarButton97*>(module.tbrViews->Controls(0))->click();
    EXPECT_EQ(module.clicks, (Strings{"Undo", "Tree"}));
}

TEST(MoveToolbars, AWindowWhoseToolbarsAreAllHiddenMovesNothing) {
    Shell shell;
    TTestModule module;
    // Visibility is what selects a toolbar for moving, so with the three hidden neither the list
    // nor the shell window may gain anything.
    for (TToolbar97* bar : {module.tbrViews, module.tbrTools, module.tbrControl})
        bar->SetVisible(false);
    TStringList moved;
    MoveToolbars(&module, shell.form.get(), shell.dock, moved);
    EXPECT_EQ(moved.Count(), 0);
    EXPECT_TRUE(TToolbar97::ToolbarsOf(shell.form.get()).empty());
    EXPECT_EQ(TTestModule::Hints(module.tbrViews), (Strings{"Tree", "-", "Grid", "Both"}));
}

TEST(AppButtons, OneButtonPerModuleButTheSkippedOneWithItsGlyphHintAndActivation) {
    std::vector<std::string> activated;
    QPixmap glyph(22, 22);
    glyph.fill(Qt::blue);
    TAppObj shell_record(QPixmap(), nullptr, nullptr, nullptr);
    // The handler receives a plain QObject. If it is not a toolbar button, "?" is recorded and the
    // comparison at the end fails, instead of a null pointer being followed.
    TAppObj module_record(glyph, nullptr, [&](QObject* sender) {
        auto* button = dynamic_cast<TToolbarButton97*>(sender);
        activated.push_back(button ? button->Hint() : "?");
    }, nullptr);
    TAppObj other_record(glyph, nullptr, nullptr, nullptr);
    TStringList list;
    list.AddObject("Harrow", &shell_record);
    list.AddObject("Brackwell", &module_record);
    list.AddObject("Other", &other_record);

    // The skipped name has to match exactly: "harrow" and the empty string match no entry, so
    // three buttons remain.
    struct Case {
        std::string skip;
        Strings hints;
    } cases[] = {
        {"Harrow", {"Brackwell", "Other"}},
        {"harrow", {"Harrow", "Brackwell", "Other"}},
        {"", {"Harrow", "Brackwell", "Other"}},
        {"Other", {"Harrow", "Brackwell"}},
    };
    // A new window per case, so that buttons from the previous case do not add up.
    for (const Case& c : cases) {
        Shell shell;
        TToolbar97* apps = shell.AddToolbar("tbrApps", "Applications", 1);
        AddAppButtons(c.skip, list, apps);
        EXPECT_EQ(TTestModule::Hints(apps), c.hints) << "skip \"" << c.skip << "\"";
    }

    Shell shell;
    TToolbar97* apps = shell.AddToolbar("tbrApps", "Applications", 1);
    AddAppButtons("Harrow", list, apps);
    // With Harrow skipped, Brackwell is the first button and Other, which has no activation, the
    // second.
    auto* button = static_cast<TToolbarButton97*>(apps->Controls(0));
    EXPECT_TRUE(button->ShowHint());
    // Compared as images, because QPixmap offers no comparison by pixels.
    EXPECT_EQ(button->Glyph().toImage(), glyph.toImage());
    button->click();
    static_cast<TToolbarButton97*>(apps->Controls(1))->click();  // no activation: nothing happens
    EXPECT_EQ(activated, (Strings{"Brackwell"}));
}

TEST(CloseAppMenuItem, GoesBeforeTheLastItemAndIsRemovedFromThere) {
    TForm form;
    auto* file = new TMenuItem(&form);
    for (const char* caption : {"&Open", "E&xit"}) {
        auto* item = new TMenuItem(&form);
        item->SetCaption(caption);
        file->Add(item);
    }
    // The button's hint supplies the name in the menu caption: "Brackwell" becomes "&Close
    // Brackwell".
    TToolbarButton97 button(&form);
    button.SetHint("Brackwell");
    int closes = 0;
    // Reads the menu anew at each call, so the same lambda serves before and after a change.
    auto captions = [&] {
        Strings list;
        for (int i = 0; i < file->Count(); ++i) list.push_back(file->Items(i)->Caption());
        return list;
    };

    // With two items the new one goes in at index 1 and pushes "E&xit" to index 2, keeping it
    // last.
    SetCloseAppMenuItem(file, &button, true, [&](TMenuItem*) { ++closes; });
    EXPECT_EQ(captions(), (Strings{"&Open", "&Close Brackwell", "E&xit"}));
    file->Items(1)->Click();
    EXPECT_EQ(closes, 1);

    // Removal goes by position: of three items, index 1 is taken out. The handler is not needed
    // for this.
    SetCloseAppMenuItem(file, &button, false, nullptr);
    EXPECT_EQ(captions(), (Strings{"&Open", "E&xit"}));

    // With "E&xit" alone there is nothing before the last item to remove.
    file->Delete(0);
    // With a count of 1 the position before the last would be -1, so the call has to leave the
    // menu alone.
    SetCloseAppMenuItem(file, &button, false, nullptr);
    EXPECT_EQ(captions(), (Strings{"E&xit"}));
}

TEST(AppTitle, SetsTheApplicationAndTheWindowTitleAndIcon) {
    TForm form;
    QPixmap picture(32, 32);
    picture.fill(Qt::red);
    QIcon icon(picture);
    SetAppTitle(&form, "Brackwell", icon);
    EXPECT_EQ(Application->Title(), "Brackwell");
    EXPECT_EQ(form.Caption(), "Brackwell");
    // Icons are compared by what they draw, at the picture's own 32 by 32 so that scaling plays no
    // part.
    EXPECT_EQ(form.Icon().pixmap(32, 32).toImage(), picture.toImage());
    EXPECT_EQ(Application->Icon().pixmap(32, 32).toImage(), picture.toImage());
}

TEST(BusyCursor, IsOneSwitchWithoutNesting) {
    // Two cases rule out a counter. After true, true, false a counter would stand at 1 and keep
    // the hourglass, but crDefault is expected. After false, true it would be back at 0, but the
    // hourglass is expected.
    struct Case {
        std::vector<bool> calls;
        TCursor after;
    } cases[] = {
        {{true}, crHourGlass},
        {{true, false}, crDefault},
        {{true, true, false}, crDefault},
        {{false, true}, crHourGlass},
        {{false, false}, crDefault},
        {{true, false, true}, crHourGlass},
    };
    for (const Case& c : cases) {
        // The cursor belongs to the global Screen, so each case starts from a known state.
        SetBusyCursor(false);
        for (bool busy : c.calls) SetBusyCursor(busy);
        EXPECT_EQ(Screen->Cursor(), c.after) << c.calls.size() << " calls";
    }
    // Puts the shared cursor back for whatever test runs next.
    SetBusyCursor(false);
}
