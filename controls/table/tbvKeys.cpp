// The keyboard: keys from the grid, the cell editor and the control itself become moves between cells
// and records and the control's commands. Key codes and shift bits are the forms runtime's.
#include "tbv.h"

#include "Column.h"
#include "Columns.h"
#include "ComError.h"
#include "Conversions.h"
#include "Extender.h"
#include "FlexGrid.h"
#include "KeyCodes.h"
#include "LongWork.h"
#include "Screen.h"
#include "StatusBar.h"
#include "basLocale.h"
#include "basPimGridError.h"
#include "tbt.h"
#include "txt.h"
#include "vsc.h"

#include <QKeyEvent>
#include <QToolTip>

#include <algorithm>
#include <optional>

namespace {
constexpr int32_t firstColumn = -32768;
constexpr int32_t lastColumn = 32767;
constexpr int32_t tbvKeyShift = 65536;
} // namespace

bool tbv::ColumnIsEditable(int index) const
{
    // The keys stop at the columns the user can change; where none can be changed (a read-only source)
    // they stop at every shown column, so that the user can still move along the row and read it.
    const auto stop = [&](int i, bool anyShown) {
        bool yes = false;
        goPastAndClear("a column that cannot be read is no stop for the keys; the next one is", [&] {
            Column *c = m_mColumns->Item(Variant(int32_t(i)));
            yes = c->Width() >= 1 && (anyShown || !c->ReadOnly());
        });
        return yes;
    };
    if (stop(index, false))
        return true;
    for (int i = 1; i <= m_mColumns->Count(); ++i)
        if (stop(i, false))
            return false;
    return stop(index, true);
}

int32_t tbv::ColumnMoveTarget(int32_t intColMove, int32_t &lngRowMove, bool &fWrap) const
{
    const int32_t n = m_mColumns->Count();
    const int32_t a = m_intActiveCol;
    const int32_t s = intColMove >= 1 ? 1 : -1;
    // Hidden and read-only columns between here and the target do not count as steps. The walk
    // stays inside the columns, so it works from the first and the last column alike.
    for (int32_t i = a; i != a + intColMove && i + s >= 1 && i + s <= n;) {
        i += s;
        if (!ColumnIsEditable(i))
            intColMove += s;
    }
    if (a + intColMove > n && fWrap) {
        intColMove = firstColumn;
        lngRowMove = 1;
        fWrap = false;
    }
    if (a + intColMove < 1) {
        if (fWrap) {
            intColMove = lastColumn;
            lngRowMove = -1;
        } else {
            if (n < 1)
                return 0;
            int32_t target = 0;
            for (int32_t i = 1; i <= n && !target; ++i)
                if (ColumnIsEditable(i))
                    target = i;
            intColMove = target ? target - a : 0;
        }
    }
    if (a + intColMove >= n) {
        int32_t target = 0;
        for (int32_t i = n; i >= 1 && !target; --i)
            if (ColumnIsEditable(i))
                target = i;
        intColMove = target ? target - a : 0;
    }
    return intColMove;
}

void tbv::HandleKeyDown(int16_t &KeyCode, int16_t &Shift)
{
    // A key that reaches the control from inside the wait of its long work, or before a request's work
    // started, is refused (LongWork.h).
    if (!m_longWork->admit()) {
        KeyCode = 0;
        return;
    }
    if (PositionBoxOpen())
        return;
    // Ctrl+End and F5 are long work: asked for here, they run from the event loop, where this handler
    // takes the key again as the work itself.
    const bool toEnd = KeyCode == vk::End && Shift == vbCtrlMask;
    if ((toEnd || (KeyCode == vk::F5 && Shift == 0)) && !m_longWork->running()) {
        const int16_t code = KeyCode;
        KeyCode = 0;
        m_longWork->request(
            toEnd ? LongWork::MoveToEnd : LongWork::Requery,
            [this, code, Shift] {
                int16_t k = code;
                int16_t s = Shift;
                HandleKeyDown(k, s);
            },
            [this](bool ok) {
                if (!ok)
                    basPimGrid::ShowError(m_cnnConnection, basPimGrid::errorModeOk,
                                          QStringLiteral("Refresh"));
            });
        return;
    }
    // The requery's failure goes to the request, which shows it.
    std::optional<ComError> refreshFailed;
    const int32_t key = int32_t(Shift) * tbvKeyShift + KeyCode;
    int32_t lngRowMove = 0;
    int32_t intColMove = 0;
    bool fWrap = false;
    bool fToLast = false;
    const bool editorVisible = CellEditorVisible();
    FieldTextEditor *editor = editorVisible ? CellEditorField() : nullptr;
    // The form view's page is its one record; the scroller's bar keeps a page of at least two of its units.
    const int32_t page = View() == FormView ? 1 : m_vsc->LargeChange();
    const auto consume = [&](bool shiftToo) {
        KeyCode = 0;
        if (shiftToo)
            Shift = 0;
    };

    switch (key) {
    case vk::Up:
        lngRowMove = -1;
        break;
    case vk::Down:
        lngRowMove = 1;
        break;
    case vk::Prior:
        lngRowMove = -page;
        break;
    case vk::Next:
        lngRowMove = page;
        break;
    case vbCtrlMask *tbvKeyShift + vk::Home:
        lngRowMove = INT32_MIN;
        break;
    case vbCtrlMask *tbvKeyShift + vk::End:
        // Past every row there is: the window scrolls to the end and the last record becomes current,
        // as Ctrl+Home makes the first one current.
        lngRowMove = INT32_MAX;
        fToLast = true;
        break;
    case vk::Home:
        if (!editor) {
            intColMove = firstColumn;
        } else {
            if (editor->CaretAtStart() || CellEditorField()->Locked()) {
                if (fgd1->Col() == fgd1->FixedCols())
                    lngRowMove = fgd1->FixedRows() - fgd1->Row();
                else
                    intColMove = firstColumn;
            }
            SetCellEditorActive(true);
        }
        break;
    case vk::End:
        if (!editor) {
            intColMove = lastColumn;
        } else {
            if (editor->CaretAtEnd() || CellEditorField()->Locked()) {
                if (fgd1->Col() == fgd1->Cols() - 1)
                    lngRowMove = fgd1->Rows() - 2 - fgd1->Row();
                else
                    intColMove = lastColumn;
            }
            SetCellEditorActive(true);
        }
        break;
    case vk::Left:
    case vbShiftMask *tbvKeyShift + vk::Return:
        // A locked cell has nothing to edit: the caret does not keep the user in it.
        if (editor ? editor->AllSelected() || editor->CaretAtStart() || CellEditorField()->Locked()
                   : m_cellEdit.CheckCellEditable())
            intColMove = -1;
        fWrap = key != vk::Left;
        break;
    case vk::Right:
    case vk::Return:
        if (editor ? editor->AllSelected() || editor->CaretAtEnd() || CellEditorField()->Locked()
                   : m_cellEdit.CheckCellEditable())
            intColMove = 1;
        fWrap = key == vk::Return;
        break;
    case vk::Tab:
    case vbShiftMask *tbvKeyShift + vk::Tab:
        // Tab goes on as Enter does, Shift+Tab back as Shift+Enter, wherever the caret is: typing a
        // record field by field, each value goes into its own field.
        intColMove = key == vk::Tab ? 1 : -1;
        fWrap = true;
        break;
    case vbCtrlMask *tbvKeyShift + vk::Return:
        intColMove = firstColumn;
        lngRowMove = 1;
        break;
    case vk::Escape:
    case vbCtrlMask *tbvKeyShift + 'Z':
    case vbAltMask *tbvKeyShift + vk::Back: {
        consume(false);
        bool fDelete = false;
        DeleteOrUndo(fDelete);
        break;
    }
    case vbCtrlMask *tbvKeyShift + vk::OemPlus:
    case vbCtrlMask *tbvKeyShift + vk::Add:
        consume(false);
        goPast("AddNewRecord shows what the engine refuses itself; a host's cancel is the host's answer",
               [&] { AddNewRecord(); });
        break;
    case vbCtrlMask *tbvKeyShift + vk::OemMinus:
    case vbCtrlMask *tbvKeyShift + vk::Subtract: {
        consume(false);
        bool fDelete = true;
        DeleteOrUndo(fDelete);
        break;
    }
    case vk::Delete:
        // Del on a record its selector selected deletes it as Delete Record does: the first press marks
        // it, the next one (or Delete Record) deletes it, Esc keeps it. In a cell Del is the editor's.
        if (m_record.DeleteMarked() || (!editor && RecordSelectedWhole())) {
            consume(false);
            bool fDelete = true;
            DeleteOrUndo(fDelete);
        }
        break;
    case vk::F5:
        consume(false);
        // A requery that fails is shown, as from the toolbar's button: by the request's completion.
        if (!goPast("the request's completion shows a requery that fails",
                    [&] { Refresh(WithRecordSource); }))
            refreshFailed = Err().toComError();
        break;
    case vbCtrlMask *tbvKeyShift + vk::F5:
        consume(false);
        if (!goPast("a record that cannot be read again is shown", [&] { Refresh(DataOfRow); }))
            basPimGrid::ShowError(m_cnnConnection, basPimGrid::errorModeOk, QStringLiteral("Refresh"));
        break;
    case vk::F12:
        consume(false);
        goPast("the window keeps its size; nothing of the records changes", [&] { SizeParent(true); });
        break;
    case vbCtrlMask *tbvKeyShift + 'G':
        consume(true);
        // The scroller's focus handling opens the record-position box.
        goPastAndClear("a scroller that takes no focus opens no position box; the record stays as it is",
                       [&] { m_vsc->setFocus(); });
        return;
    case vk::F4:
    case vbAltMask *tbvKeyShift + vk::Down:
        if (cmdButton->isVisible()) {
            consume(true);
            goPastAndClear("opening the list asks the user about each step that fails",
                           [&] { ComboButtonClick(); });
            return;
        }
        // A text too long for its cell opens in the zoom box, as its button does.
        if (m_cellEdit.Editing() && CellEditorField() &&
            (CellEditorField()->IsDateMode() || cmdZoom->isVisible())) {
            consume(true);
            goPastAndClear("opening the zoom box asks the user about each step that fails; an entry that "
                           "does not read keeps the cell",
                           [&] { ZoomButtonClick(); });
            return;
        }
        break;
    default:
        if (Shift <= vbShiftMask && editor && typesCharacter(KeyCode)) {
            if (CellEditorField()->Locked())
                TellReadOnly();
            else if (CellEditorField()->VarType() == varTypeBinary)
                TellBinaryValue();
        }
        break;
    }

    // A move down past the records counted so far while the engine still sorts them aside waits for the
    // sort as long work, the program answering meanwhile; asked for here, the key comes again as its work.
    // So does a move whose scroll the scroller's own handling would put off for the sort (a page up near
    // the end while the next keys are on their way): the key's row moves within the window it scrolled,
    // which must have moved first.
    if ((lngRowMove != 0 || fToLast) && fgd1->isEnabled()) {
        int64_t from = m_vsc->Value();
        if (View() == GridView)
            from += std::max(0, fgd1->Row() - m_rows.FirstRow());
        int64_t needed = fToLast ? INT64_MAX : lngRowMove > 0 ? RecordsShownFrom(from + lngRowMove) : 0;
        if (!fToLast && View() == GridView) {
            const RowsWindow::KeyMove scroll =
                m_rows.MoveByKey(fgd1->Row(), lngRowMove, m_vsc->Value(), m_vsc->Min(), m_vsc->Max());
            if (scroll.value && *scroll.value != m_vsc->Value())
                needed = std::max(needed, RecordsShownFrom(*scroll.value));
        }
        if (needed > 0 && MoveWaitsForSort(needed)) {
            if (!m_longWork->running()) {
                const int16_t code = KeyCode;
                const int16_t shift = Shift;
                consume(true);
                m_longWork->request(LongWork::AwaitKeys, [this, code, shift] {
                    int16_t k = code;
                    int16_t s = shift;
                    HandleKeyDown(k, s);
                });
                return;
            }
            if (!AwaitSortedKeys(fToLast)) {
                consume(true);
                return;
            }
        }
    }
    if ((intColMove != 0 || lngRowMove != 0) && fgd1->isEnabled()) {
        consume(false);
        if (m_cellEdit.Editing()) {
            // An entry the editor cannot read keeps the user in the cell.
            SetCellEditorActive(false);
            Column *active = m_activeColumn;
            if (active && active->Dirty()) {
                bool ok = true;
                emit ValidateValue(m_intActiveCol, ok);
                if (!ok) {
                    SetCellEditorActive(true);
                    return;
                }
            }
        }
        if (intColMove != 0)
            intColMove = ColumnMoveTarget(intColMove, lngRowMove, fWrap);
        if (fToLast)
            CountToLastRecord();
        const int r = fgd1->Row();
        // The form view shows one record, which its scroller moves: every row move is a scroll there.
        const RowsWindow::KeyMove move =
            View() == FormView ? FormViewMove(lngRowMove, fToLast)
                               : m_rows.MoveByKey(r, lngRowMove, m_vsc->Value(), m_vsc->Min(), m_vsc->Max());
        if (move.value)
            goPast("a scroll that cannot be made leaves the window of rows where it was; the row move below "
                   "still applies",
                   [&] { m_vsc->setValue(*move.value); });
        if (intColMove != 0)
            FocusColumn(QString(), int16_t(std::clamp<int32_t>(m_intActiveCol + intColMove, 1, 32767)));
        if (View() == GridView) {
            Err().Clear();
            // The new-record row below the last record is not a record to move to.
            const int row = m_rows.LandingRow(r, move.rowMove, fgd1->Rows(), fToLast);
            // A move that failed (a refused save) leaves the grid's cell where it was: its cell-entry
            // handling brings the active column and the record back in line with it.
            if (!goPast("a move that failed was shown where it failed; the grid's cell goes back below",
                        [&] { MoveToGridRow(row); })) {
                m_rows.ForgetLastRow();
                goPast("the grid's cell-entry handling shows what it cannot do itself",
                       [&] { onGridEnterCell(); });
            }
        }
    }
    Err().Clear();
    if (m_rows.ActiveRow() < 0)
        goPast("rows that cannot be painted now are painted at the next fill",
               [&] { FillGrid(Variant(true)); });
    goPast("a cell editor that does not open leaves the grid's cell to click; the record keeps its values",
           [&] { SetCellEditorActive(true); });
    Err().Clear();
    if (refreshFailed)
        throw *refreshFailed;
}

RowsWindow::KeyMove tbv::FormViewMove(int32_t lngRowMove, bool toLast)
{
    const int32_t value = m_vsc->Value();
    if (lngRowMove == 0)
        return RowsWindow::KeyMove{std::nullopt, 0};
    // The scroller's end past the last record is the new record; the last record is the end of Ctrl+End.
    int32_t max = m_vsc->Max();
    if (toLast)
        goPastAndClear("a count that cannot be read leaves the scroller's end as the last position",
                       [&] { max = std::clamp(CLng(RecordCount()), m_vsc->Min(), max); });
    const int64_t to = std::clamp<int64_t>(int64_t(value) + lngRowMove, m_vsc->Min(), max);
    if (to == value)
        return RowsWindow::KeyMove{std::nullopt, 0};
    return RowsWindow::KeyMove{int32_t(to), 0};
}

void tbv::TellReadOnly(QWidget *field)
{
    const QString text = basLocale::LoadLocaleString(ReadOnly() ? 2712 : 2713);
    // The status bar says it at every key, quietly; the tip beside the cell once for each source, so
    // that a user who types into a cell that takes nothing learns why without a window to close.
    TellInStatusBar(text);
    if (m_cellEdit.FirstReadOnlyNotice(m_mrec.get()))
        TipBelowCell(text, field);
}

void tbv::TellBinaryValue(QWidget *field)
{
    // A binary value is not typed: its window (F4, Alt+Down or the cell's button) shows and changes it.
    const QString text = basLocale::LoadLocaleString(2714);
    if (!TellInStatusBar(text))
        TipBelowCell(text, field);
}

void tbv::TellKeyRefused(QWidget *field, bool binaryValue)
{
    // A field of the form view says what the grid's cell says.
    if (binaryValue)
        TellBinaryValue(field);
    else
        TellReadOnly(field);
}

void tbv::TakeBackRefusal()
{
    ClearToldStatus();
}

void tbv::TipBelowCell(const QString &text, QWidget *field)
{
    Extender *editor = m_cellEdit.Editor();
    QWidget *anchor = field                        ? field
                      : editor && editor->widget() ? editor->widget()
                                                   : static_cast<QWidget *>(fgd1);
    QToolTip::showText(anchor->mapToGlobal(QPoint(0, anchor->height())), text, anchor, QRect(), 5000);
}

bool tbv::TellInStatusBar(const QString &text)
{
    // The window the control stands in: a child window's is the main window, whose bar holds the
    // program's state texts.
    StatusBar *bar = nullptr;
    if (QWidget *top = window())
        bar = top->findChild<StatusBar *>(QString(), Qt::FindDirectChildrenOnly);
    if (!bar || !bar->isVisible())
        return false;
    bar->setSimpleText(text);
    m_statusTold = bar;
    m_statusToldText = text;
    return true;
}

void tbv::ClearToldStatus()
{
    if (m_statusTold && m_statusTold->SimpleText() == m_statusToldText)
        m_statusTold->setSimpleText(QString());
    m_statusTold = nullptr;
    m_statusToldText.clear();
}

bool tbv::RecordSelectedWhole()
{
    // The selector's click selects the row from the marker column to the last column.
    return View() == GridView && m_rows.ActiveRow() >= fgd1->FixedRows() &&
           fgd1->Row() == m_rows.ActiveRow() && fgd1->RowSel() == fgd1->Row() && fgd1->Col() == 0 &&
           fgd1->ColSel() == fgd1->Cols() - 1;
}

void tbv::TellDeleteMark()
{
    // The mark alone does not say that the record is still there, nor what the next key does.
    QWidget *anchor =
        IsGridViewShown() == GridView ? static_cast<QWidget *>(fgd1) : static_cast<QWidget *>(this);
    QPoint at(0, anchor->height() / 2);
    if (anchor == fgd1 && m_rows.ActiveRow() >= 1 && m_rows.ActiveRow() < fgd1->Rows()) {
        // Below the marked row: the grid shows its rows from the first on.
        double below = 0;
        for (int row = 0; row <= m_rows.ActiveRow(); ++row)
            below += fgd1->RowHeight(row);
        at = fgd1->viewport()->mapTo(fgd1, QPoint(0, twipsToPixelsY(below)));
    }
    QToolTip::showText(anchor->mapToGlobal(at), basLocale::LoadLocaleString(2721), anchor, QRect(), 10000);
}

void tbv::keyPressEvent(QKeyEvent *event)
{
    int16_t KeyCode = int16_t(vkFromKeyEvent(event));
    int16_t Shift = int16_t(shiftFromModifiers(event->modifiers()));
    if (KeyCode != 0) {
        goPastAndClear("each command a key runs shows its own failure; the key is gone past either way",
                       [&] { HandleKeyDown(KeyCode, Shift); });
    }
    if (KeyCode == 0)
        event->accept();
    else
        QWidget::keyPressEvent(event);
}
