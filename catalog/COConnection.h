#pragma once
// One per open connection: the connection's database system (its driver name, the engine and its facts,
// and the section of the dialect file that holds its SQL terms), and the reader of the dialect file Sql.ini.

#include "Dialect.h"
#include "Variant.h"

#include <QString>

#include <utility>
#include <vector>

class QObject;

class COConnection
{
public:
    int Index = 0;
    QString DBDriver;
    QString SqlIniSection;

    // Registers the object for the opened connection `index` in the dialect array, which then owns it.
    static COConnection &Init(int index);

    // Which engine the connection reaches and what it does, as it was when the object was registered.
    const Dialect &dialect() const { return m_dialect; }

    // The table window of the table named "schema.object" below the selected connection's catalog,
    // loaded and hidden; nullptr when there is none.
    QObject *GetForm(const QString &nfrm);

    // The term `strVar` of `strSqlIniSection` (this connection's section when empty; the caller's
    // variable receives it), else of the generic section "SQL_". An empty `strVar` lists the keys.
    QString SqlTerm(const QString &strVar, QString &strSqlIniSection, const QString &strDefault = {});

    // The raw reader: a key's value with the escapes resolved, or, for an empty key, the section's keys
    // each followed by a NUL.
    QString readIni(const QString &section, const QString &key, const QString &defaultValue);

    // Where the dialect file is: beside the program unless set (tests point it elsewhere).
    static QString dialectFile();
    static void setDialectFile(const QString &path);

private:
    int m_bufferSize = 0;
    QString m_path;
    Dialect m_dialect;
};

// The escapes of a dialect value resolved: "\n", "\t", "\s", "\<", "\>", and "<", ">" turned into the
// parameter brackets.
QString resolveDialectEscapes(const QString &value);

// Fills a term's parameters and resolves its optional parts. A parameter between a pair of quotes of the
// term gets its value with those quotes doubled (and backslashes doubled when the engine reads them as
// escapes); anywhere else it gets a complete SQL literal (numbers as they are, Empty as nothing). A
// parameter without value drops the optional part "[...]" around it; without one the result is empty
// and `unresolved` names the parameter.
QString expandDialectTerm(const QString &term, const std::vector<std::pair<QString, Variant>> &params,
                          bool backslashEscapes, QString *unresolved);
