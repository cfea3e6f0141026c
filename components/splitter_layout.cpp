/*
 * Computes how a row or stack of panes shares a splitter's length, and runs the mouse drag that
 * moves a bar. Each PaneSize counts from one bar's centre line to the next, so the sizes add up to
 * the extent, and AlignPanes takes the bar halves off when it turns them into rectangles. Changes
 * of size, orientation or scale end in FitLastPane, which lets the last pane absorb what is left.
 * A drag goes from MouseDown through MouseMove to MouseUp or CancelDrag, sharing drag_index_ (-1
 * when idle) and drag_point_.
 */
#include "components/splitter_layout.h"

#include <algorithm>

#include "components/half_even.h"
#include "vcl/metrics.h"

// Sizes are kept in 16 bits, so results are cut to 0..65535 here instead of wrapping: -5 becomes
// 0.
std::uint16_t TSplitterLayout::Store(long long size) {
    return static_cast<std::uint16_t>(std::clamp<long long>(size, 0, 65535));
}

// An exact half goes to the even neighbour: thickness 3 gives 2, and 5 also gives 2.
int TSplitterLayout::HighHalfThickness() const {
    return static_cast<int>(RoundHalfEven(Thickness / 2.0));
}

// The sum includes pane n, so it is the position of the bar after pane n; n = -1 gives 0.
int TSplitterLayout::SumPaneSizes(int n) const {
    int sum = 0;
    for (int i = 0; i <= n && i < Count(); ++i) sum += Panes[static_cast<std::size_t>(i)].PaneSize;
    return sum;
}

// A minimum of 0 means none was set, and twice the system scroll bar size stands in.
int TSplitterLayout::GetMinPaneSize(int i) const {
    int own = Panes[static_cast<std::size_t>(i)].MinPaneSize;
    if (own != 0) return own;
    return 2 * GetSystemMetrics(Orientation == swHorizontal ? SM_CYHSCROLL : SM_CXVSCROLL);
}

std::vector<TPaneBounds> TSplitterLayout::AlignPanes() const {
    std::vector<TPaneBounds> bounds;
    int count = Count();
    if (count == 0) return bounds;
    if (count == 1) {
        bounds.push_back({0, 0, Width, Height});
        return bounds;
    }
    int lo = LowHalfThickness();
    int hi = HighHalfThickness();
    int k = CrossSize();
    int far_edge = 0;
    for (int i = 0; i < count; ++i) {
        int s = Panes[static_cast<std::size_t>(i)].PaneSize;
        int start = i == 0 ? 0 : far_edge + Thickness;
        // The end panes lose one bar half and inner panes a whole bar. With thickness 4, halves of
        // 2 and three sizes of 100, the panes cover 0-98, 102-198 and 202-300. A size smaller than
        // its share of the bar gives a negative length.
        int length = i == 0 ? s - lo : i == count - 1 ? s - hi : s - Thickness;
        if (Orientation == swHorizontal)
            bounds.push_back({0, start, k, length});
        else
            bounds.push_back({start, 0, length, k});
        far_edge = start + length;
    }
    return bounds;
}

// With an extent of 300 and sizes adding up to 290, a last pane of 90 becomes 100. If the others
// alone exceed the extent, it stops at 0.
void TSplitterLayout::FitLastPane() {
    if (Panes.empty()) return;
    int sum = SumPaneSizes(Count() - 1);
    if (sum != Extent()) {
        TPaneMetrics& last = Panes.back();
        last.PaneSize = Store(static_cast<long long>(last.PaneSize) + Extent() - sum);
    }
}

void TSplitterLayout::ScalePanes(bool all_panes) {
    int n = all_panes ? Count() - 1 : Count() - 2;
    long long room = Extent();
    // The last pane keeps its size and the others share the rest: extent 400 with sizes 200, 200
    // and 100 gives factor 0.75, hence 150, 150 and 100.
    if (!all_panes && Count() > 0) room -= Panes.back().PaneSize;
    if (n >= 0) {
        int total = SumPaneSizes(n);
        if (total != 0) {  // nothing to scale by otherwise: the sizes stay
            double factor = static_cast<double>(room) / total;
            for (int i = 0; i <= n; ++i) {
                TPaneMetrics& pane = Panes[static_cast<std::size_t>(i)];
                pane.PaneSize = Store(RoundHalfEven(pane.PaneSize * factor));
            }
        }
    }
    FitLastPane();
}

// Resizing trades space with the next pane only. The last of several panes has no next one, so its
// request changes nothing beyond the final fit.
void TSplitterLayout::SetPaneSize(int i, int value) {
    int count = Count();
    if (i < 0 || i >= count) return;
    if (count == 1) {
        Panes[0].PaneSize = Store(Extent());
    } else if (i < count - 1) {
        TPaneMetrics& pane = Panes[static_cast<std::size_t>(i)];
        TPaneMetrics& next = Panes[static_cast<std::size_t>(i + 1)];
        long long old_size = pane.PaneSize;
        long long next_size = next.PaneSize;
        // Leaves the next pane its minimum plus a bar: sizes 100 and 100, thickness 4 and a
        // minimum of 30 allow at most 166.
        long long upper = old_size + next_size - Thickness - GetMinPaneSize(i + 1);
        long long total = old_size + next_size;
        long long size = value;
        if (upper < value)
            size = upper;
        else if (value < GetMinPaneSize(i))
            size = GetMinPaneSize(i);
        pane.PaneSize = Store(size);
        // Uses the size as stored, after clamping, so the pair keeps its total.
        next.PaneSize = Store(total - pane.PaneSize);
    }
    FitLastPane();
}

bool TSplitterLayout::SetOrientation(TOrientation orientation) {
    if (orientation == Orientation) return false;
    Orientation = orientation;
    // Sizes scale from the old axis to the new: turning a 400 by 200 splitter horizontal makes a
    // pane of 100 into 50.
    double from = orientation == swHorizontal ? Width : Height;
    double to = orientation == swHorizontal ? Height : Width;
    if (from != 0) {  // a splitter of no width or height gives no scale
        for (TPaneMetrics& pane : Panes)
            pane.PaneSize = Store(RoundHalfEven(pane.PaneSize / from * to));
    }
    FitLastPane();
    return true;
}

void TSplitterLayout::Resize(int width, int height) {
    Width = width;
    Height = height;
    if (ProportionalResize)
        ScalePanes(true);
    else
        FitLastPane();
}

TSplitRect TSplitterLayout::GetBarRect(int offset) const {
    int lo = LowHalfThickness();
    int hi = HighHalfThickness();
    int k = CrossSize();
    if (Orientation == swHorizontal) return {0, offset - lo, k, offset + hi + 1};
    return {offset - lo, 0, offset + hi + 1, k};
}

TSplitRect TSplitterLayout::DragRect(TSplitPoint point) const {
    return GetBarRect(Orientation == swHorizontal ? point.Y : point.X);
}

void TSplitterLayout::ClampDragPos(int bar, TSplitPoint& point) const {
    // With sizes of 100, minimums of 30 and bar 1, the position stays within 130..270. The upper
    // limit is applied last and wins if the two cross.
    int lower = GetMinPaneSize(bar) + SumPaneSizes(bar - 1);
    int upper = SumPaneSizes(bar + 1) - GetMinPaneSize(bar + 1);
    int& along = Orientation == swHorizontal ? point.Y : point.X;
    if (along < lower) along = lower;
    if (along > upper) along = upper;
}

// Returns the change in size, not the size: bar 0 at 100 dropped at 130 gives 30, which MouseUp
// adds to the pane.
int TSplitterLayout::DragPosToSize(int bar, TSplitPoint point) const {
    return (Orientation == swHorizontal ? point.Y : point.X) - SumPaneSizes(bar);
}

bool TSplitterLayout::MouseDown(TSplitPoint point) {
    drag_index_ = -1;
    for (int i = 0; i <= Count() - 2; ++i)
        if (GetBarRect(SumPaneSizes(i)).Contains(point.X, point.Y)) drag_index_ = i;
    if (drag_index_ == -1) return false;
    drag_point_ = point;
    Step(DragStep::Draw, DragRect(point));
    return true;
}

void TSplitterLayout::MouseMove(TSplitPoint point) {
    if (drag_index_ == -1) return;
    ClampDragPos(drag_index_, point);
    // A step is sent only when the bar really moves, and the old rectangle is erased before the
    // new one is drawn, so draws and erases stay paired.
    if (DragRect(point) != DragRect(drag_point_)) {
        Step(DragStep::Erase, DragRect(drag_point_));
        Step(DragStep::Draw, DragRect(point));
    }
    drag_point_ = point;
}

bool TSplitterLayout::MouseUp() {
    if (drag_index_ == -1) return false;
    int bar = drag_index_;
    Step(DragStep::Erase, DragRect(drag_point_));
    // drag_index_ is reset only after this.
    SetPaneSize(bar,
                Panes[static_cast<std::size_t>(bar)].PaneSize + DragPosToSize(bar, drag_point_));
    drag_index_ = -1;
    return true;
}

void TSplitterLayout::CancelDrag() {
    if (drag_index_ == -1) return;
    Step(DragStep::Erase, DragRect(drag_point_));
    drag_index_ = -1;
}
