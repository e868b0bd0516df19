#pragma once
// One MariaDB connection in the model's tree that sees two databases: the case's own and a second one
// beside it, each with a table cs_items of other rows (one in the own, two in the second), and whatever a
// case adds to the second.

#include "ConnectionsTree.h"

#include <gtest/gtest.h>

class TwoDatabases : public ::testing::Test
{
protected:
    // `second` holds statements on the second database, "%1" standing for its name.
    void open(const QStringList &second = {})
    {
        m_tree = newModelTree();
        m_cs = mariadbConnectionString();
        m_own = serverSetting("SONDREL_MARIADB_DATABASE");
        m_second = m_own + QStringLiteral("_2nd");
        QStringList statements{QStringLiteral("DROP DATABASE IF EXISTS `%1`"),
                               QStringLiteral("CREATE DATABASE `%1`"),
                               QStringLiteral("DROP TABLE IF EXISTS cs_items"),
                               QStringLiteral("CREATE TABLE cs_items (id INT PRIMARY KEY)"),
                               QStringLiteral("INSERT INTO cs_items VALUES (1)"),
                               QStringLiteral("CREATE TABLE `%1`.cs_items (id INT PRIMARY KEY)"),
                               QStringLiteral("INSERT INTO `%1`.cs_items VALUES (1), (2)")};
        statements += second;
        for (QString &s : statements)
            s.replace(QLatin1String("%1"), m_second);
        runStatements(m_cs, statements);
        m_connection = openModelConnection(*m_tree, m_cs, QStringLiteral("maria"));
    }
    void TearDown() override
    {
        m_tree.reset();
        forgetConnections();
        if (!m_second.isEmpty())
            runStatements(m_cs, {QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(m_second)});
    }

    std::shared_ptr<ado::Connection> cnn() const { return CConnection(m_connection).AdoConnection(); }
    // The database unqualified SQL runs in, as the server tells it.
    QString current() const
    {
        auto rs = cnn()->Execute(QStringLiteral("SELECT DATABASE()"));
        return CStr(rs->Fields().Item(0)->Value());
    }
    TreeNode *catalogNode(const QString &name) const
    {
        return m_tree->Nodes().node(Global::childKey(m_connection->Key(), name));
    }
    // The object below that database, its levels loaded on the way as a user expands them; then the
    // connection is put back in the case's own database, away from the one loading went to.
    CTable objectIn(const QString &database, const QString &name)
    {
        TreeNode *catalog = catalogNode(database);
        if (!catalog)
            return CTable();
        CTable t = modelObjectOf(catalog, name, QString());
        cnn()->setDefaultDatabase(m_own);
        return t;
    }

    std::unique_ptr<CTree> m_tree;
    TreeNode *m_connection = nullptr;
    QString m_cs, m_own, m_second;
};
