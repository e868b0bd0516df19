#pragma once
// The relations of a table that a user writes by hand into its connection file: keys R1, R2, ... of the
// section catalog "." schema "." table. Reading them needs no window, so the rules stand here apart.

#include <QString>
#include <QStringList>

class CConnection;
class CTable;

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
    // A target named without its schema is a table of `schema`, the schema of the entry's own table (on an
    // engine without schemas `schema` is empty and the target stays as written).
    RelationEntry inSchema(const QString &schema) const;
};

// The section a table's entries stand in.
QString relationSection(const QString &catalog, const QString &schema, const QString &table);
// The same for a table of the tree: its catalog's and its schema's captions (empty where the engine has no
// such level) and its database name.
QString relationSectionOf(const CTable &table);
// The schema a table's entries name their targets in: the caption of its schema, empty without one.
QString relationSchemaOf(const CTable &table);
// The section of the value entries of a table's "col?" relations: the table's name as SQL writes it
// (catalog and schema left out where they are the connection's own).
QString valueSectionOf(const CTable &table);

// A value of a private-profile file read whole, however long; empty when missing.
QString readWholeProfileValue(const QString &file, const QString &section, const QString &key);

// The values of R1, R2, ... of the section, whole, up to the first missing or empty key.
QStringList readRelationValues(const QString &file, const QString &section);

// What of a connection file's relation entries the connection cannot use, one line each: a section that
// names none of its tables, an entry of illegal syntax or whose target table is not there, and keys that
// are never read (past a gap in R1, R2, ...). Empty when all can be used.
QStringList unusableRelationEntries(const QString &file, CConnection &connection);
