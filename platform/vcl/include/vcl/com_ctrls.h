// The tree view and its nodes, the list view and its items, and the status bar.
//
// A TTreeNode is one line of a TTreeView; the view owns its nodes, and deleting a node deletes its
// descendants. A node carries an untyped Data pointer for its owner's use (never dereferenced
// here), an image for its normal and its selected state from the view's image list, and
// HasChildren, which shows an expand button on a node that has no children yet.
//
// Expanding asks CanExpand first, whether the user or the program expands the node; the base
// version asks OnExpanding, and a false answer leaves the node collapsed. A derived view may read
// children in CanExpand. A node with neither children nor HasChildren is never asked about nor
// expanded (Expand(true) passes over such lines). Selection changes call Change, whose base version
// fires OnChange.
//
// A TListView owns its TListItems (a caption, sub-items for the columns after the first, an image
// and a Data pointer) and shows them as large icons, small icons, a list or a report with
// columns. With a SortType other than stNone the items stay sorted: by OnCompare when it is set,
// else by caption without regard to case; AlphaSort sorts again, and so does a change of caption
// while the items are sorted by text. OnChange fires after an item's text or image changes and
// after each change of the selection, by the user or the program (with a null item then).
//
// A TStatusBar sits at the bottom of its form. With SimplePanel it shows SimpleText alone,
// otherwise its panels left to right, each of its own width (the last one stretching).
#pragma once

#include <QStatusBar>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vcl/controls.h"

class QLabel;
class QListView;
class QStackedLayout;
class QStandardItemModel;
class QTreeView;
class TImageList;
class TTreeView;

class TTreeNode final : public QTreeWidgetItem {
  public:
    TTreeNode();

    std::string Text() const;
    void SetText(const std::string& text);
    void* Data() const { return data_; }
    void SetData(void* data) { data_ = data; }
    int ImageIndex() const { return image_index_; }
    void SetImageIndex(int index);
    int SelectedIndex() const { return selected_index_; }
    void SetSelectedIndex(int index);
    bool HasChildren() const;
    void SetHasChildren(bool has);

    TTreeView* TreeView() const;
    TTreeNode* Parent() const;
    int Count() const { return childCount(); }
    TTreeNode* Item(int index) const;
    TTreeNode* GetFirstChild() const { return Item(0); }
    TTreeNode* GetNextSibling() const;
    TTreeNode* GetPrevSibling() const;
    TTreeNode* GetNext() const;  // the next node in depth-first order, collapsed branches included
    int Index() const;           // position among its siblings
    int Level() const;
    // Position in the depth-first order of every node of the tree, collapsed branches included.
    int AbsoluteIndex() const;

    bool Expanded() const { return isExpanded(); }
    void Expand(bool recurse);
    void Collapse(bool recurse);
    bool Selected() const { return isSelected(); }
    bool IsVisible() const;  // every ancestor is expanded

    void DeleteChildren();
    // The rectangle of the node's line in the view's client coordinates, or of its text alone.
    QRect DisplayRect(bool text_only) const;

    void UpdateImages();

  private:
    void* data_ = nullptr;
    int image_index_ = -1;
    int selected_index_ = -1;
};

class TTreeNodes {
  public:
    explicit TTreeNodes(TTreeView* owner) : owner_(owner) {}
    int Count() const;  // every node, collapsed branches included
    TTreeNode* GetFirstNode() const;
    TTreeNode* Item(int absolute_index) const;
    // A new last sibling of sibling (a last root node when sibling is null).
    TTreeNode* Add(TTreeNode* sibling, const std::string& text);
    TTreeNode* AddChild(TTreeNode* parent, const std::string& text);
    TTreeNode* AddChildFirst(TTreeNode* parent, const std::string& text);
    TTreeNode* Insert(TTreeNode* before, const std::string& text);
    void Delete(TTreeNode* node);
    void Clear();
    void BeginUpdate();
    void EndUpdate();

  private:
    TTreeView* owner_;
    int update_count_ = 0;
};

class TTreeView : public QTreeWidget {
  public:
    explicit TTreeView(QWidget* parent);
    ~TTreeView() override;

    TTreeNodes& Items() { return nodes_; }
    const TTreeNodes& Items() const { return nodes_; }
    TTreeNode* Selected() const;
    void SetSelected(TTreeNode* node);
    // The node on the first visible line; setting it scrolls that node to the top.
    TTreeNode* TopItem() const;
    void SetTopItem(TTreeNode* node);
    TTreeNode* GetNodeAt(int x, int y) const;
    TImageList* Images() const { return images_; }
    void SetImages(TImageList* images);
    bool HideSelection() const { return hide_selection_; }
    void SetHideSelection(bool hide);
    void SetReadOnly(bool read_only);
    void SetIndent(int pixels) { setIndentation(pixels); }

    std::function<void(TTreeNode* node, bool& allow)> OnExpanding;
    std::function<void(TTreeNode* node)> OnExpanded;
    std::function<void(TTreeNode* node, bool& allow)> OnCollapsing;
    std::function<void(TTreeNode* node)> OnCollapsed;
    std::function<void(TTreeNode* node)> OnChange;
    std::function<void(TMouseButton button, TShiftState shift, int x, int y)> OnMouseDown;
    // key is a virtual key code (vcl/virtual_keys.h).
    std::function<void(int& key, TShiftState shift)> OnKeyUp;

    // Runs the expand query and expands when it allows; used by TTreeNode::Expand.
    void ExpandNode(TTreeNode* node);
    void CollapseNode(TTreeNode* node);
    bool Destroying() const { return destroying_; }

  protected:
    virtual bool CanExpand(TTreeNode* node);
    virtual bool CanCollapse(TTreeNode* node);
    virtual void Change(TTreeNode* node);
    void mousePressEvent(QMouseEvent* event) override;
    // A tree that gets the keyboard focus with no current node keeps none, as the class
    // library's does: Qt would pick its first line and report that as a change of selection.
    void focusInEvent(QFocusEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

  private:
    void ItemExpanded(QTreeWidgetItem* item);
    void ItemCollapsed(QTreeWidgetItem* item);
    void CurrentChanged(QTreeWidgetItem* current);

    TTreeNodes nodes_;
    TImageList* images_ = nullptr;
    bool hide_selection_ = true;
    bool expanding_ = false;
    bool destroying_ = false;
};

// ---- list view ---------------------------------------------------------------------------------

enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };
enum TSortType { stNone, stData, stText, stBoth };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TItemChange { ctText, ctImage, ctState };

class TListView;

class TListItem {
  public:
    std::string Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    // The texts of the columns after the first, in column order.
    const std::vector<std::string>& SubItems() const { return sub_items_; }
    void SetSubItems(std::vector<std::string> sub_items);
    void AddSubItem(const std::string& text);
    void SetSubItem(int index, const std::string& text);  // grows the list as needed
    int ImageIndex() const { return image_index_; }
    void SetImageIndex(int index);
    void* Data() const { return data_; }
    void SetData(void* data) { data_ = data; }
    bool Selected() const;
    void SetSelected(bool selected);
    int Index() const;  // position in the view
    TListView* ListView() const { return owner_; }
    void Delete();  // removes and destroys the item

  private:
    friend class TListView;
    friend class TListItems;
    explicit TListItem(TListView* owner) : owner_(owner) {}

    TListView* owner_;
    std::string caption_;
    std::vector<std::string> sub_items_;
    int image_index_ = -1;
    void* data_ = nullptr;
};

class TListItems {
  public:
    explicit TListItems(TListView* owner) : owner_(owner) {}
    int Count() const { return static_cast<int>(items_.size()); }
    TListItem* Item(int index) const;  // null out of range
    TListItem* Add();                  // a new last item (sorted into place by the next change)
    TListItem* Insert(int index);
    void Delete(int index);
    void Clear();
    void BeginUpdate();
    void EndUpdate();
    int IndexOf(const TListItem* item) const;

  private:
    friend class TListView;
    friend class TListItem;
    TListView* owner_;
    std::vector<std::unique_ptr<TListItem>> items_;
    int update_count_ = 0;
};

struct TListColumn {
    std::string Caption;
    int Width = 50;
    TAlignment Alignment = taLeftJustify;
};

class TListView final : public QWidget {
  public:
    explicit TListView(QWidget* parent);
    ~TListView() override;

    TListItems& Items() { return items_; }
    const TListItems& Items() const { return items_; }
    const std::vector<TListColumn>& Columns() const { return columns_; }
    int AddColumn(const std::string& caption, int width, TAlignment alignment = taLeftJustify);
    void ClearColumns();

    TViewStyle ViewStyle() const { return view_style_; }
    void SetViewStyle(TViewStyle style);
    bool MultiSelect() const { return multi_select_; }
    void SetMultiSelect(bool multi);
    bool ReadOnly() const { return read_only_; }
    void SetReadOnly(bool read_only) { read_only_ = read_only; }
    bool RowSelect() const { return row_select_; }
    void SetRowSelect(bool row_select);
    bool HideSelection() const { return hide_selection_; }
    void SetHideSelection(bool hide);
    TImageList* SmallImages() const { return small_images_; }
    void SetSmallImages(TImageList* images);
    TImageList* LargeImages() const { return large_images_; }
    void SetLargeImages(TImageList* images);

    TSortType SortType() const { return sort_type_; }
    void SetSortType(TSortType type);  // sorts at once unless stNone
    void AlphaSort();

    TListItem* Selected() const;  // the first selected item, or null
    int SelCount() const;
    std::vector<TListItem*> SelectedItems() const;  // top to bottom
    void ClearSelection();
    TListItem* ItemFocused() const;

    // Compare < 0 puts item1 first.
    std::function<void(TListItem* item1, TListItem* item2, int data, int& compare)> OnCompare;
    std::function<void(int column)> OnColumnClick;
    std::function<void(TListItem* item, TItemChange change)> OnChange;

    // The views, for tests and painting: the report view and the icon and list view.
    QTreeView* ReportView() const { return report_; }
    QListView* IconView() const { return icons_; }

    // Used by the items.
    void ItemChanged(TListItem* item, TItemChange change);
    bool ItemSelected(const TListItem* item) const;
    void SelectItem(TListItem* item, bool selected);

  private:
    friend class TListItems;
    void Rebuild();  // the model from the items, keeping each item's selection
    void FillRow(int row);
    void SortItems();
    void ItemsInserted(int index);
    void ItemRemoved(int index);
    void SelectionChanged();
    void HeaderClicked(int section);
    void UpdateIcons();

    TListItems items_{this};
    std::vector<TListColumn> columns_;
    QStandardItemModel* model_;
    QStackedLayout* stack_;
    QTreeView* report_;
    QListView* icons_;
    TViewStyle view_style_ = vsIcon;
    TSortType sort_type_ = stNone;
    bool multi_select_ = false;
    bool read_only_ = false;
    bool row_select_ = false;
    bool hide_selection_ = true;
    bool rebuilding_ = false;
    TImageList* small_images_ = nullptr;
    TImageList* large_images_ = nullptr;
};

// ---- status bar --------------------------------------------------------------------------------

class TStatusBar;

class TStatusPanel {
  public:
    std::string Text() const { return text_; }
    void SetText(const std::string& text);
    int Width() const { return width_; }
    void SetWidth(int width);

  private:
    friend class TStatusBar;
    TStatusPanel(TStatusBar* owner, QLabel* label) : owner_(owner), label_(label) {}
    TStatusBar* owner_;
    QLabel* label_;
    std::string text_;
    int width_ = 50;
};

class TStatusBar final : public QStatusBar {
  public:
    // On a form, the bar becomes the form's status bar.
    explicit TStatusBar(QWidget* parent);
    ~TStatusBar() override;

    bool SimplePanel() const { return simple_panel_; }
    void SetSimplePanel(bool simple);
    std::string SimpleText() const { return simple_text_; }
    void SetSimpleText(const std::string& text);
    int PanelCount() const { return static_cast<int>(panels_.size()); }
    TStatusPanel* Panels(int index) const;  // null out of range
    TStatusPanel* AddPanel(int width);
    void ClearPanels();

    // The text the bar shows now (the simple text, or the panels' texts joined by "|").
    std::string Shown() const;

  private:
    friend class TStatusPanel;
    void UpdateLayout();

    bool simple_panel_ = false;
    std::string simple_text_;
    QLabel* simple_;
    std::vector<std::unique_ptr<TStatusPanel>> panels_;
};
