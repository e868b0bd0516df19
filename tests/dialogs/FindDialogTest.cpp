// The find dialog on a table control over a SQLite file: the four directions from where the control
// stands, "Not found" keeping the record, a criterion the engine refuses, a record with unsaved
// changes, and what survives closing the dialog.
#include "Column.h"
#include "Columns.h"
#include "Conversions.h"
#include "DialogHarness.h"
#include "Toolbar.h"
#include "WordBar.h"
#include "frmFind.h"
#include "tbt.h"
#include "txt.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Fixture for the find dialog on the customers table, sorted by id. That order gives "next" and
// "previous" their meaning in the tests, and records are named by their id.
class FindDialog : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        openOn(QStringLiteral("customers"), QStringLiteral("id"));
        m_dialog = new frmFind;
        m_forms.emplace_back(m_dialog);
    }
    // Moves the control to the record with this id, so that a search has a known start.
    void goTo(int id) { m_tbv->Sync(Variant(int32_t(id)), QStringLiteral("id")); }
    int currentId() { return CLng(current(m_tbv, QStringLiteral("id"))); }
    // Sets the criterion and clicks a find button as the user does.
    void find(const QString &criterion, int direction)
    {
        // Setting the text is enough here: unlike OK in the filter dialog, the find buttons need
        // no key press first.
        m_dialog->txtFind->letValue(Variant(criterion));
        // The direction is the index of the button: 0 first, 1 previous, 2 next, 3 last.
        QTest::mouseClick(m_dialog->cmdFind[size_t(direction)], Qt::LeftButton);
        processEvents();
    }

    frmFind *m_dialog = nullptr;
};

} // namespace

TEST_F(FindDialog, FindsInFourDirectionsFromTheActiveRecord)
{
    const QString oslo = QStringLiteral("city = 'Oslo'");
    // Next and previous leave out the active record. From 4, the last match, next finds nothing
    // and stays on 4; previous from Anna's own record 1 finds nothing although that record
    // matches. Where notFound is set, expected equals start.
    const struct
    {
        int start;
        QString criterion;
        int direction;
        int expected;
        bool notFound;
    } cases[] = {
        {3, oslo, 0, 1, false},                             // first, whatever record is active
        {3, oslo, 3, 4, false},                             // last
        {1, oslo, 2, 4, false},                             // next
        {4, oslo, 2, 4, true},                              // next from the last match
        {5, oslo, 1, 4, false},                             // previous
        {1, QStringLiteral("name = 'Anna'"), 1, 1, true},   // previous on the first record
        {5, QStringLiteral("balance > 50"), 0, 3, false},   // a number
        {2, QStringLiteral("name = 'Nobody'"), 0, 2, true}, // no match at all
    };
    // Three answers for the three cases with notFound set. A further message box would find no
    // answer, and a missing one would show in unanswered() at the end.
    PresenterScope presenter;
    for (int i = 0; i < 3; ++i)
        presenter->answer(vbOK);
    whenShown(m_dialog, [&] {
        for (const auto &c : cases) {
            SCOPED_TRACE(c.criterion.toStdString() + " direction " + std::to_string(c.direction));
            goTo(c.start);
            // Makes sure the start was reached; otherwise a wrong start could look like a wrong
            // search.
            ASSERT_EQ(currentId(), c.start);
            // asked() grows over all cases, so each case compares with the size before its own
            // search.
            const size_t asked = presenter->asked().size();
            find(c.criterion, c.direction);
            EXPECT_EQ(currentId(), c.expected);
            EXPECT_EQ(presenter->asked().size() - asked, c.notFound ? 1u : 0u);
            EXPECT_TRUE(m_dialog->isVisible()) << "the dialog stays open after every search";
        }
    });
    m_dialog->Init(m_tbv);
    EXPECT_EQ(messagesOf(*presenter), QStringList(3, QStringLiteral("Not found")));
    // The message box carries the caption of the form that hosts the table.
    EXPECT_EQ(presenter->lastMessage().title, "Customers");
    EXPECT_EQ(presenter->lastMessage().style, vbOKOnly);
    EXPECT_EQ(presenter->unanswered(), 0);
}

TEST_F(FindDialog, StaysInFrontOfTheTablesWindowAfterEverySearch)
{
    PresenterScope presenter;
    presenter->answer(vbOK);
    // The host window must be on screen to be able to come in front of the dialog.
    m_form->show();
    whenShown(m_dialog, [&] {
        EXPECT_TRUE(m_dialog->isWindow());
        EXPECT_EQ(m_dialog->parentWidget(), m_tbv->window()) << "owned by the table's window";
        // One search that finds a record and one that ends in a message box, which is what the
        // single scripted answer is for.
        for (const char *criterion : {"city = 'Oslo'", "name = 'Nobody'"}) {
            SCOPED_TRACE(criterion);
            // The table's window is made active before each search, so the dialog being active
            // afterwards comes from the search and is not left over from before.
            QApplication::setActiveWindow(m_tbv->window());
            find(QString::fromLatin1(criterion), 0);
            EXPECT_EQ(QApplication::activeWindow(), m_dialog) << "the search sent the dialog behind";
        }
    });
    m_dialog->Init(m_tbv);
    EXPECT_EQ(presenter->unanswered(), 0);
}

// A criterion that cannot be read is reported once, as what it is: the error, without a "Not found" for
// a search that never ran.
TEST_F(FindDialog, ACriterionThatCannotBeReadIsReportedOnceAsItsError)
{
    // No answers are scripted, because no message box may appear; the errors go to the error
    // dialog, which the watcher counts.
    PresenterScope presenter;
    ErrorDialogWatcher errors;
    whenShown(m_dialog, [&] {
        goTo(2);
        // A criterion without a field, one without an operator and one without a value.
        for (const char *criterion : {"= 'Anna'", "Anna", "name ="}) {
            SCOPED_TRACE(criterion);
            const int before = errors.count();
            find(QString::fromLatin1(criterion), 0);
            EXPECT_EQ(currentId(), 2);
            EXPECT_TRUE(messagesOf(*presenter).isEmpty()) << messagesOf(*presenter).join(u'|').toStdString();
            // Exactly one more than before this criterion: neither swallowed nor reported twice.
            EXPECT_EQ(errors.count(), before + 1);
            EXPECT_TRUE(m_dialog->isVisible());
        }
    });
    m_dialog->Init(m_tbv);
    // The error was handled where it was reported and does not linger for the code that runs next.
    EXPECT_FALSE(Err());
}

TEST_F(FindDialog, UnsavedChangesKeepTheRecordAndSearchNothing)
{
    PresenterScope presenter;
    whenShown(m_dialog, [&] {
        goTo(1);
        // Changes the record without saving it, which makes the control dirty.
        m_tbv->Columns()->Item(Variant("name"))->setValue(Variant(QStringLiteral("Changed")));
        ASSERT_TRUE(m_tbv->Dirty());
        // Record 2 is the one in Bergen, so from record 1 a search to the first, next or last
        // match would move. Previous would end in "Not found", which is why the presenter is
        // checked as well.
        for (int direction = 0; direction < 4; ++direction)
            find(QStringLiteral("city = 'Bergen'"), direction);
        EXPECT_EQ(currentId(), 1);
        EXPECT_TRUE(presenter->asked().empty()) << "neither a search nor a \"Not found\"";
        // Putting the old text back clears Dirty without a save. The same search then moves to
        // record 2, which shows that the unsaved change alone had held it back.
        m_tbv->Columns()->Item(Variant("name"))->setValue(Variant(QStringLiteral("Anna")));
        ASSERT_FALSE(m_tbv->Dirty());
        find(QStringLiteral("city = 'Bergen'"), 2);
        EXPECT_EQ(currentId(), 2);
    });
    m_dialog->Init(m_tbv);
}

TEST_F(FindDialog, ClosingKeepsTheCriterionAndTheNextOpeningReadsTheFieldsAgain)
{
    whenShown(m_dialog, [&] {
        EXPECT_EQ(m_dialog->Caption(), "Customers");
        EXPECT_EQ(m_dialog->Owner(), m_tbv.data());
        m_dialog->txtFind->letValue(Variant(QStringLiteral("name = 'Cleo'")));
        m_dialog->close(); // the close box
    });
    m_dialog->Init(m_tbv);
    EXPECT_FALSE(m_dialog->isVisible());
    EXPECT_EQ(m_dialog->Owner(), nullptr);

    // A different source between two openings. The dialog keeps its criterion all the same:
    // emptying it is left to whoever owns the dialog, through ClearText.
    m_tbv->setRecordSource(QStringLiteral("SELECT order_no, amount FROM orders"));
    m_tbv->Refresh();
    processEvents();
    // Bound before the opening and read during it, so the check relies on the dialog refilling
    // these same lists.
    const wordMenus::WordLists &lists = m_dialog->words->lists();
    whenShown(m_dialog, [&] {
        EXPECT_EQ(m_dialog->txtFind->Text(), "name = 'Cleo'");
        // The fields are counted from 1, so two fields give a last index of 2. An ASSERT, because
        // the entries read next are dereferenced.
        ASSERT_EQ(lists.lastIndex(wordMenus::menuFields), 2);
        EXPECT_EQ(lists.entry(wordMenus::menuFields, 1)->word, "order_no");
        EXPECT_EQ(lists.entry(wordMenus::menuFields, 2)->word, "amount");
        // Esc closes it as Close does.
        QTest::keyClick(m_dialog->txtFind->textBox(), Qt::Key_Escape);
        EXPECT_FALSE(m_dialog->isVisible());
    });
    m_dialog->Init(m_tbv);

    // Works while the dialog is closed and without an owner.
    m_dialog->ClearText();
    EXPECT_EQ(m_dialog->txtFind->Text(), "");
}

TEST_F(FindDialog, WordsGoIntoTheCriterionAndDeleteEmptiesIt)
{
    whenShown(m_dialog, [&] {
        // Starts from an empty field, so the result shows just the two words and the space the
        // dialog puts between them.
        m_dialog->txtFind->letValue(Variant(QString()));
        m_dialog->words->Click(wordMenus::commandId(wordMenus::menuFields, 2)); // name
        m_dialog->words->Click(wordMenus::commandId(wordMenus::menuRelOps, 0)); // =
        EXPECT_EQ(m_dialog->txtFind->Text(), "name =");
        QTest::mouseClick(m_dialog->tbtDelete, Qt::LeftButton);
        EXPECT_EQ(m_dialog->txtFind->Text(), "");
    });
    m_dialog->Init(m_tbv);
}

// The table control's own find dialog, kept from one "Find" to the next: the criterion stays while the
// control keeps its record source, and a new record source empties it.
TEST_F(FindDialog, ANewRecordSourceEmptiesTheCriterionOfTheControlsOwnDialog)
{
    // Runs `steps` on the control's dialog once it shows, then closes it.
    const auto openFind = [&](const std::function<void(frmFind *)> &steps) {
        // Tells a dialog that never came from one whose checks passed.
        bool ran = false;
        // whenShown needs the form beforehand, but this dialog belongs to the control and is not
        // at hand here. The timer therefore looks for a visible frmFind among the top-level
        // windows.
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *dialog = qobject_cast<frmFind *>(w); dialog && dialog->isVisible()) {
                    // Stopped before the steps, which may process events: another tick would run
                    // them again.
                    poll.stop();
                    steps(dialog);
                    ran = true;
                    // Ends the modal loop, so that the trigger below can return.
                    QTest::mouseClick(dialog->cmdClose, Qt::LeftButton);
                    return;
                }
        });
        // Must run before the trigger, which opens the dialog modally; afterwards only the timer
        // can reach it.
        poll.start();
        m_tbv->ToolbarControl()->button("Find")->action()->trigger();
        processEvents();
        EXPECT_TRUE(ran) << "the find dialog did not show";
    };
    openFind([](frmFind *dialog) { dialog->txtFind->letValue(Variant(QStringLiteral("name = 'Cleo'"))); });
    // The second opening finds the criterion that the first one left.
    openFind([](frmFind *dialog) { EXPECT_EQ(dialog->txtFind->Text(), "name = 'Cleo'"); });

    // From here the old criterion names a field the new source does not have; the third opening
    // must show an empty text and the new fields.
    m_tbv->setRecordSource(QStringLiteral("SELECT order_no, amount FROM orders"));
    m_tbv->Refresh();
    waitForFetch(m_tbv);
    openFind([](frmFind *dialog) {
        EXPECT_EQ(dialog->txtFind->Text(), "");
        EXPECT_EQ(dialog->words->lists().entry(wordMenus::menuFields, 1)->word, "order_no");
    });
}
