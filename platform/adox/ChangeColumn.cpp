// Changing a stored column in each engine's own way (Table::ChangeColumn).

#include "Catalog.h"

#include "ComError.h"
#include "ConnectionEngine.h"
#include "Conversions.h"
#include "Driver.h"
#include "EngineProfile.h"
#include "Recordset.h"

#include <QRegularExpression>

#include <functional>

using namespace ado;

namespace adox {

namespace {

const QString kChangeColumnSource = QStringLiteral("ADOX");

// Text between `open` and its matching bracket, quotes and nested brackets skipped; -1 when none.
int matchingParen(const QString &sql, int open)
{
    int depth = 0;
    QChar quote;
    for (int i = open; i < sql.size(); ++i) {
        const QChar ch = sql.at(i);
        if (!quote.isNull()) {
            if (ch == quote)
                quote = QChar();
            continue;
        }
        if (ch == u'\'' || ch == u'"' || ch == u'`')
            quote = ch;
        else if (ch == u'[')
            quote = u']';
        else if (ch == u'(')
            ++depth;
        else if (ch == u')' && --depth == 0)
            return i;
    }
    return -1;
}

// Top-level parts of a text: split at `separator` (a comma) or, with `words`, at white space; quoted
// texts and bracketed groups stay whole.
QStringList splitTopLevel(const QString &text, bool words)
{
    QStringList parts;
    QString current;
    int depth = 0;
    QChar quote;
    for (const QChar ch : text) {
        if (!quote.isNull()) {
            current += ch;
            if (ch == quote)
                quote = QChar();
            continue;
        }
        if (ch == u'\'' || ch == u'"' || ch == u'`') {
            quote = ch;
        } else if (ch == u'[') {
            quote = u']';
        } else if (ch == u'(') {
            ++depth;
        } else if (ch == u')') {
            --depth;
        } else if (depth == 0 && (words ? ch.isSpace() : ch == u',')) {
            if (!current.trimmed().isEmpty())
                parts << current.trimmed();
            current.clear();
            continue;
        }
        // A bracketed group that follows a word without a blank belongs to it ("VARCHAR(40)").
        current += ch;
    }
    if (!current.trimmed().isEmpty())
        parts << current.trimmed();
    return parts;
}

// A name as SQLite writes it, its quotes taken off.
QString unquoted(const QString &token)
{
    if (token.size() >= 2) {
        const QChar first = token.front();
        const QChar last = token.back();
        if ((first == u'"' && last == u'"') || (first == u'`' && last == u'`') ||
            (first == u'\'' && last == u'\''))
            return token.mid(1, token.size() - 2).replace(QString(2, first), QString(first));
        if (first == u'[' && last == u']')
            return token.mid(1, token.size() - 2);
    }
    return token;
}

bool isKeyword(const QString &token, std::initializer_list<const char *> words)
{
    for (const char *w : words)
        if (token.compare(QLatin1String(w), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A column definition with a new name, type and nullability; its default, check, collation and other
// clauses kept as written.
QString redefine(const QString &definition, const QString &quotedName, const QString &typeText, bool nullable)
{
    const QStringList tokens = splitTopLevel(definition, true);
    int i = 1;
    QStringList type;
    static const std::initializer_list<const char *> clauses = {
        "CONSTRAINT", "PRIMARY", "NOT",        "NULL",      "UNIQUE", "CHECK",
        "DEFAULT",    "COLLATE", "REFERENCES", "GENERATED", "AS"};
    for (; i < tokens.size() && !isKeyword(tokens.at(i), clauses); ++i)
        type << tokens.at(i);
    QStringList rest;
    for (; i < tokens.size(); ++i) {
        const QString &t = tokens.at(i);
        const bool afterDefault = !rest.isEmpty() && isKeyword(rest.back(), {"DEFAULT"});
        if (!afterDefault && isKeyword(t, {"NOT"}) && i + 1 < tokens.size() &&
            isKeyword(tokens.at(i + 1), {"NULL"})) {
            ++i;
            continue;
        }
        if (!afterDefault && isKeyword(t, {"NULL"}))
            continue;
        rest << t;
    }
    QString out = quotedName + u' ' + (typeText.isEmpty() ? type.join(u' ') : typeText);
    if (!rest.isEmpty())
        out += u' ' + rest.join(u' ');
    if (!nullable)
        out += QStringLiteral(" NOT NULL");
    return out;
}

// Whether a SQLite column retyped to `typeText` (empty: the type stays) keeps every stored value: the
// text and blob affinities store what they are given (a number only written as a text, which the
// rebuild's guard accepts); the numeric ones turn a text that reads as a number into that number.
bool storesEveryValueAsGiven(const QString &typeText)
{
    const QString t = typeText.toUpper();
    if (t.trimmed().isEmpty())
        return true;
    if (t.contains(QLatin1String("INT")))
        return false;
    return t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) ||
           t.contains(QLatin1String("TEXT")) || t.contains(QLatin1String("BLOB"));
}

std::vector<std::pair<QString, QString>> schemaRows(Connection &cnn, const QString &sql)
{
    std::vector<std::pair<QString, QString>> rows;
    auto rs = cnn.Execute(sql);
    for (; !rs->EOF_(); rs->MoveNext())
        rows.emplace_back(CStr(rs->Fields().Item(0)->Value()), CStr(rs->Fields().Item(1)->Value()));
    rs->Close();
    return rows;
}

QString literal(const QString &text)
{
    return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
}

bool isTableConstraint(const QString &part)
{
    return isKeyword(splitTopLevel(part, true).value(0),
                     {"CONSTRAINT", "PRIMARY", "UNIQUE", "CHECK", "FOREIGN"});
}

// The names inside "(a, b)", unquoted.
QStringList nameList(const QString &bracketed)
{
    QString inner = bracketed.trimmed();
    if (inner.startsWith(u'(') && inner.endsWith(u')'))
        inner = inner.mid(1, inner.size() - 2);
    QStringList names;
    for (const QString &n : splitTopLevel(inner, false)) {
        QString name = splitTopLevel(n, true).value(0); // without ASC, DESC or COLLATE
        names << unquoted(name).toLower();
    }
    return names;
}

// The tokens of a column definition without the clause that starts with `keyword` (and the constraint name
// before it). `pastClause` takes the index just past the keyword and gives the index just past the whole
// clause, or -1 when the word starts no such clause.
template<typename PastClause>
QStringList withoutClause(const QStringList &tokens, const char *keyword, PastClause pastClause)
{
    QStringList out;
    for (int i = 0; i < tokens.size(); ++i) {
        const bool named = isKeyword(tokens.at(i), {"CONSTRAINT"}) && i + 2 < tokens.size() &&
                           isKeyword(tokens.at(i + 2), {keyword});
        const int at = named ? i + 2 : i;
        const int past = isKeyword(tokens.at(at), {keyword}) ? pastClause(at + 1) : -1;
        if (past < 0)
            out << tokens.at(i);
        else
            i = past - 1;
    }
    return out;
}

// Whether token `k` is one of `words` (false past the end).
bool wordAt(const QStringList &tokens, int k, std::initializer_list<const char *> words)
{
    return k < tokens.size() && isKeyword(tokens.at(k), words);
}

// The index past an optional ON CONFLICT clause that may start at `i`.
int pastOnConflict(const QStringList &tokens, int i)
{
    return wordAt(tokens, i, {"ON"}) && wordAt(tokens, i + 1, {"CONFLICT"}) && i + 2 < tokens.size() ? i + 3
                                                                                                     : i;
}

QStringList withoutPrimaryKey(const QStringList &tokens)
{
    return withoutClause(tokens, "PRIMARY", [&](int i) {
        if (!wordAt(tokens, i, {"KEY"}))
            return -1;
        ++i;
        if (wordAt(tokens, i, {"ASC", "DESC"}))
            ++i;
        i = pastOnConflict(tokens, i);
        if (wordAt(tokens, i, {"AUTOINCREMENT"}))
            ++i;
        return i;
    });
}

QStringList withoutUnique(const QStringList &tokens)
{
    return withoutClause(tokens, "UNIQUE", [&](int i) { return pastOnConflict(tokens, i); });
}

QStringList withoutReference(const QStringList &tokens)
{
    return withoutClause(tokens, "REFERENCES", [&](int i) {
        ++i; // the referenced table
        if (i < tokens.size() && tokens.at(i).startsWith(u'('))
            ++i;
        for (;;) {
            if (wordAt(tokens, i, {"ON"}) && wordAt(tokens, i + 1, {"DELETE", "UPDATE"})) {
                i += 2;
                i += wordAt(tokens, i, {"SET", "NO"}) ? 2 : 1;
            } else if (wordAt(tokens, i, {"MATCH"})) {
                i += 2;
            } else if (wordAt(tokens, i, {"NOT"}) && wordAt(tokens, i + 1, {"DEFERRABLE"})) {
                i += 2;
            } else if (wordAt(tokens, i, {"DEFERRABLE"})) {
                ++i;
            } else if (wordAt(tokens, i, {"INITIALLY"})) {
                i += 2;
            } else {
                return i;
            }
        }
    });
}

// The foreign keys a rebuild of `table` answers for: its own, and those of the tables that refer to it.
// A row that breaks one refuses the change, named by its table, its primary key (else its row id) and the
// values of the key that finds no row. A row elsewhere that broke a key of its own (deleted while the
// connection's foreign keys were off, as the grid deletes) is not this change's to hold, so it refuses no
// alter of an unrelated table.
void refuseBrokenForeignKeys(Catalog &catalog, const QString &table)
{
    Connection &cnn = catalog.connection();
    const QString t = literal(table);
    const auto names = [&](const QString &sql) {
        QStringList out;
        auto rs = cnn.Execute(sql);
        for (; !rs->EOF_(); rs->MoveNext())
            out << CStr(rs->Fields().Item(0)->Value());
        rs->Close();
        return out;
    };
    const QStringList checked =
        QStringList{table} +
        names(QStringLiteral("SELECT DISTINCT m.name FROM sqlite_master m, pragma_foreign_key_list(m.name) f "
                             "WHERE m.type = 'table' AND m.name <> %1 COLLATE NOCASE AND f.\"table\" = %1 "
                             "COLLATE NOCASE")
                  .arg(t));
    for (const QString &of : checked) {
        // Of a table that refers to the rebuilt one, only its keys to that table.
        auto rs = cnn.Execute(
            QStringLiteral("SELECT rowid, parent, fkid FROM pragma_foreign_key_check(%1)%2 LIMIT 1")
                .arg(literal(of),
                     of == table ? QString() : QStringLiteral(" WHERE parent = %1 COLLATE NOCASE").arg(t)));
        if (rs->EOF_()) {
            rs->Close();
            continue;
        }
        const Variant rowid = rs->Fields().Item(0)->Value();
        const QString parent = CStr(rs->Fields().Item(1)->Value());
        const QString key = CStr(rs->Fields().Item(2)->Value());
        rs->Close();
        const QStringList primary =
            names(QStringLiteral("SELECT name FROM pragma_table_info(%1) WHERE pk > 0 ORDER BY pk")
                      .arg(literal(of)));
        const QStringList columns = names(
            QStringLiteral("SELECT \"from\" FROM pragma_foreign_key_list(%1) WHERE id = %2 ORDER BY seq")
                .arg(literal(of), key));
        // Each column with its value where the row has an id to find it by (a table without row ids has
        // none), else by its name alone.
        const auto valued = [&](const QStringList &list, QStringList *values) {
            QStringList quoted;
            for (const QString &c : list)
                quoted << QStringLiteral("quote(%1)").arg(catalog.quote(c));
            *values = list;
            if (rowid.isNull() || list.isEmpty())
                return;
            auto row =
                cnn.Execute(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = %3")
                                .arg(quoted.join(QStringLiteral(", ")), catalog.quote(of), CStr(rowid)));
            if (!row->EOF_())
                for (int i = 0; i < int(list.size()); ++i)
                    (*values)[i] = list.at(i) + QStringLiteral(" = ") + CStr(row->Fields().Item(i)->Value());
            row->Close();
        };
        QStringList keyValues, referenceValues;
        valued(primary, &keyValues);
        valued(columns, &referenceValues);
        QString which = QStringLiteral("A row of \"%1\"").arg(of);
        if (!rowid.isNull())
            which = primary.isEmpty()
                        ? QStringLiteral("The row of \"%1\" with row id %2").arg(of, CStr(rowid))
                        : QStringLiteral("The row of \"%1\" with %2")
                              .arg(of, keyValues.join(QStringLiteral(", ")));
        raiseError(3251,
                   QStringLiteral("The change is refused: a foreign key would no longer hold. %1 refers to "
                                  "\"%2\" by %3, and \"%2\" has no such row.")
                       .arg(which, parent, referenceValues.join(QStringLiteral(", "))),
                   kChangeColumnSource);
    }
}

// SQLite: a new table with the changed definition (`transform` changes the definition's parts: column
// definitions and table constraints), the rows copied with their row ids, the old table replaced, its
// indexes, triggers and the views recreated, and the foreign keys checked. `prelude` runs first, in the
// same transaction (a rename, which carries the new name into the indexes, triggers and views that the
// rebuild then recreates). `guardColumn`, when given, is the column whose stored values must come through
// unchanged. Long statements run while the event loop turns.
void rebuildSqlite(Catalog &catalog, const QString &table, const QStringList &prelude,
                   const std::function<void(QStringList &parts)> &transform, const QString &guardColumn)
{
    Connection &cnn = catalog.connection();
    Driver &driver = cnn.openDriver();

    // Dropping the old table must not run the foreign keys' delete actions on other tables' rows; the
    // keys the table answers for are checked at the end instead.
    const auto setting = [&](const QString &pragma) {
        auto rs = cnn.Execute(QStringLiteral("PRAGMA ") + pragma);
        const int v = rs->EOF_() ? 0 : CLng(rs->Fields().Item(0)->Value());
        rs->Close();
        return v;
    };
    const int foreignKeys = setting(QStringLiteral("foreign_keys"));
    const int legacy = setting(QStringLiteral("legacy_alter_table"));
    cnn.Execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    const auto restore = [&] {
        driver.setStepsAside(false);
        goPast("setting a pragma back fails only on a lost connection, which the next statement reports",
               [&] { cnn.Execute(QStringLiteral("PRAGMA legacy_alter_table = %1").arg(legacy)); });
        goPast("setting a pragma back fails only on a lost connection, which the next statement reports",
               [&] { cnn.Execute(QStringLiteral("PRAGMA foreign_keys = %1").arg(foreignKeys)); });
    };
    if (setting(QStringLiteral("foreign_keys")) != 0) {
        restore();
        raiseError(3251, QStringLiteral("A table with foreign keys cannot be rebuilt inside a transaction."),
                   kChangeColumnSource);
    }
    // The prelude, the reading of the definition and the rebuild are one change: a refusal anywhere
    // leaves the table as it was, a rename included.
    const bool own = !driver.inTransaction();
    const QString savepoint = QStringLiteral("sondrel_rebuild");
    if (own)
        driver.beginTransaction(adXactReadCommitted);
    else
        driver.savepoint(savepoint);
    try {
        if (!prelude.isEmpty())
            catalog.run(prelude);
        const auto created = schemaRows(
            cnn, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name = %1")
                     .arg(literal(table)));
        if (created.empty())
            raiseError(3265, QStringLiteral("The table \"%1\" is not in the database.").arg(table),
                       kChangeColumnSource);
        const QString sql = created.front().second;
        const int open = int(sql.indexOf(u'('));
        const int close = open < 0 ? -1 : matchingParen(sql, open);
        if (close < 0)
            raiseError(3251, QStringLiteral("The definition of \"%1\" cannot be read.").arg(table),
                       kChangeColumnSource);
        QStringList parts = splitTopLevel(sql.mid(open + 1, close - open - 1), false);
        // The columns copied are the old table's: a column the transform adds takes its values itself.
        QStringList columns;
        for (const QString &part : parts)
            if (!isTableConstraint(part))
                columns << catalog.quote(unquoted(splitTopLevel(part, true).value(0)));
        transform(parts);
        const QString tail = sql.mid(close + 1);
        const bool withoutRowid = tail.contains(QLatin1String("WITHOUT"), Qt::CaseInsensitive);
        const QString temporary = QStringLiteral("sondrel_rebuild_") + table;
        const QString q = catalog.quote(table);
        const QString qTemp = catalog.quote(temporary);
        const auto dependents = schemaRows(
            cnn, QStringLiteral(
                     "SELECT type, sql FROM sqlite_master WHERE sql IS NOT NULL AND ((type IN ('index', "
                     "'trigger') AND tbl_name = %1) OR type = 'view') ORDER BY CASE type WHEN 'index' "
                     "THEN 1 WHEN 'view' THEN 2 ELSE 3 END")
                     .arg(literal(table)));
        const auto views =
            schemaRows(cnn, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'view'"));

        const QString list = columns.join(QStringLiteral(", "));
        const QString rowid = withoutRowid ? QString() : QStringLiteral("rowid, ");
        const bool guarded = !withoutRowid && !guardColumn.isEmpty();
        QStringList script;
        if (guarded)
            script << QStringLiteral(
                "CREATE TEMP TABLE IF NOT EXISTS sondrel_guard (failed INTEGER CHECK (failed = 0))");
        script << QStringLiteral("CREATE TABLE ") + qTemp + u'(' + parts.join(QStringLiteral(", ")) + u')' +
                      tail;
        script << QStringLiteral("INSERT INTO ") + qTemp + QStringLiteral(" (") + rowid + list +
                      QStringLiteral(") SELECT ") + rowid + list + QStringLiteral(" FROM ") + q;
        // A value the new type would store differently (a text "007" in a number column) refuses the
        // change; one it only writes another way (5 as 5.0 in a real column, 5 as "5" in a text column)
        // does not. The unary plus takes the columns' affinities off, so "007" is not compared as the
        // number 7. Only a text, or an integer too large for a real, can change under a numeric type:
        // the other rows are not looked up in the new table (on a large table that lookup would take
        // longer than the copy).
        if (guarded) {
            const QString c = catalog.quote(guardColumn);
            script << QStringLiteral("INSERT INTO temp.sondrel_guard SELECT count(*) FROM ") + q +
                          QStringLiteral(" o JOIN ") + qTemp +
                          QStringLiteral(" n ON n.rowid = o.rowid WHERE (typeof(o.") + c +
                          QStringLiteral(") = 'text' OR (typeof(o.") + c +
                          QStringLiteral(") = 'integer' AND abs(o.") + c +
                          QStringLiteral(") > 9007199254740992)) AND CAST(o.") + c +
                          QStringLiteral(" AS BLOB) IS NOT CAST(n.") + c +
                          QStringLiteral(" AS BLOB) AND +o.") + c + QStringLiteral(" IS NOT +n.") + c;
        }
        for (const auto &[name, text] : views)
            script << QStringLiteral("DROP VIEW ") + catalog.quote(name);
        script << QStringLiteral("DROP TABLE ") + q;
        script << QStringLiteral("ALTER TABLE ") + qTemp + QStringLiteral(" RENAME TO ") + q;
        for (const auto &[type, text] : dependents)
            script << text;
        if (guarded)
            script << QStringLiteral("DELETE FROM temp.sondrel_guard");

        // The views are recreated as written, so the rename must not rewrite them.
        cnn.Execute(QStringLiteral("PRAGMA legacy_alter_table = ON"));
        // Copying the rows and indexing them takes long on a large table; the window stays alive meanwhile.
        driver.setStepsAside(true);
        catalog.run(script);
        refuseBrokenForeignKeys(catalog, table);
        if (own)
            driver.commitTransaction();
        else
            driver.releaseSavepoint(savepoint);
    } catch (const ComError &e) {
        goPast("the change's own failure is raised below; a rollback that fails too adds nothing to it", [&] {
            if (own)
                driver.rollbackTransaction();
            else
                driver.rollbackToSavepoint(savepoint);
        });
        restore();
        if (e.description().contains(QLatin1String("failed = 0")))
            throw ComError(3251,
                           QStringLiteral("The change is refused: a stored value of \"%1\" would change.")
                               .arg(guardColumn),
                           kChangeColumnSource);
        throw;
    }
    restore();
}

// MySQL and MariaDB: one CHANGE statement, which restates the whole column: its collation, default,
// extra attributes and comment are read from the server and written again so that none is lost.
void changeMySqlColumn(Catalog &catalog, Table &table, const QString &name, const QString &newName,
                       const QString &typeText, bool nullable)
{
    Connection &cnn = catalog.connection();
    auto rs = cnn.Execute(QStringLiteral("SHOW FULL COLUMNS FROM ") + table.sqlName() +
                          QStringLiteral(" WHERE Field = ") + literal(name));
    if (rs->EOF_()) {
        rs->Close();
        raiseError(3265, QStringLiteral("The column \"%1\" is not in \"%2\".").arg(name, table.Name()),
                   kChangeColumnSource);
    }
    const auto text = [&](const char *f) {
        const Variant v = rs->Fields().Item(QString::fromLatin1(f))->Value();
        return v.isNull() || v.isEmpty() ? QString() : CStr(v);
    };
    const bool hasDefault = !rs->Fields().Item(QStringLiteral("Default"))->Value().isNull();
    const QString type = typeText.isEmpty() ? text("Type") : typeText;
    const QString collation = text("Collation");
    const QString defaultValue = text("Default");
    const QString extra = text("Extra");
    const QString comment = text("Comment");
    rs->Close();
    QString definition = catalog.quote(newName) + u' ' + type;
    // A collation belongs to text types only; a retype to a number drops it.
    if (!collation.isEmpty() && typeText.isEmpty())
        definition += QStringLiteral(" COLLATE ") + collation;
    definition += nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL");
    if (hasDefault) {
        // The server shows an expression default as its text and a literal default as the value.
        static const QRegularExpression expression(QStringLiteral("^[A-Za-z_]+\\(.*\\)$|^current_timestamp"),
                                                   QRegularExpression::CaseInsensitiveOption);
        const bool isExpression =
            expression.match(defaultValue).hasMatch() || extra.contains(QLatin1String("DEFAULT_GENERATED"));
        definition +=
            QStringLiteral(" DEFAULT ") + (isExpression ? u'(' + defaultValue + u')' : literal(defaultValue));
    }
    if (extra.contains(QLatin1String("auto_increment"), Qt::CaseInsensitive))
        definition += QStringLiteral(" AUTO_INCREMENT");
    if (!comment.isEmpty())
        definition += QStringLiteral(" COMMENT ") + literal(comment);
    catalog.run({QStringLiteral("ALTER TABLE ") + table.sqlName() + QStringLiteral(" CHANGE ") +
                 catalog.quote(name) + u' ' + definition});
}

} // namespace

void Table::ChangeColumn(const QString &name, const QString &newName, const QString &typeText, bool nullable)
{
    auto c = catalog();
    if (!m_stored)
        raiseError(3251, QStringLiteral("The table is not in the database yet."), kChangeColumnSource);
    using Route = EngineProfile::ColumnChangeRoute;
    const EngineProfile &engine = profileOf(c->connection());
    const QString q = sqlName();
    if (engine.columnChangeRoute == Route::InPlace) {
        QStringList script;
        if (newName != name)
            script << QStringLiteral("ALTER TABLE ") + q + QStringLiteral(" RENAME COLUMN ") +
                          c->quote(name) + QStringLiteral(" TO ") + c->quote(newName);
        const QString column = c->quote(newName);
        QStringList changes;
        if (!typeText.isEmpty())
            changes << QStringLiteral("ALTER COLUMN ") + column + QStringLiteral(" TYPE ") + typeText +
                           QStringLiteral(" USING ") + column + QStringLiteral("::") + typeText;
        // A primary key's column refuses DROP NOT NULL even where it changes nothing: only a real change
        // of nullability is sent.
        if (m_columns.Item(name)->nullable() != nullable)
            changes << QStringLiteral("ALTER COLUMN ") + column +
                           (nullable ? QStringLiteral(" DROP NOT NULL") : QStringLiteral(" SET NOT NULL"));
        if (!changes.isEmpty())
            script << QStringLiteral("ALTER TABLE ") + q + u' ' + changes.join(QStringLiteral(", "));
        if (!script.isEmpty())
            c->run(script);
    } else if (engine.columnChangeRoute == Route::Rebuild) {
        QStringList rename;
        if (newName != name)
            rename << QStringLiteral("ALTER TABLE ") + q + QStringLiteral(" RENAME COLUMN ") +
                          c->quote(name) + QStringLiteral(" TO ") + c->quote(newName);
        rebuildSqlite(
            *c, m_name, rename,
            [&](QStringList &parts) {
                bool found = false;
                for (QString &part : parts) {
                    if (isTableConstraint(part))
                        continue;
                    const QString name = unquoted(splitTopLevel(part, true).value(0));
                    if (name.compare(newName, Qt::CaseInsensitive) == 0) {
                        part = redefine(part, c->quote(name), typeText, nullable);
                        found = true;
                    }
                }
                if (!found)
                    raiseError(3265,
                               QStringLiteral("The column \"%1\" is not in \"%2\".").arg(newName, m_name),
                               kChangeColumnSource);
            },
            storesEveryValueAsGiven(typeText) ? QString() : newName);
    } else if (engine.columnChangeRoute == Route::Restate) {
        changeMySqlColumn(*c, *this, name, newName, typeText, nullable);
    } else {
        const QString dbms = c->connection().openDriver().providerFacts().dbmsName;
        raiseError(3251, QStringLiteral("Changing a stored column is not offered on %1.").arg(dbms),
                   kChangeColumnSource);
    }
    m_columns.Refresh();
    m_indexes.Refresh();
    m_keys.Refresh();
}

void Table::AddNumberedColumn(const QString &name)
{
    if (!rebuildsForKeys())
        raiseError(3251, QStringLiteral("Only a SQLite table is built anew for a numbered column."),
                   kChangeColumnSource);
    auto c = catalog();
    rebuildSqlite(
        *c, m_name, {},
        [&](QStringList &parts) {
            int firstConstraint = int(parts.size());
            for (int i = 0; i < int(parts.size()); ++i) {
                const QStringList tokens = splitTopLevel(parts.at(i), true);
                const bool constraint = isTableConstraint(parts.at(i));
                if (constraint && firstConstraint == int(parts.size()))
                    firstConstraint = i;
                const int at = constraint && isKeyword(tokens.value(0), {"CONSTRAINT"}) ? 2 : 0;
                if ((constraint && isKeyword(tokens.value(at), {"PRIMARY"})) ||
                    (!constraint && withoutPrimaryKey(tokens).size() != tokens.size()))
                    raiseError(3251,
                               QStringLiteral("\"%1\" has a primary key already; SQLite numbers only its "
                                              "INTEGER PRIMARY KEY.")
                                   .arg(m_name),
                               kChangeColumnSource);
                if (!constraint && unquoted(tokens.value(0)).compare(name, Qt::CaseInsensitive) == 0)
                    raiseError(3367, QStringLiteral("\"%1\" has a column \"%2\" already.").arg(m_name, name),
                               kChangeColumnSource);
            }
            // The row ids become the numbers: every stored row has one already, new rows get the next.
            parts.insert(firstConstraint,
                         c->quote(name) + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT"));
        },
        QString());
    m_columns.Refresh();
    m_indexes.Refresh();
    m_keys.Refresh();
}

bool Table::rebuildsForKeys() const
{
    return m_stored &&
           profileOf(catalog()->connection()).columnChangeRoute == EngineProfile::ColumnChangeRoute::Rebuild;
}

void Table::RebuildKey(Key &key, bool add)
{
    if (!rebuildsForKeys())
        raiseError(3251, QStringLiteral("Only a SQLite table is built anew for a key."), kChangeColumnSource);
    auto c = catalog();
    QStringList columns, related;
    for (const auto &col : key.Columns()) {
        columns << col->Name().toLower();
        related << col->RelatedColumn();
    }
    if (columns.isEmpty())
        raiseError(3001, QStringLiteral("The key names no column."), kChangeColumnSource);
    const auto quotedList = [&](const QStringList &names) {
        QStringList q;
        for (const QString &n : names)
            q << c->quote(n);
        return q.join(QStringLiteral(", "));
    };
    QStringList written;
    for (const auto &col : key.Columns())
        written << col->Name();
    rebuildSqlite(
        *c, m_name, {},
        [&](QStringList &parts) {
            if (key.Type() == adKeyPrimary) {
                bool had = false;
                for (int i = int(parts.size()) - 1; i >= 0; --i) {
                    const QStringList tokens = splitTopLevel(parts.at(i), true);
                    if (isTableConstraint(parts.at(i))) {
                        const int at = isKeyword(tokens.value(0), {"CONSTRAINT"}) ? 2 : 0;
                        if (isKeyword(tokens.value(at), {"PRIMARY"})) {
                            had = true;
                            if (!add)
                                parts.removeAt(i);
                        }
                        continue;
                    }
                    const QStringList kept = withoutPrimaryKey(tokens);
                    if (kept.size() != tokens.size()) {
                        had = true;
                        if (!add)
                            parts[i] = kept.join(u' ');
                    }
                }
                if (add && had)
                    raiseError(3251, QStringLiteral("\"%1\" has a primary key already.").arg(m_name),
                               kChangeColumnSource);
                if (!add && !had)
                    raiseError(3265, QStringLiteral("\"%1\" has no primary key.").arg(m_name),
                               kChangeColumnSource);
                if (add)
                    parts << QStringLiteral("PRIMARY KEY (") + quotedList(written) + u')';
                return;
            }
            if (key.Type() == adKeyUnique) {
                // The engine's own index of a UNIQUE written in the definition goes with the clause.
                if (add) {
                    parts << QStringLiteral("UNIQUE (") + quotedList(written) + u')';
                    return;
                }
                bool removed = false;
                for (int i = int(parts.size()) - 1; i >= 0; --i) {
                    const QStringList tokens = splitTopLevel(parts.at(i), true);
                    if (isTableConstraint(parts.at(i))) {
                        const int at = isKeyword(tokens.value(0), {"CONSTRAINT"}) ? 2 : 0;
                        if (isKeyword(tokens.value(at), {"UNIQUE"}) &&
                            nameList(tokens.value(at + 1)) == columns) {
                            parts.removeAt(i);
                            removed = true;
                        }
                        continue;
                    }
                    if (columns.size() == 1 && unquoted(tokens.value(0)).toLower() == columns.front()) {
                        const QStringList kept = withoutUnique(tokens);
                        if (kept.size() != tokens.size()) {
                            parts[i] = kept.join(u' ');
                            removed = true;
                        }
                    }
                }
                if (!removed)
                    raiseError(3265,
                               QStringLiteral("No unique key on (%1) is in the definition of \"%2\".")
                                   .arg(written.join(QStringLiteral(", ")), m_name),
                               kChangeColumnSource);
                return;
            }
            if (add) {
                parts << QStringLiteral("FOREIGN KEY (") + quotedList(written) +
                             QStringLiteral(") REFERENCES ") + c->quote(key.RelatedTable()) +
                             QStringLiteral(" (") + quotedList(related) + u')';
                return;
            }
            bool removed = false;
            for (int i = int(parts.size()) - 1; i >= 0; --i) {
                const QStringList tokens = splitTopLevel(parts.at(i), true);
                if (isTableConstraint(parts.at(i))) {
                    const int at = isKeyword(tokens.value(0), {"CONSTRAINT"}) ? 2 : 0;
                    if (isKeyword(tokens.value(at), {"FOREIGN"}) &&
                        nameList(tokens.value(at + 2)) == columns &&
                        unquoted(tokens.value(at + 4)).compare(key.RelatedTable(), Qt::CaseInsensitive) ==
                            0) {
                        parts.removeAt(i);
                        removed = true;
                    }
                    continue;
                }
                if (columns.size() == 1 && unquoted(tokens.value(0)).toLower() == columns.front()) {
                    const QStringList kept = withoutReference(tokens);
                    if (kept.size() != tokens.size()) {
                        parts[i] = kept.join(u' ');
                        removed = true;
                    }
                }
            }
            if (!removed)
                raiseError(3265,
                           QStringLiteral("The foreign key \"%1\" is not in the definition of \"%2\".")
                               .arg(key.Name(), m_name),
                           kChangeColumnSource);
        },
        QString());
    m_columns.Refresh();
    m_indexes.Refresh();
    m_keys.Refresh();
}

} // namespace adox
