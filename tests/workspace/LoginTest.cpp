// Logging in to the test servers with a password the user types: the main window on the offscreen
// platform with scripted answers, against PostgreSQL (password authentication) and MariaDB through ODBC.
// The password reaches the connection and stays beside it for this run, and is never written.

#include "CFileTypes.h"
#include "CTree.h"
#include "Connection.h"
#include "Global.h"
#include "IsamFormats.h"
#include "MDIForm1.h"
#include "MainWindowFixture.h"
#include "Presenter.h"
#include "Profile.h"
#include "TestEngines.h"
#include "TestSupport.h"
#include "TreeView.h"
#include "frmConnProps.h"

#include "ConnectionDialog.h"
#include "Conversions.h"
#include "Field.h"
#include "MenuItem.h"
#include "Recordset.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace Global;

namespace {

struct Server
{
    const char *name;
    // The connection string without password, as a connection file holds it.
    QString (*withoutPassword)();
    QString (*password)();
};

QString postgres()
{
    return QStringLiteral("Provider=PostgreSQL;Data Source=%1;Port=%2;Initial Catalog=%3;User ID=%4")
        .arg(serverSetting("SONDREL_PG_HOST"), serverSetting("SONDREL_PG_PORT"),
             serverSetting("SONDREL_PG_DATABASE"), serverSetting("SONDREL_PG_USER"));
}

QString mariadb()
{
    // The user named inside the driver's own attributes, as an ODBC connection string often has it.
    return QStringLiteral("Provider=MSDASQL;Extended Properties=\"DRIVER={MariaDB Unicode};SERVER=%1;PORT=%2;"
                          "DATABASE=%3;UID=%4\"")
        .arg(serverSetting("SONDREL_MARIADB_HOST"), serverSetting("SONDREL_MARIADB_PORT"),
             serverSetting("SONDREL_MARIADB_DATABASE"), serverSetting("SONDREL_MARIADB_USER"));
}

const Server servers[] = {
    {"PostgreSQL", postgres, [] { return serverSetting("SONDREL_PG_PASSWORD"); }},
    {"MariaDB_ODBC", mariadb, [] { return serverSetting("SONDREL_MARIADB_PASSWORD"); }},
};

void PrintTo(const Server &s, std::ostream *os)
{
    *os << s.name;
}

class Login : public MainWindowFixture, public ::testing::WithParamInterface<Server>
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        start(QString());
        // A correction dialog nobody expected is closed again, so a failing test cannot wait for a person.
        QTimer::singleShot(20000, [] {
            if (frmConnProps *dialog = connPropsForm(); dialog && dialog->isVisible())
                dialog->findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click();
        });
    }

    // What the connection dialog gives back when the user typed the password: the string with it.
    QString typed(const QString &password) const
    {
        return GetParam().withoutPassword() + QStringLiteral(";Password=\"") + password + u'"';
    }
    std::shared_ptr<ado::Connection> last() const { return Connections().at(Connections().ubound()); }
    QString fileText(const QString &path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QString connFile(const QString &name)
    {
        const QString path = m_dir->filePath(name);
        WritePrivateProfileString(QStringLiteral("1"), QStringLiteral("Title"), QStringLiteral("Server"),
                                  path);
        WritePrivateProfileString(QStringLiteral("1"), QStringLiteral("Connection"),
                                  GetParam().withoutPassword(), path);
        return path;
    }
};

TEST_P(Login, ANewConnectionKeepsTheTypedPasswordForThisRunOnly)
{
    const QString password = GetParam().password();
    ScopedScriptedPresenter script;
    script->answerText(typed(password));
    m_main->mnuFNOleDbConnection_Click();
    ASSERT_EQ(Connections().ubound(), 1);
    ASSERT_EQ(last()->State(), ado::adStateOpen);
    TreeNode *node = ConnectionNode(1);
    // Named by its host and port, so that two servers on one host differ.
    const QString prefix = QLatin1String(GetParam().name) == QLatin1String("PostgreSQL")
                               ? QStringLiteral("SONDREL_PG_")
                               : QStringLiteral("SONDREL_MARIADB_");
    const QString hostPort = serverSetting((prefix + QStringLiteral("HOST")).toUtf8().constData()) + u':' +
                             serverSetting((prefix + QStringLiteral("PORT")).toUtf8().constData());
    EXPECT_TRUE(node->Text().contains(QStringLiteral("Connection: ") + hostPort + u' '))
        << node->Text().toStdString();
    EXPECT_FALSE(GetConnProp(node, ConnFile::Connection).contains(password));

    // The connection drops: File > Refresh opens it again with the password of this run.
    last()->Close();
    m_main->treeForm()->tv1()->setSelectedItem(node);
    m_main->mnuFRefresh_Click();
    EXPECT_EQ(last()->State(), ado::adStateOpen);

    // Saved to a file, the connection holds no password there.
    Variant props = GetNodeTag(node, TagConnProps);
    props.arrayRef().set(0, m_dir->filePath(QStringLiteral("saved.conn")));
    ASSERT_TRUE(frmConnProps::WriteConnProps(props));
    EXPECT_FALSE(fileText(m_dir->filePath(QStringLiteral("saved.conn"))).contains(password));
    EXPECT_EQ(script->unanswered(), 0);
}

TEST_P(Login, AConnectionFileAsksForThePasswordOnceAtOpen)
{
    const QString password = GetParam().password();
    const QString file = connFile(QStringLiteral("server.conn"));
    ScopedScriptedPresenter script;
    script->answerText(typed(password)); // the login prompt
    m_main->OpenConnection(QString(), ado::adUseClient, file, false);
    ASSERT_EQ(script->asked().size(), 1u);
    EXPECT_EQ(script->asked().front().kind, ScriptedPresenter::Asked::Connection);
    EXPECT_FALSE(script->asked().front().prompt.contains(password));
    ASSERT_EQ(Connections().ubound(), 1);
    EXPECT_EQ(last()->State(), ado::adStateOpen);
    EXPECT_EQ(ConnectionNode(1)->Text(), QStringLiteral("Server"));
    EXPECT_FALSE(fileText(file).contains(password));
    EXPECT_EQ(script->unanswered(), 0);
}

TEST_P(Login, APasswordTypedInTheCorrectionDialogOpensTheConnection)
{
    const QString password = GetParam().password();
    const QString file = connFile(QStringLiteral("wrong.conn"));
    ScopedScriptedPresenter script;
    script->answerText(typed(QStringLiteral("not the password"))); // the login prompt
    script->answer(vbOK);                                          // the error
    script->answerText(typed(password)); // the connection edited in the correction dialog
    QString shown;
    whenCorrectionShown([&shown](frmConnProps *dialog) {
        dialog->findChild<QPushButton *>(QStringLiteral("cmdConnection"))->click();
        shown = dialog->findChild<QPlainTextEdit *>(QStringLiteral("txtConnProps2"))->toPlainText();
        dialog->findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
    });
    m_main->OpenConnection(QString(), ado::adUseClient, file, false);
    ASSERT_EQ(script->asked().size(), 3u);
    EXPECT_EQ(script->asked().at(1).title, QStringLiteral("Open Connection"));
    // The correction dialog never shows the password, and the file it writes never holds it ...
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_FALSE(shown.contains(password));
    EXPECT_FALSE(fileText(file).contains(password));
    // ... yet the connection it opens logs in with it.
    ASSERT_GE(Connections().ubound(), 1);
    EXPECT_EQ(last()->State(), ado::adStateOpen);
    EXPECT_EQ(script->unanswered(), 0);
}

TEST_P(Login, RefreshAsksAgainForALoginTheServerRefused)
{
    const QString password = GetParam().password();
    ScopedScriptedPresenter script;
    script->answerText(typed(QStringLiteral("not the password"))); // File > New's connection dialog
    script->answer(vbOK);                                          // the refusal
    whenCorrectionShown(
        [](frmConnProps *dialog) { dialog->findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click(); });
    m_main->mnuFNOleDbConnection_Click();
    ASSERT_EQ(Connections().ubound(), 1);
    ASSERT_NE(last()->State(), ado::adStateOpen);
    TreeNode *node = ConnectionNode(1);
    m_main->treeForm()->tv1()->setSelectedItem(node);
    const size_t before = script->asked().size();

    // The refusal is told and the login asked for, not the refused one tried again; Cancel leaves the
    // connection closed and lists nothing.
    script->answer(vbOK).answerCancel();
    m_main->mnuFRefresh_Click();
    ASSERT_EQ(script->asked().size(), before + 2);
    EXPECT_EQ(script->asked().at(before).title, QStringLiteral("Open Connection"));
    EXPECT_EQ(script->asked().at(before + 1).kind, ScriptedPresenter::Asked::Connection);
    EXPECT_FALSE(script->asked().at(before + 1).prompt.contains(QLatin1String("not the password")));
    EXPECT_NE(last()->State(), ado::adStateOpen);
    EXPECT_EQ(node->Children(), 0);

    // The right password opens it, and this run keeps it: a dropped connection opens without asking.
    script->answer(vbOK).answerText(typed(password));
    m_main->mnuFRefresh_Click();
    ASSERT_EQ(last()->State(), ado::adStateOpen);
    EXPECT_GT(node->Children(), 0);
    last()->Close();
    m_main->mnuFRefresh_Click();
    EXPECT_EQ(last()->State(), ado::adStateOpen);
    EXPECT_EQ(script->unanswered(), 0);
}

// A server that is not there is no refused login: Refresh tells it and asks nothing more.
TEST_P(Login, RefreshOfAServerThatIsNotThereAsksNoLogin)
{
    ScopedScriptedPresenter script;
    QString away = typed(GetParam().password());
    const QString port =
        serverSetting(QLatin1String(GetParam().name) == QLatin1String("PostgreSQL") ? "SONDREL_PG_PORT"
                                                                                    : "SONDREL_MARIADB_PORT");
    away.replace(QStringLiteral("=") + port, QStringLiteral("=1"));
    ASSERT_NE(away, typed(GetParam().password()));
    script->answerText(away).answer(vbOK);
    whenCorrectionShown(
        [](frmConnProps *dialog) { dialog->findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click(); });
    m_main->mnuFNOleDbConnection_Click();
    ASSERT_EQ(Connections().ubound(), 1);
    m_main->treeForm()->tv1()->setSelectedItem(ConnectionNode(1));
    const size_t before = script->asked().size();
    script->answer(vbOK);
    m_main->mnuFRefresh_Click();
    ASSERT_EQ(script->asked().size(), before + 1);
    EXPECT_EQ(script->asked().at(before).title, QStringLiteral("Open Connection"));
    EXPECT_NE(last()->State(), ado::adStateOpen);
    EXPECT_EQ(script->unanswered(), 0);
}

class OdbcDriverPick : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        start(QString());
        // A dialog left open by a failing step is closed, so the test never waits for a person.
        m_closer.setSingleShot(true);
        QObject::connect(&m_closer, &QTimer::timeout, [] {
            if (QWidget *w = QApplication::activeModalWidget())
                w->close();
        });
        m_closer.start(30000);
    }
    static void type(QWidget *dialog, const char *field, const QString &text)
    {
        auto *edit = dialog->findChild<QLineEdit *>(QLatin1String(field));
        ASSERT_NE(edit, nullptr) << field;
        edit->setFocus();
        QTest::keyClicks(edit, text);
    }
    QTimer m_closer;
};

TEST_F(OdbcDriverPick, MariaDBIsReachedByPickingItsDriverAndTheFileKeepsAllButThePassword)
{
    // File > New > OLE DB Connection: the user picks the installed MariaDB driver, types the server, the
    // database, the user and the password, and connects; no data source was written by hand.
    const QString password = serverSetting("SONDREL_MARIADB_PASSWORD");
    QStringList offered;
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<ConnectionDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        offered = d->providerCaptions();
        auto *provider = d->findChild<QComboBox *>(QStringLiteral("provider"));
        ASSERT_NE(provider, nullptr);
        const int mariadb = provider->findText(QStringLiteral("MariaDB Unicode (ODBC driver)"));
        ASSERT_GE(mariadb, 0);
        provider->setCurrentIndex(mariadb);
        type(d, "odbcServer", serverSetting("SONDREL_MARIADB_HOST"));
        type(d, "odbcPort", serverSetting("SONDREL_MARIADB_PORT"));
        type(d, "odbcDatabase", serverSetting("SONDREL_MARIADB_DATABASE"));
        type(d, "user", serverSetting("SONDREL_MARIADB_USER"));
        type(d, "password", password);
        d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    m_main->menu(QStringLiteral("mnuFNOleDbConnection"))->action()->trigger();
    EXPECT_TRUE(offered.contains(QStringLiteral("SQLite3 (ODBC driver)"))) << qPrintable(offered.join(u'|'));
    ASSERT_EQ(Connections().ubound(), 1);
    std::shared_ptr<ado::Connection> cnn = Connections().at(1);
    ASSERT_EQ(cnn->State(), ado::adStateOpen);
    auto version = cnn->Execute(QStringLiteral("SELECT VERSION()"));
    EXPECT_TRUE(CStr(version->Fields().Item(0)->Value()).contains(QLatin1String("MariaDB")));
    TreeNode *node = ConnectionNode(1);
    ASSERT_NE(node, nullptr);
    EXPECT_FALSE(GetConnProp(node, ConnFile::Connection).contains(password));

    // File > Save as: the connection file holds the driver, the server and the user, not the password.
    const QString file = m_dir->filePath(QStringLiteral("mariadb.conn"));
    tv()->setSelectedItem(node);
    QTimer::singleShot(0, [&] {
        frmConnProps *dialog = connPropsForm();
        ASSERT_TRUE(dialog && dialog->isVisible());
        dialog->findChild<QLineEdit *>(QStringLiteral("txtConnProps0"))->setText(file);
        dialog->findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
    });
    m_main->menu(QStringLiteral("mnuFSaveAs"))->action()->trigger();
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(saved.readAll());
    EXPECT_TRUE(text.contains(QLatin1String("DRIVER={MariaDB Unicode}"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("SERVER=") + serverSetting("SONDREL_MARIADB_HOST")))
        << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("User ID=") + serverSetting("SONDREL_MARIADB_USER")))
        << qPrintable(text);
    EXPECT_FALSE(text.contains(password)) << qPrintable(text);
}

INSTANTIATE_TEST_SUITE_P(Servers, Login, ::testing::ValuesIn(servers),
                         [](const ::testing::TestParamInfo<Server> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
