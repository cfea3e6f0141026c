// Panels and scroll boxes: plain containers whose children may be aligned (controls.h).
//
// A TPanel draws its bevels (outer, then inner, each raised, lowered or none) and its caption
// centred; its background is its Color. A TScrollBox is the container base of scrolling panes; its
// children are laid out by Align like a panel's.
#pragma once

#include <QFrame>
#include <string>

#include "vcl/controls.h"

enum TBevelCut { bvNone, bvLowered, bvRaised };

class TPanel : public QFrame {
  public:
    explicit TPanel(QWidget* parent);
    std::string Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    TBevelCut BevelOuter() const { return bevel_outer_; }
    void SetBevelOuter(TBevelCut cut);
    TBevelCut BevelInner() const { return bevel_inner_; }
    void SetBevelInner(TBevelCut cut);
    int BevelWidth() const { return bevel_width_; }
    void SetBevelWidth(int width);
    TColor Color() const { return color_; }
    void SetColor(TColor color);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void UpdateMargins();

    std::string caption_;
    TBevelCut bevel_outer_ = bvRaised;
    TBevelCut bevel_inner_ = bvNone;
    int bevel_width_ = 1;
    TColor color_ = clBtnFace;
};

class TScrollBox : public QFrame {
  public:
    explicit TScrollBox(QWidget* parent);
};
