// The window a person works in stays in front: with three table windows open side by side and clicked in
// turn, closing the find dialog, the filter dialog, the designer and the export window gives the activation
// back to the table window the person worked in, and the keys typed next go to it. A query's result opens
// at its first column, the cell editor nowhere but over the cell the grid shows current.

#include "RoadHarness.h"

#include "FlexGrid.h"
#include "Form.h"
#include "MDIForm1.h"
#include "TreeView.h"
#include "frmExport.h"
#include "tbt.h"
#include "txt.h"

#include <QApplication>

namespace {

class RoadFrontTest : public RoadTest
{
protected:
    // The file's tables alpha, beta and gamma, three records each, open side by side.
    void openThreeWindows()
    {
        QStringList statements;
        for (const char *table : {"alpha", "beta", "gamma"}) {
            const QString t = QString::fromLatin1(table);
            statements << QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, name TEXT)").arg(t)
                       << QStringLiteral("INSERT INTO %1 VALUES (1, '%2 1'), (2, '%2 2'), (3, '%2 3')")
                              .arg(t, t.left(1));
        }
        m_file = sqliteFile(QStringLiteral("three.sqlite"), statements);
        start({m_file});
        const QStringList captions{QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")};
        for (int i = 0; i < 3; ++i) {
            TreeNode *node = treeItem(captions[i]);
            ASSERT_TRUE(node);
            openTreeItem(node);
            Form *w = waitForChild(captions[i]);
            ASSERT_TRUE(w) << captions[i].toStdString();
            ASSERT_TRUE(waitFor([&] { return gridOf(w)->TextMatrix(1, 2) == captions[i].left(1) + " 1"; }));
            m_windows[i] = w;
        }
        menu(QStringLiteral("Windows > Tile Vertical"));
    }
    Form *alpha() const { return m_windows[0]; }
    Form *beta() const { return m_windows[1]; }
    Form *gamma() const { return m_windows[2]; }
    static FlexGrid *gridOf(Form *f) { return find<FlexGrid>(f); }
    // A click into a record of the window, as a person moves to it.
    static void workIn(Form *f, int row = 1) { clickCell(gridOf(f), row, 2); }
    // The window is the active child, holds the focus, and a key typed moves its current record.
    void expectInFront(Form *f, const char *step)
    {
        SCOPED_TRACE(step);
        settle(100);
        // A window that closes gives the activation back to the program (the window manager hands it over a
        // moment later). Where it did not, the main window gets it as a desktop gives it; which child
        // comes to the front is still the program's choice.
        waitForActiveWindow();
        EXPECT_TRUE(QApplication::activeWindow() == &main())
            << "the activation went to no window of the program";
        if (!QApplication::activeWindow())
            activationBack();
        EXPECT_EQ(activeCaption(), f->Caption());
        QWidget *focus = QApplication::focusWidget();
        EXPECT_TRUE(focus && f->isAncestorOf(focus))
            << "the keys go to " << (focus ? focus->metaObject()->className() : "nothing");
        FlexGrid *g = gridOf(f);
        const int before = g->Row();
        key(before > 1 ? Qt::Key_Up : Qt::Key_Down);
        EXPECT_TRUE(waitFor([&] { return g->Row() == (before > 1 ? before - 1 : before + 1); }, 3000))
            << "the key left the window's record on row " << g->Row();
    }

    QString m_file;
    Form *m_windows[3] = {};
};

} // namespace

TEST_F(RoadFrontTest, TheWindowWorkedInStaysInFrontAfterFindFilterTheDesignerAndTheExport)
{
    openThreeWindows();
    ASSERT_FALSE(HasFailure());

    // Find, from the table control's button: the record found is current, the window in front.
    workIn(alpha());
    workIn(gamma());
    workIn(beta());
    bool searched = false;
    handleDialog(QStringLiteral("beta"), [&](QWidget *dialog) {
        QWidget *criterion = dialog->findChild<QWidget *>(QStringLiteral("txtFind"));
        ASSERT_TRUE(criterion);
        click(criterion);
        type(QStringLiteral("name = 'b 3'"));
        click(dialog->findChildren<tbt *>(QStringLiteral("cmdFind")).front());
        searched = waitFor([&] { return gridOf(beta())->TextMatrix(gridOf(beta())->Row(), 2) == "b 3"; });
        clickButton(dialog, QStringLiteral("Close"));
    });
    clickToolbarButton(beta(), QStringLiteral("Find"));
    ASSERT_TRUE(waitFor([&] { return searched; }));
    expectInFront(beta(), "Find");

    // Filter and order, applied with OK.
    workIn(gamma());
    workIn(alpha(), 2);
    handleDialog(QStringLiteral("alpha"), [&](QWidget *dialog) {
        QWidget *filter = dialog->findChild<QWidget *>(QStringLiteral("txtFilter"));
        ASSERT_TRUE(filter);
        click(filter);
        type(QStringLiteral("id > 1"));
        clickButton(dialog, QStringLiteral("OK"));
    });
    clickToolbarButton(alpha(), QStringLiteral("Filter"));
    ASSERT_TRUE(waitFor([&] { return gridOf(alpha())->TextMatrix(1, 2) == QStringLiteral("a 2"); }))
        << gridOf(alpha())->TextMatrix(1, 2).toStdString();
    expectInFront(alpha(), "Filter");

    // The designer of the window's table: Create Table, its name typed and OK.
    workIn(alpha());
    workIn(gamma());
    menu(QStringLiteral("Table > Design..."));
    Form *designer = waitForChild(QStringLiteral("Design: gamma"));
    ASSERT_TRUE(designer) << activeCaption().toStdString();
    answerText(QStringLiteral("gamma_copy"), QStringLiteral("tablename"));
    clickButton(designer, QStringLiteral("Create Table"));
    ASSERT_TRUE(waitFor([&] {
        return sqliteValue(m_file,
                           QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'gamma_copy'")) ==
               QStringLiteral("1");
    }));
    expectInFront(gamma(), "the designer");

    // Table > Export into a new table of the file: Start, the designer's OK, Commit and leaving the export.
    workIn(gamma());
    workIn(beta(), 2);
    frmExport *x = openExportWindow();
    ASSERT_TRUE(x);
    ASSERT_TRUE(treeItem(QStringLiteral("beta")));
    typeExportTable(x, QStringLiteral("beta_copy"));
    clickButton(x, QStringLiteral("> Start"));
    Form *destination = waitForChild(QStringLiteral("Export to new table beta_copy"));
    ASSERT_TRUE(destination) << activeCaption().toStdString();
    clickButton(destination, QStringLiteral("OK"));
    ASSERT_TRUE(waitFor([&] { return x->state() == frmExport::Transferred; })) << x->state();
    answer(QStringLiteral("Yes"), QStringLiteral("Export completed"));
    clickButton(x, QStringLiteral("> Commit"));
    ASSERT_TRUE(waitFor([] { return frmExport::existing() == nullptr; }));
    EXPECT_EQ(sqliteValue(m_file, QStringLiteral("SELECT count(*) FROM beta_copy")), QStringLiteral("3"));
    expectInFront(beta(), "the export");
}

TEST_F(RoadFrontTest, AQueryResultOpensAtItsFirstColumnWithNoStrayCellEditor)
{
    // A join's rows take no typing: no column of the result can be edited.
    QStringList columns, values;
    for (int i = 1; i <= 30; ++i) {
        columns << QStringLiteral("column_number_%1 TEXT").arg(i);
        values << QStringLiteral("'value %1'").arg(i);
    }
    const QString file =
        sqliteFile(QStringLiteral("wide.sqlite"),
                   {QStringLiteral("CREATE TABLE alpha (id INTEGER PRIMARY KEY, name TEXT)"),
                    QStringLiteral("INSERT INTO alpha VALUES (1, 'a 1'), (2, 'a 2'), (3, 'a 3')"),
                    QStringLiteral("CREATE TABLE wide (%1)").arg(columns.join(QStringLiteral(", "))),
                    QStringLiteral("INSERT INTO wide VALUES (%1)").arg(values.join(QStringLiteral(", ")))});
    start({file});
    TreeNode *node = treeItem(QStringLiteral("alpha"));
    ASSERT_TRUE(node);
    openTreeItem(node);
    Form *alpha = waitForChild(QStringLiteral("alpha"));
    ASSERT_TRUE(alpha);
    clickCell(find<FlexGrid>(alpha), 2, 2);
    ASSERT_TRUE(treeItem(QStringLiteral("wide")));
    handleDialog(QStringLiteral("Command"), [](QWidget *editor) {
        QWidget *text = editor->findChild<QWidget *>(QStringLiteral("txtSql"));
        ASSERT_TRUE(text);
        click(text);
        key(Qt::Key_A, Qt::ControlModifier);
        key(Qt::Key_Delete);
        type(QStringLiteral("SELECT a.name, w.* FROM alpha a JOIN wide w"));
        clickButton(editor, QStringLiteral("OK"));
    });
    menu(QStringLiteral("Table > Open Command/SQL..."));
    Form *result = waitForChild(QStringLiteral("wide1"));
    ASSERT_TRUE(result) << activeCaption().toStdString();
    FlexGrid *g = find<FlexGrid>(result);
    ASSERT_TRUE(g);
    ASSERT_TRUE(waitFor([&] { return g->Rows() > 3 && g->TextMatrix(1, 1) == QStringLiteral("a 1"); }));
    settle(200);

    // The first columns show, the current cell among them.
    EXPECT_EQ(g->LeftCol(), g->FixedCols());
    EXPECT_FALSE(g->cellRectInView(1, 1).isEmpty());
    EXPECT_EQ(g->Col(), 1);
    // A cell editor lies over the current cell or nowhere.
    const QRect current = g->cellRectInView(g->Row(), g->Col());
    for (txt *editor : result->findChildren<txt *>()) {
        if (!editor->isVisible())
            continue;
        const QPoint at = g->viewport()->mapFromGlobal(editor->mapToGlobal(editor->rect().center()));
        EXPECT_TRUE(current.contains(at))
            << "a cell editor at " << at.x() << "," << at.y() << " away from the current cell";
    }
    // The result's window takes the keys.
    EXPECT_EQ(activeChild(), result);
    QWidget *focus = QApplication::focusWidget();
    EXPECT_TRUE(focus && result->isAncestorOf(focus));
    const int row = g->Row();
    key(Qt::Key_Down);
    EXPECT_TRUE(waitFor([&] { return g->Row() == row + 1; }, 3000)) << g->Row();
    EXPECT_EQ(g->LeftCol(), g->FixedCols());
}
