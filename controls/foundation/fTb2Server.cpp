// The control library as a server: its type library and the classes hosts create by ProgID.
#include "ComServer.h"
#include "cbo.h"
#include "chk.h"
#include "mtb.h"
#include "opt.h"
#include "ppt.h"
#include "tbv.h"
#include "txt.h"

namespace {
// Built on the first call and kept until the program ends, so the reference handed out stays valid
// and later calls get the same table.
const ServerInfo &fTb2ServerInfo()
{
    // An entry gives ProgID, class identifier, class name and a factory. The factories are lambdas
    // that run only when called, so filling the table creates no control. Hosts find a class by
    // its ProgID or identifier, so changing either cuts off those already using it.
    static const ServerInfo info{
        QStringLiteral("{3A7C5E10-8B2D-4F6A-9E41-C0D5B2F7A801}"),
        QStringLiteral("fernquillTb2"),
        QStringLiteral("2.0"),
        {
            {QStringLiteral("fernquillTb2.mtb"), QStringLiteral("{3A7C5E21-8B2D-4F6A-9E41-C0D5B2F7A801}"),
             QStringLiteral("mtb"), [] { return com::makeWidgetObject<mtb>(); }},
            {QStringLiteral("fernquillTb2.txt"), QStringLiteral("{3A7C5E22-8B2D-4F6A-9E41-C0D5B2F7A801}"),
             QStringLiteral("txt"), [] { return com::makeWidgetObject<txt>(); }},
            {QStringLiteral("fernquillTb2.chk"), QStringLiteral("{3A7C5E23-8B2D-4F6A-9E41-C0D5B2F7A801}"),
             QStringLiteral("chk"), [] { return com::makeWidgetObject<chk>(); }},
            {QStringLiteral("fernquillTb2.tbv"), QStringLiteral("{3A7C5E30-8B2D-4F6A-9E41-C0D5B2F7A801}"),
             QStringLiteral("tbv"), [] { return com::makeWidgetObject<tbv>(); }},
            {QStringLiteral("fernquillTb2.cbo"), QStringLiteral("{E985938A-D866-11D2-AEBE-0080AD00724A}"),
             QStringLiteral("cbo"), [] { return com::makeWidgetObject<cbo>(); }},
            {QStringLiteral("fernquillTb2.opt"), QStringLiteral("{3A7C5E26-8B2D-4F6A-9E41-C0D5B2F7A801}"),
             QStringLiteral("opt"), [] { return com::makeWidgetObject<opt>(); }},
            {QStringLiteral("fernquillTb2.ppt"), QStringLiteral("{3A7C5E27-8B2D-4F6A-9E41-C0D5B2F7A801}"),
             QStringLiteral("ppt"), [] { return com::makeWidgetObject<ppt>(); }},
        },
    };
    return info;
}
} // namespace

// The macro is given the function itself, not its result, so this line does not build the table.
FQ_EXPORT_COM_SERVER(fTb2ServerInfo)
