// Schema.ini comes from the folder a user opens, written by hand or by other programs: whatever the
// bytes, the reader must return a format whose columns stay within bounds, read only the named file's
// section, and not change its answer when another file's section follows.

#include "TextDriver.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        abort();
}

bool sameColumns(const ado::TextFormat &a, const ado::TextFormat &b)
{
    if (a.columns.size() != b.columns.size())
        return false;
    for (size_t i = 0; i < a.columns.size(); ++i)
        if (a.columns[i].name != b.columns[i].name || a.columns[i].type != b.columns[i].type ||
            a.columns[i].width != b.columns[i].width)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString fileName = QStringLiteral("data.csv");
    const ado::TextFormat defaults;
    const ado::TextFormat f = ado::parseSchemaIni(text, fileName, defaults);

    check(f.columns.size() <= 4096);
    check(f.hasSection || f.columns.empty());
    for (const auto &c : f.columns)
        check(c.width >= 0);
    if (f.kind == ado::TextFormat::TabDelimited)
        check(f.delimiter == u'\t');
    if (f.kind == ado::TextFormat::CsvDelimited)
        check(f.delimiter == u',');

    // A section of another file after the text changes nothing about this file.
    const QString other =
        text + QStringLiteral("\n[zz_other.csv]\nFormat=TabDelimited\nColNameHeader=False\nCol1=x Long\n");
    const ado::TextFormat g = ado::parseSchemaIni(other, fileName, defaults);
    check(g.hasSection == f.hasSection && g.kind == f.kind && g.delimiter == f.delimiter &&
          g.header == f.header && g.characterSet == f.characterSet && g.decimalSymbol == f.decimalSymbol);
    check(sameColumns(f, g));
    return 0;
}
