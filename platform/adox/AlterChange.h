#pragma once
// One change of a table's structure as the alter executor (AlterExecutor) makes it, in the catalog's
// terms: made through the catalog where it can, else by the provider's statements (AlterStatements). The
// table designer turns the differences of its grid into a list of these.

#include "AdoEnums.h"

#include <QString>

#include <vector>

namespace adox {

// A column to make: a new column of a stored table, or one of a new table.
struct NewColumn
{
    QString name;
    ado::DataTypeEnum type = ado::adVarWChar;
    int definedSize = 0; // the size of a type that takes one; 0 for none
    int precision = 0;   // precision and scale of a type that takes both; precision 0 for none
    int numericScale = 0;
    bool nullable = true;
    bool numbered = false; // numbered by the engine: an integer with the catalog's "Autoincrement"
    QString typeText;      // the type as the provider's statements write it
    QString typeRefusal;   // why the provider names no such type, where it names none
    // The engine's own type as written, with its size, for a type chosen by its name: the catalog makes
    // exactly that one (empty: the catalog's type of `type`).
    QString typeName;
    // Its key index and the index's name. A column of a new table gets the index its marker names; one
    // added to a stored table gets the table's primary key exactly when the table has none yet, else a
    // unique index, whichever the marker.
    enum class Key { None, Unique, Primary };
    Key key = Key::None;
    QString indexName;
};

struct AlterChange
{
    enum Kind {
        CreateTable,    // a new table of `columns`, with their key indexes
        DropColumn,     // `column` dropped
        ChangeColumn,   // `column` renamed to `newName`, retyped to `typeText`, made `nullable`
        AddColumn,      // `added` appended to the table, with its key index
        AddKey,         // a unique (or `primary`) index `keyName` of `column` alone
        DropKeys,       // every index of `column` alone (`primary`: the column was the primary key)
        DropForeignKey, // the foreign keys of `column` alone
        AddForeignKey,  // a foreign key `keyName` from `column` to `refTable`.`refColumn`
    };
    Kind kind = ChangeColumn;
    int row = 0;    // the designer's grid row it comes from; 0 for none (a drop)
    QString column; // the column as it is called before the change

    // ChangeColumn
    QString newName;
    QString typeText; // the column's type after the change (also when only its nullability changes)
    bool typeChanged = false;
    bool nullChanged = false;
    bool nullable = true;

    // AddColumn
    NewColumn added;

    // CreateTable: the table is the executor's; its columns in order
    std::vector<NewColumn> columns;

    // AddKey, DropKeys, AddForeignKey
    bool primary = false;
    bool numbered = false; // AddKey: the column is numbered by the engine
    QString keyName;
    QString refTable;
    QString refColumn;
};

} // namespace adox
