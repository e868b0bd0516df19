// A server named in a connection string's data source, read into its host and port: the PostgreSQL driver
// connects by it and the connection dialog shows it.

#include "HostPort.h"

#include <gtest/gtest.h>

namespace {

TEST(HostPort, EachWayOfWritingAServerGivesItsHostAndPort)
{
    const struct
    {
        const char *written, *host, *port;
    } cases[] = {
        {"db.local", "db.local", ""},
        {"db.local:5433", "db.local", "5433"},
        {" 127.0.0.1:37017 ", "127.0.0.1", "37017"},
        {"[::1]:5440", "::1", "5440"},
        {"[::1]", "::1", ""},
        {"[fe80::1%eth0]:6000", "fe80::1%eth0", "6000"},
        // An IPv6 address without brackets has no room for a port; an unclosed bracket is no address.
        {"::1", "::1", ""},
        {"fe80::2:3", "fe80::2:3", ""},
        {"[::1:5440", "[::1:5440", ""},
        {"", "", ""},
        {"db.local:", "db.local", ""},
        // A port that is no number is handed on as written: the engine refuses it with its own words.
        {"db.local:abc", "db.local", "abc"},
        {"[::1]:x1", "::1", "x1"},
        // Text after the bracket that is no port is not taken for one.
        {"[::1]5440", "::1", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.written);
        const connstr::HostPort hp = connstr::splitHostPort(QString::fromLatin1(c.written));
        EXPECT_EQ(hp.host, QLatin1String(c.host));
        EXPECT_EQ(hp.port, QLatin1String(c.port));
    }
}

} // namespace
