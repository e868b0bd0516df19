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

    unsigned features() const override;
    // Nothing is written but appended rows, and each append stands alone; there are no savepoints.
    void beginTransaction(int) override;
    void commitTransaction() override;
    void rollbackTransaction() override;
    bool inTransaction() const override { return m_inTransaction; }

    TableKey tableKey(const QString &catalog, const QString &schema, const QString &table) override;
    void splitName(const QString &name, QString &catalog, QString &schema, QString &table) override;
    std::vector<CatalogEntry> catalogs(const std::vector<Variant> &restrictions) override;
    std::vector<SchemaEntry> schemata(const std::vector<Variant> &restrictions) override;
    std::vector<TableEntry> tables(const std::vector<Variant> &restrictions) override;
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
    QString databaseName() const override { return {}; }
    void setDatabaseName(const QString &catalog) override;
    void compactInto(const QString &destination) override;

protected:
    // The tables with their types ("TABLE", "SYSTEM TABLE").
    virtual std::vector<std::pair<QString, QString>> fileTables() = 0;
    virtual std::vector<ColumnInfo> fileColumns(const QString &table) = 0;
    // Every row of a table, each value of its column's type.
    virtual std::vector<std::vector<Variant>> rows(const QString &table) = 0;
    virtual std::vector<FileIndexColumn> fileIndexes(const QString &) { return {}; }
    virtual std::vector<FileRelation> relations() { return {}; }
    // Adds a row with values for the named columns; the default refuses, the source being read-only.
    virtual void appendRow(const QString &table, const QStringList &columns,
                           const std::vector<Variant> &values);
    // Refuses to read a table without columns, saying why.
    [[noreturn]] virtual void noColumns(const QString &table);
    // What the error texts call the source ("The Access file").
    virtual QString sourceName() const = 0;
    QString source() const { return providerName(); }
    // The table's name as the catalog has it, or an empty text.
    QString findTable(const QString &name);
    // The name a statement reads from, unquoted: the whole statement when it is a bare name, the table of
    // a SELECT; empty for anything else.
    static QString readFrom(const QString &sql, bool *wholeRead = nullptr);
    // Restriction `i` of a schema rowset leaves `name` in: none given, or the same name without regard
    // to case.
    static bool restrictionAllows(const std::vector<Variant> &restrictions, size_t i, const QString &name);

    DialectFacts m_dialect;
    bool m_open = false;
    bool m_inTransaction = false;
};

} // namespace ado
