// Node keys and tags, and the node wrappers, on a tree built by hand (no database).

#include "CConnection.h"
#include "CNode.h"
#include "COConnection.h"
#include "CScribbleBlock.h"
#include "CTable.h"
#include "CTree.h"
#include "ComError.h"
#include "ComServer.h"
#include "ConnProps.h"
#include "ConnectionsTreeView.h"
#include "FileHelpers.h"
#include "Global.h"
#include "ImageList.h"
#include "Presenter.h"
#include "Profile.h"
#include "TestSupport.h"
#include "TreeView.h"
#include "frmTab.h"

#include <QCoreApplication>
#include <QFile>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

using namespace Global;

namespace {

// Gives each test a tree with just its root and helpers that hang nodes under it, tagged as the
// program's own nodes are. The nodes belong to m_tv; tests hold plain pointers, which are good
// only until the node is removed.
class TreeFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = makeTestFolder();
        // Fills m_tv with the root node, which the next line looks up by its key, so the two can't
        // change places.
        m_tree = makeConnectionsTree(m_tv);
        m_root = m_tv.node(RootKey);
    }
    // The tree object goes while the view it was made on still exists. Script comparison is a
    // setting shared by the whole process, so it is switched off here for a test that turned it
    // on.
    void TearDown() override
    {
        frmTab::unloadAll();
        m_tree.reset();
        SetCompareScriptFiles(false);
    }

    // A connection node without an ADO connection, as the scribbling-block has.
    TreeNode *addConnection(const Variant &props = Variant(), int catalogLocation = 1)
    {
        // The number returned here goes into both the key and the caption: the first connection of
        // a test gets 1 and reads "Conn 1".
        const int n = AddConnection(Connections(), nullptr);
        TreeNode *c =
            m_tv.Add(m_root, tvwChild, connectionKey(n), QStringLiteral("Conn %1").arg(n), int32_t(2));
        InitConnectionNodeTag(c, QStringLiteral("."), QStringLiteral("."), catalogLocation, QString(),
                              QString(), props, Variant());
        return c;
    }
    // Adds a child with its tag. The key is built from the parent's key and the name, so a name
    // can be used once under a parent. Only nodes at LevelObject get their name as source;
    // folders, schemas and catalogs get an empty one. `copyOrigin` is the key of the original when
    // the node stands for a copy.
    TreeNode *add(TreeNode *parent, const QString &name, int level, int objectType = otOther,
                  const QString &copyOrigin = {})
    {
        TreeNode *n = m_tv.Add(parent, tvwChild, childKey(parent->Key(), name), name, int32_t(3));
        SetNodeTagAndIcon(n, level, level == LevelObject ? name : QString(), copyOrigin, QString(),
                          objectType);
        return n;
    }
    // Adds a child under the reserved name, without text or tag.
    void addPlaceholder(TreeNode *parent)
    {
        m_tv.Add(parent, tvwChild, childKey(parent->Key(), PlaceholderName), {});
    }

    // Declared before m_tree and so destroyed after it.
    TreeView m_tv;
    std::unique_ptr<CTree> m_tree;
    TreeNode *m_root = nullptr;
    std::unique_ptr<TestFolder> m_dir;
};

// Makes a connection's property array: item 0 is the file, item 1 the title and item 2 the
// provider text. The rest stay unset.
Variant connProps(const QString &file)
{
    SafeArray a(vbVariant, 0, 6);
    a.set(0, file);
    a.set(1, QStringLiteral("Title"));
    a.set(2, QStringLiteral("Provider=SQLite"));
    return Variant(a);
}

// Reads every item of a new connection's tag by position, then writes two of them and checks that
// a neighbour keeps its value.
TEST_F(TreeFixture, ConnectionTagItemsLiveInTheNestedArray)
{
    const int n = AddConnection(Connections(), nullptr);
    TreeNode *c = m_tv.Add(m_root, tvwChild, connectionKey(n), QStringLiteral("C"), int32_t(2));
    // The catalog separator comes first and the schema separator second. They differ here, so
    // mixing them up would show in the table below.
    InitConnectionNodeTag(c, QStringLiteral("@"), QStringLiteral("."), 2, QStringLiteral("/data/"),
                          QStringLiteral(".txt"), connProps(QStringLiteral("/x/Shop.conn")), Variant("conn"));
    struct Case
    {
        int item;
        Variant expected;
    } cases[] = {
        {TagLevel, int32_t(LevelConnection)},
        {TagSource, QString()},
        {TagItemHandle, int32_t(0)},
        {TagKind, QString()},
        {TagObjectType, int32_t(otOther)},
        {TagIsOpen, false},
        {TagLastObjectKey, QString()},
        {TagSchemaSeparator, QStringLiteral(".")},
        {TagCatalogSeparator, QStringLiteral("@")},
        {TagCatalogLocation, int16_t(2)},
        {TagPathForFilenameTranslation, QStringLiteral("/data/")},
        {TagExtensionForFilenameTranslation, QStringLiteral(".txt")},
        {TagFileType, QStringLiteral("conn")},
        {TagParametersChanged, false},
    };
    for (const Case &k : cases)
        EXPECT_EQ(GetNodeTag(c, k.item), k.expected) << k.item;
    EXPECT_EQ(GetConnProp(c, ConnFile::FileName), QStringLiteral("/x/Shop.conn"));
    // Initialising the tag leaves the picture given to Add in place.
    EXPECT_EQ(c->Image(), Variant(int32_t(2)));

    SetNodeTag(c, TagLastObjectKey, QStringLiteral("last"));
    SetNodeTag(c, TagItemHandle, int32_t(7));
    EXPECT_EQ(GetNodeTag(c, TagLastObjectKey), Variant("last"));
    EXPECT_EQ(GetNodeTag(c, TagItemHandle), Variant(int32_t(7)));
    EXPECT_EQ(GetNodeTag(c, TagSchemaSeparator), Variant("."));

    // Lower nodes have no nested array: their connection items fail, and callers ignore that.
    TreeNode *catalog = add(c, QStringLiteral("Sales"), LevelCatalog);
    EXPECT_ANY_THROW(GetNodeTag(catalog, TagExtensionForFilenameTranslation));
    // Unlike the read above, a write to such an item raises no error. The next line checks that it
    // also left the rest of the tag alone.
    SetNodeTag(catalog, TagExtensionForFilenameTranslation, QStringLiteral("ignored"));
    EXPECT_EQ(GetNodeTag(catalog, TagLevel), Variant(int32_t(LevelCatalog)));
}

// The named accessors and the positional GetNodeTag and SetNodeTag work on the same tag. Values
// are written one way and read the other, so a name tied to the wrong position fails.
TEST_F(TreeFixture, NamedTagItemsReadAndWriteTheirPositions)
{
    const int n = AddConnection(Connections(), nullptr);
    TreeNode *c = m_tv.Add(m_root, tvwChild, connectionKey(n), QStringLiteral("C"), int32_t(2));
    InitConnectionNodeTag(c, QStringLiteral("@"), QStringLiteral("."), CatalogAtEnd, QString(), QString(),
                          connProps(QStringLiteral("/x/Shop.conn")), Variant());
    // The wrapper refers to the node and keeps no copy of the tag, which is why a const one can
    // still be used to write, and why it sees later changes made by position.
    const NodeTag conn(c);
    EXPECT_EQ(conn.level(), LevelConnection);
    EXPECT_EQ(conn.copyOrigin(), QString()); // item 0 holds the connection's own items
    EXPECT_EQ(conn.schemaSeparator(), QStringLiteral("."));
    EXPECT_EQ(conn.catalogSeparator(), QStringLiteral("@"));
    EXPECT_TRUE(conn.catalogAtEnd());
    EXPECT_EQ(conn.fileType(), QString());
    EXPECT_FALSE(conn.parametersChanged());
    EXPECT_EQ(ConnFile::item(conn.connProps(), ConnFile::FileName), QStringLiteral("/x/Shop.conn"));

    conn.setFileType(QStringLiteral("conn"));
    conn.setParametersChanged(true);
    conn.setLastObjectKey(QStringLiteral("last"));
    EXPECT_EQ(GetNodeTag(c, TagFileType), Variant("conn"));
    EXPECT_EQ(GetNodeTag(c, TagParametersChanged), Variant(true));
    EXPECT_EQ(GetNodeTag(c, TagLastObjectKey), Variant("last"));
    // Only the Boolean True counts as changed.
    SetNodeTag(c, TagParametersChanged, QStringLiteral("True"));
    EXPECT_FALSE(conn.parametersChanged());

    TreeNode *orders = add(c, QStringLiteral("Orders"), LevelObject, otView);
    // The last argument is the original's key; it is stored as the copy origin and marks this node
    // as a copy.
    TreeNode *copy = add(c, QStringLiteral("Orders (2)"), LevelObject, otView, orders->Key());
    const NodeTag original(orders);
    EXPECT_EQ(original.copyOrigin(), QString());
    EXPECT_EQ(NodeTag(copy).copyOrigin(), orders->Key());
    EXPECT_EQ(original.source(), QStringLiteral("Orders"));
    EXPECT_EQ(original.objectType(), otView);
    EXPECT_EQ(original.kind(), QString());
    EXPECT_FALSE(original.isOpen());
    original.setIsOpen(true);
    original.setSource(QStringLiteral("Sales"));
    original.setItemHandle(1);
    EXPECT_EQ(GetNodeTag(orders, TagIsOpen), Variant(true));
    EXPECT_EQ(GetNodeTag(orders, TagSource), Variant("Sales"));
    EXPECT_EQ(original.itemHandle(), 1);
    // A connection's item asked of another node fails, as the positional read does.
    EXPECT_ANY_THROW(original.fileType());
}

// Writing the value an item already has leaves the connection unchanged, so nothing is flagged for
// saving by a mere confirmation. "Title" over "Title" keeps the flag false; "title" sets it.
TEST_F(TreeFixture, UpdateNodeTagMarksOnlyRealChanges)
{
    TreeNode *c = addConnection(connProps(QStringLiteral("/x/Shop.conn")));
    UpdateNodeTag(c, ConnFile::Title, QStringLiteral("Title"));
    EXPECT_EQ(GetNodeTag(c, TagParametersChanged), Variant(false));
    UpdateNodeTag(c, ConnFile::Title, QStringLiteral("title")); // case counts
    EXPECT_EQ(GetNodeTag(c, TagParametersChanged), Variant(true));
    EXPECT_EQ(GetConnProp(c, ConnFile::Title), QStringLiteral("title"));
}

// Both nodes have a tag; what HasNodeTag tells apart is whether its copy origin is filled.
// CTable::IsCopy has to give the same answer.
TEST_F(TreeFixture, HasNodeTagTellsFilteredCopies)
{
    TreeNode *c = addConnection();
    TreeNode *t = add(c, QStringLiteral("Orders"), LevelObject, otTable);
    TreeNode *copy = add(c, QStringLiteral("Orders1"), LevelObject, otOther, t->Key());
    EXPECT_FALSE(HasNodeTag(t));
    EXPECT_TRUE(HasNodeTag(copy));
    EXPECT_TRUE(CTable(copy).IsCopy());
    EXPECT_FALSE(CTable(t).IsCopy());
}

// The branch is connection, HR, dbo, Tables, Orders, with Orders selected and Sales as an empty
// sibling of HR. A search starts at the node itself and goes up; if that finds nothing, it takes
// the direct child of the wanted level whose branch holds the selection.
TEST_F(TreeFixture, FindNodeOfKindLooksUpOrAtTheSelectedChild)
{
    TreeNode *c = addConnection();
    TreeNode *sales = add(c, QStringLiteral("Sales"), LevelCatalog);
    TreeNode *hr = add(c, QStringLiteral("HR"), LevelCatalog);
    TreeNode *dbo = add(hr, QStringLiteral("dbo"), LevelSchema);
    TreeNode *tables = add(dbo, QStringLiteral("Tables"), LevelTypeFolder);
    TreeNode *orders = add(tables, QStringLiteral("Orders"), LevelObject, otTable);
    orders->setSelected(true);
    EXPECT_EQ(FindNodeOfKind(orders, LevelCatalog), hr);
    EXPECT_EQ(FindNodeOfKind(orders, LevelObject), orders);
    EXPECT_EQ(FindNodeOfKind(orders, LevelConnection), c);
    EXPECT_EQ(FindNodeOfKind(c, LevelCatalog), hr);     // the child holding the selection
    // Orders is selected but lies four levels below the connection, so it isn't a direct child and
    // isn't found.
    EXPECT_EQ(FindNodeOfKind(c, LevelObject), nullptr); // only children are searched
    EXPECT_EQ(FindNodeOfKind(sales, LevelSchema), nullptr);
    // True for any node above the selection, however deep that lies: HR counts because Orders is
    // three levels below it.
    EXPECT_TRUE(NodeOrDescendantSelected(hr));
    EXPECT_FALSE(NodeOrDescendantSelected(sales));
}

// A node whose script differs shows " #" after its name. Caption() removes that only when the node
// was marked through setUnsynced, so it can't be replaced by cutting the last two characters off
// the text.
TEST_F(TreeFixture, CaptionAndUnsyncedMark)
{
    TreeNode *c = addConnection();
    TreeNode *t = add(c, QStringLiteral("Orders"), LevelObject, otTable);
    CNode n(t);
    n.setUnsynced(true);
    EXPECT_EQ(t->Text(), QStringLiteral("Orders #"));
    // Any wrapper of the node reads the caption without the mark.
    EXPECT_EQ(CNode(t).Caption(), QStringLiteral("Orders"));
    n.setUnsynced(false);
    EXPECT_EQ(t->Text(), QStringLiteral("Orders"));
    // A name that ends in the mark's characters keeps them.
    t->setText(QStringLiteral("Orders #"));
    EXPECT_EQ(CNode(t).Caption(), QStringLiteral("Orders #"));
    // A wrapper without a node raises error 91 when its caption is asked for.
    EXPECT_COM_ERROR(CNode().Caption(), 91);
}

// There is no catalog in this tree. With true, the search settles for the connection, or for the
// root when started there; with false, it returns a wrapper without a node.
TEST_F(TreeFixture, CatalogFallsBackToTheConnectionOrTheRoot)
{
    TreeNode *c = addConnection();
    TreeNode *tables = add(c, QStringLiteral("Tables"), LevelTypeFolder);
    EXPECT_EQ(CNode(tables).Catalog(true).Node, c);
    EXPECT_EQ(CNode(tables).Catalog(false).Node, nullptr);
    EXPECT_EQ(CNode(m_root).Catalog(true).Node, m_root);
}

// Under the connection are "dbo", holding the folders Tables and temporary commands, "empty",
// holding a placeholder, and another placeholder. Everything goes except the temporary commands
// and the schema above them, which has to stay so that they keep their place.
TEST_F(TreeFixture, DeleteChildrenKeepsTemporaryCommands)
{
    TreeNode *c = addConnection();
    TreeNode *schema = add(c, QStringLiteral("dbo"), LevelSchema);
    TreeNode *tables = add(schema, QStringLiteral("Tables"), LevelTypeFolder);
    add(tables, QStringLiteral("Orders"), LevelObject, otTable);
    TreeNode *temp = add(schema, TempCommandsName, LevelTypeFolder);
    TreeNode *command = add(temp, QStringLiteral("5"), LevelObject, otCommand);
    TreeNode *other = add(c, QStringLiteral("empty"), LevelSchema);
    addPlaceholder(other);
    addPlaceholder(c);
    // Copied now, because the node is removed below and its pointer can't be used after that.
    const QString tablesKey = tables->Key();

    CNode(c).DeleteChildren();
    EXPECT_EQ(m_tv.node(tablesKey), nullptr);
    EXPECT_EQ(m_tv.node(childKey(c->Key(), QStringLiteral("empty"))), nullptr);
    EXPECT_EQ(m_tv.node(childKey(c->Key(), PlaceholderName)), nullptr);
    // The same node as before, not one made again under the same key, so pointers to the kept
    // branch stay good.
    EXPECT_EQ(m_tv.node(schema->Key()), schema);
    EXPECT_EQ(m_tv.node(command->Key()), command);
    // Only the folder of temporary commands is left; Tables went with its contents.
    EXPECT_EQ(schema->Children(), 1);
}

// For a table or view the search compares the source and the type, so a copy showing a different
// caption doesn't get in the way of its original. With otOther, nodes are found by the text they
// show, which is how the copy and the folder are reached.
TEST_F(TreeFixture, FindObjectMatchesSourcesNotCopyCaptions)
{
    TreeNode *c = addConnection();
    TreeNode *tables = add(c, QStringLiteral("Tables"), LevelTypeFolder);
    TreeNode *orders = add(tables, QStringLiteral("Orders"), LevelObject, otTable);
    // Added by hand because the helper would make the source equal to the caption. Here the
    // caption is "Special" and the source "Orders", and the key is the original's with "1" added.
    TreeNode *copy =
        m_tv.Add(tables, tvwChild, orders->Key() + QStringLiteral("1"), QStringLiteral("Special"), 5);
    SetNodeTagAndIcon(copy, LevelObject, QStringLiteral("Orders"), orders->Key(), QString(), otOther);
    TreeNode *views = add(c, QStringLiteral("Views"), LevelTypeFolder);
    TreeNode *v = add(views, QStringLiteral("Recent"), LevelObject, otView);

    EXPECT_EQ(CNode(c).FindObject(QStringLiteral("Orders"), otTable).Node, orders);
    EXPECT_EQ(CNode(c).FindObject(QStringLiteral("Recent"), otView).Node, v);
    // The name exists, but as a view, so asking for a table finds nothing.
    EXPECT_EQ(CNode(c).FindObject(QStringLiteral("Recent"), otTable).Node, nullptr);
    EXPECT_EQ(CNode(c).FindObject(QStringLiteral("Special"), otTable).Node, nullptr);
    EXPECT_EQ(CNode(c).FindObject(QStringLiteral("Special"), otOther).Node, copy);
    EXPECT_EQ(CNode(c).FindObject(QStringLiteral("Tables"), otOther).Node, tables);
}

// The icon number depends on the type, on whether the object is open and on its script file:
// whether there is one, whether it is read-only and, while comparison is on, whether it differs
// from the database text.
TEST_F(TreeFixture, IconsFollowObjectTypeOpenStateAndScriptFile)
{
    // A connection file gives the script folder: "<folder>/Shop Scripts/<schema>/<name>.<ext>".
    const QString conn = m_dir->filePath(QStringLiteral("Shop.conn"));
    TreeNode *c = addConnection(connProps(conn));
    TreeNode *schema = add(c, QStringLiteral("dbo"), LevelSchema);
    auto object = [&](const QString &name, int type) { return add(schema, name, LevelObject, type); };
    // Writes a script where the program would look for that node's file. The read-only flag is set
    // last, since the file couldn't be opened for writing afterwards.
    auto script = [&](TreeNode *n, const QByteArray &text, bool readOnly) {
        const QString file = CTable(n).ScriptFileName();
        CreateFolderPath(file);
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        setReadOnly(file, readOnly);
    };
    TreeNode *table = object(QStringLiteral("T"), otTable);
    TreeNode *view = object(QStringLiteral("V"), otView);
    TreeNode *fn = object(QStringLiteral("F"), otFunction);
    TreeNode *proc = object(QStringLiteral("P"), otProcedure);
    TreeNode *trigger = object(QStringLiteral("G"), otTrigger);
    TreeNode *seq = object(QStringLiteral("S"), otSequence);
    TreeNode *pkg = object(QStringLiteral("K"), otPackage);

    EXPECT_EQ(CTable(view).ScriptFileName(),
              BuildPath(m_dir->filePath(QStringLiteral("Shop Scripts/dbo")), QStringLiteral("V.vw.sql")));
    // Switched on before the icons are asked for, because a script's contents have no effect on
    // them otherwise. TearDown switches it off again.
    SetCompareScriptFiles(true);
    // The database text is empty here: a script of comments only is in sync, anything else differs.
    script(view, "CREATE VIEW V AS SELECT 1", true);
    script(proc, "-- nothing but a comment\n", true);
    script(trigger, "/* in sync */", false);
    // Open state is part of the tag, so the table shows a different icon although it has no
    // script.
    CTable(table).setIsOpen(true);

    // The table is open. The view's script is read-only and differs, the procedure's is read-only
    // and in sync, and the trigger's is writable and in sync. The function, the sequence and the
    // package have no script.
    struct Case
    {
        TreeNode *node;
        int expected;
    } cases[] = {{table, 6}, {view, 17}, {fn, 9}, {proc, 15}, {trigger, 22}, {seq, 12}, {pkg, 3}};
    for (const Case &k : cases)
        EXPECT_EQ(CNode(k.node).Icon(), k.expected) << k.node->Text().toStdString();
    EXPECT_EQ(CNode(schema).Caption(), QStringLiteral("dbo")); // the view's differing script marks its parent
    // The caption above comes without the mark, while the text shown in the tree has it.
    EXPECT_EQ(schema->Text(), QStringLiteral("dbo #"));
    EXPECT_EQ(CNode(m_root).Icon(), 1);
    EXPECT_EQ(CNode(c).Icon(), 2);
    EXPECT_EQ(CNode(schema).Icon(), 3);

    SetCompareScriptFiles(false);
    // The view now gives 15, the number the procedure had above: both scripts are read-only, and
    // the difference in the view's text no longer counts.
    EXPECT_EQ(CNode(view).Icon(), 15); // without comparison only the read-only state shows
}

// Schema and object names become parts of a path, so names that would climb out of the folder are
// rewritten. The schema ".." turns into "__". In "../../evil" the slashes become underscores,
// giving ".._.._evil", whose dots mean nothing inside a longer name.
TEST_F(TreeFixture, ScriptFilesStayInsideTheScriptFolder)
{
    const QString conn = m_dir->filePath(QStringLiteral("Shop.conn"));
    TreeNode *c = addConnection(connProps(conn));
    TreeNode *schema = add(c, QStringLiteral(".."), LevelSchema);
    TreeNode *view = add(schema, QStringLiteral("../../evil"), LevelObject, otView);
    const QString file = CTable(view).ScriptFileName();
    const QString folder = CConnection(c).ScriptPath();
    EXPECT_EQ(folder, m_dir->filePath(QStringLiteral("Shop Scripts")));
    EXPECT_EQ(file, folder + QStringLiteral("/__/.._.._evil.vw.sql"));
    EXPECT_EQ(CTable(view).ScriptSccsName(), QStringLiteral("$/DbScripts/Shop Scripts/.."));
}

// Without a setting, the script folder lies beside the connection file and takes its name:
// "Shop.conn" gives "Shop Scripts". A relative value is joined to the file's folder, while an
// absolute one, with a drive letter too, is used as it is.
TEST_F(TreeFixture, ScriptPathFromTheConnectionFile)
{
    const QString conn = m_dir->filePath(QStringLiteral("Shop.conn"));
    TreeNode *c = addConnection(connProps(conn));
    // Made once, before any value is written, so the checks below also show that the path is read
    // from the file each time and not kept from here.
    CConnection cc(c);
    struct Case
    {
        // Null stands for no entry in the file. That case has to come first, because the later
        // ones leave their value behind.
        const char *value;
        QString path;
        QString sccs;
    } cases[] = {
        {nullptr, m_dir->filePath(QStringLiteral("Shop Scripts")),
         QStringLiteral("$/DbScripts/Shop Scripts")},
        {"Scripts", m_dir->filePath(QStringLiteral("Scripts")), QStringLiteral("$/DbScripts/Scripts")},
        {"/srv/s", QStringLiteral("/srv/s"), QStringLiteral("$/DbScripts/s")},
        {"C:\\S", QStringLiteral("C:\\S"), QStringLiteral("$/DbScripts/S")},
    };
    for (const Case &k : cases) {
        if (k.value)
            WritePrivateProfileString(QStringLiteral("1"), QStringLiteral("ScriptPath"),
                                      QString::fromUtf8(k.value), conn);
        EXPECT_EQ(cc.ScriptPath(), k.path) << (k.value ? k.value : "(none)");
        // The path for source control takes the last part of the script folder, and a backslash
        // separates parts too: "/srv/s" ends in "s" and "C:\S" in "S".
        EXPECT_EQ(cc.ScriptSccsPath(), k.sccs) << (k.value ? k.value : "(none)");
    }
    // An entry of its own takes precedence over the path derived from the script folder, which is
    // still "C:\S" at this point.
    WritePrivateProfileString(QStringLiteral("1"), QStringLiteral("ScriptSccsPath"), QStringLiteral("$/Mine"),
                              conn);
    EXPECT_EQ(cc.ScriptSccsPath(), QStringLiteral("$/Mine"));
}

// The next caption goes past the highest number in use, so with Command1 and Command3 it is
// Command4 and the gap at 2 stays open. Digits at the end of the given name are not part of it:
// "Command2" gives Command4 as well.
TEST_F(TreeFixture, CommandCaptionsCountOnFromTheFolder)
{
    TreeNode *c = addConnection();
    TreeNode *temp = add(c, TempCommandsName, LevelTypeFolder);
    add(temp, QStringLiteral("Command1"), LevelObject, otCommand);
    add(temp, QStringLiteral("Command3"), LevelObject, otCommand);
    CConnection cc(c);
    EXPECT_EQ(cc.NextCommandCaption(QStringLiteral("Command")), QStringLiteral("Command4"));
    EXPECT_EQ(cc.NextCommandCaption(QStringLiteral("Command2")), QStringLiteral("Command4"));
    // No caption in the folder begins with "Query", so counting goes on from the number in the
    // name itself.
    EXPECT_EQ(cc.NextCommandCaption(QStringLiteral("Query7")), QStringLiteral("Query8"));
    EXPECT_EQ(cc.Index(), 1);
    // The helper passes no ADO connection, and that is what makes a connection count as the
    // scribbling-block.
    EXPECT_TRUE(cc.IsScribble());
}

// The block's node appears with the first scratch table. Tables made without a name are numbered
// from 0, and closing the block asks first and starts the numbering again.
TEST_F(TreeFixture, ScratchTablesAndTheScribblingBlock)
{
    ScopedScriptedPresenter answers;
    EXPECT_TRUE(m_tree->CloseConScribble()); // none yet: no question
    EXPECT_EQ(answers->asked().size(), 0u);

    const QString first = m_tree->NewTblScribble({});
    TreeNode *block = m_tree->scribbleNode();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->Text(), QStringLiteral("Scribbling-block"));
    // A child's key is the parent's key, a zero character, the name and another zero character.
    // NewTblScribble returns this key, not the caption.
    EXPECT_EQ(first, block->Key() + QChar(0) + QStringLiteral("0") + QChar(0));
    EXPECT_EQ(m_tv.node(first)->Text(), QStringLiteral("0"));
    EXPECT_EQ(m_tv.node(first)->Image(), Variant(int32_t(5)));
    // The block remembers the newest table as its last object.
    EXPECT_EQ(GetNodeTag(block, TagLastObjectKey), Variant(first));
    const QString second = m_tree->NewTblScribble({});
    EXPECT_EQ(m_tv.node(second)->Text(), QStringLiteral("1"));
    EXPECT_EQ(m_tv.SelectedItem(), m_tv.node(second));

    // Answers are set before the call that asks. After Cancel the block stays open and the counter
    // keeps the 2 it reached with the tables "0" and "1".
    answers->answer(vbCancel);
    EXPECT_FALSE(m_tree->CloseConScribble());
    EXPECT_EQ(m_tree->scratchCounter(), 2);
    answers->answer(vbOK);
    EXPECT_TRUE(m_tree->CloseConScribble());
    // Back at 0, so the next unnamed table would be called "0" again.
    EXPECT_EQ(m_tree->scratchCounter(), 0);
    EXPECT_EQ(answers->asked().back().title, QStringLiteral("Close Scribbling-block"));
}

// CScribbleBlock is a single instance that outlives a tree, and it finds its tables by the keys of
// that tree's nodes. If they stayed after the tree is gone, a new tree that gives out the same
// keys would open old tables.
TEST_F(TreeFixture, TheScratchTablesGoWithTheTreeThatKeysThem)
{
    const QString key = m_tree->NewTblScribble(QStringLiteral("kept"));
    CScribbleBlock::instance().NewTable(key, nullptr);
    // Makes sure there is something to clear; without a table the check after the reset would pass
    // for nothing.
    ASSERT_FALSE(CScribbleBlock::instance().isEmpty());
    // A tree made after it numbers its scratch tables from the start again: nothing of the old ones
    // answers to those keys.
    m_tree.reset();
    EXPECT_TRUE(CScribbleBlock::instance().isEmpty());
    TreeView again;
    m_tree = makeConnectionsTree(again);
    // Null means that the key no longer leads to a table, although the new tree could give it out
    // again.
    EXPECT_EQ(CScribbleBlock::instance().OpenTable(key), nullptr);
}

// Bold is set on the tree's own item, which a node learns of while it is selected. The first call
// therefore does nothing, the second works, and the third works without the selection because the
// item was remembered.
TEST_F(TreeFixture, BoldNeedsAKnownItemOrTheSelection)
{
    TreeNode *c = addConnection();
    TreeNode *t = add(c, QStringLiteral("Orders"), LevelObject, otTable);
    CNode(t).setBold(true);
    EXPECT_FALSE(t->Bold());
    t->setSelected(true);
    CNode(t).setBold(true);
    EXPECT_TRUE(t->Bold());
    // Moves the selection away from the table, so the next call can't rely on it.
    c->setSelected(true);
    CNode(t).setBold(false); // the item is known now
    EXPECT_FALSE(t->Bold());
}

// Sends a tool tip event to each row and expects the whole text as the tip just where the row is
// too narrow for it.
TEST_F(TreeFixture, CutOffTextsShowWholeAsToolTips)
{
    // Two files of one folder: their connection captions differ only at the end, beyond the tree's edge.
    const QString folder = QStringLiteral("Jet SQLite /tmp/a-rather-long-temporary-folder-name-XXXXXX/");
    TreeNode *a = addConnection();
    a->setText(folder + QStringLiteral("first.sqlite"));
    TreeNode *b = addConnection();
    b->setText(folder + QStringLiteral("second.sqlite"));
    TreeNode *shortName = add(a, QStringLiteral("main"), LevelCatalog);
    // Both levels have to be open, or the rows below would have no place on the screen to point
    // at.
    m_root->setExpanded(true);
    a->setExpanded(true);
    // Under a window manager the window takes a size, and is painted, only once the manager has mapped
    // and configured it, some time after it is asked for.
    m_tv.resize(160, 300);
    m_tv.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_tv));
    // Being exposed isn't enough: the checks depend on the 160 pixels asked for, and the window
    // may get them later.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_tv.width() == 160; }));
    QCoreApplication::processEvents();
    struct Case
    {
        TreeNode *node;
        bool cutOff;
    } cases[] = {{shortName, false}, {a, true}, {b, true}};
    for (const Case &c : cases) {
        EXPECT_EQ(m_tv.TextCutOff(c.node), c.cutOff) << c.node->Text().toStdString();
        const QRect r = m_tv.visualItemRect(m_tv.itemOf(c.node));
        // The first position is within the viewport and finds the row; the second is the same
        // point on the screen, where the tip appears.
        QHelpEvent help(QEvent::ToolTip, r.center(), m_tv.viewport()->mapToGlobal(r.center()));
        QCoreApplication::sendEvent(m_tv.viewport(), &help);
        // The short name comes first, when no tip has been shown yet, and the two long texts
        // differ at the end, so a tip left from an earlier row can't pass for the right one.
        EXPECT_EQ(QToolTip::text() == c.node->Text(), c.cutOff) << c.node->Text().toStdString();
    }
    // Wide enough, nothing is cut off.
    m_tv.resize(1200, 300);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_tv.width() == 1200; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_tv.TextCutOff(a));
}

// The names are added out of order and in mixed case. Sorting by character codes would put the
// capitals before all small letters and the accented name last, so the expected list comes out
// only with a comparison that follows the language.
TEST_F(TreeFixture, SortedChildrenIgnoreCaseAndFollowTheLanguage)
{
    TreeNode *c = addConnection();
    TreeNode *folder = add(c, QStringLiteral("Tables"), LevelTypeFolder);
    for (const char *name : {"Staff Members", "departments", "Zebra", "\xc3\x89tages", "apples", "Apples"})
        add(folder, QString::fromUtf8(name), LevelObject, otTable);
    // A QLocale made without arguments is the current default, kept here so that it can be put
    // back.
    const QLocale language;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    // The existing children are sorted in this call with the default language of the moment, so
    // the old default may return only after it.
    folder->setSorted(true);
    QLocale::setDefault(language);
    QStringList order;
    for (TreeNode *n = folder->Child(); n; n = n->Next())
        order << n->Text();
    // The accented name stands where an E would, between "departments" and "Staff Members".
    // "apples" was added before "Apples" but comes after it, so names differing only in case have
    // an order of their own, not the order of adding.
    EXPECT_EQ(order, (QStringList{"Apples", "apples", "departments", QString::fromUtf8("\xc3\x89tages"),
                                  "Staff Members", "Zebra"}));
}

} // namespace
