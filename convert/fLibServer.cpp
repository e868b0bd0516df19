// The library's classes as a server: ProgIDs, class ids and the self-registration exports.
#include "ComServer.h"
#include "Convert.h"
#include "Util.h"

namespace {
const ServerInfo &fLibServerInfo()
{
    // Built on the first call and kept until the program ends. The factories make a new object at
    // each call, so a Util created through this table is a different one from the shared object
    // that Util::instance() returns.
    static const ServerInfo info{
        QStringLiteral("{6B0E4C21-3F5A-4E7D-9C1B-52A8D3F0E501}"),
        QStringLiteral("fernquillLib"),
        QStringLiteral("5.5"),
        {
            {QStringLiteral("fernquillLib.Convert"), QStringLiteral("{6B0E4C22-3F5A-4E7D-9C1B-52A8D3F0E501}"),
             QStringLiteral("Convert"), [] { return std::make_shared<Convert>(); }},
            {QStringLiteral("fernquillLib.Util"), QStringLiteral("{6B0E4C23-3F5A-4E7D-9C1B-52A8D3F0E501}"),
             QStringLiteral("Util"), [] { return std::make_shared<Util>(); }},
        },
    };
    return info;
}
} // namespace

FQ_EXPORT_COM_SERVER(fLibServerInfo)
