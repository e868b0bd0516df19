/*
 * Checks what a connection's OpenSchema answers about a small SQLite fixture database: the columns
 * of each schema recordset, the rows it holds, and the errors for requests it refuses. Each test
 * builds the fixture, opens its own connection and compares results with literal expectations.
 * Restrictions go in as a positional array, and the recordsets that come back are mostly flattened
 * into lists of text, so one comparison covers content, row order and row count together. The
 * literals test searches with Find instead, where the order of rows does not matter.
 */
#include "AdoFixture.h"

#include "Conversions.h"

using namespace ado;

namespace {

// Reads the field collection alone, so the recordset's current row stays where it was.
QStringList fieldNames(const std::shared_ptr<Recordset> &rs)
{
    QStringList out;
    for (const auto &f : rs->Fields())
        out << f->Name();
    return out;
}

// Joins the chosen fields of each remaining row with "|", as in "tags|tag|1". The walk starts at
// the current row and leaves the recordset at its end, so a second call on the same recordset
// gives an empty list.
QStringList rowsOf(const std::shared_ptr<Recordset> &rs, const QStringList &fields)
{
    QStringList out;
    for (; !rs->EOF_(); rs->MoveNext()) {
        QStringList parts;
        for (const QString &f : fields) {
            const Variant v = rs->Fields().Item(f)->Value();
            // Null gets a visible mark, so an expectation can tell it from an empty text.
            parts << (v.isNull() ? QStringLiteral("<null>") : CStr(v));
        }
        out << parts.join(u'|');
    }
    return out;
}

// Position decides which column a value restricts, and an empty Variant leaves its column open.
// For tables, three empty values and then "TABLE" restrict the fourth column, TABLE_TYPE. Trailing
// positions may be left out.
Variant restrictions(std::initializer_list<Variant> values)
{
    return Variant(SafeArray::fromList(std::vector<Variant>(values)));
}

} // namespace

TEST_F(AdoFixture, SchemaRowsetsHaveTheOleDbColumns)
{
    const QString path = makeFixture();
    auto cnn = open(path);
    const struct
    {
        int schema;
        // Only the leading names, in order: callers may read fields by index, so a shifted column
        // matters as much as a missing one.
        const char *firstColumns;
        // The full number of columns, including those not named above: for adSchemaColumns 12
        // names are listed and 28 are expected.
        int count;
    } cases[] = {
        {adSchemaCatalogs, "CATALOG_NAME,DESCRIPTION", 2},
        {adSchemaSchemata, "CATALOG_NAME,SCHEMA_NAME,SCHEMA_OWNER", 6},
        {adSchemaTables, "TABLE_CATALOG,TABLE_SCHEMA,TABLE_NAME,TABLE_TYPE,TABLE_GUID,DESCRIPTION", 9},
        {adSchemaColumns,
         "TABLE_CATALOG,TABLE_SCHEMA,TABLE_NAME,COLUMN_NAME,COLUMN_GUID,COLUMN_PROPID,ORDINAL_POSITION,"
         "COLUMN_HASDEFAULT,COLUMN_DEFAULT,COLUMN_FLAGS,IS_NULLABLE,DATA_TYPE",
         28},
        {adSchemaIndexes,
         "TABLE_CATALOG,TABLE_SCHEMA,TABLE_NAME,INDEX_CATALOG,INDEX_SCHEMA,INDEX_NAME,PRIMARY_KEY,UNIQUE",
         25},
        {adSchemaProcedures, "PROCEDURE_CATALOG,PROCEDURE_SCHEMA,PROCEDURE_NAME,PROCEDURE_TYPE", 8},
        {adSchemaProcedureParameters, "PROCEDURE_CATALOG,PROCEDURE_SCHEMA,PROCEDURE_NAME,PARAMETER_NAME", 17},
        {adSchemaProviderTypes, "TYPE_NAME,DATA_TYPE,COLUMN_SIZE,LITERAL_PREFIX,LITERAL_SUFFIX,CREATE_PARAMS",
         21},
        {adSchemaViews, "TABLE_CATALOG,TABLE_SCHEMA,TABLE_NAME,VIEW_DEFINITION", 9},
        {adSchemaForeignKeys, "PK_TABLE_CATALOG,PK_TABLE_SCHEMA,PK_TABLE_NAME,PK_COLUMN_NAME", 18},
        {adSchemaPrimaryKeys,
         "TABLE_CATALOG,TABLE_SCHEMA,TABLE_NAME,COLUMN_NAME,COLUMN_GUID,COLUMN_PROPID,ORDINAL,PK_NAME", 8},
        {adSchemaDBInfoLiterals, "LiteralName,LiteralValue,InvalidChars,InvalidStartingChars", 7},
    };
    for (const auto &c : cases) {
        auto rs = cnn->OpenSchema(c.schema);
        const QStringList names = fieldNames(rs);
        EXPECT_EQ(names.size(), c.count) << c.schema;
        const QStringList first = QString::fromLatin1(c.firstColumns).split(u',');
        // mid() gives a shorter list when there are too few names, so a short recordset fails the
        // comparison here rather than reading out of range.
        EXPECT_EQ(names.mid(0, first.size()), first) << c.schema;
        EXPECT_EQ(rs->CursorLocation(), adUseClient);
    }
}

TEST_F(AdoFixture, SchemaRowsetsOfTheFixture)
{
    const QString path = makeFixture();
    auto cnn = open(path);
    // The view big_customers must not appear among these rows, since the type restriction admits
    // only "TABLE".
    EXPECT_EQ(
        rowsOf(cnn->OpenSchema(adSchemaTables,
                               restrictions({Variant(), Variant(), Variant(), Variant("TABLE")})),
               {"TABLE_CATALOG", "TABLE_NAME", "TABLE_TYPE"}),
        QStringList({"main|customers|TABLE", "main|notes|TABLE", "main|orders|TABLE", "main|tags|TABLE"}));
    EXPECT_EQ(rowsOf(cnn->OpenSchema(adSchemaViews), {"TABLE_NAME", "VIEW_DEFINITION"}),
              QStringList({"big_customers|CREATE VIEW big_customers AS SELECT id, name FROM customers WHERE "
                           "balance > 50"}));
    // customer_id may not be Null and has flags 24; the two nullable columns both have 120, which
    // is 96 more.
    EXPECT_EQ(
        rowsOf(
            cnn->OpenSchema(adSchemaColumns, restrictions({Variant("main"), Variant(), Variant("orders")})),
            {"COLUMN_NAME", "ORDINAL_POSITION", "DATA_TYPE", "IS_NULLABLE", "NUMERIC_PRECISION",
             "NUMERIC_SCALE", "CHARACTER_MAXIMUM_LENGTH", "COLUMN_FLAGS"}),
        // An INTEGER column holds SQLite's 64-bit integers: 19 digits.
        QStringList({"order_no|1|3|False|19|<null>|<null>|16", "customer_id|2|3|False|19|<null>|<null>|24",
                     "amount|3|131|True|10|2|<null>|120", "placed|4|135|True|<null>|<null>|<null>|120"}));
    // Restrictions compare without regard to case, as SQLite names do.
    EXPECT_EQ(rowsOf(cnn->OpenSchema(adSchemaColumns,
                                     restrictions({Variant(), Variant(), Variant("TAGS"), Variant("Label")})),
                     {"TABLE_NAME", "COLUMN_NAME", "CHARACTER_MAXIMUM_LENGTH"}),
              QStringList({"tags|label|1073741823"}));
    // The table name is the fifth restriction for indexes, not the third as for columns.
    // customers_name stands before PrimaryKey, though sorting by character code would put the
    // capital P first.
    EXPECT_EQ(rowsOf(cnn->OpenSchema(adSchemaIndexes, restrictions({Variant(), Variant(), Variant(),
                                                                    Variant(), Variant("customers")})),
                     {"INDEX_NAME", "PRIMARY_KEY", "UNIQUE", "ORDINAL_POSITION", "COLUMN_NAME"}),
              QStringList({"customers_name|False|True|1|name", "PrimaryKey|True|True|1|id"}));
    // Unique indexes come first, so a walk that stops at the first non-unique one sees them all.
    EXPECT_EQ(
        rowsOf(cnn->OpenSchema(adSchemaIndexes), {"TABLE_NAME", "INDEX_NAME", "UNIQUE"}),
        QStringList({"customers|customers_name|True", "customers|PrimaryKey|True", "orders|PrimaryKey|True",
                     "tags|sqlite_autoindex_tags_1|True", "orders|orders_by_customer|False"}));
    EXPECT_EQ(
        rowsOf(cnn->OpenSchema(adSchemaPrimaryKeys, restrictions({Variant(), Variant(), Variant("tags")})),
               {"TABLE_NAME", "COLUMN_NAME", "ORDINAL"}),
        QStringList({"tags|tag|1"}));
    // Three positions describe the referenced table and the next three the referencing one. The
    // third is left open and the sixth is "orders", so this asks which tables orders points to.
    EXPECT_EQ(rowsOf(cnn->OpenSchema(adSchemaForeignKeys,
                                     restrictions({Variant("main"), Variant(), Variant(), Variant("main"),
                                                   Variant(), Variant("orders")})),
                     {"PK_TABLE_NAME", "PK_COLUMN_NAME", "FK_TABLE_NAME", "FK_COLUMN_NAME", "ORDINAL",
                      "DELETE_RULE"}),
              QStringList({"customers|id|orders|customer_id|1|CASCADE"}));
    // The single row has a catalog but a Null schema name.
    EXPECT_EQ(rowsOf(cnn->OpenSchema(adSchemaSchemata), {"CATALOG_NAME", "SCHEMA_NAME"}),
              QStringList({"main|<null>"}));
    // A supported schema with nothing to list gives an open recordset already at its end, not an
    // error.
    EXPECT_TRUE(cnn->OpenSchema(adSchemaProcedures)->EOF_());
}

// Looks up single rows with Find, so the cases need not follow the recordset's row order.
TEST_F(AdoFixture, InformationLiteralsAndProviderTypes)
{
    const QString path = makeFixture();
    auto cnn = open(path);
    auto literals = cnn->OpenSchema(adSchemaDBInfoLiterals);
    const struct
    {
        const char *name;
        const char *field;
        const char *value;
    } cases[] = {
        {"QUOTE", "LiteralValue", "\""},
        {"QUOTE_SUFFIX", "LiteralValue", "\""},
        {"CATALOG_SEPARATOR", "LiteralValue", "."},
        {"TABLE_NAME", "InvalidChars", "\""},
        {"TABLE_NAME", "InvalidStartingChars", "0123456789"},
    };
    for (const auto &c : cases) {
        // Starting from the first row each time makes the cases independent of each other; a
        // search from the current row would miss any match lying before it.
        literals->Find(QStringLiteral("LiteralName='%1'").arg(QString::fromLatin1(c.name)), 0,
                       adSearchForward, Variant(int32_t(adBookmarkFirst)));
        // A search without a match ends at EOF, where there is no row to read, so the test stops
        // here.
        ASSERT_FALSE(literals->EOF_()) << c.name;
        EXPECT_EQ(CStr(literals->Fields().Item(QString::fromLatin1(c.field))->Value()),
                  QString::fromUtf8(c.value));
    }
    literals->Find(QStringLiteral("LiteralName='SCHEMA_SEPARATOR'"), 0, adSearchForward,
                   Variant(int32_t(adBookmarkFirst)));
    ASSERT_FALSE(literals->EOF_());
    // The row exists but its value is Null: the literal is listed without a text. Field 1 is
    // LiteralValue, as the column order in the first test shows.
    EXPECT_TRUE(literals->Fields().Item(1)->Value().isNull());

    // The best match of a type code, as the table designer asks for it.
    auto best =
        cnn->OpenSchema(adSchemaProviderTypes, restrictions({Variant(int32_t(adVarWChar)), Variant(true)}));
    ASSERT_FALSE(best->EOF_());
    // Fields 0 and 5 are TYPE_NAME and CREATE_PARAMS in the column order checked by the first
    // test.
    EXPECT_EQ(CStr(best->Fields().Item(0)->Value()), QStringLiteral("VARCHAR"));
    EXPECT_EQ(CStr(best->Fields().Item(5)->Value()), QStringLiteral("max length"));
    auto autoinc = cnn->OpenSchema(adSchemaProviderTypes);
    // No start is given, as the recordset is freshly opened and still on its first row.
    autoinc->Find(QStringLiteral("AUTO_UNIQUE_VALUE = TRUE"));
    EXPECT_EQ(CStr(autoinc->Fields().Item(0)->Value()), QStringLiteral("AUTOINCREMENT"));
}

// Two kinds of refusal: a schema that is not offered, and an offered one asked with too many
// restrictions.
TEST_F(AdoFixture, UnsupportedSchemaFailsWithAdosError)
{
    const QString path = makeFixture();
    auto cnn = open(path);
    EXPECT_COM_ERROR(cnn->OpenSchema(adSchemaAsserts), err::FeatureNotAvailable);
    EXPECT_COM_ERROR(cnn->OpenSchema(adSchemaProviderSpecific), err::FeatureNotAvailable);
    // Tables took four restrictions above. A fifth is refused even though all five are empty, so
    // their number alone is enough to fail the call.
    EXPECT_COM_ERROR(cnn->OpenSchema(adSchemaTables,
                                     restrictions({Variant(), Variant(), Variant(), Variant(), Variant()})),
                     err::InvalidArgument);
}
