#pragma once
// A failure reported by a database engine: a ComError that also carries the engine's SQL state and
// native error code, so the connection's Errors collection can show them.

#include "ComError.h"

namespace ado {

// An engine's message as a box shows it: the words as the engine wrote them, each line from the box's
// edge (libpq indents its hints with a tab). A line that only marks a place in the line above (" ^")
// keeps its indent.
QString tidyDriverMessage(const QString &message);

class ProviderError : public ComError
{
public:
    ProviderError(int number, const QString &description, const QString &source, QString sqlState,
                  int nativeError)
        : ComError(number, tidyDriverMessage(description), source)
        , m_sqlState(std::move(sqlState))
        , m_nativeError(nativeError)
    {
    }
    const QString &sqlState() const { return m_sqlState; }
    int nativeError() const { return m_nativeError; }

private:
    QString m_sqlState;
    int m_nativeError = 0;
};

// The source text of errors raised by the data layer itself.
inline QString adoSource()
{
    return QStringLiteral("ADODB.Recordset");
}

// Raises one of the data layer's own errors (3001, 3021, 3251, 3265, 3704 ...) with its standard text.
[[noreturn]] void raiseAdo(int number, const QString &source = {}, const QString &detail = {});
QString adoErrorText(int number);

} // namespace ado
