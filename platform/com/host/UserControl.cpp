/*
 * Answers a control's questions about its host by finding its extender with Extender::of and going
 * through it to the host's Controls and Form. Without an extender the answers are null, an empty
 * list, leave to change, or the control's own name and font, and no signal is sent.
 */
#include "UserControl.h"

#include "Controls.h"
#include "Extender.h"
#include "Form.h"

#include <QWidget>

namespace UserControl {

Extender *extenderOf(const QObject *control)
{
    return Extender::of(control);
}

AmbientProperties Ambient(const QObject *control)
{
    AmbientProperties ambient;
    const Extender *e = Extender::of(control);
    if (!e) {
        // A null control gets an empty name and a default font, since qobject_cast passes null
        // through.
        ambient.DisplayName = control ? control->objectName() : QString();
        if (auto *w = qobject_cast<const QWidget *>(control))
            ambient.Font = w->font();
        return ambient;
    }
    ambient.UserMode = e->host()->UserMode();
    ambient.DisplayName = e->Name();
    ambient.Font = e->host()->form()->font();
    return ambient;
}

Form *Parent(const QObject *control)
{
    const Extender *e = Extender::of(control);
    return e ? e->Parent() : nullptr;
}

Controls *ParentControls(const QObject *control)
{
    const Extender *e = Extender::of(control);
    return e ? e->host() : nullptr;
}

QList<Extender *> ContainedControls(const QObject *control)
{
    const Extender *e = Extender::of(control);
    return e ? e->host()->ContainedControls(control) : QList<Extender *>();
}

bool CanPropertyChange(const QObject *control, const QString &PropertyName)
{
    Extender *e = Extender::of(control);
    if (!e)
        return true;
    // Starts false, so the change is allowed unless something connected to RequestEdit sets it.
    bool cancel = false;
    emit e->host()->RequestEdit(e, PropertyName, cancel);
    return !cancel;
}

void PropertyChanged(const QObject *control, const QString &PropertyName)
{
    if (Extender *e = Extender::of(control))
        emit e->host()->PropertyChanged(e, PropertyName);
}

} // namespace UserControl
