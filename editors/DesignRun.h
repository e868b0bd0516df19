#pragma once
// A design executed against its object's connection, apart from any window: the statements its text
// makes (Oracle's provider gets them inside its PL/SQL block), their run aside, Oracle's compiler lines
// for the object, and the connections window brought in line with the database afterwards.

#include "CConnection.h"
#include "CNode.h"

#include <QString>
#include <QStringList>

namespace ado {
class StatementRun;
struct EngineProfile;
} // namespace ado

class DesignRun
{
public:
    // `node`: the node of the object (or, for a new one, of where it is made); `engine`: the profile of its
    // connection's engine, which says how a script is split and around which statements it commits.
    DesignRun(const CConnection &connection, const CNode &node, bool oracle,
              const ado::EngineProfile &engine);

    // The statements that execute `text`; `block`: Oracle's provider runs them inside its PL/SQL block.
    QStringList statements(const QString &text, bool &block) const;
    // Runs `text` (`work` belongs to the object's connection): empty when it ran and the engine said
    // nothing, else the error pane's text (the engine's refusal with the statement's number, or where a
    // cancel stopped the run and what was kept), then the engine's notices (a name it cut), a line each.
    QString run(ado::StatementRun &work, const QString &text) const;
    // Oracle's compiler lines for the object, "line/position", a tab and the message, one a line; empty
    // elsewhere.
    QString compilerLines(const QString &objectName) const;

    struct InTree
    {
        CNode node;         // the object's node, or the design's node bound again (or its schema)
        bool found = false; // the tree lists the object under the name the text gives
    };
    // The objects of the schema the text names (empty: the user's default) read again, and the object's
    // node selected when the tree lists it.
    InTree followTree(const QString &schemaName, const QString &objectName, int type) const;

private:
    CConnection m_connection;
    CNode m_node;
    bool m_oracle = false;
    const ado::EngineProfile *m_engine;
};
