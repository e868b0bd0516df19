/*
 * Keeps the list of form locators and asks them in turn for a form by name. Registering,
 * unregistering and looking up all begin by dropping entries whose connection has ended, so a
 * lookup meets only live connections and the entry without one.
 */
#include "FormLocator.h"

#include "ComServer.h"
#include "Connection.h"

FormLocator &FormLocator::instance()
{
    return globalObject<FormLocator>();
}

void FormLocator::dropEnded()
{
    // A null pointer alone does not mean an ended connection: the entry for requests that name
    // none has a null pointer too, and its flag keeps it.
    std::erase_if(m_entries, [](const Entry &e) { return !e.anyConnection && e.connection.isNull(); });
}

void FormLocator::registerConnection(const ado::Connection *connection, Locator locator)
{
    unregisterConnection(connection);
    Entry entry;
    entry.connection = const_cast<ado::Connection *>(connection);
    entry.anyConnection = !connection;
    entry.locator = std::move(locator);
    m_entries.push_back(std::move(entry));
}

void FormLocator::unregisterConnection(const ado::Connection *connection)
{
    dropEnded();
    std::erase_if(m_entries, [connection](const Entry &e) {
        return connection ? e.connection.data() == connection : e.anyConnection;
    });
}

QObject *FormLocator::FormByName(const ado::Connection *connection, const QString &formName)
{
    dropEnded();
    // Copies, since a locator may open windows that register or end connections.
    std::vector<Locator> asked;
    if (connection) {
        for (const Entry &e : m_entries)
            if (e.connection.data() == connection)
                asked.push_back(e.locator);
    } else {
        for (const Entry &e : m_entries)
            if (e.anyConnection)
                asked.push_back(e.locator);
        for (const Entry &e : m_entries)
            if (!e.anyConnection)
                asked.push_back(e.locator);
    }
    // The first locator that answers with a form ends the search; the rest are not called.
    for (const Locator &locator : asked)
        if (QObject *form = locator(formName))
            return form;
    return nullptr;
}
