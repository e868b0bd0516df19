/*
 * Implements a value that carries its own type: m_vt says which member holds the content, and code
 * must look at it before reading one. Numbers sit in the fields of m_n, while texts, decimals,
 * arrays and objects have members of their own. A date has two forms: with m_exact set, m_n.cy
 * holds microseconds since day zero, otherwise m_n.r8 holds the OLE date. Equality and the debug
 * text both branch on m_vt and go into arrays element by element.
 */
#include "Variant.h"

#include "Instant.h"

#include <ostream>

Variant::Variant(const SafeArray &v)
    : m_vt(vbArray)
    , m_arr(v)
{
}

// Shares ownership, so the object lives at least as long as this value. A null pointer still gives
// an Object value, one that reads as Nothing.
Variant Variant::fromObject(std::shared_ptr<QObject> object)
{
    Variant v;
    v.m_vt = vbObject;
    v.m_obj = std::move(object);
    return v;
}

Variant Variant::fromUnownedObject(QObject *object)
{
    Variant v;
    v.m_vt = vbObject;
    // m_obj stays empty, so this value does not keep the object alive and object() falls through
    // to m_weak.
    v.m_weak = object;
    return v;
}

Variant Variant::byteArray(const QByteArray &bytes, int32_t lower)
{
    return Variant(SafeArray::fromBytes(bytes, lower));
}

// Meant for dates with m_exact set only; in a Currency the same field counts ten-thousandths.
double Variant::exactOleDate() const
{
    return oleDateOfMicros(m_n.cy);
}

std::optional<int64_t> Variant::dateMicros() const
{
    if (m_exact)
        return m_n.cy;
    // Gives nullopt for a Double that is not finite or lies beyond 1e8 days. An OLE date of 1.25
    // becomes 86,400,000,000 + 21,600,000,000 = 108,000,000,000 microseconds.
    return microsOfOleDate(m_n.r8);
}

VarType Variant::vt() const
{
    // m_vt holds the bare vbArray and the element type is merged in only here. Code inside the
    // class therefore compares m_vt with vbArray, while callers of vt() must test the vbArray bit.
    if (m_vt == vbArray)
        return VarType(vbArray | m_arr.elementType());
    return VarType(m_vt);
}

bool Variant::isByteArray() const
{
    return m_vt == vbArray && m_arr.elementType() == vbByte;
}

bool Variant::isNumericType() const
{
    // Goes by type, not content: Boolean, Date and a text full of digits do not count as numeric.
    switch (m_vt) {
    case vbInteger:
    case vbLong:
    case vbSingle:
    case vbDouble:
    case vbCurrency:
    case vbDecimal:
    case vbByte:
        return true;
    default:
        return false;
    }
}

const SafeArray &Variant::arrayValue() const
{
    return m_arr;
}

// The type is not checked or changed: filling the array of a value that is not an array does not
// make it one.
SafeArray &Variant::arrayRef()
{
    return m_arr;
}

QObject *Variant::object() const
{
    if (m_obj)
        return m_obj.get();
    return m_weak.data();
}

bool operator==(const Variant &a, const Variant &b)
{
    // No conversion takes place, so Integer 1 and Long 1 differ. Two Nulls are equal here, as this
    // compares stored values.
    if (a.m_vt != b.m_vt)
        return false;
    switch (a.m_vt) {
    case vbEmpty:
    case vbNull:
        return true;
    case vbInteger:
        return a.m_n.i2 == b.m_n.i2;
    case vbLong:
    case vbError:
        return a.m_n.i4 == b.m_n.i4;
    case vbSingle:
        return a.m_n.r4 == b.m_n.r4;
    case vbDouble:
        return a.m_n.r8 == b.m_n.r8;
    case vbDate:
        // Two instants read to the microsecond are compared as such; any other pair as OLE dates.
        if (a.m_exact && b.m_exact)
            return a.m_n.cy == b.m_n.cy;
        return a.dateValue() == b.dateValue();
    case vbCurrency:
        return a.m_n.cy == b.m_n.cy;
    case vbBoolean:
        return a.m_n.b == b.m_n.b;
    case vbByte:
        return a.m_n.ui1 == b.m_n.ui1;
    case vbDecimal:
        return a.m_dec == b.m_dec;
    case vbString:
        return a.m_str == b.m_str;
    case vbArray:
        return a.m_arr == b.m_arr;
    case vbObject:
    case vbDataObject:
        // Compares identity, so an owning and a non-owning reference to one object are equal, and
        // so are two Nothings.
        return a.object() == b.object();
    default:
        return false;
    }
}

const char *varTypeName(VarType vt)
{
    // Must come before the switch, whose cases do not match a type with the array bit merged in.
    if (vt & vbArray)
        return "Array";
    switch (vt) {
    case vbEmpty:
        return "Empty";
    case vbNull:
        return "Null";
    case vbInteger:
        return "Integer";
    case vbLong:
        return "Long";
    case vbSingle:
        return "Single";
    case vbDouble:
        return "Double";
    case vbCurrency:
        return "Currency";
    case vbDate:
        return "Date";
    case vbString:
        return "String";
    case vbObject:
        return "Object";
    case vbError:
        return "Error";
    case vbBoolean:
        return "Boolean";
    case vbVariant:
        return "Variant";
    case vbDataObject:
        return "Unknown";
    case vbDecimal:
        return "Decimal";
    case vbByte:
        return "Byte";
    default:
        return "?";
    }
}

QString Variant::debugText() const
{
    const QString name = QString::fromLatin1(varTypeName(vt()));
    switch (m_vt) {
    case vbEmpty:
    case vbNull:
        return name;
    case vbInteger:
        return name + QLatin1Char(' ') + QString::number(m_n.i2);
    case vbLong:
    case vbError:
        return name + QLatin1Char(' ') + QString::number(m_n.i4);
    case vbSingle:
        // 9 significant digits for a Single and 17 for a Double are enough to tell any two
        // different values apart.
        return name + QLatin1Char(' ') + QString::number(m_n.r4, 'g', 9);
    case vbDouble:
        return name + QLatin1Char(' ') + QString::number(m_n.r8, 'g', 17);
    case vbDate: {
        QString out = name + QLatin1Char(' ') + QString::number(dateValue(), 'g', 17);
        if (m_exact) {
            const CivilInstant c = civilOfMicros(m_n.cy);
            // Splits the time of day: 3,661,000,005 microseconds give s = 3661, shown as
            // 01:01:01.000005.
            const int64_t s = c.micros / 1000000;
            out += QStringLiteral(" (%1-%2-%3 %4:%5:%6.%7)")
                       .arg(c.year)
                       .arg(c.month, 2, 10, QLatin1Char('0'))
                       .arg(c.day, 2, 10, QLatin1Char('0'))
                       .arg(s / 3600, 2, 10, QLatin1Char('0'))
                       .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                       .arg(s % 60, 2, 10, QLatin1Char('0'))
                       .arg(c.micros % 1000000, 6, 10, QLatin1Char('0'));
        }
        return out;
    }
    case vbCurrency:
        // Currency is stored as a count of ten-thousandths: 12345 shows as 1.2345.
        return name + QLatin1Char(' ') + QString::number(double(m_n.cy) / 10000.0, 'f', 4);
    case vbBoolean:
        return name + QLatin1Char(' ') + (m_n.b ? QLatin1String("True") : QLatin1String("False"));
    case vbByte:
        return name + QLatin1Char(' ') + QString::number(m_n.ui1);
    case vbDecimal:
        return name + QLatin1Char(' ') + m_dec.toInvariantString();
    case vbString:
        return name + QLatin1String(" \"") + m_str + QLatin1Char('"');
    case vbArray: {
        QString out =
            QStringLiteral("Array of %1").arg(QString::fromLatin1(varTypeName(m_arr.elementType())));
        // Has to come first, because lbound() and ubound() raise an error on an array without
        // dimensions.
        if (!m_arr.isAllocated())
            return out + QLatin1String(" (no bounds)");
        out += QStringLiteral(" (%1 To %2) {").arg(m_arr.lbound()).arg(m_arr.ubound());
        // Stops after 64 elements to keep the text short, with no mark for the rest. Elements
        // appear in storage order, and nested arrays print themselves the same way.
        for (int64_t i = 0; i < m_arr.count() && i < 64; ++i)
            out += (i ? QLatin1String(", ") : QLatin1String("")) + m_arr.atFlat(i).debugText();
        return out + QLatin1Char('}');
    }
    case vbObject:
    case vbDataObject:
        return object() ? name : QStringLiteral("Nothing");
    default:
        return name;
    }
}

// The signature GoogleTest looks for when it prints a value, so a failed comparison shows the type
// along with the content.
void PrintTo(const Variant &v, std::ostream *os)
{
    *os << v.debugText().toStdString();
}
