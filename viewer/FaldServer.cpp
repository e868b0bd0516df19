// The library's classes as a server: its type library and CFald, with their ids.
#include "CFald.h"
#include "ComServer.h"

namespace {
const ServerInfo &faldServerInfo()
{
    static const ServerInfo info{
        QStringLiteral("{291FAB95-2AEE-11D3-AF13-0080AD00724A}"),
        QStringLiteral("fernquillAld"),
        QStringLiteral("2.0"),
        {
            {QStringLiteral("fernquillAld.CFald"), QStringLiteral("{B8C96E66-6112-11D3-AF5F-0080AD00724A}"),
             QStringLiteral("CFald"), [] { return std::make_shared<CFald>(); }},
        },
    };
    return info;
}
} // namespace

FQ_EXPORT_COM_SERVER(faldServerInfo)
