#pragma once
// A table control over the orders of a SQLite file on the main form, and the customers' table control on
// a form of their own that the connection's form locator finds: the set-up of a combo field joined to a
// lookup column.
#include "Column.h"
#include "Columns.h"
#include "Controls.h"
#include "Extender.h"
#include "FormLocator.h"
#include "TableHarness.h"
#include "cbo.h"

#include <sqlite3.h>

class CboTableTest : public TableHarness
{
protected:
    void SetUp() override
    {
        TableHarness::SetUp();
        makeDatabase();
        m_cnn = openDatabase(m_path);
        m_customersForm = newForm(QStringLiteral("frmCustomers"));
        m_customers = addTable(m_customersForm, QStringLiteral("tbvCustomers"));
        m_customers->setDisplayAll(true);
        openTable(m_customers, QStringLiteral("customers"));
        m_customersForm->hide();
        FormLocator::instance().registerConnection(m_cnn.get(), [this](const QString &name) -> QObject * {
            return name == QLatin1String("frmCustomers") ? m_customersForm.data() : nullptr;
        });
        m_form = newForm();
        m_tbv = addTable(m_form);
    }
    void TearDown() override
    {
        FormLocator::instance().unregisterConnection(m_cnn.get());
        TableHarness::TearDown();
    }

    Column *designColumn(const QString &field)
    {
        auto *c =
            qobject_cast<Column *>(m_tbv->Aux(Variant(SafeArray::fromList({Variant(int32_t(4))}))).object());
        c->setFieldName(field);
        c->setWidth(1200);
        return c;
    }

    // The orders' customer column looks its values up in tbvCustomers on frmCustomers, and the combo
    // cboCustomer on the main form joins that column; the orders are not open yet.
    cbo *addCustomerCombo(Column *&customer, Extender *&extender)
    {
        designColumn(QStringLiteral("order_no"));
        customer = designColumn(QStringLiteral("customer_id"));
        customer->setForeignFormName(QStringLiteral("frmCustomers"));
        customer->setForeignTbvName(QStringLiteral("tbvCustomers"));
        customer->setForeignFieldName(QStringLiteral("id"));
        customer->setForeignDisplayFieldName(QStringLiteral("name"));
        extender =
            Controls::of(m_form).Add(QStringLiteral("fernquillTb2.cbo"), QStringLiteral("cboCustomer"));
        extender->Move(120, 5600, 4000, 315);
        auto *c = qobject_cast<cbo *>(extender->object());
        if (c) {
            c->setDataMember(QStringLiteral("tbv1"));
            c->setDataField(QStringLiteral("customer_id"));
        }
        return c;
    }

    // The orders' customer keys as the file holds them.
    QStringList customersInFile() { return fileColumn("SELECT customer_id FROM orders ORDER BY order_no"); }
    void exec(const char *sql)
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(m_path.toUtf8().constData(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }

    QPointer<Form> m_customersForm;
    QPointer<tbv> m_customers;
};
