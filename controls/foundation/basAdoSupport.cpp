/*
 * Maps ADO column types to variant types and searches a recordset from its current record or from
 * either end. The field functions look at the column's own details before they fall back on the
 * plain mapping by type number. The search moves the recordset's own cursor and remembers the old
 * place by bookmark. Because it answers false both for no match and for a failed call, a caller
 * has to look at Err to tell the two apart.
 */
#include "basAdoSupport.h"

#include "AdoEnums.h"
#include "ComError.h"
#include "Connection.h"
#include "Field.h"
#include "Recordset.h"
#include "Variant.h"

namespace basAdoSupport {

int32_t AdoTypeToVarType(int32_t adoType)
{
    switch (adoType) {
    case 2:
    case 16:
        return vbInteger;
    case 3:
    case 18:
        return vbLong;
    case 4:
        return vbSingle;
    case 5:
        return vbDouble;
    case 6:
        return vbCurrency;
    case 7:
    case 133:
    case 134:
    case 135:
    case 137:
        return vbDate;
    case 8:
    case 129:
    case 130:
    case 200:
    case 202:
        return vbString;
    case 11:
        return vbBoolean;
    case 14:
    case 19:
    case 20:
    case 21:
    case 131:
    case 139:
        return vbDecimal;
    case 17:
        return vbByte;
    // The sum 17 + 8192 = 8209 marks an array of bytes.
    case 205:
        return vbByte + vbArray;
    default:
        // Memo and binary types other than the long binary one stay Variant: their values do not
        // always fit the type a fixed mapping would give.
        return vbVariant;
    }
}

int32_t FieldVarType(const ado::Field &field)
{
    // A column whose whole numbers outgrow a Long is held as Decimal, whatever its ADO type number
    // maps to.
    return field.info().wholeNumberPastLong() ? int32_t(vbDecimal) : AdoTypeToVarType(field.Type());
}

int32_t FieldEntryVarType(const ado::Field &field)
{
    const ado::ColumnInfo &info = field.info();
    return info.anyType || ado::isCollatedText(info.type) ? int32_t(vbString) : FieldVarType(field);
}

bool FieldTakesNull(const ado::Field &field)
{
    return (field.Attributes() & ado::adFldIsNullable) != 0;
}

bool RecordsetFind(ado::Recordset &rec, const QString &criteria, int32_t direction)
{
    // An empty bookmark doubles as the sign that there is no current record; the cases below and
    // the restore step test it.
    Variant saved;
    goPastAndClear("a recordset off any record has no position to keep", [&] {
        if (!rec.BOF() && !rec.EOF_())
            saved = rec.Bookmark();
    });

    const auto restore = [&] {
        if (!saved.isEmpty())
            goPast("a record deleted meanwhile cannot be gone back to; the caller is told nothing was found",
                   [&] { rec.setBookmark(saved); });
    };

    int32_t start = ado::adBookmarkFirst;
    int searchDirection = ado::adSearchForward;
    switch (direction) {
    case findFirst:
        break;
    case findPrevious:
        searchDirection = ado::adSearchBackward;
        // With no current record there is nothing to step back from, so the backward search begins
        // at the last record.
        if (saved.isEmpty()) {
            start = ado::adBookmarkLast;
        } else {
            // Find also tests the record it starts on. Stepping back first keeps a current record
            // that matches from being found again: from record 5 the search begins at 4.
            start = ado::adBookmarkCurrent;
            bool atBof = false;
            goPast("a failed move is read as the start: nothing before it is found", [&] {
                rec.MovePrevious();
                atBof = rec.BOF();
            });
            // The step went off the first record, so the cursor is put back to keep the promise
            // that a fruitless search does not move it.
            if (atBof) {
                restore();
                return false;
            }
        }
        break;
    case findNext:
        // Without a current record the preset start, the first record searched forward, stands.
        if (!saved.isEmpty()) {
            start = ado::adBookmarkCurrent;
            bool atEof = false;
            goPast("a failed move is read as the end: nothing after it is found", [&] {
                rec.MoveNext();
                atEof = rec.EOF_();
            });
            if (atEof) {
                restore();
                return false;
            }
        }
        break;
    case findLast:
        start = ado::adBookmarkLast;
        searchDirection = ado::adSearchBackward;
        break;
    default:
        // An unknown direction is reported in Err, not thrown, before the cursor has moved.
        Err().set(ComError(vbErr::InvalidProcedureCall,
                           ComError::standardDescription(vbErr::InvalidProcedureCall),
                           QStringLiteral("RecordsetFind")));
        return false;
    }

    goPast("the caller reads the failure in Err; false says nothing was found",
           [&] { rec.Move(0, Variant(start)); });
    // Find runs only from a start that was reached; after a failed move Err keeps that failure.
    if (!Err())
        goPast("the caller reads the failure in Err; false says nothing was found",
               [&] { rec.Find(criteria, 0, searchDirection, Variant(start)); });
    if (Err())
        return false;

    // Find without a match leaves the cursor past the end, or before the beginning when searching
    // backward, so standing on a record means a hit.
    bool found = false;
    goPast("a recordset that cannot say where it is has found nothing",
           [&] { found = !rec.BOF() && !rec.EOF_(); });
    if (found)
        return true;
    restore();
    return false;
}

bool HasConnectionErrors(const std::shared_ptr<ado::Connection> &connection)
{
    return connection && connection->Errors().Count() > 0;
}

} // namespace basAdoSupport
