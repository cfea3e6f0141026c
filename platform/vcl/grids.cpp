/*
 * Keeps a table of text cells, draws it, and turns mouse positions into cells. The cells lie row
 * by row in one vector, which CellAt indexes and Resize2D rearranges when a count changes. Fixed
 * rows stay at the top, and the rest are drawn from top_row_ on, a mapping that RowTop makes for
 * drawing and MouseToCell undoes for the mouse. Every column and row takes one pixel more than its
 * size, for the grid line. A press sets the anchor of a selection and a drag stretches it from
 * there.
 */
#include "vcl/grids.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

TStringGrid::TStringGrid(QWidget* parent) : QWidget(parent) {
    cells_.resize(static_cast<std::size_t>(col_count_ * row_count_));
    col_widths_.assign(static_cast<std::size_t>(col_count_), default_col_width_);
    // Without tracking, Qt sends move events only while a button is held, and OnMouseMove would
    // miss the rest.
    setMouseTracking(true);
    // Tells Qt not to clear the background first, which is why paintEvent has to fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

namespace {
// Moves the cells that exist in both sizes to their new places. Another column count shifts the
// index of every row after the first: column 1 of row 2 goes from 7 to 11 when 3 columns become 5.
// Cells outside the new size are lost, and added ones start empty.
template <class T>
void Resize2D(std::vector<T>& cells, int old_cols, int old_rows, int cols, int rows) {
    std::vector<T> grown(static_cast<std::size_t>(cols * rows));
    for (int r = 0; r < std::min(old_rows, rows); ++r)
        for (int c = 0; c < std::min(old_cols, cols); ++c)
            grown[static_cast<std::size_t>(r * cols + c)] =
                std::move(cells[static_cast<std::size_t>(r * old_cols + c)]);
    cells = std::move(grown);
}
}  // namespace

void TStringGrid::SetColCount(int count) {
    count = std::max(count, 1);
    // Needs the old count to find the cells, so col_count_ changes after it.
    Resize2D(cells_, col_count_, row_count_, count, row_count_);
    col_widths_.resize(static_cast<std::size_t>(count), default_col_width_);
    col_count_ = count;
    update();
}

void TStringGrid::SetRowCount(int count) {
    count = std::max(count, 1);
    Resize2D(cells_, col_count_, row_count_, col_count_, count);
    row_count_ = count;
    // Keeps the first scrolled row inside the table: with 1 fixed row, a top row of 8 becomes 4
    // when 5 rows remain. The inner max keeps the upper bound from falling below the lower one,
    // which std::clamp does not allow.
    top_row_ = std::clamp(top_row_, fixed_rows_, std::max(fixed_rows_, row_count_ - 1));
    update();
}

void TStringGrid::SetFixedCols(int count) {
    // Leaves at least one column that is not fixed. The counts are at least 1, so the upper bound
    // does not go below 0.
    fixed_cols_ = std::clamp(count, 0, col_count_ - 1);
    update();
}

void TStringGrid::SetFixedRows(int count) {
    fixed_rows_ = std::clamp(count, 0, row_count_ - 1);
    // Scrolled rows begin after the fixed ones. A smaller top_row_ would show a fixed row twice.
    top_row_ = std::max(top_row_, fixed_rows_);
    update();
}

void TStringGrid::SetDefaultColWidth(int width) {
    default_col_width_ = width;
    // Overwrites widths that were set for single columns.
    col_widths_.assign(static_cast<std::size_t>(col_count_), width);
    update();
}

void TStringGrid::SetDefaultRowHeight(int height) {
    default_row_height_ = height;
    update();
}

int TStringGrid::ColWidths(int col) const {
    return col >= 0 && col < col_count_ ? col_widths_[static_cast<std::size_t>(col)] : 0;
}

void TStringGrid::SetColWidths(int col, int width) {
    if (col < 0 || col >= col_count_) return;
    col_widths_[static_cast<std::size_t>(col)] = width;
    update();
}

// All rows share one height, which is what lets RowTop and MouseToCell multiply and divide instead
// of adding up rows.
int TStringGrid::RowHeights(int) const { return default_row_height_; }

void TStringGrid::SetOptions(TGridOptions options) {
    options_ = options;
    update();
}

// Checks the range for the methods that read or write cells: outside it they read as empty and
// ignore writes. With 4 columns, column 2 of row 3 is at index 14. The pointer is good until a
// count changes, since that replaces the vector.
TStringGrid::Cell* TStringGrid::CellAt(int col, int row) {
    if (col < 0 || row < 0 || col >= col_count_ || row >= row_count_) return nullptr;
    return &cells_[static_cast<std::size_t>(row * col_count_ + col)];
}

const TStringGrid::Cell* TStringGrid::CellAt(int col, int row) const {
    return const_cast<TStringGrid*>(this)->CellAt(col, row);
}

std::string TStringGrid::Cells(int col, int row) const {
    const Cell* cell = CellAt(col, row);
    return cell ? cell->text : std::string();
}

void TStringGrid::SetCells(int col, int row, const std::string& text) {
    if (Cell* cell = CellAt(col, row)) {
        cell->text = text;
        update();
    }
}

void* TStringGrid::Objects(int col, int row) const {
    const Cell* cell = CellAt(col, row);
    return cell ? cell->object : nullptr;
}

void TStringGrid::SetObjects(int col, int row, void* object) {
    // Keeps the bare pointer and asks for no repaint, because the grid's own drawing uses only the
    // text.
    if (Cell* cell = CellAt(col, row)) cell->object = object;
}

void TStringGrid::SetSelection(const TGridRect& selection) {
    selection_ = selection;
    update();
}

void TStringGrid::SetTopRow(int row) {
    top_row_ = std::clamp(row, fixed_rows_, std::max(fixed_rows_, row_count_ - 1));
    update();
}

// Counts whole rows below the fixed ones: a height of 200 with 1 fixed row and rows of 24 gives
// (200 - 25) / 25 = 7.
int TStringGrid::VisibleRowCount() const {
    int fixed_height = fixed_rows_ * (default_row_height_ + 1);
    return std::max(0, (height() - fixed_height) / (default_row_height_ + 1));
}

// Includes the grid line after each column, so after two columns of 64 the third starts at 130.
int TStringGrid::ColumnLeft(int col) const {
    int x = 0;
    for (int c = 0; c < col; ++c) x += ColWidths(c) + 1;
    return x;
}

// Returns -1 for a row scrolled out of sight. With 1 fixed row, top_row_ 5 and rows of 24, row 7
// starts at 3 * 25 = 75 and row 3 gives -1.
int TStringGrid::RowTop(int row) const {
    if (row < fixed_rows_) return row * (default_row_height_ + 1);
    if (row < top_row_) return -1;
    return (fixed_rows_ + row - top_row_) * (default_row_height_ + 1);
}

// Gives an empty rectangle for a cell that does not exist, is scrolled away or starts below the
// control. The grid lines are not part of the result.
QRect TStringGrid::CellRect(int col, int row) const {
    if (col < 0 || col >= col_count_ || row < 0 || row >= row_count_) return QRect();
    int top = RowTop(row);
    if (top < 0 || top >= height()) return QRect();
    return QRect(ColumnLeft(col), top, ColWidths(col), default_row_height_);
}

// A miss leaves row at -1. The pixel of a grid line belongs to the cell before it. With 1 fixed
// row, top_row_ 5 and rows of 24, y = 80 is the fourth line shown, which is row 5 + 3 - 1 = 7.
void TStringGrid::MouseToCell(int x, int y, int& col, int& row) const {
    col = -1;
    row = -1;
    int left = 0;
    for (int c = 0; c < col_count_; ++c) {
        int w = ColWidths(c);
        if (x >= left && x < left + w + 1) {
            col = c;
            break;
        }
        left += w + 1;
    }
    int line = default_row_height_ + 1;
    // Division rounds towards zero, so a y just above the control would otherwise count as row 0.
    if (y < 0) return;
    int visual = y / line;
    int r = visual < fixed_rows_ ? visual : top_row_ + visual - fixed_rows_;
    if (r < row_count_ && col >= 0)
        row = r;
    else
        col = -1;
}

void TStringGrid::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ColorToQColor(clWindow));
    painter.setFont(font());
    for (int row = 0; row < row_count_; ++row) {
        int top = RowTop(row);
        // Rows scrolled away lie between the fixed rows and top_row_, so the loop has to go on
        // past them. The first row below the control ends it, since later ones lie lower still.
        if (top < 0) continue;
        if (top >= height()) break;
        for (int col = 0; col < col_count_; ++col) {
            int w = ColWidths(col);
            if (w <= 0) continue;
            QRect r(ColumnLeft(col), top, w, default_row_height_);
            if (r.left() >= width()) break;
            bool fixed = col < fixed_cols_ || row < fixed_rows_;
            // The selection's bounds are inclusive, and fixed cells are not drawn as selected even
            // when they lie within them.
            bool selected = !fixed && col >= selection_.Left && col <= selection_.Right &&
                            row >= selection_.Top && row <= selection_.Bottom;
            TGridDrawState state = (fixed ? gdFixed : 0) | (selected ? gdSelected : 0);
            const QColor back = ColorToQColor(fixed      ? clBtnFace
                                              : selected ? clHighlight
                                                         : clWindow);
            const QColor text = ColorToQColor(selected ? clHighlightText : clWindowText);
            painter.fillRect(r, back);
            painter.setPen(text);
            painter.drawText(r.adjusted(2, 0, -2, 0),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             QString::fromStdString(Cells(col, row)));
            if (OnDrawCell) {
                // canvas_ points at this painter only while the handler runs. The save and restore
                // around it keep the handler's clip, pen and brush from reaching the next cells.
                canvas_ = &painter;
                painter.save();
                painter.setClipRect(r);
                // An owner drawing over the cell finds the canvas as the cell was drawn: its
                // brush and background are the cell's own colour, its pen the text colour.
                painter.setBrush(back);
                painter.setBackground(back);
                painter.setPen(text);
                GuardEvent([&] { OnDrawCell(col, row, r, state); });
                painter.restore();
                canvas_ = nullptr;
            }
            bool vert = fixed ? (options_ & goFixedVertLine) : (options_ & goVertLine);
            bool horz = fixed ? (options_ & goFixedHorzLine) : (options_ & goHorzLine);
            painter.setPen(ColorToQColor(fixed ? cl3DDkShadow : clSilver));
            // Both lines run in the spare pixel beside the cell: one 64 wide at x = 0 has its line
            // at x = 64, and the next cell starts at 65.
            if (vert) painter.drawLine(r.right() + 1, r.top(), r.right() + 1, r.bottom() + 1);
            if (horz) painter.drawLine(r.left(), r.bottom() + 1, r.right() + 1, r.bottom() + 1);
        }
    }
}

void TStringGrid::mousePressEvent(QMouseEvent* event) {
    QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        int col, row;
        MouseToCell(p.x(), p.y(), col, row);
        // Also turns away a miss, because row is then -1 and fixed_rows_ is not below 0.
        if (col >= fixed_cols_ && row >= fixed_rows_) {
            anchor_col_ = col;
            anchor_row_ = row;
            selecting_ = (options_ & goRangeSelect) != 0;
            // The selection is changed before OnMouseDown runs, so the handler sees the new one.
            SetSelection({col, row, col, row});
        }
    }
    if (OnMouseDown)
        GuardEvent([&] { OnMouseDown(MouseButtonOf(event), ShiftStateOf(event), p.x(), p.y()); });
}

void TStringGrid::mouseMoveEvent(QMouseEvent* event) {
    QPoint p = event->position().toPoint();
    if (selecting_ && (event->buttons() & Qt::LeftButton)) {
        int col, row;
        MouseToCell(p.x(), p.y(), col, row);
        // Over the fixed cells or outside the table the selection stays as it was. Otherwise it
        // spans the anchor and the current cell in either direction: from column 3, row 4 to
        // column 1, row 6 it covers columns 1 to 3 and rows 4 to 6.
        if (col >= fixed_cols_ && row >= fixed_rows_)
            SetSelection({std::min(col, anchor_col_), std::min(row, anchor_row_),
                          std::max(col, anchor_col_), std::max(row, anchor_row_)});
    }
    if (OnMouseMove) GuardEvent([&] { OnMouseMove(ShiftStateOf(event), p.x(), p.y()); });
}

void TStringGrid::mouseReleaseEvent(QMouseEvent*) { selecting_ = false; }

// Qt sends this in place of the second press, and its default would call mousePressEvent. Here the
// second click runs OnDblClick and leaves selection and OnMouseDown alone.
void TStringGrid::mouseDoubleClickEvent(QMouseEvent*) {
    if (OnDblClick) GuardEvent(OnDblClick);
}
