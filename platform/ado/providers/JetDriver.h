#pragma once
// "Provider=Microsoft.Jet.OLEDB.4.0" on an Access file (.mdb, .accdb): read through mdbtools in a helper
// process, read-only.

#include "FileTableDriver.h"

#include <map>
#include <optional>

namespace ado {

class JetDriver : public FileTableDriver
{
public:
    QString providerName() const override { return QStringLiteral("Microsoft.Jet.OLEDB.4.0"); }
    void open(const OpenArguments &args) override;
    std::vector<DriverProperty> properties() override;
    // Saved queries are listed as views with their SQL text; reading one runs that text where this
    // provider can, and otherwise says why it cannot.
    std::unique_ptr<DriverResult> prepare(const QString &sql, const std::vector<Variant> &params) override;
    SchemaRows schemaRows(SchemaEnum schema, const std::vector<Variant> &restrictions) override;

    // The helper program: $SONDREL_MDB_HELPER, next to the program, or where the build put it.
    static QString helperPath();
    // Runs the helper on a file; returns its records, each a list of fields. Raises when it fails.
    static std::vector<QStringList> runHelper(const QString &file, const QStringList &arguments);

protected:
    std::vector<std::pair<QString, QString>> tables() override;
    std::vector<ColumnInfo> columns(const QString &table) override;
    std::vector<std::vector<Variant>> rows(const QString &table) override;
    std::vector<FileIndexColumn> indexes(const QString &table) override;
    std::vector<FileRelation> relations() override;
    QString sourceName() const override { return QStringLiteral("The Access file"); }

private:
    // The saved queries' names (mdbtools' query reader), read once; their SQL texts as asked for.
    const QStringList &queries();
    QString querySql(const QString &query);
    QString findQuery(const QString &name);

    QString m_file;
    std::vector<std::pair<QString, QString>> m_tables;
    std::map<QString, std::vector<ColumnInfo>> m_columns;
    std::optional<QStringList> m_queries;
    std::map<QString, QString> m_querySql;
};

// The Jet provider name serves every installed file format: Access files, and through
// "Extended Properties=<format>" the formats the registry lists (folders of text files, SQLite files).
// The format is known when the connection opens; until then the Access dialect answers.
class JetProviderDriver : public Driver
{
public:
    JetProviderDriver();
    ~JetProviderDriver() override;

    const DialectFacts &dialect() const override { return m_inner->dialect(); }
    QString providerName() const override { return QStringLiteral("Microsoft.Jet.OLEDB.4.0"); }
    void open(const OpenArguments &args) override;
    void close() override { m_inner->close(); }
    bool isOpen() const override { return m_inner->isOpen(); }
    std::unique_ptr<DriverResult> prepare(const QString &sql, const std::vector<Variant> &params) override
    {
        return m_inner->prepare(sql, params);
    }
    int parameterCount(const QString &sql) override { return m_inner->parameterCount(sql); }
    QStringList splitStatements(const QString &sql) override { return m_inner->splitStatements(sql); }
    Variant fromStorage(const Variant &raw, const ColumnInfo &column) const override
    {
        return m_inner->fromStorage(raw, column);
    }
    void beginTransaction(int level) override { m_inner->beginTransaction(level); }
    void commitTransaction() override { m_inner->commitTransaction(); }
    void rollbackTransaction() override { m_inner->rollbackTransaction(); }
    void savepoint(const QString &name) override { m_inner->savepoint(name); }
    void releaseSavepoint(const QString &name) override { m_inner->releaseSavepoint(name); }
    void rollbackToSavepoint(const QString &name) override { m_inner->rollbackToSavepoint(name); }
    bool inTransaction() const override { return m_inner->inTransaction(); }
    void interrupt() override { m_inner->interrupt(); }
    void setTimeout(int seconds) override { m_inner->setTimeout(seconds); }
    Variant lastInsertRowId() override { return m_inner->lastInsertRowId(); }
    TableKey tableKey(const QString &catalog, const QString &schema, const QString &table) override
    {
        return m_inner->tableKey(catalog, schema, table);
    }
    void splitName(const QString &name, QString &catalog, QString &schema, QString &table) override
    {
        m_inner->splitName(name, catalog, schema, table);
    }
    SchemaRows schemaRows(SchemaEnum schema, const std::vector<Variant> &restrictions) override
    {
        return m_inner->schemaRows(schema, restrictions);
    }
    std::vector<DriverProperty> properties() override;
    QString databaseName() const override { return m_inner->databaseName(); }
    void setDatabaseName(const QString &catalog) override { m_inner->setDatabaseName(catalog); }
    void compactInto(const QString &destination) override { m_inner->compactInto(destination); }

private:
    std::unique_ptr<Driver> m_inner;
    QString m_format;
};

} // namespace ado
