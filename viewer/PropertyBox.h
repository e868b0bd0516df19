#pragma once
// A property box of a viewer window: the control library's text field ("fernquillTb2.txt"), locked and
// captioned with the name of the property it shows, placed through the window's controls like any
// control a host adds. The field is made from the linked library rather than by ProgID, so the viewer
// works where the library was never registered. The viewer sets its value, alignment and tool tip and
// reads its caption through this handle, by the field's property names.

#include "Extender.h"
#include "Variant.h"

#include <QObject>
#include <QPointer>

class Form;
class QWidget;

class PropertyBox : public QObject
{
    Q_OBJECT
public:
    // A box named `name` on `form`, its caption above it (labelAlign 1, multi-line boxes) or to its left
    // (3) at `labelWidthTwips`; hidden until placed.
    PropertyBox(Form *form, const QString &name, const QString &caption, bool multiLine, int labelAlign,
                double labelWidthTwips);

    // Places the box in twips and shows it.
    void place(double left, double top, double width, double height);

    QString Caption() const;
    // The value last shown, as it was read.
    Variant Value() const { return m_value; }
    // Shows the value as text: Null and Empty as nothing, an object by its default property (or its
    // class), an array by its elements.
    void setValue(const Variant &value);
    QString Text() const;
    // 0 left, 1 right, 2 centre.
    int Alignment() const;
    void setAlignment(int alignment);
    QString ToolTipText() const;
    void setToolTipText(const QString &text);
    bool MultiLine() const;

    // The field and its extender; nullptr once the form let them go.
    QObject *control() const;
    Extender *extender() const { return m_extender; }
    QWidget *widget() const;

    // The text a value shows.
    static QString textOf(const Variant &value);

private:
    QPointer<Extender> m_extender;
    Variant m_value;
};
