/*
 * Checks the VCL-style controls against the behaviour their callers count on: alignment, list box
 * messages, grid cells, image lists and system colours. Most tests set up a control without a
 * parent and compare returned values. The alignment and colour tests show a window and call Settle
 * before they look at geometry or pixels. List boxes are reached in two ways, directly with
 * Perform and by handle with SendMessageA.
 */
#include "vcl/controls.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include "gui_test_support.h"
#include "vcl/ext_ctrls.h"
#include "vcl/forms.h"
#include "vcl/grids.h"
#include "vcl/img_list.h"
#include "vcl/std_ctrls.h"

TEST(Align, StripsTakeTheirSidesInOrderAndTheClientChildTheRest) {
    QWidget parent;
    parent.resize(300, 200);
    auto make = [&](int w, int h, TAlign align) {
        auto* panel = new TPanel(&parent);
        panel->resize(w, h);
        SetAlign(panel, align);
        return panel;
    };
    TPanel* top = make(10, 30, alTop);
    TPanel* bottom = make(10, 20, alBottom);
    TPanel* left = make(50, 10, alLeft);
    TPanel* client = make(1, 1, alClient);
    // Created last, yet it must be placed before the left and client panels: top and bottom strips
    // are laid out ahead of the side ones, and creation order counts among strips of the same
    // side.
    TPanel* second_top = make(10, 15, alTop);
    parent.show();
    Settle();
    EXPECT_EQ(top->geometry(), QRect(0, 0, 300, 30));
    EXPECT_EQ(second_top->geometry(), QRect(0, 30, 300, 15));
    EXPECT_EQ(bottom->geometry(), QRect(0, 180, 300, 20));
    // The two top strips take 30 + 15 = 45 pixels and the bottom one 20, leaving 200 - 45 - 20 =
    // 135 for the left panel. The client panel gets what is right of it, 300 - 50 = 250 wide.
    EXPECT_EQ(left->geometry(), QRect(0, 45, 50, 135));
    EXPECT_EQ(client->geometry(), QRect(50, 45, 250, 135));

    // A hidden panel gives up its strip: the second one moves to y = 0 and the client height grows
    // by 30 to 165.
    top->hide();
    Settle();
    EXPECT_EQ(second_top->geometry(), QRect(0, 0, 300, 15));
    EXPECT_EQ(client->geometry(), QRect(50, 15, 250, 165));
    parent.resize(400, 200);
    Settle();
    // The extra width goes to the client panel: 400 - 50 = 350.
    EXPECT_EQ(client->geometry(), QRect(50, 15, 350, 165));
}

TEST(ListBox, MessagesKeepTheItemsAsTheListBoxDoes) {
    TListBox box(nullptr);
    box.SetSorted(true);
    for (const char* name : {"Guest", "administrator", "Backup"})
        box.Perform(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    // The order ignores case: by byte value, "administrator" would come after "Backup" and
    // "Guest".
    EXPECT_EQ(box.Items(), (std::vector<std::string>{"administrator", "Backup", "Guest"}));
    EXPECT_EQ(box.Perform(LB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(box.Perform(LB_DELETESTRING, 7, 0), LB_ERR);
    // A successful delete returns the number of items left, here 2; index 7 is past the end and
    // gives LB_ERR.
    EXPECT_EQ(box.Perform(LB_DELETESTRING, 0, 0), 2);
    char text[32];
    // After the delete, index 1 is "Guest"; the result is its length without the terminating null.
    EXPECT_EQ(box.Perform(LB_GETTEXT, 1, reinterpret_cast<LPARAM>(text)), 5);
    EXPECT_STREQ(text, "Guest");
    box.Perform(LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(box.Count(), 0);
}

TEST(StringGrid, CellsHitTestingAndMouseSelection) {
    TStringGrid grid(nullptr);
    grid.SetColCount(9);
    grid.SetRowCount(6);
    grid.SetDefaultColWidth(23);
    grid.SetDefaultRowHeight(15);
    // Column 0 gets no width, so x = 1 already falls in column 1.
    grid.SetColWidths(0, 0);
    grid.resize(200, 120);
    grid.SetCells(1, 0, "NS");
    int marker = 0;
    grid.SetObjects(2, 3, &marker);
    EXPECT_EQ(grid.Cells(1, 0), "NS");
    EXPECT_EQ(grid.Objects(2, 3), &marker);
    // Reading a cell outside the 9 by 6 grid gives an empty text instead of failing.
    EXPECT_EQ(grid.Cells(20, 20), "");

    // The last point lies beyond the cells and must give -1 for both: eight columns of 23 pixels
    // end at 184 and six rows of 15 at 90, or at 192 and 96 with a one-pixel line after each.
    struct Case {
        int x, y, col, row;
    } cases[] = {{1, 1, 1, 0}, {25, 17, 2, 1}, {50, 40, 3, 2}, {199, 119, -1, -1}};
    for (const Case& c : cases) {
        int col, row;
        grid.MouseToCell(c.x, c.y, col, row);
        EXPECT_EQ(col, c.col) << c.x << "," << c.y;
        EXPECT_EQ(row, c.row) << c.x << "," << c.y;
    }
    grid.show();
    // The press falls in cell (1, 1) and the release in (3, 3), so the drag selects the block
    // between them, both corners included.
    QTest::mousePress(&grid, Qt::LeftButton, {}, QPoint(10, 20));
    QTest::mouseMove(&grid, QPoint(60, 55));
    QTest::mouseRelease(&grid, Qt::LeftButton, {}, QPoint(60, 55));
    EXPECT_EQ(grid.Selection(), (TGridRect{1, 1, 3, 3}));
}

TEST(ImageList, StripsAreCutWithTheTransparentColourAndHandlesShare) {
    QImage strip(32, 16, QImage::Format_RGB32);
    strip.fill(ColorToQColor(clOlive));
    // Draws a red line at y = 5 across the right half alone, so the second image differs from the
    // first, which is all olive.
    for (int x = 16; x < 32; ++x) strip.setPixelColor(x, 5, ColorToQColor(clRed));
    TImageList list;
    // The 32-pixel strip is cut into two images, and the result is the index of the first one
    // added.
    EXPECT_EQ(list.AddMasked(strip, clOlive), 0);
    ASSERT_EQ(list.Count(), 2);
    QImage second = list.Bitmap(1).toImage();
    EXPECT_EQ(qAlpha(second.pixel(0, 0)), 0);
    // Pixel 3 of the second image is x = 19 of the strip, on the red line; the olive pixel at its
    // corner has become transparent.
    EXPECT_EQ(QColorToColor(second.pixelColor(3, 5)), clRed);

    TImageList taker;
    // The taker shows the two images without adding any, while the handle still leads back to the
    // list that made it.
    taker.SetHandle(list.Handle());
    EXPECT_EQ(taker.Count(), 2);
    EXPECT_EQ(TImageList::FromHandle(list.Handle()), &list);
    EXPECT_TRUE(list.Bitmap(7).isNull());
}

TEST(ListBox, SendMessageThroughTheWindowTableReachesTheListBox) {
    TListBox box(nullptr);
    // Checked first because a send to a null handle reaches no box, and the failures below would
    // then say little.
    ASSERT_NE(box.Handle(), nullptr);
    EXPECT_EQ(SendMessageA(box.Handle(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Domain Users")),
              0);
    EXPECT_EQ(
        SendMessageA(box.Handle(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Domain Admins")), 1);
    EXPECT_EQ(SendMessageA(box.Handle(), LB_GETCOUNT, 0, 0), 2);
    // This box is not sorted, so "Domain Users" stays ahead of "Domain Admins".
    EXPECT_EQ(box.Items(), (std::vector<std::string>{"Domain Users", "Domain Admins"}));
    SendMessageA(box.Handle(), LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(box.Count(), 0);
}

// A panel left at its default face colour groups controls on its form: both must show one grey,
// while a colour stated outright (even the classic grey) is painted as it stands.
TEST(SystemColors, APanelPaintsTheBackgroundOfItsFormAndExplicitColoursStay) {
    TForm form;
    form.resize(200, 120);
    auto* plain = new TPanel(form.Client());
    // Without a bevel, no edge shading is drawn in the panel.
    plain->SetBevelOuter(bvNone);
    plain->setGeometry(0, 0, 100, 40);
    auto* silver = new TPanel(form.Client());
    silver->SetBevelOuter(bvNone);
    silver->SetColor(clSilver);
    silver->setGeometry(0, 40, 100, 40);
    form.show();
    Settle();
    const QImage picture = SaveScreenshot(&form, "panel_on_form");
    // The picture covers the whole form, so points inside the panels and the client area are first
    // mapped to form coordinates. The third point, at x = 150, lies to the right of both panels,
    // which end at 100.
    const QPoint in_plain = plain->mapTo(&form, QPoint(50, 20));
    const QPoint in_silver = silver->mapTo(&form, QPoint(50, 20));
    const QPoint on_form = form.Client()->mapTo(&form, QPoint(150, 60));

    const int form_pixel = PixelColor(picture, on_form.x(), on_form.y());
    // The form's own pixel is checked against its palette first, since the plain panel is then
    // compared with that pixel and not with a fixed grey.
    EXPECT_EQ(form_pixel, QColorToColor(form.palette().color(QPalette::Window)));
    EXPECT_EQ(PixelColor(picture, in_plain.x(), in_plain.y()), form_pixel);
    EXPECT_EQ(ColorToRGB(clBtnFace), form_pixel);
    EXPECT_EQ(PixelColor(picture, in_silver.x(), in_silver.y()), clSilver);
}
