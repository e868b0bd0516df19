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
            basAdoSupport::RecordsetFind(bound(), basSqlSupport::AppendEquals(strColumn, Id, QString()),
                                         basAdoSupport::findFirst);
        });
    }
    Err().Clear();
    goPast("the record found is shown at the next activation; no edit is pending", [&] { ActivateRecord(); });
    if (Form *form = UserControl::Parent(this))
        goPast("a host form that cannot be shown stays where it is; the record is current in it",
               [&] { form->Show(); });
    Err().Clear();
}

bool tbv::FindRecord(const QString &criteria, int32_t direction)
{
    if (!m_longWork->admit())
        return false;
    LongWork::Scope work(*m_longWork, LongWork::Find);
    bool found = false;
    bool onRecord = false;
    goPast("a search that fails is left in Err for the find dialog to show", [&] {
        if (!m_mrec)
            raiseError(vbErr::ObjectVariableNotSet);
        ado::Recordset &rs = bound();
        Variant mark;
        onRecord = !rs.EOF_() && !rs.BOF();
        if (onRecord)
            mark = rs.Bookmark();
        found = basAdoSupport::RecordsetFind(rs, criteria, direction);
        // A refused criterion can leave the recordset elsewhere: the control's record stays current.
        if (Err() && onRecord) {
            const ErrObject refused = Err();
            goPast("the refused criterion is what the caller shows; a record that cannot be reached "
                   "again is found as current by the next activation",
                   [&] { rs.setBookmark(mark); });
            Err() = refused;
        }
    });
    const ErrObject pending = Err();
    if (found)
        goPast("a record found but not shown is left in Err for the find dialog to show", [&] { Sync(); });
    else if (onRecord)
        // The search moved the recordset on its way and back, and a view may have followed it: every view
        // shows the record that stayed current.
        goPastAndClear("a view that cannot show the record now shows it at the user's next move; the "
                       "search's own outcome is kept below",
                       [&] { ActivateRecord(); });
    if (!Err() && pending)
        Err() = pending;
    return found;
}

bool tbv::RequestFind(const QString &criteria, int32_t direction, const std::function<void(bool found)> &done)
{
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
    if (m_cnnConnection)
        m_cnnConnection->Errors().Clear();
    Err().Clear();
    return empty;
}

void tbv::KeepGridCell(bool fKeep)
{
    if (fKeep) {
        m_rows.KeepCell(fgd1->Row(), fgd1->Col());
        return;
    }
    if (const std::optional<std::pair<int, int>> kept = m_rows.TakeKeptCell()) {
        m_fSettingGridCell = true;
        fgd1->setRow(kept->first);
        fgd1->setCol(kept->second);
        m_fSettingGridCell = false;
    }
}
