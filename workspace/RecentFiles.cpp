/*
 * Keeps the recent-file list in memory, newest first, and reads and writes it through the two
 * Settings functions, which fix the application and section names. load must come before add for
 * the saved capacity and entries to count, and add changes only memory until save is called.
 */
#include "RecentFiles.h"

#include "ComError.h"
#include "Registry.h"

namespace Settings {
namespace {
const QString kApp = QStringLiteral("fernquill");
const QString kSection = QStringLiteral("fernquill Sondrel");
} // namespace

QString get(const QString &key, const QString &defaultValue)
{
    return GetSetting(kApp, kSection, key, defaultValue);
}

void save(const QString &key, const QString &value)
{
    goPast("a setting that cannot be written is not worth stopping for",
           [&] { SaveSetting(kApp, kSection, key, value); });
}
} // namespace Settings

void RecentFiles::load()
{
    bool ok = false;
    m_count = Settings::get(QStringLiteral("RecentCount"), QStringLiteral("8")).trimmed().toInt(&ok);
    // A count that is not a number or is negative becomes 0, and the next save writes that 0 back.
    if (!ok || m_count < 0)
        m_count = 0;
    Settings::save(QStringLiteral("RecentCount"), QString::number(m_count));
    m_entries.clear();
    for (int i = 0; i < m_count; ++i) {
        const QString path = Settings::get(QStringLiteral("Recent") + QString::number(i));
        if (path.isEmpty())
            break;
        m_entries.push_back(
            {path, Settings::get(QStringLiteral("RecentAttr") + QString::number(i), QStringLiteral("0"))});
    }
}

void RecentFiles::save() const
{
    for (int i = 0; i < int(m_entries.size()); ++i) {
        Settings::save(QStringLiteral("Recent") + QString::number(i), m_entries[i].path);
        Settings::save(QStringLiteral("RecentAttr") + QString::number(i), m_entries[i].tag);
    }
}

void RecentFiles::add(const QString &file, int attribute, const QString &fileType)
{
    // Attribute 1 and file type "abc" give the tag "1abc".
    const QString tag = QString::number(attribute) + fileType;
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
        if (it->path == file) {
            // Erasing invalidates the iterator, so the loop is left at once. The tag is replaced
            // too, as the attribute may differ this time.
            m_entries.erase(it);
            m_entries.insert(m_entries.begin(), {file, tag});
            return;
        }
    if (m_count <= 0)
        return;
    m_entries.insert(m_entries.begin(), {file, tag});
    // The new entry is already in front, so the cut drops the oldest one.
    if (int(m_entries.size()) > m_count)
        m_entries.resize(m_count);
}
