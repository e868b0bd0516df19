#include "NodeRename.h"

#include "CConnection.h"
#include "CNode.h"
#include "CTable.h"
#include "CTree.h"
#include "Catalog.h"
#include "ComError.h"
#include "Connection.h"
#include "Global.h"
#include "Table.h"
#include "TableWindows.h"
#include "TreeNodes.h"
#include "frmTab.h"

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
                form->setCaption(newName);
            return true;
        }
        if (auto cnn = CNode(node).Connection().AdoConnection(); cnn && IsReadOnlyConnection(*cnn)) {
            if (error)
                *error = QStringLiteral("The database is open read-only: its tables cannot be renamed.");
            return false;
        }
        const bool wasOpen = FindTableForm(node) != nullptr;
        if (frmTab *form = FindTableForm(node))
            form->Unload();
        bool renamed = false;
        const CNode schemaNode = CNode(node).Schema();
        const QString schema = schemaNode.Node ? schemaNode.Caption() : QString();
        const QString name = table.DbTableName();
        try {
            auto catalog = std::make_shared<adox::Catalog>();
            catalog->setActiveConnection(CNode(node).UseCatalog().AdoConnection());
            // Tables of the same name may lie in other schemas of the catalog: the node's own is meant.
            std::shared_ptr<adox::Table> target;
            for (const auto &t : catalog->Tables())
                if (t->Name() == name && (schema.isEmpty() || t->schemaName() == schema)) {
                    target = t;
                    break;
                }
            (target ? target : catalog->Tables().Item(name))->setName(newName);
            renamed = true;
        } catch (const ComError &e) {
            // Handed on when the dialect's statement below cannot rename the object either.
            noteGonePast("the dialect's own statement renames what the catalog cannot; the catalog's refusal "
                         "is told when that fails too",
                         e);
            if (error)
                *error = e.description();
        }
        if (!renamed) {
            // What the catalog cannot rename (a view on MariaDB) the dialect's own statement may.
            try {
                CConnection connection = CNode(node).UseCatalog();
                const QString sql = connection.SqlTermA(
                    QStringLiteral("SF_RenameTable"), {Variant(QStringLiteral("Schema")), Variant(schema),
                                                       Variant(QStringLiteral("ObjectName")), Variant(name),
                                                       Variant(QStringLiteral("NewName")), Variant(newName)});
                if (!sql.isEmpty()) {
                    connection.AdoConnection()->Execute(sql);
                    renamed = true;
                }
            } catch (const ComError &e) {
                if (error)
                    *error = e.description();
            }
        }
        if (!renamed) {
            if (wasOpen)
                table.OpenNode();
            return false;
        }
        NodeTag(node).setSource(newName);
        node->setText(newName);
        // The node is known by its name, as a Refresh lists it again: the window reopened below, and any
        // step that looks the table up by its key, find it under the new one.
        goPastAndClear("a name another node of the folder holds (a copy's) leaves the key as it was; a "
                       "Refresh finds the table under its new one",
                       [&] { node->setKey(childKey(node->Parent()->Key(), newName)); });
        // A folder's objects stay in name order, as a Refresh would list them.
        if (TreeNode *folder = node->Parent(); folder && folder->Sorted())
            folder->setSorted(true);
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
