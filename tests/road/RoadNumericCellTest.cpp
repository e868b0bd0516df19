// An exact-number cell in a table window (a store's invoice totals, NUMERIC(10,2)), walked by a person on a
// SQLite file, PostgreSQL and MariaDB: a number with more digits than the column holds, before or after
// the point, is refused with the column's limits at the first attempt to leave, the person stays in the
// cell with their text, Esc gives the old value back, and the database keeps what it had; a number that
// fits is stored as typed. Another table's window is open and clicked between the steps.

#include "RoadHarness.h"

#include "FlexGrid.h"
#include "Form.h"
#include "TreeView.h"

namespace {

// The grid's columns: its caption column, then InvoiceId and Total.
constexpr int kTotal = 2;

class RoadNumericCellTest : public RoadEngineTest
{
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        answerRefusals();
    }
    QString q() const { return postgres() ? QStringLiteral("\"") : QString(); }
    // The stored total of an invoice as the engine writes it in text.
    QString total(int id) const
    {
        return value(QStringLiteral("SELECT CAST(%1Total%1 AS %2) FROM %1Invoice%1 WHERE %1InvoiceId%1 = %3")
                         .arg(q(), mariadb() ? QStringLiteral("CHAR") : QStringLiteral("TEXT"))
                         .arg(id));
    }
};

} // namespace

TEST_P(RoadNumericCellTest, ANumberBeyondTheColumnsDigitsIsRefusedWithItsLimitsAndNothingIsStored)
{
    const QStringList make = {
        QStringLiteral("CREATE TABLE %1Customer%1 (%1CustomerId%1 INTEGER PRIMARY KEY, %1Name%1 VARCHAR(60))")
            .arg(q()),
        QStringLiteral("CREATE TABLE %1Invoice%1 (%1InvoiceId%1 INTEGER PRIMARY KEY, %1Total%1 NUMERIC(10,2) "
                       "NOT NULL)")
            .arg(q()),
        QStringLiteral("INSERT INTO %1Customer%1 VALUES (1, 'Luís Gonçalves'), (2, 'Leonie Köhler')")
            .arg(q()),
        QStringLiteral("INSERT INTO %1Invoice%1 VALUES (1, 5.5), (2, 7.25)").arg(q()),
    };
    TreeNode *below = nullptr;
    ASSERT_TRUE(startWithTables(QStringLiteral("store.sqlite"),
                                {QStringLiteral("Invoice"), QStringLiteral("Customer")}, make, below));
    const QString first = total(1), second = total(2);
    FlexGrid *customers = openTable(QStringLiteral("Customer"), below);
    ASSERT_TRUE(customers);
    ASSERT_TRUE(waitFor([&] { return customers->TextMatrix(2, 2) == QStringLiteral("Leonie Köhler"); }));
    FlexGrid *g = openTable(QStringLiteral("Invoice"), below);
    ASSERT_TRUE(g);
    ASSERT_TRUE(waitFor([&] { return g->TextMatrix(2, kTotal) == QStringLiteral("7.25"); }));
    Form *invoices = activeChild();

    const QString limits = QStringLiteral("at most 10 digits, 2 of them after the decimal point");
    const struct
    {
        const char *entry;
        int leave; // a key, or 0 for a click on the next row's cell
        bool otherWindowFirst;
    } cases[] = {
        {kForty, Qt::Key_Tab, false},
        {"1.999", 0, true},
        {"123456789", Qt::Key_Return, false},
        {"0.001", Qt::Key_Tab, true},
    };
    for (const auto &c : cases) {
        const QString entry = QString::fromLatin1(c.entry);
        SCOPED_TRACE(entry.toStdString());
        if (c.otherWindowFirst) {
            // The customers' window clicked between: no attempt to leave the cell.
            clickCell(customers, 1, 2);
            activationBack();
        }
        clickCell(g, 1, kTotal);
        activationBack();
        ASSERT_EQ(activeChild(), invoices);
        const QString before = focusedLineText();
        key(Qt::Key_A, Qt::ControlModifier);
        type(entry);
        const int told = refusals();
        if (c.leave == 0)
            clickCell(g, 2, kTotal);
        else
            key(c.leave);
        settle(100);
        activationBack();
        ASSERT_EQ(boxes().unplanned(), 0);
        EXPECT_EQ(refusals() - told, 1) << "the refusal is told once";
        EXPECT_TRUE(lastRefusal().contains(QStringLiteral("\"%1\"").arg(entry)))
            << lastRefusal().toStdString();
        EXPECT_TRUE(lastRefusal().contains(limits)) << lastRefusal().toStdString();
        EXPECT_EQ(std::make_pair(g->Row(), g->Col()), std::make_pair(1, kTotal)) << "the person stays";
        EXPECT_EQ(focusedLineText(), entry) << "with the text as typed";
        key(Qt::Key_Escape);
        activationBack();
        EXPECT_EQ(focusedLineText(), before) << "Esc gives the value back";
        EXPECT_EQ(refusals() - told, 1) << "and says nothing more";
        ASSERT_FALSE(HasFatalFailure());
    }
    // Nothing refused reached the database, the rows' moves saved nothing.
    clickCell(g, 2, 1);
    activationBack();
    EXPECT_EQ(total(1), first);
    EXPECT_EQ(total(2), second);

    // A number that fits is stored as typed, and the same number with a zero more after the point too.
    const int told = refusals();
    clickCell(g, 1, kTotal);
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("12.34"));
    key(Qt::Key_Tab);
    activationBack();
    clickCell(g, 2, kTotal);
    activationBack();
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("12345678.900"));
    clickCell(g, 1, 1);
    activationBack();
    clickCell(customers, 2, 2);
    activationBack();
    EXPECT_EQ(refusals(), told);
    const QString stored = QStringLiteral("SELECT CASE WHEN %1Total%1 = %2 THEN 'yes' ELSE 'no' END FROM "
                                          "%1Invoice%1 WHERE %1InvoiceId%1 = %3");
    EXPECT_TRUE(waitFor([&] { return value(stored.arg(q(), QStringLiteral("12.34")).arg(1)) == "yes"; }))
        << total(1).toStdString();
    EXPECT_TRUE(waitFor([&] { return value(stored.arg(q(), QStringLiteral("12345678.9")).arg(2)) == "yes"; }))
        << total(2).toStdString();
    EXPECT_EQ(boxes().unplanned(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, RoadNumericCellTest,
                         ::testing::Values(RoadEngine::SQLite, RoadEngine::PostgreSQL, RoadEngine::MariaDB),
                         roadEngineName);

// A SQLite file made elsewhere may hold a text in a column declared as a number or a date ("n/a" in a
// NUMERIC column, "soon" in a DATE one): SQLite keeps what it is given. A person who clicks into such a
// cell sees that text, and leaving the cell without typing leaves the value in the file as it was; a
// number typed over it is stored as a number. The connections window is clicked between the cells.

namespace {

class RoadStoredTextTest : public RoadTest
{
};

} // namespace

TEST_F(RoadStoredTextTest, ATextInANumberOrDateColumnIsShownAndKeptAsThePersonPassesThrough)
{
    const QString file = sqliteFile(
        QStringLiteral("texts.sqlite"),
        {QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, n NUMERIC, i INTEGER, r REAL, d DATE, "
                        "m NUMERIC(8,2))"),
         QStringLiteral("INSERT INTO t VALUES (1, 'n/a', 'none', '-', 'soon', 'tbd')"),
         QStringLiteral("CREATE TABLE s (id INTEGER PRIMARY KEY, a ANY) STRICT"),
         QStringLiteral("INSERT INTO s VALUES (1, 'any text')")});
    const QString before = sqliteRows(file, QStringLiteral("SELECT quote(n), quote(i), quote(r), quote(d), "
                                                           "quote(m) FROM t"))
                               .join(u'|');
    start({file});
    FlexGrid *g = openTable(QStringLiteral("t"));
    ASSERT_TRUE(g);
    ASSERT_TRUE(waitFor([&] { return g->TextMatrix(1, 2) == QStringLiteral("n/a"); }));

    const struct
    {
        int col;
        const char *shown;
    } cells[] = {{2, "n/a"}, {3, "none"}, {4, "-"}, {5, "soon"}, {6, "tbd"}};
    for (const auto &c : cells) {
        clickCell(g, 1, c.col);
        EXPECT_EQ(focusedLineText(), QString::fromLatin1(c.shown)) << "column " << c.col;
        // Another cell of the record, then the connections window.
        clickCell(g, 1, 1);
        click(tree());
        settle(100);
    }
    // Leaving the record too.
    clickCell(g, 1, 2);
    key(Qt::Key_Down);
    settle(200);
    EXPECT_EQ(
        sqliteRows(file, QStringLiteral("SELECT quote(n), quote(i), quote(r), quote(d), quote(m) FROM t"))
            .join(u'|'),
        before);

    // A number typed over the text is a number.
    clickCell(g, 1, 2);
    type(QStringLiteral("12.5"));
    key(Qt::Key_Down);
    EXPECT_TRUE(waitFor([&] {
        return sqliteValue(file, QStringLiteral("SELECT n || ' ' || typeof(n) FROM t")) ==
               QStringLiteral("12.5 real");
    })) << sqliteValue(file, QStringLiteral("SELECT n || ' ' || typeof(n) FROM t")).toStdString();

    // A STRICT table's ANY column, passed through the same way.
    FlexGrid *s = openTable(QStringLiteral("s"));
    ASSERT_TRUE(s);
    ASSERT_TRUE(waitFor([&] { return s->TextMatrix(1, 2) == QStringLiteral("any text"); }));
    clickCell(s, 1, 2);
    EXPECT_EQ(focusedLineText(), QStringLiteral("any text"));
    key(Qt::Key_Down);
    click(tree());
    settle(200);
    EXPECT_EQ(sqliteValue(file, QStringLiteral("SELECT quote(a) FROM s")), QStringLiteral("'any text'"));
    EXPECT_EQ(boxes().unplanned(), 0);
}
