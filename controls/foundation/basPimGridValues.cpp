/*
 * Compares values of mixed types and does small work on arrays. ordinaryEquals is the strict
 * comparison, which raises an error for types it cannot compare; VariantEquals picks a rule by the
 * type of its first value, falls back on ordinaryEquals and turns an error into False. SameValue
 * adds a finer test for dates. The order of the two values matters in VariantEquals, since the
 * second is converted to suit a date in the first.
 */
#include "basPimGridValues.h"

#include "ComError.h"
#include "Conversions.h"

#include <cmath>

namespace basPimGrid {

namespace {

// Empty belongs here because it reads as 0. Text does not, even if it holds digits.
bool isNumberLike(const Variant &v)
{
    return v.isEmpty() || v.isNumericType() || v.vt() == vbBoolean || v.vt() == vbDate;
}

// A Decimal holds numbers past a Double's 15 digits (a 64-bit integer among them): beside another exact
// number it is compared exactly, where a Double would take 2^63 - 1 and 2^63 - 2 for one.
bool isExactNumber(const Variant &v)
{
    switch (v.vt()) {
    case vbByte:
    case vbInteger:
    case vbLong:
    case vbCurrency:
    case vbDecimal:
        return true;
    default:
        return false;
    }
}

} // namespace

bool ordinaryEquals(const Variant &a, const Variant &b)
{
    // Stands before the Null test, so Null beside an array raises an error instead of giving
    // False.
    if (a.isArray() || b.isArray() || a.isObject() || b.isObject() || a.vt() == vbError || b.vt() == vbError)
        raiseError(vbErr::TypeMismatch);
    if (a.isNull() || b.isNull())
        return false;
    const bool aText = a.vt() == vbString;
    const bool bText = b.vt() == vbString;
    if (aText && bText)
        return a.stringValue() == b.stringValue();
    if (aText)
        return b.isEmpty() && a.stringValue().isEmpty();
    if (bText)
        return a.isEmpty() && b.stringValue().isEmpty();
    if (isNumberLike(a) && isNumberLike(b)) {
        // Two Currency values are compared without the detour through a Double, which could round
        // large amounts.
        if (a.vt() == vbCurrency && b.vt() == vbCurrency)
            return a.currencyValue() == b.currencyValue();
        if ((a.vt() == vbDecimal || b.vt() == vbDecimal) && isExactNumber(a) && isExactNumber(b))
            return CDec(a) == CDec(b);
        return CDbl(a.isEmpty() ? Variant(int16_t(0)) : a) == CDbl(b.isEmpty() ? Variant(int16_t(0)) : b);
    }
    raiseError(vbErr::TypeMismatch);
}

bool VariantEquals(const Variant &a, const Variant &b)
{
    try {
        if (a.isEmpty())
            return b.isEmpty();
        if (a.isNull())
            return b.isNull();
        if (a.vt() == vbDate) {
            if (b.isNull() || b.isEmpty() || b.isArray() || b.isObject())
                return false;
            // A number or a date text can equal a date here, and a text that is no date raises an
            // error that ends as False. The tolerance is about 0.09 seconds.
            return std::fabs(CDate(b).dateValue() - a.dateValue()) < 1e-6;
        }
        if (a.isObject())
            return b.isObject() && a.object() == b.object();
        if (a.isArray()) {
            if (!b.isArray())
                return false;
            const SafeArray &x = a.arrayValue();
            const SafeArray &y = b.arrayValue();
            if (x.dims() != y.dims())
                return false;
            if (x.dims() == 0)
                return true;
            if (x.lbound() != y.lbound() || x.ubound() != y.ubound())
                return false;
            for (int32_t i = x.lbound(); i <= x.ubound(); ++i)
                if (!ordinaryEquals(x.at(i), y.at(i)))
                    return false;
            return true;
        }
        if (b.isEmpty())
            return false;
        return ordinaryEquals(a, b);
    } catch (const ComError &) {
        Err().Clear();
        return false;
    }
}

bool SameValue(const Variant &a, const Variant &b)
{
    if (!VariantEquals(a, b))
        return false;
    if (a.vt() != vbDate)
        return true;
    // A number that equals the date is not the same value; both have to be dates.
    return b.vt() == vbDate && a.dateMicros() == b.dateMicros();
}

bool IsEmptyOrNull(const Variant &v)
{
    return v.isEmpty() || v.isNull();
}

int32_t MakeLong(int16_t low, int16_t high)
{
    // A negative low part takes from the high one: -1 and 1 give 65535.
    return int32_t(high) * 65536 + int32_t(low);
}

int32_t ArrayCount(const Variant &v)
{
    if (!v.isArray() || !v.arrayValue().isAllocated())
        return 0;
    // Subtracts in 64 bits, as bounds far apart could overflow 32.
    return int32_t(int64_t(v.arrayValue().ubound()) - v.arrayValue().lbound() + 1);
}

bool IsBooleanLike(const Variant &v)
{
    if (v.vt() == vbBoolean)
        return true;
    // Numbers leave first, because CBool would accept them too.
    if (v.isNull() || v.isArray() || v.isObject() || IsNumeric(v))
        return false;
    try {
        CBool(v);
        return true;
    } catch (const ComError &) {
        Err().Clear();
        return false;
    }
}

Variant CopyByteArray(const Variant &source, int32_t start, int32_t count)
{
    if (!source.isByteArray())
        return Variant();
    const SafeArray &array = source.arrayValue();
    // An array without elements gets the bounds 0 and -1, so nothing is available from it.
    const int32_t lower = array.isAllocated() ? array.lbound() : 0;
    const int32_t upper = array.isAllocated() ? array.ubound() : -1;
    if (start < lower)
        raiseError(vbErr::SubscriptOutOfRange);
    const int64_t available = int64_t(upper) - start + 1;
    // With bounds 1 to 10, start 8 and count 5, 3 bytes are available and 3 are taken, from offset
    // 7. A start past the end or a count of 0 gives an empty byte array.
    const int64_t take = std::min<int64_t>(count, available);
    if (take <= 0)
        return Variant::byteArray(QByteArray(), lower);
    return Variant::byteArray(array.bytes().mid(start - lower, take), lower);
}

void TraceMessage(const QString &) {}

void ArrayAppend(Variant &array, const Variant &value)
{
    if (array.isArray() && array.arrayValue().isAllocated()) {
        SafeArray &a = array.arrayRef();
        a.redimPreserve(a.ubound() + 1);
        a.set(a.ubound(), value);
        return;
    }
    // A value that was no array is replaced, not kept as the first element.
    SafeArray a(vbVariant, 1, 1);
    a.set(1, value);
    array = Variant(a);
}

} // namespace basPimGrid
