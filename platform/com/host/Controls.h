#pragma once
// The controls a form hosts, and the host side they see: controls are added by ProgID (made through
// CreateObject) or handed in by the host, each wrapped in its Extender; the form keeps the ambient
// properties, knows its active control, and passes on what its controls announce.
//
//   Controls &controls = Controls::of(form);
//   Extender *field = controls.Add("fernquillTb2.txt", "txt1", tbv);   // hidden until Visible is set
//   field->Move(120, 120, 3000, 360);
//   field->setVisible(true);

#include "Variant.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class Extender;
class Form;
class QWidget;

// A control that is a widget comes from its factory through com::makeWidgetObject: its window's Qt
// parent and the references handed out can then both let it go.
class Controls : public QObject
{
    Q_OBJECT
public:
    ~Controls() override;

    // The controls of `form`, made on first use; they live as long as the form.
    static Controls &of(Form *form);
    // nullptr when the object is not a form that hosts controls.
    static Controls *findOf(const QObject *form);

    Form *form() const { return m_form; }

    int Count() const { return int(m_items.size()); }
    // By position from 0 or by name (names ignore case); error 730 when there is no such control.
    Extender *Item(const Variant &indexOrName) const;
    // nullptr when there is none.
    Extender *find(const QString &name) const;
    const std::vector<Extender *> &items() const { return m_items; }
    std::vector<Extender *>::const_iterator begin() const { return m_items.begin(); }
    std::vector<Extender *>::const_iterator end() const { return m_items.end(); }

    // Creates the control of the ProgID and places it, hidden, in `container` (a control of this
    // form, its extender, or nullptr or the form itself); a new control gets InitProperties. Error 429
    // when the class cannot be created, 727 when the name is taken, 5 for a container of another form.
    Extender *Add(const QString &progId, const QString &name, QObject *container = nullptr);
    // Places a control the host made itself, on the same terms.
    Extender *Add(std::shared_ptr<QObject> control, const QString &name, QObject *container = nullptr);
    // Takes the control off the form and destroys its window; error 730 when there is none.
    void Remove(const Variant &indexOrName);

    bool UserMode() const { return m_userMode; }
    // Every control hears the change through IHostedControl::AmbientChanged("UserMode").
    void setUserMode(bool userMode);

    // The innermost control of this form that holds the focus, or nullptr.
    Extender *ActiveControl() const;
    // The extenders of the controls inside `container` (a control or its extender).
    QList<Extender *> ContainedControls(const QObject *container) const;

signals:
    // A control announced that a property changed.
    void PropertyChanged(Extender *control, const QString &name);
    // A control asks whether a property may change; a handler refuses by setting `cancel`.
    void RequestEdit(Extender *control, const QString &name, bool &cancel);

private:
    friend class Extender;
    explicit Controls(Form *form);
    Extender *containerOf(QObject *container) const;
    QWidget *surfaceOf(Extender *container);
    void forget(Extender *extender);
    void applyTabOrder();
    int indexOf(const Variant &indexOrName) const;

    Form *m_form;
    bool m_userMode = true;
    std::vector<Extender *> m_items;    // in the order added
    std::vector<Extender *> m_tabOrder; // TabIndex order
};
