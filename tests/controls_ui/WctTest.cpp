/*
 * Exercises a control that hosts one child window chosen by class name, such as a toolbar, status
 * bar or button. Setting the class picks the name; the child is made at the first show when
 * running, or at once at design time, between CreateBegin and CreateEnd. Messages meant for the
 * control arrive as ParentMessage and those for the child as ChildMessage, and a handler can stop
 * them by setting its handled argument. Toolbar buttons and their menu items both end in Command
 * with their id. A scripted presenter stands in for real popup menus, and Recorder turns the
 * signals into strings whose order can be compared.
 */
#include "wct.h"
#include "ImageList.h"
#include "Presenter.h"
#include "PropertyBag.h"
#include "StatusBar.h"
#include "ToolbarWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// One NUL character, which is not the same as an empty string: TbModifyButton takes it as "leave
// the text alone", whereas an empty string clears the text. For a menu item it means a picture
// without text.
const QString nulText = QString(QChar(0));

// A host window with a shown toolbar wct of 240 × 120 pixels.
struct ToolbarHost
{
    // The class is set before the show, so the toolbar child exists once the constructor returns.
    // The host is the control's parent and deletes it, which is why bar is a plain pointer.
    ToolbarHost()
    {
        host.resize(300, 200);
        bar = new wct(&host);
        bar->setGeometry(10, 10, 240, 120);
        bar->setClass(1);
        host.show();
    }
    QWidget host;
    wct *bar;
};

// Makes two pictures with the keys "N" and "T", owned through the parent passed in. Menu items
// look pictures up by key or by number.
ImageList *makeImages(QObject *parent)
{
    auto *images = new ImageList(parent);
    images->setImageSize(QSize(19, 11));
    for (const char *key : {"N", "T"}) {
        QPixmap pm(19, 11);
        pm.fill(Qt::darkBlue);
        images->Add(pm, QString::fromLatin1(key));
    }
    return images;
}

// Clicks 3 pixels from the right edge at half height, where a split drop-down button has its
// arrow. A click near the left edge hits the face instead.
void clickArrow(QToolButton *b)
{
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(b->width() - 3, b->height() / 2));
}

// The events a wct raised, in order.
struct Recorder
{
    explicit Recorder(wct *w)
    {
        // The digit tells whether a child window exists at that moment, so a proper creation reads
        // CreateBegin:0 and then CreateEnd:1.
        QObject::connect(w, &wct::CreateBegin,
                         [this, w] { events << QStringLiteral("CreateBegin:%1").arg(w->hWndChild() != 0); });
        QObject::connect(w, &wct::CreateEnd,
                         [this, w] { events << QStringLiteral("CreateEnd:%1").arg(w->hWndChild() != 0); });
        QObject::connect(w, &wct::Command,
                         [this](intptr_t wParam) { events << QStringLiteral("Command:%1").arg(wParam); });
        // Only commands and notifications are kept, since other messages would make the lists
        // depend on painting and mouse traffic. The number is printed in hexadecimal: 111 is
        // WM_COMMAND and 4e is WM_NOTIFY. The handled argument is left alone, so recording does
        // not change what the control does.
        QObject::connect(w, &wct::ParentMessage, [this](int &, uint32_t msg, intptr_t wParam, intptr_t) {
            if (msg == WM_COMMAND || msg == WM_NOTIFY)
                events << QStringLiteral("Parent:%1:%2").arg(msg, 0, 16).arg(wParam);
        });
        QObject::connect(w, &wct::PropertyChanged, [this](const QString &name) { events << name; });
    }
    // Hands over the list and empties it, so each check sees just what happened since the last
    // one.
    QStringList take()
    {
        QStringList out = events;
        events.clear();
        return out;
    }
    QStringList events;
};

} // namespace

TEST(wct, ClassChoosesTheChildsWindowClass)
{
    const struct
    {
        int32_t classChooser;
        const char *className;
    } cases[] = {
        {0, "Button"},
        {1, "ToolbarWindow32"},
        {2, "SysDateTimePick32"},
        {3, "msctls_trackbar32"},
        {4, "msctls_statusbar32"},
        {7, "\""},
    };
    // Class 7 has no window class of its own, so the name keeps its initial value, a single
    // quotation mark, and no ClassName change is announced.
    for (const auto &c : cases) {
        wct w;
        Recorder r(&w);
        w.setClass(c.classChooser);
        EXPECT_EQ(w.ClassName(), QLatin1String(c.className)) << c.classChooser;
        EXPECT_EQ(w.Class(), c.classChooser);
        // The class is announced after the name it set; while running nothing is made before the show.
        const QStringList expected =
            c.classChooser == 7 ? QStringList{"Class"} : QStringList{"ClassName", "Class"};
        EXPECT_EQ(r.take(), expected) << c.classChooser;
        EXPECT_EQ(w.hWndChild(), 0);
    }
}

TEST(wct, TheFirstShowCreatesAChildThatFillsTheControl)
{
    QWidget host;
    auto *w = new wct(&host);
    w->setGeometry(0, 0, 200, 40);
    Recorder r(w);
    w->setClassName(QStringLiteral("ToolbarWindow32"));
    w->setClassName(QStringLiteral("ToolbarWindow32")); // the same name does nothing
    EXPECT_EQ(r.take(), QStringList{"ClassName"});
    EXPECT_EQ(w->hWndChild(), 0);

    host.show();
    // No child exists when CreateBegin is raised and one does at CreateEnd, so calls that need the
    // child belong in or after CreateEnd.
    EXPECT_EQ(r.take(), (QStringList{"CreateBegin:0", "CreateEnd:1"}));
    ASSERT_NE(w->toolbar(), nullptr);
    EXPECT_EQ(w->toolbar()->parentWidget(), w);
    EXPECT_EQ(w->toolbar()->geometry(), QRect(0, 0, 200, 40));
    w->resize(150, 60);
    EXPECT_EQ(w->toolbar()->geometry(), QRect(0, 0, 150, 60));

    // A new class replaces the child that exists: the old one is gone before the new one is made.
    const Hwnd first = w->hWndChild();
    bool firstGoneAtBegin = false;
    // Runs in the middle of setClass, which is the one moment that shows whether the old child
    // went before the new one came.
    QObject::connect(w, &wct::CreateBegin, [&] { firstGoneAtBegin = widgetOf(first) == nullptr; });
    w->setClass(4);
    EXPECT_TRUE(firstGoneAtBegin);
    EXPECT_EQ(widgetOf(first), nullptr);
    EXPECT_NE(w->statusBar(), nullptr);
    // Replacing the child is part of the name change, so both creation events fall between
    // ClassName and Class. A handler of Class already finds the new child.
    EXPECT_EQ(r.take(), (QStringList{"ClassName", "CreateBegin:0", "CreateEnd:1", "Class"}));
}

TEST(wct, ADesignTimeClassChangeCreatesAtOnceAndAFailedOneRaisesNoCreateEnd)
{
    wct w;
    // Outside user mode the child does not wait for a show, and this control is never shown.
    w.setAmbientUserMode(false);
    Recorder r(&w);
    w.setClassName(QStringLiteral("Button"));
    EXPECT_NE(qobject_cast<QPushButton *>(widgetOf(w.hWndChild())), nullptr);
    // An unknown class still removes the button and raises CreateBegin, but nothing follows. A
    // missing CreateEnd is how a host notices the failure, together with an hWndChild of 0.
    w.setClassName(QStringLiteral("NoSuchClass"));
    EXPECT_EQ(r.take(),
              (QStringList{"ClassName", "CreateBegin:0", "CreateEnd:1", "ClassName", "CreateBegin:0"}));
    EXPECT_EQ(w.hWndChild(), 0);
    // Without a child the toolbar and status-bar calls change nothing.
    EXPECT_FALSE(w.TbAddButton(1, 4, 0, QStringLiteral("x"), -1));
    EXPECT_FALSE(w.TbModifyButton(1, 4, 0, QStringLiteral("x"), -1, 10));
    EXPECT_FALSE(w.SbSetParts(Variant(SafeArray::fromList({Variant(int32_t(10))}))));
    EXPECT_FALSE(w.SbSimple());
    EXPECT_TRUE(basWct::WctFromHwnd(w.hwnd()) == nullptr);
}

TEST(wct, ButtonFacesAndMenuItemsRaiseCommandWithTheirIds)
{
    ToolbarHost h;
    wct *w = h.bar;
    // Takes the place of real menus for as long as it is in scope: it records each menu asked for
    // and answers with the item queued beforehand.
    ScopedScriptedPresenter script;
    ASSERT_NE(w->toolbar(), nullptr);
    // This style splits a drop-down button into a face and an arrow. The face acts like a normal
    // button and the arrow opens the menu.
    w->TbSetExtendedStyle(int32_t(TBSTYLE_EX_DRAWDDARROWS));
    ASSERT_TRUE(w->TbAddButton(0, TBSTATE_ENABLED, BTNS_DROPDOWN, QStringLiteral("Fields"), -1));
    ASSERT_TRUE(w->TbAddButton(4096, TBSTATE_ENABLED, BTNS_BUTTON, QStringLiteral("="), -1));
    // Ids are unique within a toolbar, so adding 4096 a second time is refused.
    EXPECT_FALSE(w->TbAddButton(4096, TBSTATE_ENABLED, BTNS_BUTTON, QStringLiteral("again"), -1));
    ASSERT_TRUE(w->TbAddButtonMenuItem(0, 1, QStringLiteral("Id")));
    ASSERT_TRUE(w->TbAddButtonMenuItem(0, 2, QStringLiteral("Name")));
    Recorder r(w);

    QTest::mouseClick(w->toolbar()->button(4096), Qt::LeftButton);
    QTest::mouseClick(w->toolbar()->button(0), Qt::LeftButton, {}, QPoint(4, 4)); // the face
    // Each click passes through ParentMessage first and reaches Command afterwards, with the
    // button's id as wParam.
    EXPECT_EQ(r.take(), (QStringList{"Parent:111:4096", "Command:4096", "Parent:111:0", "Command:0"}));
    EXPECT_TRUE(script->asked().empty());

    // The arrow opens the button's menu 2 pixels below the button's bottom-left corner.
    script->answerMenu(QStringLiteral("2"));
    // The answer has to be queued before this click, because the menu is asked for while the click
    // is handled.
    clickArrow(w->toolbar()->button(0));
    ASSERT_EQ(script->asked().size(), 1u);
    EXPECT_EQ(script->asked()[0].kind, ScriptedPresenter::Asked::Menu);
    EXPECT_EQ(script->asked()[0].prompt, QStringLiteral("0"));
    const QRect face = w->toolbar()->buttonRect(0);
    // QRect::bottom() is the last row inside the rectangle, hence the 1 before the gap of 2. A
    // button 22 pixels high at the top has bottom() 21, and its menu opens at 24.
    EXPECT_EQ(script->asked()[0].position,
              w->toolbar()->mapToGlobal(QPoint(face.left(), face.bottom() + 1 + 2)));
    // The arrow sends a notification for button 0. The chosen item then arrives as a command with
    // its own id, 2, and not the button's.
    EXPECT_EQ(r.take(), (QStringList{"Parent:4e:0", "Parent:111:2", "Command:2"}));
    EXPECT_EQ(script->unanswered(), 0);

    // A button without menu items shows no menu.
    QToolButton *plain = w->toolbar()->button(4096);
    // Changes the style alone; the other arguments are the values that leave an attribute as it
    // is.
    w->TbModifyButton(4096, -1, BTNS_DROPDOWN, nulText, -1097, -1);
    clickArrow(plain);
    // The count stays at the one menu from before, although the notification is still raised.
    EXPECT_EQ(script->asked().size(), 1u);
    EXPECT_EQ(r.take(), QStringList{"Parent:4e:0"});
}

// The values that mean "no change" are -1 for state, style and width, the NUL text, and -1097 for
// the image. The image needs its own number because -1 there means no picture.
TEST(wct, ModifyButtonSentinelsChangeNothing)
{
    ToolbarHost h;
    wct *w = h.bar;
    w->TbSetImageList(makeImages(w));
    ASSERT_TRUE(w->TbAddButton(8192, TBSTATE_ENABLED, BTNS_DROPDOWN, QStringLiteral("AND"), 1));
    ASSERT_TRUE(w->TbModifyButton(8192, -1, -1, QStringLiteral("AND"), 1, 90));
    // Copied by value, so the later call cannot change what the comparison is made against.
    const ToolbarWindow::Button before = *w->toolbar()->buttonInfo(8192);
    const QRect rectBefore = w->toolbar()->buttonRect(8192);

    EXPECT_TRUE(w->TbModifyButton(8192, -1, -1, nulText, -1097, -1));
    const ToolbarWindow::Button *after = w->toolbar()->buttonInfo(8192);
    EXPECT_EQ(after->state, before.state);
    EXPECT_EQ(after->style, before.style);
    EXPECT_EQ(after->text, before.text);
    EXPECT_EQ(after->image, before.image);
    EXPECT_EQ(after->width, 90);
    EXPECT_EQ(w->toolbar()->buttonRect(8192), rectBefore);
    EXPECT_FALSE(w->TbModifyButton(99, 4, -1, nulText, -1097, -1)); // no such button

    // Each attribute changes on its own.
    const struct
    {
        int32_t state, style;
        QString text;
        int32_t image, width;
        bool enabled, visible;
        const char *shownText;
        bool hasIcon;
    } steps[] = {
        {0, -1, nulText, -1097, -1, false, true, "AND", true},
        {8, -1, nulText, -1097, -1, false, false, "AND", true},
        {4, -1, QStringLiteral("OR"), -1097, -1, true, true, "OR", true},
        {-1, -1, nulText, -1, -1, true, true, "OR", false},
        {-1, -1, QString(), 0, 40, true, true, "", true},
    };
    QToolButton *b = w->toolbar()->button(8192);
    // The steps build on each other, since an attribute that is not named keeps what the previous
    // step left. States are bit sets: 4 is enabled and 8 is hidden, so 0 is a visible but disabled
    // button and 8 is both hidden and disabled.
    for (const auto &s : steps) {
        EXPECT_TRUE(w->TbModifyButton(8192, s.state, s.style, s.text, s.image, s.width));
        EXPECT_EQ(b->isEnabled(), s.enabled);
        // isHidden() reports the button's own setting, whereas isVisible() would also depend on
        // its parents being shown.
        EXPECT_EQ(!b->isHidden(), s.visible);
        EXPECT_EQ(b->text(), QLatin1String(s.shownText));
        EXPECT_EQ(!b->icon().isNull(), s.hasIcon);
    }
    EXPECT_EQ(b->width(), 40);
    EXPECT_TRUE(w->toolbar()->buttonRect(99).isEmpty());
}

TEST(wct, FullWidthButtonsOfAWrappingListToolbarStack)
{
    ToolbarHost h;
    wct *w = h.bar;
    // The second argument adds the given style bits when true and removes them when false; the
    // bits not named stay set.
    w->TbModifyStyle(int32_t(TBSTYLE_LIST | TBSTYLE_WRAPABLE), true);
    EXPECT_EQ(w->TbModifyStyle(int32_t(TBSTYLE_TRANSPARENT), false), 0);
    EXPECT_EQ(w->toolbar()->Style() & (TBSTYLE_LIST | TBSTYLE_WRAPABLE | TBSTYLE_TRANSPARENT),
              TBSTYLE_LIST | TBSTYLE_WRAPABLE);
    // Each button is made as wide as the control, so no two fit on one row. The last one is hidden
    // and takes no place.
    for (int32_t id : {0, 4096, 8192, 12288}) {
        w->TbAddButton(id, id == 12288 ? TBSTATE_ENABLED | TBSTATE_HIDDEN : TBSTATE_ENABLED, BTNS_DROPDOWN,
                       QStringLiteral("w%1").arg(id), -1);
        w->TbModifyButton(id, -1, -1, nulText, -1097, w->width());
    }
    // Starts at -1 so that a first row at 0 passes. Each further button must lie strictly lower
    // than the one before.
    int y = -1;
    for (int32_t id : {0, 4096, 8192}) {
        const QRect r = w->toolbar()->buttonRect(id);
        EXPECT_EQ(r.left(), 0) << id;
        EXPECT_EQ(r.width(), w->width()) << id;
        EXPECT_GT(r.top(), y) << id;
        y = r.top();
    }
    EXPECT_TRUE(w->toolbar()->buttonRect(12288).isEmpty()); // hidden

    // Without wrapping they stay on one row.
    w->TbModifyStyle(int32_t(TBSTYLE_WRAPABLE), false);
    EXPECT_EQ(w->toolbar()->buttonRect(4096).top(), 0);
    // The second button now begins where the first one ends, at 240, which is past the control's
    // right edge.
    EXPECT_EQ(w->toolbar()->buttonRect(4096).left(), w->width());

    // Buttons sized to their contents keep within the set limits.
    w->TbAddButton(5, TBSTATE_ENABLED, BTNS_BUTTON, QStringLiteral("a rather long caption"), -1);
    EXPECT_TRUE(w->TbSetButtonWidth(10, 30));
    // The caption needs more room than the upper limit allows, so the button is held at 30.
    EXPECT_EQ(w->toolbar()->buttonRect(5).width(), 30);
}

TEST(wct, MenuItemsShowPicturesOfTheImageList)
{
    ToolbarHost h;
    wct *w = h.bar;
    ScopedScriptedPresenter script;
    w->TbSetExtendedStyle(int32_t(TBSTYLE_EX_DRAWDDARROWS));
    w->TbAddButton(0, TBSTATE_ENABLED, BTNS_DROPDOWN, QString(), -1);
    // Pictures only after an image list is set for menus; a toolbar-only list gives none.
    w->TbSetImageList(makeImages(w), true);
    // The key exists in the list, yet the item gets no picture because the list was set for the
    // toolbar alone. Setting a list later does not add pictures to items made earlier.
    EXPECT_TRUE(w->TbAddButtonMenuItem(0, 1, QStringLiteral(" Id"), Variant(QStringLiteral("N"))));
    w->TbSetImageList(makeImages(w));
    EXPECT_TRUE(w->TbAddButtonMenuItem(0, 2, QStringLiteral(" Name"), Variant(QStringLiteral("T"))));
    EXPECT_TRUE(w->TbAddButtonMenuItem(0, 3, nulText, Variant(int32_t(1)))); // picture only
    // A key that is not in the list costs the item its picture but does not make the call fail.
    EXPECT_TRUE(w->TbAddButtonMenuItem(0, 4, QStringLiteral(" Blob"), Variant(QStringLiteral("?"))));

    // Menus are kept under the button's id written as text.
    QMenu *menu = w->TbMenu().value(QStringLiteral("0"));
    ASSERT_NE(menu, nullptr);
    const struct
    {
        const char *name, *text;
        bool picture;
    } items[] = {{"1", " Id", false}, {"2", " Name", true}, {"3", "", true}, {"4", " Blob", false}};
    // The loop below indexes the expected items by position, so a different count has to end the
    // test here.
    ASSERT_EQ(menu->actions().size(), qsizetype(std::size(items)));
    for (qsizetype i = 0; i < menu->actions().size(); ++i) {
        const QAction *a = menu->actions()[i];
        EXPECT_EQ(a->objectName(), QLatin1String(items[i].name));
        EXPECT_EQ(a->text(), QLatin1String(items[i].text));
        EXPECT_EQ(!a->icon().isNull(), items[i].picture) << items[i].name;
    }

    // Deleting a button's menu takes its items with it; the next item makes a new menu.
    QPointer<QMenu> gone(menu);
    EXPECT_TRUE(w->TbDeleteButtonMenu(0).isEmpty());
    EXPECT_TRUE(gone.isNull());
    EXPECT_FALSE(w->TbMenu().contains(QStringLiteral("0")));
    // The button itself remains after its menu is deleted, but its arrow has nothing left to open.
    clickArrow(w->toolbar()->button(0));
    EXPECT_TRUE(script->asked().empty());
    w->TbAddButtonMenuItem(0, 5, QStringLiteral("again"));
    // One item, not five: the new menu starts empty instead of bringing back the deleted entries.
    EXPECT_EQ(w->TbMenu().value(QStringLiteral("0"))->actions().size(), 1);
}

TEST(wct, HostMenusAreShownButNeverDestroyed)
{
    ToolbarHost h;
    wct *w = h.bar;
    ScopedScriptedPresenter script;
    w->TbAddButton(7, TBSTATE_ENABLED, BTNS_DROPDOWN, QStringLiteral("Host"), -1);
    // A local object that the test owns. If the control deleted it as it does its own menus, the
    // memory would be released twice.
    QMenu hostMenu;
    hostMenu.setObjectName(QStringLiteral("mnuHost"));
    hostMenu.addAction(QStringLiteral("item"))->setObjectName(QStringLiteral("mnuItem"));
    w->setTbMenu({{QStringLiteral("7"), &hostMenu}});
    // The control adds items to menus it made itself and refuses to alter one that the host
    // supplied.
    EXPECT_FALSE(w->TbAddButtonMenuItem(7, 8, QStringLiteral("not into the host's menu")));
    EXPECT_EQ(hostMenu.actions().size(), 1);

    // An empty answer stands for a menu closed without a choice.
    script->answerMenu(QString());
    clickArrow(w->toolbar()->button(7)); // without the split look the whole button is the arrow
    ASSERT_EQ(script->asked().size(), 1u);
    // A menu from the host is asked for by its object name, while the control's own menus go by
    // the button's id.
    EXPECT_EQ(script->asked()[0].prompt, QStringLiteral("mnuHost"));

    w->TbDeleteButtonMenu(7);
    // Put back so that Destroy is tested with the host's menu in place, as well as the deletion by
    // button above.
    w->setTbMenu({{QStringLiteral("7"), &hostMenu}});
    w->Destroy();
    EXPECT_EQ(hostMenu.actions().size(), 1); // still alive
    EXPECT_TRUE(w->TbMenu().isEmpty());
}

TEST(wct, DestroyTakesTheChildItsMenusAndTheSubclassing)
{
    // QPointer turns null when its object is deleted, which lets the test observe the end of
    // objects it does not own.
    QPointer<QMenu> menu;
    QPointer<QWidget> child;
    Hwnd own = 0;
    {
        ToolbarHost h;
        h.bar->TbAddButton(0, TBSTATE_ENABLED, BTNS_DROPDOWN, QString(), -1);
        h.bar->TbAddButtonMenuItem(0, 1, QStringLiteral("x"));
        menu = h.bar->TbMenu().value(QStringLiteral("0"));
        child = h.bar->toolbar();
        own = h.bar->hwnd();
        EXPECT_EQ(basWct::WctFromHwnd(own), h.bar);
        h.bar->Destroy();
        EXPECT_TRUE(menu.isNull());
        EXPECT_TRUE(child.isNull());
        EXPECT_EQ(basWct::WctFromHwnd(own), nullptr);
        // Once the control is unregistered, a message to its old handle is answered with 0 and
        // reaches no control.
        EXPECT_EQ(basWct::WindowProc(own, WM_COMMAND, 1, 0), 0);
        // A later show makes the child again.
        h.bar->hide();
        h.bar->show();
        child = h.bar->toolbar();
        EXPECT_FALSE(child.isNull());
    }
    // Leaving the block deletes the host and with it the control. That path has to clean up as
    // completely as an explicit Destroy, including the registration by handle.
    EXPECT_TRUE(child.isNull());
    EXPECT_EQ(basWct::WctFromHwnd(own), nullptr);
}

TEST(wct, ParentMessagesCanBeKeptFromTheControlButCommandsStillRun)
{
    QWidget host;
    auto *w = new wct(&host);
    w->resize(100, 30);
    w->setClass(1);
    QList<int> reachedControl;
    class Spy : public QObject
    {
    public:
        QList<int> *keys;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::KeyPress)
                *keys << static_cast<QKeyEvent *>(e)->key();
            // Returning false lets the event continue, so the spy watches without changing the
            // outcome.
            return false;
        }
    } spy;
    spy.keys = &reachedControl;
    w->installEventFilter(&spy); // sees what the window procedure lets through
    host.show();
    // The handler below reads this variable by reference, so setting it later changes its reply
    // without connecting again.
    int handle = 0;
    QList<intptr_t> commands;
    QObject::connect(w, &wct::ParentMessage,
                     [&](int &handled, uint32_t, intptr_t, intptr_t) { handled = handle; });
    QObject::connect(w, &wct::Command, [&](intptr_t wParam) { commands << wParam; });

    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(w, &a);
    handle = 1;
    QKeyEvent b(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    QApplication::sendEvent(w, &b);
    // B is missing because the handler had claimed the message by then, so the control itself did
    // not see the key.
    EXPECT_EQ(reachedControl, QList<int>{Qt::Key_A});

    // The handler still claims every message here, yet Command is raised. It gets the whole
    // wParam, including the high word: 0x10005 and not just 5.
    EXPECT_EQ(SendMessage(w->hwnd(), WM_COMMAND, 0x10005, 0), 0);
    EXPECT_EQ(commands, QList<intptr_t>{0x10005});
}

TEST(wct, ChildMessagesArriveAsCopiesThatCanBeStopped)
{
    QWidget host;
    auto *w = new wct(&host);
    w->resize(100, 30);
    w->setClass(0); // a button
    host.show();
    auto *button = qobject_cast<QPushButton *>(widgetOf(w->hWndChild()));
    ASSERT_NE(button, nullptr);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    int stop = 0;
    QList<intptr_t> keys;
    // The first argument is a reference through which the handler can stop the message; the others
    // are passed by value.
    QObject::connect(w, &wct::ChildMessage, [&](int &handled, uint32_t msg, intptr_t wParam, intptr_t) {
        if (msg != WM_KEYDOWN)
            return;
        keys << wParam;
        wParam = 'Q'; // a copy: the button still gets its own key
        handled = stop;
    });
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(clicks, 1);
    stop = 1;
    // The button now misses the key press, so the release that follows finds it not held down and
    // makes no click.
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(clicks, 1);
    // Both presses were reported with the original key, since stopping a message does not keep it
    // from the handler and the change to its copy is lost.
    EXPECT_EQ(keys, (QList<intptr_t>{0x20, 0x20}));
}

TEST(wct, StatusBarPartsAndSimpleMode)
{
    QWidget host;
    auto *w = new wct(&host);
    w->resize(400, 24);
    w->setClass(4);
    host.show();
    ASSERT_NE(w->statusBar(), nullptr);
    // The numbers are right edges, not widths: 100 and 250 give parts of 100 and 250 - 100 = 150
    // pixels. The entries may be of different types, even text, as long as they convert to a
    // number.
    EXPECT_TRUE(w->SbSetParts(Variant(
        SafeArray::fromList({Variant(int32_t(100)), Variant(int16_t(250)), Variant(QStringLiteral("-1"))}))));
    EXPECT_EQ(w->statusBar()->panelCount(), 3);
    EXPECT_EQ(w->statusBar()->panelWidth(1), 100);
    EXPECT_EQ(w->statusBar()->panelWidth(2), 150);
    EXPECT_EQ(w->statusBar()->panelWidth(3), 0); // to the bar's end
    // An empty array is a valid request and removes the parts, unlike the call without a status
    // bar, which fails.
    EXPECT_TRUE(w->SbSetParts(Variant(SafeArray::fromList({}))));
    EXPECT_EQ(w->statusBar()->panelCount(), 0);

    EXPECT_FALSE(w->SbSimple());
    w->setSbSimple(true);
    EXPECT_TRUE(w->SbSimple());
    w->setSbSimple(false);
    EXPECT_FALSE(w->SbSimple());
}

TEST(wct, PropertyBagIsReadStraightIntoTheFields)
{
    wct fresh;
    PropertyBag empty;
    fresh.WriteProperties(empty);
    EXPECT_TRUE(empty.entries().empty()); // a new control holds only defaults
    EXPECT_EQ(fresh.ClassName(), QStringLiteral("\""));
    EXPECT_EQ(fresh.Style(), 0x50000000);
    EXPECT_EQ(fresh.Text(), QStringLiteral("\""));

    PropertyBag bag;
    bag.WriteProperty(QStringLiteral("ClassName"), Variant(QStringLiteral("ToolbarWindow32")));
    bag.WriteProperty(QStringLiteral("Style"), Variant(int32_t(0x50001A40)));
    bag.WriteProperty(QStringLiteral("ExStyle"), Variant(int32_t(8)));
    bag.WriteProperty(QStringLiteral("Text"), Variant(QStringLiteral("words")));
    bag.WriteProperty(QStringLiteral("Class"), Variant(int32_t(4))); // not applied while reading
    bag.WriteProperty(QStringLiteral("hWndChild"), Variant(int32_t(1234)));
    wct w;
    // Design time is the harder case: here a class name given through the setter would create a
    // child at once, while reading the bag must not.
    w.setAmbientUserMode(false);
    Recorder r(&w);
    w.ReadProperties(bag);
    // Reading announces nothing, so a host that waits for PropertyChanged does not hear about
    // loaded values.
    EXPECT_TRUE(r.take().isEmpty());
    EXPECT_EQ(w.hWndChild(), 0);
    // The stored name stands although Class is 4. Going through setClass(4) would have replaced it
    // with "msctls_statusbar32".
    EXPECT_EQ(w.ClassName(), QStringLiteral("ToolbarWindow32"));
    EXPECT_EQ(w.Style(), 0x50001A40);
    EXPECT_EQ(w.ExStyle(), 8);
    EXPECT_EQ(w.Text(), QStringLiteral("words"));
    EXPECT_EQ(w.Class(), 4);

    PropertyBag out;
    w.WriteProperties(out);
    QStringList keys;
    for (const auto &[key, value] : out.entries()) {
        keys << key;
        // This covers hWndChild too: the stored 1234 is written out again although hWndChild()
        // reports 0, because no child exists.
        EXPECT_EQ(value, bag.ReadProperty(key)) << key.toStdString();
    }
    // The order of the entries is part of the check, so a reordered WriteProperties fails here.
    EXPECT_EQ(keys, (QStringList{"ClassName", "Style", "ExStyle", "Text", "Class", "hWndChild"}));

    // Unreadable values keep the defaults.
    PropertyBag bad;
    // The text cannot be read as a number, so the style falls back to its default and the read
    // goes on.
    bad.WriteProperty(QStringLiteral("Style"), Variant(QStringLiteral("wide")));
    wct other;
    other.ReadProperties(bad);
    EXPECT_EQ(other.Style(), 0x50000000);
}
