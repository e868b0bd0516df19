#pragma once
// One column of a recordset's current record.

#include "AdoEnums.h"
#include "Driver.h"
#include "Property.h"
#include "Variant.h"

#include <QObject>
#include <QString>

#include <memory>

namespace ado {

class Recordset;

class Field : public QObject, public std::enable_shared_from_this<Field>
{
    Q_OBJECT
    // Read by name, for hosts that bind late and for the object viewer.
    Q_CLASSINFO("DefaultProperty", "Value")
    Q_PROPERTY(QString Name READ Name)
    Q_PROPERTY(Variant Value READ Value)
    Q_PROPERTY(Variant OriginalValue READ OriginalValue)
    Q_PROPERTY(Variant UnderlyingValue READ UnderlyingValue)
    Q_PROPERTY(int Type READ Type)
    Q_PROPERTY(int DefinedSize READ DefinedSize)
    Q_PROPERTY(int ActualSize READ ActualSize)
    Q_PROPERTY(int Precision READ Precision)
    Q_PROPERTY(int NumericScale READ NumericScale)
    Q_PROPERTY(int Attributes READ Attributes)
public:
    Field(Recordset *owner, int index, ColumnInfo info, int attributes);

    QString Name() const { return m_info.name; }
    DataTypeEnum Type() const { return m_info.type; }
    int DefinedSize() const { return m_info.definedSize; }
    int ActualSize() const;
    int Precision() const { return m_info.precision; }
    int NumericScale() const { return m_info.numericScale; }
    int Attributes() const { return m_attributes; }

    // The value of the current record, with the edit in progress; 3021 without a current record.
    Variant Value() const;
    // Stores the value in the edit buffer (starting an edit); converted to the field's type.
    void setValue(const Variant &value);
    // The value as last read from the database.
    Variant OriginalValue() const;
    // The value the database holds now.
    Variant UnderlyingValue() const;

    ado::Properties &Properties() { return m_properties; }

    // For the recordset.
    const ColumnInfo &info() const { return m_info; }
    int index() const { return m_index; }
    void detach() { m_owner = nullptr; }
    void setAttributes(int attributes) { m_attributes = attributes; }

private:
    Recordset &owner() const;

    Recordset *m_owner;
    int m_index;
    ColumnInfo m_info;
    int m_attributes;
    ado::Properties m_properties;
};

} // namespace ado
