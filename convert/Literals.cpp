// SQL and Basic literals of a value, and the reader of Basic literals.
#include "Convert.h"

#include "ComError.h"
#include "Conversions.h"
#include "Runtime.h"

#include <cmath>

namespace {
// The number text of a literal: invariant, no leading zero before the point.
QString literalNumber(const Variant &v)
{
    switch (v.vt()) {
    case vbInteger:
        return QString::number(v.integerValue());
    case vbLong:
        return QString::number(v.longValue());
    case vbByte:
        return QString::number(v.byteValue());
    case vbSingle:
        return invariantNumberText(v.singleValue(), 7);
    case vbDouble:
        return invariantNumberText(v.doubleValue(), 15);
    case vbCurrency:
    case vbDecimal: {
        // Currency is turned into a Decimal first so that both share one text form. The zero goes
        // only when a point follows it: 0.5 becomes .5 and -0.25 becomes -.25, but a plain 0
        // stays.
        QString t = v.vt() == vbDecimal ? v.decimalValue().toInvariantString() : CDec(v).toInvariantString();
        if (t.startsWith(QLatin1String("0.")))
            t = t.mid(1);
        else if (t.startsWith(QLatin1String("-0.")))
            t = QLatin1Char('-') + t.mid(2);
        return t;
    }
    default:
        return {};
    }
}

// Serves both strSqlCvar and strBasicCvar, which differ only in the quote character; dates take
// the # form in either case. An empty result means that the value has no literal, since an empty
// string still yields its two quotes.
QString literalOf(Convert &convert, const Variant &value, QChar quote)
{
    try {
        switch (value.vt()) {
        case vbEmpty:
            return QStringLiteral("Empty");
        case vbNull:
            return QStringLiteral("Null");
        case vbInteger:
        case vbLong:
        case vbSingle:
        case vbDouble:
        case vbCurrency:
        case vbDecimal:
        case vbByte:
            return literalNumber(value);
        case vbDate:
            return convert.strSqlCvarDat(value);
        case vbBoolean:
            return value.boolValue() ? QStringLiteral("True") : QStringLiteral("False");
        case vbString: {
            const QString &s = value.stringValue();
            QString out;
            out.reserve(s.size() + 2);
            out += quote;
            for (QChar c : s) {
                // A control character closes the quoted part, is joined on as Chr$ and opens a new
                // part: A, tab, B with double quotes becomes "A"+Chr$(9)+"B". Only the quote in
                // use is doubled, so O'Neil becomes 'O''Neil' in SQL but keeps its single
                // apostrophe in Basic.
                if (c.unicode() < 32)
                    out += quote + QStringLiteral("+Chr$(") + QString::number(c.unicode()) +
                           QStringLiteral(")+") + quote;
                else if (c == quote)
                    out += quote, out += quote;
                else
                    out += c;
            }
            out += quote;
            return out;
        }
        default:
            return {};
        }
    } catch (const ComError &) {
        return {};
    }
}

// The date literal's own fixed form, read in any locale.
std::optional<double> readDateLiteral(const QString &body)
{
    // Fixed to month before day, so 3/4/2021 is the 4th of March for every user.
    static const QLocale us(QLocale::English, QLocale::UnitedStates);
    const auto parts = parseLocaleDate(body, us);
    if (!parts)
        return std::nullopt;
    return parts->value();
}
} // namespace

QString Convert::strSqlCvar(const Variant &var)
{
    return literalOf(*this, var, QLatin1Char('\''));
}

QString Convert::strBasicCvar(const Variant &var)
{
    return literalOf(*this, var, QLatin1Char('"'));
}

QString Convert::strSqlCvarDat(const Variant &varDate)
{
    try {
        // Other types go through CDate first; a value it refuses ends in the handler below as an
        // empty text.
        const double d = varDate.vt() == vbDate ? varDate.dateValue() : CDate(varDate).dateValue();
        // The whole part only decides which parts are written; the date and time themselves come
        // from oleDateToParts.
        const double i = std::floor(d);
        QDate date;
        QTime time;
        if (!oleDateToParts(d, date, time))
            return {};
        // The C locale keeps the separators and the AM/PM marks independent of the user's
        // settings.
        const QLocale c = QLocale::c();
        const QString datePart = c.toString(date, QStringLiteral("M/d/yyyy"));
        const QString timePart = c.toString(time, QStringLiteral("h:mm:ss AP"));
        QString text;
        // A whole number is tested first, so 0 is written as the date #12/30/1899# and not as
        // midnight. 0.25 falls on day 0 and gives #6:00:00 AM#; 2.5 has both parts and gives
        // #1/1/1900 12:00:00 PM#.
        if (d == i)
            text = datePart;
        else if (i == 0)
            text = timePart;
        else
            text = datePart + QLatin1Char(' ') + timePart;
        return QLatin1Char('#') + text + QLatin1Char('#');
    } catch (const ComError &) {
        return {};
    }
}

Variant Convert::varCstrBasic(const QString &strBasic)
{
    // Returns an empty string, not Empty, and must come first because the next step reads the
    // first character.
    if (strBasic.isEmpty())
        return Variant(QString());
    const QChar first = strBasic[0];
    if (first == QLatin1Char('"')) {
        if (strBasic.size() < 2)
            raiseError(vbErr::InvalidProcedureCall, {}, QStringLiteral("fernquillLib.Convert"));
        QString body = strBasic.mid(1, strBasic.size() - 2);
        // Runs after the outer quotes are off, so only inner pairs are halved: "a""b" yields a"b.
        body.replace(QStringLiteral("\"\""), QStringLiteral("\""));
        return Variant(body);
    }
    if (first == QLatin1Char('#')) {
        // The literals strSqlCvarDat writes are month/day/year whatever the user's locale; read them that
        // way first, so that a saved date comes back the same day in every locale.
        if (strBasic.size() >= 2 && strBasic.endsWith(QLatin1Char('#'))) {
            if (const auto d = readDateLiteral(strBasic.mid(1, strBasic.size() - 2)))
                return Variant::date(*d);
        }
        // What the fixed form cannot read goes on whole, # signs included, to be tried in the
        // user's locale; the result is Null if that fails too.
        return varDatCstr(strBasic);
    }
    // The first character alone decides, so a text such as 12abc also goes to Val. The literal
    // does not record its numeric type, so an Integer and a Long of the same value are read alike.
    if (first == QLatin1Char('+') || first == QLatin1Char('-') || first == QLatin1Char('.') ||
        (first >= QLatin1Char('0') && first <= QLatin1Char('9')) || first == QLatin1Char('&'))
        return Variant(Val(strBasic));
    // The keywords match only in this exact case; "true" falls through to the last line and comes
    // back as a string.
    if (strBasic == QLatin1String("True"))
        return Variant(true);
    if (strBasic == QLatin1String("False"))
        return Variant(false);
    if (strBasic == QLatin1String("Empty"))
        return Variant();
    if (strBasic == QLatin1String("Null"))
        return Variant::null();
    return Variant(strBasic);
}
