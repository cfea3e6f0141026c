#include "vcl/ext_ctrls.h"

#include <QPainter>

namespace {
void DrawBevel(QPainter& p, QRect& r, TBevelCut cut, int width) {
    if (cut == bvNone) return;
    QColor top_left = ColorToQColor(cut == bvRaised ? clBtnHighlight : clBtnShadow);
    QColor bottom_right = ColorToQColor(cut == bvRaised ? clBtnShadow : clBtnHighlight);
    for (int i = 0; i < width; ++i) {
        p.setPen(top_left);
        p.drawLine(r.left(), r.top(), r.right(), r.top());
        p.drawLine(r.left(), r.top(), r.left(), r.bottom());
        p.setPen(bottom_right);
        p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        p.drawLine(r.right(), r.top(), r.right(), r.bottom());
        r.adjust(1, 1, -1, -1);
    }
}
}  // namespace

TPanel::TPanel(QWidget* parent) : QFrame(parent) {
    setAutoFillBackground(false);
    UpdateMargins();
}

void TPanel::SetCaption(const std::string& caption) {
    caption_ = caption;
    update();
}

void TPanel::SetBevelOuter(TBevelCut cut) {
    bevel_outer_ = cut;
    UpdateMargins();
}

void TPanel::SetBevelInner(TBevelCut cut) {
    bevel_inner_ = cut;
    UpdateMargins();
}

void TPanel::SetBevelWidth(int width) {
    bevel_width_ = width;
    UpdateMargins();
}

void TPanel::SetColor(TColor color) {
    color_ = color;
    update();
}

void TPanel::UpdateMargins() {
    int m =
        (bevel_outer_ != bvNone ? bevel_width_ : 0) + (bevel_inner_ != bvNone ? bevel_width_ : 0);
    setContentsMargins(m, m, m, m);
    AlignControls(this);
    update();
}

void TPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), ColorToQColor(color_));
    QRect r = rect();
    DrawBevel(p, r, bevel_outer_, bevel_width_);
    DrawBevel(p, r, bevel_inner_, bevel_width_);
    if (!caption_.empty()) {
        p.setPen(ColorToQColor(clWindowText));
        p.setFont(font());
        p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, QString::fromStdString(caption_));
    }
}

TScrollBox::TScrollBox(QWidget* parent) : QFrame(parent) {}
