#pragma once
// Which engine an open connection reaches: the name its dialect is known by and its engine's profile.
// Apart from EngineProfile so that the engines' table needs nothing of the connection.

#include <QString>

namespace ado {

class Connection;
struct EngineProfile;

// The name a connection's dialect is known by, its driver name: its provider; for the ODBC provider "~"
// and the ODBC driver's file name (empty while the connection is closed); for a SQLite file opened through
// the Jet provider "SQLite".
QString driverName(Connection &connection);
// The DBMS name the connection's engine reports; empty while it is closed or where it tells none.
QString dbmsName(Connection &connection);
// The profile of the connection's engine, by its driver name and the DBMS name behind it.
const EngineProfile &profileOf(Connection &connection);

} // namespace ado
