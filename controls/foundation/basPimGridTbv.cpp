/*
 * Looks up the table control of a field control, hands out help ids and gives access to the
 * library's help file. One test, isTableControl, decides what counts as a table control, whether
 * the object came from a name, a container or a window parent. The widget form of the help call
 * only converts its list, so the choice of ids is made in ApplyHelpIds alone.
 */
#include "basPimGridTbv.h"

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

// A null object, an empty string and an Empty variant all count as no source, which lets the data
// member name the table control.
bool isEmptySource(const Variant &source)
{
    if (source.isObject())
        return source.object() == nullptr;
    return source.vt() == vbString ? source.stringValue().isEmpty() : source.isEmpty();
}

// Null gives false, so callers can pass an extender's object or an inner object unchecked.
bool isTableControl(QObject *object)
{
    return object && qobject_cast<FieldHost *>(object);
}

} // namespace

QString LibraryHelpFile()
{
    return LibraryApp::instance().HelpFile();
}

void setLibraryHelpFile(const QString &file)
{
    LibraryApp::instance().setHelpFile(file);
}

QObject *AsTableControl(QObject *object)
{
    if (!object)
        return nullptr;
    if (isTableControl(object))
        return object;
    if (auto *e = qobject_cast<Extender *>(object))
        return isTableControl(e->object()) ? e->object() : nullptr;
    // Stays null when the property raises an error or holds no object, and the last test then
    // turns it away.
    QObject *inner = nullptr;
    goPastAndClear("an object without an inner object is no table control", [&] {
        const Variant v = getProperty(object, QStringLiteral("object"));
        inner = v.isObject() ? v.object() : nullptr;
    });
    return isTableControl(inner) ? inner : nullptr;
}

QObject *FindParentTableControl(const QObject *objExtender, bool fContainerOnly)
{
    Extender *e = extenderOf(objExtender);
    if (!e) {
        for (auto *w = qobject_cast<const QWidget *>(objExtender); w; w = w->parentWidget())
            if (QObject *t = AsTableControl(const_cast<QWidget *>(w)); t && t != objExtender)
                return t;
        return nullptr;
    }
    if (!fContainerOnly && isEmptySource(e->DataSource()) && !e->DataMember().isEmpty()) {
        // Without a host no name can be looked up; the result is then nullptr, and the containers
        // are not searched either.
        Extender *named = e->host() ? e->host()->find(e->DataMember()) : nullptr;
        return named ? AsTableControl(named) : nullptr;
    }
    // Starts one level above the control, so the nearest enclosing table control wins.
    for (Extender *c = e->containerExtender(); c; c = c->containerExtender())
        if (QObject *t = AsTableControl(c))
            return t;
    return nullptr;
}

void ApplyHelpIds(const QObject *objExtender, const QList<QObject *> &colControls)
{
    Extender *e = extenderOf(objExtender);
    if (!e)
        return;
    const int whatsThis = e->WhatsThisHelpID();
    int context = e->HelpContextID();
    if (Form *form = e->Parent()) {
        // A form without a help file leaves the library's present one in place.
        if (!form->HelpFile().isEmpty())
            setLibraryHelpFile(form->HelpFile());
        if (context == 0)
            context = form->HelpContextID();
    }
    for (QObject *control : colControls) {
        if (!control)
            continue;
        // Qt keeps a value set under an undeclared name as a dynamic property, so the inner
        // controls need not declare these two.
        control->setProperty("WhatsThisHelpID", whatsThis);
        control->setProperty("HelpContextID", context);
    }
}

void ShowControlHelp(const QObject *objExtender, const QList<QWidget *> &colControls)
{
    // A list of QWidget pointers does not convert to one of QObject pointers, so it is copied
    // element by element; the controls themselves are the same.
    ApplyHelpIds(objExtender, QList<QObject *>(colControls.begin(), colControls.end()));
}

} // namespace basPimGrid
