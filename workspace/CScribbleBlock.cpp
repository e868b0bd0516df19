/*
 * Holds the scratch tables, recordsets kept in memory under the key of their tree node, and fills
 * new ones from HTML or text on the clipboard. Both paste methods first split the input into rows
 * and settle the column names, asking the user where needed. Only then do they have the tree make
 * a node and its key, register an empty recordset under it, append the fields, open it and add the
 * rows. That order matters: a paste given up early leaves no table behind, and fields must exist
 * before the recordset is opened.
 */
#include "CScribbleBlock.h"

#include "CTree.h"
#include "ClipboardTable.h"
#include "ComError.h"
#include "Field.h"
#include "Fields.h"
#include "Presenter.h"
#include "Recordset.h"

#include <QSet>

using namespace ClipboardTable;

namespace {
// More columns than any table of a spreadsheet: the cells past them are dropped, so that a row of a
// hundred thousand cells gives a table rather than a wait.
constexpr int MaxColumns = 1024;

QString reading()
{
    return QStringLiteral("Reading clipboard");
}

int askYesNoCancel(const QString &shown, const QString &question)
{
    return MsgBox(shown + QStringLiteral("\n\n") + question,
                  vbYesNoCancel | vbQuestion | vbMsgBoxSetForeground, reading());
}

// Appends a field named as the user's header says; a name the table refuses (empty, taken) becomes the
// name with 2 to 10 after it, else the column's letter name.
void appendField(ado::Recordset &rs, const QString &wanted, int index)
{
    auto tryName = [&](const QString &name) {
        // An empty name is turned down without troubling the recordset.
        if (name.isEmpty())
            return false;
        return goPast("a name the table refuses is tried with a number after it, then as the column's letter",
                      [&] { rs.Fields().Append(name, ado::adVariant, 0, ado::adFldIsNullable); });
    };
    const QString letter = columnName(index);
    // If "Name" is taken, "Name2" to "Name10" are tried, then the column's letter in the same way.
    // An empty header goes straight to the letter.
    for (const QString &base : {wanted, letter}) {
        if (tryName(base))
            break;
        bool done = false;
        for (int n = 2; n <= 10 && !done; ++n)
            done = !base.isEmpty() && tryName(base + QString::number(n));
        if (done)
            break;
    }
    // Refused names are expected here and must not remain as the current error.
    Err().Clear();
}

void addRows(ado::Recordset &rs, const QList<QList<Cell>> &rows)
{
    const int fields = int(rs.Fields().end() - rs.Fields().begin());
    for (const QList<Cell> &row : rows) {
        goPastAndClear("a row the scratch table refuses is left out; the others are pasted", [&] {
            rs.AddNew();
            // Cells beyond the last field are dropped, and fields beyond a short row stay unset,
            // as do those with an empty cell.
            for (int j = 0; j < std::min<int>(fields, int(row.size())); ++j)
                if (row[j] && !row[j]->isEmpty())
                    rs.Fields().Item(j)->setValue(Variant(*row[j]));
            rs.Update();
        });
    }
}

// The key comes from the tree, so node and recordset share it; NewTable raises an error if it is
// already in use.
std::shared_ptr<ado::Recordset> newScratchTable(const QString &caption)
{
    const QString key = CTree::instance().NewTblScribble(caption);
    return CScribbleBlock::instance().NewTable(key, nullptr);
}
} // namespace

CScribbleBlock &CScribbleBlock::instance()
{
    static CScribbleBlock block;
    return block;
}

std::shared_ptr<ado::Recordset> CScribbleBlock::OpenTable(const QString &strName)
{
    auto it = m_tables.find(strName);
    if (it == m_tables.end())
        return nullptr;
    // Opened at the latest here, since a table may have been registered while still closed.
    if (it->second->State() == ado::adStateClosed)
        it->second->Open();
    // A clone shares the records but has its own position, so several windows can move through one
    // table independently.
    return it->second->Clone();
}

std::shared_ptr<ado::Recordset> CScribbleBlock::NewTable(const QString &strKey,
                                                         std::shared_ptr<ado::Recordset> rec)
{
    // The new recordset is returned closed, so that the caller can still append fields.
    if (!rec) {
        rec = std::make_shared<ado::Recordset>();
        rec->setCursorLocation(ado::adUseClient);
        rec->setCursorType(ado::adOpenKeyset);
        rec->setLockType(ado::adLockOptimistic);
    }
    // With an empty key the table is not registered, and only the caller's pointer keeps it alive.
    if (!strKey.isEmpty()) {
        if (m_tables.count(strKey))
            raiseError(457);
        m_tables[strKey] = rec;
    }
    return rec;
}

void CScribbleBlock::RemoveTable(const QString &strKey)
{
    // Raises an error for an unknown key. Clones handed out earlier are separate objects and are
    // not closed here.
    if (!m_tables.erase(strKey))
        raiseError(vbErr::InvalidProcedureCall);
}

void CScribbleBlock::RemoveAllTables()
{
    m_tables.clear();
}

bool CScribbleBlock::PasteTableFromHtml(const QString &strHtml)
{
    if (strHtml.isEmpty())
        return false;
    const QList<Cell> tables = tagContents(QStringLiteral("table"), strHtml);
    // Only the first table is pasted. Without a complete one the whole text is searched for rows.
    const QString table = !tables.isEmpty() && tables.first() ? *tables.first() : strHtml;
    const QList<Cell> captions = tagContents(QStringLiteral("caption"), table);
    const QString caption = !captions.isEmpty() && captions.first()
                                ? htmlCellText(*captions.first()).value_or(QString())
                                : QString();
    QList<Cell> rows = tagContents(QStringLiteral("tr"), table);
    // A row cut off before its end is no row.
    rows.removeIf([](const Cell &row) { return !row; });
    if (rows.isEmpty())
        return false;
    auto cellsOf = [](const QString &tag, const Cell &row) {
        QList<Cell> out;
        if (row)
            for (const Cell &c : tagContents(tag, *row))
                out << (c ? htmlCellText(*c) : std::nullopt);
        return out;
    };
    QList<Cell> names = cellsOf(QStringLiteral("th"), rows.first());
    // Index of the first data row: 1 when row 0 gave the names, 0 when the columns get letters and
    // row 0 is data itself.
    int first = 1;
    if (names.isEmpty()) {
        names = cellsOf(QStringLiteral("td"), rows.first());
        if (names.isEmpty())
            return false;
        QString shown;
        for (const Cell &c : names)
            shown += c.value_or(QString()) + QLatin1Char('\t');
        if (askYesNoCancel(shown, QStringLiteral("Does this line contain the column names?")) != vbYes) {
            for (int i = 0; i < names.size(); ++i)
                names[i] = columnName(i);
            first = 0;
        }
    }
    auto rs = newScratchTable(caption);
    for (int i = 0; i < std::min<int>(int(names.size()), MaxColumns); ++i)
        appendField(*rs, names[i].value_or(QString()), i);
    rs->Open();
    QList<QList<Cell>> data;
    for (int r = first; r < rows.size(); ++r)
        data << cellsOf(QStringLiteral("td"), rows[r]);
    addRows(*rs, data);
    return true;
}

bool CScribbleBlock::PasteTableFromText(const QString &strTable)
{
    if (strTable.isEmpty())
        return false;
    const QList<QStringList> lines = textRows(strTable);
    if (lines.isEmpty())
        return false;
    QString caption;
    int header = 0;
    bool titleLike = true;
    // A first line with nothing after its first cell may be a title. One-column text looks the
    // same, hence the question.
    for (int i = 1; i < lines.first().size(); ++i)
        titleLike = titleLike && lines.first()[i].isEmpty();
    // A title needs a line after it, or lines[header] would lie past the end.
    if (titleLike && lines.size() > 1) {
        switch (askYesNoCancel(lines.first().join(QLatin1Char('\t')),
                               QStringLiteral("Is this the table's name?"))) {
        case vbYes:
            caption = lines.first().value(0);
            header = 1;
            break;
        case vbNo:
            break;
        default:
            return false;
        }
    }
    const int answer = askYesNoCancel(lines[header].join(QLatin1Char('\t')),
                                      QStringLiteral("Does this line contain the column names?"));
    // Cancel stops here, before any scratch table exists.
    if (answer != vbYes && answer != vbNo)
        return false;
    auto rs = newScratchTable(caption);
    const QStringList &names = lines[header];
    for (int i = 0; i < std::min<int>(int(names.size()), MaxColumns); ++i) {
        QString name = answer == vbYes ? names[i] : columnName(i);
        // A header "unit.price" becomes the field "unit_price".
        name.replace(QLatin1Char('.'), QLatin1Char('_'));
        appendField(*rs, name, i);
    }
    rs->Open();
    QList<QList<Cell>> data;
    for (int r = answer == vbYes ? header + 1 : header; r < lines.size(); ++r) {
        QList<Cell> row;
        for (const QString &c : lines[r])
            row << c;
        data << row;
    }
    addRows(*rs, data);
    return true;
}
