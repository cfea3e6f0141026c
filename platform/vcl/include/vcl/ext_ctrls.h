// Panels, scroll boxes, radio groups, images and bevels.
//
// A TPanel draws its bevels (outer, then inner, each raised, lowered or none) and its caption
// centred; its background is its Color. A TScrollBox is the container base of scrolling panes; its
// children are laid out by Align like a panel's.
//
// A TRadioGroup shows one radio button per item in a captioned frame; ItemIndex is the chosen item
// or -1 for none. OnClick fires whenever an item becomes the chosen one, by a click or by
// SetItemIndex from the program; setting -1 fires nothing. A TImage shows a picture or an icon
// centred or stretched; a TBevel draws a sunken line or frame.
#pragma once

#include <QFrame>
#include <QGroupBox>
#include <QIcon>
#include <QPixmap>
#include <functional>
#include <string>
#include <vector>

class QButtonGroup;
class QRadioButton;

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
    std::function<void()> OnResize;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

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

class TRadioGroup final : public QGroupBox {
  public:
    explicit TRadioGroup(QWidget* parent);
    std::string Caption() const;
    void SetCaption(const std::string& caption);
    void SetItems(const std::vector<std::string>& items);
    std::vector<std::string> Items() const;
    int Count() const { return static_cast<int>(buttons_.size()); }
    int ItemIndex() const { return item_index_; }
    void SetItemIndex(int index);  // out of range: none chosen
    QRadioButton* Button(int index) const;

    std::function<void()> OnClick;

  private:
    void Toggled(int index, bool checked);

    std::vector<QRadioButton*> buttons_;
    int item_index_ = -1;
    bool setting_ = false;
};

class TImage final : public QWidget {
  public:
    explicit TImage(QWidget* parent);
    QPixmap Picture() const { return picture_; }
    void SetPicture(const QPixmap& picture);
    // An icon is drawn at the image's size; Picture then gives it as a bitmap of that size.
    QIcon Icon() const { return icon_; }
    void SetIcon(const QIcon& icon);
    bool Stretch() const { return stretch_; }
    void SetStretch(bool stretch);
    bool Center() const { return center_; }
    void SetCenter(bool center);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QPixmap picture_;
    QIcon icon_;
    bool stretch_ = false;
    bool center_ = false;
};

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine };

class TBevel final : public QWidget {
  public:
    explicit TBevel(QWidget* parent);
    TBevelShape Shape() const { return shape_; }
    void SetShape(TBevelShape shape);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    TBevelShape shape_ = bsBox;
};
