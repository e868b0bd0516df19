#pragma once
// The editor tests' fixture: a connections tree of its own with a connection opened as the main window
// opens it, Open Command/SQL driven through the editor's default instance.

#include "CConnection.h"
#include "CNode.h"
#include "COConnection.h"
#include "CTree.h"
#include "ComServer.h"
#include "Connection.h"
#include "ConnectionsTreeView.h"
#include "Conversions.h"
#include "DataBases.h"
#include "Field.h"
#include "Fields.h"
#include "Global.h"
#include "InputPanel.h"
#include "OpenCommand.h"
#include "Presenter.h"
#include "Recordset.h"
#include "TestEngines.h"
#include "TestSupport.h"
#include "TreeView.h"
#include "frmSelectTables.h"
#include "frmSqlCommand.h"
#include "frmTab.h"
#include "grd.h"
#include "txt.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

#include <deque>
#include <memory>

using namespace Global;

class EditorDb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = makeTestFolder();
        SetProfessional(true);
        m_tree = makeConnectionsTree(m_tv);
        hooks().statusText = [this](const QString &text) { m_status << text; };
    }
    void TearDown() override
    {
        hooks() = MainWindowHooks{};
        for (Form *f : Forms())
            if (qobject_cast<frmSqlCommand *>(f))
                delete f;
        frmTab::unloadAll();
        SetProfessional(false);
        m_tree.reset();
        forgetConnections();
    }

    // The connection as the main window opens it: its dialect, its node and its catalogs.
    TreeNode *openConnection(const QString &connectionString)
    {
        TreeNode *node = openModelConnection(*m_tree, connectionString, QStringLiteral("db"));
        m_cnn = Connections().at(connectionNumber(node->Key()));
        return node;
    }
    // A connection to the engine named "SQLite" (a new file in the test's folder), "PostgreSQL" or "MariaDB"
    // (the test servers' databases), open in the tree.
    TreeNode *openEngine(const QString &engine)
    {
        if (engine != QLatin1String("SQLite"))
            return openConnection(engine == QLatin1String("PostgreSQL") ? postgresConnectionString()
                                                                        : mariadbConnectionString());
        const QString file = m_dir->filePath(QStringLiteral("engine.db"));
        QFile(file).open(QIODevice::WriteOnly);
        return openConnection(QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(file));
    }
    // The object node of that name, the levels above it loaded on the way.
    static TreeNode *objectNode(TreeNode *from, const QString &name)
    {
        return modelObjectOf(from, name, QString()).Node;
    }
    QString scalar(const QString &sql)
    {
        auto rs = m_cnn->Execute(sql);
        return CStr(rs->Fields().Item(0)->Value());
    }

    // Runs Open Command/SQL: each showing of the command entry gets the next text (accepted) or, when
    // none is left, Cancel; the error pane of each showing is kept.
    QStringList openCommand(std::deque<QString> texts)
    {
        QStringList errors;
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            for (Form *f : Forms()) {
                auto *e = qobject_cast<frmSqlCommand *>(f);
                if (e && e->state() == 2 && e->Visible() && !e->isUnloading()) {
                    // The parameter panel: the first field row gets the value kept for it.
                    if (e->panel()->fieldRowCount() > 0)
                        e->panel()->fieldRow(0).field->setText(m_parameterValue);
                    e->cmdOK_Click();
                    continue;
                }
                if (!e || e->state() != 0 || !e->Visible() || e->isUnloading())
                    continue;
                errors << (e->txtError()->isVisible() ? e->txtError()->toPlainText() : QString());
                if (texts.empty()) {
                    e->cmdCancel_Click();
                } else {
                    e->setText(texts.front());
                    texts.pop_front();
                    e->cmdOK_Click();
                }
            }
        });
        driver.start(5);
        OpenCommand::run();
        driver.stop();
        return errors;
    }
    bool told(ScriptedPresenter &script, const QString &text) const
    {
        for (const auto &a : script.asked())
            if (a.prompt.contains(text))
                return true;
        return false;
    }

    // While the table picker shows: `pick` runs once per showing, then OK.
    void answerPickers(const std::function<void(frmSelectTables *)> &pick,
                       const std::function<void(frmFieldList *)> &fields = {})
    {
        QObject::connect(&m_driver, &QTimer::timeout, [pick, fields] {
            frmSelectTables *t = frmSelectTables::instance();
            if (t->Visible()) {
                pick(t);
                t->cmdOK_Click();
            }
            for (Form *f : Forms())
                if (auto *l = qobject_cast<frmFieldList *>(f); l && l->Visible()) {
                    if (fields)
                        fields(l);
                    l->cmdOK_Click();
                }
        });
        m_driver.start(5);
    }
    void addTable(frmSelectTables *t, const QString &name, const QString &alias)
    {
        TreeNode *node = objectNode(m_conn, name);
        ASSERT_TRUE(node) << qPrintable(name);
        CNode n(node);
        t->AddNode(n);
        t->grd1()->setText(t->grd1()->Rows(), 3, alias);
    }
    static QStringList choices(InputPanel *p, int row)
    {
        QStringList out;
        QComboBox *c = p->fieldRow(row).choices;
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    }
    static void choose(InputPanel *p, int row, const QString &label)
    {
        QComboBox *c = p->fieldRow(row).choices;
        const int i = c->findText(label);
        ASSERT_GE(i, 0) << qPrintable(label);
        c->setCurrentIndex(i);
    }

    TreeView m_tv;
    std::unique_ptr<CTree> m_tree;
    std::unique_ptr<TestFolder> m_dir;
    std::shared_ptr<ado::Connection> m_cnn;
    QStringList m_status;
    QString m_parameterValue;   // what the parameter panel is answered with
    TreeNode *m_conn = nullptr; // the connection the wizard's tables are added from
    QTimer m_driver;
};
