#pragma once
// The fields of a recordset, by position from 0 or by name (any case).

#include "Field.h"

#include <memory>
#include <vector>

namespace ado {

class Fields
{
public:
    int Count() const { return int(m_items.size()); }
    // Raises 3265 when there is no such field. The field is handed out as held (no count taken on the
    // way), since reading a value through it is done for every field of every row.
    const std::shared_ptr<Field> &Item(const Variant &indexOrName) const;
    const std::shared_ptr<Field> &Item(int index) const;
    const std::shared_ptr<Field> &Item(const QString &name) const { return Item(Variant(name)); }
    // Position of a field by name, -1 when none.
    int indexOf(const QString &name) const;
    // A new field of a fabricated recordset: only before it is opened (3705 when open).
    void Append(const QString &name, DataTypeEnum type, int definedSize = 0,
                int attributes = adFldUnspecified, const Variant &fieldValue = Variant::missing());

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    friend class Recordset;
    Recordset *m_owner = nullptr;
    std::vector<std::shared_ptr<Field>> m_items;
};

} // namespace ado
