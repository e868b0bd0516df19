// A server that takes the connection and never answers, as a host behind a stalled proxy does: the person
// gives its address in the connection dialog with a table window of a file open. The windows keep
// painting, a window says which server is awaited and its Cancel ends the wait without a box and without
// a connection added; the right address then connects as usual.

#include "RoadHarness.h"

#include "Connection.h"
#include "ConnectionsTree.h"
#include "FlexGrid.h"
#include "Form.h"
#include "Global.h"
#include "MDIForm1.h"
#include "TreeView.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QWindow>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

// A loopback port that takes connections and never answers; after `lasts` the port closes, which resets
// them, so that a program that waits on it without end is let go. It counts the connections their client
// hung up. Once `relayTo` is set (a port of the loopback), the connections taken so far and later ones are
// joined to that port, as a server that answers late: what each side sends reaches the other.
class SilentServer
{
public:
    explicit SilentServer(std::chrono::seconds lasts)
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof at;
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr *>(&at), size) != 0 ||
            ::listen(m_socket, 16) != 0 ||
            ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&at), &size) != 0)
            return;
        m_port = ntohs(at.sin_port);
        m_serving = std::thread([this, lasts] { serve(std::chrono::steady_clock::now() + lasts); });
    }
    ~SilentServer()
    {
        m_stop = true;
        if (m_serving.joinable())
            m_serving.join();
        else if (m_socket >= 0)
            ::close(m_socket);
    }
    SilentServer(const SilentServer &) = delete;
    SilentServer &operator=(const SilentServer &) = delete;
    int port() const { return m_port; }
    int taken() const { return m_taken; }
    int hungUp() const { return m_hungUp; }
    void relayTo(int port) { m_relayTo = port; }

private:
    static int connectTo(int port)
    {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        at.sin_port = htons(uint16_t(port));
        if (s >= 0 && ::connect(s, reinterpret_cast<sockaddr *>(&at), sizeof at) == 0)
            return s;
        if (s >= 0)
            ::close(s);
        return -1;
    }
    void serve(std::chrono::steady_clock::time_point end)
    {
        struct Pair
        {
            int client = -1;
            int server = -1;
            std::string early; // what the client sent before the relay began
            bool relayed = false;
        };
        std::vector<Pair> pairs;
        while (!m_stop && std::chrono::steady_clock::now() < end) {
            std::vector<pollfd> fds{{m_socket, POLLIN, 0}};
            for (const Pair &p : pairs) {
                fds.push_back({p.client, POLLIN, 0});
                fds.push_back({p.server, short(p.server < 0 ? 0 : POLLIN), 0});
            }
            ::poll(fds.data(), nfds_t(fds.size()), 50);
            if (fds[0].revents & POLLIN) {
                const int c = ::accept(m_socket, nullptr, nullptr);
                if (c >= 0) {
                    pairs.push_back({c, -1, {}, false});
                    ++m_taken;
                }
            }
            for (size_t i = 0; i < pairs.size() && i * 2 + 2 < fds.size() + 1; ++i) {
                Pair &p = pairs[i];
                if (p.client < 0)
                    continue;
                if (!p.relayed && m_relayTo > 0) {
                    p.relayed = true;
                    p.server = connectTo(m_relayTo);
                    if (p.server >= 0 && !p.early.empty())
                        ::send(p.server, p.early.data(), p.early.size(), MSG_NOSIGNAL);
                    p.early.clear();
                }
                char buffer[8192];
                const pollfd &fromClient = fds[i * 2 + 1];
                if (fromClient.revents & (POLLIN | POLLHUP | POLLERR)) {
                    const ssize_t n = ::recv(p.client, buffer, sizeof buffer, 0);
                    if (n <= 0) {
                        ++m_hungUp;
                        ::close(p.client);
                        p.client = -1;
                        if (p.server >= 0)
                            ::close(p.server);
                        p.server = -1;
                        continue;
                    }
                    if (p.server >= 0)
                        ::send(p.server, buffer, size_t(n), MSG_NOSIGNAL);
                    else
                        p.early.append(buffer, size_t(n));
                }
                const pollfd &fromServer = fds[i * 2 + 2];
                if (p.server >= 0 && fromServer.fd == p.server && (fromServer.revents & POLLIN)) {
                    const ssize_t n = ::recv(p.server, buffer, sizeof buffer, 0);
                    if (n > 0) {
                        ::send(p.client, buffer, size_t(n), MSG_NOSIGNAL);
                    } else {
                        ::close(p.server);
                        p.server = -1;
                        ::shutdown(p.client, SHUT_WR);
                    }
                }
            }
        }
        for (const Pair &p : pairs) {
            if (p.client >= 0)
                ::close(p.client);
            if (p.server >= 0)
                ::close(p.server);
        }
        ::close(m_socket);
    }

    int m_socket = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_taken{0};
    std::atomic<int> m_hungUp{0};
    std::atomic<int> m_relayTo{0};
    std::thread m_serving;
};

class RoadConnectionWaitTest : public RoadTest, public RoadOnEngine
{
protected:
    int connectionCount() const
    {
        int n = 0;
        TreeNode *root = tree()->node(Global::RootKey);
        for (TreeNode *c = root ? root->Child() : nullptr; c; c = c->Next())
            ++n;
        return n;
    }
    // The connection dialog filled in for the case's server at this address.
    void connectAt(const QString &host, const QString &port, const QString &password = QStringLiteral("x"))
    {
        const QString database = QStringLiteral("sondrel_test");
        connectThroughDialog(postgres() ? QStringLiteral("PostgreSQL") : QStringLiteral("MariaDB"),
                             postgres()
                                 ? std::vector<std::pair<const char *, QString>>{{"server", host},
                                                                                 {"port", port},
                                                                                 {"database", database},
                                                                                 {"user", "sondrel"},
                                                                                 {"password", password}}
                                 : std::vector<std::pair<const char *, QString>>{{"odbcServer", host},
                                                                                 {"odbcPort", port},
                                                                                 {"odbcDatabase", database},
                                                                                 {"user", "sondrel"},
                                                                                 {"password", password}});
    }
};

} // namespace

TEST_P(RoadConnectionWaitTest, AServerThatDoesNotAnswerIsWaitedForInAWindowWhoseCancelEndsTheWait)
{
    const QString file =
        sqliteFile(QStringLiteral("shop.sqlite"),
                   {QStringLiteral("CREATE TABLE Genre (GenreId INTEGER PRIMARY KEY, Name TEXT)"),
                    QStringLiteral("INSERT INTO Genre VALUES (1, 'Rock'), (2, 'Jazz')")});
    start({file});
    FlexGrid *genres = openTable(QStringLiteral("Genre"));
    ASSERT_TRUE(genres);
    Form *front = activeChild();
    const int before = connectionCount();

    SilentServer silent(std::chrono::seconds(20));
    ASSERT_GT(silent.port(), 0);
    bool waitShown = false;
    qint64 shownAfter = -1;
    QString said;
    QElapsedTimer clock;
    handleDialog(QStringLiteral("Open Connection"), [&](QWidget *w) {
        waitShown = true;
        shownAfter = clock.elapsed();
        if (auto *text = find<QWidget>(w, QStringLiteral("lblWait")))
            said = text->property("text").toString();
        // The windows below go on painting and take no click while the wait window is there.
        genres->repaint();
        settle(300);
        clickButton(w, QStringLiteral("Cancel"));
    });
    clock.start();
    connectAt(QStringLiteral("127.0.0.1"), QString::number(silent.port()));
    const qint64 took = clock.elapsed();
    activationBack();

    EXPECT_TRUE(waitShown) << "the program waited " << took << " ms without a word";
    EXPECT_LT(shownAfter, 5000);
    EXPECT_TRUE(said.contains(QStringLiteral("127.0.0.1:%1").arg(silent.port()))) << said.toStdString();
    EXPECT_LT(took, 10000) << "Cancel did not end the wait";
    EXPECT_EQ(boxes().unplanned(), 0);
    EXPECT_EQ(connectionCount(), before) << "a stopped wait adds no connection";
    EXPECT_EQ(activeChild(), front);

    // The right address then connects.
    EXPECT_TRUE(connectTo(server()));
    EXPECT_EQ(connectionCount(), before + 1);
    EXPECT_EQ(boxes().unplanned(), 0);
}

// Cancel is final. PostgreSQL's attempt hangs up at once; MariaDB's driver cannot stop its connect, and
// its attempt goes on aside: a server that answers after the Cancel (the silent port joined to the real
// server) adds no connection and asks nothing, and the attempt's connection is let go. Connecting again
// does not wait for the stopped attempt.
TEST_P(RoadConnectionWaitTest, ACancelledConnectIsFinalAndALateAnswerAddsNothing)
{
    start();
    const int before = connectionCount();
    SilentServer late(std::chrono::seconds(40));
    ASSERT_GT(late.port(), 0);
    handleDialog(QStringLiteral("Open Connection"),
                 [&](QWidget *w) { clickButton(w, QStringLiteral("Cancel")); });
    QElapsedTimer clock;
    clock.start();
    connectAt(QStringLiteral("127.0.0.1"), QString::number(late.port()),
              serverSetting(postgres() ? "SONDREL_PG_PASSWORD" : "SONDREL_MARIADB_PASSWORD"));
    EXPECT_LT(clock.elapsed(), 10000) << "Cancel did not end the wait";
    activationBack();
    EXPECT_EQ(late.taken(), 1);
    if (postgres()) {
        EXPECT_TRUE(waitFor([&] { return late.hungUp() == 1; }, 2000))
            << "the stopped attempt still holds its connection";
    }

    // The server answers now; whatever the attempt makes of it goes nowhere.
    late.relayTo(serverSetting(postgres() ? "SONDREL_PG_PORT" : "SONDREL_MARIADB_PORT").toInt());
    EXPECT_TRUE(waitFor([&] { return late.hungUp() == 1; }, 20000))
        << "the late connection was kept after the Cancel";
    settle(300);
    EXPECT_EQ(connectionCount(), before) << "a late answer added a connection";
    EXPECT_EQ(boxes().unplanned(), 0);

    // Connecting again goes as usual.
    EXPECT_TRUE(connectTo(server()));
    EXPECT_EQ(connectionCount(), before + 1);
    EXPECT_EQ(boxes().unplanned(), 0);
}

// A stopped connect that its driver cannot abandon (MariaDB's) goes on aside until its server lets go; the
// person who stopped it, and stopped more after it, is not held by them: the program's other work and
// the next connect run as usual while they linger.
TEST_P(RoadConnectionWaitTest, StoppedConnectsThatLingerHoldUpNothingElse)
{
    // The wait window shows sooner than a person sees it while the tries follow each other quickly.
    const int quiet = ado::Connection::openQuietMilliseconds;
    ado::Connection::openQuietMilliseconds = 100;
    struct Restore
    {
        int ms;
        ~Restore() { ado::Connection::openQuietMilliseconds = ms; }
    } restore{quiet};
    const QString file =
        sqliteFile(QStringLiteral("shop.sqlite"),
                   {QStringLiteral("CREATE TABLE Genre (GenreId INTEGER PRIMARY KEY, Name TEXT)"),
                    QStringLiteral("INSERT INTO Genre VALUES (1, 'Rock'), (2, 'Jazz')")});
    start({file});
    const int before = connectionCount();
    SilentServer silent(std::chrono::seconds(60));
    ASSERT_GT(silent.port(), 0);
    constexpr int kTries = 12;
    for (int i = 0; i < kTries; ++i) {
        handleDialog(QStringLiteral("Open Connection"),
                     [&](QWidget *w) { clickButton(w, QStringLiteral("Cancel")); });
        connectAt(QStringLiteral("127.0.0.1"), QString::number(silent.port()));
        activationBack();
    }
    ado::Connection::openQuietMilliseconds = quiet;
    EXPECT_EQ(silent.taken(), kTries);
    EXPECT_EQ(connectionCount(), before);
    EXPECT_EQ(boxes().unplanned(), 0);

    // The table opens and the right server connects while the stopped tries still wait on the port.
    FlexGrid *genres = openTable(QStringLiteral("Genre"));
    ASSERT_TRUE(genres);
    EXPECT_TRUE(waitFor(
        [&] { return genres->Rows() > 2 && genres->TextMatrix(2, 2) == QStringLiteral("Jazz"); }, 5000))
        << "the table's rows waited behind the stopped connects";
    EXPECT_TRUE(connectTo(server())) << "the connect waited behind the stopped ones";
    EXPECT_EQ(connectionCount(), before + 1);
    EXPECT_EQ(boxes().unplanned(), 0) << "the connect to the right server waited behind the stopped ones";
}

// The Test button of the connection dialog waits for the server as the connect does. A person who stops
// that wait has learnt nothing, and is told nothing: no box of a failed test, the dialog as it was. The
// right address then tests well, a wrong password still says the test failed, and OK connects.
TEST_P(RoadConnectionWaitTest, AStoppedTestSaysNothingAndTheDialogStaysForAnotherTry)
{
    start();
    const int before = connectionCount();
    SilentServer silent(std::chrono::seconds(20));
    ASSERT_GT(silent.port(), 0);
    const QString host = serverSetting(postgres() ? "SONDREL_PG_HOST" : "SONDREL_MARIADB_HOST");
    const QString port = serverSetting(postgres() ? "SONDREL_PG_PORT" : "SONDREL_MARIADB_PORT");
    const QString password = serverSetting(postgres() ? "SONDREL_PG_PASSWORD" : "SONDREL_MARIADB_PASSWORD");
    const QString database = serverSetting(postgres() ? "SONDREL_PG_DATABASE" : "SONDREL_MARIADB_DATABASE");
    const QString user = serverSetting(postgres() ? "SONDREL_PG_USER" : "SONDREL_MARIADB_USER");
    const char *hostField = postgres() ? "server" : "odbcServer";
    const char *portField = postgres() ? "port" : "odbcPort";

    bool waited = false;
    bool stillOpen = false;
    QString portAfterStop;
    handleDialog(QStringLiteral("Connection"), [&](QWidget *dialog) {
        fillConnectionDialog(dialog, postgres() ? QStringLiteral("PostgreSQL") : QStringLiteral("MariaDB"),
                             {{hostField, QStringLiteral("127.0.0.1")},
                              {portField, QString::number(silent.port())},
                              {postgres() ? "database" : "odbcDatabase", database},
                              {"user", user},
                              {"password", password}});

        // Test, then Cancel in the window that shows the wait.
        handleDialog(QStringLiteral("Open Connection"), [&](QWidget *w) {
            waited = true;
            clickButton(w, QStringLiteral("Cancel"));
        });
        clickButton(dialog, QStringLiteral("Test Connection"));
        settle(300);
        stillOpen = dialog->isVisible();
        if (QWidget *field = find<QWidget>(dialog, QLatin1String(portField)))
            portAfterStop = field->property("text").toString();

        // The right port tests well.
        fillConnectionDialog(dialog, QString(), {{hostField, host}, {portField, port}});
        answer(QStringLiteral("OK"), QStringLiteral("Test connection succeeded."));
        clickButton(dialog, QStringLiteral("Test Connection"));
        // A wrong password is a real failure, and says so.
        fillConnectionDialog(dialog, QString(), {{"password", password + QStringLiteral("-wrong")}});
        answer(QStringLiteral("OK"), QStringLiteral("Test connection failed"));
        clickButton(dialog, QStringLiteral("Test Connection"));
        fillConnectionDialog(dialog, QString(), {{"password", password}});
        clickButton(dialog, QStringLiteral("OK"));
    });
    menu(QStringLiteral("File > New > OLE DB Connection..."));
    activationBack();

    EXPECT_TRUE(waited) << "the test never waited for the silent server";
    EXPECT_TRUE(stillOpen) << "the connection dialog closed after the stopped test";
    EXPECT_EQ(portAfterStop, QString::number(silent.port())) << "the dialog changed after the stopped test";
    EXPECT_EQ(boxesSaying(QStringLiteral("Test connection succeeded.")), 1);
    EXPECT_EQ(boxesSaying(QStringLiteral("Test connection failed")), 1)
        << "a stopped test was told as a failure, or the wrong password was not";
    EXPECT_EQ(boxes().unplanned(), 0);
    EXPECT_TRUE(treeItem(database)) << "OK after the tests did not connect";
    EXPECT_EQ(connectionCount(), before + 1);
}

// A connection file named on the command line whose server does not answer: the main window is painted
// before the wait, which runs as a connect from the menu does, with its window and Cancel. After Cancel
// the program is there without the connection, and the right server connects from the menu.
TEST_P(RoadConnectionWaitTest, AConnectionFileOnTheCommandLineWaitsAsideOfThePaintedMainWindow)
{
    SilentServer silent(std::chrono::seconds(30));
    ASSERT_GT(silent.port(), 0);
    const QString database = serverSetting(postgres() ? "SONDREL_PG_DATABASE" : "SONDREL_MARIADB_DATABASE");
    const QString user = serverSetting(postgres() ? "SONDREL_PG_USER" : "SONDREL_MARIADB_USER");
    const QString address =
        postgres()
            ? QStringLiteral("Provider=PostgreSQL;Data Source=127.0.0.1:%1;Initial Catalog=%2;User ID=%3")
                  .arg(silent.port())
                  .arg(database, user)
            : QStringLiteral("Provider=MSDASQL;Extended Properties=\"DRIVER={MariaDB Unicode};"
                             "SERVER=127.0.0.1;PORT=%1;DATABASE=%2;UID=%3\"")
                  .arg(silent.port())
                  .arg(database, user);
    const QString conn = m_dir->filePath(QStringLiteral("far.conn"));
    writeConnectionFile(conn, QStringLiteral("Far"), address, false);
    WritePrivateProfileString(QStringLiteral("1"), QStringLiteral("Login prompt"), QStringLiteral("4"), conn);
    WritePrivateProfileString(QStringLiteral("1"), QStringLiteral("Cursor"), QStringLiteral("3"), conn);

    bool waitShown = false;
    bool mainShown = false;
    bool mainExposed = false;
    QString said;
    handleDialog(QStringLiteral("Open Connection"), [&](QWidget *w) {
        waitShown = true;
        // The program is still starting: its main window is found among the top-level windows.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (qobject_cast<MDIForm1 *>(top)) {
                mainShown = top->isVisible();
                mainExposed = top->windowHandle() && top->windowHandle()->isExposed();
            }
        if (auto *text = find<QWidget>(w, QStringLiteral("lblWait")))
            said = text->property("text").toString();
        clickButton(w, QStringLiteral("Cancel"));
    });
    QElapsedTimer clock;
    clock.start();
    start({conn});
    EXPECT_LT(clock.elapsed(), 15000) << "Cancel did not end the wait";
    activationBack();

    EXPECT_TRUE(waitShown) << "the start waited for the server without a word";
    EXPECT_TRUE(mainShown && mainExposed) << "the main window was not painted while the connect waited";
    EXPECT_TRUE(said.contains(QStringLiteral("127.0.0.1:%1").arg(silent.port()))) << said.toStdString();
    EXPECT_EQ(connectionCount(), 0) << "a stopped wait adds no connection";
    EXPECT_EQ(boxes().unplanned(), 0);

    EXPECT_TRUE(connectTo(server()));
    EXPECT_EQ(connectionCount(), 1);
    EXPECT_EQ(boxes().unplanned(), 0);
}

INSTANTIATE_TEST_SUITE_P(Servers, RoadConnectionWaitTest,
                         ::testing::Values(RoadEngine::PostgreSQL, RoadEngine::MariaDB), roadEngineName);

namespace {

class RoadConnectionPropertiesTest : public RoadTest
{
protected:
    // File > Save As... for the connection selected in the tree; in its window the title is typed over and
    // the filename given, then `last` is pressed in the title's field. Whether that closed the window (a
    // window left open is closed with its Cancel button, so that the road goes on).
    bool saveAsWith(const QString &title, const QString &file, int last)
    {
        bool closed = false;
        handleDialog(QStringLiteral("Connection properties"), [&](QWidget *w) {
            for (const auto &[name, text] :
                 {std::pair{"txtConnProps0", file}, std::pair{"txtConnProps1", title}}) {
                QWidget *field = find<QWidget>(w, QLatin1String(name));
                ASSERT_TRUE(field) << name;
                click(field);
                key(Qt::Key_A, Qt::ControlModifier);
                type(text);
            }
            key(last);
            closed = waitFor([w] { return !w->isVisible(); }, 2000);
            if (!closed)
                clickButton(w, QStringLiteral("Cancel"));
        });
        menu(QStringLiteral("File > Save as..."));
        activationBack();
        return closed;
    }
};

} // namespace

// Esc in the connection's properties leaves them as they were, Enter takes what was typed, as in any box.
TEST_F(RoadConnectionPropertiesTest, EscCancelsAndEnterConfirmsTheConnectionsProperties)
{
    const QString file =
        sqliteFile(QStringLiteral("shop.sqlite"),
                   {QStringLiteral("CREATE TABLE Genre (GenreId INTEGER PRIMARY KEY, Name TEXT)")});
    start({file});
    const QString caption = firstConnectionCaption();
    ASSERT_TRUE(openTable(QStringLiteral("Genre")));
    TreeNode *connection = treeItem(caption);
    ASSERT_TRUE(connection);
    const QString saved = m_dir->filePath(QStringLiteral("shop.conn"));

    EXPECT_TRUE(saveAsWith(QStringLiteral("Shop"), saved, Qt::Key_Escape)) << "Esc did not close the window";
    EXPECT_EQ(connection->Text(), caption);
    EXPECT_FALSE(QFileInfo::exists(saved));

    EXPECT_TRUE(saveAsWith(QStringLiteral("Shop"), saved, Qt::Key_Return))
        << "Enter did not close the window";
    EXPECT_EQ(connection->Text(), QStringLiteral("Shop"));
    EXPECT_TRUE(QFileInfo::exists(saved));
    EXPECT_EQ(boxes().unplanned(), 0);
}
