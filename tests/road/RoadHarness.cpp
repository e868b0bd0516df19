/*
 * Plays a person at the program's windows: mouse and key events go to real widgets, the boxes that
 * open meanwhile are answered, and results are read back from SQLite files apart from the
 * program's own connection. A test plans its answers first and acts afterwards, because a click
 * that opens a modal box returns only once that box is closed. BoxWatcher's timer runs inside the
 * box's own event loop, matches the box to a plan and records what it saw. The input helpers run
 * the event loop after they act, so deferred work is done before the next step. SetUp makes the
 * folder and the watcher, start() the program, and TearDown turns unplanned boxes into failures.
 */
#include "RoadHarness.h"
#include "RoadScreenInput.h"

#include "CFileTypes.h"
#include "ComServer.h"
#include "Connection.h"
#include "ConnectionsTree.h"
#include "Conversions.h"
#include "FlexGrid.h"
#include "Global.h"
#include "MDIForm1.h"
#include "MdiForm.h"
#include "Presenter.h"
#include "Program.h"
#include "TestEngines.h"
#include "Toolbar.h"
#include "TreeView.h"
#include "frmConnProps.h"
#include "frmError.h"
#include "frmExport.h"
#include "frmSqlCommand.h"
#include "frmStruct.h"
#include "frmTab.h"
#include "grd.h"
#include "txt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <sqlite3.h>

namespace {

// Runs the statements on a SQLite file (made when missing) through a connection of the test's own.
void runOnSqlite(const QString &file, const QStringList &statements)
{
    sqlite3 *db = nullptr;
    // A failed open or statement is recorded as a test failure but does not stop the loop, so the
    // statements after it still run and report their own errors.
    EXPECT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK) << file.toStdString();
    for (const QString &s : statements) {
        char *message = nullptr;
        EXPECT_EQ(sqlite3_exec(db, s.toUtf8().constData(), nullptr, nullptr, &message), SQLITE_OK)
            << (message ? message : "") << " in " << s.toStdString();
        // SQLite allocates the message, so it has to be released with its own function. After a
        // statement that succeeded the pointer is still null, which sqlite3_free accepts.
        sqlite3_free(message);
    }
    sqlite3_close(db);
}

// All rows of a query on a SQLite file, opened read-only, each a tab-joined line.
QStringList rowsOfSqlite(const QString &file, const QString &sql)
{
    QStringList rows;
    sqlite3 *db = nullptr;
    // The read-only flag also means that a missing file is an error here, where runOnSqlite would
    // create it. A wrong path therefore shows up as a failure and not as an empty result.
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << file.toStdString();
        // SQLite usually hands out a handle even when opening fails, and it must be closed all the
        // same. Closing a null handle does nothing.
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(db) << " in " << sql.toStdString();
    } else {
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList cells;
            // A NULL column yields a null pointer, which fromUtf8 turns into an empty string, so
            // NULL and an empty text look alike in the line. A record with the name Berta, the age
            // 41 and the amount 2 becomes "Berta\t41\t2".
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                cells << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)));
            rows << cells.join(QLatin1Char('\t'));
        }
    }
    // The statement goes before the connection, since sqlite3_close refuses while a statement is
    // still open. After a failed prepare it is null, and finalizing null does nothing.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

// A caption as a person reads it: without access marks and without a shortcut after a tab.
QString readCaption(QString text)
{
    // The doubled mark is parked as \x01 while single marks are removed, otherwise a literal
    // ampersand would vanish with them. "Save && E&xit\tCtrl+Q" is cut at the tab, becomes "Save
    // \x01 Exit" and ends as "Save & Exit".
    text = text.section(QLatin1Char('\t'), 0, 0);
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text.trimmed();
}

// Finds the first visible action whose readable caption equals `caption` exactly, dots included. A
// disabled action is found too, which lets menuIn tell a disabled item from a missing one.
QAction *actionOf(const QList<QAction *> &actions, const QString &caption)
{
    for (QAction *a : actions)
        if (!a->isSeparator() && a->isVisible() && readCaption(a->text()) == caption)
            return a;
    return nullptr;
}

// Lists the actions under the same conditions actionOf searches by, so a failure message shows
// exactly the captions that could have been matched.
QString captionsOf(const QList<QAction *> &actions)
{
    QStringList names;
    for (QAction *a : actions)
        if (!a->isSeparator() && a->isVisible())
            names << readCaption(a->text());
    return names.join(QStringLiteral(", "));
}

// Searches the children at any depth and returns the first visible button with that caption, or
// null. Whether the button is enabled is left to the caller; clickButton checks it.
QAbstractButton *buttonOf(QWidget *w, const QString &caption)
{
    const auto buttons = w->findChildren<QAbstractButton *>();
    for (QAbstractButton *b : buttons)
        if (b->isVisible() && readCaption(b->text()) == caption)
            return b;
    return nullptr;
}

QStringList buttonCaptions(QWidget *w)
{
    QStringList out;
    const auto buttons = w->findChildren<QAbstractButton *>();
    for (QAbstractButton *b : buttons)
        if (b->isVisible() && !b->text().isEmpty())
            out << readCaption(b->text());
    return out;
}

// Lets the program run until `done` holds, at most `ms`; whether it held.
bool runUntil(const std::function<bool()> &done, int ms)
{
    // The condition is tested before the clock, so one that already holds succeeds without running
    // any events. With a bound of 0, a condition that does not hold still gets at least one pass
    // of the event loop before the wait gives up.
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(10);
    }
    return true;
}

// Whether a window manager hands out the activation: then it comes a moment after it was asked for, or
// after a window closed. Qt's offscreen platform activates a window as it shows and gives nothing back.
bool managedActivation()
{
    static const bool managed = QGuiApplication::platformName() != QLatin1String("offscreen");
    return managed;
}

// How long a window manager may take to hand the activation over. It is a bound, not a pause: the wait
// ends as soon as the activation arrives.
constexpr int kActivationMs = 5000;

// The window is the active one of the program. A window the manager did not activate within the bound
// (or one the offscreen platform never activates) is made the active one of the program's own, as a
// person's click into it does, so that the road goes on.
void activateTop(QWidget *window)
{
    if (QApplication::activeWindow() == window)
        return;
    // A box may close and go while the activation is awaited.
    const QPointer<QWidget> top(window);
    top->raise();
    top->activateWindow();
    // Nothing more can come where the window system has already given the window its focus (Qt has not
    // always made it the active widget window then, after a modal box closed), nor for a popup such as a
    // combo box's list, which the window manager never activates: it takes the input as it shows.
    const auto arrived = [&top] {
        // A window that has closed or hidden meanwhile ends the wait as well, since it will not be
        // activated any more. That is why visibility is tested again before the fallback below.
        return !top || !top->isVisible() || QApplication::activeWindow() == top ||
               top->windowType() == Qt::Popup ||
               (top->windowHandle() && QGuiApplication::focusWindow() == top->windowHandle());
    };
    runUntil(arrived, managedActivation() ? kActivationMs : 0);
    if (top && top->isVisible() && QApplication::activeWindow() != top)
        QApplication::setActiveWindow(top);
}

// A person's click first brings the window it lands in to the front, as the window system does. A window
// kept back by a modal box stays where it is: the click reaches the box's owner no sooner than the
// person's does.
void activate(QWidget *w)
{
    QWidget *top = w->window();
    QWidget *modal = QApplication::activeModalWidget();
    if (modal && modal != top && !modal->isAncestorOf(top))
        return;
    activateTop(top);
}

// The widget that takes the keys: under a window manager the focus arrives with the activation, a moment
// after a window shows or a box closes.
QWidget *keyTarget()
{
    // The result is null when no widget takes the focus within the bound. type() then fails the
    // test, while key() falls back on the active window.
    runUntil([] { return QApplication::focusWidget() != nullptr; }, managedActivation() ? kActivationMs : 0);
    return QApplication::focusWidget();
}

} // namespace

// ---- BoxWatcher ----

BoxWatcher::BoxWatcher()
{
    // The clock dates the answers, so that tick() can tell when a box stays open too long. The
    // timer fires in nested event loops too, so a box is found while the click that opened it has
    // not yet returned.
    m_clock.start();
    m_timer.setInterval(30);
    connect(&m_timer, &QTimer::timeout, this, &BoxWatcher::tick);
    m_timer.start();
}

// Puts back the presenter that answer() swapped out after too many unplanned boxes. Without this,
// the tests that follow in the same process would get their questions answered without a box.
BoxWatcher::~BoxWatcher()
{
    if (m_shownBoxes)
        setPresenter(std::move(m_shownBoxes));
}

// Collects the visible top-level windows that wait for the person: dialogs, the active modal
// widget, and the program's own forms if a plan fits them. Forms need that condition because an
// ordinary open window would otherwise count as an unplanned box.
QList<QWidget *> BoxWatcher::openBoxes() const
{
    QList<QWidget *> out;
    const auto tops = QApplication::topLevelWidgets();
    for (QWidget *w : tops) {
        if (!w->isVisible())
            continue;
        if (qobject_cast<QDialog *>(w) || w == QApplication::activeModalWidget())
            out << w;
        else if (qobject_cast<Form *>(w) && !qobject_cast<MdiForm *>(w) && planFor(w))
            out << w; // a window of the program's own that waits for the person, with a plan for it
    }
    return out;
}

// The first fitting plan in the list wins. A match is a part of the title, or of the text of a
// message box or the label of an input box. An empty match fits whatever window is asked about,
// but not when the plan has a handler: a handler has to name its box. The pointer leads into
// m_plans and is good only until that list changes.
const BoxWatcher::Plan *BoxWatcher::planFor(QWidget *w) const
{
    const QString title = w->windowTitle();
    QString text;
    if (auto *m = qobject_cast<QMessageBox *>(w))
        text = m->text();
    else if (auto *in = qobject_cast<QInputDialog *>(w))
        text = in->labelText();
    for (const Plan &p : m_plans)
        if (p.match.isEmpty() ? !p.handle : title.contains(p.match) || text.contains(p.match))
            return &p;
    return nullptr;
}

void BoxWatcher::tick()
{
    // Closing an overdue box below may run events and let the timer fire again. The flag keeps
    // such a nested tick from walking and changing the same lists.
    if (m_inTick)
        return;
    m_inTick = true;
    const QList<QWidget *> open = openBoxes();
    for (QWidget *box : open) {
        bool handled = false;
        // The comparison goes through a QPointer, which turns null when its box is destroyed. A
        // new box that happens to get the old one's address is therefore not mistaken for a
        // handled one.
        for (const QPointer<QWidget> &h : std::as_const(m_handled))
            if (h == box)
                handled = true;
        if (handled)
            continue;
        // The box is noted before it is answered, because the answer is only queued: the next
        // tick, 30 ms later, may still find the box open and must not answer it twice.
        m_handled << QPointer<QWidget>(box);
        answer(box);
    }
    // A window that hid again is answered anew when it shows next: the table control keeps its find and
    // filter dialogs, and the table picker is one window for the program's life. One that its handler
    // still drives is the handler's when it comes back (the filter dialog steps aside while its order is
    // applied).
    m_handled.removeIf(
        [this](const QPointer<QWidget> &h) { return !h || (!h->isVisible() && !m_driving.contains(h)); });
    constexpr qint64 kAnswerTakesMs = 15000;
    // A box answered at 2000 ms on the clock is given up in the first tick after 17000 ms. Setting
    // the time to -1 afterwards keeps the failure from being reported again if the box stays
    // visible even then.
    for (auto &[box, at] : m_answered)
        if (box && box->isVisible() && at >= 0 && m_clock.elapsed() - at > kAnswerTakesMs) {
            ADD_FAILURE() << "the box \"" << box->windowTitle().toStdString()
                          << "\" stayed open after its answer; it is closed";
            at = -1;
            if (auto *dialog = qobject_cast<QDialog *>(box.data()))
                dialog->reject();
            else
                box->close();
        }
    m_answered.removeIf([](const auto &a) { return !a.first || !a.first->isVisible(); });
    m_inTick = false;
}

// Records the box first, then looks for its plan and queues the answer. The result tells whether a
// plan was found. The record is taken now, because title, text and buttons may be gone once the
// answer has run.
bool BoxWatcher::answer(QWidget *box)
{
    SeenBox seen;
    seen.title = box->windowTitle();
    if (auto *m = qobject_cast<QMessageBox *>(box)) {
        seen.kind = QStringLiteral("message");
        seen.text = m->text();
    } else if (auto *in = qobject_cast<QInputDialog *>(box)) {
        seen.kind = QStringLiteral("input");
        seen.text = in->labelText();
    } else if (qobject_cast<QFileDialog *>(box)) {
        seen.kind = QStringLiteral("file");
    } else {
        seen.kind = QString::fromLatin1(box->metaObject()->className());
        if (auto *error = qobject_cast<frmError *>(box))
            seen.text = error->txtDescription->toPlainText();
    }
    seen.buttons = buttonCaptions(box);

    // Finds the position of the plan that planFor chose by comparing addresses, as erase needs an
    // iterator. When no plan fits, the comparison fails throughout and the loop ends at end().
    auto it = m_plans.begin();
    for (; it != m_plans.end(); ++it)
        if (&*it == planFor(box))
            break;
    QPointer<QWidget> target(box);
    if (it == m_plans.end()) {
        // Nobody planned for this box: it is recorded and closed as a person would who does not want
        // what it asks, and the test fails on it.
        ++m_unplanned;
        // The record goes in with an empty answer, and that is the mark by which TearDown reports
        // the box as unplanned.
        m_seen << seen;
        m_answered.append({target, m_clock.elapsed()});
        constexpr int kUnplannedLimit = 20;
        // The twentieth unplanned box switches to a presenter that opens none, so a program that
        // asks the same thing over and over cannot keep the test busy forever. The old presenter
        // is kept for the destructor.
        if (m_unplanned == kUnplannedLimit && !m_shownBoxes) {
            ADD_FAILURE() << kUnplannedLimit << " boxes nobody planned for, the last \""
                          << seen.title.toStdString() << "\": " << seen.text.toStdString()
                          << "; the program's questions are answered without a box from here on";
            m_shownBoxes = setPresenter(std::make_unique<ScriptedPresenter>());
        }
        QTimer::singleShot(0, this, [target] {
            if (!target)
                return;
            // The order goes from the least consequence to the most: a box with Yes, No and Cancel
            // is cancelled, and OK is pressed only where none of the other three exists. Escape is
            // the last resort.
            for (const char *way : {"Cancel", "No", "Close", "OK"})
                if (QAbstractButton *b = buttonOf(target, QString::fromLatin1(way))) {
                    b->click();
                    return;
                }
            QTest::keyClick(target, Qt::Key_Escape);
        });
        return false;
    }
    // The plan is copied because erase destroys the entry, and the queued answer needs it later. A
    // repeating plan stays in the list for the next box it fits.
    const Plan plan = *it;
    if (!plan.repeat)
        m_plans.erase(it);
    // A box driven by a handler gets a marker in place of a caption, since TearDown would take an
    // empty answer for an unplanned box.
    seen.answer = plan.handle ? QStringLiteral("(handled)") : plan.button.isEmpty() ? plan.text : plan.button;
    m_seen << seen;
    // Only boxes answered with a button or a text are timed. A handler may work in its box for
    // longer than the limit in tick() without the box being closed under it.
    if (!plan.handle)
        m_answered.append({target, m_clock.elapsed()});
    // The answer runs from the event loop, not from this tick: a click that opens the next box waits there,
    // and the watcher must stay free to answer that one.
    QTimer::singleShot(0, this, [this, target, plan] {
        if (!target)
            return;
        // The window manager activates a box a moment after it shows; what is typed into it goes to its
        // focus only then.
        if (target->isVisible())
            activateTop(target);
        // Waiting for the activation ran the event loop, in which the box may have closed and been
        // deleted, so the pointer is tested a second time.
        if (!target)
            return;
        if (plan.handle) {
            // While a box is in this list, tick() keeps it among the handled ones even when it
            // hides. Otherwise a dialog that its handler hides and shows again would be answered a
            // second time.
            m_driving << target;
            plan.handle(target);
            m_driving.removeAll(target);
            // If the handler closed and deleted the box, its entry has become a null pointer, and
            // this clears such entries away.
            m_driving.removeAll(nullptr);
            return;
        }
        // Null and empty differ here: a plan made by answer() has a null text and types nothing,
        // while an empty text that is not null clears the field.
        if (!plan.text.isNull()) {
            // Qt's own file dialog names its file name field "fileNameEdit". It holds more than
            // one line edit, so the field is asked for by name before the first line edit is
            // taken, as suits an input box.
            QLineEdit *edit = target->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (!edit)
                edit = target->findChild<QLineEdit *>();
            if (edit) {
                edit->setFocus();
                // What the field already holds is selected and deleted, so that the planned text
                // replaces it and is not added to it.
                QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(edit, Qt::Key_Delete);
                QTest::keyClicks(edit, plan.text);
            }
            // A text without a button is confirmed with Return. With both, the typing is done here
            // and the button is pressed below.
            if (plan.button.isEmpty()) {
                QTest::keyClick(edit ? static_cast<QWidget *>(edit) : target.data(), Qt::Key_Return);
                return;
            }
        }
        if (QAbstractButton *b = buttonOf(target, plan.button)) {
            QTest::mouseClick(b, Qt::LeftButton);
            return;
        }
        // The planned button is missing, so the test fails with the captions that are there.
        // Escape then tries to close the box, because the call that opened it may be waiting for
        // it.
        ADD_FAILURE() << "the box \"" << target->windowTitle().toStdString() << "\" has no button \""
                      << plan.button.toStdString() << "\" (it has "
                      << buttonCaptions(target).join(", ").toStdString() << ")";
        QTest::keyClick(target, Qt::Key_Escape);
    });
    return true;
}

// ---- RoadTest ----

void RoadTest::SetUp()
{
    m_dir = makeTestFolder(QStringLiteral("road"));
    // The variable is set before a Program exists, so what is looked up through it during the test
    // lands in the test's own folder and not in the person's data.
    qputenv("XDG_DATA_HOME", m_dir->filePath(QStringLiteral("data")).toUtf8());
    forgetConnections();
    m_boxes = std::make_unique<BoxWatcher>();
}

void RoadTest::TearDown()
{
    // Whatever the road left open is closed without questions.
    if (m_program && m_program->mainWindow())
        forgetParameterChanges();
    // Boxes with an empty answer are the unplanned ones recorded by BoxWatcher::answer. They are
    // reported here, so a road runs on to its end and then names each such box with its text.
    const QList<SeenBox> seen = m_boxes->seen();
    for (const SeenBox &b : seen)
        if (b.answer.isEmpty())
            ADD_FAILURE() << "an unplanned " << b.kind.toStdString() << " box \"" << b.title.toStdString()
                          << "\": " << b.text.toStdString();
    EXPECT_EQ(m_boxes->pending(), 0) << "planned answers were never asked for";
    // The program goes while the watcher still runs, so a box that opens during closing still gets
    // an answer and cannot block the end of the test.
    m_program.reset();
    forgetConnections();
    frmTab::unloadAll();
    // Top-level windows the road opened outside the main window (designers, dialogs) go with it.
    const auto tops = QApplication::topLevelWidgets();
    for (QWidget *w : tops)
        if (w->isVisible())
            w->close();
    settle(50);
    m_boxes.reset();
    qunsetenv("XDG_DATA_HOME");
    // The folder is let go last, after the program and the windows that may have had files in it
    // open.
    m_dir.reset();
}

MDIForm1 &RoadTest::start(const QStringList &arguments)
{
    m_program = std::make_unique<Program>(arguments);
    EXPECT_TRUE(m_program->mainWindow());
    EXPECT_TRUE(waitFor([&] { return m_program->mainWindow() && m_program->mainWindow()->isVisible(); }));
    // The window manager maps, places and activates the window; the road starts once it is in front.
    if (MDIForm1 *w = m_program->mainWindow()) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w, kActivationMs)) << "the main window was never shown";
        // A modal box that opens with the program, such as a login, keeps the main window back.
        // Activating the window would then take the input away from the box.
        if (!QApplication::activeModalWidget())
            activateTop(w);
    }
    settle(200);
    return *m_program->mainWindow();
}

// To be called after a step that may have raised a box: it waits until no modal box is open, then
// for some window to be active. If none becomes active, as on the offscreen platform, the main
// window is made active so that the next key finds a target.
void RoadTest::activationBack()
{
    waitFor([] { return !QApplication::activeModalWidget(); }, kActivationMs);
    if (!waitForActiveWindow())
        QApplication::setActiveWindow(&main());
    settle(30);
}

bool RoadTest::waitForActiveWindow()
{
    return waitFor([] { return QApplication::activeWindow() != nullptr; },
                   managedActivation() ? kActivationMs : 0);
}

// Requires start() to have been called, since it follows m_program without a test. The helpers for
// menus, the tree and the active child go through here and share that condition.
MDIForm1 &RoadTest::main() const
{
    return *m_program->mainWindow();
}

void RoadTest::menu(const QString &path)
{
    menuIn(&main(), path);
}

// Walks a path such as "File > New > OLE DB Connection...": File is clicked in the bar, New in its
// menu, and the command in the submenu. Steps are cut at ">" and trimmed, and must equal the
// readable captions. A failed check leaves this method, not the test that called it.
void RoadTest::menuIn(QMainWindow *window, const QString &path)
{
    const QStringList steps = path.split(QStringLiteral(">"));
    QMenuBar *bar = window->menuBar();
    QAction *top = actionOf(bar->actions(), steps.first().trimmed());
    ASSERT_TRUE(top) << "no menu \"" << steps.first().trimmed().toStdString() << "\" (there are "
                     << captionsOf(bar->actions()).toStdString() << ")";
    activate(window);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
    QMenu *menu = top->menu();
    ASSERT_TRUE(menu && waitFor([&] { return menu->isVisible(); }, 3000)) << "the menu did not open";
    for (int i = 1; i < steps.size(); ++i) {
        const QString caption = steps.at(i).trimmed();
        QAction *item = actionOf(menu->actions(), caption);
        // The open menu is closed before failing, because a popup left open would catch the clicks
        // and keys that follow.
        if (!item) {
            menu->close();
            FAIL() << "no item \"" << caption.toStdString() << "\" in the menu (there are "
                   << captionsOf(menu->actions()).toStdString() << ")";
        }
        if (!item->isEnabled()) {
            menu->close();
            FAIL() << "the item \"" << caption.toStdString() << "\" is disabled";
        }
        // The submenu is read before the click, since the command chosen may do away with the item
        // or its window.
        QMenu *sub = item->menu();
        // A click chooses a command; for a command that opens a modal window it returns once that is
        // closed, as the person's click did.
        QTest::mouseMove(menu, menu->actionGeometry(item).center());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        if (sub) {
            ASSERT_TRUE(waitFor([&] { return sub->isVisible(); }, 3000)) << "the submenu did not open";
            menu = sub;
        }
    }
    settle(50);
}

// Looks the path up without opening a menu. A missing item and a disabled one both give false, so
// a misspelt path looks like a disabled command.
bool RoadTest::menuEnabled(const QString &path)
{
    const QStringList steps = path.split(QStringLiteral(">"));
    QAction *a = actionOf(main().menuBar()->actions(), steps.first().trimmed());
    for (int i = 1; a && i < steps.size(); ++i) {
        if (!a->menu())
            return false;
        // A menu's items are brought up to date when it is about to show, as a person sees them.
        emit a->menu()->aboutToShow();
        a = actionOf(a->menu()->actions(), steps.at(i).trimmed());
    }
    return a && a->isEnabled();
}

// A plan holds the match, the button, the text, the handler and whether it repeats, in that order.
// The null text here means that nothing is typed, and the plan is used up by the first box it
// fits.
void RoadTest::answer(const QString &button, const QString &match)
{
    m_boxes->plan({match, button, QString(), {}, false});
}

void RoadTest::answerAlways(const QString &button, const QString &match)
{
    m_boxes->plan({match, button, QString(), {}, true});
}

void RoadTest::answerText(const QString &text, const QString &match)
{
    m_boxes->plan({match, QString(), text, {}, false});
}

// The handler gets the box itself and has to see to its closing, since handled boxes are not
// timed. What it captures by reference must live until the box has come up, which can be long
// after this call.
void RoadTest::handleDialog(const QString &match, std::function<void(QWidget *)> handle)
{
    m_boxes->plan({match, QString(), QString(), std::move(handle), false});
}

void RoadTest::answerErrorInto(QStringList &told)
{
    handleDialog(QStringLiteral("Tb2"), [&told](QWidget *box) {
        auto *error = qobject_cast<frmError *>(box);
        ASSERT_TRUE(error);
        told << error->txtDescription->toPlainText();
        clickButton(box, QStringLiteral("OK"));
    });
}

// Counts over the whole test so far, and a box whose title and text both contain the words counts
// once. To notice a new box, compare with a count taken earlier, as alterTable does.
int RoadTest::boxesSaying(const QString &text) const
{
    int n = 0;
    for (const SeenBox &b : m_boxes->seen())
        if (b.text.contains(text) || b.title.contains(text))
            ++n;
    return n;
}

void RoadTest::answerRefusals()
{
    answerAlways(QStringLiteral("OK"), QString::fromLatin1(kRefusedTitle));
}

int RoadTest::refusals() const
{
    return int(std::count_if(m_boxes->seen().begin(), m_boxes->seen().end(),
                             [](const SeenBox &b) { return b.title == QLatin1String(kRefusedTitle); }));
}

// Goes from the newest box back, so the most recent refusal is returned, or an empty string when
// there was none.
QString RoadTest::lastRefusal() const
{
    for (auto b = m_boxes->seen().rbegin(); b != m_boxes->seen().rend(); ++b)
        if (b->title == QLatin1String(kRefusedTitle))
            return b->text;
    return {};
}

void RoadTest::alterTable(frmStruct *f)
{
    // A test may alter tables several times, and earlier messages stay counted. With one message
    // already seen, the wait below ends only at the second.
    const int before = boxesSaying(QStringLiteral("Table altered"));
    answer(QStringLiteral("OK"), QStringLiteral("Table altered"));
    clickButton(f, QStringLiteral("Alter Table"));
    ASSERT_TRUE(waitFor([&] { return boxesSaying(QStringLiteral("Table altered")) > before; }))
        << "the table was not altered; the last box: "
        << (m_boxes->seen().isEmpty() ? std::string() : m_boxes->seen().back().text.toStdString());
}

TreeView *RoadTest::tree() const
{
    return main().treeForm() ? main().treeForm()->findChild<TreeView *>() : nullptr;
}

// Climbs from the selected item to the root and takes the root's first child. The result is empty
// when nothing is selected or the root has no children.
QString RoadTest::firstConnectionCaption() const
{
    TreeNode *root = tree() ? tree()->SelectedItem() : nullptr;
    while (root && root->Parent())
        root = root->Parent();
    return root && root->Child() ? root->Child()->Text() : QString();
}

// The item found is also the selected one, because the search moves the selection itself;
// openTreeItem and the Table menu commands build on that. With `below` given, only items beneath
// it count. A search without result has already failed the test when it returns null.
TreeNode *RoadTest::treeItem(const QString &caption, TreeNode *below)
{
    TreeView *tv = tree();
    if (!tv)
        return nullptr;
    // A person looks for an item with the keys, which reach it however narrow the window: Home, then Down
    // through what is shown, Right on each closed item to open it (its children load meanwhile). The
    // servers' own catalogs and the other runs' databases stay closed.
    auto inside = [&](TreeNode *n) {
        for (TreeNode *p = n; p; p = p->Parent())
            if (p == below)
                return true;
        return below == nullptr;
    };
    activate(tv);
    tv->setFocus();
    QTest::keyClick(tv, Qt::Key_Home);
    TreeNode *last = nullptr;
    int still = 0;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 30000) {
        TreeNode *cur = tv->SelectedItem();
        if (!cur) {
            QTest::keyClick(tv, Qt::Key_Down);
            settle(10);
            continue;
        }
        // inside() counts `below` as lying within itself, so it is ruled out separately. Otherwise
        // a child with the same caption as its parent could not be reached.
        if (cur->Text() == caption && inside(cur) && cur != below)
            return cur;
        const bool closed = cur->Children() > 0 && !cur->Expanded();
        // A closed item is opened when it lies within `below` or on the way down to it, which the
        // inner loop finds by climbing from `below`. Other branches stay closed and are stepped
        // over, which keeps the search short.
        if (closed && !searchPassesBy(cur->Text()) && (inside(cur) || [&] {
                for (TreeNode *p = below; p; p = p->Parent())
                    if (p == cur)
                        return true;
                return false;
            }())) {
            QTest::keyClick(tv, Qt::Key_Right);
            settle(30);
            continue;
        }
        QTest::keyClick(tv, Qt::Key_Down);
        // What the step set going runs; the walk goes on as soon as the selection moved (at most as long
        // as a fixed pause took), as a person's next key comes once they see it move.
        QCoreApplication::processEvents();
        waitFor([&] { return tv->SelectedItem() != cur; }, 10);
        if (tv->SelectedItem() == last || tv->SelectedItem() == cur) {
            // The end of the list, or items still loading: wait for them, then give up.
            if (++still > 100)
                break;
            settle(30);
        } else {
            still = 0;
        }
        last = cur;
    }
    ADD_FAILURE() << "no item \"" << caption.toStdString() << "\" in the connections window";
    return nullptr;
}

// The settings are looked up by prefix and name, "SONDREL_PG_HOST" for instance. The two servers
// fill differently named fields, as the first name of each pair shows. The database's item in the
// tree is returned and left selected.
TreeNode *RoadTest::connectTo(RoadServer server)
{
    const bool pg = server == RoadServer::PostgreSQL;
    const QString prefix = pg ? QStringLiteral("SONDREL_PG_") : QStringLiteral("SONDREL_MARIADB_");
    auto setting = [&](const char *name) {
        return serverSetting((prefix + QLatin1String(name)).toUtf8().constData());
    };
    const QString database = setting("DATABASE");
    connectThroughDialog(
        pg ? QStringLiteral("PostgreSQL") : QStringLiteral("MariaDB"),
        pg ? std::vector<std::pair<const char *, QString>>{{"server", setting("HOST")},
                                                           {"port", setting("PORT")},
                                                           {"database", database},
                                                           {"user", setting("USER")},
                                                           {"password", setting("PASSWORD")}}
           : std::vector<std::pair<const char *, QString>>{{"odbcServer", setting("HOST")},
                                                           {"odbcPort", setting("PORT")},
                                                           {"odbcDatabase", database},
                                                           {"user", setting("USER")},
                                                           {"password", setting("PASSWORD")}});
    return treeItem(database);
}

void RoadTest::connectThroughDialog(const QString &provider,
                                    const std::vector<std::pair<const char *, QString>> &fields)
{
    // The handler is planned before the menu is used, since the menu call returns only after the
    // modal dialog has closed. For the same reason it may capture the parameters by reference.
    handleDialog(QStringLiteral("Connection"), [&](QWidget *dialog) {
        fillConnectionDialog(dialog, provider, fields);
        clickButton(dialog, QStringLiteral("OK"));
    });
    menu(QStringLiteral("File > New > OLE DB Connection..."));
}

void RoadTest::fillConnectionDialog(QWidget *dialog, const QString &provider,
                                    const std::vector<std::pair<const char *, QString>> &fields)
{
    // The provider is chosen before the fields are looked up, as the field names passed in depend
    // on it. Typing its name into the list selects the entry, and the check guards against another
    // entry with a similar beginning. An empty provider leaves the choice as it is.
    if (!provider.isEmpty()) {
        auto *kinds = find<QComboBox>(dialog, QStringLiteral("provider"));
        ASSERT_TRUE(kinds);
        kinds->setFocus();
        type(provider);
        ASSERT_TRUE(kinds->currentText().startsWith(provider)) << kinds->currentText().toStdString();
    }
    for (const auto &[name, value] : fields) {
        QWidget *field = find<QWidget>(dialog, QLatin1String(name));
        ASSERT_TRUE(field) << name;
        click(field);
        // Selecting the content first makes the typing replace it. An empty value types nothing,
        // so the field then keeps what it held.
        key(Qt::Key_A, Qt::ControlModifier);
        type(value);
    }
}

void RoadTest::openTreeItem(TreeNode *node)
{
    TreeView *tv = tree();
    tv->setFocus();
    // Return acts on the selected item, not on `node`, so the two must agree. treeItem leaves its
    // result selected; after other steps the item has to be looked up again.
    ASSERT_EQ(tv->SelectedItem(), node) << "the item to open is not the one selected";
    QTest::keyClick(tv, Qt::Key_Return);
    settle(50);
}

void RoadTest::doubleClickTreeItem(TreeNode *node)
{
    TreeView *tv = tree();
    tv->scrollToItem(tv->itemOf(node));
    const QRect r = tv->visualItemRect(tv->itemOf(node));
    // Scrolling may not bring the item's middle into a narrow window, and a click outside the
    // viewport would miss it, so this is checked before clicking.
    ASSERT_TRUE(tv->viewport()->rect().contains(r.center()))
        << "the item \"" << node->Text().toStdString() << "\" cannot be seen to be clicked";
    tv->setFocus();
    QTest::mouseClick(tv->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(tv->viewport(), Qt::LeftButton, {}, r.center());
    settle(50);
}

// Opens the table through its tree item, maximizes its window and returns the grid of the active
// child. A missing item or window gives null. A test that depends on the size a window opens with
// has to open it by other means.
FlexGrid *RoadTest::openTable(const QString &caption, TreeNode *below)
{
    TreeNode *node = treeItem(caption, below);
    if (!node)
        return nullptr;
    openTreeItem(node);
    if (!waitForChild(caption))
        return nullptr;
    // How large the window opens is the windows' own road.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(activeChildFrame()))
        sub->showMaximized();
    settle(100);
    return grid();
}

QString RoadTest::copyTable()
{
    // The marker text shows when the copy has arrived: the wait ends once the clipboard holds
    // something else. An empty result means that nothing was copied in time.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    menu(QStringLiteral("Edit > Copy"));
    if (!waitFor([] { return QGuiApplication::clipboard()->text() != QStringLiteral("before"); }))
        return {};
    return QGuiApplication::clipboard()->text();
}

// Relies on the paste leaving the new table's item selected, which is then handed back in `made`.
// The window open before is remembered, so that it is not taken for the new one. The grid counts
// as filled once row 2 shows a value, so the table needs at least two records.
FlexGrid *RoadTest::pasteAndOpen(TreeNode *&made)
{
    Form *before = activeChild();
    click(tree(), QPoint(10, tree()->height() - 10));
    settle();
    menu(QStringLiteral("Edit > Paste"));
    made = tree()->SelectedItem();
    if (!made)
        return nullptr;
    openTreeItem(made);
    if (!waitFor([&] { return activeChild() && activeChild() != before; }))
        return nullptr;
    FlexGrid *pasted = grid();
    if (!pasted || !waitFor([&] { return pasted->Rows() > 2 && !pasted->TextMatrix(2, 1).isEmpty(); }))
        return nullptr;
    return pasted;
}

Form *RoadTest::activeChild() const
{
    return main().ActiveForm();
}

QString RoadTest::activeCaption() const
{
    Form *f = activeChild();
    return f ? f->Caption() : QString();
}

// Returns the MDI frame around the active form, or the form itself when it has no frame, so that a
// search for children covers what belongs to the frame too.
QWidget *RoadTest::activeChildFrame() const
{
    Form *f = activeChild();
    if (!f)
        return nullptr;
    return f->subWindow() ? static_cast<QWidget *>(f->subWindow()) : f;
}

frmStruct *RoadTest::designerWindow(const QString &caption)
{
    return qobject_cast<frmStruct *>(waitForMaximizedChild(caption));
}

frmStruct *RoadTest::designTable(const QString &table, TreeNode *below)
{
    // The search is done for its effect as well: it selects the table, and the Design command
    // works on the selected item.
    if (!treeItem(table, below)) {
        ADD_FAILURE() << "the connections window shows no table " << table.toStdString();
        return nullptr;
    }
    menu(QStringLiteral("Table > Design..."));
    frmStruct *f = designerWindow(QStringLiteral("Design: ") + table);
    if (!f)
        ADD_FAILURE() << "no designer of " << table.toStdString() << "; the active window is \""
                      << activeCaption().toStdString() << "\"";
    return f;
}

void RoadTest::clickDesignCell(frmStruct *f, int row, int col)
{
    // The columns of grd1 are numbered one higher than those of its inner grid, so column 3 is
    // clicked as column 2. If the first click did not bring grd1 to the wanted cell, a second one
    // follows, whose result is not checked.
    clickCell(f->grd1()->flexGrid(), row, col - 1);
    if (f->grd1()->Row() != row || f->grd1()->col() != col)
        clickCell(f->grd1()->flexGrid(), row, col - 1);
}

void RoadTest::typeIntoDesignCell(frmStruct *f, int row, int col, const QString &text)
{
    clickDesignCell(f, row, col);
    type(text);
}

frmSqlCommand *RoadTest::sqlEditorWindow(bool designing)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *e = qobject_cast<frmSqlCommand *>(w);
            e && e->isVisible() && (!designing || e->state() == 1))
            return e;
    return nullptr;
}

QString RoadTest::editorError(QWidget *editor)
{
    auto *error = editor->findChild<QPlainTextEdit *>(QStringLiteral("txtError"));
    // The text counts only while the box is visible, so an error left in a hidden box is not
    // reported as a present one.
    return error && error->isVisible() ? error->toPlainText() : QString();
}

void RoadTest::cancelEditorWithError(QString &shown)
{
    // Only plans the answer, so call it before the step that brings the editor back. `shown` is
    // filled when that happens and must still exist then.
    handleDialog(QStringLiteral("Command"), [&shown](QWidget *editor) {
        shown = editorError(editor);
        EXPECT_FALSE(shown.isEmpty()) << "the editor came back showing no error";
        clickButton(editor, QStringLiteral("Cancel"));
    });
}

void RoadTest::retype(QWidget *editor, const QString &text)
{
    QWidget *box = editor->findChild<QWidget *>(QStringLiteral("txtSql"));
    ASSERT_TRUE(box);
    click(box);
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_Delete);
    // Line breaks are pressed as Return between the lines: "SELECT 1\nFROM t" is typed as "SELECT
    // 1", Return, "FROM t".
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            key(Qt::Key_Return);
        type(lines.at(i));
    }
}

frmExport *RoadTest::openExportWindow()
{
    menu(QStringLiteral("Table > Export..."));
    if (!waitFor([] { return frmExport::existing() && frmExport::existing()->isVisible(); }))
        return nullptr;
    return frmExport::existing();
}

void RoadTest::typeExportTable(frmExport *x, const QString &name)
{
    click(find<QLineEdit>(x->txtTbl));
    key(Qt::Key_A, Qt::ControlModifier);
    type(name);
    // Tab takes the focus out of the field, so the entry is finished before the next step uses the
    // name.
    key(Qt::Key_Tab);
}

void RoadTest::startAndConfirm(frmExport *x, const QString &designerCaption)
{
    clickButton(x, QStringLiteral("> Start"));
    Form *designer = waitForChild(designerCaption);
    ASSERT_TRUE(designer) << "the designer did not open with \"" << designerCaption.toStdString()
                          << "\"; the active window is \"" << activeCaption().toStdString() << "\"";
    clickButton(designer, QStringLiteral("OK"));
}

void RoadTest::commitOnceTransferred(frmExport *x)
{
    // The transfer goes on after its start returns, so its state is awaited before Commit is
    // pressed. The answer to the closing question is planned before that click, because the
    // question may come up during it.
    ASSERT_TRUE(waitFor([&] { return x->state() == frmExport::Transferred; }))
        << "the export is in state " << x->state() << "; the last box: "
        << (boxes().seen().isEmpty() ? std::string() : boxes().seen().back().text.toStdString());
    answer(QStringLiteral("No"), QStringLiteral("Export completed"));
    clickButton(x, QStringLiteral("> Commit"));
    ASSERT_TRUE(waitFor([&] { return x->state() == frmExport::Ready; }));
}

void RoadTest::resumeSkippingTheRecord(frmExport *x)
{
    auto *choices = find<QListWidget>(x->txtErrorAction);
    ASSERT_TRUE(choices) << "the export shows no error-action list";
    const auto lines = choices->findItems(QStringLiteral("Skip this record"), Qt::MatchExactly);
    ASSERT_EQ(lines.size(), 1);
    // An item view takes its clicks on the viewport, and the item's rectangle is given in the
    // viewport's coordinates, so both are used together.
    click(choices->viewport(), choices->visualItemRect(lines.front()).center());
    EXPECT_EQ(CLng(x->txtErrorAction->Value()), 1) << "\"Skip this record\" is not chosen";
    clickButton(x, QStringLiteral("> Resume"));
}

void RoadTest::expectOpensWhole(Form *form)
{
    ASSERT_TRUE(form);
    QWidget *frame = form->subWindow() ? static_cast<QWidget *>(form->subWindow()) : form;
    settle(50);
    const QSize content = form->centralWidget() ? form->centralWidget()->size() : form->size();
    // Enough for a few rows or a dialog's controls: a window that shows only its title bar is well below.
    const bool whole = frame->height() >= 200 && frame->width() >= 300 && content.height() >= 150;
    EXPECT_TRUE(whole) << "the window \"" << form->Caption().toStdString() << "\" opened at "
                       << frame->width() << "x" << frame->height() << " showing " << content.width() << "x"
                       << content.height();
    // Every control the window shows lies inside it, none cut off at its edge.
    if (QWidget *c = form->centralWidget())
        for (QWidget *w : c->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (w->isVisibleTo(c) && !c->rect().contains(w->geometry()))
                ADD_FAILURE() << "in the window \"" << form->Caption().toStdString() << "\" the control "
                              << w->objectName().toStdString() << " (" << w->metaObject()->className()
                              << ") lies at " << w->y() << ".." << w->geometry().bottom()
                              << " beyond the window's " << c->height() << " pixels";
    if (QMdiSubWindow *sub = form->subWindow()) {
        const QRect area = sub->mdiArea()->viewport()->rect();
        EXPECT_TRUE(area.contains(sub->geometry()))
            << "the window \"" << form->Caption().toStdString() << "\" reaches outside the main window";
    }
    // The failure is already recorded. Enlarging the window lets the rest of the road go on and
    // show whether anything else is wrong.
    if (!whole) {
        frame->showMaximized();
        settle(100);
    }
}

Form *RoadTest::waitForChild(const QString &caption, int ms)
{
    // Only the active child is looked at, so an open window with the right caption behind another
    // is not found. Part of the caption is enough: "towns" also fits a longer caption containing
    // it.
    Form *found = nullptr;
    waitFor(
        [&] {
            Form *f = activeChild();
            if (f && f->Caption().contains(caption) && f->isVisible())
                found = f;
            return found != nullptr;
        },
        ms);
    return found;
}

Form *RoadTest::waitForMaximizedChild(const QString &caption)
{
    Form *f = waitForChild(caption);
    if (f) {
        settle(50);
        (f->subWindow() ? static_cast<QWidget *>(f->subWindow()) : static_cast<QWidget *>(f))
            ->showMaximized();
        settle(100);
    }
    return f;
}

void RoadTest::click(QWidget *w, QPoint at, Qt::KeyboardModifiers mods)
{
    // A null point stands for the middle of the widget. As QPoint(0, 0) is null too, the very
    // first pixel cannot be asked for.
    if (at.isNull())
        at = w->rect().center();
    activate(w);
    QTest::mouseClick(w, Qt::LeftButton, mods, at);
    settle(20);
}

bool RoadTest::clickThroughScreen(QWidget *w, QPoint at)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    // Qt counts in logical pixels and the X server in device pixels: at a ratio of 2, the point
    // (100, 50) becomes (200, 100). False is returned on platforms other than xcb, where no such
    // click is made.
    const QPoint global = w->mapToGlobal(at) * w->devicePixelRatio();
    return screenClick(global.x(), global.y());
}

bool RoadTest::keysThroughScreen(const QStringList &keys)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    std::vector<QByteArray> names;
    for (const QString &k : keys)
        names.push_back(k.toLatin1());
    // These pointers lead into the byte arrays of `names`, which must stay unchanged until
    // screenKeys has returned.
    std::vector<const char *> symbols;
    for (const QByteArray &n : names)
        symbols.push_back(n.constData());
    if (!screenKeys(symbols.data(), int(symbols.size())))
        return false;
    settle(100);
    return true;
}

void RoadTest::doubleClick(QWidget *w, QPoint at)
{
    if (at.isNull())
        at = w->rect().center();
    activate(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, at);
    QTest::mouseDClick(w, Qt::LeftButton, {}, at);
    settle(20);
}

void RoadTest::type(const QString &text)
{
    QWidget *w = keyTarget();
    ASSERT_TRUE(w) << "nothing has the focus to type \"" << text.toStdString() << "\" into";
    // The whole text goes to the widget that had the focus at the start, even if a character in
    // the middle moves the focus elsewhere.
    QTest::keyClicks(w, text);
    settle(20);
}

void RoadTest::key(int k, Qt::KeyboardModifiers mods)
{
    QWidget *w = keyTarget();
    if (!w)
        w = QApplication::activeWindow();
    ASSERT_TRUE(w) << "no window to press the key in";
    QTest::keyClick(w, Qt::Key(k), mods);
    settle(20);
}

void RoadTest::clickToolbarButton(QWidget *w, const QString &key)
{
    // The button is looked up by its key, which may differ from its caption, in the visible
    // toolbars only. A null window yields an empty list and so ends in the failure below.
    const auto bars = w ? w->findChildren<Toolbar *>() : QList<Toolbar *>();
    for (Toolbar *bar : bars) {
        ToolbarButton *b = bar->isVisible() ? bar->button(key) : nullptr;
        QWidget *button = b ? bar->widgetForAction(b->action()) : nullptr;
        if (!button)
            continue;
        ASSERT_TRUE(b->Enabled()) << "the toolbar button \"" << key.toStdString() << "\" is disabled";
        activate(button);
        QTest::mouseClick(button, Qt::LeftButton);
        settle(30);
        return;
    }
    FAIL() << "no toolbar button \"" << key.toStdString() << "\"";
}

void RoadTest::clickButton(QWidget *w, const QString &caption)
{
    QAbstractButton *b = w ? buttonOf(w, caption) : nullptr;
    ASSERT_TRUE(b) << "no button \"" << caption.toStdString() << "\"";
    ASSERT_TRUE(b->isEnabled()) << "the button \"" << caption.toStdString() << "\" is disabled";
    activate(b);
    QTest::mouseClick(b, Qt::LeftButton);
    settle(20);
}

FlexGrid *RoadTest::grid() const
{
    Form *f = activeChild();
    return f ? find<FlexGrid>(f) : nullptr;
}

QPoint RoadTest::cellCenter(FlexGrid *grid, int row, int col)
{
    return grid->cellRectInView(row, col).center();
}

namespace {
// Where a person's pointer lands on a cell: the widget lying over it there (an open cell editor, its
// buttons), else the grid's viewport; with the point in that widget.
std::pair<QWidget *, QPoint> underCell(FlexGrid *grid, int row, int col)
{
    const QRect r = grid->cellRectInView(row, col);
    // An empty rectangle means that the cell is not in view. The null widget tells clickCell and
    // doubleClickCell to fail, as neither scrolls the grid.
    if (r.isEmpty())
        return {nullptr, QPoint()};
    QWidget *top = grid->viewport()->window();
    // The cell's middle is carried over to the window's coordinates, because childAt on the window
    // also finds an editor lying above the grid, and is then mapped into the widget found.
    const QPoint at = grid->viewport()->mapTo(top, r.center());
    QWidget *hit = top->childAt(at);
    if (!hit)
        hit = grid->viewport();
    return {hit, hit->mapFrom(top, at)};
}
} // namespace

void RoadTest::clickCell(FlexGrid *grid, int row, int col)
{
    const auto [hit, at] = underCell(grid, row, col);
    ASSERT_TRUE(hit) << "the cell " << row << "," << col << " is not in view";
    activate(hit);
    QTest::mouseClick(hit, Qt::LeftButton, {}, at);
    settle(30);
}

QStringList RoadTest::columnTexts(FlexGrid *g, int col)
{
    QStringList out;
    // Starts below a single heading row and leaves out empty cells, so a position in the list need
    // not match a row: the values "a", "" and "b" give two entries.
    for (int r = 1; r < g->Rows(); ++r)
        if (!g->TextMatrix(r, col).isEmpty())
            out << g->TextMatrix(r, col);
    return out;
}

void RoadTest::typeOverCell(FlexGrid *other, FlexGrid *grid, int row, int col, const QString &text)
{
    // Clicking the other grid first makes the next click enter the cell afresh. Key Down then
    // leaves the record, which has the typed value saved. The activation is awaited after the
    // steps that may raise a box, so that the keys reach the editor.
    clickCell(other, 1, 2);
    activationBack();
    clickCell(grid, row, col);
    activationBack();
    key(Qt::Key_A, Qt::ControlModifier);
    type(text);
    key(Qt::Key_Down);
    settle(100);
    activationBack();
}

void RoadTest::doubleClickCell(FlexGrid *grid, int row, int col)
{
    const auto [hit, at] = underCell(grid, row, col);
    ASSERT_TRUE(hit) << "the cell " << row << "," << col << " is not in view";
    activate(hit);
    QTest::mouseClick(hit, Qt::LeftButton, {}, at);
    QTest::mouseDClick(hit, Qt::LeftButton, {}, at);
    settle(30);
}

bool RoadTest::waitFor(const std::function<bool()> &done, int ms)
{
    return runUntil(done, ms);
}

void RoadTest::settle(int ms)
{
    QTest::qWait(ms);
}

QLineEdit *RoadTest::fieldShowing(QWidget *window, const QString &text)
{
    QLineEdit *field = nullptr;
    waitFor([&] {
        for (QLineEdit *box : window->findChildren<QLineEdit *>())
            if (box->isVisible() && box->text() == text)
                field = box;
        return field != nullptr;
    });
    return field;
}

QString RoadTest::focusedLineText()
{
    auto *box = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    // The words in brackets set a missing text box apart from one that is empty.
    return box ? box->text() : QStringLiteral("<no text box has the focus>");
}

QStringList RoadTest::sqliteRows(const QString &file, const QString &sql)
{
    return rowsOfSqlite(file, sql);
}

QString RoadTest::sqliteValue(const QString &file, const QString &sql)
{
    const QStringList rows = sqliteRows(file, sql);
    // A query with several columns gives its first row joined by tabs. No row and a NULL value
    // both give an empty string.
    return rows.isEmpty() ? QString() : rows.first();
}

QString RoadTest::bigSqliteFile()
{
    // The recursive query makes 600000 records in one statement, the last being 600000, 4200000
    // and 'name 600000'. The index is made after the records, so it is built in one go.
    return sqliteFile(
        QStringLiteral("big.sqlite"),
        {QStringLiteral("CREATE TABLE big (id INTEGER PRIMARY KEY, n INTEGER, s VARCHAR(40))"),
         QStringLiteral(
             "INSERT INTO big WITH RECURSIVE k(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM k WHERE v < "
             "600000) SELECT v, v * 7, 'name ' || v FROM k"),
         QStringLiteral("CREATE INDEX big_n ON big (n)")});
}

CancelWhenOffered::CancelWhenOffered(QWidget *window)
    : m_window(window)
{
    QObject::connect(&m_watch, &QTimer::timeout, [this] {
        auto *cancel = m_window ? m_window->findChild<QPushButton *>(QStringLiteral("cmdCancel")) : nullptr;
        if (m_cancelled || !cancel || !cancel->isVisible() || !cancel->isEnabled())
            return;
        // The flags are set before the click, because click() runs the event loop and this timer
        // could fire again within it and press the button twice.
        m_offered = true;
        m_cancelled = true;
        RoadTest::click(cancel);
    });
    m_watch.start(30);
}

CancelWhenOffered::~CancelWhenOffered()
{
    m_watch.stop();
}

QString RoadTest::textFolder(const QByteArray &ordersCsv, const QByteArray &schemaIni)
{
    const QString folder = m_dir->filePath(QStringLiteral("texts"));
    QDir().mkpath(folder);
    for (const auto &[name, bytes] :
         {std::pair{"orders.csv", ordersCsv}, std::pair{"Schema.ini", schemaIni}}) {
        // The file is opened without text translation, so the bytes arrive as given and a test can
        // choose encoding and line ends itself. An empty path is returned when a file cannot be
        // written whole.
        QFile f(folder + u'/' + QLatin1String(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return {};
    }
    return folder;
}

std::string roadEngineName(const ::testing::TestParamInfo<RoadEngine> &info)
{
    // The names stand in the order of the RoadEngine values, which serve as the index. A new
    // engine needs its name at the matching place.
    static const char *const names[] = {"SQLite", "PostgreSQL", "MariaDB"};
    return names[int(info.param)];
}

QString RoadOnEngine::connectionString() const
{
    if (sqlite())
        return QStringLiteral("Provider=SQLite;Data Source=") + m_file;
    return engineOf(GetParam()).connectionString({});
}

void RoadOnEngine::run(const QStringList &statements) const
{
    if (sqlite())
        runOnSqlite(m_file, statements);
    else
        runStatements(connectionString(), statements);
}

QString RoadOnEngine::value(const QString &sql) const
{
    return (sqlite() ? rowsOfSqlite(m_file, sql) : rowsOn(connectionString(), sql)).value(0);
}

QStringList RoadOnEngine::dropStatements(const QStringList &tables) const
{
    // A quote inside a name is doubled, so a"b becomes "a""b" in the statement. Both arguments go
    // in with one call to arg, so a table name containing "%1" is not filled in a second time.
    const QChar quote = mariadb() ? u'`' : u'"';
    QStringList statements;
    for (QString table : tables)
        statements << QStringLiteral("DROP TABLE IF EXISTS %1%2%1")
                          .arg(QString(quote), table.replace(quote, QString(2, quote)));
    return statements;
}

RoadTest::TownsBesideRivers RoadTest::openTownsBesideRivers(const QString &fileName, const QStringList &towns,
                                                            int lastRow, const QString &lastTown)
{
    // The caller can tell success by `towns`, which is set only at the very end; on a failure it
    // stays unset and the failure is recorded. The towns are opened last, so theirs is the active
    // window.
    TownsBesideRivers opened;
    const QStringList osloAndBergen{QStringLiteral("CREATE TABLE towns (id INTEGER PRIMARY KEY, name TEXT)"),
                                    QStringLiteral("INSERT INTO towns VALUES (1, 'Oslo'), (2, 'Bergen')")};
    opened.file = sqliteFile(fileName, (towns.isEmpty() ? osloAndBergen : towns) +
                                           QStringList{QStringLiteral("CREATE TABLE rivers (id INTEGER "
                                                                      "PRIMARY KEY, name TEXT)"),
                                                       QStringLiteral("INSERT INTO rivers VALUES (1, "
                                                                      "'Glomma')")});
    start({opened.file});
    opened.rivers = openTable(QStringLiteral("rivers"));
    if (!opened.rivers) {
        ADD_FAILURE() << "the rivers' window did not open";
        return opened;
    }
    FlexGrid *g = openTable(QStringLiteral("towns"));
    if (!g) {
        ADD_FAILURE() << "the towns' window did not open";
        return opened;
    }
    if (!waitFor([&] { return g->TextMatrix(lastRow, 2) == lastTown; })) {
        ADD_FAILURE() << "the towns' window does not show " << lastTown.toStdString() << " in row "
                      << lastRow;
        return opened;
    }
    opened.towns = g;
    return opened;
}

QString RoadTest::customersFile(const QString &name)
{
    return sqliteFile(name, {QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT)"),
                             QStringLiteral("INSERT INTO customers VALUES (1, 'Ada'), (2, 'Brook')")});
}

QString RoadTest::shopFile()
{
    return sqliteFile(QStringLiteral("shop.sqlite"),
                      {QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT)"),
                       QStringLiteral("INSERT INTO customers VALUES (1, 'Ada')"),
                       QStringLiteral("CREATE VIEW v AS SELECT name FROM customers")});
}

QString RoadTest::connectionFile(const QString &fileName, const QString &connection,
                                 const QString &loginPrompt)
{
    SafeArray a(vbVariant, ConnFile::FileName, ConnFile::Script);
    a.set(ConnFile::FileName, m_dir->filePath(fileName));
    a.set(ConnFile::Title, QString());
    a.set(ConnFile::Connection, connection);
    a.set(ConnFile::LoginPrompt, loginPrompt);
    a.set(ConnFile::Cursor, QStringLiteral("3"));
    a.set(ConnFile::Script, QString());
    Variant props(a);
    if (!frmConnProps::WriteConnProps(props)) {
        ADD_FAILURE() << "the connection file " << fileName.toStdString() << " was not written";
        return {};
    }
    // The name is read back from the properties after the write and not put together again, so the
    // caller gets the one they hold then.
    return ConnFile::item(props, ConnFile::FileName);
}

QString RoadTest::sqliteFile(const QString &name, const QStringList &statements)
{
    const QString path = m_dir->filePath(name);
    // The file is created by the first statement run on it. A second call with the same name in
    // one test adds to the existing file, so a table that is already there makes the CREATE fail.
    runOnSqlite(path, statements);
    return path;
}
