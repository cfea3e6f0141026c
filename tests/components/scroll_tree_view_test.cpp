/*
 * Checks that a tree view reports whenever its first visible line changes, with a scroll code and
 * that line's absolute index. The fixture collects the reports from OnScroll, and the tests clear
 * them between steps to see what each action adds. Scroll bar actions carry their own codes; other
 * causes such as keys or deletions arrive as SB_THUMBPOSITION. A change of position is what
 * triggers a report, so an action that leaves the first line alone adds nothing.
 */
#include "components/scroll_tree_view.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "gui_test_support.h"

namespace {

struct Report {
    int code;
    int pos;
    bool operator==(const Report&) const = default;
};

// A tree of 60 top-level items, the first with ten collapsed descendants, shown 10 lines high.
class ScrollTreeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tree_.resize(200, 10 * 18 + 4);
        for (int i = 0; i < 60; ++i) {
            TTreeNode* node = tree_.Items().Add(nullptr, "item " + std::to_string(i));
            nodes_.push_back(node);
            // Five nodes go under item 0 and five under its first child. In absolute order that
            // child is 1, its children are 2 to 6, the other four are 7 to 10, and item 1 is 11.
            if (i == 0)
                for (int k = 0; k < 10; ++k)
                    tree_.Items().AddChild(k < 5 ? node : node->Item(0), "sub");
        }
        tree_.show();
        Settle();
        // The position is stored before it is overwritten, so the tests see the value the tree
        // passed in.
        tree_.OnScroll = [this](TScrollTreeView* sender, int code, int& pos) {
            EXPECT_EQ(sender, &tree_);
            reports_.push_back({code, pos});
            pos = 12345;  // has no effect
        };
        // Sets the tree's remembered first line, so the tests start from a known position; any
        // report this causes is dropped on the next line.
        tree_.CheckTopItem(SB_THUMBPOSITION);  // record where it stands
        reports_.clear();
    }

    TScrollTreeView tree_{nullptr};
    std::vector<TTreeNode*> nodes_;
    std::vector<Report> reports_;
};

}  // namespace

TEST_F(ScrollTreeTest, ScrollBarStepsReportTheirCodeAndTheNewFirstLine) {
    EXPECT_EQ(nodes_[1]->AbsoluteIndex(), 11);
    QScrollBar* bar = tree_.verticalScrollBar();
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // One step moves a single row, yet the position goes from 0 to 11, since collapsed descendants
    // are counted in the index.
    EXPECT_EQ(reports_, (std::vector<Report>{{SB_LINEDOWN, 11}}));
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    ASSERT_EQ(reports_.size(), 2u);
    EXPECT_EQ(reports_[1].code, SB_PAGEDOWN);
    EXPECT_EQ(reports_[1].pos, tree_.TopItem()->AbsoluteIndex());
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(reports_.back(), (Report{SB_TOP, 0}));
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);  // at the top nothing moves
    EXPECT_EQ(reports_.size(), 3u);
    // A position set while the slider is held down counts as tracking. Row 5 is item 5 with
    // everything collapsed, and its absolute index is 15.
    bar->setSliderDown(true);
    bar->setSliderPosition(5);
    bar->setSliderDown(false);
    EXPECT_EQ(reports_.back(), (Report{SB_THUMBTRACK, nodes_[5]->AbsoluteIndex()}));
    SaveScreenshot(&tree_, "scroll_tree_view");
}

TEST_F(ScrollTreeTest, KeysWheelAndExpandingReportTooWhenTheFirstLineChanges) {
    tree_.setFocus();
    tree_.SetSelected(nodes_[0]);
    // Thirty steps in a view about ten lines high must push item 0 off the top.
    for (int i = 0; i < 30; ++i) QTest::keyClick(&tree_, Qt::Key_Down);
    Settle();
    ASSERT_FALSE(reports_.empty()) << tree_.verticalScrollBar()->value() << " "
                                   << tree_.Selected()->Text() << " " << tree_.viewport()->height();
    EXPECT_EQ(reports_.back().code, SB_THUMBPOSITION);
    EXPECT_EQ(reports_.back().pos, tree_.TopItem()->AbsoluteIndex());
    EXPECT_NE(tree_.TopItem(), nodes_[0]);

    reports_.clear();
    QPoint centre = tree_.viewport()->rect().center();
    // An angle of -120 is one wheel notch towards the user, which scrolls down.
    QWheelEvent wheel(centre, tree_.viewport()->mapToGlobal(centre), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(tree_.viewport(), &wheel);
    ASSERT_FALSE(reports_.empty());
    EXPECT_EQ(reports_.back().code, SB_LINEDOWN);

    // Back to the top before expanding, so that item 0 is the first line and the new rows appear
    // below it.
    tree_.verticalScrollBar()->setValue(0);
    reports_.clear();
    nodes_[0]->Expand(false);
    Settle();
    EXPECT_TRUE(reports_.empty());  // the first line is still item 0
    tree_.SetTopItem(nodes_[0]->Item(2));
    EXPECT_EQ(reports_, (std::vector<Report>{{SB_THUMBPOSITION, 8}}));

    reports_.clear();
    // From here on nodes_ holds pointers to deleted nodes, so the steps below reach nodes only
    // through the tree or through again.
    delete nodes_[0];  // the first line goes away under the view
    Settle();
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_EQ(reports_[0].pos, tree_.TopItem()->AbsoluteIndex());

    // Emptied, the tree has no first line: reported once, so a grid beside it empties too.
    reports_.clear();
    tree_.Items().Clear();
    Settle();
    EXPECT_EQ(reports_, (std::vector<Report>{{SB_THUMBPOSITION, -1}}));
    // The position -1 is remembered like any other, so checking an empty tree again stays silent.
    tree_.CheckTopItem(SB_THUMBPOSITION);
    EXPECT_EQ(reports_.size(), 1u);
    TTreeNode* again = tree_.Items().Add(nullptr, "again");
    Settle();
    EXPECT_EQ(reports_.back(), (Report{SB_THUMBPOSITION, 0}));
    reports_.clear();
    delete again;  // the only line goes: nothing moves the scroll bar, the tree is empty again
    Settle();
    EXPECT_EQ(reports_, (std::vector<Report>{{SB_THUMBPOSITION, -1}}));
}
