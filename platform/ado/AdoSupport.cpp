/*
 * Supplies what the drivers and objects of the data layer share: error texts and raising, quoting
 * of names, the choice of a driver by provider name, and the default answers of Driver. A driver
 * overrides what its engine can do; of the defaults left in place, some raise an error and others
 * answer with null or an empty list. Errors are thrown as ComError or its subclass ProviderError,
 * and Errors::add turns either into a stored record. Property and Properties hold named values
 * that are looked up without regard to case.
 */
#include "Conversions.h"
#include "Driver.h"
#include "Errors.h"
#include "Property.h"
#include "ProviderError.h"
#include "ProviderSupport.h"
#include "SqliteDriver.h"
#include "providers/Providers.h"

#include <QRegularExpression>

#include <algorithm>
#include <iterator>

namespace ado {

// Numbers without a case here, among them the provider HRESULTs, get the standard description of
// ComError.
QString adoErrorText(int number)
{
    switch (number) {
    case err::InvalidArgument:
        return QStringLiteral(
            "Arguments are of the wrong type, are out of acceptable range, or are in conflict "
            "with one another.");
    case err::NoCurrentRecord:
        return QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. Requested "
                              "operation requires a current record.");
    case err::NotAllowedInContext:
        return QStringLiteral("Operation is not allowed in this context.");
    case err::IllegalOperation:
        return QStringLiteral("The provider cannot perform the requested operation.");
    case err::FeatureNotAvailable:
        return QStringLiteral("Current Recordset does not support updating. This may be a limitation of the "
                              "provider, or of the selected locktype.");
    case err::ItemNotFound:
        return QStringLiteral("Item cannot be found in the collection corresponding to the requested name or "
                              "ordinal.");
    case err::ObjectInCollection:
        return QStringLiteral("Object is already in collection. Cannot append.");
    case err::ObjectNotInCollection:
        return QStringLiteral("Object is no longer valid.");
    case err::DataConversion:
        return QStringLiteral("Application uses a value of the wrong type for the current operation.");
    case err::ObjectClosed:
        return QStringLiteral("Operation is not allowed when the object is closed.");
    case err::ObjectOpen:
        return QStringLiteral("Operation is not allowed when the object is open.");
    case err::ProviderNotFound:
        return QStringLiteral("Provider cannot be found. It may not be properly installed.");
    case err::InvalidConnection:
        return QStringLiteral(
            "The connection cannot be used to perform this operation. It is either closed or "
            "invalid in this context.");
    case err::StillExecuting:
        return QStringLiteral("Operation cannot be performed while executing asynchronously.");
    case err::OperationCancelled:
        return QStringLiteral("Operation has been cancelled by the user.");
    default:
        return ComError::standardDescription(number);
    }
}

// Strips the indent from each line of a multi-line message, but leaves a line that holds only a
// caret, since its indent is what shows the position. "  near x" becomes "near x", while "   ^"
// stays. A message of one line comes back untouched, leading blanks included.
QString tidyDriverMessage(const QString &message)
{
    if (!message.contains(u'\n'))
        return message;
    QStringList lines = message.split(u'\n');
    for (QString &line : lines) {
        qsizetype start = 0;
        while (start < line.size() && (line[start] == u' ' || line[start] == u'\t'))
            ++start;
        if (start > 0 && line.mid(start).trimmed() != QLatin1String("^"))
            line.remove(0, start);
    }
    return lines.join(u'\n');
}

// A detail replaces the standard text instead of being added to it, and an empty source becomes
// "ADODB". It always throws, and callers build on that: Properties::Item goes on to index its list
// right after the range check without a return between.
void raiseAdo(int number, const QString &source, const QString &detail)
{
    QString text = adoErrorText(number);
    if (!detail.isEmpty())
        text = detail;
    throw ComError(number, text, source.isEmpty() ? QStringLiteral("ADODB") : source);
}

// Goes through a Variant for each column, and column i of the result lands in column i of the row.
void DriverResult::storeRow(RowStore::Writer &row, int count) const
{
    for (int i = 0; i < count; ++i)
        row.setVariant(i, rawValue(i));
}

// Leaves it to KeyStore to decide what counts as an integer, so that a result and the key store
// follow one rule. The return value tells whether it did.
bool DriverResult::integerValue(int index, int64_t &out) const
{
    return KeyStore::integerOf(rawValue(index), out);
}

// False means that this result took no new values.
bool DriverResult::rebind(const std::vector<Variant> &)
{
    return false;
}

// Doubles the closing quote inside the name, so that the name cannot end its own quoting: with [
// and ] the name a]b becomes [a]]b]. The opening quote needs no doubling.
QString quoteIdentifier(const DialectFacts &d, const QString &name)
{
    QString inner = name;
    if (!d.quoteSuffix.isEmpty())
        inner.replace(d.quoteSuffix, d.quoteSuffix + d.quoteSuffix);
    return d.quotePrefix + inner + d.quoteSuffix;
}

// Builds the name from right to left and leaves out empty parts together with their separators. An
// empty schema separator falls back to a dot; the catalog separator is used as the dialect gives
// it. With double quotes and a dot, catalog main and table t give "main"."t".
QString qualifiedName(const DialectFacts &d, const QString &catalog, const QString &schema,
                      const QString &table)
{
    QString name = quoteIdentifier(d, table);
    if (!schema.isEmpty())
        name = quoteIdentifier(d, schema) +
               (d.schemaSeparator.isEmpty() ? QStringLiteral(".") : d.schemaSeparator) + name;
    if (!catalog.isEmpty())
        name = quoteIdentifier(d, catalog) + d.catalogSeparator + name;
    return name;
}

// Registered drivers are asked first, so one may take over even the default name, under which an
// empty provider is looked up. Only then come the built-in choices, compared without regard to
// case: "sqlite" and "SQLite.x" give the SqliteDriver, while "SQLite3" has no dot after the name
// and goes on to createProviderDriver.
std::unique_ptr<Driver> createDriver(const QString &provider)
{
    const QString p = provider.trimmed();
    if (auto registered = createRegisteredDriver(p.isEmpty() ? defaultProvider() : p))
        return registered;
    if (p.isEmpty() || p.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0 ||
        p.startsWith(QLatin1String("SQLite."), Qt::CaseInsensitive))
        return std::make_unique<SqliteDriver>();
    return createProviderDriver(p);
}

// The common refusal of the defaults below. It does not return, which is why procedureCall can end
// with it although it has a result type.
void Driver::lacks(const QString &what) const
{
    raiseAdo(
        err::FeatureNotAvailable, providerName(),
        QStringLiteral("Object or provider is not capable of performing requested operation: %1.").arg(what));
}

// Throws a ProviderError rather than going through raiseAdo, so that the SQLSTATE HYC00 (optional
// feature not implemented) reaches the record made by Errors::add. The native error is 0 because
// no engine was asked.
void Driver::lacksSchema(SchemaEnum schema) const
{
    throw ProviderError(
        err::ProviderSchemaNotSupported,
        QStringLiteral("The provider does not support the schema rowset %1.").arg(int(schema)),
        providerName(), QStringLiteral("HYC00"), 0);
}

// A driver with transactions has to override this together with commit and rollback; otherwise a
// transaction it began could not be ended through this interface.
void Driver::beginTransaction(int)
{
    lacks(QStringLiteral("transactions"));
}

void Driver::commitTransaction()
{
    lacks(QStringLiteral("transactions"));
}

void Driver::rollbackTransaction()
{
    lacks(QStringLiteral("transactions"));
}

// Savepoints are refused apart from transactions, so a driver may offer transactions alone.
void Driver::savepoint(const QString &)
{
    lacks(QStringLiteral("savepoints"));
}

void Driver::releaseSavepoint(const QString &)
{
    lacks(QStringLiteral("savepoints"));
}

void Driver::rollbackToSavepoint(const QString &)
{
    lacks(QStringLiteral("savepoints"));
}

// Command::statementText gets here only if the dialect has hasProcedures set, so a driver that
// sets it must override this method too.
QString Driver::procedureCall(const QString &, const QString &, const QString &,
                              const std::vector<ProcedureArgument> &)
{
    lacks(QStringLiteral("stored procedures"));
}

void Driver::compactInto(const QString &)
{
    lacks(QStringLiteral("compacting into a file"));
}

// Null instead of an error: the caller has to test the pointer before using it.
std::unique_ptr<BulkAppender> Driver::bulkAppender(const QString &, const QStringList &)
{
    return nullptr;
}

std::vector<Driver::ValueCheck> Driver::valueChecks(const QString &, const QStringList &)
{
    return {};
}

// Like the schema methods that follow, this ignores its restrictions and raises, so "not
// supported" stays distinct from an empty list, which means that nothing matched.
std::vector<CatalogEntry> Driver::catalogs(const std::vector<Variant> &)
{
    lacksSchema(adSchemaCatalogs);
}

std::vector<SchemaEntry> Driver::schemata(const std::vector<Variant> &)
{
    lacksSchema(adSchemaSchemata);
}

std::vector<TableEntry> Driver::tables(const std::vector<Variant> &)
{
    lacksSchema(adSchemaTables);
}

// Moves the entries out of the list, so it can be read only once. A `most` of 0 counts as 1, since
// an empty batch would look like the end. Five entries read with a `most` of 2 come as 2, 2 and 1,
// then false.
bool ListedTables::next(std::vector<TableEntry> &batch, size_t most)
{
    batch.clear();
    const size_t end = std::min(m_list.size(), m_next + std::max<size_t>(most, 1));
    for (; m_next < end; ++m_next)
        batch.push_back(std::move(m_list[m_next]));
    return !batch.empty();
}

// The 4096 limits one batch, not the total. Moving the entries out of the batch is harmless
// because next() clears it before filling it again.
std::vector<TableEntry> readAllTables(TableLister &lister)
{
    std::vector<TableEntry> out, batch;
    while (lister.next(batch, 4096))
        std::move(batch.begin(), batch.end(), std::back_inserter(out));
    return out;
}

// Wraps the complete list, so tables() runs here and its errors appear at this call, not at the
// first next().
std::unique_ptr<TableLister> Driver::listTables(const std::vector<Variant> &restrictions)
{
    return std::make_unique<ListedTables>(tables(restrictions));
}

// Fetches rows only as they are asked for. The room in the batch is tested before the next row is
// fetched; the other way round, a row would be read and lost at each batch end. `most` must be at
// least 1, because an empty batch returns false, which readers take for the end.
bool ResultTableLister::next(std::vector<TableEntry> &batch, size_t most)
{
    batch.clear();
    while (m_rows && batch.size() < most) {
        if (!m_rows->next()) {
            // Releases the result as soon as it is used up; the null pointer also makes later
            // calls return false at once.
            m_rows.reset();
            break;
        }
        batch.push_back(m_entry(*m_rows));
    }
    return !batch.empty();
}

// Reads through listTables. A tables() built on this needs a listTables of its own, because the
// default one calls tables() and the two would call each other without end.
std::vector<TableEntry> Driver::allListedTables(const std::vector<Variant> &restrictions)
{
    return readAllTables(*listTables(restrictions));
}

std::vector<ViewEntry> Driver::views(const std::vector<Variant> &)
{
    lacksSchema(adSchemaViews);
}

std::vector<ColumnEntry> Driver::columns(const std::vector<Variant> &)
{
    lacksSchema(adSchemaColumns);
}

std::vector<IndexColumnEntry> Driver::indexes(const std::vector<Variant> &)
{
    lacksSchema(adSchemaIndexes);
}

std::vector<KeyColumnEntry> Driver::primaryKeys(const std::vector<Variant> &)
{
    lacksSchema(adSchemaPrimaryKeys);
}

std::vector<ForeignKeyColumnEntry> Driver::foreignKeys(const std::vector<Variant> &)
{
    lacksSchema(adSchemaForeignKeys);
}

std::vector<ProcedureEntry> Driver::procedures(const std::vector<Variant> &)
{
    lacksSchema(adSchemaProcedures);
}

std::vector<ProcedureParameterEntry> Driver::procedureParameters(const std::vector<Variant> &)
{
    lacksSchema(adSchemaProcedureParameters);
}

std::vector<TypeEntry> Driver::types()
{
    lacksSchema(adSchemaProviderTypes);
}

std::vector<LiteralEntry> Driver::literals()
{
    lacksSchema(adSchemaDBInfoLiterals);
}

// Goes by the declared type alone: an adVariant column is not included, even when it holds text.
bool isCollatedText(DataTypeEnum type)
{
    return type == adBSTR || type == adChar || type == adWChar || type == adVarChar || type == adVarWChar ||
           type == adLongVarChar || type == adLongVarWChar;
}

void Driver::noteStatementRun(const QString &sql)
{
    // A statement whose first word hides behind anything the plain scanner does not step over counts too.
    static const QStringList rowsOnly{QStringLiteral("SELECT"),  QStringLiteral("INSERT"),
                                      QStringLiteral("UPDATE"),  QStringLiteral("DELETE"),
                                      QStringLiteral("REPLACE"), QStringLiteral("WITH"),
                                      QStringLiteral("VALUES")};
    // A write run in strict mode (strictWrite) is the statement after its FOR.
    static const QRegularExpression strict(
        QStringLiteral("^SET STATEMENT sql_mode='[A-Za-z_,]*' FOR (?=\\S)"));
    // The lookahead leaves the first character of the inner statement out of the match, so cutting
    // at capturedEnd yields it whole: "SET STATEMENT sql_mode='ANSI' FOR UPDATE t ..." is judged
    // by UPDATE and not counted.
    const QRegularExpressionMatch m = strict.match(sql);
    if (!rowsOnly.contains(provider::leadingKeyword(m.hasMatch() ? sql.mid(m.capturedEnd()) : sql)))
        ++m_structureChanges;
}

// A plain = is never true for a null, so a row with a null in this column could not be found by
// it; the null-safe operator of the dialect matches null with null. The column text is inserted as
// it is, so it must arrive quoted.
QString Driver::exactlyEquals(const QString &column, const ColumnInfo &) const
{
    return column + u' ' + dialect().nullSafeEquals + QStringLiteral(" ?");
}

// Picks a general SQL type name, or an empty string where there is none here, as for long text,
// binary and GUID. Small unsigned types move up to a wider signed one: an unsigned 16-bit value
// can reach 65535, too much for SMALLINT, and becomes INTEGER. A size outside 1 to 65535 turns
// into 255, so both 0 and 70000 give VARCHAR(255).
QString Driver::typeName(DataTypeEnum type, int definedSize, int precision, int numericScale) const
{
    const QString size =
        QStringLiteral("(%1)").arg(definedSize > 0 && definedSize < 65536 ? definedSize : 255);
    switch (type) {
    case adSmallInt:
    case adTinyInt:
    case adUnsignedTinyInt:
        return QStringLiteral("SMALLINT");
    case adInteger:
    case adUnsignedSmallInt:
        return QStringLiteral("INTEGER");
    case adBigInt:
    case adUnsignedInt:
    case adUnsignedBigInt:
        return QStringLiteral("BIGINT");
    case adSingle:
        return QStringLiteral("REAL");
    case adDouble:
        return QStringLiteral("DOUBLE PRECISION");
    case adCurrency:
        // A currency value is a 64-bit integer scaled by 10000, at most 922337203685477.5807,
        // which is 19 digits with 4 after the point.
        return QStringLiteral("DECIMAL(19,4)");
    case adDecimal:
    case adNumeric:
        return QStringLiteral("DECIMAL(%1,%2)")
            .arg(precision > 0 ? precision : 18)
            .arg(numericScale > 0 ? numericScale : 0);
    case adBoolean:
        return QStringLiteral("BOOLEAN");
    case adDate:
    case adDBTimeStamp:
        return QStringLiteral("TIMESTAMP");
    case adDBDate:
        return QStringLiteral("DATE");
    case adDBTime:
        return QStringLiteral("TIME");
    case adChar:
    case adWChar:
        return QStringLiteral("CHAR") + size;
    case adBSTR:
    case adVarChar:
    case adVarWChar:
        return QStringLiteral("VARCHAR") + size;
    default:
        return {};
    }
}

QString defaultProvider()
{
    return QStringLiteral("SQLite");
}

// ---- Property ----

void Property::setValue(const Variant &value)
{
    // Checked before the setter is considered, so a read-only property never runs it.
    if (!(m_attributes & adPropWrite))
        raiseAdo(err::FeatureNotAvailable, {},
                 QStringLiteral("The property \"%1\" is read-only.").arg(m_name));
    // With a setter the value goes to the setter alone, and m_value keeps what it had.
    if (m_setter)
        m_setter(value);
    else
        m_value = value;
}

// Derived from the current value, so it can change when another value is set. Empty and null both
// give adEmpty; kinds without a case, strings among them, are reported as text.
DataTypeEnum Property::Type() const
{
    switch (Value().vt()) {
    case vbInteger:
        return adSmallInt;
    case vbLong:
        return adInteger;
    case vbSingle:
        return adSingle;
    case vbDouble:
        return adDouble;
    case vbCurrency:
        return adCurrency;
    case vbDate:
        return adDate;
    case vbBoolean:
        return adBoolean;
    case vbDecimal:
        return adDecimal;
    case vbByte:
        return adUnsignedTinyInt;
    case vbEmpty:
    case vbNull:
        return adEmpty;
    default:
        return adBSTR;
    }
}

Property *Properties::find(const QString &name)
{
    for (auto &p : m_items)
        if (p->Name().compare(name, Qt::CaseInsensitive) == 0)
            return p.get();
    return nullptr;
}

// A string is always taken as a name, so "0" looks for a property called 0 and not for the first
// one. Other values are converted to an index from 0, and a failed conversion is reported as a
// missing item too.
Property &Properties::Item(const Variant &indexOrName)
{
    if (indexOrName.vt() == vbString) {
        if (Property *p = find(indexOrName.stringValue()))
            return *p;
        raiseAdo(err::ItemNotFound);
    }
    int index = -1;
    try {
        index = CLng(indexOrName);
    } catch (const ComError &) {
        raiseAdo(err::ItemNotFound);
    }
    if (index < 0 || index >= Count())
        raiseAdo(err::ItemNotFound);
    return *m_items[size_t(index)];
}

// A name already present, in whatever case, is overwritten in place, so references to that
// property stay good and show the new content. New ones are held by pointer, so growth of the list
// does not move them.
Property &Properties::add(const QString &name, const Variant &value, int attributes)
{
    if (Property *p = find(name)) {
        *p = Property(name, value, attributes);
        return *p;
    }
    m_items.push_back(std::make_unique<Property>(name, value, attributes));
    return *m_items.back();
}

// ---- Errors ----

const Error &Errors::Item(int index) const
{
    // Items are held by value, so do not keep the returned reference across an add.
    if (index < 0 || index >= Count())
        raiseAdo(err::ItemNotFound);
    return m_items[size_t(index)];
}

void Errors::add(const ComError &error)
{
    Error e;
    e.Number = error.number();
    e.Description = error.description();
    e.Source = error.source();
    e.HelpFile = error.helpFile();
    e.HelpContext = error.helpContext();
    // The cast finds a ProviderError only if the exception was caught by reference; a copy made as
    // ComError would have lost the SQLSTATE and native code.
    if (const auto *p = dynamic_cast<const ProviderError *>(&error)) {
        e.SQLState = p->sqlState();
        e.NativeError = p->nativeError();
    }
    m_items.push_back(std::move(e));
}

} // namespace ado
