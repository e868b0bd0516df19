#pragma once
// The table control alone: one table of a source in a table control on a plain form, until the person
// closes it.

#include <QStringList>

// Runs the window on the application the caller made, with `arguments` as the command line gives them
// (the program's name first, then the source and the table). The window's close saves an edit left
// open and keeps the window where that save is refused. Returns the program's exit status: 0 once the
// window has closed, 1 when the source could not be opened.
int runTbvDemo(const QStringList &arguments);
