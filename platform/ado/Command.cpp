/*
 * Turns a command's type, text and parameters into one SQL statement with bound values and runs it
 * on the command's connection. Execute collects the values, builds the text for that many, and
 * prepares it once as a probe. A statement without columns is then run for its count, while one
 * with columns is opened as a Recordset on the command itself. During that Open, m_runArguments
 * holds the arguments of the call, so that boundValues and statementText still see them.
 */
#include "Command.h"

#include "Connection.h"
#include "Conversions.h"
#include "Driver.h"
#include "ProviderError.h"
#include "Recordset.h"

namespace ado {

namespace {

const QString kCommandSource = QStringLiteral("ADODB.Command");

[[noreturn]] void raiseCommandError(int number, const QString &detail = {})
{
    raiseAdo(number, kCommandSource, detail);
}

} // namespace

// Parameters::Refresh reaches the connection and the statement text through this pointer, so it
// must point to the command that holds the list.
Command::Command()
{
    m_parameters.m_owner = this;
}

Command::~Command() = default;

Variant Command::activeConnectionValue() const
{
    return Variant::fromObject(m_connection);
}

void Command::setActiveConnection(std::shared_ptr<Connection> connection)
{
    m_connection = std::move(connection);
}

// adCmdFile and adCmdUnspecified are refused like unknown numbers, and the previous type then
// stays in place.
void Command::setCommandType(int type)
{
    switch (type) {
    case adCmdText:
    case adCmdTable:
    case adCmdStoredProc:
    case adCmdUnknown:
    case adCmdTableDirect:
        m_type = type;
        break;
    default:
        raiseCommandError(err::InvalidArgument);
    }
}

// Zero is accepted; a negative value raises before the stored timeout is touched.
void Command::setCommandTimeout(int seconds)
{
    if (seconds < 0)
        raiseCommandError(err::InvalidArgument);
    m_timeout = seconds;
}

// Counts the values as a run without arguments would bind them, so the markers match what
// boundValues returns, also while Execute has its arguments set aside.
QString Command::statementText() const
{
    return statementText(boundValues(Variant::missing()).size());
}

// With a return value, an input and an output parameter and `bound` = 3, the result is the input,
// the output and two unnamed inputs.
std::vector<ProcedureArgument> Command::procedureArguments(size_t bound) const
{
    // The parameters in their order, each input one taking the next bound value; values given beyond
    // the parameters follow as inputs. A return value is no argument.
    std::vector<ProcedureArgument> arguments;
    size_t inputs = 0;
    for (const auto &p : m_parameters) {
        if (p->Direction == adParamReturnValue)
            continue;
        // An input/output parameter is not an output here: it takes a bound value and counts as an
        // input.
        const bool output = p->Direction == adParamOutput;
        if (!output)
            ++inputs;
        arguments.push_back({output, p->Name});
    }
    for (; inputs < bound; ++inputs)
        arguments.push_back({false, QString()});
    return arguments;
}

// Without a connection or for another command type the answer is empty, whereas statementText
// raises when there is no connection.
QString Command::outputsText() const
{
    if (m_type != adCmdStoredProc || !m_connection)
        return {};
    Driver &d = m_connection->openDriver();
    return d.procedureOutputs(procedureArguments(boundValues(Variant::missing()).size()));
}

QString Command::statementText(size_t arguments) const
{
    if (!m_connection)
        raiseCommandError(err::InvalidConnection);
    Driver &d = m_connection->openDriver();
    if (m_type == adCmdTable || m_type == adCmdTableDirect) {
        QString catalog, schema, table;
        d.splitName(m_text, catalog, schema, table);
        QString name = quoteIdentifier(d.dialect(), table);
        if (!catalog.isEmpty())
            name = quoteIdentifier(d.dialect(), catalog) + d.dialect().catalogSeparator + name;
        return QStringLiteral("SELECT * FROM ") + name;
    }
    if (m_type == adCmdStoredProc) {
        // The text names the procedure, plain or already quoted; each input value goes bound to a marker.
        QString call;
        if (d.dialect().hasProcedures) {
            QString catalog, schema, name;
            d.splitName(m_text, catalog, schema, name);
            call = d.procedureCall(catalog, schema, name, procedureArguments(arguments));
        }
        // An empty call has two sources, a dialect without procedures and a driver that returned
        // no text; both end in the same error.
        if (call.isEmpty())
            raiseCommandError(
                err::FeatureNotAvailable,
                QStringLiteral("Object or provider is not capable of performing requested operation."));
        return call;
    }
    return m_text;
}

// Starts with the values of the parameters that carry something in, a missing one becoming null,
// and lays the given arguments over them by position. Output parameters take no position. Values
// 1, 2 with the array (9) give 9, 2; with (7, 8, 9) they give 7, 8, 9. A single value replaces the
// first, and a missing or empty one changes nothing.
std::vector<Variant> Command::boundValues(const Variant &parameters) const
{
    const Variant &given = parameters.isMissing() ? m_runArguments : parameters;
    std::vector<Variant> values;
    for (const auto &p : m_parameters)
        if (p->Direction == adParamInput || p->Direction == adParamInputOutput ||
            p->Direction == adParamUnknown)
            values.push_back(p->Value.isMissing() ? Variant::null() : p->Value);
    if (given.isArray()) {
        const SafeArray &a = given.arrayValue();
        for (int64_t i = 0; i < a.count(); ++i) {
            if (size_t(i) < values.size())
                values[size_t(i)] = a.atFlat(i);
            else
                values.push_back(a.atFlat(i));
        }
    } else if (!given.isMissing() && !given.isEmpty()) {
        if (values.empty())
            values.push_back(given);
        else
            values[0] = given;
    }
    return values;
}

std::shared_ptr<Recordset> Command::Execute(Variant *recordsAffected, const Variant &parameters, int options)
{
    if (!m_connection)
        raiseCommandError(err::InvalidConnection);
    Driver &d = m_connection->openDriver();
    if (m_text.trimmed().isEmpty())
        raiseCommandError(err::InvalidArgument, QStringLiteral("The command text is empty."));
    // Set ahead, so that a statement that returns rows, or one that fails later, leaves 0 and not
    // the caller's old value.
    if (recordsAffected)
        *recordsAffected = Variant(int32_t(0));
    const std::vector<Variant> values = boundValues(parameters);
    const QString sql = statementText(values.size());
    // Whether the statement returns rows decides between a recordset and a count of changed rows.
    auto probe = m_connection->guarded([&] { return d.prepare(sql, values); });
    auto rs = std::make_shared<Recordset>();
    if (probe->columnCount() == 0) {
        // The probe has told all it was needed for and is released before the statement runs.
        probe.reset();
        const int64_t affected = m_connection->run(sql, values);
        // The count is 64 bits wide but the caller gets 32, so larger counts are held at
        // 2147483647.
        if (recordsAffected)
            *recordsAffected = Variant(int32_t(std::min<int64_t>(affected, INT32_MAX)));
        // This recordset was never opened; the caller still gets an object, not null.
        return rs;
    }
    probe.reset();
    // -1 has all bits set and would otherwise switch on adAsyncFetch below.
    const int opts = options == adOptionUnspecified ? 0 : options;
    rs->setCursorLocation(m_connection->CursorLocation());
    // Open gets the command, not the values, so they wait here for boundValues. They have to be
    // cleared on success and on failure alike, or a later Execute without arguments would bind
    // them again.
    m_runArguments = parameters;
    try {
        // shared_from_this needs the command to be owned by a shared_ptr; otherwise it throws.
        rs->Open(Variant::fromObject(shared_from_this()), m_connection, adOpenForwardOnly, adLockReadOnly,
                 adCmdText | (opts & adAsyncFetch));
    } catch (...) {
        m_runArguments = Variant::missing();
        throw;
    }
    m_runArguments = Variant::missing();
    return rs;
}

// The new parameter belongs to no list until it is passed to Parameters::Append. A missing value
// is stored as empty.
std::shared_ptr<Parameter> Command::CreateParameter(const QString &name, DataTypeEnum type, int direction,
                                                    int size, const Variant &value)
{
    if (direction < adParamUnknown || direction > adParamReturnValue)
        raiseCommandError(err::InvalidArgument);
    return std::make_shared<Parameter>(name, type, direction, size, value.isMissing() ? Variant() : value);
}

// With no connection or no driver there is nothing to interrupt, and the call passes without an
// error.
void Command::Cancel()
{
    if (m_connection && m_connection->driver())
        m_connection->driver()->interrupt();
}

// ---- Parameters ----

std::shared_ptr<Parameter> Parameters::Item(const Variant &indexOrName) const
{
    if (indexOrName.vt() == vbString) {
        for (const auto &p : m_items)
            if (p->Name.compare(indexOrName.stringValue(), Qt::CaseInsensitive) == 0)
                return p;
        raiseAdo(err::ItemNotFound, QStringLiteral("ADODB.Parameters"));
    }
    int index = -1;
    try {
        index = CLng(indexOrName);
    } catch (const ComError &) {
        raiseAdo(err::ItemNotFound, QStringLiteral("ADODB.Parameters"));
    }
    if (index < 0 || index >= Count())
        raiseAdo(err::ItemNotFound, QStringLiteral("ADODB.Parameters"));
    return m_items[size_t(index)];
}

// Names must be unique without regard to case, but any number of unnamed parameters may be added;
// those can be reached only by index.
void Parameters::Append(std::shared_ptr<Parameter> parameter)
{
    if (!parameter)
        raiseAdo(err::InvalidArgument, QStringLiteral("ADODB.Parameters"));
    if (!parameter->Name.isEmpty())
        for (const auto &p : m_items)
            if (p->Name.compare(parameter->Name, Qt::CaseInsensitive) == 0)
                raiseAdo(err::ObjectInCollection, QStringLiteral("ADODB.Parameters"));
    m_items.push_back(std::move(parameter));
}

void Parameters::Delete(const Variant &indexOrName)
{
    const auto p = Item(indexOrName);
    // Item raises when nothing matches, so find cannot return end() here, which erase would not
    // accept.
    m_items.erase(std::find(m_items.begin(), m_items.end(), p));
}

void Parameters::Refresh()
{
    if (!m_owner || !m_owner->ActiveConnection())
        raiseAdo(err::InvalidConnection, QStringLiteral("ADODB.Parameters"));
    auto connection = m_owner->ActiveConnection();
    Driver &d = connection->openDriver();
    const QString sql = m_owner->statementText();
    // The count is taken before the list is cleared: if the driver fails, the old parameters
    // remain. The new ones are all variant inputs, named Param1, Param2 and so on.
    const int n = connection->guarded([&] { return d.parameterCount(sql); });
    m_items.clear();
    for (int i = 0; i < n; ++i)
        m_items.push_back(std::make_shared<Parameter>(QStringLiteral("Param%1").arg(i + 1), adVariant,
                                                      adParamInput, 0, Variant()));
}

} // namespace ado
