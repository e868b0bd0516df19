/*
 * Keeps named values in a flat list and turns that list into JSON text and back. Lookups walk the
 * list and compare names without case, which keeps the order of writing and lets WriteProperty
 * hold one entry per name. For the text form, encode and decode work as a pair: a value becomes an
 * object with its type code and payload, arrays recurse into their elements, and decode picks the
 * constructor from the code. A change to how one of them treats a type has to be matched in the
 * other.
 */
#include "PropertyBag.h"

#include "ComError.h"
#include "Conversions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

namespace {
// Decimals are written with toInvariantString, so decode has to parse them under the C locale.
// Under a locale that groups digits with a point, the text 1.5 would not be read as one and a
// half.
const QLocale &invariant()
{
    static const QLocale c = QLocale::c();
    return c;
}

// A Long of 3 becomes {"t":3,"v":3}, to which toText adds the name as "n". Empty, Null and object
// values get the type code alone, which is all decode needs to rebuild them.
QJsonValue encode(const Variant &v)
{
    QJsonObject o;
    o.insert(QStringLiteral("t"), int(v.vt()));
    if (v.isArray()) {
        const SafeArray &a = v.arrayValue();
        if (a.dims() > 1)
            raiseError(vbErr::InvalidPropertyValue,
                       QStringLiteral("Only one-dimensional arrays can be stored"));
        // The lower bound also marks an array as allocated: decode takes an array without "lb" as
        // unallocated, so the bound is written even when it is 0.
        if (a.isAllocated())
            o.insert(QStringLiteral("lb"), a.lbound());
        if (v.isByteArray()) {
            // One Base64 string stands for all the bytes, where the general branch would write an
            // object per element.
            o.insert(QStringLiteral("v"), QString::fromLatin1(a.bytes().toBase64()));
        } else {
            QJsonArray items;
            for (int64_t i = 0; i < a.count(); ++i)
                items.append(encode(a.atFlat(i)));
            o.insert(QStringLiteral("v"), items);
        }
        return o;
    }
    switch (v.vt()) {
    case vbEmpty:
    case vbNull:
    case vbObject:
    case vbDataObject:
        break;
    case vbInteger:
        o.insert(QStringLiteral("v"), v.integerValue());
        break;
    case vbLong:
    case vbError:
        o.insert(QStringLiteral("v"), v.longValue());
        break;
    case vbByte:
        o.insert(QStringLiteral("v"), v.byteValue());
        break;
    case vbBoolean:
        o.insert(QStringLiteral("v"), v.boolValue());
        break;
    case vbSingle:
        // A finite Single widens to a double without loss, so decode can narrow it back to the
        // same value.
        o.insert(QStringLiteral("v"), double(v.singleValue()));
        break;
    case vbDouble:
        o.insert(QStringLiteral("v"), v.doubleValue());
        break;
    case vbDate:
        o.insert(QStringLiteral("v"), v.dateValue());
        break;
    case vbCurrency:
        // Text keeps every digit of the scaled integer, whereas a reader that holds JSON numbers
        // as doubles is exact only up to 2^53.
        o.insert(QStringLiteral("v"), QString::number(v.currencyValue().scaled));
        break;
    case vbDecimal:
        o.insert(QStringLiteral("v"), v.decimalValue().toInvariantString());
        break;
    case vbString:
        o.insert(QStringLiteral("v"), v.stringValue());
        break;
    default:
        break;
    }
    return o;
}

[[noreturn]] void bad()
{
    raiseError(vbErr::InvalidPropertyValue);
}

Variant decode(const QJsonValue &j, int depth)
{
    // Elements of an array are decoded one level deeper than the array, so the limit stops deeply
    // nested text from exhausting the stack. The property's own value is level 0.
    if (!j.isObject() || depth > 64)
        bad();
    const QJsonObject o = j.toObject();
    const int t = o.value(QStringLiteral("t")).toInt(-1);
    const QJsonValue v = o.value(QStringLiteral("v"));
    if (t & vbArray) {
        const VarType element = VarType(t & ~vbArray);
        if (!o.contains(QStringLiteral("lb")))
            return Variant(SafeArray());
        const int lb = o.value(QStringLiteral("lb")).toInt();
        if (element == vbByte)
            return Variant::byteArray(QByteArray::fromBase64(v.toString().toLatin1()), lb);
        if (!v.isArray())
            bad();
        std::vector<Variant> items;
        for (const QJsonValue &item : v.toArray())
            items.push_back(decode(item, depth + 1));
        // The upper bound is worked out in 64 bits before it is narrowed: a lower bound of 1 with
        // three items gives 1 to 3, and a lower bound of 0 with no items gives an upper bound of
        // -1.
        SafeArray a(element, lb, int32_t(lb + int64_t(items.size()) - 1));
        for (size_t i = 0; i < items.size(); ++i)
            a.setFlat(int64_t(i), items[i]);
        return Variant(a);
    }
    switch (t) {
    case vbEmpty:
        return Variant();
    case vbNull:
        return Variant::null();
    case vbObject:
    case vbDataObject:
        return Variant::nothing();
    case vbInteger:
        return Variant(int16_t(v.toInt()));
    case vbLong:
        return Variant(int32_t(v.toInt()));
    case vbError:
        return Variant::error(int32_t(v.toInt()));
    case vbByte:
        return Variant(uint8_t(v.toInt()));
    case vbBoolean:
        return Variant(v.toBool());
    case vbSingle:
        return Variant(float(v.toDouble()));
    case vbDouble:
        return Variant(v.toDouble());
    case vbDate:
        return Variant::date(v.toDouble());
    case vbCurrency: {
        bool ok = false;
        const qlonglong scaled = v.toString().toLongLong(&ok);
        if (!ok)
            bad();
        return Variant(Currency{scaled});
    }
    case vbDecimal: {
        const auto d = parseLocaleDecimal(v.toString(), invariant());
        if (!d)
            bad();
        return Variant(*d);
    }
    case vbString:
        return Variant(v.toString());
    default:
        bad();
    }
}
} // namespace

Variant PropertyBag::ReadProperty(const QString &name, const Variant &defaultValue) const
{
    // A stored Empty is returned as it stands; the default answers only for an absent name.
    for (const auto &[key, value] : m_entries)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return defaultValue;
}

void PropertyBag::WriteProperty(const QString &name, const Variant &value, const Variant &defaultValue)
{
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [&](const auto &e) { return e.first.compare(name, Qt::CaseInsensitive) == 0; });
    // Without a default the default is Empty, which only Empty itself equals (an empty text or a zero is
    // a value of its own).
    const bool isDefault = defaultValue.isEmpty() ? value.isEmpty() : value == defaultValue;
    if (isDefault) {
        if (it != m_entries.end())
            m_entries.erase(it);
        return;
    }
    // An overwritten entry keeps its place and the spelling it was first written with. One that
    // was removed as a default and is written again goes to the end.
    if (it != m_entries.end())
        it->second = value;
    else
        m_entries.emplace_back(name, value);
}

bool PropertyBag::contains(const QString &name) const
{
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&](const auto &e) { return e.first.compare(name, Qt::CaseInsensitive) == 0; });
}

QString PropertyBag::toText() const
{
    QJsonArray list;
    for (const auto &[key, value] : m_entries) {
        // Only an object that is itself the property's value is left out. One inside an array
        // still gets its type code from encode, so it comes back as Nothing and the elements after
        // it keep their positions.
        if (value.isObject())
            continue;
        QJsonObject entry = encode(value).toObject();
        entry.insert(QStringLiteral("n"), key);
        list.append(entry);
    }
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

PropertyBag PropertyBag::fromText(const QString &text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        bad();
    PropertyBag bag;
    for (const QJsonValue &entry : doc.array()) {
        // An entry that is not an object yields an empty name here and is refused like a nameless
        // one.
        const QString name = entry.toObject().value(QStringLiteral("n")).toString();
        if (name.isEmpty())
            bad();
        // Appended directly, because WriteProperty without a default would drop a stored Empty.
        bag.m_entries.emplace_back(name, decode(entry, 0));
    }
    return bag;
}
