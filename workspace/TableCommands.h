#pragma once
// The work behind the main window's table commands that act on a table window: its child relations and
// the values they carry into SQL.

#include "Variant.h"

#include <QString>

class frmTab;

namespace TableCommands {

// The value as a literal of the engine's SQL: numbers invariant, texts between apostrophes with inner
// ones doubled (and backslashes doubled where the engine reads them as escapes), dates in ISO form,
// Booleans TRUE/FALSE, Null as NULL; a byte array of up to 4 bytes is taken as the Long they form.
QString EngineLiteral(const Variant &value, bool backslashEscapes);

// "column = literal", or "column IS NULL", with the column already quoted.
QString EqualsCondition(const QString &quotedColumn, const Variant &value, bool backslashEscapes);

// Acts on the chosen Children entry (its saved description) of the table window.
void OpenChildRelation(frmTab &window, const QString &tag);

} // namespace TableCommands
