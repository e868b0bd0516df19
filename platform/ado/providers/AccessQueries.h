#pragma once
// The saved queries of an Access file, run where the file is only read: a query's definition, the rows
// Access keeps for it in MSysQueries, is made SQL again, and an in-memory SQLite database runs it over
// copies of the tables it reads (and, as views, of the queries it reads), each loaded the first time a
// statement names it.

#include "Driver.h"

#include <functional>
#include <memory>
#include <optional>

struct sqlite3;

namespace ado::access {

// One row of a saved query's definition.
struct DefinitionRow
{
    int attribute = 0;
    Variant flag; // Null where the row has none
    QString name1, name2, expression;
};

// An Access expression or statement in SQLite's words: "strings" and #dates# as literals, & as ||,
// Yes and No as 1 and 0, the wildcards of a LIKE pattern; [names] stay as they are.
QString sqliteOfAccess(const QString &text);
// The column names of a table the query reads; nullopt for a name that is no table (another query).
using TableColumns = std::function<std::optional<QStringList>(const QString &name)>;
// The SELECT statement (SQLite's) that a saved query's definition stands for; raises a ProviderError
// that says why when the query is of a kind this provider does not run (a crosstab, one that changes
// data, one that asks for parameters or refers to a form).
QString sqliteSelectOf(const std::vector<DefinitionRow> &rows, const TableColumns &tableColumns);

// Where the tables and queries of the file come from.
struct FileObjects
{
    // The table's name as the file has it and its columns; nullopt when the file has no such table.
    std::function<std::optional<std::pair<QString, std::vector<ColumnInfo>>>(const QString &table)> table;
    std::function<std::vector<std::vector<Variant>>(const QString &table)> rows;
    // The query's name as the file has it and its definition; nullopt when there is no such query.
    std::function<std::optional<std::pair<QString, std::vector<DefinitionRow>>>(const QString &query)> query;
};

class QueryEngine
{
public:
    explicit QueryEngine(FileObjects objects);
    ~QueryEngine();
    QueryEngine(const QueryEngine &) = delete;
    QueryEngine &operator=(const QueryEngine &) = delete;

    // Runs a statement that reads saved queries and tables of the file; its rows are read at once. Raises
    // a ProviderError with the reason when it cannot be run.
    std::unique_ptr<DriverResult> run(const QString &sql, const std::vector<Variant> &params);

private:
    // Makes a table or query that a statement named known to the database; false when the file has none.
    bool define(const QString &name);
    // Runs one statement (never a second one after ";"); false with the database's message on failure.
    bool execute(const QString &sql);

    FileObjects m_objects;
    sqlite3 *m_db = nullptr;
    QStringList m_defining; // the tables and queries being made, the innermost last
    // The columns of the tables loaded, by the number their declared type carries ("TEXT_C12").
    std::vector<ColumnInfo> m_columns;
};

} // namespace ado::access
