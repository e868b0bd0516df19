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
#include "Connection.h"
#include "Conversions.h"
#include "DataBases.h"
#include "EditorStandIns.h"
#include "FileBytes.h"
#include "Global.h"
#include "InputPanel.h"
#include "OpenCommand.h"
#include "Presenter.h"
#include "Recordset.h"
#include "TableControl.h"
#include "TestEngines.h"
#include "TreeView.h"
#include "frmSqlCommand.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

#include <deque>
#include <functional>

using namespace Global;

namespace {

const QChar S(0);

class EditorDb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = makeTestFolder();
        Connections().clear();
        ConnectionDialects().clear();
        frmTab::unloadAll();
        SetProfessional(true);
        m_tree = std::make_unique<CTree>(&m_tv);
        TreeNode *root = m_tv.Add(nullptr, tvwChild, RootKey, RootKey, int32_t(1));
        SetNodeTagAndIcon(root, LevelRoot, QString(), QString(), QString(), otOther);
        hooks().statusText = [this](const QString &text) { m_status << text; };
    }
    void TearDown() override
    {
        hooks() = MainWindowHooks{};
        for (Form *f : Forms())
            if (qobject_cast<frmSqlCommand *>(f))
                delete f;
        frmTab::unloadAll();
        SetProfessional(false);
        m_tree.reset();
        for (int n = 1; n <= Connections().ubound(); ++n)
            if (auto c = Connections().at(n); c && c->State() == ado::adStateOpen)
                c->Close();
        Connections().clear();
        ConnectionDialects().clear();
    }

    // The connection as the main window opens it: its dialect, its node and its catalogs.
    TreeNode *openConnection(const QString &connectionString)
    {
        auto cnn = std::make_shared<ado::Connection>();
        cnn->Open(connectionString);
        m_cnn = cnn;
        const int n = AddConnection(Connections(), cnn);
        COConnection::Init(n);
        QString catalogSep, schemaSep;
        auto rs = cnn->OpenSchema(ado::adSchemaDBInfoLiterals);
        for (; !rs->EOF_(); rs->MoveNext()) {
            const QString name = CStr(rs->Fields().Item(0)->Value());
            const Variant value = rs->Fields().Item(1)->Value();
            if (name == QLatin1String("CATALOG_SEPARATOR") && value.vt() == vbString)
                catalogSep = value.stringValue();
            if (name == QLatin1String("SCHEMA_SEPARATOR") && value.vt() == vbString)
                schemaSep = value.stringValue();
        }
        TreeNode *node = m_tv.Add(RootKey, tvwChild, connectionKey(n), QStringLiteral("db"), int32_t(2));
        SafeArray props(vbVariant, 0, 6);
        props.set(1, QStringLiteral("db"));
        props.set(2, connectionString);
        InitConnectionNodeTag(node, catalogSep, schemaSep, 0, QString(), QString(), Variant(props),
                              Variant());
        m_tree->SelectNode(node);
        CConnection c(node);
        DataBases::LoadCatalogs(&c);
        return node;
    }
    // The object node of that name, the levels above it loaded on the way.
    TreeNode *objectNode(TreeNode *from, const QString &name)
    {
        for (int i = 0; from && i < from->item()->childCount(); ++i) {
            TreeNode *child = from->treeView()->nodeOf(from->item()->child(i));
            if (levelOf(child) == LevelObject && child->Text() == name)
                return child;
            if (levelOf(child) < LevelObject) {
                child->setExpanded(true);
                QCoreApplication::processEvents();
                if (TreeNode *found = objectNode(child, name))
                    return found;
            }
        }
        return nullptr;
    }
    QString scalar(const QString &sql)
    {
        auto rs = m_cnn->Execute(sql);
        return CStr(rs->Fields().Item(0)->Value());
    }

    // Runs Open Command/SQL: each showing of the command entry gets the next text (accepted) or, when
    // none is left, Cancel; the error pane of each showing is kept.
    QStringList openCommand(std::deque<QString> texts)
    {
        QStringList errors;
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            for (Form *f : Forms()) {
                auto *e = qobject_cast<frmSqlCommand *>(f);
                if (!e || e->state() != 0 || !e->Visible() || e->isUnloading())
                    continue;
                errors << (e->txtError()->isVisible() ? e->txtError()->toPlainText() : QString());
                if (texts.empty()) {
                    e->cmdCancel_Click();
                } else {
                    e->setText(texts.front());
                    texts.pop_front();
                    e->cmdOK_Click();
                }
            }
        });
        driver.start(5);
        OpenCommand::run();
        driver.stop();
        return errors;
    }
    bool told(ScriptedPresenter &script, const QString &text) const
    {
        for (const auto &a : script.asked())
            if (a.prompt.contains(text))
                return true;
        return false;
    }

    TreeView m_tv;
    std::unique_ptr<CTree> m_tree;
    std::unique_ptr<TestFolder> m_dir;
    std::shared_ptr<ado::Connection> m_cnn;
    QStringList m_status;
};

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
        ASSERT_TRUE(rs && rs->State() == ado::adStateOpen);
        EXPECT_EQ(rs->RecordCount(), 2);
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

} // namespace
