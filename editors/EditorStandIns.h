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

// The SQL editor's members the workspace calls.
namespace frmSqlCommand {
// The parameter input: the answer it gives (0 cancel, 1 run, 2 run and report), set by whoever stands in
// for the user; the parameters are handed to `fill` when it is set, which stores the values typed.
struct ParameterInput
{
    int answer = 0;
    std::function<void(ado::Parameters &)> fill;
    int calls = 0;
};
ParameterInput &parameterInput();
int InputCmdParameters(ado::Parameters &parameters);
// Saving an object's script: the keys of the nodes it was asked for.
QStringList &savedScripts();
void SaveScript(CTable &table);
} // namespace frmSqlCommand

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
