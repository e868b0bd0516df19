#pragma once
// The file formats the program offers in its open and create dialogs, written where it reads the
// installed ISAM formats: HKEY_LOCAL_MACHINE\Software\Microsoft\Jet\4.0\ISAM Formats\<format>.

#include <QString>

#include <vector>

namespace ado {

struct IsamFormat
{
    QString name;         // the subkey, and the connection string's "Extended Properties"
    QString importFilter; // "Text Files (*.txt;*.csv)": description with its patterns in brackets
    QString exportFilter;
    QString provider; // the provider that opens files of the format
    bool oneTablePerFile = false;
    bool createDbOnExport = false;
    bool supportsLongNames = true;
};

// SQLite files, Access files and folders of text files.
const std::vector<IsamFormat> &isamFormats();
// Writes every format's key and values; returns false when the registry cannot be written.
bool registerIsamFormats();
// Removes the keys registerIsamFormats wrote.
void unregisterIsamFormats();

} // namespace ado
