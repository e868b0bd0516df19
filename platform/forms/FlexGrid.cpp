/*
 * Holds, paints and drives a grid of text cells. Cells are stored by row, with row heights and
 * column settings beside them, and these stores must keep matching lengths. Fixed rows and columns
 * stay in place while the rest starts at `m_topRow` and `m_leftCol`; `rowY` and `colX` turn that
 * into pixels for painting, hit tests and the cell position getters. Keys, presses and the row and
 * column setters lead to `moveTo`, which changes the current cell and raises its events in order.
 * Repaints go through `refresh`, which waits while Redraw is off. Text widths and number tests are
 * cached in the cells and must be reset whenever a text changes.
 */
#include "FlexGrid.h"

#include "ComError.h"
#include "DataObject.h"
#include "KeyCodes.h"
#include "Screen.h"
#include "TreeView.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace {
// Values 0 to 8 form a three by three table: the value divided by 3 picks left, centre or right,
// and the remainder picks top, centre or bottom. So 7 is right and vertically centred, and 2 is
// left and bottom. The general value puts numbers right and other texts left; a value outside the
// table falls back to left, vertically centred.
int alignFlags(int alignment, bool numeric)
{
    if (alignment == flexAlignGeneral)
        return (numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    int h = Qt::AlignLeft;
    if (alignment >= 3 && alignment <= 5)
        h = Qt::AlignHCenter;
    else if (alignment >= 6 && alignment <= 8)
        h = Qt::AlignRight;
    int v = Qt::AlignVCenter;
    if (alignment >= 0 && alignment <= 8) {
        const int r = alignment % 3;
        v = r == 0 ? Qt::AlignTop : r == 1 ? Qt::AlignVCenter : Qt::AlignBottom;
    }
    return h | v;
}

} // namespace

// The answer is kept in the cell: -1 is not yet tested, 0 no, 1 yes. Code that changes a cell's
// text has to set it back to -1, or the old answer stays. Blanks around a number are ignored, and
// an empty text is not a number.
bool FlexGrid::looksNumeric(const Cell &cell)
{
    if (cell.numeric < 0) {
        bool ok = false;
        cell.text.trimmed().toDouble(&ok);
        cell.numeric = ok ? 1 : 0;
    }
    return cell.numeric == 1;
}

FlexGrid::FlexGrid(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events would come only while a button is held, and `m_mouseRow` and
    // `m_mouseCol` would not follow the pointer.
    viewport()->setMouseTracking(true);
    m_foreColor = palette().color(QPalette::Text);
    m_foreColorFixed = palette().color(QPalette::ButtonText);
    m_backColor = palette().color(QPalette::Base);
    m_backColorFixed = palette().color(QPalette::Button);
    m_cells.assign(2, std::vector<Cell>(2));
    m_cols.assign(2, Column{});
    // A height of -1 follows the font, see `rowHeightPx`.
    m_rowHeights.assign(2, -1);
    updateScrollBars();
}

// ---- shape ----

void FlexGrid::setRows(int rows)
{
    rows = std::max(0, rows);
    // Added rows get one empty cell per column, so each row stays as long as `m_cols`; rows cut
    // off lose their contents.
    m_cells.resize(std::size_t(rows), std::vector<Cell>(m_cols.size()));
    m_rowHeights.resize(std::size_t(rows), -1);
    m_fixedRows = std::min(m_fixedRows, rows);
    // The current cell and the view stay inside the grid; no cell events for this.
    const int lastRow = std::max(m_fixedRows, rows - 1);
    // When there is no row below the fixed ones, the current row lands one past the end: 1 row
    // with 1 fixed gives `lastRow` 1 and `m_row` 1. That is why the cell properties compare
    // `m_row` and `m_col` with the counts before they index.
    m_row = std::clamp(m_row, std::min(m_fixedRows, lastRow), lastRow);
    m_rowSel = std::clamp(m_rowSel, 0, std::max(0, rows - 1));
    m_topRow = std::clamp(m_topRow, m_fixedRows, std::max(m_fixedRows, rows - 1));
    updateScrollBars();
    refresh();
}

void FlexGrid::setCols(int cols)
{
    cols = std::max(0, cols);
    m_cols.resize(std::size_t(cols));
    for (auto &r : m_cells)
        r.resize(std::size_t(cols));
    // The fixed count is cut first because the limits below are built on it; they work as in
    // `setRows`, so `m_col` may also stand one past the end.
    m_fixedCols = std::min(m_fixedCols, cols);
    const int lastCol = std::max(m_fixedCols, cols - 1);
    m_col = std::clamp(m_col, std::min(m_fixedCols, lastCol), lastCol);
    m_colSel = std::clamp(m_colSel, 0, std::max(0, cols - 1));
    m_leftCol = std::clamp(m_leftCol, m_fixedCols, std::max(m_fixedCols, cols - 1));
    updateScrollBars();
    refresh();
}

void FlexGrid::setFixedRows(int n)
{
    // The old count tells an unscrolled grid from a scrolled one. Going from 2 fixed rows to 0, a
    // top row of 2 becomes 0, while a top row of 5 stays 5.
    const int before = m_fixedRows;
    m_fixedRows = std::clamp(n, 0, Rows());
    // A grid at its first row stays there: fewer fixed rows bring the rows they freed into view.
    m_topRow = m_topRow <= before ? m_fixedRows : std::max(m_topRow, m_fixedRows);
    // A current cell that is now covered by the fixed rows moves to the first row below them,
    // without cell events. If all rows are fixed there is no such row and it stays.
    if (m_row < m_fixedRows && m_fixedRows < Rows())
        m_row = m_rowSel = m_fixedRows;
    updateScrollBars();
    refresh();
}

void FlexGrid::setFixedCols(int n)
{
    const int before = m_fixedCols;
    m_fixedCols = std::clamp(n, 0, Cols());
    m_leftCol = m_leftCol <= before ? m_fixedCols : std::max(m_leftCol, m_fixedCols);
    if (m_col < m_fixedCols && m_fixedCols < Cols())
        m_col = m_colSel = m_fixedCols;
    updateScrollBars();
    refresh();
}

void FlexGrid::AddItem(const QString &item, int index)
{
    std::vector<Cell> row(m_cols.size());
    const QStringList parts = item.split(QLatin1Char('\t'));
    // Surplus parts are dropped and missing ones leave empty cells: "a", "b" and "c" added to a
    // grid of two columns keep "a" and "b".
    for (std::size_t c = 0; c < row.size() && c < std::size_t(parts.size()); ++c)
        row[c].text = parts.at(qsizetype(c));
    // An index outside the grid appends. Cells and heights are inserted at the same place so that
    // they stay paired. The current cell and the selection keep their numbers, so a row inserted
    // above them puts other contents under them.
    if (index < 0 || index >= Rows()) {
        m_cells.push_back(std::move(row));
        m_rowHeights.push_back(-1);
    } else {
        m_cells.insert(m_cells.begin() + index, std::move(row));
        m_rowHeights.insert(m_rowHeights.begin() + index, -1);
    }
    updateScrollBars();
    refresh();
}

void FlexGrid::RemoveItem(int index)
{
    if (index < 0 || index >= Rows())
        return;
    m_cells.erase(m_cells.begin() + index);
    m_rowHeights.erase(m_rowHeights.begin() + index);
    // The count is already right; the call is made for its clamping of the fixed rows, current
    // cell, selection and top row to the shorter grid, and for the scroll bars and repaint.
    setRows(Rows());
}

void FlexGrid::Clear()
{
    // Contents and the values cached from them go; colours, alignments, strike-through, sizes and
    // the shape of the grid stay.
    for (auto &r : m_cells)
        for (Cell &c : r) {
            c.text.clear();
            c.textWidth = -1;
            c.textAdvance = -1;
            c.numeric = -1;
            c.picture = QPixmap();
        }
    refresh();
}

void FlexGrid::setSort(int order)
{
    // Sorting happens at once and the order is not stored, so rows added later are not sorted in.
    if (order == flexSortNone)
        return;
    if (order != flexSortGenericAscending)
        raiseError(vbErr::InvalidPropertyValue);
    // The sort keys are the columns from the current one to the selection's end, leftmost first,
    // whichever way the selection was drawn.
    const int first = std::min(m_col, m_colSel);
    const int last = std::max(m_col, m_colSel);
    if (m_fixedRows >= Rows() || first < 0 || last >= Cols())
        return;
    // A cell is a number when its whole text reads as one.
    auto compareCells = [](const QString &a, const QString &b) {
        bool aNumber = false;
        bool bNumber = false;
        const double x = a.trimmed().toDouble(&aNumber);
        const double y = b.trimmed().toDouble(&bNumber);
        // Numbers compare by value and stand before texts: "9", "10", "abc". Texts compare without
        // regard to case, and an empty cell counts as a text, so it comes after the numbers.
        if (aNumber && bNumber)
            return x < y ? -1 : x > y ? 1 : 0;
        if (aNumber != bNumber)
            return aNumber ? -1 : 1;
        return a.compare(b, Qt::CaseInsensitive);
    };
    // Row numbers are sorted instead of the rows, which lets cells and heights be rearranged by
    // the same order afterwards.
    std::vector<std::size_t> rows(std::size_t(Rows() - m_fixedRows));
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = std::size_t(m_fixedRows) + i;
    // The first key column that differs decides. Rows equal in all key columns keep their order,
    // so sorting by one column and then by another keeps the first order within equal values.
    std::stable_sort(rows.begin(), rows.end(), [&](std::size_t a, std::size_t b) {
        for (int c = first; c <= last; ++c) {
            const int r = compareCells(m_cells[a][std::size_t(c)].text, m_cells[b][std::size_t(c)].text);
            if (r != 0)
                return r < 0;
        }
        return false;
    });
    // Fixed rows are copied to the front unchanged; the others are moved out of the old store,
    // which must not be read again before it is replaced. The current row keeps its number, so it
    // may hold different contents afterwards, and no event tells of it.
    std::vector<std::vector<Cell>> cells(m_cells.begin(), m_cells.begin() + m_fixedRows);
    std::vector<int> heights(m_rowHeights.begin(), m_rowHeights.begin() + m_fixedRows);
    for (std::size_t r : rows) {
        cells.push_back(std::move(m_cells[r]));
        heights.push_back(m_rowHeights[r]);
    }
    m_cells = std::move(cells);
    m_rowHeights = std::move(heights);
    refresh();
}

// ---- current cell ----

void FlexGrid::setRow(int row)
{
    if (row < 0 || row >= Rows())
        return;
    // Setting the row collapses the selection onto the new cell and does not scroll; a cell out of
    // view stays out of view until something asks for its position.
    moveTo(row, m_col, false, false);
}

void FlexGrid::setCol(int col)
{
    if (col < 0 || col >= Cols())
        return;
    moveTo(m_row, col, false, false);
}

void FlexGrid::setRowSel(int row)
{
    if (row < 0 || row >= Rows() || row == m_rowSel)
        return;
    // Moves only the far corner of the selection; the current cell stays as its anchor and raises
    // no cell events.
    m_rowSel = row;
    refresh();
    emit SelChange();
}

void FlexGrid::setColSel(int col)
{
    if (col < 0 || col >= Cols() || col == m_colSel)
        return;
    m_colSel = col;
    refresh();
    emit SelChange();
}

// The order of the signals is part of the contract. `LeaveCell` goes out while `m_row` and `m_col`
// still name the old cell, so a handler can still store something there; `EnterCell`,
// `RowColChange`, `SelChange` and `Scroll` follow once cell, selection and view have their new
// values. Moving to the cell that is already current can still collapse a selection, and then
// `SelChange` comes without the cell events.
void FlexGrid::moveTo(int row, int col, bool extend, bool scrollIntoView)
{
    const bool cellChanges = row != m_row || col != m_col;
    if (cellChanges) {
        emit LeaveCell();
        m_row = row;
        m_col = col;
    }
    const int oldRowSel = m_rowSel;
    const int oldColSel = m_colSel;
    if (!extend) {
        m_rowSel = row;
        m_colSel = col;
    }
    // Scrolling comes before `EnterCell`, so a handler that places an editor finds the cell where
    // it will stay. `ensureVisible` raises nothing itself; its result is kept for the signal at
    // the end.
    const bool scrolled = scrollIntoView && ensureVisible(row, col);
    refresh();
    if (cellChanges) {
        emit EnterCell();
        emit RowColChange();
    }
    if (cellChanges || oldRowSel != m_rowSel || oldColSel != m_colSel)
        emit SelChange();
    if (scrolled)
        emit Scroll();
}

// ---- contents ----

QString FlexGrid::TextMatrix(int row, int col) const
{
    if (row < 0 || row >= Rows() || col < 0 || col >= Cols())
        return {};
    return m_cells[std::size_t(row)][std::size_t(col)].text;
}

void FlexGrid::setTextMatrix(int row, int col, const QString &text)
{
    if (row < 0 || row >= Rows() || col < 0 || col >= Cols())
        return;
    Cell &cell = m_cells[std::size_t(row)][std::size_t(col)];
    // Writing the same text again keeps the measured width and the number test, which spares work
    // when an owner refills the grid with mostly unchanged values.
    if (cell.text != text) {
        cell.text = text;
        cell.textWidth = -1;
        cell.textAdvance = -1;
        cell.numeric = -1;
    }
    refresh();
}

int FlexGrid::TextWidth(int row, int col) const
{
    if (row < 0 || row >= Rows() || col < 0 || col >= Cols())
        return 0;
    return measuredWidth(m_cells[std::size_t(row)][std::size_t(col)]);
}

// Fills two values at once: `textAdvance`, the exact width that `drawFittingText` places by, and
// `textWidth`, the rounded one that is compared with the column. A negative `textWidth` means
// neither is valid.
int FlexGrid::measuredWidth(const Cell &cell) const
{
    if (cell.textWidth < 0) {
        if (cell.text.isEmpty()) {
            cell.textAdvance = 0;
        } else {
            // Columns repeat their texts (dates, flags, kinds): each text is measured once per font.
            auto known = m_widthOfText.constFind(cell.text);
            if (known == m_widthOfText.constEnd()) {
                // The table is emptied as a whole once it is full, which bounds its memory. Cells
                // already measured are not affected, since they hold their own widths.
                if (m_widthOfText.size() >= kWidthsKept)
                    m_widthOfText.clear();
                known = m_widthOfText.insert(cell.text,
                                             QFontMetricsF(font(), viewport()).horizontalAdvance(cell.text));
            }
            cell.textAdvance = *known;
        }
        cell.textWidth = qRound(cell.textAdvance);
    }
    return cell.textWidth;
}

QPixmap FlexGrid::CellPicture() const
{
    if (m_row >= Rows() || m_col >= Cols())
        return {};
    return m_cells[std::size_t(m_row)][std::size_t(m_col)].picture;
}

void FlexGrid::setCellPicture(const QPixmap &picture)
{
    if (m_row >= Rows() || m_col >= Cols())
        return;
    m_cells[std::size_t(m_row)][std::size_t(m_col)].picture = picture;
    refresh();
}

// Applies a change to the current cell, or with the repeat fill style to the whole selection. The
// corners may lie either way round: current row 4 with selection end 2 covers rows 2 to 4. The
// grid repaints once at the end, not per cell.
template<typename F> void FlexGrid::forFilledCells(F &&apply)
{
    if (m_row >= Rows() || m_col >= Cols())
        return;
    if (m_fillStyle != flexFillRepeat) {
        apply(m_cells[std::size_t(m_row)][std::size_t(m_col)]);
    } else {
        for (int r = std::min(m_row, m_rowSel); r <= std::max(m_row, m_rowSel) && r < Rows(); ++r)
            for (int c = std::min(m_col, m_colSel); c <= std::max(m_col, m_colSel) && c < Cols(); ++c)
                apply(m_cells[std::size_t(r)][std::size_t(c)]);
    }
    refresh();
}

QColor FlexGrid::CellBackColor() const
{
    if (m_row >= Rows() || m_col >= Cols())
        return {};
    return m_cells[std::size_t(m_row)][std::size_t(m_col)].backColor;
}

void FlexGrid::setCellBackColor(const QColor &color)
{
    forFilledCells([&](Cell &cell) { cell.backColor = color; });
}

bool FlexGrid::CellFontStrikeThrough() const
{
    if (m_row >= Rows() || m_col >= Cols())
        return false;
    return m_cells[std::size_t(m_row)][std::size_t(m_col)].strikeThrough;
}

void FlexGrid::setCellFontStrikeThrough(bool on)
{
    forFilledCells([&](Cell &cell) { cell.strikeThrough = on; });
}

int FlexGrid::CellPictureAlignment() const
{
    if (m_row >= Rows() || m_col >= Cols())
        return flexAlignLeftTop;
    return m_cells[std::size_t(m_row)][std::size_t(m_col)].pictureAlignment;
}

void FlexGrid::setCellPictureAlignment(int alignment)
{
    if (m_row >= Rows() || m_col >= Cols())
        return;
    m_cells[std::size_t(m_row)][std::size_t(m_col)].pictureAlignment = alignment;
    refresh();
}

int FlexGrid::CellAlignment() const
{
    if (m_row >= Rows() || m_col >= Cols())
        return flexAlignGeneral;
    const int a = m_cells[std::size_t(m_row)][std::size_t(m_col)].alignment;
    // A negative cell alignment means none of its own, and the column's is used; painting follows
    // the same rule.
    return a < 0 ? m_cols[std::size_t(m_col)].alignment : a;
}

void FlexGrid::setCellAlignment(int alignment)
{
    if (m_row >= Rows() || m_col >= Cols())
        return;
    m_cells[std::size_t(m_row)][std::size_t(m_col)].alignment = alignment;
    refresh();
}

// ---- geometry ----

int FlexGrid::colWidthPx(int col) const
{
    if (col < 0 || col >= Cols())
        return 0;
    // A negative width stands for the default, ten digits and 4 pixels in the current font, so it
    // changes with the font. Zero is a real width and hides the column.
    const int w = m_cols[std::size_t(col)].width;
    return w < 0 ? fontMetrics().horizontalAdvance(QLatin1Char('0')) * 10 + 4 : w;
}

int FlexGrid::rowHeightPx(int row) const
{
    if (row < 0 || row >= Rows())
        return 0;
    // A negative height likewise follows the font, with 4 pixels to spare; zero hides the row.
    const int h = m_rowHeights[std::size_t(row)];
    return h < 0 ? fontMetrics().height() + 4 : h;
}

double FlexGrid::ColWidth(int col) const
{
    return colWidthPx(col) * Screen::TwipsPerPixelX();
}

void FlexGrid::setColWidth(int col, double twips)
{
    if (col < 0 || col >= Cols())
        return;
    // Negative twips give the column back to the default width. Stored widths are whole pixels, so
    // `ColWidth` may return a slightly different number from the one set.
    m_cols[std::size_t(col)].width = twips < 0 ? -1 : twipsToPixelsX(twips);
    updateScrollBars();
    refresh();
}

double FlexGrid::RowHeight(int row) const
{
    return rowHeightPx(row) * Screen::TwipsPerPixelY();
}

void FlexGrid::setRowHeight(int row, double twips)
{
    if (row < 0 || row >= Rows())
        return;
    m_rowHeights[std::size_t(row)] = twips < 0 ? -1 : twipsToPixelsY(twips);
    updateScrollBars();
    refresh();
}

int FlexGrid::ColAlignment(int col) const
{
    return col >= 0 && col < Cols() ? m_cols[std::size_t(col)].alignment : flexAlignGeneral;
}

void FlexGrid::setColAlignment(int col, int alignment)
{
    if (col < 0 || col >= Cols())
        return;
    m_cols[std::size_t(col)].alignment = alignment;
    refresh();
}

// Gives the left edge in the viewport, or -1 for a column scrolled out behind the fixed ones. With
// one fixed column of 30 pixels, others of 50 and `m_leftCol` 3, column 3 is at 30, column 4 at
// 80, and column 2 gives -1. Columns past the right edge still get a position, so callers compare
// it with the viewport's width.
int FlexGrid::colX(int col) const
{
    int x = 0;
    if (col < m_fixedCols) {
        for (int c = 0; c < col; ++c)
            x += colWidthPx(c);
        return x;
    }
    if (col < m_leftCol)
        return -1;
    for (int c = 0; c < m_fixedCols; ++c)
        x += colWidthPx(c);
    for (int c = m_leftCol; c < col; ++c)
        x += colWidthPx(c);
    return x;
}

int FlexGrid::rowY(int row) const
{
    int y = 0;
    if (row < m_fixedRows) {
        for (int r = 0; r < row; ++r)
            y += rowHeightPx(r);
        return y;
    }
    if (row < m_topRow)
        return -1;
    for (int r = 0; r < m_fixedRows; ++r)
        y += rowHeightPx(r);
    // Adding starts at the top row rather than at row 0, so the cost depends on what is in view
    // and not on how far the grid is scrolled.
    for (int r = m_topRow; r < row; ++r) {
        y += rowHeightPx(r);
        if (y > viewport()->height() + 1)
            return y; // far below the view; the exact value does not matter
    }
    return y;
}

QRect FlexGrid::cellRect(int row, int col) const
{
    const int x = colX(col);
    const int y = rowY(row);
    // A cell scrolled away has an empty rectangle.
    if (x < 0 || y < 0)
        return {};
    return QRect(x, y, colWidthPx(col), rowHeightPx(row));
}

bool FlexGrid::RowIsVisible(int row) const
{
    if (row < 0 || row >= Rows())
        return false;
    const int y = rowY(row);
    // A row counts as visible only when it fits entirely, which paging relies on to count full
    // rows.
    return y >= 0 && y + rowHeightPx(row) <= viewport()->height();
}

bool FlexGrid::ColIsVisible(int col) const
{
    if (col < 0 || col >= Cols())
        return false;
    const int x = colX(col);
    // For a column it is enough that its left edge is in view; it may be cut at the right.
    return x >= 0 && x < viewport()->width();
}

// Moves the view by the least number of rows and columns that shows the cell, and tells whether it
// moved. Fixed rows and columns need no scrolling and leave their direction alone. It raises no
// `Scroll`; callers do that when it is due.
bool FlexGrid::ensureVisible(int row, int col)
{
    int top = m_topRow;
    int left = m_leftCol;
    if (row >= m_fixedRows) {
        if (row < top)
            top = row;
        else {
            // Scroll down until the row fits entirely.
            while (top < row) {
                // The height needed with `top` as first row: the fixed rows and those from `top`
                // to `row`. With a view of 100 pixels, one fixed row and all rows 20 high, going
                // from top 1 to row 6 needs 140, then 120, then 100, and stops at top 3. A row
                // higher than the view ends up as the top row itself.
                int y = 0;
                for (int r = 0; r < m_fixedRows; ++r)
                    y += rowHeightPx(r);
                for (int r = top; r <= row; ++r)
                    y += rowHeightPx(r);
                if (y <= viewport()->height())
                    break;
                ++top;
            }
        }
    }
    if (col >= m_fixedCols) {
        if (col < left)
            left = col;
        else {
            while (left < col) {
                int x = 0;
                for (int c = 0; c < m_fixedCols; ++c)
                    x += colWidthPx(c);
                for (int c = left; c <= col; ++c)
                    x += colWidthPx(c);
                if (x <= viewport()->width())
                    break;
                ++left;
            }
        }
    }
    if (top == m_topRow && left == m_leftCol)
        return false;
    setTopLeft(top, left, false);
    return true;
}

void FlexGrid::setTopLeft(int top, int left, bool raiseScroll)
{
    // The top row may go as far as the last row, further than the scroll bar allows, so code can
    // put any row below the fixed ones at the top.
    top = std::clamp(top, m_fixedRows, std::max(m_fixedRows, Rows() - 1));
    left = std::clamp(left, m_fixedCols, std::max(m_fixedCols, Cols() - 1));
    // An unchanged position returns without a signal, which also ends the round between scroll
    // bars and view.
    if (top == m_topRow && left == m_leftCol)
        return;
    m_topRow = top;
    m_leftCol = left;
    updateScrollBars();
    refresh();
    if (raiseScroll)
        emit Scroll();
}

void FlexGrid::setLeftCol(int col)
{
    setTopLeft(m_topRow, col, true);
}
void FlexGrid::setTopRow(int row)
{
    setTopLeft(row, m_leftCol, true);
}

double FlexGrid::CellLeft()
{
    // Reading the position scrolls the cell into view first, so a host that lays an editor over
    // the cell gets a place that can be seen. This happens without a `Scroll` signal. The
    // viewport's offset is added because the result is relative to the grid, frame included.
    ensureVisible(m_row, m_col);
    return (viewport()->x() + std::max(0, colX(m_col))) * Screen::TwipsPerPixelX();
}

double FlexGrid::CellTop()
{
    ensureVisible(m_row, m_col);
    return (viewport()->y() + std::max(0, rowY(m_row))) * Screen::TwipsPerPixelY();
}

double FlexGrid::CellWidth()
{
    ensureVisible(m_row, m_col);
    return colWidthPx(m_col) * Screen::TwipsPerPixelX();
}

double FlexGrid::CellHeight()
{
    ensureVisible(m_row, m_col);
    return rowHeightPx(m_row) * Screen::TwipsPerPixelY();
}

// Finds the largest top row that still fills the view, by fitting whole rows in from the bottom.
// With a view of 100 pixels and ten rows of 20, one of them fixed, rows 9 to 6 fit and the answer
// is 6. If not even the last row fits, that row is the answer.
int FlexGrid::lastTopRow() const
{
    int fixed = 0;
    for (int r = 0; r < m_fixedRows; ++r)
        fixed += rowHeightPx(r);
    int h = fixed;
    int top = Rows() - 1;
    while (top >= m_fixedRows && h + rowHeightPx(top) <= viewport()->height()) {
        h += rowHeightPx(top);
        --top;
    }
    return std::max(m_fixedRows, std::min(Rows() - 1, top + 1));
}

int FlexGrid::lastLeftCol() const
{
    int w = 0;
    for (int c = 0; c < m_fixedCols; ++c)
        w += colWidthPx(c);
    int left = Cols() - 1;
    while (left >= m_fixedCols && w + colWidthPx(left) <= viewport()->width()) {
        w += colWidthPx(left);
        --left;
    }
    return std::max(m_fixedCols, std::min(Cols() - 1, left + 1));
}

void FlexGrid::updateScrollBars()
{
    // Setting range and value makes the bars call `scrollContentsBy`, which must not take this for
    // scrolling by the user. Otherwise a top row set beyond the bar's maximum would be pulled back
    // to it. A count is used instead of a flag so that a nested call does not lift the guard of
    // the outer one.
    ++m_settingScrollBars;
    verticalScrollBar()->setRange(m_fixedRows, std::max(m_fixedRows, lastTopRow()));
    verticalScrollBar()->setValue(m_topRow);
    horizontalScrollBar()->setRange(m_fixedCols, std::max(m_fixedCols, lastLeftCol()));
    horizontalScrollBar()->setValue(m_leftCol);
    --m_settingScrollBars;
}

void FlexGrid::scrollContentsBy(int, int)
{
    if (m_settingScrollBars)
        return;
    // One step of a bar is one row or column, so its value is the new top row or left column
    // directly.
    setTopLeft(verticalScrollBar()->value(), horizontalScrollBar()->value(), true);
}

void FlexGrid::cellAt(const QPoint &p, int &row, int &col) const
{
    // Row and column are found separately, and each stays -1 if the point lies beyond the last
    // one; callers have to test both. The point is in viewport coordinates.
    row = col = -1;
    for (int r = 0; r < Rows(); ++r) {
        // Rows scrolled out have no position and would give -1 as their top, so they are skipped
        // before the comparison.
        if (r >= m_fixedRows && r < m_topRow)
            continue;
        const int y = rowY(r);
        if (y > viewport()->height())
            break;
        if (p.y() >= y && p.y() < y + rowHeightPx(r)) {
            row = r;
            break;
        }
    }
    for (int c = 0; c < Cols(); ++c) {
        if (c >= m_fixedCols && c < m_leftCol)
            continue;
        const int x = colX(c);
        if (x > viewport()->width())
            break;
        if (p.x() >= x && p.x() < x + colWidthPx(c)) {
            col = c;
            break;
        }
    }
}

// ---- look ----

void FlexGrid::refresh()
{
    if (m_redraw)
        viewport()->update();
}

void FlexGrid::setFocusRect(int v)
{
    m_focusRect = v;
    refresh();
}

void FlexGrid::setHighLight(int v)
{
    m_highLight = v;
    refresh();
}

void FlexGrid::setRedraw(bool on)
{
    m_redraw = on;
    // Repaints and scroll bar changes asked for by `refresh` were dropped meanwhile, so both are
    // caught up here.
    if (on) {
        updateScrollBars();
        viewport()->update();
    }
}

QString FlexGrid::ToolTipText() const
{
    return viewport()->toolTip();
}
void FlexGrid::setToolTipText(const QString &text)
{
    viewport()->setToolTip(text);
}

void FlexGrid::setForeColor(const QColor &c)
{
    m_foreColor = c;
    refresh();
}
void FlexGrid::setForeColorFixed(const QColor &c)
{
    m_foreColorFixed = c;
    refresh();
}
void FlexGrid::setBackColor(const QColor &c)
{
    m_backColor = c;
    refresh();
}
void FlexGrid::setBackColorFixed(const QColor &c)
{
    m_backColorFixed = c;
    refresh();
}

void FlexGrid::setMergeCells(int v)
{
    m_mergeCells = v;
    refresh();
}

bool FlexGrid::MergeCol(int col) const
{
    return col >= 0 && col < Cols() && m_cols[std::size_t(col)].merge;
}

void FlexGrid::setMergeCol(int col, bool merge)
{
    if (col >= 0 && col < Cols())
        m_cols[std::size_t(col)].merge = merge;
    refresh();
}

// The first row below the fixed ones does not merge upwards, so a heading is not joined with data
// under it. From mode 2 on, a merge also needs the merging column to its left to merge at the same
// row: with "A", "B" in column 0 and "x", "x" in column 1, the two "x" stay apart. The check runs
// leftwards until it meets a column that does not merge.
bool FlexGrid::isMergedWithAbove(int row, int col) const
{
    if (m_mergeCells == 0 || !MergeCol(col) || row <= m_fixedRows || row >= Rows())
        return false;
    if (m_cells[std::size_t(row)][std::size_t(col)].text !=
        m_cells[std::size_t(row - 1)][std::size_t(col)].text)
        return false;
    if (m_mergeCells >= 2 && col > 0 && MergeCol(col - 1))
        return isMergedWithAbove(row, col - 1);
    return true;
}

bool FlexGrid::inSelection(int row, int col) const
{
    return row >= std::min(m_row, m_rowSel) && row <= std::max(m_row, m_rowSel) &&
           col >= std::min(m_col, m_colSel) && col <= std::max(m_col, m_colSel);
}

void FlexGrid::paintEvent(QPaintEvent *)
{
    // With Redraw off the grid is not painted while its owner changes it: the screen keeps the picture it
    // had. A box shown meanwhile (a save the engine refused, told while the owner was moving to another
    // row) makes the window system ask for the picture again, and nothing painted would leave the grid
    // blank behind the box until it is answered: then it shows what it holds.
    if (!m_redraw && !QApplication::activeModalWidget())
        return;
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), palette().color(QPalette::Window));
    const int vw = viewport()->width();
    const int vh = viewport()->height();
    const bool showHighlight =
        m_highLight == flexHighlightAlways || (m_highLight == flexHighlightWithFocus && hasFocus());
    // The rows and columns in view with their tops and left edges, each summed once on the way.
    std::vector<std::pair<int, int>> rows, cols;
    for (int r = 0; r < m_fixedRows; ++r)
        rows.emplace_back(r, rowY(r));
    // From here on `y` grows by each row's height; calling `rowY` for each row would add up the
    // rows from the top again every time.
    int y = m_topRow >= m_fixedRows ? rowY(m_topRow) : -1;
    for (int r = m_topRow; r < Rows(); ++r) {
        if (m_topRow < m_fixedRows)
            y = rowY(r);
        if (y < 0 || y >= vh)
            break;
        rows.emplace_back(r, y);
        y += rowHeightPx(r);
    }
    for (int c = 0; c < m_fixedCols; ++c)
        cols.emplace_back(c, colX(c));
    for (int c = m_leftCol; c < Cols(); ++c) {
        const int x = colX(c);
        if (x < 0 || x >= vw)
            break;
        cols.emplace_back(c, x);
    }
    m_paintedRows = int(rows.size());
    // The cells in view: first their backgrounds and grid lines, then what
    // stands on them. No cell's rectangle reaches into another's, so the order between cells is free.
    struct Shown
    {
        QRect rc;
        int r;
        int c;
        bool fixed;
        bool current;
        bool selected;
    };
    std::vector<Shown> shown;
    shown.reserve(rows.size() * cols.size());
    std::vector<QLine> lines;
    lines.reserve(rows.size() * cols.size() * 2);
    for (const auto &[r, top] : rows) {
        for (const auto &[c, left] : cols) {
            // Hidden rows and columns give an empty rectangle and are left out, so the passes
            // below need no test for them.
            const QRect rc = top < 0 || left < 0 ? QRect() : QRect(left, top, colWidthPx(c), rowHeightPx(r));
            if (rc.isEmpty())
                continue;
            const Cell &cell = m_cells[std::size_t(r)][std::size_t(c)];
            const bool fixed = r < m_fixedRows || c < m_fixedCols;
            const bool current = r == m_row && c == m_col;
            // A selection of just the current cell is not highlighted; it keeps its own colours
            // and is marked by the focus rectangle. In a larger selection the current cell is
            // highlighted with the others.
            const bool selected = !fixed && showHighlight && inSelection(r, c) &&
                                  !(current && m_row == m_rowSel && m_col == m_colSel);
            // Fixed cells ignore both selection and their own colour; elsewhere the highlight goes
            // before the cell's colour, and that before the grid's.
            p.fillRect(rc, fixed                      ? m_backColorFixed
                           : selected                 ? palette().color(QPalette::Highlight)
                           : cell.backColor.isValid() ? cell.backColor
                                                      : m_backColor);
            // The line between two merged rows is left out, which makes them look like one cell.
            // Fixed rows lie above `m_topRow` and keep their lines.
            const bool mergedBelow = r + 1 < Rows() && r >= m_topRow && isMergedWithAbove(r + 1, c);
            lines.emplace_back(rc.topRight(), rc.bottomRight());
            if (!mergedBelow)
                lines.emplace_back(rc.bottomLeft(), rc.bottomRight());
            shown.push_back({rc, r, c, fixed, current, selected});
        }
    }
    // Each line one pixel wide, from its first pixel to its last: filled as the rectangle it covers.
    const QColor gridLine = palette().color(QPalette::Mid);
    for (const QLine &line : lines)
        p.fillRect(QRect(line.p1(), line.p2()), gridLine);
    const QFontMetrics metrics = p.fontMetrics();
    const QFontMetricsF fitting(p.font(), p.device());
    for (const Shown &s : shown) {
        const QRect &rc = s.rc;
        const Cell &cell = m_cells[std::size_t(s.r)][std::size_t(s.c)];
        if (!cell.picture.isNull()) {
            const QSize ps = cell.picture.size();
            const QRect pr = QStyle::alignedRect(
                Qt::LeftToRight, Qt::Alignment(alignFlags(cell.pictureAlignment, false)), ps, rc);
            p.drawPixmap(pr.topLeft(), cell.picture);
        }
        // A merged cell shows its text in the first row of the group in view.
        if (!cell.text.isEmpty() && !(s.r > m_topRow && isMergedWithAbove(s.r, s.c))) {
            const int a = cell.alignment >= 0 ? cell.alignment : m_cols[std::size_t(s.c)].alignment;
            p.setPen(s.fixed      ? m_foreColorFixed
                     : s.selected ? palette().color(QPalette::HighlightedText)
                                  : m_foreColor);
            if (cell.strikeThrough) {
                QFont struck = p.font();
                struck.setStrikeOut(true);
                p.setFont(struck);
            }
            // Two pixels stay free at each side, so a column of 60 pixels has 56 for its text, and
            // a text is cut when it is wider than that.
            const QRect textRect = rc.adjusted(2, 0, -2, 0);
            // Whether the text reads as a number matters only to the general alignment and to a text
            // that is cut; the number test is left out for the others.
            const bool cut = measuredWidth(cell) > textRect.width();
            const bool numeric = (cut || a == flexAlignGeneral) && looksNumeric(cell);
            // A text never runs into the next cell: cut with an ellipsis, and a number that does not
            // fit shown as "#" rather than with digits missing.
            const int flags = alignFlags(a, numeric) | Qt::TextSingleLine;
            // The clip leaves out the right and bottom pixel of the cell, where its grid lines
            // have already been drawn.
            p.setClipRect(rc.adjusted(0, 0, -1, -1));
            if (cut)
                p.drawText(textRect, flags, fittedText(cell.text, metrics, textRect.width(), numeric));
            else if (!drawFittingText(p, fitting, textRect, flags, cell))
                p.drawText(textRect, flags, cell.text);
            p.setClipping(false);
            // The struck font was set on the painter and would carry over to the cells painted
            // next.
            if (cell.strikeThrough)
                p.setFont(font());
        }
        // The rectangle marks the current cell whether or not the grid has the focus; only the
        // highlight can depend on that.
        if (s.current && !s.fixed && m_focusRect != flexFocusNone) {
            QPen pen(palette().color(QPalette::Text), m_focusRect == flexFocusHeavy ? 2 : 1,
                     m_focusRect == flexFocusHeavy ? Qt::SolidLine : Qt::DotLine);
            p.setPen(pen);
            p.drawRect(rc.adjusted(0, 0, -1, -1));
        }
    }
}

// Draws a simple text by its measured width, sparing the cost of a full layout for each cell. It
// returns false before drawing anything when the text does not qualify, and the caller then draws
// it the usual way. `cell.textAdvance` must be current, which `paintEvent` ensures by calling
// `measuredWidth` first.
bool FlexGrid::drawFittingText(QPainter &p, const QFontMetricsF &metrics, const QRect &rect, int flags,
                               const Cell &cell) const
{
    // Only a plain left-to-right text the font draws itself, without blanks at its ends, is placed here:
    // line breaks and tabs, other scripts and other fonts' glyphs are left to the toolkit's layout.
    const QString &text = cell.text;
    if (text.isEmpty() || text.front() == u' ' || text.back() == u' ' ||
        p.layoutDirection() != Qt::LeftToRight)
        return false;
    // What passes is printable ASCII and Latin-1 from 0xa1 up, without the soft hyphen: "é" (0xe9)
    // is placed here, the euro sign (0x20ac) is not.
    for (const QChar ch : text)
        if (ch.unicode() < 0x20 || (ch.unicode() >= 0x7f && ch.unicode() < 0xa1) || ch.unicode() == 0xad ||
            ch.unicode() > 0xff)
            return false;
    // Placed as the formatted drawing places a single line: the line's height is the font's ascent and
    // descent, the text's advance its laid-out width, the baseline the ascent below the line's top; a
    // line that does not stand inside the rectangle is cut at it.
    const qreal height = metrics.ascent() + metrics.descent();
    // In a rectangle 56 wide, a text of 20 starts at 36 when aligned right and at 18 when centred;
    // with neither flag it starts at the left edge.
    qreal x = 0;
    if (flags & Qt::AlignRight)
        x = rect.width() - cell.textAdvance;
    else if (flags & Qt::AlignHCenter)
        x = (rect.width() - cell.textAdvance) / 2;
    qreal y = 0;
    if (flags & Qt::AlignBottom)
        y = rect.height() - height;
    else if (flags & Qt::AlignVCenter)
        y = (rect.height() - height) / 2;
    // This happens mainly in rows lower than the font. The clip is intersected so that the
    // caller's clip, which protects the grid lines, stays in force; the caller removes both.
    if (!QRectF(rect).contains(QRectF(rect.x() + x, rect.y() + y, cell.textAdvance, height)))
        p.setClipRect(rect, Qt::IntersectClip);
    p.drawText(QPointF(rect.x() + x, rect.y() + y + metrics.ascent()), text);
    return true;
}

QString FlexGrid::fittedText(const QString &text, const QFontMetrics &metrics, int width, bool numeric)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    if (numeric) {
        // The lower limit of 1 keeps the division valid for a font that reports no width for "#".
        // With a width of 30 and 8 per sign, three signs are shown; at least one appears even in a
        // column too narrow for it.
        const int hash = std::max(1, metrics.horizontalAdvance(u'#'));
        return QString(std::max(1, width / hash), u'#');
    }
    return metrics.elidedText(text, Qt::ElideRight, width);
}

void FlexGrid::resizeEvent(QResizeEvent *e)
{
    QAbstractScrollArea::resizeEvent(e);
    // A different size fits a different number of rows and columns, which moves the furthest
    // positions the bars may reach.
    updateScrollBars();
}

void FlexGrid::changeEvent(QEvent *e)
{
    // The texts' widths were measured in the old font.
    if (e->type() == QEvent::FontChange) {
        // The shared table and the cells' own widths both have to go, or cells would keep the old
        // width. Resetting `textWidth` is enough, since `measuredWidth` sets `textAdvance` along
        // with it. The number test does not depend on the font and stays.
        m_widthOfText.clear();
        for (const auto &row : m_cells)
            for (const Cell &cell : row)
                cell.textWidth = -1;
    }
    QAbstractScrollArea::changeEvent(e);
}

// ---- input ----

int FlexGrid::mouseButton(Qt::MouseButton b) const
{
    switch (b) {
    case Qt::LeftButton:
        return 1;
    case Qt::RightButton:
        return 2;
    case Qt::MiddleButton:
        return 4;
    default:
        return 0;
    }
}

// `KeyDown` comes first, then `KeyPress` for a printable character, and the grid moves last. If
// the code is zero after `KeyDown`, neither of the other two steps happens.
void FlexGrid::keyPressEvent(QKeyEvent *e)
{
    int keyCode = vkFromKeyEvent(e);
    const int shift = shiftFromModifiers(e->modifiers());
    if (keyCode)
        emit KeyDown(keyCode, shift);
    if (keyCode == 0)
        return;
    if (!e->text().isEmpty() && e->text().at(0).isPrint()) {
        int ascii = e->text().at(0).unicode();
        emit KeyPress(ascii);
    }
    // With Shift the movement starts from the selection's far corner, so repeated presses keep
    // growing or shrinking it while the current cell stays put.
    const bool extend = shift & vbShiftMask;
    int row = extend ? m_rowSel : m_row;
    int col = extend ? m_colSel : m_col;
    // In a grid without rows this is -1, and so is what Up and Down then compute; the test after
    // the switch stops those before anything is indexed.
    const int firstRow = std::min(m_fixedRows, Rows() - 1);
    const int firstCol = std::min(m_fixedCols, Cols() - 1);
    // A page is the number of rows fully in view, at least one, so paging still advances when a
    // single row is higher than the view. With 8 rows in view, Page Down goes from row 3 to row
    // 11, or to the last row if that comes first.
    int visibleRows = 0;
    for (int r = m_topRow; r < Rows() && RowIsVisible(r); ++r)
        ++visibleRows;
    switch (keyCode) {
    case vk::Up:
        row = std::max(firstRow, row - 1);
        break;
    case vk::Down:
        row = std::min(Rows() - 1, row + 1);
        break;
    case vk::Left:
        col = std::max(firstCol, col - 1);
        break;
    case vk::Right:
        col = std::min(Cols() - 1, col + 1);
        break;
    case vk::Prior:
        row = std::max(firstRow, row - std::max(1, visibleRows));
        break;
    case vk::Next:
        row = std::min(Rows() - 1, row + std::max(1, visibleRows));
        break;
    case vk::Home:
        col = firstCol;
        break;
    case vk::End:
        col = Cols() - 1;
        break;
    default:
        QAbstractScrollArea::keyPressEvent(e);
        return;
    }
    if (row < 0 || col < 0)
        return;
    // Extending does not go through `moveTo`, because the current cell does not change and
    // `LeaveCell` and `EnterCell` must not be raised; only the selection and the view may.
    if (extend) {
        const int oldRowSel = m_rowSel;
        const int oldColSel = m_colSel;
        m_rowSel = row;
        m_colSel = col;
        const bool scrolled = ensureVisible(row, col);
        refresh();
        if (oldRowSel != m_rowSel || oldColSel != m_colSel)
            emit SelChange();
        if (scrolled)
            emit Scroll();
        return;
    }
    moveTo(row, col, false, true);
}

void FlexGrid::mousePressEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    const QPoint inGrid = viewport()->mapTo(this, pos);
    const int button = mouseButton(e->button());
    const int shift = shiftFromModifiers(e->modifiers());
    // Raised before the focus or the cell changes, so a handler still sees the old current cell.
    // The position is relative to the grid and not to its viewport, in twips.
    emit MouseDown(button, shift, pixelsToTwipsX(inGrid.x()), pixelsToTwipsY(inGrid.y()));
    if (!hasFocus()) {
        // Taking the focus lets the widget that has it finish (an open cell editor saves its text); one
        // that refused to let go (and said why in a box) keeps the focus, and the press moves nothing.
        const QPointer<QWidget> before = QApplication::focusWidget();
        // Handlers that run while the focus changes may delete the grid, and its members must not
        // be touched after that.
        const QPointer<FlexGrid> self(this);
        setFocus(Qt::MouseFocusReason);
        if (!self)
            return;
        // The press is dropped only if the same widget of this window still has the focus.
        QWidget *now = QApplication::focusWidget();
        if (before && now == before && before != this && before->window() == window())
            return;
    }
    int row = -1, col = -1;
    cellAt(pos, row, col);
    if (row < 0 || col < 0 || e->button() != Qt::LeftButton)
        return;
    // A press on a column border in the fixed rows starts sizing that column.
    if ((m_allowResizing & flexResizeColumns) && row < m_fixedRows) {
        const QRect rc = cellRect(row, col);
        // The last four pixels of the heading count as its border: a column from x 0 to 59 is
        // sized by a press from 56 on. The start position and width are kept for `mouseMoveEvent`,
        // and `m_resizingCol` not being -1 marks the sizing as running.
        if (pos.x() >= rc.right() - 3) {
            m_resizingCol = col;
            m_resizeStartX = pos.x();
            m_resizeStartWidth = colWidthPx(col);
            return;
        }
    }
    // A press on a row border in the fixed columns starts sizing that row.
    if ((m_allowResizing & flexResizeRows) && col < m_fixedCols) {
        const QRect rc = cellRect(row, col);
        if (pos.y() >= rc.bottom() - 2) {
            m_resizingRow = row;
            m_resizeStartY = pos.y();
            m_resizeStartHeight = rowHeightPx(row);
            return;
        }
    }
    if (row < m_fixedRows && col < m_fixedCols)
        return;
    const QPointer<FlexGrid> self(this);
    if (col < m_fixedCols) {
        // The selector column selects the whole row.
        const int first = std::min(m_fixedCols, Cols() - 1);
        // Has to be read before `moveTo`, after which the pressed cell is the current one in any
        // case.
        const bool current = row == m_row && first == m_col;
        moveTo(row, first, false, false);
        if (current)
            emit PressCurrentCell();
        if (!self)
            return;
        // `moveTo` has just collapsed the selection to one cell, so it is stretched to the last
        // column again. The first column below no heading stays the current one.
        if (m_colSel != Cols() - 1 || m_rowSel != row) {
            m_rowSel = row;
            m_colSel = Cols() - 1;
            refresh();
            emit SelChange();
        }
        return;
    }
    const bool current = row == m_row && col == m_col;
    // A press on a column heading changes the column and keeps the current row.
    if (row < m_fixedRows)
        row = m_row;
    // Lets moves with the left button held extend the selection until the button is released.
    m_selecting = true;
    moveTo(row, col, false, false);
    if (current)
        emit PressCurrentCell();
}

void FlexGrid::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    int row = -1, col = -1;
    cellAt(pos, row, col);
    // Outside the cells both report 0 and not -1.
    m_mouseRow = std::max(0, row);
    m_mouseCol = std::max(0, col);
    if (m_resizingCol >= 0) {
        // The width comes from where the drag began, not from the last move, so rounding does not
        // add up: 60 pixels wide, pressed at 58 and now at 40 gives 42. Dragging beyond the left
        // edge stops at 0, which hides the column.
        m_cols[std::size_t(m_resizingCol)].width = std::max(0, m_resizeStartWidth + pos.x() - m_resizeStartX);
        updateScrollBars();
        refresh();
    } else if (m_resizingRow >= 0) {
        m_rowHeights[std::size_t(m_resizingRow)] =
            std::max(0, m_resizeStartHeight + pos.y() - m_resizeStartY);
        updateScrollBars();
        refresh();
    } else if (m_selecting && (e->buttons() & Qt::LeftButton) && row >= m_fixedRows && col >= m_fixedCols &&
               (row != m_rowSel || col != m_colSel)) {
        // Reached only when the pointer enters another cell, so `SelChange` is not raised for
        // every pixel of a drag.
        m_rowSel = row;
        m_colSel = col;
        refresh();
        emit SelChange();
    }
    const QPoint inGrid = viewport()->mapTo(this, pos);
    // A move reports the buttons held as a sum, so left and right together give 3; press and
    // release report the one button that changed.
    int button = 0;
    if (e->buttons() & Qt::LeftButton)
        button |= 1;
    if (e->buttons() & Qt::RightButton)
        button |= 2;
    emit MouseMove(button, shiftFromModifiers(e->modifiers()), pixelsToTwipsX(inGrid.x()),
                   pixelsToTwipsY(inGrid.y()));
}

void FlexGrid::mouseReleaseEvent(QMouseEvent *e)
{
    const QPoint inGrid = viewport()->mapTo(this, e->position().toPoint());
    // Remembered before the state is cleared, so that the end of a sizing drag is not reported as
    // a click.
    const bool wasResizing = m_resizingCol >= 0 || m_resizingRow >= 0;
    m_resizingCol = -1;
    m_resizingRow = -1;
    m_selecting = false;
    emit MouseUp(mouseButton(e->button()), shiftFromModifiers(e->modifiers()), pixelsToTwipsX(inGrid.x()),
                 pixelsToTwipsY(inGrid.y()));
    if (e->button() == Qt::LeftButton && !wasResizing)
        emit Click();
}

void FlexGrid::mouseDoubleClickEvent(QMouseEvent *e)
{
    QAbstractScrollArea::mouseDoubleClickEvent(e);
    emit DblClick();
}

void FlexGrid::focusInEvent(QFocusEvent *e)
{
    QAbstractScrollArea::focusInEvent(e);
    // With the highlight shown only with focus, the selection looks different from now on.
    refresh();
    emit GotFocus();
}

void FlexGrid::focusOutEvent(QFocusEvent *e)
{
    QAbstractScrollArea::focusOutEvent(e);
    refresh();
    emit LostFocus();
}

namespace {
int buttonsOf(Qt::MouseButtons buttons)
{
    return (buttons & Qt::LeftButton ? 1 : 0) | (buttons & Qt::RightButton ? 2 : 0) |
           (buttons & Qt::MiddleButton ? 4 : 0);
}

// The effects the drag source offers.
int offeredEffects(const QDropEvent *e)
{
    return (e->possibleActions() & Qt::CopyAction ? vbDropEffectCopy : 0) |
           (e->possibleActions() & Qt::MoveAction ? vbDropEffectMove : 0);
}

// Accepts a drag event with the effect the receiver chose, or refuses it.
void answerDrag(QDropEvent *e, int effect)
{
    // An effect counts only if the source offers it, and copy is taken first when both are left
    // set. If nothing usable remains, the drag is refused.
    if (effect & vbDropEffectCopy && e->possibleActions() & Qt::CopyAction) {
        e->setDropAction(Qt::CopyAction);
        e->accept();
    } else if (effect & vbDropEffectMove && e->possibleActions() & Qt::MoveAction) {
        e->setDropAction(Qt::MoveAction);
        e->accept();
    } else {
        e->setDropAction(Qt::IgnoreAction);
        e->ignore();
    }
}
} // namespace

void FlexGrid::setOLEDropMode(int mode)
{
    m_dropMode = mode;
    setAcceptDrops(mode == vbOLEDropManual);
    // The viewport covers the cells and receives the drag there, so it has to accept drops as well
    // as the grid.
    viewport()->setAcceptDrops(mode == vbOLEDropManual);
}

QPoint FlexGrid::trackDrag(const QDropEvent *e)
{
    const QPoint pos = e->position().toPoint();
    int row = -1, col = -1;
    cellAt(pos, row, col);
    // Set before the drag signals go out, so that a handler can read the cell under the pointer;
    // ordinary mouse moves do not arrive during a drag.
    m_mouseRow = std::max(0, row);
    m_mouseCol = std::max(0, col);
    return viewport()->mapTo(this, pos);
}

int FlexGrid::dragOver(QDropEvent *e, int state)
{
    const QPoint inGrid = trackDrag(e);
    // The handler starts from what the source offers, and the value after the signal is its
    // answer. A grid with no handler connected therefore accepts whatever is offered.
    int effect = offeredEffects(e);
    // The object lives only for this call and just views the event's data, so a handler must not
    // keep the pointer.
    DataObject data(e->mimeData());
    emit OLEDragOver(&data, effect, buttonsOf(e->buttons()), shiftFromModifiers(e->modifiers()),
                     pixelsToTwipsX(inGrid.x()), pixelsToTwipsY(inGrid.y()), state);
    return effect;
}

void FlexGrid::dragEnterEvent(QDragEnterEvent *e)
{
    if (m_dropMode != vbOLEDropManual) {
        e->ignore();
        return;
    }
    // State 0 tells the handler that the drag is entering; moves within the grid pass 2.
    answerDrag(e, dragOver(e, 0));
    // The move events decide cell by cell; entering must be taken for them to come.
    e->accept();
}

void FlexGrid::dragMoveEvent(QDragMoveEvent *e)
{
    if (m_dropMode != vbOLEDropManual) {
        e->ignore();
        return;
    }
    answerDrag(e, dragOver(e, 2));
}

void FlexGrid::dragLeaveEvent(QDragLeaveEvent *e)
{
    e->accept();
}

void FlexGrid::dropEvent(QDropEvent *e)
{
    if (m_dropMode != vbOLEDropManual) {
        e->ignore();
        return;
    }
    const QPoint inGrid = trackDrag(e);
    DataObject data(e->mimeData());
    int effect = offeredEffects(e);
    emit OLEDragDrop(&data, effect, buttonsOf(e->buttons()), shiftFromModifiers(e->modifiers()),
                     pixelsToTwipsX(inGrid.x()), pixelsToTwipsY(inGrid.y()));
    // Answered after the handler has run, since it may change the effect; the source learns from
    // this whether its data was copied, moved or refused.
    answerDrag(e, effect);
}
