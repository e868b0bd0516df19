// A server that takes the connection and never answers, as a host behind a stalled proxy does: the person
// gives its address in the connection dialog with a table window of a file open. The windows keep
// painting, a window says which server is awaited and its Cancel ends the wait without a box and without
// a connection added; the right address then connects as usual.

#include "RoadHarness.h"

#include "FlexGrid.h"
#include "Form.h"
#include "Global.h"
#include "TreeView.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// A loopback port whose connections the kernel takes and nobody answers; after `lasts` the port closes,
// which resets them, so that a program that waits on it without end is let go.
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
        m_closer = std::thread([this, lasts] {
            const auto end = std::chrono::steady_clock::now() + lasts;
            while (!m_stop && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ::close(m_socket);
        });
    }
    ~SilentServer()
    {
        m_stop = true;
        if (m_closer.joinable())
            m_closer.join();
        else if (m_socket >= 0)
            ::close(m_socket);
    }
    SilentServer(const SilentServer &) = delete;
    SilentServer &operator=(const SilentServer &) = delete;
    int port() const { return m_port; }

private:
    int m_socket = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_closer;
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
    void connectAt(const QString &host, const QString &port)
    {
        const QString database = QStringLiteral("sondrel_test");
        connectThroughDialog(postgres() ? QStringLiteral("PostgreSQL") : QStringLiteral("MariaDB"),
                             postgres()
                                 ? std::vector<std::pair<const char *, QString>>{{"server", host},
                                                                                 {"port", port},
                                                                                 {"database", database},
                                                                                 {"user", "sondrel"},
                                                                                 {"password", "x"}}
                                 : std::vector<std::pair<const char *, QString>>{{"odbcServer", host},
                                                                                 {"odbcPort", port},
                                                                                 {"odbcDatabase", database},
                                                                                 {"user", "sondrel"},
                                                                                 {"password", "x"}});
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
