// The SQL editor on real engines: Open Command/SQL with a query, a change, a refused statement and
// scripts that fail (nothing stays; on MariaDB the statements its own commits kept are named), object
// designs fetched, changed, executed, read back and saved, and a procedure's parameters asked for in the
// input panel on its way to a table window.

#include "CConnection.h"
#include "CNode.h"
#include "COConnection.h"
#include "CTable.h"
#include "CTree.h"
#include "ComError.h"
#include "ComServer.h"
#include "Connection.h"
#include "Conversions.h"
#include "DataBases.h"
#include "EditorDbFixture.h"
#include "FileBytes.h"
#include "Global.h"
#include "InputPanel.h"
#include "OpenCommand.h"
#include "Presenter.h"
#include "Recordset.h"
#include "TestEngines.h"
#include "TreeView.h"
#include "frmSqlCommand.h"
#include "frmTab.h"
#include "tbv.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <deque>
#include <functional>

using namespace Global;

namespace {

const QChar S(0);

class OpenCommandTest : public EditorDb
{
public:
    void cases(const QString &connectionString, bool mariadb)
    {
        openConnection(connectionString);
        m_cnn->Execute(QStringLiteral("DROP TABLE IF EXISTS ed_u"));
        m_cnn->Execute(QStringLiteral("DROP TABLE IF EXISTS ed_t"));
        m_cnn->Execute(QStringLiteral("CREATE TABLE ed_t (id INTEGER PRIMARY KEY, name VARCHAR(20))"));
        m_cnn->Execute(QStringLiteral("INSERT INTO ed_t VALUES (1, 'a')"));
        m_cnn->Execute(QStringLiteral("INSERT INTO ed_t VALUES (2, 'b')"));
        ScopedScriptedPresenter script;

        // A query opens in a table window.
        QStringList errors = openCommand({QStringLiteral("SELECT * FROM ed_t")});
        EXPECT_EQ(errors, QStringList{QString()});
        ASSERT_EQ(frmTab::windows().size(), 1u);
        auto rs = frmTab::windows().front()->tbv1()->Recordset();
        ASSERT_TRUE(rs && (rs->State() & ado::adStateOpen));
        EXPECT_EQ(rs->RecordCount(), 2);
        frmTab::unloadAll();
        m_tree->SelectNode(m_tv.node(connectionKey(1)));

        // A parameter marker asks for its value in the input panel.
        m_parameterValue = QStringLiteral("2");
        errors = openCommand({QStringLiteral("SELECT name FROM ed_t WHERE id = ?")});
        EXPECT_EQ(errors, QStringList{QString()});
        ASSERT_EQ(frmTab::windows().size(), 1u);
        rs = frmTab::windows().front()->tbv1()->Recordset();
        ASSERT_TRUE(rs && (rs->State() & ado::adStateOpen));
        EXPECT_EQ(CStr(rs->Fields().Item(0)->Value()), QStringLiteral("b"));
        frmTab::unloadAll();
        m_tree->SelectNode(m_tv.node(connectionKey(1)));

        // A change says it ran and how many records it changed.
        m_status.clear();
        errors = openCommand({QStringLiteral("UPDATE ed_t SET name = 'x'")});
        EXPECT_TRUE(told(*script, QStringLiteral("Command executed")));
        EXPECT_TRUE(m_status.contains(QStringLiteral("2 records affected")))
            << m_status.join(u'|').toStdString();
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ed_t WHERE name = 'x'")), QStringLiteral("2"));

        // A refused statement comes back with its number, first line and the engine's message.
        errors = openCommand({QStringLiteral("SELEC 1\nFROM nowhere")});
        ASSERT_EQ(errors.size(), 2);
        EXPECT_TRUE(errors[1].startsWith(QStringLiteral("Statement 1: SELEC 1\n")))
            << errors[1].toStdString();
        EXPECT_GT(errors[1].size(), QStringLiteral("Statement 1: SELEC 1\n").size());

        // A script runs all or nothing and ends with "Command executed".
        m_status.clear();
        errors = openCommand(
            {QStringLiteral("INSERT INTO ed_t VALUES (3, 'c');\nUPDATE ed_t SET name = 'y' WHERE id > 1")});
        EXPECT_EQ(errors.size(), 1);
        EXPECT_TRUE(m_status.contains(QStringLiteral("3 records affected")))
            << m_status.join(u'|').toStdString();
        errors = openCommand(
            {QStringLiteral("INSERT INTO ed_t VALUES (4, 'd');\nINSERT INTO ed_t VALUES (1, 'dup')")});
        ASSERT_EQ(errors.size(), 2);
        EXPECT_TRUE(errors[1].startsWith(QStringLiteral("Statement 2: INSERT INTO ed_t VALUES (1, 'dup')\n")))
            << errors[1].toStdString();
        EXPECT_TRUE(errors[1].endsWith(QStringLiteral("Nothing of the script was kept.")))
            << errors[1].toStdString();
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ed_t")), QStringLiteral("3"));

        // A change of structure in the middle: MariaDB commits around it by itself and says what stayed;
        // the others keep nothing.
        errors =
            openCommand({QStringLiteral("INSERT INTO ed_t VALUES (5, 'e');\nCREATE TABLE ed_u (a INTEGER);\n"
                                        "INSERT INTO ed_t VALUES (1, 'dup')")});
        ASSERT_EQ(errors.size(), 2);
        EXPECT_TRUE(errors[1].startsWith(QStringLiteral("Statement 3: "))) << errors[1].toStdString();
        const QString rows = scalar(QStringLiteral("SELECT COUNT(*) FROM ed_t"));
        if (mariadb) {
            EXPECT_TRUE(errors[1].endsWith(QStringLiteral("statements 1 to 2 by itself: they stayed.")))
                << errors[1].toStdString();
            EXPECT_EQ(rows, QStringLiteral("4"));
        } else {
            EXPECT_TRUE(errors[1].endsWith(QStringLiteral("Nothing of the script was kept.")))
                << errors[1].toStdString();
            EXPECT_EQ(rows, QStringLiteral("3"));
            EXPECT_NE(errorOf([&] { m_cnn->Execute(QStringLiteral("SELECT * FROM ed_u")); }), 0);
        }
        m_cnn->Execute(QStringLiteral("DROP TABLE IF EXISTS ed_u"));
    }
};

TEST_F(OpenCommandTest, Sqlite)
{
    writeBytes(m_dir->filePath(QStringLiteral("a.db")), QByteArray());
    cases(QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(m_dir->filePath(QStringLiteral("a.db"))),
          false);
}

TEST_F(OpenCommandTest, PostgreSql)
{
    cases(postgresConnectionString(), false);
}

TEST_F(OpenCommandTest, MariaDbThroughOdbc)
{
    cases(mariadbConnectionString(), true);
    // A routine's BEGIN ... END body is one statement with its head.
    ScopedScriptedPresenter script;
    m_cnn->Execute(QStringLiteral("DROP PROCEDURE IF EXISTS ed_p"));
    const QStringList errors = openCommand(
        {QStringLiteral("CREATE PROCEDURE ed_p(IN n INT)\nBEGIN\n  SELECT n;\n  SELECT n + 1;\nEND")});
    EXPECT_EQ(errors, QStringList{QString()});
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA = "
                                    "DATABASE() AND ROUTINE_NAME = 'ed_p'")),
              QStringLiteral("1"));
}

class DesignTest : public EditorDb
{
protected:
    // The design window of the object, fetched from the database.
    frmSqlCommand *design(TreeNode *node, int type)
    {
        m_tree->SelectNode(node);
        auto *e = new frmSqlCommand;
        if (!e->PopDesign(type, QString())) {
            delete e;
            return nullptr;
        }
        return e;
    }
};

TEST_F(DesignTest, SqliteViewIsFetchedChangedExecutedReadBackAndSaved)
{
    const QString file = m_dir->filePath(QStringLiteral("d.db"));
    writeBytes(file, QByteArray());
    TreeNode *c = openConnection(QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(file));
    m_cnn->Execute(QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT)"));
    m_cnn->Execute(QStringLiteral("CREATE VIEW recent AS\nSELECT * FROM customers WHERE id > 2"));
    DataBases::ExpandNode(nullptr);
    TreeNode *view = objectNode(c, QStringLiteral("recent"));
    ASSERT_NE(view, nullptr);
    ScopedScriptedPresenter script;
    frmSqlCommand *e = design(view, otView);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->state(), 1);
    EXPECT_EQ(e->variant(), 1);
    EXPECT_EQ(e->text(), QStringLiteral("VIEW recent AS\r\nSELECT * FROM customers WHERE id > 2"));
    EXPECT_EQ(e->header(2), QStringLiteral("DROP VIEW \"recent\";\r\nCREATE "));
    EXPECT_EQ(e->Caption(), QStringLiteral("Design View: recent"));
    EXPECT_EQ(e->cmdOK()->text(), QStringLiteral("E&xecute Alter"));
    EXPECT_EQ(e->cmdCancel()->text(), QStringLiteral("Close"));
    EXPECT_TRUE(e->txtVariant()->isVisible());

    // Saved as its script file: the header goes back in front, a line break ends the file.
    const QString saved = m_dir->filePath(QStringLiteral("scripts/recent"));
    script->answerFile(saved);
    e->mnuDSave_Click();
    EXPECT_EQ(fileBytes(saved + QStringLiteral(".vw.sql")),
              QByteArray("CREATE VIEW recent AS\r\nSELECT * FROM customers WHERE id > 2\r\n"));
    // A script file found in the ANSI code page stays in it.
    writeBytes(saved + QStringLiteral(".vw.sql"), QByteArray("-- caf\xe9\r\n"));
    e->setText(QString::fromUtf8("-- café\r\nVIEW recent AS\r\nSELECT * FROM customers WHERE id > 2"));
    script->answerFile(saved);
    e->mnuDSave_Click();
    EXPECT_EQ(fileBytes(saved + QStringLiteral(".vw.sql")),
              QByteArray("-- caf\xe9\r\nCREATE VIEW recent AS\r\nSELECT * FROM customers WHERE id > 2\r\n"));

    // Changed and executed: dropped and made again in one script, then read back.
    e->setText(QStringLiteral("VIEW recent AS\r\nSELECT * FROM customers WHERE id > 3"));
    EXPECT_TRUE(e->Dirty());
    e->cmdOK_Click();
    EXPECT_FALSE(e->txtError()->isVisible()) << e->txtError()->toPlainText().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'recent'")),
              QStringLiteral("CREATE VIEW recent AS\r\nSELECT * FROM customers WHERE id > 3"));
    EXPECT_EQ(e->text(), QStringLiteral("VIEW recent AS\r\nSELECT * FROM customers WHERE id > 3"));
    EXPECT_FALSE(e->Dirty());

    // A refused design leaves the object as it was: the drop is undone with the failed create.
    e->setText(QStringLiteral("VIEW recent AS SELEC 1"));
    e->cmdOK_Click();
    ASSERT_TRUE(e->txtError()->isVisible());
    EXPECT_TRUE(
        e->txtError()->toPlainText().startsWith(QStringLiteral("Statement 2: CREATE VIEW recent AS SELEC 1")))
        << e->txtError()->toPlainText().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'recent'")),
              QStringLiteral("CREATE VIEW recent AS\r\nSELECT * FROM customers WHERE id > 3"));
    EXPECT_EQ(e->text(), QStringLiteral("VIEW recent AS SELEC 1")); // the text stays for correction
    e->setDirty(false);
    e->cmdCancel_Click();

    // A new object from its template: executed with the create header, found in the tree afterwards.
    m_tree->SelectNode(c);
    auto *n = new frmSqlCommand;
    ASSERT_TRUE(n->PopDesign(otView, QStringLiteral("CREATE VIEW fresh AS\r\nSELECT 1 AS one")));
    EXPECT_TRUE(n->isNewObject());
    EXPECT_EQ(n->cmdOK()->text(), QStringLiteral("E&xecute Create"));
    n->cmdOK_Click();
    EXPECT_FALSE(n->txtError()->isVisible()) << n->txtError()->toPlainText().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'fresh'")),
              QStringLiteral("1"));
    EXPECT_FALSE(n->isNewObject());
    EXPECT_EQ(n->cmdOK()->text(), QStringLiteral("E&xecute Alter"));
    EXPECT_EQ(n->objectName(), QStringLiteral("fresh"));
    EXPECT_NE(objectNode(c, QStringLiteral("fresh")), nullptr);
}

TEST_F(DesignTest, SqliteTriggerAndAnUnknownObject)
{
    const QString file = m_dir->filePath(QStringLiteral("t.db"));
    writeBytes(file, QByteArray());
    TreeNode *c = openConnection(QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(file));
    m_cnn->Execute(QStringLiteral("CREATE TABLE t (a INTEGER)"));
    m_cnn->Execute(QStringLiteral("CREATE TABLE log (a INTEGER)"));
    m_cnn->Execute(
        QStringLiteral("CREATE TRIGGER trg AFTER INSERT ON t BEGIN INSERT INTO log VALUES (NEW.a); END"));
    DataBases::ExpandNode(nullptr);
    TreeNode *trg = objectNode(c, QStringLiteral("trg"));
    ASSERT_NE(trg, nullptr);
    ScopedScriptedPresenter script;
    frmSqlCommand *e = design(trg, otTrigger);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->text(),
              QStringLiteral("TRIGGER trg AFTER INSERT ON t BEGIN INSERT INTO log VALUES (NEW.a); END"));
    e->setText(
        QStringLiteral("TRIGGER trg AFTER INSERT ON t BEGIN INSERT INTO log VALUES (NEW.a * 10); END"));
    e->cmdOK_Click();
    EXPECT_FALSE(e->txtError()->isVisible()) << e->txtError()->toPlainText().toStdString();
    m_cnn->Execute(QStringLiteral("INSERT INTO t VALUES (4)"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT a FROM log")), QStringLiteral("40"));
    e->cmdCancel_Click();

    // An object whose source is gone cannot be designed: the user is told and no window stays.
    trg = objectNode(c, QStringLiteral("trg")); // the execution loaded the tree's objects again
    ASSERT_NE(trg, nullptr);
    m_cnn->Execute(QStringLiteral("DROP TRIGGER trg"));
    EXPECT_EQ(design(trg, otTrigger), nullptr);
    EXPECT_TRUE(told(*script, QStringLiteral("The design can't be retrieved from the provider.")));
}

TEST_F(DesignTest, PostgresFunctionIsReplaced)
{
    TreeNode *c = openConnection(postgresConnectionString());
    m_cnn->Execute(QStringLiteral("DROP FUNCTION IF EXISTS ed_twice(integer)"));
    m_cnn->Execute(
        QStringLiteral("CREATE FUNCTION ed_twice(x integer) RETURNS integer LANGUAGE sql AS 'SELECT x * 2'"));
    DataBases::ExpandNode(nullptr);
    TreeNode *fn = objectNode(c, QStringLiteral("ed_twice"));
    ASSERT_NE(fn, nullptr);
    ScopedScriptedPresenter script;
    frmSqlCommand *e = design(fn, otFunction);
    ASSERT_NE(e, nullptr);
    // The engine's source begins with the alter header; all of it comes off.
    EXPECT_EQ(e->variant(), 1);
    EXPECT_TRUE(e->text().startsWith(QStringLiteral("FUNCTION "))) << e->text().toStdString();
    EXPECT_EQ(e->header(2), QStringLiteral("CREATE OR REPLACE "));
    QString t = e->text();
    t.replace(QStringLiteral("x * 2"), QStringLiteral("x * 3"));
    e->setText(t);
    e->cmdOK_Click();
    EXPECT_FALSE(e->txtError()->isVisible()) << e->txtError()->toPlainText().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT ed_twice(2)")), QStringLiteral("6"));
    EXPECT_TRUE(e->text().contains(QStringLiteral("x * 3")));
    e->cmdCancel_Click();
}

// Each object kind an engine has: fetched into the design window, saved as its script file, changed,
// executed with the engine's alter header and read back as the database now holds it.
struct DesignCase
{
    const char *what;
    QStringList setup; // run one by one before the tree is read
    const char *object;
    int type;
    const char *alterHeader;
    const char *before; // a piece of the fetched text that the change replaces
    const char *after;
    QStringList probe; // run after the change, then `check` gives `expected`
    const char *check;
    const char *expected;
};

class DesignRoundTripTest : public DesignTest
{
protected:
    void roundTrip(TreeNode *connection, const DesignCase &c)
    {
        SCOPED_TRACE(c.what);
        for (const QString &s : c.setup)
            m_cnn->run(s, {});
        DataBases::ExpandNode(nullptr);
        TreeNode *node = objectNode(connection, QString::fromLatin1(c.object));
        ASSERT_NE(node, nullptr);
        ScopedScriptedPresenter script;
        frmSqlCommand *e = design(node, c.type);
        ASSERT_NE(e, nullptr);
        const QString fetched = e->text();
        EXPECT_EQ(e->variant(), 1) << fetched.toStdString();
        EXPECT_EQ(e->header(2), QString::fromLatin1(c.alterHeader));
        ASSERT_TRUE(fetched.contains(QString::fromLatin1(c.before))) << fetched.toStdString();

        // Saved: the create header in front, one line break at the end.
        const QString base = m_dir->filePath(QStringLiteral("scripts/") + QString::fromLatin1(c.object));
        script->answerFile(base);
        e->mnuDSave_Click();
        const QStringList files = QDir(m_dir->filePath(QStringLiteral("scripts")))
                                      .entryList({QString::fromLatin1(c.object) + QStringLiteral(".*")});
        ASSERT_EQ(files.size(), 1) << files.join(u' ').toStdString();
        const QString end = fetched.endsWith(QStringLiteral("\r\n")) ? QString() : QStringLiteral("\r\n");
        EXPECT_EQ(fileBytes(m_dir->filePath(QStringLiteral("scripts/") + files.first())),
                  (QStringLiteral("CREATE ") + fetched + end).toUtf8());

        QString changed = fetched;
        changed.replace(QString::fromLatin1(c.before), QString::fromLatin1(c.after));
        e->setText(changed);
        e->cmdOK_Click();
        ASSERT_FALSE(e->txtError()->isVisible()) << e->txtError()->toPlainText().toStdString();
        for (const QString &s : c.probe)
            m_cnn->run(s, {});
        EXPECT_EQ(scalar(QString::fromLatin1(c.check)), QString::fromLatin1(c.expected));
        // Read back: the window holds what the database now has, and nothing is left to save.
        EXPECT_TRUE(e->text().contains(QString::fromLatin1(c.after))) << e->text().toStdString();
        EXPECT_FALSE(e->Dirty());
        EXPECT_EQ(e->variant(), 1);
        e->cmdCancel_Click();
    }
};

TEST_F(DesignRoundTripTest, PostgresViewProcedureTriggerSequence)
{
    TreeNode *c = openConnection(postgresConnectionString());
    for (const char *drop : {"DROP VIEW IF EXISTS ed_v", "DROP TABLE IF EXISTS ed_vt",
                             "DROP TABLE IF EXISTS ed_log", "DROP PROCEDURE IF EXISTS ed_pp(integer)",
                             "DROP TABLE IF EXISTS ed_tt", "DROP FUNCTION IF EXISTS ed_tf2()",
                             "DROP FUNCTION IF EXISTS ed_tf3()", "DROP SEQUENCE IF EXISTS ed_seq"})
        m_cnn->run(QString::fromLatin1(drop), {});
    const DesignCase cases[] = {
        {"view",
         {"CREATE TABLE ed_vt (id integer)", "INSERT INTO ed_vt VALUES (1), (2), (3)",
          "CREATE VIEW ed_v AS SELECT id FROM ed_vt WHERE id > 1"},
         "ed_v",
         otView,
         "CREATE OR REPLACE ",
         "> 1",
         "> 2",
         {},
         "SELECT COUNT(*) FROM ed_v",
         "1"},
        {"procedure",
         {"CREATE TABLE ed_log (a integer)",
          "CREATE PROCEDURE ed_pp(n integer) LANGUAGE sql AS $$ INSERT INTO ed_log VALUES (n * 2) $$"},
         "ed_pp",
         otProcedure,
         "CREATE OR REPLACE ",
         "n * 2",
         "n * 5",
         {"CALL ed_pp(1)"},
         "SELECT MAX(a) FROM ed_log",
         "5"},
        {"trigger",
         {"CREATE TABLE ed_tt (a integer)",
          "CREATE FUNCTION ed_tf2() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN NEW.a := NEW.a * 2; RETURN "
          "NEW; "
          "END $$",
          "CREATE FUNCTION ed_tf3() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN NEW.a := NEW.a * 3; RETURN "
          "NEW; "
          "END $$",
          "CREATE TRIGGER ed_trg BEFORE INSERT ON ed_tt FOR EACH ROW EXECUTE FUNCTION ed_tf2()"},
         "ed_trg",
         otTrigger,
         "CREATE OR REPLACE ",
         "ed_tf2()",
         "ed_tf3()",
         {"INSERT INTO ed_tt VALUES (1)"},
         "SELECT MAX(a) FROM ed_tt",
         "3"},
        {"sequence",
         {"CREATE SEQUENCE ed_seq INCREMENT BY 1 START WITH 1"},
         "ed_seq",
         otSequence,
         "ALTER ",
         "INCREMENT BY 1 ",
         "INCREMENT BY 7 ",
         {},
         "SELECT increment FROM information_schema.sequences WHERE sequence_name = 'ed_seq'",
         "7"},
    };
    for (const DesignCase &d : cases)
        roundTrip(c, d);
}

TEST_F(DesignRoundTripTest, MariaDbViewProcedureFunctionTrigger)
{
    TreeNode *c = openConnection(mariadbConnectionString());
    for (const char *drop :
         {"DROP VIEW IF EXISTS ed_mv", "DROP TABLE IF EXISTS ed_mvt", "DROP TABLE IF EXISTS ed_mlog",
          "DROP PROCEDURE IF EXISTS ed_mp", "DROP FUNCTION IF EXISTS ed_mf", "DROP TABLE IF EXISTS ed_mtt"})
        m_cnn->run(QString::fromLatin1(drop), {});
    const DesignCase cases[] = {
        {"view",
         {"CREATE TABLE ed_mvt (id INT)", "INSERT INTO ed_mvt VALUES (1), (2), (3)",
          "CREATE VIEW ed_mv AS SELECT id FROM ed_mvt WHERE id > 1"},
         "ed_mv",
         otView,
         "CREATE OR REPLACE ",
         "> 1",
         "> 2",
         {},
         "SELECT COUNT(*) FROM ed_mv",
         "1"},
        // The body's inner ";" stays inside the one statement it belongs to.
        {"procedure",
         {"CREATE TABLE ed_mlog (a INT)", "CREATE PROCEDURE ed_mp(IN n INT) BEGIN INSERT INTO ed_mlog VALUES "
                                          "(n * 2); INSERT INTO ed_mlog VALUES "
                                          "(0); END"},
         "ed_mp",
         otProcedure,
         "CREATE OR REPLACE ",
         "n * 2",
         "n * 5",
         {"CALL ed_mp(1)"},
         "SELECT MAX(a) FROM ed_mlog",
         "5"},
        {"function",
         {"CREATE FUNCTION ed_mf(x INT) RETURNS INT DETERMINISTIC RETURN x * 2"},
         "ed_mf",
         otFunction,
         "CREATE OR REPLACE ",
         "x * 2",
         "x * 3",
         {},
         "SELECT ed_mf(2)",
         "6"},
        {"trigger",
         {"CREATE TABLE ed_mtt (a INT)",
          "CREATE TRIGGER ed_mtrg BEFORE INSERT ON ed_mtt FOR EACH ROW SET NEW.a = NEW.a * 2"},
         "ed_mtrg",
         otTrigger,
         "CREATE OR REPLACE ",
         "NEW.a * 2",
         "NEW.a * 3",
         {"INSERT INTO ed_mtt VALUES (1)"},
         "SELECT MAX(a) FROM ed_mtt",
         "3"},
    };
    for (const DesignCase &d : cases)
        roundTrip(c, d);
}

// Each engine's routine gets the value typed into the input panel.
class ParameterTest : public EditorDb
{
protected:
    // Opens the routine's node through OpenTbl, answering the input panel with `value` in its one field
    // row; returns the labels of the field rows it showed.
    QStringList openWith(TreeNode *routine, const QString &value)
    {
        QStringList rows;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            for (Form *f : Forms())
                if (auto *e = qobject_cast<frmSqlCommand *>(f);
                    e && e->state() == 2 && e->Visible() && !e->isUnloading()) {
                    InputPanel *p = e->panel();
                    for (int i = 0; i < p->fieldRowCount(); ++i)
                        rows << p->fieldRow(i).label->text();
                    if (p->fieldRowCount() > 0)
                        p->fieldRow(0).edit->setText(value);
                    e->cmdOK_Click();
                }
        });
        answer.start(5);
        CTable table(routine);
        m_tree->OpenTbl(&table, false, nullptr, {});
        answer.stop();
        return rows;
    }
};

TEST_F(ParameterTest, MariaDbProcedureRunsWithTheValueTyped)
{
    TreeNode *c = openConnection(mariadbConnectionString());
    m_cnn->Execute(QStringLiteral("DROP PROCEDURE IF EXISTS ed_keep"));
    m_cnn->Execute(QStringLiteral("DROP TABLE IF EXISTS ed_kept"));
    m_cnn->Execute(QStringLiteral("CREATE TABLE ed_kept (n INT)"));
    m_cnn->run(
        QStringLiteral("CREATE PROCEDURE ed_keep(IN n INT) BEGIN INSERT INTO ed_kept VALUES (n * 2); END"),
        {});
    DataBases::ExpandNode(nullptr);
    TreeNode *proc = objectNode(c, QStringLiteral("ed_keep"));
    ASSERT_NE(proc, nullptr);
    ScopedScriptedPresenter script;
    EXPECT_EQ(openWith(proc, QStringLiteral("21")), QStringList{QStringLiteral("n")});
    // Returning no rows it says so rather than leaving a window or an error.
    EXPECT_EQ(scalar(QStringLiteral("SELECT n FROM ed_kept")), QStringLiteral("42"));
    EXPECT_TRUE(told(*script, QStringLiteral("Command executed")));
    EXPECT_FALSE(told(*script, QStringLiteral("Could not open")));
    EXPECT_TRUE(frmTab::windows().empty());
}

TEST_F(ParameterTest, MariaDbProcedureThatSelectsOpensItsRows)
{
    // The engine tells a CALL's columns only once it has run: the rows must still reach a table window.
    TreeNode *c = openConnection(mariadbConnectionString());
    m_cnn->Execute(QStringLiteral(
        "DROP PROCEDURE IF EXISTS ed_rows; DROP PROCEDURE IF EXISTS ed_rows_all;\n"
        "DROP PROCEDURE IF EXISTS ed_rows_none; DROP TABLE IF EXISTS ed_rowsrc;\n"
        "CREATE TABLE ed_rowsrc (n INT, t VARCHAR(10));\n"
        "INSERT INTO ed_rowsrc VALUES (1, 'a;b'), (2, 'c'), (3, 'd');\n"
        "CREATE PROCEDURE ed_rows(IN k INT) BEGIN SELECT n * k AS m, t FROM ed_rowsrc WHERE n <= k ORDER BY "
        "n; END;\n"
        "CREATE PROCEDURE ed_rows_all() BEGIN SELECT n, t FROM ed_rowsrc ORDER BY n; END;\n"
        "CREATE PROCEDURE ed_rows_none(IN k INT) BEGIN SELECT n FROM ed_rowsrc WHERE n > k; END"));
    DataBases::ExpandNode(nullptr);
    const struct
    {
        const char *name;
        const char *value;
        QStringList rows; // each row's values joined by "|"
    } cases[] = {
        {"ed_rows", "2", {"2|a;b", "4|c"}},
        {"ed_rows_all", "", {"1|a;b", "2|c", "3|d"}},
        {"ed_rows_none", "9", {}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        TreeNode *proc = objectNode(c, QString::fromUtf8(k.name));
        ASSERT_NE(proc, nullptr);
        ScopedScriptedPresenter script;
        openWith(proc, QString::fromUtf8(k.value));
        EXPECT_FALSE(told(*script, QStringLiteral("Command executed")));
        CTable table(proc);
        ASSERT_NE(table.Form(), nullptr);
        auto rs = table.Form()->tbv1()->Recordset();
        ASSERT_TRUE(rs && (rs->State() & ado::adStateOpen));
        QStringList got;
        if (!rs->BOF() || !rs->EOF_())
            rs->MoveFirst();
        for (; !rs->EOF_(); rs->MoveNext())
            got << CStr(rs->Fields().Item(0)->Value()) + u'|' + CStr(rs->Fields().Item(1)->Value());
        EXPECT_EQ(got, k.rows);
        frmTab::unloadAll();
    }
}

TEST_F(ParameterTest, PostgresFunctionOpensItsRowsWithTheValueTyped)
{
    TreeNode *c = openConnection(postgresConnectionString());
    m_cnn->Execute(QStringLiteral("DROP FUNCTION IF EXISTS ed_thrice(integer)"));
    m_cnn->Execute(QStringLiteral(
        "CREATE FUNCTION ed_thrice(x integer) RETURNS integer LANGUAGE sql AS 'SELECT x * 3'"));
    DataBases::ExpandNode(nullptr);
    TreeNode *fn = objectNode(c, QStringLiteral("ed_thrice"));
    ASSERT_NE(fn, nullptr);
    ScopedScriptedPresenter script;
    EXPECT_EQ(openWith(fn, QStringLiteral("14")), QStringList{QStringLiteral("x")});
    CTable table(fn);
    ASSERT_NE(table.Form(), nullptr);
    auto rs = table.Form()->tbv1()->Recordset();
    ASSERT_TRUE(rs && (rs->State() & ado::adStateOpen));
    EXPECT_EQ(CStr(rs->Fields().Item(0)->Value()), QStringLiteral("42"));
}

} // namespace
