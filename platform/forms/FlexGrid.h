#pragma once
// The grid the table control and the typed grid are built on, with the surface and the event order
// they rely on. A change of the current cell, by code or by the user, raises LeaveCell (still on the
// old cell), EnterCell (on the new one), RowColChange and SelChange, in that order; a change of the
// first visible row or column raises Scroll, after the cell events when a move brought the cell into
// view. Sizes and positions are in twips. Painting touches only the rows that are in view.

#include <QAbstractScrollArea>
#include <QColor>
#include <QHash>
#include <QPixmap>

#include <vector>

#include "WindowHandle.h"

class DataObject;

constexpr int flexAlignLeftTop = 0;
constexpr int flexAlignLeftCenter = 1;
constexpr int flexAlignLeftBottom = 2;
constexpr int flexAlignCenterTop = 3;
constexpr int flexAlignCenterCenter = 4;
constexpr int flexAlignCenterBottom = 5;
constexpr int flexAlignRightTop = 6;
constexpr int flexAlignRightCenter = 7;
constexpr int flexAlignRightBottom = 8;
constexpr int flexAlignGeneral = 9;

constexpr int flexFocusNone = 0;
constexpr int flexFocusLight = 1;
constexpr int flexFocusHeavy = 2;

constexpr int flexHighlightNever = 0;
constexpr int flexHighlightAlways = 1;
constexpr int flexHighlightWithFocus = 2;

constexpr int flexSortNone = 0;
constexpr int flexSortGenericAscending = 1;

constexpr int flexFillSingle = 0;
constexpr int flexFillRepeat = 1;

constexpr int flexResizeNone = 0;
constexpr int flexResizeColumns = 1;
constexpr int flexResizeRows = 2;
constexpr int flexResizeBoth = 3;

class QFontMetrics;
class QFontMetricsF;
class QPainter;

class FlexGrid : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit FlexGrid(QWidget *parent = nullptr);

    Hwnd hWnd() const { return hwndOf(this); }

    // ---- shape ----
    int Rows() const { return int(m_cells.size()); }
    void setRows(int rows);
    int Cols() const { return int(m_cols.size()); }
    void setCols(int cols);
    int FixedRows() const { return m_fixedRows; }
    void setFixedRows(int n);
    int FixedCols() const { return m_fixedCols; }
    void setFixedCols(int n);
    // Adds a row (cells from the tab-separated text) before `index`, at the end when it is negative.
    void AddItem(const QString &item, int index = -1);
    void RemoveItem(int index);
    // Clears every cell's text and picture.
    void Clear();
    // Orders the rows below the fixed ones by the columns from Col to ColSel, left to right, keeping
    // rows of equal keys in their order. Only the generic ascending order is offered: numbers as numbers
    // and before texts, texts without regard to case. Error 380 for any other order.
    void setSort(int order);

    // What a cell of `width` pixels shows of its text: all of it when it fits, else the text cut with an
    // ellipsis, or for a number "#" marks across the cell.
    static QString fittedText(const QString &text, const QFontMetrics &metrics, int width, bool numeric);

    // ---- current cell and selection ----
    int Row() const { return m_row; }
    void setRow(int row);
    int Col() const { return m_col; }
    void setCol(int col);
    int RowSel() const { return m_rowSel; }
    void setRowSel(int row);
    int ColSel() const { return m_colSel; }
    void setColSel(int col);

    // ---- contents ----
    QString TextMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString &text);
    // The width in pixels of a cell's text in the grid's font, as the paint measures it; measured once
    // per text and font, so that a caller sizing columns and the paint share the one measure.
    int TextWidth(int row, int col) const;
    QString Text() const { return TextMatrix(m_row, m_col); }
    void setText(const QString &text) { setTextMatrix(m_row, m_col, text); }
    // Pictures of the current cell.
    QPixmap CellPicture() const;
    void setCellPicture(const QPixmap &picture);
    int CellPictureAlignment() const;
    void setCellPictureAlignment(int alignment);
    int CellAlignment() const;
    void setCellAlignment(int alignment);
    // With FillStyle flexFillRepeat the cell settings below go to every cell of the selection, with
    // flexFillSingle to the current cell only. An invalid colour is the grid's own.
    int FillStyle() const { return m_fillStyle; }
    void setFillStyle(int style) { m_fillStyle = style; }
    QColor CellBackColor() const;
    void setCellBackColor(const QColor &color);
    bool CellFontStrikeThrough() const;
    void setCellFontStrikeThrough(bool on);

    // ---- geometry (twips) ----
    double ColWidth(int col) const;
    // A negative width gives the default width.
    void setColWidth(int col, double twips);
    double RowHeight(int row) const;
    void setRowHeight(int row, double twips);
    int ColAlignment(int col) const;
    void setColAlignment(int col, int alignment);
    // The current cell's rectangle relative to the grid; reading scrolls the cell into view.
    double CellLeft();
    double CellTop();
    double CellWidth();
    double CellHeight();
    int LeftCol() const { return m_leftCol; }
    void setLeftCol(int col);
    int TopRow() const { return m_topRow; }
    void setTopRow(int row);
    // A row counts when it is entirely in view, a column when any part of it is.
    bool RowIsVisible(int row) const;
    bool ColIsVisible(int col) const;
    // A cell's rectangle in the viewport as it is scrolled now, empty when out of view: where a click on
    // the cell lands.
    QRect cellRectInView(int row, int col) const { return cellRect(row, col); }
    int MouseRow() const { return m_mouseRow; }
    int MouseCol() const { return m_mouseCol; }

    // ---- look ----
    int FocusRect() const { return m_focusRect; }
    void setFocusRect(int v);
    int HighLight() const { return m_highLight; }
    void setHighLight(int v);
    bool Redraw() const { return m_redraw; }
    void setRedraw(bool on);
    QString ToolTipText() const;
    void setToolTipText(const QString &text);
    int AllowUserResizing() const { return m_allowResizing; }
    void setAllowUserResizing(int v) { m_allowResizing = v; }
    QColor ForeColor() const { return m_foreColor; }
    void setForeColor(const QColor &c);
    QColor ForeColorFixed() const { return m_foreColorFixed; }
    void setForeColorFixed(const QColor &c);
    QColor BackColor() const { return m_backColor; }
    void setBackColor(const QColor &c);
    QColor BackColorFixed() const { return m_backColorFixed; }
    void setBackColorFixed(const QColor &c);
    // With MergeCells other than 0, a cell of a merge column that repeats the text of the cell above
    // joins it and shows the text once; with the restricted settings (2 and above) only where the merge
    // column to its left joins as well, so repeated leading values read as groups.
    int MergeCells() const { return m_mergeCells; }
    void setMergeCells(int v);
    bool MergeCol(int col) const;
    void setMergeCol(int col, bool merge);
    bool isMergedWithAbove(int row, int col) const;
    // How many rows the last paint drew (for checks that painting stays within the rows in view).
    int paintedRows() const { return m_paintedRows; }

    // ---- drag and drop ----
    // Manual (1): data dragged over the cells raises OLEDragOver, whose receiver picks the effect among
    // the ones the source offers (the effect starts as those), and a drop raises OLEDragDrop;
    // MouseRow and MouseCol follow the pointer meanwhile. None (0), the default, takes no drops.
    int OLEDropMode() const { return m_dropMode; }
    void setOLEDropMode(int mode);

signals:
    void EnterCell();
    // A press of the left button on the cell the grid already stands on (or on its row's selector), which
    // enters no cell: its owner may show something else there since the cell was entered.
    void PressCurrentCell();
    void LeaveCell();
    void RowColChange();
    void SelChange();
    void Scroll();
    void Click();
    void DblClick();
    // A handler that sets keyCode to 0 keeps the grid from acting on the key.
    void KeyDown(int &keyCode, int shift);
    void KeyPress(int &keyAscii);
    void MouseDown(int button, int shift, double x, double y);
    void MouseUp(int button, int shift, double x, double y);
    void MouseMove(int button, int shift, double x, double y);
    void GotFocus();
    void LostFocus();
    // `state`: 0 entering, 1 leaving, 2 moving over.
    void OLEDragOver(DataObject *data, int &effect, int button, int shift, double x, double y, int state);
    void OLEDragDrop(DataObject *data, int &effect, int button, int shift, double x, double y);

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void changeEvent(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void scrollContentsBy(int dx, int dy) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dragLeaveEvent(QDragLeaveEvent *e) override;
    void dropEvent(QDropEvent *e) override;

private:
    struct Cell
    {
        QString text;
        QPixmap picture;
        int pictureAlignment = flexAlignLeftTop;
        int alignment = -1; // the column's
        QColor backColor;
        bool strikeThrough = false;
        // The text's width in pixels, rounded, and its advance as the toolkit lays it out; -1 until
        // measured. Cleared with the text and on a new font.
        mutable int textWidth = -1;
        mutable qreal textAdvance = -1;
        // Whether the text reads as a number (right-aligned under the general alignment); -1 until asked.
        mutable signed char numeric = -1;
    };
    struct Column
    {
        int width = -1; // pixels; -1 default
        int alignment = flexAlignGeneral;
        bool merge = false;
    };

    int colWidthPx(int col) const;
    int rowHeightPx(int row) const;
    // Viewport x of a column, or -1 when it is scrolled out of view.
    int colX(int col) const;
    int rowY(int row) const;
    int measuredWidth(const Cell &cell) const;
    static bool looksNumeric(const Cell &cell);
    // Draws a text that fits its rectangle as QPainter::drawText(rect, flags) would, without the
    // toolkit's formatted layout; false for a text that needs it.
    bool drawFittingText(QPainter &p, const QFontMetricsF &metrics, const QRect &rect, int flags,
                         const Cell &cell) const;
    QRect cellRect(int row, int col) const;
    void cellAt(const QPoint &p, int &row, int &col) const;
    // Moves the current cell and raises the cell events; `extend` keeps the selection's anchor.
    void moveTo(int row, int col, bool extend, bool scrollIntoView);
    bool ensureVisible(int row, int col);
    void setTopLeft(int top, int left, bool raiseScroll);
    void updateScrollBars();
    int lastTopRow() const;
    int lastLeftCol() const;
    void refresh();
    // The cells a cell setting goes to under FillStyle.
    template<typename F> void forFilledCells(F &&apply);
    bool inSelection(int row, int col) const;
    int mouseButton(Qt::MouseButton b) const;
    // Raises OLEDragOver for a drag event and returns the effect chosen.
    int dragOver(QDropEvent *e, int state);
    // Follows the pointer of a drag with MouseRow and MouseCol; the point in the grid's coordinates.
    QPoint trackDrag(const QDropEvent *e);

    std::vector<std::vector<Cell>> m_cells;
    // The widths of the texts measured in the grid's font, cleared on a new font and past kWidthsKept.
    static constexpr qsizetype kWidthsKept = 4096;
    mutable QHash<QString, qreal> m_widthOfText;
    std::vector<Column> m_cols;
    std::vector<int> m_rowHeights; // pixels; -1 default
    int m_fixedRows = 1;
    int m_fixedCols = 1;
    int m_row = 1;
    int m_col = 1;
    int m_rowSel = 1;
    int m_colSel = 1;
    int m_topRow = 1;
    int m_leftCol = 1;
    int m_mouseRow = 0;
    int m_mouseCol = 0;
    int m_focusRect = flexFocusLight;
    int m_highLight = flexHighlightAlways;
    bool m_redraw = true;
    int m_allowResizing = flexResizeNone;
    int m_mergeCells = 0;
    int m_paintedRows = 0;
    int m_settingScrollBars = 0;
    int m_fillStyle = flexFillSingle;
    int m_dropMode = 0;
    int m_resizingCol = -1;
    int m_resizingRow = -1;
    int m_resizeStartY = 0;
    int m_resizeStartHeight = 0;
    int m_resizeStartX = 0;
    int m_resizeStartWidth = 0;
    bool m_selecting = false;
    QColor m_foreColor;
    QColor m_foreColorFixed;
    QColor m_backColor;
    QColor m_backColorFixed;
};
