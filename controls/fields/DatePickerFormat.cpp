/*
 * Maps a field's format to a picker pattern and derives the picker's starting value from it.
 * choose settles the pattern first: locale patterns are taken as they are, while Medium Date and
 * custom patterns go through translate. defaultValue then works from the finished picker pattern,
 * where letter case tells months from minutes. Failed conversions end here in a fallback, with Err
 * cleared.
 */
#include "DatePickerFormat.h"

#include "ComError.h"
#include "Conversions.h"
#include "Convert.h"
#include "Format.h"
#include "LocaleInfo.h"

#include <cmath>

namespace DatePickerFormat {

namespace {

// The user's pattern of a locale item, read as the platform hands it out: a fixed buffer cut at its
// first NUL. It is in the picker's letters already.
QString localePattern(LCTYPE item)
{
    QString buffer;
    GetLocaleInfo(LOCALE_USER_DEFAULT, item, &buffer, 80);
    // The added NUL gives strCsz a terminator to cut at even when the buffer holds none.
    return Convert::instance().strCsz(buffer + QChar(0));
}

// Picks the pattern by the whole and fractional parts of the serial number: 45000 gives the short
// date, 45000.25 date and time, 0.25 the time alone. Null, Empty and values CDbl refuses get the
// short date.
QString generalPattern(const Variant &value)
{
    const QString shortDate = localePattern(LOCALE_SSHORTDATE);
    if (value.isNull() || value.isEmpty())
        return shortDate;
    double when = 0;
    try {
        when = CDbl(value.vt() == vbDate ? Variant(value.dateValue()) : value);
    } catch (const ComError &) {
        Err().Clear();
        return shortDate;
    }
    if (std::trunc(when) == when)
        return shortDate;
    // A moment on any day but day 0 has a date to show, also before 1900 (negative serial numbers).
    if (std::trunc(when) != 0)
        return shortDate + u' ' + localePattern(LOCALE_STIMEFORMAT);
    return localePattern(LOCALE_STIMEFORMAT);
}

} // namespace

QString translate(const QString &pattern)
{
    // These positions are indexes into pattern, so the copying loop must test i and not the length
    // of out, which falls behind once a marker has shrunk.
    const QList<qsizetype> minutes = dateMinutePositions(pattern);
    static const QLatin1String markers[] = {QLatin1String("A/P"), QLatin1String("a/p"),
                                            QLatin1String("AM/PM"), QLatin1String("am/pm"),
                                            QLatin1String("AMPM")};
    // AM/PM markers first, as they contain letters that would otherwise read as months and minutes.
    bool twelveHour = false;
    // This needs a pass of its own because the marker can follow the hours: in "h:nn AM/PM" the h
    // is copied before the marker is reached.
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == u'\\') {
            ++i;
            continue;
        }
        for (QLatin1String marker : markers)
            if (QStringView(pattern).mid(i).startsWith(marker))
                twelveHour = true;
    }
    QString out;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'\\') {
            out += c;
            if (i + 1 < pattern.size())
                out += pattern[++i];
            continue;
        }
        bool isMarker = false;
        for (QLatin1String marker : markers) {
            if (QStringView(pattern).mid(i).startsWith(marker)) {
                out += marker.size() == 3 ? QStringLiteral("t") : QStringLiteral("tt");
                // The loop's own ++i steps over the marker's last character.
                i += marker.size() - 1;
                isMarker = true;
                break;
            }
        }
        if (isMarker)
            continue;
        switch (c.unicode()) {
        case 'm':
        case 'M':
            // With the hour before the second pair, "dd/mm/yyyy hh:mm" becomes "dd/MM/yyyy HH:mm".
            out += minutes.contains(i) ? u'm' : u'M';
            break;
        case 'n':
        case 'N':
            out += u'm';
            break;
        case 'h':
        case 'H':
            out += twelveHour ? u'h' : u'H';
            break;
        default:
            out += c;
        }
    }
    return out;
}

Choice choose(const QString &fmt, const Variant &value)
{
    Choice choice;
    if (fmt.isEmpty() || fmt == QLatin1String("General Date"))
        choice.pickerFormat = generalPattern(value);
    else if (fmt == QLatin1String("Short Date"))
        choice.pickerFormat = localePattern(LOCALE_SSHORTDATE);
    else if (fmt == QLatin1String("Long Date"))
        choice.pickerFormat = localePattern(LOCALE_SLONGDATE);
    else if (fmt == QLatin1String("Long Time") || fmt == QLatin1String("Medium Time") ||
             fmt == QLatin1String("Short Time"))
        choice.pickerFormat = localePattern(LOCALE_STIMEFORMAT);
    else if (fmt == QLatin1String("Medium Date"))
        choice.pickerFormat = translate(namedDatePattern(fmt));
    else
        choice.pickerFormat = translate(fmt);
    choice.upDown = !choice.pickerFormat.contains(u'y');
    return choice;
}

// Relies on the picker's letter case, so a month's M does not count as minutes: "dd/MM/yyyy" gives
// "yyyy/mmm/dd 00:00:00" and "HH:mm" gives "hh:nn:00".
QString defaultValuePattern(const QString &pickerFormat)
{
    QString pattern;
    if (pickerFormat.contains(u'y'))
        pattern += QStringLiteral("yyyy/mmm/dd ");
    pattern +=
        pickerFormat.contains(u'h', Qt::CaseInsensitive) ? QStringLiteral("hh:") : QStringLiteral("00:");
    pattern += pickerFormat.contains(u'm') ? QStringLiteral("nn:") : QStringLiteral("00:");
    pattern += pickerFormat.contains(u's') ? QStringLiteral("ss") : QStringLiteral("00");
    return pattern;
}

// Writes `now` as text and reads it back, which drops the hidden parts: with "HH:mm", 13:45:30
// becomes 13:45:00 without a day.
Variant defaultValue(const QString &pickerFormat, double now)
{
    try {
        return CDate(Variant(Format(Variant::date(now), defaultValuePattern(pickerFormat))));
    } catch (const ComError &) {
        Err().Clear();
        return Variant::null();
    }
}

} // namespace DatePickerFormat
