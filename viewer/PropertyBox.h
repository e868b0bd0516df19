#pragma once
// A property box of a viewer window: a locked field captioned with the name of the property it shows.
// The viewer only sets its value, alignment and tool tip and reads its caption, so the box is one small
// class whose inside can become the control library's text field without touching the windows.

#include "Variant.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

class PropertyBox : public QWidget
{
    Q_OBJECT
public:
    // labelAlign 1 puts the caption above the box (multi-line boxes), 3 to its left.
    PropertyBox(const QString &caption, bool multiLine, int labelAlign, double labelWidthTwips,
                QWidget *parent = nullptr);

    QString Caption() const;
    Variant Value() const { return m_value; }
    // Shows the value as text: Null and Empty as nothing, an object by its default property (or its
    // class), an array by its elements.
    void setValue(const Variant &value);
    QString Text() const;
    // 0 left, 1 right, 2 centre.
    int Alignment() const { return m_alignment; }
    void setAlignment(int alignment);
    QString ToolTipText() const { return toolTip(); }
    void setToolTipText(const QString &text);
    bool MultiLine() const { return m_memo != nullptr; }

    // The text a value shows.
    static QString textOf(const Variant &value);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutParts();

    QLabel *m_label;
    QLineEdit *m_edit = nullptr;
    QPlainTextEdit *m_memo = nullptr;
    int m_labelAlign;
    double m_labelWidth;
    int m_alignment = 0;
    Variant m_value;
};
