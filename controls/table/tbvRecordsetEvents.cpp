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
    resumeNext([&] {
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
        resumeNext([&] { UpdateToolbar(true); });
    ShowFetchProgress(0);
    resumeNext([&] { setRecordCount(RecordCount()); });
    Err().Clear();
    // A fetch cut short (a lost server) leaves only the records read so far: the user must not take
    // them for the whole source.
    if (pError || (adStatus && *adStatus == ado::adStatusErrorsOccurred)) {
        m_fFetchCutShort = true;
        Err().set(pError ? ComError(pError->Number, pError->Description, pError->Source) : ComError(440));
        basPimGrid::ShowError(m_cnnConnection, basPimGrid::errorModeOk, QStringLiteral("Refresh"));
        Err().Clear();
    }
}

void tbv::onWillMove(int, int *, ado::Recordset *pRecordset)
{
    if (pRecordset != m_mrec.get())
        return;
    resumeNext([&] { SetCellEditorActive(false); });
    Err().Clear();
}

void tbv::onMoveComplete(int, ado::Error *, int *, ado::Recordset *pRecordset)
{
    if (pRecordset != m_mrec.get() || !m_mColumns)
        return;
    for (const std::shared_ptr<Column> &c : m_mColumns->items())
        c->ClearEmptyValue();
    resumeNext([&] { PushData(); });
    Err().Clear();
}
