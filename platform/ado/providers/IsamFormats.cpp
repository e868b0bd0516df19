/*
 * Writes a fixed table of file formats into the registry below the Jet ISAM key, one subkey per
 * format, and deletes those subkeys again. Writing and removal walk the same list, so renaming or
 * dropping an entry leaves the key written under the old name behind.
 */
#include "IsamFormats.h"

#include "Registry.h"

namespace ado {

namespace {
const QString kIsamKey = QStringLiteral("Software\\Microsoft\\Jet\\4.0\\ISAM Formats");
}

const std::vector<IsamFormat> &isamFormats()
{
    static const std::vector<IsamFormat> formats = {
        {QStringLiteral("SQLite"), QStringLiteral("SQLite (*.db;*.sqlite;*.sqlite3)"),
         QStringLiteral("SQLite (*.db;*.sqlite;*.sqlite3)"), QStringLiteral("SQLite"), false, true, true},
        // Read-only: offered for opening, not as an export target.
        {QStringLiteral("Access"), QStringLiteral("Access (*.mdb;*.accdb)"), QString(),
         QStringLiteral("Microsoft.Jet.OLEDB.4.0"), false, false, true},
        {QStringLiteral("Text"), QStringLiteral("Text Files (*.txt;*.csv;*.tab;*.asc)"),
         QStringLiteral("Text Files (*.txt;*.csv;*.tab;*.asc)"), QStringLiteral("Microsoft.Jet.OLEDB.4.0"),
         true, false, true},
    };
    return formats;
}

bool registerIsamFormats()
{
    bool ok = true;
    // The three switches are stored as binary values of a single byte, 1 for on and 0 for off, not
    // as text or a DWORD.
    auto flag = [](bool on) { return QByteArray(1, on ? '\x01' : '\x00'); };
    for (const IsamFormat &f : isamFormats()) {
        const QString key = kIsamKey + u'\\' + f.name;
        // The write stands left of "&& ok" so that it is still tried after an earlier one failed;
        // swapped, the first failure would skip the remaining values.
        ok = regWriteString(HKEY_LOCAL_MACHINE, key, QStringLiteral("ImportFilter"), f.importFilter) && ok;
        // An empty filter, as Access has, leaves the value out altogether.
        if (!f.exportFilter.isEmpty())
            ok =
                regWriteString(HKEY_LOCAL_MACHINE, key, QStringLiteral("ExportFilter"), f.exportFilter) && ok;
        ok = regWriteString(HKEY_LOCAL_MACHINE, key, QStringLiteral("Provider"), f.provider) && ok;
        ok = regWriteBinary(HKEY_LOCAL_MACHINE, key, QStringLiteral("OneTablePerFile"),
                            flag(f.oneTablePerFile)) &&
             ok;
        ok = regWriteBinary(HKEY_LOCAL_MACHINE, key, QStringLiteral("CreateDBOnExport"),
                            flag(f.createDbOnExport)) &&
             ok;
        ok = regWriteBinary(HKEY_LOCAL_MACHINE, key, QStringLiteral("SupportsLongNames"),
                            flag(f.supportsLongNames)) &&
             ok;
    }
    return ok;
}

void unregisterIsamFormats()
{
    for (const IsamFormat &f : isamFormats())
        regDeleteTree(HKEY_LOCAL_MACHINE, kIsamKey + u'\\' + f.name);
}

} // namespace ado
