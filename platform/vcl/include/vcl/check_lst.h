// The check list box: a list box whose items each carry a check mark.
//
// It keeps its items as TListBox does (sorted or not, LB_* messages, Objects); the mark of an
// item moves with it when a sorted insert shifts it. A click on an item's box toggles the mark
// and then fires OnClickCheck, whose handler may set the mark back; SetChecked from the program
// fires nothing. OnClick fires when the user selects an item.
#pragma once

#include "vcl/std_ctrls.h"

class TCheckListBox final : public TListBox {
  public:
    explicit TCheckListBox(QWidget* parent);

    bool Checked(int index) const;  // false for an index out of range
    void SetChecked(int index, bool checked);

    std::function<void()> OnClickCheck;

    LRESULT Perform(UINT msg, WPARAM wparam, LPARAM lparam) override;

  private:
    void ItemChanged(QListWidgetItem* item);
    bool setting_ = false;
};
