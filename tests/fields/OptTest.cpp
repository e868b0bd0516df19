// The option group on a host form: its value matched to a choice in each presentation, typing in its
// combo box, the leave rule, clicks while locked, per-choice tips and its property bag.
#include "FieldTestSupport.h"

#include "PropertyBag.h"
#include "Screen.h"
#include "opt.h"
#include "ppt.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

namespace {

class OptFixture : public FieldFixture
{
protected:
    // An option group 200 pixels wide with the label above it: three choices need 71 pixels.
    opt *addOpt(double heightTwips, const QStringList &captions, const std::vector<Variant> &values)
    {
        m_ext = controls->Add(QStringLiteral("fernquillTb2.opt"), QStringLiteral("opt1"));
        opt *o = qobject_cast<opt *>(m_ext->object());
        o->setListCount(int32_t(captions.size()));
        for (int32_t i = 0; i < int32_t(captions.size()); ++i) {
            o->letList(i, Variant(captions[i]));
            o->letItemData(i, values[size_t(i)]);
        }
        m_ext->Move(120, 120, 200 * Screen::TwipsPerPixelX(), heightTwips);
        m_ext->setVisible(true);
        showForm();
        return o;
    }
    void resizeTo(double heightTwips) { m_ext->Move(120, 120, 200 * Screen::TwipsPerPixelX(), heightTwips); }
    static double pixels(int n) { return n * Screen::TwipsPerPixelY(); }
    // Something else on the form to take the focus.
    QWidget *elsewhere() { return field(addTxt(QStringLiteral("txtOther"), nullptr, 3000)); }

    // On its circle: a radio button takes clicks on its circle and its text only.
    static void clickButton(opt *o, int i)
    {
        QTest::mouseClick(o->button(i), Qt::LeftButton, {}, QPoint(6, 8));
    }

    Extender *m_ext = nullptr;
};

const std::vector<Variant> oneTwoThree{Variant(int16_t(1)), Variant(int16_t(2)), Variant(int16_t(3))};

} // namespace

TEST_F(OptFixture, ValueFindsItsChoiceInEveryPresentation)
{
    opt *o = addOpt(pixels(71), {QStringLiteral("&One"), QStringLiteral("Two"), QStringLiteral("Th&&ree")},
                    oneTwoThree);
    // The text "2" is no choice exactly; as a number it is the second.
    o->setValue(Variant(QStringLiteral("2")));
    ASSERT_EQ(o->Mode(), 1);
    EXPECT_TRUE(o->button(1)->isChecked());
    EXPECT_EQ(o->ListIndex(), 1);
    EXPECT_EQ(o->button(0)->text(), QStringLiteral("&One"));

    // A pixel less: the list, showing captions without their access-key marks.
    resizeTo(pixels(70));
    ASSERT_EQ(o->Mode(), 2);
    EXPECT_FALSE(o->button(0)->isVisible());
    EXPECT_EQ(o->listBox()->currentRow(), 1);
    EXPECT_EQ(o->listBox()->item(0)->text(), QStringLiteral("One"));
    EXPECT_EQ(o->listBox()->item(2)->text(), QStringLiteral("Th&ree"));

    // Lower than the label and 30 pixels of list: the combo box under its marker frame.
    resizeTo(pixels(40));
    ASSERT_EQ(o->Mode(), 3);
    ASSERT_NE(o->comboBox(), nullptr);
    EXPECT_EQ(o->comboBox()->currentText(), QStringLiteral("Two"));
    EXPECT_EQ(o->Text(), QStringLiteral("Two"));
    ASSERT_NE(o->marker(), nullptr);
    EXPECT_TRUE(o->marker()->isVisible());
    EXPECT_FALSE(o->listBox()->isVisible());

    // Taller again: the list comes back with the choice, the combo box and the marker go.
    resizeTo(pixels(60));
    ASSERT_EQ(o->Mode(), 2);
    EXPECT_EQ(o->listBox()->currentRow(), 1);
    EXPECT_FALSE(o->comboBox()->isVisible());
    EXPECT_FALSE(o->marker()->isVisible());

    // A value that is no choice selects no row; the list reports that as a Null.
    QSignalSpy changes(o, &opt::Change);
    o->setValue(Variant(int16_t(9)));
    EXPECT_EQ(o->listBox()->currentRow(), -1);
    EXPECT_TRUE(o->Value().isNull());
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(OptFixture, ClicksLockedStateAndClearingTheChoice)
{
    opt *o = addOpt(pixels(71), {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")},
                    oneTwoThree);
    QWidget *other = elsewhere();
    o->setValue(Variant(int16_t(1)));
    QSignalSpy changes(o, &opt::Change);

    // Locked: a click is undone, the stored value's button comes back on.
    o->setLocked(true);
    clickButton(o, 2);
    EXPECT_TRUE(o->button(0)->isChecked());
    EXPECT_FALSE(o->button(2)->isChecked());
    EXPECT_EQ(changes.count(), 0);

    o->setLocked(false);
    clickButton(o, 1);
    EXPECT_EQ(o->Value(), Variant(int16_t(2)));
    EXPECT_EQ(changes.count(), 1);

    // No choice (an index of -1, a text that is none): the buttons go off, nothing else changes.
    for (const auto &clear : std::vector<std::function<void()>>{
             [&] { o->setListIndex(-1); }, [&] { o->setText(QStringLiteral("Four")); }}) {
        o->setValue(Variant(int16_t(2)));
        changes.clear();
        clear();
        EXPECT_EQ(o->ListIndex(), -1);
        EXPECT_EQ(o->Value(), Variant(int16_t(2)));
        EXPECT_EQ(changes.count(), 0);
        for (int i = 0; i < 3; ++i)
            EXPECT_FALSE(o->button(i)->isChecked()) << i;
    }
    // Without the focus a click is undone too.
    other->setFocus();
    o->setValue(Variant(int16_t(3)));
    o->button(0)->click();
    EXPECT_TRUE(o->button(2)->isChecked());
    EXPECT_EQ(o->Value(), Variant(int16_t(3)));
}

TEST_F(OptFixture, TypingCompletesBackspaceTakesTheRestAndALeaveIsRefusedTwice)
{
    opt *o = addOpt(pixels(40), {QStringLiteral("Alpha"), QStringLiteral("Beta")},
                    {Variant(QStringLiteral("a")), Variant(QStringLiteral("b"))});
    QWidget *other = elsewhere();
    ASSERT_EQ(o->Mode(), 3);
    QComboBox *combo = o->comboBox();
    QLineEdit *edit = combo->lineEdit();
    combo->setFocus();

    // Two letters in lower case: the second choice, its rest selected.
    QSignalSpy changes(o, &opt::Change);
    QTest::keyClicks(combo, QStringLiteral("be"));
    EXPECT_EQ(edit->text(), QStringLiteral("Beta"));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("ta"));
    EXPECT_EQ(o->Value(), Variant(QStringLiteral("b")));
    EXPECT_EQ(changes.count(), 1);

    // Backspace takes the completed rest and the last letter; the first completes again.
    QTest::keyClick(combo, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), QStringLiteral("Beta"));
    EXPECT_EQ(edit->selectionStart(), 1);
    EXPECT_EQ(edit->selectedText(), QStringLiteral("eta"));

    // From the first character on, Backspace changes nothing and is still swallowed.
    edit->selectAll();
    QTest::keyClick(combo, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), QStringLiteral("Beta"));

    // An emptied text selects the first choice, all of it selected.
    QTest::keyClick(combo, Qt::Key_Delete);
    EXPECT_EQ(edit->text(), QStringLiteral("Alpha"));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("Alpha"));
    EXPECT_EQ(o->Value(), Variant(QStringLiteral("a")));

    // With no choice to go back to, a text that matches none beeps and stays for the user to mend.
    o->setValue(Variant());
    const int beeps = BeepCount();
    QTest::keyClicks(combo, QStringLiteral("z"));
    EXPECT_EQ(edit->text(), QStringLiteral("z"));
    EXPECT_EQ(BeepCount(), beeps + 1);
    // Leaving is refused twice with a beep; the third time the value's display comes back.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        other->setFocus();
        EXPECT_TRUE(combo->hasFocus() || edit->hasFocus()) << attempt;
    }
    EXPECT_EQ(BeepCount(), beeps + 5);
    other->setFocus();
    EXPECT_TRUE(other->hasFocus());
    EXPECT_EQ(edit->text(), QString());
    EXPECT_TRUE(o->Value().isEmpty());

    // Where a typed text is a value of its own, an emptied text is the empty value, not the first choice.
    o->setFreeEditable(true);
    combo->setFocus();
    QTest::keyClicks(combo, QStringLiteral("be"));
    ASSERT_EQ(o->Value(), Variant(QStringLiteral("b")));
    edit->selectAll();
    QTest::keyClick(combo, Qt::Key_Delete);
    EXPECT_EQ(edit->text(), QString());
    EXPECT_EQ(o->Value(), Variant(QString()));
}

TEST_F(OptFixture, ToolTipsPerChoice)
{
    opt *o = addOpt(pixels(71), {QStringLiteral("Open"), QStringLiteral("Held"), QStringLiteral("Closed")},
                    oneTwoThree);
    ASSERT_EQ(o->Mode(), 1);
    o->setToolTipText(QStringLiteral("State of the order (1: not yet paid; 3: shipped and paid)"));
    EXPECT_EQ(o->button(0)->toolTip(), QStringLiteral("not yet paid"));
    EXPECT_EQ(o->button(1)->toolTip(), QString());
    EXPECT_EQ(o->button(2)->toolTip(), QStringLiteral("shipped and paid"));
    EXPECT_EQ(o->label()->toolTip(), QStringLiteral("State of the order"));
    EXPECT_EQ(o->ToolTipText(), QStringLiteral("State of the order (1: not yet paid; 3: shipped and paid)"));

    // Without the closing parenthesis the text is used whole, everywhere.
    const QString plain = QStringLiteral("State (1: not yet paid");
    o->setToolTipText(plain);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(o->button(i)->toolTip(), plain) << i;
    EXPECT_EQ(o->label()->toolTip(), plain);

    // A button loaded later gets its own tip.
    o->setToolTipText(QStringLiteral("State (4: cancelled)"));
    o->setListCount(4);
    o->letItemData(3, Variant(int16_t(4)));
    o->setToolTipText(o->ToolTipText());
    ASSERT_NE(o->button(3), nullptr);
    EXPECT_EQ(o->button(3)->toolTip(), QStringLiteral("cancelled"));
}

TEST_F(OptFixture, BagKeepsTheChoicesAndLabelAlignRefusesOtherValues)
{
    opt *o = addOpt(pixels(71), {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")},
                    {Variant(int16_t(1)), Variant(QStringLiteral("two")), Variant(3.5)});
    o->setCaption(QStringLiteral("Size"));
    o->setLabelWidth(900);
    o->setFreeEditable(true);
    PropertyBag bag;
    o->WriteProperties(bag);

    opt copy;
    copy.ReadProperties(bag);
    EXPECT_EQ(copy.ListCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(copy.List(i), o->List(i)) << i;
        EXPECT_EQ(copy.ItemData(i), o->ItemData(i)) << i;
    }
    EXPECT_EQ(copy.Caption(), QStringLiteral("Size"));
    EXPECT_EQ(copy.LabelWidth(), 900);
    EXPECT_TRUE(copy.FreeEditable());

    EXPECT_EQ(errorOf([&] { copy.setLabelAlign(2); }), vbErr::InvalidPropertyValue);
    EXPECT_EQ(copy.LabelAlign(), 1);
    // An array longer than the choices keeps the ones that fit.
    opt small;
    small.letList(
        -1, Variant(SafeArray::fromList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})));
    EXPECT_EQ(small.ListCount(), 1);
    EXPECT_EQ(small.List(0), Variant(QStringLiteral("a")));
}

TEST_F(OptFixture, AFieldKeepsARecordValueThatIsNoChoice)
{
    JoinedField joined = joinedField(QStringLiteral("city"));
    Extender *e = controls->find(QStringLiteral("city"));
    auto format = std::make_shared<StdDataFormat>();
    format->setType(StdDataFormat::fmtCustom);
    format->setFormat(
        QStringLiteral("Options(\"Oslo\",\"Oslo\",\"Bergen\",\"Bergen\",\"Bod\u00f8\",\"Bod\u00f8\")"));
    e->setDataFormat(format);
    // 40 pixels: a list. The new size lays the field out again, which takes the new format.
    e->Move(120, 120, 3000, pixels(40));
    opt *group = joined.field->optionGroup();
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->Mode(), 2);
    EXPECT_EQ(joined.column->dirtyCalls, 0);

    // The list shows no row for a city that is none of its choices, and reads that as a Null; the
    // field keeps the record's value and marks nothing.
    static_cast<_IFtbControl *>(joined.field)->setValue(Variant(QStringLiteral("Paris")));
    EXPECT_EQ(group->listBox()->currentRow(), -1);
    EXPECT_EQ(joined.column->dirtyCalls, 0);
    EXPECT_EQ(joined.field->Value(), Variant(QStringLiteral("Paris")));
    static_cast<_IFtbControl *>(joined.field)->setValue(Variant(QStringLiteral("Bergen")));
    EXPECT_EQ(group->listBox()->currentRow(), 1);
    EXPECT_EQ(joined.column->dirtyCalls, 0);

    // A user's pick is the field's value and goes to the column.
    group->listBox()->setFocus();
    group->listBox()->setCurrentRow(2);
    EXPECT_EQ(joined.field->Value(), Variant(QStringLiteral("Bod\u00f8")));
    EXPECT_EQ(joined.column->lastValue, Variant(QStringLiteral("Bod\u00f8")));
}
