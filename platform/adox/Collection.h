/*
 * Items are held through shared pointers in a vector that stays empty until a reading call runs
 * load(), which calls the loader at most once per Refresh. Lookups, counting and iteration all
 * pass through load(), so setLoader only stores the function and marks the collection stale.
 */
#pragma once
// A catalog collection: items by position from 0 or by name (any case), filled from the database on
// first use and again after Refresh.

#include "AdoEnums.h"
#include "Conversions.h"
#include "ProviderError.h"
#include "Variant.h"

#include <functional>
#include <memory>
#include <vector>

namespace adox {

template<typename T> class Collection
{
public:
    int Count() const
    {
        load();
        return int(m_items.size());
    }
    // Raises 3265 when there is no such item.
    std::shared_ptr<T> Item(const Variant &indexOrName) const
    {
        // A string is matched only as a name, so "0" finds an item named 0, not the first item.
        load();
        if (indexOrName.vt() == vbString) {
            if (auto item = find(indexOrName.stringValue()))
                return item;
            ado::raiseAdo(ado::err::ItemNotFound, QStringLiteral("ADOX"));
        }
        int index = -1;
        try {
            index = CLng(indexOrName);
        } catch (const ComError &) {
            ado::raiseAdo(ado::err::ItemNotFound, QStringLiteral("ADOX"));
        }
        if (index < 0 || index >= int(m_items.size()))
            ado::raiseAdo(ado::err::ItemNotFound, QStringLiteral("ADOX"));
        return m_items[size_t(index)];
    }
    std::shared_ptr<T> Item(const QString &name) const { return Item(Variant(name)); }
    std::shared_ptr<T> Item(int index) const { return Item(Variant(int32_t(index))); }
    // Returns the first match, or null where Item would raise.
    std::shared_ptr<T> find(const QString &name) const
    {
        load();
        for (const auto &item : m_items)
            if (item->Name().compare(name, Qt::CaseInsensitive) == 0)
                return item;
        return nullptr;
    }
    void Refresh()
    {
        // Items a caller already holds survive through their shared pointers, but iterators do
        // not.
        m_loaded = false;
        m_items.clear();
    }
    auto begin() const
    {
        load();
        return m_items.begin();
    }
    auto end() const
    {
        load();
        return m_items.end();
    }

    // For the catalog objects.
    void setLoader(std::function<std::vector<std::shared_ptr<T>>()> loader)
    {
        m_loader = std::move(loader);
        Refresh();
    }
    void add(std::shared_ptr<T> item)
    {
        // Loading first matters: a later load would assign over m_items and drop the new item.
        load();
        m_items.push_back(std::move(item));
    }
    void remove(const std::shared_ptr<T> &item)
    {
        // Matches by pointer identity, not by name.
        m_items.erase(std::remove(m_items.begin(), m_items.end(), item), m_items.end());
    }

protected:
    void load() const
    {
        if (m_loaded)
            return;
        // Set before the call so that a loader which reads this collection does not recurse.
        m_loaded = true;
        if (m_loader)
            m_items = m_loader();
    }

    mutable std::vector<std::shared_ptr<T>> m_items;
    // Starts true, so without a loader the collection is simply empty.
    mutable bool m_loaded = true;
    std::function<std::vector<std::shared_ptr<T>>()> m_loader;
};

} // namespace adox
