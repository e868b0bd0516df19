#include "basSqlSupport.h"

#include "ComError.h"
#include "Convert.h"

namespace basSqlSupport {

namespace {

// "[" + name + "]" with every "]" inside doubled, and nothing else.
bool isBracketedIdentifier(const QString &name)
{
    if (name.size() < 2 || !name.startsWith(QLatin1Char('[')) || !name.endsWith(QLatin1Char(']')))
        return false;
    const qsizetype end = name.size() - 1;
    for (qsizetype i = 1; i < end; ++i) {
        if (name[i] == QLatin1Char(']')) {
            if (i + 1 >= end || name[i + 1] != QLatin1Char(']'))
                return false;
            ++i;
        }
    }
    return true;
}

} // namespace

QString BracketName(const QString &name)
{
    // A name that merely begins with "[" is quoted like any other, or a crafted name would close the
    // bracket early and put its own SQL after it.
    if (isBracketedIdentifier(name))
        return name;
    QString quoted = name;
    quoted.replace(QLatin1Char(']'), QLatin1String("]]"));
    return QLatin1Char('[') + quoted + QLatin1Char(']');
}

void AppendJoined(QString &a, const QString &joiner, const QString &b)
{
    if (b.isEmpty())
        return;
    if (a.isEmpty())
        a = b;
    else
        a += joiner + b;
}

QString AppendCondition(const QString &field, const QString &op, const Variant &value, const QString &joiner,
                        const QString &existing)
{
    QString condition =
        BracketName(field) + QLatin1Char(' ') + op + QLatin1Char(' ') + Convert::instance().strSqlCvar(value);
    AppendJoined(condition, QLatin1Char(' ') + joiner + QLatin1Char(' '), existing);
    return condition;
}

QString AppendEquals(const QString &field, const Variant &value, const QString &existing)
{
    return AppendCondition(field, QStringLiteral("="), value, QStringLiteral("AND"), existing);
}

} // namespace basSqlSupport
