#include "ClipboardTable.h"

#include "HtmlEntities.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace ClipboardTable {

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

QString textCell(const QString &text)
{
    if (!text.contains(u'\t') && !text.contains(u'\n') && !text.contains(u'\r') && !text.startsWith(u'"'))
        return text;
    QString inner = text;
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

Writer::Writer(const QString &caption, const QStringList &fieldNames)
{
    m_html = QLatin1String("<table><caption>") + strTHtml(caption) + QLatin1String("</caption><tbody>");
    m_rtf = QStringLiteral(
        "{\\rtf1{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\\par \\f0\\fs20\\trowd \\trgaph30");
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

void Writer::addRow(const QList<Cell> &cells)
{
    m_html += QLatin1String("<tr>\n");
    m_rtf += QLatin1String("\\intbl ");
    for (int i = 0; i < cells.size(); ++i) {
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

namespace {

bool isAsciiAlpha(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isHtmlSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r';
}

bool is(QStringView name, const char *tag)
{
    return name.compare(QLatin1String(tag), Qt::CaseInsensitive) == 0;
}

// What a reference at an "&" stands for; length 0 when it starts none and the "&" is text.
struct Reference
{
    qsizetype length = 0;
    char32_t first = 0;
    char32_t second = 0;
};

Reference referenceAt(QStringView s, qsizetype at)
{
    const QStringView after = s.mid(at + 1);
    if (after.startsWith(u'#')) {
        qsizetype j = 1;
        const bool hex = j < after.size() && (after[j] == u'x' || after[j] == u'X');
        if (hex)
            ++j;
        const qsizetype digits = j;
        char32_t value = 0;
        for (; j < after.size(); ++j) {
            const char16_t c = after[j].unicode();
            int d = -1;
            if (c >= u'0' && c <= u'9')
                d = c - u'0';
            else if (hex && c >= u'a' && c <= u'f')
                d = c - u'a' + 10;
            else if (hex && c >= u'A' && c <= u'F')
                d = c - u'A' + 10;
            if (d < 0)
                break;
            // Past the last code point the value only needs to stay past it.
            value = std::min<char32_t>(value * (hex ? 16 : 10) + char32_t(d), 0x110000);
        }
        if (j == digits)
            return {};
        if (j < after.size() && after[j] == u';')
            ++j;
        // A number is the character it names, control characters too: the table copy writes every
        // character outside "!" to "z" so. One that names no character reads as the replacement character.
        if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            value = 0xFFFD;
        return {j + 1, value, 0};
    }
    const HtmlEntities::Match m = HtmlEntities::longestName(after);
    if (!m.length)
        return {};
    // A named non-breaking space reads as a blank, as the table copy writes blanks.
    return {m.length + 1, m.first == 0xA0 ? U' ' : m.first, m.second};
}

// The values of the spans a cell's start tag gives (HTML's rules for non-negative integers: blanks, an
// optional "+", digits, anything after them ignored).
struct Spans
{
    int columns = 1;
    int rows = 1;
};

std::optional<int> nonNegative(QStringView value)
{
    qsizetype i = 0;
    while (i < value.size() && isHtmlSpace(value[i].unicode()))
        ++i;
    if (i < value.size() && value[i] == u'+')
        ++i;
    const qsizetype from = i;
    int n = 0;
    for (; i < value.size() && value[i] >= u'0' && value[i] <= u'9'; ++i)
        n = std::min(n * 10 + (value[i].unicode() - u'0'), 1000000);
    if (i == from)
        return std::nullopt;
    return n;
}

// Elements whose content is text to their end tag, not markup; the ones a page does not show give none.
bool isRawText(QStringView name, bool *shown)
{
    *shown = is(name, "textarea") || is(name, "xmp");
    return *shown || is(name, "script") || is(name, "style") || is(name, "title") || is(name, "iframe") ||
           is(name, "noembed") || is(name, "noframes") || is(name, "noscript");
}

// Reads HTML as a browser's tokenizer does, handing text, the characters references stand for, and tags
// to the sink. A tag or comment that the text ends inside is dropped.
template<typename Sink> void tokenize(const QString &html, Sink &sink)
{
    const QStringView s(html);
    const qsizetype n = s.size();
    qsizetype textFrom = 0;
    auto flush = [&](qsizetype to) {
        if (to > textFrom)
            sink.text(s.mid(textFrom, to - textFrom));
    };
    auto find = [&](auto what, qsizetype from) {
        const qsizetype at = s.indexOf(what, from, Qt::CaseInsensitive);
        return at < 0 ? n : at;
    };
    qsizetype i = 0;
    while (i < n) {
        const char16_t c = s[i].unicode();
        if (c == u'&') {
            const Reference r = referenceAt(s, i);
            if (r.length) {
                flush(i);
                sink.character(r.first, r.second);
                i += r.length;
                textFrom = i;
            } else {
                ++i;
            }
            continue;
        }
        const char16_t d = i + 1 < n ? s[i + 1].unicode() : 0;
        const bool endTag = c == u'<' && d == u'/';
        if (c != u'<' || !(isAsciiAlpha(d) || d == u'!' || d == u'?' || endTag)) {
            ++i;
            continue;
        }
        flush(i);
        if (d == u'!' && s.mid(i + 2).startsWith(QLatin1String("--"))) {
            // "<!-->" and "<!--->" are whole comments.
            const qsizetype body = i + 4;
            if (s.mid(body).startsWith(u'>'))
                i = body + 1;
            else if (s.mid(body).startsWith(QLatin1String("->")))
                i = body + 2;
            else
                i = std::min(n, find(QLatin1String("-->"), body) + 3);
            textFrom = i;
            continue;
        }
        if (d == u'!' || d == u'?' || (endTag && !(i + 2 < n && isAsciiAlpha(s[i + 2].unicode())))) {
            // A declaration, a processing instruction, "</>" or "</" before no name: a comment to ">".
            i = std::min(n, find(QChar(u'>'), i + 2) + 1);
            textFrom = i;
            continue;
        }
        // A tag: its name, then attributes up to the ">" that is outside quotes.
        qsizetype j = i + (endTag ? 2 : 1);
        const qsizetype nameFrom = j;
        while (j < n && !isHtmlSpace(s[j].unicode()) && s[j] != u'/' && s[j] != u'>')
            ++j;
        const QStringView name = s.mid(nameFrom, j - nameFrom);
        Spans spans;
        bool closed = false;
        while (j < n) {
            while (j < n && (isHtmlSpace(s[j].unicode()) || s[j] == u'/'))
                ++j;
            if (j >= n)
                break;
            if (s[j] == u'>') {
                closed = true;
                ++j;
                break;
            }
            const qsizetype attrFrom = j++;
            while (j < n && !isHtmlSpace(s[j].unicode()) && s[j] != u'/' && s[j] != u'>' && s[j] != u'=')
                ++j;
            const QStringView attr = s.mid(attrFrom, j - attrFrom);
            qsizetype k = j;
            while (k < n && isHtmlSpace(s[k].unicode()))
                ++k;
            if (k >= n || s[k] != u'=')
                continue;
            ++k;
            while (k < n && isHtmlSpace(s[k].unicode()))
                ++k;
            qsizetype valueFrom = k;
            qsizetype valueTo;
            if (k < n && (s[k] == u'"' || s[k] == u'\'')) {
                valueFrom = k + 1;
                valueTo = s.indexOf(s[k], valueFrom);
                if (valueTo < 0) {
                    j = n;
                    break;
                }
                j = valueTo + 1;
            } else {
                while (k < n && !isHtmlSpace(s[k].unicode()) && s[k] != u'>')
                    ++k;
                valueTo = j = k;
            }
            const QStringView value = s.mid(valueFrom, valueTo - valueFrom);
            if (is(attr, "colspan"))
                spans.columns = std::clamp(nonNegative(value).value_or(1), 1, 1000);
            else if (is(attr, "rowspan"))
                spans.rows = std::min(nonNegative(value).value_or(1), 65534);
        }
        if (!closed) {
            i = textFrom = n;
            break;
        }
        i = textFrom = j;
        if (endTag) {
            sink.endTag(name);
            continue;
        }
        sink.startTag(name, spans);
        bool shown = false;
        if (isRawText(name, &shown)) {
            // The content runs to the end tag of the same name.
            qsizetype end = i;
            for (;;) {
                end = find(QLatin1String("</"), end);
                const qsizetype after = end + 2 + name.size();
                if (end >= n ||
                    (s.mid(end + 2, name.size()).compare(name, Qt::CaseInsensitive) == 0 &&
                     (after >= n || isHtmlSpace(s[after].unicode()) || s[after] == u'/' || s[after] == u'>')))
                    break;
                end += 2;
            }
            if (shown)
                flush(end);
            i = textFrom = end;
        }
    }
    flush(n);
}

// The text of a piece of HTML.
class PlainText
{
public:
    void text(QStringView raw) { m_text += raw; }
    void character(char32_t first, char32_t second)
    {
        const char32_t both[] = {first, second};
        m_text += QString::fromUcs4(both, second ? 2 : 1);
    }
    void startTag(QStringView name, const Spans &)
    {
        if (is(name, "br"))
            m_text += u'\n';
    }
    void endTag(QStringView name) { startTag(name, {}); }
    QString m_text;
};

// Builds the table while the tokenizer reads: cells and rows end where HTML lets their end tags be left
// out, and each cell takes the first place of its row that no cell above reaches down into.
class TableBuilder
{
public:
    explicit TableBuilder(int maxColumns)
        : m_maxColumns(maxColumns)
    {
    }

    void text(QStringView raw)
    {
        if (m_target == Nothing)
            return;
        m_text += raw;
        for (qsizetype k = raw.size(); k > 0; --k)
            if (!isHtmlSpace(raw[k - 1].unicode())) {
                m_keep = m_text.size() - raw.size() + k;
                break;
            }
    }
    void character(char32_t first, char32_t second)
    {
        if (m_target == Nothing)
            return;
        const char32_t both[] = {first, second};
        m_text += QString::fromUcs4(both, second ? 2 : 1);
        m_keep = m_text.size();
    }
    void startTag(QStringView name, const Spans &spans)
    {
        if (m_mode == Done)
            return;
        if (is(name, "table")) {
            if (m_mode == Whole) {
                *this = TableBuilder(m_maxColumns);
                m_mode = InTable;
            } else {
                ++m_depth;
            }
            return;
        }
        if (is(name, "br")) {
            content(u"\n");
            return;
        }
        const bool cell = is(name, "td") || is(name, "th");
        const bool row = is(name, "tr");
        if (m_depth > 0) {
            // A table inside a cell gives its text to the cell, its cells apart by tabs, its rows by lines.
            if (m_target == CellText && !m_text.isEmpty() && (row || (cell && !m_text.endsWith(u'\n'))))
                content(row ? u"\n" : u"\t");
            return;
        }
        if (is(name, "caption")) {
            endCell(false);
            endRow();
            if (!m_captionSeen) {
                m_captionSeen = true;
                startText(CaptionText);
            }
            return;
        }
        if (row) {
            endText();
            endRow();
            startRow();
        } else if (cell) {
            endText();
            if (!m_rowOpen)
                startRow();
            startText(CellText);
            m_cellHeader = is(name, "th");
            m_spans = spans;
        } else if (is(name, "thead") || is(name, "tbody") || is(name, "tfoot")) {
            endText();
            endRow();
            endGroup();
        }
    }
    void endTag(QStringView name)
    {
        if (m_mode == Done)
            return;
        if (is(name, "br")) {
            startTag(name, {});
            return;
        }
        if (is(name, "table")) {
            if (m_mode != InTable)
                return;
            if (m_depth > 0) {
                --m_depth;
                return;
            }
            finishRows();
            m_mode = Done;
            return;
        }
        if (m_depth > 0)
            return;
        if (is(name, "caption")) {
            if (m_target == CaptionText)
                endCaption(true);
        } else if (is(name, "td") || is(name, "th")) {
            // An end tag of the other kind closes nothing, as in a browser.
            if (m_target == CellText && m_cellHeader == is(name, "th"))
                endCell(true);
        } else if (is(name, "tr")) {
            endText();
            endRow();
        } else if (is(name, "thead") || is(name, "tbody") || is(name, "tfoot")) {
            endText();
            endRow();
            endGroup();
        }
    }
    HtmlTable finish()
    {
        finishRows();
        HtmlTable out;
        out.caption = m_caption;
        out.columns = m_columns;
        for (qsizetype r = 0; r < m_rows.size(); ++r)
            if (!m_rows[r].isEmpty()) {
                if (out.rows.isEmpty())
                    out.headerRow = m_rowHasHeader[r];
                out.rows << m_rows[r];
            }
        return out;
    }

private:
    enum Mode { Whole, InTable, Done };
    enum Target { Nothing, CellText, CaptionText };

    void content(QStringView text)
    {
        if (m_target == Nothing)
            return;
        m_text += text;
        m_keep = m_text.size();
    }
    void startText(Target target)
    {
        m_target = target;
        m_text.clear();
        m_keep = 0;
    }
    // A cell or caption closed by its end tag keeps its text as it stands; one that another tag closes
    // leaves out the blanks and line breaks before that tag, which stand between elements in the source.
    QString takeText(bool byEndTag)
    {
        m_target = Nothing;
        return byEndTag ? std::move(m_text) : m_text.left(m_keep);
    }
    void endCaption(bool byEndTag) { m_caption = takeText(byEndTag); }
    void endText()
    {
        if (m_target == CaptionText)
            endCaption(false);
        endCell(false);
    }
    void endCell(bool byEndTag)
    {
        if (m_target != CellText)
            return;
        const QString text = takeText(byEndTag);
        const int r = int(m_rows.size()) - 1;
        QList<Cell> &row = m_rows.last();
        while (m_x < int(m_coveredUntil.size()) && m_coveredUntil[size_t(m_x)] >= r)
            ++m_x;
        if (m_cellHeader)
            m_rowHasHeader.last() = true;
        const int kept = std::clamp(m_maxColumns - m_x, 0, m_spans.columns);
        if (kept > 0) {
            // The places a column span covers after the cell stay unstored unless a cell follows them:
            // a short tag with a wide span must not make a long row.
            if (row.size() <= m_x)
                row.resize(m_x + 1);
            row[m_x] = text;
            if (m_spans.rows != 1) {
                if (int(m_coveredUntil.size()) < m_x + kept)
                    m_coveredUntil.resize(size_t(m_x + kept), -1);
                const int until = m_spans.rows == 0 ? INT_MAX : r + m_spans.rows - 1;
                for (int k = 0; k < kept; ++k)
                    m_coveredUntil[size_t(m_x + k)] = until;
            }
        }
        m_x += m_spans.columns;
        m_columns = std::max(m_columns, m_x);
    }
    void startRow()
    {
        m_rows.append(QList<Cell>());
        m_rowHasHeader.append(false);
        m_rowOpen = true;
        m_x = 0;
    }
    void endRow() { m_rowOpen = false; }
    // Spans reach no further than their group of rows.
    void endGroup() { m_coveredUntil.clear(); }
    void finishRows()
    {
        endText();
        endRow();
        endGroup();
    }

    int m_maxColumns;
    Mode m_mode = Whole;
    int m_depth = 0; // tables open inside the one read
    Target m_target = Nothing;
    QString m_text;
    qsizetype m_keep = 0; // the length of m_text up to its last character that is not source white space
    QString m_caption;
    bool m_captionSeen = false;
    QList<QList<Cell>> m_rows;
    QList<bool> m_rowHasHeader;
    bool m_rowOpen = false;
    bool m_cellHeader = false;
    Spans m_spans;
    int m_x = 0;                     // the next column of the row
    std::vector<int> m_coveredUntil; // by column: the last row that a cell from a row above covers
    int m_columns = 0;
};

} // namespace

HtmlTable readHtmlTable(const QString &html, int maxColumns)
{
    TableBuilder builder(maxColumns);
    tokenize(html, builder);
    return builder.finish();
}

QString htmlCellText(const QString &html)
{
    PlainText plain;
    tokenize(html, plain);
    return plain.m_text;
}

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

QString columnName(int index)
{
    QString name;
    for (int n = index + 1; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(u'A' + (n - 1) % 26));
    return name;
}

} // namespace ClipboardTable
