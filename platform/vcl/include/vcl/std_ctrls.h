// Standard controls: labels, buttons and list boxes.
//
// TListBox keeps its items the way the platform's list box does: every change of the item list
// (from the program, from the Items calls, or from SendMessageA through the window table, where
// each list box is registered under its Handle for its lifetime) goes
// through Perform with the LB_* message, so a derived list box sees each change as its message
// and can act after the base has handled it. The horizontal extent is the list box's scrolling
// width: with an extent wider than the box the box scrolls sideways.
#pragma once

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <functional>
#include <string>
#include <vector>

#include "vcl/controls.h"
#include "win/user.h"

constexpr UINT LB_INSERTSTRING = 0x0181;
constexpr UINT LB_DELETESTRING = 0x0182;
constexpr UINT LB_GETTEXT = 0x0189;
constexpr UINT LB_GETTEXTLEN = 0x018A;
constexpr UINT LB_SETTABSTOPS = 0x0192;
constexpr UINT LB_GETHORIZONTALEXTENT = 0x0193;
constexpr UINT LB_SETHORIZONTALEXTENT = 0x0194;

class TLabel : public QLabel {
  public:
    explicit TLabel(QWidget* parent);
    std::string Caption() const;
    void SetCaption(const std::string& caption);
    bool AutoSize() const { return auto_size_; }
    void SetAutoSize(bool auto_size);

  private:
    bool auto_size_ = true;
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
};
