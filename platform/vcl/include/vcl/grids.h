// The string grid: a table of text cells with fixed (heading) rows and columns, drawn by the grid
// and then handed to OnDrawCell, so an owner can draw over the default picture of a cell.
//
// Cells and their Objects (an untyped pointer per cell, never dereferenced here) belong to the
// grid. The grid has no scroll bars of its own: TopRow says which row stands first below the fixed
// rows. Selection is a rectangle of non-fixed cells, set by the program or by pressing and dragging
// the mouse.
#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "vcl/controls.h"

struct TGridRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool operator==(const TGridRect&) const = default;
};

using TGridDrawState = unsigned;
constexpr TGridDrawState gdSelected = 1;
constexpr TGridDrawState gdFocused = 2;
constexpr TGridDrawState gdFixed = 4;

using TGridOptions = unsigned;
constexpr TGridOptions goFixedVertLine = 1;
constexpr TGridOptions goFixedHorzLine = 2;
constexpr TGridOptions goVertLine = 4;
constexpr TGridOptions goHorzLine = 8;
constexpr TGridOptions goRangeSelect = 16;
constexpr TGridOptions goDrawFocusSelected = 32;

class QPainter;

class TStringGrid : public QWidget {
  public:
    explicit TStringGrid(QWidget* parent);

    int ColCount() const { return col_count_; }
    void SetColCount(int count);
    int RowCount() const { return row_count_; }
    void SetRowCount(int count);
    int FixedCols() const { return fixed_cols_; }
    void SetFixedCols(int count);
    int FixedRows() const { return fixed_rows_; }
    void SetFixedRows(int count);
    int DefaultColWidth() const { return default_col_width_; }
    void SetDefaultColWidth(int width);
    int DefaultRowHeight() const { return default_row_height_; }
    void SetDefaultRowHeight(int height);
    int ColWidths(int col) const;
    void SetColWidths(int col, int width);
    int RowHeights(int row) const;
    TGridOptions Options() const { return options_; }
    void SetOptions(TGridOptions options);

    std::string Cells(int col, int row) const;
    void SetCells(int col, int row, const std::string& text);
    void* Objects(int col, int row) const;
    void SetObjects(int col, int row, void* object);

    TGridRect Selection() const { return selection_; }
    void SetSelection(const TGridRect& selection);
    int TopRow() const { return top_row_; }
    void SetTopRow(int row);
    int VisibleRowCount() const;  // whole non-fixed rows that fit
    // The cell under a point of the client area; -1, -1 outside every cell.
    void MouseToCell(int x, int y, int& col, int& row) const;
    QRect CellRect(int col, int row) const;  // empty when the cell is not on screen

    // The canvas of the current OnDrawCell call: its brush and background hold the colour the
    // cell was filled with (the highlight for a selected cell), its pen the cell's text colour.
    QPainter* Canvas() const { return canvas_; }
    std::function<void(int col, int row, const QRect& rect, TGridDrawState state)> OnDrawCell;
    std::function<void(TMouseButton button, TShiftState shift, int x, int y)> OnMouseDown;
    std::function<void(TShiftState shift, int x, int y)> OnMouseMove;
    std::function<void()> OnDblClick;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    struct Cell {
        std::string text;
        void* object = nullptr;
    };
    Cell* CellAt(int col, int row);
    const Cell* CellAt(int col, int row) const;
    int ColumnLeft(int col) const;
    int RowTop(int row) const;  // -1 when scrolled out of view

    int col_count_ = 5;
    int row_count_ = 5;
    int fixed_cols_ = 1;
    int fixed_rows_ = 1;
    int default_col_width_ = 64;
    int default_row_height_ = 24;
    std::vector<int> col_widths_;
    TGridOptions options_ =
        goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;
    std::vector<Cell> cells_;
    TGridRect selection_{1, 1, 1, 1};
    int top_row_ = 1;
    bool selecting_ = false;
    int anchor_col_ = 1;
    int anchor_row_ = 1;
    QPainter* canvas_ = nullptr;
};
