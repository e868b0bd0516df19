// The shell's smaller steps as a person meets them: professional mode switched by a connection file and
// by View > Professional; a connection that could not open kept in the tree and opened by File > Refresh;
// Enter on the root, the context-menu key and a node's expander in the connections window; Table > New
// Object per connection; a view renamed on the servers; the about box's caption in another language; a
// free connections window that was left off the screen.

#include "RoadHarness.h"

#include "ConnectionsTree.h"
#include "FlexGrid.h"
#include "Form.h"
#include "Global.h"
#include "Locale.h"
#include "MDIForm1.h"
#include "RecentFiles.h"
#include "Screen.h"
#include "TestEngines.h"
#include "TreeView.h"
#include "frmSqlCommand.h"

#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>

namespace {

// A caption as a person reads it: without its access mark and a shortcut after a tab.
QString shellStepsCaption(const QAction *a)
{
    // For example "&Refresh\tF5" becomes "Refresh": the text is cut at the first tab, then the
    // ampersand is removed.
    return a->text().section(u'\t', 0, 0).remove(u'&').trimmed();
}

// Looks up menus by the captions a person sees, and is also the base of the tests that run once
// per server.
class RoadShellStepsTest : public RoadTest
{
protected:
    // The menu bar's item of this caption, or null.
    QAction *topMenu(const QString &caption) const
    {
        // Hidden menus are passed over, so null can also mean that the menu exists but is not
        // shown at the moment.
        for (QAction *a : main().menuBar()->actions())
            if (a->isVisible() && shellStepsCaption(a) == caption)
                return a;
        return nullptr;
    }
    QStringList topCaptions() const
    {
        QStringList out;
        for (QAction *a : main().menuBar()->actions())
            if (a->isVisible())
                out << shellStepsCaption(a);
        return out;
    }
    // The captions of a menu's items a person sees when it opens.
    static QStringList shownCaptions(QMenu *menu)
    {
        QStringList out;
        // The signal is sent by hand, so that whatever fills or updates the menu on opening runs
        // without the menu being opened.
        emit menu->aboutToShow();
        // Separators are dropped and menu order is kept, so callers can compare the result with a
        // whole expected list.
        for (QAction *a : menu->actions())
            if (a->isVisible() && !a->isSeparator())
                out << shellStepsCaption(a);
        return out;
    }
    static QAction *item(QMenu *menu, const QString &caption)
    {
        // A null menu is treated as an empty one and gives null. Unlike shownCaptions, this does
        // not send aboutToShow, so it sees the items as they stand.
        for (QAction *a : menu ? menu->actions() : QList<QAction *>())
            if (a->isVisible() && shellStepsCaption(a) == caption)
                return a;
        return nullptr;
    }
    // Whether View > Professional shows its check mark.
    bool professionalChecked()
    {
        QAction *view = topMenu(QStringLiteral("View"));
        QAction *pro = view ? item(view->menu(), QStringLiteral("Professional")) : nullptr;
        // False also when the View menu or its item is not found, not just when the mark is off.
        return pro && pro->isChecked();
    }
    // The popup menu that shows next: its captions are kept and the item `caption` is clicked, as a person
    // does. True once that was done.
    struct PopupChooser
    {
        // Polls for the popup, because a menu run with its own event loop holds up the test's code
        // until it closes, while timers still fire. As a member, it stops when the chooser goes
        // out of scope, so the captured this stays valid.
        QTimer timer;
        QStringList seen;
        QRect shownAt;
        bool chosen = false;
        explicit PopupChooser(const QString &caption)
        {
            QObject::connect(&timer, &QTimer::timeout, [this, caption] {
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                // Without a visible popup the tick does nothing, and the next one looks again.
                if (!menu || chosen || !menu->isVisible())
                    return;
                seen = shownCaptions(menu);
                shownAt = menu->geometry();
                QAction *a = item(menu, caption);
                // Set before the click, since the picked action may open a dialog whose event loop
                // lets this timer fire again; the flag prevents a second choice. It is also set
                // when the item is missing, so a test has to check the action's effect too.
                chosen = true;
                if (!a) {
                    // Closing the menu lets the test go on and fail by its own checks, where an
                    // open popup could hold it up.
                    menu->close();
                    return;
                }
                QTest::mouseMove(menu, menu->actionGeometry(a).center());
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
            });
            timer.start(20);
        }
    };
    static QString serverValue(RoadServer server, const QString &sql)
    {
        return rowsOn(server == RoadServer::PostgreSQL ? postgresConnectionString()
                                                       : mariadbConnectionString(),
                      sql)
            .value(0);
    }
};

TEST_F(RoadShellStepsTest, ProfessionalModeOfAConnectionFileShowsInTheMenusAndViewProfessionalSwitchesItOff)
{
    // Nothing in this test switches the mode on through the menu, so the check mark seen after the
    // start comes from the file.
    const QString conn =
        writeConnectionFile(m_dir->filePath(QStringLiteral("shop.conn")), QStringLiteral("Shop"),
                            QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(shopFile()), true);
    start({conn});
    ASSERT_TRUE(treeItem(QStringLiteral("customers")));
    EXPECT_TRUE(professionalChecked());
    EXPECT_TRUE(menuEnabled(QStringLiteral("View > Compare Script Files")));
    ASSERT_TRUE(topMenu(QStringLiteral("Object"))) << topCaptions().join(u',').toStdString();
    EXPECT_TRUE(menuEnabled(QStringLiteral("Object > New Object")));
    // A new connection begun and given up leaves the mode as the person set it.
    handleDialog(QStringLiteral("Connection"),
                 [&](QWidget *dialog) { clickButton(dialog, QStringLiteral("Cancel")); });
    // The handler for the dialog is registered before this pick, because a modal dialog keeps the
    // call from returning until it is closed.
    menu(QStringLiteral("File > New > OLE DB Connection..."));
    EXPECT_TRUE(professionalChecked());
    EXPECT_TRUE(topMenu(QStringLiteral("Object"))) << topCaptions().join(u',').toStdString();

    menu(QStringLiteral("View > Professional"));
    EXPECT_FALSE(professionalChecked());
    EXPECT_FALSE(menuEnabled(QStringLiteral("View > Compare Script Files")));
    // The same top menu goes by two captions: "Object" while professional mode is on, "Table" once
    // it is off.
    QAction *table = topMenu(QStringLiteral("Table"));
    ASSERT_TRUE(table) << topCaptions().join(u',').toStdString();
    EXPECT_FALSE(shownCaptions(table->menu()).contains(QStringLiteral("New Object")));
    EXPECT_EQ(boxes().unplanned(), 0);
}

TEST_F(RoadShellStepsTest, EnterOnTheRootAsksForADatabaseFileAndOpensIt)
{
    const QString file = shopFile();
    start();
    TreeNode *root = treeItem(QStringLiteral("Connections"));
    ASSERT_TRUE(root);
    // The answer is prepared first, as the question comes up while the root is being opened.
    answerText(file);
    openTreeItem(root);
    ASSERT_TRUE(treeItem(QStringLiteral("customers")));
    FlexGrid *g = openTable(QStringLiteral("customers"));
    ASSERT_TRUE(g);
    ASSERT_TRUE(waitFor([&] { return g->TextMatrix(1, 2) == QStringLiteral("Ada"); }));
    clickCell(g, 1, 2);
    type(QStringLiteral("Ada B"));
    key(Qt::Key_Return);
    // This click stays in row 1 and just changes the column, so the save is expected without a
    // move to another record.
    clickCell(g, 1, 1);
    EXPECT_TRUE(waitFor([&] {
        return sqliteValue(file, QStringLiteral("SELECT name FROM customers")) == QStringLiteral("Ada B");
    }));
}

TEST_F(RoadShellStepsTest, TheContextMenuKeyShowsTheSelectedNodesMenuBelowIt)
{
    const QString file = shopFile();
    start({file});
    TreeNode *view = treeItem(QStringLiteral("v"));
    ASSERT_TRUE(view);
    // Plans the reply to the confirmation that "Delete View..." raises; it must be in place before
    // the menu key starts the whole chain.
    answer(QStringLiteral("OK"), QStringLiteral("Delete"));
    // The chooser is already polling when the key is pressed, so it also catches a menu that
    // blocks inside key().
    PopupChooser chooser(QStringLiteral("Delete View..."));
    key(Qt::Key_Menu);
    ASSERT_TRUE(waitFor([&] { return chooser.chosen; }, 5000)) << "no menu came";
    EXPECT_TRUE(chooser.seen.contains(QStringLiteral("Open"))) << chooser.seen.join(u',').toStdString();
    // sqlite_master has one row for each table, view, index and trigger, so a count of 0 for 'v'
    // means the view is gone from the file itself.
    EXPECT_TRUE(waitFor([&] {
        return sqliteValue(file, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'v'")) ==
               QStringLiteral("0");
    }));
    // Deleting the view must leave the table it stands beside with its one row.
    EXPECT_EQ(sqliteValue(file, QStringLiteral("SELECT COUNT(*) FROM customers")), QStringLiteral("1"));
}

TEST_F(RoadShellStepsTest, ANodesExpanderSelectsTheNode)
{
    start({shopFile()});
    TreeNode *root = treeItem(QStringLiteral("Connections"));
    ASSERT_TRUE(root);
    TreeView *tv = tree();
    TreeNode *conn = root->Child();
    ASSERT_TRUE(conn);
    // Closed, so that its expander opens it; the root stays selected.
    QTest::keyClick(tv, Qt::Key_Down);
    // Down has reached the connection, Left collapses it, and Up goes back to the root. The two
    // assertions below confirm this starting point, since otherwise the click could close the node
    // or find it already selected.
    QTest::keyClick(tv, Qt::Key_Left);
    QTest::keyClick(tv, Qt::Key_Up);
    ASSERT_EQ(tv->SelectedItem(), root);
    ASSERT_FALSE(conn->Expanded());
    const QRect r = tv->visualItemRect(tv->itemOf(conn));
    // The expander is drawn in the indentation just left of the item's rectangle, so half an
    // indentation to the left hits its middle: with left 40 and indentation 20, x is 30. The
    // rectangle is in viewport coordinates, hence the click on the viewport.
    click(tv->viewport(), QPoint(r.left() - tv->indentation() / 2, r.center().y()));
    EXPECT_TRUE(conn->Expanded());
    // Checked apart from the expansion, because a click on a Qt tree's expander by itself opens
    // the node without selecting it.
    EXPECT_EQ(tv->SelectedItem(), conn);
    EXPECT_TRUE(menuEnabled(QStringLiteral("File > Close")));
}

// The server parameter is added in a class of its own, so the SQLite tests of the base run once
// and not per server.
class RoadShellStepsServerTest : public RoadShellStepsTest, public ::testing::WithParamInterface<RoadServer>
{
};

// Table > New Object offers what the connection's system can create: the view's entry opens its
// template in the SQL editor, whose run makes the view in the database.
TEST_F(RoadShellStepsTest, NewObjectOnASqliteFileOffersItsViewAndTrigger)
{
    const QString file = shopFile();
    start({file});
    ASSERT_TRUE(treeItem(QStringLiteral("customers")));
    menu(QStringLiteral("View > Professional"));
    QAction *objects = topMenu(QStringLiteral("Object"));
    ASSERT_TRUE(objects) << topCaptions().join(u',').toStdString();
    QAction *newObject = item(objects->menu(), QStringLiteral("New Object"));
    ASSERT_TRUE(newObject);
    // The whole list is compared, so an extra entry or another order fails as well as a missing
    // one.
    EXPECT_EQ(shownCaptions(newObject->menu()),
              (QStringList{QStringLiteral("View..."), QStringLiteral("Trigger...")}));
    // Not on the root.
    ASSERT_TRUE(treeItem(QStringLiteral("Connections")));
    EXPECT_FALSE(menuEnabled(QStringLiteral("Object > New Object")));
    // The item is a toggle: the first pick switched the mode on and this one switches it off
    // again.
    menu(QStringLiteral("View > Professional"));
}

TEST_P(RoadShellStepsServerTest, NewObjectOffersWhatTheServerCreatesAndItsCaptionNamesTheHost)
{
    const bool pg = GetParam() == RoadServer::PostgreSQL;
    const QString cs = pg ? postgresConnectionString() : mariadbConnectionString();
    // A view of this name left by an earlier run would stand in the way of the one the editor
    // creates.
    runStatements(cs, {QStringLiteral("DROP VIEW IF EXISTS new_view")});
    start();
    TreeNode *database = connectTo(GetParam());
    ASSERT_TRUE(database);
    const QString host = serverSetting(pg ? "SONDREL_PG_HOST" : "SONDREL_MARIADB_HOST");
    const QString port = serverSetting(pg ? "SONDREL_PG_PORT" : "SONDREL_MARIADB_PORT");
    EXPECT_TRUE(database->Parent()->Text().contains(host + u':' + port))
        << database->Parent()->Text().toStdString();
    menu(QStringLiteral("View > Professional"));
    QAction *objects = topMenu(QStringLiteral("Object"));
    ASSERT_TRUE(objects) << topCaptions().join(u',').toStdString();
    QAction *newObject = item(objects->menu(), QStringLiteral("New Object"));
    ASSERT_TRUE(newObject);
    // Both servers are expected to offer the same five kinds in the same order, where a SQLite
    // file offers just the view and the trigger.
    EXPECT_EQ(
        shownCaptions(newObject->menu()),
        (QStringList{QStringLiteral("View..."), QStringLiteral("Sequence..."), QStringLiteral("Procedure..."),
                     QStringLiteral("Function..."), QStringLiteral("Trigger...")}));
    menu(QStringLiteral("Object > New Object > View..."));
    frmSqlCommand *editor = sqlEditorWindow();
    ASSERT_TRUE(editor);
    auto *text = editor->findChild<QPlainTextEdit *>(QStringLiteral("txtSql"));
    ASSERT_TRUE(text);
    // The template has to use the name new_view, because the query and the cleanup below rely on
    // it.
    EXPECT_TRUE(text->toPlainText().contains(QStringLiteral("new_view")))
        << text->toPlainText().toStdString();
    clickButton(editor, QStringLiteral("Execute Create"));
    EXPECT_TRUE(waitFor([&] {
        // The template's view is expected to return exactly one row. If the query gives no rows,
        // value(0) is an empty string and the wait simply goes on.
        return rowsOn(cs, QStringLiteral("SELECT COUNT(*) FROM new_view")).value(0) == QStringLiteral("1");
    }));
    runStatements(cs, {QStringLiteral("DROP VIEW IF EXISTS new_view")});
    menu(QStringLiteral("View > Professional"));
}

// Table > Rename View... on the servers: PostgreSQL's catalog renames the view, MariaDB's refuses and its
// own statement renames it.
TEST_P(RoadShellStepsServerTest, AViewIsRenamedFromTheTableMenu)
{
    const bool pg = GetParam() == RoadServer::PostgreSQL;
    const QString cs = pg ? postgresConnectionString() : mariadbConnectionString();
    // Both names are cleared: a leftover road_renamed would block the rename, and a leftover
    // road_view the CREATE.
    runStatements(cs, {QStringLiteral("DROP VIEW IF EXISTS road_renamed"),
                       QStringLiteral("DROP VIEW IF EXISTS road_view"),
                       QStringLiteral("CREATE VIEW road_view AS SELECT 1 AS id")});
    start();
    TreeNode *database = connectTo(GetParam());
    ASSERT_TRUE(database);
    ASSERT_TRUE(treeItem(QStringLiteral("road_view"), database));
    answerText(QStringLiteral("road_renamed"), QStringLiteral("Enter new name"));
    menu(QStringLiteral("Table > Rename View..."));
    // The pattern matches the old and the new name, so a list holding just road_renamed proves
    // that the new view came and the old one went. The schema is limited to the current one, which
    // on MariaDB is the database.
    const QString views =
        QStringLiteral("SELECT table_name FROM information_schema.views WHERE table_schema = %1 AND "
                       "table_name LIKE 'road%' ORDER BY 1")
            .arg(pg ? QStringLiteral("current_schema()") : QStringLiteral("DATABASE()"));
    EXPECT_TRUE(waitFor([&] { return rowsOn(cs, views) == QStringList{QStringLiteral("road_renamed")}; }))
        << rowsOn(cs, views).join(u',').toStdString();
    // A refusal by MariaDB's catalog must stay inside the program and not reach the person as a
    // message.
    EXPECT_EQ(boxesSaying(QStringLiteral("can't rename")), 0);
    EXPECT_TRUE(treeItem(QStringLiteral("road_renamed"), database));
    runStatements(cs, {QStringLiteral("DROP VIEW IF EXISTS road_renamed")});
}

// A connection whose database is not there yet: its open fails and its correction is cancelled; it stays in
// the tree, closed, named by its server, and File > Refresh opens it once the database is there, with its
// system's own dialect (New Object offers that system's objects) and its tables.
TEST_P(RoadShellStepsServerTest,
       AConnectionThatCouldNotOpenStaysClosedAndRefreshOpensItOnceItsDatabaseIsThere)
{
    const bool pg = GetParam() == RoadServer::PostgreSQL;
    const QString prefix = pg ? QStringLiteral("SONDREL_PG_") : QStringLiteral("SONDREL_MARIADB_");
    // Joins the prefix and the name, so "HOST" reads SONDREL_PG_HOST or SONDREL_MARIADB_HOST. The
    // temporary UTF-8 bytes live until the call has returned, so the pointer passed is valid
    // throughout.
    auto setting = [&](const char *name) {
        return serverSetting((prefix + QLatin1String(name)).toUtf8().constData());
    };
    const QString own = setting("DATABASE");
    const QString later = own + QStringLiteral("_later");
    const QString server = pg ? postgresConnectionString() : mariadbConnectionString();
    const QString quote = pg ? QStringLiteral("\"") : QStringLiteral("`");
    // %1 is used twice, once on each side of the name: with a database named shop, PostgreSQL gets
    // "shop_later" in double quotes and MariaDB gets it in backticks.
    const QString drop = QStringLiteral("DROP DATABASE IF EXISTS %1%2%1").arg(quote, later);
    // The database must be absent at this point, or the first open would succeed and there would
    // be nothing to refresh.
    runStatements(server, {drop});
    start();
    answer(QStringLiteral("OK"), QStringLiteral("Open Connection"));
    QStringList prompts;
    // Runs while connectThroughDialog below is still at work, after the failed open. The prompts
    // are gathered before Cancel because the dialog's widgets may not outlast it; if the combo box
    // is missing, the list stays empty and the later check fails.
    handleDialog(QStringLiteral("Connection properties"), [&prompts](QWidget *dialog) {
        if (auto *prompt = dialog->findChild<QComboBox *>(QStringLiteral("txtConnProps3")))
            for (int i = 0; i < prompt->count(); ++i)
                prompts << prompt->itemText(i);
        clickButton(dialog, QStringLiteral("Cancel"));
    });
    // The two drivers use different fields of the dialog, so the same five settings go in under
    // different names.
    if (pg)
        connectThroughDialog(QStringLiteral("PostgreSQL"), {{"server", setting("HOST")},
                                                            {"port", setting("PORT")},
                                                            {"database", later},
                                                            {"user", setting("USER")},
                                                            {"password", setting("PASSWORD")}});
    else
        connectThroughDialog(QStringLiteral("MariaDB"), {{"odbcServer", setting("HOST")},
                                                         {"odbcPort", setting("PORT")},
                                                         {"odbcDatabase", later},
                                                         {"user", setting("USER")},
                                                         {"password", setting("PASSWORD")}});
    EXPECT_TRUE(prompts.contains(QStringLiteral("Prompt if necessary"))) << prompts.join(u',').toStdString();

    // The connection is in the tree, closed, named by its server.
    TreeNode *root = tree()->node(Global::RootKey);
    ASSERT_TRUE(root && root->Child()) << "the connection left the tree";
    TreeNode *conn = root->Child();
    EXPECT_TRUE(conn->Text().contains(setting("HOST"))) << conn->Text().toStdString();
    ASSERT_TRUE(Global::Connections().at(1));
    // Accepts whatever state is not open, as the point is just that the failed connection does not
    // pass for a usable one.
    EXPECT_NE(Global::Connections().at(1)->State(), ado::adStateOpen);

    // The database comes; File > Refresh opens the connection.
    runStatements(server, {QStringLiteral("CREATE DATABASE %1%2%1").arg(quote, later)});
    QString laterDb = server;
    const QString named = pg ? QStringLiteral("Initial Catalog=") : QStringLiteral("DATABASE=");
    // Matching the keyword and the closing semicolon replaces the whole value and nothing else:
    // DATABASE=shop; becomes DATABASE=shop_later;. Were the entry written differently, the text
    // would stay as it is and later_items would land in the existing database.
    laterDb.replace(named + own + u';', named + later + u';');
    runStatements(laterDb, {QStringLiteral("CREATE TABLE later_items (id INT PRIMARY KEY, name VARCHAR(20))"),
                            QStringLiteral("INSERT INTO later_items VALUES (1, 'bolt')")});
    // Brings the selection to the connection, as File > Refresh works on the selected node.
    ASSERT_EQ(treeItem(conn->Text()), conn);
    menu(QStringLiteral("File > Refresh"));
    EXPECT_TRUE(waitFor([] { return Global::Connections().at(1)->State() == ado::adStateOpen; }));
    menu(QStringLiteral("View > Professional"));
    QAction *objects = topMenu(QStringLiteral("Object"));
    ASSERT_TRUE(objects) << topCaptions().join(u',').toStdString();
    QAction *newObject = item(objects->menu(), QStringLiteral("New Object"));
    ASSERT_TRUE(newObject);
    // "Procedure..." tells the dialects apart: a SQLite file is not offered it, so its presence
    // shows that the connection took on its server's own dialect.
    EXPECT_TRUE(shownCaptions(newObject->menu()).contains(QStringLiteral("Procedure...")))
        << shownCaptions(newObject->menu()).join(u',').toStdString();
    menu(QStringLiteral("View > Professional"));

    // Its table is opened and edited.
    FlexGrid *g = openTable(QStringLiteral("later_items"), conn);
    ASSERT_TRUE(g);
    ASSERT_TRUE(waitFor([&] { return g->TextMatrix(1, 2) == QStringLiteral("bolt"); }));
    clickCell(g, 1, 2);
    type(QStringLiteral("nut"));
    key(Qt::Key_Return);
    clickCell(g, 1, 1);
    EXPECT_TRUE(waitFor([&] {
        return rowsOn(laterDb, QStringLiteral("SELECT name FROM later_items")).value(0) ==
               QStringLiteral("nut");
    }));
    EXPECT_EQ(boxes().unplanned(), 0);
    // The database goes once the program has let it go.
    ASSERT_EQ(treeItem(conn->Text()), conn);
    // The close has to come before the drop, because PostgreSQL refuses to drop a database that
    // still has sessions.
    menu(QStringLiteral("File > Close"));
    runStatements(server, {drop});
}

INSTANTIATE_TEST_SUITE_P(Servers, RoadShellStepsServerTest,
                         ::testing::Values(RoadServer::PostgreSQL, RoadServer::MariaDB),
                         [](const ::testing::TestParamInfo<RoadServer> &i) {
                             // GoogleTest accepts just letters, digits and underscores in these
                             // names, and they must differ from one another.
                             return i.param == RoadServer::PostgreSQL ? std::string("PostgreSQL")
                                                                      : std::string("MariaDB");
                         });

TEST_F(RoadShellStepsTest, TheAboutBoxIsCaptionedInEnglishWhateverTheUsersLanguage)
{
    // Set before start(), so the program comes up under the German locale.
    ScopedUserLocale german(deDE);
    start();
    QString caption;
    // The handler is keyed by the caption without "About", so a translated caption would still
    // reach it and fail at the comparison below, not leave the dialog open.
    handleDialog(QStringLiteral("fernquill Sondrel"), [&caption](QWidget *about) {
        caption = about->windowTitle();
        clickButton(about, QStringLiteral("OK"));
    });
    menu(QStringLiteral("? > About"));
    EXPECT_TRUE(waitFor([&] { return !caption.isEmpty(); }));
    EXPECT_EQ(caption, QStringLiteral("About fernquill Sondrel"));
}

TEST_F(RoadShellStepsTest, AFreeConnectionsWindowLeftOffTheScreenComesBackOntoIt)
{
    // The last run left it free beyond the right edge of a wider screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableVirtualGeometry();
    Settings::save(QStringLiteral("TreeMode"), QStringLiteral("3"));
    // The position is stored in twips, so the pixels are converted. On a screen 1920 pixels wide
    // the left edge is put at 2220, which leaves no part of the window visible.
    Settings::save(QStringLiteral("TreeLeft"), QString::number(pixelsToTwipsX(screen.width() + 300)));
    Settings::save(QStringLiteral("TreeTop"), QStringLiteral("900"));
    Settings::save(QStringLiteral("TreeWidth"), QStringLiteral("3600"));
    Settings::save(QStringLiteral("TreeHeight"), QStringLiteral("4500"));
    start({shopFile()});
    auto *dock = main().findChild<QDockWidget *>(QStringLiteral("frmFree"));
    // The window must still be floating, since a docked one would meet the limits below without
    // having been moved back.
    ASSERT_TRUE(dock && dock->isVisible() && dock->isFloating());
    // The frame counts in the window's borders, so its full width has to fit. QRect's right() is
    // the last pixel inside, which is why equality with the screen's edge is allowed.
    const QRect frame = dock->frameGeometry();
    EXPECT_GE(frame.left(), screen.left());
    EXPECT_LE(frame.right(), screen.right());
    // Reachable: the person clicks an item in it and opens the table.
    FlexGrid *g = openTable(QStringLiteral("customers"));
    ASSERT_TRUE(g);
}

} // namespace
