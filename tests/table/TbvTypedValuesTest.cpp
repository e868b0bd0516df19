// Typed input and the values it reaches, on every engine: a value the column cannot hold is refused at
// the cell with the field's own message and the user stays there with the text as typed; the record
// holds only what was read whole; values read go back to the engine unchanged.
#include "Column.h"
#include "Columns.h"
#include "Conversions.h"
#include "Extender.h"
#include "Field.h"
#include "FlexGrid.h"
#include "KeyCodes.h"
#include "Presenter.h"
#include "ProviderSupport.h"
#include "TableHarness.h"
#include "TestEngines.h"
#include "Toolbar.h"
#include "txt.h"

#include <QApplication>
#include <QTest>

namespace {

bool isMaria(const Engine &e)
{
    return QLatin1String(e.name).startsWith(QLatin1String("MariaDB"));
}
bool isPostgres(const Engine &e)
{
    return QLatin1String(e.name) == QLatin1String("PostgreSQL");
}

class TbvTypedValuesTest : public EngineFixture, public TableHarnessBase
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        setUpHarness();
        const Engine &e = GetParam();
        if (e.server)
            run(EngineFixture::m_cnn, QStringLiteral("DROP TABLE IF EXISTS typed"));
        // A single-precision number: MariaDB's REAL is a double.
        const QString single = isMaria(e) ? QStringLiteral("FLOAT") : QStringLiteral("REAL");
        const QString moment = isMaria(e)      ? QStringLiteral("DATETIME(6)")
                               : isPostgres(e) ? QStringLiteral("TIMESTAMP(6)")
                                               : QStringLiteral("DATETIME");
        run(EngineFixture::m_cnn,
            QStringLiteral("CREATE TABLE typed (id INT PRIMARY KEY, short VARCHAR(40), small SMALLINT, "
                           "whole INTEGER, single %1, day DATE, moment %2)")
                .arg(single, moment));
        run(EngineFixture::m_cnn, QStringLiteral("INSERT INTO typed VALUES (1, 'kept', 7, 70, 1.5, "
                                                 "'2024-03-01', '2024-03-01 12:34:56.789013')"));
        run(EngineFixture::m_cnn, QStringLiteral("INSERT INTO typed VALUES (2, 'next', 8, 80, 2.5, "
                                                 "'2024-03-02', '2024-03-02 00:00:00')"));
        errors = std::make_unique<ErrorDialogWatcher>();
        m_form = newForm();
        m_tbv = addTable(m_form);
        m_tbv->setDisplayAll(true);
        openInKeyOrder(m_tbv, EngineFixture::m_cnn, QStringLiteral("typed"));
        focusGrid(m_form, m_tbv);
    }
    void TearDown() override
    {
        errors.reset();
        tearDownHarness();
        EngineFixture::TearDown();
    }

    Column *col(const QString &name) { return m_tbv->Columns()->Item(Variant(name)); }
    void edit(const QString &name) { openCellEditor(m_form, m_tbv, name); }
    txt *editor() { return m_tbv->CellEditorField(); }
    // The user selects the cell's text and types (or pastes) over it.
    void type(const QString &text)
    {
        auto *box = qobject_cast<QLineEdit *>(editor()->textBox());
        ASSERT_NE(box, nullptr);
        box->selectAll();
        if (text.size() > 200)
            box->insert(text);
        else
            QTest::keyClicks(box, text);
        processEvents();
    }
    // Down arrow: leaving the cell and the record; true when the move was refused.
    bool leaveRefused()
    {
        int16_t k = int16_t(vk::Down), s = 0;
        try {
            m_tbv->HandleKeyDown(k, s);
        } catch (const ComError &) {
            return true;
        }
        processEvents();
        return false;
    }
    QString stored(const QString &column, int id = 1)
    {
        const Variant v = scalar(QStringLiteral("SELECT %1 FROM typed WHERE id = %2").arg(column).arg(id));
        return v.isNull() ? QStringLiteral("<null>") : CStr(v);
    }

    std::unique_ptr<ErrorDialogWatcher> errors;
    ScopedScriptedPresenter presenter;
};

} // namespace

TEST_P(TbvTypedValuesTest, AValueTheColumnCannotHoldIsRefusedAtTheCell)
{
    const Engine &e = GetParam();
    const struct
    {
        const char *column;
        QString text;
        const char *message; // a part of the field's own refusal
        bool servers;        // only on the servers, whose type has the narrower range
        QString shown;       // the text the cell keeps when the field shows the number its own way
    } cases[] = {
        {"short", QString(41, u'x'), "longer than the field", false, {}},
        {"short", QString(100000, u'y'), "longer than the field", false, {}},
        // SQLite's INTEGER keeps any 64-bit number; one past them is refused there.
        {"whole", QStringLiteral("2147483648"), "cannot be stored", true, {}},
        {"whole", QStringLiteral("9223372036854775808"), "cannot be stored", false, {}},
        {"small", QStringLiteral("40000"), "cannot be stored", false, {}},
        // The cell keeps the text as typed.
        {"single", QStringLiteral("1e39"), "cannot be stored", true, {}},
    };
    for (const auto &c : cases) {
        if (c.servers && QLatin1String(e.name).startsWith(QLatin1String("SQLite")))
            continue;
        const QString column = QString::fromLatin1(c.column);
        SCOPED_TRACE(column.toStdString() + " " + c.text.left(12).toStdString());
        m_tbv->MoveToGridRow(1);
        const Variant before = current(m_tbv, column);
        const QString storedBefore = stored(column);
        edit(column);
        type(c.text);
        ASSERT_TRUE(m_tbv->CellEditorVisible());
        // The record never holds a cut or Null value, not even while the user types.
        EXPECT_EQ(current(m_tbv, column), before);
        const int dialogs = errors->count();
        EXPECT_TRUE(leaveRefused());
        processEvents();
        ASSERT_EQ(errors->count(), dialogs + 1);
        EXPECT_TRUE(errors->descriptions.last().contains(QLatin1String(c.message)))
            << errors->descriptions.last().toStdString();
        // The user stays in the cell with the text as typed.
        EXPECT_TRUE(m_tbv->CellEditorVisible());
        EXPECT_EQ(m_tbv->ActiveGridRow(), 1);
        EXPECT_EQ(editor()->Text(), c.shown.isEmpty() ? c.text : c.shown);
        EXPECT_EQ(current(m_tbv, column), before);
        // Taking the entry back lets the user go, and nothing reached the table.
        type(CStr(before));
        EXPECT_FALSE(leaveRefused());
        EXPECT_EQ(stored(column), storedBefore);
    }
}

TEST_P(TbvTypedValuesTest, AValueTheColumnCannotHoldIsRefusedAtTheFormViewField)
{
    const Engine &e = GetParam();
    const struct
    {
        const char *column;
        QString text;
        const char *message;
        bool servers;
        QString shown; // the field shows the number its own way
    } cases[] = {
        {"short", QString(41, u'x'), "longer than the field", false, {}},
        // SQLite's INTEGER keeps any 64-bit number; one past them is refused there.
        {"whole", QStringLiteral("2147483648"), "cannot be stored", true, {}},
        {"small", QStringLiteral("40000"), "cannot be stored", false, {}},
        {"single", QStringLiteral("1e39"), "cannot be stored", true, QStringLiteral("1E+39")},
    };
    m_tbv->MoveToGridRow(1);
    m_tbv->ToolbarControl()->button(QStringLiteral("Form"))->action()->trigger();
    processEvents();
    ASSERT_EQ(m_tbv->View(), int(tbv::FormView));
    const auto boxOf = [&](const QString &column) -> QLineEdit * {
        Extender *bound = col(column)->BoundControl();
        txt *field = bound ? qobject_cast<txt *>(bound->object()) : nullptr;
        return field ? qobject_cast<QLineEdit *>(field->textBox()) : nullptr;
    };
    for (const auto &c : cases) {
        if (c.servers && QLatin1String(e.name).startsWith(QLatin1String("SQLite")))
            continue;
        const QString column = QString::fromLatin1(c.column);
        SCOPED_TRACE(column.toStdString());
        QLineEdit *box = boxOf(column);
        QLineEdit *other = boxOf(QStringLiteral("id"));
        ASSERT_NE(box, nullptr);
        ASSERT_NE(other, nullptr);
        const Variant before = current(m_tbv, column);
        const QString storedBefore = stored(column);
        QApplication::setActiveWindow(m_form);
        box->setFocus();
        processEvents();
        box->selectAll();
        QTest::keyClicks(box, c.text);
        const int dialogs = errors->count();
        // The user leaves the field for another one.
        other->setFocus();
        processEvents();
        QApplication::setActiveWindow(m_form);
        processEvents();
        // Told once, with the field's own message, and in the OK-only dialog rather than Abort, Retry,
        // Ignore.
        ASSERT_EQ(errors->count(), dialogs + 1);
        EXPECT_TRUE(errors->descriptions.last().contains(QLatin1String(c.message)))
            << errors->descriptions.last().toStdString();
        EXPECT_EQ(errors->buttons.last(), 1);
        // The user is back in the field with the text as typed; the record holds what it held.
        EXPECT_TRUE(box->hasFocus());
        EXPECT_EQ(box->text(), c.shown.isEmpty() ? c.text : c.shown);
        EXPECT_EQ(current(m_tbv, column), before);
        // Taking the entry back lets the user go, and nothing reached the table.
        box->selectAll();
        QTest::keyClicks(box, CStr(before));
        other->setFocus();
        processEvents();
        EXPECT_EQ(errors->count(), dialogs + 1);
        EXPECT_TRUE(other->hasFocus());
        EXPECT_TRUE(m_tbv->SaveBeforeClose());
        EXPECT_EQ(stored(column), storedBefore);
    }
}

TEST_P(TbvTypedValuesTest, ClosingOnARefusedCellEntryTellsOnceAndKeepsTheWindow)
{
    // Told once, as a move to another record tells it: a value the field refuses in the error dialog, a
    // text that does not read in the field's own box.
    const struct
    {
        const char *column;
        QString text;
        bool inErrorDialog;
    } cases[] = {
        {"short", QString(41, u'x'), true},           // the field refuses the value
        {"day", QStringLiteral("2024-02-30"), false}, // the text does not read
    };
    for (const auto &c : cases) {
        const QString column = QString::fromLatin1(c.column);
        SCOPED_TRACE(column.toStdString());
        m_tbv->MoveToGridRow(1);
        const Variant before = current(m_tbv, column);
        const QString storedBefore = stored(column);
        edit(column);
        type(c.text);
        const int dialogs = errors->count();
        const size_t boxes = presenter->asked().size();
        EXPECT_FALSE(m_tbv->SaveBeforeClose());
        processEvents();
        EXPECT_EQ(errors->count(), dialogs + (c.inErrorDialog ? 1 : 0))
            << errors->descriptions.join(u'|').toStdString();
        EXPECT_EQ(presenter->asked().size(), boxes + (c.inErrorDialog ? 0 : 1));
        EXPECT_TRUE(m_tbv->CellEditorVisible());
        EXPECT_EQ(editor()->Text(), c.text);
        EXPECT_EQ(stored(column), storedBefore);
        // Taking the entry back lets the window close.
        type(CStr(before));
        EXPECT_TRUE(m_tbv->SaveBeforeClose());
    }
}

TEST_P(TbvTypedValuesTest, ARecordHoldsOnlyWhatWasReadWhole)
{
    const struct
    {
        const char *column;
        const char *text;
    } cases[] = {
        {"day", "2024-02-30"},
        {"day", "2023-13-01"},
        {"whole", "12x"},
    };
    for (const auto &c : cases) {
        const QString column = QString::fromLatin1(c.column);
        SCOPED_TRACE(c.text);
        m_tbv->MoveToGridRow(1);
        const Variant before = current(m_tbv, column);
        edit(column);
        type(QString::fromLatin1(c.text));
        // "2024-02-3" read as a day on its way to "2024-02-30": it is not left in the record.
        EXPECT_EQ(current(m_tbv, column), before);
        EXPECT_TRUE(leaveRefused());
        EXPECT_EQ(editor()->Text(), QString::fromLatin1(c.text));
        EXPECT_EQ(current(m_tbv, column), before);
        type(CStr(before));
        EXPECT_FALSE(leaveRefused());
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, TbvTypedValuesTest, ::testing::ValuesIn(engines()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(TbvTypedValuesTest, ValuesGoBackAsTheyWereRead)
{
    const Engine &e = GetParam();
    const QString asText = isMaria(e) ? QStringLiteral("CHAR") : QStringLiteral("TEXT");
    const auto text = [&](const char *column, int id) {
        return stored(QStringLiteral("CAST(%1 AS %2)").arg(QString::fromLatin1(column), asText), id);
    };
    // Through the control: a save of another field leaves the day and the moment as they were.
    m_tbv->MoveToGridRow(1);
    edit(QStringLiteral("short"));
    type(QStringLiteral("changed"));
    EXPECT_FALSE(leaveRefused());
    EXPECT_EQ(stored(QStringLiteral("short")), QStringLiteral("changed"));
    EXPECT_EQ(text("moment", 1), QStringLiteral("2024-03-01 12:34:56.789013"));
    EXPECT_EQ(text("day", 1), QStringLiteral("2024-03-01"));

    // Through a recordset: each moment written back as read, unchanged or set anew, and a new one to the
    // microsecond. The engines that count only changed rows must not see a conflict.
    auto rs = EngineFixture::openTable(EngineFixture::m_cnn,
                                       QStringLiteral("SELECT id, short, moment FROM typed ORDER BY id"));
    const struct
    {
        int id;
        bool another; // a second field changes with it
        const char *written;
    } cases[] = {
        {1, false, nullptr},
        {1, true, nullptr},
        {2, false, nullptr},
        {1, false, "2024-05-06 07:08:09.123457"},
        {2, true, "1999-12-31 23:59:59.999999"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + (c.written ? c.written : " unchanged"));
        rs->MoveFirst();
        if (c.id == 2)
            rs->MoveNext();
        const QString before = text("moment", c.id);
        const Variant read = rs->Fields().Item(Variant(QStringLiteral("moment")))->Value();
        ASSERT_EQ(read.vt(), vbDate);
        Variant value = read;
        if (c.written) {
            const QDateTime dt = QDateTime::fromString(QString::fromLatin1(c.written).left(19),
                                                       QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            const double micros = QString::fromLatin1(c.written).mid(20).toDouble();
            value = Variant::date(oleDateFromDateTime(dt) + micros / 86400e6);
        } else {
            // The same instant as a value of its own, not the one read.
            value = Variant::date(read.dateValue() + 0.0);
        }
        rs->Fields().Item(Variant(QStringLiteral("moment")))->setValue(value);
        if (c.another)
            rs->Fields().Item(Variant(QStringLiteral("short")))->setValue(Variant(QStringLiteral("again")));
        EXPECT_NO_THROW(rs->Update());
        EXPECT_EQ(text("moment", c.id), c.written ? QString::fromLatin1(c.written) : before);
    }
}

TEST_P(TbvTypedValuesTest, ADateWrittenKeepsTheFormItsColumnHolds)
{
    const Engine &e = GetParam();
    const QString asText = isMaria(e) ? QStringLiteral("CHAR") : QStringLiteral("TEXT");
    const auto text = [&](const char *column, int id) {
        return stored(QStringLiteral("CAST(%1 AS %2)").arg(QString::fromLatin1(column), asText), id);
    };
    const auto save = [&] {
        bool ok = false;
        m_tbv->SaveRecord(ok);
        processEvents();
        return ok;
    };
    // The host sets each field to the value it just read from it: the texts stay as they were.
    m_tbv->MoveToGridRow(1);
    col(QStringLiteral("day"))->setValue(col(QStringLiteral("day"))->Value());
    col(QStringLiteral("moment"))->setValue(col(QStringLiteral("moment"))->Value());
    col(QStringLiteral("short"))->setValue(Variant(QStringLiteral("again")));
    EXPECT_TRUE(save());
    EXPECT_EQ(text("day", 1), QStringLiteral("2024-03-01"));
    EXPECT_EQ(text("moment", 1), QStringLiteral("2024-03-01 12:34:56.789013"));
    // A moment at midnight keeps its time.
    const QString midnight = text("moment", 2);
    m_tbv->MoveToGridRow(2);
    col(QStringLiteral("moment"))->setValue(col(QStringLiteral("moment"))->Value());
    col(QStringLiteral("short"))->setValue(Variant(QStringLiteral("again")));
    EXPECT_TRUE(save());
    EXPECT_EQ(text("moment", 2), midnight);
    // A day typed into the cell, the same one and another.
    for (const char *typed : {"2024-03-02", "2024-04-05"}) {
        SCOPED_TRACE(typed);
        m_tbv->MoveToGridRow(2);
        edit(QStringLiteral("day"));
        type(QString::fromLatin1(typed));
        EXPECT_FALSE(leaveRefused());
        EXPECT_EQ(text("day", 2), QString::fromLatin1(typed));
    }
    // A year past 9999, which only SQLite's text holds.
    if (!e.server) {
        m_tbv->MoveToGridRow(1);
        col(QStringLiteral("day"))
            ->setValue(Variant::exactDate(*ado::provider::parseIsoMicros(QStringLiteral("99999-01-01"))));
        EXPECT_TRUE(save());
        EXPECT_EQ(text("day", 1), QStringLiteral("99999-01-01"));
    }
}
