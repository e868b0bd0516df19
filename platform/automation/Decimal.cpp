/*
 * Builds, prints and compares decimals held as a 96-bit mantissa, a power-of-ten scale and a sign,
 * with fromParts rejecting parts out of range before the other operations rely on them.
 */
#include "Variant.h"

#include <cmath>

namespace {
constexpr unsigned __int128 maxMantissa = (static_cast<unsigned __int128>(1) << 96) - 1;

QString mantissaDigits(unsigned __int128 m)
{
    if (m == 0)
        return QStringLiteral("0");
    char buf[40];
    int n = 0;
    while (m > 0) {
        buf[n++] = char('0' + int(m % 10));
        m /= 10;
    }
    QString out;
    out.reserve(n);
    while (n > 0)
        out.append(QLatin1Char(buf[--n]));
    return out;
}
} // namespace

bool Decimal::fromParts(unsigned __int128 mantissa, int scale, bool negative, Decimal &out)
{
    // On failure out keeps its old contents.
    if (mantissa > maxMantissa || scale < 0 || scale > maxScale)
        return false;
    out.hi = uint32_t(mantissa >> 64);
    out.lo = uint64_t(mantissa);
    out.scale = uint8_t(scale);
    // Zero drops its sign, so no negative zero is built here.
    out.negative = negative && mantissa != 0;
    return true;
}

double Decimal::toDouble() const
{
    long double v = static_cast<long double>(mantissa());
    v /= std::pow(10.0L, scale);
    return double(negative ? -v : v);
}

QString Decimal::toInvariantString() const
{
    QString digits = mantissaDigits(mantissa());
    if (scale > 0) {
        // Zeros go in front until one digit stands before the point: mantissa 5 at scale 3 becomes
        // "0005", then "0.005".
        if (digits.size() <= scale)
            digits.prepend(QString(scale - digits.size() + 1, QLatin1Char('0')));
        digits.insert(digits.size() - scale, QLatin1Char('.'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        if (digits.endsWith(QLatin1Char('.')))
            digits.chop(1);
    }
    if (negative && digits != QLatin1String("0"))
        digits.prepend(QLatin1Char('-'));
    return digits;
}

bool operator==(const Decimal &a, const Decimal &b)
{
    // Equal values may carry different scales (1.0 and 1.00): compare at the larger scale.
    if (a.isZero() && b.isZero())
        return true;
    if (a.negative != b.negative)
        return false;
    unsigned __int128 ma = a.mantissa(), mb = b.mantissa();
    int sa = a.scale, sb = b.scale;
    while (sa < sb) {
        // Tested before multiplying, so ten times a 96-bit value still fits in 128 bits. A side
        // grown past 96 bits can't equal the other, which is unscaled.
        if (ma > maxMantissa)
            return false;
        ma *= 10;
        ++sa;
    }
    while (sb < sa) {
        if (mb > maxMantissa)
            return false;
        mb *= 10;
        ++sb;
    }
    return ma == mb;
}
