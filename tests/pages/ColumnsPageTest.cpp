// The columns page: the grid from the column model and back, the editors' rules, row moves and
// deletes, the field list from the data member's real columns, and the enumeration for code.
#include "PagesFixture.h"

#include "Column.h"
#include "Columns.h"
#include "DataObject.h"
#include "FlexGrid.h"
#include "Presenter.h"
#include "Screen.h"
#include "StdDataFormat.h"
#include "ppgColumns.h"
#include "txt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// The tests put a table on the design form, open the page on it, change the page's grid or its
// editors, and then compare the grid with the table's columns. The two differ until ApplyChanges
// runs, so a test that looks at the columns has to apply first.
class ColumnsPage : public PagesTest
{
protected:
    // The table must already be on the design form under this name. The cast is unchecked, so the
    // page titled Columns has to be a ppgColumns. A second call replaces the host, so the page
    // must then be fetched anew.
    ppgColumns *open(const QString &name = QStringLiteral("tbvCustomers"))
    {
        m_host = openHost(name);
        return static_cast<ppgColumns *>(m_host->page(QStringLiteral("Columns")));
    }
    void TearDown() override
    {
        // The host goes before the base fixture takes down what it was opened on. Left to the
        // member's own destruction, it would live until after TearDown.
        m_host.reset();
        PagesTest::TearDown();
    }
    // Gives the Field cells in row order. Counting starts at 1 because row 0 holds the captions,
    // so a grid with no columns gives an empty list.
    static QStringList fields(const FlexGrid *grid)
    {
        QStringList out;
        for (int r = 1; r < grid->Rows(); ++r)
            out << grid->TextMatrix(r, ppgColumns::ColField);
        return out;
    }
    // The model's side of fields(): it shows what has been applied, not what the grid holds at the
    // moment.
    static QStringList fieldNames(tbv *t)
    {
        QStringList out;
        for (const auto &c : t->Columns()->items())
            out << c->FieldName();
        return out;
    }
    std::unique_ptr<PageHost> m_host;
};

} // namespace

TEST_F(ColumnsPage, TheGridShowsOneRowPerColumnLeavingOutWhatEqualsTheFieldName)
{
    // The second column differs from its field name in every cell that can, while the third
    // repeats its name as caption and, further down, as display field. Both of those cells must
    // therefore come out blank.
    tbv *t = addDesignTable(QStringLiteral("tbvCustomers"),
                            {{"id"}, {"name", "Customer", 2400, true}, {"city", "city"}});
    // Columns are addressed from 1, so position 2 is the name column. The plain pointer is kept to
    // compare identities at the end.
    auto *format = t->Columns()->Item(Variant(int16_t(2)))->DataFormat().get();
    format->setType(5);
    format->setTrueValue(Variant(QStringLiteral("J")));
    format->setFalseValue(Variant(QStringLiteral("N")));
    format->setNullValue(Variant::null());
    t->Columns()->Item(Variant(int16_t(3)))->setDisplayFieldName(QStringLiteral("city"));
    ppgColumns *page = open();
    const FlexGrid *grd = page->grd;
    ASSERT_EQ(grd->Rows(), 4);
    EXPECT_EQ(rowText(grd, 0), QStringLiteral("Col|Field|DisplayField|Caption|Width|ReadOnly|Format"));
    EXPECT_EQ(grd->TextMatrix(1, ppgColumns::ColCaption), QString());
    // The empty part between name and Customer is the display field, which was not set. The last
    // part shows how a format of type 5 is written out, with its true, false and null values in
    // that order.
    EXPECT_EQ(rowText(grd, 2), QStringLiteral("2|name||Customer|2400|True|Chk(\"J\", \"N\", Null)"));
    EXPECT_EQ(grd->TextMatrix(3, ppgColumns::ColDisplayField), QString());
    EXPECT_EQ(grd->TextMatrix(3, ppgColumns::ColCaption), QString());
    EXPECT_FALSE(page->Changed());
    // The row's working format is the page's own copy.
    ASSERT_NE(page->workingFormat(2), nullptr);
    // If the page worked on the column's own object, an edit would reach the table before it was
    // applied.
    EXPECT_NE(page->workingFormat(2).get(), format);
    EXPECT_EQ(page->workingFormat(2)->Type(), 5);
}

TEST_F(ColumnsPage, ApplyingStoresEachRowIntoTheColumnAtItsPosition)
{
    tbv *t = addDesignTable(QStringLiteral("tbvCustomers"), {{"id"}, {"name"}, {"city"}, {"balance"}});
    ppgColumns *page = open();
    FlexGrid *grd = page->grd;
    // Off the editors' columns, so that no open editor writes its text over the cells set here.
    grd->setCol(ppgColumns::ColNumber);
    struct Case
    {
        // These are the texts put into the cells; an empty one stands for a blank cell.
        const char *field, *display, *caption, *width, *readOnly;
        // What the column holds afterwards.
        const char *storedDisplay, *caption_;
        // The width is in twips and is rounded to whole pixels before comparing. At 15 twips to
        // the pixel, 2400 is exactly 160 pixels, but 800 is 53.3 and cannot come back unchanged.
        int storedWidth;
        bool storedReadOnly;
    };
    // The first row repeats its field name, so its display field is stored empty and its caption
    // still reads id. Blank width and ReadOnly cells there give 1000 and False. In the last row a
    // width of 0 stays 0: only a blank cell falls back to 1000.
    const Case cases[] = {
        {"id", "id", "id", "", "", "", "id", 1000, false},
        {"name", "city", "Customer", "2400", "True", "city", "Customer", 2400, true},
        {"city", "", "", "800", "False", "", "city", 800, false},
        {"balance", "", "Saldo", "0", "", "", "Saldo", 0, false},
    };
    int r = 1;
    for (const Case &c : cases) {
        grd->setTextMatrix(r, ppgColumns::ColField, QString::fromLatin1(c.field));
        grd->setTextMatrix(r, ppgColumns::ColDisplayField, QString::fromLatin1(c.display));
        grd->setTextMatrix(r, ppgColumns::ColCaption, QString::fromLatin1(c.caption));
        grd->setTextMatrix(r, ppgColumns::ColWidth, QString::fromLatin1(c.width));
        grd->setTextMatrix(r, ppgColumns::ColReadOnly, QString::fromLatin1(c.readOnly));
        ++r;
    }
    page->ApplyChanges();
    // Starts again at 1, because grid rows and column positions both count from there.
    r = 1;
    for (const Case &c : cases) {
        Column *col = t->Columns()->Item(Variant(int16_t(r++)));
        EXPECT_EQ(col->FieldName(), QString::fromLatin1(c.field));
        EXPECT_EQ(col->DisplayFieldName(), QString::fromLatin1(c.storedDisplay)) << c.field;
        EXPECT_EQ(col->Caption(), QString::fromLatin1(c.caption_)) << c.field;
        // The control gives its width as its grid shows it, to the pixel.
        EXPECT_EQ(col->Width(), int(pixelsToTwipsX(twipsToPixelsX(c.storedWidth)))) << c.field;
        EXPECT_EQ(col->ReadOnly(), c.storedReadOnly) << c.field;
    }
    // A caption equal to the field name is not stored: the column derives it.
    PropertyBag bag;
    t->WriteProperties(bag);
    EXPECT_FALSE(page->Changed());
}

TEST_F(ColumnsPage, MovesSwapTheRowsContentsAndDeletesRenumber)
{
    tbv *t = addDesignTable(QStringLiteral("tbvCustomers"), {{"id"}, {"name", "Customer"}, {"city"}});
    // Only the name column gets a format, so that it can be followed when its row moves.
    t->Columns()->Item(Variant(int16_t(2)))->DataFormat()->setType(1);
    t->Columns()->Item(Variant(int16_t(2)))->DataFormat()->setFormat(QStringLiteral("@@"));
    ppgColumns *page = open();
    FlexGrid *grd = page->grd;

    // The steps share one grid, and each starts from the rows and the current row that the step
    // before left behind. Adding or reordering steps changes what the later ones must expect.
    struct Step
    {
        const char *what;
        std::function<void()> act;
        QStringList fields; // the Field column afterwards
        int row;            // the current row afterwards
        // A move past either end is refused with a beep and leaves both rows and current row
        // alone.
        bool beeps;
    };
    // After the first move down the rows are name, id, city with row 2 current. Going up from row
    // 3 swaps id and city and makes row 2 current, so the delete removes city. Row 2 stays current
    // and now holds id, which moved up into it.
    const Step steps[] = {
        {"up from the first row",
         [&] {
             grd->setRow(1);
             page->cmdUp->click();
         },
         {"id", "name", "city"},
         1,
         true},
        {"down from the first row", [&] { page->cmdDown->click(); }, {"name", "id", "city"}, 2, false},
        {"down from the last row",
         [&] {
             grd->setRow(3);
             page->cmdDown->click();
         },
         {"name", "id", "city"},
         3,
         true},
        {"up from the last row", [&] { page->cmdUp->click(); }, {"name", "city", "id"}, 2, false},
        {"delete the middle row", [&] { page->cmdDelete->click(); }, {"name", "id"}, 2, false},
    };
    for (const Step &s : steps) {
        // The counter runs on through the whole test, so each step is measured against its value
        // just before.
        const int beeps = BeepCount();
        s.act();
        EXPECT_EQ(fields(grd), s.fields) << s.what;
        EXPECT_EQ(grd->Row(), s.row) << s.what;
        EXPECT_EQ(BeepCount() > beeps, s.beeps) << s.what;
    }
    // The id row was number 3 before the delete; without renumbering the grid would show a gap.
    EXPECT_EQ(grd->TextMatrix(2, ppgColumns::ColNumber), QStringLiteral("2"));
    // The moved row keeps its caption and its format.
    EXPECT_EQ(grd->TextMatrix(1, ppgColumns::ColCaption), QStringLiteral("Customer"));
    EXPECT_EQ(page->workingFormat(1)->Format(), QStringLiteral("@@"));
    EXPECT_TRUE(page->Changed());

    // Written by position: the first column now holds the name, its format and caption; the third
    // column is gone.
    page->ApplyChanges();
    EXPECT_EQ(fieldNames(t), QStringList({"name", "id"}));
    EXPECT_EQ(t->Columns()->Item(Variant(int16_t(1)))->Caption(), QStringLiteral("Customer"));
    EXPECT_EQ(t->Columns()->Item(Variant(int16_t(1)))->DataFormat()->Format(), QStringLiteral("@@"));
    // The column at position 2 held the "@@" format before. It now stands for id, so the old
    // format must be replaced by id's plain one and not merely left in place.
    EXPECT_EQ(t->Columns()->Item(Variant(int16_t(2)))->DataFormat()->Type(), 0);

    // Deleting the last rows leaves the caption row; applying then removes every column.
    page->cmdDelete->click();
    page->cmdDelete->click();
    EXPECT_EQ(grd->Rows(), 1);
    page->ApplyChanges();
    EXPECT_EQ(t->Columns()->Count(), 0);
}

TEST_F(ColumnsPage, ReadOnlyWordsGiveTheirBoolean)
{
    struct Case
    {
        const char *word;
        // No value means that the word stands for neither True nor False.
        std::optional<bool> value;
    };
    // English, German and French words are known, in full or as a single letter, in upper or lower
    // case. Of the numbers only 0, 1 and -1 count, so 2 has no meaning although it is not zero. An
    // empty text has no value here either, while a blank cell is stored as False when applying.
    const Case cases[] = {
        {"false", false},   {"Falsch", false},   {"f", false},
        {"nein", false},    {"N", false},        {"no", false},
        {"non", false},     {"0", false},        {"TRUE", true},
        {"wahr", true},     {"t", true},         {"w", true},
        {"ja", true},       {"J", true},         {"yes", true},
        {"Oui", true},      {"-1", true},        {"1", true},
        {"", std::nullopt}, {"2", std::nullopt}, {"vielleicht", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ppgColumns::ReadOnlyWord(QString::fromUtf8(c.word)), c.value) << c.word;
}

TEST_F(ColumnsPage, TheEditorsWriteBackAndAskOrRefuseWhatTheyCannotStore)
{
    addDesignTable(QStringLiteral("tbvCustomers"), {{"id"}, {"name"}});
    ppgColumns *page = open();
    FlexGrid *grd = page->grd;
    // Message boxes are answered from this script, so each answer is given before the step that
    // raises the question. The list of questions grows through the whole test, which is why its
    // size is checked as 1 and then 2.
    ScopedScriptedPresenter script;

    // A word the ReadOnly cell does not know asks; Yes stores True.
    script->answer(vbYes);
    grd->setRow(1);
    // Moving to a column opens its editor, and moving away writes the editor's text back. The test
    // therefore drives every edit with setCol alone.
    grd->setCol(ppgColumns::ColReadOnly);
    ASSERT_TRUE(page->editorShown());
    ASSERT_TRUE(page->txtEdi->isVisible());
    page->txtEdi->setText(QStringLiteral("vielleicht"));
    grd->setCol(ppgColumns::ColWidth);
    // An assertion that stops the test, since the next lines read the first entry of the list.
    ASSERT_EQ(script->asked().size(), 1u);
    EXPECT_EQ(script->asked()[0].prompt, QStringLiteral("Press [Yes] for True or [No] for False"));
    EXPECT_EQ(script->asked()[0].title, QStringLiteral("ReadOnly"));
    EXPECT_EQ(grd->TextMatrix(1, ppgColumns::ColReadOnly), QStringLiteral("True"));

    // A width that is no number stays in its editor with a message; the cell keeps its number.
    const QString width = grd->TextMatrix(1, ppgColumns::ColWidth);
    // The same text field now serves the Width cell.
    ASSERT_TRUE(page->txtEdi->isVisible());
    page->txtEdi->setText(QStringLiteral("wide"));
    script->answer(vbOK);
    grd->setCol(ppgColumns::ColCaption);
    ASSERT_EQ(script->asked().size(), 2u);
    EXPECT_EQ(script->asked()[1].style & vbExclamation, vbExclamation);
    EXPECT_EQ(grd->TextMatrix(1, ppgColumns::ColWidth), width);
    // The move to Caption was refused, so the current column is Width again and the wrong text can
    // still be corrected.
    EXPECT_EQ(grd->Col(), int(ppgColumns::ColWidth));
    EXPECT_TRUE(page->editorShown());
    EXPECT_EQ(page->txtEdi->Text(), QStringLiteral("wide"));

    // A number, or nothing, is taken.
    page->txtEdi->setText(QStringLiteral("1800"));
    grd->setCol(ppgColumns::ColCaption);
    EXPECT_EQ(grd->TextMatrix(1, ppgColumns::ColWidth), QStringLiteral("1800"));
    // The count is still 2: a valid number raises no message.
    EXPECT_EQ(script->asked().size(), 2u);
    page->txtEdi->setText(QStringLiteral("Number"));
    // Leaving Caption stores its text, and the Field column then brings up the combo box in place
    // of the text field.
    grd->setCol(ppgColumns::ColField);
    EXPECT_EQ(grd->TextMatrix(1, ppgColumns::ColCaption), QStringLiteral("Number"));
    EXPECT_TRUE(page->cboFieldName->isVisible());
    page->cboFieldName->setEditText(QStringLiteral("city"));
    grd->setCol(ppgColumns::ColCaption);
    EXPECT_EQ(grd->TextMatrix(1, ppgColumns::ColField), QStringLiteral("city"));
    EXPECT_FALSE(page->cboFieldName->isVisible());
}

// The Caption and Width cells are edited in the library's text field as texts, the ReadOnly cell in the
// same field typed as a Boolean; a word typed there is stored as the Boolean it stands for, and Tab
// goes on to the next cell.
TEST_F(ColumnsPage, TheReadOnlyCellIsEditedAsABoolean)
{
    addDesignTable(QStringLiteral("tbvCustomers"), {{"id"}, {"name"}});
    ppgColumns *page = open();
    FlexGrid *grd = page->grd;
    ScopedScriptedPresenter script;
    // The search goes by name and type together, so a widget of this name but of another class
    // gives null and stops the test at the next line.
    auto *editor = page->findChild<txt *>(QStringLiteral("txtEdi"));
    ASSERT_NE(editor, nullptr) << "the cells are edited in a plain line edit";
    grd->setRow(1);
    const struct
    {
        int col;
        int32_t varType;
    } kinds[] = {{ppgColumns::ColCaption, vbString},
                 {ppgColumns::ColWidth, vbString},
                 {ppgColumns::ColReadOnly, vbBoolean}};
    for (const auto &k : kinds) {
        grd->setCol(k.col);
        EXPECT_TRUE(editor->isVisible()) << k.col;
        EXPECT_EQ(editor->VarType(), k.varType) << k.col;
    }
    // The stored text is always True or False, whatever word was typed.
    const struct
    {
        const char *typed, *stored;
    } words[] = {{"ja", "True"}, {"nein", "False"}, {"1", "True"}, {"f", "False"}};
    for (const auto &w : words) {
        SCOPED_TRACE(w.typed);
        // From the second word on, this comes back from the Format column, where Tab left the
        // cursor, and so opens the editor afresh.
        grd->setCol(ppgColumns::ColReadOnly);
        ASSERT_TRUE(editor->isVisible());
        // Selecting the whole text makes the typed keys replace it; otherwise the new word would
        // be mixed with the text already in the editor.
        editor->setSelStart(0);
        editor->setSelLength(int32_t(editor->Text().size()));
        QTest::keyClicks(editor->textBox(), QString::fromLatin1(w.typed));
        QTest::keyClick(editor->textBox(), Qt::Key_Tab);
        // Format is the column after ReadOnly, so Tab has both stored the word and moved on by one
        // cell.
        EXPECT_EQ(grd->Col(), int(ppgColumns::ColFormat));
        EXPECT_EQ(grd->TextMatrix(1, ppgColumns::ColReadOnly), QString::fromLatin1(w.stored));
    }
    EXPECT_TRUE(script->asked().empty());
    page->ApplyChanges();
    // The last word typed was "f", so False is what applying writes.
    EXPECT_FALSE(page->table()->Columns()->Item(Variant(int16_t(1)))->ReadOnly());
}

TEST_F(ColumnsPage, TheFieldListComesFromTheMembersRealColumns)
{
    // The table has a single column, so the four names in the list can only come from the data
    // member.
    addDesignTable(QStringLiteral("tbvCustomers"), {{"name"}});
    ppgColumns *page = open();
    QStringList listed;
    for (int i = 0; i < page->cboFieldName->count(); ++i)
        listed << page->cboFieldName->itemText(i);
    EXPECT_EQ(listed, QStringList({"id", "name", "city", "balance"}));

    // The proposal is the first field after the row above that no row names, else the first of all.
    FlexGrid *grd = page->grd;
    grd->setCol(ppgColumns::ColNumber);
    struct Case
    {
        // The Field cells from row 1 on, and below them the current row, which may lie one past
        // the last of these.
        QStringList rows;
        int current;
        const char *proposal;
    };
    // With name above, the search goes on to city. With balance above, nothing follows, so it
    // starts over and finds id. Row 1 has only the captions above it, and "gone" is no field of
    // the source, so both begin at the first field. When all four are named the proposal is empty.
    const Case cases[] = {
        {{"name"}, 2, "city"},
        {{"id", "city"}, 3, "balance"},
        {{"balance"}, 2, "id"},
        {{"city"}, 1, "id"},
        {{"id", "name", "city", "balance"}, 4, ""},
        {{"gone"}, 2, "id"},
    };
    for (const Case &c : cases) {
        // One row more than the names, for the captions. Rows left from a longer case before are
        // cut off here.
        grd->setRows(c.rows.size() + 1);
        for (int r = 1; r <= c.rows.size(); ++r)
            grd->setTextMatrix(r, ppgColumns::ColField, c.rows.at(r - 1));
        // Where the current row lies below the named ones, an empty row is added so that setRow
        // has a row to go to.
        grd->setRows(std::max<int>(grd->Rows(), c.current + 1));
        grd->setRow(c.current);
        EXPECT_EQ(page->NextMissingField(), QString::fromLatin1(c.proposal))
            << c.rows.join(u',').toStdString();
    }

    // Complete appends every field no row names, each after the one the row above names.
    grd->setRows(2);
    grd->setTextMatrix(1, ppgColumns::ColField, QStringLiteral("name"));
    grd->setRow(1);
    page->cmdComplete->click();
    // Starting from name, the search gives city, then balance, and then starts over to find id,
    // which therefore comes last although it is the source's first field.
    EXPECT_EQ(fields(grd), QStringList({"name", "city", "balance", "id"}));
    EXPECT_EQ(rowText(grd, 4), QStringLiteral("4|id|||||None"));
    EXPECT_TRUE(page->Changed());
}

TEST_F(ColumnsPage, ARecordSourceWithoutDataMemberOffersNoFieldNames)
{
    tbv *t = addDesignTable(QStringLiteral("tbvCustomers"), {{"name"}}, QString());
    t->setRecordSource(QStringLiteral("SELECT * FROM customers"));
    ScopedScriptedPresenter script;
    // The answer has to be ready before open(), because the message appears while the page is
    // being opened.
    script->answer(vbOK);
    ppgColumns *page = open();
    ASSERT_EQ(script->asked().size(), 1u);
    EXPECT_TRUE(script->asked()[0].prompt.startsWith(
        QStringLiteral("Choosing field names from the combo box is currently not supported when using "
                       "RecordSource property.")));
    EXPECT_EQ(script->asked()[0].style & vbInformation, vbInformation);
    EXPECT_EQ(page->cboFieldName->count(), 0);
    // With an empty field list there is nothing to add, so the one row stays as it was.
    page->cmdComplete->click();
    EXPECT_EQ(fields(page->grd), QStringList({"name"}));
}

TEST_F(ColumnsPage, CopyEnumAppliesFirstAndCopiesLineFeedsOnly)
{
    // EnumText reads the table's columns and numbers them by position from 1. A name with a space
    // goes into the text unchanged.
    tbv *t = addDesignTable(QStringLiteral("tbvCustomers"), {{"id"}, {"first name"}});
    EXPECT_EQ(ppgColumns::EnumText(*t),
              QStringLiteral("Private Enum eCol\n\tid = 1\n\tfirst name = 2\nEnd enum\n"));
    ppgColumns *page = open();
    page->grd->setCol(ppgColumns::ColNumber);
    page->grd->setTextMatrix(1, ppgColumns::ColField, QStringLiteral("no"));
    // The cell was set from code and not through an editor, so the page is marked as changed by
    // hand.
    page->setChanged(true);
    ScopedScriptedPresenter script;
    script->answer(vbOK);
    page->cmdCopyEnum->click();
    // The text comes from the table, so finding "no" in place of "id" shows that the page was
    // applied before the text was made.
    EXPECT_EQ(Clipboard::GetText(),
              QStringLiteral("Private Enum eCol\n\tno = 1\n\tfirst name = 2\nEnd enum\n"));
    ASSERT_EQ(script->asked().size(), 1u);
    EXPECT_EQ(
        script->asked()[0].prompt,
        QStringLiteral(
            "Enum code for this tbv has been copied to the clipboard. You may paste it into your code."));
    EXPECT_FALSE(page->Changed());
}
