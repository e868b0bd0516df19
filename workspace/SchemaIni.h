#pragma once
// The text driver's Schema.ini as the Schema.ini editor reads and writes it: the section of a table, the
// "Format" value with a custom delimiter, the "Col" entries (a quoted name, a type, " Width " and a
// width) and what the file cannot hold.

#include "Variant.h"

#include <QString>

namespace SchemaIni {

// The section of a table: its database name with the last "#" made a "." (sales#csv is sales.csv).
QString SectionName(const QString &dbTableName);

struct FormatValue
{
    QString format;    // as the format control offers it: "Delimited(*)" for any custom delimiter
    Variant delimiter; // the custom delimiter, Null when none is given
};
FormatValue ParseFormat(const QString &value);
// The stored value: every "*" of the format replaced by the delimiter.
QString ComposeFormat(const QString &format, const QString &delimiter);

struct ColumnEntry
{
    QString name;
    QString type;
    QString width;
};
ColumnEntry ParseColumn(const QString &value);
QString ComposeColumn(const ColumnEntry &column);

// Why the values cannot be written as they stand (the file or the driver would read them otherwise), or
// an empty text. A column without name, type and width is not checked.
QString Fault(const QString &format, const QString &delimiter, const ColumnEntry &column);

// Why the text driver could not read a file in this character set (it would read it as another), or an
// empty text; an empty name is the driver's default.
QString CharacterSetFault(const QString &characterSet);

} // namespace SchemaIni
