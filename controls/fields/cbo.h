#pragma once
// The control library's lookup combo field ("fernquillTb2.cbo"): a label, an editable combo box whose
// items are the rows of a list recordset of its own, and a small lookup button. The control's value is
// the list's bound column (BoundColumn) in the selected row; the items show the list field (ListField).
// Inside a table control it joins one column and by default lists the rows of that column's lookup
// table control; on any form it lists the rows of a table control that ListDataMember names (on the
// host form, or "form.control" on a form the program's form locator finds), of a data environment's
// recordset (ListDataSource), or of a recordset the host assigns.
//
// Only a user's pick or edit reaches the joined column: the record's value that the table control
// pushes on a record move is shown, never written back.

#include "FieldEditor.h"
#include "FieldFrame.h"
#include "PropertyBag.h"

#include <QPointer>

#include <cstdint>
#include <memory>

class QComboBox;
class tbt;
class FieldColumn;

namespace ado {
class Connection;
class Field;
class Recordset;
} // namespace ado

class cbo : public FieldFrame, public FieldEditor
{
    Q_OBJECT
    Q_INTERFACES(_IFtbControl FieldEditor IHostedControl)
    Q_PROPERTY(QString BoundColumn READ BoundColumn WRITE setBoundColumn)
    Q_PROPERTY(int LabelAlign READ LabelAlign WRITE setLabelAlign)
    Q_PROPERTY(int LabelWidth READ LabelWidth WRITE setLabelWidth)
    Q_PROPERTY(QString ListField READ ListField WRITE setListField)
    Q_PROPERTY(QString RecordSource READ RecordSource WRITE setRecordSource)
    Q_PROPERTY(QString BoundText READ BoundText WRITE setBoundText)
    Q_PROPERTY(QString Text READ Text WRITE setText)
    Q_PROPERTY(int Appearance READ Appearance WRITE setAppearance)
    Q_PROPERTY(QObject *Recordset READ RecordsetObject WRITE setRecordsetObject)
    Q_PROPERTY(Variant SelectedItem READ SelectedItem)
    Q_PROPERTY(QObject *DataSource READ DataSource WRITE setDataSource)
    Q_PROPERTY(QString DataField READ DataField WRITE setDataField)
    Q_PROPERTY(QString DataMember READ DataMember WRITE setDataMember)
    Q_PROPERTY(QObject *ListDataSource READ ListDataSource WRITE setListDataSource)
    Q_PROPERTY(QString ListDataMember READ ListDataMember WRITE setListDataMember)
    Q_PROPERTY(Variant Value READ Value WRITE letValue)
    Q_PROPERTY(int VarType READ VarType WRITE setVarType)
    Q_PROPERTY(bool ForeignFormButton READ ForeignFormButton WRITE setForeignFormButton)
    Q_PROPERTY(Variant DisplayValue READ DisplayValue WRITE setDisplayValue)
    Q_PROPERTY(bool Locked READ Locked WRITE setLocked)
    Q_PROPERTY(QObject *fTbMasterServices READ fTbMasterServices WRITE setfTbMasterServices)

public:
    explicit cbo(QWidget *parent = nullptr);
    ~cbo() override;

    // ---- the list ----
    QString BoundColumn() const { return m_boundColumn; }
    // At run time, with a list: the list's field of that name becomes the bound field and gives
    // VarType; a name the list lacks raises the provider's error.
    void setBoundColumn(const QString &name);
    QString ListField() const { return m_listFieldName; }
    void setListField(const QString &name);
    // The list's source text; the list is reloaded from it by Refresh only.
    QString RecordSource() const { return m_recordSource; }
    void setRecordSource(const QString &source);
    // A clone of the list, so that callers never move the list's own cursor; nullptr without a list.
    std::shared_ptr<ado::Recordset> Recordset() const;
    // Makes the recordset the list (an open one through a clone), rebuilds the items and selects the
    // value again. Any failure is raised as "Error setting Recordset" with the failed step's text.
    void setRecordset(const std::shared_ptr<ado::Recordset> &rs);
    QObject *RecordsetObject() const;
    void setRecordsetObject(QObject *rs);
    // Reopens the list: from RecordSource on the list's connection when that text changed, else the
    // list itself.
    Q_INVOKABLE void Refresh();
    QObject *ListDataSource() const { return m_listDataSource; }
    // A data environment: its recordset named by ListDataMember becomes the list.
    void setListDataSource(QObject *source);
    QString ListDataMember() const { return m_listDataMember; }
    void setListDataMember(const QString &member);
    QObject *DataSource() const { return m_dataSource; }
    void setDataSource(QObject *source);
    QString DataField() const { return m_dataField; }
    void setDataField(const QString &field);
    QString DataMember() const { return m_dataMember; }
    void setDataMember(const QString &member);
    QObject *Parent() const;

    // ---- value and selection ----
    Variant Value() override { return m_value; }
    // Selects the list row whose bound column equals `v` (Empty: none, the list before its first row;
    // Null: none, after its last). Error &H800403E8 when the list lacks the value.
    void letValue(const Variant &v);
    // The list field of the current list row.
    Variant DisplayValue() const;
    void setDisplayValue(const Variant &v);
    // The bound column of the current list row as text; empty when it cannot be read.
    QString BoundText() const;
    void setBoundText(const QString &text);
    QString Text() const;
    void setText(const QString &text);
    Variant SelectedItem() const;
    int32_t VarType() const override { return m_varType; }
    void setVarType(int32_t type) override;
    bool Locked() const override;
    void setLocked(bool locked) override;

    // ---- FieldEditor ----
    // Whether Null may be stored: the joined column's field's, else true.
    bool NullAllowed() const override { return m_fNullAllowed; }
    void setNullAllowed(bool allowed) override { m_fNullAllowed = allowed; }
    void SetOriginalValue(const Variant &v) override { m_varOriginal = v; }
    // Selects the list's row of the value converted to VarType, as a value the table control gives.
    void SetValue(const Variant &v) override;
    bool ValueChanged() const override { return m_fValueChanged; }
    // A choice hands its value to the joined column at once; this hands one the column refused again.
    void CommitValue() override;

    // ---- appearance ----
    // 1 above, 3 to the left; error 380 for anything else. Lays the control out at once.
    void setLabelAlign(int32_t align);
    // 0 hides the label; the box starts at the label's end.
    int32_t LabelWidth() const;
    void setLabelWidth(int32_t twips);
    int32_t Appearance() const { return m_appearance; }
    void setAppearance(int32_t appearance);
    bool ForeignFormButton() const { return m_foreignFormButton; }
    void setForeignFormButton(bool on);
    QObject *fTbMasterServices() const { return m_masterServices; }
    void setfTbMasterServices(QObject *services) { m_masterServices = services; }

    // ---- _IFtbControl ----
    void Register(QObject *hgd, int16_t &intCol) override;

    // ---- IHostedControl ----
    void InitProperties() override;
    void ReadProperties(const PropertyBag &bag);
    void WriteProperties(PropertyBag &bag) const;

    // ---- for the library's own code and tests ----
    QComboBox *box() const { return cbo1; }
    tbt *button() const { return cmdEtc; }
    // The list itself, not a clone.
    std::shared_ptr<ado::Recordset> list() const { return m_list; }
    bool ReloadPending() const { return m_reloadPending; }
    // The table control the field belongs to, the name of its joined column, and the list source
    // (ListDataSource when fList) or the data source, which defaults to the table control's.
    QObject *GetTbv() const;
    QString GetColumn() const;
    QObject *GetListSource(bool fList) const;
    // The lookup button: the joined column's lookup form, else the "form.control" ListDataMember
    // names, positioned on the value.
    void LookupButtonClick();

signals:
    void KeyDown(int16_t &KeyCode, int16_t &Shift);
    void UserChange();
    void Click(int16_t &Area);

protected:
    void ResizeContents() override;
    void paintEvent(QPaintEvent *e) override;
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void AmbientChanged(const QString &PropertyName) override;

private:
    // The record's value from the table control: shown, never written back.
    void setValue(const Variant &value) override;
    void ResolveList();
    void fillItems();
    void takeFields();
    void PositionList(int32_t n);
    // Sets the box's selected item the way a click does, and runs the click handling even when the
    // index stays the same.
    void selectItem(int index);
    // The item that the box's text stands on: its current item when the text is that item's, else the
    // first item of that text, else -1.
    int selectedIndex() const;
    void InnerClick();
    void SyncSelection();
    void ReloadIfPending();
    // Runs the control's key handling; false when the key is to go no further.
    bool HandleKey(int16_t &keyCode, int16_t &shift);
    void ApplyToolTipText(const QString &text);
    FieldColumn *joinedColumn() const;
    void focusChanged(QWidget *old, QWidget *now);

    QComboBox *cbo1;
    tbt *cmdEtc;

    std::shared_ptr<ado::Recordset> m_list;
    std::shared_ptr<ado::Connection> m_listConnection;
    std::shared_ptr<ado::Field> m_boundField;
    std::shared_ptr<ado::Field> m_listField;
    QString m_boundColumn;
    QString m_listFieldName;
    QString m_recordSource;
    QPointer<QObject> m_listDataSource;
    QString m_listDataMember;
    QPointer<QObject> m_dataSource;
    QString m_dataMember;
    QString m_dataField;
    QString m_connAppName;
    QPointer<QObject> m_tbvDataSource;
    QPointer<QObject> m_masterServices;
    // The table control joined, for the lookup list of the joined column.
    QPointer<QObject> m_joinedTable;
    bool m_reloadPending = false;
    bool m_listResolved = false;

    Variant m_value;
    QString m_textSnapshot;
    bool m_internalSet = false;
    bool m_pushing = false;
    int32_t m_varType = 8;
    bool m_fNullAllowed = true;
    Variant m_varOriginal;
    bool m_fValueChanged = false;
    int32_t m_appearance = 1;
    bool m_foreignFormButton = false;
    int32_t m_borderStyle = 0;
    const QEvent *m_lastKey = nullptr;
};
