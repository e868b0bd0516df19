/*
 * Changes the reported count as records are recounted, requeried and bound; a requery drops both
 * the count and the bound flag, a bind at most the count.
 */
#include "RecordState.h"

#include "RecordCounts.h"

bool RecordState::SetCount(const Variant &count)
{
    const bool known = !m_count.isEmpty();
    m_count = count;
    return known;
}

const Variant &RecordState::Recount(bool fetchComplete, int32_t recordCountOf, bool adding)
{
    // A new record counts once it has its first value.
    m_count = RecordCounts::Known(m_count, fetchComplete, recordCountOf, adding && !m_newRecordStarted);
    return m_count;
}

const Variant &RecordState::CountNothing()
{
    m_count = Variant(int32_t(0));
    return m_count;
}

void RecordState::BeginRequery()
{
    m_count = Variant();
    m_bound = false;
}

void RecordState::BeginBind()
{
    if (!m_keepCount)
        m_count = Variant();
    m_keepCount = false;
    // Stays on after the return, unlike the scoped OwnMove: the caller ends it with
    // setInternalMove(false).
    m_internalMove = true;
}
