#pragma once
// The table designer's work on a database: the provider's types and quote characters, a table
// created from design rows through the ADOX catalog (by statement where the catalog cannot), and a
// table's design rows read back from the schema rowsets.

#include "TableDesign.h"

#include "ComError.h"

#include <memory>
#include <optional>

namespace ado {
class Connection;
}
namespace adox {
class Catalog;
}

namespace TableDesign {

// The type list of a connection: quote characters from its literals, its types from the type rowset;
// a provider without either keeps the generic and ADO labels and writes names unquoted. `driver` and
// `facts`: the connection's dialect's (Dialect::of).
TypeCatalog BuildTypeList(ado::Connection &cnn, const QString &driver, const ado::DialectFacts &facts);

// Creates `name` with a column per row and a "PK_" or "UK_" index per marked row, through the alter
// executor (adox::AlterExecutor) on the catalog's connection, on this thread. A design fault (DesignFault)
// or a type the provider cannot translate is refused before anything is sent; the provider's refusal is
// raised. `schema`: where the engine has schemas, the one the table goes to (empty: the connection's
// default). `step` follows the item being made, for the title of a failure: "- Column " and the column's
// name, "- Index " and the index's, "- Table " and the table's; empty once the table is made.
void CreateByCatalog(const std::shared_ptr<adox::Catalog> &catalog, const TypeCatalog &types,
                     const QString &name, const std::vector<DesignRow> &rows, const QString &schema = {},
                     QString *step = nullptr);

// The Foreign column's choices: every single-column index of the catalog and schema (either may be
// empty), as ReferenceList gives them, ordered by table, index (its primary key first) and column place;
// from the dialect's statement `term`, in its own order, where it has one.
std::vector<std::pair<QString, QString>> ReadReferenceList(ado::Connection &cnn, const QString &catalog,
                                                           const QString &schema, const QString &term = {});

// The dialect's own statements that list a table's columns, indexes and foreign keys under the schema
// rowsets' column names; an empty one leaves its part to the schema rowset.
struct StructureTerms
{
    QString columns;
    QString indexes;
    QString foreignKeys;
};
// A table's design rows as far as they could be read.
struct StructureRead
{
    std::vector<DesignRow> rows;
    // Every column was read: the rows describe the table and can be compared with a changed design.
    bool complete = true;
    // The first failure met; the rows read before it, or without the part that failed, are kept.
    std::optional<ComError> failure;
};
// The design rows of a table: its columns in their order, the markers of its single-column unique
// indexes and primary key, and its single-column foreign keys. `catalog` and `schema` may be empty. A
// failure ends only its own part: a row that fails ends the columns after it (the rows the rowset counted
// beyond it stay empty), indexes or keys that cannot be read leave the columns without markers or
// references.
StructureRead ReadTableStructure(ado::Connection &cnn, const TypeCatalog &types, const QString &catalog,
                                 const QString &schema, const QString &table, const StructureTerms &terms);
// The same, raising the first failure.
std::vector<DesignRow> ReadSchemaStructure(ado::Connection &cnn, const TypeCatalog &types,
                                           const QString &catalog, const QString &schema,
                                           const QString &table);

} // namespace TableDesign
