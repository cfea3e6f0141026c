/*
 * Checks the tree view's expansion protocol, node indexing, scrolling geometry, selection events
 * and key codes on live widgets. The expansion tests use a tree that creates children only when
 * asked, so the number of children shows whether the question was put at all. The other tests use
 * a plain TTreeView. Events are recorded in locals by lambdas, and keys are sent through QTest so
 * that the user's path is compared with the program's.
 */
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>
#include <vector>

#include "gui_test_support.h"
#include "vcl/com_ctrls.h"
#include "vcl/img_list.h"
#include "vcl/virtual_keys.h"

namespace {

// Reads a node's children only when it is expanded, as a directory tree does.
class LazyTree final : public TTreeView {
  public:
    using TTreeView::TTreeView;
    // Counts every question put to CanExpand, refused ones included.
    int reads = 0;

  protected:
    // Adds the children before the base class gives its answer, so they exist even after a
    // refusal. The Count() test keeps a repeated question from adding them twice.
    bool CanExpand(TTreeNode* node) override {
        ++reads;
        if (node->Count() == 0)
            for (int i = 0; i < 3; ++i) Items().AddChild(node, "child " + std::to_string(i));
        return TTreeView::CanExpand(node);
    }
};

}  // namespace

TEST(TreeView, ExpandingAsksFirstAndARefusalLeavesTheNodeCollapsed) {
    LazyTree tree(nullptr);
    tree.resize(200, 200);
    TTreeNode* root = tree.Items().Add(nullptr, "C:");
    // The mark makes a node without children expandable; without it the tree would not ask.
    root->SetHasChildren(true);
    EXPECT_TRUE(root->HasChildren());
    bool allow = false;
    tree.OnExpanding = [&](TTreeNode*, bool& a) { a = allow; };
    tree.show();

    root->Expand(false);
    EXPECT_FALSE(root->Expanded());
    EXPECT_EQ(root->Count(), 3);  // read anyway, as the query always reads

    tree.setCurrentItem(root);
    QTest::keyClick(&tree, Qt::Key_Right);  // the user's way
    EXPECT_FALSE(root->Expanded());

    allow = true;
    QTest::keyClick(&tree, Qt::Key_Right);
    EXPECT_TRUE(root->Expanded());
    // One question from Expand, one from the refused key and one from the allowed key. The last
    // two find three children and add none.
    EXPECT_EQ(tree.reads, 3);
}

// As in a native tree view, a line with neither children nor the has-children mark is never
// asked about: expanding it, alone or with all levels, by the program or by keys, reads nothing.
TEST(TreeView, ALineWithoutChildrenOrTheMarkIsNeverAskedAbout) {
    LazyTree tree(nullptr);
    tree.resize(200, 200);
    TTreeNode* item = tree.Items().Add(nullptr, "item");
    TTreeNode* header = tree.Items().AddChild(item, "header");
    TTreeNode* leaf = tree.Items().AddChild(header, "leaf");
    std::vector<TTreeNode*> asked;
    // Leaves the bool alone, which shows that expansion is allowed unless a handler refuses.
    tree.OnExpanding = [&](TTreeNode* node, bool&) { asked.push_back(node); };
    tree.show();

    // With true all levels below are expanded too. Had leaf been asked, LazyTree would have given
    // it three children, so a count of 0 proves it was passed over.
    item->Expand(true);
    EXPECT_TRUE(item->Expanded());
    EXPECT_TRUE(header->Expanded());
    EXPECT_FALSE(leaf->Expanded());
    EXPECT_EQ(leaf->Count(), 0);
    EXPECT_EQ(asked, (std::vector<TTreeNode*>{item, header}));

    tree.setCurrentItem(leaf);
    QTest::keyClick(&tree, Qt::Key_Right);
    QTest::keyClick(&tree, Qt::Key_Plus);
    EXPECT_EQ(leaf->Count(), 0);
    EXPECT_EQ(asked.size(), 2u);

    // With the mark it is asked about and may read its children then.
    leaf->SetHasChildren(true);
    leaf->Expand(false);
    EXPECT_EQ(asked.back(), leaf);
    EXPECT_EQ(leaf->Count(), 3);
}

TEST(TreeView, AbsoluteIndexCountsCollapsedBranchesDepthFirst) {
    TTreeView tree(nullptr);
    TTreeNode* first = tree.Items().Add(nullptr, "first");
    TTreeNode* sub = tree.Items().AddChild(first, "sub");
    // Four leaves go under sub and five under first. Depth first that gives first 0, sub 1, sub's
    // leaves 2 to 5, first's own leaves 6 to 10 and second 11.
    for (int i = 0; i < 9; ++i) tree.Items().AddChild(i < 4 ? sub : first, "leaf");
    TTreeNode* second = tree.Items().Add(nullptr, "second");
    EXPECT_FALSE(first->Expanded());
    EXPECT_EQ(first->AbsoluteIndex(), 0);
    EXPECT_EQ(sub->AbsoluteIndex(), 1);
    EXPECT_EQ(second->AbsoluteIndex(), 11);
    EXPECT_EQ(tree.Items().Count(), 12);
    EXPECT_EQ(tree.Items().Item(11), second);
    EXPECT_EQ(first->GetNext(), sub);
}

TEST(TreeView, TopItemNodeAtAndDisplayRectFollowTheScrolledView) {
    TTreeView tree(nullptr);
    tree.resize(200, 100);
    std::vector<TTreeNode*> nodes;
    // Far more lines than 100 pixels can hold, so there is room to scroll node 10 to the very top.
    for (int i = 0; i < 40; ++i)
        nodes.push_back(tree.Items().Add(nullptr, "node " + std::to_string(i)));
    tree.show();
    Settle();
    EXPECT_EQ(tree.TopItem(), nodes[0]);
    tree.SetTopItem(nodes[10]);
    Settle();
    EXPECT_EQ(tree.TopItem(), nodes[10]);
    // DisplayRect and GetNodeAt must use the same scrolled coordinates: a point taken from the
    // node's rectangle has to lead back to the node.
    QRect line = nodes[12]->DisplayRect(false);
    EXPECT_EQ(tree.GetNodeAt(line.left() + 2, line.center().y()), nodes[12]);
    QRect text = nodes[12]->DisplayRect(true);
    EXPECT_GE(text.left(), line.left());
    EXPECT_EQ(text.top(), line.top());
    EXPECT_EQ(tree.GetNodeAt(5, 1000), nullptr);
}

TEST(TreeView, SelectionChangesReachOnChangeAndImagesFollowTheState) {
    // Declared before the tree, which is given its address, so that it is destroyed after the
    // tree.
    TImageList images;
    QPixmap red(16, 16), blue(16, 16);
    red.fill(Qt::red);
    blue.fill(Qt::blue);
    images.Add(red);
    images.Add(blue);
    TTreeView tree(nullptr);
    tree.SetImages(&images);
    TTreeNode* node = tree.Items().Add(nullptr, "dir");
    node->SetImageIndex(0);
    node->SetSelectedIndex(1);
    std::vector<TTreeNode*> changes;
    tree.OnChange = [&](TTreeNode* n) { changes.push_back(n); };
    // Selection by the program raises OnChange here, unlike the combo box's event of that name.
    tree.SetSelected(node);
    EXPECT_EQ(changes, std::vector<TTreeNode*>{node});
    // One icon carries both pictures: the image index supplies the normal one and the selected
    // index the one for the selected state.
    QImage normal = node->icon(0).pixmap(16, QIcon::Normal).toImage();
    QImage selected = node->icon(0).pixmap(16, QIcon::Selected).toImage();
    EXPECT_EQ(normal.pixelColor(8, 8), QColor(Qt::red));
    EXPECT_EQ(selected.pixelColor(8, 8), QColor(Qt::blue));
}

TEST(TreeView, KeyUpHandsOverVirtualKeyCodes) {
    TTreeView tree(nullptr);
    tree.Items().Add(nullptr, "one");
    tree.show();
    int seen = -1;
    tree.OnKeyUp = [&](int& key, TShiftState) { seen = key; };
    // Letters and digits have their upper-case ASCII value as virtual key code, so 'A' and '7' can
    // stand for themselves.
    const struct {
        Qt::Key key;
        int vk;
    } cases[] = {{Qt::Key_Delete, VK_DELETE},
                 {Qt::Key_Return, VK_RETURN},
                 {Qt::Key_F1, VK_F1},
                 {Qt::Key_A, 'A'},
                 {Qt::Key_7, '7'},
                 {Qt::Key_Down, VK_DOWN}};
    for (const auto& c : cases) {
        // Reset so that a key that raises no event cannot pass on the value of the key before it.
        seen = -1;
        QTest::keyClick(&tree, c.key);
        EXPECT_EQ(seen, c.vk) << c.key;
    }
}

TEST(TreeView, FocusWithoutACurrentNodeSelectsNothing) {
    TTreeView tree(nullptr);
    tree.resize(200, 200);
    TTreeNode* first = tree.Items().Add(nullptr, "C:");
    tree.Items().Add(nullptr, "D:");
    int changes = 0;
    tree.OnChange = [&](TTreeNode*) { ++changes; };
    tree.show();

    // Sent straight to the tree, so the test does not depend on the window system giving focus. A
    // Qt item view may pick a current item by itself when it gains focus with none.
    QFocusEvent focus_in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(&tree, &focus_in);
    EXPECT_EQ(tree.Selected(), nullptr);
    EXPECT_EQ(changes, 0);

    // Once a node is current, focus leaves it current and reports nothing new.
    tree.SetSelected(first);
    ASSERT_EQ(changes, 1);
    QFocusEvent focus_out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&tree, &focus_out);
    QApplication::sendEvent(&tree, &focus_in);
    EXPECT_EQ(tree.Selected(), first);
    EXPECT_EQ(changes, 1);
}
