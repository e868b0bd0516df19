/*
 * Colours SQL line by line. classify gives each character a kind, and highlightBlock turns runs of
 * equal kinds into formats. The state stored with each text block carries an open comment or
 * literal into the next line.
 */
#include "SqlHighlighter.h"

SqlHighlighter::SqlHighlighter(QTextDocument *document)
    : QSyntaxHighlighter(document)
{
    m_keyword.setForeground(QColor(0x00, 0x00, 0xa0));
    m_keyword.setFontWeight(QFont::Bold);
    m_comment.setForeground(QColor(0x00, 0x80, 0x00));
    m_comment.setFontItalic(true);
    m_literal.setForeground(QColor(0xa0, 0x00, 0x00));
}

void SqlHighlighter::setKeywords(const QString &words)
{
    m_keywords.clear();
    for (const QString &w : words.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        m_keywords.insert(w.toUpper());
    // Lines already shown were coloured with the old words. setHashComments only sets its flag, so
    // calling it before this lets one pass apply both.
    rehighlight();
}

QList<SqlHighlighter::Kind> SqlHighlighter::classify(const QString &line, int startState, int &endState) const
{
    const int n = int(line.size());
    QList<Kind> kinds(n, Plain);
    // Qt reports -1 for the first block's predecessor; it counts as plain.
    int state = startState < 0 ? 0 : startState;
    int i = 0;
    auto fill = [&](int from, int to, Kind k) {
        for (int j = from; j < to; ++j)
            kinds[j] = k;
    };
    while (i < n) {
        if (state == 1) {
            const int end = int(line.indexOf(QLatin1String("*/"), i));
            const int stop = end < 0 ? n : end + 2;
            fill(i, stop, Comment);
            i = stop;
            if (end >= 0)
                state = 0;
            continue;
        }
        if (state == 2) {
            int j = i;
            bool closed = false;
            while (j < n) {
                if (line.at(j) == u'\'') {
                    // A doubled quote stays inside the literal: in 'a''b' the quotes at 2 and 3
                    // are skipped together and the one at 5 closes it.
                    if (j + 1 < n && line.at(j + 1) == u'\'') {
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                ++j;
            }
            fill(i, j, Literal);
            i = j;
            if (closed)
                state = 0;
            continue;
        }
        const QChar c = line.at(i);
        if ((c == u'-' && i + 1 < n && line.at(i + 1) == u'-') || (c == u'#' && m_hashComments)) {
            fill(i, n, Comment);
            break;
        }
        if (c == u'/' && i + 1 < n && line.at(i + 1) == u'*') {
            fill(i, i + 2, Comment);
            i += 2;
            state = 1;
            continue;
        }
        if (c == u'\'') {
            kinds[i] = Literal;
            // Stepping past the opening quote keeps the literal branch from taking it for the
            // closing one.
            ++i;
            state = 2;
            continue;
        }
        if (c == u'"' || c == u'`' || c == u'[') {
            // A quoted name is never a keyword.
            const QChar close = c == u'[' ? QChar(u']') : c;
            int j = int(line.indexOf(close, i + 1));
            // An unclosed name runs to the end of this line only; no state carries it further.
            i = j < 0 ? n : j + 1;
            continue;
        }
        if (c.isLetter() || c == u'_') {
            int j = i;
            while (j < n && (line.at(j).isLetterOrNumber() || line.at(j) == u'_' || line.at(j) == u'$'))
                ++j;
            if (m_keywords.contains(line.mid(i, j - i).toUpper()))
                fill(i, j, Keyword);
            i = j;
            continue;
        }
        ++i;
    }
    // An empty line skips the loop and hands its start state on, so a comment or literal continues
    // across it.
    endState = state;
    return kinds;
}

void SqlHighlighter::highlightBlock(const QString &text)
{
    int end = 0;
    const QList<Kind> kinds = classify(text, previousBlockState(), end);
    // When this differs from the block's former state, Qt highlights the next block too, so
    // opening a comment recolours the lines below.
    setCurrentBlockState(end);
    int i = 0;
    const int n = int(kinds.size());
    while (i < n) {
        int j = i;
        while (j < n && kinds[j] == kinds[i])
            ++j;
        switch (kinds[i]) {
        case Keyword:
            setFormat(i, j - i, m_keyword);
            break;
        case Comment:
            setFormat(i, j - i, m_comment);
            break;
        case Literal:
            setFormat(i, j - i, m_literal);
            break;
        case Plain:
            break;
        }
        i = j;
    }
}
