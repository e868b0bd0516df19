// Connection strings come from .conn files, the command line and the connection dialog, and the ODBC
// attribute string inside one from a user as well. Whatever the text: parsed pairs have distinct
// keys without "=" or ";", writing them back and parsing again gives the same pairs, and splitting an
// attribute string gives parts that split the same way once joined again (so a brace-quoted value,
// a password among them, never spills into the next attribute).

#include "Connection.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        abort();
}

void checkAttributes(const QString &text)
{
    const QStringList parts = ado::splitOdbcAttributes(text);
    for (const QString &part : parts)
        check(!part.trimmed().isEmpty());
    check(ado::splitOdbcAttributes(parts.join(u';')) == parts);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto pairs = ado::parseConnectionString(text);
    for (size_t i = 0; i < pairs.size(); ++i) {
        const auto &[key, value] = pairs[i];
        check(!key.isEmpty() && key == key.trimmed() && !key.contains(u'=') && !key.contains(u';'));
        for (size_t j = 0; j < i; ++j)
            check(pairs[j].first.compare(key, Qt::CaseInsensitive) != 0);
        check(ado::connectionValue(pairs, key) == value);
    }
    check(ado::parseConnectionString(ado::composeConnectionString(pairs)) == pairs);

    checkAttributes(text);
    checkAttributes(ado::connectionValue(pairs, QStringLiteral("Extended Properties")));

    // A closed connection keeps the string as given and takes its provider from it.
    ado::Connection connection;
    connection.setConnectionString(text);
    check(connection.ConnectionString() == text);
    return 0;
}
