/*
 * Translates between the text of Schema.ini values and the parts an editor shows, without touching
 * the file itself. ParseFormat and ComposeFormat take a delimiter out of the format and put it
 * back, and ParseColumn and ComposeColumn do the same for a column. Parsing accepts loosely
 * written entries and leaves missing parts empty, while Fault checks values before they are
 * composed.
 */
#include "SchemaIni.h"

#include "InstalledEngines.h"

namespace SchemaIni {

QString SectionName(const QString &dbTableName)
{
    // Only the last "#" stands for the dot, so a#b#csv becomes a#b.csv.
    const qsizetype hash = dbTableName.lastIndexOf(u'#');
    if (hash < 0)
        return dbTableName;
    QString section = dbTableName;
    section[hash] = u'.';
    return section;
}

FormatValue ParseFormat(const QString &value)
{
    if (!value.startsWith(QLatin1String("Delimited(")))
        return {value, Variant::null()};
    // The prefix is 10 characters long, so the delimiter sits at index 10. "Delimited(;)" has 12
    // characters and gives ";", while "Delimited()" has 11 and gives Null.
    return {QStringLiteral("Delimited(*)"),
            value.size() > 11 ? Variant(QString(value.at(10))) : Variant::null()};
}

QString ComposeFormat(const QString &format, const QString &delimiter)
{
    return QString(format).replace(u'*', delimiter);
}

ColumnEntry ParseColumn(const QString &value)
{
    const QString v = value.trimmed();
    ColumnEntry c;
    QString rest;
    if (v.startsWith(u'"')) {
        // The last quote ends the name, so quotes inside it stay part of it. When the opening
        // quote is the only one, close is 0 and the whole remainder is the name.
        const qsizetype close = v.lastIndexOf(u'"');
        c.name = close > 0 ? v.mid(1, close - 1) : v.mid(1);
        rest = close > 0 ? v.mid(close + 1) : QString();
    } else {
        const qsizetype blank = v.indexOf(u' ');
        c.name = blank < 0 ? v : v.left(blank);
        rest = blank < 0 ? QString() : v.mid(blank + 1);
    }
    const QStringList words = rest.split(u' ', Qt::SkipEmptyParts);
    // For "First Name" Text Width 20 the words are Text, Width and 20. An entry without a type
    // starts with Width, which must not be taken for the type.
    if (!words.isEmpty() && words.first() != QLatin1String("Width"))
        c.type = words.first();
    const qsizetype width = words.indexOf(QStringLiteral("Width"));
    // A Width with nothing after it leaves the width empty.
    if (width >= 0 && width + 1 < words.size())
        c.width = words.at(width + 1);
    return c;
}

QString ComposeColumn(const ColumnEntry &column)
{
    return u'"' + column.name + QStringLiteral("\" ") + column.type + QStringLiteral(" Width ") +
           column.width;
}

QString Fault(const QString &format, const QString &delimiter, const ColumnEntry &column)
{
    auto breaks = [](const QString &s) { return s.contains(u'\n') || s.contains(u'\r'); };
    // The delimiter matters only when the format has a "*" to replace; otherwise it is not
    // checked.
    if (format.contains(u'*')) {
        if (delimiter.size() != 1)
            return QStringLiteral("A custom delimiter is one character.");
        if (delimiter == QLatin1String("\"") || breaks(delimiter) || delimiter == QLatin1String(" "))
            return QStringLiteral("A double quote, a blank or a line break cannot delimit the fields.");
    }
    if (column.name.isEmpty() && column.type.isEmpty() && column.width.isEmpty())
        return {};
    if (column.name.isEmpty())
        return QStringLiteral("A column needs a name.");
    if (column.name.contains(u'"') || breaks(column.name))
        return QStringLiteral("The column name \"%1\" holds a double quote or a line break, which Schema.ini "
                              "cannot hold.")
            .arg(column.name);
    if (column.type.contains(u' ') || breaks(column.type))
        return QStringLiteral("The type \"%1\" of the column \"%2\" is not one word.")
            .arg(column.type, column.name);
    if (!column.width.isEmpty()) {
        bool ok = false;
        const int w = column.width.toInt(&ok);
        // An empty width passes, 0 passes, and "-5" is refused although it converts.
        if (!ok || w < 0)
            return QStringLiteral("The width \"%1\" of the column \"%2\" is not a whole number.")
                .arg(column.width, column.name);
    }
    return {};
}

QString CharacterSetFault(const QString &characterSet)
{
    if (ado::isKnownCharacterSet(characterSet))
        return {};
    return QStringLiteral(
               "The text files cannot be read in the character set \"%1\". The known sets are: %2.")
        .arg(characterSet.trimmed(), ado::knownCharacterSets().join(QStringLiteral(", ")));
}

} // namespace SchemaIni
