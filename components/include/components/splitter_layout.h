// The arithmetic of the splitter window: pane sizes along one axis, the bars between them, and a
// drag of a bar, without any widget.
//
// Panes are laid out one after the other along the axis (top to bottom for swHorizontal, left to
// right for swVertical); pane i owns PaneSize pixels of the extent, its parts of the bars beside
// it included, and bar i lies at the offset Sum(i) between pane i and pane i + 1. Sizes are
// 16-bit: a computed size outside 0..65535 is stored as the nearest of the two. A scale with
// nothing to scale (sizes adding up to 0, a splitter of width or height 0) leaves the sizes as
// they are. The drag sequence calls back for each drawing step (draw or erase a bar rectangle);
// the widget paints. Everything runs on the thread that owns the splitter.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

enum TOrientation : std::uint8_t { swHorizontal, swVertical };

// Left, top, right, bottom; right and bottom exclusive.
struct TSplitRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool operator==(const TSplitRect&) const = default;
    bool Contains(int x, int y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
};

struct TSplitPoint {
    int X = 0;
    int Y = 0;
    bool operator==(const TSplitPoint&) const = default;
};

struct TPaneBounds {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool operator==(const TPaneBounds&) const = default;
};

struct TPaneMetrics {
    std::uint16_t PaneSize = 0;
    std::uint16_t MinPaneSize = 0;  // 0: twice the system's scroll-bar thickness across the axis
};

class TSplitterLayout {
  public:
    enum class DragStep { Draw, Erase };
    // Asked for each drawing step of a drag with the rectangle about to be inverted.
    std::function<void(DragStep step, TSplitRect rect)> OnDragStep;

    TOrientation Orientation = swVertical;
    std::uint8_t Thickness = 3;
    bool ProportionalResize = true;
    int Width = 400;  // outer size of the splitter
    int Height = 200;
    std::vector<TPaneMetrics> Panes;

    int Count() const { return static_cast<int>(Panes.size()); }
    int Extent() const { return Orientation == swHorizontal ? Height : Width; }
    int CrossSize() const { return Orientation == swHorizontal ? Width : Height; }
    int LowHalfThickness() const { return Thickness / 2; }
    int HighHalfThickness() const;
    int SumPaneSizes(int n) const;  // S(0) + ... + S(n); 0 for n < 0
    int GetMinPaneSize(int i) const;

    // The thickness is 8 bits wide; a value that comes to 0 in them is stored as 1.
    void SetThickness(int thickness) {
        auto stored = static_cast<std::uint8_t>(thickness);
        Thickness = stored == 0 ? 1 : stored;
    }
    std::vector<TPaneBounds> AlignPanes() const;
    void FitLastPane();
    void ScalePanes(bool all_panes);
    // The PaneSize setter of an attached pane (one pane: the extent; the last of several:
    // nothing), then FitLastPane.
    void SetPaneSize(int i, int value);
    // Rescales the sizes to the other axis; false when the orientation did not change.
    bool SetOrientation(TOrientation orientation);
    // A size change of the splitter: scale all panes or let the last take the change.
    void Resize(int width, int height);

    TSplitRect GetBarRect(int offset) const;
    TSplitRect DragRect(TSplitPoint point) const;
    void ClampDragPos(int bar, TSplitPoint& point) const;
    int DragPosToSize(int bar, TSplitPoint point) const;

    // The drag: a press on a bar starts it, moves follow, the release applies the last position.
    // Press returns whether a drag started; Release whether sizes were applied.
    bool MouseDown(TSplitPoint point);
    void MouseMove(TSplitPoint point);
    bool MouseUp();
    // Ends a drag whose mouse was lost: the bar is erased, nothing is applied.
    void CancelDrag();
    int DragIndex() const { return drag_index_; }
    TSplitPoint DragPoint() const { return drag_point_; }

  private:
    static std::uint16_t Store(long long size);
    void Step(DragStep step, TSplitRect rect) const {
        if (OnDragStep) OnDragStep(step, rect);
    }

    int drag_index_ = -1;
    TSplitPoint drag_point_;
};
