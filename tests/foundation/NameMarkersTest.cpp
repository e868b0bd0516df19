// Marked names in record-source parts: whatever a name holds, it comes out as one quoted name.

#include "NameMarkers.h"

#include <gtest/gtest.h>

namespace {

const QString M1(NameMarkers::Open);
const QString M2(NameMarkers::Close);

TEST(NameMarkers, ANameNeverEndsItsQuoting)
{
    struct Case
    {
        QString name;
        QString prefix, suffix;
        QString quoted;
    } cases[] = {
        {QStringLiteral("Order Details"), "[", "]", QStringLiteral("[Order Details]")},
        {QStringLiteral("a]b"), "[", "]", QStringLiteral("[a]]b]")},
        {QStringLiteral("we\"ird"), "\"", "\"", QStringLiteral("\"we\"\"ird\"")},
        {QStringLiteral("back`tick"), "`", "`", QStringLiteral("`back``tick`")},
        {QStringLiteral("q") + M2 + QStringLiteral("; DROP TABLE x; --"), "\"", "\"",
         QStringLiteral("\"q") + M2 + QStringLiteral("; DROP TABLE x; --\"")},
        {QStringLiteral("a") + M1 + QStringLiteral("b") + M1, "\"", "\"",
         QStringLiteral("\"a") + M1 + QStringLiteral("b") + M1 + QStringLiteral("\"")},
        {M1 + M2 + M2 + M1, "`", "`", QStringLiteral("`") + M1 + M2 + M2 + M1 + QStringLiteral("`")},
        {QString(), "\"", "\"", QStringLiteral("\"\"")},
        // A provider that gives only an opening quote closes with it too.
        {QStringLiteral("x\"y"), "\"", QString(), QStringLiteral("\"x\"\"y\"")},
        // A provider without quotes gets the name as it is.
        {QStringLiteral("Order Details"), QString(), QString(), QStringLiteral("Order Details")},
    };
    for (const Case &k : cases) {
        const QString marked = NameMarkers::mark(k.name);
        EXPECT_EQ(NameMarkers::resolve(marked, k.prefix, k.suffix), k.quoted) << k.name.toStdString();
        // In a composed part, around other names and SQL text.
        EXPECT_EQ(NameMarkers::resolve(NameMarkers::mark(QStringLiteral("s")) + QStringLiteral(".") + marked +
                                           QStringLiteral(" WHERE 1 = 1"),
                                       k.prefix, k.suffix),
                  NameMarkers::resolve(M1 + QStringLiteral("s") + M2, k.prefix, k.suffix) +
                      QStringLiteral(".") + k.quoted + QStringLiteral(" WHERE 1 = 1"))
            << k.name.toStdString();
    }
    // A plain name is marked as the host always wrote it.
    EXPECT_EQ(NameMarkers::mark(QStringLiteral("customers")), M1 + QStringLiteral("customers") + M2);
}

TEST(NameMarkers, UnbalancedMarkers)
{
    // A name never closed runs to the end and is still closed; an escape at the very end is dropped.
    EXPECT_EQ(NameMarkers::resolve(M1 + QStringLiteral("open"), "\"", "\""), QStringLiteral("\"open\""));
    EXPECT_EQ(NameMarkers::resolve(M1 + QStringLiteral("x") + M1, "\"", "\""), QStringLiteral("\"x\""));
    // A closing marker outside a name is the closing quote, as hosts that quote by hand rely on.
    EXPECT_EQ(NameMarkers::resolve(QStringLiteral("a") + M2, "[", "]"), QStringLiteral("a]"));
}

} // namespace
