#include "CScribbleBlock.h"

#include "ClipboardTable.h"
#include "ComError.h"
#include "Field.h"
#include "Fields.h"
#include "Global.h"
#include "Recordset.h"
#include "TreeModel.h"

#include <QSet>

using namespace ClipboardTable;

namespace {
// More columns than a scratch table is worth having: the cells past them are left out and the user is
// told, so that a row of a hundred thousand cells gives a table rather than a wait.
constexpr int MaxColumns = 1024;

QString reading()
{
    return QStringLiteral("Reading clipboard");
}

int askYesNoCancel(const QString &shown, const QString &question)
{
    return Global::Ask(shown + QStringLiteral("\n\n") + question,
                       vbYesNoCancel | vbQuestion | vbMsgBoxSetForeground, reading());
}

// What a paste could not put into the scratch table.
struct LeftOut
{
    int tableColumns = 0; // the columns the pasted table has, when more than a scratch table holds
    QList<int> unnamed;   // columns no field name was found for (1-based)
    int rows = 0;         // rows the table refused
    QString firstRefusal;
};

// Appends a field named as the user's header says; a name the table refuses (empty, taken) becomes the
// name with 2 to 10 after it, else the column's letter name, with 2 to 10 after it, else with the next
// number the table takes. False when the table takes no name at all.
bool appendField(ado::Recordset &rs, const QString &wanted, int index)
{
    auto tryName = [&](const QString &name) {
        if (name.isEmpty())
            return false;
        return goPast("a name the table refuses is tried with a number after it, then as the column's letter",
                      [&] { rs.Fields().Append(name, ado::adVariant, 0, ado::adFldIsNullable); });
    };
    const QString letter = columnName(index);
    bool done = false;
    for (const QString &base : {wanted, letter}) {
        done = tryName(base);
        for (int n = 2; n <= 10 && !done; ++n)
            done = !base.isEmpty() && tryName(base + QString::number(n));
        if (done)
            break;
    }
    // Every name taken is one field's: past that many numbers one is free unless the table refuses any.
    for (int n = 11; n <= index + 11 && !done; ++n)
        done = tryName(letter + QString::number(n));
    Err().Clear();
    return done;
}

// The fields of the scratch table, one per column; the columns that got none are noted.
QList<int> appendFields(ado::Recordset &rs, const QStringList &names, LeftOut &leftOut)
{
    QList<int> fieldOfColumn;
    int fields = 0;
    for (int i = 0; i < names.size(); ++i) {
        if (appendField(rs, names[i], i)) {
            fieldOfColumn << fields++;
        } else {
            fieldOfColumn << -1;
            leftOut.unnamed << i + 1;
        }
    }
    return fieldOfColumn;
}

void addRows(ado::Recordset &rs, const QList<int> &fieldOfColumn, const QList<QList<Cell>> &rows,
             LeftOut &leftOut)
{
    for (const QList<Cell> &row : rows) {
        const bool stored = goPast(
            "a row the scratch table refuses is left out, counted and told; the others are pasted", [&] {
                rs.AddNew();
                for (int j = 0; j < std::min<int>(int(fieldOfColumn.size()), int(row.size())); ++j)
                    if (fieldOfColumn[j] >= 0 && row[j] && !row[j]->isEmpty())
                        rs.Fields().Item(fieldOfColumn[j])->setValue(Variant(*row[j]));
                rs.Update();
            });
        if (!stored) {
            if (!leftOut.rows++)
                leftOut.firstRefusal = Err().Description;
            goPastAndClear("a row that was refused is not kept half made", [&] { rs.CancelUpdate(); });
        }
        Err().Clear();
    }
}

// The columns a table needs: the header's, and as many more as any row has cells holding text, so that a
// row longer than the header keeps its cells.
int columnsNeeded(int headerColumns, const QList<QList<Cell>> &rows)
{
    int columns = headerColumns;
    for (const QList<Cell> &row : rows)
        for (int j = int(row.size()) - 1; j >= columns; --j)
            if (row[j] && !row[j]->isEmpty()) {
                columns = j + 1;
                break;
            }
    return std::min(columns, MaxColumns);
}

void tellWhatWasLeftOut(const LeftOut &leftOut)
{
    QStringList told;
    if (leftOut.tableColumns > MaxColumns)
        told << QStringLiteral("The table has %1 columns; a scratch table holds %2. The columns after the "
                               "%2th were left out.")
                    .arg(leftOut.tableColumns)
                    .arg(MaxColumns);
    if (!leftOut.unnamed.isEmpty()) {
        QStringList numbers;
        for (int c : leftOut.unnamed)
            numbers << QString::number(c);
        told << QStringLiteral("The scratch table took no name for column %1; its cells were left out.")
                    .arg(numbers.join(QStringLiteral(", ")));
    }
    if (leftOut.rows == 1)
        told << QStringLiteral("1 row could not be stored and was left out: %1").arg(leftOut.firstRefusal);
    else if (leftOut.rows > 1)
        told << QStringLiteral("%1 rows could not be stored and were left out: %2")
                    .arg(leftOut.rows)
                    .arg(leftOut.firstRefusal);
    if (!told.isEmpty())
        Global::Ask(told.join(QStringLiteral("\n\n")), vbOKOnly | vbExclamation, reading());
}

std::shared_ptr<ado::Recordset> newScratchTable(const QString &caption)
{
    const QString key = TreeModel::program().NewTblScribble(caption);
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
    if (it->second->State() == ado::adStateClosed)
        it->second->Open();
    return it->second->Clone();
}

std::shared_ptr<ado::Recordset> CScribbleBlock::NewTable(const QString &strKey,
                                                         std::shared_ptr<ado::Recordset> rec)
{
    if (!rec) {
        rec = std::make_shared<ado::Recordset>();
        rec->setCursorLocation(ado::adUseClient);
        rec->setCursorType(ado::adOpenKeyset);
        rec->setLockType(ado::adLockOptimistic);
    }
    if (!strKey.isEmpty()) {
        if (m_tables.count(strKey))
            raiseError(457);
        m_tables[strKey] = rec;
    }
    return rec;
}

void CScribbleBlock::RemoveTable(const QString &strKey)
{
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
    const HtmlTable table = readHtmlTable(strHtml, MaxColumns);
    if (table.rows.isEmpty())
        return false;
    const QList<Cell> &first = table.rows.first();
    QStringList names;
    for (const Cell &c : first)
        names << c.value_or(QString());
    int from = 1;
    if (!table.headerRow) {
        QString shown;
        for (const QString &n : names)
            shown += n + QLatin1Char('\t');
        if (askYesNoCancel(shown, QStringLiteral("Does this line contain the column names?")) != vbYes) {
            names.clear();
            from = 0;
        }
    }
    const QList<QList<Cell>> data = table.rows.mid(from);
    const int columns = columnsNeeded(int(names.size()), data);
    names.resize(columns);
    if (from == 0)
        for (int i = 0; i < columns; ++i)
            names[i] = columnName(i);
    LeftOut leftOut;
    leftOut.tableColumns = table.columns;
    auto rs = newScratchTable(table.caption);
    const QList<int> fieldOfColumn = appendFields(*rs, names, leftOut);
    rs->Open();
    addRows(*rs, fieldOfColumn, data, leftOut);
    tellWhatWasLeftOut(leftOut);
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
    for (int i = 1; i < lines.first().size(); ++i)
        titleLike = titleLike && lines.first()[i].isEmpty();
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
    if (answer != vbYes && answer != vbNo)
        return false;
    LeftOut leftOut;
    QList<QList<Cell>> data;
    for (int r = answer == vbYes ? header + 1 : header; r < lines.size(); ++r) {
        QList<Cell> row;
        for (const QString &c : lines[r])
            row << c;
        leftOut.tableColumns = std::max(leftOut.tableColumns, int(row.size()));
        if (row.size() > MaxColumns)
            row.resize(MaxColumns);
        data << row;
    }
    QStringList names = answer == vbYes ? lines[header] : QStringList();
    leftOut.tableColumns = std::max(leftOut.tableColumns, int(names.size()));
    const int columns = columnsNeeded(std::min(int(names.size()), MaxColumns), data);
    names.resize(columns);
    for (int i = 0; i < columns; ++i)
        names[i] = answer == vbYes ? names[i].replace(QLatin1Char('.'), QLatin1Char('_')) : columnName(i);
    auto rs = newScratchTable(caption);
    const QList<int> fieldOfColumn = appendFields(*rs, names, leftOut);
    rs->Open();
    addRows(*rs, fieldOfColumn, data, leftOut);
    tellWhatWasLeftOut(leftOut);
    return true;
}
