/*
 * Draws simple framed controls with QPainter and builds a group of radio buttons from Qt widgets.
 * The setters of the painted controls store a value and ask for a repaint, and the look is worked
 * out from the stored values in paintEvent. A panel's bevel setters also pass through
 * UpdateMargins, so that its children stay clear of the edges. The radio group keeps its own
 * chosen index, and both clicks and program changes go through SetItemIndex, with a flag that
 * silences the signals it causes itself.
 */
#include "vcl/ext_ctrls.h"

#include <QPainter>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// Draws one bevel and shrinks r by its width, so a second call draws inside the first. With bvNone
// r is untouched. A 100 x 50 rectangle at the origin with width 2 comes back as 96 x 46 at (2, 2),
// the space left for the inner bevel or the caption.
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

// Each bevel that is present adds bevel_width_ to the margin: two bevels of width 2 give 4 pixels
// on every side. The new margins are set before AlignControls runs, so that it can work from them.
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
    // r has already been narrowed by the outer bevel here, so the order of these two calls decides
    // which one lies outside.
    DrawBevel(p, r, bevel_inner_, bevel_width_);
    if (!caption_.empty()) {
        p.setPen(ColorToQColor(clWindowText));
        p.setFont(font());
        p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, QString::fromStdString(caption_));
    }
}

void TPanel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    if (OnResize) GuardEvent(OnResize);
}

TScrollBox::TScrollBox(QWidget* parent) : QFrame(parent) {}

// ---- TRadioGroup -------------------------------------------------------------------------------

TRadioGroup::TRadioGroup(QWidget* parent) : QGroupBox(parent) { new QVBoxLayout(this); }

std::string TRadioGroup::Caption() const { return title().toStdString(); }

void TRadioGroup::SetCaption(const std::string& caption) {
    setTitle(QString::fromStdString(caption));
}

// Replaces the whole list and leaves nothing chosen. OnClick does not run, even if an item was
// chosen before. Deleting a button also takes it out of the layout.
void TRadioGroup::SetItems(const std::vector<std::string>& items) {
    for (QRadioButton* b : buttons_) delete b;
    buttons_.clear();
    item_index_ = -1;
    for (const std::string& text : items) {
        auto* button = new QRadioButton(QString::fromStdString(text), this);
        // Each button is its own: the group decides which one is chosen, so that none can be.
        button->setAutoExclusive(false);
        // Taken before push_back, so it is the button's own place in buttons_: 0 for the first
        // one. The captured number stays right because the list is rebuilt as a whole.
        int index = static_cast<int>(buttons_.size());
        connect(button, &QRadioButton::toggled, this,
                [this, index](bool checked) { Toggled(index, checked); });
        layout()->addWidget(button);
        buttons_.push_back(button);
    }
}

std::vector<std::string> TRadioGroup::Items() const {
    std::vector<std::string> items;
    for (QRadioButton* b : buttons_) items.push_back(b->text().toStdString());
    return items;
}

QRadioButton* TRadioGroup::Button(int index) const {
    return index >= 0 && index < Count() ? buttons_[static_cast<std::size_t>(index)] : nullptr;
}

// An index out of range means no choice and becomes -1. Setting the index it already has does
// nothing, so OnClick runs on a real change to an item, whether the change came from a click or
// from code.
void TRadioGroup::SetItemIndex(int index) {
    if (index < 0 || index >= Count()) index = -1;
    if (index == item_index_) return;
    // setChecked emits toggled, which would come back through Toggled while the choice is half
    // made. Going from item 0 to item 2 causes two such signals, and both are ignored.
    setting_ = true;
    for (int i = 0; i < Count(); ++i) buttons_[static_cast<std::size_t>(i)]->setChecked(i == index);
    setting_ = false;
    // Stored before OnClick, so that the handler reads the new index.
    item_index_ = index;
    if (index >= 0 && OnClick) GuardEvent(OnClick);
}

// Receives a button's change of state. With item 0 chosen, a click on item 1 arrives as (1, true),
// and SetItemIndex then unchecks button 0 under the setting_ flag.
void TRadioGroup::Toggled(int index, bool checked) {
    if (setting_) return;
    if (!checked) {
        // A click on the chosen button does not unchoose it.
        if (index == item_index_) {
            setting_ = true;
            buttons_[static_cast<std::size_t>(index)]->setChecked(true);
            setting_ = false;
        }
        return;
    }
    SetItemIndex(index);
}

// ---- TImage ------------------------------------------------------------------------------------

TImage::TImage(QWidget* parent) : QWidget(parent) {}

void TImage::SetPicture(const QPixmap& picture) {
    picture_ = picture;
    // paintEvent prefers the icon to the picture, so an old icon would hide the new picture.
    icon_ = QIcon();
    update();
}

void TImage::SetIcon(const QIcon& icon) {
    icon_ = icon;
    // A control that has no area yet gets a 32 x 32 picture. Painting uses icon_ itself, scaled to
    // the control's size at that moment.
    QSize size = this->size().isEmpty() ? QSize(32, 32) : this->size();
    picture_ = icon.isNull() ? QPixmap() : icon.pixmap(size);
    update();
}

void TImage::SetStretch(bool stretch) {
    stretch_ = stretch;
    update();
}

void TImage::SetCenter(bool center) {
    center_ = center;
    update();
}

// An icon comes first and ignores both stretch and centring. Next comes stretch, which fills the
// control without keeping the picture's proportions, and last the picture at its own size.
void TImage::paintEvent(QPaintEvent*) {
    if (picture_.isNull() && icon_.isNull()) return;
    QPainter p(this);
    if (!icon_.isNull()) {
        icon_.paint(&p, rect());
        return;
    }
    if (stretch_) {
        p.drawPixmap(rect(), picture_);
        return;
    }
    QPoint at(0, 0);
    // The offset is negative for a picture larger than the control, which crops it evenly: 140
    // pixels wide in a control of 100 starts at -20.
    if (center_) at = QPoint((width() - picture_.width()) / 2, (height() - picture_.height()) / 2);
    p.drawPixmap(at, picture_);
}

// ---- TBevel ------------------------------------------------------------------------------------

TBevel::TBevel(QWidget* parent) : QWidget(parent) {}

void TBevel::SetShape(TBevelShape shape) {
    shape_ = shape;
    update();
}

void TBevel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QColor shadow = ColorToQColor(clBtnShadow);
    QColor light = ColorToQColor(clBtnHighlight);
    QRect r = rect().adjusted(0, 0, -1, -1);
    // Draws a groove: a dark line, and a light one moved by step beside it. The bottom and right
    // shapes start one pixel further in, so that the light line still falls within r.
    auto sunken_line = [&](QPoint a, QPoint b, QPoint step) {
        p.setPen(shadow);
        p.drawLine(a, b);
        p.setPen(light);
        p.drawLine(a + step, b + step);
    };
    switch (shape_) {
        case bsTopLine:
            sunken_line(r.topLeft(), r.topRight(), QPoint(0, 1));
            break;
        case bsBottomLine:
            sunken_line(r.bottomLeft() - QPoint(0, 1), r.bottomRight() - QPoint(0, 1),
                        QPoint(0, 1));
            break;
        case bsLeftLine:
            sunken_line(r.topLeft(), r.bottomLeft(), QPoint(1, 0));
            break;
        case bsRightLine:
            sunken_line(r.topRight() - QPoint(1, 0), r.bottomRight() - QPoint(1, 0), QPoint(1, 0));
            break;
        case bsFrame:
            p.setPen(shadow);
            // An outline drawn by drawRect reaches one pixel beyond the rectangle's width and
            // height. In a 100 x 50 bevel the dark frame covers columns 0 to 98 and the light one
            // 1 to 99.
            p.drawRect(r.adjusted(0, 0, -1, -1));
            p.setPen(light);
            p.drawRect(r.adjusted(1, 1, 0, 0));
            break;
        // The remaining shapes are drawn as a sunken box, dark at the top and left and light at
        // the bottom and right.
        default:
            p.setPen(shadow);
            p.drawLine(r.topLeft(), r.topRight());
            p.drawLine(r.topLeft(), r.bottomLeft());
            p.setPen(light);
            p.drawLine(r.bottomLeft(), r.bottomRight());
            p.drawLine(r.topRight(), r.bottomRight());
            break;
    }
}
