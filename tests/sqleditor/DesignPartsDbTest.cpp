// A design read from the database and run against it without a window, on each engine: the view's
// statement without its header words and the engine's alter words, a run that changes the view, a refused
// run that says which statement failed, and the tree that finds the object again.

#include "DesignRun.h"
#include "EditorDbFixture.h"
#include "ObjectSource.h"
#include "StatementRun.h"

namespace {

struct PartsEngine
{
    const char *name;
    const char *alterHeader;
};

const PartsEngine kPartsEngines[] = {
    {"SQLite", "DROP VIEW \"ed_pv\";\r\nCREATE "},
    {"PostgreSQL", "CREATE OR REPLACE "},
    {"MariaDB", "CREATE OR REPLACE "},
};

void PrintTo(const PartsEngine &e, std::ostream *os)
{
    *os << e.name;
}

class DesignParts : public EditorDb, public ::testing::WithParamInterface<PartsEngine>
{
protected:
    void SetUp() override
    {
        EditorDb::SetUp();
        m_conn = openEngine(QString::fromLatin1(GetParam().name));
        for (const char *s : {"DROP VIEW IF EXISTS ed_pv", "DROP TABLE IF EXISTS ed_pt",
                              "CREATE TABLE ed_pt (a INTEGER)", "INSERT INTO ed_pt VALUES (1)",
                              "INSERT INTO ed_pt VALUES (2)", "CREATE VIEW ed_pv AS SELECT a FROM ed_pt"})
            m_cnn->run(QString::fromLatin1(s), {});
        DataBases::ExpandNode(nullptr);
    }
    void TearDown() override
    {
        for (const char *drop : {"DROP VIEW IF EXISTS ed_pv", "DROP VIEW IF EXISTS ed_pbad",
                                 "DROP TABLE IF EXISTS ed_pgone", "DROP TABLE IF EXISTS ed_pt",
                                 "DROP TABLE IF EXISTS \"ed_p it's\"", "DROP TABLE IF EXISTS `ed_p it's`",
                                 "DROP PROCEDURE IF EXISTS ed_pp", "DROP FUNCTION IF EXISTS ed_pf"})
            goPast("a name another test uses is its own to clear",
                   [&] { m_cnn->run(QString::fromLatin1(drop), {}); });
        EditorDb::TearDown();
    }
};

} // namespace

TEST_P(DesignParts, AViewIsReadRunAndFoundAgainWithoutAWindow)
{
    TreeNode *view = objectNode(m_conn, QStringLiteral("ed_pv"));
    ASSERT_NE(view, nullptr);
    m_tree->SelectNode(view);
    const ObjectSource::Design d = ObjectSource::read(otView, QString());
    EXPECT_EQ(d.design.variant(), DesignText::Auto);
    EXPECT_EQ(d.design.header(DesignText::Alter), QString::fromLatin1(GetParam().alterHeader));
    EXPECT_FALSE(d.design.isNewObject());
    EXPECT_EQ(d.design.objectName(), QStringLiteral("ed_pv"));
    ASSERT_TRUE(d.text.startsWith(QStringLiteral("VIEW "), Qt::CaseInsensitive)) << d.text.toStdString();
    EXPECT_FALSE(d.oracle);

    // Changed and run: the view gives the new rows.
    const DesignRun run(d.connection, d.node, false, d.connection.Profile());
    const QString changed =
        d.design.executeText(QStringLiteral("VIEW ed_pv AS SELECT a FROM ed_pt WHERE a > 1"));
    {
        ado::StatementRun work(m_cnn);
        EXPECT_EQ(run.run(work, changed), QString());
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ed_pv")), QStringLiteral("1"));
    // A refused text says which statement failed, and the view stays.
    {
        ado::StatementRun work(m_cnn);
        const QString error = run.run(work, d.design.executeText(QStringLiteral("VIEW ed_pv AS SELEC 1")));
        EXPECT_TRUE(error.startsWith(QStringLiteral("Statement "))) << error.toStdString();
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ed_pv")), QStringLiteral("1"));
    EXPECT_EQ(run.compilerLines(QStringLiteral("ed_pv")), QString()) << "only Oracle has a compiler's lines";

    // The schema the text names (the node's, as the window completes the name with it).
    CNode schema = CNode(view).Schema();
    const DesignRun::InTree inTree =
        run.followTree(schema.Node ? schema.Caption() : QString(), QStringLiteral("ed_pv"), otView);
    EXPECT_TRUE(inTree.found);
    ASSERT_NE(inTree.node.Node, nullptr);
    EXPECT_EQ(inTree.node.Node->Text(), QStringLiteral("ed_pv"));
    EXPECT_EQ(m_tv.SelectedItem(), inTree.node.Node);
}

// A table's script file, run in place of the table, makes it again as the engine describes it: the name that
// needs quoting, the types, defaults, keys and checks.
TEST_P(DesignParts, ATablesDesignMakesTheSameTableAgain)
{
    const bool maria = QString::fromLatin1(GetParam().name) == QLatin1String("MariaDB");
    const QString name = maria ? QStringLiteral("`ed_p it's`") : QStringLiteral("\"ed_p it's\"");
    m_cnn->run(QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, \"Label\" VARCHAR(20) NOT NULL "
                              "DEFAULT 'it''s', n INTEGER UNIQUE CHECK (n > 0))")
                   .arg(name)
                   .replace(QLatin1Char('"'), maria ? QLatin1Char('`') : QLatin1Char('"')),
               {});
    const auto designOfTable = [&] {
        DataBases::ExpandNode(nullptr);
        TreeNode *node = objectNode(m_conn, QStringLiteral("ed_p it's"));
        EXPECT_NE(node, nullptr);
        m_tree->SelectNode(node);
        return ObjectSource::read(otTable, QString());
    };
    ObjectSource::Design d;
    ASSERT_EQ(errorOf([&] { d = designOfTable(); }), 0);
    ASSERT_TRUE(d.text.startsWith(QStringLiteral("TABLE "), Qt::CaseInsensitive)) << d.text.toStdString();
    m_cnn->run(QStringLiteral("DROP TABLE ") + name, {});
    const DesignRun run(d.connection, d.node, false, d.connection.Profile());
    {
        ado::StatementRun work(m_cnn);
        EXPECT_EQ(run.run(work, d.design.fileText(d.text)), QString());
    }
    ObjectSource::Design again;
    ASSERT_EQ(errorOf([&] { again = designOfTable(); }), 0);
    EXPECT_EQ(again.text, d.text);
}

// A table's name longer than the engine keeps: PostgreSQL cuts it with a notice, which the pane shows as
// the engine said it; MariaDB refuses it; SQLite keeps it whole and says nothing.
TEST_P(DesignParts, ANameTheEngineCutsIsToldInThePane)
{
    const QString engine = QString::fromLatin1(GetParam().name);
    const QString name = QStringLiteral("ed_p_") + QString(70, u'n');
    TreeNode *view = objectNode(m_conn, QStringLiteral("ed_pv"));
    ASSERT_NE(view, nullptr);
    m_tree->SelectNode(view);
    const ObjectSource::Design d = ObjectSource::read(otView, QString());
    const DesignRun run(d.connection, d.node, false, d.connection.Profile());
    QString pane;
    {
        ado::StatementRun work(m_cnn);
        pane = run.run(work, QStringLiteral("CREATE TABLE %1 (a INTEGER)").arg(name));
    }
    goPast("a table the engine did not make is not there to drop",
           [&] { m_cnn->run(QStringLiteral("DROP TABLE IF EXISTS %1").arg(name.left(63)), {}); });
    goPast("a table the engine did not make is not there to drop",
           [&] { m_cnn->run(QStringLiteral("DROP TABLE IF EXISTS %1").arg(name), {}); });
    if (engine == QLatin1String("PostgreSQL"))
        EXPECT_EQ(
            pane,
            QStringLiteral("NOTICE: identifier \"%1\" will be truncated to \"%2\"").arg(name, name.left(63)));
    else if (engine == QLatin1String("MariaDB"))
        EXPECT_TRUE(pane.startsWith(QStringLiteral("Statement 1: "))) << pane.toStdString();
    else
        EXPECT_EQ(pane, QString());
}

TEST_P(DesignParts, ATemplateIsANewObjectAndNoObjectIsNoDesign)
{
    m_tree->SelectNode(m_conn);
    const ObjectSource::Design d =
        ObjectSource::read(otView, QStringLiteral("CREATE VIEW fresh AS\r\nSELECT 1"));
    EXPECT_TRUE(d.design.isNewObject());
    EXPECT_EQ(d.text, QStringLiteral("VIEW fresh AS\r\nSELECT 1"));
    EXPECT_EQ(d.design.executeText(d.text), QStringLiteral("CREATE VIEW fresh AS\r\nSELECT 1"));
    // The connection's node is no object: there is nothing to read.
    EXPECT_NE(errorOf([] { ObjectSource::read(otView, QString()); }), 0);
}

// The design's status line: the object's last change and state as its engine's "SV_ObjectStatus" term
// tells them, compared with what the engine itself says; SQLite tells neither.
TEST_P(DesignParts, TheStatusLineSaysWhatTheEngineKnowsOfTheObject)
{
    const QString engine = QString::fromLatin1(GetParam().name);
    struct Object
    {
        const char *name;
        int type;
        QString status;
    };
    std::vector<Object> objects;
    if (engine == QLatin1String("SQLite")) {
        objects = {{"ed_pv", otView, QString()}};
    } else if (engine == QLatin1String("PostgreSQL")) {
        for (const char *s :
             {"CREATE PROCEDURE ed_pp() LANGUAGE sql AS $$ SELECT 1 $$",
              "CREATE FUNCTION ed_pf() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RETURN NEW; END $$",
              "CREATE TRIGGER ed_ptr BEFORE INSERT ON ed_pt FOR EACH ROW EXECUTE FUNCTION ed_pf()",
              "ALTER TABLE ed_pt DISABLE TRIGGER ed_ptr"})
            m_cnn->run(QString::fromLatin1(s), {});
        // The test server keeps no commit times: the state alone.
        objects = {{"ed_pv", otView, QStringLiteral("VALID")},
                   {"ed_pp", otProcedure, QStringLiteral("VALID")},
                   {"ed_ptr", otTrigger, QStringLiteral("DISABLED")}};
    } else {
        for (const char *s :
             {"CREATE PROCEDURE ed_pp() BEGIN SELECT 1; END", "CREATE TABLE ed_pgone (a INTEGER)",
              "CREATE VIEW ed_pbad AS SELECT a FROM ed_pgone", "DROP TABLE ed_pgone"})
            m_cnn->run(QString::fromLatin1(s), {});
        const QString changed =
            scalar(QStringLiteral("SELECT CAST(LAST_ALTERED AS DATETIME) FROM information_schema.ROUTINES "
                                  "WHERE ROUTINE_SCHEMA = DATABASE() AND ROUTINE_NAME = 'ed_pp'"));
        ASSERT_FALSE(changed.isEmpty());
        objects = {{"ed_pv", otView, QStringLiteral("VALID")},
                   {"ed_pbad", otView, QStringLiteral("INVALID")},
                   {"ed_pp", otProcedure, changed + QStringLiteral(" VALID")}};
    }
    DataBases::ExpandNode(nullptr);
    for (const Object &o : objects) {
        SCOPED_TRACE(o.name);
        TreeNode *node = objectNode(m_conn, QString::fromLatin1(o.name));
        ASSERT_NE(node, nullptr);
        m_tree->SelectNode(node);
        const ObjectSource::Design d = ObjectSource::read(o.type, QString());
        EXPECT_EQ(d.status, o.status);
    }
    // A template is no object of the database: it has no status.
    m_tree->SelectNode(m_conn);
    EXPECT_EQ(ObjectSource::read(otView, QStringLiteral("CREATE VIEW fresh AS\r\nSELECT 1")).status,
              QString());
}

INSTANTIATE_TEST_SUITE_P(Engines, DesignParts, ::testing::ValuesIn(kPartsEngines),
                         [](const ::testing::TestParamInfo<PartsEngine> &info) {
                             return std::string(info.param.name);
                         });
