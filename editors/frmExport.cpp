#include "frmExport.h"

#include "CConnection.h"
#include "CNode.h"
#include "CScribbleBlock.h"
#include "CTable.h"
#include "CTree.h"
#include "Column.h"
#include "Columns.h"
#include "ComError.h"
#include "Connection.h"
#include "Controls.h"
#include "Conversions.h"
#include "Driver.h"
#include "Extender.h"
#include "Field.h"
#include "Fields.h"
#include "Global.h"
#include "MdiForm.h"
#include "MenuItem.h"
#include "ObjectWindows.h"
#include "Presenter.h"
#include "Recordset.h"
#include "Screen.h"
#include "StatusBar.h"
#include "StdDataFormat.h"
#include "TableWindows.h"
#include "TreeNodes.h"
#include "UserInput.h"
#include "frmStruct.h"
#include "frmTab.h"
#include "grd.h"
#include "tbv.h"
#include "txt.h"

#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

using namespace Global;

namespace {

QPointer<frmExport> &theWindow()
{
    static QPointer<frmExport> window;
    return window;
}

frmExport::DestinationDesigner &designer()
{
    static frmExport::DestinationDesigner d;
    return d;
}

const QChar kDel(0x7f);
const QChar kNbsp(0xa0);

QString stopCaption(const char *rest)
{
    return QString(kDel) + QLatin1String(rest);
}

QString textOf(txt *field)
{
    const Variant v = field->Value();
    return v.isNull() || v.isEmpty() ? QString() : v.stringValue();
}

void setTextOf(txt *field, const QString &text)
{
    field->letValue(text.isEmpty() ? Variant() : Variant(text));
}

// The connection and catalog a node lies in, by caption: a node below a catalog names that catalog, any
// other the connection's default one.
std::pair<QString, QString> placeOf(const CNode &node)
{
    QString connection, catalog;
    goPastAndClear("a place that cannot be read compares as no place, and the source's name is proposed",
                   [&] {
                       const CConnection c = node.Connection();
                       connection = c.Caption();
                       const CNode cat = node.Catalog(false);
                       if (cat.Node) {
                           catalog = cat.Caption();
                       } else if (auto cnn = c.AdoConnection()) {
                           catalog = cnn->DefaultDatabase();
                       }
                   });
    return {connection, catalog};
}

// For the time the records go: the busy pointer, and no key or click reaches the program but those on
// the buttons that stop the work (refused with a beep; releases, moves, the wheel and drops go quietly).
class BusyWhileRunning : public QObject
{
public:
    explicit BusyWhileRunning(std::initializer_list<QWidget *> open)
        : m_open(open.begin(), open.end())
    {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        qApp->installEventFilter(this);
    }
    ~BusyWhileRunning() override
    {
        qApp->removeEventFilter(this);
        QApplication::restoreOverrideCursor();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const forms::UserInput input = forms::userInputOf(event);
        if (input == forms::UserInput::None)
            return false;
        // A menu's or an action's shortcut is refused too; only the buttons' own access keys pass.
        const bool open =
            event->type() == QEvent::Shortcut ? watched->isWidgetType() && isOpen(watched) : isOpen(watched);
        if (open)
            return false;
        if (input == forms::UserInput::Asking)
            QApplication::beep();
        return true;
    }

private:
    bool isOpen(QObject *watched) const
    {
        if (!watched->isWidgetType())
            return true; // the windows' own handles pass what reaches their widgets afterwards
        for (QWidget *w : m_open)
            if (w && (watched == w || w->isAncestorOf(static_cast<QWidget *>(watched))))
                return true;
        return false;
    }

    std::vector<QPointer<QWidget>> m_open;
};

} // namespace

frmExport *frmExport::instance()
{
    QPointer<frmExport> &w = theWindow();
    // A window on its way out (its deletion waits for the event loop) cannot be shown again.
    if (!w || w->isUnloading())
        w = new frmExport;
    return w;
}

frmExport *frmExport::existing()
{
    frmExport *w = theWindow();
    return w && !w->isUnloading() ? w : nullptr;
}

int frmExport::ExportState()
{
    frmExport *w = existing();
    return w ? w->m_state : 0;
}

bool frmExport::RefusesClosing(const frmTab *source, const ado::Connection *connection)
{
    frmExport *w = existing();
    // While records go nothing they come from or go to may close, Stop pressed or not.
    if (!w || (w->optStop->isChecked() && !w->m_running))
        return false;
    if (source && w->m_source != source)
        return false;
    if (connection && w->m_destination.get() != connection &&
        !(w->m_sourceRecords && w->m_sourceRecords->ActiveConnection().get() == connection))
        return false;
    MsgBox(QStringLiteral("The export is not finished."), vbCritical, w->Caption());
    w->Show();
    w->activateWindow();
    return true;
}

void frmExport::setDestinationDesigner(DestinationDesigner d)
{
    designer() = std::move(d);
}

frmExport::frmExport()
{
    setObjectName(QStringLiteral("frmExport"));
    if (MdiForm *h = frmTab::host())
        setMdiParent(h);
    Move(-1, -1, 6105, 4900);
    auto *client = new QWidget(this);
    setCentralWidget(client);
    QFont small(QStringLiteral("Arial"));
    small.setPointSizeF(8.25);

    txtInfo = new QLabel(client);
    txtInfo->setObjectName(QStringLiteral("txtInfo"));
    txtInfo->setTextFormat(Qt::PlainText);
    txtInfo->setWordWrap(true);
    txtInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    txtInfo->setFont(small);
    txtInfo->setAutoFillBackground(true);
    txtInfo->setBackgroundRole(QPalette::Button);

    auto field = [this](const char *name, const char *caption) {
        Extender *e = Controls::of(this).Add(QStringLiteral("fernquillTb2.txt"), QLatin1String(name));
        auto *t = qobject_cast<txt *>(e->object());
        if (!t)
            raiseError(vbErr::TypeMismatch);
        t->setCaption(QLatin1String(caption));
        t->setLabelWidth(2000);
        e->setVisible(true);
        return t;
    };
    txtCon = field("txtCon", "Destination connection");
    txtCat = field("txtCat", "Destination catalog");
    txtSchema = field("txtSchema", "Destination schema");
    txtTbl = field("txtTbl", "&Destination table");
    for (txt *t : {txtCon, txtCat, txtSchema, txtTbl})
        t->setLocked(true);
    txtErrorAction = field("txtErrorAction", "Error during Export");
    txtErrorAction->setVarType(vbInteger);
    auto format = std::make_shared<StdDataFormat>();
    format->setType(1);
    format->setFormat(
        QStringLiteral("Options(\"&Retry\",0,\"Skip &this record\",1,\"Skip &all bad records\",2)"));
    txtErrorAction->setDataFormat(format);
    txtErrorAction->letValue(Variant(int16_t(ExportCore::Retry)));
    Controls::of(this).find(QStringLiteral("txtErrorAction"))->setVisible(false);

    cmdOpenDest = new QPushButton(QStringLiteral("&Open Destination"), client);
    cmdOpenDest->setObjectName(QStringLiteral("cmdOpenDest"));
    connect(cmdOpenDest, &QPushButton::clicked, this, &frmExport::cmdOpenDest_Click);

    m_buttons = new QButtonGroup(this);
    m_buttons->setExclusive(true);
    auto option = [&](const char *name, const QString &caption) {
        auto *b = new QToolButton(client);
        b->setObjectName(QLatin1String(name));
        b->setText(caption);
        b->setCheckable(true);
        b->setFont(small);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        m_buttons->addButton(b);
        return b;
    };
    optStart = option("optStart", QStringLiteral("> &Start"));
    optPause = option("optPause", QStringLiteral("| |  &Pause"));
    optPause->setToolTip(QStringLiteral("Interrupts the export"));
    optStop = option("optStop", stopCaption(" Sto&p"));
    optStop->setChecked(true);
    connect(optStart, &QToolButton::clicked, this, &frmExport::optStart_Click);
    connect(optPause, &QToolButton::clicked, this, &frmExport::optPause_Click);
    connect(optStop, &QToolButton::clicked, this, &frmExport::optStop_Click);

    pbr1 = new QProgressBar(client);
    pbr1->setObjectName(QStringLiteral("pbr1"));
    pbr1->setTextVisible(false);
    pbr1->setRange(0, 1);
    pbr1->setValue(0);
    sbr1 = new StatusBar(this);
    sbr1->setObjectName(QStringLiteral("sbr1"));
    setStatusBar(sbr1);
    Form_Resize();
}

frmExport::~frmExport() = default;

// ---- states ----

QString frmExport::infoText(int state)
{
    switch (state) {
    case Ready:
        return QStringLiteral(
            "If you want to add the records to an existing table select the destination table from the tree "
            "view. If you want to create a new table and export to that table select a connection/catalog "
            "from the tree view.");
    case DefiningDestination:
        return QStringLiteral("This window is blocked while you are defining the destination.");
    case Running:
        return QStringLiteral("The export has been started. You may interrupt it using the [||") + kNbsp +
               QStringLiteral("Pause] button.");
    case Paused:
        return QStringLiteral("The export has been paused. You may resume it using the [>") + kNbsp +
               QStringLiteral("Resume] button or cancel it using the [") + kDel + kNbsp +
               QStringLiteral("Stop] button.");
    case PausedOnError:
        return QStringLiteral("The export has been paused because there was an error. You may select what "
                              "should happen to the bad record and resume the export using the [> Re&sume] "
                              "button or cancel the export using the [") +
               kDel +
               QStringLiteral(" Sto&p] button. Note that you may edit the source table prior to resume.");
    case RunningAgain:
        return QStringLiteral("The export has been resumed. You may interrupt it again using the [||") +
               kNbsp + QStringLiteral("Pause] button.");
    case Transferred:
        return QStringLiteral("The records have been transferred. You may now select [>") + kNbsp +
               QStringLiteral("Commit] to save the results or [") + kDel + kNbsp +
               QStringLiteral("Rollback] to rollback the entire export.");
    default:
        return {};
    }
}

void frmExport::setState(int state)
{
    m_state = state;
    if (state == Passing)
        return; // nothing but the state changes
    QString startCaption, startTip, stopText, stopTip;
    const QString info = infoText(state);
    txtInfo->setText(info);
    switch (state) {
    case Ready:
    case Running:
        startCaption = QStringLiteral("> &Start");
        startTip = QStringLiteral("Starts a new export");
        stopText = stopCaption(" Sto&p");
        stopTip = QStringLiteral("Stops and cancels the export");
        break;
    case Paused:
    case PausedOnError:
    case RunningAgain:
        startCaption = QStringLiteral("> Re&sume");
        startTip = QStringLiteral("Resumes the export");
        stopText = stopCaption(" Sto&p");
        stopTip = QStringLiteral("Cancels the export");
        break;
    case Transferred:
        startCaption = QStringLiteral("> &Commit");
        startTip = QStringLiteral("Commits the export, saves all transmitted records");
        stopText = stopCaption(" Roll&back");
        stopTip = QStringLiteral("Rollback the export, undo all work");
        break;
    default:
        break; // defining the destination keeps the buttons as they are
    }
    if (!startCaption.isEmpty()) {
        optStart->setText(startCaption);
        optStart->setToolTip(startTip);
        optStop->setText(stopText);
        optStop->setToolTip(stopTip);
    }
    if (state == Ready || state == Running)
        centralWidget()->setEnabled(true);
    if (state == DefiningDestination) {
        centralWidget()->setEnabled(false);
        sbr1->setSimpleText(QString());
    }
    // Back to ready the destination stays as the person left it: the tree's selection may have moved
    // for them meanwhile (a table window brought to the front selects its table).
    if (state == Ready)
        pbr1->setValue(0);
}

void frmExport::press(QToolButton *button)
{
    button->setChecked(true);
    if (button == optStart)
        optStart_Click();
    else if (button == optPause)
        optPause_Click();
    else
        optStop_Click();
}

bool frmExport::isSourceTable(const CTable &table) const
{
    TreeNode *source = m_source ? NodeOfTableForm(m_source) : nullptr;
    return source && table.Node && table.Node->Key() == source->Key();
}

namespace {

// The key of the scribbling-block's newest scratch table.
QString lastScratchKey(TreeNode *place)
{
    TreeNode *block = FindNodeOfKind(place, LevelConnection);
    const Variant key = block ? GetNodeTag(block, TagLastObjectKey) : Variant();
    return key.isEmpty() || key.isNull() ? QString() : CStr(key);
}

} // namespace

QString frmExport::goneReason(const Destination &d)
{
    TreeNodes *nodes = tree();
    if (!nodes || d.placeKey.isEmpty() || d.connectionKey.isEmpty())
        return QStringLiteral("Select the destination in the connections window.");
    TreeNode *connection = nodes->node(d.connectionKey);
    bool open = connection != nullptr;
    // A connection closed and another opened since is not the one chosen, whatever its key.
    if (open && !d.scribble)
        goPastAndClear("a connection whose slot cannot be read is taken as closed", [&] {
            const auto now = CConnection(connection).AdoConnection();
            open = now && now == d.connection.lock() && now->State() != ado::adStateClosed;
        });
    if (!open)
        return QStringLiteral("The destination connection \"%1\" has been closed.").arg(d.connectionCaption);
    if (!d.tableKey.isEmpty() && !nodes->node(d.tableKey))
        return QStringLiteral("The destination table \"%1\" is no longer in the connections window.")
            .arg(d.tableCaption);
    if (!nodes->node(d.placeKey))
        return QStringLiteral("The destination is no longer in the connections window.");
    return {};
}

bool frmExport::selectFixedDestination()
{
    if (const QString gone = goneReason(m_fixed); !gone.isEmpty()) {
        MsgBox(gone, vbExclamation, Caption());
        return false;
    }
    CTree::instance().SelectNode(m_fixed.placeKey);
    return true;
}

TreeNode *frmExport::madeTableNode(const QString &name, const QString &schema) const
{
    TreeNode *place = tree() ? tree()->node(m_fixed.placeKey) : nullptr;
    if (!place)
        return nullptr;
    TreeNode *found = nullptr;
    goPastAndClear("a new table the tree does not show is not selected after the export; its records go all "
                   "the same",
                   [&] {
                       if (m_fixed.scribble) {
                           // The designer makes a scratch table as the block's last one; one that was last
                           // before is none it made.
                           const QString last = lastScratchKey(place);
                           TreeNode *made = last != m_scratchBefore ? tree()->node(last) : nullptr;
                           if (made && made->Text() == name)
                               found = made;
                           return;
                       }
                       // Below the schema the table was made in, else below the catalog it lies in.
                       CNode below(FindNodeOfKind(place, LevelSchema));
                       if (!below.Node || (!schema.isEmpty() && below.Caption() != schema)) {
                           CNode catalog(FindNodeOfKind(place, LevelCatalog));
                           if (!catalog.Node)
                               catalog = CConnection(FindNodeOfKind(place, LevelConnection)).OwnCatalog();
                           below = catalog.Node ? catalog : CNode(FindNodeOfKind(place, LevelConnection));
                           if (!schema.isEmpty())
                               if (CNode named = below.FindSchema(schema); named.Node)
                                   below = named;
                       }
                       found = below.FindObject(name, otTable).Node;
                   });
    return found;
}

void frmExport::dropMadeTable()
{
    if (!m_made)
        return;
    const MadeTable made = *std::exchange(m_made, std::nullopt);
    QString failure;
    try {
        // Its window goes first: an open cursor on it would keep the engine from dropping it.
        if (!made.key.isEmpty() && !ObjectWindows::installed().close(made.key))
            raiseError(vbErr::InvalidProcedureCall, QStringLiteral("Its window keeps a record."));
        if (m_fixed.scribble) {
            if (!made.key.isEmpty()) {
                CScribbleBlock::instance().RemoveTable(CTable(tree()->node(made.key)).DbTableName());
                tree()->Remove(made.key);
            }
        } else {
            if (const QString gone = goneReason(m_fixed); !gone.isEmpty())
                raiseError(vbErr::ObjectVariableNotSet, gone);
            const CConnection connection = CNode(tree()->node(m_fixed.placeKey)).UseCatalog();
            if (auto cnn = connection.AdoConnection())
                ExportCore::DropTable(*cnn, made.schema, made.name);
            if (!made.key.isEmpty() && tree()->node(made.key))
                tree()->Remove(made.key);
        }
    } catch (const ComError &e) {
        failure = e.description();
    }
    if (made.key == m_destinationKey)
        m_destinationKey.clear();
    if (!failure.isEmpty())
        MsgBox(QStringLiteral("The table \"%1\" made for the export could not be dropped again.\n\n%2")
                   .arg(made.name, failure),
               vbExclamation, Caption());
}

int frmExport::errorAction() const
{
    const Variant v = txtErrorAction->Value();
    if (v.isNull() || v.isEmpty())
        return ExportCore::Retry;
    const int a = CLng(v);
    return a == ExportCore::SkipRecord || a == ExportCore::SkipAll ? a : ExportCore::Retry;
}

// ---- public members ----

void frmExport::NewNode()
{
    const CTree &tree = CTree::instance();
    std::optional<CTable> table;
    CNode active;
    goPast("without the active connection the destination fields stay empty for the user to fill", [&] {
        active = tree.ActiveCNode();
        auto c = tree.ActiveConnection();
        setTextOf(txtCon, c ? c->Caption() : QString());
    });
    goPast("without the active catalog its field stays empty for the user to fill",
           [&] { setTextOf(txtCat, tree.ActiveCatalogCaption()); });
    goPast("without the active schema its field stays empty for the user to fill", [&] {
        const CNode schema = active.Node ? active.Schema() : CNode();
        setTextOf(txtSchema, schema.Node ? schema.Caption() : QString());
    });
    goPastAndClear("with no table selected the export makes a new one", [&] { table = tree.ActiveTable(); });
    if (table && isSourceTable(*table))
        table.reset(); // a table is never appended to itself: in its place a new one is made
    m_shown = Destination();
    goPastAndClear("a destination that cannot be read is refused by Start as gone", [&] {
        if (!active.Node)
            return;
        m_shown.placeKey = active.Node->Key();
        TreeNode *connection = FindNodeOfKind(active.Node, LevelConnection);
        if (!connection)
            return;
        const CConnection c(connection);
        m_shown.connectionKey = connection->Key();
        m_shown.connectionCaption = c.Caption();
        m_shown.scribble = c.IsScribble();
        m_shown.connection = c.AdoConnection();
    });
    if (table && table->Node) {
        m_shown.tableKey = table->Node->Key();
        m_shown.tableCaption = table->Caption();
        setTextOf(txtTbl, m_shown.tableCaption);
        txtTbl->setLocked(true);
        return;
    }
    // A new table: while the place differs from the source's the source's name is proposed; in the
    // source's own place the source cannot be its own destination.
    if (txtTbl->Locked())
        setTextOf(txtTbl, QString());
    txtTbl->setLocked(false);
    if (!m_source)
        return;
    const QString sourceCaption = m_source->Caption();
    std::pair<QString, QString> source;
    if (TreeNode *node = NodeOfTableForm(m_source))
        source = placeOf(CNode(node));
    const auto destination = active.Node ? placeOf(active) : std::pair<QString, QString>{};
    if (destination != source)
        setTextOf(txtTbl, sourceCaption);
    else if (textOf(txtTbl) == sourceCaption)
        setTextOf(txtTbl, QString());
}

void frmExport::Pop(frmTab *source)
{
    // The connections window is where the destination is chosen: one that is off comes back.
    goPastAndClear("a connections window that cannot be shown again is opened by the user from the View menu",
                   [&] {
                       if (hooks().showConnectionsWindow)
                           hooks().showConnectionsWindow();
                   });
    Move(-1, -1, 6105, -1);
    m_source = source;
    setCaption(QStringLiteral("Export from ") + (source ? source->Caption() : QString()));
    setState(Ready);
    NewNode();
    Show();
    // Sized again once shown: a child window's frame is made by the first Show, which a size set before
    // it does not reach.
    Move(-1, -1, 6105, 4900);
    fitHeightToContent();
    // Beside a fenced connections window, where the main window has the room.
    goPastAndClear("the window stays where it opened when it cannot go beside the connections window", [&] {
        if (hooks().placeBesideConnections)
            hooks().placeBesideConnections(subWindow());
    });
    activateWindow();
    setFocus();
}

void frmExport::StartExport(const QString &strTable, std::vector<ExportCore::ColumnPair> map)
{
    const bool newTable = m_fixed.tableKey.isEmpty();
    m_made.reset();
    m_destinationKey.clear();
    try {
        if (!m_source || !m_source->tbv1()->Recordset())
            raiseError(vbErr::ObjectVariableNotSet, QStringLiteral("The source table window is closed."));
        m_sourceRecords = m_source->tbv1()->Recordset()->Clone();
        // The records go where the destination was fixed at Start, whatever the tree has selected since.
        if (const QString gone = goneReason(m_fixed); !gone.isEmpty())
            raiseError(vbErr::ObjectVariableNotSet, gone);
        const CConnection connection = CNode(tree()->node(m_fixed.placeKey)).UseCatalog();
        m_destination = connection.AdoConnection();
        const QString schema = textOf(txtSchema);
        TreeNode *table = newTable ? madeTableNode(strTable, schema) : tree()->node(m_fixed.tableKey);
        if (table && isSourceTable(CTable(table)))
            raiseError(vbErr::InvalidProcedureCall,
                       QStringLiteral("The table \"%1\" is the export's own source.").arg(table->Text()));
        // The designer made the new table: a scratch table only where it found one made.
        if (newTable && (table || !m_fixed.scribble))
            m_made = MadeTable{table ? table->Key() : QString(), schema, strTable};
        if (table)
            m_destinationKey = table->Key();
        if (m_destination) {
            m_transfer = std::make_unique<ExportCore::Transfer>(m_sourceRecords, m_destination, schema,
                                                                strTable, std::move(map), ProgressStep);
        } else {
            // The scribbling-block has no connection: its table's own records take the new ones.
            if (!connection.IsScribble() || !table)
                raiseError(vbErr::InvalidProcedureCall,
                           QStringLiteral("The selected connection cannot take an export."));
            const CTable scratch(table);
            std::shared_ptr<ado::Recordset> records = scratch.Recordset();
            if (!records)
                records = CScribbleBlock::instance().OpenTable(scratch.DbTableName());
            if (!records)
                raiseError(
                    vbErr::ObjectVariableNotSet,
                    QStringLiteral("The scratch table \"%1\" has no records to add to.").arg(strTable));
            m_transfer =
                std::make_unique<ExportCore::Transfer>(m_sourceRecords, records, strTable, std::move(map));
        }
        if (m_sourceRecords->BOF() && m_sourceRecords->EOF_()) {
            // Nothing to copy: a new table stays as the designer made it, empty like its source.
            m_made.reset();
            m_transfer.reset();
            CancelExportDefineDest();
            return;
        }
        // Dates that may arrive as other instants are told before the copy, once.
        if (const QString caveat = m_transfer->DatesCaveat(); !caveat.isEmpty())
            MsgBox(caveat, vbExclamation, Caption());
        showProgress(0);
        m_badRecords = 0;
        // Start opens the transaction where the destination has one; a text folder is written without.
        m_transfer->Start();
        setState(Running);
    } catch (const ComError &e) {
        Err().set(e);
        ShowError(QStringLiteral("StartExport"));
        Err().Clear();
        if (m_transfer && m_transfer->InTransaction())
            goPastAndClear("the transaction holds no record yet; a destination that cannot roll back has "
                           "kept none",
                           [&] { m_transfer->Rollback(); });
        m_transfer.reset();
        // Not one record was copied: a table made for the export goes again.
        dropMadeTable();
        // Nothing started: Stop goes down, so the window can be closed again.
        CancelExportDefineDest();
        return;
    }
    runTransfer();
}

void frmExport::CancelExportDefineDest()
{
    optStop->setChecked(true);
    setState(Ready);
}

namespace {

// The designer's grid names the destination columns (column 1) and, in "Import from" (column 9), the
// index of the source field that fills each; a row without one is not imported.
std::vector<ExportCore::ColumnPair> designerMapping(const grd &grid)
{
    std::vector<ExportCore::ColumnPair> map;
    for (int row = 1; row <= grid.Rows(); ++row) {
        const Variant field = grid.Value(row, 9);
        if (field.isEmpty() || field.isNull())
            continue;
        map.push_back({grid.Text(row, 1), CLng(field)});
    }
    return map;
}

} // namespace

void frmExport::dropDesignerLinks()
{
    for (const QMetaObject::Connection &link : m_designerLinks)
        disconnect(link);
    m_designerLinks.clear();
    if (m_designer)
        m_designer->setExportDestination({});
    m_designer = nullptr;
}

void frmExport::defineInDesigner(std::optional<CTable> table, const QString &name,
                                 std::shared_ptr<ado::Recordset> source)
{
    frmStruct *designer = frmStruct::sharedInstance();
    dropDesignerLinks();
    m_designer = designer;
    // The designer reads the destination from the tree when the user confirms it: by then a clicked
    // table window may have selected its own table, so the fixed destination is selected again first.
    designer->setExportDestination(
        [self = QPointer<frmExport>(this)] { return self && self->selectFixedDestination(); });
    // The grid is read while the designer still holds it: it hands over before it unloads.
    const bool newTable = !table;
    m_designerLinks.push_back(
        connect(designer, &frmStruct::StartExport, this, [this, designer, newTable](const QString &n) {
            dropDesignerLinks();
            // The records go where the designer made the table, whatever schema was selected at Start.
            if (newTable)
                setTextOf(txtSchema, designer->exportSchema());
            StartExport(n, designerMapping(*designer->grd1()));
        }));
    m_designerLinks.push_back(connect(designer, &frmStruct::CancelExportDefineDest, this, [this] {
        dropDesignerLinks();
        CancelExportDefineDest();
    }));
    bool shown = false;
    try {
        shown = designer->Pop(table, name, std::move(source));
    } catch (const ComError &e) {
        Err().set(e);
        ShowError(QStringLiteral("StartExport"));
        Err().Clear();
    }
    if (!shown && m_state == DefiningDestination) {
        // The designer has said why it cannot define this destination; the window is ready again.
        dropDesignerLinks();
        CancelExportDefineDest();
    }
}

// ---- buttons ----

void frmExport::optStart_Click()
{
    switch (m_state) {
    case Passing:
        press(optStop);
        setState(Ready);
        break;
    case Ready: {
        const QString name = textOf(txtTbl);
        if (name.isEmpty()) {
            MsgBox(QStringLiteral("Please type in a name for the destination table."), vbExclamation,
                   Caption());
            press(optStop);
            return;
        }
        // The destination is the one the window shows, not what the tree may have selected since.
        if (const QString gone = goneReason(m_shown); !gone.isEmpty()) {
            MsgBox(gone, vbExclamation, Caption());
            press(optStop);
            setState(Ready);
            return;
        }
        m_fixed = m_shown;
        m_scratchBefore.clear();
        if (m_fixed.scribble)
            goPastAndClear("without the block's newest table every new one counts as made for the export",
                           [&] { m_scratchBefore = lastScratchKey(tree()->node(m_fixed.placeKey)); });
        txtErrorAction->letValue(Variant(int16_t(ExportCore::Retry)));
        pbr1->setValue(0);
        setState(DefiningDestination);
        // The designer designs for the selected node: the destination is that node now.
        goPastAndClear("a destination that cannot be selected is refused when the designer confirms it",
                       [&] { CTree::instance().SelectNode(m_fixed.placeKey); });
        std::optional<CTable> table;
        if (!m_fixed.tableKey.isEmpty())
            if (TreeNode *node = tree() ? tree()->node(m_fixed.tableKey) : nullptr)
                table = CTable(node);
        std::shared_ptr<ado::Recordset> source = m_source ? m_source->tbv1()->Recordset() : nullptr;
        if (designer())
            designer()(table, name, source);
        else
            defineInDesigner(table, name, source);
        break;
    }
    case Paused:
        setState(RunningAgain);
        runTransfer();
        break;
    case PausedOnError: {
        const int action = errorAction();
        if (action == ExportCore::Retry) {
            --m_badRecords;
            showBadCount();
        }
        m_transfer->Resolve(ExportCore::ErrorAction(action));
        if (action != ExportCore::Retry)
            showProgress(recordsDone());
        Controls::of(this).find(QStringLiteral("txtErrorAction"))->setVisible(false);
        setState(RunningAgain);
        runTransfer();
        break;
    }
    case Transferred: {
        try {
            m_transfer->Commit();
        } catch (const ComError &e) {
            // The records are not saved: the window stays where the user can still commit or roll back.
            Err().set(e);
            ShowError(Caption());
            Err().Clear();
            optPause->setChecked(true);
            return;
        }
        dropTransfer();
        m_made.reset();
        sbr1->setSimpleText(QStringLiteral("Export completed. Ready to start new export."));
        setState(Passing);
        press(optStop);
        setState(Ready);
        // The next export goes on into the table just filled, whatever was clicked before Commit.
        goPastAndClear("a destination that cannot be selected again leaves the fields as they were", [&] {
            if (!m_destinationKey.isEmpty()) {
                CTree::instance().SelectNode(m_destinationKey);
                NewNode();
            }
        });
        if (MsgBox(QStringLiteral("Export completed.\n\nDo you want to exit export?"), vbQuestion | vbYesNo,
                   Caption()) == vbYes)
            Unload();
        break;
    }
    default:
        break; // defining the destination or running: the loop sees the button
    }
}

void frmExport::optPause_Click()
{
    if (m_state == Running || m_state == RunningAgain)
        setState(Paused);
}

void frmExport::optStop_Click()
{
    if (m_state < Running)
        return;
    if (m_running) {
        // The transfer stops first, what the destination is busy with stopped where the engine can; the
        // rollback follows once it has returned (runTransfer).
        m_stopAsked = true;
        if (m_transfer)
            m_transfer->RequestStop();
        return;
    }
    finishStop();
}

void frmExport::finishStop()
{
    Controls::of(this).find(QStringLiteral("txtErrorAction"))->setVisible(false);
    QString result = QStringLiteral("Export cancelled");
    bool undone = true;
    try {
        if (m_transfer)
            m_transfer->Rollback();
    } catch (const ComError &e) {
        // The records sent stay in the destination: the person is told why before the question.
        Err().set(e);
        ShowError(Caption());
        result = QStringLiteral("Provider can't rollback. Export done");
        undone = false;
    }
    Err().Clear();
    dropTransfer();
    // A table made for the export goes with its records; one that keeps records stays.
    if (undone)
        dropMadeTable();
    m_made.reset();
    setState(Passing);
    press(optStart);
    setState(Ready);
    sbr1->setSimpleText(result + QStringLiteral(". Ready to start new export."));
    // A close asked for while the export stopped needs no second answer.
    if (std::exchange(m_closeAsked, false) ||
        MsgBox(result + QStringLiteral("\n\nDo you want to exit export?"), vbQuestion | vbYesNo, Caption()) ==
            vbYes)
        Unload();
}

void frmExport::cmdOpenDest_Click()
{
    txtTbl->setFocus();
    if (m_destinationKey.isEmpty())
        return;
    try {
        if (TreeNode *node = tree() ? tree()->node(m_destinationKey) : nullptr)
            CTable(node).OpenNode();
    } catch (const ComError &e) {
        Err().set(e);
    }
    // Opening may also report its failure through Err without throwing.
    if (Err().Number)
        ShowError(Caption());
    Err().Clear();
}

// ---- the transfer loop ----

void frmExport::dropTransfer()
{
    // Inside its own loop (Stop pressed between batches) the transfer ends when its loop returns.
    if (!m_running)
        m_transfer.reset();
}

void frmExport::showBadCount()
{
    sbr1->setSimpleText(QStringLiteral("%1 bad record%2 during export")
                            .arg(m_badRecords)
                            .arg(m_badRecords > 1 ? QStringLiteral("s") : QString()));
}

int frmExport::recordsDone() const
{
    return m_sourceRecords->EOF_() ? m_sourceRecords->RecordCount()
                                   : std::max(0, m_sourceRecords->AbsolutePosition() - 1);
}

void frmExport::showProgress(int done)
{
    // The count is read again each time: the source window may still be fetching the keys it had not
    // counted when the export started. Before the end at least one more record is to come.
    const int known = m_sourceRecords->RecordCount();
    m_recordCount = std::max(known, m_sourceRecords->EOF_() ? done : done + 1);
    pbr1->setRange(0, std::max(1, m_recordCount));
    pbr1->setValue(done);
}

void frmExport::followSource()
{
    if (!m_source || !m_sourceRecords || m_sourceRecords->EOF_())
        return;
    goPastAndClear("following the source is for the eye; the export reads its own records", [&] {
        tbv *view = m_source->tbv1();
        auto rs = view->Recordset();
        if (!rs)
            return;
        rs->setBookmark(m_sourceRecords->Bookmark());
        // Synchronising brings the source window to the front. While this window is in front the record is
        // shown where the source window lies instead: over this window it would hide Pause and Stop, the
        // person's only ways in while the records go.
        MdiForm *h = mdiParent();
        if (!h || !subWindow() || h->mdiArea()->currentSubWindow() != subWindow()) {
            view->Sync();
            return;
        }
        if (view->Dirty())
            return;
        view->SetCellEditorActive(false);
        view->ActivateRecord();
    });
    m_lastFollow.restart();
}

bool frmExport::between()
{
    // Following the source window shows the record being copied; at most a few times a second, so that
    // it never sets the pace.
    if (m_following && (!m_lastFollow.isValid() || m_lastFollow.elapsed() >= 100))
        followSource();
    QCoreApplication::processEvents();
    if (!optStart->isChecked())
        return true;
    const int done = recordsDone();
    if (done >= m_nextProgress) {
        while (m_nextProgress <= done)
            m_nextProgress += ProgressStep;
        showProgress(done);
        if (m_transfer->BadRecords() != m_badRecords) {
            m_badRecords = m_transfer->BadRecords();
            showBadCount();
        }
        QCoreApplication::processEvents();
        if (!optStart->isChecked())
            return true;
        if (MdiForm *h = frmTab::host()) {
            const double factor = m_recordCount > 0 ? 100.0 / m_recordCount : 0;
            h->setCaption(m_savedMainCaption + QStringLiteral(" - Export ") +
                          QString::number(qRound(done * factor)) + u'%');
            m_following =
                !(h->WindowState() == vbMinimized || (m_source && m_source->WindowState() == vbMinimized));
        }
    }
    return false;
}

void frmExport::runTransfer()
{
    MdiForm *h = frmTab::host();
    m_savedMainCaption = h ? h->settledTitle() : QString();
    m_following = true;
    m_lastFollow.invalidate();
    m_nextProgress = (recordsDone() / ProgressStep + 1) * ProgressStep;
    ExportCore::Transfer::Outcome outcome = ExportCore::Transfer::Outcome::Interrupted;
    QString failure;
    m_running = true;
    m_stopAsked = false;
    {
        // While the records go, the window says it is busy and the program takes no other input:
        // Pause and Stop are the user's ways in.
        BusyWhileRunning busy({optPause, optStop});
        try {
            outcome = m_transfer->Run([this] { return between(); });
        } catch (const ComError &e) {
            // The source or the destination is gone (a lost server, a closed window): shown, then paused,
            // where the user can still roll back.
            Err().set(e);
            failure = Err().Description;
        }
    }
    m_running = false;
    if (h)
        h->setCaption(m_savedMainCaption);
    if (std::exchange(m_stopAsked, false)) {
        // Stop was pressed while the records went: the transfer has stopped, the export rolls back now.
        Err().Clear();
        finishStop();
        return;
    }
    if (!failure.isEmpty()) {
        ShowError(Caption());
        Err().Clear();
        press(optPause);
        return;
    }
    switch (outcome) {
    case ExportCore::Transfer::Outcome::Done:
        m_badRecords = m_transfer->BadRecords();
        if (m_badRecords)
            showBadCount();
        showProgress(recordsDone()); // every record is done, copied or skipped
        optPause->setChecked(true);
        setState(Transferred);
        activateWindow();
        setFocus();
        goPastAndClear("the destination stays unselected in the tree; the export is done", [&] {
            if (!m_destinationKey.isEmpty())
                CTree::instance().SelectNode(m_destinationKey);
        });
        break;
    case ExportCore::Transfer::Outcome::BadRecord:
        onBadRecord();
        break;
    case ExportCore::Transfer::Outcome::ConnectionLost:
        // One failure for the whole connection, not one per record: shown once, then the export waits
        // paused, where Resume tries again and Stop rolls back.
        press(optPause);
        MsgBox(m_transfer->LastError(), vbCritical, Caption());
        activateWindow();
        setFocus();
        break;
    case ExportCore::Transfer::Outcome::Interrupted:
        break; // Pause has set the state
    }
}

void frmExport::onBadRecord()
{
    m_badRecords = m_transfer->BadRecords();
    showBadCount();
    press(optPause);
    Controls::of(this).find(QStringLiteral("txtErrorAction"))->setVisible(true);
    setState(PausedOnError);
    // A value the destination column could not take names both fields; a record refused as a whole is
    // the window's matter.
    QString title = Caption();
    goPastAndClear("a field that cannot be named leaves the window's caption as the title", [&] {
        const int column = m_transfer->RefusedColumn();
        if (column < 0 || column >= int(m_transfer->Map().size()))
            return;
        const ExportCore::ColumnPair &pair = m_transfer->Map()[size_t(column)];
        title = QStringLiteral("Error exporting '%1' to '%2'")
                    .arg(m_sourceRecords->Fields().Item(Variant(int32_t(pair.sourceField)))->Name(),
                         pair.destination);
    });
    MsgBox(m_transfer->LastError(), vbCritical | vbMsgBoxHelpButton, title, m_transfer->LastHelpFile(),
           m_transfer->LastHelpContext());
    goPastAndClear(
        "the source window shows the failed record where it can; the message has named the failure", [&] {
            if (!m_source)
                return;
            tbv *view = m_source->tbv1();
            if (auto rs = view->Recordset()) {
                rs->setBookmark(m_sourceRecords->Bookmark());
                if (view->Columns() && view->Columns()->Count() > 0)
                    view->setActiveColumn(view->Columns()->Item(Variant(int32_t(1))));
                view->Sync();
            }
        });
    activateWindow();
    setFocus();
}

// ---- window events ----

void frmExport::Form_QueryUnload(int &cancel, int)
{
    if (m_running) {
        // The window goes once the work has stopped; Stop pressed, that is a moment away.
        cancel = 1;
        if (optStop->isChecked()) {
            m_closeAsked = true;
            return;
        }
        MsgBox(QStringLiteral("The export is not finished."), vbCritical, Caption());
        return;
    }
    if (optStop->isChecked())
        return;
    cancel = 1;
    MsgBox(QStringLiteral("The export is not finished."), vbCritical, Caption());
    activateWindow();
}

void frmExport::Form_Unload(int &)
{
    m_state = Passing;
}

void frmExport::Form_Resize()
{
    const int margin = 8;
    QWidget *c = centralWidget();
    if (!c)
        return;
    const int width = std::max(100, c->width() - 2 * margin);
    int y = margin;
    auto place = [&](const QString &name, int height) {
        if (Extender *e = Controls::of(this).find(name)) {
            QWidget *w = qobject_cast<QWidget *>(e->object());
            if (w)
                w->setGeometry(margin, y, width, height);
        }
        y += height + 4;
    };
    place(QStringLiteral("txtCon"), 22);
    place(QStringLiteral("txtCat"), 22);
    place(QStringLiteral("txtSchema"), 22);
    place(QStringLiteral("txtTbl"), 22);
    // The explanation is shown whole: as high as the longest one of any state needs at this width.
    int infoHeight = 0;
    const QString shownInfo = txtInfo->text();
    for (int state : {int(Ready), int(PausedOnError), int(Transferred)}) {
        txtInfo->setText(infoText(state));
        infoHeight = std::max(infoHeight, txtInfo->heightForWidth(width));
    }
    txtInfo->setText(shownInfo);
    txtInfo->setGeometry(margin, y, width, infoHeight);
    y += infoHeight + 4;
    // The three options on the left, Open Destination right-aligned with the fields on the same row.
    const int bw = 80, bh = 26;
    optStart->setGeometry(margin, y, bw, bh);
    optPause->setGeometry(margin + bw + 4, y, bw, bh);
    optStop->setGeometry(margin + 2 * (bw + 4), y, bw, bh);
    const int openWidth = std::max(110, cmdOpenDest->sizeHint().width());
    cmdOpenDest->setGeometry(margin + width - openWidth, y, openWidth, bh);
    y += bh + 4;
    place(QStringLiteral("txtErrorAction"), 56);
    // Every label holds its whole caption in the font it is shown in, the boxes lined up under the
    // widest; set once the fields have their width, since a label wider than its field falls back.
    int32_t labelWidth = 2000;
    for (txt *t : {txtCon, txtCat, txtSchema, txtTbl, txtErrorAction})
        labelWidth = std::max(labelWidth, int32_t(pixelsToTwipsX(t->label()->sizeHint().width() + 8)));
    for (txt *t : {txtCon, txtCat, txtSchema, txtTbl, txtErrorAction})
        if (t->LabelWidth() != labelWidth)
            t->setLabelWidth(labelWidth);
    pbr1->setGeometry(margin, std::max(y, c->height() - margin - 14), width, 14);
    m_contentHeight = y + 14 + margin;
}

void frmExport::fitHeightToContent()
{
    // The window's twips height was made for one font: in a larger one the error box and the progress bar
    // would fall below its frame, so it grows to show them, within the main window.
    QWidget *c = centralWidget();
    QMdiSubWindow *sub = subWindow();
    if (!c || !sub || m_contentHeight <= c->height())
        return;
    const QMdiArea *area = sub->mdiArea();
    const int room = area ? area->viewport()->height() : QWIDGETSIZE_MAX;
    sub->resize(sub->width(), std::min(room, sub->height() + m_contentHeight - c->height()));
    if (sub->y() + sub->height() > room)
        sub->move(sub->x(), std::max(0, room - sub->height()));
}
