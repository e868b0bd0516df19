// An exact-number cell in a table window (a store's invoice totals, NUMERIC(10,2)), walked by a person on a
// SQLite file, PostgreSQL and MariaDB: a number with more digits than the column holds, before or after
// the point, is refused with the column's limits at the first attempt to leave, the person stays in the
// cell with their text, Esc gives the old value back, and the database keeps what it had; a number that
// fits is stored as typed. Another table's window is open and clicked between the steps.

#include "RoadHarness.h"

#include "FlexGrid.h"
#include "Form.h"

namespace {

// The grid's columns: its caption column, then InvoiceId and Total.
constexpr int kTotal = 2;

class RoadNumericCellTest : public RoadTest, public RoadOnEngine
{
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        answerAlways(QStringLiteral("OK"), QString::fromLatin1(kRefusedTitle));
    }
    int refusals()
    {
        return int(std::count_if(boxes().seen().begin(), boxes().seen().end(),
                                 [](const SeenBox &b) { return b.title == QLatin1String(kRefusedTitle); }));
    }
    QString lastRefusal()
    {
        for (auto b = boxes().seen().rbegin(); b != boxes().seen().rend(); ++b)
            if (b->title == QLatin1String(kRefusedTitle))
                return b->text;
        return {};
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
    if (sqlite()) {
        m_file = sqliteFile(QStringLiteral("store.sqlite"), make);
        start({m_file});
    } else {
        run({QStringLiteral("DROP TABLE IF EXISTS %1Invoice%1, %1Customer%1").arg(q())});
        run(make);
        start();
        below = connectTo(server());
        ASSERT_TRUE(below);
    }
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
