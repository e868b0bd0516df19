#pragma once
// Tables as other programs exchange them through the clipboard: an HTML table, RTF table rows and
// tab-separated text with a spreadsheet's quoting. Writing and reading need nothing but QtCore, so the
// fuzz target builds this file on its own.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace ClipboardTable {

using Cell = std::optional<QString>; // no value: Null

// A cell's text in an HTML table: "&", "<" and ">" as entities, line breaks as <BR>, blanks as
// non-breaking spaces, tabs and characters outside "!" to "z" as numeric references.
QString strTHtml(const QString &text);
// A cell's text in RTF: "\", "{" and "}" escaped, characters outside ASCII as \u references.
QString rtfText(const QString &text);
// A cell of tab-separated text: quoted, inner quotes doubled, when it holds a tab, a line break or starts
// with a double quote, as spreadsheets write it.
QString textCell(const QString &text);

// The three forms of one table, written row by row.
class Writer
{
public:
    Writer(const QString &caption, const QStringList &fieldNames);
    void addRow(const QList<Cell> &cells);
    QString html() const;
    QString rtf() const;
    QString text() const;

private:
    void row(const QList<Cell> &cells);
    QString m_html;
    QString m_rtf;
    QString m_text;
};

// A table read from HTML as a browser reads it: end tags that HTML lets a writer leave out are implied,
// every named and numeric character reference is read, and each cell stands where its column and row
// spans put it (the other places a span covers hold no value). Only the first table counts, or the whole
// text when it holds none.
struct HtmlTable
{
    QString caption;
    // The rows in order, each up to the first place of its last cell (what a span covers after it holds
    // no value anyway); rows without a cell are left out.
    QList<QList<Cell>> rows;
    // The first row holds header (th) cells.
    bool headerRow = false;
    // The widest row, spans counted, also beyond the columns kept.
    int columns = 0;
};
// Cells that stand beyond `maxColumns` are counted in `columns` but not kept.
HtmlTable readHtmlTable(const QString &html, int maxColumns);
// The plain text of HTML: references read, <br> as a line feed, other tags dropped; white space is kept
// as it stands.
QString htmlCellText(const QString &html);
// The lines and cells of tab-separated text, quoted cells read back; carriage returns before line ends
// dropped, and a line feed at the very end ends the last line.
QList<QStringList> textRows(const QString &text);
// "A" for the first column, "Z" for the 26th, then "AA", "AB", ...
QString columnName(int index);

} // namespace ClipboardTable
