// The SQL editor walked as a person walks it: a long script from Table > Open Command/SQL... and a design's
// Execute run while the windows answer, say which statement runs and offer Cancel, which leaves the file as
// it was; the wizard's menu switches professional mode on; a script whose create words hold a comment keeps
// it when it is opened into a design.

#include "RoadHarness.h"

#include "Form.h"
#include "MDIForm1.h"
#include "MenuItem.h"
#include "StatusBar.h"
#include "TreeView.h"
#include "frmSqlCommand.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// A statement SQLite works on for a long while unless it is told to stop.
const QString kLong = QStringLiteral("SELECT count(*) FROM (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL "
                                     "SELECT x + 1 FROM c WHERE x < 300000000) SELECT x FROM c)");

class RoadSqlEditorTest : public RoadTest
{
protected:
    QString shop()
    {
        return sqliteFile(QStringLiteral("shop.sqlite"),
                          {QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT)"),
                           QStringLiteral("INSERT INTO customers VALUES (1, 'Ada')"),
                           QStringLiteral("CREATE VIEW v AS SELECT name FROM customers")});
    }
    // Replaces the text of the editor's text box with keys.
    static void retype(QWidget *editor, const QString &text)
    {
        QWidget *box = editor->findChild<QWidget *>(QStringLiteral("txtSql"));
        ASSERT_TRUE(box);
        click(box);
        key(Qt::Key_A, Qt::ControlModifier);
        key(Qt::Key_Delete);
        const QStringList lines = text.split(u'\n');
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0)
                key(Qt::Key_Return);
            type(lines.at(i));
        }
    }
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
                const QString text = busy();
                if (!seen.isEmpty() || !text.contains(when))
                    return;
                seen = text;
                QPushButton *b = cancel();
                if (b)
                    click(b);
            });
            timer.start(20);
        }
    };
    frmSqlCommand *designWindow() const
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *e = qobject_cast<frmSqlCommand *>(w); e && e->isVisible())
                return e;
        return nullptr;
    }
};

TEST_F(RoadSqlEditorTest, ALongScriptFromOpenCommandIsCancelledFromTheStatusBarAndKeepsNothing)
{
    const QString file = shop();
    start({file});
    ASSERT_TRUE(treeItem(QStringLiteral("customers")));
    handleDialog(QStringLiteral("Command"), [](QWidget *editor) {
        retype(editor, QStringLiteral("INSERT INTO customers VALUES (2, 'Brook');\n") + kLong +
                           QStringLiteral(";\nINSERT INTO customers VALUES (3, 'Cleo')"));
        clickButton(editor, QStringLiteral("OK"));
    });
    QString shown;
    handleDialog(QStringLiteral("Command"), [&shown](QWidget *editor) {
        auto *error = editor->findChild<QPlainTextEdit *>(QStringLiteral("txtError"));
        ASSERT_TRUE(error && error->isVisible());
        shown = error->toPlainText();
        clickButton(editor, QStringLiteral("Cancel"));
    });
    Canceller cancel(
        [this] { return main().statusBar1()->SimpleText(); },
        [this] { return find<QPushButton>(main().statusBar1(), QStringLiteral("cmdCancelRun")); },
        QStringLiteral("Statement 2 of 3"));
    menu(QStringLiteral("Table > Open Command/SQL..."));
    EXPECT_TRUE(waitFor([&] { return !shown.isEmpty(); }));
    EXPECT_EQ(cancel.seen, QStringLiteral("Executing SQL Command... Statement 2 of 3"));
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Cancelled at statement 2 of 3: SELECT count(*)")))
        << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("Nothing of the script was kept."))) << shown.toStdString();
    EXPECT_EQ(sqliteValue(file, QStringLiteral("SELECT COUNT(*) FROM customers")), QStringLiteral("1"));
}

TEST_F(RoadSqlEditorTest, ADesignsLongRunIsCancelledInItsWindowAndTheViewStaysAsItWas)
{
    const QString file = shop();
    start({file});
    ASSERT_TRUE(treeItem(QStringLiteral("v")));
    menu(QStringLiteral("Table > Design..."));
    frmSqlCommand *editor = designWindow();
    ASSERT_TRUE(editor);
    retype(editor, QStringLiteral(
                       "VIEW v AS SELECT id FROM customers;\nINSERT INTO customers VALUES (2, 'Brook');\n") +
                       kLong);
    Canceller cancel([editor] { return editor->statusBar1()->SimpleText(); },
                     [editor] { return editor->cmdCancel(); }, QStringLiteral("Statement 4 of 4"));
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
    start({shop()});
    ASSERT_TRUE(treeItem(QStringLiteral("v")));
    ASSERT_FALSE(main().menu(QStringLiteral("mnuVProfessional"))->Checked());
    menu(QStringLiteral("Table > Design..."));
    frmSqlCommand *editor = designWindow();
    ASSERT_TRUE(editor);
    menuIn(editor, QStringLiteral("ZOV Orud > Insert Expression"));
    EXPECT_TRUE(main().menu(QStringLiteral("mnuVProfessional"))->Checked());
    EXPECT_TRUE(menuEnabled(QStringLiteral("Table > New Object")));
    // The tree shows the editor's view again.
    ASSERT_TRUE(tree()->SelectedItem());
    EXPECT_EQ(tree()->SelectedItem()->Text(), QStringLiteral("v"));
    answer(QStringLiteral("Yes"), QStringLiteral("discard"));
    clickButton(editor, QStringLiteral("Cancel"));
}

TEST_F(RoadSqlEditorTest, AScriptWhoseCreateWordsHoldACommentKeepsItInADesign)
{
    start({shop()});
    ASSERT_TRUE(treeItem(QStringLiteral("v")));
    menu(QStringLiteral("Table > Design..."));
    frmSqlCommand *editor = designWindow();
    ASSERT_TRUE(editor);
    const QString script = m_dir->filePath(QStringLiteral("v.sql"));
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("CREATE /* the names only */ VIEW v AS SELECT name FROM customers\r\n");
    f.close();
    answerText(script, QStringLiteral("Open"));
    menuIn(editor, QStringLiteral("Design > Open..."));
    auto *text = editor->findChild<QPlainTextEdit *>(QStringLiteral("txtSql"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->toPlainText(),
              QStringLiteral("/* the names only */ VIEW v AS SELECT name FROM customers\n"));
    // Opened as it stands, nothing to discard: the button closes.
    clickButton(editor, QStringLiteral("Close"));
}

} // namespace
