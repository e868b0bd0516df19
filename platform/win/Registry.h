#pragma once
// The registry stand-in: a key store with the three hives the program uses and Win32-shaped calls, so
// that self-registration, the settings store, the file types and the about boxes keep their logic.
//
// Storage: HKEY_CURRENT_USER lives in the user's file, HKEY_LOCAL_MACHINE in the machine file that the
// install writes. HKEY_CLASSES_ROOT is the user's classes, HKEY_CURRENT_USER\Software\Classes, the part
// of the merged view that Windows lets a user write; self-registration therefore needs no privileges.
// Both files are in regedit's text format (UTF-8) and are replaced whole on every change, so a writer
// killed halfway leaves the last complete file. The user's file is $XDG_CONFIG_HOME/fernquill/
// registry.reg; the machine file is the first fernquill/machine.reg of $XDG_CONFIG_DIRS (default
// /etc/xdg), else machine.reg beside the running program, else (to be written) the one in the first
// folder of $XDG_CONFIG_DIRS. SONDREL_REGISTRY_DIR, when set, holds both files instead (tests point it
// at a temporary folder). Another process's changes are seen by the next call; writers take a lock
// file so that two processes never lose each other's changes. A hive whose file cannot be written
// answers ERROR_ACCESS_DENIED.
//
// Texts are QStrings. Sizes of text values are counted in characters, as the ANSI calls count them
// (one unit a character) and the stored text includes its terminating NUL as Windows' writers store it;
// other values are counted in bytes. Subkeys enumerate in Windows' order (by name, ignoring case),
// values in the order they were first set.

#include "WinTypes.h"

#include <QList>
#include <QString>

#include <utility>

struct HKEY__;
using HKEY = HKEY__ *;
using REGSAM = DWORD;

inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(quintptr(0x80000000u));
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(quintptr(0x80000001u));
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(quintptr(0x80000002u));

// Value types.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

// Access masks; accepted and not enforced: whether a hive can be written is decided when it is written.
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// Dispositions of RegCreateKeyEx.
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// ---- Win32-shaped calls ----

// Opens `subKey` below `key` (an empty subKey opens the key itself again). ERROR_FILE_NOT_FOUND when
// a key of the path is missing.
LONG RegOpenKeyEx(HKEY key, const QString &subKey, DWORD options, REGSAM desired, HKEY *result);
// Opens or creates `subKey` and every missing key on its path.
LONG RegCreateKeyEx(HKEY key, const QString &subKey, DWORD options, REGSAM desired, HKEY *result,
                    DWORD *disposition = nullptr);
LONG RegCloseKey(HKEY key);

// Stores a value; an empty name is the key's default value. For the text types the text is stored
// with a terminating NUL (one is added unless it ends in one); `length`, when not negative, stores
// exactly that many characters instead, as a caller of the byte-counted call that leaves out the NUL
// does. For the other types every character of `data` is one byte (its Latin-1 code); REG_DWORD
// takes four bytes, least significant first.
LONG RegSetValueEx(HKEY key, const QString &valueName, DWORD type, const QString &data, int length = -1);
// Reads a value. `size` holds the capacity on entry (characters for text values, bytes for others)
// and the stored size on return. ERROR_MORE_DATA, with `data` unchanged, when the capacity is too
// small; with no `data` only the type and size are returned. Non-text values come back one character
// a byte.
LONG RegQueryValueEx(HKEY key, const QString &valueName, DWORD *type, QString *data, DWORD *size);

// The index-th subkey's name. `nameSize` is the capacity including room for a NUL on entry and the
// name's length on return; ERROR_NO_MORE_ITEMS past the last one.
LONG RegEnumKeyEx(HKEY key, DWORD index, QString *name, DWORD *nameSize);
// The index-th value: its name (capacity as for RegEnumKeyEx), and optionally type and data (as for
// RegQueryValueEx).
LONG RegEnumValue(HKEY key, DWORD index, QString *name, DWORD *nameSize, DWORD *type = nullptr,
                  QString *data = nullptr, DWORD *dataSize = nullptr);

// Deletes a key that has no subkeys (ERROR_ACCESS_DENIED when it has some, as Windows refuses).
LONG RegDeleteKey(HKEY key, const QString &subKey);
LONG RegDeleteValue(HKEY key, const QString &valueName);
// Deletes `subKey` with everything below it; an empty subKey empties the key itself but keeps it.
LONG RegDeleteTree(HKEY key, const QString &subKey);

// ---- convenience for C++ callers (root is a predefined hive or an open key) ----

bool regKeyExists(HKEY root, const QString &path);
// A text value without its terminating NUL (cut at the first NUL); false and empty when it is missing.
bool regReadString(HKEY root, const QString &path, const QString &name, QString &out);
bool regWriteString(HKEY root, const QString &path, const QString &name, const QString &value);
bool regReadDword(HKEY root, const QString &path, const QString &name, DWORD &out);
bool regWriteDword(HKEY root, const QString &path, const QString &name, DWORD value);
bool regReadBinary(HKEY root, const QString &path, const QString &name, QByteArray &out);
bool regWriteBinary(HKEY root, const QString &path, const QString &name, const QByteArray &value);
bool regDeleteValue(HKEY root, const QString &path, const QString &name);
bool regDeleteTree(HKEY root, const QString &path);

// The folder and files of the store as they are resolved now (for the install and for messages).
QString registryUserFile();
QString registryMachineFile();

// ---- the per-application settings store of the language run time ----
// Kept under HKEY_CURRENT_USER\Software\VB and VBA Program Settings\<appName>\<section>.

QString GetSetting(const QString &appName, const QString &section, const QString &key,
                   const QString &defaultValue = QString());
// Raises error 5 for an empty application, section or key name, and when the store cannot be written.
void SaveSetting(const QString &appName, const QString &section, const QString &key, const QString &setting);
// Deletes one setting, a section (empty key) or all of an application's settings (empty section).
// Raises error 5 when what is to be deleted does not exist.
void DeleteSetting(const QString &appName, const QString &section = QString(),
                   const QString &key = QString());
// The section's settings as key and value pairs in the order they were saved; empty when there are none.
QList<std::pair<QString, QString>> GetAllSettings(const QString &appName, const QString &section);
