// A person's work on servers they did not set up: a picture kept in a binary column as its own bytes is
// shown as the picture it is and comes back unchanged when the record is saved; a MariaDB login the
// server refuses leaves no entry named after the ODBC provider; two windows of tables of one name on two
// servers are told apart in the Windows menu, and the one picked there is the one edited.

#include "RoadHarness.h"

#include "FlexGrid.h"
#include "Form.h"
#include "TestEngines.h"
#include "TreeNode.h"
#include "TreeView.h"
#include "frmOLE.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QCryptographicHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace {

// A small PNG picture: a red square with a blue bar.
QByteArray pngPicture()
{
    QImage image(48, 32, QImage::Format_RGB32);
    image.fill(Qt::red);
    for (int x = 0; x < 48; ++x)
        for (int y = 10; y < 20; ++y)
            image.setPixel(x, y, qRgb(0, 0, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class RoadServerWorkTest : public RoadTest, public RoadOnEngine
{
};

// The picture column opened in the form view: F4 in the field shows the picture and says what it is;
// Esc closes the window; the record's name is changed and saved, and the picture's bytes are as they were.
TEST_P(RoadServerWorkTest, APictureKeptAsItsOwnBytesIsShownAsAPictureAndKeptWhole)
{
    const QByteArray png = pngPicture();
    const QString hex = QString::fromLatin1(png.toHex());
    run(QStringLiteral("DROP TABLE IF EXISTS road_pictures"));
    run(QStringLiteral("DROP TABLE IF EXISTS road_other"));
    run(QStringLiteral("CREATE TABLE road_pictures (id INT PRIMARY KEY, name VARCHAR(20), pic %1)")
            .arg(postgres() ? QStringLiteral("BYTEA") : QStringLiteral("LONGBLOB")));
    run(QStringLiteral("INSERT INTO road_pictures VALUES (1, 'logo', %1)")
            .arg(postgres() ? QStringLiteral("decode('%1', 'hex')").arg(hex)
                            : QStringLiteral("X'%1'").arg(hex)));
    run(QStringLiteral("CREATE TABLE road_other (id INT PRIMARY KEY, name VARCHAR(20))"));
    run(QStringLiteral("INSERT INTO road_other VALUES (1, 'elsewhere')"));
    const QString md5 = QString::fromLatin1(QCryptographicHash::hash(png, QCryptographicHash::Md5).toHex());
    const QString storedMd5 = QStringLiteral("SELECT md5(pic) FROM road_pictures WHERE id = 1");
    ASSERT_EQ(value(storedMd5).toLower(), md5);

    start();
    TreeNode *database = connectTo(server());
    ASSERT_TRUE(database);
    FlexGrid *other = openTable(QStringLiteral("road_other"), database);
    ASSERT_TRUE(other);
    FlexGrid *g = openTable(QStringLiteral("road_pictures"), database);
    ASSERT_TRUE(g);
    ASSERT_TRUE(waitFor([&] { return g->TextMatrix(1, 2) == QStringLiteral("logo"); }));
    QWidget *window = activeChildFrame();
    clickToolbarButton(window, QStringLiteral("Form"));
    QLineEdit *picField = fieldShowing(window, QStringLiteral("(bin)"));
    ASSERT_TRUE(picField);
    click(picField);
    key(Qt::Key_F4);
    frmOLE *ole = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<frmOLE *>(w); f && f->isVisible())
                ole = f;
        return ole != nullptr;
    }));
    EXPECT_EQ(ole->OLE1->lblName->text(), QStringLiteral("PNG image"));
    auto *picture = ole->findChild<QLabel *>(QStringLiteral("lblPicture"));
    ASSERT_TRUE(picture) << "no picture is shown";
    EXPECT_TRUE(picture->isVisible());
    EXPECT_FALSE(picture->pixmap().isNull());
    EXPECT_TRUE(ole->OLE1->lblSize->text().contains(QStringLiteral("48 x 32")))
        << ole->OLE1->lblSize->text().toStdString();
    // The person clicks into the window and closes it with Esc.
    click(ole->OLE1);
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<frmOLE *>(w) && w->isVisible())
                return false;
        return true;
    }));
    activationBack();

    QLineEdit *nameField = fieldShowing(window, QStringLiteral("logo"));
    ASSERT_TRUE(nameField);
    click(nameField);
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("banner"));
    // Leaving the record saves it.
    key(Qt::Key_PageDown);
    ASSERT_TRUE(waitFor([&] {
        return value(QStringLiteral("SELECT name FROM road_pictures WHERE id = 1")) ==
               QStringLiteral("banner");
    }));
    click(tree());
    EXPECT_EQ(value(storedMd5).toLower(), md5);
    EXPECT_EQ(boxes().unplanned(), 0);
}

INSTANTIATE_TEST_SUITE_P(Servers, RoadServerWorkTest,
                         ::testing::Values(RoadEngine::PostgreSQL, RoadEngine::MariaDB), roadEngineName);

class RoadServerNamesTest : public RoadTest
{
};

// File > New > OLE DB Connection... with the MariaDB driver and a wrong password: the server refuses, the
// person closes the refusal and the correction; what stays in the connections window names MariaDB and
// the server, never the ODBC provider behind it.
TEST_F(RoadServerNamesTest, ARefusedMariaDBLoginLeavesNoEntryNamedAfterTheProvider)
{
    start();
    answer(QStringLiteral("OK"), QStringLiteral("denied"));
    handleDialog(QStringLiteral("Connection properties"), [&](QWidget *dialog) {
        key(Qt::Key_Escape);
        (void)dialog;
    });
    connectThroughDialog(QStringLiteral("MariaDB"),
                         {{"odbcServer", serverSetting("SONDREL_MARIADB_HOST")},
                          {"odbcPort", serverSetting("SONDREL_MARIADB_PORT")},
                          {"odbcDatabase", serverSetting("SONDREL_MARIADB_DATABASE")},
                          {"user", serverSetting("SONDREL_MARIADB_USER")},
                          {"password", QStringLiteral("not-the-password")}});
    settle(300);
    QStringList entries;
    for (TreeNode *n = tree()->nodes()->Item(QStringLiteral("Connections"))->Child(); n; n = n->Next())
        entries << n->Text();
    for (const QString &entry : entries) {
        EXPECT_FALSE(entry.contains(QLatin1String("MSDASQL"))) << entry.toStdString();
        EXPECT_TRUE(entry.startsWith(QLatin1String("MariaDB"))) << entry.toStdString();
        EXPECT_TRUE(entry.contains(serverSetting("SONDREL_MARIADB_PORT"))) << entry.toStdString();
    }
}

// A table "orders" on PostgreSQL and one on MariaDB, both open: the Windows menu lists them so that a
// person tells which is which; the MariaDB one picked there takes the edit, and PostgreSQL's is untouched.
TEST_F(RoadServerNamesTest, TwoTablesOfOneNameOnTwoServersAreToldApartInTheWindowsMenu)
{
    const QStringList setup{QStringLiteral("DROP TABLE IF EXISTS orders"),
                            QStringLiteral("CREATE TABLE orders (id INT PRIMARY KEY, item VARCHAR(20))"),
                            QStringLiteral("INSERT INTO orders VALUES (1, 'tea')")};
    QStringList setupPg = setup, setupMaria = setup;
    setupPg.replaceInStrings(QStringLiteral("tea"), QStringLiteral("pg tea"));
    setupMaria.replaceInStrings(QStringLiteral("tea"), QStringLiteral("maria tea"));
    for (const QString &s : setupPg)
        runStatements(postgresConnectionString(), {s});
    for (const QString &s : setupMaria)
        runStatements(mariadbConnectionString(), {s});
    start();
    TreeNode *pg = connectTo(RoadServer::PostgreSQL);
    ASSERT_TRUE(pg);
    FlexGrid *pgGrid = openTable(QStringLiteral("orders"), pg);
    ASSERT_TRUE(pgGrid);
    connectTo(RoadServer::MariaDB);
    // Both servers' databases bear one name: MariaDB's is the one below the second connection.
    TreeNode *mariaConnection = tree()->nodes()->Item(QStringLiteral("Z2"));
    ASSERT_TRUE(mariaConnection);
    TreeNode *maria = treeItem(serverSetting("SONDREL_MARIADB_DATABASE"), mariaConnection);
    ASSERT_TRUE(maria);
    FlexGrid *mariaGrid = openTable(QStringLiteral("orders"), maria);
    ASSERT_TRUE(mariaGrid);
    click(tree());

    // The person opens the Windows menu and reads it.
    QMenuBar *bar = main().menuBar();
    QAction *windows = nullptr;
    for (QAction *a : bar->actions())
        if (a->text().remove(u'&') == QStringLiteral("Windows"))
            windows = a;
    ASSERT_TRUE(windows);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(windows).center());
    ASSERT_TRUE(waitFor([&] { return windows->menu()->isVisible(); }, 3000));
    QStringList listed;
    QAction *mariaEntry = nullptr;
    for (QAction *a : windows->menu()->actions()) {
        const QString text = a->text();
        if (text.contains(QLatin1String("orders"))) {
            listed << text;
            if (text.contains(QLatin1String("MariaDB")))
                mariaEntry = a;
        }
    }
    QStringList all;
    for (QAction *a : windows->menu()->actions())
        all << a->text();
    ASSERT_EQ(listed.size(), 2) << all.join(u'|').toStdString();
    EXPECT_NE(QString(listed[0]).remove(0, 3), QString(listed[1]).remove(0, 3))
        << listed.join(u'|').toStdString();
    ASSERT_TRUE(mariaEntry) << listed.join(u'|').toStdString();
    QTest::mouseMove(windows->menu(), windows->menu()->actionGeometry(mariaEntry).center());
    QTest::mouseClick(windows->menu(), Qt::LeftButton, {},
                      windows->menu()->actionGeometry(mariaEntry).center());
    settle(200);
    ASSERT_EQ(grid(), mariaGrid);
    typeOverCell(pgGrid, mariaGrid, 1, 2, QStringLiteral("coffee"));
    EXPECT_TRUE(waitFor([&] {
        return rowsOn(mariadbConnectionString(), QStringLiteral("SELECT item FROM orders")) ==
               QStringList{QStringLiteral("coffee")};
    }));
    EXPECT_EQ(rowsOn(postgresConnectionString(), QStringLiteral("SELECT item FROM orders")),
              QStringList{QStringLiteral("pg tea")});
}

} // namespace
