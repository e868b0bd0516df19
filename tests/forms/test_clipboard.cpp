/*
 * Tests the path HTML takes to and from the clipboard, and how data objects hand their formats
 * over. The first group works on bytes alone: it builds a document with an offset header, reads
 * the offsets and cuts the fragment out again, also from damaged headers. The clipboard tests
 * share the application's one clipboard, so what they find depends on what was put there last. The
 * data object tests pass a QMimeData on and watch when its contents are asked for.
 */
#include "DataObject.h"
#include "HtmlFormat.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// The decimal value of one header line's ten digits.
qint64 headerValue(const QByteArray &doc, const char *label)
{
    // A missing label gives -1, which keeps it apart from a written offset of 0. The first match
    // counts, so the header wins over the same text further down.
    const qsizetype at = doc.indexOf(label);
    return at < 0 ? -1 : doc.mid(at + qsizetype(qstrlen(label)), 10).toLongLong();
}

TEST(HtmlFormatTest, OffsetsCountUtf8BytesAndNonAsciiTextSurvives)
{
    // The characters take from one to four bytes in UTF-8 (ß two, 名 three, 😀 four), so offsets
    // counted in characters would cut the fragment short.
    const QString fragment = QStringLiteral(
        "<table><tr><th>Straße</th><th>名前</th></tr><tr><td>Ærø €</td><td>😀</td></tr></table>");
    const QByteArray doc =
        HtmlFormat::BuildCfHtml(fragment, QStringLiteral("<HTML><BODY>"), QStringLiteral("</BODY></HTML>"));

    EXPECT_TRUE(doc.startsWith("Version:1.0\r\nStartHTML:0000000105\r\n"));
    // 105 is the length of the header lines with their line ends: 13 for the version, 22 and 20
    // for the two HTML offsets, 26 and 24 for the two fragment offsets.
    EXPECT_EQ(headerValue(doc, "StartHTML:"), HtmlFormat::headerLength);
    EXPECT_EQ(headerValue(doc, "EndHTML:"), doc.size());
    const qint64 start = headerValue(doc, "StartFragment:");
    const qint64 end = headerValue(doc, "EndFragment:");
    // The end offset points just past the fragment, so the difference of the two is its length in
    // bytes.
    EXPECT_EQ(doc.mid(start, end - start), fragment.toUtf8());
    EXPECT_TRUE(doc.mid(HtmlFormat::headerLength, start - HtmlFormat::headerLength)
                    .endsWith("<!--StartFragment -->"));
    EXPECT_TRUE(doc.mid(end).startsWith("<!--EndFragment -->"));
    EXPECT_EQ(HtmlFormat::ExtractHtmlFragment(doc), fragment);
}

TEST(HtmlFormatTest, TheFillingInTouchesOnlyTheHeader)
{
    // Both runs are ten letters long, as wide as an offset in the header, and must come back
    // unchanged once the offsets are filled in.
    const QString fragment = QStringLiteral("aaaaaaaaaa bbbbbbbbbb");
    const QByteArray doc = HtmlFormat::BuildCfHtml(fragment, {}, {});
    EXPECT_EQ(HtmlFormat::ExtractHtmlFragment(doc), fragment);
}

TEST(HtmlFormatTest, BrokenDocumentsGiveAnEmptyFragment)
{
    const QByteArray good = HtmlFormat::BuildCfHtml(QStringLiteral("<b>x</b>"), {}, {});
    struct Case
    {
        const char *name;
        QByteArray doc;
    };
    QByteArray noEnd = good;
    // The new text is as long as the label it replaces, so the other offsets stay right and the
    // lost label is the sole defect.
    noEnd.replace("EndFragment:", "EndFragmentX");
    QByteArray zeroStart = good;
    // 14 is the length of the label; the ten digits after it are overwritten in place, so the
    // document keeps its size.
    zeroStart.replace(zeroStart.indexOf("StartFragment:") + 14, 10, "0000000000");
    // The two lines take 26 and 24 bytes and the filler 60, so 50 and 40 both lie inside the 110
    // bytes and just their order is wrong.
    QByteArray reversed = "StartFragment:0000000050\r\nEndFragment:0000000040\r\n" + QByteArray(60, 'x');
    QByteArray pastEnd = "StartFragment:0000099999\r\nEndFragment:0000100000\r\n";
    // The sign takes the place of a digit, so the ten characters still fill the field and read as
    // -10.
    QByteArray negative = "StartFragment:-000000010\r\nEndFragment:0000000020\r\n";
    const Case cases[] = {
        {"no EndFragment", noEnd},       {"StartFragment 0", zeroStart}, {"end before start", reversed},
        {"start past the end", pastEnd}, {"negative start", negative},   {"empty", QByteArray()},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(HtmlFormat::ExtractHtmlFragment(c.doc).isEmpty()) << c.name;

    // An end past the document is cut back to it.
    const QByteArray head = "StartFragment:0000000050\r\nEndFragment:0000009999\r\n";
    // The start offset of 50 has to hit the first byte after these two lines. With the tail the
    // document has 54 bytes, so the end of 9999 is cut back to 54 and four bytes remain.
    ASSERT_EQ(head.size(), 50);
    const QByteArray longEnd = head + QByteArray("tail");
    EXPECT_EQ(HtmlFormat::ExtractHtmlFragment(longEnd), QStringLiteral("tail"));
}

TEST(ClipboardTest, TextRtfAndHtmlStandTogetherAndHtmlReadsBack)
{
    // Each call below adds its format beside those already there, so the clipboard must be emptied
    // first or an earlier test's formats would mix in.
    Clipboard::Clear();
    Clipboard::SetText(QStringLiteral("a\tb\r\n1\t2"));
    Clipboard::SetText(QStringLiteral("{\\rtf1 table}"), vbCFRTF);
    Clipboard::PutHtmlOnClipboard(QStringLiteral("<table><tr><td>Köln</td></tr></table>"),
                                  QStringLiteral("<HTML><BODY>"), QStringLiteral("</BODY></HTML>"));
    EXPECT_TRUE(Clipboard::GetFormat(vbCFText));
    EXPECT_TRUE(Clipboard::GetFormat(vbCFRTF));
    EXPECT_TRUE(Clipboard::GetFormat(HtmlClipboardFormat()));
    EXPECT_TRUE(
        Clipboard::GetFormat(HtmlClipboardFormatId())); // the signed 16-bit form names the same format
    // The format's number has its top bit set, so it turns negative when held in 16 signed bits.
    EXPECT_LT(HtmlClipboardFormatId(), 0);
    EXPECT_EQ(Clipboard::GetText(), QStringLiteral("a\tb\r\n1\t2"));
    EXPECT_EQ(Clipboard::GetText(vbCFRTF), QStringLiteral("{\\rtf1 table}"));
    EXPECT_EQ(Clipboard::GetHtmlFromClipboard(), QStringLiteral("<table><tr><td>Köln</td></tr></table>"));
    // Other programs here read the table as plain HTML.
    EXPECT_EQ(QString::fromUtf8(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("text/html"))),
              QStringLiteral("<table><tr><td>Köln</td></tr></table>"));

    Clipboard::Clear();
    EXPECT_FALSE(Clipboard::GetFormat(HtmlClipboardFormat()));
    EXPECT_TRUE(Clipboard::GetHtmlFromClipboard().isEmpty());
}

TEST(ClipboardTest, PlainHtmlFromOtherProgramsReadsAsHtmlFormat)
{
    // The clipboard takes ownership of the object in setMimeData, so it is made with new and not
    // deleted here.
    auto *m = new QMimeData;
    m->setHtml(QStringLiteral("<html><body><table><tr><td>Zürich</td></tr></table></body></html>"));
    QGuiApplication::clipboard()->setMimeData(m);
    EXPECT_TRUE(Clipboard::GetFormat(HtmlClipboardFormat()));
    EXPECT_EQ(Clipboard::GetHtmlFromClipboard(), QStringLiteral("<table><tr><td>Zürich</td></tr></table>"));
}

TEST(DataObjectTest, DeclaredFormatsAreSuppliedWhenAsked)
{
    DataObject source;
    // A missing value declares the format without its data; the data follows when dataRequested
    // names that format.
    source.SetData(Variant::missing(), HtmlClipboardFormatId());
    source.SetData(Variant::missing(), vbCFText);
    QList<int> asked;
    QObject::connect(&source, &DataObject::dataRequested, [&](int format) {
        asked << format;
        if (format == vbCFText)
            source.SetData(Variant(QStringLiteral("a\tb")), vbCFText);
    });
    // The caller owns what takeMimeData returns. Reading it still goes back to the source, which
    // therefore has to outlive it.
    std::unique_ptr<QMimeData> carried(source.takeMimeData());
    EXPECT_TRUE(carried->hasFormat(QStringLiteral("text/plain")));
    EXPECT_TRUE(asked.isEmpty()); // declaring costs nothing until a reader asks

    DataObject target(carried.get());
    EXPECT_TRUE(target.GetFormat(vbCFText));
    EXPECT_EQ(target.GetData(vbCFText), Variant(QStringLiteral("a\tb")));
    // One entry shows that GetFormat answered from the declaration, that GetData made the request,
    // and that the HTML format was left alone.
    EXPECT_EQ(asked, QList<int>{vbCFText});
}

TEST(DataObjectTest, DroppedFilesAreListed)
{
    // The object stands on the stack and is declared before the DataObject that reads it, so it is
    // destroyed after it.
    QMimeData m;
    m.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.db")),
               QUrl::fromLocalFile(QStringLiteral("/tmp/b.mdb"))});
    DataObject d(&m);
    EXPECT_TRUE(d.GetFormat(vbCFFiles));
    EXPECT_FALSE(d.GetFormat(HtmlClipboardFormat()));
    EXPECT_EQ(d.Files(), (QStringList{QStringLiteral("/tmp/a.db"), QStringLiteral("/tmp/b.mdb")}));
    const Variant files = d.GetData(vbCFFiles);
    ASSERT_TRUE(files.isArray());
    EXPECT_EQ(files.arrayValue().count(), 2);
}

} // namespace
