// The saved form of variant arrays: a little-endian byte layout of a one-dimensional array of variants
// (nested arrays allowed), carried as a Byte array or as a text of one character per byte.
#include "Convert.h"

#include "Ansi.h"
#include "ComError.h"
#include "Conversions.h"

#include <cstring>

namespace {
constexpr uint16_t headerZeroBased = 0x200C;
constexpr uint16_t headerWithLower = 0x600C;
constexpr uint16_t headerUnbounded = 0x000C; // an array that was never given bounds
// Nesting deeper than this is no form anyone wrote; it would only exhaust the stack.
constexpr int maxDepth = 256;
const QString source = QStringLiteral("fernquillLib.Convert");

// ---- writing: into bytes; the text carrier maps each byte to its code-page character ----

void put16(QByteArray &out, uint16_t v)
{
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

template<typename T> void putRaw(QByteArray &out, T v)
{
    char buf[sizeof(T)];
    std::memcpy(buf, &v, sizeof(T)); // little-endian machine, as the layout is
    out.append(buf, sizeof(T));
}

// Strings go into the byte stream as UTF-16 placeholders so that the two carriers can treat them
// differently: the text form copies the characters, the byte form writes their code-page bytes.
struct Writer
{
    QString text;   // the text carrier being built
    bool bytesMode; // false: text form; true: byte form (stored in `bytes`)
    QByteArray bytes;

    void raw(const QByteArray &b)
    {
        if (bytesMode)
            bytes.append(b);
        else
            text += fromAnsi(b);
    }
    void string(const QString &s)
    {
        if (!bytesMode) {
            text += s;
            return;
        }
        bool lossless = true;
        const QByteArray b = toAnsi(s, &lossless);
        // A character without a byte in the code page cannot be carried; stop rather than store "?".
        if (!lossless)
            raiseError(vbErr::Overflow,
                       QStringLiteral("The text holds a character that the saved form cannot carry"), source);
        bytes.append(b);
    }
};

void writeArray(Writer &w, const SafeArray &a, int depth);

void writeElement(Writer &w, const Variant &v, int depth)
{
    QByteArray b;
    switch (v.vt()) {
    case vbInteger:
        put16(b, uint16_t(vbInteger));
        putRaw(b, v.integerValue());
        break;
    case vbLong:
        put16(b, uint16_t(vbLong));
        putRaw(b, v.longValue());
        break;
    case vbSingle:
        put16(b, uint16_t(vbSingle));
        putRaw(b, v.singleValue());
        break;
    case vbDouble:
        put16(b, uint16_t(vbDouble));
        putRaw(b, v.doubleValue());
        break;
    case vbDecimal:
        put16(b, uint16_t(vbDouble));
        putRaw(b, v.decimalValue().toDouble());
        break;
    case vbCurrency:
        put16(b, uint16_t(vbCurrency));
        putRaw(b, v.currencyValue().scaled);
        break;
    case vbDate:
        put16(b, uint16_t(vbDate));
        putRaw(b, v.dateValue());
        break;
    case vbBoolean:
        put16(b, uint16_t(vbBoolean));
        put16(b, v.boolValue() ? 0xFFFF : 0);
        break;
    case vbByte:
        put16(b, uint16_t(vbByte));
        b.append(char(v.byteValue()));
        break;
    case vbString:
        put16(b, uint16_t(vbString));
        putRaw(b, int32_t(v.stringValue().size()));
        w.raw(b);
        w.string(v.stringValue());
        return;
    default:
        if (v.isArray()) {
            writeArray(w, v.arrayValue(), depth + 1);
            return;
        }
        put16(b, uint16_t(v.vt())); // Empty, Null, objects, errors: the type word alone
        break;
    }
    w.raw(b);
}

void writeArray(Writer &w, const SafeArray &a, int depth)
{
    if (depth > maxDepth)
        raiseError(28, QStringLiteral("Out of stack space"), source);
    QByteArray b;
    if (!a.isAllocated()) {
        put16(b, headerUnbounded);
        w.raw(b);
        return;
    }
    if (a.dims() > 1)
        raiseError(vbErr::InvalidProcedureCall,
                   QStringLiteral("Only one-dimensional arrays have a saved form"), source);
    const int32_t lower = a.lbound(), upper = a.ubound();
    // Bounds are stored in 16 bits: refuse what would not read back.
    if (lower < INT16_MIN || lower > INT16_MAX || upper < INT16_MIN || upper > INT16_MAX)
        raiseError(
            vbErr::Overflow,
            QStringLiteral("The array's bounds (%1 To %2) do not fit the saved form").arg(lower).arg(upper),
            source);
    put16(b, lower != 0 ? headerWithLower : headerZeroBased);
    if (lower != 0)
        put16(b, uint16_t(int16_t(lower)));
    put16(b, uint16_t(int16_t(upper)));
    w.raw(b);
    for (int64_t i = 0; i < a.count(); ++i)
        writeElement(w, a.atFlat(i), depth);
}

// ---- reading: one reader over units, each unit a byte (byte form) or a character (text form) ----

struct Reader
{
    // Exactly one of these is set.
    const QByteArray *bytes = nullptr;
    const QString *text = nullptr;
    int64_t pos = 0; // 0-based unit position

    int64_t size() const { return bytes ? bytes->size() : text->size(); }

    void need(int64_t n) const
    {
        if (n < 0 || pos + n > size())
            raiseError(vbErr::SubscriptOutOfRange, {}, source);
    }
    uint8_t unit(int64_t at) const
    {
        if (bytes)
            return uint8_t((*bytes)[qsizetype(at)]);
        const int code = ansiCode((*text)[qsizetype(at)]);
        if (code < 0)
            raiseError(vbErr::Overflow, {}, source);
        return uint8_t(code);
    }
    template<typename T> T take()
    {
        need(sizeof(T));
        unsigned char buf[sizeof(T)];
        for (size_t i = 0; i < sizeof(T); ++i)
            buf[i] = unit(pos + int64_t(i));
        pos += int64_t(sizeof(T));
        T v;
        std::memcpy(&v, buf, sizeof(T));
        return v;
    }
    QString takeString(int64_t n)
    {
        need(n);
        QString s = bytes ? fromAnsi(bytes->mid(qsizetype(pos), qsizetype(n)))
                          : text->mid(qsizetype(pos), qsizetype(n));
        pos += n;
        return s;
    }
};

Variant readArray(Reader &r, int depth)
{
    if (depth > maxDepth)
        raiseError(28, QStringLiteral("Out of stack space"), source);
    const uint16_t header = r.take<uint16_t>();
    if (!(header & 0x2000))
        return Variant(SafeArray());
    const int32_t lower = (header & 0x4000) ? r.take<int16_t>() : 0;
    const int32_t upper = r.take<int16_t>();
    if (upper < lower)
        raiseError(vbErr::SubscriptOutOfRange, {}, source);
    // Every element takes at least its type word: a form too short for that fails before it allocates.
    r.need(2 * (int64_t(upper) - lower + 1));
    SafeArray a(vbVariant, lower, upper);
    for (int32_t index = lower; index <= upper; ++index) {
        const uint16_t type = r.take<uint16_t>();
        Variant v;
        switch (type) {
        case vbEmpty:
            break;
        case vbNull:
            v = Variant::null();
            break;
        case vbInteger:
            v = Variant(r.take<int16_t>());
            break;
        case vbBoolean:
            v = Variant(r.take<int16_t>() != 0);
            break;
        case vbLong:
            v = Variant(r.take<int32_t>());
            break;
        case vbSingle:
            v = Variant(r.take<float>());
            break;
        case vbDouble:
            v = Variant(r.take<double>());
            break;
        case vbCurrency:
            v = Variant(Currency{r.take<int64_t>()});
            break;
        case vbDate:
            v = Variant::date(r.take<double>());
            break;
        case vbString: {
            const int32_t n = r.take<int32_t>();
            if (n < 0)
                raiseError(vbErr::InvalidProcedureCall, {}, source);
            v = Variant(r.takeString(n));
            break;
        }
        case vbByte:
            v = Variant(r.take<uint8_t>());
            break;
        case headerZeroBased:
        case headerWithLower:
            r.pos -= 2;
            v = readArray(r, depth + 1);
            break;
        default:
            break; // unknown type words carry no data
        }
        a.set(index, v);
    }
    return Variant(a);
}
} // namespace

QString Convert::strSavCvar(const Variant &v)
{
    if (!v.isArray())
        return {};
    Writer w{QString(), false, {}};
    writeArray(w, v.arrayValue(), 0);
    return w.text;
}

Variant Convert::varAbytSavCvar(const Variant &v)
{
    if (!v.isArray())
        raiseError(vbErr::SubscriptOutOfRange, {}, source);
    Writer w{QString(), true, {}};
    writeArray(w, v.arrayValue(), 0);
    return Variant::byteArray(w.bytes, 1);
}

Variant Convert::varCstrSav(const QString &strDmp)
{
    if (strDmp.isEmpty())
        return Variant(SafeArray());
    Reader r;
    r.text = &strDmp;
    return readArray(r, 0);
}

Variant Convert::varCabytSav(const Variant &abytSav)
{
    if (abytSav.isNull())
        return Variant(SafeArray(vbByte, std::vector<ArrayBound>{}));
    if (!abytSav.isByteArray())
        raiseError(vbErr::InvalidPropertyValue, {}, source);
    int32_t index = abytSav.arrayValue().isAllocated() ? abytSav.arrayValue().lbound() : 0;
    return varCabytSav2(abytSav, index);
}

Variant Convert::varCabytSav2(const Variant &abytSav, int32_t &lngIdx)
{
    if (!abytSav.isByteArray())
        raiseError(vbErr::TypeMismatch, {}, source);
    const SafeArray &a = abytSav.arrayValue();
    if (!a.isAllocated())
        raiseError(vbErr::SubscriptOutOfRange, {}, source);
    Reader r;
    r.bytes = &a.bytes();
    r.pos = int64_t(lngIdx) - a.lbound();
    if (r.pos < 0)
        raiseError(vbErr::SubscriptOutOfRange, {}, source);
    Variant result = readArray(r, 0);
    lngIdx = int32_t(r.pos + a.lbound());
    return result;
}
