#pragma once
// Where a control finds a form by name: a lookup column's foreign form, a combo's list form. The
// program registers, for each connection it opens, a locator that answers a form name with a form
// (its table window of that table); a request names its connection, or none.
//
// One registry per thread, as the forms it hands out live on that thread.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

namespace ado {
class Connection;
}

class FormLocator
{
public:
    using Locator = std::function<QObject *(const QString &formName)>;

    static FormLocator &instance();

    // Registers the locator of `connection`, replacing an earlier one; nullptr registers one for
    // requests that name no connection. A registration ends with its connection object.
    void registerConnection(const ado::Connection *connection, Locator locator);
    void unregisterConnection(const ado::Connection *connection);

    // The form that the connection's locator answers, or nullptr. A request without a connection asks
    // the locator registered without one, then the others in the order they were registered, and
    // takes the first form.
    QObject *FormByName(const ado::Connection *connection, const QString &formName);

private:
    struct Entry
    {
        QPointer<QObject> connection; // null for the entry without a connection
        bool anyConnection = false;
        Locator locator;
    };
    void dropEnded();
    std::vector<Entry> m_entries;
};
