#include "FileTableDriver.h"

#include "Conversions.h"
#include "Criteria.h"
#include "ProviderError.h"
#include "ProviderSupport.h"

#include <QRegularExpression>

#include <algorithm>

namespace ado {

namespace {

const provider::SqlLexis kLexis{};

class MemoryResult : public DriverResult
{
public:
    MemoryResult(std::vector<ColumnInfo> columns, std::vector<std::vector<Variant>> rows,
                 int64_t affected = 0)
        : m_columns(std::move(columns))
        , m_rows(std::move(rows))
        , m_affected(affected)
    {
    }
    int columnCount() const override { return int(m_columns.size()); }
    const ColumnInfo &column(int index) const override { return m_columns.at(size_t(index)); }
    bool next() override { return ++m_row < int64_t(m_rows.size()); }
    Variant value(int index) const override { return m_rows.at(size_t(m_row)).at(size_t(index)); }
    Variant rawValue(int index) const override { return value(index); }
    int64_t rowsAffected() const override { return m_affected; }

private:
    std::vector<ColumnInfo> m_columns;
    std::vector<std::vector<Variant>> m_rows;
    int64_t m_row = -1;
    int64_t m_affected = 0;
};

// A name as written: [bracketed], "quoted", `quoted` or bare.
QString unquote(const QString &name)
{
    const QString n = name.trimmed();
    if (n.size() >= 2 && n.startsWith(u'[') && n.endsWith(u']'))
        return n.mid(1, n.size() - 2).replace(QLatin1String("]]"), QLatin1String("]"));
    if (n.size() >= 2 &&
        ((n.startsWith(u'"') && n.endsWith(u'"')) || (n.startsWith(u'`') && n.endsWith(u'`')))) {
        const QChar q = n.at(0);
        return n.mid(1, n.size() - 2).replace(QString(2, q), QString(q));
    }
    return n;
}

// Splits at commas outside quotes and brackets.
QStringList splitList(const QString &text)
{
    QStringList out;
    QString current;
    QChar quote;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            current += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"' || c == u'`')
            quote = c;
        else if (c == u'[')
            quote = u']';
        if (c == u',') {
            out << current.trimmed();
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.trimmed().isEmpty())
        out << current.trimmed();
    return out;
}

const QString kName = QStringLiteral(R"((\[(?:[^\]]|\]\])+\]|"(?:[^"]|"")+"|`[^`]+`|[\w#$.]+))");

} // namespace

FileTableDriver::FileTableDriver()
{
    m_dialect.quotePrefix = QStringLiteral("[");
    m_dialect.quoteSuffix = QStringLiteral("]");
    m_dialect.nullSafeEquals = QStringLiteral("IS");
    m_dialect.invalidChars = QStringLiteral(".!`[]");
    m_dialect.invalidStartingChars = QStringLiteral(" ");
    m_dialect.maxIdentifierLength = 64;
    m_dialect.namesCaseSensitive = false;
}

void FileTableDriver::rollbackTransaction()
{
    m_inTransaction = false;
}

void FileTableDriver::appendRow(const QString &, const QStringList &, const std::vector<Variant> &)
{
    provider::raiseReadOnly(sourceName(), source());
}

QString FileTableDriver::findTable(const QString &name)
{
    for (const auto &t : tables())
        if (t.first.compare(name, Qt::CaseInsensitive) == 0)
            return t.first;
    return {};
}

QString FileTableDriver::readFrom(const QString &sql, bool *wholeRead)
{
    static const QRegularExpression bare(QStringLiteral(R"(^\s*)") + kName + QStringLiteral(R"(\s*;?\s*$)"));
    static const QRegularExpression select(
        QStringLiteral(R"(^\s*SELECT\s+(.+?)\s+FROM\s+)") + kName + QStringLiteral(R"((\s.*)?$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    if (wholeRead)
        *wholeRead = false;
    if (const auto m = bare.match(sql); m.hasMatch()) {
        if (wholeRead)
            *wholeRead = true;
        return unquote(m.captured(1));
    }
    if (const auto m = select.match(sql); m.hasMatch()) {
        if (wholeRead)
            *wholeRead = m.captured(1).trimmed() == QLatin1String("*") &&
                         m.captured(3).trimmed().remove(u';').isEmpty();
        return unquote(m.captured(2));
    }
    return {};
}

std::unique_ptr<DriverResult> FileTableDriver::prepare(const QString &sql, const std::vector<Variant> &params)
{
    if (!m_open)
        raiseAdo(err::InvalidConnection, source());
    // A bare table name is read as the whole table, as the Jet engine does with a recordset's source.
    if (const QString named = findTable(unquote(sql)); !named.isEmpty())
        return prepare(QStringLiteral("SELECT * FROM ") + quoteIdentifier(m_dialect, named), params);
    const QString keyword = provider::leadingKeyword(sql);
    auto noTable = [this](const QString &name) {
        throw ProviderError(err::ProviderNoSuchTable,
                            QStringLiteral("The table \"%1\" does not exist in %2.").arg(name, sourceName()),
                            source(), QStringLiteral("42S02"), 0);
    };
    if (keyword == QLatin1String("SELECT")) {
        static const QRegularExpression select(
            QStringLiteral(R"(^\s*SELECT\s+(.+?)\s+FROM\s+)") + kName +
                QStringLiteral(R"((?:\s+(?:AS\s+)?\w+)?(?:\s+ORDER\s+BY\s+(.+?))?\s*;?\s*$)"),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
        const auto m = select.match(sql);
        if (!m.hasMatch())
            throw ProviderError(
                err::ProviderSyntax,
                QStringLiteral("%1 can only be read whole: SELECT columns FROM a table, optionally "
                               "with ORDER BY.")
                    .arg(sourceName()),
                source(), QStringLiteral("42000"), 0);
        const QString table = findTable(unquote(m.captured(2)));
        if (table.isEmpty())
            noTable(unquote(m.captured(2)));
        const std::vector<ColumnInfo> all = columns(table);
        std::vector<int> picked;
        const QStringList list = splitList(m.captured(1));
        for (const QString &item : list) {
            const QString name = unquote(item.section(u'.', -1));
            if (item == QLatin1String("*") || item.endsWith(QLatin1String(".*"))) {
                for (int i = 0; i < int(all.size()); ++i)
                    picked.push_back(i);
                continue;
            }
            auto it = std::find_if(all.begin(), all.end(), [&](const ColumnInfo &c) {
                return c.name.compare(name, Qt::CaseInsensitive) == 0;
            });
            if (it == all.end())
                throw ProviderError(
                    err::ProviderNoSuchColumn,
                    QStringLiteral("The column \"%1\" does not exist in \"%2\".").arg(name, table), source(),
                    QStringLiteral("42S22"), 0);
            picked.push_back(int(it - all.begin()));
        }
        std::vector<std::vector<Variant>> data = rows(table);
        if (!m.captured(3).isEmpty()) {
            std::vector<std::pair<int, bool>> order;
            for (const QString &item : splitList(m.captured(3))) {
                QString name = item;
                bool descending = false;
                if (name.endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive)) {
                    descending = true;
                    name.chop(5);
                } else if (name.endsWith(QLatin1String(" ASC"), Qt::CaseInsensitive)) {
                    name.chop(4);
                }
                name = unquote(name.trimmed().section(u'.', -1));
                auto it = std::find_if(all.begin(), all.end(), [&](const ColumnInfo &c) {
                    return c.name.compare(name, Qt::CaseInsensitive) == 0;
                });
                if (it == all.end())
                    throw ProviderError(
                        err::ProviderNoSuchColumn,
                        QStringLiteral("The column \"%1\" does not exist in \"%2\".").arg(name, table),
                        source(), QStringLiteral("42S22"), 0);
                order.emplace_back(int(it - all.begin()), descending);
            }
            std::stable_sort(data.begin(), data.end(), [&order](const auto &a, const auto &b) {
                for (const auto &[col, desc] : order) {
                    const Variant &x = a[size_t(col)], &y = b[size_t(col)];
                    // Nulls first, as the engines the program knows sort them ascending.
                    if (x.isNull() || y.isNull()) {
                        if (x.isNull() != y.isNull())
                            return desc ? y.isNull() : x.isNull();
                        continue;
                    }
                    const int c = compareValues(x, y);
                    if (c)
                        return desc ? c > 0 : c < 0;
                }
                return false;
            });
        }
        std::vector<ColumnInfo> outColumns;
        for (int i : picked)
            outColumns.push_back(all[size_t(i)]);
        if (picked.size() != all.size() || !std::is_sorted(picked.begin(), picked.end())) {
            for (auto &row : data) {
                std::vector<Variant> r;
                r.reserve(picked.size());
                for (int i : picked)
                    r.push_back(row[size_t(i)]);
                row = std::move(r);
            }
        }
        return std::make_unique<MemoryResult>(std::move(outColumns), std::move(data));
    }
    if (keyword == QLatin1String("INSERT")) {
        static const QRegularExpression insert(
            QStringLiteral(R"(^\s*INSERT\s+INTO\s+)") + kName +
                QStringLiteral(R"(\s*\((.*?)\)\s*VALUES\s*\((.*)\)\s*;?\s*$)"),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
        const auto m = insert.match(sql);
        if (!m.hasMatch())
            throw ProviderError(
                err::ProviderSyntax,
                QStringLiteral("Rows are added to %1 with INSERT INTO table (columns) VALUES (...).")
                    .arg(sourceName()),
                source(), QStringLiteral("42000"), 0);
        const QString table = findTable(unquote(m.captured(1)));
        if (table.isEmpty())
            noTable(unquote(m.captured(1)));
        QStringList names;
        for (const QString &n : splitList(m.captured(2)))
            names << unquote(n);
        const QStringList items = splitList(m.captured(3));
        if (items.size() != names.size())
            throw ProviderError(err::ProviderSyntax,
                                QStringLiteral("The numbers of columns and values differ."), source(),
                                QStringLiteral("21S01"), 0);
        std::vector<Variant> values;
        size_t next = 0;
        for (const QString &item : items) {
            if (item == QLatin1String("?")) {
                if (next >= params.size())
                    raiseAdo(err::InvalidArgument, source(), QStringLiteral("A parameter has no value."));
                values.push_back(params[next++]);
            } else if (item.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) {
                values.push_back(Variant::null());
            } else if (item.size() >= 2 && item.startsWith(u'\'') && item.endsWith(u'\'')) {
                values.push_back(
                    Variant(item.mid(1, item.size() - 2).replace(QLatin1String("''"), QLatin1String("'"))));
            } else if (auto d = parseLocaleDecimal(item, QLocale::c())) {
                values.push_back(Variant(*d));
            } else {
                throw ProviderError(err::ProviderSyntax,
                                    QStringLiteral("The value %1 cannot be read.").arg(item), source(),
                                    QStringLiteral("42000"), 0);
            }
        }
        appendRow(table, names, values);
        return std::make_unique<MemoryResult>(std::vector<ColumnInfo>{}, std::vector<std::vector<Variant>>{},
                                              1);
    }
    static const QStringList changes{"UPDATE", "DELETE", "CREATE",   "DROP",  "ALTER",
                                     "INSERT", "MERGE",  "TRUNCATE", "GRANT", "REVOKE"};
    if (changes.contains(keyword))
        provider::raiseReadOnly(sourceName(), source());
    throw ProviderError(err::ProviderSyntax,
                        QStringLiteral("%1 cannot run this statement: %2").arg(sourceName(), sql.left(200)),
                        source(), QStringLiteral("42000"), 0);
}

int FileTableDriver::parameterCount(const QString &sql)
{
    return provider::countPlaceholders(sql, kLexis);
}

QStringList FileTableDriver::splitStatements(const QString &sql)
{
    return provider::splitStatements(sql, kLexis);
}

TableKey FileTableDriver::tableKey(const QString &, const QString &, const QString &table)
{
    // Rows are not found again by key here: every table opens as a read-only copy of its rows.
    TableKey key;
    key.exists = !findTable(table).isEmpty();
    return key;
}

void FileTableDriver::splitName(const QString &name, QString &catalog, QString &schema, QString &table)
{
    catalog.clear();
    schema.clear();
    table = unquote(name);
}

void FileTableDriver::setDatabaseName(const QString &catalog)
{
    if (!catalog.isEmpty())
        raiseAdo(err::IllegalOperation, source(), QStringLiteral("%1 has no catalogs.").arg(sourceName()));
}

void FileTableDriver::compactInto(const QString &)
{
    provider::raiseReadOnly(sourceName(), source());
}

SchemaRows FileTableDriver::schemaRows(SchemaEnum schema, const std::vector<Variant> &restrictions)
{
    const Variant null = Variant::null();
    auto restriction = [&restrictions](size_t i) -> QString {
        if (i < restrictions.size() && restrictions[i].vt() == vbString)
            return restrictions[i].stringValue();
        return {};
    };
    auto wanted = [&](size_t i, const QString &name) {
        const QString r = restriction(i);
        return r.isEmpty() || r.compare(name, Qt::CaseInsensitive) == 0;
    };
    SchemaRows out;
    switch (schema) {
    case adSchemaCatalogs:
    case adSchemaSchemata:
    case adSchemaViews:
    case adSchemaProcedures:
    case adSchemaProcedureParameters:
        return out;
    case adSchemaTables:
        for (const auto &[name, type] : tables())
            if (wanted(2, name) && wanted(3, type))
                out.push_back({null, null, name, type, null, null, null, null, null});
        return out;
    case adSchemaColumns:
        for (const auto &t : tables()) {
            if (!wanted(2, t.first))
                continue;
            int ordinal = 0;
            for (const ColumnInfo &c : columns(t.first)) {
                ++ordinal;
                if (!wanted(3, c.name))
                    continue;
                int flags = DBCOLUMNFLAGS_WRITEUNKNOWN;
                if (c.fixedLength)
                    flags |= DBCOLUMNFLAGS_ISFIXEDLENGTH;
                if (c.nullable)
                    flags |= DBCOLUMNFLAGS_ISNULLABLE | DBCOLUMNFLAGS_MAYBENULL;
                if (c.isLong)
                    flags |= DBCOLUMNFLAGS_ISLONG;
                const bool isText = c.type == adWChar || c.type == adVarWChar || c.type == adLongVarWChar;
                const bool isBinary =
                    c.type == adVarBinary || c.type == adLongVarBinary || c.type == adBinary;
                Variant charLen = null, octLen = null, prec = null, scale = null;
                if (isText || isBinary) {
                    charLen = int32_t(c.definedSize);
                    octLen = int32_t(isText && !c.isLong ? c.definedSize * 2 : c.definedSize);
                } else if (c.type != adBoolean && c.type != adDate && c.type != adGUID) {
                    prec = int16_t(c.precision);
                    if (c.type == adNumeric)
                        scale = int16_t(c.numericScale);
                }
                out.push_back({null,
                               null,
                               t.first,
                               c.name,
                               null,
                               null,
                               int32_t(ordinal),
                               false,
                               null,
                               int32_t(flags),
                               c.nullable,
                               int32_t(c.type),
                               null,
                               charLen,
                               octLen,
                               prec,
                               scale,
                               null,
                               null,
                               null,
                               null,
                               null,
                               null,
                               null,
                               null,
                               null,
                               null,
                               null});
            }
        }
        return out;
    case adSchemaPrimaryKeys:
    case adSchemaIndexes:
        for (const auto &t : tables()) {
            if (!wanted(2, t.first) || t.second != QLatin1String("TABLE"))
                continue;
            for (const FileIndexColumn &i : indexes(t.first)) {
                if (schema == adSchemaPrimaryKeys) {
                    if (i.primary)
                        out.push_back(
                            {null, null, t.first, i.column, null, null, int32_t(i.ordinal), i.index});
                    continue;
                }
                if (!wanted(4, t.first) || !wanted(2, i.index))
                    continue;
                out.push_back({null,
                               null,
                               t.first,
                               null,
                               null,
                               i.index,
                               i.primary,
                               i.unique,
                               false,
                               int16_t(1),
                               int32_t(100),
                               null,
                               int32_t(i.unique ? 2 : 4),
                               false,
                               true,
                               int32_t(2),
                               int32_t(i.ordinal),
                               i.column,
                               null,
                               null,
                               int16_t(i.descending ? 2 : 1),
                               null,
                               null,
                               null,
                               null});
            }
        }
        return out;
    case adSchemaForeignKeys:
        for (const FileRelation &r : relations()) {
            if (!wanted(2, r.primaryTable) || !wanted(5, r.foreignTable))
                continue;
            out.push_back({null, null, r.primaryTable, r.primaryColumn, null, null, null, null,
                           r.foreignTable, r.foreignColumn, null, null, int32_t(r.ordinal),
                           r.cascadeUpdate ? QStringLiteral("CASCADE") : QStringLiteral("NO ACTION"),
                           r.cascadeDelete ? QStringLiteral("CASCADE") : QStringLiteral("NO ACTION"),
                           QStringLiteral("PrimaryKey"), r.name, int16_t(3)});
        }
        return out;
    case adSchemaProviderTypes: {
        struct T
        {
            const char *name;
            DataTypeEnum type;
            int size;
            const char *params;
            bool autoUnique;
            bool isLong;
        };
        static const T types[] = {
            {"Short", adSmallInt, 5, nullptr, false, false},
            {"Long", adInteger, 10, nullptr, false, false},
            {"Single", adSingle, 7, nullptr, false, false},
            {"Double", adDouble, 15, nullptr, false, false},
            {"Currency", adCurrency, 19, nullptr, false, false},
            {"AutoIncrement", adInteger, 10, nullptr, true, false},
            {"Bit", adBoolean, 2, nullptr, false, false},
            {"Byte", adUnsignedTinyInt, 3, nullptr, false, false},
            {"GUID", adGUID, 16, nullptr, false, false},
            {"Decimal", adNumeric, 28, "precision,scale", false, false},
            {"DateTime", adDate, 8, nullptr, false, false},
            {"VarBinary", adVarBinary, 510, "max length", false, false},
            {"LongBinary", adLongVarBinary, 1073741823, nullptr, false, true},
            {"VarChar", adVarWChar, 255, "max length", false, false},
            {"LongText", adLongVarWChar, 536870910, nullptr, false, true},
        };
        for (const T &t : types)
            out.push_back({QString::fromLatin1(t.name),
                           int32_t(t.type),
                           int32_t(t.size),
                           null,
                           null,
                           t.params ? Variant(t.params) : null,
                           true,
                           false,
                           int32_t(4),
                           false,
                           t.type == adCurrency || t.type == adNumeric,
                           t.autoUnique,
                           null,
                           null,
                           null,
                           null,
                           null,
                           null,
                           t.isLong,
                           !t.autoUnique,
                           !t.isLong && t.type != adVarWChar && t.type != adVarBinary});
        return out;
    }
    case adSchemaDBInfoLiterals: {
        const struct
        {
            const char *name;
            const char *value;
            int literal;
        } literals[] = {
            {"COLUMN_NAME", nullptr, 6},       {"INDEX_NAME", nullptr, 11}, {"LIKE_PERCENT", "%", 12},
            {"LIKE_UNDERSCORE", "_", 13},      {"QUOTE", "[", 15},          {"TABLE_NAME", nullptr, 17},
            {"VIEW_NAME", nullptr, 20},        {"QUOTE_SUFFIX", "]", 28},   {"CATALOG_SEPARATOR", nullptr, 3},
            {"SCHEMA_SEPARATOR", nullptr, 27},
        };
        for (const auto &l : literals) {
            const bool named = !l.value && l.literal != 3 && l.literal != 27;
            out.push_back({QString::fromLatin1(l.name), l.value ? Variant(l.value) : null,
                           named ? Variant(m_dialect.invalidChars) : null,
                           named ? Variant(m_dialect.invalidStartingChars) : null, int32_t(l.literal),
                           named || l.value != nullptr,
                           int32_t(named     ? 64
                                   : l.value ? 1
                                             : 0)});
        }
        return out;
    }
    default:
        provider::raiseSchemaNotSupported(schema, source());
    }
}

} // namespace ado
