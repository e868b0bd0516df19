// Roads through a table window's grid by its keys and its cell buttons: the position box opens at the first
// Ctrl+G after any scroll and the record typed there is the one edited; the zoom button beside a text too
// long for its cell shows its arrow and opens the text; the last record deleted
// while it stands alone in the first row (reached from the form view) leaves a new record there, and what is
// typed into it becomes a record of its own.

#include "RoadHarness.h"

#include "FlexGrid.h"
#include "Form.h"
#include "TreeView.h"

#include <QApplication>
#include <QImage>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSet>

namespace {

class RoadGridKeysTest : public RoadTest
{
protected:
    // A file with the table people, `rows` records named "person 1" on, opened from the connections
    // window in its window as it opens, so that the grid scrolls.
    FlexGrid *openPeople(int rows, const QString &note = {})
    {
        QStringList statements{QStringLiteral("CREATE TABLE people (id INTEGER PRIMARY KEY, name TEXT)")};
        for (int i = 1; i <= rows; ++i)
            statements << QStringLiteral("INSERT INTO people (name) VALUES ('person %1')").arg(i);
        if (!note.isEmpty())
            statements << QStringLiteral("UPDATE people SET name = '%1' WHERE id = 2").arg(note);
        m_file = sqliteFile(QStringLiteral("people.sqlite"), statements);
        start({m_file});
        TreeNode *people = treeItem(QStringLiteral("people"));
        if (!people)
            return nullptr;
        openTreeItem(people);
        m_window = waitForChild(QStringLiteral("people"));
        FlexGrid *g = m_window ? grid() : nullptr;
        if (!g || !waitFor([&] { return g->TextMatrix(1, 2) == QStringLiteral("person 1"); }))
            return nullptr;
        return g;
    }
    QString nameOf(int id) const
    {
        return sqliteValue(m_file, QStringLiteral("SELECT name FROM people WHERE id = %1").arg(id));
    }
    // A shown window of the program's own of this class (the position box, the zoom box), or null.
    static QWidget *shownWindowOf(const char *className)
    {
        for (QWidget *w : QApplication::allWidgets())
            if (w->isVisible() && qstrcmp(w->metaObject()->className(), className) == 0)
                return w;
        return nullptr;
    }

    QString m_file;
    Form *m_window = nullptr;
};

} // namespace

TEST_F(RoadGridKeysTest, CtrlGOpensThePositionBoxAtTheFirstPressAfterAnyScroll)
{
    FlexGrid *g = openPeople(300);
    ASSERT_TRUE(g);
    ASSERT_LT(g->Rows(), 100) << "the grid must scroll for this road";
    // The record scroller's bar, beside the grid.
    QWidget *scroller = nullptr;
    for (QScrollBar *bar : m_window->findChildren<QScrollBar *>())
        if (bar->isVisible() && bar->parentWidget() &&
            qstrcmp(bar->parentWidget()->metaObject()->className(), "vsc") == 0)
            scroller = bar;
    ASSERT_TRUE(scroller);
    struct Case
    {
        const char *scroll;
        std::function<void()> steps;
        int position;
    };
    const Case cases[] = {
        {"Page Down", [] { key(Qt::Key_PageDown); }, 150},
        {"a click on the scroller's lower arrow",
         [&] { click(scroller, QPoint(scroller->width() / 2, scroller->height() - 4)); }, 60},
        {"Ctrl+Home", [] { key(Qt::Key_Home, Qt::ControlModifier); }, 220},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scroll);
        clickCell(g, 2, 2);
        const QString before = g->TextMatrix(1, 2);
        c.steps();
        settle(100);
        key(Qt::Key_G, Qt::ControlModifier);
        ASSERT_TRUE(waitFor([] { return shownWindowOf("frmVscPos") != nullptr; }, 3000))
            << "the first Ctrl+G after the scroll opened no position box (top row was "
            << before.toStdString() << ")";
        type(QString::number(c.position));
        key(Qt::Key_Return);
        ASSERT_TRUE(waitFor([&] {
            return g->TextMatrix(1, 2) == QStringLiteral("person %1").arg(c.position);
        })) << g->TextMatrix(1, 2).toStdString();
        EXPECT_FALSE(shownWindowOf("frmVscPos"));
        // The records shown are the ones a person edits there: a row below the top one, other than the
        // row the grid's cell stood on before the jump.
        const int row = g->Row() == 2 ? 3 : 2;
        const int below = c.position + row - 1;
        clickCell(g, row, 2);
        key(Qt::Key_A, Qt::ControlModifier);
        type(QStringLiteral("reached %1").arg(below));
        clickCell(g, 5, 2);
        EXPECT_TRUE(waitFor([&] { return nameOf(below) == QStringLiteral("reached %1").arg(below); }))
            << nameOf(below).toStdString();
    }
    EXPECT_EQ(boxes().unplanned(), 0);
}

TEST_F(RoadGridKeysTest, TheZoomButtonShowsItsArrowAndOpensTheText)
{
    const QString note = QStringLiteral("a note far too long for its cell, ").repeated(6).trimmed();
    FlexGrid *g = openPeople(5, note);
    ASSERT_TRUE(g);
    clickCell(g, 2, 2);
    QWidget *zoom = nullptr;
    ASSERT_TRUE(waitFor([&] {
        return (zoom = find<QWidget>(m_window, QStringLiteral("cmdZoom"))) != nullptr;
    })) << "no zoom button beside the long text";
    settle(50);
    // The button shows a picture a person can see: more than the one colour of an empty patch.
    const QImage seen = zoom->grab().toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < seen.height(); ++y)
        for (int x = 0; x < seen.width(); ++x)
            colours.insert(seen.pixel(x, y));
    EXPECT_GE(colours.size(), 3) << "the zoom button shows nothing";

    click(zoom);
    QWidget *box = nullptr;
    ASSERT_TRUE(waitFor([&] { return (box = shownWindowOf("frmTxtZoom")) != nullptr; }, 3000));
    auto *text = box->findChild<QPlainTextEdit *>();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->toPlainText(), note);
    // Closed again with Esc; the record keeps its text.
    key(Qt::Key_Escape);
    EXPECT_TRUE(waitFor([] { return !shownWindowOf("frmTxtZoom"); }, 3000));
    EXPECT_EQ(nameOf(2), note);
    EXPECT_EQ(boxes().unplanned(), 0);
}

TEST_F(RoadGridKeysTest, TheLastRecordDeletedAloneInTheFirstRowLeavesANewRecordThere)
{
    FlexGrid *g = openPeople(40);
    ASSERT_TRUE(g);
    clickCell(g, 2, 2);
    // The last record reached in the form view stands alone in the grid's first row.
    clickToolbarButton(m_window, QStringLiteral("Form"));
    settle(100);
    key(Qt::Key_End, Qt::ControlModifier);
    settle(200);
    clickToolbarButton(m_window, QStringLiteral("Grid"));
    ASSERT_TRUE(waitFor([&] { return g->TextMatrix(1, 2) == QStringLiteral("person 40"); }))
        << g->TextMatrix(1, 2).toStdString();
    ASSERT_EQ(g->Row(), 1);

    key(Qt::Key_Minus, Qt::ControlModifier);
    key(Qt::Key_Minus, Qt::ControlModifier);
    ASSERT_TRUE(
        waitFor([&] { return sqliteRows(m_file, QStringLiteral("SELECT id FROM people")).size() == 39; }));
    // A new record stands in the first row, ready for typing; the record before the deleted one is not
    // brought in.
    EXPECT_EQ(g->Row(), 1);
    EXPECT_EQ(g->TextMatrix(1, 2), QString());
    clickCell(g, 1, 2);
    type(QStringLiteral("newcomer"));
    key(Qt::Key_Up);
    EXPECT_TRUE(waitFor([&] {
        return sqliteRows(m_file, QStringLiteral("SELECT name FROM people ORDER BY id")).size() == 40;
    }));
    const QStringList names = sqliteRows(m_file, QStringLiteral("SELECT name FROM people ORDER BY id"));
    EXPECT_EQ(names.value(38), QStringLiteral("person 39"));
    EXPECT_EQ(names.value(39), QStringLiteral("newcomer"));
    EXPECT_EQ(boxes().unplanned(), 0);
}
