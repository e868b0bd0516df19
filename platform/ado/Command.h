#pragma once
// A statement with parameters, run on a connection; values always travel bound, never pasted.

#include "AdoEnums.h"
#include "Parameters.h"
#include "Property.h"
#include "Variant.h"

#include <QObject>

#include <memory>
#include <vector>

namespace ado {

class Connection;
class Recordset;
struct ProcedureArgument;

class Command : public QObject, public std::enable_shared_from_this<Command>
{
    Q_OBJECT
    // Read by name, for hosts that bind late and for the object viewer.
    Q_CLASSINFO("DefaultProperty", "CommandText")
    Q_PROPERTY(QString Name READ Name)
    Q_PROPERTY(QString CommandText READ CommandText)
    Q_PROPERTY(int CommandType READ CommandType)
    Q_PROPERTY(int CommandTimeout READ CommandTimeout)
    Q_PROPERTY(bool Prepared READ Prepared)
    Q_PROPERTY(int State READ State)
    Q_PROPERTY(Variant ActiveConnection READ activeConnectionValue)
public:
    Command();
    ~Command() override;

    std::shared_ptr<Connection> ActiveConnection() const { return m_connection; }
    Variant activeConnectionValue() const;
    void setActiveConnection(std::shared_ptr<Connection> connection);
    QString CommandText() const { return m_text; }
    void setCommandText(const QString &text) { m_text = text; }
    int CommandType() const { return m_type; }
    void setCommandType(int type);
    int CommandTimeout() const { return m_timeout; }
    void setCommandTimeout(int seconds);
    bool Prepared() const { return m_prepared; }
    void setPrepared(bool prepared) { m_prepared = prepared; }
    QString Name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    int State() const { return adStateClosed; }

    // parameters, when given, is an array of values that replace the input parameters' values for this run.
    std::shared_ptr<Recordset> Execute(Variant *recordsAffected = nullptr,
                                       const Variant &parameters = Variant::missing(),
                                       int options = adOptionUnspecified);
    std::shared_ptr<Parameter> CreateParameter(const QString &name = {}, DataTypeEnum type = adEmpty,
                                               int direction = adParamInput, int size = 0,
                                               const Variant &value = Variant::missing());
    ado::Parameters &Parameters() { return m_parameters; }
    ado::Properties &Properties() { return m_properties; }
    void Cancel();

    // The statement text and bound values the command runs (a stored procedure becomes a call).
    QString statementText() const;
    std::vector<Variant> boundValues(const Variant &parameters) const;
    // The statement that reads what a stored procedure's call wrote to its output parameters, where the
    // engine keeps it apart from the call's own rows; empty otherwise.
    QString outputsText() const;

private:
    QString statementText(size_t arguments) const;
    std::vector<ProcedureArgument> procedureArguments(size_t bound) const;

    std::shared_ptr<Connection> m_connection;
    QString m_text;
    int m_type = adCmdUnknown;
    int m_timeout = 30;
    bool m_prepared = false;
    QString m_name;
    ado::Parameters m_parameters;
    ado::Properties m_properties;
    Variant m_runArguments = Variant::missing(); // values given to the Execute in progress
};

} // namespace ado
