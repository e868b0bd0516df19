/*
 * Manages the controls placed on one form through two lists of the same extenders, one in the
 * order added and one in tab order. Adding checks the name and container, wraps the control in an
 * extender, puts its widget on the container's or the form's surface, and only then lets the
 * control initialise itself. Both ways out, Remove and the destruction of a control's window, go
 * through forget so that the two lists stay in step. Containers are passed around internally as
 * extenders, with nullptr meaning the form itself.
 */
#include "Controls.h"

#include "ComError.h"
#include "ComServer.h"
#include "Conversions.h"
#include "Extender.h"
#include "Form.h"
#include "UserControl.h"

#include <QWidget>

namespace {
constexpr int errNameTaken = 727;
constexpr int errControlNotFound = 730;

[[noreturn]] void raiseNotFound(const QString &what)
{
    throw ComError(errControlNotFound, QStringLiteral("Control '%1' not found").arg(what));
}
} // namespace

Controls::Controls(Form *form)
    : QObject(form)
    , m_form(form)
{
    setObjectName(QStringLiteral("Controls"));
}

Controls::~Controls()
{
    // The extenders go first, while the lists they take themselves out of still exist.
    const std::vector<Extender *> items = m_items;
    // The lists are emptied before the first delete, so a lookup made while a control is torn down
    // finds no extender that is already gone. The loop therefore walks the copy.
    m_items.clear();
    m_tabOrder.clear();
    for (Extender *e : items)
        delete e;
}

Controls &Controls::of(Form *form)
{
    if (Controls *existing = findOf(form))
        return *existing;
    return *new Controls(form); // owned by the form
}

Controls *Controls::findOf(const QObject *form)
{
    if (!qobject_cast<const Form *>(form))
        return nullptr;
    return form->findChild<Controls *>(QString(), Qt::FindDirectChildrenOnly);
}

// Text is always taken as a name, so "2" looks for a control called 2 and not for a position. An
// unknown name gives error 730, a position outside 0 to Count() - 1 gives error 9.
int Controls::indexOf(const Variant &indexOrName) const
{
    if (indexOrName.vt() == vbString) {
        const QString name = indexOrName.stringValue();
        for (size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i]->Name().compare(name, Qt::CaseInsensitive) == 0)
                return int(i);
        raiseNotFound(name);
    }
    const int32_t index = CLng(indexOrName);
    if (index < 0 || index >= Count())
        raiseError(vbErr::SubscriptOutOfRange);
    return index;
}

Extender *Controls::Item(const Variant &indexOrName) const
{
    return m_items[size_t(indexOf(indexOrName))];
}

Extender *Controls::find(const QString &name) const
{
    for (Extender *e : m_items)
        if (e->Name().compare(name, Qt::CaseInsensitive) == 0)
            return e;
    return nullptr;
}

// Accepts a control or its extender and returns the extender. A nullptr result means the form's
// own surface; a container that this form does not host raises error 5.
Extender *Controls::containerOf(QObject *container) const
{
    if (!container || container == m_form)
        return nullptr;
    Extender *e = qobject_cast<Extender *>(container);
    if (!e)
        e = Extender::of(container);
    if (!e || e->host() != this)
        raiseError(vbErr::InvalidProcedureCall);
    return e;
}

// A container without a widget cannot hold windows, so its controls land on the form's central
// widget, which is made when first needed.
QWidget *Controls::surfaceOf(Extender *container)
{
    if (container && container->widget())
        return container->widget();
    if (!m_form->centralWidget())
        m_form->setCentralWidget(new QWidget);
    return m_form->centralWidget();
}

Extender *Controls::Add(const QString &progId, const QString &name, QObject *container)
{
    // Checked before the class is made, so a refused name makes no object.
    if (name.isEmpty())
        raiseError(vbErr::InvalidProcedureCall);
    if (find(name))
        throw ComError(errNameTaken,
                       QStringLiteral("There is already a control with the name '%1'").arg(name));
    // Called only for its check; the other Add resolves the container again and repeats the name
    // checks, since hosts also call it directly.
    containerOf(container);
    return Add(CreateObject(progId), name, container);
}

Extender *Controls::Add(std::shared_ptr<QObject> control, const QString &name, QObject *container)
{
    if (!control)
        raiseError(vbErr::ObjectVariableNotSet);
    // A control that already has an extender is placed somewhere and cannot be placed a second
    // time.
    if (name.isEmpty() || Extender::of(control.get()))
        raiseError(vbErr::InvalidProcedureCall);
    if (find(name))
        throw ComError(errNameTaken,
                       QStringLiteral("There is already a control with the name '%1'").arg(name));
    Extender *parent = containerOf(container);
    // Taken before the move below empties `control`; the InitProperties step still needs it.
    QObject *object = control.get();
    auto *extender = new Extender(this, name, std::move(control), parent); // owned by this collection
    m_items.push_back(extender);
    m_tabOrder.push_back(extender);
    if (QWidget *w = extender->widget()) {
        w->setParent(surfaceOf(parent));
        // An explicit hide keeps the widget from appearing along with its parent when the form is
        // shown.
        w->hide();
    }
    applyTabOrder();
    // Runs last, so the control is already listed, named and parented when its own code starts.
    if (auto *hosted = qobject_cast<IHostedControl *>(object))
        hosted->InitProperties();
    return extender;
}

void Controls::Remove(const Variant &indexOrName)
{
    Extender *extender = m_items[size_t(indexOf(indexOrName))];
    forget(extender);
    // A reference held elsewhere can keep the widget alive after its extender is gone, so it is
    // hidden first.
    if (QWidget *w = extender->widget())
        w->hide();
    delete extender; // with it goes this form's reference to the control
}

void Controls::forget(Extender *extender)
{
    std::erase(m_items, extender);
    std::erase(m_tabOrder, extender);
}

void Controls::setUserMode(bool userMode)
{
    if (userMode == m_userMode)
        return;
    // Stored before the notices go out, so a control that reads UserMode() in AmbientChanged gets
    // the new mode. The loop runs over a copy because a control added meanwhile could reallocate
    // m_items.
    m_userMode = userMode;
    const std::vector<Extender *> items = m_items;
    for (Extender *e : items)
        if (auto *hosted = qobject_cast<IHostedControl *>(e->object()))
            hosted->AmbientChanged(QStringLiteral("UserMode"));
}

Extender *Controls::ActiveControl() const
{
    // The form's own focus child, also while another window is active.
    for (QWidget *w = m_form->focusWidget(); w && w != m_form; w = w->parentWidget())
        if (Extender *e = Extender::of(w); e && e->host() == this)
            return e;
    return nullptr;
}

// Lists one level only: a control inside a frame inside `container` is not included. Unlike
// containerOf, a container of another form gives an empty list and no error.
QList<Extender *> Controls::ContainedControls(const QObject *container) const
{
    Extender *of = nullptr;
    if (container && container != m_form) {
        of = qobject_cast<Extender *>(const_cast<QObject *>(container));
        if (!of)
            of = Extender::of(container);
        if (!of || of->host() != this)
            return {};
    }
    QList<Extender *> inside;
    for (Extender *e : m_items)
        if (e->containerExtender() == of)
            inside.append(e);
    return inside;
}

void Controls::applyTabOrder()
{
    // Qt orders only windows that take the focus: a control made of several takes part through its
    // focus proxy.
    QWidget *previous = nullptr;
    for (Extender *e : m_tabOrder) {
        QWidget *w = e->widget();
        while (w && w->focusProxy())
            w = w->focusProxy();
        if (!w || w->focusPolicy() == Qt::NoFocus)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, w);
        // Skipped controls leave `previous` alone, so the order field, label, button links the
        // field straight to the button when the label takes no focus.
        previous = w;
    }
}
