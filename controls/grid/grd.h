#pragma once
// The typed grid: an editable grid of values on a FlexGrid, with an optional caption row and caption
// column, a value type, format, nullability and lock per column, check-box cells for Boolean columns
// and the library's text field `txt` as its in-place cell editor. It has no data binding: owners put
// values in with `letValue` and read them with `Value`, addressing cells by logical row and column
// (data rows and columns from 1, captions at 0; see GridCore.h).
//
// The table designer, the pickers and the Schema.ini editor place it as it is; the property pages use
// the reduced grid (`grd(parent, grd::Reduced)`): a plain text editor, every data cell's value its
// text, only `Change`, key handling on key release, and no move into the caption row or column.

#include "GridCore.h"

#include <QElapsedTimer>
#include <QPixmap>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class FlexGrid;
class QLineEdit;
class StdDataFormat;
class txt;

class grd : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int BackColor READ BackColor WRITE setBackColor)
    Q_PROPERTY(int ForeColor READ ForeColor WRITE setForeColor)
    Q_PROPERTY(bool Enabled READ Enabled WRITE setGridEnabled)
    Q_PROPERTY(int BorderStyle READ BorderStyle WRITE setBorderStyle)
    Q_PROPERTY(int Rows READ Rows WRITE setRows)
    Q_PROPERTY(int Cols READ Cols WRITE setCols)
    Q_PROPERTY(bool CaptionRow READ CaptionRow WRITE setCaptionRow)
    Q_PROPERTY(bool CaptionCol READ CaptionCol WRITE setCaptionCol)
    Q_PROPERTY(int col READ col WRITE setCol)
    Q_PROPERTY(int Row READ Row WRITE setRow)

public:
    enum Kind { Full, Reduced };
    explicit grd(QWidget *parent = nullptr, Kind kind = Full);
    ~grd() override;

    // ---- look, forwarded to the grid ----
    int32_t BackColor() const { return m_backColor; }
    void setBackColor(int32_t color);
    int32_t ForeColor() const { return m_foreColor; }
    void setForeColor(int32_t color);
    bool Enabled() const;
    void setGridEnabled(bool enabled);
    QFont Font() const;
    void setGridFont(const QFont &font);
    // 0 none, 1 fixed single.
    int32_t BorderStyle() const { return m_borderStyle; }
    void setBorderStyle(int32_t style);
    Q_INVOKABLE void Refresh();

    // ---- values ----
    Q_INVOKABLE Variant Value(int row = -1, int col = -1) const;
    Q_INVOKABLE void letValue(int row, int col, const Variant &v);
    Q_INVOKABLE QString Text(int row, int col) const;
    Q_INVOKABLE void setText(int row, int col, const QString &text);
    int Rows() const { return m_core.Rows(); }
    // Closes the cell editor (committing its text) first.
    void setRows(int rows);
    int Cols() const { return m_core.Cols(); }
    void setCols(int cols);
    bool CaptionRow() const { return m_core.CaptionRow(); }
    void setCaptionRow(bool on);
    bool CaptionCol() const { return m_core.CaptionCol(); }
    void setCaptionCol(bool on);
    // The current logical column and row.
    int col() const;
    void setCol(int col);
    int Row() const;
    void setRow(int row);
    Q_INVOKABLE Variant ColWidths() const { return m_core.ColWidths(); }
    Q_INVOKABLE void setColWidths(const Variant &widths) { m_core.setColWidths(widths); }
    Q_INVOKABLE Variant RowWidths() const { return m_core.RowWidths(); }
    Q_INVOKABLE void setRowWidths(const Variant &heights) { m_core.setRowWidths(heights); }

    // ---- rows ----
    Q_INVOKABLE void DeleteRow();
    Q_INVOKABLE void AppendRow();
    Q_INVOKABLE void InsertRow();

    // ---- per-column settings ----
    std::shared_ptr<StdDataFormat> DataFormat(int col) const { return m_core.DataFormat(col); }
    void setDataFormat(int col, std::shared_ptr<StdDataFormat> format);
    Q_INVOKABLE int VarType(int col) const { return m_core.VarType(col); }
    Q_INVOKABLE void setVarType(int col, int varType) { m_core.setVarType(col, varType); }
    Q_INVOKABLE bool NullAllowed(int col) const { return m_core.NullAllowed(col); }
    Q_INVOKABLE void setNullAllowed(int col, bool allowed) { m_core.setNullAllowed(col, allowed); }
    Q_INVOKABLE bool ReadOnly(int col) const { return m_core.ReadOnly(col); }
    Q_INVOKABLE void setReadOnly(int col, bool readOnly) { m_core.setReadOnly(col, readOnly); }
    Q_INVOKABLE int ColAlignment(int col) const;
    Q_INVOKABLE void setColAlignment(int col, int alignment);
    Q_INVOKABLE void SetMergingColumns(int lngColumnCount);
    // The owner's word on a cell's text as the person leaves it: empty takes it, any other text refuses
    // the entry with that message, as a text that does not read is refused.
    void setCellCheck(std::function<QString(int col, const QString &text)> check)
    {
        m_cellCheck = std::move(check);
    }
    Q_INVOKABLE void Clear();

    // ---- property bag ----
    void InitProperties();
    void ReadProperties(const PropertyBag &bag);
    void WriteProperties(PropertyBag &bag) const;

    // ---- for owners and tests ----
    FlexGrid *flexGrid() const { return MSFlexGrid1; }
    // The cell editor (the full grid's `txt`, the reduced grid's line edit).
    txt *cellEditor() const { return txtEdi; }
    QLineEdit *plainEditor() const { return m_plainEditor; }
    bool editorOpen() const { return m_editOpen; }
    GridCore &core() { return m_core; }

signals:
    // The user changed a cell's value.
    void Change();
    // Before the editor opens on a cell or a check cell is armed; fCancel true keeps it closed.
    void BeforeCellEditorEnter(bool &fCancel);
    // A row was appended or inserted.
    void AfterAddNew();

protected:
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    class Surface;
    friend class Surface;

    void ShowEditor();
    void CloseEditor();
    template<typename F> void writeCell(int row, int col, F &&write);
    void editorKeyDown(int keyCode, int shift, bool &consumed);
    void moveBy(int rows, int cols);
    // Steps an armed check cell; false when no check cell is armed.
    bool gridClick();
    void editorTextChanged();
    void focusChanged(QWidget *old, QWidget *now);
    // Whether the open editor refuses its entry (it tells the person, once for the attempt to leave);
    // the focus is then back in the editor.
    bool editorRefuses();
    // The grid's current cell back on the cell being edited, without that counting as entering it.
    void keepEditedCell();
    // Esc: the edited cell and the editor show what the cell held when the editor opened.
    void restoreEditedCell();
    void applyDesignSelection();
    QString editorText() const;
    QPixmap checkPicture(GridSurface::Check check) const;
    GridSurface::Check checkOf(const QPixmap &picture) const;

    Kind m_kind;
    FlexGrid *MSFlexGrid1 = nullptr;
    std::function<QString(int, const QString &)> m_cellCheck;
    txt *txtEdi = nullptr;
    QLineEdit *m_plainEditor = nullptr;
    // Declared before the surface and the core: making the core sets the grid's size through the
    // surface, which reads these.
    std::array<QPixmap, 3> ImlCheck;
    // The open editor's cell and the grid's first visible row and column when it opened.
    bool m_editOpen = false;
    int m_editCol = 0;
    int m_editRow = 0;
    int m_editLeftCol = 0;
    int m_editTopRow = 0;
    bool m_editBoolean = false;
    // The editor's text as it opened on the cell, and the cell's own text then.
    QString m_editStartText;
    QString m_editCellText;
    bool m_commitBusy = false;
    bool m_checkArmed = false;
    // The last click that stepped a check cell (time and grid cell), and the time until which a click is
    // the release of a double-click's second press.
    struct CheckClick
    {
        qint64 at = -1000000;
        int row = -1;
        int col = -1;
    };
    QElapsedTimer m_clock;
    CheckClick m_lastCheckClick;
    qint64 m_skipClickUntil = 0;
    // Set while a cell's picture is read or written through a temporary move of the current cell.
    bool m_temporaryMove = false;
    bool m_editorTextBusy = false;
    // The reduced grid's editor text was changed since it opened.
    bool m_plainEdited = false;
    std::unique_ptr<Surface> m_surface;
    GridCore m_core;

    int32_t m_backColor;
    int32_t m_foreColor;
    int32_t m_borderStyle = 1;
};
