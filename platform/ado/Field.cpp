/*
 * Reads and writes one column of a recordset's current record, and finds columns by position or
 * name. A field holds no value of its own: each read or write passes its index to the owning
 * recordset, while name and type come from its copy of the column description. Once detach() has
 * cleared the owner, value calls raise an error but the description can still be read.
 */
#include "Field.h"

#include "Conversions.h"
#include "Fields.h"
#include "ProviderError.h"
#include "Recordset.h"

namespace ado {

Field::Field(Recordset *owner, int index, ColumnInfo info, int attributes)
    : m_owner(owner)
    , m_index(index)
    , m_info(std::move(info))
    , m_attributes(attributes)
{
}

Recordset &Field::owner() const
{
    if (!m_owner)
        raiseAdo(err::ObjectNotInCollection, QStringLiteral("ADODB.Field"));
    return *m_owner;
}

Variant Field::Value() const
{
    return owner().fieldValue(m_index);
}

void Field::setValue(const Variant &value)
{
    owner().setFieldValue(m_index, value);
}

Variant Field::OriginalValue() const
{
    return owner().fieldOriginalValue(m_index);
}

Variant Field::UnderlyingValue() const
{
    return owner().fieldUnderlyingValue(m_index);
}

// Goes through Value(), so it needs an attached owner. A string counts UTF-16 units: "abc" in a
// column defined as 50 gives 3, while a number gives the defined size.
int Field::ActualSize() const
{
    const Variant v = Value();
    switch (v.vt()) {
    case vbNull:
    case vbEmpty:
        return 0;
    case vbString:
        return int(v.stringValue().size());
    default:
        if (v.isByteArray())
            return int(v.arrayValue().bytes().size());
        return m_info.definedSize;
    }
}

const std::shared_ptr<Field> &Fields::Item(int index) const
{
    if (index < 0 || index >= Count())
        raiseAdo(err::ItemNotFound, QStringLiteral("ADODB.Fields"));
    return m_items[size_t(index)];
}

const std::shared_ptr<Field> &Fields::Item(const Variant &indexOrName) const
{
    if (indexOrName.vt() == vbLong)
        return Item(int(indexOrName.longValue()));
    // A string is taken as a name, even when it holds digits: "2" looks for a column called 2.
    if (indexOrName.vt() == vbString) {
        const int i = indexOf(indexOrName.stringValue());
        if (i < 0)
            raiseAdo(err::ItemNotFound, QStringLiteral("ADODB.Fields"));
        return m_items[size_t(i)];
    }
    int index = -1;
    // Other types are converted to a position; a failed conversion is reported as a missing item.
    try {
        index = CLng(indexOrName);
    } catch (const ComError &) {
        raiseAdo(err::ItemNotFound, QStringLiteral("ADODB.Fields"));
    }
    if (index < 0 || index >= Count())
        raiseAdo(err::ItemNotFound, QStringLiteral("ADODB.Fields"));
    return m_items[size_t(index)];
}

int Fields::indexOf(const QString &name) const
{
    // Where names repeat, the lowest position wins.
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->Name().compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

void Fields::Append(const QString &name, DataTypeEnum type, int definedSize, int attributes,
                    const Variant &fieldValue)
{
    Q_UNUSED(fieldValue);
    if (!m_owner)
        raiseAdo(err::NotAllowedInContext, QStringLiteral("ADODB.Fields"));
    if (name.isEmpty())
        raiseAdo(err::InvalidArgument, QStringLiteral("ADODB.Fields"));
    ColumnInfo info;
    info.name = name;
    info.type = type;
    info.definedSize = definedSize;
    // ADO's adFldUnspecified is -1, all bits set, so it is tested before the masks; otherwise it
    // would also mark the column fixed and long.
    info.nullable = attributes == adFldUnspecified || (attributes & adFldIsNullable);
    info.fixedLength = attributes != adFldUnspecified && (attributes & adFldFixed);
    info.isLong = attributes != adFldUnspecified && (attributes & adFldLong);
    m_owner->appendFabricatedField(info, attributes);
}

} // namespace ado
