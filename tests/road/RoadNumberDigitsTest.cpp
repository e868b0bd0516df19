// A number typed into a grid cell of a NUMERIC(10,2) column that the column cannot hold: 41 digits, or a
// third digit after the point, is refused in the cell with the column's digits named, Esc gives the value
// back, and the database keeps what it held; a number that fits is saved as typed. On a SQLite file, whose
// column would keep either as it came, and on each server. Read in the file, or through a connection of
// the test's own.

#include "RoadHarness.h"

#include "FlexGrid.h"
#include "Form.h"
#include "TestEngines.h"

namespace {

class RoadNumberDigitsTest : public RoadTest, public RoadOnEngine
{
protected:
    QString stored(int id)
    {
        return value(QStringLiteral("SELECT CAST(amount AS %1) FROM road_digits WHERE id = %2")
                         .arg(postgres() ? QStringLiteral("TEXT") : QStringLiteral("CHAR"))
                         .arg(id));
    }
};

TEST_P(RoadNumberDigitsTest, ANumberBeyondTheColumnsDigitsIsRefusedInTheCell)
{
    const QStringList made = {
        QStringLiteral("CREATE TABLE road_digits (id INT PRIMARY KEY, amount NUMERIC(10,2))"),
        QStringLiteral("INSERT INTO road_digits VALUES (1, 12.5), (2, 3.25)")};
    TreeNode *database = nullptr;
    if (sqlite()) {
        m_file = sqliteFile(QStringLiteral("digits.sqlite"), made);
        start({m_file});
    } else {
        run(QStringLiteral("DROP TABLE IF EXISTS road_digits"));
        run(made);
        start();
        database = connectTo(server());
        ASSERT_TRUE(database);
    }
    FlexGrid *g = openTable(QStringLiteral("road_digits"), database);
    ASSERT_TRUE(g);
    ASSERT_TRUE(waitFor([&] { return g->Rows() > 2 && !g->TextMatrix(2, 2).isEmpty(); }));

    const QString fortyOne = QStringLiteral("12345678901234567890123456789012345678901");
    int refusals = 0;
    for (const QString &typed : {fortyOne, QStringLiteral("1.999"), QStringLiteral("123456789")}) {
        SCOPED_TRACE(typed.toStdString());
        answer(QStringLiteral("OK"), QStringLiteral("does not fit this column"));
        clickCell(g, 1, 2);
        key(Qt::Key_A, Qt::ControlModifier);
        type(typed);
        key(Qt::Key_Down);
        ++refusals;
        ASSERT_TRUE(waitFor([&] {
            return boxesSaying(QStringLiteral("does not fit this column")) == refusals;
        })) << (boxes().seen().isEmpty() ? std::string() : boxes().seen().back().text.toStdString());
        EXPECT_TRUE(boxes().seen().back().text.contains(QStringLiteral("10 digits, 2 of them after")))
            << boxes().seen().back().text.toStdString();
        EXPECT_EQ(g->Row(), 1) << "the person stays on the row";
        key(Qt::Key_Escape);
        settle(100);
        EXPECT_EQ(stored(1).toDouble(), 12.5);
    }
    // Numbers that fit are saved as typed: the last digit of the fraction and the most digits before it.
    clickCell(g, 2, 2);
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("12345678.99"));
    key(Qt::Key_Up);
    EXPECT_TRUE(waitFor([&] { return stored(2).toDouble() == 12345678.99; })) << stored(2).toStdString();
    EXPECT_EQ(stored(1).toDouble(), 12.5);
    EXPECT_EQ(refusals, 3);
    EXPECT_EQ(boxes().unplanned(), 0);
    if (!sqlite())
        run(QStringLiteral("DROP TABLE IF EXISTS road_digits"));
}

INSTANTIATE_TEST_SUITE_P(Engines, RoadNumberDigitsTest,
                         ::testing::Values(RoadEngine::SQLite, RoadEngine::PostgreSQL, RoadEngine::MariaDB),
                         roadEngineName);

} // namespace
