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

TEST_F(FieldFixture, RefusedInputKeepsTheFocusOnTheFaultAndOffersTheOldTextFromTheThirdTime)
{
    txt *f = field(addTxt(QStringLiteral("txtDay")));
    txt *other = field(addTxt(QStringLiteral("txtOther"), nullptr, 600));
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
        QTest::keyClicks(f->textBox(), text);
        QTest::keyClick(f->textBox(), Qt::Key_Tab);
    };
    // A letter in the month: the caret goes to the month, the rest is selected.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        typeAndLeave(QStringLiteral("12.0x.2024"));
        EXPECT_TRUE(f->textBox()->hasFocus()) << attempt;
        EXPECT_EQ(f->SelStart(), 3) << attempt;
        EXPECT_EQ(f->SelText(), QStringLiteral("0x.2024")) << attempt;
        EXPECT_TRUE((*presenter)->asked().empty()) << attempt;
    }

    (*presenter)->answer(vbNo);
    typeAndLeave(QStringLiteral("12.0x.2024"));
    ASSERT_EQ((*presenter)->asked().size(), 1u);
    const MessageBoxRequest &asked = (*presenter)->lastMessage();
    EXPECT_TRUE(
        asked.prompt.endsWith(QStringLiteral("\n\nDo you want to set the input back to \"05.03.2024\"?")))
        << asked.prompt.toStdString();
    EXPECT_TRUE(asked.prompt.contains(QStringLiteral("Input: 12.»0x.2024")));
    EXPECT_EQ(asked.title, QStringLiteral("Illegal Input"));
    EXPECT_EQ(asked.style, 308);
    EXPECT_EQ(f->Text(), QStringLiteral("12.0x.2024"));
    EXPECT_TRUE(f->textBox()->hasFocus());

    // Yes puts the old text back; from the fourth time on the focus may go as well.
    (*presenter)->answer(vbYes);
    typeAndLeave(QStringLiteral("x"));
    EXPECT_EQ(f->Text(), QStringLiteral("05.03.2024"));
    EXPECT_TRUE(other->textBox()->hasFocus());
    EXPECT_EQ(f->Value(), day);

    // A Null the field must not take is refused the same way, the caret left where it was; the count
    // of refusals in a row goes on.
    (*presenter)->answer(vbNo);
    f->textBox()->setFocus();
    f->setSelStart(0);
    f->setSelLength(100);
    QTest::keyClick(f->textBox(), Qt::Key_Delete);
    QTest::keyClick(f->textBox(), Qt::Key_Tab);
    EXPECT_TRUE(f->textBox()->hasFocus());
    EXPECT_EQ((*presenter)->asked().size(), 3u);
    // Reading the value validates the text in the box first, and passes the refusal on.
    (*presenter)->answer(vbNo);
    EXPECT_EQ(errorOf([&] { f->Value(); }), vbErr::TypeMismatch);
    EXPECT_EQ((*presenter)->unanswered(), 0);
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

// The refusal as the user meets it, with the real message box: every click elsewhere is one refusal, the
// third and later ones ask once each, and after the box the user is back in the field with the text as
// typed or, after Yes, the previous text; Yes from the fourth refusal on lets the user go where they
// clicked. A box never opens another as it closes.
TEST_F(FieldFixture, ARefusedTextAsksOncePerClickAndTheBoxLeavesTheUserInTheField)
{
    const Variant day = Variant::date(oleDateFromParts(QDate(2024, 3, 5), QTime()));
    const QString typed = QStringLiteral("12.0x.2024"), before = QStringLiteral("05.03.2024");
    const struct
    {
        const char *answers;
        int clicks;
        // The answer to the box of the third and of the fourth click; Escape is pressed, not clicked.
        QMessageBox::StandardButton third, fourth;
        const QString &textAfter;
        bool leaves;
    } cases[] = {
        {"No", 3, QMessageBox::No, QMessageBox::NoButton, typed, false},
        {"Yes", 3, QMessageBox::Yes, QMessageBox::NoButton, before, false},
        {"Escape", 3, QMessageBox::Escape, QMessageBox::NoButton, typed, false},
        {"No, then Yes", 4, QMessageBox::No, QMessageBox::Yes, before, true},
    };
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
        for (int click = 1; click <= c.clicks; ++click) {
            const QMessageBox::StandardButton answer = click == 4 ? c.fourth : c.third;
            if (answer == QMessageBox::Escape)
                boxes.answerWithKey(Qt::Key_Escape);
            else
                boxes.answerWith(answer);
            QTest::mouseClick(other->textBox(), Qt::LeftButton);
            QCoreApplication::processEvents();
            EXPECT_EQ(boxes.shown(), std::max(click - 2, 0)) << "click " << click;
        }
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        EXPECT_FALSE(boxes.overflowed());
        ASSERT_EQ(boxes.shown(), c.clicks - 2) << "a box opened again as it closed";
        EXPECT_EQ(boxes.titles.front(), QStringLiteral("Illegal Input"));
        EXPECT_EQ(f->Text(), c.textAfter);
        EXPECT_EQ((c.leaves ? other : f)->textBox()->hasFocus(), true);
        if (c.leaves)
            continue;
        // A text that reads lets the user go.
        f->setSelStart(0);
        f->setSelLength(100);
        QTest::keyClicks(f->textBox(), QStringLiteral("06.03.2024"));
        QTest::mouseClick(other->textBox(), Qt::LeftButton);
        EXPECT_TRUE(other->textBox()->hasFocus());
        EXPECT_EQ(boxes.shown(), c.clicks - 2);
    }
}
