/*
 * Holds the words the menus offer and works out how a chosen word changes a text. FieldKind
 * reduces a data type to a letter, TemplateKind turns that into the kind of template to offer, and
 * WordLists::RelOpItems picks the templates marked with it. InsertWord then builds the new text
 * together with the selection that lets the user type over the placeholder. WordLists keeps one
 * list per menu, where index 0 is the word on the button's face and the menu items start at 1.
 * Nothing here touches a control.
 */
#include "WordMenus.h"

namespace wordMenus {

namespace {

// After the word and its kind come the selection's start, counted back from the word's end, and
// its length. "BETWEEN low AND high" has 20 characters, so -12 and 12 select "low AND high" from
// position 8. Both numbers must be worked out again whenever a word's text changes. Only the first
// text template depends on the dialog: the filter gets it without the equals sign.
std::vector<WordEntry> relOpTemplates(bool filter)
{
    const QString n = QStringLiteral("N");
    const QString t = QStringLiteral("T");
    const QString d = QStringLiteral("D");
    const QString o = QStringLiteral("O");
    // This is 30 characters long and its placeholder date starts at 11, hence the -19 and 4 of the
    // simple templates below.
    const QString toDate = QStringLiteral("TO_DATE(1,'date','yyyy-mm-dd')");
    // The IN lists of every kind hold only the placeholders the user overwrites: a stray value in them
    // would make the condition match rows the user never asked for.
    return {
        {QStringLiteral("="), n, 0, 0},
        {QStringLiteral(">"), n, 0, 0},
        {QStringLiteral("<"), n, 0, 0},
        {QStringLiteral("<>"), n, 0, 0},
        {QStringLiteral(">="), n, 0, 0},
        {QStringLiteral("<="), n, 0, 0},
        {QStringLiteral("BETWEEN low AND high"), n, -12, 12},
        {QStringLiteral("IN (x,y,z )"), n, -7, 5},
        {filter ? QStringLiteral("'text'") : QStringLiteral("= 'text'"), t, -5, 4},
        {QStringLiteral("> 'text'"), t, -5, 4},
        {QStringLiteral("< 'text'"), t, -5, 4},
        {QStringLiteral(">= 'text'"), t, -5, 4},
        {QStringLiteral("<= 'text'"), t, -5, 4},
        {QStringLiteral("BETWEEN  'text' AND 'text'"), t, -17, 17},
        {QStringLiteral("IN ('x','y','z' )"), t, -13, 11},
        {QStringLiteral("LIKE 'text%'"), t, -6, 5},
        // A date field of a filter is offered these as well: a filter without any date template
        // would leave the user to type the date literal's form from memory.
        {QStringLiteral("= 'yyyy-mm-dd'"), d, -11, 10},
        {QStringLiteral("> 'yyyy-mm-dd'"), d, -11, 10},
        {QStringLiteral("< 'yyyy-mm-dd'"), d, -11, 10},
        {QStringLiteral(">= 'yyyy-mm-dd'"), d, -11, 10},
        {QStringLiteral("<= 'yyyy-mm-dd'"), d, -11, 10},
        {QStringLiteral("BETWEEN  'yyyy-mm-dd' AND 'yyyy-mm-dd'"), d, -28, 10},
        {QStringLiteral("= ") + toDate, o, -19, 4},
        {QStringLiteral("> ") + toDate, o, -19, 4},
        {QStringLiteral("< ") + toDate, o, -19, 4},
        {QStringLiteral(">= ") + toDate, o, -19, 4},
        {QStringLiteral("<= ") + toDate, o, -19, 4},
        {QStringLiteral("BETWEEN ") + toDate + QStringLiteral(" AND ") + toDate, o, -54, 4},
        {QStringLiteral("IN (") + toDate + QLatin1Char(',') + toDate + QLatin1Char(',') + toDate +
             QStringLiteral(" )"),
         o, -83, 4},
    };
}

// Strips spaces only, so line breaks typed into a multi-line field survive, which QString::trimmed
// would remove.
QString rightTrimmed(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return s.left(n);
}

QString leftTrimmed(const QString &s)
{
    qsizetype i = 0;
    while (i < s.size() && s.at(i) == QLatin1Char(' '))
        ++i;
    return s.mid(i);
}

} // namespace

QString FieldKind(int adoType)
{
    switch (adoType) {
    case 2:   // adSmallInt
    case 3:   // adInteger
    case 4:   // adSingle
    case 5:   // adDouble
    case 6:   // adCurrency
    case 14:  // adDecimal
    case 16:  // adTinyInt
    case 17:  // adUnsignedTinyInt
    case 18:  // adUnsignedSmallInt
    case 19:  // adUnsignedInt
    case 20:  // adBigInt
    case 21:  // adUnsignedBigInt
    case 131: // adNumeric
        return QStringLiteral("N");
    case 7:   // adDate
    case 133: // adDBDate
    case 134: // adDBTime
    case 135: // adDBTimeStamp
    case 137: // adDBFileTime
        return QStringLiteral("D");
    case 8:   // adBSTR
    case 129: // adChar
    case 130: // adWChar
    case 200: // adVarChar
    case 201: // adLongVarChar
    case 202: // adVarWChar
    case 203: // adLongVarWChar
        return QStringLiteral("T");
    case 11: // adBoolean
        return QStringLiteral("B");
    // Types not listed, such as binary ones, still appear as fields; TemplateKind gives them the
    // number templates.
    default:
        return QStringLiteral("?");
    }
}

QString TemplateKind(const QString &fieldKind, bool datesThroughToDate)
{
    if (fieldKind == QLatin1String("T"))
        return fieldKind;
    if (fieldKind == QLatin1String("D"))
        return datesThroughToDate ? QStringLiteral("O") : QStringLiteral("D");
    // Booleans and unknown types end up here along with numbers, so no field is left with an empty
    // operator menu.
    return QStringLiteral("N");
}

const std::vector<WordEntry> &RelOpTemplates(Dialog dialog)
{
    // Each table is built once and lives until the program ends, so the returned reference stays
    // valid.
    static const std::vector<WordEntry> find = relOpTemplates(false);
    static const std::vector<WordEntry> filter = relOpTemplates(true);
    return dialog == Dialog::Find ? find : filter;
}

const std::vector<WordEntry> &OpWords()
{
    // These carry no kind, as this menu is the same for every field. In "( )" the -2 and 1 select
    // the space between the brackets, so typing replaces it.
    static const std::vector<WordEntry> words = {
        {QStringLiteral("AND"), {}, 0, 0},
        {QStringLiteral("OR"), {}, 0, 0},
        {QStringLiteral("+"), {}, 0, 0},
        {QStringLiteral(" -"), {}, 0, 0},
        {QStringLiteral("( )"), {}, -2, 1},
        {QStringLiteral("="), {}, 0, 0},
        {QStringLiteral("= 'text'"), {}, -5, 4},
        {QStringLiteral("= #mm/dd/yyyy#"), {}, -11, 10},
        {QStringLiteral("LIKE 'text%'"), {}, -6, 5},
    };
    return words;
}

Insertion InsertWord(const QString &text, int selStart, int selLength, const WordEntry &word,
                     const QString &separator)
{
    // A caret beyond the end is moved to the end: 10 in a text of 4 becomes 4. The length is then
    // limited to what remains after it, so the two never reach past the text.
    const qsizetype p = qBound(qsizetype(0), qsizetype(selStart), text.size());
    const qsizetype q = qBound(qsizetype(0), qsizetype(selLength), text.size() - p);
    // Spaces on both sides of the gap are dropped and put back in one fixed form, so repeated
    // insertions do not pile them up. The selected text itself is left out.
    QString left = rightTrimmed(text.left(p));
    QString right = leftTrimmed(text.mid(p + q));
    if (!right.isEmpty())
        right.prepend(QLatin1Char(' '));
    // Depends on the caret and not on what is left after trimming, so a word put at the very start
    // gets no separator.
    if (p > 0)
        left += separator;
    Insertion out;
    out.text = left + word.word + right;
    // Inserting "= 'text'" (offset -5, length 4) at the end of "Name " with a space as separator
    // gives "Name = 'text'"; the start is 5 + 8 - 5 = 8, which selects the word text. With offset
    // and length 0 the caret stands right behind the word.
    out.selStart = int(left.size() + word.word.size()) + word.offset;
    out.selLength = word.length;
    return out;
}

QString Separator(Dialog dialog, bool orderField, const QString &word)
{
    // Order fields are separated by commas, but DESC belongs to the field before it: "Name", then
    // DESC, then "City" gives "Name DESC, City".
    if (dialog == Dialog::Filter && orderField && word != QLatin1String("DESC"))
        return QStringLiteral(", ");
    return QStringLiteral(" ");
}

WordLists::WordLists(Dialog dialog)
    : m_dialog(dialog)
{
    Reset();
}

// The lists are indexed by menu number, so the order of these calls matters. Each starts with its
// button's face; the one for fields is blank until setCurrentField fills it.
void WordLists::Reset()
{
    m_lists.clear();
    m_lists.push_back({WordEntry{}});
    m_lists.push_back({WordEntry{QStringLiteral("="), {}, 0, 0}});
    m_lists.push_back({WordEntry{QStringLiteral("AND"), {}, 0, 0}});
    if (m_dialog == Dialog::Filter)
        m_lists.push_back({WordEntry{QStringLiteral("DESC"), {}, 0, 0}});
}

int WordLists::AddWord(int menu, const WordEntry &entry)
{
    // Index 0 does not count towards the limit, so a menu takes maxMenuItems words besides its
    // face. Callers must check for -1, the answer for a full or unknown menu. A successful call
    // can move the list's entries, which invalidates pointers from entry().
    if (menu < 0 || menu >= listCount() || lastIndex(menu) >= maxMenuItems)
        return -1;
    m_lists[size_t(menu)].push_back(entry);
    return lastIndex(menu);
}

// Gives 0 for a menu that has only its face and -1 for one that does not exist, so loops starting
// at 1 do nothing in both cases.
int WordLists::lastIndex(int menu) const
{
    return menu >= 0 && menu < listCount() ? int(m_lists[size_t(menu)].size()) - 1 : -1;
}

const WordEntry *WordLists::entry(int menu, int index) const
{
    if (menu < 0 || menu >= listCount() || index < 0 || index > lastIndex(menu))
        return nullptr;
    return &m_lists[size_t(menu)][size_t(index)];
}

void WordLists::setCurrentField(const WordEntry &field)
{
    // Overwrites the face alone, so the menu items keep their indices. Offset and length are 0,
    // since a field name holds no placeholder to select.
    m_lists[menuFields][0] = WordEntry{field.word, field.kind, 0, 0};
}

std::vector<int> WordLists::RelOpItems(const QString &templateKind) const
{
    std::vector<int> items;
    // Starts at 1 to leave out the face, which has no kind. Indices are returned because they form
    // the command ids: with the whole table added in order, "T" gives 9 to 16.
    for (int i = 1; i <= lastIndex(menuRelOps); ++i)
        if (m_lists[menuRelOps][size_t(i)].kind == templateKind)
            items.push_back(i);
    return items;
}

std::vector<ButtonState> FocusStates(bool orderField, bool gotFocus)
{
    // As toolbar states, 4 is enabled, 8 is hidden and 0 is visible but greyed. The Fields button
    // is greyed and not hidden, so it keeps its place.
    const int shown = gotFocus ? 4 : 8;
    if (orderField)
        return {{commandId(menuFields, 0), gotFocus ? 4 : 0}, {commandId(menuDesc, 0), shown}};
    // Both kinds of target field share the Fields button. When the focus moves between them, the
    // loss has to be reported before the gain, or the button ends up greyed.
    return {{commandId(menuFields, 0), gotFocus ? 4 : 0},
            {commandId(menuRelOps, 0), shown},
            {commandId(menuOps, 0), shown}};
}

} // namespace wordMenus
