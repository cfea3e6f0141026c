/*
 * Checks how toolbars, docks, buttons and separators of the toolbar library keep order, visibility
 * and ownership while they move between forms. A control has an owner form and, separately, a
 * toolbar it sits on, and the tests change one without the other. Forms and docks are locals,
 * while toolbars and the controls moved between them are heap objects belonging to a form, so a
 * test may delete a toolbar early or leave it to its owner. Forms are shown and settled before
 * clicks, screenshots and size comparisons.
 */
#include "toolbar97/toolbar97.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>

#include "gui_test_support.h"

TEST(Toolbar97, ControlsMoveBetweenToolbarsInOrderAndOutliveThem) {
    TForm module;
    TDock97 module_dock(&module, dpTop);
    auto* bar = new TToolbar97(&module, &module);
    bar->SetCaption("Snapshot Tools");
    bar->SetDockedTo(&module_dock);
    int clicks = 0;
    // Owned by module, not by the toolbar it is put on. That is why it can change toolbars and
    // outlive both of them.
    auto* create = new TToolbarButton97(&module);
    create->SetHint("Create Snapshot");
    create->OnClick = [&] { ++clicks; };
    create->SetToolbar(bar);
    auto* sep = new TToolbarSep97(&module);
    sep->SetToolbar(bar);
    auto* para = new TToolbarButton97(&module);
    para->SetToolbar(bar);
    ASSERT_EQ(bar->ControlCount(), 3);

    TForm shell;
    TDock97 top(&shell, dpTop);
    auto* moved = new TToolbar97(&shell, &shell);
    moved->SetCaption(bar->Caption());
    moved->SetDockedTo(&top);
    while (bar->ControlCount() > 0) bar->Item(0)->SetToolbar(moved);
    // The loop above takes item 0 until none is left, since every move shortens the list. Moving
    // front to back keeps the order create, sep, para.
    EXPECT_EQ(bar->ControlCount(), 0);
    ASSERT_EQ(moved->ControlCount(), 3);
    EXPECT_EQ(moved->Controls(0), create);
    EXPECT_EQ(moved->Controls(1), sep);
    EXPECT_EQ(moved->Controls(2), para);
    EXPECT_EQ(shell.toolBarArea(moved), Qt::TopToolBarArea);
    shell.show();
    Settle();
    QTest::mouseClick(create, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);

    while (moved->ControlCount() > 0) moved->Item(0)->SetToolbar(bar);
    // The controls have gone back to bar by now, so this toolbar is deleted empty; the delete
    // further down is the one with controls still aboard.
    delete moved;
    ASSERT_EQ(bar->ControlCount(), 3);
    EXPECT_EQ(bar->Controls(0), create);
    EXPECT_EQ(create->Hint(), "Create Snapshot");

    // The three controls are still on the toolbar here. They must be detached, so that Toolbar()
    // gives null and not a dangling pointer.
    delete bar;  // its controls stay with their owner
    EXPECT_EQ(create->Toolbar(), nullptr);
    EXPECT_EQ(create->Hint(), "Create Snapshot");
}

TEST(Toolbar97, GlyphStripGivesEnabledAndDisabledPictures) {
    TForm form;
    // Two 22-pixel pictures side by side: the left half, green, is for the enabled button and the
    // right half, gray, for the disabled one.
    QPixmap strip(44, 22);
    strip.fill(Qt::green);
    {
        // The block ends the painter before the pixmap is handed on; a pixmap should not be copied
        // while it is being painted.
        QPainter p(&strip);
        p.fillRect(22, 0, 22, 22, Qt::gray);
    }
    TToolbarButton97 button(&form);
    button.SetGlyph(strip);
    // The count arrives after the strip, so the button has to cut the pictures anew. With a count
    // of 2 each is 44 / 2 = 22 wide.
    button.SetNumGlyphs(2);
    EXPECT_EQ(button.icon().pixmap(22, QIcon::Normal).toImage().pixelColor(5, 5),
              QColor(Qt::green));
    EXPECT_EQ(button.icon().pixmap(22, QIcon::Disabled).toImage().pixelColor(5, 5),
              QColor(Qt::gray));
}

TEST(Toolbar97, MovedToAnotherFormsDockAndBackKeepsItsButtonsAndVisibility) {
    TForm module;
    TForm shell;
    TDock97 module_dock(&module, dpTop);
    TDock97 shell_left(&shell, dpLeft);
    auto* bar = new TToolbar97(&module, &module);
    bar->SetName("tbrSnapTools");
    bar->SetCaption("Snapshot Tools");
    bar->SetDockedTo(&module_dock);
    auto* apply = new TToolbarButton97(&module);
    apply->SetHint("Apply Snapshot");
    apply->SetToolbar(bar);
    auto* sep = new TToolbarSep97(&module);
    sep->SetToolbar(bar);
    auto* account_view = new TToolbarButton97(&module);
    // Hidden before it joins the toolbar, so neither joining nor the later change of form may show
    // it.
    account_view->SetVisible(false);
    account_view->SetToolbar(bar);
    EXPECT_TRUE(bar->Visible());  // its own setting, though its form was never shown

    bar->SetDockedTo(&shell_left);
    EXPECT_EQ(bar->Form(), &shell);
    EXPECT_EQ(bar->parentWidget(), &shell);
    EXPECT_EQ(shell.toolBarArea(bar), Qt::LeftToolBarArea);
    // Docking elsewhere takes the toolbar off its former dock's list as well as adding it to the
    // new one.
    EXPECT_TRUE(module_dock.Toolbars().empty());
    EXPECT_EQ(shell_left.Toolbars(), std::vector<TToolbar97*>{bar});
    ASSERT_EQ(bar->ControlCount(), 3);
    shell.show();
    Settle();
    QImage left = SaveScreenshot(&shell, "toolbar97_docked_left");
    EXPECT_TRUE(apply->isVisible());
    // On the side dock the separator runs across the toolbar, between buttons above and below.
    EXPECT_GT(sep->width(), sep->height());
    // The dark row of the two-row groove, just above the middle: a height of 6 would give row 2,
    // with the light row at 3.
    const int line = sep->height() / 2 - 1;
    QPoint on_line = sep->mapTo(&shell, QPoint(4, line));
    // The column where an upright groove would be, two rows above the lying one. A shadow colour
    // here would mean the separator was still drawn upright.
    QPoint off_line = sep->mapTo(&shell, QPoint(sep->width() / 2 - 1, line - 2));
    EXPECT_EQ(PixelColor(left, on_line.x(), on_line.y()), clBtnShadow);
    EXPECT_EQ(PixelColor(left, on_line.x(), on_line.y() + 1), clBtnHighlight);
    EXPECT_NE(PixelColor(left, off_line.x(), off_line.y()), clBtnShadow);
    EXPECT_FALSE(account_view->isVisible());  // a hidden button stays hidden wherever it goes

    bar->SetDockedTo(&module_dock);
    EXPECT_EQ(bar->parentWidget(), &module);
    EXPECT_EQ(module.toolBarArea(bar), Qt::TopToolBarArea);
    module.show();
    Settle();
    // Back on the top dock the separator has to turn again, now higher than wide.
    EXPECT_LT(sep->width(), sep->height());
    ASSERT_EQ(bar->ControlCount(), 3);
    EXPECT_EQ(bar->Controls(0), apply);
    EXPECT_EQ(bar->Controls(1), sep);
    EXPECT_EQ(apply->Hint(), "Apply Snapshot");
    EXPECT_TRUE(bar->Visible());
    // The search by name goes by the form the toolbar is on now, so the form it has left no longer
    // finds it.
    EXPECT_EQ(TToolbar97::FindToolbar(&module, "tbrSnapTools"), bar);
    EXPECT_EQ(TToolbar97::FindToolbar(&shell, "tbrSnapTools"), nullptr);
}

TEST(Toolbar97, VisibleFollowsHidingByProgramOrUserAndFloatingKeepsIt) {
    TForm form;
    TDock97 top(&form, dpTop);
    auto* first = new TToolbar97(&form, &form);
    auto* second = new TToolbar97(&form, &form);
    auto* third = new TToolbar97(&form, &form);
    for (TToolbar97* bar : {first, second, third}) bar->SetDockedTo(&top);
    EXPECT_EQ(TToolbar97::ToolbarsOf(&form), (std::vector<TToolbar97*>{first, second, third}));
    // Done before the form is first shown; showing the form must not bring the toolbar back.
    first->SetVisible(false);
    EXPECT_FALSE(first->Visible());
    form.show();
    Settle();
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(second->isVisible());

    // Visible() is the toolbar's own setting, while isVisible() also depends on the form. Hiding
    // the toolbar itself changes the setting; hiding the form does not.
    second->hide();  // as the user closing it
    EXPECT_FALSE(second->Visible());
    form.hide();  // the form going away is no choice of the toolbar's
    EXPECT_TRUE(third->Visible());
    form.show();
    Settle();

    // A null dock makes the toolbar float as a window of its own, and it leaves the dock's list
    // without losing its visible setting.
    third->SetDockedTo(nullptr);
    EXPECT_TRUE(third->Floating());
    EXPECT_TRUE(third->isWindow());
    EXPECT_TRUE(third->Visible());
    EXPECT_TRUE(third->isVisible());
    EXPECT_EQ(top.Toolbars(), (std::vector<TToolbar97*>{first, second}));
    third->SetDockedTo(&top);
    EXPECT_FALSE(third->Floating());
    EXPECT_EQ(form.toolBarArea(third), Qt::TopToolBarArea);

    // Position 0 puts third in front and shifts the others, so first goes to 1. ToolbarsOf does
    // not follow this order: it still gives second before third at the end.
    third->SetDockPos(0);
    EXPECT_EQ(top.Toolbars(), (std::vector<TToolbar97*>{third, first, second}));
    EXPECT_EQ(first->DockPos(), 1);
    delete first;
    EXPECT_EQ(top.Toolbars(), (std::vector<TToolbar97*>{third, second}));
    EXPECT_EQ(TToolbar97::ToolbarsOf(&form), (std::vector<TToolbar97*>{second, third}));
}

TEST(Toolbar97, GroupedButtonsStayDownOneAtATime) {
    TForm form;
    TDock97 top(&form, dpTop);
    auto* bar = new TToolbar97(&form, &form);
    bar->SetDockedTo(&top);
    auto* icons = new TToolbarButton97(&form);
    auto* report = new TToolbarButton97(&form);
    for (TToolbarButton97* b : {icons, report}) {
        b->SetGroupIndex(1);
        b->SetToolbar(bar);
    }
    icons->SetDown(true);
    form.show();
    Settle();
    int clicks = 0;
    report->OnClick = [&] { ++clicks; };
    // The first click presses report and releases icons. The second leaves report down, as a group
    // keeps its pressed button, yet both clicks raise OnClick.
    QTest::mouseClick(report, Qt::LeftButton);
    QTest::mouseClick(report, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    EXPECT_TRUE(report->Down());
    EXPECT_FALSE(icons->Down());
}

TEST(Toolbar97, ButtonsGoWithTheirOwnerWhileOnAnotherFormsToolbar) {
    TForm shell;
    TDock97 top(&shell, dpTop);
    auto* bar = new TToolbar97(&shell, &shell);
    bar->SetDockedTo(&top);
    {
        // Dies at the end of the block and takes the button along, which must then leave bar's
        // list.
        TForm module;
        auto* button = new TToolbarButton97(&module);
        button->SetToolbar(bar);
        ASSERT_EQ(bar->ControlCount(), 1);
    }
    EXPECT_EQ(bar->ControlCount(), 0);
    // Showing the form lays out the toolbar, which would touch the destroyed button if any pointer
    // to it were left.
    shell.show();
    Settle();
}
