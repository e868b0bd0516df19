// Carrying the current record's values to the form view's field controls and back, and telling a
// host's data adapter when that happens (the adapters themselves are installed through RecordCount).
#include "tbv.h"

#include "Column.h"
#include "Columns.h"
#include "ComError.h"
#include "Conversions.h"
#include "LateBinding.h"
#include "Recordset.h"

void tbv::PushData()
{
    if (!m_fFormLaidOut) {
        // Laying the form view out pushes the values itself.
        resumeNext([&] { LayoutFormView(); });
        Err().Clear();
        return;
    }
    for (const std::shared_ptr<Column> &c : m_mColumns->items())
        c->PushToContainedControl();
    if (QObject *adapter = m_objDataAdapter)
        resumeNext([&] { invoke(adapter, QStringLiteral("OnPushData")); });
    Err().Clear();
}

void tbv::pullStep(const std::function<void()> &step)
{
    for (;;) {
        try {
            step();
            return;
        } catch (const ComError &e) {
            // The first two failures in a row reach the caller; from the third on the user decides.
            ++m_intPullErrors;
            if (m_intPullErrors < 3)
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

void tbv::PullData()
{
    if (QObject *adapter = m_objDataAdapter)
        pullStep([&] { invoke(adapter, QStringLiteral("OnPullData")); });
    const int errorsBefore = m_intPullErrors;
    if (m_mrec) {
        int32_t position = 0;
        resumeNext([&] { position = CLng(AbsolutePositionOf(bound())); });
        Err().Clear();
        if (position > 0) {
            // A refusal goes to this caller, which tells the user once.
            const bool pulling = m_fPullingData;
            m_fPullingData = true;
            try {
                for (const std::shared_ptr<Column> &c : m_mColumns->items())
                    pullStep([&] { c->setDirty(true); });
            } catch (...) {
                m_fPullingData = pulling;
                throw;
            }
            m_fPullingData = pulling;
        }
    }
    if (m_intPullErrors == errorsBefore)
        m_intPullErrors = 0;
}
