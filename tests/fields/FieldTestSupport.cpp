#include "FieldTestSupport.h"

#include "ComServer.h"
#include "Conversions.h"
#include "SqliteFiles.h"

#include <QApplication>
#include <QTest>

// Calls with false are counted too but read nothing. A refusal is thrown after the value is noted,
// so lastValue also shows what was refused.
void TestColumn::setDirty(bool dirty)
{
    ++dirtyCalls;
    if (!dirty)
        return;
    auto *control = qobject_cast<_IFtbControl *>(contained.data());
    if (control)
        lastValue = control->Value();
    if (refuse)
        throw ComError(vbErr::InvalidProcedureCall, QStringLiteral("Validating fTbControl failed"));
}

// Columns are held by pointer, so the returned reference stays good when later columns make the
// vector grow. The index is the size before the insertion: 0 for the first.
TestColumn &TestTable::addColumn(const QString &name, std::shared_ptr<ado::Field> field)
{
    auto c = std::make_unique<TestColumn>();
    c->name = name;
    c->index = int16_t(columns.size());
    c->field = std::move(field);
    columns.push_back(std::move(c));
    return *columns.back();
}

TestColumn &TestTable::column(const QString &name)
{
    for (auto &c : columns)
        if (c->name.compare(name, Qt::CaseInsensitive) == 0)
            return *c;
    throw ComError(vbErr::InvalidProcedureCall);
}

// A string is looked up by name without regard to case; anything else is converted to a zero-based
// index. With three columns, 0 to 2 are found and -1 or 3 raise an error.
FieldColumn *TestTable::ColumnsItem(const Variant &vntIndexKey)
{
    if (vntIndexKey.vt() == vbString)
        return &column(vntIndexKey.stringValue());
    const int32_t index = CLng(vntIndexKey);
    if (index < 0 || index >= int32_t(columns.size()))
        raiseError(vbErr::SubscriptOutOfRange);
    return columns[size_t(index)].get();
}

// A failed assertion here keeps the test body from running. Registration comes before the form
// because controls are later created by ProgID.
void FieldFixture::SetUp()
{
    m_dir = makeTestFolder(QStringLiteral("fields"));
    ASSERT_TRUE(m_dir->isValid());
    // The control library registers itself, as the program does at start.
    ASSERT_EQ(com::registerLoadedServers(), S_OK);

    presenter = std::make_unique<ScopedScriptedPresenter>();
    locale = std::make_unique<ScopedUserLocale>(QLocale(QLocale::English, QLocale::UnitedStates));
    form = new Form;
    // Closing the form must not delete it, since TearDown does that.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->resize(900, 600);
    controls = &Controls::of(form);
}

// The form goes first, while the presenter and the locale its controls may use still exist. The
// folder goes last, after the connection to the file in it is released.
void FieldFixture::TearDown()
{
    delete form.data();
    // Inputs replaced while the test ran go with the pending deletions.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_connection.reset();
    locale.reset();
    presenter.reset();
    m_dir.reset();
}

Extender *FieldFixture::addTxt(const QString &name, QObject *container, double top)
{
    Extender *e = controls->Add(QStringLiteral("fernquillTb2.txt"), name, container);
    e->Move(120, top, 3000, 360);
    e->setVisible(true);
    return e;
}

FieldFixture::JoinedField FieldFixture::joinedField(const QString &name)
{
    TestTable *table = addTable(QStringLiteral("tbv1"));
    TestColumn &column = table->addColumn(name);
    txt *f = field(addTxt(name, table));
    column.contained = f;
    // The first field ends at 120 + 360 = 480 twips, so 600 keeps the second clear of it.
    txt *other = field(addTxt(QStringLiteral("txtOther"), table, 600));
    join(f, table);
    showForm();
    return {table, &column, f, other};
}

TestTable *FieldFixture::addTable(const QString &name)
{
    auto table = com::makeWidgetObject<TestTable>();
    TestTable *raw = table.get();
    Extender *e = controls->Add(std::shared_ptr<QObject>(table), name);
    e->Move(0, 0, 9000, 4000);
    e->setVisible(true);
    // The caller gets a plain pointer; the table lives on through the share handed to the
    // controls.
    return raw;
}

// A failed assertion ends only this function, not the calling test. The wait matters because focus
// follows only in an active window.
void FieldFixture::showForm()
{
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
}

std::shared_ptr<ado::Recordset>
FieldFixture::openSqliteRecords(const QString &file, const QStringList &statements, const QString &sql)
{
    const QString path = m_dir->filePath(file);
    runOnSqliteFile(path, statements);
    m_connection = std::make_shared<ado::Connection>();
    // The quotes keep a path with blanks or semicolons in one piece within the connection string.
    m_connection->Open(QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(path));
    auto rs = std::make_shared<ado::Recordset>();
    rs->Open(Variant(sql), m_connection, ado::adOpenKeyset, ado::adLockOptimistic);
    return rs;
}

std::shared_ptr<ado::Recordset> FieldFixture::openItems()
{
    return openSqliteRecords(
        QStringLiteral("items.db"),
        {QStringLiteral("CREATE TABLE items (id INTEGER PRIMARY KEY, name VARCHAR(40) NOT NULL, note TEXT, "
                        "price NUMERIC(10,2), cost MONEY, born DATE, amount REAL)"),
         QStringLiteral("INSERT INTO items VALUES (1, 'Anna', NULL, 3, 10.5, '1980-05-01', 2.5)")},
        QStringLiteral("SELECT * FROM items"));
}

int16_t FieldFixture::join(txt *f, QObject *table)
{
    int16_t column = -1;
    static_cast<_IFtbControl *>(f)->Register(table, column);
    return column;
}

void FieldFixture::typeInto(QWidget *w, const QString &text)
{
    QTest::keyClicks(w, text);
}
