/*
 * Answers questions about one connection of the tree: how its names are quoted and split, what its
 * dialect calls things, which catalog, files and commands belong to it. The node's key gives a
 * number, the number finds the record in the tree model, and that record holds the open connection
 * and the dialect. Quoting rules are read from the provider on first use and kept in the wrapper.
 * Steps that may fail run inside goPast with the fallback value set beforehand, so a failure
 * leaves that value standing.
 */
#include "CConnection.h"

#include "CNode.h"
#include "COConnection.h"
#include "CTable.h"
#include "ComError.h"
#include "ConnProps.h"
#include "Connection.h"
#include "Conversions.h"
#include "Convert.h"
#include "FileHelpers.h"
#include "Global.h"
#include "Profile.h"
#include "Recordset.h"
#include "TreeModel.h"
#include "TreeNodes.h"
#include "Util.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

using namespace Global;

// ---- quoting rules ----

QString QuotingRules::quote(const QString &name) const
{
    // Without a quote character there is nothing to quote with, so the name goes out as it came.
    if (quotePrefix.isEmpty())
        return name;
    const QString suffix = quoteSuffix.isEmpty() ? quotePrefix : quoteSuffix;
    QString inner = name;
    // The closing character alone is doubled: with [ and ] the name a]b becomes [a]]b]. The Quoted
    // state of split undoes exactly this.
    inner.replace(suffix, suffix + suffix);
    return quotePrefix + inner + suffix;
}

// Returns the name bare when the rules show it can stand so, and quoted otherwise. The order
// matters: a quote character inside the name is tested first, then the dialect's pattern if it has
// one, and the provider's character lists serve when there is no pattern.
QString QuotingRules::decorate(const QString &name) const
{
    // Rules whose loading broke off quote nothing, even if a quote character had been read by
    // then.
    if (!complete)
        return name;
    // A name holding a quote character can only be written quoted.
    if ((!quotePrefix.isEmpty() && name.contains(quotePrefix)) ||
        (!quoteSuffix.isEmpty() && name.contains(quoteSuffix)))
        return quote(name);
    if (!undecoratedPattern.isEmpty()) {
        const QRegularExpression re(undecoratedPattern);
        // A pattern that does not compile cannot clear any name, so the name is quoted.
        if (!re.isValid())
            return quote(name);
        const auto m = re.match(name);
        // The pattern need not be anchored, so the match must cover the name from end to end:
        // [a-z]+ finds "a" in "a b", but length 1 against 3 sends the name to be quoted.
        const bool whole = m.hasMatch() && m.capturedStart() == 0 && m.capturedLength() == name.size();
        // Reserved words are looked up in any case: engines read them so.
        if (whole && !name.isEmpty() && !reservedWords.contains(name.toUpper()))
            return name;
        return quote(name);
    }
    if (name.isEmpty())
        return quote(name);
    // The space is tested by itself because the character lists stay empty when the provider
    // reports no TABLE_NAME literal.
    if (invalidStartingChars.contains(name.at(0)) || name.at(0) == QLatin1Char(' '))
        return quote(name);
    for (QChar c : name)
        if (c == QLatin1Char(' ') || invalidChars.contains(c))
            return quote(name);
    return name;
}

// Reads up to three dotted parts, one character at a time, and returns them as catalog, schema and
// object. Reading ends quietly at the first character that cannot belong to the name, so
// "dbo.f(1)" gives schema dbo and object f. With upperCaseUnquoted, plain parts are raised to
// upper case and quoted ones keep their case.
std::array<QString, 3> QuotingRules::split(const QString &name, bool upperCaseUnquoted) const
{
    enum State { Before, Quoted, Plain, AfterQuoted } state = Before;
    std::array<QString, 3> parts;
    int idx = 0;
    // A null character stands for "no quote character"; the test in Before keeps it from matching
    // a null in the name.
    const QChar prefix = quotePrefix.isEmpty() ? QChar() : quotePrefix.at(0);
    const QChar suffix = quoteSuffix.isEmpty() ? prefix : quoteSuffix.at(0);
    QChar closing;
    bool stop = false;
    for (qsizetype i = 0; i < name.size() && !stop; ++i) {
        const QChar c = name.at(i);
        switch (state) {
        case Before:
            if (!prefix.isNull() && c == prefix) {
                state = Quoted;
                // The closer is remembered for each part because square brackets are accepted
                // beside the engine's own quotes, and one name may mix both.
                closing = suffix;
            } else if (c == QLatin1Char('[')) {
                state = Quoted;
                closing = QLatin1Char(']');
            } else if (c.unicode() <= ' ') {
                // White space is skipped before the first part but is an error after a dot: " a"
                // reads as a, while "a. b" raises.
                if (idx > 0)
                    raiseError(vbErr::InvalidProcedureCall);
            } else {
                state = Plain;
                parts[idx] += upperCaseUnquoted ? c.toUpper() : c;
            }
            break;
        case Quoted:
            if (c == closing) {
                // A doubled closing quote stands for the character itself.
                if (i + 1 < name.size() && name.at(i + 1) == closing) {
                    parts[idx] += c;
                    // Steps over the second quote of the pair, which would otherwise be taken for
                    // the end of the part.
                    ++i;
                } else {
                    state = AfterQuoted;
                }
            } else {
                parts[idx] += c;
            }
            break;
        case Plain:
            if (c == QLatin1Char('.')) {
                // A third dot raises idx to 3, one past the array, so the loop must stop here
                // before anything is written: "a.b.c.d" keeps a, b and c.
                if (++idx > 2)
                    stop = true;
                state = Before;
            } else if (c.unicode() <= ' ' || c == QLatin1Char('(') || c == QLatin1Char('[') ||
                       invalidChars.contains(c)) {
                stop = true;
            } else {
                parts[idx] += upperCaseUnquoted ? c.toUpper() : c;
            }
            break;
        case AfterQuoted:
            if (c == QLatin1Char('.')) {
                if (++idx > 2)
                    stop = true;
                state = Before;
            } else {
                stop = true;
            }
            break;
        }
    }
    // Parts were filled from the left but are wanted from the right, so that the object is in slot
    // 2. "a.b" moves once to (empty, a, b), "t" moves twice to (empty, empty, t). The limit of two
    // ends the loop for an empty name.
    for (int shift = 0; shift < 2 && parts[2].isEmpty(); ++shift) {
        parts[2] = parts[1];
        parts[1] = parts[0];
        parts[0].clear();
    }
    return parts;
}

// ---- the wrapper ----

ConnectionRecord &CConnection::record() const
{
    // Looked up on each call and not kept; Index raises for a missing node or a key without a
    // connection number, so neither reaches the lookup.
    const int number = Index();
    return TreeModel::holding(Node).connections().at(number);
}

// May be null, which is what IsScribble reports; the other methods here test for it before using
// the connection.
std::shared_ptr<ado::Connection> CConnection::AdoConnection() const
{
    return record().connection;
}

const QuotingRules &CConnection::quoting()
{
    if (m_quoting)
        return *m_quoting;
    // Made before the provider is asked, so a failed reading is not tried again: later calls get
    // the same partial rules. The returned reference points into this wrapper and must not outlive
    // it.
    m_quoting.emplace();
    QuotingRules &r = *m_quoting;
    goPast("names are quoted with what the provider's literals gave before the failure", [&] {
        auto cnn = AdoConnection();
        if (!cnn)
            raiseError(vbErr::ObjectVariableNotSet);
        auto rs = cnn->OpenSchema(ado::adSchemaDBInfoLiterals);
        for (; !rs->EOF_(); rs->MoveNext()) {
            const QString literal = CStr(rs->Fields().Item(0)->Value());
            // A column holding no string, such as a null, counts as empty text.
            auto text = [&](int i) {
                const Variant v = rs->Fields().Item(i)->Value();
                return v.vt() == vbString ? v.stringValue() : QString();
            };
            if (literal == QLatin1String("TABLE_NAME")) {
                // The space is added in front because it must force quoting whether or not the
                // provider lists it.
                r.invalidChars = QLatin1Char(' ') + text(2);
                r.invalidStartingChars = QLatin1Char(' ') + text(3);
            } else if (literal == QLatin1String("QUOTE")) {
                r.quotePrefix = text(1);
            } else if (literal == QLatin1String("QUOTE_SUFFIX")) {
                r.quoteSuffix = text(1);
            }
        }
        // A provider that names one quote character uses it on both sides.
        if (r.quoteSuffix.isEmpty())
            r.quoteSuffix = r.quotePrefix;
        for (const QString &w :
             SqlTerm(QStringLiteral("SF_ReservedNames")).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            r.reservedWords.insert(w.toUpper());
        r.undecoratedPattern = SqlTerm(QStringLiteral("SF_UndecoratedNamePattern"));
        // Must remain the last step: any error above skips it, and decorate then leaves names
        // alone instead of working from half the rules.
        r.complete = true;
    });
    return r;
}

QString CConnection::DecorateName(const QString &name)
{
    return quoting().decorate(name);
}

std::array<QString, 3> CConnection::UndecoratedNameArray(const QString &name)
{
    const QuotingRules &r = quoting();
    bool upper = false;
    goPast("a connection without a dialect splits names as the engines that keep their case do",
           [&] { upper = dialect().describesObjectsInDictionary(); });
    // When upper is set, scott.[Emp] gives schema SCOTT and object Emp.
    return r.split(name, upper);
}

QString CConnection::UndecoratedName(const QString &name)
{
    return UndecoratedNameArray(name)[2];
}

// Builds the three-element array of catalog, schema and object by which a name is looked up. A
// catalog or schema that stays unknown is an empty Variant, not an empty string; the object is
// stored as text even when empty. Missing parts are filled from the connection's default database
// and, where the provider uses schemas, the default schema.
Variant CConnection::FilterArray(const QString &name)
{
    std::array<QString, 3> parts;
    goPast("a name that cannot be split is filtered as no name", [&] { parts = UndecoratedNameArray(name); });
    SafeArray a(vbVariant, 0, 2);
    std::shared_ptr<ado::Connection> cnn;
    goPast("a node without an open connection is filtered by the name's own catalog",
           [&] { cnn = AdoConnection(); });
    QString catalog = parts[0];
    if (catalog.isEmpty() && cnn)
        catalog = cnn->DefaultDatabase();
    a.set(0, catalog.isEmpty() ? Variant() : Variant(catalog));
    Variant schema = parts[1].isEmpty() ? Variant() : Variant(parts[1]);
    if (parts[1].isEmpty() && cnn) {
        goPast("a provider that does not say whether it has schemas is filtered without one", [&] {
            if (CLng(cnn->Properties().Item(QStringLiteral("Schema Usage")).Value()) != 0)
                schema = cnode().DefaultSchemaName();
        });
    }
    a.set(1, schema);
    a.set(2, parts[2]);
    return Variant(a);
}

Variant CConnection::Prop(int n) const
{
    return GetNodeTag(Node, n);
}

QString CConnection::Caption() const
{
    if (!Node)
        raiseError(vbErr::ObjectVariableNotSet);
    return Node->Text();
}

bool CConnection::IsScribble() const
{
    return AdoConnection() == nullptr;
}

bool CConnection::IsAccess() const
{
    bool access = false;
    goPast("a connection that tells no Jet engine type is no Access file", [&] {
        if (auto cnn = AdoConnection()) {
            const int type = CLng(cnn->Properties().Item(QStringLiteral("Jet OLEDB:Engine Type")).Value());
            access = type >= 1 && type <= 9;
        }
    });
    return access;
}

bool CConnection::IsDatabaseFile() const
{
    bool file = false;
    // The connection is tested first, so one that is not open answers false without its dialect
    // being asked for.
    goPast("a connection without a dialect is taken for no database file",
           [&] { file = AdoConnection() && dialect().makesDatabaseFiles(); });
    return file;
}

bool CConnection::IsText() const
{
    // The first item of the extended properties names the file driver: a folder opened as a file says
    // "Text" alone, one made in the connection dialog "text;HDR=Yes;FMT=Delimited". Both read text files.
    bool text = false;
    goPast("a connection that tells no extended properties reads no text files", [&] {
        auto cnn = AdoConnection();
        text = cnn && CStr(cnn->Properties().Item(QStringLiteral("Extended Properties")).Value())
                              .section(u';', 0, 0)
                              .trimmed()
                              .compare(QLatin1String("Text"), Qt::CaseInsensitive) == 0;
    });
    return text;
}

int CConnection::Index() const
{
    if (!Node)
        raiseError(vbErr::ObjectVariableNotSet);
    const int n = connectionNumber(Node->Key());
    // Zero means that the key carries no connection number, so the node is not one of a
    // connection.
    if (n == 0)
        raiseError(vbErr::TypeMismatch);
    return n;
}

CNode CConnection::cnode() const
{
    return CNode(Node);
}

// NewTblCommand, which fills the Temp Commands folder, and NextCommandCaption, which reads it,
// both start from this node and so agree on where the folder lies.
TreeNode *CConnection::tempCommandsParent() const
{
    return cnode().Catalog(true).Node;
}

// Adds the recordset's command text as a node under Temp Commands and returns that node. The
// result has no node when there is no catalog to hang the folder on or when a ComError interrupts
// the work, so callers must test it.
CNode CConnection::NewTblCommand(ado::Recordset &rec)
{
    CNode result;
    try {
        TreeNode *owner = tempCommandsParent();
        if (!owner)
            return result;
        TreeNodes *tv = owner->store();
        const QString folderKey = childKey(owner->Key(), TempCommandsName);
        TreeNode *folder = tv->node(folderKey);
        // The folder is made with the first command and found again by its key afterwards.
        if (!folder) {
            folder = tv->Add(owner, tvwChild, folderKey, QStringLiteral("Temp Commands"), int32_t(3));
            folder->setExpandedImage(int32_t(4));
            SetNodeTagAndIcon(folder, LevelTypeFolder, QString(), QString(), QString(), otOther);
            folder->setSorted(true);
        }
        const QString source = rec.Source();
        // Line breaks and tabs become spaces in the caption alone; the tag below receives the
        // untouched source.
        QString text = source;
        text.replace(QLatin1String("\r\n"), QLatin1String(" "));
        text.replace(QLatin1Char('\t'), QLatin1Char(' '));
        // The key is built from a serial number and not from the text, so the same command can be
        // listed more than once.
        TreeNode *n =
            tv->Add(folder, tvwChild, childKey(folderKey, QString::number(NextSerial())), text, int32_t(5));
        n->setExpandedImage(int32_t(6));
        SetNodeTagAndIcon(n, LevelObject, source, QString(), QString(), otCommand);
        // Set after the tag, so an error on the way returns a wrapper without a node.
        result.Node = n;
    } catch (const ComError &e) {
        Err().set(e);
        noteGonePast("a command that cannot be put in the tree runs all the same, without a node", e);
    }
    return result;
}

// Cuts the digits off the end of a caption: "Query12" gives "Query" and 12, "Query" gives "Query"
// and 0.
void splitTrailingNumber(const QString &caption, QString &stem, qint64 &number)
{
    qsizetype i = caption.size();
    // isDigit also accepts the digits of other scripts, which toLongLong does not read; the limit
    // of 128 keeps those in the stem.
    while (i > 0 && caption.at(i - 1).isDigit() && caption.at(i - 1).unicode() < 128)
        --i;
    stem = caption.left(i);
    bool ok = false;
    number = caption.mid(i).toLongLong(&ok);
    // Reached with no digits at all, or with more than a qint64 holds.
    if (!ok)
        number = 0;
}

// Counts on from the highest number in use for the same stem. With Query3 and Query7 in the
// folder, "Query" gives Query8; with no folder, "Query" gives Query1 and "Query5" gives Query6.
QString CConnection::NextCommandCaption(const QString &caption)
{
    QString stem;
    qint64 largest = 0;
    splitTrailingNumber(caption, stem, largest);
    goPast("a Temp Commands folder that cannot be read leaves the caption's own number to count from", [&] {
        TreeNode *owner = tempCommandsParent();
        TreeNode *folder = owner ? owner->store()->node(childKey(owner->Key(), TempCommandsName)) : nullptr;
        if (folder) {
            for (TreeNode *c = folder->Child(); c; c = c->Next()) {
                QString s;
                qint64 n = 0;
                splitTrailingNumber(c->Text(), s, n);
                if (s == stem)
                    largest = std::max(largest, n);
            }
        }
    });
    return stem + QString::number(largest + 1);
}

std::optional<CTable> CConnection::Table(const QString &strName)
{
    std::optional<CTable> table;
    goPast("a table whose levels cannot be read is not found, as one that is not there", [&] {
        // Cut at the first dot, without regard to quotes: "dbo.t.x" is looked up as object t.x in
        // schema dbo.
        const qsizetype dot = strName.indexOf(QLatin1Char('.'));
        const QString schema = dot < 0 ? QString() : strName.left(dot);
        const QString object = dot < 0 ? strName : strName.mid(dot + 1);
        // Below this connection's own catalog: the tree's selection may lie on another connection.
        CNode s = OwnCatalog().FindSchema(schema);
        CNode o = s.FindObject(object, otTable);
        if (o.Node)
            table = o.Table();
    });
    return table;
}

// Finds the catalog node named like the connection's default database, first among the node's
// direct children and then through FindObject. Without an open connection the result has no node.
CNode CConnection::OwnCatalog() const
{
    auto cnn = AdoConnection();
    if (!cnn)
        return {};
    const QString caption = cnn->DefaultDatabase();
    if (Node)
        for (TreeNode *n = Node->Child(); n; n = n->Next())
            if (levelOf(n) == LevelCatalog && n->Text() == caption)
                return CNode(n);
    return cnode().FindObject(caption, otOther);
}

QString CConnection::FileName() const
{
    const Variant props = NodeTag(Node).connProps();
    // The tag must hold the array of connection properties; anything else raises before it is
    // indexed.
    if (!props.isArray())
        raiseError(vbErr::TypeMismatch);
    return CStr(props.arrayValue().at(ConnFile::FileName));
}

namespace {
QString readConnectionKey(const QString &file, const QString &key)
{
    QString buffer;
    // A missing key yields the empty default, which the callers read as "not set".
    GetPrivateProfileString(QStringLiteral("1"), key, QString(), buffer, 1000, file);
    return Convert::instance().strCsz(buffer);
}

bool isAbsolute(const QString &path)
{
    // A colon anywhere counts, which covers drive letters; a leading slash of either kind covers
    // the rest.
    return path.contains(QLatin1Char(':')) || path.startsWith(QLatin1Char('/')) ||
           path.startsWith(QLatin1Char('\\'));
}
} // namespace

// A relative ScriptPath is taken from the folder of the connection file. For /a/Sales.ini the
// value sql gives /a/sql, and no value gives "/a/Sales Scripts".
QString CConnection::ScriptPath() const
{
    const QString file = FileName();
    const QString value = readConnectionKey(file, QStringLiteral("ScriptPath"));
    const QString folder = GetParentFolderName(file);
    if (!value.isEmpty())
        return isAbsolute(value) ? value : BuildPath(folder, value);
    return BuildPath(folder, GetBaseName(file) + QStringLiteral(" Scripts"));
}

QString CConnection::ScriptSccsPath() const
{
    const QString value = readConnectionKey(FileName(), QStringLiteral("ScriptSccsPath"));
    if (!value.isEmpty())
        return value;
    // The default takes the last part of the script folder, so a changed ScriptPath changes this
    // path as well.
    return QStringLiteral("$/DbScripts/") + GetFileName(ScriptPath());
}

COConnection &CConnection::dialectObject() const
{
    // The scribbling-block has none: asking it for a term fails as asking for a missing element does.
    COConnection *dialect = record().dialect.get();
    if (!dialect)
        raiseError(vbErr::SubscriptOutOfRange);
    return *dialect;
}

QString CConnection::DBDriver() const
{
    return dialectObject().DBDriver;
}

QString CConnection::SqlTerm(const QString &strVar, QString &strSqlIniSection,
                             const QString &strDefault) const
{
    return dialectObject().SqlTerm(strVar, strSqlIniSection, strDefault);
}

QString CConnection::SqlTerm(const QString &strVar) const
{
    // Receives the section name that the full overload hands back, which this caller has no use
    // for.
    QString section;
    return SqlTerm(strVar, section, QString());
}

const Dialect &CConnection::dialect() const
{
    return dialectObject().dialect();
}

const ado::EngineProfile &CConnection::Profile() const
{
    // A pointer, because it has to be redirected once the dialect is known; set first, it is valid
    // to dereference even when dialect() raises.
    const ado::EngineProfile *profile = &ado::engineProfile(QString());
    goPast("a connection without a dialect is spoken to in standard SQL",
           [&] { profile = &dialect().profile(); });
    return *profile;
}

// Expands a dialect term with parameters given as name and value in turn, either as separate
// elements or as one array in the first element. In the second form any further elements are
// ignored.
QString CConnection::SqlTermA(const QString &strVar, const std::vector<Variant> &avar) const
{
    std::vector<Variant> list = avar;
    if (!avar.empty() && avar.front().isArray()) {
        list.clear();
        const SafeArray &a = avar.front().arrayValue();
        for (int64_t i = 0; i < a.count(); ++i)
            list.push_back(a.atFlat(i));
    }
    std::vector<std::pair<QString, Variant>> params;
    // Steps by pairs and drops a last name without a value: five elements give two parameters.
    // Writing i + 1 on the left also keeps the test right for an empty list, where size() - 1
    // would wrap around.
    for (std::size_t i = 0; i + 1 < list.size(); i += 2)
        params.emplace_back(CStr(list[i]), list[i + 1]);
    const QString term = SqlTerm(strVar);
    const bool backslashes = SqlTerm(QStringLiteral("SF_BackslashEscapes")) == QLatin1String("1");
    QString unresolved;
    const QString out = expandDialectTerm(term, params, backslashes, &unresolved);
    // A term with a parameter left open is reported to the user and given up: the caller gets an
    // empty string, not half-filled SQL.
    if (!unresolved.isEmpty()) {
        Ask(Util::instance().format(QStringLiteral("Unresolved parameter {0} in term {1}."), unresolved,
                                    strVar),
            vbOKOnly);
        return {};
    }
    return out;
}
