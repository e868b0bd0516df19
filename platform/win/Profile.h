#pragma once
// Private-profile (ini) files with the buffer and return rules of the Windows calls, which the
// connection file, the dialect reader and the Schema.ini editor depend on.
//
// Files are UTF-8; a file that is not valid UTF-8 is read as Windows-1252, so files written on Windows
// still open, and is written back as UTF-8. Section and key names compare without regard to case;
// values lose their surrounding blanks and one pair of enclosing quotes, as on Windows. Lines starting
// with ';' are comments. Writing keeps every other line of the file as it stands, and replaces the
// file whole, so a crash never leaves half of it.

#include "WinTypes.h"

#include <QString>

#include <cstddef>

// A section or key name, or none (the Windows call's NULL): `nullptr` asks for the list of sections or
// keys, or, when writing, deletes.
class ProfileName
{
public:
    ProfileName(std::nullptr_t) {}
    ProfileName(const QString &text)
        : m_null(false)
        , m_text(text)
    {
    }
    ProfileName(const char *text)
        : m_null(text == nullptr)
        , m_text(QString::fromUtf8(text))
    {
    }
    bool isNull() const { return m_null; }
    const QString &text() const { return m_text; }

private:
    bool m_null = true;
    QString m_text;
};

// Reads a value, or a list, into `returned` as a buffer of `size` characters would receive it.
// - A value: its text followed by a NUL; the default (trailing blanks removed) when the key is missing.
//   A value that does not fit is cut to size - 1 characters and size - 1 is returned.
// - A null key: the section's key names, a null section: the section names, each followed by a NUL,
//   then a final NUL. A list that does not fit is cut, ends in two NULs and size - 2 is returned.
// Returns the number of characters before the final NUL; `returned` holds them and the NULs after them.
DWORD GetPrivateProfileString(const ProfileName &section, const ProfileName &key, const QString &defaultValue,
                              QString &returned, DWORD size, const QString &fileName);

// Sets a key, creating the file and the section when missing; a null value deletes the key, a null
// key the whole section. Line breaks inside a value are written as blanks, since the file cannot hold
// them. Returns false when the file cannot be written.
bool WritePrivateProfileString(const ProfileName &section, const ProfileName &key, const ProfileName &value,
                               const QString &fileName);
