#pragma once
// A fresh workspace for each test of the main window: a temporary folder for the settings and files, no
// connection, the installed file types; the window itself is made by start() with a command line.
// Whatever a test leaves open is closed without questions.

#include "CFileTypes.h"
#include "ComServer.h"
#include "Connection.h"
#include "ConnectionsTree.h"
#include "Global.h"
#include "IsamFormats.h"
#include "MDIForm1.h"
#include "MenuItem.h"
#include "TestSupport.h"
#include "TreeView.h"
#include "frmConnProps.h"
#include "frmTab.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <sqlite3.h>

#include <functional>
#include <memory>

// The correction dialog comes after the refused login, which is waited for aside while the event loop
// turns: a step for the dialog waits until it is shown, not for the loop's next turn.
inline void whenCorrectionShown(std::function<void(frmConnProps *)> step)
{
    // Owned by the application: its deleteLater may come inside a modal loop that never returns to the level
    // it was asked at, and the leak check at exit would count it.
    auto *poll = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(poll, &QTimer::timeout, [poll, step = std::move(step), clock] {
        frmConnProps *dialog = connPropsForm();
        const bool shown = dialog && dialog->isVisible();
        if (!shown && clock->elapsed() < 20000)
            return;
        poll->stop();
        poll->deleteLater();
        if (shown)
            step(dialog);
        else
            ADD_FAILURE() << "the connection's correction dialog was not shown";
    });
    poll->start(5);
}

// The object node of that text (below `below` when given), its ancestors expanded as the search goes (their
// loading takes a while).
inline TreeNode *findObject(TreeView *tv, const QString &text, TreeNode *below = nullptr)
{
    std::function<TreeNode *(TreeNode *)> walk = [&](TreeNode *n) -> TreeNode * {
        for (TreeNode *c = n->Child(); c; c = c->Next()) {
            if (Global::levelOf(c) == Global::LevelObject && c->Text() == text)
                return c;
            if (!c->Expanded() && c->Children() > 0)
                c->setExpanded(true);
            if (TreeNode *found = walk(c))
                return found;
        }
        return nullptr;
    };
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 10000) {
        if (TreeNode *found = walk(below ? below : tv->node(Global::RootKey)))
            return found;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return nullptr;
}

class MainWindowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = makeTestFolder();
        // Table windows make their table control by name, as the program does once it registered.
        com::registerLoadedServers();
        qputenv("XDG_DATA_HOME", m_dir->filePath(QStringLiteral("data")).toUtf8());
        forgetConnections();
        frmTab::unloadAll();
        ado::registerIsamFormats();
        m_types = std::make_unique<CFileTypes>();
        setFileTypes(m_types.get());
    }
    void TearDown() override
    {
        if (m_main) {
            // Whatever a test left open is closed without questions.
            forgetParameterChanges();
            delete m_main.data();
        }
        forgetConnections();
        frmTab::unloadAll();
        setFileTypes(nullptr);
        qunsetenv("XDG_DATA_HOME");
    }

    QString database(const QString &name, const QStringList &statements)
    {
        const QString path = m_dir->filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        sqlite3 *db = nullptr;
        EXPECT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        for (const QString &s : statements)
            EXPECT_EQ(sqlite3_exec(db, s.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        return path;
    }
    QString shop()
    {
        return database(QStringLiteral("shop.sqlite"),
                        {QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT)"),
                         QStringLiteral("CREATE TABLE \"Order Details\" (id INTEGER PRIMARY KEY)"),
                         QStringLiteral("CREATE VIEW v AS SELECT * FROM customers")});
    }

    // A text file "orders.csv" in a folder of its own.
    QString ordersCsv(const QByteArray &rows)
    {
        const QString folder = m_dir->filePath(QStringLiteral("texts"));
        QDir().mkpath(folder);
        QFile csv(folder + QStringLiteral("/orders.csv"));
        EXPECT_TRUE(csv.open(QIODevice::WriteOnly));
        csv.write(rows);
        return csv.fileName();
    }

    MDIForm1 &start(const QString &arguments)
    {
        m_main = new MDIForm1(arguments);
        m_main->Show();
        return *m_main;
    }
    TreeView *tv() const { return m_main->treeForm()->tv1(); }
    QStringList connectionTitles() const
    {
        QStringList out;
        for (TreeNode *n = tv()->node(Global::RootKey)->Child(); n; n = n->Next())
            out << n->Text();
        return out;
    }
    QStringList recentCaptions() const
    {
        QStringList out;
        for (int i : m_main->menuIndexes(QStringLiteral("mnuFRecent")))
            if (MenuItem *m = m_main->menu(QStringLiteral("mnuFRecent"), i); m->Visible())
                out << m->Caption() + u'|' + m->Tag().stringValue();
        return out;
    }
    bool unloadMain()
    {
        const bool done = m_main->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return done;
    }

    std::unique_ptr<TestFolder> m_dir;
    std::unique_ptr<CFileTypes> m_types;
    QPointer<MDIForm1> m_main;
};
