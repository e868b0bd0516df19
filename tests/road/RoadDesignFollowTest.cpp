// The table designer and the dialect as a person meets them. An export from MariaDB proposes its TINYINT
// columns by the destination's own name of the type it makes, and their values arrive as they were. In
// professional mode a function, trigger, sequence and procedure of PostgreSQL and MariaDB, and a trigger and
// view of a SQLite file, are opened where they give rows, designed (their source opened, changed and run
// back) and deleted from the Object menu, with a table window clicked between the steps. Read in the file,
// or through a connection of the test's own.

#include "RoadHarness.h"

#include "FlexGrid.h"
#include "Form.h"
#include "Global.h"
#include "MDIForm1.h"
#include "StatusBar.h"
#include "TestEngines.h"
#include "TreeNode.h"
#include "TreeView.h"
#include "frmExport.h"
#include "frmSqlCommand.h"
#include "frmStruct.h"
#include "frmTab.h"
#include "grd.h"

#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

class RoadDesignFollowTest : public RoadTest
{
protected:
    void TearDown() override
    {
        // Professional mode is the program's for its whole run: the person switches it off again, so that
        // the roads after this one start as the program does.
        if (m_program && m_program->mainWindow() && Global::IsProfessional())
            menu(QStringLiteral("View > Professional"));
        RoadTest::TearDown();
    }
    // View > Professional, which reads the catalogs anew: `below` (a server's database, null for a file)
    // is found again in the tree.
    void turnProfessional(TreeNode *&below)
    {
        const QString belowCaption = below ? below->Text() : QString();
        menu(QStringLiteral("View > Professional"));
        if (below) {
            below = treeItem(belowCaption);
            ASSERT_TRUE(below) << "the tree lost " << belowCaption.toStdString();
        }
    }
    static QString editorText(QWidget *editor)
    {
        auto *text = editor->findChild<QPlainTextEdit *>(QStringLiteral("txtSql"));
        return text ? text->toPlainText() : QString();
    }
    QString lastBox() const
    {
        return m_boxes->seen().isEmpty() ? QString()
                                         : m_boxes->seen().back().title + u'|' + m_boxes->seen().back().text;
    }
};

// ---- an export's proposal by the destination's own name ----

class RoadDesignFollowExportTest : public RoadDesignFollowTest, public RoadOnEngine
{
};

// MariaDB's TINYINT (its BOOLEAN too) has no type of its code on PostgreSQL or SQLite: the designer shows
// the type the destination makes of it, by the destination's name, and every value arrives.
TEST_P(RoadDesignFollowExportTest, ATinyIntIsProposedByTheDestinationsOwnName)
{
    const bool toPostgres = GetParam() == RoadEngine::PostgreSQL;
    const QString maria = mariadbConnectionString();
    runStatements(
        maria, {QStringLiteral("DROP TABLE IF EXISTS road_levels"),
                QStringLiteral("CREATE TABLE road_levels (id INT PRIMARY KEY, flag BOOLEAN, level TINYINT)"),
                QStringLiteral("INSERT INTO road_levels VALUES (1, 1, -128), (2, 0, 127), (3, NULL, "
                               "NULL)")});
    if (toPostgres)
        runStatements(postgresConnectionString(), {QStringLiteral("DROP TABLE IF EXISTS road_levels")});
    const QString file =
        sqliteFile(QStringLiteral("levels.sqlite"), {QStringLiteral("CREATE TABLE t (id INTEGER)")});
    start({file});
    TreeNode *fileConnection = treeItem(QStringLiteral("t"));
    ASSERT_TRUE(fileConnection);
    while (fileConnection->Parent() && fileConnection->Parent()->Parent())
        fileConnection = fileConnection->Parent();
    const QString fileCaption = fileConnection->Text();
    // The servers' databases bear one name, and each connection made reads the catalogs of the others
    // again: each database is looked for below its own connection's item, the newest one last.
    TreeNode *mariaDatabase = connectTo(RoadServer::MariaDB);
    ASSERT_TRUE(mariaDatabase);
    TreeNode *mariaConnection = mariaDatabase->Parent();
    TreeNode *pgConnection = nullptr;
    if (toPostgres) {
        ASSERT_TRUE(connectTo(RoadServer::PostgreSQL));
        for (TreeNode *c = mariaConnection->Parent()->Child(); c; c = c->Next())
            pgConnection = c;
        ASSERT_NE(pgConnection, mariaConnection);
    }
    TreeNode *source = treeItem(QStringLiteral("road_levels"), mariaConnection);
    ASSERT_TRUE(source);
    openTreeItem(source);
    ASSERT_TRUE(waitForChild(QStringLiteral("road_levels")));
    frmExport *x = openExportWindow();
    ASSERT_TRUE(x);
    ASSERT_TRUE(toPostgres ? treeItem(serverSetting("SONDREL_PG_DATABASE"), pgConnection)
                           : treeItem(fileCaption));
    typeExportTable(x, QStringLiteral("road_levels"));
    clickButton(x, QStringLiteral("> Start"));
    frmStruct *d = designerWindow(QStringLiteral("Export to new table road_levels"));
    ASSERT_TRUE(d) << activeCaption().toStdString();
    const QString made = toPostgres ? QStringLiteral("smallint") : QStringLiteral("SMALLINT");
    EXPECT_EQ(d->grd1()->Text(2, 2), made);
    EXPECT_EQ(d->grd1()->Text(3, 2), made);
    // The proposal is a name the Type cell takes: leaving it asks nothing.
    clickDesignCell(d, 3, 2);
    clickDesignCell(d, 3, 1);
    clickButton(d, QStringLiteral("OK"));
    commitOnceTransferred(x);
    runStatements(maria, {QStringLiteral("DROP TABLE IF EXISTS road_levels")});
    if (toPostgres) {
        const QString pg = postgresConnectionString();
        EXPECT_EQ(
            rowsOn(pg, QStringLiteral("SELECT column_name, data_type FROM information_schema.columns WHERE "
                                      "table_schema = current_schema() AND table_name = 'road_levels' "
                                      "ORDER BY ordinal_position")),
            (QStringList{QStringLiteral("id integer"), QStringLiteral("flag smallint"),
                         QStringLiteral("level smallint")}));
        EXPECT_EQ(
            rowsOn(pg, QStringLiteral("SELECT id, coalesce(flag::text, '-'), coalesce(level::text, '-') "
                                      "FROM road_levels ORDER BY id")),
            (QStringList{QStringLiteral("1 1 -128"), QStringLiteral("2 0 127"), QStringLiteral("3 - -")}));
        runStatements(pg, {QStringLiteral("DROP TABLE IF EXISTS road_levels")});
    } else {
        EXPECT_EQ(sqliteRows(file, QStringLiteral("SELECT name, type FROM pragma_table_info('road_levels')")),
                  (QStringList{QStringLiteral("id\tINTEGER"), QStringLiteral("flag\tSMALLINT"),
                               QStringLiteral("level\tSMALLINT")}));
        EXPECT_EQ(
            sqliteRows(file, QStringLiteral("SELECT id, typeof(flag), flag, level FROM road_levels ORDER "
                                            "BY id")),
            (QStringList{QStringLiteral("1\tinteger\t1\t-128"), QStringLiteral("2\tinteger\t0\t127"),
                         QStringLiteral("3\tnull\t\t")}));
    }
    EXPECT_EQ(boxes().unplanned(), 0);
}

INSTANTIATE_TEST_SUITE_P(Destinations, RoadDesignFollowExportTest,
                         ::testing::Values(RoadEngine::SQLite, RoadEngine::PostgreSQL), roadEngineName);

// ---- functions, triggers, sequences: opened, designed and deleted ----

class RoadDesignFollowObjectsTest : public RoadDesignFollowTest, public RoadOnEngine
{
protected:
    // One object of the walk: how it is found in the tree, what the person types as its new source (the
    // words after the create or alter header), how the database shows the change, and what the Object
    // menu offers for it.
    struct Object
    {
        QString name;
        QString type; // the menu's name of its type: "Delete " type "..."
        QString source;
        std::function<bool()> changed; // the database holds the new source
        std::function<bool()> exists;
        bool opens;   // Object > Open shows its rows
        bool deletes; // Object > Delete is offered
    };
    // Design: the source opened, retyped, run with Execute Alter and read back; then Delete where offered.
    void walk(const Object &o, TreeNode *below, FlexGrid *other)
    {
        SCOPED_TRACE(o.name.toStdString());
        ASSERT_TRUE(treeItem(o.name, below));
        const QString del = QStringLiteral("Object > Delete ") + o.type + QStringLiteral("...");
        EXPECT_TRUE(menuEnabled(QStringLiteral("Object > Design...")));
        EXPECT_EQ(menuEnabled(QStringLiteral("Object > Open")), o.opens);
        EXPECT_EQ(menuEnabled(del), o.deletes);
        if (o.opens) {
            const std::size_t before = frmTab::windows().size();
            menu(QStringLiteral("Object > Open"));
            ASSERT_TRUE(waitFor([&] { return frmTab::windows().size() == before + 1; }))
                << lastBox().toStdString();
            FlexGrid *g = grid();
            ASSERT_TRUE(g);
            EXPECT_TRUE(waitFor([&] { return g->Rows() >= 2 && !g->TextMatrix(1, 1).isEmpty(); }))
                << "the object's row shows";
            menu(QStringLiteral("Object > Close"));
            ASSERT_TRUE(waitFor([&] { return frmTab::windows().size() == before; }));
            ASSERT_TRUE(treeItem(o.name, below));
        }
        menu(QStringLiteral("Object > Design..."));
        frmSqlCommand *editor = sqlEditorWindow(true);
        ASSERT_TRUE(editor) << lastBox().toStdString();
        EXPECT_TRUE(editorText(editor).contains(o.name)) << editorText(editor).toStdString();
        // A person looks at the table beside it meanwhile.
        click(other);
        retype(editor, o.source);
        clickButton(editor, QStringLiteral("Execute Alter"));
        ASSERT_TRUE(waitFor([&] { return o.changed(); })) << editorError(editor).toStdString();
        EXPECT_TRUE(waitFor([&] { return editorText(editor).contains(o.name); })) << "read back";
        EXPECT_EQ(editorError(editor), QString());
        clickButton(editor, QStringLiteral("Close"));
        ASSERT_TRUE(waitFor([&] { return !sqlEditorWindow(true); }));
        if (!o.deletes)
            return;
        click(other);
        ASSERT_TRUE(treeItem(o.name, below));
        answer(QStringLiteral("OK"), QStringLiteral("Do you really want to delete"));
        menu(del);
        EXPECT_TRUE(waitFor([&] { return !o.exists(); })) << lastBox().toStdString();
        EXPECT_FALSE(tree()->SelectedItem() && tree()->SelectedItem()->Text() == o.name) << "its node went";
    }
};

TEST_P(RoadDesignFollowObjectsTest, FunctionsTriggersAndSequencesAreDesignedAndDeleted)
{
    const RoadEngine engine = GetParam();
    std::function<QString(const QString &)> value;
    QString file;
    QStringList drops;
    std::vector<Object> objects;
    if (engine == RoadEngine::SQLite) {
        file = sqliteFile(
            QStringLiteral("objects.sqlite"),
            {QStringLiteral("CREATE TABLE road_ft (a INTEGER)"),
             QStringLiteral("INSERT INTO road_ft VALUES (1)"),
             QStringLiteral("CREATE VIEW road_view AS SELECT a FROM road_ft"),
             QStringLiteral("CREATE TRIGGER road_trg AFTER INSERT ON road_ft BEGIN SELECT 1; END")});
        value = [file](const QString &sql) { return sqliteValue(file, sql); };
        const auto sqlOf = [value](const char *name) {
            return [value, name] {
                return value(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = '%1'")
                                 .arg(QString::fromLatin1(name)));
            };
        };
        objects = {
            {QStringLiteral("road_trg"), QStringLiteral("Trigger"),
             QStringLiteral("TRIGGER road_trg AFTER UPDATE ON road_ft\nBEGIN\n  SELECT 2;\nEND"),
             [sqlOf] { return sqlOf("road_trg")().contains(QStringLiteral("AFTER UPDATE")); },
             [sqlOf] { return !sqlOf("road_trg")().isEmpty(); }, true, true},
            {QStringLiteral("road_view"), QStringLiteral("View"),
             QStringLiteral("VIEW road_view AS SELECT a * 2 AS twice FROM road_ft"),
             [sqlOf] { return sqlOf("road_view")().contains(QStringLiteral("twice")); },
             [sqlOf] { return !sqlOf("road_view")().isEmpty(); }, true, true},
        };
    } else if (engine == RoadEngine::PostgreSQL) {
        const QString cs = postgresConnectionString();
        drops = {QStringLiteral("DROP TABLE IF EXISTS road_ft CASCADE"),
                 QStringLiteral("DROP FUNCTION IF EXISTS road_fn()"),
                 QStringLiteral("DROP FUNCTION IF EXISTS road_trgfn()"),
                 QStringLiteral("DROP SEQUENCE IF EXISTS road_seq"),
                 QStringLiteral("DROP PROCEDURE IF EXISTS road_proc(integer)")};
        runStatements(cs, drops);
        runStatements(
            cs,
            {QStringLiteral("CREATE TABLE road_ft (a integer PRIMARY KEY)"),
             QStringLiteral("INSERT INTO road_ft VALUES (1)"),
             QStringLiteral("CREATE FUNCTION road_fn() RETURNS integer LANGUAGE sql AS $$ SELECT 1 $$"),
             QStringLiteral(
                 "CREATE FUNCTION road_trgfn() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN RETURN NEW; "
                 "END$$"),
             QStringLiteral("CREATE TRIGGER road_trg BEFORE INSERT ON road_ft FOR EACH ROW EXECUTE FUNCTION "
                            "road_trgfn()"),
             QStringLiteral("CREATE SEQUENCE road_seq INCREMENT BY 1 START WITH 1"),
             QStringLiteral("CREATE PROCEDURE road_proc(p integer) LANGUAGE sql AS $$ SELECT p $$")});
        value = [cs](const QString &sql) { return rowsOn(cs, sql).value(0); };
        const auto count = [value](const QString &sql) { return value(sql) != QStringLiteral("0"); };
        objects = {
            {QStringLiteral("road_fn"), QStringLiteral("Function"),
             QStringLiteral("FUNCTION road_fn() RETURNS integer LANGUAGE sql AS $$ SELECT 2 $$"),
             [value] { return value(QStringLiteral("SELECT road_fn()")) == QStringLiteral("2"); },
             [count] {
                 return count(QStringLiteral("SELECT count(*) FROM pg_proc WHERE proname = 'road_fn'"));
             },
             true, true},
            {QStringLiteral("road_trg"), QStringLiteral("Trigger"),
             QStringLiteral(
                 "TRIGGER road_trg BEFORE UPDATE ON road_ft FOR EACH ROW EXECUTE FUNCTION road_trgfn()"),
             [value] {
                 return value(QStringLiteral("SELECT pg_get_triggerdef(oid) FROM pg_trigger WHERE tgname = "
                                             "'road_trg'"))
                     .contains(QStringLiteral("BEFORE UPDATE"));
             },
             [count] {
                 return count(QStringLiteral("SELECT count(*) FROM pg_trigger WHERE tgname = 'road_trg'"));
             },
             true, false},
            {QStringLiteral("road_seq"), QStringLiteral("Sequence"),
             QStringLiteral("SEQUENCE public.road_seq INCREMENT BY 5"),
             [value] {
                 return value(QStringLiteral("SELECT increment FROM information_schema.sequences WHERE "
                                             "sequence_name = 'road_seq'")) == QStringLiteral("5");
             },
             [count] {
                 return count(QStringLiteral("SELECT count(*) FROM pg_class WHERE relname = 'road_seq'"));
             },
             true, true},
            {QStringLiteral("road_proc"), QStringLiteral("Procedure"),
             QStringLiteral("PROCEDURE road_proc(p integer) LANGUAGE sql AS $$ SELECT p * 2 $$"),
             [value] {
                 return value(QStringLiteral("SELECT prosrc FROM pg_proc WHERE proname = 'road_proc'"))
                     .contains(QStringLiteral("p * 2"));
             },
             [count] {
                 return count(QStringLiteral("SELECT count(*) FROM pg_proc WHERE proname = 'road_proc'"));
             },
             false, true},
        };
    } else {
        const QString cs = mariadbConnectionString();
        drops = {QStringLiteral("DROP TABLE IF EXISTS road_ft"),
                 QStringLiteral("DROP FUNCTION IF EXISTS road_fn"),
                 QStringLiteral("DROP PROCEDURE IF EXISTS road_proc")};
        runStatements(cs, drops);
        runStatements(cs, {QStringLiteral("CREATE TABLE road_ft (a INT PRIMARY KEY)"),
                           QStringLiteral("INSERT INTO road_ft VALUES (1)"),
                           QStringLiteral("CREATE FUNCTION road_fn() RETURNS INT DETERMINISTIC RETURN 1"),
                           QStringLiteral("CREATE TRIGGER road_trg BEFORE INSERT ON road_ft FOR EACH ROW SET "
                                          "@road = 1"),
                           QStringLiteral("CREATE PROCEDURE road_proc(IN p INT) BEGIN SELECT p; END")});
        value = [cs](const QString &sql) { return rowsOn(cs, sql).value(0); };
        const auto count = [value](const QString &sql) { return value(sql) != QStringLiteral("0"); };
        const auto routines = QStringLiteral("SELECT count(*) FROM information_schema.ROUTINES WHERE "
                                             "ROUTINE_SCHEMA = database() AND ROUTINE_NAME = '%1'");
        objects = {
            {QStringLiteral("road_fn"), QStringLiteral("Function"),
             QStringLiteral("FUNCTION road_fn() RETURNS INT DETERMINISTIC RETURN 2"),
             [value] { return value(QStringLiteral("SELECT road_fn()")) == QStringLiteral("2"); },
             [count, routines] { return count(routines.arg(QStringLiteral("road_fn"))); }, true, true},
            {QStringLiteral("road_trg"), QStringLiteral("Trigger"),
             QStringLiteral("TRIGGER road_trg BEFORE UPDATE ON road_ft FOR EACH ROW SET @road = 2"),
             [value] {
                 return value(
                            QStringLiteral("SELECT EVENT_MANIPULATION FROM information_schema.TRIGGERS WHERE "
                                           "TRIGGER_SCHEMA = database() AND TRIGGER_NAME = 'road_trg'")) ==
                        QStringLiteral("UPDATE");
             },
             [count] {
                 return count(QStringLiteral("SELECT count(*) FROM information_schema.TRIGGERS WHERE "
                                             "TRIGGER_SCHEMA = database() AND TRIGGER_NAME = 'road_trg'"));
             },
             true, true},
            {QStringLiteral("road_proc"), QStringLiteral("Procedure"),
             QStringLiteral("PROCEDURE road_proc(IN p INT) BEGIN SELECT p * 2; END"),
             [value] {
                 return value(
                            QStringLiteral("SELECT ROUTINE_DEFINITION FROM information_schema.ROUTINES WHERE "
                                           "ROUTINE_SCHEMA = database() AND ROUTINE_NAME = 'road_proc'"))
                     .contains(QStringLiteral("p * 2"));
             },
             [count, routines] { return count(routines.arg(QStringLiteral("road_proc"))); }, false, true},
        };
    }
    start(file.isEmpty() ? QStringList{} : QStringList{file});
    TreeNode *below = nullptr;
    if (engine != RoadEngine::SQLite) {
        TreeNode *database = connectTo(server());
        ASSERT_TRUE(database);
        below = database;
    }
    // A function opens as a call: the window that asks for its arguments (it has none) is confirmed.
    boxes().plan({QStringLiteral("Input Command Parameters"),
                  {},
                  {},
                  [](QWidget *w) { clickButton(w, QStringLiteral("OK")); },
                  true});
    // The table, open in its window, is clicked between the steps.
    FlexGrid *other = openTable(QStringLiteral("road_ft"), below);
    ASSERT_TRUE(other);
    // The objects with a kind of their own show in professional mode, which reads the catalogs anew.
    ASSERT_NO_FATAL_FAILURE(turnProfessional(below));
    for (const Object &o : objects) {
        walk(o, below, other);
        if (HasFatalFailure())
            break;
    }
    EXPECT_EQ(boxes().unplanned(), 0);
    if (engine == RoadEngine::PostgreSQL)
        runStatements(postgresConnectionString(), drops);
    else if (engine == RoadEngine::MariaDB)
        runStatements(mariadbConnectionString(), drops);
}

INSTANTIATE_TEST_SUITE_P(Engines, RoadDesignFollowObjectsTest,
                         ::testing::Values(RoadEngine::SQLite, RoadEngine::PostgreSQL, RoadEngine::MariaDB),
                         roadEngineName);

// Every open node from the top of `node`'s tree down, by key.
QStringList openNodes(TreeNode *node)
{
    while (node && node->Parent())
        node = node->Parent();
    QStringList keys;
    const std::function<void(TreeNode *)> walk = [&](TreeNode *n) {
        for (; n; n = n->Next()) {
            if (n->Expanded())
                keys << n->Key();
            walk(n->Child());
        }
    };
    walk(node);
    return keys;
}

// In professional mode a new trigger whose first Execute Create fails (the template's table is not there)
// is still created by the next Execute Create once the person corrects it; the connections window then
// lists it, says nothing went wrong, and keeps open what the person had open. The same for an Execute
// Alter of an existing object, and of a view named with its schema.
class RoadDesignNewObjectTest : public RoadDesignFollowObjectsTest
{
};

TEST_P(RoadDesignNewObjectTest, ANewObjectIsCreatedOnceItCanBeAndTheTreeKeepsWhatWasOpen)
{
    const bool lite = GetParam() == RoadEngine::SQLite;
    QString file;
    QStringList drops;
    std::function<QString(const QString &)> value;
    if (lite) {
        file = sqliteFile(
            QStringLiteral("created.sqlite"),
            {QStringLiteral("CREATE TABLE road_ft (a INTEGER)"),
             QStringLiteral("CREATE VIEW road_view AS SELECT a FROM road_ft"),
             QStringLiteral("CREATE TRIGGER road_trg AFTER INSERT ON road_ft BEGIN SELECT 1; END")});
        value = [file](const QString &sql) { return sqliteValue(file, sql); };
    } else {
        const QString cs = postgresConnectionString();
        drops = {QStringLiteral("DROP TABLE IF EXISTS road_ft CASCADE"),
                 QStringLiteral("DROP FUNCTION IF EXISTS road_trgfn()")};
        runStatements(cs, drops);
        runStatements(cs, {QStringLiteral("CREATE TABLE road_ft (a integer PRIMARY KEY)"),
                           QStringLiteral("CREATE VIEW road_view AS SELECT a FROM road_ft"),
                           QStringLiteral("CREATE FUNCTION road_trgfn() RETURNS trigger LANGUAGE plpgsql AS "
                                          "$$BEGIN RETURN NEW; END$$")});
        value = [cs](const QString &sql) { return rowsOn(cs, sql).value(0); };
    }
    const QString triggers =
        lite ? QStringLiteral("SELECT group_concat(name) FROM (SELECT name FROM "
                              "sqlite_master WHERE type = 'trigger' ORDER BY name)")
             : QStringLiteral("SELECT string_agg(tgname, ',' ORDER BY tgname) FROM "
                              "pg_trigger WHERE NOT tgisinternal AND tgrelid = 'road_ft'::regclass");
    // After an Execute: the design says nothing went wrong, neither does the status bar, and the nodes
    // `keys` are still open.
    const auto quietAndOpen = [&](frmSqlCommand *ed, const QStringList &keys) {
        EXPECT_EQ(editorError(ed), QString());
        settle(300);
        EXPECT_FALSE(main().statusBar1()->SimpleText().contains(QStringLiteral("no such")))
            << main().statusBar1()->SimpleText().toStdString();
        for (const QString &key : keys)
            EXPECT_TRUE(openNodes(tree()->SelectedItem()).contains(key)) << "closed: " << key.toStdString();
    };
    start(lite ? QStringList{file} : QStringList{});
    TreeNode *below = lite ? nullptr : connectTo(server());
    ASSERT_TRUE(lite || below);
    FlexGrid *other = openTable(QStringLiteral("road_ft"), below);
    ASSERT_TRUE(other);
    ASSERT_NO_FATAL_FAILURE(turnProfessional(below));
    // The folders of tables and views opened on the way to a view.
    TreeNode *view = treeItem(QStringLiteral("road_view"), below);
    ASSERT_TRUE(view);
    const QStringList open = openNodes(view);
    ASSERT_GE(open.size(), 2) << open.join(u'|').toStdString();

    menu(QStringLiteral("Object > New Object > Trigger..."));
    frmSqlCommand *editor = sqlEditorWindow(true);
    ASSERT_TRUE(editor) << lastBox().toStdString();
    click(other);
    clickButton(editor, QStringLiteral("Execute Create"));
    ASSERT_TRUE(waitFor([&] { return !editorError(editor).isEmpty(); }))
        << "the template's table is not there";
    EXPECT_TRUE(find<QPushButton>(editor, QStringLiteral("cmdOK")) &&
                find<QPushButton>(editor, QStringLiteral("cmdOK"))->text() ==
                    QStringLiteral("E&xecute Create"))
        << "no object yet: the design still creates";
    retype(editor, lite ? QStringLiteral("TRIGGER road_new AFTER INSERT ON road_ft\nBEGIN\n  SELECT 2;\nEND")
                        : QStringLiteral("TRIGGER road_new BEFORE INSERT ON road_ft FOR EACH ROW EXECUTE "
                                         "FUNCTION road_trgfn()"));
    click(other);
    clickButton(editor, QStringLiteral("Execute Create"));
    const QString both = lite ? QStringLiteral("road_new,road_trg") : QStringLiteral("road_new");
    EXPECT_TRUE(waitFor([&] { return value(triggers) == both; })) << editorError(editor).toStdString();
    EXPECT_TRUE(waitFor([&] { return editorText(editor).contains(QStringLiteral("road_new")); }));
    quietAndOpen(editor, open);

    // An alter of the object the design now holds.
    retype(editor, lite ? QStringLiteral("TRIGGER road_new AFTER UPDATE ON road_ft\nBEGIN\n  SELECT 3;\nEND")
                        : QStringLiteral("TRIGGER road_new BEFORE UPDATE ON road_ft FOR EACH ROW EXECUTE "
                                         "FUNCTION road_trgfn()"));
    click(other);
    clickButton(editor, QStringLiteral("Execute Alter"));
    const QString updated =
        lite ? QStringLiteral(
                   "SELECT count(*) FROM sqlite_master WHERE name = 'road_new' AND sql LIKE '%UPDATE%'")
             : QStringLiteral("SELECT count(*) FROM pg_trigger WHERE tgname = 'road_new' AND "
                              "pg_get_triggerdef(oid) LIKE '%UPDATE%'");
    EXPECT_TRUE(waitFor([&] { return value(updated) == QStringLiteral("1"); }))
        << editorError(editor).toStdString();
    quietAndOpen(editor, open);
    EXPECT_TRUE(treeItem(QStringLiteral("road_new"), below)) << "listed";
    clickButton(editor, QStringLiteral("Close"));
    ASSERT_TRUE(waitFor([&] { return !sqlEditorWindow(true); }));

    // An alter of a view named with its schema, where the engine has schemas: the views' folder is read
    // again and what was open stays open.
    view = treeItem(QStringLiteral("road_view"), below);
    ASSERT_TRUE(view);
    const QStringList openAtView = openNodes(view);
    menu(QStringLiteral("Object > Design..."));
    editor = sqlEditorWindow(true);
    ASSERT_TRUE(editor) << lastBox().toStdString();
    click(other);
    retype(editor,
           lite ? QStringLiteral("VIEW road_view AS SELECT a, a * 2 AS twice FROM road_ft")
                : QStringLiteral("VIEW public.road_view AS SELECT a, a * 2 AS twice FROM public.road_ft"));
    clickButton(editor, QStringLiteral("Execute Alter"));
    const QString twice = lite ? QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'road_view' "
                                                "AND sql LIKE '%twice%'")
                               : QStringLiteral("SELECT count(*) FROM information_schema.columns WHERE "
                                                "table_name = 'road_view' AND column_name = 'twice'");
    EXPECT_TRUE(waitFor([&] { return value(twice) == QStringLiteral("1"); }))
        << editorError(editor).toStdString();
    quietAndOpen(editor, openAtView);
    clickButton(editor, QStringLiteral("Close"));
    ASSERT_TRUE(waitFor([&] { return !sqlEditorWindow(true); }));

    // A new object made with the connection's own node selected, above its database's folders.
    // (The alter read the views again: the node is looked up anew.)
    TreeNode *top = tree()->SelectedItem();
    ASSERT_TRUE(top);
    while (top->Parent() && top->Parent()->Parent())
        top = top->Parent();
    ASSERT_TRUE(treeItem(top->Text()));
    menu(QStringLiteral("Object > New Object > Trigger..."));
    editor = sqlEditorWindow(true);
    ASSERT_TRUE(editor) << lastBox().toStdString();
    retype(editor, lite ? QStringLiteral("TRIGGER road_top AFTER DELETE ON road_ft\nBEGIN\n  SELECT 4;\nEND")
                        : QStringLiteral("TRIGGER road_top BEFORE DELETE ON road_ft FOR EACH ROW EXECUTE "
                                         "FUNCTION road_trgfn()"));
    click(other);
    clickButton(editor, QStringLiteral("Execute Create"));
    const QString all =
        lite ? QStringLiteral("road_new,road_top,road_trg") : QStringLiteral("road_new,road_top");
    EXPECT_TRUE(waitFor([&] { return value(triggers) == all; })) << editorError(editor).toStdString();
    quietAndOpen(editor, {});
    EXPECT_TRUE(find<QPushButton>(editor, QStringLiteral("cmdOK")) &&
                find<QPushButton>(editor, QStringLiteral("cmdOK"))->text() ==
                    QStringLiteral("E&xecute Alter"))
        << "the object is there: the design alters it now";
    clickButton(editor, QStringLiteral("Close"));
    EXPECT_EQ(boxes().unplanned(), 0);
    if (!lite)
        runStatements(postgresConnectionString(), drops);
}

INSTANTIATE_TEST_SUITE_P(Engines, RoadDesignNewObjectTest,
                         ::testing::Values(RoadEngine::SQLite, RoadEngine::PostgreSQL), roadEngineName);

} // namespace
