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
    // `definitionKnown` is false where the engine lists the object without its definition.
    View(QString name, std::shared_ptr<ado::Command> command, bool definitionKnown = true)
        : m_name(std::move(name))
        , m_command(std::move(command))
        , m_definitionKnown(definitionKnown)
    {
    }
    QString Name() const { return m_name; }
    // The schema the view lies in; empty where the engine has none.
    QString schemaName() const { return m_schema; }
    void setSchemaName(const QString &schema) { m_schema = schema; }
    // The command that defines it; 3251 where the engine does not give the definition.
    std::shared_ptr<ado::Command> Command() const
    {
        if (!m_definitionKnown)
            ado::raiseAdo(ado::err::FeatureNotAvailable, QStringLiteral("ADOX"));
        return m_command;
    }
    Variant DateCreated() const { return Variant::null(); }
    Variant DateModified() const { return Variant::null(); }
    // A property read by its name, as hosts that bind late and the object viewer read it; error 438 for
    // a name the object does not have.
    Variant property(const QString &name) const;

private:
    QString m_name;
    QString m_schema;
    std::shared_ptr<ado::Command> m_command;
    bool m_definitionKnown;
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
