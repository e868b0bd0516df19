/*
 * Turns typed or picked input into the value to store, and stored values into what is displayed. A
 * conversion goes one of three ways by the data format: to its own true, false and null values, to
 * a lookup in its option list, or to the typed-input parser. Option lists are read afresh for each
 * lookup into two arrays with matching indexes, so the index found in one picks the partner in the
 * other. Option data that raises an error while being read is passed over with Err cleared; the
 * caller then sees fewer options or none.
 */
#include "basPimGridDataFormat.h"

#include "ComError.h"
#include "Conversions.h"
#include "Convert.h"
#include "StdDataFormat.h"
#include "StoredOleObject.h"
#include "basPimGridTypedInput.h"
#include "basPimGridValues.h"

#include <vector>

namespace basPimGrid {

namespace {

// A stored object's name, its NUL included, has to lie within these first bytes to be displayed.
constexpr int oleExaminedBytes = 127;

// Tests against either truth value, as `truth` says. A comparison that raises counts as unequal,
// so such a value can still end as the format's NullValue.
bool equalsTrue(const Variant &value, bool truth)
{
    try {
        return ordinaryEquals(value, Variant(truth));
    } catch (const ComError &) {
        return false;
    }
}

// Null and Empty both become the empty text, so the parser and the option lookup need not tell
// them apart.
QString textOf(const Variant &value)
{
    return value.isNull() || value.isEmpty() ? QString() : CStr(value);
}

// An empty list would ask for the bounds 0 to -1; ParseOptions returns before it gets here with
// one.
Variant arrayOf(const std::vector<Variant> &items)
{
    SafeArray a(vbVariant, 0, int32_t(items.size()) - 1);
    for (size_t i = 0; i < items.size(); ++i)
        a.set(int32_t(i), items[i]);
    return Variant(a);
}

// A missing element reads as Empty, so a short entry in a saved list costs its text or value but
// does not stop the reading.
Variant elementOf(const Variant &entry, int32_t index)
{
    if (!entry.isArray() || !entry.arrayValue().isAllocated())
        return Variant();
    const SafeArray &a = entry.arrayValue();
    return index >= a.lbound() && index <= a.ubound() ? a.at(index) : Variant();
}

// A doubled mark stands for a real one: "&Yes" becomes "Yes" and "A && B" becomes "A & B". A
// single mark at the end is dropped.
QString stripMarks(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'&')
            out += text[i];
        else if (i + 1 < text.size() && text[i + 1] == u'&')
            out += text[++i];
    }
    return out;
}

// The pass that finds "2.0" for 2: the side that orders first is read as a Double, the other as a
// number in the comparison; a side that is no number makes it no match.
bool numericMatch(const Variant &value, const Variant &element)
{
    try {
        if (ordinaryEquals(value, element))
            return true;
        // Null is ruled out before the conversion to Double, so it can match only by the
        // comparison above.
        if (value.isNull() || element.isNull())
            return false;
        return CDbl(value) == CDbl(element);
    } catch (const ComError &) {
        Err().Clear();
        return false;
    }
}

} // namespace

Variant ConvertByDataFormat(const Variant &value, const StdDataFormat *format, int16_t kind, bool nullOnEmpty,
                            int32_t varType)
{
    if (!format)
        raiseError(vbErr::ObjectVariableNotSet);
    const int32_t type = format->Type();
    if (type == StdDataFormat::fmtCheckbox || type == StdDataFormat::fmtBoolean) {
        // True is tested before false, and whatever equals neither falls to NullValue.
        if (equalsTrue(value, true))
            return format->TrueValue();
        if (equalsTrue(value, false))
            return format->FalseValue();
        return format->NullValue();
    }
    // The list comes from the format alone, hence the empty format text. A text that is not in the
    // list comes back as text, without an error.
    if (type == StdDataFormat::fmtCustom && format->Format().startsWith(QLatin1String("Options")))
        return OptionsValueOfText(Variant(textOf(value)), QString(), format);

    // A kind given by the caller wins; `varType` is consulted only for 0, and a type not listed
    // here goes to the parser as kindNone.
    int32_t inputKind = kind;
    if (inputKind == 0) {
        switch (varType) {
        case vbInteger:
        case vbLong:
        case vbSingle:
        case vbDouble:
        case vbBoolean:
        case vbDecimal:
        case vbByte:
            inputKind = kindNumber;
            break;
        case vbCurrency:
            inputKind = kindCurrency;
            break;
        case vbDate:
            inputKind = kindDate;
            break;
        case vbString:
            inputKind = kindText;
            break;
        default:
            inputKind = kindNone;
        }
    }
    // Only a custom format hands its format text to the parser; for the other types the kind alone
    // decides.
    return ParseByFormat(textOf(value), type == StdDataFormat::fmtCustom ? format->Format() : QString(),
                         inputKind, nullOnEmpty);
}

// Three sources can supply the list. An "Options(" text in the data format comes first, then one
// in `formatText`, and the saved form in TrueValue counts only when neither is there. `texts` and
// `values` are written only when the result is true.
bool ParseOptions(const QString &formatText, const StdDataFormat *format, Variant &texts, Variant &values,
                  int16_t stripMnemonics)
{
    QString text = formatText;
    int32_t count = 0;
    std::vector<Variant> textList;
    std::vector<Variant> valueList;

    if (format && format->Format().startsWith(QLatin1String("Options"))) {
        const QString own = format->Format();
        // Index 7 is the character right after "Options", which tells the inline list from the
        // saved form.
        if (own.size() > 7 && own[7] == u'(') {
            text = own;
        } else {
            try {
                const Variant list = Convert::instance().varCstrSav(textOf(format->TrueValue()));
                if (list.isArray() && list.arrayValue().isAllocated()) {
                    const SafeArray &entries = list.arrayValue();
                    for (int32_t i = entries.lbound(); i <= entries.ubound(); ++i) {
                        // Each saved entry is itself an array, with the text at index 1 and the
                        // value at index 2.
                        textList.push_back(elementOf(entries.at(i), 1));
                        valueList.push_back(elementOf(entries.at(i), 2));
                    }
                    // The count is set only after the whole list was read. An error halfway leaves
                    // it at 0, so a partly read saved list offers nothing.
                    count = int32_t(textList.size());
                }
            } catch (const ComError &) {
                // A list that does not read offers no options.
                Err().Clear();
            }
        }
    }

    if (text.startsWith(QLatin1String("Options("))) {
        QString items = text.mid(8);
        // The last closing parenthesis ends the list, so one inside an option's text does not cut
        // it short.
        const qsizetype close = items.lastIndexOf(u')');
        if (close >= 0)
            items.truncate(close);
        const QStringList parts = items.split(u',');
        textList.clear();
        valueList.clear();
        // Parts 0 and 1 make the first option, 2 and 3 the second; an unpaired last part is
        // ignored.
        for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
            try {
                // Both halves are read before either is stored, so a value that fails to read
                // cannot leave the two lists with different lengths.
                const Variant t = Convert::instance().varCstrBasic(parts[i].trimmed());
                const Variant v = Convert::instance().varCstrBasic(parts[i + 1].trimmed());
                textList.push_back(t);
                valueList.push_back(v);
            } catch (const ComError &) {
                // The options before a malformed item stay.
                Err().Clear();
                break;
            }
        }
        count = int32_t(textList.size());
    }

    if (count == 0)
        return false;
    if (stripMnemonics)
        for (Variant &t : textList)
            if (t.vt() == vbString)
                t = Variant(stripMarks(t.stringValue()));
    texts = arrayOf(textList);
    values = arrayOf(valueList);
    return true;
}

// The exact pass covers the whole array before numbers are tried, so an exact match further down
// beats a numeric one nearer the start.
int32_t OptionsLookup(const Variant &value, const Variant &array)
{
    if (!array.isArray() || !array.arrayValue().isAllocated())
        return -1;
    const SafeArray &a = array.arrayValue();
    for (int32_t i = a.lbound(); i <= a.ubound(); ++i)
        if (VariantEquals(a.at(i), value))
            return i;
    for (int32_t i = a.lbound(); i <= a.ubound(); ++i)
        if (numericMatch(value, a.at(i)))
            return i;
    return -1;
}

Variant OptionsLookupValue(const Variant &value, const QString &formatText, const StdDataFormat *format)
{
    Variant texts, values;
    if (!ParseOptions(formatText, format, texts, values, 1))
        return value;
    const int32_t i = OptionsLookup(value, values);
    return i >= 0 ? texts.arrayValue().at(i) : value;
}

Variant OptionsValueOfText(const Variant &text, const QString &formatText, const StdDataFormat *format)
{
    Variant texts, values;
    if (!ParseOptions(formatText, format, texts, values, 1))
        return text;
    // The lookup uses plain text, so Null finds an option whose text is empty; without a match the
    // caller gets the original variant back, not this text.
    const int32_t i = OptionsLookup(Variant(textOf(text)), texts);
    return i >= 0 ? values.arrayValue().at(i) : text;
}

QString BytesDisplayText(const Variant &value)
{
    if (!value.isArray())
        return QString();
    const SafeArray &a = value.arrayValue();
    // A difference of 16 means 17 bytes, so the 16 bytes from which readHeader takes its fields
    // are present.
    if (!value.isByteArray() || !a.isAllocated() || a.ubound() - a.lbound() < 16)
        return QStringLiteral("(bin)");
    const QByteArray &bytes = a.bytes();
    if (StoredOleObject::readHeader(bytes).signature != StoredOleObject::signature)
        return QStringLiteral("(bin)");
    // The name lies inside the examined head of the object; an offset or a name beyond the bytes
    // the array holds reads as no name rather than as memory after it.
    return u'(' + StoredOleObject::TypeNameOf(bytes, oleExaminedBytes) + u')';
}

} // namespace basPimGrid
