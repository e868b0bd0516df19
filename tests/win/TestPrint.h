#pragma once
// Every test of this folder includes this, so that all of them print texts the same way.

#include <QString>

#include <ostream>

// Readable test messages for texts, with their NULs shown as "|".
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << QString(text).replace(QChar(0), u'|').toStdString() << '"';
}
