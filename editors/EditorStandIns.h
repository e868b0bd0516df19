#pragma once
// The editors' members that the workspace calls, until the editors are built. Each keeps what it was
// asked, so the callers can be tested; none invents data.

#include "Variant.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace ado {
class Parameters;
}
class CTable;
class CNode;
class CConnection;

// The table picker of the SQL editor's wizard.
class frmSelectTables : public QObject
{
    Q_OBJECT
public:
    explicit frmSelectTables(int connectionNumber, QObject *parent = nullptr)
        : QObject(parent)
        , m_connection(connectionNumber)
    {
    }
    bool fValidConnection(CConnection &connection);
    void AddNode(CNode &node);
    const QStringList &addedNodes() const { return m_added; }

private:
    int m_connection;
    QStringList m_added;
};
