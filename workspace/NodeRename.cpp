#include "NodeRename.h"

#include "CNode.h"
#include "CTable.h"
#include "CTree.h"
#include "Catalog.h"
#include "ComError.h"
#include "EditorStandIns.h"
#include "Global.h"
#include "Table.h"
#include "TreeView.h"

using namespace Global;

namespace NodeRename {

bool CanRename(TreeNode *node)
{
    const int level = levelOf(node);
    return level == LevelConnection || level == LevelObject;
}

bool Rename(TreeNode *node, const QString &newName, QString *error)
{
    const int level = levelOf(node);
    try {
        if (level == LevelConnection) {
            UpdateNodeTag(node, ConnFile::Title, newName);
            return true;
        }
        if (level != LevelObject)
            return false;
        CTable table = CNode(node).Table();
        if (!table.IsOriginalTable()) {
            if (frmTab *form = FindTableForm(node))
                form->Caption = newName;
            return true;
        }
        const bool wasOpen = FindTableForm(node) != nullptr;
        if (frmTab *form = FindTableForm(node))
            form->Unload();
        bool renamed = false;
        try {
            auto catalog = std::make_shared<adox::Catalog>();
            catalog->setActiveConnection(CNode(node).Connection().AdoConnection());
            catalog->Tables().Item(table.DbTableName())->setName(newName);
            renamed = true;
        } catch (const ComError &e) {
            if (error)
                *error = e.description();
        }
        if (!renamed) {
            if (wasOpen)
                table.OpenNode();
            return false;
        }
        NodeTag(node).setSource(newName);
        node->setText(newName);
        if (wasOpen)
            CNode(node).Table().OpenNode();
        return true;
    } catch (const ComError &e) {
        if (error)
            *error = e.description();
        return false;
    }
}

} // namespace NodeRename
