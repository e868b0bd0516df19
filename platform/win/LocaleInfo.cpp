/*
 * Answers Windows locale queries from Qt's QLocale. Two tables tie Qt languages and territories to
 * Windows ids; langIdOfLocale reads them in one direction, localeOfLcid in the other.
 * GetLocaleInfo finds the locale for an id, asks localeInfo for the text and returns it by the
 * Windows rules for buffer sizes, with date and time patterns rewritten by windowsPattern.
 */
#include "LocaleInfo.h"

#include "Locale.h"

namespace {

// Pairs a Qt language with the low part of a Windows language id. A language missing from the
// table cannot be translated in either direction.
struct LanguageId
{
    QLocale::Language language;
    LANGID primary;
};

// Windows' primary language ids of the languages the program may meet.
constexpr LanguageId primaryIds[] = {
    {QLocale::Arabic, 0x01},     {QLocale::Bulgarian, 0x02},
    {QLocale::Catalan, 0x03},    {QLocale::Chinese, 0x04},
    {QLocale::Czech, 0x05},      {QLocale::Danish, 0x06},
    {QLocale::German, 0x07},     {QLocale::Greek, 0x08},
    {QLocale::English, 0x09},    {QLocale::Spanish, 0x0A},
    {QLocale::Finnish, 0x0B},    {QLocale::French, 0x0C},
    {QLocale::Hebrew, 0x0D},     {QLocale::Hungarian, 0x0E},
    {QLocale::Icelandic, 0x0F},  {QLocale::Italian, 0x10},
    {QLocale::Japanese, 0x11},   {QLocale::Korean, 0x12},
    {QLocale::Dutch, 0x13},      {QLocale::NorwegianBokmal, 0x14},
    {QLocale::Polish, 0x15},     {QLocale::Portuguese, 0x16},
    {QLocale::Romanian, 0x18},   {QLocale::Russian, 0x19},
    {QLocale::Croatian, 0x1A},   {QLocale::Slovak, 0x1B},
    {QLocale::Albanian, 0x1C},   {QLocale::Swedish, 0x1D},
    {QLocale::Thai, 0x1E},       {QLocale::Turkish, 0x1F},
    {QLocale::Indonesian, 0x21}, {QLocale::Ukrainian, 0x22},
    {QLocale::Slovenian, 0x24},  {QLocale::Estonian, 0x25},
    {QLocale::Latvian, 0x26},    {QLocale::Lithuanian, 0x27},
    {QLocale::Vietnamese, 0x2A},
};

// The sub value is the part of the id above its low ten bits. It has a meaning only together with
// the language, so both have to match in a lookup.
struct SubLanguage
{
    QLocale::Language language;
    QLocale::Territory territory;
    LANGID sub;
};

// Sublanguages other than the default (1); a territory missing here gets 1.
constexpr SubLanguage subIds[] = {
    {QLocale::German, QLocale::Switzerland, 2},    {QLocale::German, QLocale::Austria, 3},
    {QLocale::German, QLocale::Luxembourg, 4},     {QLocale::German, QLocale::Liechtenstein, 5},
    {QLocale::English, QLocale::UnitedKingdom, 2}, {QLocale::English, QLocale::Australia, 3},
    {QLocale::English, QLocale::Canada, 4},        {QLocale::English, QLocale::NewZealand, 5},
    {QLocale::English, QLocale::Ireland, 6},       {QLocale::English, QLocale::SouthAfrica, 7},
    {QLocale::French, QLocale::Belgium, 2},        {QLocale::French, QLocale::Canada, 3},
    {QLocale::French, QLocale::Switzerland, 4},    {QLocale::French, QLocale::Luxembourg, 5},
    {QLocale::Italian, QLocale::Switzerland, 2},   {QLocale::Dutch, QLocale::Belgium, 2},
    {QLocale::Portuguese, QLocale::Portugal, 2},   {QLocale::Swedish, QLocale::Finland, 2},
    {QLocale::Spanish, QLocale::Mexico, 2},        {QLocale::Spanish, QLocale::Spain, 3},
    {QLocale::Chinese, QLocale::Taiwan, 1},        {QLocale::Chinese, QLocale::China, 2},
};

// A date or time pattern of the locale in Windows' syntax: AM/PM markers become "tt", the time zone
// and milliseconds that Windows patterns cannot show are dropped, quoted literals stay quoted.
QString windowsPattern(const QString &qtPattern, bool fourDigitYear)
{
    // Walks the pattern by runs of equal characters and copies what Windows understands as well.
    // "h:mm:ss AP t" becomes "h:mm:ss tt": the marker is replaced, and the zone goes together with
    // the space before it.
    QString out;
    const qsizetype n = qtPattern.size();
    for (qsizetype i = 0; i < n;) {
        QChar c = qtPattern[i];
        if (c == u'\'') {
            qsizetype end = i + 1;
            while (end < n) {
                if (qtPattern[end] == u'\'') {
                    // Two quotes in a row inside a literal stand for one quote character and do
                    // not end it.
                    if (end + 1 < n && qtPattern[end + 1] == u'\'') {
                        end += 2;
                        continue;
                    }
                    break;
                }
                ++end;
            }
            // The literal is copied with its quotes, so letters in it are not taken for pattern
            // fields. If the closing quote is missing, end equals n, mid stops at the end of the
            // text and the loop ends.
            out += qtPattern.mid(i, end + 1 - i);
            i = end + 1;
            continue;
        }
        qsizetype run = 1;
        while (i + run < n && qtPattern[i + run] == c)
            ++run;
        // Both "AP" and a lone "A", in either case, become one "tt"; i moves on by two characters
        // or by one.
        if (c == u'A' || c == u'a') {
            if (i + 1 < n && (qtPattern[i + 1] == u'P' || qtPattern[i + 1] == u'p'))
                ++i;
            out += QLatin1String("tt");
            ++i;
            continue;
        }
        if (c == u't' || c == u'z') {
            // The separator was already copied, so it is taken back along with the field: "ss.zzz"
            // leaves "ss" and not "ss.". The dot is removed only for milliseconds.
            while (out.endsWith(u' ') || (c == u'z' && out.endsWith(u'.')))
                out.chop(1);
            i += run;
            continue;
        }
        // Only a run of exactly two is widened, so "dd.MM.yy" becomes "dd.MM.yyyy" while a year
        // already written with four letters stays as it is.
        if (c == u'y' && run == 2 && fourDigitYear)
            out += QLatin1String("yyyy");
        else
            out += qtPattern.mid(i, run);
        i += run;
    }
    // A dropped field at the start leaves the space after it behind, which is trimmed here.
    return out.trimmed();
}

} // namespace

LANGID langIdOfLocale(const QLocale &locale)
{
    // The C locale has no entry in the table and is reported as English with sublanguage 1.
    if (locale.language() == QLocale::C)
        return 0x0409;
    for (const LanguageId &p : primaryIds) {
        if (p.language != locale.language())
            continue;
        // German in Switzerland has primary 0x07 and sub 2, which gives 0x0807. A territory
        // without an entry keeps 1, so German in Germany gives 0x0407.
        LANGID sub = 1;
        for (const SubLanguage &s : subIds)
            if (s.language == locale.language() && s.territory == locale.territory())
                sub = s.sub;
        return makeLangId(p.primary, sub);
    }
    return 0x1000;
}

QLocale localeOfLcid(LCID lcid)
{
    if (lcid == LOCALE_USER_DEFAULT || lcid == LOCALE_SYSTEM_DEFAULT || lcid == 0)
        return userLocale();
    // Only the low 16 bits hold the language id; the sort order above them is ignored.
    LANGID id = LANGID(lcid & 0xFFFF);
    for (const LanguageId &p : primaryIds) {
        if (p.primary != primaryLangId(id))
            continue;
        // For 0x0C07 the primary part is 0x07 and 0x0C07 >> 10 is 3, so the result is German in
        // Austria. A sublanguage without an entry falls back to the language alone, for which Qt
        // picks the territory. An unknown primary id ends in the C locale.
        for (const SubLanguage &s : subIds)
            if (s.language == p.language && s.sub == (id >> 10))
                return QLocale(s.language, s.territory);
        return QLocale(p.language);
    }
    return QLocale::c();
}

LCID GetUserDefaultLCID()
{
    return langIdOfLocale(userLocale());
}

QString localeInfo(LCTYPE type, const QLocale &locale)
{
    // The names have consecutive type numbers, so the distance from the first one plus 1 is the
    // number Qt expects, where day 1 is Monday and month 1 January. These ranges are tested ahead
    // of the switch, which handles single values.
    if (type >= LOCALE_SDAYNAME1 && type < LOCALE_SDAYNAME1 + 7)
        return locale.standaloneDayName(int(type - LOCALE_SDAYNAME1) + 1, QLocale::LongFormat);
    if (type >= LOCALE_SABBREVDAYNAME1 && type < LOCALE_SABBREVDAYNAME1 + 7)
        return locale.standaloneDayName(int(type - LOCALE_SABBREVDAYNAME1) + 1, QLocale::ShortFormat);
    if (type >= LOCALE_SMONTHNAME1 && type < LOCALE_SMONTHNAME1 + 12)
        return locale.standaloneMonthName(int(type - LOCALE_SMONTHNAME1) + 1, QLocale::LongFormat);
    if (type >= LOCALE_SABBREVMONTHNAME1 && type < LOCALE_SABBREVMONTHNAME1 + 12)
        return locale.standaloneMonthName(int(type - LOCALE_SABBREVMONTHNAME1) + 1, QLocale::ShortFormat);
    switch (type) {
    case LOCALE_ILANGUAGE:
    case LOCALE_IDEFAULTLANGUAGE:
        // The id is given as four hex digits, so 0x407 becomes "0407".
        return QString::number(langIdOfLocale(locale), 16).toUpper().rightJustified(4, u'0');
    case LOCALE_SDECIMAL:
        return locale.decimalPoint();
    case LOCALE_STHOUSAND:
        return locale.groupSeparator();
    case LOCALE_SCURRENCY:
        return locale.currencySymbol(QLocale::CurrencySymbol);
    case LOCALE_ICURRDIGITS:
        // The number of currency digits is the same for all locales and is not taken from Qt.
        return QStringLiteral("2");
    case LOCALE_SSHORTDATE:
        // Short dates get a four-digit year even where Qt's pattern has two; the long date and
        // time patterns keep their year fields unchanged.
        return windowsPattern(locale.dateFormat(QLocale::ShortFormat), true);
    case LOCALE_SLONGDATE:
        return windowsPattern(locale.dateFormat(QLocale::LongFormat), false);
    case LOCALE_STIMEFORMAT:
        return windowsPattern(locale.timeFormat(QLocale::LongFormat), false);
    default:
        return QString();
    }
}

int GetLocaleInfo(LCID locale, LCTYPE type, QString *data, int size)
{
    QString value = localeInfo(type, localeOfLcid(locale));
    // An empty text means an unsupported type or missing data and is a failure, except for the
    // thousands separator, which a locale may really lack. That case goes on and returns 1, for
    // the terminating null alone.
    if (value.isEmpty() && type != LOCALE_STHOUSAND)
        return 0;
    // The count includes the terminating null, so "," needs 2. A size of 0 only asks for this
    // count and leaves data alone; a size that is too small returns 0 and writes nothing, not a
    // shortened text.
    int needed = int(value.size()) + 1;
    if (size == 0)
        return needed;
    if (!data || size < needed)
        return 0;
    *data = value + QChar(0);
    return needed;
}
