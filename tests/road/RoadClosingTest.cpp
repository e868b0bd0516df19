// Work in a window when the program or the window closes. File > Quit with a new record that the engine
// refuses (a NOT NULL column left empty) shows the engine's message once and leaves the program open with
// the record in its grid, to be mended and saved; on a SQLite file, PostgreSQL and MariaDB. The table
// designer with changes not applied asks before it closes, by its own close button or with the program:
// Cancel keeps it with its rows, No closes it and makes nothing, Yes alters the table first. Read in the
// database through a connection of the test's own.

#include "RoadHarness.h"

#include "FlexGrid.h"
#include "Form.h"
#include "MDIForm1.h"
#include "TestEngines.h"
#include "frmError.h"
#include "frmExport.h"
#include "frmStruct.h"
#include "grd.h"

#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTest>

namespace {

class RoadClosingTest : public RoadTest
{
protected:
    QString recordsFile()
    {
        return sqliteFile(
            QStringLiteral("shop.sqlite"),
            {QStringLiteral("CREATE TABLE records (id INTEGER PRIMARY KEY, album_title TEXT NOT "
                            "NULL, price REAL, active INTEGER NOT NULL)"),
             QStringLiteral("INSERT INTO records VALUES (1, 'Blue', 9.5, 1)")});
    }
    static int columnOf(FlexGrid *g, const QString &caption)
    {
        for (int c = 0; c < g->Cols(); ++c)
            if (g->TextMatrix(0, c) == caption)
                return c;
        return -1;
    }
    // The close button of a child window, clicked where it is drawn: in its title bar, or at the right
    // end of the main window's menu bar while the children are maximized.
    void clickCloseButton(Form *form)
    {
        QMdiSubWindow *sub = form->subWindow();
        ASSERT_TRUE(sub);
        if (sub->isMaximized()) {
            QMenuBar *bar = find<QMenuBar>(&main());
            ASSERT_TRUE(bar);
            QWidget *controls = bar->cornerWidget(Qt::TopRightCorner);
            ASSERT_TRUE(controls && controls->isVisible());
            QStyleOptionComplex option;
            option.initFrom(controls);
            option.subControls =
                QStyle::SC_MdiCloseButton | QStyle::SC_MdiNormalButton | QStyle::SC_MdiMinButton;
            const QRect button = controls->style()->subControlRect(QStyle::CC_MdiControls, &option,
                                                                   QStyle::SC_MdiCloseButton, controls);
            ASSERT_TRUE(button.isValid());
            click(controls, button.center());
            return;
        }
        QStyleOptionTitleBar option;
        option.initFrom(sub);
        option.subControls = QStyle::SC_TitleBarCloseButton;
        option.titleBarFlags = sub->windowFlags();
        option.titleBarState = int(sub->windowState());
        option.text = sub->windowTitle();
        option.rect =
            QRect(0, 0, sub->width(), sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, sub));
        const QRect button =
            sub->style()->subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarCloseButton, sub);
        ASSERT_TRUE(button.isValid());
        // The title bar takes a click on the button the pointer is over.
        QTest::mouseMove(sub, button.center());
        settle(20);
        click(sub, button.center());
    }
    // A new table's design with two typed columns; its title is marked as changed.
    frmStruct *typedDesign()
    {
        menu(QStringLiteral("Table > New Table..."));
        auto *f = qobject_cast<frmStruct *>(waitForChild(QStringLiteral("Table Structure")));
        if (!f)
            return nullptr;
        settle(100);
        clickCell(f->grd1()->flexGrid(), 1, 0);
        type(QStringLiteral("customer_code"));
        key(Qt::Key_Tab);
        type(QStringLiteral("VARCHAR"));
        key(Qt::Key_Tab);
        type(QStringLiteral("12"));
        clickButton(f, QStringLiteral("Append"));
        clickCell(f->grd1()->flexGrid(), 2, 0);
        type(QStringLiteral("region"));
        settle(50);
        return f;
    }
    QStringList tables(const QString &file)
    {
        return sqliteRows(file,
                          QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY 1"));
    }
};

// The same on a SQLite file and on each server: the engine's own refusal, its own message.
class RoadClosingQuitTest : public RoadOnEngineSteps<RoadClosingTest>
{
protected:
    // The table "closing_records" with one record, its title and active flag NOT NULL; the program
    // started on it. The grid of its table window.
    FlexGrid *startOnRecords()
    {
        const QStringList make{QStringLiteral("CREATE TABLE closing_records (id ") + numberedKey() +
                                   QStringLiteral(", album_title VARCHAR(40) NOT NULL, price NUMERIC(8,2), "
                                                  "active INTEGER NOT NULL)"),
                               QStringLiteral("INSERT INTO closing_records (album_title, price, active) "
                                              "VALUES ('Blue', 9.5, 1)")};
        TreeNode *below = nullptr;
        if (!startWithTables(QStringLiteral("records.sqlite"), {QStringLiteral("closing_records")}, make,
                             below))
            return nullptr;
        // Another window open beside the table, as a person has one.
        menu(QStringLiteral("Table > New Table..."));
        if (!waitForChild(QStringLiteral("Table Structure")))
            return nullptr;
        return openTable(QStringLiteral("closing_records"), below);
    }
};

TEST_P(RoadClosingQuitTest, QuitWithARecordTheEngineRefusesKeepsTheProgramAndTheRecord)
{
    FlexGrid *g = startOnRecords();
    ASSERT_TRUE(g);
    ASSERT_TRUE(waitFor([&] {
        return g->Rows() >= 3 &&
               g->TextMatrix(1, columnOf(g, QStringLiteral("album_title"))) == QStringLiteral("Blue");
    }));
    const int price = columnOf(g, QStringLiteral("price"));
    ASSERT_GT(price, 0);
    const int fresh = g->Rows() - 1;
    clickCell(g, fresh, price);
    type(QStringLiteral("7.77"));
    settle(50);

    // The engine's refusal shows in the library's error dialog, once; it is read and answered with OK.
    QStringList told;
    handleDialog(QStringLiteral("Tb2"), [&](QWidget *box) {
        auto *error = qobject_cast<frmError *>(box);
        ASSERT_TRUE(error);
        told << error->txtDescription->toPlainText();
        clickButton(box, QStringLiteral("OK"));
    });
    QPointer<MDIForm1> mainWindow(&main());
    menu(QStringLiteral("File > Quit"));
    ASSERT_TRUE(waitFor([&] { return !told.isEmpty() || !mainWindow || !mainWindow->isVisible(); }));
    settle(300);
    ASSERT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
    EXPECT_TRUE(told.first().contains(QStringLiteral("album_title"))) << told.first().toStdString();
    ASSERT_TRUE(mainWindow && mainWindow->isVisible() && !mainWindow->isUnloading());
    ASSERT_EQ(grid(), g);
    EXPECT_EQ(g->TextMatrix(fresh, price), QStringLiteral("7.77"));
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM closing_records")), QStringLiteral("1"));

    // The record mended is saved as it is left.
    clickCell(g, fresh, columnOf(g, QStringLiteral("album_title")));
    type(QStringLiteral("Green"));
    clickCell(g, fresh, columnOf(g, QStringLiteral("active")));
    type(QStringLiteral("1"));
    clickCell(g, 1, price);
    EXPECT_TRUE(waitFor([&] {
        return value(QStringLiteral("SELECT price FROM closing_records WHERE album_title = 'Green'")) ==
               QStringLiteral("7.77");
    })) << value(QStringLiteral("SELECT price FROM closing_records WHERE album_title = 'Green'"))
               .toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, RoadClosingQuitTest,
                         ::testing::Values(RoadEngine::SQLite, RoadEngine::PostgreSQL, RoadEngine::MariaDB),
                         roadEngineName);

TEST_F(RoadClosingTest, TheDesignerAsksBeforeItsChangesAreThrownAway)
{
    const QString file = recordsFile();
    start({file});
    FlexGrid *g = openTable(QStringLiteral("records"));
    ASSERT_TRUE(g);
    ASSERT_TRUE(treeItem(QStringLiteral("records")));
    QPointer<frmStruct> f = typedDesign();
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->Caption().endsWith(QStringLiteral("*"))) << f->Caption().toStdString();

    // Cancel: the design stays, as typed.
    answer(QStringLiteral("Cancel"), QStringLiteral("apply the changes"));
    clickCloseButton(f);
    ASSERT_TRUE(waitFor([&] { return boxesSaying(QStringLiteral("apply the changes")) == 1; }));
    settle(200);
    ASSERT_TRUE(f && f->isVisible() && !f->isUnloading());
    EXPECT_EQ(f->grd1()->flexGrid()->TextMatrix(2, 0), QStringLiteral("region"));

    // The program's quit asks too; Cancel keeps the program and the design.
    clickCell(g, 1, 1);
    settle(50);
    answer(QStringLiteral("Cancel"), QStringLiteral("apply the changes"));
    QPointer<MDIForm1> mainWindow(&main());
    menu(QStringLiteral("File > Quit"));
    ASSERT_TRUE(waitFor([&] { return boxesSaying(QStringLiteral("apply the changes")) == 2; }));
    settle(200);
    ASSERT_TRUE(mainWindow && mainWindow->isVisible() && !mainWindow->isUnloading());
    ASSERT_TRUE(f && f->isVisible() && !f->isUnloading());

    // No: the window closes and nothing is made.
    answer(QStringLiteral("No"), QStringLiteral("apply the changes"));
    clickCloseButton(f);
    EXPECT_TRUE(waitFor([&] { return f.isNull() || f->isUnloading(); }));
    EXPECT_EQ(boxesSaying(QStringLiteral("apply the changes")), 3);
    EXPECT_EQ(tables(file), QStringList{QStringLiteral("records")});
    EXPECT_TRUE(mainWindow && mainWindow->isVisible());
}

TEST_F(RoadClosingTest, YesAppliesTheDesignBeforeTheDesignerCloses)
{
    const QString file = recordsFile();
    start({file});
    ASSERT_TRUE(treeItem(QStringLiteral("records")));
    menu(QStringLiteral("Table > Design..."));
    QPointer<frmStruct> f = qobject_cast<frmStruct *>(waitForChild(QStringLiteral("Design: records")));
    ASSERT_TRUE(f);
    settle(100);
    clickCell(f->grd1()->flexGrid(), 2, 0);
    type(QStringLiteral("record_title"));
    clickCell(f->grd1()->flexGrid(), 1, 0);
    ASSERT_TRUE(waitFor([&] { return f->Caption() == QStringLiteral("Design: records *"); }))
        << f->Caption().toStdString();

    answer(QStringLiteral("Yes"), QStringLiteral("apply the changes"));
    answer(QStringLiteral("OK"), QStringLiteral("Table altered"));
    clickCloseButton(f);
    EXPECT_TRUE(waitFor([&] { return f.isNull() || f->isUnloading(); }));
    EXPECT_EQ(sqliteRows(file, QStringLiteral("SELECT name FROM pragma_table_info('records')")),
              (QStringList{QStringLiteral("id"), QStringLiteral("record_title"), QStringLiteral("price"),
                           QStringLiteral("active")}));
    EXPECT_EQ(sqliteRows(file, QStringLiteral("SELECT record_title FROM records")),
              QStringList{QStringLiteral("Blue")});
}

// Text typed into a cell that does not read as the column's value (a word where a number goes) was never
// written to the record, so the record looks unchanged: whatever closes the window, the refusal is told as a
// move to another record tells it, and the window stays open with the text, until the person mends it.
TEST_F(RoadClosingTest, ACellsTextThatDoesNotReadKeepsTheWindowOpenWhateverClosesIt)
{
    const QString file = recordsFile();
    start({file});
    FlexGrid *g = openTable(QStringLiteral("records"));
    ASSERT_TRUE(g);
    ASSERT_TRUE(
        waitFor([&] { return g->TextMatrix(1, columnOf(g, QStringLiteral("album_title"))) == "Blue"; }));
    const int price = columnOf(g, QStringLiteral("price"));
    ASSERT_GT(price, 0);
    QPointer<Form> window = activeChild();
    QPointer<MDIForm1> mainWindow(&main());
    answerAlways(QStringLiteral("OK"), QStringLiteral("Illegal Input"));
    clickCell(g, 1, price);
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("soon"));
    const struct
    {
        const char *how;
        std::function<void()> close;
    } ways[] = {
        {"Table > Close", [&] { menu(QStringLiteral("Table > Close")); }},
        {"the window's close button", [&] { clickCloseButton(window); }},
        {"File > Close",
         [&] {
             treeItem(QStringLiteral("records"));
             menu(QStringLiteral("File > Close"));
         }},
        {"File > Quit", [&] { menu(QStringLiteral("File > Quit")); }},
    };
    int told = 0;
    for (const auto &way : ways) {
        SCOPED_TRACE(way.how);
        way.close();
        ++told;
        ASSERT_TRUE(waitFor([&] { return boxesSaying(QStringLiteral("\"soon\" is not a number.")) == told; }))
            << boxesSaying(QStringLiteral("\"soon\" is not a number."));
        activationBack();
        settle(200);
        ASSERT_TRUE(mainWindow && mainWindow->isVisible() && !mainWindow->isUnloading());
        ASSERT_TRUE(window && window->isVisible() && !window->isUnloading());
        EXPECT_EQ(focusedLineText(), QStringLiteral("soon"));
        EXPECT_EQ(sqliteValue(file, QStringLiteral("SELECT price FROM records WHERE id = 1")),
                  QStringLiteral("9.5"));
        // The person goes back to the window's cell to try the next way.
        clickCell(g, 1, price);
        settle(50);
    }
    // Mended, the value is saved as the window closes.
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("8.25"));
    menu(QStringLiteral("Table > Close"));
    EXPECT_TRUE(waitFor([&] { return window.isNull() || window->isUnloading(); }));
    EXPECT_EQ(sqliteValue(file, QStringLiteral("SELECT price FROM records WHERE id = 1")),
              QStringLiteral("8.25"));
    EXPECT_EQ(boxesSaying(QStringLiteral("Illegal Input")), told);

    // The form view's field hands its text over only as the focus leaves it: closing the window while the
    // focus is still there refuses a text that does not read, and saves one that does.
    g = openTable(QStringLiteral("records"));
    ASSERT_TRUE(g);
    window = activeChild();
    clickToolbarButton(activeChildFrame(), QStringLiteral("Form"));
    QLineEdit *field = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (QLineEdit *box : activeChildFrame()->findChildren<QLineEdit *>())
            if (box->isVisible() && box->text() == QStringLiteral("8.25"))
                field = box;
        return field != nullptr;
    }));
    click(field);
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("later"));
    menu(QStringLiteral("Table > Close"));
    ASSERT_TRUE(waitFor([&] { return boxesSaying(QStringLiteral("\"later\" is not a number.")) == 1; }));
    activationBack();
    settle(200);
    ASSERT_TRUE(window && window->isVisible() && !window->isUnloading());
    EXPECT_EQ(field->text(), QStringLiteral("later"));
    click(field);
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("6.5"));
    clickCloseButton(window);
    EXPECT_TRUE(waitFor([&] { return window.isNull() || window->isUnloading(); }));
    EXPECT_EQ(sqliteValue(file, QStringLiteral("SELECT price FROM records WHERE id = 1")),
              QStringLiteral("6.5"));
    EXPECT_EQ(boxesSaying(QStringLiteral("Illegal Input")), told + 1);
}

// The main window's title names the child window in front, whichever way the one before it closed: the
// export window closing itself at the end of its work, File > Close, and a window's close button; with
// no window open it names none.
TEST_F(RoadClosingTest, TheTitleNamesTheWindowInFrontAfterAWindowCloses)
{
    const QString file =
        sqliteFile(QStringLiteral("shop.sqlite"),
                   {QStringLiteral("CREATE TABLE artists (id INTEGER PRIMARY KEY, name TEXT)"),
                    QStringLiteral("INSERT INTO artists VALUES (1, 'Nina'), (2, 'Ray')")});
    start({file});
    const QString program = QStringLiteral("fernquill Sondrel");
    const QString withArtists = program + QStringLiteral(" - [artists]");
    auto titleIs = [&](const QString &title) {
        return waitFor([&] { return main().windowTitle() == title; }, 5000);
    };
    auto openArtists = [&] {
        TreeNode *node = treeItem(QStringLiteral("artists"));
        if (node)
            openTreeItem(node);
        return waitForMaximizedChild(QStringLiteral("artists"));
    };
    ASSERT_TRUE(openArtists());
    EXPECT_TRUE(titleIs(withArtists)) << main().windowTitle().toStdString();

    // The export into a new table of the same file; Yes to leaving it once committed closes its window.
    frmExport *x = openExportWindow();
    ASSERT_TRUE(x);
    EXPECT_TRUE(titleIs(program + QStringLiteral(" - [Export from artists]")))
        << main().windowTitle().toStdString();
    treeItem(QStringLiteral("artists"));
    typeExportTable(x, QStringLiteral("artists_copy"));
    startAndConfirm(x, QStringLiteral("Export to new table artists_copy"));
    ASSERT_TRUE(waitFor([&] { return x->state() == frmExport::Transferred; })) << x->state();
    answer(QStringLiteral("Yes"), QStringLiteral("Export completed"));
    clickButton(x, QStringLiteral("> Commit"));
    ASSERT_TRUE(waitFor([] { return frmExport::existing() == nullptr; }));
    EXPECT_EQ(sqliteValue(file, QStringLiteral("SELECT count(*) FROM artists_copy")), QStringLiteral("2"));
    EXPECT_TRUE(titleIs(withArtists)) << main().windowTitle().toStdString();

    // The export window closed by its close button, then the table window by its own.
    QPointer<Form> exportWindow = openExportWindow();
    ASSERT_TRUE(exportWindow);
    clickCloseButton(exportWindow);
    ASSERT_TRUE(waitFor([] { return frmExport::existing() == nullptr; }));
    EXPECT_TRUE(titleIs(withArtists)) << main().windowTitle().toStdString();
    Form *artists = activeChild();
    ASSERT_TRUE(artists && artists->Caption() == QStringLiteral("artists"));
    clickCloseButton(artists);
    ASSERT_TRUE(waitFor([this] { return activeChild() == nullptr; }));
    EXPECT_TRUE(titleIs(program)) << main().windowTitle().toStdString();

    // File > Close closes the connection with its windows.
    ASSERT_TRUE(openArtists());
    EXPECT_TRUE(titleIs(withArtists)) << main().windowTitle().toStdString();
    treeItem(QStringLiteral("artists"));
    menu(QStringLiteral("File > Close"));
    ASSERT_TRUE(waitFor([this] { return activeChild() == nullptr; }));
    EXPECT_TRUE(titleIs(program)) << main().windowTitle().toStdString();
}

} // namespace
