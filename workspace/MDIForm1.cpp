#include "MDIForm1.h"

#include "CFald.h"
#include "CFileTypes.h"
#include "CNode.h"
#include "CScribbleBlock.h"
#include "CTable.h"
#include "CTree.h"
#include "ComError.h"
#include "Connection.h"
#include "ConnectionDialog.h"
#include "DataBases.h"
#include "ExtMenus.h"
#include "Global.h"
#include "Help.h"
#include "HelpWindow.h"
#include "Images.h"
#include "InstalledEngines.h"
#include "MenuItem.h"
#include "NotBuilt.h"
#include "OpenCommand.h"
#include "OpenWait.h"
#include "Placement.h"
#include "Presenter.h"
#include "Recordset.h"
#include "Screen.h"
#include "Shell.h"
#include "Start.h"
#include "StatusBar.h"
#include "TableCommands.h"
#include "TableWindows.h"
#include "Toolbar.h"
#include "TreeView.h"
#include "frmConnProps.h"
#include "frmExport.h"
#include "frmSelectTables.h"
#include "frmSqlCommand.h"
#include "frmStruct.h"
#include "frmTab.h"
#include "frmTree.h"
#include "frmWait.h"
#include "tbv.h"

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <utility>
#include <vector>

using namespace Global;

namespace {
const char *const kButtons[][3] = {
    {"FNOleDbConnection", "New OLEDB Connection...", "NewOleDb"},
    {"FNFileDatabase", "New File Database...", "New"},
    {"FOpen", "Open File...", "Open"},
    {"FProperties", "Database Properties...", "Properties"},
    {"TCreateTable", "Create New Table...", "NewTable"},
    {"TExport", "Export Table...", "Export"},
    {"TStruct", "Design...", "Design"},
    {"TOpenCommand", "SQL...", "SQL"},
    {"ECopy", "Copy", "Copy"},
    {"EPaste", "Paste", "Paste"},
    {"VConnections", "Connections", "Connections"},
    {"HHelp", "Help", "Help"},
};

// The program's launcher among the user's applications.
QString quickLaunchPath()
{
    return specialFolderPath(CSIDL_APPDATA) + QStringLiteral("/applications/fernquill Sondrel.lnk");
}

bool isTrue(const QString &text)
{
    return text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || text == QLatin1String("-1") ||
           text == QLatin1String("1");
}
} // namespace

MDIForm1::MDIForm1(const QString &arguments, QWidget *parent)
    : MdiForm(parent)
    , m_arguments(arguments)
{
    setObjectName(QStringLiteral("MDIForm1"));
    setCaption(m_programTitle);
    setApplicationTitle(m_programTitle);
    connect(mdiArea(), &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *sub) {
        // The last child closing activates none and says nothing of it: its frame tells. A filter
        // installed again is still called once.
        if (sub)
            sub->installEventFilter(this);
        titleFollowsFrontWindow();
    });
    Move(-1, -1, 11895, 7365);
    buildMenus();
    buildToolbar();
    m_status = new StatusBar(this);
    m_status->setObjectName(QStringLiteral("StatusBar1"));
    m_status->setStyle(sbrSimple);
    setStatusBar(m_status);

    m_tree = new frmTree(this);
    m_hosts = new TreeHosts(this, m_tree);

    m_openClose = std::make_unique<OpenClose>(
        OpenClose::Hooks{[this](const QString &file, int attribute, const QString &fileType) {
                             AddRecentFile(file, attribute, fileType);
                         },
                         [this](const Variant &props, const QString &password) {
                             frmConnProps *dialog = connProps();
                             return dialog && dialog->Pop(true, props, password);
                         }});
    ConnFile::openerHook() = [this](const QString &file, const QString &password) {
        OpenConnection(QString(), ado::adUseClient, file, false, password);
    };
    hooks().statusText = [this](const QString &text) {
        if (m_status)
            m_status->setSimpleText(text);
    };
    hooks().mainVisible = [this] { return isVisible(); };
    hooks().openJet = [this] { OpenJet(QString(), 0, false); };
    hooks().openFile = [this](const QString &file) { OpenJet(file, 0, false); };
    hooks().nodeClick = [this](TreeNode *node) {
        if (m_tree)
            m_tree->tv1_NodeClick(node);
    };
    setHelpHandler(OpenHelpTopic);
    // Help pages that the desktop has no browser for show in the program's own help window, which closes
    // with the program.
    setHelpViewer({HelpWindow::showPage, HelpWindow::closeAll});
    // The connection dialog offers what the engines' profiles describe and the installed ODBC drivers and
    // data sources, and its Test button tries the string, through the data layer, which the dialog itself
    // does not link.
    ConnectionDialog::setOffers(ado::connectionOffers());
    ConnectionDialog::setOdbcLister([] {
        return ConnectionDialog::OdbcNames{ado::odbcDriverNames(), ado::odbcDataSourceNames()};
    });
    ConnectionDialog::setTester([](const QString &connectionString) -> std::optional<QString> {
        try {
            ado::Connection trial;
            OpenWait wait(trial, ConnFile::serverOf(connectionString));
            trial.Open(connectionString);
            trial.Close();
            return QString();
        } catch (const ComError &e) {
            // The person stopped the wait for the server: nothing was found out.
            if (e.number() == ado::err::OperationCancelled)
                return std::nullopt;
            return e.description();
        }
    });
    frmTab::setHost(this);
    setHelpFile(QCoreApplication::applicationDirPath() + QStringLiteral("/SondrelHelp.chm"));
    hooks().openScratchTable = [](const QString &key) { return CScribbleBlock::instance().OpenTable(key); };
    hooks().pasteTableFromHtml = [](const QString &html) {
        return CScribbleBlock::instance().PasteTableFromHtml(html);
    };
    hooks().showConnectionsWindow = [this] {
        if (treeMode() == Placement::Off)
            mnuVCMode_Click(Placement::Off);
    };
    hooks().placeBesideConnections = [this](QMdiSubWindow *window) {
        QMdiSubWindow *fenced =
            treeMode() == Placement::Fenced && treeHosts() ? treeHosts()->fenced() : nullptr;
        if (fenced && window && mdiArea() &&
            mdiArea()->width() > fenced->geometry().right() + 1 + window->width())
            window->move(fenced->geometry().right() + 1, window->y());
    };
    hooks().switchProfessionalOn = [this] {
        if (menu(QStringLiteral("mnuVProfessional"))->Checked())
            return false;
        mnuVProfessional_Click();
        return true;
    };
    hooks().showViewSwitches = [this](bool professional, bool compare) {
        showViewSwitches(professional, compare);
    };
    hooks().statusBar = [this] { return m_status; };
    hooks().runProgram = [this](const QString &program, const QStringList &arguments, QString *error) {
        return basExecCmd::ExecuteCommand(program, arguments, error, this);
    };
}

MDIForm1::~MDIForm1()
{
    frmTab::unloadAll();
    if (frmTab::host() == this)
        frmTab::setHost(nullptr);
    hooks() = MainWindowHooks{};
    setHelpHandler({});
    HelpWindow::closeAll();
    setHelpViewer({});
    ConnectionDialog::setOffers({});
    ConnectionDialog::setOdbcLister({});
    ConnectionDialog::setTester({});
    ConnFile::openerHook() = nullptr;
    setConnPropsForm(nullptr);
    m_ctree.reset();
    // The two view switches are this window's menu checks: they end with it.
    SetProfessional(false);
}

void MDIForm1::buildMenus()
{
    // Each menu is one list of items; a command's handler is found by the item's name (callHandler), so a
    // new command is one line here and one slot.
    MenuItem *file = addMenu(QStringLiteral("mnuFile"), QStringLiteral("&File"));
    MenuItem *n = file->addItem(QStringLiteral("mnuFNew"), QStringLiteral("&New"));
    n->addItem(QStringLiteral("mnuFNOleDbConnection"), QStringLiteral("OLE DB &Connection..."));
    n->addItem(QStringLiteral("mnuFNFileDatabase"), QStringLiteral("&File Database..."));
    file->addItem(QStringLiteral("mnuFOpen"), QStringLiteral("&Open..."))->setShortcut(QKeySequence::Open);
    file->addItem(QStringLiteral("mnuFClose"), QStringLiteral("&Close"));
    file->addSeparator(QStringLiteral("mnuF_1"));
    file->addItem(QStringLiteral("mnuFSave"), QStringLiteral("&Save"));
    file->addItem(QStringLiteral("mnuFSaveAs"), QStringLiteral("Save &as..."));
    file->addItem(QStringLiteral("mnuFRefresh"), QStringLiteral("&Refresh"));
    file->addItem(QStringLiteral("mnuFForward"), QStringLiteral("&Forward to Access..."));
    file->addItem(QStringLiteral("mnuFBackup"), QStringLiteral("&Backup/Compact..."));
    file->addItem(QStringLiteral("mnuFProperties"), QStringLiteral("&Properties..."));
    file->addSeparator(QStringLiteral("mnuF_2"));
    file->addItem(QStringLiteral("mnuFQuit"), QStringLiteral("&Quit"));
    file->addSeparator(QStringLiteral("mnuF_Recent"));
    file->addItem(QStringLiteral("mnuFRecent"), QString(), 0);

    MenuItem *table = addMenu(QStringLiteral("mnuTable"), QStringLiteral("&Table"));
    table->addItem(QStringLiteral("mnuTSelect"), QStringLiteral("Se&lect"))->setVisible(false);
    table->addItem(QStringLiteral("mnuTOpen"), QStringLiteral("&Open"));
    // Each access letter once in the menu: "p" is Properties', "d" Design's.
    table->addItem(QStringLiteral("mnuTOpenCopy"), QStringLiteral("Open Cop&y"));
    table->addItem(QStringLiteral("mnuTOpenCommand"), QStringLiteral("Open Co&mmand/SQL..."));
    table->addItem(QStringLiteral("mnuTClose"), QStringLiteral("&Close"));
    table->addSeparator(QStringLiteral("mnuT_1"));
    table->addItem(QStringLiteral("mnuTCreateTable"), QStringLiteral("&New Table..."));
    // Its entries are the selected connection's (frmTree builds them), one for each object type.
    MenuItem *objects = table->addItem(QStringLiteral("mnuTCreateObject"), QStringLiteral("New O&bject"));
    for (int type = otTable; type <= otCommand; ++type)
        objects->addItem(QStringLiteral("mnuTCreateObjectX"), QString(), type)->setVisible(false);
    table->addItem(QStringLiteral("mnuTStruct"), QStringLiteral("&Design..."));
    table->addItem(QStringLiteral("mnuTSave"), QStringLiteral("Sa&ve Script"));
    table->addItem(QStringLiteral("mnuTExport"), QStringLiteral("&Export..."));
    table->addItem(QStringLiteral("mnuTSchemaIni"), QStringLiteral("&Schema.ini..."))->setVisible(false);
    table->addItem(QStringLiteral("mnuTProperties"), QStringLiteral("&Properties..."));
    table->addItem(QStringLiteral("mnuTRenameTable"), QStringLiteral("&Rename Table..."));
    table->addItem(QStringLiteral("mnuTDeleteTable"), QStringLiteral("Delete &Table..."));
    table->addSeparator(QStringLiteral("mnuT_Children"))->setVisible(false);
    MenuItem *children = table->addItem(QStringLiteral("mnuTChildren"), QStringLiteral("Children"));
    children->addItem(QStringLiteral("mnuTChild"), QStringLiteral(" "), 0)->setVisible(false);
    children->setVisible(false);
    // The entries of the Children submenu are those of the active object's window when the menu opens.
    if (QMenu *m = table->menu())
        connect(m, &QMenu::aboutToShow, this, &MDIForm1::RefreshChildrenMenu);
    table->addSeparator(QStringLiteral("mnuT_Ext"))->setVisible(false);
    table->addItem(QStringLiteral("mnuTExt"), QString(), 0)->setVisible(false);
    for (int k = 0; k < 3; ++k) {
        MenuItem *sub = table->addItem(QStringLiteral("mnuTExt%1").arg(k), QStringLiteral("Ext%1").arg(k));
        sub->addItem(QStringLiteral("mnuTExt%1n").arg(k), QString(), 0)->setVisible(false);
        sub->setVisible(false);
    }

    MenuItem *edit = addMenu(QStringLiteral("mnuEdit"), QStringLiteral("&Edit"));
    edit->addItem(QStringLiteral("mnuECopy"), QStringLiteral("&Copy"));
    edit->addItem(QStringLiteral("mnuEPaste"), QStringLiteral("&Paste"));

    MenuItem *view = addMenu(QStringLiteral("mnuView"), QStringLiteral("&View"));
    MenuItem *modes = view->addItem(QStringLiteral("mnuVConnections"), QStringLiteral("&Connections"));
    const char *const captions[] = {"&Off", "&Docked", "Fen&ced", "&Free", "&Temp"};
    for (int i = 0; i < 5; ++i)
        modes->addItem(QStringLiteral("mnuVCMode"), QString::fromLatin1(captions[i]), i);
    // The temporary mode is the dragged window's own.
    menu(QStringLiteral("mnuVCMode"), 4)->setVisible(false);
    MenuItem *tb = view->addItem(QStringLiteral("mnuVToolbar"), QStringLiteral("&Toolbar"));
    tb->setChecked(true);
    MenuItem *sb = view->addItem(QStringLiteral("mnuVStatusbar"), QStringLiteral("&Status bar"));
    sb->setChecked(true);
    view->addItem(QStringLiteral("mnuVQuickLaunch"), QStringLiteral("&Quick Launch"))
        ->setChecked(QFileInfo::exists(shortcutFileName(quickLaunchPath())));
    view->addItem(QStringLiteral("mnuVProfessional"), QStringLiteral("&Professional"));
    view->addItem(QStringLiteral("mnuVCompareScriptFiles"), QStringLiteral("Compare Script &Files"));

    MenuItem *windows = addMenu(QStringLiteral("mnuWindows"), QStringLiteral("&Windows"));
    windows->addItem(QStringLiteral("mnuTileVertical"), QStringLiteral("Tile &Vertical"));
    windows->addItem(QStringLiteral("mnuTileHorizontal"), QStringLiteral("Tile &Horizontal"));
    windows->addItem(QStringLiteral("mnuCascade"), QStringLiteral("&Cascade"));
    windows->addItem(QStringLiteral("mnuArrangeIcons"), QStringLiteral("&Arrange Icons"));
    setWindowListMenu(windows);

    MenuItem *help = addMenu(QStringLiteral("mnuHelp"), QStringLiteral("&?"));
    help->addItem(QStringLiteral("mnuHHelp"), QStringLiteral("&Help"))
        ->setShortcut(QKeySequence::HelpContents);
    help->addItem(QStringLiteral("mnuAbout"), QStringLiteral("&About"));
    if (IsProfessional()) {
        showViewSwitches(true, IsCompareScriptFiles());
    } else {
        menu(QStringLiteral("mnuVCompareScriptFiles"))->setEnabled(false);
        menu(QStringLiteral("mnuTCreateObject"))->setVisible(false);
    }
}

void MDIForm1::showViewSwitches(bool professional, bool compare)
{
    menu(QStringLiteral("mnuVProfessional"))->setChecked(professional);
    MenuItem *c = menu(QStringLiteral("mnuVCompareScriptFiles"));
    c->setChecked(compare);
    c->setEnabled(professional);
    menu(QStringLiteral("mnuTCreateObject"))->setVisible(professional);
    // The professional's menu holds the other objects too. Either caption keeps its access key: Alt+T or
    // Alt+O opens it whichever mode is on.
    menu(QStringLiteral("mnuTable"))
        ->setCaption(professional ? QStringLiteral("&Object") : QStringLiteral("&Table"));
}

void MDIForm1::buildToolbar()
{
    m_toolbar = new Toolbar(this);
    m_toolbar->setObjectName(QStringLiteral("ToolBar1"));
    addToolBar(Qt::TopToolBarArea, m_toolbar);
    for (const auto &b : kButtons) {
        const QString key = QString::fromLatin1(b[0]);
        ToolbarButton *button =
            m_toolbar->addButton(key, QString(), tbrDefault, Variant(), QString::fromLatin1(b[1]));
        const QString image = QString::fromLatin1(b[2]);
        button->action()->setIcon(Images::toolbarImage(image));
        if (key == QLatin1String("FProperties"))
            m_toolbar->addButton(QStringLiteral("sep1"), QString(), tbrSeparator);
    }
    connect(m_toolbar, &Toolbar::ButtonClick, this,
            [this](ToolbarButton *button) { callHandler(buttonCommand(button) + QStringLiteral("_Click")); });
}

QString MDIForm1::buttonCommand(const ToolbarButton *button)
{
    return QStringLiteral("mnu") + button->Key();
}

void MDIForm1::handlerMissing(const QString &name, int index)
{
    QString command = name;
    if (command.endsWith(QLatin1String("_Click")))
        command.chop(6);
    if (!NotBuilt::contains(command)) {
        MdiForm::handlerMissing(name, index);
        return;
    }
    QString caption = command;
    if (MenuItem *m = menu(command, index))
        caption = m->Caption();
    else if (ToolbarButton *b = m_toolbar->button(command.mid(3)))
        caption = b->ToolTipText();
    NotBuilt::tell(caption, Caption());
}

void MDIForm1::changeEvent(QEvent *e)
{
    MdiForm::changeEvent(e);
    if (e->type() == QEvent::WindowTitleChange && !m_settingTitle)
        titleFollowsFrontWindow();
}

bool MDIForm1::eventFilter(QObject *watched, QEvent *e)
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(watched); sub && sub->mdiArea() == mdiArea()) {
        switch (e->type()) {
        case QEvent::Hide:
        case QEvent::Close:
        case QEvent::WindowStateChange:
        case QEvent::WindowTitleChange:
            titleFollowsFrontWindow();
            break;
        default:
            break;
        }
    }
    return MdiForm::eventFilter(watched, e);
}

void MDIForm1::titleFollowsFrontWindow()
{
    // The toolkit writes the name of a maximized child into the title when it shows and puts back the
    // title it saw then when the child goes: a title that already held another child's name, or an
    // export's progress, comes back stale. Once the toolkit is done, the title is made anew from the
    // window in front.
    if (m_titlePending)
        return;
    m_titlePending = true;
    QTimer::singleShot(0, this, [this] {
        m_titlePending = false;
        showFrontTitle();
    });
}

QString MDIForm1::settledTitle() const
{
    // The child in front also while a dialog or another program is active.
    QMdiSubWindow *sub = mdiArea()->currentSubWindow();
    auto *front = sub ? qobject_cast<Form *>(sub->widget()) : nullptr;
    const bool named = front && !front->isUnloading() && sub->isVisible() && sub->isMaximized();
    return named ? m_programTitle + QStringLiteral(" - [") + front->Caption() + QLatin1Char(']')
                 : m_programTitle;
}

void MDIForm1::showFrontTitle()
{
    const QString wanted = settledTitle();
    const QString now = windowTitle();
    // A title of work in progress (the export's percentage) stays until that work puts the title back.
    if (now == wanted || (now != m_programTitle && !now.endsWith(QLatin1Char(']'))))
        return;
    m_settingTitle = true;
    setWindowTitle(wanted);
    m_settingTitle = false;
}

void MDIForm1::Form_Load()
{
    // With files to open the connection-properties dialog may be needed before the window shows.
    if (!m_arguments.isEmpty())
        connProps();
    m_ctree = std::make_unique<CTree>();
    m_tree->tv1()->setNodes(&m_ctree->Nodes());
    BuildRecentFilesMenu();
    BuildExtMenus(ExtMenus::DefaultFolder());

    m_hosts->restorePlacement();
    SetTreeMode(1);

    restorePlacement();
    if (isTrue(Settings::get(QStringLiteral("MainMaximized"), QStringLiteral("False"))))
        setWindowState(vbMaximized);

    if (!m_arguments.isEmpty())
        SetTreeMode(0);
    else
        SetTreeMode(Settings::get(QStringLiteral("TreeMode"), QStringLiteral("1")).toInt());

    TreeNode *root =
        m_ctree->Nodes().Add(nullptr, tvwChild, RootKey, QStringLiteral("Connections"), int32_t(1));
    SetNodeTagAndIcon(root, LevelRoot, QString(), QString(), QString(), otOther);
    root->setExpandedImage(int32_t(1));
    root->setExpanded(true);
    m_ctree->SelectNode(root);

    if (!m_arguments.isEmpty())
        openCommandLineFiles();
}

void MDIForm1::finishStart()
{
    connProps();
    if (m_tree)
        m_tree->finishStart();
}

frmConnProps *MDIForm1::connProps()
{
    // None is made for a window on its way out.
    if (!m_connProps && !isUnloading()) {
        m_connProps = new frmConnProps(this);
        setConnPropsForm(m_connProps);
    }
    return m_connProps;
}

// The window's normal placement is kept as the window system reports it for the window itself, without the
// frame it draws around it: the frame is only known once the window is shown, and a size read with it and
// given back without it makes the window grow by the frame at every start.
void MDIForm1::restorePlacement()
{
    bool okWidth = false, okHeight = false, okLeft = false, okTop = false;
    const double w = Settings::get(QStringLiteral("MainWidth")).toDouble(&okWidth);
    const double h = Settings::get(QStringLiteral("MainHeight")).toDouble(&okHeight);
    const double left = Settings::get(QStringLiteral("MainLeft")).toDouble(&okLeft);
    const double top = Settings::get(QStringLiteral("MainTop")).toDouble(&okTop);
    if (!okWidth || !okHeight || w <= 0 || h <= 0)
        return;
    const QSize size(twipsToPixelsX(w), twipsToPixelsY(h));
    if (okLeft && okTop)
        setGeometry(QRect(QPoint(twipsToPixelsX(left), twipsToPixelsY(top)), size));
    else
        resize(size);
    if (QScreen *screen = QApplication::primaryScreen()) {
        const QRect avail = screen->geometry();
        const QRect placed = geometry();
        if (placed.right() > avail.right() || placed.bottom() > avail.bottom() ||
            placed.left() < avail.left() || placed.top() < avail.top())
            move(avail.topLeft());
    }
}

void MDIForm1::savePlacement()
{
    const QRect normal = normalGeometry();
    if (normal.isEmpty())
        return;
    auto twips = [](int pixels, double perPixel) { return QString::number(qRound(pixels * perPixel)); };
    Settings::save(QStringLiteral("MainLeft"), twips(normal.x(), Screen::TwipsPerPixelX()));
    Settings::save(QStringLiteral("MainTop"), twips(normal.y(), Screen::TwipsPerPixelY()));
    Settings::save(QStringLiteral("MainHeight"), twips(normal.height(), Screen::TwipsPerPixelY()));
    Settings::save(QStringLiteral("MainWidth"), twips(normal.width(), Screen::TwipsPerPixelX()));
}

void MDIForm1::openCommandLineFiles()
{
    QString text = m_arguments;
    const int count = CountCommandLineFiles(text);
    std::vector<std::pair<QString, int>> files;
    for (int n = 1; n <= count; ++n) {
        int attribute = 0;
        QString file;
        GetCommandLineFile(text, n, attribute, file);
        files.emplace_back(file, attribute);
    }
    // A connection file may wait for its server, or ask for a password: the window is shown first, so that
    // it is painted while the connect waits in front of it with its Cancel, as a connect from the menu does.
    // Files of the machine's own open before the first paint, as they always did.
    const auto connectionFile = [](const std::pair<QString, int> &f) {
        return f.first.endsWith(QLatin1String(".conn"), Qt::CaseInsensitive);
    };
    if (std::any_of(files.begin(), files.end(), connectionFile))
        Show();
    for (const auto &[file, attribute] : files)
        OpenJet(file, attribute, false);
    // What was named on the command line is shown at once: each connection's catalog, and the contents of
    // a connection's only catalog. The selection stays on what was opened.
    const TreeNode *opened = m_ctree->Nodes().SelectedItem();
    const QString openedKey = opened ? opened->Key() : QString();
    for (int n = 1; n <= Connections().ubound(); ++n) {
        TreeNode *conn = Connections().at(n) ? ConnectionNode(n) : nullptr;
        if (!conn)
            continue;
        conn->setExpanded(true);
        if (conn->Children() == 1 && levelOf(conn->Child()) == LevelCatalog)
            conn->Child()->setExpanded(true);
    }
    if (TreeNode *n = openedKey.isEmpty() ? nullptr : m_ctree->Nodes().node(openedKey))
        m_ctree->SelectNode(n);
    int tables = 0;
    for (frmTab *f : frmTab::windows()) {
        f->setWindowState(vbMaximized);
        f->Show();
        ++tables;
    }
    // Whatever opened, the connections window and the status bar are as the user left them: a table
    // that opens at once is no reason to hide the tree it came from.
    SetTreeMode(Settings::get(QStringLiteral("TreeMode"), QStringLiteral("1")).toInt());
    if (tables != 1)
        if (Form *active = ActiveForm())
            active->setWindowState(vbNormal);
}

void MDIForm1::Form_QueryUnload(int &cancel, int)
{
    if (frmExport::RefusesClosing(nullptr, nullptr)) {
        cancel = 1;
        return;
    }
    // A designer's changes not yet applied are asked about first: applying them needs the connections.
    for (Form *child : children())
        if (auto *designer = qobject_cast<frmStruct *>(child);
            designer && !designer->isUnloading() && !designer->ConfirmClose()) {
            cancel = 1;
            return;
        }
    // Every question is asked before anything is closed, so that a Cancel leaves everything open.
    std::vector<TreeNode *> declined; // asked again at the next try when this one is cancelled
    auto stop = [&] {
        for (TreeNode *node : declined)
            NodeTag(node).setParametersChanged(true);
        cancel = 1;
    };
    for (int n = 1; n <= Connections().ubound(); ++n) {
        std::shared_ptr<ado::Connection> c = Connections().at(n);
        TreeNode *node = ConnectionNode(n);
        if (!c || !node || c->State() != ado::adStateOpen)
            continue;
        switch (m_openClose->SaveChangedParameters(node)) {
        case OpenClose::SaveAnswer::Cancelled:
            stop();
            return;
        case OpenClose::SaveAnswer::Declined:
            NodeTag(node).setParametersChanged(false);
            declined.push_back(node);
            break;
        default:
            break;
        }
    }
    if (m_ctree && !m_ctree->ConfirmCloseScribble()) {
        stop();
        return;
    }
    // A table window saves its record as it closes; a record the engine refuses has shown its message
    // and keeps its window, and so the program, open for the user to mend or undo. The windows go before
    // any connection does, so that such a refusal leaves every connection open.
    for (Form *child : children())
        if (auto *window = qobject_cast<frmTab *>(child);
            window && !window->isUnloading() && !window->Unload()) {
            stop();
            return;
        }
    for (int n = 1; n <= Connections().ubound(); ++n)
        if (auto c = Connections().at(n);
            c && c->State() == ado::adStateOpen && !CloseConNode(ConnectionNode(n))) {
            stop();
            return;
        }
    if (m_ctree)
        m_ctree->CloseConScribble(false);
    SaveRecentMenu();
    savePlacement();
    Settings::save(QStringLiteral("MainMaximized"),
                   isMaximized() ? QStringLiteral("True") : QStringLiteral("False"));
    m_hosts->savePlacement();
    HtmlHelp(0, QString(), HH_CLOSE_ALL, DWORD(0));
}

int MDIForm1::treeMode() const
{
    return m_hosts->mode();
}

void MDIForm1::SetTreeMode(int mode)
{
    m_hosts->setMode(mode);
}

int MDIForm1::OpenJet(const QString &file, int attribute, bool create, const Variant &fileType)
{
    return m_openClose->OpenJet(file, attribute, create, fileType);
}

void MDIForm1::OpenConnection(const QString &provider, int cursorLocation, const QString &file,
                              bool fromTemplate, const QString &password)
{
    m_openClose->OpenConnection(provider, cursorLocation, file, fromTemplate, password);
}

bool MDIForm1::CloseConNode(TreeNode *node)
{
    return m_openClose->CloseConNode(node);
}

void MDIForm1::AddRecentFile(const QString &file, int attribute, const QString &fileType)
{
    m_recent.add(file, attribute, fileType);
    showRecentFiles();
}

void MDIForm1::BuildRecentFilesMenu()
{
    m_recent.load();
    showRecentFiles();
}

void MDIForm1::showRecentFiles()
{
    const auto &entries = m_recent.entries();
    for (int i : menuIndexes(QStringLiteral("mnuFRecent")))
        if (i >= int(entries.size()) && i > 0)
            unloadMenuItem(QStringLiteral("mnuFRecent"), i);
    for (int i = 0; i < int(entries.size()); ++i) {
        MenuItem *m =
            i == 0 ? menu(QStringLiteral("mnuFRecent"), 0) : loadMenuItem(QStringLiteral("mnuFRecent"), i);
        m->setCaption(entries[i].path);
        m->setTag(entries[i].tag);
        m->setVisible(true);
    }
    menu(QStringLiteral("mnuFRecent"), 0)->setVisible(!entries.empty());
    menu(QStringLiteral("mnuF_Recent"))->setVisible(!entries.empty());
}

void MDIForm1::SaveRecentMenu()
{
    m_recent.save();
}

void MDIForm1::SetEnableToolbarButtons()
{
    for (ToolbarButton *b : m_toolbar->buttons()) {
        if (b->Style() == tbrSeparator)
            continue;
        const QString command = buttonCommand(b);
        if (MenuItem *m = menu(command))
            b->setEnabled(m->Enabled());
        else if (!NotBuilt::contains(command))
            qWarning("MDIForm1: no menu item %s for the toolbar button %s", qPrintable(command),
                     qPrintable(b->Key()));
    }
}

void MDIForm1::mnuFNOleDbConnection_Click()
{
    OpenConnection(QString(), 0, QString(), true);
}

void MDIForm1::mnuFNFileDatabase_Click()
{
    OpenJet(QString(), 0, true);
}

void MDIForm1::mnuFOpen_Click()
{
    OpenJet(QString(), 0, false);
}

void MDIForm1::mnuFClose_Click()
{
    if (TreeNode *n = FindNodeOfKind(m_ctree->Nodes().SelectedItem(), LevelConnection))
        CloseConNode(n);
}

void MDIForm1::mnuFSave_Click()
{
    TreeNode *n = FindNodeOfKind(m_ctree->Nodes().SelectedItem(), LevelConnection);
    if (!n)
        return;
    const NodeTag tag(n);
    if (!tag.parametersChanged())
        return;
    Variant props = tag.connProps();
    if (frmConnProps::WriteConnProps(props)) {
        tag.setConnProps(props);
        tag.setFileType(QStringLiteral("conn"));
        tag.setParametersChanged(false);
    }
}

void MDIForm1::mnuFSaveAs_Click()
{
    if (frmConnProps *dialog = connProps())
        dialog->Pop(false, Variant());
}

void MDIForm1::mnuFRefresh_Click()
{
    m_openClose->Refresh();
}

void MDIForm1::mnuFProperties_Click()
{
    TreeNode *node = m_ctree->Nodes().SelectedItem();
    if (!node || node->Key() == RootKey)
        return;
    std::shared_ptr<ado::Connection> connection;
    if (const ConnectionRecord *record = ConnectionRecordOf(node))
        connection = record->connection;
    CFald::instance().View(Variant::fromObject(connection));
}

void MDIForm1::mnuFQuit_Click()
{
    // As closing the main window by any other means: its children are asked as well.
    close();
}

void MDIForm1::mnuFRecent_Click(int index)
{
    MenuItem *m = menu(QStringLiteral("mnuFRecent"), index);
    if (!m)
        return;
    const QString tag = m->Tag().isEmpty() ? QStringLiteral("0") : m->Tag().stringValue();
    const QString type = tag.mid(1);
    OpenJet(m->Caption(), tag.left(1).toInt(), false, type.isEmpty() ? Variant() : Variant(type));
}

void MDIForm1::mnuTOpen_Click()
{
    if (auto t = m_ctree->ActiveTable())
        t->OpenNode();
}

void MDIForm1::mnuTSelect_Click()
{
    // The SQL wizard's table picker takes the selected table.
    auto *picker = qobject_cast<frmSelectTables *>(m_ctree->tablePicker());
    CNode node = m_ctree->ActiveCNode();
    if (picker && node.Node && levelOf(node.Node) == LevelObject)
        picker->AddNode(node);
}

void MDIForm1::mnuTOpenCopy_Click()
{
    if (auto t = m_ctree->ActiveTable())
        t->OpenNodeCopy(QString());
}

void MDIForm1::mnuTClose_Click()
{
    TreeNode *node = m_ctree->Nodes().SelectedItem();
    if (frmTab *window = FindTableForm(node))
        window->Unload();
    if (node && hooks().nodeClick)
        hooks().nodeClick(node);
}

void MDIForm1::mnuTDeleteTable_Click()
{
    DataBases::DeleteObject();
}

void MDIForm1::mnuECopy_Click()
{
    // A copy that fails leaves the clipboard without the table: the user is told, not left to find out
    // at the paste.
    try {
        TableCommands::CopyTable(0);
    } catch (const ComError &e) {
        Err().set(e);
        ShowError(QStringLiteral("Copy table"));
    }
    Err().Clear();
}

void MDIForm1::mnuEPaste_Click()
{
    TableCommands::PasteTable();
}

void MDIForm1::mnuHHelp_Click()
{
    if (HtmlHelp(0, HelpFile(), HH_DISPLAY_TOPIC, QString()) == 0)
        MsgBox(QStringLiteral("Error opening ") + HelpFile());
}

void MDIForm1::mnuTOpenCommand_Click()
{
    OpenCommand::run();
}

void MDIForm1::mnuTStruct_Click()
{
    auto t = m_ctree->ActiveTable();
    if (!t)
        return;
    const int type = t->ObjectType();
    if ((type >= otView && type <= otSequence) || (type >= otProcedure && type <= otCommand)) {
        auto *editor = new frmSqlCommand;
        if (!editor->PopDesign(type, QString()))
            editor->Unload();
        return;
    }
    auto *designer = frmStruct::create();
    if (!designer->Pop(t, QString(), nullptr))
        designer->Unload();
}

void MDIForm1::mnuTCreateTable_Click()
{
    frmStruct::sharedInstance()->Pop(std::nullopt, QString(), nullptr);
}

void MDIForm1::mnuTCreateObjectX_Click(int index)
{
    // The entry holds its connection's template of a new object of its type.
    MenuItem *m = menu(QStringLiteral("mnuTCreateObjectX"), index);
    if (!m || m->Tag().isEmpty())
        return;
    if (!m_ctree->UseActiveCatalog()) {
        // The selected catalog could not become the connection's: the editor would run elsewhere.
        if (Err().Number)
            ShowError(Caption());
        Err().Clear();
        return;
    }
    auto *editor = new frmSqlCommand;
    if (!editor->PopDesign(index, m->Tag().stringValue()))
        editor->Unload();
}

void MDIForm1::mnuTSave_Click()
{
    m_ctree->ActiveCNode().SaveScript();
}

void MDIForm1::mnuTProperties_Click()
{
    TreeNode *node = m_ctree->Nodes().SelectedItem();
    if (!node || levelOf(node) != LevelObject)
        return;
    if (frmTab *window = FindTableForm(node))
        CFald::instance().View(Variant::fromObject(window->tbv1()->Recordset()));
}

void MDIForm1::mnuTRenameTable_Click()
{
    m_tree->PopRenameNode();
}

void MDIForm1::mnuVCMode_Click(int index)
{
    m_hosts->choose(index);
}

void MDIForm1::mnuVConnections_Click()
{
    mnuVCMode_Click(0);
}

void MDIForm1::mnuVToolbar_Click()
{
    MenuItem *m = menu(QStringLiteral("mnuVToolbar"));
    m->setChecked(!m->Checked());
    m_toolbar->setVisible(m->Checked());
}

void MDIForm1::mnuVStatusbar_Click()
{
    MenuItem *m = menu(QStringLiteral("mnuVStatusbar"));
    m->setChecked(!m->Checked());
    m_status->setVisible(m->Checked());
}

void MDIForm1::mnuTileVertical_Click()
{
    Arrange(vbTileVertical);
}

void MDIForm1::mnuTileHorizontal_Click()
{
    Arrange(vbTileHorizontal);
}

void MDIForm1::mnuCascade_Click()
{
    Arrange(vbCascade);
}

void MDIForm1::mnuArrangeIcons_Click()
{
    Arrange(vbArrangeIcons);
}

void MDIForm1::RefreshChildrenMenu()
{
    goPastAndClear("the children menu is refreshed again when the user next selects a node", [&] {
        if (auto t = m_ctree ? m_ctree->ActiveTable() : std::nullopt)
            if (frmTab *window = FindTableForm(t->Node)) {
                window->MakeChildrenMenu();
                return;
            }
        // No window of the active object: no entries of another window's.
        for (int i : menuIndexes(QStringLiteral("mnuTChild")))
            menu(QStringLiteral("mnuTChild"), i)->setVisible(false);
        menu(QStringLiteral("mnuT_Children"))->setVisible(false);
        menu(QStringLiteral("mnuTChildren"))->setVisible(false);
    });
}

void MDIForm1::mnuTChild_Click(int index)
{
    // A child table that does not open is told: the menu entry must not seem to do nothing.
    try {
        auto t = m_ctree ? m_ctree->ActiveTable() : std::nullopt;
        frmTab *window = t ? FindTableForm(t->Node) : nullptr;
        MenuItem *m = menu(QStringLiteral("mnuTChild"), index);
        if (window && m && !m->Tag().isEmpty())
            TableCommands::OpenChildRelation(*window, m->Tag().stringValue());
    } catch (const ComError &e) {
        Err().set(e);
        ShowError(Caption());
    }
    Err().Clear();
}

void MDIForm1::mnuVQuickLaunch_Click()
{
    MenuItem *m = menu(QStringLiteral("mnuVQuickLaunch"));
    const QString link = quickLaunchPath();
    QString failure;
    if (m->Checked()) {
        const QString file = shortcutFileName(link);
        if (QFileInfo::exists(file) && !QFile::remove(file))
            failure = QStringLiteral("The launcher %1 could not be removed.").arg(file);
    } else {
        QDir().mkpath(QFileInfo(link).absolutePath());
        if (!createShortcut(link, CFileTypes::programPath(), QString(), QString(), QString(), 0,
                            SW_SHOWNORMAL, QStringLiteral("Browse and edit databases")))
            failure = QStringLiteral("The launcher %1 could not be written.").arg(shortcutFileName(link));
    }
    if (!failure.isEmpty()) {
        MsgBox(failure, vbCritical);
        return;
    }
    m->setChecked(!m->Checked());
}

void MDIForm1::mnuVProfessional_Click()
{
    SetProfessional(!IsProfessional());
}

void MDIForm1::mnuVCompareScriptFiles_Click()
{
    SetCompareScriptFiles(!IsCompareScriptFiles());
}
