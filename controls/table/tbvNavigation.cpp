// Record positions, counts and moves: the grid shows a window of records read from the painting
// clone while the bound recordset stands on the current record, and the count keeps the record
// scroller's range while an asynchronous fetch still brings records.
#include "tbv.h"

#include "Column.h"
#include "Columns.h"
#include "ComError.h"
#include "Connection.h"
#include "Conversions.h"
#include "FlexGrid.h"
#include "RecordCounts.h"
#include "Recordset.h"
#include "Toolbar.h"
#include "basPimGridError.h"
#include "basPimGridValues.h"
#include "vsc.h"

#include <cstdlib>

// Raises ObjectVariableNotSet when no recordset is bound, so code that takes the reference needs
// no null test of its own; paintClone does the same for the painting clone.
ado::Recordset &tbv::bound() const
{
    if (!m_mrec)
        raiseError(vbErr::ObjectVariableNotSet);
    return *m_mrec;
}

ado::Recordset &tbv::paintClone() const
{
    if (!m_recPaint)
        raiseError(vbErr::ObjectVariableNotSet);
    return *m_recPaint;
}

// Never fails: mode is assigned only when the read succeeds, so -1 survives both a null recordset
// and a failed read. Comparisons with adEditAdd or adEditInProgress are then simply false.
int32_t tbv::EditModeOf()
{
    int32_t mode = -1;
    if (m_mrec)
        goPastAndClear("a closed or lost recordset has no edit to tell of: -1, and the record's changes are "
                       "judged by Dirty, which keeps an edit it cannot read",
                       [&] { mode = m_mrec->EditMode(); });
    return mode;
}

bool tbv::IsServerCursor()
{
    return m_mrec && m_mrec->CursorLocation() == ado::adUseServer;
}

// Folds the unknown mode -1 into 0, which is ADO's value for no edit, for callers that have no use
// for a third state.
int32_t tbv::SafeEditMode()
{
    const int32_t mode = EditModeOf();
    return mode < 0 ? 0 : mode;
}

// Looks in two places, because a provider can leave entries in the connection's Errors collection
// without the call itself raising anything into Err.
bool tbv::ErrorPending()
{
    if (Err())
        return true;
    return m_cnnConnection && m_cnnConnection->Errors().Count() > 0;
}

// During an add on a server cursor the position is computed as one past the count instead of being
// read: with 10 records the new one is at 11. The cursor type comes from the bound recordset, the
// edit mode from rs itself.
Variant tbv::AbsolutePositionOf(ado::Recordset &rs)
{
    if (IsServerCursor() && rs.EditMode() == ado::adEditAdd)
        return Variant(int32_t(rs.RecordCount() + 1));
    return Variant(int32_t(rs.AbsolutePosition()));
}

// The extra record depends on the bound recordset's edit mode, not on rs, so the painting clone's
// count also includes a record being added to the bound one. With a server cursor, 10 records give
// 11 during an add.
int32_t tbv::RecordCountOf(ado::Recordset &rs)
{
    return rs.RecordCount() + (EditModeOf() == ado::adEditAdd && IsServerCursor() ? 1 : 0);
}

bool tbv::IsNewRowMark(const Variant &varKey) const
{
    return RowsWindow::IsNewRowMark(varKey);
}

// During an add on a server cursor the result may be a string mark instead of a bookmark: "*0"
// when the record is dirty, "*1" when it is untouched. GoToBookmark recognises these marks by
// their string type.
Variant tbv::BookmarkOf(ado::Recordset &rs)
{
    if (EditModeOf() == ado::adEditAdd && IsServerCursor()) {
        Variant key(Dirty() ? QStringLiteral("*0") : QStringLiteral("*1"));
        goPastAndClear("a new record the engine has not numbered yet has no bookmark: the new-row mark "
                       "stands for it",
                       [&] { key = rs.Bookmark(); });
        // The failed bookmark read may have left entries on the connection, and ErrorPending would
        // count them as the failure of a later, unrelated step.
        if (m_cnnConnection)
            m_cnnConnection->Errors().Clear();
        return key;
    }
    return rs.Bookmark();
}

// Counterpart of BookmarkOf: a new-row mark starts an add, and a key that is not a string is set
// as a real bookmark.
void tbv::GoToBookmark(ado::Recordset &rs, const Variant &key)
{
    if (key.vt() == vbString) {
        // A string is accepted only as a new-row mark and only for the bound recordset, compared
        // by address, so the painting clone can never start an add.
        if (!IsNewRowMark(key) || &rs != m_mrec.get())
            raiseError(vbErr::InvalidProcedureCall);
        // In ADO a second AddNew during an add first saves the pending record, so an add already
        // running is left alone.
        if (m_mrec->EditMode() == ado::adEditAdd)
            return;
        m_mrec->AddNew();
        return;
    }
    rs.setBookmark(key);
}

// Refreshes the known count on each call before returning it; without a bound recordset the answer
// comes from CountNothing.
Variant tbv::RecordCount()
{
    if (!m_mrec)
        return m_record.CountNothing();
    goPastAndClear("a count that cannot be read now keeps the one known; it only sizes the scroller", [&] {
        // State is a set of bits, so it is compared for equality: open is 1 and fetching is 8, and
        // 9 therefore counts as incomplete. The exact count is then passed as 0 along with
        // complete = false.
        const bool complete = m_mrec->State() == ado::adStateOpen;
        const int32_t exact = complete ? RecordCountOf(bound()) : 0;
        m_record.Recount(complete, exact, EditModeOf() == ado::adEditAdd);
    });
    return m_record.Count();
}

// Takes two kinds of value: an array hands over an adapter object under a string key, and anything
// else is a new count that also resizes the scroller.
void tbv::setRecordCount(const Variant &count)
{
    if (count.isArray()) {
        // The host's adapters (tbvAdapters.cpp).
        const SafeArray &a = count.arrayValue();
        // An array of another shape, or one with an unknown key, is ignored without an error and
        // never reaches the count.
        if (a.dims() != 1 || a.count() < 2)
            return;
        // Elements are addressed from the lower bound, so arrays that start at 0 and at 1 both
        // work.
        const Variant key = a.at(a.lbound());
        const Variant object = a.at(a.lbound() + 1);
        if (key.vt() != vbString)
            return;
        if (key.stringValue() == QLatin1String("tbvDotnet")) {
            m_objDataAdapter = object.object();
            m_dataAdapterRef = object.sharedObject();
        } else if (key.stringValue() == QLatin1String("ftbConDotnet")) {
            m_objConnectionAdapter = object.object();
            m_connectionAdapterRef = object.sharedObject();
        }
        return;
    }
    // When SetCount answers false the scroller is left as it is.
    if (!m_record.SetCount(count))
        return;
    const RecordCounts::ScrollerRange range = RecordCounts::Range(
        CLng(count), m_rows.Lines(), View() == FormView, m_lngUpdatability, EditModeOf() == ado::adEditAdd);
    // LargeChange is 16 bits wide: without the clamp a page of 40000 would turn into -25536 in the
    // cast. Page size and range are set in separate guarded steps, so a refusal of one does not
    // stop the other.
    goPastAndClear("the scroller keeps its page size; the records are not touched",
                   [&] { m_vsc->setLargeChange(int16_t(std::clamp(range.largeChange, 0, 32767))); });
    goPastAndClear("the scroller keeps its range until the next count; the records are not touched",
                   [&] { m_vsc->setMax(range.max); });
}

void tbv::ActivateRecord()
{
    activateRecord(true);
}

// Brings the controls and the grid in line with the record the bound recordset stands on. It does
// nothing while InternalMove is on, which MoveToGridRow uses to keep this from running in the
// middle of AddNew.
void tbv::activateRecord(bool intoView)
{
    if (!m_recPaint || m_layout.FittingLines() || m_record.InternalMove())
        return;
    if (IsGridViewShown() == FormView) {
        goPast("each field control takes its value on its own and marks a value it refuses, so one "
               "refusal leaves the others showing the record",
               [&] { PushData(); });
        // The flag covers only the setValue below. A failure there is held by goPast, so the line
        // that lowers the flag is still reached.
        m_fSettingScroller = true;
        goPast("a record whose position cannot be read leaves the scroller where it was; the record "
               "itself is current",
               [&] { m_vsc->setValue(CLng(AbsolutePositionOf(bound()))); });
        m_fSettingScroller = false;
    }
    LoadCurrentValues();
    ShowCurrentRecordInGrid();
    // No active row after ShowCurrentRecordInGrid means the record is not among the painted rows;
    // they are refilled only if the caller wants it in view.
    if (m_rows.ActiveRow() < 0 && intoView)
        goPast("rows that cannot be painted now are painted at the next fill; the current record is "
               "already loaded",
               [&] { FillGrid(Variant(true)); });
    // goPast, unlike goPastAndClear, leaves its error in Err, so it is cleared here before
    // listeners run.
    Err().Clear();
    emit NewActiveRecord();
    SetCellEditorActive(true);
}

// Leaves the old record first, saving it if dirty and cancelling it otherwise, then reaches the
// new row by bookmark or AddNew, and only then marks that row active. Callers learn of a refused
// move from Err: it is set on the failure returns and cleared at the normal end.
void tbv::MoveToGridRow(int row)
{
    if (row == m_rows.ActiveRow())
        return;
    if (!m_mrec) {
        // Without a recordset no row holds a record to move to (its rows went with it).
        m_rows.setActiveRow(-1);
        return;
    }
    // Both values are read before anything changes: the steps below close the cell editor and may
    // end the add, and the old state is still needed afterwards.
    const bool wasEditing = IsCellEditing();
    const int32_t editMode = EditModeOf();
    Variant currentKey;
    if (m_mrec)
        goPastAndClear("without the current record's key every row counts as another record, so the edit "
                       "is checked before leaving",
                       [&] { currentKey = BookmarkOf(bound()); });
    const int first = int(fgd1->FixedRows());
    const auto keyOf = [&](int r) { return m_rows.Key(r); };
    // A negative row is not another record, so moving to no row neither saves nor cancels the
    // edit.
    const bool toOther = row >= 0 && !basPimGrid::VariantEquals(keyOf(row), currentKey);
    if (toOther) {
        bool dirty = false;
        if (!ReadDirtyBeforeLeaving(dirty))
            return;
        if (dirty) {
            bool ok = false;
            SaveRecord(ok);
            if (!ok) {
                // A save can be refused without an error being set; one is raised so that the
                // caller does not take the silent return for a completed move.
                if (!Err())
                    Err().Raise(440);
                return;
            }
        } else {
            SetCellEditorActive(false);
            CancelRecordUpdate();
            // The abandoned new row gets the mark of an untouched one again, whatever key it
            // carried during the add, so that selecting it later starts a fresh add.
            if (editMode == ado::adEditAdd && m_rows.ActiveRow() >= 0)
                m_rows.SetKey(m_rows.ActiveRow(), Variant(QStringLiteral("*1")));
        }
    }
    // Redraw stays off while rows and markers change; each return from here on has to switch it on
    // again.
    fgd1->setRedraw(false);
    if (m_rows.ActiveRow() >= 0 && m_rows.ActiveRow() < fgd1->Rows())
        SetRowMarker(m_rows.ActiveRow(), IsNewRowMark(keyOf(m_rows.ActiveRow())) ? 1 : 0);
    bool addStarted = false;
    bool addOk = true;
    bool moveDone = false;
    // Rows below first are the fixed ones: with one fixed row, row 0 is no record. Such a row, or
    // one past the end, leaves no row active.
    if (row < first || row >= fgd1->Rows()) {
        m_rows.setActiveRow(-1);
    } else {
        if (toOther)
            SetCellEditorActive(false);
        // Marker numbers used here: 0 for a plain row, 1 for the empty new-record row, 2 for the
        // current record, 3 for a new record without changes, 4 for an edit in progress, 5 for a
        // new record with changes.
        int32_t picture = 0;
        bool cancelled = false;
        if (IsNewRowMark(keyOf(row))) {
            if (EditModeOf() == ado::adEditAdd) {
                picture = Dirty() ? 5 : 3;
            } else {
                bool cancel = false;
                // A listener that sets cancel prevents AddNew, and the activation further down is
                // skipped as well.
                emit BeforeAddNew(cancel);
                SetCellEditorActive(false);
                if (cancel) {
                    cancelled = true;
                } else {
                    // While this is on, activateRecord returns at once, so a call made during
                    // AddNew cannot load a half-made record. AddNew counts as successful only if
                    // ErrorPending finds nothing on the connection either.
                    m_record.setInternalMove(true);
                    addOk = goPast("a new record the engine refuses is put back below and its error "
                                   "left for the caller to show",
                                   [&] { bound().AddNew(); }) &&
                            !ErrorPending();
                    m_record.setInternalMove(false);
                    addStarted = true;
                    picture = 3;
                    if (!addOk) {
                        // The row stays the empty new-record row and the record that was current
                        // stays current; the failure is left for the caller.
                        const ComError failure = Err() ? Err().toComError() : ComError(440);
                        // The failure was copied beforehand because the marker, the event and the
                        // repainting may change Err; it is put back just before returning.
                        SetRowMarker(row, 1);
                        bool ok = false;
                        emit AfterAddNew(ok);
                        m_rows.setActiveRow(-1);
                        ShowCurrentRecordInGrid();
                        fgd1->setRedraw(true);
                        Err().set(failure);
                        return;
                    }
                    // The field controls show the new record, in grid view too.
                    PushData();
                }
            }
        } else {
            // The recordset may already stand on this row's record, for instance when no row was
            // active; then neither a move nor a reload is needed.
            if (!basPimGrid::VariantEquals(keyOf(row), currentKey)) {
                if (EditModeOf() == ado::adEditAdd) {
                    CancelRecordUpdate();
                    if (m_rows.ActiveRow() >= 0)
                        m_rows.SetKey(m_rows.ActiveRow(), Variant(QStringLiteral("*1")));
                }
                if (!goPast("a record that cannot be reached is shown, and the record that was current "
                            "stays current below",
                            [&] { bound().setBookmark(keyOf(row)); })) {
                    // Marking the row active while the recordset stands on the record before would put
                    // what the user types next into that record.
                    const ComError failure = Err().toComError();
                    basPimGrid::ShowError(m_cnnConnection, basPimGrid::errorModeOk, QString());
                    m_rows.setActiveRow(-1);
                    ShowCurrentRecordInGrid();
                    fgd1->setRedraw(true);
                    if (wasEditing)
                        SetCellEditorActive(true);
                    Err().set(failure);
                    return;
                }
                ActivateRecord();
                // ActivateRecord loads the current values itself, so the later LoadCurrentValues
                // is left to the new-record path.
                moveDone = true;
            }
            picture = EditModeOf() == ado::adEditInProgress ? 4 : 2;
        }
        if (!cancelled) {
            m_rows.setActiveRow(row);
            SetRowMarker(row, picture);
            if (toOther && !moveDone)
                LoadCurrentValues();
            PaintRow(row);
            m_rows.NoteCell(row, fgd1->Col());
            // The old value is restored instead of false, so a call nested in another move by code
            // does not end the outer one's protection.
            const bool moved = m_fGridMovedByCode;
            m_fGridMovedByCode = true;
            goPastAndClear("the grid's cell stays where the user put it; the record is already current",
                           [&] { fgd1->setRow(row); });
            m_fGridMovedByCode = moved;
            // Success is announced only once the row is active, marked and painted, so listeners
            // find the grid already on the new record.
            if (addStarted) {
                bool ok = addOk;
                emit AfterAddNew(ok);
                SetCellEditorActive(true);
            }
        }
    }
    // The column selection follows the active row; when that row is out of view, column 0 is
    // selected instead.
    if (m_rows.ActiveRowInView())
        SelectGridColumn(m_intActiveCol);
    else if (fgd1->Col() >= 1)
        SelectGridColumn(0);
    fgd1->setRedraw(true);
    if (wasEditing)
        SetCellEditorActive(true);
    Err().Clear();
}

// Dirty reports a failed read through Err, so Err is emptied first to make sure that an error
// found afterwards belongs to this read. The value in dirty counts only when the result is true.
bool tbv::ReadDirtyBeforeLeaving(bool &dirty)
{
    Err().Clear();
    dirty = Dirty();
    if (!Err())
        return true;
    // A failed read is no answer: the edit is kept, and the user learns why the record stays.
    const ComError failure = Err().toComError();
    basPimGrid::ShowError(m_cnnConnection, basPimGrid::errorModeOk, QString());
    Err().set(failure);
    return false;
}

void tbv::MovePaintCloneNext()
{
    paintClone().MoveNext();
    // At EOF the clone has seen the last record, so its own count replaces the running one.
    if (m_recPaint->EOF_()) {
        // A new record counts once it has its first value: before that, an undo would leave the scroller
        // a position past the records.
        const bool unstarted = EditModeOf() == ado::adEditAdd && !m_record.NewRecordStarted();
        // With 10 records and an untouched add on a server cursor, RecordCountOf gives 11 and the
        // subtraction makes it 10; once the first value is entered it stays 11.
        setRecordCount(Variant(int32_t(RecordCountOf(paintClone()) - (unstarted ? 1 : 0))));
        return;
    }
    if (CLng(AbsolutePositionOf(paintClone())) > CLng(RecordCount())) {
        // The clone passed the records counted so far while the fetch goes on: the count is kept two
        // pages ahead of the rows being painted.
        const Variant mark = m_recPaint->Bookmark();
        // With a page of 20 rows and the clone at 101, the jump aims at 141. If fewer records are
        // there, the position reached becomes the count, and the bookmark then returns the clone
        // to the row being painted.
        int32_t delta = 2 * m_vsc->LargeChange();
        MovePaintCloneBy(delta);
        setRecordCount(AbsolutePositionOf(paintClone()));
        m_recPaint->setBookmark(mark);
    }
}

// Matters only during an asynchronous fetch: the clone goes to the last record to learn its
// position and then returns to its bookmark. The bound recordset does not move, so the current
// record and its edit are untouched.
void tbv::CountToLastRecord()
{
    if (!m_mrec || !m_recPaint)
        return;
    bool fetching = false;
    goPastAndClear("a recordset that cannot tell its state is taken for one fetched whole: its count is "
                   "final",
                   [&] { fetching = (m_mrec->State() & ado::adStateFetching) != 0; });
    if (!fetching)
        return;
    ado::Recordset &rs = *m_recPaint;
    Variant mark;
    goPastAndClear("the painting clone without a bookmark is left at the last record, where it paints "
                   "from the next scroll",
                   [&] {
                       if (!rs.BOF() && !rs.EOF_())
                           mark = rs.Bookmark();
                   });
    if (goPast("the end not reached is shown below and the count stays", [&] { rs.MoveLast(); })) {
        goPast("the last record's position not read is shown below and the count stays", [&] {
            const int32_t last = CLng(AbsolutePositionOf(rs));
            // The count is only ever raised here; a smaller position does not shrink the scroller.
            if (last > CLng(RecordCount()))
                setRecordCount(Variant(last));
        });
    }
    // The count stays as it was; the user learns why the end was not reached.
    if (Err())
        basPimGrid::ShowError(m_cnnConnection, basPimGrid::errorModeOk, QString());
    Err().Clear();
    if (!mark.isEmpty())
        goPastAndClear("the painting clone left at the last record only paints rows; the next scroll "
                       "places it again",
                       [&] { rs.setBookmark(mark); });
}

// Tries the absolute position first, then nearby positions, and finally single steps from the
// start record, since a provider may refuse a position or accept it and stand elsewhere. delta is
// read but not changed.
void tbv::MovePaintCloneBy(int32_t &delta)
{
    if (!m_recPaint)
        return;
    ado::Recordset &rs = *m_recPaint;
    // In ADO, AbsolutePosition at BOF or EOF is a negative constant and no record number, so the
    // clone is put on a real record before the start is read.
    goPastAndClear("an empty painting clone stays at BOF or EOF: there is no row to paint", [&] {
        if (rs.BOF())
            rs.MoveFirst();
        else if (rs.EOF_())
            rs.MoveLast();
    });
    int32_t start = 0;
    Variant startMark;
    goPastAndClear("a start that cannot be read counts from the first record; only painted rows follow it",
                   [&] { start = CLng(AbsolutePositionOf(rs)); });
    goPastAndClear("without a start bookmark the step-by-step fallback starts where the clone stands",
                   [&] { startMark = rs.Bookmark(); });
    // May fall outside the records: start 5 with delta -10 gives -5, which ends on the first
    // record below.
    const int32_t target = start + delta;
    // The position really reached; a read that fails counts as reaching none.
    const auto reached = [&] {
        int32_t position = 0;
        goPast("a position that cannot be read counts as none reached, and the clone is moved again",
               [&] { position = CLng(AbsolutePositionOf(rs)); });
        return position;
    };
    if (!goPast("a position out of the records is taken below as the first or the last record",
                [&] { rs.setAbsolutePosition(target); })) {
        // The data layer refuses a position before the first record or past the last one without
        // moving: the clone stops on the first or the last record, as at BOF or EOF.
        const ComError refused = Err().toComError();
        // -1 stands for a count that could not be read; the count >= 0 test below keeps it from
        // making every target look past the end.
        int32_t count = -1;
        bool bof = false;
        bool eof = false;
        goPastAndClear("a clone that cannot tell where it stands is moved by the target alone", [&] {
            bof = rs.BOF();
            eof = rs.EOF_();
            count = rs.RecordCount();
        });
        if (target < 1 || bof) {
            goPast("an empty clone has no first record to paint from", [&] { rs.MoveFirst(); });
        } else if (eof || (count >= 0 && target > count)) {
            // For example, target 70 among 50 records stops on record 50.
            goPast("an empty clone has no last record to paint from", [&] { rs.MoveLast(); });
        } else {
            // The refusal has nothing to do with either end. The reads above cleared Err, so the
            // saved error is put back for ShowError to report.
            Err().set(refused);
            basPimGrid::ShowError(m_cnnConnection, basPimGrid::errorModeAbortRetryIgnore, QString());
        }
    } else if (reached() != target) {
        // Tries up to eleven positions, target to target + 10, and accepts the first one the clone
        // reports as really reached.
        for (int32_t t = target; t <= target + 10; ++t) {
            if (goPast("a position the clone cannot take is passed for the next one",
                       [&] { rs.setAbsolutePosition(t); }) &&
                reached() == t) {
                Err().Clear();
                return;
            }
        }
        // Positions cannot be trusted here: back to the start record by its bookmark, then exactly
        // |delta| records, stopping at BOF or EOF.
        if (!startMark.isEmpty())
            goPast("a start record gone counts the steps from where the clone stands",
                   [&] { rs.setBookmark(startMark); });
        const int32_t steps = std::abs(delta);
        for (int32_t i = 0; i < steps; ++i) {
            // In ADO the step past the last record lands on EOF without an error and only the next
            // one fails, so it is that failure which ends the loop early.
            if (!goPast("the clone stops at the first or the last record it can reach",
                        [&] { delta < 1 ? rs.MovePrevious() : rs.MoveNext(); }))
                break;
        }
    }
    // Refusals met on the way were expected and handled, so none of them is passed on to the
    // caller.
    Err().Clear();
    goPastAndClear("the count stays as it was when the position reached cannot be read", [&] {
        const int32_t position = CLng(AbsolutePositionOf(rs));
        // Scrolling past the known count during a fetch extends it; a clone left at BOF or EOF
        // reports a negative position and changes nothing.
        if (position > CLng(RecordCount()))
            setRecordCount(Variant(position));
    });
}
