// A tree view that reports each change of its first visible line, so that a grid beside it can
// show rows for the same lines.
//
// OnScroll fires whenever the node on the first visible line differs from the one it last
// reported, whatever moved it: the scroll bar (with its request code: 0 line up, 1 line down,
// 2 page up, 3 page down, 5 thumb track, 6 top, 7 bottom), the wheel (0 or 1 by direction), and
// anything else (keys, selection, expanding, collapsing, deleting nodes: 4, thumb position).
// ScrollPos is the absolute index of the new first node (-1 when there is none); a change that
// the handler makes to it has no effect.
#pragma once

#include <QPersistentModelIndex>
#include <functional>

#include "vcl/com_ctrls.h"

constexpr int SB_LINEUP = 0;
constexpr int SB_LINEDOWN = 1;
constexpr int SB_PAGEUP = 2;
constexpr int SB_PAGEDOWN = 3;
constexpr int SB_THUMBPOSITION = 4;
constexpr int SB_THUMBTRACK = 5;
constexpr int SB_TOP = 6;
constexpr int SB_BOTTOM = 7;
constexpr int SB_ENDSCROLL = 8;

class TScrollTreeView final : public TTreeView {
  public:
    explicit TScrollTreeView(QWidget* parent);
    ~TScrollTreeView() override;

    std::function<void(TScrollTreeView* sender, int scroll_code, int& scroll_pos)> OnScroll;

    // Compares the first visible line with the last one reported now (normally automatic).
    void CheckTopItem(int scroll_code);

  protected:
    void wheelEvent(QWheelEvent* event) override;

  private:
    void ScheduleCheck();

    QPersistentModelIndex last_top_;
    int pending_code_ = -1;
    int wheel_code_ = -1;
    bool check_scheduled_ = false;
};
