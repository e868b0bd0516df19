#pragma once
// Colours the SQL text as its engine reads it: the dialect's reserved words, comments ("--" to the end of
// the line, "#" as well where the engine takes it, "/*" to "*/" across lines) and literals ('...' with
// doubled quotes, across lines).

#include <QSet>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

class SqlHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT
public:
    explicit SqlHighlighter(QTextDocument *document);
    // The words to show as keywords, separated by blanks (the dialect's "SF_ReservedNames").
    void setKeywords(const QString &words);
    void setHashComments(bool on) { m_hashComments = on; }

    enum Kind { Plain, Keyword, Comment, Literal };
    // What each character of a line is, from the state the line starts in (0 plain, 1 inside a block
    // comment, 2 inside a literal); `endState` is the state the next line starts in.
    QList<Kind> classify(const QString &line, int startState, int &endState) const;

protected:
    void highlightBlock(const QString &text) override;

private:
    QSet<QString> m_keywords;
    bool m_hashComments = false;
    QTextCharFormat m_keyword;
    QTextCharFormat m_comment;
    QTextCharFormat m_literal;
};
