/*
 * Fills the database tree from what a connection reports about its catalogs, schemas and objects.
 * ExpandNode picks the loader for a node's level; LoadCatalogs falls back to LoadSchemas, and that
 * to LoadObjects, when a level yields nothing usable. LoadObjects first reads all rows, making
 * folders at once but only listing the objects, and then adds these in short turns of the event
 * loop. A serial number per node key stops the turns of an older load. Errors end up in Err(), and
 * the first reading failure is kept for the status bar.
 */
#include "DataBases.h"

#include "CConnection.h"
#include "CNode.h"
#include "CTable.h"
#include "CTree.h"
#include "ComError.h"
#include "Connection.h"
#include "Conversions.h"
#include "EditorStandIns.h"
#include "Global.h"
#include "ImageList.h"
#include "Recordset.h"
#include "TreeView.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <utility>

using namespace Global;

namespace DataBases {

// Time one turn may spend adding objects before it gives way to other events. The first turn gets
// a quarter of it, 5 with the value set here.
int ObjectTurnMilliseconds = 20;

namespace {
// Null, empty and unconvertible values all come back as an empty string. Where Null has to be told
// apart, as for object names, the caller tests the Variant itself.
QString textOf(const Variant &v)
{
    if (v.isNull() || v.isEmpty())
        return {};
    try {
        return CStr(v);
    } catch (const ComError &) {
        return {};
    }
}

Variant field(ado::Recordset &rs, int i)
{
    return rs.Fields().Item(i)->Value();
}

// Adds a child, or finds the one with that key: an existing node stays as it is.
TreeNode *addOrFind(TreeView *tv, TreeNode *relative, int relationship, const QString &key,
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

// Gives a node whose children have not been read something to expand; the loaders delete it with
// the other children before they read. The key test keeps repeated calls from adding a second one.
void addPlaceholder(TreeNode *node)
{
    TreeView *tv = node->treeView();
    const QString key = childKey(node->Key(), PlaceholderName);
    if (!tv->node(key))
        tv->Add(node, tvwChild, key, QString());
}

// Adds a catalog or schema node below `parent` when it is missing.
TreeNode *ensureLevelNode(TreeNode *parent, const QString &name, int level)
{
    TreeView *tv = parent->treeView();
    bool added = false;
    TreeNode *n = addOrFind(tv, parent, tvwChild, childKey(parent->Key(), name), name, int32_t(3), &added);
    // Only a node made by this call gets its image and tag, so one that was already there keeps
    // its own.
    if (added) {
        n->setExpandedImage(int32_t(4));
        SetNodeTagAndIcon(n, level, QString(), QString(), QString(), otOther);
    }
    return n;
}

// Err() is cleared first so that callers can judge a null result: with an error number set the
// connection failed, without one there was simply none.
std::shared_ptr<ado::Connection> adoOf(CNode &node)
{
    Err().Clear();
    try {
        return node.Connection().AdoConnection();
    } catch (const ComError &e) {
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

void noteFailure(CNode &node, const QString &description)
{
    // The first failure wins, and later ones in the same load are not reported. The text stays
    // until StatusScope takes it.
    if (loadFailure().isEmpty())
        loadFailure() = QStringLiteral("The objects of \"%1\" could not be read: %2")
                            .arg(node.Node ? node.Node->Text() : QString(), description);
}

Variant restrictionsOf(const std::vector<Variant> &values)
{
    return Variant(SafeArray::fromList(values));
}

// Spans one LoadObjects call. The destructor takes the failure text and leaves it empty for the
// next load; without a failure this clears the status bar. It also clears Err(), so a caller can't
// learn of a failure from there. Turns that run later are outside this scope.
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

// Gives the name by which the rest of the code tells providers apart. For ODBC it is "~" and the
// driver's file name: "/usr/lib/libx.so" becomes "~libx.so", and a name without a slash is kept
// whole. If the property can't be read, "~" alone is returned.
QString DriverName(ado::Connection &connection)
{
    const QString provider = connection.Provider();
    if (provider.startsWith(QLatin1String("MSDASQL"), Qt::CaseInsensitive)) {
        QString driver;
        try {
            driver = textOf(connection.Properties().Item(QStringLiteral("Driver Name")).Value());
        } catch (const ComError &e) {
            Err().set(e);
        }
        // unixODBC may give the driver's path; the dialect file lists file names.
        driver = driver.mid(driver.lastIndexOf(QLatin1Char('/')) + 1);
        return QLatin1Char('~') + driver;
    }
    return provider;
}

// Numeric and spelled-out types have to meet in one folder: "2" and "PROCEDURE" give the same
// text. "3" counts as a function, except with Jet, where it joins the procedures. A leading "*"
// marks a container type and is not part of the folder's name.
QString FolderText(const QString &typeText, const QString &driverName)
{
    QString t = typeText;
    if (t.startsWith(QLatin1Char('*')))
        t = t.mid(1);
    if (t == QLatin1String("2"))
        t = QStringLiteral("PROCEDURE");
    else if (t == QLatin1String("3"))
        t = driverName == QLatin1String("Microsoft.Jet.OLEDB.4.0") ? QStringLiteral("PROCEDURE")
                                                                   : QStringLiteral("FUNCTION");
    return CollectionName(t);
}

// Types not named here, such as "TABLE" itself, end as tables. "PACKAGE" is handled as if it had
// the "*" of a container, which later earns its node a placeholder and a load of its own.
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

// A null pointer means the active node. If there is no tree node behind it, or its level has no
// loader, all connections are reloaded.
void ExpandNode(CNode *node)
{
    try {
        CNode n = node ? *node : CTree::instance().ActiveCNode();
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
            // The key is passed only when this node is the selected one, so it gets selected again
            // after the load. Loading any other node leaves the selection where it is.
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
    }
}

void ReloadAllCatalogs()
{
    ConnectionArray &all = Connections();
    for (int n = all.lbound(); n <= all.ubound(); ++n) {
        // Each connection has its own try block, so one that fails does not keep the following
        // ones from being reloaded.
        try {
            if (!ConnectionNode(n))
                continue;
            // The scribbling-block has no catalog; reloading it would only drop its scratch-table nodes.
            if (!all.at(n))
                continue;
            CConnection c = CTree::instance().Connection(n);
            LoadCatalogs(&c);
        } catch (const ComError &e) {
            Err().set(e);
        }
    }
}

// Returns the number of tables only when the load drops through to the objects, and 0 when
// catalogs were listed. A null pointer means the active connection.
int LoadCatalogs(CConnection *connection)
{
    try {
        CConnection c;
        if (connection) {
            c = *connection;
        } else if (auto active = CTree::instance().ActiveConnection()) {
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
        } catch (const ComError &) {
            // A provider that can't list catalogs is no error here: the missing recordset leads to
            // the schemas just like an empty one.
            rs.reset();
        }
        if (!rs || rs->EOF_())
            return LoadSchemas(connectionNode);
        for (; !rs->EOF_(); rs->MoveNext()) {
            const QString name = textOf(field(*rs, 0));
            // One nameless catalog is enough to give up this level for the whole connection.
            // LoadSchemas deletes the children again, so catalogs added by earlier rows don't
            // remain beside its result.
            if (name.isEmpty() || (rs->ActiveConnection() &&
                                   rs->ActiveConnection()->Provider() == QLatin1String("Advantage.OLEDB.1")))
                return LoadSchemas(connectionNode);
            TreeNode *catalog = ensureLevelNode(c.Node, name, LevelCatalog);
            // A catalog without children gets just the placeholder, and its schemas are read when
            // it is expanded. One that has children is read right away.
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
    }
    return 0;
}

// Reads the schemas of one catalog, or of the whole connection when the node is not a catalog, as
// the restriction then stays empty. Returns the number of tables if there is no schema level,
// otherwise 0.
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
        } catch (const ComError &) {
            rs.reset();
        }
        // Without a schema level the objects hang below the node itself. A provider that lists its
        // catalogs as schemata without schema names (SQLite) has none either: its rows would only give
        // the catalog another placeholder, and the catalog could never be opened.
        const bool noSchemas = !rs || rs->EOF_() || textOf(field(*rs, 1)).isEmpty();
        if (noSchemas) {
            // Naming the folder makes LoadObjects select "Tables" if it has to create it. The
            // folder exists as soon as the rows are read, so the selection is in place for the
            // expansion below even when objects are still being added.
            const int count = LoadObjects(&node, {}, {}, QStringLiteral("Tables"));
            if (TreeNode *selected = tree() ? tree()->SelectedItem() : nullptr)
                selected->setExpanded(true);
            return count;
        }
        TreeView *tv = node.Node->treeView();
        TreeNode *connectionNode = FindNodeOfKind(node.Node, LevelConnection);
        for (; !rs->EOF_(); rs->MoveNext()) {
            try {
                // Every row starts again at the connection, even if the load began at a catalog.
                // Keys are built from the parent's key, so the existing catalog node is found and
                // not added twice.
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
                // The placeholder goes to the deepest node of the row: the schema, or the catalog
                // when the row names no schema.
                addPlaceholder(parent);
            } catch (const ComError &e) {
                Err().set(e);
            }
            Err().Clear();
        }
        rs->Close();
    } catch (const ComError &e) {
        Err().set(e);
    }
    return 0;
}

// Both arguments are input and output. They normally come back as "last child of key"; but if the
// parent's last child is the folder of temporary commands, the key becomes that folder's and the
// relationship "previous", so new nodes go before it and it stays last.
void InsertPosition(QString &key, int &relationship)
{
    relationship = tvwChild;
    try {
        TreeNode *n = tree() ? tree()->node(key) : nullptr;
        if (!n || n->Children() == 0)
            return;
        QTreeWidgetItem *lastItem = n->item()->child(n->item()->childCount() - 1);
        TreeNode *last = n->treeView()->nodeOf(lastItem);
        if (last && levelOf(last) == LevelTypeFolder && last->Key().endsWith(TempCommandsName)) {
            relationship = tvwPrevious;
            key = last->Key();
        }
    } catch (const ComError &e) {
        Err().set(e);
    }
    Err().Clear();
}

namespace {

// An object row of the catalog, with the folder it goes into.
struct ObjectEntry
{
    // A key and not a pointer, because the folder may be deleted before a later turn adds the
    // object. The lookup then finds nothing and the entry is skipped.
    QString parentKey;
    QString object;
    QString typeText;
    QString kind;
    bool sorted = false; // its folder is new: its objects go in name order
};

// Working state of one read in LoadObjects, gone when that returns. Catalog, schema and folder
// nodes are put into the tree while rows are read, objects are only collected; what later turns
// need is moved to ObjectAdding.
struct ObjectLoad
{
    TreeView *tv = nullptr;
    TreeNode *connectionNode = nullptr;
    QString driver;
    QString name;
    // Folder text to select. It counts only if this load creates such a folder, and is cleared at
    // the first match.
    QString folder;
    QString keyToSelect;
    QString lastObjectParent, lastObject; // the key of the last object listed, in its parts
    std::vector<TreeNode *> newFolders;
    std::vector<ObjectEntry> objects;
    // Rows that belong to a "Tables" folder, counted before the object name is looked at.
    int tables = 0;
    // The rows come grouped by catalog, schema and type: the folder of the last row usually serves the
    // next one as well.
    QString lastCatalog, lastSchema, lastTypeText;
    TreeNode *lastFolder = nullptr;
    QString lastFolderText;
    bool lastFolderIsNew = false;

    void row(ado::Recordset &rs, bool professional, bool procedures);
    void addObject(ado::Recordset &rs, const Variant &objectName, const QString &typeText, TreeNode *parent,
                   bool newFolder, bool professional, bool procedures);
};

// Finds the row's catalog, schema and folder nodes (made when missing, in the order the rows come) and
// lists its object for adding.
void ObjectLoad::row(ado::Recordset &rs, bool professional, bool procedures)
{
    TreeNode *parent = connectionNode;
    const QString catalog = textOf(field(rs, 0));
    const QString schema = textOf(field(rs, 1));
    const Variant objectName = field(rs, 2);
    const QString typeText = textOf(field(rs, 3));
    // A row without a type never takes this short way, as it has no folder. The folder of the last
    // row is still valid because nothing is deleted during the read.
    if (lastFolder && !typeText.isEmpty() && typeText == lastTypeText && catalog == lastCatalog &&
        schema == lastSchema) {
        if (lastFolderText == QLatin1String("Tables"))
            ++tables;
        addObject(rs, objectName, typeText, lastFolder, lastFolderIsNew, professional, procedures);
        return;
    }
    if (!catalog.isEmpty())
        parent = ensureLevelNode(parent, catalog, LevelCatalog);
    if (!schema.isEmpty())
        parent = ensureLevelNode(parent, schema, LevelSchema);
    // Without a type no folder is made, and the object goes directly below the schema, catalog or
    // connection.
    if (!typeText.isEmpty()) {
        const QString folderText = FolderText(typeText, driver);
        const QString folderKey = childKey(parent->Key(), folderText);
        TreeNode *f = tv->node(folderKey);
        if (!f) {
            TreeNode *first = parent->Child();
            // Folder order doesn't depend on the order of the rows: tables go first, views
            // directly after a leading "Tables" folder or else first, and others to the end. Below
            // an empty parent, rows of type VIEW, TABLE and PROCEDURE give tables, views,
            // procedures.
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
            newFolders.push_back(f);
        }
        if (folderText == QLatin1String("Tables"))
            ++tables;
        parent = f;
        lastCatalog = catalog;
        lastSchema = schema;
        lastTypeText = typeText;
        lastFolder = f;
        lastFolderText = folderText;
        // Remembered with the folder, so that the short way above needs no search through the new
        // folders for each row.
        lastFolderIsNew = std::find(newFolders.begin(), newFolders.end(), f) != newFolders.end();
    }
    addObject(rs, objectName, typeText, parent,
              std::find(newFolders.begin(), newFolders.end(), parent) != newFolders.end(), professional,
              procedures);
}

void ObjectLoad::addObject(ado::Recordset &rs, const Variant &objectName, const QString &typeText,
                           TreeNode *parent, bool newFolder, bool professional, bool procedures)
{
    // Tested on the Variant, since textOf would make Null an empty name. Such a row has still
    // created its catalog, schema and folder nodes.
    if (objectName.isNull())
        return;
    QString object = textOf(objectName);
    // SQL Server lists procedures with their group number, so "GetList;1" is shown as "GetList".
    if (driver == QLatin1String("SQLOLEDB.1") && procedures &&
        (object.endsWith(QLatin1String(";1")) || object.endsWith(QLatin1String(";0"))))
        object.chop(2);
    ObjectEntry e;
    e.parentKey = parent->Key();
    e.object = object;
    e.typeText = typeText;
    // The query's text may return only four columns, hence the count before the fifth is read.
    e.kind = professional && rs.Fields().Count() > 4 ? textOf(field(rs, 4)) : QString();
    e.sorted = newFolder;
    // Overwritten by each row, so it ends as the last object in reading order, before LoadObjects
    // sorts the list.
    lastObjectParent = e.parentKey;
    lastObject = object;
    objects.push_back(std::move(e));
}

// Objects still to be added on later turns of the event loop; a newer load of the same node drops them.
QHash<QString, quint64> &loadSerials()
{
    // Counts the loads per node key. The first load gets 1, so the 0 returned for an unknown key
    // never matches a running one.
    static QHash<QString, quint64> serials;
    return serials;
}

// What is left to add after the read. The pending timer call holds it through a shared pointer, so
// it lives exactly as long as turns are outstanding, while the QPointer turns null if the tree
// view is destroyed in between.
struct ObjectAdding
{
    QPointer<TreeView> tv;
    QString nodeKey; // the node being loaded
    quint64 serial = 0;
    std::vector<ObjectEntry> objects;
    size_t next = 0;
    QString name;        // the object to select once it is there
    QString keyToSelect; // what to select when all are there

    // Adds objects until the turn's time is up; true when all are there.
    bool addSome(int milliseconds = ObjectTurnMilliseconds)
    {
        QElapsedTimer clock;
        clock.start();
        const size_t first = next;
        for (; next < objects.size(); ++next) {
            // The clock is read only at every 64th object. The test against first guarantees
            // progress: a turn that resumes at 64 goes on to at least 128, even if the time
            // allowed is 0.
            if ((next & 63) == 0 && next > first && clock.elapsed() >= milliseconds)
                return false;
            const ObjectEntry &e = objects[next];
            TreeNode *parent = tv->node(e.parentKey);
            if (!parent)
                continue;
            const QString key = childKey(e.parentKey, e.object);
            // A node with this key stays as it is, so of two rows with the same name below one
            // parent the first counts.
            if (tv->node(key))
                continue;
            TreeNode *o = tv->Add(parent, tvwChild, key, e.object, int32_t(5));
            // The name is cleared once found, so a later object of that name in another folder
            // doesn't take the selection. The object's key replaces a folder chosen earlier.
            if (!name.isEmpty() && e.object == name) {
                keyToSelect = key;
                name.clear();
            }
            o->setExpandedImage(int32_t(6));
            const int type = ObjectTypeOf(e.typeText);
            // The placeholder is also how LoadObjects recognises a container: an object node that
            // has children.
            if (type == otContainer) {
                o->setExpandedImage(int32_t(4));
                addPlaceholder(o);
            }
            SetNodeTagAndIcon(o, LevelObject, e.object, QString(), e.kind, type);
        }
        return true;
    }

    // Runs once, after the last object, because open windows and the selection may refer to nodes
    // that have only just been added.
    void finish()
    {
        // Open table windows find their reloaded nodes again: those get the open image.
        for (frmTab *w : frmTab::windows()) {
            TreeNode *o = tv ? tv->node(w->NodeKey) : nullptr;
            if (o && !o->Image().isEmpty())
                o->setImage(int32_t(OpenImage(CLng(o->Image()))));
        }
        if (!keyToSelect.isEmpty())
            CTree::instance().SelectNode(keyToSelect);
    }
};

// The next turn of a load that did not fit into one.
void addLater(std::shared_ptr<ObjectAdding> adding)
{
    // With the tree view as context, Qt drops the call if the view is destroyed first. The zero
    // delay lets waiting events run between two turns.
    QTimer::singleShot(0, adding->tv.data(), [adding] {
        // A newer load of the node has raised the serial; going on would mix the old list into the
        // new one.
        if (!adding->tv || loadSerials().value(adding->nodeKey) != adding->serial)
            return;
        // Nothing above the event loop would catch the exception, so it has to end here.
        try {
            if (!adding->addSome()) {
                addLater(adding);
                return;
            }
            adding->finish();
        } catch (const ComError &e) {
            Err().set(e);
        }
    });
}

} // namespace

// Reloads the objects below a node and returns the number of tables read, which is complete even
// if their nodes are still being added. Optionally selects an object by name, a node by key or a
// newly made folder by its text.
int LoadObjects(CNode *node, const QString &name, const QString &key, const QString &folder)
{
    StatusScope status;
    ObjectLoad load;
    load.name = name;
    load.folder = folder;
    load.keyToSelect = key;
    try {
        CNode n = node ? *node : CTree::instance().ActiveCNode();
        if (!n.Node)
            return 0;
        CNode(n.Node).setCaption(n.Caption());
        // Objects with children are containers and have their own query; they never reach the
        // schema rowsets below.
        if (n.typ() == LevelObject && n.Node->Children() > 0) {
            LoadContainerObjects(n);
            return 0;
        }
        CNode catalogNode = n.Catalog(false);
        CNode schemaNode = n.Schema();
        const Variant catalog = catalogNode.Node ? Variant(catalogNode.Caption()) : Variant();
        const Variant schema = schemaNode.Node ? Variant(schemaNode.Caption()) : Variant();
        const QString nodeKey = n.Node->Key();
        // Raised before the children are deleted, so turns left from an earlier load of this node
        // end without adding anything.
        const quint64 serial = ++loadSerials()[nodeKey];
        n.DeleteChildren();
        auto cnn = adoOf(n);
        if (!cnn && Err().Number != 0)
            noteFailure(n, Err().Description);
        load.tv = n.Node->treeView();
        load.connectionNode = FindNodeOfKind(n.Node, LevelConnection);
        auto adding = std::make_shared<ObjectAdding>();
        adding->tv = load.tv;
        adding->nodeKey = nodeKey;
        adding->serial = serial;
        if (cnn && load.connectionNode) {
            load.driver = DataBases::DriverName(*cnn);
            const Variant restrictions = restrictionsOf({catalog, schema});
            auto readAll = [&](const std::shared_ptr<ado::Recordset> &rs, bool professional,
                               bool procedures) {
                if (!rs)
                    return;
                // ADO gives -1 when the number of rows is unknown, so only a positive count is
                // used to reserve space.
                if (const int rows = rs->RecordCount(); rows > 0)
                    load.objects.reserve(load.objects.size() + size_t(rows));
                for (; !rs->EOF_(); rs->MoveNext()) {
                    try {
                        load.row(*rs, professional, procedures);
                    } catch (const ComError &e) {
                        Err().set(e);
                    }
                    Err().Clear();
                }
                rs->Close();
            };
            try {
                readAll(cnn->OpenSchema(ado::adSchemaTables, restrictions), false, false);
            } catch (const ComError &e) {
                Err().set(e);
                noteFailure(n, e.description());
            }
            // Procedures and the like are read only in this mode. The separate try block keeps
            // tables already listed when this second read fails, and a failed first read doesn't
            // prevent it.
            if (IsProfessional()) {
                try {
                    CConnection c(load.connectionNode);
                    const QString term =
                        c.SqlTermA(QStringLiteral("SV_ObjectsPro"),
                                   {QStringLiteral("Catalog"), catalog, QStringLiteral("Schema"), schema});
                    // The connection's own query is preferred as it can deliver the kind in a
                    // fifth column; without one the procedure rowset has to do.
                    if (!term.isEmpty())
                        readAll(cnn->Execute(term), true, false);
                    else
                        readAll(cnn->OpenSchema(ado::adSchemaProcedures, restrictions), false, true);
                } catch (const ComError &e) {
                    Err().set(e);
                    noteFailure(n, e.description());
                }
            }
            if (!load.lastObjectParent.isEmpty())
                NodeTag(load.connectionNode)
                    .setLastObjectKey(childKey(load.lastObjectParent, load.lastObject));
            // A new folder shows its objects in name order: they are put in that order before they are
            // added, instead of sorting the finished folder. Each folder keeps its place among the others.
            QHash<QString, int> folderOrder;
            // Numbers the folders by first appearance. The default is the current size, so parents
            // A, A, B give A 0 and B 1, and a repeated parent gets its own number back.
            for (const ObjectEntry &e : load.objects)
                folderOrder.insert(e.parentKey, folderOrder.value(e.parentKey, int(folderOrder.size())));
            const NodeNameOrder nameOrder;
            auto before = [&folderOrder, &nameOrder](const ObjectEntry &a, const ObjectEntry &b) {
                const int fa = folderOrder.value(a.parentKey), fb = folderOrder.value(b.parentKey);
                if (fa != fb)
                    return fa < fb;
                // Entries of a folder that already existed compare as equal, and the stable sort
                // leaves them in reading order. This is consistent because all entries of one
                // folder carry the same flag.
                return a.sorted && nameOrder(a.object, b.object);
            };
            // The catalog query usually gives them in that order already.
            if (!std::is_sorted(load.objects.begin(), load.objects.end(), before))
                std::stable_sort(load.objects.begin(), load.objects.end(), before);
            for (TreeNode *f : load.newFolders)
                f->setSorted(true);
            adding->objects = std::move(load.objects);
        }
        // Done even without a connection: the list is then empty, addSome reports completion at
        // once, and finish still restores the selection.
        adding->name = load.name;
        adding->keyToSelect = load.keyToSelect;
        // A large catalog is added over several turns of the event loop, so the window never freezes; the
        // first turn follows the catalog's reading and is the shortest.
        if (adding->tv && !adding->addSome(ObjectTurnMilliseconds / 4)) {
            // The key may already be there, as a new folder or the loaded node itself. Selecting
            // it now spares the user the wait for the last turn; finish selects it again at the
            // end.
            if (!adding->keyToSelect.isEmpty() && adding->tv->node(adding->keyToSelect))
                CTree::instance().SelectNode(adding->keyToSelect);
            addLater(adding);
        } else {
            adding->finish();
        }
    } catch (const ComError &e) {
        Err().set(e);
    }
    return load.tables;
}

// Reads what a container such as a package holds, with a query and not a schema rowset. All rows
// are added in one go, without turns or a serial, in the order the query gives them.
void LoadContainerObjects(CNode &node)
{
    try {
        node.DeleteChildren();
        CTable container(node.Node);
        const QString term = container.SqlTermS(QStringLiteral("SV_ObjectObjects"), false);
        // The old children are already gone here, so a container without such a query is left
        // empty.
        if (term.isEmpty())
            return;
        auto cnn = adoOf(node);
        if (!cnn) {
            // A null connection without an error is not reported, only a failed one.
            if (Err().Number != 0)
                noteFailure(node, Err().Description);
            return;
        }
        auto rs = cnn->Execute(term);
        TreeView *tv = node.Node->treeView();
        for (; rs && !rs->EOF_(); rs->MoveNext()) {
            const QString text = textOf(field(*rs, 0));
            const QString source = textOf(field(*rs, 1));
            const QString typeText = textOf(field(*rs, 2));
            const QString kind = textOf(field(*rs, 3));
            // Any type not recognised below is shown as a procedure.
            int type = otProcedure;
            if (typeText == QLatin1String("FUNCTION"))
                type = otFunction;
            else if (typeText == QLatin1String("PACKAGE BODY"))
                type = otPackageBody;
            else if (typeText.startsWith(QLatin1Char('*')))
                type = otContainer;
            const QString key = childKey(node.Node->Key(), text);
            // Keys hold only the name, so of several entries with the same name, whatever their
            // type, only the first is shown.
            if (tv->node(key))
                continue;
            TreeNode *c = tv->Add(node.Node, tvwChild, key, text);
            // The tag gets the source column where addSome stores the object's name, so here the
            // text shown and the name in the tag can differ.
            SetNodeTagAndIcon(c, LevelObject, source, QString(), kind, type);
            // A container inside a container gets a placeholder too, so it is later loaded by this
            // same method.
            if (type == otContainer) {
                c->setExpandedImage(int32_t(4));
                addPlaceholder(c);
            }
        }
    } catch (const ComError &e) {
        Err().set(e);
        noteFailure(node, e.description());
    }
}

} // namespace DataBases
