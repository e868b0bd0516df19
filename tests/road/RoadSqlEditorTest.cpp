// The SQL editor walked as a person walks it: a long script from Table > Open Command/SQL... and a design's
// Execute run while the windows answer, say which statement runs and offer Cancel, which leaves the file as
// it was; the wizard's menu switches professional mode on; a script whose create words hold a comment keeps
// it when it is opened into a design, and so does one with LF line breaks and a comment first; a dump of one
// long line opened into Open Command/SQL arrives and runs with every value whole.

#include "RoadHarness.h"

#include "Form.h"
#include "MDIForm1.h"
#include "MenuItem.h"
#include "SqlTextBox.h"
#include "StatusBar.h"
#include "TreeView.h"
#include "frmSqlCommand.h"

#include <QFile>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QTimer>

namespace {

// A statement SQLite works on for a long while unless it is told to stop.
const QString kLong = QStringLiteral("SELECT count(*) FROM (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL "
                                     "SELECT x + 1 FROM c WHERE x < 300000000) SELECT x FROM c)");

class RoadSqlEditorTest : public RoadTest
{
protected:
    // While the statements run: once `busy` says which one runs, the person clicks the Cancel button that
    // `cancel` finds. What the person saw is kept.
    struct Canceller
    {
        QTimer timer;
        QString seen;
        Canceller(const std::function<QString()> &busy, const std::function<QPushButton *()> &cancel,
                  const QString &when)
        {
            QObject::connect(&timer, &QTimer::timeout, [this, busy, cancel, when] {
                // Once clicked, the window may close: nothing of it is asked again.
                if (!seen.isEmpty())
                    return;
                const QString text = busy();
                if (!text.contains(when))
                    return;
                seen = text;
                QPushButton *b = cancel();
                if (b)
                    click(b);
            });
            timer.start(20);
        }
    };
    // The status bar's Cancel of the main window, clicked once its text holds `when`.
    Canceller statusBarCanceller(const QString &when)
    {
        return Canceller(
            [this] { return main().statusBar1()->SimpleText(); },
            [this] { return find<QPushButton>(main().statusBar1(), QStringLiteral("cmdCancelRun")); }, when);
    }
    // The view v designed from the tree (Table > Design...) and this script file opened into the design
    // window (Design > Open...); the window, or null after a failure.
    frmSqlCommand *openIntoDesignOfV(const QByteArray &script)
    {
        if (!treeItem(QStringLiteral("v")))
            return nullptr;
        menu(QStringLiteral("Table > Design..."));
        frmSqlCommand *editor = sqlEditorWindow();
        const QString path = m_dir->filePath(QStringLiteral("v.sql"));
        QFile f(path);
        if (!editor || !f.open(QIODevice::WriteOnly) || f.write(script) != script.size()) {
            ADD_FAILURE() << "no design window of v, or the script file could not be written";
            return nullptr;
        }
        f.close();
        answerText(path, QStringLiteral("Open"));
        menuIn(editor, QStringLiteral("Design > Open..."));
        return editor;
    }
};

TEST_F(RoadSqlEditorTest, ALongScriptFromOpenCommandIsCancelledFromTheStatusBarAndKeepsNothing)
{
    const QString file = shopFile();
    start({file});
    ASSERT_TRUE(treeItem(QStringLiteral("customers")));
    handleDialog(QStringLiteral("Command"), [](QWidget *editor) {
        retype(editor, QStringLiteral("INSERT INTO customers VALUES (2, 'Brook');\n") + kLong +
                           QStringLiteral(";\nINSERT INTO customers VALUES (3, 'Cleo')"));
        clickButton(editor, QStringLiteral("OK"));
    });
    QString shown;
    cancelEditorWithError(shown);
    Canceller cancel = statusBarCanceller(QStringLiteral("Statement 2 of 3"));
    menu(QStringLiteral("Table > Open Command/SQL..."));
    EXPECT_TRUE(waitFor([&] { return !shown.isEmpty(); }));
    EXPECT_EQ(cancel.seen, QStringLiteral("Executing SQL Command... Statement 2 of 3"));
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Cancelled at statement 2 of 3: SELECT count(*)")))
        << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("Nothing of the script was kept."))) << shown.toStdString();
    EXPECT_EQ(sqliteValue(file, QStringLiteral("SELECT COUNT(*) FROM customers")), QStringLiteral("1"));
}

// A long query of Open Command runs while the windows answer: the status bar's Cancel stops it, the editor
// comes back saying so, and no window of rows opens.
TEST_F(RoadSqlEditorTest, ALongQueryFromOpenCommandIsCancelledFromTheStatusBar)
{
    const QString file = shopFile();
    start({file});
    ASSERT_TRUE(treeItem(QStringLiteral("customers")));
    handleDialog(QStringLiteral("Command"), [](QWidget *editor) {
        retype(editor, kLong);
        clickButton(editor, QStringLiteral("OK"));
    });
    QString shown;
    cancelEditorWithError(shown);
    Canceller cancel = statusBarCanceller(QStringLiteral("Executing SQL Command..."));
    menu(QStringLiteral("Table > Open Command/SQL..."));
    EXPECT_TRUE(waitFor([&] { return !shown.isEmpty(); }));
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Cancelled at statement 1 of 1: SELECT count(*)")))
        << shown.toStdString();
    for (const QMdiSubWindow *w : main().findChildren<QMdiSubWindow *>())
        EXPECT_FALSE(w->windowTitle().contains(QStringLiteral("customers1"))) << "a window of rows opened";
    EXPECT_EQ(sqliteValue(file, QStringLiteral("SELECT COUNT(*) FROM customers")), QStringLiteral("1"));
}

TEST_F(RoadSqlEditorTest, ADesignsLongRunIsCancelledInItsWindowAndTheViewStaysAsItWas)
{
    const QString file = shopFile();
    start({file});
    ASSERT_TRUE(treeItem(QStringLiteral("v")));
    menu(QStringLiteral("Table > Design..."));
    frmSqlCommand *editor = sqlEditorWindow();
    ASSERT_TRUE(editor);
    retype(editor, QStringLiteral(
                       "VIEW v AS SELECT id FROM customers;\nINSERT INTO customers VALUES (2, 'Brook');\n") +
                       kLong);
    const QPointer<frmSqlCommand> window(editor);
    Canceller cancel([window] { return window ? window->statusBar1()->SimpleText() : QString(); },
                     [window] { return window ? window->cmdCancel() : nullptr; },
                     QStringLiteral("Statement 4 of 4"));
    clickButton(editor, QStringLiteral("Execute Alter"));
    EXPECT_EQ(cancel.seen, QStringLiteral("Statement 4 of 4"));
    auto *error = editor->findChild<QPlainTextEdit *>(QStringLiteral("txtError"));
    ASSERT_TRUE(error && error->isVisible());
    EXPECT_TRUE(error->toPlainText().startsWith(QStringLiteral("Cancelled at statement 4 of 4")))
        << error->toPlainText().toStdString();
    EXPECT_TRUE(editor->isVisible()) << "Cancel stopped the run, not the window";
    EXPECT_EQ(sqliteValue(file, QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'v'")),
              QStringLiteral("CREATE VIEW v AS SELECT name FROM customers"));
    EXPECT_EQ(sqliteValue(file, QStringLiteral("SELECT COUNT(*) FROM customers")), QStringLiteral("1"));
    answer(QStringLiteral("Yes"), QStringLiteral("discard"));
    clickButton(editor, QStringLiteral("Cancel"));
}

TEST_F(RoadSqlEditorTest, OpeningTheWizardsMenuSwitchesProfessionalModeOn)
{
    start({shopFile()});
    ASSERT_TRUE(treeItem(QStringLiteral("v")));
    ASSERT_FALSE(main().menu(QStringLiteral("mnuVProfessional"))->Checked());
    menu(QStringLiteral("Table > Design..."));
    frmSqlCommand *editor = sqlEditorWindow();
    ASSERT_TRUE(editor);
    menuIn(editor, QStringLiteral("ZOV Orud > Insert Expression"));
    EXPECT_TRUE(main().menu(QStringLiteral("mnuVProfessional"))->Checked());
    // Professional mode captions the Table menu "Object".
    EXPECT_TRUE(menuEnabled(QStringLiteral("Object > New Object")));
    // The tree shows the editor's view again.
    ASSERT_TRUE(tree()->SelectedItem());
    EXPECT_EQ(tree()->SelectedItem()->Text(), QStringLiteral("v"));
    answer(QStringLiteral("Yes"), QStringLiteral("discard"));
    clickButton(editor, QStringLiteral("Cancel"));
}

// A view's design shows the words that go in front of its statement (CREATE or the alter's words) beside
// the statement's first line, which goes on to their right, also once the person has clicked into it.
TEST_F(RoadSqlEditorTest, TheCreateAndAlterWordsStandBesideTheStatementsFirstLine)
{
    start({shopFile()});
    ASSERT_TRUE(treeItem(QStringLiteral("v")));
    menu(QStringLiteral("Table > Design..."));
    frmSqlCommand *editor = sqlEditorWindow();
    ASSERT_TRUE(editor);
    auto *words = editor->findChild<QWidget *>(QStringLiteral("txtVariant"));
    auto *text = editor->findChild<QPlainTextEdit *>(QStringLiteral("txtSql"));
    ASSERT_TRUE(words && text);
    ASSERT_TRUE(waitFor([&] { return words->isVisible() && !text->toPlainText().isEmpty(); }));
    const auto beside = [&](const char *when) {
        SCOPED_TRACE(when);
        const QRect box(words->mapToGlobal(QPoint()), words->size());
        const QRect caret = text->cursorRect(QTextCursor(text->document()));
        const QRect firstLine(text->viewport()->mapToGlobal(caret.topLeft()), caret.size());
        const int middle = firstLine.center().y();
        EXPECT_TRUE(box.top() <= middle && middle <= box.bottom())
            << "the words stand at " << box.top() << ".." << box.bottom() << ", the first line's middle at "
            << middle;
        EXPECT_LE(box.right(), firstLine.left()) << "the words stand over the statement";
    };
    beside("as the design opens");
    click(tree());
    click(text);
    key(Qt::Key_End);
    settle(200);
    beside("after a click into the statement");
    clickButton(editor, QStringLiteral("Close"));
}

TEST_F(RoadSqlEditorTest, AScriptWhoseCreateWordsHoldACommentKeepsItInADesign)
{
    start({shopFile()});
    frmSqlCommand *editor =
        openIntoDesignOfV("CREATE /* the names only */ VIEW v AS SELECT name FROM customers\r\n");
    ASSERT_TRUE(editor);
    auto *text = editor->findChild<QPlainTextEdit *>(QStringLiteral("txtSql"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->toPlainText(),
              QStringLiteral("/* the names only */ VIEW v AS SELECT name FROM customers\n"));
    // Opened as it stands, nothing to discard: the button closes.
    clickButton(editor, QStringLiteral("Close"));
}

TEST_F(RoadSqlEditorTest, AScriptWithLfLineBreaksAndACommentFirstOpensIntoADesignAndRuns)
{
    const QString file = shopFile();
    start({file});
    frmSqlCommand *editor = openIntoDesignOfV("-- the ids only\nCREATE VIEW v AS SELECT id FROM customers\n");
    ASSERT_TRUE(editor);
    auto *text = editor->findChild<QPlainTextEdit *>(QStringLiteral("txtSql"));
    ASSERT_TRUE(text);
    // The comment ends at its line's LF: the create word after it is found and taken off.
    EXPECT_EQ(text->toPlainText(), QStringLiteral("-- the ids only\nVIEW v AS SELECT id FROM customers\n"));
    clickButton(editor, QStringLiteral("Execute Alter"));
    EXPECT_TRUE(waitFor([&] {
        return sqliteValue(file, QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'v'"))
            .contains(QStringLiteral("SELECT id FROM customers"));
    }));
    auto *error = editor->findChild<QPlainTextEdit *>(QStringLiteral("txtError"));
    EXPECT_FALSE(error && error->isVisible()) << (error ? error->toPlainText().toStdString() : std::string());
    clickButton(editor, QStringLiteral("Close"));
}

TEST_F(RoadSqlEditorTest, ADumpOfOneLongLineOpenedInOpenCommandRunsWithEveryValueWhole)
{
    const QString file = shopFile();
    // A dump's one INSERT of many rows on a single line of about 2 MB, its names long enough that the
    // lines the text box shows end inside them.
    QByteArray dump = "INSERT INTO customers VALUES ";
    const QByteArray padding(60, 'x');
    int rows = 0;
    qint64 nameLength = 0;
    while (dump.size() < 2'000'000) {
        const QByteArray name = "name " + QByteArray::number(rows + 2) + padding;
        dump += (rows ? "," : "") + QByteArray("(") + QByteArray::number(rows + 2) + ", '" + name + "')";
        nameLength += name.size();
        ++rows;
    }
    dump += ";\r\n";
    const QString script = m_dir->filePath(QStringLiteral("dump.sql"));
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(dump);
    f.close();

    start({file});
    ASSERT_TRUE(treeItem(QStringLiteral("customers")));
    int longest = 0;
    handleDialog(QStringLiteral("Command"), [&](QWidget *editor) {
        answerText(script, QStringLiteral("Open"));
        menuIn(qobject_cast<QMainWindow *>(editor), QStringLiteral("Command > Open..."));
        auto *text = editor->findChild<QPlainTextEdit *>(QStringLiteral("txtSql"));
        ASSERT_TRUE(text);
        // The person sees the text arrive while the window answers, in lines it can lay out.
        waitFor([&] { return !static_cast<SqlTextBox *>(text)->isLoadingText(); }, 60000);
        for (QTextBlock b = text->document()->begin(); b.isValid(); b = b.next())
            longest = std::max(longest, b.length() - 1);
        clickButton(editor, QStringLiteral("OK"));
    });
    answer(QStringLiteral("OK"), QStringLiteral("Command executed"));
    menu(QStringLiteral("Table > Open Command/SQL..."));
    EXPECT_TRUE(waitFor([&] { return boxesSaying(QStringLiteral("Command executed")) > 0; }, 60000));
    EXPECT_LE(longest, 4096);
    EXPECT_EQ(sqliteValue(file, QStringLiteral("SELECT COUNT(*) FROM customers")), QString::number(rows + 1));
    EXPECT_EQ(sqliteValue(file, QStringLiteral("SELECT SUM(LENGTH(name)) FROM customers WHERE id > 1")),
              QString::number(nameLength));
    EXPECT_EQ(sqliteValue(file, QStringLiteral("SELECT name FROM customers WHERE id = 100")),
              QStringLiteral("name 100") + QString(60, u'x'));
}

} // namespace
