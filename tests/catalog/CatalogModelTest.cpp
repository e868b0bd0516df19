// The catalog model without a screen: the program's application object is a QCoreApplication here, so a
// window made anywhere on these roads fails the run. Each engine's database is opened into the model's
// tree, its catalog loaded level by level as nodes are expanded, and its objects read and deleted.

#include "ConnectionsTree.h"
#include "NameMarkers.h"
#include "ObjectWindows.h"
#include "TwoDatabases.h"
#include "UserDialogs.h"

#include <QCoreApplication>

#include <deque>

using namespace Global;

namespace {

// The model's questions answered from a script, as a user answers its boxes; a question the script has no
// answer for is counted.
class ScriptedDialogs final : public UserDialogs
{
public:
    ScriptedDialogs() { UserDialogs::install(this); }
    ~ScriptedDialogs() override { UserDialogs::install(nullptr); }
    ScriptedDialogs(const ScriptedDialogs &) = delete;
    ScriptedDialogs &operator=(const ScriptedDialogs &) = delete;

    void answer(int answer) { m_answers.push_back(answer); }
    int unanswered() const { return m_unanswered; }
    // The titles of the questions asked, in turn.
    const QStringList &titles() const { return m_titles; }

    int messageBox(const QString &, int style, const QString &title, const QString &, int) override
    {
        m_titles << title;
        if (m_answers.empty()) {
            ++m_unanswered;
            return unaskedAnswer(style);
        }
        const int answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
    void beep() override {}
    void setBusy(bool) override {}

private:
    std::deque<int> m_answers;
    QStringList m_titles;
    int m_unanswered = 0;
};

class CatalogModel : public ::testing::TestWithParam<Engine>
{
protected:
    void SetUp() override
    {
        m_dir = makeTestFolder(QStringLiteral("catalog"));
        SetProfessional(true);
        m_tree = newModelTree();
        m_cs = GetParam().connectionString(m_dir->path());
        auto first = connectEngine(GetParam(), m_dir->path()); // a file engine gets its file
        goPast("an engine without databases names none", [&] { m_own = first->DefaultDatabase(); });
        first->Close();
    }
    void TearDown() override
    {
        SetProfessional(false);
        m_tree.reset();
        forgetConnections();
    }

    // The object of that name in the case's own database: a server shows its other databases too, where
    // other runs may have left objects of the same name.
    CTable objectOf(TreeNode *connection, const QString &name) const
    {
        connection->setExpanded(true);
        TreeNode *own = m_own.isEmpty() ? nullptr : m_tree->Nodes().node(childKey(connection->Key(), m_own));
        return modelObjectOf(own ? own : connection, name, QString());
    }

    // A table of two rows and a view of one of them, then the connection opened into the tree.
    TreeNode *openItemsAndView()
    {
        runStatements(m_cs,
                      {QStringLiteral("DROP VIEW IF EXISTS cm_view"),
                       QStringLiteral("DROP TABLE IF EXISTS cm_items"),
                       QStringLiteral("CREATE TABLE cm_items (id INT PRIMARY KEY, label VARCHAR(40))"),
                       QStringLiteral("INSERT INTO cm_items VALUES (1, 'one'), (2, 'two')"),
                       QStringLiteral("CREATE VIEW cm_view AS SELECT id, label FROM cm_items WHERE id > 1")});
        return openModelConnection(*m_tree, m_cs, QString::fromLatin1(GetParam().name));
    }

    std::unique_ptr<TestFolder> m_dir;
    std::unique_ptr<CTree> m_tree;
    QString m_cs;
    QString m_own;
};

TEST_P(CatalogModel, NeedsNoScreen)
{
    // The model's tree lives in its store: no view was made, and none could be.
    EXPECT_FALSE(QCoreApplication::instance()->inherits("QGuiApplication"));
    EXPECT_EQ(tree(), &m_tree->Nodes());
}

TEST_P(CatalogModel, ObjectsLoadAsTheirNodesExpandWithTheirKeysAndTags)
{
    TreeNode *c = openItemsAndView();
    EXPECT_EQ(c->Key(), connectionKey(1));
    EXPECT_EQ(levelOf(c), LevelConnection);

    struct Case
    {
        const char *name;
        int objectType;
    } cases[] = {{"cm_items", otTable}, {"cm_view", otView}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        CTable t = objectOf(c, QString::fromLatin1(k.name));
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
    CTable t = objectOf(c, name);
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
    CTable view = objectOf(c, QStringLiteral("cm_view"));
    ASSERT_NE(view.Node, nullptr);
    const QString text = view.ScriptText();
    EXPECT_TRUE(text.startsWith(QLatin1String("CREATE"), Qt::CaseInsensitive)) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("cm_view"))) << text.toStdString();
    runStatements(m_cs, {QStringLiteral("DROP VIEW cm_view"), text});
    EXPECT_TRUE(listedTableNames(m_cs).contains(QStringLiteral("cm_view")));

    ScriptedDialogs script;
    const QString key = view.Node->Key();
    m_tree->SelectNode(view.Node);
    // Cancel keeps the view; OK drops it and takes its node.
    script.answer(vbCancel);
    DataBases::DeleteObject();
    EXPECT_NE(m_tree->Nodes().node(key), nullptr);
    EXPECT_TRUE(listedTableNames(m_cs).contains(QStringLiteral("cm_view")));
    script.answer(vbOK);
    DataBases::DeleteObject();
    EXPECT_EQ(m_tree->Nodes().node(key), nullptr);
    EXPECT_FALSE(listedTableNames(m_cs).contains(QStringLiteral("cm_view")));
    EXPECT_TRUE(listedTableNames(m_cs).contains(QStringLiteral("cm_items")));
    EXPECT_EQ(script.unanswered(), 0);
}

// Windows as the model meets them: by node key. Each records what it was asked; a key in `refusing` keeps
// its window, as one holding a record the engine refused to save does, and may not go while its records
// are still read (an export).
class RecordedWindows final : public ObjectWindows
{
public:
    QStringList shown;
    QStringList refusing;
    QStringList closed;
    QStringList discarded;
    QStringList opened;

    QStringList nodeKeys() const override { return shown; }
    bool close(const QString &key) override
    {
        if (refusing.contains(key))
            return false;
        closed << key;
        shown.removeAll(key);
        return true;
    }
    bool mayGo(const QString &key) override { return !refusing.contains(key); }
    void discard(const QString &key) override
    {
        discarded << key;
        shown.removeAll(key);
    }
    bool activate(const QString &key) override { return shown.contains(key); }
    std::shared_ptr<ado::Recordset> recordset(const QString &) const override { return nullptr; }
    QObject *object(const QString &) const override { return nullptr; }
    void open(const CTable &table, bool, std::shared_ptr<ado::Recordset>, const QString &) override
    {
        opened << table.Node->Key();
    }
    void saveScript(const CTable &) override {}
};

class InstalledWindows
{
public:
    InstalledWindows() { ObjectWindows::install(&windows); }
    ~InstalledWindows() { ObjectWindows::install(nullptr); }
    RecordedWindows windows;
};

TEST_P(CatalogModel, ATablesSourceIsItsQualifiedNameWhichReadsItsRows)
{
    TreeNode *c = openItemsAndView();
    struct Case
    {
        const char *name;
        int rows;
    } cases[] = {{"cm_items", 2}, {"cm_view", 1}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        CTable t = objectOf(c, QString::fromLatin1(k.name));
        ASSERT_NE(t.Node, nullptr);
        CTree::TableSource source = m_tree->tableSource(t);
        EXPECT_FALSE(source.closed);
        EXPECT_FALSE(source.refused);
        EXPECT_EQ(source.command, nullptr);
        ASSERT_NE(source.records, nullptr);
        EXPECT_EQ(source.records->LockType(), ado::adLockOptimistic);
        ASSERT_TRUE(source.from.contains(QString::fromLatin1(k.name))) << source.from.toStdString();
        // What the table control composes from it, its names quoted as the provider quotes them, reads
        // the object's rows.
        CConnection connection(c);
        const QuotingRules &q = connection.quoting();
        const QString from = NameMarkers::resolve(source.from, q.quotePrefix, q.quoteSuffix);
        source.records->Open(Variant(QStringLiteral("SELECT * FROM ") + from), {}, ado::adOpenUnspecified,
                             ado::adLockUnspecified, ado::adCmdText);
        int rows = 0;
        for (; !source.records->EOF_(); source.records->MoveNext())
            ++rows;
        EXPECT_EQ(rows, k.rows);
        source.records->Close();
    }
    // A closed connection gives no source, and opening through the tree reaches the installed windows.
    InstalledWindows installed;
    CTable items = objectOf(c, QStringLiteral("cm_items"));
    m_tree->OpenTbl(&items, false, nullptr, {});
    EXPECT_EQ(installed.windows.opened, QStringList{items.Node->Key()});
    CConnection(c).AdoConnection()->Close();
    EXPECT_TRUE(m_tree->tableSource(items).closed);
}

TEST_P(CatalogModel, DeletingAnObjectClosesItsWindowAndItsCopiesOnceDroppedAndARefusedDeleteLeavesThem)
{
    runStatements(m_cs, {QStringLiteral("DROP TABLE IF EXISTS cm_child"),
                         QStringLiteral("DROP TABLE IF EXISTS cm_gone"),
                         QStringLiteral("CREATE TABLE cm_gone (id INT PRIMARY KEY)")});
    TreeNode *c = openModelConnection(*m_tree, m_cs, QString::fromLatin1(GetParam().name));
    CTable gone = objectOf(c, QStringLiteral("cm_gone"));
    ASSERT_NE(gone.Node, nullptr);
    const QString key = gone.Node->Key();
    // A filtered copy of the table, as Open Copy makes it: its own node, its origin the table's key.
    TreeNode *copy = m_tree->Nodes().Add(gone.Node, tvwNext, key + QStringLiteral("1"),
                                         QStringLiteral("cm_gone (1)"), int32_t(5));
    SetNodeTagAndIcon(copy, LevelObject, QStringLiteral("cm_gone"), key, QString(), otOther);

    InstalledWindows installed;
    RecordedWindows &w = installed.windows;
    w.shown = {key, copy->Key(), QStringLiteral("elsewhere")};
    ScriptedDialogs script;

    // A window whose records are still read holds the delete back.
    m_tree->SelectNode(gone.Node);
    w.refusing = {key};
    script.answer(vbOK);
    DataBases::DeleteObject();
    EXPECT_NE(m_tree->Nodes().node(key), nullptr);
    EXPECT_TRUE(listedTableNames(m_cs).contains(QStringLiteral("cm_gone")));
    EXPECT_TRUE(w.discarded.isEmpty());
    w.refusing.clear();

    // A delete the engine refuses (another table refers to this one) leaves every window as it was.
    runStatements(m_cs, {QStringLiteral("CREATE TABLE cm_child (id INT PRIMARY KEY, gone INT REFERENCES "
                                        "cm_gone(id))")});
    m_tree->SelectNode(gone.Node);
    script.answer(vbOK);
    script.answer(vbOK);
    DataBases::DeleteObject();
    EXPECT_NE(m_tree->Nodes().node(key), nullptr);
    EXPECT_TRUE(listedTableNames(m_cs).contains(QStringLiteral("cm_gone")));
    EXPECT_TRUE(w.discarded.isEmpty());
    EXPECT_TRUE(w.closed.isEmpty());
    EXPECT_EQ(script.titles().value(script.titles().size() - 1), QStringLiteral("Deleting table"));
    runStatements(m_cs, {QStringLiteral("DROP TABLE cm_child")});

    // Once dropped, the window and its copy's go without a question.
    m_tree->SelectNode(gone.Node);
    script.answer(vbOK);
    DataBases::DeleteObject();
    EXPECT_EQ(m_tree->Nodes().node(key), nullptr);
    EXPECT_FALSE(listedTableNames(m_cs).contains(QStringLiteral("cm_gone")));
    EXPECT_EQ(w.discarded, (QStringList{key, key + QStringLiteral("1")}));
    EXPECT_TRUE(w.closed.isEmpty());
    EXPECT_EQ(w.shown, QStringList{QStringLiteral("elsewhere")});
    EXPECT_EQ(script.unanswered(), 0);
}

class CatalogSwitch : public TwoDatabases
{
protected:
    void SetUp() override
    {
        open({QStringLiteral("CREATE VIEW `%1`.cs_view AS SELECT id FROM `%1`.cs_items")});
    }
};

TEST_F(CatalogSwitch, ReadingANodesConnectionChangesNothingAndUsingItsCatalogSwitches)
{
    CTable second = objectIn(m_second, QStringLiteral("cs_items"));
    CTable own = objectIn(m_own, QStringLiteral("cs_items"));
    ASSERT_TRUE(second.Node && own.Node);
    struct Case
    {
        const char *what;
        TreeNode *node;
        QString usedDatabase; // after UseCatalog
    } cases[] = {
        {"object of the second database", second.Node, m_second},
        {"the second database's node", catalogNode(m_second), m_second},
        {"object of the own database", own.Node, m_own},
        // A node above the catalogs takes the catalog that holds the selected node.
        {"the connection node", m_connection, m_own},
    };
    m_tree->SelectNode(own.Node);
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_NE(k.node, nullptr);
        cnn()->setDefaultDatabase(m_own == k.usedDatabase ? m_second : m_own);
        const QString before = current();
        EXPECT_EQ(CNode(k.node).Connection().Node, m_connection);
        EXPECT_EQ(CTable(k.node).Connection().Node, m_connection);
        CNode(k.node).SqlName(QString(), true); // names only: the dialect's quotes
        EXPECT_EQ(current(), before);
        EXPECT_EQ(CNode(k.node).UseCatalog().Node, m_connection);
        EXPECT_EQ(current(), k.usedDatabase);
    }
    // The tree's questions about the selection change nothing either; the named call switches.
    m_tree->SelectNode(second.Node);
    cnn()->setDefaultDatabase(m_own);
    ASSERT_TRUE(m_tree->ActiveConnection());
    EXPECT_EQ(m_tree->ActiveConnection()->Node, m_connection);
    EXPECT_EQ(m_tree->ActiveCatalogCaption(), m_second);
    EXPECT_EQ(m_tree->ActiveCatalog().Node, catalogNode(m_second));
    EXPECT_EQ(current(), m_own);
    ASSERT_TRUE(m_tree->UseActiveCatalog());
    EXPECT_EQ(current(), m_second);
}

TEST_F(CatalogSwitch, AViewOfTheSecondDatabaseGivesItsOwnSourceText)
{
    // The engine's source query asks for the view in the default database.
    CTable view = objectIn(m_second, QStringLiteral("cs_view"));
    ASSERT_NE(view.Node, nullptr);
    ASSERT_EQ(current(), m_own);
    const QString text = view.ScriptText();
    EXPECT_TRUE(text.startsWith(QLatin1String("CREATE VIEW `cs_view`"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("cs_items"))) << text.toStdString();
}

TEST_F(CatalogSwitch, ADatabaseThatIsGoneCannotBeSwitchedToAndTheErrorSaysWhich)
{
    CTable second = objectIn(m_second, QStringLiteral("cs_items"));
    ASSERT_NE(second.Node, nullptr);
    runStatements(m_cs, {QStringLiteral("DROP DATABASE `%1`").arg(m_second)});
    try {
        CNode(second.Node).UseCatalog();
        ADD_FAILURE() << "switched to a database that is gone";
    } catch (const ComError &e) {
        const QString head = QStringLiteral("Cannot switch to Database \"%1\".\r\n").arg(m_second);
        EXPECT_TRUE(e.description().startsWith(head)) << e.description().toStdString();
        EXPECT_GT(e.description().size(), head.size()); // the engine's own message follows
    }
    EXPECT_EQ(current(), m_own);
    // Reading the connection of the node does not try.
    EXPECT_NO_THROW(CNode(second.Node).Connection());
}

// Table > New Object's entries are the dialect's "Create <type>" templates; each makes its object on its
// engine (the trigger's on a table of the name it gives, and on PostgreSQL with the function it names).
TEST_P(CatalogModel, TheTemplatesOfNewObjectsMakeTheirObjects)
{
    const QString engine = QString::fromLatin1(GetParam().name);
    const bool pg = engine == QLatin1String("PostgreSQL");
    const bool server = pg || engine == QLatin1String("MariaDB_ODBC");
    const QStringList drops =
        pg       ? QStringList{QStringLiteral("DROP TABLE IF EXISTS the_table"),
                         QStringLiteral("DROP VIEW IF EXISTS new_view"),
                         QStringLiteral("DROP SEQUENCE IF EXISTS new_sequence"),
                         QStringLiteral("DROP PROCEDURE IF EXISTS new_procedure(integer)"),
                         QStringLiteral("DROP FUNCTION IF EXISTS new_function(integer)"),
                         QStringLiteral("DROP FUNCTION IF EXISTS the_function()")}
        : server ? QStringList{QStringLiteral("DROP TABLE IF EXISTS the_table"),
                               QStringLiteral("DROP VIEW IF EXISTS new_view"),
                               QStringLiteral("DROP SEQUENCE IF EXISTS new_sequence"),
                               QStringLiteral("DROP PROCEDURE IF EXISTS new_procedure"),
                               QStringLiteral("DROP FUNCTION IF EXISTS new_function")}
                 : QStringList{};
    runStatements(m_cs, drops);
    runStatements(m_cs, {QStringLiteral("CREATE TABLE the_table (id INT)")});
    if (pg)
        runStatements(m_cs,
                      {QStringLiteral("CREATE FUNCTION the_function() RETURNS trigger LANGUAGE plpgsql AS "
                                      "$$BEGIN RETURN NEW; END$$")});
    TreeNode *c = openModelConnection(*m_tree, m_cs, engine);
    CConnection connection(c);
    QStringList offered;
    for (int type = otTable; type <= otCommand; ++type) {
        const QString name = ObjectTypeName(type);
        const QString term =
            name.isEmpty() ? QString() : connection.SqlTerm(QStringLiteral("Create ") + name);
        if (term.isEmpty())
            continue;
        offered << name;
        EXPECT_NO_THROW(connection.AdoConnection()->Execute(term)) << term.toStdString();
    }
    const QStringList expected =
        server ? QStringList{QStringLiteral("View"), QStringLiteral("Sequence"), QStringLiteral("Procedure"),
                             QStringLiteral("Function"), QStringLiteral("Trigger")}
               : QStringList{QStringLiteral("View"), QStringLiteral("Trigger")};
    EXPECT_EQ(offered, expected);
    runStatements(m_cs, drops);
}

INSTANTIATE_TEST_SUITE_P(Engines, CatalogModel, ::testing::ValuesIn(engines()),
                         [](const ::testing::TestParamInfo<Engine> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
