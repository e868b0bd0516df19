#pragma once
// The interface between the data layer's public objects and one database engine. Connection,
// Command and Recordset do the checks, the bookkeeping and the events; a driver only runs statements,
// reports what a result looks like and answers catalog questions, so a new engine is one small class.

#include "AdoEnums.h"
#include "Variant.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace ado {

// What an engine's SQL looks like, one fact per field.
struct DialectFacts
{
    QString quotePrefix;      // opening identifier quote: SQLite "\"", PostgreSQL "\"", MySQL "`"
    QString quoteSuffix;      // closing identifier quote, same per engine
    QString catalogSeparator; // between catalog and name: SQLite ".", PostgreSQL "." (own database only)
    QString schemaSeparator;  // between schema and name: SQLite none, PostgreSQL "."
    QString nullSafeEquals;   // equality true for two Nulls: SQLite "IS", PostgreSQL "IS NOT DISTINCT FROM"
    QString invalidChars;     // characters a table name may not hold unquoted
    QString invalidStartingChars;   // characters a table name may not start with unquoted
    QString defaultCatalog;         // catalog of unqualified names: SQLite "main"
    QString stringQuote = "'";      // text literal quote in every supported engine
    int maxIdentifierLength = 0;    // 0 when the engine sets no limit (SQLite), PostgreSQL 63
    bool hasCatalogs = false;       // SQLite: attached databases; PostgreSQL: the connected database
    bool hasSchemas = false;        // SQLite no, PostgreSQL yes
    bool hasProcedures = false;     // SQLite no
    bool namesCaseSensitive = true; // SQLite false, PostgreSQL true (quoted names)
};

// One column of a result as the engine describes it.
struct ColumnInfo
{
    QString name;
    DataTypeEnum type = adVarWChar;
    int definedSize = 0;
    int precision = 255;
    int numericScale = 255;
    bool nullable = true;
    bool autoIncrement = false;
    bool fixedLength = false;
    bool isLong = false;
    // Where the column comes from, empty for expressions.
    QString baseCatalog;
    QString baseSchema;
    QString baseTable;
    QString baseColumn;
    QString declaredType;
};

// A statement being stepped through. Values are read from the current row after next() gave true.
class DriverResult
{
public:
    virtual ~DriverResult() = default;
    virtual int columnCount() const = 0;
    // Column descriptions; types of columns without a declared type follow the first row once read.
    virtual const ColumnInfo &column(int index) const = 0;
    // Moves to the next row; false at the end. Raises ComError on an engine error.
    virtual bool next() = 0;
    // The value converted to the column's type.
    virtual Variant value(int index) const = 0;
    // The value exactly as stored, so that binding it again finds the same row; see Driver::fromStorage.
    virtual Variant rawValue(int index) const = 0;
    // Rows changed by a statement that changes data, after it ran to its end.
    virtual int64_t rowsAffected() const = 0;
};

// How rows of a base table are found again.
struct TableKey
{
    bool exists = false;
    bool isView = false;
    bool usesRowId = false; // the engine's own row identity (SQLite rowid)
    QString rowIdName;      // how to name it in SQL ("rowid", or the column that aliases it); also
                            // set when the key is keyColumns but the table has a row identity
    QStringList keyColumns; // primary key columns when the row identity is not used
    QStringList autoIncrementColumns;
    bool hasKey() const { return usesRowId || !keyColumns.isEmpty(); }
};

// A schema rowset's rows in the OLE DB column order of that schema.
using SchemaRows = std::vector<std::vector<Variant>>;

// One name-value pair of a connection's dynamic properties.
struct DriverProperty
{
    QString name;
    Variant value;
};

struct OpenArguments
{
    QString dataSource;
    QString userId;
    QString password;
    int mode = adModeUnknown;
    bool create = false;                              // make a new database (the catalog's Create)
    std::vector<std::pair<QString, QString>> options; // the connection string's other keywords
};

class Driver
{
public:
    virtual ~Driver() = default;

    virtual const DialectFacts &dialect() const = 0;
    // The provider name as the connection string writes it ("SQLite").
    virtual QString providerName() const = 0;

    virtual void open(const OpenArguments &args) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Prepares a statement with its parameters bound in order; the first row is read by next().
    virtual std::unique_ptr<DriverResult> prepare(const QString &sql, const std::vector<Variant> &params) = 0;
    // Parameter count of a statement, for Parameters.Refresh.
    virtual int parameterCount(const QString &sql) = 0;
    // Splits a script into its statements.
    virtual QStringList splitStatements(const QString &sql) = 0;

    virtual void beginTransaction(int isolationLevel) = 0;
    virtual void commitTransaction() = 0;
    virtual void rollbackTransaction() = 0;
    // A nested unit that can be undone alone; used to make a multi-statement run all or nothing.
    virtual void savepoint(const QString &name) = 0;
    virtual void releaseSavepoint(const QString &name) = 0;
    virtual void rollbackToSavepoint(const QString &name) = 0;
    virtual bool inTransaction() const = 0;

    // Stops a running statement from another call path (Cancel).
    virtual void interrupt() = 0;
    virtual void setTimeout(int seconds) = 0;

    // A stored value (DriverResult::rawValue) as the value of a column of the given type.
    virtual Variant fromStorage(const Variant &raw, const ColumnInfo &column) const = 0;
    // A condition true exactly when the column (named as SQL names it) holds the stored value bound to
    // its one "?", Null included. No collation may make two different texts equal ('abc' and 'ABC',
    // 'cafe' and 'café', 'abc' and 'abc '), or an optimistic check would miss another user's change.
    // The default is the dialect's equality that holds for two Nulls.
    virtual QString exactlyEquals(const QString &column, const ColumnInfo &info) const;

    // The row identity of the last row inserted, for a keyset over the engine's row identity.
    virtual Variant lastInsertRowId() = 0;

    virtual TableKey tableKey(const QString &catalog, const QString &schema, const QString &table) = 0;
    // Splits "a.b" or a quoted name into catalog/schema/table parts as the engine reads it.
    virtual void splitName(const QString &name, QString &catalog, QString &schema, QString &table) = 0;
    // The statement that runs a stored procedure with `arguments` values bound in order ("?"), the name
    // given in the parts splitName made of it. Empty when the engine runs no procedures.
    virtual QString procedureCall(const QString & /*catalog*/, const QString & /*schema*/,
                                  const QString & /*name*/, int /*arguments*/)
    {
        return {};
    }

    // The rows of a schema rowset. The driver may apply restrictions; the caller applies them again.
    // Raises the unsupported-schema error for a schema the engine has no catalog for.
    virtual SchemaRows schemaRows(SchemaEnum schema, const std::vector<Variant> &restrictions) = 0;

    virtual std::vector<DriverProperty> properties() = 0;
    virtual QString databaseName() const = 0; // the current catalog
    virtual void setDatabaseName(const QString &catalog) = 0;
    // The engine's type name for a column of an ADO type, as CREATE TABLE writes it; empty when the
    // engine has none. The default gives the standard SQL names.
    virtual QString typeName(DataTypeEnum type, int definedSize, int precision, int numericScale) const;
    // Copies the open database into a new compacted file.
    virtual void compactInto(const QString &destination) = 0;
};

// The driver for a provider name of a connection string, or nullptr when there is none.
std::unique_ptr<Driver> createDriver(const QString &provider);
// The provider used when a connection string names none.
QString defaultProvider();

// True for the types whose values are texts that a collation compares.
bool isCollatedText(DataTypeEnum type);

// Quotes a name by a dialect's rules, doubling quote characters inside it.
QString quoteIdentifier(const DialectFacts &d, const QString &name);
// catalog.schema.table with each given part quoted; a table outside the search path keeps its schema.
QString qualifiedName(const DialectFacts &d, const QString &catalog, const QString &schema,
                      const QString &table);

} // namespace ado
