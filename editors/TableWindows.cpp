#include "TableWindows.h"

#include "CConnection.h"
#include "COConnection.h"
#include "CTable.h"
#include "CTree.h"
#include "ComError.h"
#include "Command.h"
#include "Conversions.h"
#include "FormLocator.h"
#include "Global.h"
#include "Presenter.h"
#include "Recordset.h"
#include "TreeNodes.h"
#include "UserDialogs.h"
#include "frmExport.h"
#include "frmSqlCommand.h"
#include "frmTab.h"
#include "tbv.h"

#include <QApplication>

using namespace Global;

namespace {
frmTab *windowOfKey(const QString &nodeKey)
{
    for (frmTab *f : frmTab::windows())
        if (f->NodeKey == nodeKey)
            return f;
    return nullptr;
}
// What the model asks and tells goes to the presenter, as every box of the windows does; its long steps
// show the wait pointer where there is a screen.
class TableWindowsDialogs final : public UserDialogs
{
public:
    int messageBox(const QString &prompt, int style, const QString &title, const QString &helpFile,
                   int helpContext) override
    {
        return MsgBox(prompt, style, title, helpFile, helpContext);
    }
    void beep() override { QApplication::beep(); }
    void setBusy(bool busy) override
    {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return;
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    }
};

// The windows serve the catalog from the moment the library that holds them is loaded, as the program's
// components register themselves: every program and test that links them opens tables in them, and
// answers the model's questions.
const bool tableWindowsInstalled = [] {
    static TableWindows windows;
    ObjectWindows::install(&windows);
    static TableWindowsDialogs dialogs;
    UserDialogs::install(&dialogs);
    return true;
}();
} // namespace

QStringList TableWindows::nodeKeys() const
{
    QStringList keys;
    for (frmTab *f : frmTab::windows())
        keys << f->NodeKey;
    return keys;
}

bool TableWindows::close(const QString &nodeKey)
{
    frmTab *window = windowOfKey(nodeKey);
    return !window || window->Unload();
}

bool TableWindows::mayGo(const QString &nodeKey)
{
    frmTab *window = windowOfKey(nodeKey);
    return !window || !frmExport::RefusesClosing(window, nullptr);
}

void TableWindows::discard(const QString &nodeKey)
{
    if (frmTab *window = windowOfKey(nodeKey))
        window->Discard();
}

bool TableWindows::activate(const QString &nodeKey)
{
    frmTab *window = windowOfKey(nodeKey);
    if (!window)
        return false;
    if (window->WindowState() == vbMinimized)
        window->setWindowState(vbNormal);
    window->SetFocus();
    return true;
}

std::shared_ptr<ado::Recordset> TableWindows::recordset(const QString &nodeKey) const
{
    if (frmTab *window = windowOfKey(nodeKey))
        if (auto rs = window->tbv1()->Recordset())
            return rs->Clone();
    return nullptr;
}

QObject *TableWindows::object(const QString &nodeKey) const
{
    return windowOfKey(nodeKey);
}

void TableWindows::open(const CTable &t, bool hidden, std::shared_ptr<ado::Recordset> records,
                        const QString &filter)
{
    CTree &tree = CTree::instance();
    frmTab *form = nullptr;
    bool composing = false; // failures from here unload the window and show the provider's message
    auto done = [] { setStatusText(QString()); };
    try {
        form = FindTableForm(t.Node);
        if (!form) {
            form = frmTab::create();
            form->NodeKey = t.Node->Key();
            form->setRelationsDeferred(hidden);
            setStatusText(QStringLiteral("Opening Table..."));
            tbv *control = form->tbv1();
            bool shown = false; // a recordset reached the control
            if (records) {
                if (records->State() != ado::adStateClosed) {
                    control->setRecordset(records);
                    shown = true;
                }
            } else {
                CTree::TableSource source = tree.tableSource(t);
                if (source.closed) {
                    MsgBox(QStringLiteral("Connection closed / Can't open table."), vbExclamation);
                    form->Unload();
                    done();
                    return;
                }
                if (!source.records) {
                    if (hooks().openScratchTable)
                        control->setRecordset(hooks().openScratchTable(source.scratchKey));
                    shown = true;
                } else {
                    std::shared_ptr<ado::Recordset> rs = source.records;
                    control->setConnection(rs->ActiveConnection());
                    if (rs->LockType() == ado::adLockReadOnly)
                        control->setUpdatability(0);
                    if (!source.from.isEmpty()) {
                        composing = true;
                        control->setSqlFrom(source.from);
                        control->setSqlSelect(QStringLiteral("*"));
                        control->setFilter(filter);
                        control->Refresh();
                        shown = true;
                    } else {
                        if (source.refused) {
                            ShowErrorMessage(QStringLiteral("OpenTbl"));
                            form->Unload();
                            done();
                            return;
                        }
                        if (source.command) {
                            const int answer =
                                (new frmSqlCommand)->InputCmdParameters(source.command->Parameters());
                            if (answer == 0) {
                                form->Unload();
                                done();
                                return;
                            }
                            composing = true;
                            tree.openWithParameters(t, source, answer == 2);
                        }
                        // A command that returned no rows has nothing to show; the table control would
                        // run it again to open it.
                        if (rs->State() != ado::adStateClosed) {
                            control->setRecordset(rs);
                            shown = true;
                        }
                    }
                }
            }
            composing = false;
            auto shownRs = control->Recordset();
            if (!shown || !shownRs || shownRs->State() == ado::adStateClosed) {
                MsgBox(QStringLiteral("Command executed"), vbInformation, t.Node->Text());
                form->Unload();
                done();
                return;
            }
            form->setCaption(t.Node->Text());
        }
        if (hidden) {
            done();
            return;
        }
        // Shown, it reads its relations with each requery again.
        form->setRelationsDeferred(false);
        if (!hooks().mainVisible || hooks().mainVisible()) {
            form->Show();
            form->SetFocus();
        }
        const int image = OpenImage(t.Node->Image().isEmpty() ? 0 : CLng(t.Node->Image()));
        t.Node->setImage(int32_t(image));
        if (image != 6)
            form->setIconImage(image);
        if (hooks().nodeClick)
            hooks().nodeClick(t.Node);
        done();
    } catch (const ComError &e) {
        Err().set(e);
        if (composing)
            ShowErrorMessage(QStringLiteral("OpenTbl"));
        else
            ShowError(QStringLiteral("OpenTbl"));
        // A window that never got its table is not left behind, or the next open would find it.
        if (form && form->Caption().isEmpty())
            form->Unload();
        done();
    }
}

void TableWindows::saveScript(const CTable &table)
{
    CTable copy = table;
    (new frmSqlCommand)->SaveScript(copy);
}

void TableWindows::lendForms(int number, const std::shared_ptr<ado::Connection> &connection)
{
    // The number's dialect is looked up at each request: a connection opened again gets a new number, and
    // the form of another connection is never lent under this one's.
    const ado::Connection *lent = connection.get();
    FormLocator::instance().registerConnection(lent, [number, lent](const QString &name) {
        COConnection *dialect = ConnectionDialects().find(number);
        if (!dialect || Connections().ubound() < number || Connections().at(number).get() != lent)
            return static_cast<QObject *>(nullptr);
        return dialect->GetForm(name);
    });
}

frmTab *FindTableForm(TreeNode *node)
{
    return node ? windowOfKey(node->Key()) : nullptr;
}

TreeNode *NodeOfTableForm(frmTab *form)
{
    TreeNodes *nodes = tree();
    if (!form || !nodes)
        return nullptr;
    const QString key = form->NodeKey;
    if (TreeNode *n = nodes->node(key))
        return n;
    qsizetype at = key.size();
    while ((at = key.lastIndexOf(KeySep, at - 1)) > 0) {
        if (TreeNode *n = nodes->node(key.left(at)))
            n->setExpanded(true);
        if (TreeNode *n = nodes->node(key))
            return n;
    }
    return nodes->node(key);
}

bool IsCopyForm(frmTab *form)
{
    try {
        TreeNode *n = NodeOfTableForm(form);
        return n && HasNodeTag(n);
    } catch (const ComError &e) {
        noteGonePast("a window without a node is no copy", e);
        return false;
    }
}
