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

// The contents of every element of the tag (the name taken as a prefix, case ignored), in order; an
// element without its ">" or closing tag has no contents.
QList<Cell> tagContents(const QString &tag, const QString &html);
// The plain text of an HTML cell: entities (named and numeric) and <br> read, other tags dropped; no
// text when an entity has no ";" or a tag no ">".
Cell htmlCellText(const QString &cell);
// The lines and cells of tab-separated text, quoted cells read back; carriage returns before line ends
// dropped, and a line feed at the very end ends the last line.
QList<QStringList> textRows(const QString &text);
// "A" for the first column, "Z" for the 26th, then "AA", "AB", ...
QString columnName(int index);

} // namespace ClipboardTable
