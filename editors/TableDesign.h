#pragma once
// The table designer's rules apart from its window: a design row per table column, the type list of a
// provider with the creation parameters of its types, the SQL type text of a row, and the statements
// that create a table and change its indexes and keys, each in the dialect of the driver name
// (DataBases::DriverName), or of the engine behind it where the data layer's table does not hold that
// name (MariaDB and MySQL through a driver of any file name).
//
// Names in statements are quoted with the provider's quote characters, a closing quote inside a name
// doubled, so no name can end the quoted identifier early.

#include "AlterChange.h"
#include "AlterStatements.h"
#include "DialectFacts.h"
#include "Variant.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace TableDesign {

// The Unique column: no key, a unique index of the column alone, or the column alone as primary key.
enum class KeyMarker { None, Unique, Primary };
// The grid's values: False, True and 1.
Variant markerValue(KeyMarker marker);
KeyMarker markerOf(const Variant &v);

// One grid row as the designer compares and writes it.
struct DesignRow
{
    QString name;
    int32_t typeCode = 0; // an ADO data type number, 0 for a numbered column
    QString typeLabel;
    Variant size = Variant::null();  // a Long or Null
    Variant scale = Variant::null(); // a Long or Null
    bool nullable = true;
    KeyMarker unique = KeyMarker::None;
    QString foreign;  // table, the character 0 and column; empty for none
    int position = 0; // the row's place in the loaded structure; 0 for a row the user added
    bool operator==(const DesignRow &) const = default;
};

// One row of the provider's type rowset.
struct ProviderType
{
    QString name;
    int32_t dataType = 0;
    bool autoUnique = false;
    Variant createParams; // Null or the comma-separated parameter names
    bool bestMatch = false;
    int64_t columnSize = 0; // the longest value of the type (characters of a text), 0 where not told
};

// The types a connection offers and how its statements name them.
class TypeCatalog
{
public:
    // Builds the list for `driver` (a driver name, DataBases::DriverName) from the provider's types, in
    // their order; `facts` are the connection's dialect's (Dialect::facts).
    void Build(const QString &driver, const QString &quote, const QString &quoteSuffix,
               const std::vector<ProviderType> &types, const ado::DialectFacts &facts);

    QString driver;
    ado::DialectFacts facts; // the connection's dialect (Dialect::facts)
    QString quote;
    QString quoteSuffix;
    int32_t textType = 202;
    int32_t dateType = 135;
    int32_t memoType = 203;
    // Provider type name to its number of creation parameters.
    std::map<QString, int> typeParams;
    // Every label a row's type can have, with its code: the engine's own type names as it writes them,
    // the generic labels that no engine type name stands for, then the ADO names (taken, never offered).
    std::vector<std::pair<QString, int32_t>> labels;
    // The Type column's list: the generic labels that no engine name stands for, then the engine's own
    // names in alphabetical order (a name that begins another before it); no ADO names.
    std::vector<std::pair<QString, int32_t>> offered;
    std::vector<ProviderType> types;

    // The option-list format of the Type column: one separated item of the offered labels, open for a
    // type typed with its size ("DECIMAL(10,2)") that the designer takes apart.
    QString optionFormat() const;
    // The label and code a typed or picked name stands for: the engine's type of that name (in any case,
    // also with the "_" in front that marks a provider's type; so "Integer" on SQLite is its INTEGER), a
    // generic label, an ADO name. None for a name this database does not know.
    std::optional<std::pair<QString, int32_t>> resolve(const QString &typed) const;
    // The label is one of the engine's own type names.
    bool isEngineLabel(const QString &label) const;
    // 0, 1 (a size) or 2 (precision and scale).
    int TypeParamCount(int32_t code, const QString &label) const;
    // What the Size of a row of the type is: nothing (the type takes no size), a length (of a text or of
    // bytes), the digits of a second's fraction (0 to 6), another number the type may be given (MySQL's
    // display width of an integer, "TINYINT(1)"), or the precision of an exact number.
    enum class SizeKind { None, Length, Fraction, Width, Precision };
    SizeKind SizeKindOf(int32_t code, const QString &label) const;
    // Why the Size or Scale text typed for a row of the type cannot be taken; empty where it can (and for
    // a text that is no whole number, which the cell refuses by itself).
    QString SizeRefusal(int32_t code, const QString &label, const QString &size) const;
    QString ScaleRefusal(int32_t code, const QString &label, const QString &scale) const;
    // Date and time types give the date type, the narrow text types the text type.
    int32_t GenericType(int32_t code) const;
    // The provider's SQL name of a row's type; error 5 "Provider can't translate ADO type " and the
    // label where there is none.
    QString SqlTypeName(const DesignRow &row) const;
    // The type name with "(size)" or "(size,scale)".
    QString ColumnTypeText(const DesignRow &row) const;
    // The label a code shows when only the code is known: AutoNumber for a numbered column, else the
    // generic label of the code, else the engine's own type of the code (its best match first), else the
    // ADO name.
    QString labelOf(int32_t code) const;
    // What a column of another system proposes here (the export's new table): the type this engine makes
    // for it, with its size, precision and scale where the type takes them. A text too long for the
    // engine's sized text type, or of no known length, becomes its long text, and so does a kind the engine
    // has no type of. A text that is to be the key takes a sized text where the engine's keys take no long
    // one (DialectFacts::keyTextLength), as long as a key's text may be.
    DesignRow Proposal(int32_t code, int32_t definedSize, int precision, int scale, bool isLong,
                       bool key = false) const;

    QString QuoteName(const QString &name) const;
    // The provider's statements, with its quote characters.
    adox::AlterStatements statements() const;
    // The longest name the engine takes, in bytes of UTF-8 (0: no limit).
    int maxNameLength = 0;
    // The name of an object the designer makes for a column ("UK_", "PK_", "FK_" and the table and
    // column names), fitted to maxNameLength: a name too long keeps its beginning and ends in a short
    // fingerprint of the whole, so two names that differ only past the limit stay apart.
    QString ObjectName(const QString &prefix, const QString &table, const QString &column) const;

private:
    // `anotherSystems`: for a type named by its ADO name (a column of another system's table).
    std::optional<QString> bestMatchName(int32_t code, bool anotherSystems = false) const;
    // A label as it stands for a type: the label `resolve` gives, with its code where that differs.
    std::pair<QString, int32_t> canonical(int32_t code, const QString &label) const;
    // The engine's own type names as the list gives them.
    std::set<QString> m_engineNames;
    // The generic labels an engine's name of the same spelling stands for, with their codes.
    std::vector<std::pair<QString, int32_t>> m_standsFor;
    // The generic labels spelled as one of the engine's type names, whether they stand for it or not.
    std::set<QString> m_twinned;
};

// A type typed with its size, "DECIMAL(10,2)" or "VARCHAR(30)": the name and the numbers. `sized` is
// false for a text without a size part, whose name is the whole text.
struct TypedType
{
    QString name;
    Variant size = Variant::null();
    Variant scale = Variant::null();
    bool sized = false;
};
TypedType SplitTypedType(const QString &text);

// What the Type column's Change does to Size and Scale: a type without parameters keeps the row's size
// and scale aside and clears them, a type whose one parameter is a length brings the length back (20 on a
// row newly edited), a type with two the scale; so switching a row's type back and forth restores what it
// had. A parameter of another kind (a second's fraction, a display width) is no length: it starts empty,
// and the length stays aside for a text type chosen later.
class SizeMemory
{
public:
    void TypeChanged(int row, int paramCount, Variant &size, Variant &scale, bool lengthKind = true);

private:
    int m_row = 0;
    Variant m_size = int32_t(20);
    Variant m_scale = int32_t(0);
    std::optional<bool> m_sizeIsLength; // what the row's size was, once the row's type has changed
};

// ---- checks before anything is sent ----
// The first fault of a design that no statement should see: an empty or repeated column name, a size or
// scale that is not a whole number, two Primary rows. Empty when the design can go. `row` gets the row
// (from 1) the fault is of, 0 for a fault of the whole design.
QString DesignFault(const std::vector<DesignRow> &rows, int *row = nullptr);
// The referenced table and column of a Foreign entry: the list's value (table, the character 0, column)
// or the text it shows, "table.column", as typed where no list is offered. False for anything else.
bool ReadReference(const QString &foreign, QString *table, QString *column);

// ---- statements ----
// CREATE TABLE with a definition per row: quoted name, type text, " NOT NULL", " PRIMARY KEY" or
// " UNIQUE" inline (Advantage: " CONSTRAINT NOT NULL" and only the primary key inline).
QString CreateTableStatement(const TypeCatalog &types, const QString &table,
                             const std::vector<DesignRow> &rows);
// The statement that adds a unique or primary index on the given column list when the catalog
// cannot; empty for a non-unique index, which has no statement.
QString AddIndexStatement(const TypeCatalog &types, const QString &table, const QString &indexName,
                          const QStringList &columns, bool unique, bool primary);
// Drops the single-column indexes of a column on "~myodbc3.dll": the primary key, or the index that
// bears the column's name.
QString DropColumnIndexStatement(const TypeCatalog &types, const QString &table, const DesignRow &oldRow,
                                 const QString &indexName);
// Drops an index the catalog could not drop; empty where the provider has no statement for it.
QString DropIndexStatement(const TypeCatalog &types, const QString &table, const QString &index,
                           bool primary);
QString DropConstraintStatement(const TypeCatalog &types, const QString &table, const QString &constraint);
QString AddForeignKeyStatement(const TypeCatalog &types, const QString &table, const DesignRow &row);
// The statements of the alter step.
QString DropColumnStatement(const TypeCatalog &types, const QString &table, const DesignRow &oldRow);
QString RenameColumnStatement(const TypeCatalog &types, const QString &table, const DesignRow &oldRow,
                              const DesignRow &newRow);
QString AlterColumnStatement(const TypeCatalog &types, const QString &table, const DesignRow &newRow);
// The type label, size or scale differ.
bool TypeChanged(const DesignRow &oldRow, const DesignRow &newRow);
// The provider's own modification after the standard statement failed; one or two statements, none
// where the user is to correct the standard one.
QStringList ModifyColumnStatements(const TypeCatalog &types, const QString &table, const DesignRow &oldRow,
                                   const DesignRow &newRow);
QString AddColumnStatement(const TypeCatalog &types, const QString &table, const DesignRow &row);
// The provider's own way of adding a column after the standard statement failed; empty where the user is
// to correct the standard one.
QString ProviderAddColumnStatement(const TypeCatalog &types, const QString &table, const DesignRow &row);

// A design row as the catalog makes it: type, size or precision and scale, nullability, numbering, and the
// type as statements write it (or why there is none).
adox::NewColumn NewColumnOf(const TypeCatalog &types, const DesignRow &row);

// ---- the alter plan ----
// Element k of two rows differs: exactly one Null, or unequal values.
bool CellChanged(const Variant &a, const Variant &b);

struct AlterStep
{
    enum Kind {
        DropColumn,
        RenameColumn,
        ModifyColumn,
        AddColumn,
        AddKey,
        DropKeys,
        DropForeignKey,
        AddForeignKey
    };
    Kind kind;
    DesignRow oldRow; // the loaded row (drop, rename, modify, keys)
    DesignRow newRow; // the row as designed
    int gridRow = 0;  // the grid row being processed; 0 for drops
};
// What the alter step does, in its order: drops of deleted rows, then per grid row a rename, a
// modification, the key marker and the reference, or the addition of a new row with its key. A
// changed reference drops the column's old single-column foreign key before it adds the new one; a
// cleared one drops that foreign key alone. A new row marked Unique or Primary gets a key index.
std::vector<AlterStep> AlterPlan(const std::vector<DesignRow> &loaded, const std::vector<DesignRow> &rows);
// The plan as the catalog's changes of `table`: a rename and a modification of one row are one change, a
// new row's key index comes with its column (the primary key exactly when the table has none), a key gets
// the name "UK_" table "_" column (fitted to the engine). Raises where a changed type has no
// name in the provider's statements.
std::vector<adox::AlterChange> AlterChanges(const TypeCatalog &types, const QString &table,
                                            const std::vector<AlterStep> &plan);
// A new table `name` of `rows`, each marked row with its "PK_" or "UK_" index.
adox::AlterChange CreateChange(const TypeCatalog &types, const QString &name,
                               const std::vector<DesignRow> &rows);
// The new table followed by the foreign key of each row with a reference, named "FK_" table "_" column.
std::vector<adox::AlterChange> CreateChanges(const TypeCatalog &types, const QString &name,
                                             const std::vector<DesignRow> &rows);

// ---- structure reading from schema rowsets ----
struct ColumnRow
{
    QString name;
    int32_t dataType = 0;
    int32_t flags = 0;
    bool autoNumbered = false; // where the provider says so apart from the flags
    Variant maxLength;
    Variant precision;
    Variant scale;
    bool nullable = true;
    // The column's type as the server writes it, where it tells it ("datetime(3)", "tinyint(1)"): the size
    // of a type whose size is no length.
    QString declaredType;
};
struct IndexRow
{
    QString table;
    QString name;
    QString column;
    int ordinal = 1;
    bool unique = false;
    bool primary = false;
};
struct ForeignKeyRow
{
    QString pkTable;
    QString pkColumn;
    QString fkColumn;
    QString name;
    int ordinal = 1;
};
// The design rows of a table's columns, key markers and single-column foreign keys. Columns are
// numbered when the provider says so (COLUMN_FLAGS And 28 = 16 where the flags are all it has). The
// indexes' unique rows are taken in any order; a multi-column index marks nothing, nor does a
// multi-column foreign key, whichever of its rows comes first.
std::vector<DesignRow> ReadStructure(const TypeCatalog &types, const std::vector<ColumnRow> &columns,
                                     const std::vector<IndexRow> &indexes,
                                     const std::vector<ForeignKeyRow> &keys, bool flagsTellNumbering);
// The key markers of unique indexes of one column, in any order: Primary for the primary key's, Unique
// for the others'. An index that lets values repeat, or spans several columns, marks nothing (a column
// shown as Unique is one whose values cannot repeat by themselves).
void MarkUniqueIndexes(std::vector<DesignRow> &rows, const std::vector<IndexRow> &indexes);
// The Foreign column's choices: every single-column index of the catalog and schema, as
// (label "table.column", value "table" 0 "column"), after an empty first entry.
std::vector<std::pair<QString, QString>> ReferenceList(const std::vector<IndexRow> &indexes);
// The array-form option list of those choices (labels and values of the saved form).
Variant ReferenceOptionArray(const std::vector<std::pair<QString, QString>> &list);
// The Type column's format lists names as literals: a double quote in a name is doubled.
QString OptionLiteral(const QString &text);

} // namespace TableDesign
