// A statement whose first row comes only once the engine has sorted every row is awaited with the event
// loop running (`Driver::prepareSlowStart`). It must give what a plain prepare gives, rows and errors
// alike, and what runs meanwhile on the same connection must wait for it rather than disturb it. A keyset
// of an order, whose first screen may come first by the statement limited to it, holds every key once
// and in the order of the whole statement, also when rows change between the two.
#include "ComError.h"
#include "Conversions.h"
#include "Driver.h"
#include "EventsAtOnce.h"
#include "Field.h"
#include "Fields.h"
#include "LongOperation.h"
#include "Recordset.h"
#include "TestEngines.h"

#include <QCoreApplication>
#include <QElapsedTimer>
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

    // How a statement is run: prepared, its first row awaited with the event loop running, or begun
    // aside at once and awaited by its first next().
    enum Start { Plain, Awaited, Begun };

    // The rows, or the error as "number: description"; `beforeFirstRow` runs between the start and the
    // first row asked for.
    QString outcome(Start how, const QString &sql, const std::vector<Variant> &params,
                    const std::function<void()> &beforeFirstRow = nullptr)
    {
        try {
            auto r = how == Plain     ? driver().prepare(sql, params)
                     : how == Awaited ? driver().prepareSlowStart(sql, params)
                                      : driver().startSlowStart(sql, params);
            if (beforeFirstRow)
                beforeFirstRow();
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

// The event loop runs until the recordset's asynchronous fetch has brought every key, for 30 s at most.
bool fetchedToTheEnd(Recordset &rs)
{
    QElapsedTimer clock;
    clock.start();
    while ((rs.State() & adStateFetching) && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return !(rs.State() & adStateFetching);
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
        const QString plain = outcome(Plain, c.sql, c.params);
        EXPECT_EQ(outcome(Awaited, c.sql, c.params), plain);
        EXPECT_EQ(!plain.isEmpty() && !plain.startsWith(QLatin1String("error ")), c.rows)
            << plain.toStdString();
        // The connection is free again afterwards, whatever the statement did.
        EXPECT_EQ(countRows(), 60);
        // Begun aside, the connection used before the first row is asked for: that use waits for it.
        const auto useTheConnection = [&] { EXPECT_EQ(countRows(), 60); };
        EXPECT_EQ(outcome(Begun, c.sql, c.params, c.rows ? useTheConnection : std::function<void()>()),
                  plain);
        EXPECT_EQ(countRows(), 60);
    }
    EXPECT_TRUE(outcome(Awaited, failingWhileRunning(GetParam()), {}).startsWith(QLatin1String("error ")));
}

TEST_P(SlowStartEngines, WhatRunsDuringTheWaitWaitsForTheStatement)
{
    EventsAtOnce atOnce;
    const QString sql = QStringLiteral("SELECT id FROM ss_rows ORDER BY label DESC, id");
    const QString expected = outcome(Plain, sql, {});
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
    const auto cancel = [&](std::unique_ptr<DriverResult> &) { driver().interrupt(); };
    struct Case
    {
        const char *what;
        Start how;
        std::function<void(std::unique_ptr<DriverResult> &)> meanwhile;
    };
    const std::vector<Case> cases = {
        {"cancelled during the wait", Awaited, cancel},
        // The result's owner let go of it: the wait must neither touch the freed result nor leave the
        // connection blocked. Cancelled as well, so that the drop does not wait out the statement.
        {"dropped during the wait", Awaited,
         [&](std::unique_ptr<DriverResult> &r) {
             driver().interrupt();
             r.reset();
         }},
        // Begun aside, nobody waiting yet: a cancel ends it, and the first row asked for is its error.
        {"begun aside and cancelled", Begun, cancel},
        // Begun aside and let go of: the statement is stopped, not waited out.
        {"begun aside and dropped", Begun, [&](std::unique_ptr<DriverResult> &r) { r.reset(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto r =
            c.how == Begun ? driver().startSlowStart(endless, {}) : driver().prepareSlowStart(endless, {});
        QObject context;
        if (c.how == Begun) {
            // It runs while the caller goes on: the event loop turns, the statement is still at work.
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < 200)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            ASSERT_FALSE(r->ready()) << "the statement is not at work aside";
            c.meanwhile(r);
        } else {
            // The cancel reaches the engine once it is working on the statement.
            QTimer::singleShot(200, &context, [&] { c.meanwhile(r); });
        }
        std::optional<int> error;
        if (DriverResult *raw = r.get()) {
            try {
                raw->next();
            } catch (const ComError &e) {
                error = e.number();
            }
            ASSERT_TRUE(error.has_value()) << "the statement ran to its end";
        }
        if (!r && error) {
            EXPECT_EQ(*error, err::ObjectClosed);
        }
        EXPECT_EQ(countRows(), 60);
    }
}

TEST_P(SlowStartEngines, AnOrderOrFilterGivesEveryKeyOnceAfterItsFirstScreen)
{
    EventsAtOnce atOnce;
    goPastAndClear("a table left by an earlier run, or none",
                   [&] { run(m_cnn, QStringLiteral("DROP TABLE ss_many")); });
    Err().Clear();
    run(m_cnn, QStringLiteral("CREATE TABLE ss_many (id INTEGER NOT NULL PRIMARY KEY, n INTEGER)"));
    QStringList values;
    for (int i = 1; i <= 250; ++i)
        values << QStringLiteral("(%1, %2)").arg(i).arg((i * 37) % 101);
    run(m_cnn, QStringLiteral("INSERT INTO ss_many (id, n) VALUES ") + values.join(u','));

    const auto keysOf = [&](const QString &sql) {
        QStringList out;
        auto r = driver().prepare(sql, {});
        while (r->next())
            out << CStr(r->value(0));
        return out;
    };
    const auto idOf = [](Recordset &rs) { return CStr(rs.Fields().Item(QStringLiteral("id"))->Value()); };
    struct Case
    {
        const char *what;
        QString source;
        // Done right after the open, while the first screen's keys are in and the rest is still to come.
        std::function<void(Recordset &)> meanwhile;
        // The keys expected, in order: those of this statement, read before `meanwhile` where the keyset
        // keeps a row where it had it, else after it.
        QString expected;
        bool expectedBefore;
        // A key compared apart from the others, which the keyset holds once (`once`: a row it added itself)
        // or at most once (a row added elsewhere, which the engine read before or after the change).
        QString added = {};
        bool once = false;
        // The rows the caller reads at once (CacheSize), as the table control asks for one screen; 0 keeps
        // the recordset's own.
        int screen = 0;
    };
    const QString byN = QStringLiteral("SELECT * FROM ss_many ORDER BY n DESC");
    const QString keysByN = QStringLiteral("SELECT id FROM ss_many ORDER BY n DESC, id");
    // The last record asked for at once: the keys from the end and those from the start meet.
    const auto lastAtOnce = [&](const QString &keys) {
        return [&idOf, &keysOf, keys](Recordset &rs) {
            rs.MoveLast();
            EXPECT_EQ(idOf(rs), keysOf(keys).back());
        };
    };
    const QString filtered = QStringLiteral("SELECT * FROM ss_many WHERE n <> 3");
    const QString keysFiltered = QStringLiteral("SELECT id FROM ss_many WHERE n <> 3 ORDER BY id");
    const std::vector<Case> cases = {
        {"an order", byN, nullptr, keysByN, false, {}},
        {"a filter", filtered, nullptr, keysFiltered, false, {}},
        // A row that sorts first comes in from elsewhere: the rest brings it and the keys of the first
        // screen once more, which are not taken twice.
        {"a row added in front by another statement", byN,
         [&](Recordset &) { run(m_cnn, QStringLiteral("INSERT INTO ss_many (id, n) VALUES (1000, 500)")); },
         keysByN, true, QStringLiteral("1000")},
        // A row of the first screen moves to the end: it stays where it was, no other key lost.
        {"a row of the first screen moved to the end",
         byN,
         [&](Recordset &) { run(m_cnn, QStringLiteral("UPDATE ss_many SET n = -1 WHERE id = 54")); },
         keysByN,
         true,
         {}},
        // A record saved through the keyset right after the sort: the keyset adds it after the keys it
        // has, and the rest of the order, which sorts before it is stored, does not bring it again.
        {"a record added through the keyset", byN,
         [&](Recordset &rs) {
             rs.AddNew();
             rs.Fields().Item(QStringLiteral("id"))->setValue(Variant(1001));
             rs.Fields().Item(QStringLiteral("n"))->setValue(Variant(600));
             rs.Update();
         },
         keysByN, true, QStringLiteral("1001"), true},
        // A record of the first screen changed and saved through the keyset: it keeps its place.
        {"a record of the first screen changed through the keyset",
         byN,
         [&](Recordset &rs) {
             rs.MoveFirst();
             rs.Fields().Item(QStringLiteral("n"))->setValue(Variant(-5));
             rs.Update();
         },
         keysByN,
         true,
         {}},
        {"the last record at once", byN, lastAtOnce(keysByN), keysByN, true, {}},
        // A filter read a screen of ten at a time: its first screen by the statement limited to it, then
        // the whole filter, which brings the first screen's keys once more.
        {"a filter, ten rows a screen", filtered, nullptr, keysFiltered, false, {}, false, 10},
        {"a filter and an order, ten rows a screen",
         QStringLiteral("SELECT * FROM ss_many WHERE n > 20 ORDER BY n DESC"),
         nullptr,
         QStringLiteral("SELECT id FROM ss_many WHERE n > 20 ORDER BY n DESC, id"),
         false,
         {},
         false,
         10},
        // Fewer matches than a screen: the limited statement gives them all.
        {"a filter with fewer rows than a screen",
         QStringLiteral("SELECT * FROM ss_many WHERE n = 3"),
         nullptr,
         QStringLiteral("SELECT id FROM ss_many WHERE n = 3 ORDER BY id"),
         false,
         {},
         false,
         10},
        {"a row added in front of a filter by another statement", filtered,
         [&](Recordset &) { run(m_cnn, QStringLiteral("INSERT INTO ss_many (id, n) VALUES (0, 50)")); },
         keysFiltered, true, QStringLiteral("0"), false, 10},
        // A row of the filter's first screen changed elsewhere so that it no longer matches: it stays.
        {"a row of a filter's first screen that no longer matches",
         filtered,
         [&](Recordset &) { run(m_cnn, QStringLiteral("UPDATE ss_many SET n = 3 WHERE id = 2")); },
         keysFiltered,
         true,
         {},
         false,
         10},
        {"a record added through a filter right after it", filtered,
         [&](Recordset &rs) {
             rs.AddNew();
             rs.Fields().Item(QStringLiteral("id"))->setValue(Variant(1001));
             rs.Fields().Item(QStringLiteral("n"))->setValue(Variant(600));
             rs.Update();
         },
         keysFiltered, true, QStringLiteral("1001"), true, 10},
        {"the last record of a filter at once",
         filtered,
         lastAtOnce(keysFiltered),
         keysFiltered,
         true,
         {},
         false,
         10},
        // A move past the first screen at once: the whole filter begins and gives the row.
        {"a filter's row past its first screen at once",
         filtered,
         [&](Recordset &rs) {
             rs.Move(25);
             EXPECT_EQ(idOf(rs), keysOf(keysFiltered).at(25));
         },
         keysFiltered,
         true,
         {},
         false,
         10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto rs = std::make_shared<Recordset>();
        if (c.screen > 0)
            rs->setCacheSize(c.screen);
        rs->Open(Variant(c.source), m_cnn, adOpenKeyset, adLockOptimistic, adAsyncFetch);
        ASSERT_FALSE(rs->EOF_());
        QStringList expected;
        if (c.expectedBefore)
            expected = keysOf(c.expected);
        if (c.meanwhile)
            c.meanwhile(*rs);
        if (!c.expectedBefore)
            expected = keysOf(c.expected);
        ASSERT_TRUE(fetchedToTheEnd(*rs));
        QStringList keys;
        for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext())
            keys << idOf(*rs);
        EXPECT_EQ(rs->RecordCount(), keys.size());
        if (!c.added.isEmpty()) {
            if (c.once)
                EXPECT_EQ(keys.count(c.added), 1);
            else
                EXPECT_LE(keys.count(c.added), 1);
            keys.removeAll(c.added);
        }
        EXPECT_EQ(keys, expected);
        rs->Close();
        run(m_cnn, QStringLiteral("DELETE FROM ss_many WHERE id > 250 OR id < 1"));
        run(m_cnn, QStringLiteral("UPDATE ss_many SET n = (id * 37) % 101"));
    }
}

// A filter's first screen comes with its rows' values: every row shows its own, on the first screen and
// past it, also a record changed through the keyset right after the filter, and a row changed elsewhere
// once the screen is shown is seen changed after a Resync.
TEST_P(SlowStartEngines, AFiltersRowsShowTheirOwnValuesOnTheFirstScreenAndPastIt)
{
    EventsAtOnce atOnce;
    goPastAndClear("a table left by an earlier run, or none",
                   [&] { run(m_cnn, QStringLiteral("DROP TABLE ss_values")); });
    Err().Clear();
    run(m_cnn, QStringLiteral("CREATE TABLE ss_values (id INTEGER NOT NULL PRIMARY KEY, n INTEGER, "
                              "t VARCHAR(20), d DECIMAL(10,2))"));
    QStringList values;
    for (int i = 1; i <= 120; ++i)
        values << QStringLiteral("(%1, %2, 'row %1', %3.25)").arg(i).arg((i * 37) % 101).arg(i * 3);
    const auto fill = [&] {
        run(m_cnn, QStringLiteral("DELETE FROM ss_values"));
        run(m_cnn, QStringLiteral("INSERT INTO ss_values (id, n, t, d) VALUES ") + values.join(u','));
    };

    const auto rowText = [](Recordset &rs) {
        QStringList cells;
        for (const char *name : {"id", "n", "t", "d"})
            cells << CStr(rs.Fields().Item(QLatin1String(name))->Value());
        return cells.join(u'|');
    };
    struct Case
    {
        const char *what;
        QString condition;
        std::function<void(Recordset &)> meanwhile;
    };
    const std::vector<Case> cases = {
        {"a filter", QStringLiteral("n <> 3"), nullptr},
        {"fewer rows than a screen", QStringLiteral("n < 8"), nullptr},
        {"a record of the first screen changed through the keyset", QStringLiteral("n <> 3"),
         [&](Recordset &rs) {
             rs.Move(2);
             rs.Fields().Item(QStringLiteral("t"))->setValue(Variant(QStringLiteral("changed")));
             rs.Update();
         }},
        {"a row of the first screen changed elsewhere, then read again", QStringLiteral("n <> 3"),
         [&](Recordset &rs) {
             run(m_cnn, QStringLiteral("UPDATE ss_values SET t = 'elsewhere' WHERE id = 2"));
             rs.Resync(adAffectAll, adResyncAllValues);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fill();
        auto rs = std::make_shared<Recordset>();
        rs->setCacheSize(10);
        rs->Open(Variant(QStringLiteral("SELECT * FROM ss_values WHERE ") + c.condition), m_cnn, adOpenKeyset,
                 adLockOptimistic, adAsyncFetch);
        ASSERT_FALSE(rs->EOF_());
        if (c.meanwhile)
            c.meanwhile(*rs);
        ASSERT_TRUE(fetchedToTheEnd(*rs));
        QStringList shown;
        for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext())
            shown << rowText(*rs);
        rs->Close();
        auto stored = std::make_shared<Recordset>();
        stored->Open(Variant(QStringLiteral("SELECT id, n, t, d FROM ss_values WHERE ") + c.condition +
                             QStringLiteral(" ORDER BY id")),
                     m_cnn, adOpenForwardOnly, adLockReadOnly);
        QStringList expected;
        for (; !stored->EOF_(); stored->MoveNext())
            expected << rowText(*stored);
        stored->Close();
        EXPECT_EQ(shown, expected);
    }
    run(m_cnn, QStringLiteral("DROP TABLE ss_values"));
}

// The key's columns are found by their names whatever those hold: a filter's first screen comes by the
// key, and a record changed through it is written back to that record alone.
TEST_P(SlowStartEngines, AFilterOfATableWhoseKeyNamesHoldQuotesCommasAndBracesTakesAnEdit)
{
    EventsAtOnce atOnce;
    const DialectFacts &dialect = driver().dialect();
    const QString table = quoteIdentifier(dialect, QStringLiteral("ss odd\"keys"));
    const QString first = QStringLiteral("k \"a,{}\"");
    const QString second = QStringLiteral("b\\[1]");
    const QString k1 = quoteIdentifier(dialect, first), k2 = quoteIdentifier(dialect, second);
    goPastAndClear("a table left by an earlier run, or none",
                   [&] { run(m_cnn, QStringLiteral("DROP TABLE ") + table); });
    Err().Clear();
    run(m_cnn, QStringLiteral("CREATE TABLE %1 (%2 INTEGER NOT NULL, %3 INTEGER NOT NULL, n INTEGER, "
                              "PRIMARY KEY (%2, %3))")
                   .arg(table, k1, k2));
    QStringList values;
    for (int i = 1; i <= 40; ++i)
        values << QStringLiteral("(%1, %2, %3)").arg(i % 4).arg(i).arg(i % 3);
    run(m_cnn, QStringLiteral("INSERT INTO %1 (%2, %3, n) VALUES ").arg(table, k1, k2) + values.join(u','));

    auto rs = std::make_shared<Recordset>();
    rs->setCacheSize(5);
    rs->Open(Variant(QStringLiteral("SELECT * FROM %1 WHERE n = 1").arg(table)), m_cnn, adOpenKeyset,
             adLockOptimistic, adAsyncFetch);
    ASSERT_FALSE(rs->EOF_());
    // The first of the filter in key order: 4 % 4 = 0 and n = 4 % 3 = 1.
    EXPECT_EQ(CStr(rs->Fields().Item(first)->Value()), QStringLiteral("0"));
    EXPECT_EQ(CStr(rs->Fields().Item(second)->Value()), QStringLiteral("4"));
    rs->Fields().Item(QStringLiteral("n"))->setValue(Variant(77));
    rs->Update();
    rs->Close();
    EXPECT_EQ(CStr(scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE n = 77").arg(table))),
              QStringLiteral("1"));
    EXPECT_EQ(CStr(scalar(QStringLiteral("SELECT %2 FROM %1 WHERE n = 77").arg(table, k2))),
              QStringLiteral("4"));
    run(m_cnn, QStringLiteral("DROP TABLE ") + table);
}

INSTANTIATE_TEST_SUITE_P(Engines, SlowStartEngines, ::testing::ValuesIn(engines()),
                         [](const ::testing::TestParamInfo<Engine> &info) {
                             return std::string(info.param.name);
                         });
