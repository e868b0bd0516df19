// The text field as a host places it: its frame's layout, its property bag, Aux, colours and inputs.
#include "FieldTestSupport.h"

#include "LateBinding.h"
#include "LibraryApp.h"
#include "MultiLineTextBox.h"
#include "OleColor.h"
#include "Screen.h"
#include "mtb.h"
#include "opt.h"
#include "tbt.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

// The layout places the input on whole pixels, its position rounded down.
QRect pixels(double left, double top, double width, double height)
{
    // int() cuts toward zero, which is rounding down for the positions used here, none of them
    // negative. At 15 twips a pixel a left of 550 gives 36, not 37. Sizes go through the library's
    // own conversion instead, so position and size may round differently.
    return QRect(int(left / Screen::TwipsPerPixelX()), int(top / Screen::TwipsPerPixelY()),
                 twipsToPixelsX(width), twipsToPixelsY(height));
}

// A multi-line box sits inside a parent widget, and that parent is what the layout places. A
// single-line box is placed itself. Geometry checks that cover both line modes go through here, so
// that they compare the same thing.
QWidget *inputOf(txt *f)
{
    QWidget *box = f->textBox();
    return qobject_cast<MultiLineTextBox *>(box) ? box->parentWidget() : box;
}

} // namespace

// Takes the bag both ways: defaults are left out on writing, and every stored value comes back
// unchanged from a second field.
TEST_F(FieldFixture, ANewFieldKeepsOnlyItsDefaultsAndABagRoundTrips)
{
    Extender *e = addTxt(QStringLiteral("txtNew"));
    txt *f = field(e);
    ASSERT_NE(f, nullptr);
    // A value still at its default is not written, so an untouched field leaves the bag empty. The
    // bag's text is printed on failure to show which key was written.
    PropertyBag fresh;
    f->WriteProperties(fresh);
    EXPECT_TRUE(fresh.entries().empty()) << fresh.toText().toStdString();

    // Every key away from its default, in the order the field reads them.
    const std::vector<std::pair<QString, Variant>> stored = {
        {"MultiLine", true},
        {"Alignment", int32_t(1)},
        {"BorderStyle", int32_t(0)},
        {"Appearance", int16_t(0)},
        {"Standard", false},
        {"VarType", int32_t(5)},
        {"BackColor", int32_t(0x00C0FFFF)},
        {"ForeColor", int32_t(0x00800000)},
        {"Enabled", false},
        {"Font", QFont(QStringLiteral("Serif"), 13).toString()},
        {"BackStyle", int32_t(0)},
        {"Locked", true},
        {"PasswordChar", QStringLiteral("*")},
        {"UseMnemonic", false},
        {"Caption", QStringLiteral("&Amount")},
        {"LabelWidth", int16_t(1500)},
        {"Text", QStringLiteral("12.5")},
        {"WhatsThisHelpID", int16_t(42)},
        {"LabelAlign", int32_t(1)},
        {"NullAllowed", false},
    };
    PropertyBag bag;
    for (const auto &[key, value] : stored)
        bag.WriteProperty(key, value);
    // A second, untouched field reads the bag, so each value checked below can have come from the
    // bag alone.
    txt *read = field(addTxt(QStringLiteral("txtRead")));
    read->ReadProperties(bag);
    PropertyBag written;
    read->WriteProperties(written);
    for (const auto &[key, value] : stored)
        EXPECT_EQ(written.ReadProperty(key), value) << key.toStdString();
    // The loop above finds lost or altered keys; the equal count also rules out extra ones.
    EXPECT_EQ(written.entries().size(), stored.size());

    // A value a let refuses leaves the field as it was.
    PropertyBag wrong;
    // The field holds 1 from the bag above. Setting 2 directly raises an error, as a later test
    // shows, but reading it from a bag must let no error out and must keep the 1.
    wrong.WriteProperty(QStringLiteral("LabelAlign"), int32_t(2));
    read->ReadProperties(wrong);
    EXPECT_EQ(read->LabelAlign(), 1);
}

// Each row gives the input's place in twips. With the label at the left the input starts 50 twips
// after it: 1000 + 50 = 1050, which leaves 1950 of the 3000 wide field. With the label above it
// starts at 210. A label width of 0 hides the label and gives its room and the gap to the input.
TEST_F(FieldFixture, TheFramePlacesLabelAndInput)
{
    const struct
    {
        const char *name;
        int32_t align;
        int32_t labelWidth;
        bool multiLine;
        double height;
        QRect input;
        // The height after layout, which can differ from the one set. With the label above and a
        // single line the control shrinks to its content, 210 + 315 = 525 of 900. Multi-line fills
        // the height instead: 900 - 210 = 690.
        double controlHeight;
        bool labelShown;
    } cases[] = {
        {"label left", 3, 1000, false, 600, pixels(1050, 0, 1950, 315), 600, true},
        {"label left, multi-line", 3, 1000, true, 600, pixels(1050, 0, 1950, 600), 600, true},
        {"no label, left", 3, 0, false, 360, pixels(0, 0, 3000, 315), 360, false},
        {"label above, standard size", 1, 1000, false, 900, pixels(0, 210, 3000, 315), 525, true},
        {"label above, multi-line", 1, 1000, true, 900, pixels(0, 210, 3000, 690), 900, true},
        {"no label, above", 1, 0, true, 900, pixels(0, 0, 3000, 900), 900, false},
    };
    for (const auto &c : cases) {
        // Blanks and commas are dropped to make a control name of the case's title; the titles
        // stay distinct without them.
        Extender *e = addTxt(QString::fromLatin1(c.name).remove(u' ').remove(u','));
        txt *f = field(e);
        e->setHeight(c.height);
        f->setMultiLine(c.multiLine);
        f->setLabelAlign(c.align);
        f->setLabelWidth(c.labelWidth);
        // The layout is checked after all four settings are in place, so the order of the lets
        // above does not matter to the result.
        f->Refresh();
        EXPECT_EQ(inputOf(f)->geometry(), c.input) << c.name;
        // The expected height takes the same trip through whole pixels as the control's own, so
        // rounding cannot make them differ.
        EXPECT_DOUBLE_EQ(e->Height(), pixelsToTwipsY(twipsToPixelsY(c.controlHeight))) << c.name;
        // isVisibleTo asks about the label relative to its field, so the answer does not depend on
        // the form being on screen.
        EXPECT_EQ(f->label()->isVisibleTo(f), c.labelShown) << c.name;
        controls->Remove(Variant(e->Name()));
    }
}

// Moving the left edge changes the label's width by the same distance, so the input stays where
// the user sees it. Moving the right edge leaves the label alone.
TEST_F(FieldFixture, DraggingTheLeftEdgeMovesOnlyTheLabelsEnd)
{
    Extender *e = addTxt(QStringLiteral("txtDrag"));
    txt *f = field(e);
    // Drags happen on a form the user sees.
    showForm();
    const QRect input = f->textBox()->geometry();
    // Taken in the form's coordinates, because the input's position inside the field does change
    // when the field's left edge moves.
    const QPoint onForm = f->textBox()->mapTo(form, QPoint());

    // The left edge goes from 120 to 420 while the right one stays at 420 + 2700 = 3120. The label
    // gives up those 300 twips: 1000 - 300 = 700.
    e->Move(420, 120, 2700, 360);
    EXPECT_EQ(f->LabelWidth(), 700);
    EXPECT_EQ(f->textBox()->mapTo(form, QPoint()), onForm);
    EXPECT_EQ(f->textBox()->width(), input.width());

    e->Move(420, 120, 3300, 360); // the right edge
    EXPECT_EQ(f->LabelWidth(), 700);
    // The right edge stays at 120 + 3600 = 3720, so this is a move of the left edge by 300 twips
    // and the label gets them back.
    e->Move(120, 120, 3600, 360); // the left edge back
    EXPECT_EQ(f->LabelWidth(), 1000);

    // A control at its container's left border has no remembered edge to follow.
    Extender *border = addTxt(QStringLiteral("txtBorder"));
    border->Move(0, 600, 3000, 360);
    field(border)->Refresh();
    // The same 300 twip drag as above, with the right edge kept at 3000, but starting from a left
    // of 0. The label keeps its 1000.
    border->Move(300, 600, 2700, 360);
    EXPECT_EQ(field(border)->LabelWidth(), 1000);
}

// A label width that leaves the input no room is replaced by the default of 1000, not cut down to
// what would fit.
TEST_F(FieldFixture, ALabelTooWideForTheFieldGoesBackToItsDefault)
{
    Extender *e = addTxt(QStringLiteral("txtNarrow"));
    txt *f = field(e);
    f->Refresh();
    e->setWidth(1500);
    // 2000 is more than the whole width of 1500. The default leaves 1500 - 1050 = 450 for the
    // input.
    f->setLabelWidth(2000);
    EXPECT_EQ(f->LabelWidth(), 1000);
    EXPECT_EQ(f->textBox()->geometry(), pixels(1050, 0, 450, 315));

    // Not even the default leaves room: the input keeps the width it had.
    e->setWidth(800);
    // 800 is less than the 1050 that label and gap need. Nothing sensible is left for the input,
    // so its 450 from the step before stays.
    EXPECT_EQ(f->LabelWidth(), 1000);
    EXPECT_EQ(f->textBox()->width(), twipsToPixelsX(450));
}

// Changes made while the field is hidden are kept but not laid out; showing it applies them all at
// once.
TEST_F(FieldFixture, AFieldHiddenAtRunTimeIsLaidOutWhenShown)
{
    Extender *e = addTxt(QStringLiteral("txtHidden"));
    txt *f = field(e);
    showForm();
    e->setVisible(false);
    f->setLabelWidth(500);
    e->setWidth(4000);
    // Still the old layout of a 1000 label in a 3000 wide field, although both numbers have
    // changed by now.
    EXPECT_EQ(f->textBox()->geometry(), pixels(1050, 0, 1950, 315));
    e->setVisible(true);
    // Both changes arrive together: the input starts at 500 + 50 = 550 and takes 4000 - 550 =
    // 3450.
    EXPECT_EQ(f->textBox()->geometry(), pixels(550, 0, 3450, 315));
}

TEST_F(FieldFixture, LabelAlignRefusesOtherValuesAndChangesAreAnnounced)
{
    Extender *e = addTxt(QStringLiteral("txtAlign"));
    txt *f = field(e);
    f->Refresh();
    QStringList announced;
    // Connected after the first layout, so the list holds just what the lets below announce.
    QObject::connect(controls, &Controls::PropertyChanged,
                     [&](Extender *, const QString &name) { announced << name; });
    const QRect before = f->textBox()->geometry();
    // The refused value must leave no trace: the checks that follow cover the property, the layout
    // and the announcements.
    EXPECT_EQ(errorOf([&] { f->setLabelAlign(2); }), vbErr::InvalidPropertyValue);
    EXPECT_EQ(f->LabelAlign(), 3);
    EXPECT_EQ(f->textBox()->geometry(), before);
    // Beside the input the label sits 50 twips down; above it, as checked further on, it starts at
    // the very top.
    EXPECT_EQ(f->label()->geometry().top(), twipsToPixelsY(50));
    EXPECT_TRUE(announced.isEmpty());

    f->setLabelAlign(1);
    EXPECT_EQ(f->label()->geometry().top(), 0);
    EXPECT_TRUE(f->label()->alignment() & Qt::AlignLeft);
    f->setLabelWidth(1200);
    f->setCaption(QStringLiteral("Name"));
    f->setStandardSize(false);
    // One announcement for each accepted change, in the order of the calls. The names are those of
    // the property bag, so setStandardSize reports "Standard".
    EXPECT_EQ(announced, (QStringList{"LabelAlign", "LabelWidth", "Caption", "Standard"}));
}

// The selector's type counts as well as its number: a 4 held as int16_t is answered, the same 4 as
// int32_t gives Empty, and so does the text "3".
TEST_F(FieldFixture, AuxAnswersOnlyIntegerSelectors)
{
    Extender *e = addTxt(QStringLiteral("txtAux"));
    txt *f = field(e);
    f->Refresh();
    // A narrow field and forty wide letters make sure the text does not fit, whatever font is in
    // use. Selector 3 reports this.
    e->setWidth(1000);
    f->setText(QString(40, u'W'));

    const Variant app = f->Aux(Variant(int16_t(1)));
    ASSERT_TRUE(app.isObject());
    // Compared by address: Aux must hand out the one shared instance, not another object of the
    // same class.
    EXPECT_EQ(app.object(), &LibraryApp::instance());
    EXPECT_EQ(f->Aux(Variant(int16_t(4))), Variant(int32_t(f->hWnd())));
    EXPECT_TRUE(f->Aux(Variant(int32_t(4))).isEmpty());
    EXPECT_TRUE(f->Aux(Variant(QStringLiteral("3"))).isEmpty());
    EXPECT_TRUE(f->Aux(Variant(int16_t(2))).isEmpty());
    EXPECT_EQ(f->Aux(Variant(int16_t(3))), Variant(true));
    f->setText(QStringLiteral("i"));
    EXPECT_EQ(f->Aux(Variant(int16_t(3))), Variant(false));
    // A date never counts as too wide.
    f->setVarType(varTypeDate);
    // The same text answered True before the type changed, so it is the type that decides here,
    // not the width.
    f->setText(QString(40, u'W'));
    EXPECT_EQ(f->Aux(Variant(int16_t(3))), Variant(false));
}

TEST_F(FieldFixture, ALockedFieldShowsItsTextOnTheLabelsBackground)
{
    Extender *e = addTxt(QStringLiteral("txtLocked"));
    txt *f = field(e);
    f->Refresh();
    const QColor buttonFace = colorFromOle(vbButtonFace);
    // Asks for the box on each call, because changing the line mode replaces it and a stored
    // pointer would be out of date.
    auto base = [&] { return f->textBox()->palette().color(QPalette::Base); };
    f->setBackColor(0x00C0FFFF);
    f->setBackStyle(1);
    f->setLocked(true);
    EXPECT_EQ(base(), buttonFace);
    f->setLocked(false);
    // Unlocking brings back the field's own colour, so locking must not overwrite the stored
    // BackColor.
    EXPECT_EQ(base(), colorFromOle(0x00C0FFFF));

    // A rebuilt box keeps the rule, and the label's mark shows through a locked field.
    f->setLocked(true);
    f->setMultiLine(true);
    EXPECT_EQ(base(), buttonFace);
    f->MarkConnected(true);
    // Locking again after the mark makes the box take the label's present colour, which is now the
    // mark's and no longer the button face.
    f->setLocked(true);
    EXPECT_EQ(base(), colorFromOle(0x0000FFFF));

    // Unmarking gives the button face whatever the back style gave before.
    f->setBackStyle(0);
    f->MarkConnected(false);
    EXPECT_EQ(f->label()->palette().color(QPalette::Window), buttonFace);
}

// The box is replaced by one of another class, so text and selection have to be carried over in
// both directions.
TEST_F(FieldFixture, ChangingTheLineModeKeepsTextAndSelection)
{
    Extender *e = addTxt(QStringLiteral("txtLines"));
    txt *f = field(e);
    f->Refresh();
    f->setText(QStringLiteral("hello world"));
    f->setSelStart(6);
    f->setSelLength(3);
    QWidget *single = f->textBox();
    // Setting the mode the field already has must not rebuild the box; the pointer from before
    // still has to match.
    f->setMultiLine(false);
    EXPECT_EQ(f->textBox(), single);

    // Positions count from 0: start 6 in "hello world" is the w, and a length of 3 selects "wor".
    f->setMultiLine(true);
    ASSERT_NE(qobject_cast<MultiLineTextBox *>(f->textBox()), nullptr);
    EXPECT_EQ(f->Text(), QStringLiteral("hello world"));
    EXPECT_EQ(f->SelStart(), 6);
    EXPECT_EQ(f->SelLength(), 3);
    EXPECT_EQ(f->SelText(), QStringLiteral("wor"));
    // Filling the new box with the old text must not pass for typing by the user.
    EXPECT_FALSE(f->TextEdited());
    f->setMultiLine(false);
    ASSERT_NE(qobject_cast<QLineEdit *>(f->textBox()), nullptr);
    EXPECT_EQ(f->SelText(), QStringLiteral("wor"));
}

TEST_F(FieldFixture, ValueTypesShowTheirValuesAndTheDateButtonFollows)
{
    Extender *e = addTxt(QStringLiteral("txtTypes"));
    txt *f = field(e);
    f->Refresh();
    EXPECT_EQ(f->dateButton(), nullptr);
    f->letValue(Variant(QStringLiteral("3/5/2024")));
    // The value was given as text while the field was not yet a date field. The change of type
    // converts it, and Value answers a date from here on.
    f->setVarType(varTypeDate);
    EXPECT_EQ(f->Value().vt(), vbDate);
    EXPECT_EQ(f->Text(), QStringLiteral("3/5/2024"));
    ASSERT_NE(f->dateButton(), nullptr);
    EXPECT_TRUE(f->dateButton()->isVisibleTo(f));
    EXPECT_EQ(f->dateButton()->ButtonPicture(), tbt::glyphComboArrow);
    // QRect's right() is left + width - 1, so this puts the button flush with the field's right
    // edge.
    EXPECT_EQ(f->dateButton()->geometry().right(), f->width() - 1);
    f->setVarType(varTypeString);
    EXPECT_EQ(f->dateButton(), nullptr);

    const struct
    {
        int32_t varType;
        Variant value;
        const char *text;
    } cases[] = {
        {varTypeCurrency, Variant(1234.5), "$1,234.50"},
        {vbDouble, Variant(2.25), "2.25"},
        {varTypeString, Variant(QStringLiteral("plain")), "plain"},
        {varTypeString, Variant::null(), ""},
    };
    // One field runs through all the cases, with the type set before the value so that each value
    // is shown by its own type's rules.
    for (const auto &c : cases) {
        f->setVarType(c.varType);
        f->letValue(c.value);
        EXPECT_EQ(f->Text(), QString(c.text)) << c.varType;
    }
}

TEST_F(FieldFixture, ABinaryValueIsDescribedNotTyped)
{
    Extender *e = addTxt(QStringLiteral("txtBlob"));
    txt *f = field(e);
    f->Refresh();
    f->setVarType(varTypeBinary);
    f->Refresh();
    // The field itself is not locked. The box is read-only because of the value type, so Locked
    // cannot tell whether the user may type.
    EXPECT_FALSE(f->Locked());
    auto *box = qobject_cast<QLineEdit *>(f->textBox());
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isReadOnly());

    f->letValue(Variant::byteArray(QByteArray("\x01\x02\x03", 3)));
    EXPECT_EQ(f->Text(), QStringLiteral("(bin)"));
    // A value with these leading bytes carries a name. Byte 12 holds the name's offset, 20 here,
    // where "Paint" is written with its closing zero; replacing six bytes by six keeps the length
    // at 40.
    QByteArray ole(40, '\0');
    ole[0] = char(0x15);
    ole[1] = char(0x1C);
    ole[12] = char(20);
    ole.replace(20, 6, "Paint", 6);
    f->letValue(Variant::byteArray(ole));
    EXPECT_EQ(f->Text(), QStringLiteral("(Paint)"));
    // The description is for show: the value behind it is still the bytes.
    EXPECT_TRUE(f->Value().isByteArray());

    showForm();
    box->setFocus();
    // Though the box is read-only, Delete works on the value itself and sets it to Null.
    QTest::keyClick(box, Qt::Key_Delete);
    EXPECT_TRUE(f->Value().isNull());
    EXPECT_EQ(f->Text(), QString());
}

TEST_F(FieldFixture, ByNameTheFieldsOwnMembersWin)
{
    // Qt's inherited "enabled" differs from the field's own "Enabled" only in case.
    txt *f = field(addTxt(QStringLiteral("txtOff")));
    PropertyBag bag;
    bag.WriteProperty(QStringLiteral("Enabled"), false);
    f->ReadProperties(bag);
    // A lookup that ignored case might find Qt's property first; it has to reach the field's own
    // one, which the bag turned off.
    EXPECT_EQ(getProperty(f, QStringLiteral("Enabled")), Variant(false));
    setProperty(f, QStringLiteral("Enabled"), Variant(true));
    // Read through the member, not by name, to show that the write by name reached the same
    // property.
    EXPECT_TRUE(f->Enabled());
}

TEST_F(FieldFixture, AFieldTurnedBinaryTakesNoTyping)
{
    // As the table control's cell editor is set up for a binary column: the field is shown, then typed.
    QByteArray damaged(40, '\0');
    damaged[0] = char(0x15);
    damaged[1] = char(0x1C);
    // 200 is beyond the 40 bytes, so no name can be read and the field shows empty brackets.
    damaged[12] = char(200); // the name lies past the value's end
    const struct
    {
        const char *name;
        bool multiLine;
        QByteArray bytes;
        const char *shown;
    } cases[] = {
        {"txtBytes", false, QByteArray("\x01\x02\x03", 3), "(bin)"},
        {"txtBytesMulti", true, QByteArray("\x01\x02\x03", 3), "(bin)"},
        {"txtDamaged", false, damaged, "()"},
    };
    showForm();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        txt *f = field(addTxt(QString::fromLatin1(c.name)));
        f->setMultiLine(c.multiLine);
        f->Refresh();
        // Set after the field is already shown and laid out, so the change of type alone has to
        // stop the typing.
        f->setVarType(varTypeBinary);
        f->letValue(Variant::byteArray(c.bytes));
        // Fetched after the switch to binary and used again after the switch back, so the test
        // also relies on that second change keeping the same box.
        QWidget *box = f->textBox();
        box->setFocus();
        QTest::keyClicks(box, QStringLiteral("typed"));
        EXPECT_EQ(f->Text(), QString::fromLatin1(c.shown));
        // The bytes are compared too, since an unchanged text alone would not prove that the value
        // was left alone.
        EXPECT_EQ(f->Value(), Variant::byteArray(c.bytes));
        // Back to text, it takes typing again.
        f->setVarType(varTypeString);
        // Clears the bytes first, so that the text checked below is just what was typed.
        f->letValue(Variant(QString()));
        QTest::keyClicks(box, QStringLiteral("typed"));
        EXPECT_EQ(f->Text(), QStringLiteral("typed"));
    }
}

// A field that offers its value as a choice shows its caption in the option group's own label, over
// its own: a caption set later, in code or by name, reaches the group at once.
TEST_F(FieldFixture, ACaptionReachesTheOptionGroupAtOnce)
{
    Extender *e = addTxt(QStringLiteral("txtSize"));
    auto format = std::make_shared<StdDataFormat>();
    format->setType(StdDataFormat::fmtCustom);
    // Pairs of a button's text and its value: "Small" stands for 1 and "Large" for 2.
    format->setFormat(QStringLiteral("Options(\"Small\",1,\"Large\",2)"));
    e->setDataFormat(format);
    txt *f = field(e);
    f->setCaption(QStringLiteral("Size"));
    showForm();
    // A new size lays the field out again, which takes the new format.
    e->Move(120, 120, 3000, 600);
    opt *group = f->optionGroup();
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(group->isVisible());
    EXPECT_EQ(group->Caption(), QStringLiteral("Size"));
    // An access key, an empty caption and letters outside ASCII. The empty one matters because the
    // group must drop its old caption, not keep it.
    for (const QString &caption : {QStringLiteral("&Width"), QString(), QString::fromUtf8("Größe")}) {
        f->setCaption(caption);
        EXPECT_EQ(group->Caption(), caption);
        EXPECT_EQ(f->Caption(), caption);
    }
    ::setProperty(f, QStringLiteral("Caption"), Variant(QStringLiteral("Cut")));
    EXPECT_EQ(group->Caption(), QStringLiteral("Cut"));
}
