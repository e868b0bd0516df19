// Feeds arbitrary text to both readers of a pasted table: the HTML table's element and cell reader and the
// tab-separated text reader. Neither may crash or hang; a cell the writers made must read back unchanged.
#include "ClipboardTable.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace ClipboardTable;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    for (const Cell &row : tagContents(QStringLiteral("tr"), text)) {
        if (!row)
            continue;
        if (row->size() > text.size())
            std::abort();
        for (const QString &tag : {QStringLiteral("th"), QStringLiteral("td")})
            for (const Cell &cell : tagContents(tag, *row))
                if (cell)
                    (void)htmlCellText(*cell);
    }
    (void)htmlCellText(text);

    qsizetype cells = 0;
    for (const QStringList &line : textRows(text))
        cells += line.size();
    if (cells > text.size() + 1)
        std::abort();

    // Round trips: the input as a cell comes back from each writer's reader.
    QString plain = text;
    plain.remove(QLatin1Char('\r'));
    if (htmlCellText(strTHtml(plain)) != std::optional<QString>(plain))
        std::abort();
    const QList<QStringList> back = textRows(textCell(text) + QStringLiteral("\tend"));
    if (!text.contains(u'\r') && (back.size() != 1 || back[0] != QStringList{text, QStringLiteral("end")}))
        std::abort();
    return 0;
}
