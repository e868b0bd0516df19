// The catalog model without a screen: the program's application object is a QCoreApplication here, so a
// window made anywhere on these roads fails the run. Each engine's database is opened into the model's
// tree, its catalog loaded level by level as nodes are expanded, and its objects read and deleted.

#include "ConnectionsTree.h"
#include "Presenter.h"

#include <QCoreApplication>

using namespace Global;

namespace {

class CatalogModel : public ::testing::TestWithParam<Engine>
{
protected:
    void SetUp() override
    {
        m_dir = makeTestFolder(QStringLiteral("catalog"));
        forgetConnections();
        SetProfessional(true);
        m_tree = std::make_unique<CTree>();
        addTreeRoot(m_tree->Nodes());
        m_cs = GetParam().connectionString(m_dir->path());
        connectEngine(GetParam(), m_dir->path())->Close(); // a file engine gets its file
    }
    void TearDown() override
    {
        SetProfessional(false);
        m_tree.reset();
        forgetConnections();
    }

    std::unique_ptr<TestFolder> m_dir;
    std::unique_ptr<CTree> m_tree;
    QString m_cs;
};

TEST_P(CatalogModel, NeedsNoScreen)
{
    // The model's tree lives in its store: no view was made, and none could be.
    EXPECT_FALSE(QCoreApplication::instance()->inherits("QGuiApplication"));
    EXPECT_EQ(tree(), &m_tree->Nodes());
}

TEST_P(CatalogModel, ObjectsLoadAsTheirNodesExpandWithTheirKeysAndTags)
{
    runStatements(
        m_cs, {QStringLiteral("DROP VIEW IF EXISTS cm_view"), QStringLiteral("DROP TABLE IF EXISTS cm_items"),
               QStringLiteral("CREATE TABLE cm_items (id INT PRIMARY KEY, label VARCHAR(40))"),
               QStringLiteral("INSERT INTO cm_items VALUES (1, 'one'), (2, 'two')"),
               QStringLiteral("CREATE VIEW cm_view AS SELECT id, label FROM cm_items WHERE id > 1")});
    TreeNode *c = openModelConnection(*m_tree, m_cs, QString::fromLatin1(GetParam().name));
    EXPECT_EQ(c->Key(), connectionKey(1));
    EXPECT_EQ(levelOf(c), LevelConnection);

    struct Case
    {
        const char *name;
        int objectType;
    } cases[] = {{"cm_items", otTable}, {"cm_view", otView}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        CTable t = modelObjectOf(c, QString::fromLatin1(k.name), QString());
        ASSERT_NE(t.Node, nullptr);
        EXPECT_EQ(levelOf(t.Node), LevelObject);
        EXPECT_EQ(t.ObjectType(), k.objectType);
        EXPECT_EQ(GetNodeTag(t.Node, TagObjectType), Variant(int32_t(k.objectType)));
        // A node's key is its parent's and its own name: the object is found again by it.
        EXPECT_EQ(t.Node->Key(), childKey(t.Node->Parent()->Key(), QString::fromLatin1(k.name)));
        EXPECT_EQ(m_tree->Nodes().node(t.Node->Key()), t.Node);
        EXPECT_EQ(CNode(t.Node).Connection().Node, c);
    }
}

TEST_P(CatalogModel, ANameTheDialectDecoratesMakesAndReadsItsOwnTable)
{
    const QString name = QStringLiteral("cm odd\"name");
    TreeNode *c = openModelConnection(*m_tree, m_cs, QString::fromLatin1(GetParam().name));
    CConnection connection(c);
    const QString decorated = connection.DecorateName(name);
    EXPECT_NE(decorated, name);
    // Through the model's own connection: a file engine would find its file locked by a second one.
    auto cnn = connection.AdoConnection();
    ASSERT_NE(cnn, nullptr);
    cnn->Execute(QStringLiteral("DROP TABLE IF EXISTS ") + decorated);
    cnn->Execute(QStringLiteral("CREATE TABLE ") + decorated + QStringLiteral(" (id INT)"));
    cnn->Execute(QStringLiteral("INSERT INTO ") + decorated + QStringLiteral(" VALUES (7)"));
    m_tree->ReloadNode(c);
    CTable t = modelObjectOf(c, name, QString());
    ASSERT_NE(t.Node, nullptr);
    EXPECT_EQ(t.Caption(), name);
    auto rs = cnn->Execute(QStringLiteral("SELECT id FROM ") + decorated);
    ASSERT_FALSE(rs->EOF_());
    EXPECT_EQ(CLng(rs->Fields().Item(0)->Value()), 7);
    rs->Close();
    cnn->Execute(QStringLiteral("DROP TABLE ") + decorated);
}

TEST_P(CatalogModel, AViewsSourceTextMakesItAgainAndDeletingItTakesItsNodeAndNothingElse)
{
    runStatements(
        m_cs, {QStringLiteral("DROP VIEW IF EXISTS cm_view"), QStringLiteral("DROP TABLE IF EXISTS cm_items"),
               QStringLiteral("CREATE TABLE cm_items (id INT PRIMARY KEY, label VARCHAR(40))"),
               QStringLiteral("CREATE VIEW cm_view AS SELECT id, label FROM cm_items WHERE id > 1")});
    TreeNode *c = openModelConnection(*m_tree, m_cs, QString::fromLatin1(GetParam().name));
    CTable view = modelObjectOf(c, QStringLiteral("cm_view"), QString());
    ASSERT_NE(view.Node, nullptr);
    const QString text = view.ScriptText();
    EXPECT_TRUE(text.startsWith(QLatin1String("CREATE"), Qt::CaseInsensitive)) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("cm_view"))) << text.toStdString();
    runStatements(m_cs, {QStringLiteral("DROP VIEW cm_view"), text});
    EXPECT_TRUE(listedTableNames(m_cs).contains(QStringLiteral("cm_view")));

    ScopedScriptedPresenter script;
    const QString key = view.Node->Key();
    m_tree->SelectNode(view.Node);
    // Cancel keeps the view; OK drops it and takes its node.
    script->answer(vbCancel);
    DataBases::DeleteObject();
    EXPECT_NE(m_tree->Nodes().node(key), nullptr);
    EXPECT_TRUE(listedTableNames(m_cs).contains(QStringLiteral("cm_view")));
    script->answer(vbOK);
    DataBases::DeleteObject();
    EXPECT_EQ(m_tree->Nodes().node(key), nullptr);
    EXPECT_FALSE(listedTableNames(m_cs).contains(QStringLiteral("cm_view")));
    EXPECT_TRUE(listedTableNames(m_cs).contains(QStringLiteral("cm_items")));
    EXPECT_EQ(script->unanswered(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, CatalogModel, ::testing::ValuesIn(engines()),
                         [](const ::testing::TestParamInfo<Engine> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
