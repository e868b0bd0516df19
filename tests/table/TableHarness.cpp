/*
 * Builds a SQLite file, opens it through the library and places a table control on a shown form,
 * then drives that control with real focus, mouse and event-loop steps. A fixture runs the setup
 * first, since the database file lies in the folder made there, and the teardown deletes the forms
 * before the connection and the folder go. Results can be read back twice: from the control and
 * its recordset, or from the file with SQLite directly, past the library. The field control and
 * the dialog watcher stand in for a bound field and for the user who answers an error.
 */
#include "TableHarness.h"

#include "Column.h"
#include "Columns.h"
#include "ComServer.h"
#include "Controls.h"
#include "Extender.h"
#include "Field.h"
#include "FlexGrid.h"
#include "LongWork.h"
#include "Screen.h"
#include "UserControl.h"
#include "frmError.h"
#include "tbt.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>

#include <algorithm>

#include <sqlite3.h>

// Joins only if the host is a table control that has the named column. Otherwise `table` stays
// null, `column` stays -1 and `intCol` is left as the caller passed it, so a later `type` changes
// nothing but the control's own value.
void TestFieldControl::Register(QObject *hgd, int16_t &intCol)
{
    auto *t = qobject_cast<tbv *>(hgd);
    if (!t)
        return;
    const Extender *e = UserControl::extenderOf(this);
    QString name = e ? e->DataField() : QString();
    if (name.isEmpty())
        name = e ? e->Name() : objectName();
    if (!t->Columns()->Exists(Variant(name)))
        return;
    table = t;
    column = t->Columns()->Item(Variant(name))->Index();
    intCol = column;
}

void TestFieldControl::type(const Variant &value)
{
    // Set directly rather than through `setValue`, so a user's change neither adds to `pushes` nor
    // meets `refuse`.
    m_value = value;
    if (table && column > 0)
        table->Columns()->Item(Variant(int32_t(column)))->setDirty(true);
}

ErrorDialogWatcher::ErrorDialogWatcher(int button)
    : ErrorDialogWatcher({button})
{
}

// Polls with a timer, because the code that raises the error may be blocked until its dialog
// closes; the timer still fires in whatever event loop runs meanwhile. `answers` needs at least
// one entry.
ErrorDialogWatcher::ErrorDialogWatcher(std::initializer_list<int> answers)
    : m_answers(answers)
{
    m_timer.setInterval(5);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        frmError *dialog = frmError::shown();
        if (!dialog || !dialog->isVisible())
            return;
        titles << dialog->Caption();
        descriptions << (dialog->EntryCount() > 0 ? dialog->entry(1).Description : QString());
        // Slot 0 is skipped because the buttons are numbered from 1.
        buttons << int(std::count_if(dialog->cmdCmd.begin() + 1, dialog->cmdCmd.end(),
                                     [](QPushButton *b) { return b && !b->isHidden(); }));
        // The title is already noted, so `count()` is this dialog's number, from 1. With answers
        // {2, 1} the first dialog takes index 0 (button 2), the second index 1 (button 1), and a
        // third is held at index 1 too.
        dialog->cmdCmd[size_t(m_answers.at(std::min(count(), int(m_answers.size())) - 1))]->click();
    });
    m_timer.start();
}

void TableHarnessBase::setUpHarness()
{
    // A folder of the test's own, which also holds the registry the control library registers in.
    m_dir = makeTestFolder(QStringLiteral("table"));
    EXPECT_TRUE(m_dir->isValid());
    // The control library registers itself, as the program does at start, so that the table control
    // makes its cell editor and form-view fields by their names.
    EXPECT_EQ(com::registerLoadedServers(), S_OK);
    Err().Clear();
}

void TableHarnessBase::tearDownHarness()
{
    // A form the test has already deleted left a null pointer here, and deleting null does
    // nothing.
    for (const QPointer<Form> &f : m_forms)
        delete f.data();
    m_forms.clear();
    if (m_cnn && m_cnn->State() == ado::adStateOpen)
        m_cnn->Close();
    m_cnn.reset();
    // Events left over from closing are handled while the folder still exists.
    processEvents();
    m_dir.reset();
    Err().Clear();
}

// Call it once per test: the path is fixed, and a second call would fail on tables that already
// exist.
QString TableHarnessBase::makeDatabase(int bigRows)
{
    const QString path = m_dir->filePath(QStringLiteral("shop.db"));
    sqlite3 *db = nullptr;
    EXPECT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    // Order 103 names customer 17, who does not exist; SQLite accepts the row because it does not
    // enforce foreign keys by default.
    const char *statements[] = {
        "CREATE TABLE customers (id INTEGER PRIMARY KEY, name VARCHAR(40) NOT NULL, city TEXT, "
        "balance NUMERIC(10,2))",
        "INSERT INTO customers VALUES (1, 'Anna', 'Oslo', 10.5), (2, 'Bert', 'Bergen', 0), "
        "(3, 'Cleo', NULL, 250), (4, 'Dora', 'Oslo', -3.25), (5, 'Emil', 'Tromsø', 99)",
        "CREATE TABLE orders (order_no INT PRIMARY KEY, customer_id INT NOT NULL REFERENCES customers(id), "
        "amount NUMERIC(10,2), shipped BOOLEAN)",
        "INSERT INTO orders VALUES (100, 1, 12.5, 1), (101, 1, 7, 0), (102, 4, 19.99, NULL), (103, 17, 1, "
        "0), "
        "(104, 2, 3, 1)",
        "CREATE TABLE notes (body TEXT)",
        "INSERT INTO notes VALUES ('one'), ('two')",
        "CREATE TABLE \"Order Details\" (id INTEGER PRIMARY KEY, \"Unit Price\" NUMERIC(10,2))",
        "INSERT INTO \"Order Details\" VALUES (1, 2.5), (2, 4)",
        "CREATE TABLE big (id INTEGER PRIMARY KEY, label TEXT)",
        "CREATE VIEW oslo AS SELECT id, name FROM customers WHERE city = 'Oslo'",
    };
    for (const char *s : statements) {
        char *message = nullptr;
        EXPECT_EQ(sqlite3_exec(db, s, nullptr, nullptr, &message), SQLITE_OK)
            << s << ": " << (message ? message : "");
        sqlite3_free(message);
    }
    // The guard matters: the recursion's first SELECT gives row 1 before any limit is tested, so a
    // count of 0 would still insert one row. A count of 3 gives 'row 1' to 'row 3'.
    if (bigRows > 0) {
        const QByteArray fill =
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                           "WHERE i < %1) INSERT INTO big SELECT i, 'row ' || i FROM n")
                .arg(bigRows)
                .toUtf8();
        EXPECT_EQ(sqlite3_exec(db, fill.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    sqlite3_close(db);
    m_path = path;
    return path;
}

std::shared_ptr<ado::Connection> TableHarnessBase::openDatabase(const QString &path)
{
    auto cnn = std::make_shared<ado::Connection>();
    cnn->Open(QStringLiteral("Provider=SQLite;Data Source=%1").arg(path));
    return cnn;
}

Form *TableHarnessBase::newForm(const QString &name)
{
    auto *form = new Form;
    // A form that a test closes stays alive, so its state can still be read until the teardown
    // deletes it.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->setObjectName(name);
    form->resize(640, 420);
    m_forms.emplace_back(form);
    return form;
}

tbv *TableHarnessBase::addTable(Form *form, const QString &name)
{
    Controls &controls = Controls::of(form);
    Extender *e = controls.Add(com::makeWidgetObject<tbv>(), name);
    e->Move(0, 0, 9000, 5400);
    e->setVisible(true);
    form->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form));
    processEvents();
    return qobject_cast<tbv *>(e->object());
}

// Does not wait for the fetch: records may still be arriving on return. Use `waitForFetch` where a
// test needs them all.
void TableHarnessBase::openTable(tbv *t, const QString &from)
{
    t->setConnection(m_cnn);
    t->setSqlFrom(from);
    t->Refresh();
    processEvents();
}

void TableHarnessBase::openInKeyOrder(tbv *t, const std::shared_ptr<ado::Connection> &cnn,
                                      const QString &table)
{
    t->setConnection(cnn);
    t->setSqlFrom(table);
    // In SQL, ORDER BY 1 means the first column of the result, whatever its name.
    t->setSqlOrderBy(QStringLiteral("1"));
    t->Refresh();
    waitForFetch(t);
}

void TableHarnessBase::focusGrid(Form *form, tbv *t)
{
    QApplication::setActiveWindow(form);
    t->GridControl()->setFocus();
    processEvents();
}

void TableHarnessBase::openCellEditor(Form *form, tbv *t, const QString &column)
{
    QApplication::setActiveWindow(form);
    if (!t->CellEditorVisible())
        t->GridControl()->setFocus();
    processEvents();
    // Closed before the column changes and opened after it, so the editor starts afresh on the new
    // column even if it was open already.
    t->SetCellEditorActive(false);
    t->FocusColumn(QString(), t->Columns()->Item(Variant(column))->Index());
    t->SetCellEditorActive(true);
}

void TableHarnessBase::processEvents()
{
    // Handling one round of events can set off more, such as a repaint, which a later round picks
    // up.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

void TableHarnessBase::waitForFetch(tbv *t)
{
    QElapsedTimer clock;
    clock.start();
    // The recordset is asked for anew each time round, as a requery may replace it. After 30
    // seconds the wait ends without failing the test.
    while (t->Recordset() && (t->Recordset()->State() & ado::adStateFetching) && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    processEvents();
}

void waitForWork(tbv *t)
{
    // The work may close the window that holds the control, and the control with it.
    const QPointer<tbv> control(t);
    QElapsedTimer clock;
    clock.start();
    while (control && control->LongWorkGuard()->running() && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(control && control->LongWorkGuard()->running()) << "the long work did not end";
    QCoreApplication::processEvents();
}

// Adds up the fixed columns and those from the first scrolled one on, then half the cell itself.
// With one fixed column and `LeftCol` 3, column 4 starts after columns 0 and 3; 1 and 2 are
// scrolled away. The cell must be in view, or the point falls on another one.
QPoint TableHarnessBase::cellCentre(tbv *t, int row, int col)
{
    FlexGrid *grid = t->GridControl();
    int x = 0;
    for (int c = 0; c < col; ++c)
        if (c < grid->FixedCols() || c >= grid->LeftCol())
            x += twipsToPixelsX(grid->ColWidth(c));
    int y = 0;
    for (int r = 0; r < row; ++r)
        if (r < grid->FixedRows() || r >= grid->TopRow())
            y += twipsToPixelsY(grid->RowHeight(r));
    return {x + twipsToPixelsX(grid->ColWidth(col)) / 2, y + twipsToPixelsY(grid->RowHeight(row)) / 2};
}

// Found by its shape and place: a visible direct child at the left edge, taller than wide. Null if
// there is none.
tbt *TableHarnessBase::recordStatusButton(tbv *t)
{
    tbt *status = nullptr;
    for (tbt *b : t->findChildren<tbt *>(QString(), Qt::FindDirectChildrenOnly))
        if (b->isVisible() && b->x() == 0 && b->height() > b->width())
            status = b;
    return status;
}

TestFieldControl *TableHarnessBase::addFieldControl(Form *form, const QString &name, const QString &field,
                                                    const QString &table)
{
    auto control = com::makeWidgetObject<TestFieldControl>();
    Extender *e = Controls::of(form).Add(control, name);
    e->setDataField(field);
    e->setDataMember(table);
    e->setVisible(true);
    return control.get();
}

// The click goes straight to the grid's viewport, even where the cell editor covers the cell.
void TableHarnessBase::clickCell(tbv *t, int row, int col)
{
    QTest::mouseClick(t->GridControl()->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(t, row, col));
    processEvents();
}

void TableHarnessBase::clickOverCell(tbv *t, int row, int col)
{
    QWidget *top = t->window();
    const QPoint at = t->GridControl()->viewport()->mapTo(top, cellCentre(t, row, col));
    QWidget *hit = top->childAt(at);
    if (!hit)
        hit = t->GridControl()->viewport();
    // The event needs the point in the coordinates of the widget that was hit, not those of the
    // window.
    QTest::mouseClick(hit, Qt::LeftButton, Qt::NoModifier, hit->mapFrom(top, at));
    processEvents();
}

QStringList TableHarnessBase::columnNames(tbv *t)
{
    QStringList names;
    for (const auto &c : t->Columns()->items())
        names << c->Name();
    return names;
}

// Column 0 is left out, so entry 0 of the list is grid column 1.
QStringList TableHarnessBase::gridRow(tbv *t, int row)
{
    QStringList cells;
    FlexGrid *grid = t->GridControl();
    for (int c = 1; c < grid->Cols(); ++c)
        cells << grid->TextMatrix(row, c);
    return cells;
}

// Needs a bound recordset that stands on a record.
Variant TableHarnessBase::current(tbv *t, const QString &field)
{
    return t->Recordset()->Fields().Item(field)->Value();
}

// Reads over a connection of its own, so it sees only what has been committed. A NULL comes back
// as an empty string: the cities of customers by id give Oslo, Bergen, "", Oslo, Tromsø.
QStringList TableHarnessBase::fileColumn(const char *sql)
{
    sqlite3 *db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(m_path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt *st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), SQLITE_OK) << sql;
    QStringList values;
    while (st && sqlite3_step(st) == SQLITE_ROW)
        values << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    // Finalized before the close, since SQLite will not close a connection that still has a
    // statement.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return values;
}

void TableHarnessBase::setUpFileTable(int bigRows)
{
    makeDatabase(bigRows);
    m_cnn = openDatabase(m_path);
    m_form = newForm();
    m_tbv = addTable(m_form);
}
