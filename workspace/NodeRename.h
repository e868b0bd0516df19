#pragma once
// Giving a node of the connections tree a new name: a connection gets a new title, a scratch table or
// filtered copy a new window caption, and a database object its new name in the database.

#include <QString>

class TreeNode;

namespace NodeRename {

// Whether the node's label may be edited at all (connections and objects).
bool CanRename(TreeNode *node);
// False when the rename failed (`error` says why) or the node cannot be renamed; the node's text is
// then left as it was.
bool Rename(TreeNode *node, const QString &newName, QString *error);

} // namespace NodeRename
