/*
 * Shows one object of the tree in a window of its own, works out which tables it is related to,
 * and settles what becomes of an unsaved record on closing. `create` builds, loads and registers a
 * window; from then on the grid's requery signal drives `LoadRelations`, which turns the entries
 * of the connection's file, then the engine's foreign keys, into column lookups and a list of
 * child relations for `MakeChildrenMenu`. Activating, deactivating and unloading are mirrored on
 * the window's tree node. The window list and the main window are shared state held through weak
 * pointers, so a destroyed one reads as null.
 */
#include "frmTab.h"

#include "CConnection.h"
#include "CNode.h"
#include "CTable.h"
#include "CTree.h"
#include "Column.h"
#include "Columns.h"
#include "ComError.h"
#include "Connection.h"
#include "Controls.h"
#include "Conversions.h"
#include "Convert.h"
#include "Extender.h"
#include "Field.h"
#include "Fields.h"
#include "Global.h"
#include "Images.h"
#include "MdiForm.h"
#include "MenuItem.h"
#include "Presenter.h"
#include "Recordset.h"
#include "RelationEntry.h"
#include "TableWindows.h"
#include "TreeNodes.h"
#include "Util.h"
#include "frmExport.h"
#include "tbv.h"

#include <QApplication>
#include <QMdiArea>
#include <QTimer>

#include <utility>

using namespace Global;

namespace {
// Entries of destroyed windows stay in the list as nulls until `windows` drops them or `unloadAll`
// clears it, so code that walks the list directly must test each entry.
std::vector<QPointer<frmTab>> &openWindows()
{
    static std::vector<QPointer<frmTab>> list;
    return list;
}

QPointer<MdiForm> &hostPtr()
{
    static QPointer<MdiForm> host;
    return host;
}

// A level the table does not have, such as a schema, gives an empty text, which `orEmpty` later
// turns into "no restriction".
QString captionOf(const CNode &node)
{
    return node.Node ? node.Caption() : QString();
}

// In the criteria of `OpenSchema` an Empty value leaves a column unrestricted, whereas an empty
// string would be a value to match.
Variant orEmpty(const QString &text)
{
    return text.isEmpty() ? Variant() : Variant(text);
}
} // namespace

frmTab::frmTab()
{
    setObjectName(QStringLiteral("frmTab"));
    // A table's picture in the connections window; another kind's is set as its object opens.
    setIcon(QIcon(Images::treeImage(5)));
    Move(-1, -1, 6360, 4365);
    Extender *e = Controls::of(this).Add(QStringLiteral("fernquillTb2.tbv"), QStringLiteral("tbv1"));
    m_tbv = qobject_cast<tbv *>(e->object());
    if (!m_tbv)
        raiseError(vbErr::TypeMismatch);
    m_tbv->InitProperties();
    m_tbv->setDisplayAll(true);
    m_tbv->setFormLayout(7);
    e->Move(0, 0, ScaleWidth(), ScaleHeight());
    m_tbv->setAutoResize(tbv::BothAxes);
    m_tbv->setRight(0);
    m_tbv->setBottom(0);
    e->setVisible(true);
    // Relations are read again after each requery, at once or, for a deferred window, from a zero
    // timer. The timer has the window as its context, so it does not fire into a window that was
    // destroyed meanwhile.
    connect(m_tbv, &tbv::AfterRequery, this, [this](bool &) {
        if (!m_relationsDeferred) {
            LoadRelations();
            return;
        }
        // The first requery sets the flag and queues a load; further ones before the timer fires
        // find it set and share that load. Three requeries in one turn therefore read the
        // relations once.
        if (std::exchange(m_relationsQueued, true))
            return;
        QTimer::singleShot(0, this, [this] {
            // Cleared before the load, so that a requery during it can queue another one instead
            // of being lost.
            m_relationsQueued = false;
            LoadRelations();
        });
    });
}

frmTab *frmTab::create()
{
    auto *f = new frmTab;
    if (MdiForm *h = hostPtr())
        f->setMdiParent(h);
    // Loaded, so that closing it asks what becomes of an unsaved record.
    f->Load();
    openWindows().push_back(f);
    return f;
}

// Returns a copy without the destroyed windows and those already unloading, so a caller may close
// windows while walking the result, as `unloadAll` does.
std::vector<frmTab *> frmTab::windows()
{
    std::vector<frmTab *> out;
    auto &list = openWindows();
    list.erase(std::remove_if(list.begin(), list.end(), [](const QPointer<frmTab> &w) { return !w; }),
               list.end());
    for (const QPointer<frmTab> &w : list)
        if (!w->isUnloading())
            out.push_back(w.data());
    return out;
}

void frmTab::Discard()
{
    // Must be set before `Unload`, because `Form_QueryUnload` reads it to skip the export's
    // refusal and to drop the edit instead of saving it.
    m_noQuestions = true;
    Unload();
}

void frmTab::unloadAll()
{
    for (frmTab *f : windows())
        f->Discard();
    // What a caller that ends the run expects gone is gone now, not at the next turn of the event loop.
    for (QPointer<frmTab> &w : openWindows())
        if (w) {
            // The subwindow is the Qt parent of the window it holds, so deleting it deletes both;
            // a window without one is deleted directly. Deleting nulls the weak pointers but
            // leaves the list's length alone, so the loop stays valid.
            if (QMdiSubWindow *sub = w->subWindow())
                delete sub;
            else
                delete w.data();
        }
    openWindows().clear();
}

void frmTab::setHost(MdiForm *host)
{
    hostPtr() = host;
}

MdiForm *frmTab::host()
{
    return hostPtr();
}

void frmTab::setIconImage(int image)
{
    // The number is kept even when it is out of range; the picture changes only for 1 to
    // `TreeImageCount`, so 0 leaves the present icon in place.
    m_iconImage = image;
    if (image > 0 && image <= Images::TreeImageCount)
        setIcon(QIcon(Images::treeImage(image)));
}

void frmTab::SetFocus()
{
    if (MdiForm *h = hostPtr(); h && subWindow())
        h->mdiArea()->setActiveSubWindow(subWindow());
    else
        activateWindow();
    if (m_tbv)
        m_tbv->setFocus();
}

QString frmTab::ProgramHelpFile() const
{
    QString file;
    goPastAndClear("without the main window's help file the table window has none of its own", [&] {
        if (MdiForm *h = hostPtr())
            file = h->HelpFile();
    });
    return file;
}

// ---- relations ----

void frmTab::applyLookup(const QString &column, const QString &table, const QString &field)
{
    // Sets or clears the lookup of one column. The target's key column serves as both the stored
    // and the displayed field at first, so the lookup is complete even if the refinement below
    // fails.
    Column *c = nullptr;
    if (!goPastAndClear("a column the entry names that the table lacks is passed over",
                        [&] { c = m_tbv->Columns()->Item(Variant(column)); }) ||
        !c)
        return;
    c->setForeignFormName(table);
    // Must match the name the constructor gives the grid of each table window.
    c->setForeignTbvName(QStringLiteral("tbv1"));
    c->setForeignFieldName(field);
    c->setForeignDisplayFieldName(field);
    // An empty table name has just cleared the column's lookup, which `LoadRelations` uses for the
    // further columns of a composite key.
    if (table.isEmpty())
        return;
    goPastAndClear("the lookup shows the key column when the target's order cannot be read", [&] {
        TreeNode *node = NodeOfTableForm(this);
        if (!node)
            return;
        std::optional<CTable> target = CTable(node).Connection().Table(table);
        frmTab *window = target ? FindTableForm(target->Node) : nullptr;
        const QString order = window ? window->tbv1()->OrderBy() : QString();
        // A target ordered by a single column shows that column instead of the key: order "Name"
        // displays Name, while "Name,City" has a comma and leaves the key on display.
        if (!order.isEmpty() && !order.contains(QLatin1Char(',')))
            c->setForeignDisplayFieldName(order);
    });
}

void frmTab::LoadRelations()
{
    // Emptied before anything can return early, so a window without a node, or one that shows no
    // original table, ends up with no child relations instead of old ones.
    m_childRelations.clear();
    TreeNode *node = nullptr;
    goPastAndClear("a window without its node has no relations to load",
                   [&] { node = NodeOfTableForm(this); });
    if (!node || !m_tbv)
        return;
    CTable table(node);
    QString catalog, schema, name, file;
    bool isTable = false;
    goPastAndClear("a node that cannot say what it is loads no relations", [&] {
        isTable = table.ObjectType() == otTable && table.IsOriginalTable();
        catalog = captionOf(table.cnode().Catalog(false));
        schema = captionOf(table.cnode().Schema());
        name = table.DbTableName();
        file = table.Connection().FileName();
    });
    if (!isTable)
        return;

    Convert &cv = Convert::instance();
    const QString section = relationSection(catalog, schema, name);
    for (const QString &value : readRelationValues(file, section)) {
        // A target without a schema is a table of this table's schema.
        const RelationEntry entry = RelationEntry::parse(value).inSchema(schema);
        // An illegal entry ends the reading of entries, but those before it stay in force and the
        // engine's foreign keys are still read below.
        if (entry.kind == RelationEntry::Illegal) {
            MsgBox(Util::instance().format(QStringLiteral("Illegal syntax in file {0}: {1}={2}"), file,
                                           section, value),
                   vbOKOnly);
            break;
        }
        if (entry.kind == RelationEntry::Lookup) {
            applyLookup(entry.localColumn, entry.targetTable, entry.targetColumn);
            continue;
        }
        // The number of elements tells the two forms apart: a conditional child carries its whole
        // entry as one element, any other child its local column, target table and target column
        // as three.
        const SafeArray description =
            entry.kind == RelationEntry::ConditionalChild
                ? SafeArray::fromList({Variant(value)})
                : SafeArray::fromList(
                      {Variant(entry.localColumn), Variant(entry.targetTable), Variant(entry.targetColumn)});
        m_childRelations.push_back({value, cv.strSavCvar(Variant(description))});
    }

    // The engine's foreign keys come last and so win over an entry for the same column.
    std::shared_ptr<ado::Recordset> keys;
    const bool opened =
        goPastAndClear("a provider without the foreign-key rowset gives no lookups from the engine", [&] {
            auto cnn = m_tbv->Connection();
            if (!cnn)
                raiseError(vbErr::ObjectVariableNotSet);
            // The criteria come as catalog, schema and table, first of the referenced table and
            // then of the referencing one. Only the referenced table's name is left open, so the
            // rows are this table's own keys, whichever table of that catalog and schema they
            // point to.
            keys = cnn->OpenSchema(
                ado::adSchemaForeignKeys,
                Variant(SafeArray::fromList({orEmpty(catalog), orEmpty(schema), Variant(), orEmpty(catalog),
                                             orEmpty(schema), Variant(name)})));
        });
    if (!opened || !keys)
        return;
    goPastAndClear(
        "a key row that cannot be read ends the engine's lookups; the entries read before stay", [&] {
            auto text = [&](const char *field) {
                const Variant v = keys->Fields().Item(QString::fromLatin1(field))->Value();
                return v.isNull() || v.isEmpty() ? QString() : v.stringValue();
            };
            for (; !keys->EOF_(); keys->MoveNext()) {
                const QString column = text("FK_COLUMN_NAME");
                const Variant ordinal = keys->Fields().Item(QStringLiteral("ORDINAL"))->Value();
                // Only the first column of a key gets the lookup. For a key over OrderID (ordinal
                // 1) and LineNo (ordinal 2), OrderID looks up the target and LineNo loses any
                // lookup an entry gave it. A row without an ordinal is treated like LineNo.
                if (!ordinal.isNull() && !ordinal.isEmpty() && CLng(ordinal) == 1) {
                    // The table is named as the connection finds it: with its schema where the engine has
                    // them.
                    const QString pkSchema = text("PK_TABLE_SCHEMA");
                    const QString pkTable = text("PK_TABLE_NAME");
                    applyLookup(column, pkSchema.isEmpty() ? pkTable : pkSchema + QLatin1Char('.') + pkTable,
                                text("PK_COLUMN_NAME"));
                } else
                    applyLookup(column, QString(), QString());
            }
        });
}

// Refills the submenu from the active list by reusing its items. All are blanked and hidden first,
// so with three items from before and two relations now, items 0 and 1 are shown and item 2 stays
// hidden. Missing items are loaded at the next index; if that fails, the remaining relations are
// left out.
void frmTab::MakeChildrenMenu()
{
    MdiForm *h = hostPtr();
    if (!h)
        return;
    for (int i : h->menuIndexes(QStringLiteral("mnuTChild")))
        if (MenuItem *m = h->menu(QStringLiteral("mnuTChild"), i)) {
            m->setCaption(QStringLiteral(" "));
            m->setVisible(false);
        }
    int filled = 0;
    for (const ChildRelation &r : m_childRelations) {
        MenuItem *m = h->menu(QStringLiteral("mnuTChild"), filled);
        if (!m)
            m = h->loadMenuItem(QStringLiteral("mnuTChild"), filled);
        if (!m)
            break;
        m->setCaption(r.Caption);
        m->setTag(Variant(r.Tag));
        m->setVisible(true);
        ++filled;
    }
    if (MenuItem *m = h->menu(QStringLiteral("mnuT_Children")))
        m->setVisible(filled > 0);
    if (MenuItem *m = h->menu(QStringLiteral("mnuTChildren")))
        m->setVisible(filled > 0);
}

// ---- window events ----

void frmTab::Form_Activate()
{
    goPastAndClear("the tree's marks of the active window are decoration", [&] {
        // A window without a node switches the export menu item on here and off again in
        // `Form_Deactivate`; the two must stay a pair.
        TreeNode *node = NodeOfTableForm(this);
        if (!node) {
            if (MdiForm *h = hostPtr())
                if (MenuItem *m = h->menu(QStringLiteral("mnuTExport")))
                    m->setEnabled(true);
            return;
        }
        if (TreeNode *parent = node->Parent())
            parent->setExpanded(true);
        CTree::instance().SelectNode(node);
        // The node's image is a number kept as text; it is swapped for its open counterpart here
        // and goes back to the closed one in `Form_Unload`, not on deactivation.
        if (!node->Image().isEmpty())
            node->setImage(int32_t(OpenImage(CLng(node->Image()))));
        CNode(node).setBold(true);
    });
}

QString frmTab::windowListDetail() const
{
    // Goes by the connection number within `NodeKey`, so it does not need the table's own node;
    // the text is empty when the connection has no node.
    TreeNode *connection = ConnectionNode(connectionNumber(NodeKey));
    return connection ? connection->Text() : QString();
}

void frmTab::Form_Deactivate()
{
    goPastAndClear("the tree's marks of the active window are decoration", [&] {
        TreeNode *node = NodeOfTableForm(this);
        if (!node) {
            if (MdiForm *h = hostPtr())
                if (MenuItem *m = h->menu(QStringLiteral("mnuTExport")))
                    m->setEnabled(false);
            return;
        }
        CNode(node).setBold(false);
    });
}

void frmTab::Form_Resize()
{
    if (m_tbv)
        goPastAndClear("the grid is painted again on its next change of size",
                       [&] { m_tbv->Refresh(tbv::Redraw); });
    Err().Clear();
}

void frmTab::Form_QueryUnload(int &cancel, int)
{
    // An export from this window that is not finished keeps it open: its records are still being read.
    if (!m_noQuestions && frmExport::RefusesClosing(this, nullptr)) {
        cancel = 1;
        return;
    }
    if (!m_tbv)
        return;
    if (m_noQuestions) {
        goPastAndClear("closing without questions drops the edit by design", [&] {
            if (m_tbv->Dirty())
                m_tbv->CancelRecordUpdate();
        });
        return;
    }
    // What the person is typing is handed over and the record saved, as a move to another record does:
    // text that does not read as the column's value (a name where a date goes), changes that cannot be
    // read or a save the engine refuses are told once, and the window stays open with the record, for
    // the person to mend or give up with Esc. A failure past those is shown here.
    bool saved = false;
    try {
        saved = m_tbv->SaveBeforeClose();
    } catch (const ComError &e) {
        Err().set(e);
        ShowError(Caption());
    }
    Err().Clear();
    // `saved` is also still false after an exception, so a failed save keeps the window open just
    // as a refused one does.
    if (!saved)
        cancel = 1;
}

void frmTab::Form_Unload(int &)
{
    // Runs first, while the node is still in the tree: the steps below may remove it.
    Form_Deactivate();
    goPastAndClear("a tree node that cannot be reset keeps its open picture until the tree is read again",
                   [&] {
                       TreeNode *node = tree() ? tree()->node(NodeKey) : nullptr;
                       if (!node)
                           return;
                       if (!node->Image().isEmpty())
                           node->setImage(int32_t(ClosedImage(CLng(node->Image()))));
                       // A node that records a copy origin leaves the tree with its window. The
                       // removal comes last because the steps above still use the node.
                       if (!NodeTag(node).copyOrigin().isEmpty())
                           tree()->Remove(node);
                   });
    // Only this window's own export goes with it, whatever the other windows are called.
    if (frmExport *x = frmExport::existing(); x && x->sourceWindow() == this)
        x->Unload();
}
