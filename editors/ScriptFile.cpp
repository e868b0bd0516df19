/*
 * Reads and writes a script whole through SqlScript, remembering the name and encoding of the last
 * file opened or adopted so that a later save can reuse them.
 */
#include "ScriptFile.h"

#include "Global.h"

#include <QFileInfo>

bool ScriptFile::open(const QString &path, QString &text, QString &error)
{
    SqlScript::FileText file;
    // Reading into a local keeps the caller's text, the name and the encoding untouched on
    // failure.
    if (!SqlScript::readFile(path, file, error))
        return false;
    text = file.text;
    m_name = path;
    m_encoding = file.encoding;
    return true;
}

bool ScriptFile::save(const QString &path, const QString &text, bool adopt, QString &error)
{
    Global::CreateFolderPath(path);
    // A file keeps the code page it was found in; a new one is UTF-8.
    SqlScript::Encoding encoding = SqlScript::Encoding::Utf8;
    if (QFileInfo::exists(path)) {
        SqlScript::FileText old;
        QString unread;
        // The current file's encoding is already known; another existing file is read just to
        // learn its own.
        if (path == m_name)
            encoding = m_encoding;
        else if (SqlScript::readFile(path, old, unread))
            encoding = old.encoding;
    }
    if (!SqlScript::writeFile(path, SqlScript::fileContent(text), encoding, error))
        return false;
    if (adopt) {
        m_name = path;
        m_encoding = encoding;
    }
    return true;
}

QString ScriptFile::saveAsName(const QString &chosen, const QString &extension)
{
    return SqlScript::withExtension(chosen, extension);
}
