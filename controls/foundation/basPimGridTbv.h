#pragma once
// Finding the table control a field control belongs to, and handing a host's help settings down to
// the controls inside a control.

#include <QList>
#include <QString>

class Extender;
class QObject;
class QWidget;

namespace basPimGrid {

// The object as a table control (any control offering the `FieldHost` side, as `tbv` does), or the
// one behind it (an extender's `object`); nullptr. TbvFinding.h (controls/table) gives it as a `tbv`.
QObject *AsTableControl(QObject *object);
// The table control of a field control, given the control or its extender: the one its DataMember
// names on the same form when it has no data source (unless `fContainerOnly`), else the first table
// control among its containers. A control no host placed (one a table control made for itself) finds
// the table control among the windows it sits in. nullptr when there is none.
QObject *FindParentTableControl(const QObject *objExtender, bool fContainerOnly);
// Gives every control of `colControls` the control's help ids; a control without a topic of its own
// takes its form's, and the library's help file becomes the form's.
void ApplyHelpIds(const QObject *objExtender, const QList<QObject *> &colControls);
void ShowControlHelp(const QObject *objExtender, const QList<QWidget *> &colControls);

// The library's help file, which its messages and the error dialog open; the library's folder is put
// in front of a bare file name.
QString LibraryHelpFile();
void setLibraryHelpFile(const QString &file);

} // namespace basPimGrid
