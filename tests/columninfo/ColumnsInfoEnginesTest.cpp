// The column names of a member over every engine: a SQLite file, PostgreSQL, and MariaDB through ODBC.
#include "ColumnsInfo.h"
#include "DataEnvironment.h"
#include "TestEngines.h"

#include <gtest/gtest.h>

namespace {
// The empty subclass gives these tests a suite name of their own, which TEST_P and
// INSTANTIATE_TEST_SUITE_P below must share.
class ColumnsInfoEngines : public EngineFixture
{
};
} // namespace

TEST_P(ColumnsInfoEngines, ListsTheColumnsOfATableAndOfAQueryMember)
{
    makeFixture(m_cnn);
    auto environment = std::make_shared<DataEnvironment>();
    environment->addRecordset(QStringLiteral("Customers"), openTable(m_cnn, QStringLiteral("customers")));
    // The alias gives the sum the same column name on each engine; without it the name would be
    // the engine's own choice.
    environment->addRecordset(
        QStringLiteral("OrderTotals"),
        openTable(m_cnn,
                  QStringLiteral("SELECT customer_id, SUM(amount) AS total FROM orders GROUP BY customer_id"),
                  ado::adOpenStatic, ado::adLockReadOnly));

    struct Case
    {
        const char *member;
        QStringList columns;
    };
    const Case cases[] = {
        {"Customers", {"id", "name", "city", "balance"}},
        {"OrderTotals", {"customer_id", "total"}},
    };
    for (const Case &c : cases) {
        ColumnsInfo info;
        // The member goes in before the source, because the columns are read when the source is
        // put; a member named later would wait for the next put.
        info.put_DataMember(QString::fromUtf8(c.member));
        ASSERT_EQ(info.putref_DataSource(Variant::fromObject(environment)), S_OK) << c.member;
        QStringList names;
        QString name;
        int16_t i = 1;
        // The counter outlives the loop so that the stopping position can be checked: four columns
        // answer at 1 to 4 and fail at 5, which is 4 + 1.
        for (; info.String(i, &name) == S_OK; ++i)
            names.append(name.toLower());
        EXPECT_EQ(names, c.columns) << c.member;
        EXPECT_EQ(i, c.columns.size() + 1) << c.member;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, ColumnsInfoEngines, ::testing::ValuesIn(engines()),
                         [](const auto &info) { return std::string(info.param.name); });
