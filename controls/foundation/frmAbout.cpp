/*
 * Builds a fixed-size about box and fills it from the version resource that the constructor reads.
 * The constructor only creates and places the controls; Form_Load puts the texts in, and ShowAbout
 * loads the form before centring and showing it. OK and Esc both end in Unload, and a click on the
 * link label opens the web address. The system information button reads the registry through
 * GetKeyValue and starts the program found there, or shows a message.
 */
#include "frmAbout.h"

#include "ComError.h"
#include "Presenter.h"
#include "Screen.h"
#include "Shell.h"
#include "basLocale.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>

namespace {

const QString notAvailable = QStringLiteral("Systeminformationen sind momentan nicht verfügbar");
constexpr REGSAM keyAccess = 0x2003F;
constexpr DWORD valueCapacity = 1024;

// Starts a program as the shell would run it; false when it cannot be started.
bool runProgram(const QString &path)
{
    // The path is passed as the program with an empty argument list, so spaces in it do not split
    // it. The detached process lives on after this one ends.
    return !path.isEmpty() && QProcess::startDetached(path, {});
}

} // namespace

frmAbout::frmAbout(const QString &module, const QString &captionPrefix, QWidget *parent)
    : Form(parent)
    , m_captionPrefix(captionPrefix)
    , m_version(versionInfo(module))
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    auto *client = new QWidget(this);
    setCentralWidget(client);
    // Positions and sizes are given in twips, 1440 to the inch. At 96 dpi 15 twips make a pixel,
    // so the box is 382 by 262 pixels.
    setFixedSize(twipsToPixelsX(5730), twipsToPixelsY(3930));

    auto *picX = new QLabel(client);
    picX->setObjectName(QStringLiteral("picX"));
    // An application without a window icon gets the style's information symbol, so the picture is
    // not left blank.
    const QIcon icon = QApplication::windowIcon().isNull()
                           ? style()->standardIcon(QStyle::SP_MessageBoxInformation)
                           : QApplication::windowIcon();
    picX->setPixmap(icon.pixmap(32, 32));
    placeTwips(picX, 240, 240, 540, 540);

    lblProduct = new QLabel(client);
    lblProduct->setObjectName(QStringLiteral("lblProduct"));
    QFont product(QStringLiteral("Arial"), 12);
    product.setBold(true);
    product.setItalic(true);
    lblProduct->setFont(product);
    // Only the position is set here; Form_Load sizes the label to its text once the title is in
    // it.
    lblProduct->move(twipsToPixelsX(1050), twipsToPixelsY(240));

    lblVersion = new QLabel(client);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    placeTwips(lblVersion, 1050, 780, 4400, 285);

    for (int i = 0; i < 2; ++i) {
        lblX[i] = new QLabel(client);
        lblX[i]->setObjectName(QStringLiteral("lblX"));
        placeTwips(lblX[i], 1050, 1125 + i * 285, 4400, 285);
    }

    auto *line = new QFrame(client);
    line->setObjectName(QStringLiteral("Line1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    placeTwips(line, 120, 1800, 5490, 30);

    lblDisclaimer = new QLabel(client);
    lblDisclaimer->setObjectName(QStringLiteral("lblDisclaimer"));
    lblDisclaimer->setWordWrap(true);
    lblDisclaimer->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    placeTwips(lblDisclaimer, 240, 1920, 3735, 1215);

    lblWww = new QLabel(client);
    lblWww->setObjectName(QStringLiteral("lblWww"));
    QPalette link = lblWww->palette();
    link.setColor(QPalette::WindowText, Qt::blue);
    lblWww->setPalette(link);
    QFont linkFont = lblWww->font();
    linkFont.setUnderline(true);
    lblWww->setFont(linkFont);
    lblWww->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so eventFilter watches the label and calls lblWww_Click.
    lblWww->installEventFilter(this);
    placeTwips(lblWww, 240, 3300, 3735, 285);

    cmdOK = new QPushButton(QStringLiteral("OK"), client);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    placeTwips(cmdOK, 4125, 2040, 1485, 375);
    connect(cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);
    // OK is the cancel button as well.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            &frmAbout::cmdOK_Click);

    cmdSysInfo = new QPushButton(QStringLiteral("&System Info..."), client);
    cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    placeTwips(cmdSysInfo, 4125, 2520, 1485, 375);
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::cmdSysInfo_Click);
}

frmAbout *frmAbout::forLibrary(QWidget *parent)
{
    QString prefix;
    goPastAndClear("a language without the text shows the box without its prefix",
                   [&] { prefix = basLocale::LoadLocaleString(2503); });
    return new frmAbout(QStringLiteral("fTb2"), prefix, parent);
}

void frmAbout::Form_Load()
{
    setCaption(m_captionPrefix + m_version.title);
    // The large label leaves out the first ten characters of the title, and a title no longer than
    // that leaves it blank. The caption keeps the whole title.
    lblProduct->setText(m_version.title.mid(10));
    lblProduct->adjustSize();
    lblVersion->setText(
        QStringLiteral("Version %1.%2.%3").arg(m_version.major).arg(m_version.minor).arg(m_version.revision));
    lblDisclaimer->setText(m_version.legalCopyright + QLatin1Char('\n') + m_version.legalTrademarks);
    lblX[0]->setText(m_version.companyName);
    lblX[1]->setText(m_version.fileDescription);
    lblWww->setText(m_version.webAddress);
    lblWww->setToolTip(m_version.webAddress);
    cmdOK->setFocus();
}

void frmAbout::ShowAbout(QWidget *owner)
{
    Load();
    if (owner) {
        const QRect o = owner->window()->frameGeometry();
        // The difference of the two centres is the new top left corner. An owner of 800 by 600 at
        // (100, 100) has its centre at (499, 399); less (190, 130) for a box of 382 by 262, that
        // gives (309, 269).
        move(o.center() - rect().center());
    }
    Show(vbModal, owner);
}

void frmAbout::cmdOK_Click()
{
    Unload();
}

void frmAbout::lblWww_Click()
{
    shellOpen(m_version.webAddress);
}

bool frmAbout::eventFilter(QObject *watched, QEvent *e)
{
    // Only the release of the left button counts as a click, and it is consumed here. Other events
    // go on to the base class.
    if (watched == lblWww && e->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton) {
        lblWww_Click();
        return true;
    }
    return Form::eventFilter(watched, e);
}

void frmAbout::StartSysInfo()
{
    QString path;
    // This key holds the program's full path, the second one only its folder: C:/Tools becomes
    // C:/Tools/MSINFO32.EXE. The second is asked only when the first yields no text.
    if (GetKeyValue(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"),
                    QStringLiteral("PATH"), path)) {
        if (runProgram(path))
            return;
    } else if (GetKeyValue(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location"),
                           QStringLiteral("MSINFO"), path)) {
        const QString program = QDir(path).filePath(QStringLiteral("MSINFO32.EXE"));
        if (QFileInfo(program).isFile() && runProgram(program))
            return;
    }
    MsgBox(notAvailable, vbOKOnly, m_version.title);
}

bool frmAbout::GetKeyValue(HKEY keyRoot, const QString &keyName, const QString &subKeyRef, QString &keyVal)
{
    // Cleared before anything can fail, so each false return leaves an empty value.
    keyVal.clear();
    HKEY key = nullptr;
    if (RegOpenKeyEx(keyRoot, keyName, 0, keyAccess, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0;
    // Goes in as the capacity and comes back as the length of the value, by which the text is cut
    // below.
    DWORD size = valueCapacity;
    QString data;
    const LONG rc = RegQueryValueEx(key, subKeyRef, &type, &data, &size);
    // Closed before the result is tested, so the failure return below does not leak the key.
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    data.truncate(qsizetype(size));
    // The registry may store a text with or without its terminating NUL, so one is removed only if
    // present: five characters ending in NUL leave four.
    if (data.endsWith(QChar(0)))
        data.chop(1);
    keyVal = data;
    return true;
}
