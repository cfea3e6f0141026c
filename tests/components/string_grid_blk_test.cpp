#include <gtest/gtest.h>

#include <QPainter>

#include "components/string_grid_blk.h"
#include "gui_test_support.h"

// The permissions grid's settings: nine columns of 23 pixels with a hidden key column, rows of
// 15, one fixed row and column; the owner draws its marks over the grid's own picture of a cell.
TEST(StringGridBlk, OwnerDrawingComesAfterTheDefaultPicture) {
    TStringGridBlk grid(nullptr);
    grid.SetColCount(9);
    grid.SetRowCount(6);
    grid.SetDefaultColWidth(23);
    grid.SetDefaultRowHeight(15);
    grid.SetColWidths(0, 0);
    grid.SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect |
                    goDrawFocusSelected);
    const char* headers[] = {"Name", "NS", " R", " W", " X", " D", "CP", "TO", "ALL"};
    for (int col = 0; col < 9; ++col) grid.SetCells(col, 0, headers[col]);
    for (int row = 1; row < 6; ++row) grid.SetCells(2 + row % 3, row, "X");
    grid.SetSelection({2, 2, 4, 3});
    grid.resize(9 * 24, 6 * 16);
    std::vector<std::pair<int, int>> drawn;
    grid.OnDrawCell = [&](int col, int row, const QRect& rect, TGridDrawState state) {
        drawn.emplace_back(col, row);
        if (col == 3 && row == 2) {
            EXPECT_TRUE(state & gdSelected);
            grid.Canvas()->fillRect(rect.left(), rect.top(), 3, 3, ColorToQColor(clRed));
        }
    };
    grid.show();
    QImage picture = SaveScreenshot(&grid, "string_grid_blk");
    QRect cell = grid.CellRect(3, 2);
    EXPECT_EQ(PixelColor(picture, cell.left(), cell.top()), clRed);
    EXPECT_EQ(PixelColor(picture, cell.right(), cell.bottom()), clHighlight);
    EXPECT_FALSE(drawn.empty());
    EXPECT_EQ(grid.CellRect(0, 1).width(), 0);
}
