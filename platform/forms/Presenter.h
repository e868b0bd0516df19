#pragma once
// Everything that waits for the user's answer goes through the presenter: message boxes, the input
// box, the open and save file dialogs and popup menus. The program uses the presenter that shows Qt
// dialogs; tests install a ScriptedPresenter that answers from a script, so no test waits for a person.

#include "MessageBoxStyle.h"

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTextOption>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QAction;
class QMenu;
class QWidget;

struct MessageBoxRequest
{
    QString prompt;
    int style = vbOKOnly;
    QString title;
    QString helpFile;
    int helpContext = 0;

    int buttons() const { return style & 7; }
    int icon() const { return style & 0x70; }
    // 1, 2 or 3.
    int defaultButton() const { return ((style >> 8) & 3) + 1; }
    bool hasHelpButton() const { return style & vbMsgBoxHelpButton; }
    // The answers the buttons give, in their order.
    QList<int> answers() const;
};

struct InputBoxRequest
{
    QString prompt;
    QString title;
    QString defaultText;
};

struct FileDialogRequest
{
    enum Kind { Open, Save };
    Kind kind = Open;
    QString title;
    QString fileName; // initial name, possibly with a folder
    QString initialDir;
    // Pairs of description and patterns ("Text (*.txt)", "*.txt;*.csv"), separated by "|" or by NUL
    // characters as file-type lists are built.
    QString filter;
    int filterIndex = 1; // 1-based
    QString defaultExt;
    bool showReadOnly = false; // offer the read-only box
    bool readOnly = false;     // its starting state
    bool overwritePrompt = false;
    bool createPrompt = false;
    bool fileMustExist = false;

    // The filter as (description, patterns) pairs.
    QList<std::pair<QString, QString>> filterPairs() const;
    // The filter as a Qt file dialog shows it: one "Description (*.a *.b)" per pair, each pattern once,
    // then "All files (*)" unless a pair already takes every file. A filter index counts these entries.
    QStringList nameFilters() const;
};

struct FileDialogResult
{
    bool accepted = false;
    QString fileName;
    int filterIndex = 1;
    bool readOnly = false;
};

class Presenter
{
public:
    virtual ~Presenter() = default;
    virtual int messageBox(const MessageBoxRequest &request) = 0;
    // nullopt when the user cancelled (the input box then gives an empty text).
    virtual std::optional<QString> inputBox(const InputBoxRequest &request) = 0;
    virtual FileDialogResult fileDialog(const FileDialogRequest &request) = 0;
    // Shows the menu and returns once the user chose or dismissed it; the chosen action has been
    // triggered by then. Returns it, or nullptr.
    virtual QAction *popupMenu(QMenu *menu, const QPoint &globalPos) = 0;
    // The connection dialog, empty for a new connection or filled from `current`; the connection string
    // to open with, or nullopt when the user cancelled. It carries the password the user typed even when
    // that is not to be saved: callers keep it out of whatever they write or show.
    virtual std::optional<QString> connectionDialog(const QString &current) = 0;
};

// The presenter in use on this thread (the Qt one unless a test installed another).
Presenter &presenter();
// Installs a presenter for the thread and returns the previous one (nullptr for the built-in one).
std::unique_ptr<Presenter> setPresenter(std::unique_ptr<Presenter> presenter);

// What the Help button of a message box does: open the help file at the context; true when a page
// was shown. The program sets it.
using HelpHandler = std::function<bool(const QString &helpFile, int helpContext)>;
void setHelpHandler(HelpHandler handler);
// Opens help through the handler; when no page could be shown, says that help is not available.
bool ShowHelp(const QString &helpFile, int helpContext);

// What a box shows of a long text: whole lines while they fit in `maxChars` characters and `maxRows` rows
// of `rowChars` characters, then a line "… (N more characters)". A first line too long for that is cut
// after a word (or at the limit when there is no break). A short last line, such as the question a box
// asks about a long text it quotes, stays below the cut. The text itself when it fits.
QString readablePart(const QString &text, int maxChars, int maxRows, int rowChars);

// How a box of text wraps this text: at word boundaries, or anywhere where it holds a run so long without
// a space that looking for a word's end would hold the window (a megabyte of digits).
QTextOption::WrapMode wrapModeFor(const QString &text);

// The calls forms code makes.
int MsgBox(const QString &prompt, int style = vbOKOnly, const QString &title = {},
           const QString &helpFile = {}, int helpContext = 0);
// The answer, or an empty text when the user cancelled.
QString InputBox(const QString &prompt, const QString &title = {}, const QString &defaultText = {});
FileDialogResult ShowFileDialog(const FileDialogRequest &request);
// The title message boxes get when the caller gives none.
void setApplicationTitle(const QString &title);
QString applicationTitle();

// The presenter that shows real Qt dialogs.
class QtPresenter : public Presenter
{
public:
    int messageBox(const MessageBoxRequest &request) override;
    std::optional<QString> inputBox(const InputBoxRequest &request) override;
    FileDialogResult fileDialog(const FileDialogRequest &request) override;
    QAction *popupMenu(QMenu *menu, const QPoint &globalPos) override;
    std::optional<QString> connectionDialog(const QString &current) override;
};

// Answers from a script, one entry per question, in order, and keeps what was asked. A question with
// no scripted answer gets the cancel answer and is counted as unanswered, so a test sees it.
class ScriptedPresenter : public Presenter
{
public:
    struct Asked
    {
        enum Kind { Message, Input, File, Menu, Connection } kind;
        QString prompt; // the message, the input prompt, the dialog title or the menu's name
        QString title;
        int style = 0;
        QPoint position; // where a menu was shown, in screen coordinates
    };

    ScriptedPresenter &answer(int messageBoxAnswer);
    ScriptedPresenter &answerText(const QString &text);
    ScriptedPresenter &answerCancel();
    ScriptedPresenter &answerFile(const QString &fileName, int filterIndex = 1, bool readOnly = false);
    // Chooses the action whose object name (the menu item's name) is given; empty dismisses the menu.
    ScriptedPresenter &answerMenu(const QString &itemName);

    const std::vector<Asked> &asked() const { return m_asked; }
    int unanswered() const { return m_unanswered; }
    std::size_t pending() const { return m_script.size(); }
    const FileDialogRequest &lastFileRequest() const { return m_lastFile; }
    const MessageBoxRequest &lastMessage() const { return m_lastMessage; }

    int messageBox(const MessageBoxRequest &request) override;
    std::optional<QString> inputBox(const InputBoxRequest &request) override;
    FileDialogResult fileDialog(const FileDialogRequest &request) override;
    QAction *popupMenu(QMenu *menu, const QPoint &globalPos) override;
    // Answered with answerText (the connection string) or answerCancel.
    std::optional<QString> connectionDialog(const QString &current) override;

private:
    struct Cancel
    {
    };
    struct Text
    {
        QString text;
    };
    struct File
    {
        FileDialogResult result;
    };
    struct MenuChoice
    {
        QString name;
    };
    using Entry = std::variant<int, Text, Cancel, File, MenuChoice>;
    std::optional<Entry> next();

    std::deque<Entry> m_script;
    std::vector<Asked> m_asked;
    int m_unanswered = 0;
    FileDialogRequest m_lastFile;
    MessageBoxRequest m_lastMessage;
};

// Installs a scripted presenter for a scope.
class ScopedScriptedPresenter
{
public:
    ScopedScriptedPresenter();
    ~ScopedScriptedPresenter();
    ScriptedPresenter &operator*() { return *m_script; }
    ScriptedPresenter *operator->() { return m_script; }

private:
    ScriptedPresenter *m_script;
    std::unique_ptr<Presenter> m_previous;
};

// Gives the activation back to `window` (the window the user worked in before a box or dialog took it)
// once control returns to the event loop, when by then no shown window has it: the desktop may give it
// to another window of the program, or to none. For a short while after, a program left with no window
// active (the desktop's hand-over undone by a late activation of the closed box) gives it back again.
void ReturnActivationTo(QWidget *window);

// Makes the toolkit take a window's activation from the window manager's focus alone (under X), never from
// the program's own activation requests read back; called once the application exists (a no-op after the
// first call and on other platforms).
void FollowWindowManagerActivation();
