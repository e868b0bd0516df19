/*
 * Prepares and clears the state a viewer test runs in, and builds the databases, recordsets and
 * grid texts it works with. SetUp comes first, since openDatabase puts its file in the folder made
 * there. TearDown closes the windows while the scripted presenter still stands, so a question
 * asked on closing would reach the script.
 */
#include "ViewerFixture.h"

#include "FlexGrid.h"

#include <QApplication>
#include <QFile>

void ViewerFixture::SetUp()
{
    m_dir = makeTestFolder(QStringLiteral("viewer"));
    ASSERT_TRUE(m_dir->isValid());
    m_script = std::make_unique<ScopedScriptedPresenter>();
}

void ViewerFixture::TearDown()
{
    basFald::closeAll();
    settle();
    m_script.reset();
}

void ViewerFixture::settle()
{
    QApplication::processEvents();
    // Plain event processing can leave deferred deletions pending outside an event loop, so they
    // are sent explicitly; the null receiver means every object.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::shared_ptr<ado::Connection> ViewerFixture::openDatabase(const QStringList &statements)
{
    // The engine opens an existing file; an empty one is an empty database.
    const QString path = m_dir->filePath(QStringLiteral("viewer.db"));
    // Write mode also truncates, so a second call within one test starts again from an empty
    // database.
    QFile(path).open(QIODevice::WriteOnly);
    auto cnn = std::make_shared<ado::Connection>();
    cnn->Open(QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(path));
    for (const QString &s : statements)
        cnn->Execute(s);
    return cnn;
}

std::shared_ptr<ado::Connection> ViewerFixture::openFixture()
{
    return openDatabase({
        QStringLiteral(
            "CREATE TABLE customers (id INTEGER PRIMARY KEY, name VARCHAR(40) NOT NULL, city TEXT)"),
        QStringLiteral(
            "INSERT INTO customers VALUES (1, 'Anna', 'Oslo'), (2, 'Bert', NULL), (3, 'Cleo', 'Bergen')"),
        QStringLiteral("CREATE TABLE people (LastName TEXT, FirstName TEXT, born DATE)"),
        QStringLiteral("CREATE INDEX people_names ON people (LastName, FirstName)"),
        QStringLiteral("CREATE TABLE orders (order_no INTEGER PRIMARY KEY, customer_id INTEGER NOT NULL "
                       "REFERENCES customers(id) ON DELETE CASCADE)"),
    });
}

std::shared_ptr<ado::Recordset> ViewerFixture::openRecordset(const std::shared_ptr<ado::Connection> &cnn,
                                                             const QString &sql, int cursorType)
{
    auto rs = std::make_shared<ado::Recordset>();
    rs->Open(Variant(sql), cnn, cursorType, ado::adLockOptimistic);
    return rs;
}

// Header rows are included, so row 0 is the header where a grid has one. An empty cell leaves its
// separator, as in "acount|".
QStringList gridRows(const FlexGrid *grid)
{
    QStringList rows;
    for (int r = 0; r < grid->Rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid->Cols(); ++c)
            cells << grid->TextMatrix(r, c);
        rows << cells.join(u'|');
    }
    return rows;
}
