// The table designer's rules without a window: the type list and creation parameters per driver name,
// type texts, the create, index, key and alter statements in each dialect, the alter plan, and the
// structure read from schema rowsets.
#include "TableDesign.h"

#include "ComError.h"
#include "Conversions.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace TableDesign;

namespace {

// The driver name the MariaDB and MySQL cases go by. The data layer finds the dialect by this
// name, so the tests that pass it take the MySQL branches without an ODBC driver being loaded.
const QString myOdbc = QStringLiteral("~myodbc3.dll");

// Builds a catalog from a driver name without a connection. The dialect is looked up from that
// name, and the types and quote marks are handed in, so a case can pair any driver with any type
// list. With no types given, the type texts come from the dialect's own words, as when "Jet" makes
// VARCHAR(40) of a Text of size 40.
TypeCatalog catalogFor(const QString &driver, const std::vector<ProviderType> &types = {},
                       const QString &quote = QStringLiteral("\""),
                       const QString &suffix = QStringLiteral("\""))
{
    TypeCatalog c;
    c.Build(driver, quote, suffix, types, ado::providerDialect(driver));
    return c;
}

// Makes one row of the design grid. The position ties a row to the column it was loaded from:
// AlterPlan treats a row at the default 0 as a new column, so a row meant as an existing one must
// be given its place, counted from 1. Passing {} for size or scale gives a default-constructed
// Variant and not the Null of the default argument.
DesignRow row(const QString &name, int32_t code, const QString &label, Variant size = Variant::null(),
              Variant scale = Variant::null(), bool nullable = true, KeyMarker unique = KeyMarker::None,
              int position = 0)
{
    DesignRow r;
    r.name = name;
    r.typeCode = code;
    r.typeLabel = label;
    r.size = size;
    r.scale = scale;
    r.nullable = nullable;
    r.unique = unique;
    r.position = position;
    return r;
}

// Separates the table from the column in DesignRow::foreign, as in "c", this character, "id". It
// is joined on as a QChar because a zero written inside a plain string literal would end the text
// there when it is turned into a QString.
const QChar nul(0);

} // namespace

TEST(TableDesign, DriverNamesOfTheMySqlFamilyTakeItsBranches)
{
    // A driver name the data layer's table does not hold takes the branches of the engine behind it.
    const struct
    {
        // The third name is a driver whose dialect the first two must lead to, so no case has to
        // spell out what the dialect holds.
        QString driver, engine, expected;
    } cases[] = {
        {"~libmaodbc.so", "MySQL", "~myodbc3.dll"}, {"~libmyodbc8w.so", "MySQL", "~myodbc3.dll"},
        {"~myodbc3.dll", "", "~myodbc3.dll"},       {"SQLite", "SQLite", "SQLite"},
        {"PostgreSQL", "PostgreSQL", "PostgreSQL"}, {"~libsqlite3odbc.so", "", "~libsqlite3odbc.so"},
    };
    // The addresses are compared, not the contents: both lookups must reach the same dialect
    // object. Two separate dialects with equal values would fail here.
    for (const auto &c : cases)
        EXPECT_EQ(&ado::providerDialect(c.driver, c.engine), &ado::providerDialect(c.expected))
            << c.driver.toStdString();
}

// Checks the three types that stand for text, date and long text under each driver, then how a
// provider's own type list is merged into the labels. The numbers are ADO type codes, such as 129
// for adChar and 200 for adVarChar.
TEST(TableDesign, GenericTypesAndTheTypeListPerDriver)
{
    const struct
    {
        QString driver;
        int32_t text, date, memo;
    } cases[] = {
        {"SQLOLEDB.1", 202, 135, 203},
        {"~myodbc.dll", 200, 135, 203},
        {"OraOLEDB.Oracle.1", 200, 135, 203},
        {"Advantage.OLEDB.1", 200, 135, 201},
        {"ASAProv.80", 129, 133, 203},
        {"~DBODBC8.DLL", 129, 133, 203},
        {"~myodbc3.dll", 200, 135, 201},
        {"Microsoft.Jet.OLEDB.4.0", 202, 135, 203},
        {"SQLite", 202, 135, 203},
        {"PostgreSQL", 202, 135, 203},
    };
    // GenericType folds related codes into the driver's own choice and leaves others as they are.
    // Under ASAProv.80, code 7 becomes 133, that driver's date type, while under SQLite it becomes
    // 135; the integer code 3 comes back as 3 under each driver.
    for (const auto &c : cases) {
        const TypeCatalog types = catalogFor(c.driver);
        EXPECT_EQ(types.textType, c.text) << c.driver.toStdString();
        EXPECT_EQ(types.dateType, c.date) << c.driver.toStdString();
        EXPECT_EQ(types.memoType, c.memo) << c.driver.toStdString();
        // The generic labels, then the 40 ADO names.
        EXPECT_EQ(types.labels.size(), size_t(11 + 40));
        EXPECT_EQ(types.labels.front().first, "Text");
        // The code 0 is no column type. It marks a column that numbers itself, and it is what
        // ColumnTypeText and ReadStructure use for an AutoNumber row.
        EXPECT_EQ(types.labels[10], std::make_pair(QStringLiteral("AutoNumber"), int32_t(0)));
        EXPECT_EQ(types.GenericType(7), c.date);
        EXPECT_EQ(types.GenericType(129), c.text);
        EXPECT_EQ(types.GenericType(3), 3);
    }

    // Provider types: "()" cut, AutoIncrement shortened, auto-unique types numbered 0, a repeated
    // name with parameters listed once with the larger count; a quote in a name doubled in the list.
    const TypeCatalog types =
        catalogFor("SQLite", {{"AutoIncrement()", 3, true, Variant::null(), false},
                              {"decimal", 131, false, QStringLiteral("precision,scale"), true},
                              {"decimal", 131, false, QStringLiteral("precision"), false},
                              {"varchar", 200, false, QStringLiteral("max length"), true},
                              {"int", 3, false, Variant::null(), true},
                              {"int", 3, false, Variant::null(), false},
                              {"odd\"name", 12, false, Variant::null(), false}});
    // Gathers the labels that came from the provider, in the order it listed them. The second
    // decimal, with one parameter, is merged into the first, which has two. The repeated int takes
    // no parameters and stays twice in this list; it is the option list further down that shows it
    // once.
    QStringList provider;
    for (const auto &[label, code] : types.labels)
        if (types.isEngineLabel(label))
            provider << label + "=" + QString::number(code);
    EXPECT_EQ(provider,
              QStringList({"AutoInc=0", "decimal=131", "varchar=200", "int=3", "int=3", "odd\"name=12"}));
    // The list: the generic labels, then the engine's names once each and in alphabetical order; no ADO
    // name. One separated item, a quote in a name doubled.
    EXPECT_EQ(types.optionFormat(), "Options(\"|Text|Memo|Boolean|Byte|Integer|Long|Single|Double|Currency|"
                                    "Date|AutoNumber|AutoInc|decimal|int|odd\"\"name|varchar\")");

    // How many of Size and Scale a type takes. A leading underscore marks a label as the
    // provider's own name, so "_decimal" finds the merged entry and gives 2. A name the catalog
    // does not hold, such as "_missing", gives 0 and raises no error.
    const struct
    {
        int32_t code;
        const char *label;
        int count;
    } counts[] = {
        {202, "Text", 1},     {203, "Memo", 0},      {0, "AutoNumber", 0},
        {131, "_decimal", 2}, {200, "_varchar", 1},  {3, "_int", 0},
        {129, "adChar", 1},   {131, "adNumeric", 2}, {5, "_missing", 0},
    };
    for (const auto &c : counts)
        EXPECT_EQ(types.TypeParamCount(c.code, c.label), c.count) << c.label;
}

// ColumnTypeText looks for a provider type that fits the row and falls back on the dialect's own
// word for a generic label. An ADO name has no such word: without a match it raises an error,
// where "Text" still becomes VARCHAR(40).
TEST(TableDesign, TypeTextsPerDriver)
{
    // Each entry gives the engine's name, the type code, whether the type can number itself, the
    // creation parameters and whether it is the best match for its code. The parameters are
    // counted by their commas, so "precision,scale" takes two numbers and "length" takes one.
    const std::vector<ProviderType> pgTypes = {
        {"int4", 3, false, Variant::null(), true},
        {"numeric", 131, false, QStringLiteral("precision,scale"), true},
        {"varchar", 202, false, QStringLiteral("length"), true},
        {"timestamp", 135, false, Variant::null(), true}};
    // MariaDB marks its plain big integer and decimal as able to number themselves.
    const std::vector<ProviderType> mariaTypes = {
        {"bigint", 20, true, Variant::null(), true},
        {"decimal", 131, true, QStringLiteral("precision,scale"), true},
        {"int auto_increment", 3, true, Variant::null(), true}};
    // A list whose one big integer is a serial. The self-numbering mark alone cannot decide a
    // refusal: MariaDB's bigint carries it too and is taken, while bigserial and "int
    // auto_increment" are refused, since a plain integer made with them would start to number
    // itself.
    const std::vector<ProviderType> serialOnly = {{"bigserial", 20, true, Variant::null(), true}};
    const struct
    {
        const char *what;
        QString driver;
        std::vector<ProviderType> types;
        DesignRow r;
        QString expected; // empty: error 5
    } cases[] = {
        {"ADO big integer, only an auto-unique match", myOdbc, mariaTypes, row("a", 20, "adBigInt"),
         "bigint"},
        {"ADO exact number keeps its digits", myOdbc, mariaTypes, row("a", 131, "adNumeric", 12, 2),
         "decimal(12,2)"},
        {"ADO integer, only a numbering type", myOdbc, mariaTypes, row("a", 3, "adInteger"), ""},
        {"ADO big integer, only a serial", "PostgreSQL", serialOnly, row("a", 20, "adBigInt"), ""},
        {"best match", "PostgreSQL", pgTypes, row("a", 3, "Long"), "int4"},
        {"provider label", "PostgreSQL", pgTypes, row("a", 131, "_numeric", 10, 2), "numeric(10,2)"},
        {"scale Null", "PostgreSQL", pgTypes, row("a", 131, "_numeric", 10), "numeric(10)"},
        {"size Null", "PostgreSQL", pgTypes, row("a", 131, "_numeric"), "numeric"},
        {"ADO name by its generic type", "PostgreSQL", pgTypes, row("a", 133, "adDBDate"), "timestamp"},
        {"ADO name without a match", "PostgreSQL", pgTypes, row("a", 72, "adGUID"), ""},
        {"text without a match", "Jet", {}, row("a", 202, "Text", 40), "VARCHAR(40)"},
        {"AutoNumber on PostgreSQL", "PostgreSQL", pgTypes, row("a", 0, "AutoNumber"), "SERIAL"},
        {"AutoNumber on SQLite", "SQLite", {}, row("a", 0, "AutoNumber"), "INTEGER"},
        {"AutoNumber on MariaDB", myOdbc, {}, row("a", 0, "AutoNumber"), "INT AUTO_INCREMENT"},
        {"AutoNumber where no engine way is known", "Jet", {}, row("a", 0, "AutoNumber"), ""},
        {"Oracle", "OraOLEDB.Oracle.1", {}, row("a", 6, "Currency"), "NUMBER(19,4)"},
        {"Advantage", "Advantage.OLEDB.1", {}, row("a", 2, "Integer"), "Short"},
        {"Advantage best match",
         "Advantage.OLEDB.1",
         {{"ShortInteger", 2, false, Variant::null(), true}},
         row("a", 2, "Integer"),
         "Short"},
        {"SQL Server text", "SQLOLEDB.1", {}, row("a", 202, "Text", 10), "nvarchar(10)"},
        {"MariaDB memo", myOdbc, {}, row("a", 201, "Memo"), "LONGTEXT"},
        {"MariaDB date", myOdbc, {}, row("a", 135, "Date"), "DATETIME"},
        {"plain names", "Jet", {}, row("a", 5, "Double"), "DOUBLE PRECISION"},
    };
    for (const auto &c : cases) {
        const TypeCatalog types = catalogFor(c.driver, c.types);
        // Rows without an expected text must fail, and with this one error number. Any other
        // error, or a text made after all, fails the case.
        if (c.expected.isEmpty()) {
            EXPECT_EQ(errorOf([&] { types.ColumnTypeText(c.r); }), vbErr::InvalidProcedureCall) << c.what;
            continue;
        }
        QString text;
        // The text is carried out of the lambda so that an error and a wrong text show up as two
        // separate failures. errorOf gives 0 when nothing was raised.
        EXPECT_EQ(errorOf([&] { text = types.ColumnTypeText(c.r); }), 0) << c.what;
        EXPECT_EQ(text, c.expected) << c.what;
    }
}

// A SQLite file's types as its provider lists them.
static const std::vector<ProviderType> &tableDesignSqliteTypes()
{
    // Built on the first call and shared by the tests that need SQLite's types. Two details matter
    // to them: TINYINT has code 17 and no entry has code 16, so a column of code 16 needs a
    // replacement; and NUMERIC and DECIMAL have different codes, so a name can be told from its
    // neighbour by the code alone.
    static const std::vector<ProviderType> types = {
        {"INTEGER", 3, false, Variant::null(), true},
        {"AUTOINCREMENT", 3, true, Variant::null(), true},
        {"SMALLINT", 2, false, Variant::null(), true},
        {"TINYINT", 17, false, Variant::null(), true},
        {"BOOLEAN", 11, false, Variant::null(), true},
        {"REAL", 5, false, Variant::null(), true},
        {"NUMERIC", 131, false, QStringLiteral("precision,scale"), true},
        {"DECIMAL", 14, false, QStringLiteral("precision,scale"), true},
        {"DATE", 133, false, Variant::null(), true},
        {"DATETIME", 135, false, Variant::null(), true},
        {"GUID", 72, false, Variant::null(), true},
        {"VARCHAR", 202, false, QStringLiteral("max length"), true, 1073741823},
        {"TEXT", 203, false, Variant::null(), true},
    };
    return types;
}

// A name typed or picked is the engine's type of that name, in any case; a generic label that is also an
// engine's name gives way to it; a name the database does not know stands for nothing.
TEST(TableDesign, ATypedNameIsTheEnginesTypeOfThatName)
{
    const TypeCatalog types = catalogFor("SQLite", tableDesignSqliteTypes());
    // Names are trimmed, a leading underscore is dropped and case is ignored. As a generic label
    // "Integer" has code 2, but here it resolves to SQLite's INTEGER with code 3. "Text" is the
    // exception, and its spelling decides: written so it is the generic sized text, 202, while
    // "text" and "TEXT" are the engine's type, 203. A name with its size attached is not
    // recognised; SplitTypedType has to take it apart first.
    const struct
    {
        const char *typed;
        const char *label; // empty: not a type
        int32_t code;
    } cases[] = {
        {"INTEGER", "INTEGER", 3},   {"integer", "INTEGER", 3},
        {"Integer", "INTEGER", 3}, // the generic label SQLite's INTEGER stands for
        {"iNTEGER", "INTEGER", 3},   {" NUMERIC ", "NUMERIC", 131},
        {"_DECIMAL", "DECIMAL", 14}, {"decimal", "DECIMAL", 14},
        {"Text", "Text", 202},       {"Long", "Long", 3},   // "Text" keeps its meaning: SQLite's TEXT takes
        {"TEXT", "TEXT", 203},       {"text", "TEXT", 203}, // no length
        {"double", "Double", 5},     {"adVarChar", "adVarChar", 200},
        {"Nonsense", "", 0},         {"", "", 0},
        {"DECIMAL(10,2)", "", 0},
    };
    for (const auto &c : cases) {
        const auto found = types.resolve(QString::fromUtf8(c.typed));
        // An empty label marks a name that must not resolve. The loop goes on to the next case
        // because there is no result to read.
        if (!*c.label) {
            EXPECT_FALSE(found) << c.typed;
            continue;
        }
        ASSERT_TRUE(found) << c.typed;
        EXPECT_EQ(*found, std::make_pair(QString::fromUtf8(c.label), c.code)) << c.typed;
    }
    // What the statements make of it: the engine's name, its parameters.
    EXPECT_EQ(types.ColumnTypeText(row("a", 2, "Integer")), "INTEGER");
    // The label "decimal" is in another case than the provider's DECIMAL. The statement takes the
    // provider's spelling and adds the two numbers its parameters allow.
    EXPECT_EQ(types.ColumnTypeText(row("a", 14, "decimal", 10, 2)), "DECIMAL(10,2)");
    EXPECT_EQ(types.TypeParamCount(14, "decimal"), 2);
    // The next three checks keep "Text" and "TEXT" apart. The generic one takes a length and is
    // made as VARCHAR(10), through the listed type of code 202; the engine's TEXT takes none.
    // Folding the labels to one case would lose this difference.
    EXPECT_EQ(types.TypeParamCount(202, "Text"), 1) << "a text of the length given";
    EXPECT_EQ(types.ColumnTypeText(row("a", 202, "Text", 10)), "VARCHAR(10)");
    EXPECT_EQ(types.TypeParamCount(203, "TEXT"), 0) << "SQLite's TEXT";
    EXPECT_EQ(types.ColumnTypeText(row("a", 17, "Byte")), "TINYINT") << "a generic label of its own";

    // The list names no ADO type and no generic label an engine's name stands for.
    QStringList offered;
    // The offered list is shorter than the labels: the labels also hold the ADO names, which
    // resolve still accepts when they are typed, as "adVarChar" above.
    for (const auto &[label, code] : types.offered)
        offered << label;
    // Boolean, Integer and Date are missing from the generic part because SQLite has types of
    // those names, and those appear further down in the engine's spelling. Text stays beside TEXT
    // because the two mean different things. The generic labels keep their fixed order; the
    // engine's names follow alphabetically.
    EXPECT_EQ(offered,
              (QStringList{"Text",     "Memo",       "Byte",          "Long",    "Single", "Double",
                           "Currency", "AutoNumber", "AUTOINCREMENT", "BOOLEAN", "DATE",   "DATETIME",
                           "DECIMAL",  "GUID",       "INTEGER",       "NUMERIC", "REAL",   "SMALLINT",
                           "TEXT",     "TINYINT",    "VARCHAR"}));
    // Typing completes to the first name a text begins: a name that begins others comes before them,
    // and a name listed twice is offered once.
    const TypeCatalog maria = catalogFor(myOdbc, {{"integer", 3, false, Variant::null(), true},
                                                  {"int unsigned", 19, false, Variant::null(), true},
                                                  {"INT", 3, false, Variant::null(), false},
                                                  {"int", 3, false, Variant::null(), false}});
    offered.clear();
    for (const auto &[label, code] : maria.offered)
        if (maria.isEngineLabel(label))
            offered << label;
    // "INT" and "int" count as one name, shown in the spelling listed first. It comes before "int
    // unsigned" and "integer", which begin with the same letters, so typing "int" completes to the
    // plain type.
    EXPECT_EQ(offered, (QStringList{"INT", "int unsigned", "integer"}));
}

// What a row's Size is by its type, and the sizes and scales a type does not take, refused before the engine
// sees them: PostgreSQL's text takes no length where "Text" does, a second's fraction takes 0 to 6, an
// integer's display width (MariaDB's TINYINT(1)) is taken as written; the engine's other names of its types
// are those types.
TEST(TableDesign, SizesAreTakenAsTheTypeTakesThem)
{
    // The sixth value, where given, is the largest size of the type. The varchar and the text
    // differ both in code, 202 against 203, and in whether they take a length, which is what the
    // "Text" and "text" cases below depend on.
    const std::vector<ProviderType> pg = {
        {"integer", 3, false, Variant::null(), true},
        {"bigint", 20, false, Variant::null(), true},
        {"double precision", 5, false, Variant::null(), true},
        {"boolean", 11, false, Variant::null(), true},
        {"numeric", 131, false, QStringLiteral("precision,scale"), true, 1000},
        {"timestamp", 135, false, Variant::null(), true},
        {"timestamp with time zone", 135, false, Variant::null(), false},
        {"varchar", 202, false, QStringLiteral("max length"), true, 10485760},
        {"text", 203, false, Variant::null(), true},
    };
    const TypeCatalog types = catalogFor("PostgreSQL", pg);
    const std::vector<ProviderType> mariaTypes = {
        {"tinyint", 16, false, QStringLiteral("display width"), true},
        {"datetime", 135, false, QStringLiteral("fractional seconds precision"), true},
        {"varchar", 200, false, QStringLiteral("max length"), true, 65535},
        {"text", 201, false, Variant::null(), true},
    };
    const TypeCatalog maria = catalogFor(myOdbc, mariaTypes);
    // Size and scale are texts here, as typed into a cell. Each case says either what the refusal
    // must contain or what type text is made; the other field stays empty.
    const struct
    {
        const TypeCatalog *on;
        const char *typed, *size, *scale;
        const char *refused; // what the refusal says; empty: taken
        const char *made;    // the type text made of it; empty: refused
    } cases[] = {
        {&types, "Text", "10", "", "", "varchar(10)"},
        {&types, "text", "10", "", "\"text\" takes no size", ""},
        {&types, "text", "", "", "", "text"},
        {&types, "numeric", "10", "2", "", "numeric(10,2)"},
        {&types, "integer", "", "2", "\"integer\" takes no scale", ""},
        {&types, "int4", "", "", "", "integer"},
        {&types, "INT8", "", "", "", "bigint"},
        {&types, "float8", "", "", "", "double precision"},
        {&types, "bool", "", "", "", "boolean"},
        {&types, "timestamptz", "", "", "", "timestamp with time zone"},
        {&types, "timestamptz", "3", "", "takes no size", ""},
        {&maria, "datetime", "", "", "", "datetime"},
        {&maria, "datetime", "6", "", "", "datetime(6)"},
        {&maria, "datetime", "7", "", "0 to 6", ""},
        {&maria, "tinyint", "1", "", "", "tinyint(1)"},
        {&maria, "Text", "30", "", "", "varchar(30)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " " + c.size + "," + c.scale);
        // Names go through resolve first, as a typed cell would, so an alias reaches the later
        // checks as the listed type. "int4" arrives as "integer" with code 3, and "timestamptz" as
        // "timestamp with time zone".
        const auto known = c.on->resolve(QString::fromUtf8(c.typed));
        ASSERT_TRUE(known);
        // The two refusals are joined, so the result is empty just when both the size and the
        // scale are taken. For "integer" with scale 2 the size part is empty and the message comes
        // from the scale.
        const QString refusal = c.on->SizeRefusal(known->second, known->first, QString::fromUtf8(c.size)) +
                                c.on->ScaleRefusal(known->second, known->first, QString::fromUtf8(c.scale));
        EXPECT_EQ(refusal.isEmpty(), !*c.refused) << refusal.toStdString();
        // For a case that must be taken the expected part is empty, and any text contains the
        // empty text, so this line decides nothing there; the check above it does.
        EXPECT_TRUE(refusal.contains(QString::fromUtf8(c.refused))) << refusal.toStdString();
        // A type text is asked for just in the cases that are taken. An empty cell becomes Null,
        // which leaves the brackets out: "numeric" with 10 and 2 gives numeric(10,2), and
        // "datetime" with nothing gives datetime.
        if (*c.made) {
            const QString size = QString::fromUtf8(c.size), scale = QString::fromUtf8(c.scale);
            EXPECT_EQ(c.on->ColumnTypeText(row("a", known->second, known->first,
                                               size.isEmpty() ? Variant::null() : Variant(size.toInt()),
                                               scale.isEmpty() ? Variant::null() : Variant(scale.toInt()))),
                      QString::fromUtf8(c.made));
        }
    }
    // The kinds the size memory goes by.
    EXPECT_EQ(types.SizeKindOf(202, "Text"), TypeCatalog::SizeKind::Length);
    // The kind follows the resolved type and not only the look of the name: this lower case "text"
    // is PostgreSQL's own type and has no size, while "Text" above it has a length.
    EXPECT_EQ(types.SizeKindOf(203, "text"), TypeCatalog::SizeKind::None);
    EXPECT_EQ(maria.SizeKindOf(135, "datetime"), TypeCatalog::SizeKind::Fraction);
    EXPECT_EQ(maria.SizeKindOf(16, "tinyint"), TypeCatalog::SizeKind::Width);
    EXPECT_EQ(types.SizeKindOf(131, "numeric"), TypeCatalog::SizeKind::Precision);
    // A datetime(3) and a tinyint(1) read back as the server declares them, a text with its length.
    const auto read = ReadStructure(maria,
                                    {{"at", 135, 0, false, 26, {}, {}, true, "datetime(3)"},
                                     {"on", 135, 0, false, 19, {}, {}, true, "datetime"},
                                     {"flag", 16, 0, false, {}, 3, 0, true, "tinyint(1)"},
                                     {"name", 200, 0, false, 30, {}, {}, true, "varchar(30)"}},
                                    {}, {}, false);
    // An assertion that ends the test, because the lines below index the rows and would read past
    // the end of a shorter list.
    ASSERT_EQ(read.size(), 4u);
    // The size comes from the declared type at the end of the rowset entry, not from the length
    // column. The entry for datetime(3) has a length of 26 and must read 3, the plain datetime has
    // 19 and must read Null, and tinyint(1) must read 1 although its precision is 3.
    EXPECT_EQ(read[0].size, Variant(3));
    EXPECT_TRUE(read[1].size.isNull());
    EXPECT_EQ(read[2].size, Variant(1));
    // Compared through CLng, so that the number counts and not the type the Variant holds it in.
    EXPECT_EQ(CLng(read[3].size), 30);
}

// MariaDB marks every type that can number itself (its INTEGER, DECIMAL, FLOAT, DOUBLE), lists its float and
// double under one code and gives both a precision and a scale: a name typed is a plain type, a loaded
// double shows as DOUBLE, and an approximate number takes no size.
TEST(TableDesign, MariaDbsTypesAreTakenByTheirNames)
{
    // Nearly the whole list carries the self-numbering mark, so the mark cannot mean that a column
    // of the type numbers itself. FLOAT is the best match of code 5 and DOUBLE is not, which the
    // label check below turns around.
    const TypeCatalog types =
        catalogFor(myOdbc, {{"FLOAT", 5, true, QStringLiteral("precision,scale"), true},
                            {"DOUBLE", 5, true, QStringLiteral("precision,scale"), false},
                            {"INTEGER", 3, true, Variant::null(), true},
                            {"DECIMAL", 131, true, QStringLiteral("precision,scale"), true},
                            {"integer auto_increment", 3, true, Variant::null(), false},
                            {"LONG VARCHAR", 201, false, Variant::null(), true},
                            {"TEXT", 201, false, Variant::null(), false}});
    EXPECT_EQ(types.resolve("integer"), std::make_pair(QStringLiteral("INTEGER"), int32_t(3)));
    EXPECT_EQ(types.resolve("Decimal"), std::make_pair(QStringLiteral("DECIMAL"), int32_t(131)));
    // The name that says auto_increment is the one resolved to code 0, the code of a numbering
    // column. "integer", marked in the same way by the driver, keeps its code 3.
    EXPECT_EQ(types.resolve("INTEGER AUTO_INCREMENT"),
              std::make_pair(QStringLiteral("integer auto_increment"), int32_t(0)));
    // FLOAT is marked as the best match for code 5, yet a loaded column of that code must show as
    // DOUBLE. Shown as FLOAT, a double column would be written back as the narrower type when
    // altered.
    EXPECT_EQ(types.labelOf(5), "DOUBLE");
    EXPECT_EQ(types.labelOf(3), "Long");
    EXPECT_EQ(types.labelOf(201), "Memo");
    // The driver lists "precision,scale" for DOUBLE, and the catalog still counts no parameters,
    // as the type is approximate. DECIMAL has the same list and keeps its two.
    EXPECT_EQ(types.TypeParamCount(5, "DOUBLE"), 0);
    EXPECT_EQ(types.TypeParamCount(131, "DECIMAL"), 2);
    EXPECT_EQ(types.ColumnTypeText(row("a", 131, "DECIMAL", 10, 2)), "DECIMAL(10,2)");
}

// A column of another system proposed for a new table here: a type the engine makes, of the same kind and
// width, with its size, precision and scale; a text too long for the sized text, or of a kind the engine
// has no type of, as the long text.
TEST(TableDesign, AnotherSystemsColumnIsProposedAsATypeMadeHere)
{
    // MariaDB's types as its ODBC driver lists them (in part).
    const std::vector<ProviderType> mariaTypes = {
        {"BIT", 11, false, Variant::null(), true, 1},
        {"BOOL", 11, false, Variant::null(), false, 1},
        {"LONG VARBINARY", 205, false, Variant::null(), true, 16777215},
        {"LONG VARCHAR", 201, false, Variant::null(), true, 16777215},
        {"TEXT", 201, false, Variant::null(), false, 65535},
        {"NUMERIC", 131, true, QStringLiteral("precision,scale"), true, 65},
        {"INTEGER", 3, true, Variant::null(), true, 10},
        {"FLOAT", 5, true, QStringLiteral("precision,scale"), true, 10},
        {"DOUBLE", 5, true, QStringLiteral("precision,scale"), false, 17},
        {"VARCHAR", 200, false, QStringLiteral("length"), true, 255},
        {"DATETIME", 135, false, Variant::null(), true, 16},
        {"VARCHAR", 202, false, QStringLiteral("length"), true, 255},
        {"LONG VARCHAR", 203, false, Variant::null(), true, 16777215},
    };
    // Both catalogs are built before the tables of cases because the cases hold references to
    // them.
    const TypeCatalog sqlite = catalogFor("SQLite", tableDesignSqliteTypes());
    const TypeCatalog maria = catalogFor(myOdbc, mariaTypes);
    // The source column is described by code, size, precision, scale and whether it is long. An
    // exact number takes its size from the precision and not from the size: code 131 with size 19,
    // precision 8 and scale 3 becomes NUMERIC with 8 and 3. A text of 300 passes the 255 that
    // MariaDB's VARCHAR lists and becomes the long text.
    const struct
    {
        const char *what;
        const TypeCatalog &types;
        int32_t code, size;
        int precision, scale;
        bool isLong;
        const char *label;
        Variant expectedSize, expectedScale;
    } cases[] = {
        {"sized text", sqlite, 202, 40, 0, 0, false, "VARCHAR", 40, Variant::null()},
        {"long text", sqlite, 203, 1073741823, 0, 0, true, "Memo", Variant::null(), Variant::null()},
        {"exact number", sqlite, 131, 19, 8, 3, false, "NUMERIC", 8, 3},
        {"whole number", sqlite, 3, 4, 10, 0, false, "Long", Variant::null(), Variant::null()},
        {"Boolean", sqlite, 11, 2, 0, 0, false, "BOOLEAN", Variant::null(), Variant::null()},
        {"SQLite's TEXT to MariaDB", maria, 203, 1073741823, 0, 0, true, "LONG VARCHAR", Variant::null(),
         Variant::null()},
        {"a narrow text to MariaDB", maria, 202, 40, 0, 0, false, "VARCHAR", 40, Variant::null()},
        {"a text wider than MariaDB's VARCHAR", maria, 202, 300, 0, 0, false, "LONG VARCHAR", Variant::null(),
         Variant::null()},
        {"an exact number to MariaDB", maria, 131, 19, 12, 2, false, "NUMERIC", 12, 2},
        {"a double to MariaDB", maria, 5, 8, 15, 0, false, "DOUBLE", Variant::null(), Variant::null()},
        {"a GUID to MariaDB, as its text", maria, 72, 16, 0, 0, false, "LONG VARCHAR", Variant::null(),
         Variant::null()},
        {"MariaDB's TINYINT, a kind SQLite has no type of, by SQLite's name of the type it makes", sqlite, 16,
         1, 3, 0, false, "SMALLINT", Variant::null(), Variant::null()},
        {"MariaDB's TINYINT on an engine without a small integer, as its text", maria, 16, 1, 3, 0, false,
         "LONG VARCHAR", Variant::null(), Variant::null()},
    };
    for (const auto &c : cases) {
        // Leaves out the last argument, so the column is proposed as an ordinary one. The second
        // table of cases passes true there and gets other answers for the same columns.
        const DesignRow r = c.types.Proposal(c.code, c.size, c.precision, c.scale, c.isLong);
        EXPECT_EQ(r.typeLabel, QString::fromUtf8(c.label)) << c.what;
        EXPECT_EQ(r.size, c.expectedSize) << c.what;
        EXPECT_EQ(r.scale, c.expectedScale) << c.what;
        // A proposal is of use only if the catalog can write it: the label chosen must give a type
        // text without an error, on the same engine it was proposed for.
        EXPECT_EQ(errorOf([&] { c.types.ColumnTypeText(r); }), 0) << c.what;
        EXPECT_TRUE(c.types.resolve(r.typeLabel)) << c.what << ": the cell takes it back";
    }
    // The key's text: MariaDB takes no long text as a key (nor more than 3072 bytes of utf8mb4), so the key
    // is its sized text as long as a key may be; SQLite's key takes any text, as before.
    const struct
    {
        // The same kind of source columns, now as keys. The longest text is 768 characters because
        // 3072 bytes divided by the 4 bytes of a utf8mb4 character is 768. A key of 300 is kept as
        // VARCHAR(300), above the 255 the driver lists, where an ordinary column of 300 became
        // long text; a key of 1000 is cut to 768.
        const char *what;
        const TypeCatalog &types;
        int32_t code, size;
        bool isLong;
        const char *label;
        Variant expectedSize;
    } keys[] = {
        {"PostgreSQL's text key to MariaDB", maria, 201, 0, true, "VARCHAR", 768},
        {"SQLite's TEXT key to MariaDB", maria, 203, 1073741823, true, "VARCHAR", 768},
        {"a narrow key keeps its width", maria, 202, 40, false, "VARCHAR", 40},
        {"a key wider than the driver's VARCHAR but within a key's text", maria, 202, 300, false, "VARCHAR",
         300},
        {"a key wider than a key's text", maria, 202, 1000, false, "VARCHAR", 768},
        {"a GUID key, as its text", maria, 72, 16, false, "VARCHAR", 768},
        {"SQLite takes a long text as a key", sqlite, 203, 1073741823, true, "Memo", Variant::null()},
        {"an integer key stays an integer", maria, 3, 4, false, "Long", Variant::null()},
    };
    for (const auto &c : keys) {
        // The final true asks for a key column. Precision and scale are 0 because the cases are
        // texts, a GUID and an integer, and their proposals carry neither.
        const DesignRow r = c.types.Proposal(c.code, c.size, 0, 0, c.isLong, true);
        EXPECT_EQ(r.typeLabel, QString::fromUtf8(c.label)) << c.what;
        EXPECT_EQ(r.size, c.expectedSize) << c.what;
        EXPECT_EQ(errorOf([&] { c.types.ColumnTypeText(r); }), 0) << c.what;
    }
}

TEST(TableDesign, ATypeTypedWithItsSizeIsTakenApart)
{
    // The text is split only when it is a name followed by one or two whole numbers in brackets;
    // spaces around the parts are dropped. Anything else comes back whole as the name, with sized
    // false and both numbers Null. So "numeric(10,)" and "x(-1)" stay as typed, and a later lookup
    // of the name can refuse them.
    const struct
    {
        const char *text;
        const char *name;
        Variant size, scale;
        bool sized;
    } cases[] = {
        {"DECIMAL(10,2)", "DECIMAL", 10, 2, true},
        {" varchar ( 30 ) ", "varchar", 30, Variant::null(), true},
        {"timestamp with time zone", "timestamp with time zone", Variant::null(), Variant::null(), false},
        {"numeric(10,)", "numeric(10,)", Variant::null(), Variant::null(), false},
        {"(10)", "(10)", Variant::null(), Variant::null(), false},
        {"x(-1)", "x(-1)", Variant::null(), Variant::null(), false},
        {"", "", Variant::null(), Variant::null(), false},
    };
    for (const auto &c : cases) {
        const TypedType t = SplitTypedType(QString::fromUtf8(c.text));
        EXPECT_EQ(t.name, QString::fromUtf8(c.name)) << c.text;
        EXPECT_EQ(t.sized, c.sized) << c.text;
        EXPECT_EQ(t.size, c.size) << c.text;
        EXPECT_EQ(t.scale, c.scale) << c.text;
    }
}

// A quoted name ends at the closing mark, so a closing mark inside the name has to be doubled or
// the rest of the name would be read as SQL. The opening mark needs no doubling when it differs:
// "a]b[c" becomes [a]]b[c]. Without quote marks the name is passed on as it is.
TEST(TableDesign, QuotingDoublesTheClosingQuote)
{
    const struct
    {
        QString quote, suffix, name, expected;
    } cases[] = {
        {"\"", "\"", "a\"b", "\"a\"\"b\""},
        {"`", "`", "x`; DROP TABLE t; --", "`x``; DROP TABLE t; --`"},
        {"[", "]", "a]b[c", "[a]]b[c]"},
        {"", "", "plain", "plain"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(catalogFor("Jet", {}, c.quote, c.suffix).QuoteName(c.name), c.expected);
}

// Names made for indexes and keys fit the engine's limit (bytes of UTF-8), keep their beginning and stay
// apart when they differ only past it.
TEST(TableDesign, ObjectNamesFitTheEnginesLimit)
{
    // With "UK_", an underscore and "code" the whole name is 3 + 60 + 1 + 4 = 68 bytes. That is
    // over the limits of 63 and 64 below, and it is kept whole where the limit is 0, which means
    // no limit.
    const QString longTable = QStringLiteral("orders_") + QString(53, u'x'); // 60 characters
    const struct
    {
        int limit;
        QString table, column;
        bool kept; // the whole name as made
    } cases[] = {
        {0, longTable, QStringLiteral("code"), true},
        {64, QStringLiteral("t"), QStringLiteral("code"), true},
        {64, longTable, QStringLiteral("code"), false},
        {63, longTable, QStringLiteral("first_code"), false},
        {63, QStringLiteral("b\u00e4ume_") + QString(50, u'\u00f6'), QStringLiteral("code"), false},
    };
    for (const auto &c : cases) {
        TypeCatalog types = catalogFor(QStringLiteral("PostgreSQL"));
        // The limit is set on the catalog after it is built, since it belongs to the engine
        // connected to and catalogFor has no argument for it.
        types.maxNameLength = c.limit;
        const QString whole = QStringLiteral("UK_") + c.table + u'_' + c.column;
        const QString name = types.ObjectName(QStringLiteral("UK_"), c.table, c.column);
        SCOPED_TRACE(name.toStdString());
        if (c.kept) {
            EXPECT_EQ(name, whole);
            continue;
        }
        // Measured in bytes of UTF-8 and not in characters. In the last case each of the 50
        // repeated letters takes two bytes, so the whole name has 64 characters but 115 bytes.
        EXPECT_LE(name.toUtf8().size(), c.limit);
        // One byte may stay unused: when the next character needs two bytes and one is left, it
        // must be dropped whole, because half of it would not be valid UTF-8.
        EXPECT_GE(name.toUtf8().size(), c.limit - 1) << "as much of the name as fits";
        EXPECT_TRUE(name.startsWith(QStringLiteral("UK_") + c.table.left(20)));
        // The two columns differ only in the last character, which lies past the cut. A plain cut
        // would give both the same name and the second index could not be made, so the shortened
        // name must carry something drawn from the whole one.
        const QString other = types.ObjectName(QStringLiteral("UK_"), c.table, c.column + u'2');
        EXPECT_NE(name, other) << "two columns of the same long table";
        EXPECT_EQ(name, types.ObjectName(QStringLiteral("UK_"), c.table, c.column)) << "the same each time";
    }
}

// DesignFault looks at the rows alone and gives back a message, or an empty text for a design that
// can be made. Since a table is built by several statements, a fault found here leaves nothing
// half done on the server.
TEST(TableDesign, BadDesignsAreRefusedBeforeAnyStatement)
{
    // A name made of spaces counts as missing, and "id" and "ID" count as the same name. A size
    // must be a whole number that is not negative, so both the text "ten" and a scale of -1 are
    // refused. Two rows marked Primary are a fault because each marker would write its own PRIMARY
    // KEY.
    const struct
    {
        const char *what;
        std::vector<DesignRow> rows;
        const char *fault; // a part of the message; empty: none
    } cases[] = {
        {"good", {row("id", 3, "Long"), row("name", 202, "Text", 20)}, ""},
        {"empty name", {row("id", 3, "Long"), row(" ", 202, "Text")}, "no name"},
        {"duplicate name", {row("id", 3, "Long"), row("ID", 202, "Text")}, "used twice"},
        {"size not a number", {row("a", 202, "Text", QStringLiteral("ten"))}, "not a whole number"},
        {"negative scale", {row("a", 131, "_numeric", 10, -1)}, "not a whole number"},
        {"two Primary rows",
         {row("a", 3, "Long", {}, {}, false, KeyMarker::Primary),
          row("b", 3, "Long", {}, {}, false, KeyMarker::Primary)},
         "Primary"},
    };
    for (const auto &c : cases) {
        const QString fault = DesignFault(c.rows);
        // The good design is checked for having no message. Testing only that the message contains
        // the expected part would let any message through, as the empty text is found in each.
        if (*c.fault == 0)
            EXPECT_TRUE(fault.isEmpty()) << c.what << ": " << fault.toStdString();
        else
            EXPECT_TRUE(fault.contains(QString::fromUtf8(c.fault))) << c.what << ": " << fault.toStdString();
    }
}

// One set of rows is written out for three drivers, to show what differs: the word for a sized
// text, where the NOT NULL goes and whether a unique column is marked in the statement itself.
TEST(TableDesign, CreateStatements)
{
    // Three kinds of column: a key without a size, a plain text and a unique text. A column that
    // may be Null gets no word for it, so NAME ends after its length. Advantage's statement leaves
    // the unique mark of CODE out; for that driver a unique index is a CREATE UNIQUE INDEX
    // statement of its own, as the next test shows.
    const std::vector<DesignRow> rows = {row("ID", 3, "Long", {}, {}, false, KeyMarker::Primary),
                                         row("NAME", 200, "Text", 40, {}, true),
                                         row("CODE", 200, "Text", 5, {}, true, KeyMarker::Unique)};
    const struct
    {
        QString driver;
        QString expected;
    } cases[] = {
        {"OraOLEDB.Oracle.1",
         "CREATE TABLE \"T\"\r\n(\"ID\" INT NOT NULL PRIMARY KEY, \r\n\"NAME\" VARCHAR(40), "
         "\r\n\"CODE\" VARCHAR(5) UNIQUE)"},
        {"Advantage.OLEDB.1",
         "CREATE TABLE \"T\"\r\n(\"ID\" INT CONSTRAINT NOT NULL PRIMARY KEY, \r\n\"NAME\" "
         "CHAR(40), \r\n\"CODE\" CHAR(5))"},
        {myOdbc,
         "CREATE TABLE \"T\"\r\n(\"ID\" INT NOT NULL PRIMARY KEY, \r\n\"NAME\" VARCHAR(40), \r\n\"CODE\" "
         "VARCHAR(5) UNIQUE)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CreateTableStatement(catalogFor(c.driver), "T", rows), c.expected)
            << c.driver.toStdString();

    // SQLite numbers only its INTEGER PRIMARY KEY.
    EXPECT_EQ(CreateTableStatement(catalogFor("SQLite"), "T", {row("n", 0, "AutoNumber", {}, {}, false)}),
              "CREATE TABLE \"T\"\r\n(\"n\" INTEGER PRIMARY KEY AUTOINCREMENT)");
}

// Making and dropping have to agree on each engine: what was made as a constraint is dropped as
// one, and what was made as an index is dropped as an index.
TEST(TableDesign, IndexAndKeyStatements)
{
    // When both flags are set, primary wins and a PRIMARY KEY is added. PostgreSQL makes a unique
    // index as a constraint, where Advantage and ~DBODBC8.DLL use CREATE UNIQUE INDEX. An index
    // that is neither gives an empty text, so a caller must be ready to have no statement to run.
    const struct
    {
        QString driver;
        bool unique, primary;
        QString expected;
    } cases[] = {
        {"Advantage.OLEDB.1", true, false, "CREATE UNIQUE INDEX \"UK_T_a\" ON \"T\" (\"a\", \"b\" DESC)"},
        {"ASAProv.80", true, true, "ALTER TABLE \"T\"\nADD PRIMARY KEY (\"a\", \"b\" DESC)"},
        {"~DBODBC8.DLL", true, false, "CREATE UNIQUE INDEX \"UK_T_a\" ON \"T\" (\"a\", \"b\" DESC)"},
        {"PostgreSQL", true, true, "ALTER TABLE \"T\"\nADD PRIMARY KEY (\"a\", \"b\" DESC)"},
        {"PostgreSQL", true, false, "ALTER TABLE \"T\"\nADD UNIQUE (\"a\", \"b\" DESC)"},
        {"PostgreSQL", false, false, ""},
    };
    // The direction is part of the column text handed in: "b DESC" has to be split so that the
    // name alone is quoted, giving \"b\" DESC. The index name appears only in the CREATE INDEX
    // forms; the ADD forms leave the naming to the engine.
    for (const auto &c : cases)
        EXPECT_EQ(
            AddIndexStatement(catalogFor(c.driver), "T", "UK_T_a", {"a", "b DESC"}, c.unique, c.primary),
            c.expected)
            << c.driver.toStdString();

    // MySQL's own quote marks, in place of the default double quotes, so the statements below read
    // as that server takes them.
    const TypeCatalog my = catalogFor(myOdbc, {}, "`", "`");
    // The row's marker chooses the statement. A primary key is dropped without a name, as a table
    // has just one; for a unique column with no index name given, the index is taken to be named
    // after the column.
    EXPECT_EQ(DropColumnIndexStatement(my, "T", row("a", 3, "Long", {}, {}, true, KeyMarker::Primary), ""),
              "ALTER TABLE `T`\nDROP PRIMARY KEY");
    EXPECT_EQ(DropColumnIndexStatement(my, "T", row("a", 3, "Long", {}, {}, true, KeyMarker::Unique), ""),
              "DROP INDEX `a` ON `T`");
    EXPECT_EQ(DropIndexStatement(catalogFor("Advantage.OLEDB.1"), "T", "ix", false),
              "DROP INDEX \"T\".\"ix\"");
    EXPECT_EQ(DropIndexStatement(catalogFor("ASAProv.80"), "T", "ix", true),
              "ALTER TABLE \"T\"\nDROP PRIMARY KEY");
    // Without the primary flag this driver gets no statement at all, where the line above drops
    // the primary key. An empty result is therefore not an error.
    EXPECT_EQ(DropIndexStatement(catalogFor("ASAProv.80"), "T", "ix", false), "");
    EXPECT_EQ(DropIndexStatement(catalogFor("PostgreSQL"), "T", "ix", false),
              "ALTER TABLE \"T\"\nDROP CONSTRAINT \"ix\"");
    EXPECT_EQ(DropConstraintStatement(catalogFor("PostgreSQL"), "T", "fk"),
              "ALTER TABLE \"T\" DROP CONSTRAINT \"fk\"");
    // The reference is one text with the table and the column on either side of the zero
    // character. The quote inside the table name shows that the parts are split first and quoted
    // each on its own.
    DesignRow withForeign = row("cust", 3, "Long");
    withForeign.foreign = QString("Cust\"omers") + nul + "id";
    EXPECT_EQ(AddForeignKeyStatement(catalogFor("PostgreSQL"), "T", withForeign),
              "ALTER TABLE \"T\"\nADD FOREIGN KEY (\"cust\") REFERENCES \"Cust\"\"omers\"(\"id\")");
}

// Compares the old row with the new one under each driver. Some engines take the change in one
// statement, some need one for each part, and where the result is empty the designer has no
// statement that modifies the column in place.
TEST(TableDesign, AlterStatementsPerDriver)
{
    // The old and the new rows share position 1, which marks them as the same column.
    // renamedRetyped changes name, size and nullability together; nullableOnly keeps name and
    // type, to show that Oracle's MODIFY then leaves the type out.
    const DesignRow old = row("a", 202, "Text", 10, {}, true, KeyMarker::None, 1);
    const DesignRow renamedRetyped = row("b", 202, "Text", 20, {}, false, KeyMarker::None, 1);
    const DesignRow nullableOnly = row("a", 202, "Text", 10, {}, false, KeyMarker::None, 1);
    // Apart from MariaDB's CHANGE and Advantage's ALTER COLUMN, which name both the old and the
    // new column, the statements here use the new name. The rename must have run before them, and
    // that is the order AlterPlan gives. PostgreSQL's USING casts the stored values to the new
    // type in the same statement.
    const struct
    {
        QString driver;
        DesignRow now;
        QStringList expected;
    } cases[] = {
        {myOdbc, renamedRetyped, {"ALTER TABLE \"T\"\nCHANGE \"a\" \"b\" VARCHAR(20) NOT NULL"}},
        {"OraOLEDB.Oracle.1", renamedRetyped, {"ALTER TABLE \"T\"\nMODIFY (\"b\" VARCHAR(20) NOT NULL)"}},
        {"OraOLEDB.Oracle.1", nullableOnly, {"ALTER TABLE \"T\"\nMODIFY (\"a\" NOT NULL)"}},
        {"ASAProv.80",
         renamedRetyped,
         {"ALTER TABLE \"T\"\nMODIFY \"b\" VARCHAR(20)", "ALTER TABLE \"T\"\nMODIFY \"b\" NOT NULL"}},
        {"Advantage.OLEDB.1", row("b", 202, "Text", 20, {}, true, KeyMarker::None, 1), {}},
        {"PostgreSQL",
         renamedRetyped,
         {"ALTER TABLE \"T\"\nALTER COLUMN \"b\" TYPE VARCHAR(20) USING \"b\"::VARCHAR(20),\nALTER COLUMN "
          "\"b\" SET "
          "NOT NULL"}},
        {"SQLite", renamedRetyped, {}},
    };
    for (const auto &c : cases) {
        const TypeCatalog types = catalogFor(c.driver);
        // Advantage starts from a column that was not nullable, so that the change to nullable
        // shows as DROP NOT NULL. The expected list of its case is left empty and is not read; the
        // loop goes on before the common check.
        if (c.driver == "Advantage.OLEDB.1") {
            DesignRow notNullable = old;
            notNullable.nullable = false;
            EXPECT_EQ(
                ModifyColumnStatements(types, "T", notNullable, c.now),
                QStringList(
                    {"ALTER TABLE \"T\"\nALTER COLUMN \"a\" \"b\" CHAR(20)\nALTER COLUMN \"b\" DROP NOT "
                     "NULL"}));
            continue;
        }
        EXPECT_EQ(ModifyColumnStatements(types, "T", old, c.now), c.expected) << c.driver.toStdString();
    }
    const TypeCatalog pg = catalogFor("PostgreSQL");
    // AlterColumnStatement and AddColumnStatement write the column as a whole and compare nothing
    // with an old row. ModifyColumnStatements above writes PostgreSQL's own form for the same
    // change.
    EXPECT_EQ(AlterColumnStatement(pg, "T", renamedRetyped),
              "ALTER TABLE \"T\"\nALTER COLUMN \"b\" VARCHAR(20) NOT NULL");
    EXPECT_EQ(AddColumnStatement(pg, "T", renamedRetyped),
              "ALTER TABLE \"T\"\nADD \"b\" VARCHAR(20) NOT NULL");
    EXPECT_EQ(DropColumnStatement(pg, "T", old), "ALTER TABLE \"T\"\nDROP COLUMN \"a\"");
    EXPECT_EQ(DropColumnStatement(catalogFor("Sybase.ASEOLEDBProvider.2"), "T", old),
              "ALTER TABLE \"T\"\nDROP \"a\"");
    // Uses both rows, the old one for the current name and the new one for the name to give.
    // MariaDB gets no rename statement, because running one before its CHANGE would leave CHANGE
    // looking for a column name that is gone.
    EXPECT_EQ(RenameColumnStatement(pg, "T", old, renamedRetyped), "ALTER TABLE \"T\" RENAME \"a\" TO \"b\"");
    EXPECT_EQ(RenameColumnStatement(catalogFor(myOdbc), "T", old, renamedRetyped), "")
        << "the CHANGE renames";
    DesignRow quoted = renamedRetyped;
    quoted.name = "it's";
    // sp_rename takes its arguments as string literals, so a single quote in the new name is
    // doubled. The new name has no brackets, since the procedure would make them part of the name;
    // the old one is a path and is quoted.
    EXPECT_EQ(RenameColumnStatement(catalogFor("SQLOLEDB.1", {}, "[", "]"), "T", old, quoted),
              "sp_rename '[T].[a]','it''s'");
}

// AlterPlan compares the loaded rows with the edited ones and gives the steps in the order to run
// them. Columns are paired by position number, not by name or by place in the list.
TEST(TableDesign, AlterPlan)
{
    // Positions 1 to 4 are what a loaded table would have. Each row has its own part: a primary
    // key, a plain text, a unique text and a column with a foreign key.
    std::vector<DesignRow> loaded = {row("id", 3, "Long", {}, {}, false, KeyMarker::Primary, 1),
                                     row("name", 202, "Text", 20, {}, true, KeyMarker::None, 2),
                                     row("code", 202, "Text", 5, {}, true, KeyMarker::Unique, 3),
                                     row("cust", 3, "Long", {}, {}, true, KeyMarker::None, 4)};
    loaded[3].foreign = QString("c") + nul + "id";
    using K = AlterStep::Kind;
    // Cuts each step down to its kind and the column's name, so the cases can be compared as plain
    // lists. The name is read from newRow even for a dropped column, so a DropColumn step has to
    // fill that field too.
    const auto kinds = [](const std::vector<AlterStep> &plan) {
        std::vector<std::pair<K, QString>> out;
        for (const AlterStep &s : plan)
            out.emplace_back(s.kind, s.newRow.name);
        return out;
    };
    const struct
    {
        const char *what;
        std::function<void(std::vector<DesignRow> &)> edit;
        std::vector<std::pair<K, QString>> expected;
    } cases[] = {
        {"nothing", [](auto &) {}, {}},
        {"moving rows changes nothing", [](auto &r) { std::swap(r[0], r[1]); }, {}},
        {"delete and re-add under the same name",
         [](auto &r) {
             // The added row has position 0, so it is a new column although its name is that of
             // the erased one. The drop has to come first, as the table cannot hold two columns of
             // one name; the old column's data goes with it.
             r.erase(r.begin() + 1);
             r.push_back(row("name", 202, "Text", 20));
         },
         {{K::DropColumn, "name"}, {K::AddColumn, "name"}}},
        {"rename and retype",
         [](auto &r) { r[1].name = "title", r[1].size = 40; },
         {{K::RenameColumn, "title"}, {K::ModifyColumn, "title"}}},
        {"a label of the same code is a change",
         [](auto &r) { r[1].typeLabel = "_varchar"; },
         {{K::ModifyColumn, "name"}}},
        {"unique marker set and cleared",
         [](auto &r) {
             // The marker is set on one row and cleared on another, which needs a key step for
             // each and no ModifyColumn: the marker is not part of the column's type.
             r[1].unique = KeyMarker::Unique;
             r[2].unique = KeyMarker::None;
         },
         {{K::AddKey, "name"}, {K::DropKeys, "code"}}},
        {"a changed reference drops the old key first",
         [](auto &r) { r[3].foreign = QString("d") + nul + "id"; },
         {{K::DropForeignKey, "cust"}, {K::AddForeignKey, "cust"}}},
        {"a cleared reference drops only the foreign key",
         [](auto &r) { r[3].foreign.clear(); },
         {{K::DropForeignKey, "cust"}}},
        {"a new row with its key",
         [](auto &r) { r.push_back(row("x", 3, "Long", {}, {}, true, KeyMarker::Unique)); },
         {{K::AddColumn, "x"}, {K::AddKey, "x"}}},
    };
    for (const auto &c : cases) {
        // Each edit works on its own copy, so the cases do not depend on one another and the
        // loaded rows stay as the side to compare with.
        std::vector<DesignRow> rows = loaded;
        c.edit(rows);
        EXPECT_EQ(kinds(AlterPlan(loaded, rows)), c.expected) << c.what;
    }
    // Null against Null has to count as unchanged. Most rows have no size or scale, and if two
    // Nulls counted as different, a row nobody touched would look edited.
    EXPECT_FALSE(CellChanged(Variant::null(), Variant::null()));
    EXPECT_TRUE(CellChanged(Variant::null(), 1));
    EXPECT_TRUE(CellChanged(10, 20));
}

// ReadStructure joins three rowsets into design rows: the columns give names and types, the
// indexes give the key markers and the foreign keys give the references. Markers and references
// come from keys of a single column, since a grid row can speak for one column only.
TEST(TableDesign, StructureFromSchemaRowsets)
{
    const TypeCatalog types =
        catalogFor("PostgreSQL", {{"numeric", 131, false, QStringLiteral("p,s"), true}});
    // The id column is the one with 16 in its third field and is not nullable. Read with the last
    // argument of ReadStructure as true it becomes an AutoNumber with code 0; the second reading
    // below passes false and the same entry stays an integer.
    const std::vector<ColumnRow> columns = {
        {"id", 3, 16, false, Variant::null(), 10, 0, false, {}},
        {"name", 202, 0, false, 50, Variant::null(), Variant::null(), true, {}},
        {"price", 131, 0, false, Variant::null(), 10, 2, true, {}},
        {"a", 3, 0, false, {}, {}, {}, true, {}},
        {"b", 3, 0, false, {}, {}, {}, true, {}},
        {"cust", 3, 0, false, {}, {}, {}, true, {}},
    };
    // A non-unique index listed before the unique ones, a two-column unique index, two keys.
    const std::vector<IndexRow> indexes = {
        {"t", "ix_name", "name", 1, false, false}, {"t", "t_pkey", "id", 1, true, true},
        {"t", "t_ab", "a", 1, true, false},        {"t", "t_ab", "b", 2, true, false},
        {"t", "t_name", "name", 1, true, false},
    };
    // Each entry has the table and column referred to, the column that refers, the key's name and
    // the place within the key. fk2 spans two columns, so neither a nor b may show a reference;
    // only cust, from fk1, does.
    const std::vector<ForeignKeyRow> keys = {
        {"c", "id", "cust", "fk1", 1},
        {"p", "x", "a", "fk2", 1},
        {"p", "y", "b", "fk2", 2},
    };
    // The name column belongs both to the plain index ix_name, listed first, and to the unique
    // t_name. It must come out as Unique, so a plain index met first must not settle the marker.
    const std::vector<DesignRow> rows = ReadStructure(types, columns, indexes, keys, true);
    ASSERT_EQ(rows.size(), 6u);
    const struct
    {
        int32_t code;
        const char *label;
        Variant size, scale;
        KeyMarker unique;
        QString foreign;
    } expected[] = {
        {0, "AutoNumber", Variant::null(), Variant::null(), KeyMarker::Primary, ""},
        {202, "Text", 50, Variant::null(), KeyMarker::Unique, ""},
        {131, "numeric", 10, 2, KeyMarker::None, ""},
        {3, "Long", Variant::null(), Variant::null(), KeyMarker::None, ""},
        {3, "Long", Variant::null(), Variant::null(), KeyMarker::None, ""},
        {3, "Long", Variant::null(), Variant::null(), KeyMarker::None, QString("c") + nul + "id"},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].typeCode, expected[i].code) << i;
        EXPECT_EQ(rows[i].typeLabel, expected[i].label) << i;
        EXPECT_EQ(rows[i].size, expected[i].size) << i;
        EXPECT_EQ(rows[i].scale, expected[i].scale) << i;
        EXPECT_EQ(rows[i].unique, expected[i].unique) << i;
        EXPECT_EQ(rows[i].foreign, expected[i].foreign) << i;
        // Positions count from 1 in the order of the rowset, which keeps 0 free for rows added
        // later in the designer.
        EXPECT_EQ(rows[i].position, int(i) + 1);
    }
    EXPECT_FALSE(rows[0].nullable);

    // MariaDB's SHOW INDEX rows: only a unique index of one column marks it; the index a foreign key
    // made lets values repeat and marks nothing, nor does a two-column unique index.
    std::vector<DesignRow> my = ReadStructure(types, columns, {}, {}, false);
    // Works on rows read without any index rowset, so the markers checked below come from this
    // call alone. The name column stays unmarked because no index listed here covers it, and price
    // is marked through ux.
    MarkUniqueIndexes(my, {{"t", "PRIMARY", "id", 1, true, true},
                           {"t", "t_ab", "a", 1, true, false},
                           {"t", "t_ab", "b", 2, true, false},
                           {"t", "fk_cust", "cust", 1, false, false},
                           {"t", "ux", "price", 1, true, false}});
    EXPECT_EQ(my[0].unique, KeyMarker::Primary);
    EXPECT_EQ(my[1].unique, KeyMarker::None);
    EXPECT_EQ(my[2].unique, KeyMarker::Unique);
    EXPECT_EQ(my[3].unique, KeyMarker::None);
    EXPECT_EQ(my[5].unique, KeyMarker::None);
    EXPECT_EQ(my[0].typeCode, 3) << "numbering comes from the server's own answer there";

    // Jet's text type 130 becomes Text with its size or Memo.
    const TypeCatalog jet = catalogFor("Microsoft.Jet.OLEDB.4.0");
    const auto jetRows = ReadStructure(
        jet, {{"t", 130, 0, false, 50, {}, {}, true, {}}, {"m", 130, 0, false, 0, {}, {}, true, {}}}, {}, {},
        true);
    // Code 130 covers both short and long text in Jet, and the length decides. The column with 50
    // is a Text of that size; the one with 0 is a Memo, whose size is then Null and not 0.
    EXPECT_EQ(jetRows[0].typeLabel, "Text");
    EXPECT_EQ(jetRows[0].size, Variant(50));
    EXPECT_EQ(jetRows[1].typeLabel, "Memo");
    EXPECT_TRUE(jetRows[1].size.isNull());

    // The references a column can be given are built from the indexes. t.name appears once
    // although ix_name and t_name both hold it, and a and b are left out since they share one
    // index.
    const auto list = ReferenceList(indexes);
    ASSERT_EQ(list.size(), 3u) << "the two-column index offers nothing, the repeated column once";
    // The blank first entry lets a user pick no reference. Each entry pairs the text shown,
    // "t.id", with the text stored, which has the zero character in place of the dot, so a dot
    // inside a name cannot be mistaken for the separator.
    EXPECT_EQ(list[0].first, "");
    EXPECT_EQ(list[1].first, "t.name");
    EXPECT_EQ(list[2].first, "t.id");
    EXPECT_EQ(list[2].second, QString("t") + nul + "id");
    // The same list as nested arrays for a cell's choices. Both levels are counted from 0, and the
    // second item of each inner array is the text shown.
    const Variant options = ReferenceOptionArray(list);
    EXPECT_EQ(CStr(options.arrayValue().at(2).arrayValue().at(1)), "t.id");
}

// SizeMemory keeps, for each row, the size and scale that a change of type clears, so that a user
// who tries another type and returns finds the old numbers again. TypeChanged works on the size
// and scale passed to it and changes them in place.
TEST(TableDesign, TypeChangesRememberSizeAndScale)
{
    // Each step: the row edited, the new type's parameter count, and Size and Scale afterwards.
    const struct
    {
        int row, params;
        Variant size, scale;
    } steps[] = {
        {1, 1, 20, Variant::null()},              // a fresh row's text type gets 20
        {1, 0, Variant::null(), Variant::null()}, // a number clears the size
        {1, 1, 20, Variant::null()},              // and the text type brings it back
        {2, 2, 10, 2},                            // precision and scale as the row had them
        {2, 0, Variant::null(), Variant::null()},
        {2, 2, Variant::null(), 2}, // the scale comes back; the size is not touched
    };
    // One memory serves the whole table of steps, so each step builds on those before it, and the
    // rows must not mix: what row 1 remembers may not turn up in row 2.
    SizeMemory memory;
    Variant size = Variant::null(), scale = Variant::null();
    int row = 0;
    for (size_t i = 0; i < std::size(steps); ++i) {
        // On first reaching row 2 the size and scale are set to 10 and 2, as if loaded with the
        // table. Later steps on the row start from what the previous step left, which is how the
        // last one can show the scale returning while the size stays Null.
        if (steps[i].row != row && steps[i].row == 2) {
            size = 10;
            scale = 2;
        }
        row = steps[i].row;
        memory.TypeChanged(row, steps[i].params, size, scale);
        EXPECT_EQ(size, steps[i].size) << "step " << i;
        EXPECT_EQ(scale, steps[i].scale) << "step " << i;
    }
    // A second's fraction starts empty whatever length the row had, and the length comes back after it.
    SizeMemory times;
    Variant t = Variant::null(), ts = Variant::null();
    times.TypeChanged(3, 1, t, ts); // VARCHAR
    EXPECT_EQ(t, Variant(20));
    t = 30;
    // The final false says that the size of the new type is a fraction of a second and not a
    // length. The 30 typed before is put away and the cell is emptied, as 30 would be refused as a
    // fraction.
    times.TypeChanged(3, 1, t, ts, false); // DATETIME
    EXPECT_TRUE(t.isNull());
    t = 3;
    times.TypeChanged(3, 1, t, ts, false); // TIME keeps the fraction typed
    EXPECT_EQ(t, Variant(3));
    // Brings back 30 and not 3: the fraction typed in between must not take the place of the
    // remembered length.
    times.TypeChanged(3, 1, t, ts); // VARCHAR again
    EXPECT_EQ(t, Variant(30));
    // A fresh row's first type with a fraction starts empty too.
    SizeMemory fresh;
    Variant f = Variant::null(), fs = Variant::null();
    fresh.TypeChanged(4, 1, f, fs, false);
    EXPECT_TRUE(f.isNull());
    // A text row of size 50 switched to a number and back keeps 50.
    SizeMemory again;
    // No earlier call has seen this row, so 50 has to be remembered at the moment the number type
    // clears it. Coming back with 20, the size a fresh text row gets, would mean that the loaded
    // size was lost.
    Variant s50 = 50, sc = Variant::null();
    again.TypeChanged(7, 0, s50, sc);
    EXPECT_TRUE(s50.isNull());
    again.TypeChanged(7, 1, s50, sc);
    EXPECT_EQ(s50, Variant(50));
}
