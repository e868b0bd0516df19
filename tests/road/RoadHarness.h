#pragma once

// Road tests walk what a person does with the program: the program is made as `main` makes it (Program),
// and driven only through what a person touches: menu items chosen by their captions, tree items and grid
// cells clicked, text typed, keys pressed, and every message box, input box and file dialog answered by
// its buttons. The outcome is read where it lands: the database through a connection of the test's own,
// the window's size and the text it shows.
//
// The boxes are real Qt dialogs. A watcher sees each one that opens and answers it from the test's plan;
// a box nobody planned for is recorded, closed and fails the test, so a road that meets an unexpected
// question, or a loop of them, ends instead of hanging.

#include "Program.h"
#include "TestEngines.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class FlexGrid;
class Presenter;
class Form;
class MDIForm1;
class QDialog;
class frmExport;
class frmSqlCommand;
class frmStruct;
class QLineEdit;
class QMainWindow;
class TreeNode;
class TreeView;

// The title of the box that refuses what was typed into a cell, and a number longer than any column holds:
// the roads through cells share them.
inline const char *const kRefusedTitle = "Illegal Input";
inline const char *const kForty = "1234567890123456789012345678901234567890";

// The engines a road runs on alike are RoadEngine, entries of the tests' one list of engines (TestEngines.h):
// a SQLite file in the test's folder, or one of the test servers. The servers a road can go to are its
// PostgreSQL and MariaDB.
using RoadServer = RoadEngine;
// The engine's name in the name of a case: "SQLite", "PostgreSQL", "MariaDB".
std::string roadEngineName(const ::testing::TestParamInfo<RoadEngine> &info);

// What differs between the engines of a road that runs on each: asked of the case's parameter. A road on
// SQLite keeps its file in m_file; run and value go there, or to the server on a connection of the test's
// own.
class RoadOnEngine : public ::testing::WithParamInterface<RoadEngine>
{
protected:
    bool sqlite() const { return GetParam() == RoadEngine::SQLite; }
    bool postgres() const { return GetParam() == RoadEngine::PostgreSQL; }
    bool mariadb() const { return GetParam() == RoadEngine::MariaDB; }
    // The server of a server's case.
    RoadServer server() const { return postgres() ? RoadServer::PostgreSQL : RoadServer::MariaDB; }
    // A whole-number key the engine numbers itself, as a column's declaration.
    QString numberedKey() const
    {
        return sqlite()     ? QStringLiteral("INTEGER PRIMARY KEY")
               : postgres() ? QStringLiteral("SERIAL PRIMARY KEY")
                            : QStringLiteral("INTEGER AUTO_INCREMENT PRIMARY KEY");
    }
    // The engine's connection string, as the tests' list of engines gives it (on SQLite: m_file's).
    QString connectionString() const;
    // Runs statements on the engine, one after the other.
    void run(const QString &sql) const { run(QStringList{sql}); }
    void run(const QStringList &statements) const;
    // The one value of a query of one column ("" for Null, or when it gives no row).
    QString value(const QString &sql) const;
    // DROP TABLE IF EXISTS for each of these tables on the server, its name quoted as the engine quotes it.
    QStringList dropStatements(const QStringList &tables) const;

    QString m_file;
};

// What the watcher saw of one box or dialog.
struct SeenBox
{
    QString kind; // "message", "input", "file" or the dialog's class name
    QString title;
    QString text; // a message's or an input's text, an error box's description
    QStringList buttons;
    QString answer; // the button clicked, or empty when nobody planned for it
};

// Answers the dialogs that open while a road is walked.
class BoxWatcher : public QObject
{
    Q_OBJECT
public:
    // A planned answer: the first box whose title or text holds `match` (any box when empty) gets it.
    struct Plan
    {
        QString match;
        QString button;                        // a message box's button by its caption, without "&"
        QString text;                          // typed into an input box or a file dialog's name field
        std::function<void(QWidget *)> handle; // a dialog of the program's own, driven by the test
        bool repeat = false;                   // answers every matching box, not only the next
    };

    BoxWatcher();
    ~BoxWatcher() override;

    void plan(Plan p) { m_plans.push_back(std::move(p)); }
    const QList<SeenBox> &seen() const { return m_seen; }
    // Boxes that opened with no plan for them (closed by the watcher); the test fails on them.
    int unplanned() const { return m_unplanned; }
    // Plans still waiting for their box; a plan for every matching box is never owed one.
    int pending() const
    {
        return int(std::count_if(m_plans.begin(), m_plans.end(), [](const Plan &p) { return !p.repeat; }));
    }
    void forgetSeen() { m_seen.clear(); }

private:
    void tick();
    bool answer(QWidget *box);
    // The first plan for this box or window; a window of the program's own is taken only by a plan
    // that names it and drives it.
    const Plan *planFor(QWidget *w) const;
    QList<QWidget *> openBoxes() const;

    QTimer m_timer;
    // Once boxes nobody planned for keep coming, the program's questions are answered without a window
    // (a scripted presenter), which moves no focus: a loop of boxes ends instead of hanging the road.
    std::unique_ptr<Presenter> m_shownBoxes;
    std::deque<Plan> m_plans;
    QList<SeenBox> m_seen;
    QList<QPointer<QWidget>> m_handled;
    // Boxes answered with a button or closed as unplanned, and when: one still open long after is closed,
    // and fails the test, so that a box whose answer did not take cannot hold the road.
    QList<std::pair<QPointer<QWidget>, qint64>> m_answered;
    QElapsedTimer m_clock;
    // Windows whose handler drives them now: one that hides and shows again meanwhile stays the handler's.
    QList<QPointer<QWidget>> m_driving;
    int m_unplanned = 0;
    bool m_inTick = false;
};

// Clicks a window's Cancel button (cmdCancel) as soon as it shows and can be clicked, as a person does
// while the window's long work runs.
class CancelWhenOffered
{
public:
    explicit CancelWhenOffered(QWidget *window);
    ~CancelWhenOffered();
    CancelWhenOffered(const CancelWhenOffered &) = delete;
    CancelWhenOffered &operator=(const CancelWhenOffered &) = delete;

    // The button could be clicked at some time; it was clicked.
    bool offered() const { return m_offered; }
    bool cancelled() const { return m_cancelled; }

private:
    QPointer<QWidget> m_window;
    QTimer m_watch;
    bool m_offered = false;
    bool m_cancelled = false;
};

class RoadTest : public ::testing::Test
{
    friend class CancelWhenOffered;

protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the program with this command line (file names, switches) and waits until its main window
    // is shown.
    MDIForm1 &start(const QStringList &arguments = {});
    MDIForm1 &main() const;

    // ---- menus ----
    // Chooses a menu item by its captions without the access marks: "Table > New Table".
    void menu(const QString &path);
    // The same in another window of the program (the SQL editor, the designer...).
    void menuIn(QMainWindow *window, const QString &path);
    // Whether that item is there and enabled, without choosing it.
    bool menuEnabled(const QString &path);

    // ---- boxes ----
    // The next message box whose title or text holds `match` is answered with `button`.
    void answer(const QString &button, const QString &match = {});
    // Every matching message box from now on.
    void answerAlways(const QString &button, const QString &match);
    // The next input box (or file dialog) gets `text` typed into it and is accepted.
    void answerText(const QString &text, const QString &match = {});
    // The next dialog, or window of the program's own outside the main window (the SQL editor, the
    // designer...), whose title holds `match` is handed to `handle`, which drives it with keys and clicks.
    // A window the program waits on (its Pop) is driven from inside that wait, as a person's clicks are.
    void handleDialog(const QString &match, std::function<void(QWidget *)> handle);
    // The next error dialog of the control library is answered with OK, its description added to `told`.
    void answerErrorInto(QStringList &told);
    BoxWatcher &boxes() { return *m_boxes; }
    // The message boxes seen so far whose text holds `text`.
    int boxesSaying(const QString &text) const;
    // Every refusal of what was typed into a cell (a box titled kRefusedTitle) is answered with OK from now
    // on; how many came so far, and the text of the last one (empty when none came).
    void answerRefusals();
    int refusals() const;
    QString lastRefusal() const;

    // ---- servers ----
    // Connects to the run's test server through File > New > OLE DB Connection..., the provider picked
    // by typing its name and the address and login typed into the dialog's fields; returns the tree item
    // of the server's database once it shows.
    TreeNode *connectTo(RoadServer server);
    // The same with the provider whose caption starts with `provider` and these fields (by their object
    // names) typed into.
    void connectThroughDialog(const QString &provider,
                              const std::vector<std::pair<const char *, QString>> &fields);
    // In the open connection dialog: the provider picked as there (none when empty), the fields typed into.
    void fillConnectionDialog(QWidget *dialog, const QString &provider,
                              const std::vector<std::pair<const char *, QString>> &fields);

    // ---- the connections window ----
    TreeView *tree() const;
    // The caption of the first connection in the tree (a file given on the command line), as a person
    // reads it there; empty when there is none.
    QString firstConnectionCaption() const;
    // Selects the tree item of this caption, below `below` (the whole tree when null), reached with the
    // keys (Home, Down, Right to open an item) as a person reaches it in a window of any width.
    TreeNode *treeItem(const QString &caption, TreeNode *below = nullptr);
    // Opens the selected item with Enter, as a double-click does.
    void openTreeItem(TreeNode *node);
    // A double-click on the item where it is shown; fails when it cannot be seen.
    void doubleClickTreeItem(TreeNode *node);

    // Opens the table of this caption from the connections window (below `below`, the whole tree when
    // null) in a window as large as the main window allows; its grid, or null when it did not open.
    FlexGrid *openTable(const QString &caption, TreeNode *below = nullptr);

    // ---- the clipboard ----
    // Edit > Copy for the table window in front; the clipboard's text once the copy put it there (empty
    // when it did not).
    QString copyTable();
    // Edit > Paste into the connections window (a click on its empty bottom first), then the scratch table
    // it selects opened with Enter: its grid once its second row shows, null when a step failed; `made` is
    // the scratch table's tree item.
    FlexGrid *pasteAndOpen(TreeNode *&made);

    // ---- windows ----
    // The active child window of the main window, and its caption.
    Form *activeChild() const;
    QString activeCaption() const;
    QWidget *activeChildFrame() const;
    // A window opens at a size that shows its content, inside the main window's client area. A window
    // that does not is reported, then maximized as a person would, so that the road can go on.
    void expectOpensWhole(Form *form);
    // Waits for a child window whose caption holds `caption` to become active.
    Form *waitForChild(const QString &caption, int ms = 15000);
    // The same, then maximized as a person does to see all of it (the size a child window opens at is the
    // windows' own road).
    Form *waitForMaximizedChild(const QString &caption);
    // The table designer whose caption holds `caption`, maximized as a person does to see its grid.
    frmStruct *designerWindow(const QString &caption);
    // A click on a cell of the designer's grid, which has no caption column: its column 1 is the grid's
    // column 0. A designer behind another window comes to the front with the first click, and the cell
    // takes the second.
    static void clickDesignCell(frmStruct *f, int row, int col);
    // The same click, then `text` typed into the cell.
    static void typeIntoDesignCell(frmStruct *f, int row, int col, const QString &text);
    // The table `table` selected in the connections window (below `below`, the whole tree when null), then
    // Table > Design...: its designer, maximized; null when a step failed (the failure reported).
    frmStruct *designTable(const QString &table, TreeNode *below = nullptr);
    // The designer's Alter Table clicked, and its box "Table altered" answered with OK once it comes.
    void alterTable(frmStruct *f);
    // The SQL editor window that shows (the first found); with `designing`, only one that designs an
    // object (Execute Create / Alter), not the command editor of Open Command/SQL.
    static frmSqlCommand *sqlEditorWindow(bool designing = false);
    // The text of the SQL editor's error box (its "txtError"), empty when none shows.
    static QString editorError(QWidget *editor);
    // The next SQL editor window to show ("Command" in its title) is read: the error it shows is put into
    // `shown`, then the window is closed with Cancel. `shown` must outlive the wait for it.
    void cancelEditorWithError(QString &shown);
    // The SQL editor's text (`editor` holds its "txtSql" box) replaced with keys: a click, Ctrl+A, Delete,
    // then `text` typed line by line with Return between the lines.
    static void retype(QWidget *editor, const QString &text);
    // Table > Export... for the table window in front; the export window once it shows, null when it does
    // not.
    frmExport *openExportWindow();
    // The destination table's name typed into the export window's field, as a person does: a click, all of
    // it selected, the name typed, Tab.
    void typeExportTable(frmExport *x, const QString &name);
    // The export window's > Start, then the OK of the designer it opens (titled `designerCaption`), which
    // sends the records.
    void startAndConfirm(frmExport *x, const QString &designerCaption);
    // Once every record is sent: No to leaving the export, then > Commit, until the window is ready again.
    void commitOnceTransferred(frmExport *x);
    // An export paused on a refused record: the line "Skip this record" of its error-action list clicked
    // where it shows, then > Resume.
    void resumeSkippingTheRecord(frmExport *x);
    // The first visible widget of class T in w whose object name is `name` (any when empty).
    template<typename T> static T *find(QWidget *w, const QString &name = {});

    // ---- input ----
    static void click(QWidget *w, QPoint at = {}, Qt::KeyboardModifiers mods = {});
    // A click sent through the display server, as the person's mouse sends it, returning at once: it
    // reaches the program only when its event loop takes input from the screen. False where that cannot
    // be done (Qt's offscreen platform, a build without the X test extension); nothing is sent then.
    static bool clickThroughScreen(QWidget *w, QPoint at);
    // Keys sent through the display server, named by their X key symbols ("3", "BackSpace", "Down"; a chord
    // as "Alt_L+f"), to
    // whichever window it gives the input focus, with nothing waited for before: a person typing at once.
    // The event loop turns a moment after. False where that cannot be done, as for clickThroughScreen.
    static bool keysThroughScreen(const QStringList &keys);
    static void doubleClick(QWidget *w, QPoint at = {});
    // Types into the widget that has the focus.
    static void type(const QString &text);
    static void key(int key, Qt::KeyboardModifiers mods = {});
    // Clicks the toolbar button of this key (the table control's "New", "Delete"...) in w.
    static void clickToolbarButton(QWidget *w, const QString &key);
    // Clicks the button of this caption (without "&") in w.
    static void clickButton(QWidget *w, const QString &caption);

    // ---- grids ----
    // The grid of the active table window.
    FlexGrid *grid() const;
    // The texts of a grid's column from row 1 down, as the person sees them (empty cells left out).
    static QStringList columnTexts(FlexGrid *g, int col);
    static QPoint cellCenter(FlexGrid *grid, int row, int col);
    // A click where the pointer lands on the cell: on whatever lies over it there (an open cell editor).
    static void clickCell(FlexGrid *grid, int row, int col);
    static void doubleClickCell(FlexGrid *grid, int row, int col);
    // A person typing a value over a cell: a click on a cell of another window first (no attempt to leave
    // the cell), then the cell clicked, its text selected, `text` typed and the cell left downwards.
    void typeOverCell(FlexGrid *other, FlexGrid *grid, int row, int col, const QString &text);

    // ---- waiting ----
    // Once a box has closed, the window below it gets the activation back: a window manager gives it a
    // moment later; where none is given (Qt's offscreen platform), the main window takes it, as a
    // desktop gives it.
    void activationBack();
    // Waits until a window of the program is active, as long as a window manager may take to hand the
    // activation over (not at all where none does); whether one is.
    static bool waitForActiveWindow();
    // Lets the program run until `done` holds, at most `ms`; whether it held.
    static bool waitFor(const std::function<bool()> &done, int ms = 15000);
    // Lets the program run for `ms` (painting, timers, the work it queued).
    static void settle(int ms = 100);
    // The text of the line edit that has the focus (an open cell's editor), or a note that none has it.
    static QString focusedLineText();
    // The visible field of a window (its form view's, say) that shows `text`, waited for; nullptr when
    // none comes to show it.
    static QLineEdit *fieldShowing(QWidget *window, const QString &text);

    // ---- the outcome ----
    // One value of a SQLite file, read on a connection of the test's own ("" for Null).
    static QString sqliteValue(const QString &file, const QString &sql);
    // All rows of a SQLite query, each a tab-joined line.
    static QStringList sqliteRows(const QString &file, const QString &sql);
    // A SQLite file made of these statements in the test's folder.
    QString sqliteFile(const QString &name, const QStringList &statements);
    // A SQLite file `name` whose table customers (id, name) holds Ada (1) and Brook (2).
    QString customersFile(const QString &name);
    // A SQLite file "shop.sqlite" whose table customers (id, name) holds Ada (1), and a view v of their
    // names.
    QString shopFile();
    // The connection file `fileName` in the test's folder as File > Save As writes it: no title,
    // `connection` as given (a saved string holds no password), the login prompt `loginPrompt` and the
    // client cursor. Its path; empty, the failure reported, when it could not be written.
    QString connectionFile(const QString &fileName, const QString &connection,
                           const QString &loginPrompt = QStringLiteral("2"));
    // A folder "texts" in the test's folder holding the text file "orders.csv" and its "Schema.ini"; empty
    // when they could not be written.
    QString textFolder(const QByteArray &ordersCsv, const QByteArray &schemaIni);
    // A SQLite file `fileName` in the test's folder of towns (made by `towns`, its last row `lastTown` at
    // `lastRow`; by default Oslo and Bergen, keyed 1 and 2) and of one river, opened with the towns' window
    // in front of the rivers' once the last town shows: the window the person works in and another one to
    // click between the steps. The towns' grid is null when a step failed (the failure reported).
    struct TownsBesideRivers
    {
        QString file;
        FlexGrid *rivers = nullptr;
        FlexGrid *towns = nullptr;
    };
    TownsBesideRivers openTownsBesideRivers(const QString &fileName, const QStringList &towns = {},
                                            int lastRow = 2,
                                            const QString &lastTown = QStringLiteral("Bergen"));
    // A SQLite file "big.sqlite" whose table big (id, n = id * 7, s) holds 600,000 rows and an index on n:
    // altering it takes long enough for a person to click Cancel.
    QString bigSqliteFile();

    std::unique_ptr<TestFolder> m_dir;
    std::unique_ptr<BoxWatcher> m_boxes;
    std::unique_ptr<Program> m_program;
};

// A road that runs alike on a SQLite file and on each server: the steps of `Road` (RoadTest, or a road's
// own fixture made of it) on the case's engine.
template<typename Road = RoadTest> class RoadOnEngineSteps : public Road, public RoadOnEngine
{
protected:
    // The tables of `make` made on the case's engine and the program started there, as a person finds
    // them: on SQLite `make` builds the file `fileName` in the test's folder (m_file), given on the command
    // line; on a server the tables of `drop` are dropped where they are (one at a time, in this order),
    // `make` runs, and the program is started and connected to the server (connectTo). `below` is the tree
    // item the tables are under: the server's database, or null on SQLite (the whole tree). False when the
    // server's database did not show.
    [[nodiscard]] bool startWithTables(const QString &fileName, const QStringList &drop,
                                       const QStringList &make, TreeNode *&below)
    {
        below = nullptr;
        if (sqlite()) {
            m_file = this->sqliteFile(fileName, make);
            this->start({m_file});
            return true;
        }
        run(dropStatements(drop) + make);
        this->start();
        below = this->connectTo(server());
        return below != nullptr;
    }
    // The program started where a person makes the new table `table` on the case's engine: with the
    // SQLite file `fileName` (m_file) of one table "a", and on a server `table` dropped where it is and the
    // server connected to. The place is selected in the connections window (the file's table "a", or the
    // server's database) and returned; null when it did not show.
    TreeNode *startAtNewTablePlace(const QString &fileName, const QString &table)
    {
        if (!sqlite())
            run(dropStatements({table}));
        m_file = this->sqliteFile(fileName, {QStringLiteral("CREATE TABLE a (id INTEGER)")});
        this->start({m_file});
        return sqlite() ? this->treeItem(QStringLiteral("a")) : this->connectTo(server());
    }
};
using RoadEngineTest = RoadOnEngineSteps<>;

template<typename T> T *RoadTest::find(QWidget *w, const QString &name)
{
    if (!w)
        return nullptr;
    const auto all = w->findChildren<T *>();
    for (T *c : all)
        if (c->isVisible() && (name.isEmpty() || c->objectName() == name))
            return c;
    return nullptr;
}
