// Schema.ini comes from the folder a user opens, written by hand or by other programs: whatever the
// bytes, the reader must return a format whose columns stay within bounds, read only the named file's
// section, and not change its answer when another file's section follows. The records of the file it
// describes are then read through the text provider: a damaged description gives an error, never a
// crash.
//
// Input: the Schema.ini text, optionally followed by a NUL and the bytes of the data file.

#include "ComError.h"
#include "TextDriver.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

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

void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    check(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    check(f.write(bytes) == bytes.size());
}

// Reads every record of data.txt as the provider would for a table window.
void readRecords(const QByteArray &ini, const QByteArray &data)
{
    static QTemporaryDir dir;
    check(dir.isValid());
    write(dir.filePath(QStringLiteral("Schema.ini")), ini);
    write(dir.filePath(QStringLiteral("data.txt")), data);
    ado::TextDriver driver;
    ado::OpenArguments args;
    args.dataSource = dir.path();
    driver.open(args);
    try {
        auto result = driver.prepare(QStringLiteral("SELECT * FROM [data#txt]"), {});
        const int columns = result->columnCount();
        check(columns >= 0 && columns <= 4096 + 1);
        while (result->next())
            for (int i = 0; i < columns; ++i)
                result->value(i);
    } catch (const ComError &) {
        // A description the provider refuses is reported, which is all it may do.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype split = input.indexOf('\0');
    const QByteArray iniBytes = split < 0 ? input : input.left(split);
    const QString text = QString::fromUtf8(iniBytes);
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

    // The same description for data.txt, and the file it describes.
    QByteArray ini = iniBytes;
    ini.replace("[data.csv]", "[data.txt]");
    readRecords(ini, split < 0 ? QByteArray("AB12  7\r\nCD34 12\r\n\"a\",\"b\"\r\n") : input.mid(split + 1));
    return 0;
}
