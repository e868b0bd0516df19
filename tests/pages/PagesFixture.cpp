/*
 * Sets up what the property page tests share: a database bound through a data environment, a form
 * in design mode and the tables placed on it. SetUp opens the connection before the environment
 * and the recordsets that use it, and makes the form last. addDesignTable then puts a bound table
 * on that form, and openHost looks the table up by name to show its pages.
 */
#include "PagesFixture.h"

#include "Column.h"
#include "Columns.h"
#include "ColumnsInfo.h"
#include "FlexGrid.h"
#include "Recordset.h"

void PagesTest::SetUp()
{
    TableHarness::SetUp();
    // The pages make the column-information class by its name: its library is one of the program's.
    ASSERT_FALSE(com::libraryPathOf(&ColumnsInfo::staticMetaObject).isEmpty());
    ASSERT_GE(com::registerLoadedServers(), S_OK);
    m_cnn = openDatabase(makeDatabase());
    m_environment = std::make_shared<DataEnvironment>();
    m_environment->setObjectName(QStringLiteral("deShop"));
    m_environment->addConnection(QStringLiteral("cnnShop"), m_cnn);
    for (const char *table : {"customers", "orders"}) {
        auto rs = std::make_shared<ado::Recordset>();
        rs->Open(Variant(QStringLiteral("SELECT * FROM %1").arg(QString::fromLatin1(table))), m_cnn,
                 ado::adOpenStatic, ado::adLockReadOnly);
        QString member = QString::fromLatin1(table);
        // The table "customers" is added as member "Customers", the name addDesignTable binds to
        // by default.
        member[0] = member[0].toUpper();
        m_environment->addRecordset(member, rs);
    }
    m_design = newForm(QStringLiteral("frmDesign"));
    Controls::of(m_design).setUserMode(false);
}

void PagesTest::TearDown()
{
    TableHarness::TearDown();
}

tbv *PagesTest::addDesignTable(const QString &name, const std::vector<ColumnSpec> &columns,
                               const QString &member)
{
    tbv *t = addTable(m_design, name);
    t->setDataMember(member);
    t->setDataSource(Variant::fromObject(m_environment));
    for (const ColumnSpec &column : columns) {
        Column *c = t->Columns()->Add(std::make_shared<Column>());
        c->setFieldName(QString::fromLatin1(column.field));
        // A null caption skips the setter, so the column keeps the caption it already has, whereas
        // a width of -1 is passed on like any other.
        if (column.caption)
            c->setCaption(QString::fromLatin1(column.caption));
        c->setWidth(column.width);
        c->setReadOnly(column.readOnly);
    }
    return t;
}

std::unique_ptr<PageHost> PagesTest::openHost(const QString &name)
{
    auto host = std::make_unique<PageHost>(QList<Extender *>{extender(name)});
    host->show();
    // Pending events run here so that the dialog has dealt with being shown before a test touches
    // it.
    processEvents();
    return host;
}

QString PagesTest::rowText(const FlexGrid *grid, int row)
{
    QStringList cells;
    for (int c = 0; c < grid->Cols(); ++c)
        cells << grid->TextMatrix(row, c);
    return cells.join(u'|');
}
