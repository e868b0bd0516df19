// The table control's views and layout on a host form over SQLite files: switching between grid and
// form view, the toolbar's states, the form view's field controls and their arrangement, the layout of
// the inner controls, anchoring to the host and the cell geometry.
#include "Column.h"
#include "Columns.h"
#include "ComServer.h"
#include "Controls.h"
#include "Conversions.h"
#include "DataEnvironment.h"
#include "Extender.h"
#include "FlexGrid.h"
#include "FormLocator.h"
#include "Screen.h"
#include "TableHarness.h"
#include "Toolbar.h"
#include "UserControl.h"
#include "basLocale.h"
#include "tbt.h"
#include "vsc.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <dlfcn.h>

namespace {

// Registers a library that serves controls by ProgID, as a host's installer would.
void registerServerLibrary(const QString &path)
{
    void *handle = dlopen(path.toLocal8Bit().constData(), RTLD_NOW);
    ASSERT_NE(handle, nullptr) << path.toStdString() << dlerror();
    auto registerServer = reinterpret_cast<HRESULT (*)()>(dlsym(handle, "DllRegisterServer"));
    ASSERT_NE(registerServer, nullptr);
    ASSERT_EQ(registerServer(), S_OK);
}

// Keeps the size of the last resize the window system told a window of.
class WindowResizes : public QObject
{
public:
    WindowResizes(QWindow *window, QSize *given)
        : m_given(given)
    {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Resize)
            *m_given = static_cast<QResizeEvent *>(e)->size();
        return false;
    }

private:
    QSize *m_given;
};

class TbvViewsTest : public TableHarness
{
protected:
    void SetUp() override
    {
        TableHarness::SetUp();
        // The library's text field, and the test host's check box and combo box.
        registerServerLibrary(com::libraryPathOf(&tbv::staticMetaObject));
        registerServerLibrary(QCoreApplication::applicationDirPath() +
                              QStringLiteral("/libtbv_test_fields.so"));
        setUpFileTable();
        m_tbv->setDisplayAll(true);
    }

    // A field control on the host form that names its table control by DataMember.
    TestFieldControl *addField(const QString &name, const QString &field, const QString &table = "tbv1")
    {
        return addFieldControl(m_form, name, field, table);
    }
    bool enabled(const char *key) const { return m_tbv->ToolbarControl()->button(key)->Enabled(); }
    void click(const char *key)
    {
        m_tbv->ToolbarControl()->button(key)->action()->trigger();
        processEvents();
    }
    Extender *control(const QString &name) { return Controls::of(m_form).find(name); }
    QRect inTable(QWidget *w) const { return QRect(w->mapTo(m_tbv, QPoint(0, 0)), w->size()); }
};

} // namespace

TEST_F(TbvViewsTest, SwitchingViewsCarriesTheRecordAndARefusedPullKeepsTheFormView)
{
    TestFieldControl *city = addField(QStringLiteral("txtCity"), QStringLiteral("city"));
    TestAdapter adapter;
    openTable(m_tbv, QStringLiteral("customers"));
    m_tbv->setRecordCount(
        Variant(SafeArray::fromList({Variant("tbvDotnet"), Variant::fromUnownedObject(&adapter)})));
    m_tbv->MoveToGridRow(2);
    click("Form");
    EXPECT_EQ(m_tbv->View(), int(tbv::FormView));
    EXPECT_EQ(city->Value(), Variant("Bergen"));
    EXPECT_FALSE(m_tbv->GridControl()->isVisible());
    EXPECT_EQ(m_tbv->RecordScroller()->Value(), 2) << "one record per step, on the current one";

    city->type(Variant("Narvik"));
    click("Grid");
    EXPECT_EQ(m_tbv->View(), int(tbv::GridView));
    EXPECT_TRUE(m_tbv->GridControl()->isVisible());
    EXPECT_EQ(current(m_tbv, "city"), Variant("Narvik"));
    EXPECT_EQ(m_tbv->GridControl()->TextMatrix(m_tbv->ActiveGridRow(), 3), "Narvik");

    // Values the host refuses to take back keep the form view and its button, and the user is told why.
    click("Form");
    adapter.failPull = true;
    {
        ErrorDialogWatcher errors;
        click("Grid");
        ASSERT_EQ(errors.count(), 1);
        EXPECT_EQ(errors.descriptions.at(0), ComError::standardDescription(vbErr::InvalidProcedureCall));
    }
    adapter.failPull = false;
    EXPECT_EQ(m_tbv->View(), int(tbv::FormView));
    EXPECT_EQ(m_tbv->ToolbarControl()->button("Form")->Value(), tbrPressed);
    EXPECT_EQ(m_tbv->ToolbarControl()->button("Grid")->Value(), tbrUnpressed);
    EXPECT_FALSE(m_tbv->GridControl()->isVisible());
}

TEST_F(TbvViewsTest, AScrollInTheFormViewThatTheHostRefusesIsShownAndKeepsTheRecord)
{
    addField(QStringLiteral("txtCity"), QStringLiteral("city"));
    TestAdapter adapter;
    openTable(m_tbv, QStringLiteral("customers"));
    m_tbv->setRecordCount(
        Variant(SafeArray::fromList({Variant("tbvDotnet"), Variant::fromUnownedObject(&adapter)})));
    click("Form");
    ASSERT_EQ(m_tbv->RecordScroller()->Value(), 1);
    adapter.failPull = true;
    {
        ErrorDialogWatcher errors;
        m_tbv->RecordScroller()->setValue(3);
        processEvents();
        ASSERT_EQ(errors.count(), 1) << "the user learns why the record stays";
        EXPECT_EQ(errors.descriptions.at(0), ComError::standardDescription(vbErr::InvalidProcedureCall));
    }
    adapter.failPull = false;
    EXPECT_EQ(current(m_tbv, "name"), Variant("Anna"));
    EXPECT_EQ(m_tbv->RecordScroller()->Value(), 1);
    // Taken again, the values let the record go.
    m_tbv->RecordScroller()->setValue(3);
    processEvents();
    EXPECT_EQ(current(m_tbv, "name"), Variant("Cleo"));
}

TEST_F(TbvViewsTest, ViewsAllowedEnablesTheViewButtons)
{
    openTable(m_tbv, QStringLiteral("customers"));
    m_tbv->setFormLayout(7);
    m_tbv->setViewsAllowed(tbv::GridOnly);
    EXPECT_FALSE(enabled("Form"));
    EXPECT_TRUE(enabled("Grid"));
    EXPECT_EQ(m_tbv->FormLayout(), 0);
    EXPECT_EQ(errorOf([&] { m_tbv->setView(tbv::FormView); }), vbErr::InvalidProcedureCall);
    EXPECT_EQ(m_tbv->View(), int(tbv::GridView));
    m_tbv->setViewsAllowed(tbv::Both);
    m_tbv->setView(tbv::FormView);
    EXPECT_EQ(m_tbv->View(), int(tbv::FormView));
    EXPECT_EQ(m_tbv->IsGridViewShown(), int(tbv::FormView));
}

TEST_F(TbvViewsTest, TheToolbarFollowsWhatTheDataAllows)
{
    struct Case
    {
        QString table;
        bool writable;
    } cases[] = {{"customers", true}, {"oslo", false}, {"notes", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table.toStdString());
        Form *form = newForm(QStringLiteral("frm") + c.table);
        tbv *t = addTable(form);
        t->setDisplayAll(true);
        openTable(t, c.table);
        waitForFetch(t);
        Toolbar *bar = t->ToolbarControl();
        EXPECT_EQ(bar->button("New")->Enabled(), c.writable);
        EXPECT_EQ(bar->button("Delete")->Enabled(), c.writable);
        EXPECT_FALSE(bar->button("Undo")->Enabled());
        EXPECT_TRUE(bar->button("Find")->Enabled());
        // A changed source makes what is shown stale until the next Refresh.
        t->setSqlWhere(QStringLiteral("1 = 1"));
        for (const char *key : {"New", "Delete", "Undo", "Find"})
            EXPECT_FALSE(bar->button(key)->Enabled()) << key;
        EXPECT_FALSE(t->GridControl()->isEnabled());
        t->Refresh();
        waitForFetch(t);
        EXPECT_EQ(bar->button("New")->Enabled(), c.writable);
        EXPECT_TRUE(t->GridControl()->isEnabled());
    }
}

TEST_F(TbvViewsTest, RefreshDuringAFetchCancelsItOnceAndLeavesTheDataReadOnly)
{
    m_cnn->Execute(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000) "
                       "INSERT INTO big SELECT i, 'row ' || i FROM n"));
    m_tbv->setConnection(m_cnn);
    m_tbv->setSqlFrom(QStringLiteral("big"));
    m_tbv->Refresh();
    ASSERT_TRUE(m_tbv->Recordset()->State() & ado::adStateFetching);
    ToolbarButton *refresh = m_tbv->ToolbarControl()->button("Refresh");
    const auto recordset = m_tbv->Recordset();
    // The second press arrives while the first one is still handled.
    QTimer::singleShot(0, m_tbv, [refresh] { refresh->action()->trigger(); });
    refresh->action()->trigger();
    processEvents();
    EXPECT_EQ(m_tbv->Recordset(), recordset) << "the second press did not requery";
    EXPECT_FALSE(recordset->State() & ado::adStateFetching);
    EXPECT_TRUE(m_tbv->DataStale());
    EXPECT_FALSE(enabled("New"));
    EXPECT_FALSE(enabled("Find"));
    EXPECT_TRUE(refresh->Enabled());
    EXPECT_EQ(m_tbv->ToolbarControl()->imageList()->indexOf(refresh->Image()),
              m_tbv->ToolbarControl()->imageList()->indexOf(Variant("Refresh")));
    // The next press reads the source again.
    refresh->action()->trigger();
    waitForFetch(m_tbv);
    EXPECT_FALSE(m_tbv->DataStale());
    EXPECT_TRUE(enabled("New"));
}

TEST_F(TbvViewsTest, TheFormViewTakesTheHostsFieldControlsButNotAnotherTables)
{
    tbv *other = addTable(m_form, QStringLiteral("tbv2"));
    other->setDisplayAll(true);
    TestFieldControl *mine = addField(QStringLiteral("txtName"), QStringLiteral("name"));
    TestFieldControl *theirs =
        addField(QStringLiteral("txtOther"), QStringLiteral("name"), QStringLiteral("tbv2"));
    openTable(m_tbv, QStringLiteral("customers"));
    openTable(other, QStringLiteral("customers"));
    Column *name = m_tbv->Columns()->Item(Variant("name"));
    EXPECT_EQ(name->BoundControl(), Extender::of(mine));
    EXPECT_EQ(mine->Value(), Variant("Anna"));
    EXPECT_EQ(other->Columns()->Item(Variant("name"))->BoundControl(), Extender::of(theirs));
    other->MoveToGridRow(3);
    EXPECT_EQ(mine->Value(), Variant("Anna"));
    EXPECT_EQ(theirs->Value(), Variant("Cleo"));
}

TEST_F(TbvViewsTest, AutomaticFieldControlsAreNamedKindedAndStacked)
{
    m_tbv->setFormLayout(7);
    openTable(m_tbv, QStringLiteral("orders"));
    m_tbv->setView(tbv::FormView);
    processEvents();
    struct Expected
    {
        QString name;
        QByteArray kind;
    } expected[] = {
        {"tbv1_Auto_1", "txt"}, {"tbv1_Auto_2", "txt"}, {"tbv1_Auto_3", "txt"}, {"tbv1_Auto_4", "chk"}};
    const int tab = UserControl::extenderOf(m_tbv)->TabIndex();
    double top = 30;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].name.toStdString());
        Extender *e = control(expected[i].name);
        ASSERT_NE(e, nullptr);
        EXPECT_TRUE(QByteArray(e->object()->metaObject()->className()).endsWith(expected[i].kind));
        EXPECT_EQ(e->TabIndex(), tab + i + 1);
        EXPECT_TRUE(e->Visible());
        EXPECT_NEAR(e->Left(), 30, 15);
        EXPECT_NEAR(e->Top(), top, 15);
        const double height = expected[i].kind == "txt" ? 315 : e->Height();
        if (expected[i].kind == "txt") {
            EXPECT_NEAR(e->Height(), 315, 15);
        }
        top += height + 30;
    }
    // The check box joined its column and shows the current record's value.
    EXPECT_EQ(m_tbv->Columns()->Item(Variant("shipped"))->BoundControl(), control("tbv1_Auto_4"));
    auto *shipped = qobject_cast<_IFtbControl *>(control("tbv1_Auto_4")->object());
    ASSERT_NE(shipped, nullptr);
    EXPECT_EQ(shipped->Value(), Variant(true));
    // Back in grid view the field controls are hidden.
    m_tbv->setView(tbv::GridView);
    EXPECT_FALSE(control("tbv1_Auto_1")->widget()->isVisible());
}

namespace {

// The form view with the library's own field controls: text, check box and combo box.
class TbvFormLabelsTest : public TableHarness
{
protected:
    void SetUp() override
    {
        TableHarness::SetUp();
        registerServerLibrary(com::libraryPathOf(&tbv::staticMetaObject));
        setUpFileTable();
        m_tbv->setDisplayAll(true);
    }
    void TearDown() override
    {
        FormLocator::instance().unregisterConnection(m_cnn.get());
        TableHarness::TearDown();
    }
};

} // namespace

TEST_F(TbvFormLabelsTest, MadeFieldsShowWholeLabelsAndKeepRoomForTheirValues)
{
    // An empty table whose key of another table becomes a combo box once the host names the lookup, as
    // a table window does after the requery, and whose longest caption is wider than a field is.
    m_cnn->Execute(
        QStringLiteral("CREATE TABLE tracks (TrackId INTEGER PRIMARY KEY, MediaTypeId INTEGER, "
                       "Name TEXT, the_composer_who_wrote_the_music_of_this_track TEXT, done BOOLEAN)"));
    Form *mediaForm = newForm(QStringLiteral("frmMedia"));
    tbv *media = addTable(mediaForm, QStringLiteral("tbvMedia"));
    media->setDisplayAll(true);
    openTable(media, QStringLiteral("customers"));
    FormLocator::instance().registerConnection(m_cnn.get(), [&](const QString &name) -> QObject * {
        return name == QLatin1String("frmMedia") ? mediaForm : nullptr;
    });
    m_tbv->setFormLayout(7);
    openTable(m_tbv, QStringLiteral("tracks"));
    Column *lookup = m_tbv->Columns()->Item(Variant("MediaTypeId"));
    lookup->setForeignFormName(QStringLiteral("frmMedia"));
    lookup->setForeignTbvName(QStringLiteral("tbvMedia"));
    lookup->setForeignFieldName(QStringLiteral("id"));
    lookup->setForeignDisplayFieldName(QStringLiteral("name"));
    m_tbv->setView(tbv::FormView);
    processEvents();
    ASSERT_EQ(lookup->BoundControl()->object()->metaObject()->className(), QByteArray("cbo"));

    int labelRight = -1;
    for (const std::shared_ptr<Column> &c : m_tbv->Columns()->items()) {
        SCOPED_TRACE(c->Name().toStdString());
        ASSERT_TRUE(c->BoundControl());
        QWidget *field = c->BoundControl()->widget();
        auto *label = field->findChild<QLabel *>(QStringLiteral("lbl1"));
        ASSERT_TRUE(label);
        EXPECT_TRUE(label->isVisible());
        EXPECT_EQ(label->text(), c->Name());
        EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text()))
            << "the caption is cut";
        // The values line up under the widest caption, each with the room a field has for it.
        const int right = label->geometry().right();
        if (labelRight < 0)
            labelRight = right;
        EXPECT_NEAR(right, labelRight, 2);
        if (!c->IsCheckBoxColumn()) {
            EXPECT_GE(field->width() - right, twipsToPixelsX(1500)) << "the value has no room";
        }
    }
}

TEST_F(TbvViewsTest, FieldControlsFlowIntoColumnsAndScrollSideways)
{
    m_tbv->setFormLayout(7);
    openTable(m_tbv, QStringLiteral("customers"));
    m_tbv->setView(tbv::FormView);
    processEvents();
    QScrollBar *hsc = m_tbv->findChild<QScrollBar *>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(hsc, nullptr);
    EXPECT_FALSE(hsc->isVisible());
    Extender *self = UserControl::extenderOf(m_tbv);
    // Low enough for two controls a column, narrow enough that the columns overflow.
    const double rowHeight = 315 + 30;
    self->Move(0, 0, 3000, 2 * rowHeight + 30 + 22 * 15 + 2 * 15 + 15);
    processEvents();
    Extender *first = control("tbv1_Auto_1"), *third = control("tbv1_Auto_3");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(third, nullptr);
    EXPECT_NEAR(third->Top(), 30, 15) << "the third control starts a new column";
    EXPECT_GT(third->Left(), first->Left() + first->Width());
    EXPECT_TRUE(hsc->isVisible());
    EXPECT_LT(hsc->minimum(), 0);
    EXPECT_EQ(hsc->maximum(), 0);
    // Scrolling to the right end moves the canvas left by exactly the overhang.
    QWidget *canvas = first->widget()->parentWidget();
    const int start = canvas->x();
    hsc->setValue(hsc->minimum());
    EXPECT_EQ(canvas->x(), start + hsc->minimum());
    // Room enough again: the bar goes.
    self->Move(0, 0, 9000, 5400);
    processEvents();
    EXPECT_FALSE(hsc->isVisible());
    EXPECT_EQ(canvas->x(), start);
}

TEST_F(TbvViewsTest, FormLayoutOneKeepsTheDesignPositions)
{
    auto field = com::makeWidgetObject<TestFieldControl>();
    Extender *e = Controls::of(m_form).Add(field, QStringLiteral("txtCity"), m_tbv);
    e->setDataField(QStringLiteral("city"));
    e->Move(1200, 600, 1500, 315);
    e->setVisible(true);
    m_tbv->setFormLayout(1);
    openTable(m_tbv, QStringLiteral("customers"));
    m_tbv->setView(tbv::FormView);
    processEvents();
    EXPECT_EQ(field->Value(), Variant("Oslo"));
    EXPECT_NEAR(e->Left(), 1200, 15);
    EXPECT_NEAR(e->Top(), 600, 15);
    EXPECT_EQ(control("tbv1_Auto_1"), nullptr) << "no automatic controls without bit 4";
}

TEST_F(TbvViewsTest, TheLayoutPlacesGridScrollerToolbarAndGrip)
{
    struct Case
    {
        const char *name;
        int gripMode;
        int autoResize;
        bool fillHost;
        bool grip;
    } cases[] = {
        {"automatic, anchored to both edges", 0, tbv::BothAxes, true, true},
        {"automatic, not anchored", 0, tbv::None, false, false},
        {"automatic, anchored with a distance", 0, tbv::BothAxes, false, false},
        {"never", 1, tbv::BothAxes, true, false},
        {"always", 2, tbv::None, false, true},
    };
    Extender *self = UserControl::extenderOf(m_tbv);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_tbv->Aux(Variant(SafeArray::fromList({Variant(int32_t(5)), Variant(int32_t(c.gripMode))})));
        m_tbv->setAutoResize(tbv::None);
        if (c.fillHost)
            self->Move(0, 0, m_form->ScaleWidth(), m_form->ScaleHeight());
        else
            self->Move(0, 0, 6000, 4000);
        const double right = m_tbv->Right(), bottom = m_tbv->Bottom();
        m_tbv->setAutoResize(c.autoResize);
        m_tbv->setRight(right);
        m_tbv->setBottom(bottom);
        processEvents();
        tbt *grip = nullptr;
        for (tbt *b : m_tbv->findChildren<tbt *>(QString(), Qt::FindDirectChildrenOnly))
            if (b->geometry().bottom() >= m_tbv->height() - 1 && b->width() == b->height() && b->width() < 20)
                grip = b;
        EXPECT_EQ(grip != nullptr && grip->isVisible(), c.grip);
        const QRect bar = m_tbv->ToolbarControl()->geometry();
        EXPECT_EQ(bar.height(), 22);
        EXPECT_EQ(m_tbv->height() - (bar.y() + bar.height()), c.grip ? 0 : 2);
        const QRect grid = inTable(m_tbv->GridControl()), scroller = inTable(m_tbv->RecordScroller());
        EXPECT_EQ(grid.right() + 1, scroller.left()) << "the grid ends where the scroller begins";
        EXPECT_EQ(scroller.right() + 1, m_tbv->width());
        EXPECT_EQ(scroller.height(), grid.height());
        EXPECT_EQ(grid.top(), 0);
        EXPECT_LE(grid.bottom(), bar.top());
    }
    // A maximized host has no grip.
    m_tbv->Aux(Variant(SafeArray::fromList({Variant(int32_t(5)), Variant(int32_t(0))})));
    m_tbv->setAutoResize(tbv::BothAxes);
    m_tbv->setRight(0);
    m_tbv->setBottom(0);
    m_form->showMaximized();
    processEvents();
    m_tbv->update();
    processEvents();
    if (m_form->isMaximized()) {
        for (tbt *b : m_tbv->findChildren<tbt *>(QString(), Qt::FindDirectChildrenOnly))
            EXPECT_FALSE(b->isVisible() && b->width() == b->height() && b->width() < 20);
    }
}

TEST_F(TbvViewsTest, AnchoringKeepsTheDistanceOnlyForTheChosenEdges)
{
    struct Case
    {
        int axes;
        bool widthFollows, heightFollows;
    } cases[] = {{tbv::BothAxes, true, true}, {tbv::Horizontal, true, false}, {tbv::None, false, false}};
    Extender *self = UserControl::extenderOf(m_tbv);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.axes);
        m_form->resize(640, 420);
        self->Move(0, 0, 6000, 4000);
        processEvents();
        m_tbv->setAutoResize(c.axes);
        m_tbv->setRight(120);
        m_tbv->setBottom(120);
        const double width = self->Width(), height = self->Height();
        m_form->resize(640 + twipsToPixelsX(1000), 420 + twipsToPixelsY(1000));
        m_tbv->update();
        processEvents();
        EXPECT_NEAR(self->Width(), width + (c.widthFollows ? 1000 : 0), 30);
        EXPECT_NEAR(self->Height(), height + (c.heightFollows ? 1000 : 0), 30);
        if (!c.widthFollows) {
            EXPECT_NEAR(m_tbv->Right(), 120 + 1000, 30) << "without the bit it is the present distance";
        } else {
            EXPECT_EQ(m_tbv->Right(), 120);
        }
    }
}

TEST_F(TbvViewsTest, SizeParentRestoresTheKeptAxesOfTheHost)
{
    struct Case
    {
        int axes;
        bool width, height;
    } cases[] = {{tbv::Horizontal, true, false}, {tbv::Vertical, false, true}, {tbv::BothAxes, true, true}};
    // Under a window manager a window takes the size it asks for at once, and the manager's answer comes
    // some time after: a late answer to an earlier size would set the form back to it. Each size is waited
    // for until the window system has given it (the size its window was last told).
    QSize given = m_form->size();
    WindowResizes resizes(m_form->windowHandle(), &given);
    const auto settled = [&] { return given == m_form->size(); };
    const auto resizeForm = [&](int w, int h) {
        m_form->resize(w, h);
        EXPECT_TRUE(QTest::qWaitFor([&] { return settled() && m_form->size() == QSize(w, h); }, 10000));
        processEvents();
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.axes);
        resizeForm(640, 420);
        const double width = m_form->Width(), height = m_form->Height();
        m_tbv->setSizeParent(c.axes);
        EXPECT_EQ(m_tbv->SizeParent(), c.axes);
        resizeForm(500, 300);
        const double smallWidth = m_form->Width(), smallHeight = m_form->Height();
        const QSize small = m_form->size();
        m_tbv->SizeParent(true);
        processEvents();
        // Every case gives back at least one axis.
        EXPECT_TRUE(QTest::qWaitFor([&] { return settled() && m_form->size() != small; }, 10000));
        processEvents();
        EXPECT_NEAR(m_form->Width(), c.width ? width : smallWidth, 30);
        EXPECT_NEAR(m_form->Height(), c.height ? height : smallHeight, 30);
    }
    m_tbv->setSizeParent(tbv::None);
    EXPECT_EQ(m_tbv->SizeParent(), 0);
}

TEST_F(TbvViewsTest, CellGeometryLeavesTheGridsFirstColumnAlone)
{
    openTable(m_tbv, QStringLiteral("customers"));
    FlexGrid *grid = m_tbv->GridControl();
    for (int c = 1; c < grid->Cols(); ++c)
        m_tbv->Columns()->Item(Variant(int32_t(c)))->setWidth(4000);
    grid->setCol(1);
    grid->setLeftCol(3);
    EXPECT_EQ(m_tbv->CellWidth(), grid->ColWidth(1));
    EXPECT_GT(m_tbv->CellHeight(), 0);
    m_tbv->CellLeft();
    m_tbv->CellTop();
    EXPECT_EQ(grid->LeftCol(), 3);
    // A cell in view: two pixels right of the cell's own left edge, on the control.
    grid->setLeftCol(1);
    grid->setCol(2);
    EXPECT_NEAR(m_tbv->CellLeft(), pixelsToTwipsX(2) + grid->ColWidth(0) + grid->ColWidth(1), 30);
    EXPECT_NEAR(m_tbv->CellTop(), grid->RowHeight(0) * (grid->Row()), 30 * grid->Row());
}

TEST_F(TbvViewsTest, TheFirstPaintOpensASourceTheHostNeverRefreshed)
{
    m_tbv->setConnection(m_cnn);
    m_tbv->setSqlFrom(QStringLiteral("customers"));
    ASSERT_EQ(m_tbv->Recordset(), nullptr);
    // A control that has not painted since: a new one on another form.
    Form *form = newForm(QStringLiteral("frmLate"));
    Extender *e = Controls::of(form).Add(com::makeWidgetObject<tbv>(), QStringLiteral("tbvLate"));
    auto *late = qobject_cast<tbv *>(e->object());
    late->setDisplayAll(true);
    late->setConnection(m_cnn);
    late->setSqlFrom(QStringLiteral("customers"));
    e->Move(0, 0, 9000, 5400);
    e->setVisible(true);
    // Under a window manager the form is painted only once the manager has mapped it.
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    processEvents();
    waitForFetch(late);
    ASSERT_NE(late->Recordset(), nullptr);
    EXPECT_EQ(late->GridControl()->TextMatrix(1, 2), "Anna");

    // A source that does not open is told to the user, not left as an empty control.
    Form *bad = newForm(QStringLiteral("frmBad"));
    Extender *be = Controls::of(bad).Add(com::makeWidgetObject<tbv>(), QStringLiteral("tbvBad"));
    auto *broken = qobject_cast<tbv *>(be->object());
    broken->setConnection(m_cnn);
    broken->setSqlFrom(QStringLiteral("no_such_table"));
    be->Move(0, 0, 9000, 5400);
    be->setVisible(true);
    ErrorDialogWatcher watcher(1);
    bad->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bad));
    for (int i = 0; i < 20 && watcher.count() == 0; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(watcher.count(), 1);
}

TEST_F(TbvViewsTest, InDesignModeTheControlShowsWhatToSetNext)
{
    Form *form = newForm(QStringLiteral("frmDesign"));
    Controls::of(form).setUserMode(false);
    Extender *e = Controls::of(form).Add(com::makeWidgetObject<tbv>(), QStringLiteral("tbvDesign"));
    auto *t = qobject_cast<tbv *>(e->object());
    e->Move(0, 0, 9000, 5400);
    e->setVisible(true);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    processEvents();
    QLabel *tip = nullptr;
    for (QLabel *l : t->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
        if (l->wordWrap())
            tip = l;
    ASSERT_NE(tip, nullptr);
    const auto shown = [&] {
        t->update();
        processEvents();
        return tip->isVisible() ? tip->text() : QString();
    };
    EXPECT_EQ(shown(), basLocale::LoadLocaleString(2102));
    EXPECT_FALSE(t->GridControl()->isVisible());
    // Each thing the developer sets brings the next hint: a data source, a record source, columns.
    auto source = std::make_shared<DataEnvironment>();
    t->setDataSource(Variant::fromObject(source));
    EXPECT_EQ(shown(), basLocale::LoadLocaleString(2103));
    t->setRecordSource(QStringLiteral("SELECT * FROM customers"));
    EXPECT_EQ(shown(), basLocale::LoadLocaleString(2104));
    auto column = std::make_shared<Column>();
    column->setFieldName(QStringLiteral("name"));
    t->Columns()->Add(column);
    EXPECT_EQ(shown(), basLocale::LoadLocaleString(2105));

    // Moving the control records its distances to the host's edges.
    e->Move(300, 300, 6000, 4000);
    processEvents();
    EXPECT_NEAR(t->Right(), form->ScaleWidth() - 6300, 30);
    EXPECT_NEAR(t->Bottom(), form->ScaleHeight() - 4300, 30);

    // A developer's control inside it hides the hint; switching views moves it 10000 twips aside and back.
    auto field = com::makeWidgetObject<TestFieldControl>();
    Extender *inside = Controls::of(form).Add(field, QStringLiteral("txtInside"), t);
    inside->Move(600, 300, 1500, 315);
    inside->setVisible(true);
    EXPECT_EQ(shown(), QString());
    t->ApplyView(tbv::GridView);
    EXPECT_NEAR(inside->Left(), 600 - 10000, 15);
    t->ApplyView(tbv::FormView);
    EXPECT_NEAR(inside->Left(), 600, 15);

    // Where the developer dragged the control while the grid showed decides where the form view puts
    // it: a place outside the control comes back at its left edge.
    const struct
    {
        double draggedTo;
        double formLeft;
    } drags[] = {
        {-9000, 1000}, // in the grid view's place: back beside it
        {2500, 2500},  // already in view
        {20000, 0},    // beyond the right edge
        {-16000, 0},   // too far left even after the shift back
    };
    for (const auto &d : drags) {
        SCOPED_TRACE(d.draggedTo);
        t->ApplyView(tbv::GridView);
        inside->setLeft(d.draggedTo);
        t->ApplyView(tbv::FormView);
        EXPECT_NEAR(inside->Left(), d.formLeft, 15);
    }
}
