/*
 * Checks how menus merge, own their items and pass Qt's signals on to the program's handlers.
 * MergeMenuOrder computes the order from group indexes alone, and the main menu tests then look
 * for that order in the real bar while items are added, menus are unmerged or a merged menu is
 * destroyed. Item and popup tests emit or trigger the Qt actions directly, so handlers run without
 * menus being opened by hand. Group indexes serve two ends: places when bars merge, and sets of
 * radio items.
 */
#include "vcl/menus.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>

#include "vcl/forms.h"

namespace {

std::vector<std::string> VisibleBar(const TMainMenu& menu) {
    std::vector<std::string> captions;
    // Hidden actions are skipped, so this list can be shorter than BarItems for the same menu.
    for (QAction* action : menu.Bar()->actions())
        if (action->isVisible()) captions.push_back(action->text().toStdString());
    return captions;
}

// The parent owns the item after Add, as Remove shows by handing it back in a unique_ptr, so the
// returned pointer is only for access.
TMenuItem* AddItem(TMenuItem* parent, const std::string& caption, int group = 0) {
    auto* item = new TMenuItem(parent);
    item->SetCaption(caption);
    item->SetGroupIndex(group);
    parent->Add(item);
    return item;
}

// The shell's bar and a module's bar, as the two windows lay them out.
struct MenuPair {
    // Members are built in this order and destroyed in reverse. The forms must come before the
    // menus placed on them, and the menus before the items added to them.
    TForm shell;
    TForm module;
    TMainMenu host{&shell};
    TMainMenu merged{&module};
    TMenuItem* file = AddItem(host.Items(), "&File", 0);
    TMenuItem* display = AddItem(host.Items(), "&Display", 5);
    TMenuItem* view = AddItem(merged.Items(), "&View", 1);
    TMenuItem* snapshots = AddItem(merged.Items(), "&Snapshots", 3);
    TMenuItem* tools = AddItem(merged.Items(), "&Tools", 4);
    TMenuItem* help = AddItem(merged.Items(), "&Help", 9);
    // View is hidden to show that such an item still takes its slot in the merged order.
    MenuPair() { view->SetVisible(false); }
};

}  // namespace

TEST(MenuMerge, OrderFollowsGroupIndexesReplacingEqualOnesAndInsertingTheRest) {
    using S = TMergeSlot;
    struct Case {
        const char* name;
        std::vector<int> host, merged;
        // The flag is true for an item of the merged menu and false for one of the host; the
        // number is its index in its own list.
        std::vector<TMergeSlot> expected;
    } cases[] = {
        {"inserted between",
         {0, 5},
         {1, 3, 4, 9},
         {S{false, 0}, S{true, 0}, S{true, 1}, S{true, 2}, S{false, 1}, S{true, 3}}},
        {"equal group replaces", {0, 5, 9}, {5}, {S{false, 0}, S{true, 0}, S{false, 2}}},
        {"all host items of the group give way to all merged ones",
         {0, 3, 3, 5},
         {3, 3, 3},
         {S{false, 0}, S{true, 0}, S{true, 1}, S{true, 2}, S{false, 3}}},
        {"merged groups out of order",
         {0},
         {2, 1, 2},
         {S{false, 0}, S{true, 1}, S{true, 0}, S{true, 2}}},
        {"before everything", {5}, {0}, {S{true, 0}, S{false, 0}}},
        {"nothing merged", {0, 5}, {}, {S{false, 0}, S{false, 1}}},
        {"empty host", {}, {3, 1}, {S{true, 1}, S{true, 0}}},
        {"replaced and inserted together",
         {0, 2, 7},
         {2, 4, 7, 8},
         {S{false, 0}, S{true, 0}, S{true, 1}, S{true, 2}, S{true, 3}}},
    };
    // In the last case, host groups 0, 2, 7 meet merged 2, 4, 7, 8: host 2 and 7 give way, 4 and 8
    // are inserted, and only host item 0 is left. Merged groups 2, 1, 2 come out as indexes 1, 0,
    // 2, since items of equal group keep their own order.
    for (const Case& c : cases) EXPECT_EQ(MergeMenuOrder(c.host, c.merged), c.expected) << c.name;
}

TEST(MainMenu, MergeShowsTheModuleItemsInTheShellBarAndUnmergeRestoresIt) {
    MenuPair m;
    EXPECT_EQ(VisibleBar(m.host), (std::vector<std::string>{"&File", "&Display"}));
    m.host.Merge(&m.merged);
    EXPECT_EQ(VisibleBar(m.host),
              (std::vector<std::string>{"&File", "&Snapshots", "&Tools", "&Display", "&Help"}));
    std::vector<TMenuItem*> bar = m.host.BarItems();
    // Six items are in the bar but five are visible: File 0, View 1, Snapshots 3, Tools 4, Display
    // 5 and Help 9, with View hidden.
    ASSERT_EQ(bar.size(), 6u);
    EXPECT_EQ(bar[1], m.view);              // the hidden item keeps its place
    EXPECT_EQ(m.host.Items()->Count(), 2);  // the host's own items are not taken over
    EXPECT_EQ(m.snapshots->Parent(), m.merged.Items());

    // An item added to the merged menu while merged shows in the shell's bar at once.
    AddItem(m.merged.Items(), "&Window", 5);
    // Window has group 5, the same as Display, so it takes Display's place instead of standing
    // beside it.
    EXPECT_EQ(VisibleBar(m.host),
              (std::vector<std::string>{"&File", "&Snapshots", "&Tools", "&Window", "&Help"}));

    m.host.Unmerge(&m.merged);
    // Display returns, so the merge only kept it out of the bar and did not remove it from the
    // host.
    EXPECT_EQ(VisibleBar(m.host), (std::vector<std::string>{"&File", "&Display"}));
    EXPECT_EQ(m.host.Merged(), nullptr);
    m.host.Unmerge(&m.merged);  // twice is harmless
    EXPECT_EQ(VisibleBar(m.host), (std::vector<std::string>{"&File", "&Display"}));
}

TEST(MainMenu, AMergedMenuThatGoesLeavesTheHostBarWhole) {
    TForm shell;
    TMainMenu host(&shell);
    AddItem(host.Items(), "&File", 0);
    {
        // The module form takes its menu with it at the end of this block without a call to
        // Unmerge. The host has to notice, or it would keep a dangling pointer and dead items in
        // its bar.
        TForm module;
        auto* merged = new TMainMenu(&module);
        AddItem(merged->Items(), "&Tools", 4);
        host.Merge(merged);
        EXPECT_EQ(VisibleBar(host), (std::vector<std::string>{"&File", "&Tools"}));
    }
    EXPECT_EQ(host.Merged(), nullptr);
    EXPECT_EQ(VisibleBar(host), (std::vector<std::string>{"&File"}));
}

TEST(MenuItem, ClicksSubMenusOpeningAndTicksStayTheProgramsToSet) {
    TForm form;
    TMainMenu menu(&form);
    TMenuItem* display = AddItem(menu.Items(), "&Display", 5);
    TMenuItem* toolbars = AddItem(display, "&Toolbars", 5);
    TMenuItem* first = AddItem(toolbars, "BKW Views");
    TMenuItem* status = AddItem(display, "&Status Bar", 5);
    status->SetChecked(true);

    std::vector<TMenuItem*> senders;
    // An item with a sub-menu gets its click when that sub-menu is about to open, which lets the
    // program bring the ticks up to date before they are seen.
    toolbars->OnClick = [&](TMenuItem* sender) {
        senders.push_back(sender);
        first->SetChecked(true);  // ticked as the sub-menu opens
    };
    status->OnClick = [&](TMenuItem* sender) { senders.push_back(sender); };

    ASSERT_NE(toolbars->SubMenu(), nullptr);
    emit toolbars->SubMenu()->aboutToShow();
    EXPECT_TRUE(first->Action()->isChecked());
    // Qt flips a checkable action when it is triggered, so the item has to put the tick back for
    // the program's own setting to hold.
    status->Action()->trigger();
    EXPECT_EQ(senders, (std::vector<TMenuItem*>{toolbars, status}));
    EXPECT_TRUE(status->Checked());
    EXPECT_TRUE(status->Action()->isChecked());  // the click did not untick it

    // Deleting the first sub-item, as the toolbar menus are emptied, destroys it.
    toolbars->Delete(0);
    EXPECT_EQ(toolbars->Count(), 0);
    // The sub-menu goes away with its last item, leaving toolbars a plain entry that could get
    // sub-items again.
    EXPECT_EQ(toolbars->SubMenu(), nullptr);
    // Remove passes ownership to the caller, whereas Delete destroys the item. Here taken keeps
    // status alive, so the pointer can still be used below.
    std::unique_ptr<TMenuItem> taken = display->Remove(status);
    ASSERT_EQ(taken.get(), status);
    EXPECT_EQ(status->Parent(), nullptr);
    EXPECT_EQ(display->Count(), 1);
}

TEST(MenuItem, RadioItemsOfOneGroupAreCheckedOneAtATime) {
    TMenuItem view(nullptr);
    TMenuItem* icons = AddItem(&view, "&Icons", 1);
    TMenuItem* details = AddItem(&view, "&Details", 1);
    TMenuItem* other = AddItem(&view, "&Other", 2);
    for (TMenuItem* item : {icons, details, other}) item->SetRadioItem(true);
    icons->SetChecked(true);
    other->SetChecked(true);
    // Checking Details clears Icons, as both are in group 1, and leaves Other alone in group 2.
    details->SetChecked(true);
    EXPECT_FALSE(icons->Checked());
    EXPECT_TRUE(details->Checked());
    EXPECT_TRUE(other->Checked());
}

TEST(PopupMenu, ItemsAndTheOpenEvent) {
    TForm form;
    TPopupMenu popup(&form);
    TMenuItem* item = AddItem(popup.Items(), "Snapshot Tools");
    int opened = 0;
    popup.OnPopup = [&](TPopupMenu* sender) {
        EXPECT_EQ(sender, &popup);
        ++opened;
    };
    ASSERT_EQ(popup.Menu()->actions().size(), 1);
    EXPECT_EQ(popup.Menu()->actions()[0], item->Action());
    // The signal alone is enough to raise OnPopup, so the count rises to 1 without a menu on
    // screen.
    emit popup.Menu()->aboutToShow();
    EXPECT_EQ(opened, 1);

    // A right click on a control with this popup opens it there.
    auto* grid = new QWidget(form.Client());
    SetControlPopupMenu(grid, &popup);
    EXPECT_EQ(ControlPopupMenu(grid), &popup);
    form.show();
    // The event carries both the local and the global position, and it is sent straight to the
    // control, as a real right click would arrive.
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(3, 3),
                            grid->mapToGlobal(QPoint(3, 3)));
    QCoreApplication::sendEvent(grid, &click);
    EXPECT_EQ(opened, 2);
    // Closes the popup opened by the click so that it is out of the way for the next one.
    popup.Menu()->hide();
    // Null detaches the popup, and the same click then leaves the count at 2.
    SetControlPopupMenu(grid, nullptr);
    QCoreApplication::sendEvent(grid, &click);
    EXPECT_EQ(opened, 2);
    popup.Items()->Delete(0);
    EXPECT_TRUE(popup.Menu()->actions().isEmpty());
}
