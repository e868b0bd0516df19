#pragma once
// The windows that show and edit the catalog's objects, as the catalog model sees them. The model makes no
// window: the table windows install themselves here when their library is loaded, and the model asks
// them by node key
// (closing a connection closes the windows of its tables, deleting an object closes its window and its
// copies, reloading a folder marks the open nodes). Without an installed set no object has a window and
// opening one does nothing, as in a program that hosts the model without the main window.

#include "Installed.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace ado {
class Connection;
class Recordset;
} // namespace ado
class CTable;
class QObject;

class ObjectWindows : public Installed<ObjectWindows>
{
public:
    virtual ~ObjectWindows() = default;

    // The node keys of the open table windows, oldest first (a copy's window has the copy's key).
    virtual QStringList nodeKeys() const = 0;
    // Closes the window of the node key; false when it stays open, holding a record the engine refused
    // to save. True when there is no such window.
    virtual bool close(const QString &nodeKey) = 0;
    // Whether the window of the node key may go without its record once its object is gone: false, the
    // person told why, while work of its own still reads its records (an export). True when there is no
    // such window.
    virtual bool mayGo(const QString & /*nodeKey*/) { return true; }
    // Closes the window of the node key without a question, its record dropped: its object is gone.
    virtual void discard(const QString &nodeKey) { close(nodeKey); }
    // Restores and brings forward the window of the node key; false when there is none.
    virtual bool activate(const QString &nodeKey) = 0;
    // A copy of the records the window of the node key shows; null when there is no window.
    virtual std::shared_ptr<ado::Recordset> recordset(const QString &nodeKey) const = 0;
    // The window of the node key as a host program reaches it; null when there is none.
    virtual QObject *object(const QString &nodeKey) const = 0;

    // Opens the window of a table, view, command or copy on the record source the catalog gives
    // (CTree::tableSource), asking for the command's parameters first; `hidden` leaves it loaded but
    // unseen, and `records` are shown instead of the object's own when given.
    virtual void open(const CTable &table, bool hidden, std::shared_ptr<ado::Recordset> records,
                      const QString &filter) = 0;
    // Saves an object's script file, asking where the file does not exist yet.
    virtual void saveScript(const CTable &table) = 0;
    // Lets the controls on forms find their lookup and list forms by table name through a connection
    // just opened under its number: the table windows of its tables (COConnection::GetForm). Without
    // windows there are none to lend.
    virtual void lendForms(int /*number*/, const std::shared_ptr<ado::Connection> & /*connection*/) {}

    bool has(const QString &nodeKey) const { return nodeKeys().contains(nodeKey); }

private:
    friend class Installed<ObjectWindows>;
    // A set of no windows: no object has one, and opening one does nothing.
    static ObjectWindows &standIn();
};

extern template class Installed<ObjectWindows>;
