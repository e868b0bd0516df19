#pragma once
// What a field control uses of the table control it joins, and of the column it is joined to. The
// field controls (txt, chk, cbo) are built against these two interfaces only, so they work with any
// table control that offers them:
//   - FieldHost: the table control. `tbv` implements it beside RecordNavigation (whose UndoEdit has the
//     same signature, so one member serves both) and lists it in Q_INTERFACES; a field control finds it
//     with qobject_cast<FieldHost *> on the control basPimGrid::FindParentTableControl returns.
//   - FieldColumn: one column of its column model. `Column` implements it; its members are the
//     column's own members of the same names.

#include "Variant.h"

#include <QString>
#include <QtPlugin>

#include <cstdint>
#include <memory>

class QObject;
class QWidget;
class StdDataFormat;

namespace ado {
class Field;
class Recordset;
} // namespace ado

class FieldColumn
{
public:
    virtual ~FieldColumn() = default;

    // The column's position: the index a field control's Register hands back.
    virtual int16_t Index() const = 0;
    virtual QString Name() const = 0;
    // The bound field of the column in the bound recordset; nullptr while the column is unbound.
    virtual std::shared_ptr<ado::Field> Field() const = 0;
    // The column's display and input format; nullptr when it has none.
    virtual std::shared_ptr<StdDataFormat> DataFormat() const = 0;
    // The variant type of the bound field's values (12, Variant, while the column is unbound), and
    // whether the bound field takes Null (false while unbound).
    virtual int32_t VarType() const = 0;
    virtual bool NullAllowed() const = 0;
    // A lookup column's list: the records of its foreign table control (nullptr for a plain column),
    // the list's key field and the field it shows, and the form that edits the list.
    virtual std::shared_ptr<ado::Recordset> ForeignListRecords() const = 0;
    virtual QString ForeignFieldName() const = 0;
    virtual QString ForeignDisplayFieldName() const = 0;
    virtual void ShowForeignForm() = 0;
    // The column's own read-only option, a read-only recordset, a field that cannot be updated or an
    // auto-increment field.
    virtual bool ReadOnly() const = 0;
    virtual QString ToolTipText() const = 0;
    // True takes the contained field control's value into the column (through its _IFtbControl Value)
    // and has the host validate it: error 5 when the host refuses. False puts back the value from
    // before the edit. Nothing happens for a read-only column.
    virtual void setDirty(bool dirty) = 0;
    // Writes a value into the column's field of the current record.
    virtual void setValue(const Variant &v) = 0;
    // A text the user typed: read by the column's format into its field, or looked up in its list.
    virtual void setDisplayValue(const Variant &v) = 0;
};

class FieldHost
{
public:
    virtual ~FieldHost() = default;

    // Columns.Item: the column by its index or by its key (a field control passes its DataField, else
    // its Name). Raises when there is no such column.
    virtual FieldColumn *ColumnsItem(const Variant &vntIndexKey) = 0;
    // Makes a column the active one. A field control that already holds the focus passes its column
    // index minus 10000, and the table control then leaves the focus where it is.
    virtual void FocusColumn(const QString &strColumn, int16_t intColumn) = 0;
    // Undoes the active field or, after asking, the whole record.
    virtual void UndoEdit() = 0;
    // The data source the table control is bound to (its DataSource); nullptr when none.
    virtual QObject *DataSourceObject() const = 0;
    // A character typed into `field`, which cannot take it: its column or the records are read-only, or
    // it shows a binary value (changed in its own window). The table control says why, as for its cells.
    virtual void TellKeyRefused(QWidget *field, bool binaryValue) = 0;
    // The field whose keys were refused is left: what the table control said of it is taken back.
    virtual void TakeBackRefusal() = 0;
};

#define FieldHost_iid "fernquillTb2.FieldHost/1.0"
Q_DECLARE_INTERFACE(FieldHost, FieldHost_iid)
