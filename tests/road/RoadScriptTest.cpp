// A large script opened in the SQL editor from Table > Open Command/SQL... and run: a literal of megabytes
// full of ";" runs whole on SQLite, and on MariaDB a literal that is never closed is refused at once, the
// editor showing the statement's number.

#include "RoadHarness.h"

#include "Form.h"
#include "MDIForm1.h"
#include "Profile.h"
#include "TestEngines.h"
#include "TreeView.h"
#include "frmSqlCommand.h"

#include <QFile>
#include <QLineEdit>

namespace {

// Ten megabytes of text with a ";" every few characters, in lines of a few hundred.
QString longBody()
{
    QString body;
    body.reserve(10 * 1024 * 1024 + 512);
    while (body.size() < 10 * 1024 * 1024) {
        for (int i = 0; i < 40; ++i)
            body += QStringLiteral("abc; def ");
        body += u'\n';
    }
    return body;
}

class RoadScriptTest : public RoadTest
{
protected:
    QString scriptFile(const QString &text)
    {
        const QString path = m_dir->filePath(QStringLiteral("script.sql"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        return path;
    }
    // The SQL editor of Open Command/SQL: the script opened with Command > Open..., then OK.
    void runInEditor(const QString &path)
    {
        handleDialog(QStringLiteral("Command"), [this, path](QWidget *w) {
            auto *editor = qobject_cast<frmSqlCommand *>(w);
            ASSERT_TRUE(editor);
            answerText(path);
            menuIn(editor, QStringLiteral("Command > Open..."));
            ASSERT_TRUE(waitFor([&] { return !editor->isLoadingText(); }, 60000));
            clickButton(editor, QStringLiteral("OK"));
        });
    }
};

TEST_F(RoadScriptTest, ALongLiteralFullOfSemicolonsRunsOnSqlite)
{
    const QString file = sqliteFile(QStringLiteral("shop.sqlite"),
                                    {QStringLiteral("CREATE TABLE notes (id INTEGER, v TEXT)")});
    start({file});
    ASSERT_TRUE(treeItem(QStringLiteral("notes")));
    const QString body = longBody();
    runInEditor(scriptFile(QStringLiteral("INSERT INTO notes VALUES (1, '") + body +
                           QStringLiteral("');\nINSERT INTO notes VALUES (2, 'x;y');\n")));
    answer(QStringLiteral("OK"), QStringLiteral("Command executed"));
    menu(QStringLiteral("Table > Open Command/SQL..."));
    EXPECT_TRUE(waitFor([&] { return boxesSaying(QStringLiteral("Command executed")) == 1; }, 60000));
    // The editor ends its lines with CR LF, in the literal too.
    EXPECT_EQ(
        sqliteRows(file, QStringLiteral("SELECT id, length(v) FROM notes ORDER BY id")),
        (QStringList{QStringLiteral("1\t%1").arg(body.size() + body.count(u'\n')), QStringLiteral("2\t3")}));
}

TEST_F(RoadScriptTest, ALiteralNeverClosedIsRefusedAtOnceOnMariaDb)
{
    // A connection file for the test server's database, opened from the command line; the password is
    // typed when the program asks for it, as a connection file holds none.
    const QString password = serverSetting("SONDREL_MARIADB_PASSWORD");
    const QString connFile = m_dir->filePath(QStringLiteral("maria.conn"));
    WritePrivateProfileString(QStringLiteral("1"), QStringLiteral("Title"), QStringLiteral("maria"),
                              connFile);
    WritePrivateProfileString(QStringLiteral("1"), QStringLiteral("Connection"),
                              mariadbConnectionString().remove(QStringLiteral(";PWD=") + password), connFile);
    WritePrivateProfileString(QStringLiteral("1"), QStringLiteral("Login prompt"), QStringLiteral("1"),
                              connFile);
    handleDialog(QStringLiteral("Connection"), [password](QWidget *dialog) {
        auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("password"));
        ASSERT_TRUE(field);
        click(field);
        type(password);
        clickButton(dialog, QStringLiteral("OK"));
    });
    start({connFile});
    ASSERT_TRUE(treeItem(QStringLiteral("maria")));
    runInEditor(scriptFile(QStringLiteral("SELECT 1;\nSELECT 2, 'never closed ") + longBody()));
    QString shown;
    cancelEditorWithError(shown);
    menu(QStringLiteral("Table > Open Command/SQL..."));
    EXPECT_TRUE(waitFor([&] { return !shown.isEmpty(); }, 60000));
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Statement 2: SELECT 2, 'never closed abc; def")))
        << shown.left(300).toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Unterminated quoted string at or near \"'never closed")))
        << shown.left(300).toStdString();
}

} // namespace
