// The export window between real engines, the way a user reaches it: a table window on one connection,
// Table > Export, the destination table selected on another connection, committed and read back whole from
// a connection of the destination's own; a destination gone before the start is shown, not swallowed.

#include "ComError.h"
#include "Connection.h"
#include "Conversions.h"
#include "Field.h"
#include "MainWindowFixture.h"
#include "Presenter.h"
#include "Recordset.h"
#include "StatusBar.h"
#include "TestEngines.h"
#include "frmExport.h"
#include "tbv.h"

#include <QToolButton>

using namespace Global;

namespace {

enum Engine { SQLite, PostgreSQL, MariaDB };

struct Pair
{
    Engine from, to;
};

void PrintTo(const Pair &p, std::ostream *os)
{
    const char *names[] = {"SQLite", "PostgreSQL", "MariaDB"};
    *os << names[p.from] << " to " << names[p.to];
}

class ExportWindowDb : public MainWindowFixture, public ::testing::WithParamInterface<Pair>
{
protected:
    void TearDown() override
    {
        if (frmExport *x = frmExport::existing()) {
            x->optStop->setChecked(true);
            x->Unload();
        }
        MainWindowFixture::TearDown();
    }

    QString connectionString(Engine e)
    {
        switch (e) {
        case SQLite:
            return QStringLiteral("Provider=SQLite;Data Source=") +
                   database(QStringLiteral("side.sqlite"), {});
        case PostgreSQL:
            return postgresConnectionString();
        case MariaDB:
            return mariadbConnectionString();
        }
        return {};
    }
    // Runs statements on a connection of the test's own.
    void run(const QString &cs, const QStringList &statements)
    {
        auto c = std::make_shared<ado::Connection>();
        c->Open(cs);
        for (const QString &s : statements)
            c->Execute(s);
        c->Close();
    }
    QStringList rows(const QString &cs, const QString &sql)
    {
        auto c = std::make_shared<ado::Connection>();
        c->Open(cs);
        QStringList out;
        auto rs = c->Execute(sql);
        for (; !rs->EOF_(); rs->MoveNext()) {
            QStringList cells;
            for (int i = 0; i < rs->Fields().Count(); ++i) {
                const Variant v = rs->Fields().Item(i)->Value();
                cells << (v.isNull() ? QStringLiteral("Null") : CStr(v));
            }
            out << cells.join(u'|');
        }
        rs->Close();
        c->Close();
        return out;
    }
    TreeNode *openInMain(const QString &cs)
    {
        ScopedScriptedPresenter script;
        script->answerText(cs);
        m_main->mnuFNOleDbConnection_Click();
        TreeNode *last = nullptr;
        for (TreeNode *n = tv()->node(RootKey)->Child(); n; n = n->Next())
            last = n;
        return last;
    }
    // A server connection lists every database of the server: the case's own is the one to search.
    TreeNode *ownCatalog(TreeNode *connection)
    {
        const QString own = Connections().at(Global::connectionNumber(connection->Key()))->DefaultDatabase();
        connection->setExpanded(true);
        for (TreeNode *c = connection->Child(); c; c = c->Next())
            if (c->Text() == own) {
                c->setExpanded(true);
                return c;
            }
        return connection;
    }
    void select(TreeNode *node)
    {
        tv()->setSelectedItem(node);
        m_main->treeForm()->tv1_NodeClick(node);
    }
};

TEST_P(ExportWindowDb, ATableArrivesWholeOnAnotherConnection)
{
    const QString from = connectionString(GetParam().from);
    const QString to = connectionString(GetParam().to);
    const QString text = QStringLiteral("it's \\ naïve Ωμέγα \"quoted\"");
    run(from, {QStringLiteral("CREATE TABLE xsrc (id INTEGER PRIMARY KEY, name VARCHAR(100), amount "
                              "DECIMAL(12,2))"),
               QStringLiteral("INSERT INTO xsrc VALUES (2, '', -0.01)"),
               QStringLiteral("INSERT INTO xsrc VALUES (3, NULL, NULL)")});
    {
        // The text goes in as a parameter: engines read backslashes in literals differently.
        auto c = std::make_shared<ado::Connection>();
        c->Open(from);
        c->run(QStringLiteral("INSERT INTO xsrc (id, name, amount) VALUES (1, ?, 12.34)"), {Variant(text)});
        c->Close();
    }
    run(to, {QStringLiteral("CREATE TABLE xdst (id INTEGER PRIMARY KEY, name VARCHAR(100), amount "
                            "DECIMAL(12,2))")});
    start(QString());
    TreeNode *source = openInMain(from);
    TreeNode *destination = openInMain(to);
    ASSERT_TRUE(source && destination && source != destination);

    TreeNode *src = findObject(tv(), QStringLiteral("xsrc"), ownCatalog(source));
    ASSERT_NE(src, nullptr);
    select(src);
    m_main->menu(QStringLiteral("mnuTOpen"))->action()->trigger();
    ASSERT_EQ(frmTab::windows().size(), 1u);
    frmTab *window = frmTab::windows().front();
    window->SetFocus();
    m_main->menu(QStringLiteral("mnuTExport"))->action()->trigger();
    frmExport *x = frmExport::existing();
    ASSERT_NE(x, nullptr);

    TreeNode *dst = findObject(tv(), QStringLiteral("xdst"), ownCatalog(destination));
    ASSERT_NE(dst, nullptr);
    select(dst);
    ScopedScriptedPresenter script;
    script->answer(vbYes); // the mapping
    x->optStart->click();
    ASSERT_EQ(x->state(), frmExport::Transferred) << qPrintable(script->lastMessage().prompt);
    // Nothing is visible from outside before the commit.
    EXPECT_EQ(rows(to, QStringLiteral("SELECT COUNT(*) FROM xdst")), QStringList{"0"});
    script->answer(vbNo);
    x->optStart->click();
    EXPECT_EQ(x->sbr1->SimpleText(), QStringLiteral("Export completed. Ready to start new export."));
    EXPECT_EQ(rows(to, QStringLiteral("SELECT id, name, amount FROM xdst ORDER BY id")),
              (QStringList{QStringLiteral("1|%1|12.34").arg(text), "2||-0.01", "3|Null|Null"}));

    // The destination dropped behind the program's back: the error is shown and the window stays usable.
    run(to, {QStringLiteral("DROP TABLE xdst")});
    select(dst);
    x->optStart->click();
    EXPECT_EQ(script->lastMessage().title, QStringLiteral("StartExport"));
    EXPECT_EQ(script->lastMessage().style & vbCritical, vbCritical);
    EXPECT_EQ(x->state(), frmExport::Ready);
    EXPECT_TRUE(x->optStop->isChecked());
}

std::string pairName(const ::testing::TestParamInfo<Pair> &info)
{
    const char *names[] = {"SQLite", "PostgreSQL", "MariaDB"};
    return std::string(names[info.param.from]) + "To" + names[info.param.to];
}

INSTANTIATE_TEST_SUITE_P(Pairs, ExportWindowDb,
                         ::testing::Values(Pair{SQLite, PostgreSQL}, Pair{PostgreSQL, MariaDB},
                                           Pair{MariaDB, SQLite}),
                         pairName);

} // namespace
