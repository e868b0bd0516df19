#include "grd.h"

#include "ComError.h"
#include "Conversions.h"
#include "FlexGrid.h"
#include "KeyCodes.h"
#include "OleColor.h"
#include "Screen.h"
#include "StdDataFormat.h"
#include "UserControl.h"
#include "txt.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

#include <utility>

namespace {

// Scrolls the grid down until its current row shows whole, as far as the grid scrolls.
void scrollToCurrentRow(FlexGrid &g)
{
    const int row = g.Row();
    while (row >= g.FixedRows() && row < g.Rows() && !g.RowIsVisible(row) && g.TopRow() < row) {
        const int top = g.TopRow();
        g.setTopRow(top + 1);
        if (g.TopRow() == top)
            break;
    }
}

// The three check pictures: a ticked box, an empty box and a grey (Null) box.
QPixmap drawCheck(GridSurface::Check check)
{
    QPixmap picture(13, 13);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(64, 64, 64));
    p.setBrush(check == GridSurface::Grey ? QColor(192, 192, 192) : QColor(Qt::white));
    p.drawRect(0, 0, 12, 12);
    if (check == GridSurface::Ticked) {
        QPen pen(Qt::black);
        pen.setWidth(2);
        p.setPen(pen);
        p.drawLine(3, 6, 5, 9);
        p.drawLine(5, 9, 10, 3);
    }
    return picture;
}

void gridCellError()
{
    raiseError(381, QStringLiteral("Subscript out of range"));
}

} // namespace

// The FlexGrid as the typed grid's surface. Pictures belong to the current cell, so reading or writing
// one moves the current cell there and back, which the grid's enter-cell handling must not take for a
// user's move.
class grd::Surface : public GridSurface
{
public:
    explicit Surface(grd &owner)
        : m_owner(owner)
    {
    }
    FlexGrid &grid() const { return *m_owner.MSFlexGrid1; }
    int rows() const override { return grid().Rows(); }
    void setRows(int rows) override
    {
        if (rows < 0)
            raiseError(vbErr::InvalidPropertyValue);
        grid().setRows(rows);
        keepCurrentCellInside();
    }
    int cols() const override { return grid().Cols(); }
    void setCols(int cols) override
    {
        if (cols < 0)
            raiseError(vbErr::InvalidPropertyValue);
        grid().setCols(cols);
        keepCurrentCellInside();
    }
    // The grid keeps its current cell behind the fixed ones even when no other is left; the typed grid
    // moves it onto the last cell there is.
    void keepCurrentCellInside()
    {
        FlexGrid &g = grid();
        const bool wasMoving = m_owner.m_temporaryMove;
        m_owner.m_temporaryMove = true;
        if (g.Cols() > 0 && g.Col() >= g.Cols())
            g.setCol(g.Cols() - 1);
        if (g.Rows() > 0 && g.Row() >= g.Rows())
            g.setRow(g.Rows() - 1);
        m_owner.m_temporaryMove = wasMoving;
    }
    // The first scrolling row and column follow the fixed ones down as well as up, so a caption
    // taken away does not leave the first data row or column out of view.
    void setFixedRows(int n) override
    {
        grid().setFixedRows(n);
        if (grid().TopRow() > n && n < grid().Rows())
            grid().setTopRow(n);
    }
    void setFixedCols(int n) override
    {
        grid().setFixedCols(n);
        if (grid().LeftCol() > n && n < grid().Cols())
            grid().setLeftCol(n);
    }
    void checkCell(int row, int col) const
    {
        if (row < 0 || col < 0 || row >= rows() || col >= cols())
            gridCellError();
    }
    QString text(int row, int col) const override
    {
        checkCell(row, col);
        return grid().TextMatrix(row, col);
    }
    void setText(int row, int col, const QString &text) override
    {
        checkCell(row, col);
        grid().setTextMatrix(row, col, text);
    }
    template<typename F> auto atCell(int row, int col, F &&step) const
    {
        checkCell(row, col);
        FlexGrid &g = grid();
        const int savedRow = g.Row();
        const int savedCol = g.Col();
        const bool wasMoving = m_owner.m_temporaryMove;
        m_owner.m_temporaryMove = true;
        struct Restore
        {
            FlexGrid &g;
            int row, col;
            bool &flag;
            bool was;
            ~Restore()
            {
                g.setRow(row);
                g.setCol(col);
                flag = was;
            }
        } restore{g, savedRow, savedCol, m_owner.m_temporaryMove, wasMoving};
        g.setRow(row);
        g.setCol(col);
        return step(g);
    }
    Check check(int row, int col) const override
    {
        return atCell(row, col, [&](FlexGrid &g) { return m_owner.checkOf(g.CellPicture()); });
    }
    void setCheck(int row, int col, Check picture) override
    {
        atCell(row, col, [&](FlexGrid &g) {
            g.setCellPictureAlignment(flexAlignCenterCenter);
            g.setCellPicture(m_owner.checkPicture(picture));
        });
    }
    double colWidth(int col) const override
    {
        if (col < 0 || col >= cols())
            gridCellError();
        return grid().ColWidth(col);
    }
    void setColWidth(int col, double twips) override
    {
        if (col < 0 || col >= cols())
            gridCellError();
        grid().setColWidth(col, twips);
    }
    double rowHeight(int row) const override
    {
        if (row < 0 || row >= rows())
            gridCellError();
        return grid().RowHeight(row);
    }
    void setRowHeight(int row, double twips) override
    {
        if (row < 0 || row >= rows())
            gridCellError();
        grid().setRowHeight(row, twips);
    }

private:
    grd &m_owner;
};

grd::grd(QWidget *parent, Kind kind)
    : QWidget(parent)
    , m_kind(kind)
    , MSFlexGrid1(new FlexGrid(this))
    , m_surface(std::make_unique<Surface>(*this))
    , m_core(*m_surface, kind == Reduced)
    , m_backColor(vbWindowBackground)
    , m_foreColor(vbWindowText)
{
    m_clock.start();
    MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
    for (int i = 0; i < 3; ++i)
        ImlCheck[size_t(i)] = drawCheck(GridSurface::Check(i + 1));
    if (m_kind == Full) {
        txtEdi = new txt(this);
        txtEdi->setObjectName(QStringLiteral("txtEdi"));
        txtEdi->setLabelWidth(0);
        txtEdi->setBorderStyle(0);
        txtEdi->setAppearance(0);
        txtEdi->setStandardSize(false);
        txtEdi->setEscapeRestores(true);
        // The editor keeps a number past what its type holds, for an owner to refuse: the grid is the
        // owner of its cells, and a cell of a number type holds no such number.
        txtEdi->setValueCheck([this](const Variant &v) {
            const int logicalCol = m_core.logicalCol(m_editCol);
            if (logicalCol < 1 || logicalCol > Cols())
                return QString();
            return txt::OutOfRange(v, m_core.VarType(logicalCol));
        });
        txtEdi->setTextCheck([this](const QString &text) {
            const int logicalCol = m_core.logicalCol(m_editCol);
            if (!m_cellCheck || logicalCol < 1 || logicalCol > Cols())
                return QString();
            return m_cellCheck(logicalCol, text);
        });
        txtEdi->hide();
        connect(txtEdi, &txt::InputChange, this, &grd::editorTextChanged);
        connect(txtEdi, &txt::KeyDown, this, [this](int16_t &keyCode, int16_t &shift) {
            bool consumed = false;
            editorKeyDown(keyCode, shift, consumed);
            if (consumed)
                keyCode = 0;
        });
        connect(txtEdi, &txt::KeyPress, this, [this](int16_t &) {
            if (m_editOpen)
                emit Change();
        });
    } else {
        m_plainEditor = new QLineEdit(this);
        m_plainEditor->setObjectName(QStringLiteral("txtEdi"));
        m_plainEditor->setFrame(false);
        m_plainEditor->hide();
        m_plainEditor->installEventFilter(this);
        connect(m_plainEditor, &QLineEdit::textEdited, this, &grd::editorTextChanged);
    }
    connect(MSFlexGrid1, &FlexGrid::EnterCell, this, [this] {
        if (!m_temporaryMove && Row() > 0)
            ShowEditor();
    });
    connect(MSFlexGrid1, &FlexGrid::GotFocus, this, [this] {
        if (!m_temporaryMove && Row() > 0)
            ShowEditor();
    });
    connect(MSFlexGrid1, &FlexGrid::Scroll, this, [this] { ShowEditor(); });
    // A double-click steps a check cell once, as a click does: its first click steps it, and the second
    // press and its release are part of the same gesture. Where the first click did not reach the cell
    // (the double-click is all the grid heard), the double-click steps it itself.
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] {
        // The grid takes the focus back from the editor that its focus opened, as its press goes on: a
        // click leaves the editor open on the cell clicked.
        if (!m_editOpen && !m_temporaryMove && Row() > 0)
            goPast("an editor that cannot open leaves the cell to be clicked again; the grid is as it was",
                   [&] { ShowEditor(); });
        const qint64 now = m_clock.elapsed();
        if (now < m_skipClickUntil) {
            m_skipClickUntil = 0;
            return;
        }
        if (gridClick())
            m_lastCheckClick = {now, MSFlexGrid1->Row(), MSFlexGrid1->Col()};
    });
    connect(MSFlexGrid1, &FlexGrid::DblClick, this, [this] {
        const qint64 now = m_clock.elapsed();
        const int interval = QApplication::doubleClickInterval();
        const bool stepped = now - m_lastCheckClick.at <= interval &&
                             m_lastCheckClick.row == MSFlexGrid1->Row() &&
                             m_lastCheckClick.col == MSFlexGrid1->Col();
        if (!stepped)
            gridClick();
        m_lastCheckClick = {};
        m_skipClickUntil = now + interval;
    });
    // Space steps an armed check cell as a click does: the keyboard's way to tick a box.
    connect(MSFlexGrid1, &FlexGrid::KeyDown, this, [this](int &keyCode, int shift) {
        if (keyCode == vk::Space && shift == 0 && m_checkArmed) {
            gridClick();
            keyCode = 0;
        }
    });
    // Tab on a check cell goes on to the next cell as it does from a text cell's editor, instead of leaving
    // the grid: the cells right of a check box are reached with the keys too.
    if (m_kind == Full)
        MSFlexGrid1->installEventFilter(this);
    connect(MSFlexGrid1, &FlexGrid::SelChange, this, &grd::applyDesignSelection);
    connect(qApp, &QApplication::focusChanged, this, &grd::focusChanged);
}

grd::~grd()
{
    disconnect(qApp, nullptr, this, nullptr);
}

QPixmap grd::checkPicture(GridSurface::Check check) const
{
    if (check == GridSurface::None)
        return {};
    return ImlCheck[size_t(check) - 1];
}

GridSurface::Check grd::checkOf(const QPixmap &picture) const
{
    if (picture.isNull())
        return GridSurface::None;
    for (int i = 0; i < 3; ++i)
        if (picture.cacheKey() == ImlCheck[size_t(i)].cacheKey())
            return GridSurface::Check(i + 1);
    return GridSurface::None;
}

// ---- look ----

void grd::setBackColor(int32_t color)
{
    m_backColor = color;
    MSFlexGrid1->setBackColor(colorFromOle(color));
}

void grd::setForeColor(int32_t color)
{
    m_foreColor = color;
    MSFlexGrid1->setForeColor(colorFromOle(color));
}

bool grd::Enabled() const
{
    return MSFlexGrid1->isEnabled();
}

void grd::setGridEnabled(bool enabled)
{
    MSFlexGrid1->setEnabled(enabled);
}

QFont grd::Font() const
{
    return MSFlexGrid1->font();
}

void grd::setGridFont(const QFont &font)
{
    MSFlexGrid1->setFont(font);
}

void grd::setBorderStyle(int32_t style)
{
    if (style != 0 && style != 1)
        raiseError(vbErr::InvalidPropertyValue);
    m_borderStyle = style;
    MSFlexGrid1->setFrameShape(style == 1 ? QFrame::StyledPanel : QFrame::NoFrame);
}

void grd::Refresh()
{
    MSFlexGrid1->viewport()->update();
}

void grd::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    MSFlexGrid1->setGeometry(0, 0, width(), height());
}

// ---- values ----

Variant grd::Value(int row, int col) const
{
    return m_core.Value(row, col);
}

// An owner writing into the cell the editor is open on: the editor closes first and opens again on the
// new value, so that closing it later does not put its older text back.
template<typename F> void grd::writeCell(int row, int col, F &&write)
{
    const bool onEditor = m_editOpen && !m_checkArmed && !m_commitBusy && row >= 0 && col >= 0 &&
                          m_core.gridRow(row) == m_editRow && m_core.gridCol(col) == m_editCol;
    if (onEditor)
        goPast("the editor's text is written inside CloseEditor; what may fail after it is a Change handler, "
               "and the cell is written all the same",
               [&] { CloseEditor(); });
    write();
    if (onEditor)
        goPast("an editor that cannot open on the written cell leaves the grid without one until the next "
               "cell move",
               [&] { ShowEditor(); });
}

void grd::letValue(int row, int col, const Variant &v)
{
    writeCell(row, col, [&] { m_core.letValue(row, col, v); });
}

QString grd::Text(int row, int col) const
{
    return m_core.Text(row, col);
}

void grd::setText(int row, int col, const QString &text)
{
    writeCell(row, col, [&] { m_core.setText(row, col, text); });
}

void grd::setRows(int rows)
{
    goPast("the editor's text is written inside CloseEditor; a Change handler's failure must not keep the "
           "row count",
           [&] { CloseEditor(); });
    m_core.setRows(rows);
}

void grd::setCols(int cols)
{
    m_core.setCols(cols);
}

void grd::setCaptionRow(bool on)
{
    m_core.setCaptionRow(on);
}

void grd::setCaptionCol(bool on)
{
    m_core.setCaptionCol(on);
}

int grd::col() const
{
    return m_core.logicalCol(MSFlexGrid1->Col());
}

void grd::setCol(int col)
{
    MSFlexGrid1->setCol(m_core.gridCol(col));
}

int grd::Row() const
{
    return m_core.logicalRow(MSFlexGrid1->Row());
}

void grd::setRow(int row)
{
    MSFlexGrid1->setRow(m_core.gridRow(row));
}

void grd::setDataFormat(int col, std::shared_ptr<StdDataFormat> format)
{
    m_core.setDataFormat(col, std::move(format));
}

int grd::ColAlignment(int col) const
{
    return MSFlexGrid1->ColAlignment(m_core.gridCol(col));
}

void grd::setColAlignment(int col, int alignment)
{
    MSFlexGrid1->setColAlignment(m_core.gridCol(col), alignment);
}

void grd::SetMergingColumns(int lngColumnCount)
{
    MSFlexGrid1->setMergeCells(2);
    for (int i = 0; i < MSFlexGrid1->Cols(); ++i)
        MSFlexGrid1->setMergeCol(i, i < lngColumnCount);
}

void grd::Clear()
{
    MSFlexGrid1->Clear();
}

// ---- rows ----

void grd::DeleteRow()
{
    const int gridRow = MSFlexGrid1->Row();
    if (gridRow < (CaptionRow() ? 1 : 0) || gridRow >= MSFlexGrid1->Rows())
        return;
    goPast("the editor's text is written inside CloseEditor; a Change handler's failure must not keep the "
           "row in place",
           [&] { CloseEditor(); });
    m_editOpen = false;
    MSFlexGrid1->RemoveItem(gridRow);
    ShowEditor();
}

void grd::AppendRow()
{
    goPast("the editor's text is written inside CloseEditor; a Change handler's failure must not stop the "
           "new row",
           [&] { CloseEditor(); });
    goPast("a row count the grid refuses leaves no new row to go to, and AfterAddNew still tells the host",
           [&] { setRows(Rows() + 1); });
    goPast("a hidden column or row cannot be made current; the new row is there all the same", [&] {
        setRow(Rows());
        setCol(1);
    });
    // A new row below the visible ones is scrolled into view (the grid's scroll opens the editor on
    // it), so that what is typed next goes into it.
    scrollToCurrentRow(*MSFlexGrid1);
    emit AfterAddNew();
}

void grd::InsertRow()
{
    if (Row() <= 0) {
        AppendRow();
        return;
    }
    goPast("the editor's text is written inside CloseEditor; a Change handler's failure must not stop the "
           "inserted row",
           [&] { CloseEditor(); });
    const int row = Row();
    goPast("a row the grid refuses to insert leaves the rows as they were, and the caller reads the failure "
           "in Err",
           [&] {
               MSFlexGrid1->AddItem(QString(), m_core.gridRow(row));
               // A new row's Boolean cells show their empty picture like the rest.
               for (int c = 1; c <= Cols(); ++c)
                   if (m_core.isBooleanCol(c))
                       m_core.letValue(row, c, m_core.NullAllowed(c) ? Variant::null() : Variant(false));
               m_temporaryMove = true;
               setRow(row);
               setCol(1);
               m_temporaryMove = false;
           });
    m_temporaryMove = false;
    emit AfterAddNew();
    ShowEditor();
}

// ---- the cell editor ----

QString grd::editorText() const
{
    if (txtEdi)
        return txtEdi->Text();
    return m_plainEditor ? m_plainEditor->text() : QString();
}

void grd::ShowEditor()
{
    if (m_commitBusy)
        return;
    FlexGrid &g = *MSFlexGrid1;
    const int gc = g.Col();
    const int gr = g.Row();
    if (gr < 0 || gr >= g.Rows() || gc < 0 || gc >= g.Cols() || !g.ColIsVisible(gc) || !g.RowIsVisible(gr)) {
        if (editorRefuses())
            return;
        goPast(
            "the editor's text is written inside CloseEditor; with no visible cell there is none to open on",
            [&] { CloseEditor(); });
        return;
    }
    if (m_editOpen && m_editCol == gc && m_editRow == gr && m_editLeftCol == g.LeftCol() &&
        m_editTopRow == g.TopRow())
        return;
    // An entry the editor refuses keeps the person in its cell: the grid's current cell goes back to it.
    if (m_editOpen && (m_editCol != gc || m_editRow != gr) && editorRefuses()) {
        keepEditedCell();
        return;
    }
    goPast("the editor's text is written inside CloseEditor; a Change handler's failure must not keep the "
           "next cell's editor closed",
           [&] { CloseEditor(); });
    bool fCancel = false;
    emit BeforeCellEditorEnter(fCancel);
    if (fCancel)
        return;
    m_editCol = gc;
    m_editRow = gr;
    m_editLeftCol = g.LeftCol();
    m_editTopRow = g.TopRow();
    const int logicalCol = m_core.logicalCol(gc);
    m_editBoolean = m_core.isBooleanCol(logicalCol);
    if (m_editBoolean && !m_core.ReadOnly(logicalCol)) {
        m_checkArmed = true;
        m_editOpen = true;
        return;
    }
    const int left = g.x() + twipsToPixelsX(g.CellLeft()) + 1;
    const int top = g.y() + twipsToPixelsY(g.CellTop()) - 1;
    const int width = twipsToPixelsX(g.CellWidth()) - 2;
    const int height = twipsToPixelsY(g.CellHeight());
    if (txtEdi) {
        txtEdi->setGeometry(left, top, std::max(width, 1), std::max(height, 1));
        goPast("a cleared editor that refuses a text type only keeps its former type until the column's is "
               "set below",
               [&] {
                   txtEdi->setVarType(8);
                   txtEdi->letValue(QString());
               });
        const bool known = logicalCol >= 1 && logicalCol <= Cols();
        goPast("a column the editor cannot take the type of is edited as text", [&] {
            if (!known)
                return;
            txtEdi->setVarType(m_core.VarType(logicalCol));
            txtEdi->setNullAllowed(m_core.NullAllowed(logicalCol));
            txtEdi->setLocked(m_core.ReadOnly(logicalCol));
            txtEdi->setDataFormat(m_core.DataFormat(logicalCol));
        });
        // The field builds its input when it is shown: with the column's format set first, an option
        // list becomes the list to choose from, any other format a text box that takes the text below.
        txtEdi->show();
        txtEdi->raise();
        const int alignment = g.ColAlignment(gc);
        txtEdi->setAlignment(alignment >= 3 && alignment <= 5 ? 2 : alignment >= 6 && alignment <= 8 ? 1 : 0);
        m_editorTextBusy = true;
        // The cell's text becomes the editor's starting value, shown in the column's format; a text
        // the type cannot read stays as it is for the user to correct.
        goPast(
            "a cell text the column's type cannot read stays in the editor as it is, for the user to correct",
            [&] {
                const QString text = g.TextMatrix(gr, gc);
                txtEdi->setText(text);
                txtEdi->setSelLength(32767);
                // An empty cell holds no value yet: a list where Null may stand offers no choice for it.
                txtEdi->letValue(!text.isEmpty()                           ? txtEdi->Value()
                                 : known && m_core.NullAllowed(logicalCol) ? Variant::null()
                                                                           : Variant());
            });
        m_editorTextBusy = false;
        m_editStartText = txtEdi->Text();
        m_editCellText = g.TextMatrix(gr, gc);
        txtEdi->setFocus();
    } else {
        m_plainEditor->setGeometry(left, top, std::max(width, 1), std::max(height, 1));
        m_editorTextBusy = true;
        m_plainEditor->setText(g.TextMatrix(gr, gc));
        m_plainEditor->selectAll();
        m_editorTextBusy = false;
        m_plainEditor->show();
        m_plainEditor->raise();
        m_plainEditor->setFocus();
    }
    m_editOpen = true;
}

void grd::CloseEditor()
{
    if (m_checkArmed) {
        m_checkArmed = false;
        m_editOpen = false;
        return;
    }
    if (!m_editOpen)
        return;
    m_commitBusy = true;
    FlexGrid &g = *MSFlexGrid1;
    const int savedRow = g.Row();
    const int savedCol = g.Col();
    m_temporaryMove = true;
    bool changed = false;
    // Change is raised with the edited cell current, so that its handler finds the cell it is about.
    goPast("a cell gone with a shrunk grid has nowhere to take the editor's text; the editor is hidden all "
           "the same",
           [&] {
               if (m_editRow < g.Rows() && m_editCol < g.Cols()) {
                   g.setRow(m_editRow);
                   g.setCol(m_editCol);
                   const QString text = editorText();
                   if (g.TextMatrix(m_editRow, m_editCol) != text) {
                       g.setTextMatrix(m_editRow, m_editCol, text);
                       m_core.valueChanged = true;
                       changed = true;
                   }
               }
           });
    if (txtEdi)
        txtEdi->hide();
    if (m_plainEditor)
        m_plainEditor->hide();
    m_editOpen = false;
    if (changed || std::exchange(m_plainEdited, false))
        emit Change();
    if (savedRow < g.Rows() && savedCol < g.Cols()) {
        g.setRow(savedRow);
        g.setCol(savedCol);
    }
    m_temporaryMove = false;
    m_commitBusy = false;
}

void grd::editorTextChanged()
{
    if (!m_editOpen || m_editorTextBusy || m_commitBusy)
        return;
    FlexGrid &g = *MSFlexGrid1;
    if (m_editRow < g.Rows() && m_editCol < g.Cols())
        g.setTextMatrix(m_editRow, m_editCol, editorText());
    m_core.valueChanged = true;
    // The reduced grid announces a change once, when the editor commits it.
    if (m_kind == Full)
        emit Change();
    else
        m_plainEdited = true;
}

void grd::moveBy(int rows, int cols)
{
    FlexGrid &g = *MSFlexGrid1;
    const int targetCol = g.Col() + cols;
    const int targetRow = g.Row() + rows;
    const int firstCol = m_kind == Reduced ? 1 : 0;
    if (cols != 0 && (targetCol >= g.Cols() || targetCol < firstCol))
        return;
    if (rows != 0 && (targetRow >= g.Rows() || targetRow <= 0))
        return;
    if (editorRefuses())
        return;
    g.setFocus();
    goPast(
        "the editor's text is written inside CloseEditor; a Change handler's failure must not stop the move",
        [&] { CloseEditor(); });
    if (cols != 0)
        g.setCol(targetCol);
    if (rows != 0)
        g.setRow(targetRow);
}

void grd::editorKeyDown(int keyCode, int shift, bool &consumed)
{
    const bool allSelected =
        txtEdi ? txtEdi->SelText() == txtEdi->Text() : m_plainEditor->selectedText() == m_plainEditor->text();
    const int before = MSFlexGrid1->Row() * 65536 + MSFlexGrid1->Col();
    switch (keyCode) {
    case vk::Tab:
        moveBy(0, (shift & 1) ? -1 : 1);
        break;
    case vk::Left:
        if (allSelected || m_kind == Reduced)
            moveBy(0, -1);
        else
            return;
        break;
    case vk::Right:
        if (allSelected || m_kind == Reduced)
            moveBy(0, 1);
        else
            return;
        break;
    case vk::Up:
        moveBy(-1, 0);
        break;
    case vk::Down:
        moveBy(1, 0);
        break;
    case vk::Escape:
        // Esc gives the cell back what it held when the editor opened on it.
        if (txtEdi && m_editOpen && !m_checkArmed && txtEdi->Text() != m_editStartText) {
            restoreEditedCell();
            consumed = true;
        }
        return;
    default:
        return;
    }
    consumed = before != MSFlexGrid1->Row() * 65536 + MSFlexGrid1->Col() || keyCode == vk::Tab;
}

bool grd::eventFilter(QObject *watched, QEvent *e)
{
    // The reduced grid moves on the key's release, as its pages expect.
    if (watched == m_plainEditor && (e->type() == QEvent::KeyRelease || e->type() == QEvent::KeyPress)) {
        auto *k = static_cast<QKeyEvent *>(e);
        const int code = vkFromKeyEvent(k);
        const bool moveKey =
            code == vk::Tab || code == vk::Left || code == vk::Right || code == vk::Up || code == vk::Down;
        if (!moveKey)
            return QWidget::eventFilter(watched, e);
        if (e->type() == QEvent::KeyRelease) {
            bool consumed = false;
            editorKeyDown(code, shiftFromModifiers(k->modifiers()), consumed);
        }
        return true;
    }
    if (watched == MSFlexGrid1 && e->type() == QEvent::KeyPress && m_checkArmed) {
        auto *k = static_cast<QKeyEvent *>(e);
        const bool back =
            k->key() == Qt::Key_Backtab || (k->key() == Qt::Key_Tab && (k->modifiers() & Qt::ShiftModifier));
        if ((back || k->key() == Qt::Key_Tab) &&
            !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            bool consumed = false;
            editorKeyDown(vk::Tab, back ? vbShiftMask : 0, consumed);
            return true;
        }
    }
    if (watched == m_plainEditor && e->type() == QEvent::ShortcutOverride)
        return false;
    return QWidget::eventFilter(watched, e);
}

bool grd::gridClick()
{
    if (!m_checkArmed)
        return false;
    const int row = Row();
    const int c = col();
    goPast("a check value the cell refuses leaves the box as it was, which the user sees at once", [&] {
        const Variant next = GridCore::nextCheckValue(m_core.Value(row, c), m_core.NullAllowed(c));
        m_core.letValue(row, c, next);
        emit Change();
    });
    return true;
}

void grd::focusChanged(QWidget *, QWidget *)
{
    QWidget *editor = txtEdi ? static_cast<QWidget *>(txtEdi) : static_cast<QWidget *>(m_plainEditor);
    if (!m_editOpen || m_checkArmed || !editor || m_commitBusy)
        return;
    // Where the focus is now, not where the notice says: the editor may have taken it back already.
    QWidget *now = QApplication::focusWidget();
    // The program losing the focus to another, or the focus going to another form (a popup the editor
    // opened, a box, a menu, another window), is not the person leaving the cell.
    if (!now || now == editor || editor->isAncestorOf(now) || FieldFormOf(now) != FieldFormOf(this))
        return;
    // An entry the editor refuses keeps the person in the cell; the editor tells them why.
    if (editorRefuses())
        return;
    goPast("the editor's text is written inside CloseEditor; a Change handler's failure must not keep the "
           "editor open once the focus has left",
           [&] { CloseEditor(); });
}

bool grd::editorRefuses()
{
    if (!txtEdi || !m_editOpen || m_checkArmed || !txtEdi->isVisible())
        return false;
    bool refused = false;
    txtEdi->Validate(refused);
    // The owner's word too, also on a list cell, whose editor reads no text of its own.
    if (!refused && m_cellCheck && !txtEdi->Refusing()) {
        const int logicalCol = m_core.logicalCol(m_editCol);
        if (logicalCol >= 1 && logicalCol <= Cols())
            if (const QString why = m_cellCheck(logicalCol, txtEdi->Text()); !why.isEmpty()) {
                txtEdi->RefuseEntrySaying(why);
                refused = true;
            }
    }
    if (refused && !txtEdi->isAncestorOf(QApplication::focusWidget()))
        txtEdi->setFocus();
    return refused;
}

void grd::keepEditedCell()
{
    FlexGrid &g = *MSFlexGrid1;
    const bool wasMoving = std::exchange(m_temporaryMove, true);
    goPast("a cell gone with a shrunk grid leaves the current cell where it is; the editor keeps the entry",
           [&] {
               if (m_editRow < g.Rows() && m_editCol < g.Cols()) {
                   g.setRow(m_editRow);
                   g.setCol(m_editCol);
               }
           });
    m_temporaryMove = wasMoving;
}

void grd::restoreEditedCell()
{
    FlexGrid &g = *MSFlexGrid1;
    m_editorTextBusy = true;
    goPast("a cell text the column's type cannot read stays in the editor as it is, for the user to correct",
           [&] {
               txtEdi->setText(m_editStartText);
               txtEdi->letValue(txtEdi->Value());
               txtEdi->setSelStart(0);
               txtEdi->setSelLength(32767);
           });
    m_editorTextBusy = false;
    if (m_editRow < g.Rows() && m_editCol < g.Cols() &&
        g.TextMatrix(m_editRow, m_editCol) != m_editCellText) {
        g.setTextMatrix(m_editRow, m_editCol, m_editCellText);
        emit Change();
    }
}

void grd::applyDesignSelection()
{
    if (UserControl::Ambient(this).UserMode)
        return;
    FlexGrid &g = *MSFlexGrid1;
    const int firstRow = CaptionRow() ? 1 : 0;
    const int firstCol = CaptionCol() ? 1 : 0;
    if (std::min(g.Row(), g.RowSel()) == firstRow && std::max(g.Row(), g.RowSel()) == g.Rows() - 1 &&
        firstRow > 0)
        g.setRow(0);
    if (std::min(g.Col(), g.ColSel()) == firstCol && std::max(g.Col(), g.ColSel()) == g.Cols() - 1 &&
        firstCol > 0)
        g.setCol(0);
}

// ---- property bag ----

void grd::InitProperties()
{
    setCaptionRow(true);
    setCaptionCol(false);
}

void grd::ReadProperties(const PropertyBag &bag)
{
    const QFont ambient = UserControl::Ambient(this).Font;
    m_core.ReadProperties(bag, [&](const QString &key, const Variant &v) {
        if (key == QLatin1String("BackColor"))
            setBackColor(CLng(v));
        else if (key == QLatin1String("ForeColor"))
            setForeColor(CLng(v));
        else if (key == QLatin1String("Enabled"))
            setGridEnabled(CBool(v));
        else if (key == QLatin1String("Font")) {
            QFont font = ambient;
            if (font.fromString(CStr(v)))
                setGridFont(font);
        } else if (key == QLatin1String("BorderStyle"))
            setBorderStyle(CLng(v));
    });
}

void grd::WriteProperties(PropertyBag &bag) const
{
    const QString ambient = UserControl::Ambient(const_cast<grd *>(this)).Font.toString();
    GridCore::Look look;
    look.BackColor = m_backColor;
    look.ForeColor = m_foreColor;
    look.Enabled = Enabled();
    look.Font = Font().toString();
    look.BorderStyle = m_borderStyle;
    m_core.WriteProperties(bag, look, GridCore::defaultLook(ambient));
}
