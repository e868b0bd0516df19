/*
 * Builds the SQL text of table changes; nothing here runs a statement. A method takes plain names,
 * passes them through quote() and joins them with the wording the dialect facts choose, so the
 * object holds just those facts and the two quote strings and keeps no state between calls. An
 * empty string or an empty list is the answer where the dialect has no statement for the request,
 * and callers have to test for it. Column changes come in two steps: alterColumn and addColumn
 * give the standard form, changeColumn and addColumnRetry the dialect's own form. Type texts go
 * into the statements as given, unquoted.
 */
#include "AlterStatements.h"

namespace adox {

namespace {

using Facts = ado::DialectFacts;

// A text inside a single-quoted SQL string: its quotes doubled.
QString sqlString(const QString &text)
{
    // Doubling the quotes keeps them inside the string: O'Neil becomes 'O''Neil'.
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

} // namespace

// The suffix is filled in once here, so the other methods need no test for it: a lone backquote
// serves for both ends, while "[" with "]" stay as they are.
AlterStatements::AlterStatements(const ado::DialectFacts &facts, const QString &quote,
                                 const QString &quoteSuffix)
    : m_facts(facts)
    , m_quote(quote)
    , m_quoteSuffix(quoteSuffix.isEmpty() ? quote : quoteSuffix)
{
}

// Only the closing quote is doubled, since it alone could end the identifier: with "[" and "]" the
// name a]b becomes [a]]b], and a "[" inside stays single.
QString AlterStatements::quote(const QString &name) const
{
    QString inner = name;
    // The suffix is empty only when both quote strings are. Replacing an empty string in Qt
    // inserts at each position of the text, so that case has to be skipped; the name is then
    // returned bare.
    if (!m_quoteSuffix.isEmpty())
        inner.replace(m_quoteSuffix, m_quoteSuffix + m_quoteSuffix);
    return m_quote + inner + m_quoteSuffix;
}

// The columns keep the order of the vector. Nullability is written only for columns that refuse
// nulls, with the dialect's own notNull text, which is appended without a space and so has to
// bring one.
QString AlterStatements::createTable(const QString &table, const std::vector<Definition> &columns) const
{
    QStringList definitions;
    for (const Definition &c : columns) {
        QString definition = quote(c.name) + QLatin1Char(' ') + c.type;
        // The key clause already settles nullability and key, so the rest of the loop is skipped.
        // A dialect with an empty clause treats a numbered column like any other.
        if (c.numbered && !m_facts.numberedKeyClause.isEmpty()) {
            definitions << definition + m_facts.numberedKeyClause;
            continue;
        }
        if (!c.nullable)
            definition += m_facts.notNull;
        // Primary wins over unique: a column with both flags gets PRIMARY KEY alone. Where
        // uniqueInCreate is off, the unique flag leaves no trace in the statement, and the caller
        // has to add the index separately.
        if (c.primary)
            definition += QStringLiteral(" PRIMARY KEY");
        else if (c.unique && m_facts.uniqueInCreate)
            definition += QStringLiteral(" UNIQUE");
        definitions << definition;
    }
    return QStringLiteral("CREATE TABLE ") + quote(table) + QStringLiteral("\r\n(") +
           definitions.join(QStringLiteral(", \r\n")) + QLatin1Char(')');
}

// Both forms of the statement are prepared first and the dialect's keyIndex then picks one. The
// index name appears only in the CREATE UNIQUE INDEX form; the ALTER TABLE forms leave the naming
// to the database.
QString AlterStatements::addIndex(const QString &table, const QString &index, const QStringList &columns,
                                  bool unique, bool primary) const
{
    QStringList quoted;
    // The five characters cut off are the space and DESC: "Id DESC" gives the quoted Id followed
    // by DESC. Left in, they would become part of the quoted name. The match is case-sensitive.
    for (const QString &column : columns) {
        // A column given as "name DESC" keeps its order.
        if (column.endsWith(QLatin1String(" DESC")))
            quoted << quote(column.chopped(5)) + QStringLiteral(" DESC");
        else
            quoted << quote(column);
    }
    const QString list = quoted.join(QStringLiteral(", "));
    const QString createUnique = QStringLiteral("CREATE UNIQUE INDEX ") + quote(index) +
                                 QStringLiteral(" ON ") + quote(table) + QStringLiteral(" (") + list +
                                 QLatin1Char(')');
    const QString alterAdd = QStringLiteral("ALTER TABLE ") + quote(table) + QStringLiteral("\nADD ");
    // CreateUniqueIndex makes no difference between a primary and a unique index; PrimaryByAlter
    // sends just the primary one through ALTER TABLE.
    switch (m_facts.keyIndex) {
    case Facts::KeyIndex::CreateUniqueIndex:
        return createUnique;
    case Facts::KeyIndex::PrimaryByAlter:
        return primary ? alterAdd + QStringLiteral("PRIMARY KEY (") + list + QLatin1Char(')') : createUnique;
    case Facts::KeyIndex::AlterTableAdd:
        break;
    }
    // The AlterTableAdd style can add constraints only, so an index without the unique flag gives
    // an empty string, even when primary is set.
    if (!unique)
        return QString();
    return alterAdd + (primary ? QStringLiteral("PRIMARY KEY") : QStringLiteral("UNIQUE")) +
           QStringLiteral(" (") + list + QLatin1Char(')');
}

// With primary set the index name is not used, because a table has just one primary key.
QString AlterStatements::dropColumnKey(const QString &table, const QString &index, bool primary) const
{
    if (primary)
        return QStringLiteral("ALTER TABLE ") + quote(table) + QStringLiteral("\nDROP PRIMARY KEY");
    return QStringLiteral("DROP INDEX ") + quote(index) + QStringLiteral(" ON ") + quote(table);
}

// The dialects differ in whether the index is named together with its table, is a constraint, or
// can be dropped only as the primary key.
QString AlterStatements::dropIndex(const QString &table, const QString &index, bool primary) const
{
    switch (m_facts.indexDrop) {
    case Facts::IndexDrop::TableDotIndex:
        return QStringLiteral("DROP INDEX ") + quote(table) + QLatin1Char('.') + quote(index);
    // Here the index name plays no part, and an index that is not primary yields the empty string.
    case Facts::IndexDrop::PrimaryKeyOnly:
        return primary ? QStringLiteral("ALTER TABLE ") + quote(table) + QStringLiteral("\nDROP PRIMARY KEY")
                       : QString();
    case Facts::IndexDrop::DropConstraint:
        break;
    }
    return QStringLiteral("ALTER TABLE ") + quote(table) + QStringLiteral("\nDROP CONSTRAINT ") +
           quote(index);
}

QString AlterStatements::dropConstraint(const QString &table, const QString &constraint) const
{
    return QStringLiteral("ALTER TABLE ") + quote(table) + QStringLiteral(" DROP CONSTRAINT ") +
           quote(constraint);
}

// The dialect's drop words are joined directly to the quoted key, so their text must end with its
// own space; dropColumn relies on the same rule.
QString AlterStatements::dropForeignKey(const QString &table, const QString &key) const
{
    return QStringLiteral("ALTER TABLE ") + quote(table) + QLatin1Char(' ') + m_facts.dropForeignKey +
           quote(key);
}

QString AlterStatements::addForeignKey(const QString &table, const QString &column, const QString &refTable,
                                       const QString &refColumn) const
{
    return QStringLiteral("ALTER TABLE ") + quote(table) + QStringLiteral("\nADD FOREIGN KEY (") +
           quote(column) + QStringLiteral(") REFERENCES ") + quote(refTable) + QLatin1Char('(') +
           quote(refColumn) + QLatin1Char(')');
}

QString AlterStatements::dropColumn(const QString &table, const QString &column) const
{
    return QStringLiteral("ALTER TABLE ") + quote(table) + QLatin1Char('\n') + m_facts.dropColumn +
           quote(column);
}

// Gives one statement or none. An empty result for InChange means that the new name travels in
// changeColumn, which takes both names; for None there is no rename at all.
QString AlterStatements::renameColumn(const QString &table, const QString &from, const QString &to) const
{
    switch (m_facts.columnRename) {
    // The procedure takes its arguments as SQL strings. With brackets as quotes, renaming a to b
    // in T passes '[T].[a]','b': the old name is a quoted path, the new one plain text without
    // quote characters.
    case Facts::Rename::StoredProcedure:
        return m_facts.renameProcedure + QLatin1Char(' ') +
               sqlString(quote(table) + QLatin1Char('.') + quote(from)) + QLatin1Char(',') + sqlString(to);
    case Facts::Rename::InChange:
    case Facts::Rename::None:
        return QString();
    case Facts::Rename::Statement:
        break;
    }
    return QStringLiteral("ALTER TABLE ") + quote(table) + QStringLiteral(" RENAME ") + quote(from) +
           QStringLiteral(" TO ") + quote(to);
}

// The nullability is written out in both cases, so the caller has to pass the column's present one
// even when just the type changes.
QString AlterStatements::alterColumn(const QString &table, const QString &column, const QString &type,
                                     bool nullable) const
{
    return QStringLiteral("ALTER TABLE ") + quote(table) + QStringLiteral("\nALTER COLUMN ") + quote(column) +
           QLatin1Char(' ') + type + (nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL"));
}

// The ModifyList, ModifyEach and TypeUsing forms address the column by its new name alone, so a
// rename has to be carried out before their statements run. AlterRenaming and Change carry the
// rename themselves.
QStringList AlterStatements::changeColumn(const QString &table, const Change &c) const
{
    const QString q = quote(table);
    const QString column = quote(c.to);
    const QString nullText = c.nullable ? QStringLiteral("NULL") : QStringLiteral("NOT NULL");
    switch (m_facts.columnChange) {
    // Type and nullability share one pair of parentheses and only the changed parts are named: a
    // change of both to NUMBER(5) and not null gives the column followed by NUMBER(5) NOT NULL.
    case Facts::ColumnChange::ModifyList: {
        QString part = c.typeChanged ? c.type : QString();
        if (c.nullChanged)
            part += (part.isEmpty() ? QString() : QStringLiteral(" ")) + nullText;
        return {QStringLiteral("ALTER TABLE ") + q + QStringLiteral("\nMODIFY (") + column +
                QLatin1Char(' ') + part + QLatin1Char(')')};
    }
    // Type and nullability become separate statements, the type first; with neither changed the
    // list is empty.
    case Facts::ColumnChange::ModifyEach: {
        QStringList statements;
        if (c.typeChanged)
            statements << QStringLiteral("ALTER TABLE ") + q + QStringLiteral("\nMODIFY ") + column +
                              QLatin1Char(' ') + c.type;
        if (c.nullChanged)
            statements << QStringLiteral("ALTER TABLE ") + q + QStringLiteral("\nMODIFY ") + column +
                              QLatin1Char(' ') + nullText;
        return statements;
    }
    // The first clause gives old name, new name and type in one go, so the DROP NOT NULL clause
    // that may follow already uses the new name.
    case Facts::ColumnChange::AlterRenaming: {
        QString statement = QStringLiteral("ALTER TABLE ") + q + QStringLiteral("\nALTER COLUMN ") +
                            quote(c.from) + QLatin1Char(' ') + column + QLatin1Char(' ') + c.type;
        if (c.nullChanged && !c.nullable)
            statement += m_facts.notNull;
        else if (c.nullChanged)
            statement += QStringLiteral("\nALTER COLUMN ") + column + QStringLiteral(" DROP NOT NULL");
        return {statement};
    }
    // This form restates the whole column, whichever flags are set, so type and nullable must hold
    // the present values even for a mere rename.
    case Facts::ColumnChange::Change:
        return {QStringLiteral("ALTER TABLE ") + q + QStringLiteral("\nCHANGE ") + quote(c.from) +
                QLatin1Char(' ') + column + QLatin1Char(' ') + c.type + QLatin1Char(' ') + nullText};
    case Facts::ColumnChange::TypeUsing: {
        // A retype converts every stored value (or refuses the whole change).
        QStringList parts;
        // The USING cast tells the server how to convert the stored values where it has no
        // implicit conversion, such as from text to integer.
        if (c.typeChanged)
            parts << QStringLiteral("ALTER COLUMN ") + column + QStringLiteral(" TYPE ") + c.type +
                         QStringLiteral(" USING ") + column + QStringLiteral("::") + c.type;
        if (c.nullChanged)
            parts << QStringLiteral("ALTER COLUMN ") + column +
                         (c.nullable ? QStringLiteral(" DROP NOT NULL") : QStringLiteral(" SET NOT NULL"));
        // An ALTER TABLE without an action would be a syntax error, so no change gives no
        // statement.
        if (parts.isEmpty())
            return {};
        return {QStringLiteral("ALTER TABLE ") + q + QLatin1Char('\n') + parts.join(QStringLiteral(",\n"))};
    }
    // The standard form from alterColumn is all such a dialect has, so there is nothing more to
    // try.
    case Facts::ColumnChange::Standard:
        break;
    }
    return {};
}

QString AlterStatements::addColumn(const QString &table, const QString &column, const QString &type,
                                   bool nullable) const
{
    return QStringLiteral("ALTER TABLE ") + quote(table) + QStringLiteral("\nADD ") + quote(column) +
           QLatin1Char(' ') + type + (nullable ? QString() : QStringLiteral(" NOT NULL"));
}

// Takes the dialect's own add words and notNull text in place of the fixed ones in addColumn. As
// with the drop words, the add words bring the space before the column name.
QString AlterStatements::addColumnRetry(const QString &table, const QString &column, const QString &type,
                                        bool nullable) const
{
    if (m_facts.addColumnRetry.isEmpty())
        return QString();
    return QStringLiteral("ALTER TABLE ") + quote(table) + QLatin1Char('\n') + m_facts.addColumnRetry +
           quote(column) + QLatin1Char(' ') + type + (nullable ? QString() : m_facts.notNull);
}

} // namespace adox
