// TDragGauge: a horizontal bar that fills in proportion to CurValue out of MaxValue, in a flat or
// a sunken frame, with a centred text (a percentage, "n of m", or nothing), and, when allowed, a
// value that follows the mouse while a button is held down on it.
//
// CurValue is clamped to 0..MaxValue when it is set (the upper limit is tested first and wins
// when the two cross); changing MaxValue does not clamp it again. Setting CurValue to the value it
// holds does nothing; any other setting repaints and calls Change, which fires OnChange with the
// clamped value. Each paint builds the whole picture off screen and copies it in one operation.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "vcl/controls.h"

// The gauge's own frame styles, distinct from the border styles of forms.
enum TBorderStyle { bsSimple = 0, bsComplex = 1 };
enum TTextStyle { tsPercent = 0, tsNumbers = 1, tsNone = 2 };

class TDragGauge : public QWidget {
  public:
    explicit TDragGauge(QWidget* parent);

    std::int32_t MaxValue() const { return max_value_; }
    void SetMaxValue(std::int32_t value);
    std::int32_t CurValue() const { return cur_value_; }
    void SetCurValue(std::int32_t value);
    TColor BarColor() const { return bar_color_; }
    void SetBarColor(TColor color);
    TBorderStyle BorderStyle() const { return border_style_; }
    void SetBorderStyle(TBorderStyle style);
    TTextStyle TextStyle() const { return text_style_; }
    void SetTextStyle(TTextStyle style);
    bool AllowUserDrag() const { return allow_user_drag_; }
    void SetAllowUserDrag(bool allow);
    bool Dragging() const { return dragging_; }

    std::function<void(QObject* sender, std::int32_t value)> OnChange;
    std::function<void(TMouseButton button, TShiftState shift, int x, int y)> OnMouseDown;
    std::function<void(TShiftState shift, int x, int y)> OnMouseMove;
    std::function<void(TMouseButton button, TShiftState shift, int x, int y)> OnMouseUp;

    std::int32_t Percent() const { return ValueToPercent(cur_value_, max_value_); }
    // The text drawn now: "37%", "12 of 40" or "".
    std::string Text() const;
    // The bar's right edge in pixels for a control width (at most width - 1).
    int BarLength(int width) const;

    static std::int32_t ValueToPercent(std::int32_t value, std::int32_t total);
    static std::int32_t PercentToValue(std::int32_t percent, std::int32_t total);
    static std::int32_t Clamp(std::int32_t low, std::int32_t high, std::int32_t value);

  protected:
    virtual void Change();
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void FollowMouse(int x);

    std::int32_t max_value_ = 100;
    std::int32_t cur_value_ = 0;
    TColor bar_color_ = clRed;
    TBorderStyle border_style_ = bsComplex;
    TTextStyle text_style_ = tsPercent;
    bool allow_user_drag_ = true;
    bool dragging_ = false;
};
