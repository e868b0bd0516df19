// What a cell edit writes on every engine: a cell whose text is left as it was shown keeps its value to
// the last digit and the last microsecond, a digit typed into the editor changes only that digit, and a
// time of day, midnight too, shows as a time.
#include "Column.h"
#include "Columns.h"
#include "Conversions.h"
#include "Extender.h"
#include "FlexGrid.h"
#include "KeyCodes.h"
#include "Locale.h"
#include "Presenter.h"
#include "TableHarness.h"
#include "TestEngines.h"
#include "Toolbar.h"
#include "txt.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace {

bool cellValuesIsMaria(const Engine &e)
{
    return QLatin1String(e.name).startsWith(QLatin1String("MariaDB"));
}
// SQLite keeps a DECIMAL(30,10) as a Double and its dates as the text written: only the servers hold
// those exactly.
bool cellValuesIsServer(const Engine &e)
{
    return !QLatin1String(e.name).startsWith(QLatin1String("SQLite"));
}
bool cellValuesIsPostgres(const Engine &e)
{
    return QLatin1String(e.name) == QLatin1String("PostgreSQL");
}

class TbvCellValuesTest : public EngineFixture, public TableHarnessBase
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        setUpHarness();
        const Engine &e = GetParam();
        if (e.server)
            run(EngineFixture::m_cnn, QStringLiteral("DROP TABLE IF EXISTS cellvalues"));
        const bool maria = cellValuesIsMaria(e), pg = cellValuesIsPostgres(e);
        const QString dbl = maria ? QStringLiteral("DOUBLE") : QStringLiteral("DOUBLE PRECISION");
        const QString single = maria ? QStringLiteral("FLOAT") : QStringLiteral("REAL");
        const QString moment = maria ? QStringLiteral("DATETIME(6)")
                               : pg  ? QStringLiteral("TIMESTAMP(6)")
                                     : QStringLiteral("DATETIME");
        const QString time = e.server ? QStringLiteral("TIME(6)") : QStringLiteral("TIME");
        run(EngineFixture::m_cnn,
            QStringLiteral("CREATE TABLE cellvalues (id INT PRIMARY KEY, d %1, s %2, n DECIMAL(30,10), "
                           "ts %3, tm %4)")
                .arg(dbl, single, moment, time));
        run(EngineFixture::m_cnn,
            QStringLiteral(
                "INSERT INTO cellvalues VALUES (1, 3.141592653589793, 1.0000001192092896, "
                "12345678901234567890.1234567891, '2024-02-29 13:45:30.123456', '13:45:30.123456')"));
        run(EngineFixture::m_cnn, QStringLiteral("INSERT INTO cellvalues VALUES (2, 0.1, 0.5, 1.5, "
                                                 "'2024-03-01 00:00:00', '00:00:00')"));
        errors = std::make_unique<ErrorDialogWatcher>();
        m_form = newForm();
        m_tbv = addTable(m_form);
        m_tbv->setDisplayAll(true);
        openInKeyOrder(m_tbv, EngineFixture::m_cnn, QStringLiteral("cellvalues"));
        focusGrid(m_form, m_tbv);
    }
    void TearDown() override
    {
        EXPECT_EQ(errors->count(), 0) << errors->descriptions.join(u'\n').toStdString();
        errors.reset();
        tearDownHarness();
        EngineFixture::TearDown();
    }

    QLineEdit *box() { return qobject_cast<QLineEdit *>(m_tbv->CellEditorField()->textBox()); }
    // The person enters the cell, goes to the end of its text and types there.
    void typeAtEnd(int row, const QString &column, const std::function<void(QLineEdit *)> &keys)
    {
        m_tbv->MoveToGridRow(row);
        openCellEditor(m_form, m_tbv, column);
        QLineEdit *b = box();
        ASSERT_NE(b, nullptr);
        b->end(false);
        keys(b);
        processEvents();
        int16_t k = int16_t(vk::Down), s = 0;
        m_tbv->HandleKeyDown(k, s);
        processEvents();
    }
    // True when the row's column holds exactly `literal` (a SQL expression of the engine's own).
    bool holds(const QString &condition, int id = 1)
    {
        return CLng(scalar(QStringLiteral("SELECT COUNT(*) FROM cellvalues WHERE id = %1 AND %2")
                               .arg(id)
                               .arg(condition))) == 1;
    }
    QString asText(const char *column, int id = 1)
    {
        const QString type = cellValuesIsMaria(GetParam()) ? QStringLiteral("CHAR") : QStringLiteral("TEXT");
        return CStr(scalar(QStringLiteral("SELECT CAST(%1 AS %2) FROM cellvalues WHERE id = %3")
                               .arg(QString::fromLatin1(column), type)
                               .arg(id)));
    }

    // Row 1 holds every value as the test inserted it, to the last digit and microsecond.
    void expectRowOneAsInserted()
    {
        EXPECT_TRUE(holds(QStringLiteral("d = 3.141592653589793")));
        EXPECT_TRUE(holds(QStringLiteral("s = 1.0000001192092896")));
        if (cellValuesIsServer(GetParam())) {
            EXPECT_EQ(asText("n"), QStringLiteral("12345678901234567890.1234567891"));
        }
        EXPECT_EQ(asText("ts"), QStringLiteral("2024-02-29 13:45:30.123456"));
        EXPECT_EQ(asText("tm"), QStringLiteral("13:45:30.123456"));
    }

    // The texts the cells show are the user's locale's: one the test knows, set before the table opens,
    // with a 24-hour clock so that a time's last digit is the text's last character.
    ScopedUserLocale locale{QLocale(QLocale::English, QLocale::UnitedKingdom)};
    std::unique_ptr<ErrorDialogWatcher> errors;
    ScopedScriptedPresenter presenter;
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, TbvCellValuesTest, ::testing::ValuesIn(engines()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(TbvCellValuesTest, ACellLeftAsItWasShownKeepsItsValue)
{
    const auto typeAndTakeBack = [](QLineEdit *b) {
        QTest::keyClick(b, Qt::Key_0);
        QTest::keyClick(b, Qt::Key_Backspace);
    };
    for (const char *column : {"d", "s", "n", "ts", "tm"}) {
        SCOPED_TRACE(column);
        typeAtEnd(1, QString::fromLatin1(column), typeAndTakeBack);
        // The save comes with leaving the record: back to the first one for the next column.
        m_tbv->MoveToGridRow(1);
    }
    expectRowOneAsInserted();
}

TEST_P(TbvCellValuesTest, ADigitTypedChangesOnlyThatDigit)
{
    const Engine &e = GetParam();
    // SQLite's ODBC driver reads a Double to fifteen digits, so the saved row is not found again by the
    // values it holds: a save of this row fails there whatever the cell edit writes.
    if (QLatin1String(e.name) == QLatin1String("SQLite_ODBC"))
        GTEST_SKIP() << "the ODBC driver finds no row by a Double of seventeen digits";
    // The last digit taken away and another typed in its place.
    const auto lastDigit = [](char digit) {
        return [digit](QLineEdit *b) {
            QTest::keyClick(b, Qt::Key_Backspace);
            QTest::keyClicks(b, QString(QChar::fromLatin1(digit)));
        };
    };
    typeAtEnd(1, QStringLiteral("d"), lastDigit('4'));
    m_tbv->MoveToGridRow(1);
    typeAtEnd(1, QStringLiteral("ts"), lastDigit('7'));
    m_tbv->MoveToGridRow(1);
    typeAtEnd(1, QStringLiteral("tm"), lastDigit('9'));
    m_tbv->MoveToGridRow(1);
    if (cellValuesIsServer(e)) {
        typeAtEnd(1, QStringLiteral("n"), lastDigit('2'));
        m_tbv->MoveToGridRow(1);
    }
    EXPECT_TRUE(holds(QStringLiteral("d = 3.141592653589794")));
    EXPECT_EQ(asText("ts"), QStringLiteral("2024-02-29 13:45:30.123457"));
    EXPECT_EQ(asText("tm"), QStringLiteral("13:45:30.123459"));
    if (cellValuesIsServer(e)) {
        EXPECT_EQ(asText("n"), QStringLiteral("12345678901234567890.1234567892"));
    }
}

TEST_P(TbvCellValuesTest, ATimeOfDayShowsAsATimeMidnightToo)
{
    const Column *tm = m_tbv->Columns()->Item(Variant(QStringLiteral("tm")));
    const int col = tm->Index();
    const QString before = asText("tm", 2);
    EXPECT_EQ(m_tbv->GridControl()->TextMatrix(2, col), QStringLiteral("00:00:00"));
    EXPECT_EQ(m_tbv->GridControl()->TextMatrix(1, col), QStringLiteral("13:45:30"));
    m_tbv->MoveToGridRow(2);
    openCellEditor(m_form, m_tbv, QStringLiteral("tm"));
    ASSERT_NE(box(), nullptr);
    EXPECT_EQ(box()->text(), QStringLiteral("00:00:00"));
    // Left as it is, the midnight stays.
    int16_t k = int16_t(vk::Down), s = 0;
    m_tbv->HandleKeyDown(k, s);
    processEvents();
    EXPECT_EQ(asText("tm", 2), before);
}

TEST_P(TbvCellValuesTest, AFormViewFieldLeftAsItWasShownKeepsItsValue)
{
    m_tbv->MoveToGridRow(1);
    m_tbv->ToolbarControl()->button(QStringLiteral("Form"))->action()->trigger();
    processEvents();
    ASSERT_EQ(m_tbv->View(), int(tbv::FormView));
    const auto boxOf = [&](const char *column) -> QLineEdit * {
        Extender *bound = m_tbv->Columns()->Item(Variant(QString::fromLatin1(column)))->BoundControl();
        txt *field = bound ? qobject_cast<txt *>(bound->object()) : nullptr;
        return field ? qobject_cast<QLineEdit *>(field->textBox()) : nullptr;
    };
    QLineEdit *id = boxOf("id");
    ASSERT_NE(id, nullptr);
    // Each field entered, a digit typed at the end and taken back, and left for another field.
    for (const char *column : {"d", "s", "n", "ts", "tm"}) {
        SCOPED_TRACE(column);
        QLineEdit *box = boxOf(column);
        ASSERT_NE(box, nullptr);
        QApplication::setActiveWindow(m_form);
        box->setFocus();
        processEvents();
        box->end(false);
        QTest::keyClick(box, Qt::Key_0);
        QTest::keyClick(box, Qt::Key_Backspace);
        id->setFocus();
        processEvents();
    }
    EXPECT_TRUE(m_tbv->SaveBeforeClose());
    expectRowOneAsInserted();
}
