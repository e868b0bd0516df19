// MariaDB on a connection whose character set is not utf8mb4: a text the set holds arrives exactly and
// is read back as itself, one holding a character the set lacks is refused before it is sent, naming its
// column; and a session whose sql_mode changes is split and read as the server reads it from then on.
#include "ComError.h"
#include "Connection.h"
#include "Conversions.h"
#include "Driver.h"
#include "Field.h"
#include "Fields.h"
#include "Recordset.h"
#include "TestEngines.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ado;

namespace {

// A latin1 database of the test's own beside the run's: notes (id, body in latin1, wide in utf8mb4).
class MariaCharset : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_database = serverSetting("SONDREL_MARIADB_DATABASE") + QStringLiteral("_latin1");
        m_admin = std::make_shared<Connection>();
        m_admin->Open(mariadbConnectionString());
        m_admin->Execute(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(m_database));
        m_admin->Execute(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET latin1").arg(m_database));
        m_admin->Execute(QStringLiteral("CREATE TABLE `%1`.notes (id INT PRIMARY KEY, body VARCHAR(40), "
                                        "wide VARCHAR(40) CHARACTER SET utf8mb4)")
                             .arg(m_database));
    }
    void TearDown() override
    {
        if (m_admin && m_admin->State() == adStateOpen) {
            m_admin->Execute(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(m_database));
            m_admin->Close();
        }
    }

    // A connection to the latin1 database whose texts go in this character set.
    std::shared_ptr<Connection> connectIn(const QString &charset) const
    {
        QString text = mariadbConnectionString();
        text.replace(QStringLiteral("DATABASE=") + serverSetting("SONDREL_MARIADB_DATABASE"),
                     QStringLiteral("DATABASE=") + m_database);
        text.replace(QStringLiteral("PWD="), QStringLiteral("CHARSET=%1;PWD=").arg(charset));
        auto cnn = std::make_shared<Connection>();
        cnn->Open(text);
        return cnn;
    }
    // What a column of row id holds, as the hex of its UTF-8, read on a utf8mb4 connection; "<none>"
    // without the row.
    QString stored(const QString &column, int id) const
    {
        auto rs = m_admin->Execute(
            QStringLiteral("SELECT HEX(CONVERT(%1 USING utf8mb4)) FROM `%2`.notes WHERE id = %3")
                .arg(column, m_database)
                .arg(id));
        const QString out =
            rs->EOF_() ? QStringLiteral("<none>") : CStrOrEmpty(rs->Fields().Item(0)->Value());
        rs->Close();
        return out;
    }
    static QString hexOf(const QString &text) { return QString::fromLatin1(text.toUtf8().toHex().toUpper()); }
    // The column of row id read on the connection.
    static QString readOn(Connection &cnn, const QString &column, int id)
    {
        auto rs = cnn.Execute(QStringLiteral("SELECT %1 FROM notes WHERE id = %2").arg(column).arg(id));
        const QString out =
            rs->EOF_() ? QStringLiteral("<none>") : CStrOrEmpty(rs->Fields().Item(0)->Value());
        rs->Close();
        return out;
    }

    QString m_database;
    std::shared_ptr<Connection> m_admin;
};

const struct CharsetCase
{
    const char *charset; // the connection's
    const char *column;
    const char *text;  // UTF-8
    const char *lacks; // the character the set lacks, UTF-8; null when it holds the text
} charsetCases[] = {
    {"latin1", "body", "Café Ærø ÿ", nullptr},
    // MariaDB's latin1 is Windows' 1252: these lie between 0x80 and 0x9F.
    {"latin1", "body", "€ 5 “quoted” ‰ – Œ", nullptr},
    {"latin1", "body", "Łódź", "Ł"},
    {"latin1", "body", "中文", "中"},
    // The column would hold it; the connection cannot carry it there.
    {"latin1", "wide", "Łódź", "Ł"},
    {"cp1250", "wide", "Łódź € Š", nullptr},
    {"cp1250", "wide", "Ærø", "Æ"},
    {"utf8mb3", "wide", "中文 Łódź €", nullptr},
    {"utf8mb3", "wide", "smile 😀", "😀"},
};

// Runs a case of the table on a connection in its character set, of its own.
void onEveryCase(const std::function<void(const CharsetCase &, const std::shared_ptr<Connection> &,
                                          const QString &column, const QString &text)> &runCase,
                 const std::function<std::shared_ptr<Connection>(const QString &)> &connectIn)
{
    for (const CharsetCase &c : charsetCases) {
        SCOPED_TRACE(std::string(c.charset) + " " + c.column + " " + c.text);
        auto cnn = connectIn(QLatin1String(c.charset));
        runCase(c, cnn, QLatin1String(c.column), QString::fromUtf8(c.text));
        cnn->Close();
    }
}

// The refusal names the column and the character the connection's set lacks.
void expectRefusal(const ComError &error, const CharsetCase &c)
{
    const QString text = error.description();
    EXPECT_TRUE(text.contains(QStringLiteral("`%1`").arg(QLatin1String(c.column)))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("character set %1").arg(QLatin1String(c.charset))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\"%1\"").arg(QString::fromUtf8(c.lacks))))
        << text.toStdString();
}

TEST_F(MariaCharset, ARecordSavesWhatTheSetHoldsExactlyAndRefusesTheRestNamingItsColumn)
{
    int id = 0;
    onEveryCase(
        [&](const CharsetCase &c, const std::shared_ptr<Connection> &cnn, const QString &column,
            const QString &text) {
            auto rs = std::make_shared<Recordset>();
            rs->Open(Variant(QStringLiteral("SELECT id, body, wide FROM notes")), cnn, adOpenKeyset,
                     adLockOptimistic, -1);
            // A new record, and a change of one saved before.
            const int added = ++id, changed = ++id;
            rs->AddNew();
            rs->Fields().Item(Variant(QStringLiteral("id")))->setValue(Variant(int32_t(changed)));
            rs->Fields().Item(Variant(column))->setValue(Variant(QStringLiteral("plain")));
            rs->Update();
            const auto save = [&] {
                try {
                    rs->Update();
                    EXPECT_EQ(c.lacks, nullptr) << "saved as " << stored(column, added).toStdString();
                } catch (const ComError &error) {
                    ASSERT_NE(c.lacks, nullptr) << error.description().toStdString();
                    expectRefusal(error, c);
                    rs->CancelUpdate();
                }
            };
            rs->AddNew();
            rs->Fields().Item(Variant(QStringLiteral("id")))->setValue(Variant(int32_t(added)));
            rs->Fields().Item(Variant(column))->setValue(Variant(text));
            save();
            rs->Find(QStringLiteral("id = %1").arg(changed), 0, adSearchForward, Variant(adBookmarkFirst));
            ASSERT_FALSE(rs->EOF_());
            rs->Fields().Item(Variant(column))->setValue(Variant(text));
            save();
            rs->Close();
            if (c.lacks) {
                EXPECT_EQ(stored(column, added), QStringLiteral("<none>"));
                EXPECT_EQ(stored(column, changed), hexOf(QStringLiteral("plain")));
            } else {
                EXPECT_EQ(stored(column, added), hexOf(text));
                EXPECT_EQ(stored(column, changed), hexOf(text));
                EXPECT_EQ(readOn(*cnn, column, added), text);
            }
            // The connection goes on as before.
            EXPECT_EQ(readOn(*cnn, column, changed), c.lacks ? QStringLiteral("plain") : text);
        },
        [this](const QString &charset) { return connectIn(charset); });
}

// What the export does with a record: the destination's checks of its values first, then an INSERT of
// several rows with their values bound.
TEST_F(MariaCharset, AnExportsValuesAreCheckedNamingTheColumnAndThoseHeldArriveExactly)
{
    int id = 0;
    onEveryCase(
        [&](const CharsetCase &c, const std::shared_ptr<Connection> &cnn, const QString &column,
            const QString &text) {
            const auto checks = cnn->openDriver().valueChecks(
                QStringLiteral("`notes`"), {QStringLiteral("`id`"), QStringLiteral("`%1`").arg(column)});
            ASSERT_EQ(checks.size(), 2u);
            Variant value(text);
            const QString refusal = checks[1] ? checks[1](value) : QString();
            const int first = ++id, second = ++id;
            const std::vector<Variant> values{Variant(int32_t(first)), value, Variant(int32_t(second)),
                                              Variant(QStringLiteral("plain"))};
            const QString insert =
                QStringLiteral("INSERT INTO notes (id, %1) VALUES (?, ?), (?, ?)").arg(column);
            if (c.lacks) {
                EXPECT_TRUE(refusal.contains(QStringLiteral("`%1`").arg(column))) << refusal.toStdString();
                EXPECT_TRUE(refusal.contains(QString::fromUtf8(c.lacks))) << refusal.toStdString();
                // Sent all the same, it is refused before it goes, saying why.
                try {
                    cnn->run(insert, values);
                    ADD_FAILURE() << "stored as " << stored(column, first).toStdString();
                } catch (const ComError &error) {
                    EXPECT_TRUE(error.description().contains(QString::fromUtf8(c.lacks)))
                        << error.description().toStdString();
                }
                EXPECT_EQ(stored(column, first), QStringLiteral("<none>"));
                EXPECT_EQ(stored(column, second), QStringLiteral("<none>"));
            } else {
                EXPECT_EQ(refusal, QString());
                cnn->run(insert, values);
                EXPECT_EQ(stored(column, first), hexOf(text));
                EXPECT_EQ(stored(column, second), hexOf(QStringLiteral("plain")));
            }
        },
        [this](const QString &charset) { return connectIn(charset); });
}

// The run's own utf8mb4 database, whose session changes its sql_mode on the way.
class MariaSqlMode : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_cnn = std::make_shared<Connection>();
        m_cnn->Open(mariadbConnectionString());
        m_cnn->Execute(QStringLiteral("DROP TABLE IF EXISTS mode_notes"));
        m_cnn->Execute(QStringLiteral("CREATE TABLE mode_notes (id INT PRIMARY KEY, body VARCHAR(60))"));
    }
    void TearDown() override
    {
        if (m_cnn && m_cnn->State() == adStateOpen)
            m_cnn->Close();
    }
    std::shared_ptr<Connection> m_cnn;
};

TEST_F(MariaSqlMode, ASessionThatSetsItsSqlModeIsSplitAndReadAsTheServerReadsItFromThen)
{
    const struct
    {
        const char *statement;
        bool noBackslashEscapes; // the session's mode afterwards
    } cases[] = {
        {"SET sql_mode = 'NO_BACKSLASH_ESCAPES'", true},
        {"SET SESSION sql_mode = ''", false},
        {"SET @@session.sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES')", true},
        {"set @@sql_mode='STRICT_TRANS_TABLES'", false},
        {"/* again */ SET @@SQL_MODE = 'STRICT_TRANS_TABLES,NO_BACKSLASH_ESCAPES'", true},
        {"SET sql_mode = DEFAULT", false},
    };
    const QString text = QStringLiteral("it's C:\\ and \\' \\n as typed");
    int id = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.statement);
        m_cnn->Execute(QString::fromUtf8(c.statement));
        Driver &driver = m_cnn->openDriver();
        EXPECT_EQ(driver.dialect().noBackslashEscapes, c.noBackslashEscapes);
        // A backslash before the quote ends the literal only where it is no escape.
        const QString script = QStringLiteral("SELECT 'C:\\'; SELECT 2");
        EXPECT_EQ(driver.splitStatements(script).size(), c.noBackslashEscapes ? 2 : 1);
        if (c.noBackslashEscapes) {
            auto rs = m_cnn->Execute(QStringLiteral("SELECT 'C:\\'"));
            EXPECT_EQ(CStr(rs->Fields().Item(0)->Value()), QStringLiteral("C:\\"));
            rs->Close();
        }
        // A text with backslashes and quotes saved through a record arrives as typed.
        auto rs = std::make_shared<Recordset>();
        rs->Open(Variant(QStringLiteral("SELECT id, body FROM mode_notes")), m_cnn, adOpenKeyset,
                 adLockOptimistic, -1);
        rs->AddNew();
        rs->Fields().Item(Variant(QStringLiteral("id")))->setValue(Variant(int32_t(++id)));
        rs->Fields().Item(Variant(QStringLiteral("body")))->setValue(Variant(text));
        rs->Update();
        rs->Fields().Item(Variant(QStringLiteral("body")))->setValue(Variant(text + u'!'));
        rs->Update();
        rs->Close();
        auto back = m_cnn->Execute(QStringLiteral("SELECT HEX(body) FROM mode_notes WHERE id = %1").arg(id));
        EXPECT_EQ(CStr(back->Fields().Item(0)->Value()),
                  QString::fromLatin1((text + u'!').toUtf8().toHex().toUpper()));
        back->Close();
    }
}

} // namespace
