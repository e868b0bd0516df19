// A statement whose first row comes only once the engine has sorted every row is awaited with the event
// loop running (`Driver::prepareSlowStart`). It must give what a plain prepare gives, rows and errors
// alike, and what runs meanwhile on the same connection must wait for it rather than disturb it.
#include "ComError.h"
#include "Conversions.h"
#include "Driver.h"
#include "EventsAtOnce.h"
#include "LongOperation.h"
#include "TestEngines.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace ado;

namespace {

bool overOdbc(const Engine &e)
{
    return e.driverFile != nullptr;
}

class SlowStartEngines : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        m_cnn = connect();
        goPastAndClear("a table left by an earlier run, or none",
                       [&] { run(m_cnn, QStringLiteral("DROP TABLE ss_rows")); });
        Err().Clear();
        run(m_cnn,
            QStringLiteral("CREATE TABLE ss_rows (id INTEGER NOT NULL PRIMARY KEY, label %1, n INTEGER)")
                .arg(QString::fromLatin1(GetParam().textType)));
        QStringList values;
        for (int i = 1; i <= 60; ++i) {
            const QString label = i % 10 == 0  ? QStringLiteral("NULL")
                                  : i % 7 == 0 ? QStringLiteral("''")
                                               : QStringLiteral("'r\u00e9gion %1'").arg((i * 37) % 61);
            values << QStringLiteral("(%1, %2, %3)").arg(i).arg(label).arg(i % 5);
        }
        run(m_cnn, QStringLiteral("INSERT INTO ss_rows (id, label, n) VALUES ") + values.join(u','));
    }

    Driver &driver() { return *m_cnn->driver(); }

    static QStringList rowsOf(DriverResult &r)
    {
        QStringList out;
        while (r.next()) {
            QStringList row;
            for (int i = 0; i < r.columnCount(); ++i)
                row << r.value(i).debugText();
            out << row.join(u'|');
        }
        return out;
    }

    // The rows, or the error as "number: description".
    QString outcome(bool slowStart, const QString &sql, const std::vector<Variant> &params)
    {
        try {
            auto r = slowStart ? driver().prepareSlowStart(sql, params) : driver().prepare(sql, params);
            return rowsOf(*r).join(u'\n');
        } catch (const ComError &e) {
            return QStringLiteral("error %1: %2").arg(e.number()).arg(e.description());
        }
    }

    int64_t countRows()
    {
        auto r = driver().prepare(QStringLiteral("SELECT COUNT(*) FROM ss_rows"), {});
        return r->next() ? CLng(r->value(0)) : -1;
    }
};

// A statement the engine refuses only while it runs, not when it is prepared.
QString failingWhileRunning(const Engine &e)
{
    const QString name = QString::fromLatin1(e.name);
    if (name.startsWith(QLatin1String("SQLite")))
        return QStringLiteral("SELECT abs(-9223372036854775807 - 1 + n - n) FROM ss_rows ORDER BY label");
    if (name == QLatin1String("PostgreSQL"))
        return QStringLiteral("SELECT 1 / (n - n) FROM ss_rows ORDER BY label");
    return QStringLiteral("SELECT (SELECT id FROM ss_rows) FROM ss_rows ORDER BY label");
}

} // namespace

TEST_P(SlowStartEngines, GivesTheRowsAndErrorsOfAPlainPrepare)
{
    EventsAtOnce atOnce;
    struct Case
    {
        const char *what;
        QString sql;
        std::vector<Variant> params;
        bool rows;
    };
    const std::vector<Case> cases = {
        {"sorted, with a parameter",
         QStringLiteral("SELECT id, label FROM ss_rows WHERE n >= ? ORDER BY label DESC, id"),
         {Variant(int32_t(2))},
         true},
        {"no row",
         QStringLiteral("SELECT id FROM ss_rows WHERE id < ? ORDER BY label"),
         {Variant(int32_t(0))},
         false},
        {"an error while running", failingWhileRunning(GetParam()), {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString plain = outcome(false, c.sql, c.params);
        const QString aside = outcome(true, c.sql, c.params);
        EXPECT_EQ(aside, plain);
        EXPECT_EQ(!plain.isEmpty() && !plain.startsWith(QLatin1String("error ")), c.rows)
            << plain.toStdString();
        // The connection is free again afterwards, whatever the statement did.
        EXPECT_EQ(countRows(), 60);
    }
    EXPECT_TRUE(outcome(true, failingWhileRunning(GetParam()), {}).startsWith(QLatin1String("error ")));
}

TEST_P(SlowStartEngines, WhatRunsDuringTheWaitWaitsForTheStatement)
{
    EventsAtOnce atOnce;
    const QString sql = QStringLiteral("SELECT id FROM ss_rows ORDER BY label DESC, id");
    const QString expected = outcome(false, sql, {});
    int64_t countedMeanwhile = -1;
    bool ranInsideTheWait = false;
    auto r = driver().prepareSlowStart(sql, {});
    bool waiting = true;
    QObject context;
    QTimer::singleShot(0, &context, [&] {
        ranInsideTheWait = waiting;
        countedMeanwhile = countRows();
    });
    QStringList rows;
    const bool first = r->next();
    waiting = false;
    if (first) {
        rows << r->value(0).debugText();
        while (r->next())
            rows << r->value(0).debugText();
    }
    // Where the first row is awaited letting events run, the statement in between ran on the same
    // connection during the wait and gave its own answer.
    if (overOdbc(GetParam())) {
        EXPECT_TRUE(ranInsideTheWait);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(countedMeanwhile, 60);
    EXPECT_EQ(rows.join(u'\n'), expected);
}

TEST_P(SlowStartEngines, OverOdbcACancelOrADroppedStatementEndsTheWait)
{
    if (!overOdbc(GetParam()))
        GTEST_SKIP() << "the ODBC driver's wait";
    EventsAtOnce atOnce;
    // Long enough that only a cancel ends it within the case's time.
    const QString endless =
        QString::fromLatin1(GetParam().name) == QLatin1String("MariaDB_ODBC")
            ? QStringLiteral("SELECT BENCHMARK(2000000000, MD5(label)) AS b FROM ss_rows ORDER BY b")
            : QStringLiteral(
                  "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 2000000000) "
                  "SELECT count(*) AS x FROM c ORDER BY x");
    struct Case
    {
        const char *what;
        std::function<void(std::unique_ptr<DriverResult> &)> meanwhile;
    };
    const std::vector<Case> cases = {
        {"cancelled", [&](std::unique_ptr<DriverResult> &) { driver().interrupt(); }},
        // The result's owner let go of it: the wait must neither touch the freed result nor leave the
        // connection blocked. Cancelled as well, so that the drop does not wait out the statement.
        {"dropped",
         [&](std::unique_ptr<DriverResult> &r) {
             driver().interrupt();
             r.reset();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto r = driver().prepareSlowStart(endless, {});
        QObject context;
        // The cancel reaches the engine once it is working on the statement.
        QTimer::singleShot(200, &context, [&] { c.meanwhile(r); });
        std::optional<int> error;
        DriverResult *raw = r.get();
        try {
            raw->next();
        } catch (const ComError &e) {
            error = e.number();
        }
        ASSERT_TRUE(error.has_value()) << "the statement ran to its end";
        if (!r) {
            EXPECT_EQ(*error, err::ObjectClosed);
        }
        EXPECT_EQ(countRows(), 60);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, SlowStartEngines, ::testing::ValuesIn(engines()),
                         [](const ::testing::TestParamInfo<Engine> &info) {
                             return std::string(info.param.name);
                         });
