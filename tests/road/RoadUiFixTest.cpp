// Roads where something goes wrong in front of a person: a save the file refuses as the person leaves the
// record keeps them in the cell they were typing in, with what they typed; a long Alter Table of a SQLite
// file reached through ODBC leaves the designer's window answering, and Cancel stops it.

#include "RoadHarness.h"

#include "FlexGrid.h"
#include "Form.h"
#include "TestEngines.h"
#include "TreeView.h"
#include "frmStruct.h"
#include "grd.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiSubWindow>

namespace {

class RoadUiFixTest : public RoadTest
{
protected:
    int errorsTold() const
    {
        int n = 0;
        for (const SeenBox &b : m_boxes->seen())
            n += b.kind == QStringLiteral("frmError") ? 1 : 0;
        return n;
    }
};

} // namespace

TEST_F(RoadUiFixTest, ARefusedSaveKeepsThePersonInTheCellTheyLeftWithWhatTheyTyped)
{
    // Each rule of the file refused in the column it guards, none of them the first column, and the record
    // left in each way a person leaves it. A new record without its required name sends the person to the
    // name instead, where they have to type.
    const QString file = sqliteFile(
        QStringLiteral("rules.sqlite"),
        {QStringLiteral("CREATE TABLE people (id INTEGER PRIMARY KEY, name TEXT NOT NULL, code TEXT UNIQUE, "
                        "age INTEGER CHECK (age >= 0))"),
         QStringLiteral("INSERT INTO people VALUES (1, 'Ann', 'a1', 30), (2, 'Bob', 'b2', 40), "
                        "(3, 'Cy', 'c3', 50), (4, 'Di', 'd4', 60), (5, 'Ed', 'e5', 70)")});
    start({file});
    FlexGrid *g = openTable(QStringLiteral("people"));
    ASSERT_TRUE(g);
    ASSERT_TRUE(waitFor([&] { return g->TextMatrix(1, 2) == QStringLiteral("Ann"); }));
    const QStringList inFile = sqliteRows(file, QStringLiteral("SELECT * FROM people ORDER BY id"));
    const auto shownRow = [&](int row) {
        QStringList cells;
        for (int col = 1; col < g->Cols(); ++col)
            cells << g->TextMatrix(row, col);
        return cells.join(u'\t');
    };

    struct Rule
    {
        const char *rule;
        int row; // the empty row below the records for a new record
        int col;
        const char *typed;
        int backCol; // where the person is brought back
        const char *editorText;
    };
    const Rule rules[] = {
        {"unique", 2, 3, "e5", 3, "e5"},
        {"check", 2, 4, "-5", 4, "-5"},
        {"not null", 6, 3, "zz", 2, ""},
    };
    struct Way
    {
        const char *how;
        std::function<void()> leave;
    };
    const Way ways[] = {
        {"a click on another row's marker", [&] { clickCell(g, 5, 0); }},
        {"a click on another row's cell", [&] { clickCell(g, 4, 1); }},
        {"the key Up", [] { key(Qt::Key_Up); }},
    };
    for (const Rule &r : rules) {
        for (const Way &w : ways) {
            SCOPED_TRACE(std::string(r.rule) + ", " + w.how);
            clickCell(g, r.row, r.col);
            key(Qt::Key_A, Qt::ControlModifier);
            type(QString::fromLatin1(r.typed));
            const int before = errorsTold();
            answer(QStringLiteral("OK"));
            w.leave();
            activationBack();
            EXPECT_EQ(errorsTold(), before + 1);
            EXPECT_EQ(g->Row(), r.row);
            EXPECT_EQ(g->Col(), r.backCol);
            EXPECT_EQ(g->TextMatrix(r.row, r.col), QString::fromLatin1(r.typed));
            auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            ASSERT_TRUE(editor) << "no cell editor has the focus";
            EXPECT_EQ(editor->text(), QString::fromLatin1(r.editorText));
            // The editor lies over the cell, where the person looks for it.
            const QPoint at = g->viewport()->mapFromGlobal(editor->mapToGlobal(editor->rect().center()));
            EXPECT_TRUE(g->cellRectInView(r.row, r.backCol).contains(at));
            // Escape twice takes the record back, for the next way.
            key(Qt::Key_Escape);
            key(Qt::Key_Escape);
            activationBack();
            ASSERT_EQ(shownRow(2), inFile.at(1));
            ASSERT_TRUE(g->TextMatrix(6, 3).isEmpty());
        }
    }
    EXPECT_EQ(sqliteRows(file, QStringLiteral("SELECT * FROM people ORDER BY id")), inFile);
}

TEST_F(RoadUiFixTest, ALongAlterOfASQLiteFileThroughOdbcLeavesTheWindowAnsweringAndStopsOnCancel)
{
    const QString file = bigSqliteFile();
    // The driver registered for the test run.
    serverSetting("ODBCSYSINI");
    start();
    connectThroughDialog(QStringLiteral("SQLite3 (ODBC driver)"), {{"odbcDatabase", file}});
    ASSERT_TRUE(treeItem(QStringLiteral("big")));
    menu(QStringLiteral("Table > Design..."));
    auto *f = qobject_cast<frmStruct *>(waitForChild(QStringLiteral("Design: big")));
    ASSERT_TRUE(f) << activeCaption().toStdString();
    settle(50);
    (f->subWindow() ? static_cast<QWidget *>(f->subWindow()) : static_cast<QWidget *>(f))->showMaximized();
    settle(100);
    // The column n retyped: the file's table is rebuilt.
    clickCell(f->grd1()->flexGrid(), 2, 1);
    type(QStringLiteral("Double"));
    key(Qt::Key_Tab);
    answer(QStringLiteral("OK"), QStringLiteral("Alter Table was stopped"));
    // The person clicks Cancel once the window offers it, while the table is being rebuilt.
    CancelWhenOffered cancel(f);
    clickButton(f, QStringLiteral("Alter Table"));
    ASSERT_TRUE(waitFor([&] {
        return boxesSaying(QStringLiteral("Alter Table was stopped")) == 1 ||
               boxesSaying(QStringLiteral("Table altered")) == 1;
    }));
    EXPECT_TRUE(cancel.offered()) << "the window held the person out while the table was rebuilt";
    EXPECT_TRUE(cancel.cancelled());
    EXPECT_EQ(boxesSaying(QStringLiteral("Alter Table was stopped")), 1);
    EXPECT_EQ(sqliteRows(file, QStringLiteral("SELECT type FROM pragma_table_info('big') WHERE name = 'n'")),
              QStringList{QStringLiteral("INTEGER")});
    EXPECT_EQ(sqliteValue(file, QStringLiteral("SELECT count(*) FROM big WHERE n = id * 7")),
              QStringLiteral("600000"));
}
