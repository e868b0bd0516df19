#pragma once
// Wizard texts in the tests: «» written as <> (a comparison is written with words or other signs).

#include <QString>

inline QString g(QString s)
{
    s.replace(QLatin1Char('<'), QChar(0x00AB));
    s.replace(QLatin1Char('>'), QChar(0x00BB));
    return s;
}
