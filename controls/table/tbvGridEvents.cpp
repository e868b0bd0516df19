// The grid's events: entering and leaving cells (a value the host refuses keeps the user on its cell),
// check-box cells stepped by click or space, whole-row selection, tool tips and scrolling. The grid
// never edits; the cell editor is placed over its current cell.
#include "tbv.h"

#include "Column.h"
#include "Columns.h"
#include "ComError.h"
#include "Field.h"
#include "FlexGrid.h"
#include "IFtbControl.h"
#include "KeyCodes.h"
#include "StdDataFormat.h"
#include "basAdoSupport.h"
#include "basLocale.h"
#include "basPimGridError.h"
#include "basPimGridValues.h"
#include "tbt.h"
#include "vsc.h"

#include <QScopedValueRollback>
#include <QScrollBar>

void tbv::initGridAndViews()
{
    // The form view's scroll bar runs from 0 at its left end down to the canvas's negative overhang.
    hsc->setInvertedAppearance(true);
    hsc->setInvertedControls(true);
    connect(hsc, &QScrollBar::valueChanged, this, &tbv::onHscChange);
    m_deleteMark = makeDeleteMark();
    initScroller();
    connect(fgd1, &FlexGrid::EnterCell, this, &tbv::onGridEnterCell);
    connect(fgd1, &FlexGrid::LeaveCell, this, &tbv::onGridLeaveCell);
    // The rows scrolled away from the current record since the grid's cell was entered: a press on that
    // cell is on the record shown there now, which it enters as a press on another cell would.
    connect(fgd1, &FlexGrid::PressCurrentCell, this, [this] {
        if (fgd1->Row() >= fgd1->FixedRows() && fgd1->Row() != m_rows.ActiveRow()) {
            m_rows.ForgetLastRow();
            onGridEnterCell();
        }
    });
    connect(fgd1, &FlexGrid::GotFocus, this, [this] {
        // The focus coming back while a cell is being entered (the activation handed back after a box
        // that refused the move) is part of that entry, which puts the cell and the editor right itself.
        if (m_rows.ActiveRow() >= 0 && !m_fEnteringCell)
            onGridEnterCell();
    });
    connect(fgd1, &FlexGrid::Click, this, [this] {
        if (m_cellEdit.CheckCellEditable())
            StepCheckBoxValue();
    });
    connect(fgd1, &FlexGrid::KeyDown, this, [this](int &keyCode, int shift) {
        // Keys of other cells go on to the control's key handling.
        if (!m_cellEdit.CheckCellEditable())
            return;
        // An editable check-box cell: Space steps it. The control's keys lead out of the cell and run its
        // commands; what they leave, the grid does not act on by itself (its own arrows would move the
        // record past the control's key handling).
        if (keyCode == vk::Space && shift == 0) {
            StepCheckBoxValue();
        } else {
            int16_t KeyCode = int16_t(keyCode), Shift = int16_t(shift);
            goPastAndClear("a key's command tells its own failures where they happen; the key is not "
                           "answered twice",
                           [&] { HandleKeyDown(KeyCode, Shift); });
        }
        keyCode = 0;
    });
    connect(fgd1, &FlexGrid::MouseMove, this, [this](int, int, double, double) {
        goPastAndClear("a tip that cannot be read leaves the one shown before; the cell is unchanged", [&] {
            const int col = fgd1->MouseCol();
            if (col >= 1)
                fgd1->setToolTipText(m_mColumns->Item(Variant(int32_t(col)))->ToolTipText());
            else
                fgd1->setToolTipText(basLocale::LoadLocaleString(2107));
        });
    });
    connect(fgd1, &FlexGrid::Scroll, this, [this] {
        if (m_fBetweenCells || m_fGridEventsOff)
            return;
        // A refused value was shown as the editor closed.
        goPastAndClear("an editor that cannot follow the scroll stays closed; a click opens it again", [&] {
            SetCellEditorActive(false);
            if (fgd1->ColIsVisible(fgd1->Col()))
                SetCellEditorActive(true);
        });
    });
    connect(fgd1, &FlexGrid::SelChange, this, &tbv::onGridSelChange);
    // "Push to save": an edit still held in the active column's field control reaches the record first.
    connect(cmdRsMark, &tbt::Click, this, [this] {
        // A value the record will not take is told, and the record is not saved without it.
        if (!shownStep(QStringLiteral("Value"), [&] {
                if (m_activeColumn)
                    if (auto *field = qobject_cast<_IFtbControl *>(m_activeColumn->ContainedControlObject()))
                        m_activeColumn->setValue(field->Value());
            }))
            return;
        bool ok = false;
        goPastAndClear("a save that fails has shown why; the record stays in its edit",
                       [&] { SaveRecord(ok); });
    });
}

void tbv::onGridEnterCell()
{
    m_fBetweenCells = false;
    const QScopedValueRollback<bool> entering(m_fEnteringCell, true);
    if (m_fSettingGridCell || m_fGridMovedByCode || m_layout.FittingLines())
        return;
    m_rows.ForgetRefusedMove();
    if (m_rows.IsLastCell(fgd1->Row(), fgd1->Col()))
        return;
    goPast("a cell that cannot be let go stays kept until the next move", [&] { KeepGridCell(false); });
    // The column the user leaves: a refused move brings them back to it.
    const int16_t leftCol = m_intActiveCol;
    const int col = fgd1->Col();
    bool wide = col >= 0 && col < fgd1->Cols() && fgd1->ColWidth(col) > 0;
    if (wide && col >= fgd1->FixedCols()) {
        goPast("a column that cannot be found keeps the active one; the editor opens over it", [&] {
            m_intActiveCol = int16_t(col);
            m_activeColumn = m_mColumns->Item(Variant(int32_t(col)));
        });
    }
    m_record.TakeSentToMissingValue();
    fgd1->setRedraw(false);
    // The last grid row scrolls the records by one first, so that the row entered is not the last one
    // (whose record the grid would otherwise show on top). The row entered is followed to where its
    // record stands then: near the end of the records the fill puts the records before the first above
    // it, and the rows stay where they were.
    goPast("records that cannot scroll by one leave the row entered last; its record is still reached", [&] {
        if (fgd1->Col() >= 1 && fgd1->Row() == fgd1->Rows() - 1 && m_vsc->Value() < m_vsc->Max()) {
            const Variant entered = m_rows.Key(fgd1->Row());
            const int above = fgd1->Row() - 1;
            m_vsc->setValue(m_vsc->Value() + 1);
            const int followed = m_rows.RowShowing(entered);
            const int row = followed >= m_rows.FirstRow() && followed < fgd1->Rows() ? followed : above;
            m_fSettingGridCell = true;
            fgd1->setRow(row);
            m_fSettingGridCell = false;
        }
    });
    m_fSettingGridCell = false;
    Err().Clear();
    if (!goPast("a record that cannot be reached leaves the current one; the grid's cell goes back to it",
                [&] { MoveToGridRow(fgd1->Row()); })) {
        m_rows.NoteRefusedMove();
        // The user goes back to the cell they were editing, where what they typed is, unless the refusal
        // sent them to a value the record misses. A click on a row's marker entered its first column.
        if (!m_record.TakeSentToMissingValue() && leftCol >= fgd1->FixedCols())
            goPast("a column that cannot be found again keeps the one clicked; the record keeps its edit",
                   [&] {
                       m_activeColumn = m_mColumns->Item(Variant(int32_t(leftCol)));
                       m_intActiveCol = leftCol;
                   });
        m_fSettingGridCell = true;
        goPast("a row the grid refuses leaves its cell where the user put it; the current record is marked",
               [&] {
                   fgd1->setRow(std::max(m_rows.ActiveRow(), fgd1->FixedRows()));
                   if (m_intActiveCol >= fgd1->FixedCols())
                       fgd1->setCol(m_intActiveCol);
               });
        m_fSettingGridCell = false;
        const int back = fgd1->Col();
        wide = back >= 0 && back < fgd1->Cols() && fgd1->ColWidth(back) > 0;
    }
    Err().Clear();
    if (wide)
        goPast("a cell that cannot be edited leaves the grid without an editor; a click tries again",
               [&] { SetCellEditorActive(true); });
    fgd1->setFocusRect(flexFocusLight);
    fgd1->setHighLight(flexHighlightNever);
    m_rows.NoteCell(fgd1->Row(), fgd1->Col());
    fgd1->setRedraw(true);
    Err().Clear();
}

void tbv::onGridLeaveCell()
{
    m_fBetweenCells = true;
    if (m_fSettingGridCell || m_fGridMovedByCode)
        return;
    m_rows.ForgetRefusedMove();
    if (!m_cellEdit.Editing())
        return;
    // Only what closing the editor meets counts: errors another step left on the connection (a statement
    // of the workspace the engine refused, already told) would hold the person on the cell without a word.
    if (m_cnnConnection)
        goPastAndClear(
            "errors left from before that cannot be cleared are shown with the leave's own, if any",
            [&] { m_cnnConnection->Errors().Clear(); });
    // Closing the editor writes its text into the column; a value the field refuses is a failed leave.
    const bool valid = goPast("a refused value was shown as the editor closed; the user stays on its cell",
                              [&] { SetCellEditorActive(false); }) &&
                       !ErrorPending();
    bool fOk = true;
    if (valid && m_activeColumn && m_activeColumn->Dirty())
        emit ValidateValue(m_intActiveCol, fOk);
    if (!valid || !fOk)
        KeepGridCell(true);
    Err().Clear();
}

void tbv::onGridSelChange()
{
    // The control's own moves of the grid's cell (drawing a marker in column 0) select nothing.
    if (m_fSelChanging || m_fGridMovedByCode || m_fSettingGridCell)
        return;
    m_fSelChanging = true;
    goPastAndClear("a save that fails has shown why; the row stays selected with its edit", [&] {
        const bool wholeRow = fgd1->Col() == 0 || (fgd1->Cols() > 2 && fgd1->ColSel() == fgd1->Cols() - 1 &&
                                                   fgd1->Col() == fgd1->FixedCols());
        // The click whose move to its row was refused has told why once: its selection of the whole
        // row is no second attempt.
        if (!wholeRow || m_rows.TakeRefusedMove())
            return;
        SetCellEditorActive(false);
        SelectGridColumn(0);
        fgd1->setColSel(fgd1->Cols() - 1);
        fgd1->setHighLight(flexHighlightAlways);
        fgd1->setFocusRect(flexFocusHeavy);
        if (EditModeOf() > 0) {
            bool ok = false;
            SaveRecord(ok);
        }
    });
    m_fSelChanging = false;
}

void tbv::StepCheckBoxValue()
{
    Column *c = m_activeColumn;
    if (!c)
        return;
    // A value the field refuses is the user's to see, not the grid's to drop.
    shownStep(QStringLiteral("DisplayValue"), [&] {
        bool nullable = false;
        const std::shared_ptr<StdDataFormat> format = c->DataFormat();
        if (format && format->Type() != 0) {
            nullable = !basPimGrid::VariantEquals(format->FalseValue(), format->NullValue());
        } else if (const std::shared_ptr<ado::Field> shown = c->DisplayField()) {
            nullable = basAdoSupport::FieldTakesNull(*shown);
        }
        const Variant v = c->DisplayValue();
        Variant next;
        if (v.vt() != vbBoolean)
            next = Variant(false);
        else if (!v.boolValue())
            next = Variant(true);
        else
            next = nullable ? Variant::null() : Variant(false);
        c->setDisplayValue(next);
    });
}
