// The record state on its own: the count over a requery and its bind, a new record's place in the count,
// the control's own moves, adds and collections of values, which come back also when they throw, and
// the run of failures that hands the user the decision. No table control, no screen.
#include "RecordState.h"
#include "ComError.h"
#include "Conversions.h"
#include "RecordCounts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

Variant count(int32_t n)
{
    return Variant(n);
}

} // namespace

TEST(RecordStateTest, ACountTheHostGivesBeforeARequeryOutlivesOneBind)
{
    struct Case
    {
        const char *name;
        bool hostGivesCount;
        int binds;
        bool countAfter;
    };
    const Case cases[] = {
        {"no count given: the bind forgets the old one", false, 1, false},
        {"the host's count is there after the bind", true, 1, true},
        // A later bind (a recordset set directly) counts afresh.
        {"the host's count is kept once", true, 2, false},
    };
    for (const Case &c : cases) {
        RecordState s;
        s.SetCount(count(700));
        s.NoteBound();
        s.BeginRequery();
        EXPECT_TRUE(s.Count().isEmpty()) << c.name;
        EXPECT_FALSE(s.Bound()) << c.name;
        if (c.hostGivesCount)
            s.SetCount(count(1234));
        s.KeepCountGivenByHost();
        for (int i = 0; i < c.binds; ++i) {
            s.BeginBind();
            EXPECT_TRUE(s.InternalMove()) << c.name;
        }
        s.NoteBound();
        EXPECT_TRUE(s.Bound()) << c.name;
        EXPECT_EQ(!s.Count().isEmpty(), c.countAfter) << c.name;
        if (c.countAfter) {
            EXPECT_EQ(CLng(s.Count()), 1234) << c.name;
        }
    }
}

TEST(RecordStateTest, OnlyACountThatFollowsAKnownOneMovesTheScrollersRange)
{
    RecordState s;
    EXPECT_FALSE(s.SetCount(count(10)));
    EXPECT_TRUE(s.SetCount(count(11)));
    EXPECT_EQ(CLng(s.Count()), 11);
    s.BeginRequery();
    EXPECT_FALSE(s.SetCount(count(12)));
    EXPECT_EQ(CLng(s.CountNothing()), 0);
    // No recordset counts 0, which is a known count.
    EXPECT_TRUE(s.SetCount(count(3)));
}

TEST(RecordStateTest, ANewRecordCountsOnceItHasItsFirstValue)
{
    struct Case
    {
        const char *name;
        bool complete;
        int32_t recordCountOf;
        bool adding, started;
        int32_t known;
        int32_t expected;
    };
    const Case cases[] = {
        {"complete, no add", true, 20, false, false, 0, 20},
        {"complete, a new record without a value", true, 21, true, false, 0, 20},
        {"complete, a new record with its first value", true, 21, true, true, 0, 21},
        {"arriving: at least the least count", false, 0, false, false, 7, RecordCounts::countWhileFetching},
        {"arriving: the count known so far", false, 0, false, false, 300, 300},
    };
    for (const Case &c : cases) {
        RecordState s;
        if (c.known)
            s.SetCount(count(c.known));
        if (c.started)
            s.NoteNewRecordStarted();
        EXPECT_EQ(CLng(s.Recount(c.complete, c.recordCountOf, c.adding)), c.expected) << c.name;
        EXPECT_EQ(CLng(s.Count()), c.expected) << c.name;
    }

    RecordState s;
    EXPECT_TRUE(s.StartsNewRecord(true, true));
    EXPECT_FALSE(s.StartsNewRecord(false, true));
    // A hidden column's value does not make the record a record row.
    EXPECT_FALSE(s.StartsNewRecord(true, false));
    s.NoteNewRecordStarted();
    EXPECT_FALSE(s.StartsNewRecord(true, true));
    s.ForgetNewRecord();
    EXPECT_TRUE(s.StartsNewRecord(true, true));
}

TEST(RecordStateTest, OwnMovesAddsAndCollectionsEndAlsoWhenTheyThrow)
{
    RecordState s;
    const auto throwing = [](auto &&scope) {
        (void)scope;
        throw ComError(3021, QStringLiteral("no current record"), QString());
    };
    {
        const RecordState::OwnMove outer(s);
        EXPECT_TRUE(s.InternalMove());
        {
            const RecordState::OwnMove inner(s);
        }
        // The inner move's end leaves the outer one under way.
        EXPECT_TRUE(s.InternalMove());
    }
    EXPECT_FALSE(s.InternalMove());
    EXPECT_THROW(throwing(RecordState::OwnMove(s)), ComError);
    EXPECT_FALSE(s.InternalMove());
    // Without a recordset the activation stays off: a move's end does not turn it on.
    s.setInternalMove(true);
    {
        const RecordState::OwnMove move(s);
    }
    EXPECT_TRUE(s.InternalMove());

    EXPECT_THROW(throwing(RecordState::Adding(s)), ComError);
    EXPECT_FALSE(s.AddingRecord());
    {
        const RecordState::Adding adding(s);
        EXPECT_TRUE(s.AddingRecord());
    }
    EXPECT_FALSE(s.AddingRecord());

    EXPECT_THROW(throwing(RecordState::Pulling(s)), ComError);
    EXPECT_FALSE(s.PullingData());
    {
        const RecordState::Pulling pulling(s);
        EXPECT_TRUE(s.PullingData());
    }
    EXPECT_FALSE(s.PullingData());

    EXPECT_FALSE(s.DeleteMarked());
    s.MarkDelete();
    EXPECT_TRUE(s.DeleteMarked());
    s.ClearDeleteMark();
    EXPECT_FALSE(s.DeleteMarked());
}

TEST(RecordStateTest, TheThirdFailureInARowOfCollectingValuesAsksTheUser)
{
    // Steps: F a failure (the letter after it says whether the user is asked), a collection that ends
    // without a new failure (E), one that ends after failing (e).
    struct Case
    {
        std::string steps;
        std::string asked;
    };
    const Case cases[] = {
        {"FFF", "nny"},
        {"FFFF", "nnyy"},
        // A collection that met no failure ends the run.
        {"FFEFF", "nnnn"},
        // One that failed keeps it.
        {"FFeF", "nny"},
    };
    for (const Case &c : cases) {
        RecordState s;
        std::string asked;
        int before = s.PullErrors();
        for (const char step : c.steps) {
            if (step == 'F') {
                const bool asks = s.PullFailureAsksUser();
                asked += asks ? 'y' : 'n';
                EXPECT_EQ(s.PullAskedUser(), asks) << c.steps;
            } else {
                s.EndPull(step == 'E' ? s.PullErrors() : before);
                before = s.PullErrors();
            }
        }
        EXPECT_EQ(asked, c.asked) << c.steps;
    }
}
