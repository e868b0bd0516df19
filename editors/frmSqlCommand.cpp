#include "frmSqlCommand.h"

#include "CTable.h"
#include "CTree.h"
#include "ComError.h"
#include "Connection.h"
#include "Conversions.h"
#include "DataBases.h"
#include "Driver.h"
#include "Field.h"
#include "Fields.h"
#include "Global.h"
#include "InputPanel.h"
#include "MDIForm1.h"
#include "MenuItem.h"
#include "OracleText.h"
#include "Parameter.h"
#include "Parameters.h"
#include "Presenter.h"
#include "Recordset.h"
#include "RunBusy.h"
#include "Screen.h"
#include "SqlHighlighter.h"
#include "SqlRun.h"
#include "SqlWizard.h"
#include "SqlWizardConnection.h"
#include "StatementRun.h"
#include "StatusBar.h"
#include "TreeView.h"
#include "Util.h"
#include "basAdoSupport.h"
#include "frmSelectTables.h"
#include "frmStruct.h"
#include "split.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTimer>

using namespace Global;

namespace {
constexpr int kMargin = 6;
const char *const kVariantNames[] = {"?", "Auto", "Alter", "Create"};

QWidget *mainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("MDIForm1"))
            return w;
    return nullptr;
}

// The word that names an object type in the dialect's terms.
QString kindWord(int eType)
{
    switch (eType) {
    case otView:
        return QStringLiteral("VIEW");
    case otSequence:
        return QStringLiteral("SEQUENCE");
    case otProcedure:
        return QStringLiteral("PROCEDURE");
    case otFunction:
        return QStringLiteral("FUNCTION");
    case otTrigger:
        return QStringLiteral("TRIGGER");
    default:
        return QString();
    }
}

class VariantBox : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;
    std::function<void()> onMouseUp;

protected:
    void mouseReleaseEvent(QMouseEvent *e) override
    {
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
    QPointer<frmSqlCommand> form;
    ConnectionWizardTerms terms;
    SqlWizard wizard;
    QString lastResult;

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

frmSqlCommand::frmSqlCommand(QWidget *parent)
    : Form(parent)
    , m_wizard(std::make_shared<Wizard>(this))
{
    setObjectName(QStringLiteral("frmSqlCommand"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setCaption(QStringLiteral("Enter SQL Command"));
    Move(-1, -1, 8025, 7590);
    m_client = new QWidget(this);
    setCentralWidget(m_client);

    m_txtSql = new QPlainTextEdit(m_client);
    m_txtSql->setObjectName(QStringLiteral("txtSql"));
    m_txtSql->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_txtSql->setFont(QFont(QStringLiteral("Monospace")));
    m_highlighter = new SqlHighlighter(m_txtSql->document());
    connect(m_txtSql, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_loading)
            setDirty(true);
    });
    // A typed "»" closes a placeholder by hand: Next >> expands it.
    connect(m_txtSql->document(), &QTextDocument::contentsChange, this, [this](int position, int, int added) {
        if (m_loading || added <= 0 || m_state == 2)
            return;
        const QString doc = m_txtSql->toPlainText();
        if (!doc.mid(position, added).contains(QChar(0x00BB)))
            return;
        m_status->setSimpleText(QString());
        m_cmdNext->setEnabled(true);
        m_cmdNext->show();
        m_cmdBack->show();
    });

    m_txtError = new QPlainTextEdit(m_client);
    m_txtError->setObjectName(QStringLiteral("txtError"));
    m_txtError->setReadOnly(true);
    m_txtError->setBackgroundRole(QPalette::Button);
    m_txtError->hide();

    auto *variantBox = new VariantBox(m_client);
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
    connect(m_split, &split::NewPosition, this, &frmSqlCommand::layoutWindow);

    m_panel = new InputPanel(m_client);
    m_panel->hide();
    connect(m_panel, &InputPanel::fieldDoubleClicked, this, [this] {
        if (m_state != 2)
            cmdNext_Click();
    });
    connect(m_panel, &InputPanel::fieldChanged, this, &frmSqlCommand::dataTypeChanged);

    m_status = new StatusBar(this);
    m_status->setObjectName(QStringLiteral("StatusBar1"));
    m_status->setStyle(sbrSimple);
    setStatusBar(m_status);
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

    m_header[3] = QStringLiteral("CREATE ");
    m_header[2] = QStringLiteral("ALTER ");
    buildMenus();
}

frmSqlCommand::~frmSqlCommand() = default;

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
        wizard = instance->m_wizard;
    }
    return instance;
}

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
    for (int i = 0; i < 4; ++i)
        v->addItem(QStringLiteral("mnuDVX"), QString::fromLatin1(kVariantNames[i]), i);
    menu(QStringLiteral("mnuDVX"), 0)->setVisible(false);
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
    connect(e->menu(), &QMenu::aboutToShow, this, &frmSqlCommand::mnuEdit_Opening);

    MenuItem *s = addMenu(QStringLiteral("mnuSqlCook"), QStringLiteral("&ZOV Orud"));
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
    m_panelPosition = 0.3;
    m_errorPosition = 0.5;
}

QString frmSqlCommand::text() const
{
    return SqlScript::fromWidgetText(m_txtSql->toPlainText()) +
           SqlScript::normalizeLineBreaks(m_pendingText.mid(m_pendingFrom));
}

namespace {
// A large text reaches the text box a part at a time, its line breaks converted part by part, and each
// turn of the event loop takes parts only for a short while, so that converting, laying out and colouring
// it never holds the window for long, however fast the machine.
constexpr qsizetype kTextPart = 16 * 1024;
constexpr qint64 kTurnNanoseconds = 10'000'000;

// Where the part from `from` ends: never inside a CR LF pair or a surrogate pair.
qsizetype partEnd(const QString &text, qsizetype from)
{
    qsizetype end = std::min(text.size(), from + kTextPart);
    if (end < text.size() &&
        (text.at(end - 1).isHighSurrogate() || (text.at(end - 1) == u'\r' && text.at(end) == u'\n')))
        --end;
    return end;
}
} // namespace

void frmSqlCommand::setText(const QString &text)
{
    m_pendingText.clear();
    m_pendingFrom = 0;
    if (text.size() <= kTextPart) {
        m_txtSql->setPlainText(SqlScript::toWidgetText(text));
        return;
    }
    // The rest is read from an offset that moves on: cutting each part off the front would move the
    // whole rest of the text every time.
    m_pendingText = text;
    m_pendingFrom = partEnd(text, 0);
    m_txtSql->setUndoRedoEnabled(false);
    m_txtSql->setPlainText(SqlScript::toWidgetText(text.left(m_pendingFrom)));
    QTimer::singleShot(0, this, &frmSqlCommand::loadNextPart);
}

void frmSqlCommand::loadNextPart()
{
    if (!isLoadingText())
        return;
    QElapsedTimer turn;
    turn.start();
    QTextCursor c(m_txtSql->document());
    // What arrives is the text that was set, not an edit of the user's.
    const bool loading = m_loading;
    m_loading = true;
    do {
        const qsizetype end = partEnd(m_pendingText, m_pendingFrom);
        const QString part = SqlScript::toWidgetText(m_pendingText.mid(m_pendingFrom, end - m_pendingFrom));
        m_pendingFrom = end;
        c.movePosition(QTextCursor::End);
        c.insertText(part);
    } while (isLoadingText() && turn.nsecsElapsed() < kTurnNanoseconds);
    m_loading = loading;
    if (isLoadingText()) {
        QTimer::singleShot(0, this, &frmSqlCommand::loadNextPart);
        return;
    }
    m_pendingText.clear();
    m_pendingFrom = 0;
    m_txtSql->setUndoRedoEnabled(true);
}

QString frmSqlCommand::dialect() const
{
    QString section;
    try {
        if (m_connection.Node)
            m_connection.SqlTerm(QStringLiteral("SF_ReservedNames"), section);
    } catch (const ComError &e) {
        Err().set(e);
    }
    return section;
}

bool frmSqlCommand::isMySql() const
{
    return dialect() == QLatin1String("SQL_MySQL");
}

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
        menu(QStringLiteral("mnuD_Open"))->setVisible(eType == 7 || eType == otView);
        menu(QStringLiteral("mnuDOpenBody"))->setVisible(eType == 7);
        menu(QStringLiteral("mnuDOpenStructure"))->setVisible(eType == otView);
    }
    if (!m_design) {
        try {
            if (auto c = CTree::instance().ActiveConnection())
                m_connection = *c;
            m_node = CTree::instance().ActiveCNode();
        } catch (const ComError &e) {
            // Without a tree the editor still edits and saves files; it runs nothing itself.
            Err().set(e);
        }
    }
    m_nodeKey = m_node.Node ? m_node.Node->Key() : QString();
    m_title = strCaption;
    if (!strFile.isEmpty()) {
        m_fileName = strFile;
        // A named command is saved only through Save as.
        menu(QStringLiteral("mnuDSave"))->setEnabled(false);
    }
    m_defaultText = SqlScript::normalizeLineBreaks(strDefault);
    m_loading = true;
    try {
        QString reserved;
        if (m_connection.Node)
            reserved = m_connection.SqlTerm(QStringLiteral("SF_ReservedNames"));
        m_highlighter->setHashComments(isMySql());
        m_highlighter->setKeywords(reserved);
    } catch (const ComError &e) {
        Err().set(e);
    }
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
    m_result.clear();
    // The open connection object itself: an index is given again to the next connection opened.
    const void *connection = nullptr;
    try {
        if (m_connection.Node)
            connection = m_connection.AdoConnection().get();
    } catch (const ComError &e) {
        Err().set(e);
    }
    m_wizard->wizard.beginEntry(m_defaultText, connection);
    if (m_state == 1)
        parseObjectName(true);
    setDirty(false);
    if (QWidget *owner = mainWindow())
        Show(vbModeless, owner);
    else
        Show(vbModeless);
    if (m_state == 0) {
        m_txtSql->selectAll();
        m_txtSql->setFocus();
        waitWhileVisible();
    }
    return m_result;
}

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

void frmSqlCommand::refreshCaption()
{
    if (m_state == 2)
        return;
    const QString mark = m_dirty ? QStringLiteral(" *") : QString();
    if (!m_design) {
        setCaption(QStringLiteral("Command ") + m_fileName + mark);
        return;
    }
    const QString name =
        m_schemaName.isEmpty() ? m_objectName : m_schemaName + QLatin1Char('.') + m_objectName;
    setCaption(Util::instance().format(m_title, ObjectTypeName(m_eType), name) + mark);
    m_cmdCancel->setText(m_dirty ? QStringLiteral("Cancel") : QStringLiteral("Close"));
}

void frmSqlCommand::showError(const QString &text)
{
    m_txtError->setPlainText(SqlScript::toWidgetText(SqlScript::normalizeLineBreaks(text)));
    m_txtError->setVisible(!text.isEmpty());
    layoutWindow();
}

void frmSqlCommand::Form_Resize()
{
    layoutWindow();
}

void frmSqlCommand::layoutWindow()
{
    const int w = m_client->width();
    const int h = m_client->height();
    const int width = std::max(0, w - 2 * kMargin);
    int top = 0;
    if (m_txtVariant->isVisibleTo(this)) {
        m_txtVariant->setGeometry(kMargin, 2, width, m_txtVariant->sizeHint().height());
        top = m_txtVariant->height() + 4;
    }
    m_split->resize(width, m_split->height());
    m_split->move(kMargin, m_split->y());
    m_split->setMin(double(top + 20));
    m_split->setMax(double(std::max(top + 20, h - 20)));
    const bool panel = m_panel->isVisibleTo(this);
    const bool sql = m_txtSql->isVisibleTo(this);
    if (panel && sql) {
        if (m_split->isHidden()) {
            m_split->setPosition(m_panelPosition);
            m_split->show();
        }
        m_split->RefreshPosition();
        m_txtSql->setGeometry(kMargin, top, width, std::max(0, m_split->y() - top));
        const int below = m_split->y() + m_split->height();
        m_panel->setGeometry(kMargin, below, width, std::max(0, h - below - kMargin));
        m_panelPosition = m_split->Position();
    } else if (panel) {
        m_split->hide();
        m_panel->setGeometry(kMargin, kMargin, width, std::max(0, h - 2 * kMargin));
    } else if (m_txtError->isVisibleTo(this)) {
        if (m_split->isHidden()) {
            m_split->setPosition(m_errorPosition);
            m_split->show();
        }
        m_split->RefreshPosition();
        m_txtSql->setGeometry(kMargin, top, width, std::max(0, m_split->y() - top));
        const int below = m_split->y() + m_split->height();
        m_txtError->setGeometry(kMargin, below, width, std::max(0, h - below - kMargin));
        m_errorPosition = m_split->Position();
    } else {
        m_split->hide();
        m_txtSql->setGeometry(kMargin, top, width, std::max(0, h - kMargin - top));
    }
    if (panel)
        m_panel->layoutClient();
}

void frmSqlCommand::cmdOK_Click()
{
    switch (m_state) {
    case 0:
        m_result = text();
        m_wizard->lastResult = m_result;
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
    if (m_cmdOK->isEnabled())
        cmdOK_Click();
}

void frmSqlCommand::cmdCancel_Click()
{
    // While statements run the button stops them (RunBusy); the window stays.
    if (m_run)
        return;
    Unload(vbFormControlMenu);
}

void frmSqlCommand::mnuDClose_Click()
{
    cmdCancel_Click();
}

void frmSqlCommand::Form_QueryUnload(int &cancel, int unloadMode)
{
    if (m_run) {
        // A close waits for the statements that run: the window closes once they have ended.
        cancel = 1;
        m_closeAfterRun = unloadMode;
        return;
    }
    if (m_state == 2)
        return;
    if ((m_state != 1 && !m_result.isEmpty()) || unloadMode == vbFormOwner || unloadMode == vbFormMDIForm ||
        unloadMode == vbAppWindows)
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
    try {
        CTree &tree = CTree::instance();
        TreeNode *node = tree.tv1() ? tree.tv1()->node(m_nodeKey) : nullptr;
        if (node) {
            m_node.Node = node;
            tree.SelectNode(node);
        }
    } catch (const ComError &e) {
        Err().set(e);
    }
}

void frmSqlCommand::mnuDOpen_Click()
{
    if (m_dirty &&
        MsgBox(QStringLiteral("Do you want to discard the changes?"), vbQuestion | vbYesNo, m_title) != vbYes)
        return;
    FileDialogRequest request;
    request.kind = FileDialogRequest::Open;
    request.filter = QStringLiteral("SQL Scripts (*.sql)|*.sql|All files (*.*)|*.*");
    request.fileMustExist = true;
    try {
        if (m_connection.Node)
            request.initialDir = m_connection.ScriptPath();
        if (m_design && m_node.Node)
            request.fileName = CTable(m_node.Node).ScriptFileName();
    } catch (const ComError &e) {
        Err().set(e);
    }
    const FileDialogResult chosen = ShowFileDialog(request);
    if (!chosen.accepted || chosen.fileName.isEmpty())
        return;
    SqlScript::FileText file;
    QString error;
    if (!SqlScript::readFile(chosen.fileName, file, error)) {
        // The editor stays as it was: an emptied text under that file's name would wipe it at the next Save.
        MsgBox(error, vbExclamation, Caption());
        return;
    }
    QString t = file.text;
    // A design window keeps its object after a file was opened in it: the next file's header comes off too.
    if (m_header[3].isEmpty() || m_state != 1) {
        m_variant = 0;
    } else if (SqlScript::takeOffHeader(t, m_header[3])) {
        m_variant = 1;
    } else {
        m_variant = 0;
    }
    m_fileName = chosen.fileName;
    m_encoding = file.encoding;
    m_loading = true;
    setText(t);
    m_loading = false;
    if (m_state == 1)
        applyVariant(m_variant);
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

bool frmSqlCommand::save(bool ask)
{
    QString path = m_fileName;
    if (m_design && !ask) {
        path.clear();
        try {
            if (m_node.Node)
                path = CTable(m_node.Node).ScriptFileName();
        } catch (const ComError &e) {
            Err().set(e);
        }
        ask = path.isEmpty();
    }
    if (ask) {
        FileDialogRequest request;
        request.kind = FileDialogRequest::Save;
        request.fileName = m_fileName;
        request.filter = QStringLiteral("SQL Scripts (*.sql)|*.sql|All files (*.*)|*.*");
        request.overwritePrompt = true;
        request.createPrompt = true;
        const FileDialogResult chosen = ShowFileDialog(request);
        if (!chosen.accepted || chosen.fileName.isEmpty())
            return false;
        QString extension;
        try {
            if (m_node.Node && levelOf(m_node.Node) == LevelObject)
                extension = CTable(m_node.Node).Extension();
        } catch (const ComError &e) {
            Err().set(e);
        }
        path = SqlScript::withExtension(chosen.fileName, extension);
    }
    CreateFolderPath(path);
    // In Auto the header words go where execution puts them, after the leading comments, so the file
    // opens again as the same text.
    const QString content =
        m_state == 1 && m_variant == 1 ? SqlScript::putBackHeader(text(), m_header[3]) : text();
    QString error;
    // A file keeps the code page it was found in; a new one is UTF-8.
    SqlScript::Encoding encoding = SqlScript::Encoding::Utf8;
    if (QFileInfo::exists(path)) {
        SqlScript::FileText old;
        QString unread;
        if (path == m_fileName)
            encoding = m_encoding;
        else if (SqlScript::readFile(path, old, unread))
            encoding = old.encoding;
    }
    if (!SqlScript::writeFile(path, SqlScript::fileContent(content), encoding, error)) {
        MsgBox(error, vbCritical, Caption());
        return false;
    }
    if (!m_design) {
        m_fileName = path;
        menu(QStringLiteral("mnuDSave"))->setEnabled(true);
        setDirty(false);
    }
    return true;
}

void frmSqlCommand::mnuEdit_Opening()
{
    const bool selected = m_txtSql->textCursor().hasSelection();
    menu(QStringLiteral("mnuECut"))->setEnabled(selected);
    menu(QStringLiteral("mnuECopy"))->setEnabled(selected);
    menu(QStringLiteral("mnuEDelete"))->setEnabled(selected);
    menu(QStringLiteral("mnuEPaste"))->setEnabled(true);
}

void frmSqlCommand::mnuECut_Click()
{
    mnuECopy_Click();
    mnuEDelete_Click();
}

void frmSqlCommand::mnuECopy_Click()
{
    const QString selected = SqlScript::fromWidgetText(
        m_txtSql->textCursor().selectedText().replace(QChar(0x2029), QLatin1Char('\n')));
    if (!selected.isEmpty())
        QApplication::clipboard()->setText(selected);
}

void frmSqlCommand::mnuEPaste_Click()
{
    m_txtSql->textCursor().insertText(SqlScript::toWidgetText(QApplication::clipboard()->text()));
}

void frmSqlCommand::mnuEDelete_Click()
{
    m_txtSql->textCursor().removeSelectedText();
}

void frmSqlCommand::mnuESelectAll_Click()
{
    // The first 2047 characters, as the text box of old selected; positions count the widget's text.
    QTextCursor c(m_txtSql->document());
    c.setPosition(0);
    c.setPosition(std::min(2047, m_txtSql->document()->characterCount() - 1), QTextCursor::KeepAnchor);
    m_txtSql->setTextCursor(c);
}

// ---- object design ----

void frmSqlCommand::mnuDVX_Click(int index)
{
    if (index >= 1 && index <= 3)
        applyVariant(index);
}

void frmSqlCommand::mnuDOpenBody_Click()
{
    auto *editor = new frmSqlCommand;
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
    if (m_variant != 1)
        return text();
    return SqlScript::putBackHeader(text(), m_newObject ? m_header[3] : m_header[2]);
}

void frmSqlCommand::applyVariant(int a)
{
    const int b = m_variant;
    if (a != b) {
        QString t = text();
        if (b == 1) {
            t = SqlScript::putBackHeader(t, m_header[a]);
            setText(t);
        } else {
            int start = 0;
            int end = 0;
            if (b == 0 || !SqlScript::findHeader(t, m_header[b], start, end) ||
                !SqlScript::takeOffHeader(t, m_header[b])) {
                MsgBox(Util::instance().format(QStringLiteral("Can't change unknown variant to {0} variant."),
                                               QString::fromLatin1(kVariantNames[a])),
                       vbCritical, Caption());
                a = 0;
            } else {
                // A comment among the old words stays, after the new ones.
                t = t.left(start) + m_header[a] + t.mid(start);
                setText(t);
            }
        }
    }
    m_variant = a;
    m_txtVariant->setVisible(a == 1 && m_state == 1);
    for (int i = 1; i <= 3; ++i)
        menu(QStringLiteral("mnuDVX"), i)->setChecked(i == a);
    menu(QStringLiteral("mnuDVariant"))
        ->setCaption(QStringLiteral("Variant: ") + QString::fromLatin1(kVariantNames[a]));
    QString caption = QStringLiteral("E&xecute");
    if (a == 1)
        caption += m_newObject ? QStringLiteral(" Create") : QStringLiteral(" Alter");
    m_cmdOK->setText(caption);
    menu(QStringLiteral("mnuDExecute"))->setCaption(caption);
    layoutWindow();
}

void frmSqlCommand::parseObjectName(bool complete)
{
    const QString t = text();
    const QString n = NormalizeSql(t);
    const QString head = n.left(500);
    const int guillemet = int(head.indexOf(QChar(0xAB)));
    const int limit = guillemet >= 0 ? guillemet + 1 : int(head.size()) + 1;
    int i = limit;
    for (const QString &k : std::as_const(m_keywords)) {
        const int q = k.isEmpty() ? 1 : int(n.indexOf(k, 0, Qt::CaseInsensitive)) + 1;
        const int after = q - 1 + int(k.size());
        if (q > 0 && q < i && (after >= t.size() || t.at(after).unicode() <= ' '))
            i = q + int(k.size()) + 1;
    }
    if (i == limit)
        return;
    const int s = i;
    while (i < t.size() && t.at(i - 1).unicode() <= ' ')
        ++i;
    std::array<QString, 3> parts;
    try {
        parts = m_connection.UndecoratedNameArray(t.mid(i - 1));
    } catch (const ComError &e) {
        Err().set(e);
        return;
    }
    m_objectName = parts[2];
    m_schemaName.clear();
    if (!parts[1].isEmpty()) {
        if (parts[1] != m_node.DefaultSchemaName())
            m_schemaName = parts[1];
    } else if (complete && !(m_eType == otTrigger && dialect() == QLatin1String("SQL_PostgreSQL"))) {
        // A PostgreSQL trigger belongs to its table and takes no schema in its name.
        try {
            CNode schema = m_node.Schema();
            const QString sqlName = schema.Node ? schema.SqlName(QString(), false) : QString();
            if (!sqlName.isEmpty()) {
                m_schemaName = schema.Caption();
                setText(t.left(s - 1) + sqlName + QLatin1Char('.') + t.mid(i - 1));
            }
        } catch (const ComError &e) {
            Err().set(e);
        }
    }
    refreshCaption();
}

bool frmSqlCommand::PopDesign(int eType, const QString &strSource)
{
    if (!fetchDesign(eType, strSource))
        return false;
    if (eType == 10)
        eType = 7;
    Pop(QString(), QStringLiteral("Design {0}: {1}"), m_defaultText, QString(), QString(), QString(), eType);
    return true;
}

namespace {
// The first field of every row, joined; Null rows add nothing.
QString joinedRows(ado::Connection &cn, const QString &sql)
{
    QString t;
    auto rs = cn.Execute(sql);
    for (; rs && rs->State() == ado::adStateOpen && !rs->EOF_(); rs->MoveNext())
        if (const Variant v = rs->Fields().Item(0)->Value(); !v.isNull())
            t += CStr(v);
    return t;
}

Variant field(ado::Recordset &rs, const char *name)
{
    return rs.Fields().Item(QString::fromLatin1(name))->Value();
}

} // namespace

QString frmSqlCommand::oracleSource(ado::Connection &cn, int eType, const QString &owner)
{
    const QString t = OracleText::objectSource(
        cn, eType, owner, m_objectName, [this](const QString &n) { return m_connection.DecorateName(n); });
    if (eType == otSequence && !t.isEmpty())
        menu(QStringLiteral("mnuSAppAlterSequenceTerms"))->setVisible(true);
    return t;
}

bool frmSqlCommand::fetchDesign(int eType, const QString &strSource)
{
    QString t;
    try {
        CTree &tree = CTree::instance();
        if (!strSource.isEmpty()) {
            m_node = tree.ActiveCNode();
            m_objectName.clear();
            m_newObject = true;
        } else {
            auto active = tree.ActiveTable();
            if (!active)
                raiseError(vbErr::ObjectVariableNotSet);
            m_node = active->cnode();
            m_objectName = active->DbTableName();
            m_newObject = false;
        }
        m_connection = m_node.Connection();
        std::shared_ptr<ado::Connection> cn = m_connection.AdoConnection();
        const QString kind = kindWord(eType);
        m_design = true;
        m_eType = eType;
        m_keywords = {QStringLiteral("PROCEDURE"), QStringLiteral("FUNCTION"), QStringLiteral("VIEW"),
                      ObjectTypeName(eType)};
        m_header[3] = QStringLiteral("CREATE ");
        m_header[2] = eType == otSequence ? QStringLiteral("ALTER ") : QStringLiteral("ALTER ");
        CNode schema = m_node.Schema();
        const QString owner = schema.Node ? schema.Caption() : QString();
        const std::vector<Variant> params{QStringLiteral("Schema"), owner, QStringLiteral("ObjectName"),
                                          m_objectName};
        m_oracle = OracleText::isOracle(DataBases::DriverName(*cn));
        if (m_oracle) {
            m_header[2] =
                eType == otSequence ? QStringLiteral("ALTER ") : QStringLiteral("CREATE OR REPLACE ");
            if (eType != otSequence && eType != 2)
                m_keywords = {OracleText::typeWord(eType)};
        } else if (!kind.isEmpty()) {
            // "CREATE OR REPLACE " where the engine has it; SQLite drops and creates in one script.
            const QString alter = m_connection.SqlTermA(QStringLiteral("SF_AlterHeader") + kind, params);
            if (!alter.isEmpty())
                m_header[2] = alter;
        }
        if (!strSource.isEmpty()) {
            t = strSource;
        } else {
            CTable table(m_node.Node);
            t = m_oracle ? oracleSource(*cn, eType, owner) : table.ScriptText();
            if (m_oracle) {
                // The last change and the state of the object, as the dictionary has them.
                goPast("the status line without the dictionary's date and state still shows the source", [&] {
                    auto rs = cn->Execute(
                        OracleText::statusQuery(owner, m_objectName, OracleText::typeWord(eType)));
                    if (rs && !rs->EOF_())
                        m_status->setSimpleText(CStrOrEmpty(rs->Fields().Item(0)->Value()) +
                                                QLatin1Char(' ') +
                                                CStrOrEmpty(rs->Fields().Item(1)->Value()));
                });
            }
            if (t.isEmpty() && !m_oracle && !kind.isEmpty() && m_node.Kind().isEmpty()) {
                // A node listed with the tables (a PostgreSQL sequence) carries no kind of its own: the
                // type it was opened as says which term reads its source.
                const QString source =
                    m_connection.SqlTermA(QStringLiteral("SV_ObjectSource") + kind, params);
                if (!source.isEmpty())
                    t = joinedRows(*cn, source);
            }
            if (t.isEmpty() && !m_oracle) {
                const QString source = table.SqlTermS(QStringLiteral("SV_ObjectSource"), false);
                if (!source.isEmpty()) {
                    t = joinedRows(*cn, source);
                } else {
                    // The schema rowsets hold a view's query or a procedure's body; the header says which.
                    CNode catalog = m_node.Catalog(false);
                    SafeArray r(vbVariant, 0, 2);
                    r.at(0) = catalog.Node ? Variant(catalog.Caption()) : Variant();
                    r.at(1) = owner.isEmpty() ? Variant() : Variant(owner);
                    r.at(2) = m_objectName;
                    auto rs = cn->OpenSchema(eType == otView ? ado::adSchemaViews : ado::adSchemaProcedures,
                                             Variant(r));
                    if (rs && !rs->EOF_()) {
                        // An Access file keeps its saved queries in the procedure form; elsewhere a view
                        // says it is one, or executing it would alter a procedure.
                        const bool jet =
                            DataBases::DriverName(*cn) == QLatin1String("Microsoft.Jet.OLEDB.4.0");
                        const QString pattern = eType == otView && !jet
                                                    ? QStringLiteral("CREATE VIEW {0} AS")
                                                    : QStringLiteral("CREATE PROCEDURE {0} AS");
                        t = Util::instance().format(pattern, m_connection.DecorateName(m_objectName)) +
                            QStringLiteral("\r\n") +
                            CStr(rs->Fields().Item(eType == otView ? 3 : 4)->Value());
                    }
                }
            }
            if (t.trimmed().isEmpty())
                raiseError(vbErr::InvalidProcedureCall, QStringLiteral("The object's source is empty."));
        }
        t = SqlScript::normalizeLineBreaks(t);
        // A fetched text that already begins with the alter header (PostgreSQL's function source) loses
        // all of it, as a text beginning with the create header does.
        m_variant = 1;
        const bool alterFirst = m_header[2].size() > m_header[3].size();
        const QString &first = alterFirst ? m_header[2] : m_header[3];
        const QString &second = alterFirst ? m_header[3] : m_header[2];
        if (!SqlScript::takeOffHeader(t, first) && !SqlScript::takeOffHeader(t, second))
            m_variant = 0;
        m_txtVariant->setText(Util::instance().format(QStringLiteral("{0}/ {1}"), m_header[3], m_header[2]));
    } catch (const ComError &e) {
        Err().set(e);
        MsgBox(QStringLiteral("The design can't be retrieved from the provider."), vbExclamation);
        return false;
    }
    m_cmdBack->hide();
    m_cmdNext->hide();
    m_state = 1;
    m_defaultText = t;
    m_title = QStringLiteral("Design {0}: {1}");
    applyVariant(m_variant);
    return true;
}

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
        std::optional<RunBusy> busy;
        if (cn) {
            work.emplace(cn);
            busy.emplace(*work, m_status, m_cmdCancel);
            m_run = &*work;
            m_cmdOK->setEnabled(false);
            menu(QStringLiteral("mnuDExecute"))->setEnabled(false);
        }
        runDesign(cn, error);
        if (m_run) {
            m_run = nullptr;
            m_cmdOK->setEnabled(true);
            menu(QStringLiteral("mnuDExecute"))->setEnabled(true);
        }
    }
    if (m_closeAfterRun >= 0) {
        const int mode = std::exchange(m_closeAfterRun, -1);
        Unload(mode);
    }
}

void frmSqlCommand::runDesign(const std::shared_ptr<ado::Connection> &cn, QString error)
{
    try {
        if (!m_run)
            raiseError(vbErr::ObjectVariableNotSet, error);
        const QString sql = executeText();
        // The provider runs a design only inside a PL/SQL block of its own.
        const bool block = m_oracle && OracleText::needsBlock(DataBases::DriverName(*cn));
        const QStringList statements = block      ? QStringList{OracleText::plsqlBlock(sql)}
                                       : m_oracle ? QStringList{sql}
                                                  : SqlRun::split(*cn, sql, isMySql());
        if (statements.isEmpty()) {
            error = QStringLiteral("The script holds no statement.");
        } else {
            const SqlRun::Outcome o = SqlRun::runAll(*m_run, statements, isMySql());
            // The block's refusal is the engine's own message; the compiler's lines follow it.
            if (!o.ok)
                error = block && !o.cancelled ? o.message : SqlRun::errorText(o, int(statements.size()));
        }
    } catch (const ComError &e) {
        error = e.description();
    }
    parseObjectName(false);
    if (m_oracle) {
        // The compiler's own messages, line and position first.
        try {
            std::shared_ptr<ado::Connection> cn = m_connection.AdoConnection();
            CNode schema = m_node.Schema();
            auto rs = cn->Execute(
                OracleText::errorsQuery(schema.Node ? schema.Caption() : QString(), m_objectName));
            for (; rs && !rs->EOF_(); rs->MoveNext()) {
                if (!error.isEmpty())
                    error += QStringLiteral("\r\n");
                error +=
                    OracleText::errorLine(field(*rs, "LINE"), field(*rs, "POSITION"), field(*rs, "TEXT"));
            }
        } catch (const ComError &e) {
            Err().set(e);
        }
    }
    showError(error);
    // The tree shows the object as it now is, whether the run succeeded or not.
    bool found = false;
    try {
        CNode schemaNode = m_node.FindSchema(m_schemaName);
        if (schemaNode.Node) {
            const QString key = m_node.Node ? m_node.Node->Key() : QString();
            DataBases::LoadObjects(&schemaNode, m_objectName);
            CTree &tree = CTree::instance();
            // The reload made new nodes: the old one is bound again by its key, or the schema stands in.
            TreeNode *again = tree.tv1()->node(key);
            m_node.Node = again ? again : schemaNode.Node;
            CNode object = schemaNode.FindObject(m_objectName, m_eType);
            if (object.Node) {
                m_node = object;
                tree.SelectNode(object.Node);
                found = true;
            }
        }
    } catch (const ComError &e) {
        Err().set(e);
    }
    m_nodeKey = m_node.Node ? m_node.Node->Key() : QString();
    m_newObject = false;
    applyVariant(m_variant);
    if (!error.isEmpty())
        return;
    if (!found) {
        // Ran, but the object is not in the tree under the name the text gives: the text stays as run.
        setDirty(false);
        return;
    }
    // The text becomes the object as the database now holds it.
    if (fetchDesign(m_eType, QString())) {
        m_loading = true;
        setText(m_defaultText);
        m_loading = false;
        parseObjectName(true);
        setDirty(false);
    }
}

void frmSqlCommand::SaveScript(CTable &ctab)
{
    try {
        CTree::instance().SelectNode(ctab.Node);
    } catch (const ComError &e) {
        Err().set(e);
    }
    // A design that cannot be had leaves the script file as it is.
    if (PopDesign(ctab.ObjectType(), QString()))
        save(false);
    m_dirty = false;
    Unload();
}

// ---- parameter input ----

int frmSqlCommand::InputCmdParameters(ado::Parameters &prms)
{
    Load();
    m_panel->Clear();
    m_parameterRows.clear();
    std::vector<std::shared_ptr<ado::Parameter>> checks;
    try {
        for (const auto &p : prms) {
            if (p->Direction != 0 && p->Direction != ado::adParamInput &&
                p->Direction != ado::adParamInputOutput)
                continue;
            if (p->Type == ado::adBoolean) {
                m_panel->addCheckRow(p->Name, QString(), 2);
                checks.push_back(p);
            } else {
                m_panel->addFieldRow(p->Name, basAdoSupport::AdoTypeToVarType(p->Type));
                m_parameterRows.push_back(p);
            }
        }
    } catch (const ComError &e) {
        // Without its rows the window cannot ask: the user is told, and the command does not run.
        Err().set(e);
        Global::ShowErrorMessage(QStringLiteral("Input Command Parameters"));
        m_parameterRows.clear();
        Unload();
        return 0;
    }
    // Check rows write their parameters after the field rows' in the list.
    m_parameterRows.insert(m_parameterRows.end(), checks.begin(), checks.end());
    m_panel->addCheckRow(QStringLiteral("Write parameters to scribbling-table"), QStringLiteral("DispParams"),
                         0);
    m_state = 2;
    m_panel->show();
    m_txtSql->hide();
    m_txtError->hide();
    m_txtVariant->hide();
    for (const char *name : {"mnuDesign", "mnuEdit", "mnuSqlCook"})
        menu(QString::fromLatin1(name))->setVisible(false);
    setCaption(QStringLiteral("Input Command Parameters"));
    m_parameterResult = 0;
    m_parameters = &prms;
    if (QWidget *owner = mainWindow())
        Show(vbModeless, owner);
    else
        Show(vbModeless);
    layoutWindow();
    m_panel->focusFirst();
    waitWhileVisible();
    m_parameters = nullptr;
    const int result = m_parameterResult;
    m_parameterRows.clear();
    return result;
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
    int result = 1;
    for (int i = 0; i < fields; ++i)
        m_parameterRows.at(i)->Value = values[i];
    for (int i = 0; i < m_panel->checkRowCount(); ++i) {
        QCheckBox *box = m_panel->checkRow(i);
        const int v = InputPanel::checkValue(box);
        if (box->property("Tag").toString() == QLatin1String("DispParams")) {
            result = v != 0 ? 2 : 1;
            continue;
        }
        // A grey row leaves its parameter as it is.
        const std::size_t row = std::size_t(fields + i);
        if (v != 2 && row < m_parameterRows.size())
            m_parameterRows.at(row)->Value = Variant(v == 1);
    }
    m_parameterResult = result;
    Unload();
}

SqlWizard &frmSqlCommand::wizard()
{
    return m_wizard->wizard;
}

void frmSqlCommand::setWizardText(const QString &text)
{
    setText(text);
    setDirty(true);
}

void frmSqlCommand::insertTerm(const QString &name)
{
    showError(QString());
    QTextCursor c = m_txtSql->textCursor();
    // Positions of the text box count a line break as one character, the editor's text as two.
    const QString widgetText = m_txtSql->toPlainText();
    auto position = [&](int p) { return int(SqlScript::fromWidgetText(widgetText.left(p)).size()); };
    int caret = 0;
    const QString inserted = m_wizard->wizard.insertTerm(text(), position(c.selectionStart()),
                                                         position(c.selectionEnd()), name, &caret);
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
    auto *main = qobject_cast<MDIForm1 *>(mainWindow());
    if (!main || main->menu(QStringLiteral("mnuVProfessional"))->Checked())
        return;
    main->mnuVProfessional_Click();
    Form_Activate();
}

void frmSqlCommand::mnuSSelectTables_Click()
{
    m_wizard->wizard.selectTables();
    setWizardText(m_wizard->wizard.expand(text()));
    showWizardRows();
}

void frmSqlCommand::showWizardRows()
{
    // A check row whose caption comes again keeps the answer it had.
    QStringList oldCaptions;
    std::vector<int> oldValues;
    for (int i = 0; i < m_panel->checkRowCount(); ++i) {
        oldCaptions << m_panel->checkRow(i)->text();
        oldValues.push_back(InputPanel::checkValue(m_panel->checkRow(i)));
    }
    m_panel->Clear();
    m_fieldRowOf.clear();
    const std::vector<SqlWizard::Row> &rows = m_wizard->wizard.rows();
    int checks = 0;
    for (std::size_t n = 0; n < rows.size(); ++n) {
        const SqlWizard::Row &row = rows[n];
        if (row.check) {
            int value = row.value.isNull() ? 2 : int(CDbl(row.value));
            if (value == 2 && checks < oldCaptions.size() && oldCaptions.at(checks) == row.label)
                value = oldValues[checks];
            m_panel->addCheckRow(row.label, row.tag, value);
            ++checks;
            continue;
        }
        const int i = m_panel->fieldRowCount();
        m_panel->addFieldRow(row.label, row.varType);
        const SqlWizardText::Options options = SqlWizardText::parseOptions(row.format);
        if (options.isList) {
            std::vector<std::pair<QString, QString>> choices;
            for (const SqlWizardText::Choice &c : options.choices)
                choices.emplace_back(c.label, c.value);
            m_panel->setChoices(i, choices, options.freeInput, row.alternatives);
        }
        m_panel->setFieldValue(i, row.value);
        m_fieldRowOf.push_back(int(n));
    }
    const bool present = !rows.empty();
    if (present) {
        m_status->setSimpleText(QString());
        m_cmdBack->show();
        m_cmdNext->show();
    }
    m_cmdNext->setEnabled(present);
    m_cmdNext->setDefault(present);
    m_cmdOK->setEnabled(!present);
    m_cmdOK->setDefault(!present);
    menu(QStringLiteral("mnuDExecute"))->setEnabled(!present);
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

bool frmSqlCommand::wizardAnswers(std::vector<Variant> &answers)
{
    const std::vector<SqlWizard::Row> &rows = m_wizard->wizard.rows();
    answers.assign(rows.size(), Variant::null());
    int check = 0;
    int field = 0;
    for (std::size_t n = 0; n < rows.size(); ++n) {
        if (rows[n].check) {
            if (check < m_panel->checkRowCount())
                answers[n] = int32_t(InputPanel::checkValue(m_panel->checkRow(check)));
            ++check;
            continue;
        }
        if (field < m_panel->fieldRowCount()) {
            QString error;
            if (!m_panel->fieldValue(field, answers[n], error)) {
                m_panel->refuse(field, error);
                return false;
            }
        }
        ++field;
    }
    return true;
}

void frmSqlCommand::cmdNext_Click()
{
    // Without rows (a placeholder written by hand) the step expands the text as it is.
    std::vector<Variant> answers;
    if (!wizardAnswers(answers))
        return;
    QString t = text();
    if (m_wizard->wizard.next(t, answers) != SqlWizard::NextResult::Taken)
        return;
    setWizardText(t);
    if (m_state == 1)
        parseObjectName(true);
    showWizardRows();
    m_cmdBack->setEnabled(true);
}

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

void frmSqlCommand::dataTypeChanged(int fieldRow)
{
    if (m_settingDataType || fieldRow >= int(m_fieldRowOf.size()) ||
        std::size_t(m_fieldRowOf[fieldRow]) >= m_wizard->wizard.rows().size())
        return;
    const SqlWizard::Row &row = m_wizard->wizard.rows().at(m_fieldRowOf[fieldRow]);
    if (row.label != QLatin1String("data type"))
        return;
    Variant value;
    QString error;
    if (!m_panel->fieldValue(fieldRow, value, error) || value.isNull())
        return;
    const auto changed = m_wizard->wizard.dataTypeChanged(CStr(value));
    if (!changed)
        return;
    // Setting the completed value must not start the asking again.
    m_settingDataType = true;
    const SqlWizardText::Options options = SqlWizardText::parseOptions(changed->second);
    std::vector<std::pair<QString, QString>> choices;
    for (const SqlWizardText::Choice &c : options.choices)
        choices.emplace_back(c.label, c.value);
    m_panel->setChoices(fieldRow, choices, true);
    m_panel->setFieldValue(fieldRow, changed->first);
    m_settingDataType = false;
}
