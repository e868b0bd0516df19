// Keys and clicks while a sort of 200,000 rows waits for the engine's answer: on PostgreSQL, and through
// ODBC on MariaDB and SQLite (SQLite's own driver's case is in TbvLongWorkTest); the same sort stopped.
#include "LongOperation.h"
#include "LongSortScenario.h"
#include "TestEngines.h"

#include <QThreadPool>

namespace {

class TbvLongWorkEnginesTest : public ::testing::TestWithParam<Engine>, public LongSortScenario
{
protected:
    void SetUp() override
    {
        setUpHarness();
        const QString name = QString::fromLatin1(GetParam().name);
        if (name == QLatin1String("SQLite"))
            GTEST_SKIP() << "SQLite's case is TbvLongWorkTest in test_table_gui";
        m_cnn = connectEngine(GetParam(), m_dir->path());
        m_cnn->Execute(QStringLiteral("DROP TABLE IF EXISTS big"));
        m_cnn->Execute(QStringLiteral("CREATE TABLE big (id INT PRIMARY KEY, label VARCHAR(20))"));
        if (name == QLatin1String("PostgreSQL"))
            m_cnn->Execute(QStringLiteral(
                "INSERT INTO big SELECT i, 'row ' || i FROM generate_series(1, 200000) AS g(i)"));
        else if (name == QLatin1String("MariaDB_ODBC"))
            m_cnn->Execute(
                QStringLiteral("INSERT INTO big SELECT seq, CONCAT('row ', seq) FROM seq_1_to_200000"));
        else
            m_cnn->Execute(QStringLiteral("WITH RECURSIVE g(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM g "
                                          "WHERE i < 200000) INSERT INTO big SELECT i, 'row ' || i FROM g"));
        m_form = newForm();
        m_tbv = addTable(m_form);
    }
    void TearDown() override { tearDownHarness(); }
};

} // namespace

TEST_P(TbvLongWorkEnginesTest, InputDuringALongSortLeavesTheControlAsTheSortMadeIt)
{
    // Through ODBC the sort's statement runs on a thread of the data layer's pool while the event loop turns.
    const bool overOdbc = GetParam().driverFile != nullptr;
    runScenario(FromFilterDialog,
                overOdbc ? std::function<bool()>([] { return ado::workerPool().activeThreadCount() > 0; })
                         : std::function<bool()>());
}

TEST_P(TbvLongWorkEnginesTest, ASortStoppedWhileItsProgressMovesLeavesTheRowsAsTheyWere)
{
    if (QString::fromLatin1(GetParam().name) == QLatin1String("SQLite_ODBC"))
        m_cnn->Execute(QStringLiteral("WITH RECURSIVE g(i) AS (SELECT 200001 UNION ALL SELECT i + 1 FROM g "
                                      "WHERE i < 1000000) INSERT INTO big SELECT i, 'row ' || i FROM g"));
    runStopScenario();
}

INSTANTIATE_TEST_SUITE_P(Engines, TbvLongWorkEnginesTest, ::testing::ValuesIn(engines()),
                         [](const auto &info) { return std::string(info.param.name); });
