/*
 * Checks a date picker and a multi-line text box through their public properties and simulated
 * keys. The picker takes and returns dates as variants, with Null for no date, and hands each key
 * to the host by reference before its editor acts on it, so the host can drop it. The text box
 * test follows one selection from setting it to replacing it.
 */
#include "ComError.h"
#include "Conversions.h"
#include "DateTimePicker.h"
#include "MultiLineTextBox.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(DateTimePickerTest, ValueRoundTripsDateAndTimeAndNullMeansNoDate)
{
    DateTimePicker picker(nullptr, DTS_SHOWNONE);
    const double when = oleDateFromParts(QDate(2024, 2, 29), QTime(13, 45, 30));
    picker.setValue(Variant::date(when));
    EXPECT_EQ(picker.Value(), Variant::date(when));
    picker.setValue(Variant::null());
    EXPECT_TRUE(picker.Value().isNull());
    // Text that is no date is not an error for this picker; it ends in the same state as Null.
    picker.setValue(Variant(QStringLiteral("not a date")));
    EXPECT_TRUE(picker.Value().isNull());

    // Made without DTS_SHOWNONE, so it has no way to show an empty date and must reject Null with
    // an error.
    DateTimePicker strict(nullptr, DTS_SHORTDATEFORMAT);
    try {
        strict.setValue(Variant::null());
        FAIL() << "a picker without a no-date state accepted Null";
    } catch (const ComError &e) {
        EXPECT_EQ(e.number(), vbErr::InvalidProcedureCall);
    }
}

TEST(DateTimePickerTest, AHostCanChangeOrSuppressKeys)
{
    DateTimePicker picker(nullptr, DTS_SHOWNONE);
    picker.setCustomFormat(QStringLiteral("dd.MM.yyyy HH:mm tt"));
    // The "tt" marker for morning and afternoon is translated to "AP", which is how Qt writes it.
    EXPECT_EQ(picker.editor()->displayFormat(), QStringLiteral("dd.MM.yyyy HH:mm AP"));
    picker.setValue(Variant::date(oleDateFromParts(QDate(2024, 3, 10), QTime(0, 0))));
    // Up changes the current section. Were the key not suppressed, the day would go from 10 to 11.
    picker.editor()->setCurrentSection(QDateTimeEdit::DaySection);
    QList<int> seen;
    QObject::connect(&picker, &DateTimePicker::KeyDown, [&](int &keyCode, int &) {
        seen << keyCode;
        if (keyCode == 0x26)
            keyCode = 0; // Up suppressed
    });
    QTest::keyClick(picker.editor(), Qt::Key_Up);
    EXPECT_EQ(seen, QList<int>{0x26});
    EXPECT_EQ(picker.editor()->date(), QDate(2024, 3, 10));
}

TEST(DateTimePickerTest, F4AndAltDownDropTheCalendarAndTheHostSeesTheShiftState)
{
    QWidget host;
    host.resize(300, 100);
    auto *picker = new DateTimePicker(&host, DTS_SHOWNONE);
    picker->setGeometry(10, 10, 160, 24);
    host.show();
    QList<std::pair<int, int>> seen;
    QObject::connect(picker, &DateTimePicker::KeyDown, [&](int &keyCode, int &shift) {
        seen.append({keyCode, shift});
    });
    // The calendar sits in a popup window of its own, and it is that window whose visibility shows
    // whether it is dropped.
    QWidget *calendar = picker->editor()->calendarWidget()->window();
    const struct
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // The key code and shift state the host should see: 0 without a modifier, 4 with Alt held.
        std::pair<int, int> reported;
    } cases[] = {{Qt::Key_F4, Qt::NoModifier, {0x73, 0}}, {Qt::Key_Down, Qt::AltModifier, {0x28, 4}}};
    for (const auto &c : cases) {
        QTest::keyClick(picker->editor(), c.key, c.modifiers);
        EXPECT_TRUE(calendar->isVisible()) << c.reported.first;
        EXPECT_EQ(seen.last(), c.reported);
        // Closes the calendar again, so the next case starts from a hidden one.
        QTest::keyClick(picker->editor()->calendarWidget(), Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_FALSE(calendar->isVisible());
    }
    // With spin buttons there is no calendar to drop.
    picker->setUpDown(true);
    QTest::keyClick(picker->editor(), Qt::Key_F4);
    EXPECT_FALSE(calendar->isVisible());
}

TEST(MultiLineTextBoxTest, SelectionCountsCharactersAndLinesWrap)
{
    MultiLineTextBox box;
    box.setText(QStringLiteral("first line\nsecond"));
    box.setSelStart(6);
    // Position 6 is the "l" of "line", counted from 0. Only 11 characters follow, line break
    // included, so a length of 100 is cut to the end of the text.
    box.setSelLength(100);
    EXPECT_EQ(box.SelStart(), 6);
    EXPECT_EQ(box.SelText(), QStringLiteral("line\nsecond"));
    // Replaces the selected characters, line break included, so both lines collapse into one.
    box.setSelText(QStringLiteral("X"));
    EXPECT_EQ(box.Text(), QStringLiteral("first X"));
    EXPECT_EQ(box.lineWrapMode(), QPlainTextEdit::WidgetWidth);
}

} // namespace
