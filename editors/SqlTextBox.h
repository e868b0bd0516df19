#pragma once
// The SQL editor's text box: it holds the text with CR LF between lines as the editor does (a lone CR
// kept), takes a large text a part at a time so that the window never waits for it, shows a very long
// line in lines of its own, and does the Edit menu's commands on its selection.

#include <QPlainTextEdit>
#include <QString>

class SqlTextBox : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit SqlTextBox(QWidget *parent = nullptr);

    // The text as the editor holds it, CR LF between lines; whole also while parts still arrive.
    QString text() const;
    // A text over 16 KB goes in a part at a time, each turn of the event loop taking parts for at most
    // 10 ms; a text set meanwhile replaces the one arriving. A line over 4,096 characters is shown in
    // lines of 4,096; text(), the selection, copies and positions take those breaks out again.
    void setText(const QString &text);
    bool isLoadingText() const { return m_pendingFrom < m_pendingText.size(); }
    // Positions in the editor's text (a line break counting two) of a position in the box.
    int textPosition(int boxPosition) const;
    // The selected text as the editor holds it.
    QString selectionText() const;

    bool hasSelection() const { return textCursor().hasSelection(); }
    // The selection onto the clipboard (as text, CR LF between lines); nothing for an empty one.
    void copySelection();
    // The clipboard's text in place of the selection.
    void pasteClipboard();
    void deleteSelection();
    // The first `count` characters selected (the whole text when shorter), as the text box of old did.
    void selectFirst(int count);

signals:
    // The text changed, by the user or by the editor, but not by a part arriving.
    void textEdited();
    // Characters went into the text there, by the user or by the editor, not by a part arriving.
    void textInserted(int position, int added);

protected:
    QMimeData *createMimeDataFromSelection() const override;
    // Alt with a character is a menu's access key: one that no menu takes types nothing.
    void keyPressEvent(QKeyEvent *e) override;

private:
    void loadNextPart();
    // A part of the text into the box, in place of its text (`first`) or at its end.
    void putPart(const QString &part, bool first);
    // The box's characters from `from` to `to`, LF between its lines except where the box broke a long one.
    QString boxText(int from, int to) const;

    QString m_pendingText;       // a large text on its way into the box, as it was set
    qsizetype m_pendingFrom = 0; // where the part of it not yet in the box begins
    bool m_puttingPart = false;
};
