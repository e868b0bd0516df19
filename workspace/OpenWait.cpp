/*
 * Puts up a modal window with a Cancel button while a connection is being opened, but only once
 * the connection signals that it has to wait. The object's lifetime bounds the window: the
 * constructor subscribes to the signal, show builds the window on demand, and the destructor
 * removes it.
 */
#include "OpenWait.h"

#include "Connection.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

OpenWait::OpenWait(ado::Connection &connection, const QString &server)
    : m_connection(connection)
    , m_server(server)
{
    connect(&connection, &ado::Connection::openWaits, this, &OpenWait::show);
}

OpenWait::~OpenWait()
{
    // When the connection never had to wait, the pointer is null and the delete does nothing.
    delete m_window.data();
}

void OpenWait::show()
{
    // Rejecting only hides the dialog, so after Cancel the pointer stays set and a repeated signal
    // does not bring the window back.
    if (m_window)
        return;
    auto *w = new QDialog(QApplication::activeWindow());
    w->setObjectName(QStringLiteral("OpenWait"));
    w->setWindowTitle(QStringLiteral("Open Connection"));
    w->setWindowModality(Qt::ApplicationModal);
    auto *layout = new QVBoxLayout(w);
    auto *text = new QLabel(m_server.isEmpty() ? QStringLiteral("Waiting for the server to answer...")
                                               : QStringLiteral("Waiting for %1 to answer...").arg(m_server),
                            w);
    text->setObjectName(QStringLiteral("lblWait"));
    layout->addWidget(text);
    auto *turning = new QProgressBar(w);
    turning->setRange(0, 0); // how long the server takes is not known
    turning->setTextVisible(false);
    layout->addWidget(turning);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, w);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, w, &QDialog::reject);
    // Cancel, Esc and the close box all reject the window, which stops the wait.
    connect(w, &QDialog::rejected, &m_connection, &ado::Connection::Cancel);
    m_window = w;
    // Unlike exec, show returns at once, so the slot does not hold up the code that emitted the
    // signal.
    w->show();
}
