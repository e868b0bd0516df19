// The SQL wizard's rules without a screen or a connection: the terms come from a small table, the
// pickers and questions give scripted answers.

#include "SqlWizard.h"
#include "COConnection.h"
#include "Conversions.h"
#include "TestSupport.h"
#include "WizardText.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

#include <deque>

namespace {

// Drives SqlWizard through two fakes and checks what it makes of texts with placeholders. Terms
// answers from maps what a dialect and a connection would supply; Prompts plays the user, handing
// out prepared answers and recording what was asked. A step is an expand, which replaces terms and
// collects rows, followed by next with one answer per row; back returns to the step before. The
// fixture gives each of its tests a new wizard over both fakes. The last test replaces the map
// lookups with the program's own dialect terms and follows their references to find cycles.
class Terms : public SqlWizardTerms
{
public:
    // SQL_T plays the current dialect and SQL_ the common section that lookups fall back to.
    QMap<QString, QMap<QString, QString>> sections{{QStringLiteral("SQL_T"), {}},
                                                   {QStringLiteral("SQL_"), {}}};
    QMap<QString, std::vector<Column>> tableColumns;
    std::vector<Type> types;
    QMap<QString, QStringList> queries;
    QStringList ran;

    // Searches the given section, then SQL_, then returns the fallback. An empty section is filled
    // in through the reference, so the caller learns which section was used.
    QString term(const QString &name, QString &section, const QString &fallback) override
    {
        if (section.isEmpty())
            section = QStringLiteral("SQL_T");
        // Asking contains first makes a term defined as empty text count as found; it must not
        // slip through to the common section or the fallback.
        if (sections.value(section).contains(name))
            return sections.value(section).value(name);
        return sections.value(QStringLiteral("SQL_")).value(name, fallback);
    }
    QStringList termNames(QString &section) override
    {
        if (section.isEmpty())
            section = QStringLiteral("SQL_T");
        return sections.value(section).keys() + sections.value(QStringLiteral("SQL_")).keys();
    }
    QStringList queryNames(const QString &sql) override
    {
        ran << sql;
        return queries.value(sql);
    }
    // A table without an entry has no columns. value returns an empty list for it and, unlike the
    // index operator, adds nothing to the map.
    std::vector<Column> columns(const QString &table) override { return tableColumns.value(table); }
    std::vector<Type> providerTypes() override { return types; }
    // Quotes a name only when it has to. Letters, digits and underscores without a leading digit
    // stay plain; in other names inner quotes are doubled. Reserved words get no special
    // treatment, so the column when stays unquoted in the expected texts.
    QString decorate(const QString &name) override
    {
        static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        if (plain.match(name).hasMatch())
            return name;
        return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
               QLatin1Char('"');
    }
    // The table arrives as a finished SQL name and must not be quoted a second time; only the
    // alias goes through decorate.
    QString singleTableReference(const QString &table, const QString &alias) override
    {
        return table + QLatin1Char(' ') + decorate(alias);
    }
};

// The queues are used up from the front, so a test lays down its answers in the order the wizard
// will ask for them. What was asked is recorded too, which lets a test prove that nothing more was
// asked.
class Prompts : public SqlWizardPrompts
{
public:
    // An entry without a value is a pick in which nothing was ticked. Running out of entries has
    // the same effect.
    std::deque<std::optional<Picks>> tables;
    std::optional<Picks> fields;
    QStringList offeredFields;
    std::deque<QString> answers;
    QStringList asked;
    QStringList messages;
    int tablePicks = 0;

    // Counts before looking at the queue, so a pick that brings nothing is counted as well.
    std::optional<Picks> pickTables() override
    {
        ++tablePicks;
        if (tables.empty())
            return std::nullopt;
        auto t = tables.front();
        tables.pop_front();
        return t;
    }
    // The offered list is kept so that a test can check the choice as well as the outcome. The
    // answer is no queue: repeated calls get the same one.
    std::optional<Picks> pickFields(const QStringList &list) override
    {
        offeredFields = list;
        return fields;
    }
    // Prompt and title are recorded as one string with a bar between them. When no answer is left
    // it returns an empty text, which the wizard takes as a cancelled question.
    QString askParameter(const QString &prompt, const QString &title) override
    {
        asked << prompt + QLatin1Char('|') + title;
        if (answers.empty())
            return {};
        QString a = answers.front();
        answers.pop_front();
        return a;
    }
    void message(const QString &text) override { messages << text; }
};

struct SqlWizardCase : ::testing::Test
{
    Terms terms;
    Prompts prompts;
    // Has to stay below terms and prompts: members are built in the order of their declaration,
    // and the wizard is handed both. It sees what a test adds to them later, so terms can be
    // defined after it exists.
    SqlWizard wizard{terms, prompts};

    void SetUp() override
    {
        // The numbers sort the columns for the field lists tested below: 1 is offered as a numeric
        // field, 2 as a date field and 3 as a boolean field. 0 belongs to none of these and shows
        // up in the list of all column names.
        terms.tableColumns[QStringLiteral("Orders")] = {{QStringLiteral("id"), 1},
                                                        {QStringLiteral("note"), 0},
                                                        {QStringLiteral("when"), 2},
                                                        {QStringLiteral("paid"), 3}};
        // The key contains the quotes because the wizard asks for columns by the table's SQL name
        // exactly as it was picked.
        terms.tableColumns[QStringLiteral("\"my cust\"")] = {{QStringLiteral("y"), 0},
                                                             {QStringLiteral("tot al"), 1}};
    }
    // A section not yet in the map is created by the assignment, which is how SQL_X comes into
    // being in a later test.
    void def(const char *name, const char *text, const char *section = "SQL_T")
    {
        terms.sections[QString::fromLatin1(section)][QString::fromUtf8(name)] = g(QString::fromUtf8(text));
    }
    // Writes all rows as one string, C for a check row and F for a field row, each with label, key
    // and kind, so a failure shows the whole list. The kind follows the placeholder's mark: @
    // gives 1, #= gives 2, # gives 3 and ? gives 4; optional parts and groups of alternatives have
    // 0.
    QString rowsText() const
    {
        QStringList out;
        for (const SqlWizard::Row &r : wizard.rows())
            out << (r.check ? QStringLiteral("C:") : QStringLiteral("F:")) + r.label + QLatin1Char('/') +
                       r.key + QLatin1Char('/') + QString::number(r.kind);
        return out.join(QLatin1Char(';'));
    }
};

// Only terms are replaced by their text. Optional parts in square brackets and alternatives in
// braces remain where they are, because next still has to find them there when the user has
// decided.
TEST_F(SqlWizardCase, ScanTurnsEveryConstructIntoItsRowAndExpandsTerms)
{
    def("cmd", "SELECT [DISTINCT] <@what>");
    def("col", "c");
    // A term that is nothing but a group of alternatives is not written into the text. Its
    // reference stays and becomes one row whose choices are the alternatives.
    def("grp", "{SELECT|<sql item>}");
    def("sql item", "x");
    struct Case
    {
        const char *text;
        // A term followed by dots becomes one occurrence plus an optional repeat: col with ", ..."
        // gives "c[, <col>]...". The repeat keeps the reference and not the term's text. A name
        // without a definition turns into an input field of that name.
        const char *expanded;
        // A variable, marked with ?, has one row however often it occurs. A nested optional part
        // gets no row of its own while the part around it is undecided: "[a [b] c] d" gives a
        // single row.
        const char *rows;
    } cases[] = {
        {"SELECT [DISTINCT] *", "SELECT [DISTINCT] *", "C:DISTINCT/DISTINCT/0"},
        {"[a [b] c] d", "[a [b] c] d", "C:a [b] c/a [b] c/0"},
        {"{A|B}", "{A|B}", "F:A|B/A|B/0"},
        {"<@x> <?v> <?v> <#t> <#=u>", "<@x> <?v> <?v> <#t> <#=u>",
         "F:x/x/1;F:v/v/4;F:t name/t/3;F:u name/u/2"},
        {"<cmd>", "SELECT [DISTINCT] <@what>", "C:DISTINCT/DISTINCT/0;F:what/what/1"},
        {"<col>, ...", "c[, <col>]...", "C:, <col>/, <col>/0"},
        {"<col>...\r\nX", "c\r\n[<col>]...\r\nX", "C:col/<col>/0"},
        {"<col> ; ...", "c ; ...", ""}, // three characters between: no repetition
        {"<grp>", "<grp>", "F:grp/grp/0"},
        {"<nope>", "<@nope>", "F:nope/nope/1"},
        {"[x]... <@y>", "[x]... <@y>", "C:x/x/0"}, // the rest waits for a later step
        {"<col> [open <@z>", "c [open <@z>", ""},  // left open: stays as text
        {"{a <@y>", "{a <@y>", ""},
        {"[<col>]", "[<col>]", "C:col/<col>/0"}, // the guillemets come off a check row's caption
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const QString out = wizard.expand(g(QString::fromUtf8(c.text)));
        EXPECT_EQ(out, g(QString::fromUtf8(c.expanded)));
        EXPECT_EQ(rowsText(), g(QString::fromUtf8(c.rows)));
    }
    // The alternatives of a group term: the plain item and the term, which is offered as long as the
    // dialect has it.
    wizard.expand(g(QStringLiteral("<grp>")));
    // rows shows the latest expansion only, hence the fresh expand before it. The choices travel
    // as text in the row's format and are read back here.
    const auto o = SqlWizardText::parseOptions(wizard.rows().at(0).format);
    ASSERT_EQ(o.choices.size(), 2u);
    EXPECT_EQ(o.choices[1].label, QStringLiteral("sql item"));
    EXPECT_EQ(o.choices[1].value, g(QStringLiteral("<sql item>")));
}

// A label given with a lookup is handed down: asked for k with the label Z, the wizard writes Z
// behind the mark of each placeholder in the text, while the key stays a, b or c. A placeholder
// with a label of its own, here L, keeps it.
TEST_F(SqlWizardCase, LookupHandsALabelOnAfterThePrefixAndSectionsSwitch)
{
    def("k", "<@a> <?b> <#c> <#=d> <e> <@:L:f> <$SQL_X$h>");
    EXPECT_EQ(wizard.lookup(QStringLiteral(":Z:k")),
              g(QStringLiteral("<@:Z:a> <?:Z:b> <#:Z:c> <#=:Z:d> <:Z:e> <@:L:f> <$SQL_X$:Z:h>")));
    // The labelled placeholders keep their kinds when scanned.
    wizard.expand(wizard.lookup(QStringLiteral(":Z:k")));
    EXPECT_EQ(rowsText(),
              QStringLiteral("F:Z/a/1;F:Z/b/4;F:Z name/c/3;F:Z name/d/2;F:Z/e/1;F:L/f/1;F:Z/h/1"));

    wizard.beginEntry({});
    def("only", "from X", "SQL_X");
    def("only", "from T");
    // A section named in a reference applies from there on. The first reference reads SQL_T, the
    // second switches to SQL_X, and the third, which names no section, reads SQL_X as well. The
    // switch even outlasts the expansion, until beginEntry takes it back.
    EXPECT_EQ(wizard.expand(g(QStringLiteral("<only> <$SQL_X$only> <only>"))),
              QStringLiteral("from T from X from X"));
    EXPECT_EQ(wizard.section(), QStringLiteral("SQL_X"));
    wizard.beginEntry({});
    EXPECT_EQ(wizard.expand(g(QStringLiteral("<only>"))), QStringLiteral("from T"));
    // "Default Command" missing from the dialect is the text the entry began with.
    wizard.beginEntry(QStringLiteral("SELECT 1"));
    EXPECT_EQ(wizard.lookup(QStringLiteral("Default Command")), QStringLiteral("SELECT 1"));
}

// Key and kind together decide where a row's choices come from: the picked tables and their
// columns, the provider's types, a query, names typed before, or a plain format name. The exact
// text is compared because the row carries its list in this form.
TEST_F(SqlWizardCase, OptionTextsPerKeyAndKind)
{
    // One table has an alias and the other has none, so both spellings of a column occur:
    // Orders.id with the table's name, and the columns of the second table behind the quoted
    // alias.
    prompts.tables = {SqlWizardPrompts::Picks{{QStringLiteral("Orders"), QString()},
                                              {QStringLiteral("\"my cust\""), QStringLiteral("c d")}}};
    terms.types = {{QStringLiteral("varchar"), QStringLiteral("max length")},
                   {QStringLiteral("my \"t\""), {}}};
    // A row of kind 3 gets its names from a query, which is stored as a term named SV# plus the
    // row's key. The row other, of kind 2, has no names yet and still gives an Options text, only
    // an empty one.
    def("SV#schema", "SELECT name FROM s");
    terms.queries[QStringLiteral("SELECT name FROM s")] = {QStringLiteral("public"), QStringLiteral("x")};
    const QChar one(1);
    struct Case
    {
        const char *key;
        int kind;
        // The lists have three shapes: quoted labels and values in turn with inner quotes doubled,
        // one quoted string opening with its comma delimiter for column names, and names set off
        // by character 1 for kinds 2 and 3.
        QString expected;
    } cases[] = {
        {"numeric field", 0,
         QStringLiteral("Options(\"Orders.id\",\"Orders.id\",\"\"\"c d\"\".\"\"tot al\"\"\",\"\"\"c "
                        "d\"\".\"\"tot al\"\"\")")},
        {"boolean field", 1, QStringLiteral("Options(\"Orders.paid\",\"Orders.paid\")")},
        {"date field", 0, QStringLiteral("Options(\"Orders.when\",\"Orders.when\")")},
        {"column name", 0,
         QStringLiteral(
             "Options(\",Orders.id,Orders.note,Orders.when,Orders.paid,\"\"c d\"\".y,\"\"c d\"\".\"\"tot "
             "al\"\"\")")},
        {"table", 0,
         QStringLiteral("Options(\"Orders\",\"Orders\",\"\"\"my cust\"\"\",\"\"\"my cust\"\"\")")},
        {"single table reference", 0,
         QStringLiteral(
             "Options(\"Orders\",\"Orders\",\"\"\"my cust\"\" \"\"c d\"\"\",\"\"\"my cust\"\" \"\"c "
             "d\"\"\")")},
        {"data type", 0,
         QStringLiteral("Options(\"varchar(max length)\",\"varchar(max length)\",\"my \"\"t\"\"\",\"my "
                        "\"\"t\"\"\")")},
        {"boolean", 0, QStringLiteral("Options(\"True\",\"True\",\"False\",\"False\")")},
        {"number", 1, QStringLiteral("General Number")},
        {"datetime", 1, QStringLiteral("General Date")},
        {"sql item", 0, QStringLiteral("sql item")},
        {"anything", 1, QString()},
        {"v", 4, QString()},
        {"schema", 3,
         QStringLiteral("Options(") + one + QStringLiteral("public") + one + QStringLiteral("x)")},
        {"other", 2, QStringLiteral("Options(") + one + QStringLiteral(")")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(wizard.optionText(QString::fromUtf8(c.key), c.kind), c.expected);
    }
    EXPECT_EQ(prompts.tablePicks, 1); // picked once, then kept
    // The lists read back as their choices: a quote inside a label shifts nothing.
    const auto o = SqlWizardText::parseOptions(wizard.optionText(QStringLiteral("data type"), 0));
    ASSERT_EQ(o.choices.size(), 2u);
    EXPECT_EQ(o.choices[1].value, QStringLiteral("my \"t\""));
    const auto cn = SqlWizardText::parseOptions(wizard.optionText(QStringLiteral("column name"), 0));
    // Four columns of Orders and two of the second table. The last value shows that the doubled
    // quotes of the list text have become single ones again.
    ASSERT_EQ(cn.choices.size(), 6u);
    EXPECT_TRUE(cn.freeInput);
    EXPECT_EQ(cn.choices[5].value, QStringLiteral("\"c d\".\"tot al\""));
}

// What next accepts for a #= row is remembered under the row's key. beta is given twice with Alpha
// in between, and the list offers Alpha and beta: each name once, in sorted order and not in the
// order of typing.
TEST_F(SqlWizardCase, NamesTypedBeforeAreOfferedSortedOnce)
{
    wizard.expand(g(QStringLiteral("<#=tbl> <#=tbl>")));
    QString text = g(QStringLiteral("<#=tbl>"));
    wizard.expand(text);
    ASSERT_EQ(wizard.next(text, {Variant(QStringLiteral("beta"))}), SqlWizard::NextResult::Taken);
    text = g(QStringLiteral("<#=tbl>"));
    // expand has to come before each next, because the answers are matched to the rows of the
    // latest expansion.
    wizard.expand(text);
    wizard.next(text, {Variant(QStringLiteral("Alpha"))});
    text = g(QStringLiteral("<#=tbl>"));
    wizard.expand(text);
    wizard.next(text, {Variant(QStringLiteral("beta"))});
    const auto o = SqlWizardText::parseOptions(wizard.optionText(QStringLiteral("tbl"), 2));
    ASSERT_EQ(o.choices.size(), 2u);
    EXPECT_EQ(o.choices[0].value, QStringLiteral("Alpha"));
    EXPECT_EQ(o.choices[1].value, QStringLiteral("beta"));
}

// A bare reference is labelled with its name, ":lab:val" splits into label and value, and plain
// text serves as both. A labelled reference keeps its full form as the value, so the label is
// still there when the choice is expanded later. ":nolabel" lacks the second colon and counts as
// plain text.
TEST_F(SqlWizardCase, AlternativesGiveTheirLabelsAndValues)
{
    def("x", "X");
    // A term that exists but is empty offers no choice: it is missing from the expected list. The
    // field z has no definition either, but it asks for input and therefore stays.
    def("empty", "");
    const auto o = SqlWizardText::parseOptions(wizard.alternativesOptions(
        {g(QStringLiteral("<x>")), QStringLiteral(":lab:val"), QStringLiteral("pl\"ain"),
         g(QStringLiteral("<:L:x>")), g(QStringLiteral("<@:M:z>")), g(QStringLiteral("<empty>")),
         QStringLiteral(":nolabel")}));
    std::vector<std::pair<QString, QString>> got;
    for (const auto &c : o.choices)
        got.emplace_back(c.label, c.value);
    const std::vector<std::pair<QString, QString>> expected{
        {QStringLiteral("x"), g(QStringLiteral("<x>"))},
        {QStringLiteral("lab"), QStringLiteral("val")},
        {QStringLiteral("pl\"ain"), QStringLiteral("pl\"ain")},
        {QStringLiteral("L"), g(QStringLiteral("<:L:x>"))},
        {QStringLiteral("M"), g(QStringLiteral("<@:M:z>"))},
        {QStringLiteral(":nolabel"), QStringLiteral(":nolabel")},
    };
    EXPECT_EQ(got, expected);
    // The user can choose only among the alternatives listed, unlike the column names above, which
    // also accept typed input.
    EXPECT_FALSE(o.freeInput);
}

TEST_F(SqlWizardCase, NextTakesOptionalPartsOutWithTheirBlanksOrKeepsThem)
{
    struct Case
    {
        // Of the blanks on both sides of a removed part one remains, and none at the start or end
        // of the text. A tab or a line break on one side wins over a blank on the other: "a
        // [b]\r\nc" becomes "a\r\nc".
        const char *text;
        // 0 takes the part out and 1 keeps it. Keeping a repeatable part leaves the part standing
        // once more behind the kept text, so "x[, <@c>]..." grows to "x, <@c>[, <@c>]..." and can
        // be chosen again.
        int answer;
        const char *after;
    } cases[] = {
        {"SELECT [DISTINCT] *", 0, "SELECT *"},
        {"SELECT [DISTINCT] *", 1, "SELECT DISTINCT *"},
        {"[ALL] x", 0, "x"},
        {"x [ALL]", 0, "x"},
        {"a\t[b] c", 0, "a\tc"},
        {"a [b]\tc", 0, "a\tc"},
        {"a [b]\r\nc", 0, "a\r\nc"},
        {"a\r\n\t\t[b]\r\nc", 0, "a\r\nc"}, // a line of tabs and the part goes whole
        {"[b]\r\nc", 0, "c"},
        {"a\r\n\t[, <@c>]...\r\n\tz", 1,
         "a\r\n\t, <@c>\r\n\t[, <@c>]...\r\n\tz"}, // the copy keeps the indentation
        {"a\r\n\t[, <c>]...\r\nz", 0, "a\r\nz"},
        {"x[, <@c>]...", 1, "x, <@c>[, <@c>]..."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        QString text = g(QString::fromUtf8(c.text));
        // Called only for its effect: inserting a term starts the steps anew, so nothing from the
        // previous case comes back as an answer. The text it returns is not used.
        wizard.insertTerm({}, 0, 0, QStringLiteral("unused"));
        // The returned text can be dropped because these cases contain no term to replace outside
        // an optional part. The call is needed for the rows that next works on.
        wizard.expand(text);
        ASSERT_TRUE(wizard.rowsPresent());
        ASSERT_EQ(wizard.next(text, {Variant(int32_t(c.answer))}), SqlWizard::NextResult::Taken);
        // What the next expansion finds again stays (a repeated part); compare the text itself.
        EXPECT_EQ(text, g(QString::fromUtf8(c.after)));
    }
}

TEST_F(SqlWizardCase, UndecidedOptionalPartsWaitUntilTheUserDecidesThem)
{
    // Rows of a step: optional parts left as they came (undecided, Null) or decided, and a field row given
    // a value or none. With nothing decided the user is told and everything stays; an undecided part is
    // never taken out on the user's behalf, it comes back as an undecided row.
    const Variant undecided = Variant::null();
    const Variant yes(int32_t(1));
    const Variant no(int32_t(0));
    struct Case
    {
        const char *name;
        const char *text;
        // One answer per row, in the order of the rows. A single decided row is enough for the
        // step to be taken, whatever the others are.
        std::vector<Variant> answers;
        // False stands for NoInput: the text is unchanged, the step index stays 0 and the user
        // gets one message.
        bool taken;
        const char *after;
        // Counted without another expand, because next expands the text it has produced and
        // replaces the rows itself.
        int undecidedRowsAfter;
    } cases[] = {
        {"a plain select with its optional parts untouched",
         "SELECT [DISTINCT ]*\r\nFROM t[\r\nWHERE <@c>]",
         {undecided, undecided},
         false,
         "SELECT [DISTINCT ]*\r\nFROM t[\r\nWHERE <@c>]",
         2},
        {"a repeatable part untouched", "FROM t[, <@u>]...", {undecided}, false, "FROM t[, <@u>]...", 1},
        {"each part decided",
         "SELECT [DISTINCT ]*\r\nFROM t[\r\nWHERE <@c>]",
         {yes, no},
         true,
         "SELECT DISTINCT *\r\nFROM t",
         0},
        {"one part decided, the other left",
         "SELECT [DISTINCT ][TOP 1 ]*",
         {yes, undecided},
         true,
         "SELECT DISTINCT [TOP 1 ]*",
         1},
        {"a value given: the undecided part waits for the next step",
         "SELECT [DISTINCT ]<@what>",
         {undecided, Variant(QStringLiteral("x"))},
         true,
         "SELECT [DISTINCT ]x",
         1},
        {"a value still missing",
         "SELECT [DISTINCT ]<@what>",
         {undecided, Variant::null()},
         false,
         "SELECT [DISTINCT ]<@what>",
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        prompts.messages.clear();
        wizard.insertTerm({}, 0, 0, QStringLiteral("unused"));
        QString text = g(QString::fromUtf8(c.text));
        wizard.expand(text);
        ASSERT_EQ(wizard.rows().size(), c.answers.size());
        const SqlWizard::NextResult result = wizard.next(text, c.answers);
        EXPECT_EQ(result == SqlWizard::NextResult::Taken, c.taken);
        EXPECT_EQ(text, g(QString::fromUtf8(c.after)));
        EXPECT_EQ(wizard.stepIndex(), c.taken ? 1 : 0);
        if (c.taken)
            EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'|').toStdString();
        else
            EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("You have made no input")});
        int undecidedRows = 0;
        // The wizard shows an undecided check row as 2, although the answer handed in for it was
        // Null.
        for (const SqlWizard::Row &row : wizard.rows())
            if (row.check && CDbl(row.value) == 2)
                ++undecidedRows;
        EXPECT_EQ(undecidedRows, c.undecidedRowsAfter);
    }
}

TEST_F(SqlWizardCase, TablesPickedFromTheMenuStayWhenTheUserGoesBack)
{
    // The menu's pick replaces the tables only; Back forgets tables only when it passes the step whose
    // expansion opened the picker, and the expansion after it asks again. A term inserted anew starts the
    // steps again, a pick of the steps before included.
    struct Case
    {
        const char *name;
        // Empty in the cases that start directly with their own text.
        const char *earlierSteps; // the steps of a term inserted before, whose expansion picked
        const char *text;
        int nextsBeforeMenu;
        int nextsAfterMenu;
        const char *tableAfterBack;
        // In the third case the expansion picks t1, the menu picks t2, and Back forgets t2 and
        // asks again for t3, three picks in all. In the last case the earlier term's first step
        // had picked t1. That must be forgotten with the old steps, or Back to the new first step
        // would drop t2 and ask a third time.
        int picks;
    } cases[] = {
        {"picked from the menu, then Next and Back", "", "<@a> <@b>", 0, 1, "t1", 1},
        {"picked from the menu after a step, then Back past that step", "", "<@a> <@b>", 1, 0, "t1", 1},
        {"Back past the step whose expansion picked", "", "<@field> <@b>", 1, 0, "t3", 3},
        {"after the steps of another term that picked", "<@x> <@field>", "<@a> <@b>", 0, 1, "t2", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A wizard of its own for each case, since the fixture's would carry tables and steps from
        // one case into the next.
        SqlWizard w(terms, prompts);
        prompts.tablePicks = 0;
        prompts.tables.clear();
        // Three different names, so the table found at the end tells which pick is in force.
        for (const char *t : {"t1", "t2", "t3"})
            prompts.tables.push_back(SqlWizardPrompts::Picks{{QString::fromLatin1(t), QString()}});
        QString text;
        // Answers the first row only, which is enough for next to take the step. A failed ASSERT
        // in here leaves the lambda and not the test.
        auto step = [&] {
            std::vector<Variant> answers(w.rows().size(), Variant::null());
            answers.front() = QStringLiteral("1");
            ASSERT_EQ(w.next(text, answers), SqlWizard::NextResult::Taken);
        };
        if (*c.earlierSteps) {
            text = w.expand(g(QString::fromUtf8(c.earlierSteps)));
            step();
        }
        w.insertTerm({}, 0, 0, QStringLiteral("unused"));
        text = w.expand(g(QString::fromUtf8(c.text)));
        for (int i = 0; i < c.nextsBeforeMenu; ++i)
            step();
        w.selectTables();
        for (int i = 0; i < c.nextsAfterMenu; ++i)
            step();
        ASSERT_TRUE(w.back(text));
        ASSERT_TRUE(w.selectedTables());
        EXPECT_EQ(w.selectedTables()->front().first, QString::fromLatin1(c.tableAfterBack));
        EXPECT_EQ(prompts.tablePicks, c.picks);
    }
}

TEST_F(SqlWizardCase, FieldValuesVariablesAndNoInput)
{
    // German writes a decimal comma, so under this locale the check of 2.5 shows that SQL text
    // does not follow the user's settings.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QString text = g(QStringLiteral("<?x> = <?x> AND <@n> + <@n> AND <@when>"));
    wizard.expand(text);
    // The variable x stands twice but has one row, so its answer fills both places. The field n
    // stands twice and has two rows, which take 1 and 2 separately: the result is "a = a AND 1 + 2
    // AND 3".
    ASSERT_EQ(rowsText(), QStringLiteral("F:x/x/4;F:n/n/1;F:n/n/1;F:when/when/1"));
    // Nothing decided while rows wait: the user is told, nothing changes.
    const QString before = text;
    EXPECT_EQ(wizard.next(text, {Variant::null(), Variant::null(), Variant::null(), Variant::null()}),
              SqlWizard::NextResult::NoInput);
    EXPECT_EQ(text, before);
    EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("You have made no input")});
    EXPECT_EQ(wizard.stepIndex(), 0);
    // A number keeps "." whatever the user's decimal sign; a date is written ISO.
    const Variant date = Variant::date(oleDateFromParts(QDate(2003, 4, 5), QTime(7, 8, 9)));
    std::vector<SqlWizard::Row> rows = wizard.rows();
    EXPECT_EQ(SqlWizard::valueText(Variant(2.5), 5), QStringLiteral("2.5"));
    EXPECT_EQ(SqlWizard::valueText(date, 7), QStringLiteral("2003-04-05 07:08:09"));
    ASSERT_EQ(wizard.next(text, {Variant(QStringLiteral("a")), Variant(QStringLiteral("1")),
                                 Variant(QStringLiteral("2")), Variant(QStringLiteral("3"))}),
              SqlWizard::NextResult::Taken);
    EXPECT_EQ(text, QStringLiteral("a = a AND 1 + 2 AND 3"));
    EXPECT_EQ(wizard.variableValue(QStringLiteral("x")), QStringLiteral("a"));
    // The default locale belongs to the whole process, so it is set back before the remaining
    // tests run.
    QLocale::setDefault(QLocale::c());
    // The remembered value comes back in the variable's next row.
    wizard.expand(g(QStringLiteral("<?x>")));
    EXPECT_EQ(CStr(wizard.rows().at(0).value), QStringLiteral("a"));
}

// The history holds the text and the answers of each step. This test goes through three states:
// step 0 with three rows, step 1 with one, and a finished text with none; then it goes back to the
// start and forward once more.
TEST_F(SqlWizardCase, BackAndNextWalkTheHistoryWithTheAnswers)
{
    def("cmd", "SELECT [DISTINCT] <@what> FROM <@from>");
    // The returned text still contains the reference as it was inserted. There are no rows to
    // answer until expand has run on it.
    QString text = wizard.insertTerm(QStringLiteral("x"), 1, 1, QStringLiteral("cmd"));
    EXPECT_EQ(text, g(QStringLiteral("x\r\n<cmd>")));
    text = wizard.expand(text);
    const QString step0 = text;
    // The third row gets no value, so its placeholder stays in the text and is the only row of the
    // next step.
    ASSERT_EQ(wizard.next(text, {Variant(int32_t(1)), Variant(QStringLiteral("a")), Variant::null()}),
              SqlWizard::NextResult::Taken);
    const QString step1 = text;
    EXPECT_EQ(step1, QStringLiteral("x\r\nSELECT DISTINCT a FROM ") + g(QStringLiteral("<@from>")));
    ASSERT_EQ(wizard.next(text, {Variant(QStringLiteral("t"))}), SqlWizard::NextResult::Taken);
    EXPECT_EQ(text, QStringLiteral("x\r\nSELECT DISTINCT a FROM t"));
    EXPECT_FALSE(wizard.rowsPresent());

    // Each Back returns the text as it was and the answers given at that step: first t, then 1, a
    // and nothing. At step 0 there is no step left, and back returns false.
    ASSERT_TRUE(wizard.back(text));
    EXPECT_EQ(text, step1);
    EXPECT_EQ(CStr(wizard.rows().at(0).value), QStringLiteral("t"));
    ASSERT_TRUE(wizard.back(text));
    EXPECT_EQ(text, step0);
    ASSERT_EQ(wizard.rows().size(), 3u);
    EXPECT_EQ(CDbl(wizard.rows().at(0).value), 1.0);
    EXPECT_EQ(CStr(wizard.rows().at(1).value), QStringLiteral("a"));
    EXPECT_TRUE(wizard.rows().at(2).value.isNull());
    EXPECT_FALSE(wizard.back(text));
    // Next again pre-fills the step after it from the history.
    ASSERT_EQ(wizard.next(text, {Variant(int32_t(1)), Variant(QStringLiteral("a")), Variant::null()}),
              SqlWizard::NextResult::Taken);
    EXPECT_EQ(text, step1);
    EXPECT_EQ(CStr(wizard.rows().at(0).value), QStringLiteral("t"));
}

TEST_F(SqlWizardCase, BackPastThePickForgetsTheTablesAndAnEmptyPickGivesEmptyLists)
{
    prompts.tables = {SqlWizardPrompts::Picks{{QStringLiteral("Orders"), QStringLiteral("o")}},
                      SqlWizardPrompts::Picks{{QStringLiteral("\"my cust\""), QString()}}};
    QString text = g(QStringLiteral("<@field> <@table>"));
    // A field row needs column names, so this expansion opens the table picker by itself.
    text = wizard.expand(text);
    ASSERT_EQ(prompts.tablePicks, 1);
    // The single table picked is already filled in as the value of the table row.
    EXPECT_EQ(CStr(wizard.rows().at(1).value), QStringLiteral("Orders"));
    wizard.next(text, {Variant(QStringLiteral("id")), Variant(QStringLiteral("Orders"))});
    // This returns to the step whose expansion opened the picker. The tables are forgotten and the
    // expansion is repeated, which uses the second entry of the queue.
    wizard.back(text);
    EXPECT_EQ(prompts.tablePicks, 2);
    // The new pick is offered; the answer of the step comes back.
    EXPECT_TRUE(wizard.rows().at(1).format.contains(QStringLiteral("my cust")));
    EXPECT_EQ(CStr(wizard.rows().at(1).value), QStringLiteral("Orders"));
    // Single table reference: the table's SQL name as given, the alias quoted once.
    prompts.tables = {SqlWizardPrompts::Picks{{QStringLiteral("\"s\".\"t\""), QStringLiteral("my a")}}};
    wizard.selectTables();
    EXPECT_EQ(CStr(wizard.tableValue(QStringLiteral("single table reference"))),
              QStringLiteral("\"s\".\"t\" AS \"my a\""));
    EXPECT_EQ(CStr(wizard.tableValue(QStringLiteral("table"))), QStringLiteral("\"s\".\"t\""));
    // Nothing ticked: no tables, empty lists, a Null table value.
    prompts.tables = {std::nullopt};
    wizard.selectTables();
    EXPECT_FALSE(wizard.selectedTables());
    EXPECT_TRUE(wizard.tableValue(QStringLiteral("table")).isNull());
    prompts.tables = {std::nullopt};
    EXPECT_EQ(wizard.optionText(QStringLiteral("field"), 1), QString());
}

TEST_F(SqlWizardCase, TablesStayForTheNextEntryOnTheSameConnectionOnly)
{
    // The wizard tells connections apart by address alone, so any two distinct objects can play
    // them.
    int first = 0, second = 0;
    prompts.tables = {SqlWizardPrompts::Picks{{QStringLiteral("Orders"), QString()}}};
    wizard.beginEntry({}, &first);
    wizard.selectTables();
    wizard.beginEntry({}, &first);
    EXPECT_TRUE(wizard.selectedTables());
    // Another address means another connection, where the picked names need not exist, so the
    // tables are dropped. The same address above kept them.
    wizard.beginEntry({}, &second);
    EXPECT_FALSE(wizard.selectedTables());
}

// The field list is resolved during the expansion through the field picker, and it leaves no row
// behind. The delimiter goes between the picks, and the intro goes in front of an alias, which is
// quoted where necessary; a pick without an alias gets no intro.
TEST_F(SqlWizardCase, FieldListJoinsThePicksWithTheDialectsIntroAndDelimiter)
{
    def("field intro", " AS ");
    def("field delimiter", ", ");
    prompts.tables = {SqlWizardPrompts::Picks{{QStringLiteral("Orders"), QString()},
                                              {QStringLiteral("\"my cust\""), QStringLiteral("c")}}};
    prompts.fields = SqlWizardPrompts::Picks{{QStringLiteral("Orders.id"), QString()},
                                             {QStringLiteral("c.\"tot al\""), QStringLiteral("the total")}};
    EXPECT_EQ(wizard.expand(g(QStringLiteral("SELECT <field list>"))),
              QStringLiteral("SELECT Orders.id, c.\"tot al\" AS \"the total\""));
    // The columns of all picked tables are offered in the order of the pick, behind the alias
    // where a table has one and already quoted, so a picked name can go into the SQL as it is.
    EXPECT_EQ(prompts.offeredFields,
              (QStringList{QStringLiteral("Orders.id"), QStringLiteral("Orders.note"),
                           QStringLiteral("Orders.when"), QStringLiteral("Orders.paid"),
                           QStringLiteral("c.y"), QStringLiteral("c.\"tot al\"")}));
}

// On a cycle expand gives up as a whole: the input comes back unchanged, there are no rows, and
// the user gets a single message, not one for each reference.
TEST_F(SqlWizardCase, ATermThatRefersToItselfStopsWithAMessage)
{
    def("self", "a <self>");
    def("ping", "x <pong>");
    def("pong", "<ping> y");
    // The third cycle grows in width: one wide leads to four wide2, sixteen wide3 and thirty-two
    // wide. With a limit on depth alone the text would multiply by 32 each time round before the
    // limit was reached.
    def("wide", "<wide2><wide2><wide2><wide2>");
    def("wide2", "<wide3><wide3><wide3><wide3>");
    def("wide3", "<wide><wide>");
    for (const char *name : {"self", "ping", "wide"}) {
        SCOPED_TRACE(name);
        prompts.messages.clear();
        const QString text = g(QStringLiteral("SELECT <%1>").arg(QString::fromLatin1(name)));
        EXPECT_EQ(wizard.expand(text), text);
        EXPECT_FALSE(wizard.rowsPresent());
        ASSERT_EQ(prompts.messages.size(), 1);
        EXPECT_TRUE(prompts.messages.first().contains(QStringLiteral("refers to itself")));
    }
    // The closing quote is left out of the pattern so that a message naming wide, wide2 or wide3
    // passes. The message is the one from the last round of the loop.
    EXPECT_TRUE(prompts.messages.first().contains(QStringLiteral("\"wide")));
}

// dataTypeChanged returns the completed type together with the new list for the row, or nothing
// when there is no parameter to ask for.
TEST_F(SqlWizardCase, DataTypeParametersAreAskedForOnce)
{
    terms.types = {{QStringLiteral("varchar"), QStringLiteral("max length")}};
    prompts.answers = {QStringLiteral("20")};
    auto r = wizard.dataTypeChanged(QStringLiteral("varchar(max length)"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->first, QStringLiteral("varchar(20)"));
    // The completed type is appended to the choices, so the row's new value is also found in its
    // own list.
    EXPECT_TRUE(SqlWizardText::parseOptions(r->second).choices.back().value == QStringLiteral("varchar(20)"));
    EXPECT_EQ(prompts.asked, QStringList{QStringLiteral("max length|Parameter for data type varchar")});
    // The completed value raises the change again: nothing more is asked and nothing changes.
    EXPECT_FALSE(wizard.dataTypeChanged(QStringLiteral("varchar(20)")));
    EXPECT_FALSE(wizard.dataTypeChanged(QStringLiteral("int")));
    // Cancelled: the bare name.
    r = wizard.dataTypeChanged(QStringLiteral("decimal(precision,scale)"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->first, QStringLiteral("decimal"));
    EXPECT_EQ(prompts.asked.size(), 2);
}

// The term replaces the characters between from and to. A line break is added on a side that
// touches a character other than a blank, and none at the start or end of the text: in "a b" only
// the right side gets one.
TEST_F(SqlWizardCase, InsertPutsTheTermOnItsOwnLineInsideAWord)
{
    struct Case
    {
        const char *text;
        int from, to;
        const char *after;
        // The caret ends right behind the inserted reference and before a line break that follows
        // it: in the second case 1 character, 2 for the break and 3 for the reference make 6.
        int caret;
    } cases[] = {
        {"", 0, 0, "<f>", 3},         {"ab", 1, 1, "a\r\n<f>\r\nb", 6},   {"a b", 2, 2, "a <f>\r\nb", 5},
        {"a  b", 2, 2, "a <f> b", 5}, {"axyb", 1, 3, "a\r\n<f>\r\nb", 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        int caret = -1;
        EXPECT_EQ(wizard.insertTerm(QString::fromLatin1(c.text), c.from, c.to, QStringLiteral("f"), &caret),
                  g(QString::fromLatin1(c.after)));
        EXPECT_EQ(caret, c.caret);
    }
}

} // namespace

namespace {

// The wizard's terms of the program's dialect file, read as the program reads them.
class DialectTerms : public Terms
{
public:
    // The section's name is all that selects the dialect; COConnection then answers the two
    // lookups below. Columns, types and queries still come from the maps of the base class, which
    // stay empty here.
    explicit DialectTerms(const QString &section) { dialect.SqlIniSection = section; }
    COConnection dialect;
    QString term(const QString &name, QString &section, const QString &fallback) override
    {
        return dialect.SqlTerm(name, section, fallback);
    }
    QStringList termNames(QString &section) override
    {
        // With an empty name SqlTerm returns the list of names as one string separated by zero
        // characters. Skipping empty parts keeps a separator at either end from producing a
        // nameless term.
        return dialect.SqlTerm(QString(), section, QString()).split(QChar(0), Qt::SkipEmptyParts);
    }
};

// Leaves out the entries that are not wizard texts and so have no place in the walk below.
// SV#schema in an earlier test, for example, held a query.
bool wizardTerm(const QString &name)
{
    return !name.startsWith(QLatin1String("SF_")) && !name.startsWith(QLatin1String("SV_")) &&
           !name.startsWith(QLatin1String("SV#"));
}

// The term references of a text: «name», «:label:name», «$section$name», wherever they stand.
QStringList references(const QString &text)
{
    QStringList out;
    // Neither sign may occur inside a match, so the innermost pairs are found, including those
    // within optional parts and alternatives.
    static const QRegularExpression ref(QStringLiteral("\u00AB([^\u00AB\u00BB]*)\u00BB"));
    for (const auto &m : ref.globalMatch(text)) {
        QString name = m.captured(1);
        // These marks belong to input fields. They name something the user fills in and lead to no
        // further term.
        if (name.startsWith(QLatin1Char('@')) || name.startsWith(QLatin1Char('?')) ||
            name.startsWith(QLatin1Char('#')))
            continue;
        QString label, rest;
        // With a label in front, the term's name is the part behind it; without one the captured
        // text is used as it is.
        if (SqlWizardText::splitLabel(name, label, rest))
            name = rest;
        out << name;
    }
    return out;
}

// Makes two checks for each section: the listed names are there, and no term can reach itself
// along any path. At run time expand would stop at a cycle with a message, but only once a user
// came across it; this walk finds it beforehand.
TEST(SqlWizardDialect, EveryEngineHasTheTermsAndNoneRefersToItself)
{
    for (const char *sectionName : {"SQL_", "SQL_SQLite", "SQL_PostgreSQL", "SQL_MySQL", "SQL_Oracle"}) {
        SCOPED_TRACE(sectionName);
        DialectTerms terms(QString::fromLatin1(sectionName));
        Prompts prompts;
        SqlWizard wizard(terms, prompts);
        QString section;
        const QStringList names = terms.termNames(section);
        // SF_SingleTableReference has to exist as well, although wizardTerm keeps it out of the
        // walk below.
        for (const char *needed : {"SQL Command", "value expression", "field", "field list", "function",
                                   "sql item", "field intro", "field delimiter", "SF_SingleTableReference"})
            EXPECT_TRUE(names.contains(QString::fromLatin1(needed))) << needed;
        // Walk every path of references from every term: a term met again on its own path is a cycle.
        std::function<void(const QString &, QStringList &)> walk = [&](const QString &name,
                                                                       QStringList &path) {
            // path holds only the terms between the starting term and this one, not all those seen
            // so far. A term reached over two different branches is therefore no cycle. The ASSERT
            // leaves just this call of the lambda, which is also what ends the recursion when
            // there is a cycle.
            ASSERT_FALSE(path.contains(name)) << qPrintable(path.join(QStringLiteral(" > ")) + " > " + name);
            // A new variable for each lookup, so a section filled in by one cannot influence the
            // next.
            QString s;
            // The fallback is a control character, so a term missing from the file can be told
            // from one defined as empty.
            const QString text = terms.term(name, s, QStringLiteral("\x01"));
            if (text == QStringLiteral("\x01"))
                return; // a term the file lacks: free input of its name
            path << name;
            for (const QString &r : references(text))
                walk(r, path);
            // Without this a second reference to the same term from a neighbouring branch would
            // look like a cycle.
            path.removeLast();
        };
        for (const QString &name : names) {
            if (!wizardTerm(name))
                continue;
            QStringList path;
            walk(name, path);
            // Expanding it asks for rows and says nothing.
            wizard.expand(g(QStringLiteral("<%1>")).arg(name));
            // The messages are not cleared between the terms, so after one message the following
            // names fail too. The first name reported is the one to look at.
            EXPECT_TRUE(prompts.messages.isEmpty()) << qPrintable(name);
        }
    }
}

} // namespace
