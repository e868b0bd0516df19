#pragma once
// The parameters of a command, by position from 0 or by name (any case).

#include "Parameter.h"

#include <memory>
#include <vector>

namespace ado {

class Command;

class Parameters
{
public:
    int Count() const { return int(m_items.size()); }
    std::shared_ptr<Parameter> Item(const Variant &indexOrName) const; // 3265 when missing
    std::shared_ptr<Parameter> Item(int index) const { return Item(Variant(int32_t(index))); }
    // Appends a parameter; 3001 for a null one; 3367 for a name already there.
    void Append(std::shared_ptr<Parameter> parameter);
    void Delete(const Variant &indexOrName);
    // Asks the provider how many parameters the command text has and lists them unnamed.
    void Refresh();

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    friend class Command;
    Command *m_owner = nullptr;
    std::vector<std::shared_ptr<Parameter>> m_items;
};

} // namespace ado
