#pragma once
// The interface between the data layer's public objects and one database engine. Connection,
// Command and Recordset do the checks, the bookkeeping and the events; a driver only runs statements,
// reports what a result looks like and answers catalog questions, so a new engine is one small class.

#include "AdoEnums.h"
#include "DialectFacts.h"
#include "RowStore.h"
#include "Variant.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ado {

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
    // A column that keeps a value of any kind (SQLite's column declared without a type or as ANY): a
    // text that is a plain number is written as that number, any other text as it stands.
    bool anyType = false;

    // A column typed as a Long that holds any 64-bit integer (SQLite's INTEGER, whose precision says
    // so): a value is edited and written as a whole number of that range, not as a Long.
    bool wholeNumberPastLong() const { return type == adInteger && precision > 10; }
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

    // Writes the first `count` values of the current row into `row`, as rawValue gives them. The default
    // makes a Variant of each; an engine that can stores its numbers and texts without one.
    virtual void storeRow(RowStore::Writer &row, int count) const;
    // The value of an integer column of the current row without a Variant; false when it holds none.
    virtual bool integerValue(int index, int64_t &out) const;
    // Runs the statement again from its start with other values for its parameters; the next row is read
    // by next(). False when the engine cannot, and the caller prepares the statement anew.
    virtual bool rebind(const std::vector<Variant> &params);
    // Whether next() answers without waiting for the engine: false while a first step that
    // Driver::startSlowStart began on another thread is still running.
    virtual bool ready() const { return true; }
    // Stops this statement alone, from any thread: a step under way ends at once, one not begun yet as it
    // begins. False where the engine cannot aim a stop at one statement: the caller stops the
    // connection's work (Driver::interrupt).
    virtual bool stop() { return false; }
};

// How rows of a base table are found again.
// One argument of a stored procedure's call, in the procedure's order: an input (or input-output) one
// takes a bound value, an output one is a place the procedure writes to.
struct ProcedureArgument
{
    bool output = false;
    QString name;
};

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

// One field of a record as a statement about that record names it.
struct RecordField
{
    QString column;  // the base table's column, unquoted
    ColumnInfo info; // the field's description; type adEmpty for a key column the source does not read
    Variant value;   // the value written, or the value read that the row must still hold
};

// A change of one record of a base table, which the driver writes as one statement
// (Driver::recordStatement).
struct RecordChange
{
    enum Kind { Insert, Update, Delete };
    Kind kind = Update;
    QString table;                   // the base table as a statement names it (quoted, qualified)
    std::vector<RecordField> key;    // Update, Delete: the key's columns with the values read
    std::vector<RecordField> values; // Insert, Update: the fields written, with their new values
    // Update: the changed fields; Delete: every field read. Each must still hold the value read, or
    // another user changed the row since and the statement finds none.
    std::vector<RecordField> unchanged;
    QStringList newKey; // Insert: the key's columns, which an engine that can gives back
};

// The statement of a record's change, with a value bound to each of its "?" markers in order.
struct RecordStatement
{
    QString sql;
    std::vector<Variant> params;
    // Update, Delete: counts the rows the statement's condition finds, with its values.
    QString countSql;
    std::vector<Variant> countParams;
    // Insert: the statement gives one row, the new row's values of RecordChange::newKey in order.
    bool givesKey = false;
};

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
    int timeout = 0;                                  // seconds a server may take to answer, 0 no bound
    std::vector<std::pair<QString, QString>> options; // the connection string's other keywords
    // Set once the person stopped the wait for the server: a driver that can abandon its connect
    // midway does so and throws err::OperationCancelled; one that cannot is left to end on its own.
    std::shared_ptr<const std::atomic<bool>> stop;
};

// ---- Catalog answers ----
// Each schema rowset is built by the data layer from one of these lists; a name a driver cannot give is
// a Null Variant (ODBC catalog functions leave many of them Null), an unknown number 0 unless noted.

struct CatalogEntry
{
    Variant name;
    Variant description;
};

struct SchemaEntry
{
    Variant catalog;
    Variant name;
    Variant owner;
    Variant characterSet;
};

struct TableEntry
{
    Variant catalog;
    Variant schema;
    Variant name;
    QString type; // "TABLE", "VIEW", "SYSTEM TABLE", "SYSTEM VIEW", "SEQUENCE" or the engine's own word
    Variant description;
};

// A table list read a batch at a time, so that a schema of tens of thousands of tables shows its first
// rows before the engine has listed the last (the connections tree adds them over event-loop turns).
class TableLister
{
public:
    virtual ~TableLister() = default;
    // Replaces `batch` with the next rows, at most `most` of them, in the order tables() gives them;
    // false, with `batch` empty, once all were given. Raises what tables() would raise.
    virtual bool next(std::vector<TableEntry> &batch, size_t most) = 0;
};

struct ViewEntry
{
    Variant catalog;
    Variant schema;
    Variant name;
    Variant definition;
    Variant checkOption; // Boolean or Null
    Variant isUpdatable; // Boolean or Null
    Variant description;
};

struct ColumnEntry
{
    Variant catalog;
    Variant schema;
    Variant table;
    Variant name;
    int ordinal = 0;           // from 1; 0 when the engine does not tell
    ColumnInfo type;           // type, size, precision, scale, nullable, long, fixed, numbered
    Variant defaultValue;      // Null when the column has none
    std::optional<int> octets; // the most bytes a value takes, when the engine tells it
    Variant description;
};

struct IndexColumnEntry
{
    Variant catalog;
    Variant schema;
    Variant table;
    Variant name;
    bool primaryKey = false;
    bool unique = false;
    bool clustered = false;
    int type = 1; // DBPROPVAL_IT_BTREE 1, HASH 2, OTHER 4
    int ordinal = 1;
    Variant column;
    bool descending = false;
    Variant filter;             // the condition of a partial index
    bool catalogOfIndex = true; // INDEX_CATALOG and INDEX_SCHEMA repeat the table's
};

struct KeyColumnEntry
{
    Variant catalog;
    Variant schema;
    Variant table;
    Variant column;
    int ordinal = 1;
    Variant name;
};

struct ForeignKeyColumnEntry
{
    Variant pkCatalog, pkSchema, pkTable, pkColumn;
    Variant fkCatalog, fkSchema, fkTable, fkColumn;
    int ordinal = 1;
    QString updateRule = QStringLiteral("NO ACTION"); // CASCADE, SET NULL, SET DEFAULT, RESTRICT
    QString deleteRule = QStringLiteral("NO ACTION");
    Variant pkName;
    Variant fkName;
    int deferrability = 3; // DBPROPVAL_DF_INITIALLY_DEFERRED 1, _IMMEDIATE 2, NOT_DEFERRABLE 3
};

struct ProcedureEntry
{
    Variant catalog;
    Variant schema;
    Variant name;
    int type = 1; // DB_PT_UNKNOWN 1, PROCEDURE 2, FUNCTION 3
    Variant definition;
    Variant description;
};

struct ProcedureParameterEntry
{
    Variant catalog;
    Variant schema;
    Variant procedure;
    Variant name;
    Variant ordinal;   // Null when the engine does not tell
    int direction = 1; // DBPARAMTYPE_INPUT 1, INPUTOUTPUT 2, OUTPUT 3, RETURNVALUE 4
    bool hasDefault = false;
    Variant defaultValue;
    bool nullable = true;
    DataTypeEnum type = adVariant;
    Variant typeName;
    Variant description;
};

struct TypeEntry
{
    QString name;
    DataTypeEnum type = adVarWChar;
    Variant columnSize;
    Variant literalPrefix;
    Variant literalSuffix;
    Variant createParams; // "max length", "precision,scale"...
    bool nullable = true;
    bool caseSensitive = false;
    Variant searchable = int32_t(4); // DB_SEARCHABLE
    bool unsignedAttribute = false;
    bool fixedPrecisionScale = false;
    bool autoUnique = false;
    Variant localTypeName;
    Variant minimumScale;
    Variant maximumScale;
    bool isLong = false;
    bool bestMatch = true;
    bool fixedLength = false;
};

struct LiteralEntry
{
    QString name; // "QUOTE", "CATALOG_SEPARATOR", "TABLE_NAME"...
    int literal = 0;
    Variant value;
    Variant invalidChars;
    Variant invalidStartingChars;
    bool supported = true;
    int maxLength = 0;
};

// What a connection tells about itself in its dynamic properties, beside what DialectFacts says.
struct ProviderFacts
{
    QString friendlyName;
    QString providerVersion;
    QString dbmsName;
    QString dbmsVersion;
    QString dataSourceName;
    QString userName;
    QString driverName; // ODBC: the driver's file name, by which the program tells dialects apart
    QString driverVersion;
    QString catalogTerm;
    QString schemaTerm;
    QString procedureTerm;
    QString tableTerm;
    bool readOnly = false;
    std::vector<DriverProperty> more; // the engine's own, under the names OLE DB gives them
};

// What an engine can do. A caller asks before it relies on it; the hook of a feature an engine lacks
// raises 3251 (FeatureNotAvailable) instead of doing nothing.
enum DriverFeature : unsigned {
    FeatureTransactions = 1,      // beginTransaction, commitTransaction, rollbackTransaction
    FeatureSavepoints = 2,        // savepoint, releaseSavepoint, rollbackToSavepoint
    FeatureProcedures = 4,        // procedureCall
    FeatureCompact = 8,           // compactInto
    FeatureAnotherConnection = 16 // openAnother
};

// The hooks of a new engine. The public objects do the checks, the bookkeeping, the events, the
// restrictions of schema rowsets and the OLE DB columns; a driver runs statements and answers what it
// is asked. The pure hooks every engine must give; the others have defaults for what an engine lacks.
// A batch of rows for one table, sent together. A row goes in only where the bulk path stores exactly
// what an INSERT with the same values bound would (same conversions, same refusals); any other row is
// left to the caller to insert on its own.
class BulkAppender
{
public:
    virtual ~BulkAppender() = default;
    // Adds a row (one value per column); false, adding nothing, when the row must be inserted instead.
    virtual bool add(const Variant *values) = 0;
    virtual int pending() const = 0;
    // Sends the pending rows and waits for the engine's answer (the event loop turning meanwhile where the
    // engine may take long); raises the engine's refusal, which stores none of them. Nothing is pending
    // afterwards either way.
    virtual void flush() = 0;
    virtual void discard() = 0;
    // The row (from 1) the last refused flush was refused at, where the engine says; else 0.
    virtual int refusedRow() const { return 0; }
    // Whether rows added may go to the engine before the flush, while more are read (PostgreSQL's COPY
    // streams them): where streams() says the engine can, the caller allows it only where its own reading
    // does not use the connection until the flush. Any other use of the connection meanwhile (another
    // window's) waits for the rows sent so far to be stored and then runs.
    virtual bool streams() const { return false; }
    virtual void setStreaming(bool) {}
    // Where overlaps() says so, send() hands the pending rows to the engine aside and returns at once,
    // and settle() waits for them (the event loop turning) and raises the refusal as flush() does, so
    // that the caller reads the next rows meanwhile; nothing else may use the connection in between but
    // what waits for it. Otherwise send() is flush() and settle() nothing.
    virtual bool overlaps() const { return false; }
    virtual void send() { flush(); }
    virtual void settle() {}
    // The pending rows hold as much as one flush should send: the caller flushes before adding more.
    virtual bool full() const { return false; }
};

class Driver
{
public:
    virtual ~Driver() = default;

    // -- Every engine --

    // Its SQL, one fact per field; asked often, so a reference to facts kept in the driver.
    virtual const DialectFacts &dialect() const = 0;
    // The provider name as the connection string writes it ("SQLite").
    virtual QString providerName() const = 0;
    // The features it has (DriverFeature bits).
    virtual unsigned features() const = 0;
    bool supports(DriverFeature feature) const { return (features() & feature) == feature; }

    // Connects with the connection string's values; raises ProviderError with the engine's message. A
    // password goes to the engine only, never into a message.
    virtual void open(const OpenArguments &args) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Prepares one statement with its "?" parameters bound in order; nothing runs before the first
    // next(), but the columns are described at once. Raises on a syntax error.
    virtual std::unique_ptr<DriverResult> prepare(const QString &sql, const std::vector<Variant> &params) = 0;
    // A statement run many times with other values (DriverResult::rebind), each run giving a bounded
    // number of rows: the windows a keyset cursor reads. An engine that can, prepares it once for all.
    virtual std::unique_ptr<DriverResult> prepareReusable(const QString &sql,
                                                          const std::vector<Variant> &params)
    {
        return prepare(sql, params);
    }
    // A statement whose first row may come only after the engine has done most of its work (keys in an
    // order of the user's, which the engine sorts first): where the engine can, its rows are awaited
    // with the thread's event loop running, so the window does not freeze meanwhile. Whatever runs
    // meanwhile and reaches the connection waits for it. By default a plain prepare.
    virtual std::unique_ptr<DriverResult> prepareSlowStart(const QString &sql,
                                                           const std::vector<Variant> &params)
    {
        return prepare(sql, params);
    }
    // Whether startSlowStart begins a statement's first step aside and returns at once.
    virtual bool startsAside() const { return false; }
    // The statement of prepareSlowStart with its first step begun on another thread, returned at once:
    // DriverResult::ready() tells when the first row is there, and next() waits for it when asked sooner.
    // Whatever else reaches the connection meanwhile waits for that step. By default prepareSlowStart.
    virtual std::unique_ptr<DriverResult> startSlowStart(const QString &sql,
                                                         const std::vector<Variant> &params)
    {
        return prepareSlowStart(sql, params);
    }
    // A statement of a few rows read whole at once (the keys of a first screen, limited to it), awaited
    // as prepareSlowStart's. By default prepareSlowStart.
    virtual std::unique_ptr<DriverResult> prepareFewRows(const QString &sql,
                                                         const std::vector<Variant> &params)
    {
        return prepareSlowStart(sql, params);
    }
    // Runs one statement whose rows, if it gives any, nobody reads, and gives the records it changed. An
    // engine may skip what a prepare does for reading (describing the statement first). By default a
    // prepare stepped to its end.
    virtual int64_t runStatement(const QString &sql, const std::vector<Variant> &params)
    {
        auto r = prepare(sql, params);
        while (r->next()) {
        }
        return r->rowsAffected();
    }
    // The number of "?" markers outside literals, names and comments, for Parameters.Refresh.
    virtual int parameterCount(const QString &sql) = 0;
    // A script's statements, split where the engine would split them.
    virtual QStringList splitStatements(const QString &sql) = 0;

    // A stored value (DriverResult::rawValue) as the value of a column of the given type.
    virtual Variant fromStorage(const Variant &raw, const ColumnInfo &column) const = 0;
    // The same for a value kept in compact form; the default makes the stored Variant for fromStorage.
    virtual Variant fromSlot(const Slot &slot, const ColumnInfo &column) const
    {
        return fromStorage(slot.toVariant(), column);
    }
    // A condition true exactly when the column (named as SQL names it) holds the stored value bound to
    // its one "?", Null included. No collation may make two different texts equal ('abc' and 'ABC',
    // 'cafe' and 'café', 'abc' and 'abc '), or an optimistic check would miss another user's change.
    // The default is the dialect's equality that holds for two Nulls.
    virtual QString exactlyEquals(const QString &column, const ColumnInfo &info) const;
    // The marker of a key value the engine must compare exactly with the column's values in a key list
    // or condition; "?" where the engine does (MariaDB compares a number given as text as a double).
    virtual QString exactKeyMarker(const ColumnInfo &) const { return QStringLiteral("?"); }
    // The statement that writes one record's change: an INSERT of the fields given (every default when
    // none is), an UPDATE of the changed fields, a DELETE; the last two find the row by its key and by
    // what was read of it (exactlyEquals, Null compared as Null). Names are quoted by the dialect, values
    // bound. The default writes the standard form; an engine that writes otherwise gives its own.
    virtual RecordStatement recordStatement(const RecordChange &change) const;
    // A statement of the program's own that writes values (a record's insert or update, a copy's
    // insert) as the engine is to run it: where the session would store a value changed with no more than
    // a warning (MariaDB's sql_mode without strict mode cuts a text short, clamps a number), it is run so
    // that the engine refuses the value instead, saying which and why. The default runs it as it stands.
    virtual QString strictWrite(const QString &sql) const { return sql; }
    // The condition on a row's key, each value added to `params`: a Null as "IS NULL", any other compared
    // exactly (exactKeyMarker, exactKeyValue).
    QString keyCondition(const std::vector<RecordField> &key, std::vector<Variant> &params) const;
    // A stored key value as the engine compares it exactly: a number kept as text (ODBC) goes as the
    // number, so that the engine does not compare it as a double.
    Variant exactKeyValue(const Variant &stored, const ColumnInfo &info) const;

    // How rows of a base table are found again: its key or the engine's row identity. A table the
    // engine cannot find rows of again answers without a key, and its recordsets are read-only.
    virtual TableKey tableKey(const QString &catalog, const QString &schema, const QString &table) = 0;
    // Splits "a.b" or a quoted name into catalog/schema/table parts as the engine reads it.
    virtual void splitName(const QString &name, QString &catalog, QString &schema, QString &table) = 0;

    // The current catalog and changing it (Initial Catalog, DefaultDatabase).
    virtual QString databaseName() const = 0;
    virtual void setDatabaseName(const QString &catalog) = 0;

    // What the connection's properties say beyond DialectFacts.
    virtual ProviderFacts providerFacts() = 0;

    // -- Defaults for what an engine lacks --

    // FeatureTransactions: the default raises 3251. inTransaction is false without them.
    virtual void beginTransaction(int isolationLevel);
    virtual void commitTransaction();
    virtual void rollbackTransaction();
    virtual bool inTransaction() const { return false; }
    // FeatureSavepoints: a nested unit that can be undone alone, which also makes a script all or
    // nothing. Outside a transaction the engine opens one for it. Released or rolled back to, a savepoint
    // is ended: it is not released after a rollback to it. The default raises 3251.
    virtual void savepoint(const QString &name);
    virtual void releaseSavepoint(const QString &name);
    virtual void rollbackToSavepoint(const QString &name);

    // Stops a running statement from another call path or thread (Cancel): nothing by default.
    virtual void interrupt() {}
    // Work on another thread (StatementRun). `worksAside`: the engine's session may be used from a
    // thread of the pool while its own thread waits. `holdAside(true)`, called on that thread, takes the
    // session for it (once no other thread holds it): until `holdAside(false)` on the same thread, every
    // use of the driver from any other thread waits at the driver's entry points, except `interrupt`,
    // which stops the work. By default an engine does not work aside, and its statements run on the
    // caller's thread.
    virtual bool worksAside() const { return false; }
    virtual void holdAside(bool /*take*/) {}
    // A step of this session runs on another thread while its own thread turns the event loop (a long
    // query's first step): any other use of the session from that loop would wait for the step, and
    // the window with it. None by default.
    virtual bool stepRunsAside() const { return false; }
    // While on, each step of a statement runs on a thread of the pool while the caller's event loop turns,
    // for statements that take long and cannot be cut into parts (a table built anew): the embedded
    // engine. Nothing by default, nor through a wrapper, whose statements run on the caller's thread.
    virtual void setStepsAside(bool /*on*/) {}
    // Seconds a statement may run (CommandTimeout): ignored by default.
    virtual void setTimeout(int /*seconds*/) {}
    // Outside a transaction: stops the engine's foreign keys from acting until the step returned is run
    // (a table built anew is dropped and made again, which must not reach the rows of the tables that
    // refer to it). An empty step where the keys do not act or cannot be stopped: nothing by default.
    virtual std::function<void()> suspendForeignKeys() { return {}; }
    // The row identity of the last row inserted, for a keyset over the engine's row identity; Null by
    // default.
    virtual Variant lastInsertRowId() { return Variant::null(); }

    // FeatureProcedures: the statement that runs a stored procedure with its `arguments` in order, each
    // input one a value bound in its place ("?"), each output one the place the engine wants for what the
    // procedure hands back; the name given in the parts splitName made of it. The default raises 3251.
    virtual QString procedureCall(const QString &catalog, const QString &schema, const QString &name,
                                  const std::vector<ProcedureArgument> &arguments);
    // The statement that reads, as one row named after them, the output arguments a call made by
    // procedureCall left behind; empty where the call itself returns them (the default).
    virtual QString procedureOutputs(const std::vector<ProcedureArgument> &) { return {}; }
    // FeatureCompact: copies the open database into a new compacted file. The default raises 3251.
    virtual void compactInto(const QString &destination);
    // FeatureAnotherConnection: a second connection to the same database, for a long read on another
    // thread while this one stays free. The default gives none.
    virtual std::unique_ptr<Driver> openAnother() const { return nullptr; }
    // FeatureAnotherConnection: a second connection to the same database that may change it, for a change
    // of structure run on another thread while this one stays free (Connection::openAnother); none where
    // the other connection would not see what this one names (a database in memory, one attached to
    // this connection alone). The default gives none.
    virtual std::unique_ptr<Driver> openAnotherForChanges() const { return nullptr; }

    // Rows appended to a table through the engine's bulk path (PostgreSQL's COPY) rather than one
    // INSERT each. `table` and `columns` are written as a statement names them (quoted). None by default,
    // nor when the table cannot be described: the caller then inserts, which reports why.
    virtual std::unique_ptr<BulkAppender> bulkAppender(const QString &table, const QStringList &columns);
    // Where the engine would keep something other than a value given for a column (SQLite's numeric
    // columns round a number of more than 15 significant digits), or refuses a value that stands exactly
    // for one it takes (PostgreSQL's boolean columns take no number): one check per column of `columns`
    // of `table` (named as a statement names them), each giving why a value cannot be stored as it is,
    // or an empty text, having first turned a value that stands exactly for one the column takes into
    // that one (the whole numbers 0 and 1 into false and true). None by default: the engine stores what
    // it takes or refuses it itself.
    using ValueCheck = std::function<QString(Variant &)>;
    virtual std::vector<ValueCheck> valueChecks(const QString &table, const QStringList &columns);
    // Why the session's dates and times may stand for other instants than a copy of them elsewhere takes
    // them for (a server's session zone whose summer time this computer has no rules of); empty where
    // they are the instants they are read as. The default: none.
    virtual QString datesCaveat() const { return {}; }
    // The engine's messages that are no errors (PostgreSQL's notices and warnings: a name cut to the
    // length the engine keeps, a table that was not there to drop) given since they were last taken,
    // oldest first, each "SEVERITY: text". None by default.
    virtual QStringList takeNotices() { return {}; }

    // The engine's type name for a column of an ADO type, as CREATE TABLE writes it; empty when the
    // engine has none. The default gives the standard SQL names.
    virtual QString typeName(DataTypeEnum type, int definedSize, int precision, int numericScale) const;

    // Catalog answers, each for one schema rowset. `restrictions` are the rowset's restriction values
    // (in its order, Empty for none): a driver may use them to ask less of the engine, and the data
    // layer applies them again, so answering with more rows is never wrong. Every default raises the
    // provider error for a schema the engine has no catalog of, which OpenSchema reports as 3251.
    virtual std::vector<CatalogEntry> catalogs(const std::vector<Variant> &restrictions);
    virtual std::vector<SchemaEntry> schemata(const std::vector<Variant> &restrictions);
    virtual std::vector<TableEntry> tables(const std::vector<Variant> &restrictions);
    // The same rows as tables(), in its order, read as they are asked for. The default hands out what
    // tables() gave; an engine that can read its catalog a part at a time gives its own. A driver that
    // changes tables() changes this too.
    virtual std::unique_ptr<TableLister> listTables(const std::vector<Variant> &restrictions);
    virtual std::vector<ViewEntry> views(const std::vector<Variant> &restrictions);
    virtual std::vector<ColumnEntry> columns(const std::vector<Variant> &restrictions);
    // Index columns in OLE DB's order: unique indexes first, then by table, index and position.
    virtual std::vector<IndexColumnEntry> indexes(const std::vector<Variant> &restrictions);
    virtual std::vector<KeyColumnEntry> primaryKeys(const std::vector<Variant> &restrictions);
    virtual std::vector<ForeignKeyColumnEntry> foreignKeys(const std::vector<Variant> &restrictions);
    virtual std::vector<ProcedureEntry> procedures(const std::vector<Variant> &restrictions);
    virtual std::vector<ProcedureParameterEntry>
    procedureParameters(const std::vector<Variant> &restrictions);
    // Every type, the usual one of each ADO type first (its best match unless it says otherwise).
    virtual std::vector<TypeEntry> types();
    virtual std::vector<LiteralEntry> literals();

    // How many statements run on this connection through the data layer (Connection::Execute, run,
    // runScript, StatementRun, a recordset's statement without rows) may have changed a table's
    // structure: any but a read or a change of rows (a DDL statement, a procedure call, a statement of
    // another kind). What a recordset learnt of its base table stays true for this connection while the
    // count stays (Recordset::reuseTableFactsOf).
    uint64_t structureChanges() const { return m_structureChanges.load(); }
    // Counts `sql`, about to run, where it may change a table's structure.
    void noteStatementRun(const QString &sql);

protected:
    // Raises 3251 for a feature the engine lacks.
    [[noreturn]] void lacks(const QString &what) const;
    // Raises the provider's "no such schema rowset" error.
    [[noreturn]] void lacksSchema(SchemaEnum schema) const;
    // Every row of listTables at once: tables() of a driver that gives its own listTables.
    std::vector<TableEntry> allListedTables(const std::vector<Variant> &restrictions);

private:
    std::atomic<uint64_t> m_structureChanges{0};
};

// Hands out a list read at once.
class ListedTables : public TableLister
{
public:
    explicit ListedTables(std::vector<TableEntry> list)
        : m_list(std::move(list))
    {
    }
    bool next(std::vector<TableEntry> &batch, size_t most) override;

private:
    std::vector<TableEntry> m_list;
    size_t m_next = 0;
};

// Every row a lister has left, at once.
std::vector<TableEntry> readAllTables(TableLister &lister);

// A table list read from a statement or catalog call that is stepped as the rows are asked for.
class ResultTableLister : public TableLister
{
public:
    using Entry = std::function<TableEntry(const DriverResult &)>;
    ResultTableLister(std::unique_ptr<DriverResult> rows, Entry entry)
        : m_rows(std::move(rows))
        , m_entry(std::move(entry))
    {
    }
    bool next(std::vector<TableEntry> &batch, size_t most) override;

private:
    std::unique_ptr<DriverResult> m_rows;
    Entry m_entry;
};

// A driver that hands every hook to another: a provider that picks its engine when it opens derives
// from it and gives only the hooks it changes.
class DriverWrapper : public Driver
{
public:
    explicit DriverWrapper(std::unique_ptr<Driver> inner)
        : m_inner(std::move(inner))
    {
    }

    const DialectFacts &dialect() const override { return m_inner->dialect(); }
    QString providerName() const override { return m_inner->providerName(); }
    unsigned features() const override { return m_inner->features(); }
    void open(const OpenArguments &args) override { m_inner->open(args); }
    void close() override { m_inner->close(); }
    bool isOpen() const override { return m_inner->isOpen(); }
    std::unique_ptr<DriverResult> prepare(const QString &sql, const std::vector<Variant> &params) override
    {
        return m_inner->prepare(sql, params);
    }
    std::unique_ptr<DriverResult> prepareReusable(const QString &sql,
                                                  const std::vector<Variant> &params) override
    {
        return m_inner->prepareReusable(sql, params);
    }
    std::unique_ptr<DriverResult> prepareSlowStart(const QString &sql,
                                                   const std::vector<Variant> &params) override
    {
        return m_inner->prepareSlowStart(sql, params);
    }
    bool startsAside() const override { return m_inner->startsAside(); }
    std::unique_ptr<DriverResult> startSlowStart(const QString &sql,
                                                 const std::vector<Variant> &params) override
    {
        return m_inner->startSlowStart(sql, params);
    }
    std::unique_ptr<DriverResult> prepareFewRows(const QString &sql,
                                                 const std::vector<Variant> &params) override
    {
        return m_inner->prepareFewRows(sql, params);
    }
    int64_t runStatement(const QString &sql, const std::vector<Variant> &params) override
    {
        return m_inner->runStatement(sql, params);
    }
    int parameterCount(const QString &sql) override { return m_inner->parameterCount(sql); }
    QStringList splitStatements(const QString &sql) override { return m_inner->splitStatements(sql); }
    Variant fromStorage(const Variant &raw, const ColumnInfo &column) const override
    {
        return m_inner->fromStorage(raw, column);
    }
    Variant fromSlot(const Slot &slot, const ColumnInfo &column) const override
    {
        return m_inner->fromSlot(slot, column);
    }
    QString exactlyEquals(const QString &column, const ColumnInfo &info) const override
    {
        return m_inner->exactlyEquals(column, info);
    }
    QString exactKeyMarker(const ColumnInfo &info) const override { return m_inner->exactKeyMarker(info); }
    RecordStatement recordStatement(const RecordChange &change) const override
    {
        return m_inner->recordStatement(change);
    }
    QString strictWrite(const QString &sql) const override { return m_inner->strictWrite(sql); }
    QStringList takeNotices() override { return m_inner->takeNotices(); }
    TableKey tableKey(const QString &catalog, const QString &schema, const QString &table) override
    {
        return m_inner->tableKey(catalog, schema, table);
    }
    void splitName(const QString &name, QString &catalog, QString &schema, QString &table) override
    {
        m_inner->splitName(name, catalog, schema, table);
    }
    QString databaseName() const override { return m_inner->databaseName(); }
    void setDatabaseName(const QString &catalog) override { m_inner->setDatabaseName(catalog); }
    ProviderFacts providerFacts() override { return m_inner->providerFacts(); }
    void beginTransaction(int level) override { m_inner->beginTransaction(level); }
    void commitTransaction() override { m_inner->commitTransaction(); }
    void rollbackTransaction() override { m_inner->rollbackTransaction(); }
    bool inTransaction() const override { return m_inner->inTransaction(); }
    void savepoint(const QString &name) override { m_inner->savepoint(name); }
    void releaseSavepoint(const QString &name) override { m_inner->releaseSavepoint(name); }
    void rollbackToSavepoint(const QString &name) override { m_inner->rollbackToSavepoint(name); }
    void interrupt() override { m_inner->interrupt(); }
    bool worksAside() const override { return m_inner->worksAside(); }
    void holdAside(bool take) override { m_inner->holdAside(take); }
    bool stepRunsAside() const override { return m_inner->stepRunsAside(); }
    void setTimeout(int seconds) override { m_inner->setTimeout(seconds); }
    std::function<void()> suspendForeignKeys() override { return m_inner->suspendForeignKeys(); }
    Variant lastInsertRowId() override { return m_inner->lastInsertRowId(); }
    QString procedureCall(const QString &catalog, const QString &schema, const QString &name,
                          const std::vector<ProcedureArgument> &arguments) override
    {
        return m_inner->procedureCall(catalog, schema, name, arguments);
    }
    QString procedureOutputs(const std::vector<ProcedureArgument> &arguments) override
    {
        return m_inner->procedureOutputs(arguments);
    }
    void compactInto(const QString &destination) override { m_inner->compactInto(destination); }
    std::unique_ptr<Driver> openAnother() const override { return m_inner->openAnother(); }
    std::unique_ptr<Driver> openAnotherForChanges() const override
    {
        return m_inner->openAnotherForChanges();
    }
    std::unique_ptr<BulkAppender> bulkAppender(const QString &table, const QStringList &columns) override
    {
        return m_inner->bulkAppender(table, columns);
    }
    std::vector<ValueCheck> valueChecks(const QString &table, const QStringList &columns) override
    {
        return m_inner->valueChecks(table, columns);
    }
    QString datesCaveat() const override { return m_inner->datesCaveat(); }
    QString typeName(DataTypeEnum type, int definedSize, int precision, int numericScale) const override
    {
        return m_inner->typeName(type, definedSize, precision, numericScale);
    }
    std::vector<CatalogEntry> catalogs(const std::vector<Variant> &r) override
    {
        return m_inner->catalogs(r);
    }
    std::vector<SchemaEntry> schemata(const std::vector<Variant> &r) override { return m_inner->schemata(r); }
    std::vector<TableEntry> tables(const std::vector<Variant> &r) override { return m_inner->tables(r); }
    std::unique_ptr<TableLister> listTables(const std::vector<Variant> &r) override
    {
        return m_inner->listTables(r);
    }
    std::vector<ViewEntry> views(const std::vector<Variant> &r) override { return m_inner->views(r); }
    std::vector<ColumnEntry> columns(const std::vector<Variant> &r) override { return m_inner->columns(r); }
    std::vector<IndexColumnEntry> indexes(const std::vector<Variant> &r) override
    {
        return m_inner->indexes(r);
    }
    std::vector<KeyColumnEntry> primaryKeys(const std::vector<Variant> &r) override
    {
        return m_inner->primaryKeys(r);
    }
    std::vector<ForeignKeyColumnEntry> foreignKeys(const std::vector<Variant> &r) override
    {
        return m_inner->foreignKeys(r);
    }
    std::vector<ProcedureEntry> procedures(const std::vector<Variant> &r) override
    {
        return m_inner->procedures(r);
    }
    std::vector<ProcedureParameterEntry> procedureParameters(const std::vector<Variant> &r) override
    {
        return m_inner->procedureParameters(r);
    }
    std::vector<TypeEntry> types() override { return m_inner->types(); }
    std::vector<LiteralEntry> literals() override { return m_inner->literals(); }

protected:
    Driver &inner() const { return *m_inner; }
    void setInner(std::unique_ptr<Driver> inner) { m_inner = std::move(inner); }

private:
    std::unique_ptr<Driver> m_inner;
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
