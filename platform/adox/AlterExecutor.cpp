#include "AlterExecutor.h"

#include "Catalog.h"
#include "Driver.h"
#include "ProviderError.h"

namespace adox {

namespace {

const QString kAlterSource = QStringLiteral("ADOX");

// The failure of a step, led by what could not be made.
ComError withPrefix(const ComError &e, const QString &prefix)
{
    return ComError(e.number(), prefix + QStringLiteral("\n\n") + e.description(), e.source(), e.helpFile(),
                    e.helpContext());
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

std::shared_ptr<Column> makeColumn(const std::shared_ptr<Catalog> &catalog, const NewColumn &c)
{
    auto column = std::make_shared<Column>();
    column->setName(c.name);
    column->setParentCatalog(catalog);
    if (c.numbered) {
        column->setType(ado::adInteger);
        column->Properties().Item(QStringLiteral("Autoincrement")).setValue(true);
    } else {
        column->setType(c.type);
        QString name = c.typeName;
        // A type the catalog names nothing for by its code (MariaDB's long text, a generic Memo) is made
        // as the provider's statements name it.
        if (name.isEmpty() && !c.typeText.isEmpty())
            goPastAndClear("a catalog that cannot tell its type names makes the column by its code", [&] {
                if (catalog->connection()
                        .openDriver()
                        .typeName(c.type, c.definedSize, c.precision, c.numericScale)
                        .isEmpty())
                    name = c.typeText;
            });
        column->setTypeName(name);
    }
    if (c.precision > 0) {
        // Precision and scale both reach the column; a scale left out would round every value.
        column->setPrecision(c.precision);
        column->setNumericScale(c.numericScale);
    } else if (c.definedSize > 0) {
        column->setDefinedSize(c.definedSize);
    }
    column->Properties().Item(QStringLiteral("Nullable")).setValue(c.nullable);
    return column;
}

AlterExecutor::AlterExecutor(std::shared_ptr<ado::Connection> connection, AlterStatements statements,
                             QString table, QString schema)
    : m_connection(std::move(connection))
    , m_statements(std::move(statements))
    , m_tableName(std::move(table))
    , m_schema(std::move(schema))
{
}

AlterExecutor::~AlterExecutor() = default;

void AlterExecutor::cancel()
{
    m_cancel.store(true);
    if (ado::Driver *d = m_connection ? m_connection->driver() : nullptr)
        d->interrupt();
}

QString AlterExecutor::doneText(const AlterChange &c)
{
    switch (c.kind) {
    case AlterChange::CreateTable:
        return QStringLiteral("Table \"%1\" created.").arg(c.column);
    case AlterChange::DropColumn:
        return QStringLiteral("Column \"%1\" dropped.").arg(c.column);
    case AlterChange::ChangeColumn:
        return QStringLiteral("Column \"%1\" changed.").arg(c.newName);
    case AlterChange::AddColumn:
        return QStringLiteral("Column \"%1\" added.").arg(c.added.name);
    case AlterChange::AddKey:
        return QStringLiteral("Key of \"%1\" added.").arg(c.column);
    case AlterChange::DropKeys:
        return QStringLiteral("Key of \"%1\" removed.").arg(c.column);
    case AlterChange::DropForeignKey:
        return QStringLiteral("Reference of \"%1\" removed.").arg(c.column);
    case AlterChange::AddForeignKey:
        return QStringLiteral("Reference of \"%1\" added.").arg(c.column);
    }
    return QString();
}

QString AlterExecutor::undoneText(const AlterChange &c)
{
    switch (c.kind) {
    case AlterChange::CreateTable:
        return QStringLiteral("creating table \"%1\"").arg(c.column);
    case AlterChange::DropColumn:
        return QStringLiteral("dropping column \"%1\"").arg(c.column);
    case AlterChange::ChangeColumn:
        return QStringLiteral("changing column \"%1\"").arg(c.column);
    case AlterChange::AddColumn:
        return QStringLiteral("adding column \"%1\"").arg(c.added.name);
    case AlterChange::AddKey:
        return QStringLiteral("adding the key of \"%1\"").arg(c.column);
    case AlterChange::DropKeys:
        return QStringLiteral("removing the key of \"%1\"").arg(c.column);
    case AlterChange::DropForeignKey:
        return QStringLiteral("removing the reference of \"%1\"").arg(c.column);
    case AlterChange::AddForeignKey:
        return QStringLiteral("adding the reference of \"%1\"").arg(c.column);
    }
    return QString();
}

AlterReport AlterExecutor::run(const std::vector<AlterChange> &plan)
{
    AlterReport report;
    m_sent.clear();
    m_step.clear();
    std::vector<const AlterChange *> made;
    const AlterChange *current = nullptr;
    bool own = false;
    bool nested = false;
    const QString savepoint = QStringLiteral("designer_alter");
    ado::Connection &cnn = *m_connection;
    std::function<void()> restoreKeys;
    // Every statement is kept for the report, and none starts once Cancel was asked for.
    cnn.setStatementWatcher([this](const QString &sql) {
        if (m_cancel.load())
            ado::raiseAdo(ado::err::OperationCancelled, kAlterSource);
        m_sent << sql;
    });
    try {
        ado::Driver &d = cnn.openDriver();
        if (m_statements.facts().transactionalStructure && d.supports(ado::FeatureTransactions) &&
            d.supports(ado::FeatureSavepoints)) {
            if (d.inTransaction()) {
                d.savepoint(savepoint);
                nested = true;
            } else {
                // A table built anew is dropped in the transaction, where its foreign keys can no longer
                // be stopped: they are stopped for the whole change, whose rebuilds check the keys
                // themselves.
                restoreKeys = d.suspendForeignKeys();
                cnn.BeginTrans();
                own = true;
            }
        }
        for (size_t i = 0; i < plan.size(); ++i) {
            if (m_cancel.load())
                ado::raiseAdo(ado::err::OperationCancelled, kAlterSource);
            current = &plan[i];
            refuseCutName(plan[i]);
            if (m_progress)
                m_progress(int(i), int(plan.size()), doneText(plan[i]));
            if (make(plan[i]))
                made.push_back(&plan[i]);
        }
        current = nullptr;
        // A Cancel asked for while the last change was made undoes it too.
        if (m_cancel.load() && (own || nested))
            ado::raiseAdo(ado::err::OperationCancelled, kAlterSource);
        if (own)
            cnn.CommitTrans();
        else if (nested)
            d.releaseSavepoint(savepoint);
        report.ok = true;
    } catch (const ComError &e) {
        report.error = e;
        report.cancelled = m_cancel.load();
        report.row = current ? current->row : 0;
        if (current && current->kind == AlterChange::CreateTable)
            report.step = m_step;
        if (own || nested) {
            try {
                if (own)
                    cnn.RollbackTrans();
                else
                    cnn.openDriver().rollbackToSavepoint(savepoint);
            } catch (const ComError &r) {
                // SQLite undoes a whole transaction itself when a statement in it is interrupted, and then
                // says so when asked to roll it back: nothing of it stays.
                if (!r.description().contains(QLatin1String("no transaction is active"), Qt::CaseInsensitive))
                    report.notUndone = r.description();
            }
        }
    }
    cnn.setStatementWatcher({});
    if (restoreKeys)
        goPast("putting the foreign keys back fails only on a lost connection, which the next statement "
               "reports",
               restoreKeys);
    const bool undone = !report.ok && (own || nested) && report.notUndone.isEmpty();
    for (const AlterChange *c : made)
        (undone ? report.undone : report.done) << (undone ? undoneText(*c) : doneText(*c));
    report.statements = m_sent;
    return report;
}

void AlterExecutor::refuseCutName(const AlterChange &c) const
{
    // PostgreSQL cuts a longer name to its limit with no more than a notice: the table or column would
    // be made under another name than the one given.
    const ado::DialectFacts &facts = m_statements.facts();
    if (facts.engine != ado::DialectFacts::Engine::PostgreSQL || facts.maxIdentifierLength <= 0)
        return;
    QStringList names;
    switch (c.kind) {
    case AlterChange::CreateTable:
        names << c.column;
        for (const NewColumn &column : c.columns)
            names << column.name;
        break;
    case AlterChange::ChangeColumn:
        names << c.newName;
        break;
    case AlterChange::AddColumn:
        names << c.added.name;
        break;
    default:
        break;
    }
    for (const QString &name : names)
        if (const qsizetype bytes = name.toUtf8().size(); bytes > facts.maxIdentifierLength)
            ado::raiseAdo(
                ado::err::ProviderGeneric, kAlterSource,
                QStringLiteral("The name \"%1\" takes %2 bytes: PostgreSQL keeps names of at most %3 "
                               "bytes and would cut it short. Give a shorter name.")
                    .arg(name)
                    .arg(bytes)
                    .arg(facts.maxIdentifierLength));
}

std::shared_ptr<Table> AlterExecutor::table()
{
    if (m_table)
        return m_table;
    if (!m_catalog) {
        m_catalog = std::make_shared<Catalog>();
        m_catalog->setActiveConnection(m_connection);
    }
    if (!m_schema.isEmpty())
        for (const auto &t : m_catalog->Tables())
            if (sameName(t->Name(), m_tableName) && sameName(t->schemaName(), m_schema))
                return m_table = t;
    return m_table = m_catalog->Tables().Item(m_tableName);
}

void AlterExecutor::attempt(const std::function<void()> &step)
{
    ado::Driver &d = m_connection->openDriver();
    if (!d.inTransaction() || !d.supports(ado::FeatureSavepoints)) {
        step();
        return;
    }
    const QString name = QStringLiteral("designer_step");
    d.savepoint(name);
    try {
        step();
    } catch (...) {
        // The step's own failure is what the caller hears of; rolled back to, the savepoint is ended.
        goPastAndClear(
            "the step's own failure is what the user is shown; the transaction it lies in ends the savepoint",
            [&] { d.rollbackToSavepoint(name); });
        throw;
    }
    d.releaseSavepoint(name);
}

void AlterExecutor::runDdl(const QString &sql)
{
    try {
        attempt([&] { m_connection->Execute(sql, nullptr, -1); });
    } catch (const ComError &e) {
        correct(sql, e);
    }
}

void AlterExecutor::correct(const QString &sql, const ComError &refusal)
{
    // A statement stopped by Cancel is not offered for correction.
    if (m_cancel.load() || !m_correction)
        throw refusal;
    const QString corrected = m_correction(sql, refusal);
    if (corrected.isEmpty() || m_cancel.load())
        throw refusal;
    runDdl(corrected);
}

bool AlterExecutor::make(const AlterChange &c)
{
    switch (c.kind) {
    case AlterChange::CreateTable:
        createTable(c);
        return true;
    case AlterChange::DropColumn: {
        auto tbl = table();
        try {
            attempt([&] { tbl->Columns().Delete(c.column); });
        } catch (const ComError &) {
            try {
                runDdl(m_statements.dropColumn(tbl->Name(), c.column));
            } catch (const ComError &e) {
                throw withPrefix(e, QStringLiteral("Can't delete column ") + c.column);
            }
        }
        return true;
    }
    case AlterChange::ChangeColumn:
        changeColumn(c);
        return true;
    case AlterChange::AddColumn:
        addColumn(c);
        return true;
    case AlterChange::AddKey:
        // SQLite's numbered column is the table's primary key already.
        if (c.numbered && c.primary && table()->rebuildsForKeys())
            return false;
        try {
            addKey(c.column, c.primary, c.keyName);
        } catch (const ComError &e) {
            throw withPrefix(e, QStringLiteral("Can't create index ") + c.column);
        }
        return true;
    case AlterChange::DropKeys:
        dropKeys(c);
        return true;
    case AlterChange::DropForeignKey:
        dropForeignKeys(c);
        return true;
    case AlterChange::AddForeignKey:
        addForeignKey(c);
        return true;
    }
    return false;
}

void AlterExecutor::createTable(const AlterChange &c)
{
    const ado::DialectFacts &facts = m_statements.facts();
    const QString name = c.column;
    m_step = QStringLiteral("- Table ") + name;
    if (name.trimmed().isEmpty())
        raiseError(vbErr::InvalidProcedureCall, QStringLiteral("The table has no name."));
    if (!m_catalog) {
        m_catalog = std::make_shared<Catalog>();
        m_catalog->setActiveConnection(m_connection);
    }
    auto made = std::make_shared<Table>();
    made->setName(name);
    made->setSchemaName(m_schema);
    made->setParentCatalog(m_catalog);
    for (const NewColumn &column : c.columns) {
        m_step = QStringLiteral("- Column ") + column.name;
        // No table is made with a column the provider cannot type; a numbered column is the catalog's to
        // make on each engine.
        if (!column.numbered && !column.typeRefusal.isEmpty())
            raiseError(vbErr::InvalidProcedureCall, column.typeRefusal);
        made->Columns().Append(makeColumn(m_catalog, column));
        if (column.key != NewColumn::Key::None) {
            auto index = std::make_shared<Index>();
            index->setName(column.indexName);
            m_step = QStringLiteral("- Index ") + column.indexName;
            index->setUnique(true);
            index->setPrimaryKey(column.key == NewColumn::Key::Primary);
            index->Columns().Append(column.name);
            made->Indexes().Append(index);
        }
    }
    m_step = QStringLiteral("- Table ") + name;
    try {
        if (!facts.catalogMakesTables)
            raiseError(3251, QStringLiteral("The provider's catalog makes no tables."));
        try {
            m_catalog->Tables().Append(made);
        } catch (const ComError &e) {
            // A catalog that takes a column name it cannot read for no column at all is asked once more
            // with every name between double quotes.
            if (!facts.catalogQuotedNamesRetry || e.number() != ado::err::ProviderNotInCollection)
                throw;
            Err().Clear();
            const auto quoted = [](const QString &n) { return u'"' + n + u'"'; };
            for (const auto &column : made->Columns())
                column->setName(quoted(column->Name()));
            for (const auto &index : made->Indexes())
                for (const auto &column : index->Columns())
                    column->setName(quoted(column->Name()));
            m_catalog->Tables().Append(made);
        }
        m_step.clear();
        return;
    } catch (const ComError &e) {
        if (e.number() != 3251)
            throw;
        // The statement names no schema: the table would land in another place than asked for.
        if (!m_schema.isEmpty())
            throw;
    }
    std::vector<AlterStatements::Definition> definitions;
    for (const NewColumn &column : c.columns) {
        if (column.typeText.isEmpty()) {
            m_step = QStringLiteral("- Column ") + column.name;
            raiseError(vbErr::InvalidProcedureCall, column.typeRefusal);
        }
        definitions.push_back({column.name, column.typeText, column.nullable, column.numbered,
                               column.key == NewColumn::Key::Unique, column.key == NewColumn::Key::Primary});
    }
    m_step = QStringLiteral("- Table ") + name;
    runDdl(m_statements.createTable(name, definitions));
    m_catalog->Tables().Refresh();
    // Where the statement declares only the primary key, the unique columns get their indexes after it.
    if (!facts.uniqueInCreate) {
        goPast("a table the catalog does not know yet gets its indexes by statement",
               [&] { m_table = m_catalog->Tables().Item(name); });
        Err().Clear();
        if (!m_table) {
            m_table = std::make_shared<Table>();
            m_table->setName(name);
        }
        for (const NewColumn &column : c.columns)
            if (column.key == NewColumn::Key::Unique) {
                m_step = QStringLiteral("- Index ") + column.indexName;
                addKey(column.name, false, column.indexName);
            }
    }
    m_step.clear();
}

void AlterExecutor::changeColumn(const AlterChange &c)
{
    const ado::DialectFacts &facts = m_statements.facts();
    auto tbl = table();
    const bool renamed = c.newName != c.column;
    const bool modified = c.typeChanged || c.nullChanged;
    if (modified && facts.ownColumnChange) {
        // The engine's own way renames and changes the column in one step, keeping its default,
        // collation and the rows.
        try {
            attempt([&] {
                tbl->ChangeColumn(c.column, c.newName, c.typeChanged ? c.typeText : QString(), c.nullable);
            });
        } catch (const ComError &e) {
            throw withPrefix(e, QStringLiteral("Provider can't alter field"));
        }
        return;
    }
    // The column as it is called when the change comes: renamed first, unless the provider makes the
    // rename part of its change, whose statements name the old and the new column.
    QString current = c.column;
    bool deferred = false;
    if (renamed) {
        try {
            attempt([&] { tbl->Columns().Item(c.column)->setName(c.newName); });
            current = c.newName;
        } catch (const ComError &first) {
            if (facts.columnRename == ado::DialectFacts::Rename::InChange) {
                deferred = true;
            } else {
                const QString statement = m_statements.renameColumn(tbl->Name(), c.column, c.newName);
                // A provider without a statement of its own cannot rename: nothing else of the column is
                // changed either.
                if (statement.isEmpty())
                    throw withPrefix(first, QStringLiteral("Provider can't rename field"));
                try {
                    if (facts.renameResetsDatabase)
                        m_connection->setDefaultDatabase(m_connection->DefaultDatabase());
                    runDdl(statement);
                } catch (const ComError &e) {
                    throw withPrefix(e, QStringLiteral("Provider can't rename field"));
                }
                current = c.newName;
            }
        }
    }
    if (!modified && !deferred)
        return;
    try {
        const QString standard = m_statements.alterColumn(tbl->Name(), c.newName, c.typeText, c.nullable);
        try {
            // The standard statement is tried silently: its refusal leads to the provider's own dialect.
            if (deferred)
                raiseError(3251, QStringLiteral("The rename is part of the provider's own statement."));
            attempt([&] { m_connection->Execute(standard, nullptr, -1); });
        } catch (const ComError &refused) {
            const QStringList statements = m_statements.changeColumn(
                tbl->Name(), {current, c.newName, c.typeText, c.typeChanged, c.nullChanged, c.nullable});
            if (statements.isEmpty()) {
                correct(standard, refused);
                return;
            }
            for (const QString &s : statements)
                runDdl(s);
        }
    } catch (const ComError &e) {
        throw withPrefix(e, QStringLiteral("Provider can't alter field"));
    }
}

void AlterExecutor::addColumn(const AlterChange &c)
{
    const NewColumn &r = c.added;
    auto tbl = table();
    // The new column's key index is the table's primary key exactly when the table has none yet, whichever
    // marker asked for it: a second primary key would be refused and end the whole alter.
    bool hadPrimary = false;
    if (r.key != NewColumn::Key::None) {
        tbl->Indexes().Refresh();
        tbl->Keys().Refresh();
        for (const auto &k : tbl->Keys())
            hadPrimary = hadPrimary || k->Type() == adKeyPrimary;
    }
    appendColumn(*tbl, r);
    if (r.key == NewColumn::Key::None)
        return;
    // SQLite's numbered column is the table's primary key already.
    if (r.numbered && !hadPrimary && tbl->rebuildsForKeys())
        return;
    try {
        addKey(r.name, !hadPrimary, r.indexName);
    } catch (const ComError &e) {
        throw withPrefix(e, QStringLiteral("Can't create index ") + r.name);
    }
}

void AlterExecutor::appendColumn(Table &tbl, const NewColumn &r)
{
    try {
        attempt([&] { tbl.Columns().Append(makeColumn(tbl.catalog(), r)); });
        return;
    } catch (const ComError &e) {
        // SQLite numbers only its INTEGER PRIMARY KEY, which the catalog makes by building the table anew;
        // where it cannot, a statement would add a column that is never numbered.
        if (r.numbered && tbl.rebuildsForKeys())
            throw withPrefix(e, QStringLiteral("Can't add column"));
        // The catalog refuses what it cannot do (a numbered column); the statement is next.
    }
    if (r.typeText.isEmpty())
        throw withPrefix(ComError(vbErr::InvalidProcedureCall, r.typeRefusal, kAlterSource),
                         QStringLiteral("Can't add column"));
    const QString statement = m_statements.addColumn(tbl.Name(), r.name, r.typeText, r.nullable);
    try {
        attempt([&] { m_connection->Execute(statement, nullptr, -1); });
    } catch (const ComError &first) {
        // The provider's own statement where it has one, else the standard one for the user to correct;
        // a refusal that stands is the alter's failure, never a column reported as added.
        try {
            const QString own = m_statements.addColumnRetry(tbl.Name(), r.name, r.typeText, r.nullable);
            if (!own.isEmpty())
                runDdl(own);
            else if (!r.nullable && holdsRows(tbl))
                // No statement of the designer's mends this: the stored rows would need a value.
                throw ComError(first.number(),
                               QStringLiteral("\"%1\" holds rows, and a column that is not nullable needs a "
                                              "value in each of them. Add the column nullable, fill it, then "
                                              "make it not nullable.\n\n")
                                       .arg(tbl.Name()) +
                                   first.description(),
                               first.source(), first.helpFile(), first.helpContext());
            else
                correct(statement, first);
        } catch (const ComError &e) {
            throw withPrefix(e, QStringLiteral("Can't add column"));
        }
    }
    goPastAndClear("the table is altered; its column list is read again when next used",
                   [&] { tbl.Columns().Refresh(); });
}

bool AlterExecutor::holdsRows(Table &tbl)
{
    bool rows = false;
    goPastAndClear("a table whose rows cannot be looked at leaves the refusal to the engine's words",
                   [&] { attempt([&] { rows = tableHoldsRows(*m_connection, tbl.sqlName()); }); });
    return rows;
}

void AlterExecutor::addKey(const QString &column, bool primary, const QString &indexName)
{
    auto tbl = m_table ? m_table : table();
    auto index = std::make_shared<Index>();
    index->setName(indexName);
    index->setUnique(true);
    index->setPrimaryKey(primary);
    index->Columns().Append(column);
    try {
        if (!m_statements.facts().catalogMakesIndexes)
            raiseError(3251, QStringLiteral("The provider's catalog makes no indexes."));
        // A table the catalog does not know (one just made by statement) has no indexes to append to.
        if (!tbl->stored())
            raiseError(3265, QStringLiteral("The catalog does not know the table \"%1\".").arg(tbl->Name()));
        attempt([&] { tbl->Indexes().Append(index); });
        return;
    } catch (const ComError &e) {
        if (e.number() != 3251 && e.number() != 3265)
            throw;
    }
    QStringList columns;
    for (const auto &col : index->Columns())
        columns << col->Name() + (col->SortOrder() == adSortDescending ? QStringLiteral(" DESC") : QString());
    const QString statement = m_statements.addIndex(tbl->Name(), index->Name(), columns, true, primary);
    if (statement.isEmpty())
        raiseError(3251,
                   QStringLiteral("The provider has no statement for the index \"%1\".").arg(index->Name()));
    runDdl(statement);
}

void AlterExecutor::dropKeys(const AlterChange &c)
{
    auto tbl = table();
    if (m_statements.facts().columnKeyInOneStatement) {
        // The index of a column's unique key bears the column's name unless the designer named it.
        QString indexName = c.column;
        goPastAndClear("without the index list the unique key's index is taken to bear the column's name",
                       [&] {
                           for (const auto &ix : tbl->Indexes())
                               if (ix->Unique() && !ix->PrimaryKey() && ix->Columns().Count() == 1 &&
                                   ix->Columns().Item(0)->Name() == c.column)
                                   indexName = ix->Name();
                       });
        runDdl(m_statements.dropColumnKey(tbl->Name(), indexName, c.primary));
        return;
    }
    if (c.primary && tbl->rebuildsForKeys()) {
        // SQLite keeps a primary key in the table's definition (an integer one has no index at all): the
        // table is built anew without it.
        Key key;
        key.setType(adKeyPrimary);
        key.Columns().Append(c.column);
        attempt([&] { tbl->RebuildKey(key, false); });
    }
    // Every index of the column alone goes, unique or not, primary or not. The list is read again after
    // each drop: a table built anew renames the indexes the engine made for the keys of its definition.
    const auto ofColumn = [&]() -> std::shared_ptr<Index> {
        tbl->Indexes().Refresh();
        for (const auto &ix : tbl->Indexes())
            if (ix->Columns().Count() == 1 && sameName(ix->Columns().Item(0)->Name(), c.column))
                return ix;
        return nullptr;
    };
    for (int left = tbl->Indexes().Count(); left > 0; --left) {
        const std::shared_ptr<Index> ix = ofColumn();
        if (!ix)
            break;
        const QString name = ix->Name();
        try {
            attempt([&] { tbl->Indexes().Delete(name); });
        } catch (const ComError &) {
            const QString statement = m_statements.dropIndex(tbl->Name(), name, ix->PrimaryKey());
            if (statement.isEmpty())
                throw;
            runDdl(statement);
        }
    }
}

void AlterExecutor::dropForeignKeys(const AlterChange &c)
{
    auto tbl = table();
    QStringList names;
    for (const auto &key : tbl->Keys())
        if (key->Type() == adKeyForeign && key->Columns().Count() == 1 &&
            key->Columns().Item(0)->Name() == c.column)
            names << key->Name();
    for (const QString &name : names) {
        try {
            attempt([&] { tbl->Keys().Delete(name); });
        } catch (const ComError &) {
            runDdl(m_statements.dropForeignKey(tbl->Name(), name));
        }
    }
}

void AlterExecutor::addForeignKey(const AlterChange &c)
{
    auto tbl = table();
    if (tbl->rebuildsForKeys()) {
        // SQLite has no statement for it: the catalog builds the table anew with the key.
        auto key = std::make_shared<Key>();
        key->setName(c.keyName);
        key->setType(adKeyForeign);
        key->setRelatedTable(c.refTable);
        key->Columns().Append(c.column);
        key->Columns().Item(0)->setRelatedColumn(c.refColumn);
        attempt([&] { tbl->Keys().Append(key); });
        return;
    }
    runDdl(m_statements.addForeignKey(tbl->Name(), c.column, c.refTable, c.refColumn));
}

} // namespace adox
