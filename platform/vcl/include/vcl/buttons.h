// Buttons with a picture: the bitmap button of dialogs (a push button with a glyph beside its
// caption) and the flat speed button.
//
// A TBitBtn is a TButton in all else: modal result, default and cancel, OnClick. A TSpeedButton
// is flat; with a GroupIndex other than 0 it stays down when pressed and the other speed buttons
// of its parent with the same GroupIndex come up.
#pragma once

#include <QPixmap>
#include <QToolButton>
#include <functional>
#include <string>

#include "vcl/std_ctrls.h"

class TBitBtn final : public TButton {
  public:
    explicit TBitBtn(QWidget* parent);
    QPixmap Glyph() const { return glyph_; }
    void SetGlyph(const QPixmap& glyph);

  private:
    QPixmap glyph_;
};

class TSpeedButton final : public QToolButton {
  public:
    explicit TSpeedButton(QWidget* parent);
    std::string Caption() const;
    void SetCaption(const std::string& caption);
    QPixmap Glyph() const { return glyph_; }
    void SetGlyph(const QPixmap& glyph);
    bool Flat() const { return autoRaise(); }
    void SetFlat(bool flat) { setAutoRaise(flat); }
    int GroupIndex() const { return group_index_; }
    void SetGroupIndex(int index);
    bool Down() const { return isChecked(); }
    void SetDown(bool down);

    std::function<void()> OnClick;

  private:
    void Clicked();
    QPixmap glyph_;
    int group_index_ = 0;
};
