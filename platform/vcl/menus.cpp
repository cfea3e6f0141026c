/*
 * Keeps a tree of menu items in step with Qt: an item owns one QAction, and Changed() copies the
 * item's fields to it. Changes in structure travel upwards instead: adding, removing or destroying
 * a sub-item calls ChildrenChanged() on its parent, which refills its own QMenu or, at the root,
 * has RootChanged() refill the menu bar or popup. A main menu can also show the items of a second
 * one, in the order MergeMenuOrder() works out from the group indexes. Refilling only takes
 * actions out and puts them back, as the items go on owning them.
 */
#include "vcl/menus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <algorithm>

#include "vcl/controls.h"
#include "vcl/forms.h"

// ---- TMenuItem ---------------------------------------------------------------------------------

TMenuItem::TMenuItem(QObject* owner) : QObject(owner), action_(new QAction(this)) {
    connect(action_, &QAction::triggered, this, &TMenuItem::Triggered);
}

TMenuItem::~TMenuItem() {
    destroying_ = true;
    // The sub-items go first, told that their parent needs no news of it.
    while (!items_.empty()) {
        // Unlinked before the delete, so the child's destructor does not erase from the list this
        // loop is emptying. Waiting for QObject to delete its children would be too late: that
        // happens after items_ is gone.
        TMenuItem* child = items_.back();
        items_.pop_back();
        child->parent_ = nullptr;
        delete child;
    }
    // An item deleted on its own takes itself out of the parent's list, which is why Delete() and
    // Clear() need no more than a plain delete.
    if (parent_ && !parent_->destroying_) {
        auto& siblings = parent_->items_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        parent_->ChildrenChanged();
    }
    // The QMenu was created without a parent, so nobody else frees it; the action lets go of it
    // first.
    action_->setMenu(nullptr);
    delete sub_menu_;
}

std::string TMenuItem::Name() const { return objectName().toStdString(); }

void TMenuItem::SetName(const std::string& name) { setObjectName(QString::fromStdString(name)); }

void TMenuItem::SetCaption(const std::string& caption) {
    caption_ = caption;
    Changed();
}

void TMenuItem::SetChecked(bool checked) {
    checked_ = checked;
    // The siblings are cleared through their fields and not through SetChecked(), so one call
    // settles the whole group.
    if (checked && radio_item_) UncheckRadioSiblings();
    Changed();
}

void TMenuItem::SetEnabled(bool enabled) {
    enabled_ = enabled;
    Changed();
}

void TMenuItem::SetVisible(bool visible) {
    visible_ = visible;
    Changed();
}

// Only radio items under the same parent and with the same group index are cleared. With A and B
// in group 1 and C in group 2, all ticked, checking B clears A and leaves C.
void TMenuItem::UncheckRadioSiblings() {
    if (!parent_) return;
    for (TMenuItem* other : parent_->items_)
        if (other != this && other->radio_item_ && other->group_index_ == group_index_ &&
            other->checked_) {
            other->checked_ = false;
            other->Changed();
        }
}

void TMenuItem::Changed() {
    // A line is drawn by the style alone: a separator that keeps a text is drawn with it, so
    // the "-" that marks it would show before the line.
    action_->setText(IsLine() ? QString() : QString::fromStdString(caption_));
    action_->setSeparator(IsLine());
    // A plain item is checkable only while it is ticked; a radio item stays checkable. This comes
    // before setChecked() because a check mark needs a checkable action.
    action_->setCheckable(checked_ || radio_item_);
    action_->setChecked(checked_);
    action_->setEnabled(enabled_);
    action_->setVisible(visible_);
}

// An index out of range gives null, which makes Delete() with such an index do nothing.
TMenuItem* TMenuItem::Items(int index) const {
    return index >= 0 && index < Count() ? items_[static_cast<std::size_t>(index)] : nullptr;
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

// Takes over an item, moving it when it already has a parent. A null item or the item itself is
// ignored.
void TMenuItem::Insert(int index, TMenuItem* item) {
    if (!item || item == this) return;
    if (item->parent_) {
        TMenuItem* old = item->parent_;
        old->items_.erase(std::remove(old->items_.begin(), old->items_.end(), item),
                          old->items_.end());
        old->ChildrenChanged();
    }
    // Clamped only after the item has left its old place, since that may have been this same list.
    // With A, B, C, Insert(3, A) first leaves B, C, so 3 becomes 2 and A ends up last; the
    // unclamped 3 would lie past the end.
    index = std::clamp(index, 0, Count());
    item->parent_ = this;
    // The Qt parent follows parent_, so ownership moves along with the place in the tree.
    item->setParent(this);
    items_.insert(items_.begin() + index, item);
    ChildrenChanged();
}

void TMenuItem::Delete(int index) { delete Items(index); }

// Hands the item to the caller, who owns it from then on; null when it is not a direct sub-item.
// The Qt parent is cleared so that this item does not delete it as well.
std::unique_ptr<TMenuItem> TMenuItem::Remove(TMenuItem* item) {
    if (IndexOf(item) < 0) return nullptr;
    items_.erase(std::remove(items_.begin(), items_.end(), item), items_.end());
    item->parent_ = nullptr;
    item->setParent(nullptr);
    ChildrenChanged();
    return std::unique_ptr<TMenuItem>(item);
}

// Ends because the destructor of the deleted item shortens items_.
void TMenuItem::Clear() {
    while (Count() > 0) Delete(Count() - 1);
}

void TMenuItem::ChildrenChanged() {
    // Only the root of a TMenu has menu_ set. It has no QMenu of its own, as its sub-items stand
    // directly in the bar or popup.
    if (menu_) {
        menu_->RootChanged();
        return;
    }
    // An item that has lost its last sub-item gives up its QMenu, so its action is a plain entry
    // again.
    if (items_.empty()) {
        if (sub_menu_) {
            action_->setMenu(nullptr);
            delete sub_menu_;
            sub_menu_ = nullptr;
        }
        return;
    }
    if (!sub_menu_) {
        sub_menu_ = new QMenu();
        // The item's click comes as its sub-menu opens, so its handler can tick the sub-items.
        connect(sub_menu_, &QMenu::aboutToShow, this, [this] {
            if (OnClick) GuardEvent([this] { OnClick(this); });
        });
        action_->setMenu(sub_menu_);
    }
    // actions() returns a copy of the list, so removing while looping is allowed. The refill
    // follows the order of items_.
    for (QAction* a : sub_menu_->actions()) sub_menu_->removeAction(a);
    for (TMenuItem* child : items_) sub_menu_->addAction(child->action_);
}

// Qt has already flipped a checkable action when this signal arrives, so the tick is put back from
// checked_ before the handler runs and may change it.
void TMenuItem::Triggered() {
    // The check mark is the program's to set, not the click's.
    action_->setChecked(checked_);
    if (OnClick) GuardEvent([this] { OnClick(this); });
}

// Runs the handler directly, without GuardEvent(), so an exception from it reaches the caller.
void TMenuItem::Click() {
    if (OnClick) OnClick(this);
}

// ---- TMenu -------------------------------------------------------------------------------------

TMenu::TMenu(QObject* owner) : QObject(owner), items_(new TMenuItem(this)) { items_->menu_ = this; }

// Both links are cut before the root is deleted: the derived menu is already destroyed here, so no
// change in the root may lead to RootChanged() any more.
TMenu::~TMenu() {
    TMenuItem* root = items_;
    items_ = nullptr;
    root->menu_ = nullptr;
    delete root;
}

// ---- TMainMenu ---------------------------------------------------------------------------------

TMainMenu::TMainMenu(TForm* form) : TMenu(form) {
    // Without a form there is no bar, and RebuildBar() returns at once; the items can still be
    // merged into another menu.
    if (form) {
        bar_ = new QMenuBar(form);
        bar_->setNativeMenuBar(false);
        form->setMenuBar(bar_);
        form->SetMenu(this);
        // The form owns the bar and may delete it before this menu; clearing the pointer keeps
        // RebuildBar() off it.
        connect(bar_, &QObject::destroyed, this, [this] { bar_ = nullptr; });
    }
}

// Undoes the links on both sides while the items still exist: the host's bar is rebuilt without
// them, and a menu merged into this one forgets its host. A form already down to Qt's own
// destructor is no TForm for the cast, so it is not called.
TMainMenu::~TMainMenu() {
    if (merged_into_) merged_into_->Unmerge(this);
    if (merged_) merged_->merged_into_ = nullptr;
    if (auto* form = dynamic_cast<TForm*>(parent()); form && form->Menu() == this)
        form->SetMenu(nullptr);
}

// A menu has at most one guest and one host at a time. A new guest replaces the former one, and
// null just ends the merge.
void TMainMenu::Merge(TMainMenu* menu) {
    if (menu == this || menu == merged_) return;
    if (merged_) merged_->merged_into_ = nullptr;
    merged_ = menu;
    if (menu) {
        // The former host must let go before the new link is set, because its Unmerge() clears
        // merged_into_.
        if (menu->merged_into_) menu->merged_into_->Unmerge(menu);
        menu->merged_into_ = this;
    }
    RebuildBar();
}

void TMainMenu::Unmerge(TMainMenu* menu) {
    if (menu && menu == merged_) Merge(nullptr);
}

// Items and group indexes are kept in parallel lists, so the index in a slot picks the item from
// whichever list the slot names.
std::vector<TMenuItem*> TMainMenu::BarItems() const {
    std::vector<TMenuItem*> host, merged;
    std::vector<int> host_groups, merged_groups;
    for (int i = 0; i < Items()->Count(); ++i) {
        host.push_back(Items()->Items(i));
        host_groups.push_back(host.back()->GroupIndex());
    }
    if (merged_)
        for (int i = 0; i < merged_->Items()->Count(); ++i) {
            merged.push_back(merged_->Items()->Items(i));
            merged_groups.push_back(merged.back()->GroupIndex());
        }
    std::vector<TMenuItem*> bar;
    for (const TMergeSlot& slot : MergeMenuOrder(host_groups, merged_groups))
        bar.push_back((slot.merged ? merged : host)[static_cast<std::size_t>(slot.index)]);
    return bar;
}

// A merged menu's items stand in the host's bar, so that one has to be refilled too.
void TMainMenu::RootChanged() {
    RebuildBar();
    if (merged_into_) merged_into_->RebuildBar();
}

void TMainMenu::RebuildBar() {
    if (!bar_ || !Items()) return;
    for (QAction* a : bar_->actions()) bar_->removeAction(a);
    for (TMenuItem* item : BarItems()) bar_->addAction(item->Action());
}

// ---- TPopupMenu --------------------------------------------------------------------------------

TPopupMenu::TPopupMenu(QObject* owner) : TMenu(owner), menu_(new QMenu()) {
    // The handler runs before the menu is shown, so it can still change the items.
    connect(menu_, &QMenu::aboutToShow, this, [this] {
        if (OnPopup) GuardEvent([this] { OnPopup(this); });
    });
}

TPopupMenu::~TPopupMenu() { delete menu_; }

// Takes screen coordinates and returns without waiting for a choice.
void TPopupMenu::Popup(int x, int y) { menu_->popup(QPoint(x, y)); }

void TPopupMenu::RootChanged() {
    if (!Items()) return;
    for (QAction* a : menu_->actions()) menu_->removeAction(a);
    for (int i = 0; i < Items()->Count(); ++i) menu_->addAction(Items()->Items(i)->Action());
}

// ---- merging -----------------------------------------------------------------------------------

std::vector<TMergeSlot> MergeMenuOrder(const std::vector<int>& host_groups,
                                       const std::vector<int>& merged_groups) {
    // Starts from the host's items and works in one merged group after another. Host groups {0, 1,
    // 2} and merged groups {1, 1, 3} give host 0, merged 0, merged 1, host 2, merged 2: group 1 is
    // replaced, and group 3 goes to the end.
    std::vector<TMergeSlot> bar;
    for (int i = 0; i < static_cast<int>(host_groups.size()); ++i) bar.push_back({false, i});
    auto group_of = [&](const TMergeSlot& slot) {
        return (slot.merged ? merged_groups : host_groups)[static_cast<std::size_t>(slot.index)];
    };
    std::vector<int> done;
    for (int group : merged_groups) {
        // The first item of a group brings in all the others, so later ones of that group are
        // skipped.
        if (std::find(done.begin(), done.end(), group) != done.end()) continue;
        done.push_back(group);
        std::vector<TMergeSlot> incoming;
        for (int i = 0; i < static_cast<int>(merged_groups.size()); ++i)
            if (merged_groups[static_cast<std::size_t>(i)] == group) incoming.push_back({true, i});
        auto is_host_of_group = [&](const TMergeSlot& slot) {
            return !slot.merged && group_of(slot) == group;
        };
        auto first = std::find_if(bar.begin(), bar.end(), is_host_of_group);
        std::ptrdiff_t at;
        if (first != bar.end()) {
            // The host's items of this group give way, and the merged ones stand where they stood.
            at = first - bar.begin();
            // Kept as an index because erasing invalidates iterators; it stays right since only
            // slots from that position on are removed.
            bar.erase(std::remove_if(bar.begin(), bar.end(), is_host_of_group), bar.end());
        } else {
            // A group the host lacks goes before the first slot with a higher group, or to the
            // end. Host groups {0, 5} with merged {3} give host 0, merged 0, host 1.
            auto after = std::find_if(bar.begin(), bar.end(), [&](const TMergeSlot& slot) {
                return group_of(slot) > group;
            });
            at = after - bar.begin();
        }
        bar.insert(bar.begin() + at, incoming.begin(), incoming.end());
    }
    return bar;
}

// ---- control popups ----------------------------------------------------------------------------

namespace {
constexpr const char* kPopupProperty = "vclPopupMenu";
}  // namespace

void SetControlPopupMenu(QWidget* control, TPopupMenu* popup) {
    // Drops every receiver of this signal on the control, so a second call replaces the popup
    // instead of opening two.
    QObject::disconnect(control, &QWidget::customContextMenuRequested, nullptr, nullptr);
    // Stored as a QObject pointer, which ControlPopupMenu() casts back; a control without a popup
    // yields null there.
    control->setProperty(kPopupProperty, QVariant::fromValue<QObject*>(popup));
    if (!popup) {
        control->setContextMenuPolicy(Qt::DefaultContextMenu);
        return;
    }
    control->setContextMenuPolicy(Qt::CustomContextMenu);
    QPointer<TPopupMenu> guard(popup);
    // With the popup as context object, the connection ends when the popup is destroyed. The
    // position arrives in the control's coordinates and is mapped to the screen.
    QObject::connect(control, &QWidget::customContextMenuRequested, popup,
                     [control, guard](const QPoint& pos) {
                         if (!guard) return;
                         QPoint at = control->mapToGlobal(pos);
                         guard->Popup(at.x(), at.y());
                     });
}

TPopupMenu* ControlPopupMenu(const QWidget* control) {
    return dynamic_cast<TPopupMenu*>(control->property(kPopupProperty).value<QObject*>());
}
