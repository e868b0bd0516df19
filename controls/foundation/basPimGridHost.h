#pragma once
// The table control a field control belongs to, and the help ids a field hands to its inner windows.

#include <QList>

class QObject;
class QWidget;

namespace basPimGrid {

// The object as a table control (one that offers the FieldHost side), else its extender's control as
// one; nullptr otherwise.
QObject *AsTbv(QObject *obj);

// The table control of a field control, given the control or its extender; nullptr when there is
// none. Unless `fContainerOnly`, a control bound to no data source but to a data member finds the
// control of that name on its form; otherwise the first table control up its chain of containers. A
// control no host placed (one a table control made for itself) finds the table control among the
// windows it sits in.
QObject *FindParentTbv(const QObject *objExtender, bool fContainerOnly);

// The field control's help ids go to its inner windows: its own, or where it has no context id, its
// form's; the form's help file becomes the control library's.
void ShowControlHelp(const QObject *objExtender, const QList<QWidget *> &colControls);

} // namespace basPimGrid
