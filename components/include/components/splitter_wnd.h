// The splitter window: a container that lays its panes out one after the other along one axis
// with a bar between each two neighbours, which the user drags with the mouse (either button) to
// move the border between the two panes beside it.
//
// TPane is a container for ordinary (aligned) controls. Its owner creates and destroys it; the
// splitter keeps an ordered list of its panes (attach with TPane::SetSplitterWnd) and makes them
// its child widgets. Destroying a pane takes it out of its splitter; destroying the splitter
// detaches its panes before they go with it. The arithmetic lives in TSplitterLayout; this widget
// paints the drag bar (inverted on top of the panes) and forwards mouse and size events. A drag
// whose mouse is lost (the splitter hidden, its window deactivated, the button released where the
// splitter did not see it) ends with the bar erased and the sizes unchanged.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "components/splitter_layout.h"
#include "vcl/ext_ctrls.h"

class TPane;
class SplitterOverlay;

enum TBarStyle : std::uint8_t { sbCheckered, sbSolid };

class TSplitterWnd final : public TPanel {
  public:
    explicit TSplitterWnd(QWidget* parent);
    ~TSplitterWnd() override;

    TOrientation Orientation() const { return layout_.Orientation; }
    void SetOrientation(TOrientation orientation);
    int Thickness() const { return layout_.Thickness; }
    void SetThickness(int thickness);
    TCursor CursorHorz() const { return cursor_horz_; }
    void SetCursorHorz(TCursor cursor);
    TCursor CursorVert() const { return cursor_vert_; }
    void SetCursorVert(TCursor cursor);
    TCursor ControlCursor() const { return control_cursor_; }
    void SetControlCursor(TCursor cursor);
    bool ProportionalResize() const { return layout_.ProportionalResize; }
    void SetProportionalResize(bool proportional) { layout_.ProportionalResize = proportional; }
    TBarStyle BarStyle() const { return bar_style_; }
    void SetBarStyle(TBarStyle style) { bar_style_ = style; }

    std::function<void(TSplitterWnd* sender, TSplitRect& rect, bool& owner_draw)> OnDrawDragRect;
    std::function<void(TSplitterWnd* sender, TSplitRect& rect, bool& owner_draw)> OnEraseDragRect;
    std::function<void(TMouseButton button, TShiftState shift, int x, int y)> OnMouseDown;
    std::function<void(TShiftState shift, int x, int y)> OnMouseMove;
    std::function<void(TMouseButton button, TShiftState shift, int x, int y)> OnMouseUp;

    int GetPaneCount() const { return layout_.Count(); }
    TPane* GetPane(int i) const;
    // Moves the pane at from to to (the others shift); std::out_of_range ("List index out of
    // bounds (n)") when either index names no pane, and nothing moves.
    void MovePane(int from, int to);
    void AlignPanes();
    void FitLastPane() { layout_.FitLastPane(); }
    void ScalePanes(bool all_panes) { layout_.ScalePanes(all_panes); }
    // What the window's creation does: lays the panes out again without rescaling them. Runs on
    // the first show, and when the program re-creates the window (moving it to another parent).
    void CreateWnd();
    // Ends a drag under way as when the mouse is lost.
    void CancelDrag();

    const TSplitterLayout& Layout() const { return layout_; }
    bool Dragging() const { return layout_.DragIndex() != -1; }
    // The bar rectangles that are inverted on screen now.
    const std::vector<TSplitRect>& DrawnBars() const { return drawn_; }

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

  private:
    friend class TPane;
    void MousePress(QMouseEvent* event);
    void MouseMove(QMouseEvent* event);
    void MouseRelease(QMouseEvent* event);
    void AddPane(TPane* pane);
    void RemovePane(TPane* pane);
    void RenumberPanes();
    void DragStep(TSplitterLayout::DragStep step, TSplitRect rect);
    void DrawDragBar(const TSplitRect& rect);
    void UpdateCursor();

    TSplitterLayout layout_;
    std::vector<TPane*> panes_;
    TCursor cursor_horz_ = crVSplit;
    TCursor cursor_vert_ = crHSplit;
    TCursor control_cursor_ = crDefault;
    TBarStyle bar_style_ = sbCheckered;
    bool created_ = false;
    std::vector<TSplitRect> drawn_;
    SplitterOverlay* overlay_;
};

class TPane final : public TScrollBox {
  public:
    explicit TPane(QWidget* parent);
    ~TPane() override;

    TSplitterWnd* SplitterWnd() const { return splitter_; }
    void SetSplitterWnd(TSplitterWnd* splitter);
    int PaneIndex() const { return index_; }
    void SetPaneIndex(int index);
    int PaneSize() const;
    void SetPaneSize(int size);
    int MinPaneSize() const { return min_size_; }
    void SetMinPaneSize(int size);

  private:
    friend class TSplitterWnd;
    TSplitterWnd* splitter_ = nullptr;
    int index_ = 0;
    std::uint16_t size_ = 0;  // while detached
    std::uint16_t min_size_ = 0;
};
