/*
 * Exposes a plain-text editor's selection as a start and a length through copies of its text
 * cursor, which take effect only once set back; set the start first, since moving it drops the
 * selection.
 */
#include "MultiLineTextBox.h"

#include <QTextCursor>

MultiLineTextBox::MultiLineTextBox(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(this, &QPlainTextEdit::textChanged, this, &MultiLineTextBox::Change);
}

void MultiLineTextBox::setText(const QString &text)
{
    setPlainText(text);
}

int MultiLineTextBox::SelStart() const
{
    return textCursor().selectionStart();
}

void MultiLineTextBox::setSelStart(int start)
{
    QTextCursor c = textCursor();
    c.setPosition(qBound(0, start, int(toPlainText().size())));
    setTextCursor(c);
}

int MultiLineTextBox::SelLength() const
{
    const QTextCursor c = textCursor();
    return c.selectionEnd() - c.selectionStart();
}

void MultiLineTextBox::setSelLength(int length)
{
    QTextCursor c = textCursor();
    const int start = c.selectionStart();
    // In a text of 5 characters with the start at 3, a length of 10 ends at 5 and a negative one
    // selects nothing.
    const int end = qBound(start, start + std::max(0, length), int(toPlainText().size()));
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    setTextCursor(c);
}

QString MultiLineTextBox::SelText() const
{
    // Qt joins selected paragraphs with U+2029 instead of a newline.
    return textCursor().selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

void MultiLineTextBox::setSelText(const QString &text)
{
    QTextCursor c = textCursor();
    // Replaces the selection, if there is one, and leaves the cursor after the inserted text.
    c.insertText(text);
    setTextCursor(c);
}
