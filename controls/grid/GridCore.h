#pragma once
// The typed grid's rules apart from any window: logical rows and columns over a grid with an optional
// caption row and caption column, per-column value types, check-box cells for Boolean columns, the
// Value array forms and the property bag. The grid widget `grd` and tests alike drive it over a
// `GridSurface`: the widget's surface is its FlexGrid, a test's is `MemoryGridSurface`.
//
// Logical data rows and columns count from 1; row 0 is the caption row, column 0 the caption column.
// With no caption row, logical row 1 is grid row 0 (columns likewise).

#include "PropertyBag.h"
#include "Variant.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class StdDataFormat;

// What the typed grid needs of the grid below it, in grid rows and columns. Sizes in twips.
class GridSurface
{
public:
    // The check pictures a cell can show; None for a cell without one.
    enum Check : int { None = 0, Ticked = 1, Empty = 2, Grey = 3 };

    virtual ~GridSurface() = default;
    virtual int rows() const = 0;
    virtual void setRows(int rows) = 0;
    virtual int cols() const = 0;
    virtual void setCols(int cols) = 0;
    virtual void setFixedRows(int n) = 0;
    virtual void setFixedCols(int n) = 0;
    // Error 381 for a cell outside the grid.
    virtual QString text(int row, int col) const = 0;
    virtual void setText(int row, int col, const QString &text) = 0;
    virtual Check check(int row, int col) const = 0;
    virtual void setCheck(int row, int col, Check picture) = 0;
    virtual double colWidth(int col) const = 0;
    virtual void setColWidth(int col, double twips) = 0;
    virtual double rowHeight(int row) const = 0;
    virtual void setRowHeight(int row, double twips) = 0;
};

// A surface in memory: cells, check pictures and sizes, with a FlexGrid's bounds checks.
class MemoryGridSurface : public GridSurface
{
public:
    int rows() const override { return m_rows; }
    void setRows(int rows) override;
    int cols() const override { return m_cols; }
    void setCols(int cols) override;
    void setFixedRows(int n) override { fixedRows = n; }
    void setFixedCols(int n) override { fixedCols = n; }
    QString text(int row, int col) const override;
    void setText(int row, int col, const QString &text) override;
    Check check(int row, int col) const override;
    void setCheck(int row, int col, Check picture) override;
    double colWidth(int col) const override;
    void setColWidth(int col, double twips) override;
    double rowHeight(int row) const override;
    void setRowHeight(int row, double twips) override;

    int fixedRows = 1;
    int fixedCols = 1;

private:
    struct Cell
    {
        QString text;
        Check check = None;
    };
    void checkCell(int row, int col) const;
    void reshape(int rows, int cols);
    int m_rows = 2;
    int m_cols = 2;
    std::vector<Cell> m_cells = std::vector<Cell>(4);
    std::vector<double> m_widths = std::vector<double>(2, 1000.0);
    std::vector<double> m_heights = std::vector<double>(2, 240.0);
};

class GridCore
{
public:
    // `reduced` gives the property pages' list of values and texts: every data cell's value is its
    // text, with no types, formats or check boxes.
    explicit GridCore(GridSurface &surface, bool reduced = false);

    bool reduced() const { return m_reduced; }

    // ---- coordinates ----
    bool CaptionRow() const { return m_captionRow; }
    void setCaptionRow(bool on);
    bool CaptionCol() const { return m_captionCol; }
    void setCaptionCol(bool on);
    int rowOffset() const { return m_captionRow ? 0 : 1; }
    int colOffset() const { return m_captionCol ? 0 : 1; }
    int gridRow(int row) const { return row - rowOffset(); }
    int gridCol(int col) const { return col - colOffset(); }
    int logicalRow(int gridRow) const { return gridRow + rowOffset(); }
    int logicalCol(int gridCol) const { return gridCol + colOffset(); }
    int Rows() const;
    // Sets the grid's row count and writes every data cell again, so new Boolean cells get their
    // picture and other cells their formatted text; each failed step is passed over.
    void setRows(int rows);
    int Cols() const;
    // Keeps the per-column settings of the columns that stay; new columns get the defaults.
    void setCols(int cols);

    // ---- per-column settings, columns 1 to Cols; error 9 outside ----
    int32_t VarType(int col) const;
    void setVarType(int col, int32_t varType);
    bool NullAllowed(int col) const;
    void setNullAllowed(int col, bool allowed);
    bool ReadOnly(int col) const;
    void setReadOnly(int col, bool readOnly);
    std::shared_ptr<StdDataFormat> DataFormat(int col) const;
    void setDataFormat(int col, std::shared_ptr<StdDataFormat> format);
    bool isBooleanCol(int col) const;

    // ---- values ----
    // Both negative: the whole grid as an array of row arrays (rows from 1, or from the row offset for
    // -2; columns likewise); error 9 when there is no data row. Otherwise one cell: captions as text,
    // a Boolean cell by its picture, others converted from their text by the column's type and format.
    Variant Value(int row = -1, int col = -1) const;
    // An array goes element by element to the cells of its indices (index 0 to the captions), growing
    // Rows and Cols first where it reaches beyond them; anything else to the one cell.
    void letValue(int row, int col, const Variant &v);
    QString Text(int row, int col) const;
    void setText(int row, int col, const QString &text);
    // The text a cell of the column shows for a value, and the value a cell's text stands for.
    QString cellText(int col, const Variant &v) const;
    Variant cellValue(int col, const QString &text) const;
    // The value a click on a check cell gives: a non-Boolean (Null) becomes False, False True, True Null
    // where nulls are allowed, else False.
    static Variant nextCheckValue(const Variant &current, bool nullAllowed);

    // Column widths from the column offset to Cols; row heights from the row offset to Rows.
    Variant ColWidths() const;
    void setColWidths(const Variant &widths);
    Variant RowWidths() const;
    void setRowWidths(const Variant &heights);

    // ---- property bag ----
    // The grid's look, kept by the widget: read and written in the bag's order around the grid's own
    // keys ("BackColor", "ForeColor", "Enabled", "Font", "BorderStyle").
    struct Look
    {
        Variant BackColor;
        Variant ForeColor;
        Variant Enabled;
        Variant Font;
        Variant BorderStyle;
    };
    static Look defaultLook(const QString &ambientFont);
    void WriteProperties(PropertyBag &bag, const Look &look, const Look &defaults) const;
    // `applyLook` gets each look key present in the bag, in the bag's reading order; a key the bag
    // lacks changes nothing. Failed steps are passed over.
    void ReadProperties(const PropertyBag &bag,
                        const std::function<void(const QString &, const Variant &)> &applyLook);

    // Set by every change of a cell value for the host's property bag.
    bool valueChanged = false;

private:
    struct Column
    {
        int32_t varType = 8;
        bool nullAllowed = false;
        bool readOnly = false;
        std::shared_ptr<StdDataFormat> format;
    };
    const Column &column(int col) const;
    Column &column(int col);
    void letCell(int row, int col, const Variant &v);
    void letArray(const SafeArray &rows);

    GridSurface &m_surface;
    bool m_reduced;
    bool m_captionRow = true;
    bool m_captionCol = false;
    std::vector<Column> m_columns;
};
