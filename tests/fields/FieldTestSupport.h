#pragma once
// A form with its controls on the offscreen platform, the control library registered in a registry of
// the test's own, scripted message boxes, and a small table control: columns over the fields of a real
// SQLite recordset, recording what the field controls ask of it.

#include "ComError.h"
#include "Connection.h"
#include "Controls.h"
#include "Extender.h"
#include "Field.h"
#include "FieldHost.h"
#include "Form.h"
#include "IFtbControl.h"
#include "Locale.h"
#include "Presenter.h"
#include "Recordset.h"
#include "StdDataFormat.h"
#include "TestSupport.h"
#include "basAdoSupport.h"
#include "txt.h"

#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class TestColumn : public FieldColumn
{
public:
    int16_t Index() const override { return index; }
    QString Name() const override { return name; }
    std::shared_ptr<ado::Field> Field() const override { return field; }
    std::shared_ptr<StdDataFormat> DataFormat() const override { return format; }
    bool ReadOnly() const override { return readOnly; }
    QString ToolTipText() const override { return toolTip; }
    int32_t VarType() const override
    {
        return field ? basAdoSupport::FieldVarType(*field) : int32_t(vbVariant);
    }
    bool NullAllowed() const override { return field && basAdoSupport::FieldTakesNull(*field); }
    std::shared_ptr<ado::Recordset> ForeignListRecords() const override { return nullptr; }
    QString ForeignFieldName() const override { return QString(); }
    QString ForeignDisplayFieldName() const override { return QString(); }
    void ShowForeignForm() override {}
    void setValue(const Variant &v) override { field->setValue(v); }
    void setDisplayValue(const Variant &v) override { field->setValue(v); }
    // As the table control's column does: the contained control's value, then the host's check.
    void setDirty(bool dirty) override;

    QString name;
    int16_t index = 0;
    std::shared_ptr<ado::Field> field;
    std::shared_ptr<StdDataFormat> format;
    bool readOnly = false;
    QString toolTip;
    QPointer<QObject> contained;
    // The host refuses the value with error 5.
    bool refuse = false;
    int dirtyCalls = 0;
    Variant lastValue;
};

class TestTable : public QWidget, public FieldHost
{
    Q_OBJECT
    Q_INTERFACES(FieldHost)
public:
    explicit TestTable(QWidget *parent = nullptr)
        : QWidget(parent)
    {
    }
    TestColumn &addColumn(const QString &name, std::shared_ptr<ado::Field> field = {});
    TestColumn &column(const QString &name);

    FieldColumn *ColumnsItem(const Variant &vntIndexKey) override;
    void FocusColumn(const QString &strColumn, int16_t intColumn) override
    {
        focusCalls.push_back(intColumn);
    }
    void UndoEdit() override { ++undoCalls; }
    QObject *DataSourceObject() const override { return nullptr; }
    void TellKeyRefused(QWidget *, bool binaryValue) override { refusals.push_back(binaryValue); }
    void TakeBackRefusal() override { ++takenBack; }

    std::vector<std::unique_ptr<TestColumn>> columns;
    std::vector<int16_t> focusCalls;
    int undoCalls = 0;
    // Each refused key (true: a binary value's), and how often a refusal was taken back.
    std::vector<bool> refusals;
    int takenBack = 0;
};

class FieldFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A txt placed by ProgID, 120 twips from the left, 3000 wide and 360 high, made visible.
    Extender *addTxt(const QString &name, QObject *container = nullptr, double top = 120);
    struct JoinedField
    {
        TestTable *table;
        TestColumn *column;
        txt *field;
        // Below it, for the focus to go to.
        txt *other;
    };
    // A table control with one column, a field of that name joined to it and a second field, the
    // form shown.
    JoinedField joinedField(const QString &name);
    static txt *field(Extender *e) { return qobject_cast<txt *>(e->object()); }
    // A table stand-in placed on the form, 6000 by 3000 twips at the top left.
    TestTable *addTable(const QString &name);
    // Shows and activates the form, so that the focus moves as the user moves it.
    void showForm();
    // A SQLite file `file` in the test's folder made by `statements`, open in m_connection, and the records
    // `sql` reads from it, as a keyset that takes changes.
    std::shared_ptr<ado::Recordset> openSqliteRecords(const QString &file, const QStringList &statements,
                                                      const QString &sql);
    // A SQLite file with a table "items" and one record, and that record's fields.
    std::shared_ptr<ado::Recordset> openItems();
    // Joins the field to its column of the table; the index it was given (-1 when none).
    static int16_t join(txt *f, QObject *table);
    static void typeInto(QWidget *w, const QString &text);

    std::unique_ptr<TestFolder> m_dir;
    QPointer<Form> form;
    Controls *controls = nullptr;
    std::unique_ptr<ScopedScriptedPresenter> presenter;
    std::unique_ptr<ScopedUserLocale> locale;
    std::shared_ptr<ado::Connection> m_connection;
};
