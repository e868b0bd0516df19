#include "SqlTextBox.h"

#include "SqlScript.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTimer>

namespace {
// A large text reaches the text box a part at a time, its line breaks converted part by part, and each
// turn of the event loop takes parts only for a short while, so that converting, laying out and colouring
// it never holds the window for long, however fast the machine.
constexpr qsizetype kTextPart = 16 * 1024;
constexpr qint64 kTurnNanoseconds = 10'000'000;

// The box lays out, colours and paints a line whole, again whenever it changes or is drawn: a script of
// one 10 MB line (a dump's INSERT of many rows) took seconds for each, and a line growing a part at a
// time was read again for each part. A longer line is shown in lines of this many characters, the
// breaks between them marked as the box's own; the text is the same.
constexpr int kShownLine = 4096;

// Marks a line of the box that goes on the line before it: no line break of the text stands before it.
class SqlTextBoxSoftBreak : public QTextBlockUserData
{
};

bool startsWithSoftBreak(const QTextBlock &block)
{
    return dynamic_cast<SqlTextBoxSoftBreak *>(block.userData()) != nullptr;
}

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

QString SqlTextBox::boxText(int from, int to) const
{
    QString t;
    t.reserve(to - from);
    for (QTextBlock b = document()->findBlock(from); b.isValid() && b.position() <= to; b = b.next()) {
        const int start = std::max(from, b.position());
        if (start > from && !startsWithSoftBreak(b))
            t += QLatin1Char('\n');
        const int end = std::min(to, b.position() + b.length() - 1);
        if (end > start)
            t += QStringView(b.text()).mid(start - b.position(), end - start);
    }
    return t;
}

QString SqlTextBox::text() const
{
    return SqlScript::fromWidgetText(boxText(0, document()->characterCount() - 1)) +
           SqlScript::normalizeLineBreaks(m_pendingText.mid(m_pendingFrom));
}

void SqlTextBox::putPart(const QString &part, bool first)
{
    // The text as the box shows it, a line longer than the box shows cut where its shown lines end.
    const QString shown = SqlScript::toWidgetText(part);
    int column = 0;
    if (!first) {
        const QTextBlock last = document()->lastBlock();
        column = last.length() - 1;
    }
    QString out;
    out.reserve(shown.size() + shown.size() / kShownLine + 1);
    QList<int> softBreaks; // where in `out` a break of the box's own stands
    for (const QChar c : shown) {
        if (c == u'\n') {
            column = 0;
        } else if (column >= kShownLine && !c.isLowSurrogate()) {
            softBreaks << int(out.size());
            out += QLatin1Char('\n');
            column = 0;
        }
        out += c;
        if (c != u'\n')
            ++column;
    }
    int base = 0;
    if (first) {
        setPlainText(out);
    } else {
        QTextCursor c(document());
        c.movePosition(QTextCursor::End);
        base = c.position();
        c.insertText(out);
    }
    for (const int at : std::as_const(softBreaks))
        document()->findBlock(base + at + 1).setUserData(new SqlTextBoxSoftBreak);
}

void SqlTextBox::setText(const QString &text)
{
    m_pendingText.clear();
    m_pendingFrom = 0;
    if (text.size() <= kTextPart) {
        putPart(text, true);
        return;
    }
    // The rest is read from an offset that moves on: cutting each part off the front would move the
    // whole rest of the text every time.
    m_pendingText = text;
    m_pendingFrom = partEnd(text, 0);
    setUndoRedoEnabled(false);
    putPart(text.left(m_pendingFrom), true);
    QTimer::singleShot(0, this, &SqlTextBox::loadNextPart);
}

void SqlTextBox::loadNextPart()
{
    if (!isLoadingText())
        return;
    QElapsedTimer turn;
    turn.start();
    // What arrives is the text that was set, not an edit.
    m_puttingPart = true;
    do {
        const qsizetype end = partEnd(m_pendingText, m_pendingFrom);
        const QString part = m_pendingText.mid(m_pendingFrom, end - m_pendingFrom);
        m_pendingFrom = end;
        putPart(part, false);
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
    return int(SqlScript::fromWidgetText(boxText(0, boxPosition)).size());
}

QString SqlTextBox::selectionText() const
{
    const QTextCursor c = textCursor();
    return SqlScript::fromWidgetText(boxText(c.selectionStart(), c.selectionEnd()));
}

void SqlTextBox::keyPressEvent(QKeyEvent *e)
{
    // Shift may take part in the letter; Ctrl with Alt is the AltGr of some keyboards, which types.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (mods == Qt::AltModifier && !e->text().isEmpty() && e->text().front().isPrint()) {
        e->ignore();
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

QMimeData *SqlTextBox::createMimeDataFromSelection() const
{
    // A copy or a drag takes the text's own line breaks, not the box's.
    auto *data = new QMimeData;
    data->setText(selectionText());
    return data;
}

void SqlTextBox::copySelection()
{
    const QString selected = selectionText();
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
