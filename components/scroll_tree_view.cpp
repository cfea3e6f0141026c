/*
 * Turns scroll bar actions, wheel turns and layout changes into reports of a new first visible
 * line. An action leaves its request code in a field, the value change that follows picks it up,
 * and CheckTopItem compares the top node with the remembered one before calling OnScroll. Layout
 * changes instead post a check to the event loop.
 */
#include "components/scroll_tree_view.h"

#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

TScrollTreeView::TScrollTreeView(QWidget* parent) : TTreeView(parent) {
    QScrollBar* bar = verticalScrollBar();
    // The action comes before the bar moves; the value change that follows carries its code.
    connect(bar, &QAbstractSlider::actionTriggered, this, [this](int action) {
        // While the wheel event is being handled, its direction takes precedence over whatever
        // action the bar reports.
        if (wheel_code_ != -1) {
            pending_code_ = wheel_code_;
            return;
        }
        switch (action) {
            case QAbstractSlider::SliderSingleStepAdd:
                pending_code_ = SB_LINEDOWN;
                break;
            case QAbstractSlider::SliderSingleStepSub:
                pending_code_ = SB_LINEUP;
                break;
            case QAbstractSlider::SliderPageStepAdd:
                pending_code_ = SB_PAGEDOWN;
                break;
            case QAbstractSlider::SliderPageStepSub:
                pending_code_ = SB_PAGEUP;
                break;
            case QAbstractSlider::SliderToMinimum:
                pending_code_ = SB_TOP;
                break;
            case QAbstractSlider::SliderToMaximum:
                pending_code_ = SB_BOTTOM;
                break;
            case QAbstractSlider::SliderMove:
                pending_code_ = SB_THUMBTRACK;
                break;
            default:
                break;
        }
        // Dropping the code once the event loop runs again keeps an action that moved nothing,
        // such as a line down at the end, from labelling a later, unrelated change.
        QTimer::singleShot(0, this, [this] { pending_code_ = -1; });
    });
    connect(bar, &QAbstractSlider::valueChanged, this, [this] {
        GuardEvent(
            [this] { CheckTopItem(pending_code_ == -1 ? SB_THUMBPOSITION : pending_code_); });
    });
    connect(bar, &QAbstractSlider::rangeChanged, this, &TScrollTreeView::ScheduleCheck);
    connect(this, &QTreeWidget::itemExpanded, this, &TScrollTreeView::ScheduleCheck);
    connect(this, &QTreeWidget::itemCollapsed, this, &TScrollTreeView::ScheduleCheck);
    connect(model(), &QAbstractItemModel::rowsRemoved, this, &TScrollTreeView::ScheduleCheck);
    connect(model(), &QAbstractItemModel::rowsInserted, this, &TScrollTreeView::ScheduleCheck);
    connect(model(), &QAbstractItemModel::modelReset, this, &TScrollTreeView::ScheduleCheck);
}

TScrollTreeView::~TScrollTreeView() {
    // Clearing the items while the base goes must not call back into this part of the object.
    QObject::disconnect(model(), nullptr, this, nullptr);
    QObject::disconnect(verticalScrollBar(), nullptr, this, nullptr);
    QObject::disconnect(this, nullptr, this, nullptr);
}

void TScrollTreeView::ScheduleCheck() {
    // Layout changes settle only once Qt has laid the items out again.
    if (check_scheduled_) return;
    // Merges a burst of signals into one check: inserting a hundred nodes in a row posts a single
    // timer.
    check_scheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the check, so that layout changes made by the OnScroll handler can
        // schedule another.
        check_scheduled_ = false;
        GuardEvent([this] { CheckTopItem(SB_THUMBPOSITION); });
    });
}

void TScrollTreeView::CheckTopItem(int scroll_code) {
    TTreeNode* top = TopItem();
    // A persistent index follows its node when rows are inserted above it, so a mere shift in row
    // number does not count as a change.
    QPersistentModelIndex now =
        top ? QPersistentModelIndex(indexFromItem(top)) : QPersistentModelIndex();
    if (now == last_top_ && (now.isValid() || !last_top_.isValid())) return;
    // Stored before the handler runs, so a nested check compares with the new node and does not
    // report it twice.
    last_top_ = now;
    if (OnScroll) {
        int pos = top ? top->AbsoluteIndex() : -1;
        OnScroll(this, scroll_code, pos);
    }
}

void TScrollTreeView::wheelEvent(QWheelEvent* event) {
    wheel_code_ = event->angleDelta().y() > 0 ? SB_LINEUP : SB_LINEDOWN;
    TTreeView::wheelEvent(event);
    wheel_code_ = -1;
    // The wheel branch of the action handler returns before posting its reset, so the code has to
    // be cleared here.
    pending_code_ = -1;
}
