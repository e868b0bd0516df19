#pragma once
// The work behind the main window's table commands that act on a table window: its child relations and
// the values they carry into SQL.

#include "Variant.h"

#include <QString>

class CConnection;
class DataObject;
class frmTab;

namespace TableCommands {

// The value as a literal of the engine's SQL: numbers invariant, texts between apostrophes with inner
// ones doubled (and backslashes doubled where the engine reads them as escapes), dates in ISO form,
// Booleans TRUE/FALSE, Null as NULL; a byte array of up to 4 bytes is taken as the Long they form.
QString EngineLiteral(const Variant &value, bool backslashEscapes);

// "column = literal", or "column IS NULL", with the column already quoted.
QString EqualsCondition(const QString &quotedColumn, const Variant &value, bool backslashEscapes);

// Whether the connection's engine reads a backslash in a quoted text as an escape: MySQL and MariaDB,
// unless the session's sql_mode holds NO_BACKSLASH_ESCAPES.
bool ReadsBackslashEscapes(CConnection &connection);

// Acts on the chosen Children entry (its saved description) of the table window.
void OpenChildRelation(frmTab &window, const QString &tag);

// The selected table in one clipboard format (1 text, the RTF number, the "HTML Format" number), or
// Empty after putting all three on the clipboard (fmt 0). A table without a window is opened first when
// the user agrees. The formats are all made before any goes to the clipboard.
Variant CopyTable(int fmt);
// The clipboard's table as a scratch table: its HTML, else its text; a beep when neither is a table.
void PasteTable();

// Dragging from the connections tree: an open table or a scratch table offers its three formats, whose
// data is made when a drop target asks; anything else says why it cannot be dragged.
void StartDrag(DataObject &data, int &allowedEffects);
void SetDragData(DataObject &data, int format);
// A drop on the tree: files open as databases, an HTML or text table becomes a scratch table.
void DropOnTree(DataObject &data, int &effect);

} // namespace TableCommands
