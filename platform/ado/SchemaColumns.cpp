/*
 * Describes each supported OLE DB schema rowset as an ordered list of typed columns plus the
 * columns its restrictions test, and fills such rowsets from what a driver reports. A schema
 * number is looked up in one static table; schemaRows then asks the driver for entries and lays
 * them out by position, so a row and its definition must agree in count and order. TABLES takes
 * another route: its rows are pulled in batches from a lister and filtered as they are stepped
 * through, and schemaRows drains that same reader when all of them are wanted. restrictionMatches
 * holds the rule by which a value passes a restriction.
 */
#include "SchemaColumns.h"

#include "ComError.h"
#include "Conversions.h"
#include "Driver.h"
#include "ProviderError.h"

#include <map>

namespace ado {

namespace {

// Short names for the column types in the table below, where only CARDINALITY writes its type out
// in full.
constexpr DataTypeEnum S = adVarWChar;
constexpr DataTypeEnum G = adGUID;
constexpr DataTypeEnum I = adInteger;
constexpr DataTypeEnum U = adUnsignedInt;
constexpr DataTypeEnum B = adBoolean;
constexpr DataTypeEnum D = adDate;
constexpr DataTypeEnum M = adLongVarWChar;
constexpr DataTypeEnum H = adUnsignedSmallInt;
constexpr DataTypeEnum W = adSmallInt;

// The table is built on the first call and never changed afterwards, so pointers to its entries
// stay valid until the program ends.
const std::map<int, SchemaDefinition> &definitions()
{
    // Each entry holds the columns in rowset order, then the zero-based column index of each
    // restriction in restriction order. The two orders may differ: the indexes entry has {0, 1, 5,
    // 9, 2}, so its third restriction tests INDEX_NAME, its fourth TYPE and its fifth TABLE_NAME.
    // Inserting or moving a column means renumbering these indexes and changing the matching row
    // built further down.
    static const std::map<int, SchemaDefinition> defs = {
        {adSchemaCatalogs, {{{"CATALOG_NAME", S}, {"DESCRIPTION", S}}, {0}}},
        {adSchemaSchemata,
         {{{"CATALOG_NAME", S},
           {"SCHEMA_NAME", S},
           {"SCHEMA_OWNER", S},
           {"DEFAULT_CHARACTER_SET_CATALOG", S},
           {"DEFAULT_CHARACTER_SET_SCHEMA", S},
           {"DEFAULT_CHARACTER_SET_NAME", S}},
          {0, 1, 2}}},
        {adSchemaTables,
         {{{"TABLE_CATALOG", S},
           {"TABLE_SCHEMA", S},
           {"TABLE_NAME", S},
           {"TABLE_TYPE", S},
           {"TABLE_GUID", G},
           {"DESCRIPTION", S},
           {"TABLE_PROPID", U},
           {"DATE_CREATED", D},
           {"DATE_MODIFIED", D}},
          {0, 1, 2, 3}}},
        {adSchemaViews,
         {{{"TABLE_CATALOG", S},
           {"TABLE_SCHEMA", S},
           {"TABLE_NAME", S},
           {"VIEW_DEFINITION", M},
           {"CHECK_OPTION", B},
           {"IS_UPDATABLE", B},
           {"DESCRIPTION", S},
           {"DATE_CREATED", D},
           {"DATE_MODIFIED", D}},
          {0, 1, 2}}},
        {adSchemaColumns,
         {{{"TABLE_CATALOG", S},
           {"TABLE_SCHEMA", S},
           {"TABLE_NAME", S},
           {"COLUMN_NAME", S},
           {"COLUMN_GUID", G},
           {"COLUMN_PROPID", U},
           {"ORDINAL_POSITION", U},
           {"COLUMN_HASDEFAULT", B},
           {"COLUMN_DEFAULT", S},
           {"COLUMN_FLAGS", U},
           {"IS_NULLABLE", B},
           {"DATA_TYPE", H},
           {"TYPE_GUID", G},
           {"CHARACTER_MAXIMUM_LENGTH", U},
           {"CHARACTER_OCTET_LENGTH", U},
           {"NUMERIC_PRECISION", H},
           {"NUMERIC_SCALE", W},
           {"DATETIME_PRECISION", U},
           {"CHARACTER_SET_CATALOG", S},
           {"CHARACTER_SET_SCHEMA", S},
           {"CHARACTER_SET_NAME", S},
           {"COLLATION_CATALOG", S},
           {"COLLATION_SCHEMA", S},
           {"COLLATION_NAME", S},
           {"DOMAIN_CATALOG", S},
           {"DOMAIN_SCHEMA", S},
           {"DOMAIN_NAME", S},
           {"DESCRIPTION", S}},
          {0, 1, 2, 3}}},
        {adSchemaIndexes,
         {{{"TABLE_CATALOG", S},
           {"TABLE_SCHEMA", S},
           {"TABLE_NAME", S},
           {"INDEX_CATALOG", S},
           {"INDEX_SCHEMA", S},
           {"INDEX_NAME", S},
           {"PRIMARY_KEY", B},
           {"UNIQUE", B},
           {"CLUSTERED", B},
           {"TYPE", H},
           {"FILL_FACTOR", I},
           {"INITIAL_SIZE", I},
           {"NULLS", I},
           {"SORT_BOOKMARKS", B},
           {"AUTO_UPDATE", B},
           {"NULL_COLLATION", I},
           {"ORDINAL_POSITION", U},
           {"COLUMN_NAME", S},
           {"COLUMN_GUID", G},
           {"COLUMN_PROPID", U},
           {"COLLATION", W},
           {"CARDINALITY", adNumeric},
           {"PAGES", I},
           {"FILTER_CONDITION", S},
           {"INTEGRATED", B}},
          {0, 1, 5, 9, 2}}},
        {adSchemaProcedures,
         {{{"PROCEDURE_CATALOG", S},
           {"PROCEDURE_SCHEMA", S},
           {"PROCEDURE_NAME", S},
           {"PROCEDURE_TYPE", W},
           {"PROCEDURE_DEFINITION", M},
           {"DESCRIPTION", S},
           {"DATE_CREATED", D},
           {"DATE_MODIFIED", D}},
          {0, 1, 2, 3}}},
        {adSchemaProcedureParameters,
         {{{"PROCEDURE_CATALOG", S},
           {"PROCEDURE_SCHEMA", S},
           {"PROCEDURE_NAME", S},
           {"PARAMETER_NAME", S},
           {"ORDINAL_POSITION", H},
           {"PARAMETER_TYPE", H},
           {"PARAMETER_HASDEFAULT", B},
           {"PARAMETER_DEFAULT", S},
           {"IS_NULLABLE", B},
           {"DATA_TYPE", H},
           {"CHARACTER_MAXIMUM_LENGTH", U},
           {"CHARACTER_OCTET_LENGTH", U},
           {"NUMERIC_PRECISION", H},
           {"NUMERIC_SCALE", W},
           {"DESCRIPTION", S},
           {"TYPE_NAME", S},
           {"LOCAL_TYPE_NAME", S}},
          {0, 1, 2, 3}}},
        {adSchemaProviderTypes,
         {{{"TYPE_NAME", S},        {"DATA_TYPE", H},
           {"COLUMN_SIZE", U},      {"LITERAL_PREFIX", S},
           {"LITERAL_SUFFIX", S},   {"CREATE_PARAMS", S},
           {"IS_NULLABLE", B},      {"CASE_SENSITIVE", B},
           {"SEARCHABLE", U},       {"UNSIGNED_ATTRIBUTE", B},
           {"FIXED_PREC_SCALE", B}, {"AUTO_UNIQUE_VALUE", B},
           {"LOCAL_TYPE_NAME", S},  {"MINIMUM_SCALE", W},
           {"MAXIMUM_SCALE", W},    {"GUID", G},
           {"TYPELIB", S},          {"VERSION", S},
           {"IS_LONG", B},          {"BEST_MATCH", B},
           {"IS_FIXEDLENGTH", B}},
          {1, 19}}},
        {adSchemaForeignKeys,
         {{{"PK_TABLE_CATALOG", S},
           {"PK_TABLE_SCHEMA", S},
           {"PK_TABLE_NAME", S},
           {"PK_COLUMN_NAME", S},
           {"PK_COLUMN_GUID", G},
           {"PK_COLUMN_PROPID", U},
           {"FK_TABLE_CATALOG", S},
           {"FK_TABLE_SCHEMA", S},
           {"FK_TABLE_NAME", S},
           {"FK_COLUMN_NAME", S},
           {"FK_COLUMN_GUID", G},
           {"FK_COLUMN_PROPID", U},
           {"ORDINAL", U},
           {"UPDATE_RULE", S},
           {"DELETE_RULE", S},
           {"PK_NAME", S},
           {"FK_NAME", S},
           {"DEFERRABILITY", W}},
          {0, 1, 2, 6, 7, 8}}},
        {adSchemaPrimaryKeys,
         {{{"TABLE_CATALOG", S},
           {"TABLE_SCHEMA", S},
           {"TABLE_NAME", S},
           {"COLUMN_NAME", S},
           {"COLUMN_GUID", G},
           {"COLUMN_PROPID", U},
           {"ORDINAL", U},
           {"PK_NAME", S}},
          {0, 1, 2}}},
        {adSchemaDBInfoLiterals,
         {{{"LiteralName", S},
           {"LiteralValue", S},
           {"InvalidChars", S},
           {"InvalidStartingChars", S},
           {"Literal", I},
           {"Supported", B},
           {"Maxlen", U}},
          {}}},
    };
    return defs;
}

} // namespace

// The result points into the static table, so callers may keep it but must not free it.
const SchemaDefinition *schemaDefinition(int schema)
{
    const auto &defs = definitions();
    auto it = defs.find(schema);
    return it == defs.end() ? nullptr : &it->second;
}

namespace {

bool isText(DataTypeEnum t)
{
    return t == adWChar || t == adVarWChar || t == adLongVarWChar || t == adChar || t == adVarChar ||
           t == adLongVarChar;
}

// Binary types report lengths as text does, but columnRow never multiplies their size by the
// octets per character.
bool isBinary(DataTypeEnum t)
{
    return t == adBinary || t == adVarBinary || t == adLongVarBinary;
}

// Lays one column out in the order of the adSchemaColumns definition, 28 values in all. Cells
// without an answer are Null but still take their place, since a value is identified by its
// position alone.
std::vector<Variant> columnRow(const ColumnEntry &e, const DialectFacts &d)
{
    const Variant null = Variant::null();
    const ColumnInfo &t = e.type;
    // A numbered column is written by the engine and never Null.
    const bool nullable = t.nullable && !t.autoIncrement;
    // Writability starts as unknown, and the type adds further bits. With OLE DB's bit values a
    // nullable fixed-length column ends as 8 + 16 + 32 + 64 = 120.
    int flags = DBCOLUMNFLAGS_WRITEUNKNOWN;
    if (t.fixedLength)
        flags |= DBCOLUMNFLAGS_ISFIXEDLENGTH;
    if (nullable)
        flags |= DBCOLUMNFLAGS_ISNULLABLE | DBCOLUMNFLAGS_MAYBENULL;
    if (t.isLong)
        flags |= DBCOLUMNFLAGS_ISLONG;
    // A numbered column loses both write bits and counts as fixed-length whatever fixedLength
    // says. The null bits were not set above, as nullable is false for it, so a numbered integer
    // ends as 16.
    if (t.autoIncrement)
        flags = (flags & ~(DBCOLUMNFLAGS_WRITE | DBCOLUMNFLAGS_WRITEUNKNOWN)) | DBCOLUMNFLAGS_ISFIXEDLENGTH;
    Variant charLength = null, octetLength = null, precision = null, scale = null, datetime = null;
    // Lengths and precision exclude each other: text and binary types get lengths, Booleans,
    // GUIDs, dates and times get neither, and the remaining types get a precision. Whatever is not
    // set here stays Null.
    if (isText(t.type) || isBinary(t.type)) {
        charLength = int32_t(t.definedSize);
        // A length in octets given by the driver wins. Otherwise short text is scaled by the
        // dialect: 50 characters at 4 octets give 200. Long text keeps its size unscaled; a size
        // such as 1073741823 times 4 would not fit int32_t.
        octetLength = int32_t(
            e.octets ? *e.octets
                     : (isText(t.type) && !t.isLong ? t.definedSize * d.octetsPerCharacter : t.definedSize));
    } else if (t.type != adBoolean && t.type != adGUID && t.type != adDate && t.type != adDBDate &&
               t.type != adDBTime && t.type != adDBTimeStamp) {
        precision = int16_t(t.precision);
        // Only the exact decimal types carry a scale, and a stored 255 is reported as 0.
        if (t.type == adNumeric || t.type == adDecimal)
            scale = int16_t(t.numericScale == 255 ? 0 : t.numericScale);
    }
    // Only times and timestamps report this precision; a negative value in the dialect leaves the
    // cell Null.
    if ((t.type == adDBTimeStamp || t.type == adDBTime) && d.datetimePrecision >= 0)
        datetime = int32_t(d.datetimePrecision);
    // COLUMN_HASDEFAULT is derived from the default itself, so a Null default means there is none.
    // An ordinal of 0 or less is reported as Null instead of as a position.
    return {e.catalog,
            e.schema,
            e.table,
            e.name,
            null,
            null,
            e.ordinal > 0 ? Variant(int32_t(e.ordinal)) : null,
            !e.defaultValue.isNull(),
            e.defaultValue,
            int32_t(flags),
            nullable,
            int32_t(t.type),
            null,
            charLength,
            octetLength,
            precision,
            scale,
            datetime,
            null,
            null,
            null,
            null,
            null,
            null,
            null,
            null,
            null,
            e.description};
}

} // namespace

// Asks the driver one question per schema and turns each entry into a row. The values in each list
// must follow the order of that schema's definition, as nothing here checks them against it. The
// first row sets the store's column count, so Null placeholders are needed even at the end of a
// row.
SchemaRows schemaRows(Driver &driver, SchemaEnum schema, const std::vector<Variant> &r)
{
    const Variant null = Variant::null();
    SchemaRows out;
    switch (schema) {
    case adSchemaCatalogs:
        for (const CatalogEntry &e : driver.catalogs(r))
            out.push_back({e.name, e.description});
        break;
    case adSchemaSchemata:
        for (const SchemaEntry &e : driver.schemata(r))
            out.push_back({e.catalog, e.name, e.owner, null, null, e.characterSet});
        break;
    case adSchemaTables: {
        // This reader applies the restrictions itself, so only tables that pass arrive here.
        auto rows = tableRows(driver, r);
        // One buffer serves all rows: every cell is overwritten on each step, Nulls included, so
        // nothing of the previous table stays behind.
        std::vector<Variant> row(size_t(rows->columnCount()));
        while (rows->next()) {
            for (size_t i = 0; i < row.size(); ++i)
                row[i] = rows->rawValue(int(i));
            out.push_back(row);
        }
        break;
    }
    case adSchemaViews:
        for (const ViewEntry &e : driver.views(r))
            out.push_back({e.catalog, e.schema, e.name, e.definition, e.checkOption, e.isUpdatable,
                           e.description, null, null});
        break;
    case adSchemaColumns: {
        const DialectFacts &d = driver.dialect();
        for (const ColumnEntry &e : driver.columns(r))
            out.push_back(columnRow(e, d));
        break;
    }
    // The index's catalog and schema repeat those of its table. FILL_FACTOR, SORT_BOOKMARKS,
    // AUTO_UPDATE and NULL_COLLATION are constants, not driver answers, and NULLS depends only on
    // whether the index is unique. COLLATION is 2 for a descending column and 1 for an ascending
    // one.
    case adSchemaIndexes:
        for (const IndexColumnEntry &e : driver.indexes(r))
            out.push_back({e.catalog,
                           e.schema,
                           e.table,
                           e.catalog,
                           e.schema,
                           e.name,
                           e.primaryKey,
                           e.unique,
                           e.clustered,
                           int16_t(e.type),
                           int32_t(100),
                           null,
                           int32_t(e.unique ? 2 : 4),
                           false,
                           true,
                           int32_t(2),
                           int32_t(e.ordinal),
                           e.column,
                           null,
                           null,
                           int16_t(e.descending ? 2 : 1),
                           null,
                           null,
                           e.filter,
                           null});
        break;
    case adSchemaPrimaryKeys:
        for (const KeyColumnEntry &e : driver.primaryKeys(r))
            out.push_back({e.catalog, e.schema, e.table, e.column, null, null, int32_t(e.ordinal), e.name});
        break;
    // The primary key side fills cells 0 to 5 and the foreign key side cells 6 to 11, each ending
    // in two Nulls for GUID and PROPID. The restrictions rely on this layout: they test columns 0
    // to 2 and 6 to 8.
    case adSchemaForeignKeys:
        for (const ForeignKeyColumnEntry &e : driver.foreignKeys(r))
            out.push_back({e.pkCatalog, e.pkSchema, e.pkTable, e.pkColumn, null, null, e.fkCatalog,
                           e.fkSchema, e.fkTable, e.fkColumn, null, null, int32_t(e.ordinal), e.updateRule,
                           e.deleteRule, e.pkName, e.fkName, int16_t(e.deferrability)});
        break;
    case adSchemaProcedures:
        for (const ProcedureEntry &e : driver.procedures(r))
            out.push_back(
                {e.catalog, e.schema, e.name, int16_t(e.type), e.definition, e.description, null, null});
        break;
    // Lengths, precision and scale are not reported for parameters; four Nulls hold cells 10 to
    // 13. TYPE_NAME and LOCAL_TYPE_NAME get the same value.
    case adSchemaProcedureParameters:
        for (const ProcedureParameterEntry &e : driver.procedureParameters(r))
            out.push_back({e.catalog, e.schema, e.procedure, e.name, e.ordinal, int16_t(e.direction),
                           e.hasDefault, e.defaultValue, e.nullable, int16_t(e.type), null, null, null, null,
                           e.description, e.typeName, e.typeName});
        break;
    // types() takes no restrictions, so the rows are unfiltered here, although the definition lets
    // DATA_TYPE and BEST_MATCH be restricted.
    case adSchemaProviderTypes:
        for (const TypeEntry &e : driver.types())
            out.push_back({e.name,
                           int32_t(e.type),
                           e.columnSize,
                           e.literalPrefix,
                           e.literalSuffix,
                           e.createParams,
                           e.nullable,
                           e.caseSensitive,
                           e.searchable,
                           e.unsignedAttribute,
                           e.fixedPrecisionScale,
                           e.autoUnique,
                           e.localTypeName,
                           e.minimumScale,
                           e.maximumScale,
                           null,
                           null,
                           null,
                           e.isLong,
                           e.bestMatch,
                           e.fixedLength});
        break;
    case adSchemaDBInfoLiterals:
        for (const LiteralEntry &e : driver.literals())
            out.push_back({e.name, e.value, e.invalidChars, e.invalidStartingChars, int32_t(e.literal),
                           e.supported, int32_t(e.maxLength)});
        break;
    // A schema without a case gives an empty result and no error, so callers that must tell the
    // two apart need schemaDefinition, which returns nullptr for an unknown number.
    default:
        break;
    }
    return out;
}

std::vector<ColumnInfo> schemaColumnInfos(const SchemaDefinition &definition)
{
    std::vector<ColumnInfo> columns;
    for (const auto &c : definition.columns) {
        ColumnInfo info;
        info.name = QString::fromLatin1(c.name);
        info.type = c.type;
        // The sizes are nominal: they follow from the column type alone, not from the values a
        // driver returns.
        info.definedSize =
            c.type == adWChar || c.type == adVarWChar ? 128 : (c.type == adLongVarWChar ? 1073741823 : 4);
        // Every column is declared nullable, because the rows above leave many cells Null.
        info.nullable = true;
        columns.push_back(info);
    }
    return columns;
}

// An unset restriction is tested first, so it lets even a Null value through. After that, a Null
// value fails every restriction that is set.
bool restrictionMatches(const Variant &r, const Variant &v, bool caseSensitive)
{
    if (r.isEmpty() || r.isNull() || r.isMissing())
        return true;
    if (v.isNull())
        return false;
    // The case flag matters only when both sides are strings.
    if (r.vt() == vbString && v.vt() == vbString)
        return v.stringValue().compare(r.stringValue(),
                                       caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
    // The sides may differ in variant type, so they are compared as Doubles first: the number 130
    // matches the string "130". If a conversion raises ComError, as for a word, both are compared
    // as text instead.
    try {
        return CDbl(v) == CDbl(r);
    } catch (const ComError &) {
        return CStr(v) == CStr(r);
    }
}

namespace {

// The TABLES rowset over a lister: one batch of the driver's rows is held at a time.
class TableRows : public DriverResult
{
public:
    // The restrictions go to the lister and are also copied, because passes() tests every row
    // again; the result is right even if the lister returns too many tables. The definition is
    // dereferenced without a test, which relies on adSchemaTables staying in the table above.
    TableRows(Driver &driver, const std::vector<Variant> &restrictions)
        : m_lister(driver.listTables(restrictions))
        , m_restrictions(restrictions)
        , m_caseSensitive(driver.dialect().namesCaseSensitive)
        , m_columns(schemaColumnInfos(*schemaDefinition(adSchemaTables)))
    {
    }

    int columnCount() const override { return int(m_columns.size()); }
    const ColumnInfo &column(int index) const override { return m_columns[size_t(index)]; }
    // Steps through the batch, skipping rows that fail the restrictions, and fetches another batch
    // when it runs out. An empty or wholly rejected batch does not end the listing; only a null
    // lister or one that returns false does.
    bool next() override
    {
        for (;;) {
            // m_row starts at size_t(-1), so this increment wraps to 0 for the first row of a
            // batch. Before the first fetch the batch is empty, and control falls through to the
            // lister.
            if (++m_row < m_batch.size()) {
                if (passes(m_batch[m_row]))
                    return true;
                continue;
            }
            if (!m_lister || !m_lister->next(m_batch, kBatch)) {
                // Dropping the lister makes later calls return false again, and clearing the batch
                // makes rawValue raise NoCurrentRecord instead of returning an old row.
                m_lister.reset();
                m_batch.clear();
                return false;
            }
            m_row = size_t(-1);
        }
    }
    Variant value(int index) const override { return rawValue(index); }
    Variant rawValue(int index) const override
    {
        // This one test covers both ends: before the first next() m_row is the largest size_t, and
        // after the last the batch is empty.
        if (m_row >= m_batch.size())
            raiseAdo(err::NoCurrentRecord);
        return valueOf(m_batch[m_row], index);
    }
    int64_t rowsAffected() const override { return 0; }
    // Call this only after next() has returned true, since it indexes the batch directly. Null
    // cells are not written to the row.
    void storeRow(RowStore::Writer &row, int count) const override
    {
        const TableEntry &e = m_batch[m_row];
        for (int i = 0; i < count; ++i)
            if (const Variant v = valueOf(e, i); !v.isNull())
                row.setVariant(i, v);
    }

private:
    static constexpr size_t kBatch = 512;

    // The index is a column position in the adSchemaTables definition. GUID, PROPID and the two
    // dates (4, 6, 7 and 8) have no source in the entry and come out Null, so moving a column
    // there means changing these cases.
    static Variant valueOf(const TableEntry &e, int index)
    {
        switch (index) {
        case 0:
            return e.catalog;
        case 1:
            return e.schema;
        case 2:
            return e.name;
        case 3:
            return Variant(e.type);
        case 5:
            return e.description;
        default:
            return Variant::null();
        }
    }

    // A short list leaves the remaining columns untested, and restrictions past the fourth are
    // ignored. The loop index can double as the column index because the TABLES restrictions are
    // columns 0 to 3.
    bool passes(const TableEntry &e) const
    {
        // The restrictions test TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME and TABLE_TYPE, in that order.
        for (size_t i = 0; i < m_restrictions.size() && i < 4; ++i)
            if (!restrictionMatches(m_restrictions[i], valueOf(e, int(i)), m_caseSensitive))
                return false;
        return true;
    }

    // Null once the listing is used up.
    std::unique_ptr<TableLister> m_lister;
    std::vector<Variant> m_restrictions;
    bool m_caseSensitive;
    std::vector<ColumnInfo> m_columns;
    std::vector<TableEntry> m_batch;
    // Position in m_batch; a value at or past its size means there is no current row.
    size_t m_row = size_t(-1);
};

} // namespace

// The listing is opened here, but no batch is requested until the first next(). The caller owns
// the reader.
std::unique_ptr<DriverResult> tableRows(Driver &driver, const std::vector<Variant> &restrictions)
{
    return std::make_unique<TableRows>(driver, restrictions);
}

} // namespace ado
