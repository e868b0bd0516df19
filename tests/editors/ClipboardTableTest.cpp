// The clipboard's table forms: the cell writers and readers, and the names of generated columns.
#include "ClipboardTable.h"
#include "DataBases.h"

#include <gtest/gtest.h>

using namespace ClipboardTable;

namespace {

TEST(ClipboardTableTest, HtmlCellsAreEscapedAndReadBack)
{
    struct Case
    {
        QString text, html;
    } cases[] = {
        {QStringLiteral("a b"), QStringLiteral("a&nbsp;b")},
        {QStringLiteral("one\r\ntwo"), QStringLiteral("one<BR>two")},
        {QStringLiteral("R&D"), QStringLiteral("R&amp;D")},
        {QStringLiteral("a<b>c"), QStringLiteral("a&lt;b&gt;c")},
        {QStringLiteral("t\tx"), QStringLiteral("t&#9;x")},
        {QStringLiteral("é~\"{"), QStringLiteral("&#233;&#126;\"&#123;")},
        {QString::fromUtf8("\xF0\x9F\x98\x80"), QStringLiteral("&#128512;")},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.text.toStdString());
        EXPECT_EQ(strTHtml(k.text), k.html);
        QString back = k.text;
        back.remove(u'\r');
        EXPECT_EQ(htmlCellText(k.html), std::optional<QString>(back));
    }
}

TEST(ClipboardTableTest, TheEntityReaderTakesWhatOtherProgramsWrite)
{
    struct Case
    {
        const char *html;
        std::optional<QString> text;
    } cases[] = {
        {"&#x41;&#65;", QStringLiteral("AA")},
        {"&quot;q&apos; &lt;&gt;&amp;&nbsp;", QStringLiteral("\"q' <>& ")},
        {"&unknown;x", QStringLiteral("x")},
        {"a&b", std::nullopt},
        {"a<b", std::nullopt},
        {"<b>bold</b><BR><br/>", QStringLiteral("bold\n\n")},
        {"&#xD800;&#99999999999;z", QStringLiteral("z")},
        {"&#128512;", QString::fromUtf8("\xF0\x9F\x98\x80")},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.html);
        EXPECT_EQ(htmlCellText(QString::fromUtf8(k.html)), k.text);
    }
}

TEST(ClipboardTableTest, ElementsAreCutOutByTheirTag)
{
    const QString html = QStringLiteral("<TABLE><tr><th>a</th><TH class=x>b</th></tr><tr><td>1<td>2</td></tr>"
                                        "<tr><td>3</td></table>");
    const QList<Cell> rows = tagContents(QStringLiteral("tr"), html);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(tagContents(QStringLiteral("th"), *rows[0]),
              (QList<Cell>{QStringLiteral("a"), QStringLiteral("b")}));
    // A cell without its closing tag has no contents; the next one still has.
    EXPECT_EQ(tagContents(QStringLiteral("td"), *rows[1]), (QList<Cell>{std::nullopt, QStringLiteral("2")}));
    EXPECT_EQ(rows[2], std::nullopt);
    EXPECT_TRUE(tagContents(QStringLiteral("tr"), QStringLiteral("no table")).isEmpty());
}

TEST(ClipboardTableTest, RtfAndTextCellsAreEscapedAsTheirReadersExpect)
{
    struct Case
    {
        QString value, rtf, text;
    } cases[] = {
        {QStringLiteral("plain"), QStringLiteral("plain"), QStringLiteral("plain")},
        {QStringLiteral("{a\\b}"), QStringLiteral("\\{a\\\\b\\}"), QStringLiteral("{a\\b}")},
        {QStringLiteral("é"), QStringLiteral("\\u233?"), QStringLiteral("é")},
        {QStringLiteral("a\tb"), QStringLiteral("a\\tab b"), QStringLiteral("\"a\tb\"")},
        {QStringLiteral("l1\nl2"), QStringLiteral("l1\\line l2"), QStringLiteral("\"l1\nl2\"")},
        {QStringLiteral("\"q\" x"), QStringLiteral("\"q\" x"), QStringLiteral("\"\"\"q\"\" x\"")},
        {QStringLiteral("in \"mid\""), QStringLiteral("in \"mid\""), QStringLiteral("in \"mid\"")},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.value.toStdString());
        EXPECT_EQ(rtfText(k.value), k.rtf);
        EXPECT_EQ(textCell(k.value), k.text);
        // The text reader gives the value back from a line of two cells.
        const QList<QStringList> rows = textRows(textCell(k.value) + QStringLiteral("\tz\n"));
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0], (QStringList{k.value, QStringLiteral("z")}));
    }
}

TEST(ClipboardTableTest, TheTableWritersFollowTheLayoutOthersRead)
{
    Writer w(QStringLiteral("R&D"), {QStringLiteral("a"), QStringLiteral("b")});
    w.addRow({QStringLiteral("1"), std::nullopt});
    w.addRow({QStringLiteral("2"), QStringLiteral("x")});
    EXPECT_EQ(w.text(), QStringLiteral("a\tb\n1\t\n2\tx"));
    EXPECT_TRUE(w.rtf().contains(QStringLiteral("\\cellx1000\\cellx2000")));
    EXPECT_TRUE(w.rtf().contains(QStringLiteral("\\intbl 2\\cell x\\cell \\row ")));
    EXPECT_TRUE(w.rtf().contains(QStringLiteral("\\intbl 1\\cell \\cell \\row ")));
    EXPECT_TRUE(w.rtf().endsWith(u'}'));
    EXPECT_TRUE(
        w.html().startsWith(QStringLiteral("<table><caption>R&amp;D</caption><tbody><tr>\n<th>a</th>")));
    EXPECT_TRUE(w.html().endsWith(QStringLiteral("</tbody></table>\n")));
    Writer empty(QString(), {QStringLiteral("only")});
    EXPECT_EQ(empty.text(), QStringLiteral("only"));
}

TEST(ClipboardTableTest, GeneratedColumnNamesGoOnPastZ)
{
    const std::pair<int, const char *> cases[] = {{0, "A"},    {1, "B"},    {25, "Z"},  {26, "AA"},
                                                  {27, "AB"},  {51, "AZ"},  {52, "BA"}, {189, "GH"},
                                                  {701, "ZZ"}, {702, "AAA"}};
    for (const auto &[index, name] : cases)
        EXPECT_EQ(columnName(index), QString::fromLatin1(name)) << index;
}

TEST(ClipboardTableTest, TextRowsReadLinesCellsAndQuotes)
{
    EXPECT_EQ(textRows(QStringLiteral("a\tb\r\nc\td\r\n")), (QList<QStringList>{{"a", "b"}, {"c", "d"}}));
    EXPECT_EQ(textRows(QStringLiteral("\"x\ny\"\t\"\"\n")), (QList<QStringList>{{"x\ny", ""}}));
    // An unterminated quote takes the rest of the text, no more.
    EXPECT_EQ(textRows(QStringLiteral("\"open\tcell")), (QList<QStringList>{{"open\tcell"}}));
}

TEST(ClipboardTableTest, AdoTypesFallIntoTheirCategories)
{
    const std::pair<int, int> cases[] = {{2, 1},   {3, 1},   {6, 1},   {14, 1},  {16, 1},  {21, 1}, {131, 1},
                                         {139, 1}, {7, 2},   {133, 2}, {135, 2}, {137, 2}, {8, 0},  {129, 0},
                                         {130, 0}, {200, 0}, {202, 0}, {11, 3},  {72, 4},  {12, 4}, {205, 4}};
    for (const auto &[type, category] : cases)
        EXPECT_EQ(DataBases::AdoTypeCategory(type), category) << type;
}

} // namespace
