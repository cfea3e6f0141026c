/*
 * Puts the pane layout on screen with Qt widgets: the splitter window owns the layout and the list
 * of panes, feeds it sizes and mouse events, and sets the panes' geometry from its answers. The
 * lists panes_ and layout_.Panes run in parallel, and each pane's index_ is its place in both, so
 * every insertion, removal or move must change them together. Drag steps come back from the layout
 * through OnDragStep and end as rectangles in drawn_, which the overlay paints inverted. A pane
 * joins and leaves through SetSplitterWnd, and keeps its own size only while detached.
 */
#include "components/splitter_wnd.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <stdexcept>
#include <string>

// Paints the inverted drag bars over the panes. It lies on top of every pane, lets the mouse
// through, and inverts the pixels beneath it, so drawing a rectangle twice restores the picture.
class SplitterOverlay final : public QWidget {
  public:
    explicit SplitterOverlay(TSplitterWnd* owner) : QWidget(owner), owner_(owner) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Without this Qt would fill the background first, and there would be no pane pixels left
        // to invert.
        setAttribute(Qt::WA_NoSystemBackground);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        if (owner_->DrawnBars().empty()) return;
        QPainter p(this);
        // XOR with white flips every colour bit, so a channel of 0x20 shows as 0xDF and the bar
        // stands out on light and dark panes alike. The checkered brush flips only part of the
        // pixels.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        QBrush brush(Qt::white,
                     owner_->BarStyle() == sbCheckered ? Qt::Dense4Pattern : Qt::SolidPattern);
        for (const TSplitRect& r : owner_->DrawnBars())
            p.fillRect(QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top), brush);
    }

  private:
    TSplitterWnd* owner_;
};

TSplitterWnd::TSplitterWnd(QWidget* parent) : TPanel(parent), overlay_(new SplitterOverlay(this)) {
    SetBevelOuter(bvNone);
    resize(400, 200);
    // Qt holds back the resize event of a widget that is not shown yet, so the layout is given the
    // same size by hand.
    layout_.Width = 400;
    layout_.Height = 200;
    layout_.OnDragStep = [this](TSplitterLayout::DragStep step, TSplitRect rect) {
        DragStep(step, rect);
    };
    // Moves must arrive with no button down too, because MouseMove uses them to notice a missed
    // release.
    setMouseTracking(true);
    overlay_->setGeometry(rect());
}

TSplitterWnd::~TSplitterWnd() {
    // The panes go with their parent window; none may keep pointing here.
    for (TPane* pane : panes_) {
        // The child panes are deleted later, by the QWidget destructor. With splitter_ cleared,
        // ~TPane does not call RemovePane on a window that is already gone.
        pane->splitter_ = nullptr;
        pane->index_ = -1;
    }
    panes_.clear();
    layout_.Panes.clear();
}

void TSplitterWnd::SetOrientation(TOrientation orientation) {
    if (orientation == layout_.Orientation) return;
    // The layout rescales the panes by the ratio of width to height, so both must be current
    // before the call.
    layout_.Width = width();
    layout_.Height = height();
    layout_.SetOrientation(orientation);
    // The cursor follows the orientation even without panes.
    SetControlCursor(orientation == swHorizontal ? cursor_horz_ : cursor_vert_);
    AlignPanes();
}

void TSplitterWnd::SetThickness(int thickness) {
    layout_.SetThickness(thickness);
    AlignPanes();
}

void TSplitterWnd::SetCursorHorz(TCursor cursor) {
    cursor_horz_ = cursor;
    if (layout_.Orientation == swHorizontal) SetControlCursor(cursor);
}

void TSplitterWnd::SetCursorVert(TCursor cursor) {
    cursor_vert_ = cursor;
    if (layout_.Orientation == swVertical) SetControlCursor(cursor);
}

void TSplitterWnd::SetControlCursor(TCursor cursor) {
    control_cursor_ = cursor;
    UpdateCursor();
}

void TSplitterWnd::UpdateCursor() { setCursor(CursorToQCursor(control_cursor_)); }

// An index out of range gives nullptr, while MovePane throws for one.
TPane* TSplitterWnd::GetPane(int i) const {
    return i >= 0 && i < static_cast<int>(panes_.size()) ? panes_[static_cast<std::size_t>(i)]
                                                         : nullptr;
}

// The pane must not be in the list yet: nothing here checks, but SetSplitterWnd returns early for
// the same splitter.
void TSplitterWnd::AddPane(TPane* pane) {
    panes_.push_back(pane);
    layout_.Panes.push_back({pane->size_, pane->min_size_});
    pane->splitter_ = this;
    pane->index_ = static_cast<int>(panes_.size()) - 1;
    // Before the window is first shown, panes keep the sizes they were given, so adding several in
    // turn does not shrink the earlier ones. Afterwards the new pane keeps its size and the others
    // scale to make room.
    if (created_) {
        layout_.Width = width();
        layout_.Height = height();
        layout_.ScalePanes(false);
    }
    AlignPanes();
}

void TSplitterWnd::RemovePane(TPane* pane) {
    auto it = std::find(panes_.begin(), panes_.end(), pane);
    if (it == panes_.end()) return;
    std::size_t index = static_cast<std::size_t>(it - panes_.begin());
    // The layout's entry is about to go, so its size is handed back to the pane, which takes it
    // along to another splitter.
    pane->size_ = layout_.Panes[index].PaneSize;
    pane->splitter_ = nullptr;
    pane->index_ = -1;
    panes_.erase(it);
    layout_.Panes.erase(layout_.Panes.begin() + static_cast<std::ptrdiff_t>(index));
    // The dragged bar may belong to the removed pane or have a new number now, so the drag cannot
    // go on. The layout erases by position only, which still works after the removal.
    if (layout_.DragIndex() != -1) layout_.CancelDrag();
    RenumberPanes();
    if (layout_.ProportionalResize)
        layout_.ScalePanes(true);
    else
        layout_.FitLastPane();
    AlignPanes();  // at once, so the remaining panes never show a gap
}

void TSplitterWnd::RenumberPanes() {
    for (std::size_t i = 0; i < panes_.size(); ++i) panes_[i]->index_ = static_cast<int>(i);
}

void TSplitterWnd::MovePane(int from, int to) {
    int count = static_cast<int>(panes_.size());
    // Both indexes are checked before anything changes, so a throw leaves the two lists matching.
    if (from < 0 || from >= count)
        throw std::out_of_range("List index out of bounds (" + std::to_string(from) + ")");
    if (to < 0 || to >= count)
        throw std::out_of_range("List index out of bounds (" + std::to_string(to) + ")");
    TPane* pane = panes_[static_cast<std::size_t>(from)];
    TPaneMetrics metrics = layout_.Panes[static_cast<std::size_t>(from)];
    panes_.erase(panes_.begin() + from);
    layout_.Panes.erase(layout_.Panes.begin() + from);
    // The target is the final position, counted after the removal: moving pane 0 of A, B, C to 2
    // gives B, C, A.
    panes_.insert(panes_.begin() + to, pane);
    layout_.Panes.insert(layout_.Panes.begin() + to, metrics);
    RenumberPanes();
    AlignPanes();
}

void TSplitterWnd::AlignPanes() {
    layout_.Width = width();
    layout_.Height = height();
    std::vector<TPaneBounds> bounds = layout_.AlignPanes();
    for (std::size_t i = 0; i < bounds.size() && i < panes_.size(); ++i) {
        const TPaneBounds& b = bounds[i];
        // The layout gives negative lengths to panes too small for their share of the bar; such a
        // pane gets size 0.
        panes_[i]->setGeometry(b.Left, b.Top, std::max(0, b.Width), std::max(0, b.Height));
    }
    overlay_->setGeometry(rect());
    // Panes added since would otherwise lie above the overlay and hide the drag bar.
    overlay_->raise();
}

void TSplitterWnd::CreateWnd() {
    SetCaption("");
    created_ = true;
    AlignPanes();
}

void TSplitterWnd::showEvent(QShowEvent* event) {
    TPanel::showEvent(event);
    // Runs at the first show only; from then on AddPane makes room by scaling the other panes.
    if (!created_) CreateWnd();
}

void TSplitterWnd::resizeEvent(QResizeEvent* event) {
    TPanel::resizeEvent(event);
    // Resize changes only the stored sizes; AlignPanes then moves the widgets.
    layout_.Resize(width(), height());
    AlignPanes();
}

void TSplitterWnd::DrawDragBar(const TSplitRect& rect) {
    // Inverting twice restores the screen: a rectangle drawn again is taken away.
    auto it = std::find(drawn_.begin(), drawn_.end(), rect);
    if (it != drawn_.end())
        drawn_.erase(it);
    else
        drawn_.push_back(rect);
    overlay_->raise();
    overlay_->update();
}

void TSplitterWnd::DragStep(TSplitterLayout::DragStep step, TSplitRect rect) {
    // While this is true the window draws or erases the bar itself, as it does whenever no handler
    // is set.
    bool owner_draw = true;
    auto& handler = step == TSplitterLayout::DragStep::Draw ? OnDrawDragRect : OnEraseDragRect;
    if (handler) handler(this, rect, owner_draw);
    if (owner_draw) DrawDragBar(rect);
}

// The layout goes first, because its erase step still passes through DragStep and takes the bar
// out of drawn_.
void TSplitterWnd::CancelDrag() {
    layout_.CancelDrag();
    // Whatever an owner-drawn step left behind goes with the drag.
    if (!drawn_.empty()) {
        drawn_.clear();
        overlay_->update();
    }
}

void TSplitterWnd::mousePressEvent(QMouseEvent* event) {
    GuardEvent([&] { MousePress(event); });
}

void TSplitterWnd::mouseMoveEvent(QMouseEvent* event) {
    GuardEvent([&] { MouseMove(event); });
}

void TSplitterWnd::mouseReleaseEvent(QMouseEvent* event) {
    GuardEvent([&] { MouseRelease(event); });
}

void TSplitterWnd::MousePress(QMouseEvent* event) {
    QPoint p = event->position().toPoint();
    if (OnMouseDown) OnMouseDown(MouseButtonOf(event), ShiftStateOf(event), p.x(), p.y());
    if (Dragging()) return;  // a second button during a drag neither restarts nor strands the bar
    // The bar's hit rectangle spans the whole cross side, so the layout needs the current size
    // before testing the press.
    layout_.Width = width();
    layout_.Height = height();
    layout_.MouseDown({p.x(), p.y()});
}

void TSplitterWnd::MouseMove(QMouseEvent* event) {
    QPoint p = event->position().toPoint();
    if (OnMouseMove) OnMouseMove(ShiftStateOf(event), p.x(), p.y());
    if (Dragging() && event->buttons() == Qt::NoButton) {
        CancelDrag();  // the release happened where we could not see it
        return;
    }
    layout_.MouseMove({p.x(), p.y()});
}

void TSplitterWnd::MouseRelease(QMouseEvent* event) {
    QPoint p = event->position().toPoint();
    // Qt leaves the released button out of buttons(), so NoButton means that the last one has gone
    // up.
    if (event->buttons() != Qt::NoButton) return;  // another button is still held: the drag goes on
    // MouseUp returns true only if a drag ended, and it changes sizes without moving any widget.
    if (layout_.MouseUp()) AlignPanes();
    if (OnMouseUp) OnMouseUp(MouseButtonOf(event), ShiftStateOf(event), p.x(), p.y());
}

bool TSplitterWnd::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::Hide:
        case QEvent::WindowDeactivate:
        case QEvent::UngrabMouse:
        case QEvent::ParentAboutToChange:
            // After these events the button release may never arrive, so the drag ends with the
            // sizes unchanged. The event still goes on to the base class.
            if (Dragging()) GuardEvent([this] { CancelDrag(); });
            break;
        default:
            break;
    }
    return TPanel::event(event);
}

// ---- TPane -------------------------------------------------------------------------------------

TPane::TPane(QWidget* parent) : TScrollBox(parent) {
    setCursor(Qt::ArrowCursor);  // the splitter's cursor is for its bars only
}

// Taking itself out closes the gap and leaves no dangling pointer in the splitter's list.
TPane::~TPane() {
    if (splitter_) splitter_->RemovePane(this);
}

void TPane::SetSplitterWnd(TSplitterWnd* splitter) {
    if (splitter == splitter_) return;
    if (splitter_) splitter_->RemovePane(this);
    // Qt hides a widget when its parent changes, so the state is read before setParent and a
    // visible pane is shown again.
    bool was_hidden = isHidden();
    setParent(splitter);
    if (splitter) {
        if (!was_hidden) show();
        splitter->AddPane(this);
    }
}

void TPane::SetPaneIndex(int index) {
    if (!splitter_) return;  // a detached pane ignores the value
    splitter_->MovePane(index_, index);
}

// While attached, the layout's entry is the valid size; size_ is refreshed only when the pane is
// removed.
int TPane::PaneSize() const {
    if (splitter_) return splitter_->layout_.Panes[static_cast<std::size_t>(index_)].PaneSize;
    return size_;
}

void TPane::SetPaneSize(int size) {
    if (!splitter_) {
        size_ = static_cast<std::uint16_t>(std::clamp(size, 0, 65535));
        return;
    }
    splitter_->layout_.Width = splitter_->width();
    splitter_->layout_.Height = splitter_->height();
    // The layout may grant less than was asked, as the neighbour keeps its minimum.
    splitter_->layout_.SetPaneSize(index_, size);
    splitter_->AlignPanes();
}

void TPane::SetMinPaneSize(int size) {
    // Kept in the pane as well, so it goes along to the next splitter. Current sizes do not
    // change; the new limit counts from the next resize or drag.
    min_size_ = static_cast<std::uint16_t>(std::clamp(size, 0, 65535));
    if (splitter_)
        splitter_->layout_.Panes[static_cast<std::size_t>(index_)].MinPaneSize = min_size_;
}
