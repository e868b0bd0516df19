// The main window on the offscreen platform with scripted answers: start-up with files on the command
// line, opening, closing and reopening, connection files and their correction dialog, the recent-file
// list and shut-down, all on real SQLite files in a temporary folder.

#include "CFileTypes.h"
#include "CTree.h"
#include "Connection.h"
#include "ConnectionViewers.h"
#include "DataObject.h"
#include "Global.h"
#include "HelpWindow.h"
#include "ImageList.h"
#include "IsamFormats.h"
#include "JetDriver.h"
#include "MDIForm1.h"
#include "MainWindowFixture.h"
#include "MenuItem.h"
#include "Presenter.h"
#include "Profile.h"
#include "Providers.h"
#include "RecentFiles.h"
#include "Recordset.h"
#include "RecordsetViewers.h"
#include "StatusBar.h"
#include "TableWindows.h"
#include "TestSupport.h"
#include "Toolbar.h"
#include "TreeView.h"
#include "frmConnProps.h"
#include "frmTab.h"
#include "tbv.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <sqlite3.h>

using namespace Global;

namespace {

// The main window's tests, each with a fresh workspace (MainWindowFixture.h).
class MainWindowTest : public MainWindowFixture
{
protected:
    // A help folder "fSnHelp" with a start page, and a folder of programs that is the whole PATH until
    // the test ends, for a stand-in of the desktop's opener.
    struct HelpBench
    {
        QString help, bin;
        QByteArray savedPath = qgetenv("PATH");
        ~HelpBench() { qputenv("PATH", savedPath); }
    };
    std::unique_ptr<HelpBench> helpBench()
    {
        auto bench = std::make_unique<HelpBench>();
        bench->help = m_dir->filePath(QStringLiteral("fSnHelp"));
        bench->bin = m_dir->filePath(QStringLiteral("bin"));
        QDir().mkpath(bench->help);
        QDir().mkpath(bench->bin);
        QFile page(bench->help + QStringLiteral("/index.html"));
        EXPECT_TRUE(page.open(QIODevice::WriteOnly));
        qputenv("PATH", bench->bin.toUtf8());
        return bench;
    }
};

TEST_F(MainWindowTest, StartsWithTheRootAndNoConnection)
{
    ScopedScriptedPresenter script;
    MDIForm1 &main = start(QString());
    EXPECT_EQ(main.Caption(), QStringLiteral("fernquill Sondrel"));
    EXPECT_EQ(tv()->node(RootKey)->Text(), QStringLiteral("Connections"));
    EXPECT_TRUE(connectionTitles().isEmpty());
    EXPECT_EQ(main.treeMode(), 1);
    // The root selected: nothing to close, and the toolbar follows the menus.
    EXPECT_FALSE(main.menu(QStringLiteral("mnuFClose"))->Enabled());
    EXPECT_FALSE(main.toolBar1()->button(QStringLiteral("TCreateTable"))->Enabled());
    EXPECT_TRUE(main.toolBar1()->button(QStringLiteral("FOpen"))->Enabled());
    // Closing the window the user's way ends it like File > Quit.
    main.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(m_main);
    EXPECT_EQ(Settings::get(QStringLiteral("MainMaximized")), QStringLiteral("False"));
    EXPECT_EQ(script->unanswered(), 0);
}

TEST_F(MainWindowTest, FilesOnTheCommandLineOpenWritableAndReadOnly)
{
    const QString file = shop();
    const QString other = database(QStringLiteral("other db.sqlite"),
                                   {QStringLiteral("CREATE TABLE a (id INTEGER PRIMARY KEY)"),
                                    QStringLiteral("CREATE TABLE b (id INTEGER PRIMARY KEY)")});
    ScopedScriptedPresenter script;
    start(file + QStringLiteral(" -r \"") + other + u'"');
    EXPECT_EQ(connectionTitles(),
              (QStringList{QStringLiteral("SQLite ") + file,
                           QStringLiteral("SQLite ") + other + QStringLiteral(" - ReadOnly")}));
    EXPECT_NE(Connections().at(1)->Mode(), ado::adModeRead);
    EXPECT_EQ(Connections().at(2)->Mode(), ado::adModeRead);
    // The catalog is loaded under the connection.
    // The catalog is loaded under the connection and shown with its tables.
    TreeNode *conn = ConnectionNode(1);
    ASSERT_NE(conn->Child(), nullptr);
    EXPECT_TRUE(conn->Expanded());
    EXPECT_TRUE(
        tv()->node(childKey(childKey(conn->Key(), QStringLiteral("main")), QStringLiteral("Tables"))));
    // No table window: the connections window is docked again after the files are open.
    EXPECT_EQ(m_main->treeMode(), 1);
    EXPECT_EQ(script->unanswered(), 0);
}

TEST_F(MainWindowTest, TextFileOpensItsTableAndReusesTheConnection)
{
    QFile csv(ordersCsv("id,item\n1,tea\n2,jam\n"));
    // The user left the connections window floating.
    Settings::save(QStringLiteral("TreeMode"), QStringLiteral("3"));
    ScopedScriptedPresenter script;
    start(csv.fileName());
    ASSERT_EQ(frmTab::windows().size(), 1u);
    EXPECT_TRUE(frmTab::windows().front()->Caption().startsWith(QLatin1String("orders")));
    EXPECT_TRUE(frmTab::windows().front()->Visible());
    // The table opened at once; the connections window and the status bar are still as they were left.
    EXPECT_TRUE(m_main->menu(QStringLiteral("mnuVStatusbar"))->Checked());
    EXPECT_FALSE(m_main->statusBar1()->isHidden());
    EXPECT_EQ(m_main->treeMode(), 3);
    EXPECT_FALSE(m_main->treeForm()->isHidden());

    // The same file again reuses the connection; read-only makes a second one.
    m_main->OpenJet(csv.fileName(), 0, false);
    EXPECT_EQ(connectionTitles().size(), 1);
    EXPECT_EQ(frmTab::windows().size(), 1u);
    m_main->OpenJet(csv.fileName(), 1, false);
    EXPECT_EQ(connectionTitles().size(), 2);
    EXPECT_EQ(script->unanswered(), 0);
}

TEST_F(MainWindowTest, UnknownFileTypeAsksForTheTypeAndCancelOpensNothing)
{
    const QString file = m_dir->filePath(QStringLiteral("notes.xyz"));
    QFile(file).open(QIODevice::WriteOnly);
    ScopedScriptedPresenter script;
    script->answerCancel();
    start(QString());
    EXPECT_EQ(m_main->OpenJet(file, 0, false), 0);
    EXPECT_TRUE(script->lastFileRequest().filter.startsWith(QStringLiteral("<<Please select DB type>>")));
    EXPECT_TRUE(connectionTitles().isEmpty());
    EXPECT_EQ(script->unanswered(), 0);
}

TEST_F(MainWindowTest, OpenCloseReopenThroughTheRecentList)
{
    const QString file = shop();
    ScopedScriptedPresenter script;
    script->answerFile(file, 1, true);
    start(QString());
    m_main->mnuFOpen_Click();
    ASSERT_EQ(connectionTitles().size(), 1);
    EXPECT_TRUE(connectionTitles().front().endsWith(QLatin1String(" - ReadOnly")));

    m_main->mnuFClose_Click();
    EXPECT_TRUE(connectionTitles().isEmpty());
    EXPECT_EQ(recentCaptions(), QStringList{file + QStringLiteral("|1SQLite")});

    m_main->mnuFRecent_Click(0);
    ASSERT_EQ(connectionTitles().size(), 1);
    EXPECT_TRUE(connectionTitles().front().endsWith(QLatin1String(" - ReadOnly")));
    tv()->setSelectedItem(ConnectionNode(Connections().ubound()));
    m_main->mnuFClose_Click();
    // Closing it again moves it to the top instead of adding it twice.
    EXPECT_EQ(recentCaptions(), QStringList{file + QStringLiteral("|1SQLite")});

    // The list survives a restart.
    ASSERT_TRUE(unloadMain());
    start(QString());
    EXPECT_EQ(recentCaptions(), QStringList{file + QStringLiteral("|1SQLite")});
    EXPECT_EQ(script->unanswered(), 0);
}

TEST_F(MainWindowTest, CreatingADatabaseOffersWhatCanBeCreatedAndMakesASQLiteFile)
{
    ScopedScriptedPresenter script;
    start(QString());
    const QString file = m_dir->filePath(QStringLiteral("new"));
    // The user keeps the type the dialog comes up with.
    script->answerFile(file, 1);
    m_main->mnuFNFileDatabase_Click();
    const FileDialogRequest &asked = script->lastFileRequest();
    EXPECT_EQ(asked.title, QStringLiteral("Create new database file"));
    // Only the formats that can be made, the embedded engine's chosen.
    QStringList offered;
    for (const auto &[description, patterns] : asked.filterPairs())
        offered << description;
    EXPECT_EQ(offered, QStringList{QStringLiteral("SQLite (*.db;*.sqlite;*.sqlite3)")});
    EXPECT_EQ(asked.filterIndex, 1);
    EXPECT_TRUE(QFile::exists(file + QStringLiteral(".db")));
    EXPECT_EQ(connectionTitles(), QStringList{QStringLiteral("SQLite ") + file + QStringLiteral(".db")});
    EXPECT_EQ(script->unanswered(), 0);
}

TEST_F(MainWindowTest, FailingConnectionFileIsCorrectedInItsDialog)
{
    const QString good = shop();
    const QString connFile = m_dir->filePath(QStringLiteral("shop.conn"));
    const QString bad = QStringLiteral("Provider=SQLite;Data Source=\"") +
                        m_dir->filePath(QStringLiteral("no/such/dir.db")) + u'"';
    WritePrivateProfileString(QStringLiteral("1"), QStringLiteral("Title"), QStringLiteral("Shop"), connFile);
    WritePrivateProfileString(QStringLiteral("1"), QStringLiteral("Connection"), bad, connFile);
    ScopedScriptedPresenter script;
    script->answer(vbOK);
    start(QString());
    QTimer::singleShot(0, [good] {
        auto *dialog = connPropsForm();
        ASSERT_TRUE(dialog && dialog->isVisible());
        dialog->findChild<QPlainTextEdit *>(QStringLiteral("txtConnProps2"))
            ->setPlainText(QStringLiteral("Provider=SQLite;Data Source=\"") + good + u'"');
        dialog->findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
    });
    m_main->OpenJet(connFile, 0, false);
    EXPECT_EQ(script->asked().front().title, QStringLiteral("Open Connection"));
    // The corrected file was written and opened; the failed connection is not in the tree.
    EXPECT_EQ(connectionTitles(), QStringList{QStringLiteral("Shop")});
    EXPECT_EQ(Connections().at(Connections().ubound())->State(), ado::adStateOpen);
    EXPECT_TRUE(frmConnProps::ReadConnProps(connFile).arrayValue().at(2).stringValue().contains(good));
    EXPECT_EQ(script->unanswered(), 0);
}

TEST_F(MainWindowTest, AConnectionThatFailedIsSavedWithoutThePasswordOfItsOdbcAttributes)
{
    // What the connection dialog gives for a MariaDB source: the password inside the ODBC attributes.
    const QString typed = QStringLiteral("Provider=MSDASQL;Extended Properties=\"DRIVER={No Such Driver};"
                                         "SERVER=db.example;UID=ann;PWD={S3cret;x}\"");
    const QString connFile = m_dir->filePath(QStringLiteral("failed.conn"));
    ScopedScriptedPresenter script;
    script->answerText(typed).answer(vbOK).answer(vbOK);
    start(QString());
    whenCorrectionShown([connFile](frmConnProps *dialog) {
        dialog->findChild<QLineEdit *>(QStringLiteral("txtConnProps0"))->setText(connFile);
        // The file is opened again from what was written, fails again, and that correction is cancelled.
        QTimer::singleShot(
            0, [] { connPropsForm()->findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click(); });
        dialog->findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
    });
    m_main->mnuFNOleDbConnection_Click();
    QFile f(connFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray written = f.readAll();
    EXPECT_FALSE(written.contains("S3cret")) << written.toStdString();
    EXPECT_TRUE(written.contains("UID=ann")) << written.toStdString();
    EXPECT_EQ(script->unanswered(), 0);
}

TEST_F(MainWindowTest, AConnectionFileWithAnEndlessValueIsRefusedWithAMessage)
{
    const QString connFile = m_dir->filePath(QStringLiteral("huge.conn"));
    WritePrivateProfileString(QStringLiteral("1"), QStringLiteral("Connection"),
                              QString(ConnFile::kMaxValueLength + 1, u'x'), connFile);
    ScopedScriptedPresenter script;
    script->answer(vbOK);
    start(QString());
    m_main->OpenJet(connFile, 0, false);
    EXPECT_EQ(script->lastMessage().title, QStringLiteral("Open Connection"));
    EXPECT_TRUE(script->lastMessage().prompt.contains(connFile));
    EXPECT_TRUE(connectionTitles().isEmpty());
    EXPECT_EQ(script->unanswered(), 0);
}

TEST_F(MainWindowTest, CancelledCorrectionKeepsTheConnectionClosed)
{
    const QString connFile = m_dir->filePath(QStringLiteral("bad.conn"));
    WritePrivateProfileString(QStringLiteral("1"), QStringLiteral("Title"), QStringLiteral("Bad"), connFile);
    WritePrivateProfileString(QStringLiteral("1"), QStringLiteral("Connection"),
                              QStringLiteral("Provider=SQLite;Data Source=\"") +
                                  m_dir->filePath(QStringLiteral("no/such/dir.db")) + u'"',
                              connFile);
    ScopedScriptedPresenter script;
    script->answer(vbOK);
    start(QString());
    QTimer::singleShot(
        0, [] { connPropsForm()->findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click(); });
    m_main->OpenJet(connFile, 0, false);
    EXPECT_EQ(connectionTitles(), QStringList{QStringLiteral("Bad")});
    EXPECT_NE(Connections().at(1)->State(), ado::adStateOpen);

    // Once the database can be reached, File > Refresh opens the connection that stayed in the tree.
    database(QStringLiteral("no/such/dir.db"), {QStringLiteral("CREATE TABLE t (id INTEGER)")});
    tv()->setSelectedItem(ConnectionNode(1));
    m_main->mnuFRefresh_Click();
    EXPECT_EQ(Connections().at(1)->State(), ado::adStateOpen);
}

TEST_F(MainWindowTest, ShutDownAsksToSaveChangedParametersAndCancelStopsIt)
{
    const QString file = shop();
    const QString connFile = m_dir->filePath(QStringLiteral("saved.conn"));
    ScopedScriptedPresenter script;
    start(file);
    TreeNode *conn = ConnectionNode(1);
    UpdateNodeTag(conn, ConnFile::Title, QStringLiteral("Renamed"));
    Variant props = GetNodeTag(conn, TagConnProps);
    props.arrayRef().set(0, connFile);
    SetNodeTag(conn, TagConnProps, props);

    script->answer(vbCancel);
    EXPECT_FALSE(unloadMain());
    ASSERT_TRUE(m_main);
    EXPECT_EQ(script->lastMessage().title, QStringLiteral("Close connection - ") + conn->Text());
    EXPECT_EQ(connectionTitles().size(), 1);

    script->answer(vbYes);
    EXPECT_TRUE(unloadMain());
    EXPECT_FALSE(m_main);
    EXPECT_EQ(frmConnProps::ReadConnProps(connFile).arrayValue().at(1).stringValue(),
              QStringLiteral("Renamed"));
    // The placement was kept for the next start.
    EXPECT_FALSE(Settings::get(QStringLiteral("MainWidth")).isEmpty());
    EXPECT_EQ(Settings::get(QStringLiteral("TreeMode")), QStringLiteral("1"));
    EXPECT_EQ(script->unanswered(), 0);
}

TEST_F(MainWindowTest, NewConnectionThroughTheConnectionDialog)
{
    const QString file = shop();
    ScopedScriptedPresenter script;
    start(QString());
    // Cancelled: nothing is added.
    script->answerCancel();
    m_main->mnuFNOleDbConnection_Click();
    EXPECT_TRUE(connectionTitles().isEmpty());

    script->answerText(QStringLiteral("Provider=SQLite;Data Source=\"") + file + u'"');
    script->answer(vbNo); // no server cursor
    m_main->mnuFNOleDbConnection_Click();
    ASSERT_EQ(connectionTitles().size(), 1);
    EXPECT_TRUE(connectionTitles().front().contains(QLatin1String("Connection: ")));
    EXPECT_EQ(Connections().at(1)->CursorLocation(), ado::adUseClient);
    // A connection opened without a file goes to no recent list when closed.
    tv()->setSelectedItem(ConnectionNode(1));
    m_main->mnuFClose_Click();
    EXPECT_TRUE(recentCaptions().isEmpty());
    EXPECT_EQ(script->unanswered(), 0);
}

TEST_F(MainWindowTest, ConnectionFileWithoutPasswordAsksForTheLogin)
{
    const QString connFile = m_dir->filePath(QStringLiteral("server.conn"));
    const QString connection =
        QStringLiteral("Provider=PostgreSQL;Data Source=127.0.0.1;Port=1;User ID=bob;Initial Catalog=shop");
    WritePrivateProfileString(QStringLiteral("1"), QStringLiteral("Title"), QStringLiteral("Server"),
                              connFile);
    WritePrivateProfileString(QStringLiteral("1"), QStringLiteral("Connection"), connection, connFile);
    ScopedScriptedPresenter script;
    script->answerCancel(); // the login prompt
    start(QString());
    // Cancel in the prompt ends the opening: no error, no correction dialog, no node.
    m_main->OpenConnection(QString(), ado::adUseClient, connFile, false);
    ASSERT_EQ(script->asked().size(), 1u);
    EXPECT_EQ(script->asked().front().kind, ScriptedPresenter::Asked::Connection);
    EXPECT_FALSE(connPropsForm() && connPropsForm()->isVisible());
    EXPECT_EQ(connectionTitles(), QStringList{});
    EXPECT_EQ(script->unanswered(), 0);
}

TEST_F(MainWindowTest, RenamingConnectionsAndTables)
{
    const QString file = shop();
    ScopedScriptedPresenter script;
    start(file);
    TreeNode *conn = ConnectionNode(1);
    tv()->setSelectedItem(conn);
    m_main->treeForm()->tv1_NodeClick(conn);
    EXPECT_FALSE(m_main->menu(QStringLiteral("mnuFSave"))->Enabled());
    script->answerText(QStringLiteral("My shop"));
    m_main->treeForm()->PopRenameNode();
    EXPECT_EQ(conn->Text(), QStringLiteral("My shop"));
    EXPECT_EQ(GetConnProp(conn, ConnFile::Title), QStringLiteral("My shop"));
    EXPECT_TRUE(m_main->menu(QStringLiteral("mnuFSave"))->Enabled());

    const QString tables = childKey(childKey(conn->Key(), QStringLiteral("main")), QStringLiteral("Tables"));
    TreeNode *customers = tv()->node(childKey(tables, QStringLiteral("customers")));
    ASSERT_NE(customers, nullptr);
    tv()->setSelectedItem(customers);
    m_main->treeForm()->tv1_NodeClick(customers);
    EXPECT_EQ(m_main->menu(QStringLiteral("mnuTRenameTable"))->Caption(), QStringLiteral("&Rename Table..."));
    script->answerText(QStringLiteral("clients"));
    m_main->mnuTRenameTable_Click();
    EXPECT_EQ(customers->Text(), QStringLiteral("clients"));

    // A name that is taken: the provider refuses, the node keeps its text.
    TreeNode *details = tv()->node(childKey(tables, QStringLiteral("Order Details")));
    ASSERT_NE(details, nullptr);
    tv()->setSelectedItem(details);
    script->answerText(QStringLiteral("clients"));
    script->answer(vbOK);
    m_main->mnuTRenameTable_Click();
    EXPECT_EQ(details->Text(), QStringLiteral("Order Details"));
    EXPECT_EQ(script->lastMessage().title, QStringLiteral("Provider can't rename table"));

    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(
        db,
        "SELECT group_concat(name) FROM (SELECT name FROM sqlite_master WHERE type='table' ORDER BY name)",
        -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), "Order Details,clients");
    sqlite3_finalize(st);
    sqlite3_close(db);
    EXPECT_EQ(script->unanswered(), 0);
}

TEST_F(MainWindowTest, DroppedFilesOpenAsDatabases)
{
    const QString a = database(QStringLiteral("a.sqlite"), {QStringLiteral("CREATE TABLE t (id INTEGER)"),
                                                            QStringLiteral("CREATE TABLE u (id INTEGER)")});
    const QString b = database(QStringLiteral("b.sqlite"), {QStringLiteral("CREATE TABLE t (id INTEGER)"),
                                                            QStringLiteral("CREATE TABLE u (id INTEGER)")});
    ScopedScriptedPresenter script;
    start(QString());
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
    DataObject data(&mime);
    int effect = -1;
    emit tv()->OLEDragDrop(&data, effect, 1, 0, 0, 0);
    EXPECT_EQ(effect, 1);
    EXPECT_EQ(connectionTitles(),
              (QStringList{QStringLiteral("SQLite ") + a, QStringLiteral("SQLite ") + b}));
    EXPECT_EQ(script->unanswered(), 0);
}

TEST_F(MainWindowTest, SaveAsWritesAConnectionFileThatTheRecentListReopens)
{
    const QString file = shop();
    const QString connFile = m_dir->filePath(QStringLiteral("mine"));
    ScopedScriptedPresenter script;
    start(file);
    tv()->setSelectedItem(ConnectionNode(1));
    QTimer::singleShot(0, [connFile] {
        auto *dialog = connPropsForm();
        dialog->findChild<QLineEdit *>(QStringLiteral("txtConnProps0"))
            ->setText(connFile + QStringLiteral(".conn"));
        dialog->findChild<QLineEdit *>(QStringLiteral("txtConnProps1"))->setText(QStringLiteral("Mine"));
        dialog->findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
    });
    m_main->mnuFSaveAs_Click();
    EXPECT_EQ(ConnectionNode(1)->Text(), QStringLiteral("Mine"));
    EXPECT_EQ(GetNodeTag(ConnectionNode(1), TagFileType).stringValue(), QStringLiteral("conn"));
    const Variant props = frmConnProps::ReadConnProps(connFile + QStringLiteral(".conn"));
    EXPECT_EQ(props.arrayValue().at(1).stringValue(), QStringLiteral("Mine"));
    EXPECT_TRUE(props.arrayValue().at(2).stringValue().contains(file));

    m_main->mnuFClose_Click();
    EXPECT_EQ(recentCaptions(), QStringList{connFile + QStringLiteral(".conn|0conn")});
    m_main->mnuFRecent_Click(0);
    EXPECT_EQ(connectionTitles(), QStringList{QStringLiteral("Mine")});
    EXPECT_EQ(Connections().at(Connections().ubound())->State(), ado::adStateOpen);
    EXPECT_EQ(script->unanswered(), 0);
}

TEST_F(MainWindowTest, SavedSizeBeyondTheScreenIsKept)
{
    Settings::save(QStringLiteral("MainWidth"), QStringLiteral("60000"));
    Settings::save(QStringLiteral("MainHeight"), QStringLiteral("7000"));
    ScopedScriptedPresenter script;
    start(QString());
    // The offscreen screen places windows at its corner anyway; what counts here is that the size stays.
    EXPECT_EQ(m_main->pos(), QPoint(0, 0));
    EXPECT_NEAR(m_main->Width(), 60000, 100);
    EXPECT_NEAR(m_main->Height(), 7000, 100);
}

TEST_F(MainWindowTest, F2AndEnterRenameATableAndSortItIntoPlace)
{
    const QString file = shop();
    ScopedScriptedPresenter script;
    start(file);
    TreeNode *conn = ConnectionNode(1);
    TreeNode *tables =
        tv()->node(childKey(childKey(conn->Key(), QStringLiteral("main")), QStringLiteral("Tables")));
    ASSERT_NE(tables, nullptr);
    TreeNode *customers = tables->Child();
    ASSERT_EQ(customers->Text(), QStringLiteral("customers"));
    tv()->setSelectedItem(customers);
    QTest::keyClick(tv(), Qt::Key_F2);
    ASSERT_EQ(tv()->EditedNode(), customers);
    auto *editor = tv()->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("zebra"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(customers->Text(), QStringLiteral("zebra"));
    EXPECT_EQ(tv()->EditedNode(), nullptr);
    // Enter ended the edit: it opened no table.
    EXPECT_TRUE(frmTab::windows().empty());
    // The folder is in name order at once, the renamed table still the selected one.
    QStringList order;
    for (TreeNode *n = tables->Child(); n; n = n->Next())
        order << n->Text();
    EXPECT_EQ(order, (QStringList{QStringLiteral("Order Details"), QStringLiteral("zebra")}));
    EXPECT_EQ(tv()->SelectedItem(), customers);

    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "SELECT name FROM zebra", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    EXPECT_EQ(script->unanswered(), 0);
}

TEST_F(MainWindowTest, AnAccessFileComesBackFromTheRecentList)
{
    const QString nwind = m_dir->filePath(QStringLiteral("nwind.mdb"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(SONDREL_TESTDATA_DIR "/nwind.mdb"), nwind));
    ScopedScriptedPresenter script;
    start(u'"' + nwind + u'"');
    ASSERT_EQ(connectionTitles().size(), 1);
    // An Access file has no format name to show: one blank between "Jet" and the file.
    EXPECT_TRUE(connectionTitles().front().startsWith(QStringLiteral("Jet ") + nwind))
        << connectionTitles().front().toStdString();
    tv()->setSelectedItem(ConnectionNode(1));
    m_main->mnuFClose_Click();
    EXPECT_TRUE(connectionTitles().isEmpty());
    // Open read-only, as the provider only reads it.
    EXPECT_EQ(recentCaptions(), QStringList{nwind + QStringLiteral("|1")});
    m_main->mnuFRecent_Click(0);
    ASSERT_EQ(connectionTitles().size(), 1);
    EXPECT_TRUE(connectionTitles().front().endsWith(QLatin1String(" - ReadOnly")));
    EXPECT_EQ(script->unanswered(), 0);
}

TEST_F(MainWindowTest, F1OpensTheHelp)
{
    const auto bench = helpBench();
    // The desktop's opener writes down what it was asked to show.
    const QString shown = m_dir->filePath(QStringLiteral("shown.txt"));
    QFile opener(bench->bin + QStringLiteral("/xdg-open"));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    opener.write(QStringLiteral("#!/bin/sh\necho \"$1\" > '%1'\n").arg(shown).toUtf8());
    opener.close();
    opener.setPermissions(opener.permissions() | QFile::ExeOwner);
    ScopedScriptedPresenter script;
    start(QString());
    m_main->setHelpFile(bench->help + QStringLiteral(".chm"));
    m_main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_main));
    QTest::keyClick(tv(), Qt::Key_F1);
    QFile answer(shown);
    ASSERT_TRUE(answer.open(QIODevice::ReadOnly));
    EXPECT_TRUE(answer.readAll().trimmed().endsWith("fSnHelp/index.html"));
    EXPECT_EQ(script->unanswered(), 0);
}

TEST_F(MainWindowTest, HelpSaysWhenItCannotShowAPage)
{
    // The help file of the program is a folder of pages beside the program; here one with a start page.
    const auto bench = helpBench();
    const QString &help = bench->help, &bin = bench->bin;
    ScopedScriptedPresenter script;
    start(QString());
    struct Case
    {
        const char *xdgOpen; // the desktop's opener: none, one without a browser, a working one
        QString helpFile;
        bool shown;
        bool inHelpWindow; // shown in the program's own help window, there being no browser
    } cases[] = {
        {nullptr, help + QStringLiteral(".chm"), true, true},
        {"#!/bin/sh\nexit 3\n", help + QStringLiteral(".chm"), true, true},
        {"#!/bin/sh\nexit 0\n", help + QStringLiteral(".chm"), true, false},
        {"#!/bin/sh\nexit 0\n", m_dir->filePath(QStringLiteral("missing.chm")), false, false},
        {"#!/bin/sh\nexit 0\n", QString(), false, false},
    };
    for (const Case &c : cases) {
        HelpWindow::closeAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QFile opener(bin + QStringLiteral("/xdg-open"));
        if (c.xdgOpen) {
            ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
            opener.write(c.xdgOpen);
            opener.close();
            opener.setPermissions(opener.permissions() | QFile::ExeOwner);
        }
        const std::size_t before = script->asked().size();
        if (!c.shown)
            script->answer(vbOK);
        EXPECT_EQ(ShowHelp(c.helpFile, 0), c.shown)
            << (c.xdgOpen ? c.xdgOpen : "no opener") << c.helpFile.toStdString();
        ASSERT_EQ(script->asked().size(), before + (c.shown ? 0 : 1));
        if (!c.shown) {
            EXPECT_TRUE(script->lastMessage().prompt.startsWith(QLatin1String("Help is not available")));
        }
        EXPECT_EQ(HelpWindow::current() && HelpWindow::current()->isVisible(), c.inHelpWindow)
            << (c.xdgOpen ? c.xdgOpen : "no opener");
    }
    HelpWindow::closeAll();
    EXPECT_EQ(script->unanswered(), 0);
}

TEST_F(MainWindowTest, QuitAsksOnlyAboutChangedConnectionsAndACancelClosesNothing)
{
    const QString nwind = m_dir->filePath(QStringLiteral("nwind.mdb"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(SONDREL_TESTDATA_DIR "/nwind.mdb"), nwind));
    const QString file = shop();
    const QString other =
        database(QStringLiteral("other.sqlite"), {QStringLiteral("CREATE TABLE a (id INTEGER)"),
                                                  QStringLiteral("CREATE TABLE b (id INTEGER)")});
    ScopedScriptedPresenter script;
    start(QStringLiteral("\"%1\" \"%2\" \"%3\"").arg(nwind, file, other));
    ASSERT_EQ(connectionTitles().size(), 3);

    // A label edit of a table that ends because the user clicked the connection renames nothing: neither
    // the table (its text did not change) nor the connection that happens to be selected by then.
    TreeNode *access = ConnectionNode(1);
    access->setExpanded(true);
    TreeNode *orders =
        tv()->node(childKey(childKey(access->Key(), QStringLiteral("Tables")), QStringLiteral("Orders")));
    ASSERT_NE(orders, nullptr);
    tv()->setSelectedItem(orders);
    tv()->StartLabelEdit();
    ASSERT_EQ(tv()->EditedNode(), orders);
    tv()->setCurrentItem(tv()->itemOf(access));
    EXPECT_EQ(tv()->EditedNode(), nullptr);
    EXPECT_EQ(access->Text(), connectionTitles().at(0));
    EXPECT_EQ(GetNodeTag(access, TagParametersChanged), Variant(false));
    EXPECT_EQ(orders->Text(), QStringLiteral("Orders"));

    // The second connection was renamed and has a file to go to; the third was renamed and has none.
    TreeNode *second = ConnectionNode(2);
    UpdateNodeTag(second, ConnFile::Title, QStringLiteral("Second"));
    Variant props = GetNodeTag(second, TagConnProps);
    props.arrayRef().set(0, m_dir->filePath(QStringLiteral("second.conn")));
    SetNodeTag(second, TagConnProps, props);
    UpdateNodeTag(ConnectionNode(3), ConnFile::Title, QStringLiteral("Third"));

    script->answer(vbNo).answer(vbYes).answerCancel(); // the Save As dialog for the third is cancelled
    EXPECT_FALSE(unloadMain());
    ASSERT_TRUE(m_main);
    QStringList titles;
    for (const auto &a : script->asked())
        titles << a.title;
    EXPECT_EQ(titles,
              (QStringList{QStringLiteral("Close connection - ") + second->Text(),
                           QStringLiteral("Close connection - ") + ConnectionNode(3)->Text(), QString()}));
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(Connections().at(n)->State(), ado::adStateOpen) << n;
    EXPECT_EQ(GetNodeTag(second, TagParametersChanged), Variant(true));

    // Asked again, the user keeps nothing: everything closes.
    script->answer(vbNo).answer(vbNo);
    EXPECT_TRUE(unloadMain());
    EXPECT_EQ(script->asked().size(), 5u);
    EXPECT_FALSE(QFile::exists(m_dir->filePath(QStringLiteral("second.conn"))));
    EXPECT_EQ(script->unanswered(), 0);
}

TEST_F(MainWindowTest, EveryTreeImageAndToolbarButtonHasItsOwnPicture)
{
    ScopedScriptedPresenter script;
    start(QString());
    // Objects and commands can be told apart: no two images of a list look the same, none is empty.
    auto distinct = [](const std::vector<std::pair<QString, QImage>> &pictures) {
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            EXPECT_FALSE(pictures[i].second.isNull()) << pictures[i].first.toStdString();
            for (std::size_t j = 0; j < i; ++j) {
                EXPECT_NE(pictures[i].second, pictures[j].second)
                    << pictures[i].first.toStdString() << " looks like " << pictures[j].first.toStdString();
            }
        }
    };
    ImageList *images = tv()->imageList();
    ASSERT_EQ(images->Count(), 29); // every image number a node can carry
    std::vector<std::pair<QString, QImage>> tree;
    for (int i = 1; i <= images->Count(); ++i)
        tree.emplace_back(QString::number(i), images->icon(int32_t(i)).pixmap(16, 16).toImage());
    distinct(tree);
    std::vector<std::pair<QString, QImage>> buttons;
    for (ToolbarButton *b : m_main->toolBar1()->buttons())
        if (b->Style() != tbrSeparator)
            buttons.emplace_back(b->Key(), b->action()->icon().pixmap(16, 16).toImage());
    EXPECT_EQ(buttons.size(), 12u);
    distinct(buttons);
}

// What the connections window does with keys, clicks and expansions: Enter or a double click opens the
// selected node (the root asks for a database file), a double click on empty space opens nothing, the
// context-menu key shows the selected node's menu below it, and a node expanded becomes the selection.
TEST_F(MainWindowTest, TheTreeOpensNodesShowsMenusAndSelectsWhatItExpands)
{
    const QString file = shop();
    ScopedScriptedPresenter script;
    start(file);
    TreeView *view = tv();
    TreeNode *root = view->node(RootKey);
    TreeNode *conn = ConnectionNode(1);
    TreeNode *customers = findObject(view, QStringLiteral("customers"));
    ASSERT_TRUE(root && conn && customers);
    m_main->activateWindow();
    view->setFocus();

    // The context-menu key: the node's own menu, shown where the item is.
    struct MenuCase
    {
        TreeNode *node;
        const char *menu;
    } menus[] = {{customers, "mnuTable"}, {conn, "mnuFile"}, {root, "mnuFile"}};
    for (const MenuCase &c : menus) {
        SCOPED_TRACE(c.menu);
        CTree::instance().SelectNode(c.node);
        script->answerMenu(QString());
        QTest::keyClick(view, Qt::Key_Menu);
        ASSERT_FALSE(script->asked().empty());
        const auto &asked = script->asked().back();
        EXPECT_EQ(asked.kind, ScriptedPresenter::Asked::Menu);
        EXPECT_EQ(asked.prompt, QString::fromLatin1(c.menu));
        const QRect item = view->visualItemRect(view->itemOf(c.node));
        const QPoint below =
            view->viewport()->mapToGlobal(QPoint(item.left() + item.height(), item.bottom()));
        EXPECT_LE((asked.position - below).manhattanLength(), 2)
            << asked.position.x() << "," << asked.position.y();
    }

    // Expanding a node that is not selected selects it, and the menus follow.
    conn->setExpanded(false);
    CTree::instance().SelectNode(root);
    ASSERT_FALSE(m_main->menu(QStringLiteral("mnuFClose"))->Enabled());
    view->itemOf(conn)->setExpanded(true);
    EXPECT_EQ(view->SelectedItem(), conn);
    EXPECT_TRUE(m_main->menu(QStringLiteral("mnuFClose"))->Enabled());

    // A double click on empty space opens nothing; Enter on the root asks for a database file.
    CTree::instance().SelectNode(root);
    const size_t before = script->asked().size();
    const QPoint empty(view->viewport()->width() / 2, view->viewport()->height() - 3);
    ASSERT_EQ(view->itemAt(empty), nullptr);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, empty);
    EXPECT_EQ(script->asked().size(), before);
    script->answerCancel();
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_EQ(script->asked().size(), before + 1);
    EXPECT_EQ(script->asked().back().kind, ScriptedPresenter::Asked::File);
    EXPECT_EQ(connectionTitles().size(), 1);
    EXPECT_EQ(script->unanswered(), 0);
}

TEST_F(MainWindowTest, AConnectionThatNeverOpenedLeavesNoNamelessNodeAndErrorsHaveText)
{
    const QString missing = m_dir->filePath(QStringLiteral("no/such/dir.db"));
    const QString unreachable = QStringLiteral("Provider=SQLite;Data Source=\"") + missing + u'"';
    ScopedScriptedPresenter script;
    start(QString());
    // A new connection the user gives up on after the error stays closed, named by its provider and
    // source, for File > Refresh to open later.
    script->answerText(unreachable).answer(vbOK);
    QTimer::singleShot(
        0, [] { connPropsForm()->findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click(); });
    m_main->mnuFNOleDbConnection_Click();
    EXPECT_EQ(script->lastMessage().title, QStringLiteral("Open Connection"));
    EXPECT_FALSE(script->lastMessage().prompt.isEmpty());
    EXPECT_EQ(connectionTitles(), QStringList{QStringLiteral("SQLite: Connection: ") + missing});
    EXPECT_NE(Connections().at(1)->State(), ado::adStateOpen);

    // A connection file without a title that cannot be opened stays, known by its file name; trying
    // it again tells why it still fails.
    const QString connFile = m_dir->filePath(QStringLiteral("far away.conn"));
    WritePrivateProfileString(QStringLiteral("1"), QStringLiteral("Connection"), unreachable, connFile);
    script->answer(vbOK);
    QTimer::singleShot(
        0, [] { connPropsForm()->findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click(); });
    m_main->OpenJet(connFile, 0, false);
    EXPECT_EQ(connectionTitles().value(1), QStringLiteral("far away"));
    tv()->setSelectedItem(ConnectionNode(Connections().ubound()));
    script->answer(vbOK);
    m_main->mnuFRefresh_Click();
    EXPECT_EQ(script->lastMessage().title, QStringLiteral("Open Connection"));
    EXPECT_FALSE(script->lastMessage().prompt.trimmed().isEmpty());
    EXPECT_EQ(script->unanswered(), 0);
}

// A Jet file is read through a server cursor only when its engine is a later one: an older engine, or one
// that cannot be told, takes a client cursor. No older engine's file exists here: its provider stands in,
// the Access provider reporting engine type 3.
class OlderJetEngine : public ado::DriverWrapper
{
public:
    OlderJetEngine()
        : DriverWrapper(std::make_unique<ado::JetProviderDriver>())
    {
    }
    ado::ProviderFacts providerFacts() override
    {
        ado::ProviderFacts f = DriverWrapper::providerFacts();
        for (ado::DriverProperty &p : f.more)
            if (p.name == QLatin1String("Jet OLEDB:Engine Type"))
                p.value = int32_t(3);
        return f;
    }
};

TEST_F(MainWindowTest, AnAccessFileOfAnOlderJetEngineIsReadThroughAClientCursor)
{
    const QString nwind = m_dir->filePath(QStringLiteral("nwind.mdb"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(SONDREL_TESTDATA_DIR "/nwind.mdb"), nwind));
    ScopedScriptedPresenter script;
    start(QString());
    struct Case
    {
        const char *what;
        bool older;
        int cursor;
    } cases[] = {{"a Jet 4 file", false, ado::adUseServer},
                 {"an older engine's file", true, ado::adUseClient}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ado::ProviderRegistration older;
        if (c.older)
            older = ado::registerProviderDriver(QStringLiteral("Microsoft.Jet.OLEDB.4.0"),
                                                [] { return std::make_unique<OlderJetEngine>(); });
        m_main->OpenJet(nwind, 1, false, QString());
        const int n = Connections().ubound();
        ASSERT_TRUE(Connections().at(n));
        EXPECT_EQ(Connections().at(n)->State(), ado::adStateOpen);
        EXPECT_EQ(Connections().at(n)->CursorLocation(), c.cursor);
        tv()->setSelectedItem(ConnectionNode(n));
        m_main->mnuFClose_Click();
    }
    EXPECT_EQ(script->unanswered(), 0);
}

TEST_F(MainWindowTest, AccessFilesAreReadOnlyAndShowTheirSavedQueries)
{
    const QString nwind = m_dir->filePath(QStringLiteral("nwind.mdb"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(SONDREL_TESTDATA_DIR "/nwind.mdb"), nwind));
    ScopedScriptedPresenter script;
    start(u'"' + nwind + u'"');
    ASSERT_EQ(connectionTitles().size(), 1);
    EXPECT_TRUE(connectionTitles().front().endsWith(QLatin1String(" - ReadOnly")));
    EXPECT_EQ(Connections().at(1)->Mode(), ado::adModeRead);

    TreeNode *access = ConnectionNode(1);
    TreeNode *views = tv()->node(childKey(access->Key(), QStringLiteral("Views")));
    ASSERT_NE(views, nullptr);
    views->setExpanded(true);
    EXPECT_EQ(views->Children(), 22);
    TreeNode *invoices = tv()->node(childKey(views->Key(), QStringLiteral("Invoices")));
    ASSERT_NE(invoices, nullptr);

    // Renaming a table says why it cannot be done.
    TreeNode *orders =
        tv()->node(childKey(childKey(access->Key(), QStringLiteral("Tables")), QStringLiteral("Orders")));
    ASSERT_NE(orders, nullptr);
    tv()->setSelectedItem(orders);
    script->answerText(QStringLiteral("Orders 2")).answer(vbOK);
    m_main->mnuTRenameTable_Click();
    EXPECT_EQ(script->lastMessage().title, QStringLiteral("Provider can't rename table"));
    EXPECT_TRUE(script->lastMessage().prompt.contains(QLatin1String("read-only")))
        << script->lastMessage().prompt.toStdString();
    EXPECT_EQ(orders->Text(), QStringLiteral("Orders"));

    // A saved query opens in a table window with its rows.
    const size_t messages = script->asked().size();
    tv()->setSelectedItem(invoices);
    m_main->mnuTOpen_Click();
    EXPECT_EQ(script->asked().size(), messages);
    bool shown = false;
    for (frmTab *w : frmTab::windows())
        shown = shown || (w->tbv1()->Recordset() && !w->tbv1()->Recordset()->EOF_());
    EXPECT_TRUE(shown);

    // Opening a query this provider cannot run says so, and why.
    TreeNode *filter = tv()->node(childKey(views->Key(), QStringLiteral("Invoices Filter")));
    ASSERT_NE(filter, nullptr);
    tv()->setSelectedItem(filter);
    script->answer(vbOK);
    m_main->mnuTOpen_Click();
    EXPECT_EQ(script->lastMessage().title, QStringLiteral("OpenTbl"));
    EXPECT_TRUE(script->lastMessage().prompt.contains(QLatin1String("saved query \"Invoices Filter\"")))
        << script->lastMessage().prompt.toStdString();
    EXPECT_TRUE(script->lastMessage().prompt.contains(QLatin1String("[Forms]")))
        << script->lastMessage().prompt.toStdString();
    EXPECT_EQ(script->unanswered(), 0);
}

} // namespace

TEST_F(MainWindowTest, PropertiesCommandsShowTheConnectionAndTheTableWindowsRecordset)
{
    ScopedScriptedPresenter script;
    start(ordersCsv("id,item\n1,tea\n"));
    ASSERT_EQ(frmTab::windows().size(), 1u);
    frmTab *table = frmTab::windows().front();

    auto viewers = [](const char *name) {
        QList<ViewerForm *> found;
        for (ViewerForm *w : basFald::windows())
            if (w->objectName() == QLatin1String(name))
                found << w;
        return found;
    };
    tv()->setSelectedItem(tv()->node(RootKey));
    m_main->mnuFProperties_Click(); // the root has no connection
    tv()->setSelectedItem(NodeOfTableForm(table));
    m_main->mnuFProperties_Click(); // any node below a connection shows that connection
    ASSERT_EQ(viewers("frmViewCon").size(), 1);
    EXPECT_EQ(static_cast<frmViewCon *>(viewers("frmViewCon").first())->Connection, Connections().at(1));

    m_main->mnuTProperties_Click();
    ASSERT_EQ(viewers("frmViewRec").size(), 1);
    EXPECT_EQ(static_cast<frmViewRec *>(viewers("frmViewRec").first())->Recordset,
              table->tbv1()->Recordset());
    tv()->setSelectedItem(ConnectionNode(1));
    m_main->mnuTProperties_Click(); // not an object node: nothing
    EXPECT_EQ(viewers("frmViewRec").size(), 1);
    EXPECT_EQ(script->asked().size(), 0u);
    basFald::closeAll();
}
