// The format panel on both pages and the text field's format page: the summaries of formats, each
// page's kinds and what it shows of a format, both option-list forms read and written, value cells kept
// as literals, the columns page's Format cell, and the format page through the host and its bag.
#include "PagesFixture.h"

#include "Column.h"
#include "Columns.h"
#include "ComServer.h"
#include "Conversions.h"
#include "Convert.h"
#include "FlexGrid.h"
#include "FormatEditor.h"
#include "FormatSummary.h"
#include "Locale.h"
#include "Presenter.h"
#include "StdDataFormat.h"
#include "grd.h"
#include "optChoices.h"
#include "ppgColumns.h"
#include "ppgTxtFormat.h"
#include "txt.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// Values left out stay default Variants, which the summary shows as Empty. The first day of the
// week and first week of the year are not set here, so a test that needs them sets them on the
// result.
std::shared_ptr<StdDataFormat> makeFormat(int type, const QString &text, const Variant &trueValue = {},
                                          const Variant &falseValue = {}, const Variant &nullValue = {})
{
    auto f = std::make_shared<StdDataFormat>();
    f->setType(type);
    f->setFormat(text);
    f->setTrueValue(trueValue);
    f->setFalseValue(falseValue);
    f->setNullValue(nullValue);
    return f;
}

// The saved form of an option list as the columns page writes it: entries and pairs from 1.
Variant savedList(const std::vector<std::pair<QString, Variant>> &entries)
{
    // Every entry becomes a two-element array, label at 1 and value at 2, inside an outer array
    // that also starts at 1. strSavCvar turns the nested array into one storable value, which the
    // tests pass as the format's true value.
    std::vector<Variant> rows;
    for (const auto &[text, value] : entries)
        rows.emplace_back(SafeArray::fromList({Variant(text), value}, 1));
    return Variant(Convert::instance().strSavCvar(Variant(SafeArray::fromList(rows, 1))));
}

// Row numbers run from 1 to Rows() inclusive, because this grid counts entries only. The FlexGrid
// of the pages counts its header row too, so the two loops are not interchangeable.
QStringList gridEntries(grd *g)
{
    QStringList out;
    for (int r = 1; r <= g->Rows(); ++r)
        out << g->Text(r, 1) + u'=' + g->Text(r, 2);
    return out;
}

// The entries a text field offers for a format, as label=literal.
QStringList listEntries(const StdDataFormat &f)
{
    // Type, text and true value all go to the parser because the entries can sit in two places: in
    // the true value when the text is plain Options, or in the text itself, as in Options("x",2).
    const OptionChoices::OptionList list =
        OptionChoices::ParseOptionList(f.Type(), f.Format(), f.TrueValue());
    QStringList out;
    // Captions and values are parallel lists, so one index serves both. Values are turned back
    // into literals, which keeps the text "5" distinct from the number 5 in a comparison.
    for (size_t i = 0; i < list.captions.size(); ++i)
        out << CStr(list.captions[i]) + u'=' + Convert::instance().strBasicCvar(list.values[i]);
    return out;
}

// Stops at the first failing statement, as the columns page does, and counts the failures.
int failures = 0;
// The counter is shared by the tests of this file and is not reset here. A test that checks it has
// to set it to 0 just before its ShowFormat call.
const FormatEditor::Step stopAtFirst = [](const std::function<void()> &step) {
    const bool done = goPast("the caller reads the failure from Err", step);
    failures += done ? 0 : 1;
    return done;
};

// What a developer does to set the entry count: types it and leaves the field.
void typeCount(FormatEditor *editor, int count)
{
    enterText(editor->txtListCount, editor->cboFType, QString::number(count));
}

// Tests get an editor in one of two ways: panel() puts it alone in a bare window, while
// openFormatPage() or openHost() shows it as part of a page in the host dialog. The fixture keeps
// the window or the host alive for the length of the test.
class FormatPanel : public PagesTest
{
protected:
    // A second call replaces m_window and so destroys the editor returned before, along with its
    // child controls. Pointers from the earlier call must not be used afterwards, so a test that
    // needs something from the old editor has to read it first.
    FormatEditor *panel(FormatEditor::Page page)
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(600, 300);
        // The window is the parent and deletes the editor, so callers must not delete the returned
        // pointer.
        auto *editor = new FormatEditor(page, m_window.get());
        m_window->show();
        // Visibility and focus are both tested later. A child widget reports itself visible only
        // while its window is shown, and focus moves between fields need an active window.
        QApplication::setActiveWindow(m_window.get());
        processEvents();
        return editor;
    }
    void TearDown() override
    {
        // The host and the window go before the base class cleans up, so a host is destroyed while
        // the controls it was opened on are still there.
        m_host.reset();
        m_window.reset();
        PagesTest::TearDown();
    }
    // The name matters beyond this call: the host files the control's property bag under it, and a
    // test asks for the bag by the same name.
    Extender *addTextField(const QString &name)
    {
        Extender *e = Controls::of(m_design).Add(com::makeWidgetObject<txt>(), name, nullptr);
        e->setVisible(true);
        processEvents();
        return e;
    }
    // The host is kept in m_host because it holds the page. Opening another one replaces it, and
    // pages obtained earlier go with it. The cast is unchecked, but a null page stays null, so the
    // caller can test for it.
    ppgTxtFormat *openFormatPage(Extender *e)
    {
        m_host = std::make_unique<PageHost>(QList<Extender *>{e});
        m_host->show();
        QApplication::setActiveWindow(m_host.get());
        processEvents();
        return static_cast<ppgTxtFormat *>(m_host->page(QStringLiteral("Format")));
    }
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<PageHost> m_host;
};

} // namespace

TEST(FormatSummaries, SumUpEachTypeAndValue)
{
    // The locale is fixed so that texts such as #1/2/2024# and 1.5 do not depend on the settings
    // of the machine that runs the test.
    setUserLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    const Variant day = Variant::date(45293.0); // 1/2/2024
    struct Case
    {
        std::shared_ptr<StdDataFormat> format;
        int firstDay, firstWeek;
        const char *summary;
    };
    // Type 0 gives None even with a text set. Type 1 gives the text, and the quoted form with both
    // numbers appears even when the first is 0, as in "ww", 0, 3. Types 4 and 5 list the true,
    // false and null values in that order and leave out the format text; quotes inside a value are
    // not doubled. Types 2 and 6 give a question mark.
    const Case cases[] = {
        {makeFormat(0, "dd"), 0, 0, "None"},
        {makeFormat(1, "#,##0.00"), 0, 0, "#,##0.00"},
        {makeFormat(1, "Options", savedList({{"a", 1}})), 0, 0, "Options"},
        {makeFormat(1, "Options(\"-\",False)"), 0, 0, "Options(\"-\",False)"},
        {makeFormat(1, "ww"), 2, 1, "\"ww\", 2, 1"},
        {makeFormat(1, "ww"), 0, 3, "\"ww\", 0, 3"},
        {makeFormat(4, "", Variant(QStringLiteral("J")), Variant(QStringLiteral("N")), Variant::null()), 0, 0,
         "Chk(\"J\", \"N\", Null)"},
        {makeFormat(5, "x", Variant(true), Variant(), day), 0, 0, "Chk(True, Empty, #1/2/2024#)"},
        {makeFormat(5, "", Variant(QStringLiteral("say \"hi\"")), Variant(1.5), Variant(int32_t(0))), 0, 0,
         "Chk(\"say \"hi\"\", 1.5, 0)"},
        {makeFormat(2, "x"), 0, 0, "?"},
        {makeFormat(6, "x"), 0, 0, "?"},
    };
    for (const Case &c : cases) {
        // makeFormat has no parameters for these two, so they are set for every case, 0 included.
        c.format->setFirstDayOfWeek(c.firstDay);
        c.format->setFirstWeekOfYear(c.firstWeek);
        EXPECT_EQ(FormatSummary(*c.format), QString::fromUtf8(c.summary)) << c.summary;
    }
}

TEST_F(FormatPanel, EachPageOffersItsKindsAndShowsTheControlsOfTheChosenOne)
{
    struct Case
    {
        FormatEditor::Page page;
        QStringList items;
        QList<int> types;
    };
    // Custom, Date/Time and Options all carry type 1, so the type alone cannot tell these kinds
    // apart. Code that wants one of them has to select by index. The Checkbox kind, type 5, is on
    // the columns page only, which shifts the later kinds by one place there.
    const Case cases[] = {
        {FormatEditor::ColumnsPage, {"None", "Custom", "Checkbox", "Date/Time", "Options"}, {0, 1, 5, 1, 1}},
        {FormatEditor::FormatPage, {"None", "Custom", "Date/Time", "Options"}, {0, 1, 1, 1}},
    };
    for (const Case &c : cases) {
        FormatEditor *editor = panel(c.page);
        QStringList items;
        QList<int> types;
        for (int i = 0; i < editor->cboFType->count(); ++i) {
            items << editor->cboFType->itemText(i);
            types << editor->cboFType->itemData(i).toInt();
        }
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(types, c.types);
        // The close button is a null pointer on the format page, so code shared by both pages must
        // check it before use.
        EXPECT_EQ(editor->picClose != nullptr, c.page == FormatEditor::ColumnsPage);
        for (int i = 0; i < editor->cboFType->count(); ++i) {
            // Changing the index from code is enough to switch the controls; no activated signal
            // is needed for that. With None chosen, every check below expects a hidden control.
            editor->cboFType->setCurrentIndex(i);
            const QString kind = items.at(i);
            EXPECT_EQ(editor->txtFormat->isVisible(), kind == "Custom") << qPrintable(kind);
            EXPECT_EQ(editor->cboDateTimeFormat->isVisible(), kind == "Date/Time") << qPrintable(kind);
            EXPECT_EQ(editor->grdOptList->isVisible(), kind == "Options") << qPrintable(kind);
            EXPECT_EQ(editor->txtListCount->isVisible(), kind == "Options") << qPrintable(kind);
            // The three slots are the false, true and null value, at index 0, 1 and 2. This
            // differs from the order in makeFormat and in the summary, which start with the true
            // value.
            for (int b = 0; b < 3; ++b) {
                EXPECT_EQ(editor->txtBool[b]->isVisible(), kind == "Checkbox") << qPrintable(kind);
                EXPECT_EQ(editor->cboBoolType[b]->isVisible(), kind == "Checkbox") << qPrintable(kind);
            }
        }
        // A type the list does not offer leaves it without selection.
        FormatEditor::SelectByItemData(editor->cboFType, 4);
        // The loop above left the last kind selected, so -1 shows that an unknown type clears the
        // selection instead of keeping the old one. Type 4 is summed up like type 5 but has no
        // item in either list.
        EXPECT_EQ(editor->cboFType->currentIndex(), -1);
    }
}

TEST_F(FormatPanel, ShowingAFormatChoosesItsKindAndLoadsBothOptionListForms)
{
    setUserLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    // One value is a Boolean and one a string, so the expected entries show both spellings: True
    // without quotes and "n" with them.
    const Variant saved = savedList({{"Yes", Variant(true)}, {"No", Variant(QStringLiteral("n"))}});
    const QString literal = QStringLiteral("Options(\"-\",False,\"Nullable\",True)");
    struct Case
    {
        FormatEditor::Page page;
        std::shared_ptr<StdDataFormat> format;
        // The position in the list of that page, not a number of the kind: Options is 4 on the
        // columns page and 3 on the format page. -1 means that no kind is selected.
        int kindIndex;
        QString dateFormat; // empty: not a named format
        QStringList entries;
    };
    const auto C = FormatEditor::ColumnsPage;
    const auto F = FormatEditor::FormatPage;
    // Names of date formats are matched with their case: Long Date selects Date/Time, while long
    // date is taken for a custom text. The saved option list is read by both pages, the literal
    // one by the format page alone.
    const Case cases[] = {
        {C, makeFormat(1, "Long Date"), 3, "Long Date", {}},
        {F, makeFormat(1, "Short Time"), 2, "Short Time", {}},
        {C, makeFormat(1, "long date"), 1, {}, {}},
        {C, makeFormat(1, "Options", saved), 4, {}, {"Yes=True", "No=\"n\""}},
        {F, makeFormat(1, "Options", saved), 3, {}, {"Yes=True", "No=\"n\""}},
        // The columns page takes a literal list for a custom format text.
        {C, makeFormat(1, literal), 1, {}, {}},
        {F, makeFormat(1, literal), 3, {}, {"-=False", "Nullable=True"}},
        // Three parts give one entry; a comma inside quotes belongs to its label.
        {F, makeFormat(1, "Options(\"a, b\",1,\"c\")"), 3, {}, {"a, b=1"}},
        {F, makeFormat(1, "Options( \"x\", 2)"), 3, {}, {"x=2"}},
        // A text that reads like a number shows as it stands; other values keep their literal.
        {F,
         makeFormat(1, "Options(\"five\",\"5\",\"day\",#1/2/2024#,\"none\",Null)"),
         3,
         {},
         {"five=5", "day=#1/2/2024#", "none=Null"}},
        {F, makeFormat(1, "Options()"), 3, {}, {}},
        {F, makeFormat(5, ""), -1, {}, {}},
        {C, makeFormat(5, ""), 2, {}, {}},
        {C, makeFormat(4, ""), -1, {}, {}},
        {C, makeFormat(0, ""), 0, {}, {}},
    };
    for (const Case &c : cases) {
        const QString label = c.format->Format() + u'/' + QString::number(c.page);
        // A new editor for every case, so that entries or a selection left by the case before
        // cannot make this one pass.
        FormatEditor *editor = panel(c.page);
        failures = 0;
        editor->ShowFormat(*c.format, stopAtFirst);
        EXPECT_EQ(failures, 0) << qPrintable(label);
        EXPECT_EQ(editor->cboFType->currentIndex(), c.kindIndex) << qPrintable(label);
        // The text box receives the format text whatever kind is chosen, even while it is hidden.
        EXPECT_EQ(editor->txtFormat->Text(), c.format->Format()) << qPrintable(label);
        if (!c.dateFormat.isEmpty()) {
            EXPECT_EQ(editor->cboDateTimeFormat->currentText(), c.dateFormat) << qPrintable(label);
        }
        // The grid and the count are compared for the Options kind only, so the empty entry lists
        // of the other cases state nothing about the grid. For Options() the count must read 0.
        if (c.kindIndex == editor->kindIndex(FormatEditor::KindOptions)) {
            EXPECT_EQ(gridEntries(editor->grdOptList), c.entries) << qPrintable(label);
            EXPECT_EQ(editor->txtListCount->Text(), QString::number(c.entries.size())) << qPrintable(label);
        }
    }
}

TEST_F(FormatPanel, CheckBoxValuesShowWithTheirTypesAndAreWrittenBackTyped)
{
    FormatEditor *editor = panel(FormatEditor::ColumnsPage);
    int changes = 0;
    // Connected before ShowFormat, so that a change reported while the values are merely being
    // loaded would be counted as well.
    QObject::connect(editor, &FormatEditor::markChanged, [&] { ++changes; });
    // The arguments are the true, false and null value: J, a 16-bit 0 and Null. In the editor's
    // arrays they land at index 1, 0 and 2.
    auto format = makeFormat(5, "kept", Variant(QStringLiteral("J")), Variant(int16_t(0)), Variant::null());
    editor->ShowFormat(*format, stopAtFirst);
    EXPECT_EQ(editor->cboBoolType[1]->currentText(), QStringLiteral("String"));
    EXPECT_EQ(editor->txtBool[1]->Text(), QStringLiteral("J"));
    // A 16-bit integer has no type item.
    EXPECT_EQ(editor->cboBoolType[0]->currentIndex(), -1);
    EXPECT_EQ(editor->cboBoolType[2]->currentText(), QStringLiteral("Null"));
    EXPECT_EQ(changes, 0);

    // Written back unchanged, nothing counts as a change and every value keeps its type.
    editor->WriteBack(*format);
    EXPECT_EQ(changes, 0);
    // The false value has no matching type item, yet it must come back as 0 and still as a 16-bit
    // integer. Writing back must therefore not convert a value whose type list has no selection.
    EXPECT_EQ(FormatSummary(*format), QStringLiteral("Chk(\"J\", 0, Null)"));
    EXPECT_EQ(format->FalseValue().vt(), vbInteger);

    // The type list decides how the text beside it is stored, so every new value is set together
    // with its type.
    editor->cboBoolType[0]->setCurrentIndex(editor->cboBoolType[0]->findText(QStringLiteral("Bool")));
    editor->txtBool[0]->letValue(Variant(false));
    editor->cboBoolType[2]->setCurrentIndex(editor->cboBoolType[2]->findText(QStringLiteral("Number")));
    // The value goes in as the text 7 and is expected back as the number 7.0, because the type
    // beside it says Number.
    editor->txtBool[2]->letValue(Variant(QStringLiteral("7")));
    editor->WriteBack(*format);
    // Only that something was reported is checked. How many signals one edit raises is left open.
    EXPECT_GT(changes, 0);
    EXPECT_EQ(format->Type(), 5);
    EXPECT_EQ(format->FalseValue(), Variant(false));
    EXPECT_EQ(format->NullValue(), Variant(7.0));
    EXPECT_EQ(format->Format(), QStringLiteral("kept")) << "a check-box format keeps its old format text";

    // Another kind writes only its own part.
    editor->cboFType->setCurrentIndex(editor->kindIndex(FormatEditor::KindCustom));
    editor->txtFormat->letValue(Variant(QStringLiteral("0.0")));
    editor->WriteBack(*format);
    EXPECT_EQ(format->Type(), 1);
    EXPECT_EQ(format->Format(), QStringLiteral("0.0"));
    // Choosing Custom changed the type to 1 and replaced the text, but the check-box value J is
    // still stored in the format.
    EXPECT_EQ(format->TrueValue(), Variant(QStringLiteral("J")));
}

TEST_F(FormatPanel, OptionValueCellsAreKeptAsLiteralsAndBothFormsAreWritten)
{
    setUserLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Case
    {
        const char *typed;
        int col;
        const char *shown;
    };
    // In column 2, abc is not a literal and gets quotes, while 5 and True stay as typed; labels in
    // column 1 are left alone. The order counts: the last entry for each column stays in row 1, so
    // it ends as a, b with True, which the literal list below expects.
    const Case cases[] = {
        {"abc", 2, "\"abc\""}, {"5", 2, "5"}, {"True", 2, "True"}, {"abc", 1, "abc"}, {"a, b", 1, "a, b"},
    };
    FormatEditor *editor = panel(FormatEditor::FormatPage);
    grd *g = editor->grdOptList;
    // An empty literal list selects the Options kind without adding rows. The count field is
    // visible for that kind only, so this has to come before typeCount.
    editor->ShowFormat(*makeFormat(1, "Options()"), stopAtFirst);
    typeCount(editor, 3);
    ASSERT_EQ(g->Rows(), 3);
    for (const Case &c : cases) {
        // Row and column are set anew for every case, because the step that commits the cell moves
        // the grid to row 2.
        g->setRow(1);
        g->setCol(c.col);
        ASSERT_TRUE(g->plainEditor()->isVisible()) << c.typed;
        // Selecting the old text makes the typed keys replace it. Without this, 5 would be added
        // to the "abc" of the case before.
        g->plainEditor()->selectAll();
        QTest::keyClicks(g->plainEditor(), QString::fromUtf8(c.typed));
        // Moving on commits the cell.
        g->setRow(2);
        processEvents();
        EXPECT_EQ(g->Text(1, c.col), QString::fromUtf8(c.shown)) << c.typed;
    }
    // Leaving the grid commits its open cell.
    editor->cboFType->setFocus();
    processEvents();
    EXPECT_FALSE(g->editorOpen());
    // Rows 2 and 3 are filled directly, past the cell editor, so the value cells have to be given
    // as finished literals, quotes included.
    g->setText(2, 1, QStringLiteral("day"));
    g->setText(2, 2, QStringLiteral("#1/2/2024#"));
    g->setText(3, 1, QStringLiteral("number text"));
    // The leading blank is there on purpose: the list below has the value as "5" without it, and
    // still as a text in quotes.
    g->setText(3, 2, QStringLiteral(" \"5\""));
    // Labels are put in quotes, while value cells are copied in as the literals they already are.
    // That is why the comma in a, b does not split the entry.
    EXPECT_EQ(editor->LiteralOptionList(),
              QStringLiteral("Options(\"a, b\",True,\"day\",#1/2/2024#,\"number text\",\"5\")"));

    // The format page writes the literal form, the columns page the saved form; both read the same.
    auto literal = makeFormat(1, "Options", savedList({{"old", 1}}));
    editor->cboFType->setCurrentIndex(editor->kindIndex(FormatEditor::KindOptions));
    // The format starts with the saved form, so this also shows that the plain word Options is
    // replaced by the full literal text.
    editor->WriteBack(*literal);
    EXPECT_EQ(literal->Format(), editor->LiteralOptionList());
    // This call destroys the first editor, so editor and g must not be used from here on.
    FormatEditor *columns = panel(FormatEditor::ColumnsPage);
    columns->ShowFormat(*literal, stopAtFirst);
    EXPECT_EQ(columns->cboFType->currentIndex(), columns->kindIndex(FormatEditor::KindCustom));
    // The literal text was taken for a custom format, so the Options kind has to be chosen by hand
    // before a count can be typed.
    columns->cboFType->setCurrentIndex(columns->kindIndex(FormatEditor::KindOptions));
    typeCount(columns, 2);
    columns->grdOptList->setText(1, 1, QStringLiteral("a, b"));
    columns->grdOptList->setText(1, 2, QStringLiteral("True"));
    columns->grdOptList->setText(2, 1, QStringLiteral("day"));
    columns->grdOptList->setText(2, 2, QStringLiteral("#1/2/2024#"));
    auto saved = makeFormat(1, "");
    columns->WriteBack(*saved);
    // The saved form leaves just the word Options in the text. The entries are in the true value,
    // which listEntries passes to the parser.
    EXPECT_EQ(saved->Format(), QStringLiteral("Options"));
    const QStringList expected = {"a, b=True", "day=#1/2/2024#"};
    EXPECT_EQ(listEntries(*saved), expected);
    EXPECT_EQ(listEntries(*makeFormat(1, "Options(\"a, b\",True,\"day\",#1/2/2024#)")), expected)
        << "the text field keeps a comma inside a quoted label";

    // An emptied grid stores an empty list, not the entries it had before.
    typeCount(columns, 0);
    columns->WriteBack(*saved);
    // The format held two entries a moment ago. Had the write skipped an empty grid, both would
    // still be listed here.
    EXPECT_EQ(listEntries(*saved), QStringList());
    failures = 0;
    // The empty list must also load again without a failing step, unlike a stored value that is no
    // list at all.
    columns->ShowFormat(*saved, stopAtFirst);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(columns->grdOptList->Rows(), 0);
}

TEST_F(FormatPanel, TheColumnsPageEditsARowsFormatInItsFormatCell)
{
    tbv *t = addDesignTable(QStringLiteral("tbvCustomers"), {{"id"}, {"name"}});
    t->Columns()->Item(Variant(int16_t(2)))->DataFormat()->setType(1);
    t->Columns()->Item(Variant(int16_t(2)))->DataFormat()->setFormat(QStringLiteral("Options"));
    // A plain string is no saved list, so the format of the second column cannot be read. The test
    // uses it further down, after the first row has been edited.
    t->Columns()->Item(Variant(int16_t(2)))->DataFormat()->setTrueValue(Variant(QStringLiteral("no list")));
    m_host = openHost(QStringLiteral("tbvCustomers"));
    QApplication::setActiveWindow(m_host.get());
    auto *page = static_cast<ppgColumns *>(m_host->page(QStringLiteral("Columns")));
    FlexGrid *grid = page->grd;
    // This local name hides the fixture's panel() method; the editor here belongs to the page and
    // has no window of its own.
    FormatEditor *panel = page->picFormat;

    grid->setRow(1);
    grid->setCol(ppgColumns::ColFormat);
    ASSERT_TRUE(panel->isVisible());
    // The grid's focus frame is off while the panel is open and goes back to 2 when it closes.
    EXPECT_EQ(grid->FocusRect(), 0);
    EXPECT_FALSE(page->Changed()) << "opening the panel is no change";
    panel->cboFType->setCurrentIndex(panel->kindIndex(FormatEditor::KindOptions));
    typeCount(panel, 2);
    panel->grdOptList->setText(1, 1, QStringLiteral("one"));
    panel->grdOptList->setText(1, 2, QStringLiteral("1"));
    panel->grdOptList->setText(2, 1, QStringLiteral("two"));
    panel->grdOptList->setText(2, 2, QStringLiteral("2"));
    EXPECT_TRUE(page->Changed());
    // Entering another cell writes the panel back and closes it.
    grid->setCol(ppgColumns::ColCaption);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(grid->FocusRect(), 2);
    // The cell shows the summary of the format, which for a saved list is just the word Options
    // without the entries.
    EXPECT_EQ(grid->TextMatrix(1, ppgColumns::ColFormat), QStringLiteral("Options"));

    // A stored list that does not read leaves the panel closed and its grid empty.
    grid->setRow(2);
    grid->setCol(ppgColumns::ColFormat);
    EXPECT_FALSE(panel->isVisible());
    // The panel held the two entries of row 1 just before, so an empty grid shows that nothing of
    // them is left over for row 2.
    EXPECT_EQ(panel->grdOptList->Rows(), 0);
    grid->setCol(ppgColumns::ColCaption);

    // The close button ends the edit as well.
    grid->setRow(1);
    grid->setCol(ppgColumns::ColFormat);
    ASSERT_TRUE(panel->isVisible());
    // Apply has not been clicked yet, so the entries come back from the page's working copy and
    // not from the table's column.
    EXPECT_EQ(gridEntries(panel->grdOptList), QStringList({"one=1", "two=2"}));
    panel->picClose->click();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(page->editorShown());

    m_host->applyButton()->click();
    const StdDataFormat &stored = *t->Columns()->Item(Variant(int16_t(1)))->DataFormat();
    EXPECT_EQ(stored.Format(), QStringLiteral("Options"));
    EXPECT_EQ(listEntries(stored), QStringList({"one=1", "two=2"}));
}

TEST_F(FormatPanel, TheFormatPageReadsAtEverySelectionAndWritesTheFieldsFormat)
{
    setUserLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    Extender *e = addTextField(QStringLiteral("txtState"));
    e->setDataFormat(makeFormat(1, "Options", savedList({{"a, b", 1}, {"c", Variant(QStringLiteral("5"))}})));
    EXPECT_EQ(PageHost::pagesFor(e->object()), QStringList({"Format", "Bindings"}));
    ppgTxtFormat *page = openFormatPage(e);
    ASSERT_NE(page, nullptr);
    FormatEditor *editor = page->editor();
    EXPECT_EQ(editor->cboFType->currentIndex(), 3);
    // The saved string 5 is shown in quotes, which tells it from a number: the value of the first
    // entry, a real 1, has none.
    EXPECT_EQ(gridEntries(editor->grdOptList), QStringList({"a, b=1", "c=\"5\""}));
    EXPECT_FALSE(page->Changed());
    EXPECT_FALSE(m_host->applyEnabled());

    // Applied here, a stored list is rewritten as literals.
    editor->cboFType->activated(editor->cboFType->currentIndex());
    // Qt emits activated when a user picks an item, not when code sets the index, so the test
    // emits it itself. Picking the kind already shown is enough to enable Apply.
    EXPECT_TRUE(m_host->applyEnabled());
    m_host->applyButton()->click();
    EXPECT_EQ(e->DataFormat()->Format(), QStringLiteral("Options(\"a, b\",1,\"c\",\"5\")"));
    EXPECT_FALSE(page->Changed());

    // Choosing another named format and nothing else is a change.
    e->DataFormat()->setFormat(QStringLiteral("Long Date"));
    // The format was changed behind the page's back, so the control is selected again to make the
    // page read it.
    m_host->setSelection({e});
    EXPECT_EQ(editor->cboFType->currentIndex(), 2);
    EXPECT_FALSE(page->Changed());
    editor->cboDateTimeFormat->setCurrentIndex(2);
    // Setting the index alone does not emit activated, so the signal that stands for the user's
    // choice is sent by hand.
    editor->cboDateTimeFormat->activated(2);
    EXPECT_TRUE(page->Changed());
    // Selecting the same control again reads its format anew, dropping the edit.
    m_host->setSelection({e});
    EXPECT_EQ(editor->cboDateTimeFormat->currentText(), QStringLiteral("Long Date"));
    EXPECT_FALSE(page->Changed());

    // A check-box format shows no kind here; applying leaves it as it was.
    e->DataFormat()->setType(5);
    m_host->setSelection({e});
    EXPECT_EQ(editor->cboFType->currentIndex(), -1);
    // Nothing was edited, and a click on a disabled button does nothing. The page is marked as
    // changed so that Apply really runs with no kind selected.
    page->setChanged(true);
    m_host->applyButton()->click();
    EXPECT_EQ(e->DataFormat()->Type(), 5);

    // OK writes the format into the field's bag; a field loaded from it has the same.
    e->DataFormat()->setType(1);
    e->DataFormat()->setFormat(QStringLiteral("0.00"));
    m_host->setSelection({e});
    // letValue sets the text from code; Change is then raised by hand to tell the page about the
    // edit, as typing would.
    editor->txtFormat->letValue(Variant(QStringLiteral("#,##0.00")));
    editor->txtFormat->Change();
    m_host->okButton()->click();
    EXPECT_EQ(e->DataFormat()->Format(), QStringLiteral("#,##0.00"));
    // The bag takes the way through text and back, so a value that does not survive being written
    // as text would be lost here.
    const PropertyBag bag = PropertyBag::fromText(m_host->bag(QStringLiteral("txtState")).toText());
    Form *reloaded = newForm(QStringLiteral("frmReloaded"));
    Extender *copy =
        Controls::of(reloaded).Add(com::makeWidgetObject<txt>(), QStringLiteral("txtState"), nullptr);
    PageHost::readBag(copy, bag);
    ASSERT_TRUE(copy->DataFormat());
    EXPECT_EQ(FormatSummary(*copy->DataFormat()), QStringLiteral("#,##0.00"));
    EXPECT_EQ(copy->DataFormat()->Type(), 1);
}

TEST_F(FormatPanel, AFormatPageThatCannotShowAFormatAsksTheDeveloper)
{
    Extender *e = addTextField(QStringLiteral("txtBroken"));
    e->setDataFormat(makeFormat(1, "Options", Variant(QStringLiteral("no list"))));
    // The watcher has to exist before the page is opened, because the dialog appears while the
    // page reads the format.
    ErrorDialogWatcher watcher(3);
    ppgTxtFormat *page = openFormatPage(e);
    EXPECT_EQ(watcher.count(), 1);
    // value(0) gives an empty string when no title was recorded, so a missing dialog fails the
    // check instead of crashing the test.
    EXPECT_TRUE(watcher.titles.value(0).endsWith(QStringLiteral("ppgTxtFormat")));
    EXPECT_EQ(page->editor()->grdOptList->Rows(), 0);
    // Failing to show a format is no edit; the page must not offer to write its empty grid back.
    EXPECT_FALSE(page->Changed());
}
