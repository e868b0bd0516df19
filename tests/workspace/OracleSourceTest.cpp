// The script text of Oracle objects, read from the data dictionary through a connection that only says it
// is Oracle's (FakeOracle.h): each kind of object gives the whole statement that makes it again, and the
// names go into the dictionary's queries as literals.

#include "CConnection.h"
#include "CTable.h"
#include "Connection.h"
#include "ConnectionsTreeView.h"
#include "FakeOracle.h"
#include "Global.h"
#include "NodeRename.h"
#include "TreeView.h"

using namespace Global;

namespace {

// Rows for the server's dictionary tables, one INSERT each. The values go by position, so their
// order must follow the tables' columns. Quotes are doubled inside the SQL literals: 'O''B' is the
// owner O'B. A name used in the cases needs its row here, except GONE, which has none on purpose
// and stands for an object the dictionary does not know.
const QStringList dictionaryRows{
    // Views: one renames its query's columns, one keeps them; the owner with a quote has one too.
    QStringLiteral("INSERT INTO ALL_VIEWS VALUES ('SCOTT', 'EMP_NAMES', 'SELECT ENAME, SAL FROM EMP')"),
    QStringLiteral("INSERT INTO ALL_VIEWS VALUES ('SCOTT', 'EMP_SAME', 'SELECT ENAME, SAL FROM EMP')"),
    QStringLiteral("INSERT INTO ALL_VIEWS VALUES ('O''B', 'IT''S', 'SELECT 1 AS ONE FROM DUAL')"),
    // Sources, their lines stored out of order; a package and its body share the name.
    QStringLiteral("INSERT INTO ALL_SOURCE VALUES ('SCOTT', 'RAISE_SAL', 'PROCEDURE', 2, 'BEGIN\n')"),
    QStringLiteral("INSERT INTO ALL_SOURCE VALUES ('SCOTT', 'RAISE_SAL', 'PROCEDURE', 1, "
                   "'PROCEDURE raise_sal (p NUMBER) AS\n')"),
    QStringLiteral("INSERT INTO ALL_SOURCE VALUES ('SCOTT', 'RAISE_SAL', 'PROCEDURE', 3, "
                   "'  UPDATE emp SET sal = sal * p;\nEND;')"),
    QStringLiteral("INSERT INTO ALL_SOURCE VALUES ('SCOTT', 'NET', 'FUNCTION', 1, "
                   "'FUNCTION net (g NUMBER) RETURN NUMBER IS BEGIN RETURN g * 0.8; END;')"),
    QStringLiteral("INSERT INTO ALL_SOURCE VALUES ('SCOTT', 'PAY', 'PACKAGE', 1, "
                   "'PACKAGE pay AS\n  PROCEDURE run;\nEND pay;')"),
    QStringLiteral("INSERT INTO ALL_SOURCE VALUES ('SCOTT', 'PAY', 'PACKAGE BODY', 1, "
                   "'PACKAGE BODY pay AS\n  PROCEDURE run IS BEGIN NULL; END;\nEND pay;')"),
    QStringLiteral("INSERT INTO ALL_SOURCE VALUES ('O''B', 'IT''S', 'PROCEDURE', 1, "
                   "'PROCEDURE \"IT''S\" AS BEGIN NULL; END;')"),
    QStringLiteral("INSERT INTO ALL_SOURCE VALUES ('O''B', 'OTHER', 'PROCEDURE', 1, "
                   "'PROCEDURE other AS BEGIN NULL; END;')"),
    // Triggers: the dictionary keeps a WHEN condition apart from the description.
    QStringLiteral("INSERT INTO ALL_TRIGGERS VALUES ('SCOTT', 'EMP_ZERO', "
                   "'emp_zero\nBEFORE INSERT ON emp\nFOR EACH ROW\n', NULL, 'BEGIN :NEW.sal := 0; END;')"),
    QStringLiteral("INSERT INTO ALL_TRIGGERS VALUES ('SCOTT', 'EMP_CAP', "
                   "'emp_cap\nBEFORE UPDATE ON emp\nFOR EACH ROW\n', 'new.sal > 1000', "
                   "'BEGIN :NEW.sal := 1000; END;')"),
    // Sequences: min, max, increment, cycle, order, cache.
    QStringLiteral(
        "INSERT INTO ALL_SEQUENCES VALUES ('SCOTT', 'CACHED', 1, '999999999999999999999999999', 1, "
        "'N', 'N', 50, 1)"),
    QStringLiteral("INSERT INTO ALL_SEQUENCES VALUES ('SCOTT', 'PLAIN', 1, '999999999999999999999999999', 1, "
                   "'N', 'N', 20, 1)"),
    QStringLiteral(
        "INSERT INTO ALL_SEQUENCES VALUES ('SCOTT', 'UNCACHED', 1, '999999999999999999999999999', 1, "
        "'N', 'N', 0, 1)"),
    QStringLiteral("INSERT INTO ALL_SEQUENCES VALUES ('SCOTT', 'UNCACHED_OLD', 1, "
                   "'999999999999999999999999999', 1, 'N', 'N', -1, 1)"),
    QStringLiteral(
        "INSERT INTO ALL_SEQUENCES VALUES ('SCOTT', 'DOWN', '-99999999999999999999999999', -1, -1, "
        "'Y', 'N', 20, 1)"),
    QStringLiteral("INSERT INTO ALL_SEQUENCES VALUES ('O''B', 'Q''1', 5, 1000, 5, 'N', 'Y', 0, 1)"),
    // Synonyms: a table of another owner over a database link.
    QStringLiteral("INSERT INTO ALL_SYNONYMS VALUES ('SCOTT', 'REMOTE_EMP', 'HR', 'EMPLOYEES', 'LONDON')"),
    QStringLiteral("INSERT INTO ALL_SYNONYMS VALUES ('SCOTT', 'LOCAL_EMP', NULL, 'EMP', NULL)"),
    // A name listed twice is not one object: no text is made up from it.
    QStringLiteral("INSERT INTO ALL_TRIGGERS VALUES ('SCOTT', 'TWICE', 'twice\nAFTER INSERT ON emp\n', NULL, "
                   "'BEGIN NULL; END;')"),
    QStringLiteral("INSERT INTO ALL_TRIGGERS VALUES ('SCOTT', 'TWICE', 'twice\nAFTER DELETE ON emp\n', NULL, "
                   "'BEGIN NULL; END;')"),
};

// What a view's query must find when it runs: the owners' own objects.
const std::vector<std::pair<QString, QStringList>> ownerObjects{
    {QStringLiteral("SCOTT"),
     {QStringLiteral("CREATE TABLE EMP (ENAME TEXT, SAL REAL)"),
      QStringLiteral("CREATE VIEW EMP_NAMES (NAME, PAY) AS SELECT ENAME, SAL FROM EMP"),
      QStringLiteral("CREATE VIEW EMP_SAME AS SELECT ENAME, SAL FROM EMP")}},
    {QStringLiteral("O'B"),
     {QStringLiteral("CREATE TABLE DUAL (DUMMY TEXT)"),
      QStringLiteral("CREATE VIEW \"IT'S\" AS SELECT 1 AS ONE FROM DUAL")}},
};

// Gives each test a folder to hand to its server and a connections tree over its own view. The
// servers are locals of the test bodies, so they are already destroyed when TearDown runs.
class OracleSource : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = makeTestFolder();
        m_tree = makeConnectionsTree(m_tv);
    }
    // The tree is dropped by hand because its member would otherwise live until the fixture is
    // destroyed, which is after forgetConnections() has run.
    void TearDown() override
    {
        m_tree.reset();
        forgetConnections();
    }

    // Declared before m_tree so that it outlives the tree built on it: members are destroyed in
    // reverse order.
    TreeView m_tv;
    std::unique_ptr<CTree> m_tree;
    std::unique_ptr<TestFolder> m_dir;
};

// Each case takes the same path: get the node, empty the log of sent statements, ask for
// ScriptText(), then compare the text and look for the query in the log. The line ends tell where
// a piece comes from: \n belongs to the stored text, \r\n is added when the statement is put
// together. For EMP_CAP the stored description ends in \n, and the WHEN line with its \r\n is set
// between it and the body.
TEST_F(OracleSource, EveryKindGivesTheStatementThatMakesItAgainFromEscapedDictionaryQueries)
{
    // Dictionary rows alone are not enough for the views: their columns are read from the views
    // themselves, so the last argument creates these under their owners. Owner names are given
    // plain here, O'B with a single quote.
    fakeoracle::Server server(m_dir->path(), dictionaryRows, {QStringLiteral("SCOTT"), QStringLiteral("O'B")},
                              ownerObjects);
    std::shared_ptr<ado::Connection> cnn;
    TreeNode *c = fakeoracle::openConnection(m_tv, server, &cnn);
    ASSERT_EQ(cnn->Provider(), fakeoracle::kProvider);

    // The two SCOTT views show when a column list is written. EMP_NAMES has the columns NAME and
    // PAY over a query that yields ENAME and SAL, so the list is needed; EMP_SAME has the names of
    // its query and gets none.
    struct Case
    {
        const char *owner, *folder, *name;
        // Tells apart objects that share a name: PAY is both a package and a package body, and the
        // type picks the TYPE value in the query.
        int type;
        // Empty when the dictionary has no row for the name (GONE) or more than one (TWICE). A
        // sequence's text leaves out what Oracle would assume anyway: PLAIN, with increment 1 and
        // cache 20, gets no clause at all, while a cache of 50 gives CACHE 50 and both 0 and -1
        // give NOCACHE. DOWN counts by -1 between the usual descending bounds, so only INCREMENT
        // BY and CYCLE appear; Q'1 has bounds of its own, 5 and 1000, and both are written.
        const char *text;  // the script text expected
        // Must match a sent statement exactly, spacing included. ORDER BY LINE matters for
        // RAISE_SAL, whose lines are stored as 2, 1, 3 and would otherwise depend on the order in
        // which the rows come back.
        const char *query; // the dictionary query it must have sent
    } cases[] = {
        {"SCOTT", "Views", "EMP_NAMES", otView,
         "CREATE VIEW SCOTT.EMP_NAMES(NAME, PAY) AS\r\nSELECT ENAME, SAL FROM EMP",
         "SELECT TEXT FROM ALL_VIEWS WHERE OWNER = 'SCOTT' AND VIEW_NAME = 'EMP_NAMES'"},
        {"SCOTT", "Views", "EMP_SAME", otView, "CREATE VIEW SCOTT.EMP_SAME AS\r\nSELECT ENAME, SAL FROM EMP",
         "SELECT TEXT FROM ALL_VIEWS WHERE OWNER = 'SCOTT' AND VIEW_NAME = 'EMP_SAME'"},
        {"O'B", "Views", "IT'S", otView, "CREATE VIEW \"O'B\".\"IT'S\" AS\r\nSELECT 1 AS ONE FROM DUAL",
         "SELECT TEXT FROM ALL_VIEWS WHERE OWNER = 'O''B' AND VIEW_NAME = 'IT''S'"},
        {"SCOTT", "Views", "GONE", otView, "",
         "SELECT TEXT FROM ALL_VIEWS WHERE OWNER = 'SCOTT' AND VIEW_NAME = 'GONE'"},
        {"SCOTT", "Procedures", "RAISE_SAL", otProcedure,
         "CREATE OR REPLACE PROCEDURE raise_sal (p NUMBER) AS\nBEGIN\n  UPDATE emp SET sal = sal * p;\nEND;",
         "SELECT TEXT FROM ALL_SOURCE WHERE OWNER = 'SCOTT' AND NAME = 'RAISE_SAL' AND TYPE = 'PROCEDURE' "
         "ORDER BY LINE"},
        {"SCOTT", "Functions", "NET", otFunction,
         "CREATE OR REPLACE FUNCTION net (g NUMBER) RETURN NUMBER IS BEGIN RETURN g * 0.8; END;",
         "SELECT TEXT FROM ALL_SOURCE WHERE OWNER = 'SCOTT' AND NAME = 'NET' AND TYPE = 'FUNCTION' ORDER BY "
         "LINE"},
        {"SCOTT", "Packages", "PAY", otPackage,
         "CREATE OR REPLACE PACKAGE pay AS\n  PROCEDURE run;\nEND pay;",
         "SELECT TEXT FROM ALL_SOURCE WHERE OWNER = 'SCOTT' AND NAME = 'PAY' AND TYPE = 'PACKAGE' ORDER BY "
         "LINE"},
        {"SCOTT", "Package Bodies", "PAY", otPackageBody,
         "CREATE OR REPLACE PACKAGE BODY pay AS\n  PROCEDURE run IS BEGIN NULL; END;\nEND pay;",
         "SELECT TEXT FROM ALL_SOURCE WHERE OWNER = 'SCOTT' AND NAME = 'PAY' AND TYPE = 'PACKAGE BODY' ORDER "
         "BY LINE"},
        // Unescaped, the quote would end the literal early and the query would fail or find other rows.
        {"O'B", "Procedures", "IT'S", otProcedure, "CREATE OR REPLACE PROCEDURE \"IT'S\" AS BEGIN NULL; END;",
         "SELECT TEXT FROM ALL_SOURCE WHERE OWNER = 'O''B' AND NAME = 'IT''S' AND TYPE = 'PROCEDURE' ORDER "
         "BY "
         "LINE"},
        {"SCOTT", "Procedures", "GONE", otProcedure, "",
         "SELECT TEXT FROM ALL_SOURCE WHERE OWNER = 'SCOTT' AND NAME = 'GONE' AND TYPE = 'PROCEDURE' ORDER "
         "BY "
         "LINE"},
        {"SCOTT", "Triggers", "EMP_ZERO", otTrigger,
         "CREATE TRIGGER emp_zero\nBEFORE INSERT ON emp\nFOR EACH ROW\nBEGIN :NEW.sal := 0; END;",
         "SELECT DESCRIPTION, WHEN_CLAUSE, TRIGGER_BODY FROM ALL_TRIGGERS WHERE OWNER = 'SCOTT' AND "
         "TRIGGER_NAME = 'EMP_ZERO'"},
        {"SCOTT", "Triggers", "EMP_CAP", otTrigger,
         "CREATE TRIGGER emp_cap\nBEFORE UPDATE ON emp\nFOR EACH ROW\nWHEN (new.sal > 1000)\r\nBEGIN "
         ":NEW.sal "
         ":= 1000; END;",
         "SELECT DESCRIPTION, WHEN_CLAUSE, TRIGGER_BODY FROM ALL_TRIGGERS WHERE OWNER = 'SCOTT' AND "
         "TRIGGER_NAME = 'EMP_CAP'"},
        {"SCOTT", "Triggers", "TWICE", otTrigger, "",
         "SELECT DESCRIPTION, WHEN_CLAUSE, TRIGGER_BODY FROM ALL_TRIGGERS WHERE OWNER = 'SCOTT' AND "
         "TRIGGER_NAME = 'TWICE'"},
        {"SCOTT", "Sequences", "CACHED", otSequence, "CREATE SEQUENCE SCOTT.CACHED\r\nCACHE 50\r\n",
         "SELECT * FROM ALL_SEQUENCES WHERE SEQUENCE_OWNER = 'SCOTT' AND SEQUENCE_NAME = 'CACHED'"},
        {"SCOTT", "Sequences", "PLAIN", otSequence, "CREATE SEQUENCE SCOTT.PLAIN\r\n",
         "SELECT * FROM ALL_SEQUENCES WHERE SEQUENCE_OWNER = 'SCOTT' AND SEQUENCE_NAME = 'PLAIN'"},
        {"SCOTT", "Sequences", "UNCACHED", otSequence, "CREATE SEQUENCE SCOTT.UNCACHED\r\nNOCACHE\r\n",
         "SELECT * FROM ALL_SEQUENCES WHERE SEQUENCE_OWNER = 'SCOTT' AND SEQUENCE_NAME = 'UNCACHED'"},
        {"SCOTT", "Sequences", "UNCACHED_OLD", otSequence,
         "CREATE SEQUENCE SCOTT.UNCACHED_OLD\r\nNOCACHE\r\n",
         "SELECT * FROM ALL_SEQUENCES WHERE SEQUENCE_OWNER = 'SCOTT' AND SEQUENCE_NAME = 'UNCACHED_OLD'"},
        {"SCOTT", "Sequences", "DOWN", otSequence,
         "CREATE SEQUENCE SCOTT.DOWN\r\nINCREMENT BY -1\r\nCYCLE\r\n",
         "SELECT * FROM ALL_SEQUENCES WHERE SEQUENCE_OWNER = 'SCOTT' AND SEQUENCE_NAME = 'DOWN'"},
        {"O'B", "Sequences", "Q'1", otSequence,
         "CREATE SEQUENCE \"O'B\".\"Q'1\"\r\nINCREMENT BY 5\r\nMAXVALUE 1000\r\nMINVALUE "
         "5\r\nNOCACHE\r\nORDER\r\n",
         "SELECT * FROM ALL_SEQUENCES WHERE SEQUENCE_OWNER = 'O''B' AND SEQUENCE_NAME = 'Q''1'"},
        {"SCOTT", "Sequences", "GONE", otSequence, "",
         "SELECT * FROM ALL_SEQUENCES WHERE SEQUENCE_OWNER = 'SCOTT' AND SEQUENCE_NAME = 'GONE'"},
        {"SCOTT", "Synonyms", "REMOTE_EMP", otSynonym,
         "CREATE SYNONYM SCOTT.REMOTE_EMP FOR\r\nHR.EMPLOYEES@LONDON",
         "SELECT * FROM ALL_SYNONYMS WHERE OWNER = 'SCOTT' AND SYNONYM_NAME = 'REMOTE_EMP'"},
        {"SCOTT", "Synonyms", "LOCAL_EMP", otSynonym, "CREATE SYNONYM SCOTT.LOCAL_EMP FOR\r\nEMP",
         "SELECT * FROM ALL_SYNONYMS WHERE OWNER = 'SCOTT' AND SYNONYM_NAME = 'LOCAL_EMP'"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // The folder is traced as well because PAY, GONE and IT'S each occur in more than one of
        // them.
        SCOPED_TRACE(k.folder);
        CTable t(fakeoracle::objectNode(c, QString::fromUtf8(k.owner), QString::fromUtf8(k.folder),
                                        QString::fromUtf8(k.name), k.type));
        // Drops what opening the connection and getting the node have sent, so that the check
        // below sees only the statements of ScriptText().
        server.takeSent();
        EXPECT_EQ(t.ScriptText(), QString::fromUtf8(k.text));
        const QStringList sent = server.takeSent();
        // Looks for the query among the others instead of comparing the whole list, since a view
        // also sends the queries that compare its columns.
        EXPECT_TRUE(sent.contains(QString::fromUtf8(k.query))) << sent.join(QLatin1Char('\n')).toStdString();
    }
}

// The view's own columns are read with a query that finds no rows, and its text is run to name the
// query's columns; a text that cannot run here leaves the column list written, which is never wrong.
TEST_F(OracleSource, AViewWhoseQueryCannotRunKeepsItsColumnList)
{
    // The dictionary's text reads from EMP@LONDON, which the server's engine cannot run, while the
    // view created there reads from plain EMP, so its own columns can still be read. Its one
    // column has the same name as the query's, so a text that did run would give no list, as with
    // EMP_SAME. The (ENAME) expected below therefore comes from the failed run alone.
    fakeoracle::Server server(
        m_dir->path(),
        {QStringLiteral("INSERT INTO ALL_VIEWS VALUES ('SCOTT', 'LINKED', 'SELECT ENAME FROM EMP@LONDON')")},
        {QStringLiteral("SCOTT")},
        {{QStringLiteral("SCOTT"),
          {QStringLiteral("CREATE TABLE EMP (ENAME TEXT)"),
           QStringLiteral("CREATE VIEW LINKED AS SELECT ENAME FROM EMP")}}});
    TreeNode *c = fakeoracle::openConnection(m_tv, server);
    CTable t(fakeoracle::objectNode(c, QStringLiteral("SCOTT"), QStringLiteral("Views"),
                                    QStringLiteral("LINKED"), otView));
    EXPECT_EQ(t.ScriptText(),
              QStringLiteral("CREATE VIEW SCOTT.LINKED(ENAME) AS\r\nSELECT ENAME FROM EMP@LONDON"));
    const QStringList sent = server.takeSent();
    EXPECT_TRUE(sent.contains(QStringLiteral("SELECT * FROM SCOTT.LINKED WHERE 1=0")))
        << sent.join(QLatin1Char('\n')).toStdString();
    // Shows that the text was really tried, and that the list is not simply written for every
    // view.
    EXPECT_TRUE(sent.contains(QStringLiteral("SELECT ENAME FROM EMP@LONDON")))
        << sent.join(QLatin1Char('\n')).toStdString();
}

// A view the catalog cannot rename is renamed by the dialect's own statement, the names quoted.
TEST_F(OracleSource, AViewTheCatalogCannotRenameGoesByTheDialectsRenameStatement)
{
    // A view and tree of the test's own, beside those from SetUp. The view comes first so that it
    // outlives the tree.
    TreeView view;
    std::unique_ptr<CTree> tree = makeConnectionsTree(view);
    // No dictionary rows are needed: renaming does not ask for the view's text, and the view
    // itself is created under its owner.
    fakeoracle::Server server(
        m_dir->path(), {}, {QStringLiteral("SCOTT")},
        {{QStringLiteral("SCOTT"), {QStringLiteral("CREATE VIEW \"IT'S\" AS SELECT 1 AS ONE")}}});
    TreeNode *c = fakeoracle::openConnection(view, server);
    TreeNode *node = fakeoracle::objectNode(c, QStringLiteral("SCOTT"), QStringLiteral("Views"),
                                            QStringLiteral("IT'S"), otView);
    // Keeps the statements of opening and browsing out of the list checked below.
    server.takeSent();
    QString error;
    // The stand-in runs the statement on its own engine, which knows no RENAME: only what was sent counts.
    EXPECT_FALSE(NodeRename::Rename(node, QStringLiteral("A \"B\""), &error));
    const QStringList sent = server.takeSent();
    // Both names are quoted as identifiers, not as literals: the apostrophe in IT'S stays single,
    // while the double quotes inside the new name are doubled, so A "B" is sent as "A ""B""".
    EXPECT_TRUE(sent.contains(QStringLiteral("RENAME \"IT'S\" TO \"A \"\"B\"\"\"")))
        << sent.join(QLatin1Char('\n')).toStdString();
    // A failed rename has to give a reason and leave the node with its old name, or the tree would
    // show a name the database does not have.
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(node->Text(), QStringLiteral("IT'S"));
}

} // namespace
