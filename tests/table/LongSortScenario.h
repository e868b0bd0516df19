#pragma once
// A user who keeps pressing keys and clicking while a sort of a large table waits for the engine: Down,
// PageDown, typing into a cell, a click on another row, the sort command again (the toolbar's Refresh,
// the filter dialog's request, a host's Refresh), closing the window. The control must come out of the
// sort as if none of it had happened: the first record of the new order current, nothing typed taken,
// no error dialog, one requery; the close follows once the sort is done. Asked for as the filter dialog
// asks, the request returns before the sort runs and the same hands act before it starts too.
// The same sort stopped with the toolbar's Refresh once its progress has moved, while the new order's
// open waits: the control comes out with the rows, the order and the record it had, and takes the next
// order as usual. SQLite sorts 200,000 rows before the progress can be seen: its stop takes more.
// The fixtures hold a table `big` (id, label 'row <id>') of many rows in m_cnn.

#include "Conversions.h"
#include "FlexGrid.h"
#include "LongOperation.h"
#include "LongWork.h"
#include "TableHarness.h"
#include "Toolbar.h"
#include "txt.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThreadPool>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

class LongSortScenario : public TableHarnessBase
{
protected:
    // The wait lets events run at once, as it does once a sort has lasted a moment.
    struct PumpAtOnce
    {
        PumpAtOnce() { ado::LongOperation::quietMilliseconds = 0; }
        ~PumpAtOnce() { ado::LongOperation::quietMilliseconds = 50; }
    };

    // Keeps every thread of the data layer's pool waiting until `release`, so that work sent aside meanwhile
    // starts only then: a sort started while it holds waits, turning the event loop, however fast the
    // engine would sort and however late this thread would wake on a busy machine.
    class HoldWorkers
    {
    public:
        HoldWorkers()
        {
            QThreadPool &pool = ado::workerPool();
            const int threads = pool.maxThreadCount();
            for (int i = 0; i < threads; ++i)
                pool.start([state = m_state] {
                    std::unique_lock lock(state->mutex);
                    ++state->holding;
                    state->changed.notify_all();
                    state->changed.wait_for(lock, std::chrono::seconds(30), [&] { return state->released; });
                });
            std::unique_lock lock(m_state->mutex);
            m_state->changed.wait_for(lock, std::chrono::seconds(5),
                                      [&] { return m_state->holding == threads; });
        }
        ~HoldWorkers() { release(); }
        void release()
        {
            std::lock_guard lock(m_state->mutex);
            m_state->released = true;
            m_state->changed.notify_all();
        }

    private:
        struct State
        {
            std::mutex mutex;
            std::condition_variable changed;
            int holding = 0;
            bool released = false;
        };
        std::shared_ptr<State> m_state = std::make_shared<State>();
    };

    void runStopScenario()
    {
        PumpAtOnce pumpAtOnce;
        // The progress at every turn of the wait, not only every tenth of a second.
        struct ProgressAtOnce
        {
            ProgressAtOnce() { LongWork::progressMilliseconds = 1; }
            ~ProgressAtOnce() { LongWork::progressMilliseconds = 100; }
        } progressAtOnce;
        m_tbv->setDisplayAll(true);
        openTable(m_tbv, QStringLiteral("big"));
        waitForFetch(m_tbv);
        QTest::keyClick(m_tbv->GridControl(), Qt::Key_Down);
        processEvents();
        ASSERT_EQ(CStr(current(m_tbv, QStringLiteral("id"))), QStringLiteral("2"));
        // Every look at the clock is later than the picture's pause: each sign of life moves it.
        double clock = 0;
        m_tbv->setClock([&] { return clock += 1; });
        ToolbarButton *refresh = m_tbv->ToolbarControl()->button(QStringLiteral("Refresh"));
        ASSERT_TRUE(refresh);
        QWidget *stop = m_tbv->ToolbarControl()->widgetForAction(refresh->action());
        ASSERT_TRUE(stop);
        const QString idle = CStr(refresh->Image());
        int requeries = 0;
        QObject counting;
        QObject::connect(m_tbv, &tbv::BeforeRequery, &counting, [&](bool &) { ++requeries; });
        ErrorDialogWatcher errors;

        // The pictures seen while the sort waits; once the picture has moved twice, the click.
        std::set<QString> seen;
        bool clicked = false;
        QTimer look;
        look.setInterval(1);
        QObject::connect(&look, &QTimer::timeout, &counting, [&] {
            // Inside the wait of the new order's open: the rows before are let go until it is open.
            if (clicked || !m_tbv->LongWorkGuard()->reentered() || m_tbv->Recordset())
                return;
            seen.insert(CStr(refresh->Image()));
            if (seen.size() < 3)
                return;
            clicked = true;
            QTest::mouseClick(stop, Qt::LeftButton, Qt::NoModifier, stop->rect().center());
        });
        std::optional<bool> completed;
        int completionError = 0;
        ASSERT_TRUE(m_tbv->RequestFilterAndOrder(QString(), QStringLiteral("label DESC"), [&](bool ok) {
            completed = ok;
            completionError = Err().Number;
        }));
        look.start();
        QElapsedTimer wait;
        wait.start();
        while (!completed && wait.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        look.stop();
        ASSERT_TRUE(completed.has_value()) << "the request never completed";
        ASSERT_TRUE(clicked) << "the open ended before its progress had moved; pictures seen: "
                             << QStringList(seen.begin(), seen.end()).join(u',').toStdString();
        EXPECT_FALSE(*completed) << "a stopped sort is no sort";
        EXPECT_EQ(completionError, ado::err::OperationCancelled);
        processEvents();
        EXPECT_EQ(requeries, 1);
        EXPECT_EQ(errors.count(), 0) << errors.descriptions.join(u'\n').toStdString();
        // The rows as they were: the order, the record and the grid's first row.
        EXPECT_EQ(m_tbv->OrderBy(), QString());
        EXPECT_FALSE(m_tbv->RecordSource().contains(QStringLiteral("DESC"), Qt::CaseInsensitive))
            << m_tbv->RecordSource().toStdString();
        EXPECT_EQ(CStr(current(m_tbv, QStringLiteral("id"))), QStringLiteral("2"));
        EXPECT_EQ(m_tbv->GridControl()->TextMatrix(m_tbv->GridControl()->FixedRows(), 1),
                  QStringLiteral("1"));
        EXPECT_FALSE(m_tbv->DataStale());
        EXPECT_FALSE(m_tbv->LongWorkGuard()->running());
        EXPECT_EQ(CStr(refresh->Image()), idle) << "the picture is put back";

        // The engine takes the next order as usual.
        const QString top = CStr(m_cnn->Execute(QStringLiteral("SELECT id FROM big ORDER BY label DESC"))
                                     ->Fields()
                                     .Item(0)
                                     ->Value());
        m_tbv->setClock({});
        completed.reset();
        ASSERT_TRUE(m_tbv->RequestFilterAndOrder(QString(), QStringLiteral("label DESC"),
                                                 [&](bool ok) { completed = ok; }));
        waitForWork(m_tbv);
        ASSERT_TRUE(completed.has_value());
        EXPECT_TRUE(*completed);
        EXPECT_EQ(CStr(current(m_tbv, QStringLiteral("id"))), top);
        EXPECT_EQ(errors.count(), 0) << errors.descriptions.join(u'\n').toStdString();
    }

    // How the sort is asked for.
    enum Ask { FromFilterDialog, ByHostCode };

    // `sortStatementWaits`, where given, tells when the wait for the sort's own statement goes on: the
    // hands hold back until then (or until the sort has ended), so that they meet that wait and not an
    // earlier one of the same work.
    void runScenario(Ask ask, std::function<bool()> sortStatementWaits = {})
    {
        PumpAtOnce pumpAtOnce;
        m_tbv->setDisplayAll(true);
        openTable(m_tbv, QStringLiteral("big"));
        waitForFetch(m_tbv);
        int requeries = 0;
        int finished = 0;
        // Both go with this scope: the counters live here.
        QObject counting;
        QObject::connect(m_tbv, &tbv::BeforeRequery, &counting, [&](bool &) { ++requeries; });
        QObject::connect(m_tbv->LongWorkGuard(), &LongWork::finished, &counting, [&] { ++finished; });
        ErrorDialogWatcher errors;

        std::optional<bool> inside;
        bool hostRefreshRefused = false;
        bool closedAtOnce = true;
        // The user's hands.
        const auto press = [&] {
            FlexGrid *grid = m_tbv->GridControl();
            QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : grid;
            QTest::keyClick(focus, Qt::Key_Down);
            QTest::keyClick(focus, Qt::Key_PageDown);
            QTest::keyClicks(focus, QStringLiteral("zz"));
            QTest::keyClick(focus, Qt::Key_Return);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(m_tbv, 4, 2));
            QTest::keyClick(focus, Qt::Key_F5);
            QTest::mouseClick(m_tbv->ToolbarControl(), Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
            m_tbv->ApplyFilterAndOrder(QString(), QStringLiteral("label"));
            hostRefreshRefused =
                !goPast("the refusal is what the scenario looks for", [&] { m_tbv->Refresh(); });
            Err().Clear();
            closedAtOnce = m_form->close();
        };
        // The sort's work waits until the hands have begun, where no statement is watched for.
        std::optional<HoldWorkers> held;
        // Once the sort waits.
        const auto hands = [&] {
            inside = m_tbv->LongWorkGuard()->reentered();
            if (held)
                held->release();
            press();
        };
        // What the sort itself shows, before the event loop runs what was put off.
        const auto expectSorted = [&] {
            ASSERT_TRUE(inside.has_value()) << "the sort never let events run";
            ASSERT_TRUE(*inside) << "the input came after the sort, not during it";
            EXPECT_EQ(requeries, 1);
            EXPECT_EQ(finished, 1);
            EXPECT_TRUE(hostRefreshRefused);
            EXPECT_FALSE(closedAtOnce);
            EXPECT_FALSE(m_tbv->LongWorkGuard()->running());
            // The highest label first: 'row 99999' of the 200,000 rows, current, on the first grid row.
            EXPECT_EQ(CStr(current(m_tbv, QStringLiteral("id"))), QStringLiteral("99999"));
            EXPECT_EQ(m_tbv->GridControl()->TextMatrix(m_tbv->GridControl()->FixedRows(), 1),
                      QStringLiteral("99999"));
            EXPECT_EQ(m_tbv->OrderBy(), QStringLiteral("label DESC"));
            EXPECT_FALSE(m_tbv->Dirty());
            EXPECT_FALSE(m_tbv->IsCellEditing() && m_tbv->CellEditorVisible() &&
                         m_tbv->CellEditorField()->Text().contains(QStringLiteral("zz")));
            EXPECT_EQ(CLng(m_cnn->Execute(QStringLiteral("SELECT count(*) FROM big WHERE label LIKE '%zz%'"))
                               ->Fields()
                               .Item(0)
                               ->Value()),
                      0);
        };

        std::function<void()> handsWhenDue = [&] {
            if (sortStatementWaits && !sortStatementWaits() && m_tbv->LongWorkGuard()->running()) {
                QTimer::singleShot(1, &counting, handsWhenDue);
                return;
            }
            hands();
        };

        if (ask == FromFilterDialog) {
            // The dialog's request returns before the sort has run; the sort follows from the event loop.
            std::optional<bool> completed;
            bool secondCompleted = false;
            ASSERT_TRUE(m_tbv->RequestFilterAndOrder(QString(), QStringLiteral("label DESC"), [&](bool ok) {
                completed = ok;
                expectSorted();
            }));
            EXPECT_EQ(requeries, 0);
            EXPECT_EQ(finished, 0);
            EXPECT_TRUE(m_tbv->LongWorkGuard()->queued());
            EXPECT_TRUE(m_tbv->LongWorkGuard()->running()) << "the control shows that it is busy";
            EXPECT_FALSE(m_tbv->RequestFilterAndOrder(QString(), QStringLiteral("label"), [&](bool) {
                secondCompleted = true;
            })) << "a second request before the first has ended";
            // The same hands before the sort starts: refused or put off, nothing run against the control.
            press();
            EXPECT_TRUE(hostRefreshRefused);
            EXPECT_FALSE(closedAtOnce);
            EXPECT_EQ(requeries, 0);
            EXPECT_EQ(CStr(current(m_tbv, QStringLiteral("id"))), QStringLiteral("1"));
            EXPECT_FALSE(m_tbv->Dirty());
            hostRefreshRefused = false;
            closedAtOnce = true;
            // Posted after the sort's start, so they come inside its wait.
            if (!sortStatementWaits)
                held.emplace();
            QTimer::singleShot(0, &counting, handsWhenDue);
            QElapsedTimer clock;
            clock.start();
            while (!completed && clock.elapsed() < 60000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            ASSERT_TRUE(completed.has_value()) << "the request never completed";
            EXPECT_TRUE(*completed);
            EXPECT_FALSE(secondCompleted);
        } else {
            m_tbv->setOrderBy(QStringLiteral("label DESC"));
            if (!sortStatementWaits)
                held.emplace();
            QTimer::singleShot(0, &counting, handsWhenDue);
            m_tbv->Refresh();
            expectSorted();
        }

        processEvents();
        EXPECT_EQ(errors.count(), 0) << errors.descriptions.join(u'\n').toStdString();
        // The close asked for meanwhile follows the sort.
        EXPECT_TRUE(!m_form || !m_form->isVisible());
    }
};
