// The designer's create and structure reading on every engine: a table made from design rows reads
// back as the same design.
#include "Catalog.h"
#include "ComError.h"
#include "ConnectionEngine.h"
#include "Conversions.h"
#include "TableDesignCatalog.h"
#include "TestEngines.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace TableDesign;

namespace {

// Each test runs once for every engine in the list at the end. SetUp opens the connection and
// reads the types that engine offers, and the design rows are then built against that list.
class DesignEngines : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        m_cnn = connect();
        // Tables from a run that was broken off would make the create steps fail. The drop itself
        // fails when there is no such table, which is why that error is passed over.
        for (const char *t : {"dz_design", "dz_bad"})
            goPastAndClear("a table left by an earlier run, or none",
                           [&] { run(m_cnn, QStringLiteral("DROP TABLE %1").arg(QString::fromLatin1(t))); });
        const Engine &e = GetParam();
        // An engine reached through a driver file is named by that file with a leading "~", any
        // other by its provider; the type list and the dialect are both chosen by this name.
        const QString driverName = e.driverFile ? QStringLiteral("~") + QString::fromLatin1(e.driverFile)
                                                : QString::fromLatin1(e.provider);
        m_types = BuildTypeList(*m_cnn, driverName, ado::providerDialect(driverName, ado::dbmsName(*m_cnn)));
    }
    // Needs m_types, so rows can only be built once SetUp has run.
    DesignRow row(const QString &name, const QString &label, Variant size, bool nullable, KeyMarker unique)
    {
        DesignRow r;
        r.name = name;
        r.typeLabel = label;
        // Stays -1 when the engine has no type for the label. Otherwise the label and the code are
        // both replaced by the engine's own, so a row may carry another label than the one asked
        // for.
        r.typeCode = -1;
        if (const auto known = m_types.resolve(label))
            std::tie(r.typeLabel, r.typeCode) = *known;
        r.size = size;
        r.nullable = nullable;
        r.unique = unique;
        return r;
    }
    TypeCatalog m_types;
};

} // namespace

TEST_P(DesignEngines, CreateFromDesignRowsReadsBackTheSame)
{
    // Covers a numbered key, a sized and unique text, plain nullable columns and a name with a
    // double quote in it, which fails unless names are quoted and escaped on the way in and out.
    const std::vector<DesignRow> rows = {
        row("id", "AutoNumber", Variant::null(), false, KeyMarker::Primary),
        row("name", "VARCHAR", 30, false, KeyMarker::Unique),
        row("qty", "Long", Variant::null(), true, KeyMarker::None),
        row("born", "Date", Variant::null(), true, KeyMarker::None),
        row("we\"ird", "Double", Variant::null(), true, KeyMarker::None),
    };
    auto catalog = std::make_shared<adox::Catalog>();
    catalog->setActiveConnection(m_cnn);
    try {
        CreateByCatalog(catalog, m_types, QStringLiteral("dz_design"), rows);
        // An index that lets values repeat (as a foreign key's is) makes no column unique.
        run(m_cnn, QStringLiteral("CREATE INDEX dz_design_qty ON dz_design (qty)"));
    } catch (const ComError &e) {
        // Ends the test with the engine's own message, since reading the table back would only add
        // failures that follow from this one.
        FAIL() << e.description().toStdString();
    }
    const std::vector<DesignRow> read =
        ReadSchemaStructure(*m_cnn, m_types, QString(), QString(), "dz_design");
    // Must stop the test on a mismatch, because the loop below uses the same index in both lists.
    ASSERT_EQ(read.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name.toStdString());
        EXPECT_EQ(read[i].name, rows[i].name);
        // Positions count from 1, the vector from 0.
        EXPECT_EQ(read[i].position, int(i) + 1);
        // For qty this also shows that the index added above was not taken for a unique one.
        EXPECT_EQ(read[i].unique, rows[i].unique);
        // The SQLite ODBC driver does not tell a numbered column from the others.
        if (QString::fromLatin1(GetParam().name) != QLatin1String("SQLite_ODBC")) {
            // Only whether the code is 0, the mark of a numbered column, is compared, not the code
            // itself.
            EXPECT_EQ(read[i].typeCode == 0, rows[i].typeCode == 0) << "numbered";
        }
        // The numbered key too, which MariaDB's driver lists as nullable (the SQLite ODBC driver lists
        // a rowid key as SQLite declares it: nullable, though it never holds NULL).
        if (i > 0 || QString::fromLatin1(GetParam().name) != QLatin1String("SQLite_ODBC")) {
            EXPECT_EQ(read[i].nullable, rows[i].nullable);
        }
    }
    // The size is a Variant; converting it first makes the comparison independent of the numeric
    // type a driver returns.
    EXPECT_EQ(CLng(read[1].size), 30);
    // The type read back must still take exactly one parameter, the length, or the size 30 would
    // have no place in a new CREATE TABLE.
    EXPECT_EQ(m_types.TypeParamCount(read[1].typeCode, read[1].typeLabel), 1)
        << read[1].typeLabel.toStdString();
}

TEST_P(DesignEngines, BadDesignsChangeNothing)
{
    auto catalog = std::make_shared<adox::Catalog>();
    catalog->setActiveConnection(m_cnn);
    // Each design has a single fault that must be found before a table exists. The names "a" and
    // "A" count as duplicates because they differ only in case.
    const struct
    {
        const char *what;
        std::vector<DesignRow> rows;
    } cases[] = {
        {"two Primary rows",
         {row("a", "Long", Variant::null(), false, KeyMarker::Primary),
          row("b", "Long", Variant::null(), false, KeyMarker::Primary)}},
        {"duplicate names",
         {row("a", "Long", Variant::null(), true, KeyMarker::None),
          row("A", "Long", Variant::null(), true, KeyMarker::None)}},
        {"a size that is not a number", {row("a", "Text", QStringLiteral("x"), true, KeyMarker::None)}},
    };
    for (const auto &c : cases) {
        // Any error number will do, since the faults are of different kinds; what matters is that
        // the create step does not succeed.
        EXPECT_NE(errorOf([&] { CreateByCatalog(catalog, m_types, QStringLiteral("dz_bad"), c.rows); }), 0)
            << c.what;
        // The list is read again from the database, so a table that was made in spite of the error
        // could not be missed through an outdated list.
        catalog->Tables().Refresh();
        EXPECT_EQ(errorOf([&] { catalog->Tables().Item(QStringLiteral("dz_bad")); }), ado::err::ItemNotFound)
            << c.what;
    }
}

TEST_P(DesignEngines, ReferenceListReadsByTableAndIndex)
{
    // Made in the reverse of the order the list reads in, tables and indexes alike.
    for (const char *t : {"dz_zref", "dz_mref", "dz_aref"}) {
        const QString table = QString::fromLatin1(t);
        goPastAndClear("a table left by an earlier run, or none", [&] { run(m_cnn, "DROP TABLE " + table); });
        // Column b stands before a, and its index is made first, so neither the order of columns
        // nor that of creation gives the expected result.
        run(m_cnn, QStringLiteral("CREATE TABLE %1 (id INTEGER NOT NULL PRIMARY KEY, b INTEGER, a INTEGER)")
                       .arg(table));
        run(m_cnn, QStringLiteral("CREATE UNIQUE INDEX %1_ix_b ON %1 (b)").arg(table));
        run(m_cnn, QStringLiteral("CREATE UNIQUE INDEX %1_ix_a ON %1 (a)").arg(table));
    }
    QStringList labels;
    // Entries ending in ".id" come from the primary keys and are left out, so only the two named
    // indexes of each table are compared.
    for (const auto &[label, value] : ReadReferenceList(*m_cnn, QString(), QString()))
        // Only this test's tables: a driver may list every database's indexes, other tests' among them.
        if (QRegularExpression(QStringLiteral("^dz_[amz]ref\\.")).match(label).hasMatch() &&
            !label.endsWith(QLatin1String(".id")))
            labels << label;
    // A label is the table and the indexed column, but the order within a table follows the index
    // name: _ix_a comes before _ix_b.
    EXPECT_EQ(labels,
              QStringList({"dz_aref.a", "dz_aref.b", "dz_mref.a", "dz_mref.b", "dz_zref.a", "dz_zref.b"}));
}

INSTANTIATE_TEST_SUITE_P(Engines, DesignEngines, ::testing::ValuesIn(engines()),
                         [](const ::testing::TestParamInfo<Engine> &info) {
                             // This becomes part of the test's name, so an engine's name may hold
                             // only letters, digits and underscores, and no two may be the same.
                             return std::string(info.param.name);
                         });
