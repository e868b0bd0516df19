/*
 * Carries values and settings between one recordset field, its grid column and, in form view, its
 * field control. Typed text arrives as a display value, is converted by the data format or turned
 * into a lookup key, and is handed by setValue to the table control; reads go to the bound field.
 * The collection is held weakly and the grid is asked for at each use, so a column without either
 * still stores its settings. One flag refuses writes while a value is pushed to the field control;
 * another lets edits return from that control only after it accepted the push.
 */
#include "Column.h"

#include "Columns.h"
#include "ComError.h"
#include "Conversions.h"
#include "Extender.h"
#include "Field.h"
#include "FlexGrid.h"
#include "IFtbControl.h"
#include "LateBinding.h"
#include "Recordset.h"
#include "StdDataFormat.h"
#include "basAdoSupport.h"
#include "basPimGridDataFormat.h"
#include "basPimGridValues.h"
#include "basSqlSupport.h"
#include "tbv.h"

Column::Column()
{
    goPastAndClear("a column without a format of its own shows its values as the field gives them",
                   [&] { m_dataFormat = std::make_shared<StdDataFormat>(); });
}

Column::~Column()
{
    CloseForeignRecordset();
}

// Also nullptr once the collection is destroyed, since the column does not keep it alive.
tbv *Column::owner() const
{
    const std::shared_ptr<Columns> parent = m_parent.lock();
    return parent ? parent->tbv() : nullptr;
}

tbv *Column::tbv() const
{
    const std::shared_ptr<Columns> parent = m_parent.lock();
    if (!parent)
        raiseError(vbErr::ObjectVariableNotSet);
    return parent->tbv();
}

QObject *Column::tbvObject() const
{
    return owner();
}

// Callers must go by the result, not the pointer: with 4 grid columns and index 4, `grid` is
// filled but the answer is false. The type is written ::tbv because inside the class tbv names the
// member function.
bool Column::gridOf(FlexGrid *&grid) const
{
    ::tbv *t = owner();
    grid = t ? t->GridControl() : nullptr;
    return grid && m_index >= 0 && m_index < grid->Cols();
}

// ---- naming and display ----

void Column::SetName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    const std::shared_ptr<Columns> parent = m_parent.lock();
    // A column at index 0 or outside a collection only takes the name; any other has to leave the
    // collection and join it again to be filed under the new one.
    if (m_index <= 0 || !parent)
        return;
    // Held across Remove, because the collection may own the last other reference and the column
    // would then be destroyed inside its own method.
    const std::shared_ptr<Column> self = parent->shared(this);
    if (!self)
        return;
    // Index and place are noted before Remove changes the collection. Column 2 of 5 goes back in
    // front of the item that has moved up to 2; column 5 of 5 has no such item and is appended.
    const int16_t old = m_index;
    const bool last = old >= parent->Count();
    parent->Remove(Variant(int32_t(old)));
    if (last)
        parent->Add(self);
    else
        parent->Add(self, Variant(int32_t(old)));
}

void Column::setFieldName(const QString &name)
{
    m_fieldName = name;
    SetName(name);
}

QString Column::Caption() const
{
    if (!m_caption.isEmpty())
        return m_caption;
    // CUSTOMER_ID reads better as Customer_id; a name written in mixed case is kept as it is.
    if (!m_fieldName.isEmpty() && m_fieldName == m_fieldName.toUpper())
        return m_fieldName.left(1) + m_fieldName.mid(1).toLower();
    return m_fieldName;
}

void Column::setCaption(const QString &caption)
{
    m_caption = caption;
    FlexGrid *grid = nullptr;
    // Row 0 holds the captions. Caption() is written rather than the argument, so that an empty
    // caption brings back the one made from the field name.
    if (gridOf(grid) && grid->Rows() > 0)
        grid->setTextMatrix(0, m_index, Caption());
}

int32_t Column::Width() const
{
    FlexGrid *grid = nullptr;
    if (m_visible && gridOf(grid))
        return int32_t(grid->ColWidth(m_index));
    return m_width;
}

void Column::setWidth(int32_t twips)
{
    if (twips < 0)
        twips = 1000;
    if (twips == 0)
        m_visible = false;
    FlexGrid *grid = nullptr;
    if (gridOf(grid)) {
        grid->setColWidth(m_index, twips);
        // Read back because the grid may settle on another width than the one asked for. Without a
        // grid the number is stored as it stands, so -5 ends up as 1000.
        m_width = int32_t(grid->ColWidth(m_index));
    } else {
        m_width = twips;
    }
}

void Column::setVisible(bool visible)
{
    // The width must be read before m_visible changes. Hiding a column of 1500 stores 1500 and
    // sets the grid to 0; showing it again finds the stored 1500, where a later read would pick up
    // the grid's 0. A stored width of 0 keeps the column hidden.
    m_width = Width();
    m_visible = visible && m_width > 0;
    FlexGrid *grid = nullptr;
    if (gridOf(grid))
        grid->setColWidth(m_index, m_visible ? m_width : 0);
}

QString Column::ToolTipText() const
{
    // The description is read lazily, once per bind; reading it changes nothing a caller sees.
    const_cast<Column *>(this)->ReadFieldMeta();
    return m_toolTipText;
}

void Column::setToolTipText(const QString &text)
{
    m_toolTipText = text;
    // The extender and the control itself are tried separately, so a refusal by one does not keep
    // the text from the other.
    if (Extender *bound = m_boundControl) {
        goPastAndClear("a bound control that takes no tool tip shows none; the column keeps its text",
                       [&] { bound->setToolTipText(text); });
        if (QObject *object = bound->object())
            goPastAndClear("a field control without a tool tip of its own shows its extender's",
                           [&] { ::setProperty(object, QStringLiteral("ToolTipText"), Variant(text)); });
    }
}

void Column::setDataFormat(std::shared_ptr<StdDataFormat> format)
{
    m_dataFormat = std::move(format);
}

QObject *Column::DataFormatObject() const
{
    return m_dataFormat.get();
}

// ---- read-only rule ----

bool Column::ReadOnly() const
{
    // The lowest option bit is the column's own setting and is enough by itself. The later tests
    // can only turn the answer to true, so one that fails leaves the earlier result standing.
    bool readOnly = (m_optionBits & 1) != 0;
    const std::shared_ptr<ado::Field> field = Field();
    if (readOnly || !field)
        return readOnly;
    if (::tbv *t = owner()) {
        goPastAndClear("a lock type that cannot be read leaves the column open to edits; the engine refuses "
                       "a write it does not allow, and that refusal is shown",
                       [&] {
                           const std::shared_ptr<ado::Recordset> rs = t->Recordset();
                           if (rs && rs->LockType() == ado::adLockReadOnly)
                               readOnly = true;
                       });
        goPastAndClear("a control whose setting cannot be read leaves the column open to edits; a write "
                       "it refuses is shown",
                       [&] {
                           if (t->ReadOnly())
                               readOnly = true;
                       });
    }
    goPastAndClear("a field whose attributes cannot be read is taken as writable; the engine's refusal of "
                   "a write is shown",
                   [&] {
                       const int attributes = field->Attributes();
                       if (attributes & ado::adFldUpdatable)
                           return;
                       if (!(attributes & ado::adFldUnknownUpdatable)) {
                           readOnly = true;
                           return;
                       }
                       // A provider that cannot tell whether the field may be written: an autoincrement field
                       // may not (and a Null answer counts as one); a field without the property may.
                       if (ado::Property *p = field->Properties().find(QStringLiteral("ISAUTOINCREMENT"))) {
                           const Variant v = p->Value();
                           // Only a Boolean False leaves the field writable here; a number closes
                           // it, even 0.
                           if (v.isNull() || !(v.vt() == vbBoolean && !v.boolValue()))
                               readOnly = true;
                       }
                   });
    return readOnly;
}

void Column::setReadOnly(bool readOnly)
{
    // The other option bits are kept: 6 becomes 7 when set, and 7 becomes 6 when cleared.
    m_optionBits = int16_t(readOnly ? (m_optionBits | 1) : (m_optionBits & ~1));
}

// ---- value ----

Variant Column::Value() const
{
    // Tested before the field, so that a column just written with Empty answers Empty whatever the
    // field holds.
    if (m_valueEmpty)
        return Variant();
    const std::shared_ptr<ado::Field> field = Field();
    if (!field)
        raiseError(vbErr::ObjectVariableNotSet);
    return field->Value();
}

void Column::setValue(const Variant &v)
{
    // This test comes before the loading test, so a control can be attached even during a push.
    // Elements are addressed from lbound, so the array need not start at 0. An array without the
    // marker text in front is treated as an ordinary value.
    if (v.isArray() && v.arrayValue().dims() == 1) {
        const SafeArray &a = v.arrayValue();
        if (a.count() >= 2) {
            const Variant first = a.at(a.lbound());
            if (first.vt() == vbString && first.stringValue() == QLatin1String("ftbControl")) {
                // The control joins without the table control's registration.
                setContainedControl(a.at(a.lbound() + 1).object());
                return;
            }
        }
    }
    // Without this, a field control that reports a change from inside its own setValue would write
    // the value it is just being given back as an edit.
    if (m_loading)
        throw ComError(vbErr::InvalidProcedureCall,
                       QStringLiteral("Cannot set Value while Ftb Control is loading"));
    tbv()->SetColumnValue(this, v);
    // Set only after the write went through; if the table control throws, the flag keeps its
    // earlier state.
    m_valueEmpty = v.isEmpty();
}

void Column::setDisplayValue(const Variant &v)
{
    ::tbv *t = owner();
    // A reachable lookup list takes precedence: with one, the text becomes a key even when a
    // display field is also named.
    const bool plain = m_displayFieldName.isEmpty() && !GetForeignTbv();
    if (plain) {
        if (basPimGrid::VariantEquals(v, m_displayValue))
            return;
        setValue(basPimGrid::ConvertByDataFormat(v, m_dataFormat.get(), 0, !ReadOnly(), VarType()));
        return;
    }
    // Unchanged text must not be searched again. If keys 3 and 7 both show "Red" and the record
    // holds 7, a new search could return 3, the first match, and change the record unasked.
    if (basPimGrid::VariantEquals(v, m_displayValue))
        return;
    if (GetForeignTbv()) {
        // A text typed into a lookup column becomes the key of the lookup record that shows it. One that
        // no record shows is no key: it is refused by name, and the key the record holds stays.
        Variant key = Variant::null();
        if (!v.isNull() && !v.isEmpty()) {
            const std::optional<Variant> found = LookupKeyOf(v);
            if (!found)
                throw ComError(errNotInList, NotInListText(CStr(v)));
            key = *found;
        }
        setValue(key);
        return;
    }
    m_displayValue = v;
    if (t)
        t->SetBooleanCellPicture(0, m_index, v);
}

Variant Column::GetOriginalValue() const
{
    ::tbv *t = owner();
    // If the table control has an internal object, that object is asked, by field name and record
    // position; otherwise the field supplies the original value.
    if (QObject *adapter = t ? t->GetInternalObject() : nullptr) {
        const std::shared_ptr<ado::Recordset> rs = t->Recordset();
        const Variant position =
            rs ? rs->Fields().Item(QStringLiteral("AbsolutePosition"))->Value() : Variant();
        return invoke(adapter, QStringLiteral("OriginalValue"), {Variant(Field()->Name()), position});
    }
    const std::shared_ptr<ado::Field> field = Field();
    if (!field)
        raiseError(vbErr::ObjectVariableNotSet);
    return field->OriginalValue();
}

int32_t Column::VarType() const
{
    const std::shared_ptr<ado::Field> field = Field();
    // An unbound column reports vbVariant, the type that can hold any other.
    return field ? basAdoSupport::FieldVarType(*field) : int32_t(vbVariant);
}

bool Column::NullAllowed() const
{
    const std::shared_ptr<ado::Field> field = Field();
    return field && basAdoSupport::FieldTakesNull(*field);
}

bool Column::Dirty() const
{
    // An unbound column holds no value of the record.
    if (!Field())
        return false;
    bool dirty = false;
    // ReadOnly is asked first, so a read-only column reads neither value. Success clears Err, so
    // that a caller does not take an older entry for a failure of this column.
    if (goPast("a value that cannot be read is answered below: changed while the record is edited, with the "
               "failure kept for the caller to show",
               [&] { dirty = !ReadOnly() && !basPimGrid::SameValue(Value(), GetOriginalValue()); })) {
        Err().Clear();
        return dirty;
    }
    // A value that cannot be read cannot be told unchanged. While the record is being edited it counts
    // as changed, so that no caller drops the edit on this answer, and the failure stays in Err for the
    // caller to show; with no edit there is nothing to lose.
    const ComError failure = Err().toComError();
    ::tbv *t = owner();
    if (!t || t->EditModeOf() == ado::adEditNone) {
        Err().Clear();
        return false;
    }
    // Asking for the edit mode may have touched Err, so the copied failure is put back.
    Err().set(failure);
    return true;
}

void Column::setDirty(bool dirty)
{
    if (ReadOnly())
        return;
    if (dirty) {
        _IFtbControl *control = ContainedControl();
        // m_accepted is true only after a successful push. Without this test, a control that
        // refused the record's value would write its own leftover content into the field.
        if (!m_accepted || !control)
            return;
        tbv()->WriteFieldValue(this, control->Value());
        bool ok = true;
        // The host is asked after the write, so its handler judges the column as written. `ok`
        // starts as true, so a host that does not answer accepts the value.
        tbv()->RaiseValidateValue(m_index, ok);
        if (!ok)
            throw ComError(vbErr::InvalidProcedureCall, QStringLiteral("Validating fTbControl failed"));
        return;
    }
    setValue(GetOriginalValue());
    ::tbv *t = tbv();
    // A column that still counts as changed after its original value was written cannot be undone
    // alone, so the whole control is told to drop its changes.
    if (Dirty()) {
        t->setDirty(false);
        return;
    }
    // One visible changed column is enough to keep the record's edit. With price and quantity
    // changed, undoing price returns here; undoing quantity as well reaches the call below.
    for (const std::shared_ptr<Column> &c : t->Columns()->items())
        if (c->Visible() && c->Dirty())
            return;
    t->setDirty(false);
}

Extender *Column::BoundControl() const
{
    return m_boundControl;
}

void Column::setBoundControl(Extender *control)
{
    m_boundControl = control;
}

// Cast anew at each call: nullptr when the attached object has been destroyed or does not
// implement the interface.
_IFtbControl *Column::ContainedControl() const
{
    return qobject_cast<_IFtbControl *>(m_containedControl.data());
}

void Column::setContainedControl(QObject *control)
{
    m_containedControl = control;
}

void Column::PushToContainedControl()
{
    _IFtbControl *control = ContainedControl();
    if (!control)
        return;
    m_loading = true;
    // Lowered before the push; otherwise Value() would give the control the Empty of an earlier
    // write instead of what the field holds now.
    m_valueEmpty = false;
    m_accepted = goPastAndClear("a field control that refuses the record's value keeps its own, and takes no "
                                "edit back into the column",
                                [&] { control->setValue(Value()); });
    // Reached after a refusal too, because the failure is caught above; a flag left up would make
    // setValue reject later writes.
    m_loading = false;
}
