#include "SqlTextBox.h"

#include "SqlScript.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QTextBlock>
#include <QTimer>

namespace {
// A large text reaches the text box a part at a time, its line breaks converted part by part, and each
// turn of the event loop takes parts only for a short while, so that converting, laying out and colouring
// it never holds the window for long, however fast the machine.
constexpr qsizetype kTextPart = 16 * 1024;
constexpr qint64 kTurnNanoseconds = 10'000'000;

// Where the part from `from` ends: never inside a CR LF pair or a surrogate pair.
qsizetype partEnd(const QString &text, qsizetype from)
{
    qsizetype end = std::min(text.size(), from + kTextPart);
    if (end < text.size() &&
        (text.at(end - 1).isHighSurrogate() || (text.at(end - 1) == u'\r' && text.at(end) == u'\n')))
        --end;
    return end;
}
} // namespace

SqlTextBox::SqlTextBox(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setFont(QFont(QStringLiteral("Monospace")));
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_puttingPart)
            emit textEdited();
    });
    connect(document(), &QTextDocument::contentsChange, this, [this](int position, int, int added) {
        if (!m_puttingPart && added > 0)
            emit textInserted(position, added);
    });
}

QString SqlTextBox::text() const
{
    return SqlScript::fromWidgetText(toPlainText()) +
           SqlScript::normalizeLineBreaks(m_pendingText.mid(m_pendingFrom));
}

void SqlTextBox::setText(const QString &text)
{
    m_pendingText.clear();
    m_pendingFrom = 0;
    if (text.size() <= kTextPart) {
        setPlainText(SqlScript::toWidgetText(text));
        return;
    }
    // The rest is read from an offset that moves on: cutting each part off the front would move the
    // whole rest of the text every time.
    m_pendingText = text;
    m_pendingFrom = partEnd(text, 0);
    setUndoRedoEnabled(false);
    setPlainText(SqlScript::toWidgetText(text.left(m_pendingFrom)));
    QTimer::singleShot(0, this, &SqlTextBox::loadNextPart);
}

void SqlTextBox::loadNextPart()
{
    if (!isLoadingText())
        return;
    QElapsedTimer turn;
    turn.start();
    QTextCursor c(document());
    // What arrives is the text that was set, not an edit.
    m_puttingPart = true;
    do {
        const qsizetype end = partEnd(m_pendingText, m_pendingFrom);
        const QString part = SqlScript::toWidgetText(m_pendingText.mid(m_pendingFrom, end - m_pendingFrom));
        m_pendingFrom = end;
        c.movePosition(QTextCursor::End);
        c.insertText(part);
    } while (isLoadingText() && turn.nsecsElapsed() < kTurnNanoseconds);
    m_puttingPart = false;
    if (isLoadingText()) {
        QTimer::singleShot(0, this, &SqlTextBox::loadNextPart);
        return;
    }
    m_pendingText.clear();
    m_pendingFrom = 0;
    setUndoRedoEnabled(true);
}

int SqlTextBox::textPosition(int boxPosition) const
{
    return int(SqlScript::fromWidgetText(toPlainText().left(boxPosition)).size());
}

void SqlTextBox::copySelection()
{
    const QString selected =
        SqlScript::fromWidgetText(textCursor().selectedText().replace(QChar(0x2029), QLatin1Char('\n')));
    if (!selected.isEmpty())
        QApplication::clipboard()->setText(selected);
}

void SqlTextBox::pasteClipboard()
{
    textCursor().insertText(SqlScript::toWidgetText(QApplication::clipboard()->text()));
}

void SqlTextBox::deleteSelection()
{
    textCursor().removeSelectedText();
}

void SqlTextBox::selectFirst(int count)
{
    // Positions count the widget's text.
    QTextCursor c(document());
    c.setPosition(0);
    c.setPosition(std::min(count, document()->characterCount() - 1), QTextCursor::KeepAnchor);
    setTextCursor(c);
}
