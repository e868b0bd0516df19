#pragma once
// The scratch tables of the scribbling-block: recordsets in memory, kept by the key of their tree node,
// made from tables pasted or dropped as HTML or tab-separated text.

#include <QString>

#include <map>
#include <memory>

namespace ado {
class Recordset;
}

class CScribbleBlock
{
public:
    static CScribbleBlock &instance();

    // A clone of the stored table, or nullptr when there is none.
    std::shared_ptr<ado::Recordset> OpenTable(const QString &strName);
    // `rec`, or a new table of variant fields when it is null, stored under the key when one is given
    // (a key in use raises 457).
    std::shared_ptr<ado::Recordset> NewTable(const QString &strKey, std::shared_ptr<ado::Recordset> rec);
    // Raises 5 for a key not in use.
    void RemoveTable(const QString &strKey);
    void RemoveAllTables();
    bool isEmpty() const { return m_tables.empty(); }

    bool PasteTableFromHtml(const QString &strHtml);
    bool PasteTableFromText(const QString &strTable);

private:
    std::map<QString, std::shared_ptr<ado::Recordset>> m_tables;
};
