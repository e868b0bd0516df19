/*
 * Edits the columns of a table control in a grid, one row per column, with an editor laid over the
 * current cell. SelectionChanged fills the grid and one working format per row from the control;
 * edits stay there until ApplyChanges writes them back by position. The format of row r is
 * m_formats[r - 1], so whatever inserts, deletes or swaps rows must do the same to that list.
 * ShowCellEditor opens an editor and endEdit puts its content into the cell, which is why
 * deleting, swapping and applying call endEdit first.
 */
#include "ppgColumns.h"

#include "Column.h"
#include "Columns.h"
#include "ComError.h"
#include "ComServer.h"
#include "Conversions.h"
#include "DataObject.h"
#include "FlexGrid.h"
#include "FormatEditor.h"
#include "FormatSummary.h"
#include "LateBinding.h"
#include "PageSupport.h"
#include "Presenter.h"
#include "Runtime.h"
#include "Screen.h"
#include "StdDataFormat.h"
#include "TbvFinding.h"
#include "basPimGridError.h"
#include "basPimGridTbv.h"
#include "chk.h"
#include "tbv.h"
#include "txt.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString pageSource = QStringLiteral("ppgColumns");

struct GridColumnInfo
{
    const char *caption;
    int width; // twips
};
// The position of an entry is its column in the grid. Initialize reads exactly seven entries, so a
// further column also needs the counts changed there.
const GridColumnInfo gridColumns[] = {
    {"Col", 500},    {"Field", 2000},    {"DisplayField", 2000}, {"Caption", 2000},
    {"Width", 1000}, {"ReadOnly", 1000}, {"Format", 2000},
};

// A Width cell holds a number of twips or nothing (the default width).
bool isWidthText(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() || IsNumeric(Variant(trimmed));
}

} // namespace

ppgColumns::ppgColumns(QWidget *parent)
    : PropertyPage(QStringLiteral("Columns"), parent)
{
    resize(twipsSize(11655, 4215));
    grd = new FlexGrid(this);
    grd->setObjectName(QStringLiteral("grd"));
    placeTwips(grd, 120, 480, 11415, 3255);
    cboFieldName = new QComboBox(this);
    cboFieldName->setObjectName(QStringLiteral("cboFieldName"));
    cboFieldName->setEditable(true);
    cboFieldName->setInsertPolicy(QComboBox::NoInsert);
    cboFieldName->hide();
    txtEdi = new txt(this);
    txtEdi->setObjectName(QStringLiteral("txtEdi"));
    // The cell's own text fills the cell: no label, an input as high as the cell.
    txtEdi->setLabelWidth(0);
    txtEdi->setStandardSize(false);
    txtEdi->hide();

    struct Button
    {
        // Points at the page's own button member, which the loop below fills; the connections
        // further down rely on that.
        QPushButton **button;
        const char *caption, *tip;
        int left;
    };
    const Button buttons[] = {
        {&cmdInsert, "Insert", "Insert a column at the current position of the list", 120},
        {&cmdAppend, "Append", "Append a column to the end of the list", 1080},
        {&cmdDelete, "Delete", "Delete the marked column", 2040},
        {&cmdUp, "Up", "Move the marked column one line up", 3000},
        {&cmdDown, "Down", "Move the marked column one line down", 3600},
        {&cmdComplete, "Complete", "Append all columns to the list which are not there yet", 4320},
        {&cmdCopyEnum, "Copy Enum", "Copy a column enum to the clipboard", 5400},
    };
    for (const Button &b : buttons) {
        *b.button = new QPushButton(QString::fromLatin1(b.caption), this);
        (*b.button)->setToolTip(QString::fromLatin1(b.tip));
        // The width follows from the position: Insert at 120 gets 855 twips, Up at 3000 gets 495
        // and Complete at 4320 gets 1000.
        placeTwips(*b.button, b.left, 60,
                   b.left >= 4320 ? 1000 : (b.left >= 3000 && b.left < 4320 ? 495 : 855), 360);
    }
    chkDisplayAll = new chk(this);
    chkDisplayAll->setObjectName(QStringLiteral("chkDisplayAll"));
    chkDisplayAll->setCaption(QStringLiteral("Display all"));
    chkDisplayAll->setToolTipText(
        QStringLiteral("Display all columns of the recordset, not only the ones defined below"));
    chkDisplayAll->setFalseValue(Variant(false));
    chkDisplayAll->setTrueValue(Variant(true));
    chkDisplayAll->letValue(Variant(false));
    placeTwips(chkDisplayAll, 6600, 60, 1800, 360);
    picFormat = new FormatEditor(FormatEditor::ColumnsPage, this);
    placeTwips(picFormat, 4935, 960, 6600, 2760);
    picFormat->hide();
    connect(picFormat, &FormatEditor::markChanged, this, [this] { setChanged(true); });
    connect(picFormat, &FormatEditor::closeClicked, this, [this] { ShowCellEditor(false); });

    connect(grd, &FlexGrid::GotFocus, this, [this] {
        // Row 0 holds the captions and is not edited.
        if (grd->Row() != 0)
            ShowCellEditor(true);
    });
    connect(grd, &FlexGrid::EnterCell, this, [this] {
        if (grd->Row() != 0)
            ShowCellEditor(true);
    });
    connect(grd, &FlexGrid::LeaveCell, this, [this] {
        if (grd->Row() > 0)
            grd->setTextMatrix(grd->Row(), ColNumber, QString::number(grd->Row()));
    });
    // Scrolling changes the grid's left column or top row, so ShowCellEditor closes the editor and
    // places it anew, or leaves it closed when the cell has gone out of view.
    connect(grd, &FlexGrid::Scroll, this, [this] { ShowCellEditor(true); });
    connect(cboFieldName, &QComboBox::activated, this, [this] { setChanged(true); });
    connect(txtEdi, &txt::InputChange, this, [this] { setChanged(true); });
    connect(chkDisplayAll, &chk::Click, this, [this] { setChanged(true); });
    // With only the caption row in the grid the current row is 0, and the new row goes to position
    // 1.
    connect(cmdInsert, &QPushButton::clicked, this, [this] { InsertColumnRow(std::max(grd->Row(), 1)); });
    // Rows() counts the caption row and so is the position just behind the last column's row.
    connect(cmdAppend, &QPushButton::clicked, this, [this] { InsertColumnRow(grd->Rows()); });
    connect(cmdDelete, &QPushButton::clicked, this, &ppgColumns::DeleteRow);
    connect(cmdUp, &QPushButton::clicked, this, [this] { SwapColumnRows(grd->Row(), grd->Row() - 1); });
    connect(cmdDown, &QPushButton::clicked, this, [this] { SwapColumnRows(grd->Row(), grd->Row() + 1); });
    connect(cmdComplete, &QPushButton::clicked, this, &ppgColumns::Complete);
    connect(cmdCopyEnum, &QPushButton::clicked, this, &ppgColumns::CopyEnum);
    // An editable combo box takes its keys and focus through an inner line edit, so both widgets
    // are watched.
    cboFieldName->installEventFilter(this);
    if (cboFieldName->lineEdit())
        cboFieldName->lineEdit()->installEventFilter(this);
}

std::shared_ptr<ado::Connection> ppgColumns::connection() const
{
    return m_tbv ? m_tbv->Connection() : nullptr;
}

std::shared_ptr<StdDataFormat> ppgColumns::workingFormat(int row) const
{
    // Grid rows count from 1 and the list from 0. The caption row and rows past the end give
    // nullptr.
    return row >= 1 && row <= int(m_formats.size()) ? m_formats[row - 1] : nullptr;
}

void ppgColumns::Initialize()
{
    // No control is selected yet at this point, so the error dialog gets no connection.
    askedStep(nullptr, pageSource, [&] {
        grd->setCols(7);
        grd->setRows(1);
        grd->setFixedCols(1);
        for (int c = 0; c < 7; ++c) {
            grd->setTextMatrix(0, c, QString::fromLatin1(gridColumns[c].caption));
            grd->setColWidth(c, gridColumns[c].width);
        }
    });
    cboFieldName->hide();
}

void ppgColumns::SelectionChanged()
{
    const QList<QObject *> selected = SelectedControls();
    tbv *first = selected.isEmpty() ? nullptr : basPimGrid::AsTbv(selected.first());
    // The control already shown is not read again, so edits that are not applied yet stay in the
    // grid.
    if (!first || first == m_tbv)
        return;
    if (m_tbv) {
        // Has to come before m_tbv is replaced: the open editor still belongs to the rows of the
        // former control.
        ShowCellEditor(false);
        goPast("the former table control keeps the view it has; the page goes on with the new one",
               [&] { m_tbv->ApplyView(tbv::FormView); });
    }
    m_tbv = first;
    const auto cnn = connection();
    auto step = [&](const std::function<void()> &f) { return askedStep(cnn, pageSource, f); };
    if (!step([&] {
            if (m_tbv->IsGridViewShown() != 1)
                m_tbv->ApplyView(tbv::GridView);
        }))
        return;
    Columns *columns = m_tbv->Columns();
    const int count = columns ? columns->Count() : 0;
    if (!step([&] {
            grd->setRows(count + 1);
            for (int r = 1; r <= count; ++r)
                grd->setTextMatrix(r, ColNumber, QString::number(r));
            chkDisplayAll->letValue(Variant(m_tbv->DisplayAll()));
            // A null entry marks a row whose format has not been read yet.
            m_formats.assign(count, nullptr);
        }))
        return;
    if (columns) {
        for (const std::shared_ptr<Column> &col : columns->items()) {
            const int r = col->Index();
            if (r < 1 || r > count)
                continue;
            const bool go = step([&] {
                const QString field = col->FieldName();
                grd->setTextMatrix(r, ColField, field);
                // A display field or caption that equals the field name is shown as an empty cell:
                // field Name with caption Name leaves Caption empty. ApplyChanges stores the same
                // case as an empty text.
                grd->setTextMatrix(r, ColDisplayField,
                                   col->DisplayFieldName() == field ? QString() : col->DisplayFieldName());
                grd->setTextMatrix(r, ColCaption, col->Caption() == field ? QString() : col->Caption());
                grd->setTextMatrix(r, ColWidth, QString::number(col->Width()));
                grd->setTextMatrix(r, ColReadOnly, boolText(col->ReadOnly()));
                // The page edits a copy, so the column's own format keeps its settings until
                // ApplyChanges.
                auto format = std::make_shared<StdDataFormat>();
                if (col->DataFormat())
                    CopyDataFormat(*col->DataFormat(), *format);
                m_formats[r - 1] = format;
                grd->setTextMatrix(r, ColFormat, FormatSummary(*format));
            });
            if (!go)
                return;
        }
    }
    // A row whose step failed and was ignored, or whose number no column had, is still null here.
    // It gets a fresh format so that every row can be edited.
    for (auto &format : m_formats) {
        if (!format)
            format = std::make_shared<StdDataFormat>();
    }
    grd->setRow(count > 0 ? 1 : 0);
    // Cleared only after loading, so that signals raised by filling the controls do not leave the
    // page marked as changed.
    setChanged(false);
    goPastAndClear("what follows only prepares the editors; a failure leaves them closed", [&] {
        cboFieldName->hide();
        FillFieldList();
        if (grd->Row() != 0)
            ShowCellEditor(true);
        QApplication::restoreOverrideCursor();
    });
}

void ppgColumns::Paint()
{
    grd->update();
}

void ppgColumns::FillFieldList()
{
    if (!m_tbv)
        return;
    const QString member = m_tbv->DataMember();
    const QString source = m_tbv->RecordSource();
    // The list is built again only for another member or source. Both keys are stored before the
    // work starts, so a fill that fails or is refused does not show its message again each time
    // the combo box gets the focus.
    if (member == m_keyDataMember && source == m_keyRecordSource)
        return;
    m_keyDataMember = member;
    m_keyRecordSource = source;
    cboFieldName->clear();
    if (member.isEmpty()) {
        pageMessage(
            QStringLiteral("Choosing field names from the combo box is currently not supported when using "
                           "RecordSource property. To use the combo box in tbv's property pages, please "
                           "define your recordset using the tbv.DataMember property."),
            vbInformation);
        return;
    }
    std::shared_ptr<QObject> info;
    const bool made = goPast("the failure is shown in the error dialog just below", [&] {
        info = CreateObject(QStringLiteral("Probix.ColumnsInfo"));
        ::setProperty(info.get(), QStringLiteral("DataMember"), Variant(member));
    });
    if (!made) {
        basPimGrid::ShowError(connection(), basPimGrid::errorModeOk, pageSource);
        return;
    }
    // A source that cannot deliver the member leaves the list empty; the names end at the first
    // position the object does not serve.
    goPast("a source that cannot deliver the member leaves the field list empty",
           [&] { ::setProperty(info.get(), QStringLiteral("DataSource"), m_tbv->DataSource()); });
    // Positions count from 1. Normally a failed call ends the loop; the test on i ends it should
    // the 16-bit counter pass 32767 and turn negative.
    for (int16_t i = 1; i > 0; ++i) {
        Variant name;
        if (!goPast("the names end at the first position the object does not serve",
                    [&] { name = invoke(info.get(), QStringLiteral("String"), {Variant(i)}); }))
            break;
        cboFieldName->addItem(CStr(name));
    }
    // Ending on a failed call is the normal case here, so the error it left behind is cleared.
    Err().Clear();
}

void ppgColumns::placeEditor(QWidget *editor, bool combo)
{
    // The grid gives cell positions relative to itself, while the editors are children of the
    // page, so the grid's own position is added.
    const int left = grd->x() + twipsToPixelsX(grd->CellLeft());
    const int top = grd->y() + twipsToPixelsY(grd->CellTop());
    int width = twipsToPixelsX(grd->CellWidth());
    const int height = twipsToPixelsY(grd->CellHeight());
    if (combo) {
        // The combo box reaches 20 twips beyond the cell on the left, the top and the right, and
        // keeps its natural height instead of the cell's.
        editor->setGeometry(left - twipsToPixelsX(20), top - twipsToPixelsY(20), width + twipsToPixelsX(40),
                            editor->sizeHint().height());
        return;
    }
    if (grd->Col() == ColCaption) {
        // The caption is edited in its column's own width.
        const double own = Val(grd->TextMatrix(grd->Row(), ColWidth));
        // A width of 1500 gives a caption editor of 1500 twips whatever the grid cell measures. An
        // empty or zero width, or one above 32767, keeps the cell's width.
        if (own >= 1 && own <= 32767)
            width = twipsToPixelsX(int16_t(own));
    }
    editor->setGeometry(left, top, width, height);
}

// With `entering` the editor goes to the grid's current cell, without it the open edit is ended.
// `forgetting` only drops the shown flag, so what the editor holds is not written to the cell.
void ppgColumns::ShowCellEditor(bool entering, bool forgetting)
{
    if (forgetting) {
        m_shown = false;
        return;
    }
    // endEdit moves the grid back to a cell whose width it refuses; signals raised by that move
    // must not start another edit.
    if (m_refusing)
        return;
    const int row = grd->Row(), col = grd->Col();
    // An edit whose cell has been scrolled out of view is written back, since its editor would
    // otherwise lie outside the visible cells.
    if (!entering || !grd->ColIsVisible(col) || !grd->RowIsVisible(row)) {
        endEdit();
        return;
    }
    // Cell and scroll position are both compared: if neither changed, the editor is already in
    // place and keeps its text and cursor. After scrolling, the same cell goes on and its editor
    // is placed again.
    if (m_shown && row == m_editRow && col == m_editCol && grd->LeftCol() == m_editLeftCol &&
        grd->TopRow() == m_editTopRow)
        return;
    // A refused width keeps its editor open, so the new cell gets none.
    if (!endEdit())
        return;
    goPastAndClear("placing an editor is a convenience; a step that fails leaves the cell without one", [&] {
        m_editRow = row;
        m_editCol = col;
        m_editLeftCol = grd->LeftCol();
        m_editTopRow = grd->TopRow();
        // endEdit later asks for this type to decide whether the text has to be understood as a
        // yes or no.
        txtEdi->setVarType(col == ColReadOnly ? vbBoolean : vbString);
        switch (col) {
        case ColField:
        case ColDisplayField:
            placeEditor(cboFieldName, true);
            // No list item is selected, so the cell's text appears as it is even when the list
            // does not contain it.
            cboFieldName->setCurrentIndex(-1);
            cboFieldName->setEditText(grd->TextMatrix(row, col));
            cboFieldName->show();
            cboFieldName->raise();
            // After show() the box is still not visible while the page itself is hidden, for
            // instance behind another tab; it then takes no focus.
            if (cboFieldName->isVisible())
                cboFieldName->setFocus();
            m_shown = true;
            break;
        case ColCaption:
        case ColWidth:
        case ColReadOnly:
            placeEditor(txtEdi, false);
            txtEdi->setText(grd->TextMatrix(row, col));
            txtEdi->show();
            txtEdi->raise();
            // The field makes its input when it is first shown; the page hears its keys and its leaving
            // before the field itself does.
            if (QWidget *box = txtEdi->textBox())
                box->installEventFilter(this);
            if (txtEdi->isVisible())
                txtEdi->setFocus();
            m_shown = true;
            break;
        case ColFormat:
            m_shown = true;
            EditFormat(true, row);
            break;
        default:
            // The row number has no editor.
            break;
        }
    });
}

// Writes the open editor's content into the cell it was opened on, which need not be the grid's
// current cell any more. True means that no edit is open afterwards; false comes only from a
// refused width, and ShowCellEditor and navigate then stay where they are.
bool ppgColumns::endEdit()
{
    if (!m_shown)
        return true;
    switch (m_editCol) {
    case ColField:
    case ColDisplayField:
        grd->setTextMatrix(m_editRow, m_editCol, cboFieldName->currentText());
        cboFieldName->hide();
        break;
    case ColCaption:
    case ColWidth:
    case ColReadOnly: {
        QString text = txtEdi->Text();
        if (txtEdi->VarType() == vbBoolean) {
            // Text that is none of the known words is not guessed at; the user is asked with Yes
            // and No.
            const std::optional<bool> word = ReadOnlyWord(text);
            bool value = false;
            if (word) {
                value = *word;
            } else {
                const int answer = MsgBox(
                    QStringLiteral("Press [Yes] for %1 or [No] for %2").arg(boolText(true), boolText(false)),
                    vbYesNo, grd->TextMatrix(0, m_editCol));
                value = answer == vbYes;
            }
            // The answer goes through the field, so the cell gets the field's own text for the
            // value and not the word that was typed.
            txtEdi->letValue(Variant(value));
            text = txtEdi->Text();
        } else if (m_editCol == ColWidth && !isWidthText(text)) {
            // A width that is no number would be stored as 0, which hides the column: the cell
            // refuses it and its editor stays open on it.
            m_refusing = true;
            // m_refusing stays set during the message and the move back: the message takes the
            // focus from the editor and the move enters a cell, and neither may end or restart
            // this edit.
            pageMessage(
                QStringLiteral("The width must be a number of twips, or empty for the default width."),
                vbExclamation);
            grd->setRow(m_editRow);
            grd->setCol(m_editCol);
            m_refusing = false;
            txtEdi->show();
            txtEdi->setFocus();
            // The whole text is selected, so the next key typed replaces it.
            txtEdi->setSelStart(0);
            txtEdi->setSelLength(int32_t(text.size()));
            return false;
        }
        grd->setTextMatrix(m_editRow, m_editCol, text);
        txtEdi->hide();
        break;
    }
    case ColFormat:
        EditFormat(false, m_editRow);
        break;
    default:
        break;
    }
    m_shown = false;
    return true;
}

void ppgColumns::EditFormat(bool show, int row)
{
    const std::shared_ptr<StdDataFormat> format = workingFormat(row);
    if (!format)
        return;
    if (show) {
        // Showing stops at its first failure and leaves the panel closed; the cell stays the one
        // being edited, so leaving it writes back what the panel holds.
        bool complete = true;
        picFormat->ShowFormat(*format, [&](const std::function<void()> &step) {
            complete = goPast("the format editor stops at the failed step and the panel stays closed", step);
            return complete;
        });
        Err().Clear();
        if (!complete)
            return;
        picFormat->show();
        picFormat->raise();
        grd->setFocusRect(0);
        return;
    }
    // Changes the object that m_formats holds, so the new settings need no further storing; only
    // the summary in the cell has to follow.
    picFormat->WriteBack(*format);
    picFormat->hide();
    goPastAndClear("a summary the grid cannot show leaves the cell's former text; the format itself is kept",
                   [&] { grd->setTextMatrix(row, ColFormat, FormatSummary(*format)); });
    grd->setFocusRect(2);
}

std::optional<bool> ppgColumns::ReadOnlyWord(const QString &text)
{
    // Case does not matter, so Ja and JA both give true. Blanks are not trimmed, so a word with a
    // leading blank is unknown and leads to the question in endEdit.
    const QString word = text.toUpper();
    static const QStringList falseWords = {"FALSE", "FALSCH", "F", "NEIN", "N", "NO", "NON", "0"};
    static const QStringList trueWords = {"TRUE", "WAHR", "T", "W", "JA", "J", "YES", "OUI", "-1", "1"};
    if (falseWords.contains(word) || word == boolText(false).toUpper())
        return false;
    if (trueWords.contains(word) || word == boolText(true).toUpper())
        return true;
    return std::nullopt;
}

void ppgColumns::navigate(int key, bool inCombo)
{
    const std::optional<GridCell> to = editorMoveTarget(*grd, key, inCombo);
    // The edit ends before the grid moves; a refused width cancels the move.
    if (!to || !endEdit())
        return;
    // A key moves either a column or a row, so at most one of these two calls changes the cell.
    grd->setCol(to->col);
    grd->setRow(to->row);
    grd->setFocus();
    // At the edge of the grid the cell stays the same, but endEdit has closed its editor; this
    // opens it again.
    ShowCellEditor(true);
}

bool ppgColumns::eventFilter(QObject *watched, QEvent *event)
{
    const bool combo = watched == cboFieldName || watched == cboFieldName->lineEdit();
    const bool text = watched == txtEdi->textBox();
    if (!combo && !text)
        return PropertyPage::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
        // Asked for on each entry, so a changed DataMember is noticed; with unchanged keys the
        // call returns at once.
        if (combo)
            FillFieldList();
        break;
    case QEvent::FocusOut: {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Opening the drop-down list takes the focus for a popup, and the edit goes on. The same
        // holds while a width is being refused.
        if (reason == Qt::PopupFocusReason || m_refusing)
            break;
        // Leaving the editor for another control writes the cell back.
        const bool left = focusLeftEditor(combo ? static_cast<QWidget *>(cboFieldName) : txtEdi);
        // The combo box ends only an edit in the two field columns and the text box only one
        // further right, so the focus loss of one leaves an edit of the other alone.
        if (left && m_shown && (combo ? m_editCol <= ColDisplayField : m_editCol >= ColCaption))
            endEdit();
        break;
    }
    case QEvent::KeyPress: {
        const int k = static_cast<QKeyEvent *>(event)->key();
        // A key that has a target is consumed here, so the editor itself does not act on it.
        if (editorMoveTarget(*grd, k, combo)) {
            navigate(k, combo);
            return true;
        }
        // Typing in the combo box is noticed here, while a choice from its list comes through the
        // activated signal. Up and Down have no target in a combo box and reach its list without
        // marking a change.
        if (combo && k != Qt::Key_Up && k != Qt::Key_Down)
            setChanged(true);
        break;
    }
    default:
        break;
    }
    return PropertyPage::eventFilter(watched, event);
}

void ppgColumns::renumberFrom(int row)
{
    // Starts at row 1 at the earliest, so the caption of the number column is not overwritten.
    for (int r = std::max(row, 1); r < grd->Rows(); ++r)
        grd->setTextMatrix(r, ColNumber, QString::number(r));
}

void ppgColumns::markWholeRow()
{
    // Selects from the number column through Format. The number column has no editor, so none
    // covers the marked row.
    grd->setCol(ColNumber);
    grd->setColSel(ColFormat);
}

void ppgColumns::InsertColumnRow(int position)
{
    goPastAndClear("inserting goes as far as it can; a failed step leaves the row as far as it got", [&] {
        // With three column rows Rows() is 4: positions 1 to 3 insert before a row, 4 appends.
        position = std::clamp(position, 1, grd->Rows());
        grd->AddItem(QString::number(position), position);
        // The format list grows together with the grid; without this entry every row below would
        // get the format of its neighbour.
        m_formats.insert(m_formats.begin() + (position - 1), std::make_shared<StdDataFormat>());
        renumberFrom(position);
        grd->setTextMatrix(position, ColFormat, FormatSummary(*m_formats[position - 1]));
        // Must come before NextMissingField, which looks for a name starting from the row above
        // the current one.
        grd->setRow(position);
        if (position + 1 < grd->Rows() && !grd->RowIsVisible(position + 1))
            grd->setTopRow(std::max(1, position));
        // Moving to the new row can open an editor on it. Left open, it would later write its old
        // text over the field name set next.
        endEdit();
        grd->setTextMatrix(position, ColField, NextMissingField());
        markWholeRow();
    });
    setChanged(true);
}

void ppgColumns::DeleteRow()
{
    if (grd->Rows() > 1) {
        // The edit is written back while m_editRow still means the same row; after the removal it
        // could be another one.
        endEdit();
        // Two rows are the captions and one last column, so the grid is cut back to its captions.
        if (grd->Rows() == 2) {
            grd->setRows(1);
            m_formats.clear();
        } else {
            const int row = std::max(grd->Row(), 1);
            m_formats.erase(m_formats.begin() + (row - 1));
            grd->RemoveItem(row);
            renumberFrom(row);
        }
        markWholeRow();
    }
    setChanged(true);
}

void ppgColumns::SwapColumnRows(int current, int target)
{
    // Up on the first row gives target 0 and Down on the last row gives Rows(); both only beep.
    if (target < 1 || target > grd->Rows() - 1 || current < 1 || current > grd->Rows() - 1) {
        Beep();
        return;
    }
    endEdit();
    // Starts behind the number column, so the row numbers stay in place while the contents change
    // over.
    for (int c = 1; c < grd->Cols(); ++c) {
        const QString text = grd->TextMatrix(current, c);
        grd->setTextMatrix(current, c, grd->TextMatrix(target, c));
        grd->setTextMatrix(target, c, text);
    }
    std::swap(m_formats[current - 1], m_formats[target - 1]);
    // The current row follows the moved column, so pressing the button again moves the same one
    // further.
    grd->setRow(target);
    setChanged(true);
}

// Finds a name from the field list that no row uses yet, preferably one that follows the field of
// the row above. Mode 0 searches for that field and then turns into mode 1, which takes the next
// unused name; a further pass starts at the top. With the list A, B, C, the row above holding B
// gives C, and the row above holding C gives A if it is unused. An empty result means that no name
// is left.
QString ppgColumns::NextMissingField()
{
    QString anchor;
    int mode = 1;
    if (grd->Row() > 1) {
        anchor = grd->TextMatrix(grd->Row() - 1, ColField);
        mode = 0;
    }
    const auto named = [&](const QString &field) {
        for (int r = 1; r < grd->Rows(); ++r) {
            if (grd->TextMatrix(r, ColField) == field)
                return true;
        }
        return false;
    };
    for (; mode <= 2; ++mode) {
        for (int i = 0; i < cboFieldName->count(); ++i) {
            const QString item = cboFieldName->itemText(i);
            if (mode == 0) {
                if (item == anchor)
                    mode = 1;
                continue;
            }
            if (!item.isEmpty() && !named(item))
                return item;
        }
    }
    return QString();
}

void ppgColumns::Complete()
{
    FillFieldList();
    // Here it only matters whether a name is left. InsertColumnRow asks again when the new row is
    // current, because the answer depends on the row above it. An empty list adds nothing.
    while (!NextMissingField().isEmpty())
        InsertColumnRow(grd->Rows());
}

QString ppgColumns::EnumText(const tbv &control)
{
    QString text = QStringLiteral("Private Enum eCol\n");
    if (Columns *columns = control.Columns()) {
        // A column Name at index 2 gives a line with a tab and Name = 2.
        for (const std::shared_ptr<Column> &col : columns->items())
            text += u'\t' + col->FieldName() + QStringLiteral(" = ") + QString::number(col->Index()) + u'\n';
    }
    return text + QStringLiteral("End enum\n");
}

void ppgColumns::CopyEnum()
{
    if (!m_tbv)
        return;
    // The enum is built from the control's columns and not from the grid, so pending edits have to
    // be applied first.
    if (Changed())
        ApplyChanges();
    Clipboard::Clear();
    Clipboard::SetText(EnumText(*m_tbv));
    pageMessage(
        QStringLiteral("Enum code for this tbv has been copied to the clipboard. You may paste it into "
                       "your code."),
        vbOKOnly);
}

void ppgColumns::ApplyChanges()
{
    if (!m_tbv)
        return;
    const auto cnn = connection();
    auto step = [&](const std::function<void()> &f) { return askedStep(cnn, pageSource, f); };
    endEdit();
    // Cleared after endEdit, because writing back an open format can itself mark the page as
    // changed.
    setChanged(false);
    if (!step([&] { m_tbv->setDisplayAll(CBool(chkDisplayAll->Value())); }))
        return;
    Columns *columns = m_tbv->Columns();
    if (!columns)
        return;
    for (int r = 1; r < grd->Rows(); ++r) {
        Column *col = nullptr;
        // Rows go into the columns by position; a row beyond them gets a new column.
        goPastAndClear("a row beyond the columns gets a new column below",
                       [&] { col = columns->Item(Variant(int16_t(r))); });
        if (!col && !step([&] { col = columns->Add(std::make_shared<Column>()); }))
            return;
        // Reached without a column when adding one failed and the user chose to ignore it; the row
        // is then skipped.
        if (!col)
            continue;
        const QString field = grd->TextMatrix(r, ColField);
        const QString display = grd->TextMatrix(r, ColDisplayField);
        const QString caption = grd->TextMatrix(r, ColCaption);
        const QString width = grd->TextMatrix(r, ColWidth);
        const QString readOnly = grd->TextMatrix(r, ColReadOnly);
        // The chain stops at the first step answered with Abort, and what was written before
        // stays. A Width cell of 1500 stores 1500 and an empty one -1; an empty ReadOnly cell
        // stores false.
        const bool go =
            step([&] { col->setFieldName(field); }) &&
            step([&] { col->setDisplayFieldName(display == field ? QString() : display); }) &&
            step([&] { col->setCaption(caption == field ? QString() : caption); }) &&
            step([&] { col->setWidth(width.trimmed().isEmpty() ? -1 : CLng(Variant(Val(width)))); }) &&
            step([&] { col->setReadOnly(readOnly.isEmpty() ? false : CBool(Variant(readOnly))); }) &&
            step([&] {
                // The settings are copied into the format object the column already has; that
                // object is not replaced.
                if (auto format = workingFormat(r); format && col->DataFormat())
                    CopyDataFormat(*format, *col->DataFormat());
            });
        if (!go)
            return;
    }
    // With three column rows Rows() is 4, so the columns from the last down to number 4 are
    // removed. Counting down keeps the numbers of those still to be removed valid.
    for (int k = columns->Count(); k >= grd->Rows(); --k) {
        if (!step([&] { columns->Remove(Variant(int32_t(k))); }))
            return;
    }
    step([&] { m_tbv->setFlagForPages(false); });
    step([&] { m_tbv->Refresh(tbv::Redraw); });
    // Loads the grid only if another control has been selected meanwhile; for the same one it
    // returns at once.
    SelectionChanged();
}

void ppgColumns::Terminate()
{
    // Only the view is set back here; edits not applied by now are not written to the control.
    if (m_tbv)
        goPastAndClear("the table control keeps the view it has when the page closes",
                       [&] { m_tbv->ApplyView(tbv::FormView); });
}
