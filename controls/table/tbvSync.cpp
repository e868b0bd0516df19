// Sync, and the small tests the other parts of the control share.
#include "tbv.h"

#include "Column.h"
#include "ComError.h"
#include "Connection.h"
#include "Controls.h"
#include "Conversions.h"
#include "Extender.h"
#include "FlexGrid.h"
#include "Form.h"
#include "LateBinding.h"
#include "LongWork.h"
#include "Recordset.h"
#include "Screen.h"
#include "basAdoSupport.h"
#include "basSqlSupport.h"

// Finds records, makes them current, and answers small questions about focus, columns, emptiness
// and the grid cell. A search runs on a clone of the bound recordset, so the current record stays
// put until the clone's bookmark reaches moveToFound. Sync searches by key when it gets one, then
// activates the current record and shows the host form; FindRecord searches by any criterion and
// calls Sync without a key to show the result. Unsaved changes stop these moves with a beep.
// Because goPast leaves a failure in Err, Err is cleared between steps that must not see an
// earlier one.
void tbv::Sync(const Variant &Id, const QString &strColumn)
{
    if (Dirty()) {
        // The record with unsaved changes is not left.
        Beep();
        return;
    }
    goPast("the record has no changes (checked above): the editor has nothing to hand over",
           [&] { SetCellEditorActive(false); });
    if (!Id.isMissing() && m_mrec) {
        goPast("a key no record has keeps the record that was current", [&] {
            const Variant mark =
                findOnClone(basSqlSupport::AppendEquals(strColumn, Id, QString()), basAdoSupport::findFirst);
            if (!mark.isEmpty())
                moveToFound(mark);
        });
    }
    Err().Clear();
    goPast("the record found is shown at the next activation; no edit is pending", [&] { ActivateRecord(); });
    if (Form *form = UserControl::Parent(this))
        goPast("a host form that cannot be shown stays where it is; the record is current in it",
               [&] { form->Show(); });
    Err().Clear();
}

// Returns the bookmark of the match, or an empty Variant when there is none. The bookmark is
// usable on the bound recordset because a clone shares its bookmarks.
Variant tbv::findOnClone(const QString &criteria, int32_t direction)
{
    ado::Recordset &rs = bound();
    const std::shared_ptr<ado::Recordset> walker = rs.Clone(ado::adLockReadOnly);
    bool onRecord = false;
    goPastAndClear("a current record that cannot be read (a new one) is searched from an end", [&] {
        // A record being added is no starting point for the walker, so the search then begins from
        // an end, as it does at EOF or BOF.
        if (!rs.EOF_() && !rs.BOF() && EditModeOf() != ado::adEditAdd) {
            walker->setBookmark(rs.Bookmark());
            onRecord = true;
        }
    });
    // Off any record, next searches from the first record and previous from the last.
    if (!onRecord)
        goPastAndClear("a clone without records has no start to stand before; the search finds nothing", [&] {
            // Stepping back from the first record puts the walker at BOF, so a forward search
            // still tests the first record.
            walker->MoveFirst();
            walker->MovePrevious();
        });
    Variant mark;
    if (basAdoSupport::RecordsetFind(*walker, criteria, direction))
        mark = walker->Bookmark();
    return mark;
}

bool tbv::moveToFound(const Variant &mark)
{
    if (Dirty()) {
        Beep();
        return false;
    }
    // Nothing is dirty here, but an edit may still be open; ADO would try to save it on leaving
    // the record, so it is cancelled first.
    if (EditModeOf() > ado::adEditNone)
        CancelRecordUpdate();
    bound().setBookmark(mark);
    return true;
}

bool tbv::FindRecord(const QString &criteria, int32_t direction)
{
    if (!m_longWork->admit())
        return false;
    LongWork::Scope work(*m_longWork, LongWork::Find);
    Variant mark;
    goPast("a search that fails is left in Err for the find dialog to show", [&] {
        // Without a recordset the error raised here ends up in Err, the mark stays empty and the
        // method returns false.
        if (!m_mrec)
            raiseError(vbErr::ObjectVariableNotSet);
        mark = findOnClone(criteria, direction);
    });
    const bool found = !mark.isEmpty();
    if (found && !Err()) {
        // The record found becomes current; the one with unsaved changes is kept, with a beep.
        if (!Dirty()) {
            goPast("the editor is closed before the record is left; it has nothing to hand over",
                   [&] { SetCellEditorActive(false); });
            if (goPast("a record found but not reached is left in Err for the find dialog to show",
                       [&] { moveToFound(mark); }))
                goPast("a record found but not shown is left in Err for the find dialog to show",
                       [&] { Sync(); });
        } else {
            Beep();
        }
    }
    // True says that a match exists, not that it became current: with unsaved changes the control
    // beeps and stays where it was.
    return found;
}

bool tbv::RequestFind(const QString &criteria, int32_t direction, const std::function<void(bool found)> &done)
{
    // Shared by both callbacks, which may run after this method has returned; it stays false if
    // the search never runs.
    auto found = std::make_shared<bool>(false);
    return m_longWork->request(
        LongWork::Find,
        [this, criteria, direction, found] {
            *found = FindRecord(criteria, direction);
            // A criterion the engine refused is the request's failure, for the requester to show.
            if (Err())
                throw Err().toComError();
        },
        [done, found](bool) { done(*found); });
}

bool tbv::HasFocus()
{
    bool focus = m_fFocus;
    goPastAndClear("a host that cannot tell its active control leaves the control's own focus flag", [&] {
        if (Controls *host = UserControl::ParentControls(this)) {
            Extender *active = host->ActiveControl();
            // A host with no active control at all gives false here, whatever the control's own
            // flag says.
            focus = active && active->object() == this;
        }
    });
    Err().Clear();
    return focus;
}

bool tbv::ColumnIsPlain(Column *col)
{
    return col->DisplayFieldName().isEmpty() && !col->GetForeignTbv();
}

// Tries the current bookmark first, since having one proves there is a record. Only a recordset
// without one is moved to its first record, so the caller's position can change in that case.
bool tbv::IsRecordsetEmpty(ado::Recordset &rs)
{
    bool empty = true;
    if (goPast("a recordset on no record has no bookmark: it is checked further below",
               [&] { rs.Bookmark(); })) {
        empty = false;
    } else if (EditModeOf() > 0 && &rs == m_mrec.get()) {
        // A new record stands on no bookmark: while records still arrive there may be more. Its clones
        // hold no such record: they are empty when they hold no other.
        Err().Clear();
        // With fetching finished the count decides: a lone new record with a count of 0 makes the
        // recordset empty, a count of 3 does not.
        if (!(rs.State() & ado::adStateFetching))
            empty = RecordCountOf(rs) == 0;
        else
            empty = false;
    } else {
        Err().Clear();
        goPastAndClear("an empty recordset has no first record", [&] { rs.MoveFirst(); });
        if (goPast("a recordset with no first record is empty", [&] { rs.Bookmark(); }))
            empty = false;
    }
    // The failed probes above may have left errors on the connection, which later code could take
    // for its own.
    if (m_cnnConnection)
        m_cnnConnection->Errors().Clear();
    Err().Clear();
    return empty;
}

// Called with true to remember the grid's row and column and with false to go back to them;
// without a remembered cell the second call does nothing.
void tbv::KeepGridCell(bool fKeep)
{
    if (fKeep) {
        m_rows.KeepCell(fgd1->Row(), fgd1->Col());
        return;
    }
    if (const std::optional<std::pair<int, int>> kept = m_rows.TakeKeptCell()) {
        // The flag covers both assignments, because between them the grid stands on the kept row
        // but still in the old column.
        m_fSettingGridCell = true;
        fgd1->setRow(kept->first);
        fgd1->setCol(kept->second);
        m_fSettingGridCell = false;
    }
}
