/*
 * Converts single values between variant types, dates, NUL-terminated buffers and hex text. The
 * variant conversions fail softly: a value that cannot be converted comes back as Null instead of
 * an error, while strHexStr raises Overflow for a text that is too long. varTNCvar is varTCvar
 * with both options off, and strCsz cuts where lngStrlen finds the end. None of these conversions
 * uses the object's own field, so they may be called in any order.
 */
#include "Convert.h"

#include "Ansi.h"
#include "ComError.h"
#include "ComServer.h"
#include "Conversions.h"
#include "Locale.h"

#include <cmath>

Convert::Convert(QObject *parent)
    : QObject(parent)
{
}

Convert &Convert::instance()
{
    return globalObject<Convert>();
}

Variant Convert::varTCvar(int VbVarType, const Variant &var1, bool EmptyPreserve, bool NumericTranslation)
{
    // Empty is settled before the target type is looked at, so even vbString gives Null or Empty
    // here, not an empty text.
    if (var1.isEmpty())
        return EmptyPreserve ? Variant() : Variant::null();
    if (var1.isNull())
        return Variant::null();
    try {
        switch (VbVarType) {
        case vbInteger:
        case vbLong:
        case vbSingle:
        case vbDouble:
        case vbCurrency:
        case vbDate:
        case vbString:
        case vbBoolean:
        case vbDecimal:
        case vbByte:
            return changeType(var1, VarType(VbVarType));
        case vbVariant:
            // Only a vbVariant target heeds NumericTranslation; a text that is no number in the
            // user's locale is returned unchanged.
            if (NumericTranslation) {
                if (var1.isNumericType())
                    return changeType(var1, vbDouble);
                if (var1.vt() == vbString) {
                    if (const auto n = parseLocaleNumber(var1.stringValue(), userLocale()))
                        return Variant(*n);
                }
            }
            return var1;
        default:
            return Variant::null();
        }
    } catch (const ComError &) {
        return Variant::null();
    }
}

Variant Convert::varTNCvar(const int &VbVarType, const Variant &var1)
{
    return varTCvar(VbVarType, var1, false, false);
}

int32_t Convert::lngStrlen(const QString &sz)
{
    const qsizetype at = sz.indexOf(QChar(0));
    // Without a NUL the length is 0, so strCsz then returns an empty text.
    return at < 0 ? 0 : int32_t(at);
}

QString Convert::strCsz(const QString &sz)
{
    return sz.left(lngStrlen(sz));
}

Variant Convert::varDatCstr(const QString &strG)
{
    const auto parts = parseLocaleDate(strG, userLocale());
    if (!parts) {
        Err().Clear();
        return Variant::null();
    }
    return parts->date();
}

Variant Convert::varDatCvar(const Variant &var)
{
    return var.vt() == vbDate ? var : Variant::null();
}

Variant Convert::varlngCvar(const Variant &var)
{
    // Empty counts as 0 here, whereas varTCvar never turns it into a number.
    if (var.isEmpty())
        return Variant(int32_t(0));
    try {
        return changeType(var, vbLong);
    } catch (const ComError &) {
        return Variant::null();
    }
}

QString Convert::strHexStr(const QString &str1)
{
    // The run time counted characters in 16 bits.
    if (str1.size() > 32767)
        raiseError(vbErr::Overflow, {}, QStringLiteral("fernquillLib.Convert"));
    QString out;
    out.reserve(str1.size() * 3);
    for (QChar ch : str1) {
        int code = ansiCode(ch);
        if (code < 0)
            code = '?';
        // Each code is padded to two places with a blank, not a zero, and followed by a space:
        // "AB" gives "41 42 ", a line feed " A ".
        out += QStringLiteral("%1 ").arg(QString::number(code, 16).toUpper(), 2);
    }
    return out;
}
