#include "ProviderSupport.h"

#include "Conversions.h"
#include "ProviderError.h"

#include <QRegularExpression>

#include <cmath>
#include <functional>

namespace ado::provider {

namespace {

// Steps over one literal, quoted name or comment starting at i; returns the index after it, or i
// when nothing skippable starts there.
int skipOpaque(const QString &s, int i, const SqlLexis &lexis)
{
    const int n = int(s.size());
    const QChar c = s.at(i);
    auto closeQuote = [&](QChar q, bool backslash) {
        int j = i + 1;
        while (j < n) {
            if (backslash && s.at(j) == u'\\') {
                j += 2;
                continue;
            }
            if (s.at(j) == q) {
                if (j + 1 < n && s.at(j + 1) == q) {
                    j += 2;
                    continue;
                }
                return j + 1;
            }
            ++j;
        }
        return n;
    };
    if (c == u'\'') {
        // E'...' strings take backslash escapes in PostgreSQL.
        const bool escaped = lexis.backslashEscapes ||
                             (lexis.dollarQuotes && i > 0 && (s.at(i - 1) == u'E' || s.at(i - 1) == u'e'));
        return closeQuote(c, escaped);
    }
    if (c == u'"')
        return closeQuote(c, false);
    if (c == u'`' && lexis.backtickNames)
        return closeQuote(c, false);
    if (c == u'[' && !lexis.dollarQuotes && !lexis.backtickNames) {
        const int end = s.indexOf(u']', i + 1);
        return end < 0 ? n : end + 1;
    }
    if (c == u'-' && i + 1 < n && s.at(i + 1) == u'-') {
        const int end = s.indexOf(u'\n', i);
        return end < 0 ? n : end + 1;
    }
    if (c == u'#' && lexis.backtickNames) {
        const int end = s.indexOf(u'\n', i);
        return end < 0 ? n : end + 1;
    }
    if (c == u'/' && i + 1 < n && s.at(i + 1) == u'*') {
        const int end = s.indexOf(QLatin1String("*/"), i + 2);
        return end < 0 ? n : end + 2;
    }
    if (c == u'$' && lexis.dollarQuotes &&
        (i == 0 || !(s.at(i - 1).isLetterOrNumber() || s.at(i - 1) == u'_'))) {
        int j = i + 1;
        while (j < n && (s.at(j).isLetterOrNumber() || s.at(j) == u'_') && !s.at(j).isDigit())
            ++j;
        if (j < n && s.at(j) == u'$') {
            const QString tag = s.mid(i, j - i + 1);
            const int end = s.indexOf(tag, j + 1);
            return end < 0 ? n : end + int(tag.size());
        }
    }
    return i;
}

} // namespace

QString rewritePlaceholders(const QString &sql, const SqlLexis &lexis,
                            const std::function<QString(int)> &mark, int *count)
{
    QString out;
    out.reserve(sql.size() + 16);
    int number = 0;
    const int n = int(sql.size());
    for (int i = 0; i < n;) {
        const int next = skipOpaque(sql, i, lexis);
        if (next != i) {
            out += QStringView(sql).mid(i, next - i);
            i = next;
            continue;
        }
        if (sql.at(i) == u'?') {
            out += mark(++number);
        } else {
            out += sql.at(i);
        }
        ++i;
    }
    if (count)
        *count = number;
    return out;
}

int countPlaceholders(const QString &sql, const SqlLexis &lexis)
{
    int count = 0;
    rewritePlaceholders(
        sql, lexis, [](int) { return QString(); }, &count);
    return count;
}

QStringList splitStatements(const QString &sql, const SqlLexis &lexis)
{
    QStringList out;
    int start = 0;
    const int n = int(sql.size());
    auto flush = [&](int end) {
        const QString part = sql.mid(start, end - start).trimmed();
        // Comment-only pieces are no statement.
        int count = 0;
        QString bare = part;
        for (int i = 0; i < bare.size();) {
            const int next = skipOpaque(bare, i, lexis);
            if (next != i && (bare.at(i) == u'-' || bare.at(i) == u'/' || bare.at(i) == u'#')) {
                i = next;
                continue;
            }
            if (!bare.at(i).isSpace())
                ++count;
            i = next != i ? next : i + 1;
        }
        if (count)
            out << part;
    };
    for (int i = 0; i < n;) {
        const int next = skipOpaque(sql, i, lexis);
        if (next != i) {
            i = next;
            continue;
        }
        if (sql.at(i) == u';') {
            flush(i);
            start = i + 1;
        }
        ++i;
    }
    flush(n);
    return out;
}

QString leadingKeyword(const QString &sql)
{
    const SqlLexis lexis;
    const int n = int(sql.size());
    int i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c.isSpace() || c == u'(') {
            ++i;
            continue;
        }
        if ((c == u'-' || c == u'/') && skipOpaque(sql, i, lexis) != i) {
            i = skipOpaque(sql, i, lexis);
            continue;
        }
        break;
    }
    int j = i;
    while (j < n && sql.at(j).isLetter())
        ++j;
    return sql.mid(i, j - i).toUpper();
}

bool containsWord(const QString &sql, const SqlLexis &lexis, const QStringList &words)
{
    const int n = int(sql.size());
    for (int i = 0; i < n;) {
        const int next = skipOpaque(sql, i, lexis);
        if (next != i) {
            i = next;
            continue;
        }
        if (sql.at(i).isLetter() &&
            (i == 0 || !(sql.at(i - 1).isLetterOrNumber() || sql.at(i - 1) == u'_'))) {
            int j = i;
            while (j < n && (sql.at(j).isLetterOrNumber() || sql.at(j) == u'_'))
                ++j;
            const QStringView word = QStringView(sql).mid(i, j - i);
            for (const QString &w : words)
                if (word.compare(w, Qt::CaseInsensitive) == 0)
                    return true;
            i = j;
            continue;
        }
        ++i;
    }
    return false;
}

Variant int64Value(int64_t v)
{
    if (v >= INT32_MIN && v <= INT32_MAX)
        return Variant(int32_t(v));
    Decimal d;
    const bool neg = v < 0;
    Decimal::fromParts(neg ? (unsigned __int128)(-(__int128)v) : (unsigned __int128)v, 0, neg, d);
    return Variant(d);
}

std::optional<double> parseIsoDate(const QString &text)
{
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(?:(\d{4})-(\d{1,2})-(\d{1,2}))?(?:[ T]?(\d{1,2}):(\d{2})(?::(\d{2})(?:\.(\d+))?)?)?\s*(?:Z|[+-]\d{2}(?::?\d{2})?)?$)"));
    if (text.isEmpty() || text.size() > 40)
        return std::nullopt;
    const auto m = re.match(text);
    if (!m.hasMatch() || (m.capturedLength(1) == 0 && m.capturedLength(4) == 0))
        return std::nullopt;
    QDate date(1899, 12, 30);
    if (m.capturedLength(1)) {
        date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if (!date.isValid())
            return std::nullopt;
    }
    QTime time(0, 0);
    if (m.capturedLength(4)) {
        int ms = 0;
        if (m.capturedLength(7))
            ms = int(std::lround(QStringLiteral("0.%1").arg(m.captured(7)).toDouble() * 1000));
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), std::min(ms, 999));
        if (!time.isValid())
            return std::nullopt;
    }
    return oleDateFromParts(date, time);
}

QString isoDateText(double oleDate, DataTypeEnum type)
{
    QDate d;
    QTime t;
    if (!oleDateToParts(oleDate, d, t))
        raiseError(vbErr::Overflow);
    if (type == adDBTime)
        return t.toString(QStringLiteral("HH:mm:ss"));
    if (type == adDBDate)
        return d.toString(QStringLiteral("yyyy-MM-dd"));
    if (t.msec())
        return d.toString(QStringLiteral("yyyy-MM-dd")) + u' ' + t.toString(QStringLiteral("HH:mm:ss.zzz"));
    return d.toString(QStringLiteral("yyyy-MM-dd")) + u' ' + t.toString(QStringLiteral("HH:mm:ss"));
}

QString guidText(const QString &engineText)
{
    QString t = engineText.trimmed().toUpper();
    if (!t.startsWith(u'{'))
        t = u'{' + t + u'}';
    return t;
}

Variant valueFromText(const QString &text, DataTypeEnum type)
{
    bool ok = false;
    switch (type) {
    case adBoolean: {
        const QString t = text.trimmed().toLower();
        if (t == QLatin1String("t") || t == QLatin1String("true") || t == QLatin1String("1") ||
            t == QLatin1String("-1") || t == QLatin1String("yes"))
            return Variant(true);
        if (t == QLatin1String("f") || t == QLatin1String("false") || t == QLatin1String("0") ||
            t == QLatin1String("no"))
            return Variant(false);
        break;
    }
    case adTinyInt:
    case adSmallInt: {
        const int v = text.toInt(&ok);
        if (ok && v >= INT16_MIN && v <= INT16_MAX)
            return Variant(int16_t(v));
        break;
    }
    case adUnsignedTinyInt: {
        const int v = text.toInt(&ok);
        if (ok && v >= 0 && v <= 255)
            return Variant(uint8_t(v));
        break;
    }
    case adInteger:
    case adUnsignedSmallInt: {
        const long long v = text.toLongLong(&ok);
        if (ok)
            return int64Value(v);
        break;
    }
    case adBigInt:
    case adUnsignedInt:
    case adUnsignedBigInt:
    case adNumeric:
    case adDecimal:
    case adVarNumeric:
        if (auto d = parseLocaleDecimal(text.trimmed(), QLocale::c()))
            return Variant(*d);
        break;
    case adSingle: {
        const float v = text.toFloat(&ok);
        if (ok)
            return Variant(v);
        break;
    }
    case adDouble: {
        const double v = text.toDouble(&ok);
        if (ok)
            return Variant(v);
        if (text == QLatin1String("NaN") || text.endsWith(QLatin1String("Infinity")))
            return Variant(text.startsWith(u'-') ? -INFINITY : text == QLatin1String("NaN") ? NAN : INFINITY);
        break;
    }
    case adCurrency: {
        // Engines may add a currency sign and group separators.
        QString t;
        for (QChar c : text)
            if (c.isDigit() || c == u'.' || c == u'-')
                t += c;
        if (text.trimmed().startsWith(u'(') && !t.startsWith(u'-'))
            t.prepend(u'-');
        if (auto d = parseLocaleDecimal(t, QLocale::c())) {
            try {
                return Variant(CCur(Variant(*d)));
            } catch (const ComError &) {
                return Variant(*d);
            }
        }
        break;
    }
    case adDate:
    case adDBDate:
    case adDBTime:
    case adDBTimeStamp:
        if (auto d = parseIsoDate(text))
            return Variant::date(*d);
        break;
    case adGUID:
        return Variant(guidText(text));
    default:
        break;
    }
    return Variant(text);
}

QString textOfValue(const Variant &v)
{
    switch (v.vt()) {
    case vbInteger:
        return QString::number(v.integerValue());
    case vbLong:
        return QString::number(v.longValue());
    case vbByte:
        return QString::number(v.byteValue());
    case vbBoolean:
        return v.boolValue() ? QStringLiteral("1") : QStringLiteral("0");
    case vbSingle:
        return QString::number(double(v.singleValue()), 'g', 9);
    case vbDouble:
        return QString::number(v.doubleValue(), 'g', 17);
    case vbCurrency: {
        const int64_t s = v.currencyValue().scaled;
        const uint64_t a = s < 0 ? uint64_t(0) - uint64_t(s) : uint64_t(s);
        return QStringLiteral("%1%2.%3")
            .arg(s < 0 ? QStringLiteral("-") : QString())
            .arg(a / 10000)
            .arg(a % 10000, 4, 10, QLatin1Char('0'));
    }
    case vbDecimal:
        return v.decimalValue().toInvariantString();
    case vbDate: {
        QDate d;
        QTime t;
        oleDateToParts(v.dateValue(), d, t);
        return isoDateText(v.dateValue(), t == QTime(0, 0) ? adDBDate : adDBTimeStamp);
    }
    case vbString:
        return v.stringValue();
    default:
        return CStr(v);
    }
}

void raiseSchemaNotSupported(SchemaEnum schema, const QString &source)
{
    throw ProviderError(
        err::ProviderSchemaNotSupported,
        QStringLiteral("The provider does not support the schema rowset %1.").arg(int(schema)), source,
        QStringLiteral("HYC00"), 0);
}

void raiseReadOnly(const QString &what, const QString &source)
{
    throw ProviderError(err::ProviderReadOnly,
                        QStringLiteral("%1 is read-only: the provider cannot change its data.").arg(what),
                        source, QStringLiteral("HY000"), 0);
}

} // namespace ado::provider
