// Values between every pair of engines the export joins (SQLite, PostgreSQL, MariaDB through ODBC, each
// way), through the batch path and the record-by-record path: each type at its extremes, compared value
// by value as read back from the destination, and each text's length as the destination engine counts it.
// A value either arrives exactly or its record is refused with a reason; none arrives changed.

#include "Catalog.h"
#include "ComError.h"
#include "Connection.h"
#include "ConnectionEngine.h"
#include "Conversions.h"
#include "ExportTransfer.h"
#include "Field.h"
#include "ProviderSupport.h"
#include "Recordset.h"
#include "RowStore.h"
#include "TableDesignCatalog.h"
#include "TestEngines.h"

#include <QFile>
#include <QRegularExpression>

#include <cmath>
#include <functional>
#include <map>
#include <optional>

using namespace ExportCore;

namespace {

// The order is shared by position: a Kind indexes kKindNames, EngineSide::types and Row::values,
// and the column of kind k is field k + 1 of the queries below, which start with the id. A new
// kind goes before KindCount and needs an entry at the same place in the names and in the three
// engines' type lists, values at that place in rows(), and a case in shown() unless it reads as a
// plain text.
enum Kind { I16, I32, I64, Dec, Dbl, Flag, Txt, Vc, Bin, Day, Stamp, Clock, KindCount };

// The source table, the destination table and the column map of the transfer all take their column
// names from here, and a failed comparison names its column by them. They go unquoted into the
// SQL, so a name has to be a word that no engine reserves.
const char *const kKindNames[KindCount] = {"i16", "i32", "i64", "n38", "dbl", "flag",
                                           "txt", "vc",  "bin", "d",   "ts",  "tm"};

// One engine as ExportValues needs it: how to reach it, which of its types stands for each Kind,
// and how it counts the bytes of a text. The test compares EngineSide objects by address, so the
// three constants below are meant to be pointed at and not copied.
struct EngineSide
{
    // Goes into the test's name as it stands, where GoogleTest takes letters, digits and
    // underscores, so a name with a blank or a hyphen would be rejected. These names are not those
    // that engineNamed() looks up: MariaDB is "MariaDB" here and "MariaDB_ODBC" there.
    const char *name;
    // The folder matters to SQLite alone, whose database is a file in it. The two servers ignore
    // it, so their tables are shared by whatever runs against the same database and must be
    // dropped before use.
    std::function<QString(const QString &dir)> connectionString;
    // In the order of Kind. The types are chosen to match across engines in range and precision,
    // so that a value lost on the way is the copy's doing and not the column's: 38 digits with 10
    // after the point, texts of 40 characters, and six digits of a second where the type takes a
    // precision.
    const char *types[KindCount];
    const char *octetLength; // the engine's count of a text's bytes, of the column %1
};

// The length is taken of the text cast to a BLOB because SQLite's length() of a text counts
// characters, and stops at the first NUL. For a text of a, NUL and b the plain length is 1 and the
// cast one is 3, which is what the servers' octet_length gives.
const EngineSide kValuesSqlite{"SQLite",
                               [](const QString &dir) {
                                   // An empty file is a valid empty SQLite database, so creating
                                   // one is enough. The test of exists() is needed because this
                                   // runs again for the connection that reads the values back:
                                   // opening with WriteOnly truncates, and would wipe the tables
                                   // just written. The QFile closes at the end of the if
                                   // statement, before the string is used.
                                   if (QFile db(dir + QStringLiteral("/values.db")); !db.exists())
                                       db.open(QIODevice::WriteOnly);
                                   return QStringLiteral("Provider=SQLite;Data Source=%1/values.db").arg(dir);
                               },
                               {"SMALLINT", "INTEGER", "BIGINT", "NUMERIC(38,10)", "REAL", "BOOLEAN", "TEXT",
                                "VARCHAR(40)", "BLOB", "DATE", "DATETIME", "TIME"},
                               "length(CAST(%1 AS BLOB))"};
// The precision of 6 on timestamp and time is PostgreSQL's finest, the microsecond. numeric(38,10)
// leaves 28 digits before the point, which the 38 digit records fill completely, and varchar(40)
// counts characters and not bytes.
const EngineSide kValuesPostgres{"PostgreSQL",
                                 [](const QString &) { return postgresConnectionString(); },
                                 {"smallint", "integer", "bigint", "numeric(38,10)", "double precision",
                                  "boolean", "text", "varchar(40)", "bytea", "date", "timestamp(6)",
                                  "time(6)"},
                                 "octet_length(%1)"};
// MariaDB keeps no fraction of a second unless told to, so DATETIME(6) and TIME(6) spell it out.
// LONGTEXT and LONGBLOB are needed for the records of 70000 characters and bytes, as TEXT and BLOB
// end at 65535 bytes. BOOLEAN is another name for TINYINT(1), which is why a 2 fits into it.
const EngineSide kValuesMariaDb{"MariaDB",
                                [](const QString &) { return mariadbConnectionString(); },
                                {"SMALLINT", "INT", "BIGINT", "DECIMAL(38,10)", "DOUBLE", "BOOLEAN",
                                 "LONGTEXT", "VARCHAR(40)", "LONGBLOB", "DATE", "DATETIME(6)", "TIME(6)"},
                                "octet_length(%1)"};

// The parameter of one ExportValues test. It holds plain pointers, so it may point at nothing
// shorter lived than the namespace's constants, since GoogleTest keeps its parameters until the
// tests have run.
struct EnginePair
{
    const EngineSide *from;
    const EngineSide *to;
};

// GoogleTest finds this by the argument's namespace and prints the parameter with it. Without it a
// failure would show the two pointers as raw bytes. It has to stay in the same namespace as
// EnginePair to be found.
void PrintTo(const EnginePair &p, std::ostream *os)
{
    *os << p.from->name << " to " << p.to->name;
}

// Makes a new session at each call and shares none. The test relies on that when it reads back:
// another session sees what was committed, and nothing of a transaction still open in the
// transfer.
std::shared_ptr<ado::Connection> connectTo(const EngineSide &s, const QString &dir)
{
    auto c = std::make_shared<ado::Connection>();
    c->Open(s.connectionString(dir));
    return c;
}

// Takes a date, a date with a time, or a time alone, all in ISO form. The optional result is
// dereferenced without a test, so the text must be one that parseIsoMicros reads; a typing error
// in the table of rows is undefined behaviour here and not a failed test.
Variant dateOf(const char *iso)
{
    // The value is built from whole microseconds and not from a double counting days. Near the
    // year 9999 such a double has steps of tens of microseconds, so 23:59:59.999999 could not be
    // told from its neighbours.
    return Variant::exactDate(*ado::provider::parseIsoMicros(QString::fromLatin1(iso)));
}

// Two hex digits make one byte, so "0041ff" gives the three bytes 00, 41 and FF.
// QByteArray::fromHex passes over characters that are no hex digits without an error, so a slip in
// the text gives other bytes and no complaint.
Variant bytes(const char *hex)
{
    return Variant::byteArray(QByteArray::fromHex(hex));
}

// One source record: a value per kind (Empty: Null), and whether the record must arrive (ordinary
// values every engine holds) or may instead be refused with a reason (a value some engine cannot hold).
struct Row
{
    // Shown when a record fails, in place of its bare id, so it should say what is special about
    // the values.
    const char *what;
    // False permits two outcomes and not one: the record may be missing from the source, be
    // refused by the copy, or arrive, and if it arrives it must still be exact. Only a change of
    // the value or a silent loss fails then.
    bool mustArrive;
    // By position, in the order of Kind. An initializer list that stops early leaves the remaining
    // places Empty, and the test turns Empty into Null before the insert. That is how the "38
    // digits" record gives four values and the "Nulls" record gives none.
    Variant values[KindCount];
};

// Builds the source records anew at each call. The values are given as the types a program would
// hold them in, with the wide decimals as texts, because a double literal would already have
// rounded them.
std::vector<Row> rows()
{
    // U+00D8, U+4ED8 and U+05D8 have D8 as the low byte of their UTF-16 unit, and U+00DA has DA:
    // values that in a high byte mark a surrogate. Code that looks at the wrong byte of a unit
    // takes them for half a pair. U+1F600 is a real pair, D83D DE00, to compare with. The text has
    // 33 units in all, so the left(40) used for the VARCHAR(40) column leaves it whole.
    const QString names = QString::fromUtf8("\xc3\x98rsted \xc3\x9arsula J\xc3\xba\xc3\x9alio \xe4\xbb\x98 "
                                            "\xd7\x98 \xc8\x98 \xf0\x9f\x98\x80 ab\xc3\x98");
    return {
        {"ordinary values",
         true,
         {int16_t(12), int32_t(345), ado::int64Variant(6789012345LL), CDec(Variant(QStringLiteral("1234.5"))),
          0.1, Variant(), QStringLiteral("Gr\u00fc\u00dfe \"q\" it's \\ \u65e5\u672c"),
          QStringLiteral("plain"), bytes("0041ff"), dateOf("2024-02-29"),
          dateOf("2024-02-29 12:34:56.123456"), dateOf("12:34:56.5")}},
        {"texts whose characters end in the bytes D8 to DB, as names do (\u00d8, \u00da, \u4ed8)",
         true,
         {Variant(), Variant(), Variant(), Variant(), Variant(), Variant(), names, names.left(40), Variant(),
          Variant(), Variant(), Variant()}},
        {"each text ending in such a character",
         true,
         {Variant(), Variant(), Variant(), Variant(), Variant(), Variant(), QString::fromUtf8("\xc3\x98"),
          QString::fromUtf8("J\xc3\xba\xc3\x9a"), Variant(), Variant(), Variant(), Variant()}},
        {"empty and trailing blanks",
         true,
         {int16_t(0), int32_t(0), ado::int64Variant(0), CDec(Variant(int32_t(0))), 0.0, Variant(), QString(),
          QStringLiteral("ab  "), Variant::byteArray(QByteArray()), Variant(), Variant(), Variant()}},
        {"largest",
         true,
         {int16_t(32767), int32_t(2147483647), ado::int64Variant(std::numeric_limits<int64_t>::max()),
          QStringLiteral("99999999999999.9"), 1.7976931348623157e308, Variant(),
          QString(70000, u'x') + u'\u00d8', QString(40, u'z'), Variant::byteArray(QByteArray(70000, '\xd8')),
          dateOf("9999-12-31"), dateOf("9999-12-31 23:59:59"), dateOf("23:59:59.999999")}},
        {"smallest",
         true,
         {int16_t(-32768), int32_t(std::numeric_limits<int32_t>::min()),
          ado::int64Variant(std::numeric_limits<int64_t>::min()), QStringLiteral("-99999999999999.9"),
          -2.2250738585072014e-308, Variant(), QStringLiteral(" "), QStringLiteral(" "), bytes("00"),
          dateOf("1000-01-01"), dateOf("1000-01-01 00:00:00"), dateOf("00:00:00")}},
        {"the calendar's last microsecond",
         true,
         {Variant(), Variant(), Variant(), Variant(), Variant(), Variant(), Variant(), Variant(), Variant(),
          Variant(), dateOf("9999-12-31 23:59:59.999999")}},
        {"the first microsecond of the year 1000",
         true,
         {Variant(), Variant(), Variant(), Variant(), Variant(), Variant(), Variant(), Variant(), Variant(),
          Variant(), dateOf("1000-01-01 00:00:00.000001")}},
        {"38 digits",
         false,
         {Variant(), Variant(), Variant(), QStringLiteral("9999999999999999999999999999.9999999999")}},
        {"38 digits below zero",
         false,
         {Variant(), Variant(), Variant(), QStringLiteral("-1234567890123456789012345678.9012345678")}},
        {"the finest fraction and a big integer as a decimal",
         false,
         {Variant(), Variant(), Variant(), QStringLiteral("0.0000000001"), 5e-324, Variant(), Variant(),
          Variant(), Variant(), Variant(), Variant(), Variant()}},
        {"a NUL inside texts and bytes",
         false,
         {Variant(), Variant(), Variant(), Variant(), Variant(), Variant(), QString::fromUtf16(u"a\0b", 3),
          QString::fromUtf16(u"\0", 1), bytes("00005c00"), Variant(), Variant(), Variant()}},
        // MariaDB's BOOLEAN is a small integer: its 1 and 0 arrive in PostgreSQL's boolean as true and
        // false, and a PostgreSQL boolean in the others' as 1 and 0. A 2 is no boolean: PostgreSQL cannot
        // hold it, the others keep it.
        {"true", true, {Variant(), Variant(), Variant(), Variant(), Variant(), true}},
        {"false", true, {Variant(), Variant(), Variant(), Variant(), Variant(), false}},
        {"a boolean column holding 2",
         false,
         {Variant(), Variant(), Variant(), Variant(), Variant(), int16_t(2)}},
        {"Nulls", true, {}},
    };
}

// A value as the user reads it, the same whichever engine holds it: numbers by their exact text, a
// Boolean as true or false, bytes in hex, dates and times in ISO to the microsecond.
QString shown(const Variant &v, Kind kind)
{
    // Null and Empty read alike, but an empty text does not: it falls through to the last case and
    // gives an empty string. So an empty text that arrives as Null is caught as a difference.
    if (v.isNull() || v.isEmpty())
        return QStringLiteral("Null");
    // The kind of the column decides the form, not the type the value came back with. Engines
    // return the same column as different types, for instance a date as a date or as a text, and
    // the form has to be the same for both.
    switch (kind) {
    case Flag: {
        // A Boolean reads as true or false, and so do the integers 1 and 0 that stand for them; any
        // other number is shown as itself, so a true stored as -1 shows.
        if (v.vt() == vbBoolean)
            return v.boolValue() ? QStringLiteral("true") : QStringLiteral("false");
        // An engine without a Boolean of its own gives an integer here. A 1 becomes "true" and
        // equals PostgreSQL's true, while the 2 of the boolean record stays "2" and matches
        // nothing but another 2.
        const QString number = ado::provider::plainNumberText(ado::provider::textOfValue(v));
        return number == QLatin1String("1")   ? QStringLiteral("true")
               : number == QLatin1String("0") ? QStringLiteral("false")
                                              : number;
    }
    case Dbl:
        // Seventeen significant digits tell any two doubles apart, so equal texts mean equal
        // values. 0.1 reads as 0.10000000000000001 on both sides, and a copy off by the last bit
        // reads differently.
        return QString::number(CDbl(v), 'g', 17);
    case I16:
    case I32:
    case I64:
    case Dec:
        // These are compared as texts and go through no double, which could not tell
        // 9223372036854775807 from 9223372036854775808 and would round a decimal of 38 digits.
        return ado::provider::plainNumberText(ado::provider::textOfValue(v));
    case Bin:
        // The word before a value that is not bytes keeps it from matching by chance: a BLOB
        // column that returned the text 0041ff would otherwise look the same as the bytes 00 41
        // FF.
        return v.isByteArray() ? QString::fromLatin1(v.arrayValue().bytes().toHex())
                               : QStringLiteral("text ") + CStr(v);
    case Day:
    case Stamp:
    case Clock: {
        // Stays empty for a value that is neither a date nor a text that parses, and that value is
        // then shown with its own text, so the failure message tells what came back.
        std::optional<int64_t> d;
        if (v.vt() == vbDate)
            d = v.dateMicros();
        else if (v.vt() == vbString)
            d = ado::provider::parseIsoMicros(v.stringValue());
        if (!d)
            return QStringLiteral("not a date: ") + CStr(v);
        // Both branches above end in microseconds, so a date that one engine returns as a date and
        // another as an ISO text gives the same line here. The form follows the column's kind:
        // day, time of day, or both.
        return ado::provider::isoDateText(*d, kind == Day     ? ado::adDBDate
                                              : kind == Clock ? ado::adDBTime
                                                              : ado::adDBTimeStamp);
    }
    default: {
        // Texts with the code of every character beyond ASCII, so a difference shows.
        QString out;
        for (const QChar c : v.stringValue()) {
            if (c.unicode() >= 0x20 && c.unicode() < 0x7f)
                out += c;
            else
                out += QStringLiteral("<%1>").arg(c.unicode(), 0, 16);
        }
        // The long text of the "largest" record, 70000 x and <d8>, becomes its first 100
        // characters and "...(70004)". A change past the first 100 that keeps the length is not
        // seen here; the count of bytes that read() adds catches one that alters the size in
        // UTF-8.
        return out.size() > 200 ? out.left(100) + QStringLiteral("...(%1)").arg(out.size()) : out;
    }
    }
}

// Holds the two sessions and the helpers that make and read the tables. The source table is made
// once in a test and the destination table once for each way of copying. create(), columns() and
// read() agree on one order of columns: the id, the kinds, and for reading the two byte counts.
class ExportValues : public ::testing::TestWithParam<EnginePair>
{
protected:
    // The folders come first because a SQLite session needs its file, then the sessions, then the
    // clearing of tables. A table of an earlier run that broke off may still be on a server, and
    // CREATE TABLE would fail on it.
    void SetUp() override
    {
        m_dir = makeTestFolder();
        // Neither QFile nor SQLite makes a missing folder, so both are made before a session
        // opens. Keeping the two sides apart means each side's file is found by its own folder
        // when it is read back.
        QDir().mkpath(m_dir->filePath(QStringLiteral("from")));
        QDir().mkpath(m_dir->filePath(QStringLiteral("to")));
        m_src = connectTo(*GetParam().from, m_dir->filePath(QStringLiteral("from")));
        m_dst = connectTo(*GetParam().to, m_dir->filePath(QStringLiteral("to")));
        m_src->Execute(QStringLiteral("DROP TABLE IF EXISTS values_src"));
        m_dst->Execute(QStringLiteral("DROP TABLE IF EXISTS values_dst"));
    }
    // Runs after a failed assertion too, and also when SetUp stopped halfway, so a session may be
    // null or closed here. The sessions are closed before the members go, because the folder with
    // the SQLite file is released with them.
    void TearDown() override
    {
        for (auto *c : {&m_src, &m_dst})
            if (*c && (*c)->State() == ado::adStateOpen)
                (*c)->Close();
    }

    // Makes the same table for source and destination but for the types, such as "CREATE TABLE
    // values_src (id INTEGER PRIMARY KEY, i16 SMALLINT, i32 INTEGER, ...)". The id is the key by
    // which a record is followed from one side to the other, and it puts the kinds at fields 1 to
    // 12.
    static QString create(const EngineSide &s, const QString &table)
    {
        QString sql = QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY").arg(table);
        for (int k = 0; k < KindCount; ++k)
            sql += QStringLiteral(", %1 %2").arg(QLatin1String(kKindNames[k]), QLatin1String(s.types[k]));
        return sql + u')';
    }
    // Gives "id,i16,...,tm" without blanks. The test cuts the first three characters, "id,", off
    // it when it wants the kinds alone, so the id has to stay first and the separator a single
    // comma.
    static QString columns()
    {
        QStringList list{QStringLiteral("id")};
        for (const char *k : kKindNames)
            list << QLatin1String(k);
        return list.join(u',');
    }
    // Every record's values as read from `table` through a connection of its own, by id.
    std::map<int, std::vector<QString>> read(const EngineSide &s, const QString &dir, const QString &table)
    {
        // A new session shows what the destination holds for anyone else, after the commit, and
        // not what the transfer's own session still has in hand. It also keeps settings of the
        // copying session out of the reading.
        auto c = connectTo(s, dir);
        auto rs = std::make_shared<ado::Recordset>();
        const QString octets = QLatin1String(s.octetLength);
        // The result has 15 fields: the id at 0, the twelve kinds at 1 to 12, and the byte counts
        // of txt and vc at 13 and 14. The counts are computed by the engine, so a text that was
        // stored wrongly but is read back wrongly in the same way still shows.
        rs->Open(Variant(QStringLiteral("SELECT %1, %2, %3 FROM %4 ORDER BY id")
                             .arg(columns(), octets.arg(QStringLiteral("txt")),
                                  octets.arg(QStringLiteral("vc")), table)),
                 c, ado::adOpenStatic, ado::adLockReadOnly);
        std::map<int, std::vector<QString>> out;
        for (; !rs->EOF_(); rs->MoveNext()) {
            std::vector<QString> values;
            for (int k = 0; k < KindCount; ++k)
                values.push_back(shown(rs->Fields().Item(Variant(int32_t(k + 1)))->Value(), Kind(k)));
            // KindCount + 1 + k is field 13 for txt and field 14 for vc. The counts go behind the
            // twelve values, so a record's vector has 14 entries, and the comparison takes entry
            // 12 for the bytes of txt and entry 13 for those of vc.
            for (int k = 0; k < 2; ++k) {
                const Variant n = rs->Fields().Item(Variant(int32_t(KindCount + 1 + k)))->Value();
                values.push_back(n.isNull() ? QStringLiteral("Null") : QString::number(CLng(n)));
            }
            // Keyed by the id, so that source and destination are matched record by record even
            // when refused records leave gaps.
            out[CLng(rs->Fields().Item(Variant(int32_t(0)))->Value())] = values;
        }
        rs->Close();
        c->Close();
        return out;
    }

    // Declared before the sessions so that it is destroyed after them: members go in reverse
    // order, and the folder must not be removed while a session still has its SQLite file open.
    std::unique_ptr<TestFolder> m_dir;
    std::shared_ptr<ado::Connection> m_src, m_dst;
};

// Fills the source, reads back what it really holds, then copies it in batches and record by
// record into a fresh table. The records that the transfer refuses are noted and skipped. At the
// end each source record must be in exactly one of two places, among the refused or in the
// destination with equal values.
TEST_P(ExportValues, EveryValueArrivesExactlyOrItsRecordIsRefusedWithAReason)
{
    const EngineSide &from = *GetParam().from;
    const EngineSide &to = *GetParam().to;
    const std::vector<Row> table = rows();
    m_src->Execute(create(from, QStringLiteral("values_src")));
    std::map<int, bool> mustArrive;
    // One mark for the id and one for each kind, 13 in all. The values go as parameters and not as
    // SQL text, so no engine's rules for quotes, backslashes or number literals touch them on the
    // way in.
    QString marks = QStringLiteral("?");
    for (int k = 0; k < KindCount; ++k)
        marks += QStringLiteral(",?");
    // Counted up before use, so the first record is 1. The number is used up even if the source
    // refuses the insert, which keeps the rule that record n is table[n - 1].
    int id = 0;
    for (const Row &row : table) {
        std::vector<Variant> values{Variant(int32_t(++id))};
        // Empty means "not given" in the table of rows, and the insert needs a real Null for it.
        for (const Variant &v : row.values)
            values.push_back(v.isEmpty() ? Variant::null() : v);
        mustArrive[id] = row.mustArrive;
        // A value the source engine itself cannot hold leaves the record out of the source.
        try {
            // Some sources refuse a value on their own, as PostgreSQL does a text with a NUL or a
            // 2 in a boolean. Such a record is simply not part of this pair's test. A record that
            // must arrive has no such way out, and the assertion below ends the test with the
            // engine's message.
            m_src->run(QStringLiteral("INSERT INTO values_src (%1) VALUES (%2)").arg(columns(), marks),
                       values);
        } catch (const ComError &e) {
            ASSERT_FALSE(row.mustArrive) << row.what << ": " << qPrintable(e.description());
        }
    }
    if (&from == &kValuesSqlite) {
        // SQLite holds any bytes as a text; other engines hold UTF-8 only.
        m_src->Execute(QStringLiteral("INSERT INTO values_src (id, txt, vc) VALUES (%1, CAST(X'41FF42C3' AS "
                                      "TEXT), CAST(X'E282' AS TEXT))")
                           .arg(++id));
        mustArrive[id] = false;
    }
    const QString fromDir = m_dir->filePath(QStringLiteral("from"));
    const QString toDir = m_dir->filePath(QStringLiteral("to"));
    // The copy is measured against what the source engine returns, not against the values in
    // rows(). A source may keep a value in its own way at the insert, and that is not the copy's
    // to answer for.
    const std::map<int, std::vector<QString>> source = read(from, fromDir, QStringLiteral("values_src"));

    std::vector<ColumnPair> map;
    // A pair names the destination column and gives the place of the source field, where the id is
    // field 0 and kind k is field k + 1. These places must follow the query that opens the
    // recordset below.
    for (int k = 0; k < KindCount; ++k)
        map.push_back({QLatin1String(kKindNames[k]), k + 1});
    // The id comes last here though it is first in both tables, so the copy has to go by names and
    // places and cannot lean on the order of the columns.
    map.push_back({QStringLiteral("id"), 0});
    // With at most 17 source records, 200 takes them all in one batch, and one bad record must not
    // drag the good ones of its batch along. With 1 each record is written alone.
    for (const int batch : {200, 1}) {
        SCOPED_TRACE(batch == 1 ? "record by record" : "in batches");
        m_dst->Execute(QStringLiteral("DROP TABLE IF EXISTS values_dst"));
        // The table is made anew for each way of copying. Records left by the first pass would
        // collide with the second on the primary key, and would hide a record that the second pass
        // lost.
        m_dst->Execute(create(to, QStringLiteral("values_dst")));
        auto rs = std::make_shared<ado::Recordset>();
        // mid(3) drops the "id," that columns() starts with, as the id is already written in the
        // query. The recordset is opened again for each pass, because the transfer moves through
        // it to the end.
        rs->Open(Variant(QStringLiteral("SELECT id, %1 FROM values_src ORDER BY id").arg(columns().mid(3))),
                 m_src, ado::adOpenKeyset, ado::adLockReadOnly);
        Transfer t(rs, m_dst, QString(), QStringLiteral("values_dst"), map, batch);
        t.Start();
        std::map<int, QString> refused;
        Transfer::Outcome outcome;
        // Run stops at a record it cannot write and leaves the recordset standing on it, also when
        // the record was part of a batch; the id is read from there. Resolve with SkipRecord gives
        // that record up, and the next Run goes on with the rest. Without the Resolve the loop
        // would not get past it.
        while ((outcome = t.Run()) == Transfer::Outcome::BadRecord) {
            const int at = CLng(rs->Fields().Item(Variant(int32_t(0)))->Value());
            refused[at] = t.LastError();
            EXPECT_FALSE(t.LastError().trimmed().isEmpty()) << "record " << at << " refused without a reason";
            // A refusal is right only for a record marked as one that some engine cannot hold. The
            // id always has an entry in the map, because each inserted record was given one above.
            EXPECT_FALSE(mustArrive[at]) << "record " << at << " refused: " << qPrintable(t.LastError());
            t.Resolve(SkipRecord);
        }
        // The loop also ends on an outcome that is neither a bad record nor the end of the copy,
        // so that has to be ruled out before the records are counted as arrived.
        ASSERT_EQ(outcome, Transfer::Outcome::Done) << qPrintable(t.LastError());
        // Must come before the read below, which uses another session and would not see
        // uncommitted records.
        t.Commit();
        const std::map<int, std::vector<QString>> arrived = read(to, toDir, QStringLiteral("values_dst"));
        for (const auto &[key, values] : source) {
            // The record of broken UTF-8 has the id table.size() + 1 and no row to describe it, so
            // looking it up would read past the end of the vector.
            SCOPED_TRACE(key <= int(table.size()) ? table[size_t(key - 1)].what : "bytes that are no UTF-8");
            const auto found = arrived.find(key);
            if (refused.count(key)) {
                // Told as refused and written all the same would be as wrong as lost without a
                // word, since a user who enters the refused record by hand would then have it
                // twice.
                EXPECT_EQ(found, arrived.end()) << "a refused record arrived";
                continue;
            }
            ASSERT_NE(found, arrived.end()) << "record " << key << " neither arrived nor was refused";
            // Runs over the 14 entries that read() makes, not just the twelve kinds. The message
            // names an entry from 12 on as a count of bytes, because kKindNames has no name for
            // it.
            for (size_t k = 0; k < values.size(); ++k)
                EXPECT_EQ(found->second[k], values[k]) << "record " << key << ", "
                                                       << (k < KindCount    ? kKindNames[k]
                                                           : k == KindCount ? "bytes of txt"
                                                                            : "bytes of vc");
        }
        // The loop looks from the source outwards and would miss a record that is in the
        // destination alone. With equal counts and each source record found in one of the two
        // places, there is none.
        EXPECT_EQ(arrived.size() + refused.size(), source.size());
    }
}

// The six ordered pairs of three different engines. A pair of an engine with itself is left to the
// tests further down, which cover same-engine copies for single values.
INSTANTIATE_TEST_SUITE_P(Pairs, ExportValues,
                         ::testing::Values(EnginePair{&kValuesSqlite, &kValuesPostgres},
                                           EnginePair{&kValuesSqlite, &kValuesMariaDb},
                                           EnginePair{&kValuesPostgres, &kValuesSqlite},
                                           EnginePair{&kValuesPostgres, &kValuesMariaDb},
                                           EnginePair{&kValuesMariaDb, &kValuesSqlite},
                                           EnginePair{&kValuesMariaDb, &kValuesPostgres}),
                         [](const ::testing::TestParamInfo<EnginePair> &info) {
                             // Gives names such as SQLiteToPostgreSQL, by which a single pair can
                             // be picked with a filter. GoogleTest demands that they differ within
                             // the suite.
                             return std::string(info.param.from->name) + "To" + info.param.to->name;
                         });

// A column of one engine's table exported into a new table of another, made with the type the export
// proposes there (as the designer's export mode makes it), and its value as the destination engine
// itself writes it.
struct ProposedColumn
{
    // Makes up the test's name together with the two engines, and no index is added there. Two
    // cases with the same three texts, or texts that differ only in punctuation, would clash.
    const char *what;
    const char *from;
    const char *to;
    const char *sourceType;
    const char *sourceValue; // an SQL literal of the source engine
    // An expression of the destination engine and not a plain column, so that the case can also
    // check what the proposal made: typeof() or pg_typeof() in front of the value tells the kind
    // it is stored as.
    const char *readBack;    // the destination's text of the column %1
    const char *expected;
};

void PrintTo(const ProposedColumn &c, std::ostream *os)
{
    *os << c.what << " from " << c.from << " to " << c.to;
}

// Looks an engine up by the name in engines(), which for MariaDB is "MariaDB_ODBC". The cases hold
// engines as plain texts, so a misspelt one is found only when its test runs, and the exception
// makes that test fail with the name in the message.
const Engine &engineNamed(const char *name)
{
    for (const Engine &e : engines())
        if (qstrcmp(e.name, name) == 0)
            return e;
    throw std::invalid_argument(name);
}

class ExportProposal : public ::testing::TestWithParam<ProposedColumn>
{
};

// Goes the way a user does: reads the source column's description from an open recordset, asks the
// destination's type catalog for a type, creates the table with it, copies one record and reads it
// back. The value must survive both steps, so a proposed type that is too narrow fails here even
// if the copy itself is right.
TEST_P(ExportProposal, TheProposedTypeHoldsTheValueAsTheSourceKeepsIt)
{
    const ProposedColumn &c = GetParam();
    const Engine &from = engineNamed(c.from);
    const Engine &to = engineNamed(c.to);
    auto dir = makeTestFolder();
    QDir().mkpath(dir->filePath(QStringLiteral("from")));
    QDir().mkpath(dir->filePath(QStringLiteral("to")));
    auto src = connectEngine(from, dir->filePath(QStringLiteral("from")));
    auto dst = connectEngine(to, dir->filePath(QStringLiteral("to")));
    // The two table names differ because source and destination may be the same server, as in the
    // case that copies a numeric from PostgreSQL to PostgreSQL. With one name the second drop
    // would remove the source.
    src->Execute(QStringLiteral("DROP TABLE IF EXISTS proposal_src"));
    dst->Execute(QStringLiteral("DROP TABLE IF EXISTS proposal_dst"));
    src->Execute(QStringLiteral("CREATE TABLE proposal_src (id INTEGER PRIMARY KEY, v %1)")
                     .arg(QLatin1String(c.sourceType)));
    src->Execute(
        QStringLiteral("INSERT INTO proposal_src (id, v) VALUES (1, %1)").arg(QLatin1String(c.sourceValue)));

    auto rs = std::make_shared<ado::Recordset>();
    rs->Open(Variant(QStringLiteral("SELECT id, v FROM proposal_src")), src, ado::adOpenKeyset,
             ado::adLockReadOnly);
    // An engine reached through a driver file is known to the type catalog by "~" and the file's
    // name, the others by their provider. The list of types and the dialect are both looked up by
    // this text, so they have to get the same one.
    const QString driverName = to.driverFile ? QStringLiteral("~") + QString::fromLatin1(to.driverFile)
                                             : QString::fromLatin1(to.provider);
    const TableDesign::TypeCatalog types =
        TableDesign::BuildTypeList(*dst, driverName, ado::providerDialect(driverName, ado::dbmsName(*dst)));
    std::vector<TableDesign::DesignRow> design;
    for (int i = 0; i < 2; ++i) {
        const auto &f = rs->Fields().Item(Variant(int32_t(i)));
        // The proposal sees nothing but what the recordset tells of the field: type, size,
        // precision, scale and whether it is long. It does not see the source's type name, so
        // whatever sets a uuid or an enum apart has to come through these.
        TableDesign::DesignRow row =
            types.Proposal(int32_t(f->Type()), int32_t(f->DefinedSize()), int(f->Precision()),
                           int(f->NumericScale()), f->Attributes() & ado::adFldLong);
        row.name = f->Name();
        row.nullable = true;
        design.push_back(row);
    }
    // Row 1 is the column v, as the query selects the id first. The text is kept from before the
    // table is made, to compare it with what the designer reads afterwards.
    const QString proposed = types.ColumnTypeText(design[1]);
    SCOPED_TRACE("proposed as " + proposed.toStdString());
    auto catalog = std::make_shared<adox::Catalog>();
    catalog->setActiveConnection(dst);
    try {
        TableDesign::CreateByCatalog(catalog, types, QStringLiteral("proposal_dst"), design);
    } catch (const ComError &e) {
        FAIL() << "the proposed table is refused: " << e.description().toStdString();
    }
    // The designer shows a new file's column as it proposed it, so that a change of the table keeps it.
    const std::vector<TableDesign::DesignRow> shown =
        TableDesign::ReadSchemaStructure(*dst, types, QString(), QString(), QStringLiteral("proposal_dst"));
    // Checked with an assertion that ends the test, because the next lines index the second row.
    // The table has the id and v and nothing else.
    ASSERT_EQ(shown.size(), 2u);
    if (QLatin1String(c.to) == QLatin1String("SQLite")) {
        // Asked of a file alone. The servers may report a type in other words than those it was
        // created with, so the texts are not compared for them.
        EXPECT_EQ(types.ColumnTypeText(shown[1]), proposed);
    }
    Transfer t(rs, dst, QString(), QStringLiteral("proposal_dst"),
               {{QStringLiteral("id"), 0}, {QStringLiteral("v"), 1}}, 1);
    // The source has one record, so a single Run must reach the end. A refusal is no way out in
    // this test: the proposed type was made for this very column.
    t.Start();
    ASSERT_EQ(t.Run(), Transfer::Outcome::Done) << t.LastError().toStdString();
    t.Commit();

    auto own = std::make_shared<ado::Connection>();
    own->Open(to.connectionString(dir->filePath(QStringLiteral("to"))));
    auto back = std::make_shared<ado::Recordset>();
    // The inner arg puts v into the expression at each place where %1 stands, so "typeof(%1) || '
    // ' || %1" becomes "typeof(v) || ' ' || v". It must be filled before it goes into the outer
    // text, whose own %1 is another one.
    back->Open(Variant(QStringLiteral("SELECT %1 FROM proposal_dst")
                           .arg(QString::fromLatin1(c.readBack).arg(QStringLiteral("v")))),
               own, ado::adOpenStatic, ado::adLockReadOnly);
    ASSERT_FALSE(back->EOF_());
    EXPECT_EQ(CStr(back->Fields().Item(Variant(int32_t(0)))->Value()), QString::fromUtf8(c.expected));
    back->Close();
    own->Close();
}

// With its quotes, since it is pasted into the INSERT as a literal. The expected texts are written
// out without them, or with the quotes that SQLite's quote() adds.
const char *const kUuid = "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'";
// Has 29 significant digits, far more than the 15 to 17 a double keeps, so a copy that passes
// through a double changes it. It stands without quotes and serves both as the literal and as the
// expected text.
const char *const kBigNumber = "12345678901234567890.123456789";

// TRIM takes off the zeros with which a decimal column fills its scale, so that case does not
// depend on the scale proposed. The bits 10101010 are the byte AA, expected as "bytea aa".
// 1234567890123.45 has 15 digits and stays a real, while -12345678901234.56 has 16 and becomes a
// text. The whole numbers at the two ends of 64 bits check that an SQLite INTEGER is offered the
// widest integer and not a narrower one.
INSTANTIATE_TEST_SUITE_P(
    Columns, ExportProposal,
    ::testing::Values(
        ProposedColumn{"uuid", "PostgreSQL", "MariaDB_ODBC", "uuid", kUuid, "%1",
                       "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11"},
        ProposedColumn{"uuid", "PostgreSQL", "SQLite", "uuid", kUuid, "quote(%1)",
                       "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'"},
        ProposedColumn{"timestamp", "PostgreSQL", "MariaDB_ODBC", "timestamp", "'2024-02-29 13:45:30.123456'",
                       "CAST(%1 AS CHAR)", "2024-02-29 13:45:30.123456"},
        ProposedColumn{"time", "PostgreSQL", "MariaDB_ODBC", "time", "'23:59:59.5'", "CAST(%1 AS CHAR)",
                       "23:59:59.500000"},
        ProposedColumn{"numeric without precision", "PostgreSQL", "MariaDB_ODBC", "numeric", kBigNumber,
                       "TRIM(TRAILING '0' FROM CAST(%1 AS CHAR))", kBigNumber},
        ProposedColumn{"numeric without precision", "PostgreSQL", "PostgreSQL", "numeric", kBigNumber,
                       "%1::text", kBigNumber},
        ProposedColumn{"bit(8)", "MariaDB_ODBC", "PostgreSQL", "BIT(8)", "b'10101010'",
                       "pg_typeof(%1)::text || ' ' || encode(%1, 'hex')", "bytea aa"},
        ProposedColumn{"enum", "MariaDB_ODBC", "PostgreSQL", "ENUM('red','green')", "'red'",
                       "pg_typeof(%1)::text || ' ' || %1", "character varying red"},
        ProposedColumn{"integer", "SQLite", "PostgreSQL", "INTEGER", "-9223372036854775808", "%1::text",
                       "-9223372036854775808"},
        ProposedColumn{"integer", "SQLite", "MariaDB_ODBC", "INTEGER", "9223372036854775807",
                       "CAST(%1 AS CHAR)", "9223372036854775807"},
        // A file's number columns keep 15 significant digits: a wider exact number goes into
        // a column that keeps its text, a narrower one stays a number.
        ProposedColumn{"numeric(38,10)", "PostgreSQL", "SQLite", "numeric(38,10)", kBigNumber,
                       "typeof(%1) || ' ' || %1", "text 12345678901234567890.123456789"},
        ProposedColumn{"numeric without precision", "PostgreSQL", "SQLite", "numeric", kBigNumber,
                       "typeof(%1) || ' ' || %1", "text 12345678901234567890.123456789"},
        ProposedColumn{"DECIMAL(16,2)", "MariaDB_ODBC", "SQLite", "DECIMAL(16,2)", "-12345678901234.56",
                       "typeof(%1) || ' ' || %1", "text -12345678901234.56"},
        ProposedColumn{"numeric(15,2)", "PostgreSQL", "SQLite", "numeric(15,2)", "1234567890123.45",
                       "typeof(%1) || ' ' || %1", "real 1234567890123.45"},
        ProposedColumn{"BIGINT UNSIGNED", "MariaDB_ODBC", "SQLite", "BIGINT UNSIGNED", "18446744073709551615",
                       "typeof(%1) || ' ' || %1", "text 18446744073709551615"},
        ProposedColumn{"DECIMAL TEXT", "SQLite", "PostgreSQL", "DECIMAL TEXT(38,10)",
                       "'12345678901234567890.1234567890'", "%1::text", "12345678901234567890.1234567890"}),
    [](const ::testing::TestParamInfo<ProposedColumn> &info) {
        // Builds, for example, numeric_15_2__PostgreSQLToSQLite: brackets, commas and blanks are
        // not allowed in a test's name, so each becomes an underscore. The replacement comes last,
        // on the whole name.
        QString name = QStringLiteral("%1_%2To%3")
                           .arg(QLatin1String(info.param.what), QLatin1String(info.param.from),
                                QLatin1String(info.param.to));
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
        return name.toStdString();
    });

// A text key copied to MariaDB goes into a sized text as long as a key may be in the character set of the
// database the new table is made in (a key holds 3072 bytes): 3072 characters of latin1, 1024 of utf8mb3,
// 768 of utf8mb4. The key is made, and a key of that many characters arrives exactly.
TEST(ExportKeyText, AKeysTextIsAsLongAsTheDatabasesCharacterSetLetsAKeyBe)
{
    const Engine &maria = engineNamed("MariaDB_ODBC");
    const Engine &pg = engineNamed("PostgreSQL");
    // A database of the test's own, named after the configured one, because its character set has
    // to change from case to case. The account used must be allowed to create and drop databases.
    const QString database = serverSetting("SONDREL_MARIADB_DATABASE") + QStringLiteral("_keytext");
    const QString driverName = QStringLiteral("~") + QString::fromLatin1(maria.driverFile);
    // The characters are 3072 divided by the most bytes one character takes: 3072 / 1 for latin1,
    // 3072 / 3 = 1024 for utf8mb3 and 3072 / 4 = 768 for utf8mb4. One character more would make a
    // key the server refuses.
    const struct
    {
        const char *charset;
        int characters;
    } cases[] = {{"latin1", 3072}, {"utf8mb3", 1024}, {"utf8mb4", 768}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.charset);
        auto dir = makeTestFolder();
        // Dropped before it is created, so that neither a run that broke off nor a turn left early
        // by the continue below stands in the way.
        runStatements(mariadbConnectionString(),
                      {QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(database),
                       QStringLiteral("CREATE DATABASE `%1` CHARACTER SET %2")
                           .arg(database, QLatin1String(c.charset))});
        runStatements(postgresConnectionString(),
                      {QStringLiteral("DROP TABLE IF EXISTS key_text_src"),
                       QStringLiteral("CREATE TABLE key_text_src (k text PRIMARY KEY)"),
                       QStringLiteral("INSERT INTO key_text_src VALUES (repeat('\u00e9', %1)), ('a')")
                           .arg(c.characters)});
        auto src = connectEngine(pg, dir->path());
        auto dst = connectEngine(maria, dir->path());
        // Comes before the type list is built and the table created: the size expected below
        // depends on the character set of the database the session is in, not on the server's
        // default.
        dst->setDefaultDatabase(database);
        const TableDesign::TypeCatalog types = TableDesign::BuildTypeList(
            *dst, driverName, ado::providerDialect(driverName, ado::dbmsName(*dst)));
        auto rs = std::make_shared<ado::Recordset>();
        rs->Open(Variant(QStringLiteral("SELECT k FROM key_text_src")), src, ado::adOpenKeyset,
                 ado::adLockReadOnly);
        const auto &f = rs->Fields().Item(Variant(int32_t(0)));
        // The last argument, which the proposal test above leaves out, is given here because the
        // column is to be a key. The source column is a text without a length, so the size must
        // come from the limit of a key.
        TableDesign::DesignRow row =
            types.Proposal(int32_t(f->Type()), int32_t(f->DefinedSize()), int(f->Precision()),
                           int(f->NumericScale()), f->Attributes() & ado::adFldLong, true);
        // Checked before the table is made, so that a wrong size is reported as such and not as
        // whatever the server then says about the key.
        EXPECT_EQ(row.size, Variant(int32_t(c.characters)));
        row.name = QStringLiteral("k");
        row.nullable = false;
        // Makes v's counterpart k the primary key of the new table, which is what brings the limit
        // of 3072 bytes into play. A key may hold no Null, hence the nullable = false before it.
        row.unique = TableDesign::KeyMarker::Primary;
        auto catalog = std::make_shared<adox::Catalog>();
        catalog->setActiveConnection(dst);
        try {
            TableDesign::CreateByCatalog(catalog, types, QStringLiteral("key_text_dst"), {row});
        } catch (const ComError &e) {
            // Notes the failure and goes on with the next character set, as each of them is a case
            // of its own.
            ADD_FAILURE() << "the proposed key is refused: " << e.description().toStdString();
            continue;
        }
        Transfer t(rs, dst, QString(), QStringLiteral("key_text_dst"), {{QStringLiteral("k"), 0}}, 200);
        t.Start();
        EXPECT_EQ(t.Run(), Transfer::Outcome::Done) << t.LastError().toStdString();
        t.Commit();
        rs->Close();
        EXPECT_EQ(
            rowsOn(mariadbConnectionString(),
                   QStringLiteral("SELECT concat_ws(' ', char_length(k), k = repeat(_utf8mb4'\u00e9', %1)) "
                                  "FROM `%2`.key_text_dst ORDER BY k")
                       .arg(c.characters)
                       .arg(database)),
            (QStringList{QStringLiteral("1 0"), QStringLiteral("%1 1").arg(c.characters)}));
        src->Close();
        dst->Close();
        runStatements(mariadbConnectionString(),
                      {QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(database)});
    }
}

// Dates and times that leave one engine for another, each engine's session in a zone of its own: a
// PostgreSQL session's zone is the one libpq is given (PGTZ), a MariaDB session's the one its connection sets
// (+05:45 and -03:00 have no summer time), and a SQLite file's text without an offset is UTC, as SQLite's
// own date functions read it. Each arrives as the same instant, a time without a zone as it stands, or its
// record is refused with the destination's reason.
struct InstantCase
{
    // Need not be unique, since the case's index is part of the test's name.
    const char *what;
    const char *from;
    const char *fromZone; // the source session's zone; nullptr: the server's
    const char *sourceType;
    const char *sourceValue; // an SQL literal of the source engine
    const char *to;
    // The copying session's zone. The value is read back in a session without it, so a wrong zone
    // in the copy cannot be undone by the same wrong zone in the reading. For MariaDB this may
    // also be another setting, written with an equals sign.
    const char *toZone;
    const char *toType;
    // Goes through QString::arg, which replaces %1 and leaves signs such as %Y or %H alone, so a
    // strftime() format can stand in it unescaped.
    const char *readBack; // the destination's text of the column %1, read in a session of the server's zone
    const char *expected; // or "refused: " and a part of the reason
};

void PrintTo(const InstantCase &c, std::ostream *os)
{
    *os << c.what << " from " << c.from << " to " << c.to;
}

// A connection whose session keeps `zone` (on MariaDB, or another setting written "name=value").
std::shared_ptr<ado::Connection> connectInZone(const Engine &e, const QString &dir, const char *zone)
{
    // A SQLite file has no session zone, so its cases must give none: any other zone falls through
    // to the MariaDB branch below.
    if (!zone)
        return connectEngine(e, dir);
    if (QLatin1String(e.name) == QLatin1String("PostgreSQL")) {
        // libpq reads PGTZ from the environment when it connects, and the session keeps the zone
        // afterwards. The variable is taken away at once because it holds for the whole process:
        // the other side's session and the one that reads back would otherwise get this zone too.
        qputenv("PGTZ", zone);
        auto c = connectEngine(e, dir);
        qunsetenv("PGTZ");
        return c;
    }
    // A MariaDB session setting of another kind is given as it is set ("sql_mode=''").
    const QString setting = QLatin1String(zone).contains(u'=')
                                ? QString::fromUtf8(zone)
                                : QStringLiteral("time_zone='%1'").arg(QLatin1String(zone));
    QString text = e.connectionString(dir);
    // The option goes in front of the last double quote, so that it lands inside the quoted driver
    // part of the connection string; that string has to have one. The driver runs INITSTMT as soon
    // as it connects, before the program sends anything, so what the program asks about the
    // session already sees the setting.
    text.insert(text.lastIndexOf(u'"'), QStringLiteral(";INITSTMT=SET ") + setting);
    auto c = std::make_shared<ado::Connection>();
    c->Open(text);
    return c;
}

// A PostgreSQL enum and domains over the server's own kinds, made once for the cases that copy into them
// (and again by any test program running beside, which finds them made).
void makePostgresKinds()
{
    // Spares the round trip for the many cases after the first. It lasts for the process alone, so
    // a new run sends the statements again and meets the kinds already there.
    static bool made = false;
    if (made)
        return;
    const char *const kinds[] = {
        "CREATE TYPE sondrel_colour AS ENUM ('red', 'green')",
        "CREATE DOMAIN sondrel_positive AS integer CHECK (VALUE > 0)",
        "CREATE DOMAIN sondrel_flag AS boolean",
        "CREATE DOMAIN sondrel_bytes AS bytea",
        "CREATE DOMAIN sondrel_day AS date CHECK (VALUE > '1900-01-01')",
        "CREATE DOMAIN sondrel_instant AS timestamptz",
    };
    QStringList statements;
    for (const char *kind : kinds)
        statements << QStringLiteral("DO $$ BEGIN %1; EXCEPTION WHEN duplicate_object OR unique_violation "
                                     "THEN NULL; END $$")
                          .arg(QLatin1String(kind));
    runStatements(postgresConnectionString(), statements);
    made = true;
}

// The column's value copied from a table of the source engine into a table of the destination's, through
// the batch path and the record-by-record path (which write values each their own way), and read back
// with the destination's own text of it: the value as expected, or its record refused with a reason that
// holds the expected text's words after "refused: ".
void copyOneValue(const InstantCase &c)
{
    const Engine &from = engineNamed(c.from);
    const Engine &to = engineNamed(c.to);
    auto dir = makeTestFolder();
    const QString fromDir = dir->filePath(QStringLiteral("from")),
                  toDir = dir->filePath(QStringLiteral("to"));
    QDir().mkpath(fromDir);
    QDir().mkpath(toDir);
    // Each side gets its own zone. Both sessions stay open over the two ways of copying, so
    // anything the program learns about a session's zone on the first pass also serves the second.
    auto src = connectInZone(from, fromDir, c.fromZone);
    auto dst = connectInZone(to, toDir, c.toZone);
    src->Execute(QStringLiteral("DROP TABLE IF EXISTS instant_src"));
    dst->Execute(QStringLiteral("DROP TABLE IF EXISTS instant_dst"));
    src->Execute(QStringLiteral("CREATE TABLE instant_src (id INTEGER PRIMARY KEY, v %1)")
                     .arg(QLatin1String(c.sourceType)));
    src->Execute(
        QStringLiteral("INSERT INTO instant_src (id, v) VALUES (1, %1)").arg(QLatin1String(c.sourceValue)));
    for (const Engine *e : {&from, &to})
        if (QLatin1String(e->name) == QLatin1String("PostgreSQL"))
            makePostgresKinds();
    const QString expected = QString::fromUtf8(c.expected);
    for (const int batch : {200, 1}) {
        SCOPED_TRACE(batch == 1 ? "record by record" : "in batches");
        // A fresh table for each pass: the record has the id 1 both times and would collide with
        // itself on the primary key.
        dst->Execute(QStringLiteral("DROP TABLE IF EXISTS instant_dst"));
        dst->Execute(QStringLiteral("CREATE TABLE instant_dst (id INTEGER PRIMARY KEY, v %1)")
                         .arg(QLatin1String(c.toType)));
        auto rs = std::make_shared<ado::Recordset>();
        rs->Open(Variant(QStringLiteral("SELECT id, v FROM instant_src")), src, ado::adOpenKeyset,
                 ado::adLockReadOnly);
        Transfer t(rs, dst, QString(), QStringLiteral("instant_dst"),
                   {{QStringLiteral("id"), 0}, {QStringLiteral("v"), 1}}, batch);
        t.Start();
        // One record means one of two outcomes at the first Run: Done if it was written, BadRecord
        // if it was refused. Which of them is right depends on the expected text.
        const Transfer::Outcome outcome = t.Run();
        if (expected.startsWith(QLatin1String("refused: "))) {
            if (outcome != Transfer::Outcome::BadRecord) {
                // Committed, so that another connection reads what arrived.
                if (outcome == Transfer::Outcome::Done)
                    t.Commit();
                // The value should have been refused, so the message tells what the destination
                // made of it. For any outcome but Done nothing was committed and the list it
                // prints is empty.
                ADD_FAILURE() << "the value arrived as "
                              << rowsOn(to.connectionString(toDir),
                                        QStringLiteral("SELECT %1 FROM instant_dst")
                                            .arg(QString::fromLatin1(c.readBack).arg(QStringLiteral("v"))))
                                     .join(u'|')
                                     .toStdString();
                continue;
            }
            // "refused: " is nine characters long, and what follows it must occur in the error. A
            // case that ends there asks for a refusal of any wording, since every text contains
            // the empty one.
            EXPECT_TRUE(t.LastError().contains(expected.mid(9))) << t.LastError().toStdString();
            t.Resolve(SkipRecord);
            // After the one bad record is skipped there is nothing left, and the transfer must
            // come to its end instead of failing again or reporting the same record.
            ASSERT_EQ(t.Run(), Transfer::Outcome::Done) << t.LastError().toStdString();
            t.Commit();
            continue;
        }
        ASSERT_EQ(outcome, Transfer::Outcome::Done) << t.LastError().toStdString();
        t.Commit();
        rs->Close();
        // Compared with a list of one text, so a second record or none at all fails as well as a
        // wrong value. The session is a plain one in the server's zone, which is why a TIMESTAMP,
        // shown in the reader's zone, is expected otherwise than a DATETIME.
        EXPECT_EQ(rowsOn(to.connectionString(toDir),
                         QStringLiteral("SELECT %1 FROM instant_dst")
                             .arg(QString::fromLatin1(c.readBack).arg(QStringLiteral("v")))),
                  QStringList{expected});
    }
    src->Close();
    dst->Close();
}

class ExportInstants : public ::testing::TestWithParam<InstantCase>
{
};

// The cases are in the list below; a failed assertion inside copyOneValue() leaves that function
// and is still counted against this test.
TEST_P(ExportInstants, AnInstantArrivesAsTheSameInstantOrItsRecordIsRefused)
{
    copyOneValue(GetParam());
}

// Turns the instant into the wall clock of UTC, so the text does not depend on the zone of the
// reading session. US writes six digits of the second, and 01.5 comes out as 01.500000.
const char *const kPgUtc = "to_char(%1 AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS.US')";
const char *const kPgText = "%1::text";
const char *const kMariaText = "CAST(%1 AS CHAR)";
// quote() shows a text in its quotes, as the file holds it, so an offset or a fraction that was
// stored with a date is seen too. The strftime() used in other cases would work the offset in and
// cut the fraction to milliseconds.
const char *const kFileText = "quote(%1)";
// A zone whose offset changed over time, which shows whether the offset of the moment is used or
// today's. It is +05:45 in 2024, +05:30 in the case of 1960 (13:45:01 UTC is 19:15:01 there) and
// local mean time, +05:41:16, in 1800 (13:45:01 becomes 19:26:17).
const char *const kKathmandu = "Asia/Kathmandu";

// MariaDB's DATETIME is read in the session's zone: 13:45:01.5 at +05:45 is 08:00:01.5 UTC, and
// 05:00:01.5 in a session at -03:00. A file's text without an offset is UTC, so 13:45:01.5 becomes
// 19:30:01.5 at +05:45, and one with -07:00 is 20:45:01.5 UTC. When either column has no zone the
// text stays as written. A day put into an instant column is midnight there: 2024-02-29 in
// Kathmandu is 18:15 UTC the day before.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExportInstants,
    ::testing::Values(
        // Between zones.
        InstantCase{"timestamptz", "PostgreSQL", kKathmandu, "timestamptz", "'2024-07-01 00:10:00.5-07'",
                    "SQLite", nullptr, "DATETIME", "strftime('%Y-%m-%d %H:%M:%f', %1)",
                    "2024-07-01 07:10:00.500"},
        InstantCase{"timestamptz", "PostgreSQL", kKathmandu, "timestamptz", "'2024-02-29 08:00:01.5+00'",
                    "MariaDB_ODBC", "-03:00", "DATETIME(6)", kMariaText, "2024-02-29 05:00:01.500000"},
        // A TIMESTAMP holds the instant: the server's own session (UTC) reads it as such.
        InstantCase{"timestamptz", "PostgreSQL", kKathmandu, "timestamptz", "'2024-02-29 08:00:01.5+00'",
                    "MariaDB_ODBC", "-03:00", "TIMESTAMP(6) NULL", kMariaText, "2024-02-29 08:00:01.500000"},
        InstantCase{"datetime", "MariaDB_ODBC", "+05:45", "DATETIME(6)", "'2024-02-29 13:45:01.5'",
                    "PostgreSQL", kKathmandu, "timestamptz", kPgUtc, "2024-02-29 08:00:01.500000"},
        InstantCase{"timestamp", "MariaDB_ODBC", "+05:45", "TIMESTAMP(6) NULL", "'2024-02-29 13:45:01.5'",
                    "PostgreSQL", nullptr, "timestamptz", kPgUtc, "2024-02-29 08:00:01.500000"},
        InstantCase{"datetime", "MariaDB_ODBC", "+05:45", "DATETIME(6)", "'2024-02-29 13:45:01.5'", "SQLite",
                    nullptr, "DATETIME", "strftime('%Y-%m-%d %H:%M:%f', %1)", "2024-02-29 08:00:01.500"},
        InstantCase{"datetime", "MariaDB_ODBC", "+05:45", "DATETIME(6)", "'2024-02-29 13:45:01.5'",
                    "MariaDB_ODBC", "-03:00", "DATETIME(6)", kMariaText, "2024-02-29 05:00:01.500000"},
        InstantCase{"text without an offset", "SQLite", nullptr, "DATETIME", "'2024-02-29 13:45:01.5'",
                    "PostgreSQL", kKathmandu, "timestamptz", kPgUtc, "2024-02-29 13:45:01.500000"},
        InstantCase{"text with an offset", "SQLite", nullptr, "DATETIME", "'2024-02-29T13:45:01.5-07:00'",
                    "PostgreSQL", kKathmandu, "timestamptz", kPgUtc, "2024-02-29 20:45:01.500000"},
        InstantCase{"text without an offset", "SQLite", nullptr, "DATETIME", "'2024-02-29 13:45:01.5'",
                    "MariaDB_ODBC", "+05:45", "DATETIME(6)", kMariaText, "2024-02-29 19:30:01.500000"},
        // A time without a zone stays as it is wherever it goes, and so do a day alone and a time of day; a
        // day going into an instant column is its midnight in the destination session's zone.
        InstantCase{"timestamp", "PostgreSQL", kKathmandu, "timestamp(6)", "'2024-02-29 13:45:01.5'",
                    "SQLite", nullptr, "DATETIME", kFileText, "'2024-02-29 13:45:01.5'"},
        InstantCase{"timestamp", "PostgreSQL", kKathmandu, "timestamp(6)", "'2024-02-29 13:45:01.5'",
                    "MariaDB_ODBC", "+05:45", "DATETIME(6)", kMariaText, "2024-02-29 13:45:01.500000"},
        InstantCase{"text without an offset", "SQLite", nullptr, "DATETIME", "'2024-02-29 13:45:01.5'",
                    "PostgreSQL", kKathmandu, "timestamp(6)", kPgText, "2024-02-29 13:45:01.5"},
        InstantCase{"datetime", "MariaDB_ODBC", "+05:45", "DATETIME(6)", "'2024-02-29 13:45:01.5'",
                    "PostgreSQL", kKathmandu, "timestamp(6)", kPgText, "2024-02-29 13:45:01.5"},
        InstantCase{"date", "SQLite", nullptr, "DATE", "'2024-02-29'", "MariaDB_ODBC", "-03:00", "DATE",
                    kMariaText, "2024-02-29"},
        InstantCase{"date", "MariaDB_ODBC", "-03:00", "DATE", "'2024-02-29'", "PostgreSQL", kKathmandu,
                    "timestamptz", kPgUtc, "2024-02-28 18:15:00.000000"},
        InstantCase{"time", "SQLite", nullptr, "TIME", "'23:59:59.5'", "PostgreSQL", kKathmandu, "time(6)",
                    kPgText, "23:59:59.5"},
        // Before 1970, past 2038, to the microsecond, before year 1 and without end.
        InstantCase{"before 1970", "PostgreSQL", kKathmandu, "timestamptz", "'1960-03-15 13:45:01.123456+00'",
                    "SQLite", nullptr, "DATETIME", kFileText, "'1960-03-15 19:15:01.123456+05:30'"},
        InstantCase{"before 1970", "PostgreSQL", kKathmandu, "timestamptz", "'1960-03-15 13:45:01.123456+00'",
                    "MariaDB_ODBC", "+05:45", "DATETIME(6)", kMariaText, "1960-03-15 19:30:01.123456"},
        InstantCase{"before 1970", "MariaDB_ODBC", "+05:45", "DATETIME(6)", "'1960-03-15 19:30:01.123456'",
                    "PostgreSQL", nullptr, "timestamptz", kPgUtc, "1960-03-15 13:45:01.123456"},
        InstantCase{"past 2038", "PostgreSQL", kKathmandu, "timestamptz", "'2100-03-15 13:45:01.000001+00'",
                    "MariaDB_ODBC", "+05:45", "DATETIME(6)", kMariaText, "2100-03-15 19:30:01.000001"},
        InstantCase{"past 2038", "SQLite", nullptr, "DATETIME", "'2100-03-15 13:45:01.000001'", "PostgreSQL",
                    kKathmandu, "timestamptz", kPgUtc, "2100-03-15 13:45:01.000001"},
        InstantCase{"past 2038 into a timestamp", "PostgreSQL", nullptr, "timestamptz",
                    "'2100-03-15 13:45:01+00'", "MariaDB_ODBC", nullptr, "TIMESTAMP NULL", kMariaText,
                    "refused: "},
        InstantCase{"local mean time", "PostgreSQL", kKathmandu, "timestamptz", "'1800-03-15 13:45:01+00'",
                    "SQLite", nullptr, "DATETIME", kFileText, "'1800-03-15 19:26:17+05:41:16'"},
        InstantCase{"local mean time", "PostgreSQL", kKathmandu, "timestamptz", "'1800-03-15 13:45:01+00'",
                    "PostgreSQL", nullptr, "timestamptz", kPgUtc, "1800-03-15 13:45:01.000000"},
        InstantCase{"BC", "PostgreSQL", kKathmandu, "timestamptz", "'0044-03-15 13:45:01.5+00 BC'",
                    "PostgreSQL", nullptr, "timestamptz", kPgText, "0044-03-15 13:45:01.5+00 BC"},
        InstantCase{"BC", "PostgreSQL", kKathmandu, "timestamptz", "'0044-03-15 13:45:01.5+00 BC'", "SQLite",
                    nullptr, "DATETIME", kFileText, "'0044-03-15 19:26:17.5+05:41:16 BC'"},
        InstantCase{"BC", "PostgreSQL", nullptr, "timestamptz", "'0044-03-15 13:45:01+00 BC'", "MariaDB_ODBC",
                    nullptr, "DATETIME(6)", kMariaText, "refused: Incorrect datetime value"},
        InstantCase{"infinity", "PostgreSQL", kKathmandu, "timestamptz", "'infinity'", "PostgreSQL", nullptr,
                    "timestamptz", kPgText, "infinity"},
        InstantCase{"infinity", "PostgreSQL", nullptr, "timestamptz", "'-infinity'", "SQLite", nullptr,
                    "DATETIME", kFileText, "'-infinity'"},
        InstantCase{"infinity", "PostgreSQL", nullptr, "timestamptz", "'infinity'", "MariaDB_ODBC", nullptr,
                    "DATETIME(6)", kMariaText, "refused: Incorrect datetime value"}),
    [](const ::testing::TestParamInfo<InstantCase> &info) {
        // The index comes first and keeps the names apart, because several cases share their text
        // and engines. Inserting a case in the middle therefore renames those after it.
        QString name = QStringLiteral("%1_%2_%3To%4")
                           .arg(info.index)
                           .arg(QLatin1String(info.param.what), QLatin1String(info.param.from),
                                QLatin1String(info.param.to));
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
        return name.toStdString();
    });

// A text with fractions of a second written into a date column through a recordset (a person's entry, a
// script's assignment) arrives with them, to the microsecond, in each form a date is read in; a text with
// digits past the microsecond that are not zeros would lose them, so it is refused.
TEST(DateText, ATextWithFractionsOfASecondArrivesInEachEnginesDateColumnWithThem)
{
    struct Target
    {
        const char *engine;
        const char *type;
        const char *readBack;
        // In the order of the texts below. They differ by engine because a file keeps the fraction
        // as short as it is, PostgreSQL drops its trailing zeros and MariaDB's DATETIME(6) fills
        // up to six digits: .5, .5 and .500000.
        const char *expected[3];
    } targets[] = {
        {"SQLite",
         "DATETIME",
         "quote(v)",
         {"'2024-02-29 13:45:30.123456'", "'2024-02-29 13:45:30.123'", "'2024-02-29 13:45:30.5'"}},
        {"PostgreSQL",
         "timestamp(6)",
         "v::text",
         {"2024-02-29 13:45:30.123456", "2024-02-29 13:45:30.123", "2024-02-29 13:45:30.5"}},
        {"MariaDB_ODBC",
         "DATETIME(6)",
         "CAST(v AS CHAR)",
         {"2024-02-29 13:45:30.123456", "2024-02-29 13:45:30.123000", "2024-02-29 13:45:30.500000"}},
    };
    // Three ways to write a moment of the same day: ISO, day before month with dots, and month
    // before day with slashes and PM, where 1:45:30.5 PM is 13:45:30.5. The day 29 leaves no doubt
    // which number is the month.
    const QString texts[] = {QStringLiteral("2024-02-29 13:45:30.123456"),
                             QStringLiteral("29.02.2024 13:45:30.123"),
                             QStringLiteral("2/29/2024 1:45:30.5 PM")};
    for (const Target &t : targets) {
        SCOPED_TRACE(t.engine);
        const Engine &e = engineNamed(t.engine);
        auto dir = makeTestFolder();
        auto cnn = connectEngine(e, dir->path());
        cnn->Execute(QStringLiteral("DROP TABLE IF EXISTS date_text"));
        cnn->Execute(QStringLiteral("CREATE TABLE date_text (id INTEGER PRIMARY KEY, v %1)")
                         .arg(QLatin1String(t.type)));
        auto rs = std::make_shared<ado::Recordset>();
        // An optimistic lock, since a read-only recordset as in the other tests would take no new
        // records.
        rs->Open(Variant(QStringLiteral("SELECT id, v FROM date_text")), cnn, ado::adOpenKeyset,
                 ado::adLockOptimistic);
        int id = 0;
        for (const QString &text : texts) {
            rs->AddNew();
            rs->Fields().Item(Variant(int32_t(0)))->setValue(Variant(int32_t(++id)));
            rs->Fields().Item(Variant(int32_t(1)))->setValue(Variant(text));
            rs->Update();
        }
        rs->AddNew();
        rs->Fields().Item(Variant(int32_t(0)))->setValue(Variant(int32_t(++id)));
        QString refusal;
        // The refusal may come when the value is set or when the record is saved, so both are
        // inside. If neither throws, the text stays empty and the check below fails.
        try {
            rs->Fields()
                .Item(Variant(int32_t(1)))
                ->setValue(Variant(QStringLiteral("2024-02-29 13:45:30.1234567")));
            rs->Update();
        } catch (const ComError &error) {
            refusal = error.description();
        }
        // The message has to name the column in quotes, as a user who filled in many fields must
        // know which one to correct.
        EXPECT_TRUE(refusal.contains(QLatin1String("\"v\""))) << refusal.toStdString();
        // The new record is still pending after the refusal and has to be given up before the
        // recordset is closed, so that it is not in the way of the close.
        rs->CancelUpdate();
        rs->Close();
        EXPECT_EQ(
            rowsOn(e.connectionString(dir->path()),
                   QStringLiteral("SELECT %1 FROM date_text ORDER BY id").arg(QLatin1String(t.readBack))),
            (QStringList{QLatin1String(t.expected[0]), QLatin1String(t.expected[1]),
                         QLatin1String(t.expected[2])}));
        // A server keeps the table after the test, where a file goes with its folder.
        cnn->Execute(QStringLiteral("DROP TABLE date_text"));
        cnn->Close();
    }
}

// A SQLite column declared without a type keeps a text written to it through a recordset as the text, and
// a number as the number: only a person's entry in the grid is made a number where it reads as one.
TEST(AnyKindColumn, AValueWrittenThroughARecordsetKeepsItsKind)
{
    auto dir = makeTestFolder();
    auto cnn = connectEngine(engineNamed("SQLite"), dir->path());
    cnn->Execute(QStringLiteral("CREATE TABLE anykind (id INTEGER PRIMARY KEY, v)"));
    // Each value with what typeof() and quote() give for it. The quotes around a text and the word
    // in front both tell its kind, so text '42' and integer 42 cannot be confused.
    const std::vector<std::pair<Variant, QString>> cases{
        {Variant(QStringLiteral("1.50")), QStringLiteral("text '1.50'")},
        {Variant(QStringLiteral("42")), QStringLiteral("text '42'")},
        {Variant(QStringLiteral("007")), QStringLiteral("text '007'")},
        {Variant(int32_t(42)), QStringLiteral("integer 42")},
        {Variant(1.5), QStringLiteral("real 1.5")},
    };
    auto rs = std::make_shared<ado::Recordset>();
    rs->Open(Variant(QStringLiteral("SELECT id, v FROM anykind")), cnn, ado::adOpenKeyset,
             ado::adLockOptimistic);
    int id = 0;
    // The ids count up in the order of the cases, and the final query sorts by them, so the list
    // read back lines up with the list expected.
    for (const auto &[value, stored] : cases) {
        rs->AddNew();
        rs->Fields().Item(Variant(int32_t(0)))->setValue(Variant(int32_t(++id)));
        rs->Fields().Item(Variant(int32_t(1)))->setValue(value);
        rs->Update();
    }
    rs->Close();
    QStringList expected;
    for (const auto &c : cases)
        expected << c.second;
    EXPECT_EQ(rowsOn(engineNamed("SQLite").connectionString(dir->path()),
                     QStringLiteral("SELECT typeof(v) || ' ' || quote(v) FROM anykind ORDER BY id")),
              expected);
    cnn->Close();
}

// A MariaDB session whose zone has summer time by rules this computer does not have (a zone the server
// alone knows): a copy of dates from or to it is told that they may arrive shifted, before it starts; a
// session at a fixed offset, or a copy without dates, is not.
TEST(ExportDatesCaveat, ASessionZoneOfUnknownSummerTimeIsToldBeforeACopyOfDates)
{
    // The zone, on the server alone: an hour east of UTC, two in the summer of 2001.
    runStatements(
        mariadbConnectionString(),
        {QStringLiteral("INSERT IGNORE INTO mysql.time_zone (Time_zone_id, Use_leap_seconds) VALUES "
                        "(9001, 'N')"),
         QStringLiteral("INSERT IGNORE INTO mysql.time_zone_name (Name, Time_zone_id) VALUES "
                        "('Sondrel/Summer', 9001)"),
         QStringLiteral("INSERT IGNORE INTO mysql.time_zone_transition_type (Time_zone_id, "
                        "Transition_type_id, `Offset`, Is_DST, Abbreviation) VALUES (9001, 0, 3600, 0, "
                        "'SWT'), (9001, 1, 7200, 1, 'SST')"),
         QStringLiteral("INSERT IGNORE INTO mysql.time_zone_transition (Time_zone_id, Transition_time, "
                        "Transition_type_id) VALUES (9001, 985482000, 1), (9001, 1004230800, 0)")});
    auto dir = makeTestFolder();
    // The source is a file without a zone of its own, so a caveat can only come from the
    // destination's session.
    auto src = connectEngine(engineNamed("SQLite"), dir->path());
    src->Execute(QStringLiteral("CREATE TABLE dated (id INTEGER PRIMARY KEY, at DATETIME, note TEXT)"));
    src->Execute(QStringLiteral("INSERT INTO dated VALUES (1, '2024-07-01 12:00:00', 'a')"));
    // The first zone is the one just put into the server's tables, which this computer's zone data
    // does not have. The second is a fixed offset, which needs no rules at all and must raise no
    // caveat.
    for (const char *zone : {"Sondrel/Summer", "+05:45"}) {
        SCOPED_TRACE(zone);
        auto dst = connectInZone(engineNamed("MariaDB_ODBC"), QString(), zone);
        dst->Execute(QStringLiteral("DROP TABLE IF EXISTS dated_dst"));
        dst->Execute(
            QStringLiteral("CREATE TABLE dated_dst (id INTEGER PRIMARY KEY, at DATETIME, note TEXT)"));
        for (const bool withDates : {true, false}) {
            auto rs = std::make_shared<ado::Recordset>();
            // The recordset holds the date column in both turns. What decides is the column map,
            // so a date that is selected but not copied must not lead to a warning.
            rs->Open(Variant(QStringLiteral("SELECT id, at, note FROM dated")), src, ado::adOpenKeyset,
                     ado::adLockReadOnly);
            // The places skip from 0 to 2 because the date is field 1; it is added behind them
            // only for the turn with dates.
            std::vector<ColumnPair> map{{QStringLiteral("id"), 0}, {QStringLiteral("note"), 2}};
            if (withDates)
                map.push_back({QStringLiteral("at"), 1});
            Transfer t(rs, dst, QString(), QStringLiteral("dated_dst"), map);
            // Asked before Start, because the caveat is of use only while the user can still call
            // the copy off. Nothing is copied in this test, and the destination table stays empty.
            const QString caveat = t.DatesCaveat();
            // The zone's name must be in the text, so that the user can tell which setting is
            // meant. In the other three of the four turns the caveat must be empty, not just
            // different.
            if (withDates && QLatin1String(zone) == QLatin1String("Sondrel/Summer"))
                EXPECT_TRUE(caveat.contains(QLatin1String("(Sondrel/Summer) has summer time")))
                    << caveat.toStdString();
            else
                EXPECT_EQ(caveat, QString()) << (withDates ? "with dates" : "without dates");
            rs->Close();
        }
        dst->Execute(QStringLiteral("DROP TABLE IF EXISTS dated_dst"));
        dst->Close();
    }
    src->Close();
}

// Values of every kind the engines hold, each copied into a column of another engine: it arrives exactly,
// or its record is refused with the destination's reason.
class ExportKinds : public ::testing::TestWithParam<InstantCase>
{
};

// Shares copyOneValue() with ExportInstants, so each kind goes through the batch path and the
// record-by-record path here too.
TEST_P(ExportKinds, AValueArrivesExactlyOrItsRecordIsRefusedWithTheReason)
{
    copyOneValue(GetParam());
}

// Shows both how SQLite stores a value and what it is, as in "real 12345678901.2345" or "text
// '42'". A file's column takes values of other kinds than it declares, so the value alone would
// not tell a number from its text.
const char *const kFileKind = "typeof(%1) || ' ' || quote(%1)";
// Hex of the stored bytes, in capitals, which shows a NUL or a character's encoding that a text
// read back could hide. PostgreSQL's encode() writes small letters, hence the upper() around it in
// the cases that share an expected text.
const char *const kMariaHex = "hex(%1)";
// These three short names must be the ones engineNamed() finds, not the names of the EngineSide
// constants above.
const char *const kPg = "PostgreSQL";
const char *const kMaria = "MariaDB_ODBC";
const char *const kFile = "SQLite";
// A zone with summer time. In the cases its clocks go from 02:00 to 03:00 on 2024-03-31, so 02:30
// does not occur that day, and back on 2024-10-27, when 02:30 occurs twice.
const char *const kBerlin = "Europe/Berlin";
// A MariaDB session without strict mode.
const char *const kLax = "sql_mode=''";
// The widest decimal MariaDB keeps, DECIMAL(65,30).
const char *const kWidest = "99999999999999999999999999999999999.999999999999999999999999999999";
// Fills DECIMAL(65,30) completely, with 35 digits before the point and 30 after it. The digits
// differ from place to place and the last is a 1, so a cut, a shift or a rounding at the end
// shows, which a row of nines alone would not tell apart.
const char *const kWidestBelowZero = "-12345678901234567890123456789012345.123456789012345678901234567891";
// Every byte value once, 00 to FF.
const char *const kEveryByteHex =
    "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F202122232425262728292A2B2C2D2E2F"
    "303132333435363738393A3B3C3D3E3F404142434445464748494A4B4C4D4E4F505152535455565758595A5B5C5D5E5F"
    "606162636465666768696A6B6C6D6E6F707172737475767778797A7B7C7D7E7F808182838485868788898A8B8C8D8E8F"
    "909192939495969798999A9B9C9D9E9FA0A1A2A3A4A5A6A7A8A9AAABACADAEAFB0B1B2B3B4B5B6B7B8B9BABBBCBDBEBF"
    "C0C1C2C3C4C5C6C7C8C9CACBCCCDCECFD0D1D2D3D4D5D6D7D8D9DADBDCDDDEDFE0E1E2E3E4E5E6E7E8E9EAEBECEDEEEF"
    "F0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF";

// The cases by position: name, source engine, its zone, source type, source literal, then
// destination engine, its zone, its type, the reading expression and the expected text. The
// literals are those of the source engine, so a backslash is doubled once for C++ and, in a
// MariaDB text, once more for the server.
std::vector<InstantCase> kindCases()
{
    // These five texts are put together at run time, and the cases keep no more than pointers into
    // them. They are static so that the pointers are still good when the tests run, long after
    // this function has returned.
    static const std::string everyBytePg = std::string("'\\x") + kEveryByteHex + "'::bytea";
    static const std::string everyByteX = std::string("X'") + kEveryByteHex + "'";
    // quote() writes a BLOB as X'...' with capital hex digits, so the expected text must use
    // capitals as kEveryByteHex does.
    static const std::string everyByteFile = std::string("blob X'") + kEveryByteHex + "'";
    static const std::string widestQuoted = std::string("'") + kWidest + "'";
    static const std::string widestText = std::string("text '") + kWidest + "'";
    // 12345678901.2345 has 15 digits and enters a file's NUMERIC as a real; 123456789012.3456 has
    // 16 and is refused. In Berlin's gap, 02:30 is refused if it comes from a TEXT or a timestamp,
    // which mean local time. From a MariaDB DATETIME or a file's DATETIME it is an instant
    // already, 02:30 UTC here, and arrives. 01:59:59.5 is 00:59:59.5 UTC and 03:00:00 is 01:00:00
    // UTC, the two sides of the gap.
    return {
        // Exact numbers wider than a double keeps, into a file's numeric column: refused, never rounded.
        {"a 20 digit decimal into NUMERIC", kPg, nullptr, "numeric(38,10)", "12345678901234567890.12345",
         kFile, nullptr, "NUMERIC(38,10)", kFileKind, "refused: 15 significant digits"},
        {"a 16 digit decimal into DECIMAL", kMaria, nullptr, "DECIMAL(20,4)", "123456789012.3456", kFile,
         nullptr, "DECIMAL(20,4)", kFileKind, "refused: 15 significant digits"},
        {"a 15 digit decimal into NUMERIC", kPg, nullptr, "numeric(20,4)", "12345678901.2345", kFile, nullptr,
         "NUMERIC(20,4)", kFileKind, "real 12345678901.2345"},
        // A text stays a text in a column that keeps any kind of value.
        {"a text of a plain number", kFile, nullptr, "TEXT", "'1.50'", kFile, nullptr, "", kFileKind,
         "text '1.50'"},
        {"a text of a whole number", kPg, nullptr, "text", "'42'", kFile, nullptr, "", kFileKind,
         "text '42'"},
        {"a number", kPg, nullptr, "integer", "42", kFile, nullptr, "", kFileKind, "integer 42"},
        // The limits of whole numbers.
        {"the largest unsigned BIGINT", kMaria, nullptr, "BIGINT UNSIGNED", "18446744073709551615", kPg,
         nullptr, "numeric(20,0)", kPgText, "18446744073709551615"},
        {"the largest unsigned BIGINT", kMaria, nullptr, "BIGINT UNSIGNED", "18446744073709551615", kPg,
         nullptr, "bigint", kPgText, "refused: out of range"},
        {"the largest unsigned BIGINT", kMaria, nullptr, "BIGINT UNSIGNED", "18446744073709551615", kFile,
         nullptr, "INTEGER", kFileKind, "refused: 15 significant digits"},
        {"the largest unsigned BIGINT", kMaria, nullptr, "BIGINT UNSIGNED", "18446744073709551615", kFile,
         nullptr, "TEXT", kFileKind, "text '18446744073709551615'"},
        {"the smallest BIGINT", kPg, nullptr, "bigint", "-9223372036854775808", kMaria, nullptr, "BIGINT",
         kMariaText, "-9223372036854775808"},
        {"the largest BIGINT", kFile, nullptr, "BIGINT", "9223372036854775807", kMaria, nullptr,
         "BIGINT UNSIGNED", kMariaText, "9223372036854775807"},
        // Doubles: 17 significant digits, the sign of zero, the extremes and the denormals.
        {"17 digits", kPg, nullptr, "double precision", "0.30000000000000004", kMaria, nullptr, "DOUBLE",
         kMariaText, "0.30000000000000004"},
        {"17 digits", kMaria, nullptr, "DOUBLE", "0.30000000000000004", kFile, nullptr, "REAL", kFileKind,
         "real 3.00000000000000044408e-01"},
        {"17 digits", kFile, nullptr, "REAL", "0.30000000000000004", kPg, nullptr, "double precision",
         kPgText, "0.30000000000000004"},
        {"minus zero", kPg, nullptr, "double precision", "'-0'", kMaria, nullptr, "DOUBLE", kMariaText,
         "refused: no minus zero"},
        {"minus zero", kPg, nullptr, "double precision", "'-0'", kPg, nullptr, "double precision", kPgText,
         "-0"},
        {"minus zero", kPg, nullptr, "double precision", "'-0'", kFile, nullptr, "REAL", kFileKind,
         "refused: no minus zero"},
        {"minus zero", kPg, nullptr, "double precision", "'-0'", kFile, nullptr, "TEXT", kFileKind,
         "text '-0'"},
        {"17 digits into a text", kPg, nullptr, "double precision", "0.30000000000000004", kFile, nullptr,
         "TEXT", kFileKind, "text '0.30000000000000004'"},
        {"a float4 into a text", kPg, nullptr, "real", "0.1", kFile, nullptr, "VARCHAR(20)", kFileKind,
         "text '0.1'"},
        {"1e308", kPg, nullptr, "double precision", "1e308", kFile, nullptr, "REAL", kFileKind,
         "real 1.0e+308"},
        {"1e308", kFile, nullptr, "REAL", "1e308", kMaria, nullptr, "DOUBLE", kMariaText, "1e308"},
        {"the smallest denormal", kPg, nullptr, "double precision", "'4.9e-324'", kMaria, nullptr, "DOUBLE",
         kMariaText, "5e-324"},
        {"the smallest denormal", kMaria, nullptr, "DOUBLE", "4.9e-324", kPg, nullptr, "double precision",
         kPgText, "5e-324"},
        {"NaN", kPg, nullptr, "double precision", "'NaN'", kMaria, nullptr, "DOUBLE", kMariaText,
         "refused: NaN cannot be stored"},
        {"infinity", kPg, nullptr, "double precision", "'Infinity'", kMaria, nullptr, "DOUBLE", kMariaText,
         "refused: Infinity cannot be stored"},
        {"NaN", kPg, nullptr, "double precision", "'NaN'", kFile, nullptr, "REAL", kFileKind,
         "refused: SQLite has no NaN"},
        {"infinity", kPg, nullptr, "double precision", "'-Infinity'", kFile, nullptr, "REAL", kFileKind,
         "real -Inf"},
        {"infinity", kPg, nullptr, "double precision", "'Infinity'", kPg, nullptr, "double precision",
         kPgText, "Infinity"},
        {"a float4", kPg, nullptr, "real", "3.4028235e38", kMaria, nullptr, "FLOAT", kMariaText,
         "3.40282e38"},
        {"a float4", kPg, nullptr, "real", "0.1", kPg, nullptr, "real", kPgText, "0.1"},
        {"a float4", kMaria, nullptr, "FLOAT", "0.1", kPg, nullptr, "real", kPgText, "0.1"},
        // Booleans.
        {"a boolean", kPg, nullptr, "boolean", "true", kMaria, nullptr, "BOOLEAN", kMariaText, "1"},
        {"a boolean", kMaria, nullptr, "BOOLEAN", "0", kPg, nullptr, "boolean", kPgText, "false"},
        {"a boolean", kFile, nullptr, "BOOLEAN", "1", kPg, nullptr, "boolean", kPgText, "true"},
        // Bytes, every value of them.
        {"every byte", kPg, nullptr, "bytea", everyBytePg.c_str(), kMaria, nullptr, "LONGBLOB", kMariaHex,
         kEveryByteHex},
        {"every byte", kMaria, nullptr, "LONGBLOB", everyByteX.c_str(), kFile, nullptr, "BLOB", kFileKind,
         everyByteFile.c_str()},
        {"every byte", kFile, nullptr, "BLOB", everyByteX.c_str(), kPg, nullptr, "bytea",
         "upper(encode(%1, 'hex'))", kEveryByteHex},
        // Texts.
        {"a NUL in a text", kFile, nullptr, "TEXT", "'a' || char(0) || 'b'", kPg, nullptr, "text", kPgText,
         "refused: "},
        {"a NUL in a text", kFile, nullptr, "TEXT", "'a' || char(0) || 'b'", kMaria, nullptr, "LONGTEXT",
         "hex(%1)", "610062"},
        {"lines and other scripts", kPg, nullptr, "text", "E'one\\r\\ntwo\\n\\u00d8 \\u65e5 \\U0001F600'",
         kMaria, nullptr, "LONGTEXT", "hex(%1)", "6F6E650D0A74776F0AC39820E697A520F09F9880"},
        {"a long text", kMaria, nullptr, "LONGTEXT", "REPEAT('ab\\n', 400000)", kPg, nullptr, "text",
         "md5(%1) || ' ' || length(%1)", "10589a217219727980c7f888318cc3a2 1200000"},
        // The servers' own kinds.
        {"jsonb", kPg, nullptr, "jsonb", "'{\"b\": [1.50, null], \"a\": \"\\u00d8\"}'", kMaria, nullptr,
         "JSON", kMariaText, "{\"a\": \"\u00d8\", \"b\": [1.50, null]}"},
        {"json", kMaria, nullptr, "JSON", "'{\"a\": 1.50}'", kPg, nullptr, "jsonb", kPgText, "{\"a\": 1.50}"},
        {"an interval", kPg, nullptr, "interval", "'1 year 2 mons 3 days 04:05:06.789'", kPg, nullptr,
         "interval", "to_char(%1, 'YYYY MM DD HH24:MI:SS.US')", "0001 02 03 04:05:06.789000"},
        // An interval copied as text carries a sign on each part, so that any reader takes it for the same
        // span (the SQL standard's "-1 2:03:04" reads as minus a day plus two hours in PostgreSQL's default
        // style), and is read back as that span.
        {"an interval", kPg, nullptr, "interval", "'-1 days +02:00:00'", kFile, nullptr, "TEXT", kFileKind,
         "text '-1 days +02:00:00'"},
        {"an interval", kPg, nullptr, "interval", "'-1 days -02:03:04.5'", kFile, nullptr, "TEXT", kFileKind,
         "text '-1 days -02:03:04.5'"},
        {"an interval", kPg, nullptr, "interval", "'-1 year -2 mons'", kMaria, nullptr, "VARCHAR(40)",
         kMariaText, "-1 years -2 mons"},
        {"an interval", kPg, nullptr, "interval", "'1 year 2 mons 3 days 04:05:06.789'", kMaria, nullptr,
         "VARCHAR(40)", kMariaText, "1 year 2 mons 3 days 04:05:06.789"},
        {"an interval", kMaria, nullptr, "VARCHAR(40)", "'-1 days -02:03:04.5'", kPg, nullptr, "interval",
         "(%1 = interval '-1 days -02:03:04.5')::text", "true"},
        {"an interval", kPg, nullptr, "interval", "'-1 days -02:03:04.5'", kPg, nullptr, "interval",
         "(%1 = interval '-1 days -02:03:04.5')::text", "true"},
        {"a uuid", kPg, nullptr, "uuid", "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'", kPg, nullptr, "uuid",
         kPgText, "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11"},
        {"a bit string", kPg, nullptr, "bit(10)", "B'1010101011'", kPg, nullptr, "bit(10)", kPgText,
         "1010101011"},
        {"BIT(8)", kMaria, nullptr, "BIT(8)", "b'10000001'", kMaria, nullptr, "BIT(8)", "BIN(%1)",
         "10000001"},
        {"a SET", kMaria, nullptr, "SET('a','b','c')", "'a,c'", kPg, nullptr, "text", kPgText, "a,c"},
        {"a YEAR", kMaria, nullptr, "YEAR", "2155", kPg, nullptr, "integer", kPgText, "2155"},
        {"a YEAR", kMaria, nullptr, "YEAR", "1901", kFile, nullptr, "INTEGER", kFileKind, "integer 1901"},
        {"an array", kPg, nullptr, "integer[]", "'{1,NULL,3}'", kPg, nullptr, "integer[]", kPgText,
         "{1,NULL,3}"},
        {"an array", kPg, nullptr, "text[]", "'{\"a,b\",c}'", kFile, nullptr, "TEXT", kFileKind,
         "text '{\"a,b\",c}'"},
        {"money", kPg, nullptr, "money", "'92233720368547758.07'", kPg, nullptr, "money", "%1::numeric::text",
         "92233720368547758.07"},
        {"money", kPg, nullptr, "money", "'-1234.56'", kMaria, nullptr, "DECIMAL(20,2)", kMariaText,
         "-1234.56"},
        // Bytes as a text holds them (a table pasted from the clipboard, a text file): "\x" and hex digits
        // arrive as the bytes they spell, any other text as its own bytes, in every engine alike.
        {"bytes as hex text", kFile, nullptr, "TEXT", "'\\x0041ff5c78'", kMaria, nullptr, "VARBINARY(16)",
         kMariaHex, "0041FF5C78"},
        {"bytes as hex text", kFile, nullptr, "TEXT", "'\\x0041ff5c78'", kFile, nullptr, "BLOB", kFileKind,
         "blob X'0041FF5C78'"},
        {"bytes as hex text", kFile, nullptr, "TEXT", "'\\x0041FF5C78'", kPg, nullptr, "bytea",
         "upper(encode(%1, 'hex'))", "0041FF5C78"},
        {"bytes as hex text", kMaria, nullptr, "VARCHAR(20)", "'\\\\x'", kPg, nullptr, "bytea",
         "'[' || encode(%1, 'hex') || ']'", "[]"},
        {"a text that is no hex", kFile, nullptr, "TEXT", "'\\x0g'", kMaria, nullptr, "VARBINARY(16)",
         kMariaHex, "refused: pairs of hex digits"},
        {"a text that is no hex", kFile, nullptr, "TEXT", "'\\x0g'", kPg, nullptr, "bytea", kPgText,
         "refused: pairs of hex digits"},
        {"a text into bytes", kFile, nullptr, "TEXT", "'a\\bc'", kPg, nullptr, "bytea",
         "upper(encode(%1, 'hex'))", "615C6263"},
        {"a text into bytes", kFile, nullptr, "TEXT", "'a\\bc'", kMaria, nullptr, "VARBINARY(16)", kMariaHex,
         "615C6263"},
        {"a text into bytes", kPg, nullptr, "text", "'a\\bc'", kFile, nullptr, "BLOB", kFileKind,
         "blob X'615C6263'"},
        // Dates as a text holds them arrive as the moment the program reads in them, in each engine; a
        // text no engine could keep whole, or that reads as no date, is refused with the reason.
        {"a date text", kFile, nullptr, "TEXT", "'29.02.2024 13:45:30.123'", kPg, nullptr, "timestamp(6)",
         kPgText, "2024-02-29 13:45:30.123"},
        {"a date text", kFile, nullptr, "TEXT", "'29.02.2024 13:45:30.123'", kMaria, nullptr, "DATETIME(6)",
         kMariaText, "2024-02-29 13:45:30.123000"},
        {"a date text", kFile, nullptr, "TEXT", "'2/29/2024 1:45:30.5 PM'", kMaria, nullptr, "DATETIME(6)",
         kMariaText, "2024-02-29 13:45:30.500000"},
        {"a date text", kFile, nullptr, "TEXT", "'2/29/2024 1:45:30.5 PM'", kPg, nullptr, "timestamp(6)",
         kPgText, "2024-02-29 13:45:30.5"},
        {"a date text", kPg, nullptr, "text", "'2/29/2024 1:45:30.5 PM'", kFile, nullptr, "DATETIME",
         kFileText, "'2024-02-29 13:45:30.5'"},
        {"a date text", kMaria, nullptr, "VARCHAR(40)", "'29.02.2024'", kPg, nullptr, "date", kPgText,
         "2024-02-29"},
        {"a time text", kFile, nullptr, "TEXT", "'1:45:30.25 PM'", kMaria, nullptr, "TIME(6)", kMariaText,
         "13:45:30.250000"},
        {"a time text", kFile, nullptr, "TEXT", "'13:45:30.25'", kPg, nullptr, "time(6)", kPgText,
         "13:45:30.25"},
        {"an ISO text with an offset", kFile, nullptr, "TEXT", "'2024-02-29T13:45:01.5-07:00'", kPg,
         kKathmandu, "timestamptz", kPgUtc, "2024-02-29 20:45:01.500000"},
        {"a seventh digit", kFile, nullptr, "TEXT", "'2024-02-29 13:45:30.1234567'", kPg, nullptr,
         "timestamp(6)", kPgText, "refused: finer than a microsecond"},
        {"a seventh digit", kFile, nullptr, "TEXT", "'29.02.2024 13:45:30.1234567'", kMaria, nullptr,
         "DATETIME(6)", kMariaText, "refused: finer than a microsecond"},
        {"a seventh digit that is zero", kFile, nullptr, "TEXT", "'2024-02-29 13:45:30.1234560'", kPg,
         nullptr, "timestamp(6)", kPgText, "2024-02-29 13:45:30.123456"},
        {"a time of day into a date", kFile, nullptr, "TEXT", "'29.02.2024 13:45'", kPg, nullptr, "date",
         kPgText, "refused: holds a time of day"},
        {"a day into a time", kFile, nullptr, "TEXT", "'29.02.2024 13:45'", kMaria, nullptr, "TIME",
         kMariaText, "refused: holds a day"},
        {"a text that is no date", kFile, nullptr, "TEXT", "'n/a'", kPg, nullptr, "timestamp", kPgText,
         "refused: invalid input syntax"},
        {"a text that is no date", kFile, nullptr, "TEXT", "'n/a'", kMaria, nullptr, "DATETIME", kMariaText,
         "refused: Incorrect datetime value"},
        {"a text with a sign", kFile, nullptr, "TEXT", "'-01:30:00'", kPg, nullptr, "time", kPgText,
         "refused: "},
        {"a text that is no date", kPg, nullptr, "text", "'n/a'", kFile, nullptr, "DATETIME", kFileText,
         "'n/a'"},
        // Kinds at their edges: a time with its zone, days before 1900 and without end, MariaDB's times
        // past a day and below zero, bit strings, PostgreSQL's decimal NaN, enums and domains, padded texts.
        {"a time with its zone", kPg, nullptr, "timetz", "'13:45:30.5+05:30'", kPg, nullptr, "timetz",
         kPgText, "13:45:30.5+05:30"},
        {"a time with its zone", kPg, nullptr, "timetz", "'13:45:30.5+05:30'", kFile, nullptr, "TEXT",
         kFileKind, "text '13:45:30.5+05:30'"},
        {"a day before 1900", kPg, nullptr, "date", "'1812-06-24'", kMaria, nullptr, "DATE", kMariaText,
         "1812-06-24"},
        {"a day before 1900", kMaria, nullptr, "DATE", "'1812-06-24'", kFile, nullptr, "DATE", kFileText,
         "'1812-06-24'"},
        {"a day without end", kPg, nullptr, "date", "'infinity'", kFile, nullptr, "DATE", kFileText,
         "'infinity'"},
        {"a day without end", kPg, nullptr, "date", "'-infinity'", kPg, nullptr, "date", kPgText,
         "-infinity"},
        {"a day without end", kPg, nullptr, "date", "'infinity'", kMaria, nullptr, "DATE", kMariaText,
         "refused: "},
        {"a time past a day", kMaria, nullptr, "TIME", "'838:59:59'", kMaria, nullptr, "TIME", kMariaText,
         "838:59:59"},
        {"a time past a day", kMaria, nullptr, "TIME", "'838:59:59'", kPg, nullptr, "time", kPgText,
         "refused: "},
        {"a time below zero", kMaria, nullptr, "TIME(6)", "'-01:30:00.5'", kMaria, nullptr, "TIME(6)",
         kMariaText, "-01:30:00.500000"},
        {"a time below zero", kMaria, nullptr, "TIME", "'-01:30:00'", kFile, nullptr, "TIME", kFileText,
         "'-01:30:00'"},
        {"a time past a day", kMaria, nullptr, "TIME", "'838:59:59'", kFile, nullptr, "TEXT", kFileKind,
         "text '838:59:59'"},
        // A time of day and a day alone keep their kind in a column of text, or a file's column of times or
        // days: no day of 1899 before the time, no midnight after the day.
        {"a time of day", kPg, nullptr, "time(6)", "'13:45:30.5'", kFile, nullptr, "TIME", kFileText,
         "'13:45:30.5'"},
        {"a time of day", kMaria, nullptr, "TIME(6)", "'13:45:30.5'", kFile, nullptr, "TEXT", kFileKind,
         "text '13:45:30.5'"},
        {"a time of day", kPg, nullptr, "time(6)", "'00:00:00'", kMaria, nullptr, "VARCHAR(20)", kMariaText,
         "00:00:00"},
        {"a time with its zone", kPg, nullptr, "timetz", "'13:45:30.5+05:30'", kFile, nullptr, "TIME",
         kFileText, "'13:45:30.5+05:30'"},
        {"a day", kPg, nullptr, "date", "'2024-02-29'", kFile, nullptr, "TEXT", kFileKind,
         "text '2024-02-29'"},
        {"a day", kFile, nullptr, "DATE", "'2024-02-29'", kFile, nullptr, "DATE", kFileText, "'2024-02-29'"},
        {"a day", kMaria, nullptr, "DATE", "'2024-02-29'", kPg, nullptr, "text", kPgText, "2024-02-29"},
        {"a moment at midnight", kMaria, nullptr, "DATETIME", "'2024-02-29 00:00:00'", kFile, nullptr, "DATE",
         kFileText, "'2024-02-29'"},
        {"BIT(10)", kMaria, nullptr, "BIT(10)", "b'1010101011'", kMaria, nullptr, "BIT(10)", "BIN(%1)",
         "1010101011"},
        {"a decimal NaN", kPg, nullptr, "numeric", "'NaN'", kPg, nullptr, "numeric", kPgText, "NaN"},
        {"a decimal NaN", kPg, nullptr, "numeric", "'NaN'", kMaria, nullptr, "DECIMAL(10,2)", kMariaText,
         "refused: "},
        {"a decimal NaN", kPg, nullptr, "numeric", "'NaN'", kFile, nullptr, "NUMERIC", kFileKind,
         "text 'NaN'"},
        {"a padded text", kPg, nullptr, "char(5)", "'ab'", kFile, nullptr, "TEXT", kFileKind, "text 'ab   '"},
        {"a padded text", kPg, nullptr, "char(5)", "'ab'", kPg, nullptr, "char(5)", "'[' || %1::text || ']'",
         "[ab]"},
        {"a padded text", kMaria, nullptr, "CHAR(5)", "'ab'", kPg, nullptr, "varchar(5)", "'[' || %1 || ']'",
         "[ab]"},
        // A moment without a zone into a PostgreSQL column of instants is the session zone's local time:
        // one in the hour its summer time skips does not exist there, and the server would move it.
        {"a moment in the summer-time gap", kFile, nullptr, "TEXT", "'2024-03-31 02:30:00'", kPg, kBerlin,
         "timestamptz", kPgUtc, "refused: does not exist"},
        {"a moment in the summer-time gap", kPg, nullptr, "timestamp", "'2024-03-31 02:30:00'", kPg, kBerlin,
         "timestamptz", kPgUtc, "refused: does not exist"},
        {"a moment in the summer-time gap", kMaria, nullptr, "VARCHAR(40)", "'2024-03-31 02:30:00'", kPg,
         kBerlin, "timestamptz", kPgUtc, "refused: does not exist"},
        {"a moment in the summer-time gap", kMaria, nullptr, "DATETIME", "'2024-03-31 02:30:00'", kPg,
         kBerlin, "timestamptz", kPgUtc, "2024-03-31 02:30:00.000000"},
        {"a moment in the summer-time gap", kFile, nullptr, "DATETIME", "'2024-03-31 02:30:00'", kPg, kBerlin,
         "timestamptz", kPgUtc, "2024-03-31 02:30:00.000000"},
        {"a moment in the summer-time gap", kFile, nullptr, "TEXT", "'2024-03-31 02:30:00'", kPg, kBerlin,
         "sondrel_instant", kPgUtc, "refused: does not exist"},
        {"a moment in the summer-time gap", kPg, nullptr, "timestamp", "'2024-03-31 02:30:00'", kPg, kBerlin,
         "timestamp", kPgText, "2024-03-31 02:30:00"},
        {"a moment before the gap", kFile, nullptr, "TEXT", "'2024-03-31 01:59:59.5'", kPg, kBerlin,
         "timestamptz", kPgUtc, "2024-03-31 00:59:59.500000"},
        {"a moment after the gap", kPg, nullptr, "timestamp", "'2024-03-31 03:00:00'", kPg, kBerlin,
         "timestamptz", kPgUtc, "2024-03-31 01:00:00.000000"},
        {"a moment that comes twice", kPg, nullptr, "timestamp", "'2024-10-27 02:30:00'", kPg, kBerlin,
         "timestamptz", "to_char(%1 AT TIME ZONE 'Europe/Berlin', 'YYYY-MM-DD HH24:MI:SS')",
         "2024-10-27 02:30:00"},
        // Enums: a value in the list arrives as it is; one not in it, or in it only when its case or its
        // trailing blanks are changed, is refused.
        {"an enum value", kFile, nullptr, "TEXT", "'red'", kMaria, nullptr, "ENUM('red','green')", kMariaText,
         "red"},
        {"a value not in the enum", kFile, nullptr, "TEXT", "'purple'", kMaria, nullptr,
         "ENUM('red','green')", kMariaText, "refused: "},
        {"an enum value in capitals", kFile, nullptr, "TEXT", "'RED'", kMaria, nullptr, "ENUM('red','green')",
         kMariaText, "refused: "},
        {"an enum value with a blank after it", kPg, nullptr, "text", "'red '", kMaria, nullptr,
         "ENUM('red','green')", kMariaText, "refused: "},
        {"an empty text for an enum", kPg, nullptr, "text", "''", kMaria, nullptr, "ENUM('red','green')",
         kMariaText, "refused: "},
        {"an enum value", kMaria, nullptr, "ENUM('red','green')", "'green'", kPg, nullptr, "sondrel_colour",
         kPgText, "green"},
        {"a value not in the enum", kFile, nullptr, "TEXT", "'purple'", kPg, nullptr, "sondrel_colour",
         kPgText, "refused: invalid input value for enum"},
        {"an enum value in capitals", kMaria, nullptr, "VARCHAR(10)", "'RED'", kPg, nullptr, "sondrel_colour",
         kPgText, "refused: invalid input value for enum"},
        {"an enum value", kPg, nullptr, "sondrel_colour", "'red'", kFile, nullptr, "TEXT", kFileKind,
         "text 'red'"},
        {"an enum value", kPg, nullptr, "sondrel_colour", "'green'", kMaria, nullptr, "ENUM('red','green')",
         kMariaText, "green"},
        // Domains take what their kind takes, and refuse what their checks refuse.
        {"a domain's check", kFile, nullptr, "INTEGER", "-5", kPg, nullptr, "sondrel_positive", kPgText,
         "refused: violates check constraint"},
        {"a domain's check", kMaria, nullptr, "INT", "5", kPg, nullptr, "sondrel_positive", kPgText, "5"},
        {"a domain of booleans", kMaria, nullptr, "BOOLEAN", "1", kPg, nullptr, "sondrel_flag", kPgText,
         "true"},
        {"a domain of bytes", kFile, nullptr, "TEXT", "'\\x0041'", kPg, nullptr, "sondrel_bytes",
         "upper(encode(%1, 'hex'))", "0041"},
        {"a domain of days", kFile, nullptr, "TEXT", "'29.02.2024'", kPg, nullptr, "sondrel_day", kPgText,
         "2024-02-29"},
        {"a domain of days", kMaria, nullptr, "DATE", "'1812-06-24'", kPg, nullptr, "sondrel_day", kPgText,
         "refused: violates check constraint"},
        {"a domain's value", kPg, nullptr, "sondrel_positive", "7", kMaria, nullptr, "INT", kMariaText, "7"},
        // MariaDB's zero dates and days of month 0 are no day of the calendar: they arrive in MariaDB as they
        // are and in a file as that text, and PostgreSQL refuses them. Year 0 is the year before 1
        // (PostgreSQL's and a file's 1 BC), MariaDB's "0000".
        {"a zero date", kMaria, nullptr, "DATE", "'0000-00-00'", kMaria, nullptr, "DATE", kMariaText,
         "0000-00-00"},
        {"a zero date", kMaria, nullptr, "DATE", "'0000-00-00'", kPg, nullptr, "date", kPgText, "refused: "},
        {"a zero date", kMaria, nullptr, "DATE", "'0000-00-00'", kFile, nullptr, "DATE", kFileText,
         "'0000-00-00'"},
        {"a zero date", kMaria, nullptr, "DATETIME", "'0000-00-00 00:00:00'", kPg, nullptr, "timestamp",
         kPgText, "refused: "},
        {"a zero date", kMaria, nullptr, "DATETIME", "'0000-00-00 00:00:00'", kMaria, nullptr, "DATETIME",
         kMariaText, "0000-00-00 00:00:00"},
        {"a day of month 0", kMaria, nullptr, "DATE", "'2024-00-00'", kMaria, nullptr, "DATE", kMariaText,
         "2024-00-00"},
        {"a day of month 0", kMaria, nullptr, "DATE", "'2024-02-00'", kPg, nullptr, "date", kPgText,
         "refused: "},
        {"a day of month 0", kMaria, nullptr, "DATE", "'2024-02-00'", kFile, nullptr, "TEXT", kFileKind,
         "text '2024-02-00'"},
        {"year 0", kMaria, nullptr, "DATE", "'0000-01-01'", kPg, nullptr, "date", kPgText, "0001-01-01 BC"},
        {"year 0", kMaria, nullptr, "DATE", "'0000-01-01'", kMaria, nullptr, "DATE", kMariaText,
         "0000-01-01"},
        {"year 0", kMaria, nullptr, "DATETIME(6)", "'0000-12-31 23:59:59.5'", kFile, nullptr, "DATETIME",
         kFileText, "'0001-12-31 23:59:59.5 BC'"},
        {"year 0", kPg, nullptr, "date", "'0001-06-01 BC'", kMaria, nullptr, "DATE", kMariaText,
         "0000-06-01"},
        // Whole numbers past the signed 64 bits.
        {"the largest unsigned BIGINT", kMaria, nullptr, "BIGINT UNSIGNED", "18446744073709551615", kMaria,
         nullptr, "BIGINT UNSIGNED", kMariaText, "18446744073709551615"},
        {"2^63", kMaria, nullptr, "BIGINT UNSIGNED", "9223372036854775808", kMaria, nullptr, "BIGINT",
         kMariaText, "refused: "},
        {"2^63", kMaria, nullptr, "BIGINT UNSIGNED", "9223372036854775808", kMaria, nullptr, "DECIMAL(20,0)",
         kMariaText, "9223372036854775808"},
        {"the largest unsigned BIGINT", kPg, nullptr, "numeric(20,0)", "18446744073709551615", kMaria,
         nullptr, "BIGINT UNSIGNED", kMariaText, "18446744073709551615"},
        {"the largest unsigned BIGINT", kFile, nullptr, "TEXT", "'18446744073709551615'", kMaria, nullptr,
         "BIGINT UNSIGNED", kMariaText, "18446744073709551615"},
        {"the largest unsigned BIGINT", kMaria, nullptr, "BIGINT UNSIGNED", "18446744073709551615", kPg,
         nullptr, "text", kPgText, "18446744073709551615"},
        // The widest decimals.
        {"DECIMAL(65,30)", kMaria, nullptr, "DECIMAL(65,30)", kWidest, kPg, nullptr, "numeric(65,30)",
         kPgText, kWidest},
        {"DECIMAL(65,30)", kMaria, nullptr, "DECIMAL(65,30)", kWidestBelowZero, kMaria, nullptr,
         "DECIMAL(65,30)", kMariaText, kWidestBelowZero},
        {"DECIMAL(65,30)", kPg, nullptr, "numeric(65,30)", kWidestBelowZero, kMaria, nullptr,
         "DECIMAL(65,30)", kMariaText, kWidestBelowZero},
        {"DECIMAL(65,30)", kMaria, nullptr, "DECIMAL(65,30)", "0.000000000000000000000000000001", kPg,
         nullptr, "numeric(65,30)", kPgText, "0.000000000000000000000000000001"},
        {"DECIMAL(65,30)", kMaria, nullptr, "DECIMAL(65,30)", kWidest, kFile, nullptr, "TEXT", kFileKind,
         widestText.c_str()},
        {"DECIMAL(65,30)", kMaria, nullptr, "DECIMAL(65,30)", kWidest, kFile, nullptr, "NUMERIC", kFileKind,
         "refused: 15 significant digits"},
        {"DECIMAL(65,30)", kFile, nullptr, "TEXT", widestQuoted.c_str(), kMaria, nullptr, "DECIMAL(65,30)",
         kMariaText, kWidest},
        // NaN and infinity into MariaDB, which has neither.
        {"infinity", kFile, nullptr, "REAL", "9e999", kMaria, nullptr, "DOUBLE", kMariaText,
         "refused: no NaN and no infinity"},
        {"NaN", kPg, nullptr, "real", "'NaN'", kMaria, nullptr, "FLOAT", kMariaText,
         "refused: no NaN and no infinity"},
        {"infinity", kPg, nullptr, "double precision", "'-Infinity'", kMaria, nullptr, "DECIMAL(10,2)",
         kMariaText, "refused: "},
        {"a decimal infinity", kPg, nullptr, "numeric", "'Infinity'", kMaria, nullptr, "DECIMAL(10,2)",
         kMariaText, "refused: "},
        {"NaN", kPg, nullptr, "double precision", "'NaN'", kMaria, nullptr, "VARCHAR(20)", kMariaText, "NaN"},
        {"minus zero", kPg, nullptr, "double precision", "'-0'", kMaria, nullptr, "TEXT", kMariaText, "-0"},
        {"NaN", kFile, nullptr, "TEXT", "'NaN'", kMaria, nullptr, "DOUBLE", kMariaText, "refused: "},
        // Texts with a NUL in them.
        {"a NUL in a text", kMaria, nullptr, "LONGTEXT", "CONCAT('a', CHAR(0), 'b')", kFile, nullptr, "TEXT",
         "typeof(%1) || ' ' || hex(%1)", "text 610062"},
        {"a NUL in a text", kMaria, nullptr, "VARCHAR(20)", "CONCAT('a', CHAR(0), 'b')", kPg, nullptr, "text",
         kPgText, "refused: NUL"},
        {"a NUL in a text", kMaria, nullptr, "VARCHAR(20)", "CONCAT('a', CHAR(0), 'b')", kMaria, nullptr,
         "VARCHAR(20)", "hex(%1)", "610062"},
        {"a NUL in a text", kFile, nullptr, "TEXT", "'a' || char(0) || 'b'", kFile, nullptr, "TEXT",
         "typeof(%1) || ' ' || hex(%1)", "text 610062"},
        {"a NUL in a text", kFile, nullptr, "TEXT", "'a' || char(0) || 'b'", kPg, nullptr, "bytea",
         "upper(encode(%1, 'hex'))", "610062"},
        {"a NUL in a text", kFile, nullptr, "TEXT", "'a' || char(0) || 'b'", kMaria, nullptr, "ENUM('a','b')",
         kMariaText, "refused: "},
        // ZEROFILL pads only the shown number: the value is the number.
        {"ZEROFILL", kMaria, nullptr, "INT(6) ZEROFILL", "42", kPg, nullptr, "integer", kPgText, "42"},
        {"ZEROFILL", kMaria, nullptr, "INT(6) ZEROFILL", "42", kMaria, nullptr, "INT(6) ZEROFILL", kMariaText,
         "000042"},
        // A MariaDB session without strict mode cuts a text too long for its column and clamps a number
        // out of range with a warning alone: the copy's inserts are refused there as a strict server
        // refuses them.
        {"a text too long for a lax session", kPg, nullptr, "text", "'abcdef'", kMaria, kLax, "VARCHAR(3)",
         kMariaText, "refused: Data too long for column 'v'"},
        {"a text too long for a lax session", kFile, nullptr, "TEXT", "'abcdef'", kMaria, kLax, "CHAR(3)",
         kMariaText, "refused: Data too long for column 'v'"},
        {"a number out of range for a lax session", kPg, nullptr, "integer", "300", kMaria, kLax, "TINYINT",
         kMariaText, "refused: Out of range value for column 'v'"},
        {"a number out of range for a lax session", kFile, nullptr, "REAL", "1e300", kMaria, kLax, "FLOAT",
         kMariaText, "refused: Out of range value for column 'v'"},
        {"a text that fits a lax session", kFile, nullptr, "TEXT", "'abc'", kMaria, kLax, "VARCHAR(3)",
         kMariaText, "abc"},
        // A SET keeps its names as its list spells them, in the list's order, each once: a text written
        // otherwise would arrive as another text, so it is refused naming the list.
        {"set names in the list's order", kPg, nullptr, "text", "'a,b'", kMaria, nullptr, "SET('a','b')",
         kMariaText, "a,b"},
        {"set names in another order", kPg, nullptr, "text", "'b,a'", kMaria, nullptr, "SET('a','b')",
         kMariaText, "refused: 'a', 'b'"},
        {"set names in capitals", kFile, nullptr, "TEXT", "'B,a'", kMaria, nullptr, "SET('a','b')",
         kMariaText, "refused: 'a', 'b'"},
        {"a set name twice", kFile, nullptr, "TEXT", "'a,a'", kMaria, nullptr, "SET('a','b')", kMariaText,
         "refused: 'a', 'b'"},
        {"an empty set", kPg, nullptr, "text", "''", kMaria, nullptr, "SET('a','b')", "CONCAT('[', %1, ']')",
         "[]"},
        {"a set", kMaria, nullptr, "SET('a','b')", "'b,a'", kPg, nullptr, "text", kPgText, "a,b"},
    };
}

// ValuesIn copies the cases when the tests are registered, but what it copies are the pointers,
// not the texts behind them.
INSTANTIATE_TEST_SUITE_P(Cases, ExportKinds, ::testing::ValuesIn(kindCases()),
                         [](const ::testing::TestParamInfo<InstantCase> &info) {
                             // Built as for ExportInstants, with the index in front, since names
                             // such as "a zero date" stand for several cases between the same
                             // engines.
                             QString name =
                                 QStringLiteral("%1_%2_%3To%4")
                                     .arg(info.index)
                                     .arg(QLatin1String(info.param.what), QLatin1String(info.param.from),
                                          QLatin1String(info.param.to));
                             name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")),
                                          QStringLiteral("_"));
                             return name.toStdString();
                         });

} // namespace
