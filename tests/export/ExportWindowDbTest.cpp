// The export window between real engines, the way a user reaches it: a table window on one connection,
// Table > Export, the destination selected on another connection (a table to append to, or a catalog
// where the table designer creates a new one), committed and read back whole from a connection of the
// destination's own; a destination gone before the start is shown, not swallowed.

#include "ComError.h"
#include "Connection.h"
#include "Conversions.h"
#include "Field.h"
#include "MainWindowFixture.h"
#include "Presenter.h"
#include "Recordset.h"
#include "Screen.h"
#include "StatusBar.h"
#include "TestEngines.h"
#include "frmExport.h"
#include "frmStruct.h"
#include "grd.h"
#include "tbv.h"
#include "txt.h"

#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <map>

using namespace Global;

namespace {

enum Engine { SQLite, PostgreSQL, MariaDB };

struct Pair
{
    Engine from, to;
};

void PrintTo(const Pair &p, std::ostream *os)
{
    const char *names[] = {"SQLite", "PostgreSQL", "MariaDB"};
    *os << names[p.from] << " to " << names[p.to];
}

class ExportWindowDb : public MainWindowFixture, public ::testing::WithParamInterface<Pair>
{
protected:
    void TearDown() override
    {
        if (frmExport *x = frmExport::existing()) {
            x->optStop->setChecked(true);
            x->Unload();
        }
        MainWindowFixture::TearDown();
    }

    QString connectionString(Engine e)
    {
        switch (e) {
        case SQLite:
            return QStringLiteral("Provider=SQLite;Data Source=") +
                   database(QStringLiteral("side.sqlite"), {});
        case PostgreSQL:
            return postgresConnectionString();
        case MariaDB:
            return mariadbConnectionString();
        }
        return {};
    }
    // Runs statements on a connection of the test's own.
    void run(const QString &cs, const QStringList &statements)
    {
        auto c = std::make_shared<ado::Connection>();
        c->Open(cs);
        for (const QString &s : statements)
            c->Execute(s);
        c->Close();
    }
    // The text goes in as a parameter: engines read backslashes in literals differently.
    void runWithText(const QString &cs, const QString &insert, const QString &text)
    {
        auto c = std::make_shared<ado::Connection>();
        c->Open(cs);
        c->run(insert, {Variant(text)});
        c->Close();
    }
    QStringList rows(const QString &cs, const QString &sql)
    {
        auto c = std::make_shared<ado::Connection>();
        c->Open(cs);
        QStringList out;
        auto rs = c->Execute(sql);
        for (; !rs->EOF_(); rs->MoveNext()) {
            QStringList cells;
            for (int i = 0; i < rs->Fields().Count(); ++i) {
                const Variant v = rs->Fields().Item(i)->Value();
                cells << (v.isNull() ? QStringLiteral("Null") : CStr(v));
            }
            out << cells.join(u'|');
        }
        rs->Close();
        c->Close();
        return out;
    }
    // A SQLite table of `count` records (id, name 'r' and the id), its connection string.
    QString numberedSource(const QString &table, int count)
    {
        const QString from = connectionString(SQLite);
        run(from,
            {QStringLiteral("DROP TABLE IF EXISTS %1").arg(table),
             QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, name VARCHAR(20))").arg(table),
             QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
                            "INSERT INTO %1 SELECT i, 'r' || i FROM n")
                 .arg(table)
                 .arg(count)});
        return from;
    }
    TreeNode *openInMain(const QString &cs)
    {
        ScopedScriptedPresenter script;
        script->answerText(cs);
        m_main->mnuFNOleDbConnection_Click();
        TreeNode *last = nullptr;
        for (TreeNode *n = tv()->node(RootKey)->Child(); n; n = n->Next())
            last = n;
        return last;
    }
    // A server connection lists every database of the server: the case's own is the one to search.
    TreeNode *ownCatalog(TreeNode *connection)
    {
        const QString own = Connections().at(Global::connectionNumber(connection->Key()))->DefaultDatabase();
        connection->setExpanded(true);
        for (TreeNode *c = connection->Child(); c; c = c->Next())
            if (c->Text() == own) {
                c->setExpanded(true);
                return c;
            }
        return connection;
    }
    // As a click in the connections window chooses it.
    void select(TreeNode *node)
    {
        tv()->setSelectedItem(node);
        emit tv()->NodeClick(node);
    }
    // The table's window opened from the tree, then Table > Export with it active; nullptr on the way.
    frmExport *exportFrom(TreeNode *connection, const QString &table)
    {
        TreeNode *src = findObject(tv(), table, ownCatalog(connection));
        if (!src)
            return nullptr;
        select(src);
        m_main->menu(QStringLiteral("mnuTOpen"))->action()->trigger();
        if (frmTab::windows().size() != 1u)
            return nullptr;
        frmTab::windows().front()->SetFocus();
        m_main->menu(QStringLiteral("mnuTExport"))->action()->trigger();
        return frmExport::existing();
    }
    // The program with both connections, the export of the source table with a catalog of the other
    // connection picked and the new table's name given; nullptr on the way.
    frmExport *exportToNewTable(const QString &from, const QString &to, const QString &table,
                                const QString &name)
    {
        start(QString());
        TreeNode *source = openInMain(from);
        TreeNode *destination = openInMain(to);
        if (!source || !destination || source == destination)
            return nullptr;
        frmExport *x = exportFrom(source, table);
        if (!x)
            return nullptr;
        select(ownCatalog(destination));
        EXPECT_FALSE(x->txtTbl->Locked());
        x->txtTbl->letValue(Variant(name));
        return x;
    }
};

TEST_P(ExportWindowDb, ATableArrivesWholeOnAnotherConnection)
{
    const QString from = connectionString(GetParam().from);
    const QString to = connectionString(GetParam().to);
    const QString text = QStringLiteral("it's \\ naïve Ωμέγα \"quoted\"");
    run(from, {QStringLiteral("DROP TABLE IF EXISTS xsrc"),
               QStringLiteral("CREATE TABLE xsrc (id INTEGER PRIMARY KEY, name VARCHAR(100), amount "
                              "DECIMAL(12,2))"),
               QStringLiteral("INSERT INTO xsrc VALUES (2, '', -0.01)"),
               QStringLiteral("INSERT INTO xsrc VALUES (3, NULL, NULL)")});
    runWithText(from, QStringLiteral("INSERT INTO xsrc (id, name, amount) VALUES (1, ?, 12.34)"), text);
    run(to, {QStringLiteral("DROP TABLE IF EXISTS xdst"),
             QStringLiteral("CREATE TABLE xdst (id INTEGER PRIMARY KEY, name VARCHAR(100), amount "
                            "DECIMAL(12,2))")});
    start(QString());
    TreeNode *source = openInMain(from);
    TreeNode *destination = openInMain(to);
    ASSERT_TRUE(source && destination && source != destination);

    frmExport *x = exportFrom(source, QStringLiteral("xsrc"));
    ASSERT_NE(x, nullptr);

    TreeNode *dst = findObject(tv(), QStringLiteral("xdst"), ownCatalog(destination));
    ASSERT_NE(dst, nullptr);
    select(dst);
    ScopedScriptedPresenter script;
    x->optStart->click();
    ASSERT_EQ(x->state(), frmExport::DefiningDestination);
    frmStruct::sharedInstance()->cmdCreateTable()->click(); // the designer's map: by name
    ASSERT_EQ(x->state(), frmExport::Transferred) << qPrintable(script->lastMessage().prompt);
    // Nothing is visible from outside before the commit.
    EXPECT_EQ(rows(to, QStringLiteral("SELECT COUNT(*) FROM xdst")), QStringList{"0"});
    script->answer(vbNo);
    x->optStart->click();
    EXPECT_EQ(x->sbr1->SimpleText(), QStringLiteral("Export completed. Ready to start new export."));
    EXPECT_EQ(rows(to, QStringLiteral("SELECT id, name, amount FROM xdst ORDER BY id")),
              (QStringList{QStringLiteral("1|%1|12.34").arg(text), "2||-0.01", "3|Null|Null"}));

    // The destination dropped behind the program's back: the error is shown and the user can leave.
    run(to, {QStringLiteral("DROP TABLE xdst")});
    select(dst);
    x->optStart->click();
    if (x->state() == frmExport::DefiningDestination)
        frmStruct::sharedInstance()->cmdCreateTable()->click();
    EXPECT_EQ(script->lastMessage().style & vbCritical, vbCritical);
    if (x->state() == frmExport::PausedOnError) {
        // The catalog still described the table: the first insert is refused.
        script->answer(vbNo);
        x->optStop->click();
    } else {
        EXPECT_EQ(script->lastMessage().title, QStringLiteral("StartExport"));
    }
    EXPECT_EQ(x->state(), frmExport::Ready);
    EXPECT_TRUE(x->optStop->isChecked());
    EXPECT_TRUE(x->Unload(vbFormControlMenu));
}

// The headline road: a catalog of the other connection as destination, the designer opened with the
// source's columns, one renamed, the new table created there and every value arriving whole.
TEST_P(ExportWindowDb, ANewTableIsDesignedOnTheOtherConnectionAndFilled)
{
    const QString from = connectionString(GetParam().from);
    const QString to = connectionString(GetParam().to);
    const QString text = QStringLiteral("it's \\ na\u00efve \u03a9\u03bc\u03ad\u03b3\u03b1 \"q\"");
    run(from, {QStringLiteral("DROP TABLE IF EXISTS nsrc"),
               QStringLiteral("CREATE TABLE nsrc (id INTEGER PRIMARY KEY, big BIGINT, name VARCHAR(100), "
                              "amount DECIMAL(12,2), ratio DOUBLE PRECISION)"),
               QStringLiteral("INSERT INTO nsrc VALUES (2, -9223372036854775807, '', -0.01, 0.5)"),
               QStringLiteral("INSERT INTO nsrc VALUES (3, NULL, NULL, NULL, NULL)")});
    runWithText(from,
                QStringLiteral("INSERT INTO nsrc VALUES (1, 4611686018427387907, ?, 12345678.91, -1.25e-7)"),
                text);
    run(to, {QStringLiteral("DROP TABLE IF EXISTS nnew")});
    frmExport *x = exportToNewTable(from, to, QStringLiteral("nsrc"), QStringLiteral("nnew"));
    ASSERT_NE(x, nullptr);
    ScopedScriptedPresenter script;
    x->optStart->click();
    ASSERT_EQ(x->state(), frmExport::DefiningDestination) << qPrintable(script->lastMessage().prompt);
    frmStruct *d = frmStruct::sharedInstance();
    ASSERT_TRUE(d->isVisible());
    grd *g = d->grd1();
    ASSERT_EQ(g->Rows(), 5);
    EXPECT_EQ(g->Text(3, 1), QStringLiteral("name"));
    g->letValue(3, 1, QStringLiteral("label"));
    EXPECT_EQ(g->Text(4, 3), QStringLiteral("12"));
    EXPECT_EQ(g->Text(4, 4), QStringLiteral("2"));
    // MariaDB lists its BIGINT and DECIMAL among the types that can number themselves; they still serve
    // another system's big integer and exact number, with nothing for the user to pick.
    d->cmdCreateTable()->click();
    ASSERT_EQ(x->state(), frmExport::Transferred)
        << qPrintable(script->lastMessage().prompt) << qPrintable(x->sbr1->SimpleText());
    script->answer(vbNo);
    x->optStart->click();
    EXPECT_EQ(x->sbr1->SimpleText(), QStringLiteral("Export completed. Ready to start new export."));
    EXPECT_EQ(rows(to, QStringLiteral("SELECT id, big, label, amount, ratio FROM nnew ORDER BY id")),
              (QStringList{QStringLiteral("1|4611686018427387907|%1|12345678.91|-1.25E-07").arg(text),
                           "2|-9223372036854775807||-0.01|0.5", "3|Null|Null|Null|Null"}));
}

// A new table made for an export that then cannot start (the designer's map left with no source field)
// goes again: the failure is shown and the destination keeps no table.
TEST_P(ExportWindowDb, ANewTableGoesAgainWhenTheExportCannotStart)
{
    const QString from = connectionString(GetParam().from);
    const QString to = connectionString(GetParam().to);
    run(from, {QStringLiteral("DROP TABLE IF EXISTS msrc"),
               QStringLiteral("CREATE TABLE msrc (id INTEGER PRIMARY KEY, name VARCHAR(20))"),
               QStringLiteral("INSERT INTO msrc VALUES (1, 'one')")});
    run(to, {QStringLiteral("DROP TABLE IF EXISTS mnew")});
    frmExport *x = exportToNewTable(from, to, QStringLiteral("msrc"), QStringLiteral("mnew"));
    ASSERT_NE(x, nullptr);
    ScopedScriptedPresenter script;
    x->optStart->click();
    ASSERT_EQ(x->state(), frmExport::DefiningDestination) << qPrintable(script->lastMessage().prompt);
    frmStruct *d = frmStruct::sharedInstance();
    for (int row = 1; row <= d->grd1()->Rows(); ++row)
        d->grd1()->letValue(row, 9, Variant());
    script->answer(vbOK);
    d->cmdCreateTable()->click();
    EXPECT_EQ(x->state(), frmExport::Ready);
    EXPECT_TRUE(x->optStop->isChecked());
    const auto shown =
        std::find_if(script->asked().begin(), script->asked().end(),
                     [](const ScriptedPresenter::Asked &m) { return m.title == "StartExport"; });
    ASSERT_NE(shown, script->asked().end());
    EXPECT_TRUE(shown->prompt.contains(QLatin1String("No source field"))) << qPrintable(shown->prompt);
    const QString made =
        GetParam().to == SQLite
            ? QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'mnew'")
            : QStringLiteral("SELECT COUNT(*) FROM information_schema.tables WHERE table_name = 'mnew'%1")
                  .arg(GetParam().to == MariaDB ? QStringLiteral(" AND table_schema = database()")
                                                : QString());
    EXPECT_EQ(rows(to, made), QStringList{"0"});
    EXPECT_EQ(script->unanswered(), 0);
}

// The schema node of that name below a catalog, expanded as the search goes.
TreeNode *schemaNode(TreeNode *catalog, const QString &name)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 10000) {
        catalog->setExpanded(true);
        for (TreeNode *c = catalog->Child(); c; c = c->Next())
            if (levelOf(c) == LevelSchema && c->Text() == name)
                return c;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return nullptr;
}

using ExportWindowDbSchema = ExportWindowDb;

// A new table goes to the schema shown when Start was pressed, and the records go into that table:
// neither the connection's default schema nor a schema selected in the tree while the designer is open.
TEST_F(ExportWindowDbSchema, ANewTableAndItsRecordsLandInTheSchemaShownAtStart)
{
    const QString from = connectionString(SQLite);
    const QString to = connectionString(PostgreSQL);
    run(from, {QStringLiteral("DROP TABLE IF EXISTS ssrc"),
               QStringLiteral("CREATE TABLE ssrc (id INTEGER PRIMARY KEY, name VARCHAR(50))"),
               QStringLiteral("INSERT INTO ssrc VALUES (1, 'one'), (2, 'two')")});
    run(to, {QStringLiteral("DROP SCHEMA IF EXISTS exp_side CASCADE"),
             QStringLiteral("DROP SCHEMA IF EXISTS exp_other CASCADE"),
             QStringLiteral("DROP TABLE IF EXISTS public.snew"), QStringLiteral("CREATE SCHEMA exp_side"),
             QStringLiteral("CREATE SCHEMA exp_other")});
    start(QString());
    TreeNode *source = openInMain(from);
    TreeNode *destination = openInMain(to);
    ASSERT_TRUE(source && destination && source != destination);
    frmExport *x = exportFrom(source, QStringLiteral("ssrc"));
    ASSERT_NE(x, nullptr);
    TreeNode *catalog = ownCatalog(destination);
    TreeNode *other = schemaNode(catalog, QStringLiteral("exp_other"));
    TreeNode *side = schemaNode(catalog, QStringLiteral("exp_side"));
    ASSERT_TRUE(other && side);

    // Start with one schema selected, then the user selects another in the tree before OK.
    select(other);
    EXPECT_EQ(x->txtSchema->Value(), Variant(QStringLiteral("exp_other")));
    x->txtTbl->letValue(Variant(QStringLiteral("snew")));
    ScopedScriptedPresenter script;
    x->optStart->click();
    ASSERT_EQ(x->state(), frmExport::DefiningDestination) << qPrintable(script->lastMessage().prompt);
    select(side);
    frmStruct::sharedInstance()->cmdCreateTable()->click();
    ASSERT_EQ(x->state(), frmExport::Transferred)
        << qPrintable(script->lastMessage().prompt) << qPrintable(x->sbr1->SimpleText());
    EXPECT_EQ(x->txtSchema->Value(), Variant(QStringLiteral("exp_other")));
    script->answer(vbNo);
    x->optStart->click();
    EXPECT_EQ(rows(to, QStringLiteral("SELECT table_schema FROM information_schema.tables "
                                      "WHERE table_name = 'snew' ORDER BY 1")),
              QStringList{QStringLiteral("exp_other")});
    EXPECT_EQ(rows(to, QStringLiteral("SELECT id, name FROM exp_other.snew ORDER BY id")),
              (QStringList{QStringLiteral("1|one"), QStringLiteral("2|two")}));
    run(to,
        {QStringLiteral("DROP SCHEMA exp_side CASCADE"), QStringLiteral("DROP SCHEMA exp_other CASCADE")});
}

using ExportWindowDbLost = ExportWindowDb;

// The destination's server connection is killed while the export runs: that is one error, shown once,
// not a refusal of every record after it; the export waits paused, Resume tries again (and is told once
// more while the connection is still gone), and Stop leaves nothing in the destination.
TEST_F(ExportWindowDbLost, ALostDestinationIsOneErrorAndTheExportWaits)
{
    start(QString());
    TreeNode *source = openInMain(numberedSource(QStringLiteral("lsrc"), 3000));
    for (const Engine engine : {PostgreSQL, MariaDB}) {
        SCOPED_TRACE(engine == PostgreSQL ? "PostgreSQL" : "MariaDB");
        const QString to = connectionString(engine);
        run(to, {QStringLiteral("DROP TABLE IF EXISTS ldst"),
                 QStringLiteral("CREATE TABLE ldst (id INTEGER PRIMARY KEY, name VARCHAR(20))")});
        TreeNode *destination = openInMain(to);
        ASSERT_TRUE(source && destination && source != destination);
        frmExport *x =
            frmExport::existing() ? frmExport::existing() : exportFrom(source, QStringLiteral("lsrc"));
        ASSERT_NE(x, nullptr);
        TreeNode *dst = findObject(tv(), QStringLiteral("ldst"), ownCatalog(destination));
        ASSERT_NE(dst, nullptr);
        select(dst);
        auto cnn = Connections().at(Global::connectionNumber(destination->Key()));
        const QString session =
            CStr(cnn->Execute(engine == PostgreSQL ? QStringLiteral("SELECT pg_backend_pid()")
                                                   : QStringLiteral("SELECT CONNECTION_ID()"))
                     ->Fields()
                     .Item(0)
                     ->Value());
        bool killed = false;
        auto link = QObject::connect(x->pbr1, &QProgressBar::valueChanged, x, [&](int value) {
            if (killed || value == 0)
                return;
            killed = true;
            run(to, {engine == PostgreSQL ? QStringLiteral("SELECT pg_terminate_backend(%1)").arg(session)
                                          : QStringLiteral("KILL %1").arg(session)});
        });
        ScopedScriptedPresenter script;
        x->optStart->click();
        ASSERT_EQ(x->state(), frmExport::DefiningDestination);
        frmStruct::sharedInstance()->cmdCreateTable()->click();
        QObject::disconnect(link);
        ASSERT_TRUE(killed);
        auto critical = [&] {
            int n = 0;
            for (const auto &a : script->asked())
                n += a.kind == ScriptedPresenter::Asked::Message && (a.style & vbCritical) == vbCritical;
            return n;
        };
        EXPECT_EQ(critical(), 1) << qPrintable(script->lastMessage().prompt);
        EXPECT_EQ(x->state(), frmExport::Paused) << qPrintable(script->lastMessage().prompt);
        EXPECT_EQ(x->badRecords(), 0);
        EXPECT_FALSE(x->txtErrorAction->isVisible());

        // Resume: the connection is still gone, which is said once more, and the export waits again.
        x->optStart->click();
        EXPECT_EQ(critical(), 2);
        EXPECT_EQ(x->state(), frmExport::Paused);

        script->answer(vbNo);
        x->optStop->click();
        EXPECT_EQ(x->state(), frmExport::Ready);
        EXPECT_EQ(x->sbr1->SimpleText(), QStringLiteral("Export cancelled. Ready to start new export."));
        EXPECT_EQ(rows(to, QStringLiteral("SELECT COUNT(*) FROM ldst")), QStringList{"0"});
    }
}

using ExportWindowDbBusy = ExportWindowDb;

// A destination that takes long over every record: while the records go the window answers (a timer
// keeps firing), a click anywhere but on Pause and Stop is refused, Stop stops what the server is busy
// with and rolls back, and a close asked meanwhile waits for that and then closes the window.
TEST_F(ExportWindowDbBusy, ASlowDestinationLeavesTheWindowAnsweringAndStopStopsIt)
{
    start(QString());
    TreeNode *source = openInMain(numberedSource(QStringLiteral("wsrc"), 3000));
    struct Case
    {
        Engine engine;
        QStringList slow; // a trigger that waits a little for every record
    } cases[] = {
        {PostgreSQL,
         {QStringLiteral("CREATE OR REPLACE FUNCTION wslow() RETURNS trigger LANGUAGE plpgsql AS "
                         "$$ BEGIN PERFORM pg_sleep(0.005); RETURN NEW; END $$"),
          QStringLiteral(
              "CREATE TRIGGER wslow BEFORE INSERT ON wdst FOR EACH ROW EXECUTE FUNCTION wslow()")}},
        {MariaDB,
         {QStringLiteral("CREATE TRIGGER wslow BEFORE INSERT ON wdst FOR EACH ROW SET @w = SLEEP(0.005)")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.engine == PostgreSQL ? "PostgreSQL" : "MariaDB");
        const QString to = connectionString(c.engine);
        QStringList setup{QStringLiteral("DROP TABLE IF EXISTS wdst"),
                          QStringLiteral("CREATE TABLE wdst (id INTEGER PRIMARY KEY, name VARCHAR(20))")};
        run(to, setup + c.slow);
        TreeNode *destination = openInMain(to);
        ASSERT_TRUE(source && destination && source != destination);
        frmExport *x =
            frmExport::existing() ? frmExport::existing() : exportFrom(source, QStringLiteral("wsrc"));
        ASSERT_NE(x, nullptr);
        // The windows at the sizes they open with (the sizing of a child window is the forms' own matter),
        // so that a click lands where the user sees the button.
        m_main->resize(1600, 1000);
        x->subWindow()->resize(twipsToPixelsX(6105), twipsToPixelsY(4900));
        const std::size_t windows = frmTab::windows().size();
        TreeNode *dst = findObject(tv(), QStringLiteral("wdst"), ownCatalog(destination));
        ASSERT_NE(dst, nullptr);
        select(dst);
        ScopedScriptedPresenter script;
        QPointer<frmExport> watched(x);
        int ticks = 0;
        bool stopped = false;
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (!watched || watched->state() != frmExport::Running)
                return;
            ++ticks;
            // The user sees the export window on top where the clicks land.
            if (watched->subWindow())
                watched->subWindow()->raise();
            if (ticks == 10) {
                // Another start, and a click that would open the destination: both refused.
                QTest::mouseClick(watched->optStart, Qt::LeftButton);
                QTest::mouseClick(watched->cmdOpenDest, Qt::LeftButton);
            } else if (ticks == 20 && !stopped) {
                stopped = true;
                QTest::mouseClick(watched->optStop, Qt::LeftButton);
                watched->Unload(vbFormControlMenu);
            }
        });
        timer.start();
        x->optStart->click();
        ASSERT_EQ(x->state(), frmExport::DefiningDestination);
        frmStruct::sharedInstance()->cmdCreateTable()->click();
        timer.stop();
        EXPECT_TRUE(stopped) << "the timer fired " << ticks << " times while the records went";
        EXPECT_EQ(frmTab::windows().size(), windows) << "a click during the export was taken";
        EXPECT_TRUE(watched.isNull() || watched->isUnloading()) << "the close asked for waited and closed";
        EXPECT_EQ(frmExport::ExportState(), 0);
        for (const auto &asked : script->asked())
            EXPECT_NE(asked.style & vbCritical, vbCritical) << qPrintable(asked.prompt);
        EXPECT_EQ(rows(to, QStringLiteral("SELECT COUNT(*) FROM wdst")), QStringList{"0"});
        QCoreApplication::processEvents();
    }
}

using ExportWindowDbBoolean = ExportWindowDb;

// A boolean column between engines that keep booleans differently (MariaDB's BOOLEAN is a small integer,
// PostgreSQL's a type of its own): the designer proposes a type that holds every value of the source's
// column, and the values arrive as they were; appended to a PostgreSQL boolean, MariaDB's 1 and 0 arrive as
// true and false, and a 2 is refused with the reason, named by its fields.
TEST_F(ExportWindowDbBoolean, ABooleanColumnIsProposedAndItsValuesArriveExactly)
{
    start(QString());
    struct Case
    {
        Engine from, to;
        bool append;          // into a PostgreSQL boolean rather than a new table
        const char *values;   // the source's flags, ids from 1
        const char *proposed; // the Type the designer shows for the column (new tables)
        QStringList arrived;  // the destination's rows (id|flag), as its engine reads them
        int refusedAt;        // the record refused, 0 for none
    } cases[] = {
        {MariaDB,
         PostgreSQL,
         false,
         "(1, 1), (2, 0), (3, 2), (4, NULL)",
         "smallint",
         {"1|1", "2|0", "3|2", "4|Null"},
         0},
        {MariaDB,
         SQLite,
         false,
         "(1, 1), (2, 0), (3, 2), (4, NULL)",
         "SMALLINT",
         {"1|1", "2|0", "3|2", "4|Null"},
         0},
        {PostgreSQL,
         MariaDB,
         false,
         "(1, TRUE), (2, FALSE), (3, NULL)",
         "Boolean",
         {"1|1", "2|0", "3|Null"},
         0},
        {SQLite,
         PostgreSQL,
         false,
         "(1, 1), (2, 0), (3, NULL)",
         "boolean",
         {"1|True", "2|False", "3|Null"},
         0},
        {MariaDB,
         PostgreSQL,
         true,
         "(1, 1), (2, 0), (3, 2), (4, NULL)",
         nullptr,
         {"1|True", "2|False", "4|Null"},
         3},
    };
    const char *names[] = {"SQLite", "PostgreSQL", "MariaDB"};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(names[c.from]) + " to " + names[c.to] + (c.append ? ", appended" : ""));
        const QString from = connectionString(c.from);
        const QString to = connectionString(c.to);
        run(from, {QStringLiteral("DROP TABLE IF EXISTS bsrc"),
                   QStringLiteral("CREATE TABLE bsrc (id INTEGER PRIMARY KEY, flag BOOLEAN)"),
                   QStringLiteral("INSERT INTO bsrc VALUES ") + QLatin1String(c.values)});
        QStringList destination{QStringLiteral("DROP TABLE IF EXISTS bdst")};
        if (c.append)
            destination << QStringLiteral("CREATE TABLE bdst (id INTEGER PRIMARY KEY, flag BOOLEAN)");
        run(to, destination);
        TreeNode *source = openInMain(from);
        TreeNode *target = openInMain(to);
        ASSERT_TRUE(source && target && source != target);
        frmExport *x = exportFrom(source, QStringLiteral("bsrc"));
        ASSERT_NE(x, nullptr);
        if (c.append) {
            select(findObject(tv(), QStringLiteral("bdst"), ownCatalog(target)));
        } else {
            select(ownCatalog(target));
            x->txtTbl->letValue(Variant(QStringLiteral("bdst")));
        }
        ScopedScriptedPresenter script;
        x->optStart->click();
        ASSERT_EQ(x->state(), frmExport::DefiningDestination) << qPrintable(script->lastMessage().prompt);
        frmStruct *d = frmStruct::sharedInstance();
        if (c.proposed) {
            EXPECT_EQ(d->grd1()->Text(2, 2), QLatin1String(c.proposed));
        }
        d->cmdCreateTable()->click();
        if (c.refusedAt) {
            ASSERT_EQ(x->state(), frmExport::PausedOnError) << qPrintable(script->lastMessage().prompt);
            EXPECT_EQ(CLng(frmTab::windows().front()->tbv1()->Recordset()->Fields().Item(0)->Value()),
                      c.refusedAt);
            EXPECT_EQ(script->lastMessage().title, QStringLiteral("Error exporting 'flag' to 'flag'"));
            EXPECT_TRUE(script->lastMessage().prompt.contains(QLatin1String("2 is neither")))
                << qPrintable(script->lastMessage().prompt);
            x->txtErrorAction->letValue(Variant(int16_t(1)));
            x->optStart->click();
        }
        ASSERT_EQ(x->state(), frmExport::Transferred)
            << qPrintable(script->lastMessage().prompt) << qPrintable(x->sbr1->SimpleText());
        script->answer(vbYes);
        x->optStart->click();
        EXPECT_EQ(rows(to, QStringLiteral("SELECT id, flag FROM bdst ORDER BY id")), c.arrived);
        // The next case opens its own source window.
        for (frmTab *w : frmTab::windows())
            w->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

using ExportWindowDbKinds = ExportWindowDb;

// Every column a source engine gives proposes, for a new table on each other engine, a type of the
// destination's own list, by the name the designer offers there: never the ADO code name of the source's
// type (MariaDB's TINYINT has no type of its code on PostgreSQL or SQLite).
TEST_F(ExportWindowDbKinds, EveryProposedTypeIsOneTheDestinationOffers)
{
    start(QString());
    const struct
    {
        Engine engine;
        QStringList kinds;
    } sources[] = {
        {SQLite,
         {"SMALLINT", "INTEGER", "BIGINT", "TINYINT", "BOOLEAN", "REAL", "SINGLE", "MONEY", "NUMERIC(12,3)",
          "DATE", "TIME", "DATETIME", "GUID", "CHAR(5)", "VARCHAR(30)", "TEXT", "BLOB", "VARBINARY(10)"}},
        {PostgreSQL, {"smallint",         "integer",     "bigint",        "boolean", "real",
                      "double precision", "money",       "numeric(12,3)", "date",    "time",
                      "timestamp",        "timestamptz", "interval",      "uuid",    "char(5)",
                      "varchar(30)",      "text",        "bytea",         "jsonb",   "oid"}},
        {MariaDB,
         {"TINYINT",
          "TINYINT UNSIGNED",
          "SMALLINT",
          "SMALLINT UNSIGNED",
          "MEDIUMINT",
          "INT",
          "INT UNSIGNED",
          "BIGINT",
          "BIGINT UNSIGNED",
          "BOOLEAN",
          "FLOAT",
          "DOUBLE",
          "DECIMAL(12,3)",
          "DATE",
          "TIME",
          "DATETIME",
          "YEAR",
          "CHAR(5)",
          "VARCHAR(30)",
          "TEXT",
          "LONGTEXT",
          "BINARY(4)",
          "VARBINARY(10)",
          "BLOB",
          "BIT(1)",
          "BIT(5)",
          "ENUM('a','b')",
          "JSON"}},
    };
    const char *names[] = {"SQLite", "PostgreSQL", "MariaDB"};
    std::map<Engine, TreeNode *> connections;
    for (const auto &s : sources) {
        QStringList columns{QStringLiteral("id INTEGER PRIMARY KEY")};
        for (int i = 0; i < s.kinds.size(); ++i)
            columns << QStringLiteral("k%1 %2").arg(i).arg(s.kinds[i]);
        run(connectionString(s.engine),
            {QStringLiteral("DROP TABLE IF EXISTS ksrc"),
             QStringLiteral("CREATE TABLE ksrc (%1)").arg(columns.join(QStringLiteral(", ")))});
        connections[s.engine] = openInMain(connectionString(s.engine));
        ASSERT_TRUE(connections[s.engine]);
    }
    for (const auto &s : sources)
        for (const Engine to : {SQLite, PostgreSQL, MariaDB}) {
            if (to == s.engine)
                continue;
            SCOPED_TRACE(std::string(names[s.engine]) + " to " + names[to]);
            frmExport *x = exportFrom(connections[s.engine], QStringLiteral("ksrc"));
            ASSERT_NE(x, nullptr);
            select(ownCatalog(connections[to]));
            x->txtTbl->letValue(Variant(QStringLiteral("kdst")));
            ScopedScriptedPresenter script;
            x->optStart->click();
            ASSERT_EQ(x->state(), frmExport::DefiningDestination) << qPrintable(script->lastMessage().prompt);
            frmStruct *d = frmStruct::sharedInstance();
            QStringList offered;
            for (const auto &[label, code] : d->types().offered)
                offered << label;
            ASSERT_EQ(d->grd1()->Rows(), s.kinds.size() + 1);
            for (int i = 0; i < s.kinds.size(); ++i) {
                const QString proposed = d->grd1()->Text(i + 2, 2);
                EXPECT_TRUE(offered.contains(proposed))
                    << s.kinds[i].toStdString() << " is proposed as \"" << proposed.toStdString() << "\"";
            }
            // Closing the designer leaves the export ready, with nothing made.
            d->Unload();
            EXPECT_EQ(x->state(), frmExport::Ready);
            for (frmTab *w : frmTab::windows())
                w->Unload();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
}

std::string pairName(const ::testing::TestParamInfo<Pair> &info)
{
    const char *names[] = {"SQLite", "PostgreSQL", "MariaDB"};
    return std::string(names[info.param.from]) + "To" + names[info.param.to];
}

INSTANTIATE_TEST_SUITE_P(Pairs, ExportWindowDb,
                         ::testing::Values(Pair{SQLite, PostgreSQL}, Pair{PostgreSQL, MariaDB},
                                           Pair{MariaDB, SQLite}),
                         pairName);

} // namespace
