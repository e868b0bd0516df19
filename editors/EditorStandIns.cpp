#include "EditorStandIns.h"

#include "CConnection.h"
#include "CNode.h"
#include "CTable.h"
#include "ImageList.h"
#include "TableControl.h"
#include "TreeView.h"

#include <algorithm>

namespace {
std::vector<std::unique_ptr<frmTab>> &loaded()
{
    static std::vector<std::unique_ptr<frmTab>> list;
    return list;
}
} // namespace

frmTab::frmTab()
    : m_tbv(new TableControl(this))
{
}

frmTab *frmTab::create()
{
    loaded().push_back(std::unique_ptr<frmTab>(new frmTab));
    return loaded().back().get();
}

std::vector<frmTab *> frmTab::windows()
{
    std::vector<frmTab *> out;
    for (auto &w : loaded())
        out.push_back(w.get());
    return out;
}

void frmTab::unloadAll()
{
    loaded().clear();
}

void frmTab::Unload()
{
    auto &list = loaded();
    auto it = std::find_if(list.begin(), list.end(), [this](const auto &w) { return w.get() == this; });
    if (it != list.end())
        list.erase(it); // destroys this
}

bool frmSelectTables::fValidConnection(CConnection &connection)
{
    return connection.Index() == m_connection;
}

void frmSelectTables::AddNode(CNode &node)
{
    if (node.Node)
        m_added << node.Node->Key();
}
