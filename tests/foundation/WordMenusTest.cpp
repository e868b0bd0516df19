/*
 * Checks the word menus with which the find and filter dialogs build a condition. A field's ADO
 * type gives a field kind, which together with the provider gives a template kind, and that picks
 * the templates offered for the field. A menu choice arrives as a command id that names a list and
 * an entry in it; WordLists turns it into a WordEntry, and InsertWord puts the entry's word into
 * the text and says what to select. The tests follow these steps one by one, mostly as tables of
 * input and expected result, so a change to a template, its position or the id layout shows up
 * here.
 */
#include "WordMenus.h"
#include "ProviderNames.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace wordMenus;

namespace {
// selStart and selLength refer to the whole resulting text, not to the inserted word.
QString selectionOf(const Insertion &i)
{
    return i.text.mid(i.selStart, i.selLength);
}
} // namespace

// "?" collects the types that fit none of the four known kinds. Such a field still gets templates,
// since TemplateKind turns "?" into "N".
TEST(WordMenus, FieldKindsByAdoType)
{
    const struct
    {
        const char *kind;
        std::vector<int> types;
    } cases[] = {
        {"N", {2, 3, 4, 5, 6, 14, 16, 17, 18, 19, 20, 21, 131}},
        {"D", {7, 133, 134, 135, 137}},
        {"T", {8, 129, 130, 200, 201, 202, 203}},
        {"B", {11}},
        {"?", {0, 9, 10, 12, 64, 72, 128, 136, 139, 204, 205}},
    };
    for (const auto &c : cases)
        for (const int type : c.types)
            EXPECT_EQ(FieldKind(type), QLatin1String(c.kind)) << type;
}

// Only a date field depends on the provider: "D" becomes "O", the kind whose templates wrap the
// date in TO_DATE, when writesDatesThroughToDate accepts the name. "B" and "?" have no templates
// of their own and borrow those of "N".
TEST(WordMenus, TemplateKindFollowsFieldKindAndOracleProviders)
{
    const struct
    {
        const char *fieldKind, *provider, *templateKind;
    } cases[] = {
        {"T", "MSDAORA.1", "T"},
        {"N", "MSDAORA.1", "N"},
        {"D", "MSDAORA.1", "O"},
        {"D", "MSDAORA", "O"},
        {"D", "msdaora.1", "D"}, // the name is compared with its case
        {"D", "OraOLEDB.Oracle.1", "D"},
        {"D", "", "D"}, // no connection
        {"D", "SQLite", "D"},
        {"B", "SQLite", "N"},
        {"?", "MSDAORA.1", "N"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TemplateKind(QLatin1String(c.fieldKind),
                               ado::writesDatesThroughToDate(QLatin1String(c.provider))),
                  QLatin1String(c.templateKind))
            << c.fieldKind << " " << c.provider;
}

// An id is menu * 4096 + entry, so list 2, entry 5 gives 2 * 4096 + 5 = 8197. Entry 4095 is the
// last that fits before the ids of the next list begin, and menuOf and entryOf must undo the sum
// exactly.
TEST(WordMenus, CommandIdsJoinListAndEntry)
{
    const struct
    {
        int menu, entry, id;
    } cases[] = {
        {0, 0, 0}, {1, 0, 4096}, {2, 0, 8192}, {3, 0, 12288},
        {0, 1, 1}, {1, 9, 4105}, {2, 5, 8197}, {0, 4095, 4095},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(commandId(c.menu, c.entry), c.id);
        EXPECT_EQ(menuOf(c.id), c.menu) << c.id;
        EXPECT_EQ(entryOf(c.id), c.entry) << c.id;
    }
}

// Every template leaves exactly its placeholder selected, so typing replaces it.
TEST(WordMenus, TemplatesSelectTheirPlaceholders)
{
    const QString toDate = QStringLiteral("TO_DATE(1,'date','yyyy-mm-dd')");
    const struct
    {
        QString word, kind, selected;
    } find[] = {
        {"=", "N", ""},
        {">", "N", ""},
        {"<", "N", ""},
        {"<>", "N", ""},
        {">=", "N", ""},
        {"<=", "N", ""},
        {"BETWEEN low AND high", "N", "low AND high"},
        {"IN (x,y,z )", "N", "x,y,z"},
        {"= 'text'", "T", "text"},
        {"> 'text'", "T", "text"},
        {"< 'text'", "T", "text"},
        {">= 'text'", "T", "text"},
        {"<= 'text'", "T", "text"},
        {"BETWEEN  'text' AND 'text'", "T", "'text' AND 'text'"},
        {"IN ('x','y','z' )", "T", "'x','y','z'"},
        {"LIKE 'text%'", "T", "text%"},
        {"= 'yyyy-mm-dd'", "D", "yyyy-mm-dd"},
        {"> 'yyyy-mm-dd'", "D", "yyyy-mm-dd"},
        {"< 'yyyy-mm-dd'", "D", "yyyy-mm-dd"},
        {">= 'yyyy-mm-dd'", "D", "yyyy-mm-dd"},
        {"<= 'yyyy-mm-dd'", "D", "yyyy-mm-dd"},
        {"BETWEEN  'yyyy-mm-dd' AND 'yyyy-mm-dd'", "D", "yyyy-mm-dd"},
        {"= " + toDate, "O", "date"},
        {"> " + toDate, "O", "date"},
        {"< " + toDate, "O", "date"},
        {">= " + toDate, "O", "date"},
        {"<= " + toDate, "O", "date"},
        {"BETWEEN " + toDate + " AND " + toDate, "O", "date"},
        {"IN (" + toDate + "," + toDate + "," + toDate + " )", "O", "date"},
    };
    const std::vector<WordEntry> &templates = RelOpTemplates(Dialog::Find);
    // The loop below indexes the expected table by the templates' count, so a difference in size
    // has to stop the test here.
    ASSERT_EQ(templates.size(), std::size(find));
    for (size_t i = 0; i < templates.size(); ++i) {
        EXPECT_EQ(templates[i].word, find[i].word) << i;
        EXPECT_EQ(templates[i].kind, find[i].kind) << i;
        // Inserted into an empty text, a word gets no separator on either side, so the result must
        // equal the template itself.
        const Insertion ins = InsertWord(QString(), 0, 0, templates[i], QStringLiteral(" "));
        EXPECT_EQ(ins.text, find[i].word);
        EXPECT_EQ(selectionOf(ins), find[i].selected) << find[i].word.toStdString();
    }
    // Where a placeholder occurs twice, the first one is selected.
    const Insertion between = InsertWord(QString(), 0, 0, templates[21], QStringLiteral(" "));
    // Both dates read the same, so the selected text alone cannot tell which one was taken. The
    // first starts after "BETWEEN", two blanks and a quote: 7 + 2 + 1 = 10.
    EXPECT_EQ(between.selStart, 10);

    // The filter dialog's list differs only in its first text template, which has no operator.
    const std::vector<WordEntry> &filter = RelOpTemplates(Dialog::Filter);
    ASSERT_EQ(filter.size(), templates.size());
    for (size_t i = 0; i < filter.size(); ++i) {
        // Entry 8 is the first after the eight numeric templates, "= 'text'" in the find dialog.
        // Dropping the operator shortens the word, yet the selection must still be "text".
        EXPECT_EQ(filter[i].word, i == 8 ? QStringLiteral("'text'") : templates[i].word) << i;
        EXPECT_EQ(filter[i].kind, templates[i].kind) << i;
        EXPECT_EQ(selectionOf(InsertWord(QString(), 0, 0, filter[i], QStringLiteral(" "))), find[i].selected)
            << i;
    }
}

// An IN list of any kind holds nothing but the placeholders the user types over: a value of its own
// would match rows the user never named.
TEST(WordMenus, InListsHoldOnlyPlaceholders)
{
    const QString toDate = QStringLiteral("TO_DATE(1,'date','yyyy-mm-dd')");
    // Items are compared whole: a TO_DATE call counts as one placeholder, and any other value in a
    // list fails the test.
    const QStringList placeholders = {"x", "y", "z", "'x'", "'y'", "'z'", toDate};
    const auto items = [](const QString &list) {
        // The items of "IN (...)", split at the commas outside parentheses.
        QStringList out;
        QString item;
        int depth = 0;
        // Skips the four characters of "IN (" and drops the two of " )". For "IN (x,y,z )", 11
        // characters long, mid(4, 5) leaves "x,y,z".
        for (const QChar c : list.mid(4, list.size() - 4 - 2)) {
            // The commas inside TO_DATE(1,'date','yyyy-mm-dd') are at depth 1 and stay part of the
            // item.
            if (c == u',' && depth == 0) {
                out << item.trimmed();
                item.clear();
                continue;
            }
            depth += c == u'(' ? 1 : c == u')' ? -1 : 0;
            item += c;
        }
        // No comma follows the last item, so it is added after the loop.
        out << item.trimmed();
        return out;
    };
    for (const Dialog dialog : {Dialog::Find, Dialog::Filter}) {
        QStringList kinds;
        for (const WordEntry &t : RelOpTemplates(dialog)) {
            if (!t.word.startsWith(QLatin1String("IN (")))
                continue;
            kinds << t.kind;
            // The item splitter cuts the last two characters unseen, so the ending has to be
            // checked first.
            ASSERT_TRUE(t.word.endsWith(QLatin1String(" )"))) << t.word.toStdString();
            for (const QString &item : items(t.word))
                EXPECT_TRUE(placeholders.contains(item))
                    << t.word.toStdString() << ": " << item.toStdString();
        }
        // Shows that the loop did meet the lists, one each for "N", "T" and "O". Kind "D" offers
        // no IN template.
        EXPECT_EQ(kinds, QStringList({"N", "T", "O"}));
    }
}

// The order matters because an operator's position is part of its command id. "( )" selects the
// blank between the parentheses, so typing fills them.
TEST(WordMenus, OperatorsInListOrder)
{
    const struct
    {
        const char *word, *selected;
    } ops[] = {
        {"AND", ""},
        {"OR", ""},
        {"+", ""},
        {" -", ""},
        {"( )", " "},
        {"=", ""},
        {"= 'text'", "text"},
        {"= #mm/dd/yyyy#", "mm/dd/yyyy"},
        {"LIKE 'text%'", "text%"},
    };
    ASSERT_EQ(OpWords().size(), std::size(ops));
    for (size_t i = 0; i < std::size(ops); ++i) {
        EXPECT_EQ(OpWords()[i].word, QLatin1String(ops[i].word));
        EXPECT_TRUE(OpWords()[i].kind.isEmpty());
        EXPECT_EQ(selectionOf(InsertWord(QString(), 0, 0, OpWords()[i], QStringLiteral(" "))),
                  QLatin1String(ops[i].selected))
            << ops[i].word;
    }
}

TEST(WordMenus, InsertWordAtTheCaret)
{
    const WordEntry name{QStringLiteral("Name"), QStringLiteral("T"), 0, 0};
    const WordEntry city{QStringLiteral("City"), QStringLiteral("T"), 0, 0};
    // The selection start counts back from the end of the word: "= 'text'" has 8 characters, and 8
    // - 5 = 3 is the first letter of the placeholder. After "Name " the whole text has 13, so the
    // selection starts at 13 - 5 = 8. An entry with 0, 0 leaves the caret right behind the word.
    const WordEntry equalsText{QStringLiteral("= 'text'"), QStringLiteral("T"), -5, 4};
    const WordEntry andWord{QStringLiteral("AND"), {}, 0, 0};
    const WordEntry desc{QStringLiteral("DESC"), {}, 0, 0};
    const QString blank = QStringLiteral(" ");
    const QString comma = QStringLiteral(", ");
    const struct
    {
        const char *name;
        QString before;
        // Caret position and selection length in the old text. Selected characters are replaced,
        // and a caret beyond the end counts as the end: 9 in "A" acts like 1.
        int caret, selection;
        WordEntry word;
        QString separator, after;
        // The caret lands behind the word but before the blank that follows it: in "A AND B" it is
        // 1 + 1 + 3 = 5.
        int selStart, selLength;
    } cases[] = {
        {"empty text", "", 0, 0, name, blank, "Name", 4, 0},
        {"template after a field", "Name", 4, 0, equalsText, blank, "Name = 'text'", 8, 4},
        {"operator after a condition", "Name = 'Smith'", 14, 0, andWord, blank, "Name = 'Smith' AND", 18, 0},
        {"between two words", "A B", 1, 0, andWord, blank, "A AND B", 5, 0},
        {"second sort field", "Name", 4, 0, city, comma, "Name, City", 10, 0},
        {"DESC after a sort field", "Name, City", 10, 0, desc, blank, "Name, City DESC", 15, 0},
        {"caret at the start", "B", 0, 0, name, blank, "Name B", 4, 0},
        {"blanks around the caret give way", "A   B", 2, 0, andWord, blank, "A AND B", 5, 0},
        {"selection is replaced", "A xx B", 2, 2, andWord, blank, "A AND B", 5, 0},
        {"whole text selected", "old", 0, 3, name, blank, "Name", 4, 0},
        {"caret past the end", "A", 9, 0, andWord, blank, "A AND", 5, 0},
        {"empty word keeps only the spacing", "A   B", 2, 0, WordEntry{}, blank, "A  B", 2, 0},
    };
    for (const auto &c : cases) {
        const Insertion i = InsertWord(c.before, c.caret, c.selection, c.word, c.separator);
        EXPECT_EQ(i.text, c.after) << c.name;
        EXPECT_EQ(i.selStart, c.selStart) << c.name;
        EXPECT_EQ(i.selLength, c.selLength) << c.name;
    }
}

// The comma needs three things together: the filter dialog, its sort field and a word other than
// DESC, which belongs to the field before it. The find dialog uses a blank even when orderField is
// set.
TEST(WordMenus, SeparatorsByDialogAndField)
{
    const struct
    {
        Dialog dialog;
        bool orderField;
        const char *word, *separator;
    } cases[] = {
        {Dialog::Filter, true, "City", ", "}, {Dialog::Filter, true, "DESC", " "},
        {Dialog::Filter, false, "City", " "}, {Dialog::Find, false, "City", " "},
        {Dialog::Find, true, "City", " "},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Separator(c.dialog, c.orderField, QLatin1String(c.word)), QLatin1String(c.separator))
            << c.word;
}

TEST(WordMenus, ListsStartFromTheirButtonEntries)
{
    for (const Dialog dialog : {Dialog::Find, Dialog::Filter}) {
        WordLists lists(dialog);
        const bool filter = dialog == Dialog::Filter;
        // The filter dialog has a fourth list, whose button entry is DESC at 3 * 4096 = 12288. In
        // the find dialog that id gives a null pointer, hence the check before it is dereferenced.
        EXPECT_EQ(lists.listCount(), filter ? 4 : 3);
        EXPECT_EQ(lists.entryOfCommand(0)->word, QString());
        EXPECT_EQ(lists.entryOfCommand(4096)->word, QStringLiteral("="));
        EXPECT_EQ(lists.entryOfCommand(8192)->word, QStringLiteral("AND"));
        EXPECT_EQ(lists.entryOfCommand(12288) != nullptr, filter);
        if (filter) {
            EXPECT_EQ(lists.entryOfCommand(12288)->word, QStringLiteral("DESC"));
        }
        EXPECT_EQ(lists.entryOfCommand(16384), nullptr); // no such list

        // AddWord returns the new entry's position. Entry 0 belongs to the list's button, so the
        // first added word gets 1.
        EXPECT_EQ(lists.AddWord(menuFields, {QStringLiteral("Id"), QStringLiteral("N"), 0, 0}), 1);
        EXPECT_EQ(lists.AddWord(menuFields, {QStringLiteral("Name"), QStringLiteral("T"), 0, 0}), 2);
        EXPECT_EQ(lists.entryOfCommand(2)->word, QStringLiteral("Name"));
        EXPECT_EQ(lists.entryOfCommand(3), nullptr);
        // The chosen field becomes entry 0, so command 0, the button itself, now gives "Name" with
        // its kind.
        lists.setCurrentField(*lists.entry(menuFields, 2));
        EXPECT_EQ(lists.entryOfCommand(0)->word, QStringLiteral("Name"));
        EXPECT_EQ(lists.entryOfCommand(0)->kind, QStringLiteral("T"));

        // Reset drops the added fields and also clears the current field, leaving the button entry
        // with an empty word.
        lists.Reset();
        EXPECT_EQ(lists.lastIndex(menuFields), 0);
        EXPECT_EQ(lists.entryOfCommand(0)->word, QString());
    }
}

TEST(WordMenus, RelOpMenusKeepTheirListPositions)
{
    WordLists lists(Dialog::Find);
    // Templates go in unfiltered and in order, so the one at index i gets position i + 1.
    // RelOpItems then returns positions in the full list, not in the filtered menu: "T" starts at
    // 9, and a command id built from it still finds the right entry.
    for (const WordEntry &t : RelOpTemplates(Dialog::Find))
        lists.AddWord(menuRelOps, t);
    const struct
    {
        const char *kind;
        std::vector<int> items;
    } cases[] = {
        {"N", {1, 2, 3, 4, 5, 6, 7, 8}},
        {"T", {9, 10, 11, 12, 13, 14, 15, 16}},
        {"D", {17, 18, 19, 20, 21, 22}},
        {"O", {23, 24, 25, 26, 27, 28, 29}},
        {"B", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(lists.RelOpItems(QLatin1String(c.kind)), c.items) << c.kind;
}

TEST(WordMenus, AListHoldsAtMost4095Items)
{
    WordLists lists(Dialog::Find);
    // Runs from 1 because entry 0 is taken by the button, so maxMenuItems counts added words only.
    for (int i = 1; i <= maxMenuItems; ++i)
        ASSERT_EQ(lists.AddWord(menuFields, {QString::number(i), QStringLiteral("N"), 0, 0}), i);
    // One more word would get entry 4096 in list 0, and 0 * 4096 + 4096 is the id of the next
    // list's button. The list refuses it with -1.
    EXPECT_EQ(lists.AddWord(menuFields, {QStringLiteral("one too many"), QStringLiteral("N"), 0, 0}), -1);
    EXPECT_EQ(lists.entryOfCommand(4095)->word, QStringLiteral("4095"));
    EXPECT_EQ(lists.entryOfCommand(4096)->word, QStringLiteral("=")); // the next list's button
}

TEST(WordMenus, FilterButtonsFollowTheFocus)
{
    const struct
    {
        bool orderField, gotFocus;
        // Pairs of button id and state, compared in order. An ordinary field concerns the first
        // three lists, the sort field only the field list and the DESC list. When the focus
        // leaves, button 0 gets another state than the rest.
        std::vector<std::pair<int, int>> states;
    } cases[] = {
        {false, true, {{0, 4}, {4096, 4}, {8192, 4}}},
        {false, false, {{0, 0}, {4096, 8}, {8192, 8}}},
        {true, true, {{0, 4}, {12288, 4}}},
        {true, false, {{0, 0}, {12288, 8}}},
    };
    for (const auto &c : cases) {
        std::vector<std::pair<int, int>> got;
        for (const ButtonState &s : FocusStates(c.orderField, c.gotFocus))
            got.emplace_back(s.id, s.state);
        EXPECT_EQ(got, c.states) << c.orderField << c.gotFocus;
    }
}
