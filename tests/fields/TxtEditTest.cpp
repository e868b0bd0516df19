// The text field as the user works in it: the focus, the keys, refused input and committing a change.
#include "FieldTestSupport.h"

#include "Conversions.h"
#include "MessageBoxWatcher.h"
#include "Screen.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

// Counts a field's events and keeps the keys its host saw.
struct Events
{
    explicit Events(txt *f)
    {
        QObject::connect(f, &txt::Change, [this] { ++changes; });
        QObject::connect(f, &txt::KeyDown, [this](int16_t &k, int16_t &) { keyDowns << k; });
        QObject::connect(f, &txt::KeyPress, [this](int16_t &k) { keyPresses << k; });
        QObject::connect(f, &txt::KeyUp, [this](int16_t &k, int16_t &) { keyUps << k; });
    }
    int changes = 0;
    QList<int> keyDowns, keyPresses, keyUps;
};

} // namespace

TEST_F(FieldFixture, TabbingInSelectsTheWholeTextAClickDoesNot)
{
    txt *a = field(addTxt(QStringLiteral("txtA")));
    txt *b = field(addTxt(QStringLiteral("txtB"), nullptr, 600));
    showForm();
    b->setText(QStringLiteral("hello"));
    a->textBox()->setFocus();
    QTest::keyClick(a->textBox(), Qt::Key_Tab);
    ASSERT_TRUE(b->textBox()->hasFocus());
    EXPECT_EQ(b->SelStart(), 0);
    EXPECT_EQ(b->SelLength(), 5);

    a->textBox()->setFocus();
    QTest::mouseClick(b->textBox(), Qt::LeftButton, {}, QPoint(4, b->textBox()->height() / 2));
    ASSERT_TRUE(b->textBox()->hasFocus());
    EXPECT_EQ(b->SelLength(), 0);
}

TEST_F(FieldFixture, EnterMovesOnOnlyInAJoinedField)
{
    TestTable *table = addTable(QStringLiteral("tbv1"));
    table->addColumn(QStringLiteral("txtJoined"));
    txt *joined = field(addTxt(QStringLiteral("txtJoined"), table));
    txt *next = field(addTxt(QStringLiteral("txtNext"), table, 600));
    Extender *eFree = addTxt(QStringLiteral("txtFree"));
    eFree->setTop(4200);
    txt *free = field(eFree);
    ASSERT_EQ(join(joined, table), 0);
    showForm();

    Events freeEvents(free);
    free->textBox()->setFocus();
    QTest::keyClick(free->textBox(), Qt::Key_Return);
    EXPECT_TRUE(free->textBox()->hasFocus());
    EXPECT_EQ(freeEvents.keyDowns, QList<int>{13});

    Events joinedEvents(joined);
    joined->textBox()->setFocus();
    QTest::keyClick(joined->textBox(), Qt::Key_Return);
    EXPECT_EQ(joinedEvents.keyDowns, QList<int>{9});
    EXPECT_TRUE(next->textBox()->hasFocus());
}

TEST_F(FieldFixture, AHostThatZeroesAKeySwallowsItsCharacterAndRelease)
{
    txt *f = field(addTxt(QStringLiteral("txtKeys")));
    showForm();
    f->textBox()->setFocus();
    Events events(f);
    QObject::connect(f, &txt::KeyDown, [](int16_t &k, int16_t &) {
        if (k == 'X')
            k = 0;
    });
    QObject::connect(f, &txt::KeyPress, [](int16_t &k) {
        if (k == 'a')
            k = 'b';
    });
    QTest::keyClick(f->textBox(), Qt::Key_X, Qt::NoModifier);
    EXPECT_EQ(f->Text(), QString());
    EXPECT_TRUE(events.keyPresses.isEmpty());
    EXPECT_TRUE(events.keyUps.isEmpty());

    QTest::keyClicks(f->textBox(), QStringLiteral("ya"));
    EXPECT_EQ(f->Text(), QStringLiteral("yb"));
    EXPECT_EQ(events.keyPresses, (QList<int>{'y', 'a'}));
    EXPECT_EQ(events.keyUps, (QList<int>{'Y', 'A'}));
}

TEST_F(FieldFixture, EscapeAndCtrlZUndoInAJoinedFieldOnly)
{
    TestTable *table = addTable(QStringLiteral("tbv1"));
    table->addColumn(QStringLiteral("txtName"));
    txt *f = field(addTxt(QStringLiteral("txtName"), table));
    Extender *eFree = addTxt(QStringLiteral("txtFree"));
    eFree->setTop(4200);
    txt *free = field(eFree);
    join(f, table);
    showForm();
    static_cast<_IFtbControl *>(f)->setValue(Variant(QStringLiteral("Anna")));

    const struct
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } undoKeys[] = {{Qt::Key_Escape, Qt::NoModifier}, {Qt::Key_Z, Qt::ControlModifier}};
    int undos = 0;
    for (const auto &u : undoKeys) {
        f->textBox()->setFocus();
        QTest::keyClicks(f->textBox(), QStringLiteral("xyz"));
        ASSERT_TRUE(f->TextEdited());
        QTest::keyClick(f->textBox(), u.key, u.modifiers);
        EXPECT_EQ(f->Text(), QStringLiteral("Anna"));
        EXPECT_EQ(f->Value(), Variant(QStringLiteral("Anna")));
        EXPECT_EQ(table->undoCalls, undos);
        // Nothing typed: the table control undoes the field or the record.
        QTest::keyClick(f->textBox(), u.key, u.modifiers);
        EXPECT_EQ(table->undoCalls, ++undos);
    }

    Events events(free);
    free->textBox()->setFocus();
    QTest::keyClicks(free->textBox(), QStringLiteral("xyz"));
    QTest::keyClick(free->textBox(), Qt::Key_Escape);
    EXPECT_EQ(free->Text(), QStringLiteral("xyz"));
    EXPECT_EQ(events.keyPresses.last(), 27);
    EXPECT_EQ(table->undoCalls, undos);
}

// Every attempt to leave with a text that does not read is refused and told once, after the key or click
// that made it: the caret on the fault, the text as typed, the message naming the text and what the field
// expects.
TEST_F(FieldFixture, RefusedInputKeepsTheFocusOnTheFaultAndIsToldOncePerAttempt)
{
    txt *f = field(addTxt(QStringLiteral("txtDay")));
    field(addTxt(QStringLiteral("txtOther"), nullptr, 600));
    showForm();
    f->setVarType(varTypeDate);
    f->ownDataFormat()->setType(StdDataFormat::fmtCustom);
    f->ownDataFormat()->setFormat(QStringLiteral("dd.mm.yyyy"));
    f->setNullAllowed(false);
    const Variant day = Variant::date(oleDateFromParts(QDate(2024, 3, 5), QTime()));
    f->SetOriginalValue(day);
    f->letValue(day);
    ASSERT_EQ(f->Text(), QStringLiteral("05.03.2024"));

    auto typeAndLeave = [&](const QString &text) {
        f->textBox()->setFocus();
        f->setSelStart(0);
        f->setSelLength(100);
        if (text.isEmpty())
            QTest::keyClick(f->textBox(), Qt::Key_Delete);
        else
            QTest::keyClicks(f->textBox(), text);
        QTest::keyClick(f->textBox(), Qt::Key_Tab);
    };
    // A letter in the month: the caret goes to the month, the rest is selected; the message comes once
    // the key is over.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        (*presenter)->answer(vbOK);
        typeAndLeave(QStringLiteral("12.0x.2024"));
        EXPECT_TRUE(f->textBox()->hasFocus()) << attempt;
        EXPECT_EQ(f->SelStart(), 3) << attempt;
        EXPECT_EQ(f->SelText(), QStringLiteral("0x.2024")) << attempt;
        EXPECT_EQ((*presenter)->asked().size(), size_t(attempt - 1)) << attempt;
        QCoreApplication::processEvents();
        ASSERT_EQ((*presenter)->asked().size(), size_t(attempt)) << attempt;
        const MessageBoxRequest &asked = (*presenter)->lastMessage();
        EXPECT_EQ(asked.prompt, QStringLiteral("\"12.0x.2024\" is not a date in the form dd.mm.yyyy."));
        EXPECT_EQ(asked.title, QStringLiteral("Illegal Input"));
        EXPECT_EQ(asked.style, vbOKOnly + vbExclamation);
        EXPECT_EQ(f->Text(), QStringLiteral("12.0x.2024"));
        EXPECT_TRUE(f->textBox()->hasFocus());
        // The attempt ends once the box and what it brought about are over.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !f->Refusing(); }, 5000));
    }

    // A Null the field must not take is refused the same way, the caret left where it was.
    (*presenter)->answer(vbOK);
    typeAndLeave(QString());
    QCoreApplication::processEvents();
    EXPECT_TRUE(f->textBox()->hasFocus());
    ASSERT_EQ((*presenter)->asked().size(), 3u);
    EXPECT_EQ((*presenter)->lastMessage().prompt,
              QStringLiteral("This field needs a value: it cannot be left empty."));
    // Reading the value validates the text in the box first, and passes the refusal on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f->Refusing(); }, 5000));
    (*presenter)->answer(vbOK);
    EXPECT_EQ(errorOf([&] { f->Value(); }), vbErr::TypeMismatch);
    QCoreApplication::processEvents();
    EXPECT_EQ((*presenter)->asked().size(), 4u);
    EXPECT_EQ((*presenter)->unanswered(), 0);
}

// What a refusal says: the text as typed and what the field expects, by the field's type and format; a
// joined field adds that Esc puts the value back.
TEST_F(FieldFixture, ARefusalNamesTheEntryAndWhatTheFieldExpects)
{
    const struct
    {
        int32_t varType;
        const char *format;
        const char *typed;
        const char *said;
    } cases[] = {
        {vbLong, "", "abc", "\"abc\" is not a whole number."},
        {vbLong, "", "1234567890123456789012345678901234567890",
         "\"1234567890123456789012345678901234567890\" is out of range: a whole number from "
         "-2,147,483,648 to 2,147,483,647 is expected."},
        {vbDouble, "", "1e999",
         "\"1e999\" is out of range: a number from -1.79769313486232E+308 to 1.79769313486232E+308 is "
         "expected."},
        {vbDouble, "", "31.02.2024", "\"31.02.2024\" is not a number."},
        {varTypeDate, "", "2024-02-31", "\"2024-02-31\" is not a date."},
        {varTypeDate, "dd.mm.yyyy", "31.02.2024", "\"31.02.2024\" is not a date in the form dd.mm.yyyy."},
        {vbLong, "", "", "This field needs a value: it cannot be left empty."},
    };
    const int before = (*presenter)->unanswered();
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.said);
        txt *f = field(addTxt(QStringLiteral("txtTyped%1").arg(n++)));
        showForm();
        f->setVarType(c.varType);
        if (*c.format) {
            f->ownDataFormat()->setType(StdDataFormat::fmtCustom);
            f->ownDataFormat()->setFormat(QString::fromLatin1(c.format));
        }
        f->setNullAllowed(false);
        // As the grid and the table control do: a number past what the type holds is refused too.
        f->setValueCheck([f](const Variant &v) { return txt::OutOfRange(v, f->VarType()); });
        f->SetOriginalValue(Variant(int32_t(1)));
        f->letValue(Variant(int32_t(1)));
        f->textBox()->setFocus();
        f->setSelStart(0);
        f->setSelLength(100);
        if (*c.typed)
            QTest::keyClicks(f->textBox(), QString::fromLatin1(c.typed));
        else
            QTest::keyClick(f->textBox(), Qt::Key_Delete);
        const size_t told = (*presenter)->asked().size();
        (*presenter)->answer(vbOK);
        bool cancel = false;
        f->Validate(cancel);
        EXPECT_TRUE(cancel);
        // Within the same attempt, another look refuses without a second word.
        bool again = false;
        f->Validate(again);
        EXPECT_TRUE(again);
        EXPECT_TRUE(QTest::qWaitFor([&] { return (*presenter)->asked().size() > told; }, 5000));
        ASSERT_EQ((*presenter)->asked().size(), told + 1);
        EXPECT_EQ((*presenter)->lastMessage().prompt, QString::fromUtf8(c.said));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !f->Refusing(); }, 5000));
        // A value that reads, so that the next field taking the focus is no attempt to leave this one.
        f->letValue(Variant(int32_t(1)));
    }
    EXPECT_EQ((*presenter)->unanswered(), before);
}

TEST_F(FieldFixture, ChangeComesOnceWhenAChangedValueIsCommitted)
{
    txt *f = field(addTxt(QStringLiteral("txtChange")));
    txt *other = field(addTxt(QStringLiteral("txtOther"), nullptr, 600));
    showForm();
    Events events(f);
    // A commit the change handler starts is part of the commit that raised it.
    QObject::connect(f, &txt::Change, f, [f] { f->CommitValue(); });

    f->textBox()->setFocus();
    other->textBox()->setFocus();
    EXPECT_EQ(events.changes, 0);

    f->textBox()->setFocus();
    QTest::keyClicks(f->textBox(), QStringLiteral("abc"));
    EXPECT_EQ(events.changes, 0);
    other->textBox()->setFocus();
    EXPECT_EQ(events.changes, 1);
    EXPECT_EQ(f->Value(), Variant(QStringLiteral("abc")));

    // A click on the label commits too, and selects the text.
    f->textBox()->setFocus();
    f->setSelStart(3);
    QTest::keyClicks(f->textBox(), QStringLiteral("d"));
    QTest::mouseClick(f->label(), Qt::LeftButton);
    EXPECT_EQ(events.changes, 2);
    EXPECT_EQ(f->SelLength(), 4);

    // A value set while the field has the focus is committed at once; the same value again is no change.
    f->letValue(Variant(QStringLiteral("new")));
    EXPECT_EQ(events.changes, 3);
    f->letValue(Variant(QStringLiteral("new")));
    EXPECT_EQ(events.changes, 3);
    other->textBox()->setFocus();
    EXPECT_EQ(events.changes, 3);
}

TEST_F(FieldFixture, AClearedTextReadsByWhatTheFieldHeld)
{
    txt *f = field(addTxt(QStringLiteral("txtNull")));
    f->Refresh();
    const struct
    {
        const char *name;
        Variant before;
        Variant after;
    } cases[] = {
        {"a value becomes Null", Variant(QStringLiteral("x")), Variant::null()},
        {"Empty stays Empty", Variant(), Variant()},
    };
    for (const auto &c : cases) {
        f->letValue(c.before);
        f->setText(QString());
        EXPECT_EQ(f->Value(), c.after) << c.name;
    }
}

TEST_F(FieldFixture, ATextTheHostDoesNotLetChangeStaysAsItWas)
{
    txt *f = field(addTxt(QStringLiteral("txtBound")));
    f->Refresh();
    f->letValue(Variant(QStringLiteral("kept")));
    bool refuse = true;
    QObject::connect(controls, &Controls::RequestEdit, [&](Extender *, const QString &name, bool &cancel) {
        if (name == QLatin1String("Text"))
            cancel = refuse;
    });
    f->setText(QStringLiteral("other"));
    EXPECT_EQ(f->Text(), QStringLiteral("kept"));
    EXPECT_EQ(f->Value(), Variant(QStringLiteral("kept")));
    refuse = false;
    f->setText(QStringLiteral("other"));
    EXPECT_EQ(f->Value(), Variant(QStringLiteral("other")));
}

TEST_F(FieldFixture, ACommitMarksTheJoinedColumnAndARefusedOneStaysPending)
{
    const auto [table, column, f, other] = joinedField(QStringLiteral("txtAmount"));
    Events events(f);

    f->textBox()->setFocus();
    QTest::keyClicks(f->textBox(), QStringLiteral("42"));
    other->textBox()->setFocus();
    EXPECT_EQ(column->dirtyCalls, 1);
    EXPECT_EQ(column->lastValue, Variant(QStringLiteral("42")));
    EXPECT_EQ(events.changes, 1);
    EXPECT_EQ(table->focusCalls, std::vector<int16_t>{-10000});

    // The column refuses: the focus comes back, and the next commit tries again without a new edit.
    column->refuse = true;
    f->textBox()->setFocus();
    QTest::keyClicks(f->textBox(), QStringLiteral("3"));
    other->textBox()->setFocus();
    EXPECT_EQ(column->dirtyCalls, 2);
    EXPECT_TRUE(f->textBox()->hasFocus());
    column->refuse = false;
    other->textBox()->setFocus();
    EXPECT_EQ(column->dirtyCalls, 3);
    EXPECT_EQ(column->lastValue, Variant(QStringLiteral("3")));
    EXPECT_TRUE(other->textBox()->hasFocus());
}

// The refusal as the user meets it, with the real message box: every click elsewhere is one attempt to
// leave, told once by a box however it is answered, after which the user is back in the field with the
// text as typed. A box never opens another as it closes, and a text that reads lets the user go.
TEST_F(FieldFixture, ARefusedTextIsToldOncePerClickAndTheBoxLeavesTheUserInTheField)
{
    const Variant day = Variant::date(oleDateFromParts(QDate(2024, 3, 5), QTime()));
    const QString typed = QStringLiteral("12.0x.2024");
    const struct
    {
        const char *answers;
        bool byKey;
    } cases[] = {{"OK", false}, {"Escape", true}, {"Enter", true}};
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answers);
        txt *f = field(addTxt(QStringLiteral("txtDay%1").arg(n)));
        txt *other = field(addTxt(QStringLiteral("txtOther%1").arg(n++), nullptr, 600));
        showForm();
        f->setVarType(varTypeDate);
        f->ownDataFormat()->setType(StdDataFormat::fmtCustom);
        f->ownDataFormat()->setFormat(QStringLiteral("dd.mm.yyyy"));
        f->SetOriginalValue(day);
        f->letValue(day);
        f->textBox()->setFocus();
        f->setSelStart(0);
        f->setSelLength(100);
        QTest::keyClicks(f->textBox(), typed);

        MessageBoxWatcher boxes;
        if (!c.byKey)
            boxes.answerWith(QMessageBox::Ok);
        else
            boxes.answerWithKey(c.answers == std::string("Escape") ? Qt::Key_Escape : Qt::Key_Return);
        for (int click = 1; click <= 3; ++click) {
            QTest::mouseClick(other->textBox(), Qt::LeftButton);
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
            EXPECT_EQ(boxes.shown(), click) << "click " << click;
            EXPECT_EQ(f->Text(), typed) << "click " << click;
            EXPECT_TRUE(f->textBox()->hasFocus()) << "click " << click;
        }
        EXPECT_FALSE(boxes.overflowed());
        EXPECT_EQ(boxes.titles.front(), QStringLiteral("Illegal Input"));
        EXPECT_EQ(boxes.texts.front(),
                  QStringLiteral("\"12.0x.2024\" is not a date in the form dd.mm.yyyy."));
        // A text that reads lets the user go.
        f->setSelStart(0);
        f->setSelLength(100);
        QTest::keyClicks(f->textBox(), QStringLiteral("06.03.2024"));
        QTest::mouseClick(other->textBox(), Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_TRUE(other->textBox()->hasFocus());
        EXPECT_EQ(boxes.shown(), 3);
    }
}

// A value wider than its box is read from its start while nobody types into it, as the form view shows a
// record's date; in the box with the focus the caret stays where the typing left it.
TEST_F(FieldFixture, AValueWiderThanItsBoxShowsFromItsStartUntilTypedInto)
{
    txt *a = field(addTxt(QStringLiteral("txtA")));
    txt *narrow = field(addTxt(QStringLiteral("txtNarrow"), nullptr, 600));
    showForm();
    const QString wide = QStringLiteral("12 September 2023 14:00:00 and more words than the box holds");
    a->textBox()->setFocus();
    narrow->setText(wide);
    auto *box = qobject_cast<QLineEdit *>(narrow->textBox());
    ASSERT_TRUE(box);
    EXPECT_EQ(box->cursorPosition(), 0);

    box->setFocus();
    box->end(false);
    QTest::keyClicks(box, QStringLiteral("!"));
    EXPECT_EQ(box->text(), wide + QStringLiteral("!"));
    EXPECT_EQ(box->cursorPosition(), box->text().size());
}
