#include "DataBases.h"

#include "CConnection.h"
#include "CNode.h"
#include "CScribbleBlock.h"
#include "CTable.h"
#include "Catalog.h"
#include "ComError.h"
#include "Connection.h"
#include "ConnectionEngine.h"
#include "Conversions.h"
#include "Dialect.h"
#include "Global.h"
#include "NodeNameOrder.h"
#include "ObjectWindows.h"
#include "Recordset.h"
#include "Table.h"
#include "TreeModel.h"
#include "TreeNodes.h"
#include "Util.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

using namespace Global;

namespace DataBases {

int ObjectTurnMilliseconds = 20;

namespace {
QString textOf(const Variant &v)
{
    if (v.isNull() || v.isEmpty())
        return {};
    try {
        return CStr(v);
    } catch (const ComError &e) {
        noteGonePast("a value that is no text shows as no name", e);
        return {};
    }
}

Variant field(ado::Recordset &rs, int i)
{
    return rs.Fields().Item(i)->Value();
}

// Adds a child, or finds the one with that key: an existing node stays as it is.
TreeNode *addOrFind(TreeNodes *tv, TreeNode *relative, int relationship, const QString &key,
                    const QString &text, const Variant &image, bool *added = nullptr)
{
    if (added)
        *added = false;
    if (TreeNode *n = tv->node(key))
        return n;
    TreeNode *n = tv->Add(relative, relationship, key, text, image);
    if (added)
        *added = true;
    return n;
}

void addPlaceholder(TreeNode *node)
{
    TreeNodes *tv = node->store();
    const QString key = childKey(node->Key(), PlaceholderName);
    if (!tv->node(key))
        tv->Add(node, tvwChild, key, QString());
}

// Adds a catalog or schema node below `parent` when it is missing.
TreeNode *ensureLevelNode(TreeNode *parent, const QString &name, int level)
{
    TreeNodes *tv = parent->store();
    bool added = false;
    TreeNode *n = addOrFind(tv, parent, tvwChild, childKey(parent->Key(), name), name, int32_t(3), &added);
    if (added) {
        n->setExpandedImage(int32_t(4));
        SetNodeTagAndIcon(n, level, QString(), QString(), QString(), otOther);
    }
    return n;
}

// The node's connection in the node's database; null, the reason in Err, where it cannot be switched
// there: the load notes it.
std::shared_ptr<ado::Connection> adoOf(CNode &node)
{
    Err().Clear();
    try {
        return node.UseCatalog().AdoConnection();
    } catch (const ComError &e) {
        // Handed on: the caller notes the failure on the node it loads.
        Err().set(e);
        return nullptr;
    }
}

// What kept a load from reading a node's objects: the tree would only show fewer nodes, so the status
// bar says it once the load is over.
QString &loadFailure()
{
    static QString text;
    return text;
}

// Shows the failure in the status bar once the load is over (the first of a load's failures).
void showLoadFailure(const QString &nodeText, const QString &description)
{
    if (loadFailure().isEmpty())
        loadFailure() =
            QStringLiteral("The objects of \"%1\" could not be read: %2").arg(nodeText, description);
}

void showLoadFailure(CNode &node, const QString &description)
{
    showLoadFailure(node.Node ? node.Node->Text() : QString(), description);
}

Variant restrictionsOf(const std::vector<Variant> &values)
{
    return Variant(SafeArray::fromList(values));
}

struct StatusScope
{
    WaitCursor cursor;
    StatusScope() { setStatusText(QStringLiteral("Reading SchemaInfo...")); }
    ~StatusScope()
    {
        Err().Clear();
        setStatusText(std::exchange(loadFailure(), QString()));
    }
};
} // namespace

QString DriverName(ado::Connection &connection)
{
    return ado::driverName(connection);
}

QString FolderText(const QString &typeText, const QString &driverName)
{
    QString t = typeText;
    if (t.startsWith(QLatin1Char('*')))
        t = t.mid(1);
    if (t == QLatin1String("2"))
        t = QStringLiteral("PROCEDURE");
    else if (t == QLatin1String("3"))
        t = Dialect(driverName, QString()).queriesAreProcedures() ? QStringLiteral("PROCEDURE")
                                                                  : QStringLiteral("FUNCTION");
    return CollectionName(t);
}

int ObjectTypeOf(const QString &typeText)
{
    const QString t = typeText == QLatin1String("PACKAGE") ? QStringLiteral("*PACKAGE") : typeText;
    if (t == QLatin1String("VIEW") || t == QLatin1String("SYSTEM VIEW"))
        return otView;
    if (t == QLatin1String("SYNONYM"))
        return otSynonym;
    if (t == QLatin1String("PROCEDURE") || t == QLatin1String("SYSTEM PROCEDURE") || t == QLatin1String("2"))
        return otProcedure;
    if (t == QLatin1String("FUNCTION") || t == QLatin1String("SYSTEM FUNCTION") || t == QLatin1String("3"))
        return otFunction;
    if (t == QLatin1String("TRIGGER"))
        return otTrigger;
    if (t == QLatin1String("SEQUENCE"))
        return otSequence;
    if (t == QLatin1String("COMMAND TEXT"))
        return otCommand;
    if (t.startsWith(QLatin1Char('*')))
        return otContainer;
    return otTable;
}

void ExpandNode(CNode *node)
{
    try {
        CNode n = node ? *node : TreeModel::program().ActiveCNode();
        if (!n.Node) {
            ReloadAllCatalogs();
            return;
        }
        switch (n.typ()) {
        case LevelConnection: {
            CConnection c(n.Node);
            LoadCatalogs(&c);
            break;
        }
        case LevelCatalog:
            LoadSchemas(n);
            break;
        case LevelSchema:
            LoadObjects(&n);
            break;
        case LevelTypeFolder:
        case LevelObject: {
            const bool selected = tree() && tree()->SelectedItem() == n.Node;
            LoadObjects(&n, {}, selected ? n.Node->Key() : QString());
            break;
        }
        default:
            ReloadAllCatalogs();
            break;
        }
    } catch (const ComError &e) {
        Err().set(e);
        noteGonePast("each level's load notes its own failure on its node; a node whose level cannot be read "
                     "loads nothing",
                     e);
    }
}

void ReloadAllCatalogs()
{
    ConnectionRegistry &all = TreeModel::program().connections();
    for (int n = 1; n <= all.count(); ++n) {
        try {
            if (!ConnectionNode(n))
                continue;
            // The scribbling-block has no catalog; reloading it would only drop its scratch-table nodes.
            if (!all.at(n).connection)
                continue;
            CConnection c(ConnectionNode(n));
            LoadCatalogs(&c);
        } catch (const ComError &e) {
            Err().set(e);
            noteGonePast("a connection whose catalogs cannot be read keeps its tree, and the others are "
                         "still reloaded",
                         e);
        }
    }
}

int LoadCatalogs(CConnection *connection)
{
    try {
        CConnection c;
        if (connection) {
            c = *connection;
        } else if (auto active = TreeModel::program().UseActiveCatalog()) {
            c = *active;
        }
        if (!c.Node)
            return 0;
        CNode connectionNode(c.Node);
        connectionNode.DeleteChildren();
        Err().Clear();
        std::shared_ptr<ado::Recordset> rs;
        try {
            auto cnn = c.AdoConnection();
            if (!cnn)
                raiseError(vbErr::ObjectVariableNotSet);
            rs = cnn->OpenSchema(ado::adSchemaCatalogs);
        } catch (const ComError &e) {
            noteGonePast("a provider without the catalogs rowset is read by its schemata", e);
            rs.reset();
        }
        if (!rs || rs->EOF_())
            return LoadSchemas(connectionNode);
        // Some engines' catalogs rowset names their data dictionary, no level of the tree (Advantage's).
        const bool dictionary =
            rs->ActiveConnection() && Dialect::of(*rs->ActiveConnection()).catalogsNameItsDictionary();
        for (; !rs->EOF_(); rs->MoveNext()) {
            const QString name = textOf(field(*rs, 0));
            if (name.isEmpty() || dictionary)
                return LoadSchemas(connectionNode);
            TreeNode *catalog = ensureLevelNode(c.Node, name, LevelCatalog);
            if (catalog->Children() == 0) {
                addPlaceholder(catalog);
            } else {
                CNode kept(catalog);
                LoadSchemas(kept);
            }
            Err().Clear();
        }
        rs->Close();
    } catch (const ComError &e) {
        Err().set(e);
        noteGonePast("the catalogs read before the failure stay in the tree, and the caller finds it in Err",
                     e);
    }
    return 0;
}

int LoadSchemas(CNode &node)
{
    try {
        if (!node.Node)
            return 0;
        const bool isCatalog = node.typ() == LevelCatalog;
        const Variant restriction = isCatalog ? Variant(node.Caption()) : Variant();
        node.DeleteChildren();
        Err().Clear();
        std::shared_ptr<ado::Recordset> rs;
        try {
            auto cnn = adoOf(node);
            if (!cnn)
                raiseError(vbErr::ObjectVariableNotSet);
            rs = cnn->OpenSchema(ado::adSchemaSchemata, restrictionsOf({restriction}));
        } catch (const ComError &e) {
            noteGonePast("a provider without the schemata rowset has its objects below the node itself", e);
            rs.reset();
        }
        // Without a schema level the objects hang below the node itself. A provider that lists its
        // catalogs as schemata without schema names (SQLite) has none either: its rows would only give
        // the catalog another placeholder, and the catalog could never be opened.
        const bool noSchemas = !rs || rs->EOF_() || textOf(field(*rs, 1)).isEmpty();
        if (noSchemas) {
            const int count = LoadObjects(&node, {}, {}, QStringLiteral("Tables"));
            // A node whose objects could not be read has its placeholder again: expanding it now would
            // only try again at once.
            if (TreeNode *selected = tree() ? tree()->SelectedItem() : nullptr;
                selected && !firstChildIsPlaceholder(selected))
                selected->setExpanded(true);
            return count;
        }
        TreeNodes *tv = node.Node->store();
        TreeNode *connectionNode = FindNodeOfKind(node.Node, LevelConnection);
        for (; !rs->EOF_(); rs->MoveNext()) {
            try {
                TreeNode *parent = connectionNode;
                const Variant catalog = field(*rs, 0);
                if (!catalog.isNull() && !textOf(catalog).isEmpty())
                    parent = ensureLevelNode(parent, textOf(catalog), LevelCatalog);
                const Variant schema = field(*rs, 1);
                if (!schema.isNull() && !textOf(schema).isEmpty()) {
                    const QString name = textOf(schema);
                    const QString key = childKey(parent->Key(), name);
                    TreeNode *s = tv->node(key);
                    if (!s) {
                        QString at = parent->Key();
                        int relationship = tvwChild;
                        InsertPosition(at, relationship);
                        s = tv->Add(at, relationship, key, name, int32_t(3));
                        s->setExpandedImage(int32_t(4));
                        SetNodeTagAndIcon(s, LevelSchema, QString(), QString(), QString(), otOther);
                    }
                    parent = s;
                }
                addPlaceholder(parent);
            } catch (const ComError &e) {
                Err().set(e);
                noteGonePast("a schema row that cannot be made a node is left out, and the rows after it are "
                             "still read",
                             e);
            }
            Err().Clear();
        }
        rs->Close();
    } catch (const ComError &e) {
        Err().set(e);
        noteGonePast("the schemas read before the failure stay in the tree, and the caller finds it in Err",
                     e);
    }
    return 0;
}

void InsertPosition(QString &key, int &relationship)
{
    relationship = tvwChild;
    try {
        TreeNode *n = tree() ? tree()->node(key) : nullptr;
        if (!n || n->Children() == 0)
            return;
        TreeNode *last = n->child(n->Children() - 1);
        if (last && levelOf(last) == LevelTypeFolder && last->Key().endsWith(TempCommandsName)) {
            relationship = tvwPrevious;
            key = last->Key();
        }
    } catch (const ComError &e) {
        Err().set(e);
        noteGonePast("a node whose last child cannot be read takes the new one at its end", e);
    }
    Err().Clear();
}

namespace {

// One rowset an object load reads: the catalog's tables, then (professional mode) the procedures.
struct ObjectSource
{
    std::shared_ptr<ado::Recordset> rs;
    bool professional = false;
    bool procedures = false;
};

// A load of a node's objects. The catalog's rows are read and their nodes added a part at a time, over
// turns of the event loop, in the order the catalog gives them: a schema of tens of thousands of tables
// shows its first nodes at once and never freezes the window.
struct ObjectLoad
{
    QPointer<TreeNodes> tv;
    // Nodes are found again by their keys on each turn: the user may have removed any of them meanwhile.
    TreeNode *connectionNode = nullptr;
    QString connectionKey;
    QString nodeKey;  // the node being loaded
    QString nodeText; // for the status bar when a later part cannot be read
    std::shared_ptr<ado::Connection> cnn;
    Variant restrictions;
    bool professional = false; // the procedures follow the tables
    bool cancelled = false;    // a newer load of this node, or of a node above it, took over
    bool finished = false;     // every node is there (a caller may have had the rest added at once)
    bool stepping = false;     // a turn is adding nodes now
    QStringList excluded;      // nodes below this one that a newer load of their own fills
    // Some of the node's objects could not be read (the server was down): a node left empty keeps its
    // expander, and its next expanding reads it again.
    bool failed = false;
    QString driver;
    Dialect dialect;
    QString name;
    QString folder;
    QString keyToSelect;
    QString lastObjectParent, lastObject; // the key of the last object listed, in its parts
    QSet<QString> newFolders;             // folders this load made, by key
    int tables = 0;
    ObjectSource source;
    int sourcesOpened = 0;
    const NodeNameOrder nameOrder;
    // The rows come grouped by catalog, schema and type: the folder of the last row usually serves the
    // next one as well.
    QString lastCatalog, lastSchema, lastTypeText;
    QString lastFolderKey;
    QString lastFolderText;
    bool lastFolderIsNew = false;

    // Reads rows and adds their nodes until the turn's time is up; true when all are there.
    bool step(int milliseconds, bool firstTurn);
    // The connection remembers the last object listed.
    void noteLastObject();
    void finish();
    bool openNextSource();
    void row(ado::Recordset &rs, bool professional, bool procedures);
    void addObject(ado::Recordset &rs, const Variant &objectName, const QString &typeText, TreeNode *parent,
                   bool newFolder, bool professional, bool procedures);
    bool isExcluded(const QString &parentKey) const;
};

// The loads whose nodes are still being added, by the key of the node they load.
QHash<QString, std::weak_ptr<ObjectLoad>> &runningLoads()
{
    static QHash<QString, std::weak_ptr<ObjectLoad>> loads;
    return loads;
}

bool isBelow(const QString &key, const QString &above)
{
    return key.size() > above.size() && key.startsWith(above) && key.at(above.size()) == QChar(0);
}

// A new load of `load`'s node takes over from older ones: a load of the same node or of a node below it
// stops; a load of a node above it leaves this node's part to the new one.
void registerLoad(const std::shared_ptr<ObjectLoad> &load)
{
    auto &all = runningLoads();
    for (auto it = all.begin(); it != all.end();) {
        auto other = it.value().lock();
        if (!other) {
            it = all.erase(it);
            continue;
        }
        if (other->nodeKey == load->nodeKey || isBelow(other->nodeKey, load->nodeKey))
            other->cancelled = true;
        else if (isBelow(load->nodeKey, other->nodeKey))
            other->excluded << load->nodeKey;
        ++it;
    }
    all.insert(load->nodeKey, load);
}

bool ObjectLoad::isExcluded(const QString &parentKey) const
{
    for (const QString &k : excluded)
        if (parentKey == k || isBelow(parentKey, k))
            return true;
    return false;
}

bool ObjectLoad::openNextSource()
{
    source = {};
    if (!cnn || !connectionNode)
        return false;
    const int which = sourcesOpened++;
    if (which == 0) {
        try {
            source.rs = cnn->OpenSchema(ado::adSchemaTables, restrictions);
        } catch (const ComError &e) {
            Err().set(e);
            failed = true;
            showLoadFailure(nodeText, e.description());
        }
        return true;
    }
    if (which == 1 && professional) {
        try {
            CConnection c(connectionNode);
            const Variant catalog = restrictions.arrayValue().atFlat(0);
            const Variant schema = restrictions.arrayValue().atFlat(1);
            const QString term =
                c.SqlTermA(QStringLiteral("SV_ObjectsPro"),
                           {QStringLiteral("Catalog"), catalog, QStringLiteral("Schema"), schema});
            if (!term.isEmpty()) {
                source.rs = cnn->Execute(term);
                source.professional = true;
            } else {
                source.rs = cnn->OpenSchema(ado::adSchemaProcedures, restrictions);
                source.procedures = true;
            }
        } catch (const ComError &e) {
            Err().set(e);
            failed = true;
            showLoadFailure(nodeText, e.description());
        }
        return true;
    }
    return false;
}

bool ObjectLoad::step(int milliseconds, bool firstTurn)
{
    QElapsedTimer clock;
    clock.start();
    int rows = 0;
    while (!cancelled && tv) {
        connectionNode = tv->node(connectionKey);
        if (!connectionNode)
            return true;
        if (!source.rs) {
            if (!openNextSource())
                return true;
            continue;
        }
        try {
            if (source.rs->EOF_()) {
                source.rs->Close();
                source.rs.reset();
                continue;
            }
            // The count LoadObjects returns tells one table from several: the first turn goes on until
            // it knows which.
            if ((++rows & 63) == 0 && clock.elapsed() >= milliseconds && !(firstTurn && tables < 2))
                return false;
            try {
                row(*source.rs, source.professional, source.procedures);
            } catch (const ComError &e) {
                Err().set(e);
                noteGonePast(
                    "a row that cannot be made a node is left out, and the rows after it are still read", e);
            }
            Err().Clear();
            // Reading the next part of the catalog may let the event loop run, where a newer load can
            // take over.
            source.rs->MoveNext();
        } catch (const ComError &e) {
            Err().set(e);
            failed = true;
            showLoadFailure(nodeText, e.description());
            source.rs.reset();
        }
    }
    return true;
}

// Finds the row's catalog, schema and folder nodes (made when missing, in the order the rows come) and
// adds its object.
void ObjectLoad::row(ado::Recordset &rs, bool professional, bool procedures)
{
    TreeNode *parent = connectionNode;
    const QString catalog = textOf(field(rs, 0));
    const QString schema = textOf(field(rs, 1));
    const Variant objectName = field(rs, 2);
    const QString typeText = textOf(field(rs, 3));
    if (!lastFolderKey.isEmpty() && !typeText.isEmpty() && typeText == lastTypeText &&
        catalog == lastCatalog && schema == lastSchema) {
        if (TreeNode *f = tv->node(lastFolderKey)) {
            if (lastFolderText == QLatin1String("Tables"))
                ++tables;
            addObject(rs, objectName, typeText, f, lastFolderIsNew, professional, procedures);
            return;
        }
    }
    if (!catalog.isEmpty())
        parent = ensureLevelNode(parent, catalog, LevelCatalog);
    if (!schema.isEmpty())
        parent = ensureLevelNode(parent, schema, LevelSchema);
    if (!typeText.isEmpty()) {
        const QString folderText = FolderText(typeText, driver);
        const QString folderKey = childKey(parent->Key(), folderText);
        TreeNode *f = tv->node(folderKey);
        if (!f) {
            if (isExcluded(folderKey))
                return;
            TreeNode *first = parent->Child();
            if (!first) {
                QString at = parent->Key();
                int relationship = tvwChild;
                InsertPosition(at, relationship);
                f = tv->Add(at, relationship, folderKey, folderText, int32_t(3));
            } else if (typeText == QLatin1String("TABLE")) {
                f = tv->Add(first, tvwFirst, folderKey, folderText, int32_t(3));
            } else if (typeText == QLatin1String("VIEW")) {
                f = tv->Add(first, first->Text() == QLatin1String("Tables") ? tvwNext : tvwFirst, folderKey,
                            folderText, int32_t(3));
            } else {
                QString at = parent->Key();
                int relationship = tvwChild;
                InsertPosition(at, relationship);
                f = tv->Add(at, relationship, folderKey, folderText, int32_t(3));
            }
            if (!folder.isEmpty() && folderText == folder) {
                keyToSelect = folderKey;
                folder.clear();
            }
            f->setExpandedImage(int32_t(4));
            SetNodeTagAndIcon(f, LevelTypeFolder, QString(), QString(), QString(), otOther);
            // A new folder shows its objects in name order.
            f->setSorted(true);
            newFolders.insert(folderKey);
        }
        if (folderText == QLatin1String("Tables"))
            ++tables;
        parent = f;
        lastCatalog = catalog;
        lastSchema = schema;
        lastTypeText = typeText;
        lastFolderKey = folderKey;
        lastFolderText = folderText;
        lastFolderIsNew = newFolders.contains(folderKey);
    }
    addObject(rs, objectName, typeText, parent, newFolders.contains(parent->Key()), professional, procedures);
}

void ObjectLoad::addObject(ado::Recordset &rs, const Variant &objectName, const QString &typeText,
                           TreeNode *parent, bool newFolder, bool professional, bool procedures)
{
    if (objectName.isNull())
        return;
    QString object = textOf(objectName);
    if (dialect.numbersProcedureNames() && procedures &&
        (object.endsWith(QLatin1String(";1")) || object.endsWith(QLatin1String(";0"))))
        object.chop(2);
    const QString parentKey = parent->Key();
    lastObjectParent = parentKey;
    lastObject = object;
    if (!excluded.isEmpty() && isExcluded(parentKey))
        return;
    const QString key = childKey(parentKey, object);
    if (TreeNode *known = tv->node(key)) {
        // The tables' list may have made the node first (PostgreSQL lists its sequences there): the
        // professional list's row still gives it the kind by which its terms and commands are found,
        // and its type where the first list only knew a table.
        if (professional && rs.Fields().Count() > 4 && CNode(known).Kind().isEmpty()) {
            const QString kind = textOf(field(rs, 4));
            if (!kind.isEmpty())
                SetNodeTag(known, TagKind, kind);
            const int type = ObjectTypeOf(typeText);
            if (type != otTable && type != otContainer && CTable(known).ObjectType() == otTable)
                SetNodeTag(known, TagObjectType, int32_t(type));
            known->setImage(int32_t(CNode(known).Icon()));
        }
        return;
    }
    // The catalog gives its rows in name order, perhaps by other rules than the tree's (or, through some
    // drivers, in the order they were made): a name that comes early goes to its place in a sorted folder
    // instead of after the others.
    TreeNode *before = nullptr;
    if ((newFolder || parent->Sorted()) && parent->Children() > 0 &&
        nameOrder(object, parent->child(parent->Children() - 1)->Text())) {
        int low = 0, high = parent->Children() - 1;
        while (low < high) {
            const int mid = (low + high) / 2;
            if (nameOrder(object, parent->child(mid)->Text()))
                high = mid;
            else
                low = mid + 1;
        }
        before = parent->child(low);
    }
    TreeNode *o = before ? tv->Add(before, tvwPrevious, key, object, int32_t(5))
                         : tv->Add(parent, tvwChild, key, object, int32_t(5));
    if (!name.isEmpty() && object == name) {
        keyToSelect = key;
        name.clear();
    }
    o->setExpandedImage(int32_t(6));
    const int type = ObjectTypeOf(typeText);
    if (type == otContainer) {
        o->setExpandedImage(int32_t(4));
        addPlaceholder(o);
    }
    const QString kind = professional && rs.Fields().Count() > 4 ? textOf(field(rs, 4)) : QString();
    SetNodeTagAndIcon(o, LevelObject, object, QString(), kind, type);
}

void ObjectLoad::noteLastObject()
{
    if (TreeNode *c = tv && !lastObjectParent.isEmpty() ? tv->node(connectionKey) : nullptr)
        NodeTag(c).setLastObjectKey(childKey(lastObjectParent, lastObject));
}

void ObjectLoad::finish()
{
    finished = true;
    if (auto it = runningLoads().find(nodeKey); it != runningLoads().end() && it.value().lock().get() == this)
        runningLoads().erase(it);
    noteLastObject();
    if (TreeNode *node = failed && tv ? tv->node(nodeKey) : nullptr; node && node->Children() == 0) {
        addPlaceholder(node);
        node->setExpanded(false);
    }
    // Open table windows find their reloaded nodes again: those get the open image.
    for (const QString &key : ObjectWindows::installed().nodeKeys()) {
        TreeNode *o = tv ? tv->node(key) : nullptr;
        if (o && !o->Image().isEmpty())
            o->setImage(int32_t(OpenImage(CLng(o->Image()))));
    }
    if (!keyToSelect.isEmpty())
        if (TreeModel *tree = TreeModel::ofNodes(tv))
            tree->SelectNode(keyToSelect);
}

// Adds nodes for `milliseconds` (all that are left with the largest int); true when the load is done,
// finished or taken over.
bool runTurn(const std::shared_ptr<ObjectLoad> &load, int milliseconds)
{
    if (!load->tv || load->cancelled || load->finished)
        return true;
    // A turn that lets the event loop run (a server's catalog read) must not be entered again from there.
    if (load->stepping)
        return false;
    try {
        load->stepping = true;
        const bool done = load->step(milliseconds, false);
        load->stepping = false;
        if (!done)
            return false;
        if (!load->cancelled)
            load->finish();
    } catch (const ComError &e) {
        load->stepping = false;
        Err().set(e);
        noteGonePast("the objects read before the failure stay in the tree, and a failure to read shows "
                     "in the status bar",
                     e);
    }
    // What kept a later part from being read shows as a failure in the first would have.
    if (!loadFailure().isEmpty())
        setStatusText(std::exchange(loadFailure(), QString()));
    return true;
}

// The next turn of a load that did not fit into one.
void addLater(std::shared_ptr<ObjectLoad> load)
{
    QTimer::singleShot(0, load->tv.data(), [load] {
        if (!runTurn(load, ObjectTurnMilliseconds) && !load->stepping)
            addLater(load);
    });
}

} // namespace

int LoadObjects(CNode *node, const QString &name, const QString &key, const QString &folder)
{
    StatusScope status;
    auto load = std::make_shared<ObjectLoad>();
    load->name = name;
    load->folder = folder;
    load->keyToSelect = key;
    try {
        CNode n = node ? *node : TreeModel::program().ActiveCNode();
        if (!n.Node)
            return 0;
        CNode(n.Node).setCaption(n.Caption());
        if (n.typ() == LevelObject && n.Node->Children() > 0) {
            LoadContainerObjects(n);
            return 0;
        }
        CNode catalogNode = n.Catalog(false);
        CNode schemaNode = n.Schema();
        const Variant catalog = catalogNode.Node ? Variant(catalogNode.Caption()) : Variant();
        const Variant schema = schemaNode.Node ? Variant(schemaNode.Caption()) : Variant();
        load->nodeKey = n.Node->Key();
        load->nodeText = n.Node->Text();
        registerLoad(load);
        n.DeleteChildren();
        auto cnn = adoOf(n);
        if (!cnn && Err().Number != 0) {
            load->failed = true;
            showLoadFailure(n, Err().Description);
        }
        load->tv = n.Node->store();
        load->connectionNode = FindNodeOfKind(n.Node, LevelConnection);
        if (load->connectionNode)
            load->connectionKey = load->connectionNode->Key();
        if (cnn && load->connectionNode) {
            load->cnn = cnn;
            load->dialect = Dialect::of(*cnn);
            load->driver = load->dialect.driverName();
            load->restrictions = restrictionsOf({catalog, schema});
            load->professional = IsProfessional();
        }
        // The first turn follows the node's expanding at once; a large catalog goes on over later turns.
        bool done = true;
        if (load->tv) {
            load->stepping = true;
            done = load->step(ObjectTurnMilliseconds, true);
            load->stepping = false;
        }
        if (!done) {
            load->noteLastObject();
            if (!load->keyToSelect.isEmpty() && load->tv->node(load->keyToSelect))
                if (TreeModel *tree = TreeModel::ofNodes(load->tv))
                    tree->SelectNode(load->keyToSelect);
            addLater(load);
        } else if (!load->cancelled) {
            load->finish();
        }
    } catch (const ComError &e) {
        Err().set(e);
        noteGonePast("the objects read before the failure stay in the tree, and the caller finds it in Err",
                     e);
    }
    return load->tables;
}

void FinishLoads(const QString &key)
{
    if (key.isEmpty())
        return;
    std::vector<std::shared_ptr<ObjectLoad>> due;
    for (const auto &weak : std::as_const(runningLoads()))
        if (auto load = weak.lock())
            if (load->nodeKey == key || isBelow(key, load->nodeKey) || isBelow(load->nodeKey, key))
                due.push_back(std::move(load));
    if (due.empty())
        return;
    WaitCursor wait;
    for (const auto &load : due)
        runTurn(load, std::numeric_limits<int>::max());
}

void LoadContainerObjects(CNode &node)
{
    try {
        node.DeleteChildren();
        CTable container(node.Node);
        const QString term = container.SqlTermS(QStringLiteral("SV_ObjectObjects"), false);
        if (term.isEmpty())
            return;
        auto cnn = adoOf(node);
        if (!cnn) {
            if (Err().Number != 0)
                showLoadFailure(node, Err().Description);
            return;
        }
        auto rs = cnn->Execute(term);
        TreeNodes *tv = node.Node->store();
        for (; rs && !rs->EOF_(); rs->MoveNext()) {
            const QString text = textOf(field(*rs, 0));
            const QString source = textOf(field(*rs, 1));
            const QString typeText = textOf(field(*rs, 2));
            const QString kind = textOf(field(*rs, 3));
            int type = otProcedure;
            if (typeText == QLatin1String("FUNCTION"))
                type = otFunction;
            else if (typeText == QLatin1String("PACKAGE BODY"))
                type = otPackageBody;
            else if (typeText.startsWith(QLatin1Char('*')))
                type = otContainer;
            const QString key = childKey(node.Node->Key(), text);
            if (tv->node(key))
                continue;
            TreeNode *c = tv->Add(node.Node, tvwChild, key, text);
            SetNodeTagAndIcon(c, LevelObject, source, QString(), kind, type);
            if (type == otContainer) {
                c->setExpandedImage(int32_t(4));
                addPlaceholder(c);
            }
        }
    } catch (const ComError &e) {
        Err().set(e);
        showLoadFailure(node, e.description());
    }
}

void DropObject(adox::Catalog &catalog, const QString &name, int objectType)
{
    // Only a table may go through the catalog's tables: a view of the same name is never taken for one.
    // A table the catalog refuses because other tables refer to it is not dropped by statement either.
    if (objectType == otTable) {
        std::optional<ComError> refused;
        const bool done = goPastAndClear(
            "a table the catalog cannot delete is dropped by statement, whose failure the caller shows", [&] {
                try {
                    catalog.Tables().Delete(Variant(name));
                } catch (const ComError &e) {
                    if (e.number() != 3281)
                        throw;
                    refused = e;
                }
            });
        if (refused)
            throw *refused;
        if (done)
            return;
    }
    auto cnn = catalog.ActiveConnection();
    if (!cnn)
        raiseError(vbErr::ObjectVariableNotSet);
    cnn->Execute(Util::instance().format(QStringLiteral("DROP {0} {1}"), ObjectTypeName(objectType), name));
}

void DeleteObject()
{
    TreeModel &tree = TreeModel::program();
    const CNode active = tree.ActiveCNode();
    TreeNode *node = FindNodeOfKind(active.Node, LevelObject);
    if (!node)
        return;
    try {
        CTable table(node);
        const QString name = CNode(node).SqlName(QString(), false);
        const QString type = table.ObjectTypeName().toLower();
        if (Ask(Util::instance().format(QStringLiteral("Do you really want to delete {0} {1}?"), type, name),
                vbOKCancel, QStringLiteral("Delete object")) != vbOK)
            return;
        CConnection connection = CNode(node).UseCatalog();
        std::shared_ptr<ado::Connection> cnn = connection.AdoConnection();
        if (cnn && table.IsDbObject() && IsReadOnlyConnection(*cnn))
            raiseError(3027,
                       QStringLiteral("The database is open read-only: its objects cannot be deleted."));
        // The window stays as it is until the object is gone: a delete the engine refuses leaves it as it
        // was, with a record not yet saved. Only work that still reads its records holds the delete back.
        ObjectWindows &windows = ObjectWindows::installed();
        if (!windows.mayGo(node->Key()))
            return;
        if (cnn && table.IsDbObject()) {
            auto catalog = std::make_shared<adox::Catalog>();
            catalog->setActiveConnection(cnn);
            DropObject(*catalog, name, table.ObjectType());
        } else if (!cnn) {
            CScribbleBlock::instance().RemoveTable(table.DbTableName());
        }
        // The object is gone: its window and its copies' go with it, their records with nowhere to go.
        windows.discard(node->Key());
        for (const QString &key : windows.nodeKeys())
            if (TreeNode *n = tree.Nodes().node(key); n && NodeTag(n).copyOrigin() == node->Key())
                windows.discard(key);
        tree.Nodes().Remove(node);
        if (TreeNode *selected = tree.Nodes().SelectedItem())
            tree.SelectNode(selected);
    } catch (const ComError &e) {
        Err().set(e);
        Ask(e.description(), vbInformation, QStringLiteral("Deleting table"));
    }
}

int AdoTypeCategory(int adoType)
{
    switch (adoType) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 14:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
    case 131:
    case 139:
        return 1;
    case 7:
    case 133:
    case 134:
    case 135:
    case 137:
        return 2;
    case 8:
    case 129:
    case 130:
    case 200:
    case 202:
        return 0;
    case 11:
        return 3;
    default:
        return 4;
    }
}

} // namespace DataBases
