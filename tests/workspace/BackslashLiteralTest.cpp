// A child relation's filter carries the parent's value as the engine's literal: a backslash is doubled only
// where the engine reads it as an escape, which on MySQL and MariaDB the session's sql_mode decides.

#include "CConnection.h"
#include "ConnectionsTree.h"
#include "TableCommands.h"
#include "TestEngines.h"

#include <gtest/gtest.h>

namespace {

class BackslashLiteral : public ::testing::TestWithParam<Engine>
{
protected:
    void SetUp() override
    {
        m_dir = makeTestFolder(QStringLiteral("backslash"));
        m_tree = newModelTree();
        connectEngine(GetParam(), m_dir->path())->Close(); // a file engine gets its file
    }
    void TearDown() override
    {
        m_tree.reset();
        forgetConnections();
    }

    std::unique_ptr<TestFolder> m_dir;
    std::unique_ptr<CTree> m_tree;
};

TEST_P(BackslashLiteral, FollowsTheEngineAndTheSessionsMode)
{
    const bool mysql = QString::fromLatin1(GetParam().name).startsWith(QLatin1String("MariaDB"));
    TreeNode *node = openModelConnection(*m_tree, GetParam().connectionString(m_dir->path()),
                                         QString::fromLatin1(GetParam().name));
    CConnection connection(node);
    EXPECT_EQ(TableCommands::ReadsBackslashEscapes(connection), mysql);
    if (!mysql)
        return;
    // Either way, the literal it takes reads back as the value.
    const QString value = QStringLiteral("C:\\dir\\");
    auto cnn = connection.AdoConnection();
    auto readBack = [&] {
        auto rs = cnn->Execute(
            QStringLiteral("SELECT ") +
            TableCommands::EngineLiteral(value, TableCommands::ReadsBackslashEscapes(connection)));
        return CStr(rs->Fields().Item(0)->Value());
    };
    EXPECT_EQ(readBack(), value);
    cnn->Execute(
        QStringLiteral("SET SESSION sql_mode = CONCAT(@@SESSION.sql_mode, ',NO_BACKSLASH_ESCAPES')"));
    EXPECT_FALSE(TableCommands::ReadsBackslashEscapes(connection));
    EXPECT_EQ(readBack(), value);
    cnn->Execute(
        QStringLiteral("SET SESSION sql_mode = REPLACE(@@SESSION.sql_mode, 'NO_BACKSLASH_ESCAPES', '')"));
    EXPECT_TRUE(TableCommands::ReadsBackslashEscapes(connection));
}

INSTANTIATE_TEST_SUITE_P(Engines, BackslashLiteral, ::testing::ValuesIn(engines()),
                         [](const ::testing::TestParamInfo<Engine> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
