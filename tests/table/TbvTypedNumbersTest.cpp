// Numbers typed into a cell reach the column as its engine reads the same text: every digit into an exact
// number, an exponent as an exponent, and a number the column cannot hold refused with a message (by the
// cell where the column's digits are known, else by the engine); never a number cut to fifteen digits, a
// text that stops at "e", or an entry dropped without a word.
#include "Column.h"
#include "Columns.h"
#include "Conversions.h"
#include "FlexGrid.h"
#include "KeyCodes.h"
#include "Locale.h"
#include "Presenter.h"
#include "TableHarness.h"
#include "TestEngines.h"
#include "txt.h"

#include <QApplication>
#include <QTest>

namespace {

enum Outcome { AsTheEngineReadsIt, Refused };

struct NumberColumn
{
    const char *engine;
    const char *type;     // the column's declared type
    const char *castType; // how the engine reads a text as the column's type
};

// SQLite reads a text into a column of NUMERIC or REAL affinity as a number of that affinity.
const NumberColumn numberColumns[] = {
    {"SQLite", "NUMERIC", "NUMERIC"},
    {"SQLite", "DECIMAL(10,2)", "NUMERIC"},
    {"SQLite", "REAL", "REAL"},
    {"SQLite_ODBC", "NUMERIC", "NUMERIC"},
    {"PostgreSQL", "NUMERIC", "NUMERIC"},
    {"PostgreSQL", "NUMERIC(10,2)", "NUMERIC(10,2)"},
    {"PostgreSQL", "DOUBLE PRECISION", "DOUBLE PRECISION"},
    {"MariaDB_ODBC", "DECIMAL(40,0)", "DECIMAL(40,0)"},
    {"MariaDB_ODBC", "DECIMAL(10,2)", "DECIMAL(10,2)"},
    {"MariaDB_ODBC", "DOUBLE", "DOUBLE"},
};

const char *const typedNumbers[] = {
    "1e39", "1e3", "12345678901234567890", "123456789012345678901234567890123", "0.1", "-2.5E-3",
};

// Where what was typed is refused: a bounded exact number (on every engine, SQLite's declared digits
// included) takes no more digits before the point than its precision leaves, nor more after it than its
// scale; an exact number of no fraction (MariaDB's DECIMAL(40,0)) rounds a fraction as the engine does.
bool refuses(const NumberColumn &c, const char *typed)
{
    const bool bounded = QString::fromLatin1(c.type).endsWith(QLatin1String("(10,2)"));
    const QString text = QString::fromLatin1(typed);
    const bool big = text == QLatin1String("1e39") || text.size() > 15;
    const bool fine = text == QLatin1String("-2.5E-3"); // four digits after the point
    return bounded && (big || fine);
}

class TbvTypedNumbers : public EngineFixture, public TableHarnessBase
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        setUpHarness();
        errors = std::make_unique<ErrorDialogWatcher>();
    }
    void TearDown() override
    {
        errors.reset();
        tearDownHarness();
        EngineFixture::TearDown();
    }
    void open(const NumberColumn &c)
    {
        run(EngineFixture::m_cnn, QStringLiteral("DROP TABLE IF EXISTS typed_numbers"));
        run(EngineFixture::m_cnn, QStringLiteral("CREATE TABLE typed_numbers (id INT PRIMARY KEY, n %1)")
                                      .arg(QString::fromLatin1(c.type)));
        // A row for each text typed, so that no value stored before stands in the way of the next.
        for (int id = 1; id <= int(std::size(typedNumbers)) + 1; ++id)
            run(EngineFixture::m_cnn, QStringLiteral("INSERT INTO typed_numbers VALUES (%1, 7)").arg(id));
        if (m_form)
            m_form->close();
        m_form = newForm();
        m_tbv = addTable(m_form);
        m_tbv->setDisplayAll(true);
        openInKeyOrder(m_tbv, EngineFixture::m_cnn, QStringLiteral("typed_numbers"));
        focusGrid(m_form, m_tbv);
    }
    // The user types over the number of a row and goes down a row; true when the move was refused.
    bool typeAndLeave(int row, const QString &text)
    {
        m_tbv->MoveToGridRow(int16_t(row));
        openCellEditor(m_form, m_tbv, QStringLiteral("n"));
        auto *box = qobject_cast<QLineEdit *>(m_tbv->CellEditorField()->textBox());
        EXPECT_NE(box, nullptr);
        if (!box)
            return true;
        box->selectAll();
        QTest::keyClicks(box, text);
        processEvents();
        int16_t k = int16_t(vk::Down), s = 0;
        try {
            m_tbv->HandleKeyDown(k, s);
        } catch (const ComError &) {
            return true;
        }
        processEvents();
        return m_tbv->ActiveGridRow() == row;
    }
    // Whether a row holds what the engine makes of the text, compared by the engine itself.
    bool holdsTheEnginesReading(int id, const NumberColumn &c, const QString &text)
    {
        return CLng(scalar(QStringLiteral("SELECT CASE WHEN n = CAST('%1' AS %2) THEN 1 ELSE 0 END FROM "
                                          "typed_numbers WHERE id = %3")
                               .arg(text, QString::fromLatin1(c.castType))
                               .arg(id))) == 1;
    }
    QString stored(int id)
    {
        const bool maria = QLatin1String(GetParam().name).startsWith(QLatin1String("MariaDB"));
        return CStrOrEmpty(scalar(QStringLiteral("SELECT CAST(n AS %1) FROM typed_numbers WHERE id = %2")
                                      .arg(maria ? QStringLiteral("CHAR") : QStringLiteral("TEXT"))
                                      .arg(id)));
    }

    std::unique_ptr<ErrorDialogWatcher> errors;
    ScopedScriptedPresenter presenter;
};

} // namespace

TEST_P(TbvTypedNumbers, ANumberReachesTheColumnAsItsEngineReadsTheText)
{
    ScopedUserLocale locale(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const NumberColumn &c : numberColumns) {
        if (QLatin1String(c.engine) != QLatin1String(GetParam().name))
            continue;
        open(c);
        int id = 0;
        for (const char *typed : typedNumbers) {
            const QString text = QString::fromLatin1(typed);
            SCOPED_TRACE(std::string(c.type) + " <- " + typed);
            const QString before = stored(++id);
            const int dialogs = errors->count();
            const std::size_t boxes = presenter->asked().size();
            const bool refused = typeAndLeave(id, text);
            processEvents(); // the cell tells its refusal once the key that tried to leave is over
            if (refuses(c, typed)) {
                // Told, once (by the cell's box or the engine's error dialog), and the user stays on the
                // record with nothing stored.
                EXPECT_TRUE(refused);
                EXPECT_EQ(errors->count() - dialogs + int(presenter->asked().size() - boxes), 1);
                EXPECT_EQ(stored(id), before);
                m_tbv->CancelRecordUpdate();
                processEvents();
                continue;
            }
            EXPECT_FALSE(refused) << errors->descriptions.join(u'|').toStdString();
            if (refused) {
                m_tbv->CancelRecordUpdate();
                processEvents();
            }
            EXPECT_EQ(errors->count(), dialogs) << errors->descriptions.join(u'|').toStdString();
            EXPECT_TRUE(holdsTheEnginesReading(id, c, text)) << "stored " << stored(id).toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, TbvTypedNumbers, ::testing::ValuesIn(engines()),
                         [](const auto &info) { return std::string(info.param.name); });
