#pragma once
// What the engine a connection reaches does: the one place the program asks. The engine's profile
// (ado::EngineProfile, written beside its driver) answers by the connection's driver name, else by the
// engine behind it; the connection's dialect object (COConnection) keeps one of these. Callers ask a fact
// named for what they decide, by connection, never which engine it is or a provider's name.

#include "DialectFacts.h"
#include "EngineProfile.h"

#include <QString>

namespace ado {
class Connection;
}

class Dialect
{
public:
    // A provider no profile names: standard SQL, nothing known of its engine.
    Dialect();
    Dialect(const QString &driverName, const QString &dbmsName);
    // The connection's driver name (DataBases::DriverName) and, when it is open, the engine behind it.
    static Dialect of(ado::Connection &connection);

    const QString &driverName() const { return m_driverName; }
    const ado::EngineProfile &profile() const { return *m_profile; }
    const ado::DialectFacts &facts() const { return m_profile->facts; }
    ado::DialectFacts::Engine engine() const { return m_profile->facts.engine; }
    // The section of the dialect file whose terms the engine speaks ("SQL_..."; "SQL_" the generic one).
    QString sqlIniSection() const { return QStringLiteral("SQL_") + m_profile->sqlSection; }

    // Unquoted names are upper case, and objects are described in the engine's data dictionary
    // (ALL_SOURCE, ALL_SEQUENCES...).
    bool describesObjectsInDictionary() const { return facts().objectsInDictionary; }
    // Scripts are read with "#" comments and BEGIN ... END bodies, a backslash in a literal escapes by the
    // session's mode, and the engine commits by itself around changes of structure.
    bool speaksMySqlScripts() const { return m_profile->hashComments(); }
    bool commitsDdlImplicitly() const { return m_profile->commitsDdlImplicitly(); }
    // New databases of this engine are files the program makes (a file database's "New").
    bool makesDatabaseFiles() const { return facts().makesDatabaseFiles; }
    // Saved queries are procedures, views included (their folder is "Procedures").
    bool queriesAreProcedures() const { return facts().queriesAreProcedures; }
    // The procedures rowset names each procedure with ";" and its group number.
    bool numbersProcedureNames() const { return facts().numbersProcedureNames; }
    // The catalogs rowset names the engine's data dictionary, which is no level of the tree.
    bool catalogsNameItsDictionary() const { return facts().catalogsNameItsDictionary; }
    // A trigger belongs to its table and takes no schema in its name.
    bool triggersTakeTheirTablesSchema() const { return facts().triggersTakeTheirTablesSchema; }
    // The statement naming the schema unqualified names fall in; empty where that is the user's schema.
    const QString &currentSchemaQuery() const { return facts().currentSchemaQuery; }

private:
    QString m_driverName;
    const ado::EngineProfile *m_profile;
};
