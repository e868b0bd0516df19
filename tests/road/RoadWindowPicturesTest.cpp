// The pictures in the windows' title bars, as a person sees them with several windows open: a table window
// shows a table's picture from the connections window, the SQL editor and the table designer the pictures
// of their commands on the toolbar, the command editor of Open Command/SQL too, and the main window the
// program's own.

#include "RoadHarness.h"

#include "FlexGrid.h"
#include "Form.h"
#include "Images.h"
#include "MDIForm1.h"
#include "frmSqlCommand.h"
#include "frmStruct.h"

#include <QIcon>
#include <QImage>
#include <QMdiSubWindow>

namespace {

class RoadWindowPicturesTest : public RoadTest
{
protected:
    // The picture a child window's frame shows in its title bar is `expected`.
    static ::testing::AssertionResult showsPicture(const QIcon &shown, const QIcon &expected)
    {
        if (shown.isNull())
            return ::testing::AssertionFailure() << "no picture of the program's: the toolkit's own shows";
        if (shown.pixmap(16).toImage() != expected.pixmap(16).toImage())
            return ::testing::AssertionFailure() << "another picture";
        return ::testing::AssertionSuccess();
    }
    // The picture of a child window's frame, or of a window of its own.
    static QIcon frameIcon(Form *f)
    {
        if (!f)
            return {};
        return f->subWindow() ? f->subWindow()->windowIcon() : f->windowIcon();
    }
};

TEST_F(RoadWindowPicturesTest, EachWindowShowsThePictureOfItsKind)
{
    const QString file =
        sqliteFile(QStringLiteral("shop.sqlite"),
                   {QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT)"),
                    QStringLiteral("INSERT INTO customers VALUES (1, 'Ada')"),
                    QStringLiteral("CREATE VIEW v AS SELECT name FROM customers")});
    start({file});
    EXPECT_TRUE(showsPicture(main().windowIcon(), Images::toolbarImage(QStringLiteral("Connections"))));

    FlexGrid *g = openTable(QStringLiteral("customers"));
    ASSERT_TRUE(g);
    Form *table = activeChild();
    ASSERT_TRUE(table && table->subWindow()) << activeCaption().toStdString();
    EXPECT_TRUE(showsPicture(frameIcon(table), QIcon(Images::treeImage(5))));

    ASSERT_TRUE(treeItem(QStringLiteral("v")));
    menu(QStringLiteral("Table > Design..."));
    frmSqlCommand *editor = sqlEditorWindow();
    ASSERT_TRUE(editor);
    EXPECT_TRUE(showsPicture(frameIcon(editor), Images::toolbarImage(QStringLiteral("SQL"))));

    // The table window clicked between, as a person goes back and forth.
    clickCell(g, 1, 2);
    ASSERT_TRUE(treeItem(QStringLiteral("customers")));
    menu(QStringLiteral("Table > Design..."));
    frmStruct *designer = designerWindow(QStringLiteral("Design: customers"));
    ASSERT_TRUE(designer) << activeCaption().toStdString();
    EXPECT_TRUE(showsPicture(frameIcon(designer), Images::toolbarImage(QStringLiteral("Design"))));
    EXPECT_TRUE(showsPicture(frameIcon(table), QIcon(Images::treeImage(5)))) << "after the others opened";

    // The command editor opens as a window of its own.
    bool seen = false;
    handleDialog(QStringLiteral("Command"), [&](QWidget *w) {
        seen = true;
        EXPECT_TRUE(showsPicture(w->windowIcon(), Images::toolbarImage(QStringLiteral("SQL"))));
        key(Qt::Key_Escape);
    });
    menu(QStringLiteral("Table > Open Command/SQL..."));
    EXPECT_TRUE(waitFor([&] { return seen; }));
    EXPECT_EQ(boxes().unplanned(), 0);
}

} // namespace
