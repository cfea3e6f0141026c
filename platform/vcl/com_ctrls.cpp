/*
 * Lays a tree control with its own node type and owner callbacks over QTreeWidget. Nodes are the
 * Qt items themselves, so casts from Qt's item pointers rest on the tree holding TTreeNode
 * objects. Expansion comes in two ways, from code through ExpandNode and from the user through
 * Qt's signals, and both ask the owner first; the shared expanding_ flag keeps one from setting
 * off the other. A new node must be inserted before its images are set, because it finds the image
 * list through its view.
 */
#include "vcl/com_ctrls.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include "vcl/img_list.h"
#include "vcl/virtual_keys.h"

// ---- TTreeNode ---------------------------------------------------------------------------------

TTreeNode::TTreeNode() : QTreeWidgetItem(QTreeWidgetItem::UserType) {
    // The button shows only while there are children, until SetHasChildren forces it on.
    setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

std::string TTreeNode::Text() const { return text(0).toStdString(); }

void TTreeNode::SetText(const std::string& text) { setText(0, QString::fromStdString(text)); }

void TTreeNode::SetImageIndex(int index) {
    image_index_ = index;
    UpdateImages();
}

void TTreeNode::SetSelectedIndex(int index) {
    selected_index_ = index;
    UpdateImages();
}

// Rebuilds the icon from the view's current list. A node outside a view, or in a view without a
// list, ends up with an empty icon, so this has to run again after insertion and after the list
// changes.
void TTreeNode::UpdateImages() {
    TTreeView* view = TreeView();
    TImageList* images = view ? view->Images() : nullptr;
    if (!images) {
        setIcon(0, QIcon());
        return;
    }
    QIcon icon;
    QPixmap normal = images->Bitmap(image_index_);
    QPixmap selected = images->Bitmap(selected_index_);
    if (!normal.isNull()) icon.addPixmap(normal, QIcon::Normal);
    // Without a pixmap of its own for the selected state, QIcon would derive a tinted one from the
    // normal picture, so the normal picture is registered for both.
    if (!selected.isNull())
        icon.addPixmap(selected, QIcon::Selected);
    else if (!normal.isNull())
        icon.addPixmap(normal, QIcon::Selected);
    setIcon(0, icon);
}

// True for a node with real children and also for one that was merely marked as having them.
bool TTreeNode::HasChildren() const {
    return childCount() > 0 || childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator;
}

// Lets an owner show the button before any child has been created; the OnExpanding handler can
// then add the children when the node is first opened.
void TTreeNode::SetHasChildren(bool has) {
    setChildIndicatorPolicy(has ? QTreeWidgetItem::ShowIndicator
                                : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

TTreeView* TTreeNode::TreeView() const { return static_cast<TTreeView*>(treeWidget()); }

TTreeNode* TTreeNode::Parent() const { return static_cast<TTreeNode*>(parent()); }

TTreeNode* TTreeNode::Item(int index) const {
    return index >= 0 && index < childCount() ? static_cast<TTreeNode*>(child(index)) : nullptr;
}

// Position among the siblings, or -1 for a node that is in neither a parent nor a tree. Qt's
// lookups take non-const pointers, hence the casts.
int TTreeNode::Index() const {
    if (QTreeWidgetItem* p = parent()) return p->indexOfChild(const_cast<TTreeNode*>(this));
    if (QTreeWidget* tree = treeWidget())
        return tree->indexOfTopLevelItem(const_cast<TTreeNode*>(this));
    return -1;
}

TTreeNode* TTreeNode::GetNextSibling() const {
    int i = Index();
    if (QTreeWidgetItem* p = parent())
        return i + 1 < p->childCount() ? static_cast<TTreeNode*>(p->child(i + 1)) : nullptr;
    // For a detached node the tree is null, so the result is null as well.
    QTreeWidget* tree = treeWidget();
    return tree && i + 1 < tree->topLevelItemCount()
               ? static_cast<TTreeNode*>(tree->topLevelItem(i + 1))
               : nullptr;
}

TTreeNode* TTreeNode::GetPrevSibling() const {
    int i = Index();
    // Covers the first sibling and, with index -1, the detached node, so treeWidget() below is not
    // null.
    if (i <= 0) return nullptr;
    if (QTreeWidgetItem* p = parent()) return static_cast<TTreeNode*>(p->child(i - 1));
    return static_cast<TTreeNode*>(treeWidget()->topLevelItem(i - 1));
}

// Depth-first successor, whether or not the nodes are expanded: the first child, else the next
// sibling of the nearest ancestor-or-self that has one. With A holding B, B holding C, and D after
// A, the step from C finds no sibling for C or B and returns D, the sibling of A.
TTreeNode* TTreeNode::GetNext() const {
    if (childCount() > 0) return Item(0);
    for (const TTreeNode* n = this; n; n = n->Parent())
        if (TTreeNode* next = n->GetNextSibling()) return next;
    return nullptr;
}

int TTreeNode::Level() const {
    int level = 0;
    for (QTreeWidgetItem* p = parent(); p; p = p->parent()) ++level;
    return level;
}

namespace {
// Counts the item itself, so a leaf gives 1.
int SubtreeSize(const QTreeWidgetItem* item) {
    int size = 1;
    for (int i = 0; i < item->childCount(); ++i) size += SubtreeSize(item->child(i));
    return size;
}
}  // namespace

// Counterpart of TTreeNodes::Item. With roots A and D, and B and C under A: for C, the subtree of
// B gives 1 and the parent 1, so the index is 2; for D, the subtree of A gives 3. The cost grows
// with the number of nodes in front.
int TTreeNode::AbsoluteIndex() const {
    // Everything before a node in depth-first order: its parent and the parent's index, and the
    // whole subtrees of its earlier siblings.
    int index = 0;
    const QTreeWidgetItem* node = this;
    while (node) {
        const QTreeWidgetItem* p = node->parent();
        if (p) {
            int position = p->indexOfChild(const_cast<QTreeWidgetItem*>(node));
            for (int i = 0; i < position; ++i) index += SubtreeSize(p->child(i));
            index += 1;  // the parent itself
        } else if (QTreeWidget* tree = node->treeWidget()) {
            int position = tree->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(node));
            for (int i = 0; i < position; ++i) index += SubtreeSize(tree->topLevelItem(i));
        }
        // The next round counts what stands before the parent, up to the top level.
        node = p;
    }
    return index;
}

// The child loop runs after the view has asked the owner, so children added by the OnExpanding
// handler are expanded too. With recurse the children are visited even when this node itself
// stayed closed.
void TTreeNode::Expand(bool recurse) {
    if (TTreeView* view = TreeView()) view->ExpandNode(this);
    if (recurse)
        for (int i = 0; i < childCount(); ++i) Item(i)->Expand(true);
}

void TTreeNode::Collapse(bool recurse) {
    if (TTreeView* view = TreeView()) view->CollapseNode(this);
    if (recurse)
        for (int i = 0; i < childCount(); ++i) Item(i)->Collapse(true);
}

// Tells whether the ancestors are all open; a node scrolled out of sight still counts as visible.
bool TTreeNode::IsVisible() const {
    for (QTreeWidgetItem* p = parent(); p; p = p->parent())
        if (!p->isExpanded()) return false;
    return true;
}

// Deleting an item takes it out of its parent, which is what ends the loop. Going from the back
// spares shifting the remaining children.
void TTreeNode::DeleteChildren() {
    while (childCount() > 0) delete child(childCount() - 1);
    // Also drops a forced button, which would otherwise remain on a node with nothing below it.
    SetHasChildren(false);
}

// With text_only the row is narrowed to the caption. For a row starting at 20, a 16 pixel icon and
// a text 50 wide, the left edge becomes 20 + 16 + 4 = 40 and the width 50 + 6 = 56. An empty row
// rectangle is returned unchanged.
QRect TTreeNode::DisplayRect(bool text_only) const {
    TTreeView* view = TreeView();
    if (!view) return QRect();
    QRect r = view->visualItemRect(this);
    if (!text_only || r.isEmpty()) return r;
    int left = r.left();
    if (!icon(0).isNull()) left += view->iconSize().width() + 4;
    int width = view->fontMetrics().horizontalAdvance(text(0)) + 6;
    return QRect(left, r.top(), width, r.height());
}

// ---- TTreeNodes --------------------------------------------------------------------------------

int TTreeNodes::Count() const {
    int count = 0;
    for (int i = 0; i < owner_->topLevelItemCount(); ++i)
        count += SubtreeSize(owner_->topLevelItem(i));
    return count;
}

TTreeNode* TTreeNodes::GetFirstNode() const {
    return owner_->topLevelItemCount() ? static_cast<TTreeNode*>(owner_->topLevelItem(0)) : nullptr;
}

// Walks from the first node, so the cost grows with the index; use GetNext to visit the whole
// tree. An index past the end runs the walk into null, and a negative one is turned into null at
// the end.
TTreeNode* TTreeNodes::Item(int absolute_index) const {
    TTreeNode* node = GetFirstNode();
    for (int i = 0; node && i < absolute_index; ++i) node = node->GetNext();
    return absolute_index >= 0 ? node : nullptr;
}

namespace {
// The node comes back detached. Callers insert it, which hands it to the tree, and then call
// UpdateImages.
TTreeNode* NewNode(TTreeView* view, const std::string& text) {
    auto* node = new TTreeNode();
    node->SetText(text);
    (void)view;
    return node;
}
}  // namespace

// Appends at the end of the sibling's level, not directly behind the sibling. A null or top-level
// sibling means the top level.
TTreeNode* TTreeNodes::Add(TTreeNode* sibling, const std::string& text) {
    TTreeNode* node = NewNode(owner_, text);
    if (sibling && sibling->Parent())
        sibling->Parent()->addChild(node);
    else
        owner_->addTopLevelItem(node);
    node->UpdateImages();
    return node;
}

TTreeNode* TTreeNodes::AddChild(TTreeNode* parent, const std::string& text) {
    if (!parent) return Add(nullptr, text);
    TTreeNode* node = NewNode(owner_, text);
    parent->addChild(node);
    node->UpdateImages();
    return node;
}

TTreeNode* TTreeNodes::AddChildFirst(TTreeNode* parent, const std::string& text) {
    TTreeNode* node = NewNode(owner_, text);
    if (parent)
        parent->insertChild(0, node);
    else
        owner_->insertTopLevelItem(0, node);
    node->UpdateImages();
    return node;
}

// The new node takes the index of before and pushes it one place down. With a null before it is
// appended at the top level.
TTreeNode* TTreeNodes::Insert(TTreeNode* before, const std::string& text) {
    if (!before) return Add(nullptr, text);
    TTreeNode* node = NewNode(owner_, text);
    if (TTreeNode* p = before->Parent())
        p->insertChild(before->Index(), node);
    else
        owner_->insertTopLevelItem(before->Index(), node);
    node->UpdateImages();
    return node;
}

// Qt removes a deleted item from its tree and deletes its children with it, so pointers into that
// subtree are dangling afterwards. Null does nothing.
void TTreeNodes::Delete(TTreeNode* node) { delete node; }

void TTreeNodes::Clear() { owner_->clear(); }

// Calls may nest: painting stops at the first BeginUpdate and resumes at the EndUpdate that
// matches it.
void TTreeNodes::BeginUpdate() {
    if (update_count_++ == 0) owner_->setUpdatesEnabled(false);
}

void TTreeNodes::EndUpdate() {
    // The test for a positive count makes a surplus EndUpdate harmless to later pairs.
    if (update_count_ > 0 && --update_count_ == 0) owner_->setUpdatesEnabled(true);
}

// ---- TTreeView ---------------------------------------------------------------------------------

TTreeView::TTreeView(QWidget* parent) : QTreeWidget(parent), nodes_(this) {
    setColumnCount(1);
    setHeaderHidden(true);
    header()->setStretchLastSection(true);
    setRootIsDecorated(true);
    // Lets Qt measure one row and reuse its height, so rows must not differ in height.
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setIconSize(QSize(16, 16));
    connect(this, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* item) { GuardEvent([&] { ItemExpanded(item); }); });
    connect(this, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem* item) { GuardEvent([&] { ItemCollapsed(item); }); });
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) {
                GuardEvent([&] { CurrentChanged(current); });
            });
    SetHideSelection(true);
}

TTreeView::~TTreeView() {
    // The QTreeWidget destructor runs after this body and may still change the current item while
    // it removes the items. The blocked signals and the flag keep that from reaching the owner's
    // handlers through a half-destroyed view.
    destroying_ = true;
    blockSignals(true);
}

TTreeNode* TTreeView::Selected() const { return static_cast<TTreeNode*>(currentItem()); }

void TTreeView::SetSelected(TTreeNode* node) {
    if (node)
        setCurrentItem(node);
    else {
        // Current item and selection are separate in Qt, so both are cleared.
        setCurrentItem(nullptr);
        clearSelection();
    }
}

// Takes the row under a point just inside the viewport's corner; null when no row lies there.
TTreeNode* TTreeView::TopItem() const {
    QModelIndex index = indexAt(QPoint(1, 1));
    return index.isValid() ? static_cast<TTreeNode*>(itemFromIndex(index)) : nullptr;
}

void TTreeView::SetTopItem(TTreeNode* node) {
    if (node) scrollToItem(node, QAbstractItemView::PositionAtTop);
}

TTreeNode* TTreeView::GetNodeAt(int x, int y) const {
    QModelIndex index = indexAt(QPoint(x, y));
    return index.isValid() ? static_cast<TTreeNode*>(itemFromIndex(index)) : nullptr;
}

// A null list clears the icons but keeps the last icon size. The list must be stored before the
// loop, since UpdateImages reads it back through the view.
void TTreeView::SetImages(TImageList* images) {
    images_ = images;
    if (images) setIconSize(QSize(images->Width(), images->Height()));
    for (TTreeNode* n = nodes_.GetFirstNode(); n; n = n->GetNext()) n->UpdateImages();
}

// Works through the Inactive palette group alone. Hiding paints the selected row in the plain
// background and text colours; the selection itself stays in place.
void TTreeView::SetHideSelection(bool hide) {
    hide_selection_ = hide;
    QPalette p = palette();
    if (!hide) {
        p.setColor(QPalette::Inactive, QPalette::Highlight,
                   p.color(QPalette::Active, QPalette::Highlight));
        p.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   p.color(QPalette::Active, QPalette::HighlightedText));
    } else {
        p.setColor(QPalette::Inactive, QPalette::Highlight,
                   p.color(QPalette::Active, QPalette::Base));
        p.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   p.color(QPalette::Active, QPalette::Text));
    }
    setPalette(p);
}

void TTreeView::SetReadOnly(bool read_only) {
    setEditTriggers(read_only ? QAbstractItemView::NoEditTriggers
                              : QAbstractItemView::EditKeyPressed);
}

// With no handler the answer is yes.
bool TTreeView::CanExpand(TTreeNode* node) {
    bool allow = true;
    if (OnExpanding) OnExpanding(node, allow);
    return allow;
}

bool TTreeView::CanCollapse(TTreeNode* node) {
    bool allow = true;
    if (OnCollapsing) OnCollapsing(node, allow);
    return allow;
}

// Qt's item view makes a row current when it gets the focus without one, which would report a
// change the user did not make. That step is bypassed here, and the repaint it would have done is
// requested by hand.
void TTreeView::focusInEvent(QFocusEvent* event) {
    if (!currentItem()) {
        QAbstractScrollArea::focusInEvent(event);
        viewport()->update();
        return;
    }
    QTreeWidget::focusInEvent(event);
}

void TTreeView::Change(TTreeNode* node) {
    if (OnChange) OnChange(node);
}

// Expansion asked for by code: asks the owner, opens the node, then reports it. Calls made from
// inside the OnExpanding handler return at once because of expanding_.
void TTreeView::ExpandNode(TTreeNode* node) {
    if (!node || node->isExpanded() || expanding_) return;
    // A line without children and without the has-children mark has nothing to expand: a native
    // tree view neither asks about it nor expands it, so its owner never reads children for it.
    if (!node->HasChildren()) return;
    // While this is set, ItemExpanded ignores the signal from setExpanded below, so the owner is
    // not asked twice.
    expanding_ = true;
    bool allow = false;
    try {
        allow = CanExpand(node);
    } catch (...) {
        // Left set, the flag would block later expanding and collapsing in this view.
        expanding_ = false;
        throw;
    }
    // The handler may have taken the node out of this view, so membership is tested again.
    if (allow && node->treeWidget() == this) {
        // A node left without children has nothing to show and loses its button.
        if (node->childCount() == 0)
            node->SetHasChildren(false);
        else
            node->setExpanded(true);
    }
    // Cleared before OnExpanded, so that handler may expand further nodes.
    expanding_ = false;
    if (allow && node->isExpanded() && OnExpanded) OnExpanded(node);
}

// Asks, closes and reports in the same order as ExpandNode; here the flag keeps ItemCollapsed
// quiet.
void TTreeView::CollapseNode(TTreeNode* node) {
    if (!node || !node->isExpanded() || expanding_) return;
    expanding_ = true;
    bool allow = CanCollapse(node);
    if (allow) node->setExpanded(false);
    expanding_ = false;
    if (allow && OnCollapsed) OnCollapsed(node);
}

void TTreeView::ItemExpanded(QTreeWidgetItem* item) {
    if (expanding_) return;
    // Qt expands first and reports afterwards: ask now, and undo the expansion when refused.
    auto* node = static_cast<TTreeNode*>(item);
    expanding_ = true;
    if (!node->HasChildren()) {
        // Nothing to show and nothing to ask about, as under ExpandNode.
        node->setExpanded(false);
        expanding_ = false;
        return;
    }
    // Stays false unless CanExpand returns, so a question that was not answered closes the node
    // again.
    bool allow = false;
    GuardEvent([&] { allow = CanExpand(node); });
    if (node->treeWidget() == this) {
        if (node->childCount() == 0) node->SetHasChildren(false);
        // Keeps or undoes what Qt has already done. A node that is still empty after the question
        // is closed even if the owner agreed.
        node->setExpanded(allow && node->childCount() > 0);
    }
    expanding_ = false;
    if (allow && node->treeWidget() == this && node->isExpanded() && OnExpanded) OnExpanded(node);
}

void TTreeView::ItemCollapsed(QTreeWidgetItem* item) {
    if (expanding_) return;
    auto* node = static_cast<TTreeNode*>(item);
    expanding_ = true;
    // Starts as true, so the collapse Qt has already made stands unless CanCollapse returns a
    // refusal.
    bool allow = true;
    GuardEvent([&] { allow = CanCollapse(node); });
    // Reopens the node while expanding_ is still set; otherwise ItemExpanded would take this for a
    // new request.
    if (!allow) node->setExpanded(true);
    expanding_ = false;
    if (allow && OnCollapsed) OnCollapsed(node);
}

// The item is null when nothing is current any more, as after SetSelected(nullptr), and OnChange
// then receives a null node.
void TTreeView::CurrentChanged(QTreeWidgetItem* current) {
    if (destroying_) return;
    Change(static_cast<TTreeNode*>(current));
}

void TTreeView::mousePressEvent(QMouseEvent* event) {
    // Qt handles the press first, so a change of the current node is reported before OnMouseDown,
    // and that handler sees the new selection.
    QTreeWidget::mousePressEvent(event);
    QPoint p = event->position().toPoint();
    if (OnMouseDown)
        GuardEvent([&] { OnMouseDown(MouseButtonOf(event), ShiftStateOf(event), p.x(), p.y()); });
}

void TTreeView::keyReleaseEvent(QKeyEvent* event) {
    QTreeWidget::keyReleaseEvent(event);
    if (OnKeyUp) {
        // Handlers expect virtual key codes, not Qt's key numbers.
        int key = VirtualKeyOf(event->key());
        GuardEvent([&] { OnKeyUp(key, ShiftStateOf(event)); });
    }
}
