// The binary-object window of a form view's binary field, open while the user switches to grid view, on
// every engine's binary type (SQLite BLOB, PostgreSQL bytea, MariaDB BLOB through ODBC): the switch shows
// no error and writes nothing, and the stored bytes stay as they were.
#include "Column.h"
#include "Columns.h"
#include "Conversions.h"
#include "Extender.h"
#include "FlexGrid.h"
#include "TableHarness.h"
#include "TestEngines.h"
#include "Toolbar.h"
#include "frmOLE.h"
#include "txt.h"
#include "vsc.h"

#include <QApplication>
#include <QTest>

namespace {

// Puts three rows into a new table (plain bytes, an object's header and NULL) and opens it in a
// table control on a form. For each row the test goes to form view, opens the field's window with
// F4 and switches to grid view through the toolbar. The column is read as hex text by SQL before
// the first switch and after the last, so the comparison does not depend on what the control
// shows.
class TbvBinaryWindowTest : public EngineFixture, public TableHarnessBase
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        setUpHarness();
        const bool pg = QString::fromLatin1(GetParam().name) == QLatin1String("PostgreSQL");
        const bool maria = QString::fromLatin1(GetParam().name).startsWith(QLatin1String("MariaDB"));
        // A table left on the server by an earlier run would make CREATE TABLE fail.
        if (GetParam().server)
            run(EngineFixture::m_cnn, QStringLiteral("DROP TABLE IF EXISTS bins"));
        run(EngineFixture::m_cnn, QStringLiteral("CREATE TABLE bins (id INT PRIMARY KEY, data %1)")
                                      .arg(pg      ? QStringLiteral("BYTEA")
                                           : maria ? QStringLiteral("LONGBLOB")
                                                   : QStringLiteral("BLOB")));
        // Bytes that are no stored object, and a stored object's header.
        const QString plain = pg ? QStringLiteral("decode('00ff10', 'hex')") : QStringLiteral("X'00FF10'");
        const QString object =
            pg ? QStringLiteral("decode('1c0015000200', 'hex')") : QStringLiteral("X'1C0015000200'");
        run(EngineFixture::m_cnn,
            QStringLiteral("INSERT INTO bins (id, data) VALUES (1, %1), (2, %2), (3, NULL)")
                .arg(plain, object));
        // Watching starts before the table opens, so an error dialog during opening also breaks
        // the test's count of zero.
        errors = std::make_unique<ErrorDialogWatcher>();
        m_form = newForm();
        m_tbv = addTable(m_form);
        m_tbv->setDisplayAll(true);
        // Key order puts the row with id n at position n, which the test needs when it gives the
        // scroller an id.
        openInKeyOrder(m_tbv, EngineFixture::m_cnn, QStringLiteral("bins"));
    }
    void TearDown() override
    {
        errors.reset();
        tearDownHarness();
        EngineFixture::TearDown();
    }
    void view(const char *which)
    {
        m_tbv->ToolbarControl()->button(QString::fromLatin1(which))->action()->trigger();
        processEvents();
    }
    // encode() gives lower-case hex digits and hex() upper-case ones; lowered, row 1 reads
    // "00ff10" on every engine.
    QString stored(int id)
    {
        const bool pg = QString::fromLatin1(GetParam().name) == QLatin1String("PostgreSQL");
        const Variant v =
            scalar(QStringLiteral("SELECT %1 FROM bins WHERE id = %2")
                       .arg(pg ? QStringLiteral("encode(data, 'hex')") : QStringLiteral("hex(data)"))
                       .arg(id));
        return v.isNull() ? QStringLiteral("<null>") : CStr(v).toLower();
    }

    std::unique_ptr<ErrorDialogWatcher> errors;
};

} // namespace

TEST_P(TbvBinaryWindowTest, SwitchingToGridViewWithTheWindowOpenChangesNothing)
{
    if (QString::fromLatin1(GetParam().name) == QLatin1String("SQLite_ODBC"))
        GTEST_SKIP() << "a BLOB column through the SQLite ODBC driver does not read as binary";
    const QStringList before = {stored(1), stored(2), stored(3)};
    for (int id = 1; id <= 3; ++id) {
        SCOPED_TRACE(id);
        view("Form");
        m_tbv->RecordScroller()->setValue(id);
        processEvents();
        // Makes sure that the scroller reached the intended row before its window opens.
        ASSERT_EQ(CLng(current(m_tbv, QStringLiteral("id"))), id);
        Extender *bound = m_tbv->Columns()->Item(Variant(QStringLiteral("data")))->BoundControl();
        auto *field = bound ? qobject_cast<txt *>(bound->object()) : nullptr;
        ASSERT_NE(field, nullptr);
        QTest::keyClick(field->textBox(), Qt::Key_F4);
        processEvents();
        // Without an open window the switch below would prove nothing.
        ASSERT_NE(field->oleWindow(), nullptr);
        view("Grid");
        EXPECT_EQ(m_tbv->View(), tbv::GridView);
        // An edit still pending here could be written later, by a move or a close.
        EXPECT_EQ(m_tbv->EditModeOf(), ado::adEditNone);
        EXPECT_EQ(errors->count(), 0) << errors->descriptions.join(u'|').toStdString();
        // The switch may close the window or leave it open; either way the next row starts without
        // one.
        if (field->oleWindow())
            field->oleWindow()->Unload(vbFormCode);
        processEvents();
    }
    // Catches a write that raised no error.
    EXPECT_EQ((QStringList{stored(1), stored(2), stored(3)}), before);
}

// The engine's name becomes the test's suffix, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Engines, TbvBinaryWindowTest, ::testing::ValuesIn(engines()),
                         [](const auto &info) { return std::string(info.param.name); });
