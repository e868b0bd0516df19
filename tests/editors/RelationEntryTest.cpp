// The relation entries of a connection file and the literals a child relation's filter is made of.
#include "RelationEntry.h"
#include "Conversions.h"
#include "Profile.h"
#include "TableCommands.h"
#include "TestSupport.h"

#include <QDate>

#include <gtest/gtest.h>

namespace {

// An entry is a local column, ">-" for a lookup or "-<" for a child, and a target. The target is
// cut at its last dot, so "dbo.Customers.ID" gives the table "dbo.Customers" and the column "ID".
// The table may have one schema in front; a third part, a missing column or a second arrow makes
// the entry illegal.
TEST(RelationEntryTest, ValuesReadAsTheirKind)
{
    struct Case
    {
        const char *value;
        RelationEntry::Kind kind;
        const char *local, *table, *column;
    } cases[] = {
        {"Kind?", RelationEntry::ConditionalChild, "Kind", "", ""},
        // The question mark is looked at first.
        {"a>-b.c?", RelationEntry::ConditionalChild, "a>-b.c", "", ""},
        {"CustomerID>-Customers.ID", RelationEntry::Lookup, "CustomerID", "Customers", "ID"},
        {"col>-dbo.Customers.ID", RelationEntry::Lookup, "col", "dbo.Customers", "ID"},
        {"ID-<Orders.CustomerID", RelationEntry::Child, "ID", "Orders", "CustomerID"},
        {"ID-<sales.Orders.CustomerID", RelationEntry::Child, "ID", "sales.Orders", "CustomerID"},
        {"col>-a.b.c.d", RelationEntry::Illegal, "", "", ""},
        {"col>-table", RelationEntry::Illegal, "", "", ""},
        {"col", RelationEntry::Illegal, "", "", ""},
        {"a>-b.c>-d.e", RelationEntry::Illegal, "", "", ""},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.value);
        const RelationEntry e = RelationEntry::parse(QString::fromUtf8(k.value));
        EXPECT_EQ(e.kind, k.kind);
        // Only the kind counts for an illegal entry, so the test does not say what its other
        // members hold.
        if (k.kind == RelationEntry::Illegal)
            continue;
        EXPECT_EQ(e.localColumn, QString::fromUtf8(k.local));
        EXPECT_EQ(e.targetTable, QString::fromUtf8(k.table));
        EXPECT_EQ(e.targetColumn, QString::fromUtf8(k.column));
    }
}

TEST(RelationEntryTest, ATargetWithoutASchemaIsTakenInTheSchemaOfTheEntrysTable)
{
    struct Case
    {
        const char *value, *schema, *table;
    } cases[] = {
        {"artist_id>-Artist.ArtistId", "public", "public.Artist"},
        {"AlbumId-<Track.AlbumId", "public", "public.Track"},
        // A schema written in the entry stays; an engine without schemas keeps the table as written.
        {"artist_id>-sales.Artist.ArtistId", "public", "sales.Artist"},
        {"artist_id>-Artist.ArtistId", "", "Artist"},
        {"Kind?", "public", ""},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.value);
        // inSchema comes after parsing, as the entry alone does not know the schema of its table.
        // A conditional child has no target table, and its empty name must not turn into
        // "public.".
        const RelationEntry e =
            RelationEntry::parse(QString::fromUtf8(k.value)).inSchema(QString::fromUtf8(k.schema));
        EXPECT_EQ(e.targetTable, QString::fromUtf8(k.table));
    }
}

TEST(RelationEntryTest, KeysAreReadInOrderWholeUpToTheFirstGap)
{
    auto dir = makeTestFolder();
    const QString file = dir->filePath(QStringLiteral("shop.conn"));
    const QString section = relationSection(QStringLiteral("main"), QString(), QStringLiteral("orders"));
    // The empty schema keeps its place between the dots, so an engine without schemas gets two
    // dots in a row.
    EXPECT_EQ(section, QStringLiteral("main..orders"));
    // The value is 13 + 150 + 3 = 166 characters long and must come back uncut.
    const QString longValue = QStringLiteral("customer_id>-") + QString(150, u'c') + QStringLiteral(".id");
    ASSERT_TRUE(WritePrivateProfileString(section, QStringLiteral("R1"), longValue, file));
    ASSERT_TRUE(
        WritePrivateProfileString(section, QStringLiteral("R2"), QStringLiteral("id-<lines.order"), file));
    // R3 is left out on purpose: reading stops at the first missing number, so R4 must not show
    // up.
    ASSERT_TRUE(WritePrivateProfileString(section, QStringLiteral("R4"), QStringLiteral("x-<y.z"), file));
    EXPECT_EQ(readRelationValues(file, section), (QStringList{longValue, QStringLiteral("id-<lines.order")}));
    // A section, a file or a file name that is not there means no relations, not a failure.
    EXPECT_TRUE(readRelationValues(file, QStringLiteral("main..other")).isEmpty());
    EXPECT_TRUE(readRelationValues(dir->filePath(QStringLiteral("missing.conn")), section).isEmpty());
    EXPECT_TRUE(readRelationValues(QString(), section).isEmpty());
}

TEST(RelationEntryTest, FilterLiteralsAreTheEnginesOwn)
{
    struct Case
    {
        // The type of the value decides the literal: numbers stand bare, text is quoted with its
        // single quotes doubled, and a date carries its time even at midnight. Null needs IS NULL,
        // because in SQL a comparison with NULL by "=" is never true.
        Variant value;
        // Set for an engine that reads a backslash in a literal as an escape. The backslash is
        // then doubled besides the quote, so a\b' becomes 'a\\b'''; without the flag it stays
        // single.
        bool backslashes;
        const char *condition;
    } cases[] = {
        {Variant(int32_t(42)), false, "\"c\"=42"},
        {Variant(-0.5), false, "\"c\"=-0.5"},
        {Variant(QStringLiteral("O'Brien")), false, "\"c\"='O''Brien'"},
        {Variant(QStringLiteral("a\\b")), false, "\"c\"='a\\b'"},
        {Variant(QStringLiteral("a\\b'")), true, "\"c\"='a\\\\b'''"},
        {Variant(QStringLiteral("line\nbreak")), false, "\"c\"='line\nbreak'"},
        {Variant(true), false, "\"c\"=TRUE"},
        {Variant::null(), false, "\"c\" IS NULL"},
        {Variant::date(oleDateFromParts(QDate(2024, 2, 29), QTime(0, 0))), false,
         "\"c\"='2024-02-29 00:00:00'"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.condition);
        // The column name is passed in already quoted and is put into the condition as it stands.
        EXPECT_EQ(TableCommands::EqualsCondition(QStringLiteral("\"c\""), k.value, k.backslashes),
                  QString::fromUtf8(k.condition));
    }
}

} // namespace
