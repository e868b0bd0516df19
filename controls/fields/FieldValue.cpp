#include "FieldValue.h"

#include "ComError.h"
#include "Conversions.h"
#include "Convert.h"
#include "Format.h"
#include "Instant.h"
#include "Locale.h"
#include "StdDataFormat.h"
#include "basLocale.h"
#include "basPimGridDataFormat.h"
#include "basPimGridTypedInput.h"
#include "basPimGridValues.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// The exact text of a number with more digits than a Decimal holds, as an engine's numeric column gives
// it ("12345678901234567890.1234567891"): a Decimal made of it would round its last digits away.
bool fieldValueBeyondDecimal(const Variant &v)
{
    if (v.vt() != vbString)
        return false;
    const QString text = v.stringValue().trimmed();
    const std::optional<QString> plain = plainNumberOfText(text, QLocale::c());
    if (!plain)
        return false;
    const std::optional<Decimal> exact = parseLocaleDecimal(text, QLocale::c());
    if (!exact)
        return true;
    // The significant digits, wherever the point and the exponent put them.
    const auto digits = [](QString t) {
        if (const qsizetype e = t.indexOf(u'e', 0, Qt::CaseInsensitive); e >= 0)
            t.truncate(e);
        t.remove(u'-');
        t.remove(u'+');
        t.remove(u'.');
        while (t.startsWith(u'0'))
            t.remove(0, 1);
        while (t.endsWith(u'0'))
            t.chop(1);
        return t;
    };
    return digits(*plain) != digits(exact->toInvariantString());
}

// A number past the value type's range is kept as it was: the column it goes to refuses it with its own
// message, where a Null would lose it without a word. What is no value of the type at all is Null.
Variant typedValue(int32_t varType, const Variant &v)
{
    if (varType == vbDecimal && fieldValueBeyondDecimal(v))
        return v;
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

// A Double or a Single as few digits as read back to the same number: the run time's text keeps
// fifteen (seven), so a value edited from it would lose its last digits without the user touching them.
QString fieldValueRoundTripNumber(const Variant &v, const QLocale &locale)
{
    const bool single = v.vt() == vbSingle;
    const double value = single ? double(v.singleValue()) : v.doubleValue();
    if (!std::isfinite(value))
        return CStr(v);
    for (int digits = single ? 7 : 15; digits <= (single ? 9 : 17); ++digits) {
        const QString text = localeNumberText(value, locale, digits);
        bool ok = false;
        const double back =
            QLocale::c().toDouble(QString(text).replace(locale.decimalPoint(), QStringLiteral(".")), &ok);
        if (ok && (single ? float(back) == v.singleValue() : back == value))
            return text;
    }
    return localeNumberText(value, locale, single ? 9 : 17);
}

// The seconds of a time, and the fraction an editor may show after them ("13:45:30.123456").
const QRegularExpression &fieldValueSecondsFraction()
{
    static const QRegularExpression re(QStringLiteral("(\\d:\\d{2}:\\d{2})[.,](\\d{1,6})(?!\\d)"));
    return re;
}

// The general date of a date with fractions of a second: the run time's text stops at the second, so a
// value edited from it would lose them; they follow the seconds. Empty for a date of whole seconds.
QString fieldValueDateWithFraction(const Variant &v, const QLocale &locale)
{
    const std::optional<int64_t> micros = v.dateMicros();
    if (!micros)
        return QString();
    int64_t fraction = *micros % 1000000;
    if (fraction < 0)
        fraction += 1000000;
    if (fraction == 0)
        return QString();
    QString text = localeDateText(oleDateOfMicros(*micros - fraction), locale);
    static const QRegularExpression lastSeconds(QStringLiteral("\\d:\\d{2}:\\d{2}(?!.*\\d:\\d)"));
    const QRegularExpressionMatch seconds = lastSeconds.match(text);
    if (!seconds.hasMatch())
        return QString();
    QString digits = QStringLiteral("%1").arg(fraction, 6, 10, QLatin1Char('0'));
    while (digits.endsWith(u'0'))
        digits.chop(1);
    text.insert(seconds.capturedEnd(), locale.decimalPoint() + digits);
    return text;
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
        // The record's own value that is no value of the field's type (a text that a SQLite number or
        // date column holds) stays as it is: the field shows it, and it changes only when typed over.
        if (value.isNull() && !v.isNull() && !v.isEmpty() && basPimGrid::VariantEquals(v, varOriginal))
            value = v;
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
    // The text as the value shows is that value: an entry left as it was shown changes nothing, even
    // where the text holds fewer digits than the value (a format's decimals).
    if (text == DisplayText(varValue, lngVarType, format, text, {}))
        return varValue;
    // A number typed into an exact number reaches it with every digit, as the engine reads the text:
    // through a Double it would keep fifteen. One no Decimal holds (more digits, an exponent past them)
    // stays the number's plain text, for the column's engine to read or refuse.
    const bool optionList = format && format->Type() == StdDataFormat::fmtCustom &&
                            format->Format().startsWith(QLatin1String("Options"));
    // A text whose group marks are out of place goes the parser's way, which refuses it where it is wrong.
    if (lngVarType == vbDecimal && !optionList && basPimGrid::MisplacedGroupMark(text) < 0) {
        const std::optional<QString> plain = plainNumberOfText(text, userLocale());
        // A Decimal would round what it cannot hold: such a number stays its text.
        if (plain && fieldValueBeyondDecimal(Variant(*plain)))
            return Variant(*plain);
        if (auto exact = parseLocaleDecimal(text, userLocale()))
            return Variant(*exact);
        if (plain)
            return Variant(*plain);
    }
    // Fractions of a second, which the date patterns do not read, are added to the time read without them.
    if (lngVarType == vbDate && !optionList) {
        const QRegularExpressionMatch fraction = fieldValueSecondsFraction().match(text);
        if (fraction.hasMatch()) {
            const QString whole = QString(text).remove(fraction.capturedEnd(1),
                                                       fraction.capturedEnd(2) - fraction.capturedEnd(1));
            const Variant read = typedValue(
                lngVarType, basPimGrid::ConvertByDataFormat(Variant(whole), format, 0, false, lngVarType));
            const std::optional<int64_t> micros = read.vt() == vbDate ? read.dateMicros() : std::nullopt;
            if (!micros)
                return read;
            const int64_t part = fraction.captured(2).leftJustified(6, u'0').toLongLong();
            return Variant::exactDate(*micros + part);
        }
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
        // Such a number shows every digit it has; a pattern would read it as a Double first.
        if (varType == vbDecimal && fieldValueBeyondDecimal(v))
            return v.stringValue().trimmed().replace(u'.', userLocale().decimalPoint());
        if (pattern == QLatin1String("Currency"))
            return FormatCurrency(v);
        if (pattern == QLatin1String("General Date") && v.vt() == vbDate)
            if (const QString exact = fieldValueDateWithFraction(v, userLocale()); !exact.isEmpty())
                return exact;
        if (!pattern.isEmpty())
            return Format(v, pattern, vbSunday, vbFirstJan1);
        if (v.isNull() && currentTextReadsNull && currentTextReadsNull())
            return currentText;
        if (v.vt() == vbDouble || v.vt() == vbSingle)
            return fieldValueRoundTripNumber(v, userLocale());
        return v.isNull() || v.isEmpty() ? QString() : CStr(v);
    } catch (const ComError &) {
        // A value the format cannot show leaves the field empty; a text (what a SQLite column may hold
        // whatever its type) shows as it is.
        Err().Clear();
        return v.vt() == vbString ? v.stringValue() : QString();
    }
}

QString ExactText(const Variant &v)
{
    if (v.isNull() || v.isEmpty())
        return QString();
    // The form PostgreSQL reads as bytes and writes them in.
    if (v.isByteArray())
        return QStringLiteral("\\x") + QString::fromLatin1(v.arrayValue().bytes().toHex());
    if (v.vt() == vbDouble || v.vt() == vbSingle)
        return fieldValueRoundTripNumber(v, userLocale());
    if (v.vt() == vbDate)
        if (const QString exact = fieldValueDateWithFraction(v, userLocale()); !exact.isEmpty())
            return exact;
    return CStr(v);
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

namespace {

// The refusals' texts in the library's string tables.
enum fieldValueText : int32_t {
    textNeedsValue = 2736,
    textNotAChoice = 2737,
    textWholeOutOfRange = 2738,
    textNumberOutOfRange = 2739,
    textNotWhole = 2740,
    textNotNumber = 2741,
    textNotDate = 2742,
    textNotDateInForm = 2743,
    textNotBoolean = 2744,
    textNotTaken = 2745,
    textEscRestores = 2746,
    textBeyondPrecision = 2751,
};

// The numbers a value type holds, as the refusal names them: written plain here, shown as the person's
// locale writes numbers.
struct fieldValueRange
{
    int32_t varType;
    bool whole;
    const char *from;
    const char *to;
};
constexpr fieldValueRange fieldValueRanges[] = {
    {vbByte, true, "0", "255"},
    {vbInteger, true, "-32768", "32767"},
    {vbLong, true, "-2147483648", "2147483647"},
    {20, true, "-9223372036854775808", "9223372036854775807"},
    {vbSingle, false, "-3.402823E+38", "3.402823E+38"},
    {vbDouble, false, "-1.79769313486232E+308", "1.79769313486232E+308"},
    {vbCurrency, false, "-922337203685477.5808", "922337203685477.5807"},
    {vbDecimal, false, "-79228162514264337593543950335", "79228162514264337593543950335"},
};

// A plain number ("-1234.5", "1.5E+38") with the locale's group separators and decimal point.
QString fieldValueLocaleNumber(const char *plain, const QLocale &locale)
{
    QString text = QString::fromLatin1(plain);
    const qsizetype sign = text.startsWith(u'-') ? 1 : 0;
    qsizetype end = sign;
    while (end < text.size() && text[end].isDigit())
        ++end;
    QString whole = text.mid(sign, end - sign);
    for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
        whole.insert(at, locale.groupSeparator());
    QString rest = text.mid(end);
    if (rest.startsWith(u'.'))
        rest.replace(0, 1, locale.decimalPoint());
    return text.left(sign) + whole + rest;
}

} // namespace

QString RefusalText(const QString &typed, const QString &why, int32_t varType,
                    const StdDataFormat &dataFormat, bool escRestores)
{
    const StdDataFormat *format = &dataFormat;
    const bool list =
        format->Type() == StdDataFormat::fmtCustom && format->Format().startsWith(QLatin1String("Options"));
    const fieldValueRange *number = nullptr;
    for (const fieldValueRange &r : fieldValueRanges)
        if (r.varType == varType)
            number = &r;
    QString said;
    if (typed.trimmed().isEmpty()) {
        said = basLocale::LoadLocaleString(textNeedsValue);
    } else if (list) {
        said = basLocale::LoadLocaleString(textNotAChoice, {typed});
    } else if (number) {
        // A number all the same, written as the person's locale writes numbers, but one the field cannot
        // hold.
        const QLocale locale = userLocale();
        const QString group = QRegularExpression::escape(locale.groupSeparator());
        const QString point = QRegularExpression::escape(locale.decimalPoint());
        const QRegularExpression numberShape(
            QStringLiteral("^\\s*[-+]?(\\d{1,3}(%1\\d{3})+|\\d+)(%2\\d+)?([eE][-+]?\\d+)?\\s*$")
                .arg(group, point));
        if (numberShape.match(typed).hasMatch())
            said = basLocale::LoadLocaleString(number->whole ? textWholeOutOfRange : textNumberOutOfRange,
                                               {typed, fieldValueLocaleNumber(number->from, locale),
                                                fieldValueLocaleNumber(number->to, locale)});
        else
            said = basLocale::LoadLocaleString(number->whole ? textNotWhole : textNotNumber, {typed});
    } else if (varType == vbDate) {
        if (format->Type() == StdDataFormat::fmtCustom && !format->Format().isEmpty())
            said = basLocale::LoadLocaleString(textNotDateInForm, {typed, format->Format()});
        else
            said = basLocale::LoadLocaleString(textNotDate, {typed});
    } else if (varType == vbBoolean) {
        said = basLocale::LoadLocaleString(textNotBoolean, {typed});
    } else {
        // What the reading or the owner said, without the parser's lines of format and input.
        said = basLocale::LoadLocaleString(textNotTaken, {typed, why.section(u'\n', 0, 0)});
    }
    return RefusalInOwnersWords(said, escRestores);
}

QString RefusalInOwnersWords(const QString &words, bool escRestores)
{
    return escRestores ? words + QStringLiteral("\n\n") + basLocale::LoadLocaleString(textEscRestores)
                       : words;
}

QString BeyondPrecisionText(const QString &typed, const Variant &v, int precision, int scale)
{
    QString plain;
    if (v.vt() == vbDecimal)
        plain = v.decimalValue().toInvariantString();
    else if (v.vt() == vbString)
        plain = v.stringValue().trimmed();
    else if (v.vt() == vbDouble)
        plain = QString::number(v.doubleValue(), 'g', QLocale::FloatingPointShortest);
    static const QRegularExpression number(QStringLiteral("^[-+]?(\\d*)(?:\\.(\\d*))?(?:[eE]([-+]?\\d+))?$"));
    const QRegularExpressionMatch m = number.match(plain);
    if (!m.hasMatch())
        return QString();
    // The digits without the point, and where the point stands among them.
    QString digits = m.captured(1) + m.captured(2);
    qint64 point = m.captured(1).size() + (m.capturedLength(3) ? m.captured(3).toLongLong() : 0);
    while (digits.startsWith(u'0')) {
        digits.remove(0, 1);
        --point;
    }
    while (digits.endsWith(u'0'))
        digits.chop(1);
    if (digits.isEmpty())
        return QString();
    const qint64 whole = std::max<qint64>(point, 0);
    const qint64 decimals = std::max<qint64>(digits.size() - point, 0);
    if (whole <= precision - scale && decimals <= scale)
        return QString();
    return basLocale::LoadLocaleString(textBeyondPrecision,
                                       {typed, QString::number(precision), QString::number(scale)});
}
