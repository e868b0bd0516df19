#pragma once
// The SQLite engine behind "Provider=SQLite": database files read and written in process.

#include "AsideHold.h"
#include "Driver.h"

#include <atomic>
#include <functional>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace ado {

// The type of a column no declaration types, from the SQLite storage class of its value: a whole
// number, a double, bytes; false, the column unchanged, for a text or Null.
bool typeOfSqliteStorage(ColumnInfo &column, int storageClass);

class SqliteDriver : public Driver
{
public:
    SqliteDriver();
    ~SqliteDriver() override;

    const DialectFacts &dialect() const override;
    QString providerName() const override { return QStringLiteral("SQLite"); }

    void open(const OpenArguments &args) override;
    void close() override;
    bool isOpen() const override { return m_db != nullptr; }

    std::unique_ptr<DriverResult> prepare(const QString &sql, const std::vector<Variant> &params) override;
    // Its first step, where a sort is done, runs aside; the steps after it are short.
    std::unique_ptr<DriverResult> prepareSlowStart(const QString &sql,
                                                   const std::vector<Variant> &params) override;
    // The same with the first step begun aside at once, where this thread has an event loop.
    bool startsAside() const override { return true; }
    std::unique_ptr<DriverResult> startSlowStart(const QString &sql,
                                                 const std::vector<Variant> &params) override;
    int parameterCount(const QString &sql) override;
    QStringList splitStatements(const QString &sql) override;
    Variant fromStorage(const Variant &raw, const ColumnInfo &column) const override;
    // A date written keeps the form of the column's dates: SQLite keeps the text it is given.
    RecordStatement recordStatement(const RecordChange &change) const override;
    Variant fromSlot(const Slot &slot, const ColumnInfo &column) const override;
    QString exactlyEquals(const QString &column, const ColumnInfo &info) const override;

    void beginTransaction(int isolationLevel) override;
    void commitTransaction() override;
    void rollbackTransaction() override;
    void savepoint(const QString &name) override;
    void releaseSavepoint(const QString &name) override;
    void rollbackToSavepoint(const QString &name) override;
    bool inTransaction() const override;

    void interrupt() override;
    bool worksAside() const override { return true; }
    void holdAside(bool take) override;
    void setTimeout(int seconds) override;
    Variant lastInsertRowId() override;

    TableKey tableKey(const QString &catalog, const QString &schema, const QString &table) override;
    void splitName(const QString &name, QString &catalog, QString &schema, QString &table) override;
    unsigned features() const override;
    ProviderFacts providerFacts() override;
    std::vector<CatalogEntry> catalogs(const std::vector<Variant> &restrictions) override;
    std::vector<SchemaEntry> schemata(const std::vector<Variant> &restrictions) override;
    std::vector<TableEntry> tables(const std::vector<Variant> &restrictions) override;
    std::unique_ptr<TableLister> listTables(const std::vector<Variant> &restrictions) override;
    std::vector<ViewEntry> views(const std::vector<Variant> &restrictions) override;
    std::vector<ColumnEntry> columns(const std::vector<Variant> &restrictions) override;
    std::vector<IndexColumnEntry> indexes(const std::vector<Variant> &restrictions) override;
    std::vector<KeyColumnEntry> primaryKeys(const std::vector<Variant> &restrictions) override;
    std::vector<ForeignKeyColumnEntry> foreignKeys(const std::vector<Variant> &restrictions) override;
    std::vector<ProcedureEntry> procedures(const std::vector<Variant> &restrictions) override;
    std::vector<ProcedureParameterEntry>
    procedureParameters(const std::vector<Variant> &restrictions) override;
    std::vector<TypeEntry> types() override;
    std::vector<LiteralEntry> literals() override;
    QString databaseName() const override { return m_catalog; }
    void setDatabaseName(const QString &catalog) override;
    void compactInto(const QString &destination) override;
    QString typeName(DataTypeEnum type, int definedSize, int precision, int numericScale) const override;
    std::unique_ptr<Driver> openAnother() const override;
    std::unique_ptr<Driver> openAnotherForChanges() const override;
    // A column of numeric affinity keeps a number of more than 15 significant digits as a rounded REAL.
    std::vector<ValueCheck> valueChecks(const QString &table, const QStringList &columns) override;
    // One INSERT prepared for the whole export and stepped again for each row.
    std::unique_ptr<BulkAppender> bulkAppender(const QString &table, const QStringList &columns) override;

    // Raises the engine's current error as a ComError (also used by the result objects).
    [[noreturn]] void raise(int rc, const QString &context = {}) const;
    sqlite3 *handle() const { return m_db; }
    // sqlite3_step, ended early by `stopStepping` (`interrupt`) while it runs, and by the statement's own
    // `stop` whenever that is set, before the step begins or while it runs.
    int stepStatement(sqlite3_stmt *stmt, const std::atomic<bool> *stop = nullptr) const;
    void stopStepping() const { m_stopAsked = true; }

    // While on, each step of a statement runs on a thread of the pool while this thread's event loop
    // turns (user input held back until the step ends): for statements that take long and cannot be cut
    // into parts, such as a table built anew. Whatever reaches the connection meanwhile waits until the
    // step is done, as the engine allows one thread at a time on a connection.
    void setStepsAside(bool on) override { m_stepsAside = on; }
    std::function<void()> suspendForeignKeys() override;
    // Awaited while the event loop turns; a step begun aside that is only looked in on holds nothing.
    bool stepRunsAside() const override { return m_awaitingAside > 0; }
    // One step of `stmt` on this connection (aside when asked for, or when `aside`), ended by `stop` as
    // stepStatement; for the result objects.
    int step(sqlite3_stmt *stmt, bool aside = false, const std::atomic<bool> *stop = nullptr) const;
    // Runs `job` (SQLite calls on this connection, giving an SQLite result code) on a thread of the pool
    // while this thread's event loop turns, user input held back but for a read, as a step aside does.
    int runAside(const std::function<int()> &job, bool readOnly = false) const;
    // The same in two halves: the job started (whatever reaches the connection meanwhile waits for it),
    // and its end awaited with the event loop turning.
    struct StepAside;
    std::shared_ptr<StepAside> startAside(const std::function<int()> &job) const;
    // Waits for the work aside, the event loop turning. User input waits for the end, unless the work
    // is a read (`readOnly`): the first step of a query, where the engine sorts or scans.
    int awaitAside(const std::shared_ptr<StepAside> &aside, bool readOnly = false) const;
    // Returns once no step runs aside and no other thread holds the connection (holdAside): every use
    // of the connection passes here.
    void waitForStepAside() const;
    // Whether the work aside has ended.
    bool asideDone(const std::shared_ptr<StepAside> &aside) const;

    // The ADO type, size and precision of a declared SQLite type.
    static ColumnInfo typeOfDeclared(const QString &declared);

private:
    void exec(const QString &sql);
    QStringList catalogs();
    QStringList catalogsNamed(const QString &restriction);
    std::vector<std::vector<Variant>> objects(const QString &catalog, const QString &name);
    std::vector<std::vector<Variant>> rows(const QString &sql, const std::vector<Variant> &params = {});

    sqlite3 *m_db = nullptr;
    QString m_file;
    QString m_catalog = QStringLiteral("main");
    int m_mode = adModeUnknown;
    // A second connection to this file, opened in `mode`.
    std::unique_ptr<Driver> openSecond(int mode) const;
    bool m_stepsAside = false;
    mutable std::shared_ptr<StepAside> m_aside; // the step running aside, while one does
    mutable int m_awaitingAside = 0;            // awaitAside calls under way on the connection's thread
    AsideHold m_hold;                           // work of another thread's, while it holds the connection
    // A stop (interrupt) ends the statements stepping when it comes and no later one: the engine's own
    // interrupt would stay in force while any statement of the connection is between rows, and end the
    // next step of a recordset still being read.
    mutable std::atomic<int> m_stepping{0};
    mutable std::atomic<bool> m_stopAsked{false};
    // The stop of the statement stepping (stepStatement's `stop`), while one steps.
    mutable std::atomic<const std::atomic<bool> *> m_stepStop{nullptr};
};

} // namespace ado
