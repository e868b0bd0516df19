// The main window on the offscreen platform with scripted answers: start-up with files on the command
// line, opening, closing and reopening, connection files and their correction dialog, the recent-file
// list and shut-down, all on real SQLite files in a temporary folder.

#include "CFileTypes.h"
#include "CTree.h"
#include "Connection.h"
#include "DataObject.h"
#include "EditorStandIns.h"
#include "Global.h"
#include "IsamFormats.h"
#include "MDIForm1.h"
#include "MenuItem.h"
#include "Presenter.h"
#include "Profile.h"
#include "RecentFiles.h"
#include "StatusBar.h"
#include "TestSupport.h"
#include "Toolbar.h"
#include "TreeView.h"
#include "frmConnProps.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <sqlite3.h>

using namespace Global;

namespace {

class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = makeTestFolder();
        qputenv("XDG_DATA_HOME", m_dir->filePath(QStringLiteral("data")).toUtf8());
        Connections().clear();
        ConnectionDialects().clear();
        frmTab::unloadAll();
        ado::registerIsamFormats();
        m_types = std::make_unique<CFileTypes>();
        setFileTypes(m_types.get());
    }
    void TearDown() override
    {
        if (m_main) {
            // Whatever a test left open is closed without questions.
            for (int n = 1; n <= Connections().ubound(); ++n)
                if (TreeNode *node = ConnectionNode(n))
                    SetNodeTag(node, TagParametersChanged, false);
            delete m_main.data();
        }
        for (int n = 1; n <= Connections().ubound(); ++n)
            if (auto c = Connections().at(n); c && c->State() == ado::adStateOpen)
                c->Close();
        Connections().clear();
        ConnectionDialects().clear();
        frmTab::unloadAll();
        setFileTypes(nullptr);
        qunsetenv("XDG_DATA_HOME");
    }

    QString database(const QString &name, const QStringList &statements)
    {
        const QString path = m_dir->filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        sqlite3 *db = nullptr;
        EXPECT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        for (const QString &s : statements)
            EXPECT_EQ(sqlite3_exec(db, s.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        return path;
    }
    QString shop()
    {
        return database(QStringLiteral("shop.sqlite"),
                        {QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT)"),
                         QStringLiteral("CREATE TABLE \"Order Details\" (id INTEGER PRIMARY KEY)"),
                         QStringLiteral("CREATE VIEW v AS SELECT * FROM customers")});
    }

    MDIForm1 &start(const QString &arguments)
    {
        m_main = new MDIForm1(arguments);
        m_main->Show();
        return *m_main;
    }
    TreeView *tv() const { return m_main->treeForm()->tv1(); }
    QStringList connectionTitles() const
    {
        QStringList out;
        for (TreeNode *n = tv()->node(RootKey)->Child(); n; n = n->Next())
            out << n->Text();
        return out;
    }
    QStringList recentCaptions() const
    {
        QStringList out;
        for (int i : m_main->menuIndexes(QStringLiteral("mnuFRecent")))
            if (MenuItem *m = m_main->menu(QStringLiteral("mnuFRecent"), i); m->Visible())
                out << m->Caption() + u'|' + m->Tag().stringValue();
        return out;
    }
    bool unloadMain()
    {
        const bool done = m_main->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return done;
    }

    std::unique_ptr<TestFolder> m_dir;
    std::unique_ptr<CFileTypes> m_types;
    QPointer<MDIForm1> m_main;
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
              (QStringList{QStringLiteral("Jet SQLite ") + file,
                           QStringLiteral("Jet SQLite ") + other + QStringLiteral(" - ReadOnly")}));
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
    const QString folder = m_dir->filePath(QStringLiteral("texts"));
    QDir().mkpath(folder);
    QFile csv(folder + QStringLiteral("/orders.csv"));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("id,item\n1,tea\n2,jam\n");
    csv.close();
    ScopedScriptedPresenter script;
    start(csv.fileName());
    ASSERT_EQ(frmTab::windows().size(), 1u);
    EXPECT_TRUE(frmTab::windows().front()->Caption.startsWith(QLatin1String("orders")));
    EXPECT_TRUE(frmTab::windows().front()->Visible());
    // With one table window the status bar is switched off.
    EXPECT_FALSE(m_main->menu(QStringLiteral("mnuVStatusbar"))->Checked());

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

TEST_F(MainWindowTest, CreatingADatabaseMakesASQLiteFile)
{
    ScopedScriptedPresenter script;
    start(QString());
    const QString file = m_dir->filePath(QStringLiteral("new"));
    m_types->GetFilterListString(false, false, 1);
    script->answerFile(file, m_types->FindFileType(QStringLiteral("SQLite")));
    m_main->mnuFNFileDatabase_Click();
    EXPECT_EQ(script->lastFileRequest().title, QStringLiteral("Create new database file"));
    EXPECT_TRUE(QFile::exists(file + QStringLiteral(".db")));
    EXPECT_EQ(connectionTitles(), QStringList{QStringLiteral("Jet SQLite ") + file + QStringLiteral(".db")});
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
    QTimer::singleShot(0, [connFile] {
        auto *dialog = connPropsForm();
        ASSERT_TRUE(dialog && dialog->isVisible());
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
    UpdateNodeTag(conn, 1, QStringLiteral("Renamed"));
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
    script->answer(vbOK);   // the error
    start(QString());
    QTimer::singleShot(
        0, [] { connPropsForm()->findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click(); });
    m_main->OpenConnection(QString(), ado::adUseClient, connFile, false);
    ASSERT_GE(script->asked().size(), 2u);
    EXPECT_EQ(script->asked().front().kind, ScriptedPresenter::Asked::Connection);
    EXPECT_EQ(script->asked().at(1).title, QStringLiteral("Open Connection"));
    EXPECT_EQ(connectionTitles(), QStringList{QStringLiteral("Server")});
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
    EXPECT_EQ(GetConnProp(conn, 1), QStringLiteral("My shop"));
    EXPECT_TRUE(m_main->menu(QStringLiteral("mnuFSave"))->Enabled());

    const QString tables = childKey(childKey(conn->Key(), QStringLiteral("main")), QStringLiteral("Tables"));
    TreeNode *customers = tv()->node(childKey(tables, QStringLiteral("customers")));
    ASSERT_NE(customers, nullptr);
    tv()->setSelectedItem(customers);
    m_main->treeForm()->tv1_NodeClick(customers);
    EXPECT_EQ(m_main->menu(QStringLiteral("mnuTRenameTable"))->Caption(), QStringLiteral("Rename Table..."));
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
              (QStringList{QStringLiteral("Jet SQLite ") + a, QStringLiteral("Jet SQLite ") + b}));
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

} // namespace
