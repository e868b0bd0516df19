/*
 * Drives ConnectionDialog without a user: a test picks a provider kind, fills fields found by name
 * and compares the connection string that comes out, then often feeds that string to a second
 * dialog to see the same state return. Two strings matter: connectionString() is the one to keep
 * and leaves out a password not marked for saving, while openingString() carries the typed
 * password. The ODBC lister and the connection tester are static hooks shared by all dialogs, so a
 * test that sets one has to clear it again. The last tests reach the dialog through the presenter,
 * once for real and once with scripted answers.
 */
#include "ConnectionDialog.h"
#include "Presenter.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A failed ASSERT leaves just this helper, not the test that called it, so the test goes on with
// the field unset and tends to report a wrong string as well.
void setText(ConnectionDialog &d, const char *field, const QString &text)
{
    auto *e = qobject_cast<QLineEdit *>(d.field(QLatin1String(field)));
    ASSERT_NE(e, nullptr) << field;
    e->setText(text);
}

void setChecked(ConnectionDialog &d, const char *field, bool on)
{
    auto *c = qobject_cast<QCheckBox *>(d.field(QLatin1String(field)));
    ASSERT_NE(c, nullptr) << field;
    c->setChecked(on);
}

TEST(ConnectionDialogTest, EachKindGivesItsConnectionStringAndReadsItBack)
{
    struct Case
    {
        ConnectionDialog::Kind kind;
        // Works on the dialog after its kind is set, so it can name the fields of that kind's
        // page.
        std::function<void(ConnectionDialog &)> fill;
        QString expected;
    };
    const Case cases[] = {
        {ConnectionDialog::SQLiteFile,
         [](ConnectionDialog &d) { setText(d, "dataSource", "/data/sample.db"); },
         QStringLiteral("Provider=SQLite;Data Source=/data/sample.db")},
        {ConnectionDialog::SQLiteFile,
         [](ConnectionDialog &d) {
             // The semicolon separates pairs in a connection string, so a path that contains one
             // has to come out in quotes.
             setText(d, "dataSource", "/data/a;b.db");
             setChecked(d, "readOnly", true);
         },
         QStringLiteral("Provider=SQLite;Data Source=\"/data/a;b.db\";Mode=Read")},
        {ConnectionDialog::PostgreSqlServer,
         [](ConnectionDialog &d) {
             setText(d, "server", "db.local");
             // The port is a spin box and not a line edit, so setText would fail its cast here.
             qobject_cast<QSpinBox *>(d.field(QStringLiteral("port")))->setValue(5433);
             setText(d, "database", "shop");
             setText(d, "user", "anna");
             // The password is typed but missing from the expected string, because saving it has
             // not been allowed.
             setText(d, "password", "secret");
         },
         QStringLiteral(
             "Provider=PostgreSQL;Data Source=db.local;Port=5433;Initial Catalog=shop;User ID=anna")},
        {ConnectionDialog::OdbcSource, [](ConnectionDialog &d) { setText(d, "dsn", "mariadb-test"); },
         QStringLiteral("Provider=MSDASQL;Data Source=mariadb-test")},
        {ConnectionDialog::AccessFile, [](ConnectionDialog &d) { setText(d, "dataSource", "/data/old.mdb"); },
         QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/data/old.mdb;Mode=Read")},
        {ConnectionDialog::TextFolder,
         [](ConnectionDialog &d) {
             // Clearing the header box turns HDR=Yes into HDR=No. The settings contain semicolons,
             // so the whole value is quoted. This kind shares its provider name with the Access
             // file, and reading the string back has to tell the two apart by the rest of it.
             setText(d, "folder", "/data/csv");
             setChecked(d, "header", false);
         },
         QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/data/csv;Extended "
                        "Properties=\"text;HDR=No;FMT=Delimited\"")},
    };
    for (const Case &c : cases) {
        ConnectionDialog d;
        d.setKind(c.kind);
        c.fill(d);
        EXPECT_EQ(d.connectionString(), c.expected) << int(c.kind);
        // A second dialog starts without the first one's fields, so what it returns comes from the
        // string alone.
        ConnectionDialog again;
        again.setConnectionString(c.expected);
        EXPECT_EQ(again.kind(), c.kind) << int(c.kind);
        EXPECT_EQ(again.connectionString(), c.expected) << int(c.kind);
    }
}

// A server string written by hand with its port after the host keeps that port when the dialog shows it
// (to ask for the password) and gives it back; a Port key of its own wins, as it does when connecting.
TEST(ConnectionDialogTest, APortWrittenAfterTheServerIsKept)
{
    const struct
    {
        // The string as written by hand. In [::1]:5440 the brackets keep the colons of the address
        // apart from the one before the port, and they are dropped from the server's name. Where
        // no port is written, 5432 is expected.
        const char *written;
        const char *server;
        int port;
    } cases[] = {
        {"Provider=PostgreSQL;Data Source=db.local:5433;Initial Catalog=shop", "db.local", 5433},
        {"Provider=PostgreSQL;Data Source=127.0.0.1:37017", "127.0.0.1", 37017},
        {"Provider=PostgreSQL;Data Source=[::1]:5440", "::1", 5440},
        {"Provider=PostgreSQL;Data Source=[::1]", "::1", 5432},
        {"Provider=PostgreSQL;Data Source=db.local:5433;Port=5434", "db.local", 5434},
        {"Provider=PostgreSQL;Data Source=db.local", "db.local", 5432},
    };
    for (const auto &c : cases) {
        ConnectionDialog d;
        d.setConnectionString(QString::fromLatin1(c.written));
        EXPECT_EQ(d.kind(), ConnectionDialog::PostgreSqlServer) << c.written;
        // The string is taken apart again so that the server and the port are compared one by one,
        // whatever else the dialog writes into it.
        const auto pairs = ConnectionDialog::parse(d.connectionString());
        EXPECT_EQ(ConnectionDialog::value(pairs, QStringLiteral("Data Source")), QLatin1String(c.server))
            << c.written;
        EXPECT_EQ(ConnectionDialog::value(pairs, QStringLiteral("Port")), QString::number(c.port))
            << c.written;
    }
}

// The driver manager's lists as a test gives them, for the dialogs made in its scope.
class ScopedOdbcNames
{
public:
    ScopedOdbcNames(QStringList drivers, QStringList sources)
    {
        // The lists are captured by value, since the lister is called after the constructor has
        // returned and its arguments are gone.
        ConnectionDialog::setOdbcLister([drivers, sources] {
            return ConnectionDialog::OdbcNames{drivers, sources};
        });
    }
    // Without this the next test's dialogs would still be offered the names of this one.
    ~ScopedOdbcNames() { ConnectionDialog::setOdbcLister({}); }
};

TEST(ConnectionDialogTest, InstalledOdbcDriversAndDataSourcesArePickedByName)
{
    // Stands before the dialogs are made, because their provider captions are built from these
    // names.
    ScopedOdbcNames odbc({QStringLiteral("MariaDB Unicode"), QStringLiteral("SQLite3")},
                         {QStringLiteral("shop")});
    struct Case
    {
        const char *name;
        ConnectionDialog::Kind kind;
        QString odbc;
        std::function<void(ConnectionDialog &)> fill;
        QString saved;   // the string a connection file keeps
        QString opening; // the string the connection opens with
    };
    const Case cases[] = {
        {"a server through an installed driver, its password typed and not saved",
         ConnectionDialog::OdbcDriver, QStringLiteral("MariaDB Unicode"),
         [](ConnectionDialog &d) {
             setText(d, "odbcServer", "db.local");
             setText(d, "odbcPort", "3307");
             setText(d, "odbcDatabase", "my;shop");
             // Two levels of quoting meet here. Inside the extended properties a value with a
             // semicolon goes in braces, as {my;shop}, and the whole list then goes in double
             // quotes. The password stands outside that list and so gets plain double quotes.
             setText(d, "user", "anna");
             setText(d, "password", "se;cret");
         },
         QStringLiteral("Provider=MSDASQL;Extended Properties=\"DRIVER={MariaDB "
                        "Unicode};SERVER=db.local;PORT=3307;DATABASE={my;shop}\";User ID=anna"),
         QStringLiteral(
             "Provider=MSDASQL;Extended Properties=\"DRIVER={MariaDB "
             "Unicode};SERVER=db.local;PORT=3307;DATABASE={my;shop}\";User ID=anna;Password=\"se;cret\"")},
        {"a file through a driver, no server and no port", ConnectionDialog::OdbcDriver,
         QStringLiteral("SQLite3"), [](ConnectionDialog &d) { setText(d, "odbcDatabase", "/data/a.db"); },
         QStringLiteral("Provider=MSDASQL;Extended Properties=\"DRIVER={SQLite3};DATABASE=/data/a.db\""),
         QStringLiteral("Provider=MSDASQL;Extended Properties=\"DRIVER={SQLite3};DATABASE=/data/a.db\"")},
        {"a data source of the driver manager", ConnectionDialog::OdbcDataSource, QStringLiteral("shop"),
         [](ConnectionDialog &d) { setText(d, "user", "ben"); },
         QStringLiteral("Provider=MSDASQL;Data Source=shop;User ID=ben"),
         QStringLiteral("Provider=MSDASQL;Data Source=shop;User ID=ben")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ConnectionDialog d;
        EXPECT_TRUE(d.providerCaptions().contains(QStringLiteral("MariaDB Unicode (ODBC driver)")));
        EXPECT_TRUE(d.providerCaptions().contains(QStringLiteral("shop (ODBC data source)")));
        // Filling in makes sense just when the named driver or data source was found, so a failure
        // ends the test here.
        ASSERT_TRUE(d.chooseOdbc(c.kind, c.odbc));
        c.fill(d);
        // In the first case the two strings differ by the password at the end; in the others
        // nothing is left out and they are equal.
        EXPECT_EQ(d.connectionString(), c.saved);
        EXPECT_EQ(d.openingString(), c.opening);
        // Read back, the same provider shows with the same fields.
        ConnectionDialog again;
        again.setConnectionString(c.saved);
        EXPECT_EQ(again.kind(), c.kind);
        EXPECT_EQ(again.odbcName(), c.odbc);
        EXPECT_EQ(again.connectionString(), c.saved);
    }

    // A driver's own login and settings the fields do not show are kept; a driver or data source that is
    // not installed is shown as written.
    ConnectionDialog d;
    // The driver is written in lower case and still finds the installed MariaDB Unicode. UID and
    // PWD move out of the extended properties into User ID and Password, and as the string brought
    // its password along, saving it counts as allowed. OPTION=3 has no field and stays in the
    // list.
    d.setConnectionString(QStringLiteral("Provider=MSDASQL;Extended Properties=\"DRIVER={mariadb unicode};"
                                         "SERVER=h;UID=u;PWD=p;OPTION=3\""));
    EXPECT_EQ(d.kind(), ConnectionDialog::OdbcDriver);
    EXPECT_EQ(d.connectionString(),
              QStringLiteral("Provider=MSDASQL;Extended Properties=\"DRIVER={MariaDB "
                             "Unicode};SERVER=h;OPTION=3\";User ID=u;Password=p;Persist "
                             "Security Info=True"));
    for (const QString &other :
         {QStringLiteral("Provider=MSDASQL;Extended Properties=\"DRIVER={Gone};SERVER=h\""),
          QStringLiteral("Provider=MSDASQL;Data Source=gone")}) {
        ConnectionDialog o;
        o.setConnectionString(other);
        EXPECT_EQ(o.kind(), ConnectionDialog::OdbcSource) << qPrintable(other);
        EXPECT_EQ(o.connectionString(), other);
    }
}

TEST(ConnectionDialogTest, PasswordIsSavedOnlyWhenAllowedAndOtherKeysSurviveAnEdit)
{
    ConnectionDialog d;
    // The string has no port and holds a key the dialog has no field for. The port comes back as
    // 5432, and the unknown key moves behind the dialog's own keys with its quotes intact.
    d.setConnectionString(
        QStringLiteral("Provider=PostgreSQL;Data Source=h;User ID=u;Password=p;Persist Security Info=True;"
                       "Application Name=\"fern; quill\""));
    EXPECT_TRUE(qobject_cast<QCheckBox *>(d.field(QStringLiteral("savePassword")))->isChecked());
    EXPECT_EQ(d.connectionString(),
              QStringLiteral("Provider=PostgreSQL;Data Source=h;Port=5432;User ID=u;Password=p;"
                             "Persist Security Info=True;Application Name=\"fern; quill\""));
    setChecked(d, "savePassword", false);
    EXPECT_FALSE(d.connectionString().contains(QLatin1String("Password")));

    // The test still uses the typed password.
    QString tried;
    // The tester keeps a reference to the local string, so it must be taken out again before this
    // test returns.
    ConnectionDialog::setTester([&tried](const QString &cs) {
        tried = cs;
        // An optional that holds an empty string, which is not the same as an empty optional.
        return std::optional<QString>(QString());
    });
    EXPECT_EQ(d.testConnection(), QString());
    // The key is looked up in lower case here and as Password elsewhere; the lookup ignores case.
    EXPECT_EQ(ConnectionDialog::value(ConnectionDialog::parse(tried), QStringLiteral("password")),
              QStringLiteral("p"));
    ConnectionDialog::setTester({});
}

TEST(ConnectionDialogTest, ATypedPasswordServesTheConnectionWithoutBeingSaved)
{
    // The user fills in a server login, types the password, leaves "Allow saving password" off and
    // confirms: the string the program opens with carries the password, the string it keeps does not.
    QString kept;
    // The call to connectionDialog below blocks until the dialog closes, so the user's steps have
    // to be queued first. They run once the dialog's own event loop has started.
    QTimer::singleShot(0, [&kept] {
        auto *d = qobject_cast<ConnectionDialog *>(QApplication::activeModalWidget());
        // If no dialog is up, this leaves the lambda without accepting anything, and the timer
        // below ends the wait.
        ASSERT_NE(d, nullptr);
        d->setKind(ConnectionDialog::PostgreSqlServer);
        setText(*d, "server", "db.local");
        setText(*d, "database", "shop");
        setText(*d, "user", "anna");
        setText(*d, "password", "se;cret");
        // Read before accept(), while the dialog is sure to exist; the pointer is not used after
        // it closes.
        kept = d->connectionString();
        d->accept();
    });
    // Closes a dialog left open by a failing step; it ends with the test, so it never reaches the next
    // case run in the same process.
    QTimer closer;
    closer.setSingleShot(true);
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget *w = QApplication::activeModalWidget())
            w->close();
    });
    closer.start(3000);
    QtPresenter real;
    const std::optional<QString> opening = real.connectionDialog(QString());
    ASSERT_TRUE(opening.has_value());
    const auto pairs = ConnectionDialog::parse(*opening);
    EXPECT_EQ(ConnectionDialog::value(pairs, QStringLiteral("Password")), QStringLiteral("se;cret"));
    EXPECT_EQ(ConnectionDialog::value(pairs, QStringLiteral("User ID")), QStringLiteral("anna"));
    EXPECT_FALSE(kept.contains(QLatin1String("se;cret")));
}

TEST(ConnectionDialogTest, ParsingTakesQuotesAndSkipsBrokenParts)
{
    // The text mixes the awkward cases. Blanks around names and values are dropped, junk has no
    // equals sign and is skipped, and the last semicolon adds no pair, which leaves three. Inside
    // quotes a doubled quote stands for one and a semicolon is plain text, so 'a ''b'';c' reads as
    // a 'b';c.
    const auto pairs = ConnectionDialog::parse(
        QStringLiteral(" Provider = SQLite ;junk; Data Source='a ''b'';c' ;X=\"q\"\"q\";"));
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[0], (std::pair<QString, QString>{"Provider", "SQLite"}));
    EXPECT_EQ(pairs[1].second, QStringLiteral("a 'b';c"));
    EXPECT_EQ(pairs[2].second, QStringLiteral("q\"q"));
    // Pairs are compared and not text, so compose may quote in another style than the input did.
    EXPECT_EQ(ConnectionDialog::parse(ConnectionDialog::compose(pairs)), pairs);
}

TEST(ConnectionDialogTest, PromptsGoThroughThePresenter)
{
    ScopedScriptedPresenter script;
    // Answers are used up in the order given: the text goes to the new connection, the cancel to
    // the edit, which then returns no value.
    script->answerText(QStringLiteral("Provider=SQLite;Data Source=/tmp/x.db")).answerCancel();
    EXPECT_EQ(PromptNewConnection(), QStringLiteral("Provider=SQLite;Data Source=/tmp/x.db"));
    EXPECT_EQ(PromptEditConnection(QStringLiteral("Provider=SQLite;Data Source=/tmp/x.db")), std::nullopt);
    // The string to edit reaches the presenter as the prompt of the last question asked.
    EXPECT_EQ(script->asked().back().prompt, QStringLiteral("Provider=SQLite;Data Source=/tmp/x.db"));
}

} // namespace
