#pragma once
// Makes a table's changes of structure, one AlterChange after another, on one connection and on the
// thread that calls `run`: each through the catalog where it offers the change, else by the provider's
// statements (AlterStatements), a statement the engine refuses offered for correction through the
// caller's `Correction` (the correction's statement runs instead). Where the provider's structure
// statements are undone with their transaction (DialectFacts::transactionalStructure) every change runs
// in one transaction, each in a savepoint of its own, and a failure or a Cancel undoes them all;
// elsewhere what was made before a failure stays, and the report says which. SQLite's changes that
// rebuild a table run inside it as one step. Nothing is shown: the report tells what was made, what was
// undone and why the run ended.

#include "AlterChange.h"
#include "AlterStatements.h"
#include "ComError.h"

#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace ado {
class Connection;
}

namespace adox {

class Catalog;
class Column;
class Table;

// A new catalog column for `column`: a numbered one is an integer with "Autoincrement", a type of two
// parameters gets precision and scale, one of one parameter its size.
std::shared_ptr<Column> makeColumn(const std::shared_ptr<Catalog> &catalog, const NewColumn &column);

struct AlterReport
{
    bool ok = false;
    bool cancelled = false; // ended by Cancel
    QStringList done;       // the changes made that stay ("Column \"a\" dropped.")
    QStringList undone;     // the changes made and undone with the transaction ("dropping column \"a\"")
    // Why the run ended early; its description is led by what could not be made ("Can't delete column a").
    std::optional<ComError> error;
    // The undoing failed too: what was made before is in doubt (the engine's description).
    QString notUndone;
    int row = 0;            // the row of the change that failed
    QString step;           // a new table: the item being made when it failed, "- Column a"
    QStringList statements; // every statement sent, in order
};

class AlterExecutor
{
public:
    // The statement (refused with `refusal`) offered for correction: the statement to run instead, or
    // empty text when the refusal stands.
    using Correction = std::function<QString(const QString &statement, const ComError &refusal)>;
    // Before change `index` (from 0) of `count`, what it does.
    using Progress = std::function<void(int index, int count, const QString &what)>;

    // Changes of `table` (in `schema`, empty: found by its name) on `connection`, in the dialect of
    // `statements`. A plan that creates the table names it in its CreateTable change.
    AlterExecutor(std::shared_ptr<ado::Connection> connection, AlterStatements statements, QString table,
                  QString schema = {});
    ~AlterExecutor();

    void setCorrection(Correction correction) { m_correction = std::move(correction); }
    void setProgress(Progress progress) { m_progress = std::move(progress); }

    AlterReport run(const std::vector<AlterChange> &plan);
    // From any thread: the statement running is stopped where the engine can stop it (PostgreSQL's cancel
    // request, ODBC's SQLCancel, SQLite's interrupt), no further one starts, and the run ends undoing what
    // the engine undoes.
    void cancel();
    bool cancelRequested() const { return m_cancel.load(); }

    // What the report says of a change made, and of one undone.
    static QString doneText(const AlterChange &change);
    static QString undoneText(const AlterChange &change);

private:
    // Makes one change; false when there was nothing to make.
    bool make(const AlterChange &change);
    void createTable(const AlterChange &change);
    void changeColumn(const AlterChange &change);
    void addColumn(const AlterChange &change);
    // The column itself, by the catalog or by statement.
    void appendColumn(Table &tbl, const NewColumn &column);
    // Whether the table holds a row; false where that cannot be told.
    bool holdsRows(Table &tbl);
    void addKey(const QString &column, bool primary, const QString &indexName);
    void dropKeys(const AlterChange &change);
    void dropForeignKeys(const AlterChange &change);
    void addForeignKey(const AlterChange &change);
    // A statement; a refusal goes to the correction, whose statement runs instead.
    void runDdl(const QString &sql);
    // The refused statement offered for correction; the refusal stands when there is none.
    void correct(const QString &sql, const ComError &refusal);
    // A step of its own: in a savepoint inside a transaction, so that its refusal undoes only itself.
    void attempt(const std::function<void()> &step);
    std::shared_ptr<Table> table();
    // Raises where the change names a table or column longer than the engine keeps whole.
    void refuseCutName(const AlterChange &change) const;

    std::shared_ptr<ado::Connection> m_connection;
    AlterStatements m_statements;
    QString m_tableName;
    QString m_schema;
    std::shared_ptr<Catalog> m_catalog;
    std::shared_ptr<Table> m_table;
    Correction m_correction;
    Progress m_progress;
    std::atomic<bool> m_cancel{false};
    QString m_step;
    QStringList m_sent;
};

} // namespace adox
