#pragma once
// What the benchmarks of the connections tree and the table window share: a fresh tree with one connection
// opened and its catalogs read, as the program has it after opening.

#include "CConnection.h"
#include "COConnection.h"
#include "CTree.h"
#include "Connection.h"
#include "DataBases.h"
#include "Global.h"
#include "TreeView.h"

#include <memory>

struct BenchWorkspace
{
    TreeView tv;
    std::unique_ptr<CTree> tree;
    TreeNode *connection = nullptr;

    explicit BenchWorkspace(const QString &connectionString)
    {
        using namespace Global;
        tree = std::make_unique<CTree>();
        tv.setNodes(&tree->Nodes());
        TreeNode *root = tv.Add(nullptr, tvwChild, RootKey, RootKey, int32_t(1));
        SetNodeTagAndIcon(root, LevelRoot, QString(), QString(), QString(), otOther);
        auto cnn = std::make_shared<ado::Connection>();
        cnn->Open(connectionString);
        const int n = AddConnection(Connections(), cnn);
        COConnection::Init(n);
        connection = tv.Add(RootKey, tvwChild, connectionKey(n), QStringLiteral("bench"), int32_t(2));
        InitConnectionNodeTag(connection, QStringLiteral("."), QStringLiteral("."), 1, QString(), QString(),
                              Variant(), Variant());
        tree->SelectNode(connection);
        CConnection c(connection);
        DataBases::LoadCatalogs(&c);
    }
    ~BenchWorkspace()
    {
        using namespace Global;
        // The tree's connections go with it.
        if (auto c = Connections().at(1))
            c->Close();
        tree.reset();
    }
    BenchWorkspace(const BenchWorkspace &) = delete;
    BenchWorkspace &operator=(const BenchWorkspace &) = delete;
};
