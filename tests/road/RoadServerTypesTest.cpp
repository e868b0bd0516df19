// A server's own types edited by a person in a table window: a UUID typed into its cell is stored, and so
// is a network address typed over one that names a single host (which the server reads without its
// mask). Another table's window is clicked between the steps, and the stored values are read
// back through a connection of the test's own.

#include "RoadHarness.h"

#include "FlexGrid.h"
#include "Form.h"

namespace {

class RoadServerTypesTest : public RoadTest, public RoadOnEngine
{
protected:
    // The servers' own types of the table "device": a UUID and a network address.
    void makeDevices()
    {
        run(QStringLiteral("DROP TABLE IF EXISTS device, note"));
        run(QStringLiteral("CREATE TABLE note (id INT PRIMARY KEY, text VARCHAR(20))"));
        run(QStringLiteral("INSERT INTO note VALUES (1, 'first')"));
        run(QStringLiteral("CREATE TABLE device (id INT PRIMARY KEY, name VARCHAR(20), uid %1, address %2)")
                .arg(postgres() ? QStringLiteral("uuid") : QStringLiteral("UUID"),
                     postgres() ? QStringLiteral("inet") : QStringLiteral("INET6")));
        run(QStringLiteral("INSERT INTO device VALUES (1, 'router', NULL, '::1'), "
                           "(2, 'printer', 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11', '%1')")
                .arg(postgres() ? QStringLiteral("10.0.0.7") : QStringLiteral("::ffff:10.0.0.7")));
    }
    QString uidOf(int id) const
    {
        return value(QStringLiteral("SELECT COALESCE(CAST(uid AS %1), '') FROM device WHERE id = %2")
                         .arg(postgres() ? QStringLiteral("TEXT") : QStringLiteral("CHAR"))
                         .arg(id));
    }
    // The devices made (makeDevices), then note and device opened; the device window's grid.
    FlexGrid *openDevices(FlexGrid *&notes)
    {
        makeDevices();
        start();
        TreeNode *database = connectTo(server());
        if (!database)
            return nullptr;
        notes = openTable(QStringLiteral("note"), database);
        if (!notes || !waitFor([&] { return notes->TextMatrix(1, 2) == QStringLiteral("first"); }))
            return nullptr;
        FlexGrid *g = openTable(QStringLiteral("device"), database);
        if (!g || !waitFor([&] { return g->TextMatrix(2, 2) == QStringLiteral("printer"); }))
            return nullptr;
        return g;
    }
};

} // namespace

TEST_P(RoadServerTypesTest, AUuidTypedIntoItsCellIsStored)
{
    FlexGrid *notes = nullptr;
    FlexGrid *g = openDevices(notes);
    ASSERT_TRUE(g);
    const struct
    {
        int row;
        const char *typed;
        const char *stored;
    } cases[] = {
        {1, "b0eebc99-9c0b-4ef8-bb6d-6bb9bd380a12", "b0eebc99-9c0b-4ef8-bb6d-6bb9bd380a12"},
        {2, "{C0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A13}", "c0eebc99-9c0b-4ef8-bb6d-6bb9bd380a13"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        if (mariadb() && QByteArray(c.typed).startsWith('{'))
            continue; // MariaDB's UUID takes no braces
        typeOverCell(notes, g, c.row, 3, QString::fromLatin1(c.typed));
        EXPECT_TRUE(waitFor([&] { return uidOf(c.row) == QString::fromLatin1(c.stored); }, 5000))
            << uidOf(c.row).toStdString();
    }
    EXPECT_EQ(boxes().unplanned(), 0) << "nothing refused";
}

TEST_P(RoadServerTypesTest, AnAddressTypedOverASingleHostsAddressIsStored)
{
    FlexGrid *notes = nullptr;
    FlexGrid *g = openDevices(notes);
    ASSERT_TRUE(g);
    const struct
    {
        int row;
        const char *typed;
    } cases[] = {{1, "::2"}, {2, "::3"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        typeOverCell(notes, g, c.row, 4, QString::fromLatin1(c.typed));
        const QString address =
            QStringLiteral("SELECT %1 FROM device WHERE id = %2")
                .arg(postgres() ? QStringLiteral("host(address)") : QStringLiteral("CAST(address AS CHAR)"))
                .arg(c.row);
        EXPECT_TRUE(waitFor([&] { return value(address) == QString::fromLatin1(c.typed); }, 5000))
            << value(address).toStdString();
    }
    EXPECT_EQ(boxes().unplanned(), 0) << "nothing refused";
}

INSTANTIATE_TEST_SUITE_P(Servers, RoadServerTypesTest,
                         ::testing::Values(RoadEngine::PostgreSQL, RoadEngine::MariaDB), roadEngineName);
