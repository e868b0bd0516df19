// The text field's date picker: opening it over the text box, taking the picked date, its keys.
#include "FieldTestSupport.h"

#include "Conversions.h"
#include "DateTimePicker.h"
#include "OleColor.h"
#include "Runtime.h"
#include "dtp.h"
#include "tbt.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QTest>

namespace {

Variant day(int y, int m, int d)
{
    return DateSerial(y, m, d);
}

QWidget *calendarOf(txt *f)
{
    return f->datePicker()->picker()->editor()->calendarWidget()->window();
}

// Escape closes the dropped calendar. The offscreen platform leaves no window active after a popup
// closed, where a desktop gives the form its focus back.
void closeCalendar(txt *f, Form *form)
{
    QTest::keyClick(f->datePicker()->picker()->editor()->calendarWidget(), Qt::Key_Escape);
    QApplication::processEvents();
    form->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(form));
}

} // namespace

class DateField : public FieldFixture
{
protected:
    void SetUp() override
    {
        FieldFixture::SetUp();
        f = field(addTxt(QStringLiteral("txtDate")));
        other = field(addTxt(QStringLiteral("txtOther"), nullptr, 600));
        showForm();
        f->setVarType(varTypeDate);
        f->letValue(day(2024, 3, 5));
        QObject::connect(f, &txt::Change, [this] { ++changes; });
    }

    txt *f = nullptr;
    txt *other = nullptr;
    int changes = 0;
};

TEST_F(DateField, TheButtonOpensThePickerOverTheBoxAndDropsTheCalendar)
{
    const struct
    {
        int32_t borderStyle;
        int grow; // pixels the picker reaches beyond the box and button on every side
    } cases[] = {{1, 0}, {0, 2}};
    for (const auto &c : cases) {
        f->setBorderStyle(c.borderStyle);
        ASSERT_NE(f->dateButton(), nullptr);
        const QRect area = f->textBox()->geometry().united(f->dateButton()->geometry());
        QTest::mouseClick(f->dateButton(), Qt::LeftButton);
        ASSERT_TRUE(f->HasDatePicker()) << c.borderStyle;
        QWidget *picker = f->datePicker()->picker();
        EXPECT_EQ(picker->geometry(), area.adjusted(-c.grow, -c.grow, c.grow, c.grow)) << c.borderStyle;
        EXPECT_TRUE(calendarOf(f)->isVisible());
        EXPECT_EQ(f->dateButton(), nullptr);
        EXPECT_TRUE(f->textBox()->isHidden());
        EXPECT_EQ(f->SelText(), QString());
        EXPECT_EQ(f->datePicker()->Value(), day(2024, 3, 5));

        // Closing the calendar takes the picked day and brings the text box and its button back.
        f->datePicker()->picker()->editor()->setDate(QDate(2024, 3, 9));
        closeCalendar(f, form);
        EXPECT_FALSE(f->HasDatePicker());
        EXPECT_EQ(f->Value(), day(2024, 3, 9));
        EXPECT_EQ(f->Text(), QStringLiteral("3/9/2024"));
        EXPECT_FALSE(f->textBox()->isHidden());
        EXPECT_NE(f->dateButton(), nullptr);
        EXPECT_TRUE(f->textBox()->hasFocus());
        // The pick is the user's edit: committed once, when the focus leaves.
        const int before = changes;
        other->textBox()->setFocus();
        EXPECT_EQ(changes, before + 1);
        f->letValue(day(2024, 3, 5));
    }
}

TEST_F(DateField, KeysOpenThePickerAndEscapeCancelsThePick)
{
    f->textBox()->setFocus();
    QTest::keyClick(f->textBox(), Qt::Key_F4);
    ASSERT_TRUE(f->HasDatePicker());
    EXPECT_TRUE(calendarOf(f)->isVisible());
    closeCalendar(f, form);
    ASSERT_FALSE(f->HasDatePicker());

    f->textBox()->setFocus();
    QTest::keyClick(f->textBox(), Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(f->HasDatePicker());
    closeCalendar(f, form);

    // Escape in the picker itself puts the value from before back.
    f->ShowDatePicker(true);
    QDateTimeEdit *editor = f->datePicker()->picker()->editor();
    editor->setDate(QDate(2030, 1, 1));
    // End and Home never reach the picker.
    editor->setCurrentSectionIndex(editor->sectionCount() - 1);
    QTest::keyClick(editor, Qt::Key_Home);
    EXPECT_EQ(editor->currentSectionIndex(), editor->sectionCount() - 1);
    QTest::keyClick(editor, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(f->HasDatePicker());
    EXPECT_EQ(f->Value(), day(2024, 3, 5));
    EXPECT_TRUE(f->textBox()->hasFocus());
}

TEST_F(DateField, ALockedFieldOpensAGreyCalendarAndKeepsItsValue)
{
    f->setLocked(true);
    f->ShowDatePicker(true);
    QCalendarWidget *calendar = f->datePicker()->picker()->editor()->calendarWidget();
    EXPECT_EQ(calendar->palette().color(QPalette::Base), colorFromOle(vbButtonFace));
    f->datePicker()->picker()->editor()->setDate(QDate(2030, 1, 1));
    f->ShowDatePicker(false);
    EXPECT_EQ(f->Value(), day(2024, 3, 5));

    f->setLocked(false);
    f->ShowDatePicker(true);
    EXPECT_EQ(calendar = f->datePicker()->picker()->editor()->calendarWidget(), calendar);
    EXPECT_EQ(calendar->palette().color(QPalette::Base), QColor(Qt::white));
    f->ShowDatePicker(false);
}

TEST_F(DateField, DeleteOnTheWholeTextClearsANullableDate)
{
    for (bool nullAllowed : {false, true}) {
        f->setNullAllowed(nullAllowed);
        f->SetOriginalValue(day(2024, 3, 5));
        f->letValue(day(2024, 3, 5));
        f->textBox()->setFocus();
        f->setSelStart(0);
        f->setSelLength(100);
        QTest::keyClick(f->textBox(), Qt::Key_Delete);
        if (nullAllowed) {
            EXPECT_TRUE(f->Value().isNull());
            EXPECT_EQ(f->Text(), QString());
        } else {
            // The key goes on to the box as a plain delete, and the empty text is refused.
            EXPECT_EQ(f->Text(), QString());
            EXPECT_EQ(errorOf([&] { f->Value(); }), vbErr::TypeMismatch);
        }
        other->textBox()->setFocus();
    }
}

TEST_F(DateField, ThePickerShowsTheFieldsFormat)
{
    const double now = oleDateFromDateTime(QDateTime::currentDateTime());
    const struct
    {
        const char *format;
        Variant value;
        const char *picker;
        bool upDown;
    } cases[] = {
        {"dd.mm.yyyy hh:nn", day(2024, 3, 5), "dd.MM.yyyy HH:mm", false},
        {"hh:nn AM/PM", Variant::null(), "hh:mm tt", true},
    };
    for (const auto &c : cases) {
        f->ownDataFormat()->setType(StdDataFormat::fmtCustom);
        f->ownDataFormat()->setFormat(QString::fromLatin1(c.format));
        f->letValue(c.value);
        f->ShowDatePicker(true);
        ASSERT_TRUE(f->HasDatePicker()) << c.format;
        DateTimePicker *picker = f->datePicker()->picker();
        EXPECT_EQ(picker->CustomFormat(), QString::fromLatin1(c.picker)) << c.format;
        EXPECT_EQ(picker->UpDown(), c.upDown) << c.format;
        const Variant shown = f->datePicker()->Value();
        if (c.value.isNull()) {
            // An empty field starts at the current hours and minutes, on no date.
            ASSERT_EQ(shown.vt(), vbDate);
            EXPECT_LT(shown.dateValue(), 1.0);
            EXPECT_NEAR(shown.dateValue(), now - std::floor(now), 2.0 / 1440);
            EXPECT_EQ(std::lround(shown.dateValue() * 86400) % 60, 0);
        } else {
            EXPECT_EQ(shown, c.value) << c.format;
        }
        f->ShowDatePicker(false);
    }
}
