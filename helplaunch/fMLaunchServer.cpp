// The help launcher as a server: the control a host places by ProgID.
#include "ComServer.h"
#include "fqLaunch.h"

namespace {
const ServerInfo &fMLaunchServerInfo()
{
    static const ServerInfo info{
        QStringLiteral("{11198486-4C10-11D3-AF48-0080AD00724A}"),
        QStringLiteral("fernquillMsdnLauncher"),
        QStringLiteral("1.0"),
        {
            {QStringLiteral("fernquillMsdnLauncher.fqLaunch"),
             QStringLiteral("{11198488-4C10-11D3-AF48-0080AD00724A}"), QStringLiteral("fqLaunch"),
             [] { return com::makeWidgetObject<fqLaunch>(); }},
        },
    };
    return info;
}
} // namespace

FQ_EXPORT_COM_SERVER(fMLaunchServerInfo)
