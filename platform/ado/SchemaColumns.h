#pragma once
// The OLE DB columns of each schema rowset, in their order, and which columns its restrictions test.

#include "AdoEnums.h"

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

} // namespace ado
