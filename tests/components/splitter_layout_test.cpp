/*
 * Tests the arithmetic of a splitter with no window involved: pane sizes, the bar between panes,
 * resizing, turning and dragging. Sizes are measured along the split axis, and each border is the
 * running sum of the sizes before it. The last pane takes what the others leave. A drag runs from
 * MouseDown through MouseMove to MouseUp, which applies the border, or to CancelDrag, which does
 * not; OnDragStep announces each bar to draw or erase. Halves are rounded to the even neighbour,
 * which fixes several of the expected numbers.
 */
#include "components/splitter_layout.h"

#include <gtest/gtest.h>

#include "components/half_even.h"

namespace {

// The module window's splitter: two panes side by side in 777 pixels, bar 3 pixels thick.
TSplitterLayout WardenSplitter() {
    TSplitterLayout layout;
    layout.Orientation = swVertical;
    layout.Thickness = 3;
    layout.Width = 777;
    layout.Height = 520;
    layout.Panes = {{308, 0}, {469, 0}};
    return layout;
}

// Drops the second number of each pane, its minimum size, so that the tests can compare sizes
// alone.
std::vector<int> Sizes(const TSplitterLayout& layout) {
    std::vector<int> sizes;
    for (const TPaneMetrics& p : layout.Panes) sizes.push_back(p.PaneSize);
    return sizes;
}

}  // namespace

TEST(HalfEven, HalvesGoToTheEvenNeighbour) {
    struct Case {
        double value;
        long long rounded;
    } cases[] = {{17.5, 18},  {10.5, 10},  {0.5, 0},  {1.5, 2},  {2.5, 2},
                 {2.4999, 2}, {2.5001, 3}, {-0.5, 0}, {-1.5, -2}};
    for (const Case& c : cases) EXPECT_EQ(RoundHalfEven(c.value), c.rounded) << c.value;
}

TEST(SplitterLayout, BarHalvesForEachThickness) {
    // The low half is the thickness halved and cut down, the high half is rounded to even.
    // Thickness 3 gives 1 and 2, thickness 5 gives 2 and 2, thickness 7 gives 3 and 4.
    const int lo[] = {0, 1, 1, 2, 2, 3, 3, 4, 4};
    const int hi[] = {0, 1, 2, 2, 2, 3, 4, 4, 4};
    TSplitterLayout layout;
    for (int t = 1; t <= 9; ++t) {
        layout.Thickness = static_cast<std::uint8_t>(t);
        EXPECT_EQ(layout.LowHalfThickness(), lo[t - 1]) << t;
        EXPECT_EQ(layout.HighHalfThickness(), hi[t - 1]) << t;
    }
    layout.SetThickness(0);
    EXPECT_EQ(layout.Thickness, 1);
    layout.SetThickness(256);  // 0 in the property's 8 bits: no bar of no thickness either
    EXPECT_EQ(layout.Thickness, 1);
    layout.SetThickness(255);
    EXPECT_EQ(layout.Thickness, 255);
}

TEST(SplitterLayout, PanesLeaveAGapOfTheBarsThicknessBetweenThem) {
    TSplitterLayout layout = WardenSplitter();
    // The border is at 308. Pane 0 ends at 308 - 1 = 307 and pane 1 starts at 308 + 2 = 310,
    // leaving 3 pixels, and 777 - 310 = 467 remain for its width.
    EXPECT_EQ(layout.AlignPanes(),
              (std::vector<TPaneBounds>{{0, 0, 307, 520}, {310, 0, 467, 520}}));
    // The rectangle is left, top, right, bottom with the right edge exclusive. It reaches one
    // pixel past the gap, from 307 to 310, so a bar of thickness 3 covers 4 columns.
    EXPECT_EQ(layout.GetBarRect(308), (TSplitRect{307, 0, 311, 520}));

    layout.Panes = {{100, 0}, {100, 0}, {577, 0}};
    // The borders are at 100 and 200. The middle pane loses pixels on both sides: it runs from 102
    // to 199, which is 97 wide.
    EXPECT_EQ(layout.AlignPanes(),
              (std::vector<TPaneBounds>{{0, 0, 99, 520}, {102, 0, 97, 520}, {202, 0, 575, 520}}));

    layout.Orientation = swHorizontal;
    layout.Width = 400;
    layout.Height = 200;
    layout.Panes = {{120, 0}, {80, 0}};
    EXPECT_EQ(layout.AlignPanes(), (std::vector<TPaneBounds>{{0, 0, 400, 119}, {0, 122, 400, 78}}));
    EXPECT_EQ(layout.GetBarRect(120), (TSplitRect{0, 119, 400, 123}));

    // A single pane has no bar and fills the whole area, whatever its stored size says.
    layout.Panes = {{5, 0}};
    EXPECT_EQ(layout.AlignPanes(), (std::vector<TPaneBounds>{{0, 0, 400, 200}}));
}

// A stored minimum of 0 acts as 32 here. The upper limit for pane 0 is 777 - 32 - 3 = 742, and the
// lower limit is 32.
TEST(SplitterLayout, PaneSizeSetterKeepsBothNeighboursAboveTheirMinimum) {
    struct Case {
        int pane;
        int value;
        std::vector<int> sizes;
    } cases[] = {
        {0, 200, {200, 577}},
        {0, 760, {742, 35}},  // the far pane keeps its minimum 32 plus the bar
        {0, 10, {32, 745}},
        {1, 100, {308, 469}},  // the last pane always takes what the others leave
    };
    for (const Case& c : cases) {
        TSplitterLayout layout = WardenSplitter();
        layout.SetPaneSize(c.pane, c.value);
        EXPECT_EQ(Sizes(layout), c.sizes) << c.pane << " := " << c.value;
    }
    TSplitterLayout single = WardenSplitter();
    single.Panes = {{100, 0}};
    single.SetPaneSize(0, 5);
    EXPECT_EQ(Sizes(single), std::vector<int>{777});

    // Limits that cross: the upper one wins.
    TSplitterLayout tight = WardenSplitter();
    // Pane 0 may be at most 100 - 60 - 3 = 37 but at least 60. The result is 37, so the far pane
    // keeps its minimum at the cost of this one.
    tight.Panes = {{50, 60}, {50, 60}};
    tight.Width = 100;
    tight.SetPaneSize(0, 50);
    EXPECT_EQ(Sizes(tight), (std::vector<int>{37, 63}));
}

// Scaling 308 by 1000 / 777 gives 396.4, stored as 396, and the last pane gets 1000 - 396 = 604.
// Without proportional resizing the first pane keeps 308.
TEST(SplitterLayout, ResizingScalesAllPanesOrOnlyTheLast) {
    TSplitterLayout proportional = WardenSplitter();
    proportional.Resize(1000, 520);
    EXPECT_EQ(Sizes(proportional), (std::vector<int>{396, 604}));
    TSplitterLayout last_only = WardenSplitter();
    last_only.ProportionalResize = false;
    last_only.Resize(1000, 520);
    EXPECT_EQ(Sizes(last_only), (std::vector<int>{308, 692}));

    // Nothing to scale by: the sizes stay and the last pane takes the extent.
    TSplitterLayout empty = WardenSplitter();
    empty.Panes = {{0, 0}, {0, 0}};
    empty.Resize(500, 520);
    EXPECT_EQ(Sizes(empty), (std::vector<int>{0, 500}));
    // A fit below 0 or beyond 16 bits stores the nearest size that can be stored.
    TSplitterLayout shrunk = WardenSplitter();
    shrunk.ProportionalResize = false;
    // The last pane would be 100 - 308 = -208, which is stored as 0.
    shrunk.Resize(100, 520);
    EXPECT_EQ(Sizes(shrunk), (std::vector<int>{308, 0}));
}

TEST(SplitterLayout, OrientationChangeRescalesToTheOtherAxis) {
    TSplitterLayout layout;
    layout.Width = 400;
    layout.Height = 200;
    layout.Panes = {{150, 0}, {250, 0}};
    // The extent goes from 400 to 200, so each size is halved. The result tells whether the
    // orientation changed, hence false for the repeated call.
    EXPECT_TRUE(layout.SetOrientation(swHorizontal));
    EXPECT_EQ(Sizes(layout), (std::vector<int>{75, 125}));
    EXPECT_FALSE(layout.SetOrientation(swHorizontal));
    TSplitterLayout flat;
    flat.Width = 0;
    flat.Height = 200;
    flat.Panes = {{150, 0}, {250, 0}};
    // The first pane stays at 150 and the last is cut from 250 to 200 - 150 = 50.
    flat.SetOrientation(swHorizontal);  // no scale from a width of 0: sizes kept, then fitted
    EXPECT_EQ(Sizes(flat), (std::vector<int>{150, 50}));
}

namespace {

struct DragCase {
    const char* name;
    TSplitPoint press;
    std::vector<TSplitPoint> moves;
    bool started;
    std::vector<int> sizes;
    int draws;   // drawing steps, the first press included
    int erases;  // erasing steps, the release included
};

}  // namespace

// The press point itself becomes the border, so pressing at 309 and releasing moves it there from
// 308. A press draws one bar, a move to another border position erases the old bar and draws a new
// one, and the release erases the last. Two effective moves therefore give 3 draws and 3 erases.
TEST(SplitterLayout, DragSequences) {
    const DragCase cases[] = {
        {"press on the bar and release", {309, 50}, {}, true, {309, 468}, 1, 1},
        {"drag to the far limit", {308, 50}, {{500, 60}, {745, 60}}, true, {742, 35}, 3, 3},
        {"drag beyond the far limit", {308, 50}, {{900, 60}}, true, {742, 35}, 2, 2},
        {"drag beyond the near limit", {307, 50}, {{2, 60}}, true, {32, 745}, 2, 2},
        {"move along the bar draws nothing",
         {308, 50},
         {{308, 400}, {308, 10}},
         true,
         {308, 469},
         1,
         1},
        {"press off the bar", {100, 50}, {{500, 60}}, false, {308, 469}, 0, 0},
    };
    for (const DragCase& c : cases) {
        TSplitterLayout layout = WardenSplitter();
        int draws = 0, erases = 0;
        std::vector<TSplitRect> shown;
        // Treats the bar as an inverting drawing: the same rectangle a second time removes it,
        // whichever step is named. The list ends empty only if each bar was taken away with
        // exactly the rectangle it was drawn with. It is set before the press, because the press
        // already draws.
        layout.OnDragStep = [&](TSplitterLayout::DragStep step, TSplitRect rect) {
            (step == TSplitterLayout::DragStep::Draw ? draws : erases)++;
            auto it = std::find(shown.begin(), shown.end(), rect);
            if (it != shown.end())
                shown.erase(it);
            else
                shown.push_back(rect);
        };
        EXPECT_EQ(layout.MouseDown(c.press), c.started) << c.name;
        for (TSplitPoint p : c.moves) layout.MouseMove(p);
        layout.MouseUp();
        EXPECT_EQ(Sizes(layout), c.sizes) << c.name;
        EXPECT_EQ(draws, c.draws) << c.name;
        EXPECT_EQ(erases, c.erases) << c.name;
        EXPECT_TRUE(shown.empty()) << c.name << ": a bar was left on screen";
        EXPECT_EQ(layout.DragIndex(), -1) << c.name;
    }
}

TEST(SplitterLayout, MovesKeepTheLastPointAndALostDragAppliesNothing) {
    TSplitterLayout layout = WardenSplitter();
    ASSERT_TRUE(layout.MouseDown({308, 5}));
    layout.MouseMove({308, 300});
    EXPECT_EQ(layout.DragPoint(), (TSplitPoint{308, 300}));
    layout.MouseMove({600, 300});
    int erases = 0;
    // Installed after the moves, so it sees only the erase that CancelDrag causes. The last bar
    // was at 600, hence 599 to 603.
    layout.OnDragStep = [&](TSplitterLayout::DragStep step, TSplitRect rect) {
        EXPECT_EQ(step, TSplitterLayout::DragStep::Erase);
        EXPECT_EQ(rect, (TSplitRect{599, 0, 603, 520}));
        ++erases;
    };
    layout.CancelDrag();
    EXPECT_EQ(erases, 1);
    EXPECT_EQ(layout.DragIndex(), -1);
    // With no drag under way MouseUp reports false and leaves the sizes alone.
    EXPECT_FALSE(layout.MouseUp());
    EXPECT_EQ(Sizes(layout), (std::vector<int>{308, 469}));
}

TEST(SplitterLayout, TheLastBarThatContainsThePressWins) {
    TSplitterLayout layout = WardenSplitter();
    layout.Thickness = 9;
    // The borders are at 300 and 304, closer together than the bar is thick, so the two bars
    // overlap.
    layout.Panes = {{300, 0}, {4, 0}, {473, 0}};
    ASSERT_TRUE(layout.MouseDown({302, 5}));  // inside both bar 0 (296..304) and bar 1 (300..308)
    EXPECT_EQ(layout.DragIndex(), 1);
}
