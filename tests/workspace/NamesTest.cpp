// How names are quoted and split by a connection's quoting rules.

#include "CConnection.h"
#include "ComError.h"
#include "TestSupport.h"

namespace {

// Opening and closing quote are the same character here, and unlike the bracket rules these have a
// pattern and reserved words.
QuotingRules withPattern()
{
    QuotingRules r;
    r.quotePrefix = QStringLiteral("\"");
    r.quoteSuffix = QStringLiteral("\"");
    r.invalidChars = QStringLiteral(" \"");
    r.invalidStartingChars = QStringLiteral(" 0123456789");
    // The pattern is what gets my-table quoted, since its hyphen is in neither list of invalid
    // characters. The empty name fails it too, as one leading character is required.
    r.undecoratedPattern = QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$");
    r.reservedWords = {QStringLiteral("ORDER"), QStringLiteral("SELECT")};
    r.complete = true;
    return r;
}

// Leaves the pattern empty, so the two lists of invalid characters settle the quoting. The closing
// bracket inside a name is doubled: a]b becomes [a]]b].
QuotingRules withBrackets()
{
    QuotingRules r;
    r.quotePrefix = QStringLiteral("[");
    r.quoteSuffix = QStringLiteral("]");
    r.invalidChars = QStringLiteral(" .!`[]");
    r.invalidStartingChars = QStringLiteral(" ");
    r.complete = true;
    return r;
}

TEST(DecorateName, ByPatternAndReservedWords)
{
    const QuotingRules r = withPattern();
    struct Case
    {
        const char *name;
        const char *expected;
    } cases[] = {
        {"Customers", "Customers"},
        {"Order Details", "\"Order Details\""},
        {"ORDER", "\"ORDER\""},
        {"order", "\"order\""}, // reserved in any case
        {"Select", "\"Select\""},
        {"1st", "\"1st\""},
        {"my-table", "\"my-table\""},
        {"we\"ird", "\"we\"\"ird\""}, // the closing quote is doubled
        {"", "\"\""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(r.decorate(QString::fromUtf8(c.name)), QString::fromUtf8(c.expected)) << c.name;
}

TEST(DecorateName, ByInvalidCharactersWithoutPattern)
{
    const QuotingRules r = withBrackets();
    struct Case
    {
        const char *name;
        const char *expected;
    } cases[] = {
        {"Orders", "Orders"}, {"Order Details", "[Order Details]"},
        {" lead", "[ lead]"}, {"a.b", "[a.b]"},
        {"a]b", "[a]]b]"},    {"ORDER", "ORDER"}, // reserved words are looked at only with a pattern
    };
    for (const Case &c : cases)
        EXPECT_EQ(r.decorate(QString::fromUtf8(c.name)), QString::fromUtf8(c.expected)) << c.name;
}

TEST(DecorateName, UnfilledRulesLeaveTheNameAlone)
{
    // Neither the quotes nor complete are set, so even a name with a space comes back unchanged.
    QuotingRules r;
    EXPECT_EQ(r.decorate(QStringLiteral("Order Details")), QStringLiteral("Order Details"));
}

// The result fills from the right: the name is in [2], and absent qualifiers are empty. Reading
// ends at white space or a parenthesis after a part, and a fourth part is dropped. The upper flag
// changes unquoted parts only: scott.emp becomes SCOTT and EMP, while a quoted Scott stays.
TEST(UndecoratedNameArray, SplitsDottedQuotedNames)
{
    const QuotingRules r = withPattern();
    struct Case
    {
        const char *name;
        bool upper;
        std::array<QString, 3> expected;
    } cases[] = {
        {"[Sales].dbo.[Order Details]", false, {"Sales", "dbo", "Order Details"}},
        {"Orders o", false, {"", "", "Orders"}},
        {"dbo.Orders", false, {"", "dbo", "Orders"}},
        {"  Orders", false, {"", "", "Orders"}},
        {"scott.emp", true, {"", "SCOTT", "EMP"}},
        {"\"Scott\".\"MixedCase\"", true, {"", "Scott", "MixedCase"}},
        {"\"we\"\"ird\"", false, {"", "", "we\"ird"}},
        {"\"a.b\".c", false, {"", "a.b", "c"}},
        {"a.b.c.d", false, {"a", "b", "c"}},
        {"count(*)", false, {"", "", "count"}},
        {"\"x\" y", false, {"", "", "x"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(r.split(QString::fromUtf8(c.name), c.upper), c.expected) << c.name;
}

TEST(UndecoratedNameArray, WhiteSpaceAfterAPointIsAnError)
{
    // White space before the first part is skipped, as the case with leading spaces shows, but not
    // after a point.
    EXPECT_COM_ERROR(withPattern().split(QStringLiteral("dbo. Orders"), false), 5);
}

TEST(UndecoratedNameArray, RoundTripsWhatDecorateWrites)
{
    const QuotingRules r = withPattern();
    // The last name already holds two quotes: decorate writes four and split must bring back two.
    // a.b is quoted for its point, so it stays whole in [2].
    for (const char *raw : {"we\"ird", "Order Details", "order", "a.b", "x\"\"y"}) {
        const QString name = QString::fromUtf8(raw);
        EXPECT_EQ(r.split(r.decorate(name), false)[2], name) << raw;
    }
}

} // namespace
