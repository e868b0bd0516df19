// The interface library as a server: its type library and the one creatable class.
#include "ComServer.h"
#include "IFtbControl.h"

namespace {
const ServerInfo &fTbInt20ServerInfo()
{
    static const ServerInfo info{
        QStringLiteral("{9D41A7E0-2C6B-4F18-8E3A-7B15C0D24A01}"),
        QStringLiteral("FtbInterface"),
        QStringLiteral("2.0"),
        {
            {QStringLiteral("FtbInterface.IFtbControl"),
             QStringLiteral("{9D41A7E2-2C6B-4F18-8E3A-7B15C0D24A01}"), QStringLiteral("IFtbControl"),
             [] { return std::make_shared<IFtbControl>(); }},
        },
    };
    return info;
}
} // namespace

FQ_EXPORT_COM_SERVER(fTbInt20ServerInfo)
