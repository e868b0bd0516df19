// Statements run aside (StatementRun) on every engine: the caller's event loop turns meanwhile and hears
// which statement runs, Cancel stops the engine and leaves nothing of the script, and whatever reaches
// the connection meanwhile waits for the end rather than slip in between.
#include "ComError.h"
#include "Connection.h"
#include "Conversions.h"
#include "EventsAtOnce.h"
#include "Field.h"
#include "Fields.h"
#include "LongOperation.h"
#include "Recordset.h"
#include "StatementRun.h"
#include "TestEngines.h"

#include <QTimer>

#include <gtest/gtest.h>

using namespace ado;

namespace {

class StatementRunEngines : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        goPastAndClear("a table left by an earlier run, or none",
                       [&] { run(m_cnn, QStringLiteral("DROP TABLE sr_rows")); });
        run(m_cnn, QStringLiteral("CREATE TABLE sr_rows (id INTEGER NOT NULL PRIMARY KEY)"));
    }

    QString name() const { return QString::fromLatin1(GetParam().name); }
    // A statement that takes a moment: long enough for the event loop to turn several times.
    QString moment() const
    {
        if (name() == QLatin1String("PostgreSQL"))
            return QStringLiteral("SELECT pg_sleep(0.4)");
        if (name() == QLatin1String("MariaDB_ODBC"))
            return QStringLiteral("SELECT SLEEP(0.4)");
        return QStringLiteral(
            "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 2000000) "
            "SELECT count(*) FROM c");
    }
    // A statement that runs until the engine is told to stop, failing then.
    QString endless() const
    {
        if (name() == QLatin1String("PostgreSQL"))
            return QStringLiteral("SELECT pg_sleep(60)");
        if (name() == QLatin1String("MariaDB_ODBC"))
            return QStringLiteral("SELECT BENCHMARK(20000000000, MD5('x'))");
        return QStringLiteral(
            "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 20000000000) "
            "SELECT count(*) FROM c");
    }
    int64_t rows()
    {
        auto rs = m_cnn->Execute(QStringLiteral("SELECT COUNT(*) FROM sr_rows"));
        return CLng(rs->Fields().Item(0)->Value());
    }
    static QString insert(int id) { return QStringLiteral("INSERT INTO sr_rows (id) VALUES (%1)").arg(id); }
};

} // namespace

TEST_P(StatementRunEngines, TheEventLoopTurnsAndHearsWhichStatementRuns)
{
    EventsAtOnce atOnce;
    StatementRun work(m_cnn);
    std::vector<std::pair<int, int>> heard;
    QObject::connect(&work, &StatementRun::progress, [&](int n, int m) { heard.emplace_back(n, m); });
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        EXPECT_TRUE(m_cnn->runsAside());
        EXPECT_GT(LongOperation::eventsRunInWaits(), 0);
    });
    timer.start(5);
    const StatementRun::Outcome o = work.run({insert(1), moment(), insert(2)});
    timer.stop();
    EXPECT_TRUE(o.ok) << (o.error ? o.error->description().toStdString() : std::string());
    EXPECT_FALSE(o.cancelled);
    EXPECT_GT(ticks, 3);
    EXPECT_FALSE(m_cnn->runsAside());
    ASSERT_FALSE(heard.empty());
    EXPECT_TRUE(std::find(heard.begin(), heard.end(), std::make_pair(2, 3)) != heard.end());
    for (std::size_t i = 0; i < heard.size(); ++i) {
        EXPECT_EQ(heard[i].second, 3);
        if (i > 0) {
            EXPECT_GT(heard[i].first, heard[i - 1].first);
        }
    }
    EXPECT_EQ(rows(), 2);
}

TEST_P(StatementRunEngines, CancelStopsTheEngineAndLeavesNothingOfTheScript)
{
    EventsAtOnce atOnce;
    StatementRun work(m_cnn);
    int current = 0;
    QObject::connect(&work, &StatementRun::progress, [&](int n, int) { current = n; });
    QTimer timer;
    // Once the endless statement runs, the engine is told to stop.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (current == 2 && !work.cancelRequested())
            QTimer::singleShot(200, &work, [&] { work.cancel(); });
    });
    timer.start(5);
    const StatementRun::Outcome o = work.run({insert(1), endless(), insert(2)});
    timer.stop();
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.cancelled);
    // The engine stopped the statement that ran: with an error, or (MariaDB's killed BENCHMARK) early
    // and quietly, and then the next one did not start.
    EXPECT_TRUE(o.failed == 2 || (name() == QLatin1String("MariaDB_ODBC") && o.failed == 3)) << o.failed;
    ASSERT_TRUE(o.error.has_value());
    EXPECT_EQ(m_cnn->Errors().Count(), 1);
    // Nothing of the script stayed, and the connection works on.
    EXPECT_EQ(rows(), 0);
    run(m_cnn, insert(3));
    EXPECT_EQ(rows(), 1);

    // A cancel that comes between statements starts no further one.
    StatementRun again(m_cnn);
    QObject::connect(&again, &StatementRun::progress, [&](int n, int) {
        if (n == 2)
            again.cancel();
    });
    const StatementRun::Outcome o2 = again.run({insert(4), moment(), insert(5)});
    EXPECT_TRUE(o2.cancelled);
    EXPECT_EQ(rows(), 1);
}

TEST_P(StatementRunEngines, WhatReachesTheConnectionMeanwhileWaitsForTheEnd)
{
    EventsAtOnce atOnce;
    StatementRun work(m_cnn);
    int64_t countedMeanwhile = -1;
    int secondRun = 0;
    bool reached = false;
    QObject::connect(&work, &StatementRun::progress, [&](int n, int) {
        if (n != 2 || reached)
            return;
        reached = true;
        // The same connection: a second run is refused, a query waits and sees the whole script's work.
        StatementRun second(m_cnn);
        secondRun = errorOf([&] { second.run({insert(9)}); });
        countedMeanwhile = rows();
    });
    const StatementRun::Outcome o = work.run({insert(1), moment(), insert(2)});
    EXPECT_TRUE(o.ok) << (o.error ? o.error->description().toStdString() : std::string());
    EXPECT_TRUE(reached);
    EXPECT_EQ(secondRun, err::StillExecuting);
    EXPECT_EQ(countedMeanwhile, 2);
    EXPECT_EQ(rows(), 2);
}

INSTANTIATE_TEST_SUITE_P(Engines, StatementRunEngines, ::testing::ValuesIn(engines()),
                         [](const ::testing::TestParamInfo<Engine> &info) {
                             return std::string(info.param.name);
                         });
