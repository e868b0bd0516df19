/*
 * Packs an OLE object into the bytes of a binary field and takes it apart again. Composing writes
 * ten 16-bit words, the two texts and the stream, one after the other; parsing follows the offsets
 * and lengths held in those words instead of assuming that order. The Variant form of Parse only
 * unwraps the byte array and hands it to the other one.
 */
#include "StoredOleObject.h"

#include "Ansi.h"
#include "Convert.h"

namespace StoredOleObject {

namespace {

// Low byte first: the bytes 0x15 0x1C give 0x1C15, which is 7189, the signature.
int16_t wordAt(const QByteArray &bytes, int at)
{
    const auto byte = [&](int i) { return i < bytes.size() ? uint8_t(bytes[i]) : uint8_t(0); };
    return int16_t(uint16_t(byte(at) | (byte(at + 1) << 8)));
}

// Only the low 16 bits are written, so the texts must be short enough to keep the stream's offset
// at 32767 or less for Parse to read it back.
void appendWord(QByteArray &out, int32_t v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

// The bytes of a field, clipped at the end of the value.
QByteArray field(const QByteArray &bytes, int offset, int length)
{
    if (offset >= bytes.size() || length <= 0)
        return QByteArray();
    return bytes.mid(offset, length);
}

} // namespace

Header readHeader(const QByteArray &bytes)
{
    Header h;
    h.signature = wordAt(bytes, 0);
    h.headerSize = wordAt(bytes, 2);
    // Each half passes through uint16_t, or a low word of 0x8000 and above would sign-extend and
    // overwrite the high half with ones.
    h.objectType = int32_t(uint16_t(wordAt(bytes, 4))) | (int32_t(uint16_t(wordAt(bytes, 6))) << 16);
    h.nameLength = wordAt(bytes, 8);
    h.classLength = wordAt(bytes, 10);
    h.nameOffset = wordAt(bytes, 12);
    h.classOffset = wordAt(bytes, 14);
    return h;
}

QByteArray Compose(int32_t containerKind, const QString &typeName, const QString &className,
                   const QByteArray &stream)
{
    // The NUL counts in the stored lengths: an ASCII name of 3 letters takes 4 bytes and puts the
    // class at 20 + 4 = 24.
    const QByteArray name = toAnsi(typeName) + '\0';
    const QByteArray cls = toAnsi(className) + '\0';
    const int32_t classOffset = headerBytes + int32_t(name.size());
    QByteArray out;
    out.reserve(classOffset + cls.size() + stream.size());
    appendWord(out, signature);
    appendWord(out, classOffset + int32_t(cls.size()));
    const int32_t objectType = containerKind + 1;
    appendWord(out, objectType);
    appendWord(out, objectType >> 16);
    appendWord(out, int32_t(name.size()));
    appendWord(out, int32_t(cls.size()));
    appendWord(out, headerBytes);
    appendWord(out, classOffset);
    appendWord(out, -1);
    appendWord(out, -1);
    out += name;
    out += cls;
    out += stream;
    return out;
}

std::optional<Parts> Parse(const QByteArray &bytes)
{
    if (bytes.size() <= headerBytes)
        return std::nullopt;
    const Header h = readHeader(bytes);
    if (h.signature != signature)
        return std::nullopt;
    // Words at 0x8000 and above read as negative: such a value is no object of this layout.
    if (h.headerSize < 0 || h.nameLength < 0 || h.classLength < 0 || h.nameOffset < 0 || h.classOffset < 0)
        return std::nullopt;
    Parts parts;
    QByteArray cls = field(bytes, h.classOffset, h.classLength);
    if (const qsizetype nul = cls.indexOf('\0'); nul >= 0)
        cls.truncate(nul);
    parts.className = fromAnsi(cls);
    parts.typeName = Convert::instance().strCsz(fromAnsi(field(bytes, h.nameOffset, h.nameLength)));
    // The length asked for is more than what remains, so the clipping yields everything from
    // headerSize on; a headerSize at or past the end gives an empty stream, not a failure.
    parts.stream = field(bytes, h.headerSize, int(bytes.size()));
    return parts;
}

std::optional<Parts> Parse(const Variant &value)
{
    if (!value.isByteArray() || !value.arrayValue().isAllocated())
        return std::nullopt;
    return Parse(value.arrayValue().bytes());
}

QString TypeNameOf(const QByteArray &bytes, int examined)
{
    const QByteArray head = bytes.left(examined);
    // Read unsigned here, so an offset of 0x8000 is 32768 and falls past a short head instead of
    // becoming a negative index.
    const int offset = uint16_t(readHeader(bytes).nameOffset);
    if (offset >= head.size())
        return QString();
    return Convert::instance().strCsz(fromAnsi(head.mid(offset)));
}

} // namespace StoredOleObject
