// A value the server refuses, as a person meets it: a MariaDB table opened from the connections window, a
// word its ENUM column does not list typed into a cell and the row left with Down. The server's own words
// are shown, the person stays in the cell with the text as typed, Esc gives the value back, and the row
// keeps what it held.

#include "RoadHarness.h"

#include "FlexGrid.h"
#include "Form.h"
#include "TestEngines.h"
#include "TreeView.h"

#include <QApplication>
#include <QLineEdit>

namespace {

class RoadRefusedValueTest : public RoadTest
{
protected:
    static void run(const QString &sql) { runStatements(mariadbConnectionString(), {sql}); }
    static QString stored(int id)
    {
        return rowsOn(mariadbConnectionString(),
                      QStringLiteral("SELECT e FROM road_refused WHERE id = %1").arg(id))
            .value(0);
    }
    static QString editorText()
    {
        auto *box = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        return box ? box->text() : QStringLiteral("<no text box has the focus>");
    }
};

TEST_F(RoadRefusedValueTest, AWordTheEnumDoesNotListIsRefusedWithTheServersWordsAndTheEditStays)
{
    run(QStringLiteral("DROP TABLE IF EXISTS road_refused"));
    run(QStringLiteral("CREATE TABLE road_refused (id INT PRIMARY KEY, e ENUM('red', 'green', 'blue'), "
                       "note VARCHAR(20))"));
    run(QStringLiteral("INSERT INTO road_refused VALUES (1, 'green', 'first'), (2, 'red', 'second')"));
    start();
    TreeNode *database = connectTo(RoadServer::MariaDB);
    ASSERT_TRUE(database);
    FlexGrid *g = openTable(QStringLiteral("road_refused"), database);
    ASSERT_TRUE(g);
    ASSERT_TRUE(waitFor([&] { return g->TextMatrix(2, 3) == QStringLiteral("second"); }));

    QStringList told;
    answerErrorInto(told);
    clickCell(g, 1, 2);
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("pink"));
    key(Qt::Key_Down);
    EXPECT_TRUE(waitFor([&] { return !told.isEmpty(); })) << "nothing was said";
    settle(300);
    ASSERT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
    EXPECT_TRUE(told.first().contains(QLatin1String("Data truncated for column 'e'")))
        << told.first().toStdString();
    EXPECT_EQ(std::make_pair(g->Row(), g->Col()), std::make_pair(1, 2)) << "the person stays on the row";
    EXPECT_EQ(editorText(), QStringLiteral("pink"));
    EXPECT_EQ(stored(1), QStringLiteral("green"));

    // A look at the connections window and back to the cell: the text typed is still there.
    click(tree()->viewport(), QPoint(5, tree()->viewport()->height() - 5));
    settle(100);
    clickCell(g, 1, 2);
    settle(100);
    EXPECT_EQ(editorText(), QStringLiteral("pink"));
    EXPECT_EQ(told.size(), 1);

    // Esc gives the value read back, and nothing more is said.
    key(Qt::Key_Escape);
    settle(100);
    EXPECT_EQ(g->TextMatrix(1, 2), QStringLiteral("green"));
    // A value the column lists is saved from the same cell.
    clickCell(g, 2, 2);
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("blue"));
    key(Qt::Key_Up);
    EXPECT_TRUE(waitFor([&] { return stored(2) == QStringLiteral("blue"); })) << stored(2).toStdString();
    EXPECT_EQ(stored(1), QStringLiteral("green"));
    EXPECT_EQ(told.size(), 1);
    EXPECT_EQ(boxes().unplanned(), 0);
}

} // namespace
