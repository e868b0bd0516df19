#pragma once
// The language run time's functions that the program calls by name.

#include "Variant.h"

#include <QString>

// The ANSI code of the first character; characters the code page lacks give 63 ("?"), as the run time's
// conversion substitutes them. Error 5 on an empty text.
int Asc(const QString &text);
// The character of an ANSI code 0..255; error 5 outside.
QString Chr(int code);

// The number at the start of a text, read the locale-independent way: blanks anywhere are skipped,
// "&H" and "&O" prefixes, an exponent; what follows the number is ignored; no number gives 0.
double Val(const QString &text);

// A Date from year, month and day; months and days outside their range carry over, two-digit years
// 0-29 are 2000-2029 and 30-99 are 1930-1999. Error 5 when the result is outside the date range.
Variant DateSerial(int year, int month, int day);
// A Date on day 0 from hours, minutes and seconds, carrying over like DateSerial.
Variant TimeSerial(int hour, int minute, int second);
