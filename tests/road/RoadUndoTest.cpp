// Esc in a table window takes back what the person typed into a record: the first Esc the cell being typed
// in (its editor open, or left with Tab for the next cell), the second every other unsaved edit of the
// record; where the cell the person stands on holds no edit, the first Esc takes back the whole record. In
// the grid and in the form view, on a SQLite file, PostgreSQL and MariaDB, with the designer open beside
// and the connections window clicked between the steps; what is left is saved as the record is left, read in
// the database.

#include "RoadHarness.h"

#include "FlexGrid.h"
#include "Form.h"
#include "TestEngines.h"
#include "TreeView.h"

#include <QLineEdit>
#include <QPointer>

namespace {

class RoadUndoTest : public RoadTest, public RoadOnEngine
{
protected:
    // The table "undo_records" with four records, the program started on it with the designer open beside
    // it; the grid of its table window.
    FlexGrid *startOnRecords()
    {
        QStringList make{QStringLiteral("CREATE TABLE undo_records (id ") + numberedKey() +
                         QStringLiteral(", title VARCHAR(40), city VARCHAR(40), amount NUMERIC(8,2))")};
        for (int i = 1; i <= 4; ++i)
            make << QStringLiteral("INSERT INTO undo_records (title, city, amount) VALUES ('title %1', "
                                   "'city %1', %1)")
                        .arg(i);
        if (sqlite())
            m_file = sqliteFile(QStringLiteral("undo.sqlite"), make);
        else
            runStatements(connectionString(),
                          QStringList{QStringLiteral("DROP TABLE IF EXISTS undo_records")} + make);
        start(sqlite() ? QStringList{m_file} : QStringList{});
        TreeNode *below = sqlite() ? nullptr : connectTo(server());
        if (!sqlite() && !below)
            return nullptr;
        menu(QStringLiteral("Table > New Table..."));
        m_other = waitForChild(QStringLiteral("Table Structure"));
        if (!m_other)
            return nullptr;
        FlexGrid *g = openTable(QStringLiteral("undo_records"), below);
        if (!g ||
            !waitFor([&] { return g->Rows() >= 5 && g->TextMatrix(4, column(g, "title")) == "title 4"; }))
            return nullptr;
        return g;
    }
    static int column(FlexGrid *g, const char *caption)
    {
        for (int c = 0; c < g->Cols(); ++c)
            if (g->TextMatrix(0, c) == QLatin1String(caption))
                return c;
        return -1;
    }
    QString amountOf(int id) const
    {
        return value(QStringLiteral("SELECT amount * 100 FROM undo_records WHERE id = %1").arg(id));
    }
    static QStringList shownRow(FlexGrid *g, int row)
    {
        return {g->TextMatrix(row, column(g, "title")), g->TextMatrix(row, column(g, "city"))};
    }
    // A click into the connections window, as a person looks at another table there.
    void lookAtTheOtherWindow()
    {
        click(tree());
        settle(50);
    }

    Form *m_other = nullptr;
};

} // namespace

TEST_P(RoadUndoTest, EscTakesBackTheCellFirstAndThenTheWholeRecord)
{
    FlexGrid *g = startOnRecords();
    ASSERT_TRUE(g);
    QPointer<Form> window = activeChild();
    ASSERT_TRUE(window);
    const int title = column(g, "title");
    ASSERT_GT(title, 0);
    // Title and city typed and left with Tab, then the amount: typed with its editor still open, or
    // only entered.
    const auto typeRecord = [&](int row, bool typeAmount) {
        clickCell(g, row, title);
        key(Qt::Key_A, Qt::ControlModifier);
        type(QStringLiteral("new title"));
        key(Qt::Key_Tab);
        key(Qt::Key_A, Qt::ControlModifier);
        type(QStringLiteral("new city"));
        key(Qt::Key_Tab);
        if (typeAmount) {
            key(Qt::Key_A, Qt::ControlModifier);
            type(QStringLiteral("77"));
        }
        settle(50);
    };
    const struct
    {
        const char *how;
        bool typeAmount;
        int escapes;
        QStringList kept; // the title and city saved as the record is left (empty: those from before)
    } cases[] = {
        {"three cells typed, the last still in its editor, Esc once", true, 1, {"new title", "new city"}},
        {"three cells typed, Esc twice", true, 2, {}},
        {"two cells typed, the third only entered, Esc once", false, 1, {}},
        {"two cells typed, the third only entered, Esc twice", false, 2, {}},
    };
    int row = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        ++row;
        const QStringList before{QStringLiteral("title %1").arg(row), QStringLiteral("city %1").arg(row)};
        const QString amountBefore = amountOf(row);
        typeRecord(row, c.typeAmount);
        ASSERT_EQ(shownRow(g, row), (QStringList{"new title", "new city"}));
        for (int i = 0; i < c.escapes; ++i)
            key(Qt::Key_Escape);
        settle(100);
        const QStringList expected = c.kept.isEmpty() ? before : c.kept;
        EXPECT_EQ(shownRow(g, row), expected);
        EXPECT_NE(focusedLineText(), QStringLiteral("77"));
        // The person looks at the other window, comes back and leaves the record: what Esc left is saved.
        lookAtTheOtherWindow();
        clickCell(g, row == 4 ? 1 : row + 1, title);
        settle(100);
        EXPECT_TRUE(waitFor(
            [&] {
                return value(QStringLiteral("SELECT title FROM undo_records WHERE id = %1").arg(row)) ==
                           expected.at(0) &&
                       value(QStringLiteral("SELECT city FROM undo_records WHERE id = %1").arg(row)) ==
                           expected.at(1);
            },
            5000))
            << value(QStringLiteral("SELECT title FROM undo_records WHERE id = %1").arg(row)).toStdString();
        EXPECT_EQ(amountOf(row), amountBefore);
        EXPECT_EQ(shownRow(g, row), expected);
    }

    // The form view, on the first record as the first case saved it: the title typed, the city typed with
    // the focus still in its field.
    clickToolbarButton(activeChildFrame(), QStringLiteral("Form"));
    const auto field = [&](const QString &text) -> QLineEdit * {
        QLineEdit *found = nullptr;
        waitFor(
            [&] {
                for (QLineEdit *box : activeChildFrame()->findChildren<QLineEdit *>())
                    if (box->isVisible() && box->text() == text)
                        found = box;
                return found != nullptr;
            },
            5000);
        return found;
    };
    const QString title1 = QStringLiteral("new title"), city1 = QStringLiteral("new city");
    QLineEdit *titleField = field(title1);
    QLineEdit *cityField = field(city1);
    ASSERT_TRUE(titleField && cityField);
    click(titleField);
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("form title"));
    click(cityField);
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("form city"));
    key(Qt::Key_Escape);
    settle(100);
    EXPECT_EQ(cityField->text(), city1);
    EXPECT_EQ(titleField->text(), QStringLiteral("form title"));
    key(Qt::Key_Escape);
    settle(100);
    EXPECT_EQ(titleField->text(), title1);
    EXPECT_EQ(cityField->text(), city1);
    // The title typed again, then the city's field entered: Esc once takes the whole record back, and
    // only the city typed after it is saved as the window closes.
    click(titleField);
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("form title"));
    click(cityField);
    key(Qt::Key_Escape);
    settle(100);
    EXPECT_EQ(titleField->text(), title1);
    lookAtTheOtherWindow();
    click(cityField);
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("kept city"));
    menu(QStringLiteral("Table > Close"));
    EXPECT_TRUE(waitFor([&] { return window.isNull() || window->isUnloading(); }));
    EXPECT_EQ(value(QStringLiteral("SELECT title FROM undo_records WHERE id = 1")), title1);
    EXPECT_EQ(value(QStringLiteral("SELECT city FROM undo_records WHERE id = 1")),
              QStringLiteral("kept city"));
}

INSTANTIATE_TEST_SUITE_P(Engines, RoadUndoTest,
                         ::testing::Values(RoadEngine::SQLite, RoadEngine::PostgreSQL, RoadEngine::MariaDB),
                         roadEngineName);
