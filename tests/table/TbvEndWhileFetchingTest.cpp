// The end of a large table while its keys still arrive, on every engine: Ctrl+End (and MoveLast of the
// recordset, also called by name) makes the real last record current at once; moving up and back to the
// top shows the right records, an edit of the last record saves to its row, and once every key has
// arrived the count and the positions are those of the whole table, without a row twice or missing.
#include "Column.h"
#include "Columns.h"
#include "Conversions.h"
#include "Field.h"
#include "FlexGrid.h"
#include "LateBinding.h"
#include "TableHarness.h"
#include "TestEngines.h"
#include "txt.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace {

// Large enough that the keys are still arriving when the test presses its keys (the first read takes a
// hundred rows; the rest come with the event loop), small enough that the walks over every row stay short.
constexpr int kRows = 50000;

class TbvEndWhileFetchingTest : public EngineFixture, public TableHarnessBase
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        setUpHarness();
        if (GetParam().server)
            for (const char *t : {"endrows", "end_digits", "endgaps"})
                run(EngineFixture::m_cnn, QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(t)));
        // grp ties many rows, so that an order by it alone leaves their order to the key.
        run(EngineFixture::m_cnn,
            QStringLiteral("CREATE TABLE endrows (id INT PRIMARY KEY, grp INT, note VARCHAR(40))"));
        run(EngineFixture::m_cnn, QStringLiteral("CREATE TABLE end_digits (d INT)"));
        run(EngineFixture::m_cnn,
            QStringLiteral("INSERT INTO end_digits (d) VALUES (0),(1),(2),(3),(4),(5),(6),(7),(8),(9)"));
        run(EngineFixture::m_cnn,
            QStringLiteral(
                "INSERT INTO endrows (id, grp) SELECT n, (n * 7) % 97 FROM (SELECT a.d + 10 * b.d + "
                "100 * c.d + 1000 * e.d + 10000 * f.d + 1 AS n FROM end_digits a, end_digits b, "
                "end_digits c, end_digits e, end_digits f WHERE f.d < %1) x")
                .arg(kRows / 10000));
        errors = std::make_unique<ErrorDialogWatcher>();
        m_form = newForm();
        m_tbv = addTable(m_form);
        m_tbv->setDisplayAll(true);
    }
    void TearDown() override
    {
        errors.reset();
        tearDownHarness();
        EngineFixture::TearDown();
    }

    // Opens endrows and leaves the keys arriving: no turn of the event loop yet.
    void open(const QString &orderBy)
    {
        m_tbv->setConnection(EngineFixture::m_cnn);
        m_tbv->setSqlOrderBy(orderBy);
        m_tbv->setSqlFrom(QStringLiteral("endrows"));
        m_tbv->Refresh();
    }
    bool fetching() { return (m_tbv->Recordset()->State() & ado::adStateFetching) != 0; }
    // The ids of the table in `order`, as the engine reads them through a connection of its own.
    QList<int> ids(const QString &order, int limit)
    {
        auto cnn = connect();
        auto rs = std::make_shared<ado::Recordset>();
        rs->Open(Variant(QStringLiteral("SELECT id FROM endrows ORDER BY %1 LIMIT %2").arg(order).arg(limit)),
                 cnn, ado::adOpenStatic, ado::adLockReadOnly);
        QList<int> out;
        for (; !rs->EOF_(); rs->MoveNext())
            out << CLng(rs->Fields().Item(0)->Value());
        rs->Close();
        cnn->Close();
        return out;
    }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(m_tbv->GridControl(), Qt::Key(key), modifiers);
        // Ctrl+End's move runs from the event loop after the key.
        waitForWork(m_tbv);
    }
    int currentId() { return CLng(current(m_tbv, QStringLiteral("id"))); }
    // The ids the grid shows, top to bottom (the new-record row left out).
    QList<int> shownIds()
    {
        QList<int> out;
        FlexGrid *grid = m_tbv->GridControl();
        for (int r = grid->FixedRows(); r < grid->Rows(); ++r) {
            bool ok = false;
            const int id = grid->TextMatrix(r, 1).toInt(&ok);
            if (ok)
                out << id;
        }
        return out;
    }
    // The shown rows are a run of `order` without a gap, and the current record is the active row's.
    void expectRunOf(const QList<int> &order)
    {
        const QList<int> shown = shownIds();
        ASSERT_FALSE(shown.isEmpty());
        const qsizetype at = order.indexOf(shown.front());
        ASSERT_GE(at, 0) << shown.front();
        EXPECT_EQ(shown, order.mid(at, shown.size()));
        const QStringList active = gridRow(m_tbv, m_tbv->ActiveGridRow());
        EXPECT_EQ(active.value(0).toInt(), currentId());
    }

    // After the fetch: every row a walk meets is in key order, none twice; every row that stayed is met
    // (another user's `change` aside); the last position and the control's count are the rows'.
    void expectEveryRowOnceInKeyOrder(ado::Recordset &rs, const QString &table, const char *change)
    {
        const int count = rs.RecordCount();
        int previous = 0, met = 0;
        bool ordered = true;
        for (rs.MoveFirst(); !rs.EOF_(); rs.MoveNext()) {
            Variant id;
            try {
                id = rs.Fields().Item(0)->Value();
            } catch (const ComError &) {
                continue; // a row deleted by the other user after its key was read
            }
            ordered = ordered && CLng(id) > previous;
            previous = CLng(id);
            ++met;
        }
        EXPECT_TRUE(ordered);
        const int stayed = CLng(scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)));
        EXPECT_GE(met, stayed - (change && QByteArray(change).startsWith("INSERT") ? 1 : 0));
        EXPECT_LE(count - met, 1);
        rs.MoveLast();
        EXPECT_EQ(rs.AbsolutePosition(), count);
        EXPECT_EQ(CLng(m_tbv->RecordCount()), count);
    }

    std::unique_ptr<ErrorDialogWatcher> errors;
};

const struct
{
    const char *name;
    const char *orderBy;  // the user's order; empty: the key's
    const char *forward;  // the same order as the engine is asked for it here
    const char *backward; // and turned round
} kOrders[] = {
    {"key order", "", "id", "id DESC"},
    {"the user's order, ties told apart by the key", "grp DESC", "grp DESC, id", "grp, id DESC"},
};

} // namespace

TEST_P(TbvEndWhileFetchingTest, CtrlEndReachesTheLastRecordWhileTheKeysArrive)
{
    for (const auto &o : kOrders) {
        SCOPED_TRACE(o.name);
        QList<int> last = ids(QString::fromLatin1(o.backward), 200);
        std::reverse(last.begin(), last.end());
        const int first = ids(QString::fromLatin1(o.forward), 1).value(0);

        open(QString::fromLatin1(o.orderBy));
        ASSERT_TRUE(fetching()) << "the table is too small to still be fetching";
        key(Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(currentId(), last.back());
        const QList<int> shown = shownIds();
        EXPECT_EQ(shown, last.mid(last.size() - shown.size()));
        expectRunOf(last);

        key(Qt::Key_Up);
        EXPECT_EQ(currentId(), last[last.size() - 2]);
        for (int i = 0; i < 3; ++i) {
            key(Qt::Key_PageUp);
            expectRunOf(last);
        }

        // An edit of the last record goes to its row.
        key(Qt::Key_End, Qt::ControlModifier);
        ASSERT_EQ(currentId(), last.back());
        m_tbv->FocusColumn(QString(), m_tbv->Columns()->Item(Variant(QStringLiteral("note")))->Index());
        m_tbv->SetCellEditorActive(true);
        auto *box = m_tbv->CellEditorField() ? qobject_cast<QLineEdit *>(m_tbv->CellEditorField()->textBox())
                                             : nullptr;
        ASSERT_NE(box, nullptr);
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("the last"));
        key(Qt::Key_Up);
        EXPECT_EQ(CStr(scalar(QStringLiteral("SELECT note FROM endrows WHERE id = %1").arg(last.back()))),
                  QStringLiteral("the last"));
        EXPECT_EQ(CLng(scalar(QStringLiteral("SELECT COUNT(*) FROM endrows WHERE note IS NOT NULL"))), 1);
        run(EngineFixture::m_cnn, QStringLiteral("UPDATE endrows SET note = NULL"));

        key(Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(currentId(), first);

        waitForFetch(m_tbv);
        EXPECT_EQ(CLng(m_tbv->RecordCount()), kRows);
        EXPECT_EQ(m_tbv->Recordset()->RecordCount(), kRows);
        key(Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(currentId(), last.back());
        EXPECT_EQ(m_tbv->Recordset()->AbsolutePosition(), kRows);
        // Positions through a clone: the bound recordset is the control's to move.
        auto clone = m_tbv->Recordset()->Clone();
        clone->setAbsolutePosition(kRows - 150);
        EXPECT_EQ(CLng(clone->Fields().Item(QStringLiteral("id"))->Value()), last[last.size() - 151]);
        clone->Close();
        EXPECT_EQ(errors->count(), 0) << errors->descriptions.join(u'|').toStdString();
    }
}

TEST_P(TbvEndWhileFetchingTest, MoveLastByNameMeetsTheFetchWithoutARowTwiceOrMissing)
{
    // Another user's change between the open and MoveLast: the count, the keys from the end and the
    // keys from the start may each see it or not. Only the servers let another connection write while
    // the keys are read.
    const struct
    {
        const char *name;
        const char *change;
    } changes[] = {
        {"no change", nullptr},
        {"a row deleted in the middle", "DELETE FROM endrows WHERE id = %1 / 2"},
        {"a row deleted near the end", "DELETE FROM endrows WHERE id = %1 - 3"},
        {"a row added at the end", "INSERT INTO endrows (id, grp) VALUES (%1 + 1, 0)"},
    };
    auto other = connect();
    for (const auto &c : changes) {
        SCOPED_TRACE(c.name);
        if (c.change && !GetParam().server)
            continue;
        open(QString());
        std::shared_ptr<ado::Recordset> rs = m_tbv->Recordset();
        ASSERT_TRUE(fetching());
        const QList<int> lastBefore = ids(QStringLiteral("id DESC"), 2);
        if (c.change)
            run(other,
                QString::fromLatin1(c.change).replace(QStringLiteral("%1"), QString::number(lastBefore[0])));
        // SQLite reads the whole open in one snapshot, which the change comes after; a server may read
        // the last keys after it.
        const QList<int> lastAfter = ids(QStringLiteral("id DESC"), 2);
        invoke(rs.get(), QStringLiteral("MoveLast"));
        const QList<int> &last = currentId() == lastAfter[0] ? lastAfter : lastBefore;
        EXPECT_EQ(currentId(), last[0]);
        invoke(rs.get(), QStringLiteral("MovePrevious"));
        EXPECT_EQ(currentId(), last[1]);

        waitForFetch(m_tbv);
        expectEveryRowOnceInKeyOrder(*rs, QStringLiteral("endrows"), c.change);
        if (c.change)
            run(other, QStringLiteral("DELETE FROM endrows WHERE id > %1").arg(kRows));
    }
    other->Close();
}

TEST_P(TbvEndWhileFetchingTest, PositionsBecomeExactWhenTheCountArrives)
{
    // Keys with gaps: their span (every second number) holds twice the rows there are, so the
    // last record's first position is the span's until the rows are counted. Another user's change
    // between the open and MoveLast is seen by the count and the keys from the end but not always by
    // the keys from the start; the record made current stays current throughout.
    const struct
    {
        const char *name;
        const char *change;
    } changes[] = {
        {"no change", nullptr},
        {"a row deleted in the middle", "DELETE FROM endgaps WHERE id = %1 / 2"},
        {"a row deleted near the end", "DELETE FROM endgaps WHERE id = %1 - 4"},
        {"a row added at the end", "INSERT INTO endgaps (id, grp) VALUES (%1 + 2, 0)"},
    };
    auto other = connect();
    for (const auto &c : changes) {
        SCOPED_TRACE(c.name);
        if (c.change && !GetParam().server)
            continue;
        if (GetParam().server)
            run(EngineFixture::m_cnn, QStringLiteral("DROP TABLE IF EXISTS endgaps"));
        run(EngineFixture::m_cnn, QStringLiteral("CREATE TABLE endgaps (id INT PRIMARY KEY, grp INT)"));
        run(EngineFixture::m_cnn,
            QStringLiteral("INSERT INTO endgaps (id, grp) SELECT 2 * id, grp FROM endrows"));
        m_tbv->setConnection(EngineFixture::m_cnn);
        m_tbv->setSqlOrderBy(QString());
        m_tbv->setSqlFrom(QStringLiteral("endgaps"));
        m_tbv->Refresh();
        std::shared_ptr<ado::Recordset> rs = m_tbv->Recordset();
        ASSERT_TRUE(fetching());
        const int lastBefore = 2 * kRows;
        if (c.change)
            run(other,
                QString::fromLatin1(c.change).replace(QStringLiteral("%1"), QString::number(lastBefore)));
        const int lastAfter = CLng(scalar(QStringLiteral("SELECT MAX(id) FROM endgaps")));
        const int rows = CLng(scalar(QStringLiteral("SELECT COUNT(*) FROM endgaps")));

        invoke(rs.get(), QStringLiteral("MoveLast"));
        const int last = currentId();
        EXPECT_TRUE(last == lastAfter || last == lastBefore) << last;
        // Never below the rows there are: the span of the keys (the first keys' span where it was read
        // before the change), or the count where the engine counted first.
        const int first = rs->AbsolutePosition();
        // SQLite through ODBC counts in the snapshot of the open, which an added row comes after.
        const bool added = c.change && QByteArray(c.change).startsWith("INSERT");
        EXPECT_GE(first, rows - (added ? 1 : 0));
        if (!c.change) {
            EXPECT_TRUE(first == kRows || first == 2 * kRows - 1) << first;
        }
        // Past the last record is the end at once: no key is fetched for it, so nothing is counted anew.
        rs->MoveNext();
        EXPECT_TRUE(rs->EOF_());
        EXPECT_EQ(rs->RecordCount(), first);
        rs->MovePrevious();
        EXPECT_EQ(currentId(), last);
        // Until every key has arrived, the last record stays current; a position once changed is the
        // exact one, which the count gives before the keys from the start get there.
        QList<int> seen{first};
        while (fetching()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            EXPECT_EQ(currentId(), last);
            if (seen.back() != rs->AbsolutePosition())
                seen << rs->AbsolutePosition();
        }
        const int exact = rs->RecordCount();
        EXPECT_EQ(seen.back(), exact);
        if (!c.change) {
            EXPECT_LE(seen.size(), 2) << "positions seen: " << seen.size();
            EXPECT_EQ(exact, kRows);
            // Positions through a clone once every key is there.
            auto clone = rs->Clone();
            clone->setAbsolutePosition(exact - 150);
            EXPECT_EQ(CLng(clone->Fields().Item(QStringLiteral("id"))->Value()), 2 * (kRows - 150));
            clone->Close();
        }
        expectEveryRowOnceInKeyOrder(*rs, QStringLiteral("endgaps"), c.change);
        EXPECT_EQ(errors->count(), 0) << errors->descriptions.join(u'|').toStdString();
    }
    other->Close();
}

INSTANTIATE_TEST_SUITE_P(Engines, TbvEndWhileFetchingTest, ::testing::ValuesIn(engines()),
                         [](const auto &info) { return std::string(info.param.name); });
