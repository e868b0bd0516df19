// A saved connection file opened through File > Open, as a person opens one: the file holds no password,
// so the connection dialog asks for it. Cancel there ends the opening: no message, no properties window,
// no connection in the tree. The right password typed there connects, and the server's tables show.

#include "RoadHarness.h"

#include "ConnectionDialog.h"
#include "TestEngines.h"
#include "TreeView.h"
#include "frmConnProps.h"

#include <QSpinBox>
#include <QTreeWidgetItemIterator>

namespace {

class RoadConnectionFileTest : public RoadTest, public RoadOnEngine
{
protected:
    // The string as the connection dialog writes it, without the password: the server's port a key of
    // its own.
    QString savedString() const
    {
        if (!postgres())
            return ConnFile::withoutPassword(mariadbConnectionString());
        return QStringLiteral("Provider=PostgreSQL;User ID=%1;Data Source=%2;Port=%3;Initial Catalog=%4")
            .arg(serverSetting("SONDREL_PG_USER"), serverSetting("SONDREL_PG_HOST"),
                 serverSetting("SONDREL_PG_PORT"), serverSetting("SONDREL_PG_DATABASE"));
    }
    QString password() const
    {
        return serverSetting(postgres() ? "SONDREL_PG_PASSWORD" : "SONDREL_MARIADB_PASSWORD");
    }
    int treeItems() const
    {
        int n = 0;
        for (QTreeWidgetItemIterator it(tree()); *it; ++it)
            ++n;
        return n;
    }
    // File > Open, the file's name typed into the file dialog, and the password prompt handed to `prompt`.
    void openFile(const QString &file, std::function<void(QWidget *)> prompt)
    {
        answerText(file);
        handleDialog(QStringLiteral("Connection"), std::move(prompt));
        menu(QStringLiteral("File > Open..."));
        ASSERT_TRUE(waitFor([&] { return boxes().pending() == 0; })) << "the prompt did not come";
        settle(200);
    }
};

TEST_P(RoadConnectionFileTest, CancelInThePasswordPromptOpensNothingAndThePasswordConnects)
{
    run({QStringLiteral("DROP TABLE IF EXISTS connfile_marker"),
         QStringLiteral("CREATE TABLE connfile_marker (id INT)")});
    const QString file = connectionFile(QStringLiteral("server.conn"), savedString());
    start();
    const int before = treeItems();

    openFile(file, [](QWidget *dialog) {
        ASSERT_TRUE(qobject_cast<ConnectionDialog *>(dialog)) << "no connection dialog";
        clickButton(dialog, QStringLiteral("Cancel"));
    });
    EXPECT_EQ(boxes().unplanned(), 0) << "a message or window came after Cancel";
    for (const SeenBox &b : boxes().seen())
        EXPECT_TRUE(b.kind == QLatin1String("file") || b.title == QLatin1String("Connection"))
            << b.kind.toStdString() << ": " << b.title.toStdString() << ": " << b.text.toStdString();
    EXPECT_EQ(treeItems(), before) << "a node was added to the tree";
    boxes().forgetSeen();

    openFile(file, [this](QWidget *dialog) {
        QWidget *field = find<QWidget>(dialog, QStringLiteral("password"));
        ASSERT_TRUE(field);
        click(field);
        type(password());
        clickButton(dialog, QStringLiteral("OK"));
    });
    EXPECT_EQ(boxes().unplanned(), 0);
    EXPECT_TRUE(treeItem(QStringLiteral("connfile_marker"))) << "the server's table does not show";
}

INSTANTIATE_TEST_SUITE_P(Servers, RoadConnectionFileTest,
                         ::testing::Values(RoadEngine::PostgreSQL, RoadEngine::MariaDB), roadEngineName);

// A PostgreSQL server written by hand as "host:port": the password asked for and typed, the connection
// goes to that port (the test server's own, where the server's table shows), and the caption names it.
class RoadConnectionFilePortTest : public RoadConnectionFileTest
{
};

TEST_P(RoadConnectionFilePortTest, APortWrittenAfterTheHostIsKeptWhenThePasswordIsAsked)
{
    run({QStringLiteral("DROP TABLE IF EXISTS connfile_port_marker"),
         QStringLiteral("CREATE TABLE connfile_port_marker (id INT)")});
    const QString port = serverSetting("SONDREL_PG_PORT");
    ASSERT_NE(port, QStringLiteral("5432")) << "the test server must listen on a port of its own";
    const QString file =
        connectionFile(QStringLiteral("server.conn"),
                       QStringLiteral("Provider=PostgreSQL;User ID=%1;Data Source=%2:%3;Initial Catalog=%4")
                           .arg(serverSetting("SONDREL_PG_USER"), serverSetting("SONDREL_PG_HOST"), port,
                                serverSetting("SONDREL_PG_DATABASE")));
    start();
    int shownPort = 0;
    openFile(file, [&](QWidget *dialog) {
        ASSERT_TRUE(qobject_cast<ConnectionDialog *>(dialog)) << "no connection dialog";
        if (auto *box = find<QSpinBox>(dialog, QStringLiteral("port")))
            shownPort = box->value();
        QWidget *field = find<QWidget>(dialog, QStringLiteral("password"));
        ASSERT_TRUE(field);
        click(field);
        type(password());
        clickButton(dialog, QStringLiteral("OK"));
    });
    EXPECT_EQ(QString::number(shownPort), port) << "the port the dialog showed";
    for (const SeenBox &b : boxes().seen())
        EXPECT_TRUE(b.kind == QLatin1String("file") || b.title == QLatin1String("Connection"))
            << b.kind.toStdString() << ": " << b.title.toStdString() << ": " << b.text.toStdString();
    EXPECT_EQ(boxes().unplanned(), 0);
    // The connection's caption names the server it reached.
    TreeNode *marker = treeItem(QStringLiteral("connfile_port_marker"));
    ASSERT_TRUE(marker) << "the server's table does not show";
    TreeNode *top = marker;
    while (top->Parent() && top->Parent()->Parent())
        top = top->Parent();
    EXPECT_TRUE(top->Text().contains(u':' + port)) << top->Text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Servers, RoadConnectionFilePortTest, ::testing::Values(RoadEngine::PostgreSQL),
                         roadEngineName);

} // namespace
