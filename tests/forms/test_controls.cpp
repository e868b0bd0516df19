/*
 * Exercises the small controls that stand in for the common control set: colours, image list,
 * toolbar, status bar and tree view. An image list feeds pictures to the toolbar and the tree,
 * which refer to them by index or key, and indexes start at 1 throughout. Actions are triggered
 * and mouse, key and drop events sent as a user would cause them, and the handlers record what
 * arrives, so the tests can compare the order of signals and the state seen inside them. Signals
 * that pass a reference let the handler answer, and the tests change that answer between steps.
 */
#include "ComError.h"
#include "DataObject.h"
#include "ImageList.h"
#include "OleColor.h"
#include "StatusBar.h"
#include "Toolbar.h"
#include "TreeView.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPixmap>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// A QPixmap needs the running application, so swatches are made inside the tests and not as static
// objects.
QPixmap swatch(Qt::GlobalColor c)
{
    QPixmap p(16, 16);
    p.fill(c);
    return p;
}

TEST(OleColorTest, OwnColoursAndSystemColoursByPaletteRole)
{
    // The expected system colours are taken from the palette in use, so the table holds under
    // whatever style the tests run with.
    const QPalette p = QApplication::palette();
    const struct
    {
        // The lowest byte is red and the third is blue, the reverse of the usual notation:
        // 0x00123456 gives red 0x56, green 0x34 and blue 0x12. The highest byte tells which kind
        // of value it is, and 0x80 marks a system colour.
        uint32_t ole;
        QColor color;
    } cases[] = {
        {0x000000FF, QColor(255, 0, 0)},
        {0x00C0C0C0, QColor(192, 192, 192)},
        {0x00123456, QColor(0x56, 0x34, 0x12)},
        {0x02FF0000, QColor(0, 0, 255)}, // relative to the palette: its own colour
        {0x80000005, p.color(QPalette::Active, QPalette::Base)},
        {0x80000008, p.color(QPalette::Active, QPalette::Text)},
        {0x8000000D, p.color(QPalette::Active, QPalette::Highlight)},
        {0x8000000E, p.color(QPalette::Active, QPalette::HighlightedText)},
        {0x8000000F, p.color(QPalette::Active, QPalette::Button)},
        {0x80000011, p.color(QPalette::Disabled, QPalette::Text)},
        {0x80000012, p.color(QPalette::Active, QPalette::ButtonText)},
        {0x80000018, p.color(QPalette::Active, QPalette::ToolTipBase)},
        {0x8000001E, p.color(QPalette::Active, QPalette::Window)},
        {0x80000019, QColor()}, // never assigned
        {0x8000001F, QColor()},
        {0x800000FF, QColor()},
        {0x01000003, QColor()}, // a palette index
        {0xFF000000, QColor()},
    };
    for (const auto &c : cases) {
        // Values with the top bit set do not fit a positive int32_t and arrive as negative
        // numbers, which is how the functions take them.
        const QColor got = colorFromOle(int32_t(c.ole));
        EXPECT_EQ(got.isValid(), c.color.isValid()) << std::hex << c.ole;
        // Where no colour is expected, comparing validity above is enough; the components of an
        // invalid colour mean nothing.
        if (c.color.isValid()) {
            EXPECT_EQ(got, c.color) << std::hex << c.ole;
        }
        // The test for a system colour looks at the highest byte alone, so 0x800000FF counts as
        // one although it has no colour.
        EXPECT_EQ(isSystemOleColor(int32_t(c.ole)), (c.ole >> 24) == 0x80) << std::hex << c.ole;
    }
}

TEST(ImageListTest, ImagesAreFoundByIndexAndKeyAndKeysAreUnique)
{
    ImageList list;
    EXPECT_EQ(list.Add(swatch(Qt::red), QStringLiteral("Open")), 1);
    EXPECT_EQ(list.Add(swatch(Qt::blue), QStringLiteral("Copy")), 2);
    EXPECT_EQ(list.indexOf(Variant(QStringLiteral("Copy"))), 2);
    EXPECT_EQ(list.indexOf(Variant(int32_t(1))), 1);
    // Indexes start at 1, which leaves 0 free to mean that nothing was found.
    EXPECT_EQ(list.indexOf(Variant(int32_t(3))), 0);
    // An unknown key gives a null icon and not an exception, so a caller can pass it on unchecked.
    EXPECT_TRUE(list.icon(Variant(QStringLiteral("nothing"))).isNull());
    EXPECT_FALSE(list.icon(Variant(QStringLiteral("Open"))).isNull());
    try {
        list.Add(swatch(Qt::green), QStringLiteral("Open"));
        // Reached just when Add did not throw; it ends the test with a failure.
        FAIL() << "a duplicate key was accepted";
    } catch (const ComError &e) {
        EXPECT_EQ(e.number(), errKeyNotUnique);
    }
    list.Remove(Variant(QStringLiteral("Open")));
    // Removal closes the gap, so Copy moves from 2 to 1 while its key still finds it.
    EXPECT_EQ(list.indexOf(Variant(QStringLiteral("Copy"))), 1);
}

// Pictures added later are made by whatever first asks past those made, and keep their places.
TEST(ImageListTest, PicturesAddedLaterAreMadeWhenOneOfThemIsAskedFor)
{
    struct Case
    {
        const char *ask;
        std::function<void(ImageList &)> step;
        // Whether the step has to run the waiting callback. The list starts with Root alone, so
        // index 1 and the key Root are answered from what is there, while index 3 and the key Leaf
        // are not.
        bool makes;
    };
    const Case cases[] = {
        {"the first picture by index", [](ImageList &l) { l.icon(Variant(int32_t(1))); }, false},
        {"the first picture by key", [](ImageList &l) { l.indexOf(Variant(QStringLiteral("Root"))); }, false},
        {"a later picture by index", [](ImageList &l) { l.icon(Variant(int32_t(3))); }, true},
        {"a later picture by key", [](ImageList &l) { l.indexOf(Variant(QStringLiteral("Leaf"))); }, true},
        {"a picture's key", [](ImageList &l) { l.key(2); }, true},
        {"the count", [](ImageList &l) { l.Count(); }, true},
        {"a new picture", [](ImageList &l) { l.Add(swatch(Qt::black)); }, true},
        {"a removal", [](ImageList &l) { l.Remove(Variant(int32_t(1))); }, true},
        {"the call that makes them", [](ImageList &l) { l.makeLater(); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ask);
        ImageList list;
        list.Add(swatch(Qt::red), QStringLiteral("Root"));
        int made = 0;
        // The callback calls Add on the same list, and Add is itself one of the calls that run
        // waiting callbacks. The list must therefore stop counting this one as waiting before it
        // runs, or it would start again from inside itself.
        list.addLater([&list, &made] {
            ++made;
            list.Add(swatch(Qt::blue), QStringLiteral("Branch"));
            list.Add(swatch(Qt::green), QStringLiteral("Leaf"));
        });
        c.step(list);
        // Has to come before the lookup of Leaf below, which would run the callback by itself and
        // hide the difference between the cases.
        EXPECT_EQ(made, c.makes ? 1 : 0);
        // Asked again, they are made once, in the places they were added for.
        EXPECT_EQ(list.indexOf(Variant(QStringLiteral("Leaf"))), c.ask == std::string("a removal") ? 2 : 3);
        // Still one after the second question, also in the cases where the first step made
        // nothing. Leaf stands at 3, behind Root and Branch, even when the step adds a black
        // picture, since the waiting ones are made first. After the removal of Root it stands at
        // 2.
        EXPECT_EQ(made, 1);
    }
    ImageList cleared;
    cleared.Add(swatch(Qt::red));
    // Count() would normally run this callback, so a count of 0 shows that Clear dropped it along
    // with the picture already there.
    cleared.addLater([&cleared] { cleared.Add(swatch(Qt::blue)); });
    cleared.Clear();
    EXPECT_EQ(cleared.Count(), 0) << "a cleared list makes nothing it was to add";
}

TEST(ToolbarTest, ButtonsAreFoundByKeyWithTheirTipsPicturesAndPressedState)
{
    // Declared before the toolbar, which is given a pointer to it, so the list is destroyed last.
    ImageList images;
    images.Add(swatch(Qt::red), QStringLiteral("Open"));
    images.Add(swatch(Qt::blue), QStringLiteral("Connections"));
    Toolbar bar;
    bar.setImageList(&images);
    bar.addButton(QStringLiteral("FOpen"), {}, tbrDefault, Variant(QStringLiteral("Open")),
                  QStringLiteral("Open File..."));
    bar.addButton(QStringLiteral("sep"), {}, tbrSeparator);
    ToolbarButton *conn =
        bar.addButton(QStringLiteral("VConnections"), {}, tbrCheck, Variant(QStringLiteral("Connections")),
                      QStringLiteral("Connections"));
    EXPECT_EQ(bar.button(QStringLiteral("FOpen"))->ToolTipText(), QStringLiteral("Open File..."));
    // The separator takes up a place of its own, so the third button added has index 3.
    EXPECT_EQ(bar.button(3), conn);
    EXPECT_EQ(conn->Index(), 3);
    EXPECT_TRUE(bar.button(2)->action()->isSeparator());
    EXPECT_FALSE(bar.button(QStringLiteral("FOpen"))->action()->icon().isNull());
    // An unknown key gives a null pointer and no exception, so callers have to test the result.
    EXPECT_EQ(bar.button(QStringLiteral("missing")), nullptr);

    QStringList clicked;
    QObject::connect(&bar, &Toolbar::ButtonClick, [&](ToolbarButton *b) { clicked << b->Key(); });
    // Setting the value from code raises no ButtonClick, which is why the list below holds FOpen
    // alone.
    conn->setValue(tbrPressed);
    EXPECT_EQ(conn->Value(), tbrPressed);
    bar.button(QStringLiteral("FOpen"))->action()->trigger();
    EXPECT_EQ(clicked, QStringList{QStringLiteral("FOpen")});
    // A plain button shown pressed by code stays a button that can be released.
    ToolbarButton *open = bar.button(QStringLiteral("FOpen"));
    // A default button is not a toggle by nature, so the second call has to undo the first
    // completely.
    open->setValue(tbrPressed);
    open->setValue(tbrUnpressed);
    EXPECT_EQ(open->Value(), tbrUnpressed);
}

TEST(ToolbarTest, GroupButtonsReleaseEachOtherAndDropDownsReportTheirItems)
{
    Toolbar bar;
    ToolbarButton *form = bar.addButton(QStringLiteral("Form"), {}, tbrButtonGroup);
    ToolbarButton *grid = bar.addButton(QStringLiteral("Grid"), {}, tbrButtonGroup);
    // Triggering the action stands for a click by the user. Pressing the second button must
    // release the first, as both belong to the same group.
    form->action()->trigger();
    grid->action()->trigger();
    EXPECT_EQ(form->Value(), tbrUnpressed);
    EXPECT_EQ(grid->Value(), tbrPressed);

    ToolbarButton *words = bar.addButton(QStringLiteral("Words"), {}, tbrDropdown);
    QAction *desc = words->addButtonMenu(QStringLiteral("DESC"), QStringLiteral("DESC"));
    QString chosen;
    // The signal comes from the toolbar and not from the menu item, so it carries both the button
    // and the item's key; together they give Words/DESC.
    QObject::connect(&bar, &Toolbar::ButtonMenuClick, [&](ToolbarButton *b, const QString &key) {
        chosen = b->Key() + QLatin1Char('/') + key;
    });
    desc->trigger();
    EXPECT_EQ(chosen, QStringLiteral("Words/DESC"));
}

TEST(StatusBarTest, SimpleTextReplacesThePanelsInSimpleMode)
{
    StatusBar bar;
    bar.addPanel(QStringLiteral("pos"), QStringLiteral("1"), 600);
    // Simple mode covers the panels but does not remove them, so the lookup by key and the change
    // of text below must still work.
    bar.setStyle(sbrSimple);
    bar.setSimpleText(QStringLiteral("Open Connection..."));
    EXPECT_EQ(bar.SimpleText(), QStringLiteral("Open Connection..."));
    EXPECT_EQ(bar.panelIndex(QStringLiteral("pos")), 1);
    bar.setPanelText(1, QStringLiteral("2"));
    EXPECT_EQ(bar.panelText(1), QStringLiteral("2"));
}

// Gives each test a fresh tree with one root and two children. They are added in the order root,
// z1, z2 and so have the indexes 1, 2 and 3. The tree owns the nodes; the pointers here are
// borrowed and stop being valid when their node is removed.
class TreeViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fixed size keeps the rows within view for the tests that click on them or look below
        // the last one.
        tree.resize(300, 400);
        root = tree.Add(nullptr, tvwLast, QStringLiteral("Connections"), QStringLiteral("Connections"));
        z1 = tree.Add(root, tvwChild, QStringLiteral("Z1"), QStringLiteral("sample.db"));
        // The parent is named by its key here and by its pointer above, so both ways of adding are
        // used in each test.
        z2 = tree.Add(QStringLiteral("Connections"), tvwChild, QStringLiteral("Z2"),
                      QStringLiteral("Scribbling-block"));
    }
    TreeView tree;
    TreeNode *root = nullptr;
    TreeNode *z1 = nullptr;
    TreeNode *z2 = nullptr;
};

TEST_F(TreeViewTest, NodesKeepKeysOrderTagsAndRelations)
{
    // A null character joins the parts of the key, so keys have to be compared over their full
    // length; cut at the null character, this one would equal Z1.
    const QString sep(QChar(0));
    TreeNode *tables = tree.Add(z1, tvwChild, QStringLiteral("Z1") + sep + QStringLiteral("Tables"),
                                QStringLiteral("Tables"));
    // For a new sibling the given node tells just which row of siblings is meant, and tvwFirst
    // puts it at the front. The calls that follow place one node behind z1 and one before z2, so
    // the children of the root read first, z1, between, before, z2.
    TreeNode *first = tree.Add(z1, tvwFirst, QStringLiteral("Z0"), QStringLiteral("first"));
    TreeNode *between = tree.Add(z1, tvwNext, QStringLiteral("Z1b"), QStringLiteral("between"));
    TreeNode *before = tree.Add(z2, tvwPrevious, QStringLiteral("Z1c"), QStringLiteral("before Z2"));
    tables->setTag(Variant(QStringLiteral("level 5")));

    EXPECT_EQ(tree.Count(), 7);
    EXPECT_EQ(tree.Item(QStringLiteral("Z1") + sep + QStringLiteral("Tables")), tables);
    // An index counts nodes in the order they were added, not by their place in the tree, so the
    // first node after the fixture's three has index 4.
    EXPECT_EQ(tree.Item(4), tables);
    EXPECT_EQ(tables->Index(), 4);
    EXPECT_EQ(tables->Tag(), Variant(QStringLiteral("level 5")));
    EXPECT_EQ(tables->Parent(), z1);
    EXPECT_EQ(z1->Child(), tables);
    EXPECT_EQ(z1->Children(), 1);
    EXPECT_EQ(root->Child(), first);
    EXPECT_EQ(first->Next(), z1);
    EXPECT_EQ(z1->Next(), between);
    EXPECT_EQ(between->Next(), before);
    EXPECT_EQ(before->Next(), z2);
    EXPECT_EQ(z2->Next(), nullptr);
    EXPECT_EQ(z2->Previous(), before);
    EXPECT_EQ(between->FirstSibling(), first);
    EXPECT_EQ(between->LastSibling(), z2);
    EXPECT_EQ(tables->Root(), root);
    EXPECT_EQ(root->Parent(), nullptr);

    try {
        // The parent differs from none of the other cases, but the key is taken: keys are unique
        // in the whole tree, not just among siblings.
        tree.Add(root, tvwChild, QStringLiteral("Z1"), QStringLiteral("again"));
        FAIL() << "a duplicate key was accepted";
    } catch (const ComError &e) {
        EXPECT_EQ(e.number(), errKeyNotUnique);
    }
    try {
        // The relative is looked up by key, and one that does not exist is an error and does not
        // make the node a new root.
        tree.Add(QStringLiteral("nowhere"), tvwChild, QStringLiteral("new"), QStringLiteral("x"));
        FAIL() << "a missing relative was accepted";
    } catch (const ComError &e) {
        EXPECT_EQ(e.number(), errElementNotFound);
    }

    // Removing a node takes everything below it and shifts the indexes after it.
    tree.Remove(z1);
    // node() answers a missing key with a null pointer, so it can be used to ask whether a key
    // exists.
    EXPECT_EQ(tree.node(QStringLiteral("Z1") + sep + QStringLiteral("Tables")), nullptr);
    // Seven nodes less z1 and tables make five, which also shows that the two refused calls left
    // no node behind. The rest are numbered root, z2, first, between, before, so between is now 4.
    EXPECT_EQ(tree.Count(), 5);
    EXPECT_EQ(tree.Item(4), between);
    EXPECT_EQ(first->Next(), between);
}

TEST_F(TreeViewTest, SortedOrdersChildrenAndBoldAndImagesStick)
{
    ImageList images;
    images.Add(swatch(Qt::red), QStringLiteral("closed"));
    images.Add(swatch(Qt::blue), QStringLiteral("open"));
    tree.setImageList(&images);
    TreeNode *b = tree.Add(z1, tvwChild, QStringLiteral("b"), QStringLiteral("beta"), Variant(int32_t(1)));
    TreeNode *a = tree.Add(z1, tvwChild, QStringLiteral("a"), QStringLiteral("Alpha"), Variant(int32_t(1)));
    // A picture can be named by its key as well as by its index. This one is for the expanded
    // state and leaves Image() at 1.
    b->setExpandedImage(Variant(QStringLiteral("open")));
    // The children were added with beta first, so Alpha can come first just through the sorting.
    z1->setSorted(true);
    EXPECT_EQ(z1->Child(), a);
    a->setBold(true);
    EXPECT_TRUE(a->Bold());
    EXPECT_FALSE(b->Bold());
    EXPECT_EQ(b->Image(), Variant(int32_t(1)));
    // itemOf gives the item behind a node; its icon shows that the picture reached the widget and
    // not just the node.
    EXPECT_FALSE(tree.itemOf(b)->icon(0).isNull());
}

TEST_F(TreeViewTest, ExpandingByCodeRaisesExpandButSelectingByCodeRaisesNoNodeClick)
{
    // z1 gets a child so that it has something to expand; the child's text is empty and its key is
    // enough.
    tree.Add(z1, tvwChild, QStringLiteral("Z1!"), QString());
    QList<TreeNode *> expanded;
    QList<TreeNode *> clicked;
    QObject::connect(&tree, &TreeView::Expand, [&](TreeNode *n) { expanded << n; });
    QObject::connect(&tree, &TreeView::NodeClick, [&](TreeNode *n) { clicked << n; });
    // Set from code, expanding raises the same signal as a user's action would, so a handler that
    // fills the node on demand runs in both cases.
    z1->setExpanded(true);
    EXPECT_EQ(expanded, QList<TreeNode *>{z1});
    z1->setSelected(true);
    EXPECT_EQ(tree.SelectedItem(), z1);
    EXPECT_TRUE(clicked.isEmpty());

    // The keyboard moves the selection and raises NodeClick.
    tree.show();
    tree.setFocus();
    // Which node the key reaches is left open; what counts is one signal, raised for the node that
    // is now selected.
    QTest::keyClick(&tree, Qt::Key_Down);
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked.first(), tree.SelectedItem());
}

TEST_F(TreeViewTest, MouseDownComesBeforeTheSelectionMovesAndTheRightButtonLeavesIt)
{
    tree.show();
    // A row has a rectangle to click on just when its parents are open.
    root->setExpanded(true);
    z1->setSelected(true);
    QStringList log;
    QObject::connect(&tree, &TreeView::MouseDown, [&](int button, int, double x, double y) {
        // The signal's coordinates are in the units HitTest expects, so they are passed on as they
        // are.
        TreeNode *hit = tree.HitTest(x, y);
        log << QStringLiteral("down %1 %2 selected=%3")
                   .arg(button)
                   .arg(hit ? hit->Key() : QString())
                   .arg(tree.SelectedItem()->Key());
    });
    QObject::connect(&tree, &TreeView::NodeClick,
                     [&](TreeNode *n) { log << QStringLiteral("click ") + n->Key(); });
    // The rectangle is measured in the viewport, so the clicks are sent to the viewport and not to
    // the tree.
    const QPoint atZ2 = tree.visualItemRect(tree.itemOf(z2)).center();
    QTest::mouseClick(tree.viewport(), Qt::RightButton, Qt::NoModifier, atZ2);
    EXPECT_EQ(tree.SelectedItem(), z1);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, atZ2);
    EXPECT_EQ(tree.SelectedItem(), z2);
    // In both down entries the selection is still Z1, so a handler can see the old node while the
    // mouse is over the new one. The right button, 2, leaves it there and raises no click; the
    // left button, 1, moves it and the click follows.
    EXPECT_EQ(log, (QStringList{"down 2 Z2 selected=Z1", "down 1 Z2 selected=Z1", "click Z2"}));
}

TEST_F(TreeViewTest, DropsHandTheirDataAndTheChosenEffectBack)
{
    tree.show();
    QMimeData files;
    files.setUrls(
        {QUrl::fromLocalFile(QStringLiteral("/tmp/a.db")), QUrl::fromLocalFile(QStringLiteral("/tmp/b.db"))});
    QStringList opened;
    // The handler holds this by reference and copies it into the effect, so the test can change
    // the answer between drops.
    int answer = vbDropEffectCopy;
    QObject::connect(&tree, &TreeView::OLEDragDrop,
                     [&](DataObject *data, int &effect, int, int, double, double) {
                         if (data->GetFormat(vbCFFiles))
                             opened << data->Files();
                         effect = answer;
                     });
    QDropEvent ignoredMode(QPointF(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &ignoredMode);
    EXPECT_TRUE(opened.isEmpty()); // no drop mode, no drop

    tree.setOLEDropMode(vbOLEDropManual);
    // Qt delivers a drop to the widget that took the drag's entry.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &drop);
    EXPECT_EQ(opened, (QStringList{QStringLiteral("/tmp/a.db"), QStringLiteral("/tmp/b.db")}));
    EXPECT_TRUE(drop.isAccepted());
    // The copy effect set by the handler comes back to the drag's source as the drop action.
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);

    answer = vbDropEffectNone;
    // The first drop ended its drag, so the second needs an entry event of its own before it.
    QDragEnterEvent again(QPoint(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &again);
    QDropEvent refused(QPointF(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &refused);
    EXPECT_FALSE(refused.isAccepted());
}

TEST_F(TreeViewTest, HitTestFindsTheNodeUnderAPointInTwips)
{
    tree.show();
    root->setExpanded(true);
    const QRect r = tree.visualItemRect(tree.itemOf(z2));
    // The rectangle is in viewport coordinates while HitTest counts from the tree's own corner, so
    // the centre is mapped first.
    const QPoint inTree = tree.viewport()->mapTo(&tree, r.center());
    // An inch has 1440 twips, so at 96 dots per inch a pixel is 15 of them.
    const double tpp = 1440.0 / tree.logicalDpiX();
    EXPECT_EQ(tree.HitTest(inTree.x() * tpp, inTree.y() * tpp), z2);
    // This comes to 59850 twips, or 3990 pixels at 96 dots per inch, far below a tree that is 400
    // pixels high.
    EXPECT_EQ(tree.HitTest(inTree.x() * tpp, 399 * 15.0 * 10), nullptr);
}

TEST_F(TreeViewTest, LabelEditCanBeRefusedBeforeAndAfter)
{
    tree.show();
    z1->setSelected(true);
    int refuseBefore = 1;
    QObject::connect(&tree, &TreeView::BeforeLabelEdit, [&](int &cancel) { cancel = refuseBefore; });
    QString proposed;
    int refuseAfter = 0;
    QObject::connect(&tree, &TreeView::AfterLabelEdit, [&](int &cancel, QString &text) {
        proposed = text;
        cancel = refuseAfter;
    });
    tree.StartLabelEdit();
    // The refusal has to come before the editor is made, so there must be no line edit in the tree
    // at all.
    EXPECT_EQ(tree.findChild<QLineEdit *>(), nullptr);

    refuseBefore = 0;
    // Runs one edit from start to finish. A failed ASSERT leaves the lambda alone, so the
    // comparisons after the call still run.
    auto editOnce = [&](const QString &text) {
        tree.StartLabelEdit();
        auto *editor = tree.findChild<QLineEdit *>();
        ASSERT_NE(editor, nullptr);
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents(); // the delegate commits through a queued call
        // The closed editor is deleted later by an event that processEvents may leave waiting.
        // Without this step the next findChild could return the old editor.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    // The handler is still given the new text, but its refusal keeps the node's old one. The
    // second edit differs in the answer alone, so the changed text can be traced to it.
    refuseAfter = 1;
    editOnce(QStringLiteral("renamed"));
    EXPECT_EQ(proposed, QStringLiteral("renamed"));
    EXPECT_EQ(z1->Text(), QStringLiteral("sample.db"));
    refuseAfter = 0;
    editOnce(QStringLiteral("renamed"));
    EXPECT_EQ(z1->Text(), QStringLiteral("renamed"));
}

} // namespace
