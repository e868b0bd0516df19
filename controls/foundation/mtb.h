#pragma once
// A multi-line text box as a control of its own: a text box cannot become multi-line once it exists, so
// the text field adds one of these when it needs a multi-line input and then works with the inner box.

#include <QWidget>

class MultiLineTextBox;

class mtb : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QObject *TextBox READ textBoxObject)
public:
    explicit mtb(QWidget *parent = nullptr);

    // The inner box, which always fills the control: callers set its text, selection, colours, font and
    // events directly.
    MultiLineTextBox *TextBox() const { return Text1; }

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    QObject *textBoxObject() const;

    MultiLineTextBox *Text1;
};
