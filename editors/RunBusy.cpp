#include "RunBusy.h"

#include "StatementRun.h"
#include "StatusBar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QVBoxLayout>

RunBusy::RunBusy(ado::StatementRun &work, StatusBar *bar, QPushButton *cancel, const QString &prefix)
    : m_work(work)
    , m_bar(bar)
    , m_cancel(cancel)
    , m_prefix(prefix)
{
    if (m_bar)
        m_textBefore = m_bar->SimpleText();
    if (!m_cancel && m_bar) {
        m_ownButton = new QPushButton(QStringLiteral("Cancel"), m_bar);
        m_ownButton->setObjectName(QStringLiteral("cmdCancelRun"));
        m_bar->addPermanentWidget(m_ownButton);
        m_ownButton->show();
        m_cancel = m_ownButton;
    }
    if (!m_cancel) {
        // Nowhere to show the run: a small window of its own says it runs and offers Cancel.
        m_ownWindow = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
        m_ownWindow->setObjectName(QStringLiteral("frmRunning"));
        m_ownWindow->setWindowTitle(prefix.isEmpty() ? QStringLiteral("Running") : prefix);
        auto *layout = new QVBoxLayout(m_ownWindow.get());
        m_ownText = new QLabel(prefix, m_ownWindow.get());
        m_ownText->setObjectName(QStringLiteral("lblRunning"));
        m_ownText->setMinimumWidth(260);
        m_ownButton = new QPushButton(QStringLiteral("Cancel"), m_ownWindow.get());
        m_ownButton->setObjectName(QStringLiteral("cmdCancelRun"));
        layout->addWidget(m_ownText);
        layout->addWidget(m_ownButton, 0, Qt::AlignRight);
        m_cancel = m_ownButton;
        m_ownWindow->show();
    }
    m_cancelWasEnabled = m_cancel->isEnabled();
    m_cancel->setEnabled(true);
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_work.cancel(); });
    connect(&m_work, &ado::StatementRun::progress, this, &RunBusy::showProgress);
    if (!prefix.isEmpty() && m_bar)
        m_bar->setSimpleText(prefix);
    if (m_bar)
        m_shown = m_bar->SimpleText();
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        qApp->installEventFilter(this);
    }
}

RunBusy::~RunBusy()
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        qApp->removeEventFilter(this);
        QApplication::restoreOverrideCursor();
    }
    // The text the bar had comes back, unless the window has written its own since (what the run left).
    if (m_bar && m_bar->SimpleText() == m_shown)
        m_bar->setSimpleText(m_textBefore);
    if (m_ownButton && !m_ownWindow)
        delete m_ownButton.data();
    else if (m_cancel)
        m_cancel->setEnabled(m_cancelWasEnabled);
    // The windows asked to close meanwhile close now that the run has ended.
    for (const QPointer<QWidget> &w : std::as_const(m_closeAfterwards))
        if (w)
            QMetaObject::invokeMethod(w, &QWidget::close, Qt::QueuedConnection);
}

void RunBusy::showProgress(int statement, int count)
{
    QString text = QStringLiteral("Statement %1 of %2").arg(statement).arg(count);
    if (!m_prefix.isEmpty())
        text = m_prefix + QLatin1Char(' ') + text;
    if (m_bar) {
        m_bar->setSimpleText(text);
        m_shown = text;
    }
    if (m_ownText)
        m_ownText->setText(text);
}

bool RunBusy::isCancel(QObject *o) const
{
    for (; o; o = o->parent())
        if (o == m_cancel)
            return true;
    return false;
}

bool RunBusy::eventFilter(QObject *watched, QEvent *e)
{
    // Input is refused where it reaches a widget: the window passes it on to the one it is for, which
    // may be the Cancel button.
    if (!watched->isWidgetType() && e->type() != QEvent::Shortcut)
        return false;
    switch (e->type()) {
    case QEvent::Close:
        // A window asked to close waits for the end of the run, which closes it then.
        if (auto *w = qobject_cast<QMainWindow *>(watched); w && w->isWindow()) {
            if (!m_closeAfterwards.contains(w))
                m_closeAfterwards << w;
            e->ignore();
            return true;
        }
        return false;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape) {
            m_work.cancel();
            return true;
        }
        [[fallthrough]];
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (isCancel(watched))
            return false;
        QApplication::beep();
        return true;
    case QEvent::KeyRelease:
    case QEvent::MouseButtonRelease:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return !isCancel(watched);
    default:
        return false;
    }
}
