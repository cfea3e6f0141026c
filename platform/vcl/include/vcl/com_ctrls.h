// The tree view and its nodes.
//
// A TTreeNode is one line of a TTreeView; the view owns its nodes, and deleting a node deletes its
// descendants. A node carries an untyped Data pointer for its owner's use (never dereferenced
// here), an image for its normal and its selected state from the view's image list, and
// HasChildren, which shows an expand button on a node that has no children yet.
//
// Expanding asks CanExpand first, whether the user or the program expands the node; the base
// version asks OnExpanding, and a false answer leaves the node collapsed. A derived view may read
// children in CanExpand. Selection changes call Change, whose base version fires OnChange.
#pragma once

#include <QTreeWidget>
#include <functional>
#include <string>

#include "vcl/controls.h"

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
