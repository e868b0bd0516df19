// A SQLite file is SQLite's on every way the user opens it: File > Open (and the command line, the
// recent list and the file verbs, which go the same way), a connection file naming the SQLite provider,
// and one written when the file was opened through the Jet provider. Each way gives the connection the
// SQLite title and dialect, and the source text of a view or trigger is the statement that makes it again.

#include "CConnection.h"
#include "CNode.h"
#include "COConnection.h"
#include "CTable.h"
#include "DataBases.h"
#include "MainWindowFixture.h"
#include "Presenter.h"

namespace {

class SqliteFileWays : public MainWindowFixture
{
protected:
    // A connection file holding one connection string.
    QString connectionFile(const QString &name, const QString &connectionString)
    {
        // Triggers are listed in the professional mode, which a connection file sets.
        return writeConnectionFile(m_dir->filePath(name), QStringLiteral("Shop"), connectionString, true);
    }
    // The source text of a view or trigger, as Table > Design and the script files get it.
    QString sourceOf(const QString &name)
    {
        TreeNode *node = findObject(tv(), name, Global::ConnectionNode(Global::Connections().ubound()));
        if (!node)
            return QStringLiteral("<no node>");
        return CNode(node).Table().ScriptText();
    }
};

} // namespace

TEST_F(SqliteFileWays, TheConnectionIsSqlitesAndItsObjectsTextMakesThemAgain)
{
    const QString view =
        QStringLiteral("CREATE VIEW named AS SELECT id, name FROM customers WHERE name <> 'x'");
    const QString trigger = QStringLiteral("CREATE TRIGGER stamped AFTER INSERT ON customers BEGIN UPDATE "
                                           "customers SET name = upper(name) WHERE id = NEW.id; END");
    const QString file = database(
        QStringLiteral("shop.db"),
        {QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT)"), view, trigger});
    const struct
    {
        const char *way;
        QString opened; // what OpenJet is given
    } ways[] = {
        {"the file itself", file},
        {"a connection file of the SQLite provider",
         connectionFile(QStringLiteral("sqlite.conn"),
                        QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(file))},
        {"a connection file written through the Jet provider",
         connectionFile(
             QStringLiteral("jet.conn"),
             QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"%1\";Extended Properties=SQLite")
                 .arg(file))},
    };
    ScopedScriptedPresenter script;
    start(QString());
    // Triggers are listed in the professional mode.
    Global::SetProfessional(true);
    for (const auto &w : ways) {
        SCOPED_TRACE(w.way);
        m_main->OpenJet(w.opened, 0, false);
        const int n = Global::Connections().ubound();
        auto cnn = Global::Connections().at(n);
        ASSERT_TRUE(cnn && cnn->State() == ado::adStateOpen);
        EXPECT_FALSE(Global::ConnectionNode(n)->Text().startsWith(QLatin1String("Jet")))
            << Global::ConnectionNode(n)->Text().toStdString();
        EXPECT_EQ(DataBases::DriverName(*cnn), QStringLiteral("SQLite"));
        EXPECT_EQ(Global::ConnectionDialects().at(n).SqlIniSection, QStringLiteral("SQL_SQLite"));
        // The text is the statement as the file holds it: no procedure header over it.
        EXPECT_EQ(sourceOf(QStringLiteral("named")), view);
        EXPECT_EQ(sourceOf(QStringLiteral("stamped")), trigger);
    }
    EXPECT_EQ(script->unanswered(), 0);
    Global::SetProfessional(false);
}
