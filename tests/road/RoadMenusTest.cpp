// The menus walked with the keys as a person who knows them does: the Table menu and the professional's
// Object menu open with their access keys after any tree click, and their Rename and Delete items take
// theirs; Save Script is offered only where there is a script to save; an Alt key no menu of the SQL editor
// takes types nothing; the connection's viewer opens on the screen and Esc closes it; the Menu key's popup
// opens with its first item highlighted, so that Return chooses it; a menu opened again with its key after
// Esc gives the keys back once its item ran.

#include "RoadHarness.h"

#include "MDIForm1.h"
#include "MenuItem.h"
#include "TreeView.h"
#include "frmSqlCommand.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>

namespace {

class RoadMenusTest : public RoadTest
{
protected:
    QString shop()
    {
        return sqliteFile(QStringLiteral("shop.sqlite"),
                          {QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT)"),
                           QStringLiteral("INSERT INTO customers VALUES (1, 'Ada')"),
                           QStringLiteral("CREATE TABLE orders (id INTEGER PRIMARY KEY, total REAL)"),
                           QStringLiteral("CREATE VIEW v AS SELECT name FROM customers")});
    }
    QStringList tablesOf(const QString &file)
    {
        return sqliteRows(file,
                          QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY 1"));
    }
    // A click on the item where the connections window shows it.
    void clickTreeItem(TreeNode *node)
    {
        TreeView *tv = tree();
        tv->scrollToItem(tv->itemOf(node));
        settle(30);
        click(tv->viewport(), tv->visualItemRect(tv->itemOf(node)).center());
    }
    // The popup menu open now, once it shows.
    static QMenu *openPopup()
    {
        QMenu *m = nullptr;
        waitFor(
            [&] {
                m = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                return m && m->isVisible();
            },
            3000);
        return m;
    }
    // Table > Design... on the view v: the editor's text, clicked and its cursor put after "name".
    QPlainTextEdit *designViewAfterName(frmSqlCommand *&editor)
    {
        EXPECT_TRUE(treeItem(QStringLiteral("v")));
        menu(QStringLiteral("Table > Design..."));
        editor = sqlEditorWindow();
        auto *text = editor ? editor->findChild<QPlainTextEdit *>(QStringLiteral("txtSql")) : nullptr;
        if (!text || !waitFor([&] { return text->toPlainText().contains(QStringLiteral("name FROM")); })) {
            ADD_FAILURE() << "the view's design did not show";
            return nullptr;
        }
        click(text);
        QTextCursor at = text->textCursor();
        at.setPosition(int(text->toPlainText().indexOf(QStringLiteral(" FROM"))));
        text->setTextCursor(at);
        return text;
    }
    // ", id" typed where the keys go, then Execute Alter: the view in the file reads it.
    void typeIdAndAlter(frmSqlCommand *editor, QPlainTextEdit *text, const QString &file)
    {
        type(QStringLiteral(", id"));
        EXPECT_TRUE(text->toPlainText().contains(QStringLiteral("name, id FROM")))
            << text->toPlainText().toStdString();
        clickButton(editor, QStringLiteral("Execute Alter"));
        const QString sql = QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'v'");
        EXPECT_TRUE(waitFor([&] { return sqliteValue(file, sql).contains(QStringLiteral("name, id FROM")); }))
            << sqliteValue(file, sql).toStdString();
        if (editor->isVisible())
            clickButton(editor, QStringLiteral("Close"));
    }
    // The menu `title` of `window` opened with a click on the menu bar, as a person opens it, and closed
    // with Esc.
    void escapeMenuOpenedWithTheMouse(QMainWindow *window, const QString &title)
    {
        QMenuBar *bar = window->menuBar();
        QAction *top = nullptr;
        for (QAction *a : bar->actions())
            if (a->text().remove(u'&') == title)
                top = a;
        ASSERT_TRUE(top && top->menu()) << "no menu " << title.toStdString();
        QTest::mouseMove(bar, bar->actionGeometry(top).center());
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
        QMenu *m = openPopup();
        ASSERT_EQ(m, top->menu()) << "the click opened no menu";
        QTest::keyClick(m, Qt::Key_Escape);
        ASSERT_TRUE(waitFor([&] { return !m->isVisible(); }, 3000)) << "Esc left the menu open";
        settle(100);
    }
    // Alt and the letter in the main window, then the item's letter in the menu that opens.
    void accessKeys(Qt::Key menuLetter, Qt::Key itemLetter, const QString &menuTitle)
    {
        QTest::keyClick(&main(), menuLetter, Qt::AltModifier);
        QMenu *m = openPopup();
        ASSERT_TRUE(m) << "Alt opened no menu";
        EXPECT_EQ(m->title().remove(u'&'), menuTitle);
        QTest::keyClick(m, itemLetter);
        settle(100);
    }
};

} // namespace

// Rename with Alt+T, R after a click on a table; in professional mode Delete with Alt+O, T.
TEST_F(RoadMenusTest, TheTableMenuAndItsRenameAndDeleteOpenWithTheirAccessKeysAfterATreeClick)
{
    const QString file = shop();
    start({file});
    TreeNode *customers = treeItem(QStringLiteral("customers"));
    ASSERT_TRUE(customers);
    clickTreeItem(customers);
    answerText(QStringLiteral("clients"), QStringLiteral("Enter new name"));
    accessKeys(Qt::Key_T, Qt::Key_R, QStringLiteral("Table"));
    EXPECT_TRUE(waitFor([&] { return tablesOf(file).contains(QStringLiteral("clients")); }))
        << tablesOf(file).join(u',').toStdString();

    menu(QStringLiteral("View > Professional"));
    TreeNode *orders = treeItem(QStringLiteral("orders"));
    ASSERT_TRUE(orders);
    clickTreeItem(orders);
    answer(QStringLiteral("OK"), QStringLiteral("orders"));
    accessKeys(Qt::Key_O, Qt::Key_T, QStringLiteral("Object"));
    EXPECT_TRUE(waitFor([&] { return !tablesOf(file).contains(QStringLiteral("orders")); }))
        << tablesOf(file).join(u',').toStdString();
    EXPECT_EQ(tablesOf(file), QStringList{QStringLiteral("clients")});
    menu(QStringLiteral("View > Professional"));
}

// Save Script is offered on a table and a view, not on the root or the connection.
TEST_F(RoadMenusTest, SaveScriptIsOfferedWhereThereIsAScriptToSave)
{
    start({shop()});
    const struct
    {
        const char *caption;
        bool offered;
    } cases[] = {{"Connections", false}, {"customers", true}, {"v", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caption);
        TreeNode *node = treeItem(QString::fromLatin1(c.caption));
        ASSERT_TRUE(node);
        clickTreeItem(node);
        EXPECT_EQ(menuEnabled(QStringLiteral("Table > Save Script")), c.offered);
    }
    TreeNode *connection = tree()->SelectedItem();
    while (connection && connection->Parent() && connection->Parent()->Parent())
        connection = connection->Parent();
    ASSERT_TRUE(connection);
    clickTreeItem(connection);
    EXPECT_FALSE(menuEnabled(QStringLiteral("Table > Save Script")));
}

// Alt+Q in the SQL editor's text, which no menu of the editor takes, types nothing: the design runs as
// typed around it.
TEST_F(RoadMenusTest, AnAltKeyNoMenuTakesTypesNothingIntoTheSqlText)
{
    const QString file = shop();
    start({file});
    frmSqlCommand *editor = nullptr;
    QPlainTextEdit *text = designViewAfterName(editor);
    ASSERT_TRUE(text);
    key(Qt::Key_Q, Qt::AltModifier);
    typeIdAndAlter(editor, text, file);
}

// File > Properties of the connection: the viewer lies whole on the screen, and Esc closes it.
TEST_F(RoadMenusTest, TheConnectionsViewerOpensOnTheScreenAndEscClosesIt)
{
    start({shop()});
    TreeNode *customers = treeItem(QStringLiteral("customers"));
    ASSERT_TRUE(customers);
    clickTreeItem(customers);
    menu(QStringLiteral("File > Properties..."));
    QWidget *viewer = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() == QStringLiteral("frmViewCon"))
                viewer = w;
        return viewer != nullptr;
    })) << "no viewer opened";
    settle(300);
    const QRect screen = viewer->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(viewer->frameGeometry()))
        << "the viewer lies at " << viewer->frameGeometry().x() << "," << viewer->frameGeometry().y() << " "
        << viewer->frameGeometry().width() << "x" << viewer->frameGeometry().height() << " on a screen of "
        << screen.width() << "x" << screen.height();
    QPointer<QWidget> open(viewer);
    viewer->activateWindow();
    waitFor([&] { return QApplication::activeWindow() == viewer; }, 3000);
    key(Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return !open || !open->isVisible(); }, 3000)) << "Esc left the viewer open";
}

// The Menu key on a table: its popup opens with the first item highlighted, and Return opens the table.
TEST_F(RoadMenusTest, TheMenuKeysPopupTakesReturnAtOnce)
{
    start({shop()});
    TreeNode *customers = treeItem(QStringLiteral("customers"));
    ASSERT_TRUE(customers);
    bool highlighted = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *m = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!m || !m->isVisible())
            return;
        watch.stop();
        QTimer::singleShot(100, m, [&highlighted, m] {
            highlighted = m->activeAction() != nullptr;
            QTest::keyClick(m, Qt::Key_Return);
        });
    });
    watch.start(20);
    key(Qt::Key_Menu);
    EXPECT_TRUE(highlighted) << "no item was highlighted";
    Form *window = waitForChild(QStringLiteral("customers"), 5000);
    EXPECT_TRUE(window) << "Return opened no table window";
}

// A menu opened with the mouse and closed with Esc gives the keys back where they were, in the main window
// (a cell of a table's grid) and in the SQL editor (its text): what is typed next lands there and reaches
// the file.
TEST_F(RoadMenusTest, EscOnAMenuOpenedWithTheMouseGivesTheKeysBackWhereTheyWere)
{
    const QString file = shop();
    start({file});
    // The same menu twice in a row as well.
    const char *const menus[] = {"File", "Edit", "View", "View"};

    // A cell of the customers' grid: the name typed after the menus is saved.
    FlexGrid *g = openTable(QStringLiteral("customers"));
    ASSERT_TRUE(g);
    clickCell(g, 1, 2);
    for (const char *title : menus) {
        escapeMenuOpenedWithTheMouse(&main(), QLatin1String(title));
        EXPECT_FALSE(qobject_cast<QMenuBar *>(QApplication::focusWidget()))
            << "the keys stayed on the menu bar after " << title;
    }
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("Grace"));
    key(Qt::Key_Down);
    EXPECT_TRUE(waitFor([&] {
        return sqliteValue(file, QStringLiteral("SELECT name FROM customers WHERE id = 1")) ==
               QStringLiteral("Grace");
    })) << sqliteValue(file, QStringLiteral("SELECT name FROM customers WHERE id = 1")).toStdString();

    // The SQL editor's text, the grid's window open behind it.
    frmSqlCommand *editor = nullptr;
    QPlainTextEdit *text = designViewAfterName(editor);
    ASSERT_TRUE(text);
    for (const char *title : {"Design", "Edit"}) {
        escapeMenuOpenedWithTheMouse(editor, QLatin1String(title));
        EXPECT_EQ(QApplication::focusWidget(), text) << "the keys went elsewhere after " << title;
    }
    typeIdAndAlter(editor, text, file);
    EXPECT_EQ(boxes().unplanned(), 0);
}

// A menu opened with its access key, closed with Esc and opened again with the key (a person looking for
// an item): once the item chosen has run, the keys are back in the connections window, where they walk to
// the next table and open it. The bar kept them, and every key typed after went nowhere.
TEST_F(RoadMenusTest, AMenuOpenedAgainWithItsKeyAfterEscGivesTheKeysBackOnceItsItemRan)
{
    const QString file = shop();
    start({file});
    ASSERT_TRUE(treeItem(QStringLiteral("customers")));
    auto statusBarChecked = [&] { return main().menu(QStringLiteral("mnuVStatusbar"))->Checked(); };
    const bool checked = statusBarChecked();
    for (const char *menuKey : {"Alt_L+v", "Escape", "Alt_L+v"})
        if (!keysThroughScreen({QString::fromLatin1(menuKey)}))
            GTEST_SKIP() << "keys cannot be sent through the display server here";
    ASSERT_TRUE(openPopup());
    ASSERT_TRUE(keysThroughScreen({QStringLiteral("s")}));
    ASSERT_TRUE(waitFor([&] { return statusBarChecked() != checked; })) << "View > Status bar did not run";
    settle(100);
    EXPECT_FALSE(qobject_cast<QMenuBar *>(QApplication::focusWidget())) << "the menu bar kept the keys";

    ASSERT_TRUE(keysThroughScreen({QStringLiteral("Down"), QStringLiteral("Return")}));
    EXPECT_TRUE(waitForChild(QStringLiteral("orders"), 5000))
        << "the active window is \"" << activeCaption().toStdString() << "\"";
}
