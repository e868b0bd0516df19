#pragma once
// The ANSI code page of the program's texts: Windows-1252, through a table of our own so that stored
// forms and files written on Windows read back byte for byte.

#include <QByteArray>
#include <QString>

// The code-page byte of a character, or -1 when Windows-1252 has no byte for it.
int ansiCode(QChar ch);
// The character of a code-page byte. The five bytes the code page leaves undefined map to the control
// characters of the same number, as Windows does, so every byte survives a round trip.
QChar ansiChar(unsigned char byte);

QString fromAnsi(const QByteArray &bytes);
// Characters without a byte become "?"; `lossless` tells whether that happened.
QByteArray toAnsi(const QString &text, bool *lossless = nullptr);
