// A server that stops while a long table of it is open: Ctrl+End reaches records the program has not
// read, and the person is told once why they cannot be shown, instead of seeing rows of empty values; a
// schema opened meanwhile says why in the status bar without resizing the main window.
// The road stops a PostgreSQL server started for it alone, never the servers other roads use.

#include "RoadHarness.h"

#include "Connection.h"
#include "Conversions.h"
#include "Field.h"
#include "FlexGrid.h"
#include "Form.h"
#include "MDIForm1.h"
#include "Recordset.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QRandomGenerator>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A loopback port nothing listens on now, as the system hands one out.
quint16 freePort()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    quint16 port = 0;
    if (bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr *>(&a), &size) == 0)
        port = ntohs(a.sin_port);
    close(s);
    return port;
}

// A server's tool run in `dir` to its end, as the test servers' user when the road runs as root (the
// servers refuse to run as root); whether it succeeded.
bool runTool(const QString &dir, QString program, QStringList arguments, int ms = 90000)
{
    if (geteuid() == 0) {
        arguments.prepend(program);
        arguments.prepend(QStringLiteral("--"));
        arguments.prepend(QStringLiteral("sondrel-test"));
        arguments.prepend(QStringLiteral("-u"));
        program = QStringLiteral("runuser");
    }
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(program, arguments);
    return p.waitForFinished(ms) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A scratch folder for a server of the road's own, which the test servers' user can enter.
bool serverFolder(const QTemporaryDir &dir)
{
    if (!dir.isValid())
        return false;
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                          QFile::ExeOther);
    return geteuid() != 0 ||
           QProcess::execute(QStringLiteral("chown"),
                             {QStringLiteral("-R"), QStringLiteral("sondrel-test"), dir.path()}) == 0;
}

// A PostgreSQL cluster of the road's own on a free loopback port, made in a scratch folder and dropped
// at the end. As root it runs as the test servers' user, since the server refuses to run as root.
class OwnPostgres
{
public:
    OwnPostgres()
        : m_dir(QDir::tempPath() + QStringLiteral("/sondrel-own-pg-XXXXXX"))
    {
        const QStringList bins = QDir(QStringLiteral("/usr/lib/postgresql"))
                                     .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        if (!m_dir.isValid() || bins.isEmpty())
            return;
        m_bin = QStringLiteral("/usr/lib/postgresql/%1/bin/").arg(bins.last());
        m_password = QString::number(QRandomGenerator::global()->generate64(), 36);
        QFile pw(m_dir.filePath(QStringLiteral("pwfile")));
        if (!pw.open(QIODevice::WriteOnly))
            return;
        pw.write(m_password.toUtf8() + '\n');
        pw.close();
        if (!serverFolder(m_dir))
            return;
        m_port = freePort();
        if (m_port == 0)
            return;
        m_ready = run(QStringLiteral("initdb"),
                      {QStringLiteral("-D"), data(), QStringLiteral("-U"), QStringLiteral("sondrel"),
                       QStringLiteral("--pwfile=") + m_dir.filePath(QStringLiteral("pwfile")),
                       QStringLiteral("--auth=scram-sha-256"), QStringLiteral("--encoding=UTF8"),
                       QStringLiteral("--locale=C.UTF-8"), QStringLiteral("--no-sync")}) &&
                  start();
    }
    ~OwnPostgres()
    {
        if (m_running)
            stop();
    }
    bool ready() const { return m_ready; }
    quint16 port() const { return m_port; }
    const QString &password() const { return m_password; }
    QString connectionString(const QString &database) const
    {
        return QStringLiteral("Provider=PostgreSQL;Data Source=127.0.0.1:%1;Initial Catalog=%2;User "
                              "ID=sondrel;Password=%3")
            .arg(m_port)
            .arg(database, m_password);
    }
    bool start()
    {
        m_running =
            run(QStringLiteral("pg_ctl"),
                {QStringLiteral("-D"), data(), QStringLiteral("-l"), m_dir.filePath(QStringLiteral("pg.log")),
                 QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("-o"),
                 QStringLiteral("-c listen_addresses=127.0.0.1 -p %1 -k %2 -c fsync=off")
                     .arg(m_port)
                     .arg(m_dir.path()),
                 QStringLiteral("start")});
        return m_running;
    }
    // Stops at once, as a server that goes down does: its sessions end without a word to the clients.
    bool stop()
    {
        m_running = false;
        return run(QStringLiteral("pg_ctl"),
                   {QStringLiteral("-D"), data(), QStringLiteral("-m"), QStringLiteral("immediate"),
                    QStringLiteral("-w"), QStringLiteral("stop")});
    }

private:
    QString data() const { return m_dir.filePath(QStringLiteral("pg")); }
    bool run(const QString &tool, const QStringList &arguments) const
    {
        return runTool(m_dir.path(), m_bin + tool, arguments);
    }

    QTemporaryDir m_dir;
    QString m_bin;
    QString m_password;
    quint16 m_port = 0;
    bool m_ready = false;
    bool m_running = false;
};

// A MariaDB server of the road's own on a free loopback port, its data in a scratch folder dropped at the
// end, with the user "sondrel" for loopback connections. It runs as the test servers' user when the road
// runs as root.
class OwnMariaDb
{
public:
    OwnMariaDb()
        : m_dir(QDir::tempPath() + QStringLiteral("/sondrel-own-my-XXXXXX"))
    {
        if (!serverFolder(m_dir))
            return;
        m_password = QString::number(QRandomGenerator::global()->generate64(), 36);
        m_port = freePort();
        m_ready = m_port != 0 &&
                  runTool(m_dir.path(), QStringLiteral("mariadb-install-db"),
                          {QStringLiteral("--no-defaults"), QStringLiteral("--datadir=") + data(),
                           QStringLiteral("--auth-root-authentication-method=socket"),
                           QStringLiteral("--skip-test-db")}) &&
                  start() &&
                  runTool(m_dir.path(), QStringLiteral("mariadb"),
                          {QStringLiteral("--no-defaults"), QStringLiteral("--socket=") + socket(),
                           QStringLiteral("-u"), osUser(), QStringLiteral("-e"),
                           QStringLiteral("CREATE USER 'sondrel'@'127.0.0.1' IDENTIFIED BY '%1'; GRANT ALL "
                                          "PRIVILEGES ON *.* TO 'sondrel'@'127.0.0.1'")
                               .arg(m_password)});
    }
    ~OwnMariaDb()
    {
        if (m_running)
            stop();
    }
    bool ready() const { return m_ready; }
    quint16 port() const { return m_port; }
    const QString &password() const { return m_password; }
    QString connectionString(const QString &database) const
    {
        serverSetting("ODBCSYSINI");
        return QStringLiteral(
                   "Provider=MSDASQL;Extended Properties=\"DRIVER={MariaDB Unicode};SERVER=127.0.0.1;"
                   "PORT=%1;DATABASE=%2;UID=sondrel;PWD=%3\"")
            .arg(m_port)
            .arg(database, m_password);
    }
    // Started, and answering on its socket.
    bool start()
    {
        QStringList arguments{QStringLiteral("--no-defaults"),
                              QStringLiteral("--datadir=") + data(),
                              QStringLiteral("--port=%1").arg(m_port),
                              QStringLiteral("--bind-address=127.0.0.1"),
                              QStringLiteral("--socket=") + socket(),
                              QStringLiteral("--pid-file=") + pidFile(),
                              QStringLiteral("--log-error=") + m_dir.filePath(QStringLiteral("my.log")),
                              QStringLiteral("--skip-name-resolve"),
                              QStringLiteral("--innodb-flush-log-at-trx-commit=0")};
        QString program = QStringLiteral("mariadbd");
        if (geteuid() == 0) {
            arguments = QStringList{QStringLiteral("-u"), QStringLiteral("sondrel-test"),
                                    QStringLiteral("--"), program} +
                        arguments;
            program = QStringLiteral("runuser");
        }
        if (!QProcess::startDetached(program, arguments, m_dir.path()))
            return false;
        for (int i = 0; i < 600; ++i) {
            if (runTool(m_dir.path(), QStringLiteral("mariadb"),
                        {QStringLiteral("--no-defaults"), QStringLiteral("--socket=") + socket(),
                         QStringLiteral("-u"), osUser(), QStringLiteral("-e"), QStringLiteral("SELECT 1")},
                        5000))
                return m_running = true;
            QThread::msleep(100);
        }
        return false;
    }
    // Shut down as a server is for a restart: its sessions end under the clients, which learn it only
    // when they next send.
    bool stop()
    {
        QFile pid(pidFile());
        if (!pid.open(QIODevice::ReadOnly))
            return false;
        const pid_t server = pid_t(pid.readAll().trimmed().toLongLong());
        pid.close();
        if (server <= 0 || kill(server, SIGTERM) != 0)
            return false;
        m_running = false;
        for (int i = 0; i < 600 && QFile::exists(pidFile()); ++i)
            QThread::msleep(100);
        return !QFile::exists(pidFile());
    }

private:
    static QString osUser()
    {
        return geteuid() == 0 ? QStringLiteral("sondrel-test") : QString::fromLocal8Bit(qgetenv("USER"));
    }
    QString data() const { return m_dir.filePath(QStringLiteral("my")); }
    QString socket() const { return m_dir.filePath(QStringLiteral("my.sock")); }
    QString pidFile() const { return m_dir.filePath(QStringLiteral("my.pid")); }

    QTemporaryDir m_dir;
    QString m_password;
    quint16 m_port = 0;
    bool m_ready = false;
    bool m_running = false;
};

class RoadServerStopTest : public RoadTest
{
protected:
    // A database of the road's own on the server, made with these statements; the program started and
    // connected to it through the connection dialog. Its item in the connections window.
    TreeNode *startOn(OwnPostgres &server, const QString &database, const QStringList &statements)
    {
        auto setup = std::make_shared<ado::Connection>();
        setup->Open(server.connectionString(QStringLiteral("postgres")));
        setup->Execute(QStringLiteral("CREATE DATABASE ") + database);
        setup->Close();
        setup->Open(server.connectionString(database));
        for (const QString &sql : statements)
            setup->Execute(sql);
        setup->Close();
        start();
        connectThroughDialog(QStringLiteral("PostgreSQL"), {{"server", QStringLiteral("127.0.0.1")},
                                                            {"port", QString::number(server.port())},
                                                            {"database", database},
                                                            {"user", QStringLiteral("sondrel")},
                                                            {"password", server.password()}});
        return treeItem(database);
    }
    // The same on a MariaDB server of the road's own, connected to through the MariaDB offer.
    TreeNode *startOnMariaDb(OwnMariaDb &server, const QString &database, const QStringList &statements)
    {
        auto setup = std::make_shared<ado::Connection>();
        setup->Open(server.connectionString(QString()));
        setup->Execute(QStringLiteral("CREATE DATABASE ") + database);
        setup->Close();
        setup->Open(server.connectionString(database));
        for (const QString &sql : statements)
            setup->Execute(sql);
        setup->Close();
        start();
        connectThroughDialog(QStringLiteral("MariaDB"), {{"odbcServer", QStringLiteral("127.0.0.1")},
                                                         {"odbcPort", QString::number(server.port())},
                                                         {"odbcDatabase", database},
                                                         {"user", QStringLiteral("sondrel")},
                                                         {"password", server.password()}});
        return treeItem(database);
    }
    // One value of the database read on a connection of the test's own.
    static QString valueOn(const OwnMariaDb &server, const QString &database, const QString &sql)
    {
        auto check = std::make_shared<ado::Connection>();
        check->Open(server.connectionString(database));
        const QString out = CStr(check->Execute(sql)->Fields().Item(0)->Value());
        check->Close();
        return out;
    }
};

TEST_F(RoadServerStopTest, RowsAServerThatStoppedCannotGiveAreToldOnceNotShownEmpty)
{
    OwnPostgres server;
    ASSERT_TRUE(server.ready()) << "no PostgreSQL cluster of the road's own";
    TreeNode *database = startOn(
        server, QStringLiteral("road_stop"),
        {QStringLiteral("CREATE TABLE road_long (id INT PRIMARY KEY, name VARCHAR(20))"),
         QStringLiteral("INSERT INTO road_long SELECT g, 'name ' || g FROM generate_series(1, 3000) g"),
         QStringLiteral("CREATE TABLE road_short (id INT PRIMARY KEY, name VARCHAR(20))"),
         QStringLiteral("INSERT INTO road_short VALUES (1, 'elsewhere')")});
    ASSERT_TRUE(database);
    FlexGrid *other = openTable(QStringLiteral("road_short"), database);
    ASSERT_TRUE(other);
    FlexGrid *g = openTable(QStringLiteral("road_long"), database);
    ASSERT_TRUE(g);
    ASSERT_TRUE(waitFor([&] { return g->TextMatrix(1, 2) == QStringLiteral("name 1"); }));
    menu(QStringLiteral("Windows > Tile Horizontal"));
    settle();
    clickCell(other, 1, 2);
    activationBack();

    ASSERT_TRUE(server.stop());
    QStringList told;
    answerErrorInto(told);
    clickCell(g, 2, 2);
    key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(waitFor([&] { return !told.isEmpty(); }, 10000)) << "nothing was told";
    settle(300);
    activationBack();
    // A row the grid shows is a record read: its own values, never empty ones.
    const auto shownRead = [&] {
        for (int row = g->FixedRows(); row < g->Rows(); ++row) {
            const QString id = g->TextMatrix(row, 1);
            if (g->TextMatrix(row, 2) != QStringLiteral("name ") + id || id.isEmpty())
                return false;
        }
        return true;
    };
    EXPECT_TRUE(shownRead());
    // Other keys on the rows the server cannot give tell nothing again.
    key(Qt::Key_PageUp);
    key(Qt::Key_Up);
    settle(300);
    EXPECT_EQ(told.size(), 1) << told.join(u'|').toStdString();
    EXPECT_TRUE(shownRead());

    // The server back, the rows are read again; the table in the database is as it was.
    ASSERT_TRUE(server.start());
    clickCell(other, 1, 2);
    activationBack();
    click(g);
    key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_TRUE(
        waitFor([&] { return g->Rows() > 2 && g->TextMatrix(1, 2) == QStringLiteral("name 1"); }, 10000));
    EXPECT_TRUE(shownRead());
    auto check = std::make_shared<ado::Connection>();
    check->Open(server.connectionString(QStringLiteral("road_stop")));
    EXPECT_EQ(CStr(check->Execute(QStringLiteral("SELECT COUNT(*) FROM road_long WHERE name = 'name ' || id"))
                       ->Fields()
                       .Item(0)
                       ->Value()),
              QStringLiteral("3000"));
    check->Close();
    EXPECT_EQ(told.size(), 1) << told.join(u'|').toStdString();
    EXPECT_EQ(boxes().unplanned(), 0);
}

// The server stops while the person works in the connections window: opening a schema of it cannot read its
// objects, and the status bar says why in a long line. The line is cut at the window's edge; the main
// window keeps the size the person gave it.
TEST_F(RoadServerStopTest, ALongStatusTextOfALostServerLeavesTheMainWindowsSize)
{
    OwnPostgres server;
    ASSERT_TRUE(server.ready()) << "no PostgreSQL cluster of the road's own";
    TreeNode *database = startOn(server, QStringLiteral("road_status"), {});
    ASSERT_TRUE(database);
    TreeNode *schema = treeItem(QStringLiteral("public"), database);
    ASSERT_TRUE(schema);
    settle(300);
    const QSize before = main().size();

    ASSERT_TRUE(server.stop());
    key(Qt::Key_Right);
    EXPECT_TRUE(waitFor(
        [&] {
            return main().statusBar()->findChild<QLabel *>(QStringLiteral("SimpleText")) &&
                   main()
                       .statusBar()
                       ->findChild<QLabel *>(QStringLiteral("SimpleText"))
                       ->text()
                       .contains(QStringLiteral("could not be read"));
        },
        10000))
        << "the status bar did not tell why the schema stays empty";
    settle(300);
    EXPECT_EQ(main().size(), before) << "the status text resized the main window";
    EXPECT_LE(main().statusBar()->width(), main().width());
    EXPECT_EQ(boxes().unplanned(), 0);

    // The server back, File > Refresh reads the schema.
    ASSERT_TRUE(server.start());
    menu(QStringLiteral("File > Refresh"));
    settle(300);
    EXPECT_EQ(main().size(), before);
    EXPECT_EQ(boxes().unplanned(), 0);
}

// The MariaDB server restarts while a table of it is open in a window: the next change typed there is
// saved at the first try (the connection is opened again before the save's first statement), with no
// box and no undo and reopen of the window.
TEST_F(RoadServerStopTest, AChangeAfterAMariaDbRestartIsSavedInTheWindowLeftOpen)
{
    OwnMariaDb server;
    ASSERT_TRUE(server.ready()) << "no MariaDB server of the road's own";
    TreeNode *database =
        startOnMariaDb(server, QStringLiteral("road_restart"),
                       {QStringLiteral("CREATE TABLE road_items (id INT PRIMARY KEY, name VARCHAR(20))"),
                        QStringLiteral("INSERT INTO road_items VALUES (1, 'first'), (2, 'second')"),
                        QStringLiteral("CREATE TABLE road_other (id INT PRIMARY KEY, name VARCHAR(20))"),
                        QStringLiteral("INSERT INTO road_other VALUES (1, 'elsewhere')")});
    ASSERT_TRUE(database);
    FlexGrid *other = openTable(QStringLiteral("road_other"), database);
    ASSERT_TRUE(other);
    FlexGrid *g = openTable(QStringLiteral("road_items"), database);
    ASSERT_TRUE(g);
    ASSERT_TRUE(waitFor([&] { return g->TextMatrix(1, 2) == QStringLiteral("first"); }));
    menu(QStringLiteral("Windows > Tile Horizontal"));
    settle();

    ASSERT_TRUE(server.stop());
    ASSERT_TRUE(server.start());
    typeOverCell(other, g, 1, 2, QStringLiteral("changed"));
    settle(500);
    activationBack();
    EXPECT_EQ(boxesSaying(QStringLiteral("gone away")), 0);
    EXPECT_EQ(valueOn(server, QStringLiteral("road_restart"),
                      QStringLiteral("SELECT name FROM road_items WHERE id = 1")),
              QStringLiteral("changed"));
    // And the next one too, in the other window.
    typeOverCell(g, other, 1, 2, QStringLiteral("there"));
    settle(500);
    activationBack();
    EXPECT_EQ(boxesSaying(QStringLiteral("gone away")), 0);
    EXPECT_EQ(valueOn(server, QStringLiteral("road_restart"),
                      QStringLiteral("SELECT name FROM road_other WHERE id = 1")),
              QStringLiteral("there"));
    EXPECT_EQ(boxes().unplanned(), 0);
}

// The MariaDB server is down when the person leaves an edited record: they are told why, the edit stays
// in the window, and once the server is back leaving the record again saves it.
TEST_F(RoadServerStopTest, AnEditRefusedWhileMariaDbIsDownIsSavedOnceItIsBack)
{
    OwnMariaDb server;
    ASSERT_TRUE(server.ready()) << "no MariaDB server of the road's own";
    TreeNode *database =
        startOnMariaDb(server, QStringLiteral("road_down"),
                       {QStringLiteral("CREATE TABLE road_items (id INT PRIMARY KEY, name VARCHAR(20))"),
                        QStringLiteral("INSERT INTO road_items VALUES (1, 'first'), (2, 'second')"),
                        QStringLiteral("CREATE TABLE road_other (id INT PRIMARY KEY, name VARCHAR(20))"),
                        QStringLiteral("INSERT INTO road_other VALUES (1, 'elsewhere')")});
    ASSERT_TRUE(database);
    FlexGrid *other = openTable(QStringLiteral("road_other"), database);
    ASSERT_TRUE(other);
    FlexGrid *g = openTable(QStringLiteral("road_items"), database);
    ASSERT_TRUE(g);
    ASSERT_TRUE(waitFor([&] { return g->TextMatrix(1, 2) == QStringLiteral("first"); }));
    menu(QStringLiteral("Windows > Tile Horizontal"));
    settle();

    ASSERT_TRUE(server.stop());
    QStringList told;
    answerErrorInto(told);
    typeOverCell(other, g, 1, 2, QStringLiteral("kept"));
    EXPECT_TRUE(waitFor([&] { return !told.isEmpty(); }, 20000)) << "nothing was told";
    settle(300);
    activationBack();
    EXPECT_EQ(g->TextMatrix(1, 2), QStringLiteral("kept")) << "the edit was lost";

    ASSERT_TRUE(server.start());
    const int toldBefore = told.size();
    clickCell(g, 2, 2);
    settle(500);
    activationBack();
    EXPECT_EQ(told.size(), toldBefore) << told.join(u'|').toStdString();
    EXPECT_EQ(valueOn(server, QStringLiteral("road_down"),
                      QStringLiteral("SELECT name FROM road_items WHERE id = 1")),
              QStringLiteral("kept"));
    EXPECT_EQ(g->TextMatrix(1, 2), QStringLiteral("kept"));
}

// A PostgreSQL server that refuses the connection: the box shows libpq's message in its own words, each
// line from the box's edge (libpq indents its hint with a tab).
TEST_F(RoadServerStopTest, ARefusedConnectionsMessageShowsWithoutItsIndent)
{
    const quint16 closed = freePort();
    ASSERT_GT(closed, 0);
    start();
    handleDialog(QStringLiteral("Connection"), [&](QWidget *dialog) {
        fillConnectionDialog(dialog, QStringLiteral("PostgreSQL"),
                             {{"server", QStringLiteral("127.0.0.1")},
                              {"port", QString::number(closed)},
                              {"database", QStringLiteral("road_refused")},
                              {"user", QStringLiteral("sondrel")},
                              {"password", QStringLiteral("none")}});
        answer(QStringLiteral("OK"), QStringLiteral("Test connection failed"));
        clickButton(dialog, QStringLiteral("Test Connection"));
        clickButton(dialog, QStringLiteral("Cancel"));
    });
    menu(QStringLiteral("File > New > OLE DB Connection..."));
    activationBack();
    QString shown;
    for (const SeenBox &box : boxes().seen())
        if (box.text.contains(QStringLiteral("Test connection failed")))
            shown = box.text;
    ASSERT_FALSE(shown.isEmpty()) << "no box told the refusal";
    EXPECT_TRUE(shown.contains(QStringLiteral("Is the server running"))) << shown.toStdString();
    for (const QString &line : shown.split(u'\n'))
        EXPECT_FALSE(line.startsWith(u'\t') || line.startsWith(u' ')) << shown.toStdString();
    EXPECT_EQ(boxes().unplanned(), 0);
}

// A schema opened while its server is down cannot be read: it keeps its expander, and once the server is
// back a double-click on it reads its tables, with no File > Refresh.
TEST_F(RoadServerStopTest, ASchemaThatCouldNotBeReadIsReadAtItsNextOpening)
{
    OwnPostgres server;
    ASSERT_TRUE(server.ready()) << "no PostgreSQL cluster of the road's own";
    TreeNode *database = startOn(server, QStringLiteral("road_reread"),
                                 {QStringLiteral("CREATE TABLE road_found (id INT PRIMARY KEY)")});
    ASSERT_TRUE(database);
    TreeNode *schema = treeItem(QStringLiteral("public"), database);
    ASSERT_TRUE(schema);
    const QString schemaKey = schema->Key();

    ASSERT_TRUE(server.stop());
    key(Qt::Key_Right);
    EXPECT_TRUE(waitFor(
        [&] {
            auto *status = main().statusBar()->findChild<QLabel *>(QStringLiteral("SimpleText"));
            return status && status->text().contains(QStringLiteral("could not be read"));
        },
        10000));
    settle(300);
    schema = tree()->node(schemaKey);
    ASSERT_TRUE(schema);
    EXPECT_GT(schema->Children(), 0) << "the schema lost its expander";

    ASSERT_TRUE(server.start());
    doubleClickTreeItem(schema);
    const auto found = [&] {
        std::function<bool(TreeNode *)> below = [&](TreeNode *n) {
            for (int i = 0; n && i < n->Children(); ++i)
                if (n->child(i)->Text() == QStringLiteral("road_found") || below(n->child(i)))
                    return true;
            return false;
        };
        return below(tree()->node(schemaKey));
    };
    EXPECT_TRUE(waitFor(found, 10000)) << "the double-click did not read the schema";
    EXPECT_TRUE(tree()->node(schemaKey)->Expanded());
    // Another double-click closes it again, as its expander does.
    doubleClickTreeItem(tree()->node(schemaKey));
    EXPECT_FALSE(tree()->node(schemaKey)->Expanded());
    EXPECT_EQ(boxes().unplanned(), 0);
}

} // namespace
