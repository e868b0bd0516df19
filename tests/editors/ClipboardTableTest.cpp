// The clipboard's table forms: the cell writers and readers, and the names of generated columns.
#include "ClipboardTable.h"
#include "DataBases.h"

#include <gtest/gtest.h>

using namespace ClipboardTable;

namespace {

// Each text is written with strTHtml and read back with htmlCellText, so writer and reader are
// held to each other. A blank is written as "&nbsp;" and must come back as a plain blank.
TEST(ClipboardTableTest, HtmlCellsAreEscapedAndReadBack)
{
    struct Case
    {
        // Characters outside ASCII, control characters, "~" and "{" are written as decimal
        // numbers, while a double quote stays as it is. The last but one text is a surrogate pair
        // in a QString and must become the single code point 128512, not two numbers.
        QString text, html;
    } cases[] = {
        {QStringLiteral("a b"), QStringLiteral("a&nbsp;b")},
        {QStringLiteral("one\r\ntwo"), QStringLiteral("one<BR>two")},
        {QStringLiteral("R&D"), QStringLiteral("R&amp;D")},
        {QStringLiteral("a<b>c"), QStringLiteral("a&lt;b&gt;c")},
        {QStringLiteral("t\tx"), QStringLiteral("t&#9;x")},
        {QStringLiteral("é~\"{"), QStringLiteral("&#233;&#126;\"&#123;")},
        {QString::fromUtf8("\xF0\x9F\x98\x80"), QStringLiteral("&#128512;")},
        {QString(QChar(0)) + QChar(0x85) + QChar(0x7F), QStringLiteral("&#0;&#133;&#127;")},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.text.toStdString());
        EXPECT_EQ(strTHtml(k.text), k.html);
        QString back = k.text;
        // "\r\n" is written as one <BR>, which reads back as "\n" alone, so the carriage return is
        // the one thing the round trip may lose.
        back.remove(u'\r');
        EXPECT_EQ(htmlCellText(k.html), back);
    }
}

TEST(ClipboardTableTest, TheEntityReaderTakesWhatOtherProgramsWrite)
{
    // As a browser reads text: every name of HTML's table, the legacy ones also without ";", numbers
    // with or without ";", and an "&" or "<" that starts nothing is text.
    struct Case
    {
        // Names are matched as far as they go: "&notin;" is one sign, but "&notit;" is the legacy
        // "&not" followed by the text "it;". A "<" before a blank or a digit is text, while one
        // before a letter opens a tag, and a tag that is never closed takes the rest: "a<b" at the
        // end gives "a".
        const char *html;
        // Numbers that are no character, a lone surrogate or one past the Unicode range, become
        // U+FFFD. 128 and 0x9F stay the control characters they name. "&nbsp;" gives a plain
        // blank, but "&#160;" keeps U+00A0.
        const char *text;
    } cases[] = {
        {"&#x41;&#65;&#X43;&#68", "AACD"},
        {"&quot;q&apos; &lt;&gt;&amp;&nbsp;", "\"q' <>& "},
        {"&auml;&euro;&eacute; &Auml;&hellip;&mdash;", "ä€é Ä…—"},
        {"&copy 2024, &amp more, &lt;&gt", "© 2024, & more, <>"},
        {"&NotEqualTilde;&fjlig;", "\u2242\u0338fj"},
        {"&notit; &notin; &ampx", "¬it; ∉ &x"},
        {"AT&T, a & b; c, R&D;", "AT&T, a & b; c, R&D;"},
        {"&unknown;x &; &#; &#x; &#xg;", "&unknown;x &; &#; &#x; &#xg;"},
        {"a < b <3 a<b", "a < b <3 a"},
        {"<b>bold</b><BR><br/><br class=x></br>", "bold\n\n\n\n"},
        {"&#xD800;&#99999999999;z", "\uFFFD\uFFFDz"},
        {"&#128;&#x9f;", "\u0080\u009F"},
        {"&#128512;", "\xF0\x9F\x98\x80"},
        {"&NonBreakingSpace;&#160;", " \u00A0"},
        {"x<!-- <br> -->y<?php z ?>z<!---->w", "xyzw"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.html);
        EXPECT_EQ(htmlCellText(QString::fromUtf8(k.html)), QString::fromUtf8(k.text));
    }
}

// The rows as texts, "~" for a place no cell gives a value.
QList<QStringList> shown(const QList<QList<Cell>> &rows)
{
    QList<QStringList> out;
    for (const QList<Cell> &row : rows) {
        // Rows keep their own length and are not filled up, so a short row and a row with an
        // unfilled place compare as different: {"4"} is not {"4", "~"}.
        QStringList cells;
        for (const Cell &c : row)
            cells << c.value_or(QStringLiteral("~"));
        out << cells;
    }
    return out;
}

// In the "spans" case "Name" covers two places, so the second shows as "~" and "Age" lands in the
// third. "Ann" reaches down one row, which pushes "Bo" to the second place there. A colspan of 0
// counts as 1, while a rowspan of 0 runs to the end of its row group; a rowspan of 5 is cut off
// there as well.
TEST(ClipboardTableTest, TablesAreReadAsBrowsersAndSpreadsheetsWriteThem)
{
    const struct
    {
        const char *what;
        // Blanks before a cell's own end tag are kept, but where the tag is left out the trailing
        // ones go: " b \n<td>" gives " b". Text between <tr> and the first cell, scripts, styles
        // and comments give nothing, and a ">" inside a quoted attribute does not end the tag. A
        // table within a cell becomes text of that cell, with tabs between its cells and line
        // breaks between its rows.
        QString html;
        QString caption;
        // True in the cases whose first row is made of <th> cells. Bold or styled <td> cells would
        // not do, and a <th> in a later table does not count.
        bool headerRow;
        QList<QStringList> rows;
        // The width of the widest row with its spans counted, which can be more than the first row
        // has: the ragged rows of 1, 3 and 1 cells give 3. An empty <tr></tr> gives no row at all.
        int columns;
    } cases[] = {
        {"end tags left out", QStringLiteral("<tr><td>1<td>2"), {}, false, {{"1", "2"}}, 2},
        {"end tags left out, lines between",
         QStringLiteral("<table>\n<tr><th>a<th>b\n<tr><td>1 <td>2\n<tr><td>3<td>&nbsp;\n</table>"),
         {},
         true,
         {{"a", "b"}, {"1", "2"}, {"3", " "}},
         2},
        {"a browser's copy",
         QStringLiteral("<table style=\"width: 100%\"><thead><tr><th>Name</th><th>Town</th></tr></thead>\n"
                        "<tbody><tr><td>J&uuml;rgen</td><td>K&ouml;ln</td></tr>\n<tr><td>AT&T</td><td>a & b; "
                        "c</td></tr></tbody></table>"),
         {},
         true,
         {{"Name", "Town"}, {"Jürgen", "Köln"}, {"AT&T", "a & b; c"}},
         2},
        {"a spreadsheet's copy",
         QStringLiteral(
             "<table border=0 cellpadding=0 cellspacing=0 width=128 style='border-collapse:\r\n "
             "collapse;width:96pt'>\r\n <col width=64 span=2 style='width:48pt'>\r\n <tr height=20>\r\n"
             "  <td height=20 class=xl65 width=64 style='height:15.0pt'>Price</td>\r\n  <td "
             "class=xl65>Note</td>\r\n </tr>\r\n <tr height=20>\r\n  <td height=20 align=right "
             "x:num=\"1.5\">1,50 &euro;</td>\r\n  <td>line<br style='mso-data-placement:same-cell;' "
             "/>two</td>\r\n </tr>\r\n</table>"),
         {},
         false,
         {{"Price", "Note"}, {"1,50 €", "line\ntwo"}},
         2},
        {"another spreadsheet's copy",
         QStringLiteral("<table cellspacing=\"0\" border=\"0\"><colgroup width=\"85\"></colgroup><tr><td "
                        "height=\"17\" align=\"left\">a</td><td align=\"right\" sdval=\"1\" "
                        "sdnum=\"1033;\">1</td></tr></table>"),
         {},
         false,
         {{"a", "1"}},
         2},
        {"spans",
         QStringLiteral("<table><tr><th colspan=2>Name<th>Age<tr><td rowspan=\"2\">Ann<td>Lee<td>30"
                        "<tr><td>Bo<td>4<tr><td colspan=0>x<td>y</table>"),
         {},
         true,
         {{"Name", "~", "Age"}, {"Ann", "Lee", "30"}, {"~", "Bo", "4"}, {"x", "y"}},
         3},
        {"a span ends with its group",
         QStringLiteral("<table><tbody><tr><td rowspan=5>x<td>1</tbody><tbody><tr><td>2<td>3<tr><td "
                        "rowspan=0>z<td>4<tr><td>5</tbody></table>"),
         {},
         false,
         {{"x", "1"}, {"2", "3"}, {"z", "4"}, {"~", "5"}},
         2},
        {"ragged rows",
         QStringLiteral("<tr><th>a</th></tr><tr><td>1<td>2<td>3</tr><tr></tr><tr><td>4</tr>"),
         {},
         true,
         {{"a"}, {"1", "2", "3"}, {"4"}},
         3},
        {"the first table, with its caption, and a table inside a cell",
         QStringLiteral(
             "<p>intro<table><caption>Sales &amp; more\n<tr><td>out<table><tr><td>i1<td>i2<tr><td>i3"
             "</table></td><td>next</table><table><tr><th>other</table>"),
         QStringLiteral("Sales & more"),
         false,
         {{"out\ni1\ti2\ni3", "next"}},
         2},
        {"what is no content",
         QStringLiteral("<table><!-- <tr><td>no --><tr><td title=\"a>b\">a<script>x = '<td>no';</script>"
                        "<style>td{}</style><td>b<![if x]><tr>stray<td>c</table>"),
         {},
         false,
         {{"a", "b"}, {"c"}},
         2},
        {"a cell's own end tag keeps its blanks",
         QStringLiteral("<table><tr><td> a </td><td> b \n<td>\tc\n</tr></table>"),
         {},
         false,
         {{" a ", " b", "\tc"}},
         3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const HtmlTable t = readHtmlTable(c.html, 1024);
        EXPECT_EQ(t.caption, c.caption);
        EXPECT_EQ(t.headerRow, c.headerRow);
        EXPECT_EQ(shown(t.rows), c.rows);
        EXPECT_EQ(t.columns, c.columns);
    }
}

TEST(ClipboardTableTest, CellsPastTheLimitAreCountedNotKept)
{
    // The first row counts 3000 single cells and a span of 1000, 4000 columns together, of which
    // 1024 are kept. The caller can tell from the difference how much was left out.
    QString wide = QStringLiteral("<tr>");
    for (int i = 0; i < 3000; ++i)
        wide += QStringLiteral("<td>%1").arg(i);
    wide += QStringLiteral("<td colspan=1000>span<tr><td rowspan=3 colspan=1000>x");
    const HtmlTable t = readHtmlTable(wide, 1024);
    EXPECT_EQ(t.columns, 4000);
    // The rowspan of 3 in the last row adds no rows, as the table has no further <tr>.
    ASSERT_EQ(t.rows.size(), 2);
    ASSERT_EQ(t.rows[0].size(), 1024);
    EXPECT_EQ(t.rows[0][1023], QStringLiteral("1023"));
    // A wide span stores its first place only.
    EXPECT_EQ(t.rows[1].size(), 1);
}

TEST(ClipboardTableTest, ElementsAreCutOutByTheirTag)
{
    // Tag names are matched in either case and with or without attributes, so "<TH class=x>"
    // counts as a header cell like "<th>".
    const QString html = QStringLiteral("<TABLE><tr><th>a</th><TH class=x>b</th></tr><tr><td>1<td>2</td></tr>"
                                        "<tr><td>3</td></table>");
    const HtmlTable t = readHtmlTable(html, 1024);
    EXPECT_TRUE(t.headerRow);
    // A cell without its closing tag ends where the next one begins; a row without its closing tag where
    // the table ends.
    EXPECT_EQ(shown(t.rows), (QList<QStringList>{{"a", "b"}, {"1", "2"}, {"3"}}));
    // Text without any cell gives an empty table rather than one cell holding the text.
    EXPECT_TRUE(readHtmlTable(QStringLiteral("no table"), 1024).rows.isEmpty());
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
        // The second cell "z" shows that the reader found the true end of the first, even where
        // that one holds a tab or a line break itself.
        EXPECT_EQ(rows[0], (QStringList{k.value, QStringLiteral("z")}));
    }
}

TEST(ClipboardTableTest, TheTableWritersFollowTheLayoutOthersRead)
{
    // The title goes into the HTML caption, with its "&" escaped; the exact comparison of the text
    // form shows that it is left out there.
    Writer w(QStringLiteral("R&D"), {QStringLiteral("a"), QStringLiteral("b")});
    w.addRow({QStringLiteral("1"), std::nullopt});
    w.addRow({QStringLiteral("2"), QStringLiteral("x")});
    // The missing value keeps its tab, so the row still has two cells, and there is no line break
    // after the last row.
    EXPECT_EQ(w.text(), QStringLiteral("a\tb\n1\t\n2\tx"));
    // \cellx gives the right edge of a cell, counted from the left margin, so the numbers add up:
    // 1000 for the first column, 2000 for the second.
    EXPECT_TRUE(w.rtf().contains(QStringLiteral("\\cellx1000\\cellx2000")));
    EXPECT_TRUE(w.rtf().contains(QStringLiteral("\\intbl 2\\cell x\\cell \\row ")));
    EXPECT_TRUE(w.rtf().contains(QStringLiteral("\\intbl 1\\cell \\cell \\row ")));
    EXPECT_TRUE(w.rtf().endsWith(u'}'));
    EXPECT_TRUE(
        w.html().startsWith(QStringLiteral("<table><caption>R&amp;D</caption><tbody><tr>\n<th>a</th>")));
    EXPECT_TRUE(w.html().endsWith(QStringLiteral("</tbody></table>\n")));
    Writer empty(QString(), {QStringLiteral("only")});
    // Without rows the text is the line of names alone, with no line break.
    EXPECT_EQ(empty.text(), QStringLiteral("only"));
}

TEST(ClipboardTableTest, GeneratedColumnNamesGoOnPastZ)
{
    // There is no letter for zero, so this is not plain base 26: the one-letter and two-letter
    // names make 26 + 676 = 702, and index 702 is the first with three. For 189, 189 = 7 * 26 + 7:
    // the last letter has index 7, "H", and the first has index 7 - 1 = 6, "G".
    const std::pair<int, const char *> cases[] = {{0, "A"},    {1, "B"},    {25, "Z"},  {26, "AA"},
                                                  {27, "AB"},  {51, "AZ"},  {52, "BA"}, {189, "GH"},
                                                  {701, "ZZ"}, {702, "AAA"}};
    for (const auto &[index, name] : cases)
        EXPECT_EQ(columnName(index), QString::fromLatin1(name)) << index;
}

TEST(ClipboardTableTest, TextRowsReadLinesCellsAndQuotes)
{
    // "\r\n" ends a line like "\n", and the line end after the last row does not start another,
    // empty one.
    EXPECT_EQ(textRows(QStringLiteral("a\tb\r\nc\td\r\n")), (QList<QStringList>{{"a", "b"}, {"c", "d"}}));
    // Within quotes a line break belongs to the cell, so this is one row. Two quotes with nothing
    // between them are an empty cell.
    EXPECT_EQ(textRows(QStringLiteral("\"x\ny\"\t\"\"\n")), (QList<QStringList>{{"x\ny", ""}}));
    // An unterminated quote takes the rest of the text, no more.
    EXPECT_EQ(textRows(QStringLiteral("\"open\tcell")), (QList<QStringList>{{"open\tcell"}}));
}

TEST(ClipboardTableTest, AdoTypesFallIntoTheirCategories)
{
    // The categories are not ranges of type numbers: 130 belongs to 0, 131 to 1 and 133 to 2, and
    // 139 goes back to 1. A type has to be looked up by its own number.
    const std::pair<int, int> cases[] = {{2, 1},   {3, 1},   {6, 1},   {14, 1},  {16, 1},  {21, 1}, {131, 1},
                                         {139, 1}, {7, 2},   {133, 2}, {135, 2}, {137, 2}, {8, 0},  {129, 0},
                                         {130, 0}, {200, 0}, {202, 0}, {11, 3},  {72, 4},  {12, 4}, {205, 4}};
    for (const auto &[type, category] : cases)
        EXPECT_EQ(DataBases::AdoTypeCategory(type), category) << type;
}

} // namespace
