/*
 * Draws a progress gauge that the user can also set by dragging. The property setters store a
 * value and repaint at once; SetCurValue also limits it to the range and reports it through
 * OnChange. Painting goes from the value to a percentage, from that to a bar length, and then to a
 * picture built off screen. Mouse presses and moves lead through FollowMouse back to SetCurValue,
 * with dragging_ marking the time between press and release.
 */
#include "engine/drag_gauge.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cstdio>

TDragGauge::TDragGauge(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);  // the whole picture is drawn every time
    resize(200, 20);
    // MaxValue 100 and CurValue 0 are set above without a repaint; the rest through the setters.
    SetBorderStyle(bsComplex);
    SetBarColor(clRed);
    SetTextStyle(tsPercent);
    SetAllowUserDrag(true);
}

std::int32_t TDragGauge::ValueToPercent(std::int32_t value, std::int32_t total) {
    // An empty range counts as 0 percent and avoids a division by zero.
    if (total == 0) return 0;
    // The product wraps at 32 bits as the gauge's integer arithmetic does.
    auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(value) * 100u);
    // The fraction is cut off, not rounded: 2 of 3 gives 66.
    return static_cast<std::int32_t>(static_cast<double>(product) / total);
}

std::int32_t TDragGauge::PercentToValue(std::int32_t percent, std::int32_t total) {
    // Cut off towards zero as well: 50 percent of 199 is 99.5 and gives 99.
    return static_cast<std::int32_t>(total * (percent * 0.01));
}

std::int32_t TDragGauge::Clamp(std::int32_t low, std::int32_t high, std::int32_t value) {
    if (value > high) return high;
    if (value < low) return low;
    return value;
}

void TDragGauge::SetMaxValue(std::int32_t value) {
    if (value == max_value_) return;
    max_value_ = value;
    repaint();
}

void TDragGauge::SetCurValue(std::int32_t value) {
    if (value == cur_value_) return;
    // The value is stored before the repaint and the notification, so both see the new one. A
    // request of 150 with a maximum of 100 is stored as 100 and still reported.
    cur_value_ = Clamp(0, max_value_, value);
    repaint();
    Change();
}

void TDragGauge::SetBarColor(TColor color) {
    bar_color_ = color;
    repaint();
}

void TDragGauge::SetBorderStyle(TBorderStyle style) {
    if (style == border_style_) return;
    border_style_ = style;
    repaint();
}

void TDragGauge::SetTextStyle(TTextStyle style) {
    if (style == text_style_) return;
    text_style_ = style;
    repaint();
}

void TDragGauge::SetAllowUserDrag(bool allow) {
    if (allow == allow_user_drag_) return;
    allow_user_drag_ = allow;
    repaint();
}

void TDragGauge::Change() {
    // A handler that sets the same value again does not recurse, because SetCurValue returns
    // early.
    if (OnChange) OnChange(this, cur_value_);
}

std::string TDragGauge::Text() const {
    // The longest text, two 11-character numbers with " of " between them, fits easily.
    char text[64];
    switch (text_style_) {
        case tsPercent:
            std::snprintf(text, sizeof text, "%d%%", Percent());
            break;
        case tsNumbers:
            std::snprintf(text, sizeof text, "%d of %d", cur_value_, max_value_);
            break;
        default:
            text[0] = '\0';
            break;
    }
    return text;
}

int TDragGauge::BarLength(int width) const {
    // Percentages above 100 are cut to the full length. At width 200 the full length is 199, and
    // 50 percent gives 99.
    return std::min(PercentToValue(Percent(), width - 1), width - 1);
}

namespace {
// Rectangles as left, top, right, bottom with the right and bottom edges exclusive.
void Fill(QPainter& p, int left, int top, int right, int bottom, TColor color) {
    // Empty or inverted rectangles are skipped, so very small gauges and very short bars need no
    // special care in paintEvent.
    if (right > left && bottom > top)
        p.fillRect(QRect(left, top, right - left, bottom - top), ColorToQColor(color));
}
}  // namespace

void TDragGauge::paintEvent(QPaintEvent*) {
    const int w = width();
    const int h = height();
    if (w <= 0 || h <= 0) return;
    QPixmap picture(w, h);
    picture.fill(ColorToQColor(clBtnFace));
    {
        // The inner block ends this painter before the picture is copied; a pixmap should not be
        // drawn while it is still being painted on.
        QPainter p(&picture);
        int bar = BarLength(w);
        if (border_style_ == bsSimple) {
            // The three fills overlap on purpose: the shadow survives at the top and left edges,
            // the highlight at the bottom and right, and the face covers the inside.
            Fill(p, 0, 0, w - 1, h - 1, clBtnShadow);
            Fill(p, 2, 2, w, h, clBtnHighlight);
            Fill(p, 1, 1, w - 1, h - 1, clBtnFace);
            if (bar > 0) Fill(p, 1, 1, bar, h - 1, bar_color_);
        } else if (border_style_ == bsComplex) {
            // A pressed flat button: dark shadow over highlight outside, shadow inside, face
            // within.
            Fill(p, 0, 0, w, h, clBtnHighlight);
            Fill(p, 0, 0, w - 1, 1, cl3DDkShadow);
            Fill(p, 0, 0, 1, h - 1, cl3DDkShadow);
            Fill(p, 1, 1, w - 1, h - 1, clBtnFace);
            Fill(p, 1, 1, w - 2, 2, clBtnShadow);
            Fill(p, 1, 1, 2, h - 2, clBtnShadow);
            // The bar stays inside the two-pixel border. A bar length of 3 or less leaves nothing
            // to fill.
            if (bar > 0) Fill(p, 2, 2, bar - 1, h - 3, bar_color_);
        }
        std::string text = Text();
        if (!text.empty()) {
            p.setFont(font());
            p.setPen(palette().color(QPalette::WindowText));
            p.setClipRect(rect());
            QFontMetrics metrics(font());
            QString t = QString::fromStdString(text);
            // Centres the text: a width of 200 and a text 31 wide give x = 85. A text wider than
            // the gauge starts left of it and is clipped.
            int x = (w + 1 - metrics.horizontalAdvance(t)) / 2;
            int y = (h + 1 - metrics.height()) / 2;
            // Qt places text by its baseline, so the ascent is added to the top edge.
            p.drawText(x, y + metrics.ascent(), t);
        }
    }
    QPainter screen(this);
    screen.drawPixmap(0, 0, picture);
}

void TDragGauge::FollowMouse(int x) {
    // Qt keeps sending moves while a button is held, even from outside the widget. At width 200, x
    // = -10 comes out as -4, which SetCurValue holds at 0.
    SetCurValue(ValueToPercent(x + 2, width()));
    repaint();
}

void TDragGauge::mousePressEvent(QMouseEvent* event) {
    QPoint pos = event->position().toPoint();
    GuardEvent([&] {
        // The handler runs first, so one that turns AllowUserDrag off keeps this press from
        // starting a drag.
        if (OnMouseDown) OnMouseDown(MouseButtonOf(event), ShiftStateOf(event), pos.x(), pos.y());
        if (allow_user_drag_) {
            dragging_ = true;
            FollowMouse(pos.x());
        }
    });
}

void TDragGauge::mouseMoveEvent(QMouseEvent* event) {
    QPoint pos = event->position().toPoint();
    GuardEvent([&] {
        if (OnMouseMove) OnMouseMove(ShiftStateOf(event), pos.x(), pos.y());
        if (dragging_) FollowMouse(pos.x());
    });
}

void TDragGauge::mouseReleaseEvent(QMouseEvent* event) {
    QPoint pos = event->position().toPoint();
    // Cleared before the handler runs, so the drag is over even if the handler throws.
    dragging_ = false;
    GuardEvent([&] {
        if (OnMouseUp) OnMouseUp(MouseButtonOf(event), ShiftStateOf(event), pos.x(), pos.y());
    });
}
