#include "Presenter.h"

#include "ConnectionDialog.h"

#include <QAbstractButton>
#include <QAbstractNativeEventFilter>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QInputDialog>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSpacerItem>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdlib>

#include <xcb/xcb.h>

namespace {
std::unique_ptr<Presenter> &installed()
{
    static thread_local std::unique_ptr<Presenter> p;
    return p;
}

HelpHandler &helpHandler()
{
    static HelpHandler h;
    return h;
}

QString &appTitle()
{
    static QString t;
    return t;
}

QWidget *dialogParent()
{
    QWidget *w = QApplication::activeWindow();
    return w ? w->window() : nullptr;
}

// How long after a box closed the program still gives the activation back when it is left with none.
constexpr int kActivationWatchMs = 2000;

// Under X the window manager tells the program which of its windows is active by moving the input focus
// (FocusIn and FocusOut). A _NET_ACTIVE_WINDOW message is only a request to the manager, sent to the root
// window, and the program reads its own requests back from there; the toolkit takes one arriving at its
// window for the activation itself. Read back after the manager had already given the activation to
// another window (a box activated while the manager hands the activation back to the main window), it
// leaves the toolkit believing in the box: once the box hides, the toolkit has no active window, the
// keys typed next go nowhere, and asking the manager to activate the main window changes nothing, since
// the manager already has it active. Such messages are left to the manager.
class ActivationRequestFilter : public QAbstractNativeEventFilter
{
public:
    explicit ActivationRequestFilter(xcb_atom_t request)
        : m_request(request)
    {
    }
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        return (event->response_type & 0x7f) == XCB_CLIENT_MESSAGE &&
               static_cast<const xcb_client_message_event_t *>(message)->type == m_request;
    }

private:
    xcb_atom_t m_request;
};

} // namespace

void FollowWindowManagerActivation()
{
    static bool installed = false;
    if (installed || !qGuiApp)
        return;
    installed = true;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    static constexpr char name[] = "_NET_ACTIVE_WINDOW";
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
    if (!atom)
        return;
    static ActivationRequestFilter filter(atom->atom);
    std::free(atom);
    qGuiApp->installNativeEventFilter(&filter);
}

void ReturnActivationTo(QWidget *window)
{
    if (!window)
        return;
    // Once the code that closed the window has run to its end: given at once, the activation would
    // hand the focus back while that code still moves it (a refused value sending the user back to
    // its cell).
    const auto giveBack = [w = QPointer<QWidget>(window)] {
        QWidget *now = QApplication::activeWindow();
        if (w && w->isVisible() && (!now || !now->isVisible()) && !QApplication::activeModalWidget())
            w->activateWindow();
    };
    QTimer::singleShot(0, window, giveBack);
    // On a busy desktop the hand-over comes late and can end with no window of the program active, after
    // it had been given back (the activation of the closing box arriving last): for a short while, the
    // program left with none gives it to the window again.
    auto *watch = new QObject(window);
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, watch, [watch, giveBack](QWindow *focus) {
        if (!focus)
            QTimer::singleShot(0, watch, giveBack);
    });
    QTimer::singleShot(kActivationWatchMs, watch, &QObject::deleteLater);
}

namespace {

// A box gives the activation back to the window it opened over: the desktop may give it to another
// window, or to none, and the user's next keys would go there.
class BoxActivationReturn
{
public:
    BoxActivationReturn()
        : m_window(dialogParent())
    {
    }
    ~BoxActivationReturn() { ReturnActivationTo(m_window); }
    BoxActivationReturn(const BoxActivationReturn &) = delete;
    BoxActivationReturn &operator=(const BoxActivationReturn &) = delete;

private:
    QPointer<QWidget> m_window;
};

QString titleOr(const QString &title)
{
    return title.isEmpty() ? applicationTitle() : title;
}
} // namespace

QList<int> MessageBoxRequest::answers() const
{
    switch (buttons()) {
    case vbOKCancel:
        return {vbOK, vbCancel};
    case vbAbortRetryIgnore:
        return {vbAbort, vbRetry, vbIgnore};
    case vbYesNoCancel:
        return {vbYes, vbNo, vbCancel};
    case vbYesNo:
        return {vbYes, vbNo};
    case vbRetryCancel:
        return {vbRetry, vbCancel};
    default:
        return {vbOK};
    }
}

QList<std::pair<QString, QString>> FileDialogRequest::filterPairs() const
{
    QStringList parts = filter.contains(QChar(0)) ? filter.split(QChar(0)) : filter.split(QLatin1Char('|'));
    while (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    QList<std::pair<QString, QString>> pairs;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        pairs.append({parts.at(i), parts.at(i + 1)});
    return pairs;
}

QStringList FileDialogRequest::nameFilters() const
{
    static const QRegularExpression trailingPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    QStringList filters;
    bool everyFile = false;
    for (auto [description, patterns] : filterPairs()) {
        QStringList unique;
        for (QString p : patterns.split(QRegularExpression(QStringLiteral("[;\\s]+")), Qt::SkipEmptyParts)) {
            // "*.*" stands for every file, and a file name here need not hold a point.
            if (p == QLatin1String("*.*"))
                p = QStringLiteral("*");
            if (!unique.contains(p))
                unique << p;
        }
        if (unique.isEmpty())
            unique << QStringLiteral("*");
        everyFile = everyFile || unique == QStringList{QStringLiteral("*")};
        // The patterns are shown once, as the dialog matches them, even where the description lists them.
        description.remove(trailingPatterns);
        filters << QStringLiteral("%1 (%2)").arg(description, unique.join(u' '));
    }
    if (!everyFile)
        filters << QObject::tr("All files (*)");
    return filters;
}

Presenter &presenter()
{
    static thread_local QtPresenter builtIn;
    return installed() ? *installed() : builtIn;
}

std::unique_ptr<Presenter> setPresenter(std::unique_ptr<Presenter> p)
{
    std::unique_ptr<Presenter> previous = std::move(installed());
    installed() = std::move(p);
    return previous;
}

void setHelpHandler(HelpHandler handler)
{
    helpHandler() = std::move(handler);
}

bool ShowHelp(const QString &helpFile, int helpContext)
{
    if (helpHandler() && helpHandler()(helpFile, helpContext))
        return true;
    MsgBox(QObject::tr("Help is not available: there is no page for this topic, or no browser to show it."),
           vbInformation, QObject::tr("Help"));
    return false;
}
void setApplicationTitle(const QString &title)
{
    appTitle() = title;
}
QString applicationTitle()
{
    return appTitle().isEmpty() ? QCoreApplication::applicationName() : appTitle();
}

int MsgBox(const QString &prompt, int style, const QString &title, const QString &helpFile, int helpContext)
{
    MessageBoxRequest r{prompt, style, titleOr(title), helpFile, helpContext};
    return presenter().messageBox(r);
}

QString InputBox(const QString &prompt, const QString &title, const QString &defaultText)
{
    InputBoxRequest r{prompt, titleOr(title), defaultText};
    return presenter().inputBox(r).value_or(QString());
}

FileDialogResult ShowFileDialog(const FileDialogRequest &request)
{
    return presenter().fileDialog(request);
}

QTextOption::WrapMode wrapModeFor(const QString &text)
{
    // Looking for a word's end to wrap at takes time that grows with the square of a run's length: a
    // megabyte without a space takes most of a minute.
    constexpr qsizetype longRun = 10000;
    qsizetype run = 0;
    for (const QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        if (run > longRun)
            return QTextOption::WrapAnywhere;
    }
    return QTextOption::WrapAtWordBoundaryOrAnywhere;
}

namespace {
// The first lines of a text that fit, and how much is left (see readablePart).
QString firstPart(const QString &text, int maxChars, int maxRows, int rowChars)
{
    const qsizetype n = text.size();
    const qsizetype chars = std::max(maxChars, 1);
    const qsizetype row = std::max(rowChars, 1);
    struct Taken
    {
        qsizetype end = 0;  // where the whole lines taken end
        qsizetype next = 0; // where the line that did not fit starts
        qsizetype rows = 0;
    };
    // Whole lines while they fit in `budget` rows, each counted by the rows it wraps to.
    const auto wholeLines = [&](qsizetype budget) {
        Taken t;
        while (t.next < n) {
            qsizetype lineEnd = text.indexOf(u'\n', t.next);
            if (lineEnd < 0)
                lineEnd = n;
            const qsizetype lineRows = std::max<qsizetype>(1, (lineEnd - t.next + row - 1) / row);
            if (lineEnd > chars || t.rows + lineRows > budget)
                break;
            t.rows += lineRows;
            t.end = lineEnd;
            t.next = lineEnd + 1;
        }
        return t;
    };
    const qsizetype rowsAtMost = std::max(maxRows, 2);
    if (wholeLines(rowsAtMost).next >= n)
        return text;
    // The last row says how much is left.
    const Taken t = wholeLines(rowsAtMost - 1);
    qsizetype end = t.end;
    // A line too long to be taken whole is cut after its last word that fits, where the lines before it
    // leave more than half of the room: a few short lines and then a huge one show a part of it too.
    const qsizetype room = std::min(chars - t.next, (rowsAtMost - 1 - t.rows) * row);
    if (room > std::min(chars, (rowsAtMost - 1) * row) / 2) {
        qsizetype cut = t.next + room;
        if (const qsizetype space = text.lastIndexOf(u' ', cut); space > t.next + room / 2)
            cut = space;
        // A character outside the basic plane stays whole.
        if (text.at(cut - 1).isHighSurrogate())
            --cut;
        end = cut;
    }
    const qsizetype shownUpTo = end < n && text.at(end) == u'\n' ? end + 1 : end;
    // A run without a place to break longer than two rows is broken at each row's end: the box would
    // otherwise widen to it, past a small screen's edge.
    QString part;
    part.reserve(end + end / row + 1);
    for (qsizetype pos = 0; pos < end;) {
        qsizetype runEnd = pos;
        while (runEnd < end && !text.at(runEnd).isSpace())
            ++runEnd;
        if (runEnd - pos > 2 * row) {
            while (runEnd - pos > row) {
                qsizetype piece = row;
                if (text.at(pos + piece - 1).isHighSurrogate())
                    ++piece;
                part += QStringView(text).mid(pos, piece);
                part += u'\n';
                pos += piece;
            }
        }
        part += QStringView(text).mid(pos, runEnd - pos);
        pos = runEnd;
        while (pos < end && text.at(pos).isSpace())
            part += text.at(pos++);
    }
    return part +
           QStringLiteral("\n\u2026 (%1 more characters)").arg(QLocale().toString(qlonglong(n - shownUpTo)));
}
} // namespace

QString readablePart(const QString &text, int maxChars, int maxRows, int rowChars)
{
    const QString first = firstPart(text, maxChars, maxRows, rowChars);
    if (first.size() == text.size() && first == text)
        return text;
    // A short last line (the question a box asks about a long text it quotes) stays below the cut, or the
    // user would be asked what they cannot read.
    const qsizetype lastBreak = text.lastIndexOf(u'\n');
    const qsizetype row = std::max(rowChars, 1);
    if (lastBreak > 0 && lastBreak + 1 < text.size()) {
        const qsizetype tail = text.size() - lastBreak - 1;
        const qsizetype tailRows = (tail + row - 1) / row;
        if (tailRows <= 2 && tail <= maxChars / 4 && maxRows - tailRows >= 2)
            return firstPart(text.left(lastBreak), int(maxChars - tail), int(maxRows - tailRows), rowChars) +
                   u'\n' + text.mid(lastBreak + 1);
    }
    return first;
}

// ---- Qt dialogs ----

int QtPresenter::messageBox(const MessageBoxRequest &request)
{
    const BoxActivationReturn activationReturn;
    QMessageBox box(dialogParent());
    box.setWindowTitle(request.title);
    // A box as large as its text would outgrow the screen and take long to lay out (a failed statement
    // of a huge script, a value an engine's message quotes): it shows what fits, a few thousand
    // characters at most, and the whole text under Show Details, where it can be read and copied.
    const QScreen *screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    const QFontMetrics metrics(box.font());
    // The box wraps its text no narrower than half the screen (at most 500 pixels) beside its icon, and
    // keeps room for its title, buttons and the details.
    const int rowWidth = std::max(std::min(room.width() / 2, 500) - 80, 100);
    const int rowChars = std::max(rowWidth / std::max(metrics.horizontalAdvance(u'M'), 1), 10);
    const int rows = std::max((room.height() - 320) / std::max(metrics.lineSpacing(), 1), 4);
    const QString shown = readablePart(request.prompt, 3000, rows, rowChars);
    box.setText(shown);
    if (shown != request.prompt) {
        box.setTextFormat(Qt::PlainText);
        box.setDetailedText(request.prompt);
        if (auto *details = box.findChild<QTextEdit *>())
            details->setWordWrapMode(wrapModeFor(request.prompt));
    }
    switch (request.icon()) {
    case vbCritical:
        box.setIcon(QMessageBox::Critical);
        break;
    case vbQuestion:
        box.setIcon(QMessageBox::Question);
        break;
    case vbExclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case vbInformation:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    struct Map
    {
        int answer;
        QMessageBox::StandardButton button;
    };
    static const Map map[] = {{vbOK, QMessageBox::Ok},         {vbCancel, QMessageBox::Cancel},
                              {vbAbort, QMessageBox::Abort},   {vbRetry, QMessageBox::Retry},
                              {vbIgnore, QMessageBox::Ignore}, {vbYes, QMessageBox::Yes},
                              {vbNo, QMessageBox::No}};
    QHash<QAbstractButton *, int> answerOf;
    const QList<int> answers = request.answers();
    for (int i = 0; i < answers.size(); ++i) {
        for (const Map &m : map) {
            if (m.answer != answers.at(i))
                continue;
            QAbstractButton *b = box.addButton(m.button);
            answerOf.insert(b, m.answer);
            if (i + 1 == request.defaultButton())
                box.setDefaultButton(static_cast<QPushButton *>(b));
        }
    }
    QPushButton *help = nullptr;
    if (request.hasHelpButton()) {
        help = box.addButton(QMessageBox::Help);
        // Help opens the help file and leaves the box open.
        help->disconnect();
        const QString file = request.helpFile;
        const int context = request.helpContext;
        QObject::connect(help, &QPushButton::clicked, [file, context] { ShowHelp(file, context); });
    }
    if (request.style & vbMsgBoxSetForeground)
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    // The box is at least as wide as the window manager's title bar needs for its title (drawn in a bold
    // face) beside its own buttons: a box as narrow as a short text cut the title down to its ends.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout())) {
        QFont bold = box.font();
        bold.setBold(true);
        const int titleWidth =
            std::min(QFontMetrics(bold).horizontalAdvance(request.title) + 120, room.width() * 9 / 10);
        grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    box.exec();
    QAbstractButton *clicked = box.clickedButton();
    if (answerOf.contains(clicked))
        return answerOf.value(clicked);
    // Closing the box counts as Cancel where there is one, else as the only button.
    return answers.contains(vbCancel) ? vbCancel : answers.size() == 1 ? answers.first() : vbCancel;
}

std::optional<QString> QtPresenter::inputBox(const InputBoxRequest &request)
{
    const BoxActivationReturn activationReturn;
    bool ok = false;
    const QString text = QInputDialog::getText(dialogParent(), request.title, request.prompt,
                                               QLineEdit::Normal, request.defaultText, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

FileDialogResult QtPresenter::fileDialog(const FileDialogRequest &request)
{
    const BoxActivationReturn activationReturn;
    QFileDialog dlg(dialogParent(), request.title);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(request.kind == FileDialogRequest::Save ? QFileDialog::AcceptSave
                                                              : QFileDialog::AcceptOpen);
    dlg.setFileMode(request.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!request.overwritePrompt)
        dlg.setOption(QFileDialog::DontConfirmOverwrite);
    if (!request.defaultExt.isEmpty())
        dlg.setDefaultSuffix(request.defaultExt);
    const QStringList filters = request.nameFilters();
    dlg.setNameFilters(filters);
    dlg.selectNameFilter(filters.at(qBound(1, request.filterIndex, int(filters.size())) - 1));
    if (!request.initialDir.isEmpty())
        dlg.setDirectory(request.initialDir);
    if (!request.fileName.isEmpty()) {
        // A name in a folder not made yet is shown from the nearest folder that is there: the dialog
        // cannot stand in a missing folder, and would show the name cut.
        const QFileInfo proposed(request.fileName);
        QString folder = proposed.absolutePath();
        while (proposed.isAbsolute() && !QFileInfo(folder).isDir() && QFileInfo(folder).path() != folder)
            folder = QFileInfo(folder).path();
        if (proposed.isAbsolute() && folder != proposed.absolutePath() && QFileInfo(folder).isDir()) {
            dlg.setDirectory(folder);
            dlg.selectFile(QDir(folder).relativeFilePath(proposed.absoluteFilePath()));
        } else {
            dlg.selectFile(request.fileName);
        }
    }
    QCheckBox *readOnly = nullptr;
    if (request.showReadOnly) {
        readOnly = new QCheckBox(QObject::tr("Open as &read-only"), &dlg);
        readOnly->setChecked(request.readOnly);
        if (auto *grid = qobject_cast<QGridLayout *>(dlg.layout()))
            grid->addWidget(readOnly, grid->rowCount(), 0, 1, -1);
    }
    FileDialogResult result;
    for (;;) {
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return result;
        const QString chosen = dlg.selectedFiles().first();
        if (request.createPrompt && !QFileInfo::exists(chosen)) {
            const int answer =
                messageBox({QObject::tr("%1\nThis file does not exist.\nCreate the file?").arg(chosen),
                            vbYesNo | vbExclamation,
                            request.title,
                            {},
                            0});
            if (answer != vbYes)
                continue;
        }
        result.accepted = true;
        result.fileName = chosen;
        result.filterIndex = int(filters.indexOf(dlg.selectedNameFilter())) + 1;
        if (result.filterIndex < 1)
            result.filterIndex = 1;
        result.readOnly = readOnly && readOnly->isChecked();
        return result;
    }
}

QAction *QtPresenter::popupMenu(QMenu *menu, const QPoint &globalPos)
{
    return menu->exec(globalPos);
}

std::optional<QString> QtPresenter::connectionDialog(const QString &current)
{
    const BoxActivationReturn activationReturn;
    ConnectionDialog dlg(dialogParent());
    if (!current.isEmpty())
        dlg.setConnectionString(current);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    // The password typed serves the connection now even when it is not to be saved.
    return dlg.openingString();
}

// ---- scripted answers ----

ScriptedPresenter &ScriptedPresenter::answer(int messageBoxAnswer)
{
    m_script.emplace_back(messageBoxAnswer);
    return *this;
}

ScriptedPresenter &ScriptedPresenter::answerText(const QString &text)
{
    m_script.emplace_back(Text{text});
    return *this;
}

ScriptedPresenter &ScriptedPresenter::answerCancel()
{
    m_script.emplace_back(Cancel{});
    return *this;
}

ScriptedPresenter &ScriptedPresenter::answerFile(const QString &fileName, int filterIndex, bool readOnly)
{
    m_script.emplace_back(File{FileDialogResult{true, fileName, filterIndex, readOnly}});
    return *this;
}

ScriptedPresenter &ScriptedPresenter::answerMenu(const QString &itemName)
{
    m_script.emplace_back(MenuChoice{itemName});
    return *this;
}

// GCC 12 reports the inactive members of a moved std::variant as maybe uninitialized here; the move
// only reads the active one.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
std::optional<ScriptedPresenter::Entry> ScriptedPresenter::next()
{
    if (m_script.empty()) {
        ++m_unanswered;
        return std::nullopt;
    }
    Entry e = std::move(m_script.front());
    m_script.pop_front();
    return e;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

int ScriptedPresenter::messageBox(const MessageBoxRequest &request)
{
    m_asked.push_back({Asked::Message, request.prompt, request.title, request.style, {}});
    m_lastMessage = request;
    const QList<int> answers = request.answers();
    const int fallback = answers.contains(vbCancel) ? vbCancel : answers.last();
    const auto e = next();
    if (!e)
        return fallback;
    if (const int *a = std::get_if<int>(&*e)) {
        if (answers.contains(*a))
            return *a;
        ++m_unanswered; // the script answered with a button the box does not have
        return fallback;
    }
    if (std::holds_alternative<Cancel>(*e))
        return fallback;
    ++m_unanswered;
    return fallback;
}

std::optional<QString> ScriptedPresenter::inputBox(const InputBoxRequest &request)
{
    m_asked.push_back({Asked::Input, request.prompt, request.title, 0, {}});
    const auto e = next();
    if (e)
        if (const Text *t = std::get_if<Text>(&*e))
            return t->text;
    if (e && !std::holds_alternative<Cancel>(*e))
        ++m_unanswered;
    return std::nullopt;
}

FileDialogResult ScriptedPresenter::fileDialog(const FileDialogRequest &request)
{
    m_asked.push_back({Asked::File, request.title, request.title, int(request.kind), {}});
    m_lastFile = request;
    const auto e = next();
    if (e)
        if (const File *f = std::get_if<File>(&*e))
            return f->result;
    if (e && !std::holds_alternative<Cancel>(*e))
        ++m_unanswered;
    return {};
}

namespace {
QAction *findAction(QMenu *menu, const QString &name)
{
    for (QAction *a : menu->actions()) {
        if (a->objectName() == name && a->isVisible() && a->isEnabled())
            return a;
        if (a->menu())
            if (QAction *inner = findAction(a->menu(), name))
                return inner;
    }
    return nullptr;
}
} // namespace

QAction *ScriptedPresenter::popupMenu(QMenu *menu, const QPoint &globalPos)
{
    m_asked.push_back({Asked::Menu, menu->objectName(), {}, 0, globalPos});
    const auto e = next();
    if (!e)
        return nullptr;
    const MenuChoice *c = std::get_if<MenuChoice>(&*e);
    if (!c) {
        if (!std::holds_alternative<Cancel>(*e))
            ++m_unanswered;
        return nullptr;
    }
    if (c->name.isEmpty())
        return nullptr;
    QAction *a = findAction(menu, c->name);
    if (!a) {
        ++m_unanswered; // hidden, disabled or missing items cannot be chosen
        return nullptr;
    }
    a->trigger();
    return a;
}

ScopedScriptedPresenter::ScopedScriptedPresenter()
{
    auto p = std::make_unique<ScriptedPresenter>();
    m_script = p.get();
    m_previous = setPresenter(std::move(p));
}

ScopedScriptedPresenter::~ScopedScriptedPresenter()
{
    setPresenter(std::move(m_previous));
}

std::optional<QString> ScriptedPresenter::connectionDialog(const QString &current)
{
    m_asked.push_back({Asked::Connection, current, {}, 0, {}});
    const auto e = next();
    if (e)
        if (const Text *t = std::get_if<Text>(&*e))
            return t->text;
    if (e && !std::holds_alternative<Cancel>(*e))
        ++m_unanswered;
    return std::nullopt;
}
