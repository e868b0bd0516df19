/*
 * Ties an editable combo box to a recordset of choices: the box shows one field of each row while
 * the control's value comes from another. Values come in through letValue, which finds the
 * matching row and selects its item; picks and typing come in through SyncSelection, which moves
 * the list to the row and takes its bound value. Both rely on item i standing for row i + 1, the
 * order fillItems sets up. The flags m_pushing and m_internalSet tell program changes from the
 * user's, so that only the latter raise UserChange. Once joined to a table control, the field
 * passes edits on by marking its column dirty.
 */
#include "cbo.h"

#include "AdoEnums.h"
#include "ComboLayout.h"
#include "Connection.h"
#include "Controls.h"
#include "Conversions.h"
#include "DataEnvironment.h"
#include "Extender.h"
#include "Field.h"
#include "FieldFrameLayout.h"
#include "FieldHost.h"
#include "FieldValue.h"
#include "Form.h"
#include "FormLocator.h"
#include "KeyCodes.h"
#include "OleColor.h"
#include "RecordNavigation.h"
#include "Recordset.h"
#include "Screen.h"
#include "basAdoSupport.h"
#include "basLocale.h"
#include "basPimGridError.h"
#include "basPimGridTbv.h"
#include "basSqlSupport.h"
#include "tbt.h"
#include "txtSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QShowEvent>

#include <functional>

namespace {

// Error number that letValue and setDisplayValue raise when no row of the list matches.
constexpr int32_t valueNotFound = int32_t(0x800403E8u);
// Raised by Refresh when a new record source has to be opened and no connection has been
// remembered.
constexpr int32_t noActiveConnection = int32_t(0x80040208u);
constexpr int32_t keyDelete = 46;
constexpr int32_t keyF9 = 120;
// Built like the key in HandleKey, shift state in the upper 16 bits and key code in the lower: 2 *
// 65536 + 116.
constexpr int32_t keyCtrlF5 = 0x20074;

// "form.control" or "control": the form part (empty for the host form) and the control part. Only the
// first two parts count.
std::pair<QString, QString> splitMember(const QString &member)
{
    const QStringList parts = member.split(u'.');
    // "orders.grid.x" gives ("orders", "grid"). With an empty second part the first one counts as
    // the control: "grid." gives an empty form part and "grid".
    if (parts.size() >= 2 && !parts.at(1).isEmpty())
        return {parts.at(0), parts.at(1)};
    return {QString(), parts.value(0)};
}

// Tells the control that the list is about to drop down, before it shows its items.
class ComboBox : public QComboBox
{
public:
    using QComboBox::QComboBox;
    std::function<void()> dropDown;

protected:
    void showPopup() override
    {
        if (dropDown)
            dropDown();
        QComboBox::showPopup();
    }
};

// Used for the messages of failed searches. The text is declared outside the guarded call, so a
// value CStr refuses leaves it empty and the "not found" error is still the one raised.
QString valueText(const Variant &v)
{
    QString text;
    goPastAndClear("a value without a text shows as the empty text", [&] { text = CStr(v); });
    return text;
}

} // namespace

// The connections are made after the box is set up, so none of the setup calls reaches
// SyncSelection. The dropDown cast holds because cbo1 is created as a ComboBox right here.
cbo::cbo(QWidget *parent)
    : FieldFrame(parent)
    , cbo1(new ComboBox(this))
    , cmdEtc(new tbt(this))
{
    setObjectName(QStringLiteral("cbo"));
    setFocusPolicy(Qt::NoFocus);
    cbo1->setObjectName(QStringLiteral("cbo1"));
    cbo1->setEditable(true);
    // With another policy Enter would add the typed text as an item, and items would no longer
    // match the rows of the list one to one.
    cbo1->setInsertPolicy(QComboBox::NoInsert);
    cbo1->setCompleter(nullptr);
    cmdEtc->setObjectName(QStringLiteral("cmdEtc"));
    // The "..." that the table control's own lookup button shows beside a cell.
    cmdEtc->setButtonPicture(tbt::pictureOnThumb);
    cmdEtc->setPicture(tbt::EllipsisPicture());
    placeTwips(lbl1, -15, 60, 735, 210);
    placeTwips(cbo1, 825, 30, 1800, ComboLayout::boxHeightTwips);
    placeTwips(cmdEtc, 2655, 60, 255, 255);
    setMnemonicTarget(cbo1);
    connect(cbo1, &QComboBox::currentIndexChanged, this, [this] { InnerClick(); });
    connect(cbo1, &QComboBox::editTextChanged, this, [this] {
        goPastAndClear("a list row that cannot be read is shown inside SyncSelection; a failure must not "
                       "escape a Qt signal",
                       [&] { SyncSelection(); });
    });
    static_cast<ComboBox *>(cbo1)->dropDown = [this] {
        goPastAndClear(
            "a list that cannot be reloaded keeps the rows it had; a failure must not escape the drop-down",
            [&] { ReloadIfPending(); });
    };
    connect(cmdEtc, &tbt::Click, this, &cbo::LookupButtonClick);
    // Both widgets are watched because keys reach the inner line edit first and go to the box only
    // when the line edit leaves them; eventFilter sorts out the double delivery.
    cbo1->installEventFilter(this);
    if (cbo1->lineEdit())
        cbo1->lineEdit()->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &cbo::focusChanged);
    // Every geometry setter lays the control out at once.
    fLaidOut = true;
}

// The child widgets are deleted by the base class, after the members of this class are gone. A
// focus change or a combo box signal during that time would otherwise run a handler on a
// half-destroyed control.
cbo::~cbo()
{
    disconnect(qApp, nullptr, this, nullptr);
    cbo1->disconnect(this);
}

// Each default is set under its own guard, so one refused setting does not keep the later ones
// from being applied. The value type 8 is varTypeString.
void cbo::InitProperties()
{
    goPastAndClear("a default the control refuses keeps its built-in one",
                   [&] { setLabelAlign(ComboLayout::labelLeft); });
    goPastAndClear("a default the control refuses keeps its built-in one", [&] { setLabelWidth(1000); });
    goPastAndClear("a default the control refuses keeps its built-in one",
                   [&] { setAppearance(ComboLayout::appearance3D); });
    goPastAndClear("a default the control refuses keeps its built-in one", [&] { setVarType(8); });
    Err().Clear();
}

QObject *cbo::Parent() const
{
    return UserControl::Parent(this);
}

// ---- the list ----

void cbo::setBoundColumn(const QString &name)
{
    m_boundColumn = name;
    // Without a list only the name is kept, and takeFields looks the field up once a recordset
    // arrives. With a list, the value type follows the bound field, and SetValue converts to that
    // type.
    if (!DesignTime() && m_list) {
        m_boundField = m_list->Fields().Item(name);
        m_varType = basAdoSupport::FieldVarType(*m_boundField);
    }
    announce(QStringLiteral("BoundColumn"));
}

void cbo::setListField(const QString &name)
{
    m_listFieldName = name;
    if (m_list)
        m_listField = m_list->Fields().Item(name);
    announce(QStringLiteral("ListField"));
}

void cbo::setRecordSource(const QString &source)
{
    m_recordSource = source;
    announce(QStringLiteral("RecordSource"));
}

std::shared_ptr<ado::Recordset> cbo::Recordset() const
{
    // A clone has a current row of its own, so a caller who moves through it does not shift the
    // row that stands for the selection here.
    return m_list ? m_list->Clone(ado::adLockUnspecified) : nullptr;
}

QObject *cbo::RecordsetObject() const
{
    // A late-bound caller keeps no reference of its own: it gets the list, as it reads but never moves it.
    return m_list.get();
}

void cbo::setRecordsetObject(QObject *rs)
{
    // A null object is passed on as a null recordset, which setRecordset answers with an error; an
    // object of another type is a type mismatch. shared_from_this needs the recordset to be owned
    // by a shared_ptr already.
    auto *recordset = qobject_cast<ado::Recordset *>(rs);
    if (rs && !recordset)
        raiseError(vbErr::TypeMismatch);
    setRecordset(recordset ? recordset->shared_from_this() : nullptr);
}

// Replaces the list and refills the box, then selects the former value again. A closed recordset
// is opened first: through m_listConnection in a new recordset when it has a source but no
// connection, otherwise as it stands. A null recordset clears m_list and then raises. Errors up to
// and including the filling of the items are rethrown with their number kept and the description
// prefixed; a value the new list lacks raises nothing.
void cbo::setRecordset(const std::shared_ptr<ado::Recordset> &rs)
{
    // Read before the list is replaced. If it cannot be read it stays Empty, which letValue takes
    // as no choice.
    Variant previous;
    goPastAndClear("a control without a value has none to select again", [&] { previous = Value(); });
    try {
        std::shared_ptr<ado::Recordset> chosen;
        if (!rs) {
            chosen = nullptr;
        } else if (rs->State() != ado::adStateClosed) {
            // Refresh hands in the control's own list after reopening it, and that one is kept.
            // Any other open recordset is cloned, so that moving to a row here does not move the
            // owner's current row.
            chosen = rs == m_list ? rs : rs->Clone(ado::adLockUnspecified);
        } else if (!rs->Source().isEmpty() && !rs->ActiveConnection()) {
            chosen = std::make_shared<ado::Recordset>();
            chosen->Open(Variant(rs->Source()), m_listConnection, rs->CursorType(), rs->LockType(),
                         ado::adAsyncFetch);
        } else {
            rs->Open(Variant::missing(), {}, ado::adOpenUnspecified, ado::adLockUnspecified,
                     ado::adAsyncFetch);
            chosen = rs->Clone(ado::adLockUnspecified);
        }
        m_list = chosen;
        if (!m_list)
            raiseError(vbErr::ObjectVariableNotSet);
        if (m_list->State() != ado::adStateClosed)
            m_listConnection = m_list->ActiveConnection();
        // Keeps m_recordSource equal to the list's source. Refresh compares the two, and a
        // difference makes it open a new recordset instead of reopening the present one.
        setRecordSource(m_list->Source());
        takeFields();
        // An empty recordset stands at BOF and has no first row to move to.
        if (!m_list->BOF())
            m_list->MoveFirst();
        fillItems();
    } catch (const ComError &e) {
        Err().Clear();
        throw ComError(e.number(), QStringLiteral("Error setting Recordset\r\n") + e.description(),
                       QStringLiteral("fernquillTb2.cbo.Recordset (Set)"), e.helpFile(), e.helpContext());
    }
    // Selecting the value again is no change of the joined column.
    const bool joined = fJoined;
    fJoined = false;
    goPastAndClear("a value the new list lacks shows no choice, as a pushed value the list lacks does",
                   [&] { letValue(previous); });
    fJoined = joined;
    Err().Clear();
    update();
    announce(QStringLiteral("Recordset"));
}

void cbo::takeFields()
{
    m_boundField = m_list->Fields().Item(m_boundColumn);
    m_listField = m_list->Fields().Item(m_listFieldName);
}

// Reads from the list's current row to its end, so the list must stand on its first row
// beforehand; it is left at EOF. One item is added for every row read, an empty one for a Null,
// because a skipped row would shift all later items against their rows.
void cbo::fillItems()
{
    // Clearing and filling would otherwise send index and text changes, and SyncSelection would
    // take them for picks while the items are incomplete.
    const QSignalBlocker blocker(cbo1);
    const QString text = cbo1->currentText();
    cbo1->clear();
    QStringList items;
    while (!m_list->EOF_()) {
        items << (m_listField->Value().isNull() ? QString() : CStr(m_listField->Value()));
        m_list->MoveNext();
    }
    cbo1->addItems(items);
    // Qt selects the first item when items are added to an empty box. The selection is undone and
    // the former text put back, since choosing an item is left to letValue.
    cbo1->setCurrentIndex(-1);
    cbo1->setEditText(text);
}

// Opens a new recordset when m_recordSource no longer equals the list's source, otherwise closes
// and reopens the present list. Both ways end in setRecordset, which refills the items and selects
// the value again. Without a list the source counts as empty, so an empty m_recordSource leads to
// the "not set" error below.
void cbo::Refresh()
{
    QString source;
    goPastAndClear("a control without a list has no record source to give", [&] {
        if (!m_list)
            raiseError(vbErr::ObjectVariableNotSet);
        source = m_list->Source();
    });
    if (m_recordSource != source) {
        if (!m_listConnection)
            throw ComError(noActiveConnection, basLocale::LoadLocaleString(2707), basPimGrid::ProductName());
        auto rs = std::make_shared<ado::Recordset>();
        rs->setLockType(ado::adLockReadOnly);
        rs->setCursorType(ado::adOpenDynamic);
        // The old list is let go before the new one opens, so if Open fails the control has no
        // list instead of one that belongs to the former source.
        m_list.reset();
        rs->Open(Variant(m_recordSource), m_listConnection, ado::adOpenUnspecified, ado::adLockUnspecified,
                 ado::adAsyncFetch);
        setRecordset(rs);
        return;
    }
    if (!m_list)
        raiseError(vbErr::ObjectVariableNotSet);
    const std::shared_ptr<ado::Recordset> list = m_list;
    list->Close();
    list->Open(Variant(list->Source()),
               list->ActiveConnection() ? list->ActiveConnection() : m_listConnection, ado::adOpenUnspecified,
               ado::adLockUnspecified, ado::adAsyncFetch);
    setRecordset(list);
}

// A member name must be set before the source: setListDataMember loads nothing itself, and giving
// the same source again returns at once. Abort leaves without announcing the property, although
// the new source is already stored.
void cbo::setListDataSource(QObject *source)
{
    if (source == m_listDataSource)
        return;
    // Each step as the error dialog's answer says: Abort leaves, Retry repeats, Ignore goes on.
    const auto step = [&](auto &&work) {
        for (;;) {
            try {
                work();
                return true;
            } catch (const ComError &e) {
                // ShowError is passed no error, so the caught one is put into Err before the
                // dialog opens.
                Err().set(e);
                const int32_t answer =
                    basPimGrid::ShowError(m_listConnection, basPimGrid::errorModeAbortRetryIgnore, QString());
                if (answer == 4)
                    continue;
                return answer == 5;
            }
        }
    };
    m_listDataSource = source;
    std::shared_ptr<ado::Recordset> rs;
    if (!DesignTime() && source && !m_listDataMember.isEmpty()) {
        auto *environment = qobject_cast<DataEnvironment *>(source);
        if (!step([&] {
                if (!environment)
                    raiseError(vbErr::ObjectDoesntSupport);
                rs = environment->Recordset(Variant(m_listDataMember));
            }))
            return;
        // If the step before was ignored, rs is null and the test stops there; environment is used
        // only when it has delivered a recordset.
        if (!step([&] {
                if (rs && !rs->ActiveConnection())
                    m_listConnection = environment->Connection(Variant(int32_t(1)));
            }))
            return;
        if (!step([&] { setRecordset(rs); }))
            return;
    }
    announce(QStringLiteral("ListDataSource"));
}

void cbo::setListDataMember(const QString &member)
{
    m_listDataMember = member;
    announce(QStringLiteral("ListDataMember"));
}

void cbo::setDataSource(QObject *source)
{
    if (source != m_dataSource)
        m_dataSource = source;
    goPastAndClear("a control that cannot mark itself keeps its former design mark",
                   [&] { UpdateDesignMarking(); });
    announce(QStringLiteral("DataSource"));
}

void cbo::setDataField(const QString &field)
{
    m_dataField = field;
    // The table control finds its field controls, and they their column, by the extender's binding.
    if (Extender *e = GetExtender())
        e->setDataField(field);
    goPastAndClear("a control that cannot mark itself keeps its former design mark",
                   [&] { UpdateDesignMarking(); });
    announce(QStringLiteral("DataField"));
}

void cbo::setDataMember(const QString &member)
{
    m_dataMember = member;
    if (Extender *e = GetExtender())
        e->setDataMember(member);
    goPastAndClear("a control that cannot mark itself keeps its former design mark",
                   [&] { UpdateDesignMarking(); });
    announce(QStringLiteral("DataMember"));
}

QObject *cbo::GetTbv() const
{
    return basPimGrid::FindParentTableControl(this, false);
}

// Gives null both for a field that is not joined and for one without a table control around it;
// callers have to test for it. GetColumn raises an error for a missing table instead.
FieldColumn *cbo::joinedColumn() const
{
    if (!fJoined)
        return nullptr;
    auto *table = qobject_cast<FieldHost *>(GetTbv());
    return table ? table->ColumnsItem(Variant(intColumnIndex)) : nullptr;
}

QString cbo::GetColumn() const
{
    auto *table = qobject_cast<FieldHost *>(GetTbv());
    if (!table)
        raiseError(vbErr::ObjectVariableNotSet);
    return table->ColumnsItem(Variant(intColumnIndex))->Name();
}

// The control's own data source takes precedence: with one set, fList chooses between the list's
// source and the field's. Without one, a joined field gives the table control's data source that
// Register noted, whatever fList says.
QObject *cbo::GetListSource(bool fList) const
{
    if (m_dataSource)
        return fList ? m_listDataSource.data() : m_dataSource.data();
    return fJoined ? m_tbvDataSource.data() : nullptr;
}

void cbo::ResolveList()
{
    // Set before the attempt, so that a source that fails is tried once and not again at every
    // repaint.
    m_listResolved = true;
    goPastAndClear(
        "a list source that cannot be resolved leaves the list empty, which the user sees on dropping it "
        "down",
        [&] {
            std::shared_ptr<ado::Recordset> records;
            // Without a member name the list comes from the joined column's lookup; with one, from
            // the table control named "form.control", or "control" on the host form. The returns
            // in here leave only the guarded block, and Err is still cleared afterwards.
            if (m_listDataMember.isEmpty()) {
                auto *table = qobject_cast<FieldHost *>(m_joinedTable.data());
                if (!table)
                    return;
                records = table->ColumnsItem(Variant(intColumnIndex))->ForeignListRecords();
            } else {
                const auto [formName, controlName] = splitMember(m_listDataMember);
                Controls *controls = nullptr;
                if (formName.isEmpty())
                    controls = UserControl::ParentControls(this);
                else
                    controls = Controls::findOf(FormLocator::instance().FormByName(nullptr, formName));
                Extender *named = controls ? controls->find(controlName) : nullptr;
                auto *source =
                    named ? qobject_cast<RecordNavigation *>(basPimGrid::AsTableControl(named)) : nullptr;
                if (source)
                    records = source->Recordset();
                else
                    return;
            }
            if (!records)
                return;
            setRecordset(records);
            letValue(m_value);
        });
    Err().Clear();
}

// LookupButtonClick sets the flag after opening the lookup form, where rows may be edited. The
// list is read again at the next drop-down or key press. The flag is cleared first, so a failed
// reload is not repeated each time.
void cbo::ReloadIfPending()
{
    if (!m_reloadPending)
        return;
    m_reloadPending = false;
    Refresh();
}

// ---- value and selection ----

void cbo::PositionList(int32_t n)
{
    if (n == ado::adPosBOF) {
        m_list->MoveFirst();
        m_list->MovePrevious();
    } else if (n == ado::adPosEOF || n == ado::adPosUnknown) {
        m_list->MoveLast();
        m_list->MoveNext();
    } else {
        m_list->setAbsolutePosition(n);
    }
}

// Empty puts the list before its first row, Null puts it after the last, and any other value is
// searched for in the bound column. A match on row 3 selects item 2. Without a list the value is
// just stored. A value not found raises valueNotFound; during a push from the table control it is
// stored and shown as no choice first, otherwise the selection and m_value stay as they were. If
// the host forbids the change, the call returns without an error.
void cbo::letValue(const Variant &v)
{
    if (!UserControl::CanPropertyChange(this, QStringLiteral("Value")))
        return;
    if (m_list) {
        int index = -1;
        if (v.isEmpty()) {
            PositionList(ado::adPosBOF);
        } else if (v.isNull()) {
            PositionList(ado::adPosEOF);
        } else if (basAdoSupport::RecordsetFind(*m_list,
                                                basSqlSupport::AppendEquals(m_boundColumn, v, QString()),
                                                basAdoSupport::findFirst)) {
            index = m_list->AbsolutePosition() - 1;
        } else {
            Err().Clear();
            goPastAndClear("a list that cannot go to its start shows its first rows as they are",
                           [&] { PositionList(ado::adPosBOF); });
            if (m_pushing) {
                // The record holds a value the list lacks: it shows as no choice, never as the choice
                // of the record before.
                selectItem(-1);
                m_value = v;
            }
            throw ComError(valueNotFound,
                           QStringLiteral("Value %1(%2) could not be found in Recordset.")
                               .arg(valueText(v), QString::fromLatin1(varTypeName(v.vt()))),
                           QStringLiteral("cbo"));
        }
        selectItem(index);
    }
    announce(QStringLiteral("Value"));
    // Stored last because selectItem runs SyncSelection, which may put the row's bound value into
    // m_value; the value as given has to win.
    m_value = v;
}

// Reads the list's position the way letValue sets it: past the end is Null, before the start is
// Empty, and on a row it is the value of the list field, not of the bound one.
Variant cbo::DisplayValue() const
{
    if (!m_list)
        raiseError(vbErr::ObjectVariableNotSet);
    switch (m_list->AbsolutePosition()) {
    case ado::adPosEOF:
    case ado::adPosUnknown:
        return Variant::null();
    case ado::adPosBOF:
        return Variant();
    default:
        if (!m_listField)
            raiseError(vbErr::ObjectVariableNotSet);
        return m_listField->Value();
    }
}

// Searches the list field instead of the bound column. For a row that is found, the bound value
// reaches m_value through selectItem and SyncSelection. Unlike letValue it requires a list.
void cbo::setDisplayValue(const Variant &v)
{
    if (!UserControl::CanPropertyChange(this, QStringLiteral("Value")))
        return;
    if (!m_list)
        raiseError(vbErr::ObjectVariableNotSet);
    int index = -1;
    if (v.isEmpty()) {
        PositionList(ado::adPosBOF);
    } else if (v.isNull()) {
        PositionList(ado::adPosEOF);
    } else {
        // May also be the BOF or EOF marker, which PositionList accepts, so a failed search can
        // restore a state without a choice too.
        const int32_t before = m_list->AbsolutePosition();
        if (!basAdoSupport::RecordsetFind(*m_list, basSqlSupport::AppendEquals(m_listFieldName, v, QString()),
                                          basAdoSupport::findFirst)) {
            Err().Clear();
            goPastAndClear("a list that cannot go back to its row is positioned anew by the next search; the "
                           "search's own failure follows",
                           [&] { PositionList(before); });
            throw ComError(valueNotFound,
                           QStringLiteral("DisplayValue %1(%2) could not be found in Recordset.")
                               .arg(valueText(v), QString::fromLatin1(varTypeName(v.vt()))),
                           QStringLiteral("cbo"));
        }
        index = m_list->AbsolutePosition() - 1;
    }
    selectItem(index);
    announce(QStringLiteral("DisplayValue"));
}

QString cbo::BoundText() const
{
    QString text;
    goPastAndClear("a list off any row, or without the bound field, gives the empty text", [&] {
        if (m_boundField && m_list && !m_list->BOF() && !m_list->EOF_())
            text = CStr(m_boundField->Value());
    });
    Err().Clear();
    return text;
}

// An empty text stands for Null. While m_internalSet is on, SyncSelection takes the new text as
// its snapshot and raises no UserChange. The former flag is restored, also on an error, so that a
// call nested in another internal set does not end that one early.
void cbo::setBoundText(const QString &text)
{
    const bool was = m_internalSet;
    m_internalSet = true;
    try {
        letValue(text.isEmpty() ? Variant::null() : Variant(text));
    } catch (...) {
        m_internalSet = was;
        throw;
    }
    m_internalSet = was;
}

QString cbo::Text() const
{
    return DesignTime() ? QString() : cbo1->currentText();
}

void cbo::setText(const QString &text)
{
    const bool was = m_internalSet;
    m_internalSet = true;
    cbo1->setEditText(text);
    announce(QStringLiteral("Text"));
    m_internalSet = was;
    // SyncSelection takes no snapshot when it gives up on an unreadable row. Without this one, its
    // next run would report the program's text as a change by the user.
    m_textSnapshot = cbo1->currentText();
}

Variant cbo::SelectedItem() const
{
    if (!m_list)
        raiseError(vbErr::ObjectVariableNotSet);
    return m_list->Bookmark();
}

void cbo::setVarType(int32_t type)
{
    m_varType = type;
    announce(QStringLiteral("VarType"));
}

// The line edit's read-only flag is the only store of the lock. SyncSelection asks for it before
// marking the joined column dirty.
bool cbo::Locked() const
{
    return cbo1->lineEdit() && cbo1->lineEdit()->isReadOnly();
}

void cbo::setLocked(bool locked)
{
    // A read-only box still opens its list, but a pick is put back by the synchronisation's column check.
    if (cbo1->lineEdit())
        cbo1->lineEdit()->setReadOnly(locked);
    QPalette p = cbo1->palette();
    p.setColor(QPalette::Base, colorFromOle(locked ? vbButtonFace : vbWindowBackground));
    cbo1->setPalette(p);
    if (Extender *e = GetExtender())
        e->setTabStop(!locked);
}

// The current item counts only while the box still shows its text, which keeps the right row when
// several rows share one text. After typing, the first item equal to the whole text is taken, case
// included: "abc" does not select "ABC". No match, or an empty text that is not the current
// item's, gives -1.
int cbo::selectedIndex() const
{
    const int current = cbo1->currentIndex();
    const QString text = cbo1->currentText();
    if (current >= 0 && cbo1->itemText(current) == text)
        return current;
    return text.isEmpty() ? -1 : cbo1->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
}

// The box's own signals are blocked and InnerClick is called once instead, so Click is sent even
// when the index stays the same. The text is cleared explicitly because setting -1 on a box
// already at -1 would leave typed text standing.
void cbo::selectItem(int index)
{
    {
        const QSignalBlocker blocker(cbo1);
        cbo1->setCurrentIndex(index);
        if (index < 0)
            cbo1->setEditText(QString());
    }
    InnerClick();
}

void cbo::InnerClick()
{
    int16_t area = -1;
    emit Click(area);
    goPastAndClear(
        "a list row that cannot be read is shown inside SyncSelection; a failure must not escape a Qt signal",
        [&] { SyncSelection(); });
}

// Brings the list, m_value and the change flags in line with what the box shows. Item 2 moves the
// list to row 3 and takes the bound field there; no matching item moves it past the end and makes
// the value Null. Changes by program or push stop at the snapshot; a changed text from the user
// sets m_fValueChanged and raises UserChange.
void cbo::SyncSelection()
{
    const int index = selectedIndex();
    if (m_list) {
        if (index < 0) {
            goPastAndClear("a list that cannot leave its row keeps it; no choice is shown all the same", [&] {
                // The BOF and EOF markers are negative. A list already off its rows stays there,
                // so an Empty set by letValue is not turned into Null.
                if (m_list->AbsolutePosition() > 0) {
                    PositionList(ado::adPosEOF);
                    m_value = Variant::null();
                }
            });
        } else if (!goPast("the failure is shown in the error dialog just below", [&] {
                       m_list->setAbsolutePosition(index + 1);
                       m_value = m_boundField->Value();
                   })) {
            // The row picked cannot be read: the user is told, and the field's value is not marked
            // changed with the value it had before.
            basPimGrid::ShowError(nullptr, basPimGrid::errorModeOk, QString());
            return;
        }
    }
    // A record's value that the table control pushes is shown, not written back as an edit.
    if (!Locked() && fJoined && !m_pushing) {
        // The user's pick is an edit of the record: a column that refuses to take it says why.
        if (!goPast("the failure is shown in the error dialog just below", [&] {
                if (FieldColumn *column = joinedColumn())
                    column->setDirty(true);
            }))
            basPimGrid::ShowError(nullptr, basPimGrid::errorModeOk, QString());
    }
    Err().Clear();
    if (m_internalSet || m_pushing) {
        m_textSnapshot = cbo1->currentText();
        return;
    }
    // One pick can lead here twice, through the text change and through the index change. The
    // second run finds the snapshot equal to the text and raises no further UserChange.
    if (cbo1->currentText() != m_textSnapshot) {
        m_textSnapshot = cbo1->currentText();
        m_fValueChanged = true;
        emit UserChange();
        announce(QStringLiteral("BoundText"));
    }
}

// ---- the table control ----

void cbo::setValue(const Variant &value)
{
    m_pushing = true;
    try {
        letValue(value);
    } catch (...) {
        m_pushing = false;
        throw;
    }
    m_pushing = false;
}

// GivenValue converts to the value type first and may refuse a Null, in which case nothing has
// changed yet. The change flag is cleared only after the value was taken without an error.
void cbo::SetValue(const Variant &v)
{
    setValue(GivenValue(v, m_varType, m_fNullAllowed, m_varOriginal));
    m_fValueChanged = false;
}

// Does nothing without a pending user change. If the joined column cannot be found, the error
// leaves m_fValueChanged set, so the change still counts as uncommitted.
void cbo::CommitValue()
{
    if (!m_fValueChanged)
        return;
    if (fJoined) {
        FieldColumn *column = joinedColumn();
        if (!column)
            raiseError(vbErr::ObjectVariableNotSet);
        column->setDirty(true);
    }
    m_fValueChanged = false;
}

// Joins the field to its column and takes over the column's null rule, lock and tip. The parts
// that may fail are guarded one by one, so a column lacking one of them is still joined. No list
// is loaded here; the table is noted in m_joinedTable for ResolveList.
void cbo::Register(QObject *hgd, int16_t &intCol)
{
    FieldColumn *column = JoinColumn(hgd);
    if (!column) {
        if (DesignTime())
            MarkConnected(false);
        return;
    }
    auto *host = qobject_cast<FieldHost *>(basPimGrid::AsTableControl(hgd));
    goPastAndClear("a host without a data source leaves the list to the column's own", [&] {
        if (host)
            m_tbvDataSource = host->DataSourceObject();
    });
    intCol = intColumnIndex;
    m_fNullAllowed = column->NullAllowed();
    goPastAndClear("a column that cannot say whether it is read-only leaves the control as it was",
                   [&] { setLocked(column->ReadOnly()); });
    if (!DesignTime()) {
        goPastAndClear("a column without a lookup leaves the list to the control's own source", [&] {
            // The column's lookup supplies the field names only when no list member is set, and
            // only for names still empty, so names given to the control itself win.
            if (m_listDataMember.isEmpty()) {
                if (m_listFieldName.isEmpty())
                    setListField(column->ForeignDisplayFieldName());
                if (m_boundColumn.isEmpty())
                    setBoundColumn(column->ForeignFieldName());
            }
        });
        goPastAndClear("a column without a tip leaves the control's own",
                       [&] { ApplyToolTipText(column->ToolTipText()); });
    } else {
        MarkConnected(true);
    }
    if (host)
        m_joinedTable = basPimGrid::AsTableControl(hgd);
    Err().Clear();
}

void cbo::ApplyToolTipText(const QString &text)
{
    if (Extender *e = GetExtender())
        e->setToolTipText(text);
    cbo1->setToolTip(text);
    lbl1->setToolTip(text);
    cmdEtc->setToolTip(text);
}

// A joined field opens the lookup form of its column. Otherwise the list member must have the form
// "form.control"; that form is restored if minimized, its table is moved to the current value and
// the form is brought to the front. Any other member makes the button do nothing.
void cbo::LookupButtonClick()
{
    if (fJoined) {
        // The user asked for the lookup form: one that does not open says why.
        if (!goPast("the failure is shown in the error dialog just below", [&] {
                auto *table = qobject_cast<FieldHost *>(GetTbv());
                if (!table)
                    return;
                table->ColumnsItem(Variant(intColumnIndex))->ShowForeignForm();
                m_reloadPending = true;
            }))
            basPimGrid::ShowError(nullptr, basPimGrid::errorModeOk, QString());
        Err().Clear();
        return;
    }
    const QStringList parts = m_listDataMember.split(u'.');
    if (parts.size() < 2 || parts.at(0).isEmpty() || parts.at(1).isEmpty())
        return;
    // The user asked for the list's form: one that does not open says why.
    if (!goPast("the failure is shown in the error dialog just below", [&] {
            QObject *found = FormLocator::instance().FormByName(nullptr, parts.at(0));
            Controls *controls = Controls::findOf(found);
            Extender *named = controls ? controls->find(parts.at(1)) : nullptr;
            auto *table =
                named ? qobject_cast<RecordNavigation *>(basPimGrid::AsTableControl(named)) : nullptr;
            auto *form = qobject_cast<Form *>(found);
            if (form && form->WindowState() == vbMinimized)
                form->setWindowState(vbNormal);
            if (table)
                goPastAndClear("a form's table control without the value stays on its record; the form is "
                               "shown all the same",
                               [&] { table->Sync(m_value, m_boundColumn); });
            if (form) {
                form->Show();
                form->activateWindow();
                form->setFocus();
            }
        }))
        basPimGrid::ShowError(nullptr, basPimGrid::errorModeOk, QString());
    Err().Clear();
}

// ---- keys, focus and host events ----

bool cbo::HandleKey(int16_t &keyCode, int16_t &shift)
{
    bool failed = false;
    const auto step = [&](auto &&work) {
        try {
            work();
        } catch (const ComError &) {
            failed = true;
        }
    };
    step([&] { ReloadIfPending(); });
    emit KeyDown(keyCode, shift);
    // Delete matches only with no shift state, since Shift+Delete gives 65536 + 46.
    const int32_t key = int32_t(shift) * 65536 + keyCode;
    if (key == keyDelete) {
        step([&] {
            QLineEdit *edit = cbo1->lineEdit();
            // Delete sets Null only when the whole text is selected; otherwise it stays an
            // ordinary edit of the text. The key code is cleared last, so if setting Null fails
            // the key still reaches the line edit.
            if (!edit || edit->selectedText() != cbo1->currentText() || !fJoined)
                return;
            FieldColumn *column = joinedColumn();
            if (column && column->NullAllowed()) {
                letValue(Variant::null());
                m_fValueChanged = true;
                emit UserChange();
                keyCode = 0;
            }
        });
    } else if (key == keyF9 || key == keyCtrlF5) {
        step([&] { Refresh(); });
        keyCode = 0;
    }
    Err().Clear();
    if (failed)
        Beep();
    return keyCode != 0;
}

bool cbo::eventFilter(QObject *watched, QEvent *e)
{
    if (watched != cbo1 && watched != cbo1->lineEdit())
        return FieldFrame::eventFilter(watched, e);
    if (e->type() == QEvent::KeyPress) {
        // A key the line edit leaves goes on to the combo box as the same event: handled once.
        if (watched == cbo1->lineEdit()) {
            // Remembers the event by its address, so that the same event arriving at the combo box
            // is recognised and HandleKey does not run twice for one key.
            m_lastKey = e;
        } else if (e == m_lastKey) {
            m_lastKey = nullptr;
            return false;
        }
        auto *k = static_cast<QKeyEvent *>(e);
        int16_t keyCode = int16_t(vkFromKeyEvent(k));
        int16_t shift = int16_t(shiftFromModifiers(k->modifiers()));
        if (keyCode == 0)
            return false;
        const bool goOn = HandleKey(keyCode, shift);
        // A key used up here does not travel on to the box. Its address is forgotten, since a
        // later event could be created at the same place and be taken for it.
        if (!goOn)
            m_lastKey = nullptr;
        return !goOn;
    }
    if (e->type() == QEvent::KeyRelease) {
        goPastAndClear("a list row that cannot be read is shown inside SyncSelection; a failure must not "
                       "escape a Qt signal",
                       [&] { SyncSelection(); });
    }
    return false;
}

void cbo::focusChanged(QWidget *old, QWidget *now)
{
    // The signal comes for every focus change in the application. Only a move from outside into
    // this control counts; going from the box to its button does not, and neither does losing the
    // focus.
    const auto inside = [this](QWidget *w) { return w && (w == this || isAncestorOf(w)); };
    if (!inside(now) || inside(old))
        return;
    EnterFocusFrame({cbo1, lbl1, cmdEtc});
}

void cbo::paintEvent(QPaintEvent *e)
{
    FieldFrame::paintEvent(e);
    if (m_borderStyle == 1) {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        // drawRect with a thin pen covers one pixel more than the given width and height, so a
        // control 100 wide needs 99 to keep its right edge visible.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    // The list is looked up at the first paint and not in Register, so a control that is not drawn
    // does not load one this way.
    if (!m_listResolved)
        ResolveList();
}

void cbo::showEvent(QShowEvent *e)
{
    FieldFrame::showEvent(e);
    // Spontaneous events come from the window system, as when a minimized window is restored; the
    // marking and tip need no new setup then.
    if (e->spontaneous())
        return;
    goPastAndClear("a control that cannot mark itself keeps its former design mark",
                   [&] { UpdateDesignMarking(); });
    if (Extender *ext = GetExtender())
        goPastAndClear("a host that refuses the tip keeps the control's own",
                       [&] { ApplyToolTipText(ext->ToolTipText()); });
    Err().Clear();
}

void cbo::AmbientChanged(const QString &PropertyName)
{
    if (PropertyName != QLatin1String("DisplayName"))
        return;
    goPastAndClear("a control that cannot mark itself keeps its former design mark",
                   [&] { UpdateDesignMarking(); });
}
