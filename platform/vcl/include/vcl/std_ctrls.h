// Standard controls: labels, buttons, edits, check boxes, group boxes, list boxes and combo boxes.
//
// TListBox keeps its items the way the platform's list box does: every change of the item list
// (from the program, from the Items calls, or from SendMessageA through the window table, where
// each list box is registered under its Handle for its lifetime) goes
// through Perform with the LB_* message, so a derived list box sees each change as its message
// and can act after the base has handled it. The horizontal extent is the list box's scrolling
// width: with an extent wider than the box the box scrolls sideways. Each item may carry an untyped
// Objects pointer for its owner's use (never dereferenced here), which moves with the item.
//
// TComboBox keeps its items the same way with the CB_* messages, registered under its Handle as a
// combo box. Its OnChange fires when the user picks an item or edits the text, never when the
// program sets ItemIndex or Text. Setting Checked of a TCheckBox from the program fires OnClick
// as a click does (the owner guards its own changes where it must).
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <functional>
#include <string>
#include <vector>

#include "vcl/controls.h"
#include "win/user.h"

class QPainter;

constexpr UINT LB_INSERTSTRING = 0x0181;
constexpr UINT LB_DELETESTRING = 0x0182;
constexpr UINT LB_GETTEXT = 0x0189;
constexpr UINT LB_GETTEXTLEN = 0x018A;
constexpr UINT LB_SETTABSTOPS = 0x0192;
constexpr UINT LB_GETHORIZONTALEXTENT = 0x0193;
constexpr UINT LB_SETHORIZONTALEXTENT = 0x0194;

constexpr UINT CB_DELETESTRING = 0x0144;
constexpr UINT CB_GETCURSEL = 0x0147;
constexpr UINT CB_GETLBTEXT = 0x0148;
constexpr UINT CB_GETLBTEXTLEN = 0x0149;
constexpr UINT CB_INSERTSTRING = 0x014A;
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr UINT CB_FINDSTRINGEXACT = 0x0158;

// The state of an item handed to an owner-draw handler, one bit each.
using TOwnerDrawState = unsigned;
constexpr TOwnerDrawState odSelected = 1;
constexpr TOwnerDrawState odFocused = 2;
constexpr TOwnerDrawState odDisabled = 4;

enum TListBoxStyle { lbStandard, lbOwnerDrawFixed };

class TLabel : public QLabel {
  public:
    explicit TLabel(QWidget* parent);
    std::string Caption() const;
    void SetCaption(const std::string& caption);
    bool AutoSize() const { return auto_size_; }
    void SetAutoSize(bool auto_size);
    bool WordWrap() const { return wordWrap(); }
    void SetWordWrap(bool wrap);
    // A click on the label (a label that stands for a box beside it toggles that box).
    std::function<void()> OnClick;

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    std::string caption_;
    bool auto_size_ = true;
};

// The text a label shows for its caption: each "&" shortcut marker dropped, "&&" shown as "&".
std::string LabelDisplayText(const std::string& caption);

// A one-line text field. OnKeyPress sees every key that produces a character (Backspace
// included, not Delete or the cursor keys) before the edit takes it; setting key to 0 swallows it.
class TEdit final : public QLineEdit {
  public:
    explicit TEdit(QWidget* parent);
    std::string Text() const;
    void SetText(const std::string& text);
    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool read_only) { setReadOnly(read_only); }
    TColor Color() const { return color_; }
    void SetColor(TColor color);

    std::function<void(char& key)> OnKeyPress;
    std::function<void()> OnChange;  // the text changed, by the user or the program

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    TColor color_ = clWindow;
};

class TCheckBox final : public QCheckBox {
  public:
    explicit TCheckBox(QWidget* parent);
    std::string Caption() const;
    void SetCaption(const std::string& caption);
    bool Checked() const { return isChecked(); }
    void SetChecked(bool checked) { setChecked(checked); }
    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }
    std::function<void()> OnClick;  // the state changed, by a click or by SetChecked

  private:
    int tag_ = 0;
};

class TGroupBox final : public QGroupBox {
  public:
    explicit TGroupBox(QWidget* parent);
    std::string Caption() const;
    void SetCaption(const std::string& caption);
};

class TButton : public QPushButton {
  public:
    explicit TButton(QWidget* parent);
    std::string Caption() const;
    void SetCaption(const std::string& caption);
    // Enter presses the default button of its form.
    bool Default() const;
    void SetDefault(bool is_default);
    void SetCancel(bool is_cancel);
    // Pressing the button sets its form's ModalResult to this when it is not mrNone.
    int ModalResult() const { return modal_result_; }
    void SetModalResult(int result) { modal_result_ = result; }

    std::function<void()> OnClick;

  private:
    void Clicked();
    int modal_result_ = 0;
};

class TListBox : public QListWidget {
  public:
    explicit TListBox(QWidget* parent);
    ~TListBox() override;

    // The message interface of the platform's list box.
    virtual LRESULT Perform(UINT msg, WPARAM wparam, LPARAM lparam);
    // The window handle under which SendMessageA reaches this list box (on its own thread).
    HWND Handle() const { return registration_.handle(); }

    int Count() const { return count(); }
    std::string Item(int index) const;
    int Add(const std::string& text);
    int AddObject(const std::string& text, void* object);  // returns the item's index
    void* Objects(int index) const;  // null for an item without one or an index out of range
    void SetObjects(int index, void* object);
    void Insert(int index, const std::string& text);
    void Delete(int index);
    void Clear();
    std::vector<std::string> Items() const;

    bool Sorted() const { return sorted_; }
    void SetSorted(bool sorted);
    int ItemIndex() const { return currentRow(); }
    void SetItemIndex(int index) { setCurrentRow(index); }
    bool MultiSelect() const { return selectionMode() == QAbstractItemView::ExtendedSelection; }
    void SetMultiSelect(bool multi);
    bool Selected(int index) const;
    void SetSelected(int index, bool selected);
    int SelCount() const;

    // Owner drawing: with lbOwnerDrawFixed every item is ItemHeight high and is drawn by
    // OnDrawItem on Canvas (valid during the call) over the item's background.
    TListBoxStyle Style() const { return style_; }
    void SetStyle(TListBoxStyle style);
    int ItemHeight() const { return item_height_; }
    void SetItemHeight(int height);
    QPainter* Canvas() const { return canvas_; }
    std::function<void(int index, const QRect& rect, TOwnerDrawState state)> OnDrawItem;
    // Used by the item painter: runs OnDrawItem with painter as the canvas.
    void DrawItem(QPainter* painter, int index, const QRect& rect, TOwnerDrawState state);

    // The tab stops, in pixels, with which items are drawn (none: every 8 average characters).
    const std::vector<int>& DrawTabStops() const { return draw_tabs_; }
    void SetDrawTabStops(std::vector<int> pixels);

    std::function<void()> OnClick;

  protected:
    // Called after the font has changed (the class library's font-changed notification).
    virtual void FontChanged() {}
    void changeEvent(QEvent* event) override;

  private:
    // Receives what SendMessageA brings and hands it to Perform as the message it was.
    class Target final : public winplat::ListTarget {
      public:
        explicit Target(TListBox* owner) : owner_(owner) {}
        LRESULT AddString(std::string_view text) override;
        void ResetContent() override;
        LRESULT GetCount() const override;

      private:
        TListBox* owner_;
    };

    void ExtentChanged();

    Target target_{this};
    winplat::WindowRegistration registration_{winplat::WindowClass::ListBox, target_};
    bool sorted_ = false;
    int horizontal_extent_ = 0;
    std::vector<int> draw_tabs_;
    TListBoxStyle style_ = lbStandard;
    int item_height_ = 16;
    QPainter* canvas_ = nullptr;
};

enum TComboBoxStyle { csDropDown, csDropDownList };

class TComboBox final : public QComboBox {
  public:
    explicit TComboBox(QWidget* parent);
    ~TComboBox() override;

    // The message interface of the platform's combo box (CB_*).
    LRESULT Perform(UINT msg, WPARAM wparam, LPARAM lparam);
    // The window handle under which SendMessageA reaches this combo box (on its own thread).
    HWND Handle() const { return registration_.handle(); }

    TComboBoxStyle Style() const { return style_; }
    void SetStyle(TComboBoxStyle style);
    bool Sorted() const { return sorted_; }
    void SetSorted(bool sorted);

    int Count() const { return count(); }
    std::string Item(int index) const;
    int Add(const std::string& text);  // returns the item's index
    void Insert(int index, const std::string& text);
    void Delete(int index);
    void Clear();
    int IndexOf(const std::string& text) const;  // exact, case included; -1 when absent
    void SetItem(int index, const std::string& text);
    std::vector<std::string> Items() const;

    int ItemIndex() const { return currentIndex(); }
    void SetItemIndex(int index);
    // The edit text, or for a drop-down list the selected item's text ("" with none selected).
    // Setting it on a drop-down list selects the item of that text, or none.
    std::string Text() const;
    void SetText(const std::string& text);
    TColor Color() const { return color_; }
    void SetColor(TColor color);

    std::function<void()> OnChange;

  private:
    class Target final : public winplat::ListTarget {
      public:
        explicit Target(TComboBox* owner) : owner_(owner) {}
        LRESULT AddString(std::string_view text) override;
        void ResetContent() override;
        LRESULT GetCount() const override;

      private:
        TComboBox* owner_;
    };

    void UserChanged();

    Target target_{this};
    winplat::WindowRegistration registration_{winplat::WindowClass::ComboBox, target_};
    TComboBoxStyle style_ = csDropDown;
    bool sorted_ = false;
    TColor color_ = clWindow;
};
