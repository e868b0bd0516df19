// The record count while records still arrive, and the record scroller's range for a count.
#include "RecordCounts.h"

#include <gtest/gtest.h>

TEST(RecordCountsTest, TheCountIsAtLeastFiftyWhileRecordsArriveAndExactAfterwards)
{
    const struct
    {
        Variant cached;
        bool complete;
        int32_t countOf;
        bool adding;
        int32_t expected;
    } cases[] = {
        {Variant(), false, 0, false, 50},
        {Variant(int32_t(12)), false, 0, false, 50},
        {Variant(int32_t(180)), false, 0, false, 180},
        {Variant(int32_t(180)), true, 12, false, 12},
        // The count never includes a record being added.
        {Variant(), true, 13, true, 12},
        {Variant(), true, 0, false, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RecordCounts::Known(c.cached, c.complete, c.countOf, c.adding), Variant(c.expected))
            << c.cached.debugText().toStdString() << " " << c.complete;
}

TEST(RecordCountsTest, TheScrollerCoversTheRecordsWithRoomForANewOne)
{
    const struct
    {
        int32_t count, visibleLines;
        bool form;
        int32_t updatability;
        bool adding;
        int32_t largeChange, max;
    } cases[] = {
        {100, 10, false, 7, false, 9,
         93}, // grid: the last page starts 9 records before the end, plus the new row
        {100, 10, false, 3, false, 9, 92}, // without inserts
        {100, 10, true, 7, false, 1, 101}, // form: one record per step, the extra one a new record
        {100, 10, true, 7, true, 1, 100},  // a new record is being added already
        {100, 10, true, 3, false, 1, 100},
        {0, 10, false, 3, false, 9, 1}, // never below 1
        {0, 10, true, 0, false, 1, 1},
        {INT32_MAX, 10, true, 7, false, 1, INT32_MAX}, // no wrap at the top of the range
    };
    for (const auto &c : cases) {
        const RecordCounts::ScrollerRange r =
            RecordCounts::Range(c.count, c.visibleLines, c.form, c.updatability, c.adding);
        EXPECT_EQ(r.largeChange, c.largeChange) << c.count << " " << c.form;
        EXPECT_EQ(r.max, c.max) << c.count << " " << c.form << " " << c.updatability;
    }
}
