// The table designer's window on every engine: a table created through the window reads back as
// designed; each kind of alter keeps the rows byte for byte; a refused alter leaves structure and rows as
// they were (MariaDB, which commits each structure statement, says what stayed and shows it).

#include "DesignerFixture.h"
#include "TestEngines.h"

#include <QRegularExpression>

#include <map>

#include <gtest/gtest.h>

using namespace TableDesign;

namespace {

// The null character that joins table and column in a reference: the designer's value for dw_ref's
// id is "dw_ref", this character, "id". structure() turns it into a dot so that the checks can be
// read.
const QChar S(0);

// Runs each test once per engine of engines(). The base class brings its own connection, m_cnn,
// which here only clears tables away. The harness opens another, reached by cnn(), and the window,
// the test's own statements and the reading back go through that one. rows() and structure() give
// values and design as text lines, so a test takes them before an alter and compares them after
// it.
class DesignerWindowDb : public EngineFixture
{
protected:
    // The base goes first, because it provides m_cnn and m_dir. The old tables are dropped before
    // the harness connects, so the tree and the designer start without them.
    void SetUp() override
    {
        EngineFixture::SetUp();
        m_harness = std::make_unique<DesignerHarness>();
        // dw_t is dropped before dw_ref: it may hold a foreign key to it, and an engine that
        // enforces references refuses to drop a table that is still referred to.
        for (const char *t : {"dw_t", "dw_new", "dw_ref"})
            goPastAndClear("a table left by an earlier run, or none",
                           [&] { run(m_cnn, QStringLiteral("DROP TABLE %1").arg(QString::fromLatin1(t))); });
        // A DROP of a table that is not there fails, which is the normal case; that error must not
        // be left standing in Err when the harness opens its connection.
        Err().Clear();
        m_harness->openConnection(GetParam().connectionString(m_dir->path()));
    }
    void TearDown() override
    {
        // The harness goes before the base is torn down: its connection was opened with the path
        // of m_dir, which belongs to the base.
        m_harness.reset();
        EngineFixture::TearDown();
    }
    // The engine is told by the start of its parameter name, so several set-ups of one engine can
    // share the answer as long as their names begin alike.
    bool sqlite() const { return QString::fromLatin1(GetParam().name).startsWith(QLatin1String("SQLite")); }
    bool mariadb() const { return QString::fromLatin1(GetParam().name).startsWith(QLatin1String("MariaDB")); }
    bool postgres() const
    {
        return QString::fromLatin1(GetParam().name).startsWith(QLatin1String("PostgreSQL"));
    }
    // The indexes of a table, each "name:column,column" with "!" after the name of a unique one, sorted.
    QStringList indexesOf(const QString &table)
    {
        // The two maps are keyed by index name. The rowset has one row for each column of an
        // index, so the columns of one index are gathered over several rows.
        std::map<QString, QStringList> columns;
        std::map<QString, bool> unique;
        // The connection's own database: a server holds the tables of other runs too.
        const QString database = cnn().DefaultDatabase();
        auto rs =
            cnn().OpenSchema(ado::adSchemaIndexes, Variant(SafeArray::fromList(std::vector<Variant>{
                                                       database.isEmpty() ? Variant() : Variant(database),
                                                       Variant(), Variant(), Variant(), table})));
        for (; !rs->EOF_(); rs->MoveNext()) {
            // An index on (name, qty) comes as two rows with the same INDEX_NAME and ends as
            // "dw_t_name_qty:name,qty". Column names are lowered, so callers compare with
            // lower-case names; index names keep their case.
            const QString name = CStr(rs->Fields().Item(QStringLiteral("INDEX_NAME"))->Value());
            columns[name] << CStr(rs->Fields().Item(QStringLiteral("COLUMN_NAME"))->Value()).toLower();
            unique[name] = CBool(rs->Fields().Item(QStringLiteral("UNIQUE"))->Value());
        }
        QStringList out;
        for (const auto &[name, list] : columns)
            out << name + (unique[name] ? QStringLiteral("!") : QString()) + u':' + list.join(u',');
        out.sort();
        return out;
    }
    // The names of the single-column indexes of `column`.
    QStringList indexesOfColumn(const QString &table, const QString &column)
    {
        // The colon before the column is what rules out wider indexes: "dw_t_name_qty:name,qty"
        // ends neither with ":name" nor with ":qty", while "dw_t_qty:qty" matches qty. The column
        // has to be given in lower case.
        QStringList out;
        for (const QString &ix : indexesOf(table))
            if (ix.endsWith(u':' + column))
                out << ix;
        return out;
    }
    // The connection the window itself works through, not the base's m_cnn.
    ado::Connection &cnn() { return *m_harness->m_cnn; }

    // dw_ref (keys 5 and 7) and dw_t with three rows, one of them Null where it can be.
    void makeTables(const QStringList &more)
    {
        // dw_ref is filled before dw_t, since with "fk" the qty values 5 and 7 must already be
        // there to refer to. In the text %2 stands before %1, but arg() fills by number: the first
        // argument is the reference of qty, the second the UNIQUE of name.
        QStringList sql = {
            QStringLiteral("CREATE TABLE dw_ref (id INTEGER NOT NULL PRIMARY KEY)"),
            QStringLiteral("INSERT INTO dw_ref VALUES (5)"),
            QStringLiteral("INSERT INTO dw_ref VALUES (7)"),
            QStringLiteral("CREATE TABLE dw_t (id INTEGER NOT NULL PRIMARY KEY, name VARCHAR(20)%2, qty "
                           "INTEGER%1, note VARCHAR(10) DEFAULT 'n')")
                .arg(more.contains(QStringLiteral("fk")) ? QStringLiteral(" REFERENCES dw_ref (id)")
                                                         : QString(),
                     more.contains(QStringLiteral("unique")) ? QStringLiteral(" UNIQUE") : QString()),
            QStringLiteral("INSERT INTO dw_t VALUES (1, 'a', 5, 'x')"),
            QStringLiteral("INSERT INTO dw_t VALUES (2, 'b', NULL, NULL)"),
            QStringLiteral("INSERT INTO dw_t VALUES (3, 'it''s', 7, 'z')"),
        };
        // "fk" and "unique" are switches already worked into the CREATE TABLE above; whatever else
        // the caller passes is a statement of its own, run after the rows are in, in the order
        // given.
        for (const QString &s : more)
            if (s != QLatin1String("fk") && s != QLatin1String("unique"))
                sql << s;
        for (const QString &s : sql)
            cnn().Execute(s);
    }
    // Every value of the table, column by column, as text.
    QStringList rows(const QString &table = QStringLiteral("dw_t"))
    {
        QStringList out;
        // Ordered by id, because an alter may rebuild the table and the engine then owes no
        // particular order. The table must therefore have a column of that name.
        auto rs = cnn().Execute(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" ORDER BY id"));
        for (; !rs->EOF_(); rs->MoveNext()) {
            QStringList row;
            for (int i = 0; i < rs->Fields().Count(); ++i) {
                const auto &f = rs->Fields().Item(i);
                // A row becomes "id=1,name=a,qty=5,note=x". Null is written as "<null>", so it
                // cannot pass for an empty text, and the "name=" parts let a test rename or cut a
                // column in the expected lines.
                const Variant v = f->Value();
                row << f->Name().toLower() + u'=' + (v.isNull() ? QStringLiteral("<null>") : CStr(v));
            }
            out << row.join(u',');
        }
        rs->Close();
        return out;
    }
    // The structure as a fresh designer reads it: name, type label, size, nullability, key, reference.
    QStringList structure(const QString &table = QStringLiteral("dw_t"))
    {
        // A new designer is opened for each call, so the lines show what the engine reports and
        // not what an earlier window still held.
        frmStruct *f = m_harness->design(table);
        if (!f)
            return {QStringLiteral("no designer")};
        // A line has six parts set apart by single blanks, and an empty part leaves its blank: a
        // nullable Long without size, key or reference is "qty 3  true 0 ", with two blanks after
        // the 3 and one at the end. The key part is 0 for none, 1 for Unique and 2 for Primary.
        QStringList out;
        for (const DesignRow &r : f->designRows())
            out << QStringLiteral("%1 %2 %3 %4 %5 %6")
                       .arg(r.name.toLower(), QString::number(r.typeCode),
                            r.size.isNull() ? QString() : CStr(r.size))
                       .arg(r.nullable ? QStringLiteral("true") : QStringLiteral("false"))
                       .arg(int(r.unique))
                       .arg(QString(r.foreign).replace(S, u'.').toLower());
        // The window is closed and its pending events are run before returning, so that it is not
        // still closing when the test opens the next designer.
        f->Unload();
        QCoreApplication::processEvents();
        return out;
    }
    // Alter Table pressed: the table altered, the designer closed.
    static void alterAndClose(frmStruct *f)
    {
        {
            // The scripted presenter takes the messages that would otherwise wait for a user. A
            // refused alter fails the expectation with the last message shown, and the window is
            // still closed below.
            ScopedScriptedPresenter script;
            f->cmdAlterTable_Click();
            EXPECT_TRUE(DesignerHarness::told(*script, QStringLiteral("Table altered")))
                << script->lastMessage().prompt.toStdString();
        }
        f->Unload();
        QCoreApplication::processEvents();
    }
    QString lineOf(const QStringList &lines, const QString &column)
    {
        // The blank after the name keeps a column from matching a longer name that begins with it.
        // No match gives an empty string, which the tests use to show that a column is gone.
        for (const QString &l : lines)
            if (l.startsWith(column + u' '))
                return l;
        return QString();
    }

    std::unique_ptr<DesignerHarness> m_harness;
};

// Fills a new design, tries it once with a mistake, then creates the table and compares what a
// fresh designer reads with what was entered.
TEST_P(DesignerWindowDb, CreateThroughTheWindowReadsBackAsDesigned)
{
    m_harness->m_tree->SelectNode(m_harness->m_connectionNode);
    frmStruct *f = frmStruct::sharedInstance();
    ASSERT_TRUE(f->Pop(std::nullopt, QString(), nullptr));
    // An empty design starts with one row, and fill() makes the rest of the rows it needs.
    ASSERT_EQ(f->grd1()->Rows(), 1);
    DesignerHarness::fill(f, {{"id", "AutoNumber", "", false, "Primary"},
                              {"title", "VARCHAR", "30", false, "Unique"},
                              {"qty", "Long", "", true, "-"}});
    // The star at the end of the caption marks a design with changes not yet sent.
    EXPECT_TRUE(f->Caption().endsWith(QLatin1String(" *")));

    // Two Primary rows are refused before anything is sent.
    DesignerHarness::edit(f, 3, 6, QStringLiteral("Primary"));
    {
        ScopedScriptedPresenter script;
        // The table name is supplied even for the refused try, so the test holds whether the name
        // is asked for before or after the rows are checked.
        script->answerText(QStringLiteral("dw_new"));
        f->cmdCreateTable_Click();
        EXPECT_TRUE(DesignerHarness::told(*script, QStringLiteral("one column can be marked Primary")));
    }
    // After the refusal the window is still open and the tree has no node for the table. The
    // marker of qty is then taken back, and the same design can be created.
    EXPECT_TRUE(f->Visible());
    EXPECT_FALSE(m_harness->objectNode(QStringLiteral("dw_new")));
    DesignerHarness::edit(f, 3, 6, QStringLiteral("-"));

    // A QPointer, because a successful create closes the window and may destroy it. It then turns
    // null, where f would be left pointing at nothing; both ends are accepted below.
    QPointer<frmStruct> window = f;
    {
        ScopedScriptedPresenter script;
        script->answerText(QStringLiteral("dw_new"));
        f->cmdCreateTable_Click();
        // Each message or prompt adds to asked(), so a count of one means that the name was asked
        // for and no error followed.
        EXPECT_EQ(script->asked().size(), 1u)
            << "the name prompt alone: " << script->lastMessage().prompt.toStdString();
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(!window || window->isUnloading()) << "a created table closes its designer";
    // For MariaDB the display width is cut from the integer lines before they are compared: "qty 3
    // 11 true 0 " becomes "qty 3  true 0 ", the form the other engines give.
    QStringList read = structure(QStringLiteral("dw_new"));
    // MariaDB's ODBC driver reads back the display width the server keeps for an integer ("int(11)").
    if (mariadb())
        read.replaceInStrings(QRegularExpression(QStringLiteral("^(\\S+ 3) 11 ")), QStringLiteral("\\1  "));
    ASSERT_EQ(read.size(), 3) << read.join(u'|').toStdString();
    // Only the name and the key of the numbered column are checked, since engines report the type
    // and size of such a column differently.
    EXPECT_TRUE(read[0].startsWith(QLatin1String("id "))) << read[0].toStdString();
    EXPECT_TRUE(read[0].endsWith(QLatin1String(" 2 "))) << "the primary key: " << read[0].toStdString();
    // Size 30, not nullable, key 1 for Unique. The type code is left out of the check.
    EXPECT_TRUE(read[1].startsWith(QLatin1String("title ")) &&
                read[1].endsWith(QLatin1String(" 30 false 1 ")))
        << read[1].toStdString();
    // 3 is ADO's adInteger; the two blanks after it stand for the empty size.
    EXPECT_TRUE(read[2].startsWith(QLatin1String("qty 3  true 0"))) << read[2].toStdString();
}

// One table of cases run through one loop: fresh tables, rows read, the edits made in the grid,
// Alter Table, structure read back, rows read again. The rows must equal the old ones, apart from
// the column the case itself renames, drops or adds.
TEST_P(DesignerWindowDb, EachKindOfAlterKeepsTheRows)
{
    struct Case
    {
        // More than a label for the trace: the loop compares it with "rename", "drop" and "add" to
        // work out the expected rows, so those three texts must stay the same in both places.
        const char *what;
        QStringList setup;                       // more statements after the tables ("fk": a reference)
        std::function<void(frmStruct *)> change; // the user's edits
        std::function<void(const QStringList &)> expect; // the structure read back
    };
    // Finds the grid row by column name, so the cases do not depend on row numbers. The grid
    // columns they edit are 1 name, 2 type, 3 size, 5 nullable, 6 key marker and 7 reference.
    const auto row = [](frmStruct *f, const char *name) {
        return DesignerHarness::rowOf(f, QString::fromLatin1(name));
    };
    const std::vector<Case> cases = {
        {"rename",
         {},
         [&](frmStruct *f) { DesignerHarness::edit(f, row(f, "name"), 1, QStringLiteral("title")); },
         [&](const QStringList &s) {
             EXPECT_TRUE(lineOf(s, QStringLiteral("name")).isEmpty());
             EXPECT_FALSE(lineOf(s, QStringLiteral("title")).isEmpty());
         }},
        {"widen and make NOT NULL",
         {},
         [&](frmStruct *f) {
             // Both changes fall on one column in one Alter Table. NOT NULL can be met, since all
             // three rows have a name; qty and note hold a Null in the second row and would not
             // do.
             DesignerHarness::edit(f, row(f, "name"), 3, QStringLiteral("40"));
             DesignerHarness::editValue(f, row(f, "name"), 5, false);
         },
         [&](const QStringList &s) {
             EXPECT_TRUE(lineOf(s, QStringLiteral("name")).contains(QLatin1String(" 40 false")))
                 << s.join(u'|').toStdString();
         }},
        {"retype",
         {},
         [&](frmStruct *f) { DesignerHarness::edit(f, row(f, "qty"), 2, QStringLiteral("Double")); },
         [&](const QStringList &s) {
             // 5 is ADO's adDouble. The whole numbers 5 and 7 still read as "5" and "7" after the
             // change, so the expected rows need no adjusting.
             EXPECT_TRUE(lineOf(s, QStringLiteral("qty")).startsWith(QLatin1String("qty 5 ")))
                 << s.join(u'|').toStdString();
         }},
        {"drop",
         {},
         [&](frmStruct *f) {
             // Delete works on the current row, so the row of note is made current first.
             f->grd1()->setRow(row(f, "note"));
             f->cmdDelete_Click();
         },
         [&](const QStringList &s) { EXPECT_TRUE(lineOf(s, QStringLiteral("note")).isEmpty()); }},
        {"add",
         {},
         [&](frmStruct *f) {
             f->cmdAppend_Click();
             // The appended row is the last one and rows count from 1, so Rows() is its number: 5
             // after the four columns of dw_t.
             const int r = f->grd1()->Rows();
             DesignerHarness::edit(f, r, 1, QStringLiteral("extra"));
             DesignerHarness::edit(f, r, 2, QStringLiteral("VARCHAR"));
             // The column must allow Null, as the three stored rows have no value for it. Unique
             // is still possible beside that, because these engines do not count Nulls as equal in
             // a unique index.
             DesignerHarness::editValue(f, r, 5, true);
             DesignerHarness::edit(f, r, 6, QStringLiteral("Unique"));
         },
         [&](const QStringList &s) {
             // The case types no size, so the 20 read back is the one the design proposed for a
             // VARCHAR.
             EXPECT_TRUE(lineOf(s, QStringLiteral("extra")).contains(QLatin1String(" 20 true 1")))
                 << s.join(u'|').toStdString();
         }},
        {"unique key added",
         {},
         [&](frmStruct *f) { DesignerHarness::edit(f, row(f, "name"), 6, QStringLiteral("Unique")); },
         [&](const QStringList &s) {
             // The names stored are all different, so the unique index can be built over the
             // existing rows.
             EXPECT_TRUE(lineOf(s, QStringLiteral("name")).endsWith(QLatin1String(" 1 ")))
                 << s.join(u'|').toStdString();
         }},
        {"unique index removed, other index kept",
         {QStringLiteral("CREATE UNIQUE INDEX dw_t_name ON dw_t (name)"),
          QStringLiteral("CREATE INDEX dw_t_qty ON dw_t (qty)")},
         [&](frmStruct *f) { DesignerHarness::edit(f, row(f, "name"), 6, QStringLiteral("-")); },
         [&](const QStringList &s) {
             EXPECT_TRUE(lineOf(s, QStringLiteral("name")).endsWith(QLatin1String(" 0 ")))
                 << s.join(u'|').toStdString();
         }},
        {"unique constraint of the definition removed",
         {QStringLiteral("unique")},
         [&](frmStruct *f) {
             // Makes sure the designer has recognised the constraint; without that, setting "-"
             // would be no change and the case would prove nothing. A failing ASSERT here leaves
             // only this lambda, not the test.
             ASSERT_EQ(f->grd1()->Text(row(f, "name"), 6), QStringLiteral("Unique"));
             DesignerHarness::edit(f, row(f, "name"), 6, QStringLiteral("-"));
         },
         [&](const QStringList &s) {
             EXPECT_TRUE(lineOf(s, QStringLiteral("name")).endsWith(QLatin1String(" 0 ")))
                 << s.join(u'|').toStdString();
         }},
        {"foreign key added",
         {},
         [&](frmStruct *f) {
             // The value has the designer's own form, table and column joined by the null
             // character. The stored 5 and 7 both exist in dw_ref and a Null needs no match, so
             // the engine can accept the key over the existing rows.
             DesignerHarness::editValue(f, row(f, "qty"), 7,
                                        QStringLiteral("dw_ref") + S + QStringLiteral("id"));
         },
         [&](const QStringList &s) {
             EXPECT_TRUE(lineOf(s, QStringLiteral("qty")).endsWith(QLatin1String(" dw_ref.id")))
                 << s.join(u'|').toStdString();
         }},
        {"foreign key removed",
         {QStringLiteral("fk")},
         [&](frmStruct *f) { DesignerHarness::editValue(f, row(f, "qty"), 7, QString()); },
         [&](const QStringList &s) {
             // MariaDB keeps the index that served the key, and marks every indexed column.
             EXPECT_FALSE(lineOf(s, QStringLiteral("qty")).contains(QLatin1String("dw_ref")))
                 << s.join(u'|').toStdString();
         }},
        {"primary key moved",
         {},
         [&](frmStruct *f) {
             // The marker is taken from id before name gets it, since a design with two Primary
             // rows is refused. The names are distinct and none is Null, so they can serve as the
             // key.
             DesignerHarness::edit(f, row(f, "id"), 6, QStringLiteral("-"));
             DesignerHarness::edit(f, row(f, "name"), 6, QStringLiteral("Primary"));
         },
         [&](const QStringList &s) {
             EXPECT_TRUE(lineOf(s, QStringLiteral("id")).endsWith(QLatin1String(" 0 ")))
                 << s.join(u'|').toStdString();
             EXPECT_TRUE(lineOf(s, QStringLiteral("name")).endsWith(QLatin1String(" 2 ")))
                 << s.join(u'|').toStdString();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from new tables, whatever the one before did to them. dw_t goes first
        // again, as the previous case may have left it referring to dw_ref.
        for (const char *t : {"dw_t", "dw_ref"})
            goPastAndClear("a table left by an earlier run, or none", [&] {
                cnn().Execute(QStringLiteral("DROP TABLE %1").arg(QString::fromLatin1(t)));
            });
        Err().Clear();
        makeTables(c.setup);
        const QStringList before = rows();
        frmStruct *f = m_harness->design(QStringLiteral("dw_t"));
        ASSERT_TRUE(f);
        // An existing table offers Alter Table; after the edits below the button must be enabled
        // as well.
        ASSERT_TRUE(f->cmdAlterTable()->isVisible());
        c.change(f);
        EXPECT_TRUE(f->cmdAlterTable()->isEnabled());
        alterAndClose(f);
        // The structure comes from a newly opened designer, after the one that made the change has
        // closed.
        c.expect(structure());
        // The rows, the renamed or changed column under its new name.
        QStringList after = rows();
        QStringList expected = before;
        // Only the column's name in the text changes: "id=1,name=a,qty=5,note=x" is expected as
        // "id=1,title=a,qty=5,note=x".
        if (QString::fromLatin1(c.what) == QLatin1String("rename"))
            expected.replaceInStrings(QStringLiteral(",name="), QStringLiteral(",title="));
        // note is the last column, so its part is cut from the end of the line:
        // "id=1,name=a,qty=5,note=x" becomes "id=1,name=a,qty=5".
        if (QString::fromLatin1(c.what) == QLatin1String("drop"))
            expected.replaceInStrings(QRegularExpression(QStringLiteral(",note=[^,]*$")), QString());
        // The new column comes last and was given no value, so each line is expected to gain
        // ",extra=<null>" at its end.
        if (QString::fromLatin1(c.what) == QLatin1String("add"))
            expected.replaceInStrings(QRegularExpression(QStringLiteral("$")),
                                      QStringLiteral(",extra=<null>"));
        EXPECT_EQ(after, expected);
    }
}

// Two edits in one Alter Table, one that works and one that cannot. This shows whether the first
// is undone when the second fails.
TEST_P(DesignerWindowDb, ARefusedAlterChangesNothingOrSaysWhatStayed)
{
    makeTables({});
    const QStringList before = rows();
    const QStringList shapeBefore = structure();
    frmStruct *f = m_harness->design(QStringLiteral("dw_t"));
    ASSERT_TRUE(f);
    // The rename goes first; NOT NULL over a stored Null is refused by every engine.
    DesignerHarness::edit(f, DesignerHarness::rowOf(f, QStringLiteral("name")), 1, QStringLiteral("title"));
    // The second row of dw_t has a Null in qty, which is what makes this edit impossible. By then
    // the rename of name has already been sent.
    DesignerHarness::editValue(f, DesignerHarness::rowOf(f, QStringLiteral("qty")), 5, false);
    {
        ScopedScriptedPresenter script;
        f->cmdAlterTable_Click();
        EXPECT_FALSE(DesignerHarness::told(*script, QStringLiteral("Table altered")));
        ASSERT_TRUE(DesignerHarness::told(*script, QStringLiteral("Alter Table")));
        EXPECT_TRUE(script->lastMessage().prompt.contains(QLatin1String("Provider can't alter field")))
            << script->lastMessage().prompt.toStdString();
        // Only MariaDB has something to report as kept: the rename was committed by itself. On the
        // other engines the message must not claim that a column changed.
        EXPECT_EQ(script->lastMessage().prompt.contains(QLatin1String("Column \"title\" changed.")),
                  mariadb());
    }
    if (mariadb()) {
        // What the server kept is what the design now starts from: a second try repeats no change.
        EXPECT_EQ(DesignerHarness::rowOf(f, QStringLiteral("title")), 2);
        // No star: the design was loaded anew from the table, so no change is pending any more.
        EXPECT_FALSE(f->Caption().endsWith(u'*'));
        // loadedRows() counts from 0 and the grid from 1, so at(1) and grid row 2 are the same
        // column.
        EXPECT_EQ(f->loadedRows().at(1).name, QStringLiteral("title"));
    } else {
        // The other engines undo the rename together with the refused change, so both structure
        // and rows must be as they were before.
        EXPECT_EQ(structure(), shapeBefore);
        EXPECT_EQ(rows(), before);
    }
}

// Index names the designer makes from a long table name fit the engine's limit and stay apart: two
// unique columns of a table whose name is near the limit, marked in one alter and in one create.
TEST_P(DesignerWindowDb, KeysOfATableWithALongNameGetNamesTheEngineTakes)
{
    // Each table name has 60 characters. "UK_" and the name already make 63, the most PostgreSQL
    // keeps, and MariaDB takes 64. Simply cutting "UK_" table "_alpha_code" (74 characters) would
    // give the same name for both columns, so the second index would clash with the first.
    const QString altered = QStringLiteral("dw_") + QString(57, u'l');
    const QString created = QStringLiteral("dw_") + QString(57, u'n');
    for (const QString &t : {altered, created})
        goPastAndClear("a table left by an earlier run, or none",
                       [&] { cnn().Execute(QStringLiteral("DROP TABLE ") + t); });
    Err().Clear();
    cnn().Execute(QStringLiteral("CREATE TABLE %1 (id INTEGER NOT NULL PRIMARY KEY, alpha_code VARCHAR(10), "
                                 "beta_code VARCHAR(10))")
                      .arg(altered));
    cnn().Execute(QStringLiteral("INSERT INTO %1 VALUES (1, 'a', 'b')").arg(altered));
    const QStringList before = rows(altered);
    frmStruct *f = m_harness->design(altered);
    ASSERT_TRUE(f);
    // Both markers are set before the one Alter Table, so the two index names are made in the same
    // run.
    for (const char *column : {"alpha_code", "beta_code"})
        DesignerHarness::edit(f, DesignerHarness::rowOf(f, QString::fromLatin1(column)), 6,
                              QStringLiteral("Unique"));
    alterAndClose(f);
    QStringList shape = structure(altered);
    for (const char *column : {"alpha_code", "beta_code"})
        EXPECT_TRUE(lineOf(shape, QString::fromLatin1(column)).endsWith(QLatin1String(" 1 ")))
            << shape.join(u'|').toStdString();
    EXPECT_EQ(rows(altered), before);

    // The same again by the other road: the two unique columns are part of a new table, not added
    // to an existing one.
    m_harness->m_tree->SelectNode(m_harness->m_connectionNode);
    f = frmStruct::sharedInstance();
    ASSERT_TRUE(f->Pop(std::nullopt, QString(), nullptr));
    DesignerHarness::fill(f, {{"id", "Long", "", false, "Primary"},
                              {"first_code", "VARCHAR", "5", true, "Unique"},
                              {"second_code", "VARCHAR", "5", true, "Unique"}});
    {
        ScopedScriptedPresenter script;
        script->answerText(created);
        f->cmdCreateTable_Click();
        EXPECT_EQ(script->asked().size(), 1u) << script->lastMessage().prompt.toStdString();
    }
    QCoreApplication::processEvents();
    shape = structure(created);
    for (const char *column : {"first_code", "second_code"})
        EXPECT_TRUE(lineOf(shape, QString::fromLatin1(column)).endsWith(QLatin1String(" 1 ")))
            << shape.join(u'|').toStdString();
    // SetUp does not know these two names, so the test clears them away itself.
    for (const QString &t : {altered, created})
        goPastAndClear("the test's tables go; one that could not be made is not there",
                       [&] { cnn().Execute(QStringLiteral("DROP TABLE ") + t); });
}

// The road of a table from New Table to its altered design, walked with clicks and keys alone: three
// typed columns and a key created, then a rename, a retype and a new column in one Alter Table, the rows
// kept, read back through a second connection.
TEST_P(DesignerWindowDb, ANewTableAndItsDesignWorkedByKeys)
{
    using H = DesignerHarness;
    const QString table = QStringLiteral("dw_road");
    goPastAndClear("a table left by an earlier run, or none",
                   [&] { cnn().Execute(QStringLiteral("DROP TABLE dw_road")); });
    Err().Clear();
    m_harness->m_tree->SelectNode(m_harness->m_connectionNode);
    frmStruct *f = frmStruct::sharedInstance();
    ASSERT_TRUE(f->Pop(std::nullopt, QString(), nullptr));
    // Clicks and keys go to a real widget, so the window has to be brought up before it is worked;
    // the tests that set cells through edit() do without this.
    H::bringUp(f);
    H::typeDesign(f, {{"id", "Long", "", false, "Primary"},
                      {"title", "VARCHAR", "30", false, "-"},
                      {"qty", "Long", "", true, "-"}});
    {
        ScopedScriptedPresenter script;
        script->answerText(table);
        H::clickButton(f->cmdCreateTable());
        // An ASSERT, because everything after it needs the table.
        ASSERT_EQ(script->asked().size(), 1u) << script->lastMessage().prompt.toStdString();
    }
    QCoreApplication::processEvents();
    // Name, size, nullability and key; the type codes each engine reads back its own way (SQLite's integer
    // key numbers itself, its ODBC driver's texts are narrow), the number's checked apart.
    const auto shape = [&] {
        // Gives two lists: the first without type codes, for comparing whole lines on every
        // engine, the second with them, for checking qty alone.
        QStringList lines = structure(table);
        // MariaDB's ODBC driver reads back the display width the server keeps for an integer ("int(11)").
        if (mariadb())
            lines.replaceInStrings(QRegularExpression(QStringLiteral("^(\\S+ 3) 11 ")),
                                   QStringLiteral("\\1  "));
        const QStringList typed = lines;
        // Takes out the number after the name, which may be negative: "qty 3  true 0 " becomes
        // "qty  true 0 ". typed was copied just before, so it still has the code.
        lines.replaceInStrings(QRegularExpression(QStringLiteral("^(\\S+) -?\\d+ ")), QStringLiteral("\\1 "));
        return std::make_pair(lines, typed);
    };
    auto [lines, typed] = shape();
    // The two blanks after id and qty are the empty size; the 2 is the primary key.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("id  false 2 "), QStringLiteral("title 30 false 0 "),
                                  QStringLiteral("qty  true 0 ")}));
    EXPECT_TRUE(lineOf(typed, QStringLiteral("qty")).startsWith(QLatin1String("qty 3 ")))
        << typed.join(u'|').toStdString();

    // The rows put a Null and an apostrophe through the alter, the two values most easily lost
    // when a table is rebuilt.
    cnn().Execute(QStringLiteral("INSERT INTO dw_road VALUES (1, 'a', 5)"));
    cnn().Execute(QStringLiteral("INSERT INTO dw_road VALUES (2, 'it''s', NULL)"));
    const QStringList before = rows(table);
    f = m_harness->design(table);
    ASSERT_TRUE(f);
    H::bringUp(f);
    // Row 2, column 1 is the name of title. Typing on the clicked cell replaces its text, as the
    // name read back later is "heading" alone.
    H::clickCell(f, 2, 1);
    H::type(QStringLiteral("heading"));
    H::clickCell(f, 3, 2);
    H::type(QStringLiteral("Double"));
    // The appended row is the fourth. From its name, Tab leads to the type and the next Tab to the
    // size, so the row is filled without another click.
    H::clickButton(f->cmdAppend());
    H::clickCell(f, 4, 1);
    H::type(QStringLiteral("note"));
    H::key(Qt::Key_Tab);
    H::type(QStringLiteral("VARCHAR"));
    H::key(Qt::Key_Tab);
    H::type(QStringLiteral("10"));
    EXPECT_TRUE(f->RowSnapshot(4).nullable) << "a new column of a table that holds rows is proposed nullable";
    {
        // The rename, the retype and the new column all go out with this one click.
        ScopedScriptedPresenter script;
        H::clickButton(f->cmdAlterTable());
        EXPECT_TRUE(H::told(*script, QStringLiteral("Table altered")))
            << script->lastMessage().prompt.toStdString();
    }
    f->Unload();
    QCoreApplication::processEvents();
    // lines and typed are read again from a new designer and take the place of the values from
    // before the alter.
    std::tie(lines, typed) = shape();
    EXPECT_EQ(lines, (QStringList{QStringLiteral("id  false 2 "), QStringLiteral("heading 30 false 0 "),
                                  QStringLiteral("qty  true 0 "), QStringLiteral("note 10 true 0 ")}));
    EXPECT_TRUE(lineOf(typed, QStringLiteral("qty")).startsWith(QLatin1String("qty 5 ")))
        << typed.join(u'|').toStdString();
    // The expected rows are the old ones with title called heading and the new column, Null
    // everywhere, at the end: "id=1,heading=a,qty=5,note=<null>".
    QStringList expected = before;
    expected.replaceInStrings(QStringLiteral(",title="), QStringLiteral(",heading="));
    expected.replaceInStrings(QRegularExpression(QStringLiteral("$")), QStringLiteral(",note=<null>"));
    EXPECT_EQ(rows(table), expected);
    goPastAndClear("the test's table goes", [&] { cnn().Execute(QStringLiteral("DROP TABLE dw_road")); });
}

// A numbered row gets the index its marker asks for: Unique a unique index "UK_" table "_" column beside the
// key that numbers it, Primary the primary key under the name "PK_" table "_" column where the engine keeps
// a key's name (PostgreSQL).
TEST_P(DesignerWindowDb, ANumberedRowGetsTheIndexOfItsMarker)
{
    for (const char *t : {"dw_nu", "dw_np"})
        goPastAndClear("a table left by an earlier run, or none",
                       [&] { cnn().Execute(QStringLiteral("DROP TABLE %1").arg(QString::fromLatin1(t))); });
    Err().Clear();
    // The same design twice, differing only in the marker of the numbered column.
    const struct
    {
        const char *table;
        const char *marker;
    } cases[] = {{"dw_nu", "Unique"}, {"dw_np", "Primary"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.marker);
        const QString table = QString::fromLatin1(c.table);
        m_harness->m_tree->SelectNode(m_harness->m_connectionNode);
        frmStruct *f = frmStruct::sharedInstance();
        ASSERT_TRUE(f->Pop(std::nullopt, QString(), nullptr));
        DesignerHarness::fill(
            f, {{"id", "AutoNumber", "", false, c.marker}, {"title", "VARCHAR", "10", true, "-"}});
        {
            ScopedScriptedPresenter script;
            script->answerText(table);
            f->cmdCreateTable_Click();
            ASSERT_EQ(script->asked().size(), 1u) << script->lastMessage().prompt.toStdString();
        }
        QCoreApplication::processEvents();
        // No id is given, so the 1 and 2 read back show that the column numbers itself under
        // either marker.
        cnn().Execute(QStringLiteral("INSERT INTO %1 (title) VALUES ('a')").arg(table));
        cnn().Execute(QStringLiteral("INSERT INTO %1 (title) VALUES ('b')").arg(table));
        EXPECT_EQ(rows(table), (QStringList{QStringLiteral("id=1,title=a"), QStringLiteral("id=2,title=b")}));
    }
    // In the form of indexesOf(), "!" says the index is unique and ":id" that id is its only
    // column.
    EXPECT_TRUE(indexesOfColumn(QStringLiteral("dw_nu"), QStringLiteral("id"))
                    .contains(QStringLiteral("UK_dw_nu_id!:id")))
        << indexesOf(QStringLiteral("dw_nu")).join(u' ').toStdString();
    if (postgres()) {
        // The restrictions here are catalog, schema and table; the first two are left open.
        auto rs = cnn().OpenSchema(ado::adSchemaPrimaryKeys,
                                   Variant(SafeArray::fromList(
                                       std::vector<Variant>{Variant(), Variant(), QStringLiteral("dw_np")})));
        ASSERT_FALSE(rs->EOF_());
        EXPECT_EQ(CStr(rs->Fields().Item(QStringLiteral("PK_NAME"))->Value()), QStringLiteral("PK_dw_np_id"));
    }
    for (const char *t : {"dw_nu", "dw_np"})
        goPastAndClear("the test's tables go",
                       [&] { cnn().Execute(QStringLiteral("DROP TABLE %1").arg(QString::fromLatin1(t))); });
}

// Removing a column's Unique marker drops every index of that column alone, a plain one too; an index of
// several columns and the indexes of other columns stay. MariaDB's dialect sends one statement, which drops
// the unique key alone.
TEST_P(DesignerWindowDb, RemovingTheUniqueMarkerDropsEveryIndexOfTheColumnAlone)
{
    // Four indexes to tell apart: the unique one of the definition and a plain one on name alone,
    // one on name and qty together, and one on qty.
    makeTables({QStringLiteral("unique"), QStringLiteral("CREATE INDEX dw_t_name_plain ON dw_t (name)"),
                QStringLiteral("CREATE INDEX dw_t_name_qty ON dw_t (name, qty)"),
                QStringLiteral("CREATE INDEX dw_t_qty ON dw_t (qty)")});
    const QStringList before = rows();
    frmStruct *f = m_harness->design(QStringLiteral("dw_t"));
    ASSERT_TRUE(f);
    ASSERT_EQ(f->grd1()->Text(DesignerHarness::rowOf(f, QStringLiteral("name")), 6),
              QStringLiteral("Unique"));
    DesignerHarness::edit(f, DesignerHarness::rowOf(f, QStringLiteral("name")), 6, QStringLiteral("-"));
    alterAndClose(f);
    const QStringList left = indexesOf(QStringLiteral("dw_t"));
    // Both indexes on name alone must be gone, except on MariaDB, where the plain one stays. The
    // index on (name, qty) does not show up in this list and is checked below.
    EXPECT_EQ(indexesOfColumn(QStringLiteral("dw_t"), QStringLiteral("name")),
              mariadb() ? QStringList{QStringLiteral("dw_t_name_plain:name")} : QStringList())
        << left.join(u' ').toStdString();
    EXPECT_TRUE(left.contains(QStringLiteral("dw_t_name_qty:name,qty"))) << left.join(u' ').toStdString();
    EXPECT_TRUE(left.contains(QStringLiteral("dw_t_qty:qty"))) << left.join(u' ').toStdString();
    EXPECT_EQ(rows(), before);
}

// An alter that takes long runs aside: the window keeps running its timers, takes no keys or clicks in the
// design and no second start, and Cancel stops the work with the table as it was; a window closed while
// the work goes on waits for it, then closes, the table altered.
TEST_P(DesignerWindowDb, ALongAlterRunsAsideStopsOnCancelAndIsWaitedForOnClose)
{
    using H = DesignerHarness;
    // Enough rows for the retype to last over several ticks of a 5 ms timer. The local name hides
    // the fixture's rows(), so the contents are checked with sample() instead.
    const int rows = 400000;
    goPastAndClear("a table left by an earlier run, or none",
                   [&] { cnn().Execute(QStringLiteral("DROP TABLE dw_big")); });
    Err().Clear();
    cnn().Execute(
        QStringLiteral("CREATE TABLE dw_big (id INTEGER NOT NULL PRIMARY KEY, n INTEGER, s VARCHAR(40))"));
    // Each engine makes the rows itself in one statement: generate_series, MariaDB's sequence
    // table, or a recursive query on SQLite. In all of them n is seven times id, so a later check
    // needs no copy of the data.
    if (postgres())
        cnn().Execute(
            QStringLiteral("INSERT INTO dw_big SELECT v, v * 7, 'name ' || v FROM generate_series(1, %1) v")
                .arg(rows));
    else if (mariadb())
        cnn().Execute(
            QStringLiteral("INSERT INTO dw_big SELECT seq, seq * 7, CONCAT('name ', seq) FROM seq_1_to_%1")
                .arg(rows));
    else
        cnn().Execute(
            QStringLiteral("INSERT INTO dw_big WITH RECURSIVE k(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM "
                           "k WHERE v < %1) SELECT v, v * 7, 'name ' || v FROM k")
                .arg(rows));
    cnn().Execute(QStringLiteral("CREATE INDEX dw_big_n ON dw_big (n)"));
    const QStringList shape = structure(QStringLiteral("dw_big"));
    // Counts the rows where n is still id * 7. This holds for Long and for Double, since the
    // largest value, 2,800,000, is exact in both; a lost or damaged row makes the count fall short
    // of 400,000.
    const auto sample = [&] {
        return rows == CLng(scalar(QStringLiteral("SELECT count(*) FROM dw_big WHERE n = id * 7")))
                   ? QStringLiteral("every row")
                   : QStringLiteral("rows lost");
    };

    // The work shows by the Cancel button, which the window shows while it goes on.
    const auto cancelButton = [](frmStruct *w) {
        // Found by its object name; the result can be null, so busy() tests the pointer before
        // asking whether the button is visible.
        return w->findChild<QPushButton *>(QStringLiteral("cmdCancel"));
    };
    const auto busy = [&](frmStruct *w) { return cancelButton(w) && cancelButton(w)->isVisible(); };
    // The retype of n rewrites every row.
    const auto retype = [&](frmStruct *f) {
        H::edit(f, H::rowOf(f, QStringLiteral("n")), 2, QStringLiteral("Double"));
    };
    frmStruct *f = m_harness->design(QStringLiteral("dw_big"));
    ASSERT_TRUE(f);
    H::bringUp(f);
    retype(f);
    const QString nameBefore = f->grd1()->Text(1, 1);
    int ticks = 0;
    // Starts as true, so the check after the run fails if the timer never got to look at the
    // button.
    bool alterEnabled = true;
    QTimer during;
    // This runs while the click on Alter Table further down has not yet returned. Ticks before or
    // after the work are not counted, so ticks is the number of times the window was seen alive
    // during it.
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (!busy(f))
            return;
        if (++ticks == 1) {
            // A click and keys in the design, and the button that would start again.
            H::clickCell(f, 1, 1);
            QTest::keyClicks(f->grd1(), QStringLiteral("typed"));
            alterEnabled = f->cmdAlterTable()->isEnabled();
            QTest::mouseClick(f->cmdAlterTable(), Qt::LeftButton);
        }
        // Cancel comes two counted ticks after the attempts to disturb the work, and only once,
        // since ticks equals 3 a single time.
        if (ticks == 3)
            QTest::mouseClick(cancelButton(f), Qt::LeftButton);
    });
    // The timer has to be running before the click, because the click returns only when the work
    // has ended.
    during.start(5);
    {
        ScopedScriptedPresenter script;
        H::clickButton(f->cmdAlterTable());
        EXPECT_TRUE(H::told(*script, QStringLiteral("Alter Table was stopped")))
            << script->lastMessage().prompt.toStdString();
        EXPECT_FALSE(H::told(*script, QStringLiteral("Table altered")));
    }
    during.stop();
    EXPECT_GE(ticks, 3) << "the window's timer ran while the table was altered";
    EXPECT_FALSE(alterEnabled) << "no second start";
    EXPECT_EQ(f->grd1()->Text(1, 1), nameBefore) << "the design took no keys";
    // The retype is still pending in the window, which is why the second part below can press
    // Alter Table again without making the edit anew.
    EXPECT_TRUE(f->Caption().endsWith(u'*')) << "the design stays as the user left it";
    EXPECT_FALSE(busy(f));
    // After the stop, the type of n and all rows must be as they were before the start.
    EXPECT_EQ(structure(QStringLiteral("dw_big")), shape);
    EXPECT_EQ(sample(), QStringLiteral("every row"));

    // Closed while the work goes on: the window stays until it has ended.
    QPointer<frmStruct> window = f;
    bool stayedWhileBusy = false;
    ticks = 0;
    // The first handler must go: it would press Cancel at the third tick of this run too.
    QObject::disconnect(&during, nullptr, nullptr, nullptr);
    QObject::connect(&during, &QTimer::timeout, [&] {
        // The order of the tests matters: ticks grows only while the window exists and is busy.
        // Unload is therefore called once, at the second such tick.
        if (!window || !busy(window) || ++ticks != 2)
            return;
        window->Unload();
        // Read right after Unload, with the work still going on: the window must be there, visible
        // and not yet unloading.
        stayedWhileBusy = window && window->Visible() && !window->isUnloading();
    });
    during.start(5);
    {
        ScopedScriptedPresenter script;
        // f is still valid here and until the work ends. After this click the window may be gone,
        // so the checks below go through the QPointer.
        H::clickButton(f->cmdAlterTable());
        EXPECT_TRUE(H::told(*script, QStringLiteral("Table altered")))
            << script->lastMessage().prompt.toStdString();
    }
    during.stop();
    QCoreApplication::processEvents();
    EXPECT_TRUE(stayedWhileBusy);
    EXPECT_TRUE(!window || window->isUnloading()) << "the window closes once the work has ended";
    // Unlike Cancel, closing lets the work finish: n now reads back as 5, adDouble, with its
    // values intact.
    EXPECT_TRUE(
        lineOf(structure(QStringLiteral("dw_big")), QStringLiteral("n")).startsWith(QLatin1String("n 5 ")));
    EXPECT_EQ(sample(), QStringLiteral("every row"));
    goPastAndClear("the test's table goes", [&] { cnn().Execute(QStringLiteral("DROP TABLE dw_big")); });
}

} // namespace

// Makes one copy of each test per engine. The engine's name becomes the end of the test name, so
// it must be unique and made of letters, digits or underscores; mariadb() and postgres() go by the
// start of the same name.
INSTANTIATE_TEST_SUITE_P(Engines, DesignerWindowDb, ::testing::ValuesIn(engines()),
                         [](const auto &info) { return std::string(info.param.name); });
