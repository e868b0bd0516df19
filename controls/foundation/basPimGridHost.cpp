/*
 * Finds the table control that a field control belongs to and passes help ids on to the field's
 * inner windows. The control is first traced to its extender, which supplies the data binding, the
 * containers and the form. Without an extender the search climbs the window parents instead.
 * Candidates on either path are judged by AsTbv.
 */
#include "basPimGridHost.h"

#include "ComError.h"
#include "Controls.h"
#include "Extender.h"
#include "FieldHost.h"
#include "Form.h"
#include "LateBinding.h"
#include "LibraryApp.h"

#include <QWidget>

namespace basPimGrid {

namespace {

Extender *extenderOf(const QObject *objExtender)
{
    if (auto *e = qobject_cast<Extender *>(const_cast<QObject *>(objExtender)))
        return e;
    return Extender::of(objExtender);
}

bool isEmptySource(const Variant &source)
{
    if (source.isObject())
        return source.object() == nullptr;
    return source.vt() == vbString ? source.stringValue().isEmpty() : source.isEmpty();
}

} // namespace

QObject *AsTbv(QObject *obj)
{
    if (!obj)
        return nullptr;
    if (qobject_cast<FieldHost *>(obj))
        return obj;
    // For an extender its own control decides; the late-bound property below is not tried.
    if (auto *e = qobject_cast<Extender *>(obj))
        return e->object() && qobject_cast<FieldHost *>(e->object()) ? e->object() : nullptr;
    QObject *inner = nullptr;
    // Other objects are asked by name for an inner object; one that raises an error is simply no
    // table control, and Err is left clear.
    try {
        const Variant v = getProperty(obj, QStringLiteral("object"));
        inner = v.isObject() ? v.object() : nullptr;
    } catch (const ComError &) {
        Err().Clear();
    }
    return inner && qobject_cast<FieldHost *>(inner) ? inner : nullptr;
}

QObject *FindParentTbv(const QObject *objExtender, bool fContainerOnly)
{
    Extender *e = extenderOf(objExtender);
    if (!e) {
        // The climb begins at the control itself, so the comparison with objExtender keeps a table
        // control from being its own parent.
        for (auto *w = qobject_cast<const QWidget *>(objExtender); w; w = w->parentWidget())
            if (QObject *tbv = AsTbv(const_cast<QWidget *>(w)); tbv && tbv != objExtender)
                return tbv;
        return nullptr;
    }
    if (!fContainerOnly && isEmptySource(e->DataSource()) && !e->DataMember().isEmpty()) {
        Extender *named = e->host()->find(e->DataMember());
        // A data member that names no table control ends the search here; the containers are not
        // tried as a second choice.
        return named ? AsTbv(named) : nullptr;
    }
    for (Extender *c = e->containerExtender(); c; c = c->containerExtender())
        if (QObject *tbv = AsTbv(c))
            return tbv;
    return nullptr;
}

void ShowControlHelp(const QObject *objExtender, const QList<QWidget *> &colControls)
{
    Extender *e = extenderOf(objExtender);
    if (!e)
        return;
    const int whatsThis = e->WhatsThisHelpID();
    int context = e->HelpContextID();
    if (Form *form = e->Parent()) {
        LibraryApp::instance().setHelpFile(form->HelpFile());
        // Only the context id falls back on the form; a WhatsThisHelpID of 0 is passed on as 0.
        if (context == 0)
            context = form->HelpContextID();
    }
    for (QWidget *w : colControls) {
        if (!w)
            continue;
        w->setProperty("WhatsThisHelpID", whatsThis);
        w->setProperty("HelpContextID", context);
    }
}

} // namespace basPimGrid
