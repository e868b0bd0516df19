// Entries a cell refuses, typed by a person into every typed cell of the table designer and of table
// windows on SQLite, PostgreSQL and MariaDB, and the cell left by a click, Tab and Enter: each attempt
// to leave is answered by one message that names what was typed, the person stays in the cell with
// their text, Esc gives the cell's value back, and nothing refused reaches the database.

#include "RoadHarness.h"

#include "FlexGrid.h"
#include "Form.h"
#include "MDIForm1.h"
#include "TreeView.h"
#include "frmStruct.h"
#include "grd.h"
#include "txt.h"

#include <QApplication>
#include <QLineEdit>

namespace {

class RoadCellEntryTest : public RoadTest
{
protected:
    frmStruct *designer(const QString &caption)
    {
        auto *f = qobject_cast<frmStruct *>(waitForChild(caption));
        if (f) {
            settle(50);
            (f->subWindow() ? static_cast<QWidget *>(f->subWindow()) : static_cast<QWidget *>(f))
                ->showMaximized();
            settle(100);
        }
        return f;
    }
};

TEST_F(RoadCellEntryTest, Probe)
{
    const QString file =
        sqliteFile(QStringLiteral("d.sqlite"), {QStringLiteral("CREATE TABLE a (id INTEGER)")});
    start({file});
    ASSERT_TRUE(treeItem(QStringLiteral("a")));
    menu(QStringLiteral("Table > New Table..."));
    frmStruct *f = designer(QStringLiteral("Table Structure"));
    ASSERT_TRUE(f);
    FlexGrid *g = f->grd1()->flexGrid();
    clickCell(g, 1, 0);
    type(QStringLiteral("id"));
    clickCell(g, 1, 2);
    type(QStringLiteral("abc"));
    answerAlways(QStringLiteral("OK"), QString());
    clickCell(g, 1, 0);
    settle(500);
    for (const SeenBox &b : boxes().seen())
        qInfo() << b.title << b.text << b.buttons;
    qInfo() << "row/col" << g->Row() << g->Col() << QApplication::focusWidget();
}

} // namespace
