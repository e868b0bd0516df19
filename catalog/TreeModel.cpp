/*
 * Keeps a list of the living trees, which the constructor and destructor maintain, and searches it
 * for the tree that owns a node or node store.
 */
#include "TreeModel.h"

#include "ComError.h"
#include "TreeNode.h"

#include <algorithm>
#include <vector>

namespace {
// The trees that exist, oldest first.
std::vector<TreeModel *> &treeModels()
{
    static std::vector<TreeModel *> models;
    return models;
}
} // namespace

TreeModel::TreeModel()
{
    treeModels().push_back(this);
}

TreeModel::~TreeModel()
{
    auto &models = treeModels();
    // Trees may go in any order; when the newest goes, current falls back to the one made before
    // it.
    models.erase(std::remove(models.begin(), models.end(), this), models.end());
}

TreeModel *TreeModel::current()
{
    const auto &models = treeModels();
    return models.empty() ? nullptr : models.back();
}

TreeModel *TreeModel::of(const TreeNode *node)
{
    return node ? ofNodes(node->store()) : current();
}

TreeModel *TreeModel::ofNodes(const TreeNodes *nodes)
{
    // Compares addresses, so a store matches only the tree it is a member of.
    for (TreeModel *model : treeModels())
        if (nodes == &model->m_nodes)
            return model;
    return nullptr;
}

TreeModel &TreeModel::holding(const TreeNode *node)
{
    TreeModel *model = of(node);
    if (!model)
        raiseError(vbErr::ObjectVariableNotSet);
    return *model;
}
