#pragma once
// The errors of a connection's last failed operation, cleared when the next one fails.

#include "Error.h"

#include <vector>

class ComError;

namespace ado {

class Errors
{
public:
    int Count() const { return int(m_items.size()); }
    // Raises 3265 outside 0 .. Count - 1.
    const Error &Item(int index) const;
    void Clear() { m_items.clear(); }
    void Refresh() {}

    // Records a failure: the engine's state and native code when it came from one.
    void add(const ComError &error);

private:
    std::vector<Error> m_items;
};

} // namespace ado
