#pragma once
// The arithmetic behind the table control's record count and its record scroller: what count to
// report while an asynchronous fetch still brings records, and the range the scroller gets for a count.

#include "Variant.h"

#include <cstdint>

namespace RecordCounts {

// The least count reported while records still arrive, so that the scroller has room to move.
constexpr int32_t countWhileFetching = 50;

// The count to report. Once the fetch is complete it is the recordset's count less a record being
// added (which the count never includes); while records arrive it is the count known so far (`cached`,
// Empty counting as 0) but at least countWhileFetching.
Variant Known(const Variant &cached, bool fetchComplete, int32_t recordCountOf, bool adding);

struct ScrollerRange
{
    int32_t largeChange;
    int32_t max;
};

// The scroller's page and maximum for `count` records. In grid view the value is the record in the
// first grid row, so the last page starts `visibleLines` - 1 records before the end, with one more
// position for the new-record row when inserts are allowed (updatability bit 4). In form view the value
// is the current record; the extra position is a new record, unless one is being added already. The
// maximum is at least 1.
ScrollerRange Range(int32_t count, int32_t visibleLines, bool formView, int32_t updatability, bool adding);

} // namespace RecordCounts
