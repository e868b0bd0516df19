// Composing a record source from its parts and splitting one back, without a control.
#include "RecordSource.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using RecordSource::Parts;

namespace {
const QString crlf = QStringLiteral("\r\n");
}

TEST(RecordSourceTest, ComposesTheStatementFromItsParts)
{
    const struct
    {
        Parts parts;
        QString filter, orderBy, expected;
    } cases[] = {
        {{"*", "Orders", "Total > 10", ""},
         "Region = 'N'",
         "",
         "SELECT *" + crlf + "FROM Orders" + crlf + "WHERE (Total > 10) AND" + crlf + "(Region = 'N')" +
             crlf},
        {{"*", "T", "", ""}, "", "", "SELECT *" + crlf + "FROM T" + crlf},
        // An empty from part is not refused here.
        {{"a", "", "", ""}, "", "", "SELECT a" + crlf + "FROM " + crlf},
        {{"*", "T", "x = 1", ""}, "", "", "SELECT *" + crlf + "FROM T" + crlf + "WHERE x = 1" + crlf},
        {{"*", "T", "", ""}, "y = 2", "", "SELECT *" + crlf + "FROM T" + crlf + "WHERE y = 2" + crlf},
        // The order given with the filter replaces the statement's own; no line break after it.
        {{"*", "T", "", "A"}, "", "B", "SELECT *" + crlf + "FROM T" + crlf + "ORDER BY B"},
        {{"*", "T", "", "A"}, "", "", "SELECT *" + crlf + "FROM T" + crlf + "ORDER BY A"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RecordSource::Compose(c.parts, c.filter, c.orderBy), c.expected)
            << c.expected.toStdString();
}

TEST(RecordSourceTest, SplitsAStatementIntoItsParts)
{
    const struct
    {
        QString source;
        Parts expected;
    } cases[] = {
        // Blanks and line breaks collapse, also inside a quoted value; everything from ";" on goes.
        {"  select a,  b\r\nfrom T where x = 'p  q' order by a; drop table T",
         {"a, b", "T", "x = 'p q'", "a"}},
        // A text ending in a line break leaves one blank at the end of its last part.
        {"SELECT * FROM T\r\n", {"*", "T ", "", ""}},
        {"SELECT x FROM T ORDER BY y", {"x", "T", "", "y"}},
        {"select * from T where a = 1", {"*", "T", "a = 1", ""}},
        // The first keyword of each kind wins; the markers count as blanks.
        {"SELECT a FROM \x01T\x02 WHERE b IN (SELECT c FROM U WHERE d) ORDER BY e",
         {"a", "T", "b IN (SELECT c FROM U WHERE d)", "e"}},
        {"", {}},
        {" ;SELECT", {}},
    };
    for (const auto &c : cases) {
        const Parts p = RecordSource::Split(c.source);
        EXPECT_EQ(p.select, c.expected.select) << c.source.toStdString();
        EXPECT_EQ(p.from, c.expected.from) << c.source.toStdString();
        EXPECT_EQ(p.where, c.expected.where) << c.source.toStdString();
        EXPECT_EQ(p.orderBy, c.expected.orderBy) << c.source.toStdString();
    }
}

TEST(RecordSourceTest, RefusesWhatIsNotASelectWithAFromPart)
{
    for (const char *source : {"SELECT FROM T", "UPDATE T SET a = 1", "EXEC proc", "SELECT 1",
                               "SELECTa FROM T", "with x as (select 1) select * from x"})
        EXPECT_EQ(errorOf([&] { RecordSource::Split(QString::fromLatin1(source)); }),
                  vbErr::InvalidProcedureCall)
            << source;
}

TEST(RecordSourceTest, AComposedStatementSplitsBackIntoItsParts)
{
    const Parts parts{"a, b", "T", "a > 1", "b"};
    const Parts back = RecordSource::Split(RecordSource::Compose(parts, {}, {}));
    EXPECT_EQ(back.select, parts.select);
    EXPECT_EQ(back.from, parts.from);
    EXPECT_EQ(back.where, parts.where);
    EXPECT_EQ(back.orderBy, parts.orderBy);
    // A where part and a filter come back as one where part.
    EXPECT_EQ(RecordSource::Split(RecordSource::Compose({"*", "T", "a > 1", ""}, "b = 2", {})).where,
              QStringLiteral("(a > 1) AND (b = 2) "));
}

TEST(RecordSourceTest, LikePatternsTakeTheFindDialogsWildcards)
{
    const struct
    {
        const char *filter;
        const char *sql;
    } cases[] = {
        {"name LIKE 'A*'", "name LIKE 'A%'"},
        {"name like '*nn*' AND city = 'a*b'", "name like '%nn%' AND city = 'a*b'"},
        {"name NOT LIKE 'x[*]y*'", "name NOT LIKE 'x*y%'"},
        {"\"LIKE\" = 'it''s *' OR n LIKE 'it''s *'", "\"LIKE\" = 'it''s *' OR n LIKE 'it''s %'"},
        {"name LIKE 'A%'", "name LIKE 'A%'"},
        {"a * 2 > 3 -- LIKE '*'", "a * 2 > 3 -- LIKE '*'"},
        {"name LIKE 'unclosed *", "name LIKE 'unclosed %"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(RecordSource::LikeWildcards(QString::fromUtf8(c.filter)), QString::fromUtf8(c.sql));
    }
}
