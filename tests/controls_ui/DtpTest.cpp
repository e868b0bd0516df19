/*
 * Exercises the date picker wrapper on a real host widget, from creation and removal through
 * values, styles and keys to the drop-down calendar. Most of the work goes through a small host
 * struct that creates the picker as a child and shows it. The tests then set things through the
 * wrapper and check them on the Qt widget behind it, which they reach by window handle or through
 * picker(). Refused calls raise an error, whose number errorOf() returns for comparison.
 */
#include "dtp.h"
#include "ComError.h"
#include "Conversions.h"
#include "DateTimePicker.h"
#include "OleColor.h"
#include "TestSupport.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The Win32 style bits for a child window, 0x40000000, and a visible one, 0x10000000.
constexpr int32_t childVisible = 0x50000000;

struct PickerHost
{
    // The default style lets the picker hold "no date"; a test that needs Null refused passes
    // childVisible alone.
    explicit PickerHost(int32_t style = childVisible | DTS_SHOWNONE)
    {
        host.resize(300, 100);
        picker.Create(style, 10, 20, 160, 24, hwndOf(&host));
        host.show();
    }
    // Declared before the picker, so it is destroyed after it and the picker never outlives its
    // parent during clean-up.
    QWidget host;
    dtp picker;
};

} // namespace

TEST(dtp, CreateMakesAPickerOnItsParentAndDestroyRemovesIt)
{
    PickerHost h;
    ASSERT_NE(h.picker.hwnd(), 0);
    EXPECT_EQ(h.picker.hWndParent(), hwndOf(&h.host));
    QWidget *w = widgetOf(h.picker.hwnd());
    ASSERT_NE(qobject_cast<DateTimePicker *>(w), nullptr);
    EXPECT_EQ(w->parentWidget(), &h.host);
    EXPECT_EQ(w->geometry(), QRect(10, 20, 160, 24));
    // Coordinates may come as text, integers or fractions; 150.4 becomes a width of 150.
    h.picker.Move(Variant(QStringLiteral("5")), Variant(int16_t(6)), Variant(150.4), Variant(int32_t(30)));
    EXPECT_EQ(w->geometry(), QRect(5, 6, 150, 30));

    // Kept because Destroy() resets the wrapper's handle to 0. It also serves below as a parent
    // handle that no longer names a window.
    const Hwnd gone = h.picker.hwnd();
    h.picker.Destroy();
    EXPECT_EQ(widgetOf(gone), nullptr);
    EXPECT_EQ(h.picker.hwnd(), 0);
    EXPECT_EQ(h.picker.hWndParent(), 0);
    EXPECT_EQ(errorOf([&] { h.picker.Value(); }), vbErr::InvalidProcedureCall);

    // A parent that does not exist makes nothing and raises nothing.
    dtp orphan;
    orphan.Create(childVisible, 0, 0, 10, 10, gone);
    EXPECT_EQ(orphan.hwnd(), 0);
    EXPECT_EQ(orphan.hWndParent(), 0);
}

TEST(dtp, ValueRoundTripsDatesTimesAndNull)
{
    PickerHost h;
    const double when = oleDateFromParts(QDate(2024, 2, 29), QTime(13, 45, 30));
    const struct
    {
        const char *name;
        // A date counts in days, so 0.4 / 86400 is 0.4 seconds; the picker keeps whole seconds and
        // gives back 13:45:30.
        Variant in, out;
    } cases[] = {
        {"date and time", Variant::date(when), Variant::date(when)},
        {"Null", Variant::null(), Variant::null()},
        {"a date again after Null", Variant::date(when), Variant::date(when)},
        {"Empty", Variant(), Variant::null()},
        {"a text that is no date", Variant(QStringLiteral("soon")), Variant::null()},
        {"a date with milliseconds", Variant::date(when + 0.4 / 86400), Variant::date(when)},
    };
    // One picker runs through the cases in order, so the third starts from the Null that the
    // second left.
    for (const auto &c : cases) {
        h.picker.setValue(c.in);
        EXPECT_EQ(h.picker.Value(), c.out) << c.name;
    }

    // Without the "no date" style the picker refuses Null and keeps its date.
    PickerHost strict(childVisible);
    strict.picker.setValue(Variant::date(when));
    EXPECT_EQ(errorOf([&] { strict.picker.setValue(Variant::null()); }), vbErr::InvalidProcedureCall);
    EXPECT_EQ(strict.picker.Value(), Variant::date(when));
}

TEST(dtp, UpDownChangesTheLivePickerInPlace)
{
    PickerHost h;
    const Variant when = Variant::date(oleDateFromParts(QDate(2023, 7, 1), QTime(8, 0, 0)));
    h.picker.setValue(when);
    const Hwnd before = h.picker.hwnd();
    ASSERT_TRUE(h.picker.picker()->editor()->calendarPopup());
    h.picker.setUpDown(true);
    // The handle must survive the change of style, since a host may have kept it; geometry, parent
    // and value stay as well.
    EXPECT_EQ(h.picker.hwnd(), before);
    EXPECT_FALSE(h.picker.picker()->editor()->calendarPopup());
    EXPECT_EQ(widgetOf(before)->geometry(), QRect(10, 20, 160, 24));
    EXPECT_EQ(widgetOf(before)->parentWidget(), &h.host);
    EXPECT_EQ(h.picker.Value(), when);
    h.picker.setUpDown(false);
    EXPECT_TRUE(h.picker.picker()->editor()->calendarPopup());

    // Format only adds style bits.
    h.picker.setFormat(0);
    EXPECT_TRUE(h.picker.picker()->editor()->calendarPopup());
    h.picker.setFormat(DTS_UPDOWN);
    EXPECT_FALSE(h.picker.picker()->editor()->calendarPopup());
    // Setting the up-down bit through the format leaves the "no date" bit from creation in place.
    EXPECT_TRUE(h.picker.picker()->Style() & DTS_SHOWNONE);
}

TEST(dtp, AHostRewritesOrSuppressesKeysFirst)
{
    PickerHost h;
    h.picker.setCustomFormat(QStringLiteral("dd.MM.yyyy"));
    h.picker.setValue(Variant::date(oleDateFromParts(QDate(2024, 3, 10), QTime())));
    QDateTimeEdit *edit = h.picker.picker()->editor();
    // The arrow keys step the section that is current, so the day has to be chosen for the dates
    // below to move by one.
    edit->setCurrentSection(QDateTimeEdit::DaySection);
    QList<int> seen;
    // The key code is passed by reference, and the editor acts on what the handler leaves in it.
    QObject::connect(&h.picker, &dtp::KeyDown, [&](int &keyCode, int &shift) {
        seen << keyCode;
        EXPECT_EQ(shift, 0);
        if (keyCode == 0x26)
            keyCode = 0x28; // Up becomes Down
        else if (keyCode == 0x22)
            keyCode = 0; // Page Down is swallowed
    });
    // Up arrives in the editor as Down, so the date goes from 10 to 9 March instead of 11.
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(edit->date(), QDate(2024, 3, 9));
    QTest::keyClick(edit, Qt::Key_PageDown);
    EXPECT_EQ(edit->date(), QDate(2024, 3, 9));
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(edit->date(), QDate(2024, 3, 8));
    // The handler sees the codes as pressed, including the one it swallows.
    EXPECT_EQ(seen, (QList<int>{0x26, 0x22, 0x28}));
}

TEST(dtp, ClosingTheCalendarRaisesCloseUpOnce)
{
    PickerHost h;
    int closeUps = 0;
    QObject::connect(&h.picker, &dtp::CloseUp, [&] { ++closeUps; });
    QDateTimeEdit *edit = h.picker.picker()->editor();
    // The second round shows that the event still comes, and only once, when the calendar is
    // opened again.
    for (int round = 1; round <= 2; ++round) {
        QTest::mouseClick(edit, Qt::LeftButton, {},
                          QPoint(edit->width() - 4, edit->height() / 2)); // the arrow
        // The calendar sits inside a popup, and it is that window which opens and closes.
        QWidget *calendar = edit->calendarWidget()->window();
        ASSERT_TRUE(calendar->isVisible()) << round;
        EXPECT_EQ(closeUps, round - 1);
        QTest::keyClick(edit->calendarWidget(), Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_FALSE(calendar->isVisible());
        EXPECT_EQ(closeUps, round) << round;
    }
    // Hiding the picker with its calendar closed reports nothing.
    h.host.hide();
    EXPECT_EQ(closeUps, 2);
}

TEST(dtp, CalendarColoursTakeSystemColours)
{
    PickerHost h;
    QCalendarWidget *cal = h.picker.picker()->editor()->calendarWidget();
    h.picker.setCalendarBackColor(vbWindowBackground);
    EXPECT_EQ(cal->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
    h.picker.setCalendarBackColor(0x0000FF);
    // An OLE colour holds red in its lowest byte, so 0x0000FF is pure red, not blue.
    EXPECT_EQ(cal->palette().color(QPalette::Base), QColor(255, 0, 0));
    // The top byte 0x80 marks a system colour, with its index in the low byte; index 255 does not
    // exist and is refused.
    EXPECT_EQ(errorOf([&] { h.picker.setCalendarBackColor(int32_t(0x800000FFu)); }),
              vbErr::InvalidProcedureCall);
}
