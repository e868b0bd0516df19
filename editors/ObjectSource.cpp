#include "ObjectSource.h"

#include "CTable.h"
#include "CTree.h"
#include "ComError.h"
#include "Connection.h"
#include "Conversions.h"
#include "Dialect.h"
#include "Field.h"
#include "Fields.h"
#include "Global.h"
#include "OracleText.h"
#include "Recordset.h"
#include "SqlScript.h"
#include "Util.h"

using namespace Global;

namespace {

// The word that names an object type in the dialect's terms.
QString kindWord(int type)
{
    switch (type) {
    case otView:
        return QStringLiteral("VIEW");
    case otSequence:
        return QStringLiteral("SEQUENCE");
    case otProcedure:
        return QStringLiteral("PROCEDURE");
    case otFunction:
        return QStringLiteral("FUNCTION");
    case otTrigger:
        return QStringLiteral("TRIGGER");
    default:
        return QString();
    }
}

// The first field of every row, joined; Null rows add nothing.
QString joinedRows(ado::Connection &cn, const QString &sql)
{
    QString t;
    auto rs = cn.Execute(sql);
    for (; rs && rs->State() == ado::adStateOpen && !rs->EOF_(); rs->MoveNext())
        if (const Variant v = rs->Fields().Item(0)->Value(); !v.isNull())
            t += CStr(v);
    return t;
}

// The statement of an object of an engine that is not Oracle.
QString engineSource(ObjectSource::Design &d, ado::Connection &cn, const QString &owner,
                     const std::vector<Variant> &params)
{
    const QString kind = kindWord(d.type);
    CTable table(d.node.Node);
    QString t = table.ScriptText();
    if (t.isEmpty() && !kind.isEmpty() && d.node.Kind().isEmpty()) {
        // A node listed with the tables (a PostgreSQL sequence) carries no kind of its own: the type it
        // was opened as says which term reads its source.
        const QString source = d.connection.SqlTermA(QStringLiteral("SV_ObjectSource") + kind, params);
        if (!source.isEmpty())
            t = joinedRows(cn, source);
    }
    if (!t.isEmpty())
        return t;
    const QString source = table.SqlTermS(QStringLiteral("SV_ObjectSource"), false);
    if (!source.isEmpty())
        return joinedRows(cn, source);
    // The schema rowsets hold a view's query or a procedure's body; the header says which.
    CNode catalog = d.node.Catalog(false);
    SafeArray r(vbVariant, 0, 2);
    r.at(0) = catalog.Node ? Variant(catalog.Caption()) : Variant();
    r.at(1) = owner.isEmpty() ? Variant() : Variant(owner);
    r.at(2) = d.design.objectName();
    auto rs = cn.OpenSchema(d.type == otView ? ado::adSchemaViews : ado::adSchemaProcedures, Variant(r));
    if (!rs || rs->EOF_())
        return {};
    // An Access file keeps its saved queries in the procedure form; elsewhere a view says it is one, or
    // executing it would alter a procedure.
    const bool jet = d.connection.dialect().queriesAreProcedures();
    const QString pattern = d.type == otView && !jet ? QStringLiteral("CREATE VIEW {0} AS")
                                                     : QStringLiteral("CREATE PROCEDURE {0} AS");
    return Util::instance().format(pattern, d.connection.DecorateName(d.design.objectName())) +
           QStringLiteral("\r\n") + CStr(rs->Fields().Item(d.type == otView ? 3 : 4)->Value());
}

// The object's last change and state, as its engine tells them: Oracle's dictionary for its code
// objects (their type tells a package from its body), else the dialect's "SV_ObjectStatus"; empty where
// the engine tells neither.
QString statusLine(const ObjectSource::Design &d, ado::Connection &cn, const QString &owner,
                   const QString &name, const std::vector<Variant> &params)
{
    QString line;
    goPast("the status line without the object's date and state still shows its source", [&] {
        QString query;
        if (d.oracle && d.type != otView && d.type != otSynonym && d.type != otSequence)
            query = OracleText::statusQuery(owner, name, OracleText::typeWord(d.type));
        else
            query = d.connection.SqlTermA(QStringLiteral("SV_ObjectStatus"), params);
        if (query.isEmpty())
            return;
        auto rs = cn.Execute(query);
        if (rs && rs->State() == ado::adStateOpen && !rs->EOF_())
            line = (CStrOrEmpty(rs->Fields().Item(0)->Value()) + QLatin1Char(' ') +
                    CStrOrEmpty(rs->Fields().Item(1)->Value()))
                       .trimmed();
    });
    return line;
}

} // namespace

ObjectSource::Design ObjectSource::read(int type, const QString &source)
{
    Design d;
    d.type = type;
    CTree &tree = CTree::instance();
    if (!source.isEmpty()) {
        d.node = tree.ActiveCNode();
        d.design.setNewObject(true);
    } else {
        auto active = tree.ActiveTable();
        if (!active)
            raiseError(vbErr::ObjectVariableNotSet);
        d.node = active->cnode();
        d.design.setObjectName(active->DbTableName());
    }
    d.connection = d.node.UseCatalog();
    std::shared_ptr<ado::Connection> cn = d.connection.AdoConnection();
    d.design.setKeywords({QStringLiteral("PROCEDURE"), QStringLiteral("FUNCTION"), QStringLiteral("VIEW"),
                          ObjectTypeName(type)});
    QString alter = QStringLiteral("ALTER ");
    CNode schema = d.node.Schema();
    const QString owner = schema.Node ? schema.Caption() : QString();
    const QString name = d.design.objectName();
    const std::vector<Variant> params{QStringLiteral("Schema"), owner, QStringLiteral("ObjectName"), name};
    d.oracle = d.connection.dialect().describesObjectsInDictionary();
    const QString kind = kindWord(type);
    if (d.oracle) {
        if (type != otSequence)
            alter = QStringLiteral("CREATE OR REPLACE ");
        if (type != otSequence && type != otSynonym)
            d.design.setKeywords({OracleText::typeWord(type)});
    } else if (!kind.isEmpty()) {
        // "CREATE OR REPLACE " where the engine has it; SQLite drops and creates in one script.
        const QString engineAlter = d.connection.SqlTermA(QStringLiteral("SF_AlterHeader") + kind, params);
        if (!engineAlter.isEmpty())
            alter = engineAlter;
    }
    d.design.setHeaders(QStringLiteral("CREATE "), alter);
    QString t = source;
    if (source.isEmpty()) {
        if (d.oracle) {
            t = OracleText::objectSource(*cn, type, owner, name,
                                         [&d](const QString &n) { return d.connection.DecorateName(n); });
            d.alterTerms = type == otSequence && !t.isEmpty();
        } else {
            t = engineSource(d, *cn, owner, params);
        }
        if (t.trimmed().isEmpty())
            raiseError(vbErr::InvalidProcedureCall, QStringLiteral("The object's source is empty."));
        d.status = statusLine(d, *cn, owner, name, params);
    }
    d.text = SqlScript::normalizeLineBreaks(t);
    d.design.takeOffFetchedHeader(d.text);
    return d;
}
