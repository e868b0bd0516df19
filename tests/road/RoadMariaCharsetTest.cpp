// A MariaDB database reached on a connection whose character set is latin1, as a person makes it: File >
// New > OLE DB Connection..., the ODBC driver's settings typed with the character set among them, the
// table opened from the connections window, a text typed into a cell and saved with the row's marker. A
// text latin1 holds arrives as typed; one holding a character it lacks is refused with one message box,
// and the record stays unsaved.

#include "RoadHarness.h"

#include "Connection.h"
#include "Conversions.h"
#include "FlexGrid.h"
#include "Form.h"
#include "Recordset.h"
#include "TestEngines.h"

#include <QApplication>
#include <QTest>

namespace {

class RoadMariaCharsetTest : public RoadTest
{
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        m_database = serverSetting("SONDREL_MARIADB_DATABASE") + QStringLiteral("_latin1");
        run(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(m_database));
        run(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET latin1").arg(m_database));
        run(QStringLiteral("CREATE TABLE `%1`.road_notes (id INT PRIMARY KEY, body VARCHAR(40))")
                .arg(m_database));
        run(QStringLiteral("INSERT INTO `%1`.road_notes VALUES (1, 'first'), (2, 'second')").arg(m_database));
    }
    void TearDown() override
    {
        run(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(m_database));
        RoadTest::TearDown();
    }
    static void run(const QString &sql)
    {
        auto cn = std::make_shared<ado::Connection>();
        cn->Open(mariadbConnectionString());
        cn->run(sql, {});
        cn->Close();
    }
    // A row's text as its UTF-8 in hex, read on a utf8mb4 connection of the test's own.
    QString stored(int id) const
    {
        auto cn = std::make_shared<ado::Connection>();
        cn->Open(mariadbConnectionString());
        auto rs = cn->Execute(QStringLiteral("SELECT HEX(CONVERT(body USING utf8mb4)) FROM `%1`.road_notes "
                                             "WHERE id = %2")
                                  .arg(m_database)
                                  .arg(id));
        const QString v = rs->EOF_() ? QStringLiteral("<none>") : CStr(rs->Fields().Item(0)->Value());
        rs->Close();
        cn->Close();
        return v;
    }
    static QString hexOf(const QString &text) { return QString::fromLatin1(text.toUtf8().toHex().toUpper()); }

    // The connection dialog's other ODBC source, with the driver's settings typed; the database's tree item.
    TreeNode *connectInLatin1()
    {
        const QString settings =
            QStringLiteral("DRIVER={MariaDB Unicode};SERVER=%1;PORT=%2;DATABASE=%3;CHARSET=latin1")
                .arg(serverSetting("SONDREL_MARIADB_HOST"), serverSetting("SONDREL_MARIADB_PORT"),
                     m_database);
        connectThroughDialog(QStringLiteral("Other ODBC"),
                             {{"driver", settings},
                              {"user", serverSetting("SONDREL_MARIADB_USER")},
                              {"password", serverSetting("SONDREL_MARIADB_PASSWORD")}});
        return treeItem(m_database);
    }

    // Typed on a keyboard that has these characters: each key gives its character as its text (the
    // harness types Latin-1 only).
    static void typeAny(const QString &text)
    {
        for (const QChar c : text) {
            QWidget *w = QApplication::focusWidget();
            ASSERT_TRUE(w);
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
        settle(20);
    }

    QString m_database;
};

TEST_F(RoadMariaCharsetTest, ATextLatin1HoldsIsSavedAsTypedAndOneItLacksIsRefusedOnce)
{
    start();
    TreeNode *database = connectInLatin1();
    ASSERT_TRUE(database);
    FlexGrid *g = openTable(QStringLiteral("road_notes"), database);
    ASSERT_TRUE(g);
    ASSERT_TRUE(waitFor([&] { return g->TextMatrix(2, 2) == QStringLiteral("second"); }));

    // latin1 is Windows' 1252 here: the euro sign and the curved quotes are its own.
    const QString held = QStringLiteral("€ 5 “café”");
    clickCell(g, 1, 2);
    typeAny(held);
    key(Qt::Key_Return);
    clickCell(g, 1, 0);
    EXPECT_TRUE(waitFor([&] { return stored(1) == hexOf(held); })) << stored(1).toStdString();
    EXPECT_EQ(g->TextMatrix(1, 2), held);

    // Ł is not in it: the record is refused before anything is sent, saying why, once.
    QStringList told;
    answerErrorInto(told);
    clickCell(g, 2, 2);
    typeAny(QStringLiteral("Łódź"));
    clickCell(g, 2, 0);
    EXPECT_TRUE(waitFor([&] { return !told.isEmpty(); }));
    settle(300);
    ASSERT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
    for (const char *part : {"`body`", "latin1", "\"Ł\""})
        EXPECT_TRUE(told.first().contains(QString::fromUtf8(part))) << told.first().toStdString();
    EXPECT_EQ(g->TextMatrix(2, 2), QStringLiteral("Łódź"));
    EXPECT_EQ(boxes().pending(), 0);
    EXPECT_EQ(stored(2), hexOf(QStringLiteral("second")));
    EXPECT_EQ(stored(1), hexOf(held));
    EXPECT_EQ(stored(3), QStringLiteral("<none>"));
    EXPECT_EQ(boxes().unplanned(), 0);
}

} // namespace
