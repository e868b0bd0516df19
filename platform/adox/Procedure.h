#pragma once
// A stored procedure of a catalog.

#include "View.h"

namespace adox {

class Procedure : public View
{
public:
    using View::View;
};

class Procedures : public Collection<Procedure>
{
public:
    void Append(const QString &name, const std::shared_ptr<ado::Command> &command);
    void Delete(const Variant &indexOrName);

private:
    friend class Catalog;
    std::weak_ptr<Catalog> m_catalog;
};

} // namespace adox
