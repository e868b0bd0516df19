// The two viewers that start from a host's objects: the data environment stand-in and the forms of the
// forms runtime, with controls of the host tests, a bound list control and a plain widget.
#include "ViewerFixture.h"

#include "CFald.h"
#include "ComServer.h"
#include "Command.h"
#include "ConnectionViewers.h"
#include "Controls.h"
#include "DataEnvironment.h"
#include "Extender.h"
#include "Field.h"
#include "HostViewers.h"
#include "RecordsetViewers.h"
#include "StatusBar.h"
#include "TestControls.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>

using namespace ado;

namespace {

// A list control with a recordset of its own, as a combo field has: the recordset, the column it binds
// to and the field it writes.
class BoundList : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Variant Recordset READ recordsetValue)
    Q_PROPERTY(QString BoundColumn MEMBER boundColumn)
    Q_PROPERTY(QString DataField MEMBER dataField)
public:
    // The Variant is built from the pointer at each read, so the property follows a later
    // assignment to recordset. With no WRITE accessor it is read-only through the property system,
    // while the two names can be set through it.
    Variant recordsetValue() const { return Variant::fromObject(recordset); }
    std::shared_ptr<ado::Recordset> recordset;
    QString boundColumn;
    QString dataField;
};

// Texts come in row order, so comparing the result with a list checks order and count as well as
// the words.
QStringList entries(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Adds to the base fixture an environment holding two connections, one command and two recordsets.
// The members stay reachable from the tests, which compare them by pointer with what the viewers
// hold.
class HostViewersTest : public ViewerFixture
{
protected:
    void SetUp() override
    {
        // The base must run first: it creates m_dir, where both database files are placed.
        ViewerFixture::SetUp();
        cnn = openFixture();
        // Opening for writing creates the file, and the temporary QFile closes it at the end of
        // the statement. A second path gives the second connection its own connection string, so
        // the two list entries can be told apart.
        QFile(m_dir->filePath(QStringLiteral("second.db"))).open(QIODevice::WriteOnly);
        second = std::make_shared<Connection>();
        second->Open(QStringLiteral("Provider=SQLite;Data Source=\"%1\"")
                         .arg(m_dir->filePath(QStringLiteral("second.db"))));
        command = std::make_shared<Command>();
        // The command needs its connection before customers is opened, because that Open gets a
        // null connection argument.
        command->setActiveConnection(cnn);
        command->setName(QStringLiteral("cmdCustomers"));
        command->setCommandText(QStringLiteral("SELECT * FROM customers"));
        customers = std::make_shared<Recordset>();
        // The source is the command object, which is why the viewer lists this recordset as
        // "cmdCustomers"; loose, opened from plain SQL, is listed by that SQL.
        customers->Open(Variant::fromObject(command), nullptr, adOpenStatic, adLockReadOnly);
        loose = openRecordset(cnn, QStringLiteral("SELECT name FROM customers"));
        de = std::make_shared<DataEnvironment>();
        de->addConnection(QStringLiteral("cnnMain"), cnn);
        de->addConnection(QStringLiteral("cnnSecond"), second);
        // The environment name equals the command's own name here. The first test adds a command
        // where the two differ.
        de->addCommand(QStringLiteral("cmdCustomers"), command);
        de->addRecordset(QStringLiteral("Customers"), customers);
        de->addRecordset(QStringLiteral("Loose"), loose);
    }

    // value(0) gives null when no such window was loaded, so callers assert the pointer before
    // using it.
    frmViewDe *openDataEnvironmentViewer()
    {
        fald.View(Variant::fromObject(de));
        return windowsOf<frmViewDe>().value(0);
    }

    CFald fald;
    std::shared_ptr<Connection> cnn, second;
    std::shared_ptr<Command> command;
    std::shared_ptr<Recordset> customers, loose;
    std::shared_ptr<DataEnvironment> de;
};

} // namespace

TEST_F(HostViewersTest, DataEnvironmentViewerListsItsMembersAndFollowsTheClickedEntry)
{
    frmViewDe *w = openDataEnvironmentViewer();
    ASSERT_NE(w, nullptr);
    // Connections are shown by connection string, not by the names "cnnMain" and "cnnSecond" they
    // were added under.
    EXPECT_EQ(entries(w->lstCon), (QStringList{cnn->ConnectionString(), second->ConnectionString()}));
    EXPECT_EQ(entries(w->lstCmd), QStringList{QStringLiteral("cmdCustomers")});
    EXPECT_EQ(entries(w->lstRec),
              (QStringList{QStringLiteral("cmdCustomers"), QStringLiteral("SELECT name FROM customers")}));
    // No row is picked yet, so there is nothing a toggle could open.
    for (QPushButton *toggle : {w->chkConView, w->chkCmdView, w->chkRecView})
        EXPECT_FALSE(toggle->isEnabled());

    w->lstCon->setCurrentRow(1);
    EXPECT_TRUE(w->chkConView->isEnabled());
    w->chkConView->click();
    ASSERT_EQ(windowsOf<frmViewCon>().size(), 1);
    frmViewCon *con = windowsOf<frmViewCon>().first();
    EXPECT_EQ(con->Connection, second);
    w->lstCon->setCurrentRow(0); // the viewer follows the list
    // The pointer taken before the row change is checked again, which proves that the same window
    // was given the other connection; the count below would reveal a second window.
    EXPECT_EQ(con->Connection, cnn);
    EXPECT_EQ(windowsOf<frmViewCon>().size(), 1);

    w->lstRec->setCurrentRow(1);
    w->chkRecView->click();
    ASSERT_EQ(windowsOf<frmViewRec>().size(), 1);
    EXPECT_EQ(windowsOf<frmViewRec>().first()->Recordset, loose);

    // A command whose own name is not its name in the environment cannot be found by it.
    auto renamed = std::make_shared<Command>();
    renamed->setName(QStringLiteral("itsOwnName"));
    de->addCommand(QStringLiteral("cmdOther"), renamed);
    // The command joined the environment after the window was drawn, so the lists are read again
    // before checking.
    w->cmdRefresh_Click();
    EXPECT_EQ(entries(w->lstCmd),
              (QStringList{QStringLiteral("cmdCustomers"), QStringLiteral("itsOwnName")}));
    // Row 0 enables the toggle first, so its disabled state at row 1 comes from the failed lookup
    // of "itsOwnName" and is not left over from the start.
    w->lstCmd->setCurrentRow(0);
    EXPECT_TRUE(w->chkCmdView->isEnabled());
    w->lstCmd->setCurrentRow(1);
    EXPECT_FALSE(w->chkCmdView->isEnabled());
    // The failed lookup disables the toggle without a message.
    EXPECT_EQ(script().asked().size(), 0u);
}

TEST_F(HostViewersTest, DataEnvironmentDrawAsksAboutAFailedEntry)
{
    de->Connections().add(QStringLiteral("odd"), std::make_shared<QObject>()); // no connection string
    // The answer is queued before the window opens, because opening it draws the lists and asks
    // during that draw.
    script().answer(vbIgnore);
    frmViewDe *w = openDataEnvironmentViewer();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(script().lastMessage().title, QStringLiteral("Draw"));
    EXPECT_EQ(script().lastMessage().style, vbCritical + vbAbortRetryIgnore);
    // Ignore carries on past the failed read: the odd entry still gets a row, with empty text, and
    // the later lists are filled.
    EXPECT_EQ(entries(w->lstCon),
              (QStringList{cnn->ConnectionString(), second->ConnectionString(), QString()}));
    EXPECT_EQ(entries(w->lstRec).size(), 2);

    // Retry reads the same entry again, which fails again and asks a second time; that question
    // takes Abort. One refresh therefore uses both answers.
    script().answer(vbRetry).answer(vbAbort);
    w->cmdRefresh_Click();
    // Abort leaves before the odd entry gets its row, so the count is 2 where Ignore gave 3.
    EXPECT_EQ(w->lstCon->count(), 2);
    EXPECT_EQ(w->lstRec->count(), 2); // Abort ends Draw: the later lists keep what they had
    EXPECT_EQ(script().unanswered(), 0);
}

TEST_F(HostViewersTest, DataEnvironmentLayoutComesToRest)
{
    frmViewDe *w = openDataEnvironmentViewer();
    ASSERT_NE(w, nullptr);
    for (const QSize size : {QSize(260, 420), QSize(400, 700), QSize(300, 80)}) {
        w->resize(size);
        // The first pass delivers the resize and what it triggers. The size is recorded after it,
        // and three more passes would expose a layout that keeps resizing its own window.
        QApplication::processEvents();
        const QSize settled = w->size();
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        EXPECT_EQ(w->size(), settled);
        EXPECT_GE(settled.height(), w->minimumHeight());
        // The refresh button stands below the three lists, above the status bar.
        EXPECT_GT(w->refreshButton()->y(), w->lstRec->geometry().bottom());
        EXPECT_LE(w->refreshButton()->geometry().bottom(), w->StatusBar1->y());
        EXPECT_EQ(w->lstCon->height(), w->lstRec->height());
        EXPECT_EQ(w->chkRecView->geometry().right(), w->lstRec->geometry().right());
    }
}

TEST_F(HostViewersTest, FormsViewerWalksFormsControlsAndTheirDataObjects)
{
    // The forms collection is shared by the whole process, so a form left by another test would
    // change both the unknown-type answer and the list checked later.
    ASSERT_TRUE(Forms().isEmpty());
    script().answer(vbOK);
    // The collection is a single shared instance, so the Variant must not own it.
    fald.View(Variant::fromUnownedObject(&FormsCollection::instance())); // no forms: of no known kind
    EXPECT_EQ(script().lastMessage().prompt,
              QStringLiteral("The Object you want to view is of unknown type."));

    auto *form = new Form;
    form->setObjectName(QStringLiteral("frmCustomers"));
    form->setCentralWidget(new QWidget(form));
    Controls &controls = Controls::of(form);
    Extender *txtName = controls.Add(com::makeWidgetObject<TestField>(), QStringLiteral("txtName"));
    txtName->setDataSource(Variant::fromObject(de));
    txtName->setDataField(QStringLiteral("name"));
    // The test keeps its own pointer to the list control, so it can change the column and field
    // names while the viewer is open.
    auto list = std::make_shared<BoundList>();
    list->recordset = openRecordset(cnn, QStringLiteral("SELECT id, city FROM customers ORDER BY id"));
    list->boundColumn = QStringLiteral("id");
    list->dataField = QStringLiteral("city");
    Extender *cboCity = controls.Add(list, QStringLiteral("cboCity"));
    cboCity->setDataSource(Variant::fromObject(de));
    // This widget is not added through Controls, yet the viewer lists it, after the added ones. It
    // has no data objects, so its property list is empty.
    auto *plain = new QLineEdit(form->centralWidget());
    plain->setObjectName(QStringLiteral("Text1"));
    auto *otherForm = new Form;
    otherForm->setObjectName(QStringLiteral("frmOther"));

    fald.View(Variant::fromUnownedObject(&FormsCollection::instance()));
    ASSERT_EQ(windowsOf<frmViewFrms>().size(), 1);
    frmViewFrms *w = windowsOf<frmViewFrms>().first();
    // Constructing a Form was enough to enter it in the collection, and the list keeps the order
    // of creation.
    EXPECT_EQ(entries(w->cboFrm), (QStringList{QStringLiteral("frmCustomers"), QStringLiteral("frmOther")}));
    w->cboFrm->setCurrentRow(0);
    EXPECT_EQ(entries(w->cboCtl),
              (QStringList{QStringLiteral("txtName"), QStringLiteral("cboCity"), QStringLiteral("Text1")}));

    w->cboCtl->setCurrentRow(0);
    EXPECT_EQ(entries(w->cboPrp), QStringList{QStringLiteral("DataSource")});
    w->cboCtl->setCurrentRow(2);
    EXPECT_TRUE(entries(w->cboPrp).isEmpty());
    // The recordset selects id and city. With "nope" as bound column there is nothing to resolve,
    // so that entry is left out while the one for DataField stays.
    list->boundColumn = QStringLiteral("nope");
    w->cboCtl->setCurrentRow(1);
    EXPECT_EQ(entries(w->cboPrp), (QStringList{QStringLiteral("DataSource"), QStringLiteral("Recordset"),
                                               QStringLiteral("Recordset=>DataField")}));
    list->boundColumn = QStringLiteral("id");
    // Setting the row that is already current signals no change, so the test moves to another
    // control and back to have the entries rebuilt.
    w->cboCtl->setCurrentRow(0);
    w->cboCtl->setCurrentRow(1);
    EXPECT_EQ(entries(w->cboPrp), (QStringList{QStringLiteral("DataSource"), QStringLiteral("Recordset"),
                                               QStringLiteral("Recordset=>BoundColumn"),
                                               QStringLiteral("Recordset=>DataField")}));
    EXPECT_FALSE(w->chkRecView->isEnabled());

    // The one sub-viewer shows each picked entry in a window of its kind.
    w->cboPrp->setCurrentRow(3);
    EXPECT_TRUE(w->chkRecView->isEnabled());
    w->chkRecView->click();
    // Later picks replace the sub-viewer, so the old window is held by a QPointer, which turns
    // null once it is deleted.
    QPointer<ViewerForm> fieldViewer = w->subViewer;
    ASSERT_NE(qobject_cast<frmViewFld *>(fieldViewer), nullptr);
    EXPECT_EQ(qobject_cast<frmViewFld *>(fieldViewer)->Field->Name(), QStringLiteral("city"));
    w->cboPrp->setCurrentRow(1);
    EXPECT_EQ(qobject_cast<frmViewRec *>(w->subViewer.data())->Recordset, list->recordset);
    w->cboPrp->setCurrentRow(0);
    ASSERT_NE(qobject_cast<frmViewDe *>(w->subViewer.data()), nullptr);
    // A closed window may be deleted later, so it counts as gone when it is either deleted or
    // unloading.
    EXPECT_TRUE(fieldViewer.isNull() || fieldViewer->isUnloading());

    // A field the control names but its recordset lacks.
    list->dataField = QStringLiteral("nope");
    // The entry is still listed because the list was built while the field existed. The lookup
    // runs when the entry is picked, so the error appears then, titled with the failed expression.
    script().answer(vbOK);
    w->cboPrp->setCurrentRow(3);
    EXPECT_EQ(script().lastMessage().title, QStringLiteral("Recordset(\"nope\")"));
    EXPECT_EQ(script().unanswered(), 0);

    // Picking a form again empties what lay below it.
    w->cboFrm->setCurrentRow(1);
    // frmOther has no controls, so both lower lists end up empty and the toggle has nothing to
    // show.
    EXPECT_TRUE(entries(w->cboCtl).isEmpty());
    EXPECT_TRUE(entries(w->cboPrp).isEmpty());
    EXPECT_FALSE(w->chkRecView->isEnabled());
    // The forms have no parent, so the test deletes them; otherwise they would stay in the shared
    // collection for later tests.
    delete otherForm;
    delete form;
}

#include "HostViewersTest.moc"
