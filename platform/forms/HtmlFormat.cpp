/*
 * Builds and reads clipboard HTML whose text header gives byte offsets into the document itself.
 * Building converts the three parts to UTF-8 before measuring them, computes the offsets, then
 * appends the parts in the same order; reading looks up two offsets and cuts the bytes between
 * them. Plain HTML is reduced to its body content and goes through the same builder.
 */
#include "HtmlFormat.h"

namespace {
const char startMarker[] = "<!--StartFragment -->";
const char endMarker[] = "<!--EndFragment -->";

// The zero padding keeps each header line at one width whatever its value, so the offsets can be
// computed before the header is written.
QByteArray tenDigits(qint64 value)
{
    return QByteArray::number(value).rightJustified(10, '0');
}

// The value of the digits that follow `label`, as a number prefix of at most ten characters; -1 when
// the label is absent.
qint64 offsetAfter(const QByteArray &doc, const char *label)
{
    const qsizetype at = doc.indexOf(label);
    if (at < 0)
        return -1;
    qsizetype i = at + qsizetype(qstrlen(label));
    // The limit counts skipped spaces too and keeps the value below 10^10, so it cannot overflow.
    // A label without digits gives 0, which the caller rejects just as it does -1.
    const qsizetype end = std::min(doc.size(), i + 10);
    while (i < end && doc.at(i) == ' ')
        ++i;
    qint64 value = 0;
    for (; i < end; ++i) {
        const char c = doc.at(i);
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
    }
    return value;
}
} // namespace

QByteArray HtmlFormat::BuildCfHtml(const QString &fragment, const QString &prefix, const QString &suffix)
{
    const QByteArray pre = prefix.toUtf8();
    const QByteArray frag = fragment.toUtf8();
    const QByteArray suf = suffix.toUtf8();
    // With the prefix "<HTML><BODY>" (12 bytes) and the 21-byte marker, the fragment starts at 105
    // + 12 + 21 = 138; a lone "é" takes two bytes and ends at 140.
    const qint64 startFragment = headerLength + pre.size() + qint64(sizeof(startMarker) - 1);
    const qint64 endFragment = startFragment + frag.size();
    const qint64 endHtml = endFragment + qint64(sizeof(endMarker) - 1) + suf.size();

    QByteArray doc;
    doc.reserve(endHtml);
    doc += "Version:1.0\r\n";
    doc += "StartHTML:" + tenDigits(headerLength) + "\r\n";
    doc += "EndHTML:" + tenDigits(endHtml) + "\r\n";
    doc += "StartFragment:" + tenDigits(startFragment) + "\r\n";
    doc += "EndFragment:" + tenDigits(endFragment) + "\r\n";
    Q_ASSERT(doc.size() == headerLength);
    doc += pre;
    doc += startMarker;
    doc += frag;
    doc += endMarker;
    doc += suf;
    return doc;
}

QString HtmlFormat::ExtractHtmlFragment(const QByteArray &document)
{
    const qint64 start = offsetAfter(document, "StartFragment:");
    const qint64 end = offsetAfter(document, "EndFragment:");
    if (start <= 0 || end <= 0 || end <= start || start >= document.size())
        return {};
    const qint64 stop = std::min<qint64>(end, document.size());
    return QString::fromUtf8(document.constData() + start, qsizetype(stop - start));
}

QByteArray HtmlFormat::WrapPlainHtml(const QByteArray &html)
{
    // Take the body's content as the fragment when there is a body, else the whole text.
    QString text = QString::fromUtf8(html);
    QString fragment = text;
    const qsizetype bodyOpen = text.indexOf(QLatin1String("<body"), 0, Qt::CaseInsensitive);
    if (bodyOpen >= 0) {
        const qsizetype contentStart = text.indexOf(QLatin1Char('>'), bodyOpen);
        const qsizetype bodyClose = text.indexOf(QLatin1String("</body"), bodyOpen, Qt::CaseInsensitive);
        // For "<body>Hi</body>" the '>' is at 5 and the closing tag at 8, so two characters from 6
        // are taken. With no closing tag the length -1 takes the rest.
        if (contentStart >= 0)
            fragment =
                text.mid(contentStart + 1, bodyClose > contentStart ? bodyClose - contentStart - 1 : -1);
    }
    return BuildCfHtml(fragment, QStringLiteral("<HTML><BODY>"), QStringLiteral("</BODY></HTML>"));
}
