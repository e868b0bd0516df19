// Keys and clicks while a sort of 200,000 rows waits for a server's answer. The engines whose sorted
// open waits with the event loop running: PostgreSQL (SQLite's case is in TbvLongWorkTest).
#include "LongSortScenario.h"
#include "TestEngines.h"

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
        if (name != QLatin1String("PostgreSQL"))
            GTEST_SKIP() << "this engine's sorted open waits without running events";
        m_cnn = connectEngine(GetParam(), m_dir->path());
        m_cnn->Execute(QStringLiteral("DROP TABLE IF EXISTS big"));
        m_cnn->Execute(QStringLiteral("CREATE TABLE big (id INT PRIMARY KEY, label VARCHAR(20))"));
        m_cnn->Execute(
            QStringLiteral("INSERT INTO big SELECT i, 'row ' || i FROM generate_series(1, 200000) AS g(i)"));
        m_form = newForm();
        m_tbv = addTable(m_form);
    }
    void TearDown() override { tearDownHarness(); }
};

} // namespace

TEST_P(TbvLongWorkEnginesTest, InputDuringALongSortLeavesTheControlAsTheSortMadeIt)
{
    runScenario(FromFilterDialog);
}

INSTANTIATE_TEST_SUITE_P(Engines, TbvLongWorkEnginesTest, ::testing::ValuesIn(engines()),
                         [](const auto &info) { return std::string(info.param.name); });
