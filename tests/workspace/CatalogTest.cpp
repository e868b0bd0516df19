// Catalog loading, the wrappers and opening tables, on real databases: SQLite files in a temporary
// folder always, and the PostgreSQL and MariaDB servers and the Access file as their providers exist.

#include "CConnection.h"
#include "CNode.h"
#include "COConnection.h"
#include "CTable.h"
#include "CTree.h"
#include "Column.h"
#include "Columns.h"
#include "ComError.h"
#include "ComServer.h"
#include "Connection.h"
#include "ConnectionsTreeView.h"
#include "Conversions.h"
#include "DataBases.h"
#include "Driver.h"
#include "FormLocator.h"
#include "Global.h"
#include "ImageList.h"
#include "NameMarkers.h"
#include "NodeRename.h"
#include "Presenter.h"
#include "Recordset.h"
#include "SqliteFiles.h"
#include "TableWindows.h"
#include "TestEngines.h"
#include "TreeView.h"
#include "frmSqlCommand.h"
#include "frmTab.h"
#include "tbv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <sqlite3.h>

using namespace Global;

namespace {

// Node keys are the parts of the path joined by a NUL, for example the connection's key, "main",
// "Tables" and "customers".
const QChar S(0);
// These two characters enclose a name in the text handed to the table control, which replaces them
// with the quotes of its engine.
const QString M1(QChar(1));
const QString M2(QChar(2));

// Each test works on a fresh folder, tree view and tree. openConnection adds a connection with its
// node, node() finds nodes by their path, and childTexts shows what a level holds. Levels are
// loaded when they are expanded or looked into, so a test has to expand a catalog before it can
// find an object node with node().
class CatalogFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = makeTestFolder();
        // A test starts without the professional lists. Tests that need triggers, functions or
        // procedures switch them on, and everything starts from the same state again afterwards.
        SetProfessional(false);
        m_tree = makeConnectionsTree(m_tv);
        m_tv.resize(400, 600);
    }
    void TearDown() override
    {
        // The order counts: windows refer to nodes of the tree and to connections, so they are
        // unloaded first. The tree goes next, and the connections are forgotten last.
        frmTab::unloadAll();
        SetProfessional(false);
        m_tree.reset();
        forgetConnections();
    }

    // The file has the same name at each call within a test, so a second call runs its statements
    // on the existing database. The reload test uses this to drop a table behind the program's
    // back.
    QString sqliteFile(const QStringList &statements)
    {
        const QString path = m_dir->filePath(QStringLiteral("test.db"));
        runOnSqliteFile(path, statements);
        return path;
    }

    // What the main window does for a newly opened connection: register it, give it its dialect and
    // its node, and load its catalogs.
    TreeNode *openConnection(const QString &connectionString, const QString &title)
    {
        return openModelConnection(*m_tree, connectionString, title);
    }

    QStringList childTexts(TreeNode *node) const
    {
        // A null node gives an empty list, so a comparison on a node that was not found fails with
        // readable texts instead of crashing.
        QStringList out;
        for (int i = 0; node && i < node->Children(); ++i)
            out << node->child(i)->Text();
        return out;
    }
    // Gives null for a node that is not there, which includes objects whose level has not been
    // loaded yet. The first part is the connection node's key, not its title.
    TreeNode *node(const QStringList &parts) const { return m_tv.node(parts.join(S)); }

    // Declared before the tree that is built on it, so it is destroyed after the tree.
    TreeView m_tv;
    std::unique_ptr<CTree> m_tree;
    std::unique_ptr<TestFolder> m_dir;
};

// The names need quoting for different reasons: a blank, a double quote, a reserved word, and an
// apostrophe with brackets. The row counts differ as well, so that a test can tell which object
// was opened: 4 customers, 2 order details, 1 row in the table with the quote, none in "select", 3
// in the bracketed one, and 2 in the view, which takes the customers with ids 3 and 4.
const QStringList shopSchema{
    QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT)"),
    QStringLiteral("INSERT INTO customers (name) VALUES ('a'), ('b'), ('c'), ('d')"),
    QStringLiteral("CREATE TABLE \"Order Details\" (id INTEGER PRIMARY KEY, qty INTEGER)"),
    QStringLiteral("INSERT INTO \"Order Details\" (qty) VALUES (1), (2)"),
    QStringLiteral("CREATE TABLE \"we\"\"ird\" (id INTEGER PRIMARY KEY)"),
    QStringLiteral("INSERT INTO \"we\"\"ird\" (id) VALUES (1)"),
    QStringLiteral("CREATE TABLE \"select\" (id INTEGER PRIMARY KEY)"),
    QStringLiteral("CREATE TABLE \"it's [x]\" (id INTEGER PRIMARY KEY)"),
    QStringLiteral("INSERT INTO \"it's [x]\" (id) VALUES (7), (8), (9)"),
    QStringLiteral("CREATE VIEW recent AS SELECT * FROM customers WHERE id > 2"),
    QStringLiteral("CREATE TRIGGER trg AFTER INSERT ON customers BEGIN SELECT 1; END"),
};

TEST_F(CatalogFixture, SqliteTreeLoadsLevelByLevel)
{
    TreeNode *c =
        openConnection(QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(sqliteFile(shopSchema)),
                       QStringLiteral("Shop"));
    const QString z = c->Key();
    // Only the catalogs are read at first; the catalog waits with a placeholder.
    TreeNode *main = node({z, QStringLiteral("main")});
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(childTexts(c), QStringList{QStringLiteral("main")});
    EXPECT_EQ(main->Image(), Variant(int32_t(3)));
    EXPECT_EQ(main->ExpandedImage(), Variant(int32_t(4)));
    EXPECT_EQ(levelOf(main), LevelCatalog);
    ASSERT_EQ(main->Children(), 1);
    // The placeholder is an ordinary child node with "!" as its key part. It makes the catalog
    // expandable before anything is known of its contents, and it is gone from the list of
    // children once the catalog has been loaded.
    EXPECT_TRUE(isPlaceholder(main->Child()));
    EXPECT_EQ(main->Child()->Key(), childKey(main->Key(), QStringLiteral("!")));

    main->setExpanded(true); // the tree answers by loading the catalog
    EXPECT_EQ(childTexts(main), (QStringList{"Tables", "Views", "System Tables"}));
    TreeNode *tables = node({z, "main", "Tables"});
    ASSERT_NE(tables, nullptr);
    // Loading a catalog does more than fill it: the tables' folder comes out expanded and
    // selected.
    EXPECT_EQ(m_tv.SelectedItem(), tables);
    EXPECT_TRUE(tables->Expanded());
    // Sorted as people read names, whatever their case.
    EXPECT_EQ(childTexts(tables),
              (QStringList{"customers", "it's [x]", "Order Details", "select", "we\"ird"}));
    EXPECT_EQ(childTexts(node({z, "main", "Views"})), QStringList{"recent"});

    // A folder has an empty source and the type otOther. An object's source is its bare name, so
    // the one with the double quote is stored without doubling or enclosing quotes; quoting is
    // left to the point where SQL is written.
    struct Case
    {
        QStringList path;
        int level, objectType, image;
        const char *source;
    } cases[] = {
        {{z, "main", "Tables"}, LevelTypeFolder, otOther, 3, ""},
        {{z, "main", "Tables", "customers"}, LevelObject, otTable, 5, "customers"},
        {{z, "main", "Tables", "we\"ird"}, LevelObject, otTable, 5, "we\"ird"},
        {{z, "main", "Views", "recent"}, LevelObject, otView, 5, "recent"},
        {{z, "main", "System Tables", "sqlite_master"}, LevelObject, otTable, 5, "sqlite_master"},
    };
    for (const Case &k : cases) {
        TreeNode *n = node(k.path);
        ASSERT_NE(n, nullptr) << k.path.join('/').toStdString();
        EXPECT_EQ(levelOf(n), k.level);
        EXPECT_EQ(GetNodeTag(n, TagObjectType), Variant(int32_t(k.objectType)));
        EXPECT_EQ(n->Image(), Variant(int32_t(k.image)));
        EXPECT_EQ(GetNodeTag(n, TagSource), Variant(QString::fromUtf8(k.source)));
    }
    // The last row read names the connection's last node.
    EXPECT_EQ(CStr(GetNodeTag(c, TagLastObjectKey)), node({z, "main", "Tables", "we\"ird"})->Key());

    // Reloading replaces the loaded nodes with fresh ones.
    TreeNode *before = node({z, "main", "Tables", "customers"});
    // The load works on a wrapper around the node, so the same call can be repeated on a catalog
    // that is already filled.
    CNode m(main);
    DataBases::ExpandNode(&m);
    EXPECT_NE(node({z, "main", "Tables", "customers"}), nullptr);
    // Five tables again, not ten: the second load must not add to what the first one left.
    EXPECT_EQ(childTexts(node({z, "main", "Tables"})).size(), 5);
    Q_UNUSED(before);
}

TEST_F(CatalogFixture, ALargeCatalogArrivesOverSeveralTurnsInNameOrder)
{
    // Names whose case puts them in another order than the engine's catalog gives them.
    QStringList statements{QStringLiteral("BEGIN")}, expected;
    // Since 7 and 300 have no common factor, i * 7 % 300 takes each value from 0 to 299 once, but
    // out of order. Two of three names begin with a small letter: 1 gives "t007" and 3 gives
    // "T021". In a plain byte order all names with a capital would come first.
    for (int i = 0; i < 300; ++i) {
        const QString name =
            (i % 3 ? QStringLiteral("t%1") : QStringLiteral("T%1")).arg(i * 7 % 300, 3, 10, QChar(u'0'));
        statements << QStringLiteral("CREATE TABLE \"%1\" (id INTEGER PRIMARY KEY)").arg(name);
        expected << name;
    }
    statements << QStringLiteral("COMMIT");
    // The tree's order: without regard to case.
    std::sort(expected.begin(), expected.end(), NodeNameOrder());
    TreeNode *c =
        openConnection(QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(sqliteFile(statements)),
                       QStringLiteral("Large"));
    // The length of a turn is a setting shared by the whole program, so the old value is kept and
    // put back at the end. With 0 a turn ends as early as it can, which makes the load spread over
    // several turns even with only 300 tables.
    const int turn = DataBases::ObjectTurnMilliseconds;
    DataBases::ObjectTurnMilliseconds = 0;
    TreeNode *main = node({c->Key(), "main"});
    main->setExpanded(true);
    TreeNode *tables = node({c->Key(), "main", "Tables"});
    ASSERT_NE(tables, nullptr);
    // The first turn has added some; the rest follow on the event loop.
    EXPECT_LT(tables->Children(), 300);
    // Loading again meanwhile drops what the first load had still to add.
    CNode m(main);
    DataBases::ExpandNode(&m);
    // The folder's node is looked up again, because the reload may have replaced the one found
    // before.
    tables = node({c->Key(), "main", "Tables"});
    ASSERT_NE(tables, nullptr);
    QElapsedTimer waited;
    waited.start();
    // The rest of the load needs the event loop. The limit of ten seconds turns a load that never
    // finishes into a failed comparison instead of a hanging test.
    while (tables->Children() < 300 && waited.elapsed() < 10000)
        QCoreApplication::processEvents();
    // One more round after the count is reached gives leftover turns of the dropped load a chance
    // to run. Anything they added would show in the comparison below.
    QCoreApplication::processEvents();
    DataBases::ObjectTurnMilliseconds = turn;
    EXPECT_EQ(childTexts(tables), expected);
    EXPECT_EQ(m_tv.SelectedItem(), tables);
}

TEST_F(CatalogFixture, WhatIsLookedForRightAfterALoadIsFoundWhileTheRestWouldStillArrive)
{
    QStringList statements{QStringLiteral("BEGIN")};
    for (int i = 0; i < 300; ++i)
        statements << QStringLiteral("CREATE TABLE t%1 (id INTEGER PRIMARY KEY)").arg(i, 3, 10, QChar(u'0'));
    statements << QStringLiteral("COMMIT");
    TreeNode *c =
        openConnection(QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(sqliteFile(statements)),
                       QStringLiteral("Lookups"));
    const int turn = DataBases::ObjectTurnMilliseconds;
    DataBases::ObjectTurnMilliseconds = 0;
    const QString z = c->Key();
    // The last name in the tree's order is the one least likely to be in the first part of a load,
    // so finding it requires the lookup to bring in what is still missing.
    const QString lastKey = QStringList{z, "main", "Tables", "t299"}.join(S);
    // Each way a caller looks for an object right after the catalog's level was (re)loaded.
    struct Case
    {
        // Each function looks the table up by another route and returns the node it found, or
        // null. The first two go through wrappers by name; the third selects by key and reads the
        // selection back.
        const char *name;
        std::function<TreeNode *()> look;
    } cases[] = {
        {"FindObject",
         [&] {
             return CNode(node({z, "main"})).FindObject(QStringLiteral("t299"), otTable).Node;
         }},
        {"Table",
         [&] {
             auto t = CConnection(c).Table(QStringLiteral("t299"));
             return t ? t->Node : nullptr;
         }},
        {"SelectNode",
         [&] {
             m_tree->SelectNode(lastKey);
             return m_tv.SelectedItem();
         }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Every case starts with a reload, so that a part of the objects is waiting again. Without
        // this the second case would find the folder already completed by the first.
        CNode m(node({z, "main"}));
        DataBases::ExpandNode(&m);
        TreeNode *tables = node({z, "main", "Tables"});
        ASSERT_NE(tables, nullptr);
        // The premise of the case: had the first turn added all 300 tables, the lookup would
        // succeed without completing anything.
        ASSERT_LT(tables->Children(), 300) << "the load did not leave a part for later turns";
        TreeNode *found = k.look();
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->Key(), lastKey);
        // The lookup completes the whole folder, not just the node it was asked for.
        EXPECT_EQ(tables->Children(), 300);
        // The turns that were still due add nothing twice.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        // The same node is still in place and its count is unchanged, so the late turns neither
        // rebuilt the folder nor doubled an object.
        EXPECT_EQ(node({z, "main", "Tables"}), tables);
        EXPECT_EQ(tables->Children(), 300);
    }
    DataBases::ObjectTurnMilliseconds = turn;
}

TEST_F(CatalogFixture, ReloadingKeepsTheExpandedNodesAndTheSelectionThatStillExist)
{
    const QString file = sqliteFile(shopSchema);
    TreeNode *c = openConnection(QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(file),
                                 QStringLiteral("Shop"));
    const QString z = c->Key();
    // Connection, catalog and the views' folder are expanded here, and the tables' folder was
    // opened by the load. The system tables stay closed, so the test can tell a restored state
    // from one in which everything is simply expanded.
    c->setExpanded(true);
    node({z, "main"})->setExpanded(true);
    node({z, "main", "Views"})->setExpanded(true);
    const QString select = QStringList{z, "main", "Tables", "select"}.join(S);
    // Selecting by key rather than by node fits the reload: the node may be replaced, while the
    // key stays the same.
    m_tree->SelectNode(select);

    // The connection reloaded: its levels come back as they were shown, the same table selected.
    m_tree->ReloadNode(c);
    for (const QStringList &path : {QStringList{z}, QStringList{z, "main"}, QStringList{z, "main", "Tables"},
                                    QStringList{z, "main", "Views"}}) {
        ASSERT_NE(node(path), nullptr) << path.join('/').toStdString();
        EXPECT_TRUE(node(path)->Expanded()) << path.join('/').toStdString();
    }
    // A folder that was closed before must not come back open.
    EXPECT_FALSE(node({z, "main", "System Tables"})->Expanded());
    EXPECT_EQ(m_tv.SelectedItem(), m_tv.node(select));

    // A selected table that is gone by then leaves the selection on the nearest node that is still there.
    sqliteFile({QStringLiteral("DROP TABLE \"select\"")});
    m_tree->ReloadNode(c);
    EXPECT_EQ(m_tv.node(select), nullptr);
    // The key of the lost table ends below the tables' folder, so the folder is the nearest level
    // left to select. The other expanded levels are not affected by the loss.
    EXPECT_EQ(m_tv.SelectedItem(), node({z, "main", "Tables"}));
    EXPECT_TRUE(node({z, "main", "Views"})->Expanded());
}

TEST_F(CatalogFixture, ATableListThatCannotBeReadIsToldInTheStatusBar)
{
    TreeNode *c =
        openConnection(QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(sqliteFile(shopSchema)),
                       QStringLiteral("Shop"));
    QStringList status;
    // The hook captures a local list by reference. It is taken out again below, right after the
    // failing load, so that nothing can write into the list once the test has ended.
    hooks().statusText = [&status](const QString &text) { status << text; };
    TreeNode *main = node({c->Key(), "main"});
    main->setExpanded(true);
    // A load that succeeds leaves the status bar empty, so a text found there later comes from the
    // failure.
    EXPECT_EQ(status.last(), QString());
    // The connection is lost; reading the catalog again finds no table list.
    Connections().at(1)->Close();
    CNode m(main);
    // The load reports through the status bar and returns normally, although the connection it
    // needs is closed.
    DataBases::ExpandNode(&m);
    hooks().statusText = nullptr;
    EXPECT_TRUE(status.last().startsWith(QLatin1String("The objects of \"main\" could not be read: ")))
        << status.last().toStdString();
}

TEST_F(CatalogFixture, AnEmptyDatabaseSelectsNothing)
{
    TreeNode *c = openConnection(QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(sqliteFile({})),
                                 QStringLiteral("Empty"));
    TreeNode *main = node({c->Key(), "main"});
    ASSERT_NE(main, nullptr);
    CNode m(main);
    // Asks for the "Tables" folder in a database that has no table. No object is counted and the
    // folder is not made, so there is nothing to select and the selection stays on the connection
    // node.
    EXPECT_EQ(DataBases::LoadObjects(&m, {}, {}, QStringLiteral("Tables")), 0);
    EXPECT_EQ(childTexts(main), QStringList{"System Tables"});
    EXPECT_EQ(m_tv.SelectedItem(), c);
}

TEST_F(CatalogFixture, SelectNodeLoadsTheLevelsOnItsWay)
{
    TreeNode *c =
        openConnection(QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(sqliteFile(shopSchema)),
                       QStringLiteral("Shop"));
    // The key can be written down before the node exists, since it is made of the connection's key
    // and the names on the way.
    const QString key = QStringList{c->Key(), "main", "Views", "recent"}.join(S);
    // Nothing below the catalog has been loaded at this point, so selecting the view has to load
    // the catalog first.
    EXPECT_EQ(m_tv.node(key), nullptr);
    m_tree->SelectNode(key);
    ASSERT_NE(m_tv.node(key), nullptr);
    EXPECT_EQ(m_tv.SelectedItem(), m_tv.node(key));
    // The active table and the active catalog follow from the selected node: the view itself, and
    // the catalog node above it.
    EXPECT_EQ(m_tree->ActiveTable()->DbTableName(), QStringLiteral("recent"));
    EXPECT_EQ(m_tree->ActiveCatalogCaption(), QStringLiteral("main"));
    EXPECT_EQ(m_tree->ActiveCatalog().Node, node({c->Key(), "main"}));
}

TEST_F(CatalogFixture, OpenTblHandsTheTableControlQuotedNameParts)
{
    TreeNode *c =
        openConnection(QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(sqliteFile(shopSchema)),
                       QStringLiteral("Shop"));
    node({c->Key(), "main"})->setExpanded(true);
    // The "from" column is the name as the tree passes it on, each part between the two marker
    // characters. The row counts are those after the filter: quantity 2 matches one of two order
    // details, and an id of at least 8 matches two of the three rows 7, 8 and 9.
    struct Case
    {
        const char *name;
        QString filter;
        QString from;
        int rows;
    } cases[] = {
        {"customers", QString(), M1 + "main" + M2 + "." + M1 + "customers" + M2, 4},
        {"Order Details", QStringLiteral("qty = 2"), M1 + "main" + M2 + "." + M1 + "Order Details" + M2, 1},
        {"we\"ird", QString(), M1 + "main" + M2 + "." + M1 + "we\"ird" + M2, 1},
        {"select", QString(), M1 + "main" + M2 + "." + M1 + "select" + M2, 0},
        {"it's [x]", QStringLiteral("id >= 8"), M1 + "main" + M2 + "." + M1 + "it's [x]" + M2, 2},
    };
    for (const Case &k : cases) {
        TreeNode *n = node({c->Key(), "main", "Tables", QString::fromUtf8(k.name)});
        ASSERT_NE(n, nullptr) << k.name;
        CTable t(n);
        // The second argument asks for a hidden window, the third can hand over a recordset that
        // is already open, and the last is the filter.
        m_tree->OpenTbl(&t, false, nullptr, k.filter);
        frmTab *w = FindTableForm(t.Node);
        ASSERT_NE(w, nullptr) << k.name;
        tbv *control = w->tbv1();
        EXPECT_EQ(control->Connection(), Connections().at(1)) << k.name;
        // The control put the engine's quotes where the names were marked.
        EXPECT_EQ(control->SqlFrom(),
                  NameMarkers::resolve(k.from, QStringLiteral("\""), QStringLiteral("\"")))
            << k.name;
        EXPECT_EQ(control->SqlSelect(), QStringLiteral("*")) << k.name;
        EXPECT_EQ(control->Filter(), k.filter) << k.name;
        // The name round-trips: the control's source runs on the engine and finds the rows.
        auto rs = control->Recordset();
        ASSERT_TRUE(rs && (rs->State() & ado::adStateOpen)) << k.name;
        EXPECT_EQ(rs->RecordCount(), k.rows) << k.name;
        EXPECT_TRUE(w->Visible()) << k.name;
        EXPECT_EQ(w->Caption(), QString::fromUtf8(k.name));
        // The node's picture changes from 5 to 6 once its window is shown. A window opened hidden
        // leaves it at 5, which the next test checks.
        EXPECT_EQ(n->Image(), Variant(int32_t(6))) << k.name;
    }
    // A second open only brings the window forward.
    const std::size_t windows = frmTab::windows().size();
    CTable again(node({c->Key(), "main", "Tables", "customers"}));
    int requeries = 0;
    // Counts how often the control reads its rows again. A second open must leave the user's rows
    // and position alone, so the count has to stay at 0.
    QObject::connect(FindTableForm(again.Node)->tbv1(), &tbv::AfterRequery, [&](bool &) { ++requeries; });
    // This filter is no condition on any column. It must be dropped, since the window is already
    // open with an empty filter of its own.
    m_tree->OpenTbl(&again, false, nullptr, QStringLiteral("ignored"));
    EXPECT_EQ(frmTab::windows().size(), windows);
    EXPECT_EQ(requeries, 0);
    EXPECT_TRUE(FindTableForm(again.Node)->tbv1()->Filter().isEmpty());
    EXPECT_TRUE(FindTableForm(again.Node)->Visible());
}

TEST_F(CatalogFixture, OpenTblHiddenAndOnAClosedConnection)
{
    TreeNode *c =
        openConnection(QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(sqliteFile(shopSchema)),
                       QStringLiteral("Shop"));
    node({c->Key(), "main"})->setExpanded(true);
    TreeNode *n = node({c->Key(), "main", "Views", "recent"});
    CTable t(n);
    // A hidden window is complete in all but its visibility: it has its caption and its rows, here
    // the two customers with an id above 2.
    m_tree->OpenTbl(&t, true, nullptr, {});
    ASSERT_NE(FindTableForm(t.Node), nullptr);
    EXPECT_FALSE(FindTableForm(t.Node)->Visible());
    EXPECT_EQ(FindTableForm(t.Node)->Caption(), QStringLiteral("recent"));
    EXPECT_EQ(n->Image(), Variant(int32_t(5)));
    EXPECT_EQ(FindTableForm(t.Node)->tbv1()->Recordset()->RecordCount(), 2);

    // The older library's request for a form by name gets the same hidden window.
    auto *byName = qobject_cast<frmTab *>(ConnectionDialects().at(1).GetForm(QStringLiteral("customers")));
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName, FindTableForm(node({c->Key(), "main", "Tables", "customers"})));
    EXPECT_FALSE(byName->Visible());
    EXPECT_EQ(ConnectionDialects().at(1).GetForm(QStringLiteral("nothing")), nullptr);
    // Controls ask the same through the form locator, naming the connection or none.
    EXPECT_EQ(FormLocator::instance().FormByName(Connections().at(1).get(), QStringLiteral("customers")),
              byName);
    // Without a connection the locator still finds the window by the table's name alone.
    EXPECT_EQ(FormLocator::instance().FormByName(nullptr, QStringLiteral("customers")), byName);
    EXPECT_EQ(FormLocator::instance().FormByName(Connections().at(1).get(), QStringLiteral("nothing")),
              nullptr);

    ScopedScriptedPresenter answers;
    answers->answer(vbOK);
    // The nodes stay in the tree after the connection is closed, so a user can still try to open
    // one of them.
    Connections().at(1)->Close();
    // This table has no window yet. One that is already open would only be brought forward, and
    // the connection would not be needed.
    CTable closed(node({c->Key(), "main", "Tables", "select"}));
    const std::size_t windows = frmTab::windows().size();
    m_tree->OpenTbl(&closed, false, nullptr, {});
    // One message, and no half-made window left in the list.
    ASSERT_EQ(answers->asked().size(), 1u);
    EXPECT_EQ(answers->asked()[0].prompt, QStringLiteral("Connection closed / Can't open table."));
    EXPECT_EQ(frmTab::windows().size(), windows);
}

TEST_F(CatalogFixture, FilteredCopiesAreNumberedBesideTheirObject)
{
    TreeNode *c =
        openConnection(QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(sqliteFile(shopSchema)),
                       QStringLiteral("Shop"));
    node({c->Key(), "main"})->setExpanded(true);
    TreeNode *customers = node({c->Key(), "main", "Tables", "customers"});
    // The copy is a node of its own, so an object can have several windows with different filters
    // at the same time.
    CTable(customers).OpenNodeCopy(QStringLiteral("id > 2"));
    // A copy's key is the object's key with a running number behind it. Its caption shows the
    // filter, or the number when there is none: "customers (id > 2)" and "customers (2)".
    TreeNode *first = m_tv.node(customers->Key() + QStringLiteral("1"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Text(), QStringLiteral("customers (id > 2)"));
    EXPECT_EQ(first->Previous(), customers);
    // The copy still knows the real table name, which its SQL needs, but it does not count as an
    // object that can be scripted.
    EXPECT_EQ(CTable(first).DbTableName(), QStringLiteral("customers"));
    EXPECT_FALSE(CTable(first).IsScriptableObject());
    ASSERT_NE(FindTableForm(first), nullptr);
    EXPECT_EQ(FindTableForm(first)->tbv1()->Recordset()->RecordCount(), 2);

    CTable(first).OpenNodeCopy({}); // a copy of a copy copies the object
    // The number continues at the original object. A copy numbered below the first copy would have
    // that copy's key with another digit behind it.
    TreeNode *second = m_tv.node(customers->Key() + QStringLiteral("2"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Text(), QStringLiteral("customers (2)"));
    // A copy's caption is no object name: a search for it in the catalog finds nothing, although
    // the node is there.
    EXPECT_EQ(CNode(node({c->Key(), "main"})).FindObject(QStringLiteral("customers (2)"), otTable).Node,
              nullptr);
}

TEST_F(CatalogFixture, NamesAreDecoratedByTheSqliteDialect)
{
    TreeNode *c =
        openConnection(QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(sqliteFile(shopSchema)),
                       QStringLiteral("Shop"));
    node({c->Key(), "main"})->setExpanded(true);
    CConnection cc(c);
    EXPECT_EQ(cc.DBDriver(), QStringLiteral("SQLite"));
    EXPECT_EQ(ConnectionDialects().at(1).SqlIniSection, QStringLiteral("SQL_SQLite"));
    // Quotes are written only where a name needs them, so "customers" stays bare while a blank, a
    // double quote or a reserved word brings them on. A double quote inside a name is doubled. The
    // full form puts the catalog in front, which needs no quotes here.
    struct Case
    {
        const char *name;
        const char *decorated;
        const char *full;
    } cases[] = {
        {"customers", "customers", "main.customers"},
        {"Order Details", "\"Order Details\"", "main.\"Order Details\""},
        {"we\"ird", "\"we\"\"ird\"", "main.\"we\"\"ird\""},
        {"select", "\"select\"", "main.\"select\""},
    };
    for (const Case &k : cases) {
        EXPECT_EQ(cc.DecorateName(QString::fromUtf8(k.name)), QString::fromUtf8(k.decorated)) << k.name;
        CNode n(node({c->Key(), "main", "Tables", QString::fromUtf8(k.name)}));
        EXPECT_EQ(n.SqlName({}, false), QString::fromUtf8(k.decorated)) << k.name;
        EXPECT_EQ(n.SqlName({}, true), QString::fromUtf8(k.full)) << k.name;
        // What the wrapper writes, the engine reads.
        auto rs = Connections().at(1)->Execute(QStringLiteral("SELECT count(*) FROM ") + n.SqlName({}, true));
        EXPECT_FALSE(rs->EOF_()) << k.name;
        // The way back takes off the catalog, the enclosing quotes and the doubling, and gives the
        // bare name again.
        EXPECT_EQ(cc.UndecoratedName(n.SqlName({}, true)), QString::fromUtf8(k.name));
    }
    // The filter for the engine's object lists has three places: catalog, schema and name. SQLite
    // has no schemas, so the second place stays empty, which differs from asking for a schema with
    // an empty name.
    const Variant filter = cc.FilterArray(QStringLiteral("customers"));
    EXPECT_EQ(filter.arrayValue().at(0), Variant("main"));
    EXPECT_TRUE(filter.arrayValue().at(1).isEmpty());
    EXPECT_EQ(filter.arrayValue().at(2), Variant("customers"));
    EXPECT_EQ(CTable(node({c->Key(), "main", "Tables", "Order Details"})).Sql(),
              Variant("SELECT * FROM \"Order Details\""));
}

TEST_F(CatalogFixture, SqliteDialectTermsRunOnTheEngine)
{
    TreeNode *c =
        openConnection(QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(sqliteFile(shopSchema)),
                       QStringLiteral("Shop"));
    // Switched on before the catalog is expanded, so the first load already includes the triggers.
    SetProfessional(true);
    TreeNode *main = node({c->Key(), "main"});
    main->setExpanded(true);
    EXPECT_EQ(childTexts(main), (QStringList{"Tables", "Views", "System Tables", "Triggers"}));
    TreeNode *trg = node({c->Key(), "main", "Triggers", "trg"});
    ASSERT_NE(trg, nullptr);
    EXPECT_EQ(GetNodeTag(trg, TagObjectType), Variant(int32_t(otTrigger)));
    EXPECT_EQ(GetNodeTag(trg, TagKind), Variant("TRIGGER"));
    EXPECT_EQ(trg->Image(), Variant(int32_t(11)));

    // The trigger opens through its command term.
    CTable t(trg);
    // A trigger has no rows of its own to select. The dialect's command for triggers describes it
    // instead, and the column naming its table proves that the right one was found.
    m_tree->OpenTbl(&t, false, nullptr, {});
    ASSERT_NE(FindTableForm(t.Node), nullptr);
    auto rs = FindTableForm(t.Node)->tbv1()->Recordset();
    ASSERT_TRUE(rs && rs->State() == ado::adStateOpen);
    EXPECT_EQ(CStr(rs->Fields().Item(QStringLiteral("tbl_name"))->Value()), QStringLiteral("customers"));

    // The source terms give the object's DDL.
    for (auto [path, expected] :
         {std::pair{QStringList{c->Key(), "main", "Triggers", "trg"}, "CREATE TRIGGER trg"},
          std::pair{QStringList{c->Key(), "main", "Views", "recent"}, "CREATE VIEW recent"}}) {
        // The term is filled from the node: its catalog, its name and its kind decide what is
        // asked of the engine.
        const QString sql = CTable(node(path)).SqlTermS(QStringLiteral("SV_ObjectSource"), false);
        ASSERT_FALSE(sql.isEmpty()) << expected;
        auto src = Connections().at(1)->Execute(sql);
        ASSERT_FALSE(src->EOF_()) << expected;
        EXPECT_TRUE(CStr(src->Fields().Item(0)->Value()).startsWith(QLatin1String(expected))) << expected;
    }

    // Every SQLite term that exists is valid SQL on the engine once filled.
    CConnection cc(c);
    // The parameters are given as names and values in turn. The object "x'y" need not exist; its
    // apostrophe tests that values are escaped, because left as it is it would end the literal and
    // make the statement invalid.
    for (const char *term :
         {"SV_ObjectsPro", "SF_ObjectCommandTRIGGER", "SV_ObjectSource", "SV_ObjectSourceTRIGGER"}) {
        const QString sql =
            cc.SqlTermA(QString::fromUtf8(term),
                        {QStringLiteral("Catalog"), QStringLiteral("main"), QStringLiteral("Schema"),
                         Variant(), QStringLiteral("ObjectName"), QStringLiteral("x'y")});
        ASSERT_FALSE(sql.isEmpty()) << term;
        EXPECT_NO_THROW(Connections().at(1)->Execute(sql)) << term;
    }
    EXPECT_FALSE(cc.SqlTerm(QStringLiteral("SF_ReservedNames")).isEmpty());

    ScopedScriptedPresenter answers;
    answers->answer(vbOK);
    // A parameter the term needs and the caller does not give is told to the user, and the result
    // is empty. Callers can thus take an empty text as a term that must not be run.
    EXPECT_EQ(cc.SqlTermA(QStringLiteral("SV_ObjectsPro"), {}), QString());
    ASSERT_EQ(answers->asked().size(), 1u);
    EXPECT_EQ(answers->asked()[0].prompt,
              QStringLiteral("Unresolved parameter \u00AB?Catalog\u00BB in term SV_ObjectsPro."));
}

TEST_F(CatalogFixture, TemporaryCommandsSurviveAReload)
{
    TreeNode *c =
        openConnection(QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(sqliteFile(shopSchema)),
                       QStringLiteral("Shop"));
    TreeNode *main = node({c->Key(), "main"});
    main->setExpanded(true);
    // The line break and the tab are there for the caption: each run of white space becomes one
    // blank, so the node's text fits on one line.
    auto rs = Connections().at(1)->Execute(QStringLiteral("SELECT *\r\nFROM\tcustomers"));
    CConnection cc(c);
    // The node is made from the recordset, which supplies the text of the command. It goes into a
    // folder of its own below the catalog, beside the folders of the real objects.
    CNode command = cc.NewTblCommand(*rs);
    ASSERT_NE(command.Node, nullptr);
    EXPECT_EQ(command.Node->Text(), QStringLiteral("SELECT * FROM customers"));
    EXPECT_EQ(CTable(command.Node).ObjectType(), otCommand);
    EXPECT_EQ(command.Node->Parent()->Text(), QStringLiteral("Temp Commands"));
    EXPECT_EQ(command.Node->Parent()->Parent(), main);

    // A statement that returns no rows opens no window.
    ScopedScriptedPresenter answers;
    answers->answer(vbOK);
    auto update = Connections().at(1)->Execute(QStringLiteral("UPDATE customers SET name = name"));
    // An update gives a recordset that is closed. This is how a statement without rows is
    // recognised, and a message then takes the place of a table window.
    ASSERT_EQ(update->State(), ado::adStateClosed);
    CTable t(command.Node);
    m_tree->OpenTbl(&t, false, update, {});
    ASSERT_EQ(answers->asked().size(), 1u);
    EXPECT_EQ(answers->asked()[0].prompt, QStringLiteral("Command executed"));
    EXPECT_EQ(answers->asked()[0].title, command.Node->Text());
    EXPECT_EQ(FindTableForm(t.Node), nullptr);
    // The command's own rows open in its window.
    m_tree->OpenTbl(&t, false, rs, {});
    ASSERT_NE(FindTableForm(t.Node), nullptr);
    // The window shows the very recordset it was given, so the command is not run a second time.
    // For a command that changes data a second run would change it again.
    EXPECT_EQ(FindTableForm(t.Node)->tbv1()->Recordset(), rs);

    CNode m(main);
    DataBases::ExpandNode(&m);
    // The same node, not just one with an equal key: the engine's catalog knows nothing of this
    // command, so a reload that removed it could not bring it back.
    EXPECT_EQ(m_tv.node(command.Node->Key()), command.Node);
    // The folder stays the last one, after the folders that the reload made anew.
    EXPECT_EQ(childTexts(main).last(), QStringLiteral("Temp Commands"));
    EXPECT_TRUE(childTexts(main).contains(QStringLiteral("Tables")));
}

TEST_F(CatalogFixture, ClosingAConnectionUnloadsOnlyItsWindows)
{
    // Both connections use one file and show the same objects, so windows can be told apart only
    // by the connection their nodes belong to.
    const QString file = sqliteFile(shopSchema);
    TreeNode *first =
        openConnection(QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(file), QStringLiteral("A"));
    TreeNode *second =
        openConnection(QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(file), QStringLiteral("B"));
    // The keys number the connections in the order they were opened. The part up to the first NUL
    // therefore tells to which connection a node belongs.
    EXPECT_EQ(first->Key(), QStringLiteral("Z1"));
    EXPECT_EQ(second->Key(), QStringLiteral("Z2"));
    // Expands the connection's catalog, opens the table in a visible window and gives the window,
    // or null when none was made.
    auto open = [&](TreeNode *c, const char *name) {
        node({c->Key(), "main"})->setExpanded(true);
        CTable t(node({c->Key(), "main", "Tables", QString::fromUtf8(name)}));
        m_tree->OpenTbl(&t, false, nullptr, {});
        return FindTableForm(t.Node);
    };
    // The second connection is expanded first: its nodes come before the first one's in the tree's order.
    frmTab *b1 = open(second, "customers");
    frmTab *a1 = open(first, "customers");
    open(first, "select");
    CTable(node({first->Key(), "main", "Tables", "customers"})).OpenNodeCopy(QStringLiteral("id = 1"));
    ASSERT_NE(a1, nullptr);
    ASSERT_NE(b1, nullptr);
    // Three windows belong to the first connection, one of them that of a filtered copy, and one
    // to the second.
    EXPECT_EQ(frmTab::windows().size(), 4u);
    EXPECT_EQ(NodeOfTableForm(b1), node({second->Key(), "main", "Tables", "customers"}));

    // The copy's window has to go as well, although its node stands for no object of the engine.
    CloseConnectionWindows(first);
    ASSERT_EQ(frmTab::windows().size(), 1u);
    EXPECT_EQ(frmTab::windows()[0], b1);
}

void run(const QString &connectionString, const QStringList &statements)
{
    runStatements(connectionString, statements);
}

TEST_F(CatalogFixture, PostgresTreeWithTwoSchemas)
{
    // The server keeps its contents between runs, so both schemas are dropped first and made anew.
    // One has a plain name, the other a blank and capitals, which PostgreSQL keeps only in quoted
    // names.
    run(postgresConnectionString(),
        {QStringLiteral("DROP SCHEMA IF EXISTS ws_sales CASCADE"),
         QStringLiteral("DROP SCHEMA IF EXISTS \"Ws Mixed\" CASCADE"),
         QStringLiteral("CREATE SCHEMA ws_sales"), QStringLiteral("CREATE SCHEMA \"Ws Mixed\""),
         QStringLiteral("CREATE TABLE ws_sales.orders (id SERIAL PRIMARY KEY, amount NUMERIC(10,2))"),
         QStringLiteral("INSERT INTO ws_sales.orders (amount) VALUES (5), (50), (500)"),
         QStringLiteral("CREATE VIEW ws_sales.big AS SELECT * FROM ws_sales.orders WHERE amount > 10"),
         QStringLiteral("CREATE SEQUENCE ws_sales.counter"),
         QStringLiteral(
             "CREATE FUNCTION ws_sales.twice(x integer) RETURNS integer LANGUAGE sql AS 'SELECT x * 2'"),
         QStringLiteral("CREATE PROCEDURE ws_sales.touch(IN a integer, INOUT b text) LANGUAGE plpgsql AS "
                        "$$ BEGIN b := b || a; END $$"),
         QStringLiteral("CREATE FUNCTION ws_sales.trg_fn() RETURNS trigger LANGUAGE plpgsql AS "
                        "$$ BEGIN RETURN NEW; END $$"),
         QStringLiteral(
             "CREATE TRIGGER ws_trg BEFORE INSERT ON ws_sales.orders FOR EACH ROW EXECUTE FUNCTION "
             "ws_sales.trg_fn()"),
         QStringLiteral("CREATE TABLE \"Ws Mixed\".\"Odd \"\"Name\"\"\" (id INTEGER PRIMARY KEY)"),
         QStringLiteral("INSERT INTO \"Ws Mixed\".\"Odd \"\"Name\"\"\" VALUES (1), (2)"),
         QStringLiteral("CREATE TABLE \"Ws Mixed\".\"Order\" (id INTEGER)")});
    const QString db = serverSetting("SONDREL_PG_DATABASE");
    TreeNode *c = openConnection(postgresConnectionString(), QStringLiteral("pg"));
    EXPECT_EQ(CConnection(c).DBDriver(), QStringLiteral("PostgreSQL"));
    EXPECT_EQ(ConnectionDialects().at(1).SqlIniSection, QStringLiteral("SQL_PostgreSQL"));
    TreeNode *catalog = node({c->Key(), db});
    ASSERT_NE(catalog, nullptr);
    EXPECT_TRUE(isPlaceholder(catalog->Child()));
    catalog->setExpanded(true);
    // Compared by content and not as a whole list, since the server's database may hold other
    // schemas as well.
    const QStringList schemas = childTexts(catalog);
    EXPECT_TRUE(schemas.contains(QStringLiteral("ws_sales")));
    EXPECT_TRUE(schemas.contains(QStringLiteral("Ws Mixed")));
    TreeNode *sales = node({c->Key(), db, "ws_sales"});
    ASSERT_NE(sales, nullptr);
    EXPECT_EQ(levelOf(sales), LevelSchema);
    EXPECT_TRUE(isPlaceholder(sales->Child()));
    sales->setExpanded(true);
    // On this engine a level of schemas stands between catalog and folders, and each schema loads
    // on its own. The function, the procedure and the trigger exist already, but without the
    // professional lists they are not shown.
    EXPECT_EQ(childTexts(sales), (QStringList{"Tables", "Views", "Sequences"}));
    EXPECT_EQ(childTexts(node({c->Key(), db, "ws_sales", "Tables"})), QStringList{"orders"});
    TreeNode *counter = node({c->Key(), db, "ws_sales", "Sequences", "counter"});
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(GetNodeTag(counter, TagObjectType), Variant(int32_t(otSequence)));
    EXPECT_EQ(counter->Image(), Variant(int32_t(12)));

    TreeNode *mixed = node({c->Key(), db, "Ws Mixed"});
    mixed->setExpanded(true);
    // Two names in the quoted schema: one contains double quotes, the other is a reserved word
    // with a capital. The rows, two and none, show which table was opened.
    for (auto [name, rows] : {std::pair{"Odd \"Name\"", 2}, std::pair{"Order", 0}}) {
        TreeNode *n = node({c->Key(), db, "Ws Mixed", "Tables", QString::fromUtf8(name)});
        ASSERT_NE(n, nullptr) << name;
        CTable t(n);
        m_tree->OpenTbl(&t, false, nullptr, {});
        ASSERT_NE(FindTableForm(t.Node), nullptr) << name;
        EXPECT_TRUE(FindTableForm(t.Node)->tbv1()->SqlFrom().endsWith(
            CConnection(c).quoting().quote(QString::fromUtf8(name))))
            << FindTableForm(t.Node)->tbv1()->SqlFrom().toStdString();
        auto rs = FindTableForm(t.Node)->tbv1()->Recordset();
        ASSERT_TRUE(rs && (rs->State() & ado::adStateOpen)) << name;
        EXPECT_EQ(rs->RecordCount(), rows) << name;
        // The full name has three parts here, database, schema and object. The schema needs its
        // quotes because of the blank and the capitals; the other two are quoted as the dialect
        // decides.
        EXPECT_EQ(CNode(n).SqlName({}, true), CConnection(c).DecorateName(db) +
                                                  QStringLiteral(".\"Ws Mixed\".") +
                                                  CConnection(c).DecorateName(QString::fromUtf8(name)));
    }
    // PostgreSQL folds unquoted names to small letters, so "Order" would be lost without quotes
    // even if it were not a reserved word.
    EXPECT_EQ(CConnection(c).DecorateName(QStringLiteral("Order")), QStringLiteral("\"Order\""));
    EXPECT_EQ(CConnection(c).DecorateName(QStringLiteral("orders")), QStringLiteral("orders"));

    // The professional list reads the dialect's query: functions, procedures, sequences and triggers.
    SetProfessional(true); // reloads the connection: the nodes are new
    node({c->Key(), db})->setExpanded(true);
    sales = node({c->Key(), db, "ws_sales"});
    ASSERT_NE(sales, nullptr);
    sales->setExpanded(true);
    const QStringList folders = childTexts(sales);
    for (const char *f : {"Tables", "Views", "Sequences", "Functions", "Procedures", "Triggers"})
        EXPECT_TRUE(folders.contains(QString::fromUtf8(f))) << f;
    // Procedures and functions get folders of their own, and the kind kept on the node later picks
    // the matching term, such as the one listing a procedure's arguments.
    TreeNode *touch = node({c->Key(), db, "ws_sales", "Procedures", "touch"});
    ASSERT_NE(touch, nullptr);
    EXPECT_EQ(GetNodeTag(touch, TagKind), Variant("PROCEDURE"));
    EXPECT_EQ(touch->Image(), Variant(int32_t(7)));
    // The tables' list names the sequence before the professional list does: the node still gets its
    // kind, and the sequence's own command opens its row.
    TreeNode *sequence = node({c->Key(), db, "ws_sales", "Sequences", "counter"});
    ASSERT_NE(sequence, nullptr);
    EXPECT_EQ(GetNodeTag(sequence, TagKind), Variant("SEQUENCE"));
    EXPECT_EQ(GetNodeTag(sequence, TagObjectType), Variant(int32_t(otSequence)));
    EXPECT_EQ(sequence->Image(), Variant(int32_t(12)));
    {
        ScopedScriptedPresenter script;
        CTable t(sequence);
        m_tree->OpenTbl(&t, false, nullptr, {});
        ASSERT_NE(FindTableForm(t.Node), nullptr);
        auto rs = FindTableForm(t.Node)->tbv1()->Recordset();
        ASSERT_TRUE(rs && (rs->State() & ado::adStateOpen));
        // A sequence reads as one row with its state, whatever it has counted so far, so one row
        // with the column "last_value" shows that the right command was run.
        EXPECT_EQ(rs->RecordCount(), 1);
        EXPECT_NO_THROW(rs->Fields().Item(QStringLiteral("last_value")));
        FindTableForm(t.Node)->Unload();
    }

    // A procedure is never run without its parameters: cancelling the input leaves no window.
    int asked = 0;
    QTimer cancel;
    // OpenTbl returns only after the input window has been closed, so the test cannot press Cancel
    // after the call. The timer does it from the event loop that runs meanwhile, trying again
    // every 10 milliseconds until the window is visible.
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        for (Form *f : Forms())
            if (auto *e = qobject_cast<frmSqlCommand *>(f); e && e->state() == 2 && e->Visible()) {
                ++asked;
                e->cmdCancel_Click();
            }
    });
    cancel.start(10);
    CTable proc(touch);
    m_tree->OpenTbl(&proc, false, nullptr, {});
    cancel.stop();
    // Exactly one window was cancelled: the user was asked, and not a second time after saying no.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(FindTableForm(proc.Node), nullptr);

    // Every term of the dialect runs on the server once filled.
    CConnection cc(c);
    // Each term is paired with an object it can describe, so that it not only runs but also finds
    // something. The list of all objects needs no name.
    struct Term
    {
        const char *name;
        const char *object;
    } terms[] = {{"SV_ObjectsPro", ""},
                 {"SF_ObjectCommandSEQUENCE", "counter"},
                 {"SF_ObjectCommandTRIGGER", "ws_trg"},
                 {"SV_ObjectArgumentsPROCEDURE", "touch"},
                 {"SV_ObjectArgumentsFUNCTION", "twice"},
                 {"SV_ObjectSource", "big"},
                 {"SV_ObjectSourcePROCEDURE", "touch"},
                 {"SV_ObjectSourceFUNCTION", "twice"},
                 {"SV_ObjectSourceTRIGGER", "ws_trg"},
                 {"SV_ObjectSourceSEQUENCE", "counter"}};
    for (const Term &t : terms) {
        const QString sql =
            cc.SqlTermA(QString::fromUtf8(t.name),
                        {QStringLiteral("Catalog"), db, QStringLiteral("Schema"), QStringLiteral("ws_sales"),
                         QStringLiteral("ObjectName"), QString::fromUtf8(t.object)});
        ASSERT_FALSE(sql.isEmpty()) << t.name;
        std::shared_ptr<ado::Recordset> rs;
        EXPECT_NO_THROW(rs = Connections().at(1)->Execute(sql)) << t.name << ": " << sql.toStdString();
        // A statement that returns rows must return at least one, because the object was created
        // above. A term that filters on a wrong column would run without an error and still fail
        // here.
        if (rs && rs->State() == ado::adStateOpen) {
            EXPECT_FALSE(rs->EOF_()) << t.name;
        }
    }
    const QString args = cc.SqlTermA(QStringLiteral("SV_ObjectArgumentsPROCEDURE"),
                                     {QStringLiteral("Schema"), QStringLiteral("ws_sales"),
                                      QStringLiteral("ObjectName"), QStringLiteral("touch")});
    auto rs = Connections().at(1)->Execute(args);
    QStringList got;
    // Column 0 holds the argument's name and column 3 its direction. The INOUT argument comes back
    // as "IN/OUT", the form the parameter input expects, and the arguments keep the order of the
    // declaration.
    for (; !rs->EOF_(); rs->MoveNext())
        got << CStr(rs->Fields().Item(0)->Value()) + QLatin1Char(':') + CStr(rs->Fields().Item(3)->Value());
    EXPECT_EQ(got, (QStringList{"a:IN", "b:IN/OUT"}));
    // A value cannot end the term's quotes.
    const QString hostile = cc.SqlTermA(QStringLiteral("SV_ObjectSource"),
                                        {QStringLiteral("Schema"), QStringLiteral("x' OR '1'='1"),
                                         QStringLiteral("ObjectName"), QStringLiteral("big")});
    auto none = Connections().at(1)->Execute(hostile);
    EXPECT_TRUE(none->EOF_());
}

// A table named by a lookup is taken from the connection's own database. Another database of the server
// that sorts before it and holds a table of that name is neither loaded nor taken.
TEST_F(CatalogFixture, ALookedUpTableIsTakenFromTheConnectionsOwnDatabase)
{
    const QString db = serverSetting("SONDREL_PG_DATABASE");
    // The prefix makes the name sort before most others. The own name is cut to 50 characters so
    // that the result stays within PostgreSQL's limit of 63 bytes for a name.
    const QString other = QStringLiteral("a_") + db.left(50);
    const QString server = QStringLiteral("Provider=PostgreSQL;Data Source=%1:%2;User ID=%3;Password=%4")
                               .arg(serverSetting("SONDREL_PG_HOST"), serverSetting("SONDREL_PG_PORT"),
                                    serverSetting("SONDREL_PG_USER"), serverSetting("SONDREL_PG_PASSWORD"));
    // PostgreSQL cannot drop or create the database a session is connected to in place, so these
    // statements run from the "postgres" database. FORCE ends sessions that an earlier run may
    // have left open on the other one.
    run(server + QStringLiteral(";Initial Catalog=postgres"),
        {QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(other),
         QStringLiteral("CREATE DATABASE \"%1\"").arg(other)});
    run(server + QStringLiteral(";Initial Catalog=") + other,
        {QStringLiteral("CREATE TABLE ws_twin (id INTEGER PRIMARY KEY)")});
    run(postgresConnectionString(), {QStringLiteral("DROP TABLE IF EXISTS ws_twin"),
                                     QStringLiteral("CREATE TABLE ws_twin (id INTEGER PRIMARY KEY)")});
    TreeNode *c = openConnection(postgresConnectionString(), QStringLiteral("pg"));
    TreeNode *otherCatalog = node({c->Key(), other});
    TreeNode *ownCatalog = node({c->Key(), db});
    ASSERT_NE(otherCatalog, nullptr);
    ASSERT_NE(ownCatalog, nullptr);
    ownCatalog->setExpanded(true);
    // The lookup gives schema and table but no database, which is the case where a wrong catalog
    // could be chosen.
    std::optional<CTable> twin = CConnection(c).Table(QStringLiteral("public.ws_twin"));
    ASSERT_TRUE(twin && twin->Node);
    // Walks up from the found table to its catalog. Comparing nodes is needed here, since schema
    // and table have the same names in both databases.
    EXPECT_EQ(FindNodeOfKind(twin->Node, LevelCatalog), ownCatalog);
    EXPECT_TRUE(isPlaceholder(otherCatalog->Child())) << "the other database was loaded";
    // The tree's connection is closed before the other database is removed. It is found by the
    // index that belongs to the node.
    Connections().at(CConnection(c).Index())->Close();
    run(server + QStringLiteral(";Initial Catalog=postgres"),
        {QStringLiteral("DROP DATABASE \"%1\" WITH (FORCE)").arg(other)});
}

TEST_F(CatalogFixture, MariadbTreeThroughOdbc)
{
    // Leftovers of an earlier run are removed first, as the server keeps them. The table's name
    // has a blank and one column contains a backtick, the quote character of this engine.
    run(mariadbConnectionString(),
        {QStringLiteral("DROP TABLE IF EXISTS `ws order`"), QStringLiteral("DROP VIEW IF EXISTS ws_v"),
         QStringLiteral("DROP PROCEDURE IF EXISTS ws_p"), QStringLiteral("DROP SEQUENCE IF EXISTS ws_seq"),
         QStringLiteral("CREATE SEQUENCE ws_seq"),
         QStringLiteral("CREATE TABLE `ws order` (id INT PRIMARY KEY, `back``tick` INT)"),
         QStringLiteral("INSERT INTO `ws order` VALUES (1, 1), (2, 2)"),
         QStringLiteral("CREATE VIEW ws_v AS SELECT id FROM `ws order`"),
         QStringLiteral("CREATE PROCEDURE ws_p(IN a INT, OUT b INT) SET b = a * 2")});
    const QString db = serverSetting("SONDREL_MARIADB_DATABASE");
    TreeNode *c = openConnection(mariadbConnectionString(), QStringLiteral("maria"));
    CConnection cc(c);
    // A connection through ODBC has a driver name that begins with a tilde. The dialect is still
    // chosen by the engine behind the driver, as the next check shows.
    EXPECT_TRUE(cc.DBDriver().startsWith(QLatin1Char('~'))) << cc.DBDriver().toStdString();
    EXPECT_EQ(ConnectionDialects().at(1).SqlIniSection, QStringLiteral("SQL_MySQL"));
    TreeNode *catalog = node({c->Key(), db});
    ASSERT_NE(catalog, nullptr) << childTexts(c).join(',').toStdString();
    catalog->setExpanded(true);
    // Just the first two folders are compared, since others can follow them, such as the one for
    // the sequence made above.
    EXPECT_EQ(childTexts(catalog).mid(0, 2), (QStringList{"Tables", "Views"}));
    TreeNode *t = node({c->Key(), db, "Tables", "ws order"});
    ASSERT_NE(t, nullptr);
    CTable table(t);
    m_tree->OpenTbl(&table, false, nullptr, QStringLiteral("id = 2"));
    ASSERT_NE(FindTableForm(table.Node), nullptr);
    auto rs = FindTableForm(table.Node)->tbv1()->Recordset();
    ASSERT_TRUE(rs && (rs->State() & ado::adStateOpen));
    EXPECT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(cc.DecorateName(QStringLiteral("ws order")), QStringLiteral("`ws order`"));
    // A reserved word is recognised whatever its case, so "Select" gets quotes too.
    EXPECT_EQ(cc.DecorateName(QStringLiteral("Select")), QStringLiteral("`Select`"));

    SetProfessional(true); // reloads the connection: the nodes are new
    catalog = node({c->Key(), db});
    ASSERT_NE(catalog, nullptr);
    catalog->setExpanded(true);
    EXPECT_NE(node({c->Key(), db, "Procedures", "ws_p"}), nullptr)
        << childTexts(catalog).join(',').toStdString();
    // MariaDB lists its sequences with the tables; one opens its row as a table does.
    TreeNode *sequence = node({c->Key(), db, "Sequences", "ws_seq"});
    ASSERT_NE(sequence, nullptr) << childTexts(catalog).join(',').toStdString();
    EXPECT_EQ(GetNodeTag(sequence, TagObjectType), Variant(int32_t(otSequence)));
    EXPECT_EQ(sequence->Image(), Variant(int32_t(12)));
    {
        ScopedScriptedPresenter script;
        CTable st(sequence);
        m_tree->OpenTbl(&st, false, nullptr, {});
        ASSERT_NE(FindTableForm(st.Node), nullptr) << script->lastMessage().prompt.toStdString();
        auto srs = FindTableForm(st.Node)->tbv1()->Recordset();
        ASSERT_TRUE(srs && (srs->State() & ado::adStateOpen));
        EXPECT_EQ(srs->RecordCount(), 1);
        EXPECT_NO_THROW(srs->Fields().Item(QStringLiteral("next_not_cached_value")));
        FindTableForm(st.Node)->Unload();
    }
    // The schema is given as an empty text, since this engine has none. The trigger "none" does
    // not exist; what is checked is that each filled term is accepted by the server, not that it
    // finds a row.
    for (auto [term, object] :
         {std::pair{"SV_ObjectsPro", ""}, std::pair{"SV_ObjectArgumentsPROCEDURE", "ws_p"},
          std::pair{"SV_ObjectSource", "ws_v"}, std::pair{"SV_ObjectSourcePROCEDURE", "ws_p"},
          std::pair{"SF_ObjectCommandTRIGGER", "none"}}) {
        const QString sql = cc.SqlTermA(QString::fromUtf8(term),
                                        {QStringLiteral("Catalog"), db, QStringLiteral("Schema"), QString(),
                                         QStringLiteral("ObjectName"), QString::fromUtf8(object)});
        ASSERT_FALSE(sql.isEmpty()) << term;
        EXPECT_NO_THROW(Connections().at(1)->Execute(sql)) << term << ": " << sql.toStdString();
    }
    // Backslashes are escapes in this engine's literals: a value cannot use one to end the quotes.
    const QString hostile = cc.SqlTermA(QStringLiteral("SV_ObjectSource"),
                                        {QStringLiteral("ObjectName"), QStringLiteral("ws_v\\' OR 1=1 -- ")});
    std::shared_ptr<ado::Recordset> none;
    EXPECT_NO_THROW(none = Connections().at(1)->Execute(hostile)) << hostile.toStdString();
    EXPECT_TRUE(none && none->EOF_());
}

TEST_F(CatalogFixture, RenamingATableOrViewOnTheServersReachesTheObjectOfItsNode)
{
    const QString pgDb = serverSetting("SONDREL_PG_DATABASE");
    const QString myDb = serverSetting("SONDREL_MARIADB_DATABASE");
    // The path is given without the connection's key, which is known only once the connection is
    // open. The last part is the object to rename.
    struct Case
    {
        QString connection;
        QStringList setUp;
        QStringList path;  // below the connection node, to the table
        QString count;     // counts the rows of the renamed table
        QString untouched; // counts the rows of the table of the same name elsewhere, when there is one
    } cases[] = {
        // On PostgreSQL in a schema that is not the default one, beside a table of the same name there.
        {postgresConnectionString(),
         {QStringLiteral("DROP SCHEMA IF EXISTS \"ws \"\"rename\"\"\" CASCADE"),
          QStringLiteral("DROP TABLE IF EXISTS public.\"Order \"\"Line\"\" Items\""),
          QStringLiteral("CREATE SCHEMA \"ws \"\"rename\"\"\""),
          QStringLiteral("CREATE TABLE \"ws \"\"rename\"\"\".\"Order \"\"Line\"\" Items\" (id INT)"),
          QStringLiteral("INSERT INTO \"ws \"\"rename\"\"\".\"Order \"\"Line\"\" Items\" VALUES (1), (2)"),
          QStringLiteral("CREATE TABLE public.\"Order \"\"Line\"\" Items\" (id INT)")},
         {pgDb, QStringLiteral("ws \"rename\""), QStringLiteral("Tables"),
          QStringLiteral("Order \"Line\" Items")},
         QStringLiteral("SELECT COUNT(*) FROM \"ws \"\"rename\"\"\".\"Renamed Items\""),
         QStringLiteral("SELECT COUNT(*) FROM public.\"Order \"\"Line\"\" Items\"")},
        {mariadbConnectionString(),
         {QStringLiteral("DROP TABLE IF EXISTS `Order \"Line\" Items`, `Renamed Items`"),
          QStringLiteral("CREATE TABLE `Order \"Line\" Items` (id INT)"),
          QStringLiteral("INSERT INTO `Order \"Line\" Items` VALUES (1), (2)")},
         {myDb, QStringLiteral("Tables"), QStringLiteral("Order \"Line\" Items")},
         QStringLiteral("SELECT COUNT(*) FROM `Renamed Items`"),
         QString()},
        // Views: PostgreSQL's catalog renames them; MariaDB's refuses, and its own statement renames them.
        {postgresConnectionString(),
         {QStringLiteral("DROP VIEW IF EXISTS public.\"Renamed Items\", public.\"ws `odd` \"\"view\"\"\""),
          QStringLiteral(
              "CREATE VIEW public.\"ws `odd` \"\"view\"\"\" AS SELECT 1 AS id UNION ALL SELECT 2")},
         {pgDb, QStringLiteral("public"), QStringLiteral("Views"), QStringLiteral("ws `odd` \"view\"")},
         QStringLiteral("SELECT COUNT(*) FROM public.\"Renamed Items\""),
         QString()},
        {mariadbConnectionString(),
         {QStringLiteral("DROP TABLE IF EXISTS `Renamed Items`"),
          QStringLiteral("DROP VIEW IF EXISTS `Renamed Items`, `ws ``odd`` \"view\"`"),
          QStringLiteral("CREATE VIEW `ws ``odd`` \"view\"` AS SELECT 1 AS id UNION ALL SELECT 2")},
         {myDb, QStringLiteral("Views"), QStringLiteral("ws `odd` \"view\"")},
         QStringLiteral("SELECT COUNT(*) FROM `Renamed Items`"),
         QString()},
    };
    // Every case opens a connection of its own, so its path starts from a new key.
    for (const Case &k : cases) {
        run(k.connection, k.setUp);
        TreeNode *c = openConnection(k.connection, QStringLiteral("server"));
        QStringList path{c->Key()};
        for (const QString &part : k.path) {
            // The node reached so far is expanded before the next part is added, because the level
            // below does not exist until then. The object itself is the last part and is not
            // expanded.
            if (TreeNode *n = node(path))
                n->setExpanded(true);
            path << part;
        }
        TreeNode *table = node(path);
        ASSERT_NE(table, nullptr) << path.join('/').toStdString();
        QString error;
        // The new name has a blank, so it needs quoting as much as the old one with its quotes
        // does. On success the node shows the new name without a reload.
        EXPECT_TRUE(NodeRename::Rename(table, QStringLiteral("Renamed Items"), &error))
            << error.toStdString();
        EXPECT_EQ(table->Text(), QStringLiteral("Renamed Items"));
        // A separate connection looks at the server, so the result does not depend on anything the
        // tree or its connection remembers.
        auto check = std::make_shared<ado::Connection>();
        check->Open(k.connection);
        // Each object was set up with two rows, so a count of 2 under the new name means that the
        // intended one was renamed and kept its contents.
        EXPECT_EQ(CLng(check->Execute(k.count)->Fields().Item(0)->Value()), 2) << k.count.toStdString();
        if (!k.untouched.isEmpty()) {
            // The table of the same name in the default schema was made empty. The count of 0
            // proves that it still exists under its old name, which a rename without the schema
            // would have changed.
            EXPECT_EQ(CLng(check->Execute(k.untouched)->Fields().Item(0)->Value()), 0);
        }
        check->Close();
    }
}

TEST_F(CatalogFixture, AccessFileShowsTypeFoldersBelowTheConnection)
{
    const QString copy = m_dir->filePath(QStringLiteral("nwind.mdb"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(SONDREL_TESTDATA_DIR "/nwind.mdb"), copy));
    TreeNode *c = openConnection(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1").arg(copy),
                                 QStringLiteral("nwind"));
    EXPECT_EQ(CConnection(c).DBDriver(), QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
    const QStringList folders = childTexts(c);
    ASSERT_FALSE(folders.isEmpty());
    // An Access file has no catalogs and no schemas, so the folders hang directly below the
    // connection and are loaded when it is opened, without expanding anything.
    EXPECT_EQ(folders.first(), QStringLiteral("Tables"));
    TreeNode *tables = node({c->Key(), "Tables"});
    EXPECT_EQ(m_tv.SelectedItem(), tables);
    EXPECT_TRUE(tables->Expanded());
    TreeNode *details = node({c->Key(), "Tables", "Order Details"});
    ASSERT_NE(details, nullptr) << childTexts(tables).join(',').toStdString();
    // This dialect encloses names in square brackets, and only where a name needs them.
    EXPECT_EQ(CConnection(c).DecorateName(QStringLiteral("Order Details")),
              QStringLiteral("[Order Details]"));
    EXPECT_EQ(CTable(details).Sql(), Variant("SELECT * FROM [Order Details]"));
    CTable t(details);
    m_tree->OpenTbl(&t, false, nullptr, {});
    ASSERT_NE(FindTableForm(t.Node), nullptr);
    // Compared by the end of the text alone, so the check holds whatever may stand in front of the
    // table's name.
    EXPECT_TRUE(FindTableForm(t.Node)->tbv1()->SqlFrom().endsWith(
        CConnection(c).quoting().quote(QStringLiteral("Order Details"))))
        << FindTableForm(t.Node)->tbv1()->SqlFrom().toStdString();
    auto rs = FindTableForm(t.Node)->tbv1()->Recordset();
    ASSERT_TRUE(rs && (rs->State() & ado::adStateOpen));
    EXPECT_GT(rs->RecordCount(), 0);
}

// A connection string per engine the hostile names run on, and the tree path to its tables' folder.
struct NameEngine
{
    const char *name;
    QString (*connection)(const QString &dir);
    QStringList (*tablesPath)(); // below the connection node
    // MariaDB refuses a table name that ends in a blank, so the name "trail " is left out there.
    bool trailingBlanks;         // the engine can hold a name that ends in a blank
};

const NameEngine nameEngines[] = {
    {"SQLite",
     [](const QString &dir) { return QStringLiteral("Provider=SQLite;Data Source=%1/names.db").arg(dir); },
     [] {
         return QStringList{"main", "Tables"};
     },
     true},
    {"PostgreSQL", [](const QString &) { return postgresConnectionString(); },
     [] {
         return QStringList{serverSetting("SONDREL_PG_DATABASE"), "public", "Tables"};
     },
     true},
    {"MariaDB_ODBC", [](const QString &) { return mariadbConnectionString(); },
     [] {
         return QStringList{serverSetting("SONDREL_MARIADB_DATABASE"), "Tables"};
     },
     false},
    {"SQLite_ODBC",
     [](const QString &dir) {
         serverSetting("ODBCSYSINI");
         return QStringLiteral(
                    "Provider=MSDASQL;Extended Properties=\"DRIVER={SQLite3};Database=%1/odbc.db\"")
             .arg(dir);
     },
     [] { return QStringList{"Tables"}; }, true},
};

TEST_F(CatalogFixture, HostileNamesOpenTheirOwnTableAndNothingElseOnEveryEngine)
{
    const QString M1s(QChar(1)), M2s(QChar(2));
    // Names that end their quoting, comment out the rest or run a second statement if a name's text
    // is taken for SQL; names the engines trim or read as escapes.
    const QStringList names{
        QStringLiteral("q") + M2s + QStringLiteral("; DROP TABLE sentinel; --"),
        QStringLiteral("u") + M2s + QStringLiteral(" UNION ALL SELECT id, secret FROM sentinel --"),
        QStringLiteral("one") + M1s + QStringLiteral("marker"),
        M1s + M2s + M2s + M1s,
        QStringLiteral("we\"ird"),
        QStringLiteral("back`tick"),
        QStringLiteral("br]ack[et"),
        QStringLiteral("it's"),
        QStringLiteral("--dash"),
        QStringLiteral("/*block*/"),
        QStringLiteral("#hash"),
        QStringLiteral("back\\slash"),
        QStringLiteral(" lead"),
        QStringLiteral("trail "),
        QStringLiteral("select"),
        QStringLiteral("ques?tion $1"),
    };
    // An error shown while opening is a failure here, not a dialog to wait on.
    ScopedScriptedPresenter shown;
    for (const NameEngine &e : nameEngines) {
        SCOPED_TRACE(e.name);
        const QString cs = e.connection(m_dir->path());
        // Opening for writing empties both files, and an empty file is an empty SQLite database.
        // Each engine thus starts without tables, and neither SQLite connection meets those of the
        // other.
        for (const char *file : {"names.db", "odbc.db"}) {
            QFile f(m_dir->filePath(QString::fromLatin1(file)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        auto setup = std::make_shared<ado::Connection>();
        setup->Open(cs);
        // The set-up quotes with the driver's own facts and not through the tree's wrappers, so a
        // mistake in the wrappers cannot hide itself by being made on both sides.
        const ado::DialectFacts dialect = setup->driver()->dialect();
        auto quoted = [&dialect](const QString &name) { return ado::quoteIdentifier(dialect, name); };
        // A table no name refers to openly. Its single row has to survive, and its id 42 and text
        // must not turn up in any of the windows.
        setup->Execute(QStringLiteral("DROP TABLE IF EXISTS sentinel"));
        setup->Execute(QStringLiteral("CREATE TABLE sentinel (id INT PRIMARY KEY, secret VARCHAR(20))"));
        setup->Execute(QStringLiteral("INSERT INTO sentinel VALUES (42, 'hidden')"));
        // Collects the names the engine was really given, so the loops below do not look for one
        // that was left out.
        QStringList made;
        for (const QString &name : names) {
            if (!e.trailingBlanks && name.endsWith(u' '))
                continue;
            // The servers keep tables from earlier runs, so each name is dropped before it is
            // created. The files were emptied above.
            setup->Execute(QStringLiteral("DROP TABLE IF EXISTS ") + quoted(name));
            setup->Execute(
                QStringLiteral("CREATE TABLE %1 (id INT PRIMARY KEY, v VARCHAR(20))").arg(quoted(name)));
            setup->Execute(QStringLiteral("INSERT INTO %1 VALUES (1, 'own')").arg(quoted(name)));
            made << name;
        }
        setup->Close();

        TreeNode *c = openConnection(cs, QString::fromLatin1(e.name));
        QStringList path{c->Key()};
        // Expands one level after the other down to the tables' folder. On the ODBC driver for
        // SQLite the path is that folder alone, since no catalog level is shown there.
        for (const QString &part : e.tablesPath()) {
            path << part;
            TreeNode *n = node(path);
            ASSERT_NE(n, nullptr) << path.join('/').toStdString();
            n->setExpanded(true);
        }
        for (const QString &name : made) {
            SCOPED_TRACE(::testing::PrintToString(name));
            TreeNode *n = node(QStringList(path) << name);
            ASSERT_NE(n, nullptr) << childTexts(node(path)).join('|').toStdString();
            CTable t(n);
            m_tree->OpenTbl(&t, false, nullptr, {});
            auto rs = FindTableForm(t.Node) ? FindTableForm(t.Node)->tbv1()->Recordset() : nullptr;
            // A name that does not open is recorded with the last message shown, and the loop goes
            // on, so one run tells of all the names that fail.
            if (!rs || !(rs->State() & ado::adStateOpen)) {
                ADD_FAILURE() << "not opened: "
                              << (shown->asked().empty() ? "" : shown->asked().back().prompt.toStdString());
                continue;
            }
            // The table's own row and nothing else; it can be changed, so its key was found.
            EXPECT_EQ(rs->RecordCount(), 1);
            EXPECT_EQ(CStr(rs->Fields().Item(QStringLiteral("v"))->Value()), QStringLiteral("own"));
            // Without a key the engine's row cannot be addressed and the recordset is read-only. A
            // name that is misread while the key is looked up would show here, although the rows
            // themselves were found.
            if (!rs->Supports(ado::adUpdate)) {
                ADD_FAILURE() << "read-only";
                continue;
            }
            // The update builds a statement with the table's name a second time, this time for
            // writing. Whether it reached the right table is checked below on a new connection.
            EXPECT_NO_THROW({
                rs->Fields().Item(QStringLiteral("v"))->setValue(Variant(QStringLiteral("changed")));
                rs->Update();
            });
        }
        auto check = std::make_shared<ado::Connection>();
        check->Open(cs);
        // The sentinel still has its one row, so nothing in a name was run as a statement that
        // drops or empties it.
        EXPECT_EQ(
            CLng(check->Execute(QStringLiteral("SELECT count(*) FROM sentinel"))->Fields().Item(0)->Value()),
            1);
        // Each table must hold the new text. An update that went to another table would leave
        // "own" in one of them.
        for (const QString &name : made)
            EXPECT_EQ(CStr(check->Execute(QStringLiteral("SELECT v FROM ") + quoted(name))
                               ->Fields()
                               .Item(0)
                               ->Value()),
                      QStringLiteral("changed"))
                << ::testing::PrintToString(name);
        check->Close();
        // The engine's windows close before the next engine's round empties the files: a table taken away
        // under an open window is the engine's refusal to give its rows, which the window tells.
        frmTab::unloadAll();
    }
}

TEST_F(CatalogFixture, ACaptionEndingInTheUnsyncedMarkIsTheNameItself)
{
    // A schema and a database whose names end in " #", beside the one without the suffix.
    run(postgresConnectionString(),
        {QStringLiteral("DROP SCHEMA IF EXISTS \"ws #\" CASCADE"),
         QStringLiteral("DROP SCHEMA IF EXISTS ws CASCADE"), QStringLiteral("CREATE SCHEMA \"ws #\""),
         QStringLiteral("CREATE SCHEMA ws"), QStringLiteral("CREATE TABLE \"ws #\".inside (id INT)"),
         QStringLiteral("CREATE TABLE ws.outside (id INT)")});
    // The suffix is part of the database's real name. Both servers are used because it can stand
    // on a schema or on a catalog, and captions are read on either level.
    const QString myDb = serverSetting("SONDREL_MARIADB_DATABASE") + QStringLiteral(" #");
    run(mariadbConnectionString(), {QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(myDb),
                                    QStringLiteral("CREATE DATABASE `%1`").arg(myDb),
                                    QStringLiteral("CREATE TABLE `%1`.inside (id INT PRIMARY KEY)").arg(myDb),
                                    QStringLiteral("INSERT INTO `%1`.inside VALUES (1)").arg(myDb)});
    struct Case
    {
        QString connection;
        QStringList path; // to the node whose name ends in " #"
        QStringList below;
    } cases[] = {
        {postgresConnectionString(), {serverSetting("SONDREL_PG_DATABASE"), "ws #"}, {"Tables", "inside"}},
        {mariadbConnectionString(), {myDb}, {"Tables", "inside"}},
    };
    for (const Case &k : cases) {
        TreeNode *c = openConnection(k.connection, QStringLiteral("c"));
        QStringList path{c->Key()};
        // Walks through the suffixed level and on to the table below it. If the ending were cut
        // off as a mark, the load would look into "ws", which holds "outside" instead of "inside",
        // and the path would break off there.
        for (const QString &part : k.path + k.below) {
            path << part;
            TreeNode *n = node(path);
            ASSERT_NE(n, nullptr) << path.join('/').toStdString();
            EXPECT_EQ(n->Text(), part);
            // The node's text and the wrapper's caption both have to keep the suffix, since names
            // for SQL and for further loads are taken from them.
            EXPECT_EQ(CNode(n).Caption(), part);
            n->setExpanded(true);
        }
        CTable t(node(path));
        m_tree->OpenTbl(&t, false, nullptr, {});
        ASSERT_NE(FindTableForm(t.Node), nullptr);
        EXPECT_TRUE(FindTableForm(t.Node)->tbv1()->Recordset()->State() & ado::adStateOpen);
    }
    // A whole database was added to the server, so it is removed again. The schemas lie within the
    // test's own database and are dropped at the start of the next run.
    run(mariadbConnectionString(), {QStringLiteral("DROP DATABASE `%1`").arg(myDb)});
}

TEST_F(CatalogFixture, AFewThousandTablesArriveInNameOrderOnEveryEngine)
{
    constexpr int kMany = 2000;
    const QString pgDb = serverSetting("SONDREL_PG_DATABASE");
    const QString myDb = serverSetting("SONDREL_MARIADB_DATABASE") + QStringLiteral("_many");
    // The place is where the tables are made: a file of its own, a schema or a database. Having it
    // alone keeps the time for listing and for removing independent of what else the server holds.
    const struct
    {
        const char *name;
        QString connection;
        QString qualifier;  // where the tables are made
        QStringList place;  // the node path to the place, below the connection
        QStringList before; // statements that make the place empty
        QString after;      // the statement that removes it
        QString options;    // of each table
    } cases[] = {
        {"SQLite",
         QStringLiteral("Provider=SQLite;Data Source=%1/many.db").arg(m_dir->path()),
         QString(),
         {"main"},
         {},
         {},
         {}},
        {"PostgreSQL",
         postgresConnectionString(),
         QStringLiteral("ws_many."),
         {pgDb, "ws_many"},
         {QStringLiteral("DROP SCHEMA IF EXISTS ws_many CASCADE"), QStringLiteral("CREATE SCHEMA ws_many")},
         QStringLiteral("DROP SCHEMA ws_many CASCADE"),
         {}},
        {"MariaDB_ODBC",
         mariadbConnectionString(),
         QStringLiteral("`%1`.").arg(myDb),
         {myDb},
         {QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(myDb),
          QStringLiteral("CREATE DATABASE `%1`").arg(myDb)},
         QStringLiteral("DROP DATABASE `%1`").arg(myDb),
         QStringLiteral(" ENGINE=MEMORY")},
        {"SQLite_ODBC",
         QStringLiteral("Provider=MSDASQL;Extended Properties=\"DRIVER={SQLite3};Database=%1/many-odbc.db\"")
             .arg(m_dir->path()),
         QString(),
         {},
         {},
         {},
         {}},
    };
    serverSetting("ODBCSYSINI");
    // Kept for all rounds. The value goes back to this at the end of each round, so that the next
    // connection is opened with turns of the usual length.
    const int turn = DataBases::ObjectTurnMilliseconds;
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        // Creates or empties the files of both SQLite connections before each round.
        for (const char *file : {"many.db", "many-odbc.db"})
            QFile(m_dir->filePath(QString::fromLatin1(file))).open(QIODevice::WriteOnly);
        // Names whose case puts them in another order than a catalog's plain order, made out of order.
        QStringList expected;
        {
            auto cnn = std::make_shared<ado::Connection>();
            cnn->Open(k.connection);
            // A single transaction around the 2000 statements saves the file engines a commit for
            // every table.
            cnn->BeginTrans();
            for (const QString &st : k.before)
                cnn->Execute(st);
            for (int i = 0; i < kMany; ++i) {
                // 7 and 2000 have no common factor, so each number from 0 to 1999 occurs once. The
                // first names made are "TM_0000", "tm_0007", "tm_0014" and "TM_0021", with a
                // capital prefix at every third.
                const QString name = (i % 3 ? QStringLiteral("tm_%1") : QStringLiteral("TM_%1"))
                                         .arg(i * 7 % kMany, 4, 10, QChar(u'0'));
                cnn->Execute(
                    QStringLiteral("CREATE TABLE %1%2 (id INT)%3")
                        .arg(k.qualifier, ado::quoteIdentifier(cnn->driver()->dialect(), name), k.options));
                expected << name;
            }
            cnn->CommitTrans();
            cnn->Close();
        }
        std::sort(expected.begin(), expected.end(), NodeNameOrder());
        TreeNode *c = openConnection(k.connection, QString::fromLatin1(k.name));
        // Set after the connection has been opened, so that the loads started below are the ones
        // that are cut into short turns.
        DataBases::ObjectTurnMilliseconds = 0;
        QStringList path{c->Key()};
        for (const QString &part : k.place) {
            path << part;
            ASSERT_NE(node(path), nullptr) << path.join('/').toStdString();
            node(path)->setExpanded(true);
        }
        // Without a catalog level there is nothing to expand, and the objects were loaded when the
        // connection was opened. Loading the catalogs again repeats this with the short turns.
        if (k.place.isEmpty()) {
            CConnection cc(c);
            DataBases::LoadCatalogs(&cc);
        }
        TreeNode *tables = node(QStringList(path) << "Tables");
        ASSERT_NE(tables, nullptr) << childTexts(node(path)).join('|').toStdString();
        // Leaves out objects the test did not make, so that the count and the order can be
        // compared exactly. The folder is captured by reference, so after a reload the function
        // looks at the new node.
        auto ours = [&] {
            QStringList out;
            for (const QString &t : childTexts(tables))
                if (t.startsWith(QLatin1String("tm_"), Qt::CaseInsensitive))
                    out << t;
            return out;
        };
        // Waits until all tables are there or a minute has passed, then handles events once more,
        // so that turns still due could add something twice before the lists are compared.
        auto waitForAll = [&] {
            QElapsedTimer waited;
            waited.start();
            while (ours().size() < kMany && waited.elapsed() < 60000)
                QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        };
        // The first part is there at once, the rest follows over later turns.
        EXPECT_LT(ours().size(), kMany);
        EXPECT_GT(ours().size(), 0);
        // Reloading the selected folder while the rest is still coming: the folder's own load takes over
        // its part, adds nothing twice and selects the folder again once its objects are there.
        m_tree->SelectNode(tables);
        // Here the folder is reloaded, not the catalog above it, while a load of the catalog is
        // unfinished. Both would add the same tables.
        CNode folder(tables);
        DataBases::ExpandNode(&folder);
        tables = node(QStringList(path) << "Tables");
        ASSERT_NE(tables, nullptr);
        waitForAll();
        EXPECT_EQ(ours(), expected);
        const QStringList all = childTexts(tables);
        // Checks the whole folder as well, including objects the test did not make, since these
        // are merged into the same order.
        EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), NodeNameOrder()));
        EXPECT_EQ(m_tv.SelectedItem(), tables);
        // An object asked for by name is selected once it arrives, in a later turn.
        CNode again(tables);
        // The name given is the last in order, so the first short turn cannot reach it. The check
        // right after the call shows that it is not there yet, and the selection has to wait for
        // its arrival.
        DataBases::LoadObjects(&again, expected.last());
        EXPECT_EQ(m_tv.node(childKey(tables->Key(), expected.last())), nullptr);
        waitForAll();
        EXPECT_EQ(ours(), expected);
        TreeNode *last = m_tv.node(childKey(tables->Key(), expected.last()));
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(m_tv.SelectedItem(), last);
        // Back to the usual length before the next round opens its connection.
        DataBases::ObjectTurnMilliseconds = turn;
        if (!k.after.isEmpty())
            run(k.connection, {k.after});
    }
    DataBases::ObjectTurnMilliseconds = turn;
}

} // namespace

namespace {
// The object node of that name below a folder of that text, each level loaded as it is opened.
CTable objectOf(TreeNode *from, const QString &name, const QString &folder)
{
    return modelObjectOf(from, name, folder);
}
} // namespace

TEST_F(CatalogFixture, TableWindowsShowEditAndLookUpAndObjectsAreDeletedOnEveryEngine)
{
    for (const Engine &e : engines()) {
        SCOPED_TRACE(e.name);
        const QString cs = e.connectionString(m_dir->path());
        connectEngine(e, m_dir->path())->Close(); // a file engine gets its file
        // The view and the table with the foreign key refer to tw_items, so they are dropped
        // before it. The view has one row, the item with id 2.
        run(cs,
            {QStringLiteral("DROP VIEW IF EXISTS tw_view"), QStringLiteral("DROP TABLE IF EXISTS tw_lines"),
             QStringLiteral("DROP TABLE IF EXISTS tw_items"),
             QStringLiteral("CREATE TABLE tw_items (id INT PRIMARY KEY, label VARCHAR(40))"),
             QStringLiteral("INSERT INTO tw_items VALUES (1, 'one'), (2, 'two')"),
             QStringLiteral("CREATE TABLE tw_lines (id INT PRIMARY KEY, item_id INT, CONSTRAINT fk_tw "
                            "FOREIGN KEY (item_id) REFERENCES tw_items(id))"),
             QStringLiteral("INSERT INTO tw_lines VALUES (5, 1)"),
             QStringLiteral("CREATE VIEW tw_view AS SELECT id, label FROM tw_items WHERE id > 1")});
        TreeNode *c = openConnection(cs, QString::fromLatin1(e.name));
        ScopedScriptedPresenter script;

        // A table: its rows in the control, an edit saved when the window closes.
        CTable items = objectOf(c, QStringLiteral("tw_items"), QStringLiteral("Tables"));
        ASSERT_NE(items.Node, nullptr);
        m_tree->OpenTbl(&items, false, nullptr, {});
        frmTab *w = FindTableForm(items.Node);
        ASSERT_NE(w, nullptr);
        auto rs = w->tbv1()->Recordset();
        ASSERT_NE(rs, nullptr);
        EXPECT_EQ(rs->RecordCount(), 2);
        // The edit goes to the current row. Its id is read here, so the check below does not
        // depend on which row the control starts with.
        const Variant id = rs->Fields().Item(QStringLiteral("id"))->Value();
        // The value is set in the control and not saved, so the row is still being edited when the
        // window is closed.
        w->tbv1()->SetColumnValue(w->tbv1()->Columns()->Item(Variant(QStringLiteral("label"))),
                                  Variant(QStringLiteral("edited")));
        // Closing has to save the pending edit and reports success. A false result would mean that
        // the window refused to close.
        ASSERT_TRUE(w->Unload());
        {
            // Read over another connection, which sees the new label only if it was really written
            // to the database.
            auto check = std::make_shared<ado::Connection>();
            check->Open(cs);
            auto r = check->Execute(QStringLiteral("SELECT label FROM tw_items WHERE id = %1").arg(CLng(id)));
            ASSERT_FALSE(r->EOF_());
            EXPECT_EQ(CStr(r->Fields().Item(0)->Value()), QStringLiteral("edited"));
            check->Close();
        }

        // The engine's foreign key makes a lookup column.
        CTable lines = objectOf(c, QStringLiteral("tw_lines"), QStringLiteral("Tables"));
        ASSERT_NE(lines.Node, nullptr);
        m_tree->OpenTbl(&lines, false, nullptr, {});
        ASSERT_NE(FindTableForm(lines.Node), nullptr);
        // The engine's name for the other table may come with a schema in front, so only the end
        // is compared. What counts is the next check: looked up through the connection, the name
        // leads to the same node.
        Column *item = FindTableForm(lines.Node)->tbv1()->Columns()->Item(Variant(QStringLiteral("item_id")));
        EXPECT_TRUE(item->ForeignFormName().endsWith(QStringLiteral("tw_items")))
            << item->ForeignFormName().toStdString();
        EXPECT_EQ(CTable(lines.Node).Connection().Table(item->ForeignFormName())->Node, items.Node);
        EXPECT_EQ(item->ForeignFieldName(), QStringLiteral("id"));

        // A view opens as a table does.
        CTable view = objectOf(c, QStringLiteral("tw_view"), QStringLiteral("Views"));
        ASSERT_NE(view.Node, nullptr);
        m_tree->OpenTbl(&view, false, nullptr, {});
        ASSERT_NE(FindTableForm(view.Node), nullptr);
        EXPECT_EQ(FindTableForm(view.Node)->tbv1()->Recordset()->RecordCount(), 1);

        // Deleting the view drops the view alone and closes its window.
        m_tree->SelectNode(view.Node);
        // The one answer confirms the deletion. It is added just before the command, since the
        // script's answers are used up in order across the whole round.
        script->answer(vbOK);
        // The key is kept, because the node is gone after the deletion and can no longer be asked
        // for it.
        const QString viewKey = view.Node->Key();
        DataBases::DeleteObject();
        EXPECT_EQ(m_tv.node(viewKey), nullptr);
        // The engine is asked for its own list of tables, so the check does not rest on the tree
        // alone. The table under the view must still be in it.
        EXPECT_EQ(listedTableNames(cs).filter(QStringLiteral("tw_view")), QStringList());
        EXPECT_TRUE(listedTableNames(cs).contains(QStringLiteral("tw_items")));

        // A table the engine will not drop while a key refers to it stays, with the engine's message.
        if (e.server && QLatin1String(e.name) != QLatin1String("SQLite_ODBC")) {
            m_tree->SelectNode(items.Node);
            // The first answer confirms the deletion, the second closes the message with the
            // engine's refusal.
            script->answer(vbOK).answer(vbOK);
            DataBases::DeleteObject();
            QStringList asked;
            for (const auto &a : script->asked())
                asked << a.title + QStringLiteral(": ") + a.prompt;
            // Three prompts so far in this round: the question for the view, the question for the
            // table and the refusal. All of them are listed when the count is wrong.
            ASSERT_EQ(script->asked().size(), 3u) << asked.join(u'\n').toStdString();
            EXPECT_EQ(script->asked()[2].title, QStringLiteral("Deleting table"));
            EXPECT_FALSE(script->asked()[2].prompt.isEmpty());
            // After the refusal the node stays too; it may go only when the engine has really
            // dropped the table.
            EXPECT_NE(m_tv.node(items.Node->Key()), nullptr);
            EXPECT_TRUE(listedTableNames(cs).contains(QStringLiteral("tw_items")));
        }
        // Cancel keeps the table.
        m_tree->SelectNode(lines.Node);
        script->answer(vbCancel);
        DataBases::DeleteObject();
        EXPECT_TRUE(listedTableNames(cs).contains(QStringLiteral("tw_lines")));
        // The lookup test above left this window open, and a cancelled deletion must not close it.
        EXPECT_NE(FindTableForm(lines.Node), nullptr);
        // OK drops it and closes its window.
        const QString linesKey = lines.Node->Key();
        script->answer(vbOK);
        DataBases::DeleteObject();
        EXPECT_FALSE(listedTableNames(cs).contains(QStringLiteral("tw_lines")));
        EXPECT_EQ(m_tv.node(linesKey), nullptr);
        // No answer is left over, so each expected question was really asked in this round.
        EXPECT_EQ(script->unanswered(), 0);

        // The windows go before their connection is closed, and both before the next engine is set
        // up.
        frmTab::unloadAll();
        Connections().at(CConnection(c).Index())->Close();
    }
}

TEST_F(CatalogFixture, ScriptTextIsTheWholeStatementThatRecreatesTheObject)
{
    // Triggers, functions and procedures are among the objects scripted below, and they are listed
    // only in this mode.
    SetProfessional(true);
    // The drop statement is written by hand for each object, since its form differs: PostgreSQL
    // wants the argument types of a function and the table of a trigger.
    struct Object
    {
        const char *name;
        const char *drop;
    };
    struct Case
    {
        const char *engine;
        QStringList setUp;
        std::vector<Object> objects;
    } cases[] = {
        {"SQLite",
         {"CREATE TABLE tw_src (id INT PRIMARY KEY, v VARCHAR(20))",
          "CREATE VIEW tw_sv AS SELECT id FROM tw_src WHERE v <> 'x'",
          "CREATE TRIGGER tw_st AFTER INSERT ON tw_src BEGIN UPDATE tw_src SET v = 'y' WHERE id = NEW.id; "
          "END"},
         {{"tw_sv", "DROP VIEW tw_sv"}, {"tw_st", "DROP TRIGGER tw_st"}}},
        {"PostgreSQL",
         {"DROP TABLE IF EXISTS tw_src CASCADE", "DROP FUNCTION IF EXISTS tw_sf(int)",
          "DROP FUNCTION IF EXISTS tw_tf() CASCADE",
          "CREATE TABLE tw_src (id INT PRIMARY KEY, v VARCHAR(20))",
          "CREATE VIEW tw_sv AS SELECT id FROM tw_src WHERE v <> 'x'",
          "CREATE FUNCTION tw_sf(a int) RETURNS int LANGUAGE sql AS 'SELECT a + 1'",
          "CREATE FUNCTION tw_tf() RETURNS trigger LANGUAGE plpgsql AS 'BEGIN RETURN NEW; END'",
          "CREATE TRIGGER tw_st BEFORE INSERT ON tw_src FOR EACH ROW EXECUTE FUNCTION tw_tf()"},
         {{"tw_sv", "DROP VIEW tw_sv"},
          {"tw_sf", "DROP FUNCTION tw_sf(int)"},
          {"tw_st", "DROP TRIGGER tw_st ON tw_src"}}},
        {"MariaDB_ODBC",
         {"DROP VIEW IF EXISTS tw_sv", "DROP PROCEDURE IF EXISTS tw_sp", "DROP TABLE IF EXISTS tw_src",
          "CREATE TABLE tw_src (id INT PRIMARY KEY, v VARCHAR(20))",
          "CREATE VIEW tw_sv AS SELECT id FROM tw_src WHERE v <> 'x'",
          "CREATE PROCEDURE tw_sp(IN a INT, OUT b VARCHAR(10)) SET b = CONCAT('n', a)",
          "CREATE TRIGGER tw_st BEFORE INSERT ON tw_src FOR EACH ROW SET NEW.v = UPPER(NEW.v)"},
         {{"tw_sv", "DROP VIEW tw_sv"}, {"tw_sp", "DROP PROCEDURE tw_sp"}, {"tw_st", "DROP TRIGGER tw_st"}}},
        // The ODBC driver's file name is given the SQLite terms, for a database shown without a catalog
        // level.
        {"SQLite_ODBC",
         {"CREATE TABLE tw_src (id INT PRIMARY KEY, v VARCHAR(20))",
          "CREATE VIEW tw_sv AS SELECT id FROM tw_src WHERE v <> 'x'",
          "CREATE TRIGGER tw_st AFTER INSERT ON tw_src BEGIN UPDATE tw_src SET v = 'y' WHERE id = NEW.id; "
          "END"},
         {{"tw_sv", "DROP VIEW tw_sv"}, {"tw_st", "DROP TRIGGER tw_st"}}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.engine);
        // The cases name their engines, and the connection string comes from the shared list. A
        // name that is not in the list fails the test instead of passing over the case.
        const Engine *e = nullptr;
        for (const Engine &x : engines())
            if (QLatin1String(x.name) == QLatin1String(k.engine))
                e = &x;
        ASSERT_NE(e, nullptr);
        connectEngine(*e, m_dir->path())->Close();
        const QString cs = e->connectionString(m_dir->path());
        run(cs, k.setUp);
        TreeNode *c = openConnection(cs, QString::fromLatin1(k.engine));
        for (const Object &o : k.objects) {
            SCOPED_TRACE(o.name);
            CTable t = objectOf(c, QString::fromLatin1(o.name), QString());
            ASSERT_NE(t.Node, nullptr);
            const QString text = t.ScriptText();
            EXPECT_TRUE(text.startsWith(QLatin1String("CREATE"), Qt::CaseInsensitive)) << text.toStdString();
            EXPECT_TRUE(text.contains(QLatin1String(o.name))) << text.toStdString();
            // The text alone makes the object again.
            run(cs, {QString::fromLatin1(o.drop), text});
            // Reading the text again from the recreated object must give the same result, so
            // scripting and running it repeatedly changes nothing.
            EXPECT_EQ(t.ScriptText(), text);
        }
        Connections().at(CConnection(c).Index())->Close();
    }
}

// An Access file keeps its saved queries as bare SQL; their text comes back in the form the file stores
// views and procedures in: a CREATE PROCEDURE header with the bracketed name, a line break, the SQL.
TEST_F(CatalogFixture, ScriptTextOfAnAccessSavedQueryIsItsSqlUnderAProcedureHeader)
{
    SetProfessional(true);
    const QString reader = QStandardPaths::findExecutable(QStringLiteral("mdb-queries"));
    if (reader.isEmpty())
        GTEST_SKIP() << "mdbtools' query reader is not installed";
    const QString copy = m_dir->filePath(QStringLiteral("nwind.mdb"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(SONDREL_TESTDATA_DIR "/nwind.mdb"), copy));
    TreeNode *c = openConnection(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1").arg(copy),
                                 QStringLiteral("nwind"));
    // The name in the header is bracketed only where it contains blanks, as the first case against
    // the other two shows. The header ends with a carriage return and a line feed, and the SQL
    // follows directly.
    const struct
    {
        const char *query, *header;
    } cases[] = {
        {"Invoices", "CREATE PROCEDURE Invoices AS\r\n"},
        {"Order Details Extended", "CREATE PROCEDURE [Order Details Extended] AS\r\n"},
        {"Employee Sales by Country", "CREATE PROCEDURE [Employee Sales by Country] AS\r\n"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.query);
        // The SQL as the file holds it, read straight from the file.
        QProcess process;
        // A separate program reads the same query from the file, so the expected SQL does not come
        // from the code under test. Outer white space is trimmed before the comparison.
        process.start(reader, {copy, QString::fromLatin1(k.query)});
        ASSERT_TRUE(process.waitForFinished(60000));
        const QString sql = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
        // Makes sure the reader really gave a query, so that an error text or an empty output is
        // not taken for the expected SQL.
        ASSERT_TRUE(sql.startsWith(QLatin1String("SELECT"))) << sql.toStdString();

        CTable t = objectOf(c, QString::fromLatin1(k.query), QStringLiteral("Views"));
        ASSERT_NE(t.Node, nullptr);
        EXPECT_EQ(t.ObjectType(), otView);
        EXPECT_EQ(t.ScriptText(), QString::fromLatin1(k.header) + sql);
    }
    // A name the file has no query of gives no text, not a header alone.
    CTable invoices = objectOf(c, QStringLiteral("Invoices"), QStringLiteral("Views"));
    ASSERT_NE(invoices.Node, nullptr);
    // Text and source tag are changed on the node alone; the file is not touched. The wrapper thus
    // asks for a query that the file does not contain.
    invoices.Node->setText(QStringLiteral("No such query"));
    SetNodeTag(invoices.Node, TagSource, QStringLiteral("No such query"));
    EXPECT_EQ(invoices.ScriptText(), QString());
}

// A saved query of an Access file opens from the tree in a table window with the rows it stands for,
// read-only: joins, a condition on Yes/No, its order.
TEST_F(CatalogFixture, AnAccessSavedQueryOpensInATableWindowReadOnly)
{
    const QString copy = m_dir->filePath(QStringLiteral("nwind.mdb"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(SONDREL_TESTDATA_DIR "/nwind.mdb"), copy));
    TreeNode *c = openConnection(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1").arg(copy),
                                 QStringLiteral("nwind"));
    ScopedScriptedPresenter script;
    // The queries take their rows from joins or conditions, so the counts are those of the results
    // and not of a single table. The first column shows that the query's own column list is used.
    const struct
    {
        const char *query;
        int rows;
        const char *firstColumn;
    } cases[] = {
        {"Current Product List", 69, "ProductID"},
        {"Alphabetical List of Products", 69, "ProductID"},
        {"Order Details Extended", 2155, "OrderID"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.query);
        CTable q = objectOf(c, QString::fromLatin1(k.query), QStringLiteral("Views"));
        ASSERT_NE(q.Node, nullptr);
        m_tree->OpenTbl(&q, false, nullptr, {});
        frmTab *w = FindTableForm(q.Node);
        ASSERT_NE(w, nullptr);
        auto rs = w->tbv1()->Recordset();
        ASSERT_TRUE(rs && (rs->State() & ado::adStateOpen));
        // The control fetches its rows in steps while the window is up.
        QElapsedTimer waited;
        waited.start();
        // Until the fetch has ended the count can be short of the full result, 2155 rows in the
        // largest case. After a minute the wait ends and the comparison below fails.
        while ((rs->State() & ado::adStateFetching) && waited.elapsed() < 60000)
            QCoreApplication::processEvents();
        EXPECT_EQ(rs->RecordCount(), k.rows);
        EXPECT_EQ(rs->Fields().Item(0)->Name(), QString::fromLatin1(k.firstColumn));
        // Neither changing nor adding is offered, so the control can know beforehand that the rows
        // are for reading and need not run into an error when an edit is saved.
        EXPECT_FALSE(rs->Supports(ado::adUpdate));
        EXPECT_FALSE(rs->Supports(ado::adAddNew));
        ASSERT_TRUE(w->Unload());
    }
    // Nothing was asked or shown: no error came up.
    EXPECT_TRUE(script->asked().empty());
}
