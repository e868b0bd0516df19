/*
 * Edits the foreign lookups of a table control's columns in a grid, one row per column that names
 * a foreign form. Selecting a control loads its columns into the grid; applying clears the lookups
 * and writes the rows back. A single cell editor, a combo for FieldName and a line edit for the
 * other cells, floats over the current cell, and its text reaches the grid only when it is closed.
 * The number in the Col cell, not the field name, decides which column a row is written to. The
 * control's FlagForPages tells whether the combo's name list is already loaded.
 */
#include "ppgForeigns.h"

#include "Column.h"
#include "Columns.h"
#include "ComError.h"
#include "Conversions.h"
#include "DataObject.h"
#include "FlexGrid.h"
#include "OleColor.h"
#include "PageSupport.h"
#include "Presenter.h"
#include "Screen.h"
#include "TbvFinding.h"
#include "TreeView.h"
#include "basPimGridError.h"
#include "basPimGridTbv.h"
#include "tbv.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString foreignsPageSource = QStringLiteral("ppgForeigns");
// Column widths in the order of the header cells; Initialize reads one for each of the six
// columns.
constexpr int widths[] = {500, 2000, 1200, 800, 1000, 1000};

// The Col cell as the position of a column: nullopt when it is no number (or -1, the mark of a
// row bound to none).
std::optional<double> boundNumber(const QString &cell)
{
    const QString text = cell.trimmed();
    if (text.isEmpty() || !IsNumeric(Variant(text)))
        return std::nullopt;
    const double n = CDbl(Variant(text));
    // Only an empty cell, text that is no number and -1 count as unbound. 0, which the editor
    // writes for a name outside the list, comes back as a number, so ApplyChanges passes over such
    // a row without the message an empty cell gets.
    if (n == -1)
        return std::nullopt;
    return n;
}

} // namespace

ppgForeigns::ppgForeigns(QWidget *parent)
    : PropertyPage(QStringLiteral("Foreigns"), parent)
{
    resize(twipsSize(8310, 3495));
    grd = new FlexGrid(this);
    grd->setObjectName(QStringLiteral("grd"));
    placeTwips(grd, 120, 480, 6615, 2775);
    grd->setOLEDropMode(vbOLEDropManual);
    cmdAppend = new QPushButton(QStringLiteral("Append"), this);
    placeTwips(cmdAppend, 4080, 120, 735, 315);
    cmdInsert = new QPushButton(QStringLiteral("Insert"), this);
    placeTwips(cmdInsert, 5040, 120, 735, 315);
    cmdDelete = new QPushButton(QStringLiteral("Delete"), this);
    placeTwips(cmdDelete, 6000, 120, 735, 315);
    Label1 =
        new QLabel(QStringLiteral("You may drag and drop forms and fields from the fTbMaster Add-In"), this);
    Label1->setWordWrap(true);
    Label1->setAutoFillBackground(true);
    QPalette palette = Label1->palette();
    palette.setColor(QPalette::Window, colorFromOle(vbInfoBackground));
    palette.setColor(QPalette::WindowText, colorFromOle(vbWindowText));
    Label1->setPalette(palette);
    placeTwips(Label1, 6840, 480, 1215, 1005);
    cboFieldName = new QComboBox(this);
    cboFieldName->setObjectName(QStringLiteral("cboFieldName"));
    cboFieldName->setEditable(true);
    cboFieldName->setInsertPolicy(QComboBox::NoInsert);
    cboFieldName->hide();
    txtEdi = new QLineEdit(this);
    txtEdi->setObjectName(QStringLiteral("txtEdi"));
    txtEdi->hide();

    // Focus and cell entry may both arrive for one cell; the second call finds the editor already
    // open there and returns. Scrolling closes the editor because its position was computed when
    // it opened.
    connect(grd, &FlexGrid::GotFocus, this, [this] { EditLookupCell(true); });
    connect(grd, &FlexGrid::EnterCell, this, [this] { EditLookupCell(true); });
    connect(grd, &FlexGrid::Scroll, this, [this] { EditLookupCell(false); });
    connect(grd, &FlexGrid::OLEDragOver, this,
            [this](DataObject *, int &effect, int, int, double, double, int) {
                effect = DropEffect(effect, grd->MouseRow(), grd->MouseCol());
            });
    connect(grd, &FlexGrid::OLEDragDrop, this,
            [this](DataObject *data, int &effect, int, int, double, double) {
                if (!data->GetFormat(vbCFText)) {
                    effect = vbDropEffectNone;
                    return;
                }
                Drop(CStr(data->GetData(vbCFText)), grd->MouseRow(), grd->MouseCol());
            });
    // Both signals come from user action only, so filling the list or loading a cell's text from
    // code does not mark the page changed.
    connect(cboFieldName, &QComboBox::activated, this, [this] { setChanged(true); });
    connect(txtEdi, &QLineEdit::textEdited, this, [this] { setChanged(true); });
    connect(cmdAppend, &QPushButton::clicked, this, &ppgForeigns::AppendRow);
    connect(cmdInsert, &QPushButton::clicked, this, &ppgForeigns::InsertRow);
    connect(cmdDelete, &QPushButton::clicked, this, &ppgForeigns::DeleteRow);
    cboFieldName->installEventFilter(this);
    if (cboFieldName->lineEdit())
        cboFieldName->lineEdit()->installEventFilter(this);
    txtEdi->installEventFilter(this);
    // A drag over the open editor closes it, so that the drop reaches the grid below.
    txtEdi->setAcceptDrops(true);
}

void ppgForeigns::Initialize()
{
    askedStep(nullptr, foreignsPageSource, [&] {
        grd->setCols(6);
        // The header goes in as an ordinary row 0 and is fixed afterwards, once the row exists.
        grd->setRows(0);
        grd->AddItem(QStringLiteral("Col\tFieldName\tForm\ttbv\tField\tDisplayField"), 0);
        grd->setFixedRows(1);
        grd->setFixedCols(1);
        for (int c = 0; c < 6; ++c)
            grd->setColWidth(c, widths[c]);
    });
}

void ppgForeigns::SelectionChanged()
{
    const QList<QObject *> selected = SelectedControls();
    tbv *first = selected.isEmpty() ? nullptr : basPimGrid::AsTbv(selected.first());
    if (!first || first == m_tbv)
        return;
    // Pending edits must be applied before m_tbv is replaced, since ApplyChanges writes to
    // whatever m_tbv points to; later they would land in the newly selected control.
    if (m_tbv && Changed())
        ApplyChanges();
    m_tbv = first;
    const auto cnn = m_tbv->Connection();
    // Clearing the flag forces FillFieldNames to read this control's names; with the flag set it
    // would return at once and keep the old list.
    if (!askedStep(cnn, foreignsPageSource, [&] { m_tbv->setFlagForPages(false); }))
        return;
    rebuildGrid();
    FillFieldNames();
    setChanged(false);
}

void ppgForeigns::rebuildGrid()
{
    // Closing writes to the remembered edit row, so it has to happen while that row still exists.
    EditLookupCell(false);
    grd->setRows(1);
    Columns *columns = m_tbv->Columns();
    if (columns) {
        for (const std::shared_ptr<Column> &col : columns->items()) {
            const bool go = askedStep(m_tbv->Connection(), foreignsPageSource, [&] {
                // A column without a foreign form gets no row; returning here only ends this
                // column's step, and the loop goes on.
                if (col->ForeignFormName().isEmpty())
                    return;
                grd->AddItem(QStringList{QString::number(col->Index()), col->FieldName(),
                                         col->ForeignFormName(), col->ForeignTbvName(),
                                         col->ForeignFieldName(), col->ForeignDisplayFieldName()}
                                 .join(u'\t'));
            });
            if (!go)
                break;
        }
    }
    // With no lookups only the header is left, so an empty row is added to give the current cell a
    // place below it.
    if (grd->Rows() == 1)
        grd->setRows(2);
    grd->setRow(1);
}

void ppgForeigns::FillFieldNames()
{
    if (!m_tbv || m_tbv->FlagForPages())
        return;
    // The selection is kept by position, not by name: position 4 survives a reload of five names
    // but becomes -1, no selection, when only three come back.
    const int position = cboFieldName->currentIndex();
    cboFieldName->clear();
    const bool filled = goPast("the failure is shown in the error dialog just below", [&] {
        if (Columns *columns = m_tbv->Columns()) {
            for (const std::shared_ptr<Column> &col : columns->items())
                cboFieldName->addItem(col->FieldName());
        }
    });
    if (!filled) {
        basPimGrid::ShowError(m_tbv->Connection(), basPimGrid::errorModeOk, foreignsPageSource);
        return;
    }
    cboFieldName->setCurrentIndex(position < cboFieldName->count() ? position : -1);
    // Set only after a successful fill, so a failed one is tried again on the next call.
    m_tbv->setFlagForPages(true);
}

// Closes the open editor, storing its text, and with fEnter set opens the one that fits the grid's
// current cell. Calling it with false is how the other methods commit an edit before they read or
// rearrange rows.
void ppgForeigns::EditLookupCell(bool fEnter)
{
    const int row = grd->Row(), col = grd->Col();
    if (fEnter && m_shown && row == m_editRow && col == m_editCol)
        return;
    if (m_shown) {
        if (m_editCol == ColFieldName) {
            grd->setTextMatrix(m_editRow, ColFieldName, cboFieldName->currentText());
            // The Col cell binds the row: the list position of the name, 0 for a name in no entry.
            const int index = cboFieldName->findText(cboFieldName->currentText(), Qt::MatchExactly);
            // The third name has index 2 and stores 3; findText gives -1 for an unknown name,
            // which stores 0.
            grd->setTextMatrix(m_editRow, ColNumber, QString::number(index + 1));
            cboFieldName->hide();
        } else {
            grd->setTextMatrix(m_editRow, m_editCol, txtEdi->text());
            txtEdi->hide();
        }
    }
    m_shown = false;
    // The header row and the Col column get no editor.
    if (!fEnter || row < 1 || col < 1)
        return;
    // The cell is remembered because the grid's current cell may already have moved when the text
    // is written back.
    m_editRow = row;
    m_editCol = col;
    // The editors are children of the page, not of the grid, so the grid's own position is added
    // to the cell's offset.
    const int left = grd->x() + twipsToPixelsX(grd->CellLeft());
    const int top = grd->y() + twipsToPixelsY(grd->CellTop());
    const int width = twipsToPixelsX(grd->CellWidth());
    const int height = twipsToPixelsY(grd->CellHeight());
    if (col == ColFieldName) {
        FillFieldNames();
        cboFieldName->setGeometry(left - twipsToPixelsX(20), top - twipsToPixelsY(20),
                                  width + twipsToPixelsX(40), cboFieldName->sizeHint().height());
        // Col holds a position counted from 1: 4 selects index 3, and a number past the end of the
        // list selects nothing.
        if (const auto n = boundNumber(grd->TextMatrix(row, ColNumber)))
            cboFieldName->setCurrentIndex(int(*n) - 1 < cboFieldName->count() ? int(*n) - 1 : -1);
        // Set after the index, because selecting an entry replaces the edit text; the name in the
        // grid is what must show, even if the list differs.
        cboFieldName->setEditText(grd->TextMatrix(row, ColFieldName));
        cboFieldName->show();
        cboFieldName->raise();
        cboFieldName->setFocus();
    } else {
        txtEdi->setGeometry(left, top, width, height);
        txtEdi->setText(grd->TextMatrix(row, col));
        txtEdi->show();
        txtEdi->raise();
        txtEdi->setFocus();
    }
    // Set last, so a focus change caused by opening the editor does not make eventFilter close it
    // again.
    m_shown = true;
}

void ppgForeigns::AppendRow()
{
    EditLookupCell(false);
    grd->AddItem(QString());
    setChanged(true);
}

void ppgForeigns::InsertRow()
{
    EditLookupCell(false);
    // Inserts above the current row, but never above the header at row 0.
    grd->AddItem(QString(), std::max(grd->Row(), 1));
    setChanged(true);
}

void ppgForeigns::DeleteRow()
{
    // Must precede the removal: the editor writes to a row number, which could name a different
    // row once rows have shifted.
    EditLookupCell(false);
    if (grd->Rows() <= 2) {
        // The grid keeps one row below its header: the last one is emptied instead.
        for (int c = 0; c < grd->Cols(); ++c)
            grd->setTextMatrix(1, c, QString());
    } else {
        grd->RemoveItem(std::max(grd->Row(), 1));
    }
    setChanged(true);
}

int ppgForeigns::DropEffect(int offered, int row, int col) const
{
    // Only a copy onto one of the four lookup cells of a data row is accepted; Col and FieldName,
    // which bind the row, take no drop. The range test relies on those four columns being
    // adjacent.
    if ((offered & vbDropEffectCopy) && row >= 1 && col >= ColForm && col <= ColDisplayField)
        return vbDropEffectCopy;
    return vbDropEffectNone;
}

bool ppgForeigns::Drop(const QString &text, int row, int col)
{
    if (row < 1 || row >= grd->Rows())
        return false;
    // An editor left open would write its text over the dropped one when it closes.
    EditLookupCell(false);
    if (col == ColForm || col == ColTbv) {
        // Either cell takes the whole pair, split at the first dot: "Orders.tbv1" gives form
        // "Orders" and table "tbv1", while "A.B.C" gives "A" and "B.C". Text without a dot is
        // refused and both cells stay as they were.
        const qsizetype dot = text.indexOf(u'.');
        if (dot < 0)
            return false;
        grd->setTextMatrix(row, ColForm, text.left(dot));
        grd->setTextMatrix(row, ColTbv, text.mid(dot + 1));
    } else if (col == ColField || col == ColDisplayField) {
        grd->setTextMatrix(row, col, text);
    } else {
        return false;
    }
    setChanged(true);
    return true;
}

void ppgForeigns::ApplyChanges()
{
    // The open editor's text is not in the grid until it closes, and the rows are read below.
    EditLookupCell(false);
    setChanged(false);
    if (!m_tbv)
        return;
    Columns *columns = m_tbv->Columns();
    if (!columns)
        return;
    // Every lookup is cleared, so a column whose row went away loses its lookup; a column that cannot
    // be written is shown and passed over.
    const auto cnn = m_tbv->Connection();
    for (const std::shared_ptr<Column> &col : columns->items()) {
        shownStep(cnn, foreignsPageSource, [&] {
            col->setForeignFormName(QString());
            col->setForeignTbvName(QString());
            col->setForeignDisplayFieldName(QString());
            col->setForeignFieldName(QString());
        });
    }
    // Rows are written from top to bottom, so when two carry the same column number the lower one
    // wins.
    for (int r = 1; r < grd->Rows(); ++r) {
        const auto number = boundNumber(grd->TextMatrix(r, ColNumber));
        if (!number) {
            pageMessage(QStringLiteral("Unbound Row  %1 ignored.").arg(r), vbOKOnly);
            continue;
        }
        // Checked before CInt, whose result is a 16-bit integer and cannot hold a larger number.
        if (*number < -32768 || *number > 32767)
            continue;
        const int16_t i = CInt(Variant(*number));
        // Item counts from 1, so 0 and positions past the last column are skipped, without a
        // message.
        if (i < 1 || i > columns->Count())
            continue;
        shownStep(cnn, foreignsPageSource, [&] {
            Column *col = columns->Item(Variant(i));
            col->setForeignFormName(grd->TextMatrix(r, ColForm));
            col->setForeignTbvName(grd->TextMatrix(r, ColTbv));
            col->setForeignDisplayFieldName(grd->TextMatrix(r, ColDisplayField));
            col->setForeignFieldName(grd->TextMatrix(r, ColField));
        });
    }
    Err().Clear();
}

void ppgForeigns::navigate(int key, bool inCombo)
{
    const std::optional<GridCell> to = editorMoveTarget(*grd, key, inCombo);
    if (!to)
        return;
    // The old cell is committed before the move. If moving or focusing the grid has already opened
    // the editor on the target cell, the last call finds it there and does nothing.
    EditLookupCell(false);
    grd->setCol(to->col);
    grd->setRow(to->row);
    grd->setFocus();
    EditLookupCell(true);
}

bool ppgForeigns::eventFilter(QObject *watched, QEvent *event)
{
    const bool combo = watched == cboFieldName || watched == cboFieldName->lineEdit();
    const bool text = watched == txtEdi;
    if (!combo && !text)
        return PropertyPage::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
        // Reloads the names if the flag has been cleared; otherwise the call returns at once and
        // leaves the typed text alone.
        if (combo)
            FillFieldNames();
        break;
    case QEvent::FocusOut: {
        // Opening the combo's drop-down list takes the focus too, but the edit is still going on.
        if (static_cast<QFocusEvent *>(event)->reason() == Qt::PopupFocusReason)
            break;
        const bool left = focusLeftEditor(combo ? static_cast<QWidget *>(cboFieldName) : txtEdi);
        // Acts only when the editor losing focus is the one for the open cell; a late event from
        // the other editor must not close the one just opened.
        if (left && m_shown && (combo == (m_editCol == ColFieldName)))
            EditLookupCell(false);
        break;
    }
    case QEvent::DragEnter:
        if (text)
            EditLookupCell(false);
        break;
    case QEvent::KeyPress: {
        const int k = static_cast<QKeyEvent *>(event)->key();
        // Keys that lead to another cell are consumed here, so the editor does not handle them as
        // well.
        if (editorMoveTarget(*grd, k, combo)) {
            navigate(k, combo);
            return true;
        }
        // Any other key counts as an edit, even one that leaves the text as it was; Up and Down in
        // the combo are excepted.
        if (!(combo && (k == Qt::Key_Up || k == Qt::Key_Down)))
            setChanged(true);
        break;
    }
    default:
        break;
    }
    return PropertyPage::eventFilter(watched, event);
}
