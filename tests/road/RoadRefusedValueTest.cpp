// A value the server refuses, as a person meets it: a MariaDB table opened from the connections window, a
// word its ENUM column does not list typed into a cell and the row left with Down. The server's own words
// are shown, the person stays in the cell with the text as typed, Esc gives the value back, and the row
// keeps what it held. A session without strict mode has a text too long or a number out of range refused
// too, not cut or clamped.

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

// A session without strict mode, set by the person in the SQL editor: there MariaDB would cut a text too
// long for its column and clamp a number out of range, with a warning nobody sees. A text too long is
// refused by the grid, which knows the column's length; a number out of range is refused by the server
// with its words naming the column, instead of being stored as 127. The row keeps what it held, and a
// value that fits is saved from the same grid.
TEST_F(RoadRefusedValueTest, ALaxSessionRefusesATextTooLongAndANumberOutOfRangeInsteadOfChangingThem)
{
    run(QStringLiteral("DROP TABLE IF EXISTS road_lax"));
    run(QStringLiteral("CREATE TABLE road_lax (id INT PRIMARY KEY, note VARCHAR(5), n TINYINT)"));
    run(QStringLiteral("INSERT INTO road_lax VALUES (1, 'first', 1), (2, 'secnd', 2)"));
    const auto lax = [](const QString &column, int id) {
        return rowsOn(mariadbConnectionString(),
                      QStringLiteral("SELECT %1 FROM road_lax WHERE id = %2").arg(column).arg(id))
            .value(0);
    };
    start();
    TreeNode *database = connectTo(RoadServer::MariaDB);
    ASSERT_TRUE(database);
    handleDialog(QStringLiteral("Command"), [](QWidget *editor) {
        retype(editor, QStringLiteral("SET SESSION sql_mode = ''"));
        clickButton(editor, QStringLiteral("OK"));
    });
    answer(QStringLiteral("OK"), QStringLiteral("Command executed"));
    menu(QStringLiteral("Table > Open Command/SQL..."));
    ASSERT_TRUE(waitFor([&] { return boxesSaying(QStringLiteral("Command executed")) == 1; }));
    activationBack();
    FlexGrid *g = openTable(QStringLiteral("road_lax"), database);
    ASSERT_TRUE(g);
    ASSERT_TRUE(waitFor([&] { return g->TextMatrix(2, 2) == QStringLiteral("secnd"); }));

    QStringList told;
    const struct
    {
        int row, col;
        const char *typed;
        const char *said;
        const char *column;
        const char *kept;
    } cases[] = {
        // The grid knows the text's limit itself; the server's limit of a number it leaves to the server.
        {1, 2, "abcdefgh", "The text is longer than the field \"note\" allows (5).", "note", "first"},
        {2, 3, "300", "Out of range value for column 'n'", "n", "2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        told.clear();
        answerErrorInto(told);
        click(tree()->viewport(), QPoint(5, tree()->viewport()->height() - 5));
        clickCell(g, c.row, c.col);
        key(Qt::Key_A, Qt::ControlModifier);
        type(QString::fromLatin1(c.typed));
        key(Qt::Key_Down);
        EXPECT_TRUE(waitFor([&] { return !told.isEmpty(); }))
            << "nothing was said; the row holds " << lax(QLatin1String(c.column), c.row).toStdString();
        settle(300);
        EXPECT_TRUE(told.value(0).contains(QLatin1String(c.said))) << told.value(0).toStdString();
        EXPECT_EQ(lax(QLatin1String(c.column), c.row), QString::fromLatin1(c.kept));
        key(Qt::Key_Escape);
        settle(100);
        EXPECT_EQ(g->TextMatrix(c.row, c.col), QString::fromLatin1(c.kept));
    }
    // A text that fits is saved as typed.
    told.clear();
    clickCell(g, 1, 2);
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("abc"));
    key(Qt::Key_Down);
    EXPECT_TRUE(waitFor([&] { return lax(QStringLiteral("note"), 1) == QStringLiteral("abc"); }))
        << lax(QStringLiteral("note"), 1).toStdString();
    EXPECT_TRUE(told.isEmpty()) << told.join(u'\n').toStdString();
    EXPECT_EQ(boxes().unplanned(), 0);
}

} // namespace
