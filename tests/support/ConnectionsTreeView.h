#pragma once
// A connections tree of a test's own, shown in a view, as the windows' tests start from it.

#include "ComServer.h"
#include "ConnectionsTree.h"
#include "TreeView.h"
#include "frmTab.h"

#include <memory>

// A connections tree of the test's own, shown in `view`, holding its root alone; the program holds no
// connection and no table window. Table windows make their table control by name, as the program does
// once it registered its servers.
inline std::unique_ptr<CTree> makeConnectionsTree(TreeView &view)
{
    com::registerLoadedServers();
    forgetConnections();
    frmTab::unloadAll();
    auto tree = std::make_unique<CTree>();
    view.setNodes(&tree->Nodes());
    addTreeRoot(tree->Nodes());
    return tree;
}
