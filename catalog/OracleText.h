#pragma once
// The texts the SQL editor sends to Oracle and builds from its data dictionary: the dictionary queries
// (names always as escaped literals), a sequence's CREATE text from its ALL_SEQUENCES row, the PL/SQL
// block through which the OLE DB provider runs a design, and the lines of ALL_ERRORS.

#include "Variant.h"

#include <QString>

#include <functional>

namespace ado {
class Connection;
}

namespace OracleText {

// A text as an SQL literal: between single quotes, each quote doubled.
QString literal(const QString &text);

// The type word of the dictionary for an object type ("FUNCTION", "PACKAGE BODY", ... "PROCEDURE").
QString typeWord(int objectType);
QString viewQuery(const QString &owner, const QString &name);
QString sourceQuery(const QString &owner, const QString &name, const QString &typeWord);
QString statusQuery(const QString &owner, const QString &name, const QString &typeWord);
QString synonymQuery(const QString &owner, const QString &name);
QString sequenceQuery(const QString &owner, const QString &name);
QString triggerQuery(const QString &owner, const QString &name);
QString errorsQuery(const QString &owner, const QString &name);

struct SequenceRow
{
    Variant increment, maxValue, minValue, cycleFlag, cacheSize, orderFlag;
};
// "CREATE SEQUENCE name" and a line per option that differs from Oracle's default, each ending in CR LF.
QString sequenceText(const QString &qualifiedName, const SequenceRow &row);

// The statement that makes an Oracle object of that type again, read from the data dictionary: the
// script text of the object and the design the SQL editor opens. Empty when the dictionary does not
// describe the object exactly once (rows are counted by reading them). `decorate` quotes a name as the
// connection writes it. A failed query raises its error.
QString objectSource(ado::Connection &cn, int objectType, const QString &owner, const QString &name,
                     const std::function<QString(const QString &)> &decorate);

// The block that runs a statement through dbms_sql, the statement's text escaped for it.
QString plsqlBlock(const QString &commandText);
// One line of the error pane for an ALL_ERRORS row: "line/position", a tab and the text (CR LF breaks).
QString errorLine(const Variant &line, const Variant &position, const Variant &text);

} // namespace OracleText
