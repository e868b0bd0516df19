#include "DesignRun.h"

#include "CTree.h"
#include "ComError.h"
#include "Connection.h"
#include "DataBases.h"
#include "Dialect.h"
#include "Field.h"
#include "Fields.h"
#include "Global.h"
#include "NodeLayout.h"
#include "OracleText.h"
#include "Recordset.h"
#include "SqlRun.h"
#include "TreeNodes.h"

DesignRun::DesignRun(const CConnection &connection, const CNode &node, bool oracle,
                     const ado::EngineProfile &engine)
    : m_connection(connection)
    , m_node(node)
    , m_oracle(oracle)
    , m_engine(&engine)
{
}

QStringList DesignRun::statements(const QString &text, bool &block) const
{
    std::shared_ptr<ado::Connection> cn = m_connection.AdoConnection();
    if (!cn)
        raiseError(vbErr::ObjectVariableNotSet);
    // The provider runs a design only inside a PL/SQL block of its own.
    block = m_oracle && m_connection.dialect().facts().designsInBlock;
    if (block)
        return {OracleText::plsqlBlock(text)};
    if (m_oracle)
        return {text};
    return SqlRun::split(*cn, text, *m_engine);
}

QString DesignRun::run(ado::StatementRun &work, const QString &text) const
{
    try {
        bool block = false;
        const QStringList list = statements(text, block);
        if (list.isEmpty())
            return QStringLiteral("The script holds no statement.");
        const SqlRun::Outcome o = SqlRun::runAll(work, list, *m_engine);
        if (o.ok)
            return SqlRun::withNotices(QString(), o);
        // The block's refusal is the engine's own message; the compiler's lines follow it.
        return SqlRun::withNotices(block && !o.cancelled ? o.message : SqlRun::errorText(o, int(list.size())),
                                   o);
    } catch (const ComError &e) {
        return e.description();
    }
}

QString DesignRun::compilerLines(const QString &objectName) const
{
    if (!m_oracle)
        return {};
    QStringList lines;
    goPast("the pane shows the run's own outcome without the compiler's lines it could not read", [&] {
        std::shared_ptr<ado::Connection> cn = m_connection.AdoConnection();
        CNode schema = m_node.Schema();
        auto rs =
            cn->Execute(OracleText::errorsQuery(schema.Node ? schema.Caption() : QString(), objectName));
        auto field = [&rs](const char *name) {
            return rs->Fields().Item(QString::fromLatin1(name))->Value();
        };
        for (; rs && !rs->EOF_(); rs->MoveNext())
            lines << OracleText::errorLine(field("LINE"), field("POSITION"), field("TEXT"));
    });
    return lines.join(QStringLiteral("\r\n"));
}

DesignRun::InTree DesignRun::followTree(const QString &schemaName, const QString &objectName, int type) const
{
    InTree out;
    out.node = m_node;
    goPast("the tree keeps the objects it showed; the design stays on the node it had", [&] {
        CNode schemaNode = m_node.FindSchema(schemaName);
        if (!schemaNode.Node)
            return;
        const QString key = m_node.Node ? m_node.Node->Key() : QString();
        CTree &tree = CTree::instance();
        // Only the folder of the object's kind is read again, where the schema has one; the schema's
        // other folders stay as they are, and what was open below the node read again opens again.
        CNode reread = schemaNode;
        const QString folderText =
            DataBases::FolderText(ObjectTypeName(type).toUpper(), m_connection.dialect().driverName());
        for (TreeNode *f = schemaNode.Node->Child(); f; f = f->Next())
            if (levelOf(f) == LevelTypeFolder && f->Text() == folderText)
                reread = CNode(f);
        QStringList open;
        const std::function<void(TreeNode *)> collect = [&](TreeNode *n) {
            if (n->Expanded())
                open << n->Key();
            for (TreeNode *c = n->Child(); c; c = c->Next())
                collect(c);
        };
        collect(reread.Node);
        DataBases::LoadObjects(&reread, objectName);
        // Looking for the object lets the reload add all of its nodes first.
        CNode object = schemaNode.FindObject(objectName, type);
        for (const QString &k : open)
            if (TreeNode *again = tree.Nodes().node(k); again && !again->Expanded())
                again->setExpanded(true);
        // The reload made new nodes: the old one is bound again by its key, or the schema stands in.
        TreeNode *again = tree.Nodes().node(key);
        out.node.Node = again ? again : schemaNode.Node;
        if (object.Node) {
            out.node = object;
            tree.SelectNode(object.Node);
            out.found = true;
        }
    });
    return out;
}
