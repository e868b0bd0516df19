#include "FieldValue.h"

#include "ComError.h"
#include "Conversions.h"
#include "Convert.h"
#include "Format.h"
#include "Locale.h"
#include "StdDataFormat.h"
#include "basLocale.h"
#include "basPimGridDataFormat.h"
#include "basPimGridTypedInput.h"
#include "basPimGridValues.h"

namespace {

// A number past the value type's range is kept as it was: the column it goes to refuses it with its own
// message, where a Null would lose it without a word. What is no value of the type at all is Null.
Variant typedValue(int32_t varType, const Variant &v)
{
    const Variant converted = Convert::instance().varTCvar(varType, v, true, true);
    if (!converted.isNull() || v.isNull() || v.isEmpty() || varType == vbVariant)
        return converted;
    try {
        changeType(v, VarType(varType));
    } catch (const ComError &error) {
        if (error.number() == vbErr::Overflow)
            return v;
    }
    // The plain text of a number no Decimal holds, as ParseText gives it, is such a number too.
    if (varType == vbDecimal && v.vt() == vbString && plainNumberOfText(v.stringValue(), QLocale::c()))
        return v;
    return converted;
}

} // namespace

Variant GivenValue(const Variant &v, int32_t varType, bool nullAllowed, const Variant &original)
{
    const Variant value = typedValue(varType, v);
    if (value.isNull() && !nullAllowed && !basPimGrid::VariantEquals(value, original))
        raiseError(vbErr::TypeMismatch);
    return value;
}

void FieldValue::SetValue(const Variant &v, bool hasFocus)
{
    Variant value = v;
    if (!basPimGrid::VariantEquals(v, varValue)) {
        lngValueKind = v.isEmpty() ? KindEmpty : v.isNull() ? KindNull : KindValue;
        value = typedValue(lngVarType, v);
        if (hasFocus)
            fValueChanged = true;
    }
    if (value.isNull() && !fNullAllowed && !basPimGrid::VariantEquals(value, varOriginal))
        raiseError(vbErr::TypeMismatch);
    varValue = value;
}

Variant FieldValue::ParseText(const QString &text, const StdDataFormat *format) const
{
    Convert &convert = Convert::instance();
    if (text.isEmpty()) {
        switch (lngValueKind) {
        case KindEmpty:
            return Variant();
        case KindNull:
            return Variant::null();
        default:
            return fNullAllowed ? Variant::null()
                                : convert.varTCvar(lngVarType, Variant(QString()), true, true);
        }
    }
    // A number typed into an exact number reaches it with every digit, as the engine reads the text:
    // through a Double it would keep fifteen. One no Decimal holds (more digits, an exponent past them)
    // stays the number's plain text, for the column's engine to read or refuse.
    const bool optionList = format && format->Type() == StdDataFormat::fmtCustom &&
                            format->Format().startsWith(QLatin1String("Options"));
    // A text whose group marks are out of place goes the parser's way, which refuses it where it is wrong.
    if (lngVarType == vbDecimal && !optionList && basPimGrid::MisplacedGroupMark(text) < 0) {
        if (auto exact = parseLocaleDecimal(text, userLocale()))
            return Variant(*exact);
        if (auto plain = plainNumberOfText(text, userLocale()))
            return Variant(*plain);
    }
    const Variant read = basPimGrid::ConvertByDataFormat(Variant(text), format, 0, false, lngVarType);
    return typedValue(lngVarType, read);
}

QString DisplayText(const Variant &v, int32_t varType, const StdDataFormat *format,
                    const QString &currentText, const std::function<bool()> &currentTextReadsNull)
{
    try {
        QString pattern;
        const int32_t type = format ? format->Type() : StdDataFormat::fmtGeneral;
        if (type == StdDataFormat::fmtGeneral) {
            if (varType == varTypeCurrency)
                pattern = QStringLiteral("Currency");
            else if (varType == varTypeDate)
                pattern = QStringLiteral("General Date");
        } else if (type == StdDataFormat::fmtCustom) {
            pattern = format->Format();
        }
        if (pattern == QLatin1String("Currency"))
            return FormatCurrency(v);
        if (!pattern.isEmpty())
            return Format(v, pattern, vbSunday, vbFirstJan1);
        if (v.isNull() && currentTextReadsNull && currentTextReadsNull())
            return currentText;
        return v.isNull() || v.isEmpty() ? QString() : CStr(v);
    } catch (const ComError &) {
        // A value the format cannot show leaves the field empty.
        Err().Clear();
        return QString();
    }
}

int32_t FaultPosition(const QString &description)
{
    // Positions as the run time's InStr gives them: from 1, 0 when not found.
    const qsizetype marker = description.indexOf(u'»') + 1;
    const qsizetype input = description.indexOf(QLatin1String("Input: ")) + 1;
    return int32_t(marker - input - 7);
}

QString RevertPrompt(const QString &description, const QString &previousText)
{
    QString question = basLocale::LoadLocaleString(2708);
    question.replace(QLatin1String("[Val]"), previousText);
    return description + QStringLiteral("\n\n") + question;
}
