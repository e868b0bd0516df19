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

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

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
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                QFile::ExeOther);
        m_password = QString::number(QRandomGenerator::global()->generate64(), 36);
        QFile pw(m_dir.filePath(QStringLiteral("pwfile")));
        if (!pw.open(QIODevice::WriteOnly))
            return;
        pw.write(m_password.toUtf8() + '\n');
        pw.close();
        if (geteuid() == 0 &&
            QProcess::execute(QStringLiteral("chown"),
                              {QStringLiteral("-R"), QStringLiteral("sondrel-test"), m_dir.path()}) != 0)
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
    // A loopback port nothing listens on now, as the system hands one out.
    static quint16 freePort()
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
    QString data() const { return m_dir.filePath(QStringLiteral("pg")); }
    bool run(const QString &tool, QStringList arguments) const
    {
        QString program = m_bin + tool;
        if (geteuid() == 0) {
            arguments.prepend(program);
            arguments.prepend(QStringLiteral("--"));
            arguments.prepend(QStringLiteral("sondrel-test"));
            arguments.prepend(QStringLiteral("-u"));
            program = QStringLiteral("runuser");
        }
        QProcess p;
        p.setWorkingDirectory(m_dir.path());
        p.start(program, arguments);
        return p.waitForFinished(90000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    QTemporaryDir m_dir;
    QString m_bin;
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

} // namespace
