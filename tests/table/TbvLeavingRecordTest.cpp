// Leaving a record whose save the engine refuses, by every way a user leaves it, on every engine: the
// error dialog shows the engine's reason, the host hears AfterUpdate(False), and the user stays on the
// record with what was typed, on the value to correct.
#include "Column.h"
#include "Columns.h"
#include "Conversions.h"
#include "Extender.h"
#include "Field.h"
#include "FlexGrid.h"
#include "LateBinding.h"
#include "Presenter.h"
#include "TableHarness.h"
#include "TestEngines.h"
#include "Toolbar.h"
#include "txt.h"
#include "vsc.h"

#include <QApplication>
#include <QTest>

namespace {

class TbvLeavingRecordTest : public EngineFixture, public TableHarnessBase
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        setUpHarness();
        makeFixture(EngineFixture::m_cnn);
        run(EngineFixture::m_cnn, QStringLiteral("CREATE UNIQUE INDEX customers_by_name ON customers(name)"));
        other = connect();
        errors = std::make_unique<ErrorDialogWatcher>();
        openCustomers();
    }
    // A form with a table control over customers in id order.
    void openCustomers()
    {
        m_form = newForm();
        m_tbv = addTable(m_form);
        m_tbv->setDisplayAll(true);
        QObject::connect(m_tbv, &tbv::AfterUpdate, m_tbv, [this](bool &ok) {
            events << QStringLiteral("AfterUpdate %1").arg(ok ? "True" : "False");
        });
        openInKeyOrder(m_tbv, EngineFixture::m_cnn, QStringLiteral("customers"));
    }
    void TearDown() override
    {
        errors.reset();
        other->Close();
        tearDownHarness();
        EngineFixture::TearDown();
    }
    Column *col(const char *name) { return m_tbv->Columns()->Item(Variant(QString::fromLatin1(name))); }
    // The focus back in the control, as the window manager gives it back after a dialog.
    void focusTable() { focusGrid(m_form, m_tbv); }
    // The box the user types into: the cell editor's in grid view, the column's field in form view.
    QLineEdit *box(const char *column)
    {
        if (m_tbv->View() == tbv::GridView) {
            m_tbv->FocusColumn(QString(), col(column)->Index());
            m_tbv->SetCellEditorActive(true);
            return m_tbv->CellEditorVisible() ? qobject_cast<QLineEdit *>(m_tbv->CellEditorField()->textBox())
                                              : nullptr;
        }
        Extender *bound = col(column)->BoundControl();
        txt *field = bound ? qobject_cast<txt *>(bound->object()) : nullptr;
        QLineEdit *b = field ? qobject_cast<QLineEdit *>(field->textBox()) : nullptr;
        if (b)
            b->setFocus();
        return b;
    }
    void type(const char *column, const QString &text)
    {
        QLineEdit *b = box(column);
        ASSERT_NE(b, nullptr);
        b->selectAll();
        QTest::keyClicks(b, text);
        processEvents();
    }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
    }
    void view(const char *which)
    {
        m_tbv->ToolbarControl()->button(QString::fromLatin1(which))->action()->trigger();
        processEvents();
    }
    QString serverName(int id)
    {
        const Variant v = scalar(QStringLiteral("SELECT name FROM customers WHERE id = %1").arg(id));
        return v.isNull() ? QStringLiteral("<null>") : CStr(v);
    }
    int serverCount() { return CLng(scalar(QStringLiteral("SELECT COUNT(*) FROM customers"))); }
    // The user edits the second record's name in its cell: to a name the engine takes, or to one its
    // unique index refuses. Gives what was typed.
    QString editSecondName(bool refused)
    {
        focusTable();
        m_tbv->MoveToGridRow(2);
        processEvents();
        EXPECT_EQ(CLng(current(m_tbv, "id")), 2);
        const QString typed = refused ? QStringLiteral("Cleo") : QStringLiteral("Bernt");
        type("name", typed);
        EXPECT_TRUE(m_tbv->IsCellEditing());
        events.clear();
        return typed;
    }
    // The user stays on the second record with what was typed; the server has the name it had. The
    // edit is then undone.
    void expectEditKept(const QString &typed)
    {
        EXPECT_TRUE(m_tbv->Dirty());
        EXPECT_EQ(CLng(current(m_tbv, "id")), 2);
        EXPECT_EQ(current(m_tbv, "name"), Variant(typed));
        EXPECT_EQ(serverName(2), QLatin1String("Bert"));
        m_tbv->setDirty(false);
    }
    // The second name back as it was, and a fresh control for the next case.
    void startAgain()
    {
        run(other, QStringLiteral("UPDATE customers SET name = 'Bert' WHERE id = 2"));
        EXPECT_EQ(serverCount(), 5);
        m_form->hide();
        openCustomers();
    }

    std::shared_ptr<ado::Connection> other;
    QStringList events;
    std::unique_ptr<ErrorDialogWatcher> errors;
    ScopedScriptedPresenter presenter;
};

} // namespace

TEST_P(TbvLeavingRecordTest, ARefusedSaveIsShownOnEveryWayOut)
{
    enum Cause { Conflict, Refused, Missing };
    const struct
    {
        const char *name;
        Cause cause;
    } causes[] = {
        {"another user changed the value", Conflict},
        {"the engine refuses the value", Refused},
        {"a new record lacks a required value", Missing},
    };
    const struct
    {
        const char *name;
        const char *view;
        bool fromNew; // also leaves the new record below the last one
        std::function<void()> leave;
    } routes[] = {
        {"click", "Grid", true, [this] { clickCell(m_tbv, 4, 2); }},
        {"Up", "Grid", true, [this] { key(Qt::Key_Up); }},
        {"Down", "Grid", false, [this] { key(Qt::Key_Down); }},
        {"PageDown", "Grid", false, [this] { key(Qt::Key_PageDown); }},
        {"Ctrl+Home", "Grid", true, [this] { key(Qt::Key_Home, Qt::ControlModifier); }},
        {"Ctrl+End", "Grid", false, [this] { key(Qt::Key_End, Qt::ControlModifier); }},
        {"Ctrl+Plus", "Grid", true, [this] { key(Qt::Key_Plus, Qt::ControlModifier); }},
        {"toolbar New", "Grid", true, [this] { view("New"); }},
        {"row selector", "Grid", true, [this] { clickCell(m_tbv, m_tbv->ActiveGridRow(), 0); }},
        {"closing", "Grid", true, [this] { EXPECT_FALSE(m_tbv->SaveBeforeClose()); }},
        {"scroller", "Form", true, [this] { m_tbv->RecordScroller()->setValue(1); }},
        {"closing", "Form", true, [this] { EXPECT_FALSE(m_tbv->SaveBeforeClose()); }},
    };
    for (const auto &c : causes) {
        for (const auto &r : routes) {
            if (c.cause == Missing && !r.fromNew)
                continue;
            SCOPED_TRACE(std::string(c.name) + ", leaving by " + r.name + " in " + r.view + " view");
            focusTable();
            view(r.view);
            if (m_tbv->View() == tbv::GridView)
                m_tbv->MoveToGridRow(2);
            else
                m_tbv->RecordScroller()->setValue(2);
            processEvents();
            ASSERT_EQ(CLng(current(m_tbv, "id")), 2);
            if (c.cause == Conflict) {
                run(other, QStringLiteral("UPDATE customers SET name = 'Berit' WHERE id = 2"));
                type("name", QStringLiteral("Bernt"));
            } else if (c.cause == Refused) {
                type("name", QStringLiteral("Cleo"));
            } else {
                view("New");
                ASSERT_EQ(m_tbv->EditModeOf(), ado::adEditAdd);
                type("city", QStringLiteral("Alta"));
            }
            const bool wasNew = m_tbv->EditModeOf() == ado::adEditAdd;
            events.clear();
            const int shown = errors->count();
            r.leave();
            processEvents();
            EXPECT_EQ(errors->count(), shown + 1) << errors->descriptions.join("|").toStdString();
            EXPECT_EQ(events, QStringList({"AfterUpdate False"}));
            // The user stays on the record, with what was typed, on the value to correct.
            EXPECT_TRUE(m_tbv->Dirty());
            if (wasNew) {
                EXPECT_EQ(m_tbv->EditModeOf(), ado::adEditAdd);
                EXPECT_EQ(current(m_tbv, "city"), Variant("Alta"));
                // (A driver that cannot tell that name is required leaves the focus.)
                if (!(col("name")->Field()->Attributes() & ado::adFldIsNullable)) {
                    EXPECT_EQ(m_tbv->ActiveColumn()->Name(), QStringLiteral("name"));
                }
            } else {
                EXPECT_EQ(CLng(current(m_tbv, "id")), 2);
                EXPECT_EQ(current(m_tbv, "name"), Variant(c.cause == Conflict ? "Bernt" : "Cleo"));
                // (Selecting the whole row leaves the user on its first column.)
                if (QLatin1String(r.name) != QLatin1String("row selector")) {
                    EXPECT_EQ(m_tbv->ActiveColumn()->Name(), QStringLiteral("name"));
                }
            }
            EXPECT_EQ(serverName(2), QLatin1String(c.cause == Conflict ? "Berit" : "Bert"));
            EXPECT_EQ(serverCount(), 5);
            run(other, QStringLiteral("UPDATE customers SET name = 'Bert' WHERE id = 2"));
            focusTable();
            m_tbv->setDirty(false);
            EXPECT_FALSE(m_tbv->Dirty());
        }
    }
}

TEST_P(TbvLeavingRecordTest, AnEditWhoseValuesCannotBeReadIsNotDropped)
{
    // The record being edited is deleted through a clone of the bound recordset (what a host's code
    // holding the control's Recordset can do): none of its values can be read any more, so nothing can
    // tell whether it holds changes. Moving away must not take that for "unchanged" and drop the edit.
    // Each route edits the second record on a control of its own: the record it leaves is gone.
    run(EngineFixture::m_cnn, QStringLiteral("DELETE FROM orders"));
    const struct
    {
        const char *name;
        int row;
        std::function<void()> leave;
    } routes[] = {
        {"click", 2, [this] { clickCell(m_tbv, 3, 2); }},
        {"Down", 2, [this] { key(Qt::Key_Down); }},
        {"MoveToGridRow", 2, [this] { m_tbv->MoveToGridRow(1); }},
        {"closing", 2, [this] { EXPECT_FALSE(m_tbv->SaveBeforeClose()); }},
    };
    for (const auto &r : routes) {
        SCOPED_TRACE(std::string("leaving by ") + r.name);
        if (&r != routes) {
            m_form->hide();
            openCustomers();
        }
        focusTable();
        m_tbv->MoveToGridRow(r.row);
        processEvents();
        const Variant id = current(m_tbv, "id");
        ASSERT_FALSE(id.isNull());
        type("name", QStringLiteral("Bernt"));
        ASSERT_EQ(m_tbv->EditModeOf(), ado::adEditInProgress);
        const std::shared_ptr<ado::Recordset> clone = m_tbv->Recordset()->Clone();
        clone->setBookmark(m_tbv->Recordset()->Bookmark());
        clone->Delete();
        ASSERT_NE(errorOf([&] { m_tbv->Recordset()->Fields().Item(QStringLiteral("name"))->Value(); }), 0);
        const int shown = errors->count();
        r.leave();
        processEvents();
        // The user is told, and stays on the record with the edit pending.
        EXPECT_EQ(errors->count(), shown + 1);
        EXPECT_EQ(m_tbv->ActiveGridRow(), r.row);
        EXPECT_EQ(m_tbv->EditModeOf(), ado::adEditInProgress);
        EXPECT_TRUE(m_tbv->Dirty());
        Err().Clear();
        // Undoing drops it; the record is gone from the server.
        m_tbv->CancelRecordUpdate();
        EXPECT_EQ(m_tbv->EditModeOf(), ado::adEditNone);
        EXPECT_EQ(CLng(scalar(QStringLiteral("SELECT COUNT(*) FROM customers WHERE id = %1").arg(CLng(id)))),
                  0);
    }
}

TEST_P(TbvLeavingRecordTest, ARecordGoneFromUnderTheGridIsShownAndNotMovedTo)
{
    // A host's code deletes the record of the third row through a clone; the grid still shows the row.
    // Clicking it cannot make that record current: the user is told, and the row that stays active is
    // the record the recordset stands on, so what is typed next lands in the record it shows.
    run(EngineFixture::m_cnn, QStringLiteral("DELETE FROM orders"));
    focusTable();
    m_tbv->MoveToGridRow(1);
    processEvents();
    const Variant first = current(m_tbv, "id");
    const std::shared_ptr<ado::Recordset> clone = m_tbv->Recordset()->Clone();
    clone->MoveFirst();
    clone->Move(2);
    const Variant gone = clone->Fields().Item(QStringLiteral("id"))->Value();
    clone->Delete();
    const int shown = errors->count();
    clickCell(m_tbv, 3, 2);
    processEvents();
    EXPECT_EQ(errors->count(), shown + 1);
    EXPECT_EQ(m_tbv->ActiveGridRow(), 1);
    EXPECT_EQ(current(m_tbv, "id"), first);
    type("name", QStringLiteral("Aina"));
    EXPECT_EQ(current(m_tbv, "id"), first);
    EXPECT_EQ(current(m_tbv, "name"), Variant("Aina"));
    EXPECT_TRUE(m_tbv->SaveBeforeClose());
    EXPECT_EQ(serverName(CLng(first)), QLatin1String("Aina"));
    EXPECT_EQ(CLng(scalar(QStringLiteral("SELECT COUNT(*) FROM customers WHERE id = %1").arg(CLng(gone)))),
              0);
}

TEST_P(TbvLeavingRecordTest, ARequeryTakesTheEditFirstAndDoesNotRunWhenItIsRefused)
{
    // A new order, filter or a plain refresh reads the records again: the record being edited is
    // saved first, as leaving it is; a save the engine refuses is shown once, nothing is read again,
    // and the user keeps the record with what was typed.
    int requeries = 0;
    // What the host's call answered: a filter whose save was refused tells its caller it stopped.
    int answered = 0;
    const struct
    {
        const char *name;
        std::function<void()> refresh;
        int refusedAnswer;
    } routes[] = {
        {"F5", [this] { key(Qt::Key_F5); }, 0},
        {"toolbar Refresh", [this] { view("Refresh"); }, 0},
        {"filter dialog",
         [this, &answered] {
             answered = errorOf([&] { m_tbv->ApplyFilterAndOrder(QString(), QStringLiteral("name")); });
         },
         ado::err::OperationCancelled},
    };
    for (const auto &r : routes) {
        for (const bool refused : {false, true}) {
            SCOPED_TRACE(std::string(r.name) + (refused ? ", save refused" : ", saved"));
            QObject::connect(m_tbv, &tbv::BeforeRequery, m_tbv, [&requeries](bool &) { ++requeries; });
            const QString typed = editSecondName(refused);
            requeries = 0;
            answered = 0;
            const int shown = errors->count();
            r.refresh();
            EXPECT_EQ(answered, refused ? r.refusedAnswer : 0);
            processEvents();
            waitForFetch(m_tbv);
            if (refused) {
                EXPECT_EQ(errors->count(), shown + 1) << errors->descriptions.join("|").toStdString();
                EXPECT_EQ(events, QStringList({"AfterUpdate False"}));
                EXPECT_EQ(requeries, 0);
                expectEditKept(typed);
            } else {
                EXPECT_EQ(errors->count(), shown) << errors->descriptions.join("|").toStdString();
                EXPECT_EQ(events, QStringList({"AfterUpdate True"}));
                EXPECT_EQ(requeries, 1);
                EXPECT_FALSE(m_tbv->Dirty());
                EXPECT_EQ(serverName(2), QLatin1String("Bernt"));
            }
            startAgain();
        }
    }
}

TEST_P(TbvLeavingRecordTest, AHostMovingTheRecordsetTakesTheEditOfTheRecordItLeaves)
{
    // The host's code moves the bound recordset while the user edits a cell: the edit belongs to the
    // record left, which is saved as leaving it saves; the editor then shows the new record's value,
    // and nothing of the record left reaches the new one. A refused save keeps the record.
    const struct
    {
        const char *name;
        std::function<void()> move;
    } moves[] = {
        {"AbsolutePosition", [this] { m_tbv->Recordset()->setAbsolutePosition(4); }},
        {"Move", [this] { m_tbv->Recordset()->Move(2); }},
        {"MoveNext by name",
         [this] {
             invoke(m_tbv->Recordset().get(), QStringLiteral("MoveNext"));
             invoke(m_tbv->Recordset().get(), QStringLiteral("MoveNext"));
         }},
    };
    for (const auto &m : moves) {
        for (const bool refused : {false, true}) {
            SCOPED_TRACE(std::string(m.name) + (refused ? ", save refused" : ", saved"));
            const QString typed = editSecondName(refused);
            const int shown = errors->count();
            const int failure = errorOf(m.move);
            processEvents();
            if (refused) {
                // The host's code learns the engine's reason from its move, which did not happen.
                EXPECT_NE(failure, 0);
                expectEditKept(typed);
            } else {
                EXPECT_EQ(failure, 0);
                EXPECT_EQ(errors->count(), shown) << errors->descriptions.join("|").toStdString();
                EXPECT_EQ(CLng(current(m_tbv, "id")), 4);
                EXPECT_EQ(serverName(2), QLatin1String("Bernt"));
                // The new record is untouched, and the open editor shows its value.
                EXPECT_FALSE(m_tbv->Dirty());
                EXPECT_EQ(current(m_tbv, "name"), Variant("Dora"));
                EXPECT_TRUE(m_tbv->IsCellEditing());
                ASSERT_NE(m_tbv->CellEditorField(), nullptr);
                EXPECT_EQ(m_tbv->CellEditorField()->Text(), QStringLiteral("Dora"));
                EXPECT_TRUE(m_tbv->SaveBeforeClose());
                EXPECT_EQ(serverName(4), QLatin1String("Dora"));
            }
            startAgain();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, TbvLeavingRecordTest, ::testing::ValuesIn(engines()),
                         [](const auto &info) { return std::string(info.param.name); });
