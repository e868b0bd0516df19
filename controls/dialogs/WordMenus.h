#pragma once
// The words the find dialog and the filter-and-order dialog offer on their word bar: the fields of the
// table control's recordset, relational-operator templates that suit the current field's type, operators
// and, in the filter dialog, "DESC". Each bar button has a word list; entry 0 is what the button's face
// inserts, the entries after it are the items of its drop-down menu. A command id is the list number ×
// 4096 + the entry index.
//
// After a word is inserted, the caret stands `offset` characters before the word's end and `length`
// characters from there are selected, so that typing replaces a template's placeholder.

#include <QString>

#include <array>
#include <vector>

namespace wordMenus {

enum class Dialog { Find, Filter };

// The word lists, numbered as the bar's buttons.
constexpr int menuFields = 0;
constexpr int menuRelOps = 1;
constexpr int menuOps = 2;
constexpr int menuDesc = 3; // filter dialog only
constexpr int idsPerMenu = 4096;
// Menu items a list can hold: the entry index is the low 12 bits of a command id.
constexpr int maxMenuItems = idsPerMenu - 1;

struct WordEntry
{
    QString word;
    QString kind; // a field kind or a template kind; empty where it plays no role
    int offset = 0;
    int length = 0;
};

inline int commandId(int menu, int entry)
{
    return menu * idsPerMenu + entry;
}
inline int menuOf(int id)
{
    return id / idsPerMenu;
}
inline int entryOf(int id)
{
    return id & (idsPerMenu - 1);
}

// "N" number, "T" text, "D" date or time, "B" Boolean, "?" anything else, by the field's ADO type.
QString FieldKind(int adoType);
// The kind of the templates a field of that kind is offered: "T", "N", "D", or "O" (dates through
// Oracle's TO_DATE) where the provider writes its dates so (ado::writesDatesThroughToDate). Booleans and
// other kinds get the number templates.
QString TemplateKind(const QString &fieldKind, bool datesThroughToDate);

// The relational-operator templates of a dialog and the operators, in menu order.
const std::vector<WordEntry> &RelOpTemplates(Dialog dialog);
const std::vector<WordEntry> &OpWords();

// The text of a field after a word was inserted at its caret, replacing the selection, and the
// selection that follows. Blanks around the caret give way to one `separator` before the word (none at
// the start of the text) and one blank after it (none at the end).
struct Insertion
{
    QString text;
    int selStart = 0;
    int selLength = 0;
};
Insertion InsertWord(const QString &text, int selStart, int selLength, const WordEntry &word,
                     const QString &separator);
// ", " before a field inserted into the sort text of the filter dialog, else one blank.
QString Separator(Dialog dialog, bool orderField, const QString &word);

// The word lists of one dialog.
class WordLists
{
public:
    explicit WordLists(Dialog dialog);

    Dialog dialog() const { return m_dialog; }
    int listCount() const { return int(m_lists.size()); }
    // Every list back to its button entry: no field yet, "=", "AND", "DESC".
    void Reset();
    // Appends an entry; returns its index, or -1 when the list is full or there is no such list.
    int AddWord(int menu, const WordEntry &entry);
    int lastIndex(int menu) const;
    // nullptr for a list or entry that does not exist.
    const WordEntry *entry(int menu, int index) const;
    const WordEntry *entryOfCommand(int id) const { return entry(menuOf(id), entryOf(id)); }
    // The field whose name the Fields button inserts.
    void setCurrentField(const WordEntry &field);
    // The indexes of the RelOps entries of a template kind, in list order.
    std::vector<int> RelOpItems(const QString &templateKind) const;

private:
    Dialog m_dialog;
    std::vector<std::vector<WordEntry>> m_lists;
};

// The filter dialog shows the buttons that suit the field that gets the focus and disables them when
// it loses the focus: the filter is offered fields, templates and operators, the sort order fields and
// "DESC".
struct ButtonState
{
    int id;
    int state; // 4 enabled, 0 shown but disabled, 8 hidden
};
std::vector<ButtonState> FocusStates(bool orderField, bool gotFocus);

} // namespace wordMenus
