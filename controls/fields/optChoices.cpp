/*
 * Does the text and Variant work behind an option group's choices and keeps no state between
 * calls. ParseOptionList first asks IsOptionFormat whether a format is a list at all, then fills
 * captions and values in step, from Basic literals cut out by SplitOptionItems or from an array in
 * its saved form. A ComError raised while a list is read is caught here and Err cleared, so a bad
 * list costs choices or values and raises nothing.
 */
#include "optChoices.h"

#include "ComError.h"
#include "Conversions.h"
#include "Convert.h"
#include "StdDataFormat.h"

namespace OptionChoices {

namespace {

// A literal that does not read still gives its choice, without a value.
Variant literal(const QString &item)
{
    try {
        return Convert::instance().varCstrBasic(item);
    } catch (const ComError &) {
        Err().Clear();
        return Variant();
    }
}

// An entry that is not an array, or has no element at this index, gives an empty Variant, so a
// malformed row still adds one caption and one value.
Variant elementOf(const Variant &entry, int32_t index)
{
    if (!entry.isArray())
        return Variant();
    const SafeArray &a = entry.arrayValue();
    if (!a.isAllocated() || index < a.lbound() || index > a.ubound())
        return Variant();
    return a.at(index);
}

} // namespace

QString StripAccelerators(const QString &caption)
{
    QString s = caption;
    // The doubled mark is parked as a NUL first, or the next step would drop both halves: "R&&D
    // &Now" becomes "R&D Now".
    s.replace(QStringLiteral("&&"), QString(QChar(0)));
    s.remove(u'&');
    s.replace(QChar(0), u'&');
    return s;
}

int32_t CompletionIndex(const QStringList &displayTexts, const QString &typed)
{
    // Empty typed text matches the first non-null display text, so it gives a choice and not -1.
    for (qsizetype i = 0; i < displayTexts.size(); ++i)
        if (displayTexts[i].startsWith(typed, Qt::CaseInsensitive))
            return int32_t(i);
    return -1;
}

bool SplitItemToolTips(const QString &toolTip, ItemToolTips &out)
{
    out = ItemToolTips();
    if (!toolTip.endsWith(u')'))
        return false;
    // The last " (" counts, so earlier parentheses stay in the general text: "Size (cm) (1:
    // small)" splits after "Size (cm)".
    const qsizetype open = toolTip.lastIndexOf(QLatin1String(" ("));
    if (open < 0)
        return false;
    out.general = toolTip.left(open);
    // Skips the two opening characters and leaves off the closing one: in "Tip (a: b)" open is 3
    // and the size 10, so four characters from position 5 give "a: b".
    const QString inner = toolTip.mid(open + 2, toolTip.size() - open - 3);
    for (const QString &entry : inner.split(QStringLiteral("; "))) {
        const qsizetype colon = entry.indexOf(QLatin1String(": "));
        if (colon < 0) {
            out.complete = false;
            break;
        }
        out.entries.append({entry.left(colon), entry.mid(colon + 2)});
    }
    return true;
}

QStringList SplitOptionItems(const QString &s)
{
    QStringList items;
    bool inQuotes = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'"') {
            if (!inQuotes)
                inQuotes = true;
            else if (i + 1 < s.size() && s[i + 1] == u'"')
                ++i;
            else
                inQuotes = false;
        } else if (c == u',' && !inQuotes) {
            items.append(s.mid(start, i - start));
            start = i + 1;
        }
    }
    // A comma at the very end adds no empty item, and an empty string gives no items.
    if (start < s.size())
        items.append(s.mid(start));
    return items;
}

bool IsOptionFormat(int32_t type, const QString &format)
{
    return type == StdDataFormat::fmtCustom && format.startsWith(QLatin1String("Options"));
}

OptionList ParseOptionList(int32_t type, const QString &format, const Variant &trueValue)
{
    OptionList list;
    if (!IsOptionFormat(type, format))
        return list;
    list.isList = true;
    if (format.size() > 7 && format[7] == u'(') {
        QString s = format.mid(8);
        const qsizetype close = s.lastIndexOf(u')');
        if (close >= 0)
            s.truncate(close);
        const QStringList items = SplitOptionItems(s);
        if (items.size() != 1) {
            // Caption and value go in pairs; a last caption without a value is passed over.
            for (qsizetype i = 0; i + 1 < items.size(); i += 2) {
                list.captions.push_back(literal(items[i]));
                list.values.push_back(literal(items[i + 1]));
            }
            return list;
        }
        QString t;
        try {
            t = CStr(literal(items[0]));
        } catch (const ComError &) {
            Err().Clear();
        }
        list.freeEditable = true;
        // With "|Red|Blue" the rest is "Red|Blue", split at "|". An empty text leaves an empty
        // rest, so t[0] is not read then.
        const QString rest = t.mid(1);
        if (!rest.isEmpty()) {
            for (const QString &part : rest.split(t[0])) {
                list.captions.emplace_back(part);
                list.values.emplace_back(part);
            }
        }
        return list;
    }
    try {
        QString saved;
        if (!trueValue.isEmpty() && !trueValue.isNull())
            saved = CStr(trueValue);
        const Variant stored = Convert::instance().varCstrSav(saved);
        if (stored.isArray() && stored.arrayValue().isAllocated()) {
            const SafeArray &entries = stored.arrayValue();
            for (int32_t i = entries.lbound(); i <= entries.ubound(); ++i) {
                list.captions.push_back(elementOf(entries.at(i), 1));
                list.values.push_back(elementOf(entries.at(i), 2));
            }
        }
    } catch (const ComError &) {
        // A stored list that does not read offers no choices.
        Err().Clear();
    }
    return list;
}

} // namespace OptionChoices
