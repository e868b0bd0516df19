#include "CFald.h"

#include "ComError.h"
#include "ComServer.h"
#include "ViewerForm.h"
#include "basFald.h"

CFald::CFald()
{
    basFald::Main();
    // The window list is made before the instance, so that it outlives a thread's instance.
    basFald::windows();
}

CFald::~CFald()
{
    basFald::closeAll();
}

CFald &CFald::instance()
{
    return globalObject<CFald>();
}

void CFald::View(const Variant &v)
{
    if (v.isNothing()) {
        basFald::MessageNothing();
        return;
    }
    const int kind = basFald::ViewType(v);
    if (kind == basFald::KindNone) {
        basFald::MessageUnknownType();
        return;
    }
    ViewerForm *window = basFald::newViewer(kind);
    basFald::OpenViewer(window, v);
}
