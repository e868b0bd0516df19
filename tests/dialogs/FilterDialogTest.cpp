// The filter and order dialog on a table control over a SQLite file: what an opening loads, when OK
// becomes enabled, OK requerying once with both texts, Cancel and the close box writing nothing, a
// filter the engine refuses, a filter that tries to run a second statement, and a new order the user
// stops with the table's Refresh while it sorts.
#include "Column.h"
#include "Columns.h"
#include "Conversions.h"
#include "DialogHarness.h"
#include "LongOperation.h"
#include "LongWork.h"
#include "Toolbar.h"
#include "ToolbarWindow.h"
#include "WordBar.h"
#include "frmFilterOrder.h"
#include "tbt.h"
#include "txt.h"
#include "wct.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

using namespace wordMenus;

namespace {

// Fixture for the tests on the small customers table. The dialog is handed to m_forms at once and
// m_dialog only points to it; requeries counts how often the control signalled AfterRequery since
// SetUp.
class FilterDialog : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        openOn(QStringLiteral("customers"), QStringLiteral("id"));
        m_dialog = new frmFilterOrder;
        m_forms.emplace_back(m_dialog);
        // Connected after openOn, so that nothing the first opening of the table sets off can
        // enter the count.
        connect();
    }
    void connect()
    {
        // The dialog is the context object, so the connection ends with it at the latest.
        QObject::connect(m_tbv, &tbv::AfterRequery, m_dialog, [this](bool &) { ++requeries; });
    }
    int filterButton() { return m_tbv->ToolbarControl()->button(QStringLiteral("Filter"))->Value(); }
    // The names in the order of the control's recordset, after the fetch has ended. The walk runs
    // on a clone, which has a position of its own, so the control's active record does not move.
    // The recordset must exist: the call dereferences it unchecked.
    QStringList names()
    {
        waitForFetch(m_tbv);
        QStringList out;
        auto rs = m_tbv->Recordset()->Clone();
        for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext())
            out << CStr(rs->Fields().Item(QStringLiteral("name"))->Value());
        return out;
    }
    // Sends a real key event to the inner text box. The tests need one because letValue alone does
    // not enable OK; Key_End is enough although it changes no text.
    void type(txt *field, Qt::Key key)
    {
        field->textBox()->setFocus();
        QTest::keyClick(field->textBox(), key);
    }

    frmFilterOrder *m_dialog = nullptr;
    int requeries = 0;
};

} // namespace

TEST_F(FilterDialog, OpeningLoadsTheTextsAndOkWaitsForAChange)
{
    // The steps only run inside the modal loop of the Init call below, so whenShown must come
    // first. The lambda may capture locals by reference because Init returns after the steps have
    // run.
    whenShown(m_dialog, [&] {
        EXPECT_EQ(m_dialog->Caption(), "Customers");
        EXPECT_EQ(m_dialog->txtFilter->Text(), "");
        EXPECT_EQ(m_dialog->txtOrder->Text(), "id") << "the source's own sort list while OrderBy is empty";
        EXPECT_FALSE(m_dialog->cmdOk->isEnabled());
        // A change without a key (a paste through the context menu) leaves OK disabled.
        m_dialog->txtFilter->letValue(Variant(QStringLiteral("city = 'Oslo'")));
        EXPECT_FALSE(m_dialog->cmdOk->isEnabled());
        // End moves the caret at most, yet it enables OK: the key press counts, not a comparison
        // of the texts.
        type(m_dialog->txtFilter, Qt::Key_End);
        EXPECT_TRUE(m_dialog->cmdOk->isEnabled());
    });
    m_dialog->Init(m_tbv);

    // Each way of changing enables it; each opening disables it again.
    const std::function<void()> changes[] = {
        [&] { type(m_dialog->txtOrder, Qt::Key_Space); },
        [&] { QTest::mouseClick(m_dialog->tbtFilter, Qt::LeftButton); },
        [&] { QTest::mouseClick(m_dialog->tbtOrder, Qt::LeftButton); },
        [&] { m_dialog->words->Click(commandId(menuOps, 0)); },
    };
    // One opening for each change, on the same dialog. The check before change() therefore also
    // proves that the state left by the previous opening, where OK ended enabled, was reset. No
    // step closes the dialog; whenShown hides it after them, so Init returns without a
    // confirmation.
    for (const auto &change : changes) {
        whenShown(m_dialog, [&] {
            EXPECT_FALSE(m_dialog->cmdOk->isEnabled());
            change();
            EXPECT_TRUE(m_dialog->cmdOk->isEnabled());
        });
        m_dialog->Init(m_tbv);
    }
    EXPECT_EQ(requeries, 0) << "nothing was confirmed";
}

TEST_F(FilterDialog, OkFiltersAndSortsWithOneRequery)
{
    whenShown(m_dialog, [&] {
        // The line break is part of the test: Filter() must give the text back with it, and the
        // engine must accept it.
        m_dialog->txtFilter->letValue(Variant(QStringLiteral("city = 'Oslo'\nOR city IS NULL")));
        m_dialog->txtOrder->letValue(Variant(QStringLiteral("name DESC")));
        // Without this key OK would still be disabled and ignore the click.
        type(m_dialog->txtFilter, Qt::Key_End);
        QTest::mouseClick(m_dialog->cmdOk, Qt::LeftButton);
        // The requery has to finish first, since the dialog closes only when the new filter and
        // order have worked.
        waitForWork(m_tbv);
        EXPECT_FALSE(m_dialog->isVisible());
    });
    m_dialog->Init(m_tbv);
    // Two properties changed but only one requery: applying the filter and the order one after the
    // other would count 2.
    EXPECT_EQ(requeries, 1);
    EXPECT_EQ(m_tbv->Filter(), "city = 'Oslo'\nOR city IS NULL");
    EXPECT_EQ(m_tbv->OrderBy(), "name DESC");
    // Anna and Dora match by city and Cleo by the NULL; Bert and Emil drop out, and name DESC puts
    // Dora first.
    EXPECT_EQ(names(), QStringList({"Dora", "Cleo", "Anna"}));
    EXPECT_EQ(filterButton(), tbrPressed);

    // The next opening shows what the control holds; emptying the filter removes it.
    whenShown(m_dialog, [&] {
        EXPECT_EQ(m_dialog->txtFilter->Text(), "city = 'Oslo'\nOR city IS NULL");
        EXPECT_EQ(m_dialog->txtOrder->Text(), "name DESC");
        // This button empties the filter text and counts as a change itself, so OK can be clicked
        // without a key press before it.
        QTest::mouseClick(m_dialog->tbtFilter, Qt::LeftButton);
        QTest::mouseClick(m_dialog->cmdOk, Qt::LeftButton);
        waitForWork(m_tbv);
    });
    m_dialog->Init(m_tbv);
    EXPECT_EQ(m_tbv->Filter(), "");
    // All five rows are back but still sorted downwards: only the filter was emptied, and the
    // order text loaded at this opening was written back.
    EXPECT_EQ(names(), QStringList({"Emil", "Dora", "Cleo", "Bert", "Anna"}));
    EXPECT_EQ(filterButton(), tbrUnpressed);
}

// OK is the default button: Enter presses it once a change enabled it; before that, Enter is the line
// break the multi-line field takes, itself a change.
TEST_F(FilterDialog, EnterPressesOkOnceItIsEnabled)
{
    whenShown(m_dialog, [&] {
        // Enter only makes sense for the active window with the focus in the field; processEvents
        // lets the focus change arrive before the keys are sent.
        QApplication::setActiveWindow(m_dialog);
        m_dialog->txtFilter->textBox()->setFocus();
        processEvents();
        // A failing ASSERT in here leaves just the lambda. whenShown then hides the dialog, and
        // the test goes on after Init.
        ASSERT_FALSE(m_dialog->cmdOk->isEnabled());
        QTest::keyClick(m_dialog->txtFilter->textBox(), Qt::Key_Return);
        EXPECT_TRUE(m_dialog->isVisible());
        EXPECT_TRUE(m_dialog->cmdOk->isEnabled());
        EXPECT_EQ(m_dialog->txtFilter->Text(), "\n");
        QTest::keyClicks(m_dialog->txtFilter->textBox(), QStringLiteral("city = 'Oslo'"));
        // The same key as before, now with OK enabled. It must not add a second line break, which
        // the filter text checked after Init confirms.
        QTest::keyClick(m_dialog->txtFilter->textBox(), Qt::Key_Return);
        waitForWork(m_tbv);
        EXPECT_FALSE(m_dialog->isVisible());
    });
    m_dialog->Init(m_tbv);
    EXPECT_EQ(requeries, 1);
    EXPECT_EQ(m_tbv->Filter(), "\ncity = 'Oslo'");
    // In id order, because the order field was loaded with the source's own "id" and confirmed
    // unchanged.
    EXPECT_EQ(names(), QStringList({"Anna", "Dora"}));
}

TEST_F(FilterDialog, CancelAndTheCloseBoxWriteNothing)
{
    // Both ways run on the same dialog and control, so the second round also shows that the first
    // left nothing behind.
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "Cancel");
        whenShown(m_dialog, [&] {
            // A changed text with OK enabled gives the dialog something it could write; closing it
            // untouched would prove nothing.
            m_dialog->txtFilter->letValue(Variant(QStringLiteral("city = 'Oslo'")));
            type(m_dialog->txtFilter, Qt::Key_End);
            if (closeBox)
                m_dialog->close();
            else
                QTest::mouseClick(m_dialog->cmdCancel, Qt::LeftButton);
            EXPECT_FALSE(m_dialog->isVisible());
        });
        m_dialog->Init(m_tbv);
        EXPECT_EQ(m_tbv->Filter(), "");
        EXPECT_EQ(requeries, 0);
        // The dialog lets go of the control when it closes, so it can be opened again for another
        // one.
        EXPECT_EQ(m_dialog->Owner(), nullptr);
    }
}

// A filter the engine refuses leaves the dialog open with the text refused, for correction, and the
// control with the filter and the rows it had: Cancel then leaves every row shown.
TEST_F(FilterDialog, ARefusedFilterKeepsTheDialogOpenForCorrection)
{
    ErrorDialogWatcher errors;
    // A filter that works comes first, so that "kept" differs from "emptied": it shows 4 of the 5
    // rows, and losing it would show 5.
    m_tbv->setFilter(QStringLiteral("id < 5"));
    m_tbv->Refresh();
    ASSERT_EQ(names().size(), 4);
    whenShown(m_dialog, [&] {
        m_dialog->txtFilter->letValue(Variant(QStringLiteral("no_such_column = 1")));
        type(m_dialog->txtFilter, Qt::Key_End);
        QTest::mouseClick(m_dialog->cmdOk, Qt::LeftButton);
        waitForWork(m_tbv);
        // Checked while the dialog is still open: the error has been shown, the refused text is
        // still in the field, and the control already has its old filter back before Cancel is
        // clicked.
        EXPECT_EQ(errors.count(), 1);
        EXPECT_TRUE(m_dialog->isVisible());
        EXPECT_EQ(m_dialog->txtFilter->Text(), "no_such_column = 1");
        EXPECT_EQ(m_tbv->Filter(), "id < 5");
        QTest::mouseClick(m_dialog->cmdCancel, Qt::LeftButton);
    });
    m_dialog->Init(m_tbv);
    EXPECT_EQ(m_tbv->Filter(), "id < 5");
    EXPECT_EQ(filterButton(), tbrPressed);
    // An ASSERT because names() below dereferences the recordset.
    ASSERT_TRUE(m_tbv->Recordset()) << "the rows the control had are gone";
    EXPECT_EQ(names().size(), 4);
    EXPECT_FALSE(Err());
}

TEST_F(FilterDialog, AFilterThatStartsASecondStatementRunsNothing)
{
    ErrorDialogWatcher errors;
    // The second text is built for a filter placed in parentheses: "(" + text + ")" gives balanced
    // statements, so a syntax error from a stray parenthesis cannot be what stops the DELETE.
    const QString texts[] = {
        QStringLiteral("1 = 1; DELETE FROM notes"),
        QStringLiteral("1 = 1) ; DELETE FROM notes; SELECT * FROM customers WHERE (1 = 1"),
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        whenShown(m_dialog, [&] {
            m_dialog->txtFilter->letValue(Variant(text));
            type(m_dialog->txtFilter, Qt::Key_End);
            QTest::mouseClick(m_dialog->cmdOk, Qt::LeftButton);
            waitForWork(m_tbv);
            EXPECT_TRUE(m_dialog->isVisible());
            QTest::mouseClick(m_dialog->cmdCancel, Qt::LeftButton);
        });
        m_dialog->Init(m_tbv);
        // Asked of the database itself after each text, so a DELETE that ran would show even if
        // the dialog had reported an error. The table starts with two rows.
        auto rs = m_cnn->Execute(QStringLiteral("SELECT COUNT(*) FROM notes"));
        EXPECT_EQ(CLng(rs->Fields().Item(0)->Value()), 2);
    }
    // One error dialog for each of the two texts.
    EXPECT_EQ(errors.count(), 2);
}

TEST_F(FilterDialog, TheWordBarOffersWhatSuitsTheFieldWithTheFocus)
{
    whenShown(m_dialog, [&] {
        // State bits of the first button of a menu. As the checks below use them, 4 means enabled
        // and 8 means hidden.
        const auto state = [&](int menu) {
            return m_dialog->tbrWords->toolbar()->buttonInfo(commandId(menu, 0))->state;
        };
        QApplication::setActiveWindow(m_dialog);
        m_dialog->txtOrder->textBox()->setFocus();
        processEvents();
        m_dialog->txtOrder->letValue(Variant(QStringLiteral("name")));
        // Puts the caret behind the four letters of "name", so that the next word is appended. The
        // sort field then separates a further field with a comma, but DESC only with a space.
        m_dialog->txtOrder->setSelStart(4);
        m_dialog->words->Click(commandId(menuFields, 1)); // id
        m_dialog->words->Click(commandId(menuDesc, 0));
        EXPECT_EQ(m_dialog->txtOrder->Text(), "name, id DESC");
        EXPECT_TRUE(state(menuDesc) & 4);
        EXPECT_TRUE(state(menuRelOps) & 8) << "hidden for the sort text";

        // The word bar follows the focus, so the events have to be processed before a word is
        // clicked: the click goes to the field that had the focus last.
        m_dialog->txtFilter->textBox()->setFocus();
        processEvents();
        m_dialog->words->Click(commandId(menuFields, 3)); // city
        EXPECT_EQ(m_dialog->txtFilter->Text(), "city");
        EXPECT_TRUE(state(menuRelOps) & 4);
        EXPECT_TRUE(state(menuDesc) & 8);

        // With the focus on neither text there is nothing to insert into: the field menu stays
        // visible but disabled, and the operators are hidden.
        m_dialog->cmdCancel->setFocus();
        processEvents();
        EXPECT_FALSE(state(menuFields) & 4) << "shown disabled";
        EXPECT_TRUE(state(menuOps) & 8);
    });
    m_dialog->Init(m_tbv);
}

namespace {

// A table large enough that a new order keeps the engine busy for a moment.
class FilterDialogOnManyRows : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        openOn(QStringLiteral("big"), QStringLiteral("id"), 1000000);
        m_dialog = new frmFilterOrder;
        m_forms.emplace_back(m_dialog);
    }
    frmFilterOrder *m_dialog = nullptr;
};

} // namespace

TEST_F(FilterDialogOnManyRows, AnOrderStoppedWhileItSortsKeepsTheDialogOpenAndSaysNothing)
{
    // A static setting shared by every test in the program, hence put back to 50 after Init.
    ado::LongOperation::quietMilliseconds = 0;
    ErrorDialogWatcher errors;
    ToolbarButton *refresh = m_tbv->ToolbarControl()->button(QStringLiteral("Refresh"));
    ASSERT_TRUE(refresh);
    QWidget *stop = m_tbv->ToolbarControl()->widgetForAction(refresh->action());
    bool clicked = false;
    // Looks for the right moment from inside the wait. Its ticks arrive only while events are
    // processed, which during the sort means the control's own waiting loop.
    QTimer look;
    look.setInterval(1);
    QObject::connect(&look, &QTimer::timeout, m_dialog, [&] {
        // Inside the wait of the new order's open.
        if (clicked || !m_tbv->LongWorkGuard()->reentered() || m_tbv->Recordset())
            return;
        // Set before the click, because handling the click may process events and bring another
        // tick, which must not click again.
        clicked = true;
        QTest::mouseClick(stop, Qt::LeftButton, Qt::NoModifier, stop->rect().center());
    });
    whenShown(m_dialog, [&] {
        m_dialog->txtOrder->letValue(Variant(QStringLiteral("label DESC")));
        m_dialog->txtOrder->textBox()->setFocus();
        QTest::keyClick(m_dialog->txtOrder->textBox(), Qt::Key_End);
        // Started just before OK, so that it cannot take earlier work of the control for the sort.
        look.start();
        QTest::mouseClick(m_dialog->cmdOk, Qt::LeftButton);
        waitForWork(m_tbv);
        look.stop();
        processEvents();
        // Proves that the stop really fell into the sort; without it the checks below would say
        // nothing about stopping.
        EXPECT_TRUE(clicked);
        // A stop the user asked for is not an error and must not be reported as one.
        EXPECT_EQ(errors.count(), 0) << errors.descriptions.join(u'\n').toStdString();
        EXPECT_TRUE(m_dialog->isVisible()) << "the dialog stays with the texts";
        EXPECT_EQ(m_dialog->txtOrder->Text(), "label DESC");
        QTest::mouseClick(m_dialog->cmdCancel, Qt::LeftButton);
    });
    m_dialog->Init(m_tbv);
    ado::LongOperation::quietMilliseconds = 50;
    // The refused order is not kept: OrderBy is empty as before, and the control again has rows,
    // standing on id 1.
    EXPECT_EQ(m_tbv->OrderBy(), "");
    EXPECT_EQ(CStr(current(m_tbv, QStringLiteral("id"))), "1");
}
