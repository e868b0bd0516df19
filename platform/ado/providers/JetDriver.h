#pragma once
// "Provider=Microsoft.Jet.OLEDB.4.0" on an Access file (.mdb, .accdb): read through mdbtools in a helper
// process, read-only.

#include "AccessQueries.h"
#include "FileTableDriver.h"
#include "InstalledEngines.h"

#include <map>
#include <memory>
#include <optional>

namespace ado {

class JetDriver : public FileTableDriver
{
public:
    QString providerName() const override { return QStringLiteral("Microsoft.Jet.OLEDB.4.0"); }
    void open(const OpenArguments &args) override;
    ProviderFacts providerFacts() override;
    // Saved queries are listed as views with their SQL text; a statement that reads one is run over the
    // query's own definition (see AccessQueries.h), or says why it cannot be.
    std::unique_ptr<DriverResult> prepare(const QString &sql, const std::vector<Variant> &params) override;
    std::vector<TableEntry> tables(const std::vector<Variant> &restrictions) override;
    std::vector<ViewEntry> views(const std::vector<Variant> &restrictions) override;

    // The helper program: $SONDREL_MDB_HELPER, next to the program, or where the build put it.
    static QString helperPath();
    // Runs the helper on a file; returns its records, each a list of fields. Raises when it fails.
    static std::vector<QStringList> runHelper(const QString &file, const QStringList &arguments);
    // The engine type a Jet or ACE file's header tells ("Jet OLEDB:Engine Type"): 4 Jet 3.x, 5 Jet 4.x,
    // 6 later; 0 when the file is none of them.
    static int engineTypeOfFile(const QString &file);

protected:
    std::vector<std::pair<QString, QString>> fileTables() override;
    std::vector<ColumnInfo> fileColumns(const QString &table) override;
    std::vector<std::vector<Variant>> rows(const QString &table) override;
    std::vector<FileIndexColumn> fileIndexes(const QString &table) override;
    std::vector<FileRelation> relations() override;
    QString sourceName() const override { return QStringLiteral("The Access file"); }

private:
    // The saved queries' names (mdbtools' query reader), read once; their SQL texts as asked for.
    const QStringList &queries();
    QString querySql(const QString &query);
    QString findQuery(const QString &name);
    // The saved queries' definitions as the file keeps them (MSysQueries), by name without regard to
    // case, read once.
    const std::map<QString, std::pair<QString, std::vector<access::DefinitionRow>>> &definitions();
    access::QueryEngine &engine();

    QString m_file;
    std::vector<std::pair<QString, QString>> m_tables;
    std::map<QString, std::vector<ColumnInfo>> m_columns;
    std::optional<QStringList> m_queries;
    std::map<QString, QString> m_querySql;
    std::optional<std::map<QString, std::pair<QString, std::vector<access::DefinitionRow>>>> m_definitions;
    std::unique_ptr<access::QueryEngine> m_engine;
};

// The Jet provider name serves every installed file format: Access files, and through
// "Extended Properties=<format>" the formats the registry lists (folders of text files, SQLite files).
// The format is known when the connection opens; until then the Access dialect answers.
class JetProviderDriver : public DriverWrapper
{
public:
    JetProviderDriver();
    ~JetProviderDriver() override;

    QString providerName() const override { return QStringLiteral("Microsoft.Jet.OLEDB.4.0"); }
    void open(const OpenArguments &args) override;
    ProviderFacts providerFacts() override;

private:
    QString m_format;
};

} // namespace ado
