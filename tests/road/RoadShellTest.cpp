// The program's windows as a person meets them: every window the Table menu opens shows its content inside
// the main window, the connections window is wide enough to read, the SQL wizard builds and runs a plain
// SELECT with its windows above the main window, the export's designer leaves the windows maximized, F1
// shows the help, and MariaDB is reached by picking its ODBC driver in the connection dialog.

#include "RoadHarness.h"

#include "FlexGrid.h"
#include "Form.h"
#include "HelpWindow.h"
#include "MDIForm1.h"
#include "Placement.h"
#include "TestEngines.h"
#include "TreeView.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextBrowser>
#include <QWindow>

namespace {

// A desktop without a browser: nothing on the path opens a page, so help shows in the program's window.
class NoBrowser
{
public:
    explicit NoBrowser(const QString &emptyFolder)
        : m_path(qgetenv("PATH"))
    {
        qputenv("PATH", emptyFolder.toUtf8());
    }
    ~NoBrowser() { qputenv("PATH", m_path); }

private:
    QByteArray m_path;
};

class RoadShellTest : public RoadTest
{
protected:
    QString shop()
    {
        return sqliteFile(QStringLiteral("shop.sqlite"),
                          {QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT)"),
                           QStringLiteral("INSERT INTO customers VALUES (1, 'Ada'), (2, 'Brook')"),
                           QStringLiteral("CREATE TABLE orders (id INTEGER PRIMARY KEY, customer INTEGER)")});
    }
    // The window a person sees the wizard in stays above the main window when the main window is clicked.
    void expectAboveTheMainWindow(QWidget *window)
    {
        ASSERT_TRUE(window && window->windowHandle());
        EXPECT_EQ(window->windowType(), Qt::Dialog) << window->windowTitle().toStdString();
        EXPECT_EQ(window->windowHandle()->transientParent(), main().windowHandle())
            << window->windowTitle().toStdString();
    }
    // Chooses an entry of a list row of the editor's input panel: a click opens the list, a click on the
    // entry takes it.
    static void choose(QWidget *editor, int row, const QString &entry)
    {
        QWidget *choiceRow = editor->findChild<QWidget *>(QStringLiteral("choices1_%1").arg(row));
        ASSERT_TRUE(choiceRow && choiceRow->isVisible()) << row;
        auto *box = choiceRow->findChild<QComboBox *>();
        ASSERT_TRUE(box);
        click(box);
        ASSERT_TRUE(waitFor([box] { return box->view()->isVisible(); }, 3000)) << "the list did not open";
        // A list that has just opened takes no release of the click that opened it.
        settle(QApplication::doubleClickInterval() + 100);
        const int i = box->findText(entry);
        ASSERT_GE(i, 0) << entry.toStdString();
        const QRect r = box->view()->visualRect(box->model()->index(i, 0));
        click(box->view()->viewport(), r.center());
        EXPECT_EQ(box->currentText(), entry);
    }
};

TEST_F(RoadShellTest, TheWindowsOfTheTableMenuOpenShowingTheirContentInsideTheMainWindow)
{
    start({shop()});
    // The connections window is wide enough for the captions of its items.
    QDockWidget *dock = main().findChild<QDockWidget *>(QStringLiteral("frmFree"));
    ASSERT_TRUE(dock);
    EXPECT_GE(dock->width(), main().width() / 4 - 4);
    TreeNode *customers = treeItem(QStringLiteral("customers"));
    ASSERT_TRUE(customers);
    const QRect itemText = tree()->visualItemRect(tree()->itemOf(customers));
    EXPECT_LE(itemText.right(), tree()->viewport()->width()) << "the item's caption is cut";

    struct Case
    {
        const char *command;
        const char *caption;
    } cases[] = {
        {"Table > Open", "customers"},
        {"Table > New Table...", "Table Structure"},
        {"Table > Design...", "Design: customers"},
        {"Table > Export...", "Export from customers"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_TRUE(treeItem(QStringLiteral("customers")));
        menu(QString::fromLatin1(c.command));
        Form *window = waitForChild(QString::fromLatin1(c.caption));
        ASSERT_TRUE(window) << activeCaption().toStdString();
        expectOpensWhole(window);
    }
}

TEST_F(RoadShellTest, EveryWindowTheMenusOpenShowsWhatItHolds)
{
    // Each window a menu command opens, as it opens: a child window whole inside the main window, a
    // dialog or window of its own no smaller than what it holds. With SONDREL_SCREENSHOTS naming a folder
    // (scripts/screenshots), each is kept there as a picture.
    const QString pictures = qEnvironmentVariable("SONDREL_SCREENSHOTS");
    const NoBrowser noBrowser(m_dir->filePath(QStringLiteral("no-browser")));
    int number = 0;
    auto keep = [&](QWidget *w, const QString &name) {
        if (pictures.isEmpty())
            return;
        QDir().mkpath(pictures);
        settle(200);
        const QString file =
            QStringLiteral("%1/%2-%3.png").arg(pictures).arg(++number, 2, 10, QLatin1Char('0')).arg(name);
        EXPECT_TRUE(w->grab().save(file)) << file.toStdString();
    };
    auto showsWhatItHolds = [](QWidget *w) {
        EXPECT_EQ(w->size().expandedTo(w->minimumSizeHint()), w->size()) << w->windowTitle().toStdString();
        EXPECT_TRUE(QRect(QPoint(0, 0), w->screen()->availableSize()).intersects(w->frameGeometry()))
            << w->windowTitle().toStdString();
    };
    start({shop()});
    settle(300);
    keep(&main(), QStringLiteral("main-window"));
    enum Kind { Child, Dialog, Window };
    struct Case
    {
        const char *command;
        Kind kind;
        const char *title; // what the window's caption holds
        const char *picture;
    } cases[] = {
        {"Table > Open", Child, "customers", "table-window"},
        {"Table > Export...", Child, "Export from customers", "export"},
        {"Table > New Table...", Child, "Table Structure", "new-table"},
        {"Table > Design...", Child, "Design: customers", "design"},
        {"Table > Open Command/SQL...", Dialog, "Command", "sql-editor"},
        {"Table > Rename Table...", Dialog, "Edit name", "rename"},
        {"File > New > OLE DB Connection...", Dialog, "Connection", "connection-dialog"},
        {"File > Save as...", Dialog, "Connection properties", "connection-properties"},
        {"File > Properties...", Window, "", "connection-viewer"},
        {"? > About", Dialog, "About", "about"},
        {"? > Help", Window, "", "help"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_TRUE(treeItem(QStringLiteral("customers")));
        const QString name = QString::fromLatin1(c.picture);
        switch (c.kind) {
        case Child: {
            menu(QString::fromLatin1(c.command));
            Form *window = waitForChild(QString::fromLatin1(c.title));
            ASSERT_TRUE(window) << activeCaption().toStdString();
            expectOpensWhole(window);
            keep(&main(), name);
            // The table window stays open for the commands that work on an open table.
            if (c.picture != std::string("table-window"))
                window->subWindow()->close();
            settle(100);
            break;
        }
        case Dialog:
            handleDialog(QString::fromLatin1(c.title), [&](QWidget *dialog) {
                showsWhatItHolds(dialog);
                keep(dialog, name);
                bool cancel = false;
                for (QAbstractButton *b : dialog->findChildren<QAbstractButton *>())
                    cancel = cancel || (b->isVisible() && b->text().remove(u'&') == QLatin1String("Cancel"));
                clickButton(dialog, cancel ? QStringLiteral("Cancel") : QStringLiteral("OK"));
            });
            menu(QString::fromLatin1(c.command));
            EXPECT_EQ(boxes().pending(), 0) << "no window came";
            break;
        case Window: {
            QList<QWidget *> before = QApplication::topLevelWidgets();
            menu(QString::fromLatin1(c.command));
            QWidget *opened = nullptr;
            EXPECT_TRUE(waitFor(
                [&] {
                    for (QWidget *w : QApplication::topLevelWidgets())
                        if (w->isVisible() && !before.contains(w) && w != &main())
                            opened = w;
                    return opened != nullptr;
                },
                3000));
            ASSERT_TRUE(opened);
            showsWhatItHolds(opened);
            keep(opened, name);
            opened->close();
            break;
        }
        }
    }
    EXPECT_EQ(boxes().unplanned(), 0);
}

// Table > Properties on an open table: a value wider than its box, such as the error a property that the
// recordset lacks gives, is shown from its beginning, as it is read.
TEST_F(RoadShellTest, ThePropertiesOfAnOpenTableShowEachValueFromItsBeginning)
{
    start({shop()});
    ASSERT_TRUE(treeItem(QStringLiteral("customers")));
    menu(QStringLiteral("Table > Open"));
    ASSERT_TRUE(waitForChild(QStringLiteral("customers")));
    const QList<QWidget *> before = QApplication::topLevelWidgets();
    menu(QStringLiteral("Table > Properties..."));
    QWidget *viewer = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && !before.contains(w) && w != &main())
                viewer = w;
        return viewer != nullptr;
    }));
    int wide = 0;
    for (QLineEdit *line : viewer->findChildren<QLineEdit *>()) {
        if (!line->isVisible() || line->fontMetrics().horizontalAdvance(line->text()) <= line->width())
            continue;
        ++wide;
        EXPECT_EQ(line->cursorPosition(), 0) << line->text().toStdString();
    }
    EXPECT_GT(wide, 0) << "no value wider than its box: the road shows nothing";
    viewer->close();
    EXPECT_EQ(boxes().unplanned(), 0);
}

TEST_F(RoadShellTest, TheSchemaIniEditorShowsItsFieldsAndColumns)
{
    const QString folder = textFolder(QByteArray("id;item\n1;tea\n"),
                                      QByteArray("[orders.csv]\nFormat=Delimited(;)\nColNameHeader=True\n"
                                                 "Col1=id Long\nCol2=item Text Width 20\n"));
    ASSERT_FALSE(folder.isEmpty());
    start({folder + QStringLiteral("/orders.csv")});
    ASSERT_TRUE(treeItem(QStringLiteral("orders#csv")));
    menu(QStringLiteral("Table > Schema.ini..."));
    Form *editor = waitForChild(QStringLiteral("Schema.ini [orders.csv]"));
    ASSERT_TRUE(editor) << activeCaption().toStdString();
    expectOpensWhole(editor);
    // Format, delimiter, header, character set and decimal symbol: each shown with its caption whole.
    for (const char *caption : {"Format", "with", "First row has", "Character set", "Decimal symbol"}) {
        QLabel *label = nullptr;
        for (QLabel *l : editor->findChildren<QLabel *>())
            if (l->isVisible() && l->text() == QLatin1String(caption))
                label = l;
        ASSERT_TRUE(label) << caption;
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << caption;
        EXPECT_GE(label->parentWidget()->height(), QLineEdit().sizeHint().height()) << caption;
    }
}

TEST_F(RoadShellTest, APlainSelectIsBuiltWithTheWizardAndRuns)
{
    start({shop()});
    ASSERT_TRUE(treeItem(QStringLiteral("customers")));
    bool picked = false;
    bool finished = false;
    handleDialog(QStringLiteral("Command"), [&](QWidget *editor) {
        expectAboveTheMainWindow(editor);
        QWidget *text = editor->findChild<QWidget *>(QStringLiteral("txtSql"));
        ASSERT_TRUE(text);
        click(text);
        key(Qt::Key_A, Qt::ControlModifier);
        key(Qt::Key_Delete);
        menuIn(qobject_cast<QMainWindow *>(editor), QStringLiteral("ZOV Orud > Insert Command"));
        choose(editor, 0, QStringLiteral("SELECT command"));
        // The tables are picked in Select Tables, by double-clicks in the connections window.
        handleDialog(QStringLiteral("Select Tables"), [&](QWidget *picker) {
            expectAboveTheMainWindow(picker);
            TreeNode *customers = treeItem(QStringLiteral("customers"));
            ASSERT_TRUE(customers);
            doubleClickTreeItem(customers);
            settle(100);
            // Clicking into the main window sends neither wizard window behind it.
            expectAboveTheMainWindow(picker);
            expectAboveTheMainWindow(editor);
            EXPECT_TRUE(picker->isVisible() && editor->isVisible());
            picked = true;
            clickButton(picker, QStringLiteral("OK"));
        });
        clickButton(editor, QStringLiteral("Next >>"));
        ASSERT_TRUE(picked);
        choose(editor, 0, QStringLiteral("*"));
        clickButton(editor, QStringLiteral("Next >>"));
        // Only optional parts are left, shown undecided: the person leaves each out (a click ticks it, a
        // second clears it), and the statement is done.
        EXPECT_TRUE(find<QCheckBox>(editor));
        for (int i = 0; i < 3 && find<QCheckBox>(editor); ++i) {
            for (QCheckBox *part : editor->findChildren<QCheckBox *>())
                if (part->isVisible()) {
                    click(part, QPoint(8, part->height() / 2));
                    click(part, QPoint(8, part->height() / 2));
                    EXPECT_EQ(part->checkState(), Qt::Unchecked) << part->text().toStdString();
                }
            clickButton(editor, QStringLiteral("Next >>"));
        }
        EXPECT_FALSE(find<QCheckBox>(editor));
        auto *ok = find<QPushButton>(editor, QStringLiteral("cmdOK"));
        ASSERT_TRUE(ok);
        EXPECT_TRUE(ok->isEnabled());
        finished = true;
        clickButton(editor, QStringLiteral("OK"));
    });
    menu(QStringLiteral("Table > Open Command/SQL..."));
    EXPECT_EQ(boxesSaying(QStringLiteral("You have made no input")), 0);
    ASSERT_TRUE(finished);
    Form *result = waitForChild(QStringLiteral("customers1"));
    ASSERT_TRUE(result) << activeCaption().toStdString();
    expectOpensWhole(result);
    FlexGrid *g = grid();
    ASSERT_TRUE(g);
    EXPECT_TRUE(waitFor([&] { return g->Rows() > 2 && g->TextMatrix(2, 2) == QStringLiteral("Brook"); }));
}

TEST_F(RoadShellTest, TheExportsDesignerLeavesTheWindowsMaximized)
{
    const QString file = shop();
    start({file});
    TreeNode *customers = treeItem(QStringLiteral("customers"));
    ASSERT_TRUE(customers);
    openTreeItem(customers);
    Form *table = waitForChild(QStringLiteral("customers"));
    ASSERT_TRUE(table);
    // A double-click on the title bar maximizes the window.
    QMdiSubWindow *frame = table->subWindow();
    ASSERT_TRUE(frame);
    doubleClick(frame,
                QPoint(frame->width() / 2, frame->style()->pixelMetric(QStyle::PM_TitleBarHeight) / 2));
    ASSERT_TRUE(waitFor([&] { return frame->isMaximized(); }, 3000));
    menu(QStringLiteral("Table > Export..."));
    Form *exportWindow = waitForChild(QStringLiteral("Export from customers"));
    ASSERT_TRUE(exportWindow);
    EXPECT_EQ(exportWindow->WindowState(), vbMaximized);
    // A new table in the same file: the catalog is chosen, the name typed.
    ASSERT_TRUE(treeItem(QStringLiteral("main")));
    QWidget *name = exportWindow->findChild<QWidget *>(QStringLiteral("txtTbl"));
    ASSERT_TRUE(name);
    auto *nameBox = find<QLineEdit>(name);
    ASSERT_TRUE(nameBox);
    click(nameBox);
    type(QStringLiteral("copied"));
    clickButton(exportWindow, QStringLiteral("> Start"));
    Form *designer = waitForChild(QStringLiteral("Export to new table copied"));
    ASSERT_TRUE(designer);
    EXPECT_EQ(designer->WindowState(), vbMaximized);
    clickButton(designer, QStringLiteral("OK"));
    ASSERT_TRUE(waitFor([&] { return activeChild() == exportWindow; }));
    settle(200);
    // The window in front is maximized as before, and so is every window brought to the front after it.
    EXPECT_EQ(exportWindow->WindowState(), vbMaximized);
    EXPECT_TRUE(exportWindow->subWindow()->isMaximized());
    answer(QStringLiteral("No"), QStringLiteral("Export completed"));
    clickButton(exportWindow, QStringLiteral("> Commit"));
    EXPECT_EQ(sqliteValue(file, QStringLiteral("SELECT group_concat(name) FROM copied")),
              QStringLiteral("Ada,Brook"));
}

TEST_F(RoadShellTest, F1ShowsTheHelpAndQuittingClosesIt)
{
    // A desktop without a browser, where the help showed only a message.
    const NoBrowser noBrowser(m_dir->filePath(QStringLiteral("no-browser")));
    start();
    main().activateWindow();
    key(Qt::Key_F1);
    ASSERT_TRUE(waitFor([] { return HelpWindow::current() && HelpWindow::current()->isVisible(); }, 3000));
    EXPECT_EQ(boxesSaying(QStringLiteral("Error opening")), 0);
    EXPECT_FALSE(HelpWindow::current()->browser()->toPlainText().isEmpty());
    QPointer<HelpWindow> help(HelpWindow::current());
    menu(QStringLiteral("File > Quit"));
    EXPECT_TRUE(waitFor([&] { return help.isNull() || !help->isVisible(); }, 3000));
}

TEST_F(RoadShellTest, MariaDBIsReachedByPickingItsOdbcDriver)
{
    start();
    const QString password = serverSetting("SONDREL_MARIADB_PASSWORD");
    handleDialog(QStringLiteral("Connection"), [&](QWidget *dialog) {
        auto *provider = find<QComboBox>(dialog, QStringLiteral("provider"));
        ASSERT_TRUE(provider);
        // The installed driver is offered by its name; typing its first letters picks it.
        provider->setFocus();
        type(QStringLiteral("MariaDB"));
        ASSERT_EQ(provider->currentText(), QStringLiteral("MariaDB Unicode (ODBC driver)"));
        for (const auto &[field, value] :
             {std::pair{"odbcServer", serverSetting("SONDREL_MARIADB_HOST")},
              std::pair{"odbcPort", serverSetting("SONDREL_MARIADB_PORT")},
              std::pair{"odbcDatabase", serverSetting("SONDREL_MARIADB_DATABASE")},
              std::pair{"user", serverSetting("SONDREL_MARIADB_USER")}, std::pair{"password", password}}) {
            auto *edit = find<QLineEdit>(dialog, QLatin1String(field));
            ASSERT_TRUE(edit) << field;
            click(edit);
            type(value);
        }
        clickButton(dialog, QStringLiteral("OK"));
    });
    menu(QStringLiteral("File > New > OLE DB Connection..."));
    // The server's catalog shows in the connections window.
    ASSERT_TRUE(treeItem(serverSetting("SONDREL_MARIADB_DATABASE")));
    // Saved as a connection file, it keeps the driver and the login, never the password.
    const QString conn = m_dir->filePath(QStringLiteral("mariadb.conn"));
    handleDialog(QStringLiteral("Connection properties"), [&](QWidget *props) {
        auto *fileName = find<QLineEdit>(props, QStringLiteral("txtConnProps0"));
        ASSERT_TRUE(fileName);
        click(fileName);
        type(conn);
        clickButton(props, QStringLiteral("OK"));
    });
    menu(QStringLiteral("File > Save as..."));
    QFile saved(conn);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(saved.readAll());
    EXPECT_TRUE(text.contains(QLatin1String("DRIVER={MariaDB Unicode}"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("User ID=") + serverSetting("SONDREL_MARIADB_USER")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(password)) << text.toStdString();
}

} // namespace

// An empty text file opened by its name is refused with the reason: a person sees why it cannot be read,
// not only that it was not opened.
TEST_F(RoadShellTest, AnEmptyTextFileIsRefusedWithTheReason)
{
    const QString folder = textFolder(QByteArray(), QByteArray());
    ASSERT_FALSE(folder.isEmpty());
    boxes().plan({QStringLiteral("Could not open"), QStringLiteral("OK"), {}, {}, false});
    start({folder + QStringLiteral("/orders.csv")});
    ASSERT_TRUE(waitFor([&] { return boxes().pending() == 0; }));
    ASSERT_EQ(boxes().seen().size(), 1);
    EXPECT_TRUE(boxes().seen()[0].text.contains(
        QStringLiteral("The text file \"orders.csv\" is empty: it has no header line to name its columns.")))
        << boxes().seen()[0].text.toStdString();
    EXPECT_EQ(boxes().unplanned(), 0);
}
