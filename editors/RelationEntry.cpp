/*
 * Parses the relation entries of a connection file and checks them against the connection's tree.
 * A value goes through parse and then inSchema, which completes its target name; the section names
 * come from the table's place in the tree. unusableRelationEntries works in two passes: the first
 * checks sections that name a table and collects where their "col?" relations keep values, the
 * second judges the remaining sections by what was collected. Reading the file changes nothing in
 * it, but looking up tables can load tree nodes.
 */
#include "RelationEntry.h"

#include "CConnection.h"
#include "CNode.h"
#include "CTable.h"
#include "ComError.h"
#include "Global.h"
#include "NodeLayout.h"
#include "Profile.h"
#include "TreeModel.h"
#include "TreeNodes.h"

#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <optional>

namespace {
// Splits at the points: ORDERS.ID gives table ORDERS and column ID, dbo.ORDERS.ID gives table
// dbo.ORDERS. With any other number of parts it returns false and leaves the entry untouched.
bool splitTarget(const QString &target, RelationEntry &entry)
{
    const QStringList parts = target.split(QLatin1Char('.'));
    if (parts.size() == 2) {
        entry.targetTable = parts[0];
        entry.targetColumn = parts[1];
        return true;
    }
    if (parts.size() == 3) {
        entry.targetTable = parts[0] + QLatin1Char('.') + parts[1];
        entry.targetColumn = parts[2];
        return true;
    }
    return false;
}
} // namespace

RelationEntry RelationEntry::parse(const QString &value)
{
    RelationEntry entry;
    // The question mark is tested first, so a value ending in one is a ConditionalChild whatever
    // marks stand before it. STATUS? gives the local column STATUS and no target.
    if (value.endsWith(QLatin1Char('?'))) {
        entry.kind = ConditionalChild;
        entry.localColumn = value.chopped(1);
        return entry;
    }
    for (const auto &[mark, kind] :
         {std::pair{QStringLiteral(">-"), Lookup}, {QStringLiteral("-<"), Child}}) {
        const QStringList parts = value.split(mark);
        // Exactly one occurrence of the mark gives two parts. CUST_ID>-CUSTOMERS.ID splits here
        // into CUST_ID and CUSTOMERS.ID; a value without this mark goes on to the next one.
        if (parts.size() != 2)
            continue;
        entry.localColumn = parts[0];
        // The kind is set last: if the target does not split, the entry stays Illegal although its
        // localColumn is already filled.
        if (splitTarget(parts[1], entry))
            entry.kind = kind;
        return entry;
    }
    return entry;
}

RelationEntry RelationEntry::inSchema(const QString &schema) const
{
    RelationEntry entry = *this;
    // A point in the table name means that a schema was given. With schema dbo, ORDERS becomes
    // dbo.ORDERS, while sales.ORDERS stays. The other kinds have no target to complete.
    if ((kind == Lookup || kind == Child) && !schema.isEmpty() && !targetTable.contains(QLatin1Char('.')))
        entry.targetTable = schema + QLatin1Char('.') + targetTable;
    return entry;
}

QString relationSection(const QString &catalog, const QString &schema, const QString &table)
{
    // Both points are written even when a part is empty, so a table without catalog and schema
    // gets "..ORDERS". tableOfSection relies on this when it splits the name again.
    return catalog + QLatin1Char('.') + schema + QLatin1Char('.') + table;
}

namespace {
QString levelCaption(const CNode &node)
{
    // A level the engine lacks has a null Node, which must be tested before Caption() is asked.
    return node.Node ? node.Caption() : QString();
}
} // namespace

QString relationSectionOf(const CTable &table)
{
    return relationSection(levelCaption(table.cnode().Catalog(false)), levelCaption(table.cnode().Schema()),
                           table.DbTableName());
}

QString relationSchemaOf(const CTable &table)
{
    return levelCaption(table.cnode().Schema());
}

QString valueSectionOf(const CTable &table)
{
    return table.cnode().SqlName(QString(), false);
}

QString readWholeProfileValue(const QString &file, const QString &section, const QString &key)
{
    // The buffer grows until the value fits.
    for (DWORD size = 256;; size *= 4) {
        QString buffer;
        const DWORD got = GetPrivateProfileString(section, key, QString(), buffer, size, file);
        // A cut value fills the buffer to size - 1, so 255 characters read with size 256 cause
        // another try with 1024. A value that fits exactly looks the same and costs one more
        // round. The size limit ends the loop, and what was read by then is returned.
        if (got + 1 < size || size > (1u << 24))
            return buffer.left(int(got));
    }
}

QStringList readRelationValues(const QString &file, const QString &section)
{
    QStringList values;
    if (file.isEmpty())
        return values;
    for (int n = 1;; ++n) {
        const QString key = QStringLiteral("R%1").arg(n);
        const QString value = readWholeProfileValue(file, section, key);
        if (value.isEmpty())
            break;
        values << value;
    }
    return values;
}

namespace {

// The names a profile call lists (sections, or the keys of a section), each ended by a NUL.
QStringList profileNames(const ProfileName &section, const QString &file)
{
    // A null section lists the sections, and the null key lists the keys of a section. A cut list
    // returns size - 2, as it ends in two NULs, hence the different test from
    // readWholeProfileValue.
    for (DWORD size = 4096;; size *= 4) {
        QString buffer;
        const DWORD got = GetPrivateProfileString(section, nullptr, QString(), buffer, size, file);
        if (got + 2 < size || size > (1u << 24))
            return buffer.left(int(got)).split(QChar(0), Qt::SkipEmptyParts);
    }
}

// The child of `parent` at `level` whose caption is `caption`, its children loaded first.
TreeNode *childAt(TreeNode *parent, int level, const QString &caption)
{
    if (!parent)
        return nullptr;
    // Children are loaded on demand; without this, a level not yet opened would seem to have no
    // match.
    if (firstChildIsPlaceholder(parent))
        TreeModel::holding(parent).loadChildren(parent);
    for (TreeNode *c = parent->Child(); c; c = c->Next())
        if (levelOf(c) == level && CNode(c).Caption() == caption)
            return c;
    return nullptr;
}

// The table whose entries stand in `section`: its catalog, schema and name are the section's parts, split
// at its first two points, and the table's own section is the same.
std::optional<CTable> tableOfSection(CConnection &connection, const QString &section)
{
    // Only the first two points separate, so a table name may hold points itself: CAT.dbo.a.b
    // gives the name a.b.
    const qsizetype first = section.indexOf(QLatin1Char('.'));
    const qsizetype second = first < 0 ? -1 : section.indexOf(QLatin1Char('.'), first + 1);
    if (second < 0)
        return std::nullopt;
    const QString catalog = section.left(first);
    const QString schema = section.mid(first + 1, second - first - 1);
    const QString name = section.mid(second + 1);
    // An empty part skips its level, and the search goes on from the node above.
    TreeNode *where = catalog.isEmpty() ? connection.Node : childAt(connection.Node, LevelCatalog, catalog);
    if (where && !schema.isEmpty())
        where = childAt(where, LevelSchema, schema);
    if (!where || name.isEmpty())
        return std::nullopt;
    const CNode found = CNode(where).FindObject(name, otTable);
    if (!found.Node)
        return std::nullopt;
    CTable table(found.Node);
    // Confirms that the table found really has this section, since skipped levels leave the search
    // less exact than the name. Case is ignored, as profile section names ignore it.
    if (relationSectionOf(table).compare(section, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return table;
}

} // namespace

QStringList unusableRelationEntries(const QString &file, CConnection &connection)
{
    QStringList told;
    if (file.isEmpty() || !connection.Node)
        return told;
    const QStringList sections = profileNames(nullptr, file);
    // The value entries of "col?" relations stand in sections of their own, known once the relations are.
    struct ValueSection
    {
        CTable table;
        QStringList columns; // the "col?" of its relations
    };
    std::vector<std::pair<QString, ValueSection>> valueSections;
    // Sections that name no table wait here until all relations are read, because a value section
    // may stand in the file before the relation that explains it.
    QStringList unknown;
    static const QRegularExpression relationKey(QStringLiteral("^R([1-9][0-9]*)$"),
                                                QRegularExpression::CaseInsensitiveOption);
    // A target is there when the connection finds its table.
    auto targetFault = [&](const RelationEntry &entry) -> QString {
        // Illegal must come first, as such an entry has no target to look up; a ConditionalChild
        // has none either, but that is no fault.
        if (entry.kind == RelationEntry::Illegal)
            return QStringLiteral("illegal syntax");
        if (entry.kind == RelationEntry::ConditionalChild)
            return {};
        std::optional<CTable> target;
        goPastAndClear("a target whose levels cannot be read is told as one that is not there",
                       [&] { target = connection.Table(entry.targetTable); });
        if (!target || !target->Node)
            return QStringLiteral("there is no table %1").arg(entry.targetTable);
        return {};
    };
    for (const QString &section : sections) {
        if (section == QLatin1String("1"))
            continue;
        std::optional<CTable> table;
        goPastAndClear("a section whose table cannot be looked up is told as one that names none",
                       [&] { table = tableOfSection(connection, section); });
        if (!table) {
            unknown << section;
            continue;
        }
        const QString schema = relationSchemaOf(*table);
        const QStringList keys = profileNames(section, file);
        int read = 0;
        for (int n = 1;; ++n) {
            const QString value = readWholeProfileValue(file, section, QStringLiteral("R%1").arg(n));
            if (value.isEmpty())
                break;
            // Holds the last number read without a gap. With R1, R2 and R4, it ends at 2, and the
            // key loop below reports R4 because R3 is missing.
            read = n;
            const RelationEntry entry = RelationEntry::parse(value).inSchema(schema);
            if (const QString fault = targetFault(entry); !fault.isEmpty()) {
                told << QStringLiteral("[%1] R%2=%3: %4").arg(section, QString::number(n), value, fault);
                // The table window reads no entry after one of illegal syntax.
                if (entry.kind == RelationEntry::Illegal) {
                    // INT_MAX marks that reading stopped at a bad entry and not at a gap, so the
                    // later keys are not reported as following a missing one.
                    read = INT_MAX;
                    break;
                }
            }
            if (entry.kind == RelationEntry::ConditionalChild) {
                const QString values = valueSectionOf(*table);
                // Relations of one table share a value section, so STATUS? and KIND? are gathered
                // under one item. The columns keep their question mark for the prefix test in the
                // second pass.
                auto it = std::find_if(valueSections.begin(), valueSections.end(), [&](const auto &v) {
                    return v.first.compare(values, Qt::CaseInsensitive) == 0;
                });
                if (it == valueSections.end())
                    valueSections.push_back({values, {*table, {value}}});
                else
                    it->second.columns << value;
            }
        }
        for (const QString &key : keys) {
            const QRegularExpressionMatch m = relationKey.match(key);
            if (!m.hasMatch())
                told << QStringLiteral("[%1] %2: not a relation entry (they are R1, R2, ...)")
                            .arg(section, key);
            else if (m.captured(1).toInt() > read && read != INT_MAX)
                told << QStringLiteral("[%1] %2: not read, as R%3 is missing")
                            .arg(section, key, QString::number(read + 1));
        }
    }
    // Second pass: a section still unknown is either the value section of some "col?" relation or
    // names nothing here.
    for (const QString &section : unknown) {
        auto it = std::find_if(valueSections.begin(), valueSections.end(), [&](const auto &v) {
            return v.first.compare(section, Qt::CaseInsensitive) == 0;
        });
        if (it == valueSections.end()) {
            told << QStringLiteral("[%1]: names no table of this connection").arg(section);
            continue;
        }
        // Targets in a value section are completed with the schema of the table that owns the
        // relation, as the section name itself need not contain one.
        const QString schema = relationSchemaOf(it->second.table);
        for (const QString &key : profileNames(section, file)) {
            // The key must begin with the column and its question mark: STATUS?A belongs to
            // STATUS?, but not to STAT?.
            const bool ofAColumn =
                std::any_of(it->second.columns.begin(), it->second.columns.end(),
                            [&](const QString &c) { return key.startsWith(c, Qt::CaseInsensitive); });
            const QString value = readWholeProfileValue(file, section, key);
            const RelationEntry entry = RelationEntry::parse(value).inSchema(schema);
            QString fault;
            // The order matters: a key no relation takes is reported as such whatever its value. A
            // value that is itself a "col?" form is refused here, since targetFault would accept
            // it.
            if (!ofAColumn)
                fault = QStringLiteral("no \"col?\" relation of the table takes it");
            else if (entry.kind == RelationEntry::ConditionalChild)
                fault = QStringLiteral("illegal syntax");
            else
                fault = targetFault(entry);
            if (!fault.isEmpty())
                told << QStringLiteral("[%1] %2=%3: %4").arg(section, key, value, fault);
        }
    }
    return told;
}
