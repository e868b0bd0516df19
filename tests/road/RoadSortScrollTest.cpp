// Scrolling a large table right after a new order, while the engine still sorts the records past the
// first screen: the keys that need those records (PgDn, Ctrl+End) wait for the sort with the window
// answering, the File menu opens and closes meanwhile, the table shows that it works, and the rows that
// come are the right ones; Esc during the wait stops the sort and leaves the rows known so far, on SQLite
// and on PostgreSQL.

#include "RoadHarness.h"

#include "AdoEnums.h"
#include "FlexGrid.h"
#include "Form.h"
#include "LongWork.h"
#include "MDIForm1.h"
#include "Recordset.h"
#include "TestEngines.h"
#include "TreeView.h"
#include "tbv.h"
#include "txt.h"

#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

namespace {

constexpr int kRows = 600000;

class RoadSortScrollTest : public RoadEngineTest
{
public:
    // For the person, who clicks the menu while the table waits.
    using RoadTest::clickThroughScreen;

protected:
    // The ids of a grid's rows from row 1 down, as the person sees them.
    static QStringList shownIds(FlexGrid *g)
    {
        QStringList out;
        for (int r = 1; r < g->Rows(); ++r)
            if (!g->TextMatrix(r, 1).isEmpty())
                out << g->TextMatrix(r, 1);
        return out;
    }
    // The ids of the table in this order, `count` of them from the `offset`th on, read by the engine.
    QStringList ids(const QString &order, int offset, int count) const
    {
        const QString sql = QStringLiteral("SELECT id FROM big ORDER BY %1 LIMIT %2 OFFSET %3")
                                .arg(order)
                                .arg(count)
                                .arg(offset);
        return sqlite() ? sqliteRows(m_file, sql) : rowsOn(connectionString(), sql);
    }
    // The order typed into the filter dialog and taken with OK.
    void sortBy(const QString &order)
    {
        bool done = false;
        handleDialog(QStringLiteral("big"), [&](QWidget *dialog) {
            auto *box = dialog->findChild<txt *>(QStringLiteral("txtOrder"));
            ASSERT_TRUE(box);
            click(box->textBox());
            key(Qt::Key_A, Qt::ControlModifier);
            type(order);
            clickButton(dialog, QStringLiteral("OK"));
            EXPECT_TRUE(waitFor([&] { return !dialog->isVisible(); }, 60000)) << "the filter dialog stayed";
            done = true;
        });
        clickToolbarButton(activeChild(), QStringLiteral("Filter"));
        EXPECT_TRUE(waitFor([&] { return done; }, 60000)) << "the filter dialog did not show";
    }
};

// The person at the screen while the table waits for the sort: opens the File menu and closes it with
// Esc, noting whether the menu opened while the wait still ran; with `stop`, then presses Esc in the
// table's grid.
class Person
{
public:
    Person(MDIForm1 &main, tbv *table, FlexGrid *grid, bool stop)
        : m_main(main)
        , m_table(table)
        , m_grid(grid)
        , m_stop(stop)
    {
        for (QAction *a : main.menuBar()->actions())
            if (a->text().remove(u'&') == QLatin1String("File"))
                m_file = a;
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, &main, [this] { look(); });
        m_timer.start();
    }
    bool menuOpenedWhileWaiting = false;
    bool sawWorking = false;
    bool escPressed = false;

private:
    void look()
    {
        LongWork *work = m_table->LongWorkGuard();
        // Working, as the person sees it: the hourglass and the stop button's pictures while the table
        // waits, the rest of the program answering (the wait turns the event loop).
        const bool waiting = work->running() && work->reentered();
        if (waiting)
            sawWorking = true;
        QMenu *menu = m_file ? m_file->menu() : nullptr;
        switch (m_step) {
        case 0:
            if (!waiting || !menu)
                return;
            // The person's mouse: the click reaches the program only when its event loop takes input
            // from the screen, which a window held in a wait does not.
            if (!RoadSortScrollTest::clickThroughScreen(m_main.menuBar(),
                                                        m_main.menuBar()->actionGeometry(m_file).center()))
                QTest::mouseClick(m_main.menuBar(), Qt::LeftButton, {},
                                  m_main.menuBar()->actionGeometry(m_file).center());
            m_step = 1;
            break;
        case 1:
            if (!menu->isVisible())
                return;
            menuOpenedWhileWaiting = waiting;
            QTest::keyClick(menu, Qt::Key_Escape);
            m_step = 2;
            break;
        case 2:
            if (!m_stop || menu->isVisible() || !waiting)
                return;
            // Esc where the person's eyes are: in the table's grid.
            QTest::keyClick(m_grid, Qt::Key_Escape);
            escPressed = true;
            m_step = 3;
            break;
        default:
            break;
        }
    }

    MDIForm1 &m_main;
    tbv *m_table;
    FlexGrid *m_grid;
    bool m_stop;
    QAction *m_file = nullptr;
    QTimer m_timer;
    int m_step = 0;
};

} // namespace

TEST_P(RoadSortScrollTest, KeysPastTheFirstSortedScreenWaitForTheSortWithTheWindowAnswering)
{
    // A text key whose full sort takes the engine a while, where the first screen's (a sort that keeps
    // only its hundred keys) takes a fraction of it; the leading digits order the rows on every engine.
    const QString create =
        QStringLiteral("CREATE TABLE big (id INTEGER PRIMARY KEY, n INTEGER, s VARCHAR(240))");
    const QStringList make =
        sqlite()
            ? QStringList{create, QStringLiteral(
                                      "INSERT INTO big WITH RECURSIVE k(v) AS (SELECT 1 UNION ALL SELECT v + "
                                      "1 FROM k WHERE v < %1) SELECT v, v * 7, printf('%07d ', (v * "
                                      "7919) % 1000003) || hex(zeroblob(100)) FROM k")
                                      .arg(kRows)}
            : QStringList{create,
                          QStringLiteral("INSERT INTO big SELECT v, v * 7, lpad(((v::bigint * 7919) % "
                                         "1000003)::text, 7, '0') || ' ' || repeat('0', 200) FROM "
                                         "generate_series(1, %1) v")
                              .arg(kRows),
                          QStringLiteral("ANALYZE big")};
    TreeNode *below = nullptr;
    ASSERT_TRUE(startWithTables(QStringLiteral("big.sqlite"), {QStringLiteral("big")}, make, below));
    FlexGrid *g = openTable(QStringLiteral("big"), below);
    ASSERT_TRUE(g);
    ASSERT_TRUE(waitFor(
        [&] {
            return shownIds(g).mid(0, 3) == QStringList({"1", "2", "3"});
        },
        60000))
        << shownIds(g).join(u'|').toStdString();
    auto *table = activeChild()->findChild<tbv *>();
    ASSERT_TRUE(table);
    // The connections window clicked and the table window again, as a person goes between them.
    click(tree());
    settle(50);
    clickCell(g, 1, 1);

    // Sorted descending, PgDn at once, until the keys need records past the first screen: they wait for
    // the sort. The person opens the File menu meanwhile and closes it.
    const QString desc = QStringLiteral("s DESC");
    const QStringList firstDesc = ids(desc, 0, 3);
    {
        sortBy(desc);
        ASSERT_TRUE(waitFor([&] { return shownIds(g).mid(0, 3) == firstDesc; }, 60000))
            << shownIds(g).join(u'|').toStdString();
        ASSERT_TRUE(table->Recordset() && table->Recordset()->keysAwaitEngine())
            << "the engine sorted the whole table before the first screen was painted";
        Person person(main(), table, g, false);
        for (int i = 0; i < 12 && !person.sawWorking; ++i) {
            key(Qt::Key_PageDown);
            settle(30);
        }
        EXPECT_TRUE(waitFor([&] { return !table->LongWorkGuard()->running(); }, 120000));
        EXPECT_TRUE(person.sawWorking) << "the table did not show that it waited";
        EXPECT_TRUE(person.menuOpenedWhileWaiting) << "the File menu did not open while the table waited";
    }
    // On past the first screen.
    for (int i = 0; i < 8; ++i)
        key(Qt::Key_PageDown);
    EXPECT_TRUE(waitFor([&] { return !table->LongWorkGuard()->running(); }, 120000));
    settle(200);
    // The rows that came are the sorted records from the first row shown on.
    {
        const QStringList shown = shownIds(g);
        ASSERT_GE(shown.size(), 3);
        // Where the first row shown stands in the order.
        const int at =
            value(QStringLiteral("SELECT count(*) FROM big WHERE s > (SELECT s FROM big WHERE id = %1)")
                      .arg(shown.first()))
                .toInt();
        EXPECT_GT(at, 100) << "the rows did not move past the first screen";
        EXPECT_EQ(shown, ids(desc, at, int(shown.size())));
    }
    // Every record is there once: the last ones after Ctrl+End are the order's last, and the count is the
    // table's.
    key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(waitFor(
        [&] {
            return !table->LongWorkGuard()->running() && table->Recordset() &&
                   !(table->Recordset()->State() & ado::adStateFetching);
        },
        120000));
    settle(200);
    {
        const QStringList shown = shownIds(g);
        ASSERT_GE(shown.size(), 3);
        EXPECT_EQ(shown, ids(desc, kRows - int(shown.size()), int(shown.size())));
        EXPECT_EQ(table->Recordset()->RecordCount(), kRows);
    }

    // Sorted ascending, Ctrl+End at once: it waits for the sort; the person opens and closes the menu,
    // then stops the wait with Esc. The rows known so far stay, where they were, and the table answers.
    const QString asc = QStringLiteral("s");
    const QStringList firstAsc = ids(asc, 0, 3);
    {
        sortBy(asc);
        ASSERT_TRUE(waitFor([&] { return shownIds(g).mid(0, 3) == firstAsc; }, 60000))
            << shownIds(g).join(u'|').toStdString();
        ASSERT_TRUE(table->Recordset() && table->Recordset()->keysAwaitEngine())
            << "the engine sorted the whole table before the first screen was painted";
        Person person(main(), table, g, true);
        key(Qt::Key_End, Qt::ControlModifier);
        EXPECT_TRUE(waitFor([&] { return !table->LongWorkGuard()->running(); }, 120000));
        EXPECT_TRUE(person.sawWorking) << "the table did not show that it waited";
        EXPECT_TRUE(person.menuOpenedWhileWaiting) << "the File menu did not open while the table waited";
        EXPECT_TRUE(person.escPressed);
    }
    settle(200);
    ASSERT_TRUE(table->Recordset());
    EXPECT_FALSE(table->Recordset()->State() & ado::adStateFetching) << "Esc did not stop the sort";
    EXPECT_LT(table->Recordset()->RecordCount(), kRows);
    const QStringList kept = shownIds(g);
    ASSERT_GE(kept.size(), 3);
    EXPECT_EQ(kept, ids(asc, 0, int(kept.size())));
    // Read again with the toolbar's Refresh, as after any stopped fetch, the table takes clicks again.
    clickToolbarButton(activeChild(), QStringLiteral("Refresh"));
    EXPECT_TRUE(waitFor(
        [&] { return !table->LongWorkGuard()->running() && shownIds(g).mid(0, 3) == firstAsc; }, 60000));
    clickCell(g, 3, 1);
    EXPECT_EQ(g->Row(), 3);
    EXPECT_EQ(boxes().unplanned(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, RoadSortScrollTest,
                         ::testing::Values(RoadEngine::SQLite, RoadEngine::PostgreSQL), roadEngineName);
