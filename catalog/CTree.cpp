/*
 * Finds, selects and loads the nodes of the connections tree and turns the selected node into the
 * connection, catalog or table its caller needs. Nodes are held by key rather than by pointer
 * across a load, and a key not found is looked up again after DataBases::FinishLoads, since loads
 * may still be adding nodes. Scratch tables hang below a single block node, whose key and counter
 * are kept here. For a table window, tableSource comes first; when it gives a command, the
 * parameter values are filled in and openWithParameters runs it into the same records.
 */
#include "CTree.h"

#include "CNode.h"
#include "CScribbleBlock.h"
#include "ComError.h"
#include "Command.h"
#include "Connection.h"
#include "Conversions.h"
#include "Convert.h"
#include "DataBases.h"
#include "Dialect.h"
#include "Global.h"
#include "NameMarkers.h"
#include "ObjectWindows.h"
#include "OracleText.h"
#include "Parameter.h"
#include "Parameters.h"
#include "Recordset.h"
#include "TreeNodes.h"
#include "Util.h"

#include <functional>

using namespace Global;

namespace {
// Returned by reference so that the constructor and destructor can assign the pointer as well as
// read it.
CTree *&instancePtr()
{
    static CTree *p = nullptr;
    return p;
}

// The codes are cast to signed int to compare with ComError::number(): 0x80040E10 is 2147749392
// unsigned, and less 2^32 it is -2147217904.
constexpr int DB_E_PARAMNOTFOUND = int(0x80040E10u);   // -2147217904
constexpr int DB_E_ERRORSINCOMMAND = int(0x80040E14u); // -2147217900

// Takes a direction as a word or as its ADO number, whatever the case and outer spaces: " in/out "
// and 3 both give adParamInputOutput. Null, empty or unknown input gives -1, which the caller
// reads as no direction stated.
int directionOf(const Variant &v)
{
    const QString t = v.isNull() || v.isEmpty() ? QString() : CStr(v).trimmed().toUpper();
    if (t == QLatin1String("IN") || t == QLatin1String("1"))
        return ado::adParamInput;
    if (t == QLatin1String("OUT") || t == QLatin1String("2"))
        return ado::adParamOutput;
    if (t == QLatin1String("IN/OUT") || t == QLatin1String("3"))
        return ado::adParamInputOutput;
    if (t == QLatin1String("RETURN") || t == QLatin1String("4"))
        return ado::adParamReturnValue;
    return -1;
}
} // namespace

CTree::CTree(QObject *parent)
    : QObject(parent)
{
    instancePtr() = this;
    connect(&Nodes(), &TreeNodes::Expand, this, &CTree::onExpand);
}

CTree::~CTree()
{
    // The nodes go after the tree's own part: nothing they say reaches it meanwhile.
    disconnect(&Nodes(), nullptr, this, nullptr);
    // A tree made later may have taken the pointer over; this one then leaves that pointer and the
    // scratch tables alone.
    if (instancePtr() == this) {
        instancePtr() = nullptr;
        // The scratch tables are kept under this tree's node keys, which a tree made later gives again.
        CScribbleBlock::instance().RemoveAllTables();
    }
}

CTree &CTree::instance()
{
    if (!instancePtr())
        raiseError(vbErr::ObjectVariableNotSet);
    return *instancePtr();
}

void CTree::onExpand(TreeNode *node)
{
    // Only a node that still holds its placeholder is loaded, so collapsing and expanding a loaded
    // node does not load it again.
    if (!firstChildIsPlaceholder(node))
        return;
    loadChildren(node);
}

void CTree::loadChildren(TreeNode *node)
{
    CNode n(node);
    DataBases::ExpandNode(&n);
}

QObject *CTree::tableForm(int number, const QString &name)
{
    std::optional<CTable> table = Connection(number).Table(name);
    if (!table || !table->Node)
        return nullptr;
    // OpenTbl returns nothing, so the window is looked up afterwards under the key of the table's
    // node.
    OpenTbl(&*table, true, nullptr, {});
    return ObjectWindows::installed().object(table->Node->Key());
}

void CTree::SelectNode(TreeNode *node)
{
    if (!node)
        return;
    goPast("a node that cannot be shown selected leaves the selection where it was", [&] {
        node->EnsureVisible();
        node->setSelected(true);
        if (hooks().nodeClick)
            hooks().nodeClick(node);
    });
    // Whatever failed above, Err() is empty on return; a null node leaves before this and keeps
    // Err() as it was.
    Err().Clear();
}

void CTree::SelectNode(const QString &key)
{
    TreeNode *node = Nodes().node(key);
    if (!node) {
        // A load of a level above may still be adding its nodes.
        DataBases::FinishLoads(key);
        node = Nodes().node(key);
    }
    if (!node) {
        // The node lies below levels not loaded yet: open each level of the key in turn.
        const QStringList parts = key.split(KeySep);
        // Grows the key by one part a turn: with / for the separator, 5/0/ is tried as 5, then
        // 5/0, then 5/0/. A prefix that is no node's key is passed over. Each level must finish
        // loading before the next prefix can be found.
        QString path;
        for (int i = 0; i < parts.size(); ++i) {
            path = i == 0 ? parts[i] : path + KeySep + parts[i];
            TreeNode *n = Nodes().node(path);
            if (!n)
                continue;
            // A node already marked expanded gains nothing from being expanded again, so its load
            // is started directly; for the others, expanding brings the load through onExpand.
            if (n->Expanded() && firstChildIsPlaceholder(n))
                onExpand(n);
            else
                n->setExpanded(true);
            DataBases::FinishLoads(path);
            node = Nodes().node(path);
        }
    }
    // When the full key was not reached, this is the deepest level found on the way, or null.
    // SelectTable therefore compares keys before it takes the selection for its table.
    SelectNode(node);
}

void CTree::ReloadNode(TreeNode *node)
{
    TreeNode *selected = Nodes().SelectedItem();
    if (!node)
        node = selected;
    if (!node) {
        DataBases::ExpandNode(nullptr);
        return;
    }
    // Read before the reload, which may remove the selected node and leave the pointer dangling;
    // the expanded nodes are kept as keys for the same reason.
    const QString selectedKey = selected ? selected->Key() : QString();
    QStringList expanded; // parents before their children, so that each level is loaded in turn
    // A std::function because the lambda calls itself. It also goes below collapsed nodes, so
    // expanded nodes hidden there are remembered too.
    std::function<void(TreeNode *)> collect = [&](TreeNode *n) {
        if (n->Expanded())
            expanded << n->Key();
        for (TreeNode *c = n->Child(); c; c = c->Next())
            collect(c);
    };
    collect(node);
    CNode n(node);
    DataBases::ExpandNode(&n);
    // A node of a later turn of the reload is found all the same.
    auto again = [this](const QString &key) {
        TreeNode *n = Nodes().node(key);
        if (!n) {
            DataBases::FinishLoads(key);
            n = Nodes().node(key);
        }
        return n;
    };
    for (const QString &key : expanded)
        if (TreeNode *e = again(key))
            e->setExpanded(true);
    if (TreeNode *s = selectedKey.isEmpty() ? nullptr : again(selectedKey))
        SelectNode(s);
}

CNode CTree::ActiveCNode() const
{
    return CNode(Nodes().SelectedItem());
}

std::optional<CTable> CTree::SelectTable(const QString &key)
{
    goPastAndClear("a node that cannot be selected is found missing below", [&] { SelectNode(key); });
    const CNode selected = ActiveCNode();
    if (!selected.Node || selected.Node->Key() != key)
        return std::nullopt;
    return ActiveTable();
}

std::optional<CTable> CTree::ActiveTable() const
{
    TreeNode *n = FindNodeOfKind(ActiveCNode().Node, LevelObject);
    if (!n)
        return std::nullopt;
    return CTable(n);
}

std::optional<CConnection> CTree::ActiveConnection() const
{
    CNode active = ActiveCNode();
    if (!active.Node)
        return std::nullopt;
    CConnection c = active.Connection();
    if (!c.Node)
        return std::nullopt;
    return c;
}

std::optional<CConnection> CTree::UseActiveCatalog() const
{
    try {
        CNode active = ActiveCNode();
        if (!active.Node)
            return std::nullopt;
        CConnection c = active.UseCatalog();
        if (!c.Node)
            return std::nullopt;
        return c;
    } catch (const ComError &e) {
        // Handed on in Err: each caller shows it, or says why it goes on without the connection.
        Err().set(e);
        return std::nullopt;
    }
}

namespace {
// The catalog node the selected node lies in, where the connection follows it; null while the table
// picker keeps the connection's database, or where the node lies in no catalog.
TreeNode *followedCatalog(const CTree &tree)
{
    if (tree.tablePicker())
        return nullptr;
    return FindNodeOfKind(tree.ActiveCNode().Node, LevelCatalog);
}
} // namespace

QString CTree::ActiveCatalogCaption() const
{
    // Declared outside the guarded call so that a failure inside it still leaves an empty caption
    // to return.
    QString caption;
    goPast("a connection that cannot tell its database names none", [&] {
        if (TreeNode *catalog = followedCatalog(*this)) {
            caption = catalog->Text();
        } else if (auto c = ActiveConnection()) {
            auto cnn = c->AdoConnection();
            caption = cnn ? cnn->DefaultDatabase() : QString();
        }
    });
    return caption;
}

CNode CTree::ActiveCatalog() const
{
    CNode catalog;
    goPast("a connection whose database cannot be found has no catalog node", [&] {
        if (TreeNode *followed = followedCatalog(*this))
            catalog = CNode(followed);
        else if (auto c = ActiveConnection())
            catalog = c->OwnCatalog();
    });
    return catalog;
}

TreeNode *CTree::scribbleNode() const
{
    // Looked up by key each time, so a block node that has been removed from the tree reads as
    // null.
    return m_scribbleKey.isEmpty() ? nullptr : Nodes().node(m_scribbleKey);
}

void CTree::NewConScribble()
{
    if (!scribbleNode()) {
        // The block takes a number among the connections but brings no connection object. The
        // number must come first, since the node's key is made from it.
        const int n = connections().add(nullptr);
        m_scribbleKey = connectionKey(n);
        TreeNode *node =
            Nodes().Add(RootKey, tvwChild, m_scribbleKey, QStringLiteral("Scribbling-block"), int32_t(2));
        InitConnectionNodeTag(node, QString(), QString(), 0, QString(), QString(), Variant(), Variant());
        node->setExpandedImage(int32_t(2));
    }
    SelectNode(m_scribbleKey);
}

bool CTree::ConfirmCloseScribble()
{
    if (!scribbleNode())
        return true;
    // Whatever is selected, scratch tables are asked about before they are lost.
    if (scribbleNode()->Children() > 0 || !CScribbleBlock::instance().isEmpty())
        return Ask(QStringLiteral(
                       "The scribbling-block will be closed and all scribble tables will be deleted."),
                   vbOKCancel, QStringLiteral("Close Scribbling-block")) != vbCancel;
    return true;
}

bool CTree::CloseConScribble(bool fAsk)
{
    if (!scribbleNode())
        return true;
    if (fAsk && !ConfirmCloseScribble())
        return false;
    // The tables go before the counter returns to 0, because new tables will then be given the
    // same keys. With the key cleared, scribbleNode() gives null and the next NewConScribble makes
    // another node.
    CScribbleBlock::instance().RemoveAllTables();
    m_scribbleKey.clear();
    m_scratchCounter = 0;
    return true;
}

QString CTree::NewTblScribble(const QString &strCaption)
{
    if (!scribbleNode())
        NewConScribble();
    TreeNode *block = scribbleNode();
    if (!block)
        return {};
    // The counter makes the key and, without a caption, the name: the first unnamed table is "0".
    // It advances for named tables too, so after one named table the next unnamed one is "1", and
    // equal captions still have different keys.
    const QString caption = strCaption.isEmpty() ? QString::number(m_scratchCounter) : strCaption;
    const QString key = block->Key() + KeySep + QString::number(m_scratchCounter) + KeySep;
    ++m_scratchCounter;
    TreeNode *node = Nodes().Add(block, tvwChild, key, caption, int32_t(5));
    node->setExpandedImage(int32_t(6));
    // Tagged before it is selected, because selecting runs the nodeClick hook, which must find an
    // object node.
    SetNodeTagAndIcon(node, LevelObject, key, QString(), QString(), otOther);
    NodeTag(block).setLastObjectKey(key);
    SelectNode(node);
    return key;
}

CConnection CTree::Connection(int index) const
{
    return CConnection(Nodes().Item(connectionKey(index)));
}

QObject *CTree::tablePicker() const
{
    return m_tablePicker;
}

void CTree::setTablePicker(QObject *picker)
{
    // Set before the selection is restored, so that the connection follows the selected node's
    // catalog again when UseCatalog runs. Opening a picker only remembers the selected key.
    m_tablePicker = picker;
    if (!picker) {
        SelectNode(m_savedSelection);
        goPast("a selection without an open connection keeps the database the connection has",
               [&] { ActiveCNode().UseCatalog(); });
    } else {
        CNode active = ActiveCNode();
        m_savedSelection = active.Node ? active.Node->Key() : QString();
    }
}

void CTree::OpenTbl(CTable *table, bool fDontShow, std::shared_ptr<ado::Recordset> recordset,
                    const QString &strFilter)
{
    // The selected table stands in only for a null pointer; a table passed without a node is
    // reported as an error instead.
    CTable t;
    if (table) {
        t = *table;
    } else if (auto active = ActiveTable()) {
        t = *active;
    }
    if (!t.Node) {
        Err().set(ComError(vbErr::ObjectVariableNotSet));
        ShowError(QStringLiteral("OpenTbl"));
        return;
    }
    ObjectWindows::installed().open(t, fDontShow, std::move(recordset), strFilter);
}

CTree::TableSource CTree::tableSource(const CTable &t) const
{
    TableSource source;
    CConnection c = t.Connection();
    std::shared_ptr<ado::Connection> cnn = c.AdoConnection();
    if (!cnn) {
        source.scratchKey = t.DbTableName();
        return source;
    }
    if (cnn->State() != ado::adStateOpen) {
        source.closed = true;
        return source;
    }
    t.cnode().UseCatalog(); // the object's command may name no database
    auto rs = std::make_shared<ado::Recordset>();
    rs->setActiveConnection(cnn);
    rs->setCursorType(ado::adOpenKeyset);
    rs->setCursorLocation(ado::adUseClient);
    // A connection opened for reading only gives records that cannot be edited.
    rs->setLockType(cnn->Mode() == ado::adModeRead ? ado::adLockReadOnly : ado::adLockOptimistic);
    source.records = rs;
    const QString name = t.DbTableName();
    const int type = t.ObjectType();
    // Relies on the order of the object types: those up to otSynonym are read by name and need no
    // command from the dialect.
    const QString command =
        type > otSynonym ? t.SqlTermS(QStringLiteral("SF_ObjectCommand"), false) : QString();
    // Outside Oracle a sequence the dialect gives no command for is read as the table it is there
    // (MariaDB's are); Oracle's own are read from its dictionary below.
    const bool oracle = c.dialect().describesObjectsInDictionary();
    if (type <= otSynonym || (type == otSequence && command.isEmpty() && !oracle)) {
        const NodeTag tag(c.Node);
        const QString schemaSep = tag.schemaSeparator();
        const QString catalogSep = tag.catalogSeparator();
        QString from;
        CNode schema = t.cnode().Schema();
        if (schema.Node)
            from = NameMarkers::mark(schema.Caption()) + schemaSep;
        from += NameMarkers::mark(name);
        CNode catalog = t.cnode().Catalog(false);
        if (catalog.Node) {
            if (tag.catalogAtEnd())
                from += catalogSep + NameMarkers::mark(catalog.Caption());
            else
                from = NameMarkers::mark(catalog.Caption()) + catalogSep + from;
        }
        source.from = from;
        return source;
    }
    QString text = command;
    int commandType = ado::adCmdText;
    CNode schema = t.cnode().Schema();
    const QString schemaName = schema.Node ? schema.Caption() : QString();
    if (!text.isEmpty()) {
        commandType = type == otProcedure || type == otFunction ? ado::adCmdStoredProc : ado::adCmdText;
    } else if (type == otSequence) {
        Convert &cv = Convert::instance();
        text = QStringLiteral("SELECT * FROM ALL_SEQUENCES WHERE SEQUENCE_OWNER = ") +
               cv.strSqlCvar(schemaName) + QStringLiteral(" AND SEQUENCE_NAME = ") + cv.strSqlCvar(name);
    } else if (type == otProcedure || type == otFunction) {
        // Qualifiers are put in front from the inside out: p inside the object pkg of schema hr
        // becomes hr.pkg.p, each part decorated separately.
        text = c.DecorateName(name);
        TreeNode *parent = t.Node->Parent();
        if (parent && levelOf(parent) == LevelObject)
            text = c.DecorateName(CTable(parent).DbObjectName()) + QLatin1Char('.') + text;
        if (schema.Node)
            text = c.DecorateName(schemaName) + QLatin1Char('.') + text;
        commandType = ado::adCmdStoredProc;
    } else {
        text = name;
    }
    Err().Clear();
    int errorNumber = 0;
    if (commandType == ado::adCmdStoredProc) {
        // A stored procedure is never run without asking for its parameters.
        errorNumber = DB_E_PARAMNOTFOUND;
    } else {
        try {
            // The unspecified cursor and lock leave those set on the records above in force.
            rs->Open(Variant(text), {}, ado::adOpenUnspecified, ado::adLockUnspecified, commandType);
        } catch (const ComError &e) {
            // Handed on: a missing parameter asks for them, any other refusal is the source's (Err).
            Err().set(e);
            errorNumber = e.number();
        }
    }
    // Either code leads on to the parameters. With 0 the records have been opened and the source
    // is complete; any other number marks it refused.
    if (errorNumber != DB_E_PARAMNOTFOUND && errorNumber != DB_E_ERRORSINCOMMAND) {
        source.refused = errorNumber != 0;
        return source;
    }
    auto parameterized = std::make_shared<ado::Command>();
    parameterized->setActiveConnection(cnn);
    parameterized->setCommandText(text);
    parameterized->setCommandType(commandType);
    // Without an argument query from the dialect, the provider is asked for the parameters.
    // Otherwise each row gives name, type, size and direction in that order; a null size counts as
    // 0.
    const QString arguments = t.SqlTermS(QStringLiteral("SV_ObjectArguments"), false);
    if (arguments.isEmpty()) {
        parameterized->Parameters().Refresh();
    } else {
        auto args = cnn->Execute(arguments);
        for (; args && !args->EOF_(); args->MoveNext()) {
            auto f = [&](int i) { return args->Fields().Item(i)->Value(); };
            auto p = parameterized->CreateParameter(CStr(f(0)), ado::DataTypeEnum(CLng(f(1))),
                                                    ado::adParamInput, f(2).isNull() ? 0 : CLng(f(2)));
            // With -1 the parameter stays an input, as it was created.
            const int direction = directionOf(f(3));
            if (direction > 0)
                p->Direction = direction;
            parameterized->Parameters().Append(p);
        }
    }
    source.command = parameterized;
    return source;
}

void CTree::openWithParameters(const CTable &table, TableSource &source, bool reportOutputs)
{
    // Needs a source that has both records and a command. Outputs are reported only after the run,
    // when they have their values.
    source.records->Open(Variant::fromObject(source.command), {}, ado::adOpenUnspecified,
                         ado::adLockUnspecified, ado::adCmdUnspecified);
    if (reportOutputs)
        reportParameters(table, *source.command);
}

void CTree::reportParameters(const CTable &table, ado::Command &command)
{
    Util &u = Util::instance();
    Convert &cv = Convert::instance();
    QString rows;
    for (const auto &p : command.Parameters())
        if (p->Direction == ado::adParamInput || p->Direction == ado::adParamInputOutput)
            rows = u.format(QStringLiteral("{0}<tr><td>Input</td><td>{1}</td><td>{2}</td></tr>"), rows,
                            p->Name.toHtmlEscaped(), cv.strSqlCvar(p->Value).toHtmlEscaped());
    // The range runs from 2 to 4, so an in/out parameter appears twice, once among the inputs and
    // once here. Names and values are escaped so that a < in them stays text in the table.
    for (const auto &p : command.Parameters())
        if (p->Direction >= ado::adParamOutput && p->Direction <= ado::adParamReturnValue)
            rows = u.format(QStringLiteral("{0}<tr><td>Output</td><td>{1}</td><td>{2}</td></tr>"), rows,
                            p->Name.toHtmlEscaped(), cv.strSqlCvar(p->Value).toHtmlEscaped());
    if (rows.isEmpty())
        return;
    const QString html =
        u.format(QStringLiteral("<table><caption>{0}: Parameters</caption><tr><th>Direction</th>"
                                "<th>Name</th><th>Value</th></tr>{1}</table>"),
                 table.Caption().toHtmlEscaped(), rows);
    if (hooks().pasteTableFromHtml)
        hooks().pasteTableFromHtml(html);
}
