#pragma once
// While a connection waits for its server to answer: once the wait has lasted a moment (the connection's
// openWaits), a small modal window says which server is awaited and offers Cancel (the button, Esc or the
// window's close box), which stops the wait; the connection then stays closed. The other windows keep
// painting meanwhile and take no input.
//
//   OpenWait wait(*cnn, QStringLiteral("db.example.org:5432"));
//   cnn->Open(...);

#include <QObject>
#include <QPointer>
#include <QString>

class QDialog;
namespace ado {
class Connection;
}

class OpenWait : public QObject
{
    Q_OBJECT
public:
    OpenWait(ado::Connection &connection, const QString &server);
    ~OpenWait() override;

private:
    void show();

    ado::Connection &m_connection;
    QString m_server;
    QPointer<QDialog> m_window;
};
