// What a person types into a SQLite table's cells is kept as the kind of value it is: a number typed into
// a column declared without a type is stored as a number (also where the column's first row holds a whole
// number and the typed one has places), a name there as a text, and a number with leading zeros as the
// text it was typed as; the declared columns store what their kinds make of it, a TEXT column keeping
// "007" whole in a new record as in one that was there. The connections window is clicked between the
// records, as a person looks elsewhere. Each value is checked in the file with its storage class.

#include "RoadHarness.h"

#include "FlexGrid.h"
#include "TreeView.h"

#include <QLineEdit>

namespace {

class RoadTypedKindsTest : public RoadTest
{
protected:
    // The value of a column of the record `id` and its storage class, as "7.5 real".
    QString stored(const QString &file, const char *column, int id)
    {
        return sqliteRows(file, QStringLiteral("SELECT %1 || ' ' || typeof(%1) FROM t WHERE id = %2")
                                    .arg(QString::fromLatin1(column))
                                    .arg(id))
            .value(0);
    }
};

} // namespace

TEST_F(RoadTypedKindsTest, ANumberTypedIsStoredAsANumberAndATextAsTheTextTyped)
{
    const QString file =
        sqliteFile(QStringLiteral("kinds.sqlite"),
                   {QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, u, n NUMERIC, i INTEGER, r REAL, "
                                   "x TEXT)"),
                    QStringLiteral("INSERT INTO t VALUES (1, 3, 1, 1, 1.0, 'one')")});
    start({file});
    FlexGrid *g = openTable(QStringLiteral("t"));
    ASSERT_TRUE(g);
    ASSERT_TRUE(waitFor([&] { return g->TextMatrix(1, 6) == QStringLiteral("one"); }));

    // A new record, each cell clicked and typed into, the record left with Up.
    const int newRow = g->Rows() - 1;
    const struct
    {
        int col;
        const char *typed;
    } entries[] = {{2, "7.5"}, {3, "7.5"}, {4, "7"}, {5, "7.5"}, {6, "007"}};
    for (const auto &e : entries) {
        clickCell(g, newRow, e.col);
        type(QString::fromLatin1(e.typed));
    }
    key(Qt::Key_Up);
    ASSERT_TRUE(waitFor(
        [&] { return sqliteValue(file, QStringLiteral("SELECT COUNT(*) FROM t")) == QStringLiteral("2"); }));
    click(tree());

    // The record that was there: a name and a number with leading zeros into the untyped column, one
    // after the other, and "007" into the TEXT column.
    clickCell(g, 1, 2);
    type(QStringLiteral("abc"));
    key(Qt::Key_Down);
    settle(200);
    EXPECT_EQ(stored(file, "u", 1), QStringLiteral("abc text"));
    click(tree());
    clickCell(g, 1, 2);
    type(QStringLiteral("007"));
    clickCell(g, 1, 6);
    type(QStringLiteral("007"));
    key(Qt::Key_Down);
    settle(200);

    const struct
    {
        const char *column;
        int id;
        const char *expected;
    } cases[] = {
        {"u", 2, "7.5 real"}, {"n", 2, "7.5 real"}, {"i", 2, "7 integer"}, {"r", 2, "7.5 real"},
        {"x", 2, "007 text"}, {"u", 1, "007 text"}, {"x", 1, "007 text"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(stored(file, c.column, c.id), QString::fromLatin1(c.expected))
            << c.column << " of record " << c.id;
}

// The form view's fields take what is typed by the same rule as the grid's cells: a number into the
// untyped column becomes a number, a name and a number with leading zeros stay the texts typed. Each
// record is left by Page Down, the connections window clicked between them.
TEST_F(RoadTypedKindsTest, TheFormViewsFieldsKeepTheKindTypedAsTheGridDoes)
{
    const QString file = sqliteFile(QStringLiteral("formkinds.sqlite"),
                                    {QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, u)"),
                                     QStringLiteral("INSERT INTO t VALUES (1, 'first'), (2, 'second'), "
                                                    "(3, 'third'), (4, 'fourth')")});
    start({file});
    FlexGrid *g = openTable(QStringLiteral("t"));
    ASSERT_TRUE(g);
    ASSERT_TRUE(waitFor([&] { return g->TextMatrix(1, 2) == QStringLiteral("first"); }));
    QWidget *window = activeChildFrame();
    clickToolbarButton(window, QStringLiteral("Form"));

    const struct
    {
        int id;
        const char *shown, *typed, *expected;
    } cases[] = {
        {1, "first", "7.5", "7.5 real"},
        {2, "second", "abc", "abc text"},
        {3, "third", "007", "007 text"},
    };
    for (const auto &c : cases) {
        QLineEdit *field = fieldShowing(window, QString::fromLatin1(c.shown));
        ASSERT_TRUE(field) << c.shown;
        click(field);
        key(Qt::Key_A, Qt::ControlModifier);
        type(QString::fromLatin1(c.typed));
        key(Qt::Key_PageDown);
        ASSERT_TRUE(waitFor([&] {
            return stored(file, "u", c.id) != QStringLiteral("%1 text").arg(c.shown);
        })) << "record "
            << c.id << " was not saved";
        click(tree());
        settle(100);
    }
    for (const auto &c : cases)
        EXPECT_EQ(stored(file, "u", c.id), QString::fromLatin1(c.expected)) << "record " << c.id;
}

// A STRICT table's ANY column keeps each value as the kind it is given: the values there show as they are
// stored, and what a person types is kept as they typed it, a number as a number, "007" and a name as
// texts. A column declared ANY in a table that is not STRICT takes a name too, and keeps what SQLite's
// numeric affinity makes of the rest.
TEST_F(RoadTypedKindsTest, AStrictTablesAnyColumnKeepsEachValueAsTheKindItIs)
{
    const QString file =
        sqliteFile(QStringLiteral("any.sqlite"),
                   {QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, a ANY) STRICT"),
                    QStringLiteral("INSERT INTO t VALUES (1, 'one'), (2, 2.5), (3, 42), (4, x'00ff')"),
                    QStringLiteral("CREATE TABLE n (id INTEGER PRIMARY KEY, a ANY)"),
                    QStringLiteral("INSERT INTO n VALUES (1, 3)")});
    start({file});
    FlexGrid *g = openTable(QStringLiteral("t"));
    ASSERT_TRUE(g);
    ASSERT_TRUE(waitFor([&] { return g->TextMatrix(1, 2) == QStringLiteral("one"); }));
    EXPECT_EQ(g->TextMatrix(2, 2), QStringLiteral("2.5"));
    EXPECT_EQ(g->TextMatrix(3, 2), QStringLiteral("42"));

    // A new record for each entry, the connections window clicked between them.
    const char *typed[] = {"7", "7.5", "007", "Smith"};
    int records = 4;
    for (const char *text : typed) {
        clickCell(g, g->Rows() - 1, 2);
        type(QString::fromLatin1(text));
        key(Qt::Key_Up);
        ++records;
        ASSERT_TRUE(waitFor([&] {
            return sqliteValue(file, QStringLiteral("SELECT COUNT(*) FROM t")) == QString::number(records);
        })) << text;
        click(tree());
    }
    // A name and a number with leading zeros typed over the values that were there.
    clickCell(g, 2, 2);
    type(QStringLiteral("Jones"));
    clickCell(g, 3, 2);
    type(QStringLiteral("0042"));
    key(Qt::Key_Down);
    settle(200);

    const struct
    {
        int id;
        const char *expected;
    } cases[] = {
        {1, "one text"}, {2, "Jones text"}, {3, "0042 text"},  {5, "7 integer"},
        {6, "7.5 real"}, {7, "007 text"},   {8, "Smith text"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(stored(file, "a", c.id), QString::fromLatin1(c.expected)) << "record " << c.id;
    // The record holding bytes, passed through.
    click(tree());
    clickCell(g, 6, 1);
    settle(200);
    EXPECT_EQ(sqliteValue(file, QStringLiteral("SELECT quote(a) FROM t WHERE id = 4")),
              QStringLiteral("X'00FF'"));

    // The column declared ANY of a table that is not STRICT.
    FlexGrid *n = openTable(QStringLiteral("n"));
    ASSERT_TRUE(n);
    ASSERT_TRUE(waitFor([&] { return n->TextMatrix(1, 2) == QStringLiteral("3"); }));
    clickCell(n, 1, 2);
    type(QStringLiteral("Smith"));
    clickCell(n, n->Rows() - 1, 2);
    type(QStringLiteral("7.5"));
    key(Qt::Key_Up);
    ASSERT_TRUE(waitFor(
        [&] { return sqliteValue(file, QStringLiteral("SELECT COUNT(*) FROM n")) == QStringLiteral("2"); }));
    EXPECT_EQ(sqliteRows(file, QStringLiteral("SELECT a || ' ' || typeof(a) FROM n ORDER BY id")),
              QStringList({QStringLiteral("Smith text"), QStringLiteral("7.5 real")}));
    EXPECT_EQ(boxes().unplanned(), 0);
}
