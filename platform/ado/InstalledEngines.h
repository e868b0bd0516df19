#pragma once
// What the machine offers to connect to, asked without naming a driver: the kinds of connection the
// engines offer in the connection dialog, the ODBC driver manager's drivers and data sources, the kind of a
// Jet or Access file, the character sets of text files. Answered by the drivers (providers/).

#include "ConnectionFields.h"

#include <QString>
#include <QStringList>

namespace ado {

// Every engine's connection dialog offers (EngineProfile::connectionOffers), in the order of the profiles.
connstr::ConnectionOffers connectionOffers();

// What the ODBC driver manager offers a user to connect through, by name: its installed drivers and its
// data sources (the user's and the system's). Empty when the driver manager cannot start.
QStringList odbcDriverNames();
QStringList odbcDataSourceNames();

// The engine type a Jet or ACE file's header tells ("Jet OLEDB:Engine Type"): 4 Jet 3.x, 5 Jet 4.x, 6
// later; 0 when the file is none of them.
int jetEngineTypeOfFile(const QString &file);

// The character sets the text driver reads and writes, as Schema.ini names them ("CharacterSet=ANSI"); the
// names are compared without regard to case. An empty name is the driver's default (UTF-8 when the bytes
// are).
const QStringList &knownCharacterSets();
bool isKnownCharacterSet(const QString &name);

} // namespace ado
