// The catalog's changes as DDL on every engine: a table whose name needs quoting, on PostgreSQL in a
// schema that is not the default one while a table of the same name lies in the default schema.

#include "TestEngines.h"

#include "Catalog.h"
#include "Conversions.h"
#include "Driver.h"

using namespace ado;

namespace {

const QString kTable = QStringLiteral("Order \"Line\" Items");
const QString kRenamed = QStringLiteral("Renamed \"Line\" Items");
const QString kChild = QStringLiteral("adox child");

// Takes any collection that can be looped over and whose items point to something with a Name(),
// so it serves columns and indexes alike.
QStringList names(const auto &collection)
{
    QStringList out;
    for (const auto &item : collection)
        out << item->Name();
    return out;
}

class AdoxEngine : public EngineFixture
{
protected:
    // PostgreSQL: a schema of its own, with a space and a quote in its name; elsewhere none.
    QString schema() const
    {
        // An empty schema has a second use: qualified() then leaves out the prefix, and the test
        // skips its steps for the table in the default schema.
        return QLatin1String(GetParam().name) == QLatin1String("PostgreSQL")
                   ? QStringLiteral("adox \"Shop\" s")
                   : QString();
    }
    QString quote(const QString &name) const { return quoteIdentifier(m_cnn->driver()->dialect(), name); }
    QString qualified(const QString &name) const
    {
        // Schema and table are quoted one by one, because quoting the joined text would make the
        // dot part of a single name.
        return schema().isEmpty() ? quote(name) : quote(schema()) + u'.' + quote(name);
    }
    // Compares the schema as well as the name, since on PostgreSQL the default schema holds a
    // table of the same name. A miss records a failure but does not stop the test, so callers must
    // check for null before going on.
    std::shared_ptr<adox::Table> table(adox::Catalog &catalog, const QString &name) const
    {
        for (const auto &t : catalog.Tables())
            if (t->Name() == name && t->schemaName() == schema())
                return t;
        ADD_FAILURE() << "no table " << name.toStdString() << " in " << schema().toStdString();
        return nullptr;
    }
};

TEST_P(AdoxEngine, ChangesReachTheTableInItsOwnSchema)
{
    const bool pg = !schema().isEmpty();
    // Clears what an interrupted run may have left. The child goes first because its foreign key
    // refers to the renamed table, which could not be dropped before it.
    for (const QString &t : {kChild, kRenamed, kTable})
        run(m_cnn, QStringLiteral("DROP TABLE IF EXISTS ") + qualified(t));
    if (pg) {
        // The test does not drop the schema at its end, so a later run finds it already there.
        run(m_cnn, QStringLiteral("CREATE SCHEMA IF NOT EXISTS ") + quote(schema()));
        // The same name in the default schema must stay untouched.
        run(m_cnn, QStringLiteral("DROP TABLE IF EXISTS ") + quote(kTable));
        run(m_cnn, QStringLiteral("CREATE TABLE %1 (id INT PRIMARY KEY)").arg(quote(kTable)));
    }
    run(m_cnn, QStringLiteral("CREATE TABLE %1 (id INT PRIMARY KEY, qty INT, note %2)")
                   .arg(qualified(kTable), QLatin1String(GetParam().textType)));
    run(m_cnn, QStringLiteral("INSERT INTO %1 (id, qty, note) VALUES (1, 5, 'a'), (2, 7, 'b')")
                   .arg(qualified(kTable)));

    auto catalog = std::make_shared<adox::Catalog>();
    catalog->setActiveConnection(m_cnn);
    auto t = table(*catalog, kTable);
    ASSERT_TRUE(t);
    EXPECT_EQ(names(t->Columns()), (QStringList{"id", "qty", "note"}));

    // Columns: renamed, added and dropped again.
    const QString menge = QStringLiteral("Menge \"x\"");
    // The new name holds quotes too, so the rename works only if the column name is quoted in the
    // statement.
    t->Columns().Item(QStringLiteral("qty"))->setName(menge);
    t->Columns().Append(QStringLiteral("added col"), adVarWChar, 20);
    // Indexes: made and dropped by name.
    auto index = std::make_shared<adox::Index>();
    index->setName(QStringLiteral("ix \"note\""));
    index->setUnique(true);
    index->Columns().Append(QStringLiteral("note"));
    t->Indexes().Append(index);
    // Finding the row with 7 under the new name shows that the column was renamed with its data
    // and not made anew.
    EXPECT_EQ(
        CLng(scalar(
            QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = 7").arg(qualified(kTable), quote(menge)))),
        1);
    // A second catalog on its own connection reads what the database holds, not what the first
    // catalog's collections remember.
    auto fresh = std::make_shared<adox::Catalog>();
    fresh->setActiveConnection(connect());
    auto seen = table(*fresh, kTable);
    ASSERT_TRUE(seen);
    EXPECT_EQ(names(seen->Columns()), (QStringList{"id", menge, "note", "added col"}));
    EXPECT_TRUE(names(seen->Indexes()).contains(QStringLiteral("ix \"note\"")));
    t->Indexes().Delete(QStringLiteral("ix \"note\""));
    t->Columns().Delete(QStringLiteral("added col"));

    // The table itself renamed.
    t->setName(kRenamed);
    // Both rows must have come along under the new name.
    EXPECT_EQ(CLng(scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(qualified(kRenamed)))), 2);
    if (pg) {
        // The table in the default schema still answers to the old name and is still empty. Had
        // the rename hit it instead, this query would fail.
        EXPECT_EQ(CLng(scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(quote(kTable)))), 0);
    }

    // A new table beside it with a numbered key, a unique key and a foreign key to it, then dropped.
    auto child = std::make_shared<adox::Table>();
    child->setName(kChild);
    child->setSchemaName(schema());
    child->setParentCatalog(catalog);
    auto id = std::make_shared<adox::Column>();
    id->setName(QStringLiteral("id"));
    id->setType(adInteger);
    id->Properties().Item(QStringLiteral("Autoincrement")).setValue(true);
    child->Columns().Append(id);
    child->Columns().Append(QStringLiteral("line"), adInteger);
    child->Columns().Append(QStringLiteral("code"), adVarWChar, 10);
    auto unique = std::make_shared<adox::Key>();
    unique->setName(QStringLiteral("uq code"));
    unique->setType(adox::adKeyUnique);
    unique->Columns().Append(QStringLiteral("code"));
    child->Keys().Append(unique);
    auto foreign = std::make_shared<adox::Key>();
    foreign->setName(QStringLiteral("fk line"));
    foreign->setType(adox::adKeyForeign);
    // The key refers to the parent by its new name. The related column belongs to the key's own
    // column, so it can be set only after that column has been appended.
    foreign->setRelatedTable(kRenamed);
    foreign->Columns().Append(QStringLiteral("line"));
    foreign->Columns().Item(0)->setRelatedColumn(QStringLiteral("id"));
    child->Keys().Append(foreign);
    // The table is described in full before this append, so its columns, numbering and keys are
    // there when it is created.
    catalog->Tables().Append(child);
    run(m_cnn, QStringLiteral("INSERT INTO %1 (line, code) VALUES (1, 'x')").arg(qualified(kChild)));
    EXPECT_EQ(CLng(scalar(QStringLiteral("SELECT MAX(id) FROM %1").arg(qualified(kChild)))), 1);
    // The child goes before the table its foreign key refers to.
    catalog->Tables().Delete(kChild);
    catalog->Tables().Delete(kRenamed);
    EXPECT_ANY_THROW(scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(qualified(kRenamed))));
    // The catalog's deletes were for the other schema, so this table has to be dropped by hand.
    if (pg)
        run(m_cnn, QStringLiteral("DROP TABLE ") + quote(kTable));
}

INSTANTIATE_TEST_SUITE_P(Engines, AdoxEngine, ::testing::ValuesIn(engines()),
                         [](const ::testing::TestParamInfo<Engine> &info) {
                             // The engine's name becomes part of the test's name, where GoogleTest
                             // accepts no spaces or punctuation.
                             return std::string(info.param.name);
                         });

} // namespace
