#pragma once
// A host form holding a table control, offscreen, over a SQLite file of its own; a small field control
// that joins the control through _IFtbControl; an adapter that counts the calls it gets; and a watcher
// that answers the library's error dialog.

#include "Connection.h"
#include "Form.h"
#include "IFtbControl.h"
#include "Recordset.h"
#include "TestSupport.h"
#include "Variant.h"
#include "tbv.h"

#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// A name as a host marks it for the provider's quotes.
inline QString marked(const QString &name)
{
    return QChar(1) + name + QChar(2);
}

// A field control: it joins the column named by its extender's DataField (else its own name) and keeps
// the value it is given; a user's change is `type`.
class TestFieldControl : public QLineEdit, public _IFtbControl
{
    Q_OBJECT
    Q_INTERFACES(_IFtbControl)
public:
    explicit TestFieldControl(QWidget *parent = nullptr)
        : QLineEdit(parent)
    {
    }
    void Register(QObject *hgd, int16_t &intCol) override;
    Variant Value() override { return m_value; }
    void setValue(const Variant &value) override
    {
        ++pushes;
        if (onSetValue)
            onSetValue();
        if (refuse)
            raiseError(vbErr::TypeMismatch);
        m_value = value;
    }
    // The user changes the value: the column hears it through Dirty.
    void type(const Variant &value);

    int pushes = 0;
    bool refuse = false;
    std::function<void()> onSetValue;
    QPointer<tbv> table;
    int16_t column = -1;

private:
    Variant m_value;
};

// A host's data adapter: counts the late-bound calls it gets; OnPullData fails while `failPull`.
class TestAdapter : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE void OnPushData() { calls << QStringLiteral("OnPushData"); }
    Q_INVOKABLE void OnPullData()
    {
        calls << QStringLiteral("OnPullData");
        if (failPull)
            raiseError(vbErr::InvalidProcedureCall);
    }
    Q_INVOKABLE void OnViewChanged() { calls << QStringLiteral("OnViewChanged"); }
    // The connection adapter's calls.
    Q_INVOKABLE QObject *GetTbvX(const QString &form, const QString &control)
    {
        calls << QStringLiteral("GetTbvX %1 %2").arg(form, control);
        return tbvAnswer;
    }
    Q_INVOKABLE void ShowForm(const QString &form) { calls << QStringLiteral("ShowForm %1").arg(form); }

    QStringList calls;
    bool failPull = false;
    QObject *tbvAnswer = nullptr;
};

// Answers every error dialog that opens with button `button` (1 the first, 2 Retry, 3 Ignore) and
// keeps what each showed.
class ErrorDialogWatcher : public QObject
{
    Q_OBJECT
public:
    explicit ErrorDialogWatcher(int button = 1);
    // Answers the dialogs in turn with `answers`; every dialog after them gets the last one.
    explicit ErrorDialogWatcher(std::initializer_list<int> answers);
    QStringList titles;
    QStringList descriptions; // the first entry of each dialog
    QList<int> buttons;       // how many buttons each offered: 1 OK, 3 Abort, Retry, Ignore
    int count() const { return int(titles.size()); }

private:
    QList<int> m_answers;
    QTimer m_timer;
};

// Lets the event loop run until the long work the user asked of the control has ended (or the control has
// gone with its window).
void waitForWork(tbv *t);

// What the table-control tests share; TableHarness is the plain fixture, the engine tests mix it in.
class TableHarnessBase
{
protected:
    void setUpHarness();
    void tearDownHarness();

    // A SQLite file made with the engine directly: customers (numbered key), orders (a key, a foreign
    // key to customers, a Boolean), notes (no key), "Order Details" (a name that needs quoting), big
    // (`bigRows` rows, for fetching in steps), the view oslo (read-only).
    QString makeDatabase(int bigRows = 0);
    std::shared_ptr<ado::Connection> openDatabase(const QString &path);
    // The first column of the rows `sql` reads from the file, with the engine directly, as text.
    QStringList fileColumn(const char *sql);
    // The fixture most tests start from: makeDatabase's file (big holding `bigRows` rows), open in m_cnn,
    // and m_form holding m_tbv, which is not bound yet.
    void setUpFileTable(int bigRows = 0);
    // A form holding a table control named `name`, shown offscreen; the control has painted.
    tbv *addTable(Form *form, const QString &name = QStringLiteral("tbv1"));
    Form *newForm(const QString &name = QStringLiteral("frmMain"));
    // Sets the connection and the table, and refreshes.
    void openTable(tbv *t, const QString &from);
    // Lets the event loop run until the bound recordset has all its records.
    void waitForFetch(tbv *t);
    // Binds `t` to `table` of `cnn` in the order of its first column, and waits for all its records.
    void openInKeyOrder(tbv *t, const std::shared_ptr<ado::Connection> &cnn, const QString &table);
    // The form made the active window and the control's grid given the focus, as a click on it does.
    static void focusGrid(Form *form, tbv *t);
    // The cell editor opened anew on `column` of the current row, after the focus came back to the form
    // as the window manager gives it back after a dialog.
    static void openCellEditor(Form *form, tbv *t, const QString &column);
    static void processEvents();
    QStringList columnNames(tbv *t);
    // The centre of a grid cell in the grid's viewport, from the widths and heights the grid reports.
    static QPoint cellCentre(tbv *t, int row, int col);
    // A user's click on a grid cell.
    static void clickCell(tbv *t, int row, int col);
    // A click where the pointer lands on the cell: on the cell editor where it is open over it.
    static void clickOverCell(tbv *t, int row, int col);
    // The record-status button left of the form view's fields ("push to save").
    static tbt *recordStatusButton(tbv *t);
    // A test field control on `form` joined to `field` of the table control named `table`, shown.
    static TestFieldControl *addFieldControl(Form *form, const QString &name, const QString &field,
                                             const QString &table = QStringLiteral("tbv1"));
    QStringList gridRow(tbv *t, int row);
    // The record current in the bound recordset, as the value of `field`.
    static Variant current(tbv *t, const QString &field);

    std::unique_ptr<TestFolder> m_dir;
    QString m_path;
    std::shared_ptr<ado::Connection> m_cnn;
    QPointer<Form> m_form;
    QPointer<tbv> m_tbv;
    std::vector<QPointer<Form>> m_forms;
};

class TableHarness : public ::testing::Test, public TableHarnessBase
{
protected:
    void SetUp() override { setUpHarness(); }
    void TearDown() override { tearDownHarness(); }
};
