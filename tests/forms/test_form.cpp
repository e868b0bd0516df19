/*
 * Drives forms, MDI windows and menus through their public calls and checks state and event order
 * afterwards. ProbeForm records the events a form raises and can refuse to close, so a test reads
 * its log once a blocking call or an Unload has returned. Timers end the waiting calls from inside
 * their own event loops, and pending deletions are flushed by hand where a test needs the object
 * gone. Focus and activation tests make a window active first, because Qt gives keyboard focus
 * only within the active window. Later tests cover twips, the hourglass cursor and the collection
 * of loaded forms.
 */
#include "ComError.h"
#include "Form.h"
#include "MdiForm.h"
#include "MenuItem.h"
#include "Presenter.h"
#include "Screen.h"
#include "TestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A form that records its events and can refuse to close.
class ProbeForm : public Form
{
    Q_OBJECT
public:
    using Form::Form;
    // Events are appended in the order they arrive, and tests compare the complete list, so an
    // extra or repeated event fails them too.
    QStringList log;
    // Form_QueryUnload copies this into its cancel argument. A nonzero value refuses the unload
    // and stays in force until the test sets it back to 0.
    int refuseQuery = 0;
    // Starts at -1 so that a form nobody has asked to close differs from one asked with a real
    // mode.
    int lastUnloadMode = -1;
    int openedIndex = -1;

public slots:
    // Menu items find their handler by the item's name followed by _Click. It has to be a slot,
    // since the lookup by name needs an entry in the meta-object.
    void mnuFOpen_Click() { log << QStringLiteral("open"); }
    // Takes an index because its menu item is an element of an array; the index tells which
    // element was chosen.
    void mnuFRecent_Click(int index) { openedIndex = index; }

protected:
    void Form_Load() override { log << QStringLiteral("load"); }
    void Form_QueryUnload(int &cancel, int mode) override
    {
        lastUnloadMode = mode;
        log << QStringLiteral("query");
        cancel = refuseQuery;
    }
    void Form_Unload(int &) override { log << QStringLiteral("unload"); }
};

TEST(FormTest, PopReturnsWhenTheFormHidesItself)
{
    ProbeForm f;
    // Pop blocks, so the hiding is queued beforehand and runs in the event loop that Pop keeps
    // turning. Without the timer the test would never get past the next line.
    QTimer::singleShot(20, &f, [&f] { f.Hide(); });
    f.Pop();
    EXPECT_FALSE(f.Visible());
    // Hiding ends the wait but is no unload: neither "query" nor "unload" may appear beside
    // "load".
    EXPECT_EQ(f.log, QStringList{QStringLiteral("load")});
}

TEST(FormTest, PopReturnsWhenTheFormIsUnloadedWhileWaiting)
{
    // Unloading deletes this form, so it lives on the heap and is watched by a QPointer, which
    // turns null when the object dies.
    QPointer<ProbeForm> f = new ProbeForm;
    QTimer::singleShot(20, f, [f] { f->Unload(); });
    f->Pop();
    DoEvents();
    // Qt holds deferred deletions back until control returns to a suitable event loop. Asking for
    // that event type explicitly carries them out here, before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(f.isNull());
}

TEST(FormTest, ModalShowReturnsWhenTheFormHidesAndPositionsAreInTwips)
{
    ProbeForm f;
    f.Move(1500, 1500, 6000, 4500);
    // Positions are kept in whole pixels, so a value read back may differ from the one given by up
    // to a pixel. At 96 dots per inch a pixel is 15 twips and 1500 twips are exactly 100 pixels.
    EXPECT_NEAR(f.Left(), 1500, Screen::TwipsPerPixelX());
    EXPECT_NEAR(f.Width(), 6000, Screen::TwipsPerPixelX());
    QTimer::singleShot(20, &f, [&f] {
        // Modality can be checked only while Show is still waiting, hence inside the timer's
        // function and ahead of the Hide that ends the wait.
        EXPECT_EQ(QApplication::activeModalWidget(), &f);
        f.Hide();
    });
    f.Show(vbModal);
    EXPECT_FALSE(f.Visible());
    // The modality is taken off again with the hiding, so a later plain Show of the same form
    // would not block other windows.
    EXPECT_EQ(f.windowModality(), Qt::NonModal);
}

TEST(FormTest, UnloadAsksAndCanBeRefused)
{
    // The form is still read after the Unload that succeeds, which works because its deletion is
    // deferred and not done inside the call.
    auto *f = new ProbeForm;
    f->Show();
    f->refuseQuery = 1;
    EXPECT_FALSE(f->Unload());
    EXPECT_TRUE(f->Visible());
    EXPECT_TRUE(Forms().contains(f));
    f->refuseQuery = 0;
    EXPECT_TRUE(f->Unload());
    EXPECT_EQ(f->lastUnloadMode, vbFormCode);
    EXPECT_FALSE(Forms().contains(f));
    // Two queries but one unload: the refused attempt stopped after the question, and the accepted
    // one went on to Form_Unload.
    EXPECT_EQ(f->log, (QStringList{"load", "query", "query", "unload"}));
}

TEST(FormTest, UserCloseGoesThroughQueryUnload)
{
    auto *f = new ProbeForm;
    f->Show();
    f->refuseQuery = 1;
    f->close();
    EXPECT_TRUE(f->Visible());
    // The mode tells the form who asks. Closing the window as a user does gives vbFormControlMenu,
    // while Unload called from code gives vbFormCode.
    EXPECT_EQ(f->lastUnloadMode, vbFormControlMenu);
    f->refuseQuery = 0;
    f->close();
    EXPECT_FALSE(f->Visible());
}

TEST(FormTest, MdiChildrenAreListedArrangedAndAskedWhenTheParentCloses)
{
    auto *main = new MdiForm;
    main->resize(800, 600);
    main->Show();
    auto *a = new ProbeForm;
    auto *b = new ProbeForm;
    a->setCaption(QStringLiteral("A"));
    b->setCaption(QStringLiteral("B"));
    // The parent is set before the child is shown, so Show opens it inside the document area and
    // not as a window of its own.
    a->setMdiParent(main);
    b->setMdiParent(main);
    a->Show();
    b->Show();
    EXPECT_EQ(main->children(), (QList<Form *>{a, b}));
    EXPECT_EQ(main->ActiveForm(), b);
    // Screen::ActiveForm starts from the application's active window. With the main window active
    // it has to answer with the active child, not with the main window itself.
    QApplication::setActiveWindow(main);
    EXPECT_EQ(Screen::ActiveForm(), b);

    // The window menu lists the visible children, the active one checked, and activates on choice.
    MenuItem *window = main->addMenu(QStringLiteral("mnuWindow"), QStringLiteral("&Window"));
    window->addItem(QStringLiteral("mnuCascade"), QStringLiteral("&Cascade"));
    main->setWindowListMenu(window);
    // The window list is built when the menu is about to open. Emitting the signal by hand builds
    // it without putting a menu on the screen.
    emit window->menu()->aboutToShow();
    QStringList listed;
    QAction *entryA = nullptr;
    // Separators and the Cascade item are skipped, which leaves the entries made for the children.
    // A checked entry gets " *" appended so that one list comparison covers text, order and check
    // mark.
    for (QAction *act : window->menu()->actions())
        if (!act->isSeparator() && act != main->menu(QStringLiteral("mnuCascade"))->action()) {
            listed << act->text() + (act->isChecked() ? QStringLiteral(" *") : QString());
            if (act->text().endsWith(QLatin1String(" A")))
                entryA = act;
        }
    // Each entry carries its number as the access key ahead of the caption. B was shown last, so B
    // is the checked one.
    EXPECT_EQ(listed, (QStringList{QStringLiteral("&1 A"), QStringLiteral("&2 B *")}));
    ASSERT_NE(entryA, nullptr);
    entryA->trigger();
    EXPECT_EQ(main->ActiveForm(), a);
    emit window->menu()->aboutToShow(); // rebuilding does not pile up entries
    // Cascade, one separator and two children make 4 actions. Had the second aboutToShow added its
    // entries to the old ones there would be more.
    EXPECT_EQ(window->menu()->actions().size(), 4);

    main->Arrange(vbTileVertical);
    // Vertical tiling puts the children side by side: the same top edge, with A to the left of B.
    // Horizontal tiling below swaps the two axes.
    EXPECT_EQ(a->subWindow()->y(), b->subWindow()->y());
    EXPECT_LT(a->subWindow()->x(), b->subWindow()->x());
    main->Arrange(vbTileHorizontal);
    EXPECT_EQ(a->subWindow()->x(), b->subWindow()->x());
    EXPECT_LT(a->subWindow()->y(), b->subWindow()->y());

    // Closing the main window asks its children as well. One refusal keeps the main window open,
    // and the mode vbFormMDIForm tells the child that its parent is what closes.
    b->refuseQuery = 1;
    main->close();
    EXPECT_TRUE(main->Visible());
    EXPECT_EQ(b->lastUnloadMode, vbFormMDIForm);
    b->refuseQuery = 0;
    main->close();
    EXPECT_FALSE(main->Visible());
    EXPECT_TRUE(a->log.contains(QStringLiteral("unload")));
}

// A form laid out by hand: its controls sit where they are put and ask for no size of their own.
class HandLaidForm : public ProbeForm
{
public:
    HandLaidForm()
    {
        // A plain widget without a layout has no size hint, so nothing in the content can tell the
        // window how large to open. The size given to Move has to decide.
        auto *client = new QWidget(this);
        setCentralWidget(client);
        auto *box = new QLineEdit(client);
        box->move(10, 10);
    }
};

// A form whose layout lets its one control take whatever room there is.
class StretchedForm : public ProbeForm
{
public:
    StretchedForm()
    {
        auto *client = new QWidget(this);
        auto *layout = new QVBoxLayout(client);
        auto *list = new QListWidget(client);
        list->setMinimumSize(0, 0);
        // With no minimum and an ignored size hint the list adds nothing to the size the layout
        // asks for. A window sized by that hint would shrink to little more than the button.
        list->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        layout->addWidget(list, 1);
        layout->addWidget(new QPushButton(QStringLiteral("OK"), client));
        setCentralWidget(client);
    }
};

TEST(FormTest, AChildOpensAtTheSizeItWasGivenInsideTheDocumentArea)
{
    MdiForm main;
    main.resize(900, 700);
    main.Show();
    // Read after the main window is shown, when its layout has given the document area its real
    // size. The expected frames are measured against it.
    const QSize area = main.mdiArea()->viewport()->size();
    struct Case
    {
        const char *name;
        // A function and not a finished form, so that a case's form is made in its own turn of the
        // loop and none exists while an earlier case runs.
        std::function<ProbeForm *()> make;
        double width, height; // twips given before the window opens; negative: none
        int state;
        QSize frame; // pixels expected; empty: the whole document area
    } cases[] = {
        {"laid out by hand", [] { return new HandLaidForm; }, 6000, 4500, vbNormal,
         QSize(twipsToPixelsX(6000), twipsToPixelsY(4500))},
        {"a layout that would shrink it", [] { return new StretchedForm; }, 7710, 4755, vbNormal,
         QSize(twipsToPixelsX(7710), twipsToPixelsY(4755))},
        {"larger than the document area", [] { return new HandLaidForm; }, 60000, 45000, vbNormal, area},
        {"maximized before it opened", [] { return new StretchedForm; }, 6000, 4500, vbMaximized, area},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProbeForm *f = c.make();
        // The place is passed as -1, meaning none is given, so only the size counts and the
        // document area chooses the position.
        f->Move(-1, -1, c.width, c.height);
        f->setMdiParent(&main);
        f->setWindowState(c.state);
        // The state is checked before the window opens and again afterwards, since opening must
        // not reset what was asked for earlier.
        EXPECT_EQ(f->WindowState(), c.state);
        f->Show();
        QMdiSubWindow *sub = f->subWindow();
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(f->WindowState(), c.state);
        // An expected frame larger than the document area is cut down to it. At 96 dots per inch
        // 60000 twips are 4000 pixels, far wider than the 900 pixel main window.
        EXPECT_EQ(sub->size(), c.frame.boundedTo(area));
        EXPECT_TRUE(QRect(QPoint(0, 0), area).contains(sub->geometry()))
            << sub->geometry().x() << "," << sub->geometry().y();
        // The window shows its controls, not a title bar with nothing under it.
        EXPECT_GT(f->centralWidget()->height(), sub->height() / 2);
        EXPECT_GT(f->centralWidget()->width(), sub->width() * 3 / 4);
        f->Unload();
        // The unloaded child is deleted now, so the next case opens into an empty document area.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST(FormTest, HidingTheMaximizedChildLeavesTheDocumentAreaMaximized)
{
    auto *main = new MdiForm;
    main->resize(900, 700);
    main->Show();
    auto *a = new ProbeForm;
    auto *b = new ProbeForm;
    auto *c = new ProbeForm;
    for (ProbeForm *f : {a, b, c}) {
        f->setMdiParent(main);
        f->Show();
    }
    b->setWindowState(vbMaximized);
    ASSERT_EQ(main->ActiveForm(), b);
    // A window that hides itself (a designer handing its work on) leaves another one maximized, not
    // every window at its normal size.
    b->Hide();
    QCoreApplication::processEvents();
    // The test leaves open whether a or c takes over. It requires only that some other child
    // becomes active and inherits the maximized state.
    Form *next = main->ActiveForm();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, b);
    EXPECT_EQ(next->WindowState(), vbMaximized);
    // A child that is not maximized hides without changing the others.
    next->setWindowState(vbNormal);
    // Picks the remaining child that is neither b nor the active one, so that its hiding involves
    // no maximized window.
    Form *other = next == a ? c : a;
    other->Hide();
    EXPECT_EQ(next->WindowState(), vbNormal);
    main->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Three children of a main window, each with a box made with it, worked in by a click into the box in
// the order a case gives.
struct WorkedChildren
{
    MdiForm *main = new MdiForm;
    ProbeForm *kids[3] = {};
    QLineEdit *boxes[3] = {};

    WorkedChildren()
    {
        main->resize(900, 700);
        main->Show();
        // Setting the focus in an inactive window only notes the widget for later. The window is
        // made active first so that workIn really moves the focus.
        QApplication::setActiveWindow(main);
        for (int i = 0; i < 3; ++i) {
            kids[i] = new ProbeForm;
            kids[i]->setCaption(QString(QChar(u'A' + i)));
            boxes[i] = new QLineEdit(kids[i]);
            kids[i]->setCentralWidget(boxes[i]);
            kids[i]->setMdiParent(main);
            kids[i]->Show();
        }
    }
    // Closing unloads the main window together with its children, and flushing the deferred
    // deletions keeps windows of one case out of the next.
    ~WorkedChildren()
    {
        main->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Focuses the boxes in turn, as clicks would, so the last index ends up as the active child
    // and the one before it as the previously worked one.
    void workIn(const std::vector<int> &order)
    {
        for (int i : order)
            boxes[i]->setFocus(Qt::MouseFocusReason);
    }
    // Accepts focus on any widget within the child, not just its box. No focus anywhere counts as
    // false.
    bool focusIn(int i) const
    {
        QWidget *focus = QApplication::focusWidget();
        return focus && kids[i]->isAncestorOf(focus);
    }
};

TEST(FormTest, AChildThatHidesHandsTheActivationToTheChildWorkedInBeforeIt)
{
    struct Case
    {
        const char *name;
        std::vector<int> worked; // the last one hides
        int next;
    } cases[] = {
        {"the one made after it was worked in before", {0, 2, 1}, 2},
        {"the one made first was worked in before", {2, 0, 1}, 0},
        {"the last made hides", {1, 0, 2}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WorkedChildren w;
        w.workIn(c.worked);
        const int hiding = c.worked.back();
        ASSERT_EQ(w.main->ActiveForm(), w.kids[hiding]);
        w.kids[hiding]->Hide();
        QCoreApplication::processEvents();
        EXPECT_EQ(w.main->ActiveForm(), w.kids[c.next]);
        EXPECT_TRUE(w.focusIn(c.next));
        // The record of the last worked child has to move along with the activation, or the next
        // hiding would start from a child no longer in use.
        EXPECT_EQ(w.main->LastWorkedChild(), w.kids[c.next]);
    }
}

TEST(FormTest, AWindowThatClosesGivesTheActivationBackToTheChildWorkedIn)
{
    // A dialog over the main window while the control the user left in the child is hidden (a cell
    // editor closed by what the dialog did): the control made after it in another child would take the
    // focus, and that child the activation.
    WorkedChildren w;
    auto *late = new QLineEdit(w.kids[1]);
    auto *after = new QLineEdit(w.kids[2]);
    late->move(0, 40);
    after->move(0, 40);
    // Widgets added to a form that is already visible stay hidden until shown explicitly, and a
    // hidden widget cannot take the focus.
    late->show();
    after->show();
    // Together with the click into late this gives the order 2, 0, 1, so child 1 is the one the
    // activation must come back to.
    w.workIn({2, 0});
    late->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(w.main->ActiveForm(), w.kids[1]);

    // Each activation goes through the window system and is waited for: under a window manager one the
    // toolkit only records leaves the manager's focus elsewhere, and one the manager hands over late
    // would be taken for the one the hiding window gave.
    const auto activate = [](QWidget *window) {
        window->activateWindow();
        return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, 10000);
    };
    auto *dialog = new ProbeForm;
    dialog->Show(vbModeless, w.main);
    ASSERT_TRUE(activate(dialog));
    // Hidden while the dialog is active, so when the dialog goes the main window no longer finds
    // the control that last had its focus.
    late->hide();
    dialog->Hide();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == w.main; }, 10000));
    EXPECT_EQ(QApplication::activeWindow(), w.main);
    EXPECT_EQ(w.main->ActiveForm(), w.kids[1]);
    EXPECT_TRUE(w.focusIn(1));
    // With late hidden, the focus falls to the other control of the same child and does not move
    // on to child 2.
    EXPECT_TRUE(w.boxes[1]->hasFocus());

    // A window the user left for another one does not take the activation back when it hides.
    auto *other = new ProbeForm;
    other->Show();
    ASSERT_TRUE(activate(w.main));
    dialog->Show(vbModeless, w.main);
    ASSERT_TRUE(activate(dialog));
    // The user moves from the dialog to other before the dialog hides. Hiding a window that is not
    // active must leave the activation where it is.
    ASSERT_TRUE(activate(other));
    dialog->Hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), other);
    other->Unload();
    dialog->Unload();
}

TEST(FormTest, AnOwnedWindowStaysAboveItsOwnerWhereTheWindowSystemPutsIt)
{
    ProbeForm owner;
    owner.resize(600, 400);
    owner.Show();
    struct Case
    {
        const char *name;
        Qt::WindowType before;
        bool madeInside; // made as a child of its owner, as a dialog loaded with its owner is
        Qt::WindowType after;
    } cases[] = {
        {"a plain window becomes a dialog of its owner", Qt::Widget, false, Qt::Dialog},
        {"a form made inside its owner opens as a window of its own", Qt::Widget, true, Qt::Dialog},
        {"a tool window stays one", Qt::Tool, false, Qt::Tool},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto *f = c.madeInside ? new ProbeForm(&owner) : new ProbeForm;
        // Qt::Widget stands for no special window type here, so the flags are set only for the
        // tool window case.
        if (c.before != Qt::Widget)
            f->setWindowFlags(c.before);
        f->Move(-1, -1, 6000, 4500);
        f->Show(vbModeless, &owner);
        EXPECT_EQ(f->windowType(), c.after);
        EXPECT_EQ(f->parentWidget(), &owner);
        // The native window exists only once the form has been shown. Without it the next check
        // would go through a null pointer, so the test stops here.
        ASSERT_NE(f->windowHandle(), nullptr);
        // The transient parent is what tells the window system which window this one belongs
        // above; the Qt parent alone does not say that.
        EXPECT_EQ(f->windowHandle()->transientParent(), owner.windowHandle());
        // Given a size and no place, the window system places it.
        EXPECT_FALSE(f->testAttribute(Qt::WA_Moved));
        f->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST(FormTest, MenusAreFoundByNameAndCallTheirHandlers)
{
    ProbeForm f;
    MenuItem *file = f.addMenu(QStringLiteral("mnuFile"), QStringLiteral("&File"));
    MenuItem *open = file->addItem(QStringLiteral("mnuFOpen"), QStringLiteral("&Open..."));
    file->addSeparator(QStringLiteral("mnuF_Recent"));
    // The index 0 makes this item the first element of an array, which loadMenuItem extends
    // further down.
    file->addItem(QStringLiteral("mnuFRecent"), QStringLiteral("recent"), 0);
    EXPECT_EQ(f.menu(QStringLiteral("mnuFOpen")), open);
    EXPECT_EQ(f.menu(QStringLiteral("nothing")), nullptr);

    open->setChecked(true);
    // Triggering a checkable action toggles it in Qt, so the item has to put the mark back for the
    // check below to hold.
    open->action()->trigger();
    EXPECT_EQ(f.log.last(), QStringLiteral("open"));
    EXPECT_TRUE(open->Checked()); // a click does not flip the check mark; the handler decides

    // Arrays grow after their highest element and call the handler with the index.
    MenuItem *r2 = f.loadMenuItem(QStringLiteral("mnuFRecent"), 2);
    MenuItem *r1 = f.loadMenuItem(QStringLiteral("mnuFRecent"), 1);
    r1->setCaption(QStringLiteral("one"));
    r2->setCaption(QStringLiteral("two"));
    EXPECT_EQ(f.menuIndexes(QStringLiteral("mnuFRecent")), (QList<int>{0, 1, 2}));
    const QList<QAction *> actions = file->menu()->actions();
    EXPECT_LT(actions.indexOf(r1->action()), actions.indexOf(r2->action()));
    EXPECT_EQ(actions.indexOf(f.menu(QStringLiteral("mnuFRecent"), 0)->action()) + 1,
              actions.indexOf(r1->action()));
    r2->action()->trigger();
    EXPECT_EQ(f.openedIndex, 2);
    f.unloadMenuItem(QStringLiteral("mnuFRecent"), 2);
    EXPECT_EQ(f.menu(QStringLiteral("mnuFRecent"), 2), nullptr);
}

TEST(FormTest, AHandlerLookedUpByNameIsFoundByItsKindOrLogged)
{
    ProbeForm f;
    MenuItem *file = f.addMenu(QStringLiteral("mnuFile"), QStringLiteral("&File"));
    MenuItem *misspelt = file->addItem(QStringLiteral("mnuFOpne"), QStringLiteral("&Open..."));
    // The name is right but the item is an array element, so it looks for a handler with an index.
    // ProbeForm has mnuFOpen_Click only without one.
    MenuItem *array = file->addItem(QStringLiteral("mnuFOpen"), QStringLiteral("&Open..."), 0);
    EXPECT_EQ(misspelt->handlerName(), QStringLiteral("mnuFOpne_Click"));
    // The expected order differs from the order of creation, which was file, misspelt, array.
    EXPECT_EQ(f.menuItems(), (QList<MenuItem *>{array, misspelt, file}));

    // A handler matches by name and by whether it takes the element's index.
    EXPECT_TRUE(f.hasHandler(QStringLiteral("mnuFOpen_Click"), false));
    EXPECT_FALSE(f.hasHandler(QStringLiteral("mnuFOpen_Click"), true));
    EXPECT_TRUE(f.hasHandler(QStringLiteral("mnuFRecent_Click"), true));
    EXPECT_FALSE(f.hasHandler(QStringLiteral("mnuFOpne_Click"), false));

    ScopedWarnings warnings;
    EXPECT_TRUE(f.callHandler(QStringLiteral("mnuFOpen_Click")));
    EXPECT_TRUE(warnings.messages().isEmpty());
    misspelt->action()->trigger();
    array->action()->trigger();
    // The list is indexed next, so a wrong count must end the test instead of reading past the
    // end.
    ASSERT_EQ(warnings.messages().size(), 2);
    EXPECT_TRUE(warnings.messages()[0].contains(QLatin1String("mnuFOpne_Click")))
        << qPrintable(warnings.messages()[0]);
    EXPECT_TRUE(warnings.messages()[1].contains(QLatin1String("mnuFOpen_Click(int)")))
        << qPrintable(warnings.messages()[1]);
    // The single entry comes from the direct callHandler call. Neither of the two triggered items
    // reached a handler.
    EXPECT_EQ(f.log, QStringList{QStringLiteral("open")});
}

TEST(FormTest, PopupMenuTakesTheScriptedChoiceAndShowsTheDefaultInBold)
{
    // Answers menus from a queue, so PopupMenu returns without anyone clicking. It is in place
    // before the first popup is asked for.
    ScopedScriptedPresenter script;
    ProbeForm f;
    MenuItem *file = f.addMenu(QStringLiteral("mnuFile"), QStringLiteral("&File"));
    MenuItem *open = file->addItem(QStringLiteral("mnuFOpen"), QStringLiteral("&Open..."));
    MenuItem *quit = file->addItem(QStringLiteral("mnuFQuit"), QStringLiteral("&Quit"));
    quit->setVisible(false);
    QAction *defaultSeen = nullptr;
    // The default item is set only for the time of the popup. It is read inside the click, since
    // it is cleared again by the time PopupMenu returns.
    QObject::connect(open, &MenuItem::Click, [&] { defaultSeen = file->menu()->defaultAction(); });
    script->answerMenu(QStringLiteral("mnuFOpen")).answerMenu(QStringLiteral("mnuFQuit"));
    f.PopupMenu(file, vbPopupMenuRightButton, QPointF(-1, -1), open);
    EXPECT_EQ(f.log.last(), QStringLiteral("open"));
    EXPECT_EQ(defaultSeen, open->action());
    EXPECT_EQ(file->menu()->defaultAction(), nullptr);
    // A hidden item cannot be chosen.
    f.PopupMenu(file);
    // The second answer names the hidden item, so it is not used up and stays in the queue.
    EXPECT_EQ(script->unanswered(), 1);
}

TEST(FormTest, KeyPreviewSeesKeysFirstAndCanSwallowThem)
{
    class PreviewForm : public Form
    {
    public:
        QList<int> keys;

    protected:
        // The key code comes by reference: setting it to 0 swallows the key, and leaving it alone
        // lets the control have it.
        void Form_KeyDown(int &keyCode, int) override
        {
            keys << keyCode;
            if (keyCode == 0x42)
                keyCode = 0;
        }
    };
    PreviewForm f;
    auto *edit = new QLineEdit(&f);
    f.setCentralWidget(edit);
    f.Show();
    f.setKeyPreview(true); // switched on after loading
    QApplication::setActiveWindow(&f);
    edit->setFocus();
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    // Sent to the edit and not to the form, so the form sees the key only if the preview steps in
    // ahead of the control.
    QApplication::sendEvent(edit, &a);
    QKeyEvent b(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    QApplication::sendEvent(edit, &b);
    EXPECT_EQ(edit->text(), QStringLiteral("a"));
    // Both keys were seen by the form, yet only "a" was typed, because the code of B was set to 0.
    EXPECT_EQ(f.keys, (QList<int>{0x41, 0x42}));
    f.Unload();
}

TEST(ScreenTest, TwipsFollowTheScreensDotsPerInch)
{
    const double tpp = Screen::TwipsPerPixelX();
    EXPECT_GT(tpp, 0);
    // An inch has 1440 twips, so 96 dots per inch give 15 twips per pixel. Then 37 pixels become
    // 555 twips and convert back to 37.
    EXPECT_DOUBLE_EQ(tpp, 1440.0 / QGuiApplication::primaryScreen()->logicalDotsPerInchX());
    EXPECT_EQ(twipsToPixelsX(pixelsToTwipsX(37)), 37);
}

TEST(ScreenTest, HourglassIsRestoredAfterNestedScopes)
{
    EXPECT_EQ(Screen::MousePointer(), Screen::vbDefault);
    {
        ScopedHourglass outer;
        {
            ScopedHourglass inner;
            EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        // The inner scope must restore what it found, which is the hourglass of the outer one, and
        // not the default pointer.
        EXPECT_EQ(Screen::MousePointer(), Screen::vbHourglass);
    }
    EXPECT_EQ(Screen::MousePointer(), Screen::vbDefault);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace

#include "test_form.moc"

TEST(FormTest, TheFormsCollectionListsTheLoadedFormsInOrder)
{
    FormsCollection &forms = FormsCollection::instance();
    // Counts are taken relative to this value, since forms of other tests may still be loaded.
    const int before = forms.Count();
    auto *a = new Form;
    auto *b = new Form;
    EXPECT_EQ(forms.Count(), before + 2);
    EXPECT_EQ(forms.Item(before), a);
    EXPECT_EQ(forms.Item(before + 1), b);
    // Unloading removes the form from the collection at once, so b moves down into the freed
    // position.
    a->Unload();
    EXPECT_EQ(forms.Item(before), b);
    // With b as the last element at index before, -1 lies below the range and before + 1 just past
    // its end. Both must throw; returning normally is recorded as a failure.
    for (int bad : {-1, before + 1}) {
        try {
            forms.Item(bad);
            ADD_FAILURE() << bad;
        } catch (const ComError &e) {
            EXPECT_EQ(e.number(), 9);
        }
    }
    b->Unload();
    QApplication::processEvents();
}
