#include "TableDesign.h"

#include "ComError.h"
#include "Conversions.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <set>

namespace TableDesign {

namespace {

const QString kMyOdbc3 = QStringLiteral("~myodbc3.dll");
const QString kAdvantage = QStringLiteral("Advantage.OLEDB.1");
const QString kSqlServer = QStringLiteral("SQLOLEDB.1");
const QString kOracle = QStringLiteral("OraOLEDB.Oracle.1");
const QString kAsa = QStringLiteral("ASAProv.80");
const QString kAsaOdbc = QStringLiteral("~DBODBC8.DLL");
const QString kSybase = QStringLiteral("Sybase.ASEOLEDBProvider.2");
const QString kSqlite = QStringLiteral("SQLite");
const QString kPostgres = QStringLiteral("PostgreSQL");

bool isAsa(const QString &driver)
{
    return driver == kAsa || driver == kAsaOdbc;
}

QString stripParens(QString name)
{
    if (name.endsWith(QLatin1String("()")))
        name.chop(2);
    return name;
}

const std::vector<std::pair<const char *, int32_t>> &adoTypeNames()
{
    static const std::vector<std::pair<const char *, int32_t>> names = {
        {"adBigInt", 20},
        {"adBinary", 128},
        {"adBoolean", 11},
        {"adBSTR", 8},
        {"adChapter", 136},
        {"adChar", 129},
        {"adCurrency", 6},
        {"adDate", 7},
        {"adDBDate", 133},
        {"adDBFileTime", 137},
        {"adDBTime", 134},
        {"adDBTimeStamp", 135},
        {"adDecimal", 14},
        {"adDouble", 5},
        {"adEmpty", 0},
        {"adError", 10},
        {"adFileTime", 64},
        {"adGUID", 72},
        {"adIDispatch", 9},
        {"adInteger", 3},
        {"adIUnknown", 13},
        {"adLongVarBinary", 205},
        {"adLongVarChar", 201},
        {"adLongVarWChar", 203},
        {"adNumeric", 131},
        {"adPropVariant", 138},
        {"adSingle", 4},
        {"adSmallInt", 2},
        {"adTinyInt", 16},
        {"adUnsignedBigInt", 21},
        {"adUnsignedInt", 19},
        {"adUnsignedSmallInt", 18},
        {"adUnsignedTinyInt", 17},
        {"adUserDefined", 132},
        {"adVarBinary", 204},
        {"adVarChar", 200},
        {"adVariant", 12},
        {"adVarNumeric", 139},
        {"adVarWChar", 202},
        {"adWChar", 130},
    };
    return names;
}

// A value inside a single-quoted SQL string: its quotes doubled.
QString sqlString(const QString &text)
{
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

QString joinDefinitions(const QStringList &parts)
{
    return parts.join(QStringLiteral(", \r\n"));
}

bool isWholeNumber(const Variant &v)
{
    if (v.isNull() || v.isEmpty())
        return true;
    bool ok = false;
    const QString text = CStr(v).trimmed();
    const qlonglong n = text.toLongLong(&ok);
    return ok && n >= 0 && n <= 0x7fffffff;
}

} // namespace

QString designDriver(const QString &driverName, const QString &dialectName)
{
    if (driverName == kMyOdbc3 || dialectName.compare(QLatin1String("MySQL"), Qt::CaseInsensitive) == 0)
        return kMyOdbc3;
    return driverName;
}

Variant markerValue(KeyMarker marker)
{
    switch (marker) {
    case KeyMarker::Unique:
        return true;
    case KeyMarker::Primary:
        return int32_t(1);
    default:
        return false;
    }
}

KeyMarker markerOf(const Variant &v)
{
    if (v.isNull() || v.isEmpty())
        return KeyMarker::None;
    if (v.vt() == vbBoolean)
        return v.boolValue() ? KeyMarker::Unique : KeyMarker::None;
    if (v.isNumericType())
        return CLng(v) == 1 ? KeyMarker::Primary : CLng(v) == 0 ? KeyMarker::None : KeyMarker::Unique;
    return CBool(v) ? KeyMarker::Unique : KeyMarker::None;
}

QString OptionLiteral(const QString &text)
{
    QString doubled = text;
    doubled.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

// ---- TypeCatalog ----

void TypeCatalog::Build(const QString &driverName, const QString &quoteChar, const QString &suffix,
                        const std::vector<ProviderType> &providerTypes)
{
    driver = driverName;
    quote = quoteChar;
    quoteSuffix = suffix;
    types = providerTypes;
    textType = 202;
    dateType = 135;
    memoType = 203;
    if (driver == QLatin1String("~myodbc.dll") || driver == kOracle) {
        textType = 200;
    } else if (driver == kAdvantage || driver == kMyOdbc3) {
        textType = 200;
        memoType = 201;
    } else if (isAsa(driver)) {
        textType = 129;
        dateType = 133;
    }
    labels = {{QStringLiteral("Text"), textType}, {QStringLiteral("Memo"), memoType},
              {QStringLiteral("Boolean"), 11},    {QStringLiteral("Byte"), 17},
              {QStringLiteral("Integer"), 2},     {QStringLiteral("Long"), 3},
              {QStringLiteral("Single"), 4},      {QStringLiteral("Double"), 5},
              {QStringLiteral("Currency"), 6},    {QStringLiteral("Date"), dateType},
              {QStringLiteral("AutoNumber"), 0}};
    typeParams.clear();
    int32_t previousCode = 0;
    for (const ProviderType &t : providerTypes) {
        QString name = stripParens(t.name);
        if (name == QLatin1String("AutoIncrement"))
            name = QStringLiteral("AutoInc");
        const int32_t code = t.autoUnique ? 0 : t.dataType;
        previousCode = code;
        const QString params = t.createParams.isNull() ? QString() : CStr(t.createParams).trimmed();
        const int count = params.isEmpty() ? 0 : int(params.split(QLatin1Char(',')).size());
        if (count > 0) {
            auto found = typeParams.find(name);
            if (found != typeParams.end()) {
                found->second = std::max(found->second, count);
                continue;
            }
            typeParams[name] = count;
        }
        labels.emplace_back(QLatin1Char('_') + name, code);
    }
    Q_UNUSED(previousCode)
    for (const auto &[name, code] : adoTypeNames())
        labels.emplace_back(QString::fromLatin1(name), code);
}

QString TypeCatalog::optionFormat() const
{
    QStringList items;
    for (const auto &[label, code] : labels)
        items << OptionLiteral(label) + QLatin1Char(',') + QString::number(code);
    return QStringLiteral("Options(") + items.join(QLatin1Char(',')) + QLatin1Char(')');
}

int TypeCatalog::TypeParamCount(int32_t code, const QString &label) const
{
    if (label.startsWith(QLatin1Char('_'))) {
        const auto found = typeParams.find(label.mid(1));
        return found == typeParams.end() ? 0 : found->second;
    }
    // Another system's type (an "ad" name) takes the parameters of the type it is made as, so an exact
    // number keeps its precision and scale.
    if (label.startsWith(QLatin1String("ad")))
        if (const auto best = bestMatchName(code, true); best && typeParams.count(*best))
            return typeParams.at(*best);
    return (code == 129 || code == 130 || code == 200 || code == 202) ? 1 : 0;
}

int32_t TypeCatalog::GenericType(int32_t code) const
{
    switch (code) {
    case 7:
    case 133:
    case 134:
    case 135:
    case 137:
        return dateType;
    case 129:
    case 130:
    case 200:
        return textType;
    default:
        return code;
    }
}

QString TypeCatalog::labelOf(int32_t code) const
{
    for (const auto &[label, c] : labels)
        if (c == code)
            return label;
    return QString();
}

std::optional<QString> TypeCatalog::bestMatchName(int32_t code, bool anotherSystems) const
{
    const uint16_t wanted = uint16_t(code);
    for (const ProviderType &t : types)
        if (t.bestMatch && uint16_t(t.dataType) == wanted && !t.autoUnique)
            return stripParens(t.name);
    // Another system's one-byte integer (MariaDB's TINYINT, its BOOLEAN among them) on an engine without
    // one: the small integer holds every value it can.
    if (anotherSystems && (wanted == 16 || wanted == 17))
        return bestMatchName(2);
    // Some engines (MariaDB) mark their plain big integer and decimal as able to number themselves: for
    // another system's big integer or exact number, with no other type of the kind, that one serves, as
    // long as its name does not make it a numbered one. (Their floating types stay with the plain names:
    // the first type listed of that kind may be a single-precision one.)
    if (!anotherSystems || (wanted != 20 && wanted != 131 && wanted != 14))
        return std::nullopt;
    for (const ProviderType &t : types)
        if (t.bestMatch && uint16_t(t.dataType) == wanted && t.autoUnique &&
            !t.name.contains(QLatin1String("auto"), Qt::CaseInsensitive) &&
            !t.name.contains(QLatin1String("serial"), Qt::CaseInsensitive) &&
            !t.name.contains(QLatin1String("identity"), Qt::CaseInsensitive))
            return stripParens(t.name);
    return std::nullopt;
}

QString TypeCatalog::SqlTypeName(const DesignRow &row) const
{
    const QString &label = row.typeLabel;
    if (label.startsWith(QLatin1Char('_')))
        return label.mid(1);
    static const QRegularExpression adoName(QStringLiteral("^ad[A-Z]"));
    if (adoName.match(label).hasMatch()) {
        if (const auto best = bestMatchName(row.typeCode, true))
            return *best;
        const int32_t g = GenericType(row.typeCode);
        if (g != row.typeCode)
            if (const auto best = bestMatchName(g))
                return *best;
        if (g == textType)
            return QStringLiteral("VARCHAR");
        if (g == dateType)
            return QStringLiteral("DATE");
        raiseError(vbErr::InvalidProcedureCall, QStringLiteral("Provider can't translate ADO type ") + label);
    }
    // A numbered column has no best match of its own: each engine names it its way, and an engine
    // without a known way gets no made-up type name.
    if (row.typeCode != 0 || label != QLatin1String("AutoNumber")) {
        if (auto best = bestMatchName(row.typeCode)) {
            if (driver == kAdvantage && *best == QLatin1String("ShortInteger"))
                return QStringLiteral("Short");
            return *best;
        }
    }
    static const std::map<QString, QString> fixed = {
        {QStringLiteral("Text"), QStringLiteral("VARCHAR")},
        {QStringLiteral("Integer"), QStringLiteral("SMALLINT")},
        {QStringLiteral("Long"), QStringLiteral("INT")},
        {QStringLiteral("Single"), QStringLiteral("REAL")},
        {QStringLiteral("Double"), QStringLiteral("DOUBLE PRECISION")},
    };
    QString name = fixed.count(label) ? fixed.at(label) : label;
    static const std::map<QString, std::map<QString, QString>> byDriver = {
        {kSqlServer, {{QStringLiteral("Text"), QStringLiteral("nvarchar")}}},
        {kOracle,
         {{QStringLiteral("Memo"), QStringLiteral("LONG")},
          {QStringLiteral("Boolean"), QStringLiteral("CHAR(1)")},
          {QStringLiteral("Byte"), QStringLiteral("NUMBER(3)")},
          {QStringLiteral("Currency"), QStringLiteral("NUMBER(19,4)")},
          {QStringLiteral("AutoNumber"), QStringLiteral("NUMBER(10)")}}},
        {kAdvantage,
         {{QStringLiteral("Text"), QStringLiteral("CHAR")},
          {QStringLiteral("Byte"), QStringLiteral("Short")},
          {QStringLiteral("Integer"), QStringLiteral("Short")},
          {QStringLiteral("Single"), QStringLiteral("Double")},
          {QStringLiteral("Currency"), QStringLiteral("CurDouble")},
          {QStringLiteral("AutoNumber"), QStringLiteral("AUTOINC")}}},
        {kMyOdbc3,
         {{QStringLiteral("Memo"), QStringLiteral("LONGTEXT")},
          {QStringLiteral("Boolean"), QStringLiteral("BOOL")},
          {QStringLiteral("Byte"), QStringLiteral("TINYINT UNSIGNED")},
          {QStringLiteral("Currency"), QStringLiteral("DECIMAL(19,4)")},
          {QStringLiteral("AutoNumber"), QStringLiteral("INT AUTO_INCREMENT")},
          {QStringLiteral("Date"), QStringLiteral("DATETIME")}}},
        // The engines here: SQLite numbers an INTEGER PRIMARY KEY (the create statement adds the
        // key), PostgreSQL a serial column.
        {kSqlite, {{QStringLiteral("AutoNumber"), QStringLiteral("INTEGER")}}},
        {kPostgres, {{QStringLiteral("AutoNumber"), QStringLiteral("SERIAL")}}},
    };
    const auto driverNames = byDriver.find(driver);
    if (driverNames != byDriver.end()) {
        const auto special = driverNames->second.find(label);
        if (special != driverNames->second.end())
            name = special->second;
    }
    if (name == QLatin1String("AutoNumber"))
        raiseError(vbErr::InvalidProcedureCall, QStringLiteral("Provider can't translate ADO type ") + label);
    return name;
}

QString TypeCatalog::ColumnTypeText(const DesignRow &row) const
{
    QString text = SqlTypeName(row);
    if (!row.size.isNull() && !row.size.isEmpty()) {
        text += QLatin1Char('(') + CStr(row.size);
        if (!row.scale.isNull() && !row.scale.isEmpty())
            text += QLatin1Char(',') + CStr(row.scale);
        text += QLatin1Char(')');
    }
    return text;
}

QString TypeCatalog::QuoteName(const QString &name) const
{
    QString inner = name;
    if (!quoteSuffix.isEmpty())
        inner.replace(quoteSuffix, quoteSuffix + quoteSuffix);
    else if (!quote.isEmpty())
        inner.replace(quote, quote + quote);
    return quote + inner + (quoteSuffix.isEmpty() ? quote : quoteSuffix);
}

QString TypeCatalog::ObjectName(const QString &prefix, const QString &table, const QString &column) const
{
    const QString whole = prefix + table + QLatin1Char('_') + column;
    if (maxNameLength <= 0 || whole.toUtf8().size() <= maxNameLength)
        return whole;
    const QString print =
        QLatin1Char('_') +
        QString::fromLatin1(
            QCryptographicHash::hash(whole.toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
    // Whole characters only (a surrogate pair is one), as many as leave room for the fingerprint.
    QString kept;
    int bytes = int(print.size());
    for (qsizetype i = 0; i < whole.size(); ++i) {
        const qsizetype n = whole[i].isHighSurrogate() && i + 1 < whole.size() ? 2 : 1;
        const int size = int(whole.mid(i, n).toUtf8().size());
        if (bytes + size > maxNameLength)
            break;
        kept += whole.mid(i, n);
        bytes += size;
        i += n - 1;
    }
    return kept + print;
}

// ---- the Type column's Change ----

void SizeMemory::TypeChanged(int row, int paramCount, Variant &size, Variant &scale)
{
    if (row != m_row) {
        m_row = row;
        m_size = int32_t(20);
        m_scale = int32_t(0);
    }
    if (paramCount >= 2) {
        if (scale.isNull() || scale.isEmpty())
            scale = m_scale;
        return;
    }
    m_scale = scale;
    scale = Variant::null();
    if (paramCount == 1) {
        if (size.isNull() || size.isEmpty())
            size = m_size;
        return;
    }
    m_size = size;
    size = Variant::null();
}

// ---- checks ----

QString DesignFault(const std::vector<DesignRow> &rows)
{
    std::set<QString> names;
    int primaries = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const DesignRow &row = rows[i];
        const QString place = QStringLiteral("Row %1").arg(i + 1);
        if (row.name.trimmed().isEmpty())
            return place + QStringLiteral(": the column has no name.");
        if (!names.insert(row.name.toLower()).second)
            return place + QStringLiteral(": the column name \"%1\" is used twice.").arg(row.name);
        if (!isWholeNumber(row.size))
            return place + QStringLiteral(": the size of \"%1\" is not a whole number.").arg(row.name);
        if (!isWholeNumber(row.scale))
            return place + QStringLiteral(": the scale of \"%1\" is not a whole number.").arg(row.name);
        if (row.unique == KeyMarker::Primary)
            ++primaries;
    }
    if (primaries > 1)
        return QStringLiteral("Only one column can be marked Primary: a table has one primary key.");
    return QString();
}

// ---- statements ----

QString CreateTableStatement(const TypeCatalog &types, const QString &table,
                             const std::vector<DesignRow> &rows)
{
    const bool advantage = types.driver == kAdvantage;
    QStringList definitions;
    for (const DesignRow &row : rows) {
        QString definition = types.QuoteName(row.name) + QLatin1Char(' ') + types.ColumnTypeText(row);
        if (types.driver == kSqlite && row.typeCode == 0 && row.typeLabel == QLatin1String("AutoNumber")) {
            // SQLite numbers only the INTEGER PRIMARY KEY.
            definitions << definition + QStringLiteral(" PRIMARY KEY AUTOINCREMENT");
            continue;
        }
        if (!row.nullable)
            definition += advantage ? QStringLiteral(" CONSTRAINT NOT NULL") : QStringLiteral(" NOT NULL");
        if (row.unique == KeyMarker::Primary)
            definition += QStringLiteral(" PRIMARY KEY");
        else if (row.unique == KeyMarker::Unique && !advantage)
            definition += QStringLiteral(" UNIQUE");
        definitions << definition;
    }
    return QStringLiteral("CREATE TABLE ") + types.QuoteName(table) + QStringLiteral("\r\n(") +
           joinDefinitions(definitions) + QLatin1Char(')');
}

QString AddIndexStatement(const TypeCatalog &types, const QString &table, const QString &indexName,
                          const QStringList &columns, bool unique, bool primary)
{
    QStringList quoted;
    for (const QString &column : columns) {
        // A column given as "name DESC" keeps its order.
        if (column.endsWith(QLatin1String(" DESC")))
            quoted << types.QuoteName(column.chopped(5)) + QStringLiteral(" DESC");
        else
            quoted << types.QuoteName(column);
    }
    const QString list = quoted.join(QStringLiteral(", "));
    const QString createUnique = QStringLiteral("CREATE UNIQUE INDEX ") + types.QuoteName(indexName) +
                                 QStringLiteral(" ON ") + types.QuoteName(table) + QStringLiteral(" (") +
                                 list + QLatin1Char(')');
    if (types.driver == kAdvantage)
        return createUnique;
    if (isAsa(types.driver)) {
        if (primary)
            return QStringLiteral("ALTER TABLE ") + types.QuoteName(table) +
                   QStringLiteral("\nADD PRIMARY KEY (") + list + QLatin1Char(')');
        return createUnique;
    }
    if (!unique)
        return QString();
    return QStringLiteral("ALTER TABLE ") + types.QuoteName(table) + QStringLiteral("\nADD ") +
           (primary ? QStringLiteral("PRIMARY KEY") : QStringLiteral("UNIQUE")) + QStringLiteral(" (") +
           list + QLatin1Char(')');
}

QString DropColumnIndexStatement(const TypeCatalog &types, const QString &table, const DesignRow &oldRow,
                                 const QString &indexName)
{
    if (oldRow.unique == KeyMarker::Primary)
        return QStringLiteral("ALTER TABLE ") + types.QuoteName(table) + QStringLiteral("\nDROP PRIMARY KEY");
    return QStringLiteral("DROP INDEX ") + types.QuoteName(indexName.isEmpty() ? oldRow.name : indexName) +
           QStringLiteral(" ON ") + types.QuoteName(table);
}

QString DropIndexStatement(const TypeCatalog &types, const QString &table, const QString &index, bool primary)
{
    if (types.driver == kAdvantage)
        return QStringLiteral("DROP INDEX ") + types.QuoteName(table) + QLatin1Char('.') +
               types.QuoteName(index);
    if (isAsa(types.driver))
        return primary ? QStringLiteral("ALTER TABLE ") + types.QuoteName(table) +
                             QStringLiteral("\nDROP PRIMARY KEY")
                       : QString();
    return QStringLiteral("ALTER TABLE ") + types.QuoteName(table) + QStringLiteral("\nDROP CONSTRAINT ") +
           types.QuoteName(index);
}

QString DropConstraintStatement(const TypeCatalog &types, const QString &table, const QString &constraint)
{
    return QStringLiteral("ALTER TABLE ") + types.QuoteName(table) + QStringLiteral(" DROP CONSTRAINT ") +
           types.QuoteName(constraint);
}

QString AddForeignKeyStatement(const TypeCatalog &types, const QString &table, const DesignRow &row)
{
    const int split = int(row.foreign.indexOf(QChar(0)));
    if (split < 0)
        raiseError(vbErr::InvalidProcedureCall, QStringLiteral("No referenced column for ") + row.name);
    return QStringLiteral("ALTER TABLE ") + types.QuoteName(table) + QStringLiteral("\nADD FOREIGN KEY (") +
           types.QuoteName(row.name) + QStringLiteral(") REFERENCES ") +
           types.QuoteName(row.foreign.left(split)) + QLatin1Char('(') +
           types.QuoteName(row.foreign.mid(split + 1)) + QLatin1Char(')');
}

QString DropColumnStatement(const TypeCatalog &types, const QString &table, const DesignRow &oldRow)
{
    return QStringLiteral("ALTER TABLE ") + types.QuoteName(table) +
           (types.driver == kSybase ? QStringLiteral("\nDROP ") : QStringLiteral("\nDROP COLUMN ")) +
           types.QuoteName(oldRow.name);
}

QString RenameColumnStatement(const TypeCatalog &types, const QString &table, const DesignRow &oldRow,
                              const DesignRow &newRow)
{
    if (types.driver == kSqlServer || types.driver == kSybase)
        return (types.driver == kSybase ? QStringLiteral("exec sp_rename ") : QStringLiteral("sp_rename ")) +
               sqlString(types.QuoteName(table) + QLatin1Char('.') + types.QuoteName(oldRow.name)) +
               QLatin1Char(',') + sqlString(newRow.name);
    if (types.driver == kOracle || types.driver == kAdvantage || types.driver == kMyOdbc3)
        return QString();
    return QStringLiteral("ALTER TABLE ") + types.QuoteName(table) + QStringLiteral(" RENAME ") +
           types.QuoteName(oldRow.name) + QStringLiteral(" TO ") + types.QuoteName(newRow.name);
}

QString AlterColumnStatement(const TypeCatalog &types, const QString &table, const DesignRow &newRow)
{
    return QStringLiteral("ALTER TABLE ") + types.QuoteName(table) + QStringLiteral("\nALTER COLUMN ") +
           types.QuoteName(newRow.name) + QLatin1Char(' ') + types.ColumnTypeText(newRow) +
           (newRow.nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL"));
}

QStringList ModifyColumnStatements(const TypeCatalog &types, const QString &table, const DesignRow &oldRow,
                                   const DesignRow &newRow)
{
    const QString q = types.QuoteName(table);
    const QString column = types.QuoteName(newRow.name);
    const bool typeChanged = oldRow.typeLabel != newRow.typeLabel || CellChanged(oldRow.size, newRow.size) ||
                             CellChanged(oldRow.scale, newRow.scale);
    const bool nullChanged = oldRow.nullable != newRow.nullable;
    const QString nullText = newRow.nullable ? QStringLiteral("NULL") : QStringLiteral("NOT NULL");
    if (types.driver == kOracle) {
        QString part = typeChanged ? types.ColumnTypeText(newRow) : QString();
        if (nullChanged)
            part += (part.isEmpty() ? QString() : QStringLiteral(" ")) + nullText;
        return {QStringLiteral("ALTER TABLE ") + q + QStringLiteral("\nMODIFY (") + column +
                QLatin1Char(' ') + part + QLatin1Char(')')};
    }
    if (isAsa(types.driver) || types.driver == kSybase) {
        QStringList statements;
        if (typeChanged)
            statements << QStringLiteral("ALTER TABLE ") + q + QStringLiteral("\nMODIFY ") + column +
                              QLatin1Char(' ') + types.ColumnTypeText(newRow);
        if (nullChanged)
            statements << QStringLiteral("ALTER TABLE ") + q + QStringLiteral("\nMODIFY ") + column +
                              QLatin1Char(' ') + nullText;
        return statements;
    }
    if (types.driver == kAdvantage) {
        QString statement = QStringLiteral("ALTER TABLE ") + q + QStringLiteral("\nALTER COLUMN ") +
                            types.QuoteName(oldRow.name) + QLatin1Char(' ') + column + QLatin1Char(' ') +
                            types.ColumnTypeText(newRow);
        if (nullChanged && !newRow.nullable)
            statement += QStringLiteral(" CONSTRAINT NOT NULL");
        else if (nullChanged)
            statement += QStringLiteral("\nALTER COLUMN ") + column + QStringLiteral(" DROP NOT NULL");
        return {statement};
    }
    if (types.driver == kMyOdbc3)
        return {QStringLiteral("ALTER TABLE ") + q + QStringLiteral("\nCHANGE ") +
                types.QuoteName(oldRow.name) + QLatin1Char(' ') + column + QLatin1Char(' ') +
                types.ColumnTypeText(newRow) + QLatin1Char(' ') + nullText};
    if (types.driver == kPostgres) {
        // The engine's own way: a retype converts every stored value (or refuses the whole change).
        QStringList parts;
        if (typeChanged) {
            const QString typeText = types.ColumnTypeText(newRow);
            parts << QStringLiteral("ALTER COLUMN ") + column + QStringLiteral(" TYPE ") + typeText +
                         QStringLiteral(" USING ") + column + QStringLiteral("::") + typeText;
        }
        if (nullChanged)
            parts << QStringLiteral("ALTER COLUMN ") + column +
                         (newRow.nullable ? QStringLiteral(" DROP NOT NULL")
                                          : QStringLiteral(" SET NOT NULL"));
        if (parts.isEmpty())
            return {};
        return {QStringLiteral("ALTER TABLE ") + q + QLatin1Char('\n') + parts.join(QStringLiteral(",\n"))};
    }
    return {};
}

QString AddColumnStatement(const TypeCatalog &types, const QString &table, const DesignRow &row)
{
    return QStringLiteral("ALTER TABLE ") + types.QuoteName(table) + QStringLiteral("\nADD ") +
           types.QuoteName(row.name) + QLatin1Char(' ') + types.ColumnTypeText(row) +
           (row.nullable ? QString() : QStringLiteral(" NOT NULL"));
}

QString ProviderAddColumnStatement(const TypeCatalog &types, const QString &table, const DesignRow &row)
{
    if (types.driver != kAdvantage)
        return QString();
    return QStringLiteral("ALTER TABLE ") + types.QuoteName(table) + QStringLiteral("\nADD COLUMN ") +
           types.QuoteName(row.name) + QLatin1Char(' ') + types.ColumnTypeText(row) +
           (row.nullable ? QString() : QStringLiteral(" CONSTRAINT NOT NULL"));
}

// ---- the alter plan ----

bool CellChanged(const Variant &a, const Variant &b)
{
    const bool aNull = a.isNull() || a.isEmpty();
    const bool bNull = b.isNull() || b.isEmpty();
    if (aNull || bNull)
        return aNull != bNull;
    return CStr(a) != CStr(b);
}

std::vector<AlterStep> AlterPlan(const std::vector<DesignRow> &loaded, const std::vector<DesignRow> &rows)
{
    std::vector<AlterStep> plan;
    std::set<int> kept;
    for (const DesignRow &row : rows)
        if (row.position > 0)
            kept.insert(row.position);
    for (size_t i = 0; i < loaded.size(); ++i)
        if (!kept.count(int(i) + 1))
            plan.push_back({AlterStep::DropColumn, loaded[i], loaded[i], 0});
    for (size_t j = 0; j < rows.size(); ++j) {
        const DesignRow &now = rows[j];
        const int gridRow = int(j) + 1;
        if (now.position <= 0 || now.position > int(loaded.size())) {
            plan.push_back({AlterStep::AddColumn, now, now, gridRow});
            if (now.unique != KeyMarker::None)
                plan.push_back({AlterStep::AddKey, now, now, gridRow});
            if (!now.foreign.isEmpty())
                plan.push_back({AlterStep::AddForeignKey, now, now, gridRow});
            continue;
        }
        const DesignRow &old = loaded[size_t(now.position - 1)];
        if (now.name != old.name)
            plan.push_back({AlterStep::RenameColumn, old, now, gridRow});
        if (now.typeLabel != old.typeLabel || CellChanged(now.size, old.size) ||
            CellChanged(now.scale, old.scale) || now.nullable != old.nullable)
            plan.push_back({AlterStep::ModifyColumn, old, now, gridRow});
        if (now.unique != old.unique)
            plan.push_back(
                {now.unique == KeyMarker::None ? AlterStep::DropKeys : AlterStep::AddKey, old, now, gridRow});
        if (now.foreign != old.foreign) {
            if (!old.foreign.isEmpty())
                plan.push_back({AlterStep::DropForeignKey, old, now, gridRow});
            if (!now.foreign.isEmpty())
                plan.push_back({AlterStep::AddForeignKey, old, now, gridRow});
        }
    }
    return plan;
}

// ---- structure reading ----

std::vector<DesignRow> ReadStructure(const TypeCatalog &types, const std::vector<ColumnRow> &columns,
                                     const std::vector<IndexRow> &indexes,
                                     const std::vector<ForeignKeyRow> &keys, bool flagsTellNumbering)
{
    std::vector<DesignRow> rows;
    for (const ColumnRow &c : columns) {
        DesignRow row;
        row.name = c.name;
        const bool numbered = c.autoNumbered || (flagsTellNumbering && (c.flags & 28) == 16);
        row.typeCode = numbered ? 0 : c.dataType;
        row.typeLabel = types.labelOf(row.typeCode);
        if (types.driver == QLatin1String("Microsoft.Jet.OLEDB.4.0") && row.typeCode == 130) {
            const bool text = !c.maxLength.isNull() && CLng(c.maxLength) != 0;
            row.typeLabel = text ? QStringLiteral("Text") : QStringLiteral("Memo");
            row.typeCode = text ? types.textType : types.memoType;
        }
        switch (types.TypeParamCount(row.typeCode, row.typeLabel)) {
        case 1:
            row.size = c.maxLength.isEmpty() ? Variant::null() : c.maxLength;
            break;
        case 2:
            row.size = c.precision.isEmpty() ? Variant::null() : c.precision;
            row.scale = c.scale.isEmpty() ? Variant::null() : c.scale;
            break;
        default:
            break;
        }
        row.nullable = c.nullable;
        row.position = int(rows.size()) + 1;
        rows.push_back(row);
    }
    const auto mark = [&](const QString &column, KeyMarker marker) {
        for (DesignRow &row : rows)
            if (row.name == column && (row.unique != KeyMarker::Primary))
                row.unique = marker;
    };
    // Unique indexes of one column, wherever the provider lists them.
    std::map<std::pair<QString, QString>, std::vector<const IndexRow *>> byIndex;
    std::vector<std::pair<QString, QString>> order;
    for (const IndexRow &ix : indexes) {
        const auto key = std::make_pair(ix.table, ix.name);
        if (!byIndex.count(key))
            order.push_back(key);
        byIndex[key].push_back(&ix);
    }
    for (const auto &key : order) {
        const auto &parts = byIndex[key];
        if (parts.size() != 1 || !parts.front()->unique)
            continue;
        mark(parts.front()->column, parts.front()->primary ? KeyMarker::Primary : KeyMarker::Unique);
    }
    // Foreign keys of one column, each on its column.
    std::map<QString, std::vector<const ForeignKeyRow *>> byKey;
    std::vector<QString> keyOrder;
    int unnamed = 0;
    for (const ForeignKeyRow &k : keys) {
        QString name = k.name;
        if (name.isEmpty()) {
            // Without names, a key's later columns follow its first.
            if (k.ordinal == 1)
                ++unnamed;
            name = QStringLiteral("\x01%1").arg(unnamed);
        }
        if (!byKey.count(name))
            keyOrder.push_back(name);
        byKey[name].push_back(&k);
    }
    for (const QString &name : keyOrder) {
        const auto &parts = byKey[name];
        if (parts.size() != 1)
            continue;
        for (DesignRow &row : rows)
            if (row.name == parts.front()->fkColumn)
                row.foreign = parts.front()->pkTable + QChar(0) + parts.front()->pkColumn;
    }
    return rows;
}

void MarkFromShowIndex(std::vector<DesignRow> &rows,
                       const std::vector<std::pair<QString, QString>> &keyColumns)
{
    for (const auto &[keyName, column] : keyColumns)
        for (DesignRow &row : rows)
            if (row.name == column && row.unique != KeyMarker::Primary)
                row.unique = keyName == QLatin1String("PRIMARY") ? KeyMarker::Primary : KeyMarker::Unique;
}

std::vector<std::pair<QString, QString>> ReferenceList(const std::vector<IndexRow> &indexes)
{
    std::vector<std::pair<QString, QString>> list = {{QString(), QString()}};
    std::map<std::pair<QString, QString>, int> counts;
    for (const IndexRow &ix : indexes)
        ++counts[{ix.table, ix.name}];
    std::set<QString> seen;
    for (const IndexRow &ix : indexes) {
        if (counts[{ix.table, ix.name}] != 1)
            continue;
        const QString value = ix.table + QChar(0) + ix.column;
        if (!seen.insert(value).second)
            continue;
        list.emplace_back(ix.table + QLatin1Char('.') + ix.column, value);
    }
    return list;
}

Variant ReferenceOptionArray(const std::vector<std::pair<QString, QString>> &list)
{
    SafeArray entries(vbVariant, 0, int32_t(list.size()) - 1);
    for (size_t i = 0; i < list.size(); ++i) {
        SafeArray entry(vbVariant, 0, 2);
        entry.set(1, list[i].first);
        entry.set(2, list[i].second);
        entries.set(int32_t(i), Variant(entry));
    }
    return Variant(entries);
}

} // namespace TableDesign
