// The ini reader meets files written by hand and on other systems: whatever the bytes, it must list
// sections and keys, read every value within the buffer rules, and a write must leave a file from which
// the written value reads back while the other sections stay.

#include "Profile.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

namespace {

QString scratchFile()
{
    static const QString file =
        QDir::tempPath() + QStringLiteral("/fuzz_ini_%1.ini").arg(QCoreApplication::applicationPid());
    return file;
}

QStringList splitList(const QString &buffer, DWORD count)
{
    QStringList items = buffer.left(count).split(QChar(0));
    if (!items.isEmpty() && items.last().isEmpty())
        items.removeLast();
    return items;
}

void check(bool condition)
{
    if (!condition)
        abort();
}

// Reads with `size`, checking the count against what came back.
DWORD read(const ProfileName &section, const ProfileName &key, QString &buffer, DWORD size,
           const QString &file)
{
    DWORD n = GetPrivateProfileString(section, key, QStringLiteral("dflt"), buffer, size, file);
    check(size == 0 ? n == 0 : n < size);
    check(size == 0 || DWORD(buffer.size()) <= size);
    check(DWORD(buffer.size()) > n || size == 0);
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString file = scratchFile();
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data), qsizetype(size));
    }
    QString buffer;
    const DWORD smallSize = size ? DWORD(data[0] % 16) : 0;
    DWORD n = read(nullptr, nullptr, buffer, 1 << 20, file);
    const QStringList sections = splitList(buffer, n);
    read(nullptr, nullptr, buffer, smallSize, file);
    for (const QString &section : sections) {
        n = read(section, nullptr, buffer, 1 << 20, file);
        const QStringList keys = splitList(buffer, n);
        read(section, nullptr, buffer, smallSize, file);
        for (const QString &key : keys) {
            read(section, key, buffer, 1 << 20, file);
            read(section, key, buffer, smallSize, file);
        }
    }

    // A plain value written into a section of the file reads back, and every section stays.
    const QString value = QStringLiteral("v%1").arg(size);
    const QString target = sections.isEmpty() ? QStringLiteral("Fuzz") : sections.first();
    bool plainName = !target.contains(u']');
    for (QChar c : target)
        plainName = plainName && c.unicode() >= 0x20;
    if (WritePrivateProfileString(target, "FuzzKey", value, file)) {
        read(target, "FuzzKey", buffer, 1000, file);
        check(!plainName || buffer == value + QChar(0));
        n = read(nullptr, nullptr, buffer, 1 << 20, file);
        const QStringList after = splitList(buffer, n);
        for (const QString &section : sections)
            check(after.contains(section));
    }
    QFile::remove(file);
    return 0;
}
