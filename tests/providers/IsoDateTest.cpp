// Date texts as engines hand them over, read by the one ISO date reader every provider shares: the same
// text is the same date on every engine, or no date on any.

#include "TestEngines.h"

#include "Conversions.h"
#include "ProviderSupport.h"

using namespace ado;

namespace {

struct DateCase
{
    const char *text;
    // What a server casts the text to: 'D' a date, 'S' a date and time, 'T' a time. The SQLite engines
    // keep the text as written in a DATETIME column, so it reaches the reader unchanged.
    char kind;
    const char *second; // the instant to the second below it; nullptr: the text is no date
    double ms;          // the milliseconds beyond `second`
    const char *shown;  // as the date is written, to the microsecond; nullptr: `second`
};

const DateCase dateCases[] = {
    {"2024-01-02", 'D', "2024-01-02 00:00:00", 0, nullptr},
    {"2024-1-2", 'D', "2024-01-02 00:00:00", 0, nullptr},
    {"2024-02-29 23:59:59", 'S', "2024-02-29 23:59:59", 0, nullptr},
    {"1850-06-15 18:00:00", 'S', "1850-06-15 18:00:00", 0, nullptr},
    {"2024-01-02T12:00", 'S', "2024-01-02 12:00:00", 0, nullptr},
    {"2024-01-02T12:00:00", 'S', "2024-01-02 12:00:00", 0, nullptr},
    {"1899-12-29 06:00:00", 'S', "1899-12-29 06:00:00", 0, nullptr},
    {"12:34:56", 'T', "1899-12-30 12:34:56", 0, nullptr},
    // Fractions are kept to the microsecond the engines keep, and written back as they were read.
    {"2024-01-02 12:00:00.25", 'S', "2024-01-02 12:00:00", 250, "2024-01-02 12:00:00.25"},
    {"2024-01-02 12:00:00.4996", 'S', "2024-01-02 12:00:00", 499.6, "2024-01-02 12:00:00.4996"},
    {"2024-01-02 12:00:59.9996", 'S', "2024-01-02 12:00:59", 999.6, "2024-01-02 12:00:59.9996"},
    {"2024-12-31 23:59:59.9996", 'S', "2024-12-31 23:59:59", 999.6, "2024-12-31 23:59:59.9996"},
    {"2024-12-31 23:59:59.999999", 'S', "2024-12-31 23:59:59", 999.999, "2024-12-31 23:59:59.999999"},
    {"2024-03-01 12:34:56.789013", 'S', "2024-03-01 12:34:56", 789.013, "2024-03-01 12:34:56.789013"},
    {"12:00:00.123456", 'T', "1899-12-30 12:00:00", 123.456, "1899-12-30 12:00:00.123456"},
    // Zones are read and left aside: the time is the one written.
    {"2024-01-02 12:00:00+02", 'S', "2024-01-02 12:00:00", 0, nullptr},
    {"2024-01-02 12:00:00-05:30", 'S', "2024-01-02 12:00:00", 0, nullptr},
    {"2024-01-02 12:00:00Z", 'S', "2024-01-02 12:00:00", 0, nullptr},
    // Years before 100 are years like any other.
    {"0050-01-01", 'D', "0050-01-01 00:00:00", 0, nullptr},
    {"0099-12-31 23:59:59", 'S', "0099-12-31 23:59:59", 0, nullptr},
    // No date: a time run into its date, days and months that do not exist.
    {"2024-01-0212:00", 'S', nullptr, 0, nullptr},
    {"2024-02-30", 'D', nullptr, 0, nullptr},
    {"2024-13-01", 'D', nullptr, 0, nullptr},
    {"2024-01-02 25:00", 'S', nullptr, 0, nullptr},
    {"2024-02-30 10:00:00", 'S', nullptr, 0, nullptr},
    {"2023-02-29 10:00:00", 'S', nullptr, 0, nullptr},
    {"2024-01-02 12:60:00", 'S', nullptr, 0, nullptr},
};

QString castType(const Engine &e, char kind)
{
    const bool maria = QLatin1String(e.name).startsWith(QLatin1String("MariaDB"));
    switch (kind) {
    case 'D':
        return QStringLiteral("DATE");
    case 'T':
        return QStringLiteral("TIME(6)");
    default:
        return maria ? QStringLiteral("DATETIME(6)") : QStringLiteral("TIMESTAMP(6)");
    }
}

} // namespace

TEST_P(EngineFixture, IsoDateTextsAreTheSameDateOnEveryEngine)
{
    const Engine &e = GetParam();
    const bool sqlite = QLatin1String(e.name).startsWith(QLatin1String("SQLite"));
    if (sqlite)
        run(m_cnn, QStringLiteral("CREATE TABLE dated (id INTEGER PRIMARY KEY, moment DATETIME)"));
    int id = 0;
    for (const DateCase &c : dateCases) {
        SCOPED_TRACE(c.text);
        const QString literal =
            u'\'' + QString::fromLatin1(c.text).replace(u'\'', QStringLiteral("''")) + u'\'';
        Variant value;
        try {
            std::shared_ptr<Recordset> rs;
            if (sqlite) {
                run(m_cnn, QStringLiteral("INSERT INTO dated VALUES (%1, %2)").arg(++id).arg(literal));
                rs = m_cnn->Execute(QStringLiteral("SELECT moment FROM dated WHERE id = %1").arg(id));
            } else {
                rs = m_cnn->Execute(
                    QStringLiteral("SELECT CAST(%1 AS %2) AS moment").arg(literal, castType(e, c.kind)));
            }
            ASSERT_FALSE(rs->EOF_());
            value = rs->Fields().Item(0)->Value();
        } catch (const ComError &error) {
            // A server refuses a text that is no date of its type.
            EXPECT_EQ(c.second, nullptr) << error.description().toStdString();
            continue;
        }
        if (!c.second) {
            EXPECT_NE(value.vt(), vbDate) << CStr(value).toStdString();
            continue;
        }
        ASSERT_EQ(value.vt(), vbDate) << CStr(value).toStdString();
        const double whole = oleDateFromDateTime(
            QDateTime::fromString(QString::fromLatin1(c.second), QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        EXPECT_NEAR(value.dateValue(), whole + c.ms / 86400000.0, 0.01 / 86400000.0);
        EXPECT_EQ(provider::isoDateText(value, adDBTimeStamp),
                  QString::fromLatin1(c.shown ? c.shown : c.second));
    }
}
