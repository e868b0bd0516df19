/*
 * Translates text to and from Windows-1252 one unit at a time: fromAnsi maps each byte through
 * ansiChar, toAnsi maps each UTF-16 unit through ansiCode, and both lean on one 32-entry table.
 * Outside 0x80 to 0x9F, a byte and its character have the same number.
 */
#include "Ansi.h"

namespace {
// 0x80..0x9F of Windows-1252; 0 marks the bytes the code page leaves undefined.
constexpr char16_t high[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                               0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                               0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                               0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
} // namespace

QChar ansiChar(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F && high[byte - 0x80] != 0)
        return QChar(high[byte - 0x80]);
    return QChar(char16_t(byte));
}

int ansiCode(QChar ch)
{
    const char16_t u = ch.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    // Searches the table backwards, from character to byte: U+20AC sits in slot 0 and gives 0x80,
    // while U+0081 matches the empty slot 1 and stays 0x81.
    for (int i = 0; i < 32; ++i) {
        if (high[i] == u)
            return 0x80 + i;
        if (high[i] == 0 && u == 0x80 + i)
            return u;
    }
    return -1;
}

QString fromAnsi(const QByteArray &bytes)
{
    QString text;
    text.resize(bytes.size());
    QChar *out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = ansiChar(static_cast<unsigned char>(bytes[i]));
    return text;
}

QByteArray toAnsi(const QString &text, bool *lossless)
{
    QByteArray bytes;
    bytes.resize(text.size());
    bool ok = true;
    // Works on UTF-16 units, so a character stored as a surrogate pair becomes two question marks.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int code = ansiCode(text[i]);
        if (code < 0)
            ok = false;
        bytes[i] = char(code < 0 ? '?' : code);
    }
    if (lossless)
        *lossless = ok;
    return bytes;
}
