// The SQL wizard in the editor's window on the offscreen platform, over an SQLite file, with the user's
// answers scripted: terms inserted at the caret, the buttons, the rows of each kind, Next by a
// double-click, Back, the data-type questions, and the table and field pickers.

#include "CNode.h"
#include "EditorDbFixture.h"
#include "FileBytes.h"
#include "MenuItem.h"
#include "SqlWizard.h"
#include "WizardText.h"
#include "frmSelectTables.h"
#include "grd.h"
#include "split.h"
#include "txt.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

namespace {

class WizardWindow : public EditorDb
{
protected:
    void SetUp() override
    {
        EditorDb::SetUp();
        const QString file = m_dir->filePath(QStringLiteral("w.db"));
        writeBytes(file, QByteArray());
        m_conn = openConnection(QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(file));
        m_cnn->Execute(
            QStringLiteral("CREATE TABLE \"wz ord\" (id INTEGER, \"to\"\"t\" NUMERIC, note TEXT)"));
        m_cnn->Execute(QStringLiteral("CREATE TABLE wz_cust (id INTEGER, name TEXT)"));
        CConnection c(m_conn);
        DataBases::LoadCatalogs(&c);
        m_tree->SelectNode(m_conn);
    }
    void TearDown() override
    {
        if (frmSelectTables *p = frmSelectTables::instance()) {
            p->Hide();
            p->grd1()->setRows(0);
        }
        EditorDb::TearDown();
    }
    // Runs `step` inside command entry on a new editor; the step ends the entry.
    QString entry(frmSqlCommand *e, const QString &text, const std::function<void()> &step)
    {
        QTimer::singleShot(0, e, step);
        return e->Pop(QString(), QStringLiteral("Open Command"), text, QString(), QString(), QString(), -1);
    }
    static QStringList labels(InputPanel *p)
    {
        QStringList out;
        for (int i = 0; i < p->checkRowCount(); ++i)
            out << QStringLiteral("C:") + p->checkRow(i)->text();
        for (int i = 0; i < p->fieldRowCount(); ++i)
            out << QStringLiteral("F:") + p->fieldCaption(i);
        return out;
    }
};

TEST_F(WizardWindow, InsertedTermStepsForwardAndBackWithTheButtons)
{
    ScopedScriptedPresenter script;
    script->answer(vbOK);
    auto *e = new frmSqlCommand;
    const QString result = entry(e, QStringLiteral("SELECT ab"), [&] {
        QTextCursor c = e->txtSql()->textCursor();
        c.setPosition(8);
        e->txtSql()->setTextCursor(c);
        e->mnuSInsExpression_Click();
        // In the middle of a word the term gets a line of its own.
        EXPECT_EQ(e->text(), g(QStringLiteral("SELECT a\r\n<value expression>\r\nb")));
        InputPanel *p = e->panel();
        EXPECT_TRUE(p->isVisible());
        EXPECT_EQ(labels(p), QStringList{QStringLiteral("F:value expression")});
        EXPECT_EQ(choices(p, 0),
                  (QStringList{QStringLiteral("field"), QStringLiteral("number"), QStringLiteral("literal"),
                               QStringLiteral("function"), QStringLiteral("calculation")}));
        // Rows wait: Next is the default, Execute cannot run the text.
        EXPECT_TRUE(e->cmdNext()->isVisible() && e->cmdNext()->isEnabled() && e->cmdNext()->isDefault());
        EXPECT_FALSE(e->cmdOK()->isEnabled());
        EXPECT_FALSE(e->menu(QStringLiteral("mnuDExecute"))->Enabled());
        EXPECT_FALSE(e->cmdBack()->isEnabled());

        // Nothing chosen: the user is told and nothing changes.
        e->cmdNext_Click();
        EXPECT_EQ(script->asked().size(), 1u);
        EXPECT_EQ(script->asked().back().prompt, QStringLiteral("You have made no input"));
        EXPECT_EQ(e->wizard().stepIndex(), 0);

        choose(p, 0, QStringLiteral("number"));
        e->cmdNext_Click();
        EXPECT_EQ(e->text(), g(QStringLiteral("SELECT a\r\n<@number>\r\nb")));
        EXPECT_TRUE(e->cmdBack()->isEnabled());
        ASSERT_EQ(p->fieldRowCount(), 1);
        p->fieldRow(0).field->setText(QStringLiteral("2.5"));
        // A double-click in a field row is Next.
        QTest::mouseDClick(p->fieldRow(0).field->textBox(), Qt::LeftButton);
        EXPECT_EQ(e->text(), QStringLiteral("SELECT a\r\n2.5\r\nb"));
        EXPECT_FALSE(p->isVisible());
        EXPECT_TRUE(e->cmdOK()->isEnabled() && e->cmdOK()->isDefault());
        EXPECT_FALSE(e->cmdNext()->isEnabled());
        EXPECT_TRUE(e->menu(QStringLiteral("mnuDExecute"))->Enabled());

        // Back returns each step with its answers; at the first step Back is disabled.
        e->cmdBack_Click();
        EXPECT_EQ(e->text(), g(QStringLiteral("SELECT a\r\n<@number>\r\nb")));
        EXPECT_EQ(p->fieldRow(0).field->Text(), QStringLiteral("2.5"));
        e->cmdBack_Click();
        EXPECT_EQ(p->fieldRow(0).choices->currentText(), QStringLiteral("number"));
        EXPECT_FALSE(e->cmdBack()->isEnabled());
        e->cmdNext_Click();
        e->cmdNext_Click();
        EXPECT_EQ(e->text(), QStringLiteral("SELECT a\r\n2.5\r\nb"));
        e->cmdOK_Click();
    });
    EXPECT_EQ(result, QStringLiteral("SELECT a\r\n2.5\r\nb"));
}

TEST_F(WizardWindow, RowsOfEachKindAndPlaceholdersWrittenByHand)
{
    ScopedScriptedPresenter script;
    script->answer(vbYes); // discard the changes
    auto *e = new frmSqlCommand;
    entry(e, g(QStringLiteral("SELECT [DISTINCT] <?x>, <?x> FROM t WHERE <#=nm> = {1|:two:2}")), [&] {
        // Placeholders in the text the entry began with: Next expands them, Execute waits.
        EXPECT_TRUE(e->cmdNext()->isVisible() && e->cmdNext()->isEnabled());
        EXPECT_FALSE(e->cmdOK()->isEnabled());
        e->cmdNext_Click();
        InputPanel *p = e->panel();
        EXPECT_EQ(labels(p), (QStringList{QStringLiteral("C:DISTINCT"), QStringLiteral("F:x"),
                                          QStringLiteral("F:nm name"), QStringLiteral("F:1|:two:2")}));
        EXPECT_EQ(p->checkRow(0)->checkState(), Qt::PartiallyChecked);
        EXPECT_EQ(choices(p, 2), (QStringList{QStringLiteral("1"), QStringLiteral("two")}));
        p->checkRow(0)->setCheckState(Qt::Unchecked);
        p->fieldRow(0).field->setText(QStringLiteral("a"));
        p->fieldRow(1).choices->setEditText(QStringLiteral("n1"));
        choose(p, 2, QStringLiteral("two"));
        e->cmdNext_Click();
        EXPECT_EQ(e->text(), QStringLiteral("SELECT a, a FROM t WHERE n1 = 2"));
        // A closing mark typed by hand offers Next again; the name typed before is offered.
        e->txtSql()->moveCursor(QTextCursor::End);
        e->txtSql()->insertPlainText(g(QStringLiteral(" AND <#=nm>")));
        EXPECT_TRUE(e->cmdNext()->isEnabled() && e->cmdNext()->isVisible());
        e->cmdNext_Click();
        EXPECT_EQ(choices(p, 0), QStringList{QStringLiteral("n1")});
        e->cmdCancel_Click();
    });
}

// An optional part shows undecided until the user decides it with a click: yes, then no, never back to
// undecided but through Delete. Next with nothing decided says so and keeps every row and the text.
TEST_F(WizardWindow, UndecidedPartsShowSoAndWaitForTheUsersClicks)
{
    ScopedScriptedPresenter script;
    script->answer(vbOK);
    auto *e = new frmSqlCommand;
    const QString result = entry(e, g(QStringLiteral("SELECT [DISTINCT ]*\r\nFROM t[ WHERE id = 1]")), [&] {
        e->cmdNext_Click();
        InputPanel *p = e->panel();
        ASSERT_EQ(p->checkRowCount(), 2);
        const QString before = e->text();
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(p->checkRow(i)->checkState(), Qt::PartiallyChecked) << i;

        e->cmdNext_Click();
        ASSERT_EQ(script->asked().size(), 1u);
        EXPECT_EQ(script->asked().back().prompt, QStringLiteral("You have made no input"));
        EXPECT_EQ(e->text(), before);
        EXPECT_EQ(p->checkRowCount(), 2);
        EXPECT_TRUE(p->checkRow(1)->isVisible());
        EXPECT_EQ(p->checkRow(1)->checkState(), Qt::PartiallyChecked);

        QCheckBox *distinct = p->checkRow(0);
        const struct
        {
            const char *input;
            Qt::CheckState after;
        } steps[] = {{"click", Qt::Checked},
                     {"click", Qt::Unchecked},
                     {"click", Qt::Checked},
                     {"Delete", Qt::PartiallyChecked},
                     {"Space", Qt::Checked}};
        for (const auto &step : steps) {
            SCOPED_TRACE(step.input);
            if (QLatin1String(step.input) == QLatin1String("click"))
                QTest::mouseClick(distinct, Qt::LeftButton, {}, QPoint(6, distinct->height() / 2));
            else
                QTest::keyClick(distinct, QLatin1String(step.input) == QLatin1String("Delete")
                                              ? Qt::Key_Delete
                                              : Qt::Key_Space);
            EXPECT_EQ(distinct->checkState(), step.after);
        }
        QCheckBox *where = p->checkRow(1);
        QTest::mouseClick(where, Qt::LeftButton, {}, QPoint(6, where->height() / 2));
        QTest::mouseClick(where, Qt::LeftButton, {}, QPoint(6, where->height() / 2));
        e->cmdNext_Click();
        EXPECT_EQ(e->text(), QStringLiteral("SELECT DISTINCT *\r\nFROM t"));
        EXPECT_TRUE(e->cmdOK()->isEnabled());
        e->cmdOK_Click();
    });
    EXPECT_EQ(result, QStringLiteral("SELECT DISTINCT *\r\nFROM t"));
    EXPECT_EQ(script->asked().size(), 1u);
}

// A row of up to eleven alternatives shows them open, as high as they need, and the rows below follow
// it; more alternatives take a drop-down of the usual height. A click in the open list chooses.
TEST_F(WizardWindow, AFewAlternativesAreAnOpenListAsHighAsTheyNeed)
{
    ScopedScriptedPresenter script;
    script->answer(vbYes); // discard the changes
    auto *e = new frmSqlCommand;
    entry(e, g(QStringLiteral("SELECT {a|b|c}, <@x>, {1|2|3|4|5|6|7|8|9|10|11|12}, {p|q}, <@y>")), [&] {
        e->cmdNext_Click();
        InputPanel *p = e->panel();
        ASSERT_EQ(p->fieldRowCount(), 5);
        struct Row
        {
            bool open;
            int height;
        } rows[] = {{true, 76}, {false, 35}, {false, 35}, {true, 59}, {false, 35}};
        int top = p->fieldRow(0).field->y();
        for (int i = 0; i < 5; ++i) {
            const InputPanel::FieldRow &f = p->fieldRow(i);
            EXPECT_EQ(f.field->y(), top) << i;
            EXPECT_EQ(f.field->height(), rows[i].height) << i;
            EXPECT_EQ(f.list->isVisibleTo(p), rows[i].open) << i;
            if (rows[i].open) {
                EXPECT_FALSE(f.choices->isVisibleTo(p)) << i;
                EXPECT_EQ(f.choiceRow->height(), rows[i].height) << i;
            }
            top += rows[i].height + 2;
        }
        EXPECT_EQ(p->picClient()->height(), top);
        EXPECT_EQ(choices(p, 2).size(), 12);

        const QListView *list = p->fieldRow(0).list;
        const QRect b = list->visualRect(list->model()->index(1, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, b.center());
        EXPECT_EQ(p->fieldRow(0).choices->currentText(), QStringLiteral("b"));
        choose(p, 2, QStringLiteral("12"));
        choose(p, 3, QStringLiteral("q"));
        EXPECT_EQ(p->fieldRow(3).list->currentIndex().row(), 1) << "the list shows the choice made";
        p->fieldRow(1).field->setText(QStringLiteral("x1"));
        p->fieldRow(4).field->setText(QStringLiteral("y1"));
        e->cmdNext_Click();
        EXPECT_EQ(e->text(), QStringLiteral("SELECT b, x1, 12, q, y1"));
        e->cmdCancel_Click();
    });
}

TEST_F(WizardWindow, DataTypeRowAsksForItsParameters)
{
    ScopedScriptedPresenter script;
    script->answerText(QStringLiteral("10")).answerCancel().answer(vbYes);
    auto *e = new frmSqlCommand;
    entry(e, g(QStringLiteral("CREATE TABLE x (a <@data type>)")), [&] {
        e->cmdNext_Click();
        InputPanel *p = e->panel();
        ASSERT_EQ(p->fieldRowCount(), 1);
        QComboBox *c = p->fieldRow(0).choices;
        const int numeric = c->findText(QStringLiteral("NUMERIC(precision,scale)"));
        ASSERT_GE(numeric, 0);
        c->setCurrentIndex(numeric);
        emit c->activated(numeric);
        // precision answered, scale cancelled: the asking ends there.
        ASSERT_EQ(script->asked().size(), 2u);
        EXPECT_EQ(script->asked()[0].prompt, QStringLiteral("precision"));
        EXPECT_EQ(script->asked()[0].title, QStringLiteral("Parameter for data type NUMERIC"));
        EXPECT_EQ(c->currentText(), QStringLiteral("NUMERIC(10)"));
        // Choosing the completed value again asks nothing.
        emit c->activated(c->currentIndex());
        EXPECT_EQ(script->asked().size(), 2u);
        e->cmdNext_Click();
        EXPECT_EQ(e->text(), QStringLiteral("CREATE TABLE x (a NUMERIC(10))"));
        e->cmdCancel_Click();
    });
}

TEST_F(WizardWindow, PickersGiveTablesWithAliasesAndTheFieldList)
{
    ScopedScriptedPresenter script;
    script->answer(vbYes);
    int showings = 0;
    answerPickers(
        [&](frmSelectTables *t) {
            if (++showings == 1) {
                EXPECT_EQ(t->grd1()->Rows(), 0);
                addTable(t, QStringLiteral("wz ord"), QStringLiteral("o"));
                addTable(t, QStringLiteral("wz_cust"), QString());
                EXPECT_EQ(t->grd1()->Text(1, 0), QStringLiteral("Tables"));
                EXPECT_EQ(t->grd1()->Text(1, 2), QStringLiteral("\"wz ord\""));
            } else {
                // The rows of the last pick are still there, ticked as they were left.
                EXPECT_EQ(t->grd1()->Rows(), 2);
                t->grd1()->letValue(1, 1, false);
                t->grd1()->letValue(2, 1, false);
            }
        },
        [](frmFieldList *l) {
            EXPECT_EQ(l->grd1()->Text(2, 2), QStringLiteral("o.\"to\"\"t\""));
            l->grd1()->letValue(2, 1, true);
            l->grd1()->setText(2, 3, QStringLiteral("the total"));
            l->grd1()->letValue(5, 1, true);
        });
    auto *e = new frmSqlCommand;
    entry(e, g(QStringLiteral("SELECT <field list> FROM <single table reference>")), [&] {
        e->cmdNext_Click();
        EXPECT_EQ(e->text(),
                  g(QStringLiteral("SELECT o.\"to\"\"t\" AS \"the total\", wz_cust.name FROM <@single table "
                                   "reference>")));
        InputPanel *p = e->panel();
        EXPECT_EQ(choices(p, 0), (QStringList{QStringLiteral("\"wz ord\" AS o"), QStringLiteral("wz_cust")}));
        // An empty pick: no tables, empty lists, no table value.
        e->mnuSSelectTables_Click();
        EXPECT_FALSE(e->wizard().selectedTables());
        e->cmdCancel_Click();
    });
    // The expansion after the empty pick asks again: the text still needs a table.
    EXPECT_EQ(showings, 3);
}

TEST_F(WizardWindow, TheConnectionsWindowOffersOnlyThePickersConnection)
{
    // A second connection: its nodes are not offered while the pick runs on the first.
    const QString other = m_dir->filePath(QStringLiteral("o.db"));
    writeBytes(other, QByteArray());
    TreeNode *second = openConnection(QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(other));
    m_tree->SelectNode(m_conn);
    bool checked = false;
    answerPickers([&](frmSelectTables *t) {
        CConnection first(m_conn);
        CConnection two(second);
        EXPECT_TRUE(t->fValidConnection(first));
        EXPECT_FALSE(t->fValidConnection(two));
        EXPECT_EQ(CTree::instance().tablePicker(), t);
        checked = true;
    });
    frmSelectTables *t = frmSelectTables::instance();
    const Variant picked = t->Pop();
    EXPECT_TRUE(checked);
    EXPECT_TRUE(picked.isEmpty());
    // The mode ends with the pick and the node selected before it is selected again.
    EXPECT_EQ(CTree::instance().tablePicker(), nullptr);
    EXPECT_EQ(m_tv.SelectedItem(), m_conn);
}

// Drags the bar by `dy` pixels with the left button, as the user does.
void dragBar(split *s, int dy)
{
    QTest::mousePress(s, Qt::LeftButton, {}, QPoint(10, 3));
    QMouseEvent move(QEvent::MouseMove, QPointF(10, 3 + dy), s->mapToGlobal(QPointF(10, 3 + dy)),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(s, &move);
    QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(10, 3 + dy));
}

TEST_F(WizardWindow, PanelAndErrorPaneShareTheBarEachWhereTheUserLeftIt)
{
    ScopedScriptedPresenter script;
    auto *e = new frmSqlCommand;
    entry(e, QStringLiteral("SELECT "), [&] {
        e->resize(600, 600);
        QCoreApplication::processEvents();
        split *s = e->split1();
        InputPanel *p = e->panel();
        const int h = s->parentWidget()->height();
        // Text above the bar, the pane below it down to the window's foot.
        auto below = [&](QWidget *pane) {
            EXPECT_TRUE(pane->isVisible());
            EXPECT_TRUE(s->isVisible());
            EXPECT_EQ(e->txtSql()->geometry().bottom() + 1, s->y());
            EXPECT_EQ(pane->y(), s->y() + s->height());
            EXPECT_GT(pane->height(), 0);
            EXPECT_LT(pane->geometry().bottom(), h);
            EXPECT_GE(pane->geometry().bottom(), h - 10);
        };

        e->showError(QStringLiteral("Statement 1: SELECT\nsyntax error"));
        below(e->txtError());
        EXPECT_NEAR(s->Position(), 0.5, 0.01);
        dragBar(s, 120);
        below(e->txtError());
        const double errorAt = s->Position();
        EXPECT_GT(errorAt, 0.6);

        // The wizard's rows take the error pane's place, at the panel's own proportion.
        e->txtSql()->moveCursor(QTextCursor::End);
        e->mnuSInsExpression_Click();
        EXPECT_FALSE(e->txtError()->isVisible());
        below(p);
        EXPECT_NEAR(s->Position(), 0.3, 0.01);
        dragBar(s, -60);
        below(p);
        const double panelAt = s->Position();
        EXPECT_LT(panelAt, 0.25);

        // No rows and no error: the text fills the window and the bar goes.
        choose(p, 0, QStringLiteral("number"));
        e->cmdNext_Click();
        p->fieldRow(0).field->setText(QStringLiteral("7"));
        e->cmdNext_Click();
        EXPECT_FALSE(p->isVisible());
        EXPECT_FALSE(s->isVisible());
        EXPECT_GE(e->txtSql()->geometry().bottom(), h - 10);

        // Each pane comes back where the user left the bar for it.
        e->showError(QStringLiteral("again"));
        below(e->txtError());
        EXPECT_NEAR(s->Position(), errorAt, 0.01);
        e->mnuSInsExpression_Click();
        below(p);
        EXPECT_NEAR(s->Position(), panelAt, 0.01);
        e->setDirty(false);
        e->cmdCancel_Click();
    });
}

TEST_F(WizardWindow, BackAfterAFailedCommandEntry)
{
    ScopedScriptedPresenter script;
    script->answer(vbYes);
    frmSqlCommand *e = frmSqlCommand::defaultInstance();
    const QString accepted = entry(e, QString(), [&] {
        e->mnuSInsExpression_Click();
        choose(e->panel(), 0, QStringLiteral("number"));
        e->cmdNext_Click();
        e->panel()->fieldRow(0).field->setText(QStringLiteral("7"));
        e->cmdNext_Click();
        e->cmdOK_Click();
    });
    EXPECT_EQ(accepted, QStringLiteral("7"));
    QCoreApplication::processEvents();
    // The caller shows the accepted text again with its error: the user can step back.
    e = frmSqlCommand::defaultInstance();
    bool backEnabled = false;
    QString afterBack;
    QTimer::singleShot(0, e, [&] {
        backEnabled = e->cmdBack()->isEnabled() && e->cmdBack()->isVisible();
        e->cmdBack_Click();
        afterBack = e->text();
        e->cmdCancel_Click();
    });
    e->Pop(QString(), QStringLiteral("Open Command"), accepted, QString(), QString(),
           QStringLiteral("failed"), -1);
    EXPECT_TRUE(backEnabled);
    EXPECT_EQ(afterBack, g(QStringLiteral("<@number>")));
}

} // namespace
