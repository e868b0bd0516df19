// Carrying the current record's values to the form view's field controls and back, and telling a
// host's data adapter when that happens (the adapters themselves are installed through RecordCount).
#include "tbv.h"

#include "Column.h"
#include "Columns.h"
#include "ComError.h"
#include "Conversions.h"
#include "LateBinding.h"
#include "Recordset.h"
#include "basPimGridError.h"

void tbv::PushData()
{
    if (!m_fFormLaidOut) {
        // Laying the form view out pushes the values itself.
        goPastAndClear(
            "a form view that cannot be laid out whole keeps the controls it placed; the next push lays "
            "it out again",
            [&] { LayoutFormView(); });
        return;
    }
    for (const std::shared_ptr<Column> &c : m_mColumns->items())
        c->PushToContainedControl();
    if (QObject *adapter = m_objDataAdapter)
        goPastAndClear("the adapter shows its own values; the control's fields have theirs already",
                       [&] { invoke(adapter, QStringLiteral("OnPushData")); });
}

void tbv::pullStep(const std::function<void()> &step)
{
    for (;;) {
        try {
            step();
            return;
        } catch (const ComError &e) {
            // The first two failures in a row reach the caller; from the third on the user decides.
            if (!m_record.PullFailureAsksUser())
                throw;
            Err().set(e);
            const int32_t answer = PromptErrorAction(QStringLiteral("Saving Controls"));
            if (answer == 4)
                continue;
            if (answer == 5)
                return;
            throw ComError(e.number());
        }
    }
}

bool tbv::pullDataOrShow()
{
    if (goPast("a value the record refuses is shown here", [&] { PullData(); }))
        return true;
    // From the third refusal in a row the pull asked the user already.
    if (!m_record.PullAskedUser())
        basPimGrid::ShowError(m_cnnConnection, basPimGrid::errorModeOk, QString());
    Err().Clear();
    return false;
}

void tbv::PullData()
{
    if (QObject *adapter = m_objDataAdapter)
        pullStep([&] { invoke(adapter, QStringLiteral("OnPullData")); });
    const int errorsBefore = m_record.PullErrors();
    if (m_mrec) {
        int32_t position = 0;
        goPastAndClear("without a position there is no record to take the values: nothing is pulled",
                       [&] { position = CLng(AbsolutePositionOf(bound())); });
        if (position > 0) {
            // A refusal goes to this caller, which tells the user once.
            const RecordState::Pulling pulling(m_record);
            for (const std::shared_ptr<Column> &c : m_mColumns->items())
                pullStep([&] { c->setDirty(true); });
        }
    }
    m_record.EndPull(errorsBefore);
}
