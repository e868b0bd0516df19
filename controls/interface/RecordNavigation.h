#pragma once
// The record side of the table control: its bound recordset, the current record, counts and
// positions, and the record operations. The grid view, the form view, the record scroller with its
// position box and the dialogs all drive the records through these members and read the record's state
// from here; none of them keeps a copy of it. Every row, value and count comes from the data layer
// (the bound recordset and its read-only painting clone).
//
// `tbv` implements it and lists it in Q_INTERFACES, so a dialog handed the control as a QObject takes
// it with qobject_cast<RecordNavigation *>. The events are the control's signals, with these exact
// signatures (flags by reference, the host may change them):
//   NewActiveRecord()                              another record became current
//   BeforeUpdate(bool &fCancel)      AfterUpdate(bool &fUpdateWasOk)            SaveRecord
//   BeforeAddNew(bool &fCancel)      AfterAddNew(bool &fAddNewWasOk)            AddNewRecord, the new-record
//   row BeforeDeleteRecord(bool &fCancel) AfterDeleteRecord(bool &fDeleteRecordWasOk) DeleteOrUndo

#include "ComError.h"
#include "Variant.h"

#include <QtPlugin>

#include <cstdint>
#include <functional>
#include <memory>

namespace ado {
class Recordset;
}

class RecordNavigation
{
public:
    virtual ~RecordNavigation() = default;

    // ---- the records ----
    // The bound recordset, nullptr when none.
    virtual std::shared_ptr<ado::Recordset> Recordset() const = 0;
    // The read-only clone of the bound recordset that rows are painted from, so that painting never
    // moves the current record; nullptr when none.
    virtual std::shared_ptr<ado::Recordset> PaintClone() const = 0;
    // True when the records cannot be changed (a read-only connection, a recordset without updates).
    virtual bool ReadOnly() = 0;
    // The changes allowed: bits 1 change, 2 delete, 4 insert.
    virtual int32_t Updatability() const = 0;

    // ---- the current record ----
    // Its position from 1; with a server cursor while a new record is being added, the count + 1.
    virtual Variant AbsolutePositionOf(ado::Recordset &rs) = 0;
    // The recordset's bookmark, or the new-record marker "*0" (a new record with changes) or "*1" (the
    // empty new-record row) while a record is being added.
    virtual Variant BookmarkOf(ado::Recordset &rs) = 0;
    virtual bool IsNewRowMark(const Variant &varKey) const = 0;
    // 0 none, 1 editing, 2 adding; -1 when it cannot be read.
    virtual int32_t EditModeOf() = 0;
    // No record to show, even after trying the first one; a new record while records still arrive
    // counts as not empty.
    virtual bool IsRecordsetEmpty(ado::Recordset &rs) = 0;
    // A visible column holds an unsaved change; setting False drops the record's changes.
    virtual bool Dirty() = 0;
    virtual void setDirty(bool dirty) = 0;
    // The current record is marked for deletion (the first press of delete).
    virtual bool DeleteMarked() const = 0;

    // ---- counting, while an asynchronous fetch may still bring records ----
    // The records the record scroller covers: at least 50 while the fetch runs, exact once it ended.
    virtual Variant RecordCount() = 0;
    // A number sets the known count and the scroller's range.
    virtual void setRecordCount(const Variant &count) = 0;
    virtual int32_t RecordCountOf(ado::Recordset &rs) = 0;

    // ---- moving ----
    // Positions rs on a row key; a marker starts a new record on the bound recordset.
    virtual void GoToBookmark(ado::Recordset &rs, const Variant &key) = 0;
    // Makes the record of a grid row current, saving a changed record first; the row below the last
    // record starts a new one. Never raises: a failed save leaves the error set and the record current.
    virtual void MoveToGridRow(int row) = 0;
    // Moves the painting clone, keeping the count at least two pages beyond it while records arrive.
    virtual void MovePaintCloneNext() = 0;
    virtual void MovePaintCloneBy(int32_t &delta) = 0;
    // Shows the record the control moved to in every view and raises NewActiveRecord.
    virtual void ActivateRecord() = 0;
    // Makes current the record whose column strColumn equals Id.
    virtual void Sync(const Variant &Id, const QString &strColumn) = 0;
    // Makes current the first, previous, next or last record (direction 0 to 3, from the current one)
    // that meets the criterion, in every view; false when none does. A criterion the engine refuses
    // leaves the error in Err. Either way without a match the current record stays.
    virtual bool FindRecord(const QString &criteria, int32_t direction) = 0;
    // The same asked for by the user (the find dialog), which may end after the call returns. False
    // when refused (other long work of the owner's is asked for or runs; the owner lets the user hear
    // it). Taken, it runs now or from the event loop, and at its end `done` hears whether a record was
    // found, a refused criterion's error in Err for `done` to show. By default it runs at once.
    virtual bool RequestFind(const QString &criteria, int32_t direction,
                             const std::function<void(bool found)> &done)
    {
        bool found = false;
        goPast("the failure goes to done, which shows it", [&] { found = FindRecord(criteria, direction); });
        done(found);
        return true;
    }

    // ---- record operations, each between its Before and After events ----
    virtual void SaveRecord(bool &fOk) = 0;
    virtual void AddNewRecord() = 0;
    // True marks the current record for deletion, and a second True deletes it; False leaves the mark,
    // or without one undoes (UndoEdit).
    virtual void DeleteOrUndo(bool &fDelete) = 0;
    // Undoes the active field or, after asking, the whole record.
    virtual void UndoEdit() = 0;
    // Reads the current record again, dropping its changes.
    virtual void ResyncRecord() = 0;
    // Drops the pending changes without writing the cell editor's text.
    virtual void CancelRecordUpdate() = 0;

    // ---- the current record's values and the field controls ----
    // The form view's field controls (and an installed data adapter) receive the record's values.
    virtual void PushData() = 0;
    // The field controls' values go back into the columns; errors reach the caller.
    virtual void PullData() = 0;
};

#define RecordNavigation_iid "fernquillTb2.RecordNavigation/1.0"
Q_DECLARE_INTERFACE(RecordNavigation, RecordNavigation_iid)
