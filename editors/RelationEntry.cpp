#include "RelationEntry.h"

#include "Profile.h"

namespace {
bool splitTarget(const QString &target, RelationEntry &entry)
{
    const QStringList parts = target.split(QLatin1Char('.'));
    if (parts.size() == 2) {
        entry.targetTable = parts[0];
        entry.targetColumn = parts[1];
        return true;
    }
    if (parts.size() == 3) {
        entry.targetTable = parts[0] + QLatin1Char('.') + parts[1];
        entry.targetColumn = parts[2];
        return true;
    }
    return false;
}
} // namespace

RelationEntry RelationEntry::parse(const QString &value)
{
    RelationEntry entry;
    if (value.endsWith(QLatin1Char('?'))) {
        entry.kind = ConditionalChild;
        entry.localColumn = value.chopped(1);
        return entry;
    }
    for (const auto &[mark, kind] :
         {std::pair{QStringLiteral(">-"), Lookup}, {QStringLiteral("-<"), Child}}) {
        const QStringList parts = value.split(mark);
        if (parts.size() != 2)
            continue;
        entry.localColumn = parts[0];
        if (splitTarget(parts[1], entry))
            entry.kind = kind;
        return entry;
    }
    return entry;
}

QString relationSection(const QString &catalog, const QString &schema, const QString &table)
{
    return catalog + QLatin1Char('.') + schema + QLatin1Char('.') + table;
}

QString readWholeProfileValue(const QString &file, const QString &section, const QString &key)
{
    // The buffer grows until the value fits.
    for (DWORD size = 256;; size *= 4) {
        QString buffer;
        const DWORD got = GetPrivateProfileString(section, key, QString(), buffer, size, file);
        if (got + 1 < size || size > (1u << 24))
            return buffer.left(int(got));
    }
}

QStringList readRelationValues(const QString &file, const QString &section)
{
    QStringList values;
    if (file.isEmpty())
        return values;
    for (int n = 1;; ++n) {
        const QString key = QStringLiteral("R%1").arg(n);
        const QString value = readWholeProfileValue(file, section, key);
        if (value.isEmpty())
            break;
        values << value;
    }
    return values;
}
