// The record-position box: which keys end the input, with or without the typed number, and the focus
// loss that ends it like Escape.
#include "KeyCodes.h"
#include "WindowApi.h"
#include "frmVscPos.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct Box
{
    Box()
    {
        box = new frmVscPos;
        // The handler only counts and does not end the box, so a test can look at it afterwards.
        // It captures this, so a Box has to stay where it was made.
        QObject::connect(box, &frmVscPos::DoneEvent, [this] { ++done; });
        box->Show(vbModeless);
        box->activateWindow();
        box->txtVscPos->setFocus();
        QApplication::processEvents();
    }
    ~Box()
    {
        // The pointer is null if the box is already gone, and a box that is unloading must not be
        // told Done again.
        if (box && !box->isUnloading())
            box->Done();
        QApplication::processEvents();
    }
    QPointer<frmVscPos> box;
    int done = 0;
};

} // namespace

// Return ends the input only when the text is a number, blanks around it allowed. Escape and
// Ctrl+G end it unconfirmed whatever it holds. Modifiers must match exactly: Shift+Return,
// Ctrl+Escape and a plain G leave the box open.
TEST(PositionBox, KeysEndTheInputOnlyAsNamed)
{
    const struct
    {
        const char *text;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int done;
        bool entered;
    } cases[] = {
        {"12", Qt::Key_Return, Qt::NoModifier, 1, true},
        {" 7 ", Qt::Key_Return, Qt::NoModifier, 1, true},
        {"", Qt::Key_Return, Qt::NoModifier, 0, false},
        {"abc", Qt::Key_Return, Qt::NoModifier, 0, false},
        {"12", Qt::Key_Escape, Qt::NoModifier, 1, false},
        {"12", Qt::Key_G, Qt::ControlModifier, 1, false},
        {"12", Qt::Key_Return, Qt::ShiftModifier, 0, false},
        {"12", Qt::Key_Escape, Qt::ControlModifier, 0, false},
        {"12", Qt::Key_G, Qt::NoModifier, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " key " + std::to_string(c.key) + " mods " +
                     std::to_string(int(c.modifiers)));
        // A fresh box for each case, since the count and fEntered would otherwise carry over.
        Box b;
        b.box->setValue(Variant(QString::fromLatin1(c.text)));
        QTest::keyClick(b.box->txtVscPos, c.key, c.modifiers);
        EXPECT_EQ(b.done, c.done);
        EXPECT_EQ(b.box->fEntered, c.entered);
        if (c.entered) {
            // The text comes back as typed: " 7 " keeps its blanks.
            EXPECT_EQ(b.box->Value(), Variant(QString::fromLatin1(c.text)));
        }
    }
}

// A number set as an integer comes back as text, 42 as "42". Text that is not wholly a number,
// such as "42 - End", gives Empty.
TEST(PositionBox, ValueIsTheNumberOrEmptyAndNullShowsNothing)
{
    Box b;
    b.box->setValue(Variant(int32_t(42)));
    EXPECT_EQ(b.box->txtVscPos->text(), "42");
    EXPECT_EQ(b.box->Value(), Variant(QStringLiteral("42")));
    b.box->setValue(Variant(QStringLiteral("42 - End")));
    EXPECT_TRUE(b.box->Value().isEmpty());
    b.box->setValue(Variant::null());
    EXPECT_EQ(b.box->txtVscPos->text(), "");
    EXPECT_TRUE(b.box->Value().isEmpty());
}

TEST(PositionBox, LeavingTheBoxEndsItUnconfirmedUntilDone)
{
    // As the table control does: the box becomes a child of its window beside the record scroller,
    // and the first DoneEvent ends it.
    QWidget host;
    host.resize(300, 200);
    auto *other = new QLineEdit(&host);
    host.show();
    QApplication::setActiveWindow(&host);
    QPointer<frmVscPos> box = new frmVscPos;
    int done = 0;
    // Starts as true, so the check for false below proves that the handler ran and read the flag.
    bool entered = true;
    // Done is called from inside the event, and the count of 1 checks that ending the box does not
    // raise the event again.
    QObject::connect(box, &frmVscPos::DoneEvent, [&] {
        ++done;
        entered = box->fEntered;
        box->Done();
    });
    box->fEntered = false;
    box->setValue(Variant(QStringLiteral("3")));
    SetParentWindow(box->hWnd(), hwndOf(&host));
    box->move(100, 100);
    box->show();
    box->txtVscPos->setFocus();
    QApplication::processEvents();
    // Without the focus there would be no focus loss to test, so the test stops here.
    ASSERT_TRUE(box->txtVscPos->hasFocus());
    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(entered);
    // Done unhooked and unloaded the box: the table control makes a fresh one for the next Ctrl+G.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(box.isNull());
    // Does nothing once the pointer is null. It matters when the check above fails, as the test
    // then carries on with the box still there.
    delete box.data();
}
