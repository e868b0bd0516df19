#pragma once
// The recent-file list of the File menu as data: entries of path and tag (the read-only digit followed by
// the file type), kept in the per-user settings.

#include <QString>
#include <QStringList>

#include <vector>

struct RecentEntry
{
    QString path;
    QString tag;
};

class RecentFiles
{
public:
    // Reads "RecentCount" (written back) and the entries up to the first empty path.
    void load();
    void save() const;
    // Puts the file on top; an entry with the same path (case counts) moves up instead of doubling.
    void add(const QString &file, int attribute, const QString &fileType);
    const std::vector<RecentEntry> &entries() const { return m_entries; }
    int capacity() const { return m_count; }

private:
    std::vector<RecentEntry> m_entries;
    int m_count = 8;
};

// The per-user settings of the program.
namespace Settings {
QString get(const QString &key, const QString &defaultValue = {});
void save(const QString &key, const QString &value);
} // namespace Settings
