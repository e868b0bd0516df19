#pragma once
// The statements that change a table's structure in a provider's dialect (ado::DialectFacts), for what
// the catalog cannot do itself: a table made by statement, a column renamed, retyped, added or dropped,
// a key index added or dropped, a foreign key added or dropped. Names are quoted with the provider's
// quote characters, a closing quote inside a name doubled, so no name can end the quoted identifier early;
// texts inside string literals have their quotes doubled.

#include "DialectFacts.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace adox {

class AlterStatements
{
public:
    AlterStatements() = default;
    // `quote` and `quoteSuffix` as the provider tells them (an empty suffix: the same as the quote).
    AlterStatements(const ado::DialectFacts &facts, const QString &quote, const QString &quoteSuffix);

    const ado::DialectFacts &facts() const { return m_facts; }
    QString quote(const QString &name) const;

    // One column of CREATE TABLE: its name and SQL type; a numbered one of a provider whose type numbers
    // it alone gets the provider's key clause instead of its nullability and key.
    struct Definition
    {
        QString name;
        QString type;
        bool nullable = true;
        bool numbered = false;
        bool unique = false;
        bool primary = false;
    };
    QString createTable(const QString &table, const std::vector<Definition> &columns) const;
    // A unique or primary index of stored columns, each given as "name" or "name DESC"; empty for a
    // non-unique index, which has no statement of its own here.
    QString addIndex(const QString &table, const QString &index, const QStringList &columns, bool unique,
                     bool primary) const;
    // The one statement that drops a column's key index where the provider has it
    // (DialectFacts::columnKeyInOneStatement): the primary key, or the index `index`.
    QString dropColumnKey(const QString &table, const QString &index, bool primary) const;
    // Drops an index the catalog could not drop; empty where the provider has no statement for it.
    QString dropIndex(const QString &table, const QString &index, bool primary) const;
    QString dropConstraint(const QString &table, const QString &constraint) const;
    QString dropForeignKey(const QString &table, const QString &key) const;
    QString addForeignKey(const QString &table, const QString &column, const QString &refTable,
                          const QString &refColumn) const;
    QString dropColumn(const QString &table, const QString &column) const;
    // Renames a column; empty where the provider renames in its change statement or not at all.
    QString renameColumn(const QString &table, const QString &from, const QString &to) const;
    // The standard change of a column, tried first.
    QString alterColumn(const QString &table, const QString &column, const QString &type,
                        bool nullable) const;
    // The provider's own change of a column after the standard one was refused; none where the refused
    // one is to be corrected by hand. `from` and `to` name the column before and after (the providers
    // that rename in their change statement).
    struct Change
    {
        QString from;
        QString to;
        QString type;
        bool typeChanged = false;
        bool nullChanged = false;
        bool nullable = true;
    };
    QStringList changeColumn(const QString &table, const Change &change) const;
    QString addColumn(const QString &table, const QString &column, const QString &type, bool nullable) const;
    // The provider's own way of adding a column after the standard one was refused; empty where the
    // refused one is to be corrected by hand.
    QString addColumnRetry(const QString &table, const QString &column, const QString &type,
                           bool nullable) const;

private:
    ado::DialectFacts m_facts;
    QString m_quote;
    QString m_quoteSuffix;
};

} // namespace adox
