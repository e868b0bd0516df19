// Roads through the find dialog of a table's window on each engine: a word that is there becomes the
// current record, a word that is not is answered "Not found" once, a criterion that cannot be read is
// answered with its error once and moves nothing; a field and an operator chosen from the word bar's menus
// make one criterion; each searched from inside the dialog as a person clicks its buttons.

#include "RoadHarness.h"

#include "FlexGrid.h"
#include "Form.h"
#include "MDIForm1.h"
#include "TestEngines.h"
#include "ToolbarWindow.h"
#include "TreeView.h"
#include "WordMenus.h"
#include "tbt.h"
#include "txt.h"

#include <QApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace {

class RoadFindTest : public RoadEngineTest
{
protected:
    // The table road_people, `rows` records "person 1" ... on the engine of the case, opened from the
    // connections window; its grid once the first record shows.
    FlexGrid *openPeople(int rows)
    {
        const QString create =
            QStringLiteral("CREATE TABLE road_people (id INT PRIMARY KEY, name VARCHAR(40), age INT)");
        const QString fill =
            sqlite() ? QStringLiteral("INSERT INTO road_people WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                                      "SELECT i + 1 FROM n WHERE i < %1) SELECT i, 'person ' || i, i FROM n")
            : postgres() ? QStringLiteral("INSERT INTO road_people SELECT i, 'person ' || i, i FROM "
                                          "generate_series(1, %1) AS i")
                         : QStringLiteral("INSERT INTO road_people WITH RECURSIVE n(i) AS (SELECT 1 UNION "
                                          "ALL SELECT i + 1 FROM n WHERE i < %1) SELECT i, "
                                          "CONCAT('person ', i), i FROM n");
        TreeNode *below = nullptr;
        if (!startWithTables(QStringLiteral("people.sqlite"), {QStringLiteral("road_people")},
                             {create, fill.arg(rows)}, below))
            return nullptr;
        FlexGrid *g = openTable(QStringLiteral("road_people"), below);
        if (g && !waitFor([&] { return g->TextMatrix(1, 2) == QStringLiteral("person 1"); }))
            return nullptr;
        return g;
    }
    // The find dialog's search buttons, from the top: first, previous, next, last.
    static std::vector<tbt *> searchButtons(QWidget *dialog)
    {
        std::vector<tbt *> out;
        for (tbt *b : dialog->findChildren<tbt *>(QStringLiteral("cmdFind")))
            out.push_back(b);
        std::sort(out.begin(), out.end(), [](tbt *a, tbt *b) { return a->y() < b->y(); });
        return out;
    }
    // The name the grid shows in the current record's row.
    static QString currentName(FlexGrid *g) { return g->TextMatrix(g->Row(), 2); }
    // Opens the drop-down menu of a word bar button with a click on its arrow and clicks the item of
    // this caption, as a person picks a word; false when the menu or the item did not show.
    static bool chooseWord(QWidget *dialog, int buttonId, const QString &caption)
    {
        auto *bar = dialog->findChild<ToolbarWindow *>();
        QToolButton *button = bar ? bar->button(buttonId) : nullptr;
        if (!button)
            return false;
        bool chosen = false;
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible())
                return;
            watch.stop();
            for (QAction *a : menu->actions())
                if (a->text().trimmed() == caption) {
                    QTest::mouseMove(menu, menu->actionGeometry(a).center());
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                    chosen = true;
                    return;
                }
            menu->close();
        });
        watch.start();
        // The menu runs its own loop from the press on the arrow until an item is clicked.
        click(button, QPoint(button->width() - 4, button->height() / 2));
        watch.stop();
        settle(50);
        return chosen;
    }
};

} // namespace

TEST_P(RoadFindTest, AWordThatIsThereIsShownCurrentOneThatIsNotAndAnUnreadableCriterionAreAnsweredOnce)
{
    FlexGrid *g = openPeople(300);
    ASSERT_TRUE(g);
    // The error dialog of the library, answered as a person does: read, then OK.
    QStringList errors;
    const auto answerError = [&] {
        handleDialog(QStringLiteral("fernquill Tb2"), [&](QWidget *dialog) {
            auto *description = dialog->findChild<QPlainTextEdit *>(QStringLiteral("txtDescription"));
            errors << (description ? description->toPlainText() : QString());
            clickButton(dialog, QStringLiteral("OK"));
        });
    };
    bool searched = false;
    handleDialog(QStringLiteral("road_people"), [&](QWidget *dialog) {
        QWidget *criterion = dialog->findChild<QWidget *>(QStringLiteral("txtFind"));
        ASSERT_TRUE(criterion);
        const std::vector<tbt *> buttons = searchButtons(dialog);
        ASSERT_EQ(buttons.size(), 4u);
        const auto search = [&](const QString &text, tbt *button) {
            click(criterion);
            key(Qt::Key_A, Qt::ControlModifier);
            type(text);
            click(button);
        };

        // A word that is there: its record becomes current, nothing is said.
        search(QStringLiteral("name = 'person 250'"), buttons[0]);
        EXPECT_TRUE(waitFor([&] { return currentName(g) == QStringLiteral("person 250"); }))
            << currentName(g).toStdString();
        settle(200);
        EXPECT_EQ(boxesSaying(QStringLiteral("Not found")), 0);
        EXPECT_TRUE(errors.isEmpty());
        // The next one after it, searched forwards from the record found.
        search(QStringLiteral("age > 250"), buttons[2]);
        EXPECT_TRUE(waitFor([&] { return currentName(g) == QStringLiteral("person 251"); }))
            << currentName(g).toStdString();

        // A word that is not: "Not found" once, the record stays.
        answer(QStringLiteral("OK"), QStringLiteral("Not found"));
        search(QStringLiteral("name = 'nobody'"), buttons[0]);
        EXPECT_TRUE(waitFor([&] { return boxesSaying(QStringLiteral("Not found")) == 1; }));
        settle(300);
        EXPECT_EQ(boxesSaying(QStringLiteral("Not found")), 1);
        EXPECT_EQ(currentName(g), QStringLiteral("person 251"));

        // A criterion that cannot be read: its error once, no "Not found", the record stays.
        answerError();
        search(QStringLiteral("name = = 'x'"), buttons[0]);
        EXPECT_TRUE(waitFor([&] { return errors.size() == 1; }));
        settle(300);
        EXPECT_EQ(errors.size(), 1);
        EXPECT_EQ(boxesSaying(QStringLiteral("Not found")), 1);
        EXPECT_EQ(currentName(g), QStringLiteral("person 251"));
        searched = true;
        clickButton(dialog, QStringLiteral("Close"));
    });
    clickToolbarButton(activeChild(), QStringLiteral("Find"));
    ASSERT_TRUE(waitFor([&] { return searched; }, 60000));
    settle(100);
    // The dialog is closed and the table's window shows the record found.
    EXPECT_EQ(currentName(g), QStringLiteral("person 251"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_FALSE(errors.front().isEmpty());
}

TEST_P(RoadFindTest, AFieldAndAnOperatorPickedFromTheWordBarMakeOneCriterionAndARefusedWordMovesNothing)
{
    FlexGrid *g = openPeople(300);
    ASSERT_TRUE(g);
    clickCell(g, 3, 2);
    ASSERT_TRUE(waitFor([&] { return currentName(g) == QStringLiteral("person 3"); }))
        << currentName(g).toStdString();
    // The library's error dialog, each time it shows, read and answered with OK.
    QStringList errors;
    boxes().plan({QStringLiteral("fernquill Tb2"),
                  {},
                  {},
                  [&](QWidget *dialog) {
                      auto *description =
                          dialog->findChild<QPlainTextEdit *>(QStringLiteral("txtDescription"));
                      errors << (description ? description->toPlainText() : QString());
                      clickButton(dialog, QStringLiteral("OK"));
                  },
                  true});
    // A word the engine cannot read as a criterion: its error once, and the record stays where the person
    // left it, whichever way was searched, also once the dialog is closed and the table's window is
    // active again.
    bool searched = false;
    handleDialog(QStringLiteral("road_people"), [&](QWidget *dialog) {
        auto *criterion = dialog->findChild<txt *>(QStringLiteral("txtFind"));
        ASSERT_TRUE(criterion);
        const std::vector<tbt *> buttons = searchButtons(dialog);
        ASSERT_EQ(buttons.size(), 4u);
        for (tbt *way : {buttons[2], buttons[1], buttons[3], buttons[0]}) {
            click(criterion->textBox());
            key(Qt::Key_A, Qt::ControlModifier);
            type(QStringLiteral("smith"));
            const qsizetype before = errors.size();
            click(way);
            EXPECT_TRUE(waitFor([&] { return errors.size() == before + 1; }));
            settle(200);
            EXPECT_EQ(currentName(g), QStringLiteral("person 3"));
        }
        EXPECT_EQ(boxesSaying(QStringLiteral("Not found")), 0);
        searched = true;
        clickButton(dialog, QStringLiteral("Close"));
    });
    clickToolbarButton(activeChild(), QStringLiteral("Find"));
    ASSERT_TRUE(waitFor([&] { return searched; }, 60000));
    settle(300);
    EXPECT_EQ(currentName(g), QStringLiteral("person 3"));
    EXPECT_EQ(errors.size(), 4);

    // The field picked first stays in front of the operator picked after it; the value typed takes the
    // place of the template's text.
    searched = false;
    handleDialog(QStringLiteral("road_people"), [&](QWidget *dialog) {
        auto *criterion = dialog->findChild<txt *>(QStringLiteral("txtFind"));
        ASSERT_TRUE(criterion);
        click(criterion->textBox());
        key(Qt::Key_A, Qt::ControlModifier);
        key(Qt::Key_Delete);
        ASSERT_TRUE(
            chooseWord(dialog, wordMenus::commandId(wordMenus::menuFields, 0), QStringLiteral("name")));
        ASSERT_TRUE(
            chooseWord(dialog, wordMenus::commandId(wordMenus::menuRelOps, 0), QStringLiteral("> 'text'")));
        type(QStringLiteral("person 5"));
        EXPECT_EQ(criterion->Text(), QStringLiteral("name > 'person 5'"));
        click(searchButtons(dialog).at(0));
        EXPECT_TRUE(waitFor([&] { return currentName(g) == QStringLiteral("person 6"); }))
            << currentName(g).toStdString();
        searched = true;
        clickButton(dialog, QStringLiteral("Close"));
    });
    clickToolbarButton(activeChild(), QStringLiteral("Find"));
    ASSERT_TRUE(waitFor([&] { return searched; }, 60000));
    settle(100);
    EXPECT_EQ(currentName(g), QStringLiteral("person 6"));
    EXPECT_EQ(errors.size(), 4);
    EXPECT_EQ(boxes().unplanned(), 0);
}

TEST_P(RoadFindTest, AWordNothingMatchesLeavesTheRecordAndTheRowsAsTheyWereInEveryDirection)
{
    FlexGrid *g = openPeople(300);
    ASSERT_TRUE(g);
    const int rowsShown = g->Rows();
    struct Case
    {
        const char *before;
        int clickedRow; // 0: nothing clicked, the first record current as the window opened
    };
    const Case cases[] = {{"right after opening", 0}, {"after a click on a cell", 4}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.before);
        if (c.clickedRow > 0)
            clickCell(g, c.clickedRow, 2);
        const int row = c.clickedRow > 0 ? c.clickedRow : 1;
        const QString current = QStringLiteral("person %1").arg(row);
        ASSERT_EQ(currentName(g), current);
        const QString top = g->TextMatrix(1, 2);
        bool searched = false;
        handleDialog(QStringLiteral("road_people"), [&](QWidget *dialog) {
            auto *criterion = dialog->findChild<txt *>(QStringLiteral("txtFind"));
            ASSERT_TRUE(criterion);
            click(criterion->textBox());
            key(Qt::Key_A, Qt::ControlModifier);
            type(QStringLiteral("name = 'zzz'"));
            // First, previous, next, last: each answers "Not found" once and moves nothing.
            int told = boxesSaying(QStringLiteral("Not found"));
            for (tbt *way : searchButtons(dialog)) {
                answer(QStringLiteral("OK"), QStringLiteral("Not found"));
                click(way);
                EXPECT_TRUE(waitFor([&] { return boxesSaying(QStringLiteral("Not found")) == told + 1; }));
                settle(100);
                told = boxesSaying(QStringLiteral("Not found"));
                EXPECT_EQ(g->Rows(), rowsShown);
                EXPECT_EQ(g->TextMatrix(1, 2), top);
                EXPECT_EQ(g->Row(), row);
                EXPECT_EQ(currentName(g), current);
            }
            searched = true;
            clickButton(dialog, QStringLiteral("Close"));
        });
        clickToolbarButton(activeChild(), QStringLiteral("Find"));
        ASSERT_TRUE(waitFor([&] { return searched; }, 60000));
        settle(100);
        // The record that stayed current is the one a person edits next; no other record is touched.
        EXPECT_EQ(g->Row(), row);
        clickCell(g, row, 2);
        key(Qt::Key_A, Qt::ControlModifier);
        type(QStringLiteral("kept %1").arg(row));
        clickCell(g, row + 1, 2);
        EXPECT_TRUE(waitFor([&] {
            return value(QStringLiteral("SELECT name FROM road_people WHERE id = %1").arg(row)) ==
                   QStringLiteral("kept %1").arg(row);
        })) << value(QStringLiteral("SELECT name FROM road_people WHERE id = %1").arg(row)).toStdString();
    }
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM road_people")), QStringLiteral("300"));
    EXPECT_EQ(boxes().unplanned(), 0);
}

// 64-bit numbers one apart are one Double: a criterion on them finds the record that holds the number,
// not the first whose Double matches.
TEST_P(RoadFindTest, ACriterionOnA64BitNumberFindsThatNumbersRecord)
{
    const QStringList make = {
        QStringLiteral("CREATE TABLE road_big (id INT PRIMARY KEY, big %1)")
            .arg(sqlite() ? QStringLiteral("INTEGER") : QStringLiteral("BIGINT")),
        QStringLiteral("INSERT INTO road_big VALUES (1, 9223372036854775807), (2, 9223372036854775806), "
                       "(3, 9223372036854775805), (4, -9223372036854775807), (5, -9223372036854775808)"),
    };
    TreeNode *below = nullptr;
    ASSERT_TRUE(startWithTables(QStringLiteral("big.sqlite"), {QStringLiteral("road_big")}, make, below));
    FlexGrid *g = openTable(QStringLiteral("road_big"), below);
    ASSERT_TRUE(g);
    ASSERT_TRUE(waitFor([&] { return g->TextMatrix(1, 2) == QStringLiteral("9223372036854775807"); }));
    const auto currentId = [&] { return g->TextMatrix(g->Row(), 1); };
    const struct
    {
        const char *criterion;
        const char *id;
    } cases[] = {
        {"big = 9223372036854775806", "2"},
        {"big < 9223372036854775806", "3"},
        {"big = -9223372036854775808", "5"},
        {"big > 9223372036854775806", "1"},
    };
    bool searched = false;
    handleDialog(QStringLiteral("road_big"), [&](QWidget *dialog) {
        QWidget *criterion = dialog->findChild<QWidget *>(QStringLiteral("txtFind"));
        ASSERT_TRUE(criterion);
        const std::vector<tbt *> buttons = searchButtons(dialog);
        ASSERT_EQ(buttons.size(), 4u);
        for (const auto &c : cases) {
            SCOPED_TRACE(c.criterion);
            click(criterion);
            key(Qt::Key_A, Qt::ControlModifier);
            type(QString::fromLatin1(c.criterion));
            click(buttons[0]);
            EXPECT_TRUE(waitFor([&] { return currentId() == QString::fromLatin1(c.id); }))
                << currentId().toStdString();
        }
        searched = true;
        clickButton(dialog, QStringLiteral("Close"));
    });
    clickToolbarButton(activeChild(), QStringLiteral("Find"));
    ASSERT_TRUE(waitFor([&] { return searched; }, 60000));
    EXPECT_EQ(boxes().unplanned(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, RoadFindTest,
                         ::testing::Values(RoadEngine::SQLite, RoadEngine::PostgreSQL, RoadEngine::MariaDB),
                         roadEngineName);
