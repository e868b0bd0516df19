// The SQL wizard on real engines: a statement built over two picked tables with aliases, qualified
// fields, a numeric-field row offering only numeric columns and the engine's type list, then run
// through Open Command/SQL; the names hold blanks and quotes.

#include "EditorDbFixture.h"
#include "FileBytes.h"
#include "SqlWizard.h"
#include "SqlWizardConnection.h"
#include "TestEngines.h"
#include "WizardText.h"
#include "tbv.h"
#include "txt.h"

#include <QFile>

namespace {

// Runs the SQL wizard from placeholder text to an executed statement on several database engines.
// The shared routine creates two small tables, scripts the answers to the pickers and the input
// rows, compares the finished SQL, then opens it and counts the rows returned. The engine tests
// differ only in connection string, quoting style and the data type they expect to be offered. A
// separate Access test skips the editor and asks the wizard's term source directly for the columns
// of tables and saved queries.
class WizardDb : public EditorDb
{
protected:
    // Returns void because the ASSERT macros leave the function with a plain return. `mysql`
    // selects backtick quoting, and `engineType` is one entry that the data type list must
    // contain, parameter names included.
    void build(const QString &connectionString, bool mysql, const QString &engineType)
    {
        m_conn = openConnection(connectionString);
        const QString q = mysql ? QStringLiteral("`") : QStringLiteral("\"");
        const QString ord = q + QStringLiteral("wz ord") + q;
        // The column name is to"t. Inside double quotes its quote has to be doubled, while between
        // backticks it stands as it is.
        const QString tot = mysql ? QStringLiteral("`to\"t`") : QStringLiteral("\"to\"\"t\"");
        // A run that stopped at a failed ASSERT never reaches the drops at the end, so leftovers
        // are removed here, before CREATE TABLE would fail on them.
        m_cnn->Execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(ord));
        m_cnn->Execute(QStringLiteral("DROP TABLE IF EXISTS wz_cust"));
        m_cnn->Execute(
            QStringLiteral("CREATE TABLE %1 (id INTEGER, %2 DECIMAL(10,2), note VARCHAR(20))").arg(ord, tot));
        m_cnn->Execute(QStringLiteral("CREATE TABLE wz_cust (id INTEGER, name VARCHAR(20))"));
        // The amounts lie on either side of the limit of 1000 entered later: 5.5 passes BETWEEN 0
        // AND 1000 and 2000 does not, so the join on id keeps only row 1.
        m_cnn->Execute(QStringLiteral("INSERT INTO %1 VALUES (1, 5.5, 'x')").arg(ord));
        m_cnn->Execute(QStringLiteral("INSERT INTO %1 VALUES (2, 2000, 'y')").arg(ord));
        m_cnn->Execute(QStringLiteral("INSERT INTO wz_cust VALUES (1, 'a')"));
        m_cnn->Execute(QStringLiteral("INSERT INTO wz_cust VALUES (2, 'b')"));
        CConnection c(m_conn);
        DataBases::LoadCatalogs(&c);
        m_tree->SelectNode(m_conn);
        const QString totName = QStringLiteral("o.") + c.DecorateName(QStringLiteral("to\"t"));
        // The tables' names as the connections window gives them, qualified as far as needed.
        TreeNode *ordNode = objectNode(m_conn, QStringLiteral("wz ord"));
        TreeNode *custNode = objectNode(m_conn, QStringLiteral("wz_cust"));
        ASSERT_TRUE(ordNode && custNode);
        const QString ordRef = CNode(ordNode).SqlName(QString(), false);
        const QString cust = CNode(custNode).SqlName(QString(), false);
        EXPECT_TRUE(ordRef.contains(q + QStringLiteral("wz ord") + q));

        ScopedScriptedPresenter script;
        // The answers are set up before the entry starts because the pickers open in the middle of
        // it, when the first Next expands the field list.
        answerPickers(
            [&](frmSelectTables *t) {
                // One table gets an alias and the other none, so both ways of qualifying a field
                // occur: o.id and the table's own name followed by .id.
                addTable(t, QStringLiteral("wz ord"), QStringLiteral("o"));
                addTable(t, QStringLiteral("wz_cust"), QString());
            },
            [&](frmFieldList *l) {
                // Three columns of the first table and two of the second make five rows, counted
                // from 1. Row 2 is the awkwardly named column and row 5 is name; column 1 holds
                // the tick, column 3 the alias.
                ASSERT_EQ(l->grd1()->Rows(), 5);
                EXPECT_EQ(l->grd1()->Text(2, 2), totName);
                l->grd1()->letValue(2, 1, true);
                l->grd1()->setText(2, 3, QStringLiteral("the total"));
                l->grd1()->letValue(5, 1, true);
            });
        frmSqlCommand *e = frmSqlCommand::defaultInstance();
        // Queued before Pop is called, since Pop returns only when the entry has ended; the step
        // runs while Pop is waiting.
        QTimer::singleShot(0, e, [&] {
            e->cmdNext_Click();
            InputPanel *p = e->panel();
            // The pickers have already settled the field list. What remains, in text order from 0,
            // is two tables, the numeric field, the number and the two join fields.
            ASSERT_EQ(p->fieldRowCount(), 6);
            // Only the numeric columns, qualified by alias or table.
            EXPECT_EQ(choices(p, 2),
                      (QStringList{QStringLiteral("o.id"), totName, cust + QStringLiteral(".id")}));
            const auto types =
                SqlWizardText::parseOptions(e->wizard().optionText(QStringLiteral("data type"), 0));
            QStringList typeNames;
            for (const auto &t : types.choices)
                typeNames << t.value;
            EXPECT_TRUE(typeNames.contains(engineType, Qt::CaseInsensitive))
                << qPrintable(typeNames.join(u'|'));
            choose(p, 0, ordRef + QStringLiteral(" AS o"));
            choose(p, 1, cust);
            choose(p, 2, totName);
            p->fieldRow(3).field->setText(QStringLiteral("1000"));
            choose(p, 4, QStringLiteral("o.id"));
            choose(p, 5, cust + QStringLiteral(".id"));
            e->cmdNext_Click();
            EXPECT_FALSE(e->wizard().rowsPresent());
            // Ends the entry, which lets Pop return the finished text.
            e->cmdOK_Click();
        });
        const QString sql =
            e->Pop(QString(), QStringLiteral("Open Command"),
                   g(QStringLiteral("SELECT <field list>\r\nFROM <single table reference>, <single "
                                    "table reference>\r\nWHERE <:Amount:numeric field> BETWEEN 0 AND "
                                    "<@number> AND <field> = <field>")),
                   QString(), QString(), QString(), -1);
        m_driver.stop();
        // All values go into one arg call, which substitutes them in a single pass, so a percent
        // sign inside a name could not be taken for a place marker.
        EXPECT_EQ(sql, QStringLiteral("SELECT %1 AS %2the total%2, %4.name\r\nFROM %3 AS o, %4\r\nWHERE "
                                      "%1 BETWEEN 0 AND 1000 AND o.id = %4.id")
                           .arg(totName, q, ordRef, cust));
        // The statement runs on its engine and gives the one row that fits.
        const QStringList errors = openCommand({sql});
        // One empty string stands for one statement opened without an error.
        EXPECT_EQ(errors, QStringList{QString()});
        ASSERT_EQ(frmTab::windows().size(), 1u);
        auto rs = frmTab::windows().front()->tbv1()->Recordset();
        ASSERT_TRUE(rs && (rs->State() & ado::adStateOpen));
        EXPECT_EQ(rs->RecordCount(), 1);
        frmTab::unloadAll();
        // The picker is a shared instance that keeps its rows from one pick to the next, so they
        // are cleared for the test that follows.
        frmSelectTables::instance()->grd1()->setRows(0);
        m_cnn->Execute(QStringLiteral("DROP TABLE %1").arg(ord));
        m_cnn->Execute(QStringLiteral("DROP TABLE wz_cust"));
    }
};

TEST_F(WizardDb, Sqlite)
{
    // SQLite accepts a file of zero length as an empty database.
    writeBytes(m_dir->filePath(QStringLiteral("w.db")), QByteArray());
    build(QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(m_dir->filePath(QStringLiteral("w.db"))),
          false, QStringLiteral("NUMERIC(precision,scale)"));
}

TEST_F(WizardDb, PostgreSql)
{
    build(postgresConnectionString(), false, QStringLiteral("varchar(max length)"));
}

TEST_F(WizardDb, MariaDbThroughOdbc)
{
    // The expected type is compared without regard to case, so the engine may report it in lower
    // case.
    build(mariadbConnectionString(), true, QStringLiteral("DECIMAL(precision,scale)"));
}

} // namespace

namespace {

// An Access file: its tables and saved queries are picked by their names in the tree and list columns.
TEST_F(WizardDb, AccessTablesAndSavedQueriesListTheirColumns)
{
    // Works on a copy in the test's own directory, leaving the sample file untouched.
    const QString copy = m_dir->filePath(QStringLiteral("nwind.mdb"));
    if (!QFile::copy(QStringLiteral(SONDREL_TESTDATA_DIR "/nwind.mdb"), copy))
        GTEST_SKIP() << "the Access sample file is not there";
    m_conn = openConnection(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1").arg(copy));
    ConnectionWizardTerms terms([this] { return CConnection(m_conn); });
    TreeNode *details = objectNode(m_conn, QStringLiteral("Order Details"));
    ASSERT_TRUE(details);
    // Checked with ASSERT because front() on an empty list is undefined.
    ASSERT_FALSE(terms.columns(CNode(details).SqlName(QString(), false)).empty());
    EXPECT_EQ(terms.columns(CNode(details).SqlName(QString(), false)).front().name,
              QStringLiteral("OrderID"));
    // Saved queries: those the provider can run list their columns (the others say why, in Err).
    int listed = 0;
    for (int i = 0; i < m_conn->Children(); ++i) {
        TreeNode *folder = m_conn->child(i);
        if (folder->Text() == QLatin1String("Tables"))
            continue;
        // The folder is expanded and pending events are handled before its children are counted,
        // so nodes added by then are included.
        folder->setExpanded(true);
        QCoreApplication::processEvents();
        for (int k = 0; k < folder->Children(); ++k)
            if (!terms.columns(CNode(folder->child(k)).SqlName(QString(), false)).empty())
                ++listed;
    }
    // One query with columns is enough, as those the provider cannot run give an empty list and
    // are not counted.
    EXPECT_GT(listed, 0);
}

} // namespace
