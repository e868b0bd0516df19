// Tables other programs put on the clipboard, pasted with Edit > Paste into scratch tables: each arrives
// whole, cell by cell, or the user is told what was left out and why.
#include "CScribbleBlock.h"
#include "ClipboardTable.h"
#include "Conversions.h"
#include "DataObject.h"
#include "Field.h"
#include "Fields.h"
#include "Instant.h"
#include "MainWindowFixture.h"
#include "Presenter.h"
#include "Recordset.h"
#include "TableCommands.h"
#include "TreeModel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

// Every test here runs against a main window started without a file. A paste goes in through the
// menu handler and its result is read back from the scratch table itself, so the clipboard reader,
// the column-name question and the storing of cells are checked together.
class PasteTableTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        start(QString());
    }
    void TearDown() override
    {
        // The scratch tables belong to a shared instance, not to the window, so they would still
        // be there for the next test. They go first, while the window that shows them still
        // exists.
        CScribbleBlock::instance().RemoveAllTables();
        MainWindowFixture::TearDown();
    }

    // The scratch table the last paste made (the selected node's): its caption, its field names and its
    // rows, "~" for Null.
    struct Pasted
    {
        // The caption is the tree node's text, whereas names and rows come from the recordset.
        // Each row has one entry per field, in the order of names.
        QString caption;
        QStringList names;
        QList<QStringList> rows;
    };
    // Relies on the paste leaving its new node selected, so call it before anything else moves the
    // selection. With no selected node or no table behind it the result is empty, and the
    // comparisons fail instead of the test crashing.
    Pasted pasted() const
    {
        Pasted out;
        TreeNode *n = tv()->SelectedItem();
        auto rs = n ? CScribbleBlock::instance().OpenTable(Global::NodeTag(n).source()) : nullptr;
        if (!rs)
            return out;
        out.caption = n->Text();
        for (const auto &f : rs->Fields())
            out.names << f->Name();
        for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext()) {
            QStringList row;
            // Null is tested before the conversion to text, so that a Null cell and a cell holding
            // an empty string stay distinguishable in the expected rows.
            for (const auto &f : rs->Fields())
                row << (f->Value().isNull() ? QStringLiteral("~") : CStr(f->Value()));
            out.rows << row;
        }
        return out;
    }

    // What a browser here puts on the clipboard: the HTML alone, as "text/html".
    static void browserCopy(const QString &html)
    {
        // The clipboard takes ownership of the mime data, so it is allocated here and not deleted.
        auto *m = new QMimeData;
        m->setHtml(html);
        QGuiApplication::clipboard()->setMimeData(m);
    }
};

TEST_F(PasteTableTest, OtherProgramsTablesArriveWhole)
{
    // In the last case the header that spans two columns names only the first, and the second gets
    // the letter of its position, B; the fourth cell of Ann's row adds D. Bo spans two rows, so
    // the row after it has its first place occupied: that place reads Null and Cy moves to the
    // second column.
    const struct
    {
        const char *what;
        bool browser; // "text/html", else "HTML Format"
        QString html;
        // The question is expected only for the tables without th cells. Yes turns the first row
        // into names, as with Stadt and Einwohner; No keeps it as data and the columns are called
        // A, B, C.
        int answer; // to "Does this line contain the column names?", 0 when not asked
        // An empty caption here means that the caption is not compared, not that it must be empty.
        Pasted table;
    } cases[] = {
        {"a browser's table",
         true,
         QStringLiteral(
             "<meta charset=\"utf-8\"><table><caption>Caf&eacute; &amp; more</caption><thead><tr>"
             "<th>Name</th><th>Price</th></tr></thead><tbody><tr><td>Cr&egrave;me br&ucirc;l&eacute;e"
             "</td><td>4,50&nbsp;&euro;</td></tr><tr><td>AT&T a & b; c</td><td>&#8364;3</td></tr>"
             "</tbody></table>"),
         0,
         {QStringLiteral("Café & more"),
          {"Name", "Price"},
          {{"Crème brûlée", "4,50 €"}, {"AT&T a & b; c", "€3"}}}},
        {"a spreadsheet's table without header cells",
         false,
         QStringLiteral(
             "<table border=0 cellpadding=0 cellspacing=0>\r\n <col width=64 span=2>\r\n <tr>\r\n"
             "  <td class=xl65>Stadt</td>\r\n  <td class=xl65>Einwohner</td>\r\n </tr>\r\n <tr>\r\n"
             "  <td>K&ouml;ln</td>\r\n  <td align=right x:num>1&nbsp;084&nbsp;831</td>\r\n </tr>\r\n"
             " <tr>\r\n  <td>M&uuml;nchen<br style='mso-data-placement:same-cell;' />Bayern</td>\r\n"
             "  <td></td>\r\n </tr>\r\n</table>"),
         vbYes,
         {QString(), {"Stadt", "Einwohner"}, {{"Köln", "1 084 831"}, {"München\nBayern", "~"}}}},
        {"end tags left out, a row longer than the first",
         true,
         QStringLiteral("<tr><td>1<td>2\n<tr><td>3<td>4<td>5\n"),
         vbNo,
         {QString(), {"A", "B", "C"}, {{"1", "2", "~"}, {"3", "4", "5"}}}},
        {"a header shorter than its rows and one that spans",
         false,
         QStringLiteral("<table><tr><th colspan=2>Name<th>Age<tr><td>Ann<td>Lee<td>30<td>extra<tr><td "
                        "rowspan=2>Bo<td>Berg<td>4<tr><td>Cy<td>5</table>"),
         0,
         {QString(),
          {"Name", "B", "Age", "D"},
          {{"Ann", "Lee", "30", "extra"}, {"Bo", "Berg", "4", "~"}, {"~", "Cy", "5", "~"}}}},
    };
    ScopedScriptedPresenter script;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Starting from an empty clipboard keeps a format left by the previous case from being
        // what this paste reads.
        Clipboard::Clear();
        if (c.browser)
            browserCopy(c.html);
        else
            Clipboard::PutHtmlOnClipboard(c.html, QStringLiteral("<HTML><BODY>"),
                                          QStringLiteral("</BODY></HTML>"));
        // One presenter serves all the cases and its list of questions keeps growing, so only the
        // difference across this paste tells whether this case asked.
        const size_t asked = script->asked().size();
        // The answer has to be queued before the paste, because the question comes up inside the
        // menu handler.
        if (c.answer)
            script->answer(c.answer);
        m_main->mnuEPaste_Click();
        EXPECT_EQ(script->asked().size() - asked, c.answer ? 1u : 0u);
        const Pasted p = pasted();
        if (!c.table.caption.isEmpty()) {
            EXPECT_EQ(p.caption, c.table.caption);
        }
        EXPECT_EQ(p.names, c.table.names);
        EXPECT_EQ(p.rows, c.table.rows);
    }
    EXPECT_EQ(script->unanswered(), 0);
}

TEST_F(PasteTableTest, TextRowsKeepEveryCell)
{
    ScopedScriptedPresenter script;
    // A row longer than the header gets columns of its own.
    Clipboard::Clear();
    // The header names two columns and the first data row has three cells, so the third column is
    // named C after its position. The row with only "4" is filled up with Null, and the line end
    // after it does not add a row.
    Clipboard::SetText(QStringLiteral("a\tb\r\n1\t2\t3\r\n4\r\n"));
    script->answer(vbYes);
    m_main->mnuEPaste_Click();
    Pasted p = pasted();
    EXPECT_EQ(p.names, (QStringList{"a", "b", "C"}));
    EXPECT_EQ(p.rows, (QList<QStringList>{{"1", "2", "3"}, {"4", "~", "~"}}));

    // An empty header cell whose letter name and its numbered forms are taken still gets a field, so the
    // columns after it keep their places.
    QStringList header;
    QStringList values;
    for (int i = 0; i < 12; ++i)
        values << QString::number(i);
    // K is the letter of the eleventh column, the one whose header is left empty below. K and K2
    // to K10 fill the first ten columns, so the first free name for the eleventh is K11.
    header << QStringLiteral("K");
    for (int n = 2; n <= 10; ++n)
        header << QStringLiteral("K%1").arg(n);
    header << QString() << QStringLiteral("last");
    Clipboard::Clear();
    Clipboard::SetText(header.join(u'\t') + u'\n' + values.join(u'\t'));
    script->answer(vbYes);
    m_main->mnuEPaste_Click();
    p = pasted();
    // The size is asserted because the next lines index up to 11, which would be out of range if
    // the unnamed column had been dropped.
    ASSERT_EQ(p.names.size(), 12);
    EXPECT_EQ(p.names[10], QStringLiteral("K11"));
    EXPECT_EQ(p.names[11], QStringLiteral("last"));
    EXPECT_EQ(p.rows, QList<QStringList>{values});
    EXPECT_EQ(script->unanswered(), 0);
}

TEST_F(PasteTableTest, ColumnsPastTheLimitAreToldOf)
{
    ScopedScriptedPresenter script;
    QStringList cells;
    for (int i = 0; i < 1500; ++i)
        cells << QString::number(i);
    Clipboard::Clear();
    Clipboard::SetText(cells.join(u'\t') + QStringLiteral("\n") + cells.join(u'\t'));
    // The answers are used in the order of the questions: No to the column names, which keeps both
    // lines as data, then OK to the notice about the columns left out.
    script->answer(vbNo).answer(vbOK);
    m_main->mnuEPaste_Click();
    ASSERT_EQ(script->asked().size(), 2u);
    EXPECT_EQ(script->asked()[1].prompt,
              QStringLiteral("The table has 1500 columns; a scratch table holds 1024. "
                             "The columns after the 1024th were left out."));
    EXPECT_EQ(script->asked()[1].title, QStringLiteral("Reading clipboard"));
    const Pasted p = pasted();
    ASSERT_EQ(p.names.size(), 1024);
    ASSERT_EQ(p.rows.size(), 2);
    // The cells count from 0, so the last of 1024 kept columns holds 1023. Another value would
    // mean that columns were dropped from somewhere other than the end.
    EXPECT_EQ(p.rows[1].last(), QStringLiteral("1023"));
    EXPECT_EQ(script->unanswered(), 0);
}

// Edit > Copy of a table puts every value in a text that reads back to it, in the text, the RTF and the
// HTML alike, and Edit > Paste of that makes a scratch table of those same texts.
TEST_F(PasteTableTest, CopiedValuesReadBackAsTheyWere)
{
    ScopedScriptedPresenter script;
    auto rs = CScribbleBlock::instance().NewTable(TreeModel::program().NewTblScribble(QStringLiteral("vals")),
                                                  nullptr);
    // The order matters: the checks below address the copied cells by these positions, 0 for d up
    // to 5 for s.
    const struct
    {
        const char *name;
        ado::DataTypeEnum type;
    } fields[] = {{"d", ado::adDouble},     {"ts", ado::adDBTimeStamp}, {"tm", ado::adDBTime},
                  {"by", ado::adVarBinary}, {"u", ado::adGUID},         {"s", ado::adVarWChar}};
    // Fields are appended while the recordset is still closed. They are nullable because the
    // second row stores Null in the last three.
    for (const auto &f : fields)
        rs->Fields().Append(QString::fromLatin1(f.name), f.type, 0, ado::adFldIsNullable);
    rs->Open();
    // Dates are given as microseconds since 30 December 1899, the day zero of date values. For 29
    // February 2024 that is 45351 days of 86,400,000,000 microseconds.
    const int64_t day = *microsOfCivil(2024, 2, 29, 0) - *microsOfCivil(1899, 12, 30, 0);
    // The time 13:45:30 is 49,530 seconds, and in microseconds that no longer fits 32 bits, hence
    // the LL factors. The time column's values lie on day zero itself: 23:59:59.5 in the first row
    // and 0, midnight, in the second.
    const QList<QList<Variant>> rows = {
        {Variant(3.141592653589793),
         Variant::exactDate(day + ((13 * 60 + 45) * 60 + 30) * 1000000LL + 123456),
         Variant::exactDate((23 * 3600 + 59 * 60 + 59) * 1000000LL + 500000),
         Variant::byteArray(QByteArray::fromHex("00ff10")),
         Variant(QStringLiteral("{A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11}")), Variant(QStringLiteral("x"))},
        {Variant(0.1), Variant::exactDate(day), Variant::exactDate(0), Variant::null(), Variant::null(),
         Variant::null()}};
    for (const auto &row : rows) {
        rs->AddNew();
        for (int i = 0; i < row.size(); ++i)
            rs->Fields().Item(i)->setValue(row[i]);
        rs->Update();
    }

    m_main->mnuECopy_Click();
    const QString text = QGuiApplication::clipboard()->text();
    const QStringList lines = text.split(u'\n');
    // One header line and two rows, with no line end after the last one, since the split would
    // then give a fourth, empty entry.
    ASSERT_EQ(lines.size(), 3) << text.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("d\tts\ttm\tby\tu\ts"));
    const QStringList first = lines[1].split(u'\t');
    const QStringList second = lines[2].split(u'\t');
    ASSERT_EQ(first.size(), 6);
    ASSERT_EQ(second.size(), 6);
    // Compared for exact equality, so the text must carry enough digits: 3.14159265358979 would
    // already read back as another number.
    EXPECT_EQ(CDbl(Variant(first[0])), 3.141592653589793) << first[0].toStdString();
    // Only the year and the time down to the microsecond are looked for, which leaves the order
    // and separators of the date open.
    EXPECT_TRUE(first[1].contains(QLatin1String("2024")) &&
                first[1].contains(QLatin1String("13:45:30.123456")))
        << first[1].toStdString();
    EXPECT_TRUE(first[2].startsWith(QLatin1String("23:59:59.5"))) << first[2].toStdString();
    EXPECT_EQ(first[3], QStringLiteral("\\x00ff10"));
    EXPECT_EQ(first[4], QStringLiteral("a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11"));
    EXPECT_EQ(first[5], QStringLiteral("x"));
    EXPECT_EQ(CDbl(Variant(second[0])), 0.1);
    // A date without a time is a date; a time column's midnight is a time, not a day of 1899.
    EXPECT_TRUE(second[1].contains(QLatin1String("2024")) && !second[1].contains(u':'))
        << second[1].toStdString();
    // Midnight may be written on a 24-hour or a 12-hour clock; both are accepted.
    EXPECT_TRUE(second[2].startsWith(QLatin1String("00:00:00")) ||
                second[2].startsWith(QLatin1String("12:00:00")))
        << second[2].toStdString();
    EXPECT_EQ(second.mid(3), (QStringList{QString(), QString(), QString()}));

    // The RTF and the HTML carry the same texts.
    const QString rtf = CStr(TableCommands::CopyTable(vbCFRTF));
    QStringList inRtf = first;
    inRtf[3] = QStringLiteral("\\\\x00ff10"); // RTF doubles a backslash
    // Each cell's text is closed by its own \cell, including the last one before \row, so the join
    // needs one more at the end.
    EXPECT_TRUE(rtf.contains(QStringLiteral("\\intbl ") + inRtf.join(QStringLiteral("\\cell ")) +
                             QStringLiteral("\\cell \\row ")))
        << rtf.toStdString();
    const QString html = QGuiApplication::clipboard()->mimeData()->html();
    for (const QString &cell : first)
        EXPECT_TRUE(
            html.contains(QStringLiteral("<td>") + ClipboardTable::strTHtml(cell) + QStringLiteral("</td>")))
            << cell.toStdString();

    // Pasted back, the scratch table holds those texts.
    m_main->mnuEPaste_Click();
    const Pasted p = pasted();
    EXPECT_EQ(p.names, lines[0].split(u'\t'));
    // Null was copied as an empty text, and an empty cell is pasted as Null, so the last three
    // columns of this row compare as "~" and not as empty strings.
    QStringList secondPasted = second;
    for (int i = 3; i < 6; ++i)
        secondPasted[i] = QStringLiteral("~");
    EXPECT_EQ(p.rows, (QList<QStringList>{first, secondPasted}));
    EXPECT_EQ(script->unanswered(), 0);
}

} // namespace
