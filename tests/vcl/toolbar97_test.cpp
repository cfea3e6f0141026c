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
    delete moved;
    ASSERT_EQ(bar->ControlCount(), 3);
    EXPECT_EQ(bar->Controls(0), create);
    EXPECT_EQ(create->Hint(), "Create Snapshot");

    delete bar;  // its controls stay with their owner
    EXPECT_EQ(create->Toolbar(), nullptr);
    EXPECT_EQ(create->Hint(), "Create Snapshot");
}

TEST(Toolbar97, GlyphStripGivesEnabledAndDisabledPictures) {
    TForm form;
    QPixmap strip(44, 22);
    strip.fill(Qt::green);
    {
        QPainter p(&strip);
        p.fillRect(22, 0, 22, 22, Qt::gray);
    }
    TToolbarButton97 button(&form);
    button.SetGlyph(strip);
    button.SetNumGlyphs(2);
    EXPECT_EQ(button.icon().pixmap(22, QIcon::Normal).toImage().pixelColor(5, 5),
              QColor(Qt::green));
    EXPECT_EQ(button.icon().pixmap(22, QIcon::Disabled).toImage().pixelColor(5, 5),
              QColor(Qt::gray));
}
