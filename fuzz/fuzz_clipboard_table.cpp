// Feeds arbitrary text to both readers of a pasted table: the HTML table reader and the tab-separated text
// reader. Neither may crash or hang, none gives more than it read; a table the writers made must read back
// unchanged.
#include "ClipboardTable.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace ClipboardTable;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    // A reference or a tag never stands for more characters than it takes to write.
    const HtmlTable table = readHtmlTable(text, 64);
    if (table.caption.size() > text.size())
        std::abort();
    for (const QList<Cell> &row : table.rows) {
        if (row.isEmpty() || row.size() > 64 || row.size() > table.columns)
            std::abort();
        for (const Cell &cell : row)
            if (cell && cell->size() > text.size())
                std::abort();
    }
    if (htmlCellText(text).size() > text.size())
        std::abort();

    qsizetype cells = 0;
    for (const QStringList &line : textRows(text))
        cells += line.size();
    if (cells > text.size() + 1)
        std::abort();

    // Round trips: the input as a cell, and as the caption and the header of a table, comes back from each
    // writer's reader.
    QString plain = text;
    plain.remove(QLatin1Char('\r'));
    if (htmlCellText(strTHtml(plain)) != plain)
        std::abort();
    Writer writer(plain, {plain});
    writer.addRow({plain});
    writer.addRow({std::nullopt});
    const HtmlTable back = readHtmlTable(writer.html(), 64);
    if (back.caption != plain || !back.headerRow || back.rows.size() != 3 ||
        back.rows[0] != QList<Cell>{plain} || back.rows[1] != QList<Cell>{plain} ||
        back.rows[2] != QList<Cell>{QString()})
        std::abort();
    const QList<QStringList> lines = textRows(textCell(text) + QStringLiteral("\tend"));
    if (!text.contains(u'\r') && (lines.size() != 1 || lines[0] != QStringList{text, QStringLiteral("end")}))
        std::abort();
    return 0;
}
