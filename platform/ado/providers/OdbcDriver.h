#pragma once
// "Provider=MSDASQL": any ODBC data source or driver through unixODBC.

#include "Driver.h"
#include "InstalledEngines.h"

#include <atomic>
#include <initializer_list>
#include <memory>
#include <mutex>

namespace ado {

namespace provider {
struct SqlLexis;
}

namespace odbc {
struct Environment;
struct Handle;
class SessionCharset;
} // namespace odbc

class OdbcDriver : public Driver
{
public:
    OdbcDriver();
    ~OdbcDriver() override;

    // Whether a backslash escapes in a literal follows the session's sql_mode as it is now.
    const DialectFacts &dialect() const override;
    // As the connection reports it: the program tells ODBC connections apart by this name.
    QString providerName() const override { return QStringLiteral("MSDASQL.1"); }

    void open(const OpenArguments &args) override;
    void close() override;
    bool isOpen() const override;

    std::unique_ptr<DriverResult> prepare(const QString &sql, const std::vector<Variant> &params) override;
    // Its execute and first fetch run on a worker thread while the event loop turns here; whatever
    // reaches the connection meanwhile waits until they are done.
    std::unique_ptr<DriverResult> prepareSlowStart(const QString &sql,
                                                   const std::vector<Variant> &params) override;
    // The same begun at once on a worker thread, returning before the engine has answered.
    bool startsAside() const override { return true; }
    std::unique_ptr<DriverResult> startSlowStart(const QString &sql,
                                                 const std::vector<Variant> &params) override;
    int parameterCount(const QString &sql) override;
    QStringList splitStatements(const QString &sql) override;
    Variant fromStorage(const Variant &raw, const ColumnInfo &column) const override;
    QString exactlyEquals(const QString &column, const ColumnInfo &info) const override;
    QString exactKeyMarker(const ColumnInfo &info) const override;
    // MySQL and MariaDB on a connection in a character set the program knows: a text holding a character
    // the set lacks is refused, naming its column.
    RecordStatement recordStatement(const RecordChange &change) const override;
    QString strictWrite(const QString &sql) const override;
    std::vector<ValueCheck> valueChecks(const QString &table, const QStringList &columns) override;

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
    // A statement of the connection runs on a worker thread (begun aside, or awaited while the event loop
    // turns, or work another thread holds the connection for).
    bool stepRunsAside() const override;
    void setTimeout(int seconds) override { m_timeout = seconds; }
    Variant lastInsertRowId() override;

    TableKey tableKey(const QString &catalog, const QString &schema, const QString &table) override;
    void splitName(const QString &name, QString &catalog, QString &schema, QString &table) override;
    QString procedureCall(const QString &catalog, const QString &schema, const QString &name,
                          const std::vector<ProcedureArgument> &arguments) override;
    QString procedureOutputs(const std::vector<ProcedureArgument> &arguments) override;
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
    QString databaseName() const override;
    void setDatabaseName(const QString &catalog) override;
    void compactInto(const QString &destination) override;
    std::unique_ptr<Driver> openAnother() const override;
    std::unique_ptr<Driver> openAnotherForChanges() const override;
    // MariaDB and MySQL with texts as UTF-8: one INSERT prepared for the export, its rows sent as arrays.
    std::unique_ptr<BulkAppender> bulkAppender(const QString &table, const QStringList &columns) override;
    QString datesCaveat() const override;

    // The ODBC connection string for a connection string's keywords: a DSN, a driver and its settings.
    static QString odbcConnectionString(const OpenArguments &args);
    // The table list read on this connection, never on another.
    std::unique_ptr<TableLister> listTablesHere(const std::vector<Variant> &restrictions);

private:
    static std::unique_ptr<TableLister> listTablesOn(const std::shared_ptr<odbc::Handle> &dbc, int timeout,
                                                     const std::vector<Variant> &restrictions);
    void exec(const QString &sql);
    // A connection found lost (the server went away or restarted) is opened again with the same
    // connection string before the next statement, unless a transaction that ran statements is open on
    // it: that one stays failed until it is rolled back, so that no later statement commits on its own.
    void reopenIfLost();
    void reopen();
    // After SQLEndTran answered `ended`: autocommit on again, a failure raised (`lostNote` told where it
    // lost the connection).
    void endTransaction(short ended, const QString &lostNote = {});
    // Runs `work`, which must change nothing on the server (preparing, a catalog question, beginning a
    // transaction), on a live connection: one found lost by `work` is opened again and `work` run once
    // more where reopenIfLost may.
    template<class Work> auto onLiveConnection(Work &&work) -> decltype(work());
    // Returns once no statement of the connection runs aside: every use of the connection passes here.
    void waitForWorkAside() const;
    std::vector<std::vector<Variant>> catalogCall(const std::function<short(void *)> &call, int columns);
    std::vector<std::vector<Variant>> tablesOf(const QString &catalog, const QString &schema,
                                               const QString &name, const QString &types);
    std::vector<std::vector<Variant>> keyedTables(const std::vector<Variant> &restrictions,
                                                  size_t catalogRestriction, size_t tableRestriction);
    std::vector<std::vector<Variant>> primaryKeyRows(const std::vector<Variant> &table);
    // Between two tables of a read that asks the catalog one table at a time: raises 3712 once the work
    // was interrupted.
    void stopIfInterrupted();
    // MySQL and MariaDB, asked for the keys of every table, of a database or of a table: one
    // information_schema statement answers instead of a catalog call per table (whose primary keys the
    // driver numbers in the table's order of the columns, not the key's). `catalogRestrictions` are the
    // positions that may be given.
    bool readsKeysInOneStatement(const std::vector<Variant> &restrictions,
                                 std::initializer_list<size_t> catalogRestrictions) const;
    // The rows of `sql` (ending in a WHERE clause) with "column = value" added for each value given (bound),
    // ordered by `orderBy`.
    std::vector<std::vector<Variant>> statementRows(QString sql,
                                                    const std::vector<std::pair<QString, QString>> &where,
                                                    const QString &orderBy, int columns);
    QString info(unsigned short item) const;
    bool isDbms(const char *name) const;
    // How the engine behind the driver reads quotes and comments.
    provider::SqlLexis lexis() const;
    bool setsSessionSettings(const QString &sql) const;
    // The session's character set of this name, learned from the server; null where it cannot be.
    std::shared_ptr<const odbc::SessionCharset> sessionCharset(const QString &name);
    // DialectFacts::keyTextLength fitted to the database's character set, given the bytes a character of
    // it may take (Null: unknown, the widest set's).
    void fitKeyTextLength(const Variant &bytesPerCharacter);
    // Why this connection cannot send the value for that column (as a statement names it); empty when
    // it can.
    QString valueRefusal(const Variant &value, const QString &column) const;

    std::shared_ptr<odbc::Environment> m_env;
    std::shared_ptr<odbc::Handle> m_dbc;
    mutable DialectFacts m_dialect;
    QString m_dbms;
    QString m_driverName;
    QString m_dataSource;
    OpenArguments m_args;
    int m_isolationLevel = 0;
    int m_timeout = 30;
    std::mutex m_runningMutex;
    void *m_running = nullptr;
    // Set by interrupt until the work held aside ends: a catalog read of many tables stops at the next.
    std::atomic<bool> m_interrupted{false};
};

} // namespace ado
