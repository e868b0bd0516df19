#pragma once
// A view or a stored procedure of a catalog: a name and the command that defines it.

#include "Collection.h"
#include "Command.h"

#include <memory>

namespace adox {

class Catalog;

class View
{
public:
    View(QString name, std::shared_ptr<ado::Command> command)
        : m_name(std::move(name))
        , m_command(std::move(command))
    {
    }
    QString Name() const { return m_name; }
    // The schema the view lies in; empty where the engine has none.
    QString schemaName() const { return m_schema; }
    void setSchemaName(const QString &schema) { m_schema = schema; }
    std::shared_ptr<ado::Command> Command() const { return m_command; }
    Variant DateCreated() const { return Variant::null(); }
    Variant DateModified() const { return Variant::null(); }

private:
    QString m_name;
    QString m_schema;
    std::shared_ptr<ado::Command> m_command;
};

class Views : public Collection<View>
{
public:
    void Append(const QString &name, const std::shared_ptr<ado::Command> &command);
    void Delete(const Variant &indexOrName);

private:
    friend class Catalog;
    std::weak_ptr<Catalog> m_catalog;
};

} // namespace adox
