#pragma once
// What the tests of the connections tree do as the program would: start from a tree that holds its root
// alone and no connection, open a connection into the tree as the main window does, find an object below
// it by loading the levels on the way, and close every connection left open after. Nothing here makes a
// window. Header only: the programs that include it link the catalog model and the test engines; the
// tree shown in a view is ConnectionsTreeView.h.

#include "CConnection.h"
#include "COConnection.h"
#include "CTable.h"
#include "CTree.h"
#include "ComError.h"
#include "Connection.h"
#include "Conversions.h"
#include "DataBases.h"
#include "Global.h"
#include "Profile.h"
#include "Recordset.h"
#include "TestEngines.h"
#include "TreeNodes.h"

#include <gtest/gtest.h>

#include <memory>

// The program's connections closed and forgotten, as a new session has none.
inline void forgetConnections()
{
    using namespace Global;
    for (int n = 1; n <= Connections().ubound(); ++n)
        if (auto c = Connections().at(n); c && c->State() == ado::adStateOpen)
            c->Close();
    Connections().clear();
    ConnectionDialects().clear();
}

// Every connection's node marked as holding no unsaved parameters, so that closing the main window over
// what a test left open asks nothing.
inline void forgetParameterChanges()
{
    using namespace Global;
    for (int n = 1; n <= Connections().ubound(); ++n)
        if (TreeNode *node = ConnectionNode(n))
            SetNodeTag(node, TagParametersChanged, false);
}

// A connection file holding a title and a connection string, in professional mode when asked.
inline QString writeConnectionFile(const QString &file, const QString &title, const QString &connectionString,
                                   bool professional)
{
    WritePrivateProfileString(QStringLiteral("1"), QStringLiteral("Title"), title, file);
    WritePrivateProfileString(QStringLiteral("1"), QStringLiteral("Connection"), connectionString, file);
    if (professional)
        WritePrivateProfileString(QStringLiteral("1"), QStringLiteral("ProfessionalMode"),
                                  QStringLiteral("1"), file);
    return file;
}

// The root the connections hang from, as the first node of an empty tree.
inline TreeNode *addTreeRoot(TreeNodes &nodes)
{
    using namespace Global;
    TreeNode *root = nodes.Add(nullptr, tvwChild, RootKey, RootKey, int32_t(1));
    SetNodeTagAndIcon(root, LevelRoot, QString(), QString(), QString(), otOther);
    return root;
}

// A tree of the model with its root and no connection, as a new session starts.
inline std::unique_ptr<CTree> newModelTree()
{
    forgetConnections();
    auto tree = std::make_unique<CTree>();
    addTreeRoot(tree->Nodes());
    return tree;
}

// A tree of the model with its root and no connection, for a case on one engine of the test engines; a
// file engine gets its file in a folder of the case's own.
class ModelTreeOnEngine : public ::testing::TestWithParam<Engine>
{
protected:
    void SetUp() override
    {
        m_dir = makeTestFolder(QStringLiteral("model"));
        m_tree = newModelTree();
        connectEngine(GetParam(), m_dir->path())->Close();
    }
    void TearDown() override
    {
        m_tree.reset();
        forgetConnections();
    }
    // The engine's connection string for the case's folder.
    QString connectionString() const { return GetParam().connectionString(m_dir->path()); }

    std::unique_ptr<TestFolder> m_dir;
    std::unique_ptr<CTree> m_tree;
};

// What the main window does for a newly opened connection: register it, give it its dialect and its node,
// and load its catalogs.
inline TreeNode *openModelConnection(CTree &tree, const QString &connectionString, const QString &title)
{
    using namespace Global;
    auto cnn = std::make_shared<ado::Connection>();
    cnn->Open(connectionString);
    const int n = AddConnection(Connections(), cnn);
    COConnection::Init(n);
    QString catalogSep, schemaSep;
    auto rs = cnn->OpenSchema(ado::adSchemaDBInfoLiterals);
    for (; !rs->EOF_(); rs->MoveNext()) {
        const QString name = CStr(rs->Fields().Item(0)->Value());
        const Variant value = rs->Fields().Item(1)->Value();
        if (name == QLatin1String("CATALOG_SEPARATOR") && value.vt() == vbString)
            catalogSep = value.stringValue();
        if (name == QLatin1String("SCHEMA_SEPARATOR") && value.vt() == vbString)
            schemaSep = value.stringValue();
    }
    TreeNode *node = tree.Nodes().Add(RootKey, tvwChild, connectionKey(n), title, int32_t(2));
    int location = 0;
    goPast("a provider that does not say where a name's catalog stands leaves the place unknown",
           [&] { location = CLng(cnn->Properties().Item(QStringLiteral("Catalog Location")).Value()); });
    SafeArray props(vbVariant, 0, 6);
    props.set(1, title);
    props.set(2, connectionString);
    InitConnectionNodeTag(node, catalogSep, schemaSep, location, QString(), QString(), Variant(props),
                          Variant());
    node->setExpandedImage(int32_t(2));
    tree.SelectNode(node);
    CConnection c(node);
    DataBases::LoadCatalogs(&c);
    return node;
}

// The object of that name below `from` (in the folder of that caption, when one is given), each level on
// the way expanded, and so loaded, as a user opens it.
inline CTable modelObjectOf(TreeNode *from, const QString &name, const QString &folder)
{
    using namespace Global;
    from->setExpanded(true);
    for (TreeNode *n = from->Child(); n; n = n->Next()) {
        if (levelOf(n) == LevelObject) {
            if (n->Text() == name && (folder.isEmpty() || from->Text() == folder))
                return CTable(n);
            continue;
        }
        if (searchPassesBy(n->Text()))
            continue;
        if (CTable found = modelObjectOf(n, name, folder); found.Node)
            return found;
    }
    return CTable();
}
