#pragma once
// The SQL editor's wizard without a window: it expands the dialect's named templates in a text, turns
// every placeholder, optional part and set of alternatives into a row for the input panel, writes the
// answers back in, and keeps the steps so that the user can go back. The connection, the pickers and the
// questions are reached through the small interfaces below, so the rules are tested without a screen.

#include "Variant.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace SqlWizardText {
// A term's text as the editor sees it: «name» a term reference, «@name» free input, «?name» a variable,
// «#name» and «#=name» a name input, [text] an optional part, {a|b} alternatives.
inline const QChar guilOpen = QChar(0x00AB);
inline const QChar guilClose = QChar(0x00BB);

// One choice of an option list: what the user sees and what the row takes.
struct Choice
{
    QString label;
    QString value;
};
struct Options
{
    bool isList = false;   // the format is an option list
    bool freeInput = true; // the user may type something else than a choice
    std::vector<Choice> choices;
};
// Reads "Options(" "label","value", ... ")" and the form with a single item whose first character
// separates the choices (quoted or not).
Options parseOptions(const QString &format);
// "Options(" and the pairs, each label and value between double quotes with their own quotes doubled.
QString optionList(const std::vector<Choice> &choices);
// Splits ":label:rest" into label and rest; false when the text has no label.
bool splitLabel(const QString &text, QString &label, QString &rest);
} // namespace SqlWizardText

// What the wizard asks of the connection. A list that fails ends where it failed; the implementation
// records the error.
class SqlWizardTerms
{
public:
    virtual ~SqlWizardTerms() = default;
    // The term `name` of `section` (the connection's when empty; set then), else of the generic section;
    // `fallback` when neither has it.
    virtual QString term(const QString &name, QString &section, const QString &fallback) = 0;
    // The names of all terms of the section and the generic one.
    virtual QStringList termNames(QString &section) = 0;
    // The first field of every record the query gives.
    virtual QStringList queryNames(const QString &sql) = 0;
    struct Column
    {
        QString name;      // as the engine gives it, not quoted
        int category = -1; // 0 character, 1 numeric, 2 date, 3 Boolean, -1 other
    };
    // The columns of a table, given by its SQL name as the connections window gives it.
    virtual std::vector<Column> columns(const QString &table) = 0;
    struct Type
    {
        QString name;
        QString createParams;
    };
    virtual std::vector<Type> providerTypes() = 0;
    // A name as the dialect writes it in SQL (quoted when it must be).
    virtual QString decorate(const QString &name) = 0;
    // "SF_SingleTableReference" for a table (already in its SQL form) and an alias.
    virtual QString singleTableReference(const QString &table, const QString &alias) = 0;
};

// The pickers and the questions the wizard puts to the user.
class SqlWizardPrompts
{
public:
    using Picks = std::vector<std::pair<QString, QString>>; // (table or field, alias)
    virtual ~SqlWizardPrompts() = default;
    // Nothing when no table was ticked.
    virtual std::optional<Picks> pickTables() = 0;
    virtual std::optional<Picks> pickFields(const QStringList &fields) = 0;
    // Nothing (or empty) ends the asking.
    virtual QString askParameter(const QString &prompt, const QString &title) = 0;
    virtual void message(const QString &text) = 0;
};

class SqlWizard
{
public:
    // Rows of the input panel. Kinds: 0 none, 1 free input, 2 and 3 name input, 4 variable.
    struct Row
    {
        bool check = false;
        QString label;
        QString tag; // check rows: the text between the brackets; field rows: the text the answer replaces
        int kind = 0;
        QString key;                     // what decides a field row's format
        QString format;                  // "", "General Number", "General Date" or an option list
        int varType = 8;                 // 5 double, 7 date, 8 text
        Variant value = Variant::null(); // a check row's 0, 1 or 2; a field row's value
        int alternatives = 0;            // a row of alternatives: how many the text gives
    };
    // One answer recorded for Back: (value, tag) of a check row or (value, caption) of a field row.
    struct Answer
    {
        Variant value;
        QString text;
    };
    struct Step
    {
        QString text;
        std::vector<Answer> checks;
        std::vector<Answer> fields;
    };
    enum class NextResult { Taken, NoInput };

    // Term references nested deeper than this are taken for a term that refers to itself.
    static constexpr int maxDepth = 64;
    // ... and so are more replacements than this in one expansion.
    static constexpr int maxReplacements = 20000;

    SqlWizard(SqlWizardTerms &terms, SqlWizardPrompts &prompts);

    // A command entry on `connection` begins: the section is looked up afresh; `defaultText` is the text
    // of "Default Command" when the dialect lacks it; tables picked on another connection are forgotten.
    void beginEntry(const QString &defaultText, const void *connection = nullptr);
    // The term «name» put in place of [selStart, selEnd) of text, on its own line where it would touch a
    // word; the history starts again. `caret` receives the position after it.
    QString insertTerm(const QString &text, int selStart, int selEnd, const QString &name,
                       int *caret = nullptr);

    // Expands the text and gives the rows it asks for. On a term that refers to itself the expansion
    // stops, the user is told and the text comes back as it was (no rows).
    QString expand(const QString &text);
    const std::vector<Row> &rows() const { return m_rows; }
    bool rowsPresent() const { return !m_rows.empty(); }

    // Next >>: the answers (one per row, in row order) written into `text`. Taken: `text` is the next
    // step's, expanded, and `rows()` carry the answers of an earlier visit of that step.
    NextResult next(QString &text, const std::vector<Variant> &answers);
    // << Back: false at step 0.
    bool back(QString &text);
    int stepIndex() const { return m_stepIndex; }
    const std::vector<Step> &history() const { return m_history; }

    // A "data type" row's new value: its parameters asked for; nothing when the value has none.
    // Gives the completed value and the row's new format.
    std::optional<std::pair<QString, QString>> dataTypeChanged(const QString &value);

    // The value of a field row as it goes into the text ("." as decimal sign, ISO dates).
    static QString valueText(const Variant &value, int varType);

    // Selected tables: nothing before a pick or when none was ticked.
    const std::optional<SqlWizardPrompts::Picks> &selectedTables() const { return m_tables; }
    void selectTables();
    QString section() const { return m_section; }
    QStringList rememberedNames(const QString &key) const { return m_names.value(key); }
    QString variableValue(const QString &key) const { return m_variables.value(key).second; }

    // The pieces, public for the tests.
    QString lookup(const QString &part);
    QString optionText(const QString &key, int kind);
    QString alternativesOptions(const QStringList &items);
    QString termList();
    Variant tableValue(const QString &key);
    QString fieldList();
    QString dataTypeList(const QString &extra = {});

private:
    void addRow(const QString &text, int kind, const QString &format, const QStringList *alternatives,
                const QString &tag, bool check);
    QStringList columnNames(int category, bool all, bool pick);
    void ensureTables();
    void restore(const Step &step);
    bool scan(QString &s);

    SqlWizardTerms &m_terms;
    SqlWizardPrompts &m_prompts;
    QString m_section;
    QString m_defaultText;
    const void *m_connection = nullptr;
    std::optional<SqlWizardPrompts::Picks> m_tables;
    int m_tableStep = 0;
    QMap<QString, QStringList> m_names;
    QMap<QString, std::pair<bool, QString>> m_variables; // shown in this panel, remembered value
    std::vector<Step> m_history;
    int m_stepIndex = 0;
    std::vector<Row> m_rows;
};
