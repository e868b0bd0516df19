/*
 * Wraps a node of the database tree and answers questions about its place in it: which connection,
 * catalog, schema and object it belongs to, and how that place is written in SQL. Most methods
 * start from the level of the node and reach the enclosing levels through FindNodeOfKind, so a
 * wrapper with a null Node is a normal answer meaning not found. The state lives in the tree
 * itself, as item text, item data and tags, which several wrappers of one node share; only the
 * unsynced flag belongs to the wrapper. Searches downwards load missing children first, and work
 * on the server goes through the connection found from the node.
 */
#include "CNode.h"

#include "CConnection.h"
#include "CTable.h"
#include "ComError.h"
#include "Connection.h"
#include "Conversions.h"
#include "DataBases.h"
#include "Dialect.h"
#include "Global.h"
#include "Recordset.h"
#include "TreeModel.h"
#include "TreeNodes.h"
#include "Util.h"

using namespace Global;

namespace {
const QString unsyncedMark = QStringLiteral(" #");
// The tree item's data that tells that its text carries the mark.
constexpr int unsyncedRole = Qt::UserRole + 0x23;

// Turns a null node into error ObjectVariableNotSet before it is dereferenced; callers that accept
// a missing node test for it themselves.
TreeNode *requireNode(TreeNode *node)
{
    if (!node)
        raiseError(vbErr::ObjectVariableNotSet);
    return node;
}

int objectTypeOf(TreeNode *node)
{
    try {
        return NodeTag(node).objectType();
    } catch (const ComError &e) {
        noteGonePast("a node without a tag matches no object type", e);
        return otOther - 1; // no tag: matches no object type
    }
}

// Loads the node's children, all of them before the caller looks among them.
void load(TreeNode *node)
{
    const QString key = node->Key();
    TreeModel::holding(node).loadChildren(node);
    DataBases::FinishLoads(key);
}
} // namespace

// A first child without an image stands for children that have not been loaded yet. A null node
// and a node without children both give false, so false alone does not prove that anything was
// loaded.
bool firstChildIsPlaceholder(TreeNode *node)
{
    TreeNode *c = node ? node->Child() : nullptr;
    return c && c->Image().isEmpty();
}

QString CNode::Caption() const
{
    TreeNode *node = requireNode(Node);
    QString text = node->Text();
    // Only a mark this wrapper class put there comes off: a name may end in the same two characters.
    if (node->data(unsyncedRole).toBool() && text.endsWith(unsyncedMark))
        text.chop(unsyncedMark.size());
    return text;
}

// The mark follows this wrapper's own flag, not what the item already carries. Text and item data
// are written together, because Caption() strips the mark only when the data says it was put
// there.
void CNode::setCaption(const QString &caption)
{
    TreeNode *node = requireNode(Node);
    node->setText(m_unsynced ? caption + unsyncedMark : caption);
    node->setData(unsyncedRole, m_unsynced);
}

// Caption() takes off the old mark by the item data still stored, and setCaption() then writes the
// new state. Setting true twice on "orders" therefore leaves "orders #" and not "orders # #".
void CNode::setUnsynced(bool unsynced)
{
    m_unsynced = unsynced;
    setCaption(Caption());
}

CConnection CNode::Connection() const
{
    CConnection c;
    goPast("a node outside a connection has none", [&] { c.Node = FindNodeOfKind(Node, LevelConnection); });
    return c;
}

// A server with several databases runs unqualified SQL, and the dialect's terms that ask for DATABASE(),
// in the connection's default database: work on a node's objects must find them in the node's catalog.
// While the table picker is open the user only browses other catalogs for names, and the connection keeps
// the database the SQL editor runs in.
CConnection CNode::UseCatalog() const
{
    // Without a catalog above the node, or without an open connection, the connection comes back
    // as it is. A switch that fails is raised with the catalog's name in front, since going on
    // would run the caller's unqualified SQL in the wrong database.
    CConnection c = Connection();
    if (TreeModel::holding(Node).tablePicker())
        return c;
    TreeNode *catalog = FindNodeOfKind(Node, LevelCatalog);
    std::shared_ptr<ado::Connection> cnn;
    goPast("a connection that is not open has no database to switch to", [&] { cnn = c.AdoConnection(); });
    if (catalog && cnn) {
        try {
            if (cnn->DefaultDatabase() != catalog->Text())
                cnn->setDefaultDatabase(catalog->Text());
        } catch (const ComError &e) {
            throw ComError(e.number(),
                           QStringLiteral("Cannot switch to Database \"") + catalog->Text() +
                               QStringLiteral("\".\r\n") + e.description(),
                           e.source(), e.helpFile(), e.helpContext());
        }
    }
    return c;
}

int CNode::typ() const
{
    return levelOf(Node);
}

QString CNode::Kind() const
{
    try {
        return NodeTag(Node).kind();
    } catch (const ComError &e) {
        noteGonePast("a node without a tag has no kind", e);
        return {};
    }
}

// Looks at the direct parent only, and gives an empty string unless that parent is an object of
// the container type.
QString CNode::ContainerKind() const
{
    if (!Node)
        return {};
    TreeNode *p = Node->Parent();
    if (p && levelOf(p) == LevelObject && objectTypeOf(p) == otContainer)
        return CNode(p).Kind();
    return {};
}

CNode CNode::Parent() const
{
    return CNode(Node ? Node->Parent() : nullptr);
}

namespace {
// Empties the tree below a node but keeps the catalog and schema levels as long as something
// remains in them. The folder of temporary commands is left standing, and so are the levels above
// it, because their child count does not drop to zero.
void deleteChildrenOf(TreeNode *node)
{
    TreeNodes *tv = node->store();
    // The children are copied first: removing one while counting through the node would shift the
    // indexes and skip its neighbour.
    std::vector<TreeNode *> children;
    for (int i = 0; i < node->Children(); ++i)
        children.push_back(node->child(i));
    for (TreeNode *c : children) {
        if (!c)
            continue;
        try {
            const int level = levelOf(c);
            if (level > LevelSchema || level == 0) {
                if (level == LevelTypeFolder && c->Key().endsWith(TempCommandsName))
                    continue;
                tv->Remove(c);
            } else {
                deleteChildrenOf(c);
                if (c->Children() == 0)
                    tv->Remove(c);
            }
        } catch (const ComError &e) {
            Err().set(e);
            noteGonePast("a child that cannot be taken away stays, and its siblings still go", e);
        }
    }
}
} // namespace

void CNode::DeleteChildren()
{
    if (Node)
        deleteChildrenOf(Node);
}

// With fAlwaysANode the search falls back to the connection and then to the root, so the result
// may be a node of another level than a catalog. Callers that need a real catalog pass false.
CNode CNode::Catalog(bool fAlwaysANode) const
{
    TreeNode *n = FindNodeOfKind(Node, LevelCatalog);
    if (!n && fAlwaysANode) {
        n = FindNodeOfKind(Node, LevelConnection);
        if (!n)
            n = FindNodeOfKind(Node, LevelRoot);
    }
    return CNode(n);
}

CNode CNode::Schema() const
{
    return CNode(FindNodeOfKind(Node, LevelSchema));
}

CNode CNode::TableType() const
{
    return CNode(FindNodeOfKind(Node, LevelTypeFolder));
}

CTable CNode::Table() const
{
    return CTable(FindNodeOfKind(Node, LevelObject));
}

// Takes the login's user name as the schema name; the result is empty when the connection is not
// there or does not tell it.
QString CNode::DefaultSchemaName() const
{
    QString name;
    goPast("a connection that tells no user name has no default schema", [&] {
        if (auto cnn = Connection().AdoConnection())
            name = CStr(cnn->Properties().Item(QStringLiteral("User Name")).Value());
    });
    return name;
}

namespace {
QString currentSchema(const CConnection &connection)
{
    QString current;
    goPast("a schema the server does not name is not looked for", [&] {
        if (!connection.Node || connection.dialect().currentSchemaQuery().isEmpty())
            return;
        if (auto cnn = connection.AdoConnection()) {
            auto rs = cnn->Execute(connection.dialect().currentSchemaQuery());
            if (rs && !rs->EOF_())
                current = CStr(rs->Fields().Item(0)->Value());
        }
    });
    return current;
}
} // namespace

// With an empty strSchema the name to look for becomes the user name, provided the connection
// reports schema usage. If no name comes out of that, the answer is the catalog, or failing that
// the connection, in place of a schema.
CNode CNode::FindSchema(const QString &strSchema) const
{
    QString name = strSchema;
    if (name.isEmpty()) {
        goPast("a provider that does not say whether it has schemas is looked in at the catalog", [&] {
            auto cnn = Connection().AdoConnection();
            if (cnn && CLng(cnn->Properties().Item(QStringLiteral("Schema Usage")).Value()) != 0)
                name = DefaultSchemaName();
        });
    }
    // Above the databases, a name without one is in the database the connection works in.
    CNode own;
    if (typ() < LevelCatalog)
        goPast("a connection that names no database of its own is looked in from its node",
               [&] { own = Connection().OwnCatalog(); });
    if (name.isEmpty()) {
        CNode c = Catalog(false);
        if (c.Node)
            return c;
        if (own.Node)
            return own;
        return CNode(FindNodeOfKind(Node, LevelConnection));
    }
    TreeNode *start = nullptr;
    // Any schema node will do as a start, since the search rewinds to its first sibling. From
    // above the schemas the way down follows first children, beginning in the connection's own
    // catalog when there is one.
    if (typ() < LevelSchema) {
        start = own.Node ? own.Node : Node;
        while (start && levelOf(start) != LevelSchema && start->Children() > 0)
            start = start->Child();
    } else {
        start = Schema().Node;
    }
    if (!start)
        return {};
    for (TreeNode *s = start->FirstSibling(); s; s = s->Next())
        if (s->Text() == name)
            return CNode(s);
    // Runs only when the caller named no schema; a named schema that is missing must not turn into
    // another one. With user "app" and current schema "public", the first loop finds no "app" and
    // this one returns "public".
    if (strSchema.isEmpty()) {
        // PostgreSQL puts a name without a schema into the first schema of its search path that exists:
        // the user's own only where one is named after the user, otherwise the next one (public).
        const QString current = currentSchema(Connection());
        for (TreeNode *s = current.isEmpty() ? nullptr : start->FirstSibling(); s; s = s->Next())
            if (s->Text() == current)
                return CNode(s);
    }
    return {};
}

namespace {
// Searches depth first and returns the first match, testing a node before its children. Nodes are
// compared by the source in their tag, with copies passed over; for otOther the visible text
// counts too.
TreeNode *searchBelow(TreeNode *node, const QString &name, int eType)
{
    for (int i = 0; i < node->Children(); ++i) {
        TreeNode *c = node->child(i);
        if (objectTypeOf(c) == eType) {
            bool match = false;
            goPast("an object whose tag cannot be read is not the one looked for", [&] {
                if (eType == otOther && c->Text() == name)
                    match = true;
                else if (NodeTag(c).copyOrigin().isEmpty() && NodeTag(c).source() == name)
                    match = true;
            });
            if (match)
                return c;
        }
        // A branch is loaded only when the search reaches it, so a match found earlier spares the
        // remaining loads. The load must come before the descent, which would otherwise see just
        // the placeholder.
        if (c->Children() > 0) {
            if (firstChildIsPlaceholder(c))
                load(c);
            if (TreeNode *found = searchBelow(c, name, eType))
                return found;
        }
    }
    return nullptr;
}
} // namespace

CNode CNode::FindObject(const QString &strObject, int eType) const
{
    if (!Node)
        return {};
    // Packages are looked for as containers, the type their nodes carry in the tree.
    if (eType == otPackage)
        eType = otContainer;
    // A package body is reached by its key, not by searching. With "/" for the separator, schema
    // key S and package P give "S/Packages/P/Package Body". Selecting it changes the active node
    // of the tree, and a node outside a schema raises an error.
    if (eType == otPackageBody) {
        const QString key =
            Util::instance().format(QStringLiteral("{0}{1}Packages{1}{2}{1}Package Body"),
                                    requireNode(Schema().Node)->Key(), QString(KeySep), strObject);
        TreeModel &tree = TreeModel::holding(Node);
        tree.SelectNode(key);
        return tree.ActiveCNode();
    }
    // Either way no load is left pending when the search starts: load() finishes its own, and the
    // other branch waits for one already under way.
    if (firstChildIsPlaceholder(Node))
        load(Node);
    else
        DataBases::FinishLoads(Node->Key());
    return CNode(searchBelow(Node, strObject, eType));
}

void CNode::OpenNode()
{
    if (!Node)
        return;
    goPast("the table window shows its own failure to open; a node whose level cannot be read opens nothing",
           [&] {
               switch (typ()) {
               case LevelObject: {
                   CTable t(Node);
                   t.OpenNode();
                   break;
               }
               case LevelRoot:
                   Node->setExpanded(true);
                   if (hooks().openJet)
                       hooks().openJet();
                   break;
               default:
                   break;
               }
           });
}

void CNode::setBold(bool fBold)
{
    if (!Node)
        return;
    try {
        // A node without an item handle is touched only while it is selected, and then receives a
        // nonzero handle, so later calls reach it even when the selection has moved on.
        if (NodeTag(Node).itemHandle() == 0) {
            if (!Node->Selected())
                return;
            // The tree item itself stands for the window handle of the item.
            NodeTag(Node).setItemHandle(1);
        }
        Node->setBold(fBold);
    } catch (const ComError &e) {
        Err().set(e);
        noteGonePast("the bold mark only pictures the node's open window", e);
    }
}

// Builds the name from the outside in, each level asking the one above for its part with a point
// as postfix. With "sales" active, "dbo" not the default schema and no quoting needed, table
// "orders" gives "dbo.orders", and "sales.dbo.orders" with fFull.
QString CNode::SqlName(const QString &strPostfix, bool fFull) const
{
    QString out;
    switch (typ()) {
    case LevelCatalog: {
        const QString name = Caption();
        if (fFull || name != TreeModel::holding(Node).ActiveCatalogCaption())
            out = Connection().DecorateName(name);
        break;
    }
    case LevelSchema: {
        out = Catalog(false).SqlName(QStringLiteral("."), fFull);
        const QString name = Caption();
        // Leaving out the default schema keeps a catalog already written: the part becomes
        // "sales." and the postfix adds its own point, giving "sales..orders".
        if (fFull || name != DefaultSchemaName())
            out += Connection().DecorateName(name);
        break;
    }
    case LevelObject: {
        out = Schema().SqlName(QStringLiteral("."), fFull);
        // Where the tree has no schema level, the catalog stands directly before the object.
        if (!Schema().Node)
            out = Catalog(false).SqlName(QStringLiteral("."), fFull);
        out += Connection().DecorateName(Table().DbObjectName());
        break;
    }
    default:
        break;
    }
    // A part left out altogether must not leave a lone point behind.
    if (!out.isEmpty())
        out += strPostfix;
    return out;
}

int CNode::Icon() const
{
    const int level = typ();
    if (level == LevelRoot)
        return 1;
    if (level == LevelConnection)
        return 2;
    if (level != LevelObject)
        return 3;
    CTable t(Node);
    // Each list is ordered open, closed, then four closed states with a script file: plain,
    // locked, unsynced, and both. Lists of two entries have no script states.
    static const std::vector<int> view{6, 5, 14, 15, 16, 17}, sequence{13, 12, 26, 27, 28, 29},
        procedure{8, 7, 14, 15, 16, 17}, function{10, 9, 18, 19, 20, 21}, container{4, 3},
        trigger{11, 11, 22, 23, 24, 25}, table{6, 5};
    const std::vector<int> *list = &table;
    switch (t.ObjectType()) {
    case otView:
        list = &view;
        break;
    case otSequence:
    case otSequenceScript:
        list = &sequence;
        break;
    case otProcedure:
        list = &procedure;
        break;
    case otFunction:
        list = &function;
        break;
    case otPackage:
    case otPackageBody:
    case otContainer:
        list = &container;
        break;
    case otTrigger:
        list = &trigger;
        break;
    default:
        break;
    }
    // A closed view whose script file is locked and unsynced gets 2 + 1 + 2 = 5, which is image
    // 17. The size test keeps tables and containers from indexing past their two entries.
    std::size_t at = 1;
    if (t.IsOpen()) {
        at = 0;
    } else if (list->size() > 2 && t.HasScriptFile()) {
        at = 2;
        if (t.IsScriptFileLocked())
            at += 1;
        if (t.IsScriptFileUnsynced())
            at += 2;
    }
    return (*list)[at];
}

void CNode::SaveScript()
{
    switch (typ()) {
    case LevelTypeFolder: {
        // The list is taken before any save, so the loop does not depend on the folder's children
        // staying in place meanwhile.
        std::vector<TreeNode *> children;
        for (int i = 0; i < Node->Children(); ++i)
            children.push_back(Node->child(i));
        for (TreeNode *c : children) {
            CNode n(c);
            n.SaveScript();
        }
        break;
    }
    case LevelObject: {
        CTable t = Table();
        t.SaveScript();
        // Saving can change whether a script file exists and is in step, and the icon shows both,
        // so it is worked out again afterwards.
        Node->setImage(int32_t(Icon()));
        break;
    }
    default:
        Bell();
        break;
    }
}
