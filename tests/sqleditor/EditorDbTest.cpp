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
#include "MenuItem.h"
#include "OpenCommand.h"
#include "Presenter.h"
#include "Recordset.h"
#include "TableWindows.h"
#include "TestEngines.h"
#include "TreeView.h"
#include "frmSqlCommand.h"
#include "frmStruct.h"
#include "frmTab.h"
#include "tbv.h"
#include "txt.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <deque>
#include <functional>

using namespace Global;

namespace {

const char *const kNames[] = {"?", "Auto", "Alter", "Create"};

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

        // A change says it ran and how many records it changed, in the box a person reads and in the
        // status bar.
        m_status.clear();
        errors = openCommand({QStringLiteral("UPDATE ed_t SET name = 'x'")});
        EXPECT_TRUE(told(*script, QStringLiteral("Command executed\n2 records affected")));
        EXPECT_TRUE(m_status.contains(QStringLiteral("2 records affected")))
            << m_status.join(u'|').toStdString();
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ed_t WHERE name = 'x'")), QStringLiteral("2"));

        // A refused statement comes back with its number, first line and the engine's message.
        errors = openCommand({QStringLiteral("SELEC 1\nFROM nowhere")});
        ASSERT_EQ(errors.size(), 2);
        EXPECT_TRUE(errors[1].startsWith(QStringLiteral("Statement 1: SELEC 1\n")))
            << errors[1].toStdString();
        EXPECT_GT(errors[1].size(), QStringLiteral("Statement 1: SELEC 1\n").size());

        // A text of blanks and comments only runs nothing and comes back saying so.
        errors = openCommand({QStringLiteral("  -- nothing\n/* at all */\n")});
        ASSERT_EQ(errors.size(), 2);
        EXPECT_EQ(errors[1], QStringLiteral("The text holds no statement."));

        // A script runs all or nothing and ends with "Command executed".
        m_status.clear();
        errors = openCommand(
            {QStringLiteral("INSERT INTO ed_t VALUES (3, 'c');\nUPDATE ed_t SET name = 'y' WHERE id > 1")});
        EXPECT_EQ(errors.size(), 1);
        EXPECT_TRUE(told(*script, QStringLiteral("Command executed\n3 records affected")));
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

    // A call opens the rows of the procedure's first SELECT; a call without rows says it ran.
    m_cnn->Execute(QStringLiteral("DROP PROCEDURE IF EXISTS ed_none"));
    m_cnn->Execute(QStringLiteral("CREATE PROCEDURE ed_none() BEGIN DO 1; END"));
    ScopedScriptedPresenter calls;
    EXPECT_EQ(openCommand({QStringLiteral("CALL ed_p(4)")}), QStringList{QString()});
    ASSERT_EQ(frmTab::windows().size(), 1u);
    auto rs = frmTab::windows().front()->tbv1()->Recordset();
    ASSERT_TRUE(rs && (rs->State() & ado::adStateOpen));
    EXPECT_EQ(CStr(rs->Fields().Item(0)->Value()), QStringLiteral("4"));
    frmTab::unloadAll();
    m_tree->SelectNode(m_tv.node(connectionKey(1)));
    EXPECT_FALSE(told(*calls, QStringLiteral("Command executed")));
    EXPECT_EQ(openCommand({QStringLiteral("CALL ed_none()")}), QStringList{QString()});
    EXPECT_TRUE(told(*calls, QStringLiteral("Command executed")));
    EXPECT_TRUE(frmTab::windows().empty());
}

// A backslash in a MariaDB literal escapes the next character unless the session's sql_mode holds
// NO_BACKSLASH_ESCAPES; a script is cut into statements, and each checked, as the session reads it.
TEST_F(OpenCommandTest, MariaDbReadsBackslashesAsTheSessionDoes)
{
    const QString plain = mariadbConnectionString();
    QString noEscapes = plain;
    noEscapes.insert(noEscapes.size() - 1,
                     QStringLiteral(";INITSTMT={SET SESSION sql_mode='NO_BACKSLASH_ESCAPES'}"));
    const struct Case
    {
        const char *mode;
        QString connectionString;
        const char *script; // into ed_bs, rows 1 and 2
        const char *single; // one statement, row 3
    } cases[] = {
        {"backslash escapes", plain, R"(INSERT INTO ed_bs VALUES (1, 'C:\\');
INSERT INTO ed_bs VALUES (2, 'it\'s; here'))",
         R"(INSERT INTO ed_bs VALUES (3, 'D:\\'))"},
        {"NO_BACKSLASH_ESCAPES", noEscapes, R"(INSERT INTO ed_bs VALUES (1, 'C:\');
INSERT INTO ed_bs VALUES (2, 'it''s; here'))",
         R"(INSERT INTO ed_bs VALUES (3, 'D:\'))"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        openConnection(c.connectionString);
        m_cnn->Execute(QStringLiteral("DROP TABLE IF EXISTS ed_bs"));
        m_cnn->Execute(QStringLiteral("CREATE TABLE ed_bs (id INTEGER PRIMARY KEY, name VARCHAR(20))"));
        ScopedScriptedPresenter script;
        EXPECT_EQ(openCommand({QString::fromUtf8(c.script)}), QStringList{QString()});
        EXPECT_EQ(errorOf([&] { m_cnn->Execute(QString::fromUtf8(c.single)); }), 0);
        EXPECT_EQ(scalar(QStringLiteral("SELECT GROUP_CONCAT(name ORDER BY id SEPARATOR '|') FROM ed_bs")),
                  QStringLiteral("C:\\|it's; here|D:\\"));
        m_cnn->Execute(QStringLiteral("DROP TABLE ed_bs"));
    }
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
    // A new SQLite file (its path fills the connection string's %1) with the table t and the view v on it;
    // the view's node.
    TreeNode *openViewOfT(const QString &connectionString)
    {
        const QString file = m_dir->filePath(QStringLiteral("o.db"));
        writeBytes(file, QByteArray());
        TreeNode *c = openConnection(connectionString.arg(file));
        m_cnn->Execute(QStringLiteral("CREATE TABLE t (a INTEGER)"));
        m_cnn->Execute(QStringLiteral("CREATE VIEW v AS SELECT a FROM t"));
        DataBases::ExpandNode(nullptr);
        return objectNode(c, QStringLiteral("v"));
    }
    // A SQLite file with the table customers and the view recent on it, its connection open in the tree.
    TreeNode *openRecentView()
    {
        const QString file = m_dir->filePath(QStringLiteral("d.db"));
        writeBytes(file, QByteArray());
        TreeNode *c = openConnection(QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(file));
        m_cnn->Execute(QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT)"));
        m_cnn->Execute(QStringLiteral("CREATE VIEW recent AS\nSELECT * FROM customers WHERE id > 2"));
        DataBases::ExpandNode(nullptr);
        return c;
    }
};

// Open Structure shows the view the editor designs; once that view has left the tree it says so and shows
// no other object, whatever the tree has selected now.
TEST_F(DesignTest, OpenStructureShowsTheDesignedViewOrNothing)
{
    TreeNode *c = openRecentView();
    TreeNode *view = objectNode(c, QStringLiteral("recent"));
    ASSERT_NE(view, nullptr);
    const QString viewKey = view->Key();
    ScopedScriptedPresenter script;
    frmSqlCommand *e = design(view, otView);
    ASSERT_NE(e, nullptr);
    const auto structures = [] {
        QStringList captions;
        for (Form *f : Forms())
            if (qobject_cast<frmStruct *>(f) && !f->isUnloading())
                captions << f->Caption();
        return captions;
    };
    e->mnuDOpenStructure_Click();
    EXPECT_EQ(structures(), QStringList{QStringLiteral("Design: recent")});
    for (Form *f : Forms())
        if (qobject_cast<frmStruct *>(f))
            delete f;

    TreeNode *table = objectNode(c, QStringLiteral("customers"));
    ASSERT_NE(table, nullptr);
    m_tv.Remove(viewKey);
    m_tree->SelectNode(table);
    script->answer(vbOK);
    e->mnuDOpenStructure_Click();
    EXPECT_TRUE(told(*script, QStringLiteral("no longer in the connections window")));
    EXPECT_TRUE(structures().isEmpty()) << qPrintable(structures().join(u'|'));
}

TEST_F(DesignTest, SqliteViewIsFetchedChangedExecutedReadBackAndSaved)
{
    TreeNode *c = openRecentView();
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

// A SQLite file opened as the program opens a database file (the Jet provider, its format "SQLite") speaks
// SQLite's dialect: its view's design is the view's own statement, and it runs with SQLite's alter words.
TEST_F(DesignTest, ASqliteFileOpenedAsAFileDatabaseDesignsItsViewsAsSqlite)
{
    TreeNode *view = openViewOfT(
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"%1\";Extended Properties=SQLite"));
    ASSERT_NE(view, nullptr);
    ScopedScriptedPresenter script;
    frmSqlCommand *e = design(view, otView);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->text(), QStringLiteral("VIEW v AS SELECT a FROM t"));
    EXPECT_EQ(e->header(2), QStringLiteral("DROP VIEW \"v\";\r\nCREATE "));
    e->setText(QStringLiteral("VIEW v AS SELECT a + 1 AS b FROM t"));
    e->cmdOK_Click();
    EXPECT_FALSE(e->txtError()->isVisible()) << e->txtError()->toPlainText().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'v'")),
              QStringLiteral("CREATE VIEW v AS SELECT a + 1 AS b FROM t"));
    e->setDirty(false);
    e->cmdCancel_Click();
}

TEST_F(DesignTest, AnAutoScriptOpensBackUnchangedInADesignAndWholeInCommandEntry)
{
    TreeNode *view = openViewOfT(QStringLiteral("Provider=SQLite;Data Source=\"%1\""));
    ASSERT_NE(view, nullptr);
    ScopedScriptedPresenter script;
    frmSqlCommand *e = design(view, otView);
    ASSERT_NE(e, nullptr);
    // Saved in Auto with a leading comment block: the header goes after it, where execution puts it.
    const QString text = QStringLiteral("/* keep\r\n   CREATE */\r\n-- note\r\nVIEW v AS SELECT a FROM t");
    e->setText(text);
    const QString saved = m_dir->filePath(QStringLiteral("scripts/v.vw.sql"));
    script->answerFile(saved);
    e->mnuDSave_Click();
    EXPECT_EQ(fileBytes(saved),
              QByteArray("/* keep\r\n   CREATE */\r\n-- note\r\nCREATE VIEW v AS SELECT a FROM t\r\n"));

    // Opened in the design window, twice: the header comes off again each time and Auto is chosen.
    for (int i = 0; i < 2; ++i) {
        e->setText(QStringLiteral("VIEW v AS SELECT 1"));
        e->setDirty(false);
        script->answerFile(saved);
        e->mnuDOpen_Click();
        EXPECT_EQ(e->text(), text + QStringLiteral("\r\n")) << i;
        EXPECT_EQ(e->variant(), 1) << i;
        EXPECT_FALSE(e->Dirty()) << i;
        EXPECT_EQ(e->Caption(), QStringLiteral("Command ") + saved) << i;
    }
    // A file without the header opens as it stands, its variant unknown.
    const QString other = m_dir->filePath(QStringLiteral("scripts/other.sql"));
    writeBytes(other, QByteArray("SELECT 1\r\n"));
    script->answerFile(other);
    e->mnuDOpen_Click();
    EXPECT_EQ(e->text(), QStringLiteral("SELECT 1\r\n"));
    EXPECT_EQ(e->variant(), 0);
    // A comment among the header words is the user's: only the words come off, and go back before it
    // when the variant shows them.
    writeBytes(other, QByteArray("CREATE /* why */ VIEW v AS SELECT a FROM t\r\n"));
    script->answerFile(other);
    e->mnuDOpen_Click();
    EXPECT_EQ(e->text(), QStringLiteral("/* why */ VIEW v AS SELECT a FROM t\r\n"));
    EXPECT_EQ(e->variant(), 1);
    e->mnuDVX_Click(3);
    EXPECT_EQ(e->text(), QStringLiteral("/* why */ CREATE VIEW v AS SELECT a FROM t\r\n"));
    e->mnuDVX_Click(1);
    EXPECT_EQ(e->text(), QStringLiteral("/* why */ VIEW v AS SELECT a FROM t\r\n"));
    e->setDirty(false);
    e->cmdCancel_Click();

    // In command entry the header is part of the text.
    frmSqlCommand *entry = frmSqlCommand::defaultInstance();
    QString opened;
    int variant = -1;
    QTimer::singleShot(0, entry, [&] {
        script->answerFile(saved);
        entry->mnuDOpen_Click();
        opened = entry->text();
        variant = entry->variant();
        entry->cmdCancel_Click();
    });
    entry->Pop(QString(), QStringLiteral("Open Command"), QString(), QString(), QString(), QString(), -1);
    EXPECT_EQ(opened,
              QStringLiteral("/* keep\r\n   CREATE */\r\n-- note\r\nCREATE VIEW v AS SELECT a FROM t\r\n"));
    EXPECT_EQ(variant, 0);
}

TEST_F(DesignTest, SaveScriptWritesTheDatabasesDesignAndLeavesTheFileWhenThereIsNone)
{
    const QString file = m_dir->filePath(QStringLiteral("s.db"));
    writeBytes(file, QByteArray());
    TreeNode *c = openConnection(QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(file));
    m_cnn->Execute(QStringLiteral("CREATE TABLE t (a INTEGER)"));
    m_cnn->Execute(QStringLiteral("CREATE VIEW sv AS SELECT a FROM t"));
    DataBases::ExpandNode(nullptr);
    TreeNode *view = objectNode(c, QStringLiteral("sv"));
    ASSERT_NE(view, nullptr);
    ScopedScriptedPresenter script;
    // A connection without a connection file has no script folder: the name is asked for.
    const QString base = m_dir->filePath(QStringLiteral("scripts/sv"));
    const QString saved = base + QStringLiteral(".vw.sql");
    script->answerFile(base);
    {
        CTable table(view);
        (new frmSqlCommand)->SaveScript(table);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(fileBytes(saved), QByteArray("CREATE VIEW sv AS SELECT a FROM t\r\n"));
    EXPECT_EQ(script->pending(), 0u);
    for (Form *f : Forms())
        EXPECT_FALSE(qobject_cast<frmSqlCommand *>(f) && f->Visible()); // shown only during the call

    // The object is gone from the database: nothing is written over its script file.
    m_cnn->Execute(QStringLiteral("DROP VIEW sv"));
    writeBytes(saved, QByteArray("CREATE VIEW sv AS SELECT 1\r\n"));
    {
        CTable table(view);
        (new frmSqlCommand)->SaveScript(table);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(fileBytes(saved), QByteArray("CREATE VIEW sv AS SELECT 1\r\n"));
    EXPECT_TRUE(told(*script, QStringLiteral("The design can't be retrieved from the provider.")));
}

TEST_F(DesignTest, AccessSavedQueryShowsItsSqlSavesAndCannotBeExecuted)
{
    const QString copy = m_dir->filePath(QStringLiteral("nwind.mdb"));
    if (!QFile::copy(QStringLiteral(SONDREL_TESTDATA_DIR "/nwind.mdb"), copy))
        GTEST_SKIP() << "the Access sample file is not there";
    TreeNode *c = openConnection(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1").arg(copy));
    DataBases::ExpandNode(nullptr);
    // The first saved query the tree lists.
    TreeNode *query = nullptr;
    for (int i = 0; i < c->Children() && !query; ++i) {
        TreeNode *folder = c->child(i);
        if (folder->Text() == QLatin1String("Tables"))
            continue;
        folder->setExpanded(true);
        QCoreApplication::processEvents();
        for (int k = 0; k < folder->Children() && !query; ++k) {
            TreeNode *n = folder->child(k);
            const int type = CTable(n).ObjectType();
            if (type == otView || type == otProcedure)
                query = n;
        }
    }
    ASSERT_NE(query, nullptr);
    const int type = CTable(query).ObjectType();
    ScopedScriptedPresenter script;
    frmSqlCommand *e = design(query, type);
    ASSERT_NE(e, nullptr);
    // The Jet form: the procedure header with the query's SQL below it.
    EXPECT_TRUE(e->text().startsWith(QStringLiteral("PROCEDURE "))) << e->text().toStdString();
    EXPECT_TRUE(e->text().contains(QStringLiteral("SELECT"), Qt::CaseInsensitive)) << e->text().toStdString();

    const QString base = m_dir->filePath(QStringLiteral("scripts/query"));
    script->answerFile(base);
    e->mnuDSave_Click();
    const QStringList files =
        QDir(m_dir->filePath(QStringLiteral("scripts"))).entryList({QStringLiteral("query.*")}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const QString end = e->text().endsWith(QStringLiteral("\r\n")) ? QString() : QStringLiteral("\r\n");
    EXPECT_EQ(fileBytes(m_dir->filePath(QStringLiteral("scripts/") + files.first())),
              (QStringLiteral("CREATE ") + e->text() + end).toUtf8());

    // The file is read-only: Execute says so and the text stays for the user.
    const QString before = e->text();
    e->cmdOK_Click();
    ASSERT_TRUE(e->txtError()->isVisible());
    EXPECT_TRUE(e->txtError()->toPlainText().contains(QStringLiteral("read-only")))
        << e->txtError()->toPlainText().toStdString();
    EXPECT_EQ(e->text(), before);
    e->setDirty(false);
    e->cmdCancel_Click();
}

TEST_F(DesignTest, AFailedExecutionShowsTheErrorAndStillRefreshesTheTree)
{
    const QString file = m_dir->filePath(QStringLiteral("f.db"));
    writeBytes(file, QByteArray());
    TreeNode *c = openConnection(QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(file));
    m_cnn->Execute(QStringLiteral("CREATE TABLE t (a INTEGER)"));
    DataBases::ExpandNode(nullptr);
    ASSERT_NE(objectNode(c, QStringLiteral("t")), nullptr);
    // Made behind the tree's back: the tree does not know it yet.
    m_cnn->Execute(QStringLiteral("CREATE VIEW behind AS SELECT a FROM t"));
    ASSERT_EQ(objectNode(c, QStringLiteral("behind")), nullptr);

    ScopedScriptedPresenter script;
    m_tree->SelectNode(c);
    auto *e = new frmSqlCommand;
    ASSERT_TRUE(e->PopDesign(otView, QStringLiteral("CREATE VIEW fresh AS\r\nSELEC 1")));
    EXPECT_EQ(e->cmdOK()->text(), QStringLiteral("E&xecute Create"));
    e->cmdOK_Click();
    ASSERT_TRUE(e->txtError()->isVisible());
    EXPECT_TRUE(e->txtError()->toPlainText().startsWith(QStringLiteral("Statement 1: CREATE VIEW fresh AS")))
        << e->txtError()->toPlainText().toStdString();
    EXPECT_EQ(e->text(), QStringLiteral("VIEW fresh AS\r\nSELEC 1")); // left for correction
    // No object yet: the design still creates it; the tree is read again anyway.
    EXPECT_TRUE(e->isNewObject());
    EXPECT_EQ(e->cmdOK()->text(), QStringLiteral("E&xecute Create"));
    EXPECT_NE(objectNode(c, QStringLiteral("behind")), nullptr);
    EXPECT_EQ(objectNode(c, QStringLiteral("fresh")), nullptr);
    e->setDirty(false);
    e->cmdCancel_Click();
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

TEST_F(DesignTest, VariantsSwapTheHeaderWordsAndNamesAreCompletedWithTheSchema)
{
    TreeNode *c = openConnection(postgresConnectionString());
    m_cnn->Execute(QStringLiteral("DROP SCHEMA IF EXISTS ed_s CASCADE"));
    m_cnn->Execute(QStringLiteral("DROP VIEW IF EXISTS ed_vv"));
    m_cnn->Execute(QStringLiteral("CREATE VIEW ed_vv AS SELECT 1 AS one"));
    m_cnn->Execute(QStringLiteral("CREATE SCHEMA ed_s"));
    m_cnn->Execute(QStringLiteral("CREATE VIEW ed_s.ed_sv AS SELECT 2 AS two"));
    DataBases::ExpandNode(nullptr);
    TreeNode *view = objectNode(c, QStringLiteral("ed_vv"));
    ASSERT_NE(view, nullptr);
    ScopedScriptedPresenter script;
    frmSqlCommand *e = design(view, otView);
    ASSERT_NE(e, nullptr);
    const QString fetched = e->text();
    ASSERT_TRUE(fetched.startsWith(QStringLiteral("VIEW "))) << fetched.toStdString();
    const QString rest = fetched.mid(5);
    e->setText(QStringLiteral("/* c */\r\n") + fetched);
    struct Step
    {
        int variant;
        const char *text; // the header words, after the leading comment
        int becomes;
        const char *execute;
        bool told;
    } steps[] = {
        {2, "CREATE OR REPLACE VIEW ", 2, "E&xecute", false},
        {3, "CREATE VIEW ", 3, "E&xecute", false},
        {1, "VIEW ", 1, "E&xecute Alter", false},
        {3, "CREATE VIEW ", 3, "E&xecute", false},
        {2, "CREATE OR REPLACE VIEW ", 2, "E&xecute", false},
    };
    for (const Step &st : steps) {
        e->mnuDVX_Click(st.variant);
        EXPECT_EQ(e->variant(), st.becomes) << st.text;
        EXPECT_EQ(e->text(), QStringLiteral("/* c */\r\n") + QString::fromLatin1(st.text) + rest) << st.text;
        EXPECT_EQ(e->cmdOK()->text(), QString::fromLatin1(st.execute)) << st.text;
        EXPECT_EQ(e->menu(QStringLiteral("mnuDVariant"))->Caption(),
                  QStringLiteral("Variant: ") + QString::fromLatin1(kNames[st.becomes]))
            << st.text;
        EXPECT_EQ(e->txtVariant()->isVisible(), st.becomes == 1) << st.text;
    }
    EXPECT_TRUE(script->asked().empty());
    // Without its header words the text's variant is unknown, and nothing leads out of "?".
    e->setText(QStringLiteral("SELECT 1"));
    e->mnuDVX_Click(3);
    EXPECT_EQ(e->variant(), 0);
    e->mnuDVX_Click(1);
    EXPECT_EQ(e->variant(), 0);
    EXPECT_EQ(e->text(), QStringLiteral("SELECT 1"));
    ASSERT_EQ(script->asked().size(), 2u);
    EXPECT_EQ(script->asked()[0].prompt, QStringLiteral("Can't change unknown variant to Create variant."));
    EXPECT_EQ(script->asked()[1].prompt, QStringLiteral("Can't change unknown variant to Auto variant."));
    EXPECT_EQ(e->menu(QStringLiteral("mnuDVariant"))->Caption(), QStringLiteral("Variant: ?"));
    e->setDirty(false);
    e->cmdCancel_Click();

    // A new object's name gets the schema it is made in, and the caption names it (the user's default
    // schema is the one named after the user, which neither of these is).
    struct Completion
    {
        const char *near; // an object in the schema the template is made in
        const char *shown;
        const char *caption;
    } completions[] = {
        {"ed_vv", "VIEW public.fresh AS SELECT 1", "Design View: public.fresh"},
        {"ed_sv", "VIEW ed_s.fresh AS SELECT 1", "Design View: ed_s.fresh"},
    };
    for (const Completion &k : completions) {
        TreeNode *object = objectNode(c, QString::fromLatin1(k.near));
        ASSERT_NE(object, nullptr) << k.near;
        CNode schema = CNode(object).Schema();
        ASSERT_NE(schema.Node, nullptr) << k.near;
        m_tree->SelectNode(schema.Node);
        auto *n = new frmSqlCommand;
        ASSERT_TRUE(n->PopDesign(otView, QStringLiteral("CREATE VIEW   fresh AS SELECT 1")));
        EXPECT_EQ(n->text(), QString::fromLatin1(k.shown)) << k.near;
        EXPECT_EQ(n->Caption(), QString::fromLatin1(k.caption)) << k.near;
        n->setDirty(false);
        n->cmdCancel_Click();
    }
    m_cnn->Execute(QStringLiteral("DROP SCHEMA ed_s CASCADE"));
    m_cnn->Execute(QStringLiteral("DROP VIEW ed_vv"));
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
                        rows << p->fieldCaption(i);
                    if (p->fieldRowCount() > 0)
                        p->fieldRow(0).field->setText(value);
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
        ASSERT_NE(FindTableForm(table.Node), nullptr);
        auto rs = FindTableForm(table.Node)->tbv1()->Recordset();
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
    ASSERT_NE(FindTableForm(table.Node), nullptr);
    auto rs = FindTableForm(table.Node)->tbv1()->Recordset();
    ASSERT_TRUE(rs && (rs->State() & ado::adStateOpen));
    EXPECT_EQ(CStr(rs->Fields().Item(0)->Value()), QStringLiteral("42"));
}

} // namespace
