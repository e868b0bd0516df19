#pragma once
// One column of a table control: the link between a field of the control's recordset, a grid column
// and, in form view, one field control. Made only by the library; the program, the field controls and
// the property pages use it through tbv::Columns.
//
// A column never looks its field up by name on each use: every bind gives it its fields in the bound
// recordset and in the painting clone (BindFields), and its display metadata is read once per bind.
// A column works without a table control too (its grid settings are then only stored).

#include "FieldHost.h"
#include "Variant.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace ado {
class Field;
class Recordset;
} // namespace ado
class Columns;
class Extender;
class StdDataFormat;
class _IFtbControl;
class tbv;

class Column : public QObject, public FieldColumn
{
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name)
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible)
    Q_PROPERTY(int Width READ Width WRITE setWidth)
    Q_PROPERTY(QString FieldName READ FieldName WRITE setFieldName)
    Q_PROPERTY(QString DisplayFieldName READ DisplayFieldName WRITE setDisplayFieldName)
    Q_PROPERTY(int Index READ Index)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(QObject *tbv READ tbvObject)
    Q_PROPERTY(QString ForeignFormName READ ForeignFormName WRITE setForeignFormName)
    Q_PROPERTY(QString ForeignTbvName READ ForeignTbvName WRITE setForeignTbvName)
    Q_PROPERTY(QString ForeignFieldName READ ForeignFieldName WRITE setForeignFieldName)
    Q_PROPERTY(QString ForeignDisplayFieldName READ ForeignDisplayFieldName WRITE setForeignDisplayFieldName)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE setReadOnly)
    Q_PROPERTY(Variant DisplayValue READ DisplayValue WRITE setDisplayValue)
    Q_PROPERTY(Variant Value READ Value WRITE setValue)
    Q_PROPERTY(bool Dirty READ Dirty WRITE setDirty)
    Q_PROPERTY(QObject *DataFormat READ DataFormatObject)
    Q_PROPERTY(QString ToolTipText READ ToolTipText WRITE setToolTipText)

public:
    Column();
    ~Column() override;

    // ---- naming and display ----
    QString Name() const override { return m_name; }
    bool Visible() const { return m_visible; }
    // The width stays stored; the grid column shows it only while the column is visible.
    void setVisible(bool visible);
    // Twips: the grid's width while visible (so that the user's resizing is seen), else the stored one.
    int32_t Width() const;
    // A negative width becomes 1000; 0 hides the column.
    void setWidth(int32_t twips);
    QString FieldName() const { return m_fieldName; }
    // Also renames the column (and re-keys it in its collection).
    void setFieldName(const QString &name);
    QString DisplayFieldName() const { return m_displayFieldName; }
    void setDisplayFieldName(const QString &name) { m_displayFieldName = name; }
    int16_t Index() const override { return m_index; }
    // The caption set, else one made from the field name: an all-capitals name shows as its first
    // character followed by the rest in lower case.
    QString Caption() const;
    void setCaption(const QString &caption);
    // Error 91 for a column outside any collection.
    ::tbv *tbv() const;
    QObject *tbvObject() const;

    // ---- lookups ----
    QString ForeignFormName() const { return m_foreignFormName; }
    void setForeignFormName(const QString &name);
    QString ForeignTbvName() const { return m_foreignTbvName; }
    void setForeignTbvName(const QString &name);
    QString ForeignFieldName() const override { return m_foreignFieldName; }
    void setForeignFieldName(const QString &name);
    QString ForeignDisplayFieldName() const override { return m_foreignDisplayFieldName; }
    void setForeignDisplayFieldName(const QString &name);
    // Shows the lookup form positioned on this column's value.
    Q_INVOKABLE void ShowForeignForm() override;
    // Message 2711: the lookup form cannot be found.
    void ReportMissingForeignForm() const;

    // ---- value ----
    // Its own setting, a read-only recordset or control, or a field that cannot be written.
    bool ReadOnly() const override;
    void setReadOnly(bool readOnly);
    std::shared_ptr<ado::Field> Field() const override { return GetField(0, 1); }
    std::shared_ptr<ado::Field> DisplayField() const { return GetField(1, 1); }
    Variant DisplayValue() const { return m_displayValue; }
    // A text the user typed: read by the data format into the field (a plain column), looked up in
    // the lookup list (a lookup column), or only shown (a column with a display field of its own). A
    // lookup column refuses a text that no record of its list shows (text 2750) and keeps its key; an
    // empty one is a Null key.
    void setDisplayValue(const Variant &v) override;
    // The field's value in the current record; Empty after Empty was written, until the record changes.
    Variant Value() const;
    // Writes through the table control; the array ("ftbControl", control) attaches a field control.
    void setValue(const Variant &v) override;
    // The value differs from the one the record was read with (never for a read-only column). A value
    // that cannot be read while the record is being edited counts as changed, the failure left in Err.
    bool Dirty() const;
    // True takes the contained control's value (the user changed it) and has the host validate it;
    // False puts back the value the record was read with.
    void setDirty(bool dirty) override;
    Q_INVOKABLE Variant Aux(const Variant &v) { return Variant(); }
    std::shared_ptr<StdDataFormat> DataFormat() const override { return m_dataFormat; }
    int32_t VarType() const override;
    bool NullAllowed() const override;
    void setDataFormat(std::shared_ptr<StdDataFormat> format);
    QObject *DataFormatObject() const;
    // Reads the field's description first, once per bind.
    QString ToolTipText() const override;
    void setToolTipText(const QString &text);

    // ---- library-internal ----
    void SetName(const QString &name);
    void SetIndex(int16_t index) { m_index = index; }
    int16_t OptionBits() const { return m_optionBits; }
    void setOptionBits(int16_t bits) { m_optionBits = bits; }
    void SetDisplayValue(const Variant &v) { m_displayValue = v; }
    Variant GetOriginalValue() const;
    // Hands the column's value to its field control; meanwhile the column refuses writes.
    void PushToContainedControl();
    void ClearEmptyValue() { m_valueEmpty = false; }
    void RaiseFormatValue(Variant &v) { emit FormatValue(v); }

    // Binding (after every bind of the table control).
    void BindFields(const std::shared_ptr<ado::Recordset> &rs, const std::shared_ptr<ado::Recordset> &clone);
    void ReadFieldMeta();
    // kind 0 value field, 1 display field; source 1 the bound recordset, 2 the painting clone. Error 9
    // outside those.
    std::shared_ptr<ado::Field> GetField(int kind, int source) const;
    // The field value in the current record of the recordset (1) or of the painting clone (2), as the
    // column shows it before formatting: a lookup column's key turned into its display text.
    Variant ReadValue(int source) const;
    static bool SplitFieldPath(const QString &path, QString &first, QString &rest);
    void ResetFieldRefs();
    void SetParentColumns(const std::shared_ptr<Columns> &columns) { m_parent = columns; }
    std::shared_ptr<Columns> ParentColumns() const { return m_parent.lock(); }
    void ReleaseRefs();
    Extender *BoundControl() const;
    void setBoundControl(Extender *control);
    _IFtbControl *ContainedControl() const;
    QObject *ContainedControlObject() const { return m_containedControl; }
    void setContainedControl(QObject *control);
    // A check-box or Boolean format, or a general format over a Boolean display field.
    bool IsCheckBoxColumn() const;

    // Lookups.
    ::tbv *GetForeignTbv() const;
    std::shared_ptr<ado::Recordset> ForeignRecordset() const;
    // The key of the first lookup record whose shown field holds `display`; none when no record of the
    // lookup shows it (or there is no lookup to search).
    std::optional<Variant> LookupKeyOf(const Variant &display) const;
    // The refusal of a text typed into a lookup column that no record of its list shows.
    static constexpr int32_t errNotInList = int32_t(0x800403E8u);
    static QString NotInListText(const QString &typed);
    std::shared_ptr<ado::Recordset> ForeignListRecords() const override;
    void CloseForeignRecordset();
    // The text shown for the current record of the recordset (1) or the painting clone (2).
    Variant GetDisplayText(int source) const;
    void UpdateLookupControl();
    bool AutoCreated() const { return m_autoCreated; }
    void setAutoCreated(bool on) { m_autoCreated = on; }

signals:
    // The host may change the text before it is shown.
    void FormatValue(Variant &v);

private:
    // The grid of the owning table control, with the column's own grid column; false without one.
    bool gridOf(class FlexGrid *&grid) const;
    ::tbv *owner() const; // nullptr instead of the error
    // The value before it is formatted: the display field's value, or a lookup key's display text.
    Variant displaySourceValue(int source, std::shared_ptr<ado::Field> &shown) const;
    // The display text of the lookup row that `criteria` (the lookup key's equality) finds first, as
    // Find would find it; false when there is none.
    bool lookupDisplayText(ado::Recordset &lookup, const QString &criteria, Variant &text) const;
    void forgetLookupRows() const;

    QString m_name;
    int32_t m_width = 0;
    bool m_visible = false;
    QString m_fieldName, m_displayFieldName, m_caption;
    QString m_foreignFormName, m_foreignTbvName, m_foreignFieldName, m_foreignDisplayFieldName;
    int16_t m_optionBits = 0;
    int16_t m_index = 0;
    Variant m_displayValue;
    QPointer<Extender> m_boundControl;
    QPointer<QObject> m_containedControl;
    std::shared_ptr<StdDataFormat> m_dataFormat;
    std::weak_ptr<Columns> m_parent;
    QString m_toolTipText;
    bool m_autoCreated = false;
    bool m_loading = false;
    bool m_accepted = false;
    bool m_valueEmpty = false;

    // [kind][source - 1]
    std::shared_ptr<ado::Field> m_fields[2][2];
    QString m_childPath[2];
    mutable bool m_metaRead = false;
    mutable QPointer<::tbv> m_foreignTbv;
    mutable std::shared_ptr<ado::Recordset> m_foreignRecordset;
    // What the lookup gave during the current turn of the event loop (ColumnLookups.cpp).
    struct LookupRows;
    mutable std::shared_ptr<LookupRows> m_lookupRows;
};
