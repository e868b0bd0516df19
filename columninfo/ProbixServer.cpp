// The column-information module as a server: the one class the design-time pages create by ProgID.
#include "ColumnsInfo.h"
#include "ComServer.h"

namespace {
const ServerInfo &probixServerInfo()
{
    static const ServerInfo info{
        QStringLiteral("{8876B2C1-9F14-11D2-AE73-0080AD00724A}"),
        QStringLiteral("Probix 1.0 Typbibliothek"),
        QStringLiteral("1.0"),
        {
            {QStringLiteral("Probix.ColumnsInfo.1"), QStringLiteral("{8876B2D2-9F14-11D2-AE73-0080AD00724A}"),
             QStringLiteral("ColumnsInfo-Klasse"), [] { return std::make_shared<ColumnsInfo>(); },
             QStringLiteral("Probix.ColumnsInfo")},
        },
    };
    return info;
}
} // namespace

FQ_EXPORT_COM_SERVER(probixServerInfo)
