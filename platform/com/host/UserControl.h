#pragma once
// What a control sees of the form that hosts it: its extender, the ambient properties, the controls
// placed inside it, and the two announcements it makes to its host (may a property change, a property
// did change). A control that no host has placed (a constituent control, one made by code alone) runs
// as in a running program: user mode, its own name, no extender, and its announcements go nowhere.

#include <QFont>
#include <QList>
#include <QObject>
#include <QString>

class Extender;
class Form;
class Controls;
class QObject;

// The events a host raises in a control it places. A control lists the interface in Q_INTERFACES;
// the host finds it with qobject_cast.
class IHostedControl
{
public:
    virtual ~IHostedControl() = default;
    // A control newly placed on a form (Controls::Add), after its extender exists.
    virtual void InitProperties() {}
    // The host changed an ambient property: "UserMode" or "DisplayName" (the control was renamed).
    virtual void AmbientChanged(const QString &PropertyName) {}
};

#define IHostedControl_iid "Sondrel.IHostedControl/1.0"
Q_DECLARE_INTERFACE(IHostedControl, IHostedControl_iid)

struct AmbientProperties
{
    // False while the host form is being designed: the controls run their design-time branches.
    bool UserMode = true;
    // The control's name on its host form.
    QString DisplayName;
    QFont Font;
};

namespace UserControl {
// The extender of a placed control, or nullptr.
Extender *extenderOf(const QObject *control);
AmbientProperties Ambient(const QObject *control);
// The host form, or nullptr.
Form *Parent(const QObject *control);
// The controls of the host form (the control's parent controls), or nullptr.
Controls *ParentControls(const QObject *control);
// The extenders of the controls placed inside this control, in the host's order.
QList<Extender *> ContainedControls(const QObject *control);
// Asks the host whether the property may change (a data-bound property requests the edit first).
bool CanPropertyChange(const QObject *control, const QString &PropertyName);
// Tells the host that a property changed, under its property-bag key, so that it saves it.
void PropertyChanged(const QObject *control, const QString &PropertyName);
} // namespace UserControl
