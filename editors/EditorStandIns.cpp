#include "EditorStandIns.h"

#include "CConnection.h"
#include "CNode.h"
#include "CTable.h"
#include "ImageList.h"
#include "TreeView.h"

#include <algorithm>

namespace frmSqlCommand {
ParameterInput &parameterInput()
{
    static ParameterInput input;
    return input;
}

int InputCmdParameters(ado::Parameters &parameters)
{
    ParameterInput &in = parameterInput();
    ++in.calls;
    if (in.fill && in.answer != 0)
        in.fill(parameters);
    return in.answer;
}

QStringList &savedScripts()
{
    static QStringList keys;
    return keys;
}

void SaveScript(CTable &table)
{
    if (table.Node)
        savedScripts() << table.Node->Key();
}
} // namespace frmSqlCommand

bool frmSelectTables::fValidConnection(CConnection &connection)
{
    return connection.Index() == m_connection;
}

void frmSelectTables::AddNode(CNode &node)
{
    if (node.Node)
        m_added << node.Node->Key();
}
