/*
 * Tests the gauge from its arithmetic up to its pixels and mouse handling. Value and maximum give
 * a truncated percentage, which in turn drives the text and the bar length, while a pointer
 * position is turned back into a value. The maximum can be changed without adjusting the current
 * value, so several tests set the two in a deliberate order to reach percentages above 100.
 */
#include "engine/drag_gauge.h"

#include <gtest/gtest.h>

#include <QTest>

#include "gui_test_support.h"

TEST(DragGauge, PercentagesAndValuesTruncate) {
    struct Case {
        // The product value * 100 is formed first and then divided, cutting towards zero: 200 / 3
        // gives 66 and -100 / 3 gives -33. A total of 0 yields 0 without dividing. For 30000000
        // the product 3000000000 wraps to -1294967296, and divided by 60000000 that is -21.
        int value, total, percent;
    } percents[] = {{1, 3, 33},      {2, 3, 66},
                    {0, 0, 0},       {5, 0, 0},
                    {150, 100, 150}, {-1, 3, -33},
                    {3, -5, -60},    {30000000, 60000000, -21}};  // the product wraps at 32 bits
    for (const Case& c : percents)
        EXPECT_EQ(TDragGauge::ValueToPercent(c.value, c.total), c.percent)
            << c.value << "/" << c.total;
    // 50 * 199 / 100 is 99.5 and is cut to 99. Percentages above 100 are not capped here, so 150
    // gives 298.
    EXPECT_EQ(TDragGauge::PercentToValue(50, 199), 99);
    EXPECT_EQ(TDragGauge::PercentToValue(33, 10), 3);
    EXPECT_EQ(TDragGauge::PercentToValue(150, 199), 298);
    EXPECT_EQ(TDragGauge::Clamp(0, 100, 150), 100);
    EXPECT_EQ(TDragGauge::Clamp(0, 100, -5), 0);
    EXPECT_EQ(TDragGauge::Clamp(0, -5, 3), -5);  // the upper limit is tested first
    // -10 is not above the upper limit -5, so the lower limit decides and gives 0, a result above
    // the upper limit.
    EXPECT_EQ(TDragGauge::Clamp(0, -5, -10), 0);
}

TEST(DragGauge, SettingTheValueClampsRepaintsAndReportsTheClampedValue) {
    TDragGauge gauge(nullptr);
    EXPECT_EQ(gauge.width(), 200);
    EXPECT_EQ(gauge.height(), 20);
    EXPECT_EQ(gauge.MaxValue(), 100);
    EXPECT_EQ(gauge.BarColor(), clRed);
    std::vector<int> changes;
    gauge.OnChange = [&](QObject* sender, std::int32_t value) {
        EXPECT_EQ(sender, &gauge);
        changes.push_back(value);
    };
    // The steps run on one gauge and build on each other, so their order must be kept. With
    // maximum -5, setting 3 stores -5, which is 100%; setting -10 then stores 0.
    struct Step {
        int max;
        int set;
        int stored;
        bool fires;
        std::string text;
    } steps[] = {
        {100, 150, 100, true, "100%"},  {100, 100, 100, false, "100%"},
        {100, 200, 100, true, "100%"},  // the comparison is made before clamping
        {100, -5, 0, true, "0%"},       {200, 150, 150, true, "75%"},
        {100, 150, 150, false, "150%"},  // lowering the maximum keeps the value
        {-5, 3, -5, true, "100%"},      {-5, -10, 0, true, "0%"},
        {0, 7, 0, true, "0%"},
    };
    for (const Step& s : steps) {
        // Taken before SetMaxValue, so the step from 200 to 100 also shows that changing the
        // maximum alone reports nothing.
        std::size_t before = changes.size();
        gauge.SetMaxValue(s.max);
        gauge.SetCurValue(s.set);
        EXPECT_EQ(gauge.CurValue(), s.stored) << s.set;
        EXPECT_EQ(changes.size() > before, s.fires) << s.set;
        if (s.fires) {
            EXPECT_EQ(changes.back(), s.stored);
        }
        EXPECT_EQ(gauge.Text(), s.text) << s.set;
    }
    // The last step left value and maximum at 0, hence "0 of 0".
    gauge.SetTextStyle(tsNumbers);
    EXPECT_EQ(gauge.Text(), "0 of 0");
    gauge.SetTextStyle(tsNone);
    EXPECT_EQ(gauge.Text(), "");
}

TEST(DragGauge, BarLengthFollowsThePercentageAndStopsAtTheFrame) {
    TDragGauge gauge(nullptr);
    gauge.SetCurValue(50);
    EXPECT_EQ(gauge.BarLength(200), 99);
    gauge.SetMaxValue(200);
    // 150 must be set while the maximum is still 200, or it would be clamped. Lowering the maximum
    // then makes it 150%, and the 298 pixels this gives for a width of 200 are cut to 199.
    gauge.SetCurValue(150);
    gauge.SetMaxValue(100);
    EXPECT_EQ(gauge.BarLength(200), 199);
    gauge.SetMaxValue(0);
    EXPECT_EQ(gauge.BarLength(200), 0);
}

TEST(DragGauge, PaintedFramesAndBars) {
    TDragGauge gauge(nullptr);
    // Text is switched off so that no letters cover the sampled pixels.
    gauge.SetTextStyle(tsNone);
    gauge.SetCurValue(50);  // bar edge 99
    gauge.SetBorderStyle(bsSimple);
    gauge.show();
    QImage simple = SaveScreenshot(&gauge, "drag_gauge_simple");
    struct Pixel {
        int x, y;
        TColor color;
    };
    // The samples sit on both sides of each border: x 98 is the last column of the bar and 99 the
    // first behind it, and the corners show which edge owns them.
    const Pixel simple_pixels[] = {
        {0, 0, clBtnShadow},
        {198, 0, clBtnShadow},
        {0, 18, clBtnShadow},
        {199, 19, clBtnHighlight},
        {199, 5, clBtnHighlight},
        {5, 19, clBtnHighlight},
        {1, 1, clRed},
        {98, 18, clRed},
        {99, 10, clBtnFace},
        {198, 18, clBtnFace},
    };
    for (const Pixel& p : simple_pixels)
        EXPECT_EQ(PixelColor(simple, p.x, p.y), ColorToRGB(p.color)) << "simple " << p.x << "," << p.y;

    gauge.SetBorderStyle(bsComplex);
    gauge.SetBarColor(clTeal);
    QImage complex = SaveScreenshot(&gauge, "drag_gauge_complex");
    // This frame is two pixels thick, so the bar starts at 2,2; its last column is 97, one less
    // than with the simple frame.
    const Pixel complex_pixels[] = {
        {0, 0, cl3DDkShadow},      {198, 0, cl3DDkShadow},   {0, 18, cl3DDkShadow},
        {199, 19, clBtnHighlight}, {199, 0, clBtnHighlight}, {0, 19, clBtnHighlight},
        {1, 1, clBtnShadow},       {197, 1, clBtnShadow},    {1, 17, clBtnShadow},
        {198, 18, clBtnFace},      {2, 18, clBtnFace},       {2, 2, clTeal},
        {97, 16, clTeal},          {98, 10, clBtnFace},      {50, 17, clBtnFace},
    };
    for (const Pixel& p : complex_pixels)
        EXPECT_EQ(PixelColor(complex, p.x, p.y), ColorToRGB(p.color)) << "complex " << p.x << "," << p.y;

    // The value is still 50 here; a maximum of 0 alone brings the percentage, and with it the bar,
    // to nothing.
    gauge.SetMaxValue(0);
    gauge.SetTextStyle(tsPercent);
    QImage empty = SaveScreenshot(&gauge, "drag_gauge_empty");
    EXPECT_EQ(PixelColor(empty, 2, 2), ColorToRGB(clBtnFace));  // no bar at 0%
    EXPECT_EQ(gauge.Text(), "0%");

    gauge.SetMaxValue(40);
    gauge.SetCurValue(12);
    gauge.SetTextStyle(tsNumbers);
    SaveScreenshot(&gauge, "drag_gauge_numbers");
}

TEST(DragGauge, TheMouseSetsThePointersPercentageOnlyWhenAllowed) {
    TDragGauge gauge(nullptr);
    gauge.show();
    // With the default maximum of 100, value and percentage are the same number, so x 98 of 200
    // reads directly as 50 and x 148 as 75.
    QTest::mousePress(&gauge, Qt::LeftButton, {}, QPoint(98, 10));
    EXPECT_TRUE(gauge.Dragging());
    EXPECT_EQ(gauge.CurValue(), 50);
    QTest::mouseMove(&gauge, QPoint(148, 10));
    EXPECT_EQ(gauge.CurValue(), 75);
    QTest::mouseRelease(&gauge, Qt::LeftButton, {}, QPoint(148, 10));
    EXPECT_FALSE(gauge.Dragging());
    // Once the button is released, moving the pointer must not change the value any more.
    QTest::mouseMove(&gauge, QPoint(20, 10));
    EXPECT_EQ(gauge.CurValue(), 75);

    gauge.SetAllowUserDrag(false);
    QTest::mousePress(&gauge, Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_FALSE(gauge.Dragging());
    EXPECT_EQ(gauge.CurValue(), 75);
}
