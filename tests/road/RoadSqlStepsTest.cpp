// The SQL editor's steps as a person meets them: the wizard's Next with nothing but undecided optional
// parts says "You have made no input" and keeps them, shown undecided until the person decides each;
// tables chosen with ZOV Orud > Select Tables stay when the person steps back; a design window of a server's
// view or procedure shows the object's date and state in its status line; and a change of many records
// says in the "Command executed" box how many it affected, on every engine.

#include "RoadHarness.h"

#include "FlexGrid.h"
#include "Form.h"
#include "Global.h"
#include "MDIForm1.h"
#include "StatusBar.h"
#include "TestEngines.h"
#include "TreeView.h"
#include "frmSqlCommand.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QListView>
#include <QMainWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

class RoadSqlStepsTest : public RoadTest
{
protected:
    void TearDown() override
    {
        // Professional mode, which the wizard's menu and the procedures need, is the program's for its
        // whole run: the person switches it off again, so that the roads after this one start as the
        // program does.
        if (m_program && m_program->mainWindow() && Global::IsProfessional())
            menu(QStringLiteral("View > Professional"));
        RoadTest::TearDown();
    }
    // A shop of three customers, two of them named alike.
    QString shop()
    {
        return sqliteFile(
            QStringLiteral("shop.sqlite"),
            {QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT)"),
             QStringLiteral("INSERT INTO customers VALUES (1, 'Ada'), (2, 'Brook'), (3, 'Ada')")});
    }
    // Empties the editor's text with the keys.
    static void clearText(QWidget *editor)
    {
        QWidget *text = editor->findChild<QWidget *>(QStringLiteral("txtSql"));
        ASSERT_TRUE(text);
        click(text);
        key(Qt::Key_A, Qt::ControlModifier);
        key(Qt::Key_Delete);
    }
    static QString editorText(QWidget *editor)
    {
        auto *text = editor->findChild<QPlainTextEdit *>(QStringLiteral("txtSql"));
        return text ? text->toPlainText() : QString();
    }
    // Chooses an entry of a list row of the editor's input panel: a click on it where the list is open,
    // else a click opens the drop-down and a click on the entry takes it.
    static void choose(QWidget *editor, int row, const QString &entry)
    {
        QWidget *choiceRow = editor->findChild<QWidget *>(QStringLiteral("choices1_%1").arg(row));
        ASSERT_TRUE(choiceRow && choiceRow->isVisible()) << row;
        auto *box = choiceRow->findChild<QComboBox *>();
        ASSERT_TRUE(box);
        const int i = box->findText(entry);
        ASSERT_GE(i, 0) << entry.toStdString();
        auto *list = choiceRow->findChild<QListView *>(QStringLiteral("list"));
        if (list && list->isVisible()) {
            click(list->viewport(), list->visualRect(list->model()->index(i, 0)).center());
        } else {
            click(box);
            ASSERT_TRUE(waitFor([box] { return box->view()->isVisible(); }, 3000)) << "the list did not open";
            // A list that has just opened takes no release of the click that opened it.
            settle(QApplication::doubleClickInterval() + 100);
            click(box->view()->viewport(), box->view()->visualRect(box->model()->index(i, 0)).center());
        }
        EXPECT_EQ(box->currentText(), entry);
    }
    static QStringList choices(QWidget *editor, int row)
    {
        QStringList out;
        QWidget *choiceRow = editor->findChild<QWidget *>(QStringLiteral("choices1_%1").arg(row));
        auto *box = choiceRow ? choiceRow->findChild<QComboBox *>() : nullptr;
        for (int i = 0; box && i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
    // The visible check rows of the editor's input panel.
    static QList<QCheckBox *> checkRows(QWidget *editor)
    {
        QList<QCheckBox *> rows;
        for (QCheckBox *c : editor->findChildren<QCheckBox *>())
            if (c->isVisible() && c->objectName().startsWith(QLatin1String("chk1_")))
                rows << c;
        return rows;
    }
    // A person's walk through a window the program waits on. Where a check fails on the way the person
    // gives up on the window with `closeWith` (Cancel discards the text), so that the road ends rather
    // than wait for a click that never comes.
    void walk(QWidget *window, const QString &closeWith, const std::function<void()> &steps)
    {
        const QPointer<QWidget> w(window);
        steps();
        if (!w || !w->isVisible())
            return;
        ADD_FAILURE() << "the walk through \"" << w->windowTitle().toStdString() << "\" stopped short";
        if (closeWith == QLatin1String("Cancel"))
            answer(QStringLiteral("Yes"), QStringLiteral("discard"));
        clickButton(w, closeWith);
    }
    // A click on a check row's box, where a person clicks it.
    static void clickBox(QCheckBox *box) { click(box, QPoint(8, box->height() / 2)); }
    // The table's rows as the window of a query shows them: each line's cells after the record column.
    static QStringList shownRows(FlexGrid *g)
    {
        QStringList rows;
        for (int r = 1; r < g->Rows(); ++r) {
            QStringList cells;
            for (int c = 1; c < g->Cols(); ++c)
                cells << g->TextMatrix(r, c);
            if (!cells.join(QString()).isEmpty())
                rows << cells.join(u'|');
        }
        return rows;
    }
};

TEST_F(RoadSqlStepsTest, NextWithOnlyUndecidedPartsAsksForADecisionAndKeepsThem)
{
    const QString file = shop();
    start({file});
    ASSERT_TRUE(treeItem(QStringLiteral("customers")));
    bool done = false;
    handleDialog(QStringLiteral("Command"), [&](QWidget *editor) {
        walk(editor, QStringLiteral("Cancel"), [&] {
            clearText(editor);
            menuIn(qobject_cast<QMainWindow *>(editor), QStringLiteral("ZOV Orud > Insert Command"));
            choose(editor, 0, QStringLiteral("DELETE command"));
            handleDialog(QStringLiteral("Select Tables"), [&](QWidget *picker) {
                walk(picker, QStringLiteral("OK"), [&] {
                    TreeNode *customers = treeItem(QStringLiteral("customers"));
                    ASSERT_TRUE(customers);
                    doubleClickTreeItem(customers);
                    clickButton(picker, QStringLiteral("OK"));
                });
            });
            clickButton(editor, QStringLiteral("Next >>"));
            // The table is the one picked; the WHERE part shows undecided.
            QList<QCheckBox *> rows = checkRows(editor);
            ASSERT_EQ(rows.size(), 1);
            EXPECT_EQ(rows.front()->text(), QStringLiteral("WHERE «search condition»"));
            EXPECT_EQ(rows.front()->checkState(), Qt::PartiallyChecked);
            clickButton(editor, QStringLiteral("Next >>"));
            EXPECT_EQ(editorText(editor),
                      QStringLiteral("DELETE FROM customers[\nWHERE «search condition»]"));

            // Nothing but the undecided part waits: the person is told, and the part stays, undecided.
            answer(QStringLiteral("OK"), QStringLiteral("You have made no input"));
            clickButton(editor, QStringLiteral("Next >>"));
            EXPECT_EQ(boxesSaying(QStringLiteral("You have made no input")), 1);
            EXPECT_EQ(editorText(editor),
                      QStringLiteral("DELETE FROM customers[\nWHERE «search condition»]"));
            rows = checkRows(editor);
            ASSERT_EQ(rows.size(), 1);
            EXPECT_EQ(rows.front()->checkState(), Qt::PartiallyChecked);

            // The person decides: a click takes the part, a second leaves it out.
            clickBox(rows.front());
            EXPECT_EQ(rows.front()->checkState(), Qt::Checked);
            clickBox(rows.front());
            EXPECT_EQ(rows.front()->checkState(), Qt::Unchecked);
            clickButton(editor, QStringLiteral("Next >>"));
            EXPECT_EQ(editorText(editor), QStringLiteral("DELETE FROM customers"));
            EXPECT_TRUE(checkRows(editor).isEmpty());
            done = true;
            clickButton(editor, QStringLiteral("OK"));
        });
    });
    answer(QStringLiteral("OK"), QStringLiteral("Command executed"));
    menu(QStringLiteral("Table > Open Command/SQL..."));
    ASSERT_TRUE(done);
    EXPECT_TRUE(waitFor([&] { return boxesSaying(QStringLiteral("Command executed")) == 1; }));
    EXPECT_EQ(sqliteValue(file, QStringLiteral("SELECT COUNT(*) FROM customers")), QStringLiteral("0"));
}

TEST_F(RoadSqlStepsTest, TablesChosenWithSelectTablesStayWhenThePersonStepsBack)
{
    const QString file = shop();
    start({file});
    ASSERT_TRUE(treeItem(QStringLiteral("customers")));
    int picks = 0;
    QStringList offered;
    handleDialog(QStringLiteral("Command"), [&](QWidget *editor) {
        walk(editor, QStringLiteral("Cancel"), [&] {
            clearText(editor);
            type(QStringLiteral("SELECT DISTINCT "));
            auto *window = qobject_cast<QMainWindow *>(editor);
            menuIn(window, QStringLiteral("ZOV Orud > Insert Expression"));
            choose(editor, 0, QStringLiteral("number"));
            clickButton(editor, QStringLiteral("Next >>"));
            EXPECT_EQ(editorText(editor), QStringLiteral("SELECT DISTINCT «@number»"));

            // The tables are chosen from the menu, by a double-click in the connections window.
            handleDialog(QStringLiteral("Select Tables"), [&](QWidget *picker) {
                ++picks;
                walk(picker, QStringLiteral("OK"), [&] {
                    TreeNode *customers = treeItem(QStringLiteral("customers"));
                    ASSERT_TRUE(customers);
                    doubleClickTreeItem(customers);
                    clickButton(picker, QStringLiteral("OK"));
                });
            });
            // Should the picker come again, the person closes it with what it shows.
            boxes().plan({QStringLiteral("Select Tables"), QString(), QString(),
                          [&](QWidget *picker) {
                              ++picks;
                              clickButton(picker, QStringLiteral("OK"));
                          },
                          true});
            menuIn(window, QStringLiteral("ZOV Orud > Select Tables"));
            ASSERT_EQ(picks, 1);

            // Back to the first step, then a field: the tables chosen are still there and offer their
            // columns.
            clickButton(editor, QStringLiteral("<< Back"));
            EXPECT_EQ(editorText(editor), QStringLiteral("SELECT DISTINCT «value expression»"));
            choose(editor, 0, QStringLiteral("field"));
            clickButton(editor, QStringLiteral("Next >>"));
            offered = choices(editor, 0);
            choose(editor, 0, QStringLiteral("name"));
            clickButton(editor, QStringLiteral("Next >>"));
            EXPECT_EQ(editorText(editor), QStringLiteral("SELECT DISTINCT name"));
            QWidget *text = editor->findChild<QWidget *>(QStringLiteral("txtSql"));
            click(text);
            key(Qt::Key_End, Qt::ControlModifier);
            type(QStringLiteral(" FROM customers ORDER BY name"));
            clickButton(editor, QStringLiteral("OK"));
        });
    });
    menu(QStringLiteral("Table > Open Command/SQL..."));
    EXPECT_EQ(picks, 1) << "the picker came again after Back";
    EXPECT_EQ(offered, (QStringList{QStringLiteral("id"), QStringLiteral("name")}));
    Form *result = waitForChild(QStringLiteral("customers1"));
    ASSERT_TRUE(result) << activeCaption().toStdString();
    FlexGrid *g = grid();
    ASSERT_TRUE(g);
    EXPECT_TRUE(waitFor([&] {
        return shownRows(g) == QStringList{QStringLiteral("Ada"), QStringLiteral("Brook")};
    })) << shownRows(g).join(u',').toStdString();
    // Nothing was changed on the way.
    EXPECT_EQ(sqliteValue(file, QStringLiteral("SELECT group_concat(name) FROM customers")),
              QStringLiteral("Ada,Brook,Ada"));
}

// ---- on the servers ----

class RoadSqlStepsServerTest : public RoadSqlStepsTest, public RoadOnEngine
{
};

TEST_P(RoadSqlStepsServerTest, ADesignWindowSaysTheObjectsDateAndState)
{
    struct Object
    {
        QString name;
        QString status; // as the engine tells it through the test's own connection
    };
    std::vector<Object> objects;
    if (postgres()) {
        run({QStringLiteral("DROP VIEW IF EXISTS road_v"), QStringLiteral("DROP TABLE IF EXISTS road_t"),
             QStringLiteral("DROP PROCEDURE IF EXISTS road_p()"),
             QStringLiteral("CREATE TABLE road_t (a INTEGER)"),
             QStringLiteral("CREATE VIEW road_v AS SELECT a FROM road_t"),
             QStringLiteral("CREATE PROCEDURE road_p() LANGUAGE sql AS $$ SELECT 1 $$")});
        // The server keeps no commit times here, so no date; what it holds is valid.
        ASSERT_EQ(rowsOn(connectionString(), QStringLiteral("SHOW track_commit_timestamp")),
                  QStringList{QStringLiteral("off")});
        objects = {{QStringLiteral("road_v"), QStringLiteral("VALID")},
                   {QStringLiteral("road_p"), QStringLiteral("VALID")}};
    } else {
        run({QStringLiteral("DROP VIEW IF EXISTS road_v"), QStringLiteral("DROP VIEW IF EXISTS road_gone"),
             QStringLiteral("DROP TABLE IF EXISTS road_t"), QStringLiteral("DROP PROCEDURE IF EXISTS road_p"),
             QStringLiteral("CREATE TABLE road_t (a INTEGER)"),
             QStringLiteral("CREATE VIEW road_v AS SELECT a FROM road_t"),
             QStringLiteral("CREATE TABLE road_x (b INTEGER)"),
             QStringLiteral("CREATE VIEW road_gone AS SELECT b FROM road_x"),
             QStringLiteral("DROP TABLE road_x"),
             QStringLiteral("CREATE PROCEDURE road_p() BEGIN SELECT 1; END")});
        const QStringList changed =
            rowsOn(connectionString(),
                   QStringLiteral("SELECT CAST(LAST_ALTERED AS DATETIME), 'VALID' FROM "
                                  "information_schema.ROUTINES WHERE ROUTINE_SCHEMA = DATABASE() "
                                  "AND ROUTINE_NAME = 'road_p'"));
        ASSERT_EQ(changed.size(), 1);
        objects = {{QStringLiteral("road_v"), QStringLiteral("VALID")},
                   {QStringLiteral("road_gone"), QStringLiteral("INVALID")},
                   {QStringLiteral("road_p"), changed.front()}};
    }
    start();
    TreeNode *database = connectTo(server());
    ASSERT_TRUE(database);
    const QString databaseName = database->Text();
    // Procedures show in the connections window in professional mode, which reads the catalogs anew.
    menu(QStringLiteral("View > Professional"));
    database = treeItem(databaseName);
    ASSERT_TRUE(database);
    for (const Object &o : objects) {
        SCOPED_TRACE(o.name.toStdString());
        ASSERT_TRUE(treeItem(o.name, database));
        // In professional mode the Table menu is the Object menu.
        menu(QStringLiteral("Object > Design..."));
        frmSqlCommand *editor = sqlEditorWindow(true);
        ASSERT_TRUE(editor);
        EXPECT_TRUE(editorText(editor).contains(o.name)) << editorText(editor).toStdString();
        EXPECT_EQ(editor->statusBar1()->SimpleText(), o.status);
        // Meanwhile the main window is used as a person does, and the line stays.
        click(tree());
        EXPECT_EQ(editor->statusBar1()->SimpleText(), o.status);
        clickButton(editor, QStringLiteral("Close"));
        ASSERT_TRUE(waitFor([&] { return !sqlEditorWindow(true); }));
    }
    run(postgres()
            ? QStringList{QStringLiteral("DROP VIEW road_v"), QStringLiteral("DROP TABLE road_t"),
                          QStringLiteral("DROP PROCEDURE road_p()")}
            : QStringList{QStringLiteral("DROP VIEW road_v"), QStringLiteral("DROP VIEW road_gone"),
                          QStringLiteral("DROP TABLE road_t"), QStringLiteral("DROP PROCEDURE road_p")});
}

INSTANTIATE_TEST_SUITE_P(Servers, RoadSqlStepsServerTest,
                         ::testing::Values(RoadEngine::PostgreSQL, RoadEngine::MariaDB), roadEngineName);

// ---- a change of many records, on every engine ----

class RoadSqlStepsCountTest : public RoadSqlStepsTest, public RoadOnEngine
{
};

TEST_P(RoadSqlStepsCountTest, AnUpdateOfManyRecordsSaysHowManyInTheBox)
{
    QStringList rows;
    for (int i = 1; i <= 60; ++i)
        rows << QStringLiteral("(%1, %2)").arg(i).arg(i * 10);
    const QStringList make{QStringLiteral("DROP TABLE IF EXISTS road_many"),
                           QStringLiteral("CREATE TABLE road_many (id INTEGER PRIMARY KEY, n INTEGER)"),
                           QStringLiteral("INSERT INTO road_many VALUES ") + rows.join(u',')};
    const QString sum = QStringLiteral("SELECT SUM(n) FROM road_many");
    const auto total = [&] { return value(sum); };
    if (sqlite()) {
        m_file = sqliteFile(QStringLiteral("many.sqlite"), make);
        start({m_file});
        ASSERT_TRUE(treeItem(QStringLiteral("road_many")));
    } else {
        run(make);
        start();
        TreeNode *database = connectTo(server());
        ASSERT_TRUE(database);
        ASSERT_TRUE(treeItem(QStringLiteral("road_many"), database));
    }
    const QString before = total();
    handleDialog(QStringLiteral("Command"), [this](QWidget *editor) {
        walk(editor, QStringLiteral("Cancel"), [&] {
            clearText(editor);
            type(QStringLiteral("UPDATE road_many SET n = n + 1 WHERE id <= 51"));
            clickButton(editor, QStringLiteral("OK"));
        });
    });
    QString said;
    QString statusMeanwhile;
    handleDialog(QStringLiteral("Command executed"), [&](QWidget *box) {
        auto *m = qobject_cast<QMessageBox *>(box);
        said = m ? m->text() : QString();
        statusMeanwhile = main().statusBar1()->SimpleText();
        clickButton(box, QStringLiteral("OK"));
    });
    menu(QStringLiteral("Table > Open Command/SQL..."));
    ASSERT_TRUE(waitFor([&] { return !said.isEmpty(); }));
    EXPECT_EQ(said, QStringLiteral("Command executed\n51 records affected"));
    EXPECT_EQ(statusMeanwhile, QStringLiteral("51 records affected"));
    EXPECT_EQ(main().statusBar1()->SimpleText(), QStringLiteral("51 records affected"));
    EXPECT_EQ(total().toLongLong(), before.toLongLong() + 51);
    if (!sqlite())
        run(QStringLiteral("DROP TABLE road_many"));
}

INSTANTIATE_TEST_SUITE_P(Engines, RoadSqlStepsCountTest,
                         ::testing::Values(RoadEngine::SQLite, RoadEngine::PostgreSQL, RoadEngine::MariaDB),
                         roadEngineName);

} // namespace
