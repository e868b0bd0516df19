/*
 * Builds a session's character set, either as UTF-8 or as a table of 256 characters with its
 * reverse, then checks, encodes and decodes texts by it. Each factory fills the set before handing
 * it out as const. Callers run refusal() before bytesOf(), which reports nothing it cannot encode.
 */
#include "OdbcDriverCharset.h"

#include "ProviderSupport.h"

namespace ado {
namespace odbc {

namespace {
constexpr char16_t kNoCharacter = 0xFFFF;
}

std::shared_ptr<const SessionCharset> SessionCharset::utf8(const QString &name)
{
    std::shared_ptr<SessionCharset> set(new SessionCharset(name));
    set->m_utf8 = true;
    return set;
}

std::shared_ptr<const SessionCharset> SessionCharset::singleByte(const QString &name,
                                                                 const QString &characters)
{
    if (characters.size() != 256)
        return nullptr;
    std::shared_ptr<SessionCharset> set(new SessionCharset(name));
    for (int byte = 0; byte < 256; ++byte) {
        const char16_t c = characters.at(byte).unicode();
        // Half a surrogate pair is no character by itself, so such a table is refused whole.
        if (QChar::isSurrogate(c))
            return nullptr;
        // "?" is real only at byte 63; at byte 129, say, it is stored as 0xFFFF and gets no
        // reverse entry.
        const bool none = c == u'?' && byte != '?';
        set->m_characters[size_t(byte)] = none ? kNoCharacter : c;
        // A character two bytes stand for goes as the first of them.
        if (!none && !set->m_bytes.contains(c))
            set->m_bytes.insert(c, char(byte));
    }
    return set;
}

bool SessionCharset::holds(char32_t c) const
{
    if (m_utf8)
        return c <= 0xFFFF;
    return c <= 0xFFFF && m_bytes.contains(char16_t(c));
}

QString SessionCharset::refusal(const QString &text) const
{
    if (provider::holdsRawBytes(text))
        return QStringLiteral(
                   "The text holds bytes that are not UTF-8. The server takes them as they are only "
                   "on a connection whose character set is utf8mb4, and this connection's is %1.")
            .arg(m_name);
    // Whole code points are tested: U+1F600 is one value above U+FFFF, while its two UTF-16 halves
    // would each pass the UTF-8 limit.
    for (const char32_t c : text.toUcs4()) {
        if (holds(c))
            continue;
        return QStringLiteral("The connection's character set %1 cannot hold the character \"%2\" (U+%3).")
            .arg(m_name, QString::fromUcs4(&c, 1),
                 QStringLiteral("%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper());
    }
    return {};
}

QByteArray SessionCharset::bytesOf(const QString &text) const
{
    if (m_utf8)
        return text.toUtf8();
    // The "?" fallback is reached only by texts refusal() turns down.
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text)
        out += m_bytes.value(c.unicode(), '?');
    return out;
}

QString SessionCharset::textOf(const char *data, qsizetype size) const
{
    if (m_utf8)
        return provider::textOfBytes(data, size_t(size));
    QString out;
    out.reserve(size);
    for (qsizetype i = 0; i < size; ++i) {
        // Where char is signed, bytes from 128 up would otherwise index below zero.
        const char16_t c = m_characters[static_cast<unsigned char>(data[i])];
        if (c != kNoCharacter)
            out += QChar(c);
        else
            out += provider::textOfBytes(data + i, 1);
    }
    return out;
}

} // namespace odbc
} // namespace ado
