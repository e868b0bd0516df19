// The main window's commands that hand their work to the tools around it: the about box, backup and
// compact, forwarding an Access file and the "Menu" folder's tools.

#include "Backup.h"
#include "CNode.h"
#include "CTable.h"
#include "CTree.h"
#include "ComError.h"
#include "Connection.h"
#include "Conversions.h"
#include "ExtMenus.h"
#include "Global.h"
#include "MDIForm1.h"
#include "MenuItem.h"
#include "Presenter.h"
#include "Property.h"
#include "Start.h"
#include "TableWindows.h"
#include "TreeNodes.h"
#include "TreeView.h"
#include "basForward.h"
#include "frmAbout.h"
#include "frmExport.h"
#include "frmSchemaIni.h"
#include "frmTab.h"

#include <QApplication>
#include <QScrollBar>

using namespace Global;

void MDIForm1::BuildExtMenus(const QString &folder)
{
    ExtMenus::Build(*this, folder);
}

void MDIForm1::mnuAbout_Click()
{
    QString prefix = QStringLiteral("About ");
    goPastAndClear("without the program's string table the English text stands",
                   [&] { prefix = basLocale::LoadResStringLang(2503); });
    auto *about = new frmAbout(QStringLiteral("Sondrel"), prefix);
    about->ShowAbout(this);
}

void MDIForm1::mnuFBackup_Click()
{
    Backup::BackupCompact(m_ctree->Nodes().SelectedItem());
}

void MDIForm1::mnuFForward_Click()
{
    TreeNode *node = FindNodeOfKind(m_ctree->Nodes().SelectedItem(), LevelConnection);
    if (!node)
        return;
    std::shared_ptr<ado::Connection> connection;
    goPastAndClear("a connection slot that is gone gives no target and the command does nothing for it",
                   [&] { connection = CConnection(node).AdoConnection(); });
    if (!connection || connection->State() != ado::adStateOpen)
        return;
    QString file;
    goPastAndClear("a provider without a data source gives an empty file, which is no Access file", [&] {
        file = CStr(connection->Properties().Item(QStringLiteral("Data Source")).Value());
    });
    basForward::ForwardToAccess(*connection, file, false, [this, node] { return CloseConNode(node); });
}

void MDIForm1::runExtCommand(const QString &name, int index)
{
    MenuItem *m = menu(name, index);
    std::optional<CTable> table;
    if (m_ctree)
        table = m_ctree->ActiveTable();
    if (!m || !table)
        return;
    const QString program = m->Tag().stringValue();
    QString error;
    bool started = false;
    try {
        started = table->ExecuteExternalCommand(program, true, &error);
    } catch (const ComError &e) {
        MsgBox(e.description(), vbCritical, m->Caption());
        return;
    }
    if (!started)
        MsgBox(QStringLiteral("\"%1\" could not be started: %2").arg(program, error), vbCritical,
               m->Caption());
    if (table->Node)
        table->Node->setImage(Variant(int32_t(CNode(table->Node).Icon())));
}

void MDIForm1::mnuTExt_Click(int index)
{
    runExtCommand(QStringLiteral("mnuTExt"), index);
}

void MDIForm1::mnuTExt0n_Click(int index)
{
    runExtCommand(QStringLiteral("mnuTExt0n"), index);
}

void MDIForm1::mnuTExt1n_Click(int index)
{
    runExtCommand(QStringLiteral("mnuTExt1n"), index);
}

void MDIForm1::mnuTExt2n_Click(int index)
{
    runExtCommand(QStringLiteral("mnuTExt2n"), index);
}

void MDIForm1::mnuTExport_Click()
{
    // The source: the table the person chose last. Where the connections window has the keys, that is the
    // object selected there, as for the other Table commands (a click on another table leaves the window
    // in front active); else the active child when it is a table window. The selected object's window is
    // opened for the purpose when it is not open yet.
    QWidget *focused = QApplication::focusWidget();
    const bool chosenInTree = m_tree && focused && m_tree->isAncestorOf(focused);
    frmTab *source = chosenInTree ? nullptr : qobject_cast<frmTab *>(ActiveForm());
    if (!source) {
        try {
            if (auto t = m_ctree->ActiveTable(); t && t->Node) {
                if (!FindTableForm(t->Node))
                    t->OpenNode();
                source = FindTableForm(t->Node);
            }
        } catch (const ComError &e) {
            Err().set(e);
        }
        if (Err().Number)
            ShowError(Caption());
        Err().Clear();
    }
    // A folder or a connection selected in the tree is no table: the window in front is exported.
    if (!source && chosenInTree)
        source = qobject_cast<frmTab *>(ActiveForm());
    if (!source)
        return;
    frmExport::instance()->Pop(source);
    // The scribbling-block is the destination until the user picks another: an export started at once
    // goes into memory, never into a database the user did not choose. The tree stays scrolled as the
    // person last saw it, so that the folder they aim at is still under the pointer.
    QScrollBar *bar = m_tree && m_tree->tv1() ? m_tree->tv1()->verticalScrollBar() : nullptr;
    const int scrolled = bar ? bar->value() : 0;
    goPastAndClear("without the scribbling-block the destination stays where the tree's selection is",
                   [&] { m_ctree->NewConScribble(); });
    if (bar)
        bar->setValue(scrolled);
    frmExport::instance()->NewNode();
}

void MDIForm1::mnuTSchemaIni_Click()
{
    auto t = m_ctree->ActiveTable();
    if (!t || !t->Node || !t->Connection().IsText())
        return;
    (new frmSchemaIni)->Pop(*t);
}
