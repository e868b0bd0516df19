#pragma once
// How texts travel on a MySQL or MariaDB session whose character set is not utf8mb4.

#include <QByteArray>
#include <QHash>
#include <QString>

#include <array>
#include <memory>

namespace ado {
namespace odbc {

// The character set of such a session, as the program encodes the texts it sends and decodes the ones
// it reads: MariaDB's driver converts wide texts through its own tables, which differ from the
// server's (latin1's "€" failed as "Memory allocation error", "“" came back as U+0093) and put "l" or
// "?" for a character the set lacks without a word. Known: the UTF-8 sets and every set of one byte a
// character, whose characters the server tells.
class SessionCharset
{
public:
    // utf8mb3 (or its old name utf8): UTF-8 of the characters up to U+FFFF.
    static std::shared_ptr<const SessionCharset> utf8(const QString &name);
    // A set of one byte a character; `characters` holds, for each byte 0 to 255 in turn, the character
    // the server reads it as, "?" where it reads none. Null when that is not one character a byte.
    static std::shared_ptr<const SessionCharset> singleByte(const QString &name, const QString &characters);

    const QString &name() const { return m_name; }
    // Why the text cannot be sent on the session, as it is: empty when it can.
    QString refusal(const QString &text) const;
    // The text's bytes in the set, once refusal() found nothing.
    QByteArray bytesOf(const QString &text) const;
    // A text the session gave; a byte the set reads as no character stays that byte (as
    // provider::textOfBytes keeps one).
    QString textOf(const char *data, qsizetype size) const;

private:
    explicit SessionCharset(const QString &name)
        : m_name(name)
    {
    }
    bool holds(char32_t c) const;

    QString m_name;
    bool m_utf8 = false;
    // One byte a character: each byte's character, 0xFFFF for none, and back.
    std::array<char16_t, 256> m_characters{};
    QHash<char16_t, char> m_bytes;
};

} // namespace odbc
} // namespace ado
