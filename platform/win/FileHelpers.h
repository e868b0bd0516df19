#pragma once
// The file calls the program makes through the run time and the file-system object: existence,
// attributes, names, temporary names, listing with wildcards, renaming and deleting.
//
// Paths may be written with backslashes, as the code builds them ("folder\name"): every function
// here reads a backslash as a folder separator.

#include "WinTypes.h"

#include <QString>
#include <QStringList>

// Attribute bits of GetAttr and Dir (vbNormal, none of them, comes with WinTypes.h).
constexpr int vbReadOnly = 1;
constexpr int vbHidden = 2;
constexpr int vbSystem = 4;
constexpr int vbDirectory = 16;
constexpr int vbArchive = 32;

// The path with backslashes turned into slashes.
QString winPath(const QString &path);

bool fileExists(const QString &path); // a file, not a folder
bool folderExists(const QString &path);

// vbDirectory for folders, vbArchive for files, plus vbReadOnly when its owner may not write it and
// vbHidden for names that begin with a dot. Raises error 53 when nothing is there.
int GetAttr(const QString &path);
bool isReadOnly(const QString &path);
// Sets or clears the write permission bits; false when the file is missing or they cannot be changed.
bool setReadOnly(const QString &path, bool readOnly);

// The file-system object's name functions: "C:\a\b.txt" gives "b" (base name), "b.txt" (file name),
// "txt" (extension) and "C:\a" (parent folder); they never touch the disk.
QString GetBaseName(const QString &path);
QString GetFileName(const QString &path);
QString GetExtensionName(const QString &path);
QString GetParentFolderName(const QString &path);
// Joins a folder and a name with one separator between them.
QString BuildPath(const QString &folder, const QString &name);

// The folder for temporary files, without a trailing separator.
QString tempFolder();
// A fresh name such as "rad1A2B3.tmp" (the name only, no file is made).
QString GetTempName();
// Creates an empty file with a unique name "<prefix>XXXX.tmp" in `folder` and returns its path; empty
// when it cannot be created.
QString GetTempFileName(const QString &folder, const QString &prefix);

// Names (not paths) of the entries of `pattern`'s folder that match its last part with the usual
// wildcards (* and ?, without regard to case; "*.*" matches every name), sorted by name. Files are
// listed always, folders only with vbDirectory, hidden entries only with vbHidden; "." and ".." never.
QStringList listFiles(const QString &pattern, int attributes = vbNormal);
// True when `name` matches the wildcard pattern in the way listFiles matches.
bool wildcardMatch(const QString &pattern, const QString &name);

// Renames or moves a file or folder; false when the source is missing or the target exists.
bool renameFile(const QString &from, const QString &to);
// Deletes the files that match `pattern`; raises error 53 when none matches, as Kill does.
void Kill(const QString &pattern);
// Deletes one file; false when it is missing or cannot be deleted.
bool deleteFile(const QString &path);
