// Main menus, popup menus and their items, with the merging of one main menu into another.
//
// A TMenuItem is a line of a menu; an item with sub-items opens a sub-menu. An item belongs to
// the item it was added to (its parent destroys it), and until then to the owner it was made
// with. Delete destroys a sub-item; Remove hands it back to the caller. OnClick fires when the
// user picks the item, and for an item with sub-items when its sub-menu opens, so a handler can
// tick its sub-items just before they show. The sender is the item. A RadioItem that is checked
// unchecks the radio items of the same GroupIndex beside it.
//
// A TMainMenu is the menu bar of its form. Merge shows the top items of another main menu in this
// bar without taking them over: a merged item whose GroupIndex equals that of items of this menu
// takes their place (all host items of that GroupIndex give way to all merged items of it), and
// the other merged items are inserted in GroupIndex order, before the first host item of a greater
// GroupIndex. Unmerge restores the bar. The order rule lives in MergeMenuOrder, free of widgets.
//
// A TPopupMenu opens at a point; OnPopup fires just before it shows. A control given a popup menu
// opens it on a right click (or the menu key) at the pointer.
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;
class TForm;
class TMenu;

class TMenuItem final : public QObject {
  public:
    explicit TMenuItem(QObject* owner);
    ~TMenuItem() override;

    std::string Name() const;  // the component name (the object name)
    void SetName(const std::string& name);
    std::string Caption() const { return caption_; }
    void SetCaption(const std::string& caption);  // "-" makes the item a separator
    bool IsLine() const { return caption_ == "-"; }
    bool Checked() const { return checked_; }
    void SetChecked(bool checked);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    bool RadioItem() const { return radio_item_; }
    void SetRadioItem(bool radio) { radio_item_ = radio; }
    int GroupIndex() const { return group_index_; }
    void SetGroupIndex(int index) { group_index_ = index; }
    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }

    int Count() const { return static_cast<int>(items_.size()); }
    TMenuItem* Items(int index) const;  // null out of range
    TMenuItem* Parent() const { return parent_; }
    int IndexOf(const TMenuItem* item) const;  // -1 when not a sub-item
    int MenuIndex() const { return parent_ ? parent_->IndexOf(this) : -1; }
    // Add and Insert take the item over (off its previous parent); index Count appends.
    void Add(TMenuItem* item);
    void Insert(int index, TMenuItem* item);
    void Delete(int index);  // destroys the sub-item
    std::unique_ptr<TMenuItem> Remove(TMenuItem* item);
    void Clear();  // destroys every sub-item

    // As the user's pick: OnClick with this item as sender.
    void Click();
    std::function<void(TMenuItem* sender)> OnClick;

    QAction* Action() const { return action_; }
    QMenu* SubMenu() const { return sub_menu_; }  // null until the item has sub-items

  private:
    friend class TMenu;
    void Changed();          // something the menus showing this item must show again
    void ChildrenChanged();  // the sub-items changed: rebuild the sub-menu
    void Triggered();
    void UncheckRadioSiblings();

    std::string caption_;
    bool checked_ = false;
    bool enabled_ = true;
    bool visible_ = true;
    bool radio_item_ = false;
    int group_index_ = 0;
    int tag_ = 0;
    TMenuItem* parent_ = nullptr;
    TMenu* menu_ = nullptr;  // set on a menu's root item
    std::vector<TMenuItem*> items_;
    QAction* action_;
    QMenu* sub_menu_ = nullptr;
    bool destroying_ = false;
};

// What main and popup menus share: the root item whose sub-items are the menu's items.
class TMenu : public QObject {
  public:
    ~TMenu() override;
    TMenuItem* Items() const { return items_; }

  protected:
    explicit TMenu(QObject* owner);
    friend class TMenuItem;
    virtual void RootChanged() = 0;  // the top items changed

  private:
    TMenuItem* items_;
};

class TMainMenu final : public TMenu {
  public:
    // The menu becomes form's menu bar (form may be null for a menu shown nowhere).
    explicit TMainMenu(TForm* form);
    ~TMainMenu() override;

    void Merge(TMainMenu* menu);    // replaces an earlier merged menu
    void Unmerge(TMainMenu* menu);  // only when menu is the merged one
    TMainMenu* Merged() const { return merged_; }
    // The top items the bar holds, in order, hidden ones included.
    std::vector<TMenuItem*> BarItems() const;
    QMenuBar* Bar() const { return bar_; }

  protected:
    void RootChanged() override;

  private:
    void RebuildBar();
    void MergedGone();

    QMenuBar* bar_ = nullptr;
    TMainMenu* merged_ = nullptr;
    TMainMenu* merged_into_ = nullptr;
};

class TPopupMenu final : public TMenu {
  public:
    explicit TPopupMenu(QObject* owner);
    ~TPopupMenu() override;
    // Opens the menu at a point of the screen without waiting for a choice.
    void Popup(int x, int y);
    QMenu* Menu() const { return menu_; }
    std::function<void(TPopupMenu* sender)> OnPopup;

  protected:
    void RootChanged() override;

  private:
    QMenu* menu_;
};

// Makes popup the menu that a right click on control opens (null: none).
void SetControlPopupMenu(QWidget* control, TPopupMenu* popup);
TPopupMenu* ControlPopupMenu(const QWidget* control);

// Where each top item of a merged bar comes from: the host menu or the merged one, by index.
struct TMergeSlot {
    bool merged = false;
    int index = 0;
    bool operator==(const TMergeSlot&) const = default;
};

// The order of a bar that shows host items and merged items, from their group indexes (see above).
std::vector<TMergeSlot> MergeMenuOrder(const std::vector<int>& host_groups,
                                       const std::vector<int>& merged_groups);
