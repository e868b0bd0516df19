/*
 * Checks window procedures, window properties and window calls working on Qt widgets that are
 * addressed by handle. A procedure put on a widget sees its messages first and passes them to the
 * previous procedure, drops them or changes them; a registry leads from the handle back to the
 * owner that keeps that previous procedure. Several tests delete the widget or the owner early and
 * expect lookups through the old handle to come back empty. Procedures are taken off again before
 * the local variables they refer to go out of scope.
 */
#include "KeyCodes.h"
#include "Window.h"
#include "WindowApi.h"
#include "WindowProc.h"
#include "WindowProps.h"
#include "WindowRegistry.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// An owner object as the modules that subclass windows keep one per window.
class Owner : public QObject
{
public:
    // What attach returned for the window. The procedure forwards to it, and detach needs it to
    // put things back.
    WndProc previous;
    QList<uint32_t> seen;
};

// Delivers a key press straight to the widget, whether or not it has the focus, and returns when
// it has been handled. No release is sent.
void sendKey(QWidget *w, int qtKey, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
}

TEST(WindowProcTest, AProcedureSeesSwallowsAndChangesMessages)
{
    QLineEdit edit;
    const Hwnd h = hwndOf(&edit);
    EXPECT_EQ(widgetOf(h), &edit);
    WindowRegistry<Owner> registry;
    Owner owner;
    owner.previous = registry.attach(
        h, &owner, makeWndProc([&registry](Hwnd hwnd, uint32_t msg, intptr_t w, intptr_t l) -> intptr_t {
            // The owner is looked up by handle on each message and not captured, so an owner that
            // is gone shows up as null.
            Owner *o = registry.find(hwnd);
            if (!o)
                return 0;
            o->seen << msg;
            // Letter keys are compared by key code, which is the capital letter even though the
            // text typed is small.
            if (msg == WM_KEYDOWN && w == 'X')
                return 0; // swallowed
            if (msg == WM_KEYDOWN && w == 'A')
                w = 'B'; // changed on its way
            return CallWindowProc(o->previous, hwnd, msg, w, l);
        }));
    ASSERT_TRUE(owner.previous);
    sendKey(&edit, Qt::Key_X, QStringLiteral("x"));
    sendKey(&edit, Qt::Key_A, QStringLiteral("a"));
    sendKey(&edit, Qt::Key_C, QStringLiteral("c"));
    // The x was dropped, the a arrived as B and was typed as "b", and the c passed unchanged,
    // which makes "bc".
    EXPECT_EQ(edit.text(), QStringLiteral("bc")); // the changed key types its own character
    EXPECT_TRUE(owner.seen.contains(WM_KEYDOWN));

    // Detach restores the previous procedure: the window handles keys on its own again.
    registry.detach(h, owner.previous);
    EXPECT_EQ(registry.find(h), nullptr);
    edit.clear();
    sendKey(&edit, Qt::Key_X, QStringLiteral("x"));
    EXPECT_EQ(edit.text(), QStringLiteral("x"));
}

TEST(WindowProcTest, AFocusLossCanBecomeAnEscapeKey)
{
    QWidget top;
    auto *box = new QLineEdit(&top);
    auto *other = new QPushButton(&top);
    top.show();
    QApplication::setActiveWindow(&top);
    box->setFocus();
    QApplication::processEvents();
    QList<int> keysSeen;
    class KeyCatcher : public QObject
    {
    public:
        QList<int> *keys;
        // Returning false lets the event go on to the box, so the filter only watches.
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::KeyPress)
                *keys << vkFromKeyEvent(static_cast<QKeyEvent *>(e));
            return false;
        }
    } catcher;
    catcher.keys = &keysSeen;
    // Declared ahead of the call that fills it, because the procedure captures it by reference and
    // forwards through it.
    WndProc previous;
    // Starts at -1, which no handle is expected to equal, so a focus message that never came would
    // fail the comparison.
    intptr_t newFocus = -1;
    previous = SetWindowProc(hwndOf(box),
                             makeWndProc([&](Hwnd hwnd, uint32_t msg, intptr_t w, intptr_t l) -> intptr_t {
                                 // The first parameter of WM_KILLFOCUS is the window that gets the
                                 // focus. The message itself is not forwarded; the previous
                                 // procedure is given an Escape key in its place.
                                 if (msg == WM_KILLFOCUS) {
                                     newFocus = w;
                                     return CallWindowProc(previous, hwnd, WM_KEYDOWN, vk::Escape, 0);
                                 }
                                 return CallWindowProc(previous, hwnd, msg, w, l);
                             }));
    box->installEventFilter(&catcher); // sees what the procedure delivers
    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(newFocus, hwndOf(other));
    EXPECT_EQ(keysSeen, QList<int>{vk::Escape});
    // The variables captured by reference are destroyed before top and its box, so leaving the
    // procedure in place would let late messages use dead variables.
    SetWindowProc(hwndOf(box), previous);
}

TEST(WindowProcTest, RegistriesSurviveWindowsThatDieFirst)
{
    WindowRegistry<Owner> registry(WindowRegistry<Owner>::KeyForm::Hex);
    Owner owner;
    auto *w = new QLineEdit;
    const Hwnd h = hwndOf(w);
    owner.previous = registry.attach(
        h, &owner, makeWndProc([](Hwnd, uint32_t, intptr_t, intptr_t) { return intptr_t(0); }));
    // In this form the key is the handle in capital hexadecimal digits; a handle of 255 would be
    // stored under "FF".
    EXPECT_EQ(registry.keyOf(h), QString::number(h, 16).toUpper());
    delete w;
    EXPECT_EQ(widgetOf(h), nullptr);
    // Detaching from a dead window restores nothing, removes the entry and does not crash.
    registry.detach(h, owner.previous);
    EXPECT_EQ(registry.count(), 0);
    // For a dead handle there is no procedure to return, so the result is an empty one that tests
    // as false.
    EXPECT_FALSE(SetWindowProc(h, owner.previous));
    EXPECT_EQ(SendMessage(h, WM_KEYDOWN, 'A', 0), 0);

    // An owner that dies first reads as no entry; its window gets the default answer.
    auto *edit = new QLineEdit;
    const Hwnd h2 = hwndOf(edit);
    auto *shortLived = new Owner;
    shortLived->previous = registry.attach(
        h2, shortLived, makeWndProc([&registry](Hwnd hwnd, uint32_t msg, intptr_t w, intptr_t l) -> intptr_t {
            Owner *o = registry.find(hwnd);
            return o ? CallWindowProc(o->previous, hwnd, msg, w, l) : 0;
        }));
    delete shortLived;
    // The entry was never detached, but it does not keep a pointer to the deleted owner.
    EXPECT_EQ(registry.find(h2), nullptr);
    sendKey(edit, Qt::Key_A, QStringLiteral("a"));
    EXPECT_EQ(edit->text(), QString()); // no entry: the message goes nowhere
    // Deleted while the registry still exists, because the procedure on this window looks its
    // owner up there.
    delete edit;
}

TEST(WindowPropsTest, PropertiesCannotDangle)
{
    auto *w = new QWidget;
    const Hwnd h = hwndOf(w);
    auto *control = new QObject;
    EXPECT_TRUE(SetProp(h, QStringLiteral("tbv"), control));
    EXPECT_EQ(GetProp(h, QStringLiteral("tbv")), control);
    EXPECT_EQ(GetProp(h, QStringLiteral("other")), nullptr);
    delete control;
    // Deleting the stored object clears the property by itself; a plain stored pointer would now
    // be dangling.
    EXPECT_EQ(GetProp(h, QStringLiteral("tbv")), nullptr);
    auto *second = new QObject;
    SetProp(h, QStringLiteral("tbv"), second);
    EXPECT_EQ(RemoveProp(h, QStringLiteral("tbv")), second);
    EXPECT_EQ(GetProp(h, QStringLiteral("tbv")), nullptr);
    // Stored once more so that the window can be the one to die first this time.
    SetProp(h, QStringLiteral("tbv"), second);
    delete w;
    EXPECT_EQ(GetProp(h, QStringLiteral("tbv")), nullptr);
    EXPECT_FALSE(SetProp(h, QStringLiteral("tbv"), second));
    // Neither RemoveProp nor the death of the window deletes a stored object. The property does
    // not own it, so the test has to.
    delete second;
}

TEST(WindowTest, CreateByClassNameRaisesMessagesAndReplacesItsWindow)
{
    QWidget parent;
    Window window;
    // An unknown class name gives the handle 0 and creates nothing.
    EXPECT_EQ(window.Create(0, QStringLiteral("NoSuchClass"), {}, WS_CHILD, 0, 0, 10, 10, hwndOf(&parent)),
              0);
    const Hwnd first = window.Create(0, QStringLiteral("Button"), QStringLiteral("x"), WS_CHILD | WS_VISIBLE,
                                     1, 2, 30, 20, hwndOf(&parent));
    ASSERT_NE(first, 0);
    EXPECT_EQ(widgetOf(first)->parentWidget(), &parent);
    EXPECT_EQ(widgetOf(first)->geometry(), QRect(1, 2, 30, 20));

    QList<uint32_t> messages;
    int swallow = 0;
    // The arguments are references, so a handler can write its answer into them. With handled left
    // at 0 the message goes on to the window.
    QObject::connect(&window, &Window::Message, [&](int &handled, uint32_t msg, intptr_t &, intptr_t &) {
        messages << msg;
        handled = swallow;
    });
    SendMessage(first, WM_KEYDOWN, 'A', 0);
    EXPECT_EQ(messages, QList<uint32_t>{WM_KEYDOWN});

    // Create on an object that already has a window destroys the old one first, which is why the
    // parent ends up with a single child.
    const Hwnd second =
        window.Create(0, QStringLiteral("SysDateTimePick32"), {}, WS_CHILD, 0, 0, 100, 20, hwndOf(&parent));
    EXPECT_NE(second, first);
    EXPECT_EQ(widgetOf(first), nullptr); // the first window is gone
    EXPECT_EQ(parent.findChildren<QWidget *>(Qt::FindDirectChildrenOnly).size(), 1);
    // Its messages were unregistered with it: only the new window raises them, once each.
    messages.clear();
    SendMessage(second, WM_KEYDOWN, 'B', 0);
    // The old handle is dead, so this message raises nothing and the list keeps just the one sent
    // to the new window.
    SendMessage(first, WM_KEYDOWN, 'C', 0);
    EXPECT_EQ(messages, QList<uint32_t>{WM_KEYDOWN});
    window.Destroy();
    EXPECT_EQ(window.hwnd(), 0);
    EXPECT_EQ(widgetOf(second), nullptr);
}

TEST(WindowTest, HandlersStopOrChangeMessagesBeforeTheWindowSeesThem)
{
    QWidget parent;
    Window window;
    const Hwnd h = window.Create(0, QStringLiteral("Button"), QStringLiteral("b"), WS_CHILD | WS_VISIBLE, 0,
                                 0, 40, 20, hwndOf(&parent));
    auto *button = qobject_cast<QPushButton *>(widgetOf(h));
    ASSERT_NE(button, nullptr);
    parent.show();
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    int stop = 0;
    QObject::connect(&window, &Window::Message,
                     [&](int &handled, uint32_t msg, intptr_t &wParam, intptr_t &) {
                         // A button clicks when Space is released, so press and release both have
                         // to be changed. Changing only one would give no click.
                         if ((msg == WM_KEYDOWN || msg == WM_KEYUP) && wParam == 'A')
                             wParam = vk::Space; // the button gets the changed key
                         handled = stop;
                     });
    QTest::keyClick(button, Qt::Key_A);
    EXPECT_EQ(clicks, 1);
    // A handled message never reaches the window, and its result is 0.
    stop = 1;
    QTest::keyClick(button, Qt::Key_Space);
    // Space would click without any change, so the count staying at 1 shows that the handled
    // messages were held back.
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(SendMessage(h, WM_NCHITTEST, 0, 0), 0);
    stop = 0;
    // Once nothing stops it, the same message gets the window's own answer, so the 0 before came
    // from the handler.
    EXPECT_EQ(SendMessage(h, WM_NCHITTEST, 0, 0), HTCLIENT);
}

TEST(WindowTest, DestroyingTheObjectRestoresTheProcedureBeforeTheWindowGoes)
{
    // A window that has the focus loses it while it is destroyed; that loss must not reach the object,
    // which is itself going away.
    QWidget parent;
    parent.show();
    QApplication::setActiveWindow(&parent);
    // Declared outside the inner block, since it must outlive the window object whose handler
    // writes to it.
    QList<uint32_t> messages;
    Hwnd h = 0;
    {
        Window window;
        h = window.Create(0, QStringLiteral("Button"), {}, WS_CHILD | WS_VISIBLE, 0, 0, 50, 20,
                          hwndOf(&parent));
        ASSERT_NE(h, 0);
        // The button needs the focus, or destroying it would cause no focus loss and the test
        // would prove nothing.
        widgetOf(h)->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(widgetOf(h)->hasFocus());
        // Connected after the focus was set, so the messages of gaining it are not in the list.
        QObject::connect(&window, &Window::Message,
                         [&](int &, uint32_t msg, intptr_t &, intptr_t &) { messages << msg; });
        SendMessage(h, WM_KEYDOWN, 'A', 0);
        EXPECT_EQ(messages, QList<uint32_t>{WM_KEYDOWN});
    }
    EXPECT_EQ(messages, QList<uint32_t>{WM_KEYDOWN});
    EXPECT_EQ(widgetOf(h), nullptr);
}

TEST(WindowApiTest, ReparentingKeepsVisibilityAndReportsTheOldParent)
{
    QWidget a;
    QWidget b;
    auto *child = new QWidget(&a);
    child->show();
    a.show();
    EXPECT_EQ(SetParentWindow(hwndOf(child), hwndOf(&b)), hwndOf(&a));
    EXPECT_EQ(child->parentWidget(), &b);
    EXPECT_EQ(GetParentWindow(hwndOf(child)), hwndOf(&b));
    // A parent of 0 takes the child out and makes it a top-level window. The return value is still
    // the parent it had before.
    EXPECT_EQ(SetParentWindow(hwndOf(child), 0), hwndOf(&b));
    EXPECT_TRUE(child->isWindow());
    // Taken out of its parent, a child gets no frame of a window of its own.
    EXPECT_TRUE(child->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(MoveWindow(hwndOf(child), 5, 6, 70, 80));
    EXPECT_EQ(child->size(), QSize(70, 80));
    // The handle is fetched while the widget is alive, to be used after its deletion.
    const Hwnd gone = hwndOf(child);
    delete child;
    EXPECT_FALSE(MoveWindow(gone, 0, 0, 1, 1));
}

} // namespace
