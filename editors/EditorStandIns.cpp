/*
 * Matches connections by their index and gathers the keys of added nodes, passing over a CNode
 * without one.
 */
#include "EditorStandIns.h"

#include "CConnection.h"
#include "CNode.h"
#include "CTable.h"
#include "ImageList.h"
#include "TreeView.h"

#include <algorithm>

bool frmSelectTables::fValidConnection(CConnection &connection)
{
    return connection.Index() == m_connection;
}

void frmSelectTables::AddNode(CNode &node)
{
    if (node.Node)
        m_added << node.Node->Key();
}
