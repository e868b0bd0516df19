// The connections window as a person meets it with files: a file of a large folder named at the start
// opens its own table, a new file database is not made over a database the tree has open, and a
// connection file's value that its dialog's lists do not offer is shown and saved again as it was.

#include "RoadHarness.h"

#include "Connection.h"
#include "ConnectionDialog.h"
#include "FlexGrid.h"
#include "Global.h"
#include "Profile.h"
#include "StatusBar.h"
#include "TestEngines.h"
#include "TreeView.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMdiSubWindow>
#include <QTreeWidgetItemIterator>

namespace {

class RoadConnectionsTreeTest : public RoadTest
{
protected:
    // The connection nodes whose caption holds `text`.
    int connectionsNaming(const QString &text) const
    {
        int n = 0;
        TreeNode *root = tree()->node(Global::RootKey);
        for (TreeNode *c = root ? root->Child() : nullptr; c; c = c->Next())
            n += c->Text().contains(text) ? 1 : 0;
        return n;
    }
    static QString entry(const QString &file, const QString &key)
    {
        QString value;
        const DWORD n = GetPrivateProfileString(QStringLiteral("1"), key, QString(), value, 1000, file);
        return value.left(int(n));
    }
    static bool writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }
};

TEST_F(RoadConnectionsTreeTest, AFileOfAFolderOfThousandsOfFilesOpensItsOwnTable)
{
    // More files than the connections window lists in one turn: the one asked for comes last.
    const QString folder = m_dir->filePath(QStringLiteral("big"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (int i = 0; i < 3000; ++i)
        ASSERT_TRUE(writeFile(folder + QStringLiteral("/t%1.csv").arg(i, 4, 10, QChar(u'0')),
                              QStringLiteral("id,name\n1,row %1\n").arg(i).toUtf8()));
    ASSERT_TRUE(writeFile(folder + QStringLiteral("/zzz.csv"), "id,name\n1,the last file\n"));

    start({folder + QStringLiteral("/zzz.csv")});
    Form *opened = waitForChild(QStringLiteral("zzz#csv"));
    ASSERT_TRUE(opened) << "the window in front is \"" << activeCaption().toStdString() << "\"";
    EXPECT_FALSE(activeCaption().contains(QStringLiteral("Table Structure")));
    if (auto *sub = qobject_cast<QMdiSubWindow *>(activeChildFrame()))
        sub->showMaximized();
    FlexGrid *g = grid();
    ASSERT_TRUE(g);
    EXPECT_TRUE(waitFor([&] { return g->TextMatrix(1, 2) == QStringLiteral("the last file"); }))
        << g->TextMatrix(1, 2).toStdString();
    // The whole folder is listed, once, and the table selected is the one opened.
    TreeNode *selected = tree()->SelectedItem();
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->Text(), QStringLiteral("zzz#csv"));
    ASSERT_TRUE(selected->Parent());
    EXPECT_TRUE(waitFor([&] { return selected->Parent()->Children() == 3001; }))
        << selected->Parent()->Children();
    // Another table of the folder opens beside it from the tree.
    FlexGrid *other = openTable(QStringLiteral("t0007#csv"));
    ASSERT_TRUE(other);
    EXPECT_TRUE(waitFor([&] { return other->TextMatrix(1, 2) == QStringLiteral("row 7"); }));
    EXPECT_EQ(boxes().unplanned(), 0);
}

TEST_F(RoadConnectionsTreeTest, ANewFileDatabaseIsNotMadeOverADatabaseTheTreeHasOpen)
{
    const QString file =
        sqliteFile(QStringLiteral("kept.sqlite"),
                   {QStringLiteral("CREATE TABLE kept_rows (id INTEGER PRIMARY KEY, name TEXT)"),
                    QStringLiteral("INSERT INTO kept_rows VALUES (1, 'kept')")});
    start({file});
    FlexGrid *g = openTable(QStringLiteral("kept_rows"));
    ASSERT_TRUE(g);
    ASSERT_TRUE(waitFor([&] { return g->TextMatrix(1, 2) == QStringLiteral("kept"); }));

    // The person picks the open file for the new database and agrees to replace it in the file dialog.
    answerText(file);
    answer(QStringLiteral("Yes"), QStringLiteral("already exists"));
    answer(QStringLiteral("OK"), QStringLiteral("is open in the connections window"));
    menu(QStringLiteral("File > New > File Database..."));
    ASSERT_TRUE(waitFor([&] { return boxes().pending() == 0; })) << "the boxes did not come";
    settle(200);
    EXPECT_EQ(boxesSaying(QStringLiteral("Close it there before you replace it")), 1);
    EXPECT_EQ(connectionsNaming(QStringLiteral("kept.sqlite")), 1) << "the tree lists the file twice";
    // The database and its open window are as they were.
    EXPECT_EQ(sqliteValue(file, QStringLiteral("SELECT name FROM kept_rows WHERE id = 1")),
              QStringLiteral("kept"));
    clickCell(g, 1, 2);
    type(QStringLiteral("still here"));
    key(Qt::Key_Return);
    clickCell(g, 1, 1);
    EXPECT_TRUE(waitFor([&] {
        return sqliteValue(file, QStringLiteral("SELECT name FROM kept_rows WHERE id = 1")) ==
               QStringLiteral("still here");
    }));
    EXPECT_EQ(boxes().unplanned(), 0);
}

TEST_F(RoadConnectionsTreeTest, ALoginPromptValueTheListDoesNotOfferIsShownAndSavedAsItWas)
{
    const QString db = sqliteFile(QStringLiteral("prompted.sqlite"),
                                  {QStringLiteral("CREATE TABLE prompted (id INTEGER PRIMARY KEY)")});
    const QString file = m_dir->filePath(QStringLiteral("never.conn"));
    const QString section = QStringLiteral("1");
    WritePrivateProfileString(section, QStringLiteral("Title"), QStringLiteral("Never asks"), file);
    WritePrivateProfileString(section, QStringLiteral("Connection"),
                              QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(db), file);
    WritePrivateProfileString(section, QStringLiteral("Login prompt"), QStringLiteral("4"), file);
    WritePrivateProfileString(section, QStringLiteral("Cursor"), QStringLiteral("2"), file);
    start();
    answerText(file);
    menu(QStringLiteral("File > Open..."));
    ASSERT_TRUE(waitFor([&] { return boxes().pending() == 0; })) << "the file dialog did not come";
    ASSERT_TRUE(treeItem(QStringLiteral("prompted"))) << "the connection's table does not show";
    // Another window in between, as a person works.
    ASSERT_TRUE(openTable(QStringLiteral("prompted")));

    const QString copy = m_dir->filePath(QStringLiteral("copy.conn"));
    QString shownPrompt, shownCursor;
    handleDialog(QStringLiteral("Connection properties"), [&](QWidget *dialog) {
        auto *prompt = find<QComboBox>(dialog, QStringLiteral("txtConnProps3"));
        auto *cursor = find<QComboBox>(dialog, QStringLiteral("txtConnProps4"));
        ASSERT_TRUE(prompt && cursor);
        shownPrompt = prompt->currentText();
        shownCursor = cursor->currentText();
        QWidget *name = find<QWidget>(dialog, QStringLiteral("txtConnProps0"));
        ASSERT_TRUE(name);
        click(name);
        key(Qt::Key_A, Qt::ControlModifier);
        type(copy);
        clickButton(dialog, QStringLiteral("OK"));
    });
    ASSERT_TRUE(treeItem(QStringLiteral("Never asks")));
    menu(QStringLiteral("File > Save as..."));
    ASSERT_TRUE(waitFor([&] { return QFile::exists(copy); })) << "the file was not written";
    EXPECT_EQ(shownPrompt, QStringLiteral("4"));
    EXPECT_EQ(shownCursor, QStringLiteral("Server cursor"));
    EXPECT_EQ(entry(copy, QStringLiteral("Login prompt")), QStringLiteral("4"));
    EXPECT_EQ(entry(copy, QStringLiteral("Cursor")), QStringLiteral("2"));
    EXPECT_EQ(boxes().unplanned(), 0);
}

class RoadRefusedLoginTest : public RoadTest, public ::testing::WithParamInterface<RoadServer>
{
protected:
    bool pg() const { return GetParam() == RoadServer::PostgreSQL; }
    QString setting(const char *name) const
    {
        const QString prefix = pg() ? QStringLiteral("SONDREL_PG_") : QStringLiteral("SONDREL_MARIADB_");
        return serverSetting((prefix + QLatin1String(name)).toUtf8().constData());
    }
    // File > New > OLE DB Connection to the server with a wrong password: the refusal answered, the
    // correction dialog cancelled.
    void connectWithAWrongPassword()
    {
        answer(QStringLiteral("OK"), QStringLiteral("Open Connection"));
        handleDialog(QStringLiteral("Connection properties"),
                     [](QWidget *dialog) { clickButton(dialog, QStringLiteral("Cancel")); });
        const QString wrong = QStringLiteral("not the password");
        if (pg())
            connectThroughDialog(QStringLiteral("PostgreSQL"), {{"server", setting("HOST")},
                                                                {"port", setting("PORT")},
                                                                {"database", setting("DATABASE")},
                                                                {"user", setting("USER")},
                                                                {"password", wrong}});
        else
            connectThroughDialog(QStringLiteral("MariaDB"), {{"odbcServer", setting("HOST")},
                                                             {"odbcPort", setting("PORT")},
                                                             {"odbcDatabase", setting("DATABASE")},
                                                             {"user", setting("USER")},
                                                             {"password", wrong}});
    }
    // A double-click on the closed connection: the refusal, then the login asked for, given right.
    void openWithTheRightPassword(TreeNode *conn)
    {
        answer(QStringLiteral("OK"), QStringLiteral("Open Connection"));
        handleDialog(QStringLiteral("Connection"), [&](QWidget *dialog) {
            QWidget *field = find<QWidget>(dialog, QStringLiteral("password"));
            ASSERT_TRUE(field);
            click(field);
            key(Qt::Key_A, Qt::ControlModifier);
            type(setting("PASSWORD"));
            clickButton(dialog, QStringLiteral("OK"));
        });
        doubleClickTreeItem(conn);
    }
    QString statusText() const
    {
        auto *bar = main().findChild<StatusBar *>(QStringLiteral("StatusBar1"));
        return bar ? bar->SimpleText() : QString();
    }
};

// A new connection typed with a wrong password, its correction dialog cancelled: it stays in the tree
// closed. File > Refresh and a double-click on it tell the refusal and ask for the login again, instead of
// trying the refused password once more; the right one opens it and its tables show.
TEST_P(RoadRefusedLoginTest, ARefusedLoginIsAskedForAgainOnRefreshAndOnDoubleClick)
{
    const QString server = pg() ? postgresConnectionString() : mariadbConnectionString();
    runStatements(server, {QStringLiteral("DROP TABLE IF EXISTS login_marker"),
                           QStringLiteral("CREATE TABLE login_marker (id INT)"),
                           QStringLiteral("INSERT INTO login_marker VALUES (7)")});
    start();
    connectWithAWrongPassword();
    ASSERT_TRUE(waitFor([&] { return boxes().pending() == 0; })) << "the refusal or the dialog did not come";
    TreeNode *root = tree()->node(Global::RootKey);
    ASSERT_TRUE(root && root->Child()) << "the connection left the tree";
    TreeNode *conn = root->Child();
    ASSERT_TRUE(Global::Connections().at(1));
    ASSERT_NE(Global::Connections().at(1)->State(), ado::adStateOpen);

    // File > Refresh: the refusal, then the login asked for; Cancel leaves the connection closed.
    bool asked = false;
    answer(QStringLiteral("OK"), QStringLiteral("Open Connection"));
    handleDialog(QStringLiteral("Connection"), [&asked](QWidget *dialog) {
        asked = qobject_cast<ConnectionDialog *>(dialog) != nullptr;
        clickButton(dialog, QStringLiteral("Cancel"));
    });
    ASSERT_EQ(treeItem(conn->Text()), conn);
    menu(QStringLiteral("File > Refresh"));
    EXPECT_TRUE(waitFor([&] { return boxes().pending() == 0; })) << "the login was not asked for";
    settle(200);
    EXPECT_TRUE(asked);
    EXPECT_NE(Global::Connections().at(1)->State(), ado::adStateOpen);
    EXPECT_EQ(conn->Children(), 0) << "a closed connection was listed";

    // A double-click on it asks again; the right password opens it.
    openWithTheRightPassword(conn);
    EXPECT_TRUE(waitFor([&] { return boxes().pending() == 0; })) << "the login was not asked for";
    ASSERT_TRUE(waitFor([] { return Global::Connections().at(1)->State() == ado::adStateOpen; }));
    FlexGrid *g = openTable(QStringLiteral("login_marker"));
    ASSERT_TRUE(g) << "the server's table does not open";
    EXPECT_TRUE(waitFor([&] { return g->TextMatrix(1, 1) == QStringLiteral("7"); }))
        << g->TextMatrix(1, 1).toStdString();
    EXPECT_EQ(boxes().unplanned(), 0);
}

// A connection left closed after its correction dialog was cancelled shows nothing under it: the status
// bar says that it is not connected and how it connects, whenever it is chosen, and takes the word back
// when another node is chosen or once it is connected.
TEST_P(RoadRefusedLoginTest, AConnectionLeftClosedSaysSoWhenChosen)
{
    const QString file = customersFile(QStringLiteral("beside.sqlite"));
    start({file});
    ASSERT_TRUE(openTable(QStringLiteral("customers"))) << "the file's table did not open";
    connectWithAWrongPassword();
    ASSERT_TRUE(waitFor([&] { return boxes().pending() == 0; })) << "the refusal or the dialog did not come";
    activationBack();
    const auto notConnected = [&] { return statusText().contains(QLatin1String("is not connected")); };
    EXPECT_TRUE(waitFor(notConnected, 3000)) << "the status bar says: " << statusText().toStdString();
    TreeNode *conn = tree()->SelectedItem();
    ASSERT_TRUE(conn && conn->Children() == 0);
    const QString caption = conn->Text();
    EXPECT_TRUE(statusText().contains(caption)) << statusText().toStdString();
    EXPECT_TRUE(statusText().contains(QLatin1String("File > Refresh"))) << statusText().toStdString();

    // Another node: the word goes; the connection again: it comes back.
    click(activeChildFrame());
    ASSERT_TRUE(treeItem(QStringLiteral("customers")));
    EXPECT_FALSE(notConnected()) << "still says: " << statusText().toStdString();
    ASSERT_EQ(treeItem(caption), conn);
    EXPECT_TRUE(notConnected()) << "the status bar says: " << statusText().toStdString();

    // Connected, it says so no more.
    openWithTheRightPassword(conn);
    EXPECT_TRUE(waitFor([&] { return boxes().pending() == 0; })) << "the login was not asked for";
    ASSERT_TRUE(waitFor([&] {
        return Global::Connections().at(2) && Global::Connections().at(2)->State() == ado::adStateOpen;
    }));
    settle(200);
    EXPECT_FALSE(notConnected()) << "still says: " << statusText().toStdString();
    EXPECT_GT(conn->Children(), 0);
    EXPECT_EQ(boxes().unplanned(), 0);
}

INSTANTIATE_TEST_SUITE_P(Servers, RoadRefusedLoginTest,
                         ::testing::Values(RoadServer::PostgreSQL, RoadServer::MariaDB),
                         [](const ::testing::TestParamInfo<RoadServer> &i) {
                             return i.param == RoadServer::PostgreSQL ? std::string("PostgreSQL")
                                                                      : std::string("MariaDB");
                         });

} // namespace
