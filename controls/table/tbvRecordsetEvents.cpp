// The bound recordset's events: the count and the toolbar follow an asynchronous fetch, and the field
// controls follow the record pointer. No handler cancels what the provider does.
#include "tbv.h"

#include "Column.h"
#include "Columns.h"
#include "ComError.h"
#include "Conversions.h"
#include "Recordset.h"
#include "basPimGridError.h"

void tbv::onFetchProgress(int, int MaxProgress, int *, ado::Recordset *pRecordset)
{
    if (pRecordset != m_mrec.get())
        return;
    goPast("the count keeps its value until the next progress; it only sizes the scroller", [&] {
        if (CLng(RecordCount()) < MaxProgress)
            setRecordCount(Variant(int32_t(MaxProgress)));
    });
    ShowFetchProgress(2);
    Err().Clear();
}

void tbv::onFetchComplete(ado::Error *pError, int *adStatus, ado::Recordset *pRecordset)
{
    if (pRecordset != m_mrec.get())
        return;
    if (adStatus && *adStatus != ado::adStatusOK)
        goPast("the toolbar's buttons follow at the next update; the fetch's own failure is shown below",
               [&] { UpdateToolbar(true); });
    ShowFetchProgress(0);
    goPastAndClear("the count keeps its value until the next one is read; it only sizes the scroller",
                   [&] { setRecordCount(RecordCount()); });
    // A fetch cut short (a lost server) leaves only the records read so far: the user must not take
    // them for the whole source.
    if (pError || (adStatus && *adStatus == ado::adStatusErrorsOccurred)) {
        m_rows.setFetchCutShort(true);
        Err().set(pError ? ComError(pError->Number, pError->Description, pError->Source) : ComError(440));
        basPimGrid::ShowError(m_cnnConnection, basPimGrid::errorModeOk, QStringLiteral("Refresh"));
        Err().Clear();
    }
}

void tbv::onWillMove(int, int *adStatus, ado::Recordset *pRecordset)
{
    if (pRecordset != m_mrec.get())
        return;
    m_fEditorFollowsMove = false;
    if (!IsCellEditing() || m_record.InternalMove()) {
        goPastAndClear("the editor closes before the record pointer moves; a value it cannot hand over is "
                       "shown by the editor as it closes",
                       [&] { SetCellEditorActive(false); });
        return;
    }
    // A move the control did not start (a host's code moving the recordset) while the user edits a cell:
    // the edit belongs to the record being left, and is taken as leaving a record takes it. Left in the
    // recordset's edit buffer it would be written into the record moved to. A save refused, or an
    // entry that does not read, keeps the record: the move is cancelled.
    if (!SaveBeforeClose()) {
        goPastAndClear("the record stays with its edit, shown to the user; an editor that does not open "
                       "again leaves the grid's cell to click",
                       [&] { SetCellEditorActive(true); });
        if (adStatus)
            *adStatus = ado::adStatusCancel;
        return;
    }
    m_fEditorFollowsMove = true;
}

void tbv::onMoveComplete(int, ado::Error *, int *, ado::Recordset *pRecordset)
{
    if (pRecordset != m_mrec.get() || !m_mColumns)
        return;
    for (const std::shared_ptr<Column> &c : m_mColumns->items())
        c->ClearEmptyValue();
    goPastAndClear("each field control marks a value it refuses; the others show the record moved to",
                   [&] { PushData(); });
    if (m_fEditorFollowsMove) {
        m_fEditorFollowsMove = false;
        // The grid's row and the editor open on the record moved to, with its values.
        goPastAndClear("a record moved to that cannot be shown is shown at the user's next move; no edit "
                       "is pending",
                       [&] { ActivateRecord(); });
    }
}
