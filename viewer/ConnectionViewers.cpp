/*
 * Presents a connection, a command and a connection's schema rowsets in windows of their own. The
 * connection and command windows read their values from the object they hold when Draw runs, and
 * hand the connection on to the windows opened from them. The schema window reads on another
 * thread: cboSchema_Click calls readAside, which keeps m_read set while the read runs, and fill
 * then copies the rowset into the grid. Form_Unload uses m_read and m_unloadAfterRead to put off
 * closing until the read has ended.
 */
#include "ConnectionViewers.h"

#include "Catalog.h"
#include "CatalogViewers.h"
#include "ComError.h"
#include "Command.h"
#include "Connection.h"
#include "Conversions.h"
#include "FlexGrid.h"
#include "LateBinding.h"
#include "Presenter.h"
#include "PropertyBox.h"
#include "Recordset.h"
#include "Screen.h"
#include "StatementRun.h"
#include "StatusBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>

using basFald::EnumTable;

namespace {

// Shared by the connection and the command viewer, whose State boxes use the same two names.
const EnumTable stateNames = {{0, "adStateClosed"}, {1, "adStateOpen"}};

} // namespace

// ---- Connection viewer ----

frmViewCon::frmViewCon()
    : ViewerForm("frmViewCon", QStringLiteral("Connection Viewer"), 101, 7770, 8010, false, true)
{
    addMemoBox(0, QStringLiteral("ConnectionString"), 120, 120, 5400, 1215);

    Frame1 = new AttributeBox(client());
    place(Frame1, 5640, 60, 2010, 1035);
    txtAttributes = Frame1->txtAttributes;
    place(txtAttributes, 120, 240, 1770, 255);
    // Each check box stands for one bit of the attributes: a value of 0x60000 has both bits set,
    // 0x20000 only the second.
    chkAbortRetaining = Frame1->addBit(QStringLiteral("adXactAbortRetaining"), 0x40000, 120, 510, 1830);
    chkAbortRetaining->setObjectName(QStringLiteral("chkAbortRetaining"));
    chkCommitRetaining = Frame1->addBit(QStringLiteral("adXactCommitRetaining"), 0x20000, 120, 765, 1830);
    chkCommitRetaining->setObjectName(QStringLiteral("chkCommitRetaining"));
    // A frame widened for its captions keeps its right edge and takes the room from the connection string.
    const int frameRight = twipsToPixelsX(5640 + 2010);
    // Moving the frame left by what it has grown keeps its right edge at 5640 + 2010 = 7650 twips.
    Frame1->move(frameRight - Frame1->width(), Frame1->y());
    // The 240 is the left margin of 120 and a gap of 120 before the frame. A frame still at 5640
    // leaves 5400, the width the box was made with.
    txtPrp(0)->place(120, 120, pixelsToTwipsX(Frame1->x()) - 240, 1215);

    chkCatView = addToggle(QStringLiteral("chkCatView"), QStringLiteral("CatView"), 6675, 1125,
                           [this] { chkCatView_Click(); });

    const QString left[] = {QStringLiteral("CursorLocation"), QStringLiteral("DefaultDatabase"),
                            QStringLiteral("IsolationLevel"), QStringLiteral("Mode")};
    // Runs parallel to the names: entry i gives the index of the box named in entry i, so both
    // arrays must change together. The index identifies a box, as in txtPrp(0) above, and says
    // nothing of its place; CursorLocation has index 4 but stands in the first row.
    const int leftIndex[] = {4, 3, 1, 5};
    const QString right[] = {QStringLiteral("State"), QStringLiteral("Version"),
                             QStringLiteral("CommandTimeout"), QStringLiteral("Provider")};
    const int rightIndex[] = {9, 10, 2, 8};
    // Each pass places one row, left and right, from 1440 down to 2520 twips.
    for (int i = 0; i < 4; ++i) {
        addBox(leftIndex[i], left[i], 120, 1440 + i * 360, 3660, 1400);
        addBox(rightIndex[i], right[i], 3900, 1440 + i * 360, 3750, 1400);
    }

    fgdErrors = addGrid(QStringLiteral("fgdErrors"), QStringLiteral("Errors"), 120, 2940, 3660, 4440);
    fgdProperties =
        addGrid(QStringLiteral("fgdProperties"), QStringLiteral("Properties"), 3900, 2940, 3750, 4440);
    addRefreshButton(120, 7515);
    cmdOpenSchema = new QPushButton(QStringLiteral("Schema"), client());
    cmdOpenSchema->setObjectName(QStringLiteral("cmdOpenSchema"));
    place(cmdOpenSchema, 600, 7515, 1095, 375);
    connect(cmdOpenSchema, &QPushButton::clicked, this, &frmViewCon::cmdOpenSchema_Click);
}

void frmViewCon::setObject(const Variant &object)
{
    Connection = basFald::objectAs<ado::Connection>(object);
}

void frmViewCon::Draw()
{
    static const EnumTables enums = {
        {QStringLiteral("State"), stateNames},
        {QStringLiteral("CursorLocation"), {{3, "adUseClient"}, {2, "adUseServer"}, {1, "adUseNone"}}},
        {QStringLiteral("IsolationLevel"),
         {{256, "adXactBrowse"},
          {16, "adXactChaos"},
          {4096, "adXactCursorStability"},
          {1048576, "adXactIsolated"},
          {65536, "adXactRepeatableRead"},
          {-1, "adXactUnspecified"}}},
        {QStringLiteral("Mode"),
         {{1, "adModeRead"},
          {3, "adModeReadWrite"},
          {16, "adModeShareDenyNone"},
          {4, "adModeShareDenyRead"},
          {8, "adModeShareDenyWrite"},
          {12, "adModeShareExclusive"},
          {0, "adModeUnknown"},
          {2, "adModeWrite"}}},
    };
    // Values are fetched by name through late binding, so the box names given in the constructor
    // must be property names of the connection.
    drawBoxes([this](const QString &name) { return getProperty(Connection.get(), name); }, enums);

    goPastAndClear("a connection that cannot give its attributes shows none ticked",
                   [this] { Frame1->setAttributes(basFald::need(Connection).Attributes()); });

    // The column headed "Name" is filled with the error's description.
    grids::begin(fgdErrors, {2100, 1200}, QStringLiteral("Name\tNumber"));
    goPastAndClear("an error list that fails part way shows the errors read so far", [this] {
        const ado::Errors &errors = basFald::need(Connection).Errors();
        for (int i = 0; i < errors.Count(); ++i)
            fgdErrors->AddItem(errors.Item(i).Description + u'\t' + QString::number(errors.Item(i).Number));
    });
    grids::endSorted(fgdErrors);

    grids::fillProperties(fgdProperties,
                          [this]() -> ado::Properties & { return basFald::need(Connection).Properties(); });
    if (fgdProperties->Rows() == 1) {
        // A connection without dynamic properties keeps an empty row below its header.
        fgdProperties->setRows(2);
        // The second row is added before the header is fixed, so the fixed row has an ordinary one
        // below it.
        fgdProperties->setFixedRows(1);
    } else {
        grids::endSorted(fgdProperties);
    }
}

void frmViewCon::chkCatView_Click()
{
    // Going through catalog() and not the member makes a new catalog if the old one is gone, so
    // there is one to receive the connection.
    runToggle<frmViewCat>(chkCatView, catalogViewer,
                          [this](frmViewCat *w) { w->catalog()->setActiveConnection(Connection); });
}

void frmViewCon::cmdOpenSchema_Click()
{
    // An open schema window is used again; one that is already unloading counts as gone and is
    // replaced.
    if (!schemaViewer || schemaViewer->isUnloading())
        schemaViewer = new frmViewSchema();
    // Set on a reused window too, so that its next read uses this window's present connection.
    schemaViewer->Connection = Connection;
    schemaViewer->Show();
}

// ---- Command viewer ----

frmViewCmd::frmViewCmd()
    : ViewerForm("frmViewCmd", QStringLiteral("Command Viewer"), 101, 7770, 7500, false, true)
{
    // The first argument identifies the box and is independent of the order in which the boxes are
    // placed.
    addBox(4, QStringLiteral("Name"), 120, 120, 3660, 1400);
    addBox(3, QStringLiteral("CommandType"), 120, 480, 3660, 1400);
    addMemoBox(1, QStringLiteral("CommandText"), 120, 840, 3660, 1815);
    addBox(2, QStringLiteral("CommandTimeout"), 3900, 120, 3750, 1400);
    addBox(6, QStringLiteral("Prepared"), 3900, 480, 3750, 1400);
    addBox(7, QStringLiteral("State"), 3900, 840, 3750, 1400);
    addMemoBox(0, QStringLiteral("ActiveConnection"), 3900, 1200, 3750, 1455);
    fgdParameters =
        addGrid(QStringLiteral("fgdParameters"), QStringLiteral("Parameters"), 120, 2760, 3660, 4140);
    fgdProperties =
        addGrid(QStringLiteral("fgdProperties"), QStringLiteral("Properties"), 3900, 2760, 3750, 4140);
    chkConView = addToggle(QStringLiteral("chkConView"), QStringLiteral("ConView"), 6675, 2745,
                           [this] { chkConView_Click(); });
    addRefreshButton(120, 7020);
}

void frmViewCmd::setObject(const Variant &object)
{
    Command = basFald::objectAs<ado::Command>(object);
}

void frmViewCmd::Draw()
{
    static const EnumTables enums = {
        {QStringLiteral("State"), stateNames},
        {QStringLiteral("CommandType"),
         {{256, "adCmdFile"},
          {4, "adCmdStoredProc"},
          {2, "adCmdTable"},
          {512, "adCmdTableDirect"},
          {1, "adCmdText"},
          {8, "adCmdUnknown"}}},
    };
    drawBoxes([this](const QString &name) { return getProperty(Command.get(), name); }, enums);

    grids::begin(fgdParameters, {2100, 1200}, QStringLiteral("Name\tValue"));
    // A value that cannot be turned into text ends the list at that parameter; the properties
    // below are still read.
    goPastAndClear("a parameter list that fails part way shows the parameters read so far", [this] {
        for (const auto &p : basFald::need(Command).Parameters())
            fgdParameters->AddItem(p->Name + u'\t' + PropertyBox::textOf(p->Value));
    });
    grids::fixHeader(fgdParameters);

    grids::fillProperties(fgdProperties,
                          [this]() -> ado::Properties & { return basFald::need(Command).Properties(); });
    grids::fixHeader(fgdProperties);
}

void frmViewCmd::chkConView_Click()
{
    // Without a command the connection viewer is given an empty connection.
    runToggle<frmViewCon>(chkConView, connectionViewer, [this](frmViewCon *w) {
        w->Connection = Command ? Command->ActiveConnection() : nullptr;
    });
}

// ---- Schema viewer ----

namespace {
// Pairs the label shown in the combo box with the number passed to OpenSchema.
struct SchemaName
{
    const char *name;
    int value;
};
// The combo box lists the entries in this order, alphabetical without regard to case. The number
// travels with its item, so position and value are independent: CheckConstraints is fourth and has
// the value 5.
const SchemaName schemaNames[] = {
    {"Asserts", 0},
    {"Catalogs", 1},
    {"CharacterSets", 2},
    {"CheckConstraints", 5},
    {"Collations", 3},
    {"ColumnPrivileges", 13},
    {"Columns", 4},
    {"ColumnsDomainUsage", 11},
    {"ConstraintColumnUsage", 6},
    {"ConstraintTableUsage", 7},
    {"Cubes", 32},
    {"DBInfoKeywords", 30},
    {"DBInfoLiterals", 31},
    {"Dimensions", 33},
    {"ForeignKeys", 27},
    {"Hierarchies", 34},
    {"Indexes", 12},
    {"KeyColumnUsage", 8},
    {"Levels", 35},
    {"Measures", 36},
    {"Members", 38},
    {"PrimaryKeys", 28},
    {"ProcedureColumns", 29},
    {"ProcedureParameters", 26},
    {"Procedures", 16},
    {"Properties", 37},
    {"ProviderSpecific", -1},
    {"ProviderTypes", 22},
    {"ReferentialConstraints", 9},
    {"Schemata", 17},
    {"SQLLanguages", 18},
    {"Statistics", 19},
    {"TableConstraints", 10},
    {"TablePrivileges", 14},
    {"Tables", 20},
    {"Translations", 21},
    {"Trustees", 39},
    {"UsagePrivileges", 15},
    {"ViewColumnUsage", 24},
    {"Views", 23},
    {"ViewTableUsage", 25},
};
} // namespace

frmViewSchema::frmViewSchema()
    : ViewerForm("frmViewSchema", QStringLiteral("Schema Viewer"), 0, 8550, 5985, true, false)
{
    cboSchema = new QComboBox(client());
    cboSchema->setObjectName(QStringLiteral("cboSchema"));
    cboSchema->setEditable(false);
    for (const SchemaName &s : schemaNames)
        cboSchema->addItem(QString::fromLatin1(s.name), s.value);
    // QComboBox selects the first item added to an empty box; this clears the selection so that
    // the window opens with no schema chosen.
    cboSchema->setCurrentIndex(-1);
    place(cboSchema, 120, 120, 3015, 315);
    // activated is sent when the user picks an entry, even the current one, so picking the same
    // schema again reads it anew. Changing the index in code does not send it.
    connect(cboSchema, &QComboBox::activated, this, &frmViewSchema::cboSchema_Click);
    mfg1 = new FlexGrid(client());
    mfg1->setObjectName(QStringLiteral("mfg1"));
    place(mfg1, 120, 540, 8430, 4800);
    StatusBar1 = new StatusBar(client());
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    // Has to come after the grid and the status bar are made, since it uses both.
    Form_Resize();
}

void frmViewSchema::Form_Resize()
{
    // The status bar takes the bottom edge and the grid what is left above it. The grid keeps its
    // position; the 180 twips are its left margin of 120 and 60 at the right.
    const int w = client()->width();
    const int h = client()->height();
    const int barHeight = StatusBar1->sizeHint().height();
    StatusBar1->setGeometry(0, std::max(0, h - barHeight), w, barHeight);
    // A window made smaller than the grid's top and the status bar leaves the grid without height.
    mfg1->resize(std::max(0, w - twipsToPixelsX(180)), std::max(0, h - barHeight - mfg1->y()));
}

void frmViewSchema::Form_Unload(int &cancel)
{
    // A window closed while it reads (Esc closes a viewer) stops the read and closes once it has ended.
    if (m_read) {
        // Refuses this unload but remembers it: once the read is over, cboSchema_Click calls
        // Unload again, and with m_read cleared that call passes.
        m_unloadAfterRead = true;
        cancelRead();
        cancel = 1;
    }
}

// Only asks the read to stop; readAside returns or throws later. Without a running read it does
// nothing.
void frmViewSchema::cancelRead()
{
    if (m_read)
        m_read->cancel();
}

// Returns the rowset or throws what the read threw; either way the window's controls are put back
// first.
std::shared_ptr<ado::Recordset> frmViewSchema::readAside(int schema)
{
    // Checked before the window is changed, so a missing connection raises with nothing to
    // restore.
    basFald::need(Connection);
    // The rowset is read on the connection's session aside (a catalog of thousands of tables takes
    // long): this window and the others paint and answer meanwhile.
    ado::StatementRun read(Connection);
    // The window answers events during the read and may be destroyed before runWork returns; this
    // pointer then becomes null.
    const QPointer<frmViewSchema> self(this);
    const QString before = StatusBar1->SimpleText();
    const QString shown = QStringLiteral("Reading %1...").arg(cboSchema->currentText());
    // Points to a local object, so it is valid only until restore clears it. While set, it also
    // blocks a second read and an unload.
    m_read = &read;
    m_unloadAfterRead = false;
    cboSchema->setEnabled(false);
    setCursor(Qt::BusyCursor);
    StatusBar1->setSimpleText(shown);
    auto restore = [&] {
        if (!self)
            return;
        m_read = nullptr;
        cboSchema->setEnabled(true);
        unsetCursor();
        // The former text returns only if the bar still shows this read's message, so a text set
        // meanwhile is kept.
        if (StatusBar1->SimpleText() == shown)
            StatusBar1->setSimpleText(before);
    };
    std::shared_ptr<ado::Recordset> rowset;
    QThread *here = QThread::currentThread();
    try {
        // Runs on the reading thread, so it must not touch the window's widgets.
        read.runWork([&](const std::function<void()> &) {
            rowset = Connection->OpenSchema(schema);
            // Made where the read ran: the rowset lives with the window's objects.
            rowset->moveToThread(here);
            // moveToThread has to be called from the thread an object lives in, hence here and not
            // after the read. It takes along only an object's children, so the fields are moved
            // one by one.
            for (const std::shared_ptr<ado::Field> &field : rowset->Fields())
                field->moveToThread(here);
        });
    } catch (...) {
        // Restoring before the rethrow leaves the combo box usable when the caller shows its
        // message.
        restore();
        throw;
    }
    restore();
    return rowset;
}

void frmViewSchema::cboSchema_Click()
{
    // A pick during a running read is ignored. The test is on the index and not on the value,
    // because -1 is also the value of ProviderSpecific.
    if (cboSchema->currentIndex() < 0 || m_read)
        return;
    const QPointer<frmViewSchema> self(this);
    const int schema = cboSchema->currentData().toInt();
    std::shared_ptr<ado::Recordset> rowset;
    // Kept as a function because it may run twice: at once, and again after a closed connection
    // has been opened.
    auto open = [&] { rowset = readAside(schema); };
    // The read was stopped (Esc, the window closed): the grid keeps what it showed, and a window asked
    // to close closes now.
    auto stopped = [&] {
        // With the window destroyed no member may be touched, so the caller must simply return.
        if (!self)
            return true;
        // The flag is tested besides the error number because a read may finish before the cancel
        // reaches it; the window must close then too.
        if (Err().Number != ado::err::OperationCancelled && !m_unloadAfterRead)
            return false;
        Err().Clear();
        StatusBar1->setSimpleText(QStringLiteral("Reading stopped."));
        if (m_unloadAfterRead) {
            // Reset before Unload, so the request is carried out once.
            m_unloadAfterRead = false;
            Unload();
        }
        return true;
    };
    // The tests below read Err().Number, so an error left from earlier would pass for a failure of
    // this read.
    Err().Clear();
    if (!goPast("the failure is shown in the message below, or the user is asked to open the connection",
                open) &&
        Err().Number == ado::err::ObjectClosed) {
        // Only a closed connection leads to the question. Its error is copied for the text and
        // then cleared, so answering No, the default button, ends without another message.
        const ErrObject closed = Err();
        const int answer =
            MsgBox(closed.Description + u'\n' + QStringLiteral("Do you want to open the connection?"),
                   vbYesNo + vbQuestion + vbDefaultButton2 + vbMsgBoxHelpButton, Caption(), closed.HelpFile,
                   closed.HelpContext);
        Err().Clear();
        // The window may have gone while the question was open, so self is tested before
        // Connection is used.
        if (answer != vbYes || !self)
            return;
        // If opening fails, the read is not tried again. The error of whichever step failed stays
        // in Err for the code below.
        if (goPast("the failure is shown in the message below",
                   [&] { Connection->Open(QString(), QString(), QString(), -1); }))
            goPast("the failure is shown in the message below", open);
    }
    // Must come before the failure message, since a cancelled read also leaves an error number and
    // would be reported as a failure.
    if (stopped())
        return;
    if (Err().Number != 0) {
        const ErrObject failed = Err();
        Err().Clear();
        MsgBox(failed.Description, vbExclamation + vbMsgBoxHelpButton, Caption(), failed.HelpFile,
               failed.HelpContext);
        return;
    }
    fill(rowset);
}

void frmViewSchema::fill(const std::shared_ptr<ado::Recordset> &rowset)
{
    // Redrawing is off while the cells are filled; errors are taken up by goPastAndClear, so the
    // line that turns it on again is reached.
    mfg1->setRedraw(false);
    goPastAndClear("a failure while filling leaves the cells filled so far", [&] {
        ado::Fields &fields = rowset->Fields();
        mfg1->setCols(fields.Count());
        // Cutting the grid to one row drops the previous rowset and leaves the row for the field
        // names.
        mfg1->setRows(1);
        for (int i = 0; i < fields.Count(); ++i)
            mfg1->setTextMatrix(0, i, fields.Item(i)->Name());
        // Adds a row for each record and fills the last one, Rows() - 1. Three records end with
        // four rows; an empty rowset leaves the names alone.
        for (; !rowset->EOF_(); rowset->MoveNext()) {
            mfg1->setRows(mfg1->Rows() + 1);
            for (int i = 0; i < fields.Count(); ++i)
                mfg1->setTextMatrix(mfg1->Rows() - 1, i, PropertyBox::textOf(fields.Item(i)->Value()));
        }
    });
    mfg1->setRedraw(true);
}
