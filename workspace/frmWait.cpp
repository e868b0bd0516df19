#include "frmWait.h"

#include "Screen.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

frmWait::frmWait(QWidget *parent)
    : Form(parent)
{
    setObjectName(QStringLiteral("frmWait"));
    setCaption(QStringLiteral("Waiting..."));
    // A fixed frame without a close box: the window ends with the program it waits for.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::CustomizeWindowHint);
    auto *client = new QWidget(this);
    setCentralWidget(client);
    auto *layout = new QVBoxLayout(client);
    Animation1 = new QProgressBar(client);
    Animation1->setObjectName(QStringLiteral("Animation1"));
    Animation1->setRange(0, 0); // turns without an end: how long the program takes is not known
    Animation1->setTextVisible(false);
    layout->addWidget(Animation1);
    Label1 = new QLabel(QStringLiteral("fernquill Sondrel is waiting for an external program..."), client);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    layout->addWidget(Label1);
    setFixedSize(sizeHint().expandedTo(QSize(360, 90)));
    timer1 = new QTimer(this);
    timer1->setObjectName(QStringLiteral("timer1"));
    timer1->setInterval(100);
    connect(timer1, &QTimer::timeout, this, &frmWait::timer1_Timer);
}

frmWait::~frmWait()
{
    // The program runs on when the window goes with the main window at the end; it is not killed.
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->disconnect();
        m_process.release()->setParent(nullptr);
    }
}

void frmWait::setCommand(const QString &program, const QStringList &arguments)
{
    m_program = program;
    m_arguments = arguments;
}

void frmWait::Form_Load()
{
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::ForwardedChannels);
    m_process->setInputChannelMode(QProcess::ForwardedInputChannel);
    m_process->start(m_program, m_arguments);
    if (!m_process->waitForStarted(-1)) {
        m_startError = m_process->errorString();
        m_process.reset();
    }
    // Finished programs are seen on the next tick, so even one that ended at once closes the window
    // from the event loop, never inside Load.
    timer1->start();
}

void frmWait::timer1_Timer()
{
    if (m_process && m_process->state() != QProcess::NotRunning)
        return;
    timer1->stop();
    if (m_process)
        m_exitCode = m_process->exitCode();
    m_process.reset();
    Hide();
    Unload();
}

void frmWait::Form_QueryUnload(int &cancel, int unloadMode)
{
    if (unloadMode == vbFormControlMenu && m_process)
        cancel = 1;
}

namespace basExecCmd {

bool ExecuteCommand(const QString &program, const QStringList &arguments, QString *error, QWidget *owner)
{
    QPointer<frmWait> wait = new frmWait();
    wait->setCommand(program, arguments);
    wait->Load();
    const QString startError = wait->startError();
    if (!owner)
        owner = QApplication::activeWindow();
    if (owner) {
        const QRect o = owner->window()->frameGeometry();
        wait->move(o.center() - wait->rect().center());
    }
    wait->Show(vbModal, owner);
    if (wait && !wait->isUnloading())
        wait->Unload();
    if (error)
        *error = startError;
    return startError.isEmpty();
}

} // namespace basExecCmd
