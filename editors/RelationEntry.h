#pragma once
// The relations of a table that a user writes by hand into its connection file: keys R1, R2, ... of the
// section catalog "." schema "." table. Reading them needs no window, so the rules stand here apart.

#include <QString>
#include <QStringList>

struct RelationEntry
{
    enum Kind { Illegal, ConditionalChild, Lookup, Child };
    Kind kind = Illegal;
    QString localColumn;
    QString targetTable;
    QString targetColumn;

    // The value's form: "col?" a child relation that depends on the column's value, "col>-table.col" a
    // lookup, "col-<table.col" a child relation; a target of three parts names a table with its schema.
    static RelationEntry parse(const QString &value);
};

// The section a table's entries stand in.
QString relationSection(const QString &catalog, const QString &schema, const QString &table);

// A value of a private-profile file read whole, however long; empty when missing.
QString readWholeProfileValue(const QString &file, const QString &section, const QString &key);

// The values of R1, R2, ... of the section, whole, up to the first missing or empty key.
QStringList readRelationValues(const QString &file, const QString &section);
