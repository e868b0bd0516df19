#pragma once
// The script file a SQL editor's text belongs to, apart from any window: its name, the code page it was
// found in, and reading and writing it whole. The dialogs that choose a file are the window's.

#include "SqlScript.h"

#include <QString>

class ScriptFile
{
public:
    // The name the text goes under: a script's path, or in command entry the command's name until a file
    // is opened or saved.
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }

    // Reads the file whole into `text` and takes its name and code page; false, with the reason, for a
    // file that cannot be read or is not text (the name stays as it was).
    bool open(const QString &path, QString &text, QString &error);
    // Writes `text` as the file at `path` whole (missing folders made, one line break at the end); a file
    // keeps the code page it was found in, a new one is UTF-8. `adopt`: the text goes under that name from
    // now on. False, with the reason, when it cannot be written (the old file stays).
    bool save(const QString &path, const QString &text, bool adopt, QString &error);
    // The name a file is saved as: one without any "." gets the object's script extension, if any.
    static QString saveAsName(const QString &chosen, const QString &extension);

private:
    QString m_name;
    SqlScript::Encoding m_encoding = SqlScript::Encoding::Utf8;
};
