// A table window whose rows are scrolled away from the record being edited, by the wheel and by the
// scroller's arrow: a click on a cell edits the record shown under the pointer, also where the click
// lands on the very cell the grid stood on before the scroll; the record scrolled away keeps its value.
// Another table's window is open and clicked between the steps.

#include "RoadHarness.h"

#include "FlexGrid.h"
#include "Form.h"

#include <QApplication>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>

namespace {

class RoadScrolledClickTest : public RoadTest
{
protected:
    QString nameOf(int id) const
    {
        return sqliteValue(m_file, QStringLiteral("SELECT name FROM people WHERE id = %1").arg(id));
    }
    // The wheel turned by `notches` towards the end of the records, over the grid's cell, as a mouse
    // wheel's turn reaches the widget under the pointer.
    static void wheel(FlexGrid *g, int row, int col, int notches)
    {
        const QPoint global = g->viewport()->mapToGlobal(cellCenter(g, row, col));
        for (int i = 0; i < notches; ++i) {
            QWidget *under = QApplication::widgetAt(global);
            ASSERT_TRUE(under) << "nothing under the pointer to take the wheel";
            const QPoint at = under->mapFromGlobal(global);
            QWheelEvent turn(QPointF(at), QPointF(global), QPoint(),
                             QPoint(0, -QWheelEvent::DefaultDeltasPerStep), Qt::NoButton, Qt::NoModifier,
                             Qt::NoScrollPhase, false);
            // As the window system delivers it: passed on to the widgets below while none takes it.
            QSpontaneKeyEvent::setSpontaneous(&turn);
            qApp->notify(under, &turn);
            settle(30);
        }
    }

    QString m_file;
};

} // namespace

TEST_F(RoadScrolledClickTest, AClickAfterTheRowsScrolledEditsTheRecordUnderThePointer)
{
    QStringList statements{QStringLiteral("CREATE TABLE people (id INTEGER PRIMARY KEY, name TEXT)"),
                           QStringLiteral("CREATE TABLE teams (id INTEGER PRIMARY KEY, title TEXT)"),
                           QStringLiteral("INSERT INTO teams (title) VALUES ('red'), ('blue')")};
    for (int i = 1; i <= 300; ++i)
        statements << QStringLiteral("INSERT INTO people (name) VALUES ('person %1')").arg(i);
    m_file = sqliteFile(QStringLiteral("people.sqlite"), statements);
    start({m_file});
    FlexGrid *teams = openTable(QStringLiteral("teams"));
    ASSERT_TRUE(teams);
    ASSERT_TRUE(waitFor([&] { return teams->TextMatrix(2, 2) == QStringLiteral("blue"); }));
    FlexGrid *g = openTable(QStringLiteral("people"));
    ASSERT_TRUE(g);
    ASSERT_TRUE(waitFor([&] { return g->TextMatrix(1, 2) == QStringLiteral("person 1"); }));
    Form *people = activeChild();
    ASSERT_LT(g->Rows(), 100) << "the grid must scroll for this road";
    QScrollBar *scroller = nullptr;
    for (QScrollBar *bar : people->findChildren<QScrollBar *>())
        if (bar->isVisible() && bar->parentWidget() &&
            qstrcmp(bar->parentWidget()->metaObject()->className(), "vsc") == 0)
            scroller = bar;
    ASSERT_TRUE(scroller);

    const struct
    {
        const char *scroll;
        std::function<void()> steps;
        bool otherWindowBetween;
        bool typedFirst; // the record left had a text typed and not yet saved
    } cases[] = {
        {"the wheel", [&] { wheel(g, 3, 2, 2); }, false, false},
        {"the scroller's lower arrow",
         [&] {
             for (int i = 0; i < 4; ++i)
                 click(scroller, QPoint(scroller->width() / 2, scroller->height() - 4));
         },
         true, false},
        {"the wheel, over an edit", [&] { wheel(g, 3, 2, 3); }, true, true},
    };
    int round = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scroll);
        ++round;
        key(Qt::Key_Home, Qt::ControlModifier);
        ASSERT_TRUE(waitFor([&] { return g->TextMatrix(1, 2) == QStringLiteral("person 1"); }));
        clickCell(g, 3, 2);
        ASSERT_EQ(focusedLineText(), QStringLiteral("person 3"));
        if (c.typedFirst) {
            key(Qt::Key_End);
            type(QStringLiteral(" and more"));
        }
        c.steps();
        settle(100);
        const QString shown = g->TextMatrix(3, 2);
        ASSERT_NE(shown, QStringLiteral("person 3")) << "the rows did not scroll";
        ASSERT_TRUE(shown.startsWith(QStringLiteral("person "))) << shown.toStdString();
        const int id = shown.mid(7).toInt();
        if (c.otherWindowBetween) {
            clickCell(teams, 1, 2);
            activationBack();
        }
        // The cell under the pointer is the one the grid stood on before the scroll.
        clickCell(g, 3, 2);
        activationBack();
        ASSERT_EQ(activeChild(), people);
        EXPECT_EQ(focusedLineText(), shown) << "the editor shows the record under the pointer";
        key(Qt::Key_A, Qt::ControlModifier);
        const QString typed = QStringLiteral("edited %1").arg(round);
        type(typed);
        clickCell(g, 5, 2);
        activationBack();
        EXPECT_TRUE(waitFor([&] { return nameOf(id) == typed; })) << nameOf(id).toStdString();
        EXPECT_EQ(nameOf(3), c.typedFirst ? QStringLiteral("person 3 and more") : QStringLiteral("person 3"))
            << "the record scrolled away keeps what it had";
        ASSERT_FALSE(HasFatalFailure());
    }
    EXPECT_EQ(boxes().unplanned(), 0);
}
