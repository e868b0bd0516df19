#pragma once
// The program's help window: the pages of a help folder shown in a window of the program's own, with
// their links followed inside it, as the help viewer of the platform the program was made for showed
// them. One window serves every topic; the program closes it when it ends.

#include <QString>
#include <QWidget>

class QTextBrowser;

class HelpWindow : public QWidget
{
    Q_OBJECT
public:
    // Shows `page` (a local file path, "#anchor" allowed) in the help window, made when there is none;
    // the window's handle, 0 when the page cannot be read.
    static quintptr showPage(const QString &page);
    static void closeAll();
    // The window open now, or nullptr.
    static HelpWindow *current();

    QTextBrowser *browser() const { return m_browser; }

private:
    HelpWindow();
    QTextBrowser *m_browser;
};
