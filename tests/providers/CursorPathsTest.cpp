// The keyset's own ways of reading on every engine: windows read by statements prepared once (a key
// range when rows are read in key order, a list of keys otherwise, composite keys packed), and Sort,
// Filter and Find asked of the engine, which must give what comparing every row here gives: the same
// cases on a client cursor, which compares every row itself, are the measure.

#include "TestEngines.h"

#include "Conversions.h"
#include "ProviderError.h"

#include <QMap>

using namespace ado;

namespace {

// Adds rows with n from 0 to count - 1 and leaves the id to the engine. The text follows from n as
// its remainder by 97 in two digits, so n 100 gets "r03", and many rows share a text. Each
// statement carries at most 500 rows, and the last one fewer if count is not a multiple of 500.
void makeRows(const std::shared_ptr<Connection> &cnn, int count)
{
    for (int from = 0; from < count; from += 500) {
        QStringList values;
        for (int i = from; i < std::min(count, from + 500); ++i)
            values << QStringLiteral("(%1, 'r%2')").arg(i).arg(i % 97, 2, 10, QLatin1Char('0'));
        cnn->Execute(QStringLiteral("INSERT INTO wide (n, t) VALUES ") + values.join(u','));
    }
}

int number(const std::shared_ptr<Recordset> &rs, const char *field)
{
    return CLng(rs->Fields().Item(QString::fromLatin1(field))->Value());
}

// The ids of the rows in the recordset's order, or "gone" for a row deleted meanwhile.
QStringList ids(const std::shared_ptr<Recordset> &rs)
{
    QStringList out;
    // An empty recordset is at both ends at once. It returns here because in ADO moving to the
    // first row of an empty recordset is an error.
    if (rs->BOF() && rs->EOF_())
        return out;
    rs->MoveFirst();
    for (; !rs->EOF_(); rs->MoveNext())
        out << CStr(rs->Fields().Item(QStringLiteral("id"))->Value());
    return out;
}

} // namespace

TEST_P(EngineFixture, KeysetWindowsReadEveryRowInAnyOrder)
{
    const Engine &e = GetParam();
    const int count = 3000;
    if (e.server)
        run(m_cnn, QStringLiteral("DROP TABLE IF EXISTS wide"));
    run(m_cnn, QStringLiteral("CREATE TABLE wide (id %1, n INT, t %2)").arg(e.autoKey, e.textType));
    makeRows(m_cnn, count);
    const struct
    {
        const char *source;
        bool keyOrder; // rows in key order: read by key ranges; otherwise by lists of keys
    } cases[] = {
        {"SELECT * FROM wide ORDER BY id", true},
        {"SELECT id, n, t FROM wide ORDER BY t DESC, id", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source);
        auto rs = openTable(m_cnn, QString::fromLatin1(c.source));
        // The rest depends on a keyset, whose rows are fixed when it is opened: a row deleted
        // later keeps its place and fails when it is read.
        ASSERT_EQ(rs->CursorType(), adOpenKeyset);
        ASSERT_EQ(rs->RecordCount(), count);
        // Someone else deletes a row and changes another after the keys were read.
        auto other = connect();
        other->Execute(QStringLiteral("DELETE FROM wide WHERE n = 1500"));
        other->Execute(QStringLiteral("UPDATE wide SET t = 'changed' WHERE n = 2999"));
        other->Close();
        int seen = 0, gone = 0, changed = 0, previousId = 0;
        for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext()) {
            // The try block lies inside the loop so that a deleted row costs one pass: after the
            // catch, MoveNext still runs and the walk goes on.
            try {
                const int n = number(rs, "n");
                const int id = number(rs, "id");
                EXPECT_NE(n, 1500);
                // Ids are compared only where the source orders by them. The check asks for rising
                // ids, not for certain numbers, because the table is refilled between cases and
                // numbering may go on from before.
                if (c.keyOrder) {
                    EXPECT_GT(id, previousId);
                }
                previousId = id;
                if (CStr(rs->Fields().Item(QStringLiteral("t"))->Value()) == QLatin1String("changed")) {
                    EXPECT_EQ(n, 2999);
                    ++changed;
                }
                ++seen;
            } catch (const ComError &err) {
                EXPECT_EQ(err.number(), err::ProviderDeletedRow);
                ++gone;
            }
        }
        // Of the 3000 keys, 2999 rows are read and one is reported as deleted, so no row is lost
        // or read twice.
        EXPECT_EQ(seen, count - 1);
        EXPECT_EQ(gone, 1);
        EXPECT_EQ(changed, 1);
        // Backwards and by position, each read through the windows again.
        rs->MoveLast();
        int backwards = 0;
        for (; !rs->BOF(); rs->MovePrevious()) {
            try {
                number(rs, "n");
            } catch (const ComError &) {
            }
            // Counted after the try block, so the deleted row is included and the total is the
            // full 3000.
            ++backwards;
        }
        EXPECT_EQ(backwards, count);
        // Positions count from 1 and jump back and forth. Nothing catches an error here, so none
        // of them may be the deleted row: n 1500 is at 1501 in key order and at 1590 in the other
        // order, behind the 1574 rows with texts above "r45" and 15 of its own text.
        for (int position : {2999, 1, 1750, 400, 2200}) {
            rs->setAbsolutePosition(position);
            const int n = number(rs, "n");
            // The text is worked out from the n just read, so a window that mixed up the fields of
            // two rows would show here.
            const QString expected = QStringLiteral("r%1").arg(n % 97, 2, 10, QLatin1Char('0'));
            const QString t = CStr(rs->Fields().Item(QStringLiteral("t"))->Value());
            EXPECT_TRUE(t == expected || (n == 2999 && t == QLatin1String("changed"))) << position;
        }
        // The next case deletes n 1500 and changes n 2999 again, so it needs the table in its
        // first state.
        run(m_cnn, QStringLiteral("DELETE FROM wide"));
        makeRows(m_cnn, count);
    }
}

TEST_P(EngineFixture, CompositeAndLargeKeysAreFoundAgain)
{
    const Engine &e = GetParam();
    if (e.server)
        run(m_cnn, QStringLiteral("DROP TABLE IF EXISTS pairs"));
    run(m_cnn, QStringLiteral("CREATE TABLE pairs (a INT NOT NULL, b %1 NOT NULL, big BIGINT, "
                              "PRIMARY KEY (a, b))")
                   .arg(e.textType));
    QStringList values;
    // Column a repeats the values 0 to 6, so it cannot identify a row by itself, while b differs
    // in each row. The numbers in big start at 5000000000, beyond 32 bits.
    for (int i = 0; i < 600; ++i)
        values << QStringLiteral("(%1, 'k%2', %3)").arg(i % 7).arg(i).arg(QString::number(5000000000LL + i));
    run(m_cnn, QStringLiteral("INSERT INTO pairs VALUES ") + values.join(u','));
    auto rs = openTable(m_cnn, QStringLiteral("SELECT * FROM pairs ORDER BY big DESC"));
    ASSERT_EQ(rs->RecordCount(), 600);
    // Sorting by big descending starts at 5000000599 and falls by one with each row, so a row
    // missing, doubled or out of place breaks the count at once.
    int64_t expected = 5000000000LL + 599;
    // Compared as text because these numbers do not fit into 32 bits.
    for (; !rs->EOF_(); rs->MoveNext(), --expected)
        ASSERT_EQ(CStr(rs->Fields().Item(QStringLiteral("big"))->Value()), QString::number(expected));
    // A change through the cursor finds its row by both key columns.
    rs->setAbsolutePosition(300);
    // Position 300 holds big 5000000300, hence a = 6 and b = "k300". Since b is unique, it is
    // enough to find the row again in the query below.
    const QString b = CStr(rs->Fields().Item(QStringLiteral("b"))->Value());
    rs->Fields().Item(QStringLiteral("big"))->setValue(Variant(int32_t(-1)));
    rs->Update();
    // The first check asks the database, the second the cursor's own current row: both must show
    // the new value.
    EXPECT_EQ(CLng(scalar(QStringLiteral("SELECT big FROM pairs WHERE b = '%1'").arg(b))), -1);
    EXPECT_EQ(CLng(rs->Fields().Item(QStringLiteral("big"))->Value()), -1);
}

TEST_P(EngineFixture, SortFilterAndFindAgreeWithComparingEveryRow)
{
    const Engine &e = GetParam();
    if (e.server)
        run(m_cnn, QStringLiteral("DROP TABLE IF EXISTS people"));
    run(m_cnn, QStringLiteral("CREATE TABLE people (id %1, name %2, amount %3, grp INT)")
                   .arg(e.autoKey, e.textType, e.moneyType));
    // Mixed case, letters beyond ASCII (which engines fold and order differently), Nulls and ties.
    const char *rows[] = {"('bert', 10.50, 1)", "('Anna', NULL, 2)",    "('anna', 3, 1)",
                          "(NULL, 7, 2)",       "('Émile', 7, 1)",      "('ärger', 100, 2)",
                          "('Zed', -2, 1)",     "('zed', NULL, 2)",     "('Øystein', 7, 1)",
                          "('émile', 0, 2)",    "('b_c', 10.50, NULL)", "('bad', 99.99, 1)"};
    for (const char *r : rows)
        run(m_cnn, QStringLiteral("INSERT INTO people (name, amount, grp) VALUES ") + QString::fromUtf8(r));
    const QString source = QStringLiteral("SELECT id, name, amount, grp FROM people");
    auto keyset = openTable(m_cnn, source);
    ASSERT_EQ(keyset->CursorType(), adOpenKeyset);
    auto client = std::make_shared<Recordset>();
    client->setCursorLocation(adUseClient);
    client->Open(Variant(source), m_cnn, adOpenStatic, adLockReadOnly);
    // Maps each id to its name, so that results can be compared with readable lists. A Null name
    // is entered as "<null>", as the expected lists spell it.
    QMap<QString, QString> people;
    auto all = m_cnn->Execute(QStringLiteral("SELECT id, name FROM people"));
    for (; !all->EOF_(); all->MoveNext()) {
        const Variant name = all->Fields().Item(1)->Value();
        people.insert(CStr(all->Fields().Item(0)->Value()),
                      name.isNull() ? QStringLiteral("<null>") : CStr(name));
    }
    auto nameOf = [&people](const QString &id) { return people.value(id); };

    const struct
    {
        const char *filter;
        // Nulls sort lowest, and names differing only in case are ties that keep the table's order
        // even when descending: "Émile" comes before "émile" both ways. For "amount, name DESC"
        // the two Null amounts therefore lead as zed, Anna, and the three rows with 7 follow as
        // Øystein, Émile, Null.
        const char *sort;
        // The names in the expected order, where the case pins down Nulls and case-free order.
        std::vector<const char *> expected;
    } cases[] = {
        {"",
         "name",
         {"<null>", "Anna", "anna", "b_c", "bad", "bert", "Zed", "zed", "ärger", "Émile", "émile",
          "Øystein"}},
        {"",
         "name DESC",
         {"Øystein", "Émile", "émile", "ärger", "Zed", "zed", "bert", "bad", "b_c", "Anna", "anna",
          "<null>"}},
        {"",
         "amount, name DESC",
         {"zed", "Anna", "Zed", "émile", "anna", "Øystein", "Émile", "<null>", "bert", "b_c", "bad",
          "ärger"}},
        {"", "grp DESC, amount", {}},
        {"amount > 5", "", {"bert", "<null>", "Émile", "ärger", "Øystein", "b_c", "bad"}},
        {"amount IS NULL", "", {"Anna", "zed"}},
        {"name = 'ANNA'", "", {"Anna", "anna"}},
        {"name = 'ÉMILE'", "", {"Émile", "émile"}},
        {"name < 'b'", "", {"Anna", "anna"}},
        {"name LIKE 'b*'", "", {"bert", "b_c", "bad"}},
        {"amount >= 7 AND grp = 1 OR name = 'zed'",
         "name",
         {"bad", "bert", "Zed", "zed", "Émile", "Øystein"}},
        {"grp <> 1", "amount DESC", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.filter) + " / " + c.sort);
        // Both setters run on both cursors for each case, so that no filter or sort of the case
        // before stays in force.
        for (const auto &rs : {keyset, client}) {
            rs->setFilter(Variant(QString::fromUtf8(c.filter)));
            rs->setSort(QString::fromUtf8(c.sort));
        }
        const QStringList fromEngine = ids(keyset);
        EXPECT_EQ(fromEngine, ids(client));
        // An empty list means that the case only compares the two cursors. The lists also catch a
        // mistake both might share: in the case with AND and OR, "zed" has a Null amount and gets
        // in only because AND binds more tightly than OR.
        if (!c.expected.empty()) {
            QStringList names, expected;
            for (const QString &id : fromEngine)
                names << nameOf(id);
            for (const char *n : c.expected)
                expected << QString::fromUtf8(n);
            EXPECT_EQ(names, expected);
        }
    }
    // Find is to walk all the rows in the source's order, not those left by the last filter and
    // sort.
    for (const auto &rs : {keyset, client}) {
        rs->setFilter(Variant(QString()));
        rs->setSort(QString());
    }

    const struct
    {
        const char *criteria;
        // The number of rows to pass over before the search starts, counted from the current row:
        // 0 lets the current row itself match.
        int skip;
        int direction;
        bool fromLast;
    } finds[] = {
        {"name = 'ZED'", 0, adSearchForward, false},    {"amount >= 99", 1, adSearchForward, false},
        {"amount = 7", 0, adSearchBackward, true},      {"grp IS NULL", 0, adSearchForward, false},
        {"name = 'nobody'", 0, adSearchForward, false}, {"amount < -100", 0, adSearchBackward, true},
    };
    for (const auto &f : finds) {
        SCOPED_TRACE(f.criteria);
        QStringList found;
        for (const auto &rs : {keyset, client}) {
            if (f.fromLast)
                rs->MoveLast();
            else
                rs->MoveFirst();
            // Searching backward for amount 7 from the last row stops at "Øystein", and the next
            // search at "Émile". A search without a match runs off the end it was heading for, so
            // "nobody" gives EOF and amounts below -100 give BOF.
            rs->Find(QString::fromUtf8(f.criteria), f.skip, f.direction);
            found << (rs->EOF_()  ? QStringLiteral("EOF")
                      : rs->BOF() ? QStringLiteral("BOF")
                                  : CStr(rs->Fields().Item(QStringLiteral("id"))->Value()));
            // Find Next from the record found.
            if (!rs->EOF_() && !rs->BOF()) {
                // The skip of 1 steps off the record found, which would otherwise match again.
                rs->Find(QString::fromUtf8(f.criteria), 1, f.direction);
                found << (rs->EOF_() || rs->BOF() ? QStringLiteral("end")
                                                  : CStr(rs->Fields().Item(QStringLiteral("id"))->Value()));
            }
        }
        // Each cursor adds one entry when the first search fails and two when it succeeds. If only
        // one of them found a row, the total would be 3, so an even total means that the list
        // splits exactly between keyset and client.
        ASSERT_EQ(found.size() % 2, 0);
        EXPECT_EQ(found.mid(0, found.size() / 2), found.mid(found.size() / 2));
    }
}
