/*
 * Puts typed columns on top of a grid surface that holds only texts and check pictures. Writing a
 * value runs through letValue and letCell, which turn it into formatted text or a picture by the
 * column's type; Value reads the cell and converts it back. Row and column 0 are captions, data
 * counts from 1, and two negative indexes mean the whole grid as an array of row arrays. The
 * column settings live beside the surface, so each change of the column count must resize both.
 * The property bag stores shape, sizes and values, and reading it back depends on restoring the
 * shape first.
 */
#include "GridCore.h"

#include "ComError.h"
#include "Conversions.h"
#include "Convert.h"
#include "FieldValue.h"
#include "StdDataFormat.h"
#include "basPimGridDataFormat.h"
#include "optChoices.h"

namespace {

// A column of this type number shows check pictures in place of text, except in a reduced grid.
constexpr int32_t vtBoolean = 11;

// The grid's own error for a cell outside it.
[[noreturn]] void badCell()
{
    raiseError(381, QStringLiteral("Subscript out of range"));
}

} // namespace

// ---- MemoryGridSurface ----

void MemoryGridSurface::reshape(int rows, int cols)
{
    // Cells lie row by row in one vector, so a new column count moves nearly all of them: going
    // from 2 to 3 columns, cell (1, 1) moves from index 3 to index 4. A fresh vector avoids
    // overwriting cells not yet copied.
    std::vector<Cell> cells(size_t(rows) * size_t(cols));
    // Only the part common to both shapes is copied; added cells start blank and cut ones are
    // lost.
    for (int r = 0; r < std::min(rows, m_rows); ++r)
        for (int c = 0; c < std::min(cols, m_cols); ++c)
            cells[size_t(r) * size_t(cols) + size_t(c)] = m_cells[size_t(r) * size_t(m_cols) + size_t(c)];
    m_cells = std::move(cells);
    // Only added columns get 1000 twips and only added rows 240; the sizes of those that stay are
    // kept.
    m_widths.resize(size_t(cols), 1000.0);
    m_heights.resize(size_t(rows), 240.0);
    // The counts change last because the copy above still needs the old ones to find its source
    // cells.
    m_rows = rows;
    m_cols = cols;
}

void MemoryGridSurface::setRows(int rows)
{
    // Refused before reshape, where a negative count would become a huge unsigned size. Zero is
    // allowed and leaves a grid in which checkCell refuses every cell.
    if (rows < 0)
        raiseError(vbErr::InvalidPropertyValue);
    reshape(rows, m_cols);
}

void MemoryGridSurface::setCols(int cols)
{
    if (cols < 0)
        raiseError(vbErr::InvalidPropertyValue);
    reshape(m_rows, cols);
}

void MemoryGridSurface::checkCell(int row, int col) const
{
    // The column needs its own test: with 2 columns, (0, 2) would give index 2, which is a valid
    // index but belongs to cell (1, 0).
    if (row < 0 || col < 0 || row >= m_rows || col >= m_cols)
        badCell();
}

QString MemoryGridSurface::text(int row, int col) const
{
    checkCell(row, col);
    return m_cells[size_t(row) * size_t(m_cols) + size_t(col)].text;
}

void MemoryGridSurface::setText(int row, int col, const QString &text)
{
    checkCell(row, col);
    m_cells[size_t(row) * size_t(m_cols) + size_t(col)].text = text;
}

GridSurface::Check MemoryGridSurface::check(int row, int col) const
{
    checkCell(row, col);
    return m_cells[size_t(row) * size_t(m_cols) + size_t(col)].check;
}

void MemoryGridSurface::setCheck(int row, int col, Check picture)
{
    checkCell(row, col);
    m_cells[size_t(row) * size_t(m_cols) + size_t(col)].check = picture;
}

double MemoryGridSurface::colWidth(int col) const
{
    // Tested against the column count alone, so widths can be read even when the grid has no rows.
    if (col < 0 || col >= m_cols)
        badCell();
    return m_widths[size_t(col)];
}

void MemoryGridSurface::setColWidth(int col, double twips)
{
    if (col < 0 || col >= m_cols)
        badCell();
    m_widths[size_t(col)] = twips;
}

double MemoryGridSurface::rowHeight(int row) const
{
    if (row < 0 || row >= m_rows)
        badCell();
    return m_heights[size_t(row)];
}

void MemoryGridSurface::setRowHeight(int row, double twips)
{
    if (row < 0 || row >= m_rows)
        badCell();
    m_heights[size_t(row)] = twips;
}

// ---- GridCore ----

GridCore::GridCore(GridSurface &surface, bool reduced)
    : m_surface(surface)
    , m_reduced(reduced)
{
    // A new grid: a caption row over two data rows of one column, as an empty property bag reads.
    m_surface.setRows(3);
    m_surface.setCols(1);
    m_surface.setFixedRows(1);
    m_surface.setFixedCols(0);
    // Cols() asks the surface, so the settings can be sized only now. The floor of 0 covers a
    // caption column on a surface without columns, where Cols() is -1.
    m_columns.resize(size_t(std::max(0, Cols())));
}

void GridCore::setCaptionRow(bool on)
{
    m_captionRow = on;
    // The surface keeps its row count; a row only changes between caption and data. Of 3 surface
    // rows, 2 are data with the caption on and 3 with it off.
    m_surface.setFixedRows(on ? 1 : 0);
}

void GridCore::setCaptionCol(bool on)
{
    m_captionCol = on;
    m_surface.setFixedCols(on ? 1 : 0);
    // Switching the caption column changes Cols() by one, so the settings follow. They stay with
    // their column number, and the last one is dropped when the caption takes a column.
    m_columns.resize(size_t(std::max(0, Cols())));
}

int GridCore::Rows() const
{
    return m_surface.rows() - (m_captionRow ? 1 : 0);
}

int GridCore::Cols() const
{
    return m_surface.cols() - (m_captionCol ? 1 : 0);
}

void GridCore::setRows(int rows)
{
    goPast("a row count the grid refuses leaves the rows it has, and the caller reads the failure in Err",
           [&] { m_surface.setRows(rows + (m_captionRow ? 1 : 0)); });
    // Writing every cell again gives new cells their picture or formatted text; with no data rows
    // there is nothing to read and the step is passed over.
    goPast("with no data rows there is no value to read, and nothing to write again",
           [&] { letValue(-1, -1, Value(-1, -1)); });
}

void GridCore::setCols(int cols)
{
    // If the surface refuses the count, the error leaves here before the settings are resized, so
    // the two stay in step.
    m_surface.setCols(cols + (m_captionCol ? 1 : 0));
    m_columns.resize(size_t(std::max(0, cols)));
    // A column without a type gets type 8. That includes an older column whose type was set to 0.
    for (Column &c : m_columns)
        if (c.varType == 0)
            c.varType = 8;
}

const GridCore::Column &GridCore::column(int col) const
{
    // Column 1 is entry 0 of the list. The caption column 0 has no settings and raises the error
    // like any column past the end.
    if (col < 1 || col > int(m_columns.size()))
        raiseError(vbErr::SubscriptOutOfRange);
    return m_columns[size_t(col - 1)];
}

GridCore::Column &GridCore::column(int col)
{
    if (col < 1 || col > int(m_columns.size()))
        raiseError(vbErr::SubscriptOutOfRange);
    return m_columns[size_t(col - 1)];
}

int32_t GridCore::VarType(int col) const
{
    return column(col).varType;
}

void GridCore::setVarType(int col, int32_t varType)
{
    column(col).varType = varType;
}

bool GridCore::NullAllowed(int col) const
{
    return column(col).nullAllowed;
}

void GridCore::setNullAllowed(int col, bool allowed)
{
    column(col).nullAllowed = allowed;
}

bool GridCore::ReadOnly(int col) const
{
    return column(col).readOnly;
}

void GridCore::setReadOnly(int col, bool readOnly)
{
    column(col).readOnly = readOnly;
}

std::shared_ptr<StdDataFormat> GridCore::DataFormat(int col) const
{
    return column(col).format;
}

void GridCore::setDataFormat(int col, std::shared_ptr<StdDataFormat> format)
{
    column(col).format = std::move(format);
}

bool GridCore::isBooleanCol(int col) const
{
    // The range is tested here instead of through column(), so an index outside the grid gives
    // false and raises nothing.
    return !m_reduced && col >= 1 && col <= int(m_columns.size()) &&
           m_columns[size_t(col - 1)].varType == vtBoolean;
}

QString GridCore::cellText(int col, const Variant &v) const
{
    if (m_reduced)
        return CStr(v);
    const Column &c = column(col);
    FieldValue value;
    // The value is first brought to the column's type, so the lookup and the display text work on
    // what the column would hold, not on what the caller passed.
    value.lngVarType = c.varType;
    value.fNullAllowed = true; // a cell shows what it is given; nullability is the editor's rule
    value.SetValue(v, false);
    StdDataFormat plain;
    if (c.format) {
        // An option list shows the caption of the choice whose value the cell holds, found as the
        // list's own lookup finds it (its literals may be of another number type than the column's).
        // A value that is no choice shows as itself: the list is no number format to write it by.
        const OptionChoices::OptionList list =
            OptionChoices::ParseOptionList(c.format->Type(), c.format->Format(), c.format->TrueValue());
        if (list.isList) {
            const Variant &held = value.varValue;
            if (held.isEmpty() || held.isNull()) {
                // Empty and Null are choices only where the list names them so (the loose lookup
                // would take Empty for the choice of value 0).
                for (size_t i = 0; i < list.values.size(); ++i)
                    if (held.isEmpty() ? list.values[i].isEmpty() : list.values[i].isNull())
                        return CStr(list.captions[i]);
            } else {
                SafeArray values(vbVariant, 0, int32_t(list.values.size()) - 1);
                for (size_t i = 0; i < list.values.size(); ++i)
                    values.set(int32_t(i), list.values[i]);
                int32_t i = basPimGrid::OptionsLookup(held, Variant(values));
                // A literal may match the value as given but not after its conversion to the
                // column's type, so the original gets a second try.
                if (i < 0)
                    i = basPimGrid::OptionsLookup(v, Variant(values));
                if (i >= 0)
                    return CStr(list.captions[size_t(i)]);
            }
            // The plain format stands in here because the column's own format describes a list,
            // not a way to write a number.
            return DisplayText(held, c.varType, &plain, QString(), [] { return true; });
        }
    }
    return DisplayText(value.varValue, c.varType, c.format ? c.format.get() : &plain, QString(),
                       [] { return true; });
}

Variant GridCore::cellValue(int col, const QString &text) const
{
    // A reduced grid has no column types, so what is read back is the text itself.
    if (m_reduced)
        return text;
    const Column &c = column(col);
    if (c.format) {
        const OptionChoices::OptionList list =
            OptionChoices::ParseOptionList(c.format->Type(), c.format->Format(), c.format->TrueValue());
        if (list.isList) {
            // The reverse of the caption lookup in cellText. The comparison is exact and the first
            // match wins, so of two choices with the same caption the first one's value is read
            // back.
            for (size_t i = 0; i < list.captions.size(); ++i)
                if (CStr(list.captions[i]) == text) {
                    // The choice's literal in the column's own type.
                    FieldValue value;
                    value.lngVarType = c.varType;
                    // A choice may itself stand for Null, so the column's own rule on Null is not
                    // applied to it.
                    value.fNullAllowed = true;
                    value.SetValue(list.values[i], false);
                    return value.varValue;
                }
        }
    }
    // Text that is no caption is parsed as an ordinary value, this time under the column's rule on
    // Null.
    FieldValue value;
    value.lngVarType = c.varType;
    value.fNullAllowed = c.nullAllowed;
    value.SetValue(c.nullAllowed ? Variant::null() : Variant(), false);
    StdDataFormat plain;
    return value.ParseText(text, c.format ? c.format.get() : &plain);
}

Variant GridCore::nextCheckValue(const Variant &current, bool nullAllowed)
{
    // With Null allowed a cell goes False, True, Null, False; without it, False, True, False.
    // Whatever is not a Boolean, Null included, starts the round again at False.
    if (current.vt() != vbBoolean)
        return false;
    if (!current.boolValue())
        return true;
    return nullAllowed ? Variant::null() : Variant(false);
}

Variant GridCore::Value(int row, int col) const
{
    if (row < 0 && col < 0) {
        // -1 starts at the first data row or column; -2 starts at rowOffset() or colOffset(), the
        // same start the width and height arrays use. Each direction is chosen on its own.
        const int firstRow = row == -2 ? rowOffset() : 1;
        const int firstCol = col == -2 ? colOffset() : 1;
        const int lastRow = Rows();
        const int lastCol = Cols();
        // An empty range raises an error instead of giving an empty array; setRows and
        // WriteProperties both catch it.
        if (lastRow < firstRow)
            raiseError(vbErr::SubscriptOutOfRange);
        SafeArray rows(vbVariant, firstRow, lastRow);
        for (int r = firstRow; r <= lastRow; ++r) {
            // With no columns the bounds become 1 to 0, an empty row. The maximum keeps the upper
            // bound from falling further when Cols() is -1.
            SafeArray cells(vbVariant, firstCol, std::max(lastCol, firstCol - 1));
            // The indexes are no longer negative here, so each call takes the single-cell path
            // below, with captions read as text.
            for (int c = firstCol; c <= lastCol; ++c)
                cells.set(c, Value(r, c));
            rows.set(r, Variant(cells));
        }
        return Variant(rows);
    }
    // Captions come back as plain text whatever the column's type, and before any column setting
    // is looked up.
    if (row == 0 || col == 0)
        return m_surface.text(gridRow(row), gridCol(col));
    if (isBooleanCol(col)) {
        switch (m_surface.check(gridRow(row), gridCol(col))) {
        case GridSurface::Ticked:
            return true;
        case GridSurface::Empty:
            return false;
        default:
            // A grey picture is Null only where the column allows it. Elsewhere it reads as False,
            // so when setRows writes the cells again such a cell loses its grey and becomes empty.
            return NullAllowed(col) ? Variant::null() : Variant(false);
        }
    }
    return cellValue(col, m_surface.text(gridRow(row), gridCol(col)));
}

void GridCore::letCell(int row, int col, const Variant &v)
{
    // Set before the write, so it is also set when the cell then refuses the value.
    valueChanged = true;
    if (row == 0 || col == 0) {
        // Null is swapped for Empty before CStr, so writing Null blanks a caption.
        m_surface.setText(gridRow(row), gridCol(col), CStr(v.isNull() ? Variant() : v));
        return;
    }
    if (isBooleanCol(col)) {
        goPast("a cell the grid lacks keeps no picture; the caller's array write goes on with the rest", [&] {
            // Only real Booleans tick or clear the cell; a number 1 gives grey, just as Null does.
            m_surface.setCheck(gridRow(row), gridCol(col),
                               v.vt() != vbBoolean ? GridSurface::Grey
                               : v.boolValue()     ? GridSurface::Ticked
                                                   : GridSurface::Empty);
        });
        return;
    }
    m_surface.setText(gridRow(row), gridCol(col), cellText(col, v));
}

void GridCore::letArray(const SafeArray &rows)
{
    if (rows.dims() != 1)
        raiseError(vbErr::TypeMismatch);
    // The grid grows to fit the array but does not shrink: with 2 data rows, an array ending at 5
    // makes 5 rows, and one ending at 1 leaves row 2 as it was.
    if (rows.ubound() > Rows())
        setRows(rows.ubound());
    for (int32_t i = rows.lbound(); i <= rows.ubound(); ++i) {
        // The row is held in a local because cells below refers to the array inside it for the
        // whole inner loop.
        const Variant line = rows.at(i);
        // Rows are checked as they come, so when a later one has the wrong shape the earlier ones
        // are already written.
        if (!line.isArray())
            raiseError(vbErr::TypeMismatch);
        const SafeArray &cells = line.arrayValue();
        if (cells.dims() != 1)
            raiseError(vbErr::TypeMismatch);
        // Rows may differ in length; the grid widens when a longer one turns up. A lower bound of
        // 0 writes captions, since letCell treats index 0 that way.
        if (cells.ubound() > Cols())
            setCols(cells.ubound());
        for (int32_t j = cells.lbound(); j <= cells.ubound(); ++j)
            letCell(i, j, cells.at(j));
    }
}

void GridCore::letValue(int row, int col, const Variant &v)
{
    // An array brings its own indexes, so row and col are ignored.
    if (v.isArray()) {
        letArray(v.arrayValue());
        return;
    }
    letCell(row, col, v);
}

QString GridCore::Text(int row, int col) const
{
    return m_surface.text(gridRow(row), gridCol(col));
}

void GridCore::setText(int row, int col, const QString &text)
{
    // The text goes in as it is: no format is applied, no check picture is set and valueChanged
    // stays as it was.
    m_surface.setText(gridRow(row), gridCol(col), text);
}

Variant GridCore::ColWidths() const
{
    // The array carries the grid's own column numbers as bounds, so setColWidths can put each
    // width back by its index alone.
    SafeArray widths(vbVariant, colOffset(), Cols());
    for (int c = colOffset(); c <= Cols(); ++c)
        widths.set(c, m_surface.colWidth(gridCol(c)));
    return Variant(widths);
}

void GridCore::setColWidths(const Variant &widths)
{
    // Anything but a one-dimensional array is passed over without an error.
    if (!widths.isArray() || widths.arrayValue().dims() != 1)
        return;
    const SafeArray &a = widths.arrayValue();
    goPast("a width the grid refuses ends the walk; the widths before it stand", [&] {
        for (int32_t c = a.lbound(); c <= a.ubound(); ++c)
            m_surface.setColWidth(gridCol(c), CDbl(a.at(c)));
    });
}

Variant GridCore::RowWidths() const
{
    // Built like ColWidths, with row numbers as bounds for setRowWidths.
    SafeArray heights(vbVariant, rowOffset(), Rows());
    for (int r = rowOffset(); r <= Rows(); ++r)
        heights.set(r, m_surface.rowHeight(gridRow(r)));
    return Variant(heights);
}

void GridCore::setRowWidths(const Variant &heights)
{
    if (!heights.isArray() || heights.arrayValue().dims() != 1)
        return;
    const SafeArray &a = heights.arrayValue();
    goPast("a height the grid refuses ends the walk; the heights before it stand", [&] {
        for (int32_t r = a.lbound(); r <= a.ubound(); ++r)
            m_surface.setRowHeight(gridRow(r), CDbl(a.at(r)));
    });
}

GridCore::Look GridCore::defaultLook(const QString &ambientFont)
{
    Look look;
    // The cast keeps all 32 bits in a signed number, so this colour reads as -2147483643 and the
    // next one as -2147483640.
    look.BackColor = int32_t(0x80000005);
    look.ForeColor = int32_t(0x80000008);
    look.Enabled = true;
    look.Font = ambientFont;
    look.BorderStyle = int32_t(1);
    return look;
}

void GridCore::WriteProperties(PropertyBag &bag, const Look &look, const Look &defaults) const
{
    // A property the bag cannot take stays at its default; the others are saved all the same.
    static constexpr char kUnsaved[] = "a property the bag cannot take stays at its default";
    Convert &convert = Convert::instance();
    // The read is passed as a function so that it runs inside the guard. If reading or converting
    // fails, v stays Null, which is also the default given to the bag.
    const auto saved = [&](const std::function<Variant()> &read) {
        Variant v = Variant::null();
        goPast("a grid with no data rows has no Value array; the bag then keeps none",
               [&] { v = convert.varAbytSavCvar(read()); });
        return v;
    };
    goPast(kUnsaved,
           [&] { bag.WriteProperty(QStringLiteral("BackColor"), look.BackColor, defaults.BackColor); });
    goPast(kUnsaved,
           [&] { bag.WriteProperty(QStringLiteral("ForeColor"), look.ForeColor, defaults.ForeColor); });
    goPast(kUnsaved, [&] { bag.WriteProperty(QStringLiteral("Enabled"), look.Enabled, defaults.Enabled); });
    goPast(kUnsaved, [&] { bag.WriteProperty(QStringLiteral("Font"), look.Font, defaults.Font); });
    goPast(kUnsaved,
           [&] { bag.WriteProperty(QStringLiteral("BorderStyle"), look.BorderStyle, defaults.BorderStyle); });
    goPast(kUnsaved, [&] {
        bag.WriteProperty(QStringLiteral("ColWidths"), saved([&] { return ColWidths(); }), Variant::null());
    });
    goPast(kUnsaved, [&] {
        bag.WriteProperty(QStringLiteral("RowWidths"), saved([&] { return RowWidths(); }), Variant::null());
    });
    goPast(kUnsaved, [&] {
        // Column types and formats are not written, so these values are shown by whatever settings
        // the columns have when the bag is read.
        bag.WriteProperty(QStringLiteral("Value"), saved([&] { return Value(-2, -2); }), Variant::null());
    });
    // These four defaults must match those in ReadProperties and the grid the constructor makes: 3
    // surface rows less the caption are 2 data rows.
    goPast(kUnsaved, [&] { bag.WriteProperty(QStringLiteral("Rows"), int32_t(Rows()), int32_t(2)); });
    goPast(kUnsaved, [&] { bag.WriteProperty(QStringLiteral("Cols"), int32_t(Cols()), int32_t(1)); });
    goPast(kUnsaved, [&] { bag.WriteProperty(QStringLiteral("CaptionRow"), m_captionRow, true); });
    goPast(kUnsaved, [&] { bag.WriteProperty(QStringLiteral("CaptionCol"), m_captionCol, false); });
}

void GridCore::ReadProperties(const PropertyBag &bag,
                              const std::function<void(const QString &, const Variant &)> &applyLook)
{
    static constexpr char kUnread[] =
        "a stored value the grid refuses leaves its default; the rest of the bag is read";
    for (const char *key : {"BackColor", "ForeColor", "Enabled", "Font", "BorderStyle"}) {
        const QString name = QString::fromLatin1(key);
        // No default is supplied for a look: a name the bag lacks is not applied, and the look in
        // force stays.
        if (bag.contains(name))
            goPast("a stored look the grid refuses leaves its default look; the rest of the bag is read",
                   [&] { applyLook(name, bag.ReadProperty(name)); });
    }
    // Captions come before the counts, because setRows and setCols add them: 2 rows with a caption
    // need 3 surface rows. Turning the caption on afterwards would take one of the 2 data rows.
    goPast(kUnread, [&] { setCaptionRow(CBool(bag.ReadProperty(QStringLiteral("CaptionRow"), true))); });
    goPast(kUnread, [&] { setCaptionCol(CBool(bag.ReadProperty(QStringLiteral("CaptionCol"), false))); });
    goPast(kUnread, [&] { setRows(CLng(bag.ReadProperty(QStringLiteral("Rows"), int32_t(2)))); });
    goPast(kUnread, [&] { setCols(CLng(bag.ReadProperty(QStringLiteral("Cols"), int32_t(1)))); });
    Convert &convert = Convert::instance();
    const auto restore = [&](const char *key, const std::function<void(const Variant &)> &assign) {
        const QString name = QString::fromLatin1(key);
        if (!bag.contains(name))
            return;
        goPast("a stored array that no longer fits the grid's shape leaves the cells as they are", [&] {
            const Variant stored = bag.ReadProperty(name);
            // A stored Null means there was no array when the bag was written, so there is nothing
            // to assign.
            if (!stored.isNull())
                assign(convert.varCabytSav(stored));
        });
    };
    restore("ColWidths", [&](const Variant &v) { setColWidths(v); });
    restore("RowWidths", [&](const Variant &v) { setRowWidths(v); });
    // The cells come last, once rows and columns exist to take them; an array larger than the
    // restored shape still makes letArray grow the grid.
    restore("Value", [&](const Variant &v) { letValue(-1, -1, v); });
}
