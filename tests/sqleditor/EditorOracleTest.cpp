// Designs of Oracle objects in the SQL editor, on a connection that only says it is Oracle's
// ("OraOLEDB.Oracle.1", tests/workspace/FakeOracle.h): what the editor reads from the dictionary, the
// block it sends to run a design, and the compiler's lines it shows from ALL_ERRORS.

#include "../workspace/FakeOracle.h"
#include "EditorDbFixture.h"
#include "MenuItem.h"
#include "OracleText.h"
#include "StatusBar.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTextCursor>

namespace {

const QStringList dictionaryRows{
    QStringLiteral(
        "INSERT INTO ALL_SOURCE VALUES ('SCOTT', 'PAY', 'PACKAGE', 2, '  PROCEDURE run;\nEND pay;')"),
    QStringLiteral("INSERT INTO ALL_SOURCE VALUES ('SCOTT', 'PAY', 'PACKAGE', 1, 'PACKAGE pay AS\n')"),
    QStringLiteral(
        "INSERT INTO ALL_OBJECTS VALUES ('SCOTT', 'PAY', 'PACKAGE', '2026-01-02 10:11:12', 'INVALID')"),
    QStringLiteral("INSERT INTO ALL_ERRORS VALUES ('SCOTT', 'PAY', 'PACKAGE', 2, 3, 5, "
                   "'PLS-00103: Encountered the symbol \"END\"\nwhen expecting one of: ;')"),
    QStringLiteral(
        "INSERT INTO ALL_ERRORS VALUES ('SCOTT', 'PAY', 'PACKAGE', 1, 2, 1, 'PL/SQL: Declaration ignored')"),
    QStringLiteral("INSERT INTO ALL_ERRORS VALUES ('SCOTT', 'OTHER', 'PACKAGE', 1, 9, 9, 'not this one')"),
    QStringLiteral(
        "INSERT INTO ALL_SEQUENCES VALUES ('SCOTT', 'IDS', 1, '999999999999999999999999999', 1, 'N', "
        "'N', 0, 1)"),
    QStringLiteral("INSERT INTO ALL_OBJECTS VALUES ('SCOTT', 'IDS', 'SEQUENCE', '2026-01-03', 'VALID')"),
    // A view whose table was dropped: neither it nor its query runs any more.
    QStringLiteral("INSERT INTO ALL_VIEWS VALUES ('SCOTT', 'ORPHAN', 'SELECT ENAME FROM GONE')"),
};

class OracleDesign : public EditorDb
{
protected:
    frmSqlCommand *design(TreeNode *node, int type, const QString &source = {})
    {
        m_tree->SelectNode(node);
        auto *e = new frmSqlCommand;
        if (!e->PopDesign(type, source)) {
            delete e;
            return nullptr;
        }
        return e;
    }
};

TEST_F(OracleDesign, APackageOpensWithoutItsHeaderAndRunsInsideTheBlockShowingTheCompilersLines)
{
    fakeoracle::Server server(m_dir->path(), dictionaryRows);
    TreeNode *c = fakeoracle::openConnection(m_tv, server, &m_cnn);
    TreeNode *pay = fakeoracle::objectNode(c, QStringLiteral("SCOTT"), QStringLiteral("Packages"),
                                           QStringLiteral("PAY"), otPackage);
    ScopedScriptedPresenter script;
    server.takeSent();
    frmSqlCommand *e = design(pay, otPackage);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(server.takeSent().contains(QStringLiteral(
        "SELECT TEXT FROM ALL_SOURCE WHERE OWNER = 'SCOTT' AND NAME = 'PAY' AND TYPE = 'PACKAGE' "
        "ORDER BY LINE")));
    EXPECT_EQ(e->variant(), 1);
    // The name is completed with its owner, as the node it came from says.
    EXPECT_EQ(e->text(), QStringLiteral("PACKAGE SCOTT.pay AS\r\n  PROCEDURE run;\r\nEND pay;"));
    EXPECT_EQ(e->txtVariant()->text(), QStringLiteral("CREATE / CREATE OR REPLACE "));
    EXPECT_EQ(e->statusBar1()->SimpleText(), QStringLiteral("2026-01-02 10:11:12 INVALID"));

    // The provider runs a design only inside its PL/SQL block; the engine here refuses the block, and the
    // pane shows that refusal and then the compiler's lines of this object, in their order.
    e->cmdOK_Click();
    const QStringList sent = server.takeSent();
    EXPECT_TRUE(sent.contains(OracleText::plsqlBlock(
        QStringLiteral("CREATE OR REPLACE PACKAGE SCOTT.pay AS\r\n  PROCEDURE run;\r\nEND pay;"))))
        << sent.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(sent.contains(QStringLiteral("SELECT LINE, POSITION, TEXT FROM ALL_ERRORS WHERE OWNER = "
                                             "'SCOTT' AND NAME = 'PAY' ORDER BY SEQUENCE")));
    const QString pane = e->txtError()->toPlainText();
    EXPECT_TRUE(
        pane.endsWith(QStringLiteral("\n2/1\tPL/SQL: Declaration ignored\n3/5\tPLS-00103: Encountered the "
                                     "symbol \"END\"\nwhen expecting one of: ;")))
        << pane.toStdString();
    EXPECT_FALSE(pane.contains(QLatin1String("not this one")));
    EXPECT_EQ(script->unanswered(), 0);
    delete e;

    // A new package from its template goes in with the create header.
    m_tree->SelectNode(c);
    frmSqlCommand *n = design(c, otPackage, QStringLiteral("CREATE PACKAGE fresh AS\r\nEND fresh;"));
    ASSERT_NE(n, nullptr);
    EXPECT_TRUE(n->isNewObject());
    server.takeSent();
    n->cmdOK_Click();
    EXPECT_TRUE(server.takeSent().contains(
        OracleText::plsqlBlock(QStringLiteral("CREATE PACKAGE fresh AS\r\nEND fresh;"))));
    delete n;
}

TEST_F(OracleDesign, ASequenceWithoutCacheOpensWithNoCacheAndItsAlterTerms)
{
    fakeoracle::Server server(m_dir->path(), dictionaryRows);
    TreeNode *c = fakeoracle::openConnection(m_tv, server, &m_cnn);
    TreeNode *ids = fakeoracle::objectNode(c, QStringLiteral("SCOTT"), QStringLiteral("Sequences"),
                                           QStringLiteral("IDS"), otSequence);
    ScopedScriptedPresenter script;
    frmSqlCommand *e = design(ids, otSequence);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->text(), QStringLiteral("SEQUENCE SCOTT.IDS\r\nNOCACHE\r\n"));
    EXPECT_EQ(e->header(2), QStringLiteral("ALTER "));
    // A sequence's date and state come from the dialect's status term.
    EXPECT_EQ(e->statusBar1()->SimpleText(), QStringLiteral("2026-01-03 VALID"));
    EXPECT_TRUE(e->menu(QStringLiteral("mnuSAppAlterSequenceTerms"))->Visible());

    // Its alter terms go at the end of the text, wherever the caret stands, as optional parts to tick;
    // ticked and answered, they become the options the alter statement sends.
    QTextCursor start = e->txtSql()->textCursor();
    start.setPosition(0);
    e->txtSql()->setTextCursor(start);
    e->menu(QStringLiteral("mnuSAppAlterSequenceTerms"))->action()->trigger();
    EXPECT_EQ(script->unanswered(), 0);
    EXPECT_TRUE(script->asked().empty()) << "no message, only the terms";
    const QString terms = QStringLiteral("[INCREMENT BY \u00AB@:increment:number\u00BB\r\n]");
    EXPECT_TRUE(e->text().startsWith(QStringLiteral("SEQUENCE SCOTT.IDS\r\nNOCACHE\r\n") + terms))
        << e->text().toStdString();
    ASSERT_GE(e->panel()->checkRowCount(), 6);
    EXPECT_EQ(e->panel()->checkRow(0)->text(), QStringLiteral("INCREMENT BY \u00AB@:increment:number\u00BB"));
    EXPECT_TRUE(e->cmdNext()->isEnabled());
    EXPECT_FALSE(e->cmdOK()->isEnabled()) << "the terms are answered before the design runs";
    for (int i = 0; i < e->panel()->checkRowCount(); ++i)
        e->panel()->checkRow(i)->setCheckState(i == 0 ? Qt::Checked : Qt::Unchecked);
    e->cmdNext_Click();
    ASSERT_EQ(e->panel()->fieldRowCount(), 1);
    EXPECT_EQ(e->panel()->fieldCaption(0), QStringLiteral("increment"));
    e->panel()->fieldRow(0).field->setText(QStringLiteral("5"));
    e->cmdNext_Click();
    EXPECT_TRUE(e->cmdOK()->isEnabled());
    EXPECT_EQ(e->executeText(), QStringLiteral("ALTER SEQUENCE SCOTT.IDS\r\nNOCACHE\r\nINCREMENT BY 5\r\n"));
    delete e;
}

// A view whose table was dropped still opens its design with its text, so the user can mend it: its
// column lists, which only a running query gives, are left out.
TEST_F(OracleDesign, AViewThatNoLongerRunsOpensWithItsText)
{
    fakeoracle::Server server(m_dir->path(), dictionaryRows);
    TreeNode *c = fakeoracle::openConnection(m_tv, server, &m_cnn);
    TreeNode *orphan = fakeoracle::objectNode(c, QStringLiteral("SCOTT"), QStringLiteral("Views"),
                                              QStringLiteral("ORPHAN"), otView);
    ScopedScriptedPresenter script;
    frmSqlCommand *e = design(orphan, otView);
    ASSERT_NE(e, nullptr) << "the design opens";
    EXPECT_EQ(e->text(), QStringLiteral("VIEW SCOTT.ORPHAN AS\r\nSELECT ENAME FROM GONE"));
    EXPECT_EQ(e->variant(), 1);
    EXPECT_FALSE(told(*script, QStringLiteral("can't be retrieved")));
    delete e;
}

} // namespace
