/*
 * Runs a small set of SQL statements over the tables of a file that has no SQL engine of its own,
 * and describes those tables in schema rowsets. The tables, columns, rows, indexes and relations
 * come from fileTables, fileColumns, rows, fileIndexes and relations, which are only called here.
 * prepare is the centre and needs m_open to be set: a SELECT loads the whole table, filters, sorts
 * and cuts it in memory and hands it over as a MemoryResult, while an INSERT becomes an
 * AppendResult that calls appendRow when it is first stepped. Other statements raise an error. The
 * schema methods walk the same lists and narrow them with restrictionAllows.
 */
#include "FileTableDriver.h"

#include "Conversions.h"
#include "Criteria.h"
#include "ProviderError.h"
#include "ProviderSupport.h"

#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <utility>

namespace ado {

namespace {

// One set of lexical rules for both parameterCount and splitStatements, so that the two agree on
// what a piece of text is.
const provider::SqlLexis kLexis{};

// Owns a finished set of rows, so it no longer depends on the driver or the file once it is built.
// The value at an index belongs to the column at the same index, so both vectors must be in the
// same order.
class MemoryResult : public DriverResult
{
public:
    MemoryResult(std::vector<ColumnInfo> columns, std::vector<std::vector<Variant>> rows)
        : m_columns(std::move(columns))
        , m_rows(std::move(rows))
    {
    }
    int columnCount() const override { return int(m_columns.size()); }
    const ColumnInfo &column(int index) const override { return m_columns.at(size_t(index)); }
    // m_row starts at -1, so the first call lands on row 0 and a value can be read only after next
    // has returned true. With two rows the calls give true, true, false. Before the first call or
    // past the end, at() in value throws.
    bool next() override { return ++m_row < int64_t(m_rows.size()); }
    Variant value(int index) const override { return m_rows.at(size_t(m_row)).at(size_t(index)); }
    Variant rawValue(int index) const override { return value(index); }
    int64_t rowsAffected() const override { return 0; }

private:
    std::vector<ColumnInfo> m_columns;
    std::vector<std::vector<Variant>> m_rows;
    int64_t m_row = -1;
};

// A statement that appends one row: the row is written when the statement runs, its first step, never
// when it is only prepared (Execute prepares a statement once to learn whether it gives rows).
class AppendResult : public DriverResult
{
public:
    explicit AppendResult(std::function<void()> append)
        : m_append(std::move(append))
    {
    }
    int columnCount() const override { return 0; }
    // There are no columns, so every index is out of range.
    const ColumnInfo &column(int) const override { raiseAdo(err::InvalidArgument, {}); }
    bool next() override
    {
        // The function is taken out of m_append before it is called, so a second next writes
        // nothing. If append throws, m_affected stays 0 and stepping again does not try the row a
        // second time.
        if (auto append = std::exchange(m_append, nullptr)) {
            append();
            m_affected = 1;
        }
        return false;
    }
    Variant value(int) const override { return {}; }
    Variant rawValue(int) const override { return {}; }
    int64_t rowsAffected() const override { return m_affected; }

private:
    std::function<void()> m_append;
    int64_t m_affected = 0;
};

// A name as written: [bracketed], "quoted", `quoted` or bare.
QString unquote(const QString &name)
{
    // Blanks around the name go first, so that the tests below see the quotes themselves. A
    // doubled closing quote inside stands for one: [a]]b] becomes a]b.
    const QString n = name.trimmed();
    if (n.size() >= 2 && n.startsWith(u'[') && n.endsWith(u']'))
        return n.mid(1, n.size() - 2).replace(QLatin1String("]]"), QLatin1String("]"));
    // The size test keeps a lone quote character, which both starts and ends the text, from being
    // taken for a quoted name.
    if (n.size() >= 2 &&
        ((n.startsWith(u'"') && n.endsWith(u'"')) || (n.startsWith(u'`') && n.endsWith(u'`')))) {
        const QChar q = n.at(0);
        return n.mid(1, n.size() - 2).replace(QString(2, q), QString(q));
    }
    return n;
}

// Splits at commas outside quotes and brackets.
QStringList splitList(const QString &text)
{
    // Each item keeps its quotes and loses the blanks around it: 'a,b', [c d], 3 gives three
    // items, the first still 'a,b' with its comma.
    QStringList out;
    QString current;
    QChar quote;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            current += c;
            // A doubled quote needs no case of its own: in 'it''s' the second quote closes the
            // text and the third opens it again at once, with no comma able to slip in between.
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"' || c == u'`')
            quote = c;
        else if (c == u'[')
            quote = u']';
        if (c == u',') {
            out << current.trimmed();
            current.clear();
        } else {
            current += c;
        }
    }
    // A blank end adds no item, so an empty text gives an empty list and "a," gives one item. A
    // blank between two commas is kept as an empty item.
    if (!current.trimmed().isEmpty())
        out << current.trimmed();
    return out;
}

// Holds exactly one capturing group, the name with its quotes. The patterns built around it count
// on that: a group added here would shift the numbers of the groups after it. A bare name may
// contain dots and is caught as one name.
const QString kName = QStringLiteral(R"((\[(?:[^\]]|\]\])+\]|"(?:[^"]|"")+"|`[^`]+`|[\w#$.]+))");

// What follows the table of a SELECT: an alias, the condition after WHERE and the list after ORDER BY.
struct SelectTail
{
    // Both are empty when their clause is absent. selectTail refuses a clause with nothing in it,
    // so empty never means a WHERE or ORDER BY that was left blank.
    QString where;
    QString orderBy;
};

// The tail read at its words outside quotes, brackets and parentheses; nullopt for any other tail than
// [[AS] alias] [WHERE condition] [ORDER BY list] [;].
std::optional<SelectTail> selectTail(const QString &text)
{
    // The words at the outermost level, each with where it starts.
    struct Word
    {
        QString text;
        qsizetype at;
    };
    std::vector<Word> words;
    qsizetype end = text.size();
    int depth = 0;
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        // Quoted text, bracketed names and #dates# are jumped over whole, so a WHERE or a
        // semicolon inside them is not seen. A doubled quote works out as two quoted pieces side
        // by side. A quote that is never closed makes the tail unreadable.
        if (c == u'\'' || c == u'"' || c == u'`' || c == u'[' || c == u'#') {
            const QChar close = c == u'[' ? QChar(u']') : c;
            qsizetype j = i + 1;
            while (j < text.size() && text.at(j) != close)
                ++j;
            if (j >= text.size())
                return std::nullopt;
            i = j + 1;
            continue;
        }
        if (c == u'(' || c == u')') {
            // Words count only at depth 0, so an ORDER inside parentheses does not end the
            // condition. A closing parenthesis too many is refused here, one too few after the
            // loop.
            depth += c == u'(' ? 1 : -1;
            if (depth < 0)
                return std::nullopt;
            ++i;
            continue;
        }
        if (c == u';' && depth == 0) {
            // One statement only: nothing but blanks may follow its end.
            if (!text.mid(i + 1).trimmed().isEmpty())
                return std::nullopt;
            // The semicolon and what follows are left out of both clauses, since the last of them
            // is cut at end.
            end = i;
            break;
        }
        if (c.isLetter() || c == u'_') {
            qsizetype j = i;
            while (j < text.size() && (text.at(j).isLetterOrNumber() || text.at(j) == u'_'))
                ++j;
            // Stored in upper case for the comparisons below, while the position points into the
            // text as written, from which the clauses are cut with their case kept.
            if (depth == 0)
                words.push_back({text.mid(i, j - i).toUpper(), i});
            i = j;
            continue;
        }
        ++i;
    }
    if (depth != 0)
        return std::nullopt;
    qsizetype where = -1, order = -1, orderList = -1;
    for (size_t k = 0; k < words.size(); ++k) {
        // Only the first WHERE counts, and only in front of ORDER BY. A later one stays in the
        // text of the clause it stands in.
        if (words[k].text == QLatin1String("WHERE") && where < 0 && order < 0) {
            where = words[k].at;
        } else if (words[k].text == QLatin1String("ORDER") && k + 1 < words.size() &&
                   words[k + 1].text == QLatin1String("BY") && order < 0) {
            order = words[k].at;
            // Points just past BY, which may stand any number of blanks after ORDER.
            orderList = words[k + 1].at + 2;
        }
    }
    // Where the part for an alias stops: at the first clause there is, else at the end of the
    // statement.
    const qsizetype clauses = where >= 0 ? where : order >= 0 ? order : end;
    // Before the clauses at most an alias, "AS" in front of it or not.
    static const QRegularExpression alias(QStringLiteral(R"(^\s*(?:(?:AS\s+)?\w+)?\s*$)"),
                                          QRegularExpression::CaseInsensitiveOption);
    // This is also what turns away joins, GROUP BY and the like: they leave more than one word, or
    // a comma, in front of the clauses.
    if (!alias.match(text.left(clauses)).hasMatch())
        return std::nullopt;
    SelectTail out;
    if (where >= 0) {
        // The 5 is the length of WHERE. In " WHERE a = 1 ORDER BY b" where is 1 and order is 13,
        // so 7 characters are taken from position 6 and trimmed to "a = 1". The order list starts
        // at 21 and gives "b".
        out.where = text.mid(where + 5, (order >= 0 ? order : end) - where - 5).trimmed();
        if (out.where.isEmpty())
            return std::nullopt;
    }
    if (order >= 0) {
        out.orderBy = text.mid(orderList, end - orderList).trimmed();
        if (out.orderBy.isEmpty())
            return std::nullopt;
    }
    return out;
}

} // namespace

FileTableDriver::FileTableDriver()
{
    // prepare quotes a table name with this dialect and then reads it back with kName and unquote,
    // so the brackets set here must stay a form that both of them know. literals reports the
    // invalid characters from here too.
    m_dialect.octetsPerCharacter = 2;
    m_dialect.quotePrefix = QStringLiteral("[");
    m_dialect.quoteSuffix = QStringLiteral("]");
    m_dialect.nullSafeEquals = QStringLiteral("IS");
    m_dialect.invalidChars = QStringLiteral(".!`[]");
    m_dialect.invalidStartingChars = QStringLiteral(" ");
    m_dialect.maxIdentifierLength = 64;
    m_dialect.namesCaseSensitive = false;
}

void FileTableDriver::beginTransaction(int)
{
    m_inTransaction = true;
}

void FileTableDriver::commitTransaction()
{
    m_inTransaction = false;
}

void FileTableDriver::rollbackTransaction()
{
    // Only the flag is cleared. Nothing here takes back a row that an AppendResult has written.
    m_inTransaction = false;
}

void FileTableDriver::appendRow(const QString &, const QStringList &, const std::vector<Variant> &)
{
    // prepare binds the call to this method into an AppendResult, so the error comes when that
    // result is stepped, not when the INSERT is prepared.
    provider::raiseReadOnly(sourceName(), source());
}

QString FileTableDriver::findTable(const QString &name)
{
    // Gives the name in the file's own spelling, which the other calls are then made with:
    // "orders" finds Orders. An empty result means there is no such table.
    for (const auto &t : fileTables())
        if (t.first.compare(name, Qt::CaseInsensitive) == 0)
            return t.first;
    return {};
}

QString FileTableDriver::readFrom(const QString &sql, bool *wholeRead)
{
    static const QRegularExpression bare(QStringLiteral(R"(^\s*)") + kName + QStringLiteral(R"(\s*;?\s*$)"));
    static const QRegularExpression select(
        QStringLiteral(R"(^\s*SELECT\s+(.+?)\s+FROM\s+)") + kName + QStringLiteral(R"((\s.*)?$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // wholeRead may be null. It is cleared first, so that it is false on every way out that does
    // not set it.
    if (wholeRead)
        *wholeRead = false;
    if (const auto m = bare.match(sql); m.hasMatch()) {
        if (wholeRead)
            *wholeRead = true;
        return unquote(m.captured(1));
    }
    if (const auto m = select.match(sql); m.hasMatch()) {
        // True only when all columns are asked for and nothing but a semicolon follows the table.
        // SELECT * FROM Orders WHERE Id = 1 still returns Orders, but with wholeRead false, and so
        // does an alias.
        if (wholeRead)
            *wholeRead = m.captured(1).trimmed() == QLatin1String("*") &&
                         m.captured(3).trimmed().remove(u';').isEmpty();
        // The name as the statement has it, without its quotes. It is not looked up in the file,
        // so the table may not exist. An empty result means the text is neither a bare name nor a
        // SELECT of this form.
        return unquote(m.captured(2));
    }
    return {};
}

std::unique_ptr<DriverResult> FileTableDriver::prepare(const QString &sql, const std::vector<Variant> &params)
{
    // Checked before anything asks for the file's tables, which findTable does straight away.
    if (!m_open)
        raiseAdo(err::InvalidConnection, source());
    // A bare table name is read as the whole table, as the Jet engine does with a recordset's source.
    if (const QString named = findTable(unquote(sql)); !named.isEmpty())
        return prepare(QStringLiteral("SELECT * FROM ") + quoteIdentifier(m_dialect, named), params);
    const QString keyword = provider::leadingKeyword(sql);
    auto noTable = [this](const QString &name) {
        throw ProviderError(err::ProviderNoSuchTable,
                            QStringLiteral("The table \"%1\" does not exist in %2.").arg(name, sourceName()),
                            source(), QStringLiteral("42S02"), 0);
    };
    if (keyword == QLatin1String("SELECT")) {
        // Group 1 is the column list, group 2 the table and group 3 the tail. The tail must be
        // empty or start with a blank or a semicolon, so the name cannot be cut short in the
        // middle of a word, and "FROM a, b" does not match.
        static const QRegularExpression select(
            QStringLiteral(R"(^\s*SELECT\s+(.+?)\s+FROM\s+)") + kName + QStringLiteral(R"(((?:[\s;].*)?)$)"),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
        const auto m = select.match(sql);
        const std::optional<SelectTail> tail = m.hasMatch() ? selectTail(m.captured(3)) : std::nullopt;
        if (!tail)
            throw ProviderError(
                err::ProviderSyntax,
                QStringLiteral("%1 is read with SELECT columns FROM a table, optionally with WHERE and "
                               "ORDER BY.")
                    .arg(sourceName()),
                source(), QStringLiteral("42000"), 0);
        const QString table = findTable(unquote(m.captured(2)));
        if (table.isEmpty())
            noTable(unquote(m.captured(2)));
        // From here on a column is known by its position in this list, and the same position is
        // used in each row. noColumns throws, so the list is not empty below.
        const std::vector<ColumnInfo> all = fileColumns(table);
        if (all.empty())
            noColumns(table);
        const auto columnOf = [&](const QString &name) -> int {
            auto it = std::find_if(all.begin(), all.end(), [&](const ColumnInfo &c) {
                return c.name.compare(name, Qt::CaseInsensitive) == 0;
            });
            return it == all.end() ? -1 : int(it - all.begin());
        };
        // The condition is the program's to apply on the rows read: a file has no engine to ask.
        std::optional<Criteria> condition;
        std::map<QString, int> conditionColumns;
        if (!tail->where.isEmpty()) {
            try {
                condition = Criteria::parseCondition(tail->where);
            } catch (const ComError &) {
                throw ProviderError(
                    err::ProviderSyntax,
                    QStringLiteral("%1 keeps the rows whose columns compare with values (=, <>, <, >, <=, "
                                   ">=, LIKE, BETWEEN, IN, IS NULL), joined by AND, OR and parentheses; it "
                                   "cannot read the condition %2")
                        .arg(sourceName(), tail->where.simplified().left(200)),
                    source(), QStringLiteral("42000"), 0);
            }
            for (const QString &name : condition->fieldNames()) {
                int i = columnOf(name);
                // The full name is tried first, for a column that has a dot in its own name. Only
                // then is the part after the last dot taken, so that Orders.Id finds Id.
                if (i < 0)
                    i = columnOf(name.section(u'.', -1));
                if (i < 0)
                    throw ProviderError(
                        err::ProviderNoSuchColumn,
                        QStringLiteral("The column \"%1\" does not exist in \"%2\".").arg(name, table),
                        source(), QStringLiteral("42S22"), 0);
                // Keyed in lower case because the filter below looks fields up in lower case, with
                // at(), which throws for a name that was not entered here.
                conditionColumns[name.toLower()] = i;
            }
        }
        // Positions in `all`, in the order the statement asks for them: with the columns Id and
        // Name, SELECT Name, Id gives 1, 0 and SELECT * gives 0, 1. Nothing is calculated, so an
        // expression is looked up as a column name and raises.
        std::vector<int> picked;
        const QStringList list = splitList(m.captured(1));
        for (const QString &item : list) {
            const QString name = unquote(item.section(u'.', -1));
            if (item == QLatin1String("*") || item.endsWith(QLatin1String(".*"))) {
                for (int i = 0; i < int(all.size()); ++i)
                    picked.push_back(i);
                continue;
            }
            auto it = std::find_if(all.begin(), all.end(), [&](const ColumnInfo &c) {
                return c.name.compare(name, Qt::CaseInsensitive) == 0;
            });
            if (it == all.end())
                throw ProviderError(
                    err::ProviderNoSuchColumn,
                    QStringLiteral("The column \"%1\" does not exist in \"%2\".").arg(name, table), source(),
                    QStringLiteral("42S22"), 0);
            picked.push_back(int(it - all.begin()));
        }
        // Loaded only after the condition and the picked columns have been checked, so a misspelt
        // name in either fails before the table is read. Each row must be as wide as `all`, since
        // the positions are used on it unchecked.
        std::vector<std::vector<Variant>> data = rows(table);
        if (condition) {
            // Filtering first leaves fewer rows to sort, and the rows must still have all their
            // columns here, as the condition may name one that was not picked.
            std::erase_if(data, [&](const std::vector<Variant> &row) {
                return !condition->matches(
                    [&](const QString &field) { return row[size_t(conditionColumns.at(field.toLower()))]; });
            });
        }
        if (!tail->orderBy.isEmpty()) {
            std::vector<std::pair<int, bool>> order;
            for (const QString &item : splitList(tail->orderBy)) {
                QString name = item;
                bool descending = false;
                // The blank in front belongs to the test, so a column called Desc is not taken for
                // a direction. "City DESC" loses 5 characters and becomes City, descending;
                // without a direction the order is ascending.
                if (name.endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive)) {
                    descending = true;
                    name.chop(5);
                } else if (name.endsWith(QLatin1String(" ASC"), Qt::CaseInsensitive)) {
                    name.chop(4);
                }
                name = unquote(name.trimmed().section(u'.', -1));
                const int i = columnOf(name);
                if (i < 0)
                    throw ProviderError(
                        err::ProviderNoSuchColumn,
                        QStringLiteral("The column \"%1\" does not exist in \"%2\".").arg(name, table),
                        source(), QStringLiteral("42S22"), 0);
                order.emplace_back(i, descending);
            }
            // Stable, so rows equal in every listed column stay in the order the file gave them.
            // The columns are compared in turn and the first difference decides; rows without one
            // must give false, as the sort requires of its comparison.
            std::stable_sort(data.begin(), data.end(), [&order](const auto &a, const auto &b) {
                for (const auto &[col, desc] : order) {
                    const Variant &x = a[size_t(col)], &y = b[size_t(col)];
                    // Nulls first, as the engines the program knows sort them ascending.
                    if (x.isNull() || y.isNull()) {
                        // One null decides at once: it comes first in ascending order and last in
                        // descending. Two nulls count as equal and leave the decision to the next
                        // column.
                        if (x.isNull() != y.isNull())
                            return desc ? y.isNull() : x.isNull();
                        continue;
                    }
                    const int c = compareValues(x, y);
                    if (c)
                        return desc ? c > 0 : c < 0;
                }
                return false;
            });
        }
        // The rows are cut to the picked columns last, so WHERE and ORDER BY can use columns the
        // SELECT does not list.
        std::vector<ColumnInfo> outColumns;
        for (int i : picked)
            outColumns.push_back(all[size_t(i)]);
        if (picked.size() != all.size() || !std::is_sorted(picked.begin(), picked.end())) {
            for (auto &row : data) {
                std::vector<Variant> r;
                r.reserve(picked.size());
                for (int i : picked)
                    r.push_back(row[size_t(i)]);
                row = std::move(r);
            }
        }
        return std::make_unique<MemoryResult>(std::move(outColumns), std::move(data));
    }
    if (keyword == QLatin1String("INSERT")) {
        // The column list ends at the first parenthesis that VALUES follows, while the values run
        // to the last parenthesis of the statement, so one inside a quoted value does not end them
        // early.
        static const QRegularExpression insert(
            QStringLiteral(R"(^\s*INSERT\s+INTO\s+)") + kName +
                QStringLiteral(R"(\s*\((.*?)\)\s*VALUES\s*\((.*)\)\s*;?\s*$)"),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
        const auto m = insert.match(sql);
        if (!m.hasMatch())
            throw ProviderError(
                err::ProviderSyntax,
                QStringLiteral("Rows are added to %1 with INSERT INTO table (columns) VALUES (...).")
                    .arg(sourceName()),
                source(), QStringLiteral("42000"), 0);
        const QString table = findTable(unquote(m.captured(1)));
        if (table.isEmpty())
            noTable(unquote(m.captured(1)));
        QStringList names;
        // The names are not checked against the table here; appendRow gets them as written,
        // without their quotes.
        for (const QString &n : splitList(m.captured(2)))
            names << unquote(n);
        const QStringList items = splitList(m.captured(3));
        if (items.size() != names.size())
            throw ProviderError(err::ProviderSyntax,
                                QStringLiteral("The numbers of columns and values differ."), source(),
                                QStringLiteral("21S01"), 0);
        std::vector<Variant> values;
        // Counts the parameters used so far. In VALUES (?, NULL, ?) the first and third values
        // take params[0] and params[1]. Too few parameters raise an error; any left over are
        // ignored.
        size_t next = 0;
        for (const QString &item : items) {
            if (item == QLatin1String("?")) {
                if (next >= params.size())
                    raiseAdo(err::InvalidArgument, source(), QStringLiteral("A parameter has no value."));
                values.push_back(params[next++]);
            } else if (item.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) {
                values.push_back(Variant::null());
            } else if (item.size() >= 2 && item.startsWith(u'\'') && item.endsWith(u'\'')) {
                // The outer quotes go and each doubled one inside becomes one: 'it''s' is stored
                // as it's.
                values.push_back(
                    Variant(item.mid(1, item.size() - 2).replace(QLatin1String("''"), QLatin1String("'"))));
            } else if (auto d = parseLocaleDecimal(item, QLocale::c())) {
                // Read in the C locale, so the decimal sign is a point whatever the user's
                // settings are.
                values.push_back(Variant(*d));
            } else {
                throw ProviderError(err::ProviderSyntax,
                                    QStringLiteral("The value %1 cannot be read.").arg(item), source(),
                                    QStringLiteral("42000"), 0);
            }
        }
        // The values are copied into the function because params may be gone by the time it runs.
        // It also holds a bare pointer to this driver, which must therefore live until the result
        // has been stepped.
        return std::make_unique<AppendResult>(
            [this, table, names, values] { appendRow(table, names, values); });
    }
    static const QStringList changes{"UPDATE", "DELETE", "CREATE",   "DROP",  "ALTER",
                                     "INSERT", "MERGE",  "TRUNCATE", "GRANT", "REVOKE"};
    // A statement known to change data is refused as read-only, so that the caller learns the real
    // reason; anything else is reported as a statement that cannot be run.
    if (changes.contains(keyword))
        provider::raiseReadOnly(sourceName(), source());
    throw ProviderError(err::ProviderSyntax,
                        QStringLiteral("%1 cannot run this statement: %2").arg(sourceName(), sql.left(200)),
                        source(), QStringLiteral("42000"), 0);
}

int FileTableDriver::parameterCount(const QString &sql)
{
    return provider::countPlaceholders(sql, kLexis);
}

QStringList FileTableDriver::splitStatements(const QString &sql)
{
    return provider::splitStatements(sql, kLexis);
}

TableKey FileTableDriver::tableKey(const QString &, const QString &, const QString &table)
{
    // Rows are not found again by key here: every table opens as a read-only copy of its rows.
    TableKey key;
    key.exists = !findTable(table).isEmpty();
    return key;
}

void FileTableDriver::splitName(const QString &name, QString &catalog, QString &schema, QString &table)
{
    catalog.clear();
    schema.clear();
    // Dots do not separate anything here, since there are no catalogs or schemas: a.b is the name
    // of one table.
    table = unquote(name);
}

void FileTableDriver::setDatabaseName(const QString &catalog)
{
    // An empty name asks for no catalog and is let through without effect.
    if (!catalog.isEmpty())
        raiseAdo(err::IllegalOperation, source(), QStringLiteral("%1 has no catalogs.").arg(sourceName()));
}

void FileTableDriver::compactInto(const QString &)
{
    provider::raiseReadOnly(sourceName(), source());
}

bool FileTableDriver::restrictionAllows(const std::vector<Variant> &restrictions, size_t i,
                                        const QString &name)
{
    // A restriction that is missing, empty or not a string leaves everything in. With {Null, Null,
    // "orders"} and i = 2, Orders passes and Customers does not. The callers pass the position
    // that their own rowset gives to each name.
    const QString r = i < restrictions.size() && restrictions[i].vt() == vbString
                          ? restrictions[i].stringValue()
                          : QString();
    return r.isEmpty() || r.compare(name, Qt::CaseInsensitive) == 0;
}

unsigned FileTableDriver::features() const
{
    // Transactions only mark their span: nothing is written but appended rows, each on its own.
    return FeatureTransactions;
}

std::vector<CatalogEntry> FileTableDriver::catalogs(const std::vector<Variant> &)
{
    // An empty list rather than an error, so a program that asks for a rowset these files have
    // nothing for simply finds no rows. The four methods below answer in the same way.
    return {};
}

std::vector<SchemaEntry> FileTableDriver::schemata(const std::vector<Variant> &)
{
    return {};
}

std::vector<ViewEntry> FileTableDriver::views(const std::vector<Variant> &)
{
    return {};
}

std::vector<ProcedureEntry> FileTableDriver::procedures(const std::vector<Variant> &)
{
    return {};
}

std::vector<ProcedureParameterEntry> FileTableDriver::procedureParameters(const std::vector<Variant> &)
{
    return {};
}

std::vector<TableEntry> FileTableDriver::tables(const std::vector<Variant> &restrictions)
{
    const Variant null = Variant::null();
    std::vector<TableEntry> out;
    for (const auto &[name, type] : fileTables())
        if (restrictionAllows(restrictions, 2, name) && restrictionAllows(restrictions, 3, type))
            out.push_back({null, null, name, type, null});
    return out;
}

void FileTableDriver::noColumns(const QString &table)
{
    // Never returns; prepare relies on that when a table comes back without columns.
    throw ProviderError(err::ProviderGeneric,
                        QStringLiteral("The table \"%1\" has no columns to read.").arg(table), source(),
                        QStringLiteral("HY000"), 0);
}

std::vector<ColumnEntry> FileTableDriver::columns(const std::vector<Variant> &restrictions)
{
    const Variant null = Variant::null();
    std::vector<ColumnEntry> out;
    for (const auto &t : fileTables()) {
        if (!restrictionAllows(restrictions, 2, t.first))
            continue;
        int ordinal = 0;
        for (const ColumnInfo &c : fileColumns(t.first)) {
            // Counted before the column restriction is applied, so a column keeps its place in the
            // table: asking only for the second column gives one row with the ordinal 2.
            ++ordinal;
            if (!restrictionAllows(restrictions, 3, c.name))
                continue;
            ColumnEntry e;
            e.catalog = null;
            e.schema = null;
            e.table = t.first;
            e.name = c.name;
            e.ordinal = ordinal;
            e.type = c;
            e.defaultValue = null;
            e.description = null;
            out.push_back(std::move(e));
        }
    }
    return out;
}

std::vector<KeyColumnEntry> FileTableDriver::primaryKeys(const std::vector<Variant> &restrictions)
{
    const Variant null = Variant::null();
    std::vector<KeyColumnEntry> out;
    for (const auto &t : fileTables()) {
        // Indexes are asked for only where the type is TABLE; other kinds of entry in fileTables
        // are passed over.
        if (!restrictionAllows(restrictions, 2, t.first) || t.second != QLatin1String("TABLE"))
            continue;
        // fileIndexes lists index columns, not indexes, so a key over two columns gives two rows
        // that share the index name and differ in ordinal.
        for (const FileIndexColumn &i : fileIndexes(t.first))
            if (i.primary)
                out.push_back({null, null, t.first, i.column, i.ordinal, i.index});
    }
    return out;
}

std::vector<IndexColumnEntry> FileTableDriver::indexes(const std::vector<Variant> &restrictions)
{
    const Variant null = Variant::null();
    std::vector<IndexColumnEntry> out;
    for (const auto &t : fileTables()) {
        // In this rowset the table stands at position 4 and the index name at 2, unlike the others
        // here, where position 2 is a table.
        if (!restrictionAllows(restrictions, 4, t.first) || t.second != QLatin1String("TABLE"))
            continue;
        for (const FileIndexColumn &i : fileIndexes(t.first)) {
            if (!restrictionAllows(restrictions, 2, i.index))
                continue;
            IndexColumnEntry e;
            e.catalog = null;
            e.schema = null;
            e.table = t.first;
            e.name = i.index;
            e.primaryKey = i.primary;
            e.unique = i.unique;
            e.ordinal = i.ordinal;
            e.column = i.column;
            e.descending = i.descending;
            e.filter = null;
            out.push_back(std::move(e));
        }
    }
    return out;
}

std::vector<ForeignKeyColumnEntry> FileTableDriver::foreignKeys(const std::vector<Variant> &restrictions)
{
    const Variant null = Variant::null();
    std::vector<ForeignKeyColumnEntry> out;
    for (const FileRelation &r : relations()) {
        // Both ends must pass. With only position 5 set to Orders, the relations in which Orders
        // holds the foreign key are left.
        if (!restrictionAllows(restrictions, 2, r.primaryTable) ||
            !restrictionAllows(restrictions, 5, r.foreignTable))
            continue;
        ForeignKeyColumnEntry e;
        e.pkCatalog = e.pkSchema = e.fkCatalog = e.fkSchema = null;
        e.pkTable = r.primaryTable;
        e.pkColumn = r.primaryColumn;
        e.fkTable = r.foreignTable;
        e.fkColumn = r.foreignColumn;
        e.ordinal = r.ordinal;
        e.updateRule = r.cascadeUpdate ? QStringLiteral("CASCADE") : QStringLiteral("NO ACTION");
        e.deleteRule = r.cascadeDelete ? QStringLiteral("CASCADE") : QStringLiteral("NO ACTION");
        e.pkName = QStringLiteral("PrimaryKey");
        e.fkName = r.name;
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<TypeEntry> FileTableDriver::types()
{
    struct T
    {
        const char *name;
        DataTypeEnum type;
        int size;
        const char *params;
        bool autoUnique;
        bool isLong;
    };
    static const T list[] = {
        {"Short", adSmallInt, 5, nullptr, false, false},
        {"Long", adInteger, 10, nullptr, false, false},
        {"Single", adSingle, 7, nullptr, false, false},
        {"Double", adDouble, 15, nullptr, false, false},
        {"Currency", adCurrency, 19, nullptr, false, false},
        {"AutoIncrement", adInteger, 10, nullptr, true, false},
        {"Bit", adBoolean, 2, nullptr, false, false},
        {"Byte", adUnsignedTinyInt, 3, nullptr, false, false},
        {"GUID", adGUID, 16, nullptr, false, false},
        {"Decimal", adNumeric, 28, "precision,scale", false, false},
        {"DateTime", adDate, 8, nullptr, false, false},
        {"VarBinary", adVarBinary, 510, "max length", false, false},
        {"LongBinary", adLongVarBinary, 1073741823, nullptr, false, true},
        {"VarChar", adVarWChar, 255, "max length", false, false},
        {"LongText", adLongVarWChar, 536870910, nullptr, false, true},
    };
    const Variant null = Variant::null();
    std::vector<TypeEntry> out;
    for (const T &t : list) {
        TypeEntry e;
        e.name = QString::fromLatin1(t.name);
        e.type = t.type;
        e.columnSize = int32_t(t.size);
        e.literalPrefix = e.literalSuffix = null;
        e.createParams = t.params ? Variant(t.params) : null;
        // True for Currency and Decimal only.
        e.fixedPrecisionScale = t.type == adCurrency || t.type == adNumeric;
        e.autoUnique = t.autoUnique;
        e.localTypeName = e.minimumScale = e.maximumScale = null;
        e.isLong = t.isLong;
        // Long and AutoIncrement are both adInteger. Only Long is marked as the best match, so a
        // program looking for a plain integer type does not end up with a counter.
        e.bestMatch = !t.autoUnique;
        // False for the four types whose values vary in length: VarChar, VarBinary, LongText and
        // LongBinary.
        e.fixedLength = !t.isLong && t.type != adVarWChar && t.type != adVarBinary;
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<LiteralEntry> FileTableDriver::literals()
{
    const Variant null = Variant::null();
    const struct
    {
        const char *name;
        const char *value;
        int literal;
    } list[] = {
        {"COLUMN_NAME", nullptr, 6},       {"INDEX_NAME", nullptr, 11}, {"LIKE_PERCENT", "%", 12},
        {"LIKE_UNDERSCORE", "_", 13},      {"QUOTE", "[", 15},          {"TABLE_NAME", nullptr, 17},
        {"VIEW_NAME", nullptr, 20},        {"QUOTE_SUFFIX", "]", 28},   {"CATALOG_SEPARATOR", nullptr, 3},
        {"SCHEMA_SEPARATOR", nullptr, 27},
    };
    std::vector<LiteralEntry> out;
    for (const auto &l : list) {
        // The entries without a value fall into two kinds: names of objects, which have rules for
        // their characters, and the two separators, which these files do not use.
        const bool named = !l.value && l.literal != 3 && l.literal != 27;
        // TABLE_NAME gets the invalid characters, true and the length 64; QUOTE gets its value
        // "[", true and 1; CATALOG_SEPARATOR gets nulls, false and 0. The 1 holds because each
        // value in the list is a single character, and the 64 must match maxIdentifierLength in
        // the constructor.
        out.push_back({QString::fromLatin1(l.name), l.literal, l.value ? Variant(l.value) : null,
                       named ? Variant(m_dialect.invalidChars) : null,
                       named ? Variant(m_dialect.invalidStartingChars) : null, named || l.value != nullptr,
                       named ? 64 : (l.value ? 1 : 0)});
    }
    return out;
}

} // namespace ado
