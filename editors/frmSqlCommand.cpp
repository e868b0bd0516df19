/*
 * Drives one SQL editing window through three modes held in m_state: 0 takes a command and hands
 * its text back to a waiting caller, 1 edits and executes the design of a database object, 2 asks
 * for command parameters. Pop, PopDesign and InputCmdParameters each enter a mode, and the OK
 * button branches on it. The wizard steps rewrite the same text through placeholders and rows in a
 * panel below it. Results live in an answer object held apart from the window, because the window
 * can be destroyed while its caller waits. While statements run, m_run is set, and closing is put
 * off until they end.
 */
#include "frmSqlCommand.h"

#include "CTable.h"
#include "CTree.h"
#include "ComError.h"
#include "Connection.h"
#include "Conversions.h"
#include "DataBases.h"
#include "DesignRun.h"
#include "Driver.h"
#include "Field.h"
#include "Fields.h"
#include "Global.h"
#include "Images.h"
#include "InputPanel.h"
#include "KeyCodes.h"
#include "MenuItem.h"
#include "ObjectSource.h"
#include "OracleText.h"
#include "ParameterPrompt.h"
#include "Presenter.h"
#include "Recordset.h"
#include "RunBusy.h"
#include "Screen.h"
#include "SqlHighlighter.h"
#include "SqlRun.h"
#include "SqlTextBox.h"
#include "SqlWizard.h"
#include "SqlWizardConnection.h"
#include "StatementRun.h"
#include "StatusBar.h"
#include "TreeNodes.h"
#include "Util.h"
#include "WizardRows.h"
#include "frmSelectTables.h"
#include "frmStruct.h"
#include "split.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTimer>

using namespace Global;

namespace {
// Pixels kept free around the controls in layoutWindow; the statement itself starts at the very
// top, without this margin.
constexpr int kMargin = 6;

// Finds the main window by its object name among the top-level widgets. Null when there is none,
// and callers then show the editor without an owner.
QWidget *mainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("MDIForm1"))
            return w;
    return nullptr;
}

// A line edit has no signal for a released mouse button, so this one offers a callback; the editor
// uses it to open the variant menu from the box.
class VariantBox : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;
    std::function<void()> onMouseUp;

protected:
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // The base class finishes its own mouse handling before the callback opens a menu.
        QLineEdit::mouseReleaseEvent(e);
        if (onMouseUp)
            onMouseUp();
    }
};
} // namespace

// The wizard and what it reaches: the editor's connection, the pickers and the questions. The
// default instance hands it on to the next one, so its history and names outlive an unload.
struct frmSqlCommand::Wizard : SqlWizardPrompts
{
    // Becomes null when the editor is destroyed, which this object can outlive; each use tests it.
    QPointer<frmSqlCommand> form;
    // Must stay declared before the wizard: members are initialised in declaration order, and the
    // wizard is constructed from the terms.
    ConnectionWizardTerms terms;
    SqlWizard wizard;
    // The text last accepted with OK in command mode. Pop compares it with the new default text to
    // recognise a command that comes back to be corrected.
    QString lastResult;

    // The lambda looks at the form on each call instead of keeping a connection, so pointing
    // `form` at another editor is enough to switch connections. With no form left it yields an
    // empty connection.
    explicit Wizard(frmSqlCommand *f)
        : form(f)
        , terms([this] { return form ? form->m_connection : CConnection(); })
        , wizard(terms, *this)
    {
    }
    std::optional<Picks> pickTables() override { return frmSelectTables::instance()->pick(); }
    std::optional<Picks> pickFields(const QStringList &fields) override
    {
        // A window of its own, owned by the main window while it shows.
        frmFieldList list;
        return list.pick(fields);
    }
    QString askParameter(const QString &prompt, const QString &title) override
    {
        return InputBox(prompt, title);
    }
    void message(const QString &text) override
    {
        MsgBox(text, vbExclamation, form ? form->Caption() : QString());
    }
};

// Creates the controls for all three modes at once; the methods that enter a mode then only show,
// hide, enable and fill them. A fresh wizard is made here too, which defaultInstance may replace
// with the one it kept.
frmSqlCommand::frmSqlCommand(QWidget *parent)
    : Form(parent)
    , m_wizard(std::make_shared<Wizard>(this))
{
    setObjectName(QStringLiteral("frmSqlCommand"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setCaption(QStringLiteral("Enter SQL Command"));
    // The picture of Open Command/SQL on the main window's toolbar.
    setIcon(Images::toolbarImage(QStringLiteral("SQL")));
    Move(-1, -1, 8025, 7590);
    m_client = new QWidget(this);
    setCentralWidget(m_client);

    m_txtSql = new SqlTextBox(m_client);
    m_txtSql->setObjectName(QStringLiteral("txtSql"));
    m_highlighter = new SqlHighlighter(m_txtSql->document());
    // Text put in by the program sets m_loading around the change, so that only the user's edits
    // mark the window as changed.
    connect(m_txtSql, &SqlTextBox::textEdited, this, [this] {
        if (!m_loading)
            setDirty(true);
    });
    // A typed "»" closes a placeholder by hand: Next >> expands it.
    connect(m_txtSql, &SqlTextBox::textInserted, this, [this](int position, int added) {
        if (m_loading || m_state == 2)
            return;
        // Only the characters just added are looked at: one character typed at position 5 checks
        // mid(5, 1), and a paste checks the whole pasted stretch. A "»" already elsewhere in the
        // text does not bring the buttons up again.
        const QString doc = m_txtSql->toPlainText();
        if (!doc.mid(position, added).contains(QChar(0x00BB)))
            return;
        m_status->setSimpleText(QString());
        m_cmdNext->setEnabled(true);
        m_cmdNext->show();
        m_cmdBack->show();
    });

    // The error pane shows an engine's message whole, which may be megabytes on one line (a statement
    // echoed back): it takes it as the text box takes a script, wrapped as a message is.
    auto *errorBox = new SqlTextBox(m_client);
    errorBox->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // A default QFont is the application's font, so messages read as interface text and not as
    // code.
    errorBox->setFont(QFont());
    m_txtError = errorBox;
    m_txtError->setObjectName(QStringLiteral("txtError"));
    m_txtError->setReadOnly(true);
    m_txtError->setBackgroundRole(QPalette::Button);
    m_txtError->hide();

    auto *variantBox = new VariantBox(m_client);
    // Offers the same choices as Design > Variant, right at the words they change.
    variantBox->onMouseUp = [this] { PopupMenu(menu(QStringLiteral("mnuDVariant"))); };
    m_txtVariant = variantBox;
    m_txtVariant->setObjectName(QStringLiteral("txtVariant"));
    m_txtVariant->setReadOnly(true);
    m_txtVariant->setBackgroundRole(QPalette::Button);
    m_txtVariant->setText(QStringLiteral("ALTER / CREATE"));
    m_txtVariant->hide();

    m_split = new split(m_client);
    m_split->setObjectName(QStringLiteral("split1"));
    m_split->hide();
    // Dragging the splitter lays the window out again, which resizes both panes and remembers the
    // new position.
    connect(m_split, &split::NewPosition, this, &frmSqlCommand::layoutWindow);

    m_panel = new InputPanel(m_client);
    m_wizardRows = std::make_unique<WizardRows>(*m_panel);
    m_panel->hide();
    // Double-clicking a wizard field goes a step on. In mode 2 the same panel holds parameter
    // values, and there is no next step.
    connect(m_panel, &InputPanel::fieldDoubleClicked, this, [this] {
        if (m_state != 2)
            cmdNext_Click();
    });
    connect(m_panel, &InputPanel::fieldChanged, this,
            [this](int row) { m_wizardRows->fieldChanged(m_wizard->wizard, row); });

    m_status = new StatusBar(this);
    m_status->setObjectName(QStringLiteral("StatusBar1"));
    m_status->setStyle(sbrSimple);
    setStatusBar(m_status);
    // Permanent widgets line up at the right of the status bar in the order they are added, so the
    // order of the calls below is the order on screen.
    auto button = [this](const char *name, const char *caption) {
        auto *b = new QPushButton(QString::fromLatin1(caption), m_status);
        b->setObjectName(QString::fromLatin1(name));
        m_status->addPermanentWidget(b);
        return b;
    };
    m_cmdBack = button("cmdBack", "<< Back");
    m_cmdNext = button("cmdNext", "Next >>");
    m_cmdOK = button("cmdOK", "OK");
    m_cmdCancel = button("cmdCancel", "Cancel");
    m_cmdBack->hide();
    m_cmdNext->hide();
    m_cmdBack->setEnabled(false);
    m_cmdNext->setEnabled(false);
    m_cmdOK->setDefault(false);
    m_cmdOK->setAutoDefault(false);
    connect(m_cmdOK, &QPushButton::clicked, this, &frmSqlCommand::cmdOK_Click);
    connect(m_cmdCancel, &QPushButton::clicked, this, &frmSqlCommand::cmdCancel_Click);
    connect(m_cmdNext, &QPushButton::clicked, this, &frmSqlCommand::cmdNext_Click);
    connect(m_cmdBack, &QPushButton::clicked, this, &frmSqlCommand::cmdBack_Click);
    m_cmdCancel->setShortcut(QKeySequence(Qt::Key_Escape));

    buildMenus();
}

frmSqlCommand::~frmSqlCommand() = default;

// Returns the shared editor, building another when the last one is destroyed or unloading. The
// static wizard pointer is what carries the history over: the new editor's own wizard is dropped
// for the kept one, whose form is pointed at the new editor first.
frmSqlCommand *frmSqlCommand::defaultInstance()
{
    static QPointer<frmSqlCommand> instance;
    // An instance on its way out (its deletion waits for the event loop) cannot be shown again.
    static std::shared_ptr<Wizard> wizard;
    if (!instance || instance->isUnloading()) {
        instance = new frmSqlCommand;
        if (wizard) {
            wizard->form = instance;
            instance->m_wizard = wizard;
        }
        // For the first editor this keeps the wizard its constructor made; for later ones it is
        // the same object already.
        wizard = instance->m_wizard;
    }
    return instance;
}

// The names given here are the keys by which other methods find items through menu(), so renaming
// an item means changing those lookups too. Items that make sense only for some objects start
// hidden.
void frmSqlCommand::buildMenus()
{
    MenuItem *d = addMenu(QStringLiteral("mnuDesign"), QStringLiteral("&Design"));
    d->addItem(QStringLiteral("mnuDOpen"), QStringLiteral("&Open..."));
    d->addSeparator(QStringLiteral("mnuD_1"));
    d->addItem(QStringLiteral("mnuDExecute"), QStringLiteral("E&xecute"))
        ->setShortcut(QKeySequence(Qt::Key_F5));
    d->addItem(QStringLiteral("mnuDSave"), QStringLiteral("&Save"))
        ->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    d->addItem(QStringLiteral("mnuDSaveAs"), QStringLiteral("Save &as..."));
    d->addSeparator(QStringLiteral("mnuD_2"));
    MenuItem *v = d->addItem(QStringLiteral("mnuDVariant"), QStringLiteral("Variant: Auto"));
    // The four entries share one name and differ by index, which is what mnuDVX_Click receives and
    // showVariant uses for the check marks. Index 0 is hidden because it cannot be chosen: the
    // handler takes only 1 to 3.
    for (int i = 0; i < 4; ++i)
        v->addItem(QStringLiteral("mnuDVX"), DesignText::variantName(i), i);
    menu(QStringLiteral("mnuDVX"), 0)->setVisible(false);
    // These stay hidden until Pop knows the type of the object being designed.
    d->addSeparator(QStringLiteral("mnuD_Open"))->setVisible(false);
    d->addItem(QStringLiteral("mnuDOpenBody"), QStringLiteral("Open Body..."))->setVisible(false);
    d->addItem(QStringLiteral("mnuDOpenStructure"), QStringLiteral("Open Structure..."))->setVisible(false);
    d->addSeparator(QStringLiteral("mnuD_3"));
    d->addItem(QStringLiteral("mnuDClose"), QStringLiteral("&Close"));

    MenuItem *e = addMenu(QStringLiteral("mnuEdit"), QStringLiteral("&Edit"));
    e->addItem(QStringLiteral("mnuECut"), QStringLiteral("Cu&t"))
        ->setShortcut(QKeySequence(QStringLiteral("Ctrl+X")));
    e->addItem(QStringLiteral("mnuECopy"), QStringLiteral("&Copy"))
        ->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
    e->addItem(QStringLiteral("mnuEPaste"), QStringLiteral("&Paste"))
        ->setShortcut(QKeySequence(QStringLiteral("Ctrl+V")));
    e->addItem(QStringLiteral("mnuEDelete"), QStringLiteral("&Delete"))
        ->setShortcut(QKeySequence(Qt::Key_Delete));
    e->addSeparator(QStringLiteral("mnuE_1"));
    e->addItem(QStringLiteral("mnuESelectAll"), QStringLiteral("Select &All"))
        ->setShortcut(QKeySequence(QStringLiteral("Ctrl+A")));
    // The editor's own keys stay with the text box; the menu's shortcuts only show them.
    for (const char *name : {"mnuECut", "mnuECopy", "mnuEPaste", "mnuEDelete", "mnuESelectAll"})
        menu(QString::fromLatin1(name))->action()->setShortcutContext(Qt::WidgetShortcut);
    // Cut, Copy and Delete depend on the selection, so they are enabled afresh each time the menu
    // opens.
    connect(e->menu(), &QMenu::aboutToShow, this, &frmSqlCommand::mnuEdit_Opening);

    MenuItem *s = addMenu(QStringLiteral("mnuSqlCook"), QStringLiteral("&ZOV Orud"));
    // fetchDesign shows this one when the design it has read reports such terms.
    s->addItem(QStringLiteral("mnuSAppAlterSequenceTerms"), QStringLiteral("Append &AlterSequence Terms"))
        ->setVisible(false);
    s->addItem(QStringLiteral("mnuSInsCommand"), QStringLiteral("Insert &Command"))
        ->setShortcut(QKeySequence(Qt::Key_F2));
    s->addItem(QStringLiteral("mnuSInsExpression"), QStringLiteral("Insert &Expression"));
    s->addItem(QStringLiteral("mnuSInsField"), QStringLiteral("Insert &Field"));
    s->addItem(QStringLiteral("mnuSInsFieldList"), QStringLiteral("Insert Field&list"));
    s->addItem(QStringLiteral("mnuSInsFunction"), QStringLiteral("Insert Functio&n"));
    s->addItem(QStringLiteral("mnuSInsOther"), QStringLiteral("Insert &other SQL Item"));
    s->addSeparator(QStringLiteral("mnuS_1"));
    s->addItem(QStringLiteral("mnuSSelectTables"), QStringLiteral("&Select Tables"));
    connect(s->menu(), &QMenu::aboutToShow, this, &frmSqlCommand::mnuSqlCook_Opening);
}

void frmSqlCommand::Form_Load()
{
    // Starting splitter positions for the two panes that can stand below the statement.
    // layoutWindow hands one to the splitter when it appears and stores the current position back,
    // so each pane keeps its own.
    m_panelPosition = 0.3;
    m_errorPosition = 0.5;
}

QString frmSqlCommand::text() const
{
    return m_txtSql->text();
}

bool frmSqlCommand::isLoadingText() const
{
    return m_txtSql->isLoadingText();
}

// Replaces the whole text. A caller that loads a text, as opposed to editing it, sets m_loading
// around the call so that the handlers for edits and typed placeholders ignore the change.
void frmSqlCommand::setText(const QString &text)
{
    m_txtSql->setText(text);
}

// Falls back to a default Dialect when there is no connection node or asking the connection fails,
// so colouring and parsing work without a database.
Dialect frmSqlCommand::dialect() const
{
    Dialect dialect;
    goPast("without the connection's dialect the editor takes the generic rules", [&] {
        if (m_connection.Node)
            dialect = m_connection.dialect();
    });
    return dialect;
}

bool frmSqlCommand::hashComments() const
{
    return dialect().profile().hashComments();
}

// Fills and shows the editor. A negative eType means a command: the call waits until the window
// closes and returns the accepted text, empty when cancelled. Any other eType is a design, which
// fetchDesign must have prepared; the call then returns at once with an empty string and the
// window stays open.
QString frmSqlCommand::Pop(const QString &strFile, const QString &strCaption, const QString &strDefault,
                           const QString &strHelpFile, const QString &lngHelpContext, const QString &strError,
                           int eType)
{
    Q_UNUSED(strHelpFile);
    Q_UNUSED(lngHelpContext);
    Load();
    if (strDefault.contains(QChar(0x00BB))) {
        // The text holds placeholders: Next >> expands them; it cannot be run as it is.
        m_status->setSimpleText(QString());
        m_cmdBack->show();
        m_cmdNext->setEnabled(true);
        m_cmdNext->show();
        m_cmdOK->setEnabled(false);
        menu(QStringLiteral("mnuDExecute"))->setEnabled(false);
    }
    m_eType = eType;
    if (eType < 0) {
        menu(QStringLiteral("mnuDesign"))->setCaption(QStringLiteral("&Command"));
        menu(QStringLiteral("mnuDVariant"))->setVisible(false);
        m_state = 0;
        m_design = false;
    } else {
        m_state = 1;
        // Open Body goes with type 7 and Open Structure with views; the separator shows when
        // either does.
        menu(QStringLiteral("mnuD_Open"))->setVisible(eType == 7 || eType == otView);
        menu(QStringLiteral("mnuDOpenBody"))->setVisible(eType == 7);
        menu(QStringLiteral("mnuDOpenStructure"))->setVisible(eType == otView);
    }
    // fetchDesign has already set node and connection for a design. Taking them from the tree here
    // would replace them with whatever happens to be active.
    if (!m_design)
        goPast("without a tree the editor still edits and saves files; it runs nothing itself", [&] {
            if (auto c = CTree::instance().UseActiveCatalog())
                m_connection = *c;
            m_node = CTree::instance().ActiveCNode();
        });
    // The key outlasts the node pointer: Form_Activate uses it to find the node again in the tree.
    m_nodeKey = m_node.Node ? m_node.Node->Key() : QString();
    m_title = strCaption;
    if (!strFile.isEmpty()) {
        m_file.setName(strFile);
        // A named command is saved only through Save as.
        menu(QStringLiteral("mnuDSave"))->setEnabled(false);
    }
    m_defaultText = SqlScript::normalizeLineBreaks(strDefault);
    // Covers the colouring as well as the text, so neither counts as an edit by the user.
    m_loading = true;
    goPast("without the dialect's reserved words the text is coloured by the generic ones", [&] {
        QString reserved;
        if (m_connection.Node)
            reserved = m_connection.SqlTerm(QStringLiteral("SF_ReservedNames"));
        m_highlighter->setHashComments(hashComments());
        m_highlighter->setKeywords(reserved);
    });
    setText(m_defaultText);
    m_loading = false;
    showError(strError);
    if (!m_wizard->wizard.history().empty() && m_wizard->wizard.stepIndex() > 0 &&
        m_wizard->lastResult == strDefault) {
        // The accepted text comes back after it failed: the user may step back into the wizard.
        m_cmdBack->setEnabled(true);
        m_cmdBack->show();
        m_cmdNext->show();
    }
    // Cleared before the wait, so that a cancelled window does not return an earlier answer, and
    // so that Form_QueryUnload does not take this entry for an accepted one.
    m_answer->text.clear();
    // The open connection object itself: an index is given again to the next connection opened.
    const void *connection = nullptr;
    goPast("without its connection the wizard forgets the tables picked before", [&] {
        if (m_connection.Node)
            connection = m_connection.AdoConnection().get();
    });
    // Passes the identity of the connection, null when there is none or it cannot be had, so the
    // wizard can tell whether its picked tables still belong to it.
    m_wizard->wizard.beginEntry(m_defaultText, connection);
    if (m_state == 1)
        parseObjectName(true);
    // Comes after the name was parsed, since completing the name may change the text; the window
    // starts out unchanged.
    setDirty(false);
    if (QWidget *owner = mainWindow())
        Show(vbModeless, owner);
    else
        Show(vbModeless);
    // The window may be gone when the wait ends: the answer is kept apart from it.
    const std::shared_ptr<Answer> answer = m_answer;
    // Only a command has a caller waiting for its text. A design runs from inside its own window.
    if (m_state == 0) {
        m_txtSql->selectAll();
        m_txtSql->setFocus();
        waitWhileVisible();
    }
    return answer->text;
}

// Keeps handling messages until the window is hidden, unloading or destroyed. The guarded pointer
// is tested first on each turn because any message may delete this object; for the same reason
// callers must not touch members afterwards without a check of their own.
void frmSqlCommand::waitWhileVisible()
{
    QPointer<frmSqlCommand> self(this);
    while (self && self->Visible() && !self->isUnloading())
        WaitForMessage();
}

void frmSqlCommand::setDirty(bool dirty)
{
    m_dirty = dirty;
    refreshCaption();
}

// Rebuilds the caption from mode, name and changed state: a command from a.sql with edits reads
// "Command a.sql *". A design fills {0} of its title with the type's name and {1} with the
// object's. Parameter input keeps the caption it was given.
void frmSqlCommand::refreshCaption()
{
    if (m_state == 2)
        return;
    const QString mark = m_dirty ? QStringLiteral(" *") : QString();
    if (!m_design) {
        setCaption(QStringLiteral("Command ") + m_file.name() + mark);
        return;
    }
    setCaption(Util::instance().format(m_title, ObjectTypeName(m_eType), m_designText.displayName()) + mark);
    m_cmdCancel->setText(m_dirty ? QStringLiteral("Cancel") : QStringLiteral("Close"));
}

// An empty text hides the pane. The layout follows the change of visibility because it is
// visibility that decides how the space is divided.
void frmSqlCommand::showError(const QString &text)
{
    m_txtError->setText(text);
    m_txtError->setVisible(!text.isEmpty());
    layoutWindow();
}

void frmSqlCommand::Form_Resize()
{
    layoutWindow();
}

// Divides the client area by what is visible: statement over wizard panel, panel alone, statement
// over error pane, or statement alone. The panel wins over the error pane. Visibility is asked
// relative to this window, so the result is right even before the window itself is on screen.
void frmSqlCommand::layoutWindow()
{
    const int w = m_client->width();
    const int h = m_client->height();
    const int width = std::max(0, w - 2 * kMargin);
    const int top = 0;
    // The words in front of the statement (a design's CREATE or ALTER) stand beside its first line, the
    // statement to their right.
    int left = kMargin;
    if (m_txtVariant->isVisibleTo(this)) {
        // The box takes at most half the width. With a client width of 400 the usable width is
        // 388; words 120 wide with an average character of 6 need 120 + 12 + 8 = 140, below the
        // limit of 194. The statement then starts at 6 + 140 + 2 = 148 and is 388 - 142 = 246
        // wide, ending at 394, the same right edge as the panes below.
        const QFontMetrics words(m_txtVariant->font());
        const int boxWidth = std::min(width / 2, words.horizontalAdvance(m_txtVariant->text()) +
                                                     2 * words.averageCharWidth() + 8);
        const int boxHeight = m_txtVariant->sizeHint().height();
        // Centres the box on the first text line: a frame of 1, a document margin of 4 and a line
        // spacing of 16 put the middle at 13, so a box 22 high starts at 2. A taller box is held
        // at 0.
        const int firstLineMiddle = m_txtSql->frameWidth() + int(m_txtSql->document()->documentMargin()) +
                                    m_txtSql->fontMetrics().lineSpacing() / 2;
        m_txtVariant->setGeometry(kMargin, std::max(0, firstLineMiddle - boxHeight / 2), boxWidth, boxHeight);
        left = kMargin + boxWidth + 2;
    }
    const int textWidth = std::max(0, width - (left - kMargin));
    m_split->resize(width, m_split->height());
    m_split->move(kMargin, m_split->y());
    m_split->setMin(double(top + 20));
    // Keeps 20 pixels for each pane. In a very low window the maximum is raised to the minimum: a
    // height of 30 gives 20, not 10.
    m_split->setMax(double(std::max(top + 20, h - 20)));
    const bool panel = m_panel->isVisibleTo(this);
    const bool sql = m_txtSql->isVisibleTo(this);
    if (panel && sql) {
        // The remembered position is applied only when the splitter appears. While it is on screen
        // its own position counts, or a drag would be undone by the layout it triggers.
        if (m_split->isHidden()) {
            m_split->setPosition(m_panelPosition);
            m_split->show();
        }
        m_split->RefreshPosition();
        m_txtSql->setGeometry(left, top, textWidth, std::max(0, m_split->y() - top));
        const int below = m_split->y() + m_split->height();
        m_panel->setGeometry(kMargin, below, width, std::max(0, h - below - kMargin));
        m_panelPosition = m_split->Position();
    } else if (panel) {
        m_split->hide();
        // The panel stands alone in parameter input, where the statement is hidden.
        m_panel->setGeometry(kMargin, kMargin, width, std::max(0, h - 2 * kMargin));
    } else if (m_txtError->isVisibleTo(this)) {
        if (m_split->isHidden()) {
            m_split->setPosition(m_errorPosition);
            m_split->show();
        }
        m_split->RefreshPosition();
        m_txtSql->setGeometry(left, top, textWidth, std::max(0, m_split->y() - top));
        const int below = m_split->y() + m_split->height();
        m_txtError->setGeometry(kMargin, below, width, std::max(0, h - below - kMargin));
        m_errorPosition = m_split->Position();
    } else {
        m_split->hide();
        m_txtSql->setGeometry(left, top, textWidth, std::max(0, h - kMargin - top));
    }
    // The panel arranges its rows by its own size, so this has to follow the geometry set above.
    if (panel)
        m_panel->layoutClient();
}

void frmSqlCommand::cmdOK_Click()
{
    switch (m_state) {
    case 0:
        // The answer is stored before unloading: Form_QueryUnload sees that it is not empty and
        // leaves out the question about discarding changes. The caller in Pop reads it after the
        // window is gone.
        m_answer->text = text();
        m_wizard->lastResult = m_answer->text;
        Unload();
        break;
    case 1:
        executeDesign();
        break;
    case 2:
        executeParameters();
        break;
    default:
        break;
    }
}

void frmSqlCommand::mnuDExecute_Click()
{
    // The menu command obeys the button's state, so it cannot run a text with wizard rows waiting
    // or start a second run.
    if (m_cmdOK->isEnabled())
        cmdOK_Click();
}

void frmSqlCommand::cmdCancel_Click()
{
    // While statements run the button stops them (RunBusy); the window stays.
    if (m_run)
        return;
    // This unload mode goes through the question about unsaved changes.
    Unload(vbFormControlMenu);
}

void frmSqlCommand::mnuDClose_Click()
{
    cmdCancel_Click();
}

// Decides whether the window may close; setting cancel keeps it open. Parameter input closes
// without a question, as do an accepted command and a close that comes from the owner, the main
// window or the system. Otherwise a changed text is given up only after a Yes.
void frmSqlCommand::Form_QueryUnload(int &cancel, int unloadMode)
{
    if (m_run) {
        // A close waits for the statements that run: the window closes once they have ended.
        cancel = 1;
        // executeDesign repeats the unload in this mode after the run; a negative value means that
        // no close is waiting.
        m_closeAfterRun = unloadMode;
        return;
    }
    if (m_state == 2)
        return;
    if ((m_state != 1 && !m_answer->text.isEmpty()) || unloadMode == vbFormOwner ||
        unloadMode == vbFormMDIForm || unloadMode == vbAppWindows)
        return;
    if (m_dirty && MsgBox(QStringLiteral("Do you want to discard the changes?"), vbQuestion | vbYesNo,
                          Caption()) != vbYes)
        cancel = 1;
}

void frmSqlCommand::Form_Activate()
{
    // The tree's active object is the one this editor works on.
    if (m_nodeKey.isEmpty())
        return;
    goPast("the tree keeps its selection when the editor's node is gone", [&] {
        CTree &tree = CTree::instance();
        TreeNode *node = tree.Nodes().node(m_nodeKey);
        if (node) {
            // Takes the node the tree holds now under the remembered key, replacing the pointer
            // kept from before.
            m_node.Node = node;
            tree.SelectNode(node);
        }
    });
}

// Loads a script in place of the current text. In a design window the mode stays 1, so OK still
// executes the text against the object's connection, but m_design is cleared and Save then goes to
// the opened file.
void frmSqlCommand::mnuDOpen_Click()
{
    if (m_dirty &&
        MsgBox(QStringLiteral("Do you want to discard the changes?"), vbQuestion | vbYesNo, m_title) != vbYes)
        return;
    FileDialogRequest request;
    request.kind = FileDialogRequest::Open;
    request.filter = QStringLiteral("SQL Scripts (*.sql)|*.sql|All files (*.*)|*.*");
    request.fileMustExist = true;
    goPast("the dialog opens where the system puts it when the script folder is not known", [&] {
        if (m_connection.Node)
            request.initialDir = m_connection.ScriptPath();
        if (m_design && m_node.Node)
            request.fileName = CTable(m_node.Node).ScriptFileName();
    });
    const FileDialogResult chosen = ShowFileDialog(request);
    if (!chosen.accepted || chosen.fileName.isEmpty())
        return;
    QString t;
    QString error;
    if (!m_file.open(chosen.fileName, t, error)) {
        // The editor stays as it was: an emptied text under that file's name would wipe it at the next Save.
        MsgBox(error, vbExclamation, Caption());
        return;
    }
    // A design window keeps its object after a file was opened in it: the next file's header comes off too.
    const QString create = m_designText.header(DesignText::Create);
    // Only a design whose CREATE header is known tries to take that header off the loaded text. If
    // it comes off, the variant is Auto and the header shows in the box beside the text; otherwise
    // the text stays whole and the variant is Unknown.
    m_designText.setVariant(m_state == 1 && !create.isEmpty() && SqlScript::takeOffHeader(t, create)
                                ? DesignText::Auto
                                : DesignText::Unknown);
    m_loading = true;
    setText(t);
    m_loading = false;
    if (m_state == 1)
        showVariant();
    // Cleared before setDirty, which rebuilds the caption and now shows the file's name.
    m_design = false;
    menu(QStringLiteral("mnuDSave"))->setEnabled(true);
    setDirty(false);
}

void frmSqlCommand::mnuDSave_Click()
{
    save(false);
}

void frmSqlCommand::mnuDSaveAs_Click()
{
    save(true);
}

// Writes the text to a file and returns false when the user cancels or the writing fails. For a
// design, plain Save goes to the object's script file and turns into Save as when that path is not
// known.
bool frmSqlCommand::save(bool ask)
{
    QString path = m_file.name();
    if (m_design && !ask) {
        path.clear();
        goPast("without the object's script path the name is asked for", [&] {
            if (m_node.Node)
                path = CTable(m_node.Node).ScriptFileName();
        });
        ask = path.isEmpty();
    }
    if (ask) {
        FileDialogRequest request;
        request.kind = FileDialogRequest::Save;
        request.fileName = m_file.name();
        request.filter = QStringLiteral("SQL Scripts (*.sql)|*.sql|All files (*.*)|*.*");
        request.overwritePrompt = true;
        request.createPrompt = true;
        QString extension;
        goPast("a name without the object's script extension is saved as the user typed it", [&] {
            // Only a node at object level has a script extension and a proposed file name; for
            // others the extension stays empty.
            if (m_node.Node && levelOf(m_node.Node) == LevelObject) {
                const CTable object(m_node.Node);
                extension = object.Extension();
                if (m_design && request.fileName.isEmpty())
                    request.fileName = object.ScriptFileProposal();
            }
        });
        // The dialog puts the extension on a bare name before it asks whether to create the file, so the
        // file it names is the one written.
        request.defaultExt = extension;
        const FileDialogResult chosen = ShowFileDialog(request);
        if (!chosen.accepted || chosen.fileName.isEmpty())
            return false;
        path = ScriptFile::saveAsName(chosen.fileName, extension);
    }
    // A design's text can stand without the header shown beside it, so the content of its file is
    // made by m_designText. A command is written as typed.
    const QString content = m_state == 1 ? m_designText.fileText(text()) : text();
    QString error;
    if (!m_file.save(path, content, !m_design, error)) {
        MsgBox(error, vbCritical, Caption());
        return false;
    }
    // A design stays marked as changed after saving: its mark stands for changes not yet executed,
    // and a file does not bring them into the database.
    if (!m_design) {
        menu(QStringLiteral("mnuDSave"))->setEnabled(true);
        setDirty(false);
    }
    return true;
}

void frmSqlCommand::mnuEdit_Opening()
{
    const bool selected = m_txtSql->hasSelection();
    menu(QStringLiteral("mnuECut"))->setEnabled(selected);
    menu(QStringLiteral("mnuECopy"))->setEnabled(selected);
    menu(QStringLiteral("mnuEDelete"))->setEnabled(selected);
    menu(QStringLiteral("mnuEPaste"))->setEnabled(true);
}

void frmSqlCommand::mnuECut_Click()
{
    // The copy has to come first, while the selection still exists.
    m_txtSql->copySelection();
    m_txtSql->deleteSelection();
}

void frmSqlCommand::mnuECopy_Click()
{
    m_txtSql->copySelection();
}

void frmSqlCommand::mnuEPaste_Click()
{
    m_txtSql->pasteClipboard();
}

void frmSqlCommand::mnuEDelete_Click()
{
    m_txtSql->deleteSelection();
}

void frmSqlCommand::mnuESelectAll_Click()
{
    m_txtSql->selectFirst(2047);
}

// ---- object design ----

void frmSqlCommand::mnuDVX_Click(int index)
{
    // The hidden entry 0 and any other index are ignored.
    if (index >= 1 && index <= 3)
        applyVariant(index);
}

void frmSqlCommand::mnuDOpenBody_Click()
{
    auto *editor = new frmSqlCommand;
    // A window whose design could not be read was never shown, so it is unloaded here; otherwise
    // it lives on by itself.
    if (!editor->PopDesign(8, QString()))
        editor->Unload();
}

void frmSqlCommand::mnuDOpenStructure_Click()
{
    // The designer reads the tree's selection: the view this editor designs, and no other one.
    const std::optional<CTable> table = CTree::instance().SelectTable(m_nodeKey);
    if (!table) {
        MsgBox(QStringLiteral("The view is no longer in the connections window."), vbExclamation,
               QStringLiteral("Open Structure"));
        return;
    }
    auto *designer = frmStruct::create();
    if (!designer->Pop(table, QString(), nullptr))
        designer->Unload();
}

QString frmSqlCommand::executeText() const
{
    return m_designText.executeText(text());
}

// Changes the form in which the design is written. changeVariant works on a copy, which goes into
// the editor only if the variant really changed. A refused choice brings a message, and
// showVariant runs in either case so that menu and buttons show the variant in force.
void frmSqlCommand::applyVariant(int a)
{
    QString t = text();
    // Read before changeVariant, which may alter it.
    const int before = m_designText.variant();
    if (!m_designText.changeVariant(t, a))
        MsgBox(Util::instance().format(QStringLiteral("Can't change unknown variant to {0} variant."),
                                       DesignText::variantName(a)),
               vbCritical, Caption());
    else if (a != before)
        setText(t);
    showVariant();
}

// Brings box, check marks and captions in line with the current variant. The box shows only for
// Auto in design mode. For Auto the button also tells what will happen: "E&xecute Create" for a
// new object, "E&xecute Alter" for an existing one.
void frmSqlCommand::showVariant()
{
    const int a = m_designText.variant();
    m_txtVariant->setVisible(a == DesignText::Auto && m_state == 1);
    for (int i = 1; i <= 3; ++i)
        menu(QStringLiteral("mnuDVX"), i)->setChecked(i == a);
    menu(QStringLiteral("mnuDVariant"))->setCaption(QStringLiteral("Variant: ") + DesignText::variantName(a));
    QString caption = QStringLiteral("E&xecute");
    if (a == DesignText::Auto)
        caption += m_designText.isNewObject() ? QStringLiteral(" Create") : QStringLiteral(" Alter");
    m_cmdOK->setText(caption);
    menu(QStringLiteral("mnuDExecute"))->setCaption(caption);
    layoutWindow();
}

// Reads the object's name out of the text into m_designText. With `complete` the schema is
// supplied too, and the text may be rewritten with the full name; without it the rules carry no
// schema to add, as after a run.
void frmSqlCommand::parseObjectName(bool complete)
{
    DesignText::NameRules rules;
    rules.undecorate = [this](const QString &name) { return m_connection.UndecoratedNameArray(name); };
    rules.defaultSchema = m_node.DefaultSchemaName();
    // A trigger that belongs to its table (PostgreSQL's) takes no schema in its name.
    if (complete && !(m_eType == otTrigger && dialect().triggersTakeTheirTablesSchema()))
        goPast("a name that cannot be completed with its schema is read as it stands", [&] {
            CNode schema = m_node.Schema();
            if (!schema.Node)
                return;
            rules.schemaSqlName = schema.SqlName(QString(), false);
            rules.schemaCaption = schema.Caption();
        });
    const QString before = text();
    QString t = before;
    if (!m_designText.parseName(t, rules, complete))
        return;
    // The editor is left alone when parsing changed nothing.
    if (t != before)
        setText(t);
    refreshCaption();
}

// Opens the design of an object in this window, or returns false without showing anything when it
// cannot be read. The order matters: fetchDesign sets m_design and the connection, which Pop then
// leaves as they are. Type 10 is read as such but shown as type 7.
bool frmSqlCommand::PopDesign(int eType, const QString &strSource)
{
    if (!fetchDesign(eType, strSource))
        return false;
    if (eType == 10)
        eType = 7;
    Pop(QString(), QStringLiteral("Design {0}: {1}"), m_defaultText, QString(), QString(), QString(), eType);
    return true;
}

// Reads the object's source and makes it this window's design. Everything arrives in a local
// first, so a failed read leaves node, connection and text as they were. The editor's text is not
// touched: Pop or runDesign puts m_defaultText there.
bool frmSqlCommand::fetchDesign(int eType, const QString &strSource)
{
    ObjectSource::Design d;
    try {
        d = ObjectSource::read(eType, strSource);
    } catch (const ComError &e) {
        Err().set(e);
        MsgBox(QStringLiteral("The design can't be retrieved from the provider."), vbExclamation);
        return false;
    }
    m_node = d.node;
    m_connection = d.connection;
    m_design = true;
    m_eType = eType;
    m_designText = d.design;
    m_oracle = d.oracle;
    if (d.alterTerms)
        menu(QStringLiteral("mnuSAppAlterSequenceTerms"))->setVisible(true);
    if (!d.status.isEmpty())
        m_status->setSimpleText(d.status);
    // Joins both headers for the box: CREATE and ALTER give "CREATE/ ALTER".
    m_txtVariant->setText(Util::instance().format(QStringLiteral("{0}/ {1}"),
                                                  m_designText.header(DesignText::Create),
                                                  m_designText.header(DesignText::Alter)));
    m_cmdBack->hide();
    m_cmdNext->hide();
    // Set before showVariant, which shows the header box only in this mode.
    m_state = 1;
    m_defaultText = d.text;
    m_title = QStringLiteral("Design {0}: {1}");
    showVariant();
    return true;
}

// Wraps runDesign with everything that must hold during a run: the connection, the busy display,
// the locked Execute and a close that has to wait. Without a connection runDesign is still called,
// to show the error and refresh the object's state.
void frmSqlCommand::executeDesign()
{
    if (m_run) {
        // One run at a time.
        QApplication::beep();
        return;
    }
    QString error;
    std::shared_ptr<ado::Connection> cn;
    try {
        cn = m_connection.AdoConnection();
        if (!cn)
            raiseError(vbErr::ObjectVariableNotSet);
    } catch (const ComError &e) {
        error = e.description();
    }
    {
        // From the run to the text read back the window is busy: it paints and says which statement
        // runs, Cancel stops the run, Execute waits for the end, and a close comes once it is over.
        std::optional<ado::StatementRun> work;
        // Declared after the run it refers to, so it is destroyed before it.
        std::optional<RunBusy> busy;
        if (cn) {
            work.emplace(cn);
            busy.emplace(*work, m_status, m_cmdCancel);
            // Points into the local run object, hence the reset before this block ends. While it
            // is set, Cancel does not unload and Form_QueryUnload refuses to close.
            m_run = &*work;
            m_cmdOK->setEnabled(false);
            menu(QStringLiteral("mnuDExecute"))->setEnabled(false);
        }
        runDesign(error);
        if (m_run) {
            m_run = nullptr;
            m_cmdOK->setEnabled(true);
            menu(QStringLiteral("mnuDExecute"))->setEnabled(true);
        }
    }
    if (m_closeAfterRun >= 0) {
        // The wish to close is cleared before it is carried out, so a No to the question about
        // changes does not leave it pending for the next run. m_run is already null here, so the
        // unload is no longer refused. It comes last because the window may go with it.
        const int mode = std::exchange(m_closeAfterRun, -1);
        Unload(mode);
    }
}

// Executes the text, then reads back what became of the object: its name, the compiler's messages,
// its place in the tree and, after a clean run, its source. The error passed in is one met while
// getting the connection; it stays and is shown when there is no run.
void frmSqlCommand::runDesign(QString error)
{
    const DesignRun run(m_connection, m_node, m_oracle, dialect().profile());
    if (m_run)
        error = run.run(*m_run, executeText());
    // The user may have changed the name in the text, and the compiler messages and the tree
    // lookup below both go by it. The text is not completed here, so it stays as it was run.
    parseObjectName(false);
    // The compiler's own messages, line and position first.
    if (const QString lines = run.compilerLines(m_designText.objectName()); !lines.isEmpty())
        error += (error.isEmpty() ? QString() : QStringLiteral("\r\n")) + lines;
    showError(error);
    // The tree shows the object as it now is, whether the run succeeded or not.
    const DesignRun::InTree inTree =
        run.followTree(m_designText.schemaName(), m_designText.objectName(), m_eType);
    m_node = inTree.node;
    m_nodeKey = m_node.Node ? m_node.Node->Key() : QString();
    // Until the object exists the design creates it: a first create that failed stays a create (an alter
    // would drop an object that is not there), and an alter whose drop went through but whose create
    // failed creates it next time.
    m_designText.setNewObject(!inTree.found);
    showVariant();
    // The text and its mark of unsaved changes stay, so the user can correct it and execute again.
    if (!error.isEmpty())
        return;
    if (!inTree.found) {
        // Ran, but the object is not in the tree under the name the text gives: the text stays as run.
        setDirty(false);
        return;
    }
    // The text becomes the object as the database now holds it.
    if (fetchDesign(m_eType, QString())) {
        // Reloading is not an edit, and the mark is cleared only after the name has been
        // completed, which may change the text once more. If the source cannot be read back, text
        // and mark stay.
        m_loading = true;
        setText(m_defaultText);
        m_loading = false;
        parseObjectName(true);
        setDirty(false);
    }
}

// Writes an object's script by opening its design, saving it and closing the window. The node is
// selected first because PopDesign is given a type but no node.
void frmSqlCommand::SaveScript(CTable &ctab)
{
    goPast("a design of a node that cannot be selected is not had, and the script file stays",
           [&] { CTree::instance().SelectNode(ctab.Node); });
    // A design that cannot be had leaves the script file as it is.
    if (PopDesign(ctab.ObjectType(), QString()))
        save(false);
    // The design may still count as changed, and this keeps the unload from asking about it.
    m_dirty = false;
    Unload();
}

// ---- parameter input ----

int frmSqlCommand::InputCmdParameters(ado::Parameters &prms)
{
    // Turns the window into a parameter form and waits until it closes. The result is 0 unless
    // executeParameters stored another one, so both cancelling and a failure to build the rows
    // give 0.
    Load();
    m_panel->Clear();
    // Kept as a member because executeParameters writes the values through it when OK is pressed,
    // while this call is still waiting.
    m_prompt.emplace(prms);
    try {
        // The panel counts check rows and field rows separately; executeParameters goes through
        // the same prompt rows again to bring the two series back into one order.
        for (const ParameterPrompt::Row &row : m_prompt->rows()) {
            if (row.check)
                m_panel->addCheckRow(row.name, QString(), 2);
            else
                m_panel->addFieldRow(row.name, row.varType);
        }
    } catch (const ComError &e) {
        // Without its rows the window cannot ask: the user is told, and the command does not run.
        Err().set(e);
        Global::ShowErrorMessage(QStringLiteral("Input Command Parameters"));
        m_prompt.reset();
        Unload();
        return 0;
    }
    // Must remain the last check row: executeParameters reads it by the index that follows the
    // parameters' own checks.
    m_panel->addCheckRow(ParameterPrompt::scratchRowText(), ParameterPrompt::scratchRowTag(), 0);
    // From here on OK writes parameters, the caption is left alone and closing asks nothing.
    m_state = 2;
    m_panel->show();
    m_txtSql->hide();
    m_txtError->hide();
    m_txtVariant->hide();
    for (const char *name : {"mnuDesign", "mnuEdit", "mnuSqlCook"})
        menu(QString::fromLatin1(name))->setVisible(false);
    setCaption(QStringLiteral("Input Command Parameters"));
    m_answer->parameters = 0;
    // Lets Form_KeyDown see Enter before the focused row does.
    setKeyPreview(true);
    if (QWidget *owner = mainWindow())
        Show(vbModeless, owner);
    else
        Show(vbModeless);
    layoutWindow();
    m_panel->focusFirst();
    // The window may be gone when the wait ends: the answer is kept apart from it.
    const std::shared_ptr<Answer> answer = m_answer;
    QPointer<frmSqlCommand> self(this);
    waitWhileVisible();
    // If the window is gone its members went with it, and only the separate answer may still be
    // read.
    if (self)
        m_prompt.reset();
    return answer->parameters;
}

void frmSqlCommand::Form_KeyDown(int &keyCode, int shift)
{
    // The parameters asked for are given as a dialog's are: Enter in a row is OK.
    if (m_state != 2 || shift != 0 || keyCode != vk::Return)
        return;
    // Enter counts as OK only while the focus is inside the panel; on a button it keeps its usual
    // effect.
    QWidget *focus = QApplication::focusWidget();
    if (!focus || !m_panel->isAncestorOf(focus))
        return;
    // The key is used up before OK runs, since OK may unload the window.
    keyCode = 0;
    cmdOK_Click();
}

void frmSqlCommand::executeParameters()
{
    // Every value is read before any is written: a value that does not read stops the run, naming its
    // parameter, and leaves the window open with nothing changed.
    const int fields = m_panel->fieldRowCount();
    std::vector<Variant> values(fields);
    for (int i = 0; i < fields; ++i) {
        QString error;
        if (!m_panel->fieldValue(i, values[i], error)) {
            m_panel->refuse(i, error);
            MsgBox(QStringLiteral("The value of the parameter %1 is refused: %2")
                       .arg(m_panel->fieldCaption(i), error),
                   vbExclamation, Caption());
            return;
        }
    }
    // The answers in the rows' order; the scratch-table row follows the parameters' check rows.
    std::vector<Variant> answers;
    // Two counters merge the panel's separate series. For rows field, check, field the answers are
    // values[0], check row 0 and values[1]; `check` then stands at 1, the index of the
    // scratch-table row read below.
    int field = 0;
    int check = 0;
    for (const ParameterPrompt::Row &row : m_prompt->rows())
        answers.push_back(row.check ? Variant(int32_t(InputPanel::checkValue(m_panel->checkRow(check++))))
                                    : values.at(size_t(field++)));
    m_prompt->write(answers);
    m_answer->parameters = ParameterPrompt::result(InputPanel::checkValue(m_panel->checkRow(check)));
    Unload();
}

SqlWizard &frmSqlCommand::wizard()
{
    return m_wizard->wizard;
}

// What the wizard writes counts as an edit, so closing asks before discarding it.
void frmSqlCommand::setWizardText(const QString &text)
{
    setText(text);
    setDirty(true);
}

// Puts a named wizard term in place of the selection, expands the result and shows the rows the
// expansion asks for. The cursor's positions are converted to positions in text() first, because
// the wizard works on that string.
void frmSqlCommand::insertTerm(const QString &name)
{
    // An old error no longer fits the text about to change.
    showError(QString());
    const QTextCursor c = m_txtSql->textCursor();
    int caret = 0;
    const QString inserted =
        m_wizard->wizard.insertTerm(text(), m_txtSql->textPosition(c.selectionStart()),
                                    m_txtSql->textPosition(c.selectionEnd()), name, &caret);
    setWizardText(m_wizard->wizard.expand(inserted));
    showWizardRows();
}

void frmSqlCommand::mnuSInsCommand_Click()
{
    insertTerm(QStringLiteral("SQL Command"));
}

void frmSqlCommand::mnuSInsExpression_Click()
{
    insertTerm(QStringLiteral("value expression"));
}

void frmSqlCommand::mnuSInsField_Click()
{
    insertTerm(QStringLiteral("field"));
}

void frmSqlCommand::mnuSInsFieldList_Click()
{
    insertTerm(QStringLiteral("field list"));
}

void frmSqlCommand::mnuSInsFunction_Click()
{
    insertTerm(QStringLiteral("function"));
}

void frmSqlCommand::mnuSInsOther_Click()
{
    insertTerm(QStringLiteral("sql item"));
}

void frmSqlCommand::mnuSAppAlterSequenceTerms_Click()
{
    // At the end of the text, whatever its length: the terms follow the sequence's options.
    QTextCursor c = m_txtSql->textCursor();
    c.movePosition(QTextCursor::End);
    m_txtSql->setTextCursor(c);
    insertTerm(QStringLiteral("AlterSequenceTerms"));
}

void frmSqlCommand::mnuSqlCook_Opening()
{
    // The wizard's terms are the professional's: opening its menu switches that mode on, through the
    // main window's own command, and the tree then shows this editor's object again.
    if (hooks().switchProfessionalOn && hooks().switchProfessionalOn())
        Form_Activate();
}

void frmSqlCommand::mnuSSelectTables_Click()
{
    // The tables are picked before the text is expanded, so the expansion can draw on them.
    m_wizard->wizard.selectTables();
    setWizardText(m_wizard->wizard.expand(text()));
    showWizardRows();
}

// Matches the window to the wizard's state after each step. Rows still to be answered bring up the
// panel with Next and block execution; with none left, OK and Execute come back and the panel
// goes.
void frmSqlCommand::showWizardRows()
{
    m_wizardRows->show(m_wizard->wizard.rows());
    const bool present = !m_wizard->wizard.rows().empty();
    if (present) {
        m_status->setSimpleText(QString());
        m_cmdBack->show();
        m_cmdNext->show();
    }
    // Rows wait: Next is the default and the text cannot run.
    m_cmdNext->setEnabled(present);
    m_cmdNext->setDefault(present);
    m_cmdOK->setEnabled(!present);
    m_cmdOK->setDefault(!present);
    menu(QStringLiteral("mnuDExecute"))->setEnabled(!present);
    // The panel takes the place below the statement that the error pane would use.
    m_txtError->hide();
    m_panel->setVisible(present);
    layoutWindow();
    if (present) {
        m_cmdNext->setFocus();
        m_panel->focusFirst();
    } else {
        m_cmdOK->setFocus();
    }
}

// Takes the answers from the rows and moves the wizard one step on. If an answer cannot be read or
// the step is not taken, the text and rows stay as they are, since the wizard works on a copy of
// the text.
void frmSqlCommand::cmdNext_Click()
{
    // Without rows (a placeholder written by hand) the step expands the text as it is.
    std::vector<Variant> answers;
    if (!m_wizardRows->answers(m_wizard->wizard.rows(), answers))
        return;
    QString t = text();
    if (m_wizard->wizard.next(t, answers) != SqlWizard::NextResult::Taken)
        return;
    setWizardText(t);
    // The step may have filled in the object's name, so a design reads it again.
    if (m_state == 1)
        parseObjectName(true);
    showWizardRows();
    m_cmdBack->setEnabled(true);
}

// Restores the text and rows of the step before; nothing happens when the wizard has none. Back is
// switched off on reaching step 0 and on again by the next successful Next.
void frmSqlCommand::cmdBack_Click()
{
    QString t;
    if (!m_wizard->wizard.back(t))
        return;
    setWizardText(t);
    showWizardRows();
    if (m_wizard->wizard.stepIndex() == 0)
        m_cmdBack->setEnabled(false);
}
