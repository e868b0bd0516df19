// The boxes a refused entry brings, met by a person: the designer's Size cell refusing letters while the
// click that tried to leave goes to another row, again and again, with the program living through each;
// and the error dialog of a save the engine refused, whose texts can be selected and copied but not
// typed into, and which Esc and Enter close as they close any message box.

#include "RoadHarness.h"

#include "FlexGrid.h"
#include "Form.h"
#include "frmStruct.h"
#include "grd.h"
#include "txt.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

const char *const kRefusalTitle = "Illegal Input";

class RoadRefusalBoxesTest : public RoadTest
{
};

} // namespace

// Letters in a column's Size, then a click on another row's Name: the refusal, the person back in the
// cell with the letters, Esc. Ten times in a row, as the box and the click's own events meet in every
// order a desktop gives them.
TEST_F(RoadRefusalBoxesTest, LettersInTheSizeCellAreRefusedTenTimesInARow)
{
    const QString file =
        sqliteFile(QStringLiteral("sizes.sqlite"),
                   {QStringLiteral("CREATE TABLE items (id INTEGER, name VARCHAR(20), note VARCHAR(30))"),
                    QStringLiteral("INSERT INTO items VALUES (1, 'bolt', 'zinc')")});
    start({file});
    answerAlways(QStringLiteral("OK"), QString::fromLatin1(kRefusalTitle));
    frmStruct *f = designTable(QStringLiteral("items"));
    ASSERT_TRUE(f);
    FlexGrid *g = f->grd1()->flexGrid();
    ASSERT_EQ(f->grd1()->Text(2, 3), QStringLiteral("20"));
    for (int round = 1; round <= 10; ++round) {
        SCOPED_TRACE(round);
        // Size of name, then another row's Name: the rows below and above in turn.
        clickDesignCell(f, 2, 3);
        key(Qt::Key_A, Qt::ControlModifier);
        type(QStringLiteral("abc"));
        const int seen = boxesSaying(QString::fromLatin1(kRefusalTitle));
        clickCell(g, round % 2 ? 3 : 1, 0);
        settle(100);
        activationBack();
        ASSERT_EQ(boxes().unplanned(), 0);
        ASSERT_EQ(boxesSaying(QString::fromLatin1(kRefusalTitle)) - seen, 1);
        ASSERT_EQ(std::make_pair(g->Row(), g->Col()), std::make_pair(2, 2)) << "the person stays";
        EXPECT_EQ(focusedLineText(), QStringLiteral("abc"));
        key(Qt::Key_Escape);
        activationBack();
        ASSERT_EQ(f->grd1()->Text(2, 3), QStringLiteral("20"));
    }
    // The design goes on: the size the person means is taken and altered in the file.
    clickDesignCell(f, 2, 3);
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("40"));
    key(Qt::Key_Tab);
    ASSERT_NO_FATAL_FAILURE(alterTable(f));
    EXPECT_EQ(sqliteRows(file, QStringLiteral("SELECT name, type FROM pragma_table_info('items')")),
              (QStringList{QStringLiteral("id\tINTEGER"), QStringLiteral("name\tVARCHAR(40)"),
                           QStringLiteral("note\tVARCHAR(30)")}));
    EXPECT_EQ(sqliteRows(file, QStringLiteral("SELECT id, name, note FROM items")),
              QStringList{QStringLiteral("1\tbolt\tzinc")});
}

// A key changed to one another record has: the save is refused in the error dialog. Its texts are the
// engine's words, to be read, selected and copied: keys typed there change nothing.
TEST_F(RoadRefusalBoxesTest, TheErrorDialogsTextsAreSelectedAndCopiedButNotTypedInto)
{
    const QString file = sqliteFile(QStringLiteral("keys.sqlite"),
                                    {QStringLiteral("CREATE TABLE towns (id INTEGER PRIMARY KEY, name TEXT)"),
                                     QStringLiteral("INSERT INTO towns VALUES (1, 'Oslo'), (2, 'Bergen')")});
    start({file});
    FlexGrid *g = openTable(QStringLiteral("towns"));
    ASSERT_TRUE(g);
    ASSERT_TRUE(waitFor([&] { return g->TextMatrix(2, 2) == QStringLiteral("Bergen"); }));

    QString described, copied, typedInto, numberTypedInto, number;
    bool focused = false;
    handleDialog(QStringLiteral("fernquill Tb2"), [&](QWidget *box) {
        auto *description = box->findChild<QPlainTextEdit *>(QStringLiteral("txtDescription"));
        ASSERT_TRUE(description);
        described = description->toPlainText();
        click(description->viewport());
        focused = description->hasFocus();
        key(Qt::Key_End, Qt::ControlModifier);
        type(QStringLiteral("xyz"));
        key(Qt::Key_Backspace);
        typedInto = description->toPlainText();
        key(Qt::Key_A, Qt::ControlModifier);
        key(Qt::Key_C, Qt::ControlModifier);
        copied = QGuiApplication::clipboard()->text();
        // The boxes below the description, shown with More.
        clickButton(box, QStringLiteral("More >>"));
        auto *numberBox = box->findChild<QLineEdit *>();
        if (numberBox) {
            number = numberBox->text();
            click(numberBox);
            type(QStringLiteral("7"));
            numberTypedInto = numberBox->text();
        }
        clickButton(box, QStringLiteral("OK"));
    });
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    clickCell(g, 2, 1);
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("1"));
    clickCell(g, 1, 2);
    ASSERT_TRUE(waitFor([&] { return !described.isEmpty(); })) << "no error dialog";
    activationBack();
    EXPECT_TRUE(focused) << "the description takes the focus for selecting";
    EXPECT_EQ(typedInto, described);
    EXPECT_EQ(copied, described);
    EXPECT_EQ(numberTypedInto, number);
    // The refused key undone: the records as they were.
    key(Qt::Key_Escape);
    key(Qt::Key_Escape);
    activationBack();
    EXPECT_EQ(sqliteRows(file, QStringLiteral("SELECT id, name FROM towns ORDER BY id")),
              (QStringList{QStringLiteral("1\tOslo"), QStringLiteral("2\tBergen")}));
    EXPECT_EQ(boxes().unplanned(), 0);
}

// The same refusal answered from the keyboard, as any message box is: Esc, Enter and the keypad's Enter
// each close the error dialog, the person is back in the record, and Esc takes the refused key back.
// Another table's window is clicked between the tries.
TEST_F(RoadRefusalBoxesTest, TheErrorDialogClosesWithEscAndEnter)
{
    const TownsBesideRivers opened = openTownsBesideRivers(QStringLiteral("keys.sqlite"));
    ASSERT_TRUE(opened.towns);
    const QString &file = opened.file;
    FlexGrid *other = opened.rivers;
    FlexGrid *g = opened.towns;

    const struct
    {
        const char *name;
        Qt::Key key;
    } cases[] = {{"Esc", Qt::Key_Escape}, {"Enter", Qt::Key_Return}, {"keypad Enter", Qt::Key_Enter}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bool shown = false, closedByKey = false;
        handleDialog(QStringLiteral("fernquill Tb2"), [&](QWidget *box) {
            shown = true;
            key(c.key);
            closedByKey = waitFor([&] { return !box->isVisible(); }, 3000);
            if (!closedByKey)
                clickButton(box, QStringLiteral("OK"));
        });
        clickCell(g, 2, 1);
        key(Qt::Key_A, Qt::ControlModifier);
        type(QStringLiteral("1"));
        clickCell(g, 1, 2);
        ASSERT_TRUE(waitFor([&] { return shown; })) << "no error dialog";
        activationBack();
        EXPECT_TRUE(closedByKey) << "the error dialog stayed open";
        key(Qt::Key_Escape);
        key(Qt::Key_Escape);
        EXPECT_EQ(sqliteRows(file, QStringLiteral("SELECT id, name FROM towns ORDER BY id")),
                  (QStringList{QStringLiteral("1\tOslo"), QStringLiteral("2\tBergen")}));
        clickCell(other, 1, 2);
        EXPECT_EQ(g->TextMatrix(2, 1), QStringLiteral("2"));
    }
    EXPECT_EQ(sqliteRows(file, QStringLiteral("SELECT id, name FROM towns ORDER BY id")),
              (QStringList{QStringLiteral("1\tOslo"), QStringLiteral("2\tBergen")}));
    EXPECT_EQ(boxes().unplanned(), 0);
}

// A save the engine refused, told in the error dialog, then Esc: the text cell's editor stands over its
// own cell at the height of one row, round after round, the box closed by its button, Esc or Enter and the
// record left by a key or a click, as the box's closing and the row's move meet in any order the window
// manager gives them. Another table's window is clicked between the rounds.
TEST_F(RoadRefusalBoxesTest, TheCellEditorKeepsItsCellsHeightAfterARefusedSaveAndEsc)
{
    const TownsBesideRivers opened = openTownsBesideRivers(
        QStringLiteral("names.sqlite"),
        {QStringLiteral("CREATE TABLE towns (id INTEGER PRIMARY KEY, name TEXT UNIQUE, note TEXT)"),
         QStringLiteral("INSERT INTO towns VALUES (1, 'Oslo', 'capital'), (2, 'Bergen', 'rain'), "
                        "(3, 'Trondheim', 'north')")},
        3, QStringLiteral("Trondheim"));
    ASSERT_TRUE(opened.towns);
    const QString &file = opened.file;
    FlexGrid *other = opened.rivers;
    FlexGrid *g = opened.towns;
    menu(QStringLiteral("Windows > Tile Horizontal"));
    settle();
    // The place in the grid's view of what the shown editors cover together, or an empty rectangle when
    // none is shown.
    const auto editorPlace = [&] {
        QRect covered;
        for (txt *editor : g->window()->findChildren<txt *>())
            if (editor->isVisible() && g->parentWidget()->isAncestorOf(editor))
                covered |=
                    QRect(g->viewport()->mapFrom(editor->parentWidget(), editor->pos()), editor->size());
        return covered;
    };
    const Qt::Key closers[] = {Qt::Key_unknown, Qt::Key_Escape, Qt::Key_Return};
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        bool told = false;
        const Qt::Key closer = closers[round % 3];
        handleDialog(QStringLiteral("Tb2"), [&](QWidget *box) {
            told = true;
            if (closer == Qt::Key_unknown)
                clickButton(box, QStringLiteral("OK"));
            else
                key(closer);
        });
        clickCell(g, 2, 2);
        key(Qt::Key_A, Qt::ControlModifier);
        type(QStringLiteral("Oslo"));
        switch (round % 4) {
        case 0:
            key(Qt::Key_Down);
            break;
        case 1:
            key(Qt::Key_Up);
            break;
        case 2:
            clickCell(g, 3, 2);
            break;
        default:
            key(Qt::Key_Tab);
            key(Qt::Key_Down);
            break;
        }
        ASSERT_TRUE(waitFor([&] { return told; }, 5000)) << "no refusal";
        activationBack();
        key(Qt::Key_Escape);
        settle(150);
        const QRect cell = g->cellRectInView(g->Row(), g->Col());
        const QRect editor = editorPlace();
        ASSERT_FALSE(editor.isEmpty()) << "no cell editor";
        EXPECT_LE(editor.height(), cell.height() + 1)
            << "the editor is " << editor.height() << " pixels high over a row of " << cell.height();
        EXPECT_NEAR(editor.top(), cell.top(), 2);
        key(Qt::Key_Escape);
        clickCell(other, 1, 2);
        activationBack();
    }
    EXPECT_EQ(sqliteRows(file, QStringLiteral("SELECT id, name FROM towns ORDER BY id")),
              (QStringList{QStringLiteral("1\tOslo"), QStringLiteral("2\tBergen"),
                           QStringLiteral("3\tTrondheim")}));
    EXPECT_EQ(boxes().unplanned(), 0);
}
