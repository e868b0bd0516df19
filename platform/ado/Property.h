#pragma once
// A dynamic property of a connection, command, recordset or field: name, value, type and attributes.

#include "AdoEnums.h"
#include "Variant.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace ado {

class Property
{
public:
    Property(QString name, Variant value, int attributes = adPropRead)
        : m_name(std::move(name))
        , m_value(std::move(value))
        , m_attributes(attributes)
    {
    }

    const QString &Name() const { return m_name; }
    Variant Value() const { return m_getter ? m_getter() : m_value; }
    // Raises 3251 for a read-only property.
    void setValue(const Variant &value);
    // The ADO type of the value (adInteger, adBSTR, adBoolean...).
    DataTypeEnum Type() const;
    int Attributes() const { return m_attributes; }

    // Live properties read their value from the object each time and may act on a change.
    void setGetter(std::function<Variant()> getter) { m_getter = std::move(getter); }
    void setSetter(std::function<void(const Variant &)> setter)
    {
        m_setter = std::move(setter);
        m_attributes |= adPropWrite;
    }

private:
    QString m_name;
    Variant m_value;
    int m_attributes;
    std::function<Variant()> m_getter;
    std::function<void(const Variant &)> m_setter;
};

// The ordered collection of an object's dynamic properties; Item by index or by name (any case).
class Properties
{
public:
    int Count() const { return int(m_items.size()); }
    // Raises 3265 when there is no such property.
    Property &Item(const Variant &indexOrName);
    Property &Item(int index) { return Item(Variant(int32_t(index))); }
    Property &Item(const QString &name) { return Item(Variant(name)); }
    Property *find(const QString &name);
    // Adds a property, or replaces the one with the same name.
    Property &add(const QString &name, const Variant &value, int attributes = adPropRead);
    void clear() { m_items.clear(); }

private:
    std::vector<std::unique_ptr<Property>> m_items;
};

} // namespace ado
