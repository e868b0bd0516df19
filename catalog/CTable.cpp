/*
 * Answers what a tree node's table or object is, and links it to its script file, its source in
 * the database and its window. What it knows is read from the node's tag, so wrappers of the same
 * node agree. SaveScript asks IsScriptFileUnsynced, which compares the file named by
 * ScriptFileName with ScriptText, and that text comes by way of SqlTermS, the Oracle dictionary or
 * the provider's schema. A copy of a node carries the key of its original, through which the real
 * table name is found. Many read failures are gone past and come back as empty or false.
 */
#include "CTable.h"

#include "CConnection.h"
#include "CNode.h"
#include "ComError.h"
#include "Connection.h"
#include "Conversions.h"
#include "Dialect.h"
#include "FileHelpers.h"
#include "Global.h"
#include "ObjectWindows.h"
#include "OracleText.h"
#include "Recordset.h"
#include "TreeModel.h"
#include "TreeNodes.h"
#include "Util.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace Global;

// The extension comes without its leading dot, and callers add one: a view Orders is kept in
// "Orders.vw.sql". Types not listed, tables among them, get plain "sql".
QString scriptExtension(int objectType)
{
    switch (objectType) {
    case otView:
        return QStringLiteral("vw.sql");
    case otSequence:
        return QStringLiteral("seq.sql");
    case otProcedure:
        return QStringLiteral("prc.sql");
    case otFunction:
        return QStringLiteral("fnc.sql");
    case otPackage:
        return QStringLiteral("pi.sql");
    case otPackageBody:
        return QStringLiteral("pb.sql");
    case otTrigger:
        return QStringLiteral("trg.sql");
    default:
        return QStringLiteral("sql");
    }
}

Variant CTable::Prop(int n) const
{
    return GetNodeTag(Node, n);
}

CNode CTable::cnode() const
{
    return CNode(Node);
}

CConnection CTable::Connection() const
{
    return CConnection(FindNodeOfKind(Node, LevelConnection));
}

bool CTable::IsCopy() const
{
    try {
        return !NodeTag(Node).copyOrigin().isEmpty();
    } catch (const ComError &e) {
        noteGonePast("a node without a tag is no copy", e);
        return false;
    }
}

// The range test relies on the numeric order of the object types: from otTable up to, but not
// including, otSequence. If a step raises, the assignment never happens and the answer stays
// false.
bool CTable::IsOriginalTable() const
{
    bool original = false;
    goPast("a node whose type or connection cannot be read is no original table", [&] {
        original =
            ObjectType() < otSequence && ObjectType() >= otTable && !IsCopy() && !Connection().IsScribble();
    });
    return original;
}

bool CTable::IsDbObject() const
{
    return !IsCopy() && ObjectType() != otCommand;
}

// This range also rests on the order of the object types, with both ends included. The type is
// read unguarded, so a failure to read it goes on to the caller, unlike in IsOriginalTable.
bool CTable::IsScriptableObject() const
{
    const int t = ObjectType();
    return t >= otView && t <= otTrigger && !IsCopy();
}

// The path is the connection's script folder, then the schema, then the object: a view Orders in
// schema dbo gives "dbo/Orders.vw.sql" below that folder. The result is assigned last, so a
// failure on the way leaves it empty rather than half built.
QString CTable::ScriptFileName() const
{
    if (!IsScriptableObject())
        return {};
    QString file;
    goPast("an object whose script folder cannot be named has no script file", [&] {
        CNode schema = cnode().Schema();
        // Script folders belong to connection files; a connection opened without one has none.
        if (!schema.Node || Connection().FileName().isEmpty())
            return;
        // Names come from the database: they must not reach outside the script folder.
        const QString folder = BuildPath(Connection().ScriptPath(), SafeFileName(schema.Caption()));
        file = BuildPath(folder, SafeFileName(Caption() + QLatin1Char('.') + Extension()));
    });
    return file;
}

// Differs from ScriptFileName in leaving out the schema folder and in having a name for a
// scriptable object even when the connection has no file; the name then stands without a folder.
QString CTable::ScriptFileProposal() const
{
    if (!IsScriptableObject())
        return {};
    const QString name = SafeFileName(Caption() + QLatin1Char('.') + Extension());
    QString folder;
    goPast("an object whose script folder cannot be named is offered under its file name alone", [&] {
        if (!Connection().FileName().isEmpty())
            folder = Connection().ScriptPath();
    });
    return folder.isEmpty() ? name : BuildPath(folder, name);
}

// The path ends at the schema; the object's own file name is not part of it.
QString CTable::ScriptSccsName() const
{
    if (!IsScriptableObject())
        return {};
    QString path;
    goPast("an object whose source-control project cannot be named has none", [&] {
        CNode schema = cnode().Schema();
        if (schema.Node)
            path = Connection().ScriptSccsPath() + QLatin1Char('/') + schema.Caption();
    });
    return path;
}

// Tries one source only, in this order: the dialect's own term, the dictionary, then the
// provider's schema rowsets. Once a source is chosen, an empty answer from it is final and the
// next one is not asked.
QString CTable::ScriptText() const
{
    std::shared_ptr<ado::Connection> cnn;
    QString term, catalog, owner, name;
    bool oracle = false;
    int type = otTable;
    goPastAndClear("an object whose place cannot be read gives no text, as one without a source", [&] {
        // The switch comes before the reading, because the queries below run in the connection's
        // default database. It has its own guard so that a failed switch does not keep the names
        // from being collected.
        goPast("a provider that cannot switch databases is read in the one it is in",
               [&] { cnode().UseCatalog(); });
        CConnection c = Connection();
        cnn = c.AdoConnection();
        name = DbTableName();
        type = ObjectType();
        const CNode s = cnode().Schema();
        owner = s.Node ? s.Caption() : QString();
        const CNode k = cnode().Catalog(false);
        catalog = k.Node ? k.Caption() : QString();
        if (cnn)
            oracle = c.dialect().describesObjectsInDictionary();
    });
    term = SqlTermS(QStringLiteral("SV_ObjectSource"), false);
    QString text;
    // Any failure from here means there is no text in the database to compare with.
    const bool ok =
        goPastAndClear("any failure here means there is no text in the database to compare with", [&] {
            if (!cnn)
                return;
            if (!term.isEmpty()) {
                auto rs = cnn->Execute(term);
                // A source may be spread over several rows; their first columns are joined in the
                // order they arrive, with nothing put between them, and NULLs are passed over.
                for (; rs && !rs->EOF_(); rs->MoveNext()) {
                    const Variant v = rs->Fields().Item(0)->Value();
                    if (!v.isNull())
                        text += CStr(v);
                }
                return;
            }
            if (oracle) {
                CConnection c = Connection();
                text = OracleText::objectSource(*cnn, type, owner, name,
                                                [&c](const QString &n) { return c.DecorateName(n); });
                return;
            }
            const bool view = type == otView;
            // An Empty restriction leaves its column open, whereas an empty string would be a
            // value to match.
            auto orEmpty = [](const QString &t) { return t.isEmpty() ? Variant() : Variant(t); };
            auto rs = cnn->OpenSchema(
                view ? ado::adSchemaViews : ado::adSchemaProcedures,
                Variant(SafeArray::fromList({orEmpty(catalog), orEmpty(owner), Variant(name)})));
            if (rs->EOF_())
                return;
            // Columns count from 0: the definition is the fourth of the views rowset and the fifth
            // of the procedures rowset, where the procedure's type comes before it.
            const Variant definition = rs->Fields().Item(view ? 3 : 4)->Value();
            const QString body = definition.isNull() ? QString() : CStr(definition);
            // Jet keeps a view or procedure as its bare SQL, which takes the header; an engine that keeps
            // the whole statement (SQLite's CREATE VIEW, reached through a dialect without the term)
            // gives the text that re-creates the object as it is.
            static const QRegularExpression whole(QStringLiteral("^\\s*CREATE\\s"),
                                                  QRegularExpression::CaseInsensitiveOption);
            if (whole.match(body).hasMatch()) {
                text = body;
                return;
            }
            // A procedure p kept as "SELECT * FROM t" becomes "CREATE PROCEDURE p AS", a line end
            // and that SELECT, with the name as DecorateName writes it.
            text = Util::instance().format(QStringLiteral("CREATE PROCEDURE {0} AS\r\n"),
                                           Connection().DecorateName(name)) +
                   body;
        });
    // A failure halfway through the rows leaves part of the source in the text; it is dropped, so
    // that a fragment is not compared with the script file or handed to a tool.
    return ok ? text : QString();
}

bool CTable::HasScriptFile() const
{
    const QString file = ScriptFileName();
    return !file.isEmpty() && fileExists(file);
}

bool CTable::IsScriptFileLocked() const
{
    const QString file = ScriptFileName();
    return !file.isEmpty() && fileExists(file) && isReadOnly(file);
}

namespace {
// With the white space gone, layout does not count in the comparison: "SELECT a" and "FROM t" on
// two lines or on one both become "SELECTaFROMt".
QString withoutWhiteSpace(QString text)
{
    text.remove(QLatin1Char(' '));
    text.remove(QLatin1Char('\t'));
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}
} // namespace

// Also false when comparing is switched off, when there is no script file or when it cannot be
// opened, so false does not prove that the two are equal. A difference marks the parent node as
// well; a match leaves the parent's mark as it is.
bool CTable::IsScriptFileUnsynced() const
{
    if (!IsCompareScriptFiles() || !HasScriptFile())
        return false;
    QFile f(winPath(ScriptFileName()));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QString file = QString::fromLocal8Bit(f.readAll());
    const bool differs =
        withoutWhiteSpace(NormalizeSql(file)) != withoutWhiteSpace(NormalizeSql(ScriptText()));
    if (differs) {
        CNode parent = cnode().Parent();
        if (parent.Node)
            parent.setUnsynced(true);
    }
    return differs;
}

// A copy's caption, such as "Orders (1)", is no table name, so the name is taken from the
// original's tag. If the original is no longer in the tree, the copy's own tag serves, which
// OpenNodeCopy filled with the same name.
QString CTable::DbTableName() const
{
    const QString origin = NodeTag(Node).copyOrigin();
    if (!origin.isEmpty() && Node)
        if (TreeNode *o = Node->store()->node(origin))
            return NodeTag(o).source();
    return NodeTag(Node).source();
}

Variant CTable::Sql() const
{
    const int t = ObjectType();
    // Commands are dealt with first, so that the range test below cannot take one for a table;
    // their SQL is stored in the tag.
    if (t == otCommand)
        return Prop(TagSource);
    if (t <= otSynonym) {
        CConnection c = Connection();
        // DbTableName rather than the caption makes a copy select from the original table.
        return QStringLiteral("SELECT * FROM ") + c.DecorateName(DbTableName());
    }
    return {};
}

QString CTable::Caption() const
{
    if (!Node)
        raiseError(vbErr::ObjectVariableNotSet);
    return Node->Text();
}

// The records belong to the open window, which is found by the node's key. The error is cleared
// before nullptr is returned, so callers test the pointer and not Err.
std::shared_ptr<ado::Recordset> CTable::Recordset() const
{
    try {
        if (Node)
            return ObjectWindows::installed().recordset(Node->Key());
    } catch (const ComError &e) {
        Err().set(e);
        noteGonePast("a table without an open window has no records to lend", e);
    }
    Err().Clear();
    return nullptr;
}

bool CTable::HasWindow() const
{
    return Node && ObjectWindows::installed().has(Node->Key());
}

void CTable::OpenNode()
{
    // The tag alone is not enough: when it says open but no window can be activated, the table is
    // opened anew.
    if (IsOpen() && Node && ObjectWindows::installed().activate(Node->Key()))
        return;
    CTable self(Node);
    TreeModel::holding(Node).OpenTbl(&self, false, nullptr, {});
}

// A copy of a copy is made from the original, so copies do not form chains.
void CTable::OpenNodeCopy(const QString &strFilter)
{
    try {
        TreeNode *copied = Node;
        const QString origin = NodeTag(Node).copyOrigin();
        if (!origin.isEmpty())
            copied = Node->store()->Item(origin);
        TreeNodes *tv = copied->store();
        TreeNode *copy = nullptr;
        // Takes the first free number: if the original's key with 1 after it is in use, the new
        // key ends in 2 and the caption reads "Orders (2)". With a filter the caption shows the
        // filter instead of the number. After 1000 taken keys it only beeps.
        for (int i = 1; i <= 1000 && !copy; ++i) {
            const QString key = copied->Key() + QString::number(i);
            if (tv->node(key))
                continue;
            const QString text =
                Util::instance().format(QStringLiteral("{0} ({1})"), copied->Text(),
                                        strFilter.isEmpty() ? QString::number(i) : strFilter);
            copy = tv->Add(copied, tvwNext, key, text, int32_t(OpenImage(CLng(copied->Image()))));
        }
        if (!copy) {
            Bell();
            return;
        }
        // The tag must be written before the copy is opened: the original's key in it is what
        // makes IsCopy true and leads DbTableName to the table.
        SetNodeTagAndIcon(copy, LevelObject, NodeTag(copied).source(), copied->Key(), QString(), otOther);
        CTable c(copy);
        TreeModel::holding(copy).OpenTbl(&c, false, nullptr, strFilter);
    } catch (const ComError &e) {
        Err().set(e);
        noteGonePast(
            "a copy that cannot be added to the tree is not opened, and the original stays as it was", e);
    }
}

int CTable::ObjectType() const
{
    return NodeTag(Node).objectType();
}

QString CTable::ObjectTypeName() const
{
    try {
        return Global::ObjectTypeName(ObjectType());
    } catch (const ComError &e) {
        noteGonePast("an object type without a name is shown without one", e);
        return {};
    }
}

QString CTable::SqlTermS(const QString &strVar, bool fNoObjectParameters) const
{
    QString term;
    // Callers take an empty term for one the dialect lacks (the scribbling-block has no dialect).
    goPast("a term that cannot be read is taken as one the dialect does not have", [&] {
        // The list alternates names and values, so each name must be followed by exactly one
        // value, even an empty one.
        std::vector<Variant> params{QStringLiteral("Schema")};
        CNode schema = cnode().Schema();
        params.push_back(schema.Node ? schema.Caption() : QString());
        if (!fNoObjectParameters) {
            params.push_back(QStringLiteral("ObjectName"));
            params.push_back(DbTableName());
            QString lastKind;
            // Adds the objects this one lies in, nearest first, each under its kind with the star
            // included. The climb stops at the first ancestor whose kind has no star or repeats
            // the one just added; its own object is already there as ObjectName.
            for (TreeNode *p = Node->Parent(); p; p = p->Parent()) {
                const QString kind = CNode(p).Kind();
                if (!kind.startsWith(QLatin1Char('*')) || kind == lastKind)
                    break;
                params.push_back(kind);
                params.push_back(CTable(p).DbTableName());
                lastKind = kind;
            }
        }
        term = Connection().SqlTermA(strVar + cnode().Kind(), params);
    });
    return term;
}

// Holds catalog, schema and name at 0, 1 and 2. Parts that are missing or empty stay Empty: a
// table Orders in schema dbo without a catalog gives Empty, "dbo", "Orders".
Variant CTable::IdentifierArray() const
{
    SafeArray a(vbVariant, 0, 2);
    goPast("a name whose catalog or schema cannot be read is named by what could be", [&] {
        CNode catalog = cnode().Catalog(false);
        CNode schema = cnode().Schema();
        const QString c = catalog.Node ? catalog.Caption() : QString();
        const QString s = schema.Node ? schema.Caption() : QString();
        a.set(0, c.isEmpty() ? Variant() : Variant(c));
        a.set(1, s.isEmpty() ? Variant() : Variant(s));
        a.set(2, DbTableName());
    });
    return Variant(a);
}

bool CTable::IsOpen() const
{
    try {
        return NodeTag(Node).isOpen();
    } catch (const ComError &e) {
        noteGonePast("a node without a tag is not open", e);
        return false;
    }
}

void CTable::setIsOpen(bool open)
{
    NodeTag(Node).setIsOpen(open);
}

QString CTable::Extension() const
{
    return scriptExtension(ObjectType());
}

void CTable::SaveScript()
{
    // With comparing switched off, IsScriptFileUnsynced is false, so an existing script file is
    // then left alone and only a missing one is written.
    if (HasScriptFile() && !IsScriptFileUnsynced())
        return;
    ObjectWindows::installed().saveScript(*this);
}

bool CTable::ExecuteExternalCommand(const QString &strCmd, bool fWithDbFile, QString *error) const
{
    QStringList arguments;
    // Declared outside the branch because the folder and its file are deleted with this object;
    // they have to last until runProgram returns.
    std::unique_ptr<QTemporaryDir> folder;
    if (fWithDbFile) {
        // A folder only this user can read, so no one else can place or read the file the tool gets.
        folder = std::make_unique<QTemporaryDir>();
        if (!folder->isValid())
            raiseError(75, QStringLiteral("Path/File access error: ") + folder->errorString());
        QFile text(folder->filePath(SafeFileName(Caption() + QStringLiteral(" (from DB)"))));
        // Written in the local 8-bit encoding, the same one IsScriptFileUnsynced reads script
        // files in.
        if (!text.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            text.write(ScriptText().toLocal8Bit()) < 0)
            raiseError(75, QStringLiteral("Path/File access error: ") + text.errorString());
        // Closing writes out what is still buffered, so the tool finds the whole text.
        text.close();
        arguments << text.fileName() << ScriptFileName() << ScriptSccsName();
    } else {
        arguments << ScriptFileName();
    }
    if (!hooks().runProgram) {
        if (error)
            *error = QStringLiteral("there is no window to wait for it in");
        return false;
    }
    return hooks().runProgram(strCmd, arguments, error);
}
