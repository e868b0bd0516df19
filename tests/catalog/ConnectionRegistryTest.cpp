// The tree's connection records: a connection node's tag items and the program's connection and dialect
// arrays are views of one record per connection, which the tree owns.

#include "CConnection.h"
#include "ConnProps.h"
#include "ConnectionsTree.h"

#include <gtest/gtest.h>

using namespace Global;

namespace {

Variant propsOf(const QString &file)
{
    SafeArray a(vbVariant, 0, 6);
    a.set(ConnFile::FileName, file);
    a.set(ConnFile::Title, QStringLiteral("Title"));
    return Variant(a);
}

class ConnectionRecords : public ::testing::Test
{
protected:
    void SetUp() override { m_tree = newModelTree(); }
    void TearDown() override
    {
        m_tree.reset();
        forgetConnections();
    }
    // A connection node without an ADO connection, as the scribbling-block has.
    TreeNode *addConnection(const QString &title)
    {
        const int n = AddConnection(Connections(), nullptr);
        TreeNode *node = m_tree->Nodes().Add(RootKey, tvwChild, connectionKey(n), title, int32_t(2));
        InitConnectionNodeTag(node, QStringLiteral("@"), QStringLiteral("."), CatalogAtEnd,
                              QStringLiteral("/data/"), QStringLiteral(".txt"),
                              propsOf(QStringLiteral("/x/") + title + QStringLiteral(".conn")),
                              Variant(QStringLiteral("conn")));
        return node;
    }
    std::unique_ptr<CTree> m_tree;
};

TEST_F(ConnectionRecords, TheConnectionNodesTagShowsItsRecordAndKeepsNoCopy)
{
    TreeNode *node = addConnection(QStringLiteral("Shop"));
    const int n = connectionNumber(node->Key());
    ConnectionRecord &record = m_tree->connections().at(n);
    EXPECT_TRUE(record.hasNode);
    EXPECT_EQ(record.schemaSeparator, QStringLiteral("."));
    EXPECT_EQ(record.catalogSeparator, QStringLiteral("@"));
    EXPECT_TRUE(record.catalogAtEnd());
    EXPECT_EQ(record.fileType, std::optional<QString>(QStringLiteral("conn")));
    EXPECT_EQ(record.fileName(), QStringLiteral("/x/Shop.conn"));
    // The node's own tag holds the items every node has, and nothing of the connection's.
    EXPECT_FALSE(node->Tag().arrayValue().at(TagCopyOrigin).isArray());
    EXPECT_TRUE(GetNodeTag(node, TagCopyOrigin).isArray());

    // What is written through the tag is the record's, and the other way round.
    struct Case
    {
        int item;
        Variant written;
        std::function<Variant()> inRecord;
    } cases[] = {
        {TagLastObjectKey, QStringLiteral("last"), [&] { return Variant(record.lastObjectKey); }},
        {TagCatalogLocation, int16_t(1), [&] { return Variant(int16_t(record.catalogLocation)); }},
        {TagFileType, Variant(), [&] { return record.fileType ? Variant(*record.fileType) : Variant(); }},
        {TagParametersChanged, true, [&] { return Variant(record.parametersChanged); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        SetNodeTag(node, c.item, c.written);
        EXPECT_EQ(c.inRecord(), c.written);
        EXPECT_EQ(GetNodeTag(node, c.item), c.written);
    }
    UpdateNodeTag(node, ConnFile::Title, QStringLiteral("Shop 2"));
    EXPECT_EQ(ConnFile::item(record.connProps, ConnFile::Title), QStringLiteral("Shop 2"));
    record.schemaSeparator = QStringLiteral("/");
    record.parametersChanged = false;
    EXPECT_EQ(NodeTag(node).schemaSeparator(), QStringLiteral("/"));
    EXPECT_FALSE(NodeTag(node).parametersChanged());
    EXPECT_EQ(GetNodeTag(node, TagCopyOrigin).arrayValue().at(TagSchemaSeparator - TagLastObjectKey),
              Variant(QStringLiteral("/")));

    // The record is reached by number, by any key below the connection and by any node of it.
    TreeNode *catalog = m_tree->Nodes().Add(node, tvwChild, childKey(node->Key(), QStringLiteral("Sales")),
                                            QStringLiteral("Sales"), int32_t(3));
    SetNodeTagAndIcon(catalog, LevelCatalog, QString(), QString(), QString(), otOther);
    EXPECT_EQ(m_tree->connections().find(catalog->Key()), &record);
    EXPECT_EQ(ConnectionRecordOf(catalog), &record);
    EXPECT_EQ(&CConnection(node).record(), &record);
    EXPECT_EQ(ConnectionRecordOf(m_tree->Nodes().node(RootKey)), nullptr);
    // A lower node has no connection items.
    EXPECT_ANY_THROW(GetNodeTag(catalog, TagSchemaSeparator));
    EXPECT_ANY_THROW(NodeTag(catalog).connection());
}

TEST_F(ConnectionRecords, TheArraysAreTheTreesRecordsWhoseNumbersAreNeverGivenTwice)
{
    TreeNode *first = addConnection(QStringLiteral("One"));
    TreeNode *second = addConnection(QStringLiteral("Two"));
    EXPECT_EQ(first->Key(), connectionKey(1));
    EXPECT_EQ(second->Key(), connectionKey(2));
    ConnectionRegistry &records = m_tree->connections();
    EXPECT_EQ(Connections().ubound(), records.count());
    EXPECT_EQ(&Connections().registry(), &records);
    EXPECT_EQ(ConnectionDialects().find(2), records.at(2).dialect.get());

    SetConnectionPassword(2, QStringLiteral("secret"));
    EXPECT_EQ(records.at(2).password, QStringLiteral("secret"));
    // Closing empties the slot and forgets the password; the number is not given out again.
    Connections().set(2, nullptr);
    SetConnectionPassword(2, QString());
    m_tree->Nodes().Remove(second);
    EXPECT_EQ(ConnectionPassword(2), QString());
    EXPECT_EQ(AddConnection(Connections(), nullptr), 3);
    EXPECT_EQ(ConnectionPassword(3), QString());
    EXPECT_ANY_THROW(Connections().at(4));

    // A new tree is a new session: its connections start again from 1, nothing of the old ones stays.
    m_tree = std::make_unique<CTree>();
    EXPECT_EQ(Connections().ubound(), 0);
    EXPECT_EQ(AddConnection(Connections(), nullptr), 1);
    EXPECT_EQ(ConnectionPassword(1), QString());
}

} // namespace
