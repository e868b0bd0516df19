// A column the engine computes (a count, a sum, a product) has no declared type in the table; its field
// still tells the number it holds, as the table of its own would: a count is a whole number and a sum of
// decimals keeps its decimals, whether the rows are read through their keys, as they come or kept whole.
#include "Conversions.h"
#include "Field.h"
#include "Fields.h"
#include "Recordset.h"
#include "TestEngines.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace ado;

namespace {

class ExpressionTypesEngines : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        goPastAndClear("a table left by an earlier run, or none",
                       [&] { run(m_cnn, QStringLiteral("DROP TABLE et_rows")); });
        run(m_cnn, QStringLiteral("CREATE TABLE et_rows (id INTEGER NOT NULL PRIMARY KEY, grp %1, price %2)")
                       .arg(QLatin1String(GetParam().textType), QLatin1String(GetParam().moneyType)));
        run(m_cnn, QStringLiteral("INSERT INTO et_rows (id, grp, price) VALUES (1, 'a', 12.25)"));
        run(m_cnn, QStringLiteral("INSERT INTO et_rows (id, grp, price) VALUES (2, 'a', 3.5)"));
        run(m_cnn, QStringLiteral("INSERT INTO et_rows (id, grp, price) VALUES (3, 'b', 0.75)"));
    }
    // The SQLite ODBC driver describes a computed column as text and hands its values as text: nothing
    // tells the number there, so only the values are checked through it.
    bool typesExpressions() const { return QLatin1String(GetParam().name) != QLatin1String("SQLite_ODBC"); }
    void TearDown() override
    {
        goPastAndClear("the table goes with the test's database",
                       [&] { run(m_cnn, QStringLiteral("DROP TABLE et_rows")); });
        EngineFixture::TearDown();
    }
};

bool wholeNumber(DataTypeEnum t)
{
    return t == adInteger || t == adBigInt || t == adSmallInt || t == adTinyInt || t == adUnsignedInt ||
           t == adUnsignedBigInt || t == adUnsignedSmallInt || t == adUnsignedTinyInt;
}

bool number(DataTypeEnum t)
{
    return wholeNumber(t) || t == adNumeric || t == adDecimal || t == adDouble || t == adSingle ||
           t == adCurrency || t == adVarNumeric;
}

} // namespace

TEST_P(ExpressionTypesEngines, AComputedColumnTellsTheNumberItHolds)
{
    struct Case
    {
        const char *what;
        const char *sql;
        CursorTypeEnum cursor;
        long options;
        const char *whole; // a field of whole numbers, the first row's value
        int wholeValue;
        const char *decimal; // a field of decimals, the first row's value
        double decimalValue;
    };
    const char *computed = "SELECT id, price * 2 AS doubled, id + 1 AS nextid FROM et_rows";
    const Case cases[] = {
        {"through the keys, as a table window reads", computed, adOpenKeyset, adAsyncFetch, "nextid", 2,
         "doubled", 24.5},
        {"a client's static rows", computed, adOpenStatic, adCmdText, "nextid", 2, "doubled", 24.5},
        {"a group's count and sum, read as they come",
         "SELECT grp, count(*) AS n, sum(price) AS total FROM et_rows GROUP BY grp ORDER BY grp",
         adOpenKeyset, adAsyncFetch, "n", 2, "total", 15.75},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto rs = std::make_shared<Recordset>();
        rs->Open(Variant(QString::fromLatin1(c.sql)), m_cnn, c.cursor, adLockOptimistic, c.options);
        QElapsedTimer clock;
        clock.start();
        while ((rs->State() & adStateFetching) && clock.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_FALSE(rs->EOF_());
        const auto whole = rs->Fields().Item(QString::fromLatin1(c.whole));
        const auto decimal = rs->Fields().Item(QString::fromLatin1(c.decimal));
        if (typesExpressions()) {
            EXPECT_TRUE(wholeNumber(whole->Type())) << c.whole << " is of type " << whole->Type();
            EXPECT_TRUE(number(decimal->Type()) && !wholeNumber(decimal->Type()))
                << c.decimal << " is of type " << decimal->Type();
        }
        EXPECT_EQ(CLng(whole->Value()), c.wholeValue);
        EXPECT_EQ(CDbl(decimal->Value()), c.decimalValue);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, ExpressionTypesEngines, ::testing::ValuesIn(engines()),
                         [](const auto &info) { return std::string(info.param.name); });
