#pragma once
// Where a control keeps its design-time state in its host: property names to values, in the order they
// were written, with a text form the host stores in its own files.

#include "Variant.h"

#include <QString>

#include <utility>
#include <vector>

class PropertyBag
{
public:
    // The stored value, or `defaultValue` when the bag has none under that name (names ignore case).
    Variant ReadProperty(const QString &name, const Variant &defaultValue = Variant()) const;
    // Stores the value; a value equal to `defaultValue` is not stored (and an older entry is removed), so
    // a bag holds only what differs from the defaults.
    void WriteProperty(const QString &name, const Variant &value, const Variant &defaultValue = Variant());
    bool contains(const QString &name) const;
    const std::vector<std::pair<QString, Variant>> &entries() const { return m_entries; }
    void clear() { m_entries.clear(); }

    // Text form: JSON, one entry per property with its type code. Objects are not stored.
    QString toText() const;
    // Error 380 when the text is not a property bag's text form.
    static PropertyBag fromText(const QString &text);

private:
    std::vector<std::pair<QString, Variant>> m_entries;
};
