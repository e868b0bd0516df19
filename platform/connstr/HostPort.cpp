/*
 * Cuts a trimmed data source into host and port: "[::1]:5432" gives "::1" and "5432".
 */
#include "HostPort.h"

namespace connstr {

HostPort splitHostPort(const QString &dataSource)
{
    HostPort hp{dataSource.trimmed(), QString()};
    if (hp.host.startsWith(u'[')) {
        const qsizetype close = hp.host.indexOf(u']');
        if (close > 0) {
            // The port is taken first, while host still holds the bracketed text.
            if (hp.host.mid(close + 1).startsWith(u':'))
                hp.port = hp.host.mid(close + 2);
            hp.host = hp.host.mid(1, close - 1);
        }
    } else if (hp.host.count(u':') == 1) {
        hp.port = hp.host.section(u':', 1);
        hp.host = hp.host.section(u':', 0, 0);
    }
    return hp;
}

} // namespace connstr
