#include "vcl/check_lst.h"

#include <QStyledItemDelegate>

TCheckListBox::TCheckListBox(QWidget* parent) : TListBox(parent) {
    // The plain item painter draws the check box beside the text.
    setItemDelegate(new QStyledItemDelegate(this));
    connect(this, &QListWidget::itemChanged, this, &TCheckListBox::ItemChanged);
}

LRESULT TCheckListBox::Perform(UINT msg, WPARAM wparam, LPARAM lparam) {
    setting_ = true;
    LRESULT result = TListBox::Perform(msg, wparam, lparam);
    if ((msg == LB_ADDSTRING || msg == LB_INSERTSTRING) && result >= 0)
        if (QListWidgetItem* it = item(static_cast<int>(result))) {
            it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
            it->setCheckState(Qt::Unchecked);
        }
    setting_ = false;
    return result;
}

bool TCheckListBox::Checked(int index) const {
    const QListWidgetItem* it = item(index);
    return it && it->checkState() == Qt::Checked;
}

void TCheckListBox::SetChecked(int index, bool checked) {
    QListWidgetItem* it = item(index);
    if (!it) return;
    bool was = setting_;
    setting_ = true;
    it->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    setting_ = was;
}

void TCheckListBox::ItemChanged(QListWidgetItem* changed) {
    // Only the user's clicks on a box reach here unguarded; the handler may set the mark back.
    if (setting_ || !changed) return;
    if (OnClickCheck) GuardEvent(OnClickCheck);
}
