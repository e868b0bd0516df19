#pragma once
// The common part of the file providers that have no SQL engine of their own (Access files through
// mdbtools, folders of text files): whole tables read into memory, the simple statements the program
// sends them, the schema rowsets built from what each file format tells.

#include "Driver.h"

namespace ado {

struct FileIndexColumn
{
    QString index;
    QString column;
    int ordinal = 1;
    bool primary = false;
    bool unique = false;
    bool descending = false;
};

struct FileRelation
{
    QString name;
    QString primaryTable, primaryColumn;
    QString foreignTable, foreignColumn;
    int ordinal = 1;
    bool cascadeUpdate = false;
    bool cascadeDelete = false;
};

class FileTableDriver : public Driver
{
public:
    FileTableDriver();

    const DialectFacts &dialect() const override { return m_dialect; }

    bool isOpen() const override { return m_open; }
    void close() override { m_open = false; }

    std::unique_ptr<DriverResult> prepare(const QString &sql, const std::vector<Variant> &params) override;
    int parameterCount(const QString &sql) override;
    QStringList splitStatements(const QString &sql) override;
    Variant fromStorage(const Variant &raw, const ColumnInfo &) const override { return raw; }

    // Nothing is written but appended rows, and each append stands alone.
    void beginTransaction(int) override { m_inTransaction = true; }
    void commitTransaction() override { m_inTransaction = false; }
    void rollbackTransaction() override;
    void savepoint(const QString &) override {}
    void releaseSavepoint(const QString &) override {}
    void rollbackToSavepoint(const QString &) override {}
    bool inTransaction() const override { return m_inTransaction; }

    void interrupt() override {}
    void setTimeout(int) override {}
    Variant lastInsertRowId() override { return Variant::null(); }

    TableKey tableKey(const QString &catalog, const QString &schema, const QString &table) override;
    void splitName(const QString &name, QString &catalog, QString &schema, QString &table) override;
    SchemaRows schemaRows(SchemaEnum schema, const std::vector<Variant> &restrictions) override;
    QString databaseName() const override { return {}; }
    void setDatabaseName(const QString &catalog) override;
    void compactInto(const QString &destination) override;

protected:
    // The tables with their types ("TABLE", "SYSTEM TABLE").
    virtual std::vector<std::pair<QString, QString>> tables() = 0;
    virtual std::vector<ColumnInfo> columns(const QString &table) = 0;
    // Every row of a table, each value of its column's type.
    virtual std::vector<std::vector<Variant>> rows(const QString &table) = 0;
    virtual std::vector<FileIndexColumn> indexes(const QString &) { return {}; }
    virtual std::vector<FileRelation> relations() { return {}; }
    // Adds a row with values for the named columns; the default refuses, the source being read-only.
    virtual void appendRow(const QString &table, const QStringList &columns,
                           const std::vector<Variant> &values);
    // What the error texts call the source ("The Access file").
    virtual QString sourceName() const = 0;
    QString source() const { return providerName(); }
    // The table's name as the catalog has it, or an empty text.
    QString findTable(const QString &name);
    // The name a statement reads from, unquoted: the whole statement when it is a bare name, the table of
    // a SELECT; empty for anything else.
    static QString readFrom(const QString &sql, bool *wholeRead = nullptr);

    DialectFacts m_dialect;
    bool m_open = false;
    bool m_inTransaction = false;
};

} // namespace ado
