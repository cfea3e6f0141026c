/*
 * Push and speed buttons with a picture, on top of Qt's buttons. Speed buttons with the same
 * nonzero group index under one parent act as a set in which pressing one releases the others, and
 * a click settles that state before the program's OnClick runs.
 */
#include "vcl/buttons.h"

// ---- TBitBtn -----------------------------------------------------------------------------------

TBitBtn::TBitBtn(QWidget* parent) : TButton(parent) {}

void TBitBtn::SetGlyph(const QPixmap& glyph) {
    glyph_ = glyph;
    setIcon(QIcon(glyph));
    // Shows the picture at its own size; a null glyph clears the icon and leaves the size alone.
    if (!glyph.isNull()) setIconSize(glyph.size());
}

// ---- TSpeedButton ------------------------------------------------------------------------------

TSpeedButton::TSpeedButton(QWidget* parent) : QToolButton(parent) {
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(this, &QToolButton::clicked, this, &TSpeedButton::Clicked);
}

std::string TSpeedButton::Caption() const { return text().toStdString(); }

void TSpeedButton::SetCaption(const std::string& caption) {
    setText(QString::fromStdString(caption));
}

void TSpeedButton::SetGlyph(const QPixmap& glyph) {
    glyph_ = glyph;
    setIcon(QIcon(glyph));
    // Chosen from the caption held at this moment.
    setToolButtonStyle(glyph.isNull()     ? Qt::ToolButtonTextOnly
                       : text().isEmpty() ? Qt::ToolButtonIconOnly
                                          : Qt::ToolButtonTextBesideIcon);
}

void TSpeedButton::SetGroupIndex(int index) {
    group_index_ = index;
    setCheckable(index != 0);
}

void TSpeedButton::SetDown(bool down) {
    if (group_index_ == 0) return;
    setChecked(down);
    // Only direct children of the same parent are searched, so equal group numbers on two panels
    // stay independent.
    if (!down || !parentWidget()) return;
    for (TSpeedButton* other :
         parentWidget()->findChildren<TSpeedButton*>(QString(), Qt::FindDirectChildrenOnly))
        if (other != this && other->group_index_ == group_index_) other->setChecked(false);
}

void TSpeedButton::Clicked() {
    // Qt has already toggled the button, so a second click would have raised it.
    if (group_index_ != 0) SetDown(true);  // a grouped button stays down when clicked again
    if (OnClick) GuardEvent(OnClick);
}
