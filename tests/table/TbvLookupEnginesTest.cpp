// Lookup columns on every engine: each key shows the text of the lookup row that Find finds for it,
// whether the lookup is small enough to be read at once or searched key by key; a change made in the
// lookup's own table control shows at the next fill of the grid.
#include "Column.h"
#include "Columns.h"
#include "Conversions.h"
#include "Field.h"
#include "FlexGrid.h"
#include "FormLocator.h"
#include "TableHarness.h"
#include "TestEngines.h"

namespace {

// Over the most rows a lookup is read at once for.
constexpr int manyOwners = 1500;

class TbvLookupEngineTest : public ::testing::TestWithParam<Engine>, public TableHarnessBase
{
protected:
    void SetUp() override
    {
        setUpHarness();
        const Engine &e = GetParam();
        m_cnn = connectEngine(
            e, m_dir->path(),
            {QStringLiteral("lk_items"), QStringLiteral("lk_kinds"), QStringLiteral("lk_owners")});
        run(QStringLiteral("CREATE TABLE lk_kinds (code %1 PRIMARY KEY, label %1)").arg(e.textType));
        run(QStringLiteral("INSERT INTO lk_kinds VALUES ('ab', 'Alpha'), ('cd', 'Delta'), ('ef', NULL)"));
        run(QStringLiteral("CREATE TABLE lk_owners (id INT PRIMARY KEY, name %1)").arg(e.textType));
        for (int block = 0; block < manyOwners / 500; ++block) {
            QStringList rows;
            for (int i = 1; i <= 500; ++i)
                rows << QStringLiteral("(%1, 'owner %1')").arg(block * 500 + i);
            run(QStringLiteral("INSERT INTO lk_owners VALUES ") + rows.join(u','));
        }
        run(QStringLiteral("CREATE TABLE lk_items (id INT PRIMARY KEY, kind %1, owner_id INT)")
                .arg(e.textType));
        run(QStringLiteral("INSERT INTO lk_items VALUES (1, 'ab', 1), (2, 'CD', 1499), (3, 'zz', 1501), "
                           "(4, NULL, NULL), (5, 'ef', 2)"));

        // Each lookup in a table control on a form of its own, found by name through the connection.
        m_kinds = lookupTable(QStringLiteral("frmKinds"), QStringLiteral("lk_kinds"));
        m_owners = lookupTable(QStringLiteral("frmOwners"), QStringLiteral("lk_owners"));
        FormLocator::instance().registerConnection(m_cnn.get(), [this](const QString &name) -> QObject * {
            for (const QPointer<Form> &f : m_forms)
                if (f && f->objectName() == name)
                    return f.data();
            return nullptr;
        });
        m_form = newForm();
        m_tbv = addTable(m_form);
        column(QStringLiteral("id"));
        lookup(column(QStringLiteral("kind")), QStringLiteral("frmKinds"), QStringLiteral("code"),
               QStringLiteral("label"));
        lookup(column(QStringLiteral("owner_id")), QStringLiteral("frmOwners"), QStringLiteral("id"),
               QStringLiteral("name"));
        m_tbv->setSqlOrderBy(QStringLiteral("id"));
        openTable(m_tbv, QStringLiteral("lk_items"));
        waitForFetch(m_tbv);
    }
    void TearDown() override
    {
        FormLocator::instance().unregisterConnection(m_cnn.get());
        tearDownHarness();
    }

    void run(const QString &sql) { m_cnn->Execute(sql); }

    tbv *lookupTable(const QString &form, const QString &table)
    {
        tbv *t = addTable(newForm(form), QStringLiteral("tbv1"));
        t->setDisplayAll(true);
        openTable(t, table);
        waitForFetch(t);
        return t;
    }
    Column *column(const QString &field)
    {
        Column *c =
            qobject_cast<Column *>(m_tbv->Aux(Variant(SafeArray::fromList({Variant(int32_t(4))}))).object());
        c->setFieldName(field);
        c->setWidth(1200);
        return c;
    }
    static void lookup(Column *c, const QString &form, const QString &key, const QString &display)
    {
        c->setForeignFormName(form);
        c->setForeignTbvName(QStringLiteral("tbv1"));
        c->setForeignFieldName(key);
        c->setForeignDisplayFieldName(display);
    }
    // Writes `text` into `field` of the lookup record whose `key` is `value`, through its table control.
    static void change(tbv *t, const QString &criteria, const QString &field, const QString &text)
    {
        const std::shared_ptr<ado::Recordset> rs = t->Recordset();
        rs->Find(criteria, 0, ado::adSearchForward, Variant(int32_t(ado::adBookmarkFirst)));
        ASSERT_FALSE(rs->EOF_()) << criteria.toStdString();
        rs->Fields().Item(field)->setValue(Variant(text));
        rs->Update();
    }

    QPointer<tbv> m_kinds, m_owners;
};

} // namespace

TEST_P(TbvLookupEngineTest, EachKeyShowsTheTextOfTheRowFindFinds)
{
    ASSERT_EQ(m_tbv->Columns()->Item(Variant("kind"))->GetForeignTbv(), m_kinds.data());
    ASSERT_EQ(m_tbv->Columns()->Item(Variant("owner_id"))->GetForeignTbv(), m_owners.data());
    // kind: a lookup of three rows; owner_id: one of more rows than are read at once.
    const struct
    {
        int row;
        QStringList cells;
    } cases[] = {
        {1, {"1", "Alpha", "owner 1"}},
        // Find compares texts without regard to case; the last owner but one is found as well.
        {2, {"2", "Delta", "owner 1499"}},
        // Keys the lookups lack are marked.
        {3, {"3", "? zz", "? 1501"}},
        // No key, no text.
        {4, {"4", "", ""}},
        // A lookup row without a text shows none, which is not "missing".
        {5, {"5", "", "owner 2"}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.row);
        EXPECT_EQ(gridRow(m_tbv, k.row), k.cells);
    }
    // The current record's column values, read apart from the grid's painting clone.
    EXPECT_EQ(m_tbv->Columns()->Item(Variant("kind"))->DisplayValue(), Variant("Alpha"));
    EXPECT_EQ(m_tbv->Columns()->Item(Variant("owner_id"))->DisplayValue(), Variant("owner 1"));
}

TEST_P(TbvLookupEngineTest, ALookupChangedInItsOwnWindowShowsAtTheNextFill)
{
    ASSERT_EQ(gridRow(m_tbv, 1), QStringList({"1", "Alpha", "owner 1"}));
    // Changed and filled again without a turn of the event loop in between.
    change(m_kinds, QStringLiteral("code = 'ab'"), QStringLiteral("label"), QStringLiteral("Alpha 2"));
    change(m_owners, QStringLiteral("id = 1"), QStringLiteral("name"), QStringLiteral("first owner"));
    m_tbv->Refresh(3);
    EXPECT_EQ(gridRow(m_tbv, 1), QStringList({"1", "Alpha 2", "first owner"}));
    // A key that was missing shows once the lookup has its row.
    m_cnn->Execute(QStringLiteral("UPDATE lk_items SET kind = 'cd' WHERE id = 3"));
    m_tbv->Refresh(tbv::WithRecordSource);
    waitForFetch(m_tbv);
    processEvents();
    EXPECT_EQ(gridRow(m_tbv, 3), QStringList({"3", "Delta", "? 1501"}));
}

INSTANTIATE_TEST_SUITE_P(Engines, TbvLookupEngineTest, ::testing::ValuesIn(engines()),
                         [](const auto &info) { return std::string(info.param.name); });
