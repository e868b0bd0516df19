// The recordset a table control shows: from its own requery, from the host (Recordset), or from a
// data source's connection or data member; binding it makes the painting clone, the columns of
// DisplayAll and the columns' fields.
#include "tbv.h"

#include "Column.h"
#include "Columns.h"
#include "ComError.h"
#include "Connection.h"
#include "Conversions.h"
#include "DataSource.h"
#include "FlexGrid.h"
#include "LateBinding.h"
#include "Recordset.h"
#include "Screen.h"
#include "basLocale.h"
#include "basPimGridError.h"
#include "vsc.h"

// Decides which recordset the control shows and rebuilds what depends on it. A changed connection
// drops the bound recordset, while a recordset from a host or from a data member goes to
// BindRecordset, which opens it if closed, connects its signals, makes the painting clone, fits
// the columns and moves to the first record. AfterBind then fills the grid, but a bind calls it
// only once the control has been painted. The steps share m_cnnConnection, m_mrec and m_recPaint,
// and the columns are bound to both recordsets.
QObject *tbv::ConnectionObject() const
{
    return m_cnnConnection.get();
}

// Null clears the connection; an object of another class is refused before anything changes.
void tbv::setConnectionObject(QObject *connection)
{
    auto *cnn = qobject_cast<ado::Connection *>(connection);
    if (connection && !cnn)
        raiseError(vbErr::TypeMismatch);
    setConnection(cnn ? cnn->shared_from_this() : nullptr);
}

// Setting the connection already held does nothing, so the bound recordset survives. Another one
// drops the recordset, and its signals are disconnected first because a host may keep the object
// alive and go on using it.
void tbv::setConnection(std::shared_ptr<ado::Connection> connection)
{
    if (connection == m_cnnConnection)
        return;
    m_cnnConnection = std::move(connection);
    if (m_mrec) {
        disconnect(m_mrec.get(), nullptr, this, nullptr);
        m_mrec.reset();
        ForgetRows();
    }
}

QObject *tbv::RecordsetObject() const
{
    return m_mrec.get();
}

void tbv::setRecordsetObject(QObject *rs)
{
    auto *recordset = qobject_cast<ado::Recordset *>(rs);
    if (rs && !recordset)
        raiseError(vbErr::TypeMismatch);
    setRecordset(recordset ? recordset->shared_from_this() : nullptr);
}

// A recordset set this way also hands over its source text as the record source.
void tbv::setRecordset(std::shared_ptr<ado::Recordset> rs)
{
    BindRecordset(std::move(rs), true);
}

QObject *tbv::ColumnsObject() const
{
    return m_mColumns.get();
}

// The columns are not touched here: BindRecordset reads the flag when it next binds.
void tbv::setDisplayAll(bool on)
{
    m_fDisplayAll = on;
    announce(QStringLiteral("DisplayAll"));
}

// Starts from true, so a check that fails half-way answers read-only. False needs a connection not
// opened for reading only and a bound recordset that supports updates.
bool tbv::ReadOnly()
{
    bool readOnly = true;
    goPastAndClear("a recordset that cannot tell what it supports is taken as read-only: nothing is "
                   "written that might not be saved",
                   [&] {
                       if (m_cnnConnection && m_cnnConnection->Mode() == ado::adModeRead)
                           return;
                       readOnly = !m_mrec || !m_mrec->Supports(ado::adUpdate);
                   });
    return readOnly;
}

// Gives 4 for retry, 5 for going on, and 3 for whatever else the dialog returns, so callers need
// to tell only three answers apart.
int32_t tbv::PromptErrorAction(const QString &strSource)
{
    const int32_t answer =
        basPimGrid::ShowError(m_cnnConnection, basPimGrid::errorModeAbortRetryIgnore, strSource);
    return answer == 4 || answer == 5 ? answer : 3;
}

// True means the step succeeded or the user chose to go on without it; false means the user gave
// up. A retry runs the whole step again, so the step must bear being repeated after failing part
// of the way.
bool tbv::askedStep(const QString &source, const std::function<void()> &step)
{
    for (;;) {
        if (goPast("a failed step is put to the user just below, who gives up, retries or goes on", step))
            return true;
        const int32_t answer = PromptErrorAction(source);
        if (answer != 4)
            return answer == 5;
    }
}

// Must run once for each newly bound recordset, since Qt calls a slot once per connection and a
// second call here would make every handler run twice.
void tbv::connectRecordset()
{
    ado::Recordset *rs = m_mrec.get();
    connect(rs, &ado::Recordset::FetchProgress, this, &tbv::onFetchProgress);
    connect(rs, &ado::Recordset::FetchComplete, this, &tbv::onFetchComplete);
    connect(rs, &ado::Recordset::WillMove, this, &tbv::onWillMove);
    connect(rs, &ado::Recordset::MoveComplete, this, &tbv::onMoveComplete);
}

// With fTakeSource the recordset's source text replaces the control's record source. A null rs
// goes through the same steps and leaves the control unbound, with AfterRequery still emitted. A
// closed recordset that cannot be opened ends the bind with an exception.
void tbv::BindRecordset(std::shared_ptr<ado::Recordset> rs, bool fTakeSource)
{
    goPast("the recordset bound before is let go: an undo it refuses leaves nothing the control shows",
           [&] { CancelRecordUpdate(); });
    m_rows.setFetchCutShort(false);
    m_record.BeginBind();

    if (rs) {
        goPast("a recordset that keeps its own cache size reads its records all the same",
               [&] { rs->setCacheSize(1); });
        if (rs->State() == ado::adStateClosed) {
            std::shared_ptr<ado::Recordset> opened = rs;
            const bool ok = goPast("a recordset that does not open is told to the caller below", [&] {
                // A closed recordset that has a source but no connection is not opened itself: a
                // new one with the same source, cursor type and lock type is opened on the
                // control's connection and bound instead. The caller's object then stays closed.
                if (!rs->Source().isEmpty() && !rs->ActiveConnection()) {
                    opened = std::make_shared<ado::Recordset>();
                    opened->Open(Variant(rs->Source()), m_cnnConnection, rs->CursorType(), rs->LockType(),
                                 ado::adAsyncFetch);
                } else {
                    rs->Open(Variant::missing(), nullptr, ado::adOpenUnspecified, ado::adLockUnspecified,
                             ado::adAsyncFetch);
                }
            });
            if (!ok) {
                const QString source = rs->Source();
                if (m_mrec)
                    disconnect(m_mrec.get(), nullptr, this, nullptr);
                // Nothing of the recordset before stays behind: its clone and the columns' fields go.
                m_mrec = rs;
                m_recPaint.reset();
                m_mColumns->RebuildLookups();
                m_cnnConnection = rs->ActiveConnection();
                if (fTakeSource)
                    goPastAndClear("the open failure thrown below is what the caller shows; the source "
                                   "text is only kept for the next try",
                                   [&] { setRecordSource(source); });
                // Leaves the bind before any column is fitted, so neither AfterRequery nor
                // AfterBind runs for a recordset that did not open.
                throw ComError(int32_t(0x80040209u),
                               basLocale::LoadLocaleString(2701) + QStringLiteral("\r\n") + source,
                               basPimGrid::ProductName());
            }
            rs = opened;
        }
    }

    if (m_mrec && m_mrec != rs)
        disconnect(m_mrec.get(), nullptr, this, nullptr);
    // Compared before the assignment makes the two equal. Rebinding the same recordset keeps the
    // signal connections it has.
    const bool changed = m_mrec != rs;
    m_mrec = rs;
    if (m_mrec && changed)
        connectRecordset();
    if (m_mrec) {
        goPast("a provider without the property reads a saved record's engine values back on its own or "
               "at the next requery",
               [&] {
                   m_mrec->Properties().Item(QStringLiteral("Update Resync")).setValue(Variant(int32_t(15)));
               });
        // A recordset without a connection of its own leaves the control's connection in place.
        if (m_mrec->State() != ado::adStateClosed && m_mrec->ActiveConnection())
            m_cnnConnection = m_mrec->ActiveConnection();
        if (fTakeSource) {
            // A source that is no SELECT (a table name) stays as the record source while its split fails.
            const QString source = m_mrec->Source();
            goPast("a source that is no SELECT stays the record source whole, its parts left empty",
                   [&] { setRecordSource(source); });
        }
    }
    // Without a recordset the grid's cell events and the record activation stay off until the next
    // bind; with one, the activation waits for the end of the bind.
    if (!m_mrec)
        goPast("the scroller keeps its range; with no recordset it moves nothing", [&] { m_vsc->setMax(1); });
    m_fGridMovedByCode = !m_mrec;
    m_recPaint.reset();
    // While this is false, PushData lays the form view out again instead of pushing values into
    // controls placed for the recordset before.
    m_fFormLaidOut = false;

    m_columnsToSize.clear();
    if (m_fDisplayAll && m_mrec) {
        // Design columns come first and are kept; i is the place of the next automatic column.
        // With 2 design columns, one of them found under the name B, and fields A, B and C, A
        // takes column 3, B is skipped, C takes column 4, and columns from 5 up are removed.
        int i = m_intDesignColumns + 1;
        for (const std::shared_ptr<ado::Field> &field : m_mrec->Fields()) {
            goPast("a field whose column cannot be made is left out of the grid; the others show", [&] {
                const QString name = field->Name();
                Column *keyed = m_mColumns->Exists(Variant(name)) ? m_mColumns->Item(Variant(name)) : nullptr;
                // Leaves only the lambda: the field already has a design column, i stays, and the
                // loop goes on with the next field.
                if (keyed && keyed->Index() <= m_intDesignColumns)
                    return;
                // Automatic columns of an earlier bind are reused by position; one is added only
                // when the collection is too short.
                if (m_mColumns->Count() < i) {
                    Column *added = m_mColumns->Add(std::make_shared<Column>(), Variant::missing(), name);
                    added->setWidth(-1);
                }
                Column *c = m_mColumns->Item(Variant(int32_t(i)));
                // A column new or given another field is sized from what it shows at the next fill.
                if (c->FieldName() != name)
                    m_columnsToSize.push_back(c);
                c->setFieldName(name);
                c->setCaption(QString());
                c->setDisplayFieldName(QString());
                // Advanced last, so a field that fails above gives up its place to the next field
                // and leaves no gap.
                ++i;
            });
        }
        // Automatic columns of an earlier bind with more fields go.
        for (int k = m_mColumns->Count(); k >= i; --k)
            goPast("a column of an earlier bind that cannot be removed stays, bound to no field of this "
                   "recordset",
                   [&] { m_mColumns->Remove(Variant(int32_t(k))); });
    }

    if (m_mrec) {
        // The grid paints its rows from the clone: without one it would show none and say nothing.
        if (!goPast("a recordset the grid cannot paint from is shown as an error", [&] {
                // The clone has a position of its own, so painting can walk the rows without
                // moving the current record. Filter and sort are copied so that its rows match
                // those of the bound recordset in number and order.
                m_recPaint = m_mrec->Clone(ado::adLockReadOnly);
                m_recPaint->setFilter(m_mrec->Filter());
                m_recPaint->setSort(m_mrec->Sort());
            }))
            basPimGrid::ShowError(m_cnnConnection, basPimGrid::errorModeOk, QStringLiteral("Refresh"));
        Err().Clear();
    }
    goPast("the grid's old cells are written over by the fill after the bind", [&] { fgd1->Clear(); });
    m_rows.ClearPictures();
    // Has to follow both the fitting of the columns and the making of the clone, because each
    // column takes its fields from the two recordsets.
    for (const std::shared_ptr<Column> &c : m_mColumns->items())
        c->BindFields(m_mrec, m_recPaint);
    // While no recordset is bound the record activation stays off.
    m_record.setInternalMove(!m_mrec);
    goPast("an empty recordset has no first record; the grid shows the new-record row", [&] {
        if (m_mrec && !m_mrec->BOF())
            m_mrec->MoveFirst();
    });
    goPast("the form view is laid out again when it is shown", [&] { LayoutFormView(); });
    Err().Clear();
    bool ok = true;
    emit AfterRequery(ok);
    m_record.NoteBound();
    // Before the first paint the recordset is bound but the grid is not filled from here.
    if (m_fPainted)
        AfterBind();
    Err().Clear();
}

// Expects the columns to be bound already. After the field descriptions are read, each step that
// may fail is passed over by itself, so the later ones still run. The top row and the current
// values are set before the fill, and the record is activated after it.
void tbv::AfterBind()
{
    for (const std::shared_ptr<Column> &c : m_mColumns->items())
        c->ReadFieldMeta();
    goPast("a grid already set up keeps its columns", [&] { InitGridOnce(); });
    goPast("the visible lines are fitted again at the next resize", [&] { FitVisibleLines(); });
    m_rows.setTop(1);
    // Marks the scroller's change as the control's own. A failure is caught inside, so the flag is
    // always taken back.
    m_fSettingScroller = true;
    goPast("the scroller is set again by the record activation below", [&] { m_vsc->setValue(1); });
    m_fSettingScroller = false;
    goPast("the count keeps its value until the fetch reports the next one; it only sizes the scroller",
           [&] { setRecordCount(RecordCount()); });
    goPast("the toolbar's buttons follow at the next update; the commands check for themselves",
           [&] { UpdateToolbar(false); });
    goPast("a freshly bound record has no edit; values not loaded are read at the next activation",
           [&] { LoadCurrentValues(); });
    // No row of the earlier recordset counts as active during the fill; EnterCellEditor opens no
    // editor while the active row is 0 or less.
    m_rows.setActiveRow(-1);
    goPast("rows that cannot be painted now are painted at the next fill", [&] { FillGrid(Variant(true)); });
    goPast("the first record is activated at the user's first move; no edit is pending",
           [&] { ActivateRecord(); });
    announce(QStringLiteral("Recordset"));
    Err().Clear();
}

void tbv::setDataSourceObject(QObject *source)
{
    setDataSource(source ? Variant::fromUnownedObject(source) : Variant::nothing());
}

// Outside user mode the source is only stored and the control repainted. In user mode a null
// source releases connection, recordset and clone, and any other source is bound through its first
// connection or through the recordset named by the data member. A failed bind is shown to the user
// and ends the method without an announcement.
void tbv::setDataSource(const Variant &source)
{
    if (source.object() == m_objDataSource.object())
        return;
    // Each return after this point puts the saved pointer back, and a new way out has to do the
    // same.
    const int pointer = Screen::MousePointer();
    Screen::setMousePointer(Screen::vbHourglass);
    m_objDataSource = source;
    QObject *object = source.object();
    if (!userMode()) {
        update();
    } else if (!object) {
        m_mColumns->RebuildLookups();
        if (m_mrec)
            disconnect(m_mrec.get(), nullptr, this, nullptr);
        m_cnnConnection.reset();
        m_mrec.reset();
        m_recPaint.reset();
        ForgetRows();
    } else {
        Err().Clear();
        // Errors raised in here are caught by the goPast around either caller and end in the
        // message shown below.
        const auto firstConnection = [&]() -> std::shared_ptr<ado::Connection> {
            QObject *connections = getProperty(object, QStringLiteral("Connections")).object();
            QObject *first = invoke(connections, QStringLiteral("Item"), {Variant(int32_t(1))}).object();
            auto *cnn = qobject_cast<ado::Connection *>(first);
            if (!cnn)
                raiseError(vbErr::TypeMismatch);
            return cnn->shared_from_this();
        };
        bool ok = true;
        // Without a data member the source supplies only a connection, and rows are fetched only
        // if a record source is set.
        if (m_strDataMember.isEmpty()) {
            ok = goPast("a data source without a usable connection is shown below", [&] {
                setConnection(firstConnection());
                if (!m_strRecordSource.isEmpty())
                    Refresh(WithRecordSource);
            });
        } else {
            ok = goPast("a data member that cannot be bound is shown below", [&] {
                QObject *self = getProperty(object, QStringLiteral("object")).object();
                QObject *recordsets = getProperty(self, QStringLiteral("Recordsets")).object();
                QObject *member =
                    invoke(recordsets, QStringLiteral("Item"), {Variant(m_strDataMember)}).object();
                auto *rs = qobject_cast<ado::Recordset *>(member);
                if (!rs)
                    raiseError(vbErr::TypeMismatch);
                // A member with its own open connection passes it on during the bind. For one
                // without, the source's connection must be in place before setRecordset, which may
                // need it to open a closed recordset.
                if (!rs->ActiveConnection())
                    m_cnnConnection = firstConnection();
                setRecordset(rs->shared_from_this());
            });
        }
        if (!ok) {
            basPimGrid::ShowError(m_cnnConnection, basPimGrid::errorModeOk,
                                  basLocale::LoadLocaleString(2706));
            Screen::setMousePointer(pointer);
            return;
        }
    }
    announce(QStringLiteral("DataSource"));
    // Done once, at the first source change that gets this far, a null source included. The flag
    // is set before the questions, so giving up does not bring the start view back at the next
    // source.
    if (!m_fDataSourceApplied) {
        m_fDataSourceApplied = true;
        // The data is bound: what fails in showing it (a start view the control does not allow) is put to
        // the user, who retries, goes on or gives up.
        if (!askedStep(QStringLiteral("DataSource"), [&] { PushData(); }) ||
            !askedStep(QStringLiteral("DataSource"), [&] { setView(m_intStartView); })) {
            Screen::setMousePointer(pointer);
            return;
        }
    }
    Screen::setMousePointer(pointer);
}
