/*
 * Parses filter text into Criteria and matches it against a record held in memory, so no database
 * is involved. The parsed criteria ask for each field's value through a callback, which the tests
 * answer with criteriaTestValue. Three grammars are told apart: parse with false takes whole
 * filters, parse with true a single comparison, and parseCondition adds ranges and lists. The
 * ordering given by compareValues is checked directly at the end.
 */
#include "Criteria.h"

#include "AdoEnums.h"
#include "ComError.h"
#include "Conversions.h"
#include "Locale.h"

#include <gtest/gtest.h>

#include <QHash>

using namespace ado;

namespace {
// The value of a record's field, found without regard to case; Null for a field it lacks.
Variant criteriaTestValue(const QHash<QString, Variant> &record, const QString &field)
{
    // A scan instead of a hash lookup, because QHash matches keys exactly. Keys that differ only
    // in case would make the result depend on hash order.
    for (auto it = record.begin(); it != record.end(); ++it)
        if (it.key().compare(field, Qt::CaseInsensitive) == 0)
            return it.value();
    // A mistyped field in a case therefore behaves like the empty City and raises no error.
    return Variant::null();
}
} // namespace

TEST(Criteria, EvaluatesATableOfCriteria)
{
    // Fixes the reading of dates, so that #7/15/1990# means 15 July whatever locale the machine
    // has.
    ScopedUserLocale locale(QLocale(QLocale::English, QLocale::UnitedStates));
    // Born is at midnight, so it equals a date literal without a time. Code is text with leading
    // zeros that must match both '0042' and the number 42. Big is the largest signed 64-bit
    // number: as a Double it and its neighbour ending in 806 become the same value, so comparing
    // them that way would fail the cases below.
    const QHash<QString, Variant> record = {
        {QStringLiteral("Name"), Variant("O'Brien")},
        {QStringLiteral("City"), Variant::null()},
        {QStringLiteral("Order Total"), Variant(125.5)},
        {QStringLiteral("Qty"), Variant(int32_t(7))},
        {QStringLiteral("Born"), Variant::date(oleDateFromParts(QDate(1990, 7, 15), QTime(0, 0)))},
        {QStringLiteral("Code"), Variant("0042")},
        {QStringLiteral("Flag"), Variant(true)},
        {QStringLiteral("Big"),
         Variant(*parseLocaleDecimal(QStringLiteral("9223372036854775807"), QLocale::c()))},
    };
    // Both * and % are wildcards, and a pattern covers the whole text: '*Bri*' finds O'Brien,
    // 'Bri*' does not.
    const struct
    {
        const char *criteria;
        bool expected;
    } cases[] = {
        {"Name = 'O''Brien'", true},
        {"name = 'o''brien'", true}, // case does not matter
        {"Name <> 'x'", true},
        {"Name LIKE 'O*'", true},
        {"Name LIKE '%rien'", true},
        {"Name LIKE '*Bri*'", true},
        {"Name LIKE 'Bri*'", false},
        {"Name NOT LIKE 'Bri*'", true},
        {"Name > 'N'", true},
        {"City = NULL", true},
        {"City IS NULL", true},
        {"City IS NOT NULL", false},
        {"City = 'Oslo'", false},
        {"City <> 'Oslo'", false}, // Null matches no comparison
        {"[Order Total] > 100", true},
        {"[Order Total] >= 125.5", true},
        {"[Order Total] < 1.5E2", true},
        {"Qty = 7", true},
        {"Qty = '7'", true},
        {"Qty <= -1", false},
        {"Qty != 8", true},
        {"Born = #7/15/1990#", true},
        {"Born < #1991-01-01#", true},
        {"Born > #12/31/1990#", false},
        {"Code = '0042'", true},
        {"Code = 42", true},
        {"Flag = TRUE", true},
        {"Qty > 5 AND Name LIKE 'O*'", true},
        {"Qty > 50 OR City IS NULL", true},
        {"(Qty > 50 OR Qty < 3) AND Name = 'O''Brien'", false},
        {"Qty>5", true},
        // 64-bit numbers one apart, one Double: told apart.
        {"Big = 9223372036854775807", true},
        {"Big = 9223372036854775806", false},
        {"Big > 9223372036854775806", true},
        {"Big < 9223372036854775807", false},
        {"Big > 2147483647", true},
    };
    for (const auto &c : cases) {
        const Criteria criteria = Criteria::parse(QString::fromUtf8(c.criteria), false);
        // The callback gets the field's name without brackets. Were they left on, [Order Total]
        // would not be found and its Null would fail the comparisons.
        const bool result =
            criteria.matches([&](const QString &field) { return criteriaTestValue(record, field); });
        EXPECT_EQ(result, c.expected) << c.criteria;
    }
}

TEST(Criteria, RejectsWhatIsNoCriteria)
{
    // Each text breaks off, lacks a part or has something left over. "Name = 3 extra" matters
    // most: the valid beginning must not be accepted with the rest ignored.
    for (const char *text : {"", "Name", "Name = ", "Name = 'open", "= 3", "[Name = 3", "Name LIKE 3",
                             "Name = #not a date#", "Name = 3 extra", "(Name = 3", "Name IS 3"}) {
        try {
            Criteria::parse(QString::fromUtf8(text), false);
            ADD_FAILURE() << "accepted " << text;
        } catch (const ComError &e) {
            EXPECT_EQ(e.number(), err::InvalidArgument) << text;
        }
    }
    // Nesting is bounded: deep enough for any filter a person writes, and never a stack overflow.
    const auto nested = [](int depth) {
        // A depth of 2 gives ((a = 1)), so the brackets balance and only the depth can be the
        // reason for a refusal.
        return QString(depth, u'(') + QStringLiteral("a = 1") + QString(depth, u')');
    };
    EXPECT_NO_THROW(Criteria::parse(nested(100), false));
    EXPECT_THROW(Criteria::parse(nested(100000), false), ComError);
    // Find takes exactly one comparison.
    EXPECT_THROW(Criteria::parse(QStringLiteral("a = 1 AND b = 2"), true), ComError);
    EXPECT_NO_THROW(Criteria::parse(QStringLiteral("a = 1"), true));
}

// A statement's condition takes BETWEEN and IN lists as well, with SQL's Nulls: a Null value, or a
// list value that cannot be compared with it, keeps the row neither in nor out. Filter and Find keep
// their own grammar without them.
TEST(Criteria, ConditionsTakeBetweenAndInLists)
{
    ScopedUserLocale locale(QLocale(QLocale::English, QLocale::UnitedStates));
    const QHash<QString, Variant> record = {
        {QStringLiteral("Qty"), Variant(int32_t(7))},
        {QStringLiteral("Name"), Variant("Tea")},
        {QStringLiteral("City"), Variant::null()},
        {QStringLiteral("Born"), Variant::date(oleDateFromParts(QDate(1990, 7, 15), QTime(0, 0)))},
    };
    // Both ends of a range count, so 7 lies in 1 to 7. The first AND after BETWEEN belongs to the
    // range and the next one joins conditions. NOT is no plain reversal: City fails both IN and
    // NOT IN, and 7 fails NOT IN ('x', 5) because 'x' cannot be compared with it, although 7 is
    // not 5.
    const struct
    {
        const char *condition;
        bool expected;
    } cases[] = {
        {"Qty BETWEEN 1 AND 7", true},
        {"Qty BETWEEN 8 AND 9", false},
        {"Qty NOT BETWEEN 8 AND 9", true},
        {"Qty BETWEEN 1 AND 7 AND Name = 'tea'", true},
        {"Name BETWEEN  'S' AND 'U'", true},
        {"Born BETWEEN #1/1/1990# AND #12/31/1990#", true},
        {"Qty IN (5, 7)", true},
        {"Qty IN (5,6,8 )", false},
        {"Qty NOT IN (5, 6)", true},
        {"Qty NOT IN (7)", false},
        {"Name IN ('tea', 'coffee')", true},
        {"City IN ('Oslo')", false},
        {"City NOT IN ('Oslo')", false},
        {"City NOT BETWEEN 'A' AND 'Z'", false},
        {"Qty NOT IN ('x', 5)", false},
        {"(Qty IN (8) OR City IS NULL) AND Name = 'Tea'", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.condition);
        const Criteria condition = Criteria::parseCondition(QString::fromUtf8(c.condition));
        EXPECT_EQ(condition.matches([&](const QString &field) { return criteriaTestValue(record, field); }),
                  c.expected);
    }
    // List entries must be literal values, so the bare name x is refused, as is an empty list. NOT
    // may not stand before an equals sign.
    for (const char *text : {"Qty BETWEEN 1", "Qty BETWEEN 1 OR 2", "Qty IN 1", "Qty IN ()", "Qty IN (1,",
                             "Qty IN (x)", "Qty NOT = 1"})
        EXPECT_THROW(Criteria::parseCondition(QString::fromUtf8(text)), ComError) << text;
    // Both texts are valid conditions, matched in the table above, so the refusal comes from the
    // grammar of parse alone.
    for (const char *text : {"Qty BETWEEN 1 AND 7", "Qty IN (7)"})
        EXPECT_THROW(Criteria::parse(QString::fromUtf8(text), false), ComError) << text;
}

TEST(Criteria, CompareValuesOrdersNullFirstAndTextWithoutCase)
{
    // Only the sign of the result counts. Null sorts before any number, even zero, and equals an
    // empty Variant.
    EXPECT_LT(compareValues(Variant::null(), Variant(int32_t(0))), 0);
    EXPECT_EQ(compareValues(Variant::null(), Variant()), 0);
    // An integer and a Double are compared as numbers; as text, "2" would come after "10".
    EXPECT_LT(compareValues(Variant(int32_t(2)), Variant(10.0)), 0);
    EXPECT_EQ(compareValues(Variant("abc"), Variant("ABC")), 0);
    EXPECT_GT(compareValues(Variant("b"), Variant("A")), 0);
}
