#pragma once
// Finding the table control a field control belongs to, and handing a host's help settings down to
// the controls inside a control.

#include <QList>
#include <QString>

class Extender;
class QObject;
class tbv;

namespace basPimGrid {

// The object as a table control, or the table control behind it (an extender's `object`); nullptr.
tbv *AsTbv(QObject *object);
// The table control of a field control (its extender): the one its DataMember names on the same form
// when it has no data source (unless `fContainerOnly`), else the first table control among its
// containers; nullptr when there is none.
tbv *FindParentTbv(Extender *objExtender, bool fContainerOnly);
// Gives every control of `colControls` the control's help ids; a control without a topic of its own
// takes its form's, and the library's help file becomes the form's.
void ApplyHelpIds(Extender *objExtender, const QList<QObject *> &colControls);

// The library's help file, which its messages and the error dialog open; the library's folder is put
// in front of a bare file name.
QString LibraryHelpFile();
void setLibraryHelpFile(const QString &file);

} // namespace basPimGrid
