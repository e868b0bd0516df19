#pragma once
// The bound recordset as the table control sees it, and the flags of its current record: the count the
// control reports, whether a recordset is bound, whether the control moves the recordset itself, and
// where adding, deleting and collecting the field controls' values stand. It holds no recordset and no
// widget: the control asks the recordset and tells this object what it found, so that each of these
// flags has one owner.

#include "Variant.h"

#include <QScopedValueRollback>

#include <cstdint>
#include <utility>

class RecordState
{
public:
    // ---- the count ----
    // The count reported; Empty while none is known.
    const Variant &Count() const { return m_count; }
    // A count given by the host or found by the control. True when one was known before: only then
    // does the record scroller's range follow it (the first count of a bind comes with the bind's own
    // range).
    bool SetCount(const Variant &count);
    // Counts again: the recordset's own count once its fetch is complete (less a new record that has no
    // value yet), else the count known so far but at least RecordCounts::countWhileFetching.
    const Variant &Recount(bool fetchComplete, int32_t recordCountOf, bool adding);
    // No recordset: nothing to count.
    const Variant &CountNothing();

    // ---- requery and bind ----
    // A requery starts: the count is forgotten and the source counts as not bound until it is.
    void BeginRequery();
    // The host may have given a count in BeforeRequery: that count outlives the bind that follows.
    void KeepCountGivenByHost() { m_keepCount = !m_count.isEmpty(); }
    // A recordset is being bound: the count is forgotten unless the host's is kept (once), and the
    // control's own moves of the recordset do not activate records.
    void BeginBind();
    // The bind is done and announced (AfterRequery): the requery owes no AfterRequery of its own.
    void NoteBound() { m_bound = true; }
    bool Bound() const { return m_bound; }

    // ---- the control's own moves ----
    // True while the recordset moves by the control's own hand (a bind, an add, a delete): its move
    // events activate no record.
    bool InternalMove() const { return m_internalMove; }
    void setInternalMove(bool on) { m_internalMove = on; }
    // A move of the control's own for as long as one lives; the outer state comes back, also on a
    // throw.
    class OwnMove : QScopedValueRollback<bool>
    {
    public:
        explicit OwnMove(RecordState &state)
            : QScopedValueRollback<bool>(state.m_internalMove, true)
        {
        }
    };

    // ---- a new record ----
    // The new record has its first value: its row becomes a record row and it counts.
    bool NewRecordStarted() const { return m_newRecordStarted; }
    void NoteNewRecordStarted() { m_newRecordStarted = true; }
    // The new record was saved or given up.
    void ForgetNewRecord() { m_newRecordStarted = false; }
    // A first value of the new record (a visible column written while adding) starts it; true when
    // this one does.
    bool StartsNewRecord(bool adding, bool visibleColumn) const
    {
        return adding && visibleColumn && !m_newRecordStarted;
    }
    // An add (AddNewRecord) under way: a second one asked for meanwhile is not started.
    bool AddingRecord() const { return m_addingRecord; }
    class Adding : QScopedValueRollback<bool>
    {
    public:
        explicit Adding(RecordState &state)
            : QScopedValueRollback<bool>(state.m_addingRecord, true)
        {
        }
    };

    // ---- the delete mark ----
    // The current record is marked for deletion: a second delete removes it, Esc takes the mark away.
    bool DeleteMarked() const { return m_deleteMarked; }
    void MarkDelete() { m_deleteMarked = true; }
    void ClearDeleteMark() { m_deleteMarked = false; }

    // ---- the field controls' values (PullData) ----
    // True while the field controls' values are collected: a value refused on the way goes to the
    // collector, which tells the user once, not to the user at every field.
    bool PullingData() const { return m_pullingData; }
    class Pulling : QScopedValueRollback<bool>
    {
    public:
        explicit Pulling(RecordState &state)
            : QScopedValueRollback<bool>(state.m_pullingData, true)
        {
        }
    };
    // A step of the collection failed. True from the third failure in a row on: the user decides
    // whether to retry, go on or stop; the first two reach the caller.
    bool PullFailureAsksUser() { return ++m_pullErrors >= 3; }
    int PullErrors() const { return m_pullErrors; }
    // The last failure was handed to the user, who has been asked already.
    bool PullAskedUser() const { return m_pullErrors >= 3; }
    // A collection that met no new failure ends the run of failures.
    void EndPull(int errorsBefore)
    {
        if (m_pullErrors == errorsBefore)
            m_pullErrors = 0;
    }

    // ---- a refused save ----
    // The save was refused for a value the record misses, and the user was sent to its column: a move
    // refused with it leaves them there, not on the cell they left. Forgotten as it is taken.
    void NoteSentToMissingValue() { m_sentToMissingValue = true; }
    bool TakeSentToMissingValue() { return std::exchange(m_sentToMissingValue, false); }

private:
    Variant m_count;
    int m_pullErrors = 0;
    bool m_keepCount = false;
    bool m_bound = false;
    bool m_internalMove = false;
    bool m_newRecordStarted = false;
    bool m_addingRecord = false;
    bool m_deleteMarked = false;
    bool m_pullingData = false;
    bool m_sentToMissingValue = false;
};
