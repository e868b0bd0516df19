/*
 * Writes a table in the three clipboard forms and reads HTML and tab-separated text back. Writer's
 * constructor puts down the field names, each addRow appends one row to all three buffers, and the
 * getters return a completed copy of their buffer. For reading, tagContents cuts HTML into
 * elements, whose contents htmlCellText turns into plain text, while textRows undoes the quoting
 * done by textCell. The escaping functions share no state and can be used without a Writer.
 */
#include "ClipboardTable.h"

namespace ClipboardTable {

// Walks code points instead of UTF-16 units, so a character beyond U+FFFF becomes one reference
// (U+1F600 gives 128512) and not two surrogate halves, which entityValue would refuse. Carriage
// returns are dropped, so CR LF yields a single break.
QString strTHtml(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const char32_t u : text.toUcs4()) {
        if (u == 13)
            continue;
        if (u == 10)
            out += QLatin1String("<BR>");
        else if (u == 9)
            out += QLatin1String("&#9;"); // a tab that a paste reads back as one
        else if (u == 32)
            out += QLatin1String("&nbsp;");
        else if (u == '&')
            out += QLatin1String("&amp;");
        else if (u == '<')
            out += QLatin1String("&lt;");
        else if (u == '>')
            out += QLatin1String("&gt;");
        else if (u >= 33 && u <= 122)
            out += QChar(char16_t(u));
        else
            out += QLatin1String("&#") + QString::number(uint(u)) + QLatin1Char(';');
    }
    return out;
}

QString rtfText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (c == u'\\' || c == u'{' || c == u'}')
            out += QLatin1Char('\\') + c;
        else if (u == 13)
            continue;
        else if (u == 10)
            out += QLatin1String("\\line ");
        else if (u == 9)
            out += QLatin1String("\\tab ");
        else if (u < 32)
            continue;
        else if (u < 128)
            out += c;
        else
            out += QLatin1String("\\u") + QString::number(int16_t(u)) + QLatin1Char('?');
    }
    return out;
}

// A quote inside a cell that needs no quoting stays single, because textRows gives quotes a
// meaning only at the start of a cell. So 5" stays as it is, while "a becomes """a".
QString textCell(const QString &text)
{
    if (!text.contains(u'\t') && !text.contains(u'\n') && !text.contains(u'\r') && !text.startsWith(u'"'))
        return text;
    QString inner = text;
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// The caption goes into the HTML form only. All three buffers are left open here: the table and
// the RTF group are closed by html() and rtf().
Writer::Writer(const QString &caption, const QStringList &fieldNames)
{
    m_html = QLatin1String("<table><caption>") + strTHtml(caption) + QLatin1String("</caption><tbody>");
    m_rtf = QStringLiteral(
        "{\\rtf1{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\\par \\f0\\fs20\\trowd \\trgaph30");
    // Each number is a column's right edge measured from the left, not its width: three fields
    // give 1000, 2000 and 3000. The edges are set once, and the rows that follow rely on them.
    for (int i = 1; i <= fieldNames.size(); ++i)
        m_rtf += QLatin1String("\\cellx") + QString::number(i * 1000);
    m_html += QLatin1String("<tr>\n");
    for (const QString &n : fieldNames)
        m_html += QLatin1String("<th>") + strTHtml(n) + QLatin1String("</th>\n");
    m_html += QLatin1String("</tr>\n");
    m_rtf += QLatin1String("\\intbl ");
    for (const QString &n : fieldNames)
        m_rtf += rtfText(n) + QLatin1String("\\cell ");
    m_rtf += QLatin1String("\\row ");
    for (int i = 0; i < fieldNames.size(); ++i)
        m_text += (i ? QLatin1String("\t") : QLatin1String("")) + textCell(fieldNames[i]);
    m_text += QLatin1Char('\n');
}

// The number of cells is not compared with the number of fields, so the caller has to pass one
// cell per field to keep the columns aligned.
void Writer::addRow(const QList<Cell> &cells)
{
    m_html += QLatin1String("<tr>\n");
    m_rtf += QLatin1String("\\intbl ");
    for (int i = 0; i < cells.size(); ++i) {
        // Null is written as an empty cell, so a reader of any of the three forms can't tell it
        // from an empty string.
        const QString v = cells[i].value_or(QString());
        m_html += QLatin1String("<td>") + strTHtml(v) + QLatin1String("</td>\n");
        m_rtf += rtfText(v) + QLatin1String("\\cell ");
        if (i)
            m_text += QLatin1Char('\t');
        m_text += textCell(v);
    }
    m_html += QLatin1String("</tr>\n");
    m_rtf += QLatin1String("\\row ");
    m_text += QLatin1Char('\n');
}

// The end tags are added to a copy, so more rows can follow after a call.
QString Writer::html() const
{
    return m_html + QLatin1String("</tbody></table>\n");
}

QString Writer::rtf() const
{
    return m_rtf + QLatin1Char('}');
}

QString Writer::text() const
{
    return m_text.endsWith(u'\n') ? m_text.chopped(1) : m_text;
}

// For tag "td", an opening td with text "a" directly followed by a second, closed one with text
// "b" gives no value and then "b": the first part ends where the second element starts and holds
// no closing tag. Nested elements of the same tag cut their outer element short in the same way.
QList<Cell> tagContents(const QString &tag, const QString &html)
{
    const QString open = QLatin1Char('<') + tag;
    const QString close = QLatin1String("</") + tag;
    QList<qsizetype> starts;
    for (qsizetype at = html.indexOf(open, 0, Qt::CaseInsensitive); at >= 0;
         at = html.indexOf(open, at + open.size(), Qt::CaseInsensitive))
        starts << at;
    QList<Cell> out;
    for (int i = 0; i < starts.size(); ++i) {
        // An element ends before the next one begins, so each search covers its own part of the text.
        const qsizetype limit = i + 1 < starts.size() ? starts[i + 1] : html.size();
        const QStringView part = QStringView(html).mid(starts[i], limit - starts[i]);
        const qsizetype gt = part.indexOf(u'>', open.size());
        const qsizetype end = gt < 0 ? -1 : part.indexOf(close, gt + 1, Qt::CaseInsensitive);
        if (gt < 0 || end < 0)
            out << std::nullopt;
        else
            out << part.mid(gt + 1, end - gt - 1).toString();
    }
    return out;
}

namespace {
// Expects the name without "&" and ";". Surrogate values and numbers above 0x10FFFF are refused
// because they are no characters. "nbsp" gives an ordinary blank, the reverse of what strTHtml
// does to blanks; a non-breaking space written as number 160 stays one.
std::optional<char32_t> entityValue(QStringView name)
{
    if (name.startsWith(u'#')) {
        bool ok = false;
        uint code = 0;
        if (name.size() > 2 && name[1] == u'x')
            code = name.mid(2).toUInt(&ok, 16);
        else
            code = name.mid(1).toUInt(&ok, 10);
        if (!ok || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return std::nullopt;
        return char32_t(code);
    }
    static const struct
    {
        const char *name;
        char32_t value;
    } named[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", ' '}};
    for (const auto &n : named)
        if (name == QLatin1String(n.name))
            return n.value;
    return std::nullopt;
}
} // namespace

Cell htmlCellText(const QString &cell)
{
    QString out;
    out.reserve(cell.size());
    for (qsizetype i = 0; i < cell.size(); ++i) {
        const QChar c = cell[i];
        if (c == u'&') {
            const qsizetype semi = cell.indexOf(u';', i + 1);
            if (semi < 0)
                return std::nullopt;
            // An entity with an unknown name or a refused number adds nothing, but is still
            // skipped up to its ";".
            if (const auto v = entityValue(QStringView(cell).mid(i + 1, semi - i - 1))) {
                const char32_t code = *v;
                out += QString::fromUcs4(&code, 1);
            }
            i = semi;
        } else if (c == u'<') {
            const qsizetype gt = cell.indexOf(u'>', i + 1);
            if (gt < 0)
                return std::nullopt;
            const QStringView tag = QStringView(cell).mid(i + 1, gt - i - 1).trimmed();
            if (tag.compare(QLatin1String("br"), Qt::CaseInsensitive) == 0 ||
                tag.compare(QLatin1String("br/"), Qt::CaseInsensitive) == 0)
                out += QLatin1Char('\n');
            i = gt;
        } else {
            out += c;
        }
    }
    return out;
}

// The result has at least one row with one cell, even for empty text, because the last cell and
// row are added after the loop.
QList<QStringList> textRows(const QString &text)
{
    QString t = text;
    if (t.endsWith(u'\n'))
        t.chop(1);
    if (t.endsWith(u'\r'))
        t.chop(1);
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    qsizetype i = 0;
    const qsizetype n = t.size();
    bool cellStart = true;
    while (i < n) {
        const QChar c = t[i];
        // Only a quote that is the first character of a cell opens a quoted one. Tabs and line
        // feeds inside it belong to the cell, and a missing closing quote lets it run to the end
        // of the text.
        if (cellStart && c == u'"') {
            // A quoted cell runs to the quote that is not doubled; what follows it up to the separator is
            // kept as it stands.
            ++i;
            while (i < n) {
                if (t[i] == u'"') {
                    if (i + 1 < n && t[i + 1] == u'"') {
                        cell += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                cell += t[i++];
            }
            cellStart = false;
            // The index already stands behind the closing quote, so the step at the end of the
            // loop must be skipped or the separator would be lost.
            continue;
        }
        cellStart = false;
        if (c == u'\t') {
            row << cell;
            cell.clear();
            cellStart = true;
        } else if (c == u'\n') {
            if (cell.endsWith(u'\r'))
                cell.chop(1);
            row << cell;
            rows << row;
            row.clear();
            cell.clear();
            cellStart = true;
        } else {
            cell += c;
        }
        ++i;
    }
    if (cell.endsWith(u'\r'))
        cell.chop(1);
    row << cell;
    rows << row;
    return rows;
}

// Counts without a zero digit, hence the n - 1 in both places. Index 26 starts with n = 27: 26 %
// 26 gives "A", 26 / 26 leaves 1, which gives another "A". A negative index returns an empty name.
QString columnName(int index)
{
    QString name;
    for (int n = index + 1; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(u'A' + (n - 1) % 26));
    return name;
}

} // namespace ClipboardTable
