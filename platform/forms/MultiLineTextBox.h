#pragma once
// A text box that is multi-line from the start: it wraps its text and shows a vertical scroll bar when
// the text is taller than the box. Selection is counted in characters from 0.

#include <QPlainTextEdit>

class MultiLineTextBox : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit MultiLineTextBox(QWidget *parent = nullptr);

    QString Text() const { return toPlainText(); }
    void setText(const QString &text);
    int SelStart() const;
    void setSelStart(int start);
    int SelLength() const;
    // Selects from SelStart; lengths past the end stop at the end.
    void setSelLength(int length);
    QString SelText() const;
    void setSelText(const QString &text);
    bool Locked() const { return isReadOnly(); }
    void setLocked(bool locked) { setReadOnly(locked); }

signals:
    void Change();
};
