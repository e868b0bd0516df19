#pragma once
// The OLE DB columns of each schema rowset, in their order, and which columns its restrictions test.

#include "AdoEnums.h"
#include "RowStore.h"
#include "Variant.h"

#include <memory>
#include <vector>

namespace ado {

struct SchemaColumn
{
    const char *name;
    DataTypeEnum type;
};

struct SchemaDefinition
{
    std::vector<SchemaColumn> columns;
    std::vector<int> restrictions; // column index of each restriction, in restriction order
};

// nullptr for a schema the data layer does not offer.
const SchemaDefinition *schemaDefinition(int schema);

class Driver;
class DriverResult;
struct ColumnInfo;

// The rows of a schema rowset, kept compact as they are made: a large catalog has tens of thousands of
// them, and a Variant list for each would cost more than reading the catalog.
class SchemaRows
{
public:
    void push_back(const std::vector<Variant> &row)
    {
        if (m_rows.size() == 0 && m_rows.columns() != int(row.size()))
            m_rows.reset(int(row.size()));
        m_rows.append(row);
    }
    RowStore &rows() { return m_rows; }

private:
    RowStore m_rows;
};
// A schema rowset's rows in its OLE DB columns, made from the driver's answers and its dialect; the
// restrictions are passed on to the driver (the caller applies them).
SchemaRows schemaRows(Driver &driver, SchemaEnum schema, const std::vector<Variant> &restrictions);

// The columns of a schema rowset as a recordset describes them.
std::vector<ColumnInfo> schemaColumnInfos(const SchemaDefinition &definition);
// True when a rowset's value passes its restriction (Empty, Null or Missing pass everything).
bool restrictionMatches(const Variant &restriction, const Variant &value, bool caseSensitive);
// The TABLES rowset's rows read from the driver's lister as they are stepped through, restrictions
// applied; the recordset fetches them as it is read, so a large catalog is never listed at once.
std::unique_ptr<DriverResult> tableRows(Driver &driver, const std::vector<Variant> &restrictions);

} // namespace ado
