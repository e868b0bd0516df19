#pragma once
// Users and groups of a catalog. No supported engine keeps them per database file, so the collections
// stay empty and refuse additions.

#include "Collection.h"

namespace adox {

class User
{
public:
    explicit User(QString name)
        : m_name(std::move(name))
    {
    }
    QString Name() const { return m_name; }

private:
    QString m_name;
};

class Users : public Collection<User>
{
public:
    void Append(const QString &name, const QString &password = {});
    void Delete(const Variant &indexOrName);
};

using Group = User;
using Groups = Users;

} // namespace adox
