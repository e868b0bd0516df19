#pragma once
// "Provider=PostgreSQL": a PostgreSQL server through libpq.

#include "AsideHold.h"
#include "Driver.h"

#include <memory>

namespace ado {

namespace pg {
struct Session;
}

class PgDriver : public Driver
{
public:
    PgDriver();
    ~PgDriver() override;

    const DialectFacts &dialect() const override { return m_dialect; }
    QString providerName() const override { return QStringLiteral("PostgreSQL"); }

    void open(const OpenArguments &args) override;
    void close() override;
    bool isOpen() const override;

    std::unique_ptr<DriverResult> prepare(const QString &sql, const std::vector<Variant> &params) override;
    std::unique_ptr<DriverResult> prepareReusable(const QString &sql,
                                                  const std::vector<Variant> &params) override;
    // Sent without waiting; its answers are awaited with the event loop running.
    std::unique_ptr<DriverResult> prepareSlowStart(const QString &sql,
                                                   const std::vector<Variant> &params) override;
    // The cursor declared and its first fetch sent, the answer taken by the first next().
    bool startsAside() const override { return true; }
    std::unique_ptr<DriverResult> startSlowStart(const QString &sql,
                                                 const std::vector<Variant> &params) override;
    // Run as a plain statement, not through a cursor, for which the server plans no parallel workers.
    std::unique_ptr<DriverResult> prepareFewRows(const QString &sql,
                                                 const std::vector<Variant> &params) override;
    Variant fromSlot(const Slot &slot, const ColumnInfo &column) const override;
    // A statement that gives no rows goes to the server once, not described first.
    int64_t runStatement(const QString &sql, const std::vector<Variant> &params) override;
    int parameterCount(const QString &sql) override;
    QStringList splitStatements(const QString &sql) override;
    Variant fromStorage(const Variant &raw, const ColumnInfo &column) const override;
    QString exactlyEquals(const QString &column, const ColumnInfo &info) const override;
    // A new row gives its key back: the sequence's last value may be another table's (a trigger's) and a
    // key may come from any default.
    RecordStatement recordStatement(const RecordChange &change) const override;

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
    QString procedureCall(const QString &catalog, const QString &schema, const QString &name,
                          const std::vector<ProcedureArgument> &arguments) override;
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
    std::unique_ptr<BulkAppender> bulkAppender(const QString &table, const QStringList &columns) override;
    std::vector<ValueCheck> valueChecks(const QString &table, const QStringList &columns) override;
    QStringList takeNotices() override;

    // Rows a cursor reads per round trip, growing from the first to the last so the first rows come soon.
    static constexpr int firstChunk = 200;
    static constexpr int largestChunk = 20000;

private:
    void connect();
    // The open session; one whose server connection was lost is opened again outside a transaction and
    // fails inside one.
    pg::Session &session();
    // `letEventsRun`: the result's reads wait for the server with the event loop running.
    std::unique_ptr<DriverResult> prepareStatement(const QString &sql, const std::vector<Variant> &params,
                                                   bool reusable, bool letEventsRun = false);
    std::vector<std::vector<Variant>> rows(const QString &sql, const std::vector<Variant> &params = {});

    std::shared_ptr<pg::Session> m_session;
    std::shared_ptr<AsideHold> m_hold = std::make_shared<AsideHold>();
    DialectFacts m_dialect;
    OpenArguments m_args;
    QString m_database;
    int m_timeout = 30;
};

} // namespace ado
