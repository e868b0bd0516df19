// A stored OLE object in a binary column of each engine: a text field joined to a table control shows
// it, its OLE window holds it byte for byte, and an object pasted into another record's window is
// written back to the server as the same bytes.
#include "Column.h"
#include "Columns.h"
#include "Controls.h"
#include "Extender.h"
#include "Field.h"
#include "MenuItem.h"
#include "OleTestSupport.h"
#include "StoredOleObject.h"
#include "TableHarness.h"
#include "TestEngines.h"
#include "txt.h"

#include <QApplication>
#include <QClipboard>

namespace {

const char *binaryType(const Engine &e)
{
    const QLatin1String name(e.name);
    if (name.startsWith(QLatin1String("PostgreSQL")))
        return "BYTEA";
    if (name.startsWith(QLatin1String("MariaDB")))
        return "LONGBLOB";
    return "BLOB";
}

class OleEngineTest : public EngineFixture, public TableHarnessBase
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        setUpHarness();
        QGuiApplication::clipboard()->clear();
        errors = std::make_unique<ErrorDialogWatcher>();
    }
    void TearDown() override
    {
        EXPECT_EQ(errors->count(), 0) << errors->descriptions.join(u'\n').toStdString();
        errors.reset();
        tearDownHarness();
        EngineFixture::TearDown();
    }

    QByteArray objOf(int id)
    {
        const Variant v = scalar(QStringLiteral("SELECT obj FROM ole_items WHERE id = %1").arg(id));
        return v.isByteArray() ? v.arrayValue().bytes() : QByteArray();
    }

    std::unique_ptr<ErrorDialogWatcher> errors;
};

} // namespace

TEST_P(OleEngineTest, AnObjectIsShownAndWrittenBackByteForByte)
{
    // The SQLite ODBC driver reports a BLOB column as a bounded binary type, which the field shows as
    // text: only a long binary column holds stored objects.
    if (QLatin1String(GetParam().name) == QLatin1String("SQLite_ODBC"))
        GTEST_SKIP() << "the driver reports BLOB as a bounded binary column";
    // The description the registry gives the class is the name the object was stored with.
    describeOleClass(QStringLiteral("Paint.Picture"), QStringLiteral("Bitmap Image"));

    if (GetParam().server)
        run(EngineFixture::m_cnn, QStringLiteral("DROP TABLE IF EXISTS ole_items"));
    run(EngineFixture::m_cnn, QStringLiteral("CREATE TABLE ole_items (id INTEGER PRIMARY KEY, obj %1)")
                                  .arg(QLatin1String(binaryType(GetParam()))));
    QByteArray stream;
    // Every byte value, NUL included, and more than a page of them.
    for (int i = 0; i < 70000; ++i)
        stream.append(char((i * 7 + i / 256) & 0xFF));
    const QByteArray picture =
        StoredOleObject::Compose(StoredOleObject::KindEmbedded, QStringLiteral("Bitmap Image"),
                                 QStringLiteral("Paint.Picture"), stream);
    {
        auto rs = EngineFixture::openTable(EngineFixture::m_cnn, QStringLiteral("SELECT * FROM ole_items"));
        rs->AddNew();
        rs->Fields().Item(QStringLiteral("id"))->setValue(Variant(int32_t(1)));
        rs->Fields().Item(QStringLiteral("obj"))->setValue(Variant::byteArray(picture));
        rs->Update();
        rs->AddNew();
        rs->Fields().Item(QStringLiteral("id"))->setValue(Variant(int32_t(2)));
        rs->Update();
        rs->Close();
    }

    m_form = newForm();
    m_tbv = addTable(m_form);
    txt *f = addObjectField(m_form);
    ASSERT_NE(f, nullptr);
    m_tbv->setDisplayAll(true);
    openInKeyOrder(m_tbv, EngineFixture::m_cnn, QStringLiteral("ole_items"));

    EXPECT_EQ(f->VarType(), 8209);
    EXPECT_EQ(f->Text(), QStringLiteral("(Bitmap Image)"));
    frmOLE *w = clickOleButton(f);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Value(), Variant::byteArray(picture));
    w->menu(QStringLiteral("mnuECopy"))->action()->trigger();
    clickOleButton(f);
    EXPECT_FALSE(m_tbv->Dirty());

    m_tbv->MoveToGridRow(2);
    EXPECT_EQ(f->Text(), QString());
    w = clickOleButton(f);
    ASSERT_NE(w, nullptr);
    w->menu(QStringLiteral("mnuEPaste"))->action()->trigger();
    clickOleButton(f);
    EXPECT_TRUE(m_tbv->Dirty());
    bool ok = false;
    m_tbv->SaveRecord(ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(objOf(2), picture);
    EXPECT_EQ(objOf(1), picture);
}

INSTANTIATE_TEST_SUITE_P(Engines, OleEngineTest, ::testing::ValuesIn(engines()),
                         [](const auto &info) { return std::string(info.param.name); });
