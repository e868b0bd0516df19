#pragma once
// The objects of one database: tables, views, procedures, users and groups; changes are carried out as
// DDL on the active connection.
//
//   auto cat = std::make_shared<adox::Catalog>();
//   cat->setActiveConnection(cnn);
//   for (const auto &t : cat->Tables()) ...

#include "Connection.h"
#include "Procedure.h"
#include "Table.h"
#include "User.h"
#include "View.h"

#include <memory>

namespace adox {

class Catalog : public std::enable_shared_from_this<Catalog>
{
public:
    Catalog();

    std::shared_ptr<ado::Connection> ActiveConnection() const { return m_connection; }
    void setActiveConnection(std::shared_ptr<ado::Connection> connection);
    // A connection string: opens a new connection.
    void setActiveConnection(const QString &connectionString);
    // Makes a new database (a file that must not exist yet) and connects to it.
    std::shared_ptr<ado::Connection> Create(const QString &connectionString);

    adox::Tables &Tables() { return m_tables; }
    adox::Views &Views() { return m_views; }
    adox::Procedures &Procedures() { return m_procedures; }
    adox::Users &Users() { return m_users; }
    adox::Groups &Groups() { return m_groups; }

    // For the catalog objects: the open connection (3709 without one), its dialect and its catalog.
    ado::Connection &connection() const;
    QString quote(const QString &name) const;
    // A name as statements write it, quoted: schema-qualified where the engine has schemas (unqualified,
    // so in the default schema, when none is given), else catalog-qualified.
    QString qualified(const QString &name, const QString &schema = {}) const;
    QString catalogName() const;
    // Runs statements all or nothing.
    void run(const QStringList &statements) const;
    void reload();

private:
    std::shared_ptr<ado::Connection> m_connection;
    adox::Tables m_tables;
    adox::Views m_views;
    adox::Procedures m_procedures;
    adox::Users m_users;
    adox::Groups m_groups;
};

// Whether the table of `sqlName` (quoted and qualified as statements write it) holds a row; reads one at
// most.
bool tableHoldsRows(ado::Connection &cnn, const QString &sqlName);

// Copies a database into a new, compacted file (JRO's JetEngine).
class JetEngine
{
public:
    // source and destination: connection strings or plain file names. The destination must not exist.
    void CompactDatabase(const QString &source, const QString &destination);
};

} // namespace adox
