/*
 * Derives the record count to report and a scroller's range, holding the count at a minimum until
 * the fetch is complete.
 */
#include "RecordCounts.h"

#include "Conversions.h"

#include <algorithm>

namespace RecordCounts {

Variant Known(const Variant &cached, bool fetchComplete, int32_t recordCountOf, bool adding)
{
    // The row being added is left out: 11 while adding gives 10.
    if (fetchComplete)
        return Variant(int32_t(recordCountOf - (adding ? 1 : 0)));
    const int32_t known = cached.isEmpty() ? 0 : CLng(cached);
    return known < countWhileFetching ? Variant(countWhileFetching) : cached;
}

ScrollerRange Range(int32_t count, int32_t visibleLines, bool formView, int32_t updatability, bool adding)
{
    const bool insert = (updatability & 4) != 0;
    ScrollerRange range{};
    // 64 bits inside, so that no count near the Long limit wraps the maximum.
    int64_t max = 0;
    if (!formView) {
        range.largeChange = visibleLines - 1;
        // 100 records, 10 lines and insert allowed give 100 - 9 + 1 + 1 = 93.
        max = int64_t(count) - (visibleLines - 1) + 1 + (insert ? 1 : 0);
    } else {
        range.largeChange = 1;
        max = int64_t(count) + (insert && !adding ? 1 : 0);
    }
    // Few records on many lines take max below 1, hence the floor.
    range.max = int32_t(std::clamp<int64_t>(max, 1, INT32_MAX));
    return range;
}

} // namespace RecordCounts
