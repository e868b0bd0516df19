// Roads through a table's grid: a name typed where a number goes and a click elsewhere, answered in the
// real message box; records deleted and added, after which every row shows its record, also with the window
// resized around the delete; numbers further down wider than the first screen's; Tab and Shift+Tab from
// field to field; Page Down, Page Up, Ctrl+End and Ctrl+Home from record to record in the form view, and a
// record added there. Each checked in the file.

#include "RoadHarness.h"

#include "FlexGrid.h"
#include "Form.h"
#include "Locale.h"
#include "MDIForm1.h"
#include "Screen.h"
#include "TreeView.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>

namespace {

class RoadGridTest : public RoadTest
{
protected:
    // A file with the table people: a numbered key, a name, an age and an amount; `rows` records, the
    // amounts from record 50 on far wider than those before.
    QString peopleFile(int rows)
    {
        QStringList statements{QStringLiteral(
            "CREATE TABLE people (id INTEGER PRIMARY KEY, name TEXT, age INTEGER, amount NUMERIC(14,2))")};
        for (int i = 1; i <= rows; ++i)
            statements << QStringLiteral(
                              "INSERT INTO people (name, age, amount) VALUES ('person %1', %1, %2)")
                              .arg(i)
                              .arg(i < 50 ? QString::number(i) : QStringLiteral("98765432.25 * %1").arg(i));
        return sqliteFile(QStringLiteral("people.sqlite"), statements);
    }
    // Opens people from the connections window.
    FlexGrid *openPeople(const QString &file)
    {
        start({file});
        FlexGrid *g = openTable(QStringLiteral("people"));
        if (g)
            waitFor([&] { return g->TextMatrix(1, 2) == QStringLiteral("person 1"); });
        return g;
    }
    // The names the grid shows, row by row, and the names in the file.
    QStringList shownNames(FlexGrid *g)
    {
        QStringList names;
        for (int row = g->FixedRows(); row < g->Rows(); ++row)
            names << g->TextMatrix(row, 2);
        return names;
    }
    QStringList fileNames(const QString &file) const
    {
        return sqliteRows(file, QStringLiteral("SELECT name FROM people ORDER BY id"));
    }
    // One record of the file by its key: name, age and amount.
    QString fileRecord(const QString &file, int id) const
    {
        return sqliteRows(file, QStringLiteral("SELECT name, age, amount FROM people WHERE id = %1").arg(id))
            .value(0);
    }
    // The text of the text box that has the focus.
    static QString focusedText()
    {
        auto *box = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        return box ? box->text() : QStringLiteral("<no text box has the focus>");
    }
    // The form view's text box that shows `text`.
    QLineEdit *formBox(const QString &text) const
    {
        for (QLineEdit *box : activeChildFrame()->findChildren<QLineEdit *>())
            if (box->isVisible() && box->text() == text)
                return box;
        return nullptr;
    }
    // Opens people from `file`, switches to the form view and clicks the first record's name.
    bool nameClickedInTheFormView(const QString &file)
    {
        if (!openPeople(file))
            return false;
        clickToolbarButton(activeChildFrame(), QStringLiteral("Form"));
        settle(200);
        QLineEdit *name = formBox(QStringLiteral("person 1"));
        if (name)
            click(name);
        return name;
    }
};

} // namespace

TEST_F(RoadGridTest, ANameTypedWhereANumberGoesIsToldAtEveryClickAndEscLetsThePersonGo)
{
    const QString file = peopleFile(30);
    FlexGrid *g = openPeople(file);
    ASSERT_TRUE(g);
    clickCell(g, 2, 2);
    key(Qt::Key_Plus, Qt::ControlModifier);
    // The age of the new record.
    clickCell(g, g->Row(), 3);
    const int newRow = g->Row();
    type(QStringLiteral("Anna"));
    answerAlways(QStringLiteral("OK"), QStringLiteral("Illegal Input"));
    for (int click = 1; click <= 3; ++click) {
        clickCell(g, 2, 3);
        activationBack();
        EXPECT_EQ(g->Row(), newRow) << "click " << click;
        EXPECT_EQ(boxesSaying(QStringLiteral("\"Anna\" is not a number.")), click);
    }
    EXPECT_EQ(qobject_cast<QLineEdit *>(QApplication::focusWidget())->text(), QStringLiteral("Anna"));
    // Esc puts back what the cell held, and the person goes where they click.
    key(Qt::Key_Escape);
    activationBack();
    clickCell(g, 2, 3);
    activationBack();
    EXPECT_EQ(boxesSaying(QStringLiteral("Illegal Input")), 3);
    EXPECT_EQ(g->Row(), 2);
    EXPECT_EQ(sqliteValue(file, QStringLiteral("SELECT COUNT(*) FROM people")), QStringLiteral("30"));
}

TEST_F(RoadGridTest, RowsShowTheirRecordsAfterADeleteAndANewRecord)
{
    const QString file = peopleFile(40);
    FlexGrid *g = openPeople(file);
    ASSERT_TRUE(g);
    // Delete the third record: Ctrl+Minus marks it, a second press deletes it.
    clickCell(g, 3, 2);
    key(Qt::Key_Minus, Qt::ControlModifier);
    key(Qt::Key_Minus, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return fileNames(file).size() == 39; }));
    EXPECT_EQ(g->Row(), 3) << "the record after the deleted one moves up into its row";
    EXPECT_EQ(shownNames(g), fileNames(file).mid(0, g->Rows() - g->FixedRows()));

    // A new record at the end, typed and saved by moving up.
    key(Qt::Key_Plus, Qt::ControlModifier);
    // The editor is on the new record's name already.
    type(QStringLiteral("newcomer"));
    key(Qt::Key_Up);
    ASSERT_TRUE(waitFor([&] { return fileNames(file).size() == 40; }));
    EXPECT_EQ(fileNames(file).last(), QStringLiteral("newcomer"));
    const QStringList shown = shownNames(g);
    ASSERT_GE(shown.size(), 2);
    EXPECT_EQ(shown.last(), QString()) << "the empty new-record row below";
    EXPECT_EQ(shown.mid(0, shown.size() - 1), fileNames(file).mid(fileNames(file).size() - shown.size() + 1));
}

// The table window resized by the Windows menu while a record further down is current, and that record
// then deleted: the first row keeps its record, the current record its row, and after the delete the
// record after the deleted one moves up into its row.
TEST_F(RoadGridTest, TheRowsStayWhereThePersonHasThemWhenTheWindowIsResizedBeforeADelete)
{
    const QString file = peopleFile(60);
    FlexGrid *g = openPeople(file);
    ASSERT_TRUE(g);
    clickCell(g, 3, 2);
    ASSERT_EQ(g->Row(), 3);
    const int lines = g->Rows();
    menu(QStringLiteral("Windows > Tile Horizontal"));
    ASSERT_TRUE(waitFor([&] { return g->Rows() != lines; })) << "the window did not change its height";
    settle(200);
    EXPECT_EQ(g->TextMatrix(1, 2), QStringLiteral("person 1"));
    EXPECT_EQ(g->Row(), 3);
    EXPECT_EQ(g->TextMatrix(3, 2), QStringLiteral("person 3"));

    key(Qt::Key_Minus, Qt::ControlModifier);
    key(Qt::Key_Minus, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return fileNames(file).size() == 59; }));
    settle(200);
    EXPECT_EQ(g->Row(), 3) << "the record after the deleted one moves up into its row";
    EXPECT_EQ(g->TextMatrix(3, 2), QStringLiteral("person 4"));
    EXPECT_EQ(shownNames(g), fileNames(file).mid(0, g->Rows() - g->FixedRows()));
    EXPECT_FALSE(fileNames(file).contains(QStringLiteral("person 3")));
}

// Tab goes to the next field, after the last one to the first field of the next record, and Shift+Tab back:
// values typed with a Tab after each land in their own fields, in a record there and in a new one.
TEST_F(RoadGridTest, TabAndShiftTabGoFromFieldToField)
{
    const QString file = peopleFile(5);
    FlexGrid *g = openPeople(file);
    ASSERT_TRUE(g);
    clickCell(g, 2, 2);
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("Berta"));
    key(Qt::Key_Tab);
    EXPECT_EQ(std::make_pair(g->Row(), g->Col()), std::make_pair(2, 3));
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("41"));
    key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(std::make_pair(g->Row(), g->Col()), std::make_pair(2, 2));
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    // Past the last field: the next record's first field, the record left saved.
    EXPECT_EQ(std::make_pair(g->Row(), g->Col()), std::make_pair(3, 1));
    EXPECT_TRUE(waitFor([&] { return fileRecord(file, 2) == QStringLiteral("Berta\t41\t2"); }))
        << fileRecord(file, 2).toStdString();
    key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(std::make_pair(g->Row(), g->Col()), std::make_pair(2, 4));

    // A new record from the toolbar's New, its values typed with a Tab after each.
    clickToolbarButton(activeChildFrame(), QStringLiteral("New"));
    settle(100);
    clickCell(g, g->Row(), 2);
    type(QStringLiteral("Carla"));
    key(Qt::Key_Tab);
    type(QStringLiteral("33"));
    key(Qt::Key_Tab);
    type(QStringLiteral("7"));
    key(Qt::Key_Tab);
    EXPECT_TRUE(waitFor([&] { return fileNames(file).size() == 6; }));
    EXPECT_EQ(fileRecord(file, 6), QStringLiteral("Carla\t33\t7"));
}

// The form view: Page Down and Page Up go to the next and the previous record, Ctrl+End and Ctrl+Home to
// the last and the first, with the focus in a field; a value typed there goes into the record shown.
TEST_F(RoadGridTest, PageKeysGoFromRecordToRecordInTheFormView)
{
    const QString file = peopleFile(12);
    ASSERT_TRUE(nameClickedInTheFormView(file));
    key(Qt::Key_PageDown);
    EXPECT_EQ(focusedText(), QStringLiteral("person 2"));
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("Dora"));
    key(Qt::Key_PageDown);
    EXPECT_EQ(focusedText(), QStringLiteral("person 3"));
    EXPECT_TRUE(waitFor([&] { return fileRecord(file, 2) == QStringLiteral("Dora\t2\t2"); }))
        << fileRecord(file, 2).toStdString();
    key(Qt::Key_PageUp);
    EXPECT_EQ(focusedText(), QStringLiteral("Dora"));
    key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(waitFor([&] { return focusedText() == QStringLiteral("person 12"); }))
        << focusedText().toStdString();
    key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_TRUE(waitFor([&] { return focusedText() == QStringLiteral("person 1"); }))
        << focusedText().toStdString();
    EXPECT_EQ(fileNames(file).size(), 12);
}

// The form view's record marker stands beside the record's first field, as a grid's stands beside its row,
// also after a move to another record and with another window clicked between.
TEST_F(RoadGridTest, TheFormViewsRecordMarkerStandsBesideTheFirstField)
{
    const QString file = peopleFile(12);
    ASSERT_TRUE(nameClickedInTheFormView(file));
    auto *mark = activeChildFrame()->findChild<QWidget *>(QStringLiteral("cmdRsMark"));
    ASSERT_TRUE(mark && mark->isVisible());
    // The first field: the form's text box nearest the top.
    QLineEdit *first = nullptr;
    for (QLineEdit *box : activeChildFrame()->findChildren<QLineEdit *>())
        if (box->isVisible() && (!first || box->mapToGlobal(QPoint()).y() < first->mapToGlobal(QPoint()).y()))
            first = box;
    ASSERT_TRUE(first);
    // The rows of the marker's own dark picture, inside the button's edges, in the screen's coordinates.
    const auto markerRows = [&] {
        const QImage shot = mark->grab().toImage();
        int top = -1, bottom = -1;
        for (int y = 3; y < shot.height() - 3; ++y)
            for (int x = 3; x < shot.width() - 3; ++x)
                if (qGray(shot.pixel(x, y)) < 96) {
                    if (top < 0)
                        top = y;
                    bottom = y;
                    break;
                }
        const int origin = mark->mapToGlobal(QPoint()).y();
        return std::make_pair(top < 0 ? -1 : origin + top, bottom < 0 ? -1 : origin + bottom);
    };
    const auto besideFirst = [&](const char *when) {
        const auto [top, bottom] = markerRows();
        const int fieldTop = first->mapToGlobal(QPoint()).y();
        const int fieldBottom = fieldTop + first->height();
        EXPECT_GE(top, fieldTop) << when;
        EXPECT_LE(bottom, fieldBottom) << when << ": the marker stands at " << top << ".." << bottom
                                       << ", the first field at " << fieldTop << ".." << fieldBottom;
    };
    besideFirst("on the first record");
    key(Qt::Key_PageDown);
    click(tree());
    click(first);
    settle(200);
    besideFirst("on the second record");
}

// The form view: the toolbar's New starts a record whose field takes what is typed at once, and moving on
// writes it to the file.
TEST_F(RoadGridTest, ANewRecordInTheFormViewTakesWhatIsTypedAtOnce)
{
    const QString file = peopleFile(3);
    ASSERT_TRUE(nameClickedInTheFormView(file));
    clickToolbarButton(activeChildFrame(), QStringLiteral("New"));
    settle(100);
    EXPECT_EQ(focusedText(), QString());
    type(QStringLiteral("Erik"));
    EXPECT_EQ(focusedText(), QStringLiteral("Erik"));
    key(Qt::Key_PageUp);
    EXPECT_TRUE(waitFor([&] { return fileNames(file).contains(QStringLiteral("Erik")); }))
        << fileNames(file).join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(fileNames(file).size(), 4);
}

TEST_F(RoadGridTest, NumbersFurtherDownAreShownWholeAsThePersonScrolls)
{
    const QString file = peopleFile(80);
    FlexGrid *g = openPeople(file);
    ASSERT_TRUE(g);
    clickCell(g, 1, 4);
    const QFontMetrics metrics(g->font());
    for (int page = 0; page < 5; ++page) {
        key(Qt::Key_PageDown);
        for (int row = g->FixedRows(); row < g->Rows(); ++row) {
            const QString text = g->TextMatrix(row, 4);
            EXPECT_LT(metrics.horizontalAdvance(text), twipsToPixelsX(g->ColWidth(4)))
                << text.toStdString() << " is cut";
        }
    }
}

TEST_F(RoadGridTest, ATextThatIsNoNumberOfTheLocaleIsRefusedAtItsFaultUntilThePersonMendsIt)
{
    ScopedUserLocale locale(enUS);
    const QString file = peopleFile(10);
    FlexGrid *g = openPeople(file);
    ASSERT_TRUE(g);
    // The amounts are NUMERIC(14,2), edited through "0.00". A refusal keeps the person in the cell with
    // the caret on the character that does not read and says so once; what they type instead is stored.
    answerAlways(QStringLiteral("OK"), QStringLiteral("Illegal Input"));
    const struct
    {
        int row;
        const char *typed;
        int fault;
        const char *mended;
        const char *stored;
    } cases[] = {
        {2, "7x", 1, "7", "7"},
        {3, "12,34", 2, "1,234", "1234"},
        {4, "1.5,000", 3, "1,500.5", "1500.5"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        clickCell(g, c.row, 4);
        key(Qt::Key_A, Qt::ControlModifier);
        type(QString::fromLatin1(c.typed));
        key(Qt::Key_Down);
        activationBack();
        EXPECT_EQ(boxesSaying(QStringLiteral("\"%1\" is not a number.").arg(QString::fromLatin1(c.typed))),
                  1);
        EXPECT_EQ(g->Row(), c.row) << "the person stays on the record";
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->text(), QString::fromLatin1(c.typed));
        EXPECT_EQ(editor->selectionStart(), c.fault);
        EXPECT_EQ(sqliteValue(file, QStringLiteral("SELECT amount FROM people WHERE id = %1").arg(c.row)),
                  QString::number(c.row));
        key(Qt::Key_A, Qt::ControlModifier);
        type(QString::fromLatin1(c.mended));
        key(Qt::Key_Down);
        activationBack();
        EXPECT_EQ(g->Row(), c.row + 1);
        EXPECT_EQ(sqliteValue(file, QStringLiteral("SELECT amount FROM people WHERE id = %1").arg(c.row)),
                  QString::fromLatin1(c.stored));
    }
    EXPECT_EQ(boxesSaying(QStringLiteral("Illegal Input")), 3);
}

// Esc after refusals gives the typing up: it is no further attempt to leave, and tells nothing more.
TEST_F(RoadGridTest, EscAfterARefusedTextGivesItUpWithoutAQuestion)
{
    ScopedUserLocale locale(enUS);
    const QString file = peopleFile(10);
    FlexGrid *g = openPeople(file);
    ASSERT_TRUE(g);
    answerAlways(QStringLiteral("OK"), QStringLiteral("Illegal Input"));
    clickCell(g, 3, 4);
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("12,34"));
    key(Qt::Key_Down);
    activationBack();
    key(Qt::Key_Down);
    activationBack();
    key(Qt::Key_Escape);
    activationBack();
    // One message for each of the two attempts to leave, none for Esc.
    EXPECT_EQ(boxes().seen().size(), 2);
    EXPECT_EQ(boxesSaying(QStringLiteral("\"12,34\" is not a number.")), 2);
    EXPECT_EQ(g->Row(), 3);
    EXPECT_EQ(g->TextMatrix(3, 4), QStringLiteral("3.00"));
    clickCell(g, 5, 2);
    activationBack();
    EXPECT_EQ(g->Row(), 5);
    EXPECT_EQ(sqliteValue(file, QStringLiteral("SELECT amount FROM people WHERE id = 3")),
              QStringLiteral("3"));
}

TEST_F(RoadGridTest, ARecordAddedAtTheEndOfAScrolledGridLeavesEveryRowAboveInPlace)
{
    // The window as it opens, so the grid scrolls to reach its end: the new record's save must not take
    // the row above it away.
    const QString file = peopleFile(40);
    start({file});
    TreeNode *people = treeItem(QStringLiteral("people"));
    ASSERT_TRUE(people);
    openTreeItem(people);
    Form *window = waitForChild(QStringLiteral("people"));
    ASSERT_TRUE(window);
    FlexGrid *g = grid();
    ASSERT_TRUE(g);
    ASSERT_TRUE(waitFor([&] { return g->TextMatrix(1, 2) == QStringLiteral("person 1"); }));
    ASSERT_LT(g->Rows() - g->FixedRows(), 40) << "the grid must scroll for this road";

    clickToolbarButton(window, QStringLiteral("New"));
    const int newRow = g->Row();
    clickCell(g, newRow, 2);
    type(QStringLiteral("newcomer"));
    clickCell(g, 2, 2);
    ASSERT_TRUE(waitFor([&] { return fileNames(file).size() == 41; }));
    settle(100);
    const QStringList names = fileNames(file);
    QStringList shown = shownNames(g);
    while (!shown.isEmpty() && shown.last().isEmpty())
        shown.removeLast(); // the empty new-record row and the space below it
    ASSERT_FALSE(shown.isEmpty());
    const int first = int(names.indexOf(shown.first()));
    ASSERT_GE(first, 0) << shown.first().toStdString();
    EXPECT_EQ(shown, names.mid(first, shown.size()));
    EXPECT_EQ(shown.last(), QStringLiteral("newcomer"));
}
