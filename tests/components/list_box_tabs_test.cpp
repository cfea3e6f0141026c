/*
 * Checks a list box that expands tabs to configured stops and keeps a horizontal extent as wide as
 * its widest item. The free function TabbedTextWidth is tested first with a fake measure, then the
 * conversions between dialog units and pixels, then the box itself. Stops can be set in either
 * unit and read in both. The extent must follow additions, deletions, font changes and raw list
 * box messages, and a last test reads pixels to see where text lands.
 */
#include "components/list_box_tabs.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QScrollBar>

#include "gui_test_support.h"

namespace {
// Stands in for a font: with 5 pixels for each character the expected widths can be worked out by
// hand.
int FiveEach(std::string_view text) { return static_cast<int>(text.size()) * 5; }
}  // namespace

// A tab advances to the next stop beyond the text so far. With stops 20 and 50, "a\tb\tc\td" goes
// 5, 20, 25, 50, 55, then 50 + 40 = 90, and "d" ends at 95. With the single stop 30, eight letters
// end at 40, so the tab goes to 60 and "c" ends at 65.
TEST(TabbedTextWidth, TabsStopAtTheStopsOrTheirMultiples) {
    struct Case {
        const char* text;
        std::vector<int> stops;
        int width;
    } cases[] = {
        {"abc", {}, 15},
        {"ab\tc", {}, 45},         // default spacing 40
        {"abcdefghi\tc", {}, 85},  // 45 passes the first default stop
        {"ab\tc", {30}, 35},       // one stop repeats
        {"abcdefgh\tc", {30}, 65},
        {"a\tb\tc", {20, 50}, 55},
        {"a\tb\tc\td", {20, 50}, 95},  // past the last stop: every 40 on from it
        {"abcdefgh\tx", {20, 50}, 55},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TabbedTextWidth(c.text, c.stops, 40, FiveEach), c.width) << c.text;
}

// Four dialog units make one base unit, so pixels are dialog * base / 4. For base 7, 10 units give
// 17.5 and become 18, while 6 units give 10.5 and become 10. The way back is pixels * 4 / base.
TEST(ListBoxTabs, ConversionsRoundHalvesToEven) {
    struct Case {
        int base, dialog, pixels;
    } to_pixels[] = {{8, 10, 20}, {8, 20, 40}, {7, 10, 18}, {7, 6, 10}, {7, 2, 4}, {6, 3, 4}};
    for (const Case& c : to_pixels)
        EXPECT_EQ(TListBoxTabs::DialogToPixels(c.dialog, c.base), c.pixels)
            << c.base << " " << c.dialog;
    EXPECT_EQ(TListBoxTabs::PixelsToDialog(100, 8), 50);
    EXPECT_EQ(TListBoxTabs::PixelsToDialog(7, 8), 4);  // 3.5
    EXPECT_EQ(TListBoxTabs::PixelsToDialog(5, 8), 2);  // 2.5
    EXPECT_EQ(TListBoxTabs::PixelsToDialog(5, 0), 0);  // no base unit: nothing to divide by
}

TEST(ListBoxTabs, StopsConvertBetweenDialogUnitsAndPixels) {
    TListBoxTabs box(nullptr);
    // The pixel values below hold only for a base of 8, where one dialog unit is 2 pixels, so
    // another font stops the test here.
    ASSERT_EQ(box.DialogBaseX(), 8);
    box.SetTabsDlg({10, 20});
    // TabHigh is the index of the last stop, not the count, so an empty list gives -1.
    EXPECT_EQ(box.TabHigh(), 1);
    EXPECT_EQ(box.TabStopPix(0), 20);
    EXPECT_EQ(box.TabStopPix(1), 40);
    box.SetTabsPix({100});
    EXPECT_EQ(box.TabHigh(), 0);
    EXPECT_EQ(box.TabStopDlg(0), 50);
    EXPECT_EQ(box.TabStopPix(0), 100);
    box.SetTabsPix({1, 3});  // 0.5 and 1.5 dialog units round to even
    EXPECT_EQ(box.TabStopDlg(0), 0);
    EXPECT_EQ(box.TabStopDlg(1), 2);

    // Of 45 stops only the first 41 are kept, indexes 0 to 40. Stop 40 is 4 * 41 = 164 dialog
    // units, which is 328 pixels.
    std::vector<int> many(45);
    for (int i = 0; i < 45; ++i) many[static_cast<std::size_t>(i)] = 4 * (i + 1);
    box.SetTabsDlg(many);
    EXPECT_EQ(box.TabHigh(), 40);
    EXPECT_EQ(box.TabStopPix(40), 8 * 41);
    box.SetTabsDlg({});
    EXPECT_EQ(box.TabHigh(), -1);
}

TEST(ListBoxTabs, ExtentWidensOnAddShrinksOnDeleteAndClearsToZero) {
    TListBoxTabs box(nullptr);
    box.resize(120, 100);
    box.SetTabsPix({80});
    QFontMetrics metrics(box.font());
    const std::string short_item = "Guest\tBuilt-in";
    const std::string wide_item = "Administrator\tBuilt-in account for administering the computer";
    box.Add(short_item);
    int short_extent = box.TextExtent(short_item);
    EXPECT_EQ(box.ScrollWidth(), short_extent);
    // "Guest" does not appear in the sum because it ends before the stop at 80; the text after the
    // tab starts there. The advance of one "X" is added as a margin.
    EXPECT_EQ(short_extent,
              metrics.horizontalAdvance("X") + 80 + metrics.horizontalAdvance("Built-in"));
    box.Add(wide_item);
    EXPECT_EQ(box.ScrollWidth(), box.TextExtent(wide_item));
    box.show();
    Settle();
    EXPECT_GT(box.horizontalScrollBar()->maximum(), 0);  // wider than the box: it scrolls sideways
    SaveScreenshot(&box, "list_box_tabs");

    // Item 1 is the widest, so deleting it forces a new maximum over the items that remain.
    box.Delete(1);
    EXPECT_EQ(box.ScrollWidth(), short_extent);
    // A larger font makes the stored extent stale; the box has to measure its items again without
    // being asked.
    QFont bigger = box.font();
    bigger.setPointSize(bigger.pointSize() * 2);
    box.setFont(bigger);
    EXPECT_EQ(box.ScrollWidth(), box.TextExtent(short_item));
    EXPECT_GT(box.ScrollWidth(), short_extent);
    box.Clear();
    EXPECT_EQ(box.ScrollWidth(), 0);
}

// Messages sent through Perform bypass Add and Clear, so the extent has to be kept up in the
// message handling as well.
TEST(ListBoxTabs, ItemsArrivingAsMessagesAreMeasuredToo) {
    TListBoxTabs box(nullptr);
    box.SetTabsPix({40});
    const char* item = "Users\tOrdinary users";
    box.Perform(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    EXPECT_EQ(box.ScrollWidth(), box.TextExtent(item));
    box.Perform(LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("x"));
    EXPECT_EQ(box.ScrollWidth(), box.TextExtent(item));  // a narrower item never narrows it
    box.Perform(LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(box.ScrollWidth(), 0);
}

TEST(ListBoxTabs, ItemsAreDrawnOnceWithTheirTabsAtTheStops) {
    TListBoxTabs box(nullptr);
    box.resize(320, 60);
    box.SetTabsPix({200});
    box.Add("Guest\tBuilt-in");
    box.show();
    Settle();
    QImage picture = box.viewport()->grab().toImage();
    QRect row = box.visualRect(box.model()->index(0, 0));
    QFontMetrics metrics(box.font());
    // Text is dark on the light item, whatever shading the style gives the item itself.
    auto inked = [&](int from, int to) {
        for (int x = from; x < to; ++x)
            for (int y = row.top() + 2; y <= row.bottom() - 2; ++y)  // inside the item's frame
                if (qGray(picture.pixel(x, y)) < 128) return true;
        return false;
    };
    // The name starts 2 pixels inside the row, and 2 more are allowed for glyph edges, so the
    // empty stretch tested next begins clear of the text.
    const int name_end = row.left() + 2 + metrics.horizontalAdvance("Guest") + 2;
    EXPECT_TRUE(inked(row.left(), name_end));
    // Between the name and the stop there is nothing: no second copy of the text at other stops.
    EXPECT_FALSE(inked(name_end, row.left() + 198));
    EXPECT_TRUE(inked(row.left() + 200, row.left() + 200 + metrics.horizontalAdvance("Built-in")));
}
