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

QObject *tbv::ConnectionObject() const
{
    return m_cnnConnection.get();
}

void tbv::setConnectionObject(QObject *connection)
{
    auto *cnn = qobject_cast<ado::Connection *>(connection);
    if (connection && !cnn)
        raiseError(vbErr::TypeMismatch);
    setConnection(cnn ? cnn->shared_from_this() : nullptr);
}

void tbv::setConnection(std::shared_ptr<ado::Connection> connection)
{
    if (connection == m_cnnConnection)
        return;
    m_cnnConnection = std::move(connection);
    if (m_mrec)
        disconnect(m_mrec.get(), nullptr, this, nullptr);
    m_mrec.reset();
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

void tbv::setRecordset(std::shared_ptr<ado::Recordset> rs)
{
    BindRecordset(std::move(rs), true);
}

QObject *tbv::ColumnsObject() const
{
    return m_mColumns.get();
}

void tbv::setDisplayAll(bool on)
{
    m_fDisplayAll = on;
    announce(QStringLiteral("DisplayAll"));
}

bool tbv::ReadOnly()
{
    bool readOnly = true;
    resumeNext([&] {
        if (m_cnnConnection && m_cnnConnection->Mode() == ado::adModeRead)
            return;
        readOnly = !m_mrec || !m_mrec->Supports(ado::adUpdate);
    });
    Err().Clear();
    return readOnly;
}

int32_t tbv::PromptErrorAction(const QString &strSource)
{
    const int32_t answer =
        basPimGrid::ShowError(m_cnnConnection, basPimGrid::errorModeAbortRetryIgnore, strSource);
    return answer == 4 || answer == 5 ? answer : 3;
}

void tbv::connectRecordset()
{
    ado::Recordset *rs = m_mrec.get();
    connect(rs, &ado::Recordset::FetchProgress, this, &tbv::onFetchProgress);
    connect(rs, &ado::Recordset::FetchComplete, this, &tbv::onFetchComplete);
    connect(rs, &ado::Recordset::WillMove, this, &tbv::onWillMove);
    connect(rs, &ado::Recordset::MoveComplete, this, &tbv::onMoveComplete);
}

void tbv::BindRecordset(std::shared_ptr<ado::Recordset> rs, bool fTakeSource)
{
    resumeNext([&] { CancelRecordUpdate(); });
    m_fFetchCutShort = false;
    if (!m_fKeepRecordCount)
        m_varRecordCount = Variant();
    else
        m_fKeepRecordCount = false;
    m_fInternalMove = true;

    if (rs) {
        resumeNext([&] { rs->setCacheSize(1); });
        if (rs->State() == ado::adStateClosed) {
            std::shared_ptr<ado::Recordset> opened = rs;
            const bool ok = resumeNext([&] {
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
                    resumeNext([&] { setRecordSource(source); });
                Err().Clear();
                throw ComError(int32_t(0x80040209u),
                               basLocale::LoadLocaleString(2701) + QStringLiteral("\r\n") + source,
                               basPimGrid::ProductName());
            }
            rs = opened;
        }
    }

    if (m_mrec && m_mrec != rs)
        disconnect(m_mrec.get(), nullptr, this, nullptr);
    const bool changed = m_mrec != rs;
    m_mrec = rs;
    if (m_mrec && changed)
        connectRecordset();
    if (m_mrec) {
        resumeNext([&] {
            m_mrec->Properties().Item(QStringLiteral("Update Resync")).setValue(Variant(int32_t(15)));
        });
        if (m_mrec->State() != ado::adStateClosed && m_mrec->ActiveConnection())
            m_cnnConnection = m_mrec->ActiveConnection();
        if (fTakeSource) {
            // A source that is no SELECT (a table name) stays as the record source while its split fails.
            const QString source = m_mrec->Source();
            resumeNext([&] { setRecordSource(source); });
        }
    }
    // Without a recordset the grid's cell events and the record activation stay off until the next
    // bind; with one, the activation waits for the end of the bind.
    if (!m_mrec)
        resumeNext([&] { m_vsc->setMax(1); });
    m_fGridMovedByCode = !m_mrec;
    m_recPaint.reset();
    m_fFormLaidOut = false;

    m_columnsToSize.clear();
    if (m_fDisplayAll && m_mrec) {
        int i = m_intDesignColumns + 1;
        for (const std::shared_ptr<ado::Field> &field : m_mrec->Fields()) {
            resumeNext([&] {
                const QString name = field->Name();
                Column *keyed = m_mColumns->Exists(Variant(name)) ? m_mColumns->Item(Variant(name)) : nullptr;
                if (keyed && keyed->Index() <= m_intDesignColumns)
                    return;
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
                ++i;
            });
        }
        // Automatic columns of an earlier bind with more fields go.
        for (int k = m_mColumns->Count(); k >= i; --k)
            resumeNext([&] { m_mColumns->Remove(Variant(int32_t(k))); });
    }

    if (m_mrec) {
        resumeNext([&] {
            m_recPaint = m_mrec->Clone(ado::adLockReadOnly);
            m_recPaint->setFilter(m_mrec->Filter());
            m_recPaint->setSort(m_mrec->Sort());
        });
    }
    resumeNext([&] { fgd1->Clear(); });
    std::fill(m_alngRowPicture.begin(), m_alngRowPicture.end(), 0);
    for (const std::shared_ptr<Column> &c : m_mColumns->items())
        c->BindFields(m_mrec, m_recPaint);
    // While no recordset is bound the record activation stays off.
    m_fInternalMove = !m_mrec;
    resumeNext([&] {
        if (m_mrec && !m_mrec->BOF())
            m_mrec->MoveFirst();
    });
    resumeNext([&] { LayoutFormView(); });
    Err().Clear();
    bool ok = true;
    emit AfterRequery(ok);
    m_fBound = true;
    if (m_fPainted)
        AfterBind();
    Err().Clear();
}

void tbv::AfterBind()
{
    for (const std::shared_ptr<Column> &c : m_mColumns->items())
        c->ReadFieldMeta();
    resumeNext([&] { InitGridOnce(); });
    resumeNext([&] { FitVisibleLines(); });
    m_lngTopPosition = 1;
    m_fSettingScroller = true;
    resumeNext([&] { m_vsc->setValue(1); });
    m_fSettingScroller = false;
    resumeNext([&] { setRecordCount(RecordCount()); });
    resumeNext([&] { UpdateToolbar(false); });
    resumeNext([&] { LoadCurrentValues(); });
    m_intActiveRow = -1;
    resumeNext([&] { FillGrid(Variant(true)); });
    resumeNext([&] { ActivateRecord(); });
    announce(QStringLiteral("Recordset"));
    Err().Clear();
}

void tbv::setDataSourceObject(QObject *source)
{
    setDataSource(source ? Variant::fromUnownedObject(source) : Variant::nothing());
}

void tbv::setDataSource(const Variant &source)
{
    if (source.object() == m_objDataSource.object())
        return;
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
    } else {
        Err().Clear();
        const auto firstConnection = [&]() -> std::shared_ptr<ado::Connection> {
            QObject *connections = getProperty(object, QStringLiteral("Connections")).object();
            QObject *first = invoke(connections, QStringLiteral("Item"), {Variant(int32_t(1))}).object();
            auto *cnn = qobject_cast<ado::Connection *>(first);
            if (!cnn)
                raiseError(vbErr::TypeMismatch);
            return cnn->shared_from_this();
        };
        bool ok = true;
        if (m_strDataMember.isEmpty()) {
            ok = resumeNext([&] {
                setConnection(firstConnection());
                if (!m_strRecordSource.isEmpty())
                    Refresh(WithRecordSource);
            });
        } else {
            ok = resumeNext([&] {
                QObject *self = getProperty(object, QStringLiteral("object")).object();
                QObject *recordsets = getProperty(self, QStringLiteral("Recordsets")).object();
                QObject *member =
                    invoke(recordsets, QStringLiteral("Item"), {Variant(m_strDataMember)}).object();
                auto *rs = qobject_cast<ado::Recordset *>(member);
                if (!rs)
                    raiseError(vbErr::TypeMismatch);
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
    if (!m_fDataSourceApplied) {
        m_fDataSourceApplied = true;
        resumeNext([&] { PushData(); });
        resumeNext([&] { setView(m_intStartView); });
        Err().Clear();
    }
    Screen::setMousePointer(pointer);
}
