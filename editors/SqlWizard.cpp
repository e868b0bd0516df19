/*
 * Drives a template wizard over a text. expand runs scan, which replaces term references with
 * their text and collects rows through addRow; the caller shows the rows and hands the answers to
 * next. That writes them into the text, records the step and expands the result again, so texts
 * brought in by an answer are expanded in the following step. back expands a recorded text anew
 * and restore puts the earlier answers into the rows. Section, picked tables, remembered names and
 * variables are shared by these calls, and answers must be in the order of the rows of the latest
 * expansion.
 */
#include "SqlWizard.h"

#include "Conversions.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>

using namespace SqlWizardText;

namespace {
const QString crlf = QStringLiteral("\r\n");

QString quoted(QString text)
{
    // An inner quote is doubled, so a"b becomes "a""b"; parseOptions turns the pair back into one.
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Sorted without case, duplicates dropped.
void sortNames(QStringList &names)
{
    // Stable, so that of names differing in case alone the one listed first stays in front and
    // survives the loop below: b, A, a sorts to A, a, b and ends as A, b.
    std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    // From the end, so that a removal does not shift the entries still to be compared. An empty
    // list starts at -1 and skips the loop.
    for (qsizetype i = names.size() - 1; i > 0; --i)
        if (names.at(i).compare(names.at(i - 1), Qt::CaseInsensitive) == 0)
            names.removeAt(i);
}

// True for one pair of braces around the whole text: {a|b} is a group, {a} {b} is not, since its
// middle holds braces too.
bool isGroup(const QString &e)
{
    if (e.size() < 2 || !e.startsWith(QLatin1Char('{')) || !e.endsWith(QLatin1Char('}')))
        return false;
    const QString mid = e.mid(1, e.size() - 2);
    return !mid.contains(QLatin1Char('{')) && !mid.contains(QLatin1Char('}'));
}
} // namespace

namespace SqlWizardText {

bool splitLabel(const QString &text, QString &label, QString &rest)
{
    if (!text.startsWith(QLatin1Char(':')))
        return false;
    // The search starts behind the leading colon. ":Source:table" gives "Source" and "table";
    // "::x" counts as labelled, with an empty label. On false both outputs stay untouched.
    const qsizetype second = text.indexOf(QLatin1Char(':'), 1);
    if (second < 0)
        return false;
    label = text.mid(1, second - 1);
    rest = text.mid(second + 1);
    return true;
}

// No choices give "Options()", which parseOptions reads as a list without choices that still takes
// free input.
QString optionList(const std::vector<Choice> &choices)
{
    QStringList items;
    for (const Choice &c : choices)
        items << quoted(c.label) << quoted(c.value);
    return QStringLiteral("Options(") + items.join(QLatin1Char(',')) + QLatin1Char(')');
}

Options parseOptions(const QString &format)
{
    Options o;
    if (!format.startsWith(QLatin1String("Options(")) || !format.endsWith(QLatin1Char(')')))
        return o;
    o.isList = true;
    // 8 is the length of "Options(", and 9 counts the closing parenthesis as well, so "Options()"
    // leaves an empty body.
    const QString body = format.mid(8, format.size() - 9);
    if (!body.startsWith(QLatin1Char('"'))) {
        // A single unquoted item whose first character separates the choices.
        if (!body.isEmpty())
            for (const QString &item : body.mid(1).split(body.at(0), Qt::SkipEmptyParts))
                o.choices.push_back({item, item});
        return o;
    }
    QStringList items;
    QString item;
    bool inQuotes = false;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        if (c == QLatin1Char('"')) {
            // Two quotes in a row inside a quoted item stand for one; the second is skipped,
            // otherwise it would end the item. A comma inside quotes stays part of the item.
            if (inQuotes && i + 1 < body.size() && body.at(i + 1) == QLatin1Char('"')) {
                item += c;
                ++i;
            } else {
                inQuotes = !inQuotes;
            }
        } else if (c == QLatin1Char(',') && !inQuotes) {
            items << item;
            item.clear();
        } else {
            item += c;
        }
    }
    // No comma follows the last item, so it is added here.
    items << item;
    // One quoted item is a list by its first character: ",a,b" gives the choices a and b, each
    // being label and value at once. Free input stays allowed in this form.
    if (items.size() == 1) {
        const QString single = items.first();
        if (!single.isEmpty())
            for (const QString &choice : single.mid(1).split(single.at(0), Qt::SkipEmptyParts))
                o.choices.push_back({choice, choice});
        return o;
    }
    // Label and value pairs are a closed list. An item left without a partner at the end is
    // dropped.
    o.freeInput = false;
    for (qsizetype i = 0; i + 1 < items.size(); i += 2)
        o.choices.push_back({items.at(i), items.at(i + 1)});
    return o;
}

} // namespace SqlWizardText

// Both interfaces are held by reference and must outlive the wizard.
SqlWizard::SqlWizard(SqlWizardTerms &terms, SqlWizardPrompts &prompts)
    : m_terms(terms)
    , m_prompts(prompts)
{
}

// The cleared section makes the next lookup ask for it again. Remembered names, variables and the
// step history are not touched; insertTerm is what empties the history. The connection is a mere
// identity, compared but not used.
void SqlWizard::beginEntry(const QString &defaultText, const void *connection)
{
    m_section.clear();
    m_defaultText = defaultText;
    // Tables picked on another connection are no names of this one.
    if (connection != m_connection)
        m_tables.reset();
    m_connection = connection;
}

QString SqlWizard::insertTerm(const QString &text, int selStart, int selEnd, const QString &name, int *caret)
{
    auto blank = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\r') || c == QLatin1Char('\n') ||
               c == QLatin1Char('\t');
    };
    // Positions outside the text are pulled to its ends, and an end before the start becomes the
    // start, which makes the call a plain insertion.
    selStart = std::clamp(selStart, 0, int(text.size()));
    selEnd = std::clamp(selEnd, selStart, int(text.size()));
    QString s = guilOpen + name + guilClose;
    if (selStart > 0 && !blank(text.at(selStart - 1)))
        s = crlf + s;
    // Measured before the trailing line break is added, so the caret lands right after the closing
    // mark. For name x at the end of "ab", the line break and «x» are 5 characters and the caret
    // gets 2 + 5 = 7.
    const int after = int(s.size());
    if (selEnd < text.size() && !blank(text.at(selEnd)))
        s += crlf;
    if (caret)
        *caret = selStart + after;
    m_history.clear();
    m_stepIndex = 0;
    // The step at which tables were picked counts in the history just emptied: kept, it would make Back
    // in the new steps forget tables the user chose for them.
    m_tableStep = 0;
    return text.left(selStart) + s + text.mid(selEnd);
}

// Gives the text of a term, which may hold further placeholders. An unknown name comes back as a
// free input placeholder, so the user is asked for what the dialect does not define.
QString SqlWizard::lookup(const QString &partIn)
{
    QString part = partIn;
    QString label;
    QString rest;
    if (splitLabel(part, label, rest))
        part = rest;
    const QString fallback = guilOpen + QLatin1Char('@') + part + guilClose;
    QString t = m_terms.term(part, m_section, fallback);
    // Getting the fallback back is the sign that the term was not found; the default text of the
    // entry then takes its place.
    if (t == fallback && part == QLatin1String("Default Command"))
        t = m_defaultText;
    // With the label Source, "«table», «@x»" becomes "«:Source:table», «@:Source:x»"; addRow later
    // splits label and key again.
    if (label.isEmpty())
        return t;
    // The label goes to every placeholder of the term that has none, after its kind character, so that
    // the placeholder keeps its kind.
    QString out;
    for (qsizetype i = 0; i < t.size(); ++i) {
        out += t.at(i);
        if (t.at(i) != guilOpen)
            continue;
        qsizetype j = i + 1;
        // Tested before the single "#": a label put between "#" and "=" would make scan take the
        // placeholder for the other kind of name input.
        if (t.mid(j, 2) == QLatin1String("#="))
            j += 2;
        else if (j < t.size() &&
                 (t.at(j) == QLatin1Char('@') || t.at(j) == QLatin1Char('?') || t.at(j) == QLatin1Char('#')))
            ++j;
        else if (j < t.size() && t.at(j) == QLatin1Char('$')) {
            // A "$section$" prefix stays in front of the label, because scan reads it from the
            // start of the reference. The second dollar sign counts only if it comes before the
            // closing mark.
            const qsizetype second = t.indexOf(QLatin1Char('$'), j + 1);
            const qsizetype end = t.indexOf(guilClose, j);
            if (second > 0 && (end < 0 || second < end))
                j = second + 1;
        }
        out += t.mid(i + 1, j - i - 1);
        // A placeholder with a label of its own keeps it.
        if (t.mid(j, 1) != QLatin1String(":"))
            out += QLatin1Char(':') + label + QLatin1Char(':');
        // The loop's own increment then goes on at j, the first character not yet copied.
        i = j - 1;
    }
    return out;
}

void SqlWizard::ensureTables()
{
    // Asks only while no tables are known. When none are ticked the value stays unset, so the next
    // placeholder that needs tables asks again.
    if (!m_tables) {
        m_tables = m_prompts.pickTables();
        if (m_tables && m_tables->empty())
            m_tables.reset();
        // One more than the current index, for the comparison in back: tables picked at index 2
        // store 3, so going back from 4 keeps them and going back from 3 forgets them.
        m_tableStep = m_stepIndex + 1;
    }
}

void SqlWizard::selectTables()
{
    // Only the tables change: the step at which tables were picked is the expansion's to set, so going
    // back keeps what the user chose here.
    m_tables = m_prompts.pickTables();
    if (m_tables && m_tables->empty())
        m_tables.reset();
}

QStringList SqlWizard::columnNames(int category, bool all, bool pick)
{
    // Without `pick` the user is not asked, and the list is empty as long as no tables are known.
    if (pick)
        ensureTables();
    if (!m_tables)
        return {};
    QStringList names;
    // With one table the names stand alone. With more, each gets its alias or, lacking one, its
    // table in front: t with alias x, and u, give names like x.c and u.c.
    const bool prefix = m_tables->size() > 1;
    for (const auto &[table, alias] : *m_tables) {
        const QString p =
            !prefix ? QString() : (alias.isEmpty() ? table : m_terms.decorate(alias)) + QLatin1Char('.');
        for (const SqlWizardTerms::Column &c : m_terms.columns(table))
            if (all || c.category == category)
                names << p + m_terms.decorate(c.name);
    }
    return names;
}

// Chooses the format of a row by its kind first and its key second. An empty result means a plain
// text row.
QString SqlWizard::optionText(const QString &key, int kind)
{
    if (kind == 2 || kind == 3) {
        // A local section is passed, so this query cannot change the section the expansion is
        // working in.
        QString own;
        const QString q = m_terms.term(QStringLiteral("SV#") + key, own, QString());
        QStringList names;
        if (!q.isEmpty()) {
            names = m_terms.queryNames(q);
        } else {
            // A copy is sorted; the remembered names keep the order in which they were entered.
            names = m_names[key];
            sortNames(names);
        }
        // Character 1 serves as separator, so a name with a comma in it stays one choice.
        return QStringLiteral("Options(") + QChar(1) + names.join(QChar(1)) + QLatin1Char(')');
    }
    if (kind == 4) {
        // Inserted only when absent, so that a value remembered from an earlier panel survives.
        if (!m_variables.contains(key))
            m_variables.insert(key, {false, QString()});
        return {};
    }
    // The numbers are those of SqlWizardTerms::Column::category and must change together with
    // them.
    static const QMap<QString, int> categories{{QStringLiteral("boolean field"), 3},
                                               {QStringLiteral("character field"), 0},
                                               {QStringLiteral("numeric field"), 1},
                                               {QStringLiteral("date field"), 2}};
    auto columnOptions = [](const QStringList &names) {
        std::vector<Choice> choices;
        for (const QString &n : names)
            choices.push_back({n, n});
        // Without columns the row gets no format instead of an empty list.
        return choices.empty() ? QString() : optionList(choices);
    };
    if (categories.contains(key))
        return columnOptions(columnNames(categories.value(key), false, true));
    if (key == QLatin1String("field"))
        return columnOptions(columnNames(0, true, true));
    // Does not open the table picker, and its single quoted item leaves free input on, so a name
    // that is not in the list can be typed.
    if (key == QLatin1String("column name")) {
        QString list;
        for (const QString &n : columnNames(0, true, false))
            list += QLatin1Char(',') + n;
        return QStringLiteral("Options(") + quoted(list) + QLatin1Char(')');
    }
    if (key == QLatin1String("table") || key == QLatin1String("single table reference")) {
        ensureTables();
        std::vector<Choice> choices;
        if (m_tables)
            for (const auto &[table, alias] : *m_tables) {
                const QString s = key == QLatin1String("single table reference") && !alias.isEmpty()
                                      ? m_terms.singleTableReference(table, alias)
                                      : table;
                choices.push_back({s, s});
            }
        return optionList(choices);
    }
    if (key == QLatin1String("data type"))
        return dataTypeList();
    if (key == QLatin1String("boolean"))
        return QStringLiteral("Options(\"True\",\"True\",\"False\",\"False\")");
    if (key == QLatin1String("number"))
        return QStringLiteral("General Number");
    if (key == QLatin1String("datetime"))
        return QStringLiteral("General Date");
    // A marker rather than a format: addRow replaces it with the list of terms. "General Number"
    // and "General Date" above also set the row's value type there.
    if (key == QLatin1String("sql item"))
        return QStringLiteral("sql item");
    return {};
}

QString SqlWizard::dataTypeList(const QString &extra)
{
    std::vector<Choice> choices;
    for (const SqlWizardTerms::Type &t : m_terms.providerTypes()) {
        QString s = t.name;
        if (!t.createParams.isEmpty())
            s += QLatin1Char('(') + t.createParams + QLatin1Char(')');
        choices.push_back({s, s});
    }
    // A list of pairs takes no free input, so a type completed with its parameters, such as
    // decimal(10,2), has to be among the choices itself.
    if (!extra.isEmpty())
        choices.push_back({extra, extra});
    return optionList(choices);
}

QString SqlWizard::termList()
{
    QStringList names = m_terms.termNames(m_section);
    sortNames(names);
    std::vector<Choice> choices;
    for (const QString &n : std::as_const(names))
        if (!n.isEmpty())
            choices.push_back({n, guilOpen + n + guilClose});
    return optionList(choices);
}

QString SqlWizard::alternativesOptions(const QStringList &items)
{
    std::vector<Choice> choices;
    for (const QString &item : items) {
        const QString inner = item.mid(1, item.size() - 2);
        // An alternative that is one single placeholder shows its label or name but keeps the
        // whole placeholder as value, which is expanded or asked for in the next step.
        if (item.size() >= 2 && item.startsWith(guilOpen) && item.endsWith(guilClose) &&
            !inner.contains(guilOpen) && !inner.contains(guilClose)) {
            QString label = inner;
            QString l;
            QString rest;
            if (splitLabel(inner, l, rest))
                label = l;
            else if (inner.startsWith(QLatin1String("@:")) && splitLabel(inner.mid(1), l, rest))
                label = l;
            // A term defined as empty in the dialect takes its alternative out of the list.
            if (lookup(inner).isEmpty())
                continue;
            choices.push_back({label, item});
            continue;
        }
        QString label;
        QString value;
        // ":Yes:1" shows Yes and puts 1 into the text; an item without a label is both caption and
        // value.
        if (splitLabel(item, label, value))
            choices.push_back({label, value});
        else
            choices.push_back({item, item});
    }
    return optionList(choices);
}

Variant SqlWizard::tableValue(const QString &key)
{
    // Preset only when exactly one table is picked. Otherwise the null value leaves the row
    // unanswered until the user chooses.
    if (!m_tables || m_tables->size() != 1)
        return Variant::null();
    const auto &[table, alias] = m_tables->front();
    // The table's name is already in its SQL form as the connections window gives it.
    if (key == QLatin1String("single table reference") && !alias.isEmpty())
        return table + QStringLiteral(" AS ") + m_terms.decorate(alias);
    return table;
}

QString SqlWizard::fieldList()
{
    ensureTables();
    if (!m_tables)
        return {};
    // The tables are settled above, so the columns are read without asking again. Cancelling gives
    // an empty text, and the reference disappears from the statement.
    const auto picked = m_prompts.pickFields(columnNames(0, true, false));
    if (!picked)
        return {};
    const QString intro = lookup(QStringLiteral("field intro"));
    const QString delimiter = lookup(QStringLiteral("field delimiter"));
    QStringList out;
    // With the intro " AS " and the delimiter ", ", field a with alias x and field b without one
    // give "a AS x, b", provided the dialect writes x unquoted.
    for (const auto &[field, alias] : *picked)
        out << (alias.isEmpty() ? field : field + intro + m_terms.decorate(alias));
    return out.join(delimiter);
}

void SqlWizard::addRow(const QString &text, int kind, const QString &format, const QStringList *alternatives,
                       const QString &tag, bool check)
{
    Row row;
    row.check = check;
    row.tag = tag;
    QString label = text;
    QString key = text;
    QString l;
    QString rest;
    // The label is what the user sees, the rest is the key that decides the format; without a
    // label the text serves as both.
    if (splitLabel(text, l, rest)) {
        label = l;
        key = rest;
    }
    row.key = key;
    if (check) {
        // Line breaks go from the caption alone. The tag keeps them, since next must find the part
        // in the text exactly as it stands.
        label.remove(crlf);
        const QString inner = label.mid(1, label.size() - 2);
        if (label.size() >= 2 && label.startsWith(guilOpen) && label.endsWith(guilClose) &&
            !inner.contains(guilOpen) && !inner.contains(guilClose))
            label = inner;
        row.label = label;
        // 2 means undecided, 1 keep and 0 drop.
        row.value = 2;
        m_rows.push_back(row);
        return;
    }
    row.kind = kind;
    QString f = format;
    if (alternatives) {
        f = alternativesOptions(*alternatives);
        // Counts the alternatives in the text, including those alternativesOptions leaves out.
        row.alternatives = int(alternatives->size());
    } else if (kind > 0) {
        f = optionText(key, kind);
        if (kind == 2 || kind == 3)
            label += QStringLiteral(" name");
        if (kind == 4) {
            auto &v = m_variables[key];
            // A variable used several times gets one row per panel, because next writes its answer
            // to all places with the same tag, up to its limit. The flag is reset by expand;
            // optionText above has already made the entry.
            if (v.first)
                return;
            v.first = true;
        }
    }
    row.label = label;
    if (f == QLatin1String("General Date"))
        row.varType = 7;
    else if (f == QLatin1String("General Number"))
        row.varType = 5;
    else if (f == QLatin1String("sql item"))
        f = termList();
    row.format = f;
    if (!alternatives && (key == QLatin1String("table") || key == QLatin1String("single table reference")))
        row.value = tableValue(key);
    if (kind == 4 && !m_variables.value(key).second.isEmpty())
        row.value = m_variables.value(key).second;
    m_rows.push_back(row);
}

// Walks the text once from left to right. Optional parts, alternatives and input placeholders
// yield rows and stay in the text as tags for next; a term reference is replaced and the scan
// resumes at its start, so what it brought in is expanded too. False means a limit was reached,
// with the text partly expanded.
bool SqlWizard::scan(QString &s)
{
    struct Region
    {
        qsizetype end;
        QString name;
    };
    std::vector<Region> regions; // the inserted texts the scan is still inside, for the cycle stop
    int replacements = 0;
    qsizetype i = 0;
    while (i < s.size()) {
        // Texts the scan has passed no longer count as nesting; a long row of neighbouring terms
        // therefore does not reach the depth limit.
        while (!regions.empty() && i >= regions.back().end)
            regions.pop_back();
        const QChar c = s.at(i);
        QChar closing;
        if (c == QLatin1Char('['))
            closing = QLatin1Char(']');
        else if (c == QLatin1Char('{'))
            closing = QLatin1Char('}');
        else if (c == guilOpen)
            closing = guilClose;
        else {
            ++i;
            continue;
        }
        const qsizetype start = i;
        qsizetype found = -1;
        // Counts nested brackets of the same kind only. In "[a [b] c]" the outer pair is one part,
        // and the inner one gets its row once the outer has been kept.
        int depth = 0;
        for (qsizetype j = i + 1; j < s.size(); ++j) {
            if (s.at(j) == c) {
                ++depth;
            } else if (s.at(j) == closing) {
                if (depth > 0) {
                    --depth;
                } else {
                    found = j;
                    break;
                }
            }
        }
        if (found < 0)
            break; // left open: the rest stays as text
        const QString inner = s.mid(start + 1, found - start - 1);
        const QString whole = s.mid(start, found - start + 1);
        if (closing == QLatin1Char(']')) {
            addRow(inner, 0, QStringLiteral("Chk"), nullptr, inner, true);
            if (s.mid(found + 1, 3) == QLatin1String("..."))
                break; // the rest waits for a later step
            i = found + 1;
            continue;
        }
        if (closing == QLatin1Char('}')) {
            const QStringList alternatives = inner.split(QLatin1Char('|'));
            addRow(inner, 0, {}, &alternatives, whole, false);
            i = found + 1;
            continue;
        }
        const QChar first = inner.isEmpty() ? QChar() : inner.at(0);
        if (first == QLatin1Char('@') || first == QLatin1Char('?')) {
            addRow(inner.mid(1), first == QLatin1Char('@') ? 1 : 4, {}, nullptr, whole, false);
            i = found + 1;
            continue;
        }
        if (first == QLatin1Char('#')) {
            if (inner.mid(1, 1) == QLatin1String("="))
                addRow(inner.mid(2), 2, {}, nullptr, whole, false);
            else
                addRow(inner.mid(1), 3, {}, nullptr, whole, false);
            i = found + 1;
            continue;
        }
        // A term reference.
        QString name = inner;
        if (name.startsWith(QLatin1Char('$'))) {
            const qsizetype second = name.indexOf(QLatin1Char('$'), 1);
            if (second > 0) {
                // The section stays in force for the references that follow.
                m_section = name.mid(1, second - 1);
                name = name.mid(second + 1);
            }
        }
        QString e = name == QLatin1String("field list") ? fieldList() : lookup(name);
        // A term that is itself a set of alternatives becomes a row, and its reference stays in
        // the text as the tag to replace.
        const bool group = isGroup(e);
        if (group) {
            const QStringList alternatives = e.mid(1, e.size() - 2).split(QLatin1Char('|'));
            addRow(name, 0, {}, &alternatives, whole, false);
            e = whole;
        }
        qsizetype length = found - start + 1;
        // Dots after a reference, with up to two characters between, ask for repetition: "«x»,..."
        // becomes the text of x followed by "[,«x»]...", an optional part the user can take again
        // and again. Trying the longest separator first finds ", " whole.
        for (int m = 2; m >= 0; --m) {
            if (s.mid(found + 1 + m, 3) != QLatin1String("..."))
                continue;
            const QString separator = s.mid(found + 1, m);
            // Dots behind a closing bracket belong to that part, not to this term.
            if (separator.contains(QLatin1Char(']')) || separator.contains(QLatin1Char('}')))
                continue;
            // When the dots end their line, the repeated part starts on a new one.
            if (s.mid(found + 1 + m + 3, 2) == crlf)
                e += crlf;
            e += QLatin1Char('[') + separator + whole + QStringLiteral("]...");
            length += m + 3;
            break;
        }
        s.replace(start, length, e);
        if (group) {
            // Skips the tag, which would otherwise be looked up forever, and goes on with a
            // repetition added behind it.
            i = start + whole.size();
            continue;
        }
        // The texts still on the stack surround this place, so their ends move with the change in
        // length, which may be negative.
        const qsizetype delta = e.size() - length;
        for (Region &r : regions)
            r.end += delta;
        regions.push_back({start + e.size(), name});
        // The depth limit catches a term that leads back to itself; the total catches terms that
        // multiply without nesting deeply.
        if (int(regions.size()) > maxDepth || ++replacements > maxReplacements) {
            m_prompts.message(QStringLiteral("The term \"%1\" refers to itself, directly or through other "
                                             "terms; its expansion was stopped.")
                                  .arg(name));
            return false;
        }
        i = start;
    }
    return true;
}

QString SqlWizard::expand(const QString &text)
{
    m_rows.clear();
    // Only the "shown" flags are reset; the remembered values stay and prefill the new rows.
    for (auto &v : m_variables)
        v.first = false;
    QString s = text;
    if (!scan(s)) {
        m_rows.clear();
        return text;
    }
    return s;
}

QString SqlWizard::valueText(const Variant &value, int varType)
{
    if (varType == 5) {
        const double d = CDbl(value);
        // The C locale gives a point as decimal sign whatever the user's settings, as SQL needs.
        // 15 digits keep 0.1 from showing its binary remainder.
        return QLocale::c().toString(d, 'g', 15);
    }
    if (varType == 7) {
        const QDateTime dt = oleDateToDateTime(value.vt() == vbDate ? value.dateValue() : CDbl(value));
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    return CStr(value);
}

SqlWizard::NextResult SqlWizard::next(QString &text, const std::vector<Variant> &answers)
{
    QString s = text;
    bool changed = false;
    bool pending = false;
    Step step;
    // The text before the answers is kept, since back expands it again to rebuild the rows.
    step.text = text;
    // Missing answers count as none given, so a short list does no harm.
    auto answer = [&](std::size_t i) { return i < answers.size() ? answers[i] : Variant::null(); };
    // Optional parts come before the fields: a field's answer may replace a tag inside a bracketed
    // part, whose own tag would then no longer be found.
    for (std::size_t n = 0; n < m_rows.size(); ++n) {
        const Row &row = m_rows[n];
        if (!row.check)
            continue;
        const Variant a = answer(n);
        const int v = a.isNull() || a.isEmpty() ? 2 : int(CDbl(a));
        QString f = QLatin1Char('[') + row.tag + QLatin1Char(']');
        // An undecided part stays in the text for the user to decide; it is no answer of its own.
        if (v == 2) {
            if (s.contains(f))
                pending = true;
            continue;
        }
        step.checks.push_back({v, row.tag});
        QString r = v == 1 ? row.tag : QString();
        qsizetype d = s.indexOf(f);
        changed = true;
        // The part may be gone from the text by now; the decision is still recorded.
        if (d < 0)
            continue;
        // Dropping a repeated part takes its dots along. Keeping it writes a copy and then the
        // part again behind it, so the user can add another.
        const bool repeated = s.mid(d + f.size(), 3) == QLatin1String("...");
        if (repeated)
            f += QStringLiteral("...");
        if (r.isEmpty()) {
            const QString b = d > 0 ? s.mid(d - 1, 1) : QString();
            const QString a2 = s.mid(d + f.size(), 1);
            const QString ba = b + a2;
            // A dropped part takes one neighbouring blank along, so "a [b] c" becomes "a c" and
            // not "a  c". Before a tab or the end of a line it is the blank in front that goes.
            if (ba == QLatin1String("\t ") || ba == QLatin1String("\n ") || ba == QLatin1String("  ")) {
                f += QLatin1Char(' ');
            } else if (ba == QLatin1String(" \t") || ba == QLatin1String(" \r")) {
                f = QLatin1Char(' ') + f;
                --d;
            } else if (ba == QLatin1String(" ")) {
                if (b == QLatin1String(" ")) {
                    f = QLatin1Char(' ') + f;
                    --d;
                } else {
                    f += QLatin1Char(' ');
                }
            }
            if (s.mid(d + f.size(), 2) == crlf) {
                qsizetype k = d;
                // Steps back over the tabs of the indentation to see whether the line starts
                // there.
                while (k > 0 && s.at(k - 1) == QLatin1Char('\t'))
                    --k;
                if (k == 0 || s.mid(k - 2, 2) == crlf) {
                    // Nothing else on the line: the whole line goes.
                    f = s.mid(k, d - k) + f + crlf;
                    d = k;
                }
            }
        } else if (repeated) {
            if (s.mid(d + f.size(), 2) == crlf) {
                // The next copy goes on a line of its own, indented with as many tabs as the line
                // that follows.
                qsizetype k = d + f.size() + 2;
                int tabs = 0;
                while (k + tabs < s.size() && s.at(k + tabs) == QLatin1Char('\t'))
                    ++tabs;
                r += crlf + QString(tabs, QLatin1Char('\t'));
            }
            r += f;
        }
        s.replace(d, f.size(), r);
    }
    for (std::size_t n = 0; n < m_rows.size(); ++n) {
        const Row &row = m_rows[n];
        if (row.check)
            continue;
        const Variant a = answer(n);
        step.fields.push_back({a, row.label});
        if (a.isNull() || a.isEmpty()) {
            if (s.contains(row.tag))
                pending = true;
            continue;
        }
        const QString v = valueText(a, row.varType);
        int count = 1;
        if (row.kind == 2 || row.kind == 3) {
            // Remembered under the key, to be offered by later name rows with the same key when no
            // query supplies the names.
            QStringList &names = m_names[row.key];
            if (!names.contains(v))
                names << v;
        } else if (row.kind == 4) {
            m_variables[row.key].second = v;
            // Other tags are replaced once, as each occurrence has a row of its own. The limit
            // also ends the loop when the value contains the tag itself.
            count = 255;
        }
        for (int c = 0; c < count; ++c) {
            const qsizetype at = s.indexOf(row.tag);
            if (at < 0)
                break;
            s.replace(at, row.tag.size(), v);
        }
        changed = true;
    }
    // Refused only if something is left to answer. A text without open rows passes as a step, and
    // on refusal neither the text nor the history changes.
    if (!changed && pending) {
        m_prompts.message(QStringLiteral("You have made no input"));
        return NextResult::NoInput;
    }
    // Only grows: steps ahead of the current one, left after going back, are kept so that their
    // answers can be offered again.
    if (int(m_history.size()) <= m_stepIndex)
        m_history.resize(m_stepIndex + 1);
    m_history[m_stepIndex] = step;
    // Must precede expand, because ensureTables notes the step index when tables are picked during
    // the expansion.
    ++m_stepIndex;
    text = expand(s);
    if (int(m_history.size()) > m_stepIndex)
        restore(m_history[m_stepIndex]);
    return NextResult::Taken;
}

bool SqlWizard::back(QString &text)
{
    if (m_stepIndex <= 0)
        return false;
    const Step step = m_history[m_stepIndex - 1];
    // Tables picked for the step being left, or later, are forgotten before the expansion, which
    // asks anew if it needs them.
    if (m_tableStep >= m_stepIndex)
        m_tables.reset();
    text = expand(step.text);
    // After expand, which builds the rows from nothing and would wipe restored values.
    restore(step);
    --m_stepIndex;
    return true;
}

// An answer returns only to a row whose tag or caption matches the one recorded at the same place;
// other rows keep the value addRow gave them.
void SqlWizard::restore(const Step &step)
{
    std::size_t c = 0;
    std::size_t f = 0;
    for (Row &row : m_rows) {
        if (row.check) {
            if (c < step.checks.size() && step.checks[c].text == row.tag)
                row.value = step.checks[c].value;
            ++c;
        } else {
            if (f < step.fields.size() && step.fields[f].text == row.label)
                row.value = step.fields[f].value;
            ++f;
        }
    }
}

std::optional<std::pair<QString, QString>> SqlWizard::dataTypeChanged(const QString &value)
{
    const qsizetype open = value.indexOf(QLatin1Char('('));
    if (open < 0)
        return std::nullopt;
    const QString name = value.left(open);
    // The length leaves out the closing parenthesis as well: "decimal(precision,scale)" gives
    // precision and scale. Answers 10 and 2 then make decimal(10,2).
    const QStringList params = value.mid(open + 1, value.size() - open - 2).split(QLatin1Char(','));
    QString s = name;
    QString joiner = QStringLiteral("(");
    bool added = false;
    for (const QString &p : params) {
        bool number = false;
        // A parameter that is already a number is kept without asking, so varchar(30) comes out
        // unchanged.
        p.trimmed().toLongLong(&number);
        QString answer = number ? p.trimmed() : QString();
        if (!number) {
            answer = m_prompts.askParameter(p, QStringLiteral("Parameter for data type ") + name);
            // An empty answer ends the asking and keeps what was given so far: after 10 alone the
            // result is decimal(10), after nothing it is decimal without parentheses.
            if (answer.isEmpty())
                break;
        }
        s += joiner + answer;
        joiner = QStringLiteral(",");
        added = true;
    }
    if (added)
        s += QLatin1Char(')');
    if (s == value)
        return std::nullopt; // nothing asked: the row keeps its value and does not change again
    return std::make_pair(s, dataTypeList(s));
}
