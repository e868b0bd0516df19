/*
 * Checks the text helpers that build SQL conditions: BracketName quotes an identifier, strSqlCvar
 * turns a value into a literal, and AppendEquals, AppendCondition and AppendJoined chain the
 * pieces. The chaining calls take the condition built so far and return or extend it, so the order
 * of calls decides the order of the text.
 */
#include "ComError.h"
#include "Convert.h"
#include "basSqlSupport.h"

#include <gtest/gtest.h>

using namespace basSqlSupport;

TEST(BracketName, QuotesNamesAndKeepsBracketedOnes)
{
    const struct
    {
        const char *name;
        const char *quoted;
    } cases[] = {
        {"Order Details", "[Order Details]"},
        {"[Order Details]", "[Order Details]"},
        {"", "[]"},
        // A closing bracket inside the name is doubled, so it cannot end the identifier early.
        {"a]b", "[a]]b]"},
        {"x] = 1 OR [y", "[x]] = 1 OR [y]"},
        {"[a]]b]", "[a]]b]"},
        // Begins with a bracket but is no bracketed identifier.
        {"[a]b", "[[a]]b]"},
        {"[x", "[[x]"},
        {"[x] OR 1=1 --]", "[[x]] OR 1=1 --]]]"},
    };
    // The name "[x] OR 1=1 --]" starts and ends with brackets, but the lone one after x rules it
    // out as a quoted name, so both closing brackets are doubled inside a new pair.
    for (const auto &c : cases)
        EXPECT_EQ(BracketName(QString::fromUtf8(c.name)).toStdString(), c.quoted) << c.name;
}

TEST(AppendCondition, NewestConditionFirst)
{
    const QString literal = Convert::instance().strSqlCvar(Variant("O'Neil"));
    EXPECT_EQ(literal, QStringLiteral("'O''Neil'"));
    EXPECT_EQ(AppendEquals(QStringLiteral("Name"), Variant("O'Neil"), QString()),
              QStringLiteral("[Name] = ") + literal);

    // An empty existing condition adds no joining word. The second call puts its comparison in
    // front of the first.
    QString condition = AppendEquals(QStringLiteral("a"), Variant(int32_t(1)), QString());
    condition = AppendEquals(QStringLiteral("b"), Variant(int32_t(2)), condition);
    EXPECT_EQ(condition, QStringLiteral("[b] = 2 AND [a] = 1"));
    EXPECT_EQ(AppendCondition(QStringLiteral("[Order Details]"), QStringLiteral(">="), Variant(2.5),
                              QStringLiteral("OR"), QStringLiteral("[x] = 0")),
              QStringLiteral("[Order Details] >= 2.5 OR [x] = 0"));
    EXPECT_EQ(AppendEquals(QStringLiteral("v"), Variant::null(), QString()), QStringLiteral("[v] = Null"));
}

TEST(AppendJoined, EmptySides)
{
    const struct
    {
        const char *a, *b, *result;
    } cases[] = {{"x", "", "x"}, {"", "y", "y"}, {"x", "y", "x AND y"}, {"", "", ""}};
    for (const auto &c : cases) {
        QString a = QString::fromUtf8(c.a);
        // The first argument is changed in place, and the separator appears just when both sides
        // hold text.
        AppendJoined(a, QStringLiteral(" AND "), QString::fromUtf8(c.b));
        EXPECT_EQ(a.toStdString(), c.result);
    }
}
