// The nodes of a tree without a window: where a node is added, what a removal does to the selection and
// the keys, and the events a model built on the store hears, all with no view and no screen.

#include "TreeNodes.h"
#include "TestSupport.h"

#include <QSignalSpy>
#include <QStringList>

namespace {

QStringList texts(const std::vector<TreeNode *> &nodes)
{
    QStringList out;
    for (const TreeNode *n : nodes)
        out << n->Text();
    return out;
}

QStringList childTexts(const TreeNode *parent)
{
    QStringList out;
    for (TreeNode *c = parent->Child(); c; c = c->Next())
        out << c->Text();
    return out;
}

class TreeNodesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = nodes.Add(nullptr, tvwChild, QStringLiteral("r"), QStringLiteral("root"));
        for (const char *k : {"a", "b", "c"})
            nodes.Add(root, tvwChild, QString::fromLatin1(k), QString::fromLatin1(k));
        nodes.Add(QStringLiteral("b"), tvwChild, QStringLiteral("b1"), QStringLiteral("b1"));
    }

    TreeNodes nodes;
    TreeNode *root = nullptr;
};

TEST_F(TreeNodesTest, AddPutsANodeWhereItsRelationshipSays)
{
    struct Case
    {
        const char *relative;
        int relationship;
        QStringList rootChildren;
    } cases[] = {
        {"b", tvwFirst, {"new", "a", "b", "c"}}, {"b", tvwLast, {"a", "b", "c", "new"}},
        {"b", tvwNext, {"a", "b", "new", "c"}},  {"b", tvwPrevious, {"a", "new", "b", "c"}},
        {"c", tvwNext, {"a", "b", "c", "new"}},  {"a", tvwPrevious, {"new", "a", "b", "c"}},
        {"r", tvwChild, {"a", "b", "c", "new"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.relative) + " " + std::to_string(c.relationship));
        TreeNode *n = nodes.Add(QString::fromLatin1(c.relative), c.relationship, QStringLiteral("new"),
                                QStringLiteral("new"));
        EXPECT_EQ(childTexts(root), c.rootChildren);
        EXPECT_EQ(n->Parent(), root);
        // Walks agree with the place: the node is found from its siblings both ways.
        EXPECT_EQ(n->row(), c.rootChildren.indexOf(QStringLiteral("new")));
        if (TreeNode *p = n->Previous()) {
            EXPECT_EQ(p->Next(), n);
        }
        EXPECT_EQ(nodes.node(QStringLiteral("new")), n);
        nodes.Remove(n);
    }
}

TEST_F(TreeNodesTest, KeysAreUniqueAndAMissingNodeRaisesWhereAskedFor)
{
    EXPECT_COM_ERROR(nodes.Add(root, tvwChild, QStringLiteral("a"), QStringLiteral("again")),
                     errKeyNotUnique);
    EXPECT_EQ(childTexts(root), (QStringList{"a", "b", "c"}));
    EXPECT_COM_ERROR(nodes.Add(QStringLiteral("nowhere"), tvwChild, QStringLiteral("x"), QStringLiteral("x")),
                     errElementNotFound);
    EXPECT_EQ(nodes.node(QStringLiteral("x")), nullptr);
    EXPECT_COM_ERROR(nodes.Item(QStringLiteral("x")), errElementNotFound);
    EXPECT_COM_ERROR(nodes.Item(99), errElementNotFound);
    EXPECT_EQ(nodes.node(99), nullptr);
    // Nodes without a key may be many.
    nodes.Add(root, tvwChild, QString(), QStringLiteral("one"));
    nodes.Add(root, tvwChild, QString(), QStringLiteral("two"));
    EXPECT_EQ(nodes.Count(), 7);

    // A node takes a new key: found by it, no longer by the old one, which is free again; a key another
    // node holds is refused and the node keeps its own.
    TreeNode *b = nodes.node(QStringLiteral("b"));
    b->setKey(QStringLiteral("bee"));
    EXPECT_EQ(nodes.node(QStringLiteral("bee")), b);
    EXPECT_EQ(nodes.node(QStringLiteral("b")), nullptr);
    EXPECT_EQ(b->Key(), QStringLiteral("bee"));
    EXPECT_NE(nodes.Add(root, tvwChild, QStringLiteral("b"), QStringLiteral("b again")), nullptr);
    EXPECT_COM_ERROR(b->setKey(QStringLiteral("a")), errKeyNotUnique);
    EXPECT_EQ(b->Key(), QStringLiteral("bee"));
    EXPECT_EQ(nodes.node(QStringLiteral("a"))->Text(), QStringLiteral("a"));
}

TEST_F(TreeNodesTest, RemovingABranchTakesItsKeysAndHandsTheSelectionOn)
{
    struct Case
    {
        const char *selected;
        const char *removed;
        const char *selectedAfter; // nullptr: none
    } cases[] = {
        {"b", "b", "c"},      // the next sibling
        {"c", "c", "b"},      // the previous one, when there is no next
        {"b1", "b1", "b"},    // the parent, when it was the only child
        {"b1", "b", nullptr}, // a node above the selected one went: none
        {"a", "b", "a"},      // a removal elsewhere leaves the selection alone
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.selected) + " removing " + c.removed);
        TreeNodes store;
        TreeNode *r = store.Add(nullptr, tvwChild, QStringLiteral("r"), QStringLiteral("root"));
        for (const char *k : {"a", "b", "c"})
            store.Add(r, tvwChild, QString::fromLatin1(k), QString::fromLatin1(k));
        store.Add(QStringLiteral("b"), tvwChild, QStringLiteral("b1"), QStringLiteral("b1"));
        store.setSelectedItem(store.node(QString::fromLatin1(c.selected)));
        QSignalSpy changed(&store, &TreeNodes::selectionChanged);
        store.Remove(QString::fromLatin1(c.removed));
        TreeNode *expected = c.selectedAfter ? store.node(QString::fromLatin1(c.selectedAfter)) : nullptr;
        EXPECT_EQ(store.SelectedItem(), expected);
        EXPECT_EQ(changed.count(), QString::fromLatin1(c.selected) == QLatin1String("a") ? 0 : 1);
        EXPECT_EQ(store.node(QString::fromLatin1(c.removed)), nullptr);
        if (QLatin1String(c.removed) == QLatin1String("b")) {
            EXPECT_EQ(store.node(QStringLiteral("b1")), nullptr);
        }
        // The positions of the nodes left close up.
        for (int i = 1; i <= store.Count(); ++i)
            EXPECT_EQ(store.node(i)->Index(), i);
    }
}

TEST_F(TreeNodesTest, ExpandAndCollapseAreHeardOncePerChangeHoweverMade)
{
    QSignalSpy expanded(&nodes, &TreeNodes::Expand);
    QSignalSpy collapsed(&nodes, &TreeNodes::Collapse);
    TreeNode *b1 = nodes.node(QStringLiteral("b1"));
    // Showing a deep node expands every node above it, each heard.
    b1->EnsureVisible();
    EXPECT_EQ(expanded.count(), 2);
    EXPECT_TRUE(root->Expanded());
    EXPECT_TRUE(nodes.node(QStringLiteral("b"))->Expanded());
    root->setExpanded(true);
    EXPECT_EQ(expanded.count(), 2);
    root->setExpanded(false);
    root->setExpanded(false);
    EXPECT_EQ(collapsed.count(), 1);
    // A node without children may be expanded too: a model loads its children then.
    nodes.node(QStringLiteral("c"))->setExpanded(true);
    EXPECT_EQ(expanded.count(), 3);
}

TEST_F(TreeNodesTest, SortedChildrenFollowTheirNamesWithoutRegardToCase)
{
    for (const char *t : {"beta", "Alpha", "gamma", "alpha"})
        nodes.Add(QStringLiteral("c"), tvwChild, QString(), QString::fromLatin1(t));
    TreeNode *c = nodes.node(QStringLiteral("c"));
    c->setSorted(true);
    const QStringList sorted = childTexts(c);
    ASSERT_EQ(sorted.size(), 4);
    EXPECT_EQ(sorted.mid(2), (QStringList{"beta", "gamma"}));
    EXPECT_EQ(QStringList(sorted.mid(0, 2)).join(u',').toLower(), QStringLiteral("alpha,alpha"));
    EXPECT_EQ(texts(nodes.topLevel()), QStringList{"root"});
    EXPECT_EQ(nodes.node(QStringLiteral("b1"))->FullPath(), QStringLiteral("root\\b\\b1"));
}

} // namespace
