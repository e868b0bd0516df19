// A 64-bit integer column walked by a person (a SQLite file's INTEGER, which holds any such number, a
// server's BIGINT): a number past a Long's range typed over a cell that holds another such number, over an
// empty one and over a small one is stored whole, not cut to its first digits, not refused, and not taken
// for the old value because the two are one Double. Another table's window is clicked between the steps.

#include "RoadHarness.h"

#include "FlexGrid.h"
#include "Form.h"

namespace {

class RoadWholeNumberCellTest : public RoadEngineTest
{
protected:
    QString stored(int id) const
    {
        return value(QStringLiteral("SELECT CAST(big AS %1) FROM ledger WHERE id = %2")
                         .arg(mariadb() ? QStringLiteral("CHAR") : QStringLiteral("TEXT"))
                         .arg(id));
    }
};

} // namespace

TEST_P(RoadWholeNumberCellTest, ANumberPastALongIsStoredWholeInAnIntegerColumn)
{
    const QStringList make = {
        QStringLiteral("CREATE TABLE note (id INTEGER PRIMARY KEY, text VARCHAR(20))"),
        QStringLiteral("INSERT INTO note VALUES (1, 'first')"),
        QStringLiteral("CREATE TABLE ledger (id INTEGER PRIMARY KEY, big %1)")
            .arg(sqlite() ? QStringLiteral("INTEGER") : QStringLiteral("BIGINT")),
        QStringLiteral("INSERT INTO ledger VALUES (1, 9223372036854775807), (2, NULL), (3, 7)"),
    };
    TreeNode *below = nullptr;
    ASSERT_TRUE(startWithTables(QStringLiteral("ledger.sqlite"),
                                {QStringLiteral("ledger"), QStringLiteral("note")}, make, below));
    FlexGrid *notes = openTable(QStringLiteral("note"), below);
    ASSERT_TRUE(notes);
    ASSERT_TRUE(waitFor([&] { return notes->TextMatrix(1, 2) == QStringLiteral("first"); }));
    FlexGrid *g = openTable(QStringLiteral("ledger"), below);
    ASSERT_TRUE(g);
    ASSERT_TRUE(waitFor([&] { return g->TextMatrix(1, 2) == QStringLiteral("9223372036854775807"); }));

    const struct
    {
        int row;
        const char *typed;
        const char *stored;
    } cases[] = {
        {1, "9223372036854775806", "9223372036854775806"},
        {2, "-9223372036854775808", "-9223372036854775808"},
        {3, "12345678901234567", "12345678901234567"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        typeOverCell(notes, g, c.row, 2, QString::fromLatin1(c.typed));
        EXPECT_TRUE(waitFor([&] { return stored(c.row) == QString::fromLatin1(c.stored); }))
            << stored(c.row).toStdString();
        EXPECT_EQ(g->TextMatrix(c.row, 2), QString::fromLatin1(c.stored));
    }
    EXPECT_EQ(boxes().unplanned(), 0) << "nothing refused";
}

INSTANTIATE_TEST_SUITE_P(Engines, RoadWholeNumberCellTest,
                         ::testing::Values(RoadEngine::SQLite, RoadEngine::PostgreSQL, RoadEngine::MariaDB),
                         roadEngineName);
