#pragma once
// Locale information in Windows' terms: language ids and the GetLocaleInfo items the program reads,
// with patterns in Windows' syntax, derived from the user's locale (userLocale(), which tests fix with
// ScopedUserLocale).

#include "WinTypes.h"

#include <QLocale>
#include <QString>

using LCID = DWORD;
using LCTYPE = DWORD;
using LANGID = quint16;

constexpr LCID LOCALE_USER_DEFAULT = 0x400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x800;

constexpr LCTYPE LOCALE_ILANGUAGE = 0x01;
constexpr LCTYPE LOCALE_SDECIMAL = 0x0E;
constexpr LCTYPE LOCALE_STHOUSAND = 0x0F;
constexpr LCTYPE LOCALE_SCURRENCY = 0x14;
constexpr LCTYPE LOCALE_ICURRDIGITS = 0x19;
constexpr LCTYPE LOCALE_SSHORTDATE = 0x1F;
constexpr LCTYPE LOCALE_SLONGDATE = 0x20;
constexpr LCTYPE LOCALE_SDAYNAME1 = 0x2A; // Monday; 0x30 is Sunday
constexpr LCTYPE LOCALE_SABBREVDAYNAME1 = 0x31;
constexpr LCTYPE LOCALE_SMONTHNAME1 = 0x38; // January .. 0x43 December
constexpr LCTYPE LOCALE_SABBREVMONTHNAME1 = 0x44;
constexpr LCTYPE LOCALE_STIMEFORMAT = 0x1003;
constexpr LCTYPE LOCALE_IDEFAULTLANGUAGE = 0x09;

// The language id of a locale ("de-AT" gives 0x0C07); 0x0409 for the C locale and 0x1000 (no known
// language) where Windows has no id for it.
LANGID langIdOfLocale(const QLocale &locale);
inline LANGID primaryLangId(LANGID id)
{
    return id & 0x3FF;
}
inline LANGID makeLangId(LANGID primary, LANGID sub)
{
    return LANGID((sub << 10) | primary);
}

// The locale of a locale id: the two defaults give the user's locale; C for an unknown id.
QLocale localeOfLcid(LCID lcid);
LCID GetUserDefaultLCID();

// An item as text; empty for an item this stand-in does not know.
QString localeInfo(LCTYPE type, const QLocale &locale);
inline QString localeInfo(LCTYPE type)
{
    return localeInfo(type, localeOfLcid(LOCALE_USER_DEFAULT));
}

// The Win32 form: fills `data` with the item and a NUL and returns its length with the NUL; with `size`
// 0 only returns the length it needs; 0 when the buffer is too small or the item unknown.
int GetLocaleInfo(LCID locale, LCTYPE type, QString *data, int size);
