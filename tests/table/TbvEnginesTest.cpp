// The table control on every engine: SQLite files, PostgreSQL and MariaDB through ODBC on the test
// servers, an Access file and a text folder. Each engine's quotes for the name markers, the read-only
// rule on its fields, tool tips from its column comments, sources it refuses, and the count of a fetch.
#include "Column.h"
#include "Columns.h"
#include "ComServer.h"
#include "Controls.h"
#include "Conversions.h"
#include "Extender.h"
#include "Field.h"
#include "FlexGrid.h"
#include "NameMarkers.h"
#include "Presenter.h"
#include "TableHarness.h"
#include "TestEngines.h"
#include "Toolbar.h"
#include "frmVscPos.h"
#include "vsc.h"

#include <QFile>
#include <QLineEdit>
#include <QTest>

namespace {

class TbvEngineTest : public ::testing::TestWithParam<Engine>, public TableHarnessBase
{
protected:
    void SetUp() override
    {
        setUpHarness();
        const Engine &e = GetParam();
        m_cnn = connectEngine(e, m_dir->path(),
                              {QStringLiteral("t_customers"), QStringLiteral("t_notes"),
                               QStringLiteral("t details"), QStringLiteral("t_many")});
        const QString mysqlComment = QString::fromLatin1(e.name).startsWith("MariaDB")
                                         ? QStringLiteral(" COMMENT 'The customer''s name'")
                                         : QString();
        run(QStringLiteral("CREATE TABLE t_customers (id %1, name %2 NOT NULL%3, city %2)")
                .arg(e.autoKey, e.textType, mysqlComment));
        run(QStringLiteral(
            "INSERT INTO t_customers (name, city) VALUES ('Anna', 'Oslo'), ('Bert', 'Bergen'), "
            "('Cleo', NULL)"));
        if (QString::fromLatin1(e.name) == QLatin1String("PostgreSQL"))
            run(QStringLiteral("COMMENT ON COLUMN t_customers.name IS 'The customer''s name'"));
        run(QStringLiteral("CREATE TABLE t_notes (body %1)").arg(e.textType));
        run(QStringLiteral("INSERT INTO t_notes VALUES ('one'), ('two')"));
        run(QStringLiteral("CREATE TABLE %1 (id INT PRIMARY KEY, %2 %3)")
                .arg(quote(QStringLiteral("t details")), quote(QStringLiteral("unit price")), e.moneyType));
        run(QStringLiteral("INSERT INTO %1 VALUES (1, 2.5), (2, 4)").arg(quote(QStringLiteral("t details"))));
        run(QStringLiteral("CREATE TABLE t_many (id INT PRIMARY KEY, label %1)").arg(e.textType));
        for (int block = 0; block < 5; ++block) {
            QStringList rows;
            for (int i = 1; i <= 400; ++i)
                rows << QStringLiteral("(%1, 'row %1')").arg(block * 400 + i);
            run(QStringLiteral("INSERT INTO t_many VALUES ") + rows.join(u','));
        }
        m_form = newForm();
        m_tbv = addTable(m_form);
        m_tbv->setDisplayAll(true);
    }
    void TearDown() override { tearDownHarness(); }

    void run(const QString &sql) { m_cnn->Execute(sql); }
    // The customers opened, then the control's source read again as its Refresh button does.
    void openCustomers()
    {
        openTable(m_tbv, QStringLiteral("t_customers"));
        waitForFetch(m_tbv);
    }
    void refresh()
    {
        m_tbv->Refresh();
        processEvents();
        waitForFetch(m_tbv);
    }
    QString quote(const QString &name) { return quoteIdentifier(m_cnn->driver()->dialect(), name); }
    bool isSqlite() const { return QString::fromLatin1(GetParam().name) == QLatin1String("SQLite"); }
};

// What the engines quote names with, as the provider tells.
QString quotesOf(const Engine &e)
{
    return QString::fromLatin1(e.name).startsWith("MariaDB") ? QStringLiteral("`") : QStringLiteral("\"");
}

} // namespace

TEST_P(TbvEngineTest, MarkedNamesGetTheEnginesQuotes)
{
    const QString q = quotesOf(GetParam());
    openTable(m_tbv, marked("t details"));
    EXPECT_EQ(m_tbv->SqlFrom(), q + "t details" + q);
    m_tbv->setSqlOrderBy(marked("unit price") + " DESC");
    m_tbv->Refresh();
    processEvents();
    waitForFetch(m_tbv);
    EXPECT_EQ(m_tbv->RecordCount(), Variant(int32_t(2)));
    EXPECT_EQ(columnNames(m_tbv), QStringList({"id", "unit price"}));
    EXPECT_EQ(CLng(current(m_tbv, "id")), 2);

    // A name holding the engines' quotes and the marker characters opens its own table and nothing else.
    const QString odd = QStringLiteral("t\"o`d") + QChar(2) + QStringLiteral("; x");
    if (GetParam().server)
        run(QStringLiteral("DROP TABLE IF EXISTS %1").arg(quote(odd)));
    run(QStringLiteral("CREATE TABLE %1 (id INT PRIMARY KEY)").arg(quote(odd)));
    run(QStringLiteral("INSERT INTO %1 VALUES (7)").arg(quote(odd)));
    m_tbv->setRecordSource(QString());
    m_tbv->setSqlFrom(NameMarkers::mark(odd));
    m_tbv->Refresh();
    processEvents();
    waitForFetch(m_tbv);
    EXPECT_EQ(m_tbv->RecordCount(), Variant(int32_t(1)));
    EXPECT_EQ(CLng(current(m_tbv, "id")), 7);
}

TEST_P(TbvEngineTest, TheReadOnlyRuleFollowsTheEnginesFields)
{
    m_tbv->setConnection(m_cnn);
    m_tbv->setRecordSource(QStringLiteral("SELECT id, name, id * 2 AS twice FROM t_customers"));
    m_tbv->Refresh();
    processEvents();
    waitForFetch(m_tbv);
    const auto readOnly = [&](const char *name) { return m_tbv->Columns()->Item(Variant(name))->ReadOnly(); };
    EXPECT_FALSE(m_tbv->ReadOnly());
    EXPECT_FALSE(readOnly("id")) << "the numbered key of a table with a key";
    EXPECT_FALSE(readOnly("name"));
    EXPECT_TRUE(readOnly("twice")) << "an expression";
    EXPECT_TRUE(m_tbv->ToolbarControl()->button("New")->Enabled());
    EXPECT_TRUE(m_tbv->ToolbarControl()->button("Delete")->Enabled());

    // A table without a key is read-only: no new record, no delete.
    m_tbv->setRecordSource(QStringLiteral("SELECT * FROM t_notes"));
    m_tbv->Refresh();
    processEvents();
    waitForFetch(m_tbv);
    if (isSqlite()) {
        // SQLite finds every row of a table by its rowid.
        EXPECT_FALSE(m_tbv->ReadOnly());
        return;
    }
    EXPECT_TRUE(m_tbv->ReadOnly());
    EXPECT_TRUE(readOnly("body"));
    EXPECT_EQ(m_tbv->Updatability(), 0);
    EXPECT_FALSE(m_tbv->ToolbarControl()->button("New")->Enabled());
    EXPECT_FALSE(m_tbv->ToolbarControl()->button("Delete")->Enabled());
}

TEST_P(TbvEngineTest, ToolTipsComeFromColumnComments)
{
    openTable(m_tbv, QStringLiteral("t_customers"));
    waitForFetch(m_tbv);
    Column *name = m_tbv->Columns()->Item(Variant("name"));
    // SQLite keeps no comments: the tip is the caption.
    const bool comments = !QString::fromLatin1(GetParam().name).startsWith("SQLite");
    EXPECT_EQ(name->ToolTipText(), comments ? QStringLiteral("The customer's name") : QStringLiteral("name"));
    EXPECT_EQ(m_tbv->Columns()->Item(Variant("city"))->ToolTipText(), QStringLiteral("city"));
}

// A new filter takes what the open before it read of the table (its key, its columns' descriptions)
// instead of reading it again, but not once this connection changed a table's structure, nor for a column
// the open before did not show; a Refresh of the same filter reads the table again, so it shows another
// connection's change of the key.
TEST_P(TbvEngineTest, ANewFilterReadsTheTableAgainWhereItMayHaveChanged)
{
    const QString engine = QString::fromLatin1(GetParam().name);
    const bool postgres = engine == QLatin1String("PostgreSQL");
    const bool mariadb = engine.startsWith(QLatin1String("MariaDB"));
    openCustomers();
    const auto filter = [&](const char *condition) {
        m_tbv->setFilter(QString::fromLatin1(condition));
        refresh();
    };
    const auto reused = [&] { return m_tbv->Recordset()->reusedTableFacts(); };
    filter("city IS NOT NULL");
    EXPECT_TRUE(reused()) << "nothing changed the table";
    EXPECT_EQ(m_tbv->RecordCount(), Variant(int32_t(2)));
    EXPECT_FALSE(m_tbv->ReadOnly());

    run(QStringLiteral("ALTER TABLE t_customers ADD zone %1").arg(GetParam().textType));
    filter("name IS NOT NULL");
    EXPECT_FALSE(reused()) << "this connection changed the table";
    EXPECT_EQ(columnNames(m_tbv), QStringList({"id", "name", "city", "zone"}));
    filter("city IS NOT NULL");
    EXPECT_TRUE(reused());
    if (!postgres && !mariadb)
        return;

    run(mariadb ? QStringLiteral("ALTER TABLE t_customers MODIFY city VARCHAR(40) COMMENT 'Where'")
                : QStringLiteral("COMMENT ON COLUMN t_customers.city IS 'Where'"));
    filter("name IS NOT NULL");
    EXPECT_EQ(m_tbv->Columns()->Item(Variant("city"))->ToolTipText(), QStringLiteral("Where"));

    run(mariadb ? QStringLiteral("ALTER TABLE t_customers MODIFY id INT NOT NULL, DROP PRIMARY KEY")
                : QStringLiteral("ALTER TABLE t_customers DROP CONSTRAINT t_customers_pkey"));
    filter("city IS NOT NULL");
    EXPECT_TRUE(m_tbv->ReadOnly()) << "the table has no key now";

    // Another connection gives the table its key again: the same filter refreshed reads it.
    runStatements(GetParam().connectionString(m_dir->path()),
                  {QStringLiteral("ALTER TABLE t_customers ADD PRIMARY KEY (id)")});
    refresh();
    EXPECT_FALSE(reused());
    ASSERT_FALSE(m_tbv->ReadOnly());
    const Variant name = current(m_tbv, "name");
    m_tbv->Columns()->Item(Variant("city"))->setValue(Variant("Narvik"));
    bool ok = false;
    m_tbv->SaveRecord(ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(m_cnn->Execute(QStringLiteral("SELECT city FROM t_customers WHERE name = '%1'").arg(CStr(name)))
                  ->Fields()
                  .Item(0)
                  ->Value(),
              Variant("Narvik"));
}

// A new filter of the table the control shows describes its fields by its first screen's statement (the
// user's statement is not described apart); the fields are the table's as it is now: another table's
// after a new source, without the column another connection dropped, and under the key's new name after
// another connection renamed it (the first screen's statement by the old name is refused, and the table
// is read again). A record saved afterwards reaches the table through the names it has now.
TEST_P(TbvEngineTest, ANewFilterShowsTheTableAsItIsAfterAnotherConnectionChangedIt)
{
    const QString engine = QString::fromLatin1(GetParam().name);
    // The catalogs of the servers; a SQLite file's reading connection sees another's change of the
    // table's columns in its own time.
    const bool server = engine == QLatin1String("PostgreSQL") || engine.startsWith(QLatin1String("MariaDB"));
    openCustomers();
    const auto filter = [&](const char *table, const char *condition) {
        m_tbv->setSqlFrom(QString::fromLatin1(table));
        m_tbv->setFilter(QString::fromLatin1(condition));
        refresh();
    };
    const auto reused = [&] { return m_tbv->Recordset()->reusedTableFacts(); };
    const auto saves = [&](const char *key, const char *name) {
        m_tbv->Columns()->Item(Variant("name"))->setValue(Variant(name));
        bool ok = false;
        m_tbv->SaveRecord(ok);
        EXPECT_TRUE(ok);
        const Variant id = current(m_tbv, key);
        EXPECT_EQ(m_cnn
                      ->Execute(QStringLiteral("SELECT name FROM t_customers WHERE %1 = %2")
                                    .arg(QString::fromLatin1(key), CStr(id)))
                      ->Fields()
                      .Item(0)
                      ->Value(),
                  Variant(name));
    };

    filter("t_customers", "name > 'B'");
    EXPECT_TRUE(reused());
    EXPECT_EQ(columnNames(m_tbv), QStringList({"id", "name", "city"}));
    EXPECT_EQ(current(m_tbv, "name"), Variant("Bert"));
    filter("t_many", "id > 1996");
    EXPECT_FALSE(reused()) << "another table";
    EXPECT_EQ(columnNames(m_tbv), QStringList({"id", "label"}));
    EXPECT_EQ(m_tbv->RecordCount(), Variant(int32_t(4)));
    EXPECT_EQ(current(m_tbv, "label"), Variant("row 1997"));
    filter("t_customers", "name < 'C'");
    EXPECT_EQ(columnNames(m_tbv), QStringList({"id", "name", "city"}));
    EXPECT_EQ(m_tbv->RecordCount(), Variant(int32_t(2)));
    if (!server)
        return;

    const QString other = GetParam().connectionString(m_dir->path());
    runStatements(other, {QStringLiteral("ALTER TABLE t_customers DROP COLUMN city")});
    filter("t_customers", "name > 'B'");
    EXPECT_TRUE(reused()) << "no column the open before did not show";
    EXPECT_EQ(columnNames(m_tbv), QStringList({"id", "name"}));
    EXPECT_EQ(m_tbv->RecordCount(), Variant(int32_t(2)));
    EXPECT_EQ(current(m_tbv, "name"), Variant("Bert"));
    ASSERT_FALSE(m_tbv->ReadOnly());
    saves("id", "Berit");

    runStatements(other, {QStringLiteral("ALTER TABLE t_customers RENAME COLUMN id TO cid")});
    filter("t_customers", "name IS NOT NULL");
    EXPECT_FALSE(reused()) << "the key's column has another name";
    EXPECT_EQ(columnNames(m_tbv), QStringList({"cid", "name"}));
    EXPECT_EQ(m_tbv->RecordCount(), Variant(int32_t(3)));
    EXPECT_EQ(current(m_tbv, "name"), Variant("Anna"));
    ASSERT_FALSE(m_tbv->ReadOnly());
    saves("cid", "Ada");
}

// A table read again and again (the server keeps its catalog statements' plans after a few runs) still
// shows, at the next Refresh, what another connection changed in it meanwhile: a renamed column, a new
// one and its comment, each written back through its own name; the user's DEALLOCATE or DISCARD inside a
// transaction leaves the next Refresh working.
TEST_P(TbvEngineTest, AnotherConnectionsChangeOfATableReadOftenShowsAtTheNextRefresh)
{
    const QString engine = QString::fromLatin1(GetParam().name);
    const bool postgres = engine == QLatin1String("PostgreSQL");
    openCustomers();
    for (int i = 0; i < 8; ++i) {
        m_tbv->setFilter(i % 2 == 0 ? QStringLiteral("city IS NOT NULL") : QString());
        refresh();
    }
    EXPECT_EQ(m_tbv->RecordCount(), Variant(int32_t(3)));
    // The catalogs of the servers; a SQLite file's reading connection sees another's change of the
    // table's columns in its own time.
    if (!postgres && !engine.startsWith(QLatin1String("MariaDB")))
        return;

    QStringList change{QStringLiteral("ALTER TABLE t_customers RENAME COLUMN city TO town")};
    if (engine.startsWith(QLatin1String("MariaDB")))
        change << QStringLiteral("ALTER TABLE t_customers ADD zone VARCHAR(20) COMMENT 'The zone'")
               << QStringLiteral("ALTER TABLE t_customers MODIFY name VARCHAR(50) NOT NULL COMMENT 'Who'");
    else
        change << QStringLiteral("ALTER TABLE t_customers ADD zone %1").arg(GetParam().textType);
    if (postgres)
        change << QStringLiteral("COMMENT ON COLUMN t_customers.zone IS 'The zone'")
               << QStringLiteral("COMMENT ON COLUMN t_customers.name IS 'Who'");
    change << QStringLiteral("UPDATE t_customers SET zone = 'north' WHERE name = 'Anna'");
    runStatements(GetParam().connectionString(m_dir->path()), change);

    // The filter-and-order dialog's way: a new filter, then Refresh.
    m_tbv->setFilter(QStringLiteral("name IS NOT NULL"));
    refresh();
    EXPECT_EQ(columnNames(m_tbv), QStringList({"id", "name", "town", "zone"}));
    EXPECT_EQ(current(m_tbv, "zone"), Variant("north"));
    EXPECT_EQ(m_tbv->Columns()->Item(Variant("zone"))->ToolTipText(), QStringLiteral("The zone"));
    EXPECT_EQ(m_tbv->Columns()->Item(Variant("name"))->ToolTipText(), QStringLiteral("Who"));
    const auto saved = [&](const char *column, const char *value) {
        m_tbv->Columns()->Item(Variant(QString::fromLatin1(column)))->setValue(Variant(value));
        bool ok = false;
        m_tbv->SaveRecord(ok);
        EXPECT_TRUE(ok) << column;
        return m_cnn
            ->Execute(QStringLiteral("SELECT %1 FROM t_customers WHERE name = 'Anna'")
                          .arg(QString::fromLatin1(column)))
            ->Fields()
            .Item(0)
            ->Value();
    };
    EXPECT_EQ(saved("town", "Tromsø"), Variant("Tromsø"));
    EXPECT_EQ(saved("zone", "south"), Variant("south"));
    if (!postgres)
        return;

    // Prepared statements let go, or kept, by the user; inside a transaction, which must go on.
    const struct
    {
        const char *sql;
        bool inTransaction;
    } forgets[] = {{"DEALLOCATE ALL", true}, {"DISCARD PLANS", true}, {"DISCARD ALL", false}};
    for (const auto &f : forgets) {
        SCOPED_TRACE(f.sql);
        if (f.inTransaction)
            m_cnn->BeginTrans();
        m_cnn->Execute(QString::fromLatin1(f.sql));
        m_tbv->setFilter(QStringLiteral("zone = 'south'"));
        refresh();
        EXPECT_EQ(m_tbv->RecordCount(), Variant(int32_t(1))) << f.sql;
        EXPECT_EQ(m_tbv->Columns()->Item(Variant("zone"))->ToolTipText(), QStringLiteral("The zone"))
            << f.sql;
        m_tbv->setFilter(QString());
        refresh();
        EXPECT_EQ(m_tbv->RecordCount(), Variant(int32_t(3))) << f.sql;
        if (f.inTransaction)
            m_cnn->CommitTrans();
    }
}

// The columns of one table share one reading of the catalog; each still gets its own column's text, and a
// column of another table in the same source gets that table's.
TEST_P(TbvEngineTest, EachColumnOfAJoinGetsTheCommentOfItsOwnTablesColumn)
{
    const QString name = QString::fromLatin1(GetParam().name);
    const bool mariadb = name.startsWith(QLatin1String("MariaDB"));
    const QString text = GetParam().textType;
    if (GetParam().server)
        for (const char *t : {"tip_a", "tip_b"})
            run(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(t)));
    const auto comment = [&](const char *said) {
        return mariadb ? QStringLiteral(" COMMENT '%1'").arg(QString::fromLatin1(said).replace(u'\'', "''"))
                       : QString();
    };
    run(QStringLiteral("CREATE TABLE tip_a (id INT PRIMARY KEY, x %1%2, y %1%3)")
            .arg(text, comment("a's x"), comment("a's y")));
    run(QStringLiteral("CREATE TABLE tip_b (id INT PRIMARY KEY, x %1%2, z %1)").arg(text, comment("b's x")));
    const bool comments = mariadb || name == QLatin1String("PostgreSQL");
    if (name == QLatin1String("PostgreSQL")) {
        run(QStringLiteral("COMMENT ON COLUMN tip_a.x IS 'a''s x'"));
        run(QStringLiteral("COMMENT ON COLUMN tip_a.y IS 'a''s y'"));
        run(QStringLiteral("COMMENT ON COLUMN tip_b.x IS 'b''s x'"));
    }
    run(QStringLiteral("INSERT INTO tip_a VALUES (1, 'ax', 'ay')"));
    run(QStringLiteral("INSERT INTO tip_b VALUES (1, 'bx', 'bz')"));
    m_tbv->setConnection(m_cnn);
    m_tbv->setRecordSource(
        QStringLiteral("SELECT a.id, a.x, a.y, b.x AS bx, b.z FROM tip_a a JOIN tip_b b ON b.id = a.id"));
    m_tbv->Refresh();
    processEvents();
    waitForFetch(m_tbv);
    const struct
    {
        const char *column, *tip;
    } cases[] = {{"id", "id"}, {"x", "a's x"}, {"y", "a's y"}, {"bx", "b's x"}, {"z", "z"}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.column);
        const bool captionOnly = !comments || QLatin1String(k.tip) == QLatin1String(k.column);
        EXPECT_EQ(m_tbv->Columns()->Item(Variant(k.column))->ToolTipText(),
                  captionOnly ? QString::fromLatin1(k.column) : QString::fromLatin1(k.tip));
    }
}

TEST_P(TbvEngineTest, SourcesThatCannotOpenAreReportedWithTheEnginesWords)
{
    m_tbv->setConnection(m_cnn);
    m_tbv->setSqlFrom(QStringLiteral("no_such_table"));
    try {
        m_tbv->Refresh();
        ADD_FAILURE() << "no error";
    } catch (const ComError &e) {
        EXPECT_EQ(e.number(), int(0x80040209u));
        const QString lines = QStringLiteral("\r\n\r\n");
        ASSERT_TRUE(e.description().contains(lines));
        EXPECT_FALSE(e.description().mid(e.description().indexOf(lines) + 4).trimmed().isEmpty()) << e.what();
    }
    EXPECT_EQ(m_tbv->Recordset(), nullptr);

    // A filter that ends the statement and starts another is refused, and the other never runs.
    m_tbv->setSqlFrom(QStringLiteral("t_customers"));
    m_tbv->setFilter(QStringLiteral("1 = 1; DELETE FROM t_customers"));
    EXPECT_EQ(errorOf([&] { m_tbv->Refresh(); }), int(0x80040209u));
    m_tbv->setRecordSource(QStringLiteral("SELECT * FROM t_notes; DROP TABLE t_customers"));
    EXPECT_EQ(errorOf([&] { m_tbv->Refresh(); }), int(0x80040209u));
    auto rs = m_cnn->Execute(QStringLiteral("SELECT count(*) FROM t_customers"));
    EXPECT_EQ(CLng(rs->Fields().Item(0)->Value()), 3);
}

TEST_P(TbvEngineTest, AnEmptyTableOpensOnItsNewRecordRowWithoutAnError)
{
    // As a table window opens it: the source set before the window is first painted.
    if (GetParam().server)
        run(QStringLiteral("DROP TABLE IF EXISTS t_vacant"));
    run(QStringLiteral("CREATE TABLE t_vacant (id %1, label %2)")
            .arg(GetParam().autoKey, GetParam().textType));
    ErrorDialogWatcher watcher;
    Form *form = newForm(QStringLiteral("frmVacant"));
    Extender *e = Controls::of(form).Add(com::makeWidgetObject<tbv>(), QStringLiteral("tbv1"));
    e->Move(0, 0, 9000, 5400);
    e->setVisible(true);
    auto *t = qobject_cast<tbv *>(e->object());
    t->setDisplayAll(true);
    openTable(t, QStringLiteral("t_vacant"));
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    waitForFetch(t);
    processEvents();
    EXPECT_EQ(watcher.count(), 0) << watcher.descriptions.join(u'\n').toStdString();
    ASSERT_EQ(t->GridControl()->Rows() - t->GridControl()->FixedRows(), 1);
    EXPECT_EQ(t->RowKeys().front(), Variant(QStringLiteral("*1")));
    EXPECT_EQ(t->EditModeOf(), ado::adEditAdd);
    EXPECT_EQ(t->RecordScroller()->Value(), 1);
}

TEST_P(TbvEngineTest, TheCountIsExactOnceTheFetchEnds)
{
    openTable(m_tbv, QStringLiteral("t_many"));
    EXPECT_GE(CLng(m_tbv->RecordCount()), 50);
    waitForFetch(m_tbv);
    EXPECT_EQ(m_tbv->RecordCount(), Variant(int32_t(2000)));
    m_tbv->Sync(Variant(int32_t(1500)), QStringLiteral("id"));
    EXPECT_EQ(current(m_tbv, "label"), Variant("row 1500"));
    EXPECT_EQ(m_tbv->Columns()->Item(Variant("label"))->DisplayValue(), Variant("row 1500"));
}

TEST_P(TbvEngineTest, AFetchCutShortByALostServerIsShown)
{
    if (QString::fromLatin1(GetParam().name) != QLatin1String("PostgreSQL"))
        GTEST_SKIP() << "the server's session is ended from a second connection";
    run(QStringLiteral("DROP TABLE IF EXISTS t_big"));
    run(QStringLiteral("CREATE TABLE t_big AS SELECT g AS id, 'row ' || g AS label "
                       "FROM generate_series(1, 300000) AS g"));
    run(QStringLiteral("ALTER TABLE t_big ADD PRIMARY KEY (id)"));
    ScopedScriptedPresenter presenter;
    ErrorDialogWatcher errors;
    openTable(m_tbv, QStringLiteral("t_big"));
    ASSERT_TRUE(m_tbv->Recordset()->State() & ado::adStateFetching) << "the fetch ended before the test";
    // The server ends the control's session while the keys still arrive.
    auto other = connectEngine(GetParam(), m_dir->path());
    other->Execute(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                  "WHERE datname = current_database() AND pid <> pg_backend_pid()"));
    other->Close();
    waitForFetch(m_tbv);
    processEvents();
    EXPECT_LT(CLng(m_tbv->RecordCount()), 300000);
    ASSERT_EQ(errors.count(), 1);
    EXPECT_FALSE(errors.descriptions.first().isEmpty());
    // At the last records the count says that more were not read.
    ::vsc *scroller = m_tbv->RecordScroller();
    scroller->blockSignals(true);
    scroller->setValue(scroller->Max());
    scroller->blockSignals(false);
    emit scroller->Scroll();
    processEvents();
    const frmVscPos *box = m_tbv->findChild<frmVscPos *>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->txtVscPos->text(),
              QStringLiteral("%1 - %2 (incomplete)").arg(scroller->Max()).arg(CLng(m_tbv->RecordCount())));
}

TEST_P(TbvEngineTest, TheGridReachesTheEndWhileAndAfterTheKeysArrive)
{
    m_tbv->setConnection(m_cnn);
    m_tbv->setSqlFrom(QStringLiteral("t_many"));
    m_tbv->setSqlOrderBy(QStringLiteral("id"));
    m_tbv->Refresh();
    FlexGrid *grid = m_tbv->GridControl();
    const int label = m_tbv->Columns()->Item(Variant("label"))->Index();
    EXPECT_EQ(grid->TextMatrix(1, label), "row 1");
    // The end of what is known so far: the grid is full, and the count only grows.
    const int32_t before = CLng(m_tbv->RecordCount());
    m_tbv->RecordScroller()->setValue(m_tbv->RecordScroller()->Max());
    EXPECT_GE(CLng(m_tbv->RecordCount()), before);
    EXPECT_FALSE(grid->TextMatrix(1, label).isEmpty());
    waitForFetch(m_tbv);
    m_tbv->RecordScroller()->setValue(m_tbv->RecordScroller()->Max());
    QStringList shown;
    for (int r = 1; r < grid->Rows(); ++r)
        shown << grid->TextMatrix(r, label);
    EXPECT_TRUE(shown.contains("row 2000")) << shown.join(u',').toStdString();
    EXPECT_EQ(m_tbv->RecordCount(), Variant(int32_t(2000)));
    EXPECT_EQ(current(m_tbv, "label"), Variant("row 1")) << "scrolling moved the grid, not the record";
}

INSTANTIATE_TEST_SUITE_P(Engines, TbvEngineTest, ::testing::ValuesIn(engines()),
                         [](const auto &info) { return std::string(info.param.name); });

namespace {

class TbvFileTest : public TableHarness
{
protected:
    void open(const QString &connectionString)
    {
        m_cnn = std::make_shared<ado::Connection>();
        m_cnn->Open(connectionString);
        m_form = newForm();
        m_tbv = addTable(m_form);
        m_tbv->setDisplayAll(true);
    }
};

} // namespace

TEST_F(TbvFileTest, AnAccessFileOpensReadOnlyWithBracketedNames)
{
    const QString copy = m_dir->filePath(QStringLiteral("nwind.mdb"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(SONDREL_TESTDATA_DIR "/nwind.mdb"), copy));
    open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1").arg(copy));
    openTable(m_tbv, marked("Order Details"));
    waitForFetch(m_tbv);
    EXPECT_EQ(m_tbv->SqlFrom(), QStringLiteral("[Order Details]"));
    EXPECT_GT(CLng(m_tbv->RecordCount()), 100);
    EXPECT_EQ(columnNames(m_tbv), QStringList({"OrderID", "ProductID", "UnitPrice", "Quantity", "Discount"}));
    EXPECT_TRUE(m_tbv->ReadOnly());
    EXPECT_TRUE(m_tbv->Columns()->Item(Variant("Quantity"))->ReadOnly());
    EXPECT_FALSE(m_tbv->ToolbarControl()->button("New")->Enabled());
    EXPECT_FALSE(m_tbv->ToolbarControl()->button("Delete")->Enabled());
}

TEST_F(TbvFileTest, ATextFolderOpensReadOnlyWithBracketedNames)
{
    QFile csv(m_dir->filePath(QStringLiteral("sales.csv")));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("id,item,amount\n1,tea,3.5\n2,coffee,4\n3,water,1\n");
    csv.close();
    open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;Extended Properties=\"Text;HDR=Yes;"
                        "FMT=Delimited\"")
             .arg(m_dir->path()));
    openTable(m_tbv, marked("sales#csv"));
    waitForFetch(m_tbv);
    EXPECT_EQ(m_tbv->SqlFrom(), QStringLiteral("[sales#csv]"));
    EXPECT_EQ(m_tbv->RecordCount(), Variant(int32_t(3)));
    EXPECT_EQ(columnNames(m_tbv), QStringList({"id", "item", "amount"}));
    EXPECT_TRUE(m_tbv->ReadOnly());
    m_tbv->Sync(Variant("coffee"), QStringLiteral("item"));
    EXPECT_EQ(CLng(current(m_tbv, "id")), 2);
}
