/*
 * Tests the splitter as a real widget with panes attached, driven by simulated mouse events. Panes
 * join through SetSplitterWnd, and the splitter then sets their geometry from their sizes. During
 * a drag the bar is painted by inverting the pixels below it, DrawnBars lists what is on screen,
 * and the release applies the border. Further tests cover drags that are cut short, handlers that
 * alter the drawing, and panes being added, moved, removed or outliving their splitter.
 */
#include "components/splitter_wnd.h"

#include <gtest/gtest.h>

#include <QTest>

#include "gui_test_support.h"
#include "vcl/controls.h"

namespace {

// The module window's splitter with its two panes, on a window of its own.
class SplitterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window_.resize(777, 520);
        splitter_ = new TSplitterWnd(&window_);
        splitter_->setObjectName("swdAppWarden");
        // The splitter gets its full width before the panes join, and 308 + 469 fills it exactly,
        // so attaching them leaves both sizes as set.
        splitter_->resize(777, 520);
        shell_ = new TPane(&window_);
        shell_->SetPaneSize(308);
        info_ = new TPane(&window_);
        info_->SetPaneSize(469);
        shell_->SetSplitterWnd(splitter_);
        info_->SetSplitterWnd(splitter_);
        auto* tree_stand_in = new TPanel(shell_);
        tree_stand_in->SetCaption("NTFS File Systems");
        // White content gives the pixel tests a known ground: a white pixel inverted is black.
        tree_stand_in->SetColor(clWhite);
        SetAlign(tree_stand_in, alClient);
        auto* items_stand_in = new TPanel(info_);
        items_stand_in->SetCaption("Items");
        items_stand_in->SetColor(clWhite);
        SetAlign(items_stand_in, alClient);
        window_.show();
        Settle();
    }

    QWidget window_;
    TSplitterWnd* splitter_ = nullptr;
    TPane* shell_ = nullptr;
    TPane* info_ = nullptr;
};

}  // namespace

TEST_F(SplitterTest, PanesStandWhereTheLayoutPutsThem) {
    EXPECT_EQ(shell_->geometry(), QRect(0, 0, 307, 520));
    EXPECT_EQ(info_->geometry(), QRect(310, 0, 467, 520));
    EXPECT_EQ(shell_->PaneIndex(), 0);
    EXPECT_EQ(info_->PaneIndex(), 1);
    SaveScreenshot(&window_, "splitter_wnd");
}

TEST_F(SplitterTest, DraggingTheBarWithTheMouseMovesTheBorder) {
    // Column 308 lies inside the bar; a press elsewhere on the splitter would start no drag.
    QTest::mousePress(splitter_, Qt::LeftButton, {}, QPoint(308, 100));
    EXPECT_TRUE(splitter_->Dragging());
    QTest::mouseMove(splitter_, QPoint(500, 120));
    ASSERT_EQ(splitter_->DrawnBars().size(), 1u);
    EXPECT_EQ(splitter_->DrawnBars()[0], (TSplitRect{499, 0, 503, 520}));
    QImage mid_drag = SaveScreenshot(&window_, "splitter_wnd_dragging");
    // The checkered bar inverts every other pixel of the white pane beneath it.
    int a = PixelColor(mid_drag, 500, 200), b = PixelColor(mid_drag, 501, 200);
    EXPECT_NE(a, b);
    EXPECT_TRUE(a == clBlack || b == clBlack);
    QTest::mouseRelease(splitter_, Qt::LeftButton, {}, QPoint(650, 120));  // the last move counts
    EXPECT_FALSE(splitter_->Dragging());
    EXPECT_TRUE(splitter_->DrawnBars().empty());
    // The border follows the last move at 500 and not the release at 650, leaving 777 - 500 = 277
    // for the other pane.
    EXPECT_EQ(shell_->PaneSize(), 500);
    EXPECT_EQ(info_->PaneSize(), 277);
    EXPECT_EQ(shell_->geometry(), QRect(0, 0, 499, 520));
    EXPECT_EQ(info_->geometry(), QRect(502, 0, 275, 520));

    // The right button drags too. Column 501 is within the bar now standing at 500, and the move
    // to 760 is held at 742 so that the other pane keeps 32 pixels plus the bar.
    QTest::mousePress(splitter_, Qt::RightButton, {}, QPoint(501, 10));
    QTest::mouseMove(splitter_, QPoint(760, 10));
    QTest::mouseRelease(splitter_, Qt::RightButton, {}, QPoint(760, 10));
    EXPECT_EQ(shell_->PaneSize(), 742);
    EXPECT_EQ(info_->PaneSize(), 35);
}

// Whatever ends the drag early, the bar must vanish and the border must stay at 308, even though
// the pointer had reached 400.
TEST_F(SplitterTest, ADragWhoseMouseIsLostEndsWithoutMovingTheBorder) {
    struct Case {
        const char* name;
        std::function<void(TSplitterWnd*)> lose;
    } cases[] = {
        {"window deactivated",
         [](TSplitterWnd* s) {
             QEvent e(QEvent::WindowDeactivate);
             QApplication::sendEvent(s, &e);
         }},
        {"release unseen", [](TSplitterWnd* s) { QTest::mouseMove(s, QPoint(450, 100)); }},
        {"splitter hidden", [](TSplitterWnd* s) { s->hide(); }},
    };
    for (const Case& c : cases) {
        // One case hides the splitter, so each starts by showing it and does not depend on their
        // order.
        splitter_->show();
        QTest::mousePress(splitter_, Qt::LeftButton, {}, QPoint(308, 100));
        QTest::mouseMove(splitter_, QPoint(400, 100));
        // The branch is picked by the case's name, so renaming that case means changing this text
        // as well.
        if (std::string(c.name) == "release unseen") {
            // The button came up outside: Qt saw no release, the next move has no button.
            QMouseEvent move(QEvent::MouseMove, QPointF(450, 100),
                             splitter_->mapToGlobal(QPointF(450, 100)), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QApplication::sendEvent(splitter_, &move);
        } else {
            c.lose(splitter_);
        }
        EXPECT_FALSE(splitter_->Dragging()) << c.name;
        EXPECT_TRUE(splitter_->DrawnBars().empty()) << c.name;
        EXPECT_EQ(shell_->PaneSize(), 308) << c.name;
        // A release arriving after the drag has ended must not apply the abandoned position.
        QTest::mouseRelease(splitter_, Qt::LeftButton, {}, QPoint(400, 100));
        EXPECT_EQ(shell_->PaneSize(), 308) << c.name;
    }
}

TEST_F(SplitterTest, ASolidBarInvertsEveryPixelAndDrawingItTwiceRestoresThePicture) {
    splitter_->SetBarStyle(sbSolid);
    QImage before = window_.grab().toImage();
    QTest::mousePress(splitter_, Qt::LeftButton, {}, QPoint(308, 100));
    QTest::mouseMove(splitter_, QPoint(500, 120));
    Settle();
    QImage mid_drag = window_.grab().toImage();
    // The bar covers columns 499 to 502; column 498 next to it must keep its white.
    for (int x = 499; x < 503; ++x)
        EXPECT_EQ(PixelColor(mid_drag, x, 200), clBlack) << x;  // white pane inverted
    EXPECT_EQ(PixelColor(mid_drag, 498, 200), clWhite);
    QTest::mouseRelease(splitter_, Qt::LeftButton, {}, QPoint(500, 120));
    // The release moved the border to 500, so it has to go back to 308 before the pictures can
    // match. Any pixel left inverted by the drag would then show as a difference.
    shell_->SetPaneSize(308);
    Settle();
    EXPECT_EQ(window_.grab().toImage(), before);
}

// Both handlers get the rectangle and a flag by reference. Clearing the flag suppresses the
// drawing, and changing the rectangle moves it, which DrawnBars then reflects. The drag itself is
// unaffected: the release still sets the border to 400.
TEST_F(SplitterTest, DragRectHandlersCanSuppressOrMoveTheDrawing) {
    int asked = 0;
    splitter_->OnDrawDragRect = [&](TSplitterWnd*, TSplitRect& rect, bool& owner_draw) {
        ++asked;
        if (asked == 1)
            owner_draw = false;  // the press: nothing drawn
        else
            rect.Top = 100;  // the move: only the lower part
    };
    // The press drew nothing, so its erase has to be turned off too; inverting a bar that was
    // never drawn would put one on screen.
    splitter_->OnEraseDragRect = [&](TSplitterWnd*, TSplitRect&, bool& owner_draw) {
        owner_draw = false;
    };
    QTest::mousePress(splitter_, Qt::LeftButton, {}, QPoint(308, 10));
    EXPECT_TRUE(splitter_->DrawnBars().empty());
    QTest::mouseMove(splitter_, QPoint(400, 10));
    ASSERT_EQ(splitter_->DrawnBars().size(), 1u);
    EXPECT_EQ(splitter_->DrawnBars()[0], (TSplitRect{399, 100, 403, 520}));
    QTest::mouseRelease(splitter_, Qt::LeftButton, {}, QPoint(400, 10));
    EXPECT_EQ(shell_->PaneSize(), 400);
}

TEST_F(SplitterTest, PanesComeAndGoAndMoveWithTheirSizes) {
    auto* third = new TPane(&window_);
    third->SetPaneSize(177);
    third->SetSplitterWnd(
        splitter_);  // the new last pane keeps its size, the others share the rest
    // The new pane holds its 177 pixels, so the first two are left with 777 - 177 = 600.
    EXPECT_EQ(shell_->PaneSize() + info_->PaneSize(), 600);
    EXPECT_EQ(third->PaneSize(), 177);
    EXPECT_EQ(third->PaneIndex(), 2);

    third->SetPaneIndex(0);
    EXPECT_EQ(splitter_->GetPane(0), third);
    EXPECT_EQ(third->PaneSize(), 177);
    EXPECT_EQ(shell_->PaneIndex(), 1);
    // Valid positions are 0 to 2 with three panes. The bad index is refused before anything moves,
    // so the order is unchanged afterwards.
    EXPECT_THROW(splitter_->MovePane(0, 3), std::out_of_range);
    EXPECT_EQ(splitter_->GetPane(0), third);

    delete third;  // leaves its splitter first
    EXPECT_EQ(splitter_->GetPaneCount(), 2);
    EXPECT_EQ(shell_->PaneIndex(), 0);
    // The remaining panes move up one index and share the full width again.
    EXPECT_EQ(shell_->PaneSize() + info_->PaneSize(), 777);

    info_->SetSplitterWnd(nullptr);
    EXPECT_EQ(info_->PaneIndex(), -1);
    EXPECT_EQ(shell_->geometry(), QRect(0, 0, 777, 520));
    // A lone pane has no border to move, so its size stays the full 777.
    shell_->SetPaneSize(5);
    EXPECT_EQ(shell_->PaneSize(), 777);
    info_->SetSplitterWnd(splitter_);
}

TEST_F(SplitterTest, ResizeScalesAndOrientationTurnsTheCursor) {
    splitter_->resize(1000, 520);
    EXPECT_EQ(shell_->PaneSize(), 396);
    EXPECT_EQ(info_->PaneSize(), 604);
    // Each orientation has its own cursor. This sets the one for the current orientation, which
    // must take effect at once; turning the splitter then switches to the other.
    splitter_->SetCursorVert(crHSplit);
    EXPECT_EQ(splitter_->cursor().shape(), Qt::SplitHCursor);
    splitter_->SetOrientation(swHorizontal);
    EXPECT_EQ(splitter_->cursor().shape(), Qt::SplitVCursor);
    // After the turn the sizes run along the height of 520, and each pane spans the full width of
    // 1000.
    EXPECT_EQ(shell_->PaneSize() + info_->PaneSize(), 520);
    EXPECT_EQ(shell_->geometry().width(), 1000);
    // In Qt a child without a cursor of its own shows its parent's, so the split cursor must not
    // carry over to the panes.
    EXPECT_EQ(shell_->cursor().shape(), Qt::ArrowCursor);
}

TEST(SplitterWnd, DestroyingTheSplitterDetachesPanesOwnedElsewhere) {
    QWidget owner;
    auto* splitter = new TSplitterWnd(&owner);
    // Declared after owner, so it is destroyed first and takes itself off owner's children;
    // otherwise owner would try to delete an object on the stack.
    TPane pane(nullptr);  // owned by this test, not by the splitter
    pane.SetSplitterWnd(splitter);
    // Without this the splitter could delete the pane as its child. It also means the splitter has
    // to find the pane through its own records, not its child widgets, to clear the link.
    pane.setParent(&owner);  // taken out of the splitter's windows behind its back
    delete splitter;
    EXPECT_EQ(pane.SplitterWnd(), nullptr);
    EXPECT_EQ(pane.PaneIndex(), -1);
}
