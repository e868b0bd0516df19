#include "KeyCodes.h"
#include "basSubclassing.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

// Records the key codes and focus losses that reach a control.
class Watch : public QObject
{
public:
    explicit Watch(QWidget *w) { w->installEventFilter(this); }
    QList<int> keys;
    int focusLosses = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress)
            keys << vkFromKeyEvent(static_cast<QKeyEvent *>(e));
        else if (e->type() == QEvent::FocusOut)
            ++focusLosses;
        return false;
    }
};

// A popup with a list, its scroll bar and a text box, beside a grid that takes the focus elsewhere.
class PopupHooks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        top.resize(400, 300);
        list = new QListWidget(&top);
        scroll = new QScrollBar(&top);
        scroll->setFocusPolicy(Qt::StrongFocus);
        text = new QLineEdit(&top);
        grid = new QLineEdit(&top);
        top.show();
        QApplication::setActiveWindow(&top);
    }
    void TearDown() override
    {
        basSubclassing::UnhookPopup();
        basSubclassing::UnhookVscPos();
    }
    static void focus(QWidget *w)
    {
        w->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
    }

    QWidget top;
    QListWidget *list = nullptr;
    QScrollBar *scroll = nullptr;
    QLineEdit *text = nullptr;
    QLineEdit *grid = nullptr;
};

} // namespace

TEST_F(PopupHooks, LeavingThePositionBoxIsEscape)
{
    focus(text);
    Watch watch(text);
    basSubclassing::HookVscPos(hwndOf(text));
    focus(grid); // tabbing out or clicking elsewhere alike
    EXPECT_EQ(watch.keys, QList<int>{vk::Escape});
    EXPECT_EQ(watch.focusLosses, 0);

    basSubclassing::UnhookVscPos();
    basSubclassing::UnhookVscPos(); // an empty slot stays empty
    focus(text);
    focus(grid);
    EXPECT_EQ(watch.keys, QList<int>{vk::Escape});
    EXPECT_EQ(watch.focusLosses, 1);
}

TEST_F(PopupHooks, TheListStaysOpenForItsScrollBarOnly)
{
    focus(list);
    Watch watch(list);
    basSubclassing::HookLstPopup(hwndOf(list), hwndOf(scroll));
    focus(scroll);
    EXPECT_TRUE(watch.keys.isEmpty());
    EXPECT_EQ(watch.focusLosses, 1);
    focus(list);
    focus(grid);
    EXPECT_EQ(watch.keys, QList<int>{basSubclassing::popupFocusLostKey});
    // Focus that leaves the program closes the list too.
    focus(list);
    list->clearFocus();
    EXPECT_EQ(watch.keys, (QList<int>{1, 1}));
}

TEST_F(PopupHooks, TheZoomBoxClosesOnEveryFocusLoss)
{
    focus(text);
    Watch watch(text);
    basSubclassing::HookTxtZoom(hwndOf(text));
    focus(scroll);
    focus(text);
    text->clearFocus();
    EXPECT_EQ(watch.keys, (QList<int>{1, 1}));
    EXPECT_EQ(watch.focusLosses, 0);
}

TEST_F(PopupHooks, OnePopupHookPerThreadAndThePositionHookApart)
{
    Watch listWatch(list);
    Watch textWatch(text);
    Watch gridWatch(grid);
    basSubclassing::HookLstPopup(hwndOf(list), hwndOf(scroll));
    basSubclassing::HookVscPos(hwndOf(grid));
    // Opening the zoom box while the list is hooked unhooks the list first.
    basSubclassing::HookTxtZoom(hwndOf(text));
    focus(list);
    focus(text);
    EXPECT_TRUE(listWatch.keys.isEmpty());
    EXPECT_EQ(listWatch.focusLosses, 1);
    focus(grid);
    EXPECT_EQ(textWatch.keys, QList<int>{1});
    focus(list);
    EXPECT_EQ(gridWatch.keys, QList<int>{vk::Escape}); // the position hook is untouched

    basSubclassing::UnhookPopup();
    focus(text);
    focus(list);
    EXPECT_EQ(textWatch.keys, QList<int>{1});
}
