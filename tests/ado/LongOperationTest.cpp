// Long operations on a large source let the event loop run: events are handled meanwhile, changes to
// the rows wait, Cancel stops the operation and the events of the recordset keep their order. The
// operations are made to hand over to the event loop at once, so that the cases do not depend on speed.

#include "AdoFixture.h"

#include "Conversions.h"
#include "LongOperation.h"
#include "ProviderError.h"
#include "SqliteDriver.h"

#include <QSemaphore>
#include <QThreadPool>
#include <QTimer>

#include <sqlite3.h>

#include <atomic>

using namespace ado;

namespace {

constexpr int kRows = 60000;

// Hands over to the event loop at every step while a case runs.
struct PumpAtOnce
{
    PumpAtOnce() { LongOperation::quietMilliseconds = 0; }
    ~PumpAtOnce() { LongOperation::quietMilliseconds = 50; }
};

QStringList ids(const std::shared_ptr<Recordset> &rs)
{
    QStringList out;
    for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext())
        out << CStr(rs->Fields().Item(0)->Value());
    return out;
}

} // namespace

class LongOperationFixture : public AdoFixture
{
protected:
    void SetUp() override
    {
        AdoFixture::SetUp();
        // Texts in a scattered order and mixed case, some of them Null.
        m_path =
            makeDatabase(QStringLiteral("large.db"),
                         {QStringLiteral("CREATE TABLE large (id INTEGER PRIMARY KEY, name TEXT, n INTEGER)"),
                          QStringLiteral("WITH RECURSIVE k(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM k "
                                         "WHERE x < %1) INSERT INTO large SELECT x, CASE WHEN x % 97 = 0 "
                                         "THEN NULL WHEN x % 2 = 0 THEN 'Name ' || (x * 7919 % 10007) "
                                         "ELSE 'name ' || (x * 7919 % 10007) END, x % 13 FROM k")
                              .arg(kRows)});
        m_cnn = open(m_path);
    }

    QString m_path;
    std::shared_ptr<Connection> m_cnn;
};

TEST_F(LongOperationFixture, MoveLastLetsEventsRunRefusesChangesAndStopsOnCancel)
{
    PumpAtOnce pump;
    // A source with a LIMIT of its own cannot be read from its end: MoveLast waits for the keys.
    auto rs = openTable(m_cnn, QStringLiteral("SELECT id, name, n FROM large LIMIT 1000000"), adOpenKeyset,
                        adLockOptimistic, adAsyncFetch);
    QStringList events;
    int fetchStatus = -1;
    QObject::connect(rs.get(), &Recordset::MoveComplete,
                     [&](int, Error *, int *, Recordset *) { events << QStringLiteral("move"); });
    QObject::connect(rs.get(), &Recordset::FetchComplete, [&](Error *, int *status, Recordset *) {
        events << QStringLiteral("fetched");
        fetchStatus = *status;
    });
    int refused = 0;
    bool readMeanwhile = false;
    QTimer::singleShot(0, [&] {
        // A change waits for the operation; reading goes on.
        try {
            rs->MoveFirst();
        } catch (const ComError &e) {
            refused = e.number();
        }
        readMeanwhile = !CStr(rs->Fields().Item(QStringLiteral("id"))->Value()).isEmpty();
        rs->Cancel();
    });
    rs->MoveLast();
    EXPECT_EQ(refused, err::StillExecuting);
    EXPECT_TRUE(readMeanwhile);
    // The fetch stopped with the keys it had: MoveLast goes to the last of those.
    const int count = rs->RecordCount();
    EXPECT_GT(count, 0);
    EXPECT_LT(count, kRows);
    EXPECT_EQ(rs->AbsolutePosition(), count);
    EXPECT_TRUE(waitFor([&] { return fetchStatus != -1; }));
    EXPECT_EQ(fetchStatus, adStatusCancel);
    EXPECT_EQ(events, QStringList({"move", "fetched"}));
}

TEST_F(LongOperationFixture, CancelledSortLeavesTheOrderAsItWas)
{
    PumpAtOnce pump;
    auto rs = openTable(m_cnn, QStringLiteral("large"), adOpenKeyset, adLockOptimistic, adAsyncFetch);
    const QString first = CStr(rs->Fields().Item(QStringLiteral("id"))->Value());
    QTimer::singleShot(0, [&] { rs->Cancel(); });
    EXPECT_COM_ERROR(rs->setSort(QStringLiteral("name DESC")), err::OperationCancelled);
    EXPECT_EQ(rs->Sort(), QString());
    rs->MoveFirst();
    EXPECT_EQ(CStr(rs->Fields().Item(QStringLiteral("id"))->Value()), first);
}

TEST_F(LongOperationFixture, LargeSortAndFilterOnAnotherConnectionAgreeWithComparingEveryRow)
{
    PumpAtOnce pump;
    auto keyset = openTable(m_cnn, QStringLiteral("SELECT id, name, n FROM large"));
    ASSERT_EQ(keyset->CursorType(), adOpenKeyset);
    auto client = std::make_shared<Recordset>();
    client->setCursorLocation(adUseClient);
    client->Open(Variant(QStringLiteral("SELECT id, name, n FROM large")), m_cnn, adOpenStatic,
                 adLockReadOnly);
    ASSERT_EQ(client->RecordCount(), kRows);
    int turns = 0;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] { ++turns; });
    ticks.start(0);
    const struct
    {
        const char *filter;
        const char *sort;
    } cases[] = {
        {"", "name, n DESC"}, {"n = 3 OR name LIKE 'name 1*'", "name DESC"}, {"name = 'NAME 5'", ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.filter) + " / " + c.sort);
        for (const auto &rs : {keyset, client}) {
            rs->setFilter(Variant(QString::fromLatin1(c.filter)));
            rs->setSort(QString::fromLatin1(c.sort));
        }
        EXPECT_EQ(ids(keyset), ids(client));
    }
    // The event loop ran while the rows were compared.
    EXPECT_GT(turns, 0);
}

TEST_F(LongOperationFixture, AnOpenStoppedWhileAnotherRecordsetIsReadLeavesThatReadingWhole)
{
    PumpAtOnce pump;
    // The rows of one recordset are still read in the background when a long query of the same
    // connection is opened and stopped: the stop is the long query's alone.
    auto reading = openTable(m_cnn, QStringLiteral("SELECT id, name, n FROM large"), adOpenKeyset,
                             adLockOptimistic, adAsyncFetch);
    int status = -1;
    QString failure;
    QObject::connect(reading.get(), &Recordset::FetchComplete, [&](Error *error, int *adStatus, Recordset *) {
        status = *adStatus;
        if (error)
            failure = error->Description;
    });
    ASSERT_TRUE(reading->State() & adStateFetching);
    auto stopped = std::make_shared<Recordset>();
    // Stopped while its statement runs: some seconds of work, far more than the stop's wait.
    QTimer::singleShot(300, [&] { stopped->Cancel(); });
    EXPECT_THROW(stopped->Open(Variant(QStringLiteral("SELECT id, name, n FROM large WHERE "
                                                      "length(hex(zeroblob(20000 + id % 4000))) < 0 "
                                                      "ORDER BY name DESC")),
                               m_cnn, adOpenKeyset, adLockOptimistic, adAsyncFetch),
                 ComError);
    ASSERT_TRUE(waitFor([&] { return status != -1; }, 30000));
    EXPECT_EQ(status, adStatusOK) << failure.toStdString();
    EXPECT_EQ(reading->RecordCount(), kRows);
    // The connection answers the next statement.
    EXPECT_EQ(CStr(openTable(m_cnn, QStringLiteral("SELECT count(*) FROM large"))->Fields().Item(0)->Value()),
              QString::number(kRows));
}

TEST_F(LongOperationFixture, ASortBegunAsideAndStoppedEndsAtOnceAndAlone)
{
    // A sort of some seconds whose rows are counted as the engine reads them, begun aside while the rows
    // of another statement of the connection are still read. Stopped before a thread of the pool has
    // taken its step, or while it steps, it ends at once; the other statement reads on whole.
    auto *driver = dynamic_cast<SqliteDriver *>(m_cnn->driver());
    ASSERT_TRUE(driver);
    static std::atomic<int> rowsRead;
    sqlite3_create_function(
        driver->handle(), "counted", 1, SQLITE_UTF8, nullptr,
        [](sqlite3_context *context, int, sqlite3_value **values) {
            ++rowsRead;
            sqlite3_result_value(context, values[0]);
        },
        nullptr, nullptr);
    for (const bool beforeItSteps : {true, false}) {
        SCOPED_TRACE(beforeItSteps ? "stopped before its step begins" : "stopped while it steps");
        rowsRead = 0;
        std::unique_ptr<DriverResult> other = driver->prepare(QStringLiteral("SELECT id FROM large"), {});
        ASSERT_TRUE(other->next());
        // Every thread of the pool busy: the sort's step waits for one.
        QThreadPool &pool = workerPool();
        QSemaphore release;
        const int busy = beforeItSteps ? pool.maxThreadCount() : 0;
        for (int i = 0; i < busy; ++i)
            pool.start([&release] { release.acquire(); });
        std::unique_ptr<DriverResult> sort = driver->startSlowStart(
            QStringLiteral(
                "SELECT id FROM large ORDER BY counted(length(hex(zeroblob(20000 + id % 4000)))) DESC"),
            {});
        if (beforeItSteps) {
            EXPECT_FALSE(sort->ready());
        } else {
            ASSERT_TRUE(waitFor([&] { return rowsRead > 0; }, 30000));
        }
        EXPECT_TRUE(sort->stop());
        release.release(busy);
        EXPECT_COM_ERROR(sort->next(), err::ProviderCancelled);
        EXPECT_LT(rowsRead, kRows / 2) << "the sort ran on after its stop";
        sort.reset();
        int read = 1;
        while (other->next())
            ++read;
        EXPECT_EQ(read, kRows);
    }
}
