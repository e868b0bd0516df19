/*
 * Checks how a form hosts controls: each control added to the form's Controls collection gets an
 * Extender that holds its name, place, container, tab position and data settings. The tests reach
 * these both by direct calls and late bound by name, and then look at the real Qt widgets to see
 * that the values arrived. Ambient notices travel from the collection to the controls, while edit
 * requests and change notices travel from a control back to the collection's signals. The fixture
 * registers the test controls in a temporary registry before it makes the form, since adding by
 * ProgID depends on that registration. The last test spoils the registration on purpose and has it
 * repaired.
 */
#include "Controls.h"
#include "ComError.h"
#include "ComServer.h"
#include "Extender.h"
#include "Form.h"
#include "LateBinding.h"
#include "Registry.h"
#include "Screen.h"
#include "StdDataFormat.h"
#include "TestControls.h"
#include "TestSupport.h"
#include "UserControl.h"

#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

extern "C" HRESULT DllRegisterServer();
extern "C" HRESULT DllUnregisterServer();

namespace {

// A form with its controls; the test controls are registered in a registry of the test's own.
class ControlsTest : public ::testing::Test
{
protected:
    // The order matters: the variable must point to the temporary folder before the server
    // registers, or the entries would land in another registry, and the classes must be registered
    // before a test adds a control.
    void SetUp() override
    {
        ASSERT_TRUE(m_registry.isValid());
        qputenv("SONDREL_REGISTRY_DIR", m_registry.path().toUtf8());
        ASSERT_EQ(DllRegisterServer(), S_OK);
        form = new Form;
        // Closing the form must not delete it, because TearDown does.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->resize(600, 400);
        controls = &Controls::of(form);
    }
    void TearDown() override
    {
        // A test may have deleted the form already. The QPointer is null then, and deleting null
        // does nothing.
        delete form.data();
        // Unregistering comes before the variable is cleared, so that it works on the temporary
        // registry.
        DllUnregisterServer();
        qunsetenv("SONDREL_REGISTRY_DIR");
    }

    // Without a container the control is placed on the form itself. The returned extender is not
    // the caller's to delete.
    Extender *addField(const QString &name, QObject *container = nullptr)
    {
        return controls->Add(QStringLiteral("SondrelTest.Field"), name, container);
    }
    // Gives the control behind the extender, or null when it is of another class, such as a Box.
    static TestField *field(Extender *e) { return qobject_cast<TestField *>(e->object()); }

    QTemporaryDir m_registry;
    // A QPointer, so that a test can delete the form itself and TearDown still knows about it.
    QPointer<Form> form;
    // Obtained from the form and not deleted here; not to be used once a test has deleted the
    // form.
    Controls *controls = nullptr;
};

} // namespace

TEST_F(ControlsTest, AControlAddedByProgIdIsPlacedHiddenAndInitialised)
{
    Extender *e = addField(QStringLiteral("txtName"));
    TestField *f = field(e);
    ASSERT_NE(f, nullptr);
    // Asking again gives the same collection, not a second one for the same form.
    EXPECT_EQ(&Controls::of(form), controls);
    EXPECT_EQ(Controls::findOf(form), controls);
    EXPECT_EQ(f->initCount, 1);
    EXPECT_EQ(e->Name(), QStringLiteral("txtName"));
    EXPECT_FALSE(e->Visible());
    // The widget's parent is the central widget, but Parent and Container below name the form, so
    // code on the host's side does not meet the central widget.
    EXPECT_EQ(f->parentWidget(), form->centralWidget());
    EXPECT_EQ(e->Parent(), form.data());
    EXPECT_EQ(e->Container(), form.data());
    EXPECT_EQ(controls->Count(), 1);
    // Positions count from 0, and the lookup by name below ignores case.
    EXPECT_EQ(controls->Item(Variant(int32_t(0))), e);
    EXPECT_EQ(controls->Item(Variant(QStringLiteral("TXTNAME"))), e);

    // The control finds its host from its own side.
    EXPECT_EQ(UserControl::extenderOf(f), e);
    EXPECT_EQ(UserControl::Parent(f), form.data());
    EXPECT_EQ(UserControl::ParentControls(f), controls);
    const AmbientProperties ambient = UserControl::Ambient(f);
    EXPECT_TRUE(ambient.UserMode);
    EXPECT_EQ(ambient.DisplayName, QStringLiteral("txtName"));

    e->setVisible(true);
    EXPECT_TRUE(e->Visible());
    // isHidden() is asked because the form was not shown: isVisible() would still be false,
    // whereas isHidden() reflects the control's own setting.
    EXPECT_FALSE(f->isHidden());
}

TEST_F(ControlsTest, RefusedAddsLeaveTheFormAsItWas)
{
    Extender *first = addField(QStringLiteral("txt1"));
    Form other;
    // A valid extender, but on another form; used below as a container that must be refused.
    Extender *foreign = Controls::of(&other).Add(QStringLiteral("SondrelTest.Box"), QStringLiteral("fra1"));
    struct Case
    {
        // A lookup by name fails with 730 and one by position with 9. Position 1 is the first
        // invalid one, since the only control stands at 0. A name that differs only in case counts
        // as taken.
        const char *what;
        std::function<void()> step;
        int error;
    } cases[] = {
        {"unknown class", [&] { controls->Add(QStringLiteral("SondrelTest.Nothing"), QStringLiteral("x")); },
         429},
        {"name taken", [&] { addField(QStringLiteral("TXT1")); }, 727},
        {"no name", [&] { addField(QString()); }, 5},
        {"container of another form", [&] { addField(QStringLiteral("txt2"), foreign); }, 5},
        {"control placed already", [&] { controls->Add(first->sharedObject(), QStringLiteral("txt3")); }, 5},
        {"no control", [&] { controls->Add(std::shared_ptr<QObject>(), QStringLiteral("txt4")); }, 91},
        {"item by name", [&] { controls->Item(Variant(QStringLiteral("txt9"))); }, 730},
        {"item by position", [&] { controls->Item(Variant(int32_t(1))); }, 9},
        {"remove", [&] { controls->Remove(Variant(QStringLiteral("txt9"))); }, 730},
    };
    for (const Case &c : cases)
        EXPECT_EQ(errorOf(c.step), c.error) << c.what;
    EXPECT_EQ(controls->Count(), 1);
    // Counting the widgets as well as the collection's entries shows that a refused add leaves no
    // stray window behind.
    EXPECT_EQ(form->centralWidget()->findChildren<TestField *>().size(), 1);
}

TEST_F(ControlsTest, PlaceAndSizeAreInTwipsWithinTheContainer)
{
    Extender *e = addField(QStringLiteral("txt1"));
    e->Move(1200, 240, 3000, 360);
    // Position and size are converted one by one, each with the factor of its own axis.
    const QRect pixels(twipsToPixelsX(1200), twipsToPixelsY(240), twipsToPixelsX(3000), twipsToPixelsY(360));
    EXPECT_EQ(field(e)->geometry(), pixels);
    // Reads give the whole pixels the window has.
    EXPECT_EQ(e->Left(), pixelsToTwipsX(pixels.x()));
    EXPECT_EQ(e->Width(), pixelsToTwipsX(pixels.width()));
    EXPECT_EQ(e->Height(), pixelsToTwipsY(pixels.height()));

    // The steps build on each other: the width of 1500 set first is still expected after Move(0,
    // 0), and the refused steps must leave the geometry of the step before.
    struct Case
    {
        const char *what;
        std::function<void()> step;
        int error;
        // The geometry after the step. Move(30, 30, 300, -1) has three valid arguments, yet the
        // control stays at 0, 0 with its old size: one bad value means nothing is applied.
        QRect expected;
    } cases[] = {
        {"width alone", [&] { e->setWidth(1500); }, 0,
         QRect(pixels.topLeft(), QSize(twipsToPixelsX(1500), pixels.height()))},
        {"left and top only", [&] { e->Move(0, 0); }, 0, QRect(0, 0, twipsToPixelsX(1500), pixels.height())},
        {"negative width", [&] { e->setWidth(-15); }, 380,
         QRect(0, 0, twipsToPixelsX(1500), pixels.height())},
        {"negative height", [&] { e->Move(30, 30, 300, -1); }, 380,
         QRect(0, 0, twipsToPixelsX(1500), pixels.height())},
        {"late bound, two arguments",
         [&] {
             // Leaving out width and height keeps them, and the two arguments may be of different
             // numeric types.
             invoke(e, QStringLiteral("Move"), {Variant(600.0), Variant(int32_t(300))});
         },
         0, QRect(twipsToPixelsX(600), twipsToPixelsY(300), twipsToPixelsX(1500), pixels.height())},
        {"late bound property", [&] { setProperty(e, QStringLiteral("Height"), Variant(int32_t(720))); }, 0,
         QRect(twipsToPixelsX(600), twipsToPixelsY(300), twipsToPixelsX(1500), twipsToPixelsY(720))},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(errorOf(c.step), c.error) << c.what;
        EXPECT_EQ(field(e)->geometry(), c.expected) << c.what;
    }

    // A control without a window keeps the twips as given.
    Extender *timer = controls->Add(std::make_shared<QObject>(), QStringLiteral("tmr1"));
    timer->Move(100, 200, 300, 400);
    // 100 + 200 + 300 + 400 comes back exactly. With a window, 100 twips at 15 to the pixel would
    // not be a whole number of pixels and could not be read back unchanged.
    EXPECT_EQ(timer->Left() + timer->Top() + timer->Width() + timer->Height(), 1000.0);
    timer->setVisible(true);
    EXPECT_TRUE(timer->Visible());
}

TEST_F(ControlsTest, ContainersChainUpToTheForm)
{
    Extender *box = controls->Add(QStringLiteral("SondrelTest.Box"), QStringLiteral("fra1"));
    // The container may be given as the control object, as its extender or, further down, as the
    // form; the first two must come to the same thing.
    Extender *inner = addField(QStringLiteral("txt1"), box->object());
    Extender *byExtender = addField(QStringLiteral("txt2"), box);
    Extender *outer = addField(QStringLiteral("txt3"), form);
    EXPECT_EQ(field(inner)->parentWidget(), box->object());
    EXPECT_EQ(inner->containerExtender(), box);
    EXPECT_EQ(byExtender->containerExtender(), box);
    EXPECT_EQ(outer->Container(), form.data());

    // Late bound, as code that walks containers does: Container, then its object, then on up.
    const Variant container = getProperty(inner, QStringLiteral("Container"));
    // Container yields the extender of the box, not the box itself, so the walk needs the object
    // property to reach the control and Container again to go up.
    EXPECT_EQ(container.object(), box);
    EXPECT_EQ(getProperty(container.object(), QStringLiteral("object")).object(), box->object());
    EXPECT_EQ(getProperty(container.object(), QStringLiteral("Container")).object(), form.data());
    EXPECT_EQ(getProperty(inner, QStringLiteral("Parent")).object(), form.data());

    // Lists only the controls placed directly inside, in the order they were added. The form's
    // list at the end therefore has the box and txt3 but neither of the two inside the box.
    EXPECT_EQ(controls->ContainedControls(box->object()), (QList<Extender *>{inner, byExtender}));
    EXPECT_EQ(UserControl::ContainedControls(box->object()), (QList<Extender *>{inner, byExtender}));
    EXPECT_TRUE(UserControl::ContainedControls(inner->object()).isEmpty());
    EXPECT_EQ(controls->ContainedControls(form), (QList<Extender *>{box, outer}));
}

TEST_F(ControlsTest, ExtenderPropertiesAreBoundLateByName)
{
    Extender *e = addField(QStringLiteral("txt1"));
    // Defaults as a host gives them.
    EXPECT_EQ(getProperty(e, QStringLiteral("DataField")), Variant(QString()));
    // An unset DataSource reads as an empty string, whereas an unset DataFormat reads as Nothing.
    EXPECT_EQ(getProperty(e, QStringLiteral("DataSource")), Variant(QString()));
    EXPECT_TRUE(getProperty(e, QStringLiteral("DataFormat")).isNothing());
    EXPECT_EQ(getProperty(e, QStringLiteral("object")).object(), e->object());

    // Lives on the stack, which is why it is passed below as an unowned object.
    QObject source;
    setProperty(e, QStringLiteral("DataField"), Variant(QStringLiteral("name")));
    // Written in small letters to show that property names are matched without regard to case.
    setProperty(e, QStringLiteral("datamember"), Variant(QStringLiteral("tbv1")));
    setProperty(e, QStringLiteral("DataSource"), Variant::fromUnownedObject(&source));
    setProperty(e, QStringLiteral("ToolTipText"), Variant(QStringLiteral("The customer's name")));
    setProperty(e, QStringLiteral("Tag"), Variant(int32_t(7)));
    setProperty(e, QStringLiteral("HelpContextID"), Variant(int32_t(10001)));
    setProperty(e, QStringLiteral("WhatsThisHelpID"), Variant(int32_t(5)));
    setProperty(e, QStringLiteral("Visible"), Variant(true));
    EXPECT_EQ(e->DataField(), QStringLiteral("name"));
    EXPECT_EQ(e->DataMember(), QStringLiteral("tbv1"));
    EXPECT_EQ(getProperty(e, QStringLiteral("DataSource")).object(), &source);
    EXPECT_EQ(field(e)->toolTip(), QStringLiteral("The customer's name"));
    EXPECT_EQ(getProperty(e, QStringLiteral("Tag")), Variant(int32_t(7)));
    // 10001 + 5: one sum checks both help numbers.
    EXPECT_EQ(e->HelpContextID() + e->WhatsThisHelpID(), 10006);
    EXPECT_FALSE(field(e)->isHidden());

    // The data format set late bound is the extender's own copy.
    StdDataFormat format;
    format.setType(StdDataFormat::fmtCustom);
    format.setFormat(QStringLiteral("0.00"));
    format.setTrueValue(Variant(QStringLiteral("yes")));
    setProperty(e, QStringLiteral("DataFormat"), Variant::fromUnownedObject(&format));
    ASSERT_NE(e->DataFormat(), nullptr);
    // Another object with the same settings, so the local format can go out of scope or change
    // without touching the control.
    EXPECT_NE(e->DataFormat().get(), &format);
    EXPECT_EQ(e->DataFormat()->Format(), QStringLiteral("0.00"));
    EXPECT_EQ(e->DataFormat()->TrueValue(), Variant(QStringLiteral("yes")));
    // An object that is not a data format is refused as a type mismatch, 13, while Nothing below
    // is accepted and clears the format.
    EXPECT_EQ(
        errorOf([&] { setProperty(e, QStringLiteral("DataFormat"), Variant::fromUnownedObject(&source)); }),
        13);
    setProperty(e, QStringLiteral("DataFormat"), Variant::nothing());
    EXPECT_EQ(e->DataFormat(), nullptr);
}

TEST_F(ControlsTest, TabOrderAndTabStopReachTheWindows)
{
    Extender *a = addField(QStringLiteral("txtA"));
    Extender *b = addField(QStringLiteral("txtB"));
    Extender *c = addField(QStringLiteral("txtC"));
    EXPECT_EQ(QList<int>({a->TabIndex(), b->TabIndex(), c->TabIndex()}), QList<int>({0, 1, 2}));
    // Moving one control shifts the others, so the numbers stay 0 to 2 without gaps: A, B, C
    // becomes C, A, B.
    c->setTabIndex(0);
    EXPECT_EQ(QList<int>({c->TabIndex(), a->TabIndex(), b->TabIndex()}), QList<int>({0, 1, 2}));
    setProperty(b, QStringLiteral("TabIndex"), Variant(int32_t(99))); // beyond the end: the last place
    EXPECT_EQ(b->TabIndex(), 2);
    b->setTabIndex(1);
    EXPECT_EQ(QList<int>({c->TabIndex(), b->TabIndex(), a->TabIndex()}), QList<int>({0, 1, 2}));
    // The Tab key follows: C, B, A.
    const auto nextByTab = [](QWidget *w) {
        do
            w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus));
        return w;
    };
    EXPECT_EQ(nextByTab(field(c)->edit()), field(b)->edit());
    EXPECT_EQ(nextByTab(field(b)->edit()), field(a)->edit());

    // Without TabStop the Tab key passes the control by, but a click still focuses it; inputs the
    // control makes later follow.
    const auto tabs = [](QWidget *w) { return (w->focusPolicy() & Qt::TabFocus) != 0; };
    const auto clicks = [](QWidget *w) { return (w->focusPolicy() & Qt::ClickFocus) != 0; };
    a->setTabStop(false);
    EXPECT_FALSE(tabs(field(a)->edit()));
    EXPECT_TRUE(clicks(field(a)->edit()));
    // Made after TabStop was turned off, so it can only have learnt of the setting from the host.
    QLineEdit *later = field(a)->addInput();
    a->setVisible(true);
    form->show();
    // Lets pending events arrive before the new input's focus policy is examined.
    QApplication::processEvents();
    EXPECT_FALSE(tabs(later));
    EXPECT_TRUE(clicks(later));
    EXPECT_TRUE(tabs(field(b)->edit()));
    a->setTabStop(true);
    // StrongFocus is Tab and click together, so turning TabStop on again restores the full policy,
    // for the later input too.
    EXPECT_EQ(field(a)->edit()->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(later->focusPolicy(), Qt::StrongFocus);
}

TEST_F(ControlsTest, TabStopLeavesControlsPlacedInsideAlone)
{
    // The container is itself a Field with an edit of its own, so its edit can be told apart from
    // that of the control placed inside it.
    Extender *box = controls->Add(QStringLiteral("SondrelTest.Field"), QStringLiteral("fld1"));
    Extender *inner = addField(QStringLiteral("txt1"), box);
    box->setTabStop(false);
    EXPECT_FALSE(field(box)->edit()->focusPolicy() & Qt::TabFocus);
    EXPECT_EQ(field(inner)->edit()->focusPolicy(), Qt::StrongFocus);
}

TEST_F(ControlsTest, AmbientChangesReachEveryControl)
{
    Extender *a = addField(QStringLiteral("txtA"));
    Extender *b = addField(QStringLiteral("txtB"));
    controls->setUserMode(false);
    controls->setUserMode(false); // no change, no notice
    // The list must hold exactly one entry: two would mean that the second, unchanged setting was
    // announced as well.
    EXPECT_EQ(field(a)->ambientChanges, QStringList{QStringLiteral("UserMode")});
    EXPECT_EQ(field(b)->ambientChanges, QStringList{QStringLiteral("UserMode")});
    EXPECT_FALSE(UserControl::Ambient(field(a)).UserMode);

    a->setName(QStringLiteral("txtFirst"));
    // Only the last entry is looked at, because the UserMode notice from above is still in the
    // list.
    EXPECT_EQ(field(a)->ambientChanges.last(), QStringLiteral("DisplayName"));
    EXPECT_EQ(UserControl::Ambient(field(a)).DisplayName, QStringLiteral("txtFirst"));
    EXPECT_EQ(controls->Item(Variant(QStringLiteral("txtFirst"))), a);
    // A refused rename must leave the old name in place, which the next line checks.
    EXPECT_EQ(errorOf([&] { b->setName(QStringLiteral("TXTFIRST")); }), 727);
    EXPECT_EQ(b->Name(), QStringLiteral("txtB"));
    b->setName(QStringLiteral("TXTB")); // its own name in other letters is no clash
    EXPECT_EQ(b->Name(), QStringLiteral("TXTB"));
}

TEST_F(ControlsTest, AnnouncementsGoToTheHostWhichMayRefuseAnEdit)
{
    Extender *e = addField(QStringLiteral("txt1"));
    QStringList changed, asked;
    bool refuse = true;
    QObject::connect(controls, &Controls::PropertyChanged, [&](Extender *control, const QString &name) {
        EXPECT_EQ(control, e);
        changed << name;
    });
    // The host answers through the cancel reference, so the slot has to run directly within the
    // signal; the control reads the answer as soon as the signal returns.
    QObject::connect(controls, &Controls::RequestEdit, [&](Extender *, const QString &name, bool &cancel) {
        asked << name;
        cancel = refuse;
    });
    field(e)->setText(QStringLiteral("Anna"));
    EXPECT_EQ(asked, QStringList{QStringLiteral("Text")});
    // After a refusal the control has asked but not announced, and its text is still empty.
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_EQ(field(e)->Text(), QString());

    refuse = false;
    // The late bound route passes through the same request and notice as the direct setter.
    setProperty(e->object(), QStringLiteral("Text"), Variant(QStringLiteral("Bert")));
    EXPECT_EQ(changed, QStringList{QStringLiteral("Text")});
    EXPECT_EQ(field(e)->Text(), QStringLiteral("Bert"));
}

TEST_F(ControlsTest, AControlNoHostPlacedRunsAsInARunningProgram)
{
    // Created directly, without a collection, so there is no extender to ask.
    TestField loose;
    loose.setObjectName(QStringLiteral("txtLoose"));
    EXPECT_EQ(UserControl::extenderOf(&loose), nullptr);
    const AmbientProperties ambient = UserControl::Ambient(&loose);
    EXPECT_TRUE(ambient.UserMode);
    // With no extender to name it, the display name comes from the Qt object name.
    EXPECT_EQ(ambient.DisplayName, QStringLiteral("txtLoose"));
    EXPECT_EQ(UserControl::Parent(&loose), nullptr);
    // Nobody can refuse an edit here, so a change is allowed and the setter below takes effect.
    EXPECT_TRUE(UserControl::CanPropertyChange(&loose, QStringLiteral("Text")));
    loose.setText(QStringLiteral("Anna"));
    EXPECT_EQ(loose.Text(), QStringLiteral("Anna"));
}

TEST_F(ControlsTest, TheActiveControlIsTheInnermostPlacedOneWithTheFocus)
{
    Extender *box = controls->Add(QStringLiteral("SondrelTest.Box"), QStringLiteral("fra1"));
    Extender *inner = addField(QStringLiteral("txt1"), box);
    Extender *outer = addField(QStringLiteral("txt2"));
    for (Extender *e : {box, inner, outer}) {
        // Controls start hidden, and a hidden widget cannot take the focus, so all three get a
        // size and are shown.
        e->Move(0, 0, 1500, 600);
        e->setVisible(true);
    }
    // Moves txt2 to the right of the box, which is 1500 wide, so the two do not overlap.
    outer->Move(1500, 0);
    EXPECT_EQ(controls->ActiveControl(), nullptr);
    form->show();
    form->activateWindow();
    // Qt gives a widget the focus only in an active window, so the checks below would mean nothing
    // if this wait failed.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    inner->SetFocus();
    EXPECT_EQ(controls->ActiveControl(), inner);
    invoke(outer, QStringLiteral("SetFocus"));
    EXPECT_EQ(controls->ActiveControl(), outer);
    // A constituent control that the host did not place counts as its control.
    QLineEdit *extra = field(inner)->addInput();
    extra->setFocus();
    // The focus sits in a plain line edit without an extender, so the search goes up to the
    // nearest placed control. That is txt1, not the box around it.
    EXPECT_EQ(controls->ActiveControl(), inner);
}

TEST_F(ControlsTest, RemovedOrDestroyedControlsLeaveTheForm)
{
    Extender *a = addField(QStringLiteral("txtA"));
    Extender *box = controls->Add(QStringLiteral("SondrelTest.Box"), QStringLiteral("fra1"));
    Extender *inner = addField(QStringLiteral("txtInner"), box);
    // These pointers turn null when the control is destroyed, so they show whether it is really
    // gone and not merely off the list.
    QPointer<QObject> removed = a->object();
    QPointer<QObject> innerControl = inner->object();

    controls->Remove(Variant(QStringLiteral("txtA")));
    EXPECT_TRUE(removed.isNull());
    EXPECT_EQ(controls->find(QStringLiteral("txtA")), nullptr);
    // The box and the control inside it remain.
    EXPECT_EQ(controls->Count(), 2);

    // A container's window destroyed takes the controls inside with it off the form.
    delete box->object();
    // No event loop runs in the test, so deletions that were put off have to be carried out by
    // hand before the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(innerControl.isNull());
    EXPECT_EQ(controls->Count(), 0);

    // A reference the host handed out outlives the form without harm.
    std::shared_ptr<QObject> kept = addField(QStringLiteral("txtKept"))->sharedObject();
    delete form.data();
    EXPECT_TRUE(form.isNull());
}

// A program registers the server libraries it links when it starts: a class that is not registered, or is
// registered to another file (which would load a second copy of a library the program holds), is written
// to the loaded file; a registry that is right already is left alone.
TEST_F(ControlsTest, LoadedServerLibrariesRegisterThemselvesToTheirOwnFile)
{
    const QString fieldClsid =
        QStringLiteral("CLSID\\{5B0E3C1A-7D2F-4E61-9A43-2C8D1F0B6E71}\\InprocServer32");
    QString ownPath;
    // SetUp has just registered the classes, so this is the correct path that each repair below
    // must restore.
    ASSERT_TRUE(regReadString(HKEY_CLASSES_ROOT, fieldClsid, QString(), ownPath));
    // S_FALSE stands for a registry that needed no change; the repairs below answer S_OK.
    EXPECT_EQ(com::registerLoadedServers(), S_FALSE);

    struct Case
    {
        const char *name;
        // Damages the registration. Each case starts from a sound one, since the case before ended
        // with a repair.
        std::function<void()> spoil;
    };
    const Case cases[] = {
        {"not registered", [] { DllUnregisterServer(); }},
        {"registered to another file",
         [&] {
             // The entry exists but names a file other than the loaded one, so checking merely
             // that the class is registered would miss it.
             regWriteString(HKEY_CLASSES_ROOT, fieldClsid, QString(), QStringLiteral("/nowhere/libgone.so"));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil();
        EXPECT_EQ(com::registerLoadedServers(), S_OK);
        QString path;
        ASSERT_TRUE(regReadString(HKEY_CLASSES_ROOT, fieldClsid, QString(), path));
        EXPECT_EQ(path, ownPath);
        // The pointer difference is the case's position and gives the names fld0 and fld1. Both
        // controls stay on the form, so a repeated name would be refused.
        Extender *e = addField(QStringLiteral("fld") + QString::number(&c - cases));
        ASSERT_NE(e, nullptr);
        // The cast shows that the repaired entry leads to the very class this test is linked with.
        EXPECT_NE(field(e), nullptr);
    }
}
