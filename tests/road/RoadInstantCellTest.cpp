// A PostgreSQL timestamptz column walked by a person whose sessions keep a zone with summer time
// (America/New_York): the night the clocks go back, two meetings start at 1:30 by the wall, an hour apart.
// Each shows as its local time, and a new time typed over each is stored for that meeting alone, as the
// instant the typed local time is in the session's zone. Another table's window is clicked between the
// steps. A time typed into the hour the clocks skip in spring is refused, not stored an hour later.

#include "RoadHarness.h"

#include "FlexGrid.h"

#include <QScopeGuard>

namespace {

class RoadInstantCellTest : public RoadTest, public RoadOnEngine
{
protected:
    // A meeting's start in UTC, as the server writes it.
    QString startsUtc(int id) const
    {
        return value(
            QStringLiteral(
                "SELECT to_char(starts AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI') FROM meeting WHERE id = %1")
                .arg(id));
    }
};

} // namespace

TEST_P(RoadInstantCellTest, ATimeTypedOverAnInstantOfTheRepeatedHourIsStoredForThatRowAlone)
{
    qputenv("PGTZ", "America/New_York");
    const auto zoneBack = qScopeGuard([] { qunsetenv("PGTZ"); });
    run({QStringLiteral("DROP TABLE IF EXISTS meeting, room"),
         QStringLiteral("CREATE TABLE room (id int PRIMARY KEY, name text)"),
         QStringLiteral("INSERT INTO room VALUES (1, 'Hudson')"),
         QStringLiteral("CREATE TABLE meeting (id int PRIMARY KEY, starts timestamptz)"),
         QStringLiteral(
             "INSERT INTO meeting VALUES (1, '2024-11-03 05:30:00+00'), (2, '2024-11-03 06:30:00+00')")});
    start();
    TreeNode *below = connectTo(server());
    ASSERT_TRUE(below);
    FlexGrid *rooms = openTable(QStringLiteral("room"), below);
    ASSERT_TRUE(rooms);
    ASSERT_TRUE(waitFor([&] { return rooms->TextMatrix(1, 2) == QStringLiteral("Hudson"); }));
    FlexGrid *g = openTable(QStringLiteral("meeting"), below);
    ASSERT_TRUE(g);
    // Both as the clocks of the session's zone showed them: 1:30 in summer time, then 1:30 again.
    const QString wall = QStringLiteral("3 Nov 2024 01:30:00");
    ASSERT_TRUE(waitFor([&] { return g->TextMatrix(2, 2) == wall; })) << g->TextMatrix(2, 2).toStdString();
    EXPECT_EQ(g->TextMatrix(1, 2), wall);

    const struct
    {
        int row;
        const char *typed;
        const char *shown;
        const char *storedUtc;
    } cases[] = {
        {2, "2024-11-03 03:00", "3 Nov 2024 03:00:00", "2024-11-03 08:00"},
        {1, "2024-11-03 00:15", "3 Nov 2024 00:15:00", "2024-11-03 04:15"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        typeOverCell(rooms, g, c.row, 2, QString::fromLatin1(c.typed));
        ASSERT_EQ(boxes().unplanned(), 0)
            << "the save was refused: "
            << (boxes().seen().isEmpty() ? QString() : boxes().seen().last().text).toStdString();
        EXPECT_TRUE(waitFor([&] { return startsUtc(c.row) == QLatin1String(c.storedUtc); }))
            << startsUtc(c.row).toStdString();
        EXPECT_EQ(g->TextMatrix(c.row, 2), QString::fromLatin1(c.shown));
    }
    EXPECT_EQ(startsUtc(1), QStringLiteral("2024-11-03 04:15"));
    EXPECT_EQ(startsUtc(2), QStringLiteral("2024-11-03 08:00"));
}

// The spring night the clocks of New York skip from 2:00 to 3:00: 2:30 typed into a cell names no moment
// there, and the server would store 3:30. The save is refused with the reason a copy is refused with, the
// person stays in the cell with the text typed, and Esc gives the meeting back its time.
TEST_P(RoadInstantCellTest, ATimeTypedIntoTheHourSummerTimeSkipsIsRefusedNotMovedAnHour)
{
    qputenv("PGTZ", "America/New_York");
    const auto zoneBack = qScopeGuard([] { qunsetenv("PGTZ"); });
    run({QStringLiteral("DROP TABLE IF EXISTS meeting, room"),
         QStringLiteral("CREATE TABLE room (id int PRIMARY KEY, name text)"),
         QStringLiteral("INSERT INTO room VALUES (1, 'Hudson')"),
         QStringLiteral("CREATE TABLE meeting (id int PRIMARY KEY, starts timestamptz)"),
         QStringLiteral(
             "INSERT INTO meeting VALUES (1, '2024-03-10 06:00:00+00'), (2, '2024-03-10 08:00:00+00')")});
    start();
    TreeNode *below = connectTo(server());
    ASSERT_TRUE(below);
    FlexGrid *rooms = openTable(QStringLiteral("room"), below);
    ASSERT_TRUE(rooms);
    ASSERT_TRUE(waitFor([&] { return rooms->TextMatrix(1, 2) == QStringLiteral("Hudson"); }));
    FlexGrid *g = openTable(QStringLiteral("meeting"), below);
    ASSERT_TRUE(g);
    ASSERT_TRUE(waitFor([&] { return g->TextMatrix(1, 2) == QStringLiteral("10 Mar 2024 01:00:00"); }))
        << g->TextMatrix(1, 2).toStdString();

    QStringList told;
    answerErrorInto(told);
    typeOverCell(rooms, g, 1, 2, QStringLiteral("2024-03-10 02:30"));
    EXPECT_TRUE(waitFor([&] { return !told.isEmpty(); })) << "nothing was said";
    settle(300);
    ASSERT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
    EXPECT_TRUE(
        told.first().contains(QLatin1String("2024-03-10 02:30:00 does not exist in the server's session "
                                            "time zone (America/New_York)")))
        << told.first().toStdString();
    EXPECT_EQ(startsUtc(1), QStringLiteral("2024-03-10 06:00"));
    key(Qt::Key_Escape);
    settle(100);
    EXPECT_EQ(g->TextMatrix(1, 2), QStringLiteral("10 Mar 2024 01:00:00"));

    // 3:30, which exists, is stored from the same grid.
    typeOverCell(rooms, g, 2, 2, QStringLiteral("2024-03-10 03:30"));
    EXPECT_TRUE(waitFor([&] { return startsUtc(2) == QStringLiteral("2024-03-10 07:30"); }))
        << startsUtc(2).toStdString();
    EXPECT_EQ(startsUtc(1), QStringLiteral("2024-03-10 06:00"));
    EXPECT_EQ(told.size(), 1);
    EXPECT_EQ(boxes().unplanned(), 0);
}

INSTANTIATE_TEST_SUITE_P(Servers, RoadInstantCellTest, ::testing::Values(RoadEngine::PostgreSQL),
                         roadEngineName);
