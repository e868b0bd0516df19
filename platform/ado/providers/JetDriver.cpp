/*
 * Gives the program read access to Access files by running a helper process and parsing the
 * tab-separated records it prints. JetDriver::open lists the tables and drops what was cached for
 * the former file; columns, saved queries and query definitions are fetched on first use and kept
 * until the next open. Statements that read a saved query go to a query engine fed through
 * callbacks into the driver, the others to the base class. JetProviderDriver stands in front and
 * picks the driver for an Access file, a text folder or a SQLite file from the connection's
 * extended properties.
 */
#include "JetDriver.h"

#include "Conversions.h"
#include "EngineProfile.h"
#include "ProviderError.h"
#include "ProviderSupport.h"
#include "TextDriver.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace ado {

namespace {

const QString kJetSource = QStringLiteral("Microsoft JET Database Engine");

// Access's own type numbers as mdbtools reports them.
enum AccessType {
    Bool = 1,
    Byte = 2,
    Int = 3,
    LongInt = 4,
    Money = 5,
    Float = 6,
    Double = 7,
    DateTime = 8,
    Binary = 9,
    Text = 10,
    Ole = 11,
    Memo = 12,
    RepId = 15,
    Numeric = 16,
};

// Builds a column from one "columns" record, whose fields are by position name, type number, size,
// precision, scale and autonumber flag. value() yields an empty text for a field that is absent,
// so a short record reads as zeros and does not fail.
ColumnInfo accessColumn(const QStringList &f)
{
    ColumnInfo c;
    c.name = f.value(0);
    const int type = f.value(1).toInt();
    const int size = f.value(2).toInt();
    // Shared by the types whose width does not depend on the file; the size the record reports is
    // ignored for them.
    auto fixed = [&c](DataTypeEnum t, int s, int p) {
        c.type = t;
        c.definedSize = s;
        c.precision = p;
        c.fixedLength = true;
    };
    switch (type) {
    case Bool:
        fixed(adBoolean, 2, 255);
        c.nullable = false;
        break;
    case Byte:
        fixed(adUnsignedTinyInt, 1, 3);
        break;
    case Int:
        fixed(adSmallInt, 2, 5);
        break;
    case LongInt:
        fixed(adInteger, 4, 10);
        break;
    // Money is exact in Access: a Currency, never a floating-point number.
    case Money:
        fixed(adCurrency, 8, 19);
        break;
    case Float:
        fixed(adSingle, 4, 7);
        break;
    case Double:
        fixed(adDouble, 8, 15);
        break;
    case DateTime:
        fixed(adDate, 8, 255);
        break;
    case RepId:
        fixed(adGUID, 16, 255);
        break;
    case Numeric:
        // Both figures are forced into range, the scale after the precision because it is bounded
        // by it: a precision of 40 with a scale of 30 becomes 28 and 28, and a missing precision
        // becomes 1.
        fixed(adNumeric, 19, std::clamp(f.value(3).toInt(), 1, 28));
        c.numericScale = std::clamp(f.value(4).toInt(), 0, c.precision);
        break;
    case Binary:
        c.type = adVarBinary;
        c.definedSize = size;
        break;
    case Ole:
        c.type = adLongVarBinary;
        c.definedSize = 1073741823;
        c.isLong = true;
        break;
    case Memo:
        c.type = adLongVarWChar;
        c.definedSize = 536870910;
        c.isLong = true;
        break;
    // Text lands here along with type numbers the switch does not know, so an unfamiliar column is
    // still readable as text. A size of zero or none gives 255.
    default:
        c.type = adVarWChar;
        c.definedSize = size > 0 ? size : 255;
        break;
    }
    // This has to follow the switch: an autonumber is a LongInt or RepId there, and its
    // nullability is overridden only now.
    c.autoIncrement = f.value(5) == QLatin1String("1");
    if (c.autoIncrement)
        c.nullable = false;
    c.declaredType = QString::number(type);
    return c;
}

// Undoes the escaping that lets a value hold the tabs and line ends that otherwise separate fields
// and records.
QString unescape(QStringView field)
{
    QString out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar c = field.at(i);
        // A backslash that ends the field has nothing to escape and is kept as it is.
        if (c != u'\\' || i + 1 >= field.size()) {
            out += c;
            continue;
        }
        // The escaped character is consumed together with its backslash, so a doubled backslash
        // followed by t gives one backslash and a plain t, not a tab. A character other than t, n
        // or r stands for itself.
        const QChar n = field.at(++i);
        out += n == u't' ? QChar(u'\t') : n == u'n' ? QChar(u'\n') : n == u'r' ? QChar(u'\r') : n;
    }
    return out;
}

// Converts the text of one field to its column's type: binary columns arrive as hex digits, so
// "4142" becomes the two bytes 0x41 0x42, text is taken over unchanged, and the remaining types go
// through the shared conversion. Nulls are sorted out in rows() before this is called.
Variant accessValue(const QString &text, const ColumnInfo &c)
{
    if (c.type == adVarBinary || c.type == adLongVarBinary)
        return Variant::byteArray(QByteArray::fromHex(text.toLatin1()));
    if (c.type == adVarWChar || c.type == adLongVarWChar)
        return Variant(text);
    return provider::valueFromText(text, c.type);
}

} // namespace

// Looks for the helper in falling order of precedence: the environment variable, an executable
// beside the program, then the path set at build time or the bare name. The variable's value is
// returned as it stands; if it names nothing that runs, runHelper reports that the reader cannot
// be started.
QString JetDriver::helperPath()
{
    const QString fromEnvironment = qEnvironmentVariable("SONDREL_MDB_HELPER");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    // applicationDirPath() needs an application object, which may not exist yet, or at all, where
    // the driver is used from a library.
    if (QCoreApplication::instance()) {
        const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/sondrel-mdb-helper");
        if (QFileInfo(beside).isExecutable())
            return beside;
    }
#ifdef SONDREL_MDB_HELPER_BUILD_PATH
    return QStringLiteral(SONDREL_MDB_HELPER_BUILD_PATH);
#else
    return QStringLiteral("sondrel-mdb-helper");
#endif
}

// Runs the helper with the file first and the command with its operands after it, waits for its
// end and returns one list of fields per output line. It blocks the calling thread, and every
// failure leaves as a ProviderError, so callers need not check the result.
std::vector<QStringList> JetDriver::runHelper(const QString &file, const QStringList &arguments)
{
    QProcess process;
    process.setProgram(helperPath());
    process.setArguments(QStringList{file} + arguments);
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(10000))
        throw ProviderError(
            err::ProviderGeneric,
            QStringLiteral("The Access file reader (%1) cannot be started.").arg(helperPath()), kJetSource,
            QStringLiteral("HY000"), 0);
    QByteArray output;
    // A file crafted to loop the reader must not hang the program.
    while (process.state() != QProcess::NotRunning) {
        // The two minutes limit a single wait for output, not the whole run, so a large table may
        // take longer as long as data keeps coming. The wait also returns false when the process
        // simply ends, hence the second look at the state before this counts as a timeout.
        if (!process.waitForReadyRead(120000) && process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
            throw ProviderError(err::ProviderTimeout,
                                QStringLiteral("Reading the Access file took too long."), kJetSource,
                                QStringLiteral("HYT00"), 0);
        }
        output += process.readAllStandardOutput();
    }
    // Picks up what arrived between the last read in the loop and the end of the process; without
    // it the final records could be lost.
    output += process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        // Only the first line of the error output goes into the message, to keep it to one
        // sentence.
        QString detail =
            QString::fromLocal8Bit(process.readAllStandardError()).trimmed().section(u'\n', 0, 0);
        if (process.exitStatus() != QProcess::NormalExit)
            detail = QStringLiteral("the reader stopped on damaged data");
        throw ProviderError(err::ProviderGeneric,
                            QStringLiteral("The file \"%1\" is not an Access database or is damaged (%2).")
                                .arg(QFileInfo(file).fileName(), detail),
                            kJetSource, QStringLiteral("HY000"), 0);
    }
    std::vector<QStringList> records;
    // Decoded once the output is complete, because a chunk may end in the middle of a multi-byte
    // UTF-8 character.
    const QString text = QString::fromUtf8(output);
    for (QStringView line : QStringView(text).split(u'\n', Qt::SkipEmptyParts)) {
        QStringList fields;
        // The null mark is compared before unescaping, which would turn it into a plain "N". It
        // becomes a null QString, and rows() recognises a null value by that.
        for (QStringView f : line.split(u'\t'))
            fields << (f == u"\\N" ? QString() : unescape(f));
        records.push_back(std::move(fields));
    }
    return records;
}

namespace {
// Runs mdbtools' query reader; its output, or nothing when it is not installed or fails.
QString runQueryReader(const QStringList &arguments)
{
    // Listing saved queries is an extra: without the tool the tables still open and read, and
    // callers see an empty text instead of an error.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("mdb-queries"));
    if (program.isEmpty())
        return {};
    QProcess process;
    process.start(program, arguments, QIODevice::ReadOnly);
    // This is also false when the program could not be started; killing it then does nothing.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}
} // namespace

// Names of the saved queries, read on first use. An empty answer is remembered too, so a missing
// tool is not searched for on each call. The reference holds until open() resets the list.
const QStringList &JetDriver::queries()
{
    if (!m_queries) {
        QStringList names;
        // The names come one to a line, so a name with spaces in it stays whole.
        for (const QString &line : runQueryReader({QStringLiteral("-1"), QStringLiteral("-L"), m_file})
                                       .split(u'\n', Qt::SkipEmptyParts))
            if (!line.trimmed().isEmpty())
                names << line.trimmed();
        m_queries = names;
    }
    return *m_queries;
}

// Each query's text costs a run of the external tool, so it is kept by name. A failed run is kept
// as an empty text and not repeated before the next open().
QString JetDriver::querySql(const QString &query)
{
    auto it = m_querySql.find(query);
    if (it == m_querySql.end())
        it = m_querySql.emplace(query, runQueryReader({m_file, query}).trimmed()).first;
    return it->second;
}

// Returns the query's name in the file's own spelling, or an empty text. Tables are tried first: a
// table hides a query of the same name, and a statement on a table does not start the query tool.
QString JetDriver::findQuery(const QString &name)
{
    if (name.isEmpty() || !findTable(name).isEmpty())
        return {};
    for (const QString &q : queries())
        if (q.compare(name, Qt::CaseInsensitive) == 0)
            return q;
    return {};
}

std::unique_ptr<DriverResult> JetDriver::prepare(const QString &sql, const std::vector<Variant> &params)
{
    // With "SELECT * FROM Totals", readFrom gives "Totals"; if that is a saved query and no table,
    // the engine runs the statement, otherwise the base class does. A closed driver skips the
    // lookup, since there is no file to ask.
    const QString query = m_open ? findQuery(readFrom(sql)) : QString();
    if (query.isEmpty())
        return FileTableDriver::prepare(sql, params);
    try {
        // The engine gets the whole statement, not the query's name, so it also deals with what
        // the statement asks beyond reading the query.
        return engine().run(sql, params);
    } catch (const ComError &e) {
        // The engine's own message is kept and the query's name put before it, since the statement
        // at fault may be inside the saved query and not in the text the caller sent.
        throw ProviderError(err::ProviderSyntax,
                            QStringLiteral("The saved query \"%1\" of the Access file cannot be run here: %2")
                                .arg(query, e.description()),
                            kJetSource, QStringLiteral("42000"), 0);
    }
}

// Collects the definition rows of the saved queries from two system tables: MSysObjects gives id
// and name, MSysQueries the rows that refer to the id. The key is the name in lower case, for
// lookups without regard to case; the value repeats the name as the file spells it.
const std::map<QString, std::pair<QString, std::vector<access::DefinitionRow>>> &JetDriver::definitions()
{
    if (m_definitions)
        return *m_definitions;
    // Set before anything is read, so that the early returns below hand back an empty map and
    // later calls take it as the answer instead of searching again.
    m_definitions.emplace();
    const QString objects = findTable(QStringLiteral("MSysObjects"));
    const QString queryRows = findTable(QStringLiteral("MSysQueries"));
    if (objects.isEmpty() || queryRows.isEmpty())
        return *m_definitions;
    auto indexOf = [](const std::vector<ColumnInfo> &cols, const char *name) {
        for (size_t i = 0; i < cols.size(); ++i)
            if (cols[i].name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    };
    // A column the table lacks (index -1), a row that is too short and a null all read as an empty
    // text, so the loops below need no checks of their own.
    auto text = [](const std::vector<Variant> &row, int i) {
        return i < 0 || size_t(i) >= row.size() || row[size_t(i)].isNull() ? QString() : CStr(row[size_t(i)]);
    };
    // A saved query is an object of type 5; its definition rows carry its id.
    const auto objectColumns = fileColumns(objects);
    const int id = indexOf(objectColumns, "Id"), name = indexOf(objectColumns, "Name"),
              type = indexOf(objectColumns, "Type");
    if (id < 0 || name < 0 || type < 0)
        return *m_definitions;
    std::map<QString, QString> nameOfId;
    for (const auto &row : rows(objects))
        if (text(row, type) == QLatin1String("5"))
            nameOfId[text(row, id)] = text(row, name);
    const auto queryColumns = fileColumns(queryRows);
    const int object = indexOf(queryColumns, "ObjectId"), attribute = indexOf(queryColumns, "Attribute"),
              order = indexOf(queryColumns, "Order"), name1 = indexOf(queryColumns, "Name1"),
              name2 = indexOf(queryColumns, "Name2"), expression = indexOf(queryColumns, "Expression"),
              flag = indexOf(queryColumns, "Flag");
    // Only these two columns are indispensable. Where one of the others is absent, its part of the
    // row stays empty or null.
    if (object < 0 || attribute < 0)
        return *m_definitions;
    std::map<QString, std::vector<std::pair<QByteArray, access::DefinitionRow>>> byQuery;
    for (const auto &row : rows(queryRows)) {
        const auto owner = nameOfId.find(text(row, object));
        // Rows of objects that are not saved queries, or whose id is unknown, are passed over.
        if (owner == nameOfId.end())
            continue;
        access::DefinitionRow r;
        r.attribute = text(row, attribute).toInt();
        r.flag = flag >= 0 && size_t(flag) < row.size() ? row[size_t(flag)] : Variant::null();
        r.name1 = text(row, name1);
        r.name2 = text(row, name2);
        r.expression = text(row, expression);
        // The Order column is used as raw bytes. A row without such a value gets an empty rank and
        // sorts before the numbered ones.
        const QByteArray rank = order >= 0 && size_t(order) < row.size() && row[size_t(order)].isByteArray()
                                    ? row[size_t(order)].arrayValue().bytes()
                                    : QByteArray();
        byQuery[owner->second].emplace_back(rank, std::move(r));
    }
    for (auto &[query, list] : byQuery) {
        // The rows stand in the order Access gives them where it numbers them, else as they are stored.
        std::stable_sort(list.begin(), list.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        std::vector<access::DefinitionRow> sorted;
        for (auto &[rank, r] : list)
            sorted.push_back(std::move(r));
        // A query without definition rows gets no entry here, although queries() may still list
        // it.
        m_definitions->emplace(query.toLower(), std::make_pair(query, std::move(sorted)));
    }
    return *m_definitions;
}

// Creates the engine on first use and gives it the file through three callbacks. They capture this
// driver, so the engine must not outlive it, and they ask the driver anew on each call instead of
// holding copies.
access::QueryEngine &JetDriver::engine()
{
    if (!m_engine) {
        access::FileObjects objects;
        objects.table =
            [this](const QString &table) -> std::optional<std::pair<QString, std::vector<ColumnInfo>>> {
            // The name is resolved to the catalog's spelling first, because fileColumns caches by
            // exact name and passes that name to the helper.
            const QString found = findTable(table);
            if (found.isEmpty())
                return std::nullopt;
            return std::make_pair(found, fileColumns(found));
        };
        objects.rows = [this](const QString &table) { return rows(table); };
        objects.query = [this](const QString &query)
            -> std::optional<std::pair<QString, std::vector<access::DefinitionRow>>> {
            const auto &all = definitions();
            // Lower case here has to match the key that definitions() stores.
            const auto it = all.find(query.toLower());
            if (it == all.end())
                return std::nullopt;
            return it->second;
        };
        m_engine = std::make_unique<access::QueryEngine>(std::move(objects));
    }
    return *m_engine;
}

// Lists the saved queries after the real tables. Restriction 2 is the name and 3 the type: asking
// for "VIEW" leaves out a query named "~sq_f", whose type is "SYSTEM VIEW".
std::vector<TableEntry> JetDriver::tables(const std::vector<Variant> &restrictions)
{
    std::vector<TableEntry> out = FileTableDriver::tables(restrictions);
    // Access keeps the record sources of forms, reports and list boxes as queries named "~sq_...": they
    // are the file's own, not the user's views.
    const QString view = QStringLiteral("VIEW"), systemView = QStringLiteral("SYSTEM VIEW");
    const Variant null = Variant::null();
    for (const QString &q : queries()) {
        const QString &type = q.startsWith(u'~') ? systemView : view;
        if (restrictionAllows(restrictions, 3, type) && restrictionAllows(restrictions, 2, q))
            out.push_back({null, null, q, type, null});
    }
    return out;
}

std::vector<ViewEntry> JetDriver::views(const std::vector<Variant> &restrictions)
{
    std::vector<ViewEntry> out = FileTableDriver::views(restrictions);
    const Variant null = Variant::null();
    // The name is checked before querySql is called, so a request for one view does not run the
    // external tool for every query in the file.
    for (const QString &q : queries())
        if (restrictionAllows(restrictions, 2, q))
            out.push_back({null, null, q, querySql(q), false, false, null});
    return out;
}

// Opens a file by listing its tables. That first helper run is also the test that it is an Access
// database, as runHelper throws if it cannot be read.
void JetDriver::open(const OpenArguments &args)
{
    const QFileInfo info(args.dataSource);
    if (args.dataSource.isEmpty() || !info.isFile())
        throw ProviderError(err::ProviderGeneric,
                            QStringLiteral("Could not find file '%1'.").arg(args.dataSource), kJetSource,
                            QStringLiteral("HY000"), 0);
    if (args.create)
        provider::raiseReadOnly(sourceName(), kJetSource);
    m_file = info.absoluteFilePath();
    // Everything remembered belongs to the file opened before. A new cache in this class has to be
    // cleared here too, or it would answer for the wrong file.
    m_columns.clear();
    m_tables.clear();
    m_queries.reset();
    m_querySql.clear();
    m_definitions.reset();
    m_engine.reset();
    for (const QStringList &r : runHelper(m_file, {QStringLiteral("tables")}))
        m_tables.emplace_back(r.value(0), r.value(1));
    // Set last, so that a new driver whose file was refused stays closed.
    m_open = true;
}

std::vector<std::pair<QString, QString>> JetDriver::fileTables()
{
    return m_tables;
}

// Columns are read once per table and kept under the exact name given; callers pass the catalog's
// spelling, or the same table would be read again under another key.
std::vector<ColumnInfo> JetDriver::fileColumns(const QString &table)
{
    auto it = m_columns.find(table);
    if (it != m_columns.end())
        return it->second;
    std::vector<ColumnInfo> out;
    for (const QStringList &r : runHelper(m_file, {QStringLiteral("columns"), table})) {
        ColumnInfo c = accessColumn(r);
        // Each column names its own table and field as its origin, since the rows come straight
        // from the table.
        c.baseTable = table;
        c.baseColumn = c.name;
        out.push_back(std::move(c));
    }
    m_columns.emplace(table, out);
    return out;
}

// Reads the whole table into memory. Rows are not cached: each call runs the helper again, and a
// second run comes before it if the columns are not known yet.
std::vector<std::vector<Variant>> JetDriver::rows(const QString &table)
{
    const std::vector<ColumnInfo> cols = fileColumns(table);
    std::vector<std::vector<Variant>> out;
    for (const QStringList &r : runHelper(m_file, {QStringLiteral("rows"), table})) {
        std::vector<Variant> row;
        row.reserve(cols.size());
        for (size_t i = 0; i < cols.size(); ++i) {
            const QString field = r.value(qsizetype(i));
            // Fields belong to columns by position. For three columns, a record of "7" and "Ann"
            // gives 7, "Ann" and null; fields beyond the last column are ignored.
            row.push_back(i < size_t(r.size()) && !field.isNull() ? accessValue(field, cols[i])
                                                                  : Variant::null());
        }
        out.push_back(std::move(row));
    }
    return out;
}

std::vector<FileIndexColumn> JetDriver::fileIndexes(const QString &table)
{
    std::vector<FileIndexColumn> out;
    for (const QStringList &r : runHelper(m_file, {QStringLiteral("indexes"), table})) {
        FileIndexColumn i;
        i.index = r.value(0);
        i.column = r.value(1);
        i.ordinal = r.value(2).toInt();
        i.primary = r.value(3) == QLatin1String("1");
        // A primary key is unique by definition, so it is marked so even if the record's own flag
        // is not set.
        i.unique = r.value(4) == QLatin1String("1") || i.primary;
        i.descending = r.value(5) == QLatin1String("1");
        out.push_back(i);
    }
    return out;
}

// Returns one entry per pair of columns, so a relationship over two columns gives two entries with
// the same name and ordinals 1 and 2.
std::vector<FileRelation> JetDriver::relations()
{
    // Access keeps relationships as rows of a system table.
    const QString table = findTable(QStringLiteral("MSysRelationships"));
    if (table.isEmpty())
        return {};
    const std::vector<ColumnInfo> cols = fileColumns(table);
    auto at = [&cols](const char *name) {
        for (size_t i = 0; i < cols.size(); ++i)
            if (cols[i].name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    };
    const int name = at("szRelationship"), grbit = at("grbit"), icolumn = at("icolumn"),
              fkTable = at("szObject"), fkColumn = at("szColumn"), pkTable = at("szReferencedObject"),
              pkColumn = at("szReferencedColumn");
    // Name and both tables are required. A column index of -1 further down is harmless, as value()
    // returns an empty text for it.
    if (name < 0 || fkTable < 0 || pkTable < 0)
        return {};
    std::vector<FileRelation> out;
    // The raw records are enough here: all fields are wanted as text or small numbers, so the
    // conversion in rows() is passed by.
    for (const QStringList &r : runHelper(m_file, {QStringLiteral("rows"), table})) {
        FileRelation rel;
        rel.name = r.value(name);
        rel.foreignTable = r.value(fkTable);
        rel.foreignColumn = r.value(fkColumn);
        rel.primaryTable = r.value(pkTable);
        rel.primaryColumn = r.value(pkColumn);
        // The file counts the columns of a relationship from 0, the schema rowset from 1.
        rel.ordinal = icolumn >= 0 ? r.value(icolumn).toInt() + 1 : 1;
        const int bits = grbit >= 0 ? r.value(grbit).toInt() : 0;
        // The two cascade rules are single bits of the flags: 4352 is 0x1100 and sets both, 256
        // sets the update rule only. Other bits are ignored.
        rel.cascadeUpdate = bits & 0x100;
        rel.cascadeDelete = bits & 0x1000;
        out.push_back(rel);
    }
    // Brings the columns of one relationship together and in order, whatever order the system
    // table stores them in.
    std::sort(out.begin(), out.end(), [](const FileRelation &a, const FileRelation &b) {
        return std::tie(a.foreignTable, a.name, a.ordinal) < std::tie(b.foreignTable, b.name, b.ordinal);
    });
    return out;
}

ProviderFacts JetDriver::providerFacts()
{
    ProviderFacts f;
    f.dbmsName = QStringLiteral("MS Jet");
    f.friendlyName = QStringLiteral("Access files through mdbtools (read-only)");
    f.dataSourceName = m_file;
    f.readOnly = true;
    f.more.push_back({QStringLiteral("Jet OLEDB:Engine Type"), Variant(int32_t(engineTypeOfFile(m_file)))});
    return f;
}

// Tells the engine type from the first 21 bytes of the file, without the helper and without an
// open driver. It returns 0 for a file that cannot be opened, is too short or has neither
// signature.
int JetDriver::engineTypeOfFile(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // The 15 characters of the signature start at offset 4 and the version byte is at 0x14, so
    // 0x15 bytes are just enough for both.
    const QByteArray head = f.read(0x15);
    const bool jetOrAce =
        head.mid(4, 15).startsWith("Standard Jet DB") || head.mid(4, 15).startsWith("Standard ACE DB");
    // The length is checked before the version byte is read, since at() must not be called past
    // the end.
    if (head.size() < 0x15 || !jetOrAce)
        return 0;
    // Version byte 0 gives 4 and 1 gives 5; any higher value counts as 6, so newer ACE files share
    // one number.
    switch (quint8(head.at(0x14))) {
    case 0:
        return 4;
    case 1:
        return 5;
    default:
        return 6;
    }
}

// Starts with a JetDriver inside, so that calls made before open() have a driver to go to.
JetProviderDriver::JetProviderDriver()
    : DriverWrapper(std::make_unique<JetDriver>())
{
}

JetProviderDriver::~JetProviderDriver() = default;

void JetProviderDriver::open(const OpenArguments &args)
{
    // "Text;HDR=Yes": the format is the first item of the extended properties.
    QString format;
    // Of "Text;HDR=Yes;FMT=Delimited" only "Text" decides here; the remaining items are left to
    // the chosen driver, which receives the same arguments. Without the option the format stays
    // empty, which means an Access file.
    for (const auto &[key, value] : args.options)
        if (key.trimmed().compare(QLatin1String("Extended Properties"), Qt::CaseInsensitive) == 0)
            format = value.trimmed().section(u';', 0, 0).trimmed();
    std::unique_ptr<Driver> inner;
    if (format.compare(QLatin1String("Text"), Qt::CaseInsensitive) == 0)
        inner = std::make_unique<TextDriver>();
    else if (format.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0)
        inner = createDriver(QStringLiteral("SQLite"));
    else if (format.isEmpty() || format.compare(QLatin1String("Access"), Qt::CaseInsensitive) == 0 ||
             format.startsWith(QLatin1String("Jet "), Qt::CaseInsensitive))
        inner = std::make_unique<JetDriver>();
    else
        throw ProviderError(err::ProviderGeneric,
                            QStringLiteral("Could not find installable ISAM \"%1\".").arg(format), kJetSource,
                            QStringLiteral("HY000"), 0);
    // Opened before it replaces the current one: if this throws, the former inner driver and its
    // format stay in place.
    inner->open(args);
    setInner(std::move(inner));
    m_format = format;
}

ProviderFacts JetProviderDriver::providerFacts()
{
    ProviderFacts f = inner().providerFacts();
    // Added to the facts of whichever driver is inside, so the caller can see which format the
    // connection asked for; it is empty if none was named.
    f.more.push_back({QStringLiteral("Extended Properties"), m_format});
    return f;
}

// The file provider: an Access file, or the engine of another file it opened (a SQLite file).
EngineProfile jetProfile()
{
    // Describes the provider to the rest of the program: its dialect facts, the names it answers
    // to and the two kinds of connection it offers in dialogs.
    EngineProfile p;
    DialectFacts &f = p.facts;
    f.engine = DialectFacts::Engine::Jet;
    f.memoByLength = true;
    f.engineBehind = true;
    f.queriesAreProcedures = true;
    p.name = QStringLiteral("Access");
    p.driverNames = {QStringLiteral("Microsoft.Jet.OLEDB.4.0")};
    p.sqlSection = QStringLiteral("Jet");
    p.passwordKeywords = {QStringLiteral("Jet OLEDB:Database Password")};
    // An Access file, read only, and a folder of delimited text files; both after the ODBC offers.
    connstr::ConnectionFields access;
    access.kind = 2;
    access.caption = QStringLiteral("Access database file (read-only)");
    access.shape = connstr::ConnectionFields::Shape::File;
    access.provider = p.driverNames.value(0);
    // Descriptions and patterns alternate, separated by bars, with semicolons between the patterns
    // of one entry.
    access.fileFilter = QStringLiteral("Access databases (*.mdb;*.accdb)|*.mdb;*.accdb|All files (*.*)|*.*");
    access.alwaysReadOnly = true;
    access.afterOdbc = true;
    connstr::ConnectionFields text;
    text.kind = 3;
    text.caption = QStringLiteral("Folder of text files");
    text.shape = connstr::ConnectionFields::Shape::Folder;
    // Both offers name the same provider; the extended properties alone lead
    // JetProviderDriver::open to the text driver.
    text.provider = access.provider;
    // The header setting is left as a placeholder to be filled in. The lower-case "text" is fine,
    // as open() compares the format without regard to case.
    text.extendedProperties = QStringLiteral("text;HDR=%1;FMT=Delimited");
    text.afterOdbc = true;
    p.connectionOffers = {access, text};
    return p;
}

// Lets code that does not know the JetDriver class ask for a file's engine type.
int jetEngineTypeOfFile(const QString &file)
{
    return JetDriver::engineTypeOfFile(file);
}

} // namespace ado
