// The field controls' data on each engine: Boolean columns as the check box takes them, and a stored
// OLE object in a binary column read back byte for byte.
#include "FieldTestSupport.h"

#include "StoredOleObject.h"
#include "TestEngines.h"
#include "chk.h"

namespace {

// One row for each engine the tests can run on. An engine added to engines() needs a row here
// under the same name, or typesOf() fails the test.
struct EngineTypes
{
    const char *engine;
    const char *boolean;
    const char *binary;
    // The provider reports a NOT NULL column as one that may not be Null (the SQLite ODBC driver
    // calls every column nullable, and the box then follows it).
    bool reportsNotNull;
};

// The types each engine takes for a Boolean and for bytes of any length.
const EngineTypes &typesOf(const Engine &e)
{
    // Static because the function hands out a reference to a row, which has to outlive the call.
    static const EngineTypes types[] = {
        {"SQLite", "BOOLEAN", "BLOB", true},
        {"PostgreSQL", "BOOLEAN", "BYTEA", true},
        {"MariaDB_ODBC", "BIT(1)", "LONGBLOB", true},
        {"SQLite_ODBC", "BOOLEAN", "BLOB", false},
    };
    for (const auto &t : types)
        if (QLatin1String(t.engine) == QLatin1String(e.name))
            return t;
    // ADD_FAILURE marks the test as failed without leaving the function, so a valid row must still
    // be returned; the first one serves.
    ADD_FAILURE() << "no types for " << e.name;
    return types[0];
}

class FieldEngines : public EngineFixture
{
protected:
    // The DROP runs only for server engines, where a table of an earlier run may still exist and
    // would make the CREATE fail. For the other engines the table must not exist yet in the test's
    // database.
    void dropAndCreate(const QString &table, const QString &columns)
    {
        if (GetParam().server)
            run(m_cnn, QStringLiteral("DROP TABLE IF EXISTS %1").arg(table));
        run(m_cnn, QStringLiteral("CREATE TABLE %1 (%2)").arg(table, columns));
    }
};

} // namespace

TEST_P(FieldEngines, BooleanColumnsGiveTheCheckBoxItsValuesAndNullability)
{
    const EngineTypes &types = typesOf(GetParam());
    // %2 is used twice, so both columns get the same Boolean type and differ only in NOT NULL.
    dropAndCreate(QStringLiteral("chk_flags"),
                  QStringLiteral("id %1, done %2, paid %2 NOT NULL")
                      .arg(QLatin1String(GetParam().autoKey), QLatin1String(types.boolean)));
    // A single record carries both cases: a Null in the nullable column and True in the other. The
    // key is left to the engine.
    run(m_cnn, QStringLiteral("INSERT INTO chk_flags (done, paid) VALUES (NULL, TRUE)"));
    auto rs = openTable(m_cnn, QStringLiteral("SELECT * FROM chk_flags"));
    TestTable table;
    for (const char *name : {"id", "done", "paid"})
        table.addColumn(QString::fromLatin1(name), rs->Fields().Item(QString::fromLatin1(name)));

    const struct
    {
        const char *column;
        bool nullable;
        // What the box stands for when it has no value: Null where the column takes it, False
        // where the provider reports NOT NULL.
        Variant nullValue;
        Qt::CheckState shown;
    } cases[] = {
        {"done", true, Variant::null(), Qt::PartiallyChecked},
        {"paid", !types.reportsNotNull, types.reportsNotNull ? Variant(false) : Variant::null(), Qt::Checked},
    };
    for (const auto &c : cases) {
        chk box;
        // The name has to be set before Register, since the box is joined to the column that bears
        // its name.
        box.setObjectName(QString::fromLatin1(c.column));
        int16_t index = -1;
        static_cast<_IFtbControl &>(box).Register(&table, index);
        ASSERT_TRUE(box.Joined()) << c.column;
        EXPECT_EQ(box.FalseValue(), Variant(false)) << c.column;
        EXPECT_EQ(box.TrueValue(), Variant(true)) << c.column;
        EXPECT_EQ(box.Nullable(), c.nullable) << c.column;
        EXPECT_EQ(box.NullValue(), c.nullValue) << c.column;
        // Record values go in through the same interface the table control uses; the Null of
        // "done" must show as the third, partial state.
        static_cast<_IFtbControl &>(box).setValue(rs->Fields().Item(QString::fromLatin1(c.column))->Value());
        EXPECT_EQ(box.box()->checkState(), c.shown) << c.column;
    }
}

TEST_P(FieldEngines, AStoredOleObjectReadsBackByteForByte)
{
    const EngineTypes &types = typesOf(GetParam());
    dropAndCreate(
        QStringLiteral("ole_items"),
        QStringLiteral("id %1, obj %2").arg(QLatin1String(GetParam().autoKey), QLatin1String(types.binary)));
    QByteArray stream;
    // Only the low byte of i * 7 is kept: i = 37 gives 259, stored as 3. As 7 and 256 share no
    // factor, the stream runs through all 256 byte values, zeros and high bytes included, so a
    // stop at a zero or a text conversion on the way would show.
    for (int i = 0; i < 5000; ++i)
        stream.append(char(i * 7));
    const QByteArray value =
        StoredOleObject::Compose(StoredOleObject::KindEmbedded, QStringLiteral("Bitmap Image"),
                                 QStringLiteral("Paint.Picture"), stream);
    auto rs = openTable(m_cnn, QStringLiteral("SELECT * FROM ole_items"));
    rs->AddNew();
    rs->Fields().Item(QStringLiteral("obj"))->setValue(Variant::byteArray(value));
    rs->Update();
    rs->Close();

    // Read with a query of its own after the recordset is closed, so the bytes come from the
    // database and not from the recordset that wrote them.
    const Variant back = scalar(QStringLiteral("SELECT obj FROM ole_items"));
    ASSERT_TRUE(back.isByteArray());
    EXPECT_EQ(back.arrayValue().bytes(), value);
    const auto parts = StoredOleObject::Parse(back);
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->typeName, QStringLiteral("Bitmap Image"));
    EXPECT_EQ(parts->className, QStringLiteral("Paint.Picture"));
    EXPECT_EQ(parts->stream, stream);
}

// The engine's name becomes part of the test's name, where GoogleTest takes only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Engines, FieldEngines, ::testing::ValuesIn(engines()),
                         [](const auto &info) { return std::string(info.param.name); });
