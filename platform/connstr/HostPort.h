#pragma once
// A server named in a connection string's data source: "host", "host:port", or an IPv6 address in
// brackets, "[address]" or "[address]:port". The data layer opens a server by it and the connection dialog
// shows it, so both read it alike.

#include <QString>

namespace connstr {

struct HostPort
{
    QString host;
    // The port as written after the host; empty when none is. Not checked: whoever connects decides what
    // a port that is no number means.
    QString port;
};

// The host and port of a data source, spaces around it aside. A bare IPv6 address (more than one colon)
// and an unclosed bracket are the host as written.
HostPort splitHostPort(const QString &dataSource);

} // namespace connstr
